// History into a graph through the real classes: a slot logged in to the
// local gateway (whose market number picks the market code), the local
// history server serving the gateway's past sessions, and a graph of a page
// with a history depth of three days. The history ends where today's live
// trades begin; a new "HistoryServer" is read by the next run. The three
// days and today's trades are drawn into a picture under the screenshot
// folder's charts/ area.
#include "support/ChartTest.h"

#include "app/VormlinkApp.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "core/iface/MicexCodes.h"
#include "plot/Plot.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/session/support/PollingHarness.h"
#include "tools/gateway/PastDays.h"
#include "tools/historyserver/HistoryServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <ctime>

namespace {

bool LoadedBy(CGraph& graph, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (graph.IsHistoryLoading()) {
        if (timer.elapsed() > limitMs)
            return false;
        PumpEvents();
    }
    return true;
}

// The history chart's bar look: candles of 15 minutes, up green, down red.
QImage Draw(const std::vector<CANDLE>& candles, const std::vector<_VALUE>& trades, const QString& title, int decimals)
{
    QWidget owner;
    owner.resize(1400, 700);
    CPlot plot(&owner);
    plot.SetTimeframe(7);   // 15 minutes
    CPlotSeries& main = plot.m_series[0];
    main.m_bInUse = true;
    main.m_nBarStyle = 3;
    main.m_crLine = RGB(0, 0, 0);
    main.m_crUp = RGB(0, 150, 0);
    main.m_crDown = RGB(210, 0, 0);
    main.m_crEmpty = RGB(160, 160, 160);
    // Oldest first: the candles came newest day first.
    std::vector<CANDLE> ordered = candles;
    std::stable_sort(ordered.begin(), ordered.end(), [](const CANDLE& a, const CANDLE& b) { return a.m_nTime < b.m_nTime; });
    for (const CANDLE& c : ordered) {
        const double values[] = {c.m_dOpen, c.m_dHigh, c.m_dLow, c.m_dClose};
        for (int i = 0; i < 4; ++i) {
            _VALUE p;
            p.time = int32_t(c.m_nTime + i * 15);
            p.value = float(values[i]);
            p.weight = i == 3 ? float(c.m_dVolume) : 0.0f;
            plot.AppendValue(0, p);
            main.AddToBars(p);
        }
    }
    for (const _VALUE& p : trades) {
        plot.AppendValue(0, p);
        main.AddToBars(p);
    }
    CPlotPane& pane = plot.m_panes[0];
    pane.m_bInUse = true;
    pane.m_strTitle = title;
    pane.m_crTitle = RGB(0, 0, 128);
    pane.m_nDecimals = decimals;
    main.m_bTrackLast = true;
    main.m_bLastValueLabel = true;
    int32_t first = 0, last = 0;
    plot.GetDataTimeBounds(first, last);
    plot.SetTimeStep(3600, 6);
    plot.SetTimeRange(first - 1800, last + 1800, false);
    plot.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(0, 0, 1400, 700), &owner, 12000);
    owner.show();
    return plot.grab().toImage();
}

class HistoryLive : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
};

} // namespace

