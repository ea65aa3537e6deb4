// The terminal against the local gateway: slots that connect at start log in
// through the (scripted) connect dialog, open their tables and show them;
// closing disconnects every slot and ends every worker before the frame goes.
#include "support/ShellFixture.h"

#include "controls/ComboBoxAuto.h"
#include "controls/StatusBarPanes.h"
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "core/EventList.h"
#include "session/RequestSocket.h"
#include "session/SocketThread.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/gateway/Market.h"

#include <QMdiArea>
#include <QtEndian>

namespace {

// Rows of a table as the gateway's market opens it for a client.
int GatewayRows(gateway::CLocalGateway& gate, const QString& table)
{
    QByteArray block;
    uint64_t version = 0;
    QString error;
    if (!gate.Market().OpenTable(table, QString(), 1, 0, block, version, error) || block.size() < 8)
        return -1;
    return int(qFromLittleEndian<uint32_t>(block.constData() + 4) & 0x3FFFFFFFu);
}

class ShellGateway : public CShellGatewayFixture {
protected:
    void SetUp() override
    {
        CShellGatewayFixture::SetUp();
        SetConnectDialogHook([this](QWidget*, int slot, ConnectDialogValues& values) {
            m_dialogs << slot;
            values.password = values.login;   // demo/demo, trader2/trader2
            return true;
        });
        PrepareSlots({{0, QStringLiteral("demo")}, {1, QStringLiteral("trader2")}});
        Prepare([](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("SlotCaption"), QStringLiteral("Demo"));
        });
    }

    QList<int> m_dialogs;
};

TEST_F(ShellGateway, SlotsConnectingAtStartReachReadyAndClosingTakesTwoRounds)
{
    ASSERT_TRUE(Start());
    CRequestSocket* demo = App().GetSlot(0);
    CRequestSocket* trader = App().GetSlot(1);
    ASSERT_TRUE(PumpUntil([&] { return demo->GetState() == SS_READY && trader->GetState() == SS_READY; }))
        << "states " << demo->GetState() << " " << trader->GetState();
    EXPECT_EQ(m_dialogs, (QList<int>{0, 1}));
    for (int i = 2; i < App().SlotCount(); ++i)
        EXPECT_EQ(App().GetSlot(i)->GetState(), SS_DISCONNECTED) << i;

    const int securities = GatewayRows(m_gate, QStringLiteral("SECURITIES"));
    ASSERT_GT(securities, 0);
    EXPECT_TRUE(PumpUntil([&] { return demo->m_SECURITIES.GetCount() == securities; }))
        << demo->m_SECURITIES.GetCount() << " of " << securities;
    EXPECT_EQ(trader->m_SECURITIES.GetCount(), securities);

    // Automation clients see the same slots and replicas.
    IAutomationHost* automation = GetAutomationHost();
    ASSERT_NE(automation, nullptr);
    EXPECT_EQ(automation->MaxSlots(), 32);
    EXPECT_EQ(automation->GetSlot(32), nullptr);
    IAutomationSlot* first = automation->GetSlot(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SessionState(), SS_READY);
    CTableList* replica = first->GetTableById(3, QString());
    ASSERT_EQ(replica, static_cast<CTableList*>(&demo->m_SECURITIES));
    EXPECT_TRUE(first->IsTableOpened(*replica));
    EXPECT_NE(first->BrokerIface(), nullptr);

    // The tables-opened handshake (the worker is ready before it is
    // answered) restores each slot: its SECURITIES window.
    EXPECT_TRUE(PumpUntil([] {
        return FindTableFrames(0, QStringLiteral("SECURITIES")).size() == 1
               && FindTableFrames(1, QStringLiteral("SECURITIES")).size() == 1;
    }));
    EXPECT_TRUE(demo->m_bRestored.load() && trader->m_bRestored.load());
    // The status bar tells the current slot is ready.
    const int demoItem = Frame().SlotCombo()->findData(0);
    ASSERT_GE(demoItem, 0);
    EXPECT_EQ(Frame().SlotCombo()->itemText(demoItem), QStringLiteral("00 Demo"));
    QString why;
    ASSERT_TRUE(realinput::Pick(Frame().SlotCombo(), QStringLiteral("00 Demo"), &why)) << why.toStdString();
    EXPECT_EQ(App().CurrentSlot(), 0);
    EXPECT_EQ(Frame().PaneBar()->GetPaneText(Frame().PaneIndexOf(35002)), QStringLiteral("Ready"));
    EXPECT_EQ(Frame().IconIndex(0), 3);
    Frame().MdiArea()->tileSubWindows();
    Frame().resize(1000, 640);
    PumpEvents();
    SaveScreenshot(&Frame(), QStringLiteral("app_main_window_two_slots_ready"));

    // First round: the close is refused while slots are up and disconnects them.
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::Closed, [&closed] { closed = true; });
    Frame().close();
    EXPECT_FALSE(closed);
    ASSERT_TRUE(PumpUntil([&] { return closed; }));
    for (int i = 0; i < App().SlotCount(); ++i) {
        EXPECT_EQ(App().GetSlot(i)->GetState(), SS_DISCONNECTED) << i;
        EXPECT_EQ(App().GetSlot(i)->Worker(), nullptr) << i;
    }
    EXPECT_TRUE(ChildFrames().isEmpty());
    App().ExitInstance();
    m_bStopped = true;
}

TEST_F(ShellGateway, CancelledConnectDialogLeavesTheSlotDisconnected)
{
    SetConnectDialogHook([this](QWidget*, int slot, ConnectDialogValues&) { return m_dialogs << slot, false; });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return m_dialogs.size() >= 2; }));
    EXPECT_EQ(m_dialogs, (QList<int>{0, 1}));
    for (int i = 0; i < App().SlotCount(); ++i)
        EXPECT_EQ(App().GetSlot(i)->GetState(), SS_DISCONNECTED) << i;
    EXPECT_EQ(App().GetSlot(0)->StatusText(), QStringLiteral("Cancelled"));
}

} // namespace
