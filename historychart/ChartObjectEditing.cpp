// The chart objects of the history chart view: markers, time markers and
// trend lines made from their templates, selected, moved by keys and by
// the pointer, deleted; regression trend lines fitted to the bars of the
// price pane or to an indicator's values; dates of time coordinates.
#include "historychart/ChartView.h"

#include "core/DateTimeText.h"
#include "platform/automation/OleDate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The bars from..to-1 whose start lies within lo..hi: bars run in time
// order, so the two ends are found by halving instead of by a walk over
// every bar of a long trades chart.
std::pair<int64_t, int64_t> BarsWithin(const CPlotArray<BAR>& bars, int64_t from, int64_t to, int64_t lo, int64_t hi)
{
    // The search needs `before` to hold for a leading run of bars and for none after it, which
    // ascending start times give. Taking the larger of `from` and `to` as the upper end makes an
    // inverted range empty: the loop does not run and `from` comes back.
    auto firstWhere = [&](auto before) {
        int64_t a = from, b = std::max(from, to);
        while (a < b) {
            const int64_t mid = a + (b - a) / 2;
            if (before(bars[int32_t(mid)]))
                a = mid + 1;
            else
                b = mid;
        }
        return a;
    };
    // With starts 0, 60, 120 and 180, lo 60 and hi 120, the first search stops at bar 1 and the
    // second at bar 3, so the pair covers bars 1 and 2. Both limits count as inside.
    const int64_t first = firstWhere([lo](const BAR& bar) { return bar.start < lo; });
    const int64_t end = firstWhere([hi](const BAR& bar) { return bar.start <= hi; });
    // A hi below lo could put the second result before the first; the max turns that into an empty
    // range.
    return {first, std::max(first, end)};
}

// The first slot not in use, filled from the template (its own index kept);
// null when every slot is taken.
template <class Record, size_t N>
Record* TakeSlot(Record (&records)[N], const Record& from)
{
    for (Record& slot : records) {
        if (slot.m_bInUse)
            continue;
        // The assignment below copies the whole record, index included, so the slot's own index is
        // saved and put back. The Add methods hand this index out as the number of the new object.
        const int32_t index = slot.m_nIndex;
        slot = from;
        slot.m_nIndex = index;
        // Set after the copy, because the copy has just overwritten the flag with the template's.
        slot.m_bInUse = true;
        return &slot;
    }
    return nullptr;
}

// Every record in use that `mine` owns leaves its slot, unselected.
template <class Record, size_t N, class Mine>
void Vacate(Record (&records)[N], Mine mine)
{
    for (Record& r : records) {
        if (r.m_bInUse && mine(r)) {
            // The other fields stay as they were; TakeSlot overwrites the whole record when the
            // slot is used again.
            r.m_bInUse = false;
            r.m_bSelected = false;
        }
    }
}

} // namespace

