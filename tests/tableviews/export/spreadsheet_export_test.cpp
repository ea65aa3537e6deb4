// The workbook of a table window: the calls made on the spreadsheet (also
// when one fails), and the file itself read back from its zip.
#include "support/ExportFixture.h"
#include "core/iface/MicexIface.h"
#include "tests/support/RecordingDispatch.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using Calls = std::vector<std::string>;

// Drives the same export in two ways. With a fake::Recorder alive, the calls to the spreadsheet
// are noted and can be made to fail; without one, a real workbook is written and read back from
// disk.
class SpreadsheetExport : public exporttest::Window {
protected:
    SpreadsheetExport()
    {
        // The third name consists of digits, so a test can tell whether a text column stays text
        // where its content looks like a number.
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 25050},
                        {"TQBR", "GAZP", QStringLiteral("Газпром"), 2, 16000},
                        {"TQBR", "LKOH", QStringLiteral("007"), 2, 1234567}});
        Open(slot.m_SECURITIES);
        // The check marks first: no format has a column for them.
        AddColumn("CHECKED", OwnColumn::CHECKED, QStringLiteral("Checked Rows"));
        AddColumn("SECCODE", Code("SECURITIES", "SECCODE"), QStringLiteral("Code"));
        AddColumn("SHORTNAME", Code("SECURITIES", "SHORTNAME"), QStringLiteral("Name"));
        AddColumn("PREVPRICE", Code("SECURITIES", "PREVPRICE"), QStringLiteral("Prev. Price"), HDF_RIGHT);
        exporter.LoadExportSettings();
        exporter.FilterIndex = kFileWorkbook;
        // Set after the settings are loaded, which would otherwise replace it. The headings are
        // then field names, as the expected calls have them.
        exporter.Html.FieldCaption = 0;
    }

    CTableExport exporter{view, host};
};

// A heading or a text cell: the text format first, so that it stays text.
Calls CellCalls(const char* address, const char* value, int bold)
{
    // The address appears twice because a single cell is asked for as a range from itself to
    // itself.
    const std::string a = address;
    return {"Worksheet.Range(" + a + "," + a + ")", "Range.NumberFormat=@", std::string("Range.Value=") + value,
            "Range.Font", "Font.Bold=" + std::to_string(bold), "Font.Color=0"};
}

TEST_F(SpreadsheetExport, CallsGoInOrderFromStartToQuit)
{
    // Must exist before the export starts, as creating the application is the first call it notes.
    fake::Recorder recorder;
    // Selecting item 0 keeps the expected list to one heading row and one data row.
    view.selected = {0};
    const QString path = Path("book.xlsx");
    ASSERT_TRUE(exporter.ExportTable(path, kSaveSelection));
    Calls expected{"Create Excel.Application", "Application.Visible=false", "Application.Workbooks", "Workbooks.Add",
                   "Workbook.Sheets", "Sheets.Item(1)"};
    // A right-aligned column's number goes as a number under the format
    // that shows its decimals.
    const Calls number{"Worksheet.Range(C2,C2)", "Range.NumberFormat=0.00", "Range.Value=250.5", "Range.Font",
                       "Font.Bold=0", "Font.Color=0"};
    // Cells go row by row and from left to right. The check-mark column makes no calls, so SECCODE
    // takes column A.
    for (const Calls& c : {CellCalls("A1", "SECCODE", 1), CellCalls("B1", "SHORTNAME", 1), CellCalls("C1", "PREVPRICE", 1),
                           CellCalls("A2", "SBER", 0), CellCalls("B2", "Сбербанк", 0), number})
        expected.insert(expected.end(), c.begin(), c.end());
    // Marking the workbook as saved comes before quitting, because a spreadsheet with unsaved
    // changes would ask about them, and saving a copy doesn't clear that state.
    expected.insert(expected.end(), {"Workbook.SaveCopyAs(" + path.toStdString() + ")", "Workbook.Saved=true", "Application.Quit"});
    EXPECT_EQ(recorder.Calls(), expected);
    EXPECT_TRUE(host.boxes.isEmpty());
}

