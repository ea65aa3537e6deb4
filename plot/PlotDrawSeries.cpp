// Series of a plot: lines, dots and histograms from points; bars, candles and
// close lines from bars; nodes, selection handles, targets, the first and
// last value labels and the last-value tags beside the right axis.
#include "plot/Plot.h"
#include "plot/PenDots.h"

#include "controls/ColorRef.h"
#include "controls/GridDrawing.h"
#include "core/ScaledDecimal.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

using griddraw::GdiPen;
using griddraw::Line;
namespace DT = GridDT;

namespace {

COLORREF Resolved(COLORREF c, COLORREF line)
{
    return c == kAutomaticColour ? line : c;
}

// A series' pens: its own, and those of rising, falling and empty bars, with
// the automatic colours resolved to the line colour.
struct SeriesPens {
    explicit SeriesPens(const CPlotSeries& s)
        : upColor(Resolved(s.m_crUp, s.m_crLine)),
          downColor(Resolved(s.m_crDown, s.m_crLine)),
          emptyColor(Resolved(s.m_crEmpty, s.m_crLine)),
          main(GdiPen(s.m_nPenStyle, s.m_nPenWidth, ColorFromRef(s.m_crLine))),
          up(GdiPen(s.m_nPenStyle, s.m_nPenWidth, ColorFromRef(upColor))),
          down(GdiPen(s.m_nPenStyle, s.m_nPenWidth, ColorFromRef(downColor))),
          empty(GdiPen(s.m_nPenStyle, s.m_nPenWidth, ColorFromRef(emptyColor)))
    {
    }
    // The colours are declared ahead of the pens because members are initialised in declaration
    // order: the rising, falling and empty pens read colours already resolved.
    COLORREF upColor, downColor, emptyColor;
    QPen main, up, down, empty;
};

// The 5 x 5 box around a pixel.
Edges Around(int x, int y)
{
    return Edges(x - 2, y - 2, x + 3, y + 3);
}

} // namespace

// Outside 'X' compression m_nStart and m_nEnd are point indices, both included. With 15 points,
// start 10 and end 19, first is 10 and count is min(15 - 10, 19 - 10 + 1) = 5. A negative start
// counts as 0, and a window past the data gives count 0. In 'X' the drawing loop cuts the series
// by pixel instead.
void CPlot::VisiblePoints(const CPlotSeries& s, int32_t& first, int32_t& count) const
{
    if (m_cCompression == 'X') {
        first = s.m_nFirst;
        count = s.PointCount();
        return;
    }
    const int64_t w = std::max<int64_t>(m_nStart, 0);
    const int64_t n = std::min<int64_t>(int64_t(s.PointCount()) - w, int64_t(m_nEnd) - w + 1);
    first = int32_t(std::min<int64_t>(w, INT32_MAX));
    count = int32_t(std::max<int64_t>(n, 0));
}

// Works like VisiblePoints, but the end index is left out: start 10 and end 19 admit nine bars, 10
// to 18.
void CPlot::VisibleBars(const CPlotSeries& s, int32_t& first, int32_t& count) const
{
    if (m_cCompression == 'X') {
        first = 0;
        count = s.m_nBarCount;
        return;
    }
    const int64_t w = std::max<int64_t>(m_nStart, 0);
    const int64_t n = std::min<int64_t>(int64_t(s.m_nBarCount) - w, int64_t(m_nEnd) - w);
    first = int32_t(std::min<int64_t>(w, INT32_MAX));
    count = int32_t(std::max<int64_t>(n, 0));
}

void CPlot::DrawSeries(QPainter* dc, CPlotSeries& series)
{
    if (!series.m_bInUse || !series.m_bVisible)
        return;
    // DrawBar carries its progress through the selection marks in this field from bar to bar; a
    // value left from the last drawing would hold back marks at the left.
    series.m_nSelMark = 0;
    switch (series.m_nBarStyle) {
    case 0:
    case 1:
    case 4: DrawPointSeries(dc, series.m_nIndex); break;
    case 5: DrawCloseLine(dc, series.m_nIndex); break;
    default: DrawBarSeries(dc, series.m_nIndex); break;
    }
}

