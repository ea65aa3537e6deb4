#pragma once
// The automation side of the sessions' notices: which client entry objects,
// slot objects and table objects each notice reaches, and on which thread.
//
// Every event reaches its sinks on the user-interface thread, the thread
// this object is made on. A notice raised on a worker (connection, request
// and reply stamps, status changes) is queued there, carrying what it knew
// when raised (its time stamp, its success flag); notices of one slot arrive
// in the order they were raised, and one raised on the user-interface thread
// while an earlier one of its slot is still queued waits behind it. Table
// notices come from the user-interface thread and are delivered at once.
//
// The object lists are walked over snapshots (ObjectLists.h), so a handler
// may create or release objects during a walk; no lock is held while a sink
// runs.
#include "session/SessionAutomation.h"

#include <QObject>

#include <array>
#include <atomic>
#include <functional>

class CRequestSocket;

class CAutomationNotices : public QObject, public ISessionAutomation {
public:
    CAutomationNotices();
    // Stops being the process's notices when it still is; queued notices
    // not yet delivered are dropped.
    ~CAutomationNotices() override;
    CAutomationNotices(const CAutomationNotices&) = delete;
    CAutomationNotices& operator=(const CAutomationNotices&) = delete;

    // Makes this the process's automation notices.
    void Install();

    void FireConnected(int slot, int success) override;
    void FireDisconnected(int slot, int flag) override;
    void FireSynchronized(int slot) override;
    void FireRequested(int slot, double seconds) override;
    void FireReplied(int slot, double seconds) override;
    void FireParsed(int slot, double seconds) override;
    void FireUpdate(int slot) override;
    void NotifyClearTables(int slot) override;

    void FireAddRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void FireUpdateRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void FireDeleteRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void FireClearTable(int slot, int tableCode, const QString& params) override;
    void FireReplBegin(int slot, int tableCode, const QString& params) override;
    void FireReplEnd(int slot, int tableCode, const QString& params) override;
    void FireTableClosed(int slot, int tableCode, const QString& params) override;
    void NotifyTableOpened(int slot, CTableBase& replica) override;
    void NotifyTableEmptied(int slot, CTableBase& replica) override;

protected:
    bool event(QEvent* e) override;

private:
    // Runs `deliver` on this object's thread, in the slot's order.
    void Deliver(int slot, std::function<void()> deliver);
    std::atomic<int>* Pending(int slot);

    static constexpr int kTrackedSlots = 128;
    std::array<std::atomic<int>, kTrackedSlots> m_pending{};
    std::atomic<int> m_otherPending{0};  // slots outside the tracked range share one count
};
