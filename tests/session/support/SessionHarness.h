#pragma once
// What a session suite needs around a slot: a Qt application whose thread
// plays the user interface thread, a host that answers dialogs and records
// what the session showed and posted, an automation sink that records its
// notices, a temporary profile and data folder, and a simulated clock.
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionAutomation.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "tests/support/StandInSessionHost.h"
#include "tests/support/EventWait.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The process's QCoreApplication, made on first use on the calling thread.
void EnsureApplication();

// Processes events until the condition holds or the real time passes (only
// a hang gets there); the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, int realTimeoutMs = testwait::kHangMs);
// Processes the events posted so far (the thread's own, not a worker's).
void PumpEvents();

struct PostedMessage {
    int message = 0;
    int slot = 0;
    int64_t value = 0;
    QString text;      // of a text or status payload, or "key=value" of a keep-alive record
    int state = -1;    // the slot's state when the message was handled
};

// Receives the worker's messages on the UI thread: records each, applies the
// status texts to the session, and answers the tables-opened handshake.
class CMessageSink : public QObject {
public:
    bool event(QEvent* e) override;

    std::vector<PostedMessage> Messages() const;
    int Count(int message) const;
    // The messages with that number, in order.
    std::vector<PostedMessage> Of(int message) const;
    void Clear();
    // Whether the tables-opened handshake is answered (it is by default).
    std::atomic<bool> m_bAnswerTablesOpened{true};
    // Sees each message after it is recorded and before the session handles
    // it (UI thread); false keeps it from the session (its payload is freed).
    std::function<bool(SlotMessageEvent&)> m_onMessage;

private:
    mutable std::mutex m_lock;
    std::vector<PostedMessage> m_messages;
};

class CFakeHost : public StandInSessionHost {
public:
    CFakeHost();
    QObject* MessageTarget() override { return &m_sink; }

    bool ShowConnectDialog(int slot, ConnectDialogValues& values) override;
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) override;
    int CurrentSlot() const override { return m_nCurrentSlot; }
    void SetCurrentSlot(int slot) override { m_nCurrentSlot = slot; }
    void SetStatusPaneText(int paneId, const QString& text) override;
    void SetConnectionIcon(int icon) override { m_connectionIcons.push_back(icon); }
    void SetRequestIcon(int icon) override { m_requestIcons.push_back(icon); }
    void OpenTableWindow(int slot, const QString& tableName, int visible, int spaceId) override
    { (void)slot; (void)visible; (void)spaceId; m_tableWindows.append(tableName); }
    void CloseSlotWindows(int slot) override { (void)slot; ++m_nCloseWindows; }
    bool HasConnectionManager() const override { return m_bConnectionManager; }
    int RaiseSlotWindows(int slot) override { (void)slot; return 7; }

    bool m_bConnectionManager = false;
    QHash<int, QString> m_panes;              // the last text of each pane

    // The connect dialog's answer: OK with these values, or Cancel.
    bool m_bConnectOk = true;
    ConnectDialogValues m_connect;
    int m_nConnectDialogs = 0;

    std::atomic<int> m_nCurrentSlot{0};
    std::vector<QString> m_statusPane;        // texts of pane 35002, in order
    std::vector<int> m_connectionIcons;
    std::vector<int> m_requestIcons;
    QStringList m_tableWindows;               // table windows restored
    QStringList m_messageBoxes;               // "caption|text"
    int m_nCloseWindows = 0;
    CMessageSink m_sink;
};

class CRecordingAutomation : public ISessionAutomation {
public:
    void FireConnected(int slot, int success) override;
    void FireDisconnected(int slot, int failed) override;
    void FireSynchronized(int slot) override;
    void FireParsed(int slot, double seconds) override;
    void NotifyClearTables(int slot) override;
    void FireAddRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void FireUpdateRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void FireDeleteRow(int slot, int tableCode, const QString& params, CItem* row) override;
    void NotifyTableOpened(int slot, CTableBase& replica) override;
    // Notices no suite of the session asks about.
    void FireRequested(int, double) override {}
    void FireReplied(int, double) override {}
    void FireUpdate(int) override {}
    void FireClearTable(int, int, const QString&) override {}
    void FireReplBegin(int, int, const QString&) override {}
    void FireReplEnd(int, int, const QString&) override {}
    void FireTableClosed(int, int, const QString&) override {}
    void NotifyTableEmptied(int, CTableBase&) override {}
    int Disconnected() const { return m_nDisconnected.load(); }
    int Synchronized() const { return m_nSynchronized.load(); }
    int Cleared() const { return m_nCleared.load(); }
    int Parsed() const { return m_nParsed.load(); }
    int AddRows() const { return m_nAddRows.load(); }
    int UpdateRows() const { return m_nUpdateRows.load(); }
    int DeleteRows() const { return m_nDeleteRows.load(); }
    // "Connected slot:success" and "TableOpened slot:code", in order.
    QStringList Notices() const;
    void ClearNotices();

private:
    void Note(const QString& text);
    std::atomic<int> m_nDisconnected{0};
    std::atomic<int> m_nSynchronized{0};
    std::atomic<int> m_nCleared{0};
    std::atomic<int> m_nParsed{0};
    std::atomic<int> m_nAddRows{0};
    std::atomic<int> m_nUpdateRows{0};
    std::atomic<int> m_nDeleteRows{0};
    mutable std::mutex m_lock;
    QStringList m_notices;
};

// Sessions by slot number for GetSlot.
class CTestSlots : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && slot < int(m_slots.size()) ? m_slots[size_t(slot)] : nullptr;
    }
    std::vector<CRequestSocket*> m_slots;
};

// A profile and a data folder of their own, the host, the automation sink
// and the slot array, set for the life of the object.
class CSessionEnvironment {
public:
    CSessionEnvironment();
    ~CSessionEnvironment();
    CSessionEnvironment(const CSessionEnvironment&) = delete;
    CSessionEnvironment& operator=(const CSessionEnvironment&) = delete;

    QString DataPath(const QString& relative) const;
    // Writes the gateway's public key into a key file of the data folder.
    void WriteKeyFile(const QString& relative, const QString& publicKeyHex) const;
    // The slot number's session, made and registered on first use.
    CRequestSocket& Slot(int number);

    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CFakeHost m_host;
    CRecordingAutomation m_automation;
    CTestSlots m_slots;
    CManualClock m_clock;
    std::vector<std::unique_ptr<CRequestSocket>> m_sessions;
    // Pumps events and, whenever a worker waits on the clock, moves the clock
    // on by `stepMs`, until the condition holds (bounded by real time).
    bool DriveUntil(const std::function<bool()>& condition, int64_t stepMs = 1000, int realTimeoutMs = testwait::kHangMs);
    // Once a worker waits on the clock, moves the clock on by `ms` and waits
    // (handling the messages it posts) until the worker is in its next timed
    // wait and, when `settle`, every block it posted has been applied; false
    // when the worker does not get there in real time. A test that holds an
    // in-flight counter up itself does not settle.
    bool Step(int64_t ms, bool settle = true);
    // No session has a first block or a refresh reply waiting to be applied.
    bool Quiet() const;
    // A worker has not yet taken the notice of a big update.
    bool RefreshNoticePending() const;
    // The states each slot went through, in order (duplicates folded).
    std::vector<int> States(int slot) const;

private:
    mutable std::mutex m_stateLock;
    std::vector<std::pair<int, int>> m_states;
    QByteArray m_oldDataDir;
};
