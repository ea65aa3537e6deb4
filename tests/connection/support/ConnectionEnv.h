#pragma once
// What a suite of the connection windows needs around them: one widget
// application, a profile and data folder of its own, a session host on the
// test's thread that shows the real dialogs and applies the worker's
// messages, a connection host that records what the windows asked of the
// shell, and a slot array of real session objects.
#include "connection/ConnectionHost.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "tests/support/StandInSessionHost.h"
#include "tests/support/EventWait.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CConnStatsDlg;
class CRequestSocket;

// The process's QApplication, made once (offscreen).
void EnsureWidgetApplication();
// Processes events until the condition holds or the real time passes.
bool WaitUntil(const std::function<bool()>& condition, int realTimeoutMs = testwait::kHangMs);
void ProcessEvents();

class CTestUiHost : public QObject, public StandInSessionHost {
public:
    QObject* MessageTarget() override { return this; }
    bool event(QEvent* e) override;

    bool ShowConnectDialog(int slot, ConnectDialogValues& values) override;
    bool ShowNewPasswordDialog(int slot, bool withKey, QString& oldPassword, QString& newPassword) override;
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) override;
    int CurrentSlot() const override { return m_nCurrentSlot; }
    void SetCurrentSlot(int slot) override { m_nCurrentSlot = slot; }
    void SetStatusPaneText(int paneId, const QString& text) override { (void)paneId; (void)text; }
    void SetConnectionIcon(int icon) override { (void)icon; }
    void RefillSlotCombo() override { ++m_nRefills; }
    bool HasConnectionManager() const override { return m_pManager != nullptr; }
    void RedrawAllConnectionRows() override;
    void RedrawConnectionRow(int slot) override;
    void UpdateConnectionStateColumns(int slot) override;
    void UpdateConnectionTrafficColumns(int slot) override;
    void ShowSlotWindows(int slot, bool show) override { m_windowsShown[slot] = show; }

    int m_nCurrentSlot = 0;
    int m_nRefills = 0;
    int m_nConnectDialogs = 0;
    int m_nPasswordDialogs = 0;
    QStringList m_messageBoxes;
    std::map<int, bool> m_windowsShown;
    CConnStatsDlg* m_pManager = nullptr;   // set while a suite shows one
};

class CTestConnectionHost : public CConnectionHostDefaults {
public:
    bool TerminalLocked() const override { return m_bLocked; }
    void FillSlotCombo() override { ++m_nFills; }
    void ShowHelpTopic(const QString& topic) override { m_help.append(topic); }
    void ShellOpen(const QString& target) override { m_opened.append(target); }
    void MessageBeep(int iconType) override { m_beeps.push_back(iconType); }
    bool RunOptionsSheet(int slot, int captionId, int startPage) override;
    bool RunMainProperties() override { ++m_nMainProperties; return true; }
    void ApplyRefreshTimer(CRequestSocket& slot) override;
    void UpdateWindowTitles(int slot) override { m_titled.push_back(slot); }
    void RefreshChartWindows() override { ++m_nChartRefreshes; }

    bool m_bLocked = false;
    int m_nFills = 0;
    QStringList m_help;
    QStringList m_opened;
    std::vector<int> m_beeps;
    std::vector<std::vector<int>> m_optionSheets;   // slot, caption, page
    int m_nMainProperties = 0;
    std::vector<int> m_timerApplied;
    std::vector<int> m_titled;
    int m_nChartRefreshes = 0;
};

class CTestSlotArray : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override;
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// Sets everything above for its life and puts it all back after.
class CConnectionEnv {
public:
    explicit CConnectionEnv(int slotCount);
    ~CConnectionEnv();
    CConnectionEnv(const CConnectionEnv&) = delete;
    CConnectionEnv& operator=(const CConnectionEnv&) = delete;

    CRequestSocket& Slot(int number) const;
    CProfile& Profile() const { return *m_profile; }
    QString DataPath(const QString& relative) const;
    // Drives the slots' clock while a worker waits on it, until the
    // condition holds (bounded in real time).
    bool DriveUntil(const std::function<bool()>& condition, int64_t stepMs = 500, int realTimeoutMs = testwait::kHangMs);

    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CTestUiHost m_ui;
    CTestConnectionHost m_host;
    CTestSlotArray m_slots;
    CManualClock m_clock;

private:
    QByteArray m_oldDataDir;
};

// Runs the modal dialogs of the folder through `answer` for its life: the
// dialog is shown (not modal), handed over, and its result is what it was
// ended with (Rejected when the answer left it open).
class CScopedDialogAnswer {
public:
    explicit CScopedDialogAnswer(std::function<void(QDialog& dialog)> answer);
    ~CScopedDialogAnswer();
    int Count() const { return m_nCount; }

private:
    DialogRunner m_previous;
    int m_nCount = 0;
};

// The widget named "ctl<id>" of a window.
template <class W>
W* Control(QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}
