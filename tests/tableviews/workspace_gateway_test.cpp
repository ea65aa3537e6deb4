// A slot's workspace across a reconnect against the local gateway: the table
// windows the slot had open, with their filter switches, hidden columns and
// places, come back when the slot is ready again, whether the user
// disconnected and connected or the gateway was killed and started anew.
#include "support/TableFixture.h"

#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/ViewCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <map>

namespace {

constexpr int kConnect = 32870;
constexpr int kDisconnect = 32871;
constexpr int kFilterSell = 34016;

// What a window of the workspace is: its place, its filter switches and the
// columns it shows, in their order.
struct WindowLook {
    QRect place;
    int filterBuy = 0;
    int filterSell = 0;
    QList<int32_t> columns;

    bool operator==(const WindowLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WindowLook& look)
{
    QStringList columns;
    for (int32_t id : look.columns)
        columns << QString::number(id);
    return out << "place (" << look.place.x() << ',' << look.place.y() << ' ' << look.place.width() << 'x'
               << look.place.height() << ") buy " << look.filterBuy << " sell " << look.filterSell << " columns "
               << columns.join(u',').toStdString();
}

class Workspace : public CTableFixture {
protected:
    const QStringList kTables = {QStringLiteral("SECURITIES"), QStringLiteral("ORDERS"), QStringLiteral("TRADES"),
                                 QStringLiteral("ALL_TRADES"), QStringLiteral("NEWS")};

    // Every table window of the slot by its table.
    std::map<std::string, WindowLook> Looks()
    {
        std::map<std::string, WindowLook> looks;
        for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList()) {
            auto* frame = dynamic_cast<CChildFrame*>(w);
            if (!frame || frame->SlotIndex() != m_nSlot || !frame->View() || !frame->View()->Replica())
                continue;
            const CTableBase& replica = *frame->View()->Replica();
            WindowLook look;
            look.place = frame->geometry();
            look.filterBuy = replica.FilterBuy;
            look.filterSell = replica.FilterSell;
            std::vector<std::pair<int32_t, int32_t>> shown;
            for (const BASEFIELD& field : replica.m_fields)
                if (field.visible)
                    shown.emplace_back(field.order, field.FieldId());
            std::sort(shown.begin(), shown.end());
            for (const auto& [order, id] : shown)
                look.columns << id;
            looks[frame->WindowKind().toStdString()] = look;
        }
        return looks;
    }

    // Opens the windows of the workspace and gives three of them something of
    // their own: ORDERS shows buy orders only, ALL_TRADES lacks its second
    // column; then tiles them.
    void MakeWorkspace()
    {
        Frame().resize(1200, 900);
        for (const QString& table : kTables) {
            if (TableFrame(table))
                continue;
            ASSERT_NE(OpenTable(table), nullptr) << table.toStdString();
        }
        CMteView* orders = TableFrame(QStringLiteral("ORDERS"))->View();
        RunViewCommand(*orders, kFilterSell);
        ASSERT_EQ(orders->Replica()->FilterSell, 0);
        CMteView* all = TableFrame(QStringLiteral("ALL_TRADES"))->View();
        const BASEFIELD* second = nullptr;
        for (const BASEFIELD& field : all->Replica()->m_fields)
            if (field.visible && field.order == 1)
                second = &field;
        ASSERT_NE(second, nullptr);
        all->SetContextColumn(1, second->id);
        RunViewCommand(*all, viewcmd::Hide);
        // Each window in a place of its own.
        Frame().MdiArea()->tileSubWindows();
        ASSERT_TRUE(Loaded());
    }

    // Every window of the workspace shows its table, not "Loading".
    bool Loaded()
    {
        return PumpUntil([&] {
            for (const QString& table : kTables) {
                const CChildFrame* frame = TableFrame(table);
                if (!frame || frame->View()->Title().contains(QStringLiteral("Loading")))
                    return false;
            }
            return true;
        });
    }

