// "PLOT" windows over a slot's replicas filled by hand: which trades become
// points, the time bars they make, the session's notices (reload, append,
// reset, reopening), the titles of the price pane, the current-date filter,
// the lists of boards and securities, the caption; then the time axis: zoom
// and right barrier, the scroll bar, zooming at a point, panning, the pane
// heights and splitter, the bottom strip.
#include "support/ChartFixture.h"

#include "controls/ComboBoxAuto.h"
#include "core/iface/MicexCodes.h"
#include "historychart/HistoryBars.h"
#include "plot/PlotTime.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/support/ModalDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>


namespace {

using namespace chartfix;

const QString kTQBR = QStringLiteral("TQBR");
const QString kTQOB = QStringLiteral("TQOB");
const QString kBRVK = QStringLiteral("BRVK");

class TradesChart : public CChartFixture {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        ASSERT_NE(m_s, nullptr);
        m_s->m_strCaption = QStringLiteral("Demo");
        m_s->m_bCurrentDateOnly = 0;   // the trades are of a day gone by
        AddBoard(*m_s, kTQBR);
        AddBoard(*m_s, kTQOB);
        m_brvk = AddSecurity(*m_s, kTQBR, kBRVK, QStringLiteral("Brenvik_Shipyards"));
        AddSecurity(*m_s, kTQBR, QStringLiteral("NRDL"), QStringLiteral("Nordal"), 2, 0);
        AddSecurity(*m_s, kTQOB, QStringLiteral("BRVK01"), QStringLiteral("Brenvik 2031"), 3);
    }
    int64_t T(int hour, int minute, int second) const { return LocalSeconds(m_day, hour, minute, second); }
    CHistoryChartFrame* Plot()
    {
        CHistoryChartFrame* frame = OpenPlot(kTQBR, kBRVK);
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    static const CPlotSeries& Price(CHistoryChartFrame* frame) { return frame->View()->m_plot.m_series[0]; }
    // Dark pixels under the price pane's time ticks: the labels' ink.
    static int TimeAxisInk(CHistoryChartFrame* frame)
    {
        CPlot& plot = frame->View()->m_plot;
        const QImage image = plot.grab().toImage();
        const CPlotPane& pane = plot.m_panes[0];
        int n = 0;
        for (int y = pane.m_rcPlot.bottom + 5; y < std::min(pane.m_rcInner.bottom, image.height()); ++y)
            for (int x = pane.m_rcPlot.left; x < pane.m_rcPlot.right; ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }
    // Dark pixels beside the price pane, left and right of its plot, in its
    // rows: the value axes' labels.
    static int ValueAxisInk(CHistoryChartFrame* frame)
    {
        CPlot& plot = frame->View()->m_plot;
        const QImage image = plot.grab().toImage();
        const CPlotPane& pane = plot.m_panes[0];
        int n = 0;
        for (int y = pane.m_rcPlot.top + 1; y < std::min(pane.m_rcPlot.bottom, image.height()); ++y) {
            for (int x = pane.m_rcInner.left; x < pane.m_rcPlot.left - 5; ++x)
                n += qGray(image.pixel(x, y)) < 128;
            for (int x = pane.m_rcPlot.right + 5; x < std::min(pane.m_rcInner.right, image.width()); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        }
        return n;
    }
    static float Volume(const CPlotSeries& s)
    {
        float sum = 0;
        for (int32_t i = 0; i < s.m_nBarCount; ++i)
            sum += s.m_bars[i].weightSum;
        return sum;
    }

    PinnedTimeZone m_tz{"Europe/Moscow"};
    QDate m_day{2024, 3, 11};
    CRequestSocket* m_s = nullptr;
    CLSecurity* m_brvk = nullptr;
};

} // namespace

TEST_F(TradesChart, OnlyTradesOfItsSecurityWithRisingNumbersBecomePoints)
{
    struct Trade {
        int64_t number;
        uint8_t kind;
        const char* board;
        const char* code;
        bool taken;
    };
    const Trade trades[] = {
        {1, 'T', "TQBR", "BRVK", true},       {2, 'N', "TQBR", "BRVK", false},   {3, 't', "TQBR", "BRVK", true},
        {4, 0, "TQBR", "BRVK", true},         {5, 'T', "TQBR", "NRDL", false},   {6, 'T', "TQOB", "BRVK", false},
        {7, 'T', "TQBR", "BRVK    ", true},   {6, 'T', "TQBR", "BRVK", false},   {8, 'T', "TQBR  ", "BRVK", true},
    };
    int64_t quantity = 0;
    for (const Trade& t : trades) {
        AddTrade(*m_s, t.number, T(10, 0, int(t.number)), QString::fromLatin1(t.board), QString::fromLatin1(t.code),
                 12345, t.number * 10, t.kind);
        if (t.taken)
            quantity += t.number * 10;
    }
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    EXPECT_EQ(view.m_nMetaStockMode, 0);
    EXPECT_EQ(view.m_pBoundSecurity, m_brvk);
    const CPlotSeries& price = Price(frame);
    std::vector<int64_t> numbers;
    for (int32_t i = 0; i < price.m_nEnd; ++i)
        numbers.push_back(price.m_points[i].tradeNo);
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 3, 4, 7, 8}));
    EXPECT_FLOAT_EQ(price.m_points[0].value, 123.45f);
    EXPECT_FLOAT_EQ(price.m_points[0].weight, 10);
    EXPECT_EQ(price.m_points[0].time, int32_t(T(10, 0, 1)));
    EXPECT_EQ(view.m_nTotalQuantity, quantity);
    EXPECT_EQ(view.m_nLastTradeNo, 8);
}

