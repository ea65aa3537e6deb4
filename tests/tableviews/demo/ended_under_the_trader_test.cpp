// A window ended under the trader's dialog by someone else: an automation
// client that deactivates the table, disconnects the slot, closes or quits
// the terminal, or the system's SIGTERM, while the gateway holds the answer
// the dialog's work waits for. The client's call is answered at once, and
// nothing the trader did is lost without a word: an order withdrawn to be
// changed is working again at the gateway, or the status bar and the event
// log name it as lost.
#include "tests/support/DemoTerminal.h"
#include "tests/support/EventLogTail.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RacingClient.h"
#include "tests/support/RealInput.h"

#include "app/ExitRequests.h"
#include "controls/LoopGuard.h"
#include "controls/StatusBarPanes.h"
#include "app/MainFrame.h"
#include "orders/OrderWindow.h"
#include "orders/SelectOrdersDlg.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {

using demo::CDemoTerminal;

// How long the gateway holds the answer the dialog's work waits for.
constexpr int kHoldMs = 8000;

enum class Ender { DeactivateTable, Disconnect, CloseApp, QuitApp, Sigterm };

const char* NameOf(Ender ender)
{
    switch (ender) {
    case Ender::DeactivateTable: return "DeactivateTable";
    case Ender::Disconnect: return "Disconnect";
    case Ender::CloseApp: return "CloseApp";
    case Ender::QuitApp: return "QuitApp";
    case Ender::Sigterm: return "Sigterm";
    }
    return "?";
}

// The next modal dialog of a class without a meta-object of its own, acted
// on once it is the one on top.
template <class D>
void WhenModal(const std::function<void(D&)>& act)
{
    auto* timer = new QTimer;
    QElapsedTimer started;
    started.start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        } else if (started.elapsed() > testwait::kHangMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << typeid(D).name();
        }
    });
    timer->start(10);
}

using Clock = std::chrono::steady_clock;

