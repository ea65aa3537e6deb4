#pragma once
// The relay of worker-thread messages: the object the sessions' workers, the
// session code running off the user interface thread and the automation
// objects post their slot messages to. It lives on the user interface
// thread, looks each message's slot up again, calls the session's or the
// table model's operation, frees what came with the message, lowers the
// session's in-flight counters and signals the handshake event a worker
// waits for. What shows on screen goes through IRelayUi, which the main
// frame implements and tests fake.
#include "session/SessionHost.h"
#include "session/SlotMessages.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class CRequestSocket;
class CSlotPayload;

class IRelayUi {
public:
    virtual ~IRelayUi() = default;
    // The slot the status bar shows.
    virtual int CurrentSlot() const = 0;
    virtual void SetConnectionIcon(int icon) = 0;
    virtual void SetRequestIcon(int icon) = 0;
    virtual void SetTransferIcon(int icon) = 0;
    // A pane by id (35000..35008), and pane 0 by index.
    virtual void SetStatusText(int paneId, const QString& text) = 0;
    virtual void SetMessagePaneText(const QString& text) = 0;
    // Pane 35003 as wide as the text.
    virtual void FitLoginPane(const QString& text) = 0;
    virtual void RefreshLayout() = 0;
    virtual void FillSlotCombo() = 0;
    // A box owned by the main window. It never holds the relay up: the
    // handler returns at once and `answered` runs with the answer
    // (BoxAnswer) once the user gave one.
    virtual void ShowBox(const QString& caption, const QString& text, bool yesNo, HostIcon icon,
                         std::function<void(int answer)> answered = {}) = 0;
    // Closes the slot's registered windows (sends them close).
    virtual void CloseSlotWindows(int slot) = 0;
    virtual void RedrawDescriptionColumn(int slot) = 0;
    virtual void RedrawAllViews() = 0;
    // Runs the events that are waiting (never a relay handler: the relay
    // holds them back while it pumps).
    virtual void PumpMessages() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void RestoreWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Start-up connections grey "Connect..." and the Connect and Disconnect buttons.
    virtual void GreyConnectCommands() = 0;
    virtual void DisconnectAll() = 0;
    virtual void CheckForUpdates() = 0;
    // The titles of the frame and the slot's windows after data arrived.
    virtual void UpdateTitles() = 0;
    // The upgrade offered at login.
    virtual void OfferUpgrade(int slot) = 0;
    // WM_OPEN_METASTOCK_CHART: the next history chart window reads MetaStock
    // data, and one opens for the current slot.
    virtual void OpenHistoryChartForMetaStock() = 0;
    // A message to the view of every child window of every slot, with the
    // message's payload (null for none), valid while the call runs.
    virtual void SendToAllViews(int message, int wparam, int lparam, const CSlotPayload* payload) = 0;
    // WM_SLOT_CHECKUPDATES of a slot that exists.
    virtual void CheckForUpdatesFromSlot(int slot) = 0;
    virtual void RestoreChartWindows() = 0;
};

class CRelay : public QObject {
    Q_OBJECT
public:
    explicit CRelay(IRelayUi& ui, QObject* parent = nullptr);

    bool event(QEvent* event) override;
    // Handles one message as if it had arrived (tests call it directly).
    void Handle(SlotMessageEvent& message);
    // True while a handler runs; nested pumps defer relay messages meanwhile.
    bool IsHandling() const { return m_nDepth > 0; }
    // Runs `task` once no handler is running: at once when none is, else as
    // soon as the outermost one has returned. A task that lets messages
    // through (an automatic export) must not run under a handler: the
    // messages a worker waits for would wait for the task, and a trader's
    // order placed meanwhile for that worker.
    void WhenAtRest(std::function<void()> task);

private:
    void OnStatusText(SlotMessageEvent& m);
    void OnLoginPane(CRequestSocket& s);
    // WM_CURSLOT_ORDERBOOK and WM_CURSLOT_PLOT: the security's window in
    // the current slot.
    void OnCurrentSlotSecurity(int message, const CSlotPayload* payload);
    void OnAccessDenied(CRequestSocket& s, int reason);
    void OnSecurityError(CRequestSocket& s, const QString& text);
    void OnPasswordExpiry(CRequestSocket& s, int days);
    void OnPingInfo(CRequestSocket& s, const QString& name);
    void OnAutoConnect();
    void OnTransferReport(int message, int stage, int slot);
    // Logs when "MainAllEvents2" or "MainTrans" is on.
    static void Trace(const QString& text);

    void Dispatch(SlotMessageEvent& message);

    IRelayUi& m_ui;
    int m_nDepth = 0;
    // Messages that arrived while a handler pumped the queue; handled in
    // their order once it returned.
    std::deque<std::unique_ptr<SlotMessageEvent>> m_deferred;
    std::deque<std::function<void()>> m_atRest;
};
