#pragma once
// Drawing of what lies on top of a chart page's graphs: the marks of the
// user's own orders and trades, the order book, the page's scroll bars, the
// navigator, the two legends, the inspector and the toolbar; and the
// chart's page selector. Each draws into the rectangles the page layout
// gave it (LayoutChart, LayoutPage) and nowhere else; a hidden tool or an
// empty rectangle draws nothing. Only the scroll bars place their parts
// while drawing, as the chart's scroll-bar painter does.
#include "charts/ChartLayout.h"
#include "platform/Edges.h"
#include "tablemodel/CellColors.h"

#include <functional>

class CChart;
class CChartPage;
class CChartToolbar;
class CGraph;
class CInspector;
class CLegend;
class CNavigator;
class QFont;
class QPainter;

// What the tools need besides the page.
struct ToolDrawContext {
    CChart* chart = nullptr;        // whose texts these are (DrawTextItem)
    const QFont* font = nullptr;    // the chart's font; null: the painter's
    bool printing = false;          // tools hidden when printing stay out
    // The row of a price on a graph's scale. Empty: the graph's scale in
    // the page's last layout, else its value range (GetGraphRange) over its
    // pane or the plot.
    std::function<double(CGraph*, double)> priceToY;
};

// Everything above the graphs, in drawing order: the order and trade marks
// of the visible graphs, the order book, the page's scroll bars, the
// navigator, the legends, the inspector and the toolbar, then the grips of
// the tools whose border is selected (not on paper). The painter's state is
// the same afterwards.
void DrawPageTools(QPainter& p, CChartPage& page, const ToolDrawContext& ctx = {});

// The scale a graph's marks are drawn on: the last layout's, else its value
// range over its pane (the plot while it has none).
CPaneScale ToolPaneScale(CChartPage& page, CGraph* graph);
// The row of a price of the graph as ctx maps it (see ToolDrawContext).
double ToolPriceToY(CChartPage& page, CGraph* graph, double price, const ToolDrawContext& ctx);

// Marks of the graph's own orders (each state by the page's switch for it)
// and trades (while the page shows trades): an order's line across the
// graph's pane at its price, the marks in their laid-out rectangles and the
// labels in theirs when shown.
void DrawOrderMarks(QPainter& p, CChartPage& page, CGraph& graph, const ToolDrawContext& ctx);
// The order book of the current graph in the tool's book rectangle: its
// rows from the first shown, one line of the chart font each, price at the
// left and quantity as a bar from the right as long as its share of the
// largest quantity, asks and bids in their colours.
void DrawOrderbook(QPainter& p, CChartPage& page, const ToolDrawContext& ctx);
// The tool's rows from the slot's order-book replica of the current graph's
// security, highest price first; how many rows it holds now (0 without a
// book or while the tool is hidden). The page painter calls it before the
// layout, which counts the rows.
int RefreshOrderbookRows(CChartPage& page);
// The first legend lists the page's graphs, the second the current graph's
// indicators, entry by entry at their laid-out item and box rectangles; the
// first one's depth boxes, where laid out, stand beside it.
void DrawLegend(QPainter& p, CChartPage& page, CLegend& legend, const ToolDrawContext& ctx);
// The current graph's closes over all its bars, the shown range between the
// tail lines and the y-minimum and y-maximum handles.
void DrawNavigator(QPainter& p, CChartPage& page, CNavigator& navigator, const ToolDrawContext& ctx);
// The current graph's period between its two arrows and, when the period
// list is open, the list below the tool, at the parts' laid-out places.
void DrawInspector(QPainter& p, CChartPage& page, CInspector& inspector, const ToolDrawContext& ctx);
// The shown buttons from the left edge, checked ones pressed in, the one
// under the mouse raised.
void DrawToolbar(QPainter& p, CChartPage& page, CChartToolbar& toolbar);
// The chart's page tabs at their laid-out rectangles, the current one raised.
void DrawPageSelector(QPainter& p, CChart& chart, const ToolDrawContext& ctx);
