// The trade report of a TRADES window: groups in the order of their hash
// buckets, securities in the order of SECURITIES, buys and sells apart with
// their subtotals and a net total; as text byte for byte and as a workbook.
#include "support/ExportFixture.h"
#include "tests/support/XlsxReader.h"

#include <gtest/gtest.h>

namespace {

using exporttest::Bytes;

// Fills a TRADES window with seven trades and has the exporter write the trade report from them,
// as text or as a workbook, then reads the file back and compares it. The constructor loads the
// securities first, opens the table, adds the trades and refreshes the view, so each test starts
// from the same rows. Tests steer the exporter through shared objects: view.rows replaces the rows
// a filtered report takes, host.escapeAt injects Escape, and session.brokerRef changes how a
// client is written. The host in turn records progress and message boxes for the checks.
class TradeReport : public exporttest::Window {
protected:
    TradeReport()
    {
        // This order decides the order inside a group, which is why SBER precedes LKOH under ABC/.
        // Another security here would also lengthen the progress range, which is groups times
        // securities.
        LoadSecurities({{"TQBR", "GAZP", QStringLiteral("Газпром")},
                        {"TQBR", "SBER", QStringLiteral("Сбербанк")},
                        {"TQBR", "LKOH", QStringLiteral("Лукойл")}});
        Open(slot.m_TRADES);
        AddColumn("SECCODE", Code("TRADES", "SECCODE"), QStringLiteral("Code"));
        // In the replica's order; the groups first appear as Q1, XYZ, ABC/.
        Trade("GAZP", "B", QTime(10, 0, 1), 16000, 4, 64000, "Q1");
        Trade("GAZP", "S", QTime(10, 0, 2), 16100, 5, 80500, "XYZ");
        Trade("SBER", "B", QTime(10, 0, 3), 12345, 10, 123450, "ABC/123");
        Trade("SBER", "S", QTime(10, 0, 4), 12400, 3, 37200, "ABC/456");
        Trade("LKOH", "S", QTime(10, 0, 5), 500000, 2, 1000000, "ABC/123");
        Trade("XXXX", "B", QTime(10, 0, 6), 100, 1, 100, "XYZ");  // a security SECURITIES does not hold
        Trade("SBER", "B", QTime(10, 0, 7), 12300, 1, 12300, "ABC/9");
        slot.m_TRADES.RefreshView(true, false);
    }

    // Price and value are whole numbers of hundredths: price 12345 is reported as 123.45 and value
    // 123450 as 1234.50. The report supplies the signs, a minus on the sum of a buy and on the
    // quantity of a sell.
    CLTrade* Trade(const char* code, const char* side, QTime time, int32_t price, int64_t quantity, int64_t value,
                   const char* ref)
    {
        CLTrade* t = AddTrade<CLTrade>(slot.m_TRADES, "TQBR", code, side, time, price, quantity, value);
        t->BROKERREF = QString::fromLatin1(ref);
        return t;
    }

