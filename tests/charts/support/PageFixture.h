#pragma once
// A chart page as a trader sets one up: one graph of one-minute bars (a
// seeded random walk), a moving average and Bollinger bands on its prices,
// the volume in the volume row, RSI in a pane of its own, two own orders
// (a buy and a sell) and a trade marked, with the marks and their labels
// shown. The suites of the chart pane and its benchmark share it.
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <cstdint>

// The first bar's start: a Monday at 10:00 UTC.
inline constexpr int64_t kFixtureStart = 1773655200;

// Fills the page with the graph (slot -1, key "TQBRSBER", name "SBER") and
// its indicators, `bars` bars from kFixtureStart; returns the graph.
CGraph* FillFixturePage(CChartPage& page, int bars, uint32_t seed = 7);

// Adds the marks: a buy order below and a sell order above the last
// close, and a trade at the close of the bar 20 bars before the last.
void AddFixtureMarks(CChartPage& page, CGraph& graph);
