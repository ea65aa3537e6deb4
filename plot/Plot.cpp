/*
 * Holds the state of the plot window and does its arithmetic: colours, value scales, the visible
 * time range, and the conversions between pixels, times and values. Data enters through
 * AppendValue, which passes it to a series slot and may move the time range. AutoScalePane turns
 * the values of a pane's series, markers and trend lines into the displayed range that YToValue
 * and ValueToPointD read. Horizontal positions rest on m_nEnd and m_dSecPerPixel, which all panes
 * share, so the scale must stay above zero. Paint events refresh the drawing area and font first
 * and then hand over to Draw.
 */
#include "plot/Plot.h"

#include "controls/MemDC2.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

// --- panes ---------------------------------------------------------------------

CPlotPane::CPlotPane()
    : m_crText(GetSystemColours().windowText),
      m_crBackground(GetSystemColours().window),
      m_crGrid(GetSystemColours().buttonFace)
{
    for (int i = 0; i < 16; ++i) {
        m_markers[i].m_nIndex = i;
        m_trendlines[i].m_nIndex = i;
    }
}

// Markers and trend lines are only marked free: their values, colours and selection stay, and so
// do the pane's scale and display settings.
void CPlotPane::Reset()
{
    m_nState = 1;
    m_strTitle.clear();
    for (int i = 0; i < 16; ++i) {
        m_markers[i].m_bInUse = false;
        m_trendlines[i].m_bInUse = false;
    }
}

void CPlotPane::SetMarkerSelected(int marker, bool selected)
{
    if (marker >= 0 && marker < 16)
        m_markers[marker].m_bSelected = selected;
}

double CPlotPane::RoundValue(double value) const
{
    if (value == 0)
        return 0;
    // With precision -2, a is 100 and 1.234 becomes 1.23. With precision 2, u is 100 and 1250
    // becomes 1300. Each branch uses a power of ten of at least 1, so no inexact fraction such as
    // 0.01 enters the calculation.
    if (m_nPrecision < 0) {
        const double a = std::pow(10.0, -m_nPrecision);
        return std::round(a * value) / a;
    }
    const double u = std::pow(10.0, m_nPrecision);
    return std::round(value / u) * u;
}

