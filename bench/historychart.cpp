// The history chart view's data paths, offscreen: binding a slot's
// ALL_TRADES replica of 1,000,000 trades of one security into 60-second
// bars; appending 1,000 new trades to it; reading a MetaStock intraday file
// of 50,000 one-minute records; changing that chart's period (to 5 minutes,
// to daily, back to the file's own); saving the settings tree of a chart
// of 16 panes with 31 indicator lines.
#include "bench/BenchApplication.h"
#include "charts/IndicatorRecords.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryBars.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

constexpr int64_t kDayStart = 1773644400;   // 10:00 of a trading day

// One slot for the views to find.
class BenchSlots : public ISlotArray {
public:
    BenchSlots()
    {
        m_slot.m_nSlot = 0;
        m_slot.m_bCurrentDateOnly = 0;
        SetSlotArray(this);
    }
    ~BenchSlots() override
    {
        SetSlotArray(nullptr);
        m_slot.m_ALL_TRADES.RemoveAllRows();
        m_slot.m_SECURITIES.RemoveAllRows();
    }
    int SlotCount() const override { return 1; }
    CRequestSocket* GetSlot(int slot) const override { return slot == 0 ? &m_slot : nullptr; }

    mutable CRequestSocket m_slot;
};

// A replica of `count` trades, every fifth of another security.
struct TradesSlot {
    BenchSlots array;
    CLSecurity* security = nullptr;
    int64_t next = 1;
    const QString board = QStringLiteral("TQBR");
    const QString code = QStringLiteral("BRVK");
    const QString other = QStringLiteral("NRDL");

    explicit TradesSlot(int count)
    {
        security = new CLSecurity();
        security->SECBOARD = board;
        security->SECCODE = code;
        security->SHORTNAME = QStringLiteral("Brenvik");
        security->DECIMALS = 2;
        array.m_slot.m_SECURITIES.AddTail(security);
        array.m_slot.m_SECURITIES.MapRow(security);
        Add(count);
    }
    void Add(int count)
    {
        for (int i = 0; i < count; ++i, ++next) {
            auto* t = new CLBaseTrade();
            t->TRADENO = next;
            // A million trades over a trading day and a half.
            t->TRADETIME = kDayStart + next / 20;
            t->SECBOARD = board;
            t->SECCODE = next % 5 == 0 ? other : code;
            t->PRICE = int32_t(10000 + (next * 7919) % 977);
            t->QUANTITY = 1 + next % 13;
            array.m_slot.m_ALL_TRADES.AddTail(t);
        }
    }
};

std::unique_ptr<CChartView> TradesView(TradesSlot& slot)
{
    auto view = std::make_unique<CChartView>(nullptr, 0);
    view->resize(1600, 900);
    view->OnInitialUpdate();
    view->m_pBoundSecurity = slot.security;
    view->m_strSecurityCode = slot.code;
    view->SetCompression(3);   // 60-second bars
    return view;
}

void BM_BindMillionTradesInto60sBars(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    TradesSlot slot(1000000);
    std::unique_ptr<CChartView> view = TradesView(slot);
    for (auto _ : state) {
        view->ResetChart(false);
        view->BindTradesTable(&slot.array.m_slot.m_ALL_TRADES);
        benchmark::DoNotOptimize(view->m_plot.m_series[0].m_nBarCount);
    }
    state.counters["points"] = double(view->m_plot.m_series[0].PointCount());
    state.counters["bars"] = double(view->m_plot.m_series[0].m_nBarCount);
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_BindMillionTradesInto60sBars)->Unit(benchmark::kMillisecond);

