// This folder's part of the shell: its tool windows, the session's dialogs,
// the response box that stands for the shell's message boxes, the host that
// reads the application's settings, and the commands that open the slot collection editor, check for updates
// and send feedback, and the upgrade a gateway offers at login, registered with the shell's registries during
// static initialisation.
#include "connection/ConnectionDialogs.h"

#if __has_include("app/ShellRegistry.h")
#include "app/MainFrame.h"
#include "app/ShellRegistry.h"
#include "app/ShellUtilities.h"
#include "app/VormlinkApp.h"
#include "connection/ConnStatsDlg.h"
#include "connection/ConnectionHost.h"
#include "connection/EventViewerDlg.h"
#include "connection/SlotCollectionEditor.h"
#include "connection/UpdaterShell.h"
#include "connection/update/TerminalUpgrade.h"
#include "session/RequestSocket.h"

namespace {

// The connection manager as the shell drives its rows.
class CShellConnStatsDlg : public CConnStatsDlg, public IConnectionRows {
public:
    using CConnStatsDlg::CConnStatsDlg;
    void RebuildAllRows() override { CConnStatsDlg::RebuildAllRows(); }
    void RedrawAllRows() override { CConnStatsDlg::RedrawAllRows(); }
    void RedrawSlotRow(int slot) override { CConnStatsDlg::RedrawSlotRow(slot); }
    void UpdateStateColumns(int slot) override { CConnStatsDlg::UpdateStateColumns(slot); }
    void UpdateTrafficColumns(int slot) override { CConnStatsDlg::UpdateTrafficColumns(slot); }
    void UpdateDescriptionColumn(int slot) override { CConnStatsDlg::UpdateDescriptionColumn(slot); }
};

// The application's settings and main window as the connection windows read
// and change them; before the application exists (and after it is gone) the
// defaults answer.
class CShellConnectionHost : public IConnectionHost {
public:
    int MaxSlots() const override { return App() ? App()->SlotCount() : IConnectionHost::MaxSlots(); }
    int CurrentSlot() const override { return App() ? App()->CurrentSlot() : IConnectionHost::CurrentSlot(); }
    void SetCurrentSlot(int slot) override
    {
        if (App())
            App()->SetCurrentSlot(slot);
        else
            IConnectionHost::SetCurrentSlot(slot);
    }
    void FillSlotCombo() override
    {
        if (CMainFrame* frame = Frame())
            frame->FillSlotCombo();
    }
    bool TerminalLocked() const override { return App() ? App()->IsLocked() : IConnectionHost::TerminalLocked(); }
    bool LockConnection() const override { return App() ? App()->m_settings.lockConnection != 0 : m_bLockConnection; }
    int NewOptionsStyle() const override { return App() ? App()->m_settings.newOptionsStyle : m_nNewOptionsStyle; }
    int OptionsPage() const override { return App() ? App()->m_settings.optionsPage : m_nOptionsPage; }
    int ConnStatsOpacity() const override { return App() ? App()->m_settings.connStatsOpacity : m_nConnStatsOpacity; }
    void SetConnStatsOpacity(int percent) override
    {
        if (App())
            App()->m_settings.connStatsOpacity = percent;
        m_nConnStatsOpacity = percent;
    }
    int EventViewerOpacity() const override
    {
        return App() ? App()->m_settings.eventViewerOpacity : m_nEventViewerOpacity;
    }
    void SetEventViewerOpacity(int percent) override
    {
        if (App())
            App()->m_settings.eventViewerOpacity = percent;
        m_nEventViewerOpacity = percent;
    }
    bool LimitEventsSize() const override
    {
        return App() ? App()->m_settings.limitEventsSize != 0 : m_bLimitEventsSize;
    }
    int MaxEventsSize() const override { return App() ? App()->m_settings.maxEventsSize : m_nMaxEventsSize; }
    QWidget* MainWindow() const override { return Frame(); }
    void ShowHelpTopic(const QString& topic) override
    {
        if (App())
            App()->ShowHelpTopic(topic);
    }
    void ShellOpen(const QString& target) override { ::ShellOpen(target); }
    bool RunOptionsSheet(int slot, int captionId, int startPage) override
    {
        (void)captionId;   // the sheet's caption is always "Options"
        return App() && App()->RunOptionsSheet(Frame(), slot, startPage);
    }
    void UpdateWindowTitles(int slot) override
    {
        if (CRequestSocket* s = App() ? App()->GetSlot(slot) : nullptr)
            s->UpdateWindowTitles();
    }
    void RefreshChartWindows() override { CRequestSocket::RefreshChartWindows(); }

private:
    static CVormlinkApp* App() { return CVormlinkApp::Instance(); }
    static CMainFrame* Frame() { return App() ? App()->MainFrame() : nullptr; }
};

CShellConnectionHost g_shellHost;

// The update check and the feedback form with the main window as parent.
class CShellUpdaterShell : public IUpdaterShell {
public:
    QWidget* MainWindow() const override
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        return app ? app->MainFrame() : nullptr;
    }
    QString Language() const override
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        return app ? app->Language() : IUpdaterShell::Language();
    }
};

CShellUpdaterShell g_updaterShell;

} // namespace

void RegisterConnectionWindows()
{
    SetConnectionHost(&g_shellHost);
    RegisterToolWindow(ToolWindow::ConnectionManager, [](QWidget* frame) -> QWidget* {
        return new CShellConnStatsDlg(frame);
    });
    RegisterToolWindow(ToolWindow::EventViewer, [](QWidget* frame) -> QWidget* { return new CEventViewerDlg(frame); });
    SetConnectDialogHook(RunConnectDialog);
    SetNewPasswordDialogHook(RunNewPasswordDialog);
    SetNewSessionDialogHook(RunNewSessionDialog);
    SetResponseBoxHook(ShowResponseBox);
    RegisterCommandHook(39003, [](QWidget* owner, int) { OpenSlotCollectionEditor(owner); });
    // "Check for Updates" also answers WM_SLOT_CHECKUPDATES through the shell.
    SetUpdaterShell(&g_updaterShell);
    RegisterCommandHook(37300, [](QWidget*, int) { CheckForUpdates(UpdaterShell()); });
    RegisterCommandHook(34120, [](QWidget*, int) { RunFeedbackDialog(UpdaterShell()); });
    RegisterSlotHook(QStringLiteral("NewVersion"), [](int slot) { OfferTerminalUpgrade(slot, UpdaterShell()); });
}

namespace {
const CShellRegistrar registrar([] { RegisterConnectionWindows(); });
}

#else

void RegisterConnectionWindows() {}

#endif
