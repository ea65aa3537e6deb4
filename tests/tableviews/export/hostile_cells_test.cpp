// Texts a gateway may send, exported and read back by readers that share
// nothing with the writers: Python's strict XML parser over every part of
// the workbook, openpyxl over its cells, and our own reader, which is as
// strict. A control character before digits in a right-aligned column,
// texts of text columns and headings that look like decimals, a text longer
// than a cell holds and a text holding U+0000.
#include "support/ExportFixture.h"
#include "support/OtherReaders.h"
#include "support/ReadBack.h"
#include "tests/support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

using readback::Rows;

const QString kControlThenDigit = QStringLiteral("\u0001") + u'5';
const QString kWithNul = QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CD");
// The characters a cell holds; "Я" is two bytes in UTF-8 and one character
// in a cell.
constexpr int kCellLimit = 32767;
const QString kOverlong(40000, QChar(0x42F));

class HostileCells : public exporttest::Window {
protected:
    HostileCells()
    {
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("x"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("x"), 2, 16000},
                        {"TQBR", "LKOH", QStringLiteral("x"), 2, 1234567},
                        {"TQBR", "VTBR", QStringLiteral("x"), 2, 5}});
        Open(slot.m_SECURITIES);
        // A text column, and the same text as a right-aligned column shows
        // it (a gateway may describe a text field so). The headings are the
        // captions, which come from the gateway too.
        AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("1.50"));
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("+7"));
        AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name"), HDF_RIGHT);
        AddColumn("PREVPRICE", Code("SECURITIES", "PREVPRICE"), QStringLiteral("Prev. Price"), HDF_RIGHT);
        exporter.LoadExportSettings();
        exporter.Html.FieldCaption = 1;
    }

    // The names of SBER, GAZP, LKOH and VTBR, in that order.
    void Names(const QStringList& names)
    {
        const char* codes[] = {"SBER", "GAZP", "LKOH", "VTBR"};
        for (int i = 0; i < 4; ++i)
            Security("TQBR", codes[i])->SHORTNAME = names.value(i, QStringLiteral("x"));
    }

    bool Export(int fileType, const char* name)
    {
        exporter.FilterIndex = fileType;
        return exporter.ExportTable(Path(name), 0);
    }

    // The cells openpyxl reads, after every part was read by expat.
    QJsonObject OpenpyxlCells(const char* name)
    {
        const otherreaders::Result r = otherreaders::ReadWorkbook(Path(name), true);
        EXPECT_TRUE(r.ran) << r.error.toStdString();
        const QJsonObject parts = r.out.value(QStringLiteral("parts")).toObject();
        EXPECT_TRUE(parts.contains(QStringLiteral("xl/styles.xml")));
        for (auto it = parts.begin(); it != parts.end(); ++it)
            EXPECT_EQ(it.value().toString(), QString()) << it.key().toStdString() << " is no well-formed XML";
        EXPECT_EQ(r.out.value(QStringLiteral("openpyxl")).toString(), QString()) << "openpyxl refused the workbook";
        return r.out.value(QStringLiteral("cells")).toObject();
    }

    CTableExport exporter{view, host};
};

// A cell as openpyxl reads it: "s" or "n", the value as text, the format.
struct Read {
    const char* ref;
    const char* type;
    QString value;
    const char* format;
};

void ExpectCells(const QJsonObject& cells, const std::vector<Read>& expected)
{
    for (const Read& e : expected) {
        const QJsonArray cell = cells.value(QString::fromLatin1(e.ref)).toArray();
        ASSERT_EQ(cell.size(), 3) << e.ref << " missing";
        EXPECT_EQ(cell[0].toString(), QString::fromLatin1(e.type)) << e.ref;
        const QString value = cell[1].isString() ? cell[1].toString() : QString::number(cell[1].toDouble(), 'g', 15);
        EXPECT_EQ(value, e.value) << e.ref;
        if (e.format) {
            EXPECT_EQ(cell[2].toString(), QString::fromLatin1(e.format)) << e.ref;
        }
    }
}

// The character goes into no number format (styles.xml would hold it raw,
// and strict readers refuse the workbook): the cell stays text.
TEST_F(HostileCells, AControlCharacterBeforeDigitsKeepsTheCellTextAndTheWorkbookReadable)
{
    Names({kControlThenDigit});
    ASSERT_TRUE(Export(kFileWorkbook, "book.xlsx"));
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(u'\n').toStdString();
    ExpectCells(OpenpyxlCells("book.xlsx"), {
        {"A2", "s", kControlThenDigit, nullptr},
        {"C2", "s", kControlThenDigit, nullptr},
        {"D2", "n", QStringLiteral("250.5"), "0.00"},
    });
    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(Path("book.xlsx"), &error)) << error.toStdString();
    EXPECT_EQ(book.Text(QStringLiteral("C2")), kControlThenDigit);
}

