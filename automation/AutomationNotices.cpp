/*
 * Passes session and table events on to the automation objects that clients hold. Connection,
 * timing and status notices go through Deliver, which runs them at once or queues them to this
 * object's thread, where event() runs them; a count per slot keeps the two ways in order. Row and
 * table events skip the queue and reach the faces and tables inside the caller's call. Tables that
 * lose their session in FireDisconnected are taken up again from FireSynchronized or a later
 * FireUpdate.
 */
#include "automation/AutomationNotices.h"

#include "automation/ObjectLists.h"
#include "automation/SessionSlot.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"
#include "platform/HappensBefore.h"
#include "tablemodel/TableBase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

CAutomationNotices::CAutomationNotices() = default;

CAutomationNotices::~CAutomationNotices()
{
    // The registration is withdrawn only while it is still this object's; one installed since
    // stays in place.
    if (GetSessionAutomation() == this)
        SetSessionAutomation(nullptr);
}

void CAutomationNotices::Install()
{
    SetSessionAutomation(this);
}

std::atomic<int>* CAutomationNotices::Pending(int slot)
{
    // Slots outside the tracked range share one counter. A notice queued for one of them makes the
    // others queue too, which delays them but keeps their order.
    return slot >= 0 && slot < kTrackedSlots ? &m_pending[size_t(slot)] : &m_otherPending;
}

namespace {

// A notice on its way to the user-interface thread: what to deliver there
// and the slot's count of notices still queued.
class CQueuedNotice : public QEvent {
public:
    // The counter is borrowed from the notices object that receives the event; the notice does not
    // own it.
    CQueuedNotice(std::atomic<int>* pending, std::function<void()> deliver)
        : QEvent(Type()), pending(pending), deliver(std::move(deliver)) {}

