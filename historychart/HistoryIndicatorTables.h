#pragma once
// The history chart's own tables of the indicators it draws (ids 0 to 41
// and 91): the names, lines, level lines and pane scaling of each, and the
// parameters a new one starts with. Both hold the same ids in the same
// order, the order in which the indicators dialog lists them.
#include "charts/IndicatorRecords.h"

inline constexpr int kHistoryIndicatorRows = 43;

extern const INDPREF HistoryIndicatorPrefs[kHistoryIndicatorRows];
extern const INDPARAMS HistoryIndicatorParams[kHistoryIndicatorRows];
