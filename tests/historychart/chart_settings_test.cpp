// The settings tree of history charts in a temporary profile: what a chart
// never stored shows, the round trip of panes, legends, indicators with
// their parameters and lines, templates and flags, the raw values as the
// profile holds them, the keys chosen by the kind of chart; then the chart
// objects: kept per security and exchange session, anchored on the bars of
// their dates.
#include "support/ChartFixture.h"

#include "app/AppSettings.h"
#include "charts/IndicatorRecords.h"
#include "core/DateTimeText.h"
#include "controls/ComboBoxAuto.h"
#include "historychart/ChartSettingsStore.h"
#include "platform/automation/OleDate.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/metastock/support/MsFixtures.h"
#include "tests/support/ModalDialog.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

using namespace chartfix;

// The directory records and the data files share this mask, so the columns announced in EMASTER
// match those written to the DAT files.
constexpr uint8_t kDailyMask = 0x3F;

// The file number ties a directory record to its data: 1 belongs to F1.DAT and 2 to F2.DAT in
// SetUp.
msfix::Security Sec(int file, const char* symbol, const char* name)
{
    msfix::Security s;
    s.fileNumber = file;
    s.symbol = symbol;
    s.name = name;
    s.interval = 'D';
    s.mask = kDailyMask;
    return s;
}

const QString kBrvkKey = QStringLiteral("Documents\\CHART\\BRVK");

// The history charts' own store, over the shell's temporary profile.
class ChartSettings : public CChartFixture {
protected:
    // The profile store is put in after the base fixture's own setup and before Start, so every
    // chart of these tests reads and writes the temporary profile. BRVK gets 100 daily bars from
    // Monday 8 January 2024, a count the date tests rely on.
    void SetUp() override
    {
        CChartFixture::SetUp();
        SetChartSettingsStore(&ProfileChartSettingsStore());
        ASSERT_TRUE(Start());
        m_brvk = Sec(1, "BRVK", "Brenvik Shipyards");
        m_nrdl = Sec(2, "NRDL", "Nordal Energy");
        m_folder.Write(QStringLiteral("EMASTER"),
                       msfix::DirectoryFile(192, {msfix::EMasterRecord(m_brvk, m_brvk.name),
                                                  msfix::EMasterRecord(m_nrdl, m_nrdl.name)}));
        m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 1, 8), 100)));
        m_folder.Write(QStringLiteral("F2.DAT"), DataFile(kDailyMask, DailyRows(QDate(2024, 1, 8), 20)));
    }
    master_record Brvk() const { return NormalizeEMasterRecord(0, msfix::EMasterRecord(m_brvk, m_brvk.name)); }
    // ASSERT macros need a void function, so a missing frame is only recorded here and null
    // returned; callers assert on the view before using it.
    CChartView* Open(const master_record& record)
    {
        CHistoryChartFrame* frame = OpenMetaStock(m_folder.Path(), record);
        EXPECT_NE(frame, nullptr);
        return frame ? frame->View() : nullptr;
    }
    CChartView* Open() { return Open(Brvk()); }
    // Closes every chart window; their views save as they go.
    void CloseAll()
    {
        // Closing only schedules the deletion of the windows. Deferred deletes are sent by hand
        // until no child frame is left, so the profile may be read straight afterwards. Pointers
        // to views, plots and indicators taken earlier are dead by then.
        for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
            w->close();
        PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ChildFrames().isEmpty();
        });
    }
    // The odd default makes a value that was never written show up in a failed comparison, where 0
    // or -1 could pass for a stored one.
    int Int(const QString& section, const char* name, int def = -12345) const
    {
        return AppProfile()->GetProfileInt(section, QLatin1String(name), def);
    }

    msfix::Security m_brvk, m_nrdl;
    Folder m_folder;
};

