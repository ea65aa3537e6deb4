// Scale groups: which record a graph keeps its extremes in, the autoscale
// over the bars a page shows, and the range a graph is drawn in with the
// order and trade ranges and the page's margins.
#include "support/ChartTest.h"

#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class GraphScales : public ChartTest {
protected:
    CGraph& AddGraph(const QString& group)
    {
        m_page.m_graphs.push_back(std::make_unique<CGraph>(int(m_page.m_graphs.size()) + 1));
        CGraph& graph = *m_page.m_graphs.back();
        graph.m_pPage = &m_page;
        graph.m_strGroup = group;
        return graph;
    }
    // `count` page bars and one graph bar per page bar, oldest first, with
    // the lows and highs given (close midway).
    void Bars(CGraph& graph, std::initializer_list<std::pair<double, double>> lowHigh)
    {
        m_page.m_bars.resize(lowHigh.size());
        int64_t index = 0;
        for (const auto& [low, high] : lowHigh) {
            CBar bar;
            bar.m_dLow = low;
            bar.m_dHigh = high;
            bar.m_dClose = (low + high) / 2;
            bar.m_nPageBar = index++;
            graph.m_bars.push_back(bar);
        }
    }

    CChartPage m_page{nullptr, 1, QString(), QString()};
};

TEST_F(GraphScales, GraphsOfOneGroupShareARecordAndUngroupedOnesKeepTheirOwn)
{
    CGraph& a1 = AddGraph(QStringLiteral("A"));
    CGraph& a2 = AddGraph(QStringLiteral("A"));
    CGraph& free = AddGraph(QString());
    a1.GetScaleRange()->AddTick(10, 1);
    a2.GetScaleRange()->AddTick(20, 1);
    free.GetScaleRange()->AddTick(99, 1);
    EXPECT_EQ(a1.GetScaleRange(), a2.GetScaleRange());
    EXPECT_EQ(a2.GetScaleRange()->m_dPriceMin, 10);
    EXPECT_EQ(a1.GetScaleRange()->m_dPriceMax, 20);
    EXPECT_EQ(a1.GetScaleRange()->m_strName, QStringLiteral("A"));
    EXPECT_EQ(free.GetScaleRange(), &free.m_scale);
    EXPECT_EQ(m_page.m_scales.size(), 1u);

    CGraph outside;   // an edited copy: no page, so its own record whatever its group
    outside.m_strGroup = QStringLiteral("A");
    EXPECT_EQ(outside.GetScaleRange(), &outside.m_scale);

    // A reset zeroes the shared running extremes.
    a2.ResetData();
    EXPECT_EQ(a1.GetScaleRange()->m_dPriceMax, 0);
}

TEST_F(GraphScales, ZeroCountsAsNoExtremeYet)
{
    struct Case {
        std::initializer_list<double> prices;
        double minimum, maximum;
    };
    const Case cases[] = {
        {{0, 12, 11}, 11, 12},      // a first tick at 0 leaves room for the next positive one
        {{12, 0}, 0, 12},           // a later 0 is below the minimum
        {{5, 7, 3}, 3, 7},
    };
    for (const Case& c : cases) {
        CGraphScale record;
        for (double price : c.prices)
            record.AddTick(price, price);
        EXPECT_EQ(record.m_dPriceMin, c.minimum);
        EXPECT_EQ(record.m_dPriceMax, c.maximum);
        EXPECT_EQ(record.m_dVolumeMin, c.minimum);
    }
    CGraphScale bars;
    bars.AddBarRow(8, 9, 100);
    bars.AddBarRow(7, 10, 50);
    EXPECT_EQ(bars.m_dPriceMin, 7);
    EXPECT_EQ(bars.m_dPriceMax, 10);
    EXPECT_EQ(bars.m_dVolumeMin, 50);
    EXPECT_EQ(bars.m_dVolumeMax, 100);
}