TEST_F(TradesChart, SixtySecondBarsHoldTheirTradesAndAreDatedByTheirEnd)
{
    const int64_t times[] = {T(10, 0, 5), T(10, 0, 50), T(10, 1, 10), T(10, 3, 0)};
    for (int i = 0; i < 4; ++i)
        AddTrade(*m_s, i + 1, times[i], kTQBR, kBRVK, 10000 + 100 * i, 10 * (i + 1));
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    view.SetCompression(3);
    const CPlotSeries& price = Price(frame);
    EXPECT_EQ(price.m_nBarInterval, 60);
    ASSERT_EQ(price.m_nBarCount, 4);
    const float counts[] = {2, 1, 0, 1};
    const float volumes[] = {30, 30, 0, 40};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(price.m_bars[k].start, int32_t(T(10, k, 0))) << k;
        EXPECT_FLOAT_EQ(price.m_bars[k].count, counts[k]) << k;
        EXPECT_FLOAT_EQ(price.m_bars[k].weightSum, volumes[k]) << k;
    }
    double end = 0;
    ASSERT_TRUE(LocalOleDate(T(10, 1, 0), end));
    EXPECT_DOUBLE_EQ(price.m_bars[0].date, end) << "the first bar ends at 10:01";
    EXPECT_FLOAT_EQ(price.m_bars[0].open, 100);
    EXPECT_FLOAT_EQ(price.m_bars[0].close, 101);
    EXPECT_EQ(view.Caption(), QStringLiteral("Demo: Brenvik Shipyards (1 min)"));
    EXPECT_EQ(frame->windowTitle(), view.Caption());
    view.SetCompression(0);
    EXPECT_EQ(view.Caption(), QStringLiteral("Demo: Brenvik Shipyards (5 sec)"));
}

