// A table window's options dialog while the gateway starts a new session:
// the session closes the slot's windows (and reloads its tables) under the
// open dialog, which the trader opened from the window's context menu. The
// dialog is cancelled, the window is hidden and listed nowhere at once, and
// it is deleted only once the dialog and the click that opened it have
// returned; the new session restores a window of its own.
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/OwnOrder.h"
#include "tests/support/RealInput.h"

#include "app/ChildFrames.h"
#include "session/RequestSocket.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/OrderbookOptions.h"
#include "app/Options.h"
#include "orders/OrderWindow.h"
#include "orders/SelectOrdersDlg.h"
#include "tableviews/TableListModel.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "tables/rows/Order.h"
#include "tools/gateway/Market.h"
#include "tables/rows/Security.h"
#include "tables/rows/TransactionParams.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <typeinfo>

namespace {

using demo::CDemoTerminal;

// The next modal dialog of a class without a meta-object of its own, acted
// on once it is the one on top (a dialog it opens from is passed over).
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

class OptionsUnderNewSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    CChildFrame* TableWindow(const QString& table)
    {
        return m_demo.TableWindow(table);
    }

    // The securities window the demo opens, once it shows rows.
    CChildFrame* SecuritiesWithRows()
    {
        CChildFrame* frame = nullptr;
        const bool shown = CDemoTerminal::PumpUntil([&] {
            frame = TableWindow(QStringLiteral("SECURITIES"));
            return frame && frame->View()->Model()->rowCount() > 0;
        });
        return shown ? frame : nullptr;
    }

    // The orders window, opened from the Tables menu when the demo has none.
    CChildFrame* OrdersWindow()
    {
        if (!TableWindow(QStringLiteral("ORDERS")) && !m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Orders")}))
            return nullptr;
        CChildFrame* frame = nullptr;
        CDemoTerminal::PumpUntil([&] { return (frame = TableWindow(QStringLiteral("ORDERS"))) != nullptr; });
        return frame;
    }

    // A buy of one lot of TQBR BRVK below the best offer, resting in the
    // queue: its number, or 0 (the failure reported) when none was placed.
    int64_t PlaceRestingBuy()
    {
        CRequestSocket& slot = m_demo.Slot();
        const CLSecurity* security = nullptr;
        if (!CDemoTerminal::PumpUntil([&] {
                return slot.m_bLoggedIn.load()
                       && (security = slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false)) != nullptr
                       && security->OFFER > 100;
            })) {
            ADD_FAILURE() << "no offer for TQBR BRVK";
            return 0;
        }
        const CLOrder order = OwnOneLotBuy(slot, *security, int32_t(security->OFFER - 100));
        QString reply, numbers;
        const int64_t number = slot.ExecuteTransaction(
            QStringLiteral("ORDER"),
            BuildTransactionParams(slot.m_exchangeIface, TableCode::ORDER, order, order.PriceDecimals), reply, numbers);
        if (number <= 0) {
            ADD_FAILURE() << reply.toStdString();
            return 0;
        }
        return number;
    }

    CDemoTerminal m_demo;
};

TEST_F(OptionsUnderNewSession, CancelsTheDialogAndEndsTheWindowAfterIt)
{
    CChildFrame* frame = SecuritiesWithRows();
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const QPointer<CChildFrame> oldWindow(frame);
    CRequestSocket& slot = m_demo.Slot();
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();

    bool shown = false, renewed = false, waited = false, listed = false;
    int inWindowMenu = 0;
    WhenModalDialog<COrderbookOptions>([&](COrderbookOptions& dialog) {
        shown = true;
        const QPointer<COrderbookOptions> open(&dialog);
        m_demo.Gateway().ChangeSessionId();
        renewed = CDemoTerminal::PumpUntil([&] {
            return m_demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load()
                   && TableWindow(QStringLiteral("SECURITIES")) != nullptr && (!open || !open->isVisible());
        });
        // Still inside the dialog's loop: the old window waits, unseen and unlisted.
        waited = oldWindow && !oldWindow->isVisible() && !ChildFrames().contains(oldWindow.data());
        // Nothing lists it meanwhile: not the session's list of windows
        // (which a saved workspace reopens), nor the Window menu, which
        // lists the restored window once.
        for (const SlotWindowInfo& w : m_demo.Frame().AllWindows())
            listed = listed || w.id == quintptr(oldWindow.data());
        QMenu windowMenu;
        m_demo.Frame().FillWindowList(&windowMenu);
        for (QAction* item : windowMenu.actions())
            if (item->text().contains(oldWindow ? oldWindow->windowTitle() : QStringLiteral("?")))
                ++inWindowMenu;
        if (open && open->isVisible())
            open->reject();
    });
    QTableView* list = view->List();
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Table Properties...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(renewed) << "the new session closed the dialog and restored the window";
    EXPECT_TRUE(waited) << "the old window waited hidden and unlisted for the dialog";
    EXPECT_FALSE(listed) << "the ended window is in the session's list of windows";
    EXPECT_EQ(inWindowMenu, 1) << "the Window menu lists the restored window only";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return oldWindow.isNull(); })) << "then it went";
    EXPECT_NE(TableWindow(QStringLiteral("SECURITIES")), nullptr);
}

