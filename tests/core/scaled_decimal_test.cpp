/*
 * Checks conversions between scaled integers and text, where a value v with d decimals means v /
 * 10^d: 12345 with 2 is 123.45. Tests on the Separators fixture set process-wide separators and
 * grouping, then format or parse, and the fixture puts the defaults back so that no test affects
 * the next. The others cover float scaling, plain number texts and cache names. Numbers that do
 * not fit are expected to throw CInvalidArgException, while text without a number reads as 0.
 */
#include "core/Separators.h"
#include "core/ScaledDecimal.h"
#include "platform/Exceptions.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Used with both signs as the widest values that survive a round trip; the smallest int64_t is one
// further from zero and is refused by the parser.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Sets the process-wide separators for one test and puts the defaults back.
struct Separators : ::testing::Test {
    // Changes settings shared by the whole process, so it belongs in tests whose fixture restores
    // them.
    void Use(const char* decimal, const char* thousands, int grouping)
    {
        SetDecimalSeparator(QString::fromUtf8(decimal));
        SetThousandsSeparator(QString::fromUtf8(thousands));
        SetDigitGrouping(grouping);
    }
    // Runs after a failed assertion too, so a failing test does not pass its separators on.
    void TearDown() override { Use(".", ",", 1); }
};

} // namespace

// Thousands are separated only if both the group argument and the global grouping are on. With
// localeDecimal off the point is used, yet the thousands separator still follows the locale. Small
// values are padded with zeros: 5 with 3 decimals is 0.005.
TEST_F(Separators, FormatScaledWithLocaleSeparatorsAndGrouping)
{
    struct Case {
        int64_t v;
        int d;
        bool group;
        bool localeDecimal;
        int digitGrouping;
        const char* expected;
    };
    Use(",", " ", 1);
    const Case cases[] = {
        {123456789, 2, true, true, 1, "1 234 567,89"},
        {123456789, 2, true, true, 0, "1234567,89"},
        {123456789, 2, false, true, 1, "1234567,89"},
        {123456789, 2, true, false, 1, "1 234 567.89"},
        {5, 3, true, false, 1, "0.005"},
        {-5, 3, true, false, 1, "-0.005"},
        {0, 2, true, false, 1, "0.00"},
        {100, 0, true, true, 1, "100"},
        {999, 0, true, true, 1, "999"},
        {1000, 0, true, true, 1, "1 000"},
        {-100000, 2, true, true, 1, "-1 000,00"},
        {-123456, 2, true, true, 1, "-1 234,56"},
        {kMax, 2, true, false, 1, "92 233 720 368 547 758.07"},
        {-kMax, 0, false, false, 1, "-9223372036854775807"},
        {2147483648LL, 0, false, false, 1, "2147483648"},
    };
    for (const Case& c : cases) {
        // Replaces the grouping set by Use above, so that each row can switch it on or off.
        SetDigitGrouping(c.digitGrouping);
        EXPECT_EQ(FormatScaled(c.v, c.d, c.group, c.localeDecimal), QString::fromUtf8(c.expected)) << c.v << " d" << c.d;
    }

    Use(".", ",", 1);
    // The sign is no digit of a group: four digits give one separator, and none follows the minus.
    EXPECT_EQ(FormatScaled(-1234, 0, true, true), QStringLiteral("-1,234"));
    // Only the first character of a longer separator is put into the text.
    Use("<>", "'\"", 1);
    // With 2 decimals 1234567 splits into 12345 and 67; "'" goes between the thousands and "<"
    // before the decimals.
    EXPECT_EQ(FormatScaled(1234567, 2, true, true), QStringLiteral("12'345<67"));
}

