// This folder's part of the shell: its tool windows, the session's dialogs
// and the commands that open the slot collection editor, registered with the
// shell's registries during static initialisation.
#include "connection/ConnectionDialogs.h"

#if __has_include("app/ShellRegistry.h")
#include "app/ShellRegistry.h"
#include "connection/ConnStatsDlg.h"
#include "connection/EventViewerDlg.h"
#include "connection/SlotCollectionEditor.h"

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

} // namespace

void RegisterConnectionWindows()
{
    RegisterToolWindow(ToolWindow::ConnectionManager, [](QWidget* frame) -> QWidget* {
        return new CShellConnStatsDlg(frame);
    });
    RegisterToolWindow(ToolWindow::EventViewer, [](QWidget* frame) -> QWidget* { return new CEventViewerDlg(frame); });
    SetConnectDialogHook(RunConnectDialog);
    SetNewPasswordDialogHook(RunNewPasswordDialog);
    SetNewSessionDialogHook(RunNewSessionDialog);
    RegisterCommandHook(39003, [](QWidget* owner, int) { OpenSlotCollectionEditor(owner); });
}

namespace {
const CShellRegistrar registrar([] { RegisterConnectionWindows(); });
}

#else

void RegisterConnectionWindows() {}

#endif
