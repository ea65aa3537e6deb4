// The market's past sessions: which days have one, what a session looks
// like, that every day is the same on every call, and that the history ends
// at the price the live market opens with.
#include "tools/gateway/PastDays.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gateway;

namespace {

// A Monday: the sessions before it are Friday, Thursday, ...
const QDate kMarketDay(2024, 1, 15);

// The day is fixed because past sessions are counted back from it; the dates in the tests below
// are valid for this Monday only.
Scenario Market(uint32_t seed = 7)
{
    Scenario s;
    s.seed = seed;
    s.date = kMarketDay;
    return s;
}

// Finds the setup on the TQBR board, so the tests can check candles against the security's own
// price, step and lot. An unknown code gives a default setup.
SecuritySetup Demo(const char* code)
{
    for (const SecuritySetup& s : DemoSecurities())
        if (s.code == QLatin1String(code) && s.board == QLatin1String("TQBR"))
            return s;
    return {};
}

// Dividing doubles rarely gives an exact whole number, so a tiny deviation is allowed. With a step
// of 0.005, 23.41 is about 4682 steps and passes; 23.411 is 4682.2 steps and fails.
bool OnStep(double price, const SecuritySetup& s)
{
    const double steps = price / s.step;
    return std::abs(steps - std::round(steps)) < 1e-6;
}

} // namespace

TEST(PastDays, OnlyWeekdaysBeforeTheMarketsDayHaveASession)
{
    // The calendar is tested with one security that has sessions, so an empty result can come only
    // from the day.
    const Scenario market = Market();
    const struct {
        QDate day;
        bool session;
    } cases[] = {
        {QDate(2024, 1, 12), true},                          // Friday
        {QDate(2024, 1, 13), false},                         // Saturday
        {QDate(2024, 1, 14), false},                         // Sunday
        {QDate(2024, 1, 8), true},                           // a week back
        {kMarketDay, false},                                 // the live day
        {kMarketDay.addDays(1), false},                      // the future
        {kMarketDay.addDays(-kPastDaysKept - 3), false},     // too far back
    };
    for (const auto& c : cases)
        EXPECT_EQ(!PastDayCandles(market, QStringLiteral("TQBR"), QStringLiteral("BRVK"), c.day).empty(), c.session)
            << c.day.toString(Qt::ISODate).toStdString();
}

TEST(PastDays, OnlySecuritiesThatTradeByThemselvesHaveASession)
{
    const Scenario market = Market();
    // A day that has sessions, so an empty result below is due to the security or the board.
    const QDate friday(2024, 1, 12);
    EXPECT_TRUE(PastDayCandles(market, QStringLiteral("TQBR"), QStringLiteral("NONE"), friday).empty());
    EXPECT_TRUE(PastDayCandles(market, QStringLiteral("PTEQ"), QStringLiteral("BRVK"), friday).empty())
        << "negotiated deals only";
    EXPECT_FALSE(PastDayCandles(market, QStringLiteral("TQBR "), QStringLiteral("BRVK"), friday).empty())
        << "the board is compared without its padding";
}

TEST(PastDays, ASessionIsOneMinuteCandlesThatFollowEachOther)
{
    const SecuritySetup brvk = Demo("BRVK");
    const std::vector<PastCandle> day = PastDayCandles(Market(), QStringLiteral("TQBR"), QStringLiteral("BRVK"),
                                                       QDate(2024, 1, 11));
    ASSERT_EQ(day.size(), size_t(kPastSessionMinutes));
    // Minutes count from midnight: 600 is 10:00 and 1119 is 18:39. Both ends included, that makes
    // 520 candles.
    EXPECT_EQ(day.front().minute, 10 * 60);
    EXPECT_EQ(day.back().minute, 18 * 60 + 39);
    for (size_t i = 0; i < day.size(); ++i) {
        const PastCandle& c = day[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.day, QDate(2024, 1, 11));
        // The first candle has no predecessor within the day; how it joins the session before is
        // tested separately below.
        if (i > 0) {
            EXPECT_EQ(c.minute, day[i - 1].minute + 1);
            EXPECT_DOUBLE_EQ(c.open, day[i - 1].close) << "no gap between minutes";
        }
        EXPECT_GE(c.high, std::max(c.open, c.close));
        EXPECT_LE(c.low, std::min(c.open, c.close));
        EXPECT_GT(c.low, 0);
        for (double price : {c.open, c.high, c.low, c.close})
            EXPECT_TRUE(OnStep(price, brvk)) << price;
        EXPECT_GT(c.volume, 0);
        // Volume counts pieces. With a lot of 10, a volume of 250 passes and 255 would leave 5
        // over.
        EXPECT_EQ(std::fmod(c.volume, brvk.lot), 0) << "whole lots";
    }
}