TEST_F(GraphScales, AutoscaleTakesTheBarsThePageShows)
{
    struct Case {
        int tail, head, periods, graphType;
        double minimum, maximum;
    };
    // Bars, oldest first: (1,2) (3,4) (5,6) (7,8) (9,10); running extremes 100..200.
    const Case cases[] = {
        {INT_MAX, 0, 0, 0, 1, 10},      // all bars
        {INT_MAX, 0, 3, 0, 5, 10},      // the three newest
        {2, 0, 0, 0, 7, 10},            // distances 1 and 2 from the end: the two newest
        {2, 2, 0, 0, 5, 8},             // two bars to the right: the first two at distances 2..4
        {INT_MAX, 0, 0, 2, 1.5, 9.5},   // lines scale by their closes
        {1, 9, 0, 0, 100, 200},         // no bar in the window: the running extremes stay
        {INT_MAX, 0, -1, 0, 1, 10},     // -1: every bar of the graph
    };
    for (const Case& c : cases) {
        CChartPage page(nullptr, 1, QString(), QString());
        CGraph graph;
        graph.m_pPage = &page;
        graph.m_bAutoMinMax = 1;
        graph.m_nGraphType = c.graphType;
        graph.m_nAutoMinMaxPeriods = c.periods;
        page.m_bars.resize(5);
        for (int i = 0; i < 5; ++i) {
            CBar bar;
            bar.m_dLow = 1 + 2 * i;
            bar.m_dHigh = 2 + 2 * i;
            bar.m_dClose = 1.5 + 2 * i;
            bar.m_nPageBar = i;
            graph.m_bars.push_back(bar);
        }
        page.m_nTailSize = c.tail;
        page.m_nHeadSize = c.head;
        double minimum = 100, maximum = 200;
        graph.GetVisibleRange(&page, minimum, maximum);
        EXPECT_EQ(minimum, c.minimum) << c.tail << " " << c.head << " " << c.periods;
        EXPECT_EQ(maximum, c.maximum) << c.tail << " " << c.head << " " << c.periods;
    }
}

TEST_F(GraphScales, AutoscaleIsCachedUntilItsKeyOrATickChangesIt)
{
    CGraph& graph = AddGraph(QString());
    graph.m_bAutoMinMax = 1;
    Bars(graph, {{1, 2}, {3, 4}});
    double minimum = 0, maximum = 0;
    graph.GetVisibleRange(&m_page, minimum, maximum);
    ASSERT_EQ(maximum, 4);
    graph.m_bars[1].m_dHigh = 50;   // a change the cache does not see
    graph.GetVisibleRange(&m_page, minimum, maximum);
    EXPECT_EQ(maximum, 4);
    graph.GetScaleRange()->AddTick(3, 1);
    graph.GetVisibleRange(&m_page, minimum, maximum);
    EXPECT_EQ(maximum, 50);

    graph.m_bAutoMinMax = 0;
    minimum = maximum = -1;
    graph.GetVisibleRange(&m_page, minimum, maximum);
    EXPECT_EQ(minimum, -1) << "off: untouched";
}

TEST_F(GraphScales, DrawingRangeAddsOwnOrdersTradesAndMargins)
{
    struct Case {
        bool showOrders, useOrders, showTrades, useTrades;
        double yMin, yMax;
        double minimum, maximum;
    };
    // Running extremes 40..60, orders 30..55, trades 45..70.
    const Case cases[] = {
        {false, false, false, false, 0, 100, 40, 60},
        {true, true, false, false, 0, 100, 30, 60},
        {true, false, false, false, 0, 100, 40, 60},
        {false, false, true, true, 0, 100, 40, 70},
        {true, true, true, true, 0, 100, 30, 70},
        {false, false, false, false, 0, 110, 40, 62},      // a tenth of the range above
        {false, false, false, false, -10, 100, 38, 60},
    };
    for (const Case& c : cases) {
        CChartPage page(nullptr, 1, QString(), QString());
        page.m_graphs.push_back(std::make_unique<CGraph>(1));
        CGraph& graph = *page.m_graphs.back();
        graph.m_pPage = &page;
        graph.m_scale.AddTick(40, 1);
        graph.m_scale.AddTick(60, 1);
        graph.m_scale.m_bOrderRange = 1;
        graph.m_scale.m_dOrderMin = 30;
        graph.m_scale.m_dOrderMax = 55;
        graph.m_scale.m_bTradeRange = 1;
        graph.m_scale.m_dTradeMin = 45;
        graph.m_scale.m_dTradeMax = 70;
        page.m_bShowOrders = c.showOrders;
        page.m_bUseOrderMinMax = c.useOrders;
        page.m_bShowTrades = c.showTrades;
        page.m_bUseTradeMinMax = c.useTrades;
        page.m_dYMin = c.yMin;
        page.m_dYMax = c.yMax;
        double minimum = 0, maximum = 0;
        const double range = page.GetGraphRange(&graph, minimum, maximum);
        EXPECT_DOUBLE_EQ(minimum, c.minimum);
        EXPECT_DOUBLE_EQ(maximum, c.maximum);
        EXPECT_DOUBLE_EQ(range, c.maximum - c.minimum);
    }
}