// Works in three stages: the order is brought into range, a full-range line takes its end times
// from the data, and an auto trend line is fitted over the bars between its two points. Adding,
// nudging and sideways dragging call this after they have set the times, because the fit reads the
// times and replaces both values.
void CChartView::RecalcTrendline(int pane, int t)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p || t < 0 || t >= 16)
        return;
    CPlotTrendline& line = p->m_trendlines[t];
    if (!line.m_bInUse)
        return;

    // The values fitted: the price bars, or the first line of the pane's
    // first indicator (one value per bar).
    CPlotSeries& price = m_plot.m_series[0];
    CPlotSeries* source = &price;
    int32_t n = price.m_nBarCount;
    if (pane != 0) {
        if (p->m_indicators.isEmpty())
            return;
        source = p->m_indicators.front()->GetLine(0);
        if (!source)
            return;
        n = source->PointCount();
    }
    // Corrected in the record itself and before the auto trend test, so an order out of range that
    // came in with a template does not stay, even on a line that is not fitted.
    line.m_nOrder = std::clamp(line.m_nOrder, 0, int32_t(CPlotTrendline::kMaxOrder));

    // m_nEnd is one past the last point, hence the -1. This stands before the auto trend test, so
    // a full-range line without a fit still spans the data while its values are left alone.
    if (line.m_bFullRange) {
        if (!source->HasPoints())
            return;
        line.m_v1.time = source->m_points[source->m_nFirst].time;
        line.m_v2.time = source->m_points[source->m_nEnd - 1].time;
    }
    if (!line.m_bAutoTrend)
        return;
    const int64_t c = source->m_nBarInterval;
    // A series without a positive bar length gives no range to fit over, and the line keeps its
    // values and coefficients.
    if (c <= 0)
        return;
    const int64_t time1 = line.m_v1.time;
    const int64_t lo = source->BarStartOf(time1);
    const int64_t hi = source->BarStartOf(line.m_v2.time) + c;

    int64_t from = 0, to = n;
    // Except with compression 'X' a time coordinate is itself a bar index, so the range narrows
    // the index bounds directly: lo 10 and hi 21 leave bars 10 to 20. With 'X' the whole series
    // stays in play and BarsWithin finds the bars by their start times.
    if (m_plot.GetCompression() != 'X') {
        from = std::max<int64_t>(lo, 0);
        to = std::min<int64_t>(hi, n);
    }
    // The loop takes its x from the price bars even in an indicator's pane, so the indicator's
    // point count must not carry the index past the last price bar.
    to = std::min<int64_t>(to, price.m_nBarCount);
    // Any other field than the six prices reads the close.
    const int field = line.m_nTrendField >= 0 && line.m_nTrendField <= 5 ? line.m_nTrendField : 3;
    // The buffers are members used again by each fit; without the clearing, points of the line
    // fitted before would join this one.
    m_fitX.clear();
    m_fitY.clear();
    // A line over too few bars lies flat at the close of the last bar of the range.
    const float lastClose = from < to ? price.m_bars[int32_t(to - 1)].close : 0.0f;
    const auto [first, end] = BarsWithin(price.m_bars, from, to, lo, hi);
    for (int64_t i = first; i < end; ++i) {
        const BAR& bar = price.m_bars[int32_t(i)];
        const float y = pane == 0 ? GetPriceField(bar, field) : source->m_points[int32_t(i)].value;
        // x counts from the first point's time, the same origin that Evaluate uses below. It also
        // keeps the numbers small: a float holds whole numbers exactly only up to 16777216, and
        // seconds since the epoch are far beyond that.
        m_fitX.push_back(float(bar.start - time1));
        m_fitY.push_back(y);
    }

    const int k = int(m_fitX.size());
    if (k >= 2) {
        // m is the number of coefficients, one more than the degree, and k points settle a degree
        // of at most k - 1. Order 3 over 2 bars gives min(3, 1) + 1 = 2 coefficients, a straight
        // line; m_nOrder itself keeps the 3 for when more bars come.
        const int m = std::min(line.m_nOrder, k - 1) + 1;
        double coef[8];
        if (FitPolynomial(m_fitX.data(), m_fitY.data(), k, m, coef)) {
            // All eight places are written, so terms of an earlier fit with a higher order do not
            // linger in the curve.
            for (int i = 0; i < 8; ++i)
                line.m_coef[i] = i < m ? coef[i] : 0;
            // The points are put on the fitted curve: offset 0 is the first point, and the second
            // lies at the distance between the two times.
            line.m_v1.value = float(line.Evaluate(0));
            line.m_v2.value = float(line.Evaluate(double(line.m_v2.time) - time1));
        }
        // The widths are distances from the curve, so they are measured after the new coefficients
        // are in place.
        if (line.m_bAutoChannel)
            ComputeChannelWidths(*source, line);
        return;
    }
    // Too few points for a line: flat at the last close (0 in an indicator's pane).
    const float y0 = pane == 0 ? lastClose : 0.0f;
    // With the other terms at zero the curve is y0 at each offset, which agrees with the value
    // given to both points.
    std::fill(std::begin(line.m_coef), std::end(line.m_coef), 0.0);
    line.m_coef[0] = y0;
    line.m_v1.value = line.m_v2.value = y0;
    // No channel either way: a width left from an earlier fit would draw a
    // lower line that no bar gave.
    line.m_dChannelUp = line.m_dChannelDown = 0;
}

