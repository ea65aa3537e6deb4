#pragma once
// What a session needs of the user interface, as one interface the
// application implements and tests fake. The session links no widget code:
// dialogs, message boxes, status-bar panes and icons, the wait cursor and the
// slot's windows are reached through here, and worker messages are posted to
// MessageTarget().
//
// Threads: every method runs on the user interface thread (the thread of
// MessageTarget()), except MessageTarget, IsUiThread and CurrentSlot, which
// any thread may call (session code asks them to choose between acting and
// posting). A worker that needs a dialog calls it through
// CallOnUiThread (below), a blocking queued call that also gives up when the
// worker is asked to stop.
#include <QObject>
#include <QString>

#include <functional>

class CEvent;
class IClock;

// The connect dialog's fields: filled with the slot's values before it is
// shown, read back after OK.
struct ConnectDialogValues {
    QString login;
    QString password;
    bool savePassword = false;
    bool secureConnection = false;
    QString publicKeyName;
    QString server;
    QString port;   // decimal text, as typed
};

enum class HostIcon { Information, Error, Warning, Question };

enum class NewSessionChoice { Reconnect, Disconnect, Cancel };

class ISessionHost {
public:
    virtual ~ISessionHost() = default;

    // The object worker messages (SlotMessages.h) are posted to and queued
    // calls run on; it lives on the user interface thread, and its event()
    // begins with SlotMessageEvent::From(this, event). Null: messages are
    // dropped.
    virtual QObject* MessageTarget() = 0;
    // The calling thread is the user interface thread.
    virtual bool IsUiThread() const;

    // --- Dialogs (modal) ---------------------------------------------------
    // The connect dialog of the slot; true on OK with the values filled.
    virtual bool ShowConnectDialog(int slot, ConnectDialogValues& values) = 0;
    // The new-password dialog; true on OK with both texts filled.
    virtual bool ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword)
    { (void)slot; (void)withKey; (void)oldPassword; (void)newPassword; return false; }
    // The dialog shown when the gateway started a new session; `dontShowAgain`
    // comes back checked or not.
    virtual NewSessionChoice ShowNewSessionDialog(int slot, bool& dontShowAgain)
    { (void)slot; (void)dontShowAgain; return NewSessionChoice::Cancel; }
    // A message box with an OK button owned by the main window.
    virtual void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) = 0;

    // --- Status bar --------------------------------------------------------
    // The slot the status bar and the slot selector show; -1 when none. Any thread.
    virtual int CurrentSlot() const = 0;
    virtual void SetCurrentSlot(int slot) { (void)slot; }
    // Text of the status pane with that indicator id (35000..35008).
    virtual void SetStatusPaneText(int paneId, const QString& text) = 0;
    // Connection-state icon 0..13 (pane 35001), request indicator 0..6
    // (35004), transfer indicator 0..5 (35005).
    virtual void SetConnectionIcon(int icon) = 0;
    virtual void SetRequestIcon(int icon) { (void)icon; }
    virtual void SetTransferIcon(int icon) { (void)icon; }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    virtual void RestoreWaitCursor() {}
    virtual void UpdateFrameTitle() {}
    virtual void RefreshMainLayout() {}
    // Rebuilds the slot selector.
    virtual void RefillSlotCombo() {}
    // Refills (flag 1) or refreshes the table statistics of the current slot.
    virtual void UpdateTableStats(int flag) { (void)flag; }

    // --- Connection manager -------------------------------------------------
    virtual bool HasConnectionManager() const { return false; }
    virtual void RedrawAllConnectionRows() {}
    virtual void RedrawConnectionRow(int slot) { (void)slot; }
    virtual void UpdateConnectionStateColumns(int slot) { (void)slot; }
    virtual void UpdateConnectionTrafficColumns(int slot) { (void)slot; }

    // --- The slot's windows ---------------------------------------------------
    // Closes the slot's table, chart and registered windows (WM_CLOSE to each).
    virtual void CloseSlotWindows(int slot) { (void)slot; }
    // Closes the dialogs registered for the slot.
    virtual void CloseSlotDialogs(int slot) { (void)slot; }
    // Whether the slot's windows are hidden, and showing or hiding them.
    virtual bool AreSlotWindowsHidden(int slot) const { (void)slot; return false; }
    virtual void ShowSlotWindows(int slot, bool show) { (void)slot; (void)show; }
    // Raises the slot's windows; the result of that.
    virtual int RaiseSlotWindows(int slot) { (void)slot; return 0; }
    // Closing a slot: its table windows are emptied and closed, its history
    // chart windows closed unless they show independent data.
    virtual void CloseSlotTableWindows(int slot) { (void)slot; }
    // Forgets the last focused child frame and detaches the column chooser.
    virtual void ForgetFocusedFrame() {}
    virtual void DetachFieldChooser() {}
    // Restoring a slot once all its tables are open: the order-book
    // windows saved for it; one table window (its table was activated) with
    // the saved visibility and space; the real-time chart windows.
    virtual void RestoreOrderbookWindows(int slot) { (void)slot; }
    virtual void OpenTableWindow(int slot, const QString& tableName, int visible, int spaceId)
    { (void)slot; (void)tableName; (void)visible; (void)spaceId; }
    virtual void RestorePlotWindows(int slot) { (void)slot; }
    // Writes the states of the slot's windows (the session is ready).
    virtual void SaveAllWindowStates(int slot) { (void)slot; }
    // Repaints the table and chart views after the time display changed.
    virtual void RepaintDocuments() {}
    // Runs the automatic export of every table view of every slot once.
    virtual void RunAutoExports() {}

    // --- Application values ----------------------------------------------------
    // The application ends to install an update (closing limits are short).
    virtual bool IsClosingForUpdate() const { return false; }
    // Product name, version and build, made at start-up.
    virtual QString VersionTitle() const { return DefaultVersionTitle(); }
    static QString DefaultVersionTitle();
    // String 1009 trimmed: empty in English.
    virtual QString LanguageMarker() const { return QString(); }
    virtual QString OsDescription() const;
    virtual QString CpuDescription() const;
};

// The process-wide host; null until the application (or a test) sets it.
// Not owned.
void SetSessionHost(ISessionHost* host);
ISessionHost* GetSessionHost();

// Runs `call` on the user interface thread of the host and waits for it:
// directly when already there, else as a queued call. The wait also ends when
// `stop` is signalled (the event is left signalled for the caller's other
// waits): false then, and `call` may still run later, so it must capture
// nothing that dies with the caller but what it owns. False too without a
// host or target.
bool CallOnUiThread(ISessionHost* host, std::function<void()> call, CEvent* stop, IClock& clock);