    // The tables of the workspace that have no window.
    QStringList Missing()
    {
        QStringList missing;
        for (const QString& table : kTables)
            if (!TableFrame(table))
                missing << table;
        return missing;
    }

    // The slot ready again with its restored windows.
    bool ReadyAgain()
    {
        CRequestSocket& s = Slot0();
        return PumpUntil([&] { return s.GetState() == SS_READY && s.m_bRestored.load(); })
               && PumpUntil([&] { return Missing().isEmpty(); });
    }

    // A gateway started in place of the suite's, as after a crash: it knows
    // nothing of the terminal's session.
    std::unique_ptr<gateway::CLocalGateway> m_restarted;
};

TEST_F(Workspace, DisconnectAndConnectBringTheWindowsBack)
{
    ASSERT_TRUE(StartReady());
    MakeWorkspace();
    const std::map<std::string, WindowLook> before = Looks();
    ASSERT_EQ(before.size(), size_t(kTables.size()));

    App().SetCurrentSlot(m_nSlot);
    ASSERT_TRUE(App().Commands().Execute(kDisconnect));
    ASSERT_TRUE(PumpUntil([&] { return Slot0().GetState() == SS_DISCONNECTED && !Slot0().Worker(); }));
    EXPECT_TRUE(Looks().empty()) << "the windows close with the session";
    ASSERT_TRUE(App().Commands().Execute(kConnect));
    ASSERT_TRUE(ReadyAgain()) << "state " << Slot0().GetState() << ", no window of "
                              << Missing().join(u' ').toStdString();
    EXPECT_EQ(Looks(), before);
}

TEST_F(Workspace, AGatewayRestartBringsTheWindowsBack)
{
    ASSERT_TRUE(StartReady());
    MakeWorkspace();
    const std::map<std::string, WindowLook> before = Looks();
    ASSERT_EQ(before.size(), size_t(kTables.size()));
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_workspace_before_reconnect"));

    const int port = m_gate.Port();
    m_gate.Stop();
    ASSERT_TRUE(PumpUntil([&] { return Slot0().GetState() != SS_READY; })) << "the loss went unnoticed";
    m_restarted = std::make_unique<gateway::CLocalGateway>(gateway::Scenario::Demo());
    QString error;
    ASSERT_TRUE(m_restarted->Start(port, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    ASSERT_TRUE(ReadyAgain()) << "state " << Slot0().GetState() << ", no window of "
                              << Missing().join(u' ').toStdString();
    EXPECT_EQ(Looks(), before);
    for (const QString& table : kTables)
        EXPECT_TRUE(TableFrame(table)->isVisible()) << table.toStdString();
    EXPECT_TRUE(Loaded());
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_workspace_after_reconnect"));
}

TEST_F(Workspace, ADisconnectWhileReconnectingKeepsTheWindows)
{
    ASSERT_TRUE(StartReady());
    MakeWorkspace();
    const std::map<std::string, WindowLook> before = Looks();
    const int port = m_gate.Port();
    m_gate.Stop();
    ASSERT_TRUE(PumpUntil([&] { return Slot0().GetState() != SS_READY; })) << "the loss went unnoticed";
    App().SetCurrentSlot(m_nSlot);
    ASSERT_TRUE(App().Commands().Execute(kDisconnect));
    ASSERT_TRUE(PumpUntil([&] { return Slot0().GetState() == SS_DISCONNECTED && !Slot0().Worker(); }));
    m_restarted = std::make_unique<gateway::CLocalGateway>(gateway::Scenario::Demo());
    QString error;
    ASSERT_TRUE(m_restarted->Start(port, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    ASSERT_TRUE(App().Commands().Execute(kConnect));
    ASSERT_TRUE(ReadyAgain()) << "state " << Slot0().GetState() << ", no window of "
                              << Missing().join(u' ').toStdString();
    EXPECT_EQ(Looks(), before);
}

} // namespace
