#pragma once
// An event a thread can wait for, alone or together with others: set by one
// thread, consumed by the waiter. An auto-reset event wakes one waiter and
// goes back to not signalled as that waiter returns; a manual-reset event
// stays signalled until Reset. Waits on several events report the first
// signalled one in the order given, so a caller's order is its priority.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CEvent {
public:
    explicit CEvent(bool manualReset = false, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // Looks without consuming.
    bool IsSet() const;
    // Consumes the signal when there is one (an auto-reset event goes back to
    // not signalled); false when the event was not signalled.
    bool TryConsume();

    // Waits for this event alone; false on time-out. A negative time waits
    // without limit.
    bool Wait(int64_t timeoutMs = -1);

private:
    friend int WaitForEvents(CEvent* const* events, int count, int64_t timeoutMs);
    struct Waiter {
        std::mutex lock;
        std::condition_variable wake;
        bool woken = false;
    };
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

    mutable std::mutex m_lock;
    bool m_bManualReset;
    bool m_bSet;
    std::vector<Waiter*> m_waiters;
};

// Result of a wait that ran out of time.
inline constexpr int kWaitTimeout = -1;

// Waits until one of the events is signalled and consumes it: its index, the
// lowest when several are signalled. kWaitTimeout when the time passed first;
// a negative time waits without limit. A null entry is never signalled.
int WaitForEvents(CEvent* const* events, int count, int64_t timeoutMs);
