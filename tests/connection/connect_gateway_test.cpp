// The connection windows against the local gateway: a connect from the
// connection manager through the connect dialog reaches the ready state and
// fills the row; a port changed in the slot editor ends the session, a
// login does not.
#include "support/ConnectionEnv.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include "connection/ConnStatsDlg.h"
#include "connection/SlotCollectionEditor.h"
#include "session/RequestSocket.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Takes one session through the manager, the connect dialog and the slot editor. Profile entries
// point slot 0 at a gateway started by the test, the connect command opens a dialog that a
// prepared answer fills in, and the slot is polled until it is ready. The same live session then
// goes to the editor, where one apply must keep it and the next must end it.
TEST(ConnectGatewayTest, ConnectFromTheManagerThenChangeSettingsInTheEditor)
{
    CConnectionEnv env(2);
    gateway::CLocalGateway gate;
    ASSERT_TRUE(gate.Start(0));
    const QString section = env.Slot(0).SlotSection("Initialization\\");
    env.Profile().WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
    env.Profile().WriteProfileInt(section, QStringLiteral("RemotePort"), gate.Port());
    env.Profile().WriteProfileString(section, QStringLiteral("Login"), QStringLiteral("demo"));
    // The slot picks its settings up from the profile here, so server, port and login must be
    // written first; the login comes back as the dialog's prefilled text.
    env.Slot(0).LoadSettings();

    CConnStatsDlg manager;
    env.m_ui.m_pManager = &manager;
    // The host forgets the manager before it goes, however the test ends.
    const std::unique_ptr<CTestUiHost, void (*)(CTestUiHost*)> forget(&env.m_ui,
                                                                     [](CTestUiHost* ui) { ui->m_pManager = nullptr; });
    manager.resize(1100, 160);
    manager.show();
    auto* list = manager.findChild<QTableView*>(QStringLiteral("ctl1441"));
    list->selectRow(0);

    QString title;
    // The answer must be in place before the command: by the time OnCommand returns, the dialog
    // has been opened, answered and counted.
    CScopedDialogAnswer answer([&](QDialog& dialog) {
        title = dialog.windowTitle();
        EXPECT_EQ(Control<QLineEdit>(&dialog, 1044)->text(), QStringLiteral("demo"));
        QTest::keyClicks(Control<QLineEdit>(&dialog, 1045), QStringLiteral("demo"));
        QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
    });
    manager.OnCommand(CConnStatsDlg::ID_CONNECT);
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(title, QStringLiteral("00: Connect to Server"));
    CRequestSocket& slot = env.Slot(0);
    ASSERT_TRUE(env.DriveUntil([&] { return slot.GetState() == SS_READY; })) << "state " << slot.GetState();
    // The ready state alone does not promise that the byte counter has moved, so it is waited for
    // before the redraw; the incoming columns below must not read 0.
    ASSERT_TRUE(WaitUntil([&] { return slot.m_nRecvWireBytes.load() > 0; }));
    manager.RedrawAllRows();

    const int row = manager.Model()->RowOfSlot(0);
    EXPECT_EQ(SlotImage(0), 10) << "ready, polling, windows shown";
    EXPECT_EQ(manager.Model()->index(row, kColConnects).data().toString(), QStringLiteral("1"));
    EXPECT_NE(manager.Model()->index(row, kColRealIn).data().toString(), QStringLiteral("0"));
    EXPECT_NE(manager.Model()->index(row, kColTotalIn).data().toString(), QStringLiteral("0"));
    EXPECT_FALSE(manager.Model()->index(row, kColRatioIn).data().toString().isEmpty());
    EXPECT_EQ(manager.Model()->index(row, kColServerVersion).data().toString(), slot.m_strVersion);
    SaveScreenshot(&manager, QStringLiteral("connection_manager_ready"));

    // The editor: a new login keeps the session, a new port ends it.
    auto editor = std::make_unique<CSlotCollectionEditor>();
    // Each slot goes in as a working copy to edit and as its source. The checks below read the
    // source, so they see what Apply carried over.
    for (int i = 0; i < 2; ++i) {
        editor->AddItem(MakeWorkingCopy(i), i == 0);
        editor->AddSource(&env.Slot(i));
    }
    editor->show();
    auto edit = [&](int nameId, auto set) {
        const int id = editor->GridItemOf(nameId);
        ASSERT_TRUE(set(id));
        editor->Grid()->SendPropertyChanged(id, 0);
        ClickControl(Control<QPushButton>(editor.get(), CSlotCollectionEditor::IDC_APPLY));
    };
    edit(4201, [&](int id) { return editor->Grid()->SetItemText(id, QStringLiteral("demo2")); });
    EXPECT_EQ(slot.GetState(), SS_READY);
    EXPECT_EQ(slot.m_strLogin, QStringLiteral("demo2"));
    // One above the gateway's port is sure to differ from the port in use. The state is read
    // without waiting, so Apply must end the session before it returns.
    edit(4200, [&](int id) { return editor->Grid()->SetItemInt(id, gate.Port() + 1); });
    EXPECT_EQ(slot.GetState(), SS_DISCONNECTED);
    EXPECT_EQ(slot.Worker(), nullptr);
    EXPECT_EQ(SlotImage(0), 0);
}

} // namespace
