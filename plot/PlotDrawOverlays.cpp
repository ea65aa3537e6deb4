// Overlays of a pane: value markers, time markers, trend lines with their
// channels and labels, the values where trend lines cross time markers, and
// the dotted line at the time of the last trade.
#include "plot/Plot.h"

#include "controls/ColorRef.h"
#include "controls/GridDrawing.h"
#include "core/ScaledDecimal.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using griddraw::GdiPen;
using griddraw::Line;
namespace DT = GridDT;

namespace {

// Rows of the height centred on y, kept between top and bottom.
void RowsAround(int y, int height, int top, int bottom, int& rowTop, int& rowBottom)
{
    // A height of 15 around y = 50 gives 43 to 58. The top is checked after the bottom, so rows
    // taller than the space start at the top and run over the bottom.
    rowTop = y - height / 2;
    if (rowTop + height > bottom)
        rowTop = bottom - height;
    if (rowTop < top)
        rowTop = top;
    rowBottom = rowTop + height;
}

Edges Around(int x, int y)
{
    // Five pixels each way, with the point in the middle, as the right and bottom edges lie one
    // past the last pixel.
    return Edges(x - 2, y - 2, x + 3, y + 3);
}

// A polynomial's line is sampled every two pixels over the plot area; no
// line takes more points than this.
constexpr int64_t kMaxTrendPoints = 1 << 20;

} // namespace

// Puts the text left of x, or right of it when the left has no room, and leaves it out when
// neither side fits. Only the top and bottom of rows are used, so callers pass 0 for the rest.
// With left = 0, x = 30 and a width of 40, the left side would start at -12, so the text goes from
// 32 to 72.
void CPlot::DrawLabelBeside(QPainter* dc, int x, const Edges& rows, const QString& text, int left, int right)
{
    const int w = Extent(dc, text).width();
    Edges r(x - w - 2, rows.top, x - 2, rows.bottom);
    if (r.left < left) {
        r = Edges(x + 2, rows.top, x + w + 2, rows.bottom);
        if (r.right > right)
            return;
    }
    Text(dc, r, text, DT::CENTER | DT::BOTTOM);
}

// Each marker's texts are drawn first, because their widths decide where its line may start and
// end.
void CPlot::DrawMarkers(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    // Written as a negation so that a NaN scale also ends here, which a test for <= 0 would let
    // through.
    if (!(ValuePerPixel() > 0))
        return;
    const Edges plot = m_rcPlot;
    for (CPlotMarker& m : pane.m_markers) {
        // Values exactly on the edge of the scale are still drawn.
        if (!m.m_bInUse || !m.m_bVisible || m.m_fValue < m_fMin || m.m_fValue > m_fMax)
            continue;
        SetBkMode(dc, false);
        dc->save();
        dc->setPen(GdiPen(m.m_nPenStyle, m.m_nPenWidth, ColorFromRef(m.m_crColor)));
        const int y = PixelY(m.m_fValue);
        // Pixels the line leaves free at the left and right for the texts; both stay 0 when
        // nothing is written, and the line then spans the plot.
        int L = 0, R = 0;
        if (m.m_bSelected || m.m_bShowValue || m.m_bShowValueRight || m.m_bShowCaption) {
            const COLORREF previous = m_crTextNow;
            SetTextColor(pane.GetTextColor(MainSeriesEmpty()));
            const QString value = FormatFloatScaled(m.m_fValue, pane.m_nDecimals, true, true);
            const QString caption = QStringLiteral(" ") + m.m_strCaption;
            const QSize valueSize = Extent(dc, value);
            int top = 0, bottom = 0;
            RowsAround(y, valueSize.height(), plot.top, plot.bottom, top, bottom);
            if (m.m_bShowValue || m.m_bShowCaption) {
                QString left;
                if (m.m_bShowValue) {
                    left += value;
                    // Adds up what the line must clear. A value 40 wide is written from 4 to 44
                    // pixels after the plot's left edge; with the 4 added below, L is 44 and the
                    // line starts at 45.
                    L += valueSize.width();
                }
                if (m.m_bShowCaption) {
                    left += caption;
                    L += Extent(dc, caption).width();
                }
                Text(dc, Edges(plot.left + 4, top, plot.left + L + 8, bottom), left, DT::VCENTER);
                Line(dc, plot.left + 3, y, plot.left + 1, y);
                L += 4;
            }
            // A selected marker shows its value on the right even when that option is off.
            if (m.m_bShowValueRight || m.m_bSelected) {
                R = valueSize.width();
                Text(dc, Edges(plot.right - R - 8, top, plot.right - 4, bottom), value, DT::RIGHT | DT::VCENTER);
                Line(dc, plot.right - 3, y, plot.right - 1, y);
                R += 4;
            }
            SetTextColor(previous);
        }
        Line(dc, plot.left + L + 1, y, plot.right - R - 1, y);
        if (m.m_bSelected && !m_bPrinting) {
            // The outer handles sit 5 pixels inside the ends of the line, so they move inwards
            // along with it when texts are shown.
            const QPoint a(plot.left + L + 6, y), b(plot.right - R - 6, y);
            const QPoint handles[] = {a, QPoint((a.x() + b.x()) / 2, y), b};
            DrawSelectionHandles(dc, handles, 3);
        }
        dc->restore();
        SetBkMode(dc, true);
    }
}

