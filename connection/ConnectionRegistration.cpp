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
#include "controls/MessageBox.h"
#include "session/RequestSocket.h"

namespace {

// The connection manager as the shell drives its rows.
class CShellConnStatsDlg : public CConnStatsDlg, public IConnectionRows {
public:
    using CConnStatsDlg::CConnStatsDlg;
    // The qualified name is needed: a bare RebuildAllRows() would find this override first and
    // recurse without end. The same holds for the five forwards below.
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
    // App() is asked on each call and not cached, because this object is built during static
    // initialisation and the answer changes once the application exists.
    int MaxSlots() const override { return App() ? App()->SlotCount() : m_defaults.MaxSlots(); }
    int CurrentSlot() const override { return App() ? App()->CurrentSlot() : m_defaults.CurrentSlot(); }
    void SetCurrentSlot(int slot) override
    {
        if (App())
            App()->SetCurrentSlot(slot);
        else
            m_defaults.SetCurrentSlot(slot);
    }
    // Goes through the session host even when the application exists, and does nothing while there
    // is no session host.
    void RefillSlotCombo() override { m_defaults.RefillSlotCombo(); }
    void FillSlotCombo() override
    {
        // Without a main window there is no selector to fill, and the call is not passed on to the
        // defaults.
        if (CMainFrame* frame = Frame())
            frame->FillSlotCombo();
    }
    bool TerminalLocked() const override { return App() ? App()->IsLocked() : m_defaults.TerminalLocked(); }
    bool LockConnection() const override
    {
        return App() ? App()->m_settings.lockConnection != 0 : m_defaults.LockConnection();
    }
    int NewOptionsStyle() const override
    {
        return App() ? App()->m_settings.newOptionsStyle : m_defaults.NewOptionsStyle();
    }
    int OptionsPage() const override { return App() ? App()->m_settings.optionsPage : m_defaults.OptionsPage(); }
    int ConnStatsOpacity() const override
    {
        return App() ? App()->m_settings.connStatsOpacity : m_defaults.ConnStatsOpacity();
    }
    void SetConnStatsOpacity(int percent) override
    {
        if (App())
            App()->m_settings.connStatsOpacity = percent;
        // Written in both cases, so the value outlives the application. After setting 70,
        // ConnStatsOpacity() still answers 70 and not the initial 100 once App() returns null.
        m_defaults.SetConnStatsOpacity(percent);
    }
    int EventViewerOpacity() const override
    {
        return App() ? App()->m_settings.eventViewerOpacity : m_defaults.EventViewerOpacity();
    }
    void SetEventViewerOpacity(int percent) override
    {
        if (App())
            App()->m_settings.eventViewerOpacity = percent;
        // The default copy is kept in step here for the same reason as the connection manager's
        // opacity.
        m_defaults.SetEventViewerOpacity(percent);
    }
    bool LimitEventsSize() const override
    {
        return App() ? App()->m_settings.limitEventsSize != 0 : m_defaults.LimitEventsSize();
    }
    int MaxEventsSize() const override { return App() ? App()->m_settings.maxEventsSize : m_defaults.MaxEventsSize(); }
    // May be null; dialogs opened with it then have no parent.
    QWidget* MainWindow() const override { return Frame(); }
    void ShowHelpTopic(const QString& topic) override
    {
        if (App())
            App()->ShowHelpTopic(topic);
        else
            m_defaults.ShowHelpTopic(topic);
    }
    // `::` selects the shell's global function; the bare name would resolve to this member.
    void ShellOpen(const QString& target) override { ::ShellOpen(target); }
    void MessageBeep(int iconType) override { m_defaults.MessageBeep(iconType); }
    bool RunOptionsSheet(int slot, int captionId, int startPage) override
    {
        (void)captionId;   // the sheet's caption is always "Options"
        // The && stops at a missing application, which then reads as a cancelled sheet.
        return App() && App()->RunOptionsSheet(Frame(), slot, startPage);
    }
    bool RunMainProperties() override { return App() && App()->RunMainProperties(Frame()); }
    // The default only calls the slot's own UpdateTimer(), so it serves with and without the
    // application.
    void ApplyRefreshTimer(CRequestSocket& slot) override { m_defaults.ApplyRefreshTimer(slot); }
    void UpdateWindowTitles(int slot) override
    {
        // Either a missing application or a slot the application does not know gives null, and the
        // call is skipped.
        if (CRequestSocket* s = App() ? App()->GetSlot(slot) : nullptr)
            s->UpdateWindowTitles();
    }
    void RefreshChartWindows() override { CRequestSocket::RefreshChartWindows(); }

private:
    static CVormlinkApp* App() { return CVormlinkApp::Instance(); }
    static CMainFrame* Frame() { return App() ? App()->MainFrame() : nullptr; }
    // Both the fallback for a missing application and the holder of the mirrored opacities.
    CConnectionHostDefaults m_defaults;
};

// SetConnectionHost keeps only the pointer and takes no ownership, so the object has static
// lifetime.
CShellConnectionHost g_shellHost;

// The update check and the feedback form with the main window as parent;
// what belongs to the process rather than to the shell the defaults answer.
class CShellUpdaterShell : public IUpdaterShell {
public:
    QWidget* MainWindow() const override { return Frame(); }
    QString VersionCaption() const override
    {
        // The title comes from the main window when there is one, since the application can exist
        // before its frame does.
        return Frame() ? Frame()->VersionTitle() : m_defaults.VersionCaption();
    }
    QString BuildText() const override { return m_defaults.BuildText(); }
    int CurrentSlot() const override { return App() ? App()->CurrentSlot() : m_defaults.CurrentSlot(); }
    QString Language() const override { return App() ? App()->Language() : m_defaults.Language(); }
    QString ProgramPath() const override { return m_defaults.ProgramPath(); }
    QString DataFolder() const override { return m_defaults.DataFolder(); }
    QDateTime Now() const override { return m_defaults.Now(); }
    UpdateEntries& WrittenUpdateFiles() override { return m_defaults.WrittenUpdateFiles(); }
    // `::` reaches the function of ConnectionDialogs that shows the dialog; without it this member
    // would be looked up instead.
    void ShowNoUpdates(const QString& versionCaption) override { ::ShowNoUpdates(Frame(), versionCaption); }
    void UpdatePrepared(const QString& scriptPath, const QString& backupFolder) override
    {
        MessageBoxOk(Frame(), UpdatePreparedText(scriptPath, backupFolder));
    }
    void ActivateTable(int slot, int tableCode) override { m_defaults.ActivateTable(slot, tableCode); }
    // Goes through RunDialog, so a runner set with SetDialogRunner drives the updater's dialogs as
    // well.
    int RunModal(QDialog& dialog) override { return RunDialog(dialog); }

private:
    static CVormlinkApp* App() { return CVormlinkApp::Instance(); }
    static CMainFrame* Frame() { return App() ? App()->MainFrame() : nullptr; }
    CUpdaterShellDefaults m_defaults;
};

CShellUpdaterShell g_updaterShell;

} // namespace