TEST_F(ChartSettings, AChartNeverStoredShowsOnePaneOfCandlesticks)
{
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPlot& plot = view->m_plot;
    EXPECT_EQ(view->PanesInUse(), QList<int>{0});
    EXPECT_TRUE(plot.m_panes[0].m_bGradientFill);
    EXPECT_FALSE(plot.m_panes[0].m_bGrid);
    EXPECT_EQ(view->m_nStatusBar, 0);
    EXPECT_EQ(plot.m_series[0].m_nBarStyle, 3);
    EXPECT_TRUE(plot.m_series[0].m_bTrackLast);
    EXPECT_EQ(view->GetLoadKey(), kBrvkKey);
    EXPECT_EQ(view->GetSaveKey(), kBrvkKey);
    Shot(view->Frame(), QStringLiteral("settings_new_chart"));
    // What the tree itself gives, before the view fits periods and heights.
    view->DeleteAllIndicators();
    // Reading the tree a second time shows its bare defaults, since opening the window has already
    // adjusted the scale and the heights.
    view->ReadSettingsTree();
    EXPECT_EQ(view->PanesInUse(), QList<int>{0});
    EXPECT_EQ(plot.m_panes[0].m_nHeightWeight, 700);
    EXPECT_EQ(view->m_nScaleX, 3);
    EXPECT_EQ(view->m_nCompression, 3);
    EXPECT_EQ(view->m_nRightBarrier, 60);
}

// The changes cover one field or more of each group the tree stores, many of them set away from a
// new chart's values, such as bar style 2 instead of 3 or the grid switched on. A field that was
// dropped on saving or loading would then come back as its default.
TEST_F(ChartSettings, PanesIndicatorsTemplatesAndFlagsComeBackFieldByField)
{
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    CPlot& plot = view->m_plot;
    // Pane 1: an RSI with a changed level and period, and a momentum.
    CPlotIndicator* rsi = view->AddIndicator(-1, IND_RSI, true);
    ASSERT_NE(rsi, nullptr);
    // The pane is chosen by AddIndicator when -1 is passed, so its number is read back and used
    // for the profile keys as well.
    const int pane = rsi->m_nPane;
    CChartView::IndicatorParams(rsi).Level1 = 70.0f;
    CChartView::IndicatorParams(rsi).Periods1 = 21;
    CChartView::IndicatorParams(rsi).Deviations = 2.5;
    rsi->m_lines[0]->m_crLine = RGB(1, 2, 3);
    rsi->m_lines[0]->m_nPenStyle = 2;
    rsi->m_lines[0]->m_nPenWidth = 3;
    ASSERT_NE(view->AddIndicator(pane, IND_MOM, false), nullptr);
    // A stop and reversal in the price pane with its own acceleration.
    CPlotIndicator* sar = view->AddIndicator(0, IND_SAR, false);
    ASSERT_NE(sar, nullptr);
    CChartView::IndicatorParams(sar).InitialStep = 0.03;
    CChartView::IndicatorParams(sar).MaximumStep = 0.25;
    sar->SetVisible(false);
    plot.m_panes[pane].m_bGrid = true;
    plot.m_panes[pane].m_crBackground = RGB(250, 250, 240);
    plot.m_panes[pane].m_legend.m_bRight = true;
    // The four numbers are edges, not a position with a size: the right edge is expected back as
    // 40 and the bottom as 20.
    plot.m_panes[pane].m_legend.m_rect = Edges(10, 5, 40, 20);
    plot.m_series[0].m_nBarStyle = 2;
    view->m_markerTemplate.m_crColor = RGB(200, 0, 0);
    view->m_trendlineTemplate.m_nOrder = 3;
    view->m_nTimeMarkerSnapToBars = 1;
    view->m_nPaneAutoApply = 0;
    view->m_nLeftAxis = 1;
    view->m_nStatusBar = 1;
    view->m_nOptionsPage = 5;
    // Copied now because CloseAll destroys the view and its plot with it.
    const int32_t secondHeight = plot.m_panes[1].m_nHeightWeight;
    CloseAll();

    // The profile holds floats as their bits and ends the lists with -1.
    const QString paneKey = kBrvkKey + QStringLiteral("\\Pane%1").arg(pane);
    // 70.0f has the bits 0x428C0000, which read as an integer are 1116471296.
    EXPECT_EQ(Int(paneKey + QStringLiteral("\\Indicator0"), "Level1"), 1116471296);
    // With two indicators in the pane, positions 2 to 7 each carry the end mark: a short list is
    // filled up to eight positions.
    for (int j = 2; j < 8; ++j)
        EXPECT_EQ(Int(paneKey + QStringLiteral("\\Indicator%1").arg(j), "IndID"), -1) << j;
    EXPECT_EQ(Int(kBrvkKey, "VolumePaneHeight"), secondHeight);
    // The options page is kept once for all charts, under "Charts" and not under the security's
    // key.
    EXPECT_EQ(Int(QStringLiteral("Charts"), "OptionsPage"), 5);

    CChartView* again = Open();
    ASSERT_NE(again, nullptr);
    const CPlot& p = again->m_plot;
    EXPECT_EQ(again->PanesInUse(), (QList<int>{0, pane}));
    ASSERT_EQ(p.m_panes[pane].m_indicators.size(), 2);
    CPlotIndicator* rsi2 = p.m_panes[pane].m_indicators[0];
    EXPECT_EQ(rsi2->m_nIndicatorId, IND_RSI);
    EXPECT_EQ(p.m_panes[pane].m_indicators[1]->m_nIndicatorId, IND_MOM);
    EXPECT_FLOAT_EQ(CChartView::IndicatorParams(rsi2).Level1, 70.0f);
    EXPECT_EQ(CChartView::IndicatorParams(rsi2).Periods1, 21);
    // 2.5 has an exact binary form even as a float and must come back unchanged. 0.03 has none, so
    // the steps below are compared with a tolerance.
    EXPECT_DOUBLE_EQ(CChartView::IndicatorParams(rsi2).Deviations, 2.5);
    EXPECT_EQ(rsi2->m_lines[0]->m_crLine, RGB(1, 2, 3));
    EXPECT_EQ(rsi2->m_lines[0]->m_nPenStyle, 2);
    EXPECT_EQ(rsi2->m_lines[0]->m_nPenWidth, 3);
    ASSERT_EQ(p.m_panes[0].m_indicators.size(), 1);
    CPlotIndicator* sar2 = p.m_panes[0].m_indicators[0];
    EXPECT_NEAR(CChartView::IndicatorParams(sar2).InitialStep, 0.03, 1e-7);
    EXPECT_NEAR(CChartView::IndicatorParams(sar2).MaximumStep, 0.25, 1e-7);
    EXPECT_FALSE(sar2->m_bVisible);
    EXPECT_TRUE(p.m_panes[pane].m_bGrid);
    EXPECT_EQ(p.m_panes[pane].m_crBackground, RGB(250, 250, 240));
    EXPECT_TRUE(p.m_panes[pane].m_legend.m_bRight);
    EXPECT_EQ(p.m_panes[pane].m_legend.m_rect.right, 40);
    EXPECT_EQ(p.m_panes[pane].m_legend.m_rect.bottom, 20);
    EXPECT_EQ(p.m_series[0].m_nBarStyle, 2);
    EXPECT_EQ(again->m_markerTemplate.m_crColor, RGB(200, 0, 0));
    EXPECT_EQ(again->m_trendlineTemplate.m_nOrder, 3);
    EXPECT_EQ(again->m_nTimeMarkerSnapToBars, 1);
    EXPECT_EQ(again->m_nPaneAutoApply, 0);
    EXPECT_EQ(again->m_nLeftAxis, 1);
    EXPECT_EQ(again->m_nStatusBar, 1);
    EXPECT_EQ(again->m_nOptionsPage, 5);
    Shot(again->Frame(), QStringLiteral("settings_round_trip"));
}

