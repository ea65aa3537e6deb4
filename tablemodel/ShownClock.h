#pragma once
// The clock a slot shows its times in, as its table cells show them
// (`FormatTime` and its kin with the slot's clock difference, time zone
// mode and hours): a time value t reads as the wall-clock time t - shift,
// taken as seconds since 1970 on a clock without zones. Charts start their
// bars and place their labels at the whole minutes and hours of that clock,
// and a chart's "today" is its day, so that a trade falls in the bar and on
// the day its table cell names.
#include "core/TimeValue.h"
#include "tablemodel/TableSession.h"

#include <QString>

#include <cstdint>

// The shift of the shown clock at the time `now` (seconds since 1970 on
// this machine's clock); 0 for a mode that shows no time.
int64_t ShownClockShift(const TableTimeSettings& settings, int64_t now);

// The texts of a trade's or an order's time on that clock: what the table
// cells show, and what every other window, list and file that names such a
// time writes ("" for no time).
QString ShownTimeText(const TableTimeSettings& settings, TimeValue t);           // HH:MM:SS
QString ShownHourMinuteText(const TableTimeSettings& settings, TimeValue t);     // HH:MM
QString ShownDateText(const TableTimeSettings& settings, TimeValue t);           // dd.mm.yyyy
QString ShownShortDateText(const TableTimeSettings& settings, TimeValue t);      // dd.mm.yy
QString ShownShortDateTimeText(const TableTimeSettings& settings, TimeValue t);  // dd.mm.yy  HH:MM:SS
