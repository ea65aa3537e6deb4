// Live data into a real-time chart page of 16 graphs (16 securities of one
// slot, one-minute bars): the data pass over an ALL_TRADES replica of
// 1,000,000 rows read from the first, and over 10,000 new rows at a time;
// the own-order marks of 10,000 orders brought up to date; a MetaStock
// intraday data file of 65,534 rows read into a graph.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/LiveData.h"
#include "metastock/MsDataSource.h"
#include "metastock/MsFiles.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// Four benchmarks share one fixture. BenchSlot owns the replicas and registers itself as the slot
// array through which other code reaches them; BenchChart makes a graph per security from the
// slot's keys. The slot must therefore be built before the chart, and being declared first it is
// also destroyed after it. Inside the loops, resetting state and adding rows happen with the timer
// paused, so the refresh, the sync or the file load is what gets measured.
constexpr int64_t kDayStart = 1773644400;   // 10:00 of a trading day
constexpr int kSecurities = 16;

// One connected slot with 16 securities, whose replicas the benchmarks fill.
class BenchSlot : public ISlotArray {
public:
    BenchSlot()
    {
        m_slot.m_nSlot = 0;
        m_slot.m_bConnected = 1;
        m_slot.m_nOpenCount = 1;
        m_slot.m_bCurrentDateOnly = 0;
        m_slot.m_ALL_TRADES.m_bFirstBlock = 0;
        for (int i = 0; i < kSecurities; ++i) {
            auto* s = new CLSecurity();
            s->SECBOARD = QStringLiteral("TQBR");
            s->SECCODE = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
            s->DECIMALS = 2;
            s->MINSTEP = 1;
            m_slot.m_SECURITIES.AddTail(s);
            // A second, plain pointer to a row of m_SECURITIES, good only until that table drops
            // its rows.
            m_securities.push_back(s);
        }
        // The registration is global, so keep one BenchSlot alive at a time: the destructor of any
        // of them clears it.
        SetSlotArray(this);
    }
    ~BenchSlot() override
    {
        // Unregistered first, so nobody finds the slot while it is emptied. Trades and orders go
        // before the securities because their SecurityRow points at them.
        SetSlotArray(nullptr);
        m_slot.m_ALL_TRADES.RemoveAllRows();
        m_slot.m_ORDERS.RemoveAllRows();
        m_slot.m_SECURITIES.RemoveAllRows();
    }
    int SlotCount() const override { return 1; }
    CRequestSocket* GetSlot(int slot) const override { return slot == 0 ? &m_slot : nullptr; }

    // `count` more trades, round the securities, twenty a second.
    void AddTrades(int count)
    {
        CTableBase& list = m_slot.m_ALL_TRADES;
        // m_nNext carries on from the last call, so a later batch has higher trade numbers and
        // times that never step back.
        for (int i = 0; i < count; ++i, ++m_nNext) {
            auto* t = new CLBaseTrade();
            t->TRADENO = m_nNext;
            // Whole division puts 20 trades in a second. A million trades span 50,000 seconds,
            // some 833 one-minute bars.
            t->TRADETIME = kDayStart + m_nNext / 20;
            CLSecurity* s = m_securities[size_t(m_nNext % kSecurities)];
            t->SECBOARD = s->SECBOARD;
            t->SECCODE = s->SECCODE;
            t->SecurityRow = s;
            // Prices stay within 10000..10976; trade 1 gets 10000 + 7919 % 977 = 10103.
            t->PRICE = int32_t(10000 + (m_nNext * 7919) % 977);
            t->QUANTITY = 1 + m_nNext % 13;
            list.AddTail(t);
        }
    }

    // Mutable because GetSlot is const yet hands out a pointer through which the slot can be
    // changed.
    mutable CRequestSocket m_slot;
    std::vector<CLSecurity*> m_securities;
    int64_t m_nNext = 1;
};

// A chart of one page with a graph of every security.
struct BenchChart {
    explicit BenchChart(const BenchSlot& slot)
    {
        bench::EnsureApplication("charts_livedata");
        chart = std::make_unique<CChart>();
        page = chart->AddNewPage();
        for (int i = 0; i < kSecurities; ++i) {
            auto graph = std::make_unique<CGraph>(i + 1);
            graph->m_pPage = page;
            graph->m_nSlot = 0;
            graph->ResetDataForSecurity(slot.m_securities[size_t(i)]->GetKey(), 60, 0);
            page->m_graphs.push_back(std::move(graph));
        }
    }
    std::unique_ptr<CChart> chart;
    CChartPage* page = nullptr;
};

