#pragma once
// How every suite waits for the event loop, a worker, a timer or the local
// gateway: until the condition it needs holds, never for a fixed time. The
// bound is one only a hang reaches, however busy the machine, so a passing
// run never comes near it and a slow one still passes.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

#include <functional>

namespace testwait {

inline constexpr int kHangMs = 60000;

// Runs the events waiting now: those posted before the call, the timers that
// are due, and (when asked) the deletions windows closed meanwhile asked for,
// as the event loop would. Only for what this thread has already posted.
inline void RunPending(bool deferredDeletes = false)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (deferredDeletes)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs events until the condition holds or the bound passes; the
// condition's last value.
inline bool Until(const std::function<bool()>& condition, int timeoutMs = kHangMs, bool deferredDeletes = false)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        RunPending(deferredDeletes);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return condition();
        // Gives the worker, the gateway and the timers the processor.
        QThread::msleep(2);
    }
}

} // namespace testwait
