// History into a chart page through the real classes: a slot logged in to
// the local gateway (whose market number picks the market code), the local
// history server serving the gateway's past sessions, and a graph of a page
// with a history depth of three days, filled by the page's data pass. The
// history ends where today's live trades begin, no bar twice; a new
// "HistoryServer" discards the history and the next run reads it. The
// page's bars are drawn into a picture under the screenshot folder's
// charts/ area.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"
#include "support/PlotPicture.h"
#include "tests/support/EventWait.h"

#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "charts/LiveData.h"
#include "core/iface/MicexCodes.h"
#include "plot/Plot.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/session/support/PollingHarness.h"
#include "tools/gateway/PastDays.h"
#include "tools/historyserver/HistoryServer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// The graph's bars as candles of 15 minutes, through the chart suites'
// plot picture, the history's end marked.
QImage DrawGraph(const CGraph& graph, const QString& title, int64_t historyEnd)
{
    std::vector<CBar> quarters;
    for (const CBar& b : graph.m_bars) {
        const int64_t start = b.m_nStart - b.m_nStart % 900;
        if (quarters.empty() || quarters.back().m_nStart != start) {
            CBar q = b;
            q.m_nStart = start;
            quarters.push_back(q);
            continue;
        }
        CBar& q = quarters.back();
        q.m_dHigh = std::max(q.m_dHigh, b.m_dHigh);
        q.m_dLow = std::min(q.m_dLow, b.m_dLow);
        q.m_dClose = b.m_dClose;
        q.m_dVolume += b.m_dVolume;
    }
    CPlot plot;
    PlotCandles(plot, quarters, graph.m_nDecimals, title);
    CPlotTimeMarker& end = plot.m_timeMarkers[0];
    end.m_bInUse = true;
    end.m_bVisible = true;
    end.m_crColor = RGB(0, 90, 200);
    end.m_nTime = int32_t(historyEnd);
    end.m_bShowCaption = true;
    end.m_strCaption = QStringLiteral("Today's trades");
    QImage image(QSize(1400, 700), QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.m_rcDraw = Edges(0, 0, image.width(), image.height());
    // Labels on whole hours; room after today's bars for the caption.
    plot.SetTimeStep(3600, 6);
    plot.SetTimeRange(int32_t(quarters.front().m_nStart) - 1800, int32_t(quarters.back().m_nStart) + 12 * 3600, false);
    DrawPlot(plot, image, Edges(0, 0, image.width(), image.height()));
    return image;
}

// The security's market trades in the replica.
int64_t MarketTrades(const CRequestSocket& s, const CLSecurity& security)
{
    int64_t count = 0;
    for (const CItem* item : s.m_ALL_TRADES) {
        const auto* t = static_cast<const CLBaseTrade*>(item);
        if (t->SecurityRow == &security && (t->TRADETYPE == 'T' || t->TRADETYPE == 't' || t->TRADETYPE == 0))
            ++count;
    }
    return count;
}

using HistoryLive = GatewayChartTest;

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
    s.m_bCurrentDateOnly = 0;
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

    // A one-minute page with three days of history, skipping empty
    // sessions, and a graph that takes the page's depth.
    CChart chart;
    CChartPage* page = chart.AddNewPage();
    page->m_bEnableHistory = 1;
    page->m_nHistoryDepth = 3;
    page->m_bSkipEmptySessions = 1;
    CGraph* graph = AddLiveGraph(*page, 0, security->GetKey());
    graph->m_nHistoryDepth = -1;
    RefreshLiveData(chart);
    EXPECT_EQ(graph->m_nLoadedDepth, 3) << "the pass started a run";
    ASSERT_TRUE(testwait::Until([&] {
        RefreshLiveData(chart);
        return graph->m_bHistoryApplied != 0;
    }));
    EXPECT_EQ(graph->m_nLoadedDepth, 3) << "the run loaded every day slot";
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
        if (i > 0) {
            EXPECT_LT(sessions[i], sessions[i - 1]);
        }
    }
    EXPECT_TRUE(history.Requests().front().text.startsWith("MICEX|TQBR:BRVK|1|"));

    // The page holds the three sessions, each candle one bar, and then
    // today's trades; the newest session closes at the price the live day
    // opens with.
    const int64_t opening = LocalSeconds(today, 10);
    EXPECT_TRUE(HistoryBarsAreTheCandles(*graph, opening, loaded.size()));
    EXPECT_NEAR(loaded[gateway::kPastSessionMinutes - 1].m_dClose, security->PREVPRICE / scale, 0.5 / scale);
    auto liveTicks = [&] {
        int64_t ticks = 0;
        for (const CBar& b : graph->m_bars)
            ticks += b.m_nStart >= opening ? b.m_nCount : 0;
        return ticks;
    };
    const int64_t trades = MarketTrades(s, *security);
    ASSERT_GT(trades, 100) << "today's live trades";
    EXPECT_EQ(liveTicks(), trades);
    EXPECT_TRUE(AxisHolds(*page));

    const QImage shot = DrawGraph(*graph, QStringLiteral("BRVK  Brenvik Shipyards, 15 min: three sessions of history, then today"),
                                  opening);
    ASSERT_TRUE(shot.save(ChartScreenshotPath(QStringLiteral("history_three_days"))));

    // Another history server in the setting: the next pass discards the
    // history, keeps today's trades and starts a run that reads the new
    // setting, whose candles then replace the old ones.
    {
        std::lock_guard guard(HistoryLock());
        app.m_settings.historyServer = other.Address();
    }
    RefreshLiveData(chart);
    EXPECT_EQ(graph->m_bHistoryApplied, 0);
    bool historyLeft = false;
    for (const CBar& b : graph->m_bars)
        historyLeft = historyLeft || b.m_nStart < opening;
    EXPECT_FALSE(historyLeft) << "the old server's candles are gone from the bars";
    EXPECT_EQ(liveTicks(), trades);
    ASSERT_TRUE(testwait::Until([&] {
        RefreshLiveData(chart);
        return graph->m_bHistoryApplied != 0;
    }));
    EXPECT_GE(other.Requests().size(), 3);
    ASSERT_EQ(graph->m_candles.size(), loaded.size());
    bool differs = false;
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(graph->m_candles[i].m_nTime, loaded[i].m_nTime);
        differs = differs || graph->m_candles[i].m_dClose != loaded[i].m_dClose;
    }
    EXPECT_TRUE(differs) << "the other server's past";
    EXPECT_TRUE(HistoryBarsAreTheCandles(*graph, opening, loaded.size())) << "no bar merged twice";
    EXPECT_EQ(liveTicks(), trades);
    EXPECT_TRUE(AxisHolds(*page));
    EXPECT_NEAR(graph->m_candles[gateway::kPastSessionMinutes - 1].m_dClose, security->PREVPRICE / scale, 0.5 / scale)
        << "which also ends at the live day's opening price";
}