class EndedUnderTheTrader : public ::testing::Test {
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
        WatchWhatIsSaid();
        // A box that stands over the terminal is a fault here: it is seen,
        // kept and answered, so that the old behaviour fails instead of
        // waiting for a trader.
        m_boxWatch = new QTimer;
        QObject::connect(m_boxWatch, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                m_boxes << box->text();
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ClickControl(ok);
                else
                    box->reject();
            }
        });
        m_boxWatch->start(50);
    }

    void TearDown() override
    {
        delete m_boxWatch;
        loopguard::SetEndedWindowNotice({});
        if (m_demo.Running()) {
            m_demo.Gateway().SetJournalSink({});
            m_demo.Gateway().GetFaults().ClearHolds();
            m_demo.Gateway().ReleaseTransactions();
        }
        m_client.reset();
    }

    // What the terminal says in place of a box over a window that is gone,
    // kept here as well (the exit clears the event log), then passed on to
    // the terminal's own place for it.
    void WatchWhatIsSaid()
    {
        m_previousNotice = loopguard::SetEndedWindowNotice({});
        loopguard::SetEndedWindowNotice([this](const QString& caption, const QString& text) {
            m_said << caption + QStringLiteral(": ") + text;
            if (m_previousNotice)
                m_previousNotice(caption, text);
        });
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

    static int RowOfOrder(CMteView* view, int64_t number)
    {
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* o = dynamic_cast<CLOrder*>(view->Model()->RowAt(i)); o && o->ORDERNO == number)
                return i;
        return -1;
    }

    // The Orders window with the trader's resting order in it: its row.
    int OrdersWithOneOrder(CChildFrame** frame, int64_t* number)
    {
        if (!m_demo.TableWindow(QStringLiteral("ORDERS")) && !m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Orders")}))
            return -1;
        CDemoTerminal::PumpUntil([&] { return (*frame = m_demo.TableWindow(QStringLiteral("ORDERS"))) != nullptr; });
        if (!*frame || (*number = PlaceRestingBuy()) <= 0)
            return -1;
        int row = -1;
        CDemoTerminal::PumpUntil([&] { return (row = RowOfOrder((*frame)->View(), *number)) >= 0; });
        return row;
    }

    // Once the Change Order window is up and has withdrawn the order, the
    // ender acts: a client's call (timed from its sending to its answer) or
    // the signal.
    void EndOnceTheChangeWindowIsReady(Ender ender)
    {
        auto* armed = new QTimer(&m_demo.Frame());
        QObject::connect(armed, &QTimer::timeout, armed, [this, armed, ender] {
            auto* window = dynamic_cast<COrderDlg1*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible() || !window->IsReady())
                return;
            armed->deleteLater();
            armed->stop();
            m_windowSeen = true;
            CDemoTerminal::Shot(window, QStringLiteral("tableviews/change_order_before_%1").arg(NameOf(ender)));
            if (ender == Ender::Sigterm) {
                m_exitRequests = std::make_unique<CExitRequests>(m_demo.App());
                ::kill(::getpid(), SIGTERM);
                return;
            }
            ClientCalls(ender);
        });
        armed->start(20);
    }

    // The client's call, timed from its sending to its answer.
    void ClientCalls(Ender ender)
    {
        QVariantList args;
        const QString method = QString::fromLatin1(NameOf(ender));
        if (ender == Ender::DeactivateTable)
            args = {0, QStringLiteral("ORDERS"), QString()};
        else if (ender == Ender::Disconnect)
            args = {0};
        const QString face = m_face;
        m_client->Post([this, face, method, args](QDBusConnection& bus) {
            QDBusMessage call = QDBusMessage::createMethodCall(racer::kService, face, racer::kSlotFace, method);
            call.setArguments(args);
            m_callSentAt = Clock::now();
            m_callSent = true;
            QElapsedTimer took;
            took.start();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
            m_callMs = int(took.elapsed());
            m_callFailed = reply.type() == QDBusMessage::ErrorMessage;
        });
    }

    // Orders > right click > Remove Orders..., every working order listed
    // (Selected only cleared), Return, then Continue; `whileRunning` runs
    // with the list up once the run has started. The list's window, seen
    // while the run goes.
    void RemoveOrders(CChildFrame* frame, const std::function<void(COrdersList&)>& whileRunning)
    {
        WhenModal<CSelectOrdersDlg>([this, whileRunning](CSelectOrdersDlg& select) {
            CheckByClick(DialogCtl<QCheckBox>(select, 1234), false);
            WhenModal<COrdersList>([this, whileRunning](COrdersList& list) {
                m_listShown = true;
                auto* started = new QTimer(&list);
                QObject::connect(started, &QTimer::timeout, started, [started, &list, whileRunning] {
                    if (!list.Running())
                        return;
                    started->stop();
                    whileRunning(list);
                });
                started->start(5);
                CDemoTerminal::Shot(&list, QStringLiteral("tableviews/delete_orders_before_the_run"));
                ClickControl(DialogCtl<QPushButton>(list, 1));
            });
            realinput::Key(&select, Qt::Key_Return);
        });
        QTableView* rows = frame->View()->List();
        ASSERT_TRUE(realinput::ClickRow(rows, 0));
        const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
        const realinput::MenuResult chosen =
            realinput::RightClickAndChoose(rows->viewport(), at, {QStringLiteral("Remove Orders...")});
        ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    }

    // Orders > right click on the order > Change Order, as the trader opens it.
    bool ChooseChangeOrder(CChildFrame* frame, int row)
    {
        QTableView* list = frame->View()->List();
        if (!realinput::ClickRow(list, row))
            return false;
        const realinput::MenuResult chosen = realinput::RightClickAndChoose(
            list->viewport(), list->visualRect(list->model()->index(row, 0)).center(), {QStringLiteral("Change Order    ")});
        EXPECT_TRUE(chosen.chosen) << chosen.why.toStdString();
        return chosen.chosen;
    }

    // The transactions of the order after its withdrawal: the ORDER that
    // entered it again, with its result.
    bool EnteredAgain(const QList<gateway::JournalEntry>& journal, int64_t number) const
    {
        bool withdrawn = false;
        for (const gateway::JournalEntry& entry : journal) {
            if (entry.name == QStringLiteral("WD_ORDER_BY_NUMBER") && entry.Field(QStringLiteral("ORDERNO")).toLongLong() == number)
                withdrawn = true;
            else if (withdrawn && entry.name == QStringLiteral("ORDER") && entry.result >= 0)
                return true;
        }
        return false;
    }

    bool LossSaid(int64_t number) const
    {
        for (const QString& line : m_said)
            if (line.contains(QString::number(number)) && line.contains(QStringLiteral("could not be entered again")))
                return true;
        return false;
    }

    racer::CPrivateBus m_bus;
    CDemoTerminal m_demo;
    std::unique_ptr<racer::CRacingClient> m_client;
    std::unique_ptr<CExitRequests> m_exitRequests;
    QString m_face;
    loopguard::EndedWindowNotice m_previousNotice;
    QStringList m_said;
    QStringList m_boxes;
    QTimer* m_boxWatch = nullptr;
    bool m_windowSeen = false;
    bool m_listShown = false;
    std::atomic<bool> m_callSent{false};
    Clock::time_point m_callSentAt;   // written before m_callSent
    std::atomic<int> m_callMs{-1};
    std::atomic<bool> m_callFailed{false};
};