void CPlot::DrawPointSeries(QPainter* dc, int slot)
{
    CPlotSeries& s = m_series[slot];
    if (!s.HasPoints())
        return;
    const double vpp = ValuePerPixel();
    // Written as a negation so that NaN is turned away as well as zero and negative scales, before
    // the division below.
    if (!(vpp > 0))
        return;
    const int bw = ClampedPixel(s.Interval() / m_dSecPerPixel);
    // The pixel row of value 0, where histogram sticks end. With a minimum of -10, 0.5 per pixel
    // and bottom 200 it is -20 + 200 = 180, twenty rows above the bottom.
    const int y0 = ClampedPixel(m_fMin / vpp + m_rcPlot.bottom);
    int32_t first = 0, count = 0;
    VisiblePoints(s, first, count);
    // Points a little outside the area are kept so that the segments crossing its edges are still
    // drawn. The 64-bit sums keep the multiplied widths from overflowing.
    const int64_t leftLimit = int64_t(m_rcPlot.left) - 2 * int64_t(bw);
    const int64_t rightLimit = int64_t(m_rcPlot.right) + 4 * int64_t(bw);
    // The binary search needs pixel columns that never fall from point to point, hence the test
    // for ordered times; an unordered series is walked from its start.
    if (m_cCompression == 'X' && s.TimesInOrder() && count > 0) {
        // Points left of the area are passed over: start at the first that is not.
        const _VALUE* begin = s.m_points.Data() + first;
        const _VALUE* it = std::partition_point(begin, begin + count,
                                                [&](const _VALUE& p) { return PixelX(p.time) < leftLimit; });
        const int32_t skipped = int32_t(it - begin);
        first += skipped;
        count -= skipped;
    }
    QPoint* points = PointBuffer(size_t(count));

    const SeriesPens pens(s);
    dc->save();
    SetBkMode(dc, false);
    dc->setPen(pens.main);
    const bool histogram = s.m_nBarStyle == 4;
    int n = 0;
    for (int32_t i = first; i < first + count; ++i) {
        const _VALUE& p = s.m_points[i];
        // A gap is just left out, so the line joins the points on both sides of it.
        if (p.value == s.m_fEmpty)
            continue;
        const int x = PixelX(p.time);
        if (x < leftLimit)
            continue;
        if (x > rightLimit)
            break;
        const int y = PixelY(p.value);
        // Neighbouring points that land on the same pixel are kept once. For a histogram the first
        // of them decides the stick's colour.
        if (n > 0 && points[n - 1].x() == x && points[n - 1].y() == y)
            continue;
        points[n++] = QPoint(x, y);
        if (histogram) {
            dc->setPen(p.weight > 0 ? pens.up : p.weight < 0 ? pens.down : pens.empty);
            Line(dc, x, y, x, y0);
            // Drawn here to share the stick's pen; the call after the loop passes false for a
            // histogram so that nodes are not drawn twice.
            if (s.m_bNodes)
                griddraw::Ellipse(dc, Around(x, y));
        }
    }
    dc->setPen(pens.main);
    if (s.m_nBarStyle == 0) {
        griddraw::Polyline(dc, points, n);
    } else if (s.m_nBarStyle == 1) {
        DrawPenDots(dc, points, n);
    }
    DrawNodesAndHandles(dc, s, points, n, !histogram);
    dc->restore();
    SetBkMode(dc, true);
    DrawTargets(dc, slot);
}