// The three failures strike at different depths: while saving, while writing a value and while
// setting a font. Whatever is thrown, the export returns false, shows one box, and still marks the
// workbook as saved and quits. The code 000003ec in the second box is the error number 1004 in
// hexadecimal.
TEST_F(SpreadsheetExport, AFailedCallIsShownAndTheApplicationStillQuits)
{
    const struct {
        const char* failingCall;
        int kind;  // 0 status, 1 the object's own error, 2 anything else
        const char* box;
    } cases[] = {
        {"Workbook.SaveCopyAs", 0, "COleException|COleException. SCODE: 80004005."},
        {"Range.Value=SBER", 1, "COleDispatchException|COleDispatchException. SCODE: 000003ec, Description: \"Boom\"."},
        {"Font.Bold=0", 2, "Catch-All|General Exception caught.\nodd"},
    };
    for (const auto& c : cases) {
        fake::Recorder recorder;
        // The host outlives each pass, so the box of the case before has to go.
        host.boxes.clear();
        // A separator other than the point, so that the later check can tell a restored setting
        // from one left as a point.
        SetDecimalSeparator(QStringLiteral(","));
        recorder.log->onCall = [&](const std::string& call) {
            // Matches the start of the call, so "Workbook.SaveCopyAs" is enough without the path.
            // "Font.Bold=0" first fits at the first data cell, since headings are written with 1.
            if (call.rfind(c.failingCall, 0) != 0)
                return;
            if (c.kind == 0)
                throw COleException(kOleUnspecified);
            if (c.kind == 1)
                throw COleDispatchException(QStringLiteral("Boom"), 1004);
            throw CException(QStringLiteral("odd"));
        };
        EXPECT_FALSE(exporter.ExportTable(Path("book.xlsx"), 0));
        EXPECT_EQ(host.boxes, QStringList{QString::fromUtf8(c.box)}) << c.failingCall;
        const Calls calls = recorder.Calls();
        // Guards the step two places back from the end on the next line.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(Calls(calls.end() - 2, calls.end()), (Calls{"Workbook.Saved=true", "Application.Quit"})) << c.failingCall;
        EXPECT_EQ(DecimalSeparator(), QStringLiteral(",")) << "the separator comes back";
        // A failed export must clear the busy state too.
        EXPECT_FALSE(exporter.IsExportBusy());
        SetDecimalSeparator(QStringLiteral("."));
    }
}

TEST_F(SpreadsheetExport, WithoutTheApplicationNothingIsWritten)
{
    // With false the application can't be created. The attempt itself is the only call noted:
    // there is nothing to quit, and the message box has an empty title.
    fake::Recorder recorder(false);
    EXPECT_FALSE(exporter.ExportTable(Path("book.xlsx"), 0));
    EXPECT_EQ(host.boxes, QStringList{QStringLiteral("|Couldn't CreateDispatch() for Excel")});
    EXPECT_EQ(recorder.Calls(), Calls{"Create Excel.Application"});
}

