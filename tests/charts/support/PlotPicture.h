#pragma once
// Pictures of chart bars through the plot engine (test infrastructure, not a
// chart pane): bars as the candles of a plot's main series, and the plot
// drawn into a part of an image with the fixed face of the renders.
#include "charts/ChartRecords.h"
#include "plot/Plot.h"

#include <QImage>

#include <vector>

// The main series of the plot as one-minute candles of the bars in pane 0:
// each bar's open, high, low and close within its minute, the volume on the
// close; green up, red down, changes against the first open, the pane
// scaled to the data.
void PlotCandles(CPlot& plot, const std::vector<CBar>& bars, int decimals, const QString& title);
// Draws the whole plot into the rectangle of the image.
void DrawPlot(CPlot& plot, QImage& image, const Edges& rect);
// Pixels of the colour inside the rectangle.
int CountColour(const QImage& image, const Edges& box, COLORREF colour);

inline constexpr COLORREF kCandleUp = RGB(0, 150, 0);
inline constexpr COLORREF kCandleDown = RGB(210, 0, 0);
