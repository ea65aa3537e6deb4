// What lies under a point of the history chart's plot: panes, the right
// barrier and the splitters between panes, legends and button boxes,
// markers, time markers, trend lines with their channels, the series by the
// way they are drawn, and the axis strips; and the lookups from panes and
// series to the indicators that own them.
#include "historychart/ChartView.h"

#include "core/ScaledDecimal.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Squares of pixel distances: coordinates reach 2^30, so their squares and
// the products of squares need more than 64 bits.
__extension__ typedef __int128 Wide;

// The right and bottom sides are outside the box, so two boxes that share a side never both claim
// a pixel, and an empty or inverted box contains no point.
bool PtIn(const Edges& r, QPoint p)
{
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

// The box of the pixels from a to b.
Edges Spanned(QPoint a, QPoint b)
{
    // One is added on the far sides because PtIn leaves them out. With a and b both at (5, 5) the
    // box is 5, 5, 6, 6, which holds exactly that pixel.
    return Edges(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()) + 1,
                 std::max(a.y(), b.y()) + 1);
}

// A box of a pane as drawn: mirrored from the plot area's right edge when
// it is measured from there, moved to the pane's corner.
Edges OnScreen(const CPlotLegendItem& item, const CPlotPane& pane, int shift)
{
    // The result is relative to the plot's corner. HitLegend and HitPaneButtons add m_rcPlot.left
    // and m_rcPlot.top themselves, and HitPaneButtons first needs the relative box to fit it into
    // the pane.
    Edges r = item.m_rect;
    const int w = pane.m_rcPlot.Width();
    // Mirroring turns the sides around: in a plot 400 wide, left 10 and right 60 become 390 and
    // 340 with a shift of 0. They must be put in order before PtIn sees them, or nothing would be
    // hit.
    if (item.m_bRight)
        r = Edges(w - r.left + shift, r.top, w - r.right + shift, r.bottom);
    r.Normalize();
    return r;
}

} // namespace

// --- Panes, barrier, splitters -----------------------------------------------------------------------

bool CChartView::IsPointInPane(QPoint pt, int k) const
{
    if (k < 0 || k >= CPlot::kPanes)
        return false;
    // The first used pane in state 3 decides alone. No other pane can be hit while it is there,
    // even where the rectangle of the other still contains the point.
    for (const CPlotPane& pane : m_plot.m_panes) {
        if (pane.m_bInUse && pane.m_nState == 3)
            return pane.m_nIndex == k && PtIn(pane.m_rcPlot, pt);
    }
    const CPlotPane& pane = m_plot.m_panes[k];
    return pane.m_bInUse && PtIn(pane.m_rcPlot, pt);
}

// On a miss time and value are left as they were, so they may be read only after true.
bool CChartView::PointInPane(QPoint pt, int k, int32_t& time, double& value) const
{
    if (!IsPointInPane(pt, k))
        return false;
    time = m_plot.XToTime(pt.x());
    value = m_plot.YToValue(k, pt.y());
    return true;
}

// The lowest pane number wins where rectangles overlap. On false all three outputs are to be
// ignored.
bool CChartView::PaneFromPoint(QPoint pt, int& k, int32_t& time, double& value) const
{
    for (int i = 0; i < CPlot::kPanes; ++i) {
        if (PointInPane(pt, i, time, value)) {
            k = i;
            return true;
        }
    }
    return false;
}

// The barrier can be hit only while automatic scrolling is on. It is tested in each used pane
// separately, so the space between panes does not count.
bool CChartView::HitRightBarrier(QPoint pt) const
{
    if (!m_plot.m_bAutoScrollX)
        return false;
    const int gap = m_plot.GetRightGapPixels();
    for (const CPlotPane& pane : m_plot.m_panes) {
        if (!pane.m_bInUse)
            continue;
        // The line is one pixel wide and gets two more on either side. With the plot's right side
        // at 500 and a gap of 40, the columns 458 to 462 hit.
        const int x = pane.m_rcPlot.right - gap;
        Edges line(x, pane.m_rcPlot.top, x + 1, pane.m_rcPlot.bottom);
        line.Inflate(2, 0);
        if (PtIn(line, pt))
            return true;
    }
    return false;
}

