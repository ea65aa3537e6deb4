#pragma once
// What the connection windows and dialogs need of the application beyond the
// session's host: the application settings they read and change (the lock
// option, the options style, the tool windows' opacities, the event cap),
// the main window as parent, help topics, the shell's "open", message sounds
// and the option dialogs, and the few effects on a slot that the shell owns
// (window titles, chart windows, the worker's refresh interval).
//
// The shell implements it at start-up; tests fake it. Without one a default
// answers: slots from the slot array, the current slot through the session's
// host, settings kept in memory with their defaults, effects that do nothing.
// User-interface thread only.
#include <QString>

#include <functional>

class CRequestSocket;
class QDialog;
class QWidget;

class IConnectionHost {
public:
    virtual ~IConnectionHost() = default;

    // --- Slots ------------------------------------------------------------------
    // The "Maximum Slots" setting: the size of the slot array.
    virtual int MaxSlots() const;
    // "CurrentSlotID", and making a slot current (the setting only).
    virtual int CurrentSlot() const;
    virtual void SetCurrentSlot(int slot);
    // Asks the main window to rebuild its slot selector later
    // (RefillSlotCombo), or rebuilds it now (FillSlotCombo).
    virtual void RefillSlotCombo();
    virtual void FillSlotCombo();

    // --- Settings ------------------------------------------------------------------
    // The terminal is locked, and "LockConnection" forbids connection changes
    // while it is.
    virtual bool TerminalLocked() const;
    virtual bool LockConnection() const { return m_bLockConnection; }
    // "NewOptionsStyle" (1: slot settings in the slot collection editor) and
    // "OptionsPage" (the options sheet's last page).
    virtual int NewOptionsStyle() const { return m_nNewOptionsStyle; }
    virtual int OptionsPage() const { return m_nOptionsPage; }
    // "ConnStatsOpacity" and "EventViewerOpacity", percent.
    virtual int ConnStatsOpacity() const { return m_nConnStatsOpacity; }
    virtual void SetConnStatsOpacity(int percent) { m_nConnStatsOpacity = percent; }
    virtual int EventViewerOpacity() const { return m_nEventViewerOpacity; }
    virtual void SetEventViewerOpacity(int percent) { m_nEventViewerOpacity = percent; }
    // "LimitEventsSize" and "MaxEventsSize" of section "Events".
    virtual bool LimitEventsSize() const { return m_bLimitEventsSize; }
    virtual int MaxEventsSize() const { return m_nMaxEventsSize; }

    // --- Windows and services -------------------------------------------------------
    // The main window: parent of the modal dialogs (null while there is none).
    virtual QWidget* MainWindow() const { return nullptr; }
    // Opens a topic of the help file ("wcon.htm").
    virtual void ShowHelpTopic(const QString& topic) { (void)topic; }
    // The shell's "open" of an address, shown normally.
    virtual void ShellOpen(const QString& target);
    // The sound of a message-box icon type (16, 32, 48, 64).
    virtual void MessageBeep(int iconType);
    // The options sheet of one slot, modal; true on OK.
    virtual bool RunOptionsSheet(int slot, int captionId, int startPage);
    // The main properties dialog, modal; true on OK.
    virtual bool RunMainProperties() { return false; }

    // --- Effects on a slot that the session and the shell own ------------------------
    // Hands the slot's refresh mode to its worker at once (the poll interval
    // of the selected timer, or no polling and the indicator reset).
    virtual void ApplyRefreshTimer(CRequestSocket& slot);
    // Renews the titles of the slot's windows.
    virtual void UpdateWindowTitles(int slot) { (void)slot; }
    // Retitles and repaints every open real-time chart window.
    virtual void RefreshChartWindows() {}

    // Values the default keeps; a shell overrides the readers instead.
    bool m_bLockConnection = false;
    int m_nNewOptionsStyle = 1;
    int m_nOptionsPage = 0;
    int m_nConnStatsOpacity = 100;
    int m_nEventViewerOpacity = 100;
    bool m_bLimitEventsSize = false;
    int m_nMaxEventsSize = 100;
};

// The process's host: the one set, else the default. Never null.
IConnectionHost& ConnectionHost();
// Not owned; null restores the default.
void SetConnectionHost(IConnectionHost* host);

// Terminal locked and "LockConnection" on: no connection changes.
inline bool ConnectionsLocked()
{
    const IConnectionHost& host = ConnectionHost();
    return host.TerminalLocked() && host.LockConnection();
}

// Runs a modal dialog of this folder: the platform's modal loop unless a
// runner is set (tests and unattended runs drive the dialog and end it).
// The dialog's result code. The previous runner is returned; an empty one
// restores the modal loop.
using DialogRunner = std::function<int(QDialog& dialog)>;
DialogRunner SetDialogRunner(DialogRunner runner);
int RunDialog(QDialog& dialog);