TEST_F(HostileCells, TextsOfTextColumnsAndHeadingsStayTextExactlyAsShown)
{
    Names({QStringLiteral("+0.58"), QStringLiteral("1.50"), QStringLiteral("+7"), QStringLiteral("007")});
    ASSERT_TRUE(Export(kFileWorkbook, "book.xlsx"));
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(u'\n').toStdString();

    ExpectCells(OpenpyxlCells("book.xlsx"), {
        // Headings stay text.
        {"A1", "s", QStringLiteral("1.50"), nullptr},
        {"B1", "s", QStringLiteral("+7"), nullptr},
        // A text column keeps its texts as they stand.
        {"A2", "s", QStringLiteral("+0.58"), nullptr},
        {"A3", "s", QStringLiteral("1.50"), nullptr},
        {"A4", "s", QStringLiteral("+7"), nullptr},
        {"A5", "s", QStringLiteral("007"), nullptr},
        // A right-aligned column holds numbers, shown as the window shows
        // them; what is no number there stays text.
        {"C2", "n", QStringLiteral("0.58"), "+0.00;-0.00;0.00"},
        {"C3", "n", QStringLiteral("1.5"), "0.00"},
        {"C4", "n", QStringLiteral("7"), "+0;-0;0"},
        {"C5", "s", QStringLiteral("007"), nullptr},
        {"D2", "n", QStringLiteral("250.5"), "0.00"},
    });

    // Our own reader reads the same, each cell as a spreadsheet shows it.
    xlsx::Workbook book;
    QString error;
    ASSERT_TRUE(book.Load(Path("book.xlsx"), &error)) << error.toStdString();
    const Rows expected{
        {QStringLiteral("1.50"), QStringLiteral("+7"), QStringLiteral("Name"), QStringLiteral("Prev. Price")},
        {QStringLiteral("+0.58"), QStringLiteral("SBER"), QStringLiteral("+0.58"), QStringLiteral("250.50")},
        {QStringLiteral("1.50"), QStringLiteral("GAZP"), QStringLiteral("1.50"), QStringLiteral("160.00")},
        {QStringLiteral("+7"), QStringLiteral("LKOH"), QStringLiteral("+7"), QStringLiteral("12345.67")},
        {QStringLiteral("007"), QStringLiteral("VTBR"), QStringLiteral("007"), QStringLiteral("0.05")},
    };
    Rows sheet;
    for (int row = 1; row <= 5; ++row)
        sheet << readback::SheetRow(book, row, 4);
    EXPECT_EQ(sheet, expected);
}

TEST_F(HostileCells, ATextLongerThanACellHoldsIsCutWithAMark)
{
    const QString whole(kCellLimit, QChar(0x42F));
    Names({kOverlong, whole});
    ASSERT_TRUE(Export(kFileWorkbook, "book.xlsx"));
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(u'\n').left(300).toStdString();

    const QString cut = kOverlong.left(kCellLimit - 1) + QChar(0x2026);
    ExpectCells(OpenpyxlCells("book.xlsx"), {
        {"A2", "s", cut, nullptr},
        {"C2", "s", cut, nullptr},
        {"A3", "s", whole, nullptr},  // one that fits stays whole
        {"B2", "s", QStringLiteral("SBER"), nullptr},
        {"D2", "n", QStringLiteral("250.5"), "0.00"},
    });
}

// U+0000 shows as nothing in the window; every format leaves it out, and
// nothing after it is lost.
TEST_F(HostileCells, ANulIsLeftOutInEveryFormat)
{
    Names({kWithNul});
    const QString kept = QStringLiteral("ABCD");
    QString text;

    ASSERT_TRUE(Export(kFileText, "out.txt"));
    ASSERT_TRUE(readback::Utf8(ReadAll(Path("out.txt")), text));
    EXPECT_EQ(readback::Delimited(text, u'\t', false).value(1).value(0), kept) << "tab text";
    ASSERT_TRUE(Export(kFileCsv, "out.csv"));
    ASSERT_TRUE(readback::Utf8(ReadAll(Path("out.csv")), text));
    EXPECT_EQ(readback::Delimited(text, ExportListSeparator(), true).value(1).value(0), kept) << "CSV";
    ASSERT_TRUE(Export(kFileHtml, "out.htm"));
    const otherreaders::Result page = otherreaders::ReadPage(Path("out.htm"));
    ASSERT_TRUE(page.ran) << page.error.toStdString();
    EXPECT_EQ(page.out.value(QStringLiteral("cells")).toArray().at(1).toArray().at(0).toString(), kept) << "page";
    EXPECT_FALSE(ReadAll(Path("out.htm")).contains('\0'));

    ASSERT_TRUE(Export(kFileWorkbook, "book.xlsx"));
    ExpectCells(OpenpyxlCells("book.xlsx"), {{"A2", "s", kept, nullptr}, {"C2", "s", kept, nullptr}});
}

// What the spreadsheet gave as its reason for a failure is in the box, not
// only its status.
TEST_F(HostileCells, AFailuresBoxSaysWhy)
{
    {
        fake::Recorder recorder;
        recorder.log->onCall = [](const std::string& call) {
            if (call.rfind("Range.Value=", 0) == 0)
                throw COleException(kOleUnspecified, QStringLiteral("The library's reason."));
        };
        EXPECT_FALSE(Export(kFileWorkbook, "book.xlsx"));
    }
    // And the workbook writer's own: a folder that does not exist.
    EXPECT_FALSE(exporter.ExportTable(env.dir.filePath(QStringLiteral("missing/book.xlsx")), 0));
    ASSERT_EQ(host.boxes.size(), 2);
    EXPECT_EQ(host.boxes[0], QStringLiteral("COleException|COleException. SCODE: 80004005.\nThe library's reason."));
    EXPECT_TRUE(host.boxes[1].startsWith(QStringLiteral("COleException|COleException. SCODE: 80004005.\nCannot write ")))
        << host.boxes[1].toStdString();
    EXPECT_TRUE(host.boxes[1].contains(QStringLiteral("missing/book.xlsx"))) << host.boxes[1].toStdString();
}

} // namespace