TEST_F(TradesChart, TheSessionsNoticesReloadAppendResetAndAnnounceEachTradeOnce)
{
    for (int i = 1; i <= 20; ++i)
        AddTrade(*m_s, i, T(10, i, 0), kTQBR, kBRVK, 10000 + i, i);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    view.SetCompression(3);

    // A reload: the replica cleared and refilled with the same trades.
    m_s->m_ALL_TRADES.RemoveAllRows();
    for (int i = 1; i <= 20; ++i)
        AddTrade(*m_s, i, T(10, i, 0), kTQBR, kBRVK, 10000 + i, i);
    m_s->NotifyDataLoaded(0, TableCode::ALL_TRADES);
    CHistoryChartFrame* fresh = Plot();
    ASSERT_NE(fresh, nullptr);
    fresh->View()->SetCompression(3);
    EXPECT_EQ(Price(frame).PointCount(), 20);
    EXPECT_EQ(Price(frame).PointCount(), Price(fresh).PointCount());
    EXPECT_EQ(view.m_nTotalQuantity, fresh->View()->m_nTotalQuantity);
    EXPECT_FLOAT_EQ(Volume(Price(frame)), Volume(Price(fresh)));
    fresh->close();

    // Appended rows: only they are read.
    for (int i = 21; i <= 25; ++i)
        AddTrade(*m_s, i, T(10, i, 0), kTQBR, kBRVK, 10000 + i, i);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(Price(frame).PointCount(), 25);
    EXPECT_EQ(view.m_nTotalQuantity, 25 * 26 / 2);

    // The replica dropped its oldest rows meanwhile: the pass still starts
    // after the last row it examined.
    for (int i = 0; i < 7; ++i)
        m_s->m_ALL_TRADES.RemoveRowAt(0);
    for (int i = 26; i <= 27; ++i)
        AddTrade(*m_s, i, T(10, i, 0), kTQBR, kBRVK, 10000 + i, i);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(Price(frame).PointCount(), 27);
    EXPECT_EQ(view.m_nTotalQuantity, 27 * 28 / 2);

    // Reset: everything the replica still holds, read afresh.
    m_s->NotifyDataLoaded(2, TableCode::ALL_TRADES);
    EXPECT_EQ(Price(frame).PointCount(), 27 - 7);

    m_s->NotifyDataLoaded(3, TableCode::ALL_TRADES);
    EXPECT_EQ(view.m_plot.m_panes[0].m_strTitle, QStringLiteral("Loading Data..."));
    // Other tables' notices leave the chart alone.
    m_s->NotifyDataLoaded(2, TableCode::TRADES);
    EXPECT_EQ(view.m_plot.m_panes[0].m_strTitle, QStringLiteral("Loading Data..."));
}

TEST_F(TradesChart, ThePricePaneSaysWhenNoSecurityIsChosenOrItHasNoTrades)
{
    CHistoryChartFrame* unknown = OpenPlot(kTQBR, QStringLiteral("NONE"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->View()->m_plot.m_panes[0].m_strTitle, QStringLiteral("Not Selected"));
    EXPECT_EQ(unknown->SecuritiesCombo()->currentIndex(), -1);
    EXPECT_EQ(unknown->View()->m_plot.m_panes[0].m_nAxisDecimals, -1) << "no prices to write";
    Shot(unknown, QStringLiteral("plot-not-selected"));
    EXPECT_EQ(TimeAxisInk(unknown), 0) << "an empty chart names no times";
    // Nothing loads for a chart without a security: no notice says otherwise.
    m_s->NotifyDataLoaded(3, TableCode::ALL_TRADES);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(unknown->View()->m_plot.m_panes[0].m_strTitle, QStringLiteral("Not Selected"));

    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View()->m_plot.m_panes[0].m_strTitle, QStringLiteral("No Data"));
    EXPECT_EQ(frame->View()->m_plot.m_panes[0].m_nAxisDecimals, 2) << "the price axis writes the security's decimals";
    EXPECT_EQ(TimeAxisInk(frame), 0) << "nor one without trades";
    AddTrade(*m_s, 1, T(10, 0, 0), kTQBR, kBRVK, 10000, 1);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    // With trades the pane names its security and period.
    EXPECT_EQ(frame->View()->m_plot.m_panes[0].m_strTitle, frame->View()->PriceCaption());
    EXPECT_TRUE(frame->View()->PriceCaption().startsWith(QStringLiteral("Brenvik Shipyards, ")))
        << frame->View()->PriceCaption().toStdString();
    EXPECT_GT(TimeAxisInk(frame), 20) << "its trade's time is named";
    Shot(frame, QStringLiteral("plot-one-trade"));
}

