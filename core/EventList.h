#pragma once
// The program's own event log: every trace line becomes a record that the
// event viewer shows. The list owns the records until the process ends; the
// viewer only keeps pointers to them.
#include <QEvent>
#include <QMutexLocker>
#include <QObject>
#include <QString>

#include "platform/HappensBefore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One event record of the program's own log. It carries the members of a
// server event row (same names) plus the slot and the thread that made it.
class CLEventEx {
public:
    CLEventEx();
    virtual ~CLEventEx();
    CLEventEx(const CLEventEx&) = default;
    CLEventEx& operator=(const CLEventEx&) = default;

    int32_t m_nId = 0;        // row id: the event sequence number
    int32_t ID = 0;
    int64_t TIME = 0;         // seconds since 1970 UTC, 0 = no time
    int32_t TIME2 = 0;        // milliseconds of TIME
    int32_t THREADID = 0;     // the constructing thread
    QString SOURCE;
    QString CATEGORY;
    QString LOGIN;
    QString EVENT;

    int32_t m_nSlot = 0;      // -1 for trace-log entries
    int32_t m_nThreadId = 0;  // the thread that made the record
};

// The application's event list: appended at its end, never shortened while
// the program runs. Every access holds EventListLock: a standard mutex, so
// that ThreadSanitizer sees what it orders (it cannot see into Qt's own
// locks), re-entrant because a handler that holds it may log.
extern std::vector<std::unique_ptr<CLEventEx>> EventList;
extern std::recursive_mutex EventListLock;

// Number of the last event record made; 0 at start. Only AppendEvent
// advances it, under EventListLock, so ids rise in the order of the list.
extern std::atomic<int32_t> EventSequence;

// The event viewer: the main frame sets it when it creates the viewer and
// clears it before the viewer is destroyed; null while there is none. Both
// take EventListLock, and AppendEvent posts under the same lock, so once the
// clearing call returns no notice can reach the viewer any more.
void SetEventViewerWindow(QObject* viewer);
QObject* GetEventViewerWindow();

// Gives the record the next id, appends it to the list and posts the notice
// to the event viewer, all under EventListLock. True when the notice was
// posted (there is a viewer).
bool AppendEvent(std::unique_ptr<CLEventEx> record);

// Message number of "a record was added to the event list".
inline constexpr int WM_LOGEVENT = 1724;

// The notice posted to the event viewer for a new record. The record stays
// owned by EventList; the receiver must not free it.
//
// The record and its notice are written on the logging thread and read on
// the viewer's without the list's lock: what orders them is Qt's event queue.
// AppendEvent hands them over with the receiver once the notice is made
// (platform/HappensBefore.h), and the receiver takes them over through From.
class CLogEventMessage : public QEvent {
public:
    explicit CLogEventMessage(CLEventEx* record)
        : QEvent(static_cast<QEvent::Type>(WM_LOGEVENT)), m_record(record) {}
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(WM_LOGEVENT); }
    // The notice the receiver got, or null for any other event. The
    // receiver's event() calls this first, for every event, before it reads
    // the event or a record: it takes over what the logging threads handed
    // to it.
    static CLogEventMessage* From(QObject* receiver, QEvent* event)
    {
        TakeOver(receiver);
        return event && event->type() == EventType() ? static_cast<CLogEventMessage*>(event) : nullptr;
    }
    int WParam() const { return 0; }
    CLEventEx* Record() const { return m_record; }

private:
    CLEventEx* m_record;
};
