// Rebuilding the view of 500,000 ALL_TRADES rows through the display filter:
// no filter, board and security mask lists, and the user's own trades only
// (one trade in a hundred is the user's).
#include "bench/BenchSupport.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures CTableBase::RefreshView on a large table under three filter settings. A block of
// generated trades is parsed once into the table of a static Window, which also holds a session
// with five securities, a view that only counts items, and a map of own trades. Each benchmark run
// resets the filter fields on that shared table, sets those of its case and then rebuilds the view
// repeatedly.
constexpr int kRows = 500000;

using bench::F;

struct Sec {
    const char* board;
    const char* code;
    int id;
};
// The ids run from 1 in the order of the array, and FindSecurityById relies on this; a new entry
// must take the next id. TradesBlock also picks by i % 5, so its divisor must follow the length.
constexpr Sec kSecurities[] = {
    {"TQBR", "SBER", 1}, {"TQBR", "SBERP", 2}, {"TQBR", "GAZP", 3}, {"TQTF", "FXUS", 4}, {"SMAL", "ABRD", 5},
};

const CMicexIface& Iface()
{
    // Built on first use and kept to the end of the process, since the tables hold plain pointers
    // to it and to its messages.
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {},
             {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("SECID", 4, 18),
              F("DECIMALS", 1, 16)}},
            {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
             {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
              F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("TRADETIME", 4, 18)}},
        };
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

class Session : public StandInTableSession {
public:
    Session()
    {
        // The table description and codes are set before ParseData, which needs them to decode the
        // block.
        securities.m_pTable = Iface().FindTable(QStringLiteral("SECURITIES"));
        securities.m_pIface = &Iface();
        securities.m_nTableCode = securities.m_pTable->m_nTableCode;
        securities.m_nIfaceMode = 2;
        testkit::BlockWriter w(*securities.m_pTable, false);
        for (const Sec& s : kSecurities)
            w.FullRow({{"SECBOARD", s.board}, {"SECCODE", s.code}, {"SHORTNAME", s.code}, {"SECID", s.id},
                       {"DECIMALS", 2}});
        const QByteArray b = w.Block();
        const char* c = b.constData();
        securities.ParseData(c, b.constData() + b.size(), 1);
    }
    int SlotNumber() const override { return 0; }
    CLSecurity* FindSecurityById(int64_t id, bool) override
    {
        // Rows sit in load order, so id 3 is row 2, GAZP. Ids 0 and 6 fall outside and give null.
        return id >= 1 && id <= securities.GetCount() ? static_cast<CLSecurity*>(securities.GetAt(id - 1)) : nullptr;
    }
    CTableBase securities;
};

// Keeps only a running item count and ignores redraws and selection, so the timing holds the
// table's work and no painting.
class View : public IListSink {
public:
    int HeaderColumnCount() const override { return 8; }
    void SetRedraw(bool) override {}
    void ItemsInserted(int, int count) override { items += count; }
    void ItemsRemoved(int, int count) override { items -= count; }
    void AllItemsRemoved() override { items = 0; }
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}
    int items = 0;
};

QByteArray TradesBlock()
{
    testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
    // Trade 5 falls on index 0, SBER, and trade 6 on SBERP, so the five securities share the
    // trades evenly. Odd numbers are buys. Fifty successive trades share one second, as i / 50 is
    // a whole-number division.
    for (int64_t i = 1; i <= kRows; ++i) {
        const Sec& s = kSecurities[size_t(i % 5)];
        w.FullRow({{"TRADENO", i}, {"BUYSELL", i % 2 ? "B" : "S"}, {"SECBOARD", s.board}, {"SECCODE", s.code},
                   {"PRICE", int(10000 + i % 977)}, {"QUANTITY", int64_t(1 + i % 13)}, {"SECID", s.id},
                   {"TRADETIME", int(1700000000 + i / 50)}});
    }
    return w.Block();
}

struct Window {
    Window()
    {
        t.m_pExchangeIface = &Iface();
        t.m_pIface = &Iface();
        t.m_strTableName = QStringLiteral("ALL_TRADES");
        t.m_pTable = Iface().FindTable(t.m_strTableName);
        t.m_nTableCode = t.m_pTable->m_nTableCode;
        t.m_bClearAllowed = 1;
        t.m_nIfaceMode = 2;
        t.SetSession(&session);
        // Static, so the block is generated once; c is a separate cursor and the block itself
        // stays unchanged.
        static const QByteArray block = TradesBlock();
        const char* c = block.constData();
        t.ParseData(c, block.constData() + block.size(), 1);
        // The user's trades: one in a hundred.
        for (int64_t no = 1; no <= kRows; no += 100)
            own.m_tradeMap.insert(no * 2, &ownTrade);
        // Attached after the load, so inserting the 500,000 rows sends the view nothing.
        t.AttachView(&view);
    }
    ~Window()
    {
        // The view and session are unhooked before any member is destroyed, so the table never
        // holds a pointer to a dead one.
        t.DetachView();
        t.SetSession(nullptr);
    }

    Session session;
    View view;
    CTableBase t;
    bench::Owned own;
    CLTrade ownTrade;
};

enum Filter { None, Masks, MyTrades };

void BM_RefreshAllTrades(benchmark::State& state)
{
    // Shared by all three cases and by the library's repeated calls, which saves reloading the
    // rows but also carries filter settings over; hence the reset below.
    static Window w;
    w.t.FilterBoardID.clear();
    w.t.FilterSecCode.clear();
    w.t.FilterMyTrades = 0;
    w.t.m_pTrades = nullptr;
    switch (Filter(state.range(0))) {
    case None:
        state.SetLabel("no filter");
        break;
    case Masks:
        // Each list mixes wildcard entries with one that starts with a minus, so the matcher has
        // several patterns to try per row.
        w.t.FilterBoardID = QStringLiteral("TQ*,SM??,-TQTF");
        w.t.FilterSecCode = QStringLiteral("SB*,GAZ?,AB#D,-SBERP");
        state.SetLabel("board and security masks");
        break;
    case MyTrades:
        // The own-trades filter needs the map, which the other two cases leave null.
        w.t.m_pTrades = &w.own;
        w.t.FilterMyTrades = 1;
        state.SetLabel("FilterMyTrades");
        break;
    }
    for (auto _ : state)
        w.t.RefreshView(true, true);
    state.counters["shown"] = double(w.view.items);
    // Counts the rows gone through, not those shown, so the rates of the three cases can be
    // compared.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RefreshAllTrades)->Arg(None)->Arg(Masks)->Arg(MyTrades)->Unit(benchmark::kMillisecond);

} // namespace
