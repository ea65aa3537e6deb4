/*
 * Keeps a series' points and builds price bars from them. Points arrive through Append, which also
 * maintains the value range and a flag telling whether the times are in order; the range, bar and
 * neighbour lookups use binary search while that flag holds and walk the points otherwise. Bars
 * are filled point by point on a grid of equal intervals, or merged by index in MergeBar. Values
 * equal to m_fEmpty are gaps: they stay stored but do not count in ranges or rebuilt bars.
 */
#include "plot/PlotSeries.h"

#include "plot/PlotTime.h"

#include <algorithm>
#include <climits>

namespace {

// Rounds towards minus infinity, so a time before a bar's start never lands
// in that bar.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // Integer division drops the fraction towards zero: -1 / 60 is 0 with a remainder, so 1 is
    // taken off to give -1, while -120 / 60 is exact and stays -2.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

int64_t CPlotSeries::BarStartOf(int64_t time) const
{
    const int64_t interval = Interval();
    // With phase 10 and interval 60, time 75 gives 10 + 60 * 1 = 70, and time 5 gives 10 - 60 =
    // -50.
    return m_nBarPhase + interval * FloorDiv(time - m_nBarPhase, interval);
}

void CPlotSeries::Append(const _VALUE& point)
{
    if (m_nEnd == INT32_MAX)
        return;
    m_points.Reserve(m_nEnd);
    // An emptied series starts afresh here, so setting m_nEnd to 0 is enough to reset range and
    // order.
    if (m_nEnd == 0) {
        m_bHasRange = false;
        m_bTimesInOrder = true;
    } else if (point.time < m_points[m_nEnd - 1].time) {
        m_bTimesInOrder = false;
    }
    // Gaps stay out of the range, which scales the pane.
    if (point.value != m_fEmpty) {
        if (!m_bHasRange) {
            m_fMin = m_fMax = point.value;
            m_bHasRange = true;
        } else {
            m_fMin = std::min(m_fMin, point.value);
            m_fMax = std::max(m_fMax, point.value);
        }
    }
    m_points[m_nEnd] = point;
    ++m_nEnd;
}

void CPlotSeries::AddValue(int32_t time, float value, float weight)
{
    // The whole point is written: storage kept from before holds old marks.
    _VALUE point;
    point.time = time;
    point.value = value;
    point.weight = weight;
    Append(point);
}

void CPlotSeries::AppendValue(const _VALUE& point)
{
    Append(point);
}

// bar.start is an index here, not a time. An index at or past the count appends one bar under the
// next free index, whatever the gap; a known index keeps its open, widens its high and low, takes
// the new close and adds the weight.
void CPlotSeries::MergeBar(const BAR& bar)
{
    const int32_t p = bar.start;
    if (p < 0)
        return;
    if (p >= m_nBarCount) {
        if (m_nBarCount == INT32_MAX)
            return;
        m_bars.Reserve(m_nBarCount);
        BAR& b = m_bars[m_nBarCount];
        b = BAR();
        b.start = m_nBarCount;
        b.date = bar.date;
        b.dateStatus = bar.dateStatus;
        b.open = bar.open;
        b.high = bar.high;
        b.low = bar.low;
        b.close = bar.close;
        b.weightSum = bar.weightSum;
        ++m_nBarCount;
        return;
    }
    BAR& b = m_bars[p];
    b.high = std::max(b.high, bar.high);
    b.low = std::min(b.low, bar.low);
    b.close = bar.close;
    b.weightSum += bar.weightSum;
}

namespace {

// A pass over many points converts the new bars' dates with `dates`.
void AddPointToBars(CPlotSeries& s, const _VALUE& point, LocalOleDates* dates)
{
    const int64_t interval = s.Interval();
    const float v = point.value;
    int64_t first = 0;
    int64_t k = 0;
    // The first point fixes the grid that later bars follow, so a bar's index comes from a
    // division. Points before the first bar are dropped.
    if (s.m_nBarCount == 0) {
        first = s.BarStartOf(point.time);
        if (first < INT32_MIN)
            return;
    } else {
        first = s.m_bars[0].start;
        if (point.time < first)
            return;
        k = (int64_t(point.time) - first) / interval;
    }
    if (k < s.m_nBarCount) {
        BAR& b = s.m_bars[int32_t(k)];
        b.high = std::max(b.high, v);
        b.low = std::min(b.low, v);
        b.close = v;
        b.count += 1;
        b.weightSum += point.weight;
        return;
    }
    // A point far after the last bar would fill memory with gap bars.
    if (k >= CPlotSeries::kMaxBars)
        return;
    // With interval 60 and one bar at 600, a point at 790 has k = 190 / 60 = 3, so bars at 660,
    // 720 and 780 are made. With linked bars the first two are flat at the previous close,
    // otherwise flat at the new value.
    for (int64_t n = s.m_nBarCount; n <= k; ++n) {
        const int64_t start = first + interval * n;
        if (start + interval > INT32_MAX)
            return;
        s.m_bars.Reserve(int32_t(n));
        BAR& b = s.m_bars[int32_t(n)];
        b = BAR();
        b.start = int32_t(start);
        b.end = int32_t(start + interval);
        b.dateStatus = (dates ? dates->Convert(b.end, b.date) : LocalOleDate(b.end, b.date)) ? 0 : 1;
        b.open = (s.m_bLinkBars && n > 0) ? s.m_bars[int32_t(n - 1)].close : v;
        b.high = b.low = b.close = b.open;
        s.m_nBarCount = int32_t(n + 1);
    }
    BAR& b = s.m_bars[int32_t(k)];
    // The open takes part because a linked bar opens at the previous close: from 100 to a first
    // value of 103 the low is 100.
    b.high = std::max(b.open, v);
    b.low = std::min(b.open, v);
    b.close = v;
    b.count = 1;
    b.weightSum = point.weight;
}

} // namespace

void CPlotSeries::AddToBars(const _VALUE& point)
{
    AddPointToBars(*this, point, nullptr);
}

void CPlotSeries::RebuildBars(bool unitWeight)
{
    m_nBarCount = 0;
    // The bars' dates in one pass: the zone's offset is looked up once per
    // stretch of days, not per bar (PlotTime.h).
    LocalOleDates dates;
    for (int32_t i = m_nFirst; i < m_nEnd; ++i) {
        // A copy, so unit weight leaves the stored points unchanged; weightSum then counts the
        // points.
        _VALUE point = m_points[i];
        if (point.value == m_fEmpty)
            continue;
        if (unitWeight)
            point.weight = 1;
        AddPointToBars(*this, point, &dates);
    }
}

void CPlotSeries::SetTimeframe(int code)
{
    static const int32_t intervals[] = {2, 5, 10, 30, 60, 120, 300, 600, 900, 1800, 3600};
    // Code -1 gives 2, code 3 gives 60 and code 9 gives 3600; a code outside that span gives 1.
    // Bars already built keep their old grid until RebuildBars runs.
    m_nBarInterval = (code >= -1 && code <= 9) ? intervals[code + 1] : 1;
}

void CPlotSeries::Clear()
{
    m_nFirst = 0;
    m_nEnd = 0;
    m_nBarCount = 0;
    m_fMin = m_fMax = 0;
    m_bHasRange = false;
    m_bTimesInOrder = true;
}

bool CPlotSeries::GetBarAt(int32_t time, BAR& bar)
{
    if (m_nBarCount <= 0)
        return false;
    if (m_nBarInterval < 1)
        m_nBarInterval = 1;
    const int64_t k = FloorDiv(int64_t(time) - m_bars[0].start, m_nBarInterval);
    if (k < 0 || k >= m_nBarCount)
        return false;
    bar = m_bars[int32_t(k)];
    bar.end = int32_t(std::min<int64_t>(INT32_MAX, int64_t(bar.start) + m_nBarInterval));
    return true;
}

// Binary search, valid only with times in order. For times 10, 20, 20, 30 from index 0 and time 20
// it returns 1 with orEqual and 3 without; m_nEnd means there is none.
int32_t CPlotSeries::FirstPointAfter(int64_t time, bool orEqual) const
{
    const _VALUE* begin = m_points.Data() + m_nFirst;
    const _VALUE* end = m_points.Data() + m_nEnd;
    const _VALUE* it = orEqual
        ? std::partition_point(begin, end, [time](const _VALUE& p) { return p.time < time; })
        : std::partition_point(begin, end, [time](const _VALUE& p) { return p.time <= time; });
    return int32_t(it - m_points.Data());
}

// Append compares only with the previous point and never sets the flag back while points remain;
// this looks at the neighbours again, up to the first falling pair.
void CPlotSeries::RecheckOrder()
{
    m_bTimesInOrder = true;
    for (int32_t i = m_nFirst + 1; i < m_nEnd && m_bTimesInOrder; ++i)
        m_bTimesInOrder = m_points[i - 1].time <= m_points[i].time;
}

bool CPlotSeries::BuildBarAt(int32_t time, BAR& bar) const
{
    if (!HasPoints())
        return false;
    const int64_t interval = Interval();
    const int64_t s = BarStartOf(time);
    const int64_t e = s + interval;
    BAR result;
    result.start = int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
    result.end = int32_t(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
    int32_t i = m_nFirst;
    if (m_bTimesInOrder) {
        // Only the last point before the bar matters of the earlier ones.
        i = FirstPointAfter(s, true);
        while (i > m_nFirst && m_points[i - 1].value == m_fEmpty)
            --i;
        if (i > m_nFirst)
            --i;
    }
    // The bar continues from the last earlier point, if there is one.
    bool seen = false;
    for (; i < m_nEnd; ++i) {
        const _VALUE& p = m_points[i];
        if (p.time >= e)
            break;
        if (p.value == m_fEmpty)
            continue;
        // For a bar of 600 to 660 and values 10 at 590, 12 at 610 and 11 at 650, the earlier point
        // sets open, high and low to 10, and the bar ends with high 12, low 10 and close 11.
        if (p.time < s || !seen) {
            result.open = result.high = result.low = p.value;
        } else {
            result.high = std::max(result.high, p.value);
            result.low = std::min(result.low, p.value);
        }
        if (p.time >= s)
            result.weightSum += p.value;
        result.close = p.value;
        seen = true;
    }
    bar = result;
    return true;
}

bool CPlotSeries::FindNeighbours(int32_t time, _VALUE& before, _VALUE& after) const
{
    if (!HasPoints())
        return false;
    int32_t next = m_nEnd;
    if (m_bTimesInOrder) {
        next = FirstPointAfter(time, false);
    } else {
        for (int32_t i = m_nFirst; i < m_nEnd; ++i) {
            if (m_points[i].time > time) {
                next = i;
                break;
            }
        }
    }
    // Outside the stored times both results are the same end point. Gaps are not skipped.
    if (next == m_nEnd) {
        before = after = m_points[m_nEnd - 1];
    } else if (next == m_nFirst) {
        before = after = m_points[m_nFirst];
    } else {
        before = m_points[next - 1];
        after = m_points[next];
    }
    return true;
}

bool CPlotSeries::GetValueRange(float& minimum, float& maximum, int32_t from, int32_t to) const
{
    if (!HasPoints())
        return false;
    const int64_t interval = Interval();
    const int64_t lo = BarStartOf(from);
    // The window is widened to whole bars, both ends included: with phase 0, interval 60, from 70
    // and to 130 it is 60 to 180.
    const int64_t hi = BarStartOf(to) + interval;
    bool inside = false;
    bool any = false;
    float lastValue = 0;   // the last value walked
    bool haveLast = false;
    int32_t i = m_nFirst;
    int32_t stop = m_nEnd;
    if (m_bTimesInOrder) {
        // The walk's outcome depends only on the window's points, the value
        // that leads into it and, without any, the last value of all.
        const int32_t a = FirstPointAfter(lo, true);
        const int32_t b = FirstPointAfter(hi, false);
        bool windowHasValue = false;
        for (int32_t j = a; j < b && !windowHasValue; ++j)
            windowHasValue = m_points[j].value != m_fEmpty;
        if (windowHasValue) {
            i = a;
            stop = b;
            // The line enters the window from this value, so it belongs in the range.
            for (int32_t j = a - 1; j >= m_nFirst; --j) {
                if (m_points[j].value != m_fEmpty) {
                    lastValue = m_points[j].value;
                    haveLast = true;
                    break;
                }
            }
        } else {
            for (int32_t j = m_nEnd - 1; j >= m_nFirst; --j) {
                if (m_points[j].value != m_fEmpty) {
                    minimum = maximum = m_points[j].value;
                    return true;
                }
            }
            return false;
        }
    }
    for (; i < stop; ++i) {
        const _VALUE& p = m_points[i];
        if (p.value == m_fEmpty)
            continue;
        const bool in = p.time >= lo && p.time <= hi;
        if (in) {
            if (!inside) {
                minimum = maximum = p.value;
                if (haveLast) {
                    minimum = std::min(minimum, lastValue);
                    maximum = std::max(maximum, lastValue);
                }
                inside = true;
            } else {
                minimum = std::min(minimum, p.value);
                maximum = std::max(maximum, p.value);
            }
            any = true;
        } else if (!inside) {
            // Until a point inside turns up, the latest value outside stands in as the range; the
            // first inside point replaces it.
            minimum = maximum = p.value;
            any = true;
        }
        lastValue = p.value;
        haveLast = true;
    }
    return any;
}
