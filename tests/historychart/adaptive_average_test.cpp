// The adaptive moving average of the history chart against the real-time
// charts' one: on the same bars both engines draw the same line, and a fall
// is smoothed as an equal rise is (the efficiency is the size of the
// change, not its sign).
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorRecords.h"
#include "historychart/IndicatorCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kAma = 33;   // the history chart's id of "AMA"

// Prices that rise and fall in swings, with a flat stretch.
std::vector<double> Swings(int n)
{
    std::vector<double> prices;
    for (int i = 0; i < n; ++i)
        prices.push_back(i >= 30 && i < 36 ? 120.0 : 100 + 12 * std::sin(i * 0.27) + 0.15 * i);
    return prices;
}

INDPARAMS AmaParams(int periods, int fast, int slow)
{
    INDPARAMS p;
    p.Periods1 = periods;
    p.Periods2 = fast;
    p.Periods3 = slow;
    p.PriceField = 3;
    return p;
}

// The history chart's line over bars whose prices are all the close.
std::vector<double> HistoryAma(const std::vector<double>& closes, const INDPARAMS& p)
{
    std::vector<BAR> bars;
    for (size_t i = 0; i < closes.size(); ++i) {
        BAR b;
        b.start = int32_t(i) * 60;
        b.end = b.start + 60;
        b.open = b.high = b.low = b.close = float(closes[i]);
        b.weightSum = 100;
        b.count = 10;
        bars.push_back(b);
    }
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), int32_t(bars.size()));
    EXPECT_TRUE(calc.Compute(kAma, p));
    std::vector<double> out(closes.size(), std::nan(""));
    const IndicatorLineValues& line = calc.Line(0);
    for (int j = 0; j < line.count; ++j)
        out[size_t(line.first + j)] = line.values[j];
    return out;
}

// The real-time charts' line over the same bars.
std::vector<double> RealTimeAma(const std::vector<double>& closes, const INDPARAMS& p)
{
    CGraph graph;
    int64_t start = 1773655200;
    for (double price : closes) {
        CBar bar;
        bar.m_nStart = start;
        start += 60;
        bar.m_dOpen = bar.m_dHigh = bar.m_dLow = bar.m_dClose = price;
        bar.m_dVolume = 100;
        bar.m_nCount = 10;
        graph.m_bars.push_back(bar);
    }
    auto made = std::make_unique<CGraphIndicator>(&graph, 1);
    made->SetKind(IK_AMA);
    CGraphIndicator* indicator = made.get();
    graph.m_indicators.push_back(std::move(made));
    indicator->m_params.Periods1 = p.Periods1;
    indicator->m_params.Periods2 = p.Periods2;
    indicator->m_params.Periods3 = p.Periods3;
    indicator->m_params.PriceField = p.PriceField;
    indicator->Recalculate();
    const CDoubleArray& values = indicator->m_output[0];
    return std::vector<double>(values.begin(), values.end());
}

TEST(AdaptiveAverage, BothEnginesDrawTheSameLineOnTheSameBars)
{
    const std::vector<double> prices = Swings(120);
    for (const INDPARAMS& p : {AmaParams(10, 2, 30), AmaParams(5, 3, 20), AmaParams(20, 2, 40)}) {
        SCOPED_TRACE(p.Periods1);
        const std::vector<double> history = HistoryAma(prices, p);
        const std::vector<double> live = RealTimeAma(prices, p);
        ASSERT_EQ(history.size(), live.size());
        for (size_t i = 0; i < prices.size(); ++i)
            // The history chart keeps its lines in single floats.
            ASSERT_NEAR(history[i], live[i], 2e-5 * std::fabs(live[i])) << "bar " << i;
    }
}

TEST(AdaptiveAverage, AFallIsSmoothedAsAnEqualRise)
{
    const std::vector<double> rise = Swings(80);
    std::vector<double> fall;
    for (double p : rise)
        fall.push_back(300 - p);
    const INDPARAMS p = AmaParams(10, 2, 30);
    const std::vector<double> up = HistoryAma(rise, p);
    const std::vector<double> down = HistoryAma(fall, p);
    for (size_t i = 0; i < rise.size(); ++i)
        ASSERT_NEAR(up[i] + down[i], 300.0, 1e-3) << "bar " << i;
    // A steady fall follows the price as closely as a steady rise does.
    std::vector<double> steadyUp, steadyDown;
    for (int i = 0; i < 40; ++i) {
        steadyUp.push_back(100 + i);
        steadyDown.push_back(140 - i);
    }
    const std::vector<double> a = HistoryAma(steadyUp, p);
    const std::vector<double> b = HistoryAma(steadyDown, p);
    EXPECT_GT(steadyUp.back() - a.back(), 0.0) << "the average trails the rise";
    EXPECT_NEAR(steadyUp.back() - a.back(), b.back() - steadyDown.back(), 1e-3);
}

} // namespace