// Joins the closes of the bars in range. Each is placed at the end of its bar, where the close
// applies: a bar starting at 600 with interval 60 is plotted at time 660.
void CPlot::DrawCloseLine(QPainter* dc, int slot)
{
    CPlotSeries& s = m_series[slot];
    const double vpp = ValuePerPixel();
    if (!(vpp > 0))
        return;
    const int d = s.Interval();
    const int bw = ClampedPixel(d / m_dSecPerPixel);
    int32_t first = 0, count = 0;
    VisibleBars(s, first, count);
    QPoint* points = PointBuffer(size_t(count));
    int n = 0;
    EndValues ends;
    int lastX = 0;
    for (int32_t i = first; i < first + count; ++i) {
        const BAR& b = s.m_bars[i];
        ends.lastStart = b.start;
        const int x = PixelX(double(b.start) + d);
        if (x < int64_t(m_rcPlot.left) - bw - 10 || x > int64_t(m_rcPlot.right) + bw + 10)
            continue;
        const int y = PixelY(b.close);
        // Only the pixel is dropped when it repeats; the bar still has to reach ends.Last below,
        // or the last label would show an older close.
        if (!(n > 0 && points[n - 1].x() == x && points[n - 1].y() == y))
            points[n++] = QPoint(x, y);
        // Only bar 0 can supply the first value, so the label of the series' first open vanishes
        // once that bar is scrolled out.
        if (i == 0)
            ends.First(b, PixelY(b.open));
        ends.Last(b, y);
        lastX = x;
    }
    m_nCloseLastY = ends.lastY;
    m_nCloseRightX = lastX;
    dc->save();
    SetBkMode(dc, false);
    dc->setPen(GdiPen(s.m_nPenStyle, s.m_nPenWidth, ColorFromRef(s.m_crLine)));
    griddraw::Polyline(dc, points, n);
    DrawNodesAndHandles(dc, s, points, n, true);
    dc->restore();
    SetBkMode(dc, true);
    DrawEndLabels(dc, slot, ends, bw);
    DrawTargets(dc, slot);
}

void CPlot::DrawBarSeries(QPainter* dc, int slot)
{
    CPlotSeries& s = m_series[slot];
    const double vpp = ValuePerPixel();
    if (!(vpp > 0))
        return;
    int w = ClampedPixel(s.Interval() / m_dSecPerPixel);
    if (w > 0 && w % 2 == 0)
        --w;
    // A bar keeps a pixel free on its right wherever its slot has two or
    // more: side by side, flat bars read as bars and not as one long line.
    const int pitch = ClampedPixel(s.Interval() / m_dSecPerPixel);
    // At a pitch of 10 the body is 9 columns, x to x + 8, with the wick at x + 4 and column x + 9
    // free. At 9 it is 8, then 7. At 3 it stays 2, and at 0 or 1 the bar is a single column.
    int body = pitch >= 2 ? pitch - 1 : 1;
    if (body > 2 && body % 2 == 0)
        --body;   // an odd body puts the wick on its middle column
    const SeriesPens pens(s);

    int32_t first = 0, count = 0;
    VisibleBars(s, first, count);
    bool drawn = false;
    int prevX = 0, prevHigh = 0, prevLow = 0;
    EndValues ends;
    dc->save();
    SetBkMode(dc, false);
    for (int32_t i = first; i < first + count; ++i) {
        const BAR& b = s.m_bars[i];
        ends.lastStart = b.start;
        const int x = PixelX(b.start);
        if (x < int64_t(m_rcPlot.left) - w - 10)
            continue;
        if (x > int64_t(m_rcPlot.right) + w + 10)
            break;
        const int yOpen = PixelY(b.open), yHigh = PixelY(b.high), yLow = PixelY(b.low), yClose = PixelY(b.close);
        const int yWeight = PixelY(b.weightSum);
        if (i == 0)
            ends.First(b, yOpen);
        // Must come before the merge test: a bar hidden in its neighbour's column still supplies
        // the last close.
        ends.Last(b, yClose);
        // Bars on one pixel column merge unless the later one reaches further.
        if (drawn && x == prevX && yHigh >= prevHigh && yLow <= prevLow)
            continue;
        drawn = true;
        prevX = x;
        prevHigh = yHigh;
        prevLow = yLow;
        COLORREF fill = s.m_crLine;
        if (b.close > b.open) {
            dc->setPen(pens.up);
            fill = pens.upColor;
        } else if (b.close < b.open) {
            dc->setPen(pens.down);
            fill = pens.downColor;
        } else if (b.close == b.high && b.close == b.low && b.weightSum == 0) {
            dc->setPen(pens.empty);
            fill = pens.emptyColor;
        } else {
            dc->setPen(pens.main);
        }
        // DrawBar takes the distance between the outer columns, not their number, hence 1 less.
        DrawBar(dc, s, body - 1, x, yOpen, yLow, yHigh, yClose, yWeight, fill);
    }
    dc->restore();
    SetBkMode(dc, true);
    DrawEndLabels(dc, slot, ends, w);
    DrawTargets(dc, slot);
}