// The profile is written by hand before the window opens, which allows states that adding
// indicators one after the other would not easily give: a gap between panes, a list longer than
// eight and an entry behind the end mark.
TEST_F(ChartSettings, PanesComeBackWhereTheyWereWithTheirIndicatorsAndAverageHeights)
{
    // Panes 0 and 2 in use, pane 1 not; pane 2 with nine indicators.
    const QString pane2 = kBrvkKey + QStringLiteral("\\Pane2");
    CProfile& profile = *AppProfile();
    // A height the reader is expected to ignore: pane 1 is not in use, and panes 2 and 3 get 350
    // each, half of the price pane's 700.
    profile.WriteProfileInt(kBrvkKey, QStringLiteral("VolumePaneHeight"), 123);
    profile.WriteProfileInt(pane2, QStringLiteral("Visible"), 1);
    profile.WriteProfileInt(pane2, QStringLiteral("Grid"), 1);
    profile.WriteProfileInt(kBrvkKey + QStringLiteral("\\Pane3"), QStringLiteral("Visible"), 1);
    for (int j = 0; j < 9; ++j)
        profile.WriteProfileInt(pane2 + QStringLiteral("\\Indicator%1").arg(j), QStringLiteral("IndID"), IND_MOM);
    profile.WriteProfileInt(pane2 + QStringLiteral("\\Indicator9"), QStringLiteral("IndID"), -1);
    // This entry lies behind the end mark at position 9. If it were read, the pane would hold ten
    // indicators instead of nine.
    profile.WriteProfileInt(pane2 + QStringLiteral("\\Indicator10"), QStringLiteral("IndID"), IND_RSI);

    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    view->DeleteAllIndicators();
    view->ReadSettingsTree();
    const CPlot& p = view->m_plot;
    EXPECT_EQ(view->PanesInUse(), (QList<int>{0, 2, 3}));
    EXPECT_FALSE(p.m_panes[1].m_bInUse);
    EXPECT_TRUE(p.m_panes[2].m_bGrid);
    EXPECT_EQ(p.m_panes[2].m_indicators.size(), 9) << "the end mark stops the list";
    EXPECT_EQ(p.m_panes[0].m_nHeightWeight, 700) << "not the stored second pane's height";
    EXPECT_EQ(p.m_panes[2].m_nHeightWeight, 350);
    EXPECT_EQ(p.m_panes[3].m_nHeightWeight, 350);
    // The time axis belongs to the lowest pane in use, here pane 3.
    EXPECT_TRUE(p.m_panes[3].m_bTimeAxis);
    EXPECT_FALSE(p.m_panes[2].m_bTimeAxis);

    // Written back: nine positions, then the end mark.
    CloseAll();
    EXPECT_EQ(Int(pane2 + QStringLiteral("\\Indicator8"), "IndID"), IND_MOM);
    EXPECT_EQ(Int(pane2 + QStringLiteral("\\Indicator9"), "IndID"), -1);
    // An unused pane is stored as not visible, so a pane that was once in use does not come back.
    EXPECT_EQ(Int(kBrvkKey + QStringLiteral("\\Pane1"), "Visible"), 0);
}

