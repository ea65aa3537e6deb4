#include "platform/Event.h"

#include <algorithm>
#include <chrono>

CEvent::CEvent(bool manualReset, bool initiallySet)
    : m_bManualReset(manualReset)
    , m_bSet(initiallySet)
{
}

CEvent::~CEvent() = default;

void CEvent::Set()
{
    std::lock_guard guard(m_lock);
    m_bSet = true;
    // Waiters are woken under the event's lock: a waiter removes itself under
    // the same lock before it goes away, so none is touched after it left.
    for (Waiter* waiter : m_waiters) {
        std::lock_guard wake(waiter->lock);
        waiter->woken = true;
        waiter->wake.notify_one();
    }
}

void CEvent::Reset()
{
    std::lock_guard guard(m_lock);
    m_bSet = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard guard(m_lock);
    return m_bSet;
}

bool CEvent::TryConsume()
{
    std::lock_guard guard(m_lock);
    if (!m_bSet)
        return false;
    if (!m_bManualReset)
        m_bSet = false;
    return true;
}

bool CEvent::Wait(int64_t timeoutMs)
{
    CEvent* self = this;
    return WaitForEvents(&self, 1, timeoutMs) == 0;
}

void CEvent::AddWaiter(Waiter* waiter)
{
    std::lock_guard guard(m_lock);
    m_waiters.push_back(waiter);
}

void CEvent::RemoveWaiter(Waiter* waiter)
{
    std::lock_guard guard(m_lock);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

int WaitForEvents(CEvent* const* events, int count, int64_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);

    auto consumeFirst = [&]() -> int {
        for (int i = 0; i < count; ++i)
            if (events[i] && events[i]->TryConsume())
                return i;
        return kWaitTimeout;
    };

    // Every pass either consumes an event, or finds the deadline passed, or
    // sleeps until a Set or the deadline; a Set between the check and the
    // sleep is not lost because the waiter is registered before the check.
    for (;;) {
        if (const int found = consumeFirst(); found != kWaitTimeout)
            return found;
        if (limited && Clock::now() >= deadline)
            return kWaitTimeout;

        CEvent::Waiter waiter;
        for (int i = 0; i < count; ++i)
            if (events[i])
                events[i]->AddWaiter(&waiter);
        int found = consumeFirst();
        if (found == kWaitTimeout) {
            std::unique_lock lock(waiter.lock);
            if (limited)
                waiter.wake.wait_until(lock, deadline, [&] { return waiter.woken; });
            else
                waiter.wake.wait(lock, [&] { return waiter.woken; });
        }
        for (int i = 0; i < count; ++i)
            if (events[i])
                events[i]->RemoveWaiter(&waiter);
        if (found != kWaitTimeout)
            return found;
    }
}
