/*
 * Turns separate date and clock parts into a local time through mktime; parts it refuses give 0.
 */
#include "tables/rows/TextTimeRules.h"

#include <ctime>

namespace rowtime {

TimeValue CombineLocal(int year, int month, int day, int hour, int minute, int second)
{
    // Day 31 passes for any month, so mktime rolls 31 April over to 1 May.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59)
        return 0;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const std::time_t result = std::mktime(&t);
    return result == std::time_t(-1) ? 0 : TimeValue(result);
}

} // namespace rowtime
