// The chart pane's pages drawn from their layout: background and grid,
// axes, graphs, volume, indicators, last values and titles. Colours come
// from the page background and the graphs' drawing objects, so that light
// and dark pages read alike; nothing is antialiased, as in the plots.
#include "charts/PageDraw.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/HitRecord.h"
#include "charts/ToolDraw.h"
#include "controls/ColorRef.h"
#include "controls/GridDrawing.h"
#include "core/DateTimeText.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tablemodel/ShownClock.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// What every routine of one page draws with.
struct PageInk {
    COLORREF back = 0;          // the page background
    COLORREF text = 0;          // texts and ticks
    COLORREF frame = 0;         // pane frames
    COLORREF grid = 0;          // major grid lines
    COLORREF minorGrid = 0;
    COLORREF scaleBack = 0;     // behind the axes
    int unit = 1;               // line widths scale with the font (printing)
    CChart* chart = nullptr;    // whose text items these are
    int fontHeight = 13;
};

PageInk InkOf(CChart& chart, const CChartPage& page, const ChartMetrics& metrics)
{
    PageInk ink;
    ink.chart = &chart;
    ink.fontHeight = metrics.fontHeight;
    ink.back = ChartPageBackground(&page);
    ink.text = ChartContrastColor(&page, kAutomaticColour);
    ink.frame = ChartShadeColor(&page, kAutomaticColour);
    const int contrast = std::clamp(page.m_nGridLinesContrast, 0, 100);
    ink.grid = ChartBlendColor(ink.back, ink.text, contrast, 100);
    ink.minorGrid = ChartBlendColor(ink.back, ink.text, contrast / 2, 100);
    ink.scaleBack = ink.back;
    ink.unit = std::max(1, metrics.fontHeight / 16);
    return ink;
}

// The lightness the colour functions weigh colours by.
int Lightness(COLORREF c)
{
    return (int(c & 0xFF) + 3 * int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF)) / 5;
}

QColor Colour(COLORREF c)
{
    return ColorFromRef(c);
}

