// The value helpers under cells and sorting: exact comparison across
// decimals, decimal value records, time stamp decoding, numbers by field
// type, currency symbols.
#include "support/Header.h"
#include "tablemodel/Columns.h"
#include "core/Separators.h"
#include "tablemodel/ValueFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScaledCompare, ComparesValuesNotStoredIntegers)
{
    struct Case {
        int64_t a;
        int da;
        int64_t b;
        int db;
        int expected;
    };
    const Case cases[] = {
        {150, 2, 15, 1, 0},
        {151, 2, 15, 1, 1},
        {5, 0, 5, 0, 0},
        // 9.9999 against 10.50: the smaller stored integer is the larger value.
        {99999, 4, 1050, 2, -1},
        // Differ in the eighth significant digit: single precision would call them equal.
        {123456781, 4, 12345679, 3, -1},
        {12345678, 0, 12345679, 0, -1},
        // Decimals of 0 or less count as none.
        {7, -3, 7, 0, 0},
        // Scales far apart: a non-zero value with few decimals outweighs any other.
        {1, 0, INT64_MAX, 30, 1},
        {-1, 0, INT64_MIN, 30, -1},
        {0, 0, -5, 25, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareScaledInt64(c.a, c.da, c.b, c.db), c.expected) << c.a << "@" << c.da << " vs " << c.b << "@" << c.db;
        EXPECT_EQ(CompareScaledInt64(c.b, c.db, c.a, c.da), -c.expected) << "antisymmetric";
    }
    EXPECT_EQ(CompareScaledInt(INT32_MAX, 0, INT32_MAX, 9), 1);
    EXPECT_EQ(CompareScaledInt(150, 2, 15, 1), 0);
}

TEST(FixedValue, RightValueTakesTheLeftDecimals)
{
    EXPECT_TRUE(FixedValueEquals(FixedPoint::Make(100, 2), FixedPoint::Make(1004, 3)));
    EXPECT_TRUE(FixedValueGreater(FixedPoint::Make(101, 2), FixedPoint::Make(1004, 3)));
    EXPECT_FALSE(FixedValueGreater(FixedPoint::Make(100, 2), FixedPoint::Make(1004, 3)));
    // Raising the right value past every 64-bit number must neither wrap nor
    // call two different values equal.
    EXPECT_FALSE(FixedValueEquals(FixedPoint::Make(1, 25), FixedPoint::Make(1, 0)));
    EXPECT_FALSE(FixedValueGreater(FixedPoint::Make(INT64_MAX, 25), FixedPoint::Make(1, 0)));
    EXPECT_TRUE(FixedValueGreater(FixedPoint::Make(INT64_MIN, 25), FixedPoint::Make(-1, 0)));
}

TEST(FixedValue, SubtractKeepsTheFinerDecimalsAndNeverOverflows)
{
    FixedPoint a = FixedPoint::Make(5, 0);
    FixedValueSubtract(a, FixedPoint::Make(25, 1));
    EXPECT_EQ(a, FixedPoint::Make(25, 1));
    EXPECT_EQ(a.scale, 10);

    FixedPoint b = FixedPoint::Make(5, 0);
    FixedValueSubtract(b, FixedPoint::Make(0, 3));
    EXPECT_EQ(b, FixedPoint::Make(5, 0)) << "a zero subtrahend changes nothing, decimals included";

    FixedPoint c = FixedPoint::Make(1234, 3);
    FixedValueSubtract(c, FixedPoint::Make(1, 1));
    EXPECT_EQ(c, FixedPoint::Make(1134, 3));

    // 9e18 units cannot be held at 4 decimals: the difference is kept at the
    // finest scale that holds it, here whole units.
    FixedPoint d = FixedPoint::Make(9000000000000000000LL, 0);
    FixedValueSubtract(d, FixedPoint::Make(-15000, 4));
    EXPECT_EQ(d, FixedPoint::Make(9000000000000000001LL, 0));
}

class TimeParts : public ::testing::Test {
protected:
    model::PinnedEnvironment env;
};

