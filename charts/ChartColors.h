#pragma once
// The colour functions of the real-time charts: a colour faded toward a
// background by a contrast and a saturation, and the text, shade and
// highlight colours that suit a page's background. Automatic colours
// (0xFF000000) resolve to the page background, then the system colour.
#include "tablemodel/CellColors.h"

#include <QBrush>
#include <QPen>

class CChartPage;

// The colour blended toward the background: saturation 0 gives its grey,
// contrast 0 the background; 100 and 100 leave it as it is. An automatic
// background is the system window colour.
COLORREF ChartBlendColor(COLORREF background, COLORREF colour, int contrast, int saturation);
// Black on a light colour, a light grey on a dark one.
COLORREF ChartContrastColor(const CChartPage* page, COLORREF colour);
// The grey 64 steps lighter (dark colours) or darker (light ones).
COLORREF ChartShadeColor(const CChartPage* page, COLORREF colour);
// A bluish highlight for the colour.
COLORREF ChartHighlightColor(const CChartPage* page, COLORREF colour);

// The page's background, resolved (the system window colour when it or
// the page is absent or automatic).
COLORREF ChartPageBackground(const CChartPage* page);
// A colour, automatic resolved to the page's background.
COLORREF ChartResolveColour(const CChartPage* page, COLORREF colour);

// The drawing objects the charts keep: a pen of that width, colour and
// style (solid by default), a solid brush.
QPen ChartPen(COLORREF colour, int width, Qt::PenStyle style = Qt::SolidLine);
QBrush ChartBrush(COLORREF colour);
