#include "core/FilterList.h"
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

// The compiled list must answer as the list functions do, for every list and
// value, in both modes: one table of lists crossed with one table of values.
TEST(CompiledFilterList, AnswersAsTheListFunctions)
{
    const char16_t* lists[] = {
        u"",
        u"*",
        u"-*",
        u"$null",
        u"$NULL,TQBR",
        u"TQBR,TQTF",
        u"tqbr;tqtf",
        u"-TQBR",
        u"*,-TQBR",
        u"TQ*,-TQBR",
        u"TQ??",
        u"TQ#",
        u"SB*, -SBERP",
        u"-SBERP SB*",
        u"A,,B",
        u"A,",
        u",",
        u"-",
        u"\tTQBR\t",
        u"ПР*",
        u"ЁЛКА",
        u"\U00010400",  // a letter outside the basic plane (its lower case is U+10428)
        u"A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,-A7,tqbr",  // long enough for the folded names
    };
    const char16_t* values[] = {
        u"",
        u" ",
        u" X",
        u"*",
        u"TQBR",
        u"tqbr",
        u"TqBr",
        u"TQBR ",
        u"TQBR X",
        u"TQBRX",
        u"TQTF",
        u"TQ",
        u"TQ1",
        u"TQAB",
        u"SBER",
        u"SBERP",
        u"A",
        u"B",
        u"a7",
        u"A10",
        u"привет",
        u"ёлка",
        u"\U00010428",
        u"$null",
        u"-TQBR",
    };
    int listed = 0;
    for (const char16_t* l : lists) {
        const QString list = QString::fromUtf16(l);
        const CompiledFilterList masks(list, true);
        const CompiledFilterList names(list, false);
        EXPECT_EQ(masks.IsEmpty(), list.isEmpty());
        EXPECT_EQ(masks.IsStar(), list == QLatin1String("*"));
        for (const char16_t* v : values) {
            const QString value = QString::fromUtf16(v);
            EXPECT_EQ(masks.Matches(value), MatchFilterList(value, list))
                << "masks '" << list.toStdString() << "' on '" << value.toStdString() << "'";
            const bool named = MatchNameList(value, list);
            EXPECT_EQ(names.Matches(value), named)
                << "names '" << list.toStdString() << "' on '" << value.toStdString() << "'";
            listed += named;
        }
    }
    // The table is not one where every name list fails.
    EXPECT_GT(listed, 10);
}

TEST(CompiledFilterList, CompilingAgainReplacesTheList)
{
    CompiledFilterList f(QStringLiteral("TQBR"), true);
    EXPECT_TRUE(f.Matches(QStringLiteral("TQBR")));
    f.Compile(QStringLiteral("-TQBR,*"), false);
    EXPECT_FALSE(f.Matches(QStringLiteral("TQBR")));
    EXPECT_FALSE(f.Matches(QStringLiteral("TQTF")));  // "*" names only an empty value
    EXPECT_TRUE(f.Matches(QString()));
    f.Compile(QString(), false);
    EXPECT_FALSE(f.Matches(QStringLiteral("TQBR")));
}
