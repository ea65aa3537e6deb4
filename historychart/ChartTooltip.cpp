// What follows the pointer over the history chart's plot: the time and the
// value under it in the two fields of the bottom strip, and the tooltip that
// describes the bar, indicator line, marker, time marker or trend line
// under it.
#include "historychart/ChartView.h"

#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "historychart/ChartTip.h"
#include "platform/Exceptions.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"

#include <QLabel>

#include <algorithm>

namespace {

// A date as a local time value; 0 for no date or one before 1900.
int64_t LocalSeconds(const QDateTime& date)
{
    if (!date.isValid() || date.date().year() < 1900)
        return 0;
    // Rebuilt from the bare date and time, so the wall-clock reading counts as local time whatever
    // zone the source carried.
    return QDateTime(date.date(), date.time()).toSecsSinceEpoch();
}

// A value as the pane writes its numbers; plain digits for one too large
// for its decimals.
QString Decimal(double value, int decimals, bool group = true)
{
    // The value is narrowed to float for the scaled text, about seven significant digits; the
    // fallback writes the double itself with up to 15.
    try {
        return FormatFloatScaled(float(value), decimals, group, true);
    } catch (const CException&) {
        return QString::number(value, 'g', 15);
    }
}

} // namespace

TableTimeSettings CChartView::SlotClock() const
{
    // Without a slot the callers get default-built settings, so none of them has to test for a
    // missing session.
    const CRequestSocket* s = Slot();
    return s ? s->TimeSettings() : TableTimeSettings{};
}

// --- Status fields -----------------------------------------------------------------------------------------------

