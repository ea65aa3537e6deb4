#pragma once
// Geometry for the input suites: writes the rectangles that the chart
// pane's layout fills (page, plot, labels, tools and their parts, legend
// entries, navigator lines and handles, graph labels, order marks), so that
// the hit tests and the pointer handlers can be driven over known places.
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <initializer_list>
#include <memory>

namespace geometry {

inline void PlaceTool(CChartTool& tool, const Edges& rect)
{
    tool.Rect = rect;
    tool.LayoutRect = rect;
    tool.Position = QPoint(rect.left, rect.top);
    tool.Size = QSize(rect.Width(), rect.Height());
}

// Every tool of the page off the page (empty layout rectangles), so that
// a test places only what it means to hit.
inline void ClearTools(CChartPage& page)
{
    for (CChartTool* tool : std::initializer_list<CChartTool*>{&page.m_Orderbook, &page.m_Legend, &page.m_Legend2,
                                                               &page.m_Navigator, &page.m_Toolbar, &page.m_Inspector,
                                                               &page.m_HScroll, &page.m_VScroll})
        PlaceTool(*tool, Edges());
}

// The page at `rect` with its plot area, every tool cleared.
inline void PlacePage(CChartPage& page, const Edges& rect, const Edges& plot)
{
    page.m_rcPage = rect;
    page.m_rcPlot = plot;
    ClearTools(page);
}

// Legend entries stacked from the legend's top-left corner, 16 pixels
// apart: the text, its box beside it and the depth box outside the frame.
inline void PlaceLegendEntries(CLegend& legend, int count)
{
    const Edges& R = legend.LayoutRect;
    legend.m_itemRects.clear();
    legend.m_itemBoxRects.clear();
    legend.m_outsideBoxRects.clear();
    for (int i = 0; i < count; ++i) {
        const int top = R.top + 4 + 16 * i;
        legend.m_itemBoxRects.push_back({R.left + 4, top, R.left + 16, top + 12});
        legend.m_itemRects.push_back({R.left + 20, top, R.right - 4, top + 14});
        legend.m_outsideBoxRects.push_back({R.right + 6, top, R.right + 46, top + 14});
    }
}

inline void PlaceMark(COrder& mark, int64_t orderNo, const Edges& markRect, const Edges& label)
{
    mark.m_nOrderNo = orderNo;
    mark.m_rcMark = markRect;
    mark.m_rcLabel = label;
    mark.m_ptMark = QPoint(markRect.left, markRect.top);
}

// A page of `graphs` graphs (ids 1..n), each with `indicators` indicators.
inline void AddGraphs(CChartPage& page, int graphs, int indicators)
{
    for (int g = 0; g < graphs; ++g) {
        auto graph = std::make_unique<CGraph>(page.NextGraphId());
        graph->m_pPage = &page;
        graph->m_strName = QStringLiteral("G%1").arg(g + 1);
        for (int k = 0; k < indicators; ++k) {
            auto indicator = std::make_unique<CGraphIndicator>(graph.get(), k + 1);
            graph->m_indicators.push_back(std::move(indicator));
        }
        page.m_graphs.push_back(std::move(graph));
    }
}

} // namespace geometry
