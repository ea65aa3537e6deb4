#include "core/Cp1251.h"
#include "platform/Exceptions.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// The published Windows-1251 mapping of the bytes 0xA0 to 0xFF, generated
// from python3's cp1251 codec (a source separate from our table).
const char16_t kPublishedUpper[96] = {
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// The same source for 0x80 to 0x9F; 0x98 is not defined there (0).
const char16_t kPublishedLower[32] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
};

} // namespace

TEST(Cp1251Table, ProgramTableFollowsThePublishedMappingAndHidesTheControlRange)
{
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(Cp1251ToWChar(uint8_t(b)).unicode(), char16_t(b)) << "byte " << b;
    for (int b = 0x80; b < 0xA0; ++b)
        EXPECT_EQ(Cp1251ToWChar(uint8_t(b)), QLatin1Char('?')) << "byte " << b;
    for (int b = 0xA0; b <= 0xFF; ++b)
        EXPECT_EQ(Cp1251ToWChar(uint8_t(b)).unicode(), kPublishedUpper[b - 0xA0]) << "byte " << b;
}

TEST(Cp1251Table, SystemConversionKeepsEveryByteAndRoundTrips)
{
    QByteArray all;
    for (int b = 1; b <= 0xFF; ++b)
        all.append(char(b));
    const QString text = Cp1251ToString(all.constData(), all.size());
    ASSERT_EQ(text.size(), all.size());
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char16_t published = b < 0xA0 ? kPublishedLower[b - 0x80] : kPublishedUpper[b - 0xA0];
        const char16_t got = text.at(b - 1).unicode();
        // The undefined byte must still come back to itself.
        if (published != 0) {
            EXPECT_EQ(got, published) << "byte " << b;
        }
    }
    EXPECT_EQ(WideToCp1251(text), all);
}

TEST(Cp1251Table, ExamplesOfBothTables)
{
    struct Case {
        uint8_t byte;
        char16_t program;
        char16_t system;
    };
    const Case cases[] = {
        {0x41, u'A', u'A'},        {0x88, u'?', 0x20AC},       {0xC0, 0x0410, 0x0410},
        {0xB8, 0x0451, 0x0451},    {0xA8, 0x0401, 0x0401},     {0xFF, 0x044F, 0x044F},
        {0x96, u'?', 0x2013},      {0xB9, 0x2116, 0x2116},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1251ToWChar(c.byte).unicode(), c.program) << int(c.byte);
        const char b = char(c.byte);
        EXPECT_EQ(Cp1251ToString(&b, 1), QString(QChar(c.system))) << int(c.byte);
    }
}

TEST(Cp1251Convert, AssignHandlesNullAndEmptyInput)
{
    QString out = QStringLiteral("old");
    AssignCp1251(out, "\xCF\xF0\x88", 3);
    EXPECT_EQ(out, QStringLiteral(u"Пр?"));

    out = QStringLiteral("old");
    AssignCp1251(out, "abc", 0);
    EXPECT_EQ(out, QStringLiteral("old"));
    AssignCp1251(out, "abc", -5);
    EXPECT_EQ(out, QStringLiteral("old"));
    AssignCp1251(out, nullptr, 3);
    EXPECT_TRUE(out.isEmpty());

    // Zero bytes inside the count are kept: the count, not a terminator, ends it.
    AssignCp1251(out, "a\0b", 3);
    EXPECT_EQ(out, QString::fromUtf16(u"a\0b", 3));
}

TEST(Cp1251Convert, SystemConversionStopsAtZeroAndRejectsMissingBytes)
{
    EXPECT_EQ(Cp1251ToString("ab\0cd", 5), QStringLiteral("ab"));
    EXPECT_EQ(Cp1251ToString("abcd", 2), QStringLiteral("ab"));
    EXPECT_TRUE(Cp1251ToString(nullptr, 0).isEmpty());
    EXPECT_THROW(Cp1251ToString(nullptr, 3), CInvalidArgException);
    EXPECT_THROW(Cp1251ToString("abc", -1), CInvalidArgException);
}

TEST(Cp1251Convert, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(WideToCp1251(QStringLiteral(u"Ёж €")), QByteArray("\xA8\xE6\x20\x88"));
    EXPECT_EQ(WideToCp1251(QStringLiteral(u"a\u4E2Db")), QByteArray("a?b"));
    // One character beyond the basic plane is one '?', not two.
    EXPECT_EQ(WideToCp1251(QStringLiteral(u"x\U0001F600y")), QByteArray("x?y"));
    // A lone surrogate half is not representable either.
    EXPECT_EQ(WideToCp1251(QString(QChar(char16_t(0xD800)))), QByteArray("?"));
    EXPECT_EQ(WideToCp1251(QString(QChar(char16_t(0)))), QByteArray(1, '\0'));
}
