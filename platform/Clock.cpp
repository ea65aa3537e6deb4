/*
 * Provides the system's steady clock and a simulated one behind the same interface. A timed wait
 * on the simulated clock lists a record from its own stack, then sleeps on the caller's events
 * plus a private tick; moving the time or switching the mode sets the ticks, and each sleeper then
 * compares the time with its deadline again. One mutex guards the time, the sleeper list and the
 * history of waits, and a condition variable tells test threads when they change.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>

namespace {

class CSystemClock final : public IClock {
public:
    uint64_t NowMs() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    int Wait(CEvent* const* events, int count, int64_t timeoutMs) override
    {
        return WaitForEvents(events, count, timeoutMs);
    }
};

} // namespace

IClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}

CManualClock::CManualClock(uint64_t startMs)
    : m_now(startMs)
{
}

CManualClock::~CManualClock() = default;

uint64_t CManualClock::NowMs()
{
    std::lock_guard guard(m_lock);
    return m_now;
}

int CManualClock::Wait(CEvent* const* events, int count, int64_t timeoutMs)
{
    // A wait without limit has no deadline to simulate, so it stays out of the sleeper list and
    // the history.
    if (timeoutMs < 0)
        return WaitForEvents(events, count, -1);
    // An event already signalled ends the wait before it begins.
    for (int i = 0; i < count; ++i)
        if (events[i] && events[i]->TryConsume())
            return i;

    // The list will point at this local object, so it has to be taken out again before the
    // function returns.
    Sleeper sleeper;
    {
        std::lock_guard guard(m_lock);
        // At time 1000000 a limit of 500 ends at 1000500; a limit of 0 has expired by the first
        // check below.
        sleeper.deadline = m_now + static_cast<uint64_t>(timeoutMs);
        m_limits.push_back(timeoutMs);
        m_starts.push_back(m_now);
        m_sleepers.push_back(&sleeper);
        m_changed.notify_all();
    }
    std::vector<CEvent*> all(events, events + count);
    // The tick goes last, at index count, so the caller's events win over it and a lower index is
    // one of theirs.
    all.push_back(&sleeper.tick);
    int result = kWaitTimeout;
    // Each pass ends with an event, or with the time past the deadline, or
    // waits for the next tick; ticks come only from Advance.
    for (;;) {
        bool expired = false;
        {
            std::lock_guard guard(m_lock);
            if (m_now >= sleeper.deadline) {
                expired = true;
            } else if (m_bAutoAdvance) {
                // An event already signalled wins over the jump.
                bool pending = false;
                // IsSet leaves the signal in place; the wait below consumes it.
                for (int i = 0; i < count && !pending; ++i)
                    pending = events[i] && events[i]->IsSet();
                if (!pending) {
                    m_now = sleeper.deadline;
                    expired = true;
                }
            }
        }
        if (expired) {
            // An event signalled by now still counts (the same rule as the
            // system wait, which checks the events before the time).
            for (int i = 0; i < count; ++i)
                if (events[i] && events[i]->TryConsume()) {
                    result = i;
                    break;
                }
            break;
        }
        // An Advance made since the check has already set the tick, which stays set until
        // consumed, so it is not missed. A wake by the tick goes round to check the deadline
        // again.
        const int index = WaitForEvents(all.data(), static_cast<int>(all.size()), -1);
        if (index < count) {
            result = index;
            break;
        }
    }
    // Advance sets ticks under this same lock, so it cannot touch a sleeper that has left.
    std::lock_guard guard(m_lock);
    m_sleepers.erase(std::remove(m_sleepers.begin(), m_sleepers.end(), &sleeper), m_sleepers.end());
    m_changed.notify_all();
    return result;
}

void CManualClock::Advance(int64_t milliseconds)
{
    std::lock_guard guard(m_lock);
    if (milliseconds > 0)
        m_now += static_cast<uint64_t>(milliseconds);
    for (Sleeper* sleeper : m_sleepers)
        sleeper->tick.Set();
    m_changed.notify_all();
}

void CManualClock::SetAutoAdvance(bool on)
{
    std::lock_guard guard(m_lock);
    m_bAutoAdvance = on;
    // Sleeping threads must look again to notice the new mode; otherwise they would sleep on until
    // an event or the next Advance.
    for (Sleeper* sleeper : m_sleepers)
        sleeper->tick.Set();
}

int CManualClock::TimedWaiters() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_sleepers.size());
}

bool CManualClock::AwaitTimedWaiters(int count, int realTimeoutMs) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                              [&] { return static_cast<int>(m_sleepers.size()) >= count; });
}

std::vector<int64_t> CManualClock::WaitLimits() const
{
    std::lock_guard guard(m_lock);
    return m_limits;
}

std::vector<uint64_t> CManualClock::WaitStarts() const
{
    std::lock_guard guard(m_lock);
    return m_starts;
}

bool CManualClock::AwaitWaitsBegun(size_t count, int realTimeoutMs) const
{
    std::unique_lock lock(m_lock);
    // The history does not shrink, so waits that have already ended count too, unlike in
    // AwaitTimedWaiters.
    return m_changed.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return m_limits.size() >= count; });
}