bool CChartView::HitPaneSplitter(QPoint pt, int& index) const
{
    // While a used pane is in state 3 there is no splitter to take hold of.
    for (const CPlotPane& pane : m_plot.m_panes) {
        if (pane.m_bInUse && pane.m_nState == 3)
            return false;
    }
    const CPlotPane& first = m_plot.m_panes[0];
    // y runs down the stack: it starts at the bottom of pane 0 and grows by the height of each
    // used pane passed. The band reaches from there to the real top of the next pane, whichever of
    // the two is higher, plus two pixels above and below.
    int y = first.m_rcPlot.bottom;
    for (int j = 1; j < CPlot::kPanes; ++j) {
        const CPlotPane& pane = m_plot.m_panes[j];
        if (!pane.m_bInUse)
            continue;
        Edges band(first.m_rcPlot.left, std::min(y, pane.m_rcPlot.top), pane.m_rcPlot.right,
                   std::max(y, pane.m_rcPlot.top) + 1);
        band.Inflate(0, 2);
        if (PtIn(band, pt)) {
            // The index is one less than the number of the pane below, also when unused panes lie
            // between: with only panes 0 and 3 in use the splitter has index 2.
            index = j - 1;
            return true;
        }
        y += pane.m_rcPlot.Height();
    }
    return false;
}

// --- Segments and trend lines -------------------------------------------------------------------------

bool CChartView::NearSegment(QPoint pt, QPoint a, QPoint b, int d)
{
    // The distance computed further down is to the endless line through a and b. This box is what
    // stops a hit beyond the ends, and it also settles most far points cheaply.
    Edges box = Spanned(a, b);
    box.Inflate(d, d);
    if (!PtIn(box, pt))
        return false;
    const Wide ax = a.x(), ay = a.y(), bx = b.x(), by = b.y(), px = pt.x(), py = pt.y();
    const Wide h = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    // l starts as the squared distance from the point to a. If a and b coincide, h is 0, the
    // division is skipped and l remains the distance to that single point.
    Wide l = (px - ax) * (px - ax) + (py - ay) * (py - ay);
    if (h > 0) {
        // The squared distance from the point to the line through a and b.
        const Wide m = l + h - ((px - bx) * (px - bx) + (py - by) * (py - by));
        // m is twice the dot product of a-to-point and a-to-b, so this takes off the squared part
        // along the line. For a (0, 0), b (10, 0) and the point (4, 3): l is 25, h is 100, m is
        // 80, and 25 - 16 leaves 9, a hit for d = 3. The divisions round down, so l rounds up,
        // which cannot change the comparison with the whole number d * d.
        l -= m * m / 4 / h;
    }
    return Wide(d) * d >= l;
}

// Tests only the short piece of the curve under the pointer, from the time of its column to one
// second later, instead of the whole curve. The points a and b serve just to limit the columns, so
// a must not lie right of b. On a hit part becomes 3 for the centre, 4 for the upper, 5 for the
// lower and 6 for the median line; on a miss it is not written.
bool CChartView::HitRegressionLines(int pane, const CPlotTrendline& line, QPoint pt, QPoint a, QPoint b, int d,
                                    int& part) const
{
    // With a at column 100, b at 200 and d = 3, the columns 97 to 202 pass.
    if (pt.x() < a.x() - d || pt.x() >= b.x() + d)
        return false;
    const int32_t t = m_plot.XToTime(pt.x());
    // The curve is evaluated in seconds since the first anchor, not in absolute time.
    const double u = double(t) - line.m_v1.time;
    const double c0 = line.Evaluate(u), c1 = line.Evaluate(u + 1);
    auto near = [&](double shift) {
        return NearSegment(pt, m_plot.ValueToPointD(pane, t, c0 + shift), m_plot.ValueToPointD(pane, double(t) + 1, c1 + shift),
                           d);
    };
    if (near(0)) {
        part = 3;
        return true;
    }
    if (!line.m_bAutoChannel)
        return false;
    // Both widths are distances from the centre in value units; the lower one is subtracted. A
    // symmetric channel takes the larger for both sides: 2 up and 3 down become 3 and 3.
    double up = line.m_dChannelUp, down = line.m_dChannelDown;
    if (line.m_bSymmChannel)
        up = down = std::max(up, down);
    if (near(up)) {
        part = 4;
        return true;
    }
    if (near(-down)) {
        part = 5;
        return true;
    }
    // The median is halfway between the channel lines, not the centre: with 4 up and 2 down it
    // lies 1 above the centre. In a symmetric channel both coincide, and the centre test has
    // already answered with 3.
    if (line.m_bQuadrantLines && near((up - down) / 2)) {
        part = 6;
        return true;
    }
    return false;
}

