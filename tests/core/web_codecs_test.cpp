// Percent-encoding of form values, the forgiving UTF-8 decoder of reply
// texts and the hexadecimal decoder of update chunks.
#include "core/WebCodecs.h"

#include <gtest/gtest.h>

namespace {

QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(UrlEncode, KeepsOnlyDigitsAndLatinLettersAndEncodesCodePageBytes)
{
    const struct {
        QString text;
        const char* encoded;
    } cases[] = {
        {QStringLiteral("a b/") + QChar(0x0446), "a+b%2F%F6"},  // tse is 0xF6
        {QStringLiteral("Az09"), "Az09"},
        {QStringLiteral("\t~\n"), "%09%7E%0A"},
        {QStringLiteral("-_.*&=+%"), "%2D%5F%2E%2A%26%3D%2B%25"},
        {Units({0x041C, 0x0438, 0x0440}), "%CC%E8%F0"},  // Cyrillic always encoded
        {Units({0x20AC}), "%88"},                        // the euro sign is in the code page
        {Units({0x4E2D}), "%3F"},                        // not in the code page
        {Units({0xD83D, 0xDE00}), "%3F"},                // one character, one "?"
        {QString(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(UrlEncode(c.text), QString::fromLatin1(c.encoded));
    }
}

TEST(Utf8ToWString, DecodesAndMarksMalformedSequences)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\xC3\xA9", Units({0x00E9})},
        {"\xC3" "A", QStringLiteral("?A")},
        {"\xC3\xC3\xA9", Units({0x00E9})},               // unfinished sequence dropped silently
        {"\x80", QStringLiteral("?")},
        {"x\xE2\x82", QStringLiteral("x?")},             // unfinished at the end
        {"\xE2\x82\xAC", Units({0x20AC})},
        {"\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},   // beyond U+FFFF: a surrogate pair
        {"\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
        {"\xF7\xBF\xBF\xBF", QStringLiteral("?")},       // beyond U+10FFFF
        {"\xF8" "a", QStringLiteral("?a")},
        {"ok", QStringLiteral("ok")},
        {"", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        EXPECT_EQ(Utf8ToWString(c.bytes.constData()), c.text);
        QString out = QStringLiteral("previous");
        Utf8BytesToWString(out, c.bytes);
        EXPECT_EQ(out, c.text);
    }
}

TEST(Utf8ToWString, TheTextFormEndsAtAZeroByteTheArrayFormDoesNot)
{
    const QByteArray bytes("a\0b", 3);
    EXPECT_EQ(Utf8ToWString(bytes.constData()), QStringLiteral("a"));
    EXPECT_EQ(Utf8ToWString(nullptr), QString());
    QString out;
    Utf8BytesToWString(out, bytes);
    EXPECT_EQ(out, QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(HexDecode, ReadsDigitPairsAndRefusesOtherCharacters)
{
    const struct {
        QString text;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("0aFF"), true, QByteArray("\x0A\xFF", 2)},
        {QStringLiteral("abc"), true, QByteArray("\xAB", 1)},       // odd last digit ignored
        {QString(), true, QByteArray()},
        {QStringLiteral("00"), true, QByteArray(1, '\0')},
        {QStringLiteral("0G"), false, {}},
        {QStringLiteral("0a F"), false, {}},
        {QStringLiteral("0") + QChar(0x0416), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QByteArray bytes("before");
        EXPECT_EQ(HexDecode(c.text, bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(UrlDecode, EscapesPlusSignsAndBrokenEscapes)
{
    const struct {
        QString text;
        QString decoded;
    } cases[] = {
        {QStringLiteral("+%41%"), QStringLiteral(" A%")},      // a "%" at the very end stays
        {QStringLiteral("%zzB"), QStringLiteral("%B")},        // no digit: "%" kept, two characters dropped
        {QStringLiteral("a%2fb%2F"), QStringLiteral("a/b/")},  // either case
        {QStringLiteral("%4"), QStringLiteral("\x04")},        // fewer than two characters left
        {QStringLiteral("%4zX"), QStringLiteral("\x04X")},     // one digit read, both skipped
        {QStringLiteral("%E0%FF"), QStringLiteral(u"\u0430\u044F")},  // code page 1251 bytes
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text.toStdString();
}

TEST(ParsableUtf8, OnlyWholeSequencesAndNoZeroByte)
{
    const struct {
        QByteArray bytes;
        bool parsable;
    } cases[] = {
        {QByteArray("<a>plain</a>"), true},
        {QByteArray(), true},
        {QByteArray("<a>\xD0\x9A\xF0\x9F\x93\x88</a>"), true},  // two and four bytes
        {QByteArray("<a>\xE0"), false},                          // ends inside a sequence
        {QByteArray("<a>\xF0\x9F\x93"), false},
        {QByteArray("\x9A"), false},                             // a continuation byte alone
        {QByteArray("\xC0\xBC"), false},                         // overlong
        {QByteArray("\xED\xA0\x80"), false},                     // a surrogate
        {QByteArray("\xCF\xF0\xE8"), false},                     // code page 1251
        {QByteArray("<a/>\0", 5), false},                        // a zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsParsableUtf8(c.bytes), c.parsable) << c.bytes.toHex().toStdString();
}
