#include "session/PasswordDigest.h"

#include <gtest/gtest.h>

namespace {

// Expected values were computed with md5sum over the bytes named in each row.
struct DigestCase {
    const char16_t* text;
    const char* hashHex;   // MD5 of the 64-byte block
    const char* plainHex;  // MD5 of the bytes alone
};

const DigestCase kCases[] = {
    // 64 zero bytes / no bytes
    {u"", "3B5D3C7D207E37DCEEEDD301E35E2E58", "D41D8CD98F00B204E9800998ECF8427E"},
    // leading at-signs never count for the password digest, but do for MD5
    {u"@@", "3B5D3C7D207E37DCEEEDD301E35E2E58", nullptr},
    {u"secret", "5F35BEB696F9267CF6FCAB4B3844D5BC", nullptr},
    {u"@@@secret", "5F35BEB696F9267CF6FCAB4B3844D5BC", nullptr},
    // an at-sign after the first other character stays
    {u"a@b", "D47DC44E48EB89CBEED5D66A5EB63C67", "A1CA0ED6E42A23F4758E8A3F6B54DE58"},
    // Cyrillic enters as code page 1251 bytes CF F0 E8 E2 E5 F2
    {u"\u041f\u0440\u0438\u0432\u0435\u0442", "F16412D43E076D3CC2B6F8BB70F6A80F", nullptr},
};

TEST(PasswordDigest, KnownAnswers)
{
    for (const DigestCase& c : kCases) {
        const QString text = QString::fromUtf16(c.text);
        QString hex;
        EXPECT_TRUE(HashStringHex(text, hex));
        EXPECT_EQ(hex, QString::fromLatin1(c.hashHex)) << text.toStdString();
        QByteArray digest;
        EXPECT_TRUE(HashString(text, digest));
        EXPECT_EQ(digest.size(), 16);
        EXPECT_EQ(digest.toHex().toUpper(), QByteArray(c.hashHex));
        if (c.plainHex) {
            EXPECT_TRUE(Md5Hex(text, hex));
            EXPECT_EQ(hex, QString::fromLatin1(c.plainHex)) << text.toStdString();
        }
    }
}

TEST(PasswordDigest, OnlyTheFirst64BytesEnterTheBlock)
{
    QString sixtyFour(64, u'x'), twoHundred(200, u'x');
    QString a, b;
    HashStringHex(sixtyFour, a);
    HashStringHex(twoHundred, b);
    EXPECT_EQ(a, QStringLiteral("C1BB4F81D892B2D57947682AEB252456"));   // md5 of 64 'x'
    EXPECT_EQ(a, b);
}

TEST(PasswordDigest, UnmappableCharactersHashAsQuestionMarks)
{
    QString a, b;
    HashStringHex(QStringLiteral("pa\u4e00ss"), a);
    HashStringHex(QStringLiteral("pa?ss"), b);
    EXPECT_EQ(a, b);
}

TEST(PasswordDigest, OutputMayBeTheInput)
{
    QString text = QStringLiteral("secret");
    HashStringHex(text, text);
    EXPECT_EQ(text, QStringLiteral("5F35BEB696F9267CF6FCAB4B3844D5BC"));
}

} // namespace
