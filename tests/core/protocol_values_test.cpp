/*
 * Checks the conversions between protocol or cache bytes and program values: fixed-width numbers,
 * dates and times, length-prefixed strings, and the encoders that fill fixed-width fields. Most
 * tests run a table of inputs through one function, and input is often held in ExactBytes so that
 * an overrun can be detected. The stream readers share a cursor that moves forward on success and
 * stays put on failure, so their tests check the cursor as well as the value. Date and time tests
 * pin the zone, and where needed the wall clock, because the expected values are UTC seconds
 * worked out from local time.
 */
#include "core/ProtocolValues.h"
#include "platform/Exceptions.h"
#include "support/PinnedTimeZone.h"
#include "support/PinnedWallClock.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A heap copy of exactly the given bytes, so that the sanitizer sees any read
// past the field or the stream.
struct ExactBytes {
    explicit ExactBytes(const QByteArray& bytes) : size(bytes.size()), data(new char[size_t(qMax<qsizetype>(size, 1))])
    {
        if (size > 0)
            std::memcpy(data.get(), bytes.constData(), size_t(size));
    }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }
    // Declared before data because members are initialised in this order and the allocation of
    // data reads size.
    qsizetype size;
    std::unique_ptr<char[]> data;
};

// Builds a little-endian 32-bit value byte by byte, whatever the host's order: -2 gives FE FF FF
// FF. The unsigned cast keeps the sign bit from being smeared by the shift.
QByteArray Le32(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

} // namespace

TEST(ParseFixedInt, FieldsWithBlanksSignsAndSaturation)
{
    struct Case {
        const char* field;
        int offset;
        int width;
        int expected;
    };
    // Leading blanks are skipped, one sign is accepted, and digits are read up to the first other
    // character, so "12 34 " gives 12 and "--5" gives 0. Saturation is symmetric: -2147483648
    // would fit an int but still comes back as -2147483647. A width of zero or less gives 0.
    const Case cases[] = {
        {"   -42", 0, 6, -42},
        {"+7    ", 0, 6, 7},
        {"12 34 ", 0, 6, 12},
        {"-     ", 0, 6, 0},
        {"      ", 0, 6, 0},
        {"\t\t 15", 0, 5, 15},
        {"00042", 0, 5, 42},
        {"2147483647", 0, 10, 2147483647},
        {"2147483648", 0, 10, 2147483647},
        {"-2147483647", 0, 11, -2147483647},
        {"-2147483648", 0, 11, -2147483647},
        {"99999999999", 0, 11, 2147483647},
        {"-99999999999", 0, 12, -2147483647},
        {"214748364", 0, 9, 214748364},
        {"2147483646", 0, 10, 2147483646},
        {"123456", 0, 3, 123},
        {"xx0042yy", 2, 4, 42},
        {"  -", 0, 3, 0},
        {"--5", 0, 3, 0},
        {"5-3", 0, 3, 5},
        {"1\xB3", 0, 2, 1},   // bytes above 0x7F are not digits
        {"\xB3" "1", 0, 2, 0},
        {"123", 0, 0, 0},
        {"123", 0, -4, 0},
    };
    for (const Case& c : cases) {
        const QByteArray field(c.field);
        // Cuts the copy right behind the field, so reading beyond the width leaves the allocation.
        // For "123456" with width 3 the buffer holds just "123".
        const ExactBytes bytes(field.left(c.offset + qMax(c.width, 0)));
        EXPECT_EQ(ParseFixedInt(bytes.begin(), c.offset, c.width), c.expected) << c.field << " w" << c.width;

        // Latin-1 maps each byte to the unit of the same value, so the 16-bit parser can share the
        // table; byte 0xB3 becomes U+00B3, which must not count as a digit either.
        const QString units = QString::fromLatin1(field);
        EXPECT_EQ(ParseFixedIntW(units.constData(), c.offset, c.width), c.expected) << c.field << " w" << c.width;
    }
    EXPECT_EQ(ParseFixedInt(nullptr, 0, 4), 0);
}