// Finds how far the bars reach above and below the curve in m_coef, so the coefficients and both
// times must be set before the call. With the curve at 100, a bar from 98 to 103 asks for 3 above
// and 2 below; the largest of each over the range is kept.
void CChartView::ComputeChannelWidths(CPlotSeries& source, CPlotTrendline& line)
{
    const int64_t c = source.m_nBarInterval;
    if (c <= 0)
        return;
    // Starting from zero keeps both widths from going negative: if the curve runs above each high
    // of the range, the upper width stays 0.
    line.m_dChannelUp = line.m_dChannelDown = 0;
    // An indicator line's bars are made from its points when it has none.
    if (&source != &m_plot.m_series[0] && source.m_nBarCount == 0)
        source.RebuildBars(true);
    const int64_t time1 = line.m_v1.time;
    // The same bounds as in RecalcTrendline, but counted in the bars of the source, which for an
    // indicator are its own and not the price bars.
    const int64_t lo = source.BarStartOf(time1);
    const int64_t hi = source.BarStartOf(line.m_v2.time) + c;
    const int64_t n = source.m_nBarCount;
    int64_t from = 0, to = n;
    if (m_plot.GetCompression() != 'X') {
        from = std::max<int64_t>(lo, 0);
        to = std::min<int64_t>(hi, n);
    }
    const auto [first, end] = BarsWithin(source.m_bars, from, to, lo, hi);
    for (int64_t i = first; i < end; ++i) {
        const BAR& bar = source.m_bars[int32_t(i)];
        // The offset must count from time1, as the x values of the fit did, or the curve would be
        // read at the wrong place.
        const double y = line.Evaluate(double(bar.start) - time1);
        line.m_dChannelUp = std::max(line.m_dChannelUp, bar.high - y);
        line.m_dChannelDown = std::max(line.m_dChannelDown, y - bar.low);
    }
}

// --- Dates -------------------------------------------------------------------------------------------------------

QDateTime CChartView::DateOf(double ole, int32_t status)
{
    DateParts p;
    // The status is tested first, so a date marked null is not converted. The invalid QDateTime
    // returned here is what TimeToDate and StoreDate test for.
    if (status != OleDateValid || !PartsFromOleDate(ole, p))
        return QDateTime();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// The reverse of DateOf, to the second; milliseconds are dropped. The null state is written first,
// so an invalid date or a failed conversion leaves 0 with OleDateNull and not the date stored
// before.
void CChartView::StoreDate(const QDateTime& date, double& ole, int32_t& status)
{
    ole = 0;
    status = OleDateNull;
    if (!date.isValid())
        return;
    const QDate d = date.date();
    const QTime t = date.time();
    if (OleDateFromParts(DateParts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()}, ole))
        status = OleDateValid;
}

// Turns a time coordinate into a date in one of two ways: with compression 'X' it is seconds since
// the epoch, otherwise an index into the price bars. Indexes before the first bar take the first
// bar's date, and those past the last are extrapolated from the last bar's date by nominal bar
// lengths.
QDateTime CChartView::TimeToDate(int32_t time) const
{
    const char code = m_plot.GetCompression();
    if (code == 'X')
        return QDateTime::fromSecsSinceEpoch(std::max<int64_t>(time, 0));
    const CPlotSeries& price = m_plot.m_series[0];
    const int32_t n = price.m_nBarCount;
    if (n <= 0)
        return QDateTime();
    if (time < 0)
        return DateOf(price.m_bars[0].date, price.m_bars[0].dateStatus);
    if (time < n)
        return DateOf(price.m_bars[time].date, price.m_bars[time].dateStatus);
    const QDateTime last = DateOf(price.m_bars[n - 1].date, price.m_bars[n - 1].dateStatus);
    if (!last.isValid())
        return last;
    // Dates run on the calendar's wall clock, as the bars' dates do.
    const int64_t k = int64_t(time) - n + 1;
    // k counts the bars past the last one. With 100 bars the last index is 99, so time 102 gives k
    // = 3, which is 21 days later on a weekly chart.
    switch (code) {
    // Calendar days are counted, so weekends are not skipped.
    case 'D': return last.addDays(k);
    case 'I': {
        // Seconds from midnight of the last bar's day. A last bar at 23:30 with 1800-second bars
        // and k = 2 gives 84600 + 3600 = 88200, which splits into 1 day and 1800 seconds: 00:30 on
        // the next day.
        const int64_t seconds = last.time().msecsSinceStartOfDay() / 1000 + k * BarSeconds();
        // Rounds down for negative values too, so the rest stays within 0 to 86399: -1 second
        // becomes day -1 and second 86399.
        const int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
        // Day and time of day are put together separately. Adding the seconds to the QDateTime
        // would count elapsed time and shift the clock by an hour across a daylight saving change.
        return QDateTime(last.date().addDays(days), QTime(0, 0).addSecs(int(seconds - days * 86400)));
    }
    case 'W': return last.addDays(7 * k);
    case 'M': return last.addDays(30 * k);
    case 'Q': return last.addDays(122 * k);
    case 'Y': return last.addDays(365 * k);
    // An unknown code has no bar length to extrapolate with, so later times all get the last bar's
    // date.
    default: return last;
    }
}

