// An automation client beside the trader: while the trader's withdrawal
// waits for the exchange's answer (the gateway holds it), a client on the
// bus closes the trader's window or disconnects the slot. The window goes
// once the command has returned, the terminal lives on, and what the
// command would have said in a box over its window reaches the status bar
// and the event log instead: no box stands where the window was.
#include "tests/support/DemoTerminal.h"
#include "tests/support/EventLogTail.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RacingClient.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include "app/ChildFrames.h"
#include "connection/ConnStatsDlg.h"
#include "controls/CommandIds.h"
#include "controls/StatusBarPanes.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tools/testkit/TransactionText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusObjectPath>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

using demo::CDemoTerminal;

class ClientRacesTheTrader : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_bus.Start(&error)) << error.toStdString();
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        m_client = std::make_unique<racer::CRacingClient>(m_bus.Address());
        m_client->Call(racer::kRoot, racer::kFactory, QStringLiteral("CreateObject"),
                       {QStringLiteral("Vormlink.SlotFace.1")}, [this](const QDBusMessage& reply) {
                           if (!reply.arguments().isEmpty())
                               m_face = reply.arguments().first().value<QDBusObjectPath>().path();
                       });
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_client->Idle(); }));
        ASSERT_FALSE(m_face.isEmpty()) << "the client made no SlotFace object";
        // A successful withdrawal says so too, as the trader's box said it.
        m_demo.Slot().m_bNotifyWhenRemoved = 1;
    }

    void TearDown() override
    {
        m_demo.Gateway().SetJournalSink({});
        m_demo.Gateway().ReleaseTransactions();
        m_client.reset();
    }

    CChildFrame* TableWindow(const QString& table)
    {
        return m_demo.TableWindow(table);
    }

    // The table's window, opened from the Tables menu.
    CChildFrame* OpenFromTablesMenu(const QString& item, const QString& table)
    {
        if (!TableWindow(table) && !m_demo.Choose({QStringLiteral("Tables"), item}))
            return nullptr;
        CChildFrame* frame = nullptr;
        CDemoTerminal::PumpUntil([&] { return (frame = TableWindow(table)) != nullptr; });
        return frame;
    }

    const CLSecurity* Brenvik()
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = nullptr;
        CDemoTerminal::PumpUntil([&] {
            return slot.m_bLoggedIn.load()
                   && (security = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false)) != nullptr
                   && security->OFFER > 100 && security->LAST > 0;
        });
        return security;
    }

    int64_t PlaceRestingBuy()
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = Brenvik();
        if (!security)
            return 0;
        const CLOrder order = OwnOneLotBuy(slot, *security, int32_t(security->OFFER - 100));
        QString reply, numbers;
        return slot.ExecuteTransaction(
            QStringLiteral("ORDER"),
            BuildTransactionParams(slot.m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals), reply, numbers);
    }

    // A stop buy far above the market: it waits.
    int64_t PlaceWaitingStopBuy()
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = Brenvik();
        if (!security)
            return 0;
        const QString far = QString::number(double(security->LAST) * 3 / std::pow(10.0, security->DECIMALS), 'f',
                                            security->DECIMALS);
        CLOrder order = OwnOneLotBuy(slot, *security, int32_t(security->LAST * 3));
        QString reply, numbers;
        return slot.ExecuteTransaction(
            QStringLiteral("STOPORDER"),
            testkit::TransactionParams(slot.m_brokerIface, QStringLiteral("STOPORDER"),
                              {{"ACCOUNT", order.ACCOUNT}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"SECBOARD", "TQBR"},
                               {"SECCODE", "BRVK"}, {"PRICE", far}, {"QUANTITY", "1"}, {"ALERTPRICE", far},
                               {"BROKERREF", order.BROKERREF}}),
            reply, numbers);
    }

    static int RowOfOrder(CMteView* view, int64_t number)
    {
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* o = dynamic_cast<CLOrder*>(view->Model()->RowAt(i)); o && o->ORDERNO == number)
                return i;
        return -1;
    }

    // Arms the race: once the gateway has the trader's `transaction` (and
    // holds its answer), the client calls `method` of its SlotFace object;
    // the gateway answers once that call has returned and has ended the
    // trader's window, unless the answer is to stay held (a disconnection
    // ends the wait without it).
    void ClientCallsWhileTheAnswerIsHeld(const QString& transaction, const QString& method, const QVariantList& args,
                                         const QPointer<CChildFrame>& window, bool answerOnceEnded = true)
    {
        m_demo.Gateway().GetFaults().holdTransactions = true;
        m_demo.Gateway().SetJournalSink([=, this](const gateway::JournalEntry& entry) {
            if (entry.name != transaction || m_called.exchange(true))
                return;
            m_client->Call(m_face, racer::kSlotFace, method, args, [this](const QDBusMessage& reply) {
                m_callFailed = reply.type() == QDBusMessage::ErrorMessage;
            });
        });
        if (!answerOnceEnded)
            return;
        // Runs inside the command's wait, which lets timers through.
        auto* answer = new QTimer(&m_demo.Frame());
        QObject::connect(answer, &QTimer::timeout, answer, [this, window, answer] {
            if (!m_called.load() || !m_client->Idle() || (window && !window->IsEnding()))
                return;
            m_endedWhileWaiting = true;
            m_demo.Gateway().ReleaseTransactions();
            answer->deleteLater();
        });
        answer->start(20);
    }
    // Waits for the race to end: the client's call answered, the trader's
    // command returned (no modal widget, nothing pending).
    bool RaceEnded(const QPointer<CChildFrame>& window)
    {
        return CDemoTerminal::PumpUntil([&] {
            return m_called.load() && m_client->Idle() && !QApplication::activeModalWidget() && window.isNull();
        });
    }

    // What the terminal showed of the command's result instead of a box.
    QString StatusText() { return m_demo.Frame().PaneBar()->GetPaneText(0); }

    racer::CPrivateBus m_bus;
    CDemoTerminal m_demo;
    std::unique_ptr<racer::CRacingClient> m_client;
    QString m_face;
    std::atomic<bool> m_called{false};
    std::atomic<bool> m_callFailed{false};
    bool m_endedWhileWaiting = false;
};

