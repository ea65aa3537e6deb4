// The history chart's computations without a window: regrouping a
// MetaStock file's bars into longer periods, the period tables and texts,
// the pane height weights, trade times on the axis and the scroll bar's
// furthest position.
#include "historychart/HistoryBars.h"
#include "historychart/ScrollInfo.h"
#include "platform/automation/OleDate.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <climits>

namespace {

// Builds a flat bar, with open, high and low all equal to the close and the volume held in
// weightSum, so a test that needs a range has to set high or low afterwards. The date goes in as
// an OLE date. The bars go through AggregateSourceBars, and DateOf turns the date of a resulting
// bar back into a QDateTime.
BAR SourceBar(const QDate& date, const QTime& time, float close, float volume = 10)
{
    BAR b;
    const DateParts parts{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
    // Status 0 marks a usable date and 1 a failed conversion, the reverse of the bool that
    // OleDateFromParts returns.
    b.dateStatus = OleDateFromParts(parts, b.date) ? 0 : 1;
    b.open = b.high = b.low = b.close = close;
    b.weightSum = volume;
    return b;
}

BAR Daily(int year, int month, int day, float close = 1)
{
    return SourceBar(QDate(year, month, day), QTime(0, 0), close);
}

// An undated bar, or a date that cannot be split into parts, gives a null QDateTime, which equals
// none of the real dates the tests expect.
QDateTime DateOf(const BAR& b)
{
    DateParts p;
    if (b.dateStatus != 0 || !PartsFromOleDate(b.date, p))
        return QDateTime();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// How many output bars the source bars make, and which source bars start one.
struct Grouping {
    const char* name;
    HistoryPeriod period;
    std::vector<BAR> source;
    size_t bars;
};

} // namespace

TEST(HistoryBars, CalendarPeriodsStartANewBarExactlyWhereTheCalendarSays)
{
    // Several rows defeat a comparison of one calendar field. From Monday the 11th to Tuesday the
    // 19th the weekday rises although the week changed; January 5th and January 20th a year on
    // share a month number; December 30th 2024 and January 2nd 2025 differ in year but both lie in
    // ISO week 1 of 2025.
    const Grouping cases[] = {
        {"Monday after Friday", {'W', 0}, {Daily(2024, 3, 8), Daily(2024, 3, 11)}, 2},
        {"Monday to Friday of one week", {'W', 0}, {Daily(2024, 3, 11), Daily(2024, 3, 13), Daily(2024, 3, 15)}, 1},
        {"a Monday and the Tuesday 8 days later", {'W', 0}, {Daily(2024, 3, 11), Daily(2024, 3, 19)}, 2},
        {"week 1 of an ISO year that began in December", {'W', 0}, {Daily(2024, 12, 30), Daily(2025, 1, 2)}, 1},
        {"March 3 to April 1", {'Q', 0}, {Daily(2024, 3, 3), Daily(2024, 4, 1)}, 2},
        {"February to May", {'Q', 0}, {Daily(2024, 2, 12), Daily(2024, 5, 13)}, 2},
        {"January to March", {'Q', 0}, {Daily(2024, 1, 9), Daily(2024, 3, 28)}, 1},
        {"the 31st to the 1st", {'M', 0}, {Daily(2024, 1, 31), Daily(2024, 2, 1)}, 2},
        {"the 5th to the 20th of a month a year on", {'M', 0}, {Daily(2024, 1, 5), Daily(2025, 1, 20)}, 2},
        {"December to January", {'Y', 0}, {Daily(2023, 12, 29), Daily(2024, 1, 2)}, 2},
        {"May to March of the next year", {'Y', 0}, {Daily(2023, 5, 2), Daily(2024, 3, 1)}, 2},
        {"one day's intraday bars", {'D', 0},
         {SourceBar(QDate(2024, 3, 11), QTime(10, 0), 1), SourceBar(QDate(2024, 3, 11), QTime(18, 30), 2)}, 1},
    };
    for (const Grouping& c : cases)
        EXPECT_EQ(AggregateSourceBars(c.source, c.period).size(), c.bars) << c.name;
}

TEST(HistoryBars, AnOutputBarTakesTheRangeVolumeAndLastCloseOfItsSourceBars)
{
    std::vector<BAR> week = {Daily(2024, 3, 11, 10), Daily(2024, 3, 12, 14), Daily(2024, 3, 13, 8),
                             Daily(2024, 3, 18, 9)};
    // The closes run from 8 to 14, so a high of 15 and a low of 7 can only come from the bars' own
    // high and low fields.
    week[1].high = 15;
    week[2].low = 7;
    const std::vector<BAR> bars = AggregateSourceBars(week, {'W', 0});
    ASSERT_EQ(bars.size(), 2u);
    // In an aggregated bar, start is its position in the output, 0 and then 1, not a time.
    EXPECT_EQ(bars[0].start, 0);
    EXPECT_EQ(bars[1].start, 1);
    EXPECT_FLOAT_EQ(bars[0].open, 10);
    EXPECT_FLOAT_EQ(bars[0].high, 15);
    EXPECT_FLOAT_EQ(bars[0].low, 7);
    EXPECT_FLOAT_EQ(bars[0].close, 8);
    // Three bars of the default volume 10; the bar of March 18th belongs to the next week.
    EXPECT_FLOAT_EQ(bars[0].weightSum, 30);
    EXPECT_EQ(DateOf(bars[0]), QDateTime(QDate(2024, 3, 13), QTime(0, 0))) << "dated by its last day";
}

TEST(HistoryBars, IntradayBarsAreDatedByTheEndOfTheirBucket)
{
    std::vector<BAR> minutes;
    // Each close is its minute, so the result shows which bars were merged. With 300-second
    // buckets 10:04:59 is still in the first, while 10:05:00 opens the second: four bars give
    // close 4 and volume 40.
    for (const QTime t : {QTime(10, 1), QTime(10, 2), QTime(10, 3), QTime(10, 4, 59), QTime(10, 5)})
        minutes.push_back(SourceBar(QDate(2024, 3, 11), t, float(t.minute())));
    const std::vector<BAR> bars = AggregateSourceBars(minutes, {'I', 300});
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(DateOf(bars[0]), QDateTime(QDate(2024, 3, 11), QTime(10, 5)));
    EXPECT_FLOAT_EQ(bars[0].close, 4);
    EXPECT_FLOAT_EQ(bars[0].weightSum, 40);
    EXPECT_EQ(DateOf(bars[1]), QDateTime(QDate(2024, 3, 11), QTime(10, 10)));
    // The same time of the next day is another bucket.
    minutes.push_back(SourceBar(QDate(2024, 3, 12), QTime(10, 6), 6));
    EXPECT_EQ(AggregateSourceBars(minutes, {'I', 300}).size(), 3u);
}

TEST(HistoryBars, ABarWithoutADateStandsAlone)
{
    // The date itself stays a valid March 12th; only the status says it must not be used.
    BAR undated = Daily(2024, 3, 12);
    undated.dateStatus = 1;
    for (const char letter : {'D', 'W', 'M', 'Q', 'Y', 'I'}) {
        const std::vector<BAR> bars =
            AggregateSourceBars({Daily(2024, 3, 11), undated, Daily(2024, 3, 11), Daily(2024, 3, 11)}, {letter, 60});
        // The undated bar also parts its neighbours: the first March 11th bar stands alone, then
        // the undated one, and the last two merge, which makes three.
        EXPECT_EQ(bars.size(), 3u) << letter;
    }
}

TEST(HistoryBars, PeriodsHaveTheirTextsAndIndexes)
{
    EXPECT_EQ(PeriodText('D', 0), QStringLiteral("Daily"));
    EXPECT_EQ(PeriodText('Q', 0), QStringLiteral("Quarterly"));
    EXPECT_EQ(PeriodText('I', 30), QStringLiteral("Intraday 30 sec"));
    EXPECT_EQ(PeriodText('I', 300), QStringLiteral("Intraday 5 min"));
    EXPECT_EQ(PeriodText('X', 60), QString());

    EXPECT_EQ(PeriodIndexOfPeriod('I', 1), -2);
    EXPECT_EQ(PeriodIndexOfPeriod('I', 60), 3);
    EXPECT_EQ(PeriodIndexOfPeriod('I', 3600), 9);
    // The same -2 also stands for the one-second period, so the index alone does not reveal an
    // unknown length.
    EXPECT_EQ(PeriodIndexOfPeriod('I', 45), -2) << "a length the table lacks";
    EXPECT_EQ(PeriodIndexOfPeriod('W', 0), -1);
    EXPECT_EQ(PeriodIndexOfPeriod('Y', 0), 2);

    // The flag selects the intraday table or the calendar letters; an index beyond either end of
    // its table is clamped to the nearest entry.
    EXPECT_EQ(PeriodOfIndex(1, true), (HistoryPeriod{'I', 10}));
    EXPECT_EQ(PeriodOfIndex(20, true), (HistoryPeriod{'I', 3600}));
    EXPECT_EQ(PeriodOfIndex(-1, false), (HistoryPeriod{'W', 0}));
    EXPECT_EQ(PeriodOfIndex(7, false), (HistoryPeriod{'Y', 0})) << "indexes above 2 take the last letter";
    EXPECT_EQ(PeriodOfIndex(-9, false), (HistoryPeriod{'D', 0}));
}

TEST(HistoryBars, PaneWeightsKeepTheirProportionsAndNeverDivideByZero)
{
    // Weights are scaled to average 1000 per pane: 700 of a total of 1000, times 2 * 1000, gives
    // 1400.
    EXPECT_EQ(NormalisedWeights({700, 300}), (std::vector<int32_t>{1400, 600}));
    EXPECT_EQ(NormalisedWeights({700}), (std::vector<int32_t>{1000}));
    EXPECT_EQ(NormalisedWeights({0, 0, 0}), (std::vector<int32_t>{1000, 1000, 1000}));
    EXPECT_EQ(NormalisedWeights({1000, 0}), (std::vector<int32_t>{2000, 50})) << "a pane of no weight keeps 100 / n";
}

TEST(HistoryBars, ATradeTimeTheAxisCannotHoldIsRefused)
{
    int32_t t = 0;
    EXPECT_TRUE(PlotTimeOfTrade(1710144000, t));
    EXPECT_EQ(t, 1710144000);
    EXPECT_TRUE(PlotTimeOfTrade(INT32_MAX, t));
    EXPECT_FALSE(PlotTimeOfTrade(int64_t(INT32_MAX) + 1, t));
    // A plain cast to 32 bits would turn this into a plausible time, so the range has to be
    // checked on the 64-bit value.
    EXPECT_FALSE(PlotTimeOfTrade(int64_t(1) << 32, t)) << "its low 32 bits would read as 0";
    EXPECT_FALSE(PlotTimeOfTrade(int64_t(INT32_MIN) - 1, t));
}

TEST(HistoryBars, TheScrollBarGoesNoFurtherThanOnePageBeforeTheEnd)
{
    // The furthest position is the maximum less the page plus one: 1000 - 100 + 1 = 901.
    EXPECT_EQ(CScrollBarMapping::MaxPosition(SCROLLINFO{0, 1000, 100, 0}), 901);
    EXPECT_EQ(CScrollBarMapping::MaxPosition(SCROLLINFO{0, 1000, 5000, 0}), 0) << "a page wider than the range";
    // With no page nothing is taken off; adding the one here would overflow an int.
    EXPECT_EQ(CScrollBarMapping::MaxPosition(SCROLLINFO{0, INT_MAX, 0, 0}), INT_MAX);
}
