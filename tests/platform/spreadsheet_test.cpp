// The spreadsheet layer: the workbook file its wrappers and writer produce
// (read back from the zip), its failures, and the workbook
// event sink.
#include "platform/spreadsheet/ExcelWrappers.h"
#include "platform/spreadsheet/WorkbookSink.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "tests/support/RecordingDispatch.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

TEST(CellAddress, LettersThenRowNumber)
{
    const struct {
        int column, row;
        const char* address;
    } cases[] = {{0, 0, "A1"}, {1, 2, "B3"}, {25, 9, "Z10"}, {26, 0, "AA1"}, {701, 65535, "ZZ65536"}, {702, 0, "AAA1"},
                 {-1, 0, ""}, {0, -1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CellAddress(c.column, c.row), QString::fromLatin1(c.address)) << c.column << "," << c.row;
}

// Opens a worksheet through the wrappers, as every writer does.
struct Sheet {
    Sheet()
    {
        if (!app.Create())
            throw std::runtime_error("no application");
        books.AttachDispatch(app.GetWorkbooks());
        book.AttachDispatch(books.Add());
        sheets.AttachDispatch(book.GetSheets());
        sheet.AttachDispatch(sheets.GetItem(Variant::I2(1)));
    }
    CExcelApplication app;
    CExcelWorkbooks books;
    CExcelWorkbook book;
    CExcelSheets sheets;
    CExcelWorksheet sheet;
};

TEST(SpreadsheetWrappers, CreationFailureAndEmptyWrappers)
{
    {
        fake::Recorder recorder(false);
        CExcelApplication app;
        EXPECT_FALSE(app.Create());
    }
    CExcelRange empty;
    EXPECT_THROW(empty.SetValue(Variant::Text(QStringLiteral("1"))), COleDispatchException);
}

// The writer itself, with its temporary files kept in a folder of the test.
class XlsxFile : public ::testing::Test {
protected:
    XlsxFile()
    {
        const char* old = getenv("TMPDIR");
        if (old)
            m_oldTmp = old;
        setenv("TMPDIR", QFile::encodeName(tmp.path()).constData(), 1);
    }
    ~XlsxFile() override
    {
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    QStringList Leftovers() const { return QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QString Target(const char* name) const { return out.filePath(QString::fromLatin1(name)); }

    QTemporaryDir tmp;
    QTemporaryDir out;

private:
    std::string m_oldTmp;
};

TEST_F(XlsxFile, CellsComeBackAsNumbersStringsDatesWithTheirFonts)
{
    const QString path = Target("cells.xlsx");
    {
        Sheet s;
        s.sheet.SetCellAt(0, 0, QStringLiteral("SECCODE"), QString(), 1, 0, QString());
        // Plain decimals become numbers; anything else stays text.
        const char* texts[] = {"12.5", "-3", "0.25", "0", "007", "10:30:00", "1e5", "12,5", " 1", "1.", ".5",
                               "123456789012345", "1234567890123456", "SBER", "+0.58", "+-1", "+"};
        int row = 1;
        for (const char* t : texts) {
            s.sheet.SetCellAt(0, row, QString::fromLatin1(t), QString(), 0, 0, QString());
            if (row++ > 1)
                continue;
            // The rest of row 2, in any column order.
            s.sheet.SetCellAt(5, 1, QStringLiteral("Привет"), QString(), 0, 0, QStringLiteral("Greeting"));
            s.sheet.SetCellAt(1, 1, QString(), QString(), 0, 0, QString());  // no value
            s.sheet.SetCellAt(2, 1, QStringLiteral("1234.5"), QStringLiteral("0.00"), 0, 0x00563412, QString());
            s.sheet.SetCellDouble(3, 1, 0.125, 0, 0);
            s.sheet.SetCellDate(4, 1, QDateTime(QDate(2010, 3, 5), QTime(10, 0)).toSecsSinceEpoch(), 0, 0);
        }
        s.book.SaveCopyAs(Variant::Text(path));
        s.book.SetSaved(true);
        s.app.Quit();
    }
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();

    EXPECT_EQ(wb.Text(QStringLiteral("A1")), QStringLiteral("SECCODE"));
    EXPECT_TRUE(wb.StyleOf(QStringLiteral("A1")).bold);
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("A2")).bold);
    const struct {
        const char* ref;
        bool number;
        const char* text;
    } expected[] = {{"A2", true, "12.5"},      {"A3", true, "-3"},        {"A4", true, "0.25"},
                    {"A5", true, "0"},         {"A6", false, "007"},      {"A7", false, "10:30:00"},
                    {"A8", false, "1e5"},      {"A9", false, "12,5"},     {"A10", false, " 1"},
                    {"A11", false, "1."},      {"A12", false, ".5"},      {"A13", true, "123456789012345"},
                    {"A14", false, "1234567890123456"}, {"A15", false, "SBER"},
                    // A typed "+0.58" is the number, as a spreadsheet reads it.
                    {"A16", true, "0.58"},     {"A17", false, "+-1"},     {"A18", false, "+"}};
    for (const auto& e : expected) {
        const QString ref = QString::fromLatin1(e.ref);
        EXPECT_EQ(wb.IsNumber(ref), e.number) << e.ref;
        if (e.number)
            EXPECT_EQ(wb.Number(ref), QString::fromLatin1(e.text).toDouble()) << e.ref;
        else
            EXPECT_EQ(wb.Text(ref), QString::fromUtf8(e.text)) << e.ref;
    }
    EXPECT_TRUE(wb.Text(QStringLiteral("B2")).isEmpty()) << "an empty text leaves the cell without a value";

    // 0x00BBGGRR turns into RGB; the number format is kept.
    const xlsx::Style money = wb.StyleOf(QStringLiteral("C2"));
    EXPECT_EQ(money.colour, QStringLiteral("FF123456"));
    EXPECT_EQ(money.numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(wb.Number(QStringLiteral("C2")), 1234.5);
    EXPECT_EQ(wb.Number(QStringLiteral("D2")), 0.125);
    // The date is the day number under the reader's short date format.
    EXPECT_EQ(wb.Number(QStringLiteral("E2")), 40242.0);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("E2")).numberFormatId, 14);
    EXPECT_EQ(wb.Text(QStringLiteral("F2")), QStringLiteral("Привет"));
    EXPECT_TRUE(wb.workbookXml.contains("Greeting")) << "the name is defined in the workbook";
    EXPECT_TRUE(wb.workbookXml.contains("Sheet1!$F$2"));

    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();
}