// Only stores pointers and callbacks; no window or dialog is created here. The factories and
// command handlers run later, when the shell calls them.
void RegisterConnectionWindows()
{
    // The windows read ConnectionHost() while they are being built, as CEventViewerDlg::InitWindow
    // does for its opacity, so the host has to be in place before the first factory runs.
    SetConnectionHost(&g_shellHost);
    RegisterToolWindow(ToolWindow::ConnectionManager, [](QWidget* frame) -> QWidget* {
        return new CShellConnStatsDlg(frame);
    });
    RegisterToolWindow(ToolWindow::EventViewer, [](QWidget* frame) -> QWidget* { return new CEventViewerDlg(frame); });
    // The dialog functions are handed over directly, so their parameter lists have to match what
    // the hooks expect.
    SetConnectDialogHook(RunConnectDialog);
    SetNewPasswordDialogHook(RunNewPasswordDialog);
    SetNewSessionDialogHook(RunNewSessionDialog);
    SetResponseBoxHook(ShowResponseBox);
    RegisterCommandHook(39003, [](QWidget* owner, int) { OpenSlotCollectionEditor(owner); });
    // "Check for Updates" also answers WM_SLOT_CHECKUPDATES through the shell.
    SetUpdaterShell(&g_updaterShell);
    // UpdaterShell() is evaluated when the command runs, not at registration. The owner is
    // ignored, because CShellUpdaterShell supplies the main window itself.
    RegisterCommandHook(37300, [](QWidget*, int) { CheckForUpdates(UpdaterShell()); });
    RegisterCommandHook(34120, [](QWidget*, int) { RunFeedbackDialog(UpdaterShell()); });
    RegisterSlotHook(QStringLiteral("NewVersion"), [](int slot) { OfferTerminalUpgrade(slot, UpdaterShell()); });
}

namespace {
// Has to stay below g_shellHost and g_updaterShell: objects of one translation unit are
// constructed in the order of their definition, and the registration hands out pointers to both.
const CShellRegistrar registrar([] { RegisterConnectionWindows(); });
}

#else

// Keeps callers linking in a build without the shell's registry header; ConnectionHost() then goes
// on answering with the defaults.
void RegisterConnectionWindows() {}

#endif
