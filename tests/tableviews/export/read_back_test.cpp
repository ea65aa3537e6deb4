// The exports as other programs read them, with readers that share nothing
// with the writers (support/ReadBack.h, tests/support/XlsxReader.h): the
// same columns and cells in tab text, CSV, the HTML page and the workbook;
// text files in UTF-8 with a Cyrillic name intact; a page that says its
// character set and heads its columns with heading cells; numbers of the
// workbook as number cells, signed ones too, shown as the window shows them.
#include "support/ExportFixture.h"
#include "support/ReadBack.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using readback::Rows;

// "Сбербанк" as UTF-8, byte by byte.
const QByteArray kSberUtf8("\xD0\xA1\xD0\xB1\xD0\xB5\xD1\x80\xD0\xB1\xD0\xB0\xD0\xBD\xD0\xBA");

// Opens a Securities window with three rows whose texts are hard to carry over: Cyrillic names, a
// name with a separator and quotes, and changes of either sign. Each test exports it through
// Export and compares what an independent reader finds with kShown.
class ReadBack : public exporttest::Window {
protected:
    ReadBack()
    {
        // The second name holds a semicolon and quotes, so a CSV writer that didn't quote and
        // escape it would split or alter the cell. Prices are in hundredths: 25050 is shown as
        // 250.50.
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("Газпром; \"A\""), 2, 16000},
                        {"TQBR", "LKOH", QStringLiteral("Лукойл"), 2, 1234567}});
        // Last prices and their changes: up, down and none.
        const struct {
            // The change has two decimals and the percentage three, so 58 is shown as +0.58 and
            // 231 as +0.231. The figures agree with the previous prices: 25050 + 58 = 25108.
            const char* code;
            int32_t last, change, percent;
        } quotes[] = {{"SBER", 25108, 58, 231}, {"GAZP", 15969, -31, -194}, {"LKOH", 1234567, 0, 0}};
        for (const auto& q : quotes) {
            CLSecurity* s = Security("TQBR", q.code);
            // A missing security is reported and skipped, which keeps the null pointer from being
            // used; an ASSERT can't be used in a constructor.
            if (!s) {
                ADD_FAILURE() << q.code;
                continue;
            }
            s->LAST = q.last;
            s->CHANGE = q.change;
            s->ChangePercent = q.percent;
        }
        Open(slot.m_SECURITIES);
        // The check-mark column first, as the Securities window has it.
        AddColumn("CHECKED", OwnColumn::CHECKED, QStringLiteral("Checked Rows"));
        AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name"));
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        AddColumn("PREVPRICE", Code("SECURITIES", "PREVPRICE"), QStringLiteral("Prev. Price"), HDF_RIGHT);
        AddColumn("CHANGE", Code("SECURITIES", "CHANGE"), QStringLiteral("Change"), HDF_RIGHT);
        AddColumn("CHANGEP", OwnColumn::CHANGEP, QStringLiteral("%Change"), HDF_RIGHT);
        // The settings are loaded first, so that the heading choice set after them isn't
        // overwritten. With 0 the headings are field names such as SHORTNAME, not captions such as
        // Name.
        exporter.LoadExportSettings();
        exporter.Html.FieldCaption = 0;
    }

    // Exports the whole table in the given format and returns the raw bytes, so that the tests can
    // check the encoding before any decoding. For the workbook the bytes are ignored and the file
    // is loaded by its path.
    QByteArray Export(int fileType, const char* name)
    {
        exporter.FilterIndex = fileType;
        const QString path = Path(name);
        EXPECT_TRUE(exporter.ExportTable(path, 0)) << name;
        return ReadAll(path);
    }

    // What the window shows, heading row first.
    const Rows kShown{
        {QStringLiteral("SHORTNAME"), QStringLiteral("SECCODE"), QStringLiteral("PREVPRICE"), QStringLiteral("CHANGE"),
         QStringLiteral("CHANGEP")},
        {QStringLiteral("Сбербанк"), QStringLiteral("SBER"), QStringLiteral("250.50"), QStringLiteral("+0.58"),
         QStringLiteral("+0.231")},
        {QStringLiteral("Газпром; \"A\""), QStringLiteral("GAZP"), QStringLiteral("160.00"), QStringLiteral("-0.31"),
         QStringLiteral("-0.194")},
        {QStringLiteral("Лукойл"), QStringLiteral("LKOH"), QStringLiteral("12345.67"), QStringLiteral("0.00"),
         QStringLiteral("0.000")},
    };

    CTableExport exporter{view, host};
};