// Returns 0 for no hit, 1 for the start, 2 for the end, 3 for the line itself and 4 to 6 for the
// channel lines. HitTest uses the number as an index into its table of results, so the two must
// change together. The first used slot that is hit wins, and index is written only then.
int CChartView::HitTrendline(QPoint pt, int k, int& index) const
{
    if (k < 0 || k >= CPlot::kPanes)
        return 0;
    const CPlotPane& pane = m_plot.m_panes[k];
    for (int i = 0; i < 16; ++i) {
        const CPlotTrendline& line = pane.m_trendlines[i];
        if (!line.m_bInUse)
            continue;
        const QPoint A = m_plot.ValueToPoint(k, line.m_v1.time, line.m_v1.value);
        const QPoint B = m_plot.ValueToPoint(k, line.m_v2.time, line.m_v2.value);
        // The ends are the points, or the margin lines through them.
        QPoint s1 = A, s2 = A, e1 = B, e2 = B;
        if (line.m_bShowMargins) {
            s1 = QPoint(A.x(), pane.m_rcPlot.top);
            s2 = QPoint(A.x(), pane.m_rcPlot.bottom);
            e1 = QPoint(B.x(), pane.m_rcPlot.top);
            e2 = QPoint(B.x(), pane.m_rcPlot.bottom);
        }
        int part = 0;
        // A hit on the curve or channel within three pixels of an end's column counts as that end,
        // so the part found is overwritten with 1 or 2. Only when the curve is missed altogether
        // are the anchors or their margin lines tried, since a regression need not pass through
        // its anchors. A miss leaves part at 0, which the last branch relies on.
        if (line.m_bAutoTrend) {
            if (HitRegressionLines(k, line, pt, s1, s2, 3, part))
                part = 1;
            else if (HitRegressionLines(k, line, pt, e1, e2, 3, part))
                part = 2;
            else if (!HitRegressionLines(k, line, pt, A, B, 3, part))
                part = NearSegment(pt, s1, s2, 3) ? 1 : NearSegment(pt, e1, e2, 3) ? 2 : 0;
        } else {
            // The ends are asked before the body and with a wider reach, 3 against 2. Near an
            // anchor both would match, and the body would otherwise hide the ends.
            part = NearSegment(pt, s1, s2, 3) ? 1 : NearSegment(pt, e1, e2, 3) ? 2 : NearSegment(pt, A, B, 2) ? 3 : 0;
        }
        if (part) {
            index = i;
            return part;
        }
    }
    return 0;
}

// --- Markers ---------------------------------------------------------------------------------------------

bool CChartView::HitMarker(QPoint pt, int k, int& index, double& value) const
{
    if (k < 0 || k >= CPlot::kPanes)
        return false;
    const CPlotPane& pane = m_plot.m_panes[k];
    for (int i = 0; i < 16; ++i) {
        const CPlotMarker& m = pane.m_markers[i];
        if (!m.m_bInUse)
            continue;
        // Only the row is used, so any time would do here.
        const int y = m_plot.ValueToPoint(k, m_plot.m_nStart, m.m_fValue).y();
        // Three rows hit: the marker's own and one on each side. The column is not checked, so the
        // caller has to know that the point is inside the pane.
        if (std::abs(pt.y() - y) <= 1) {
            index = i;
            value = m.m_fValue;
            return true;
        }
    }
    return false;
}