// A pen of the ink's unit width.
QPen InkPen(const PageInk& ink, COLORREF colour, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(Colour(colour), ink.unit, style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A graph's pen widened for a printer's resolution.
QPen Scaled(QPen pen, int unit)
{
    if (unit > 1)
        pen.setWidth(std::max(1, pen.width()) * unit);
    return pen;
}

// The graph bars shown: [begin, end) of the graph's bars whose page bars
// lie in the layout's window.
std::pair<size_t, size_t> ShownGraphBars(const CGraph& graph, const CPageLayout& l)
{
    const auto& bars = graph.m_bars;
    auto first = std::lower_bound(bars.begin(), bars.end(), l.firstBar,
                                  [](const CBar& bar, int64_t p) { return bar.m_nPageBar < p; });
    auto last = std::lower_bound(first, bars.end(), l.firstBar + l.shownBars,
                                 [](const CBar& bar, int64_t p) { return bar.m_nPageBar < p; });
    return {size_t(first - bars.begin()), size_t(last - bars.begin())};
}

// A polyline gathered point by point; where several points fall on one
// pixel column only its first, lowest, highest and last stay, which draws
// the same pixels as all of them.
class ColumnPolyline {
public:
    void reserve(int n) { m_points.reserve(std::min(n, 8192)); }
    void Add(int x, int y)
    {
        if (m_count > 0 && x == m_x) {
            m_low = std::min(m_low, y);
            m_high = std::max(m_high, y);
            m_last = y;
            ++m_count;
            return;
        }
        Close();
        m_x = x;
        m_first = m_low = m_high = m_last = y;
        m_count = 1;
    }
    // The gathered line; the gatherer starts afresh.
    const QPolygon& Finish()
    {
        Close();
        m_count = 0;
        return m_points;
    }
    void Clear()
    {
        m_points.clear();
        m_count = 0;
    }

private:
    void Close()
    {
        if (m_count == 0)
            return;
        m_points << QPoint(m_x, m_first);
        if (m_count > 1) {
            // Down to the extreme first reached, then to the other, then the last.
            const bool lowFirst = std::abs(m_first - m_low) < std::abs(m_first - m_high);
            m_points << QPoint(m_x, lowFirst ? m_low : m_high) << QPoint(m_x, lowFirst ? m_high : m_low)
                     << QPoint(m_x, m_last);
        }
        m_count = 0;
    }
    QPolygon m_points;
    int m_x = 0, m_first = 0, m_low = 0, m_high = 0, m_last = 0;
    int m_count = 0;
};

// A vertical line into the list; one on the same column as the list's last
// widens that one instead, so that narrow bars cost a line per column.
void AddColumnLine(std::vector<QLine>& lines, int x, int y1, int y2)
{
    if (y1 > y2)
        std::swap(y1, y2);
    if (!lines.empty()) {
        QLine& last = lines.back();
        if (last.x1() == x && last.x2() == x) {
            last.setLine(x, std::min(last.y1(), y1), x, std::max(last.y2(), y2));
            return;
        }
    }
    lines.emplace_back(x, y1, x, y2);
}

// --- the value scales ------------------------------------------------------------------------------

constexpr double kRoundMantissas[] = {1.0, 2.0, 2.5, 4.0, 5.0, 10.0};

QString ScaleText(double value, int decimals)
{
    return QString::number(value, 'f', std::clamp(decimals, 0, 8));
}

// The last-value labels the page shows on its price scale: a scale's own
// label is left out where one of them stands, so that no text lies on another.
std::vector<Edges> LastValueBoxes(const CChartPage& page)
{
    std::vector<Edges> boxes;
    for (const auto& graph : page.m_graphs) {
        if (!graph->m_rcLabel.IsEmpty())
            boxes.push_back(graph->m_rcLabel);
        for (const auto& indicator : graph->m_indicators)
            if (!indicator->m_rcLabel.IsEmpty())
                boxes.push_back(indicator->m_rcLabel);
    }
    return boxes;
}

// Whether a label pitch reads as a round step: 1, 2, 2.5, 4 or 5 times a
// power of ten (0.4 and 2.5 do, 0.8 and 1.6 do not).
bool RoundPitch(double pitch)
{
    if (!(pitch > 0) || !std::isfinite(pitch))
        return false;
    const double mantissa = pitch / std::pow(10.0, std::floor(std::log10(pitch)));
    return std::any_of(std::begin(kRoundMantissas), std::end(kRoundMantissas),
                       [mantissa](double round) { return std::fabs(mantissa - round) < 1e-6; });
}

// Grid lines across the pane and labels on the price scale for one scale;
// no label where it would meet one of `keepClear`, none outside `bounds`
// (the scale's whole pane, its caption strip included). The labels written
// are added to `written`.
void DrawValueScale(QPainter& dc, const CChartPage& page, const CPageLayout& l, const PageInk& ink,
                    const CPaneScale& scale, int decimals, bool labels, const std::vector<Edges>& keepClear,
                    const Edges& bounds, std::vector<CPageLayout::ScaleLabel>& written)
{
    const Edges& pane = scale.pane;
    double minor = 0, major = 0;
    if (!scale.valid || pane.Height() < 4 ||
        !griddraw::ValueAxisSteps(pane.Height(), scale.maximum - scale.minimum, l.fontHeight, minor, major))
        return;
    const int fh = l.fontHeight;
    const double start = std::ceil(scale.minimum / minor) * minor;
    const QPen minorPen = InkPen(ink, ink.minorGrid, Qt::DotLine);
    const QPen gridPen = InkPen(ink, ink.grid, Qt::DotLine);
    const QPen tickPen = InkPen(ink, ink.text);
    // A tick's place among the minor steps: every fifth is a major one.
    auto stepOf = [minor](double v) { return std::llround(v / minor); };
    auto every = [&stepOf](double v, int n) { return ((stepOf(v) % n) + n) % n == 0; };
    // The ticks inside the pane: value, row, major or not.
    struct Tick {
        double value;
        int y;
        bool major;
    };
    std::vector<Tick> ticks;
    int count = 0;
    for (double v = start; v <= scale.maximum && count < 2000; v = start + (++count) * minor) {
        const int y = scale.ValueToY(v);
        const bool isMajor = every(v, 5);
        if (y <= pane.top || y >= pane.bottom - 1)
            continue;
        ticks.push_back({v, y, isMajor});
        if (isMajor ? page.m_bGridLines : page.m_bMinorGridLines) {
            dc.setPen(isMajor ? gridPen : minorPen);
            dc.drawLine(pane.left + 1, y, pane.right - 2, y);
        }
        if (!labels || l.priceScale.IsEmpty())
            continue;
        dc.setPen(tickPen);
        dc.drawLine(pane.right, y, pane.right + (isMajor ? 4 : 2) * ink.unit, y);
    }
    if (!labels || l.priceScale.IsEmpty())
        return;
    auto inside = [&](int y) { return y - fh / 2 >= bounds.top && y - fh / 2 + fh <= bounds.bottom; };
    // Labels go at an even pitch, a line apart at least: the major steps;
    // where fewer than three of those fit (a low pane, an oscillator's 0 to
    // 100), the finest round pitch of minor steps that keeps them apart.
    int pitch = 5;
    const auto majors = std::count_if(ticks.begin(), ticks.end(), [&](const Tick& t) { return t.major && inside(t.y); });
    const double pixelsPerStep = double(pane.Height() - 1) * minor / (scale.maximum - scale.minimum);
    if (majors < 3)
        for (const int n : {1, 2})
            if (pixelsPerStep * n >= fh && RoundPitch(n * minor)) {
                pitch = n;
                break;
            }
    // The decimals of the pitch, at least the graph's own.
    int stepDecimals = 0;
    for (double s = pitch * minor; stepDecimals < 8 && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, std::fabs(s));
         s *= 10)
        ++stepDecimals;
    decimals = std::max(decimals, stepDecimals);
    // A label under a last-value box is left out; the others stay.
    int lastLabel = INT_MIN / 2;
    for (const Tick& tick : ticks) {
        const int y = tick.y;
        if (!every(tick.value, pitch) || !inside(y) || std::abs(lastLabel - y) < fh)
            continue;
        const Edges box(pane.right + 1, y - fh / 2, l.priceScale.right, y - fh / 2 + fh);
        const bool clear = std::none_of(keepClear.begin(), keepClear.end(), [&box](const Edges& other) {
            return box.left < other.right && other.left < box.right && box.top < other.bottom && other.top < box.bottom;
        });
        if (!clear)
            continue;
        lastLabel = y;
        CChart::DrawTextItem(ink.chart, dc, pane.right + 6 * ink.unit, y - fh / 2, ScaleText(tick.value, decimals),
                             ink.text, nullptr, nullptr, l.priceScale.right - pane.right - 6 * ink.unit,
                             CChart::kTextLeft);
        written.push_back({scale.item, tick.value, box});
    }
}

// --- the time axis ----------------------------------------------------------------------------------

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The seconds the slot's clock is ahead of UTC, as its times are shown: on
// the clock its tables show a trade's time on (time zone mode, clock
// difference and hours), at the first bar shown.
int64_t DisplayOffset(const CChartPage& page, int64_t time)
{
    TableTimeSettings settings;
    if (const CGraph* graph = const_cast<CChartPage&>(page).GetCurrentGraph())
        if (const CRequestSocket* slot = GetSlot(graph->m_nSlot))
            settings = slot->TimeSettings();
    return -ShownClockShift(settings, time - settings.clockDifference);
}

// The label pitches of the time axis, in seconds; the calendar ones are
// counted by days, months and years.
enum class Pitch { Seconds, Week, Month, Quarter, Year };
struct TimeStep {
    Pitch pitch;
    int64_t seconds;
};
constexpr TimeStep kTimeSteps[] = {
    {Pitch::Seconds, 60},     {Pitch::Seconds, 120},    {Pitch::Seconds, 300},   {Pitch::Seconds, 600},
    {Pitch::Seconds, 900},    {Pitch::Seconds, 1800},   {Pitch::Seconds, 3600},  {Pitch::Seconds, 7200},
    {Pitch::Seconds, 10800},  {Pitch::Seconds, 21600},  {Pitch::Seconds, 43200}, {Pitch::Seconds, 86400},
    {Pitch::Week, 604800},    {Pitch::Month, 2592000},  {Pitch::Quarter, 7776000},
    {Pitch::Year, 31536000},
};

void DrawTimeAxis(QPainter& dc, const CChartPage& page, const CPageLayout& l, const PageInk& ink,
                  const ChartMetrics& metrics)
{
    if (l.shownBars <= 0 || !(l.barWidth > 0))
        return;
    const int interval = std::max(1, page.m_nInterval);
    const int sample = metrics.TextWidth(QStringLiteral(" 00.00 ")) + 6;
    // The finest pitch whose labels keep apart.
    TimeStep step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (const TimeStep& s : kTimeSteps) {
        if (s.seconds < interval)
            continue;
        if (double(s.seconds) / interval * l.barWidth >= sample) {
            step = s;
            break;
        }
    }
    const auto& bars = page.m_bars;
    const int64_t offset = DisplayOffset(page, bars[size_t(l.firstBar)].m_nStart);
    auto keyOf = [&](int64_t start, int64_t& day, int64_t& year, int& month) {
        const int64_t local = start + offset;
        day = FloorDiv(local, 86400);
        int d = 0;
        CivilFromDays(day, year, month, d);
        switch (step.pitch) {
        case Pitch::Week:
            return FloorDiv(day + 3, 7);
        case Pitch::Month:
            return year * 12 + month - 1;
        case Pitch::Quarter:
            return year * 4 + (month - 1) / 3;
        case Pitch::Year:
            return year;
        default:
            return FloorDiv(local, step.seconds);
        }
    };
    const QPen gridPen = InkPen(ink, ink.grid, Qt::DotLine);
    const QPen tickPen = InkPen(ink, ink.text);
    const bool axis = !l.timeAxis.IsEmpty();
    int64_t previousKey = INT64_MIN, previousDay = INT64_MIN;
    int64_t previousYear = INT64_MIN;
    int labelRight = INT_MIN;
    const QLocale c = QLocale::c();
    for (int64_t i = l.firstBar; i < l.firstBar + l.shownBars; ++i) {
        int64_t day = 0, year = 0;
        int month = 0;
        const int64_t key = keyOf(bars[size_t(i)].m_nStart, day, year, month);
        const bool first = previousKey == INT64_MIN;
        const bool changed = !first && key != previousKey;
        const bool dayChanged = day != previousDay;
        const bool yearChanged = year != previousYear;
        previousKey = key;
        previousDay = day;
        previousYear = year;
        if (!changed)
            continue;
        const int x = l.BarX(i) - int(l.barWidth / 2);
        if (page.m_bGridLines) {
            dc.setPen(gridPen);
            for (const Edges& pane : {l.pricePane}) {
                dc.drawLine(x, pane.top + 1, x, pane.bottom - 2);
            }
            for (const Edges& pane : l.indicatorPanes)
                dc.drawLine(x, pane.top + 1, x, pane.bottom - 2);
        }
        if (!axis)
            continue;
        QString text;
        switch (step.pitch) {
        case Pitch::Seconds:
            if (step.seconds >= 86400 || dayChanged) {
                int64_t y = 0;
                int m = 0, d = 0;
                CivilFromDays(day, y, m, d);
                text = yearChanged && step.seconds >= 86400 ? QString::number(y)
                                                            : QStringLiteral("%1.%2").arg(d, 2, 10, QLatin1Char('0'))
                                                                  .arg(m, 2, 10, QLatin1Char('0'));
            } else {
                // The boundary the bar crossed, not the bar's own start.
                const int64_t secondOfDay = key * step.seconds - day * 86400;
                text = QStringLiteral("%1:%2")
                           .arg(int(secondOfDay / 3600), 2, 10, QLatin1Char('0'))
                           .arg(int(secondOfDay / 60 % 60), 2, 10, QLatin1Char('0'));
            }
            break;
        case Pitch::Week: {
            int64_t y = 0;
            int m = 0, d = 0;
            CivilFromDays(day, y, m, d);
            text = QStringLiteral("%1.%2").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
            break;
        }
        case Pitch::Month:
        case Pitch::Quarter:
            text = yearChanged ? QString::number(year) : c.monthName(month, QLocale::ShortFormat);
            break;
        case Pitch::Year:
            text = QString::number(year);
            break;
        }
        dc.setPen(tickPen);
        dc.drawLine(x, l.plot.bottom, x, l.plot.bottom + 3 * ink.unit);
        const int w = metrics.TextWidth(text);
        const int left = x - w / 2;
        if (left > labelRight + 4 && left >= l.timeAxis.left && left + w <= l.timeAxis.right + w / 2) {
            CChart::DrawTextItem(ink.chart, dc, left, l.timeAxis.bottom - l.fontHeight - 2, text, ink.text, nullptr,
                                 nullptr, 0, CChart::kTextLeft);
            labelRight = left + w;
        }
    }
}

// --- graphs -----------------------------------------------------------------------------------------

void DrawGraphBars(QPainter& dc, CGraph& graph, const CPaneScale& scale, const CPageLayout& l, const PageInk& ink,
                   bool current)
{
    const auto [begin, end] = ShownGraphBars(graph, l);
    if (begin >= end)
        return;
    const auto& bars = graph.m_bars;
    dc.save();
    dc.setClipRect(scale.pane.Pixels());
    dc.setOpacity(std::clamp(graph.m_dOpacity, 0.0, 100.0) / 100.0);
    const QPen upPen = Scaled(graph.m_pens[0], ink.unit);
    const QPen downPen = Scaled(graph.m_pens[2], ink.unit);
    const QPen flatPen = Scaled(graph.m_pens[3], ink.unit);
    const double bw = l.barWidth;
    const int half = std::max(0, int(bw * 0.35));
    switch (graph.m_nGraphType) {
    case 1: { // bars: the range, the open left, the close right
        std::vector<QLine> up, down, flat;
        for (size_t i = begin; i < end; ++i) {
            const CBar& b = bars[i];
            const int x = l.BarX(b.m_nPageBar);
            auto& lines = b.m_dClose > b.m_dOpen ? up : b.m_dClose < b.m_dOpen ? down : flat;
            if (half <= 0) {
                AddColumnLine(lines, x, scale.ValueToY(b.m_dHigh), scale.ValueToY(b.m_dLow));
                continue;
            }
            lines.emplace_back(x, scale.ValueToY(b.m_dHigh), x, scale.ValueToY(b.m_dLow));
            {
                lines.emplace_back(x - half, scale.ValueToY(b.m_dOpen), x, scale.ValueToY(b.m_dOpen));
                lines.emplace_back(x, scale.ValueToY(b.m_dClose), x + half, scale.ValueToY(b.m_dClose));
            }
        }
        dc.setPen(upPen);
        dc.drawLines(up.data(), int(up.size()));
        dc.setPen(downPen);
        dc.drawLines(down.data(), int(down.size()));
        dc.setPen(flatPen);
        dc.drawLines(flat.data(), int(flat.size()));
        break;
    }
    case 2: { // line through the closes
        ColumnPolyline line;
        line.reserve(int(end - begin));
        for (size_t i = begin; i < end; ++i)
            line.Add(l.BarX(bars[i].m_nPageBar), scale.ValueToY(bars[i].m_dClose));
        const QPolygon& points = line.Finish();
        dc.setPen(Scaled(current && graph.m_bSelected ? graph.m_pens[1] : graph.m_pens[0], ink.unit));
        if (points.size() == 1)
            dc.drawPoint(points[0]);
        else
            dc.drawPolyline(points);
        break;
    }
    case 3: { // columns from the pane's floor to the close
        const int floor = scale.pane.bottom - 1;
        for (size_t i = begin; i < end; ++i) {
            const CBar& b = bars[i];
            const int x = l.BarX(b.m_nPageBar);
            const int y = scale.ValueToY(b.m_dClose);
            const bool down = b.m_dClose < b.m_dOpen;
            if (half > 0)
                dc.fillRect(QRect(x - half, y, 2 * half + 1, floor - y + 1), graph.m_brushes[down ? 1 : 0]);
            else {
                dc.setPen(down ? downPen : upPen);
                dc.drawLine(x, y, x, floor);
            }
        }
        break;
    }
    case 4:
    case 5: { // channel: the band from low to high; the road adds the close
        QPolygon band;
        band.reserve(int(2 * (end - begin)));
        for (size_t i = begin; i < end; ++i)
            band << QPoint(l.BarX(bars[i].m_nPageBar), scale.ValueToY(bars[i].m_dHigh));
        for (size_t i = end; i-- > begin;)
            band << QPoint(l.BarX(bars[i].m_nPageBar), scale.ValueToY(bars[i].m_dLow));
        QColor fill = Colour(graph.m_crEffective[0]);
        fill.setAlpha(60);
        dc.setPen(upPen);
        dc.setBrush(fill);
        dc.drawPolygon(band);
        if (graph.m_nGraphType == 5) {
            QPolygon closes;
            for (size_t i = begin; i < end; ++i)
                closes << QPoint(l.BarX(bars[i].m_nPageBar), scale.ValueToY(bars[i].m_dClose));
            dc.setPen(Scaled(graph.m_pens[1], ink.unit));
            dc.drawPolyline(closes);
        }
        break;
    }
    default: { // candlesticks: a rising body hollow (or in the empty colour), a falling one filled
        std::vector<QLine> upWicks, downWicks, flatLines;
        const bool bodies = half >= 1;
        const bool hollow = graph.m_crEmpty == kAutomaticColour;
        const QBrush upBody = hollow ? QBrush(Colour(ink.back)) : graph.m_brushes[3];
        for (size_t i = begin; i < end; ++i) {
            const CBar& b = bars[i];
            const int x = l.BarX(b.m_nPageBar);
            const int yh = scale.ValueToY(b.m_dHigh), yl = scale.ValueToY(b.m_dLow);
            const int yo = scale.ValueToY(b.m_dOpen), yc = scale.ValueToY(b.m_dClose);
            const bool rising = b.m_dClose > b.m_dOpen;
            const bool falling = b.m_dClose < b.m_dOpen;
            auto& wicks = rising ? upWicks : falling ? downWicks : flatLines;
            if (!bodies) {
                AddColumnLine(wicks, x, yh, yl);
                continue;
            }
            const int top = std::min(yo, yc), bottom = std::max(yo, yc);
            wicks.emplace_back(x, yh, x, top);
            wicks.emplace_back(x, bottom, x, yl);
            if (!rising && !falling) {
                flatLines.emplace_back(x - half, yc, x + half, yc);
                continue;
            }
            const QRect body(x - half, top, 2 * half, std::max(1, bottom - top));
            dc.fillRect(body, rising ? upBody : graph.m_brushes[1]);
            dc.setPen(rising ? upPen : downPen);
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(body);
        }
        dc.setPen(upPen);
        dc.drawLines(upWicks.data(), int(upWicks.size()));
        dc.setPen(downPen);
        dc.drawLines(downWicks.data(), int(downWicks.size()));
        dc.setPen(flatPen);
        dc.drawLines(flatLines.data(), int(flatLines.size()));
        break;
    }
    }
    dc.restore();
}

// The pen of an indicator's line: its colour by line (1 to 3), the
// line's style and width from its type's looks.
QPen IndicatorPen(const CGraphIndicator& indicator, int line, int unit)
{
    static constexpr int kPenOfLine[3] = {0, 2, 3};
    QPen pen = indicator.m_pens[size_t(kPenOfLine[std::min(line, 2)])];
    if (indicator.m_pref.Lines && line < indicator.m_pref.LineCount) {
        const INDLINE& look = indicator.m_pref.Lines[line];
        if (look.LineStyle == 2 || look.LineStyle == 1)
            pen.setStyle(look.LineStyle == 2 ? Qt::DotLine : Qt::DashLine);
        if (look.LineWidth > 1)
            pen.setWidth(std::max(pen.width(), look.LineWidth));
    }
    return Scaled(pen, unit);
}

void DrawIndicator(QPainter& dc, CGraph& graph, CGraphIndicator& indicator, const CPaneScale& scale,
                   const CPageLayout& l, const PageInk& ink)
{
    const auto [begin, end] = ShownGraphBars(graph, l);
    dc.save();
    dc.setClipRect(scale.pane.Pixels());
    dc.setOpacity(std::clamp(indicator.m_dOpacity, 0.0, 100.0) / 100.0);
    // Guide levels first, under the lines.
    if (indicator.m_params.Placement == 0) {
        const float given[3] = {indicator.m_params.Level1, indicator.m_params.Level2, indicator.m_params.Level3};
        for (int i = 0; i < indicator.m_pref.LevelCount && indicator.m_pref.Levels; ++i) {
            const INDLEVEL& level = indicator.m_pref.Levels[i];
            const double value = i < 3 ? given[i] : level.Value;
            const int y = scale.ValueToY(value);
            if (y <= scale.pane.top || y >= scale.pane.bottom - 1)
                continue;
            COLORREF colour = level.Color == kAutomaticColour ? ink.grid : ChartBlendColor(ink.back, level.Color, 85, 100);
            // A level colour lost on the background reads in the grid's.
            if (std::abs(Lightness(colour) - Lightness(ink.back)) < 64)
                colour = ink.grid;
            dc.setPen(InkPen(ink, colour, Qt::DashLine));
            dc.drawLine(scale.pane.left + 1, y, scale.pane.right - 2, y);
        }
    }
    if (begin < end) {
        if (indicator.m_params.Placement == 2) {
            // The volume row: columns from its floor.
            const CDoubleArray& values = indicator.m_output[0];
            const int floor = scale.pane.bottom - 1;
            const int half = std::max(0, int(l.barWidth * 0.35));
            std::vector<QLine> lines;
            for (size_t i = begin; i < end && i < values.size(); ++i) {
                if (!std::isfinite(values[i]))
                    continue;
                const int x = l.BarX(graph.m_bars[i].m_nPageBar);
                const int y = scale.ValueToY(values[i]);
                if (half > 0)
                    dc.fillRect(QRect(x - half, y, 2 * half + 1, floor - y + 1), indicator.m_brushes[0]);
                else
                    AddColumnLine(lines, x, y, floor);
            }
            dc.setPen(Scaled(indicator.m_pens[0], ink.unit));
            dc.drawLines(lines.data(), int(lines.size()));
        } else {
            const int count = std::clamp(indicator.m_pref.LineCount, 1, 3);
            for (int line = 0; line < count; ++line) {
                const CDoubleArray& values = indicator.m_output[line];
                dc.setPen(IndicatorPen(indicator, line, ink.unit));
                ColumnPolyline run;
                run.reserve(int(end - begin));
                auto flush = [&] {
                    const QPolygon& points = run.Finish();
                    if (points.size() >= 2)
                        dc.drawPolyline(points);
                    run.Clear();
                };
                for (size_t i = begin; i < end && i < values.size(); ++i) {
                    if (!std::isfinite(values[i])) {
                        flush();
                        continue;
                    }
                    run.Add(l.BarX(graph.m_bars[i].m_nPageBar), scale.ValueToY(values[i]));
                }
                flush();
            }
        }
    }
    dc.restore();
}

// A last-value label: the item's colour behind the value in its contrast.
void DrawValueLabel(QPainter& dc, const CChartPage& page, const Edges& box, COLORREF colour, const QString& text,
                    const PageInk& ink)
{
    if (box.IsEmpty())
        return;
    dc.fillRect(box.Pixels(), Colour(colour));
    CChart::DrawTextItem(ink.chart, dc, box.left + 3 * ink.unit, box.top + (box.Height() - ink.fontHeight) / 2, text,
                         ChartContrastColor(&page, colour), nullptr, nullptr, box.Width() - 3 * ink.unit,
                         CChart::kTextLeft);
}

// What the tools draw with: the chart's texts and font, paper or screen.
ToolDrawContext ToolsOf(CChart& chart)
{
    ToolDrawContext tools;
    tools.chart = &chart;
    tools.font = &chart.m_fontChart;
    tools.printing = chart.m_bPrinting != 0;
    return tools;
}

// Behind the bars: every other day's stretch of the panes in a gradient
// toward the shade ("Day Gradient Fill"), and a line where bars skip time
// ("Mark Time Gaps": a start more than a bar after the one before); the
// caller asks for either.
void DrawDaysAndGaps(QPainter& dc, const CChartPage& page, const PageInk& ink, bool days, bool gaps)
{
    const CPageLayout& l = page.m_layout;
    days = days && page.m_bDayGradientFill;
    gaps = gaps && page.m_bMarkTimeGaps;
    if ((!days && !gaps) || l.shownBars <= 0)
        return;
    const auto& bars = page.m_bars;
    const int64_t offset = DisplayOffset(page, bars[size_t(l.firstBar)].m_nStart);
    const int half = int(l.barWidth / 2);
    std::vector<Edges> panes{l.pricePane};
    panes.insert(panes.end(), l.indicatorPanes.begin(), l.indicatorPanes.end());
    const COLORREF shade = ChartBlendColor(ink.back, ChartShadeColor(&page, kAutomaticColour), 40, 100);
    auto fillDay = [&](int left, int right) {
        for (const Edges& pane : panes) {
            QLinearGradient gradient(0, pane.top, 0, pane.bottom);
            gradient.setColorAt(0, Colour(ink.back));
            gradient.setColorAt(1, Colour(shade));
            dc.fillRect(QRect(left, pane.top, right - left, pane.Height()), gradient);
        }
    };
    int64_t previousDay = INT64_MIN;
    int dayLeft = l.plot.left;
    bool shaded = false;
    dc.save();
    dc.setPen(InkPen(ink, ChartHighlightColor(&page, ink.back), Qt::DashLine));
    for (int64_t i = l.firstBar; i < l.firstBar + l.shownBars; ++i) {
        const int x = l.BarX(i) - half;
        const int64_t day = FloorDiv(bars[size_t(i)].m_nStart + offset, 86400);
        if (day != previousDay) {
            if (previousDay != INT64_MIN && shaded && days)
                fillDay(dayLeft, x);
            shaded = (day & 1) != 0;
            dayLeft = x;
            previousDay = day;
        }
        if (gaps && i > l.firstBar &&
            bars[size_t(i)].m_nStart - bars[size_t(i - 1)].m_nStart > std::max(1, page.m_nInterval))
            for (const Edges& pane : panes)
                dc.drawLine(x, pane.top + 1, x, pane.bottom - 2);
    }
    if (shaded && days)
        fillDay(dayLeft, l.plot.right);
    dc.restore();
}

// The pointer over the plot: the cross hair (cursor type 1) and the rulers,
// the time of the bar under it on the time axis (X-ruler) and the price of
// its row on the price scale (Y-ruler); snapped to the bar's centre and to
// the price step as the page asks.
void DrawCursor(QPainter& dc, const CChartPage& page, CGraph* current, const PageInk& ink, const ChartMetrics& metrics,
                bool printing)
{
    const CPageLayout& l = page.m_layout;
    const QPoint at = page.m_ptHover;
    if (at.x() < 0 || !PtInRect(l.plot, at.x(), at.y()) || (printing && page.m_bCursorHiddenWhenPrinting))
        return;
    const bool cross = page.m_nCursorType == 1;
    if (!cross && !page.m_bXRuler && !page.m_bYRuler)
        return;
    const int64_t bar = l.BarAt(at.x());
    const bool onBar = bar >= l.firstBar && bar < l.firstBar + l.shownBars;
    const int x = page.m_bSnapToBars && onBar ? l.BarX(bar) : at.x();
    const CPaneScale* scale = current ? l.ScaleOf(current) : nullptr;
    if (scale && !PtInRect(scale->pane, at.x(), at.y()))
        scale = nullptr;
    double price = scale ? scale->YToValue(at.y()) : 0;
    if (scale && page.m_bSnapToStep && current->m_dPriceStep > 0)
        price = std::round(price / current->m_dPriceStep) * current->m_dPriceStep;
    const int y = scale && page.m_bSnapToStep ? scale->ValueToY(price) : at.y();
    const COLORREF colour = page.m_crCursor == kAutomaticColour ? ink.text : page.m_crCursor;
    dc.save();
    dc.setOpacity(std::clamp(page.m_dCursorOpacity, 0.0, 100.0) / 100.0);
    if (cross) {
        dc.setPen(InkPen(ink, colour, Qt::DashLine));
        dc.drawLine(x, l.plot.top, x, l.plot.bottom - 1);
        dc.drawLine(l.plot.left, y, l.plot.right - 1, y);
    }
    const COLORREF text = ChartContrastColor(&page, colour);
    const int fh = metrics.fontHeight;
    if (page.m_bXRuler && onBar && !l.timeAxis.IsEmpty()) {
        const int64_t start = page.m_bars[size_t(bar)].m_nStart + DisplayOffset(page, page.m_bars[size_t(bar)].m_nStart);
        const int64_t second = start - FloorDiv(start, 86400) * 86400;
        int64_t year = 0;
        int month = 0, day = 0;
        CivilFromDays(FloorDiv(start, 86400), year, month, day);
        const QString label = QStringLiteral("%1.%2 %3:%4")
                                  .arg(day, 2, 10, QLatin1Char('0'))
                                  .arg(month, 2, 10, QLatin1Char('0'))
                                  .arg(int(second / 3600), 2, 10, QLatin1Char('0'))
                                  .arg(int(second / 60 % 60), 2, 10, QLatin1Char('0'));
        const int w = metrics.TextWidth(label) + 8;
        const Edges box(x - w / 2, l.timeAxis.top + 1, x - w / 2 + w, l.timeAxis.top + 1 + fh + 2);
        dc.fillRect(box.Pixels(), Colour(colour));
        CChart::DrawTextItem(ink.chart, dc, box.left + 4, box.top + 1, label, text, nullptr, nullptr, 0, CChart::kTextLeft);
    }
    if (page.m_bYRuler && scale && !l.priceScale.IsEmpty()) {
        const QString label = ScaleText(price, current->m_nDecimals);
        const Edges box(l.plot.right + 1, y - fh / 2 - 1, l.priceScale.right - 1, y - fh / 2 - 1 + fh + 2);
        dc.fillRect(box.Pixels(), Colour(colour));
        CChart::DrawTextItem(ink.chart, dc, box.left + 3, box.top + 1, label, text, nullptr, nullptr, 0, CChart::kTextLeft);
    }
    dc.restore();
}

void DrawFrame(QPainter& dc, const Edges& r, COLORREF colour, int unit)
{
    if (r.IsEmpty())
        return;
    dc.setPen(QPen(Colour(colour), unit));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

} // namespace

QString EmptyPageHint()
{
    return QStringLiteral("This page has no graph yet. Right-click here and choose Add Graph... to draw a security.");
}

void DrawPage(CChart& chart, CChartPage& page, QPainter& dc)
{
    const CPageLayout& l = page.m_layout;
    if (l.page.IsEmpty())
        return;
    const ChartMetrics metrics = ChartMetrics::FromFont(dc.font(), dc.device());
    const PageInk ink = InkOf(chart, page, metrics);
    dc.save();
    dc.setClipRect(l.page.Pixels());
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.fillRect(l.page.Pixels(), Colour(ink.back));

    DrawDaysAndGaps(dc, page, ink, true, false);

    // Scales: the current graph's on the price pane, each indicator pane its own.
    CGraph* current = page.GetCurrentGraph();
    // The scales are found through the page's items, which are alive: a
    // layout's record of an item is only compared, never followed.
    const CPaneScale* priceScale = nullptr;
    int priceDecimals = 2;
    for (const auto& graph : page.m_graphs) {
        const CPaneScale* scale = l.ScaleOf(graph.get());
        if (scale && scale->valid && (graph.get() == current || !priceScale)) {
            priceScale = scale;
            priceDecimals = graph->m_nDecimals;
        }
    }
    const std::vector<Edges> lastValues = LastValueBoxes(page);
    std::vector<CPageLayout::ScaleLabel>& written = page.m_layout.scaleLabels;
    written.clear();
    if (priceScale)
        DrawValueScale(dc, page, l, ink, *priceScale, priceDecimals, page.m_bYAxisVisible, lastValues, l.pricePane,
                       written);
    for (const auto& graph : page.m_graphs)
        for (const auto& indicator : graph->m_indicators)
            if (indicator->m_params.Placement == 0)
                if (const CPaneScale* scale = l.ScaleOf(indicator.get())) {
                    // Its whole pane, the caption strip over its values included.
                    Edges bounds = scale->pane;
                    for (const Edges& whole : l.indicatorPanes)
                        if (whole.top <= scale->pane.top && scale->pane.bottom <= whole.bottom)
                            bounds = whole;
                    DrawValueScale(dc, page, l, ink, *scale, indicator->m_pref.Decimals, page.m_bYAxisVisible,
                                   lastValues, bounds, written);
                }
    DrawTimeAxis(dc, page, l, ink, metrics);
    // The gaps' lines over the grid's.
    DrawDaysAndGaps(dc, page, ink, false, true);

    // Volume, then the graphs (the current one last, on top), then the indicators.
    for (const auto& graph : page.m_graphs)
        if (graph->IsVisible())
            for (const auto& indicator : graph->m_indicators)
                if (indicator->IsVisible() && indicator->m_params.Placement == 2)
                    if (const CPaneScale* scale = l.ScaleOf(indicator.get()); scale && scale->valid)
                        DrawIndicator(dc, *graph, *indicator, *scale, l, ink);
    for (const auto& graph : page.m_graphs)
        if (graph->IsVisible() && graph.get() != current)
            if (const CPaneScale* scale = l.ScaleOf(graph.get()); scale && scale->valid)
                DrawGraphBars(dc, *graph, *scale, l, ink, false);
    if (current && current->IsVisible())
        if (const CPaneScale* scale = l.ScaleOf(current); scale && scale->valid)
            DrawGraphBars(dc, *current, *scale, l, ink, true);
    for (const auto& graph : page.m_graphs)
        if (graph->IsVisible())
            for (const auto& indicator : graph->m_indicators)
                if (indicator->IsVisible() && indicator->m_params.Placement != 2)
                    if (const CPaneScale* scale = l.ScaleOf(indicator.get()); scale && scale->valid)
                        DrawIndicator(dc, *graph, *indicator, *scale, l, ink);

    // Pane frames.
    DrawFrame(dc, l.pricePane, ink.frame, ink.unit);
    for (const Edges& pane : l.indicatorPanes)
        DrawFrame(dc, pane, ink.frame, ink.unit);
    if (!l.volumeRow.IsEmpty()) {
        dc.setPen(InkPen(ink, ink.minorGrid, Qt::DotLine));
        dc.drawLine(l.volumeRow.left + 1, l.volumeRow.top, l.volumeRow.right - 2, l.volumeRow.top);
    }

    // Last values on the price scale; the current graph's over the others.
    for (const auto& graph : page.m_graphs) {
        for (const auto& indicator : graph->m_indicators) {
            double v = 0;
            const CDoubleArray& line = indicator->m_output[0];
            auto it = std::find_if(line.rbegin(), line.rend(), [](double x) { return std::isfinite(x); });
            if (it != line.rend()) {
                v = *it;
                DrawValueLabel(dc, page, indicator->m_rcLabel, indicator->m_crEffective[0],
                               IndicatorValueText(*indicator, v), ink);
            }
        }
    }
    for (const auto& graph : page.m_graphs)
        if (graph.get() != current && !graph->m_bars.empty())
            DrawValueLabel(dc, page, graph->m_rcLabel, graph->m_crEffective[0],
                           ScaleText(GraphLastValue(*graph), graph->m_nDecimals), ink);
    if (current && !current->m_bars.empty())
        DrawValueLabel(dc, page, current->m_rcLabel, current->m_crEffective[0],
                       ScaleText(GraphLastValue(*current), current->m_nDecimals), ink);

    // The captions in their panes' strips: the current graph, its
    // indicators. A caption in a colour lost on the background reads in the
    // text colour; a hidden item's in the grid's.
    auto readable = [&ink](COLORREF colour) {
        return std::abs(Lightness(colour) - Lightness(ink.back)) < 64 ? ink.text : colour;
    };
    auto caption = [&](const CGraph& item, const QString& text) {
        const Edges box = l.CaptionOf(&item);
        if (box.IsEmpty())
            return;
        dc.save();
        dc.setClipRect(box.Pixels());
        CChart::DrawTextItem(&chart, dc, box.left + 4, box.top + (box.Height() - metrics.fontHeight) / 2, text,
                             item.IsVisible() ? readable(item.m_crEffective[0]) : ink.grid, nullptr, nullptr, 0,
                             CChart::kTextLeft);
        dc.restore();
    };
    for (const auto& graph : page.m_graphs) {
        caption(*graph, GraphCaption(page, *graph));
        for (const auto& indicator : graph->m_indicators)
            caption(*indicator, indicator->GetText());
    }
    // Each strip ends in a faint line over its pane's values.
    dc.setPen(InkPen(ink, ink.minorGrid, Qt::DotLine));
    if (!l.priceHead.IsEmpty() && l.priceHead.bottom < l.pricePane.bottom)
        dc.drawLine(l.priceHead.left + 1, l.priceHead.bottom - 1, l.priceHead.right - 2, l.priceHead.bottom - 1);
    for (const Edges& head : l.indicatorHeads)
        if (!head.IsEmpty())
            dc.drawLine(head.left + 1, head.bottom - 1, head.right - 2, head.bottom - 1);

    // A page without graphs says how one is added, as the info pane says
    // what fills it; a printed page says nothing of clicks.
    if (page.m_graphs.empty() && !chart.m_bPrinting && !l.pricePane.IsEmpty()) {
        dc.save();
        dc.setPen(Colour(ChartBlendColor(ink.back, ink.text, 60, 100)));
        // Below the caption strip, where the page's tools stand.
        Edges below = l.pricePane;
        if (!l.priceHead.IsEmpty())
            below.top = std::max(below.top, l.priceHead.bottom);
        const QRect room = below.Pixels().adjusted(8, 6, -8, -6);
        dc.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, EmptyPageHint());
        dc.restore();
    }

    // Marks and tools above the graphs, the pointer's cross hair and rulers above all.
    DrawPageTools(dc, page, ToolsOf(chart));
    DrawCursor(dc, page, current, ink, metrics, chart.m_bPrinting != 0);

    // A page among others shows its edge; the current one in the highlight.
    if (chart.m_nTileMode != 0 && chart.m_pages.size() > 1) {
        const bool isCurrent = chart.GetCurrentPage() == &page;
        DrawFrame(dc, l.page, isCurrent ? ChartHighlightColor(&page, ink.back) : ink.frame, ink.unit);
    }
    dc.restore();
}

