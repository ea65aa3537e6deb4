#pragma once
// The program's time values (seconds since 1970 UTC, 0 = no time) as
// automation dates, in the local time zone.
#include "core/TimeValue.h"
#include "platform/automation/Variant.h"

#include <optional>

// A date for a time value whose local time converts both ways; Empty for 0
// and for a time that does not.
Variant TimeToVariantDate(TimeValue value);

// The time a client's value names for a date: nothing (Empty) or day 0 is
// no time (0); a date or any other number is a day count; a text is a date
// as the terminal writes dates, "d.M.yyyy" or "yyyy-MM-dd", each with an
// optional time "H:mm" or "H:mm:ss" after a blank ("T" also after the ISO
// date, which may end in "Z" or an offset "+hh:mm"); a time without a zone
// is local. Nothing for every other value: a text that is no such date
// ("abc", "12.5", "31.02.2024"), a day count or text whose local time falls
// before 1970 or after the year 3000, a truth value, an object, an array.
// A client's value that names no date is refused, never taken for one.
std::optional<TimeValue> VariantToTime(const Variant& value);
