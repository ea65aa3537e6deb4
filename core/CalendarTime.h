#pragma once
// The times the date code handles: from 1900-01-01 00:00:00 to 9999-12-31
// 23:59:59 UTC. A time from the network or a file outside them is no time.
#include "core/TimeValue.h"

#include <cstdint>

inline constexpr TimeValue kFirstCalendarTime = -2208988800;
inline constexpr TimeValue kLastCalendarTime = 253402300799;

inline constexpr bool IsCalendarTime(TimeValue t)
{
    return t >= kFirstCalendarTime && t <= kLastCalendarTime;
}

// No two calendar times lie further apart: a clock difference or shift
// beyond it is no difference between clocks, and bounding one by it keeps
// every sum with a calendar time far from the ends of the 64-bit range.
inline constexpr int64_t kWidestClockDifference = kLastCalendarTime - kFirstCalendarTime;
