// "CHART" windows over a MetaStock folder the suite writes byte by byte:
// the security list of EMASTER and XMASTER, one bar per data row, the
// caption by period, the change of period and back, a file cut short, the
// rows a security editor saved, the editor itself and what the view asks of
// the settings store. Renders of a 250-day daily file, daily and weekly, and
// of three daily bars scaled to what the chart shows.
#include "support/ChartFixture.h"

#include "app/ShellMessages.h"
#include "controls/ColorRef.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ListCtrlEx.h"
#include "metastock/MsDatabase.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/automation/OleDate.h"
#include "tests/metastock/support/MsFixtures.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include <optional>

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

// A chart of three daily bars with Auto Y-scaling ticked, opened as a trader
// opens it (Charts > Open MetaStock Data..., the row, OK): every candle is
// drawn whole inside the price pane, its wick from high to low. The scale
// held the closes only (102.00 to 105.60 here) and the wicks ran out of the
// pane at its top and bottom.
TEST_F(MetaStockChart, AutoYScalingHoldsEveryBarOfAFewBars)
{
    const std::vector<Row> rows = {DailyRow(QDate(2024, 1, 8), 103, 106.5f, 100.5f, 102.4f, 1000),
                                   DailyRow(QDate(2024, 1, 9), 102.4f, 107, 101, 105.3f, 1200),
                                   DailyRow(QDate(2024, 1, 10), 105.3f, 108.2f, 99.6f, 104, 900)};
    m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, rows));
    AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_folder.Path());
    // A chart never stored: candles, the whole data in view.
    m_store.m_bNewChartSettings = true;

    bool chosen = false;
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
        auto* list = DialogCtl<CListCtrlEx>(load, MsDialogIds::kLoadList);
        if (!list || list->GetItemCount() == 0 || list->GetItemText(0, 2) != QLatin1String("BRVK")) {
            ADD_FAILURE() << "BRVK is not the first row";
            load.reject();
            return;
        }
        ClickListRow(list, 0);
        chosen = true;
        ClickControl(DialogCtl<QPushButton>(load, MsDialogIds::kOk));
    });
    const qsizetype before = ChildFrames().size();
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(),
                                             {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return chosen && !QApplication::activeModalWidget(); }));
    ASSERT_GT(ChildFrames().size(), before);
    auto* frame = qobject_cast<CHistoryChartFrame*>(ChildFrames().back());
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    CPlot& plot = view.m_plot;
    ASSERT_TRUE(PumpUntil([&] { return plot.isVisible() && plot.width() > 200 && plot.height() > 200; }));
    ASSERT_EQ(plot.m_series[0].m_nBarCount, 3);

    // Auto Y-scaling ticked in the plot's menu, over an empty spot of the
    // price pane.
    CPlotPane& pane = plot.m_panes[0];
    std::optional<QPoint> empty;
    for (int y = 1; y < plot.height() - 1 && !empty; y += 2)
        for (int x = 1; x < plot.width() - 1 && !empty; x += 2) {
            int hitPane = -1, index = -1;
            int32_t t = 0;
            double v = 0;
            if (view.HitTest(QPoint(x, y), hitPane, index, t, v) == ChartHit::HitPane && hitPane == 0)
                empty = QPoint(x, y);
        }
    ASSERT_TRUE(empty.has_value());
    if (!pane.m_bAutoScaleY) {
        const realinput::MenuResult r = realinput::RightClickAndChoose(&plot, *empty, {QStringLiteral("Auto Y-scaling")});
        ASSERT_TRUE(r.chosen) << r.why.toStdString() << " " << r.texts.join(u'|').toStdString();
    }
    ASSERT_TRUE(pane.m_bAutoScaleY);

    // The candles as drawn: in the column of each bar's wick (its longest
    // run of its colour), the rows run from its high to its low, clear of
    // the pane's top and bottom.
    const QImage picture = plot.grab().toImage();
    Shot(frame, QStringLiteral("metastock_three_bars_auto_y"));
    const Edges area = pane.m_rcPlot;
    const CPlotSeries& price = plot.m_series[0];
    for (int32_t i = 0; i < price.m_nBarCount; ++i) {
        const BAR& b = price.m_bars[i];
        EXPECT_LT(pane.m_fDispMin, b.low) << "bar " << i;
        EXPECT_GT(pane.m_fDispMax, b.high) << "bar " << i;
        const COLORREF ref = b.close > b.open ? price.m_crUp : b.close < b.open ? price.m_crDown : price.m_crLine;
        const QColor colour = ColorFromRef(ref == kAutomaticColour ? price.m_crLine : ref);
        const int left = plot.ValueToPoint(0, b.start, b.high).x();
        const int right = plot.ValueToPoint(0, b.start + 1, b.high).x();
        int top = INT_MAX, bottom = INT_MIN;
        for (int x = std::max(left, int(area.left) + 1); x < std::min(right, int(area.right)); ++x) {
            int from = INT_MAX, to = INT_MIN;
            for (int y = area.top; y <= area.bottom; ++y)
                if (QColor(picture.pixel(x, y)) == colour) {
                    from = std::min(from, y);
                    to = std::max(to, y);
                }
            if (from != INT_MAX && (top == INT_MAX || to - from > bottom - top)) {
                top = from;
                bottom = to;
            }
        }
        ASSERT_NE(top, INT_MAX) << "bar " << i << " not drawn in columns " << left << ".." << right;
        const int high = plot.ValueToPoint(0, b.start, b.high).y();
        const int low = plot.ValueToPoint(0, b.start, b.low).y();
        EXPECT_GT(top, area.top + 1) << "bar " << i << ": its wick runs into the pane's top";
        EXPECT_LT(bottom, area.bottom - 1) << "bar " << i << ": its wick runs into the pane's bottom";
        EXPECT_LE(std::abs(top - high), 1) << "bar " << i << ": drawn from row " << top << ", its high at " << high;
        EXPECT_LE(std::abs(bottom - low), 1) << "bar " << i << ": drawn to row " << bottom << ", its low at " << low;
    }
}
