#pragma once
// The indicator suites' price data: 300 daily bars of one security, kept as
// a CSV file beside the suites (date, open, high, low, close, volume), with
// bars of one price, bars whose open equals their close, unchanged closes
// and volumes, a bar without volume, inside bars, equal highs and bars whose
// high rises as far as their low falls.
#include "plot/PlotSeries.h"

#include <QDate>
#include <QString>

#include <vector>

namespace chartfix {

struct DailyBar {
    QDate date;
    BAR bar;   // start = the bar's position, count 1, weightSum = volume
};

// The fixture's bars in file order; empty (and a failed expectation) when
// the file cannot be read.
std::vector<DailyBar> LoadDailyBars();
// Only the bars.
std::vector<BAR> DailyBarsOnly();

} // namespace chartfix
