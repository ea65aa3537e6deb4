// A "PLOT" window of a slot logged in to the local gateway: the market has
// traded most of a day before the login and goes on trading with every
// refresh. The window is opened the way the session opens it; its price
// series holds exactly the security's trades of the slot's ALL_TRADES
// replica, first as loaded and then as appended. A render of the day as
// one-minute candles.
#include "support/ChartFixture.h"

#include "core/iface/MicexCodes.h"
#include "core/TextHelpers.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tools/gateway/LocalGateway.h"

#include <QScrollBar>

namespace {

using namespace chartfix;

class GatewayChart : public CChartFixtureOf<CShellGatewayFixture> {
protected:
    void SetUp() override
    {
        CChartFixtureOf<CShellGatewayFixture>::SetUp();
        // A market of a fixed day in place of the clock-driven demo.
        m_gate.Stop();
        gateway::Scenario scenario;
        scenario.date = QDate(2026, 3, 16);
        scenario.speed = 0;
        scenario.stepsPerRefresh = 30;   // the market runs on with every refresh
        m_gate.ChangeScenario(scenario);
        // The market trades from 10:00 to the evening before the slot logs in.
        m_gate.Market().Step(8 * 3600 + 30 * 60);
        QString error;
        ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        PrepareSlots({{0, QStringLiteral("demo")}});
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        ASSERT_TRUE(PumpUntil([&] { return m_s->GetState() == SS_READY; }, 30000)) << m_s->GetState();
    }
    // The security's trades in the replica: count and quantity.
    std::pair<int, int64_t> ReplicaTrades(const CLSecurity& security) const
    {
        int count = 0;
        int64_t quantity = 0;
        for (const CItem* item : m_s->m_ALL_TRADES) {
            const auto* t = static_cast<const CLBaseTrade*>(item);
            if (CompareTrimmed(t->SECBOARD, security.SECBOARD) == 0 && CompareTrimmed(t->SECCODE, security.SECCODE) == 0
                && (t->TRADETYPE == 'T' || t->TRADETYPE == 't' || t->TRADETYPE == 0)) {
                ++count;
                quantity += t->QUANTITY;
            }
        }
        return {count, quantity};
    }

    PinnedTimeZone m_tz{"Europe/Moscow"};
    CRequestSocket* m_s = nullptr;
};

} // namespace

TEST_F(GatewayChart, APlotWindowShowsEveryTradeOfItsSecurityAsLoadedAndAsAppended)
{
    m_store.m_bNewChartSettings = true;
    CLSecurity* security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    // The slot's clock is not the simulated market's: trade times as they are.
    m_s->m_nTimeZoneMode = 1;
    m_s->m_bCurrentDateOnly = 0;   // the market's day is not today
    // A main window as big as the screen the shell works in.
    Frame().resize(1600, 1000);
    m_s->OpenPlotWindow(security, 1, -1);
    auto* frame = qobject_cast<CHistoryChartFrame*>(ChildFrames().isEmpty() ? nullptr : ChildFrames().back());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->WindowKind(), QStringLiteral("PLOT"));
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];

    // The first block of ALL_TRADES reloads the chart.
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > 500; }, 30000)) << price.PointCount();
    EXPECT_GT(m_s->m_ALL_TRADES.GetCount(), 2000) << "thousands of trades in the market";
    auto [count, quantity] = ReplicaTrades(*security);
    EXPECT_EQ(price.PointCount(), count);
    EXPECT_EQ(view.m_nTotalQuantity, quantity);
    EXPECT_EQ(price.m_nBarInterval, 60) << "one-minute bars";
    float volume = 0;
    float points = 0;
    for (int32_t i = 0; i < price.m_nBarCount; ++i) {
        volume += price.m_bars[i].weightSum;
        points += price.m_bars[i].count;
    }
    EXPECT_FLOAT_EQ(volume, float(quantity));
    EXPECT_FLOAT_EQ(points, float(count));
    EXPECT_EQ(view.Caption(), QStringLiteral("00: %1 (1 min)").arg(security->GetDisplayNameSpaced().trimmed()));

    // The market trades on: appended trades join the chart, none twice.
    const int before = price.PointCount();
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > before + 5; }, 30000));
    PumpUntil([&] {
        const auto [now, q] = ReplicaTrades(*security);
        (void)q;
        return now == price.PointCount();
    });
    std::tie(count, quantity) = ReplicaTrades(*security);
    EXPECT_EQ(price.PointCount(), count);
    EXPECT_EQ(view.m_nTotalQuantity, quantity);
    for (int32_t i = 1; i < price.m_nEnd; ++i)
        ASSERT_GT(price.m_points[i].tradeNo, price.m_points[i - 1].tradeNo) << i;

    frame->show();
    PumpEvents();
    EXPECT_TRUE(view.ScrollBar()->isVisible());
    Shot(frame, QStringLiteral("plot-gateway-1min-candles"));
    Shot(&Frame(), QStringLiteral("plot-gateway-main-window"));
}

TEST_F(GatewayChart, IndicatorsOfAPlotWindowFollowTheTradesAsTheyArrive)
{
    m_store.m_bNewChartSettings = true;
    CLSecurity* security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    m_s->m_nTimeZoneMode = 1;
    m_s->m_bCurrentDateOnly = 0;
    Frame().resize(1600, 1000);
    m_s->OpenPlotWindow(security, 1, -1);
    auto* frame = qobject_cast<CHistoryChartFrame*>(ChildFrames().isEmpty() ? nullptr : ChildFrames().back());
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > 500; }, 30000)) << price.PointCount();

    // Trade counts per one-minute bar in a pane of their own, an average over the prices.
    CPlotIndicator* trades = view.AddIndicator(-1, IND_V, false);
    ASSERT_NE(trades, nullptr);
    CChartView::IndicatorParams(trades).VolumeInTrades = 1;
    view.ApplyIndicatorPaneSettings(trades->m_nPane);
    CPlotIndicator* ma = view.AddIndicator(0, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    view.RecalcAllPanes();
    const auto matches = [&] {
        const CPlotSeries& counts = *trades->m_lines[0];
        if (counts.PointCount() != price.m_nBarCount || ma->m_lines[0]->PointCount() != price.m_nBarCount)
            return false;
        for (int32_t k = 0; k < price.m_nBarCount; ++k) {
            const BAR& bar = price.m_bars[k];
            const _VALUE& point = counts.m_points[k];
            const float direction = bar.close > bar.open ? 1.0f : bar.close < bar.open ? -1.0f : 0.0f;
            if (point.time != bar.start + 30 || point.value != bar.count || point.weight != direction)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(matches());

    // New trades: new bars, and the lines drawn anew over all of them.
    const int32_t bars = price.m_nBarCount;
    ASSERT_TRUE(PumpUntil([&] { return price.m_nBarCount > bars + 1; }, 60000)) << price.m_nBarCount;
    ASSERT_TRUE(PumpUntil(matches, 10000));
    double sum = 0;
    for (int32_t k = price.m_nBarCount - 25; k < price.m_nBarCount; ++k)
        sum += price.m_bars[k].close;
    EXPECT_NEAR(ma->m_lines[0]->m_points[price.m_nBarCount - 1].value, sum / 25, 1e-3);

    frame->show();
    frame->resize(1260, 820);
    PumpEvents();
    Shot(frame, QStringLiteral("plot-gateway-indicators"));
}