// The result box of a withdrawal is built on the command's stack with the
// table window as its parent. A new session that ends the window while the
// box is up must cancel the box and leave the window until the box has
// returned, not delete the box with the window under its own loop.
TEST_F(OptionsUnderNewSession, WithdrawalResultBoxIsCancelledAndTheWindowEndsAfterIt)
{
    CRequestSocket& slot = m_demo.Slot();
    CChildFrame* frame = OrdersWindow();
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const int64_t number = PlaceRestingBuy();
    ASSERT_GT(number, 0);
    int row = -1;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        row = -1;
        for (int i = 0; i < view->Model()->rowCount(); ++i)
            if (auto* o = dynamic_cast<CLOrder*>(view->Model()->RowAt(i)); o && o->ORDERNO == number)
                row = i;
        return row >= 0;
    }));
    slot.m_bNotifyWhenRemoved = 1;
    const QPointer<CChildFrame> oldWindow(frame);
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();

    bool shown = false, renewed = false, waited = false;
    QString caption;
    WhenModalDialog<QMessageBox>([&](QMessageBox& box) {
        shown = true;
        caption = box.windowTitle();
        CDemoTerminal::Shot(&box, QStringLiteral("tableviews/withdrawal_box_before_new_session"));
        const QPointer<QMessageBox> open(&box);
        m_demo.Gateway().ChangeSessionId();
        renewed = CDemoTerminal::PumpUntil([&] {
            return m_demo.Gateway().ConnectionCount() > sessionsBefore && slot.m_bLoggedIn.load()
                   && (!open || !open->isVisible());
        });
        waited = oldWindow && !oldWindow->isVisible() && !ChildFrames().contains(oldWindow.data());
        if (open && open->isVisible())
            open->reject();
    });
    QTableView* list = view->List();
    ASSERT_TRUE(realinput::ClickRow(list, row));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Remove One Order")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(caption, QStringLiteral("Information"));
    EXPECT_TRUE(renewed) << "the new session closed the box and logged in again";
    EXPECT_TRUE(waited) << "the old window waited hidden and unlisted for the box";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return oldWindow.isNull(); })) << "then it went";
}

