// Date-and-time texts read the way a scanf of "%d.%d.%d %d:%d:%d" reads them,
// as local time.
#include "core/DateTimeParse.h"
#include "platform/Exceptions.h"
#include "support/PinnedTimeZone.h"

#include <gtest/gtest.h>

TEST(DateTimeParseTest, PartsNotGivenKeepTheirStartValues)
{
    PinnedTimeZone utc("UTC");
    struct Case {
        const char* text;
        TimeValue expected;
    };
    const Case cases[] = {
        {"15.3.2024 10:30:00", 1710498600},
        {"15.3.2024 10:30", 1710498600},
        {"15.3.2024", 1710460800},              // midnight
        {"", 946684800},                        // 1 January 2000
        {"abc", 946684800},
        {"15", 947894400},                      // 15 January 2000
        {"  15. 3.2024\t10:30:00", 1710498600}, // numbers may follow white space
        {"15 .3.2024", 947894400},              // a dot must follow at once: reading stops after the day
        {"+15.03.2024 10:30:00 trailing", 1710498600},
        {"31.2.2010 10:00:00", 1267610400},     // 3 March 2010, the calendar carries the day over
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDateTimeText(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(ParseDateTimeText(QString()), 946684800);
}

TEST(DateTimeParseTest, TheLocalZoneDecidesSummerTime)
{
    PinnedTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("15.7.2024 10:30")), 1721032200);  // 08:30 UTC
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("15.3.2024 10:30")), 1710495000);  // 09:30 UTC
}

TEST(DateTimeParseTest, ImpossiblePartsThrowInsteadOfGivingATime)
{
    PinnedTimeZone utc("UTC");
    for (const char* text : {"32.1.2024", "0.1.2024", "15.13.2024", "15.3.1899", "15.3.2024 24:00",
                             "15.3.2024 10:60", "15.3.2024 10:30:60", "-1.1.2024", "99999999999.1.2024"})
        EXPECT_THROW(ParseDateTimeText(QString::fromLatin1(text)), CInvalidArgException) << text;
}
