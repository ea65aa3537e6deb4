// Series of a plot: appending points, aggregating them into bars, merging
// ready-made bars, timeframes and the lookups on points and bars.
#include "plot/PlotSeries.h"
#include "plot/PlotTime.h"
#include "platform/automation/OleDate.h"

#include "tests/core/support/PinnedTimeZone.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <cstdint>
#include <vector>

namespace {

_VALUE Point(int32_t time, float value, float weight = 1, uint8_t flags = 0, int64_t tradeNo = 0)
{
    _VALUE p;
    p.time = time;
    p.value = value;
    p.weight = weight;
    p.flags = flags;
    p.tradeNo = tradeNo;
    return p;
}

class PlotSeriesTest : public ::testing::Test {
protected:
    PinnedTimeZone m_tz{"UTC"};
    CPlotSeries m_s;
};

// --- appending ----------------------------------------------------------------------------

TEST_F(PlotSeriesTest, TheFirstPointSetsBothLimitsEvenWhenNegativeAndGapsStayOutOfThem)
{
    m_s.AddValue(10, -5, 1);
    EXPECT_FLOAT_EQ(m_s.m_fMin, -5);
    EXPECT_FLOAT_EQ(m_s.m_fMax, -5);
    m_s.AddValue(20, FLT_MAX, 1);   // a gap: would scale the pane to 3.4e38
    m_s.AddValue(30, 7, 1);
    EXPECT_FLOAT_EQ(m_s.m_fMin, -5);
    EXPECT_FLOAT_EQ(m_s.m_fMax, 7);
    EXPECT_EQ(m_s.m_nEnd, 3);

    // A series that starts with a gap takes its limits from its first value.
    CPlotSeries gapFirst;
    gapFirst.AddValue(0, FLT_MAX, 0);
    gapFirst.AddValue(1, 4, 0);
    EXPECT_FLOAT_EQ(gapFirst.m_fMin, 4);
    EXPECT_FLOAT_EQ(gapFirst.m_fMax, 4);
}

TEST_F(PlotSeriesTest, StorageGrowsBy1024AndEmptyingKeepsItWithoutOldMarks)
{
    m_s.AppendValue(Point(1, 2, 3, 3, 77));
    EXPECT_EQ(m_s.m_points.Allocated(), 1024);
    for (int i = 1; i < 1024; ++i)
        m_s.AddValue(i, 1, 1);
    EXPECT_EQ(m_s.m_points.Allocated(), 1024);
    m_s.AddValue(2000, 1, 1);
    EXPECT_EQ(m_s.m_points.Allocated(), 1024 + 1024);

    m_s.Clear();
    EXPECT_EQ(m_s.m_nEnd, 0);
    EXPECT_EQ(m_s.m_points.Allocated(), 2048);
    EXPECT_FLOAT_EQ(m_s.m_fMax, 0);
    // The slot keeps the old point's own-trade marks and number in storage:
    // a new point must not show them.
    m_s.AddValue(5, 9, 1);
    EXPECT_EQ(m_s.m_points[0].flags, 0);
    EXPECT_EQ(m_s.m_points[0].tradeNo, 0);
    EXPECT_THROW(m_s.m_points.At(5000), CInvalidArgException);
}

// --- aggregation ------------------------------------------------------------------------------

struct GapCase {
    bool linkBars;
    float gapOpen;     // open of the gap bars
    float lastLow;     // low of the bar the third point opens
};

class PlotAggregationTest : public PlotSeriesTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(PlotAggregationTest, PointsFillBarsOfTheIntervalWithGapBarsBetween)
{
    const GapCase c = GetParam();
    m_s.m_nBarInterval = 60;
    m_s.m_bLinkBars = c.linkBars;
    m_s.AddToBars(Point(100, 10, 5));
    m_s.AddToBars(Point(110, 20, 7));
    m_s.AddToBars(Point(250, 30, 1));