TEST_F(ChartSettings, AShorterListOfIndicatorsLeavesNoneOfTheLongerOneBehind)
{
    // Ten averages saved, eight of them removed and saved again: the next
    // window opens with the two left, from position 8 on nothing is kept.
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(view->AddIndicator(0, IND_MA, false), nullptr) << i;
    const QString pane0 = kBrvkKey + QStringLiteral("\\Pane0");
    CloseAll();
    // These two checks secure the starting point: without stored entries from position 8 on, the
    // later check that they are gone would prove nothing.
    ASSERT_EQ(Int(pane0 + QStringLiteral("\\Indicator9"), "IndID"), IND_MA);
    ASSERT_EQ(Int(pane0 + QStringLiteral("\\Indicator10"), "IndID"), -1);

    view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CountPaneIndicators(0), 10);
    // Position 0 is removed each time because the remaining indicators move up: ten less eight
    // leaves two.
    for (int i = 0; i < 8; ++i)
        view->RemoveIndicator(view->GetPaneIndicator(0, 0), false);
    ASSERT_EQ(view->CountPaneIndicators(0), 2);
    CloseAll();
    // Positions 2 to 7 are overwritten with the end mark, while the sections from 8 to 10 must be
    // gone altogether, the former end mark at 10 included.
    for (int j = 2; j < 8; ++j)
        EXPECT_EQ(Int(pane0 + QStringLiteral("\\Indicator%1").arg(j), "IndID"), -1) << j;
    for (int j = 8; j <= 10; ++j)
        EXPECT_FALSE(AppProfile()->HasSection(pane0 + QStringLiteral("\\Indicator%1").arg(j))) << j;

    // Opening again proves that the reader agrees with what the profile was seen to hold.
    view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CountPaneIndicators(0), 2);
}

