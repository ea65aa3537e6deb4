// Cell texts as a table window paints them: every visible cell of a page of
// 60 rows, SECURITIES with its 30 standard columns and ALL_TRADES with every
// described column. Reported as time per cell.
#include "bench/Keep.h"
#include "bench/BenchSupport.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::F;

// Times the making of cell texts alone, with no window or painter involved. Iface() builds the
// table descriptions once, Bind() ties a table to one of them and to a session, LoadColumns fills
// the table's fields, and Columns() picks those to show. Paint() then asks GetCellText for every
// pairing of row and column. The rows stay in the benchmark's own vector and are handed over one
// pointer at a time.
constexpr int kPageRows = 60;

// Binary types: 16 byte, 18 unsigned 32-bit, 19 signed 64-bit, 26 text.
const CMicexIface& Iface()
{
    // The lambda runs on the first call alone, and Bind makes that call before any timing starts.
    // The object then lives until the process ends, so tables may keep its address.
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {},
             {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("LISTLEVEL", 1, 26),
              F("COMPLEXPRODUCT", 1, 26), F("LOTSIZE", 4, 18), F("LOTDIVIDER", 4, 18), F("DECIMALS", 1, 16),
              F("PREVLEGALCLOSEPRICE", 4, 18), F("OPTPRICE", 4, 18), F("BID", 4, 18), F("OFFER", 4, 18),
              F("OPEN", 4, 18), F("HIGH", 4, 18), F("LOW", 4, 18), F("LAST", 4, 18), F("CHANGE", 4, 18),
              F("QUANTITY", 8, 19), F("NUMTRADES", 4, 18), F("VALUE", 8, 19), F("VOLTODAY", 8, 19),
              F("VALTODAY", 8, 19), F("CLOSEPRICE", 4, 18), F("WAPRICE", 4, 18), F("PREVWAPRICE", 4, 18),
              F("BUYDEPOSIT", 4, 18), F("TRADINGSTATUS", 1, 26)}},
            {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
             {F("TRADENO", 8, 19, true), F("TRADETIME", 4, 18), F("MICROSECONDS", 4, 18), F("SECBOARD", 4, 26),
              F("SECCODE", 12, 26), F("BUYSELL", 1, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("VALUE", 8, 19),
              F("PERIOD", 1, 26), F("SETTLECODE", 12, 26), F("YIELD", 4, 18), F("ACCRUEDINT", 8, 19),
              F("REPORATE", 4, 18), F("REPOVALUE", 8, 19), F("REPO2VALUE", 8, 19), F("REPOTERM", 4, 18),
              F("SETTLEDATE", 4, 18), F("TRADETYPE", 1, 26), F("SECID", 4, 18), F("SYSTIME", 8, 19)}},
        };
        // The description goes through bytes and CMicexIface::Load, so the tables come from the
        // loader and are not put together by hand.
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

class Session : public StandInTableSession {
public:
    int SlotNumber() const override { return 0; }
    int64_t OrdersOffset() const override { return 0; }
};

void Bind(CTableBase& t, Session& s, const char* table)
{
    t.m_pExchangeIface = &Iface();
    t.m_pIface = &Iface();
    t.m_strTableName = QString::fromLatin1(table);
    // The result is dereferenced on the next line, so the name must be one of the two tables
    // described in Iface().
    t.m_pTable = Iface().FindTable(t.m_strTableName);
    t.m_nTableCode = t.m_pTable->m_nTableCode;
    t.m_nIfaceMode = 2;
    t.SetSession(&s);
}

// The columns a window shows: the visible ones of the set, or all of them.
std::vector<const BASEFIELD*> Columns(const CTableBase& t, bool visibleOnly)
{
    // These point into t.m_fields, so collect them after LoadColumns and drop them if the fields
    // are loaded again.
    std::vector<const BASEFIELD*> out;
    for (const BASEFIELD& f : t.m_fields)
        if (!visibleOnly || f.visible)
            out.push_back(&f);
    return out;
}

