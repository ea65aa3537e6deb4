// The frame of a plot: drawing order, pane layout, backgrounds, frames,
// titles, button boxes and the value and time axes.
#include "plot/Plot.h"

#include "controls/Edge3D.h"
#include "controls/ColorRef.h"
#include "controls/GridDrawing.h"
#include "core/DateTimeText.h"
#include "plot/PlotTime.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using griddraw::GdiPen;
using griddraw::Line;
namespace DT = GridDT;

namespace {

// The engine is asked as well as the device, so a PDF target counts as printing even where its
// device is not of the printer type. An inactive painter returns null for both, and the answer is
// then false.
bool IsPrinter(const QPainter* dc)
{
    const QPaintDevice* device = dc->device();
    const QPaintEngine* engine = dc->paintEngine();
    return (device && device->devType() == QInternal::Printer) || (engine && engine->type() == QPaintEngine::Pdf);
}

// A price's decimals beyond these are not written on its axis (a label
// holds 30 characters at most).
constexpr int kMaxAxisDecimals = 10;

// The label pitch of a time axis never reaches this many seconds.
constexpr int64_t kPitchLimit = int64_t(1) << 30;

// A value axis label. The steps add up in binary fractions, so the label at
// zero may be a hair below it: no "-0.0", a zero has no sign.
QString ValueAxisLabel(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    // Looks for a digit from 1 to 9. With none found the text is a zero however it is written, and
    // its minus sign is skipped: -0.001 at two decimals prints as "-0.00" and is shown as "0.00",
    // while "-0.04" keeps its sign.
    const char* digit = text;
    while (*digit && (*digit < '1' || *digit > '9'))
        ++digit;
    const char* shown = (*digit == '\0' && text[0] == '-') ? text + 1 : text;
    return QString::fromLatin1(shown).left(30);
}

} // namespace

// --- the painter's text state ----------------------------------------------------------------

void CPlot::SetBkColor(QPainter* dc, COLORREF color)
{
    dc->setBackground(QBrush(ColorFromRef(color)));
}

void CPlot::SetBkMode(QPainter* dc, bool opaque)
{
    dc->setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
}

// The caller's pen is put back afterwards. DrawValueAxis relies on this: it sets its grid pen once
// and then draws grid lines and labels in turn.
void CPlot::Text(QPainter* dc, const Edges& e, const QString& text, unsigned flags)
{
    const QPen pen = dc->pen();
    dc->setPen(ColorFromRef(m_crTextNow));
    griddraw::DrawText(dc, e, text, flags);
    dc->setPen(pen);
}

QSize CPlot::Extent(QPainter* dc, const QString& text) const
{
    return griddraw::TextExtent(dc, text);
}

// Goes back to the text colour and background mode that Draw starts with.
void CPlot::RestoreTextState(QPainter* dc)
{
    SetTextColor(GetSystemColours().windowText);
    SetBkMode(dc, true);
}

// --- the whole plot ----------------------------------------------------------------------------

void CPlot::Draw(QPainter* dc)
{
    // The printing flag is worked out from the painter's target. A caller that knows better can
    // pass it to the other overload.
    Draw(dc, IsPrinter(dc));
}