// Draws with the pen the caller has set. Style 2 is a vertical line with the open ticked to the
// left and the close to the right; style 3 is a box with wicks, hollow when the close is above the
// open and filled otherwise.
void CPlot::DrawBar(QPainter* dc, CPlotSeries& series, int width, int x, int yOpen, int yLow, int yHigh, int yClose,
                    int /*yWeight*/, COLORREF fill)
{
    const int a = std::max(width, 0);
    const int b = x, l = b + a, o = b + a / 2;
    if (l < m_rcPlot.left)
        return;
    const int style = series.m_nBarStyle;
    if (style == 2) {
        Line(dc, o, yHigh, o, yLow + 1);
        Line(dc, b, yOpen, o, yOpen);
        Line(dc, o, yClose, l, yClose);
    } else if (style == 3) {
        if (yClose < yOpen) {
            const QPoint body[] = {{b, yOpen}, {l, yOpen}, {l, yClose}, {b, yClose}, {b, yOpen}};
            griddraw::Polyline(dc, body, 5);
            if (yOpen < yLow)
                Line(dc, o, yLow, o, yOpen);
            if (yHigh < yClose)
                Line(dc, o, yHigh, o, yClose);
        } else {
            // The extra 1 allows for the exclusive edges: a flat bar with both prices on row 50 is
            // filled from 50 to 51, one pixel high.
            griddraw::Fill(dc, Edges(b, yOpen, b + a + 1, yClose + 1), ColorFromRef(fill));
            if (yClose < yLow)
                Line(dc, o, yLow, o, yClose);
            if (yHigh < yOpen)
                Line(dc, o, yHigh, o, yOpen);
        }
    } else {
        return;
    }
    if (series.m_bSelected && !m_bPrinting) {
        const QPoint mark(o, (yOpen + yClose) / 2);
        // 0 means no bar is marked yet. After the first mark the field is a column that a bar must
        // reach to get the next one, and it moves 20 on with each later mark, which thins the
        // marks of narrow bars.
        if (series.m_nSelMark == 0 || o >= series.m_nSelMark) {
            griddraw::InvertRect(dc, Around(mark.x(), mark.y()));
            series.m_nSelMark = series.m_nSelMark == 0 ? o : series.m_nSelMark + 20;
        }
    }
}

void CPlot::DrawNodesAndHandles(QPainter* dc, const CPlotSeries& s, const QPoint* points, int n, bool nodes)
{
    if (nodes && s.m_bNodes) {
        for (int i = 0; i < n; ++i)
            griddraw::Ellipse(dc, Around(points[i].x(), points[i].y()));
    }
    // Handles invert the pixels under them, so they go on after the nodes, and a print never gets
    // them.
    if (s.m_bSelected && !m_bPrinting)
        DrawSelectionHandles(dc, points, n);
}

void CPlot::DrawEndLabels(QPainter* dc, int slot, const EndValues& ends, int barWidth)
{
    const CPlotSeries& s = m_series[slot];
    if (s.m_bFirstValueLabel && ends.haveFirst && ends.firstOpen != s.m_fEmpty)
        DrawValueLabel(dc, slot, ends.firstStart, ends.firstOpen, barWidth, ends.firstY, true);
    if (s.m_bLastValueLabel && ends.haveLast && ends.lastClose != s.m_fEmpty)
        DrawValueLabel(dc, slot, ends.lastStart, ends.lastClose, barWidth, ends.lastY, false);
}

void CPlot::DrawSelectionHandles(QPainter* dc, const QPoint* points, int count)
{
    if (count <= 0)
        return;
    griddraw::InvertRect(dc, Around(points[0].x(), points[0].y()));
    // The threshold moves in fixed steps from the first point, not from the last handle. With
    // points at x 100, 135 and 142 before the last one, 135 passes 120 and 142 passes 140, so both
    // get a handle.
    int threshold = points[0].x() + 20;
    for (int i = 1; i + 1 < count; ++i) {
        if (points[i].x() >= threshold) {
            griddraw::InvertRect(dc, Around(points[i].x(), points[i].y()));
            threshold += 20;
        }
    }
    // One point has one handle (a second inversion would take it away).
    if (count > 1)
        griddraw::InvertRect(dc, Around(points[count - 1].x(), points[count - 1].y()));
}