TEST(ParseFixedInt, SixteenBitUnitsAboveAsciiAreNotDigits)
{
    // Unicode classes U+0663 as a decimal digit, so a general digit test would accept it. The
    // parser has to compare with the ASCII range '0' to '9'.
    const QString units = QStringLiteral(u"12\u0663");  // an Arabic-Indic digit ends the number
    EXPECT_EQ(ParseFixedIntW(units.constData(), 0, 3), 12);
}

TEST(ParseFixedInt64, SaturatesAtTheSixtyFourBitLimits)
{
    struct Case {
        const char* field;
        int64_t expected;
    };
    // As in the 32-bit version, the lower limit is the negated maximum, one above the true
    // minimum. -4294967296 does not fit in 32 bits and shows that the sum is built in 64.
    const Case cases[] = {
        {"9223372036854775807", INT64_C(9223372036854775807)},
        {"9223372036854775808", INT64_C(9223372036854775807)},
        {"-9223372036854775808", -INT64_C(9223372036854775807)},
        {"99999999999999999999", INT64_C(9223372036854775807)},
        {"  -4294967296", INT64_C(-4294967296)},
        {"+12 ", 12},
        {"     ", 0},
    };
    for (const Case& c : cases) {
        const ExactBytes bytes{QByteArray(c.field)};
        const int width = int(bytes.size);
        EXPECT_EQ(ParseFixedInt64Value(bytes.begin(), 0, width), c.expected) << c.field;
        // A value no case expects, so the blank field, whose result is 0, still proves that out
        // was written.
        int64_t out = 77;
        ParseFixedInt64(bytes.begin(), 0, width, out);
        EXPECT_EQ(out, c.expected) << c.field;
    }
}

TEST(ParseFixedDate, LocalMidnightNoDateAndImpossibleDates)
{
    const PinnedTimeZone zone("MSK-3");  // UTC+3 without daylight saving
    struct Case {
        const char* field;
        int width;
        TimeValue expected;
    };
    // A month or day of zero means no date and gives 0, as does a width other than 8. A day up to
    // 31 is accepted in a shorter month and carried over: 2024 has 29 February days, so the 31st
    // lands on 2 March.
    const Case cases[] = {
        {"20240101", 8, 1704056400},  // 2023-12-31 21:00 UTC
        {"20240231", 8, 1709326800},  // 31 February is carried to 2 March
        {"00000000", 8, 0},
        {"        ", 8, 0},
        {"20240001", 8, 0},
        {"20240100", 8, 0},
        {"2024010", 7, 0},
        {"202401010", 9, 0},
    };
    for (const Case& c : cases) {
        const ExactBytes bytes{QByteArray(c.field)};
        EXPECT_EQ(ParseFixedDate(bytes.begin(), 0, c.width), c.expected) << c.field;
    }
    // Non-zero parts out of range throw instead of giving 0: the year 1899, month 13, day 32, and
    // a year field of "-024".
    for (const char* bad : {"18991231", "20241301", "20240132", "-0240101"}) {
        const ExactBytes bytes{QByteArray(bad)};
        EXPECT_THROW(ParseFixedDate(bytes.begin(), 0, 8), CInvalidArgException) << bad;
    }
    const ExactBytes shifted{QByteArray("..20240101")};
    EXPECT_EQ(ParseFixedDate(shifted.begin(), 2, 8), 1704056400);
}

TEST(ParseFixedDate, DaylightSavingIsDecidedByTheZone)
{
    // UTC+1 in winter and UTC+2 from the last Sunday in March to the last Sunday in October.
    // Midnight on 1 July is thus 22:00 UTC the day before; using the winter offset would give a
    // value 3600 seconds too large.
    const PinnedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const ExactBytes summer{QByteArray("20240701")};
    EXPECT_EQ(ParseFixedDate(summer.begin(), 0, 8), 1719784800);  // 2024-06-30 22:00 UTC
}

