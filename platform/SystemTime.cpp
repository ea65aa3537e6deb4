/*
 * Reads the wall clock, with one atomic that either overrides both readers or, holding kNotPinned,
 * leaves them to the system clock.
 */
#include "platform/SystemTime.h"

#include <QDateTime>

#include <atomic>
#include <limits>

namespace {
constexpr int64_t kNotPinned = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> g_pinnedSeconds{kNotPinned};
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
}

int64_t CurrentUnixTime()
{
    const int64_t pinned = g_pinnedSeconds.load(std::memory_order_relaxed);
    return pinned != kNotPinned ? pinned : QDateTime::currentSecsSinceEpoch();
}

int64_t GetSystemFileTime()
{
    const int64_t pinned = g_pinnedSeconds.load(std::memory_order_relaxed);
    const int64_t msecs = pinned != kNotPinned ? pinned * 1000 : QDateTime::currentMSecsSinceEpoch();
    // Milliseconds become 100-nanosecond units: a clock pinned at 1 gives 1000 ms, so 10000000
    // plus the epoch offset.
    return msecs * 10000 + kUnixEpochAsFileTime;
}

void PinWallClock(std::optional<int64_t> unixSeconds)
{
    g_pinnedSeconds.store(unixSeconds.value_or(kNotPinned), std::memory_order_relaxed);
}