void CPlot::DrawTargets(QPainter* dc, int slot)
{
    CPlotSeries& s = m_series[slot];
    for (const CPlotTarget& t : s.m_targets) {
        const QPoint p = ValueToPoint(s.m_nPane, t.time, t.value);
        const int x = p.x(), y = p.y(), z = t.size;
        dc->save();
        dc->setPen(GdiPen(t.penStyle, t.penWidth, ColorFromRef(t.color)));
        switch (t.shape) {
        case 0: {
            const QPoint square[] = {{x - z, y - z}, {x + z, y - z}, {x + z, y + z}, {x - z, y + z}, {x - z, y - z}};
            griddraw::Polyline(dc, square, 5);
            break;
        }
        case 1: griddraw::Ellipse(dc, Edges(x - z, y - z, x + z, y + z)); break;
        case 2: DrawArrow(dc, QPoint(x, y - z), false, t.fill, t.color); break;
        case 3: DrawArrow(dc, QPoint(x, y + z), true, t.fill, t.color); break;
        // An arrow is 11 pixels long, so the 12 puts its tip one pixel clear of the size: at y 100
        // and size 3, case 4 runs from 85 down to 96 and case 5 from 115 up to 104. Cases 2 and 3
        // start at the size and point away.
        case 4: DrawArrow(dc, QPoint(x, y - z - 12), true, t.fill, t.color); break;
        case 5: DrawArrow(dc, QPoint(x, y + z + 12), false, t.fill, t.color); break;
        default: break;
        }
        dc->restore();
    }
}

void CPlot::DrawArrow(QPainter* dc, QPoint tail, bool down, int fill, COLORREF color)
{
    const int x = tail.x(), y = tail.y();
    const int d = down ? 6 : -6, c = down ? 11 : -11;
    const QPoint outline[] = {{x - 1, y},     {x + 1, y},     {x + 1, y + d}, {x + 5, y + d}, {x, y + c},
                              {x - 5, y + d}, {x - 1, y + d}, {x - 1, y + d}, {x - 1, y}};
    dc->save();
    dc->setBrush(ColorFromRef(color));
    dc->setPen(GdiPen(griddraw::PS_SOLID, 1, ColorFromRef(color)));
    // Nine points because a polyline has to return to its start; a polygon closes itself and takes
    // eight. Any other fill value draws nothing.
    if (fill == 0)
        griddraw::Polyline(dc, outline, 9);
    else if (fill == 1)
        griddraw::Polygon(dc, outline, 8);
    dc->restore();
}

void CPlot::DrawValueLabel(QPainter* dc, int slot, int32_t time, float value, int barWidth, int y, bool leftSide)
{
    const CPlotSeries& s = m_series[slot];
    if (s.m_nPane < 0 || s.m_nPane >= kPanes)
        return;
    const CPlotPane& pane = m_panes[s.m_nPane];
    SetBkMode(dc, false);
    const QString valueText = FormatFloatScaled(value, pane.m_nDecimals, true, true);
    const float r = s.m_fReference;
    QString change;
    COLORREF color = pane.GetTextColor(MainSeriesEmpty());
    // The difference is taken as a positive number and the sign put in front as text. At a value
    // equal to the reference the change is empty and the pane's text colour stays.
    if (value > r) {
        change = QStringLiteral("+") + FormatFloatScaled(value - r, pane.m_nDecimals, true, true);
        color = pane.m_bGradientFill || GetGValue(pane.m_crBackground) >= 128 ? RGB(0, 96, 0) : RGB(0, 255, 0);
    } else if (value < r) {
        change = QStringLiteral("-") + FormatFloatScaled(r - value, pane.m_nDecimals, true, true);
        color = RGB(255, 0, 0);
    }
    const QString text = leftSide ? change + QStringLiteral("  ") + valueText
                                  : valueText + QStringLiteral("  ") + change;
    const QSize e = Extent(dc, text);
    int top = y - e.height() / 2;
    // The bottom is corrected first and the top last, so in an area lower than the text the label
    // starts at the area's top.
    if (top + e.height() > m_rcPlot.bottom)
        top = m_rcPlot.bottom - e.height();
    if (top < m_rcPlot.top)
        top = m_rcPlot.top;
    const int x0 = PixelX(time);
    SetTextColor(color);
    if (leftSide)
        Text(dc, Edges(x0 - e.width() - 4, top, x0 - 4, top + e.height()), text, DT::RIGHT | DT::VCENTER);
    else
        Text(dc, Edges(x0 + barWidth + 4, top, x0 + barWidth + e.width() + 4, top + e.height()), text, DT::VCENTER);
    RestoreTextState(dc);
}