// Opened on a connected slot whose trades have not come yet, the chart
// says it is loading and draws no value axis it would have to make up;
// once the trades are in, a security without any says "No Data", still
// without an axis, and one with trades is named and scaled.
TEST_F(TradesChart, BeforeTheTradesComeTheChartSaysItIsLoadingAndScalesNothing)
{
    m_s->m_bConnected = 1;
    m_s->m_ALL_TRADES.m_bFirstBlock = 1;
    CHistoryChartFrame* loading = Plot();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->View()->m_plot.m_panes[0].m_strTitle, QStringLiteral("Loading Data..."));
    EXPECT_EQ(ValueAxisInk(loading), 0) << "no made-up range";
    Shot(loading, QStringLiteral("plot-loading"));

    // The first block: Brenvik's trades, none of Nordal's.
    for (int i = 1; i <= 5; ++i)
        AddTrade(*m_s, i, T(10, i, 0), kTQBR, kBRVK, 10000 + i * 10, i);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    m_s->m_ALL_TRADES.m_bFirstBlock = 0;
    EXPECT_EQ(loading->View()->m_plot.m_panes[0].m_strTitle, loading->View()->PriceCaption());
    EXPECT_GT(ValueAxisInk(loading), 20) << "its prices scaled";
    CHistoryChartFrame* none = OpenPlot(kTQBR, QStringLiteral("NRDL"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->View()->m_plot.m_panes[0].m_strTitle, QStringLiteral("No Data"));
    EXPECT_EQ(ValueAxisInk(none), 0);
    Shot(none, QStringLiteral("plot-no-data"));
    m_s->m_bConnected = 0;
}

TEST_F(TradesChart, TheCurrentDateFilterKeepsTodaysTradesFromTheStartTime)
{
    const QDate today = QDate::currentDate();
    m_s->m_bCurrentDateOnly = 1;
    m_s->m_nChartDataStartTime = LocalSeconds(today, 10, 30, 0);
    AddTrade(*m_s, 1, LocalSeconds(today.addDays(-1), 11, 15, 0), kTQBR, kBRVK, 10000, 1);
    AddTrade(*m_s, 2, LocalSeconds(today, 10, 29, 59), kTQBR, kBRVK, 10000, 2);
    AddTrade(*m_s, 3, LocalSeconds(today, 11, 15, 0), kTQBR, kBRVK, 10000, 3);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Price(frame).PointCount(), 1);
    EXPECT_EQ(Price(frame).m_points[0].tradeNo, 3);

    // The view's own switch does the same while the slot's is off.
    m_s->m_bCurrentDateOnly = 0;
    m_s->m_nChartDataStartTime = 0;
    frame->View()->m_bShowCurrentDateOnly = 1;
    frame->View()->ResetChart();
    EXPECT_EQ(Price(frame).PointCount(), 2);
}

// Current Date Only is greyed, with the reason, while turning it over would
// hide or show nothing: every trade of the security lies in the current
// date, or the session keeps to the current date itself.
TEST_F(TradesChart, CurrentDateOnlyIsGreyedWhileItWouldHideOrShowNothing)
{
    const QDate today = QDate::currentDate();
    AddTrade(*m_s, 1, LocalSeconds(today, 11, 15, 0), kTQBR, kBRVK, 10000, 1);
    CHistoryChartFrame* onlyToday = Plot();
    ASSERT_NE(onlyToday, nullptr);
    CmdState s = onlyToday->View()->Commands().State(37048);
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.reason, QStringLiteral("No trades outside the current date to hide or show"));
    EXPECT_FALSE(onlyToday->View()->Commands().Execute(37048));
    EXPECT_EQ(onlyToday->View()->m_bShowCurrentDateOnly, 0);
    onlyToday->close();

    // A trade of yesterday: the switch hides it, and shows it again.
    AddTrade(*m_s, 2, LocalSeconds(today.addDays(-1), 11, 15, 0), kTQBR, kBRVK, 10000, 2);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView* view = frame->View();
    ASSERT_EQ(Price(frame).PointCount(), 2);
    s = view->Commands().State(37048);
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.reason.isEmpty());
    EXPECT_TRUE(view->Commands().Execute(37048));
    EXPECT_EQ(Price(frame).PointCount(), 1);
    EXPECT_TRUE(view->Commands().State(37048).enabled) << "turned off again, yesterday's trade comes back";
    EXPECT_TRUE(view->Commands().Execute(37048));
    EXPECT_EQ(Price(frame).PointCount(), 2);

    // The session's own setting already keeps to the current date.
    m_s->m_bCurrentDateOnly = 1;
    s = view->Commands().State(37048);
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.reason, QStringLiteral("The session shows trades of the current date only"));
}