TEST(ParseFixedTime, TodayAtTheFieldsTime)
{
    const PinnedTimeZone zone("MSK-3");
    // The field has no date, so the result depends on the current day, which is fixed here. 09:30
    // is 9000 seconds before this noon: 1706691600 - 9000 = 1706682600.
    const PinnedWallClock clock(1706691600);   // 2024-01-31 12:00:00 MSK
    const ExactBytes field{QByteArray("093000")};
    const ExactBytes blank{QByteArray("      ")};
    EXPECT_EQ(ParseFixedTime(field.begin(), 0, 6), 1706682600);   // 09:30:00 of that day
    EXPECT_EQ(ParseFixedTime(blank.begin(), 0, 6), 1706648400);   // a blank time is today's midnight, not "no time"
    EXPECT_EQ(ParseTimeText(QStringLiteral("093000")), 1706682600);

    // A length other than six is treated as no time and gives 0, whereas six characters with an
    // hour, minute or second out of range throw.
    const ExactBytes five{QByteArray("09300")};
    EXPECT_EQ(ParseFixedTime(five.begin(), 0, 5), 0);
    EXPECT_EQ(ParseTimeText(QStringLiteral("09300")), 0);
    EXPECT_EQ(ParseTimeText(QStringLiteral("0930000")), 0);
    // One part is wrong at a time: hour 24, minute 60, second 60, hour -1. A leap second is
    // refused as well.
    for (const char* bad : {"240000", "236000", "235960", "-10000"}) {
        const ExactBytes bytes{QByteArray(bad)};
        EXPECT_THROW(ParseFixedTime(bytes.begin(), 0, 6), CInvalidArgException) << bad;
        EXPECT_THROW(ParseTimeText(QString::fromLatin1(bad)), CInvalidArgException) << bad;
    }
}

TEST(ParseIsoDateTime, FixedPositionsAndShortTexts)
{
    const PinnedTimeZone zone("MSK-3");
    // The digits are taken from fixed positions, so the separators may differ and a fraction after
    // the seconds is ignored. 10:20:30 local time is 07:20:30 UTC.
    EXPECT_EQ(ParseIsoDateTime(QStringLiteral("2024.01.15 10:20:30")), 1705303230);
    EXPECT_EQ(ParseIsoDateTime(QStringLiteral("2024-01-15T10:20:30.123")), 1705303230);
    // One character short of the 19 needed, which gives 0. A text of full length with a zero date
    // throws instead, unlike ParseFixedDate, which takes zeros as no date.
    EXPECT_EQ(ParseIsoDateTime(QStringLiteral("2024.01.15 10:20:3")), 0);
    EXPECT_EQ(ParseIsoDateTime(QString()), 0);
    EXPECT_THROW(ParseIsoDateTime(QStringLiteral("2024.13.15 10:20:30")), CInvalidArgException);
    EXPECT_THROW(ParseIsoDateTime(QStringLiteral("0000.00.00 00:00:00")), CInvalidArgException);
}

TEST(TrimmedLengthA, StopsAtZeroMaximumAndTrailingBlanks)
{
    struct Case {
        QByteArray bytes;
        qsizetype maximum;
        qsizetype expected;
    };
    // Trailing blanks and tabs are dropped, but a leading blank counts: " AB " has length 3. A
    // zero byte ends the text before the maximum is reached, so "CD" behind it is not seen.
    const Case cases[] = {
        {QByteArray("AB  \t"), 5, 2},
        {QByteArray(" AB "), 4, 3},
        {QByteArray("ABCDEF"), 3, 3},
        {QByteArray("AB\0CD", 5), 5, 2},
        {QByteArray("    "), 4, 0},
        {QByteArray("AB"), 0, 0},
    };
    for (const Case& c : cases) {
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(TrimmedLengthA(bytes.begin(), c.maximum), c.expected) << c.bytes.constData();
    }
    EXPECT_EQ(TrimmedLengthA(nullptr, 10), 0);
}

TEST(StreamReaders, ReadValuesInOrder)
{
    // Two integers around a string with length prefix 3 and three raw bytes. Byte 0x88 reads as
    // "?" in this conversion, while ReadCountedString turns the same byte into the euro sign.
    const QByteArray stream = Le32(-2) + Le32(3) + QByteArray("\xCF\x88z") + QByteArray("raw") + Le32(0);
    const ExactBytes bytes(stream);
    const char* cursor = bytes.begin();
    EXPECT_EQ(ReadInt32(cursor, bytes.end()), -2);
    QString text;
    ReadString(text, cursor, bytes.end());
    EXPECT_EQ(text, QStringLiteral(u"П?z"));
    char raw[3];
    ReadBytes(cursor, bytes.end(), raw, 3);
    EXPECT_EQ(QByteArray(raw, 3), QByteArray("raw"));
    text = QStringLiteral("stale");
    ReadString(text, cursor, bytes.end());
    EXPECT_TRUE(text.isEmpty());  // an empty text in the stream replaces what was there
    EXPECT_EQ(cursor, bytes.end());
    // A count of zero is valid even at the very end of the stream and leaves the cursor there.
    ReadBytes(cursor, bytes.end(), raw, 0);
    EXPECT_EQ(cursor, bytes.end());
}