// The compression parameter counts as seconds per bar just with 'I' and when it is positive;
// otherwise the price series gives its own interval.
int CChartView::BarSeconds() const
{
    if (m_plot.GetCompression() == 'I' && m_plot.m_nCompressionParam > 0)
        return m_plot.m_nCompressionParam;
    return m_plot.m_series[0].Interval();
}

// --- Creation -------------------------------------------------------------------------------------------------------

int CChartView::AddMarker(int pane, double value)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return -1;
    // The new marker looks like the one selected last, because SelectMarker copies its pick into
    // the template. A pane with all slots taken yields -1 and leaves no marker index selected.
    CPlotMarker* m = TakeSlot(p->m_markers, m_markerTemplate);
    if (!m) {
        m_nSelectedMarker = -1;
        return -1;
    }
    m->m_fValue = float(value);
    // Marks the marker as deletable: DeleteMarker and ClearMarkers pass over markers without this
    // flag.
    m->m_bUserMarker = true;
    m->m_bSelected = true;
    m_nCurrentPane = pane;
    p->SetSelected(true);
    m_nSelectedMarker = m->m_nIndex;
    m_plot.update();
    return m_nSelectedMarker;
}

int CChartView::AddTimeMarker(int32_t time)
{
    CPlotTimeMarker* m = TakeSlot(m_plot.m_timeMarkers, m_timeMarkerTemplate);
    if (!m) {
        m_nSelectedTimeMarker = -1;
        return -1;
    }
    m->m_nTime = time;
    // The date is kept beside the coordinate and has to be stored again whenever m_nTime changes,
    // as the nudge and the drag do.
    StoreDate(TimeToDate(time), m->m_dDate, m->m_nDateStatus);
    // The record's owner flag marks the time markers the user made.
    m->m_bVisible = true;
    m->m_bSelected = true;
    m_nSelectedTimeMarker = m->m_nIndex;
    m_plot.update();
    return m_nSelectedTimeMarker;
}

// Takes the two points in either order and stores the earlier one as m_v1, the order that the rest
// of the editing code keeps up.
int CChartView::AddTrendline(int pane, const _VALUE& first, const _VALUE& second)
{
    CPlotPane* p = m_plot.GetPane(pane);
    // Dropped before anything can fail, so a bad pane or a full one leaves no trend line index
    // selected.
    m_nSelectedTrendline = -1;
    CPlotTrendline* t = p ? TakeSlot(p->m_trendlines, m_trendlineTemplate) : nullptr;
    if (!t)
        return -1;
    const bool swap = second.time < first.time;
    t->m_v1 = swap ? second : first;
    t->m_v2 = swap ? first : second;
    StoreDate(TimeToDate(t->m_v1.time), t->m_dDate1, t->m_nDateStatus1);
    StoreDate(TimeToDate(t->m_v2.time), t->m_dDate2, t->m_nDateStatus2);
    // The selection is a bit mask: 1 is the start point, 2 the end point, and 3 both, so a new
    // line moves as a whole.
    t->m_nSelection = 3;
    m_nCurrentPane = pane;
    p->SetSelected(true);
    RecalcTrendline(pane, t->m_nIndex);
    m_nSelectedTrendline = t->m_nIndex;
    m_plot.update();
    return m_nSelectedTrendline;
}

// --- Selection ---------------------------------------------------------------------------------------------------------

void CChartView::SelectMarker(int pane, int m, bool on)
{
    // Runs before the lookup, so the old selection is cleared even when the index leads to no
    // marker.
    ClearSelection();
    if (CPlotMarker* marker = m_plot.GetMarker(pane, m)) {
        marker->m_bSelected = on;
        // The object picked last gives the next new one its looks.
        m_markerTemplate = *marker;
        m_nSelectedMarker = m;
    }
    m_plot.update();
}

void CChartView::SelectTimeMarker(int m, bool on)
{
    ClearSelection();
    if (CPlotTimeMarker* marker = m_plot.GetTimeMarker(m)) {
        marker->m_bSelected = on;
        m_timeMarkerTemplate = *marker;
        m_nSelectedTimeMarker = m;
        EnsureTimeVisible(marker->m_nTime);
    }
    m_plot.update();
}

// `part` is the mask of the points that keys and drags will move: 1 start, 2 end, 3 both. The line
// also becomes the template for the next new one.
void CChartView::SelectTrendline(int pane, int t, int part)
{
    ClearSelection();
    if (CPlotTrendline* line = m_plot.GetTrendline(pane, t)) {
        line->m_nSelection = uint8_t(part);
        m_trendlineTemplate = *line;
        m_nSelectedTrendline = t;
    }
    m_plot.update();
}