// Each cell writer, as the exports call it, read back from the file a
// spreadsheet opens: value, number format, weight, colour and name.
TEST_F(XlsxFile, EachCellWriterLeavesItsCellInTheFile)
{
    const QString path = Target("writers.xlsx");
    {
        Sheet s;
        s.sheet.SetCell(QStringLiteral("C1"), QStringLiteral("x"), QString(), 0, 0, QStringLiteral("Last"));
        // The local calendar day, whatever the time of day: 5 March 2010 is
        // day 40242 of the spreadsheet's count.
        s.sheet.SetCellDate(3, 0, QDateTime(QDate(2010, 3, 5), QTime(23, 59, 30)).toSecsSinceEpoch(), 0, 0);
        s.sheet.SetCellDouble(4, 0, 1234.56, 0, 0);
        s.sheet.SetCellAt(1, 2, QStringLiteral("12.5"), QStringLiteral("0.00"), 1, 0x0000FF, QString());
        s.sheet.SetCellNumber(0, 4, 0.58, QStringLiteral("+0.00;-0.00;0.00"), 0, 0);
        s.book.SaveCopyAs(Variant::Text(path));
    }
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();

    EXPECT_EQ(wb.Text(QStringLiteral("C1")), QStringLiteral("x"));
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("C1")).bold);
    EXPECT_TRUE(wb.workbookXml.contains("Last")) << "the name is defined in the workbook";
    EXPECT_TRUE(wb.workbookXml.contains("Sheet1!$C$1"));

    EXPECT_EQ(wb.Number(QStringLiteral("D1")), 40242.0);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("D1")).numberFormatId, 14);

    ASSERT_TRUE(wb.IsNumber(QStringLiteral("E1")));
    EXPECT_EQ(wb.Number(QStringLiteral("E1")), 1234.56);

    const xlsx::Style price = wb.StyleOf(QStringLiteral("B3"));
    EXPECT_EQ(wb.Number(QStringLiteral("B3")), 12.5);
    EXPECT_EQ(price.numberFormat, QStringLiteral("0.00"));
    EXPECT_TRUE(price.bold);
    EXPECT_EQ(price.colour, QStringLiteral("FFFF0000")) << "0x0000FF is red";

    ASSERT_TRUE(wb.IsNumber(QStringLiteral("A5")));
    EXPECT_EQ(wb.Number(QStringLiteral("A5")), 0.58);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("A5")).numberFormat, QStringLiteral("+0.00;-0.00;0.00"));
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("A5")).bold);
}