// The signed forms put a plus only before values above zero. The other forms give an empty text
// for values they do not show: Positive for zero and below, NonNegative below zero, NonZero for
// zero. No separators are set here, so the test depends on the defaults.
TEST_F(Separators, FormatScaledFamilyChoosesWhenToShowAValue)
{
    EXPECT_EQ(FormatScaledSigned(250, 2, false, false), QStringLiteral("+2.50"));
    EXPECT_EQ(FormatScaledSigned(0, 2, false, false), QStringLiteral("0.00"));
    EXPECT_EQ(FormatScaledSigned(-250, 2, false, false), QStringLiteral("-2.50"));
    EXPECT_EQ(FormatScaledSignedInt(1, 1, false, false), QStringLiteral("+0.1"));
    EXPECT_EQ(FormatScaledInt(-2147483647, 3, true, false), QStringLiteral("-2,147,483.647"));

    struct Case {
        int64_t v;
        const char* positive;
        const char* nonNegative;
        const char* nonZero;
    };
    const Case cases[] = {
        {0, "", "0.00", ""},
        {-1, "", "", "-0.01"},
        {1, "0.01", "0.01", "0.01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatScaledPositive(c.v, 2, false, false), QString::fromLatin1(c.positive)) << c.v;
        EXPECT_EQ(FormatScaledNonNegative(c.v, 2, false, false), QString::fromLatin1(c.nonNegative)) << c.v;
        EXPECT_EQ(FormatScaledNonZero(c.v, 2, false, false), QString::fromLatin1(c.nonZero)) << c.v;
        // The 32-bit forms must agree with the 64-bit ones for the same small values.
        EXPECT_EQ(FormatScaledPositiveInt(int32_t(c.v), 2, false, false), QString::fromLatin1(c.positive)) << c.v;
        EXPECT_EQ(FormatScaledNonNegativeInt(int32_t(c.v), 2, false, false), QString::fromLatin1(c.nonNegative)) << c.v;
        EXPECT_EQ(FormatScaledNonZeroInt(int32_t(c.v), 2, false, false), QString::fromLatin1(c.nonZero)) << c.v;
    }
    EXPECT_EQ(FormatDoubleScaledPositive(0.0, 2, false, false), QString());
    EXPECT_EQ(FormatDoubleScaledPositive(-1.0, 2, false, false), QString());
    // The double nearest to 1.005 lies slightly below it, yet the half is expected to round up to
    // 1.01.
    EXPECT_EQ(FormatDoubleScaledPositive(1.005, 2, false, false), QStringLiteral("1.01"));
}

// Reading stops at the first character that cannot belong to the number, and what came before it
// counts. Missing decimals are filled with zeros, so "12" with 2 decimals gives 1200, and either
// side of the separator may be empty: ",5" gives 50 and "5," gives 500.
TEST_F(Separators, ParseScaledDecimalReadsTypedNumbers)
{
    struct Case {
        const char* text;
        int d;
        int64_t expected;
    };
    Use(",", " ", 1);
    const Case cases[] = {
        {"1,5", 2, 150},
        {"-0,5", 2, -50},
        {"12", 2, 1200},
        {"1,2345", 2, 123},   // extra digits are cut, not rounded
        {"1,2399", 2, 123},
        {"", 2, 0},
        {"1 000,25", 2, 100025},
        {"  7,5\t", 2, 750},
        {"+2,50", 2, 250},    // what FormatScaledSigned writes reads back
        {"1-5", 2, 100},      // a "-" inside ends the number
        {"abc", 2, 0},
        {",5", 2, 50},
        {"5,", 2, 500},
        {"1,5", 0, 1},
        {"92233720368547758,07", 2, kMax},
        {"-92233720368547758,07", 2, -kMax},
        {"9223372036854775807", 0, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScaledDecimal(QString::fromUtf8(c.text), c.d), c.expected) << c.text << " d" << c.d;

    // The decimal separator may be any character of a longer separator text;
    // the whole thousands text is removed.
    Use(".,", "'", 1);
    // Both "," and "." are characters of the separator text, so each of these inputs splits into
    // 1234 and 5, which gives 123450.
    EXPECT_EQ(ParseScaledDecimal(QStringLiteral("1'234,5"), 2), 123450);
    EXPECT_EQ(ParseScaledDecimal(QStringLiteral("1'234.5"), 2), 123450);
}

TEST_F(Separators, ParseScaledDecimalReportsValuesOutsideTheRange)
{
    Use(".", ",", 1);
    for (const char* text : {"92233720368547758.08", "100000000000000000", "9223372036854775808",
                             "-9223372036854775808", "99999999999999999999999.5"}) {
        // Texts with a point and the one of 18 characters are read with 2 decimals, the rest with
        // 0. The 18-character value 10^17 fits by itself but becomes 10^19 once scaled;
        // 92233720368547758.08 is one unit above the maximum.
        const int d = QByteArray(text).contains('.') || QByteArray(text).size() == 18 ? 2 : 0;
        EXPECT_THROW(ParseScaledDecimal(QString::fromLatin1(text), d), CInvalidArgException) << text;
    }
    // 10^18 is the largest power of ten that fits an int64_t, so 19 decimals are refused even for
    // the value 1.
    EXPECT_THROW(ParseScaledDecimal(QStringLiteral("1"), 19), CInvalidArgException);
    EXPECT_THROW(ParseScaledDecimal(QStringLiteral("1"), -1), CInvalidArgException);
}

// Grouping and the locale decimal separator are both on, so the parser must undo everything the
// formatter adds. With "," and a blank, 123456789 and 4 decimals become "12 345,6789" and read
// back as 123456789.
TEST_F(Separators, FormattedValuesParseBack)
{
    for (const auto& seps : {std::pair{",", " "}, std::pair{".", ","}, std::pair{".", "'"}}) {
        Use(seps.first, seps.second, 1);
        for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(123456789), int64_t(-98765432101), kMax, -kMax}) {
            for (int d : {0, 2, 4, 8}) {
                const QString text = FormatScaled(v, d, true, true);
                EXPECT_EQ(ParseScaledDecimal(text, d), v) << text.toStdString();
            }
        }
    }
}

