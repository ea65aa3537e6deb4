// The MetaExport workbook of an ALL_TRADES window: the trades of the
// filtered security as time bars, read back from the file.
#include "support/ExportFixture.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

namespace {

// Prices are whole numbers in the security's smallest decimal step: with two decimals, 10000 is
// read back from the sheet as 100. A value left at 0 matters only to the money volume (type 2),
// the one place where a test checks it.
struct TradeInput {
    QTime time;
    int32_t price;
    int64_t quantity;
    int64_t value = 0;
    const char* code = "SBER";
};

// Holds one open All Trades window filtered to SBER on TQBR. A test fills the table with Trades,
// makes the file with Write and turns it back into text with Bars, so the expected values are
// compared with what was stored in the workbook and not with the exporter's own state.
class MetaExport : public exporttest::Window {
protected:
    MetaExport()
    {
        // SBER has two decimals and lots of 10 units, which the volume test multiplies by. GAZP
        // exists so that a foreign trade can be put in the same table and must be filtered out.
        LoadSecurities({{"TQBR", "SBER", QStringLiteral("Сбербанк"), 2, 0, 10, 0},
                        {"TQBR", "GAZP", QStringLiteral("Газпром"), 2}});
        Open(slot.m_ALL_TRADES);
        AddColumn("SECCODE", Code("ALL_TRADES", "SECCODE"), QStringLiteral("Code"));
        slot.m_ALL_TRADES.FilterBoardID = QStringLiteral("TQBR");
        slot.m_ALL_TRADES.FilterSecCode = QStringLiteral("SBER");
        // Five-minute bars and volume in lots are the defaults for each test; those that need
        // another setting change the slot before they write.
        slot.m_nMinutesPerBar = 5;
        slot.m_nConvVolumeType = 0;
    }

    // Replaces the table's rows, so cases in a loop don't add up. The assertion inside leaves only
    // this helper when it fails, and the calling test carries on. Rows are added in the order
    // given, which need not be the order of their times.
    void Trades(const std::vector<TradeInput>& trades)
    {
        slot.m_ALL_TRADES.RemoveAllRows();
        for (const TradeInput& t : trades) {
            CLBaseTrade* row = AddTrade<CLBaseTrade>(slot.m_ALL_TRADES, "TQBR", t.code, "B", t.time, t.price,
                                                     t.quantity, t.value);
            ASSERT_EQ(row->m_nKind, CLBaseTrade::kKind);
        }
        slot.m_ALL_TRADES.RefreshView(true, false);
    }

    // The bars from sheet row 3 on: "time|open|high|low|close|volume".
    QStringList Bars(const QString& path)
    {
        // Returns the bars in sheet order, since the row numbers come as an ordered set. A file
        // that can't be loaded gives a single "unreadable" entry instead of an empty list, so it
        // can't pass for a workbook without bars.
        xlsx::Workbook wb;
        QString error;
        if (!wb.Load(path, &error))
            return {QStringLiteral("unreadable: ") + error};
        QStringList bars;
        for (int row : wb.Rows()) {
            // Row 1 is the title and row 2 the headings; the first bar stands in row 3.
            if (row < 3)
                continue;
            const QString r = QString::number(row);
            QString bar = wb.Text(u'D' + r);
            for (QChar column : {u'E', u'F', u'G', u'H', u'I'})
                bar += u'|' + QString::number(wb.Number(column + r), 'g', 12);
            bars << bar;
        }
        return bars;
    }

    // Deletes the workbook of an earlier call first; otherwise a failed write would leave the old
    // file for Bars to read. The check is an EXPECT because an ASSERT can't be used in a function
    // that returns a value.
    QString Write(bool selection = false)
    {
        const QString path = Path("bars.xlsx");
        QFile::remove(path);
        EXPECT_TRUE(exporter.WriteMetaExport(QStringLiteral("SBER"), path, selection));
        return path;
    }