namespace {

// Green counts three times as much as red or blue. The weights add up to 5, so the result stays
// within 0..255 and can be compared with 128.
int Brightness(COLORREF c)
{
    return (GetRValue(c) + 3 * GetGValue(c) + GetBValue(c)) / 5;
}

// Each channel moved towards the middle by the amount.
COLORREF TowardsMiddle(COLORREF c, int amount)
{
    // With an amount of 64, white (255) becomes 191 and black (0) becomes 64, so the result stands
    // out from either. A channel cannot leave 0..255 while the amount is at most 128.
    auto channel = [amount](int v) { return v < 128 ? v + amount : v - amount; };
    return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

} // namespace

// A colour set explicitly wins. The automatic one is white on a dark background and black on a
// light one, but with a gradient fill and data in the main series the plain background no longer
// decides, and the system's text colour is used.
COLORREF CPlotPane::GetTextColor(bool mainSeriesEmpty) const
{
    if (m_crText != kAutomaticColour)
        return m_crText;
    if (!m_bGradientFill || mainSeriesEmpty)
        return Brightness(m_crBackground) < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return GetSystemColours().windowText;
}

// The minor grid moves half as far from the background as the grid, which keeps it fainter: on
// white the channels are 223 against 191.
void CPlotPane::GetGridColors(bool mainSeriesEmpty, COLORREF& grid, COLORREF& minorGrid) const
{
    const bool fromBackground = !m_bGradientFill || mainSeriesEmpty;
    grid = m_crGrid != kAutomaticColour ? m_crGrid
           : fromBackground             ? TowardsMiddle(m_crBackground, 64)
                                        : GetSystemColours().buttonFace;
    minorGrid = m_crMinorGrid != kAutomaticColour ? m_crMinorGrid
                : fromBackground                  ? TowardsMiddle(m_crBackground, 32)
                                                  : RGB(224, 224, 224);
}

// --- the window --------------------------------------------------------------------

CPlot::CPlot(QWidget* owner) : QWidget(nullptr), m_crBackground(GetSystemColours().window), m_pOwner(owner)
{
    for (int i = 0; i < kSlots; ++i)
        m_series[i].m_nIndex = i;
    for (int i = 0; i < kPanes; ++i)
        m_panes[i].m_nIndex = i;
    for (int i = 0; i < 16; ++i)
        m_timeMarkers[i].m_nIndex = i;
    m_pointBuffer.resize(kPointBufferStep);
    // Qt does not erase the widget before a paint event with this attribute, so the painting has
    // to cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPlot::~CPlot() = default;

QFont CPlot::PaintFont()
{
    // One face everywhere, so that every machine paints the same pixels.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Returns 0 without a parent and changes nothing then; otherwise 1. The tooltip counts as ready
// from here on but shows only once ActivateTooltip has switched it on.
int CPlot::Create(uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return 0;
    m_bEdge = (style & WS_BORDER) != 0;
    // Setting a parent hides a Qt widget, so the window appears only through the explicit show()
    // below, when WS_VISIBLE is given.
    setParent(parent);
    setObjectName(QStringLiteral("ctl%1").arg(id));
    setGeometry(rect);
    m_rcDraw = Edges(0, 0, rect.width(), std::max(rect.height(), 50));
    m_font = parent->font();
    m_bTooltipReady = true;
    setToolTipDuration(32767);
    if (style & WS_VISIBLE)
        show();
    return 1;
}

void CPlot::Reposition(const QRect& rect)
{
    m_rcDraw = Edges(0, 0, rect.width(), rect.height());
    setGeometry(rect);
    update();
}

void CPlot::ActivateTooltip(bool active)
{
    m_bTooltipActive = active;
    if (!active)
        QToolTip::hideText();
}

void CPlot::SetTooltipText(const QString& text)
{
    m_strTooltip = text;
    // A tip on show follows its text.
    if (m_bTooltipActive && QToolTip::isVisible() && underMouse())
        QToolTip::showText(QCursor::pos(), text, this);
}

bool CPlot::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (m_bTooltipReady && m_bTooltipActive && !m_strTooltip.isEmpty())
            QToolTip::showText(help->globalPos(), m_strTooltip, this);
        else
            QToolTip::hideText();
        // The event is reported as handled even when no tip is shown, so the base class does not
        // look for a tip of its own.
        return true;
    }
    return QWidget::event(e);
}

void CPlot::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    CMemDC2 dc(&painter, e->rect());
    // The drawing area is taken from the widget at each paint, which replaces whatever Create or
    // Reposition left there. The minimum height of 50 applies here again, since Reposition does
    // not enforce it.
    m_rcDraw = Edges::FromPixels(rect());
    m_rcDraw.bottom = std::max(m_rcDraw.bottom, 50);
    m_font = PaintFont();
    m_nFontHeight = 13;
    Draw(dc.Painter());
}

// --- panes, markers, trend lines --------------------------------------------------------

CPlotPane* CPlot::GetPane(int pane)
{
    return pane >= 0 && pane < kPanes ? &m_panes[pane] : nullptr;
}

CPlotMarker* CPlot::GetMarker(int pane, int marker)
{
    return pane >= 0 && pane < kPanes && marker >= 0 && marker < 16 ? &m_panes[pane].m_markers[marker] : nullptr;
}

CPlotTrendline* CPlot::GetTrendline(int pane, int line)
{
    return pane >= 0 && pane < kPanes && line >= 0 && line < 16 ? &m_panes[pane].m_trendlines[line] : nullptr;
}

CPlotTimeMarker* CPlot::GetTimeMarker(int marker)
{
    return marker >= 0 && marker < 16 ? &m_timeMarkers[marker] : nullptr;
}

void CPlot::SetMarkerUsed(int pane, int marker, bool used)
{
    if (CPlotMarker* m = GetMarker(pane, marker))
        m->m_bInUse = used;
}

