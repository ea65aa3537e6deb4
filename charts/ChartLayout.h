#pragma once
// Where everything of the chart pane stands. The layout is a function of
// the chart's model (pages, tile mode, weights, tool positions and sizes,
// margins, head and tail sizes, graphs, indicators and marks) and of the
// client rectangle: it writes the rectangles the hit tests read and the
// painters draw in, and nothing else. It needs no display: text is
// measured through ChartMetrics, which estimates from a digit width when
// no font is at hand.
//
// What LayoutChart fills:
//   chart: the page selector's Rect, LayoutRect, border part Rect and
//          m_tabRects (pages first, then the three tile-mode tabs);
//          every page's m_rcPage (empty for a page not shown).
// What LayoutPage fills, for one page inside its m_rcPage:
//   page:  m_rcPlot, m_rcLabel1 (the current graph's title), m_rcLabel2
//          (its current indicator's title, in that indicator's pane),
//          m_layout (below);
//   graphs and indicators: m_rcLayout (the pane they are drawn in);
//   order and trade marks: m_ptMark, m_rcMark and m_rcLabel (empty when
//          the label is not shown, and both empty for a mark not shown);
//   order book (tool 6): Rect, LayoutRect, m_rcBook, m_nRightWidth;
//   legends (tools 2, 3): Rect, LayoutRect, m_rcFrame, m_itemRects,
//          m_itemBoxRects, m_outsideBoxRects (the depth boxes);
//   navigator (tool 4): Rect, LayoutRect, m_nTailStartX, m_nTailEndX,
//          m_rcYMin, m_rcYMax;
//   toolbar (tool 1): Rect, LayoutRect, the border's and the shown
//          buttons' part Rects;
//   inspector (tool 5): Rect, LayoutRect, m_rcFrame, its parts' Rects
//          (the period list's only while the list is open);
//   scroll bars (tools 7 bars, 8 order-book rows): Rect, LayoutRect,
//          RangeTotal, RangeStart, RangeEnd.
// Nothing of the page is drawn over the bars unless the trader puts it
// there: every pane opens with a caption strip and its values are drawn
// below it. The price pane's strip holds the tools standing at their first
// places (inspector, page selector, toolbar, legends) in rows, and the
// captions of the current graph and its indicators on the prices; each
// indicator pane's strip holds that indicator's caption. The navigator has
// a strip of its own under the time axis: it takes its Size there and its
// Position's x along the strip. A tool the trader moved stands at its
// Position, relative to the plot's top-left corner; every tool is kept
// inside the page.
#include "platform/Edges.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CChart;
class CChartPage;
class CGraph;
class CGraphIndicator;
class QFont;
class QPaintDevice;
struct COrder;
struct CTrade;

// How the layout measures text.
struct ChartMetrics {
    int fontHeight = 13;        // one line of the chart font
    int digitWidth = 7;         // the widest digit
    // The width of a text; none: the digit width per character.
    std::function<int(const QString&)> measure;

    int TextWidth(const QString& text) const;
    // The metrics of a font on a device (a printer's page, an image; none:
    // the screen). Needs the GUI application.
    static ChartMetrics FromFont(const QFont& font, QPaintDevice* device = nullptr);
};

// One value scale of a page: a graph's or an indicator's pane and the
// value range it is drawn with.
struct CPaneScale {
    const CGraph* item = nullptr;   // the graph or indicator; compared only (it may be gone since)
    Edges pane;                     // where its values are drawn
    double minimum = 0;
    double maximum = 0;
    bool valid = false;             // the range has a size

    // The pixel row of a value (the pane's bottom row is the minimum).
    int ValueToY(double value) const;
    double YToValue(int y) const;
};