// The time markers belong to the whole plot, so the same list is drawn in each pane this is called
// for. The pane only decides the text colour and whether times are written.
void CPlot::DrawTimeMarkers(QPainter* dc, int index)
{
    const CPlotPane& pane = m_panes[index];
    const Edges plot = m_rcPlot;
    for (const CPlotTimeMarker& m : m_timeMarkers) {
        if (!m.m_bInUse || m.m_nTime < m_nStart || m.m_nTime > m_nEnd)
            continue;
        dc->save();
        dc->setPen(GdiPen(m.m_nPenStyle, m.m_nPenWidth, ColorFromRef(m.m_crColor)));
        SetBkMode(dc, false);
        const COLORREF previous = m_crTextNow;
        SetTextColor(pane.GetTextColor(MainSeriesEmpty()));
        const int x = PixelX(m.m_nTime);
        Line(dc, x, plot.top + 1, x, plot.bottom);
        // The selection mark is an inverted square halfway down the pane, and is left out in
        // print.
        if (m.m_bSelected && !m_bPrinting)
            griddraw::InvertRect(dc, Around(x, plot.top + (plot.bottom - plot.top) / 2));
        if (m.m_bShowTime && pane.m_bEnableTime) {
            const QString text = FormatTimeLabel(m.m_nTime);
            // The time goes in the bottom row and the caption in the top row, so the two cannot
            // cover each other unless the pane is very low.
            const int h = Extent(dc, text).height();
            DrawLabelBeside(dc, x, Edges(0, plot.bottom - h, 0, plot.bottom), text, plot.left, plot.right);
        }
        if (m.m_bShowCaption) {
            const int h = Extent(dc, m.m_strCaption).height();
            DrawLabelBeside(dc, x, Edges(0, plot.top, 0, plot.top + h), m.m_strCaption, plot.left, plot.right);
        }
        SetTextColor(previous);
        SetBkMode(dc, true);
        dc->restore();
    }
}

void CPlot::DrawAnchorBox(QPainter* dc, QPoint p, int half)
{
    const int x = p.x(), y = p.y();
    // The first corner is repeated as the fifth point to close the outline.
    const QPoint box[] = {{x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half},
                          {x - half, y - half}};
    griddraw::Polyline(dc, box, 5);
}