// Remove One Order from the Orders window's menu; the client closes the
// Orders window while the withdrawal waits.
TEST_F(ClientRacesTheTrader, OrdersWindowClosedByAClientWhileItsWithdrawalWaits)
{
    CChildFrame* frame = OpenFromTablesMenu(QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const int64_t number = PlaceRestingBuy();
    ASSERT_GT(number, 0);
    int row = -1;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (row = RowOfOrder(view, number)) >= 0; }));
    const QPointer<CChildFrame> window(frame);
    const qsizetype events = testlog::EventCount();
    ClientCallsWhileTheAnswerIsHeld(QStringLiteral("WD_ORDER_BY_NUMBER"), QStringLiteral("DeactivateTable"),
                                    {0, QStringLiteral("ORDERS"), QString()}, window);

    QTableView* list = view->List();
    ASSERT_TRUE(realinput::ClickRow(list, row));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove One Order")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();

    ASSERT_TRUE(RaceEnded(window)) << "the window went once the withdrawal had returned";
    EXPECT_TRUE(m_endedWhileWaiting) << "the window ended while the withdrawal waited";
    EXPECT_FALSE(m_callFailed.load());
    EXPECT_EQ(TableWindow(QStringLiteral("ORDERS")), nullptr);
    EXPECT_TRUE(m_demo.Frame().isVisible()) << "the terminal lives on";
    // What the box would have said: on the status bar and in the event log.
    const QString said = StatusText();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Information: ")) && said.contains(QString::number(number)))
        << said.toStdString();
    EXPECT_TRUE(testlog::EventsSince(events).contains(said)) << said.toStdString();
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("tableviews/orders_closed_by_client_during_withdrawal"));
    // The order is withdrawn all the same: the trader asked for it.
    const QList<gateway::JournalEntry> journal = m_demo.Gateway().Journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(journal.back().name, QStringLiteral("WD_ORDER_BY_NUMBER"));
    EXPECT_EQ(journal.back().result, 0) << journal.back().replyText.toStdString();
}

// The slot disconnected by a client while the withdrawal waits: the slot's
// windows close, the withdrawal fails, and its error is read on the status
// bar, not in a box over an empty main window.
TEST_F(ClientRacesTheTrader, SlotDisconnectedByAClientWhileAWithdrawalWaits)
{
    CChildFrame* frame = OpenFromTablesMenu(QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const int64_t number = PlaceRestingBuy();
    ASSERT_GT(number, 0);
    int row = -1;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (row = RowOfOrder(view, number)) >= 0; }));
    const QPointer<CChildFrame> window(frame);
    const qsizetype events = testlog::EventCount();
    ClientCallsWhileTheAnswerIsHeld(QStringLiteral("WD_ORDER_BY_NUMBER"), QStringLiteral("Disconnect"), {0}, window,
                                    false);

    QTableView* list = view->List();
    ASSERT_TRUE(realinput::ClickRow(list, row));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove One Order")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();

    ASSERT_TRUE(RaceEnded(window));
    EXPECT_TRUE(m_demo.Frame().isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box stands over the empty main window";
    // The slot's own news follow on the status bar; the event log keeps it.
    const QString logged = testlog::EventsSince(events).join(QLatin1Char('\n'));
    EXPECT_TRUE(logged.contains(QStringLiteral("Extended Error: Socket Error"))) << logged.toStdString();
}

