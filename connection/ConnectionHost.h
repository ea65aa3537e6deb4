#pragma once
// What the connection windows and dialogs need of the application beyond the
// session's host: the application settings they read and change (the lock
// option, the options style, the tool windows' opacities, the event cap),
// the main window as parent, help topics, the shell's "open", message sounds
// and the option dialogs, and the few effects on a slot that the shell owns
// (window titles, chart windows, the worker's refresh interval).
//
// The shell implements it at start-up; tests fake it. Before one is set
// CConnectionHostDefaults answers. User-interface thread only.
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
    virtual int MaxSlots() const = 0;
    // "CurrentSlotID", and making a slot current (the setting only).
    virtual int CurrentSlot() const = 0;
    virtual void SetCurrentSlot(int slot) = 0;
    // Asks the main window to rebuild its slot selector later
    // (RefillSlotCombo), or rebuilds it now (FillSlotCombo).
    virtual void RefillSlotCombo() = 0;
    virtual void FillSlotCombo() = 0;

    // --- Settings ------------------------------------------------------------------
    // The terminal is locked, and "LockConnection" forbids connection changes
    // while it is.
    virtual bool TerminalLocked() const = 0;
    virtual bool LockConnection() const = 0;
    // "NewOptionsStyle" (1: slot settings in the slot collection editor) and
    // "OptionsPage" (the options sheet's last page).
    virtual int NewOptionsStyle() const = 0;
    virtual int OptionsPage() const = 0;
    // "ConnStatsOpacity" and "EventViewerOpacity", percent.
    virtual int ConnStatsOpacity() const = 0;
    virtual void SetConnStatsOpacity(int percent) = 0;
    virtual int EventViewerOpacity() const = 0;
    virtual void SetEventViewerOpacity(int percent) = 0;
    // "LimitEventsSize" and "MaxEventsSize" of section "Events".
    virtual bool LimitEventsSize() const = 0;
    virtual int MaxEventsSize() const = 0;

    // --- Windows and services -------------------------------------------------------
    // The main window: parent of the modal dialogs (null while there is none).
    virtual QWidget* MainWindow() const = 0;
    // Opens a topic of the help file ("wcon.htm").
    virtual void ShowHelpTopic(const QString& topic) = 0;
    // The shell's "open" of an address, shown normally.
    virtual void ShellOpen(const QString& target) = 0;
    // The sound of a message-box icon type (16, 32, 48, 64).
    virtual void MessageBeep(int iconType) = 0;
    // The options sheet of one slot, modal; true on OK.
    virtual bool RunOptionsSheet(int slot, int captionId, int startPage) = 0;
    // The main properties dialog, modal; true on OK.
    virtual bool RunMainProperties() = 0;

    // --- Effects on a slot that the session and the shell own ------------------------
    // Hands the slot's refresh mode to its worker at once (the poll interval
    // of the selected timer, or no polling and the indicator reset).
    virtual void ApplyRefreshTimer(CRequestSocket& slot) = 0;
    // Renews the titles of the slot's windows.
    virtual void UpdateWindowTitles(int slot) = 0;
    // Retitles and repaints every open real-time chart window.
    virtual void RefreshChartWindows() = 0;
};

// What answers while no shell is there (before the application exists, and
// in runs of the connection windows without it): slots from the slot array,
// the current slot through the session's host, settings kept in memory at
// their defaults, the platform's services, and no dialogs or windows of the
// shell (help, options and properties are not there to show).
class CConnectionHostDefaults : public IConnectionHost {
public:
    int MaxSlots() const override;
    int CurrentSlot() const override;
    void SetCurrentSlot(int slot) override;
    void RefillSlotCombo() override;
    void FillSlotCombo() override { RefillSlotCombo(); }
    bool TerminalLocked() const override;
    bool LockConnection() const override { return m_bLockConnection; }
    int NewOptionsStyle() const override { return m_nNewOptionsStyle; }
    int OptionsPage() const override { return m_nOptionsPage; }
    int ConnStatsOpacity() const override { return m_nConnStatsOpacity; }
    void SetConnStatsOpacity(int percent) override { m_nConnStatsOpacity = percent; }
    int EventViewerOpacity() const override { return m_nEventViewerOpacity; }
    void SetEventViewerOpacity(int percent) override { m_nEventViewerOpacity = percent; }
    bool LimitEventsSize() const override { return m_bLimitEventsSize; }
    int MaxEventsSize() const override { return m_nMaxEventsSize; }
    QWidget* MainWindow() const override { return nullptr; }
    void ShowHelpTopic(const QString& topic) override;
    void ShellOpen(const QString& target) override;
    void MessageBeep(int iconType) override;
    bool RunOptionsSheet(int slot, int captionId, int startPage) override;
    bool RunMainProperties() override { return false; }
    void ApplyRefreshTimer(CRequestSocket& slot) override;
    void UpdateWindowTitles(int slot) override;
    void RefreshChartWindows() override {}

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
