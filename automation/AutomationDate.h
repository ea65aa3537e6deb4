#pragma once
// The program's time values (seconds since 1970 UTC, 0 = no time) as
// automation dates, in the local time zone.
#include "core/TimeValue.h"
#include "platform/automation/Variant.h"

// A date for a time value whose local time converts both ways; Empty for 0
// and for a time that does not.
Variant TimeToVariantDate(TimeValue value);

// The time value of a date, or of a text read by ParseDateTimeText; 0 for
// every other kind. A date before 1900, parts out of range, and a local time
// before 1970 or after the year 3000 also give 0: a client's bad date never
// escapes as an error.
TimeValue VariantToTime(const Variant& value);
