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
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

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

// What a window's view is, as the session tells views apart: a table view,
// a history chart or the host of a real-time chart; None for any other.
enum class SlotViewKind { None, Table, HistoryChart, RealTimeChart };

// What the session asks of a real-time chart: its caption renewed (and the
// chart reset), or the order books of one slot it draws refreshed or
// requested again.
enum class ChartNotice { ResetTitle, PostOrderbookRefresh, RequestOrderbooks };

// One child window of a slot as the session sees it: what its frame shows
// and an id by which the session asks the host to act on it. The id stays
// valid only until the next window operation of the host.
struct SlotWindowInfo {
    quintptr id = 0;
    QString registeredName;   // the kind it was registered with: a table name, "PLOT", ...
    QString tableName;        // the table it shows; empty for other windows
    QString security;         // order books: the parameter text; real-time charts: the code
    QString board;            // real-time charts: board and security code
    QString code;
    bool visible = false;
    int space = 0;
    bool active = false;      // the active child of the main window
    int slot = -1;
    SlotViewKind view = SlotViewKind::None;
    // The active view of the window is a real-time chart: the chart window's
    // own, or a chart pane of a table window.
    bool activeChart = false;
};

enum class NewSessionChoice { Reconnect, Disconnect, Cancel };

class ISessionHost {
public:
    virtual ~ISessionHost() = default;

    // The object worker messages (SlotMessages.h) are posted to and queued
    // calls run on; it lives on the user interface thread, and its event()
    // begins with SlotMessageEvent::From(this, event). Null: messages are
    // dropped.
    virtual QObject* MessageTarget() = 0;
    // The calling thread is the user interface thread: the body answers it
    // from the thread of MessageTarget() (of the application without one).
    virtual bool IsUiThread() const;