void BM_AppendThousandTrades(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    TradesSlot slot(1000000);
    std::unique_ptr<CChartView> view = TradesView(slot);
    view->BindTradesTable(&slot.array.m_slot.m_ALL_TRADES);
    for (auto _ : state) {
        state.PauseTiming();
        slot.Add(1000);
        state.ResumeTiming();
        view->AppendTrades(&slot.array.m_slot.m_ALL_TRADES);
        benchmark::DoNotOptimize(view->m_plot.m_series[0].m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
// A thousand passes: the replica grows to two million rows.
BENCHMARK(BM_AppendThousandTrades)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A MetaStock folder with one intraday security of 50,000 one-minute records.
struct IntradayFile {
    QTemporaryDir dir;
    master_record record;

    IntradayFile()
    {
        record.kind = 'E';
        record.fileNumber = 1;
        record.fieldMask = 0xBF;   // date, time, open, high, low, close, volume
        record.interval = 'I';
        record.timeBase = 1;
        record.SetSymbol(QStringLiteral("BRVK"));
        record.SetName(QStringLiteral("Brenvik"));
        const int length = MsRowLength(record.fieldMask);
        QByteArray bytes(length, '\0');
        qToLittleEndian<uint16_t>(50001, bytes.data() + 2);
        QDate day(2023, 1, 9);
        int minute = 0;
        for (int i = 0; i < 50000; ++i) {
            if (minute == 540) {   // 10:00 to 19:00, business days
                minute = 0;
                day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1);
            }
            UNIDATA row;
            row.date = float((day.year() - 1900) * 10000 + day.month() * 100 + day.day());
            row.time = float((10 + minute / 60) * 10000 + (minute % 60) * 100);
            row.open = 100.0f + float(i % 97) / 10;
            row.high = row.open + 0.5f;
            row.low = row.open - 0.5f;
            row.close = row.open + 0.2f;
            row.volume = float(100 + i % 50);
            QByteArray r(length, '\0');
            MsRowToBytes(row, record.fieldMask, r.data());
            bytes += r;
            ++minute;
        }
        QFile file(QDir(dir.path()).filePath(QStringLiteral("F1.DAT")));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};

std::unique_ptr<CChartView> MetaStockView(const IntradayFile& file)
{
    auto view = std::make_unique<CChartView>(nullptr, 0);
    view->resize(1600, 900);
    view->OnInitialUpdate();
    view->m_nMetaStockMode = 1;
    view->m_strMetaStockFolder = file.dir.path();
    view->m_sourceRecord = file.record;
    return view;
}

void BM_ReadIntradayFileOf50000Records(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    BenchSlots array;
    IntradayFile file;
    std::unique_ptr<CChartView> view = MetaStockView(file);
    for (auto _ : state) {
        if (!view->LoadSecurityData(file.dir.path(), file.record))
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(view->m_plot.m_series[0].m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ReadIntradayFileOf50000Records)->Unit(benchmark::kMillisecond);

void BM_ChangeThePeriodOf50000Records(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    BenchSlots array;
    IntradayFile file;
    std::unique_ptr<CChartView> view = MetaStockView(file);
    view->LoadSecurityData(file.dir.path(), file.record);
    const struct {
        char letter;
        int index;
    } periods[] = {{'I', PeriodIndexOfPeriod('I', 300)}, {'D', -2}, {'I', PeriodIndexOfPeriod('I', 60)}};
    size_t at = 0;
    for (auto _ : state) {
        view->m_plot.SetCompression(periods[at].letter, 0);
        view->SetCompression(periods[at].index);
        at = (at + 1) % 3;
        benchmark::DoNotOptimize(view->m_plot.m_series[0].m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ChangeThePeriodOf50000Records)->Unit(benchmark::kMillisecond);

void BM_SaveSettingsOf16PanesWith31Lines(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    BenchSlots array;
    IntradayFile file;
    QTemporaryDir profileDir;
    CProfile profile(profileDir.filePath(QStringLiteral("profile.ini")));
    CProfile* before = AppProfile();
    SetAppProfile(&profile);
    std::unique_ptr<CChartView> view = MetaStockView(file);
    // Fifteen panes of two lines each below the prices, one more line in
    // the price pane: every series slot in use.
    while (view->AddIndicator(-1, IND_STOCH, true)) {
    }
    while (view->AddIndicator(0, IND_MA, false)) {
    }
    int lines = 0;
    for (const CPlotPane& pane : view->m_plot.m_panes)
        for (const CPlotIndicator* indicator : pane.m_indicators)
            lines += int(indicator->m_lines.size());
    for (auto _ : state)
        view->WriteSettingsTree();
    state.counters["panes"] = double(view->PanesInUse().size());
    state.counters["lines"] = double(lines);
    SetAppProfile(before);
}
BENCHMARK(BM_SaveSettingsOf16PanesWith31Lines)->Unit(benchmark::kMillisecond);

} // namespace
