#pragma once
// The wall clock: the system's calendar time in UTC. Tests pin it, so that
// "today" in a test is the same day the code under test reads.
#include <cstdint>
#include <optional>

// Seconds since 1970-01-01 UTC.
int64_t CurrentUnixTime();

// The current time in 100-nanosecond units since 1601-01-01 UTC.
int64_t GetSystemFileTime();

// Test hook: while pinned, the wall clock reads the given seconds since 1970
// (GetSystemFileTime with no fraction); nullopt lets it run again.
void PinWallClock(std::optional<int64_t> unixSeconds);
