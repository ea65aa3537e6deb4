// What this folder gives the shell: the two tool windows (the manager as the
// rows the shell repaints), the session's three dialogs, the response box and
// the commands that open the slot collection editor, check for updates and
// send feedback.
#include "support/ConnectionEnv.h"
#include "tests/support/ModalDialog.h"

#include "app/ShellRegistry.h"
#include "connection/ConnStatsDlg.h"
#include "connection/ConnectDlg.h"
#include "connection/ConnectionDialogs.h"
#include "connection/EventViewerDlg.h"
#include "connection/NewPasswordDlg.h"
#include "connection/NoticeDialogs.h"
#include "connection/SlotCollectionEditor.h"
#include "connection/UpdaterShell.h"
#include "connection/web/FeedbackDlg.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <typeinfo>

namespace {

// Each tool window is built by the factory that RegisterConnectionWindows left in the registry. It
// gets a null parent, so the unique_ptr has to delete it.
TEST(ShellRegistrationTest, ToolWindowsAreOursAndTheManagerTakesTheShellsRepaints)
{
    RegisterConnectionWindows();
    CConnectionEnv env(3);
    env.Slot(2).m_strLogin = QStringLiteral("demo");

    const ToolWindowFactory manager = FindToolWindow(ToolWindow::ConnectionManager);
    ASSERT_TRUE(manager);
    std::unique_ptr<QWidget> window(manager(nullptr));
    auto* dialog = dynamic_cast<CConnStatsDlg*>(window.get());
    // A cross-cast from the plain QWidget: it succeeds only if the concrete window class also
    // derives from IConnectionRows.
    auto* rows = dynamic_cast<IConnectionRows*>(window.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(rows, nullptr) << "the shell finds the manager's rows through this interface";
    dialog->show();
    // The login was written straight into the slot, so the rows are rebuilt before title and cells
    // are read.
    rows->RebuildAllRows();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connections (3)"));
    // RowOfSlot turns the slot number into its row, so the check holds whatever order the rows are
    // in.
    EXPECT_EQ(dialog->Model()->index(dialog->Model()->RowOfSlot(2), kColLogin).data().toString(),
              QStringLiteral("demo"));

    const ToolWindowFactory viewer = FindToolWindow(ToolWindow::EventViewer);
    ASSERT_TRUE(viewer);
    std::unique_ptr<QWidget> events(viewer(nullptr));
    EXPECT_NE(dynamic_cast<CEventViewerDlg*>(events.get()), nullptr);
}

// Each hook is called in turn while one scoped answer stands in for the user, so the list of
// dialog types doubles as a record of the call order.
TEST(ShellRegistrationTest, TheSessionsDialogsAndTheEditorCommandOpenOurDialogs)
{
    RegisterConnectionWindows();
    CConnectionEnv env(4);

    std::vector<std::string> shown;
    CScopedDialogAnswer answer([&](QDialog& dialog) {
        // typeid on a reference gives the type of the actual dialog, not QDialog.
        shown.push_back(typeid(dialog).name());
        if (auto* connect = dynamic_cast<CConnectDlg*>(&dialog)) {
            QTest::keyClicks(Control<QLineEdit>(connect, 1045), QStringLiteral("secret"));
            // The early return matters: the reject() at the end would overwrite the accepted
            // result of this click.
            ClickControl(Control<QPushButton>(connect, 1));
            return;
        }
        if (auto* editor = dynamic_cast<CSlotCollectionEditor*>(&dialog)) {
            auto* list = Control<QTableView>(editor, 1441);
            // A failed ASSERT leaves only this lambda. The dialog then still counts as rejected,
            // because the runner sets that result before it asks for an answer.
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->model()->rowCount(), 4);
            EXPECT_TRUE(list->selectionModel()->isRowSelected(1, QModelIndex())) << "the current slot";
        }
        dialog.reject();
    });

    ConnectDialogValues values;
    values.login = QStringLiteral("demo");
    ASSERT_TRUE(GetConnectDialogHook());
    // The values go in by reference, so the typed password comes back in the same structure that
    // supplied the login.
    EXPECT_TRUE(GetConnectDialogHook()(nullptr, 0, values));
    EXPECT_EQ(values.password, QStringLiteral("secret"));

    QString oldPassword, newPassword;
    ASSERT_TRUE(GetNewPasswordDialogHook());
    EXPECT_FALSE(GetNewPasswordDialogHook()(nullptr, 0, false, oldPassword, newPassword));

    bool dontShowAgain = false;
    ASSERT_TRUE(GetNewSessionDialogHook());
    EXPECT_EQ(GetNewSessionDialogHook()(nullptr, 0, dontShowAgain), NewSessionChoice::Cancel);

    ASSERT_TRUE(GetResponseBoxHook());
    GetResponseBoxHook()(nullptr, QStringLiteral("Error in transaction"), QStringLiteral("Rejected"), HostIcon::Error);
    // The whole list is compared, so the dialogs opened before the response box must not have
    // beeped either.
    EXPECT_EQ(env.m_host.m_beeps, std::vector<int>{16}) << "the stop icon's sound";

    const CommandHook editor = FindCommandHook(39003);
    ASSERT_TRUE(editor);
    env.m_ui.m_nCurrentSlot = 1;   // the dialogs above left slot 0 current
    editor(nullptr, 1);

    // One entry for each hook called above, in the same order; a dialog opened twice or out of
    // turn breaks the comparison.
    const std::vector<std::string> expected = {typeid(CConnectDlg).name(), typeid(CNewPasswordDlg).name(),
                                               typeid(CNewSessionDlg).name(), typeid(CResponseBox).name(),
                                               typeid(CSlotCollectionEditor).name()};
    EXPECT_EQ(shown, expected);
}

// The update check and the feedback form as the shell's commands run them:
// through the updater shell in place at the time.
class CRecordingShell : public CUpdaterShellDefaults {
public:
    void ShowNoUpdates(const QString& caption) override { m_notices << caption; }
    // Nothing is shown: the dialog's type is noted and the caller is told it was cancelled.
    int RunModal(QDialog& dialog) override
    {
        m_dialogs.push_back(typeid(dialog).name());
        return QDialog::Rejected;
    }
    QStringList m_notices;
    std::vector<std::string> m_dialogs;
};

TEST(ShellRegistrationTest, UpdateAndFeedbackCommandsRunTheUpdaterOfTheShell)
{
    RegisterConnectionWindows();
    CConnectionEnv env(2);
    CRecordingShell shell;
    // The shell is put in place after registration, and the commands still have to reach it.
    SetUpdaterShell(&shell);
    const CommandHook check = FindCommandHook(37300);
    const CommandHook feedback = FindCommandHook(34120);
    ASSERT_TRUE(check);
    ASSERT_TRUE(feedback);
    check(nullptr, 0);
    EXPECT_EQ(shell.m_notices.size(), 1) << "no slot offers anything";
    feedback(nullptr, 1);
    // The exact list also proves that the update check ran no dialog through RunModal.
    EXPECT_EQ(shell.m_dialogs, std::vector<std::string>{typeid(CFeedbackDlg).name()});
    // The shell is a local of this test, so the global pointer to it is withdrawn before it is
    // destroyed.
    SetUpdaterShell(nullptr);
}

} // namespace
