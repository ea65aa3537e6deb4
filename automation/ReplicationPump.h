#pragma once
// The message pump of a free replication: between the rows of a table sent
// to a client, the user-interface thread's waiting events are dispatched, so
// the terminal and the client's own calls stay responsive during a long
// replication. The session's worker messages are the exception: a block
// applied to a replica in the middle of its walk would change the rows under
// the walk (or free them), so while a replication runs they are held back
// and delivered, in their order and ahead of later ones, once it ends.
//
// User-interface thread only.
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class SlotMessageEvent;

class CReplicationPump : public QObject {
public:
    CReplicationPump();
    ~CReplicationPump() override;
    CReplicationPump(const CReplicationPump&) = delete;
    CReplicationPump& operator=(const CReplicationPump&) = delete;

    // Dispatches the events waiting now; 0 when the application is quitting.
    int Pump();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> m_target;  // where the session posts its worker messages
    std::vector<std::unique_ptr<SlotMessageEvent>> m_held;
    bool m_installed = false;
};
