/*
 * Checks text helpers against tables of expected results: mask and list matching, comparison
 * without trailing blanks, references joined by a slash, and texts for export and errors. Most
 * tests turn the literals of each row into QString, call the helper and compare. The tests share
 * no state and need no order. A failed EXPECT does not end the test, so the remaining rows still
 * run.
 */
#include "core/ResultText.h"
#include "core/TextHelpers.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(MatchMask, MaskCharactersAndTheEndOfTheText)
{
    struct Case {
        const char16_t* mask;
        const char16_t* text;
        bool match;
    };
    // "?" takes one character, "#" one digit, and a final "*" needs at least one character, so
    // "AB*" refuses "AB". A blank ends the text: "AB C" matches "AB" because nothing after the
    // blank is compared.
    const Case cases[] = {
        {u"AB?", u"abc", true},
        {u"A#", u"A5", true},
        {u"A#", u"AB", false},
        {u"AB*", u"ABXYZ", true},
        {u"AB*", u"AB", false},
        {u"AB", u"AB  ", true},
        {u"AB", u"ABC", false},
        {u"AB", u"AB C", true},
        {u"*", u"", false},
        {u"", u"", true},
        {u"", u"X", false},
        {u"ABC", u"AB", false},
        {u"??", u"a\u00E9", true},
        {u"#", u"\u0663", false},     // only 0 to 9 are digits
        {u"ПР*", u"привет", true},   // Cyrillic folds too
        {u"ЁЛКА", u"ёлка", true},
        {u"я", u"Я", true},
        {u"я", u"ю", false},
    };
    for (const Case& c : cases) {
        const QString mask = QString::fromUtf16(c.mask);
        const QString text = QString::fromUtf16(c.text);
        // Zero means a match, as with strcmp, so the result is compared with 0 before it meets the
        // table's bool.
        EXPECT_EQ(MatchMask(mask, text) == 0, c.match) << mask.toStdString() << " / " << text.toStdString();
    }
    // The count limits how much is compared: 2 stops before the "X", 3 reaches it after the text
    // has ended. A count beyond both ends still matches, while -1 refuses even equal texts.
    EXPECT_EQ(MatchMaskN(QStringLiteral("ABXX"), QStringLiteral("AB"), 2), 0);
    EXPECT_NE(MatchMaskN(QStringLiteral("ABXX"), QStringLiteral("AB"), 3), 0);
    EXPECT_EQ(MatchMaskN(QStringLiteral("AB"), QStringLiteral("AB"), 10), 0);
    EXPECT_NE(MatchMaskN(QStringLiteral("AB"), QStringLiteral("AB"), -1), 0);
}

TEST(MatchLists, FilterAndNameLists)
{
    enum Kind { Filter, Name };
    struct Case {
        Kind kind;
        const char16_t* value;
        const char16_t* list;
        bool expected;
    };
    // An entry with "-" excludes and wins wherever it stands: "SBERP" fits "SB*" but is refused in
    // either order. "$NULL" stands for the empty value, and "*" accepts that value too, unlike in
    // MatchMask. Name lists compare whole names, so "A*" does not take "AB".
    const Case cases[] = {
        {Filter, u"ANY", u"", true},
        {Filter, u"", u"", true},
        {Filter, u"SBER", u"SB*, -SBERP", true},
        {Filter, u"SBERP", u"SB*, -SBERP", false},
        {Filter, u"SBERP", u"-SBERP SB*", false},      // order does not matter
        {Filter, u"", u"$NULL", true},
        {Filter, u"", u"$Null", true},
        {Filter, u"", u"*", true},
        {Filter, u"", u"A*", false},
        {Filter, u"", u"*;-$null", false},
        {Filter, u"X", u"-Y", false},                  // exclusions only pass nothing
        {Filter, u"X", u"A\tB;X", true},
        {Filter, u"AB12", u"AB##,-AB1*", false},
        {Filter, u"AB23", u"AB##,-AB1*", true},
        {Filter, u"газпром", u"ГАЗ*", true},
        {Filter, u"газ", u"ГАЗ*", false},
        {Filter, u"X", u"$null", false},
        {Name, u"Ab", u"ab; cd", true},
        {Name, u"AB", u"A*", false},
        {Name, u"", u"*", true},
        {Name, u"", u"-*,*", false},
        {Name, u"", u"A", false},
        {Name, u"ANY", u"", false},
        {Name, u"AB", u"ABC,A", false},
        {Name, u"AB", u"ab,-AB", false},
        {Name, u"юла", u"ЮЛА", true},
        {Name, u"*", u"*", true},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const QString list = QString::fromUtf16(c.list);
        // The two matchers differ on the same input: "ANY" with an empty list passes the filter
        // but not the name list.
        const bool got = c.kind == Filter ? MatchFilterList(value, list) : MatchNameList(value, list);
        EXPECT_EQ(got, c.expected) << (c.kind == Filter ? "filter " : "name ") << value.toStdString() << " in "
                                   << list.toStdString();
    }
}

