// The order dialog while the gateway starts a new session: the trader
// presses OK just as the terminal learns of it. The new session closes the
// slot's dialogs and frees the rows the dialog was filled from while OK's
// own handling lets the waiting messages through; the order must then be
// neither built from those rows nor sent, and the dialog stays closed.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include "orders/OrderWindow.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

using demo::CDemoTerminal;

// Holds the OK button's release until the slot's worker has seen the
// gateway's new session and posted it to the window thread, unhandled: the
// release then meets a session change waiting in the queue, as the
// trader's did.
class NewSessionAtRelease : public QObject {
public:
    explicit NewSessionAtRelease(gateway::CLocalGateway& gateway) : m_gateway(gateway) {}

    bool m_bChanged = false;
    bool m_bSeen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !m_bChanged) {
            m_bChanged = true;
            const int before = m_gateway.RequestCount();
            m_gateway.ChangeSessionId();
            // No events handled while waiting: the worker's notice stays queued.
            QElapsedTimer waited;
            waited.start();
            while (m_gateway.RequestCount() < before + 1 && waited.elapsed() < 20000)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_bSeen = m_gateway.RequestCount() >= before + 1;
            // The worker posts its notice right after reading the reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    gateway::CLocalGateway& m_gateway;
};

// The order dialog's OK; a dialog other than the order dialog fails the
// test and is closed.
QPushButton* OrderDialogOk(QDialog& dialog)
{
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ctl1"));
    if (dynamic_cast<COrderDlg1*>(&dialog) && ok)
        return ok;
    ADD_FAILURE() << "not the order dialog: " << dialog.windowTitle().toStdString();
    dialog.reject();
    return nullptr;
}

// The demo terminal logged in, its window maximized, with Brenvik among
// the slot's securities.
void StartWithBrenvik(CDemoTerminal& demo)
{
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().showMaximized();
    CRequestSocket& slot = demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return slot.m_bLoggedIn.load()
               && slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false) != nullptr;
    }));
}

TEST(OrderDialogUnderNewSession, OkPressedAsTheSessionChangesSendsNothingAndCloses)
{
    CDemoTerminal demo;
    ASSERT_NO_FATAL_FAILURE(StartWithBrenvik(demo));
    CRequestSocket& slot = demo.Slot();
    // The security last chosen in a table, which Add Order starts from.
    slot.m_strCurrentBoardID = QStringLiteral("TQBR");
    slot.m_strCurrentSecCode = QStringLiteral("BRVK");
    const int ordersBefore = int(demo.Gateway().Journal().size());
    const int sessionsBefore = demo.Gateway().ConnectionCount();

    NewSessionAtRelease atRelease(demo.Gateway());
    bool shown = false, okEnabled = false, clicked = false;
    QPointer<QDialog> open;
    WhenModalDialog<QDialog>([&](QDialog& dialog) {
        shown = true;
        open = &dialog;
        QPushButton* ok = OrderDialogOk(dialog);
        if (!ok)
            return;
        okEnabled = CDemoTerminal::PumpUntil([&] { return ok->isEnabled(); }, 10000);
        CDemoTerminal::Shot(&dialog, QStringLiteral("tableviews/order_dialog_before_new_session"));
        ok->installEventFilter(&atRelease);
        clicked = realinput::Click(ok);
        if (open && open->isVisible())
            open->reject();
    });
    ASSERT_TRUE(demo.Choose({QStringLiteral("Orders"), QStringLiteral("Add Order...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(okEnabled) << "OK is offered for the current security";
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(atRelease.m_bSeen) << "the worker met the new session while OK was held";
    EXPECT_TRUE(open.isNull() || !open->isVisible()) << "the new session closed the dialog";

    // The terminal starts the new session and logs in again; no order went out.
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] {
        return demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load();
    }));
    int orders = 0;
    const QList<gateway::JournalEntry> journal = demo.Gateway().Journal();
    for (int i = ordersBefore; i < journal.size(); ++i)
        orders += journal[i].name == QLatin1String("ORDER") ? 1 : 0;
    EXPECT_EQ(orders, 0) << "the order the new session cut off was sent";
}

// The order went out and its result box is up when the gateway starts a
// new session: the box's loop lets the session through, which ends the
// dialog and frees the security it was filled from. Answering the box must
// then read none of it.
TEST(OrderDialogUnderNewSession, TheResultBoxLetsTheSessionThroughAndTheDialogReadsNothingAfterIt)
{
    CDemoTerminal demo;
    ASSERT_NO_FATAL_FAILURE(StartWithBrenvik(demo));
    CRequestSocket& slot = demo.Slot();
    ASSERT_TRUE(slot.m_bNotifyWhenAdded) << "the demo tells of every order added";
    slot.m_strCurrentBoardID = QStringLiteral("TQBR");
    slot.m_strCurrentSecCode = QStringLiteral("BRVK");
    const int sessionsBefore = demo.Gateway().ConnectionCount();

    bool okClicked = false, boxShown = false, endedUnderBox = false;
    QString boxText;
    QPointer<QDialog> open;
    WhenModalDialog<QDialog>([&](QDialog& dialog) {
        open = &dialog;
        QPushButton* ok = OrderDialogOk(dialog);
        if (!ok)
            return;
        if (!CDemoTerminal::PumpUntil([&] { return ok->isEnabled(); }, 10000)) {
            ADD_FAILURE() << "OK is not offered";
            dialog.reject();
            return;
        }
        // The result box is the shell's own dialog, over the order dialog.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || box == open || !box->isVisible())
                return;
            watch.stop();
            boxShown = true;
            boxText = box->windowTitle();
            const QPointer<QDialog> alive(box);
            demo.Gateway().ChangeSessionId();
            // The terminal learns of the new session at its next request
            // and closes the slot's windows, this dialog among them.
            endedUnderBox = CDemoTerminal::PumpUntil([&] { return !open || !open->isVisible(); }, 20000);
            if (alive && alive->isVisible())
                realinput::Click(alive->findChild<QPushButton*>(QStringLiteral("ctl1")));
        });
        watch.start(10);
        okClicked = realinput::Click(ok);
    });
    ASSERT_TRUE(demo.Choose({QStringLiteral("Orders"), QStringLiteral("Add Order...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return okClicked && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(boxShown) << "the order's result box opened";
    EXPECT_TRUE(endedUnderBox) << "the new session closed the dialog under its result box: " << boxText.toStdString();
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    // The terminal goes on into the new session.
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] {
        return demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load();
    }));
}

} // namespace