TEST_F(XlsxFile, ReplacesAnExistingFileWhole)
{
    const QString path = Target("replace.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x'));
    }
    {
        Sheet s;
        s.sheet.SetCellAt(0, 0, QStringLiteral("7"), QString(), 0, 0, QString());
        s.book.SaveCopyAs(Variant::Text(path));
    }
    xlsx::Workbook wb;
    ASSERT_TRUE(wb.Load(path));
    EXPECT_EQ(wb.Number(QStringLiteral("A1")), 7.0);
    EXPECT_LT(QFileInfo(path).size(), 200000);
}

TEST_F(XlsxFile, FailuresRaiseTheUnspecifiedStatusAndLeaveNothing)
{
    // A folder that does not exist.
    const QString path = out.filePath(QStringLiteral("missing/book.xlsx"));
    try {
        Sheet s;
        s.sheet.SetCellAt(0, 0, QStringLiteral("1"), QString(), 0, 0, QString());
        s.book.SaveCopyAs(Variant::Text(path));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const COleException& e) {
        EXPECT_EQ(uint32_t(e.m_sc), 0x80004005u);
    }
    EXPECT_FALSE(QFile::exists(path));

    // Rows go out in order: a row before the last one touched is refused.
    {
        Sheet s;
        s.sheet.SetCellAt(0, 5, QStringLiteral("1"), QString(), 0, 0, QString());
        s.sheet.SetCellAt(1, 5, QStringLiteral("2"), QString(), 0, 0, QString());  // the same row still open
        try {
            s.sheet.SetCellAt(0, 4, QStringLiteral("3"), QString(), 0, 0, QString());
            ADD_FAILURE() << "an earlier row was taken";
        } catch (const COleException& e) {
            EXPECT_EQ(uint32_t(e.m_sc), 0x80004005u);
        }
        // A saved workbook takes nothing more.
        s.book.SaveCopyAs(Variant::Text(Target("once.xlsx")));
        EXPECT_THROW(s.sheet.SetCellAt(0, 9, QStringLiteral("1"), QString(), 0, 0, QString()), COleException);
    }
    // A workbook dropped without saving leaves no temporary file.
    {
        Sheet s;
        s.sheet.SetCellAt(0, 0, QStringLiteral("1"), QString(), 0, 0, QString());
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

TEST_F(XlsxFile, RepeatedExportsLeaveNoDescriptorOpen)
{
    // Every way an export ends: saved with cells, saved with no cell (a
    // table without rows), dropped with no cell, dropped with a row still
    // held back, dropped with rows written.
    const auto exports = [this](int round) {
        const QString path = Target("soak.xlsx");
        {
            Sheet s;
            s.sheet.SetCellAt(0, 0, QStringLiteral("SECCODE"), QString(), 1, 0, QString());
            s.sheet.SetCellAt(0, 1, QString::number(round), QString(), 0, 0, QString());
            s.book.SaveCopyAs(Variant::Text(path));
        }
        {
            Sheet s;
            s.book.SaveCopyAs(Variant::Text(path));
        }
        { Sheet s; }
        {
            Sheet s;
            s.sheet.SetCellAt(2, 7, QStringLiteral("held"), QString(), 0, 0, QString());
        }
        {
            Sheet s;
            s.sheet.SetCellAt(0, 0, QStringLiteral("1"), QString(), 0, 0, QString());
            s.sheet.SetCellAt(0, 1, QStringLiteral("2"), QString(), 0, 0, QString());
        }
    };
    exports(0);  // whatever the first export opens for good (libraries, locale)
    const int before = OpenDescriptors();
    for (int round = 1; round <= 200; ++round)
        exports(round);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();

    // The workbook of an empty sheet is still a workbook.
    xlsx::Workbook wb;
    QString error;
    {
        Sheet s;
        s.book.SaveCopyAs(Variant::Text(Target("empty.xlsx")));
    }
    ASSERT_TRUE(wb.Load(Target("empty.xlsx"), &error)) << error.toStdString();
    EXPECT_TRUE(wb.cells.isEmpty());
}

// Texts as the readers of the workbook read them back: what XML cannot hold
// raw goes as the format's escapes, a text that looks like an escape stays
// itself, U+0000 is left out, a text beyond the cell's limit is cut with a
// mark, and a cell of the text format keeps a decimal as text.
TEST_F(XlsxFile, HostileTextsReadBackAsPut)
{
    const QString control = QStringLiteral("\u0001") + u'5';
    const QString nonCharacters = QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + u'b';
    const QString emoji = QStringLiteral("\U0001F600");
    // 35,000 characters, each "_x0041_" written as the 13 of "_x005F_x0041_":
    // the limit counts what the library is handed.
    const QString longEscapes = QStringLiteral("_x0041_").repeated(5000);
    // A pair of surrogates that would straddle the limit goes whole or not at all.
    const QString straddling = QString(kMaxCellText - 2, u'a') + emoji + u'z';
    const struct {
        QString put;
        QString read;
    } cases[] = {
        {control, control},
        {QStringLiteral("_x0041_ and _X0041_ and _x00_"), QStringLiteral("_x0041_ and _X0041_ and _x00_")},
        {nonCharacters, nonCharacters},
        {QStringLiteral("a") + QChar(0xD800) + u'b', QStringLiteral("a\uFFFDb")},
        {QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CD"), QStringLiteral("ABCD")},
        {QString(kMaxCellText, u'x'), QString(kMaxCellText, u'x')},
        {QString(kMaxCellText + 1, u'x'), QString(kMaxCellText - 1, u'x') + QChar(0x2026)},
        {longEscapes, QStringLiteral("_x0041_").repeated(2520) + QChar(0x2026)},
        {straddling, QString(kMaxCellText - 2, u'a') + QChar(0x2026)},
    };
    const QString path = Target("texts.xlsx");
    {
        Sheet s;
        s.sheet.SetCellText(1, 0, QStringLiteral("+0.58"), 0, 0);
        s.sheet.SetCellAt(2, 0, QStringLiteral("+0.58"), QString(), 0, 0, QString());
        int row = 0;
        for (const auto& c : cases)
            s.sheet.SetCellAt(0, row++, c.put, QString(), 0, 0, QString());
        s.book.SaveCopyAs(Variant::Text(path));
    }
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();
    int row = 1;
    for (const auto& c : cases) {
        const QString ref = QStringLiteral("A%1").arg(row++);
        EXPECT_TRUE(wb.IsString(ref)) << ref.toStdString();
        EXPECT_EQ(wb.Text(ref), c.read) << ref.toStdString() << ": " << c.put.left(40).toStdString();
        EXPECT_LE(wb.Text(ref).size(), kMaxCellText) << ref.toStdString();
    }
    EXPECT_TRUE(wb.IsString(QStringLiteral("B1"))) << "a text cell keeps its decimal as text";
    EXPECT_EQ(wb.Text(QStringLiteral("B1")), QStringLiteral("+0.58"));
    EXPECT_TRUE(wb.IsNumber(QStringLiteral("C1"))) << "any other cell reads it as the spreadsheet does";
}

// What XML cannot hold never goes into the workbook's own markup: the call
// is refused and says why. A failure of the library says the library's
// reason.
TEST_F(XlsxFile, MarkupThatXmlCannotHoldIsRefusedAndFailuresSayWhy)
{
    Sheet s;
    const QString control = QStringLiteral("\"\u0001\"0");
    for (const auto& [format, name] : {std::pair{control, QString()}, std::pair{QString(), QStringLiteral("a\u0002")}}) {
        try {
            s.sheet.SetCellAt(0, 0, QStringLiteral("1"), format, 0, 0, name);
            ADD_FAILURE() << "taken";
        } catch (const COleDispatchException& e) {
            EXPECT_TRUE(e.m_strDescription.contains(QStringLiteral("U+000"))) << e.m_strDescription.toStdString();
        }
    }
    try {
        s.sheet.SetCellAt(0, 1, QStringLiteral("1"), QString(), 0, 0, QString(300, u'a'));
        ADD_FAILURE() << "a name longer than the library takes";
    } catch (const COleException& e) {
        EXPECT_EQ(uint32_t(e.m_sc), 0x80004005u);
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Parameter exceeds Excel's limit of 128 characters."));
    }
    const QString path = Target("refused.xlsx");
    s.book.SaveCopyAs(Variant::Text(path));
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();
    EXPECT_EQ(wb.Number(QStringLiteral("A1")), 1.0);
}

TEST_F(XlsxFile, MembersOfARunningApplicationAreNotSupported)
{
    Sheet s;
    EXPECT_FALSE(s.app.GetVisible());
    s.app.SetVisible(true);
    EXPECT_FALSE(s.app.GetVisible()) << "no window is ever shown";
    EXPECT_NO_THROW(s.app.SetScreenUpdating(false));
    EXPECT_NO_THROW(s.app.Quit());
    EXPECT_EQ(s.books.GetCount(), 1);
    EXPECT_EQ(s.book.GetName(), QStringLiteral("Book1"));
    EXPECT_EQ(s.sheet.GetName(), QStringLiteral("Sheet1"));
    for (auto call : {+[](Sheet& x) { x.app.GetDefaultFilePath(); },
                      +[](Sheet& x) { x.books.Open(QStringLiteral("/tmp/a.xlsx")); }}) {
        try {
            call(s);
            ADD_FAILURE() << "answered";
        } catch (const COleDispatchException& e) {
            EXPECT_EQ(e.m_strDescription, QStringLiteral("Not supported"));
        }
    }
    EXPECT_THROW(s.sheets.GetItem(Variant::I2(2)), COleDispatchException);
    EXPECT_THROW(s.sheet.GetRange(Variant::Text(QStringLiteral("1A"))), COleDispatchException);
}

// --- Workbook events -----------------------------------------------------------

struct CloseHost : IWorkbookCloseHost {
    bool AskCloseWorkbook(int slot) override
    {
        asked.push_back(slot);
        return answer;
    }
    void StopQuoteExport(int slot) override { stopped.push_back(slot); }
    bool answer = true;
    std::vector<int> asked, stopped;
};

TEST(WorkbookSink, BeforeCloseAsksAndStopsOnlyOnYes)
{
    for (const bool yes : {true, false}) {
        CloseHost host;
        host.answer = yes;
        CWorkbookSink sink;
        sink.SetSlot(4);
        sink.SetHost(&host);
        Variant cancel = Variant::Bool(false);
        DispatchParams params{{&cancel}};
        EXPECT_EQ(sink.Invoke(CWorkbookSink::kBeforeClose, params), S_OK);
        EXPECT_EQ(host.asked, std::vector<int>{4});
        ASSERT_NE(cancel.If<bool>(), nullptr);
        EXPECT_EQ(*cancel.If<bool>(), !yes) << "No keeps the workbook open";
        EXPECT_EQ(host.stopped, yes ? std::vector<int>{4} : std::vector<int>{});
    }
}

TEST(WorkbookSink, OtherEventsChangeNothingAndTheCountNeverFrees)
{
    CloseHost host;
    CWorkbookSink sink;
    sink.SetHost(&host);
    DispatchParams none;
    for (int32_t id : {CWorkbookSink::kOpen, CWorkbookSink::kSheetChange, 1})
        EXPECT_EQ(sink.Invoke(id, none), S_OK);
    EXPECT_TRUE(host.asked.empty());

    void* object = nullptr;
    EXPECT_EQ(sink.QueryInterface(IID_IDispatch, &object), S_OK);
    EXPECT_EQ(object, static_cast<CEventSink*>(&sink));
    EXPECT_EQ(sink.RefCount(), 2u);
    EXPECT_EQ(sink.QueryInterface(InterfaceId{1, 2, 3, {}}, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(sink.Release(), 1u);
    EXPECT_EQ(sink.Release(), 0u) << "the member sink is counted, never deleted";
    uint32_t count = 7;
    EXPECT_EQ(sink.GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sink.Reserved(), E_NOTIMPL);
}

} // namespace