    ASSERT_EQ(m_s.m_nBarCount, 4);
    const BAR& b0 = m_s.m_bars[0];
    EXPECT_EQ(b0.start, 60);
    EXPECT_EQ(b0.end, 120);
    EXPECT_FLOAT_EQ(b0.count, 2);
    EXPECT_FLOAT_EQ(b0.open, 10);
    EXPECT_FLOAT_EQ(b0.high, 20);
    EXPECT_FLOAT_EQ(b0.low, 10);
    EXPECT_FLOAT_EQ(b0.close, 20);
    EXPECT_FLOAT_EQ(b0.weightSum, 12);
    // The date is the bar's end as a local automation date.
    EXPECT_EQ(b0.dateStatus, 0);
    EXPECT_NEAR(b0.date, 25569.0 + 120.0 / 86400.0, 1e-9);
    for (int k : {1, 2}) {
        const BAR& gap = m_s.m_bars[k];
        EXPECT_EQ(gap.start, 60 + 60 * k);
        EXPECT_FLOAT_EQ(gap.count, 0);
        EXPECT_FLOAT_EQ(gap.weightSum, 0);
        EXPECT_FLOAT_EQ(gap.open, c.gapOpen);
        EXPECT_FLOAT_EQ(gap.high, c.gapOpen);
        EXPECT_FLOAT_EQ(gap.close, c.gapOpen);
    }
    const BAR& b3 = m_s.m_bars[3];
    EXPECT_EQ(b3.start, 240);
    EXPECT_FLOAT_EQ(b3.count, 1);
    EXPECT_FLOAT_EQ(b3.open, c.gapOpen);
    EXPECT_FLOAT_EQ(b3.high, 30);
    EXPECT_FLOAT_EQ(b3.low, c.lastLow);
    EXPECT_FLOAT_EQ(b3.close, 30);
    EXPECT_FLOAT_EQ(b3.weightSum, 1);
}

INSTANTIATE_TEST_SUITE_P(LinkBars, PlotAggregationTest,
                         ::testing::Values(GapCase{false, 30, 30}, GapCase{true, 20, 20}));

TEST_F(PlotSeriesTest, PointsBeforeTheFirstBarAndFarBeyondTheLastAreLeftOut)
{
    m_s.m_nBarInterval = 60;
    m_s.AddToBars(Point(100, 10));
    for (int32_t before : {59, 30, -100}) {
        m_s.AddToBars(Point(before, 99));
        EXPECT_EQ(m_s.m_nBarCount, 1) << before;
        EXPECT_FLOAT_EQ(m_s.m_bars[0].high, 10) << before;
    }
    // Millions of gap bars for one stray time would exhaust memory.
    CPlotSeries seconds;
    seconds.m_nBarInterval = 1;
    seconds.AddToBars(Point(0, 1));
    seconds.AddToBars(Point(CPlotSeries::kMaxBars + 5, 2));
    EXPECT_EQ(seconds.m_nBarCount, 1);
    seconds.AddToBars(Point(99, 2));
    EXPECT_EQ(seconds.m_nBarCount, 100);
}

TEST_F(PlotSeriesTest, BarsBeginAtWholeIntervalsFromThePhase)
{
    // A clock whose whole minutes lie 17 s after the whole minutes of the
    // time values: bars, the bar built at a time and the value windows keep
    // to its minutes; rebuilt after a change of phase, they move with it.
    m_s.m_nBarInterval = 60;
    m_s.m_nBarPhase = 17;
    for (int32_t t : {100, 110, 130, 250})
        m_s.AppendValue(Point(t, float(t)));
    m_s.RebuildBars(false);
    ASSERT_EQ(m_s.m_nBarCount, 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m_s.m_bars[k].start, 77 + 60 * k) << k;
    EXPECT_FLOAT_EQ(m_s.m_bars[0].count, 3) << "100, 110 and 130 lie in 77..137";
    EXPECT_FLOAT_EQ(m_s.m_bars[1].count, 0) << "a gap bar";
    EXPECT_FLOAT_EQ(m_s.m_bars[2].close, 250) << "250 lies in 197..257";
    for (const auto& [time, start] : {std::pair{77, 77}, {136, 77}, {137, 137}, {76, 17}, {-43, -43}, {-44, -103}})
        EXPECT_EQ(m_s.BarStartOf(time), start) << time;
    BAR built;
    ASSERT_TRUE(m_s.BuildBarAt(140, built));
    EXPECT_EQ(built.start, 137);
    EXPECT_EQ(built.end, 197);

    m_s.m_nBarPhase = 0;
    m_s.RebuildBars(false);
    EXPECT_EQ(m_s.m_bars[0].start, 60);
    EXPECT_FLOAT_EQ(m_s.m_bars[0].count, 2) << "100 and 110 lie in 60..120";
}

TEST_F(PlotSeriesTest, RebuildingSkipsGapsAndCanCountEveryPointAsOne)
{
    m_s.m_nBarInterval = 60;
    m_s.AddValue(0, 1, 10);
    m_s.AddValue(10, FLT_MAX, 10);
    m_s.AddValue(20, 3, 10);
    m_s.AddValue(70, 2, 10);
    for (const bool unit : {false, true}) {
        m_s.RebuildBars(unit);
        ASSERT_EQ(m_s.m_nBarCount, 2);
        EXPECT_FLOAT_EQ(m_s.m_bars[0].count, 2);
        EXPECT_FLOAT_EQ(m_s.m_bars[0].high, 3);
        EXPECT_FLOAT_EQ(m_s.m_bars[0].weightSum, unit ? 2 : 20);
    }
    const int32_t allocated = m_s.m_bars.Allocated();
    m_s.SetTimeframe(-1);   // 2 seconds: 36 bars, the same storage
    m_s.RebuildBars(false);
    EXPECT_EQ(m_s.m_nBarCount, 36);
    EXPECT_EQ(m_s.m_bars.Allocated(), allocated);
}

TEST_F(PlotSeriesTest, MergedBarsAppendAtTheirOwnPositionOrWidenTheBarThere)
{
    BAR bar;
    bar.start = -1;
    m_s.MergeBar(bar);
    EXPECT_EQ(m_s.m_nBarCount, 0);

    bar.start = 5;   // beyond the count: appended as bar 0
    bar.date = 45000.5;
    bar.open = 10, bar.high = 12, bar.low = 9, bar.close = 11, bar.weightSum = 100;
    m_s.MergeBar(bar);
    ASSERT_EQ(m_s.m_nBarCount, 1);
    EXPECT_EQ(m_s.m_bars[0].start, 0);
    EXPECT_DOUBLE_EQ(m_s.m_bars[0].date, 45000.5);

    BAR more;
    more.start = 0;
    more.date = 1;
    more.open = 50, more.high = 15, more.low = 8, more.close = 13, more.weightSum = 20;
    m_s.MergeBar(more);
    ASSERT_EQ(m_s.m_nBarCount, 1);
    const BAR& b = m_s.m_bars[0];
    EXPECT_FLOAT_EQ(b.open, 10);   // open and date stay
    EXPECT_DOUBLE_EQ(b.date, 45000.5);
    EXPECT_FLOAT_EQ(b.high, 15);
    EXPECT_FLOAT_EQ(b.low, 8);
    EXPECT_FLOAT_EQ(b.close, 13);
    EXPECT_FLOAT_EQ(b.weightSum, 120);
}

TEST_F(PlotSeriesTest, TimeframeCodesGiveTheirIntervals)
{
    const std::vector<std::pair<int, int>> table = {{-2, 1},  {-1, 2},  {0, 5},    {1, 10},  {2, 30},
                                                    {3, 60},  {4, 120}, {5, 300},  {6, 600}, {7, 900},
                                                    {8, 1800}, {9, 3600}, {10, 1}, {-3, 1}};
    for (const auto& [code, interval] : table) {
        m_s.SetTimeframe(code);
        EXPECT_EQ(m_s.m_nBarInterval, interval) << code;
    }
}

// --- lookups -----------------------------------------------------------------------------------

TEST_F(PlotSeriesTest, TheStoredBarAtATime)
{
    BAR bar;
    EXPECT_FALSE(m_s.GetBarAt(0, bar));
    m_s.m_nBarInterval = 60;
    m_s.AddToBars(Point(100, 10));
    m_s.AddToBars(Point(130, 11));
    m_s.m_nBarInterval = 0;   // a stored interval below 1 counts as 1 and is mended
    EXPECT_FALSE(m_s.GetBarAt(59, bar));
    EXPECT_EQ(m_s.m_nBarInterval, 1);
    m_s.m_nBarInterval = 60;
    ASSERT_TRUE(m_s.GetBarAt(179, bar));
    EXPECT_EQ(bar.start, 120);
    EXPECT_EQ(bar.end, 180);
    EXPECT_FALSE(m_s.GetBarAt(180, bar));
    EXPECT_FALSE(m_s.GetBarAt(59, bar));
}

TEST_F(PlotSeriesTest, ABarBuiltFromPointsContinuesFromTheLastEarlierPoint)
{
    BAR bar;
    EXPECT_FALSE(m_s.BuildBarAt(0, bar));
    m_s.m_nBarInterval = 60;
    for (const auto& [t, v] : std::vector<std::pair<int, float>>{{0, 5}, {50, 6}, {70, 8}, {80, 4}, {130, 9}})
        m_s.AddValue(t, v, 1000);
    ASSERT_TRUE(m_s.BuildBarAt(65, bar));
    EXPECT_EQ(bar.start, 60);
    EXPECT_EQ(bar.end, 120);
    EXPECT_FLOAT_EQ(bar.open, 6);
    EXPECT_FLOAT_EQ(bar.high, 8);
    EXPECT_FLOAT_EQ(bar.low, 4);
    EXPECT_FLOAT_EQ(bar.close, 4);
    EXPECT_FLOAT_EQ(bar.weightSum, 12);   // the values, not the weights
    // Without earlier points the first inside opens it.
    ASSERT_TRUE(m_s.BuildBarAt(10, bar));
    EXPECT_FLOAT_EQ(bar.open, 5);
    EXPECT_FLOAT_EQ(bar.high, 6);
    EXPECT_FLOAT_EQ(bar.close, 6);
}

struct NeighbourCase {
    int32_t time;
    int32_t before, after;
};

TEST_F(PlotSeriesTest, NeighboursOfATimeInOrderedAndUnorderedPoints)
{
    _VALUE a, b;
    EXPECT_FALSE(m_s.FindNeighbours(5, a, b));
    for (int t : {10, 20, 30})
        m_s.AddValue(t, float(t) / 10, 1);
    ASSERT_TRUE(m_s.TimesInOrder());
    const NeighbourCase ordered[] = {{5, 10, 10}, {10, 10, 20}, {15, 10, 20}, {29, 20, 30}, {30, 30, 30}, {99, 30, 30}};
    for (const NeighbourCase& c : ordered) {
        ASSERT_TRUE(m_s.FindNeighbours(c.time, a, b));
        EXPECT_EQ(a.time, c.before) << c.time;
        EXPECT_EQ(b.time, c.after) << c.time;
    }
    // Out of order, the walk from the first point decides.
    CPlotSeries walk;
    for (int t : {10, 30, 20})
        walk.AddValue(t, 1, 1);
    ASSERT_FALSE(walk.TimesInOrder());
    const NeighbourCase unordered[] = {{25, 10, 30}, {5, 10, 10}, {30, 20, 20}};
    for (const NeighbourCase& c : unordered) {
        ASSERT_TRUE(walk.FindNeighbours(c.time, a, b));
        EXPECT_EQ(a.time, c.before) << c.time;
        EXPECT_EQ(b.time, c.after) << c.time;
    }
}

struct RangeCase {
    int32_t from, to;
    float min, max;
};

TEST_F(PlotSeriesTest, TheValueRangeOfAWindowTakesTheLineLeadingIntoIt)
{
    float lo = 0, hi = 0;
    EXPECT_FALSE(m_s.GetValueRange(lo, hi, 0, 100));
    m_s.m_nBarInterval = 10;
    for (const auto& [t, v] : std::vector<std::pair<int, float>>{{0, 5}, {10, 7}, {15, FLT_MAX}, {20, 1}, {30, 9}, {40, 4}})
        m_s.AddValue(t, v, 1);
    const RangeCase cases[] = {
        {20, 20, 1, 9},     // widened to 20..30, with 10's 7 leading in
        {12, 18, 1, 7},     // 10..20 with 0's 5 leading in
        {0, 5, 5, 7},       // 0..10, the very first point has none before it
        {100, 110, 4, 4},   // no point inside: the last point's value
        {-50, -45, 4, 4},
    };
    for (const RangeCase& c : cases) {
        ASSERT_TRUE(m_s.GetValueRange(lo, hi, c.from, c.to)) << c.from;
        EXPECT_FLOAT_EQ(lo, c.min) << c.from;
        EXPECT_FLOAT_EQ(hi, c.max) << c.from;
    }
    // The same points out of order walk from the first: points after the
    // window no longer count once one inside was seen.
    CPlotSeries walk;
    walk.m_nBarInterval = 10;
    for (const auto& [t, v] : std::vector<std::pair<int, float>>{{40, 4}, {0, 5}, {20, 1}, {30, 9}, {10, 7}})
        walk.AddValue(t, v, 1);
    ASSERT_TRUE(walk.GetValueRange(lo, hi, 20, 20));
    EXPECT_FLOAT_EQ(lo, 1);
    EXPECT_FLOAT_EQ(hi, 9);
}

// --- bar dates ---------------------------------------------------------------------------------

// The dates a pass over many bars converts are the ones each bar's own
// conversion gives, in zones whose offset changes by an hour, by half an
// hour and by a whole day (a zone that crossed the date line), for seconds
// in order, running backwards, and far apart.
TEST(PlotBarDates, APassConvertsEverySecondAsTheSingleConversionDoes)
{
    struct Case {
        const char* zone;
        int64_t around;  // a change of the zone's offset
    };
    for (const Case c : {Case{"UTC", 1700000000}, Case{"Europe/Berlin", 1711846800},
                         Case{"Europe/Berlin", 1729990800}, Case{"Australia/Lord_Howe", 1712415600},
                         Case{"Pacific/Apia", 1325239200}, Case{"EST5EDT,M3.2.0,M11.1.0", 1710054000}}) {
        SCOPED_TRACE(c.zone);
        PinnedTimeZone tz(c.zone);
        std::vector<int64_t> seconds;
        for (int64_t s = c.around - 40 * 86400; s <= c.around + 40 * 86400; s += 1800)
            seconds.push_back(s);
        for (int64_t s = c.around + 3 * 86400; s >= c.around - 3 * 86400; s -= 599)
            seconds.push_back(s);
        for (int64_t s : {int64_t(0), int64_t(-86400), c.around, int64_t(253402300799), int64_t(253402300800),
                          int64_t(-59011459201), int64_t(1) << 40})
            seconds.push_back(s);
        LocalOleDates pass;
        int mismatches = 0;
        for (const int64_t s : seconds) {
            double one = -1, many = -2;
            const bool oneOk = LocalOleDate(s, one);
            const bool manyOk = pass.Convert(s, many);
            if (oneOk != manyOk || one != many) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << s << ": " << oneOk << " " << one << " against " << manyOk << " " << many;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// The day parts the time axis reads for each bar are those of the full
// conversion: across the years 100 to 9999 and past both ends, on both
// sides of 30 December 1899 (where the fraction runs forward from a
// negative day), half a second before midnight (rounding up into the next
// day, and the next month and year), for an invalid status and for values
// that are not dates.
TEST(PlotBarDates, DayPartsAreThoseOfTheFullConversion)
{
    std::vector<double> dates;
    for (double d = -657436; d <= 2958467; d += 97.25)
        dates.push_back(d);
    for (const double base : {-657434.0, -36522.0, -1.0, 0.0, 1.0, 59.0, 60.0, 366.0, 36891.0, 45291.0, 2958465.0}) {
        for (const double fraction : {0.0, 0.25, 0.5, 0.999994, 0.9999942, 0.99999421, 0.9999943, 0.99999999}) {
            dates.push_back(base + fraction);
            dates.push_back(base - fraction);
        }
    }
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, -657435.0, 2958466.0, 2958465.9999999})
        dates.push_back(odd);
    int mismatches = 0;
    for (const double date : dates) {
        for (const int status : {0, 1, 2}) {
            int year = 0, month = 0, day = 0;
            OleDayParts(date, status, year, month, day);
            DateParts parts;
            const bool ok = status == 0 && PartsFromOleDate(date, parts);
            const bool same = ok ? year == parts.year && month == parts.month && day == parts.day
                                 : year == -1 && month == -1 && day == -1;
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << std::setprecision(17) << date << " status " << status << ": " << year << "-" << month
                              << "-" << day << " against " << (ok ? parts.year : -1) << "-" << (ok ? parts.month : -1)
                              << "-" << (ok ? parts.day : -1);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(dates.size(), 30000u);
}

TEST_F(PlotSeriesTest, RebuiltBarsCarryTheDatesOfTheirEnds)
{
    PinnedTimeZone berlin("Europe/Berlin");
    m_s.m_nBarInterval = 3600;
    for (int32_t t = 1711846800 - 5 * 3600; t < 1711846800 + 5 * 3600; t += 1200)
        m_s.AddValue(t, 1, 1);
    m_s.RebuildBars(true);
    ASSERT_EQ(m_s.m_nBarCount, 10);
    for (int32_t k = 0; k < m_s.m_nBarCount; ++k) {
        double date = 0;
        const bool ok = LocalOleDate(m_s.m_bars[k].end, date);
        EXPECT_EQ(m_s.m_bars[k].dateStatus, ok ? 0 : 1) << k;
        EXPECT_EQ(m_s.m_bars[k].date, date) << k;
    }
}

} // namespace