// Draws two kinds of line: a straight one through both anchors, and a polynomial sampled into a
// point buffer. The polynomial branch moves p1 and p2 onto the curve, so the selection marks,
// margins and labels that follow sit at the ends of what was drawn.
void CPlot::DrawTrendlines(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    const Edges plot = m_rcPlot;
    for (const CPlotTrendline& t : pane.m_trendlines) {
        if (!t.m_bInUse)
            continue;
        const double t1 = t.m_v1.time, t2 = t.m_v2.time;
        const double y1 = t.m_v1.value, y2 = t.m_v2.value;
        QPoint p1 = ValueToPoint(index, t.m_v1.time, t.m_v1.value);
        QPoint p2 = ValueToPoint(index, t.m_v2.time, t.m_v2.value);
        dc->save();
        SetBkMode(dc, false);
        const COLORREF previousText = m_crTextNow;
        SetTextColor(pane.GetTextColor(MainSeriesEmpty()));
        const QPen linePen = GdiPen(t.m_nPenStyle, t.m_nPenWidth, ColorFromRef(t.m_crColor));
        const QPen dotPen = GdiPen(griddraw::PS_DOT, t.m_nPenWidth, ColorFromRef(t.m_crColor));
        dc->setPen(linePen);
        // Far ends for the extensions: one visible span before the start, and one after the end
        // plus twice the trend's length. A view from 1000 to 1600 with anchors 100 apart gives 400
        // and 2400. The 2.0 keeps the sums in double, where doubling a large time cannot overflow.
        const double tL = 2.0 * m_nStart - m_nEnd;
        const double tR = 2.0 * m_nEnd - m_nStart + 2 * (t2 - t1);

        auto selectionMarks = [&] {
            if (t.m_nSelection & 1)
                griddraw::InvertRect(dc, Around(p1.x(), p1.y()));
            if (t.m_nSelection & 2)
                griddraw::InvertRect(dc, Around(p2.x(), p2.y()));
        };
        if (!t.m_bAutoTrend) {
            // Equal times would divide by zero below; such a line is vertical and has no slope to
            // extend.
            if (t1 != t2) {
                if (t.m_bLeftExtension) {
                    // Continues the line through both anchors. With (100, 10) and (200, 20), tL =
                    // 0 gives 10 + (0 - 100) * 10 / 100 = 0.
                    const QPoint far = ValueToPointD(index, tL, y1 + (tL - t1) * (y2 - y1) / (t2 - t1));
                    Line(dc, far.x(), far.y(), p1.x(), p1.y());
                    DrawAnchorBox(dc, p1, 3);
                }
                if (t.m_bRightExtension) {
                    const QPoint far = ValueToPointD(index, tR, y1 + (tR - t1) * (y2 - y1) / (t2 - t1));
                    Line(dc, p2.x(), p2.y(), far.x(), far.y());
                    DrawAnchorBox(dc, p2, 3);
                }
            }
            Line(dc, p1.x(), p1.y(), p2.x(), p2.y());
            selectionMarks();
        } else if (t.m_nOrder <= CPlotTrendline::kMaxOrder) {
            // The time covered by two pixels, which is the sampling step. The polynomial's x
            // counts from the first anchor, so t1 is x = 0 and t2 is x = span.
            const double e = 2 * m_dSecPerPixel;
            const double span = t2 - t1;
            // The anchor's own value need not lie on the curve, so the end is taken from the
            // polynomial.
            p1 = ValueToPointD(index, t1, t.Evaluate(0));
            // Samples beyond the plot area are clipped away: only the stretch
            // over it is sampled, on the same steps from the first anchor,
            // the anchors standing for the rest.
            const double leftmost = double(m_nStart) - t1 - e;
            // Rounding down to a whole number of steps keeps the samples on the same grid while
            // the plot is scrolled. With e = 10 and leftmost = 995, sampling starts at 990.
            const double from = leftmost > e ? std::floor(leftmost / e) * e : 0;
            const double to = std::min(span, double(m_nEnd) - t1 + e);
            // The clamp comes before the cast, as converting a double outside the range of int64_t
            // is undefined. The 4 allows for the two ends and the two extensions, and a quarter
            // more is kept in reserve: 300 steps become 304, then 304 + 76 + 1 = 381.
            int64_t n = int64_t(std::clamp(e > 0 ? (to - from) / e : to - from, -1e15, 1e15)) + 4;
            n += n / 4 + 1;
            n = std::min(n, kMaxTrendPoints);
            // n is negative when sampling would start well beyond its end. It is raised to 0
            // before the cast to size_t, which would otherwise make it huge. Each store below
            // checks n first.
            QPoint* points = PointBuffer(size_t(std::max<int64_t>(n, 0)));
            int64_t stored = 0;
            if (t.m_bLeftExtension) {
                // Beyond the anchors the line follows the tangent at the end of the curve, not the
                // polynomial, which can swing far away there.
                if (n > 0)
                    points[stored++] = ValueToPointD(index, tL, t.Evaluate(0) + (tL - t1) * t.Slope(0));
                DrawAnchorBox(dc, p1, 3);
            }
            if (from > 0 && stored < n)
                points[stored++] = p1;
            for (double x = from; x <= to && stored < n; x += e) {
                const QPoint p = ValueToPointD(index, t1 + x, t.Evaluate(x));
                // A point in the same pixel column as the one before adds nothing and is dropped.
                // The test for 0 comes first, so that nothing is read before the start of the
                // buffer.
                if (stored == 0 || points[stored - 1].x() != p.x())
                    points[stored++] = p;
            }
            p2 = ValueToPointD(index, t2, t.Evaluate(span));
            // The loop rarely lands exactly on the last anchor, so the end is added on its own.
            if (stored < n)
                points[stored++] = p2;
            if (t.m_bRightExtension) {
                if (stored < n)
                    points[stored++] = ValueToPointD(index, tR, t.Evaluate(span) + (tR - t2) * t.Slope(span));
                DrawAnchorBox(dc, p2, 3);
            }
            const int count = int(stored);
            griddraw::Polyline(dc, points, count);
            if (t.m_bAutoChannel) {
                double u = t.m_dChannelUp, d = t.m_dChannelDown;
                // A symmetric channel takes the wider side for both.
                if (t.m_bSymmChannel)
                    u = d = std::max(u, d);
                const double f0 = t.Evaluate(0);
                const int yb = ValueToPointD(index, t1, f0).y();
                const int yu = ValueToPointD(index, t1, f0 + u).y();
                const int yd = ValueToPointD(index, t1, f0 - d).y();
                // The distances are measured in pixels at the first anchor and then used for the
                // whole line, so the points need not be evaluated again.
                const int du = std::abs(yu - yb), dd = std::abs(yd - yb);
                // Moves the points in place, so each call starts from where the last one left
                // them. With dd = 10 and du = 15 the first shift puts them at +10, and the second,
                // -25, at -15.
                auto shift = [&](int dy) {
                    for (int i = 0; i < count; ++i)
                        points[i].ry() += dy;
                };
                shift(dd);
                griddraw::Polyline(dc, points, count);
                shift(-(dd + du));
                griddraw::Polyline(dc, points, count);
                if (t.m_bQuadrantLines) {
                    const int ym = ValueToPointD(index, t1, f0 + (u - d) / 2).y();
                    // The points are at the upper line now; adding du takes them back to the
                    // curve, and ym - yb on to the middle of the channel. With u = 30 and d = 10
                    // the middle is 10 above the curve.
                    shift(ym - yb + du);
                    dc->setPen(dotPen);
                    griddraw::Polyline(dc, points, count);
                    dc->setPen(linePen);
                }
            }
            selectionMarks();
        }
        if (t.m_bShowMargins) {
            Line(dc, p1.x(), plot.top, p1.x(), plot.bottom);
            Line(dc, p2.x(), plot.top, p2.x(), plot.bottom);
        }
        // Called while this line's pen, text colour and transparent background are set;
        // DrawCrossValues relies on them and sets none itself.
        if (t.m_bCrossInfo)
            DrawCrossValues(dc, index, t);
        if (t.m_bShowInfo || t.m_bShowCaption) {
            // The numbers are the values of the anchors, even where p1 and p2 have been moved onto
            // a polynomial.
            const QString v1 = FormatFloatScaled(t.m_v1.value, pane.m_nDecimals, true, true);
            const QString v2 = FormatFloatScaled(t.m_v2.value, pane.m_nDecimals, true, true);
            const QString caption = t.m_strCaption + QStringLiteral(" ");
            QString left;
            int width = 0;
            if (t.m_bShowCaption) {
                left += caption;
                width += Extent(dc, caption).width();
            }
            if (t.m_bShowInfo) {
                left += v1;
                width += Extent(dc, v1).width();
            }
            const int h1 = Extent(dc, v1).height();
            const int top1 = p1.y() - h1 / 2;
            // Texts of the first anchor end 6 pixels left of it and those of the second start 6
            // pixels right of it, which keeps them clear of the anchor boxes.
            Text(dc, Edges(p1.x() - width - 6, top1, p1.x() - 6, top1 + h1), left, DT::RIGHT | DT::VCENTER);
            if (t.m_bShowInfo) {
                const QSize e2 = Extent(dc, v2);
                const int top2 = p2.y() - e2.height() / 2;
                Text(dc, Edges(p2.x() + 6, top2, p2.x() + 6 + e2.width(), top2 + e2.height()), v2, DT::VCENTER);
                const QString time1 = FormatTimeLabel(t.m_v1.time), time2 = FormatTimeLabel(t.m_v2.time);
                // The time under the value, or over it at the bottom edge;
                // with margins, both in the last row of the plot.
                auto timeRow = [&](int valueTop, int valueHeight, int rowHeight) {
                    if (t.m_bShowMargins)
                        return plot.bottom - rowHeight;
                    // With the plot's bottom at 200, a value from 180 to 195 and a row of 15, the
                    // time would reach 210, so it goes above the value, at 165.
                    const int below = valueTop + valueHeight;
                    return below + rowHeight > plot.bottom ? valueTop - rowHeight : below;
                };
                const QSize et1 = Extent(dc, time1), et2 = Extent(dc, time2);
                const int r1 = timeRow(top1, h1, et1.height());
                const int r2 = timeRow(top2, e2.height(), et2.height());
                Text(dc, Edges(p1.x() - et1.width() - 6, r1, p1.x() - 6, r1 + et1.height()), time1,
                     DT::RIGHT | DT::VCENTER);
                Text(dc, Edges(p2.x() + 6, r2, p2.x() + 6 + et2.width(), r2 + et2.height()), time2, DT::VCENTER);
            }
        }
        SetTextColor(previousText);
        SetBkMode(dc, true);
        dc->restore();
    }
}