TEST_F(TradesChart, APlotWindowOpenedRightAfterAMetaStockWindowShowsTrades)
{
    AddTrade(*m_s, 1, T(10, 0, 0), kTQBR, kBRVK, 10000, 1);
    App().m_bMetastock = 1;   // what "Open MetaStock Data..." leaves behind
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View()->m_nMetaStockMode, 0);
    EXPECT_EQ(Price(frame).PointCount(), 1);
    EXPECT_FALSE(frame->KeepsOwnData());

    App().m_bMetastock = 1;
    m_s->m_strCurrentBoardID2 = kTQBR;
    m_s->m_strCurrentSecCode2 = kBRVK;
    App().OpenPlotWindow(1);
    auto* plot = qobject_cast<CHistoryChartFrame*>(ChildFrames().back());
    ASSERT_NE(plot, frame);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->View()->m_nMetaStockMode, 0);
    EXPECT_EQ(plot->SecurityCode(), kBRVK) << "the slot's pending security";
    EXPECT_EQ(Price(plot).PointCount(), 1);
}

TEST_F(TradesChart, TheBoardsListFiltersTheSecuritiesAndAChosenSecurityIsCharted)
{
    AddTrade(*m_s, 1, T(10, 0, 0), kTQBR, kBRVK, 10000, 1);
    AddTrade(*m_s, 2, T(10, 1, 0), kTQOB, QStringLiteral("BRVK01"), 99500, 7);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    CComboBoxAuto* boards = frame->BoardsCombo();
    CComboBoxAuto* list = frame->SecuritiesCombo();
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->objectName(), QStringLiteral("ctl34013"));
    EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("Plot"));
    QStringList items;
    for (int i = 0; i < boards->count(); ++i)
        items << boards->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("*"), kTQBR, kTQOB}));
    EXPECT_EQ(boards->currentText(), kTQBR);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("Brenvik_Shipyards"));

    // "*" lists every board's securities.
    PickChoice(boards, boards->itemText(0));
    EXPECT_EQ(view.m_strBoardFilter, QString());
    EXPECT_EQ(list->count(), 3);
    // A board typed into the edit.
    boards->lineEdit()->clear();
    QTest::keyClicks(boards->lineEdit(), QStringLiteral("TQO"));
    EXPECT_EQ(view.m_strBoardFilter, kTQOB) << "the list completes what is typed";
    ASSERT_EQ(list->count(), 1);
    // "Non-Zero" leaves out the securities without trades.
    PickChoice(boards, boards->itemText(0));
    view.OnNonZeroFilter();
    EXPECT_EQ(list->count(), 2) << "Nordal has no trades";
    view.OnNonZeroFilter();

    // The bond chosen from the list: the window shows it now.
    m_store.m_calls.clear();
    const int bond = list->findText(QStringLiteral("Brenvik 2031"));
    ASSERT_GE(bond, 0);
    PickChoice(list, list->itemText(bond));
    EXPECT_EQ(view.m_pBoundSecurity->SECCODE, QStringLiteral("BRVK01"));
    EXPECT_EQ(frame->SecurityBoard(), kTQOB);
    EXPECT_EQ(frame->SecurityCode(), QStringLiteral("BRVK01"));
    EXPECT_EQ(frame->SecurityKey(), QStringLiteral("BRVK01"));
    ASSERT_EQ(Price(frame).PointCount(), 1);
    EXPECT_FLOAT_EQ(Price(frame).m_points[0].value, 99.5f) << "three decimals";
    EXPECT_EQ(view.m_plot.m_panes[0].m_nAxisDecimals, 3) << "and its axis writes three";
    EXPECT_EQ(view.Caption(), QStringLiteral("Demo: Brenvik 2031 (10 sec)"));
    ASSERT_FALSE(m_store.m_calls.empty());
    EXPECT_EQ(m_store.m_calls.front(), "SaveChartObjects");
    EXPECT_EQ(m_store.m_calls.back(), "LoadChartObjects");
}

TEST_F(TradesChart, ATradeTimeTheAxisCannotHoldIsLeftOutNotWrapped)
{
    AddTrade(*m_s, 1, T(10, 0, 0), kTQBR, kBRVK, 10000, 1);
    AddTrade(*m_s, 2, (int64_t(1) << 32) + T(10, 1, 0), kTQBR, kBRVK, 10000, 2);
    AddTrade(*m_s, 3, T(10, 2, 0), kTQBR, kBRVK, 10000, 3);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    const CPlotSeries& price = Price(frame);
    ASSERT_EQ(price.PointCount(), 2);
    EXPECT_EQ(price.m_points[0].tradeNo, 1);
    EXPECT_EQ(price.m_points[1].tradeNo, 3);
    EXPECT_EQ(frame->View()->m_nTotalQuantity, 4);
}