TEST_F(GraphScales, AnEmptyRangeIsOpenedJustAboveItsValue)
{
    CGraph& graph = AddGraph(QString());
    graph.m_scale.AddTick(50, 1);
    double minimum = 0, maximum = 0;
    const double range = m_page.GetGraphRange(&graph, minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, 50.0);
    EXPECT_DOUBLE_EQ(maximum, 50.051);
    EXPECT_NEAR(range, 0.051, 1e-12);
    EXPECT_EQ(m_page.GetGraphRange(nullptr, minimum, maximum), 0);
}

TEST_F(GraphScales, IndicatorsTakeTheParentsScaleOrTheirOwnOutputRange)
{
    CGraph& parent = AddGraph(QString());
    parent.m_scale.AddTick(10, 1);
    parent.m_scale.AddTick(20, 1);
    CGraphIndicator onPrice(&parent, 1);
    onPrice.m_params.Placement = 1;
    // Oscillators have scales of their own.
    CGraphIndicator own(&parent, 2);
    own.SetKind(IK_RSI);
    own.m_bRangeValid = true;
    own.m_dRangeMin = -5;
    own.m_dRangeMax = 5;
    CGraphIndicator empty(&parent, 3);
    empty.SetKind(IK_CCI);
    double minimum = 0, maximum = 0;
    m_page.GetGraphRange(&onPrice, minimum, maximum);
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 20);
    m_page.GetGraphRange(&own, minimum, maximum);
    EXPECT_EQ(minimum, -5);
    EXPECT_EQ(maximum, 5);
    minimum = 1;
    maximum = 3;
    m_page.GetGraphRange(&empty, minimum, maximum);
    EXPECT_EQ(minimum, 1) << "no output range: what the caller passed";
    EXPECT_EQ(maximum, 3);
}

TEST_F(GraphScales, MarginsAreThePagesOwnOrTheCurrentGraphs)
{
    EXPECT_EQ(m_page.GetYMin(), 0);
    m_page.m_bUseOnPageMinMax = 0;
    EXPECT_EQ(m_page.GetYMax(), 100) << "no graph: a new graph's margin";
    m_page.SetYMax(120);   // nowhere to go
    EXPECT_EQ(m_page.m_dYMax, 100);

    CGraph& first = AddGraph(QString());
    CGraph& second = AddGraph(QString());
    second.m_dYMin = 7;
    m_page.m_nCurrentGraph = 1;
    EXPECT_EQ(m_page.GetYMin(), 7);
    m_page.SetYMax(130);
    EXPECT_EQ(second.m_dYMax, 130);
    m_page.m_nCurrentGraph = 9;   // outside: the first graph
    EXPECT_EQ(m_page.GetYMin(), first.m_dYMin);
    EXPECT_EQ(m_page.m_nCurrentGraph, 0);

    m_page.m_bUseOnPageMinMax = 1;
    m_page.SetYMin(-3);
    EXPECT_EQ(m_page.m_dYMin, -3);
    EXPECT_EQ(first.m_dYMin, 0);
}

} // namespace