// Expects m_rcDraw to hold the full drawing area on entry. The save here is matched by the restore
// at the end, so the caller's painter state survives the font, brush and background changes.
void CPlot::Draw(QPainter* dc, bool printing)
{
    // Kept in a member because the pane frames and button boxes, drawn further down, look
    // different or are left out in print.
    m_bPrinting = printing;
    const SystemColours& sys = GetSystemColours();
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Has to be set before any layout: LayoutPane and LayoutSidePanel size the axes and the side
    // column from text measured with the painter's font.
    dc->setFont(m_font);
    dc->setBrush(Qt::white);   // the brush ellipses are filled with
    SetBkMode(dc, true);
    SetTextColor(sys.windowText);
    SetBkColor(dc, sys.window);

    griddraw::Fill(dc, m_rcDraw, ColorFromRef(m_crBackground));
    if (m_bEdge && !m_rcDraw.IsEmpty()) {
        const Edges e = m_rcDraw;
        DrawEdge3D(*dc, QRect(e.left, e.top, e.Width(), e.Height()), Edge3D::Sunken, palette());
    }
    // The inset is applied to the member itself, not to a copy. Each call takes 8 pixels off the
    // width and 10 off the height, so m_rcDraw has to be set afresh before the next Draw.
    m_rcDraw.left += 4;
    m_rcDraw.right -= 4;
    m_rcDraw.top += 5;
    m_rcDraw.bottom -= 5;

    // Panes in use with state 3 push the others out: if there is one, the panes in other states
    // are not drawn. Otherwise the panes in use are listed in index order, which is also their
    // order from top to bottom.
    m_drawPanes.clear();
    for (int i = 0; i < kPanes; ++i) {
        if (m_panes[i].m_bInUse && m_panes[i].m_nState == 3)
            m_drawPanes.push_back(i);
    }
    m_nTotalWeight = 0;
    if (!m_drawPanes.empty()) {
        // The total is this pane's own weight, so its share in LayoutPane becomes height * weight
        // / weight, the full height.
        m_nTotalWeight = m_panes[m_drawPanes.front()].m_nHeightWeight;
    } else {
        int64_t total = 0;
        for (int i = 0; i < kPanes; ++i) {
            if (m_panes[i].m_bInUse) {
                m_drawPanes.push_back(i);
                total += m_panes[i].m_nHeightWeight;
            }
        }
        // Summed in 64 bits and clamped, so that large weights cannot wrap around in the 32-bit
        // member.
        m_nTotalWeight = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    }

    std::vector<int> selected;
    for (const int p : m_drawPanes) {
        CPlotPane& pane = m_panes[p];
        SetBkColor(dc, sys.window);
        // The order matters. LayoutPane derives the value per pixel from m_fMin and m_fMax, so the
        // scaling comes first, and the drawing after it works from the rectangles LayoutPane
        // leaves in the members.
        AutoScalePane(p);
        LayoutPane(dc, p);
        // The background goes first because the two axis methods draw the grid lines on top of it.
        // The series follow later and so cover the grid.
        DrawPaneBackground(dc, p);
        DrawTimeAxis(dc, p);
        // An emptied pane has no values to scale: it shows no made-up range.
        if (PaneShowsValues(p))
            DrawValueAxis(dc, p);

        dc->save();
        // Right and bottom edges are exclusive, and left and top start one pixel in, so the
        // drawing up to the restore stays off the rows and columns where the pane's frame runs.
        dc->setClipRect(Edges(m_rcPlot.left + 1, m_rcPlot.top + 1, m_rcPlot.right, m_rcPlot.bottom).Pixels());
        // The main series is drawn before the indicator lines, so those, the markers, the
        // trendlines and the legend lie over it.
        if (p == 0 && m_series[0].m_nPane == 0)
            DrawSeries(dc, m_series[0]);
        for (CPlotIndicator* indicator : pane.m_indicators) {
            for (CPlotSeries* line : indicator->m_lines)
                DrawSeries(dc, *line);
        }
        DrawMarkers(dc, p);
        DrawTimeMarkers(dc, p);
        DrawTrendlines(dc, p);
        DrawLegend(dc, p);
        if (m_bAutoScrollX)
            DrawLastTimeLine(dc, p);
        DrawPaneButtons(dc, p);
        DrawPaneTitle(dc, p);
        dc->restore();

        dc->save();
        // The clip is widened to the full drawing width, since the last-value tags reach into the
        // axis column beside the plot. The height stays limited to this pane, so that a tag cannot
        // spill into its neighbour.
        dc->setClipRect(Edges(m_rcDraw.left, m_rcPlot.top + 1, m_rcDraw.right, m_rcPlot.bottom).Pixels());
        DrawLastValueTags(dc, p);
        dc->restore();

        // Neighbouring panes share a border. A selected frame drawn now would be overpainted by
        // the next pane, so it is held back until the loop is done.
        if (pane.m_bSelected)
            selected.push_back(p);
        else
            DrawPaneFrame(dc, p);
    }
    // Selected frames lie over their neighbours'.
    for (const int p : selected) {
        m_rcPlot = m_panes[p].m_rcPlot;
        DrawPaneFrame(dc, p);
    }
    // Without panes LayoutPane never ran, and it is what normally lays out the side panel.
    // DrawSidePanel would otherwise work with the rectangle of an earlier drawing.
    if (m_drawPanes.empty())
        LayoutSidePanel(dc);
    DrawSidePanel(dc);
    dc->restore();
}

// --- layout ----------------------------------------------------------------------------------

void CPlot::LayoutSidePanel(QPainter* dc)
{
    // The width only grows: it is the larger of the current width and the sample text in the
    // painter's font.
    m_sidePanel.m_nWidth = std::max(m_sidePanel.m_nWidth, Extent(dc, QStringLiteral("Volume  123456789012")).width());
    // The 8 extra pixels are a gap of 4 before the panel and 4 more within it. A width of 120
    // takes a column of 128 and gives a panel rectangle 124 wide. A hidden panel takes no column,
    // and its rectangle comes out with left beyond right.
    const int column = m_sidePanel.m_bVisible ? m_sidePanel.m_nWidth + 8 : 0;
    m_rcInner = m_rcDraw;
    if (m_bEdge)
        m_rcInner.Deflate(2, 2);
    const int rightBefore = m_rcInner.right;
    m_rcInner.right -= column;
    m_rcSide = Edges(m_rcInner.right + 4, m_rcInner.top, rightBefore, m_rcInner.bottom);
}

