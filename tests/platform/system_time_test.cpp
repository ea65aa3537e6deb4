/*
 * Compares the wall clock helpers with Qt's clock and the thread id helper with a second
 * std::thread. The pin is shared by CurrentUnixTime and GetSystemFileTime, so the test that sets
 * it also releases it.
 */
#include "platform/SystemTime.h"
#include "platform/ThreadId.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <thread>

TEST(GetSystemFileTime, CountsFrom1601InHundredsOfNanoseconds)
{
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    const int64_t fileTime = GetSystemFileTime();
    const int64_t after = QDateTime::currentMSecsSinceEpoch();
    // Takes off the 1601 to 1970 offset, then divides by the 10,000 ticks in a millisecond.
    const int64_t asUnixMs = (fileTime - 116444736000000000LL) / 10000;
    EXPECT_GE(asUnixMs, before);
    EXPECT_LE(asUnixMs, after);
}

TEST(WallClock, PinnedReadsThePinnedSecondsUntilReleased)
{
    // 2024-01-31 06:30:00 UTC.
    PinWallClock(1706682600);
    EXPECT_EQ(CurrentUnixTime(), 1706682600);
    // (1706682600 + 11644473600) * 10,000,000, the same instant counted from 1601.
    EXPECT_EQ(GetSystemFileTime(), 133511562000000000LL);
    PinWallClock(std::nullopt);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    EXPECT_GE(CurrentUnixTime(), now);
    EXPECT_LE(CurrentUnixTime(), now + 5);
}

TEST(CurrentThreadId32, DiffersBetweenThreadsAndStaysWithinOne)
{
    const int32_t here = CurrentThreadId32();
    EXPECT_EQ(CurrentThreadId32(), here);
    EXPECT_GT(here, 0);
    int32_t other = 0;
    std::thread([&other] { other = CurrentThreadId32(); }).join();
    EXPECT_NE(other, here);
    EXPECT_GT(other, 0);
}