TEST(CompareTrimmed, LengthFirstThenCharacters)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;        // of CompareTrimmed
        int noCaseSign;  // of CompareTrimmedNoCase
    };
    // Trailing blanks and tabs are dropped before lengths are compared, and length outranks the
    // characters: "B" sorts before "AA". " AB" keeps its leading blank, so it is 3 long against 2
    // for "AB ".
    const Case cases[] = {
        {u"B", u"AA", -1, -1},
        {u"AA", u"B", 1, 1},
        {u"AB  ", u"AB", 0, 0},
        {u"AB\t", u"AB ", 0, 0},
        {u"ab", u"AB", 1, 0},
        {u" AB", u"AB ", 1, 1},   // leading blanks count
        {u"AC", u"AB", 1, 1},
        {u"жук", u"ЖУК", 1, 0},
        {u"", u"   ", 0, 0},
    };
    // Reduces a result to -1, 0 or 1, because its size varies with the input.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(sign(CompareTrimmed(a, b)), c.sign) << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ(sign(CompareTrimmedNoCase(a, b)), c.noCaseSign) << a.toStdString() << " vs " << b.toStdString();
    }
    // Exact values: -1 agrees with the length difference 1 - 2, and 2 with 'C' - 'A' at equal
    // lengths.
    EXPECT_EQ(CompareTrimmed(QStringLiteral("B"), QStringLiteral("AA")), -1);
    EXPECT_EQ(CompareTrimmed(QStringLiteral("AC"), QStringLiteral("AA")), 2);
    EXPECT_EQ(TrimmedLength(QStringLiteral(" A \t ")), 2);
    EXPECT_EQ(TrimmedLength(QString()), 0);
}

