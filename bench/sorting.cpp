// Sorting a window of 500,000 ALL_TRADES rows of two securities whose prices
// carry different decimals: by PRICE and by TRADETIME, from scratch, and
// after a block of 1,000 new rows (merged into the sorted ones).
#include "bench/ModelSupport.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times only the sorts of a large trade table; building and filling it stay outside the clock.
// TradesBlock encodes the rows, Window parses them into a table bound to the description from
// Iface, and Session resolves each trade's SECID to one of two securities with different DECIMALS.
// The benchmarks then sort by the column FieldOf picks. Trade numbers have to run on from block to
// block, since a repeated number would not stand for a new trade.
constexpr int kRows = 500000;
constexpr int kAppend = 1000;

using bench::F;

const CMicexIface& Iface()
{
    // Built on the first call and kept to the end of the program, because the tables hold bare
    // pointers to it and to what FindTable returns.
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {},
             {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SECID", 4, 18), F("DECIMALS", 1, 16)}},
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

// Trades alternate between the two securities; prices wander so that the
// stored integers and the values they stand for sort differently.
QByteArray TradesBlock(int64_t first, int count)
{
    testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
    for (int64_t i = first; i < first + count; ++i) {
        const bool sber = i % 2 == 0;
        // With 2 decimals SBER runs from 100.00 to 1099.99, with 4 decimals GAZP from 100.0000 to
        // 109.9999. Trade 1 is GAZP at 7919 + 1000000 = 1007919, or 100.7919; trade 2 is SBER at
        // 15838 + 10000 = 25838, or 258.38. The integers put trade 2 first, the values trade 1.
        const int price = int((i * 7919) % 100000) + (sber ? 10000 : 1000000);
        // Integer division gives neighbouring trades the same TRADETIME (50 to 99 all get
        // 1700000001), so the sort by time meets many equal keys.
        w.FullRow({{"TRADENO", i}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"}, {"SECCODE", sber ? "SBER" : "GAZP"},
                   {"PRICE", price}, {"QUANTITY", int64_t(10)}, {"SECID", sber ? 1 : 2},
                   {"TRADETIME", int(1700000000 + i / 50)}});
    }
    return w.Block();
}

class Session : public StandInTableSession {
public:
    Session()
    {
        securities.m_pTable = Iface().FindTable(QStringLiteral("SECURITIES"));
        securities.m_pIface = &Iface();
        securities.m_nTableCode = securities.m_pTable->m_nTableCode;
        securities.m_nIfaceMode = 2;
        testkit::BlockWriter w(*securities.m_pTable, false);
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SECID", 1}, {"DECIMALS", 2}});
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "GAZP"}, {"SECID", 2}, {"DECIMALS", 4}});
        const QByteArray b = w.Block();
        const char* c = b.constData();
        securities.ParseData(c, b.constData() + b.size(), 1);
        // The rows stand in the order they were written above. The pointers are borrowed from the
        // table and hold only as long as its rows do.
        sber = static_cast<CLSecurity*>(securities.GetAt(0));
        gazp = static_cast<CLSecurity*>(securities.GetAt(1));
    }
    ~Session() override { securities.SetSession(nullptr); }
    int SlotNumber() const override { return 0; }
    CLSecurity* FindSecurityById(int64_t id, bool) override { return id == 1 ? sber : (id == 2 ? gazp : nullptr); }

    CTableBase securities;
    CLSecurity* sber = nullptr;
    CLSecurity* gazp = nullptr;
};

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
        t.AttachView(&view);
        t.ReloadColumns(1);
        // Encoded once and shared by the windows of all runs; each window still parses it into its
        // own table.
        static const QByteArray full = TradesBlock(1, kRows);
        Apply(full, 1);
    }
    ~Window()
    {
        t.DetachView();
        t.SetSession(nullptr);
    }
    void Apply(const QByteArray& block, int fullLoad)
    {
        const char* c = block.constData();
        t.ParseData(c, block.constData() + block.size(), fullLoad);
    }
    int Column(const char* name) const { return t.FindColumnByName(QString::fromLatin1(name)); }

    // Declared before t so that they are destroyed after it, since t is given pointers to both.
    Session session;
    bench::HeaderView view;
    CTableBase t;
};

const char* FieldOf(int64_t which) { return which == 0 ? "PRICE" : "TRADETIME"; }

void BM_SortFromScratch(benchmark::State& state)
{
    Window w;
    const int column = w.Column(FieldOf(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, the timed call would start from rows already in the wanted order from the
        // second round on.
        w.t.SetSort(-1, 0);  // back to the order of arrival
        state.ResumeTiming();
        w.t.SetSort(column, 1);
    }
    state.SetLabel(FieldOf(state.range(0)));
    state.counters["items"] = w.t.Items().Count();
}
BENCHMARK(BM_SortFromScratch)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortAfterAppend(benchmark::State& state)
{
    Window w;
    const int column = w.Column(FieldOf(state.range(0)));
    w.t.SetSort(column, 1);
    int64_t next = kRows + 1;
    for (auto _ : state) {
        state.PauseTiming();
        // The block arrives with sorting held back, so that only the sort is timed.
        const QByteArray block = TradesBlock(next, kAppend);
        next += kAppend;
        w.t.m_nSortDir = 0;
        w.Apply(block, 0);
        w.t.m_nSortDir = 1;
        state.ResumeTiming();
        w.t.Sort();
    }
    state.SetLabel(FieldOf(state.range(0)));
    state.counters["items"] = w.t.Items().Count();
}
// The table grows by 1,000 rows a round; ten rounds end at 510,000, so the rounds stay comparable
// in size.
BENCHMARK(BM_SortAfterAppend)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
