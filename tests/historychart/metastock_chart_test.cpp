// "CHART" windows over a MetaStock folder the suite writes byte by byte:
// the security list of EMASTER and XMASTER, one bar per data row, the
// caption by period, the change of period and back, a file cut short, the
// rows a security editor saved, the editor itself and what the view asks of
// the settings store. Renders of a 250-day daily file, daily and weekly.
#include "support/ChartFixture.h"

#include "app/ShellMessages.h"
#include "controls/ComboBoxAuto.h"
#include "metastock/MsDatabase.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/automation/OleDate.h"
#include "tests/metastock/support/MsFixtures.h"
#include "tests/support/ModalDialog.h"

#include <QScrollBar>

namespace {

using namespace chartfix;

constexpr uint8_t kDailyMask = 0x3F;      // date, open, high, low, close, volume
constexpr uint8_t kNoOpenMask = 0x1F;     // date, high, low, close, volume
constexpr uint8_t kIntradayMask = 0xBF;   // date, time, open, high, low, close, volume

msfix::Security Sec(int file, const char* symbol, const char* name, char interval, uint16_t timeBase, uint8_t mask)
{
    msfix::Security s;
    s.fileNumber = file;
    s.symbol = symbol;
    s.name = name;
    s.interval = interval;
    s.timeBase = timeBase;
    s.mask = mask;
    return s;
}

// An EMASTER record with its name in the long-name field.
QByteArray ERaw(const msfix::Security& s)
{
    return msfix::EMasterRecord(s, s.name);
}

master_record ERecord(uint16_t index, const msfix::Security& s)
{
    return NormalizeEMasterRecord(index, ERaw(s));
}

QDateTime BarDate(const BAR& b)
{
    DateParts p;
    if (b.dateStatus != 0 || !PartsFromOleDate(b.date, p))
        return QDateTime();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

Row IntradayRow(const QDate& date, const QTime& time, float close, float volume = 100)
{
    Row r = DailyRow(date, close, close + 1, close - 1, close, volume);
    r.time = float(time.hour() * 10000 + time.minute() * 100 + time.second());
    return r;
}

class MetaStockChart : public CChartFixture {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        ASSERT_TRUE(Start());
        m_daily = Sec(1, "BRVK", "Brenvik Shipyards", 'D', 0, kDailyMask);
        m_fiveMinutes = Sec(2, "NRDL", "Nordal Energy", 'I', 5, kIntradayMask);
        m_halfMinute = Sec(3, "VLX30", "Vormlink Index", 'I', 0, kIntradayMask);
        m_folder.Write(QStringLiteral("EMASTER"), msfix::DirectoryFile(192, {ERaw(m_daily),
                                                                             ERaw(m_fiveMinutes)}));
        m_folder.Write(QStringLiteral("XMASTER"), msfix::DirectoryFile(150, {msfix::XMasterRecord(m_halfMinute)}, true));
    }
    // The XMASTER record of 30-second bars (a time base in seconds cannot
    // be written: the record says 0 minutes, the test gives the plot 30 s).
    master_record Daily() const { return ERecord(0, m_daily); }
    master_record FiveMinutes() const { return ERecord(1, m_fiveMinutes); }

    msfix::Security m_daily, m_fiveMinutes, m_halfMinute;
    Folder m_folder;
};

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

TEST_F(MetaStockChart, TheListHoldsTheEMasterThenTheXMasterSecuritiesInFileOrder)
{
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 1, 2), 5)));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->WindowKind(), QStringLiteral("CHART"));
    EXPECT_EQ(frame->BoardsCombo(), nullptr) << "a MetaStock window has no boards";
    EXPECT_EQ(frame->ViewKind(), SlotViewKind::HistoryChart);
    EXPECT_TRUE(frame->KeepsOwnData());
    EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("Chart"));
    CComboBoxAuto* list = frame->SecuritiesCombo();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("ctl34014"));
    EXPECT_EQ(Items(list),
              (QStringList{QStringLiteral("Brenvik Shipyards"), QStringLiteral("Nordal Energy"),
                           QStringLiteral("Vormlink Index")}));
    EXPECT_EQ(list->currentIndex(), 0);
    ASSERT_EQ(frame->View()->m_directory.size(), 3u);
    EXPECT_EQ(frame->View()->m_directory[2].kind, 'X');
    EXPECT_EQ(frame->View()->m_directory[2].index, 2) << "XMASTER's numbers go on after EMASTER's";
}

