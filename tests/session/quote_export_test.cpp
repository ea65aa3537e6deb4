// The live quote export of a slot: the header row when it starts, one row
// per marked security rewritten only after new trades changed its day
// volume, unnumbered rows placed after the largest number, and the file on
// disk holding what the last SECURITIES block brought.
#include "support/SessionHarness.h"

#include "core/iface/MicexCodes.h"
#include "platform/spreadsheet/ExcelWrappers.h"
#include "tables/rows/Security.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <climits>
#include <vector>

namespace {

class QuoteExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_s.m_strExcelFile = QStringLiteral("quotes.xlsx");
        m_s.m_nExcelUpperRow = 1;   // the header in row 2, securities below
        m_s.m_nExcelLeftColumn = 1; // from column B
        m_s.m_nVolumeType = 0;
    }
    CLSecurity* Mark(const char* code, int row, int last, int64_t volume, int trades)
    {
        auto* s = new CLSecurity();
        s->SECBOARD = QStringLiteral("TQBR");
        s->SECCODE = QString::fromLatin1(code);
        s->SHORTNAME = QString::fromLatin1(code).toLower();
        s->PersonalExport = 1;
        s->PersonalRow = row;
        s->DECIMALS = 2;
        s->LOTSIZE = 10;
        s->LOTDIVIDER = 1;
        s->LAST = last;
        s->PREVPRICE = 1000;
        s->VOLTODAY = volume;
        s->QTY = 3;
        s->NUMTRADES = trades;
        m_s.m_SECURITIES.AddTail(s);
        return s;
    }
    xlsx::Workbook Read()
    {
        xlsx::Workbook book;
        QString error;
        EXPECT_TRUE(book.Load(m_env.DataPath(QStringLiteral("quotes.xlsx")), &error)) << error.toStdString();
        return book;
    }

    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(1);
};

// Names from the gateway that look like decimals stay the names shown;
// the figures beside them are numbers.
TEST_F(QuoteExport, NamesThatLookLikeNumbersStayText)
{
    m_s.m_nMetastock = 1;
    ASSERT_EQ(m_s.ExportQuotesToExcel(), 1);
    Mark("SBER", 1, 1250, 5000, 10)->SHORTNAME = QStringLiteral("+7");
    Mark("GAZP", 2, 900, 700, 4)->SHORTNAME = QStringLiteral("1.50");
    m_s.NotifyDataLoaded(0, TableCode::SECURITIES);
    const xlsx::Workbook book = Read();
    for (const auto& [ref, name] : {std::pair{"B3", "+7"}, std::pair{"B4", "1.50"}}) {
        EXPECT_TRUE(book.IsString(QString::fromLatin1(ref))) << ref;
        EXPECT_EQ(book.Text(QString::fromLatin1(ref)), QString::fromLatin1(name)) << ref;
    }
    EXPECT_TRUE(book.IsNumber(QStringLiteral("C3")));
    EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("C3")), 12.5);
}

// The last trade's time stands on the clock the slot's tables show it on
// (its time settings), not as the exchange's clock reads it.
TEST_F(QuoteExport, TheLastTradesTimeIsTheOneTheTablesShow)
{
    PinnedTimeZone utc{"UTC"};
    const struct {
        const char* what;
        int mode, hours, clockDifference;
        const char* shown;
    } cases[] = {
        {"this machine's clock, the exchange five hours behind", 0, 0, -5 * 3600, "12:00:00"},
        {"UTC three hours on", 2, 3, -5 * 3600, "10:00:00"},
        {"the exchange's own reading", 1, 0, -5 * 3600, "07:00:00"},
    };
    m_s.m_nMetastock = 1;
    ASSERT_EQ(m_s.ExportQuotesToExcel(), 1);
    CLSecurity* sber = Mark("SBER", 1, 1250, 5000, 10);
    sber->TIME = 1267772400;   // 07:00:00 UTC
    for (const auto& c : cases) {
        m_s.m_nTimeZoneMode = c.mode;
        m_s.m_nTimeZoneOffset = c.hours;
        m_s.m_nServerTimeOffset = c.clockDifference;
        // New trades, so that the row is written again.
        sber->VOLTODAY += 10;
        sber->NUMTRADES += 1;
        m_s.NotifyDataLoaded(0, TableCode::SECURITIES);
        EXPECT_EQ(Read().Text(QStringLiteral("F3")), QLatin1String(c.shown)) << c.what;
    }
}

