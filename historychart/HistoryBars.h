#pragma once
// What the history chart computes without a window: its period tables and
// texts, the regrouping of a MetaStock file's bars into longer periods, the
// height weights of its panes and the time of a trade on the plot's axis.
#include "plot/PlotSeries.h"

#include <QString>

#include <cstdint>
#include <vector>

// Bar lengths in seconds of the period indexes -2..9 (trade bars and
// intraday MetaStock bars).
inline constexpr int kIntradaySeconds[12] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 900, 1800, 3600};
// The history periods of the indexes -2..2; higher indexes take the last.
inline constexpr char kPeriodLetters[] = "DWMQY";

// A period of the plot: a letter ('I' with its seconds; 'D', 'W', 'M', 'Q',
// 'Y' with 0).
struct HistoryPeriod {
    char letter = 'D';
    int seconds = 0;
    bool operator==(const HistoryPeriod&) const = default;
};

// "Daily", "Weekly", "Monthly", "Quarterly", "Yearly", "Intraday 30 sec",
// "Intraday 5 min"; "" for any other letter.
QString PeriodText(char letter, int seconds);
// The index of a period: an intraday length's place in kIntradaySeconds,
// a letter's in kPeriodLetters, each less 2; -2 when it has none.
int PeriodIndexOfPeriod(char letter, int seconds);
// The period an index stands for, among intraday lengths or history letters.
HistoryPeriod PeriodOfIndex(int index, bool intraday);

// Regroups bars read from a file into bars of the period, in order. A bar
// joins the bar being built while it lies in the same calendar period as the
// last bar taken into it: the same (ISO year, week), (year, month), (year,
// quarter), year, day, or day and intraday bucket. An intraday bar is dated
// by the end of its bucket; the others by their last source bar. A source
// bar without a valid date forms a bar of its own. Output bar k has start k.
std::vector<BAR> AggregateSourceBars(const std::vector<BAR>& source, HistoryPeriod period);

// The height weights of the counted panes made to sum to about n x 1000 in
// the same proportions, none below 100 / n; all 1000 when they sum to 0.
std::vector<int32_t> NormalisedWeights(const std::vector<int32_t>& weights);

// A trade's time (seconds since 1970) on the plot's axis; false for a time
// the axis cannot hold.
bool PlotTimeOfTrade(int64_t seconds, int32_t& time);

// The automation date of a MetaStock row's date and time; false (0) when
// they make no date.
bool MsRowOleDate(float date, float time, double& oleDate);