// Both kinds of line sit in the pane's marker list and differ only in m_bUserMarker. The indicator
// brings its level lines along when it is loaded, so saving them as the user's too would bring
// them back twice.
TEST_F(ChartSettings, LevelLinesOfAPriceIndicatorComeBackWithItNotAsTheUsersLines)
{
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->AddMarker(0, 125.0), 0);
    CPlotIndicator* rsi = view->AddIndicator(0, IND_RSI, false);
    ASSERT_NE(rsi, nullptr);
    ASSERT_FALSE(rsi->m_levels.isEmpty());
    // The count is taken while the indicator still exists. It is known not to be 0, so the
    // comparison at the end cannot pass on an empty list.
    const qsizetype levels = rsi->m_levels.size();
    CloseAll();

    CChartView* again = Open();
    ASSERT_NE(again, nullptr);
    int user = 0, other = 0;
    for (const CPlotMarker& m : again->m_plot.m_panes[0].m_markers) {
        // Entries not in use stay in the array and have to be passed over.
        if (m.m_bInUse)
            ++(m.m_bUserMarker ? user : other);
    }
    EXPECT_EQ(user, 1);
    EXPECT_EQ(other, levels);
}

TEST_F(ChartSettings, ASymbolWithoutTextUsesTheKindsOwnKey)
{
    master_record record = Brvk();
    // Clearing the whole field leaves a symbol without characters, so the settings name is empty
    // and the key ends at "Documents\\CHART" without a further part.
    std::memset(record.symbol, 0, sizeof record.symbol);
    CChartView* view = Open(record);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSettingsName(), QString());
    EXPECT_EQ(view->GetSaveKey(), QStringLiteral("Documents\\CHART"));
    // Any value but the default of 3 will do; it proves that the chart really saves under the
    // shared key.
    view->m_nScaleX = 5;
    CloseAll();
    EXPECT_EQ(Int(QStringLiteral("Documents\\CHART"), "ScaleX"), 5);
}

// --- Dates of chart objects ------------------------------------------------------------------------------------------

double Ole(const QDateTime& t)
{
    double days = 0;
    const QDate d = t.date();
    const QTime c = t.time();
    EXPECT_TRUE(OleDateFromParts(DateParts{d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second()}, days));
    return days;
}

// A date on a bar gives that bar's index, one before the first bar gives 0, and one beyond the
// last gives the bar count plus the whole periods passed since.
TEST_F(ChartSettings, TimeMarkerDatesAnchorOnTheBarsOrBeyondThem)
{
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPlotSeries& price = view->m_plot.m_series[0];
    ASSERT_EQ(price.m_nBarCount, 100);
    const QDateTime last = CChartView::DateOf(price.m_bars[99].date, price.m_bars[99].dateStatus);
    const QDateTime first = CChartView::DateOf(price.m_bars[0].date, price.m_bars[0].dateStatus);
    const double tenDaysOn = Ole(last.addDays(10));

    // The 100 bars end at index 99; ten calendar days further on give 100 + 10 = 110, weekends
    // counted like other days.
    EXPECT_EQ(view->DateToTime(tenDaysOn, OleDateValid), 110);
    EXPECT_EQ(view->DateToTime(Ole(first.addDays(-3)), OleDateValid), 0);
    EXPECT_EQ(view->DateToTime(price.m_bars[40].date, OleDateValid), 40);
    // The status outweighs the value: the same date marked invalid gives 0.
    EXPECT_EQ(view->DateToTime(tenDaysOn, OleDateInvalid), 0);

    // Weekly bars: ten days are one whole week past the last bar.
    view->m_plot.SetCompression('W', 0);
    view->SetCompression(-1);
    // Count and bars are read after the change to weeks, as the 100 daily bars no longer apply.
    // Ten days hold one whole week, and the three left over are dropped.
    const int32_t weeks = view->m_plot.m_series[0].m_nBarCount;
    const CPlotSeries& weekly = view->m_plot.m_series[0];
    const double tenDaysAfterWeek = Ole(
        CChartView::DateOf(weekly.m_bars[weeks - 1].date, weekly.m_bars[weeks - 1].dateStatus).addDays(10));
    EXPECT_EQ(view->DateToTime(tenDaysAfterWeek, OleDateValid), weeks + 1);
}

TEST_F(ChartSettings, TradesChartDatesAnchorAtLocalSeconds)
{
    // The zone must stay pinned while dates are converted. Moscow is three hours ahead of UTC, so
    // taking noon for UTC would miss the expected value by 10800 seconds.
    PinnedTimeZone tz{"Europe/Moscow"};
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    view->m_plot.SetCompression('X', 0);
    const QDateTime noon(QDate(2026, 12, 10), QTime(12, 0));
    // On a trades chart the position is the number of seconds since 1970, not the index of a bar.
    EXPECT_EQ(view->DateToTime(Ole(noon), OleDateValid), int32_t(noon.toSecsSinceEpoch()));
    // Day 0 of OLE dates is 30 December 1899, which would be a negative number of seconds; the
    // result is 0 instead.
    EXPECT_EQ(view->DateToTime(0.0, OleDateValid), 0);
}

