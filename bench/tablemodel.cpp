// Table model: a full load of a large ALL_TRADES table with and without a
// view, an update block into it, reading its cache file back, and naming the
// cache file as every appended block does.
#include "bench/ModelSupport.h"
#include "core/iface/MicexIface.h"
#include "platform/DataFolder.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Times the table model at 500,000 trades: parsing a whole table, parsing a small update into a
// full one, loading from the cache file, and forming that file's path. TradesBlock encodes the
// rows, Bind ties a table to the shared description and to a Session with one security, and Apply
// hands a block to ParseData, with fullLoad 1 for a whole table and 0 for an update. The
// benchmarks that need the large block share the one FullBlock keeps. The last benchmark uses no
// table at all.
constexpr int kRows = 500000;

using bench::F;

const CMicexIface& Iface()
{
    // Lives to the end of the program, because the tables bound below keep pointers to it and to
    // its table descriptions.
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

QByteArray TradesBlock(int64_t first, int count, int priceBase)
{
    testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
    for (int64_t i = first; i < first + count; ++i)
        w.FullRow({{"TRADENO", i}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"},
                   {"PRICE", int(priceBase + i % 100)}, {"QUANTITY", int64_t(10)}, {"SECID", 1},
                   {"TRADETIME", 1700000000}});
    return w.Block();
}

// A view of eight columns that keeps no header of its own.
struct NullSink : bench::HeaderView {
    NullSink() { keys.assign(8, -1); }
};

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
        const QByteArray b = w.Block();
        const char* c = b.constData();
        securities.ParseData(c, b.constData() + b.size(), 1);
        sber = static_cast<CLSecurity*>(securities.GetHead());
    }
    int SlotNumber() const override { return 0; }
    QString ServerAddress() const override { return QStringLiteral("127.0.0.1"); }
    int ServerPort() const override { return 7800; }
    CLSecurity* FindSecurityById(int64_t id, bool) override { return id == 1 ? sber : nullptr; }
    CLSecurity* FindSecurity(const QString&, const QString& code, bool) override
    {
        return code == QLatin1String("SBER") ? sber : nullptr;
    }

    CTableBase securities;
    CLSecurity* sber = nullptr;
};

// Has to run before a block is applied. The table keeps the session's address, so the session must
// outlive it; the benchmarks declare their Session first for that.
void Bind(CTableBase& t, Session& s)
{
    t.m_pExchangeIface = &Iface();
    t.m_pIface = &Iface();
    t.m_strTableName = QStringLiteral("ALL_TRADES");
    t.m_pTable = Iface().FindTable(t.m_strTableName);
    t.m_nTableCode = t.m_pTable->m_nTableCode;
    t.m_bClearAllowed = 1;
    t.m_nIfaceMode = 2;
    t.m_nSessionNo = 1;
    t.SetSession(&s);
}

int Apply(CTableBase& t, const QByteArray& block, int fullLoad)
{
    const char* c = block.constData();
    return t.ParseData(c, block.constData() + block.size(), fullLoad);
}

const QByteArray& FullBlock()
{
    static const QByteArray block = TradesBlock(1, kRows, 1000);
    return block;
}

void BM_FullLoad(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    FullBlock();  // built once, outside the timing
    Session session;
    CTableBase t;
    Bind(t, session);
    NullSink sink;
    if (withView)
        t.AttachView(&sink);
    // The first round fills an empty table. Later rounds start with the rows of the round before,
    // so their time includes what ParseData does with those.
    for (auto _ : state) {
        if (Apply(t, FullBlock(), 1) != 1)
            state.SkipWithError("block failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Read from the sink, not from the table: in the run without a view the sink was never
    // attached.
    state.counters["items"] = sink.shown;
}
BENCHMARK(BM_FullLoad)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UpdateBlockInto500k(benchmark::State& state)
{
    Session session;
    CTableBase t;
    Bind(t, session);
    NullSink sink;
    t.AttachView(&sink);
    Apply(t, FullBlock(), 1);
    // 1,000 rows spread over the table, their prices changed each round.
    std::vector<QByteArray> blocks;
    // Two blocks address the same rows, one with price 2000 and one with 2001. Applied in turn
    // they change the price each round; a single block would bring the same prices again from the
    // second round on.
    for (int round = 0; round < 2; ++round) {
        testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
        // The step is 500000 / 1000 = 500, so the numbers are 1, 501 and so on up to 499501. They
        // lie within the loaded 1 to 500,000 and so meet existing rows.
        for (int i = 0; i < 1000; ++i)
            w.FullRow({{"TRADENO", int64_t(1 + i * (kRows / 1000))}, {"SECID", 1}, {"PRICE", 2000 + round}});
        blocks.push_back(w.Block());
    }
    size_t k = 0;
    for (auto _ : state)
        Apply(t, blocks[k++ % 2], 0);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UpdateBlockInto500k)->Unit(benchmark::kMicrosecond);

void BM_ReadCacheFile500k(benchmark::State& state)
{
    QTemporaryDir dir;
    setenv("VORMLINK_DATA_DIR", dir.path().toLocal8Bit().constData(), 1);
    Session session;
    {
        // Bound like t below and to the same session, so that both mean the same cache file. Its
        // scope ends before the reading starts, which leaves the file as the source of t's rows.
        CTableBase writer;
        Bind(writer, session);
        writer.m_bLocalCache = 1;
        Apply(writer, FullBlock(), 1);
    }
    CTableBase t;
    Bind(t, session);
    t.m_bLocalCache = 1;
    for (auto _ : state) {
        // Both have to hold, success and the full 500,000 rows, so that a short read does not pass
        // as a fast one.
        if (t.LoadCacheFile() != 1 || t.GetCount() != kRows)
            state.SkipWithError("cache not read");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // The directory goes away with dir, while the variable would stay set for later benchmarks.
    unsetenv("VORMLINK_DATA_DIR");
}
BENCHMARK(BM_ReadCacheFile500k)->Unit(benchmark::kMillisecond);

void BM_CacheFilePathInDataFolder(benchmark::State& state)
{
    QTemporaryDir dir;
    setenv("VORMLINK_DATA_DIR", (dir.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    const QString name = QStringLiteral("cache/00_127.0.0.1_15005_1_7");
    for (auto _ : state) {
        QString path = AppDataPath(name);
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(path.constData());
    }
    unsetenv("VORMLINK_DATA_DIR");
}
BENCHMARK(BM_CacheFilePathInDataFolder)->Unit(benchmark::kMicrosecond);

} // namespace
