/*
 * Stores each log record, numbers it and tells the registered viewer about it, in one step under
 * the lock that also guards the viewer pointer.
 */
#include "core/EventList.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "platform/ThreadId.h"

CLEventEx::CLEventEx()
    : THREADID(CurrentThreadId32())
    , m_nThreadId(THREADID)
{
}

CLEventEx::~CLEventEx() = default;

std::vector<std::unique_ptr<CLEventEx>> EventList;
std::recursive_mutex EventListLock;
std::atomic<int32_t> EventSequence{0};

namespace {
// Guarded by EventListLock.
QObject* g_eventViewer = nullptr;
}

void SetEventViewerWindow(QObject* viewer)
{
    QMutexLocker lock(&EventListLock);
    g_eventViewer = viewer;
}

QObject* GetEventViewerWindow()
{
    QMutexLocker lock(&EventListLock);
    return g_eventViewer;
}

bool AppendEvent(std::unique_ptr<CLEventEx> record)
{
    QMutexLocker lock(&EventListLock);
    record->m_nId = ++EventSequence;
    // Taken before the move empties record; it stays good as the list grows, because the vector
    // moves the owning pointers, not the records.
    CLEventEx* posted = record.get();
    EventList.push_back(std::move(record));
    if (!g_eventViewer)
        return false;
    auto* notice = new CLogEventMessage(posted);
    HandOver(g_eventViewer);   // the record and its notice, made on this thread
    // postEvent takes ownership of the notice.
    QCoreApplication::postEvent(g_eventViewer, notice);
    return true;
}
