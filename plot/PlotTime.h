#pragma once
// Calendar helpers of the plot: the automation dates its bars carry (local
// time) and the texts its axes and lists show.
#include <QString>

#include <cstdint>

// The local date and time of the seconds as an automation date; false when
// the conversion fails or the date does not give back the same second.
bool LocalOleDate(int64_t seconds, double& date);
// Year, month and day of an automation date of that status; -1 for each
// when it is not a valid date.
void OleDayParts(double date, int status, int& year, int& month, int& day);
// An automation date in a strftime format; "" when it is not a valid date.
QString FormatOleDateAs(double date, int status, const char* format);
// The local time of the seconds in a strftime format; "" when it cannot be
// converted.
QString FormatLocalTime(int64_t seconds, const char* format);
// The start of the local day of the seconds.
int64_t LocalMidnight(int64_t seconds);