    // Initialised before the constructor body runs, while tests change view.rows and host.escapeAt
    // later still, so the exporter has to read both at the time of writing.
    CTableExport exporter{view, host};
};

TEST_F(TradeReport, TextByteForByte)
{
    SetDigitGrouping(1);
    const QString path = Path("report.csv");
    // Longer than the report, so that a writer which did not truncate the old file would leave a
    // tail of x and fail the byte comparison.
    WriteFile(path, QByteArray(5000, 'x'));
    ASSERT_TRUE(exporter.WriteTradeReport(path, false));
    // ABC/ (bucket 15), XYZ (4), Q1 (2); only subtotals and the total group
    // their thousands; a security with sells only has no buy subtotal.
    const QString expected = QStringLiteral(
        "Время; Инструмент; Сделка; Цена; Кол-во; Сумма; Счет\r\n"
        "10:00:03;Сбербанк;B;123.45;10;-1234.50;ABC/\r\n"
        "10:00:07;Сбербанк;B;123.00;1;-123.00;ABC/\r\n"
        ";;;;11;-1,357.50\r\n"
        "10:00:04;Сбербанк;S;124.00;-3;372.00;ABC/\r\n"
        ";;;;-3;372.00\r\n"
        "10:00:05;Лукойл;S;5000.00;-2;10000.00;ABC/\r\n"
        ";;;;-2;10,000.00\r\n"
        "\r\n"
        "10:00:02;Газпром;S;161.00;-5;805.00;XYZ\r\n"
        ";;;;-5;805.00\r\n"
        "\r\n"
        "10:00:01;Газпром;B;160.00;4;-640.00;Q1\r\n"
        ";;;;4;-640.00\r\n"
        "\r\n"
        ";;;;5;9,179.50\r\n");
    EXPECT_EQ(ReadText(path), expected) << "compared as text";
    // The expected net total adds every reported row: quantities 10 + 1 - 3 - 2 - 5 + 4 = 5, sums
    // -1357.50 + 372 + 10000 + 805 - 640 = 9179.50. The XXXX trade is in neither.
    EXPECT_EQ(ReadAll(path), Bytes(expected));
    EXPECT_EQ(host.progressTexts, QStringList{QStringLiteral("Creating Report: ")});
    // Three groups times three loaded securities, set once. Pairs without a trade, such as Q1 with
    // SBER, count as steps too, or the nine steps below would not be reached.
    EXPECT_EQ(host.progressRanges, std::vector<int>{3 * 3});
    EXPECT_EQ(host.progressSteps, 9);
    EXPECT_FALSE(exporter.IsExportBusy());
}

TEST_F(TradeReport, ClientsKeepTheirWholeReferenceWhenTheSlotHasOne)
{
    // With a broker reference in the session the last column holds ABC/123 in full; without one it
    // is cut to the first four characters, ABC/.
    session.brokerRef = QStringLiteral("FIRM01");
    const QString path = Path("report.csv");
    ASSERT_TRUE(exporter.WriteTradeReport(path, false));
    const QString text = ReadText(path);
    EXPECT_TRUE(text.contains(QStringLiteral(";-1234.50;ABC/123\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(";372.00;ABC/456\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral(";ABC/\r\n")));
}

TEST_F(TradeReport, EscapeEndsTheLookAtOneSecurityOnly)
{
    // Pumps: 1 to 3 for the SBER trades of ABC/, 4 for LKOH. Escape at the
    // second leaves SBER with its first trade; LKOH is still reported.
    host.escapeAt = {2};
    const QString path = Path("report.csv");
    ASSERT_TRUE(exporter.WriteTradeReport(path, false));
    const QString text = ReadText(path);
    // The subtotal covers only what was written before Escape: one buy of 10 for -1,234.50, not
    // the 11 of the full report.
    EXPECT_TRUE(text.contains(QStringLiteral("10:00:03;Сбербанк;B;123.45;10;-1234.50;ABC/\r\n;;;;10;-1,234.50\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("10:00:04")));
    EXPECT_FALSE(text.contains(QStringLiteral("10:00:07")));
    EXPECT_TRUE(text.contains(QStringLiteral("10:00:05;Лукойл")));
}

TEST_F(TradeReport, FilteredReportTakesTheWindowsRows)
{
    // The first two rows are the GAZP buy and sell. The view keeps only a pointer to this vector,
    // so it must outlive the write.
    std::vector<CItem*> shown{slot.m_TRADES.Items().RowAt(0), slot.m_TRADES.Items().RowAt(1)};
    view.rows = &shown;
    const QString path = Path("report.csv");
    ASSERT_TRUE(exporter.WriteTradeReport(path, true));
    const QString text = ReadText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("10:00:02;Газпром;S")));
    EXPECT_TRUE(text.contains(QStringLiteral("10:00:01;Газпром;B")));
    EXPECT_FALSE(text.contains(QStringLiteral("Сбербанк")));
    // Net of the two rows alone: 4 - 5 = -1 and -640.00 + 805.00 = 165.00.
    EXPECT_TRUE(text.endsWith(QStringLiteral(";;;;-1;165.00\r\n")));
}

TEST_F(TradeReport, NoTradesAnEmptyFileOtherNamesNothing)
{
    const QString path = Path("empty.csv");
    WriteFile(path, QByteArray(100, 'x'));
    std::vector<CItem*> none;
    view.rows = &none;
    // Having nothing to report still counts as success, and the 100 old bytes have to go.
    ASSERT_TRUE(exporter.WriteTradeReport(path, true));
    EXPECT_EQ(ReadAll(path), QByteArray()) << "not even the heading line";

    // The extension picks the writer whatever its case; another one writes
    // nothing but its choice is kept.
    view.rows = nullptr;
    EXPECT_TRUE(exporter.SaveTradeReportTo(Path("upper.CSV"), 2, false));
    EXPECT_TRUE(ReadAll(Path("upper.CSV")).startsWith(Bytes(QStringLiteral("Время;"))));
    // The refusal is reported by the return value alone; the last check of this test finds no
    // message box.
    EXPECT_FALSE(exporter.SaveTradeReportTo(Path("report.txt"), 3, false));
    EXPECT_FALSE(QFile::exists(Path("report.txt")));
    const ReportFileChoice choice = LoadReportFileChoice(QStringLiteral("Reports\\TRADES"));
    EXPECT_EQ(choice.FileExt, QStringLiteral("txt"));
    EXPECT_EQ(choice.FilterIndex, 3);
    EXPECT_EQ(choice.InitialDir, env.dir.path() + u'/');
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(TradeReport, WorkbookRowsWithNumbersUnderTheirFormats)
{
    const QString path = Path("report.xlsx");
    ASSERT_TRUE(exporter.WriteTradeReport(path, false));
    xlsx::Workbook wb;
    QString error;
    ASSERT_TRUE(wb.Load(path, &error)) << error.toStdString();
    // ABC/ fills rows 2 to 8 (two buys, subtotal, sell, subtotal, LKOH sell, subtotal), XYZ 10 and
    // 11, Q1 13 and 14, and the net total stands in 16.
    EXPECT_EQ(wb.Rows(), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 16}))
        << "rows 9, 12 and 15 end the groups";
    const char* headings[] = {"Время", "Инструмент", "Сделка", "Цена", "Кол-во", "Сумма", "Счет"};
    for (int c = 0; c < 7; ++c) {
        const QString ref = QString(QChar(u'A' + c)) + u'1';
        EXPECT_EQ(wb.Text(ref), QString::fromUtf8(headings[c]));
        EXPECT_TRUE(wb.StyleOf(ref).bold) << ref.toStdString();
    }
    EXPECT_EQ(wb.Text(QStringLiteral("A2")), QStringLiteral("10:00:03"));
    EXPECT_TRUE(wb.IsString(QStringLiteral("A2")));
    EXPECT_EQ(wb.Text(QStringLiteral("B2")), QStringLiteral("Сбербанк"));
    EXPECT_EQ(wb.Number(QStringLiteral("D2")), 123.45);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("D2")).numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(wb.Number(QStringLiteral("E2")), 10.0);
    EXPECT_EQ(wb.Number(QStringLiteral("F2")), -1234.5);
    EXPECT_EQ(wb.StyleOf(QStringLiteral("F2")).numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(wb.Text(QStringLiteral("G2")), QStringLiteral("ABC/"));
    EXPECT_EQ(wb.Number(QStringLiteral("E4")), 11.0);
    EXPECT_EQ(wb.Number(QStringLiteral("F4")), -1357.5);
    EXPECT_FALSE(wb.Has(QStringLiteral("A4"))) << "a subtotal row has only its sums";
    EXPECT_EQ(wb.Number(QStringLiteral("E16")), 5.0);
    EXPECT_EQ(wb.Number(QStringLiteral("F16")), 9179.5);

    // Without trades only the headings.
    std::vector<CItem*> none;
    view.rows = &none;
    // The same path again: the 16-row workbook must be replaced, not added to. Unlike the text
    // file, an empty workbook keeps its heading row.
    ASSERT_TRUE(exporter.WriteTradeReport(path, true));
    xlsx::Workbook empty;
    ASSERT_TRUE(empty.Load(path));
    EXPECT_EQ(empty.Rows(), std::set<int>{1});
}

} // namespace
