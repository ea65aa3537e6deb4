// Time values as automation dates and back, in a pinned local zone.
#include "automation/AutomationDate.h"
#include "tests/core/support/PinnedTimeZone.h"

#include <gtest/gtest.h>

namespace {

double DaysOf(const Variant& v)
{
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
        PinnedTimeZone zone(c.zone);
        const Variant date = TimeToVariantDate(c.time);
        ASSERT_EQ(date.Type(), VarType::Date) << c.zone;
        EXPECT_NEAR(DaysOf(date), c.days, 1e-9) << c.zone;
        EXPECT_EQ(VariantToTime(date), c.time) << c.zone;
    }
    PinnedTimeZone utc("UTC");
    EXPECT_TRUE(TimeToVariantDate(0).IsEmpty()) << "no time is no date, not 1 January 1970";
}

TEST(AutomationDateTest, ClientValuesGiveATimeOrZeroAndNeverAnError)
{
    PinnedTimeZone utc("UTC");
    struct Case {
        const char* what;
        Variant value;
        TimeValue expected;
    };
    const Case cases[] = {
        {"date 15.03.2024 10:30", Variant::Date(45366.4375), 1710498600},
        {"date 31.12.1899 (before 1900)", Variant::Date(1.0), 0},
        {"date 1968 (before 1970)", Variant::Date(25000.0), 0},
        {"date 31.12.3000 23:59:59", Variant::Date(402133.0 + 86399.0 / 86400.0), INT64_C(32535215999)},
        {"date 1.1.3001", Variant::Date(402134.0), 0},
        {"date beyond any calendar", Variant::Date(1e12), 0},
        {"text date and time", Variant::Text(QStringLiteral("15.3.2024 10:30:00")), 1710498600},
        {"text date only", Variant::Text(QStringLiteral("15.3.2024")), 1710460800},
        {"empty text", Variant::Text(QStringLiteral("")), 946684800},
        {"null text", Variant::Text(QString()), 946684800},
        {"text without digits", Variant::Text(QStringLiteral("abc")), 946684800},
        {"text day 32", Variant::Text(QStringLiteral("32.1.2024")), 0},
        {"text month 13", Variant::Text(QStringLiteral("1.13.2024")), 0},
        {"text year 3001", Variant::Text(QStringLiteral("1.1.3001")), 0},
        {"text year 1950", Variant::Text(QStringLiteral("1.1.1950")), 0},
        {"I4", Variant::I4(1710498600), 0},
        {"R8", Variant::R8(45366.4375), 0},
        {"Empty", Variant(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToTime(c.value), c.expected) << c.what;
}
