// A dialog the slot's worker opens (File > Change Password... asks for the
// new password while the worker waits for the answer) keeps the main
// window's shortcuts from opening windows over it: an order dialog opened
// there would send its order to the worker that waits for the trader, and
// neither would return. The key is pressed as the trader presses it, in the
// window that has the focus, and again once the main window was given the
// focus under the dialog (as the walk gave it, and some window managers let
// a click on it do); the terminal goes on and F2 works once it is answered.
#include "app/MainFrame.h"
#include "orders/OrderWindow.h"
#include "session/RequestSocket.h"
#include "session/SocketThread.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

using demo::CDemoTerminal;

// Whatever order dialog comes up: OK clicked as the trader did, then
// closed. A wait on OK that never ends fails the test instead of holding
// it: the worker's stop ends the order's wait.
class OrderDialogWatch {
public:
    explicit OrderDialogWatch(CRequestSocket& slot) : m_slot(slot)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Look(); });
        m_poll.start(10);
    }

    int m_nOpened = 0;
    bool m_bPressOk = true;
    bool m_bStuck = false;

private:
    void Look()
    {
        auto* dialog = dynamic_cast<COrderDlg1*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || m_handled == dialog)
            return;
        m_handled = dialog;
        ++m_nOpened;
        CDemoTerminal::Shot(dialog, QStringLiteral("app/worker-dialog-order"));
        if (m_bPressOk) {
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ctl1"));
            if (ok && CDemoTerminal::PumpUntil([ok] { return ok->isEnabled(); }, 10000)) {
                QTimer guard;
                guard.setSingleShot(true);
                QObject::connect(&guard, &QTimer::timeout, [this] {
                    m_bStuck = true;
                    if (CSocketThread* worker = m_slot.Worker())
                        worker->RequestStop();
                });
                guard.start(15000);
                realinput::Click(ok);
            }
        }
        if (m_handled && m_handled->isVisible())
            realinput::Key(m_handled, Qt::Key_Escape);
        if (m_handled && m_handled->isVisible())
            m_handled->reject();
    }

    CRequestSocket& m_slot;
    QTimer m_poll;
    QPointer<COrderDlg1> m_handled;
};

// F2 into the window that has the focus, through that window: the modal
// dialog while one is up (the offscreen screen may name no focus window).
void PressF2InFocus()
{
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) {
        QWidget* top = QApplication::activeModalWidget();
        top = top ? top : QApplication::activeWindow();
        focus = top ? top->windowHandle() : nullptr;
    }
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F2);
}

TEST(WorkerDialog, F2UnderTheNewPasswordDialogOpensNothingAndTheTerminalGoesOn)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    demo.Frame().showMaximized();
    CRequestSocket& slot = demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return slot.m_bLoggedIn.load() && slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    }));
    // The security last chosen in a table, which Add Order starts from.
    slot.m_strCurrentBoardID = QStringLiteral("TQBR");
    slot.m_strCurrentSecCode = QStringLiteral("BRVK");
    QStringList boxes;
    const OrderBoxHandler previous = SetOrderBoxHandler(
        [&boxes](QWidget*, const QString& caption, const QString& text, OrderBoxIcon) {
            boxes.append(caption + u'|' + text);
        });
    const int journalBefore = int(demo.Gateway().Journal().size());
    OrderDialogWatch orders(slot);

    QString title;
    bool stillUp = false;
    bool cancelled = false;
    WhenModalDialog<QDialog>([&](QDialog& password) {
        title = password.windowTitle();
        CDemoTerminal::Shot(&password, QStringLiteral("app/worker-dialog-new-password"));
        QPointer<QDialog> guard(&password);
        // As the trader types it: the dialog has the focus.
        PressF2InFocus();
        CDemoTerminal::PumpFor(300);
        // The main window given the focus under the dialog.
        demo.Frame().activateWindow();
        QApplication::setActiveWindow(&demo.Frame());
        CDemoTerminal::PumpFor(50);
        QTest::keyClick(&demo.Frame(), Qt::Key_F2);
        CDemoTerminal::PumpFor(300);
        stillUp = guard && guard->isVisible();
        if (!guard)
            return;
        if (auto* cancel = DialogCtl<QPushButton>(*guard, 2)) {
            guard->activateWindow();
            QApplication::setActiveWindow(guard);
            ClickControl(cancel);
            cancelled = true;
        }
        if (guard && guard->isVisible())
            guard->reject();
    });
    ASSERT_TRUE(demo.Choose({QStringLiteral("File"), QStringLiteral("Change Password...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return cancelled && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_TRUE(title.endsWith(QStringLiteral("New Password"))) << title.toStdString();
    EXPECT_TRUE(stillUp) << "the password dialog stays up and in front";
    EXPECT_EQ(orders.m_nOpened, 0) << "F2 opened the order dialog over the worker's dialog";
    EXPECT_FALSE(orders.m_bStuck) << "OK waited for the worker that waited for the trader";
    int sent = 0;
    const QList<gateway::JournalEntry> journal = demo.Gateway().Journal();
    for (int i = journalBefore; i < journal.size(); ++i)
        sent += journal[i].name == QLatin1String("ORDER") ? 1 : 0;
    EXPECT_EQ(sent, 0);

    // Answered, the dialog is gone, the worker serves the slot again and F2
    // opens the order dialog as ever.
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return slot.m_bLoggedIn.load() && slot.Worker(); }, 10000));
    orders.m_bPressOk = false;
    demo.Frame().activateWindow();
    QApplication::setActiveWindow(&demo.Frame());
    CDemoTerminal::PumpFor(50);
    PressF2InFocus();
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return orders.m_nOpened == 1 && !QApplication::activeModalWidget(); },
                                         30000));
    SetOrderBoxHandler(previous);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

} // namespace