TEST_F(SpreadsheetExport, TheFileHasABoldHeaderAndRowsAtTheirListIndex)
{
    // A locale with a decimal comma: the sheet still gets numbers.
    SetDecimalSeparator(QStringLiteral(","));
    // Skipping item 1 shows that rows aren't closed up: an item's sheet row is its list index plus
    // 2, so item 2 lands in row 4 and row 3 is absent.
    view.selected = {0, 2};
    const QString path = Path("book.xlsx");
    ASSERT_TRUE(exporter.ExportTable(path, kSaveSelection));
    EXPECT_EQ(DecimalSeparator(), QStringLiteral(","));
    SetDecimalSeparator(QStringLiteral("."));

    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();
    EXPECT_EQ(wb.Rows(), (std::set<int>{1, 2, 4})) << "items 0 and 2 in sheet rows 2 and 4";
    // The three exported columns fill A to C, so D must be empty in each written row.
    for (const char* ref : {"D1", "D2", "D4"})
        EXPECT_FALSE(wb.Has(QString::fromLatin1(ref))) << ref << ": no column after the last";
    EXPECT_EQ(wb.Text(QStringLiteral("A1")), QStringLiteral("SECCODE"));
    EXPECT_TRUE(wb.StyleOf(QStringLiteral("A1")).bold);
    EXPECT_TRUE(wb.StyleOf(QStringLiteral("C1")).bold);
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("A2")).bold);
    EXPECT_EQ(wb.Text(QStringLiteral("B2")), QStringLiteral("Сбербанк"));
    EXPECT_TRUE(wb.IsNumber(QStringLiteral("C2")));
    // The cell holds the plain value 250.5; the second decimal comes from the number format alone.
    EXPECT_EQ(wb.Number(QStringLiteral("C2")), 250.5);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("C2")).numberFormat, QStringLiteral("0.00")) << "shown as 250.50";
    EXPECT_EQ(wb.Number(QStringLiteral("C4")), 12345.67);
    EXPECT_TRUE(wb.IsString(QStringLiteral("B4")));
    // Row 4 is the security named "007": its text column is left-aligned, so the zeros survive.
    EXPECT_EQ(wb.Text(QStringLiteral("B4")), QStringLiteral("007"));
}

// A field the exchange describes as a number holds numbers however the
// window aligns it (a count of decimals is centred): a spreadsheet's COUNT
// over the column counts every row. A field described as text stays as
// shown unless the window right-aligns it.
TEST_F(SpreadsheetExport, NumberFieldsAreNumbersHoweverTheWindowAlignsThem)
{
    // Pairs a window alignment and a field type with whether the cells should be numbers. Type 0
    // gives no hint, so there the alignment decides: left stays text and right becomes a number.
    struct Case {
        int align;
        int32_t type;
        bool number;
    };
    const Case cases[] = {
        {HDF_CENTER, FieldType::Byte16, true},
        {HDF_LEFT, FieldType::IntegerText, true},
        {HDF_LEFT, FieldType::Double, true},
        {HDF_LEFT, FieldType::ZeroTerminatedText, false},
        {HDF_LEFT, 0, false},
        {HDF_RIGHT, 0, true},
    };
    for (const Case& c : cases) {
        AddColumn("DECIMALS", Code("SECURITIES", "DECIMALS"), QStringLiteral("Dec."), c.align);
        // Changes the type of the field just added, so it has to follow AddColumn within the same
        // pass. The data stay the same, and any difference between the columns comes from type and
        // alignment.
        view.table->m_fields.back().fieldType = c.type;
    }
    const QString path = Path("book.xlsx");
    ASSERT_TRUE(exporter.ExportTable(path, 0));
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();
    for (size_t k = 0; k < std::size(cases); ++k) {
        // The added columns follow the three from the constructor, so case 0 is in D and case 5 in
        // I.
        const QString column(QChar(char16_t(u'D' + k)));
        EXPECT_EQ(wb.Text(column + u'1'), QStringLiteral("DECIMALS"));
        for (int row = 2; row <= 4; ++row) {
            const QString ref = column + QString::number(row);
            // Each security has two decimals, so the text is "2" in number and string cells alike;
            // the next two checks tell them apart.
            EXPECT_EQ(wb.Text(ref), QStringLiteral("2")) << ref.toStdString();
            EXPECT_EQ(wb.IsNumber(ref), cases[k].number) << ref.toStdString() << " of type " << cases[k].type;
            EXPECT_EQ(wb.IsString(ref), !cases[k].number) << ref.toStdString();
        }
    }
}

TEST_F(SpreadsheetExport, AnUnwritablePathIsTheUnspecifiedStatus)
{
    // The folder "missing" is never created, so the real writer fails when it saves.
    const QString path = env.dir.filePath(QStringLiteral("missing/book.xlsx"));
    EXPECT_FALSE(exporter.ExportTable(path, 0));
    ASSERT_EQ(host.boxes.size(), 1);
    // Only the beginning is compared, since further text follows the line break after the status
    // code.
    EXPECT_TRUE(host.boxes[0].startsWith(QStringLiteral("COleException|COleException. SCODE: 80004005.\n")))
        << host.boxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