// Works out the pane's rectangles and scales in the plot's members, which the drawing methods
// read, and then copies the rectangles into the pane. The members therefore describe the pane laid
// out last.
void CPlot::LayoutPane(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    const QSize a = Extent(dc, QStringLiteral("A"));
    const int cw = a.width(), ch = a.height();
    LayoutSidePanel(dc);

    // With a total weight of zero or less there is nothing to divide by, and the pane takes the
    // whole inner area.
    if (m_nTotalWeight > 0) {
        const int64_t height = m_rcInner.bottom - m_rcInner.top;
        int64_t y = m_rcInner.top;
        for (size_t i = 0; i < m_drawPanes.size(); ++i) {
            const int p = m_drawPanes[i];
            // Heights are shares by weight: 400 pixels with weights 3 and 1 give 300 and 100. The
            // product is formed in 64 bits before the division.
            const int64_t h = height * m_panes[p].m_nHeightWeight / m_nTotalWeight;
            if (p == index) {
                m_rcInner.top = int(std::clamp<int64_t>(y, INT_MIN, INT_MAX));
                // The last pane keeps the inner area's bottom, so it takes the pixels lost to
                // rounding. With 401 pixels and two equal weights the first pane gets 200 and the
                // last 201.
                if (i + 1 < m_drawPanes.size())
                    m_rcInner.bottom = int(std::clamp<int64_t>(y + h, INT_MIN, INT_MAX));
                break;
            }
            y += h;
        }
    }

    m_nTimeAxisHeight = pane.m_bTimeAxis ? ch : 0;
    m_bTimeAxis = pane.m_bTimeAxis;
    m_nLeftAxisWidth = m_bLeftAxis ? 7 * cw : 0;
    m_nRightAxisWidth = m_bRightAxis ? 7 * cw : 0;

    m_rcPlot.left = m_rcInner.left + m_nLeftAxisWidth;
    m_rcPlot.right = m_rcInner.right - m_nRightAxisWidth;
    // A plot is at least 10 pixels wide and, below, 10 high, even where the axes leave no room.
    // The divisions by its width and height depend on this.
    if (m_rcPlot.right <= m_rcPlot.left + 10)
        m_rcPlot.right = m_rcPlot.left + 10;
    m_rcPlot.top = m_rcInner.top;
    m_rcPlot.bottom = m_rcInner.bottom - m_nTimeAxisHeight;
    if (m_rcPlot.bottom <= m_rcPlot.top + 10)
        m_rcPlot.bottom = m_rcPlot.top + 10;

    // The axis rectangles beside the plot reach one row further down, to take in the row of the
    // frame's bottom line.
    m_rcLeftAxis = Edges(m_rcInner.left, m_rcPlot.top, m_rcPlot.left, m_rcPlot.bottom + 1);
    m_rcRightAxis = Edges(m_rcPlot.right, m_rcPlot.top, m_rcInner.right, m_rcPlot.bottom + 1);
    m_rcTimeAxis = Edges(m_rcPlot.left, m_rcPlot.bottom, m_rcPlot.right, m_rcInner.bottom);

    // An hour over 600 pixels gives 6 seconds per pixel. The end is turned into a double first, so
    // that the subtraction cannot overflow an integer.
    m_dSecPerPixel = (double(m_nEnd) - m_nStart) / (m_rcPlot.right - m_rcPlot.left);
    // Written as a negated test so that it catches NaN as well as an empty or reversed range. The
    // value is used as a divisor later and has to stay positive.
    if (!(m_dSecPerPixel > 0))
        m_dSecPerPixel = 0.000001;
    const int height = m_rcPlot.bottom - m_rcPlot.top;
    m_dValuePerPixel = height == 0 ? 0 : (double(m_fMax) - m_fMin) / height;

    // The pane needs its own copy because the members are overwritten by the next pane. Selected
    // frames are drawn after the loop from these copies.
    pane.m_rcInner = m_rcInner;
    pane.m_rcPlot = m_rcPlot;
    pane.m_rcLeftAxis = m_rcLeftAxis;
    pane.m_rcRightAxis = m_rcRightAxis;
    pane.m_rcTimeAxis = m_rcTimeAxis;
}

// --- background, frame, title, buttons ------------------------------------------------------------

void CPlot::DrawPaneBackground(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    const Edges plot = m_rcPlot;
    if (pane.m_crBackground == RGB(255, 255, 255))
        griddraw::Fill(dc, plot, Qt::white);
    else if (pane.m_crBackground == 0)
        griddraw::Fill(dc, plot, Qt::black);
    else
        griddraw::Fill(dc, plot, ColorFromRef(pane.m_crBackground));

    // A gradient spreads from the row of the base value. It is left out when the main series is
    // empty, and when the base is 0 while the minimum is chosen automatically.
    if (!pane.m_bGradientFill || MainSeriesEmpty() || (pane.m_fBase == 0 && pane.m_bAutoMin))
        return;
    const float lo = std::min(pane.m_fDataMin, pane.m_fBase);
    const float hi = std::max(pane.m_fDataMax, pane.m_fBase);
    if (lo == hi)
        return;
    // Rows grow downwards, so a larger value has a smaller y. yb is the row the gradient starts
    // from in both directions.
    const int yb = ValueToPoint(index, m_nStart, pane.m_fBase).y();
    const int yl = ValueToPoint(index, m_nStart, lo).y();
    const int yh = ValueToPoint(index, m_nStart, hi).y();
    dc->save();
    int h = std::abs(yh - yl + 1);
    // Only rows strictly inside the plot area are filled: the walk covers
    // those alone, however far the base lies outside.
    auto rows = [&](int n, int sign, const int32_t* multipliers) {
        // h is the distance over which the full intensity is reached. Raising it to at least n
        // keeps the shade factor within the intensity. It is shared by both calls, so a rise made
        // for the rows below also holds for the rows above.
        h = std::max(h, n);
        // Skips the steps that lie outside the plot. With the plot's top at 100, the base at row
        // 40 and a downward walk, the first step is 61, which is row 101.
        const int64_t firstI = sign > 0 ? std::max<int64_t>(0, int64_t(plot.top) + 1 - yb)
                                        : std::max<int64_t>(0, int64_t(yb) - (plot.bottom - 1));
        const int64_t lastI = sign > 0 ? std::min<int64_t>(n, int64_t(plot.bottom) - 1 - yb)
                                       : std::min<int64_t>(n, int64_t(yb) - (plot.top + 1));
        for (int64_t i = firstI; i <= lastI; ++i) {
            const int y = int(yb + sign * i);
            if (!(plot.top < y && y < plot.bottom))
                continue;
            const int k = griddraw::MulDiv(int(i), pane.m_nGradientIntensity, h);
            // Each channel falls from 255 by the shade times its multiplier and wraps at 256. A
            // shade of 100 with a multiplier of 3 gives 300 % 256 = 44, so the channel is 211.
            const COLORREF c = RGB(255 - ((k * multipliers[0]) % 256), 255 - ((k * multipliers[1]) % 256),
                                   255 - ((k * multipliers[2]) % 256));
            const Edges row(plot.left + 1, y, plot.right, y + 1);
            if (pane.m_bGradientBrushes)
                dc->fillRect(row.Pixels(), QBrush(ColorFromRef(c)));
            else
                griddraw::Fill(dc, row, ColorFromRef(c));
        }
    };
    // The base splits the pane into two fills with their own multipliers: this one runs down from
    // the base, the next one up. A side is filled only if the displayed range reaches past the
    // base there.
    if (pane.m_fDispMin < pane.m_fBase)
        rows(plot.bottom - yb + 1, +1, pane.m_gradientBelow);
    if (pane.m_fBase < pane.m_fDispMax)
        rows(yb - plot.top + 1, -1, pane.m_gradientAbove);
    dc->restore();
}

