#pragma once
// Exchange times against terminal times. The order windows show end times in
// the terminal's local calendar and send them in the exchange's time; the
// session's "TimeZoneMode" decides how the two relate: 0 by the server clock
// offset the login measured, 2 by "TimeZoneOffset" hours east of UTC, any
// other mode not at all. A time of 0 means "none" and stays 0.
#include "core/TimeValue.h"
#include "tablemodel/TableSession.h"

#include <QDate>
#include <QString>
#include <QTime>

// The UTC calendar time of t through a strftime format, at most 128
// characters; "" when t has no calendar time or the text does not fit.
QString FormatGmtTime(TimeValue t, const char* format);
QString FormatGmtTimeW(TimeValue t, const QString& format);

// Mode 2 shifts by the terminal's offset from UTC at the time converted, so a
// time shows the exchange's wall clock in summer and winter alike.
TimeValue ServerToLocalTime(const TableTimeSettings& settings, TimeValue t);
TimeValue LocalToServerTime(const TableTimeSettings& settings, TimeValue t);

// The local calendar date and time of day of a terminal time (an invalid
// date and time for 0 or a time without a calendar time).
QDate LocalDateOf(TimeValue t);
QTime LocalTimeOfDay(TimeValue t);

// The terminal time of a date picker and a time picker. An invalid date or
// time throws CInvalidArgException, as does a date the system cannot place.
TimeValue LocalTimeFromPickers(const QDate& date, const QTime& time);

// 23:59:59 of today's date in terminal time, for an end time switched on.
TimeValue EndOfTerminalDay(const TableTimeSettings& settings, TimeValue nowUtc);
