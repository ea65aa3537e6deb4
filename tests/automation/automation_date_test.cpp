// Time values as automation dates and back, in a pinned local zone.
#include "automation/AutomationDate.h"
#include "tests/core/support/PinnedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Converts the terminal's time values, which are seconds in UTC, to automation dates, which count
// local days from 30 December 1899, and back. The first test goes both ways: TimeToVariantDate
// makes the day count, DaysOf takes it out of the Variant, and VariantToTime must return the
// second it began with. The second test hands VariantToTime what a client could pass. Results
// depend on the local zone, so a PinnedTimeZone has to be in place before a conversion runs.
double DaysOf(const Variant& v)
{
    // If gives null for a Variant of another kind; the -1 then differs from the expected day
    // counts and fails the comparison.
    const auto* date = v.If<Variant::DateValue>();
    return date ? date->days : -1;
}

} // namespace

TEST(AutomationDateTest, TimeValuesBecomeLocalDatesAndBack)
{
    struct Case {
        const char* zone;
        TimeValue time;
        double days;
    };
    for (const Case& c : {Case{"UTC", 1710498600, 45366.4375},               // 15.03.2024 10:30
                          Case{"Europe/Berlin", 1721032200, 45488.4375},     // 15.07.2024 10:30 summer time
                          Case{"Europe/Berlin", 1710498600, 45366.4791666666666}}) {  // 11:30 winter time
        // Pinned per case, because one second has different local days: 1710498600 is 45366.4375
        // (10:30) in UTC but 45366.47916... (11:30) in Berlin.
        PinnedTimeZone zone(c.zone);
        const Variant date = TimeToVariantDate(c.time);
        ASSERT_EQ(date.Type(), VarType::Date) << c.zone;
        // 11:30 is 23/48 of a day, which no double holds exactly. The tolerance of 1e-9 days is
        // under a tenth of a millisecond.
        EXPECT_NEAR(DaysOf(date), c.days, 1e-9) << c.zone;
        // The way back is compared exactly: the rounded day fraction must still land on the whole
        // second.
        EXPECT_EQ(VariantToTime(date), c.time) << c.zone;
    }
    PinnedTimeZone utc("UTC");
    EXPECT_TRUE(TimeToVariantDate(0).IsEmpty()) << "no time is no date, not 1 January 1970";
}

// A client's value names a time, no time, or nothing the terminal takes: a
// typo is refused, never read as 1 January 2000 or as a day of 2000.
TEST(AutomationDateTest, ClientValuesNameATimeNoTimeOrAreRefused)
{
    // In UTC, day 45366 starts at 1710460800, and .4375 of a day adds 37800 seconds, which gives
    // 1710498600.
    PinnedTimeZone utc("UTC");
    // An empty optional means refused. It has to stay distinct from 0, which is a valid answer and
    // means no date.
    constexpr std::optional<TimeValue> kRefused;
    struct Case {
        const char* what;
        Variant value;
        std::optional<TimeValue> expected;
    };
    // The upper limit is tested one second apart: 402133 plus 86399/86400 is accepted, 402134 is
    // refused. At the lower end day 0 passes as no date, while days 1 and 25000 are refused.
    const Case cases[] = {
        // Day counts, whatever the number's kind.
        {"date 15.03.2024 10:30", Variant::Date(45366.4375), 1710498600},
        {"R8 15.03.2024 10:30", Variant::R8(45366.4375), 1710498600},
        {"I4 15.03.2024", Variant::I4(45366), 1710460800},
        {"I8 15.03.2024", Variant::I8(45366), 1710460800},
        {"day 0 is no date", Variant::Date(0), 0},
        {"nothing is no date", Variant(), 0},
        {"date 31.12.3000 23:59:59", Variant::Date(402133.0 + 86399.0 / 86400.0), INT64_C(32535215999)},
        {"date 31.12.1899 (before 1900)", Variant::Date(1.0), kRefused},
        {"date 1968 (before 1970)", Variant::Date(25000.0), kRefused},
        {"date 1.1.3001", Variant::Date(402134.0), kRefused},
        {"date beyond any calendar", Variant::Date(1e12), kRefused},
        {"negative day count", Variant::R8(-5.0), kRefused},
        {"not a number", Variant::R8(std::nan("")), kRefused},
        // Texts as the terminal writes dates.
        {"text date and time", Variant::Text(QStringLiteral("15.03.2024 10:30:00")), 1710498600},
        {"text short date, hours and minutes", Variant::Text(QStringLiteral("15.3.2024 10:30")), 1710498600},
        {"text date only", Variant::Text(QStringLiteral(" 15.03.2024 ")), 1710460800},
        {"ISO date", Variant::Text(QStringLiteral("2024-03-15")), 1710460800},
        {"ISO date and time", Variant::Text(QStringLiteral("2024-03-15T10:30:00")), 1710498600},
        {"ISO with a blank and a fraction", Variant::Text(QStringLiteral("2024-03-15 10:30:00.250")), 1710498600},
        {"ISO in UTC", Variant::Text(QStringLiteral("2024-03-15T10:30:00Z")), 1710498600},
        {"ISO with an offset", Variant::Text(QStringLiteral("2024-03-15T13:30:00+03:00")), 1710498600},
        // Texts that are no date.
        {"letters", Variant::Text(QStringLiteral("abc")), kRefused},
        {"a number as text", Variant::Text(QStringLiteral("12.5")), kRefused},
        {"a day count as text", Variant::Text(QStringLiteral("45366.4375")), kRefused},
        {"day and month only", Variant::Text(QStringLiteral("15.03")), kRefused},
        {"two-digit year", Variant::Text(QStringLiteral("15.03.24")), kRefused},
        {"empty text", Variant::Text(QStringLiteral("")), kRefused},
        {"null text", Variant::Text(QString()), kRefused},
        {"31 February", Variant::Text(QStringLiteral("31.02.2024")), kRefused},
        {"month 13", Variant::Text(QStringLiteral("1.13.2024")), kRefused},
        {"hour 24", Variant::Text(QStringLiteral("15.03.2024 24:00")), kRefused},
        {"something after the date", Variant::Text(QStringLiteral("15.03.2024 abc")), kRefused},
        {"year 1950", Variant::Text(QStringLiteral("1.1.1950")), kRefused},
        {"year 3001", Variant::Text(QStringLiteral("1.1.3001")), kRefused},
        {"non-ASCII digits", Variant::Text(QString::fromUtf8("\u0661\u0665.03.2024")), kRefused},
        // Values of no date at all.
        {"truth value", Variant::Bool(true), kRefused},
        {"array", Variant::FromArray({Variant::Date(45366.0)}), kRefused},
        {"null object", Variant::NullUnknownValue(), kRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToTime(c.value), c.expected) << c.what;
}