// The check-mark column stands first in the window but has no place in the expected rows, so each
// format must leave it out. Text files are checked in two steps, first as valid UTF-8 and then
// split into cells, and all four formats are held against the same table.
TEST_F(ReadBack, EveryFormatHasTheSameColumnsAndCells)
{
    QString text;
    const QByteArray txt = Export(kFileText, "out.txt");
    ASSERT_TRUE(readback::Utf8(txt, text)) << "tab text is UTF-8 without a byte-order mark";
    EXPECT_TRUE(txt.contains(kSberUtf8));
    EXPECT_EQ(readback::Delimited(text, u'\t', false), kShown) << "tab text";

    const QByteArray csv = Export(kFileCsv, "out.csv");
    ASSERT_TRUE(readback::Utf8(csv, text)) << "CSV is UTF-8 without a byte-order mark";
    EXPECT_TRUE(csv.contains(kSberUtf8));
    // The separator comes from the exporter's own setting, so the test holds whichever character
    // that is.
    EXPECT_EQ(readback::Delimited(text, ExportListSeparator(), true), kShown) << "CSV";

    const QByteArray htm = Export(kFileHtml, "out.htm");
    ASSERT_TRUE(readback::Utf8(htm, text)) << "the page is UTF-8 without a byte-order mark";
    EXPECT_TRUE(htm.contains(kSberUtf8));
    QList<int> headings;
    EXPECT_EQ(readback::HtmlTable(text, &headings), kShown) << "the page's table";
    // The list has the number of heading cells in each row: five in the first, none in the three
    // data rows.
    EXPECT_EQ(headings, (QList<int>{5, 0, 0, 0})) << "the first row is of heading cells, the others of data";

    Export(kFileWorkbook, "out.xlsx");
    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(Path("out.xlsx"), &error)) << error.toStdString();
    Rows sheet;
    // Reads one column more than the five exported; the empty string added to each expected row
    // then makes a stray sixth cell fail the comparison.
    for (int row = 1; row <= 4; ++row)
        sheet << readback::SheetRow(book, row, 6);
    Rows shown = kShown;
    for (QStringList& row : shown)
        row << QString();
    EXPECT_EQ(sheet, shown) << "the workbook from column A on, nothing after the last column";
}

// A heading whose column the table no longer describes: every format keeps
// an empty cell under it, so that no row's cells slide to the left.
TEST_F(ReadBack, AColumnWithoutADescriptorKeepsItsPlaceInEveryFormat)
{
    HeaderItem lost;
    lost.caption = QStringLiteral("Lost");
    lost.key = 999;
    lost.format = HDF_STRING;
    // Position 2 in the window is behind the check marks and the short name. The check marks
    // aren't exported, so the empty cell belongs at index 1 of each expected row, the heading row
    // included: the caption "Lost" isn't written either.
    sink.InsertHeaderColumn(2, lost);
    slot.m_SECURITIES.RefreshView(true, false);
    Rows expected = kShown;
    for (QStringList& row : expected)
        row.insert(1, QString());

    QString text;
    ASSERT_TRUE(readback::Utf8(Export(kFileText, "out.txt"), text));
    EXPECT_EQ(readback::Delimited(text, u'\t', false), expected) << "tab text";
    ASSERT_TRUE(readback::Utf8(Export(kFileCsv, "out.csv"), text));
    EXPECT_EQ(readback::Delimited(text, ExportListSeparator(), true), expected) << "CSV";
    ASSERT_TRUE(readback::Utf8(Export(kFileHtml, "out.htm"), text));
    EXPECT_EQ(readback::HtmlTable(text), expected) << "the page's table";
    Export(kFileWorkbook, "out.xlsx");
    xlsx::Workbook book;
    ASSERT_TRUE(book.Load(Path("out.xlsx")));
    // Six columns are all in use here, five with data and the empty one, so this loop leaves no
    // spare column to check.
    Rows sheet;
    for (int row = 1; row <= 4; ++row)
        sheet << readback::SheetRow(book, row, 6);
    EXPECT_EQ(sheet, expected) << "the workbook";
}

// Columns C to E hold the previous price, the change and the percentage. A text such as "+0.58"
// must become the number 0.58 and leave its plus sign to the cell's format; as a text cell it
// would be left out of a spreadsheet's sum.
TEST_F(ReadBack, TheWorkbookHasNumberCellsWhateverTheirSign)
{
    Export(kFileWorkbook, "out.xlsx");
    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(Path("out.xlsx"), &error)) << error.toStdString();
    const struct {
        const char* ref;
        double value;
    } numbers[] = {{"C2", 250.5}, {"D2", 0.58},   {"E2", 0.231}, {"C3", 160},     {"D3", -0.31},
                   {"E3", -0.194}, {"C4", 12345.67}, {"D4", 0},   {"E4", 0}};
    for (const auto& n : numbers) {
        const QString ref = QString::fromLatin1(n.ref);
        EXPECT_TRUE(book.IsNumber(ref)) << n.ref << " is " << book.cells.value(ref).type.toStdString();
        EXPECT_DOUBLE_EQ(book.Number(ref), n.value) << n.ref;
    }
    // A sum over the column counts every change.
    EXPECT_NEAR(book.Number(QStringLiteral("D2")) + book.Number(QStringLiteral("D3")) + book.Number(QStringLiteral("D4")),
                0.27, 1e-12);
    // Names and codes stay strings, so the number rule doesn't spread to the columns beside.
    for (const char* ref : {"A2", "B2", "A3", "B3"})
        EXPECT_TRUE(book.IsString(QString::fromLatin1(ref))) << ref;
    EXPECT_EQ(book.Text(QStringLiteral("A2")), QStringLiteral("Сбербанк"));
}