namespace {

// The first slot in use after (step 1) or before (step -1) `from`, all 16
// slots round; -1 when none is.
template <class InUse>
int Cycle(int from, int step, InUse inUse)
{
    // A start outside 0 to 15, such as -1 for nothing selected, is placed just off the end, so the
    // first slot looked at is 0 going forward and 15 going back.
    int i = from >= 0 && from < 16 ? from : step > 0 ? -1 : 16;
    // Sixteen steps come back to `from` itself at the end, so a single object in use is found
    // again.
    for (int n = 0; n < 16; ++n) {
        // The added 16 keeps the remainder from going negative: slot 0 with step -1 gives 15.
        i = (i + step + 16) % 16;
        if (inUse(i))
            return i;
    }
    return -1;
}

} // namespace

// Walks the slots in index order, not by place on the chart. With no marker in use the present
// selection stays untouched.
void CChartView::SelectNextMarker(int pane, int from)
{
    const CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    // Level lines of indicators are reached too.
    const int i = Cycle(from, 1, [p](int k) { return p->m_markers[k].m_bInUse; });
    if (i >= 0)
        SelectMarker(pane, i, true);
}

void CChartView::SelectPrevMarker(int pane, int from)
{
    const CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    const int i = Cycle(from, -1, [p](int k) { return p->m_markers[k].m_bInUse; });
    if (i >= 0)
        SelectMarker(pane, i, true);
}

void CChartView::SelectNextTimeMarker(int from)
{
    const int i = Cycle(from, 1, [this](int k) { return m_plot.m_timeMarkers[k].m_bInUse; });
    if (i >= 0)
        SelectTimeMarker(i, true);
}

void CChartView::SelectPrevTimeMarker(int from)
{
    const int i = Cycle(from, -1, [this](int k) { return m_plot.m_timeMarkers[k].m_bInUse; });
    if (i >= 0)
        SelectTimeMarker(i, true);
}

void CChartView::SelectNextTrendline(int pane, int from)
{
    const CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    const int i = Cycle(from, 1, [p](int k) { return p->m_trendlines[k].m_bInUse; });
    if (i >= 0)
        SelectTrendline(pane, i, 3);
}

void CChartView::SelectPrevTrendline(int pane, int from)
{
    const CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    const int i = Cycle(from, -1, [p](int k) { return p->m_trendlines[k].m_bInUse; });
    if (i >= 0)
        SelectTrendline(pane, i, 3);
}

// --- Deletion --------------------------------------------------------------------------------------------------------------

void CChartView::DeleteMarker(int pane, int m)
{
    CPlotMarker* marker = m_plot.GetMarker(pane, m);
    // An indicator's level line can be selected but not deleted here, since it lacks the user
    // flag.
    if (!marker || !marker->m_bInUse || !marker->m_bUserMarker)
        return;
    marker->m_bInUse = false;
    marker->m_bSelected = false;
    // Cleared before the search, so the index stays -1 when no user marker is left.
    m_nSelectedMarker = -1;
    const CPlotPane& p = m_plot.m_panes[pane];
    // The highest slot left is selected next, so pressing delete again and again empties the pane:
    // with slots 2, 5 and 9 in use, deleting 5 selects 9, and then 2 follows.
    for (int i = 15; i >= 0; --i) {
        if (p.m_markers[i].m_bInUse && p.m_markers[i].m_bUserMarker) {
            SelectMarker(pane, i, true);
            break;
        }
    }
    m_plot.update();
}

void CChartView::DeleteTimeMarker(int m)
{
    CPlotTimeMarker* marker = m_plot.GetTimeMarker(m);
    if (!marker || !marker->m_bInUse || !marker->m_bVisible)
        return;
    marker->m_bInUse = false;
    marker->m_bSelected = false;
    m_nSelectedTimeMarker = -1;
    // The same hand-over as for markers, limited to time markers that DeleteTimeMarker would
    // accept.
    for (int i = 15; i >= 0; --i) {
        const CPlotTimeMarker& left = m_plot.m_timeMarkers[i];
        if (left.m_bInUse && left.m_bVisible) {
            SelectTimeMarker(i, true);
            break;
        }
    }
    m_plot.update();
}

void CChartView::DeleteTrendline(int pane, int t)
{
    // Every trend line is the user's: indicators bring none.
    CPlotTrendline* line = m_plot.GetTrendline(pane, t);
    if (!line || !line->m_bInUse)
        return;
    line->m_bInUse = false;
    line->m_nSelection = 0;
    m_nSelectedTrendline = -1;
    const CPlotPane& p = m_plot.m_panes[pane];
    for (int i = 15; i >= 0; --i) {
        if (p.m_trendlines[i].m_bInUse) {
            SelectTrendline(pane, i, 3);
            break;
        }
    }
    m_plot.update();
}

