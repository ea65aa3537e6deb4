/*
 * Feeds bars to the plot engine as single points, from which the plot makes its candles, then
 * draws the plot into an image and counts exact colours in the result. PlotCandles fills the
 * series and the pane; DrawPlot then sets the rectangle and the font and paints.
 */
#include "support/PlotPicture.h"

#include <QPainter>

#include <algorithm>

void PlotCandles(CPlot& plot, const std::vector<CBar>& bars, int decimals, const QString& title)
{
    plot.SetCompression('X', 0);
    plot.SetTimeframe(3);   // one minute
    CPlotSeries& main = plot.m_series[0];
    main.m_bInUse = true;
    main.m_nPane = 0;
    main.m_nBarStyle = 3;
    main.m_crLine = RGB(0, 0, 0);
    main.m_crUp = kCandleUp;
    main.m_crDown = kCandleDown;
    // The plot makes the candles from the points of each minute.
    for (const CBar& b : bars) {
        const double prices[4] = {b.m_dOpen, b.m_dHigh, b.m_dLow, b.m_dClose};
        // The points come at seconds 0, 10, 20 and 30 in the order open, high, low, close, so the
        // first and last of the minute are its open and close. Only the close carries a weight, or
        // the volume would count four times.
        for (int k = 0; k < 4; ++k) {
            _VALUE point;
            point.time = int32_t(b.m_nStart) + 10 * k;
            point.value = float(prices[k]);
            point.weight = k == 3 ? float(b.m_dVolume) : 0;
            plot.AppendValue(0, point);
            main.AddToBars(point);
        }
    }
    // Changes are shown against the first open.
    main.m_fReference = bars.empty() ? 0.0f : float(bars.front().m_dOpen);
    CPlotPane& pane = plot.m_panes[0];
    pane.m_bInUse = true;
    pane.m_bAutoScaleY = true;
    pane.m_nDecimals = decimals;
    pane.m_crTitle = RGB(0, 0, 128);
    pane.m_strTitle = title;
}

void DrawPlot(CPlot& plot, QImage& image, const Edges& rect)
{
    plot.m_rcDraw = rect;
    plot.m_font = CPlot::PaintFont();
    plot.m_nFontHeight = 13;
    QPainter painter(&image);
    plot.Draw(&painter, false);
}

int CountColour(const QImage& image, const Edges& box, COLORREF colour)
{
    const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int n = 0;
    // Clipped to the image, since QImage has no pixel outside it.
    for (int y = std::max(0, box.top); y < std::min(image.height(), box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(image.width(), box.right); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return n;
}