TEST(PastDays, TheHistoryEndsAtTheOpeningPriceAndEachSessionOpensAtTheCloseBefore)
{
    const Scenario market = Market();
    for (const char* code : {"BRVK", "VLTR", "SLVF"}) {
        SCOPED_TRACE(code);
        const SecuritySetup s = Demo(code);
        const QString board = QStringLiteral("TQBR"), sec = QString::fromLatin1(code);
        // Two pairs of neighbouring sessions: Thursday and Friday, then the Friday and Monday that
        // have a weekend between them.
        const std::vector<PastCandle> friday = PastDayCandles(market, board, sec, QDate(2024, 1, 12));
        const std::vector<PastCandle> thursday = PastDayCandles(market, board, sec, QDate(2024, 1, 11));
        const std::vector<PastCandle> monday = PastDayCandles(market, board, sec, QDate(2024, 1, 8));
        const std::vector<PastCandle> before = PastDayCandles(market, board, sec, QDate(2024, 1, 5));
        ASSERT_FALSE(friday.empty() || thursday.empty() || monday.empty() || before.empty());
        // The setup's price need not lie on the step, so it is rounded first: 100.003 with a step
        // of 0.01 would open at 100.00.
        const double opening = std::round(s.price / s.step) * s.step;
        // The expected price is computed here on its own, so a thousandth of a step is allowed for
        // rounding in doubles. It is far too little to hide a price that is one step off.
        EXPECT_NEAR(friday.back().close, opening, s.step / 1000) << "the live day goes on from here";
        EXPECT_DOUBLE_EQ(friday.front().open, thursday.back().close);
        EXPECT_DOUBLE_EQ(monday.front().open, before.back().close) << "over the weekend";
    }
}

TEST(PastDays, ADayIsTheSameOnEveryCallAndDiffersWithTheSeed)
{
    const QDate day(2024, 1, 10);
    const auto first = PastDayCandles(Market(7), QStringLiteral("TQBR"), QStringLiteral("KRLN"), day);
    // Asking for another day first changes nothing.
    PastDayCandles(Market(7), QStringLiteral("TQBR"), QStringLiteral("KRLN"), QDate(2024, 1, 3));
    const auto again = PastDayCandles(Market(7), QStringLiteral("TQBR"), QStringLiteral("KRLN"), day);
    const auto other = PastDayCandles(Market(8), QStringLiteral("TQBR"), QStringLiteral("KRLN"), day);
    // Equal sizes are required before the loop, which uses one index for all three days.
    ASSERT_EQ(first.size(), again.size());
    ASSERT_EQ(first.size(), other.size());
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i) {
        // Compared exactly and not approximately: the same seed and day must repeat the same
        // numbers.
        EXPECT_EQ(first[i].close, again[i].close);
        EXPECT_EQ(first[i].volume, again[i].volume);
        // One differing close is enough, since two seeds may well agree in single minutes.
        differs = differs || first[i].close != other[i].close;
    }
    EXPECT_TRUE(differs) << "another seed, another past";
}

// The hours a demo started at any time of the machine's day puts between
// the two clocks: none while the exchange trades at the machine's own
// time, else the fewest that bring its clock an hour or more inside the
// session (10:00 to 18:40), east before west when both are as few.
TEST(PastDays, TheSessionClockOffsetPutsTheExchangeInsideItsSession)
{
    constexpr int kDay = 24 * 60;
    // 600 + 520 = 1120, which is 18:40, the first minute after the session.
    constexpr int kClose = kPastSessionOpenMinute + kPastSessionMinutes;
    // Wraps the minute into one day before comparing, below zero too: -60 becomes 1380, or 23:00.
    // The end is not part of the range.
    const auto within = [](int minute, int from, int to) {
        const int m = (minute % kDay + kDay) % kDay;
        return m >= from && m < to;
    };
    struct Case {
        const char* name;
        int hour, minute;
        int offset;
    };
    // At 18:40 one hour back gives 17:40, which is just past the inner window, hence -2. At 2:00
    // both 9 hours east (11:00) and 9 west (17:00) fit, and east is taken.
    const Case cases[] = {
        {"the opening", 10, 0, 0},
        {"midday", 12, 54, 0},
        {"the last minute", 18, 39, 0},
        {"the close", 18, 40, -2},
        {"evening", 21, 15, -4},
        {"before midnight", 23, 59, -7},
        {"midnight", 0, 0, -7},
        {"after midnight", 0, 41, -8},
        {"night, as few hours east as west", 2, 0, 9},
        {"small hours", 3, 30, 8},
        {"early morning", 6, 30, 5},
        {"a minute before the opening", 9, 59, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionClockOffsetHours(c.hour * 60 + c.minute), c.offset);
    }
    // Whatever the minute, the exchange trades, and no fewer hours would do.
    for (int minute = 0; minute < kDay; ++minute) {
        // The table above pins chosen times; this loop proves the rule for all 1440 minutes.
        // ASSERT stops at the first bad minute instead of reporting hundreds.
        const int offset = SessionClockOffsetHours(minute);
        // No offset is right anywhere in the full session, margins included: 10:00 stays as it is,
        // although an offset from outside may not land there.
        if (offset == 0) {
            ASSERT_TRUE(within(minute, kPastSessionOpenMinute, kClose)) << minute;
            continue;
        }
        ASSERT_FALSE(within(minute, kPastSessionOpenMinute, kClose)) << minute;
        // Shifted clocks must land in a window narrower than the session by the margin at both
        // ends.
        const int from = kPastSessionOpenMinute + kSessionClockMargin;
        const int to = kClose - kSessionClockMargin;
        ASSERT_TRUE(within(minute + offset * 60, from, to)) << minute << " with " << offset << " h";
        // Tries each smaller number of hours in both directions; if one fits, the offset was not
        // the fewest.
        for (int fewer = 1; fewer < std::abs(offset); ++fewer)
            for (int shift : {fewer, -fewer})
                ASSERT_FALSE(within(minute + shift * 60, from, to)) << minute << " is inside with " << shift << " h already";
        // For a westward offset, subtracting it shifts the clock as far east. That must miss the
        // window, or east should have been chosen.
        ASSERT_FALSE(offset < 0 && within(minute - offset * 60, from, to)) << minute << ": east comes first";
    }
}