TEST_F(ChartSettings, AStoredDateOfAnyOtherLengthThanEightBytesReadsAsMissing)
{
    // Time marker 0 with a seven-byte date, marker 1 with a whole one.
    const QString group = kBrvkKey + QStringLiteral("\\TimeMarkers\\");
    CProfile& profile = *AppProfile();
    const QDateTime when(QDate(2024, 2, 1), QTime(0, 0));
    QByteArray whole(8, '\0');
    // The profile holds a date as the eight bytes of a double in little-endian order, whatever the
    // machine's own order is.
    qToLittleEndian<double>(Ole(when), whole.data());
    for (int i = 0; i < 2; ++i)
        profile.WriteProfileInt(group + QString::number(i), QStringLiteral("InUse"), 1);
    // Both markers are flagged as in use, so only the length of the date tells them apart.
    profile.WriteProfileBinary(group + QStringLiteral("0"), QStringLiteral("OleTime"), whole.left(7));
    profile.WriteProfileBinary(group + QStringLiteral("1"), QStringLiteral("OleTime"), whole);

    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPlotTimeMarker& cut = view->m_plot.m_timeMarkers[0];
    const CPlotTimeMarker& kept = view->m_plot.m_timeMarkers[1];
    EXPECT_TRUE(cut.m_bInUse);
    // The missing date falls back to second 0 of 1970 rather than removing the marker. That lies
    // before the bars of 2024, hence position 0.
    EXPECT_DOUBLE_EQ(cut.m_dDate, ToOleDate(QDateTime::fromSecsSinceEpoch(0)));
    EXPECT_EQ(cut.m_nTime, 0) << "before the first bar";
    EXPECT_DOUBLE_EQ(kept.m_dDate, Ole(when));
    // The marker stands on the first bar at or after its date. 1 February 2024 is a Thursday, so
    // nothing is added; a Saturday would add 8 - 6 = 2 days and a Sunday one, both reaching
    // Monday.
    EXPECT_EQ(CChartView::DateOf(view->m_plot.m_series[0].m_bars[kept.m_nTime].date, 0).date(), when.date().addDays(
                  when.date().dayOfWeek() > 5 ? 8 - when.date().dayOfWeek() : 0));
    EXPECT_FALSE(view->m_plot.m_timeMarkers[2].m_bInUse);
}

