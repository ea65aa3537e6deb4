// The two busiest trading tables: an ALL_TRADES stream (blocks of new trades
// appended to a growing replica, as the session receives them) and order
// books of 50 levels a side, each book replaced whole 10 times a second for
// 20 books, i.e. 200 book blocks a second. Blocks are built once up front.
#include "bench/BenchSupport.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <memory>
#include <vector>

using bench::F;
using bench::Owned;
using testkit::BlockWriter;

namespace {

struct Setup {
    CMicexIface iface;
    const CMicexMessage* trades = nullptr;
    const CMicexMessage* book = nullptr;

    Setup()
    {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("ALL_TRADES"), {}, 0, {},
             {F("TRADENO", 8, 19, true), F("TRADETIME", 4, 18), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
              F("PRICE", 4, 18), F("QUANTITY", 4, 18), F("VALUE", 8, 19), F("BUYSELL", 1, 26), F("PERIOD", 1, 16),
              F("MICROSECONDS", 4, 18), F("ROWSTATE", 1, 16), F("REVID", 8, 19)}},
            {QStringLiteral("ORDERBOOK"), {}, testkit::TableWhole | testkit::TableClearable, {},
             {F("SECBOARD", 4, 26), F("SECCODE", 12, 26), F("BUYSELL", 1, 26), F("PRICE", 4, 18),
              F("QUANTITY", 4, 18), F("YIELD", 4, 18), F("ID", 1, 16)}},
        };
        const QByteArray a = testkit::WriteIfaceDescription(d);
        iface.Load(a.constData(), a.constData() + a.size());
        trades = iface.FindTable(QStringLiteral("ALL_TRADES"));
        book = iface.FindTable(QStringLiteral("ORDERBOOK"));
    }
};

Setup& S()
{
    static Setup s;
    return s;
}

void Bind(CTableList& list, const CMicexMessage* table)
{
    bench::Bind(list, S().iface, table);
}

// Blocks of `rows` new trades each, numbered on from `first`.
std::vector<QByteArray> TradeBlocks(int blocks, int rows, int64_t first)
{
    std::vector<QByteArray> out;
    int64_t no = first;
    for (int b = 0; b < blocks; ++b) {
        BlockWriter w(*S().trades, false);
        for (int r = 0; r < rows; ++r, ++no) {
            w.FullRow({{"TRADENO", no}, {"TRADETIME", int64_t(1700000000 + no % 30000)}, {"SECBOARD", "TQBR"},
                       {"SECCODE", "SBER"}, {"PRICE", int64_t(25000 + no % 97)}, {"QUANTITY", int64_t(1 + no % 50)},
                       {"VALUE", int64_t(0)}, {"BUYSELL", no % 2 ? "B" : "S"}, {"MICROSECONDS", int64_t(no % 1000000)},
                       {"REVID", no}});
        }
        out.push_back(w.Block());
    }
    return out;
}

// One whole order book: 50 sell levels above 50 buy levels, quantities
// shifted by `round` so successive books differ.
QByteArray BookBlock(int book, int round)
{
    BlockWriter w(*S().book, false);
    const QString code = QStringLiteral("SEC%1").arg(book);
    for (int level = 0; level < 100; ++level) {
        const bool sell = level < 50;
        const int64_t price = sell ? 10100 - level : 10049 - (level - 50);
        w.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", code}, {"BUYSELL", sell ? "S" : "B"}, {"PRICE", price},
                   {"QUANTITY", int64_t(10 + (level * 7 + round) % 300)}, {"ID", int64_t(level + 1)}});
    }
    return w.Block(true);
}

void BM_AllTradesStream(benchmark::State& state)
{
    const int rowsPerBlock = int(state.range(0));
    const std::vector<QByteArray> blocks = TradeBlocks(200, rowsPerBlock, 1000000);
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<Owned>();
        Bind(*list, S().trades);
        state.ResumeTiming();
        for (const QByteArray& block : blocks) {
            const char* cursor = block.constData();
            if (!list->ParseData(cursor, block.constData() + block.size(), 0))
                state.SkipWithError("block refused");
        }
        rows += int64_t(blocks.size()) * rowsPerBlock;
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllTradesStream)->Arg(1)->Arg(20)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// One round: every one of the 20 books replaced once. Ten rounds make one
// second of the target load.
void BM_OrderBooksReplaced(benchmark::State& state)
{
    constexpr int kBooks = 20;
    constexpr int kRounds = 10;
    std::vector<std::unique_ptr<Owned>> books;
    for (int b = 0; b < kBooks; ++b) {
        books.push_back(std::make_unique<Owned>());
        Bind(*books.back(), S().book);
    }
    std::vector<QByteArray> blocks;
    for (int r = 0; r < kRounds; ++r)
        for (int b = 0; b < kBooks; ++b)
            blocks.push_back(BookBlock(b, r));
    size_t next = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBooks; ++b) {
            const QByteArray& block = blocks[next++ % blocks.size()];
            const char* cursor = block.constData();
            if (!books[size_t(b)]->ParseData(cursor, block.constData() + block.size(), 0))
                state.SkipWithError("block refused");
        }
    }
    if (books[0]->GetCount() != 100)
        state.SkipWithError("book does not hold 100 levels");
    state.counters["books/s"] = benchmark::Counter(double(state.iterations()) * kBooks, benchmark::Counter::kIsRate);
    // Share of one second that the 200 book blocks of the target load take.
    state.counters["load share"] =
        benchmark::Counter(double(state.iterations()) / kRounds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrderBooksReplaced)->Unit(benchmark::kMicrosecond);

} // namespace
