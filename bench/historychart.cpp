// The history chart view's data paths, offscreen: binding a slot's
// ALL_TRADES replica of 1,000,000 trades of one security into 60-second
// bars; appending 1,000 new trades to it; reading a MetaStock intraday file
// of 50,000 one-minute records; changing that chart's period (to 5 minutes,
// to daily, back to the file's own); saving the settings tree of a chart
// of 16 panes with 31 indicator lines. The pointer over a chart of 20,000
// minute bars with ten indicator lines, 16 markers and 16 trend lines: one
// move (what lies under it, the status fields, the tooltip), and one step
// of dragging a regression line of order 7 fitted to all its bars.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "charts/IndicatorRecords.h"
#include "historychart/ChartTip.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryBars.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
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
    int64_t spacing = 0;   // seconds from one trade to the next; 0: twenty a second

    explicit TradesSlot(int count, int64_t seconds = 0) : spacing(seconds)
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
            t->TRADETIME = kDayStart + (spacing > 0 ? next * spacing : next / 20);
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
        bench::Keep(view->m_plot.m_series[0].m_nBarCount);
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
        bench::Keep(view->m_plot.m_series[0].m_nBarCount);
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
        bench::Keep(view->m_plot.m_series[0].m_nBarCount);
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
        bench::Keep(view->m_plot.m_series[0].m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ChangeThePeriodOf50000Records)->Unit(benchmark::kMillisecond);

// A trades chart of 20,000 minute bars, all in view, with ten moving
// averages over them, 16 markers and 16 trend lines (half of them
// regression lines of order 7 with their channels).
struct PointerChart {
    // Four trades of ours in five, one every 45 s: 20,000 minutes of trades.
    TradesSlot slot{26667, 45};
    std::unique_ptr<CChartView> view = TradesView(slot);
    CPlot& plot = view->m_plot;

    PointerChart()
    {
        view->resize(1600, 900);
        view->show();
        view->BindTradesTable(&slot.array.m_slot.m_ALL_TRADES);
        for (int i = 0; i < 10; ++i)
            view->AddIndicator(0, IND_MA, false);
        view->RecalcAllPanes();
        const CPlotSeries& price = plot.m_series[0];
        const int32_t n = price.m_nBarCount;
        plot.m_bAutoScaleX = false;
        plot.m_bAutoScrollX = false;
        view->m_nAutoScrollX = 0;
        plot.SetTimeRange(price.m_bars[0].start, price.m_bars[n - 1].end, false);
        for (int i = 0; i < 16; ++i)
            view->AddMarker(0, 100.5 + 0.5 * i);
        for (int i = 0; i < 16; ++i) {
            const BAR& a = price.m_bars[n * i / 17];
            const BAR& b = price.m_bars[n * (i + 1) / 17];
            const int t = view->AddTrendline(0, _VALUE{a.start, a.close, 0}, _VALUE{b.start, b.close, 0});
            if (t >= 0 && i % 2) {
                CPlotTrendline& line = plot.m_panes[0].m_trendlines[t];
                line.m_bAutoTrend = line.m_bAutoChannel = line.m_bQuadrantLines = true;
                line.m_nOrder = 7;
                view->RecalcTrendline(0, t);
            }
        }
        view->ClearSelection();
        plot.grab();   // the layout the pointer reads
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) const
    {
        QMouseEvent e(type, QPointF(at), QPointF(plot.mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&plot, &e);
    }
};

void BM_PointerMoveOver20000Bars(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    PointerChart chart;
    const Edges r = chart.plot.m_panes[0].m_rcPlot;
    // A sweep over the pane: bars, lines, markers and trend lines in turn.
    std::vector<QPoint> path;
    for (int i = 0; i < 997; ++i)
        path.emplace_back(r.left + (i * 7) % r.Width(), r.top + (i * 13) % r.Height());
    size_t at = 0;
    for (auto _ : state) {
        chart.Send(QEvent::MouseMove, path[at], Qt::NoButton, Qt::NoButton);
        at = (at + 1) % path.size();
    }
    state.counters["bars"] = double(chart.plot.m_series[0].m_nBarCount);
    state.counters["tips"] = double(chart.view->Tip()->TextsGiven());
}
BENCHMARK(BM_PointerMoveOver20000Bars)->Unit(benchmark::kMicrosecond);

void BM_DragStepOfAnOrder7LineOver20000Bars(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_historychart");
    PointerChart chart;
    CPlot& plot = chart.plot;
    const CPlotSeries& price = plot.m_series[0];
    const int32_t n = price.m_nBarCount;
    // A regression line over every bar, alone in the pane, pressed on its
    // curve with the bars drawn by no shape and the averages hidden.
    chart.view->ClearMarkers(0);
    chart.view->ClearTrendlines(0);
    const int t = chart.view->AddTrendline(0, _VALUE{price.m_bars[0].start, 0, 0},
                                           _VALUE{price.m_bars[n - 1].start, 0, 0});
    if (t < 0) {
        state.SkipWithError("no free trend line");
        return;
    }
    CPlotTrendline& line = plot.m_panes[0].m_trendlines[t];
    line.m_bAutoTrend = true;
    line.m_nOrder = 7;
    chart.view->RecalcTrendline(0, t);
    plot.m_series[0].m_nBarStyle = 6;
    for (int s = 1; s < CPlot::kSlots; ++s)
        plot.m_series[s].m_bVisible = false;
    plot.grab();
    const int32_t middle = price.m_bars[n / 2 + 5].start;
    const QPoint press = plot.ValueToPoint(0, middle, line.Evaluate(double(middle) - line.m_v1.time));
    int index = -1;
    if (chart.view->HitTrendline(press, 0, index) != 3 || index != t) {
        state.SkipWithError("the line is not under the press");
        return;
    }
    chart.Send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // Back and forth by a pixel: every step moves both points and fits again.
        chart.Send(QEvent::MouseMove, press + QPoint(step++ % 2 ? -1 : 1, 0), Qt::NoButton, Qt::LeftButton);
    }
    chart.Send(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    state.counters["bars"] = double(n);
    state.counters["fitted"] = double(chart.view->m_fitX.size());
}
BENCHMARK(BM_DragStepOfAnOrder7LineOver20000Bars)->Unit(benchmark::kMicrosecond);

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