TEST_F(ChartSettings, ChartObjectsOfDatesNoCalendarHoldsAreLeftOut)
{
    // A damaged profile: time markers and trend lines whose dates are not
    // a number, infinite, or far beyond the calendar; one sound of each.
    const QString markers = kBrvkKey + QStringLiteral("\\TimeMarkers\\");
    const QString lines = kBrvkKey + QStringLiteral("\\Trendlines\\");
    CProfile& profile = *AppProfile();
    const double sound = Ole(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // OLE dates end with the year 9999 at 2958465, so even 3e6, a harmless looking number, lies
    // beyond the calendar.
    const double damaged[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e18, 3e6};
    auto bytes = [](double value) {
        QByteArray b(8, '\0');
        qToLittleEndian<double>(value, b.data());
        return b;
    };
    int i = 0;
    for (double date : damaged) {
        // Marker and trend line of the same number share one damaged date. The line's second end
        // is sound, so a single bad end must be enough to leave the line out.
        for (const QString& group : {markers, lines}) {
            profile.WriteProfileInt(group + QString::number(i), QStringLiteral("InUse"), 1);
            profile.WriteProfileBinary(group + QString::number(i), group == markers ? QStringLiteral("OleTime")
                                                                                    : QStringLiteral("OleTime1"),
                                       bytes(date));
            if (group == lines)
                profile.WriteProfileBinary(group + QString::number(i), QStringLiteral("OleTime2"), bytes(sound));
        }
        ++i;
    }
    // By now i is 6, the position after the six damaged ones. All three names are written to both
    // groups: a marker has its date in OleTime, a line its ends in OleTime1 and OleTime2.
    for (const QString& group : {markers, lines}) {
        profile.WriteProfileInt(group + QString::number(i), QStringLiteral("InUse"), 1);
        for (const char* name : {"OleTime", "OleTime1", "OleTime2"})
            profile.WriteProfileBinary(group + QString::number(i), QLatin1String(name), bytes(sound));
    }
    CChartView* view = Open();
    ASSERT_NE(view, nullptr);
    const CPlot& plot = view->m_plot;
    // The damaged entries were stored as in use, so a cleared flag means that loading rejected
    // them and did not merely move them to the first bar.
    for (int k = 0; k < i; ++k) {
        EXPECT_FALSE(plot.m_timeMarkers[k].m_bInUse) << k;
        EXPECT_FALSE(plot.m_panes[0].m_trendlines[k].m_bInUse) << k;
    }
    EXPECT_TRUE(plot.m_timeMarkers[i].m_bInUse);
    EXPECT_TRUE(plot.m_panes[0].m_trendlines[i].m_bInUse);
    EXPECT_GT(plot.m_timeMarkers[i].m_nTime, 0);
    // Called directly with a valid status, the conversion has to judge the number itself and
    // answer 0.
    for (double date : damaged)
        EXPECT_EQ(view->DateToTime(date, OleDateValid), 0);
    view->m_plot.SetCompression('X', 0);
    // The trades chart takes another path, through seconds. Converting a NaN or a number out of
    // range to an integer is undefined in C++, so the range has to be checked before that.
    for (double date : damaged)
        EXPECT_EQ(view->DateToTime(date, OleDateValid), 0);
}

// --- Objects of a trades chart ---------------------------------------------------------------------------------------

class TradesChartObjects : public CChartFixture {
protected:
    // Server, port and session number are what stored chart objects are matched against, so the
    // slot gets fixed values the tests can change one at a time.
    void SetUp() override
    {
        CChartFixture::SetUp();
        SetChartSettingsStore(&ProfileChartSettingsStore());
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        ASSERT_NE(m_s, nullptr);
        m_s->m_strServer = QStringLiteral("gate.example");
        m_s->m_nRemotePort = 7800;
        m_s->m_nSessionID = 41;
        m_s->m_bCurrentDateOnly = 0;
        // Charts load through the start section and save through the document section. Making both
        // the same lets a reopened chart find what the last one stored.
        m_s->m_strStartDocSection = m_s->m_strDocSection;
        AddBoard(*m_s, QStringLiteral("TQBR"));
        AddSecurity(*m_s, QStringLiteral("TQBR"), QStringLiteral("BRVK"), QStringLiteral("Brenvik"));
        AddSecurity(*m_s, QStringLiteral("TQBR"), QStringLiteral("NRDL"), QStringLiteral("Nordal"));
    }
    CHistoryChartFrame* Plot()
    {
        CHistoryChartFrame* frame = OpenPlot(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    static void Choose(CHistoryChartFrame* frame, const QString& code)
    {
        // The entries carry a list of strings whose second one is the security's code. value(1)
        // gives an empty string for a shorter list, so entries without a code are passed over.
        CComboBoxAuto* list = frame->SecuritiesCombo();
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemData(i).toStringList().value(1) == code) {
                PickChoice(list, list->itemText(i));
                return;
            }
        }
        // Reached only if no entry matched, since a hit returns from the loop.
        ADD_FAILURE() << code.toStdString();
    }
    // Draws a marker in pane 0 and one in pane 2, and closes the window.
    void DrawAndClose()
    {
        CHistoryChartFrame* frame = Plot();
        ASSERT_NE(frame, nullptr);
        CChartView* view = frame->View();
        // Only a non-negative index is asked for: when the helper runs again, the chart may
        // already show the marker stored before, and the new one gets a later index.
        ASSERT_GE(view->AddMarker(0, 101.5), 0);
        // Pane 2 has to be taken into use before it can hold a marker.
        ASSERT_NE(view->UsePane(2), nullptr);
        ASSERT_GE(view->AddMarker(2, 7.0), 0);
        frame->close();
        PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ChildFrames().isEmpty();
        });
    }
    // Counts what the user drew and leaves out free entries and the level lines of indicators.
    static int UserMarkers(const CPlotPane& pane)
    {
        int n = 0;
        for (const CPlotMarker& m : pane.m_markers)
            n += m.m_bInUse && m.m_bUserMarker ? 1 : 0;
        return n;
    }

    // Belongs to the application and is only borrowed here; SetUp takes slot 0.
    CRequestSocket* m_s = nullptr;
};

