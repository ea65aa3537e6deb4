// The plot of the history chart, offscreen: aggregating a million trades into
// bars and rebuilding them after a timeframe change; a 1600 x 900 paint of
// 10,000 bars with five indicators (seven lines in three panes), with and
// without scaling to the visible data; seconds-mode paints of 10^5 and 10^6
// points; and the neighbour lookup a mouse move makes over 10^6 points.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "plot/Plot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <random>
#include <vector>

namespace {

// Measures the plot on synthetic trades at two levels: a bare series that groups trades into bars,
// and a whole plot drawn into an in-memory image. Trades makes the same random walk on each call,
// so runs compare like with like. The drawing cases first make sure an application object exists,
// then fill the series, take the time range from the data, and set the drawing rectangle and font
// before Draw. The neighbour lookup also depends on one finished Draw, since it works from the
// laid-out plot area.
constexpr int32_t kDayStart = 1773644400;   // 10:00 of a trading day

// Trades of a random walk, `count` of them spread over `seconds`.
std::vector<_VALUE> Trades(int count, int seconds)
{
    std::mt19937 random(5);
    std::normal_distribution<float> step(0, 0.02f);
    std::vector<_VALUE> trades(static_cast<size_t>(count));
    float price = 100;
    for (int i = 0; i < count; ++i) {
        price += step(random);
        // The product needs 64 bits: 999,999 * 28,800 is about 2.9 * 10^10. Times never go
        // backwards, and with a million trades in eight hours about 35 share each second.
        trades[size_t(i)].time = kDayStart + int32_t(int64_t(i) * seconds / count);
        trades[size_t(i)].value = price;
        trades[size_t(i)].weight = float(1 + i % 50);
    }
    return trades;
}

void BM_AddToBarsMillionTrades(benchmark::State& state)
{
    const std::vector<_VALUE> trades = Trades(1000000, 8 * 3600);
    CPlotSeries series;
    series.m_nBarInterval = 60;
    for (auto _ : state) {
        // Empties the series for the next pass. Otherwise the first trades of the day would arrive
        // after bars that already reach its end.
        series.m_nBarCount = 0;
        for (const _VALUE& t : trades)
            series.AddToBars(t);
        bench::Keep(series.m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(trades.size()));
}
BENCHMARK(BM_AddToBarsMillionTrades)->Unit(benchmark::kMillisecond);

void BM_RebuildBarsAfterTimeframeChange(benchmark::State& state)
{
    CPlotSeries series;
    for (const _VALUE& t : Trades(1000000, 8 * 3600))
        series.AppendValue(t);
    int code = 0;
    for (auto _ : state) {
        // The code changes on each iteration, so no rebuild repeats the timeframe before it. The
        // reported time is therefore a mean over ten timeframes, not the cost of one.
        series.SetTimeframe(code);   // 5 s .. 1 h by turns
        code = (code + 1) % 10;
        series.RebuildBars(false);
        bench::Keep(series.m_nBarCount);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_RebuildBarsAfterTimeframeChange)->Unit(benchmark::kMillisecond);

// A plot of 10,000 one-minute candles with a volume pane and an oscillator:
// two averages and three band lines over the prices, a histogram of volumes,
// one oscillator line.
struct ChartPlot {
    // Declared before the indicators so that it is destroyed after them: each indicator is
    // constructed with this plot's address.
    CPlot plot;
    std::vector<std::unique_ptr<CPlotIndicator>> indicators;

    ChartPlot()
    {
        plot.SetCompression('X', 0);
        plot.SetTimeframe(3);
        CPlotSeries& main = plot.m_series[0];
        main.m_bInUse = true;
        main.m_crUp = RGB(0, 150, 0);
        main.m_crDown = RGB(210, 0, 0);
        main.m_bTrackLast = true;
        for (const _VALUE& t : Trades(100000, 10000 * 60)) {
            plot.AppendValue(0, t);
            // Each trade goes in twice, as a raw point and into the bars. The lines below are
            // computed from the bars, so this loop has to finish before them.
            main.AddToBars(t);
        }
        for (int p = 0; p < 3; ++p) {
            plot.m_panes[p].m_bInUse = true;
            plot.m_panes[p].m_nHeightWeight = p == 0 ? 3000 : 1000;
            plot.m_panes[p].m_nDecimals = 2;
        }
        plot.m_panes[0].m_legend.m_bLinePattern = true;
        Line(0, QStringLiteral("MA(20)"), {20}, RGB(0, 90, 200));
        Line(0, QStringLiteral("MA(60)"), {60}, RGB(200, 120, 0));
        // Three equal periods give the same average three times, and Line raises each by another
        // 0.5, so the band lines run parallel instead of covering one another.
        Line(0, QStringLiteral("BB(20)"), {20, 20, 20}, RGB(120, 0, 120));
        Line(2, QStringLiteral("MOM(14)"), {14}, RGB(0, 0, 0));
        CPlotIndicator& volume = Add(1, QStringLiteral("Volume"));
        CPlotSeries* bars = volume.AddLine(RGB(96, 96, 96), 0, 1);
        bars->m_nBarStyle = 4;
        // The last argument is the bar's change, negative for a falling bar: open 100 and close
        // 99.5 give -0.5.
        for (int32_t i = 0; i < main.m_nBarCount; ++i)
            bars->AddValue(main.m_bars[i].start, main.m_bars[i].weightSum, main.m_bars[i].close - main.m_bars[i].open);
        int32_t first = 0, last = 0;
        plot.GetDataTimeBounds(first, last);
        plot.SetTimeRange(first, last, false);
        plot.SetTimeStep(3600, 6);
        plot.SetTimeRange(first, last, false);
    }
    CPlotIndicator& Add(int pane, const QString& name)
    {
        indicators.push_back(std::make_unique<CPlotIndicator>(&plot));
        CPlotIndicator& indicator = *indicators.back();
        indicator.m_nPane = pane;
        indicator.m_strShortName = name;
        // The pane stores a bare pointer, while `indicators` owns the object. Holding it by
        // unique_ptr keeps that address valid when the vector grows.
        plot.m_panes[pane].m_indicators.append(&indicator);
        return indicator;
    }
    // One line per period: an average of the closes (or, in the oscillator
    // pane, their change over the period).
    void Line(int pane, const QString& name, const std::vector<int>& periods, COLORREF color)
    {
        CPlotIndicator& indicator = Add(pane, name);
        const CPlotSeries& main = plot.m_series[0];
        float shift = 0;
        for (const int period : periods) {
            CPlotSeries* line = indicator.AddLine(color, 0, 1);
            double sum = 0;
            for (int32_t i = 0; i < main.m_nBarCount; ++i) {
                const BAR& b = main.m_bars[i];
                sum += b.close;
                // A sliding window makes the cost per bar independent of the period. With period
                // 20, bar 19 gives the first average, over bars 0 to 19; bar 20 then adds its own
                // close and drops that of bar 0. The sum is a double to keep rounding small over
                // thousands of additions and subtractions.
                if (i >= period)
                    sum -= main.m_bars[i - period].close;
                // Skips bars without a full window, which also keeps the index below from going
                // negative. A series shorter than the period gives an empty line.
                if (i + 1 < period)
                    continue;
                // The change spans period - 1 steps: with 14, bar 13 is compared with bar 0.
                const float value = pane == 0 ? float(sum / period) + shift : b.close - main.m_bars[i - period + 1].close;
                line->AddValue(b.start, value, 0);
            }
            shift += 0.5f;
        }
    }
    void Paint(QImage& image)
    {
        // Set anew for each paint because Draw leaves its insets in the rectangle; without this
        // the painted area would shrink from one iteration to the next.
        plot.m_rcDraw = Edges(0, 0, image.width(), image.height());
        plot.m_font = CPlot::PaintFont();
        plot.m_nFontHeight = 13;
        QPainter painter(&image);
        plot.Draw(&painter, false);
    }
};

void BM_Draw1600x900TenThousandBars(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_plot");
    ChartPlot chart;
    for (int p = 0; p < 3; ++p)
        chart.plot.m_panes[p].m_bAutoScaleY = state.range(0) != 0;
    QImage image(1600, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        chart.Paint(image);
        // Makes the compiler treat the pixels as read, so the drawing cannot be dropped as unused
        // work.
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) ? "AutoScaleY" : "whole data");
}
BENCHMARK(BM_Draw1600x900TenThousandBars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SecondsModePaint(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_plot");
    CPlot plot;
    CPlotSeries& main = plot.m_series[0];
    main.m_bInUse = true;
    main.m_nBarStyle = 0;
    plot.m_panes[0].m_bInUse = true;
    for (const _VALUE& t : Trades(int(state.range(0)), 8 * 3600))
        plot.AppendValue(0, t);
    int32_t first = 0, last = 0;
    plot.GetDataTimeBounds(first, last);
    plot.SetTimeStep(600, 6);
    plot.SetTimeRange(first, last, false);
    QImage image(1600, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        plot.m_rcDraw = Edges(0, 0, 1600, 900);
        plot.m_font = CPlot::PaintFont();
        // The painter ends with the iteration, so the next fill does not touch an image that is
        // still being painted on.
        QPainter painter(&image);
        plot.Draw(&painter, false);
    }
    // Counting points lets the two sizes be compared by their cost per point.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SecondsModePaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NeighboursPerMouseMove(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_plot");
    CPlot plot;
    CPlotSeries& main = plot.m_series[0];
    main.m_bInUse = true;
    plot.m_panes[0].m_bInUse = true;
    for (const _VALUE& t : Trades(1000000, 8 * 3600))
        plot.AppendValue(0, t);
    QImage image(1600, 900, QImage::Format_RGB32);
    plot.m_rcDraw = Edges(0, 0, 1600, 900);
    plot.m_font = CPlot::PaintFont();
    int32_t first = 0, last = 0;
    plot.GetDataTimeBounds(first, last);
    plot.SetTimeRange(first, last, false);
    {
        QPainter painter(&image);
        plot.Draw(&painter, false);   // lays the pane out
    }
    // Valid only after the paint above, which sets the plot area.
    int x = plot.m_rcPlot.left;
    QPoint before, after;
    for (auto _ : state) {
        // Moves seven pixels a step and returns to the left edge rather than pass the right one,
        // so the lookups are spread over the whole time range instead of repeating one place.
        x = x + 7 > plot.m_rcPlot.right ? plot.m_rcPlot.left : x + 7;
        bench::Keep(plot.GetNeighbourPoints(0, plot.XToTime(x), before, after));
    }
}
BENCHMARK(BM_NeighboursPerMouseMove);

} // namespace
