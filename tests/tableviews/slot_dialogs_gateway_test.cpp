// The main window's commands that open a slot's trading windows, and the
// orders window's "Remove Orders...", over a slot logged in at the local
// gateway: each is enabled while its slot allows it and opens its window
// for the current slot.
#include "support/TableFixture.h"

#include "orders/InstrumentsDlg.h"
#include "orders/PrepareOrdersDlg.h"
#include "orders/RegisterPlayerDlg.h"
#include "orders/SelectOrdersDlg.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>

namespace {

using SlotDialogs = CTableFixture;

// Runs `open`, which shows a modal window, and answers that window: its
// title and a screenshot under `shot`, then closed. The title is empty
// when no window of type T came. The window is looked for from inside the
// loop that runs while it is up: a menu item opens it under the menu's own
// handler, which `open` is still in.
template <class T>
QString OpenedTitle(const std::function<void()>& open, const QString& shot,
                    const std::function<void(T&)>& look = {})
{
    QString title;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!d)
            return;
        watch.stop();
        title = d->windowTitle();
        if (look)
            look(*d);
        PumpEvents();   // painted whole before the picture
        EXPECT_FALSE(SaveScreenshot(d, shot).isEmpty());
        d->reject();
    });
    watch.start();
    open();
    watch.stop();
    return title;
}

// A main window command chosen as a trader chooses it: a click on its
// menu's title in the menu bar, then a click on its item.
void ChooseFromMainMenu(QMenuBar* bar, const QAction* command)
{
    QStringList path;
    for (QAction* top : bar->actions()) {
        const QList<realinput::Item> rest = realinput::PathTo(top->menu(), command);
        if (rest.isEmpty())
            continue;
        path << realinput::Plain(top->text());
        for (const realinput::Item& item : rest)
            path << item.text;
        break;
    }
    ASSERT_FALSE(path.isEmpty()) << command->text().toStdString() << " is in no main menu";
    QString why;
    EXPECT_TRUE(realinput::ChooseFromMenuBar(bar, path, realinput::By::Mouse, &why)) << why.toStdString();
}

TEST_F(SlotDialogs, MainMenuCommandsOpenTheirWindowsForTheCurrentSlot)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    App().SetCurrentSlot(m_nSlot);
    Frame().UpdateCommandUI();
    QAction* prepare = Frame().CommandAction(32909);
    QAction* instruments = Frame().CommandAction(32916);
    QAction* registration = Frame().CommandAction(32877);
    ASSERT_TRUE(prepare && instruments && registration);
    EXPECT_TRUE(prepare->isEnabled());
    EXPECT_TRUE(registration->isEnabled());
    // Select Instruments needs the login's instruments right.
    s.m_bRight22 = 0;
    Frame().UpdateCommandUI();
    EXPECT_FALSE(instruments->isEnabled());
    s.m_bRight22 = 1;
    Frame().UpdateCommandUI();
    EXPECT_TRUE(instruments->isEnabled());

    EXPECT_EQ(OpenedTitle<CPrepareOrdersDlg>([&] { ChooseFromMainMenu(Frame().menuBar(), prepare); },
                                             QStringLiteral("menu_prepare_orders")),
              QStringLiteral("Demo: Prepare Orders"));
    ASSERT_TRUE(s.m_bRegisterPlayer) << "the demo broker server offers REGISTER_PLAYER";
    EXPECT_EQ(OpenedTitle<CRegisterPlayerDlg>([&] { ChooseFromMainMenu(Frame().menuBar(), registration); },
                                              QStringLiteral("menu_register")),
              QStringLiteral("Demo: Registration"));
    EXPECT_EQ(OpenedTitle<CInstrumentsDlg>([&] { ChooseFromMainMenu(Frame().menuBar(), instruments); },
                                           QStringLiteral("menu_instruments")),
              QStringLiteral("Demo: Instruments"));

    // A slot that may not trade greys what needs trading.
    s.m_bRight7 = 1;
    Frame().UpdateCommandUI();
    EXPECT_FALSE(prepare->isEnabled());
    EXPECT_FALSE(instruments->isEnabled());
    s.m_bRight7 = 0;
}

TEST_F(SlotDialogs, RemoveOrdersOpensTheBulkWithdrawalForTheSelectedOrder)
{
    ASSERT_TRUE(StartReady());
    CRequestSocket& s = Slot0();
    s.m_strCurrentBoardID = QStringLiteral("TQBR");
    s.m_strCurrentSecCode = QStringLiteral("BRVK");
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    CMteView* view = orders->View();
    bool enabled = false, checked = false;
    ViewCommandState(*view, 36021, enabled, checked);
    EXPECT_TRUE(enabled);
    CMteView* securities = TableFrame(QStringLiteral("SECURITIES"))->View();
    ViewCommandState(*securities, 36021, enabled, checked);
    EXPECT_FALSE(enabled) << "orders windows only";

    // One buy resting in the queue below the market.
    const CLSecurity* brvk = nullptr;
    for (CItem* item : s.m_SECURITIES)
        if (auto* row = dynamic_cast<CLSecurity*>(item);
            row && row->SECBOARD == QLatin1String("TQBR") && row->SECCODE.trimmed() == QLatin1String("BRVK"))
            brvk = row;
    ASSERT_NE(brvk, nullptr);
    QString reply;
    ASSERT_GT(BuyOneLot(QStringLiteral("BRVK"), int32_t(brvk->OFFER) - 100, &reply), 0) << reply.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return view->Model()->rowCount() > 0; }));
    view->List()->selectRow(0);
    bool selectedOnly = false;
    const QString title = OpenedTitle<CSelectOrdersDlg>(
        [&] { RunViewCommand(*view, 36021); }, QStringLiteral("menu_remove_orders"), [&](CSelectOrdersDlg& d) {
            const auto* box = d.findChild<QCheckBox*>(QStringLiteral("ctl1234"));
            selectedOnly = box && box->isChecked();
        });
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(selectedOnly) << "one selected order prefills Selected only";
}

} // namespace