bool CChartView::HitTimeMarker(QPoint pt, int& index, int32_t& time) const
{
    for (int i = 0; i < 16; ++i) {
        const CPlotTimeMarker& m = m_plot.m_timeMarkers[i];
        if (!m.m_bInUse)
            continue;
        // The reach on each side is the pen width: a width of 2 gives five columns. The difference
        // is taken in 64 bits so that a marker far off the screen cannot overflow it.
        if (std::abs(int64_t(pt.x()) - TimeToX(m.m_nTime)) <= m.m_nPenWidth) {
            index = i;
            time = m.m_nTime;
            return true;
        }
    }
    return false;
}

int CChartView::TimeToX(double time) const
{
    // Every pane shares the time scale; any pane with a value range gives the column.
    for (const CPlotPane& pane : m_plot.m_panes) {
        // The conversion goes through a value as well as a time, so a pane with an empty value
        // range or no height cannot be used for it.
        if (pane.m_bInUse && pane.m_fDispMax > pane.m_fDispMin && pane.m_rcPlot.Height() > 0)
            return m_plot.ValueToPointD(pane.m_nIndex, time, pane.m_fDispMin).x();
    }
    // Without such a pane the column is counted back from the plot's right side, where m_nEnd
    // lies: 600 seconds before the end at 60 seconds per pixel is 10 pixels to the left. The clamp
    // comes before the cast, because converting a double beyond the range of int is undefined.
    return int(std::clamp((time - m_plot.m_nEnd) / m_plot.m_dSecPerPixel + m_plot.m_rcPlot.right, -1e9, 1e9));
}

// --- Legend and button box -----------------------------------------------------------------------------

bool CChartView::HitLegend(QPoint pt, int k, int& item, bool& checkBox) const
{
    if (k < 0 || k >= CPlot::kPanes)
        return false;
    const CPlotPane& pane = m_plot.m_panes[k];
    const CPlotLegendItem& legend = pane.m_legend;
    // A legend with nothing to list is not drawn: nothing of it is hit.
    if (!legend.m_bVisible || pane.m_indicators.isEmpty())
        return false;
    // The legend is drawn one pixel further right when it is mirrored.
    Edges r = OnScreen(legend, pane, 1);
    r.Offset(pane.m_rcPlot.left, pane.m_rcPlot.top);
    // A margin of four columns and two rows around the legend still belongs to it; a hit there is
    // reported as -2. On a miss neither item nor checkBox is written.
    Edges wide = r;
    wide.Inflate(4, 2);
    if (!PtIn(wide, pt))
        return false;
    checkBox = false;
    if (!PtIn(r, pt)) {
        item = -2;
        return true;
    }
    // Remains -1 when the point is inside the legend but on none of its entries.
    item = -1;
    for (qsizetype i = 0; i < pane.m_indicators.size(); ++i) {
        // Entry rectangles are relative to the legend's corner, so they are moved by r and not by
        // the pane.
        Edges entry = pane.m_indicators[i]->m_rcLegend;
        entry.Offset(r.left, r.top);
        entry.Inflate(2, 0);
        if (PtIn(entry, pt)) {
            item = int(i);
            // The entry has already been widened by 2, so the check box covers those two pixels
            // and the first eight of the entry proper.
            checkBox = legend.m_bVisibility && pt.x() < entry.left + 10;
            break;
        }
    }
    return true;
}

