// The chart pane painted whole at 1600 x 1000: one page of 10,000
// one-minute bars in candles (and 500 of them, or of 100,000, shown), five indicators (moving average and
// Bollinger bands on the prices, volume in its row, RSI and MACD in panes
// of their own), own orders and a trade marked, every page tool shown;
// the median and the worst of 100 paints. And the layout alone after the
// window's size changed.
#include "bench/BenchApplication.h"
#include "charts/Chart.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "tests/charts/support/PageFixture.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kBars = 10'000;

struct App {
    App() { bench::EnsureApplication("charts_pane"); }
};

struct Pane : App {
    explicit Pane(int bars = kBars)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        chart.m_fontChart = font;
        chart.m_nPaneMode = 0;
        CChartPage* page = chart.AddNewPage();
        CGraph* graph = FillFixturePage(*page, bars);
        CGraphIndicator macd;
        macd.SetKind(IK_MACD);
        macd.m_params.Placement = 0;
        page->AddIndicatorFromPrototype(macd, QString());
        AddFixtureMarks(*page, *graph);
        page->m_Orderbook.SetVisible(true);
        chart.m_nCurrentPage = 0;
    }
    CChart chart;
};

// Per-paint times in milliseconds into the median and the worst.
void Report(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;
    // The first paint fills the font's glyph caches; the worst after it too.
    if (times.size() > 1)
        state.counters["worst_after_first_ms"] = *std::max_element(times.begin() + 1, times.end());
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}

void PaintPage(benchmark::State& state)
{
    // Arguments: the bars the page holds, the bars it shows (0: all).
    Pane pane(int(state.range(0)));
    if (state.range(1) > 0)
        pane.chart.m_pages[0]->m_nTailSize = int(state.range(1));
    QImage image(1600, 1000, QImage::Format_RGB32);
    pane.chart.m_rcClient = Edges(0, 0, image.width(), image.height());
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter dc(&image);
        pane.chart.Draw(dc);
        dc.end();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Report(state, times);
    state.counters["bars"] = double(pane.chart.m_pages[0]->m_layout.shownBars);
}
// All of 10,000 bars; then 500 shown of 10,000 and of 100,000, which should
// cost the same: painting visits the bars shown.
BENCHMARK(PaintPage)->Args({kBars, 0})->Args({kBars, 500})->Args({10 * kBars, 500})->Iterations(100)->Unit(
    benchmark::kMillisecond);

void LayoutAfterResize(benchmark::State& state)
{
    Pane pane;
    const ChartMetrics metrics = ChartMetrics::FromFont(pane.chart.m_fontChart);
    std::vector<double> times;
    int width = 1600;
    for (auto _ : state) {
        width = width == 1600 ? 1599 : 1600;
        const auto start = std::chrono::steady_clock::now();
        LayoutChart(pane.chart, Edges(0, 0, width, 1000), metrics);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Report(state, times);
}
BENCHMARK(LayoutAfterResize)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