void DrawChartPane(CChart& chart, QPainter& dc)
{
    dc.save();
    dc.setFont(chart.m_fontChart);
    const ChartMetrics metrics = ChartMetrics::FromFont(chart.m_fontChart, dc.device());
    const Edges client = chart.m_rcClient;
    dc.fillRect(client.Pixels(), Colour(chart.m_crBackground));
    // The order books' rows first: the layout counts them.
    for (const auto& page : chart.m_pages)
        if (page->m_Orderbook.IsVisible())
            RefreshOrderbookRows(*page);
    LayoutChart(chart, client, metrics);
    for (const auto& page : chart.m_pages)
        if (!page->m_rcPage.IsEmpty())
            DrawPage(chart, *page, dc);
    DrawPageSelector(dc, chart, ToolsOf(chart));
    dc.restore();
}

QString DepthBoxTipText(const CChartPage& page, const QPoint& at)
{
    const std::vector<Edges>& boxes = page.m_Legend.m_outsideBoxRects;
    for (size_t i = 0; i < boxes.size() && i < page.m_graphs.size(); ++i) {
        if (!PtInRect(boxes[i], at.x(), at.y()))
            continue;
        const CGraph& graph = *page.m_graphs[i];
        const int own = graph.m_nHistoryDepth;
        const int depth = own < 0 ? page.m_nHistoryDepth : own;
        QString days = depth == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(depth);
        if (own < 0)
            days = QStringLiteral("the page's, %1").arg(days);
        const QString loads = depth > 0 ? QStringLiteral("the graph loads that many days of past trades")
                                        : QStringLiteral("the graph loads no past trades");
        return QStringLiteral("History depth of %1: %2; %3.\nClick to type another number of days.")
            .arg(graph.GetText(), days, loads);
    }
    return QString();
}