TEST_F(HistoryLive, ThreeDaysOfHistoryEndWhereTodaysTradesBegin)
{
    gateway::Scenario scenario = CPollingRig::Deterministic();
    CPollingRig rig(scenario);
    // The live day has traded for an hour and a half.
    rig.m_gateway.Market().Step(90 * 60);
    historyserver::CHistoryServer history(scenario);
    gateway::Scenario reseeded = scenario;
    reseeded.seed = scenario.seed + 1;
    historyserver::CHistoryServer other(reseeded);
    ASSERT_TRUE(history.Start());
    ASSERT_TRUE(other.Start());

    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    ASSERT_EQ(s.MarketNumber(), 1) << "the gateway's server is the main market";
    ASSERT_TRUE(s.ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(3));
    const CLSecurity* security = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    const double scale = std::pow(10.0, security->DECIMALS);

    // The application's "HistoryServer" names the history server.
    AppStartOptions options;
    options.programName = QStringLiteral("charts_test");
    CVormlinkApp app(options);
    {
        std::lock_guard guard(HistoryLock());
        app.m_settings.historyServer = history.Address();
    }

    // A page with three days of history, skipping empty sessions, and a
    // graph that takes the page's depth, as the data pass sets it up.
    CChartPage page(nullptr, 1, QStringLiteral("BRVK"), QString());
    page.m_bEnableHistory = 1;
    page.m_nHistoryDepth = 3;
    page.m_bSkipEmptySessions = 1;
    auto* graph = new CGraph(1);
    page.m_graphs.emplace_back(graph);
    graph->m_pPage = &page;
    graph->m_nSlot = 0;
    graph->ResetDataForSecurity(security->GetKey(), 60, 0);
    graph->m_nHistoryDepth = -1;
    graph->m_nActiveDepth = graph->m_nLoadedDepth = page.m_nHistoryDepth;
    graph->m_bActiveSkip = graph->m_bLoadedSkip = page.m_bSkipEmptySessions;
    graph->StartHistoryLoader();
    ASSERT_TRUE(LoadedBy(*graph));
    ASSERT_EQ(graph->m_nLoadedDepth, 3) << "the run loaded every day slot";
    EXPECT_EQ(graph->m_nDaysLoaded, 3);

    // Three sessions, newest first, none of them today's or a weekend's.
    const QDate today = QDate::currentDate();
    const std::vector<CANDLE> loaded = graph->m_candles;
    ASSERT_EQ(loaded.size(), size_t(3 * gateway::kPastSessionMinutes));
    QList<QDate> sessions;
    for (size_t i = 0; i < loaded.size(); i += gateway::kPastSessionMinutes)
        sessions << LocalDate(loaded[i].m_nTime);
    ASSERT_EQ(sessions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(sessions[i], today);
        EXPECT_LT(sessions[i].dayOfWeek(), 6);
        if (i > 0)
            EXPECT_LT(sessions[i], sessions[i - 1]);
    }
    EXPECT_TRUE(history.Requests().front().text.startsWith("MICEX|TQBR:BRVK|1|"));

    // The newest session closes at the price the live day opens with, and
    // no candle lies in the live day: no bar is there twice.
    EXPECT_NEAR(loaded[gateway::kPastSessionMinutes - 1].m_dClose, security->PREVPRICE / scale, 0.5 / scale);
    const int64_t opening = LocalSeconds(today, 10);
    for (const CANDLE& c : loaded)
        ASSERT_LT(c.m_nTime, opening);
    std::vector<_VALUE> trades;
    for (qsizetype i = 0; i < s.m_ALL_TRADES.GetCount(); ++i) {
        const auto* t = static_cast<const CLBaseTrade*>(s.m_ALL_TRADES.GetAt(i));
        if (t->SECCODE.trimmed() != QLatin1String("BRVK") || t->SECBOARD.trimmed() != QLatin1String("TQBR"))
            continue;
        EXPECT_GE(int64_t(t->TRADETIME), opening);
        _VALUE p;
        p.time = int32_t(t->TRADETIME);
        p.value = float(t->PRICE / scale);
        p.weight = float(t->QUANTITY);
        trades.push_back(p);
    }
    ASSERT_GT(trades.size(), 100u) << "today's live trades";

    const QImage shot = Draw(loaded, trades, QStringLiteral("BRVK  Brenvik Shipyards: three sessions of history, then today"),
                             security->DECIMALS);
    ASSERT_TRUE(shot.save(ChartScreenshotPath(QStringLiteral("history_three_days"))));

    // Another history server in the setting: the stop discards the
    // candles, the next run reads the new setting.
    {
        std::lock_guard guard(HistoryLock());
        app.m_settings.historyServer = other.Address();
    }
    graph->StopHistoryLoader();
    EXPECT_TRUE(graph->m_candles.empty());
    graph->StartHistoryLoader();
    ASSERT_TRUE(LoadedBy(*graph));
    ASSERT_EQ(graph->m_candles.size(), loaded.size());
    EXPECT_GE(other.Requests().size(), 3);
    bool differs = false;
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(graph->m_candles[i].m_nTime, loaded[i].m_nTime);
        differs = differs || graph->m_candles[i].m_dClose != loaded[i].m_dClose;
    }
    EXPECT_TRUE(differs) << "the other server's past";
    EXPECT_NEAR(graph->m_candles[gateway::kPastSessionMinutes - 1].m_dClose, security->PREVPRICE / scale, 0.5 / scale)
        << "which also ends at the live day's opening price";
}