void Paint(benchmark::State& state, CTableBase& t, const std::vector<std::unique_ptr<CItem>>& rows,
           const std::vector<const BASEFIELD*>& columns)
{
    QString text;
    int64_t withText = 0;
    for (auto _ : state) {
        for (const auto& row : rows)
            for (const BASEFIELD* c : columns)
                withText += t.GetCellText(row.get(), c, text) ? 1 : 0;
        bench::Keep(text);
    }
    const double cells = double(rows.size() * columns.size());
    state.counters["cells"] = cells;
    // The rate multiplies cells by the iterations and divides by the time; kInvert turns that into
    // seconds per cell. With 1,800 cells, 1,000 passes in 0.9 s make 2,000,000 cells a second,
    // shown as 500 ns.
    state.counters["per_cell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // withText adds up over all passes; the division brings it back to the cells of one page for
    // which GetCellText returned true.
    state.counters["with_text"] = double(withText) / double(state.iterations());
}

void BM_SecuritiesPage(benchmark::State& state)
{
    Session session;
    CTableBase t;
    Bind(t, session, "SECURITIES");
    t.LoadColumns(1);
    std::vector<std::unique_ptr<CItem>> rows;
    for (int i = 0; i < kPageRows; ++i) {
        auto s = std::make_unique<CLSecurity>();
        s->SECBOARD = QStringLiteral("TQBR");
        s->SECCODE = QStringLiteral("SEC%1").arg(i);
        s->SHORTNAME = QStringLiteral("Security_%1").arg(i);
        // Even rows get 4 decimals and odd rows 2, so one page mixes both.
        s->DECIMALS = i % 2 ? 2 : 4;
        s->BID = 123450 + i;
        s->OFFER = 123460 + i;
        s->OPEN = s->HIGH = s->LOW = s->LAST = 123455 + i;
        // Stays negative over the whole page: -150 in the first row, -91 in the last.
        // ChangePercent does too, from -1200 to -1141.
        s->CHANGE = -150 + i;
        s->ChangePercent = -1200 + i;
        s->QTY = 10 + i;
        s->VALTODAY = 1234567890 + i;
        s->VOLTODAY = 98765 + i;
        s->NUMTRADES = 4321 + i;
        s->VALUE = 1234500 + i;
        rows.push_back(std::move(s));
    }
    Paint(state, t, rows, Columns(t, true));
    // The table was given the address of a local session; it lets go of it while both still exist.
    t.SetSession(nullptr);
}
BENCHMARK(BM_SecuritiesPage);

void BM_AllTradesPage(benchmark::State& state)
{
    Session session;
    CTableBase t;
    Bind(t, session, "ALL_TRADES");
    t.LoadColumns(1);
    // One security serves all 60 trades. They hold its plain address, so it is declared before the
    // rows and outlives them.
    CLSecurity sber;
    sber.SECCODE = QStringLiteral("SBER");
    sber.SHORTNAME = QStringLiteral("Sber_bank");
    sber.DECIMALS = 2;
    std::vector<std::unique_ptr<CItem>> rows;
    for (int i = 0; i < kPageRows; ++i) {
        auto r = std::make_unique<CLBaseTrade>();
        r->TRADENO = 1000000 + i;
        r->TRADETIME = 1706734799 + i;
        r->MICROSECONDS = 123 * i;
        r->SECBOARD = QStringLiteral("TQBR");
        r->SECCODE = QStringLiteral("SBER");
        r->BUYSELL = QStringLiteral("B");
        r->PRICE = 27150 + i;
        r->QUANTITY = 10 + i;
        r->SETTLECODE = QStringLiteral("T0");
        r->SecurityRow = &sber;
        rows.push_back(std::move(r));
    }
    t.ShowMicroseconds = 1;
    // Takes hidden columns too, among them ones whose row members are not set above, such as YIELD
    // and REPORATE.
    Paint(state, t, rows, Columns(t, false));
    t.SetSession(nullptr);
}
BENCHMARK(BM_AllTradesPage);

} // namespace