TEST_F(MetaStockChart, DirectoryCountsNeverReadPastTheirFilesAndWithoutAnEMasterNothingIsListed)
{
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 1, 2), 5)));
    QByteArray emaster = msfix::DirectoryFile(192, {ERaw(m_daily), ERaw(m_fiveMinutes)});
    msfix::PutWord(emaster, 0, 60000);
    QByteArray xmaster = msfix::DirectoryFile(150, {msfix::XMasterRecord(m_halfMinute)}, true);
    msfix::PutDword(xmaster, 10, 2000000000u);
    m_folder.Write(QStringLiteral("EMASTER"), emaster);
    m_folder.Write(QStringLiteral("XMASTER"), xmaster);
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->SecuritiesCombo()->count(), 3);

    msfix::PutDword(xmaster, 10, uint32_t(-5));
    m_folder.Write(QStringLiteral("XMASTER"), xmaster);
    frame->View()->FillSecurityCombo();
    EXPECT_EQ(frame->SecuritiesCombo()->count(), 2) << "a negative XMASTER count reads nothing";

    Folder bare;
    bare.Write(QStringLiteral("XMaster"), msfix::DirectoryFile(150, {msfix::XMasterRecord(m_halfMinute)}, true));
    frame->View()->m_strMetaStockFolder = bare.Path();
    frame->View()->FillSecurityCombo();
    EXPECT_EQ(frame->SecuritiesCombo()->count(), 0);
    EXPECT_TRUE(frame->View()->m_directory.empty());
}

