// Decoding table blocks into a replica of ALL_TRADES rows (CLBaseTrade): a
// 64-bit trade number key, time, board, code, price, quantity, value, side,
// period, microseconds, row state and revision, as the exchange sends them.
#include "bench/Keep.h"
#include "bench/BenchSupport.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <memory>

using bench::F;
using bench::Owned;
using bench::ResidentBytes;
using testkit::BlockWriter;

namespace {

// Measures how table blocks become rows: inserting, updating by key, reloading by position,
// unpacking and memory use. Setup describes the same fields twice, once as a clearable table and
// once as a whole table, and keeps both descriptions alive for the pointers keyed and whole.
// InsertBlock generates the data, Bind ties a list to the right description and Parse applies a
// block, always in that order. Blocks are built outside the timed part throughout.
struct Setup {
    CMicexIface iface;
    CMicexIface wholeIface;
    const CMicexMessage* keyed = nullptr;
    const CMicexMessage* whole = nullptr;

    Setup()
    {
        const std::vector<testkit::FieldDescription> fields{F("TRADENO", 8, 19, true), F("TRADETIME", 4, 18),
            F("SECBOARD", 4, 26), F("SECCODE", 12, 26), F("PRICE", 4, 18), F("QUANTITY", 4, 18),
            F("VALUE", 8, 19), F("BUYSELL", 1, 26), F("PERIOD", 1, 16), F("MICROSECONDS", 4, 18),
            F("ROWSTATE", 1, 16), F("REVID", 8, 19)};
        testkit::IfaceDescription d;
        d.tables = {{QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {}, fields}};
        QByteArray a = testkit::WriteIfaceDescription(d);
        iface.Load(a.constData(), a.constData() + a.size());
        keyed = iface.FindTable(QStringLiteral("ALL_TRADES"));
        // A whole-table twin for the positional reload.
        d.tables[0].attributes = testkit::TableWhole;
        a = testkit::WriteIfaceDescription(d);
        wholeIface.Load(a.constData(), a.constData() + a.size());
        whole = wholeIface.FindTable(QStringLiteral("ALL_TRADES"));
    }
};

Setup& S()
{
    // Built on first use and shared; the pointers in it stay valid to the end of the process.
    static Setup s;
    return s;
}

QByteArray InsertBlock(const CMicexMessage& table, int rows, int64_t firstTrade = 1)
{
    BlockWriter w(table, false);
    for (int i = 0; i < rows; ++i) {
        // Trade numbers are consecutive and unique, so every row of a block is a new key. The same
        // number serves as the revision.
        const int64_t n = firstTrade + i;
        // The value is price times quantity: for i = 7, 25007 * 8 = 200056. One row in three is
        // GAZP, the rest SBER. PERIOD and ROWSTATE are given no value here.
        w.FullRow({{"TRADENO", n}, {"TRADETIME", int64_t(1700000000 + i % 30000)}, {"SECBOARD", "TQBR"},
                   {"SECCODE", i % 3 ? "SBER" : "GAZP"}, {"PRICE", int64_t(25000 + i % 500)},
                   {"QUANTITY", int64_t(1 + i % 100)}, {"VALUE", int64_t(25000 + i % 500) * (1 + i % 100)},
                   {"BUYSELL", i % 2 ? "S" : "B"}, {"MICROSECONDS", int64_t(i % 1000000)}, {"REVID", n}});
    }
    return w.Block();
}

void Bind(CTableList& list, const CMicexMessage* table)
{
    // A list must be bound to the description that owns its table, so the choice is made by
    // comparing the pointer; anything other than the whole table is taken as the keyed one.
    bench::Bind(list, table == S().whole ? S().wholeIface : S().iface, table);
}

void Parse(CTableList& list, const QByteArray& block, benchmark::State& state)
{
    // A fresh cursor on every call lets the same block be applied again and again.
    const char* cursor = block.constData();
    if (!list.ParseData(cursor, block.constData() + block.size(), 0))
        state.SkipWithError("block failed");
}

void BM_InsertBlock(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray block = InsertBlock(*S().keyed, rows);
    for (auto _ : state) {
        // Creating, binding and destroying the list are kept out of the time, and each pass starts
        // from an empty list, so every row is a true insert.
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
    // Only unpacking is timed, not parsing; BM_InsertBlock gives the other part for the same rows.
    // The packed size includes the four length bytes that qCompress puts in front.
    const QByteArray packed = qCompress(block);
    for (auto _ : state) {
        QByteArray out = qUncompress(packed);
        bench::Keep(out.data());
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
    // Loads trades 1 to 20000, the keys that the updates below address.
    Parse(list, InsertBlock(*S().keyed, 20000), state);
    std::vector<QByteArray> blocks;
    for (int b = 0; b < 20; ++b) {
        BlockWriter w(*S().keyed, false);
        for (int i = 0; i < 1000; ++i) {
            // Wraps within 1 to 20000, so every update meets an existing row: b = 19, i = 100
            // gives 20700, which wraps to 700 and so trade 701. Inside one block i * 17 stays
            // below 20000, so no row comes twice.
            const int64_t n = 1 + (b * 1000 + i * 17) % 20000;
            w.PartialRow({{"TRADENO", n}, {"PRICE", int64_t(25000 + b)}, {"SECCODE", b % 3 ? "SBER" : "GAZP"}});
        }
        blocks.push_back(w.Block());
    }
    size_t next = 0;
    for (auto _ : state) {
        Parse(list, blocks[next], state);
        next = (next + 1) % blocks.size();
    }
    // The 1000 is the number of rows per block in the loop above and must change with it.
    state.counters["rows/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PartialUpdates)->Unit(benchmark::kMicrosecond);

void BM_PositionalReload(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray block = InsertBlock(*S().whole, rows);
    // One list serves all passes: the first fills it, and the later ones load the same block over
    // rows already there.
    Owned list;
    Bind(list, S().whole);
    for (auto _ : state)
        Parse(list, block, state);
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PositionalReload)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MemoryPerRow(benchmark::State& state)
{
    const int rows = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray block = InsertBlock(*S().keyed, rows);
        auto list = std::make_unique<Owned>();
        Bind(*list, S().keyed);
        // Read after the block is built and the list bound, so their memory is not counted as
        // growth. The block stays alive until after the second reading for the same reason.
        const long before = ResidentBytes();
        state.ResumeTiming();
        Parse(*list, block, state);
        state.PauseTiming();
        const long after = ResidentBytes();
        // Growth over row count: 120,000,000 bytes more for 1,000,000 rows is 120 bytes a row.
        state.counters["resident bytes/row"] = double(after - before) / rows;
        state.counters["wire bytes/row"] = double(block.size() - 8) / rows;
        state.counters["ratio"] = double(after - before) / double(block.size() - 8);
        state.counters["row object bytes"] = double(sizeof(CLBaseTrade));
        // Freed only after the counters are taken and with the clock stopped.
        list.reset();
        state.ResumeTiming();
    }
}
// A single pass, since a repeat could reuse memory the process already holds and show too little
// growth.
BENCHMARK(BM_MemoryPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
