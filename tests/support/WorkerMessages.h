#pragma once
// Slot messages a worker posts while this thread takes them, for the suites
// of what reads the application's events on their way to their receiver
// (application event filters): the worker goes on posting after the first
// has arrived, and nothing joins the two threads before every message has
// been read here. What the messages carry must reach this thread through
// the queue alone.
#include "session/SlotMessages.h"
#include "tests/support/EventWait.h"

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace testwait {

// A slot message's receiver, as the relay takes them.
class SlotMessageReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (SlotMessageEvent* message = SlotMessageEvent::From(this, e)) {
            values.push_back(message->Value());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<int64_t> values;
};

// Posts `count` messages with the values 0 to count - 1 from a worker while
// this thread runs its events, by `runEvents` (a pump of the program's own)
// or as the event loop does; the values as they arrived (fewer only when a
// hang ended the wait).
inline std::vector<int64_t> ValuesAWorkerPosted(int count, const std::function<void()>& runEvents = {})
{
    SlotMessageReceiver receiver;
    std::atomic<bool> firstArrived{false};
    std::thread worker([&] {
        PostSlotMessage(&receiver, WM_SLOT_ICON, 0, 0);
        const QDeadlineTimer deadline(kHangMs);
        while (!firstArrived.load() && !deadline.hasExpired())
            std::this_thread::yield();
        for (int i = 1; i < count; ++i)
            PostSlotMessage(&receiver, WM_SLOT_ICON, 0, i);
    });
    auto until = [&](const std::function<bool()>& condition) {
        if (!runEvents)
            return Until(condition);
        const QDeadlineTimer deadline(kHangMs);
        for (;;) {
            runEvents();
            if (condition())
                return true;
            if (deadline.hasExpired())
                return condition();
            QThread::msleep(2);
        }
    };
    if (until([&] { return !receiver.values.empty(); })) {
        firstArrived.store(true);
        until([&] { return receiver.values.size() == size_t(count); });
    }
    firstArrived.store(true);
    worker.join();
    return receiver.values;
}

} // namespace testwait
