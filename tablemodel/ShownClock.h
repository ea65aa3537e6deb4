#pragma once
// The clock a slot shows its times in, as its table cells show them
// (`FormatTime` and its kin with the slot's clock difference, time zone
// mode and hours): a time value t reads as the wall-clock time t - shift,
// taken as seconds since 1970 on a clock without zones. Charts start their
// bars and place their labels at the whole minutes and hours of that clock,
// and a chart's "today" is its day, so that a trade falls in the bar and on
// the day its table cell names.
#include "tablemodel/TableSession.h"

#include <cstdint>

// The shift of the shown clock at the time `now` (seconds since 1970 on
// this machine's clock); 0 for a mode that shows no time.
int64_t ShownClockShift(const TableTimeSettings& settings, int64_t now);