TEST_F(MetaStockChart, EachRowOfTheDataFileIsABarAndTheCaptionNamesTheFilesPeriod)
{
    // The header counts itself: 8 rows are 7 bars.
    const std::vector<Row> rows = DailyRows(QDate(2024, 3, 4), 7);
    m_folder.Write(QStringLiteral("f1.dat"), DataFile(kDailyMask, rows));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];
    ASSERT_EQ(price.m_nBarCount, 7) << "the file name is found in any letter case";
    EXPECT_EQ(price.PointCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(price.m_bars[i].start, i);
        EXPECT_FLOAT_EQ(price.m_bars[i].open, rows[size_t(i)].open);
        EXPECT_FLOAT_EQ(price.m_bars[i].close, rows[size_t(i)].close);
        EXPECT_FLOAT_EQ(price.m_bars[i].weightSum, rows[size_t(i)].volume);
        EXPECT_EQ(price.m_points[i].time, i);
    }
    EXPECT_EQ(BarDate(price.m_bars[0]), QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
    EXPECT_EQ(view.m_plot.GetCompression(), 'D');
    EXPECT_EQ(view.m_nCompression, -2);
    EXPECT_EQ(view.Caption(), QStringLiteral("Brenvik Shipyards (Daily)"));
    EXPECT_EQ(frame->windowTitle(), view.Caption());
    // The file does not say its prices' decimals: these have more than
    // four, and four is as many as the chart writes.
    EXPECT_EQ(view.m_plot.m_panes[0].m_nDecimals, 4);
    EXPECT_EQ(view.m_plot.m_panes[0].m_nPrecision, -4);
    EXPECT_EQ(view.m_plot.m_panes[0].m_nAxisDecimals, 4);

    // A folder's security gains no bars: the room right of the last bar is
    // a bar's, not the 60 bars a trades chart's minute would make of it.
    EXPECT_EQ(view.m_nRightBarrier, 1);
    // Weekly, then the file's own period again: the source bars unchanged.
    view.m_plot.SetCompression('W', 0);
    view.SetCompression(-1);
    EXPECT_EQ(view.Caption(), QStringLiteral("Brenvik Shipyards (Weekly from Daily)"));
    EXPECT_EQ(price.m_nBarCount, 2) << "4 to 8 March, 11 to 12 March";
    EXPECT_EQ(view.m_plot.m_nBarSpacing, 3);
    // The empty space after the last bar keeps its share in bars: a daily
    // bar is less than one of three days.
    EXPECT_EQ(view.m_nRightBarrier, 0);
    view.m_plot.SetCompression('D', 0);
    view.SetCompression(-2);
    ASSERT_EQ(price.m_nBarCount, 7);
    EXPECT_EQ(view.m_plot.m_nBarSpacing, 1);
    EXPECT_EQ(view.m_nRightBarrier, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(price.m_bars[i].high, rows[size_t(i)].high);
    EXPECT_EQ(view.Caption(), QStringLiteral("Brenvik Shipyards (Daily)"));
}

TEST_F(MetaStockChart, IntradayFilesNameTheirBarLengthAndRegroupIntoLongerBuckets)
{
    const QDate day(2024, 3, 11);
    m_folder.Write(QStringLiteral("F2.DAT"),
                   DataFile(kIntradayMask, {IntradayRow(day, QTime(10, 5), 10), IntradayRow(day, QTime(10, 10), 11)}));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), FiveMinutes());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View()->Caption(), QStringLiteral("Nordal Energy (Intraday 5 min)"));

    // One-minute records from 10:01 to 10:04:59 make one 5-minute bar dated 10:05.
    msfix::Security minutes = Sec(4, "MIN1", "Minute Bars", 'I', 1, kIntradayMask);
    m_folder.Write(QStringLiteral("F4.DAT"),
                   DataFile(kIntradayMask, {IntradayRow(day, QTime(10, 1), 1), IntradayRow(day, QTime(10, 2), 2),
                                            IntradayRow(day, QTime(10, 3), 3), IntradayRow(day, QTime(10, 4, 59), 4),
                                            IntradayRow(day, QTime(10, 5), 5)}));
    CHistoryChartFrame* second = OpenMetaStock(m_folder.Path(), ERecord(3, minutes));
    ASSERT_NE(second, nullptr);
    CChartView& view = *second->View();
    EXPECT_EQ(view.Caption(), QStringLiteral("Minute Bars (Intraday 1 min)"));
    view.SetCompression(CChartView::PeriodIndexOf('I', 300));
    const CPlotSeries& price = view.m_plot.m_series[0];
    ASSERT_EQ(price.m_nBarCount, 2);
    EXPECT_EQ(BarDate(price.m_bars[0]), QDateTime(day, QTime(10, 5)));
    EXPECT_FLOAT_EQ(price.m_bars[0].close, 4);
    EXPECT_FLOAT_EQ(price.m_bars[0].weightSum, 400);
    EXPECT_EQ(view.Caption(), QStringLiteral("Minute Bars (Intraday 5 min from Intraday 1 min)"));

    // Thirty seconds read "30 sec" (the period as the plot holds it).
    view.m_plot.SetCompression('I', 30);
    EXPECT_EQ(view.BuildCaption(), QStringLiteral("Minute Bars (Intraday 30 sec from Intraday 1 min)"));
}

TEST_F(MetaStockChart, AFileCutInsideARecordLoadsFalseAndKeepsTheRecordsBeforeTheCut)
{
    QByteArray bytes = DataFile(kDailyMask, DailyRows(QDate(2024, 3, 4), 6));
    bytes.chop(10);   // the last record loses 10 of its 24 bytes
    m_folder.Write(QStringLiteral("F1.DAT"), bytes);
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    EXPECT_FALSE(view.ReadMetaStockFile(m_folder.Path(), Daily()));
    EXPECT_EQ(view.m_plot.m_series[0].m_nBarCount, 5);
    EXPECT_EQ(view.m_plot.m_series[0].PointCount(), 5);
    // The window skipped what follows a load: no chart objects were read.
    EXPECT_EQ(std::count(m_store.m_calls.begin(), m_store.m_calls.end(), "LoadChartObjects"), 0);

    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, {}, 0));
    EXPECT_FALSE(view.ReadMetaStockFile(m_folder.Path(), Daily())) << "a header that counts no rows";
    EXPECT_FALSE(view.ReadMetaStockFile(m_folder.Path(), ERecord(0, Sec(9, "NONE", "None", 'D', 0, kDailyMask))))
        << "no data file";
}

