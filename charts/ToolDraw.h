#pragma once
// Drawing of what lies on top of a chart page's graphs: the marks of the
// user's own orders and trades, the order book, the page's scroll bars, the
// navigator, the two legends, the inspector and the toolbar; and the
// chart's page selector. Each draws into the rectangles the page layout
// gave it and nowhere else; a hidden tool or an empty rectangle draws
// nothing. Only the scroll bars and the inspector place their parts while
// drawing (the hit tests read those part rectangles as drawn).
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
    // The row of a price on a graph's scale. Empty: the page's plot area
    // over the graph's value range (CChartPage::GetGraphRange).
    std::function<double(CGraph*, double)> priceToY;
};

// Everything above the graphs, in drawing order: the order and trade marks
// of the current graph, the order book, the page's scroll bars, the
// navigator, the legends, the inspector and the toolbar. The painter's state
// is the same afterwards.
void DrawPageTools(QPainter& p, CChartPage& page, const ToolDrawContext& ctx = {});

// The row of a price of the graph as ctx maps it (see ToolDrawContext).
double ToolPriceToY(CChartPage& page, CGraph* graph, double price, const ToolDrawContext& ctx);

// Marks of the graph's own orders (while the page shows orders) and trades
// (while it shows trades), at their laid-out mark rectangles, with their
// labels when the page shows labels or the mark is opened.
void DrawOrderMarks(QPainter& p, CChartPage& page, CGraph& graph, const ToolDrawContext& ctx);
// The order book of the current graph: one row per price at the price's
// row, bids and asks as bars as long as their quantities, within the tool's
// book rectangle. The rows are the tool's (see RefreshOrderbookRows).
void DrawOrderbook(QPainter& p, CChartPage& page, const ToolDrawContext& ctx);
// The tool's rows from the slot's order-book replica of the current graph's
// security; how many rows it holds now (0 without a book).
int RefreshOrderbookRows(CChartPage& page);
// The first legend lists the page's graphs, the second the current graph's
// indicators, entry by entry at their laid-out item and box rectangles.
void DrawLegend(QPainter& p, CChartPage& page, CLegend& legend, const ToolDrawContext& ctx);
// The current graph's closes over all its bars, the shown range between the
// tail lines and the y-minimum and y-maximum handles.
void DrawNavigator(QPainter& p, CChartPage& page, CNavigator& navigator, const ToolDrawContext& ctx);
// The current graph's period with its two steppers and, when the period
// list is open, the list below; places the parts it draws.
void DrawInspector(QPainter& p, CChartPage& page, CInspector& inspector, const ToolDrawContext& ctx);
// The shown buttons from the left edge, checked ones pressed in, the one
// under the mouse raised.
void DrawToolbar(QPainter& p, CChartPage& page, CChartToolbar& toolbar);
// The chart's page tabs at their laid-out rectangles, the current one raised.
void DrawPageSelector(QPainter& p, CChart& chart, const ToolDrawContext& ctx);