    static QEvent::Type Type()
    {
        // Registered once, so that all notices carry the same number; event() tells them from Qt's
        // own events by it.
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    std::atomic<int>* const pending;
    const std::function<void()> deliver;
};

} // namespace

void CAutomationNotices::Deliver(int slot, std::function<void()> deliver)
{
    std::atomic<int>* pending = Pending(slot);
    // Being on the right thread is not enough to run at once: an earlier notice of the slot may
    // still wait. If a worker has queued Connected (count 1) and this thread then raises
    // Disconnected, the second is queued behind the first instead of overtaking it.
    if (QThread::currentThread() == thread() && pending->load() == 0) {
        deliver();
        return;
    }
    // Counted before the post. Counted after it, the notice could already have run and taken the
    // count to -1, or this object's thread could read 0 and let a later notice pass.
    pending->fetch_add(1);
    // Posted to this object, the notices of all threads wait in one queue in
    // the order they were raised. The queue orders them inside Qt, out of
    // the thread sanitizer's sight: the notice is handed over with this
    // object once made and taken over in event() (platform/HappensBefore.h).
    auto* notice = new CQueuedNotice(pending, std::move(deliver));
    // Must come before the post, since the receiving thread may run the notice as soon as it is
    // queued. From the post on, Qt owns the notice and deletes it.
    HandOver(this);
    QCoreApplication::postEvent(this, notice);
}

bool CAutomationNotices::event(QEvent* e)
{
    TakeOver(this);
    if (e->type() != CQueuedNotice::Type())
        return QObject::event(e);
    const auto* notice = static_cast<CQueuedNotice*>(e);
    notice->deliver();
    // Lowered only after the delivery, so a notice for the same slot raised from within it finds
    // the count above 0 and queues instead of running nested.
    notice->pending->fetch_sub(1);
    return true;
}

namespace {

// The tables clients held when the slot's session ended are opened again
// once the next session is ready. A slot counts as connected only after its
// windows are restored, which follows Synchronized: the status updates after
// it retry until then.
void ReopenEndedTables(int slot)
{
    // Runs at every status update as well as at Synchronized, so OnSessionReady has to bear being
    // called repeatedly for the same session.
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnSessionReady(slot);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnSessionReady(slot);
}

} // namespace

// --- Connection events ------------------------------------------------------------------------------

void CAutomationNotices::FireConnected(int slot, int success)
{
    // The lambda holds copies, because it may run after this call has returned.
    Deliver(slot, [slot, success] {
        for (const auto& face : SlotFaceList().Snapshot()) {
            if (face->IsSlotOpened(slot))
                face->NotifyConnected(slot, success != 0);
        }
        for (const auto& object : SlotList().Snapshot()) {
            // The event carries the object's ConnectID, read at delivery, or 0 when the connection
            // failed.
            if (object->SlotID() == slot)
                object->Events().Fire_Connected(slot, success ? object->ConnectID() : 0);
        }
    });
}

void CAutomationNotices::FireDisconnected(int slot, int flag)
{
    Deliver(slot, [slot, flag] {
        // The tables clients hold are opened again by the slot's next session.
        for (const auto& face : SlotFaceList().Snapshot())
            face->OnSessionEnded(slot);
        for (const auto& table : SlotTableList().Snapshot())
            table->OnSessionEnded(slot);
        // Clients hear of the end only after every face and table has been through OnSessionEnded,
        // so a handler that reacts to it meets objects that already know the session is over.
        for (const auto& face : SlotFaceList().Snapshot()) {
            if (face->IsSlotOpened(slot))
                face->NotifyDisconnected(slot, flag != 0);
        }
        for (const auto& object : SlotList().Snapshot()) {
            if (object->SlotID() == slot)
                object->Events().Fire_Disconnected(slot, flag ? object->ConnectID() : 0);
        }
    });
}

void CAutomationNotices::FireSynchronized(int slot)
{
    Deliver(slot, [slot] {
        for (const auto& face : SlotFaceList().Snapshot()) {
            if (face->IsSlotOpened(slot))
                face->NotifySynchronized(slot);
        }
        for (const auto& object : SlotList().Snapshot()) {
            if (object->SlotID() == slot)
                object->Events().Fire_Synchronized(slot);
        }
        // Comes last, so clients are told of Synchronized before their tables are taken up again.
        ReopenEndedTables(slot);
    });
}

void CAutomationNotices::FireRequested(int slot, double seconds)
{
    // The timing notices (Requested, Replied, Parsed) go to the slot objects alone; faces are not
    // told.
    Deliver(slot, [slot, seconds] {
        for (const auto& object : SlotList().Snapshot()) {
            if (object->SlotID() == slot)
                object->Events().Fire_Requested(slot, seconds);
        }
    });
}

void CAutomationNotices::FireReplied(int slot, double seconds)
{
    Deliver(slot, [slot, seconds] {
        for (const auto& object : SlotList().Snapshot()) {
            if (object->SlotID() == slot)
                object->Events().Fire_Replied(slot, seconds);
        }
    });
}

void CAutomationNotices::FireParsed(int slot, double seconds)
{
    Deliver(slot, [slot, seconds] {
        for (const auto& object : SlotList().Snapshot()) {
            if (object->SlotID() == slot)
                object->Events().Fire_Parsed(slot, seconds);
        }
    });
}

void CAutomationNotices::FireUpdate(int slot)
{
    // The values are read when delivered, on the thread that owns them.
    Deliver(slot, [slot] {
        // Stands before the session check, so the retry and the faces' update happen even when the
        // slot has no session to read.
        ReopenEndedTables(slot);
        for (const auto& face : SlotFaceList().Snapshot())
            face->NotifySlotUpdate(slot);
        const CRequestSocket* session = AutomationSession(slot);
        // The session may have gone between the raising of a queued notice and its delivery; there
        // are then no values to send.
        if (!session)
            return;
        for (const auto& object : SlotList().Snapshot()) {
            // Each object gets the values of its own field list; one that has asked for no fields
            // gets no event.
            if (object->SlotID() == slot && !object->Fields().empty())
                object->Events().Fire_Update(slot, SlotStatusValues(*session, object->Fields()));
        }
    });
}

// --- Table events ----------------------------------------------------------------------------------

void CAutomationNotices::FireAddRow(int slot, int tableCode, const QString& params, CItem* row)
{
    // The row goes on by reference, so null is dropped here, and the row must stay alive until the
    // call returns. A queued delivery could outlive it, which is why Deliver is not used.
    if (!row)
        return;
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnRow(slot, tableCode, params, *row, CSlotFace::RowEvent::Add);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnRow(slot, tableCode, params, *row, CSlotTable::RowEvent::Add);
}

void CAutomationNotices::FireUpdateRow(int slot, int tableCode, const QString& params, CItem* row)
{
    if (!row)
        return;
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnRow(slot, tableCode, params, *row, CSlotFace::RowEvent::Update);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnRow(slot, tableCode, params, *row, CSlotTable::RowEvent::Update);
}

void CAutomationNotices::FireDeleteRow(int slot, int tableCode, const QString& params, CItem* row)
{
    // The caller may free the row only after this returns, as faces and tables are still handed it
    // here.
    if (!row)
        return;
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnRow(slot, tableCode, params, *row, CSlotFace::RowEvent::Delete);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnRow(slot, tableCode, params, *row, CSlotTable::RowEvent::Delete);
}

void CAutomationNotices::FireClearTable(int slot, int tableCode, const QString& params)
{
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTable(slot, tableCode, params, CSlotFace::TableEvent::Clear);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTable(slot, tableCode, params, CSlotTable::TableEvent::Clear);
}

// Delivered directly like the rows, so that on one thread the begin, the rows and the end arrive
// in the order they were raised.
void CAutomationNotices::FireReplBegin(int slot, int tableCode, const QString& params)
{
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTable(slot, tableCode, params, CSlotFace::TableEvent::ReplBegin);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTable(slot, tableCode, params, CSlotTable::TableEvent::ReplBegin);
}

void CAutomationNotices::FireReplEnd(int slot, int tableCode, const QString& params)
{
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTable(slot, tableCode, params, CSlotFace::TableEvent::ReplEnd);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTable(slot, tableCode, params, CSlotTable::TableEvent::ReplEnd);
}

void CAutomationNotices::FireTableClosed(int slot, int tableCode, const QString& params)
{
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTable(slot, tableCode, params, CSlotFace::TableEvent::Closed);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTable(slot, tableCode, params, CSlotTable::TableEvent::Closed);
}

void CAutomationNotices::NotifyTableOpened(int slot, CTableBase& replica)
{
    // The replica itself is passed, not a copy, so it has to exist until both loops are done.
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTableOpened(slot, replica);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTableOpened(slot, replica);
}

void CAutomationNotices::NotifyTableEmptied(int slot, CTableBase& replica)
{
    for (const auto& face : SlotFaceList().Snapshot())
        face->OnTableEmptied(slot, replica);
    for (const auto& table : SlotTableList().Snapshot())
        table->OnTableEmptied(slot, replica);
}

void CAutomationNotices::NotifyClearTables(int slot)
{
    // Queued like the connection notices, so a Disconnected still waiting for the slot is handled
    // before OnSessionStart. Only tables are told, not faces.
    Deliver(slot, [slot] {
        for (const auto& table : SlotTableList().Snapshot())
            table->OnSessionStart(slot);
    });
}