void CChartView::UpdateStatusTexts(int pane, int32_t time, double value)
{
    // A pane number outside 0 to kPanes - 1, such as -1, gives null here and empties both fields.
    const CPlotPane* p = pane >= 0 && pane < CPlot::kPanes ? &m_plot.m_panes[pane] : nullptr;
    if (!p) {
        m_pTimeField->clear();
        m_pValueField->clear();
        return;
    }
    QString timeText;
    const QDateTime date = TimeToDate(time);
    // The compression letter sets how fine the time is written. For 'I' the bar length decides on
    // the seconds: bars of 300 seconds give HH:mm, bars of 30 give HH:mm:ss. A letter not listed
    // leaves the time empty, while the value is still written.
    switch (m_plot.GetCompression()) {
    case 'D':
    case 'W': timeText = date.toString(QStringLiteral("dd.MM.yy")); break;
    case 'I': timeText = date.toString(BarSeconds() > 59 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss")); break;
    case 'M':
    case 'Q': timeText = date.toString(QStringLiteral("MM.yyyy")); break;
    case 'Y': timeText = date.toString(QStringLiteral("yyyy")); break;
    // The axis time goes in as it is, and the slot's clock settings decide how it reads; the other
    // letters format the converted date.
    case 'X': timeText = ShownTimeText(SlotClock(), time); break;
    default: break;
    }
    m_pTimeField->setText(timeText);
    m_pValueField->setText(Decimal(value, p->m_nDecimals, false));
}

// --- Texts ---------------------------------------------------------------------------------------------------------

QString CChartView::FormatBarTip(const BAR& bar) const
{
    // Prices take the decimals of pane 0 and the volume those of pane 1, wherever the pointer is.
    // The text is built as lines of a name, a colon and a value, which CChartTip turns into its
    // two columns.
    const int p = m_plot.m_panes[0].m_nDecimals;
    const int v = m_plot.m_panes[1].m_nDecimals;
    const char code = m_plot.GetCompression();
    const QDateTime date = DateOf(bar.date, bar.dateStatus);
    QString text = QStringLiteral("Date:      ");
    if (code == 'X') {
        const TableTimeSettings clock = SlotClock();
        // A bar is named by the time it begins at, as the table names its
        // trades: a trade's time read down to the bar's length is its bar's.
        const int64_t local = bar.start;
        text += ShownDateText(clock, local);
        text += QStringLiteral("\nTime:      ");
        text += m_plot.m_series[0].m_nBarInterval > 59 ? ShownHourMinuteText(clock, local) : ShownTimeText(clock, local);
    } else {
        text += date.toString(QStringLiteral("dd.MM.yyyy"));
        if (code == 'I') {
            text += QStringLiteral("\nTime:      ");
            text += date.toString(BarSeconds() > 59 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
        }
    }
    text += QStringLiteral("\nOpen:     ") + Decimal(bar.open, p);
    text += QStringLiteral("\nHigh:       ") + Decimal(bar.high, p);
    text += QStringLiteral("\nLow:        ") + Decimal(bar.low, p);
    text += QStringLiteral("\nClose:    ") + Decimal(bar.close, p);
    text += QStringLiteral("\nVolume: ") + Decimal(bar.weightSum, v);
    return text;
}

// Describes a line at a time that need not be one of its own points, so the value comes from
// InterpolateAt and not from a stored bar. A series number outside the slots gives an empty text.
QString CChartView::FormatLineTip(int series, int32_t time) const
{
    if (series < 0 || series >= CPlot::kSlots)
        return QString();
    const int index = m_plot.m_series[series].m_nPane;
    // A series that is tied to no valid pane has its value written without decimals.
    const int d = index >= 0 && index < CPlot::kPanes ? m_plot.m_panes[index].m_nDecimals : 0;
    double value = 0;
    if (!m_plot.InterpolateAt(series, time, value))
        value = 0;
    const char code = m_plot.GetCompression();
    QString text = QStringLiteral("Date:      ");
    if (code == 'X') {
        const TableTimeSettings clock = SlotClock();
        text += ShownDateText(clock, time);
        text += QStringLiteral("\nTime:      ");
        text += m_plot.m_series[0].m_nBarInterval > 59 ? ShownHourMinuteText(clock, time) : ShownTimeText(clock, time);
    } else {
        const QDateTime date = TimeToDate(time);
        text += date.toString(QStringLiteral("dd.MM.yyyy"));
        if (code == 'I') {
            text += QStringLiteral("\nTime:      ");
            text += date.toString(BarSeconds() > 59 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
        }
    }
    return text + QStringLiteral("\nValue:  ") + Decimal(value, d);
}

QString CChartView::FormatObjectDate(const QDateTime& date) const
{
    // The text starts with a line break because callers append it straight to a heading. A time
    // line follows for 'X' and 'I' alone, and for 'I' it has seconds whatever the bar length,
    // unlike the tips of bars and lines.
    QString text = QStringLiteral("\nDate: ");
    switch (m_plot.GetCompression()) {
    case 'X': {
        const TableTimeSettings clock = SlotClock();
        const int64_t local = LocalSeconds(date);
        text += ShownDateText(clock, local) + QStringLiteral("\nTime: ") + ShownTimeText(clock, local);
        break;
    }
    case 'I':
        text += date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\nTime: ")
                + date.toString(QStringLiteral("HH:mm:ss"));
        break;
    default: text += date.toString(QStringLiteral("dd.MM.yyyy")); break;
    }
    return text;
}

// --- The tooltip -------------------------------------------------------------------------------------------------------

void CChartView::HideTooltip()
{
    // Deactivating stops a delay still running and hides the window; the empty text then drops the
    // old description.
    if (m_pTip) {
        m_pTip->Activate(false);
        m_pTip->SetText(QString());
    }
    // Forgetting the bar and the series lets the next hit on the same bar build its tip again.
    // Kept, they would make UpdateTooltip take that tip as still up and return early.
    m_lastTipBar = BAR();
    m_nLastTipSeries = -1;
}

void CChartView::ShowTooltip(const QString& text, const BAR& bar, int series)
{
    if (m_pTip) {
        // Activating only permits the tip: a hidden one waits for the pointer to rest, and one on
        // show changes its text in place.
        m_pTip->Activate(true);
        m_pTip->SetText(text);
    }
    m_lastTipBar = bar;
    m_nLastTipSeries = series;
}

void CChartView::UpdateTooltip(QPoint point)
{
    int pane = -1, index = -1;
    int32_t time = 0;
    double value = 0;
    // HitTest fills in the pane, index, time and value, and the kind of hit says what index
    // counts: series, markers, time markers or trend lines. The early returns below leave the
    // present tip alone; it is hidden when nothing describable is hit or the point lies outside
    // the bar's rectangle.
    const ChartHit hit = HitTest(point, pane, index, time, value);
    const CPlotPane* p = m_plot.GetPane(pane);
    const int d = p ? p->m_nDecimals : 0;
    switch (hit) {
    case ChartHit::HitSeries:
        if (index == 0) {
            BAR bar;
            Edges rect;
            if (!m_plot.GetBarBounds(0, time, bar, rect))
                return;
            // A bar whose prices are all equal can have a rectangle without height, which the
            // half-open test below would never match. With top and bottom both 100 it becomes 99
            // to 101 and takes y 99 and 100.
            rect.Inflate(0, 1);
            if (point.x() < rect.left || point.x() >= rect.right || point.y() < rect.top || point.y() >= rect.bottom) {
                HideTooltip();
                return;
            }
            // Within the bar whose tip is up the text stays as it is.
            if (bar.start == m_lastTipBar.start && m_nLastTipSeries == 0)
                return;
            ShowTooltip(FormatBarTip(bar), bar, 0);
        } else if (index > 0 && index < CPlot::kSlots) {
            const QString& name = m_plot.m_series[index].m_strName;
            if (name.isEmpty())
                return;
            // Storing a series number above 0 makes the check for the same bar fail, so moving
            // from the line back to a bar shows that bar's tip again.
            ShowTooltip(name + QLatin1Char('\n') + FormatLineTip(index, time), BAR(), index);
        }
        return;
    case ChartHit::HitMarker: {
        const CPlotMarker* m = m_plot.GetMarker(pane, index);
        if (!m)
            return;
        // Indexes count from 0 and the numbers shown from 1, so index 0 reads as Marker 1.
        ShowTooltip(QStringLiteral("Marker %1\nValue: ").arg(index + 1) + Decimal(m->m_fValue, d), BAR(), 0);
        return;
    }
    case ChartHit::HitTimeMarker: {
        const CPlotTimeMarker* m = m_plot.GetTimeMarker(index);
        if (!m)
            return;
        ShowTooltip(QStringLiteral("Time Marker %1").arg(index + 1) + FormatObjectDate(DateOf(m->m_dDate, m->m_nDateStatus)),
                    BAR(), 0);
        return;
    }
    case ChartHit::HitTrendline:
    case ChartHit::HitTrendlineStart:
    case ChartHit::HitTrendlineEnd:
    case ChartHit::HitChannelUpper:
    case ChartHit::HitChannelLower:
    case ChartHit::HitChannelMedian: {
        const CPlotTrendline* line = m_plot.GetTrendline(pane, index);
        if (!line)
            return;
        QString text = QStringLiteral("Trendline %1").arg(index + 1);
        if (line->m_bAutoTrend) {
            // The curve is evaluated at the distance in time from its first point, not at the axis
            // time itself.
            double y = line->Evaluate(double(time) - line->m_v1.time);
            // Both widths stay 0 without an automatic channel. A symmetric channel takes the
            // larger for both sides: 3 up and 5 down become 5 and 5, which puts the median on the
            // line itself.
            double up = 0, down = 0;
            if (line->m_bAutoChannel) {
                up = line->m_dChannelUp;
                down = line->m_dChannelDown;
            }
            if (line->m_bSymmChannel)
                up = down = std::max(up, down);
            switch (hit) {
            case ChartHit::HitTrendlineStart: text += QStringLiteral(", Left"); break;
            case ChartHit::HitTrendlineEnd: text += QStringLiteral(", Right"); break;
            case ChartHit::HitChannelUpper:
                text += QStringLiteral(", Upper");
                y += up;
                break;
            case ChartHit::HitChannelLower:
                text += QStringLiteral(", Lower");
                y -= down;
                break;
            case ChartHit::HitChannelMedian:
                text += QStringLiteral(", Median");
                // The middle between the two borders: with y 10, up 4 and down 2 the borders are
                // 14 and 8, and the median is 10 + 1 = 11.
                y += (up - down) / 2;
                break;
            default: break;
            }
            text += QStringLiteral("\nPolynomial Order: %1").arg(line->m_nOrder);
            text += FormatObjectDate(TimeToDate(time));
            // A fitted value is written with one decimal more than the pane's own numbers.
            text += QStringLiteral("\nValue: ") + Decimal(y, d + 1);
        } else {
            text += FormatObjectDate(TimeToDate(time));
            // Two points at the same time would divide by zero, so such a line gets no slope.
            // Otherwise it is the change in value per unit of axis time: from 100 to 106 over 3600
            // units is about 0.001667, hence the six decimals.
            if (line->m_v1.time != line->m_v2.time) {
                const double slope = (double(line->m_v2.value) - line->m_v1.value)
                                     / (double(line->m_v2.time) - line->m_v1.time);
                QString number;
                try {
                    number = FormatDoubleScaled(slope, 6, true, true);
                } catch (const CException&) {
                    number = QString::number(slope, 'g', 15);
                }
                text += QStringLiteral("\nSlope: ") + number;
            }
        }
        ShowTooltip(text, BAR(), 0);
        return;
    }
    default: HideTooltip(); return;
    }
}
