#pragma once
// Calendar helpers of the plot: the automation dates its bars carry (local
// time) and the texts its axes and lists show.
#include <QString>

#include <cstdint>

// The local date and time of the seconds as an automation date; false when
// the conversion fails or the date does not give back the same second.
bool LocalOleDate(int64_t seconds, double& date);

// LocalOleDate for many seconds that lie near one another (the bars of a
// series, in any order), with the same results. The zone's offset from UTC
// is looked up once per stretch of days around a value, and kept for the
// values well inside that stretch: a bar each needed the C library's local
// time conversion and its search back for the same second, which made a
// series of 20,000 bars take tens of milliseconds. Near a change of the
// offset a value goes the way LocalOleDate goes. Meant for one pass over a
// series: a change of the process's zone is seen by the next object.
class LocalOleDates {
public:
    bool Convert(int64_t seconds, double& date);

private:
    // [m_from, m_to]: the seconds whose offset is m_offset and which lie far
    // enough from any change of it that their local time is theirs alone.
    int64_t m_from = 1;
    int64_t m_to = 0;
    int64_t m_offset = 0;
};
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