// What one layout of a page measured, for its painters.
struct CPageLayout {
    Edges page;                 // the page's rectangle
    Edges plot;                 // the plot area (every pane)
    Edges pricePane;            // the graphs' pane, the top of the plot
    Edges volumeRow;            // the volume row at the bottom of the price pane; empty without volume
    std::vector<Edges> indicatorPanes;  // the panes of indicators with a scale of their own, top to bottom
    Edges priceScale;           // the price-scale zone right of the plot
    Edges timeAxis;             // the time-axis zone below the plot
    Edges navigatorStrip;       // the navigator's strip under the time axis; empty while it is hidden
    Edges priceHead;            // the price pane's caption strip, over its values
    std::vector<Edges> indicatorHeads;  // each indicator pane's caption strip, as indicatorPanes
    Edges reserved;             // the room kept in the price pane's strip for the page selector
    // The captions drawn in the strips: the current graph's, its indicators'.
    struct Caption {
        const CGraph* item = nullptr;   // compared only
        Edges box;
    };
    std::vector<Caption> captions;
    int fontHeight = 13;
    int digitWidth = 7;
    // The bars shown: page bars first .. first + shown - 1, newest right.
    // A bar is never wider than MaxBarWidth: a few bars keep that width
    // and stand at the right edge of the plot, where the newest bar is.
    int64_t barCount = 0;
    int64_t firstBar = 0;
    int64_t shownBars = 0;
    double barWidth = 0;        // pixels per bar
    double barLeft = 0;         // the x where the first shown bar's slot begins
    std::vector<CPaneScale> scales;     // every visible graph and indicator
    // The values the last paint wrote on the price scale, and where.
    struct ScaleLabel {
        const CGraph* item = nullptr;   // the scale's graph or indicator; compared only
        double value = 0;
        Edges box;
    };
    std::vector<ScaleLabel> scaleLabels;

    // The widest a bar is drawn with these metrics: the slot a candle
    // with a body a few digits wide needs.
    static double MaxBarWidth(int digitWidth);
    // The centre x of a page bar.
    int BarX(int64_t pageBar) const;
    // The page bar under x (may lie outside the shown bars).
    int64_t BarAt(int x) const;
    // The scale of a graph or indicator; null when it has none.
    const CPaneScale* ScaleOf(const CGraph* item) const;
    // The caption box of a graph or indicator; empty when it has none.
    Edges CaptionOf(const CGraph* item) const;
};

// The chart pane of the chart inside the client rectangle: the page
// selector, the pages' rectangles and then every shown page.
void LayoutChart(CChart& chart, const Edges& client, const ChartMetrics& metrics);

// One page inside its m_rcPage (set by LayoutChart, or by the caller).
// `reserve`: room the price pane's strip keeps for the page selector
// (none: no room), written to the layout's `reserved`.
void LayoutPage(CChartPage& page, const ChartMetrics& metrics, QSize reserve = QSize());

// The navigator's move and size as its strip holds them: at least 20
// pixels each way, no wider than the strip, no taller than the strip can
// grow (a third of the page), its left edge inside the strip. Its vertical
// place is the strip's; Position.y keeps no other meaning. Needs the page's
// layout (its rectangle and plot); a page not laid out is left as it is.
void KeepNavigatorInStrip(CChartPage& page);

// The page's caption of its current graph: "Brenvik, 1 min".
QString GraphCaption(const CChartPage& page, const CGraph& graph);

// The value a graph shows as its last: its newest bar's field that the
// graph's last-value field names (it must have a bar).
double GraphLastValue(const CGraph& graph);

// The last-value text of an indicator: on the prices with its graph's
// decimals, elsewhere with its own.
QString IndicatorValueText(const CGraphIndicator& indicator, double value);

// The text of an order mark's label ("B 150/200 @ 412.12": side, balance
// of quantity, price) and of a trade mark's label.
QString OrderMarkText(const COrder& mark);
QString TradeMarkText(const CTrade& mark);

// Whether a page shows an order mark of that status (active, executed or
// removed) and whether it shows its label.
bool IsOrderMarkShown(const CChartPage& page, const COrder& mark);
bool IsOrderLabelShown(const CChartPage& page, const COrder& mark);