// Decides whether Draw gives the pane a value axis. A fixed minimum or maximum is enough for the
// price pane, as the range then does not come from data. In other panes a series in use is enough,
// with or without values.
bool CPlot::PaneShowsValues(int index) const
{
    const CPlotPane& pane = m_panes[index];
    // The price pane's main series is always in use: it counts once it has values.
    if (index == 0 && (!pane.m_bAutoMin || !pane.m_bAutoMax))
        return true;
    for (const CPlotSeries& s : m_series)
        if (s.m_bInUse && s.m_nPane == index && (index != 0 || s.HasPoints() || s.m_nBarCount > 0))
            return true;
    for (const CPlotMarker& m : pane.m_markers)
        if (m.m_bInUse)
            return true;
    for (const CPlotTrendline& t : pane.m_trendlines)
        if (t.m_bInUse)
            return true;
    return false;
}

void CPlot::DrawPaneFrame(QPainter* dc, int index)
{
    const CPlotPane& pane = m_panes[index];
    // Reads the pane's stored rectangle rather than m_rcPlot, so it is right for the selected
    // frames drawn after the loop too.
    const Edges& r = pane.m_rcPlot;
    // The blue of a selection is for the screen; in print a selected pane is framed like the
    // others.
    const COLORREF color = pane.m_bSelected && !m_bPrinting ? RGB(0, 0, 255) : GetSystemColours().windowText;
    dc->save();
    dc->setPen(GdiPen(griddraw::PS_SOLID, 1, ColorFromRef(color)));
    const QPoint outline[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                              {r.left, r.top}};
    griddraw::Polyline(dc, outline, 5);
    dc->restore();
}

void CPlot::DrawPaneTitle(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    // Emptied before the early returns, so that a title which is not drawn leaves no rectangle
    // from an earlier drawing behind.
    pane.m_rcTitle.SetEmpty();
    // An indicator pane is titled with its indicator's short name, which
    // its legend already writes: the name is not written twice.
    if (pane.m_strTitle.isEmpty() || LegendWrites(pane, pane.m_strTitle))
        return;
    const QSize extent = Extent(dc, pane.m_strTitle);
    if (m_rcPlot.Height() < extent.height() || m_rcPlot.Width() < extent.width() + 4)
        return;
    Edges r(4, 0, extent.width() + 4, extent.height());
    r.Offset(m_rcPlot.left, m_rcPlot.top);
    pane.m_rcTitle = r;
    COLORREF color = pane.m_crTitle;
    // A title in the pane's background colour would be invisible, so its bits are inverted: black
    // on black becomes white.
    if (color == pane.m_crBackground)
        color ^= 0xFFFFFF;
    const COLORREF previous = m_crTextNow;
    SetTextColor(color);
    Text(dc, r, pane.m_strTitle, DT::VCENTER);
    SetTextColor(previous);
}

// Reflects a rectangle within a width w. With w = 400 and no shift, 10 to 50 becomes 350 to 390;
// normalizing is needed because the reflection swaps left and right. Applied twice with the same
// arguments it gives the start back, which DrawPaneButtons relies on.
Edges CPlot::Mirrored(const Edges& r, int w, int shift)
{
    Edges m(w - r.left + shift, r.top, w - r.right + shift, r.bottom);
    m.Normalize();
    return m;
}

// Left and top are corrected last, so they win when the box is larger than the area. With w = 100,
// a box from 30 to 150 moves to -20 to 100 and then to 0 to 120: its left end stays visible.
void CPlot::PushInside(Edges& r, int w, int h)
{
    if (r.right > w)
        r.Offset(w - r.right, 0);
    if (r.bottom > h)
        r.Offset(0, h - r.bottom);
    if (r.left < 0)
        r.Offset(-r.left, 0);
    if (r.top < 0)
        r.Offset(0, -r.top);
}