void BM_PassOverAMillionRows(benchmark::State& state)
{
    BenchSlot slot;
    slot.AddTrades(1000000);
    BenchChart chart(slot);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second iteration would find no rows it had not already read.
        chart.page->ResetData();
        state.ResumeTiming();
        RefreshLiveData(*chart.chart);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["bars"] = double(chart.page->m_bars.size());
}
// A fixed count spares the library's trial runs, each of which would build the million rows again.
BENCHMARK(BM_PassOverAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PassOf10000NewRows(benchmark::State& state)
{
    BenchSlot slot;
    slot.AddTrades(1000000);
    BenchChart chart(slot);
    // Takes in the first million rows untimed, so the loop meets just the new ones.
    RefreshLiveData(*chart.chart);
    for (auto _ : state) {
        state.PauseTiming();
        slot.AddTrades(10000);
        state.ResumeTiming();
        RefreshLiveData(*chart.chart);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
// The fixed 100 passes also bound the replica, which grows from 1,000,000 to 2,000,000 rows.
BENCHMARK(BM_PassOf10000NewRows)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_SyncOwnOrders(benchmark::State& state)
{
    BenchSlot slot;
    CTableBase& orders = slot.m_slot.m_ORDERS;
    for (int i = 0; i < 10000; ++i) {
        auto* o = new CLOrder();
        o->ORDERNO = i + 1;
        o->ORDERTIME = kDayStart + i;
        o->STATUS = QStringLiteral("O");
        o->BUYSELL = i % 2 ? QStringLiteral("S") : QStringLiteral("B");
        CLSecurity* s = slot.m_securities[size_t(i % kSecurities)];
        o->SECBOARD = s->SECBOARD;
        o->SECCODE = s->SECCODE;
        o->SecurityRow = s;
        o->PRICE = 10000 + i % 300;
        o->QUANTITY = o->BALANCE = 10;
        orders.AddTail(o);
    }
    BenchChart chart(slot);
    // Argument 0 keeps the marks from pass to pass and so times their update; 1 empties them
    // before each pass and times making them.
    const bool fresh = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every order changed (fills), or every mark made anew.
        ++orders.m_nFieldSeq;
        if (fresh)
            for (const auto& graph : chart.page->m_graphs) {
                graph->m_orders.clear();
                // The list and its index are emptied together, or the index would still name marks
                // that are gone.
                graph->m_orderIndex.clear();
            }
        state.ResumeTiming();
        bench::Keep(chart.page->SyncOwnOrders());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SyncOwnOrders)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MetaStockFile(benchmark::State& state)
{
    BenchSlot slot;
    // Declared before the chart, so the directory is removed after the graph that reads from it.
    QTemporaryDir dir;
    master_record record;
    record.kind = 'E';
    record.fileNumber = 1;
    record.fieldMask = 0xFF;
    record.interval = 'I';
    // 65,534 one-minute rows, ten trading hours a day.
    constexpr int kRows = kMaxMsRows;
    const int length = MsRowLength(record.fieldMask);
    QByteArray data(qsizetype(kRows + 1) * length, '\0');
    // Slot 0 of the file is a header, and the count stored in it includes that slot: 65,534 + 1 =
    // 65,535, the most 16 bits can hold.
    qToLittleEndian<uint16_t>(uint16_t(kRows + 1), data.data() + 2);
    for (int i = 0; i < kRows; ++i) {
        const int day = i / 600, minute = i % 600;
        UNIDATA row;
        // Dates are years since 1900, month and day in one number. Months get 28 days so that
        // every date exists: day 0 is 1250101, and day 109, the last, is 1250426.
        row.date = float(1250000 + (day / 28 % 12 + 1) * 100 + day % 28 + 1);
        // Hours, minutes and seconds in one number: minute 133 gives 121300. Dates and times are
        // whole numbers below 2^24, so float holds them exactly.
        row.time = float((10 + minute / 60) * 10000 + minute % 60 * 100);
        row.open = row.close = 100.0f + float(i % 97) / 10;
        row.high = row.open + 0.5f;
        row.low = row.open - 0.5f;
        row.volume = float(10 + i % 50);
        MsRowToBytes(row, record.fieldMask, data.data() + qsizetype(i + 1) * length);
    }
    QFile file(MsDataFilePath(dir.path(), record));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    // Closing flushes the buffered bytes; the loader opens the file by its path.
    file.close();

    BenchChart chart(slot);
    CGraph* graph = chart.page->m_graphs.front().get();
    // Just the first graph reads from the file. The source gets the directory and record that
    // named the file above, so both lead to the same path.
    graph->m_msSource = MakeMsDataSource(dir.path(), record);
    for (auto _ : state) {
        state.PauseTiming();
        chart.page->ResetData();
        state.ResumeTiming();
        bench::Keep(chart.page->LoadMetaStockBars(graph));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bars"] = double(graph->m_bars.size());
}
BENCHMARK(BM_MetaStockFile)->Unit(benchmark::kMillisecond);

} // namespace