bool CChartView::HitPaneButtons(QPoint pt, int k, int& button) const
{
    if (k < 0 || k >= CPlot::kPanes)
        return false;
    const CPlotPane& pane = m_plot.m_panes[k];
    const CPlotLegendItem& box = pane.m_buttons;
    if (!box.m_bVisible)
        return false;
    Edges r = OnScreen(box, pane, 0);
    // Where the drawing puts a box that lies partly outside.
    if (box.m_bMovable) {
        // Right and bottom are corrected first, left and top last, so a box larger than the pane
        // keeps its left and top in view. In a pane 100 wide, a box from 20 to 140 moves to -20
        // and then to 0, ending at 120.
        const int w = pane.m_rcPlot.Width(), h = pane.m_rcPlot.Height();
        if (r.right > w)
            r.Offset(w - r.right, 0);
        if (r.bottom > h)
            r.Offset(0, h - r.bottom);
        if (r.left < 0)
            r.Offset(-r.left, 0);
        if (r.top < 0)
            r.Offset(0, -r.top);
    }
    r.Offset(pane.m_rcPlot.left, pane.m_rcPlot.top);
    r.Inflate(4, 2);
    if (!PtIn(r, pt))
        return false;
    // Three buttons with a one-pixel gap after the first and the second. For an enlarged box of
    // width 62, w is 20: 0 to 18 is button 0, 19 a gap, 20 to 38 button 1, 39 a gap, and 40 to 61
    // button 2, which also takes the remainder. A gap gives -1 but still returns true, as the box
    // itself is hit.
    const int w = r.Width() / 3;
    const int x = pt.x() - r.left;
    button = x < w - 1 ? 0 : x == w - 1 ? -1 : x < 2 * w - 1 ? 1 : x == 2 * w - 1 ? -1 : 2;
    return true;
}

// --- Axis strips and the details panel -------------------------------------------------------------------

Edges CChartView::PlotArea() const
{
    Edges area = m_plot.m_rcDraw;
    if (m_plot.m_bEdge)
        area.Deflate(2, 2);
    // The sides are replaced by those of the inner rectangle, so only the top and bottom of the
    // drawing area, less its edge, take effect.
    area.left = m_plot.m_rcInner.left;
    area.right = m_plot.m_rcInner.right;
    return area;
}

bool CChartView::HitLeftAxis(QPoint pt) const
{
    const Edges area = PlotArea();
    return PtIn(Edges(area.left - 4, area.top, m_plot.m_rcPlot.left, area.bottom), pt);
}

bool CChartView::HitRightAxis(QPoint pt) const
{
    const Edges area = PlotArea();
    // With the side panel shown the strip ends before the column left of the panel, and that
    // column belongs to neither. Without the panel it runs four pixels past the area, as the left
    // strip does on its side.
    const int right = m_plot.m_sidePanel.m_bVisible ? m_plot.m_rcSide.left - 1 : area.right + 4;
    return PtIn(Edges(m_plot.m_rcPlot.right, area.top, right, area.bottom), pt);
}

bool CChartView::HitInfoPanel(QPoint pt) const
{
    if (!m_plot.m_sidePanel.m_bVisible)
        return false;
    const Edges area = PlotArea();
    return PtIn(Edges(m_plot.m_rcSide.left, area.top, m_plot.m_rcDraw.right, area.bottom), pt);
}

// --- Series --------------------------------------------------------------------------------------------------

