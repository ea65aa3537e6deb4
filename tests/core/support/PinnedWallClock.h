#pragma once
// Pins the wall clock (platform/SystemTime.h) for the life of the object, so
// "today" is the day the test says, read once and the same for the code under
// test and its expectations.
#include "platform/SystemTime.h"

#include <cstdint>
#include <optional>

class PinnedWallClock {
public:
    explicit PinnedWallClock(int64_t unixSeconds) { PinWallClock(unixSeconds); }
    ~PinnedWallClock() { PinWallClock(std::nullopt); }
    PinnedWallClock(const PinnedWallClock&) = delete;
    PinnedWallClock& operator=(const PinnedWallClock&) = delete;
};