// Works in three steps: the range of all data in the pane, optionally narrowed to the data in the
// visible time range, then the margins. Hidden or unused series do not count. The first range is
// kept in m_fDataMin and m_fDataMax even when the narrowed one is displayed.
void CPlot::AutoScalePane(int index)
{
    CPlotPane* pane = GetPane(index);
    if (!pane)
        return;
    // Without a counted series the range starts as 0..0, so markers and trend lines then widen it
    // from zero.
    float lo = 0, hi = 0;
    bool first = true;
    for (const CPlotSeries& s : m_series) {
        if (!s.m_bInUse || !s.m_bVisible || s.m_nPane != index)
            continue;
        float a = s.m_fMin, b = s.m_fMax;
        // The points carry the closes; the wicks drawn reach further.
        float low = 0, high = 0;
        if (DrawnBarRange(s, false, low, high)) {
            a = s.HasPoints() ? std::min(a, low) : low;
            b = s.HasPoints() ? std::max(b, high) : high;
        }
        if (first) {
            lo = a;
            hi = b;
            first = false;
        } else {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    for (const CPlotMarker& m : pane->m_markers) {
        if (m.m_bInUse && m.m_bVisible) {
            lo = std::min(lo, m.m_fValue);
            hi = std::max(hi, m.m_fValue);
        }
    }
    for (const CPlotTrendline& t : pane->m_trendlines) {
        if (!t.m_bInUse)
            continue;
        // An automatic channel runs beside its line, so each end of the line reaches up and down
        // by the channel's offsets. A symmetric channel uses the larger offset on both sides: 2 up
        // and 3 down count as 3 and 3.
        double up = 0, down = 0;
        if (t.m_bAutoChannel) {
            up = t.m_dChannelUp;
            down = t.m_dChannelDown;
            if (t.m_bSymmChannel)
                up = down = std::max(up, down);
        }
        for (const float v : {t.m_v1.value, t.m_v2.value}) {
            lo = std::min(lo, float(v - down));
            hi = std::max(hi, float(v + up));
        }
    }
    pane->m_fDataMin = lo;
    pane->m_fDataMax = hi;

    // The visible series values replace the full range, so markers and trend lines no longer widen
    // the scale here. If no series has a value in the time range, the full range stays in force.
    if (pane->m_bAutoScaleY) {
        bool found = false;
        for (const CPlotSeries& s : m_series) {
            if (!s.m_bInUse || !s.m_bVisible || s.m_nPane != index)
                continue;
            float a = 0, b = 0;
            bool any = s.GetValueRange(a, b, m_nStart, m_nEnd);
            float low = 0, high = 0;
            if (DrawnBarRange(s, true, low, high)) {
                a = any ? std::min(a, low) : low;
                b = any ? std::max(b, high) : high;
                any = true;
            }
            if (!any)
                continue;
            if (!found) {
                lo = a;
                hi = b;
                found = true;
            } else {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
    }

    double mn = lo, mx = hi;
    if (lo >= hi)
        mn = hi;
    const double r = mx - mn;
    const double d = double(pane->m_fDataMax) - double(pane->m_fDataMin);
    // Each automatic end gets a margin of a twentieth of the range: 100..200 is displayed as
    // 95..205. A flat range borrows the margin from the full data range, so a visible 50 within
    // data of 0..100 gives 45..55; if that is flat too, the margin is 1. A fixed end is taken as
    // it is.
    const double newMin = !pane->m_bAutoMin ? pane->m_fFixedMin : r != 0 ? mn - r / 20 : d != 0 ? mn - d / 20 : mn - 1;
    const double newMax = !pane->m_bAutoMax ? pane->m_fFixedMax : r != 0 ? mx + r / 20 : d != 0 ? mx + d / 20 : mx + 1;
    pane->m_fDispMin = float(newMin);
    pane->m_fDispMax = float(newMax);
    // The plot's own range follows the pane scaled last. PixelY measures from m_fMin, so it has to
    // match the pane being drawn.
    m_fMin = pane->m_fDispMin;
    m_fMax = pane->m_fDispMax;
}

bool CPlot::DrawnBarRange(const CPlotSeries& s, bool visibleOnly, float& low, float& high) const
{
    if (s.m_nBarStyle != 2 && s.m_nBarStyle != 3)
        return false;
    int32_t first = 0, count = s.m_nBarCount;
    if (visibleOnly)
        VisibleBars(s, first, count);
    const int64_t interval = s.Interval();
    bool any = false;
    for (int32_t i = first; i < first + count; ++i) {
        // A bar counts if it overlaps the visible range, even when it starts before it. The sum is
        // made in 64 bits so that a start near the largest time does not overflow.
        const BAR& b = s.m_bars[i];
        // Seconds bars are all walked: those outside the range are not drawn.
        if (visibleOnly && m_cCompression == 'X' && (int64_t(b.start) + interval <= m_nStart || b.start > m_nEnd))
            continue;
        // A bar whose low or high equals the series' empty value is skipped, as that value would
        // otherwise distort the scale.
        if (b.low == s.m_fEmpty || b.high == s.m_fEmpty)
            continue;
        low = any ? std::min(low, b.low) : b.low;
        high = any ? std::max(high, b.high) : b.high;
        any = true;
    }
    return any;
}

// --- the time range ---------------------------------------------------------------------

void CPlot::SetTimeRange(int32_t start, int32_t end, bool keepScale)
{
    m_nStart = start;
    m_nEnd = end;
    // The scale is the span divided by the plot's width: 0..600 over 300 pixels gives 2 seconds
    // per pixel. With keepScale only the range moves.
    if (!keepScale) {
        const int width = m_rcPlot.right - m_rcPlot.left;
        // Before the first layout there is no width: the next draw sets the scale.
        if (width > 0)
            m_dSecPerPixel = (double(end) - double(start)) / width;
        // Conversions divide by the scale, so an empty or reversed range gets a tiny positive one.
        // The negated test catches NaN as well.
        if (!(m_dSecPerPixel > 0))
            m_dSecPerPixel = 0.000001;
    }
}

void CPlot::GetTimeRange(int32_t& start, int32_t& end) const
{
    start = m_nStart;
    end = m_nEnd;
}

// Codes -2 to 9 select the twelve entries of both tables, hence the offset of 2: code 0 gives step
// 5 with 6 label steps. Other codes change nothing.
void CPlot::SetTimeZoom(int code)
{
    static const int steps[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1200, 1800, 3600};
    static const int labels[] = {10, 5, 6, 6, 10, 10, 10, 6, 6, 6, 6, 6};
    if (code < -2 || code > 9)
        return;
    SetTimeStep(steps[code + 2], labels[code + 2]);
}

void CPlot::SetTimeStep(int step, int labelSteps)
{
    // The end of the range stays and the start moves. Step 60 shows 3600 seconds at bar spacing 1
    // and 720 at spacing 5. The 64-bit arithmetic and the clamp keep a start near the limits from
    // wrapping around.
    const int64_t span = int64_t(step) * 60 / std::max(m_nBarSpacing, 1);
    m_nStart = int32_t(std::clamp<int64_t>(int64_t(m_nEnd) - span, INT32_MIN, INT32_MAX));
    const int width = m_rcPlot.right - m_rcPlot.left;
    m_dSecPerPixel = width > 0 ? double(span) / width : 0;
    if (!(m_dSecPerPixel > 0))
        m_dSecPerPixel = 0.000001;
    m_nTimeStep = step;
    m_nLabelSteps = labelSteps;
}

void CPlot::ClearData()
{
    for (CPlotSeries& s : m_series)
        s.Clear();
    m_fMin = m_fMax = 0;
    // An end of 600 is what AppendValue takes as the sign of an empty plot, so the two must agree.
    SetTimeRange(0, 600, true);
}

// The bounds are input as well as output: when the main series has no points, markers and trend
// lines widen the values the caller passed in. With nothing to measure they stay unchanged and the
// result is false.
bool CPlot::GetDataTimeBounds(int32_t& first, int32_t& last) const
{
    const CPlotSeries& main = m_series[0];
    int64_t lo = first, hi = last;
    bool any = false;
    if (main.HasPoints()) {
        // m_nEnd of a series is one past its last point. The right barrier is added in 64 bits and
        // the result clamped at the end, and for time bars the lower bound goes back to the start
        // of the first point's bar.
        lo = main.m_points[main.m_nFirst].time;
        hi = int64_t(main.m_points[main.m_nEnd - 1].time) + m_nRightBarrier;
        if (m_cCompression == 'X' && main.m_nBarInterval > 0)
            lo = main.BarStartOf(lo);
        any = true;
    }
    auto widen = [&](int64_t t) {
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        any = true;
    };
    for (const CPlotTimeMarker& m : m_timeMarkers) {
        if (m.m_bInUse)
            widen(m.m_nTime);
    }
    for (const CPlotPane& pane : m_panes) {
        if (!pane.m_bInUse)
            continue;
        for (const CPlotTrendline& t : pane.m_trendlines) {
            if (t.m_bInUse) {
                widen(t.m_v1.time);
                widen(t.m_v2.time);
            }
        }
    }
    first = int32_t(std::clamp<int64_t>(lo, INT32_MIN, INT32_MAX));
    last = int32_t(std::clamp<int64_t>(hi, INT32_MIN, INT32_MAX));
    return any;
}

bool CPlot::GetSeriesTimeBounds(int slot, int32_t& first, int32_t& last) const
{
    if (slot < 0 || slot >= kSlots || !m_series[slot].HasPoints())
        return false;
    const CPlotSeries& s = m_series[slot];
    first = s.m_points[s.m_nFirst].time;
    last = s.m_points[s.m_nEnd - 1].time;
    return true;
}

int CPlot::GetRightGapPixels() const
{
    const CPlotSeries& main = m_series[0];
    if (!main.HasPoints())
        return 0;
    // With the range ending at 600, the last point at 540 and 2 seconds per pixel, the gap is 30.
    // It is negative when the last point lies beyond the range. Clamping comes before the
    // conversion to int, which is undefined for values out of range.
    const double gap = (double(m_nEnd) - main.m_points[main.m_nEnd - 1].time) / m_dSecPerPixel;
    return int(std::clamp(std::trunc(gap), double(INT_MIN), double(INT_MAX)));
}

// --- series --------------------------------------------------------------------------------

void CPlot::SetTimeframe(int code)
{
    for (CPlotSeries& s : m_series)
        s.SetTimeframe(code);
}

void CPlot::SetBarPhase(int64_t phase)
{
    for (CPlotSeries& s : m_series)
        s.m_nBarPhase = phase;
}

// Returns the previous code so that a caller can put it back. Only the settings change here; no
// bars are rebuilt.
char CPlot::SetCompression(char code, int32_t parameter)
{
    const char previous = m_cCompression;
    m_cCompression = code;
    m_nCompressionParam = parameter;
    for (CPlotSeries& s : m_series) {
        s.m_cCompression = code;
        s.m_nCompressionParam = parameter;
    }
    return previous;
}

int32_t CPlot::SetBarInterval(int32_t n)
{
    const int32_t previous = m_nBarSpacing;
    // SetTimeStep divides by the spacing, so it is kept at 1 or more.
    m_nBarSpacing = std::max(n, 1);
    for (CPlotSeries& s : m_series)
        s.m_nBarSpacing = m_nBarSpacing;
    return previous;
}

void CPlot::RebuildSeriesBars(int slot, bool unitWeight)
{
    if (slot >= 0 && slot < kSlots)
        m_series[slot].RebuildBars(unitWeight);
}

void CPlot::AppendValue(int slot, const _VALUE& point)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_series[slot].AppendValue(point);
    // An empty plot shows 0..600: the first data moves it even without scrolling.
    if ((m_bAutoScrollX || m_nEnd == 600) && point.time > m_nEnd) {
        // Start and end move by the same amount, which keeps the span and the scale: 0..600
        // becomes 400..1000 for a point at 1000.
        const int64_t shift = int64_t(point.time) - m_nEnd;
        m_nEnd = point.time;
        m_nStart = int32_t(std::clamp<int64_t>(m_nStart + shift, INT32_MIN, INT32_MAX));
    }
}

// --- pixels, times and values -------------------------------------------------------------

int32_t CPlot::XToTime(int x) const
{
    // The added 1 makes a column stand for the time at its right edge. With left 0, width 300 and
    // a range of 0..600, column 299 gives 600 and column 0 gives 2.
    const double t = std::trunc((double(x) - m_rcPlot.left + 1) * m_dSecPerPixel) + m_nStart;
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

double CPlot::YToValue(int pane, int y) const
{
    if (pane < 0 || pane >= kPanes || !m_panes[pane].m_bInUse)
        return 0;
    const CPlotPane& p = m_panes[pane];
    const int h = p.m_rcPlot.bottom - p.m_rcPlot.top;
    if (h < 1)
        return p.m_fDispMin;
    // The bottom edge is the displayed minimum and rows count upwards from it: in a pane of rows
    // 0..100 showing 0..50, row 40 gives 30. ValueToPointD reverses this.
    return double(p.m_rcPlot.bottom - y) * (double(p.m_fDispMax) - p.m_fDispMin) / h + p.m_fDispMin;
}

// Columns are measured back from the right edge, where m_nEnd stands. An unused pane, one without
// height or one whose range is not positive gives (0, 0), which a caller cannot tell from a real
// point there.
QPoint CPlot::ValueToPointD(int pane, double time, double value) const
{
    if (pane < 0 || pane >= kPanes || !m_panes[pane].m_bInUse)
        return QPoint(0, 0);
    const CPlotPane& p = m_panes[pane];
    const int h = p.m_rcPlot.bottom - p.m_rcPlot.top;
    if (h == 0)
        return QPoint(0, 0);
    const double vpp = (double(p.m_fDispMax) - p.m_fDispMin) / h;
    if (!(vpp > 0))
        return QPoint(0, 0);
    return QPoint(ClampedPixel((time - m_nEnd) / m_dSecPerPixel + p.m_rcPlot.right),
                  ClampedPixel(p.m_rcPlot.bottom - (value - p.m_fDispMin) / vpp));
}

QPoint CPlot::ValueToPoint(int pane, int32_t time, float value) const
{
    return ValueToPointD(pane, time, value);
}

QPoint CPlot::PointToPixel(int pane, const _VALUE& point) const
{
    return ValueToPointD(pane, point.time, point.value);
}

bool CPlot::GetNeighbourPoints(int slot, int32_t time, QPoint& before, QPoint& after) const
{
    if (slot < 0 || slot >= kSlots)
        return false;
    const CPlotSeries& s = m_series[slot];
    if (s.m_nPane < 0 || s.m_nPane >= kPanes)
        return false;
    _VALUE a, b;
    if (!s.FindNeighbours(time, a, b))
        return false;
    before = PointToPixel(s.m_nPane, a);
    after = PointToPixel(s.m_nPane, b);
    return true;
}

bool CPlot::InterpolateAt(int slot, int32_t time, double& value) const
{
    if (slot < 0 || slot >= kSlots)
        return false;
    _VALUE a, b;
    if (!m_series[slot].FindNeighbours(time, a, b))
        return false;
    value = a.value;
    // Halfway in time between values 10 and 20 the result is 15. Two neighbours with the same time
    // would divide by zero, so the first one's value stands. The differences are taken as doubles
    // because those of 32-bit times could overflow.
    if (a.time != b.time)
        value = a.value + (double(b.value) - a.value) * (double(time) - a.time) / (double(b.time) - a.time);
    return true;
}

namespace {

Edges OrderedBox(QPoint p1, QPoint p2)
{
    // Right and bottom are exclusive edges, hence the added 1: points (10, 20) and (14, 50) give
    // the box 10, 20, 15, 51, and two equal points still give one pixel.
    Edges e(p1.x(), p1.y(), p2.x() + 1, p2.y() + 1);
    if (e.left > e.right)
        std::swap(e.left, e.right);
    if (e.top > e.bottom)
        std::swap(e.top, e.bottom);
    return e;
}

} // namespace

bool CPlot::GetBarBounds(int slot, int32_t time, BAR& bar, Edges& rect)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    CPlotSeries& s = m_series[slot];
    // The main series looks its bar up with GetBarAt, while other slots use BuildBarAt for that
    // time. The box then spans the bar's start to its end and its high to its low; without a bar
    // it is left untouched.
    if (!(slot == 0 ? s.GetBarAt(time, bar) : s.BuildBarAt(time, bar)))
        return false;
    rect = OrderedBox(ValueToPoint(s.m_nPane, bar.start, bar.high), ValueToPoint(s.m_nPane, bar.end, bar.low));
    return true;
}

bool CPlot::GetVolumeBarBounds(int slot, int32_t time, BAR& bar, Edges& rect)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    CPlotSeries& s = m_series[slot];
    if (!(slot == 0 ? s.GetBarAt(time, bar) : s.BuildBarAt(time, bar)))
        return false;
    // The box stands on the pane's zero line and rises to the bar's summed weight, so it depends
    // on where the displayed range puts zero.
    rect = OrderedBox(ValueToPoint(s.m_nPane, bar.start, bar.weightSum), ValueToPoint(s.m_nPane, bar.end, 0));
    return true;
}

QPoint* CPlot::PointBuffer(size_t n)
{
    // The buffer grows with a step to spare, so 20000 points reserve 36384 and slightly larger
    // requests need no new memory. Growing can move the data: a pointer from an earlier call must
    // not be used after a later one.
    if (n > m_pointBuffer.size())
        m_pointBuffer.resize(n + kPointBufferStep);
    return m_pointBuffer.data();
}
