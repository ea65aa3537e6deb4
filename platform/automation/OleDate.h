#pragma once
// Automation dates: a day count from 30 December 1899, 00:00, whose fraction
// is the time of day. Before that day the count is negative while the
// fraction still runs forward from midnight (-1.25 is 29 December 1899,
// 06:00). Dates from the year 100 to the year 9999 can be written.
#include <cstdint>

struct DateParts {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DateParts&) const = default;
};

// Whether a day count lies in the years 100..9999 (false for one that is not
// a number): only such a count converts to a date.
bool OleDateInRange(double days);
// False for parts that name no calendar day or time, or a year outside 100..9999.
bool OleDateFromParts(const DateParts& parts, double& days);
// Rounds to the nearest second. False for a value outside the years 100..9999
// or one that is not a number.
bool PartsFromOleDate(double days, DateParts& parts);