    // Declared in the derived class, so the base's view and host exist before the exporter is
    // built on them and outlive it.
    CTableExport exporter{view, host};
};

// In the first case the trades at 100 and 102 give the 10:00 bar a volume of 3 + 2 = 5, and the
// GAZP trade at 50 must not pull its low down. The 10:15 bar opens at the previous close, 102,
// although its only trade is at 99. In the third case the 10:02 trade arrives after the 10:06 one,
// so it lowers the 10:05 bar to 98 and opens no earlier bar. Without a bar length nothing is
// filled in or carried over, and times keep their seconds.
TEST_F(MetaExport, TradesBecomeBarsWithFlatBarsBetween)
{
    const struct {
        const char* what;
        int minutes;
        std::vector<TradeInput> trades;
        QStringList bars;
    } cases[] = {
        {"flat bars carry the close",
         5,
         {{QTime(10, 1), 10000, 3}, {QTime(10, 2), 5000, 1, 0, "GAZP"}, {QTime(10, 3), 10200, 2}, {QTime(10, 17), 9900, 4}},
         {"10:00:00|100|102|100|102|5", "10:05:00|102|102|102|102|0", "10:10:00|102|102|102|102|0",
          "10:15:00|102|102|99|99|4"}},
        {"a trade at a bar's start opens that bar",
         5,
         {{QTime(10, 1), 10000, 3}, {QTime(10, 15), 10100, 1}},
         {"10:00:00|100|100|100|100|3", "10:05:00|100|100|100|100|0", "10:10:00|100|100|100|100|0",
          "10:15:00|100|101|100|101|1"}},
        {"an earlier trade joins the bar under way",
         5,
         {{QTime(10, 6), 10000, 1}, {QTime(10, 2), 9800, 2}, {QTime(10, 8), 10100, 3}},
         {"10:05:00|100|101|98|101|6"}},
        {"no bar length: a row per trade",
         0,
         {{QTime(10, 1, 30), 10000, 3}, {QTime(10, 3), 10200, 2}},
         {"10:01:30|100|100|100|100|3", "10:03:00|102|102|102|102|2"}},
    };
    for (const auto& c : cases) {
        slot.m_nMinutesPerBar = c.minutes;
        Trades(c.trades);
        EXPECT_EQ(Bars(Write()), c.bars) << c.what;
    }
}

// The bars stand on the clock the slot's tables show trade times on (its
// time settings): they begin at that clock's whole periods, their times
// read as All Trades reads the trades, and the day is that clock's today.
TEST_F(MetaExport, BarsStandOnTheClockTheTablesShowTradesOn)
{
    const struct {
        const char* what;
        int mode;
        int hours;
        // In seconds, negative when the exchange is behind: -19800 is five and a half hours.
        int clockDifference;  // the exchange's clock against this machine's
        double day;           // written at 12:34:56 on 31 January 2024 here
        QStringList bars;
    } cases[] = {
        {"this machine's clock, the exchange five and a half hours behind", 0, 0, -19800, 45322.0,
         {"15:00:00|100|100|100|100|1", "16:00:00|100|101|99|99|5"}},
        {"the exchange's own reading, its day still the day before", 1, 0, -14 * 3600, 45321.0,
         {"10:00:00|100|101|100|101|3", "11:00:00|101|101|99|99|3"}},
        {"UTC five hours on", 2, 5, 0, 45322.0, {"12:00:00|100|101|100|101|3", "13:00:00|101|101|99|99|3"}},
    };
    // With hourly bars the half-hour shift shows whether times are moved before they are grouped.
    // At five and a half hours, 10:10 becomes 15:40 and 10:40 becomes 16:10, so they fall into
    // different bars; grouping by the exchange's hour first would join them.
    slot.m_nMinutesPerBar = 60;
    for (const auto& c : cases) {
        slot.m_nTimeZoneMode = c.mode;
        slot.m_nTimeZoneOffset = c.hours;
        // All three settings are set on each pass because the slot keeps them from the case
        // before.
        slot.m_nServerTimeOffset = c.clockDifference;
        // The exchange's readings of the trades' times.
        Trades({{QTime(10, 10), 10000, 1}, {QTime(10, 40), 10100, 2}, {QTime(11, 5), 9900, 3}});
        const QString path = Write();
        EXPECT_EQ(Bars(path), c.bars) << c.what;
        xlsx::Workbook wb;
        ASSERT_TRUE(wb.Load(path));
        // Dates are day serials, 45322 being 31 January 2024. With the exchange 14 hours behind,
        // 12:34:56 here is 22:34:56 on the 30th there, hence 45321.
        EXPECT_EQ(wb.Number(QStringLiteral("C3")), c.day) << c.what;
    }
}

TEST_F(MetaExport, TitleHeadingsAndTheDateOfWriting)
{
    Trades({{QTime(10, 1), 10000, 3}});
    const QString path = Write();
    xlsx::Workbook wb;
    ASSERT_TRUE(wb.Load(path));
    EXPECT_EQ(wb.Text(QStringLiteral("A1")), QStringLiteral("MetaExport data file for \"SBER\""));
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("A1")).bold);
    const char* names[] = {"TICKER", "PER", "DATE", "TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"};
    // Goes through A2 to I2; the order of the names is the column order that Bars relies on.
    for (int c = 0; c < 9; ++c) {
        const QString ref = QString(QChar(u'A' + c)) + u'2';
        EXPECT_EQ(wb.Text(ref), QString::fromLatin1(names[c]));
        EXPECT_TRUE(wb.StyleOf(ref).bold);
    }
    EXPECT_EQ(wb.Text(QStringLiteral("A3")), QStringLiteral("SBER"));
    EXPECT_EQ(wb.Text(QStringLiteral("B3")), QStringLiteral("I"));
    // 31 January 2024, the day of writing, as a date.
    EXPECT_EQ(wb.Number(QStringLiteral("C3")), 45322.0);
    // Built-in number format 14 is a date format, so the cell stays a number but is displayed as a
    // day.
    EXPECT_EQ(wb.StyleOf(QStringLiteral("C3")).numberFormatId, 14);
    EXPECT_FALSE(wb.StyleOf(QStringLiteral("E3")).bold);
    EXPECT_EQ(host.progressTexts, QStringList{QStringLiteral("Converting SBER: ")});
    EXPECT_EQ(host.progressRanges, std::vector<int>{1 + 2});
}