void CChartView::ClearMarkers(int pane)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    // Level lines of indicators stay.
    Vacate(p->m_markers, [](const CPlotMarker& m) { return m.m_bUserMarker; });
    m_nSelectedMarker = -1;
    m_plot.update();
}

void CChartView::ClearTimeMarkers()
{
    Vacate(m_plot.m_timeMarkers, [](const CPlotTimeMarker& m) { return m.m_bVisible; });
    m_nSelectedTimeMarker = -1;
    m_plot.update();
}

void CChartView::ClearTrendlines(int pane)
{
    CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    // Written out and not left to Vacate, because a trend line keeps its selection as the mask
    // m_nSelection and has no m_bSelected to reset.
    for (CPlotTrendline& t : p->m_trendlines) {
        t.m_bInUse = false;
        t.m_nSelection = 0;
    }
    m_nSelectedTrendline = -1;
    m_plot.update();
}

// Each index is read at its own test, after the deletions above it. Those may have moved the
// selection, as the Delete methods select a remaining object of their kind.
void CChartView::DeleteSelectedObject()
{
    if (!m_plot.GetPane(m_nCurrentPane))
        return;
    if (m_nSelectedMarker != -1)
        DeleteMarker(m_nCurrentPane, m_nSelectedMarker);
    if (m_nSelectedTimeMarker != -1)
        DeleteTimeMarker(m_nSelectedTimeMarker);
    if (m_nSelectedTrendline != -1)
        DeleteTrendline(m_nCurrentPane, m_nSelectedTrendline);
    if (m_nSelectedSeries != -1)
        RemoveIndicatorOfSeries(m_nSelectedSeries, false);
}

void CChartView::DeleteObject(int pane, int kind, int index)
{
    switch (kind) {
    case 1: DeleteMarker(pane, index); break;
    case 2: DeleteTimeMarker(index); break;
    case 3: DeleteTrendline(pane, index); break;
    case 5: RemoveIndicatorOfSeries(index, false); break;
    default: break;
    }
}

// --- Keyboard edits ---------------------------------------------------------------------------------------------------------

int CChartView::ValueStep() const
{
    // Control wins when both keys are held. The number counts units of the pane's last decimal
    // place, which NudgeTrendlineValue scales.
    return (m_keys & Qt::ControlModifier) ? 100 : (m_keys & Qt::ShiftModifier) ? 10 : 1;
}

// Counts bars when snapping is on and plain time units otherwise.
int CChartView::TimeStep() const
{
    return (m_keys & Qt::ControlModifier) ? 60 : (m_keys & Qt::ShiftModifier) ? 10 : 1;
}

// The selected line, provided that at least one of its points is selected; null tells the nudges
// that there is nothing to move.
CPlotTrendline* CChartView::KeyTrendline()
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    return line && line->m_bInUse && line->m_nSelection != 0 ? line : nullptr;
}