// The expected values follow the decimal digits of the float, not its exact binary value.
// 1234567.8f is stored as 1234567.75, which times 100 would be 123456775, but 123456780 is
// expected. Likewise 0.005f and 2.675f lie just below a half and still round up, to 1 and 268.
TEST(ScaleToInt, RoundsHalfAwayFromZeroWithoutLosingDigits)
{
    struct Case {
        float x;
        int d;
        int64_t expected;
    };
    const Case cases[] = {
        {1.25f, 1, 13},
        {-1.25f, 1, -13},
        {2.5f, 0, 3},
        {-2.5f, 0, -3},
        {0.0f, 2, 0},
        {-0.0f, 2, 0},
        {0.004f, 2, 0},
        {0.005f, 2, 1},
        {2.675f, 2, 268},
        // Above 2^24 units a single-precision product drops digits.
        {1234567.8f, 2, 123456780},
        {123456.78f, 2, 12345678},
        {99999.99f, 3, 99999990},
        {1e10f, 2, 1000000000000},
        {9.2e18f, 0, 9200000000000000000},
        {1.5f, 18, 1500000000000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToInt(c.x, c.d), c.expected) << c.x << " d" << c.d;

    // With 2 decimals 1e18 becomes 1e20, beyond int64_t. Infinity and NaN have no scaled value at
    // all, so they throw as well.
    for (float bad : {1e18f, -1e18f, 9.3e18f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(ScaleToInt(bad, 2), CInvalidArgException) << bad;
    EXPECT_THROW(ScaleToInt(1.0f, -1), CInvalidArgException);
}

TEST(ScaleToInt, ScaleToFloatDividesByThePower)
{
    // Results such as 123.45 have no exact float, so the comparison allows a few units in the last
    // place.
    EXPECT_FLOAT_EQ(ScaleToFloat(12345, 2), 123.45f);
    EXPECT_FLOAT_EQ(ScaleToFloat(-5, 3), -0.005f);
    EXPECT_FLOAT_EQ(ScaleToFloat(7, 0), 7.0f);
    EXPECT_FLOAT_EQ(ScaleToFloat(kMax, 18), 9.223372f);
}

TEST_F(Separators, FloatingValuesFormattedAsScaledDecimals)
{
    Use(",", " ", 1);
    EXPECT_EQ(FormatFloatScaled(1.25f, 1, false, false), QStringLiteral("1.3"));
    EXPECT_EQ(FormatFloatScaled(-1.25f, 1, false, false), QStringLiteral("-1.3"));
    // Minus 3 decimals asks for three significant digits instead of scaling. The separator flags
    // then have no effect: 1234.5 gives "1.23e+03" with a point, although the locale separator is
    // a comma.
    EXPECT_EQ(FormatFloatScaled(1.5f, -3, true, true), QStringLiteral("1.5"));
    EXPECT_EQ(FormatFloatScaled(1234.5f, -3, true, true), QStringLiteral("1.23e+03"));
    EXPECT_EQ(FormatFloatScaled(1234567.8f, 2, true, true), QStringLiteral("1 234 567,80"));
    EXPECT_EQ(FormatDoubleScaled(0.1 + 0.2, 2, false, false), QStringLiteral("0.30"));
    // The scaled value 12345678901234567 is odd and above 2^53, where a double holds only even
    // integers, so a product kept in a double could not give these digits.
    EXPECT_EQ(FormatDoubleScaled(123456789012345.67, 2, false, false), QStringLiteral("123456789012345.67"));
    EXPECT_EQ(FormatDoubleScaled(-0.045, 2, false, false), QStringLiteral("-0.05"));
    EXPECT_THROW(FormatDoubleScaled(1e300, 2, false, false), CInvalidArgException);
}

// G6 and G15 give up to 6 and 15 significant digits; 15 are few enough to show 0.1 without its
// binary tail.
TEST(NumberTexts, FloatingAndIntegerTexts)
{
    EXPECT_EQ(FormatDoubleG6(1234567.0), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(FormatDoubleG6(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(FormatDoubleG15(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FormatDoubleG15(123456789.123456789), QStringLiteral("123456789.123457"));
    EXPECT_EQ(FormatDoubleG15Positive(0.0), QString());
    EXPECT_EQ(FormatDoubleG15Positive(2.5), QStringLiteral("2.5"));

    // One string runs through all the calls below, so their order matters: Assign replaces the
    // text, Append adds to what the previous call left, and both return the result.
    QString text = QStringLiteral("old");
    EXPECT_EQ(AssignInt(text, -5), QStringLiteral("-5"));
    EXPECT_EQ(AppendUInt(text, 4294967295u), QStringLiteral("-54294967295"));
    // Written as a difference because 2147483648 alone does not fit an int.
    EXPECT_EQ(AssignLong(text, -2147483647 - 1), QStringLiteral("-2147483648"));
    EXPECT_EQ(AppendInt(text, 1), QStringLiteral("-21474836481"));
    EXPECT_EQ(AssignInt64(text, std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(AppendInt64(text, 2), QStringLiteral("-92233720368547758082"));
    EXPECT_EQ(AssignUInt(text, 0), QStringLiteral("0"));
    EXPECT_EQ(AppendLong(text, -3), QStringLiteral("0-3"));
    EXPECT_EQ(AssignHex32(text, 0xABCu), QStringLiteral("0x00000abc"));
    // The bytes are read as Windows-1251, where C0 is the Cyrillic capital A, 88 the euro sign and
    // FF the last small letter.
    EXPECT_EQ(AssignAnsi(text, "\xC0\x88z"), QStringLiteral(u"А€z"));
    EXPECT_EQ(AppendAnsi(text, "\xFF"), QStringLiteral(u"А€zя"));
    EXPECT_EQ(AppendAnsi(text, nullptr), QStringLiteral(u"А€zя"));
    // A null pointer counts as empty text: assigning it clears the string, while appending it
    // changed nothing.
    EXPECT_EQ(AssignAnsi(text, nullptr), QString());
    EXPECT_EQ(AssignString(text, QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(AppendString(text, QStringLiteral("b")), QStringLiteral("ab"));
    EXPECT_EQ(text, QStringLiteral("ab"));
}

// The number in each name is a minimum width, not a limit: longer values keep all their digits.
// Hex digits are lower case.
TEST(NumberTexts, ZeroPaddedAndHexTexts)
{
    EXPECT_EQ(FormatUInt02(5), QStringLiteral("05"));
    EXPECT_EQ(FormatUInt02(123), QStringLiteral("123"));
    EXPECT_EQ(FormatUInt03(7), QStringLiteral("007"));
    EXPECT_EQ(FormatHex02(0x1FF), QStringLiteral("1ff"));
    EXPECT_EQ(FormatHex04(0xA), QStringLiteral("000a"));
    EXPECT_EQ(FormatHex08(0xDEADBEEF), QStringLiteral("deadbeef"));
}

// The name joins hex fields: slot (2 digits), four address parts (2 each), port (4), session (4)
// and table (2). Port 8080 gives 1f90. An address with fewer parts fills the field from the right:
// "10.1." is 10, 1 and an empty part, so 000a0100. A host name gives zeros.
TEST(NumberTexts, TableCacheNames)
{
    struct Case {
        uint32_t slot;
        const char* address;
        uint32_t port;
        uint32_t session;
        uint32_t table;
        const char* expected;
    };
    const Case cases[] = {
        {3, "10.1.2.3", 8080, 7, 5, "030a0102031f90000705"},
        {3, "gateway.example.net", 8080, 7, 5, "03000000001f90000705"},
        {0, "10..1", 1, 2, 3, "0000000a00000100020" "3"},  // an empty part ends the split
        {0, "10.1.", 1, 2, 3, "00000a010000010002" "03"},  // a trailing dot is one more empty part
        {0, " 192.168.0.1", 0, 0, 0, "00c0a80001000000000" "0"},
        {0x1FF, "1.2.3.4", 0x12345, 0, 0x100, "1ff01020304123450000100"},  // wide values keep their digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeTableCacheName(c.slot, QString::fromLatin1(c.address), c.port, c.session, c.table),
                  QString::fromLatin1(c.expected))
            << c.address;
}