    // --- Dialogs (modal) ---------------------------------------------------
    // The connect dialog of the slot; true on OK with the values filled.
    virtual bool ShowConnectDialog(int slot, ConnectDialogValues& values) = 0;
    // The new-password dialog; true on OK with both texts filled.
    virtual bool ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword) = 0;
    // The dialog shown when the gateway started a new session; `dontShowAgain`
    // comes back checked or not.
    virtual NewSessionChoice ShowNewSessionDialog(int slot, bool& dontShowAgain) = 0;
    // A message box with an OK button owned by the main window.
    virtual void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) = 0;

    // --- Status bar --------------------------------------------------------
    // The slot the status bar and the slot selector show; -1 when none. Any thread.
    virtual int CurrentSlot() const = 0;
    virtual void SetCurrentSlot(int slot) = 0;
    // Text of the status pane with that indicator id (35000..35008).
    virtual void SetStatusPaneText(int paneId, const QString& text) = 0;
    // Connection-state icon 0..13 (pane 35001), request indicator 0..6
    // (35004), transfer indicator 0..5 (35005).
    virtual void SetConnectionIcon(int icon) = 0;
    virtual void SetRequestIcon(int icon) = 0;
    virtual void SetTransferIcon(int icon) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual void RestoreWaitCursor() = 0;
    virtual void UpdateFrameTitle() = 0;
    virtual void RefreshMainLayout() = 0;
    // Rebuilds the slot selector.
    virtual void RefillSlotCombo() = 0;
    // Refills (flag 1) or refreshes the table statistics of the current slot.
    virtual void UpdateTableStats(int flag) = 0;

    // --- Connection manager -------------------------------------------------
    virtual bool HasConnectionManager() const = 0;
    virtual void RedrawAllConnectionRows() = 0;
    virtual void RedrawConnectionRow(int slot) = 0;
    virtual void UpdateConnectionStateColumns(int slot) = 0;
    virtual void UpdateConnectionTrafficColumns(int slot) = 0;

    // --- The slot's windows ---------------------------------------------------
    // Closes the slot's table, chart and registered windows (WM_CLOSE to each).
    virtual void CloseSlotWindows(int slot) = 0;
    // Closes the dialogs registered for the slot.
    virtual void CloseSlotDialogs(int slot) = 0;
    // Whether the slot's windows are hidden, and showing or hiding them.
    virtual bool AreSlotWindowsHidden(int slot) const = 0;
    virtual void ShowSlotWindows(int slot, bool show) = 0;
    // Raises the slot's windows; the result of that.
    virtual int RaiseSlotWindows(int slot) = 0;
    // Closing a slot: its table windows are emptied and closed, its history
    // chart windows closed unless they show independent data.
    virtual void CloseSlotTableWindows(int slot) = 0;
    // Forgets the last focused child frame and detaches the column chooser.
    virtual void ForgetFocusedFrame() = 0;
    virtual void DetachFieldChooser() = 0;
    // Opens one table window of the slot (its table was activated) with
    // the given visibility and space (a negative space: the current one).
    virtual void OpenTableWindow(int slot, const QString& tableName, int visible, int spaceId) = 0;
    // The slot's windows in the order of the child-window registry.
    virtual std::vector<SlotWindowInfo> SlotWindows(int slot) const = 0;
    // Acting on one window of SlotWindows: closing it (synchronously);
    // showing it, bringing it to the top and activating it; showing and
    // raising or hiding it with the flag stored as its shown flag; moving
    // its top-left corner to a screen point without resizing it; giving it
    // a space (the windows' visibility follows the shown spaces); showing
    // it again with its saved show command.
    virtual void CloseSlotWindow(quintptr id) = 0;
    virtual void ActivateSlotWindow(quintptr id) = 0;
    virtual void ShowSlotWindow(quintptr id, bool show) = 0;
    virtual void MoveSlotWindow(quintptr id, const QPoint& screenPoint) = 0;
    virtual void SetSlotWindowSpace(quintptr id, int space) = 0;
    virtual void ReshowSlotWindow(quintptr id) = 0;
    // The topmost visible child window binds the column chooser; without
    // one the chooser is unbound.
    virtual void RefreshFieldChooser() = 0;
    // A new window of a security: an order book ("ORDERBOOK", positioned
    // at the screen point when asked) or a real-time chart ("PLOT").
    virtual void OpenSecurityWindow(int slot, const QString& kind, const QString& board, const QString& code,
                                    bool positioned, const QPoint& screenPoint, int visible) = 0;
    // The workspace space new windows join.
    virtual void SetCurrentSpace(int space) = 0;
    // Flashes the main window's taskbar entry until it comes to the front,
    // when it is not the active application window.
    virtual void FlashMainWindow() = 0;
    // Pane 35003 as wide as the text.
    virtual void FitLoginPane(const QString& text) = 0;
    // Every child window of every slot, in the order of the child-window
    // registry.
    virtual std::vector<SlotWindowInfo> AllWindows() const = 0;
    // A message to the view of one window: posted (handled after the caller
    // has returned) or sent (handled before this returns).
    virtual void PostToWindowView(quintptr id, int message, int wparam, int lparam) = 0;
    virtual void SendToWindowView(quintptr id, int message, int wparam, int lparam) = 0;
    // Renews the title of the window's view.
    virtual void UpdateWindowViewTitle(quintptr id) = 0;
    // Repaints the window's view, erasing it first.
    virtual void RepaintWindowView(quintptr id) = 0;
    // A notice to the real-time chart that is the window's active view.
    virtual void NotifyWindowChart(quintptr id, ChartNotice notice, int slot) = 0;
    // Posts the message to the dialogs registered for the slot, and to the
    // options dialog while it is open.
    virtual void PostToSlotDialogs(int slot, int message, int wparam, int lparam) = 0;
    virtual void PostToOptionsDialog(int slot, int message, int wparam, int lparam) = 0;
    // Writes the states of the slot's windows (the session is ready).
    virtual void SaveAllWindowStates(int slot) = 0;
    // Repaints the table and chart views after the time display changed.
    virtual void RepaintDocuments() = 0;
    // Runs the automatic export of every table view of every slot once.
    virtual void RunAutoExports() = 0;

    // --- Application values ----------------------------------------------------
    // The application ends to install an update (closing limits are short).
    virtual bool IsClosingForUpdate() const = 0;
    // Product name, version and build, made at start-up.
    virtual QString VersionTitle() const = 0;
    static QString DefaultVersionTitle();
    // String 1009 trimmed: empty in English.
    virtual QString LanguageMarker() const = 0;
    // The application's "Language" setting, fixed at start-up ("ENU", "RUS").
    virtual QString Language() const = 0;
    // The machine's texts: the answer is the system's, whoever asks.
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
