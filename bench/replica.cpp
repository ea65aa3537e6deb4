// Decoding table blocks into a replica. The rows are ALL_TRADES-shaped (a
// 64-bit trade number key, time, board, code, price and value as fixed-point,
// quantity, side) and carry the broker-server firm fields; they are read into
// SVR_FIRMS rows (CAFirm), whose decoder takes FIRMID, FIRMNAME, STATUS,
// ROWSTATE and REVID and skips the trade fields.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <fstream>
#include <memory>
#include <unistd.h>

using testkit::BlockWriter;

namespace {

testkit::FieldDescription F(const char* name, int size, int type, bool key = false)
{
    testkit::FieldDescription f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.type = type;
    f.attributes = key ? testkit::FieldKey : 0;
    return f;
}

struct Setup {
    CMicexIface iface;
    const CMicexMessage* keyed = nullptr;
    const CMicexMessage* whole = nullptr;

    Setup()
    {
        const std::vector<testkit::FieldDescription> fields{F("TRADENO", 8, 19, true), F("TRADETIME", 4, 18),
            F("SECBOARD", 4, 26), F("SECCODE", 12, 26), F("PRICE", 9, 0x22), F("QUANTITY", 4, 18),
            F("VALUE", 9, 0x22), F("BUYSELL", 1, 26), F("FIRMID", 4, 18), F("FIRMNAME", 12, 26),
            F("STATUS", 1, 26), F("ROWSTATE", 1, 16), F("REVID", 8, 19)};
        testkit::IfaceDescription d;
        d.tables = {{QStringLiteral("SVR_FIRMS"), {}, testkit::TableClearable, {}, fields}};
        QByteArray a = testkit::WriteIfaceDescription(d);
        iface.Load(a.constData(), a.constData() + a.size());
        keyed = iface.FindTable(QStringLiteral("SVR_FIRMS"));
        // A whole-table twin for the positional reload.
        static CMicexIface wholeIface;
        d.tables[0].attributes = testkit::TableWhole;
        a = testkit::WriteIfaceDescription(d);
        wholeIface.Load(a.constData(), a.constData() + a.size());
        whole = wholeIface.FindTable(QStringLiteral("SVR_FIRMS"));
    }
};

Setup& S()
{
    static Setup s;
    return s;
}

QByteArray InsertBlock(const CMicexMessage& table, int rows, int64_t firstTrade = 1)
{
    BlockWriter w(table, false);
    for (int i = 0; i < rows; ++i) {
        const int64_t n = firstTrade + i;
        w.FullRow({{"TRADENO", n}, {"TRADETIME", 36000 + i % 30000}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"},
                   {"PRICE", FixedPoint::Make(25000 + i % 500, 2)}, {"QUANTITY", 1 + i % 100},
                   {"VALUE", FixedPoint::Make(int64_t(25000 + i % 500) * (1 + i % 100), 2)},
                   {"BUYSELL", i % 2 ? "S" : "B"}, {"FIRMID", 100 + i % 7}, {"FIRMNAME", "Firm"},
                   {"STATUS", "A"}, {"REVID", n}});
    }
    return w.Block();
}

struct Owned : CTableList {
    ~Owned() override { RemoveAllRows(); }
};

void Bind(CTableList& list, const CMicexMessage* table)
{
    list.m_pIface = &S().iface;
    list.m_pTable = table;
    list.m_nTableCode = table->m_nTableCode;
    list.m_bPositional = table->m_bAttribute1;
    list.m_bClearAllowed = table->m_bAttribute2;
    list.m_nIfaceMode = 2;
}

void Parse(CTableList& list, const QByteArray& block, benchmark::State& state)
{
    const char* cursor = block.constData();
    if (!list.ParseData(cursor, block.constData() + block.size(), 0))
        state.SkipWithError("block failed");
}

void BM_InsertBlock(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray block = InsertBlock(*S().keyed, rows);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<Owned>();
        Bind(*list, S().keyed);
        state.ResumeTiming();
        Parse(*list, block, state);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire bytes/row"] = double(block.size() - 8) / rows;
}
BENCHMARK(BM_InsertBlock)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InflateInsertBlock(benchmark::State& state)
{
    const QByteArray block = InsertBlock(*S().keyed, int(state.range(0)));
    const QByteArray packed = qCompress(block);
    for (auto _ : state) {
        QByteArray out = qUncompress(packed);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["compressed bytes"] = double(packed.size());
    state.counters["rows/s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InflateInsertBlock)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PartialUpdates(benchmark::State& state)
{
    Owned list;
    Bind(list, S().keyed);
    Parse(list, InsertBlock(*S().keyed, 20000), state);
    std::vector<QByteArray> blocks;
    for (int b = 0; b < 20; ++b) {
        BlockWriter w(*S().keyed, false);
        for (int i = 0; i < 1000; ++i) {
            const int64_t n = 1 + (b * 1000 + i * 17) % 20000;
            w.PartialRow({{"TRADENO", n}, {"STATUS", b % 2 ? "B" : "C"}, {"FIRMNAME", b % 3 ? "Other" : "Firm"}});
        }
        blocks.push_back(w.Block());
    }
    size_t next = 0;
    for (auto _ : state) {
        Parse(list, blocks[next], state);
        next = (next + 1) % blocks.size();
    }
    state.counters["rows/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PartialUpdates)->Unit(benchmark::kMicrosecond);

void BM_PositionalReload(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray block = InsertBlock(*S().whole, rows);
    Owned list;
    Bind(list, S().whole);
    for (auto _ : state)
        Parse(list, block, state);
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PositionalReload)->Arg(100000)->Unit(benchmark::kMillisecond);

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_MemoryPerRow(benchmark::State& state)
{
    const int rows = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray block = InsertBlock(*S().keyed, rows);
        auto list = std::make_unique<Owned>();
        Bind(*list, S().keyed);
        const long before = ResidentBytes();
        state.ResumeTiming();
        Parse(*list, block, state);
        state.PauseTiming();
        const long after = ResidentBytes();
        state.counters["resident bytes/row"] = double(after - before) / rows;
        state.counters["wire bytes/row"] = double(block.size() - 8) / rows;
        state.counters["ratio"] = double(after - before) / double(block.size() - 8);
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