TEST_F(ReadBack, ThePageSaysItsCharacterSetAlsoAsABareTable)
{
    static const QRegularExpression declared(
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    // The page is written once as a full document and once as a bare table. Only the full one has
    // a head, so only there is the declaration's place inside it checked.
    for (const int standardPage : {1, 0}) {
        exporter.Html.HtmlStandardPage = standardPage;
        const QByteArray page = Export(kFileHtml, "out.htm");
        const qsizetype at = QString::fromUtf8(page).indexOf(declared);
        // A search without a match gives -1, which the less-than checks below would accept on
        // their own.
        EXPECT_GE(at, 0) << "standard page " << standardPage;
        EXPECT_LT(at, page.indexOf("<table")) << "declared before the first cell";
        if (standardPage) {
            EXPECT_LT(at, page.indexOf("</head>"));
        }
    }
}

// A number format has sections for positive, negative and zero, split by semicolons. "+0.58" needs
// all three, or the plus would be lost or put before a zero, while "-0.31" does with one, as the
// minus shows by itself. "$-1.50" needs two, to keep the minus behind the currency sign.
TEST(ShownNumber, TheWindowsNumberTextsAndWhatStaysText)
{
    const struct {
        const char* text;
        double value;
        const char* format;
    } numbers[] = {
        {"+0.58", 0.58, "+0.00;-0.00;0.00"},
        {"-0.31", -0.31, "0.00"},
        {"0.000", 0, "0.000"},
        {"12345.67", 12345.67, "0.00"},
        {"+15", 15, "+0;-0;0"},
        {"42", 42, "0"},
        {"$-1.50", -1.5, "\"$\"0.00;\"$\"-0.00"},
        {"HK$12.0000", 12, "\"HK$\"0.0000;\"HK$\"-0.0000"},
        {"999999999999999", 999999999999999.0, "0"},
    };
    for (const auto& n : numbers) {
        ShownNumber shown;
        ASSERT_TRUE(ParseShownNumber(QString::fromUtf8(n.text), shown)) << n.text;
        EXPECT_DOUBLE_EQ(shown.value, n.value) << n.text;
        EXPECT_EQ(shown.format, QString::fromUtf8(n.format)) << n.text;
        // Formats the parsed value again and expects the very text it came from, so a wrong format
        // is caught even when the value is right.
        EXPECT_EQ(readback::Shown(shown.value, shown.format), QString::fromUtf8(n.text)) << "shows as it was written";
    }
    // These must be refused because a number would lose something: "007" its zeros, and a number
    // of 16 digits its last ones, as spreadsheets keep 15. The control characters are split from
    // the "5" in the literals because a hex escape would otherwise take the digit in as its own.
    for (const char* text : {"", "-", "+", "007", "10:30:00", "31.01.2024", "1e5", "1 234", "12.", ".5", "+-1",
                             "*MIN*", "- - -", "1234567890123456", "ABCD12", "0x0000001f", "12%", "Сбер1",
                             // What would enter the number format and is no sign to show.
                             "\x01" "5", "$\x1f" "5", "\xEF\xBF\xBF" "5", "\xE2\x80\x8E" "5"}) {
        ShownNumber shown;
        EXPECT_FALSE(ParseShownNumber(QString::fromUtf8(text), shown)) << text;
    }
}

// Character set names are matched in several spellings and given back under the name a web page
// uses, so CP1251 becomes windows-1251. An unknown name falls back to UTF-8.
TEST(ExportTextEncoding, TheLocalesCharacterSet)
{
    const QString name = QStringLiteral("Сбербанк");
    const struct {
        const char* codeset;
        const char* charset;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", "utf-8", kSberUtf8},
        {"utf8", "utf-8", kSberUtf8},
        {"ANSI_X3.4-1968", "utf-8", kSberUtf8},  // the C locale, which Qt takes as UTF-8
        {"no-such-set", "utf-8", kSberUtf8},
        {"CP1251", "windows-1251", QByteArray("\xD1\xE1\xE5\xF0\xE1\xE0\xED\xEA")},
        {"KOI8-R", "koi8-r", QByteArray("\xF3\xC2\xC5\xD2\xC2\xC1\xCE\xCB")},
    };
    for (const auto& c : cases) {
        ExportTextEncoding encoding{QByteArray(c.codeset)};
        EXPECT_EQ(encoding.Charset(), QByteArray(c.charset)) << c.codeset;
        // The eight letters take one byte each in the two older sets and two each in UTF-8.
        EXPECT_EQ(encoding.Encode(name), c.bytes) << c.codeset;
    }
    // A character that the set lacks becomes a question mark, and the text around it is kept.
    EXPECT_EQ(ExportTextEncoding(QByteArray("CP1251")).Encode(QStringLiteral("a✓")), QByteArray("a?"));
}

} // namespace