void CPlot::DrawLastValueTags(QPainter* dc, int pane)
{
    if (pane < 0 || pane >= kPanes)
        return;
    // Two passes put the tags of selected series over the others where they overlap.
    for (const bool selected : {false, true}) {
        for (int i = 0; i < kSlots; ++i) {
            if (m_series[i].m_nPane == pane && m_series[i].m_bSelected == selected)
                DrawLastValueTag(dc, i);
        }
    }
    RestoreTextState(dc);
}

bool CPlot::LastValueTag(QPainter* dc, int slot, Edges& box, float& value, QString& text) const
{
    const CPlotSeries& s = m_series[slot];
    if (!s.m_bInUse || !s.m_bVisible || !s.m_bTrackLast)
        return false;
    if (s.m_nBarStyle == 0 || s.m_nBarStyle == 1 || s.m_nBarStyle == 4) {
        if (!s.HasPoints())
            return false;
        value = s.m_points[s.m_nEnd - 1].value;
    } else {
        if (s.m_nBarCount <= 0)
            return false;
        value = s.m_bars[s.m_nBarCount - 1].close;
    }
    // With the decimals of the pane's prices where it knows them: "318.20"
    // beside a scale of such prices, not "318.2".
    const int decimals = s.m_nPane >= 0 && s.m_nPane < kPanes ? m_panes[s.m_nPane].m_nAxisDecimals : -1;
    if (decimals >= 0 && decimals <= 10) {
        text = QLatin1Char(' ') + FormatFloatScaled(value, decimals, true, true) + QLatin1Char(' ');
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), " %.6g ", double(value));
        text = QString::fromLatin1(buffer).left(30);
    }
    const int y = PixelY(value);
    const QSize e = Extent(dc, text);
    box = Edges(m_rcPlot.right + 4, y - e.height() / 2, m_rcPlot.right + 4 + e.width(), y + e.height() / 2);
    return true;
}

void CPlot::DrawLastValueTag(QPainter* dc, int slot)
{
    CPlotSeries& s = m_series[slot];
    Edges box;
    float last = 0;
    QString label;
    if (!LastValueTag(dc, slot, box, last, label))
        return;
    // Remembered before the axis test, so the comparison value stays current while the right axis
    // is hidden.
    const float previous = s.m_fPrevLast;
    s.m_fPrevLast = last;
    if (!m_bRightAxis)
        return;
    const SystemColours& sys = GetSystemColours();
    // The text colour compares with the reference, the background with the value at the previous
    // draw. With reference 100, previous 101 and last 100.5 the text is green on pale red. A
    // redraw with an unchanged value brings the window colour back. A reference of 0 counts as
    // none.
    const float r = s.m_fReference;
    const COLORREF text = r == 0 ? sys.windowText : r < last ? RGB(0, 96, 0) : r > last ? RGB(255, 0, 0) : sys.windowText;
    const COLORREF back = r == 0            ? RGB(255, 255, 224)
                          : previous < last ? RGB(224, 255, 224)
                          : previous > last ? RGB(255, 224, 224)
                                            : sys.window;
    SetBkMode(dc, true);
    SetBkColor(dc, back);
    SetTextColor(text);
    Text(dc, box, label, DT::VCENTER);
    griddraw::Frame(dc, box, ColorFromRef(s.m_bSelected ? RGB(0, 0, 255) : sys.buttonFace));
    SetBkColor(dc, sys.window);
}
