/*
 * Checks the formatters that turn a TimeValue or an OLE date into display text. The TimeValue
 * tests call through one function pointer type, so a single table or loop can run many formatters
 * with a mode, a correction in seconds and a shift in hours. Local results depend on the process
 * time zone, so those tests pin a zone first and keep the pin alive until they end. OLE dates take
 * a status instead of a mode, and are compared without a pinned zone.
 */
#include "core/DateTimeText.h"
#include "support/PinnedTimeZone.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr TimeValue kSample = 1700000000;  // 14 November 2023 22:13:20 UTC

using Formatter = QString (*)(const TimeValue&, int64_t, int, int);

// Gives FormatDateOf the Formatter signature, so that it can stand in the same tables and loops as
// the other functions.
QString DateOf(const TimeValue& value, int64_t correction, int mode, int hours)
{
    return FormatDateOf(value, correction, mode, hours);
}

struct Case {
    const char* name;
    Formatter format;
    int mode;
    int64_t correction;
    int hours;
    const char* expected;
};

} // namespace

TEST(DateTimeText, ModesOfEveryFormatter)
{
    // POSIX zone texts count the offset west of Greenwich, so MSK-3 is three hours ahead of UTC:
    // the sample's 22:13:20 UTC becomes 01:13:20 on the next day.
    const PinnedTimeZone zone("MSK-3");
    // Mode 1 prints local time, mode 2 prints UTC plus the hours, and mode 0 subtracts the
    // correction before printing local time. So a correction of 3600 turns 01:13:20 into 00:13:20,
    // and -86400 moves the date one day on, to 16 November.
    const Case cases[] = {
        {"DateTime local", FormatDateTime, 1, 0, 0, "15.11.2023  01:13:20"},
        {"DateTime utc", FormatDateTime, 2, 0, 0, "14.11.2023  22:13:20"},
        {"DateTime corrected", FormatDateTime, 0, 3600, 0, "15.11.2023  00:13:20"},
        {"DateTime utc shifted back", FormatDateTime, 2, 0, -24, "13.11.2023  22:13:20"},
        {"DateTime negative correction", FormatDateTime, 0, -86400, 0, "16.11.2023  01:13:20"},
        {"DateTimeShort local", FormatDateTimeShort, 1, 0, 0, "15.11.23  01:13:20"},
        {"DateShort local", FormatDateShort, 1, 0, 0, "15.11.23"},
        {"Date utc", FormatDate, 2, 0, 0, "14.11.2023"},
        {"DateOf local", DateOf, 1, 0, 0, "15.11.2023"},
        {"Time local", FormatTime, 1, 0, 0, "01:13:20"},
        {"Time utc", FormatTime, 2, 0, 5, "03:13:20"},
        {"HourMinute local", FormatHourMinute, 1, 0, 0, "01:13"},
        {"HourMinute utc", FormatHourMinute, 2, 0, 3, "01:13"},
        {"HourMinute corrected", FormatHourMinute, 0, 600, 0, "01:03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format(kSample, c.correction, c.mode, c.hours), QString::fromLatin1(c.expected)) << c.name;
}

TEST(DateTimeText, NoTimeUnknownModeAndUnrepresentableValuesAreEmpty)
{
    const PinnedTimeZone zone("MSK-3");
    const Formatter all[] = {FormatDateShort, FormatDate, DateOf, FormatTime, FormatDateTimeShort, FormatDateTime,
                             FormatHourMinute};
    for (Formatter f : all) {
        // Zero and negative values mean "no time" in all three modes.
        for (int mode : {0, 1, 2}) {
            EXPECT_EQ(f(0, 0, mode, 0), QString()) << mode;
            EXPECT_EQ(f(-5, 0, mode, 0), QString()) << mode;
        }
        EXPECT_EQ(f(kSample, 0, 3, 0), QString());
        EXPECT_EQ(f(kSample, 0, -1, 0), QString());
        // Values beyond any calendar.
        EXPECT_EQ(f(std::numeric_limits<int64_t>::max(), 0, 2, 0), QString());
    }
    // FormatHourMinute is left out because it does not turn a failed local conversion into an
    // empty text.
    for (Formatter f : {FormatDateShort, FormatDate, DateOf, FormatTime, FormatDateTimeShort, FormatDateTime}) {
        EXPECT_EQ(f(std::numeric_limits<int64_t>::max(), 0, 1, 0), QString());
        // A correction whose difference does not fit.
        EXPECT_EQ(f(kSample, std::numeric_limits<int64_t>::min(), 0, 0), QString());
        // The hours must be widened to 64 bits before the multiplication: 2147483647 hours are
        // 7730941129200 seconds, far past what an int holds.
        EXPECT_EQ(f(kSample, 0, 2, std::numeric_limits<int>::max()), f(kSample + int64_t(std::numeric_limits<int>::max()) * 3600, 0, 2, 0));
    }
    // In local modes a conversion that fails prints each part as -1.
    EXPECT_EQ(FormatHourMinute(std::numeric_limits<int64_t>::max(), 0, 1, 0), QStringLiteral("-1:-1"));
    EXPECT_EQ(FormatHourMinute(kSample, std::numeric_limits<int64_t>::min(), 0, 0), QStringLiteral("-1:-1"));
}

TEST(DateTimeText, DaylightSavingFollowsTheZone)
{
    // Summer time runs from the last Sunday in March to the last Sunday in October. 22:00 UTC on
    // 30 June therefore prints as midnight at UTC+2, while 21:00 UTC on 31 December prints as
    // 22:00 at UTC+1.
    const PinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(FormatDateTime(1719784800, 0, 1, 0), QStringLiteral("01.07.2024  00:00:00"));
    EXPECT_EQ(FormatDateTime(1704056400, 0, 1, 0), QStringLiteral("31.12.2023  22:00:00"));
}

TEST(OleDateText, StatusesAndCalendarLimits)
{
    struct OleCase {
        double value;
        int status;
        const char* shortText;
        const char* longText;
    };
    // Day 0 is 30 December 1899, so 733.0 is 2 January 1902. In a negative value the fraction
    // still runs forward from midnight, which makes -1.5 noon on 29 December 1899. Before 1902
    // only the long text is empty. A status other than valid decides the text whatever the value
    // is.
    const OleCase cases[] = {
        {2.0, OleDateValid, "01.01.00", ""},             // 1 January 1900: before 1902
        {733.0, OleDateValid, "02.01.02", "02.01.1902"},
        {733.75, OleDateValid, "02.01.02", "02.01.1902"},
        {45351.0, OleDateValid, "29.02.24", "29.02.2024"},
        {45350.9999999999, OleDateValid, "29.02.24", "29.02.2024"},  // rounds to the next midnight
        {-1.5, OleDateValid, "29.12.99", ""},
        {2958465.5, OleDateValid, "31.12.99", "31.12.9999"},
        {2958466.0, OleDateValid, "", ""},
        {-700000.0, OleDateValid, "", ""},
        {std::nan(""), OleDateValid, "", ""},
        {733.0, OleDateInvalid, "#INVALID", "#INVALID"},
        {733.0, OleDateNull, "#NULL", "#NULL"},
        {733.0, 3, "", ""},
    };
    for (const OleCase& c : cases) {
        EXPECT_EQ(FormatOleDateShort(c.value, c.status), QString::fromLatin1(c.shortText)) << c.value << " " << c.status;
        EXPECT_EQ(FormatOleDate(c.value, c.status), QString::fromLatin1(c.longText)) << c.value << " " << c.status;
    }
}