TEST_F(MetaStockChart, SavedRowsRebuildTheChartOfTheirSecurityByTheRowLayout)
{
    struct Case {
        const char* name;
        uint8_t mask;
        bool ownOpen;   // the bar opens at the row's open, else at the previous close
    };
    const Case cases[] = {{"six fields", kDailyMask, true}, {"five fields", kNoOpenMask, false}};
    for (const Case& c : cases) {
        msfix::Security s = m_daily;
        s.mask = c.mask;
        m_folder.Write(QStringLiteral("EMASTER"), msfix::DirectoryFile(192, {ERaw(s)}));
        m_folder.Write(QStringLiteral("F1.DAT"), DataFile(c.mask, DailyRows(QDate(2024, 3, 4), 4)));
        const master_record record = ERecord(0, s);
        CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), record);
        ASSERT_NE(frame, nullptr) << c.name;
        const CPlotSeries& price = frame->View()->m_plot.m_series[0];
        const BAR kept = price.m_bars[0];

        auto database = std::make_unique<CMsDatabase>();
        database->m_strFolder = m_folder.Path().toUpper() + QLatin1Char('/');
        database->m_strSymbol = QStringLiteral("BRVK");
        database->m_cInterval = 'D';
        database->m_nTimeBase = 0;
        database->m_current = record;
        for (int i = 0; i < 5; ++i) {
            UNIDATA row;
            row.date = float(1240304 + i);
            row.open = 50.0f + float(i);
            row.high = 60.0f + float(i);
            row.low = 40.0f + float(i);
            row.close = 55.0f + float(i);
            row.volume = 1000.0f * float(i + 1);
            database->m_rows.push_back(row);
        }
        // Rows from 2 on were saved: the two before stay as the file had them.
        Frame().SendToAllViews(WM_METASTOCK_SECURITYADDED, 2, 0,
                               std::make_unique<CMsDatabasePayload>(std::move(database)).get());
        ASSERT_EQ(price.m_nBarCount, 5) << c.name;
        EXPECT_EQ(price.PointCount(), 5) << c.name;
        EXPECT_FLOAT_EQ(price.m_bars[0].close, kept.close) << c.name;
        for (int i = 2; i < 5; ++i) {
            EXPECT_FLOAT_EQ(price.m_bars[i].close, 55.0f + float(i)) << c.name;
            EXPECT_FLOAT_EQ(price.m_bars[i].open, c.ownOpen ? 50.0f + float(i) : 55.0f + float(i - 1)) << c.name;
            EXPECT_FLOAT_EQ(price.m_bars[i].weightSum, 1000.0f * float(i + 1)) << c.name;
            EXPECT_EQ(price.m_points[i].time, i) << c.name;
        }
        frame->close();
    }
}

TEST_F(MetaStockChart, RowsOfAnotherSecurityOrAStartBeyondTheBarsChangeNothingWrong)
{
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 3, 4), 4)));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];
    auto saved = [&](const QString& symbol, char interval, int start, int rows) {
        CMsDatabase database;
        database.m_strFolder = m_folder.Path();
        database.m_strSymbol = symbol;
        database.m_cInterval = interval;
        database.m_current = Daily();
        database.m_rows.assign(size_t(rows), UNIDATA{1240304, 0, 1, 2, 0.5f, 1.5f, 10, 0});
        view.OnMsSecurityChanged(start, &database);
    };
    saved(QStringLiteral("NRDL"), 'D', 0, 9);
    EXPECT_EQ(price.m_nBarCount, 4) << "another symbol";
    saved(QStringLiteral("BRVK"), 'W', 0, 9);
    EXPECT_EQ(price.m_nBarCount, 4) << "another interval";
    saved(QStringLiteral("BRVK"), 'D', 1000, 6);
    EXPECT_EQ(price.m_nBarCount, 6) << "a start past the bars appends after them";
    EXPECT_EQ(price.PointCount(), 6);
}