QString BarTipText(CChartPage& page, const QPoint& at)
{
    const CPageLayout& l = page.m_layout;
    CGraph* graph = page.GetCurrentGraph();
    const CPaneScale* scale = graph && graph->IsVisible() ? l.ScaleOf(graph) : nullptr;
    if (!scale || !scale->valid || !PtInRect(scale->pane, at.x(), at.y()))
        return QString();
    const int64_t pageBar = l.BarAt(at.x());
    if (pageBar < l.firstBar || pageBar >= l.firstBar + l.shownBars)
        return QString();
    const auto& bars = graph->m_bars;
    const auto it = std::lower_bound(bars.begin(), bars.end(), pageBar,
                                     [](const CBar& bar, int64_t p) { return bar.m_nPageBar < p; });
    if (it == bars.end() || it->m_nPageBar != pageBar)
        return QString();
    const CBar& bar = *it;
    constexpr int kNear = 3;
    if (at.y() < scale->ValueToY(bar.m_dHigh) - kNear || at.y() > scale->ValueToY(bar.m_dLow) + kNear)
        return QString();
    const int64_t local = bar.m_nStart + DisplayOffset(page, bar.m_nStart);
    const int64_t second = local - FloorDiv(local, 86400) * 86400;
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(FloorDiv(local, 86400), year, month, day);
    const int decimals = graph->m_nDecimals;
    const double volume = bar.m_dVolume;
    const QString volumeText =
        volume == std::floor(volume) ? QString::number(volume, 'f', 0) : QString::number(volume, 'f', 2);
    return QStringLiteral("Date:      %1.%2.%3\nTime:      %4:%5\nOpen:     %6\nHigh:       %7\nLow:        %8"
                          "\nClose:    %9\nVolume: %10")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(int(second / 3600), 2, 10, QLatin1Char('0'))
        .arg(int(second / 60 % 60), 2, 10, QLatin1Char('0'))
        .arg(ScaleText(bar.m_dOpen, decimals), ScaleText(bar.m_dHigh, decimals), ScaleText(bar.m_dLow, decimals),
             ScaleText(bar.m_dClose, decimals), volumeText);
}