bool CChartView::HitSeries(QPoint pt, int s, int32_t time)
{
    if (s < 0 || s >= CPlot::kSlots)
        return false;
    CPlotSeries& series = m_plot.m_series[s];
    // Half the pen plus three pixels of tolerance: a width of 1 gives 3, a width of 4 gives 5.
    const int d = series.m_nPenWidth / 2 + 3;
    BAR bar;
    Edges rect;
    switch (series.m_nBarStyle) {
    case 0: {
        QPoint a, b;
        // The order matters: a and b hold a segment only once GetNeighbourPoints has succeeded.
        return m_plot.GetNeighbourPoints(s, time, a, b) && NearSegment(pt, a, b, d);
    }
    case 1: {
        _VALUE before, after;
        if (!series.FindNeighbours(time, before, after))
            return false;
        // The dot closer in time is tested, the earlier one on a tie: at time 100 with dots at 90
        // and 110 it is the one at 90. The 64-bit differences cannot overflow.
        const _VALUE& nearer = std::abs(int64_t(time) - before.time) <= std::abs(int64_t(after.time) - time) ? before : after;
        Edges dot = Spanned(m_plot.PointToPixel(series.m_nPane, nearer), m_plot.PointToPixel(series.m_nPane, nearer));
        dot.Inflate(d, d);
        return PtIn(dot, pt);
    }
    case 2:
    case 3:
        if (!m_plot.GetBarBounds(s, time, bar, rect))
            return false;
        rect.Inflate(d, d);
        return PtIn(rect, pt);
    case 4:
        if (!m_plot.GetVolumeBarBounds(s, time, bar, rect))
            return false;
        rect.Inflate(d, d);
        return PtIn(rect, pt);
    case 5: {
        // The close line runs from each bar's close at its end to the next one's.
        BAR previous;
        // The previous bar is looked up one interval earlier, with the time held at the lowest
        // 32-bit value. If both lookups give the same bar, there is no earlier close to draw from
        // and so no segment. The rectangle is filled but not used in this case.
        if (!m_plot.GetBarBounds(s, int32_t(std::max<int64_t>(int64_t(time) - series.Interval(), INT32_MIN)), previous,
                                 rect)
            || !m_plot.GetBarBounds(s, time, bar, rect) || previous.start == bar.start)
            return false;
        const QPoint a = m_plot.ValueToPoint(series.m_nPane, previous.end, previous.close);
        const QPoint b = m_plot.ValueToPoint(series.m_nPane, bar.end, bar.close);
        return NearSegment(pt, a, b, d);
    }
    default:
        return false;
    }
}

// --- Indicator lookups --------------------------------------------------------------------------------------

int CChartView::CountPaneIndicators(int pane) const
{
    // A pane number out of range counts as 0 indicators, so GetPaneIndicator needs no pane check
    // of its own: every k then fails its test.
    return pane >= 0 && pane < CPlot::kPanes ? int(m_plot.m_panes[pane].m_indicators.size()) : 0;
}

CPlotIndicator* CChartView::GetPaneIndicator(int pane, int k) const
{
    if (k < 0 || k >= CountPaneIndicators(pane))
        return nullptr;
    return m_plot.m_panes[pane].m_indicators[k];
}

// Searches just the pane the series is assigned to. Besides returning the indicator it stores the
// number of the matching line in m_nOwnerData1, so a call changes the indicator even when used as
// a plain lookup.
CPlotIndicator* CChartView::GetSeriesIndicator(int series)
{
    if (series < 0 || series >= CPlot::kSlots)
        return nullptr;
    CPlotPane* pane = m_plot.GetPane(m_plot.m_series[series].m_nPane);
    if (!pane)
        return nullptr;
    for (CPlotIndicator* indicator : pane->m_indicators) {
        const int k = indicator->IndexOfLine(series);
        if (k >= 0) {
            indicator->m_nOwnerData1 = k;
            return indicator;
        }
    }
    return nullptr;
}

CPlotIndicator* CChartView::TakeSeriesIndicatorColors(int series)
{
    // Series 0 is excluded: it holds the price bars from which AddIndicator feeds the indicators.
    if (series < 1)
        return nullptr;
    CPlotIndicator* indicator = GetSeriesIndicator(series);
    if (indicator)
        indicator->TakeLineColors();
    return indicator;
}

// --- The composite test ---------------------------------------------------------------------------------------