// Writes the trend's value where it meets each time marker that asks for it. It repeats the
// formulas DrawTrendlines draws with, so a change to one must be made in the other or the numbers
// will leave the line.
void CPlot::DrawCrossValues(QPainter* dc, int index, const CPlotTrendline& t)
{
    const CPlotPane& pane = m_panes[index];
    const double t1 = t.m_v1.time, t2 = t.m_v2.time;
    // The straight line's formula divides by t2 - t1.
    if (t1 == t2)
        return;
    for (const CPlotTimeMarker& m : m_timeMarkers) {
        if (!m.m_bInUse || !m.m_bCrossInfo)
            continue;
        const double tm = m.m_nTime;
        // The first anchor is taken as the earlier one. Outside the anchors a value is written
        // only on a side where the line is extended, as there is nothing to cross elsewhere.
        const bool between = tm >= t1 && tm <= t2;
        if (!between && !(tm < t1 && t.m_bLeftExtension) && !(tm > t2 && t.m_bRightExtension))
            continue;
        double value = 0;
        QString text;
        if (t.m_bAutoTrend) {
            const double span = t2 - t1;
            // Tangent before the first anchor, polynomial between them, tangent after the last,
            // the same three stretches as the drawn curve.
            value = tm < t1   ? t.Evaluate(0) + (tm - t1) * t.Slope(0)
                    : tm > t2 ? t.Evaluate(span) + (tm - t2) * t.Slope(span)
                              : t.Evaluate(tm - t1);
            // A polynomial's value gets one decimal more than the pane shows.
            text = FormatFloatScaled(float(value), pane.m_nDecimals + 1, true, true);
        } else {
            // Halfway between (100, 10) and (200, 20), at 150, this gives 10 + 50 * 10 / 100 = 15.
            value = t.m_v1.value + (tm - t1) * (double(t.m_v2.value) - t.m_v1.value) / (t2 - t1);
            text = FormatFloatScaled(float(value), pane.m_nDecimals, true, true);
        }
        const QPoint p = ValueToPointD(index, tm, value);
        const QSize e = Extent(dc, text);
        int top = p.y() - e.height() / 2;
        Edges r(p.x() - e.width() - 2, top, p.x() - 2, top + e.height());
        // Changes to the right side when the text would cross the plot's left edge; unlike
        // DrawLabelBeside, the text is written in either case.
        if (r.left < m_rcPlot.left)
            r = Edges(p.x() + 2, top, p.x() + e.width() + 2, top + e.height());
        Text(dc, r, text, DT::CENTER);
    }
}