TEST_F(TimeParts, EncodingsGiveSecondsAndRemainder)
{
    EXPECT_EQ(MillisecondsToTimeParts(1500), (TIMEPARTS{1, 5000000}));
    EXPECT_EQ(NanosecondsToTimeParts(1000000123), (TIMEPARTS{1, 1}));

    // 31.01.2024 23:59:59.999 local (UTC+3) is 20:59:59 UTC.
    EXPECT_EQ(DecodePackedDateTime(20240131235959999ULL), (TIMEPARTS{1706734799, 9990000}));
    struct Bad {
        uint64_t packed;
        const char* why;
    };
    const Bad bad[] = {
        {20240132235959999ULL, "day 32"},     {20241331235959999ULL, "month 13"},
        {20240131245959999ULL, "hour 24"},    {20240131236059999ULL, "minute 60"},
        {20240131235960999ULL, "second 60"},  {19000131235959999ULL, "year 1900"},
        {100000131235959999ULL, "year 10000"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(DecodePackedDateTime(b.packed), TIMEPARTS{}) << b.why;
    // 31 April rolls into May.
    EXPECT_EQ(DecodePackedDateTime(20240431120000000ULL).seconds, DecodePackedDateTime(20240501120000000ULL).seconds);
}

TEST_F(TimeParts, FileTimeBecomesLocalWallClock)
{
    // 2024-01-01 00:00:00 UTC as a file time; local wall clock is 03:00.
    const int64_t fileTime = (1704067200LL + 11644473600LL) * 10000000LL + 1234567;
    const TIMEPARTS p = FileTimeToLocalParts(fileTime);
    EXPECT_EQ(p.seconds, 1704067200LL + 3 * 3600);
    EXPECT_EQ(p.remainder, 1234567);
}

TEST(FixedValueText, PrecisionAndRecordsWithoutScale)
{
    EXPECT_EQ(FormatFixedValue(FixedPoint::Make(12345, 2), 1), QStringLiteral("123.5"));
    EXPECT_EQ(FormatFixedValue(FixedPoint::Make(12345, 2), -1), QStringLiteral("123.45"));
    EXPECT_EQ(FormatFixedValue(FixedPoint::Make(-5, 0), 2), QStringLiteral("-5.00"));
    EXPECT_EQ(FormatFixedValueG15(FixedPoint::Make(1, 3)), QStringLiteral("0.001"));
    // Twelve decimals have no 32-bit scale; the decimals still place the point.
    const FixedPoint noScale = FixedPoint::Make(1500000000000LL, 12);
    ASSERT_EQ(noScale.scale, 0);
    EXPECT_EQ(FormatFixedValueG15(noScale), QStringLiteral("1.5"));
}

TEST(GroupedNumberText, GroupsTheWholeDigitsOfPlainNumbersOnly)
{
    const QString oldSeparator = ThousandsSeparator();
    const int oldGrouping = DigitGrouping();
    SetThousandsSeparator(QStringLiteral(","));
    struct Case {
        const char* text;
        int grouping;
        const char* shown;
    } const cases[] = {
        {"30000", 1, "30,000"},
        {"-30000", 1, "-30,000"},
        {"1234567.25", 1, "1,234,567.25"},
        {"-100.5", 1, "-100.5"},
        {"999", 1, "999"},
        {"1000", 1, "1,000"},
        {"0.0001234", 1, "0.0001234"},
        {"1e+20", 1, "1e+20"},   // exponent form: left as the format wrote it
        {"-1.5e-07", 1, "-1.5e-07"},
        {"inf", 1, "inf"},
        {"", 1, ""},
        {"30000", 0, "30000"},   // grouping switched off
    };
    for (const Case& c : cases) {
        SetDigitGrouping(c.grouping);
        EXPECT_EQ(GroupedNumberText(QString::fromLatin1(c.text)).toStdString(), c.shown) << c.text;
    }
    SetDigitGrouping(oldGrouping);
    SetThousandsSeparator(oldSeparator);
}

TEST(NumberByType, FieldTypeChoosesTheDecimals)
{
    model::PinnedEnvironment env;
    struct Case {
        int fieldType;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {21, 4, "12,345.67"}, {20, 0, "12,345.67"}, {22, 4, "123.4567"}, {23, 1, "123,456.7"},
        {2, 4, "1,234,567"},  {24, 4, "1,234,567"},
    };
    for (const Case& c : cases) {
        BASEFIELD column;
        column.fieldType = c.fieldType;
        EXPECT_EQ(FormatScaledByType(column, 1234567, c.decimals), QLatin1String(c.expected)) << c.fieldType;
    }
    BASEFIELD column;
    column.fieldType = 21;
    EXPECT_EQ(FormatScaledPositiveByType(column, 0, 2), QString());
    EXPECT_EQ(FormatScaledNonZeroByType(column, -5, 2), QStringLiteral("-0.05"));
}

TEST(Currency, SymbolsOfExactCodes)
{
    const std::pair<const char*, QString> cases[] = {
        {"USD", QStringLiteral("$")},         {"EUR", QString(QChar(0x20AC))}, {"GBP", QString(QChar(0x00A3))},
        {"CHF", QStringLiteral("Fr")},        {"JPY", QString(QChar(0x00A5))}, {"CNY", QString(QChar(0x5143))},
        {"HKD", QStringLiteral("HK$")},       {"TRY", QString(QChar(0x20BA))}, {"UAH", QString(QChar(0x20B4))},
        {"BYN", QStringLiteral("Br")},        {"KZT", QString(QChar(0x20B8))}, {"usd", QString()},
        {"RUB", QString()},                   {"USD ", QString()},
    };
    for (const auto& [code, symbol] : cases)
        EXPECT_EQ(CurrencySymbol(QString::fromLatin1(code)), symbol) << code;
}

} // namespace
