// The history chart's indicators, offscreen: painting a window of 10,000
// daily bars with five indicators (MA, BB and SAR over the prices, MACD and
// RSI in panes of their own); recomputing every pane after one new bar at
// 20,000 bars with those five and IKH, AROON and LRI; and each indicator
// alone over 20,000 bars.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryIndicatorTables.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <ctime>
#include <memory>

namespace {

// One frame of the screen (60 per second): what a paint or a recalculation
// on the window's thread is measured against.
constexpr double kFrameMs = 1000.0 / 60;

// The mean time of the timed parts of an iteration, in milliseconds and in frames.
// The thread's processor time also: on a busy machine the wall time
// includes the slices other processes had meanwhile.
struct FrameClock {
    double ns = 0;
    double cpuNs = 0;
    int64_t runs = 0;
    static double ThreadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
    template <class F>
    void Time(F&& f)
    {
        const double cpu = ThreadCpuNs();
        QElapsedTimer t;
        t.start();
        f();
        ns += double(t.nsecsElapsed());
        cpuNs += ThreadCpuNs() - cpu;
        ++runs;
    }
    void Report(benchmark::State& state) const
    {
        const double ms = runs > 0 ? ns / 1e6 / double(runs) : 0;
        const double cpuMs = runs > 0 ? cpuNs / 1e6 / double(runs) : 0;
        state.counters["ms"] = ms;
        state.counters["ms/frame"] = ms / kFrameMs;
        state.counters["cpu ms"] = cpuMs;
        state.counters["cpu ms/frame"] = cpuMs / kFrameMs;
    }
};

// Bars by position, as a MetaStock chart has them: a random walk with
// wicks and volumes that a fixed seed repeats.
BAR NextBar(int32_t i, float previousClose, uint32_t& seed)
{
    const auto unit = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) - 0.5f;
    };
    BAR b;
    b.start = i;
    b.end = i + 1;
    b.open = previousClose + unit() * 0.4f;
    b.close = b.open + unit() * 1.6f;
    b.high = std::max(b.open, b.close) + std::fabs(unit());
    b.low = std::min(b.open, b.close) - std::fabs(unit());
    b.weightSum = 100000 + unit() * 80000;
    b.count = 1;
    return b;
}

struct BarsView {
    std::unique_ptr<CChartView> view;
    uint32_t seed = 58;

    explicit BarsView(int32_t bars)
    {
        bench::EnsureApplication("vl_bench_historychart_indicators");
        view = std::make_unique<CChartView>(nullptr, 0);
        view->resize(1600, 900);
        view->OnInitialUpdate();
        view->m_nMetaStockMode = 1;
        view->m_plot.SetCompression('D', 0);
        view->m_plot.SetTimeframe(-2);
        CPlotSeries& price = view->m_plot.m_series[0];
        price.m_nBarStyle = 3;
        float close = 50;
        for (int32_t i = 0; i < bars; ++i) {
            const BAR b = NextBar(i, close, seed);
            price.MergeBar(b);
            price.AddValue(i, b.close, b.weightSum);
            close = b.close;
        }
        view->m_plot.SetTimeRange(-10, bars + 60, false);
    }
    void AddBar()
    {
        CPlotSeries& price = view->m_plot.m_series[0];
        const int32_t i = price.m_nBarCount;
        const BAR b = NextBar(i, price.m_bars[i - 1].close, seed);
        price.MergeBar(b);
        price.AddValue(i, b.close, b.weightSum);
    }
    CPlotIndicator* Add(int id, bool ownPane)
    {
        CPlotIndicator* indicator = view->AddIndicator(ownPane ? -1 : 0, id, false);
        if (indicator)
            view->ApplyIndicatorPaneSettings(indicator->m_nPane);
        return indicator;
    }
    void AddFive()
    {
        Add(IND_MA, false);
        Add(IND_BB, false);
        Add(IND_SAR, false);
        Add(IND_MACD, true);
        Add(IND_RSI, true);
    }
};

void BM_PaintTenThousandBarsWithFiveIndicators(benchmark::State& state)
{
    BarsView chart(10000);
    chart.AddFive();
    chart.view->NormalisePaneHeights();
    chart.view->RecalcAllPanes();
    CPlot& plot = chart.view->m_plot;
    plot.resize(1600, 900);
    QImage image(plot.size(), QImage::Format_RGB32);
    // Through the widget's paint handler, as the screen has it: a direct
    // Draw keeps the insets of the one before and paints a window that
    // shrinks by eight pixels a side each time (after a hundred paints
    // next to nothing).
    plot.render(&image);
    FrameClock clock;
    for (auto _ : state)
        clock.Time([&] { plot.render(&image); });
    clock.Report(state);
    state.counters["bars"] = double(plot.m_series[0].m_nBarCount);
}
BENCHMARK(BM_PaintTenThousandBarsWithFiveIndicators)->Unit(benchmark::kMillisecond);

void BM_RecomputeEightIndicatorsAfterOneNewBar(benchmark::State& state)
{
    BarsView chart(20000);
    chart.AddFive();
    chart.Add(IND_IKH, false);
    chart.Add(IND_AROON, true);
    chart.Add(IND_LRI, false);
    chart.view->RecalcAllPanes();
    FrameClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        chart.AddBar();
        state.ResumeTiming();
        clock.Time([&] { chart.view->RecalcAllPanes(); });
        bench::Keep(chart.view->m_plot.m_series[1].m_nEnd);
    }
    clock.Report(state);
    state.counters["bars"] = double(chart.view->m_plot.m_series[0].m_nBarCount);
}
BENCHMARK(BM_RecomputeEightIndicatorsAfterOneNewBar)->Unit(benchmark::kMillisecond);

void BM_EachIndicatorAlone(benchmark::State& state)
{
    const int id = int(state.range(0));
    BarsView chart(20000);
    CPlotIndicator* indicator = chart.Add(id, id != IND_MA && id != IND_PRICE);
    if (!indicator) {
        state.SkipWithError("the indicator was not added");
        return;
    }
    FrameClock clock;
    for (auto _ : state) {
        clock.Time([&] { chart.view->RecalcIndicator(indicator, false); });
        bench::Keep(indicator->m_lines[0]->m_nEnd);
    }
    clock.Report(state);
    INDPREF pref;
    CChartView::FindIndicatorPref(id, pref);
    state.SetLabel(QString::fromUtf16(pref.Abbreviation).toStdString());
    state.SetItemsProcessed(state.iterations() * 20000);
}
void EachIndicator(benchmark::internal::Benchmark* b)
{
    for (const INDPREF& row : HistoryIndicatorPrefs)
        b->Arg(row.IndID);
}
BENCHMARK(BM_EachIndicatorAlone)->Apply(EachIndicator)->Unit(benchmark::kMicrosecond);

} // namespace