TEST_F(TradesChart, ReloadedSecuritiesRowsAreLookedUpAgain)
{
    AddTrade(*m_s, 1, T(10, 0, 0), kTQBR, kBRVK, 10000, 1);
    CHistoryChartFrame* frame = Plot();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    view.m_plot.m_sidePanel.m_bVisible = true;
    m_s->m_SECURITIES.RemoveAllRows();
    CLSecurity* again = AddSecurity(*m_s, kTQBR, kBRVK, QStringLiteral("Brenvik_Shipyards"));
    m_s->NotifyDataLoaded(0, TableCode::SECURITIES);
    EXPECT_EQ(view.m_pBoundSecurity, again);
    EXPECT_EQ(view.m_plot.m_sidePanel.m_pSecurity, again);
    frame->show();
    Shot(frame, QStringLiteral("plot-after-securities-reload"));   // paints the side panel
    AddTrade(*m_s, 2, T(10, 1, 0), kTQBR, kBRVK, 10000, 1);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    EXPECT_EQ(Price(frame).PointCount(), 2);
}

// --- The time axis -------------------------------------------------------------------------------------------

namespace {

class TradesAxis : public TradesChart {
protected:
    // Trades every 10 seconds over three hours, in a shown window of a
    // known size, laid out.
    CChartView* Laid()
    {
        for (int i = 0; i < 1080; ++i)
            AddTrade(*m_s, i + 1, T(10, 0, 0) + 10 * i, kTQBR, kBRVK, 10000 + (i % 37), 1);
        CHistoryChartFrame* frame = Plot();
        if (!frame)
            return nullptr;
        frame->resize(1000, 600);
        frame->show();
        CChartView* view = frame->View();
        view->SetCompression(3);
        view->SetScaleX(3, false);   // an hour in view
        frame->grab();               // lays the plot out
        return view;
    }
};

} // namespace

TEST_F(TradesAxis, ABarrierLongerThanTheNewSpanIsCutTo59SixtiethsOfIt)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    view->m_nRightBarrier = 100000;
    view->SetScaleX(0, false);   // 5 s steps: 300 s in view
    EXPECT_EQ(view->m_plot.GetTimeSpan(), 300);
    EXPECT_EQ(view->m_nRightBarrier, 300 - 5);
    EXPECT_EQ(view->m_plot.GetRightBarrier(), 295);
    // Rescaled with the span: from 300 s to 3600 s the barrier grows twelvefold.
    view->m_nRightBarrier = 30;
    view->SetScaleX(3, true);
    EXPECT_EQ(view->m_nRightBarrier, 360);
    view->m_nRightBarrier = -5;
    view->SetScaleX(3, false);
    EXPECT_EQ(view->m_nRightBarrier, 0);
}

TEST_F(TradesAxis, ScrollSteps)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->ScrollBar();
    ASSERT_EQ(bar->objectName(), QStringLiteral("ctl1258"));
    view->OnHScroll(SB_LEFT, 0);
    SCROLLINFO info = view->ScrollMapping().GetScrollInfo();
    EXPECT_EQ(info.nPage, 3600u);
    EXPECT_EQ(info.nPos, 0);
    EXPECT_EQ(bar->maximum(), info.nMax - int(info.nPage) + 1);
    EXPECT_TRUE(bar->isEnabled());

    // A line is a sixtieth of the page, a page the whole span.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->ScrollMapping().GetScrollInfo().nPos, 60);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->ScrollMapping().GetScrollInfo().nPos, 3660);
    int32_t start = 0, end = 0;
    view->m_plot.GetTimeRange(start, end);
    // The bar spans the data from a bar's room before the first bar.
    int32_t first = 0, last = 0;
    view->m_plot.GetDataTimeBounds(first, last);
    const int32_t room = view->m_plot.m_series[0].Interval();
    int32_t viewFirst = 0;
    ASSERT_TRUE(view->ViewTimeBounds(viewFirst, last));
    EXPECT_EQ(viewFirst, first - room);
    EXPECT_EQ(start, viewFirst + 3660) << "the range follows the bar";
    EXPECT_EQ(end - start, 3600);
    EXPECT_EQ(view->m_nAutoScrollX, 0);

    // The thumb at the end turns time autoscroll on; a line back turns it off.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->m_nAutoScrollX, 1);
    EXPECT_TRUE(view->m_plot.m_bAutoScrollX);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->m_nAutoScrollX, 0);
    EXPECT_FALSE(view->m_plot.m_bAutoScrollX);
    // A drag of the thumb puts the position where the thumb is.
    bar->setSliderDown(true);
    bar->setSliderPosition(1234);
    bar->setSliderDown(false);
    EXPECT_EQ(view->ScrollMapping().GetScrollInfo().nPos, 1234);
    // "Time Autoscroll" goes to the end and stays there as trades arrive.
    view->OnTimeAutoscroll();
    EXPECT_EQ(view->m_nAutoScrollX, 1);
    AddTrade(*m_s, 5000, T(13, 30, 0), kTQBR, kBRVK, 10000, 1);
    m_s->NotifyDataLoaded(1, TableCode::ALL_TRADES);
    view->m_plot.GetTimeRange(start, end);
    EXPECT_GE(end, int32_t(T(13, 30, 0)));
}