TEST(StreamReaders, EveryTruncationStopsWithAnErrorAndKeepsTheCursor)
{
    const QByteArray stream = Le32(7) + Le32(5) + QByteArray("hello") + QByteArray("tail");
    // Tries each prefix of the 17-byte stream, from 0 to 16 bytes. At 10 bytes, for example, the
    // integer is read, but the string announces five bytes and finds two. The complete stream is
    // left out because it would succeed.
    for (qsizetype length = 0; length < stream.size(); ++length) {
        const ExactBytes bytes(stream.left(length));
        const char* cursor = bytes.begin();
        bool failed = false;
        try {
            ReadInt32(cursor, bytes.end());
            QString text;
            ReadString(text, cursor, bytes.end());
            char tail[4];
            ReadBytes(cursor, bytes.end(), tail, 4);
        } catch (const CFormatException&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << "length " << length;
        EXPECT_GE(cursor, bytes.begin());
        EXPECT_LE(cursor, bytes.end());
    }

    // The cursor of the failing read stays put, so the caller sees where.
    const ExactBytes part(stream.left(10));
    // Bytes 4 to 7 hold the length 5, and "he" follows. The failed read must return the cursor to
    // the length field, not leave it behind the prefix it had already read.
    const char* cursor = part.begin() + 4;
    QString text;
    EXPECT_THROW(ReadString(text, cursor, part.end()), CFormatException);
    EXPECT_EQ(cursor, part.begin() + 4);
    cursor = part.begin() + 8;
    EXPECT_THROW(ReadInt32(cursor, part.end()), CFormatException);
    EXPECT_EQ(cursor, part.begin() + 8);
}

TEST(StreamReaders, HostileLengthsAndCountsAreErrors)
{
    // Five bytes follow the prefix, so 6 is the smallest length that is too long. INT32_MAX calls
    // for a comparison with the bytes left, since adding it to the cursor could run past the
    // address range.
    for (int32_t length : {-1, INT32_MIN, INT32_MAX, 6}) {
        const ExactBytes bytes(Le32(length) + QByteArray("abcde"));
        const char* cursor = bytes.begin();
        QString text;
        EXPECT_THROW(ReadString(text, cursor, bytes.end()), CFormatException) << length;
        EXPECT_EQ(cursor, bytes.begin());
    }
    const ExactBytes bytes(QByteArray("abcd"));
    const char* cursor = bytes.begin();
    char dst[8];
    EXPECT_THROW(ReadBytes(cursor, bytes.end(), dst, -1), CFormatException);
    // The destination has room for 8 bytes, so the refusal comes from the source, which holds 4.
    EXPECT_THROW(ReadBytes(cursor, bytes.end(), dst, 5), CFormatException);
    const char* none = nullptr;
    EXPECT_THROW(ReadInt32(none, nullptr), CFormatException);
    // An end before the cursor is no data at all.
    const char* ahead = bytes.end();
    // The difference is -4 here. Converted to an unsigned size it would look like a huge amount of
    // data, so the check must stay signed.
    EXPECT_THROW(ReadInt32(ahead, bytes.begin()), CFormatException);
}

TEST(CountedStrings, StoreAndReadBack)
{
    QByteArray array("old content");
    // The array is replaced, not appended to: the old content goes, and a 4-byte length is
    // followed by the bytes as they are.
    StoreCountedString(QByteArray("\xC0\x88 x"), array);
    EXPECT_EQ(array, Le32(4) + QByteArray("\xC0\x88 x"));
    const ExactBytes bytes(array);
    // The cache conversion keeps 0x88 (the euro sign) where the gateway table shows "?".
    EXPECT_EQ(ReadCountedString(bytes.begin(), bytes.end()), QStringLiteral(u"А€ x"));

    StoreCountedString(QByteArray(), array);
    EXPECT_EQ(array, Le32(0));
}

TEST(CountedStrings, EmptyNegativeTruncatedAndNullBlocks)
{
    // No block at all is an empty text, and so is a zero or negative length. ReadString differs
    // here: it throws on a negative length.
    EXPECT_TRUE(ReadCountedString(nullptr, nullptr).isEmpty());
    for (int32_t length : {0, -1, INT32_MIN}) {
        const ExactBytes bytes(Le32(length));
        EXPECT_TRUE(ReadCountedString(bytes.begin(), bytes.end()).isEmpty()) << length;
    }
    const QByteArray block = Le32(3) + QByteArray("abc");
    // A block that exists but is too short throws, even at zero bytes. Prefixes of 0 to 3 bytes
    // lack the whole length field; those of 4 to 6 promise three characters and hold fewer.
    for (qsizetype length = 0; length < block.size(); ++length) {
        const ExactBytes bytes(block.left(length));
        EXPECT_THROW(ReadCountedString(bytes.begin(), bytes.end()), CFormatException) << length;
    }
}

TEST(FixedBuffers, WideToFixedCp1251CutsAndZeroFills)
{
    struct Case {
        QString text;
        qsizetype size;
        QByteArray expected;
    };
    // The size counts bytes. A text that fills the field gets no terminating zero, and a longer
    // one is cut without an error, so a reader of the field has to know its width.
    const Case cases[] = {
        {QStringLiteral(u"Аб"), 4, QByteArray("\xC0\xE1\0\0", 4)},
        {QStringLiteral("abcd"), 4, QByteArray("abcd")},
        {QStringLiteral("abcdef"), 4, QByteArray("abcd")},
        {QStringLiteral(u"€\u4E2D"), 3, QByteArray("\x88?\0", 3)},
        {QString(), 2, QByteArray(2, '\0')},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> field(new char[size_t(c.size)]);
        // Filled with X beforehand, so the zeros expected behind a short text must have been
        // written by the call.
        std::memset(field.get(), 'X', size_t(c.size));
        WideToFixedCp1251(field.get(), c.text, c.size);
        EXPECT_EQ(QByteArray(field.get(), c.size), c.expected) << c.text.toStdString();
    }
}

TEST(FixedBuffers, CopyWideToBufferAndMakeStringN)
{
    const QString text = QStringLiteral(u"Яz");
    std::unique_ptr<char[]> buffer(new char[6]);
    std::memset(buffer.get(), 'X', 6);
    // The size is in bytes, not characters: two UTF-16 units take 4 of the 6 bytes and the
    // remaining 2 are zeroed.
    CopyWideToBuffer(buffer.get(), text, 6);
    EXPECT_EQ(QByteArray(buffer.get(), 6), QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), 4) + QByteArray(2, '\0'));
    std::memset(buffer.get(), 'X', 6);
    CopyWideToBuffer(buffer.get(), text, 3);  // a cut in the middle of a unit
    // Compares one byte more than was allowed, so the X left in the fourth byte proves that the
    // copy stopped after three.
    EXPECT_EQ(QByteArray(buffer.get(), 4), QByteArray(reinterpret_cast<const char*>(text.utf16()), 3) + 'X');

    const char16_t units[] = {u'a', u'b', 0, u'c'};
    const QChar* q = reinterpret_cast<const QChar*>(units);
    // The count is in 16-bit units and is an upper limit: a zero unit ends the text earlier, so
    // "c" behind it is not taken.
    EXPECT_EQ(MakeStringN(q, 4), QStringLiteral("ab"));
    EXPECT_EQ(MakeStringN(q, 1), QStringLiteral("a"));
    EXPECT_TRUE(MakeStringN(q, 0).isEmpty());
    EXPECT_TRUE(MakeStringN(nullptr, 3).isEmpty());
}

