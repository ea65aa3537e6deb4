/*
 * Checks how a number at the start of a text is read, using tables of inputs and expected results.
 * The first test looks at the scan itself, which reports magnitude, sign, overflow and digit count
 * separately. The second covers two conversions that return a plain number and put a limit in
 * place of one that is too large.
 */
#include "core/LeadingDecimal.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <limits>

namespace {

TEST(ReadLeadingDecimal, BlanksSignDigitsUpToTheFirstOther)
{
    struct Case {
        const char16_t* text;
        uint64_t value;
        bool negative;
        bool overflow;
        // Counts digits without blanks or sign. Zero here means that no number was found, which
        // value 0 alone cannot tell.
        qsizetype digits;
    };
    // In the last case five times 2^64 drops out of 99999999999999999999, and the sign is still
    // reported beside the wrapped magnitude.
    const Case cases[] = {
        {u"7800", 7800, false, false, 4},
        {u"  \t-42x", 42, true, false, 2},
        {u"+9", 9, false, false, 1},
        {u"\u00a012", 12, false, false, 2},       // any white space, as the terminal's texts have it
        {u"", 0, false, false, 0},
        {u"-", 0, false, false, 0},               // a sign without digits is no number
        {u"x12", 0, false, false, 0},
        {u"1 2", 1, false, false, 1},
        {u"--1", 0, false, false, 0},
        {u"\u0663", 0, false, false, 0},          // only ASCII digits count
        {u"18446744073709551615", UINT64_MAX, false, false, 20},
        {u"18446744073709551616", 0, false, true, 20},   // wraps modulo 2^64, flagged
        {u"-99999999999999999999", 7766279631452241919ull, true, true, 20},   // 10^20 - 1 modulo 2^64
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const LeadingDecimal d = ReadLeadingDecimal(text);
        EXPECT_EQ(d.value, c.value);
        EXPECT_EQ(d.negative, c.negative);
        EXPECT_EQ(d.overflow, c.overflow);
        EXPECT_EQ(d.digits, c.digits);
    }
}

TEST(ReadLeadingDecimal, CallersChooseWhatTooLargeANumberBecomes)
{
    struct Case {
        const char* text;
        int32_t asInt32;
        uint64_t asVersionPart;   // no sign, limit 4294967295
    };
    // A sign of either kind makes the version part 0, so "+12" is 12 for one conversion and 0 for
    // the other.
    const Case cases[] = {
        {"2147483647", INT32_MAX, 2147483647u},
        {"2147483648", INT32_MAX, 2147483648u},
        {"-2147483648", INT32_MIN, 0},
        {"-2147483647", -2147483647, 0},
        {"+12", 12, 0},
        {"4294967296", INT32_MAX, 4294967295u},
        {"99999999999999999999999", INT32_MAX, 4294967295u},
        {"-99999999999999999999999", INT32_MIN, 0},
        {" 80", 80, 80},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingInt32(QString::fromLatin1(c.text)), c.asInt32);
        // The limit comes from the caller: 4294967296 is one above it and becomes 4294967295.
        EXPECT_EQ(LeadingUnsigned(QString::fromLatin1(c.text), UINT32_MAX), c.asVersionPart);
    }
}

} // namespace