TEST_F(TradesAxis, AutoXScaleShowsAllTheDataAndOffKeepsTheZoom)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    view->OnAutoScaleX();
    ASSERT_TRUE(view->m_plot.m_bAutoScaleX);
    int32_t start = 0, end = 0, first = 0, last = 0;
    view->m_plot.GetTimeRange(start, end);
    view->m_plot.GetDataTimeBounds(first, last);
    // All the data, the first bar a bar's room in from the left border.
    EXPECT_EQ(start, first - view->m_plot.m_series[0].Interval());
    EXPECT_EQ(end, last);
    EXPECT_FALSE(view->ScrollBar()->isEnabled()) << "nothing to scroll";
    view->OnAutoScaleX();
    EXPECT_FALSE(view->m_plot.m_bAutoScaleX);
    EXPECT_EQ(view->m_plot.GetTimeSpan(), 3600);
}

TEST_F(TradesAxis, ZoomingAtAPointKeepsTheTimeUnderItAndStopsAtTheEndCodes)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    // Zooming keeps the time under the pointer while the range does not
    // follow the data's end (the magnifier turns time autoscroll off first).
    view->OnHScroll(SB_LEFT, 0);
    view->OnHScroll(SB_PAGERIGHT, 0);
    ASSERT_EQ(view->m_nAutoScrollX, 0);
    view->Frame()->grab();
    const int x = (view->m_plot.m_rcPlot.left + view->m_plot.m_rcPlot.right) / 3;
    const int32_t before = view->m_plot.XToTime(x);
    view->ZoomAt(Qt::NoModifier, x);
    EXPECT_EQ(view->m_nScaleX, 2);
    EXPECT_EQ(view->m_plot.GetTimeSpan(), 1800);
    view->Frame()->grab();
    EXPECT_NEAR(view->m_plot.XToTime(x), before, 2 * view->m_plot.m_dSecPerPixel + 1);
    view->ZoomAt(Qt::ShiftModifier, x);
    EXPECT_EQ(view->m_nScaleX, 3);

    view->SetScaleX(9, false);
    int32_t s0 = 0, e0 = 0;
    view->m_plot.GetTimeRange(s0, e0);
    view->ZoomAt(Qt::ShiftModifier, x);
    int32_t s1 = 0, e1 = 0;
    view->m_plot.GetTimeRange(s1, e1);
    EXPECT_EQ(view->m_nScaleX, 9);
    EXPECT_EQ(std::pair(s0, e0), std::pair(s1, e1));

    // Panning moves the range by the pixels' time and stops autoscrolling.
    view->SetScaleX(3, false);
    view->Frame()->grab();
    view->m_nAutoScrollX = 1;
    view->m_plot.GetTimeRange(s0, e0);
    view->m_nPanAnchorX = x;
    view->PanBy(100);
    view->m_plot.GetTimeRange(s1, e1);
    EXPECT_EQ(view->m_nAutoScrollX, 0);
    EXPECT_NEAR(double(s0 - s1), 100 * view->m_plot.m_dSecPerPixel, view->m_plot.m_dSecPerPixel + 1);
    // A time outside the range is scrolled to, a bar's length inside.
    view->EnsureTimeVisible(s1 - 500);
    view->m_plot.GetTimeRange(s0, e0);
    EXPECT_EQ(s0, s1 - 500 - 60);
}

