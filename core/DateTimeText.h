#pragma once
// Day-month-year texts of time values. Display mode: 0 = local time of
// (value - correction), 1 = local time of the value, 2 = UTC of
// (value + hours * 3600); any other mode, and a value of 0 or less, give "".
#include "core/TimeValue.h"

#include <QString>
#include <cstdint>

QString FormatDateShort(const TimeValue& value, int64_t correction, int mode, int hours);     // dd.mm.yy
QString FormatDate(const TimeValue& value, int64_t correction, int mode, int hours);          // dd.mm.yyyy
QString FormatDateOf(TimeValue value, int64_t correction, int mode, int hours);               // dd.mm.yyyy
QString FormatTime(const TimeValue& value, int64_t correction, int mode, int hours);          // HH:MM:SS
QString FormatDateTimeShort(const TimeValue& value, int64_t correction, int mode, int hours);  // dd.mm.yy  HH:MM:SS
QString FormatDateTime(const TimeValue& value, int64_t correction, int mode, int hours);      // dd.mm.yyyy  HH:MM:SS
// HH:MM; in modes 0 and 1 a part the local-time conversion cannot give is -1.
QString FormatHourMinute(const TimeValue& value, int64_t correction, int mode, int hours);

// The civil date (proleptic Gregorian) of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);

// OLE dates: a day count from 30 December 1899 with a status.
enum OleDateStatus { OleDateValid = 0, OleDateInvalid = 1, OleDateNull = 2 };
QString FormatOleDateShort(double value, int status);  // dd.mm.yy, "#INVALID", "#NULL"
// dd.mm.yyyy only for years after 1901, else ""; "#INVALID", "#NULL".
QString FormatOleDate(double value, int status);