// Stop Orders: the trader removes a waiting stop order (from the menu, or
// by Delete), answers its question with Yes; the client closes the window
// while the removal waits.
TEST_F(ClientRacesTheTrader, StopOrdersWindowClosedByAClientWhileItsRemovalWaits)
{
    enum class By { Menu, DeleteKey };
    for (const By by : {By::Menu, By::DeleteKey}) {
        SCOPED_TRACE(by == By::Menu ? "Remove Stop Order" : "Delete");
        m_called = false;
        CChildFrame* frame = OpenFromTablesMenu(QStringLiteral("Stop Orders"), QStringLiteral("STOPORDERS"));
        ASSERT_NE(frame, nullptr);
        CMteView* view = frame->View();
        const int64_t number = PlaceWaitingStopBuy();
        ASSERT_GT(number, 0);
        int row = -1;
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (row = RowOfOrder(view, number)) >= 0; }));
        const QPointer<CChildFrame> window(frame);
        const int before = m_demo.Gateway().Journal().size();
        m_endedWhileWaiting = false;
        ClientCallsWhileTheAnswerIsHeld(QStringLiteral("WD_STOPORDER_BY_NUMBER"), QStringLiteral("DeactivateTable"),
                                        {0, QStringLiteral("STOPORDERS"), QString()}, window);
        bool asked = false;
        WhenModalDialog<QMessageBox>([&](QMessageBox& box) {
            asked = box.text().startsWith(QStringLiteral("Selected for removing: 1."));
            ClickControl(box.button(QMessageBox::Yes));
        });

        QTableView* list = view->List();
        ASSERT_TRUE(realinput::ClickRow(list, row));
        if (by == By::Menu) {
            const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
            const realinput::MenuResult chosen =
                realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove Stop Order")});
            ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
        } else {
            realinput::Key(list, Qt::Key_Delete);
        }

        ASSERT_TRUE(RaceEnded(window));
        EXPECT_TRUE(m_endedWhileWaiting) << "the window ended while the removal waited";
        EXPECT_TRUE(asked);
        EXPECT_TRUE(m_demo.Frame().isVisible());
        EXPECT_EQ(TableWindow(QStringLiteral("STOPORDERS")), nullptr);
        EXPECT_TRUE(StatusText().contains(QStringLiteral("Stop-order #%1").arg(number))) << StatusText().toStdString();
        const QList<gateway::JournalEntry> journal = m_demo.Gateway().Journal();
        ASSERT_GT(journal.size(), before);
        EXPECT_EQ(journal.back().name, QStringLiteral("WD_STOPORDER_BY_NUMBER"));
        m_demo.Gateway().SetJournalSink({});
        m_demo.Gateway().GetFaults().holdTransactions = false;
    }
}

// A slot a client connected is the client's: after the client disconnects
// it, File > Connect... is grey (it would open nothing there), and the
// trader takes the slot back in the connection manager, whose Connect asks
// for the password and logs in.
TEST_F(ClientRacesTheTrader, TraderTakesBackASlotTheClientConnected)
{
    auto call = [this](const QString& method, const QVariantList& args) {
        bool failed = false;
        m_client->Call(m_face, racer::kSlotFace, method, args,
                       [&failed](const QDBusMessage& reply) { failed = reply.type() == QDBusMessage::ErrorMessage; });
        EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return m_client->Idle(); })) << method.toStdString();
        EXPECT_FALSE(failed) << method.toStdString();
    };
    CRequestSocket& slot = m_demo.Slot();
    call(QStringLiteral("Disconnect"), {0});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_DISCONNECTED; }));
    const int dialogsBefore = m_demo.ConnectDialogsAnswered();
    call(QStringLiteral("Connect"), {0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo")});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_READY; }));
    EXPECT_EQ(m_demo.ConnectDialogsAnswered(), dialogsBefore) << "the client's login asks the trader nothing";
    call(QStringLiteral("Disconnect"), {0});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_DISCONNECTED; }));

    // The File menu as the trader opens it: Connect... is grey.
    QString why;
    EXPECT_FALSE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("File"), QStringLiteral("Connect...")},
                                              realinput::By::Mouse, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("greyed"))) << why.toStdString();
    EXPECT_EQ(slot.GetState(), SS_DISCONNECTED);

    // The connection manager: slot 00's row, then Connect in its menu.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("View"), QStringLiteral("Connection Manager")}));
    CConnStatsDlg* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<CConnStatsDlg*>(w); m && m->isVisible())
            manager = m;
    ASSERT_NE(manager, nullptr);
    auto* list = manager->findChild<QAbstractItemView*>(QStringLiteral("ctl%1").arg(CConnStatsDlg::kControlList));
    ASSERT_NE(list, nullptr);
    auto* rows = dynamic_cast<CConnStatsModel*>(list->model());
    ASSERT_NE(rows, nullptr);
    const int row = rows->RowOfSlot(0);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(realinput::ClickRow(list, row));
    SaveScreenshot(manager, QStringLiteral("connection-manager-slot-of-a-client"));
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(
        list->viewport(), list->visualRect(list->model()->index(row, 0)).center(), {QStringLiteral("Connect")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_READY; }));
    EXPECT_EQ(m_demo.ConnectDialogsAnswered(), dialogsBefore + 1) << "the trader's login asks for the password";
    m_demo.Frame().UpdateCommandUI();
    call(QStringLiteral("Disconnect"), {0});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_DISCONNECTED; }));
    // The slot is the trader's again: File > Connect... logs in.
    EXPECT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("File"), QStringLiteral("Connect...")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.GetState() == SS_READY; }));
}

} // namespace