// The Orders window deactivated by the client, or its slot disconnected,
// while the change window is open: the call returns at once, the window
// ends without the trader's Restore running inside the call, and the
// order is entered again once the call is out of the way (or, the slot
// gone, named as lost).
TEST_F(EndedUnderTheTrader, ChangeOrderWindowWhoseOrdersWindowOrSlotAClientEnds)
{
    for (const Ender ender : {Ender::DeactivateTable, Ender::Disconnect}) {
        SCOPED_TRACE(NameOf(ender));
        if (m_demo.Slot().GetState() != SS_READY) {
            m_client->Call(m_face, racer::kSlotFace, QStringLiteral("Connect"),
                           {0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo")});
            ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_demo.Slot().GetState() == SS_READY; }));
        }
        m_said.clear();
        m_boxes.clear();
        m_windowSeen = false;
        m_callMs = -1;
        CChildFrame* frame = nullptr;
        int64_t number = 0;
        const int row = OrdersWithOneOrder(&frame, &number);
        ASSERT_GE(row, 0);
        const QPointer<CChildFrame> window(frame);
        m_demo.Gateway().GetFaults().HoldTransaction(QStringLiteral("ORDER"), kHoldMs);
        EndOnceTheChangeWindowIsReady(ender);

        ASSERT_TRUE(ChooseChangeOrder(frame, row));
        ASSERT_TRUE(m_windowSeen);
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_client->Idle() && window.isNull(); }));
        EXPECT_GE(m_callMs.load(), 0);
        EXPECT_LT(m_callMs.load(), 1000) << "the client's call waited for the trader's order";
        EXPECT_FALSE(m_callFailed.load());
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'|').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QString status = m_demo.Frame().PaneBar()->GetPaneText(0);
        if (ender == Ender::DeactivateTable) {
            QStringList names;
            for (const gateway::JournalEntry& entry : m_demo.Gateway().Journal())
                names << entry.ToText();
            EXPECT_TRUE(EnteredAgain(m_demo.Gateway().Journal(), number))
                << "the order is working again: " << names.join(u'\n').toStdString();
            EXPECT_TRUE(status.contains(QString::number(number)) && status.contains(QStringLiteral("entered again")))
                << status.toStdString();
        } else {
            EXPECT_EQ(m_demo.Slot().GetState(), SS_DISCONNECTED);
            EXPECT_TRUE(LossSaid(number)) << m_said.join(u'|').toStdString();
            EXPECT_TRUE(status.contains(QString::number(number))) << status.toStdString();
        }
        CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("tableviews/change_order_ended_by_%1").arg(NameOf(ender)));
        m_demo.Gateway().GetFaults().ClearHolds();
    }
}

// A new order the trader is typing (Orders > right click > Add Buy Order,
// a price typed) when a client deactivates the Orders window: the window
// goes, nothing is sent, and the status bar and the event log say what was
// dropped and who closed the window.
TEST_F(EndedUnderTheTrader, ANewOrderBeingTypedWhenAClientClosesItsWindowIsSaidToBeDropped)
{
    CChildFrame* frame = nullptr;
    int64_t number = 0;
    const int row = OrdersWithOneOrder(&frame, &number);
    ASSERT_GE(row, 0);
    const QPointer<CChildFrame> window(frame);
    const int transactions = m_demo.Gateway().Journal().size();
    const qsizetype events = testlog::EventCount();
    auto* typing = new QTimer(&m_demo.Frame());
    QObject::connect(typing, &QTimer::timeout, typing, [this, typing] {
        auto* order = dynamic_cast<COrderDlg1*>(QApplication::activeModalWidget());
        if (!order || !order->isVisible() || !order->IsReady())
            return;
        typing->deleteLater();
        typing->stop();
        m_windowSeen = true;
        QWidget* price = DialogCtl<QWidget>(*order, 1115);
        ClickControl(price);
        realinput::Key(price, Qt::Key_End);
        realinput::Type(price, QStringLiteral("1"));
        CDemoTerminal::Shot(order, QStringLiteral("tableviews/new_order_typed_before_the_client_closes"));
        ClientCalls(Ender::DeactivateTable);
    });
    typing->start(20);
    QTableView* list = frame->View()->List();
    ASSERT_TRUE(realinput::ClickRow(list, row));
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(
        list->viewport(), list->visualRect(list->model()->index(row, 0)).center(), {QStringLiteral("Add Buy Order")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_client->Idle() && window.isNull(); }));
    ASSERT_TRUE(m_windowSeen);
    EXPECT_LT(m_callMs.load(), 1000);
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'|').toStdString();
    EXPECT_EQ(m_demo.Gateway().Journal().size(), transactions) << "the order being typed was sent";
    const QString status = m_demo.Frame().PaneBar()->GetPaneText(0);
    // The window named by its title as the trader saw it ("Demo: Orders (1/1)").
    EXPECT_TRUE(status.startsWith(QStringLiteral("Demo: Orders"))
                && status.endsWith(QStringLiteral("was closed by an automation client: the Buy order being typed was "
                                                  "not sent")))
        << status.toStdString();
    EXPECT_TRUE(testlog::EventsSince(events).contains(status)) << status.toStdString();
}