TEST(BrokerReferences, BuildAndTakeApart)
{
    // A text without a slash counts as a whole, so "A/X" equals "A"; case matters here.
    EXPECT_TRUE(SameBeforeSlash(QStringLiteral("A/B/C"), QStringLiteral("A/B/D")));
    EXPECT_TRUE(SameBeforeSlash(QStringLiteral("A/X"), QStringLiteral("A")));
    EXPECT_FALSE(SameBeforeSlash(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_FALSE(SameBeforeSlash(QStringLiteral("a/X"), QStringLiteral("A/X")));
    EXPECT_FALSE(SameBeforeSlash(QString(), QStringLiteral("A")));
    EXPECT_TRUE(SameBeforeSlash(QStringLiteral(""), QStringLiteral("/x")));

    struct RefCase {
        const char16_t* client;
        const char16_t* comment;
        const char16_t* expected;
    };
    // The slash is added only when the client part lacks one, so "C1/" gives "C1/X". Two blank
    // parts give an empty text, not a lone slash.
    const RefCase refs[] = {
        {u"  c1 ", u"note", u"C1/NOTE"},
        {u"C1/", u"x", u"C1/X"},
        {u"", u"", u""},
        {u" ", u"\t", u""},
        {u"", u"x", u"/X"},
        {u"C1", u"", u"C1/"},
        {u"к1", u"заметка", u"К1/ЗАМЕТКА"},
    };
    for (const RefCase& r : refs)
        EXPECT_EQ(MakeBrokerRef(QString::fromUtf16(r.client), QString::fromUtf16(r.comment)), QString::fromUtf16(r.expected));

    struct SplitCase {
        const char16_t* text;
        const char16_t* before;
        const char16_t* after;
        const char16_t* through;
    };
    // The first part stops at a blank as well as at a slash, so leading blanks make it empty. The
    // second part keeps its leading blank but loses trailing ones. The last column keeps leading
    // blanks and, without a slash, the text up to its trailing blanks.
    const SplitCase splits[] = {
        {u"C1/NOTE", u"C1", u"NOTE", u"C1/"},
        {u"/NOTE", u"", u"NOTE", u"/"},
        {u"C1 X", u"C1", u"", u"C1 X"},
        {u"C1/ NOTE", u"C1", u" NOTE", u"C1/"},
        {u"C1", u"C1", u"", u"C1"},
        {u"  C1/N  ", u"", u"N", u"  C1/"},
        {u"C1  /", u"C1", u"", u"C1  /"},
        {u"C1 \t", u"C1", u"", u"C1"},
        {u"C1\t/x", u"C1", u"x", u"C1\t/"},
        {u"", u"", u"", u""},
    };
    for (const SplitCase& s : splits) {
        const QString text = QString::fromUtf16(s.text);
        EXPECT_EQ(TextBeforeSlash(text), QString::fromUtf16(s.before)) << text.toStdString();
        EXPECT_EQ(TextAfterSlash(text), QString::fromUtf16(s.after)) << text.toStdString();
        EXPECT_EQ(TextThroughSlash(text), QString::fromUtf16(s.through)) << text.toStdString();
    }

    // Starts non-empty so that the check below proves the call cleared it.
    QString second = QStringLiteral("stale");
    EXPECT_EQ(SplitAtSlash(QStringLiteral("  C1/NOTE \t"), second), QStringLiteral("C1/NOTE"));
    EXPECT_TRUE(second.isEmpty());
}

TEST(ExportTexts, ColumnNames)
{
    struct Case {
        int index;
        const char* name;
    };
    // Indexes start at 0, and the letters have no zero digit: 52 - 26 = 26 two-letter names in,
    // which is 1 * 26 + 0, hence "BA".
    const Case cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"},
        // Beyond two letters the sheet's own naming goes on.
        {702, "AAA"}, {16383, "XFD"}, {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcelColumnName(c.index), QString::fromLatin1(c.name)) << c.index;
}

TEST(ExportTexts, HtmlBreaksAndQuotedPrintable)
{
    // Only the pair "\r\n" becomes a break; a lone "\n" stays.
    EXPECT_EQ(TextToHtmlBreaks(QStringLiteral("a\r\nb\nc\r\n")), QStringLiteral("a<br>b\nc<br>"));

    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // In the first row "=3D" turns into "=" and leaves "=20" as plain text. An "=" at a line end
    // joins the lines, and "=9A" becomes a break tag.
    const Case cases[] = {
        {u"=C0=3D20", u"\u00C0=20"},          // "=3D" goes last: its result is not decoded again
        {u"a=\r\nb", u"ab"},
        {u"a=20b=9Ac", u"a b<BR>c"},
        {u"=FF=A3=B3=E0", u"\u00FF\u00A3\u00B3\u00E0"},
        {u"=c0=A4", u"=c0=A4"},               // lower-case and other codes stay
        {u"=3D3D", u"=3D"},
        {u"==C1", u"=\u00C1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
}

TEST(FormatMteError, CarriesTheCode)
{
    // EXPECT_EQ would compare two char pointers by address, so this relies on a result of a string
    // class. Zero gets the same text form as other codes.
    EXPECT_EQ(FormatMteError(-5), "MTE Error -5");
    EXPECT_EQ(FormatMteError(0), "MTE Error 0");
}