// The box's rectangle is relative to the plot, and measured from the right edge if m_bRight is
// set. It is turned into left-based coordinates, pushed inside if movable, drawn, and stored back
// in its own terms.
void CPlot::DrawPaneButtons(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    CPlotLegendItem& box = pane.m_buttons;
    if (m_bPrinting || !box.m_bVisible)
        return;
    const int w = m_rcPlot.Width(), h = m_rcPlot.Height();
    Edges r = box.m_rect;
    if (box.m_bRight)
        r = Mirrored(r, w, 0);
    r.Normalize();
    if (box.m_bMovable)
        PushInside(r, w, h);

    dc->save();
    Edges d1 = r;
    d1.Offset(m_rcPlot.left, m_rcPlot.top);
    d1.Inflate(3, 1);
    if (!box.m_bTransparent)
        griddraw::Fill(dc, d1, ColorFromRef(box.m_crBackground));
    const COLORREF glyph = box.m_crText == pane.m_crBackground ? box.m_crText ^ 0xFFFFFF : box.m_crText;

    Edges d2 = r;
    d2.Offset(m_rcPlot.left, m_rcPlot.top);
    d2.Inflate(4, 2);
    // The box has three cells. The division rounds down and the third cell takes the rest: a width
    // of 50 gives cells of 16, 16 and 18.
    const int w3 = d2.Width() / 3, h2 = d2.Height() / 2;
    if (box.m_bBorder) {
        const COLORREF border = box.m_crBorder == pane.m_crBackground ? box.m_crBorder ^ 0xFFFFFF : box.m_crBorder;
        dc->setPen(GdiPen(griddraw::PS_SOLID, 1, ColorFromRef(border)));
        Line(dc, d2.left + w3, d2.top, d2.left + w3, d2.bottom);
        Line(dc, d2.left + 2 * w3, d2.top, d2.left + 2 * w3, d2.bottom);
        griddraw::Frame(dc, d2, ColorFromRef(border));
    }
    dc->setPen(GdiPen(griddraw::PS_SOLID, 1, ColorFromRef(glyph)));
    const Edges cell1(d2.left + 2, d2.top + 2, d2.left + w3 - 1, d2.bottom - 2);
    const Edges cell2(d2.left + w3 + 2, d2.top + 2, d2.left + 2 * w3 - 1, d2.bottom - 2);
    const int middle = d2.top + h2;
    auto underscore = [&] {
        if (box.m_bLinePattern)
            Line(dc, d2.left + 2, d2.bottom - 3, d2.left + w3 - 1, d2.bottom - 3);
    };
    auto framed = [&](const Edges& cell, bool withMiddle) {
        griddraw::Frame(dc, cell, ColorFromRef(glyph));
        if (withMiddle)
            Line(dc, cell.left, middle, cell.right, middle);
    };
    // The glyphs in the first two cells depend on the pane's state. State 3, the one that makes
    // Draw leave out the other panes, has the middle line in its second cell that states 1 and 2
    // lack. Further states leave both cells without a glyph.
    switch (pane.m_nState) {
    case 1:
        underscore();
        framed(cell2, false);
        break;
    case 2:
        framed(cell1, box.m_bLinePattern);
        framed(cell2, false);
        break;
    case 3:
        underscore();
        framed(cell2, true);
        break;
    default:
        break;
    }
    // The third cell holds a cross, drawn as two diagonals and independent of the pane's state.
    if (box.m_bVisibility) {
        Line(dc, d2.left + 2 * w3 + 2, d2.top + 2, d2.right - 2, d2.bottom - 2);
        Line(dc, d2.left + 2 * w3 + 2, d2.bottom - 3, d2.right - 2, d2.top + 1);
    }
    dc->restore();
    // The position corrected by PushInside is kept. A box measured from the right is mirrored
    // back, so that it stays by the right edge when the plot's width changes.
    box.m_rect = box.m_bRight ? Mirrored(r, w, 0) : r;
}

// --- the value axis --------------------------------------------------------------------------------

void CPlot::DrawValueAxis(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    const double mn = m_fMin, mx = m_fMax;
    const int H = m_rcPlot.Height();
    const double range = mx - mn;
    const double vpp = range / H;
    // Turns away an empty, reversed or NaN range before it is used as a divisor.
    if (!(vpp > 0))
        return;
    double minor = 0, major = 0;
    if (!griddraw::ValueAxisSteps(H, range, m_nFontHeight, minor, major))
        return;
    // Prices move by their last decimal: labels closer than that would name
    // prices no trade can have, and written with the price's decimals they
    // would repeat one price.
    const int priceDecimals = std::min(pane.m_nAxisDecimals, kMaxAxisDecimals);
    // A negative count means the pane sets no decimals, and the first pass finds them. With 2
    // decimals the unit is 0.01: a major step of 0.002 is raised to 0.01 and the minor step
    // becomes 0.002.
    if (priceDecimals >= 0) {
        const double unit = std::pow(10.0, -priceDecimals);
        if (major < unit) {
            major = unit;
            minor = unit / 5;
        }
    }
    // The start is a multiple of the major step at or below the minimum. Truncation goes towards
    // zero, so negative values need one step less: with steps of 5, a minimum of 7 starts at 5,
    // and -7 gives -2.4, hence -10.
    const double q = mn >= 0 ? mn / major : mn / major - 1;
    const double first = std::trunc(q) * major;
    const double top = H * vpp + mn;

    COLORREF gridColor = 0, minorColor = 0;
    pane.GetGridColors(MainSeriesEmpty(), gridColor, minorColor);
    const QPen gridPen = GdiPen(pane.m_nGridStyle, pane.m_nGridWidth, ColorFromRef(gridColor));
    const QPen minorPen = GdiPen(pane.m_nMinorGridStyle, pane.m_nMinorGridWidth, ColorFromRef(minorColor));
    const QPen tickPen = GdiPen(griddraw::PS_SOLID, 0, ColorFromRef(GetSystemColours().windowText));
    auto rowOf = [&](double v) { return ClampedPixel(m_rcPlot.bottom - (v - mn) / vpp); };

    dc->save();
    int decimals = 0;
    int position = 0;
    for (double v = first; v <= top; ++position) {
        int length = 2;
        // Every fifth step from the start counts as a major one and gets a longer tick. Its short
        // text shows the decimals it needs: 12.25 asks for two, 12.5 for one. Texts with an
        // exponent do not count.
        if (position % 5 == 0) {
            length = 4;
            char text[64];
            std::snprintf(text, sizeof(text), "%.6g", v);
            const char* dot = std::strchr(text, '.');
            if (!std::strchr(text, 'e') && dot)
                decimals = std::max(decimals, int(std::strlen(dot + 1)));
        }
        // Steps at or below the minimum are counted but not drawn. The count has to include them,
        // or the long ticks would drift away from the major steps.
        if (v > mn) {
            const int y = rowOf(v);
            dc->setPen(tickPen);
            if (m_bLeftAxis)
                Line(dc, m_rcPlot.left, y, m_rcPlot.left - length, y);
            if (m_bRightAxis)
                Line(dc, m_rcPlot.right, y, m_rcPlot.right + length, y);
            if (pane.m_bMinorGrid) {
                dc->setPen(minorPen);
                Line(dc, m_rcPlot.left + 1, y, m_rcPlot.right - 1, y);
            }
        }
        // A step too small to change the double would leave the loop running for ever. The second
        // pass has the same guard.
        const double next = v + minor;
        if (next == v)
            break;
        v = next;
    }

    // The pane's own decimals take precedence over those found in the first pass.
    if (priceDecimals >= 0)
        decimals = priceDecimals;
    const int fh = m_nFontHeight;
    // The right axis' labels leave the rows of the pane's last-value tags
    // to them: no text lies on another.
    std::vector<Edges> tags;
    if (m_bRightAxis) {
        for (int slot = 0; slot < kSlots; ++slot) {
            Edges box;
            float last = 0;
            QString text;
            if (m_series[slot].m_nPane == index && LastValueTag(dc, slot, box, last, text))
                tags.push_back(box);
        }
    }
    auto clearOfTags = [&tags](int top, int bottom) {
        // Touching is not overlapping: a label on rows 100 to 112 and a tag from 112 to 124 may
        // both stand.
        return std::none_of(tags.begin(), tags.end(),
                            [&](const Edges& tag) { return top < tag.bottom && tag.top < bottom; });
    };
    SetBkMode(dc, false);
    dc->setPen(gridPen);
    for (double v = first; v <= top;) {
        // Values on the lower or upper edge get neither line nor label, as the frame runs there.
        if (v > mn && v < top) {
            const int y = rowOf(v);
            if (pane.m_bGrid)
                Line(dc, m_rcPlot.left + 1, y, m_rcPlot.right - 1, y);
            const QString label = ValueAxisLabel(v, decimals);
            // A label has to fit within the plot's height as a whole, so that it does not reach
            // into a neighbouring pane or the time axis.
            if (y - fh / 2 >= m_rcPlot.top && y + fh / 2 <= m_rcPlot.bottom) {
                if (m_bLeftAxis)
                    Text(dc, Edges(m_rcInner.left, y - fh / 2, m_rcPlot.left - 5, y + fh / 2), label,
                         DT::RIGHT | DT::BOTTOM);
                if (m_bRightAxis && clearOfTags(y - fh / 2, y + fh / 2))
                    Text(dc, Edges(m_rcPlot.right + 5, y - fh / 2, m_rcInner.right, y + fh / 2), label, DT::BOTTOM);
            }
        }
        const double next = v + major;
        if (next == v)
            break;
        v = next;
    }
    dc->restore();
    SetBkMode(dc, true);
}