// One trade of 3 lots is worth 3 in lots, 3 × 10 = 30 in units and, from its value of 123456 with
// two decimals, 1234.56 in money. An unknown type such as 9 gives 0 and still writes the bar.
TEST_F(MetaExport, VolumeInLotsUnitsOrMoney)
{
    const struct {
        int type;
        const char* volume;
    } cases[] = {{0, "3"}, {1, "30"}, {2, "1234.56"}, {9, "0"}};
    // The security's lots are 10 units; its lot divider 0 counts as 1.
    Trades({{QTime(10, 1), 10000, 3, 123456}});
    for (const auto& c : cases) {
        slot.m_nConvVolumeType = c.type;
        const QStringList bars = Bars(Write());
        // Stops the test before the list is indexed if the bar is missing.
        ASSERT_EQ(bars.size(), 1) << c.type;
        // Sections count from 0, so 5 is the volume after the time and the four prices.
        EXPECT_EQ(bars[0].section(u'|', 5), QString::fromLatin1(c.volume)) << "volume type " << c.type;
    }
}

TEST_F(MetaExport, SelectionAndWindowsWithoutASecurity)
{
    Trades({{QTime(10, 1), 10000, 3}, {QTime(10, 7), 10100, 1}});
    EXPECT_TRUE(Bars(Write(true)).isEmpty()) << "nothing selected: the title and headings only";
    // Only the second trade is selected, so its bar opens at its own price, 101: the unselected
    // trade at 100 leaves no close to carry over and no bar of its own.
    view.selected = {1};
    EXPECT_EQ(Bars(Write(true)), QStringList{QStringLiteral("10:05:00|101|101|101|101|1")});

    // No security under the filter, or another table: nothing at all.
    slot.m_ALL_TRADES.FilterSecCode = QStringLiteral("NONE");
    EXPECT_FALSE(exporter.WriteMetaExport(QStringLiteral("X"), Path("none.xlsx"), false));
    EXPECT_FALSE(QFile::exists(Path("none.xlsx")));
    slot.m_ALL_TRADES.FilterSecCode = QStringLiteral("SBER");
    // The filter is valid again here, so the refusal can come only from the table shown.
    view.table = &slot.m_TRADES;
    EXPECT_FALSE(exporter.WriteMetaExport(QStringLiteral("X"), Path("none.xlsx"), false));
    EXPECT_FALSE(QFile::exists(Path("none.xlsx")));
    view.table = &slot.m_ALL_TRADES;

    // Workbook names of either kind, in any case; the choice is kept.
    EXPECT_TRUE(exporter.SaveMetaExportTo(QStringLiteral("SBER"), Path("sber.XLS"), 1));
    EXPECT_TRUE(QFile::exists(Path("sber.XLS")));
    // The extension decides: .XLS is accepted in capitals, while .txt is refused and leaves no
    // file.
    EXPECT_FALSE(exporter.SaveMetaExportTo(QStringLiteral("SBER"), Path("sber.txt"), 1));
    EXPECT_FALSE(QFile::exists(Path("sber.txt")));
    // The remembered extension is that of the last call, even though that call returned false.
    const ReportFileChoice choice = LoadReportFileChoice(QStringLiteral("Metastock\\ALL_TRADES"));
    EXPECT_EQ(choice.FileExt, QStringLiteral("txt"));
    // None of the refusals above puts up a message box; the return value alone reports them.
    EXPECT_TRUE(host.boxes.isEmpty());
}

} // namespace
