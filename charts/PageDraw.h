#pragma once
// The drawing of the chart pane: every shown page laid out in the client
// rectangle, then per page its background and grid, the time axis and the
// price scales, each graph in its graph type and style colours, the
// volume row, the indicators' lines and levels in their panes, the last
// values and the page's titles, then the page's tools and marks. Only the
// bars shown are visited, and indicator values are read as the last
// recalculation left them.
#include "platform/Edges.h"

#include <QPoint>
#include <QString>

class CChart;
class CChartPage;
class QPainter;

// Lays the chart pane out in the chart's client rectangle and draws every
// page with a rectangle (the screen's back buffer, or a printer's page).
void DrawChartPane(CChart& chart, QPainter& dc);

// One page, as the last layout left it.
void DrawPage(CChart& chart, CChartPage& page, QPainter& dc);

// What a page without graphs says in its price pane.
QString EmptyPageHint();

// The tip of the current graph's bar under a point of the page, as its
// last layout placed it: its date and time on the slot's clock, open,
// high, low, close and volume, one "Name: value" a line. Empty where no
// bar is under the point (beside its high and low by more than a few pixels).
QString BarTipText(CChartPage& page, const QPoint& at);

// The tip of a graph's history-depth box beside the first legend under a
// point of the page: the days of past trades the graph loads, and that a
// click types another number. Empty where no box is.
QString DepthBoxTipText(const CChartPage& page, const QPoint& at);