TEST_F(QuoteExport, TheFileHoldsTheMarkedSecuritiesAfterEachRefresh)
{
    EXPECT_EQ(m_s.ExportQuotesToExcel(), 1) << "off: nothing to connect";
    EXPECT_FALSE(QFileInfo::exists(m_env.DataPath(QStringLiteral("quotes.xlsx"))));

    m_s.m_nMetastock = 1;
    ASSERT_EQ(m_s.ExportQuotesToExcel(), 1);
    {
        const xlsx::Workbook book = Read();
        const char* header[] = {"SecName", "Last", "VolToday", "Volume", "Time"};
        for (int c = 0; c < 5; ++c) {
            const QString ref = QString(QChar(u'B' + c)) + QStringLiteral("2");
            EXPECT_EQ(book.Text(ref), QLatin1String(header[c]));
            EXPECT_TRUE(book.StyleOf(ref).bold) << ref.toStdString();
        }
    }

    CLSecurity* sber = Mark("SBER", 3, 1250, 5000, 10);
    Mark("GAZP", 0, 900, 700, 4);
    Mark("LKOH", 7, 1000, 300, 2);
    CLSecurity* mgnt = Mark("MGNT", 0, 0, 100, 1);
    m_s.NotifyDataLoaded(0, TableCode::SECURITIES);
    {
        const xlsx::Workbook book = Read();
        // Offsets 3, 8 (after the largest, 7), 7 and 9 below the header.
        EXPECT_EQ(book.Text(QStringLiteral("B5")), QStringLiteral("sber"));
        EXPECT_EQ(book.StyleOf(QStringLiteral("B5")).colour.right(6).toUpper(), QStringLiteral("0000FF"))
            << "the name is blue";
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("C5")), 12.5);
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("D5")), 500.0) << "the day's volume in lots";
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("E5")), 3.0);
        EXPECT_TRUE(book.Has(QStringLiteral("F5")));
        EXPECT_EQ(book.Text(QStringLiteral("B10")), QStringLiteral("gazp"));
        EXPECT_EQ(book.Text(QStringLiteral("B9")), QStringLiteral("lkoh"));
        EXPECT_EQ(book.Text(QStringLiteral("B11")), QStringLiteral("mgnt"));
        EXPECT_FALSE(book.Has(QStringLiteral("C11"))) << "no last price, no figures";
    }

    // Second refresh: SBER traded, LKOH's trades grew but not its volume,
    // MGNT's symbol was set.
    sber->LAST = 1300;
    sber->VOLTODAY = 5200;
    sber->NUMTRADES = 11;
    CLSecurity* lkoh = static_cast<CLSecurity*>(m_s.m_SECURITIES.GetAt(2));
    lkoh->LAST = 1111;
    lkoh->NUMTRADES = 3;
    mgnt->PersonalSymbol = QStringLiteral("  Magnit");
    m_s.NotifyDataLoaded(1, TableCode::SECURITIES);
    {
        const xlsx::Workbook book = Read();
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("C5")), 13.0);
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("D5")), 520.0);
        EXPECT_DOUBLE_EQ(book.Number(QStringLiteral("C9")), 10.0) << "volume unchanged: the row stays";
        EXPECT_EQ(book.Text(QStringLiteral("B11")), QStringLiteral("mgnt")) << "no new trades: the row stays";
    }

    // A zero lot size leaves the volume in lots blank instead of failing.
    sber->LOTSIZE = 0;
    sber->VOLTODAY = 6000;
    sber->NUMTRADES = 12;
    m_s.NotifyDataLoaded(1, TableCode::SECURITIES);
    EXPECT_TRUE(Read().Text(QStringLiteral("D5")).isEmpty());

    // Closing the session ends the export; the file stays as it was.
    m_s.m_nMetastock = 0;
    EXPECT_EQ(m_s.ExportQuotesToExcel(), 1);
    EXPECT_EQ(m_s.WriteExcelCell(0, 0, QStringLiteral("x"), 0, 0), 0);
}

// The page takes any number for the origin and a security's row: the cells
// past the sheet's last row or column, or past the largest number, are left
// out, and the rest of the export goes on.
TEST_F(QuoteExport, AnOriginAtTheFarEndOfTheSheetWritesOnlyTheCellsInsideIt)
{
    struct Case {
        const char* name;
        int upperRow, leftColumn, securityRow;
        std::vector<const char*> written, absent;
    };
    const Case cases[] = {
        {"the last row", INT32_MAX, 1, 1, {}, {"B2", "B3"}},
        {"the last column", 1, INT32_MAX, 1, {}, {"B2", "A2"}},
        {"two columns before the sheet's end", 1, kSheetColumns - 2, 1, {"XFC2", "XFD2", "XFC3", "XFD3"}, {"A2", "B2"}},
        {"a security's row at the largest number", 1, 1, INT32_MAX, {"B2", "F2"}, {"B3", "B4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_s.m_SECURITIES.RemoveAllRows();
        m_s.m_nExcelUpperRow = c.upperRow;
        m_s.m_nExcelLeftColumn = c.leftColumn;
        m_s.m_nMetastock = 1;
        ASSERT_EQ(m_s.ExportQuotesToExcel(), 1);
        Mark("SBER", c.securityRow, 1250, 5000, 10);
        // A security without a number goes after the largest one.
        Mark("GAZP", 0, 900, 700, 4);
        m_s.NotifyDataLoaded(0, TableCode::SECURITIES);
        const xlsx::Workbook book = Read();
        for (const char* ref : c.written)
            EXPECT_TRUE(book.Has(QString::fromLatin1(ref))) << ref;
        for (const char* ref : c.absent)
            EXPECT_FALSE(book.Has(QString::fromLatin1(ref))) << ref;
        m_s.m_nMetastock = 0;
        m_s.ExportQuotesToExcel();
    }
}

TEST_F(QuoteExport, AnExportWithoutAFileDoesNotStart)
{
    m_s.m_strExcelFile.clear();
    m_s.m_nMetastock = 1;
    EXPECT_EQ(m_s.ExportQuotesToExcel(), 0);
    EXPECT_EQ(m_s.m_nMetastock, 0);
}

} // namespace