// --- the time axis ---------------------------------------------------------------------------------

QString CPlot::TimeAxisText(int64_t time, bool seconds) const
{
    // The slot's trade times as its table cells show them: the same clock
    // difference, time zone mode and hours.
    TableTimeSettings t;
    // Without a slot the default settings apply.
    if (m_pSlot)
        t = m_pSlot->TimeSettings();
    return seconds ? ShownTimeText(t, time) : ShownHourMinuteText(t, time);
}

// What the number means depends on the compression: with 'X' it is a time, otherwise the index of
// a bar in the main series, whose date is then written. An index outside the bars gives an empty
// text.
QString CPlot::FormatTimeLabel(int32_t time) const
{
    if (m_cCompression == 'X')
        return TimeAxisText(time, true);
    const CPlotSeries& main = m_series[0];
    if (time < 0 || time >= main.m_nBarCount)
        return QString();
    const BAR& bar = main.m_bars[time];
    return FormatOleDateAs(bar.date, bar.dateStatus, m_cCompression == 'I' ? "%H:%M:%S" : "%d.%m.%Y");
}

// Works in one of two ways. 'X' and 'Z' place labels at regular times, walking left from the end
// of the range; 'D', 'W', 'M', 'Q' and 'Y' walk the bars and mark where the calendar date changes.
// Other codes get neither axis nor vertical grid.
void CPlot::DrawTimeAxis(QPainter* dc, int index)
{
    CPlotPane& pane = m_panes[index];
    const char code = m_cCompression;
    const bool secondsMode = code == 'X';
    const bool daysMode = code == 'Z';
    const bool indexMode = code == 'D' || code == 'W' || code == 'M' || code == 'Q' || code == 'Y';
    if (!secondsMode && !daysMode && !indexMode)
        return;

    COLORREF gridColor = 0, minorColor = 0;
    pane.GetGridColors(MainSeriesEmpty(), gridColor, minorColor);
    const QPen gridPen = GdiPen(pane.m_nGridStyle, pane.m_nGridWidth, ColorFromRef(gridColor));
    const QPen minorPen = GdiPen(pane.m_nMinorGridStyle, pane.m_nMinorGridWidth, ColorFromRef(minorColor));
    const QPen tickPen = GdiPen(griddraw::PS_SOLID, 0, ColorFromRef(GetSystemColours().windowText));
    const Edges plot = m_rcPlot;
    const int fh = m_nFontHeight;

    dc->save();
    SetBkMode(dc, false);
    // Ticks need the pane's time axis, but grid lines do not: a pane without the axis still shows
    // the vertical grid.
    auto tick = [&](int x, int length) {
        if (!m_bTimeAxis)
            return;
        dc->setPen(tickPen);
        Line(dc, x, plot.bottom, x, plot.bottom + length);
    };
    auto gridLine = [&](int x, const QPen& pen) {
        dc->setPen(pen);
        Line(dc, x, plot.top + 1, x, plot.bottom);
    };

    if (secondsMode || daysMode) {
        double scale = m_dSecPerPixel;
        if (daysMode) {
            const int64_t days = LocalMidnight(m_nEnd) - LocalMidnight(m_nStart) + 1;
            scale = plot.Width() > 0 ? double(days) / plot.Width() : 0;
            if (!(scale > 0))
                scale = 0.000001;
        }
        auto xOf = [&](int64_t t) {
            // Both forms measure from the right edge, where the end of the range lies. At 6
            // seconds per pixel, a time 600 seconds before the end stands 100 pixels to the left.
            const double x = daysMode ? plot.right - (double(m_nEnd) - t) / scale : (double(t) - m_nEnd) / scale + plot.right;
            return ClampedPixel(x);
        };
        bool withSeconds = m_nTimeStep < 10;
        int64_t l = m_nTimeStep;
        int64_t m = l * m_nLabelSteps;
        // Both steps have to be positive, as they serve as divisors and as the stride of the loops
        // below.
        bool labelled = l > 0 && m > 0;
        if (secondsMode && labelled && m <= 86400 && plot.Width() > 0 && m / scale > plot.Width() / 2.0) {
            // A range fitted to the data can be far narrower than the zoom's
            // pitch: the pitch follows the scale, so that the axis still
            // carries labels (and seconds in them where the pitch needs them).
            static const int64_t kPitches[][2] = {{1, 1},       {2, 1},       {5, 1},       {10, 5},      {15, 5},
                                                  {30, 10},     {60, 10},     {120, 30},    {300, 60},    {600, 120},
                                                  {900, 300},   {1800, 300},  {3600, 600},  {7200, 1800}, {10800, 3600},
                                                  {21600, 3600}, {43200, 7200}};
            const int wide = Extent(dc, QStringLiteral(" 00:00:00 ")).width();
            for (const auto& pitch : kPitches) {
                // Takes the first pitch wide enough for a label. At 0.1 seconds per pixel and a
                // label width of 60, the pitches 1, 2 and 5 give 10, 20 and 50 pixels; 10 gives
                // 100 and is taken, with ticks every 5 seconds and seconds in the text.
                if (pitch[0] / scale >= wide && pitch[0] < m) {
                    m = pitch[0];
                    l = pitch[1];
                    withSeconds = m % 60 != 0 || withSeconds;
                    break;
                }
            }
        }
        const QString sample = daysMode ? QStringLiteral(" 20.07 ")
                               : withSeconds ? QStringLiteral(" 00:00:00 ")
                                             : QStringLiteral(" 00:00 ");
        const int w = Extent(dc, sample).width();
        // Doubles the pitch until a label fits. At 6 seconds per pixel and a width of 40, a pitch
        // of 60 grows to 120 and then 240, which is 40 pixels. The tick step doubles along, so the
        // number of ticks per label stays the same.
        while (labelled && std::trunc(m / scale) < w) {
            // A pitch this wide labels nothing any more.
            if (m >= kPitchLimit / 2) {
                labelled = false;
                break;
            }
            m *= 2;
            l *= 2;
        }
        // An empty plot (no security chosen, or none of its trades yet) has
        // no times to name: its range is no one's day, so its axis is not
        // labelled (as bar positions are not without bars).
        const bool named = m_bTimeAxis && (m_series[0].HasPoints() || m_series[0].m_nBarCount > 0);
        if (labelled) {
            // Labels stand at the whole minutes and hours of the clock the
            // times are shown in, where the price bars begin too.
            const int64_t phase = daysMode ? 0 : m_series[0].m_nBarPhase;
            auto wholeOf = [phase](int64_t t, int64_t step) {
                // The remainder of a negative number is negative in C++, so it is moved into the
                // range from 0 to step - 1. A time is whole when this gives 0: with a phase of
                // 1800 and hourly steps, 5400 is whole.
                const int64_t r = (t - phase) % step;
                return r < 0 ? r + step : r;
            };
            // The first whole time after the end of the range: with an end of 1000, a pitch of 300
            // and no phase it is 1200. Both passes start here and skip what lies right of the
            // plot.
            const int64_t T = int64_t(m_nEnd) + (m - wholeOf(m_nEnd, m));
            // A pass ends at the left edge, or after more ticks than a screen holds.
            constexpr int kMaxTicks = 1 << 20;
            int ticks = 0;
            for (int64_t t = T; ticks < kMaxTicks; t -= l, ++ticks) {
                const int x = xOf(t);
                if (x < plot.left)
                    break;
                if (x > plot.right)
                    continue;
                // The tick step divides the label pitch, so the walk meets each labelled time
                // exactly and gives it the longer tick.
                tick(x, wholeOf(t, m) == 0 ? 4 : 2);
                if (pane.m_bMinorGrid && plot.left < x && x < plot.right)
                    gridLine(x, minorPen);
            }
            ticks = 0;
            // The labels have a pass of their own, after the minor lines, so that the major grid
            // lines lie over those.
            for (int64_t t = T; ticks < kMaxTicks; t -= m, ++ticks) {
                const int x = xOf(t);
                if (x < plot.left)
                    break;
                if (x > plot.right)
                    continue;
                if (pane.m_bGrid)
                    gridLine(x, gridPen);
                // Grid lines and ticks are still drawn here; just the text is left out.
                if (!named)
                    continue;
                const QString label = daysMode ? FormatLocalTime(t, "%d.%m") : TimeAxisText(t, withSeconds);
                const QSize e = Extent(dc, label);
                const Edges box(x - e.width() / 2 - 1, fh + plot.bottom - e.height() + 5, x + e.width() / 2 + 1,
                                fh + plot.bottom + 5);
                // A label the edge would cut reads as another time (":50"
                // of 09:50): one that does not fit is not drawn.
                if (box.left < m_rcInner.left || box.right > m_rcInner.right)
                    continue;
                Text(dc, box, label, DT::CENTER | DT::BOTTOM);
            }
        }
    } else {
        // The factor is the number of trading days in a bar, which puts all five codes on one
        // scale. Weekly bars 10 pixels wide at a font height of 13 give 0.1 * 5 = 0.5, the range
        // where months are labelled.
        const double factor = code == 'D' ? 1 : code == 'W' ? 5 : code == 'M' ? 22 : code == 'Q' ? 66 : 264;
        // Bars per pixel in units of the screen's pixel: a printed axis with
        // its larger unit takes the labels a screen of its size would show.
        const double g = m_dSecPerPixel * factor * std::max(m_nFontHeight, 1) / 13.0;
        const CPlotSeries& main = m_series[0];
        int rightEdge = 0;
        int prevYear = -1, prevMonth = -1, prevDay = -1;   // an invalid date's parts are -1
        int c = 0;
        // Past 300 on that scale the loop does not run, and the axis stays without marks.
        for (int32_t i = 0; i < main.m_nBarCount && g < 300; ++i) {
            const BAR& bar = main.m_bars[i];
            int year, month, day;
            OleDayParts(bar.date, bar.dateStatus, year, month, day);
            const int x = PixelX(bar.start);
            // Leaving the loop here relies on the bars lying in order from left to right.
            if (x > plot.right)
                break;
            // Bars left of the plot still record their date. Otherwise the first visible bar would
            // be compared with nothing and be marked as a new year wherever the view begins.
            if (x < plot.left) {
                prevYear = year, prevMonth = month, prevDay = day;
                continue;
            }
            const bool yearChange = year != prevYear;
            const bool monthChange = month != prevMonth;
            const bool dayChange = day != prevDay;
            bool major = false, minorLine = false, candidate = false, label = false;
            QString text;
            bool longTick = false;
            auto yearText = [&] { return FormatOleDateAs(bar.date, bar.dateStatus, "%Y"); };
            // The finest scale marks each new day. The label is the day of the month, or the
            // month's name where the month changes.
            if (g < 0.06) {
                const bool sameMonth = !monthChange && !yearChange;
                text = sameMonth ? FormatOleDateAs(bar.date, bar.dateStatus, "%d")
                                 : FormatOleDateAs(bar.date, bar.dateStatus, "%b");
                longTick = !sameMonth;
                major = monthChange || yearChange;
                minorLine = candidate = dayChange || monthChange || yearChange;
                if (g < 0.03) {
                    label = candidate;
                } else if (candidate) {
                    // From 0.03 upwards every second day is labelled, counted anew from each
                    // month's start so that the month's name itself is kept.
                    c = (monthChange || yearChange) ? 0 : c + 1;
                    label = c % 2 == 0;
                }
            } else if (g < 1) {
                if (!yearChange) {
                    text = FormatOleDateAs(bar.date, bar.dateStatus, "%b");
                    // Close to the upper end of this range a month's name no longer fits, and its
                    // first letter stands for it.
                    if (g >= 0.8)
                        text = text.left(1);
                } else {
                    text = yearText();
                }
                longTick = true;
                major = yearChange;
                minorLine = candidate = label = monthChange || yearChange;
            } else if (g < 10) {
                text = yearChange ? yearText() : QString();
                longTick = yearChange;
                major = yearChange;
                const bool change = monthChange || yearChange;
                // Years alone are labelled in this range. Months still get ticks, from 5 upwards
                // just the odd ones, so that January keeps its mark.
                minorLine = candidate = g < 5 ? change : change && month % 2 == 1;
                label = yearChange;
            } else {
                // The label distance in years grows with the scale: 2, then 10 from 20, 20 from 50
                // and 50 from 100. At 30, for example, 1990 and 2000 are labelled and 1995 is not.
                int every = 2;
                if (g >= 100)
                    every = 50;
                else if (g >= 50)
                    every = 20;
                else if (g >= 20)
                    every = 10;
                const bool labelled = yearChange && year >= 0 && year % every == 0;
                text = labelled ? yearText() : QString();
                longTick = labelled;
                major = labelled;
                label = labelled;
                // Ticks are closer than labels: every year below 50, the even years below 100,
                // every tenth year beyond.
                if (g < 50)
                    minorLine = candidate = yearChange;
                else if (g < 100)
                    minorLine = candidate = yearChange && year % 2 == 0;
                else
                    minorLine = candidate = yearChange && year % 10 == 0;
            }
            // One line at most is drawn per bar. With the major grid off, a major position falls
            // back to the minor line if that grid is on.
            if (major && pane.m_bGrid)
                gridLine(x, gridPen);
            else if (minorLine && pane.m_bMinorGrid)
                gridLine(x, minorPen);
            if (candidate && m_bTimeAxis) {
                tick(x, longTick ? 4 : 2);
                if (label && !text.isEmpty()) {
                    const QSize e = Extent(dc, text);
                    const Edges r(x - e.width() / 2, fh + plot.bottom - e.height() + 5, x + e.width() / 2,
                                  fh + plot.bottom + 5);
                    // A label that would touch the one before it is dropped rather than moved, and
                    // rightEdge stays as it is, so the next label is again measured against the
                    // last one drawn.
                    if (rightEdge < r.left) {
                        Text(dc, r, text, DT::CENTER | DT::BOTTOM);
                        rightEdge = r.right;
                    }
                }
            }
            prevYear = year, prevMonth = month, prevDay = day;
        }
    }
    dc->restore();
    SetBkMode(dc, true);
}