ChartHit CChartView::HitTest(QPoint pt, int& pane, int& index, int32_t& time, double& value, bool* checkBox)
{
    // The order of the tests below is the priority where things overlap: buttons, legend, series,
    // markers, time markers, trend lines, then the axis strips and the panel, and last the bare
    // pane. Outside the panes time and value are not written, and checkBox is set only for a
    // legend hit.
    pane = -1;
    index = -1;
    bool inPane = false;
    for (int k = 0; k < CPlot::kPanes; ++k) {
        if (!PointInPane(pt, k, time, value))
            continue;
        pane = k;
        inPane = true;
        int found = -1;
        // The index can be negative here and for the legend, so callers must go by the returned
        // kind and not by the sign of index.
        if (HitPaneButtons(pt, k, found)) {
            index = found;
            return ChartHit::HitPaneButtons;
        }
        bool box = false;
        if (HitLegend(pt, k, found, box)) {
            index = found;
            if (checkBox)
                *checkBox = box;
            return ChartHit::HitLegend;
        }
        // Indicator lines lie over the price bars.
        for (int s = CPlot::kSlots - 1; s >= 0; --s) {
            const CPlotSeries& series = m_plot.m_series[s];
            if (series.m_bInUse && series.m_bVisible && series.m_nPane == k && HitSeries(pt, s, time)) {
                index = s;
                return ChartHit::HitSeries;
            }
        }
        // Kept in a local, like markerTime below, so that the caller's value and time remain those
        // of the point and not of the marker.
        double markerValue = 0;
        if (HitMarker(pt, k, found, markerValue)) {
            index = found;
            return ChartHit::HitMarker;
        }
        int32_t markerTime = 0;
        if (HitTimeMarker(pt, found, markerTime)) {
            index = found;
            return ChartHit::HitTimeMarker;
        }
        // Ordered by the part numbers of HitTrendline; the entry for 0 just fills the place.
        static const ChartHit parts[] = {ChartHit::HitNone,          ChartHit::HitTrendlineStart,
                                         ChartHit::HitTrendlineEnd,  ChartHit::HitTrendline,
                                         ChartHit::HitChannelUpper,  ChartHit::HitChannelLower,
                                         ChartHit::HitChannelMedian};
        if (const int part = HitTrendline(pt, k, found); part > 0 && part <= 6) {
            index = found;
            return parts[part];
        }
    }
    if (HitLeftAxis(pt))
        return ChartHit::HitLeftAxis;
    if (HitRightAxis(pt))
        return ChartHit::HitRightAxis;
    if (HitInfoPanel(pt))
        return ChartHit::HitInfoPanel;
    return inPane ? ChartHit::HitPane : ChartHit::HitNone;
}

// --- Marker edits by value ------------------------------------------------------------------------------------

void CChartView::NudgeMarkerValue(int steps)
{
    CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    CPlotMarker* m = m_plot.GetMarker(m_nCurrentPane, m_nSelectedMarker);
    if (!pane || !m || !m->m_bInUse)
        return;
    // A move by whole units of the pane's last decimal.
    const int n = pane->m_nDecimals >= 0 ? pane->m_nDecimals : -pane->m_nPrecision;
    const int64_t units = int64_t(steps) * ValueStep();
    // 10 to the 18th is the largest power of ten that fits in a signed 64-bit integer.
    if (n >= 0 && n <= 18) {
        try {
            // The step is added to a whole number, so repeated nudges stay on the pane's decimal
            // grid: 1.25 with two decimals goes through 125 + 1 to 1.26.
            m->m_fValue = ScaleToFloat(ScaleToInt(m->m_fValue, n) + units, n);
        } catch (const CException&) {
            // A value too large for the pane's decimals stays where it is.
            return;
        }
    } else {
        // Rounded to multiples of a power of ten: move by that power.
        const double unit = std::pow(10.0, -n);
        // With a unit of 100, a value of 1234 and one unit up: 12.34 rounds to 12, plus 1 is 13,
        // giving 1300.
        m->m_fValue = float((std::round(m->m_fValue / unit) + double(units)) * unit);
    }
    m_plot.update();
}

void CChartView::DragMarker(QPoint pt)
{
    CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    CPlotMarker* m = m_plot.GetMarker(m_nCurrentPane, m_nSelectedMarker);
    if (pt.y() == m_ptPress.y() || !pane || !m || !m->m_bSelected)
        return;
    // Moves by the difference between the pointer and the press, not to the pointer. A marker of
    // value 50 taken hold of at 50.4 and dragged to 52.4 becomes 52, without a jump at the start.
    // Both m_ptPress and m_dDragOriginValue must therefore date from the beginning of the drag.
    const double value = m_dDragOriginValue + m_plot.YToValue(m_nCurrentPane, pt.y())
                         - m_plot.YToValue(m_nCurrentPane, m_ptPress.y());
    m->m_fValue = float(pane->RoundValue(value));
    m_plot.update();
}