namespace {

// The time moved by `by`, onto a multiple of `unit` when snapping; integer
// divisions truncate toward zero.
// Snapped, the time lands on a whole unit counted from the bars' phase.
int32_t MovedTime(int32_t time, int64_t by, int64_t unit, bool snap, int64_t phase = 0)
{
    // With unit 60 and phase 0, a step forward from 605 gives 665 / 60 = 11 units, so 660; a step
    // back gives 545 / 60 = 9, so 540. The phase is taken off before the division and added after
    // it, so bars that do not start on a multiple of the unit are still met.
    const int64_t moved = snap ? phase + unit * ((int64_t(time) + by - phase) / unit) : int64_t(time) + by;
    return int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

// A time rounded to the nearest start of a bar of length b.
int64_t NearestBarStart(int64_t time, int64_t b, int64_t phase)
{
    // With b = 60 and phase 0, time 89 goes to 60 and 90 goes to 120, so a time halfway moves up.
    // b must not be 0; the callers raise it to at least 1.
    return phase + b * ((time - phase + b / 2) / b);
}

// The start point is never later than the end point: when a move made it
// so, the points, their extensions and the selected part change places.
void KeepPointsInOrder(CPlotTrendline& line, CPlotTrendline* dragCopy)
{
    if (line.m_v2.time >= line.m_v1.time)
        return;
    std::swap(line.m_v1, line.m_v2);
    std::swap(line.m_bLeftExtension, line.m_bRightExtension);
    // The exclusive or turns 1 into 2 and 2 into 1, so the point that was being moved stays the
    // selected one under its new name.
    line.m_nSelection ^= 3;
    // During a drag the copy holds the positions at the press. It must change places too, or the
    // next pointer move would add its offset to the other point.
    if (dragCopy)
        std::swap(dragCopy->m_v1, dragCopy->m_v2);
}

} // namespace

void CChartView::NudgeTimeMarker(int dir)
{
    CPlotTimeMarker* m = m_plot.GetTimeMarker(m_nSelectedTimeMarker);
    if (!m || !m->m_bInUse || !m->m_bSelected)
        return;
    const int64_t step = TimeStep();
    // With interval 300 and Shift held the unit is 10 * 300 = 3000. The lower limit of 1 keeps
    // MovedTime from dividing by zero.
    const int64_t unit = std::max<int64_t>(step * m_plot.m_series[0].m_nBarInterval, 1);
    m->m_nTime = m_nTimeMarkerSnapToBars ? MovedTime(m->m_nTime, dir * unit, unit, true, m_plot.m_series[0].m_nBarPhase)
                                         : MovedTime(m->m_nTime, dir * step, 1, false);
    StoreDate(TimeToDate(m->m_nTime), m->m_dDate, m->m_nDateStatus);
    EnsureTimeVisible(m->m_nTime);
    FitTimeRange();
}

void CChartView::NudgeTrendlineTime(int dir)
{
    CPlotTrendline* line = KeyTrendline();
    if (!line)
        return;
    const int s = line->m_nSelection;
    const int64_t step = TimeStep();
    const int64_t unit = std::max<int64_t>(step * m_plot.m_series[0].m_nBarInterval, 1);
    auto move = [&](int32_t t) {
        return m_nTrendlineSnapToBars ? MovedTime(t, dir * unit, unit, true, m_plot.m_series[0].m_nBarPhase)
                                      : MovedTime(t, dir * step, 1, false);
    };
    // `s` was read before the move, as KeepPointsInOrder below may change the mask.
    if (s & 1)
        line->m_v1.time = move(line->m_v1.time);
    if (s & 2)
        line->m_v2.time = move(line->m_v2.time);
    KeepPointsInOrder(*line, nullptr);
    RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    // Stored after the recalculation, because a full-range line has just had its times set again
    // from the data.
    StoreDate(TimeToDate(line->m_v1.time), line->m_dDate1, line->m_nDateStatus1);
    StoreDate(TimeToDate(line->m_v2.time), line->m_dDate2, line->m_nDateStatus2);
    // The mask is read afresh here: if the points changed places, the moved one is now on the
    // other side.
    if (line->m_nSelection & 1)
        EnsureTimeVisible(line->m_v1.time);
    if (line->m_nSelection & 2)
        EnsureTimeVisible(line->m_v2.time);
    FitTimeRange();
}

void CChartView::NudgeTrendlineValue(int dir)
{
    CPlotTrendline* line = KeyTrendline();
    const CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    if (!line || !pane)
        return;
    // The exponent of the smallest step: 2 decimals with Shift give 10 * 0.01 = 0.1. With negative
    // decimals m_nPrecision serves as the power of ten, so -2 means steps of 0.01.
    const int e = pane->m_nDecimals >= 0 ? pane->m_nDecimals : -pane->m_nPrecision;
    const double by = dir * ValueStep() * std::pow(10.0, -e);
    if (line->m_nSelection & 1)
        line->m_v1.value = float(line->m_v1.value + by);
    if (line->m_nSelection & 2)
        line->m_v2.value = float(line->m_v2.value + by);
    // On an auto trend line a fit that goes through sets both values again and replaces the nudge.
    RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    m_plot.update();
}

void CChartView::CycleTrendlinePart()
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    if (!line || !line->m_bInUse)
        return;
    // Whole, start, end, whole again.
    const int part = line->m_nSelection;
    // The masks run 3, 1, 2 and back to 3. A line with mask 0 is accepted here, unlike in
    // KeyTrendline, and becomes selected as a whole.
    line->m_nSelection = uint8_t(part == 0 || part == 2 ? 3 : part == 1 ? 2 : 1);
    m_plot.update();
}

void CChartView::ToggleLeftExtension()
{
    if (CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline)) {
        line->m_bLeftExtension = !line->m_bLeftExtension;
        m_plot.update();
    }
}

void CChartView::ToggleRightExtension()
{
    if (CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline)) {
        line->m_bRightExtension = !line->m_bRightExtension;
        m_plot.update();
    }
}