// Both padding and cutting happen on the right, so "7" padded with zeros becomes "700", not "007".
// A negative width gives an empty string.
TEST(Encoders, PadToWidth)
{
    EXPECT_EQ(PadToWidth(QStringLiteral("abc"), 5, QLatin1Char(' ')), QStringLiteral("abc  "));
    EXPECT_EQ(PadToWidth(QStringLiteral("abc"), 3, QLatin1Char(' ')), QStringLiteral("abc"));
    EXPECT_EQ(PadToWidth(QStringLiteral("abcdef"), 2, QLatin1Char(' ')), QStringLiteral("ab"));
    EXPECT_EQ(PadToWidth(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("700"));
    EXPECT_EQ(PadToWidth(QStringLiteral("abc"), -1, QLatin1Char(' ')), QString());
}

TEST(Encoders, FormatFixedNumber)
{
    struct Case {
        const char* digits;
        int width;
        int decimals;
        const char* expected;
    };
    // The width includes the sign and the point. "5" with width 6 and 2 decimals leaves five
    // places for digits: 00005, then 000.05. Zeros go between the sign and the digits, and a given
    // plus sign is kept. "123456" with 2 decimals would need seven places, so the field becomes
    // "#" throughout.
    const Case cases[] = {
        {"5", 6, 2, "000.05"},
        {"-5", 6, 2, "-00.05"},
        {"+5", 6, 0, "+00005"},
        {"12345", 6, 2, "123.45"},
        {"123456", 6, 2, "######"},
        {"1234567", 6, 0, "######"},
        {"123456", 6, 0, "123456"},
        {"42", 6, 0, "000042"},
        {"-42", 3, 0, "-42"},
        {"-420", 3, 0, "###"},
        // Too few places to put the point in front of the decimals: a number
        // of the wrong size would be sent, so the field is all "#".
        {"5", 2, 2, "##"},
        {"-5", 3, 2, "###"},
        {"", 3, 0, "000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixedNumber(QString::fromLatin1(c.digits), c.width, c.decimals), QString::fromLatin1(c.expected))
            << c.digits << " w" << c.width << " d" << c.decimals;
}

TEST(Encoders, FormatFieldValueByType)
{
    struct Case {
        const char* text;
        int type;
        int width;
        const char* expected;
    };
    // Types 1 to 3 are filled with zeros on the left and show "#" when too long; types 0 and 4 are
    // padded or cut on the right. Types 2 and 3 also drop the first point or comma: "12,5" becomes
    // 125, then 000125. An empty or blank number gives blanks, not zeros.
    const Case cases[] = {
        {"12,5", 2, 6, "000125"},
        {"12.50", 3, 6, "001250"},
        {"1.2,5", 2, 6, "0012,5"},  // only the first point goes
        {"42", 1, 6, "000042"},
        {"-42", 1, 6, "-00042"},
        {"", 1, 6, "      "},
        {"  \t", 2, 4, "    "},
        {" 12", 1, 4, "0 12"},  // blanks of a non-empty value stay and count
        {"1234567", 1, 6, "######"},
        {"abc", 0, 5, "abc  "},
        {"abcdef", 4, 3, "abc"},
        {"", 0, 2, "  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFieldValue(QString::fromLatin1(c.text), c.type, c.width), QString::fromLatin1(c.expected))
            << c.text << " t" << c.type;
}

TEST(Encoders, FormatDoubleToWidthAcceptsOnlyOneFloatingConversion)
{
    // The formatted text is padded or cut on the right. The cut does not look at the number, so
    // 123.456 in four places ends in its point.
    EXPECT_EQ(FormatDoubleToWidth(1.5, "%.2f", 6), QStringLiteral("1.50  "));
    EXPECT_EQ(FormatDoubleToWidth(-0.126, "%.1e", 9), QStringLiteral("-1.3e-01 "));
    EXPECT_EQ(FormatDoubleToWidth(12.0, "%5.1f%%", 7), QStringLiteral(" 12.0% "));
    EXPECT_EQ(FormatDoubleToWidth(123.456, "%.3f", 4), QStringLiteral("123."));
    // The format must be checked before it reaches a printf-style call that is handed one double:
    // %s would take it for a pointer, %n would write through it, and a second %.2f would have no
    // argument.
    for (const char* bad : {"%s", "%d", "%.2f %.2f", "no conversion", "%", "%n"})
        EXPECT_THROW(FormatDoubleToWidth(1.0, bad, 5), CInvalidArgException) << bad;
    EXPECT_THROW(FormatDoubleToWidth(1.0, nullptr, 5), CInvalidArgException);
}
