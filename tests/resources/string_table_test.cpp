/*
 * Checks the string table from two sides: lookups by id, with and without overrides, and the
 * parser, which fills a hash from lines of id, tab and text or refuses them with a numbered
 * reason.
 */
#include "resources/strings/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, BuiltInTextsAreFound)
{
    EXPECT_EQ(LoadResString(57344), QStringLiteral("Vormlink"));
    EXPECT_TRUE(HasResString(57344));
    EXPECT_EQ(LoadResString(-7), QString());
    EXPECT_FALSE(HasResString(-7));
}

TEST(StringTable, ParsesEscapesCommentsAndLineEnds)
{
    QHash<int, QString> texts;
    QString error;
    // The input mixes CRLF and bare LF endings. Id 12 has nothing after its tab and still becomes
    // an entry, so contains is needed to tell an empty text from a missing id.
    ASSERT_TRUE(ParseStringFile("# comment\r\n\r\n10\tSlot\\nSlot Number\r\n11\ta\\tb\\\\c\n12\t\n", texts, &error))
        << error.toStdString();
    EXPECT_EQ(texts.value(10), QStringLiteral("Slot\nSlot Number"));
    EXPECT_EQ(texts.value(11), QStringLiteral("a\tb\\c"));
    EXPECT_TRUE(texts.contains(12));
    EXPECT_EQ(texts.value(12), QString());
    // The same text under the same id in another file is no conflict.
    EXPECT_TRUE(ParseStringFile("10\tSlot\\nSlot Number\n", texts, &error));
}

TEST(StringTable, RefusesMalformedLinesWithTheirNumber)
{
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"1\ta\n1\tb\n", "line 2: id 1 twice with different texts"},
        {"x\ttext\n", "line 1: bad id"},
        {"no tab\n", "line 1: no id and tab"},
        {"5\tends with \\", "line 1: backslash at the end"},
        {"5\t\\q\n", "line 1: unknown escape \\q"},
    };
    for (const auto& c : cases) {
        QHash<int, QString> texts;
        QString error;
        EXPECT_FALSE(ParseStringFile(c.file, texts, &error)) << c.file;
        EXPECT_EQ(error, QString::fromLatin1(c.reason));
    }
}

TEST(StringTable, OverridesReplaceAndRestore)
{
    OverrideResStrings({{57344, QStringLiteral("Other")}});
    EXPECT_EQ(LoadResString(57344), QStringLiteral("Other"));
    // An empty table lifts the override. The replacement outlives the call that set it, so leaving
    // it in place would change what later tests in the same process read for 57344.
    OverrideResStrings({});
    EXPECT_EQ(LoadResString(57344), QStringLiteral("Vormlink"));
}

} // namespace
