/*
 * Keeps a process-wide list of session and window pairs and sends an event to the windows paired
 * with a session that is about to free its orders. One mutex guards the list. It is released
 * before delivery, because a handler that calls UnwatchPreparedOrders takes it again.
 */
#include "session/PreparedOrdersNotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Watch {
    // Compared by address only, not dereferenced here.
    const CRequestSocket* session;
    QPointer<QObject> window;
};

std::mutex& WatchLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Watch>& Watches()
{
    static std::vector<Watch> watches;
    return watches;
}

} // namespace

void WatchPreparedOrders(const CRequestSocket& session, QObject* window)
{
    if (!window)
        return;
    std::lock_guard guard(WatchLock());
    Watches().push_back({&session, window});
}

void UnwatchPreparedOrders(QObject* window)
{
    std::lock_guard guard(WatchLock());
    auto& watches = Watches();
    // Drops the window's entries for every session, along with those whose window is already
    // destroyed.
    std::erase_if(watches, [window](const Watch& w) { return w.window.isNull() || w.window == window; });
}

void NotifyPreparedOrdersFreeing(const CRequestSocket& session)
{
    // A window may stop watching while it handles the event: send to a copy.
    std::vector<QPointer<QObject>> targets;
    {
        std::lock_guard guard(WatchLock());
        for (const Watch& w : Watches())
            if (w.session == &session && w.window)
                targets.push_back(w.window);
    }
    for (const QPointer<QObject>& window : targets) {
        // An earlier handler may have destroyed this window, which leaves the QPointer null.
        if (!window)
            continue;
        QEvent event{QEvent::Type(kPreparedOrdersFreeingEvent)};
        QCoreApplication::sendEvent(window.data(), &event);
    }
}
