#pragma once
// The time a worker waits by. Every timed wait of a worker (retries, back-off,
// keep-alive, poll intervals, stop limits) asks its clock, so a test can run
// those waits in simulated time: the manual clock moves only when the test
// advances it, or jumps straight to the end of each wait when told to.
#include "platform/Event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t NowMs() = 0;
    // WaitForEvents measured by this clock: the index of the first signalled
    // event (consumed) or kWaitTimeout; a negative time waits without limit.
    virtual int Wait(CEvent* const* events, int count, int64_t timeoutMs) = 0;

    // Waits the time unless the event is signalled first (it is consumed):
    // true when the whole time passed.
    bool Sleep(int64_t milliseconds, CEvent* interrupt)
    {
        CEvent* events[1] = {interrupt};
        return Wait(events, interrupt ? 1 : 0, milliseconds) == kWaitTimeout;
    }
};

// The steady clock of the system.
IClock& SystemClock();

// Simulated time for tests. Waits with a limit end when the test advances
// the time past their end (or at once in auto-advance mode, the time jumping
// to their end); waits are woken by their events as usual.
class CManualClock : public IClock {
public:
    explicit CManualClock(uint64_t startMs = 1000000);
    ~CManualClock() override;

    uint64_t NowMs() override;
    int Wait(CEvent* const* events, int count, int64_t timeoutMs) override;

    // The real time the waits below allow by default: only a hung worker
    // takes so long, however busy the machine.
    static constexpr int kAwaitBoundMs = 60000;

    void Advance(int64_t milliseconds);
    // While on, every wait with a limit that finds no event signalled moves
    // the time to its end and returns as timed out.
    void SetAutoAdvance(bool on);

    // Number of threads now inside a wait with a limit.
    int TimedWaiters() const;
    // Blocks (real time, bounded) until at least `count` threads wait with a
    // limit; false when the bound passed first.
    bool AwaitTimedWaiters(int count, int realTimeoutMs = kAwaitBoundMs) const;
    // The limits of the waits made so far, in order (for tests that check
    // which intervals a worker chose).
    std::vector<int64_t> WaitLimits() const;
    // The time each of those waits began.
    std::vector<uint64_t> WaitStarts() const;
    // Blocks (real time, bounded) until `count` timed waits have begun in
    // all (the count of WaitLimits); false when the bound passed first.
    bool AwaitWaitsBegun(size_t count, int realTimeoutMs = kAwaitBoundMs) const;

private:
    struct Sleeper {
        CEvent tick;          // set whenever the time moves
        uint64_t deadline = 0;
    };

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    uint64_t m_now;
    bool m_bAutoAdvance = false;
    std::vector<Sleeper*> m_sleepers;
    std::vector<int64_t> m_limits;
    std::vector<uint64_t> m_starts;
};