TEST_F(MetaStockChart, EditDataOpensTheSecurityEditorOnTheChartsSecurityAndItsSavedRowsReachTheChart)
{
    // The editor writes both directories, as a folder of a MetaStock program has them.
    m_folder.Write(QStringLiteral("MASTER"), msfix::DirectoryFile(53, {msfix::MasterRecord(m_daily)}));
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 3, 4), 4)));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    bool seen = false;
    WhenModalDialog<CNewMsSecurityDlg>([&](CNewMsSecurityDlg& d) {
        seen = true;
        EXPECT_TRUE(d.m_bExisting);
        EXPECT_EQ(d.m_database.m_strFolder, m_folder.Path());
        EXPECT_EQ(d.m_database.m_current, Daily());
        EXPECT_EQ(d.m_database.GetRowCount(), 4) << "the editor reads the security's rows";
        Shot(&d, QStringLiteral("edit-data"));
        // A close typed into the last row and saved: the chart follows.
        d.StoreCellText(3, MsClose, QStringLiteral("150.5"));
        EXPECT_TRUE(d.Save()) << d.m_database.m_strError.toStdString();
        d.reject();
    });
    frame->View()->OnEditData();
    EXPECT_TRUE(seen);
    const CPlotSeries& price = frame->View()->m_plot.m_series[0];
    ASSERT_EQ(price.m_nBarCount, 4);
    EXPECT_FLOAT_EQ(price.m_bars[3].close, 150.5f);
    EXPECT_FLOAT_EQ(price.m_points[3].value, 150.5f);
}

TEST_F(MetaStockChart, TheViewAsksTheSettingsStoreWhereItsLifeNeedsIt)
{
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 3, 4), 4)));
    m_folder.Write(QStringLiteral("F2.DAT"),
                   DataFile(kIntradayMask, {IntradayRow(QDate(2024, 3, 11), QTime(10, 5), 10)}));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_store.m_calls, (std::vector<std::string>{"LoadSettings", "LoadChartObjects", "AnchorChartObjects"}));

    // Another security of the list: this one's settings saved, the other's read.
    m_store.m_calls.clear();
    CComboBoxAuto* list = frame->SecuritiesCombo();
    PickChoice(list, list->itemText(1));
    EXPECT_EQ(m_store.m_calls, (std::vector<std::string>{"SaveSettings", "LoadSettings", "LoadChartObjects",
                                                         "AnchorChartObjects"}));
    EXPECT_EQ(frame->View()->m_sourceRecord, FiveMinutes());
    EXPECT_EQ(App().m_masterRecord, FiveMinutes()) << "the next window opens on it";
    EXPECT_EQ(frame->View()->Caption(), QStringLiteral("Nordal Energy (Intraday 5 min)"));

    m_store.m_calls.clear();
    frame->close();
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ChildFrames().isEmpty();
    }));
    EXPECT_EQ(m_store.m_calls, std::vector<std::string>{"SaveSettings"});
}

TEST_F(MetaStockChart, RendersOfA250DayDailyFileDailyAndWeekly)
{
    m_store.m_bNewChartSettings = true;
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2023, 6, 1), 250)));
    CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), Daily());
    ASSERT_NE(frame, nullptr);
    frame->show();
    CChartView& view = *frame->View();
    ASSERT_EQ(view.m_plot.m_series[0].m_nBarCount, 250);
    PumpEvents();
    EXPECT_TRUE(view.ScrollBar()->isVisible());
    Shot(frame, QStringLiteral("chart-daily"));

    view.m_plot.SetCompression('W', 0);
    view.SetCompression(-1);
    EXPECT_EQ(view.Caption(), QStringLiteral("Brenvik Shipyards (Weekly from Daily)"));
    EXPECT_GE(view.m_plot.m_series[0].m_nBarCount, 50);
    EXPECT_LE(view.m_plot.m_series[0].m_nBarCount, 52);
    PumpEvents();
    Shot(frame, QStringLiteral("chart-weekly"));
}
