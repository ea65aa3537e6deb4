#pragma once
// What the indicator suites share: bars from short lists of prices or from
// the committed fixture of 300 one-minute bars, a graph that holds them and
// an indicator over it, and the comparison of whole series.
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Bars whose open, high, low and close are all the price, volume 100 and
// 10 trades each.
std::vector<CBar> FlatBars(std::initializer_list<double> prices);
std::vector<CBar> FlatBars(const std::vector<double>& prices);
// The fixture: 300 bars of a local gateway security, with flat stretches
// (the first six bars and bars 120 to 154), equal highs (200, 203, 206) and
// lows (230, 233), zero volumes (0 to 2, 60, 61, 95, 130, 131) and zero
// prices (270, 271).
const std::vector<CBar>& FixtureBars();

// A graph with the bars and one indicator of the kind over it (with that
// kind's default parameters).
struct IndicatorOnGraph {
    explicit IndicatorOnGraph(IndicatorKind kind, const std::vector<CBar>& bars = {});
    // The outputs after a recalculation.
    const CDoubleArray& Run();
    INDPARAMS& Params() { return indicator->m_params; }

    CGraph graph;
    CGraphIndicator* indicator = nullptr;
};

// Compares two series value by value: EMPTY exactly, others within a
// relative 1e-9 (of the larger magnitude, at least 1e-9 absolute, since
// differences of near-equal averages sit about zero). Names the first bars
// that differ.
::testing::AssertionResult SeriesMatch(const std::vector<double>& actual, const std::vector<double>& expected,
                                       double tolerance = 1e-9);

inline bool IsEmptyValue(double v)
{
    return v == kIndicatorEmpty;
}