// The Orders window deactivated by a client is not recorded as closed by
// the trader: its profile section keeps no Closed=1, as it would had the
// trader closed the window himself.
TEST_F(EndedUnderTheTrader, AWindowAClientDeactivatesIsNotRecordedAsClosedByTheTrader)
{
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Orders")}));
    CChildFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = m_demo.TableWindow(QStringLiteral("ORDERS"))) != nullptr; }));
    const QPointer<CChildFrame> window(frame);
    ClientCalls(Ender::DeactivateTable);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_client->Idle() && window.isNull(); }));
    EXPECT_FALSE(m_callFailed.load());
    ASSERT_NE(AppProfile(), nullptr);
    AppProfile()->Flush();
    const QString profile = m_demo.ProfileText();
    EXPECT_FALSE(profile.contains(QStringLiteral("\n00\\ORDERS\\Closed=1")))
        << "recorded as closed by the trader:\n" << profile.toStdString();
}

class TerminalToldToEnd : public EndedUnderTheTrader, public ::testing::WithParamInterface<Ender> {};

// The terminal told to end while the change window is open: it ends with
// status 0, and before it does the withdrawn order is working again at the
// gateway; no box waits for a trader. CloseApp and SIGTERM end the change
// window before the exit disconnects, so the order is entered again while
// the slot still serves it; QuitApp ends the loop at once, and the order
// is entered again or named as lost.

TEST_P(TerminalToldToEnd, WhileAChangeOrderWindowIsOpen)
{
    const Ender ender = GetParam();
    CChildFrame* frame = nullptr;
    int64_t number = 0;
    const int row = OrdersWithOneOrder(&frame, &number);
    ASSERT_GE(row, 0);
    gateway::CLocalGateway& gateway = m_demo.Gateway();
    gateway.GetFaults().HoldTransaction(QStringLiteral("ORDER"), kHoldMs);
    EndOnceTheChangeWindowIsReady(ender);

    const int status = m_demo.EndBy([&] { ChooseChangeOrder(frame, row); });
    // The terminal whose place for it that was has gone.
    m_previousNotice = {};
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(m_demo.Running());
    EXPECT_TRUE(m_windowSeen);
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'|').toStdString();
    if (ender == Ender::QuitApp)
        EXPECT_TRUE(EnteredAgain(gateway.Journal(), number) || LossSaid(number))
            << "neither working again nor said lost; said: " << m_said.join(u'|').toStdString();
    else
        EXPECT_TRUE(EnteredAgain(gateway.Journal(), number))
            << "not working again at the gateway; said: " << m_said.join(u'|').toStdString();
    EXPECT_FALSE(LossSaid(number) && ender != Ender::QuitApp) << m_said.join(u'|').toStdString();
    gateway.GetFaults().ClearHolds();
    m_exitRequests.reset();
    m_client.reset();
}

// Remove Orders... running when a client deactivates the Orders window:
// the list goes with the window at once instead of refusing to, the run
// finishes, and what it did is said where the trader reads it.
TEST_F(EndedUnderTheTrader, RemovalRunningWhenAClientEndsItsWindow)
{
    CChildFrame* frame = nullptr;
    int64_t first = 0;
    ASSERT_GE(OrdersWithOneOrder(&frame, &first), 0);
    const int64_t second = PlaceRestingBuy();
    ASSERT_GT(second, 0);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return RowOfOrder(frame->View(), second) >= 0; }));
    const QPointer<CChildFrame> window(frame);
    const qsizetype events = testlog::EventCount();
    // Each withdrawal answers late: the client's call comes during the first.
    m_demo.Gateway().GetFaults().HoldTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), 1500);
    Clock::time_point listGoneAt{};
    RemoveOrders(frame, [&](COrdersList& list) {
        ClientCalls(Ender::DeactivateTable);
        const QPointer<COrdersList> open(&list);
        CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); }, 20000);
        listGoneAt = Clock::now();
    });
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_listShown && m_client->Idle() && !QApplication::activeModalWidget() && window.isNull(); }));
    ASSERT_TRUE(m_callSent.load());
    EXPECT_LT(m_callMs.load(), 1000);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(listGoneAt - m_callSentAt).count(), 1000)
        << "the list stood over a window that was gone";
    const QString status = m_demo.Frame().PaneBar()->GetPaneText(0);
    EXPECT_TRUE(status.contains(QStringLiteral("Removed: 2, refused: 0, skipped: 0"))) << status.toStdString();
    EXPECT_TRUE(testlog::EventsSince(events).join(u'\n').contains(QStringLiteral("Removed: 2, refused: 0, skipped: 0")));
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("tableviews/removal_whose_window_a_client_ended"));
}

