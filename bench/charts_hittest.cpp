// The page hit test a mouse move runs: a page of 16 graphs with 10
// indicators each (legend entries and price-scale labels for all of them)
// and 200 order marks on the current graph, tested along a path across the
// whole page; and the chart's full hover step (hit tests, hot parts,
// cursor) along the same path.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times the same mouse path at two depths: PageHitTest calls the page's HitTest directly,
// ChartHover enters through the chart's OnMouseMove. BuildPage gives both the same geometry by
// writing rectangles straight into the page, its tools, graphs and marks instead of running a
// layout. It expects a page without graphs, since it appends its own and then takes the first as
// the current one.
constexpr int kGraphs = 16;
constexpr int kIndicators = 10;
constexpr int kMarks = 200;

void Place(CChartTool& tool, const Edges& rect)
{
    tool.Rect = rect;
    tool.LayoutRect = rect;
}

// Entries 14 pixels apart from the legend's top.
void Entries(CLegend& legend, int count)
{
    // Entry places derive from LayoutRect, so Place must have run on the legend first.
    const Edges& R = legend.LayoutRect;
    for (int i = 0; i < count; ++i) {
        // For the first legend, top 70, entry 0 starts at 72 and entry 15 at 282, ending at 294.
        // That is inside the bottom edge of 70 + 14 * 16 + 4 = 298.
        const int top = R.top + 2 + 14 * i;
        legend.m_itemBoxRects.push_back({R.left + 2, top, R.left + 12, top + 12});
        legend.m_itemRects.push_back({R.left + 14, top, R.right - 2, top + 12});
        legend.m_outsideBoxRects.push_back({R.right + 4, top, R.right + 40, top + 12});
    }
}

void BuildPage(CChartPage& page)
{
    page.m_rcPage = {0, 0, 1200, 800};
    page.m_rcPlot = {60, 30, 1100, 760};
    page.m_rcLabel1 = {64, 32, 300, 46};
    page.m_rcLabel2 = {64, 48, 300, 62};
    Place(page.m_Toolbar, {400, 4, 740, 23});
    Place(page.m_Inspector, {900, 40, 1090, 60});
    Place(page.m_Navigator, {700, 600, 1000, 676});
    page.m_Navigator.m_nTailStartX = 760;
    page.m_Navigator.m_nTailEndX = 960;
    Place(page.m_HScroll, {60, 760, 1100, 766});
    Place(page.m_VScroll, {1100, 30, 1106, 760});
    Place(page.m_Legend, {70, 70, 300, 70 + 14 * kGraphs + 4});
    Entries(page.m_Legend, kGraphs);
    Place(page.m_Legend2, {70, 320, 300, 320 + 14 * kIndicators + 4});
    Entries(page.m_Legend2, kIndicators);
    for (int g = 0; g < kGraphs; ++g) {
        auto graph = std::make_unique<CGraph>(g + 1);
        graph->m_pPage = &page;
        graph->m_rcLabel = {1102, 40 + 40 * g, 1180, 54 + 40 * g};
        for (int k = 0; k < kIndicators; ++k) {
            auto indicator = std::make_unique<CGraphIndicator>(graph.get(), k + 1);
            // Ten strips 2 pixels high fill the gap between graph labels: for graph 0 they cover
            // 56 to 76, between its own label, which ends at 54, and the next one, which starts at
            // 80.
            indicator->m_rcLabel = {1102, 56 + 40 * g + 2 * k, 1180, 58 + 40 * g + 2 * k};
            graph->m_indicators.push_back(std::move(indicator));
        }
        page.m_graphs.push_back(std::move(graph));
    }
    CGraph& current = *page.m_graphs[0];
    for (int m = 0; m < kMarks; ++m) {
        COrder mark;
        mark.m_nOrderNo = 1000 + m;
        // The remainders scatter the marks yet keep x in 100..999 and y in 100..699. Mark 30 lands
        // at x = 100 + 1110 % 900 = 310 and y = 100 + 1590 % 600 = 490.
        const int x = 100 + (m * 37) % 900, y = 100 + (m * 53) % 600;
        mark.m_rcMark = {x, y, x + 8, y + 8};
        mark.m_rcLabel = {x + 12, y - 6, x + 90, y + 10};
        mark.m_ptMark = QPoint(x, y);
        current.AddOrderMark(mark);
    }
    // Order number 1100, an existing mark halfway through the list.
    current.m_nLastTouchedMark = 1000 + kMarks / 2;
}

// A diagonal sweep and a few rows across the page: 1,000 points.
std::vector<QPoint> Path()
{
    std::vector<QPoint> path;
    // Each step goes 7 right and 13 down and wraps at the page's edges: point 62 is (434, 6), as
    // 806 % 800 = 6.
    for (int i = 0; i < 1000; ++i)
        path.emplace_back((i * 7) % 1200, (i * 13) % 800);
    return path;
}

void PageHitTest(benchmark::State& state)
{
    bench::EnsureApplication("charts_hittest");
    CChartPage page(nullptr, 1, QString(), QString());
    BuildPage(page);
    const std::vector<QPoint> path = Path();
    size_t i = 0;
    int64_t kinds = 0;
    for (auto _ : state) {
        const QPoint& p = path[i++ % path.size()];
        const HitRecord r = page.HitTest(p.x(), p.y());
        kinds += r.Kind;
        bench::Keep(r);
    }
    bench::Keep(kinds);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PageHitTest);

void ChartHover(benchmark::State& state)
{
    // The chart is a widget, and Qt wants its application object before the first widget.
    bench::EnsureApplication("charts_hittest");
    CChart chart;
    chart.m_bShowPageSelector = 0;
    CChartPage* page = chart.AddNewPage();
    chart.m_nCurrentPage = 0;
    BuildPage(*page);
    const std::vector<QPoint> path = Path();
    size_t i = 0;
    for (auto _ : state) {
        chart.OnMouseMove(Qt::NoModifier, path[i++ % path.size()]);
        // OnMouseMove hands back nothing to keep, so this makes the compiler treat its writes to
        // memory as used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChartHover);

} // namespace

BENCHMARK_MAIN();