void CChartView::ToggleAutoTrend()
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    if (!line)
        return;
    line->m_bAutoTrend = !line->m_bAutoTrend;
    // Switching on fits at once; switching off keeps the last fitted values and coefficients in
    // the line.
    if (line->m_bAutoTrend)
        RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    m_plot.update();
}

void CChartView::IncreaseTrendOrder()
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    if (!line)
        return;
    if (line->m_nOrder <= CPlotTrendline::kMaxOrder - 1)
        ++line->m_nOrder;
    // The refit happens on an auto trend line; on others the new order is stored and waits until
    // auto trend is switched on.
    RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    m_plot.update();
}

void CChartView::DecreaseTrendOrder()
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    if (!line)
        return;
    // Order 0 is the lowest: a single coefficient, which makes a level line.
    if (line->m_nOrder > 0)
        --line->m_nOrder;
    RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    m_plot.update();
}

// --- Drags ------------------------------------------------------------------------------------------------------------------------

void CChartView::DragTimeMarker(QPoint pt)
{
    CPlotTimeMarker* m = m_plot.GetTimeMarker(m_nSelectedTimeMarker);
    if (!m || pt.x() == m_ptPress.x())
        return;
    // The offset is added to the time at the press, not to the marker's present time, so rounding
    // does not build up over many pointer moves. From origin 600 and a pointer shift of 130 the
    // time is 730, which snaps to 720 with 60-second bars at phase 0.
    int64_t time = int64_t(m_nDragOriginTime) + m_plot.XToTime(pt.x()) - m_plot.XToTime(m_ptPress.x());
    if (m_nTimeMarkerSnapToBars) {
        const int64_t b = std::max(m_plot.m_series[0].m_nBarInterval, 1);
        time = NearestBarStart(time, b, m_plot.m_series[0].m_nBarPhase);
    }
    m->m_nTime = int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX));
    StoreDate(TimeToDate(m->m_nTime), m->m_dDate, m->m_nDateStatus);
    EnsureTimeVisible(m->m_nTime);
    FitTimeRange();
}

// Computes the selected points afresh for each pointer move from the copy taken at the press plus
// the whole distance since then. The times are then put in order, the line refitted after a
// sideways move, and the dates stored from the final times.
void CChartView::DragTrendline(QPoint pt)
{
    CPlotTrendline* line = m_plot.GetTrendline(m_nCurrentPane, m_nSelectedTrendline);
    const CPlotPane* pane = m_plot.GetPane(m_nCurrentPane);
    if (!line || !pane || !line->m_bInUse || pt == m_ptPress)
        return;
    const int s = line->m_nSelection;
    const CPlotTrendline& copy = m_trendlineDragCopy;
    const double dv = m_plot.YToValue(m_nCurrentPane, pt.y()) - m_plot.YToValue(m_nCurrentPane, m_ptPress.y());
    if (s & 1)
        line->m_v1.value = float(pane->RoundValue(copy.m_v1.value + dv));
    if (s & 2)
        line->m_v2.value = float(pane->RoundValue(copy.m_v2.value + dv));
    const int64_t dt = int64_t(m_plot.XToTime(pt.x())) - m_plot.XToTime(m_ptPress.x());
    const int64_t h = std::max(m_plot.m_series[0].m_nBarInterval, 1);
    // The sum is made in 64 bits and clamped before it is narrowed, so a drag far off the chart
    // stops at the limit and does not wrap round.
    auto moved = [&](int32_t from) {
        int64_t t = int64_t(from) + dt;
        if (m_nTrendlineSnapToBars)
            t = NearestBarStart(t, h, m_plot.m_series[0].m_nBarPhase);
        return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
    };
    if (s & 1)
        line->m_v1.time = moved(copy.m_v1.time);
    if (s & 2)
        line->m_v2.time = moved(copy.m_v2.time);
    // If the start is dragged past the end, the mask goes from 1 to 2 and the copy's points are
    // swapped, so the next move writes m_v2 from the point that was the start at the press.
    KeepPointsInOrder(*line, &m_trendlineDragCopy);
    if (pt.x() != m_ptPress.x())
        RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    StoreDate(TimeToDate(line->m_v1.time), line->m_dDate1, line->m_nDateStatus1);
    StoreDate(TimeToDate(line->m_v2.time), line->m_dDate2, line->m_nDateStatus2);
    if (line->m_nSelection & 1)
        EnsureTimeVisible(line->m_v1.time);
    if (line->m_nSelection & 2)
        EnsureTimeVisible(line->m_v2.time);
    FitTimeRange();
    m_plot.update();
}