TEST_F(TradesAxis, PaneHeightsNormaliseAndASplitterDragKeepsPanesVisible)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    CPlot& plot = view->m_plot;
    plot.m_panes[0].m_nHeightWeight = 700;
    plot.m_panes[1].m_bInUse = true;
    plot.m_panes[1].m_nHeightWeight = 300;
    view->NormalisePaneHeights();
    EXPECT_EQ(plot.m_panes[0].m_nHeightWeight, 1400);
    EXPECT_EQ(plot.m_panes[1].m_nHeightWeight, 600);
    view->PlaceTimeAxis();
    EXPECT_FALSE(plot.m_panes[0].m_bTimeAxis);
    EXPECT_TRUE(plot.m_panes[1].m_bTimeAxis) << "the lowest pane carries the time axis";

    view->Frame()->grab();
    const int upperTop = plot.m_panes[0].m_rcInner.top;
    const int lowerBottom = plot.m_panes[1].m_rcInner.bottom;
    struct Drag {
        const char* name;
        int distance;   // from the lower pane's bottom
        bool changes;
    };
    const Drag drags[] = {
        {"lower pane 21 px", 21, false},
        {"upper pane 9 px", lowerBottom - upperTop - 9, false},
        {"lower pane 22 px", 22, true},
        {"halfway", (lowerBottom - upperTop) / 2, true},
    };
    for (const Drag& d : drags) {
        plot.m_panes[0].m_nHeightWeight = 1400;
        plot.m_panes[1].m_nHeightWeight = 600;
        view->Frame()->grab();
        view->ResizePanesAtSplitter(0, d.distance);
        const bool changed = plot.m_panes[0].m_nHeightWeight != 1400;
        EXPECT_EQ(changed, d.changes) << d.name;
        EXPECT_EQ(plot.m_panes[0].m_nHeightWeight + plot.m_panes[1].m_nHeightWeight, 2000) << d.name;
    }

    plot.m_panes[1].m_bInUse = false;
    view->NormalisePaneHeights();
    EXPECT_EQ(plot.m_panes[0].m_nHeightWeight, 1000);

    // With pane 2 maximised the time axis switch concerns pane 2 alone.
    plot.m_panes[1].m_bInUse = plot.m_panes[2].m_bInUse = true;
    plot.m_panes[2].m_nState = 3;
    plot.m_panes[1].m_bTimeAxis = true;
    view->OnTimeAxis();
    EXPECT_FALSE(plot.m_panes[2].m_bTimeAxis);
    EXPECT_TRUE(plot.m_panes[1].m_bTimeAxis);
}

TEST_F(TradesAxis, TheBottomStripHoldsTheScrollBarAndTwoFieldsOrNothing)
{
    CChartView* view = Laid();
    ASSERT_NE(view, nullptr);
    const int w = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QRect client = view->rect();
    EXPECT_EQ(view->TimeField()->objectName(), QStringLiteral("ctl1259"));
    EXPECT_EQ(view->ValueField()->objectName(), QStringLiteral("ctl1260"));
    ASSERT_TRUE(view->ScrollBar()->isVisible());
    EXPECT_EQ(view->ScrollBar()->geometry().left(), 0);
    EXPECT_EQ(view->ScrollBar()->geometry().right() + 1, client.width() - 14 * w);
    EXPECT_EQ(view->TimeField()->geometry(),
              QRect(client.width() - 14 * w, view->ScrollBar()->y(), 7 * w, view->ScrollBar()->height()));
    EXPECT_EQ(view->ValueField()->geometry().left(), client.width() - 7 * w);
    EXPECT_EQ(view->ValueField()->width(), 7 * w);
    EXPECT_EQ(view->m_plot.geometry(), QRect(0, 0, client.width(), client.height() - view->ScrollBar()->height()));
    Shot(view->Frame(), QStringLiteral("plot-status-strip"));

    view->OnStatusbar();
    EXPECT_EQ(view->m_nStatusBar, 0);
    EXPECT_EQ(view->m_plot.geometry(), client);
    EXPECT_FALSE(view->ScrollBar()->isVisible());
    EXPECT_FALSE(view->TimeField()->isVisible());
    EXPECT_FALSE(view->ValueField()->isVisible());
}