// The same run cut by a client's Disconnect: the withdrawal sent when the
// connection went may or may not have been carried out, and that order is
// named.
TEST_F(EndedUnderTheTrader, RemovalCutByADisconnectionNamesTheOrdersItCannotTell)
{
    CChildFrame* frame = nullptr;
    int64_t first = 0;
    ASSERT_GE(OrdersWithOneOrder(&frame, &first), 0);
    const int64_t second = PlaceRestingBuy();
    ASSERT_GT(second, 0);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return RowOfOrder(frame->View(), second) >= 0; }));
    const QPointer<CChildFrame> window(frame);
    m_demo.Gateway().GetFaults().HoldTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), kHoldMs);
    // Once the first withdrawal has reached the gateway, which holds its
    // answer.
    m_demo.Gateway().SetJournalSink([this](const gateway::JournalEntry& entry) {
        if (entry.name == QStringLiteral("WD_ORDER_BY_NUMBER") && !m_callSent.exchange(true))
            ClientCalls(Ender::Disconnect);
    });
    RemoveOrders(frame, [](COrdersList&) {});
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return m_listShown && m_client->Idle() && !QApplication::activeModalWidget() && window.isNull(); }));
    EXPECT_EQ(m_demo.Slot().GetState(), SS_DISCONNECTED);
    const QString said = m_said.join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("not known whether withdrawn"))) << said.toStdString();
    const QList<gateway::JournalEntry> journal = m_demo.Gateway().Journal();
    ASSERT_FALSE(journal.isEmpty());
    const QString sent = QString::number(journal.back().Field(QStringLiteral("ORDERNO")).toLongLong());
    EXPECT_TRUE(said.contains(sent)) << "the order sent when the connection went: " << sent.toStdString() << " in "
                                     << said.toStdString();
}

// The terminal told to end by a client's CloseApp or by SIGTERM while
// Remove Orders runs: the Orders window was not closed by the trader, and
// the next start opens it again.
// (QuitApp leaves every window open to the shutdown, which records none.)
class TerminalEndsDuringRemoval : public TerminalToldToEnd {};

TEST_P(TerminalEndsDuringRemoval, LeavesTheOrdersWindowToBeReopened)
{
    const Ender ender = GetParam();
    CChildFrame* frame = nullptr;
    int64_t first = 0;
    ASSERT_GE(OrdersWithOneOrder(&frame, &first), 0);
    ASSERT_GT(PlaceRestingBuy(), 0);
    gateway::CLocalGateway& gateway = m_demo.Gateway();
    gateway.GetFaults().HoldTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), 1500);
    const int status = m_demo.EndBy([&] {
        RemoveOrders(frame, [&](COrdersList&) {
            if (ender == Ender::Sigterm) {
                m_exitRequests = std::make_unique<CExitRequests>(m_demo.App());
                ::kill(::getpid(), SIGTERM);
            } else {
                ClientCalls(ender);
            }
        });
    });
    m_previousNotice = {};
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(m_listShown);
    gateway.GetFaults().ClearHolds();
    m_exitRequests.reset();
    m_client.reset();
    const QString profile = m_demo.ProfileText();
    EXPECT_TRUE(profile.contains(QStringLiteral("\n00\\ORDERS\\Closed=0")))
        << "recorded as closed by the trader";
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return m_demo.TableWindow(QStringLiteral("ORDERS")) != nullptr; }, 20000))
        << "the next start reopens the Orders window";
}

std::string ParamName(const ::testing::TestParamInfo<Ender>& info)
{
    return NameOf(info.param);
}
INSTANTIATE_TEST_SUITE_P(, TerminalToldToEnd, ::testing::Values(Ender::CloseApp, Ender::QuitApp, Ender::Sigterm), ParamName);
INSTANTIATE_TEST_SUITE_P(, TerminalEndsDuringRemoval, ::testing::Values(Ender::CloseApp, Ender::Sigterm), ParamName);

} // namespace
