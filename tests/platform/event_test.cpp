// Events a worker waits on, alone or several at once, and the simulated clock
// that lets its timed waits run without real time passing.
#include "platform/Clock.h"
#include "platform/Event.h"

#include "tests/support/EventWait.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Event, AutoResetWakesOneWaiterManualResetStays)
{
    CEvent automatic;
    automatic.Set();
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0)) << "consumed by the first wait";

    CEvent manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));

    // Two waiters, one auto-reset signal: exactly one of them gets it (and
    // the signal is gone); the other gets the next one. Whichever waits
    // first, and however late either starts, the counts are the same.
    CEvent once;
    std::atomic<int> woken{0};
    auto waiter = [&] {
        if (once.Wait(testwait::kHangMs))
            ++woken;
    };
    std::thread a(waiter);
    std::thread b(waiter);
    once.Set();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(testwait::kHangMs);
    while (woken.load() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woken.load(), 1);
    EXPECT_FALSE(once.Wait(0)) << "the signal was taken";
    once.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(Event, WaitOnSeveralReportsTheFirstInOrderAndConsumesOnlyIt)
{
    CEvent low;
    CEvent high;
    CEvent unused;
    CEvent* events[] = {&high, nullptr, &low, &unused};
    low.Set();
    high.Set();
    EXPECT_EQ(WaitForEvents(events, 4, 0), 0);
    EXPECT_EQ(WaitForEvents(events, 4, 0), 2) << "the other stays signalled";
    EXPECT_EQ(WaitForEvents(events, 4, 0), kWaitTimeout);

    // A signal from another thread ends a wait without a limit.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        unused.Set();
    });
    EXPECT_EQ(WaitForEvents(events, 4, -1), 3);
    setter.join();
}

TEST(ManualClock, TimedWaitsEndOnlyWhenTheTimeIsAdvancedPastThem)
{
    CManualClock clock(5000);
    CEvent stop;
    std::atomic<int> result{-2};
    std::thread worker([&] {
        CEvent* events[] = {&stop};
        result = clock.Wait(events, 1, 1000);
    });
    ASSERT_TRUE(clock.AwaitTimedWaiters(1));
    clock.Advance(999);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result.load(), -2) << "999 of 1000 ms";
    clock.Advance(1);
    worker.join();
    EXPECT_EQ(result.load(), kWaitTimeout);
    EXPECT_EQ(clock.NowMs(), 6000u);

    // An event ends the wait however far the time is.
    std::thread second([&] { result = clock.Sleep(60000, &stop) ? 1 : 0; });
    ASSERT_TRUE(clock.AwaitTimedWaiters(1));
    stop.Set();
    second.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(clock.WaitLimits(), (std::vector<int64_t>{1000, 60000}));

    // Auto-advance: the time jumps to the end of each wait.
    clock.SetAutoAdvance(true);
    EXPECT_TRUE(clock.Sleep(65536000, &stop));
    EXPECT_EQ(clock.NowMs(), 6000u + 65536000u);
    stop.Set();
    EXPECT_FALSE(clock.Sleep(1000, &stop)) << "a signalled event still wins";
}

} // namespace