// Remove Orders... runs its withdrawals from the orders window's dialog,
// letting messages through between orders. A new session's description
// can come in meanwhile (its loader swaps it in on this thread and frees
// the old one), while the window, held open by the run, checks its title
// once a second: the title must come from the description in place, not
// from the freed one the window was opened on.
TEST_F(OptionsUnderNewSession, ARemovalRunningWhileANewDescriptionComesInKeepsItsWindowSound)
{
    CChildFrame* frame = OrdersWindow();
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    // Enough resting orders for the run to outlast two rounds of the title.
    constexpr int kOrders = 30;
    for (int i = 0; i < kOrders; ++i)
        ASSERT_GT(PlaceRestingBuy(), 0);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view->Model()->rowCount() >= kOrders; }));
    CRequestSocket& slot = m_demo.Slot();
    const QPointer<CChildFrame> window(frame);

    bool listShown = false, swapped = false;
    QString titleAfterSwap;
    WhenModal<CSelectOrdersDlg>([&](CSelectOrdersDlg& select) {
        // Every active order, not the clicked one alone.
        CheckByClick(DialogCtl<QCheckBox>(select, 1234), false);
        WhenModal<COrdersList>([&](COrdersList& list) {
            listShown = true;
            auto* progress = DialogCtl<QProgressBar>(list, 1512);
            QElapsedTimer sinceSwap;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!progress)
                    return;
                if (!swapped && progress->value() >= 3) {
                    // What the new session's loader does on this thread.
                    const QByteArray bytes = m_demo.Gateway().Market().CliDescription();
                    auto fresh = std::make_shared<CMicexIface>();
                    fresh->Load(bytes.constData(), bytes.constData() + bytes.size());
                    slot.AdoptDescription(true, *fresh);
                    fresh->RemoveAll();
                    swapped = true;
                    sinceSwap.start();
                } else if (swapped && sinceSwap.elapsed() > 1100 && titleAfterSwap.isEmpty() && window) {
                    titleAfterSwap = window->windowTitle();
                    CDemoTerminal::Shot(window.data(), QStringLiteral("tableviews/orders_after_new_description"));
                }
            });
            watch.start(20);
            ClickControl(DialogCtl<QPushButton>(list, 1));
            watch.stop();
            CDemoTerminal::Shot(&list, QStringLiteral("tableviews/removal_after_new_description"));
            EscapeFrom(list);
        });
        ClickControl(DialogCtl<QPushButton>(select, 1));
        // The list's end brings the trader back here.
        EscapeFrom(select);
    });
    QTableView* rows = view->List();
    ASSERT_TRUE(realinput::ClickRow(rows, 0));
    const QPoint at = rows->visualRect(rows->model()->index(0, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(rows->viewport(), at, {QStringLiteral("Remove Orders...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return listShown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(swapped) << "the new description came in while the run went on";
    EXPECT_TRUE(titleAfterSwap.startsWith(QStringLiteral("Demo: Orders"))) << titleAfterSwap.toStdString();
    EXPECT_TRUE(window) << "the window outlived the run";
}

// Export Settings... of the securities window opens the options sheet on
// its export page, the sheet a child of the window: the window ending under
// it must not take the sheet (which lives on the command's stack) with it.
TEST_F(OptionsUnderNewSession, ExportSettingsSheetIsCancelledAndItsWindowGoesAfter)
{
    CChildFrame* frame = SecuritiesWithRows();
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    const QPointer<CChildFrame> oldWindow(frame);
    const int sessionsBefore = m_demo.Gateway().ConnectionCount();

    bool shown = false, closed = false, waited = false;
    WhenModalDialog<COptions>([&](COptions& sheet) {
        shown = true;
        const QPointer<COptions> open(&sheet);
        m_demo.Gateway().ChangeSessionId();
        closed = CDemoTerminal::PumpUntil([&] { return (m_demo.Gateway().ConnectionCount() > sessionsBefore && m_demo.Slot().m_bLoggedIn.load()) && (!open || !open->isVisible()); });
        // The sheet's run is still on the stack: the window waits for it.
        CDemoTerminal::PumpFor(500);
        waited = oldWindow && !oldWindow->isVisible() && !ChildFrames().contains(oldWindow.data());
        if (open && open->isVisible())
            open->reject();
    });
    QTableView* list = view->List();
    ASSERT_TRUE(realinput::ClickRow(list, 0));
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    const realinput::MenuResult chosen =
        realinput::RightClickAndChoose(list->viewport(), at, {QStringLiteral("Export Settings...")});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString() << " " << chosen.texts.join(u',').toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(closed) << "the new session cancelled the sheet and logged in again";
    EXPECT_TRUE(waited) << "the old window waited hidden and unlisted for the sheet";
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return oldWindow.isNull(); })) << "then it went";
}

// Whatever lets the session free the rows an order dialog was filled from
// without closing it, the dialog reads none of them after: the trader's
// next click ends it instead.
TEST_F(OptionsUnderNewSession, AnOrderDialogWhoseRowsWereFreedEndsAtTheNextClick)
{
    CRequestSocket& slot = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        return slot.m_bLoggedIn.load()
               && slot.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false) != nullptr;
    }));
    slot.m_strCurrentBoardID = QStringLiteral("TQBR");
    slot.m_strCurrentSecCode = QStringLiteral("BRVK");

    bool shown = false, clicked = false, ended = false;
    WhenModalDialog<QDialog>([&](QDialog& dialog) {
        shown = true;
        const QPointer<QDialog> open(&dialog);
        if (!dynamic_cast<COrderDlg1*>(&dialog)) {
            dialog.reject();
            return;
        }
        auto* sell = dialog.findChild<QPushButton*>(QStringLiteral("ctl1112"));
        slot.ClearAllReplicas();
        clicked = realinput::Click(sell);
        ended = !open || !open->isVisible();
        if (open && open->isVisible())
            open->reject();
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Orders"), QStringLiteral("Add Order...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return shown && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ended) << "the click ended the dialog instead of reading the freed rows";
}

} // namespace