TEST_F(TradesChartObjects, AMarkerSurvivesAChangeOfSecurityAndBack)
{
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView* view = frame->View();
    ASSERT_NE(view->m_pBoundSecurity, nullptr);
    ASSERT_EQ(view->AddMarker(0, 101.5), 0);

    // The window stays open, so the change of security itself must store the objects of the old
    // one and load those of the new one.
    Choose(frame, QStringLiteral("NRDL"));
    EXPECT_EQ(UserMarkers(view->m_plot.m_panes[0]), 0) << "the other security has none";
    Choose(frame, QStringLiteral("BRVK"));
    EXPECT_EQ(UserMarkers(view->m_plot.m_panes[0]), 1);
    EXPECT_FLOAT_EQ(view->m_plot.m_panes[0].m_markers[0].m_fValue, 101.5f);
    // The group of the markers also records the server and the session they were drawn in, which
    // later decides whether they are shown again.
    const QString group = m_s->GetDocumentKey(QStringLiteral("PLOT"), QString(), QStringLiteral("BRVK"))
                          + QStringLiteral("\\Pane0\\Markers");
    EXPECT_EQ(AppProfile()->GetProfileString(group, QStringLiteral("RemoteServer")), QStringLiteral("gate.example"));
    EXPECT_EQ(AppProfile()->GetProfileInt(group, QStringLiteral("SessionID"), 0), 41);
}

TEST_F(TradesChartObjects, ObjectsOfAnotherSessionOrServerAreNotShown)
{
    struct Case {
        const char* what;
        std::function<void(CRequestSocket&)> change;
        int markers;
    };
    // The unchanged session has to come first: each round adds one more marker to those stored for
    // session 41, so only the first finds exactly one. The third case shows that the server's name
    // is compared with regard to letter case.
    const std::vector<Case> cases = {
        {"the same session", [](CRequestSocket&) {}, 1},
        {"another session number", [](CRequestSocket& s) { s.m_nSessionID = 42; }, 0},
        {"the server in other letter case", [](CRequestSocket& s) { s.m_strServer = QStringLiteral("GATE.example"); },
         0},
        {"another port", [](CRequestSocket& s) { s.m_nRemotePort = 7801; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot outlives the round, so the last change is undone before drawing. The new change
        // follows only after the window has closed and its objects carry the original values.
        m_s->m_strServer = QStringLiteral("gate.example");
        m_s->m_nRemotePort = 7800;
        m_s->m_nSessionID = 41;
        DrawAndClose();
        c.change(*m_s);
        CHistoryChartFrame* frame = Plot();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(UserMarkers(frame->View()->m_plot.m_panes[0]), c.markers);
        EXPECT_EQ(UserMarkers(frame->View()->m_plot.m_panes[2]), 0) << "pane 2's are not kept";
        // Nothing of the window's is written over the stored objects.
        m_s->m_bSaveOnClose = 0;
        frame->close();
        PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ChildFrames().isEmpty();
        });
        // Saving is switched on again, as DrawAndClose in the next round depends on it.
        m_s->m_bSaveOnClose = 1;
    }
}

TEST_F(TradesChartObjects, ASlotThatKeepsNothingWritesNothing)
{
    // Set before the chart opens. The save key is then empty while the load key stays, so stored
    // settings can still be read.
    m_s->m_bSaveOnClose = 0;
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View()->GetSaveKey(), QString());
    EXPECT_EQ(frame->View()->GetLoadKey(),
              m_s->GetStartDocumentKey(QStringLiteral("PLOT"), QString(), QStringLiteral("BRVK")));
    // Gives the window something worth saving, so that the missing section at the end is due to
    // the flag and not to an untouched chart.
    frame->View()->AddMarker(0, 5.0);
    frame->close();
    PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ChildFrames().isEmpty();
    });
    const QString key = m_s->GetDocumentKey(QStringLiteral("PLOT"), QString(), QStringLiteral("BRVK"));
    EXPECT_FALSE(AppProfile()->HasSection(key));
}

} // namespace