void CPlot::DrawLastTimeLine(QPainter* dc, int index)
{
    const CPlotPane& pane = m_panes[index];
    const CPlotSeries& main = m_series[0];
    // Must come before the read below, as an empty series has no point at m_nEnd - 1.
    if (!main.HasPoints())
        return;
    const int32_t time = main.m_points[main.m_nEnd - 1].time;
    const int x = PixelX(time);
    const Edges plot = m_rcPlot;
    // The last point may be scrolled out of view; without this the line would be drawn over what
    // lies beside the plot.
    if (x < plot.left || x > plot.right)
        return;
    dc->save();
    dc->setPen(GdiPen(griddraw::PS_DOT, 0, ColorFromRef(RGB(0, 128, 128))));
    SetBkMode(dc, false);
    Line(dc, x, plot.top, x, plot.bottom);
    if (pane.m_bLastTimeLabel) {
        const COLORREF previous = m_crTextNow;
        SetTextColor(pane.GetTextColor(MainSeriesEmpty()));
        const QString text = FormatTimeLabel(time);
        const int h = Extent(dc, text).height();
        DrawLabelBeside(dc, x, Edges(0, plot.bottom - h, 0, plot.bottom), text, plot.left, plot.right);
        SetTextColor(previous);
    }
    SetBkMode(dc, true);
    dc->restore();
}
