// The marks and tools drawn over a chart page of 1600 x 1000 where the
// chart's layout puts them: 10,000 bars in the navigator, 200 own orders
// and 200 own trades with their labels, an order book of 100 rows, both
// legends (3 graphs, 5 indicators), the inspector and the toolbar.
#include "bench/BenchApplication.h"
#include "charts/Chart.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/ToolDraw.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Times DrawPageTools and DrawPageSelector on a page that is built once, outside the loop. The
// Page constructor fills graphs, indicators, marks and order book, then updates the styles and
// sets the font, and runs LayoutChart last, because the layout can place only what is already
// there. Each pass draws onto the same image without clearing it.
constexpr int kBars = 10'000;
constexpr int kMarks = 200;

struct App {
    App() { bench::EnsureApplication("charts_tools"); }
};

// Deriving from App makes the application exist before the chart member is built.
struct Page : App {
    Page()
    {
        page = chart.AddNewPage();
        for (int g = 0; g < 3; ++g) {
            page->m_graphs.push_back(std::make_unique<CGraph>(g + 1));
            CGraph& graph = *page->m_graphs.back();
            graph.m_pPage = page;
            graph.m_strCaption = QStringLiteral("GRAPH%1").arg(g + 1);
            graph.m_nDecimals = 2;
            graph.m_dPriceStep = 0.01;
            // The range is fixed by hand and holds all the bars: closes stay within 95.5..104.5,
            // so highs reach at most 104.7 and lows at least 95.2.
            graph.GetScaleRange()->m_dPriceMin = 95;
            graph.GetScaleRange()->m_dPriceMax = 105;
            for (int i = 0; i < kBars; ++i) {
                CBar bar;
                bar.m_nStart = 1'700'000'000 + int64_t(i) * 60;
                // A slow wave with a fast ripple; adding g shifts the slow one, so the three
                // graphs do not coincide.
                bar.m_dClose = 100 + 4 * std::sin(i / 300.0 + g) + 0.5 * std::sin(i / 7.0);
                bar.m_dOpen = bar.m_dClose - 0.1;
                bar.m_dHigh = bar.m_dClose + 0.2;
                bar.m_dLow = bar.m_dClose - 0.3;
                bar.m_dVolume = 1000;
                graph.m_bars.push_back(bar);
                page->m_bars.push_back(CBar{bar.m_nStart, bar.m_nStart, bar.m_nStart});
            }
        }
        CGraph& current = *page->m_graphs[0];
        CGraphIndicator prototype;
        for (int i = 0; i < 5; ++i)
            current.AddIndicatorCopy(prototype, QStringLiteral("Indicator %1").arg(i + 1));
        page->m_bShowOrders = page->m_bShowTrades = 1;
        page->m_bShowOrderLabels = page->m_bShowTradeLabels = 1;
        for (int i = 0; i < kMarks; ++i) {
            COrder order;
            order.m_nOrderNo = i + 1;
            // Marks share the last 100 bars, two orders to a bar: orders 0 and 100 both fall on
            // bar 9999, order 199 on bar 9900. Each trade takes its order's time.
            order.m_nTime = 1'700'000'000 + int64_t(kBars - 1 - i % 100) * 60;
            order.m_bSell = i % 2;
            // Runs from 98 to 101.98, inside the price range set above.
            order.m_dPrice = 98 + 0.02 * i;
            order.m_nQuantity = order.m_nBalance = 10 + i;
            order.m_nDecimals = 2;
            current.AddOrderMark(order);
            CTrade trade;
            trade.m_nTime = order.m_nTime;
            trade.m_bSell = order.m_bSell;
            trade.m_dPrice = order.m_dPrice + 0.01;
            trade.m_nQuantity = 5;
            trade.m_nDecimals = 2;
            current.m_trades.push_back(trade);
        }
        COrderbook& book = page->m_Orderbook;
        book.SetVisible(true);
        // Prices fall by 0.01 a row, from 100.50 to 99.51; the last field is 1 for the first 50
        // rows, down to 100.01, and 0 from 100.00 on.
        for (int i = 0; i < 100; ++i)
            book.m_rows.m_items.push_back({100.50 - 0.01 * i, 10 + (i * 37) % 400, i == 60 ? 50 : 0, uint8_t(i < 50)});
        for (CElement& part : page->m_Toolbar.Parts)
            part.Shown = true;
        page->UpdateGraphStyles();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        chart.m_fontChart = font;
        // The metrics come from the font stored in the chart, the one the drawing context also
        // points to, so places and text agree.
        LayoutChart(chart, Edges(0, 0, 1600, 1000), ChartMetrics::FromFont(font));
    }
    CChart chart;
    CChartPage* page = nullptr;
};

void DrawTools(benchmark::State& state)
{
    Page fixture;
    QImage image(1600, 1000, QImage::Format_RGB32);
    // Holds addresses inside the fixture, which must outlive it.
    const ToolDrawContext ctx{&fixture.chart, &fixture.chart.m_fontChart, false, {}};
    for (auto _ : state) {
        QPainter p(&image);
        DrawPageTools(p, *fixture.page, ctx);
        DrawPageSelector(p, fixture.chart, ctx);
    }
    state.SetLabel("1600 x 1000, 10,000 bars, 200 orders and 200 trades, 100 book rows");
}
// Each of the five repetitions calls the function anew and builds its own page, untimed; just the
// aggregates, such as mean and median, are reported.
BENCHMARK(DrawTools)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
