// The connection manager's commands: their enabling and marks, the header
// part of the context menu, the clicks and keys, the slot-side effects of
// each command, and CopySlotSettings.
#include "support/ConnectionEnv.h"

#include "connection/ConnStatsDlg.h"
#include "connection/SlotCollectionEditor.h"
#include "connection/SlotSettingsCopy.h"
#include "controls/CommandIds.h"
#include "session/RequestSocket.h"
#include "tests/support/CommandMenu.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace {

using D = CConnStatsDlg;

// Fixture that puts a real CConnStatsDlg over the slots of a CConnectionEnv. A test sets slot,
// host or ui fields directly, picks rows by slot number, and runs a command through OnCommand or
// through real clicks and keys. It then reads the result back from the slots and from what m_host
// and m_ui recorded.
class CommandsTest : public ::testing::Test {
protected:
    // The slots are built in the initializer list and the dialog in the body, so the environment
    // is complete before the dialog is constructed.
    CommandsTest() : m_env(6)
    {
        m_dialog = std::make_unique<CConnStatsDlg>();
        // Several tests click at computed pixel positions, so the list needs a real size and must
        // be shown before its cell rectangles and header sections are used.
        m_dialog->resize(900, 240);
        m_dialog->show();
        // The list is found by its object name. The helpers dereference m_list unchecked, so a
        // renamed widget breaks this whole fixture at once.
        m_list = m_dialog->findChild<QTableView*>(QStringLiteral("ctl1441"));
        m_env.m_ui.m_pManager = m_dialog.get();
    }
    // m_pManager is a raw pointer to the dialog. This body runs before the members are destroyed,
    // so the ui no longer points at the dialog when m_dialog goes.
    ~CommandsTest() override { m_env.m_ui.m_pManager = nullptr; }

    // Replaces the selection with the rows of the given slots. RowOfSlot translates slot number to
    // row, so the call stays right when sorting has moved the rows. An empty list leaves nothing
    // selected.
    void Select(std::initializer_list<int> slotNumbers)
    {
        m_list->clearSelection();
        for (int slot : slotNumbers)
            m_list->selectionModel()->select(m_dialog->Model()->index(m_dialog->Model()->RowOfSlot(slot), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // With a non-null checked the query also reports the command's mark, which the timer and
    // column visibility tests read.
    bool Enabled(int id, bool* checked = nullptr) { return m_dialog->IsCommandEnabled(id, checked); }

    // The middle of a column's heading, in the heading's viewport.
    QPoint HeaderPoint(int column) const
    {
        // sectionViewportPosition already allows for horizontal scrolling, so the point fits the
        // header's viewport and not the list's. A section at x 100 that is 60 wide gives x 130.
        QHeaderView* header = m_list->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        return QPoint(x, header->height() / 2);
    }

    // A right click there and the command clicked in the menu it opens.
    void ChooseOn(QWidget* target, QPoint at, int id, const std::function<void(QMenu&)>& look = {})
    {
        // The look callback inspects the open menu before the command is clicked, so its
        // expectations describe the state before the command has run.
        const realinput::MenuResult r = realinput::RightClickCommand(target, at, id, look);
        EXPECT_TRUE(r.chosen) << id << ": " << r.why.toStdString();
    }

    // Declared ahead of m_dialog on purpose: members are destroyed in reverse order, so the slots
    // and host outlive the dialog that uses them.
    CConnectionEnv m_env;
    std::unique_ptr<CConnStatsDlg> m_dialog;
    // Not owned: it is a child of the dialog and dies with it.
    QTableView* m_list = nullptr;
};

// Runs a table of selections and lock flags against the enabling rules, then covers the old
// options style separately, where the number of selected rows matters.
TEST_F(CommandsTest, EnablingFollowsSelectionStatesAndTheLock)
{
    // Slot 1 is the one slot made ready, so {0} is a disconnected selection, {1} a connected one
    // and {0, 1} a mixture.
    m_env.Slot(1).SetState(SS_READY);
    // A command named in neither list is simply not checked for that case, so the lists hold just
    // what the case is about.
    struct Case {
        const char* what;
        std::initializer_list<int> selection;
        bool locked;
        bool lockConnection;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    // One suitable slot in the selection is enough: with {0, 1}, slot 0 enables Connect and slot 1
    // enables Disconnect, while Set Current refuses two rows. m_bLockConnection counts only
    // together with m_bLocked, as the last case shows. Slot properties are barred by the terminal
    // lock whatever the connection flag says, and show/hide and the timers stay available under
    // both locks.
    const Case cases[] = {
        {"nothing selected", {}, false, false, {ID_SHOW_SEL_ALWAYS, D::ID_HIDE_EMPTY_ROWS, ID_COLUMNS_RESIZE},
         {D::ID_CONNECT, D::ID_DISCONNECT, D::ID_SET_CURRENT, D::ID_SHOW_HIDE, D::ID_RESET_STATISTICS, D::ID_CLEAR,
          D::ID_TIMER1, D::ID_STOP}},
        {"one disconnected slot", {0}, false, false,
         {D::ID_CONNECT, D::ID_SET_CURRENT, D::ID_SHOW_HIDE, D::ID_RESET_STATISTICS, D::ID_CLEAR, D::ID_TIMER2,
          D::ID_STOP, D::ID_SLOT_PROPERTIES},
         {D::ID_DISCONNECT}},
        {"one ready slot", {1}, false, false, {D::ID_DISCONNECT}, {D::ID_CONNECT}},
        {"both kinds, two rows", {0, 1}, false, false, {D::ID_CONNECT, D::ID_DISCONNECT, D::ID_SHOW_HIDE},
         {D::ID_SET_CURRENT}},
        {"locked, connections locked", {0, 1}, true, true, {D::ID_SHOW_HIDE, D::ID_TIMER1, D::ID_STOP},
         {D::ID_CONNECT, D::ID_DISCONNECT, D::ID_RESET_STATISTICS, D::ID_CLEAR, D::ID_SLOT_PROPERTIES}},
        {"locked, connections free", {0, 1}, true, false, {D::ID_CONNECT, D::ID_DISCONNECT, D::ID_CLEAR},
         {D::ID_SLOT_PROPERTIES}},
        {"connections locked but the terminal is not", {0}, false, true, {D::ID_CONNECT, D::ID_CLEAR}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selection);
        // Both flags are written in every round because the host keeps them from one case to the
        // next.
        m_env.m_host.m_bLocked = c.locked;
        m_env.m_host.m_bLockConnection = c.lockConnection;
        for (int id : c.enabled)
            EXPECT_TRUE(Enabled(id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(Enabled(id)) << id;
    }
    // The old options style needs exactly one row.
    m_env.m_host.m_bLocked = false;
    // m_bLockConnection is still set from the last case, which has no effect here since the
    // terminal itself is unlocked again.
    m_env.m_host.m_nNewOptionsStyle = 0;
    Select({0, 1});
    EXPECT_FALSE(Enabled(D::ID_SLOT_PROPERTIES));
    Select({1});
    EXPECT_TRUE(Enabled(D::ID_SLOT_PROPERTIES));
}

// A timer command is marked when the whole selection has that timer's flag. A mixed or an empty
// selection marks neither.
TEST_F(CommandsTest, TimerMarksOnlyWhenEverySelectedSlotAgrees)
{
    // Slots 0 and 2 use the fast refresh and slot 1 the slow one, so {0, 2} agrees on timer 1
    // while {0, 1} agrees on nothing.
    m_env.Slot(0).m_bFastRefresh = 1;
    m_env.Slot(0).m_bSlowRefresh = 0;
    m_env.Slot(1).m_bFastRefresh = 0;
    m_env.Slot(1).m_bSlowRefresh = 1;
    m_env.Slot(2).m_bFastRefresh = 1;
    m_env.Slot(2).m_bSlowRefresh = 0;
    struct Case {
        std::initializer_list<int> selection;
        bool timer1, timer2;
    };
    const Case cases[] = {{{0, 1}, false, false}, {{0, 2}, true, false}, {{1}, false, true}, {{}, false, false}};
    for (const Case& c : cases) {
        Select(c.selection);
        // Both start as true, so a false afterwards proves that the query wrote its answer even
        // where the command is disabled, as with the empty selection.
        bool one = true, two = true;
        Enabled(D::ID_TIMER1, &one);
        Enabled(D::ID_TIMER2, &two);
        EXPECT_EQ(one, c.timer1);
        EXPECT_EQ(two, c.timer2);
    }
    // The menu shows the marks as radio items.
    Select({0, 2});
    // BuildContextMenu takes a global position, hence the mapping from the viewport. Enabling and
    // marks are filled in by UpdateMenu, which has to run before they are read.
    std::unique_ptr<QMenu> menu = m_dialog->BuildContextMenu(m_list->viewport()->mapToGlobal(QPoint(20, 20)));
    m_dialog->UpdateMenu(menu.get());
    QAction* timer1 = FindCommand(menu.get(), D::ID_TIMER1);
    ASSERT_NE(timer1, nullptr);
    EXPECT_TRUE(timer1->isChecked());
    EXPECT_NE(timer1->actionGroup(), nullptr);
    EXPECT_FALSE(FindCommand(menu.get(), D::ID_TIMER2)->isChecked());
}

// Sorts by the State column through the header's own menu, takes the sorting off again the same
// way, and checks that the menu over the rows offers no sorting.
TEST_F(CommandsTest, HeaderItemsSortByTheColumnUnderTheMenu)
{
    m_env.Slot(0).SetStatusText(QStringLiteral("b"));
    m_env.Slot(3).SetStatusText(QStringLiteral("c"));
    m_env.Slot(4).SetStatusText(QStringLiteral("a"));
    QWidget* header = m_list->horizontalHeader()->viewport();
    // The assertions in this callback return from the callback alone. ASSERT_GE therefore guards
    // the indexing below it, but the click and the rest of the test still follow.
    ChooseOn(header, HeaderPoint(kColState), ID_SORT_DESCENDING, [](QMenu& menu) {
        const QList<QAction*> top = menu.actions();
        ASSERT_GE(top.size(), 4);
        EXPECT_EQ(top[0]->text(), QStringLiteral("Sort by \"State\" Ascending"));
        EXPECT_EQ(top[1]->text(), QStringLiteral("Sort by \"State\" Descending"));
        EXPECT_EQ(top[2]->text(), QStringLiteral("Set Unsorted"));
        EXPECT_TRUE(top[3]->isSeparator());
        EXPECT_FALSE(top[2]->isEnabled()) << "nothing sorted yet";
    });
    // Here -1 means descending. With the texts b, c and a in slots 0, 3 and 4, descending order
    // brings slot 3 to the front.
    EXPECT_EQ(m_dialog->SortState(kColState), -1);
    EXPECT_EQ(m_dialog->Model()->Rows().front(), 3);
    ChooseOn(header, HeaderPoint(kColState), ID_SORT_NONE, [](QMenu& menu) {
        const QList<QAction*> top = menu.actions();
        ASSERT_GE(top.size(), 2);
        EXPECT_FALSE(top[1]->isEnabled()) << "already descending";
        EXPECT_TRUE(top[0]->isEnabled());
    });
    // For SortColumn, -1 means that no column is sorted, unlike the -1 of SortState above. The
    // rows fall back to slot order.
    EXPECT_EQ(m_dialog->SortColumn(), -1);
    EXPECT_EQ(m_dialog->Model()->Rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Over the body there are no sort items.
    bool looked = false;
    QString why;
    // PressRight is used in place of ChooseOn because no command is to be chosen here. The
    // callback must close the menu itself before the test can go on.
    EXPECT_TRUE(realinput::PressRight(m_list->viewport(), QPoint(30, 10), [&looked](QMenu& body) {
        looked = true;
        EXPECT_EQ(realinput::CommandIn(&body, ID_SORT_ASCENDING), nullptr);
        EXPECT_EQ(body.defaultAction(), realinput::CommandIn(&body, D::ID_SET_CURRENT));
        realinput::CloseOpenMenus();
    }, &why)) << why.toStdString();
    // Without this check the expectations inside the callback would be skipped unnoticed if the
    // menu never opened.
    EXPECT_TRUE(looked);
}

TEST_F(CommandsTest, VisibilityListsEveryColumnAndTogglesIt)
{
    // Built by hand first to examine the structure of the nested menus. The real clicks further
    // down then exercise the same item.
    std::unique_ptr<QMenu> menu = m_dialog->BuildContextMenu(m_list->viewport()->mapToGlobal(QPoint(30, 10)));
    m_dialog->UpdateMenu(menu.get());
    QMenu* visibility = nullptr;
    // findChildren searches recursively, so it reaches this popup although it hangs under
    // "Columns" and not directly under the context menu.
    for (QMenu* popup : menu->findChildren<QMenu*>())
        if (popup->title() == QStringLiteral("Visibility"))
            visibility = popup;
    ASSERT_NE(visibility, nullptr);
    ASSERT_EQ(visibility->actions().size(), 17);
    EXPECT_EQ(visibility->actions().last()->text(), QStringLiteral("Key"));
    EXPECT_EQ(CommandId(visibility->actions().last()), 2537);
    for (QAction* action : visibility->actions())
        EXPECT_TRUE(action->isChecked()) << action->text().toStdString();
    // It sits in "Columns" before "Resize To Fit".
    QMenu* columns = qobject_cast<QMenu*>(visibility->parent());
    ASSERT_NE(columns, nullptr);
    // Index 1 for the resize command leaves index 0 for the Visibility popup.
    EXPECT_EQ(columns->actions().at(1), FindCommand(columns, ID_COLUMNS_RESIZE));

    // Columns > Visibility > Key clicked in the list's menu hides the column, and again shows it.
    ChooseOn(m_list->viewport(), QPoint(30, 10), 2537);
    // A hidden column reports a width of 0 in QTableView, so the width serves as the test for
    // being hidden.
    EXPECT_EQ(m_list->columnWidth(kColKey), 0);
    // Starts as true so that the false expected below must have come from the query.
    bool shown = true;
    m_dialog->IsCommandEnabled(2537, &shown);
    EXPECT_FALSE(shown);
    ChooseOn(m_list->viewport(), QPoint(30, 10), 2537);
    EXPECT_GT(m_list->columnWidth(kColKey), 0);
}

// The first 12 pixels of the first column act as the icon. A press there toggles the slot's
// windows, and one further right just selects the row.
TEST_F(CommandsTest, AClickOnTheIconTogglesTheWindowsAndOnTheTextOnlySelects)
{
    const int row = m_dialog->Model()->RowOfSlot(2);
    const QRect cell = m_list->visualRect(m_dialog->Model()->index(row, 0));
    m_env.Slot(2).m_bWindowsShown = 1;
    // 8 pixels from the cell's left edge is inside the 12-pixel icon zone.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    ProcessEvents();
    EXPECT_EQ(m_env.Slot(2).m_bWindowsShown, 0);
    EXPECT_EQ(m_env.m_ui.m_windowsShown[2], false);

    // The column is widened so that an offset of 40 pixels still lands in the same cell, past the
    // icon. The rectangle must be fetched again because the old one describes the former width.
    m_list->setColumnWidth(0, 80);
    const QRect wide = m_list->visualRect(m_dialog->Model()->index(row, 0));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(wide.left() + 40, wide.center().y()));
    ProcessEvents();
    EXPECT_EQ(m_env.Slot(2).m_bWindowsShown, 0) << "past 12 pixels: only a selection";
    EXPECT_EQ(m_dialog->SelectedSlots(), (std::vector<int>{2}));

    // A double-click beside the icon makes the slot current.
    m_env.m_ui.m_nCurrentSlot = 0;
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(wide.left() + 40, wide.center().y()));
    ProcessEvents();
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 2);
    // The windows were hidden by the icon click, so making the slot current has also brought them
    // back.
    EXPECT_EQ(m_env.Slot(2).m_bWindowsShown, 1);

    // Space toggles, Enter makes current.
    QTest::keyClick(m_list, Qt::Key_Space);
    EXPECT_EQ(m_env.Slot(2).m_bWindowsShown, 0);
    // Selecting through the selection model does not move the view's current index, which the
    // clicks left on slot 2. Enter must therefore act on the selected row to arrive at slot 4.
    Select({4});
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 4);
    QTest::keyClick(m_list, Qt::Key_F1);
    EXPECT_EQ(m_env.m_host.m_help, QStringList{QStringLiteral("wcon.htm")});
}

// Connect walks the selected slots, passes over those already connected and leaves the last one it
// started as the current slot.
TEST_F(CommandsTest, ConnectStartsTheDisconnectedSlotsAndEndsOnTheLastAsCurrent)
{
    m_env.Slot(3).SetState(SS_READY);
    // Set beforehand to show that connecting by command clears the automation mark.
    m_env.Slot(1).m_bAutomationConnect = 1;
    // Must be in place before OnCommand, since each connection attempt opens a dialog that waits
    // for an answer. Rejecting it gives the "Cancelled" status checked at the end.
    CScopedDialogAnswer cancel([](QDialog& dialog) { dialog.reject(); });
    Select({1, 3, 5});
    m_dialog->OnCommand(D::ID_CONNECT);
    // Of slots 1, 3 and 5, slot 3 is ready, which leaves two dialogs.
    EXPECT_EQ(m_env.m_ui.m_nConnectDialogs, 2) << "the connected slot is left alone";
    EXPECT_EQ(m_env.Slot(1).m_bAutomationConnect.load(), 0);
    EXPECT_EQ(m_env.m_ui.m_nCurrentSlot, 5);
    EXPECT_EQ(m_env.Slot(5).StatusText(), QStringLiteral("Cancelled"));
}

// Disconnect has to work from a copy of the selection taken at its start, because events are
// dispatched while it runs and can change what is selected.
TEST_F(CommandsTest, DisconnectClosesTheSlotsSelectedWhenItStarted)
{
    for (int slot : {1, 2, 4})
        m_env.Slot(slot).SetState(SS_READY);
    Select({1, 2, 4});
    // A message dispatched between two closes changes the selection.
    QMetaObject::invokeMethod(m_list, [this] { Select({0}); }, Qt::QueuedConnection);
    // The queued Select({0}) runs during this call. If the command read the selection anew after
    // each close, it would turn to slot 0 and leave some of slots 1, 2 and 4 connected.
    m_dialog->OnCommand(D::ID_DISCONNECT);
    for (int slot : {1, 2, 4})
        EXPECT_EQ(m_env.Slot(slot).GetState(), SS_DISCONNECTED) << slot;
    // The test pumps no events itself, so the new selection proves that the queued change arrived
    // while the command was still running.
    EXPECT_EQ(m_dialog->SelectedSlots(), (std::vector<int>{0}));
}

// Uses one logged-in slot and one idle slot to separate what a command does to a slot's fields
// from what it passes on to a running worker.
TEST_F(CommandsTest, StatisticsTimersAndOfflineMode)
{
    CRequestSocket& ready = m_env.Slot(1);
    ready.SetState(SS_READY);
    ready.m_bClosed = 0;   // logged in
    ready.m_bConnected = 1;
    ready.m_nConnections = 3;
    ready.m_nRecvBytes = 500;
    CRequestSocket& idle = m_env.Slot(2);
    idle.m_nConnections = 2;

    Select({1, 2});
    m_dialog->OnCommand(D::ID_RESET_STATISTICS);
    // The count goes from 3 to 1 and not to 0, while the idle slot's 2 connections drop to 0.
    EXPECT_EQ(ready.m_nConnections.load(), 1) << "the open connection still counts";
    EXPECT_EQ(ready.m_nRecvBytes.load(), 0);
    EXPECT_EQ(idle.m_nConnections.load(), 0);

    m_dialog->OnCommand(D::ID_TIMER2);
    // The two refresh flags exclude each other here: choosing timer 2 sets the slow one and clears
    // the fast one, on the idle slot's side as well for the slow one.
    EXPECT_EQ(ready.m_bSlowRefresh, 1);
    EXPECT_EQ(ready.m_bFastRefresh, 0);
    EXPECT_EQ(idle.m_bSlowRefresh, 1);
    EXPECT_EQ(m_env.m_host.m_timerApplied, std::vector<int>{1}) << "only a logged-in slot's worker is told";

    // Emptied so that the next check sees just the notification caused by the stop command.
    m_env.m_host.m_timerApplied.clear();
    m_dialog->OnCommand(D::ID_STOP);
    // A sum of 0 means that both refresh flags are off, which is the state the off-line image
    // below depends on.
    EXPECT_EQ(ready.m_bSlowRefresh + ready.m_bFastRefresh, 0);
    EXPECT_EQ(m_env.m_host.m_timerApplied, std::vector<int>{1});
    EXPECT_EQ(ConnStatsImage(ready), 18) << "ready and off-line";
}

// By default the command opens the editor for several slots at once, with the selected ones
// marked. With the old style it opens an options sheet for a single slot.
TEST_F(CommandsTest, SlotPropertiesOpenTheEditorOrTheOptionsSheet)
{
    Select({2, 4});
    std::vector<bool> marks;
    CScopedDialogAnswer answer([&](QDialog& dialog) {
        // Casting to a reference throws if another kind of dialog opens, so a wrong dialog cannot
        // pass as an editor without marks.
        auto& editor = dynamic_cast<CSlotCollectionEditor&>(dialog);
        for (int i = 0; i < editor.ItemCount(); ++i)
            marks.push_back(editor.ItemSelected(i));
        // Closes the modal dialog so that OnCommand can return.
        dialog.reject();
    });
    m_dialog->OnCommand(D::ID_SLOT_PROPERTIES);
    // One mark per slot: indexes 2 and 4 of the six are set, matching the selection.
    EXPECT_EQ(marks, (std::vector<bool>{false, false, true, false, true, false}));

    m_env.m_host.m_nNewOptionsStyle = 0;
    m_env.m_host.m_nOptionsPage = 3;
    Select({4});
    m_dialog->OnCommand(D::ID_SLOT_PROPERTIES);
    // The first number is the selected slot and the last is the page taken from m_nOptionsPage.
    EXPECT_EQ(m_env.m_host.m_optionSheets, (std::vector<std::vector<int>>{{4, 2008, 3}}));
    // The size stays at 1, so OnCommand itself honours the lock and does not rely on the menu
    // having disabled the item.
    m_env.m_host.m_bLocked = true;
    m_dialog->OnCommand(D::ID_SLOT_PROPERTIES);
    EXPECT_EQ(m_env.m_host.m_optionSheets.size(), 1u);
}

// Fills a source slot, copies it, and checks both halves: the settings that must arrive and the
// fields that must stay as the destination had them.
TEST_F(CommandsTest, CopySlotSettingsCarriesExactlyThePersistentSettings)
{
    // The count matches the 52 assignments below and the 52 comparisons after the copy. A setting
    // added to the table needs a line in both places and a new number here.
    EXPECT_EQ(SlotSettingCopies().size(), 52u);
    // A value equal to the field's default would pass even if it were never copied, so a new
    // setting needs a value here that differs from the default.
    CRequestSocket source;
    source.m_nSlot = 7;
    source.m_strCaption = QStringLiteral("cap");
    source.m_strServer = QStringLiteral("srv");
    source.m_nRemotePort = 7811;
    source.m_nBasePort = 3;
    source.m_strLogin = QStringLiteral("log");
    source.m_bSavePassword = 1;
    source.m_bSecureConnection = 1;
    source.m_strPublicKeyName = QStringLiteral("k.dat");
    source.m_bConnectAtStart = 1;
    source.m_bAutoSession = 1;
    source.m_bWindowsShown = 0;
    source.m_nPeriod1 = 111;
    source.m_nPeriod2 = 222;
    source.m_nTimeZoneMode = 2;
    source.m_nTimeZoneOffset = -3;
    source.m_nTimeZoneHours = 5;
    source.m_bCurrentDateOnly = 1;
    source.m_nChartDataStartTime = 12345;
    source.m_bSaveOnClose = 0;
    source.m_nStartSection = 4;
    source.m_bCacheTrades = 1;
    source.m_bCacheAllTrades = 0;
    source.m_bCacheNews = 0;
    source.m_nLastTrades = 11;
    source.m_nLastAllTrades = 12;
    source.m_nLastNews = 13;
    source.m_nMaxOrderbookSize = 14;
    source.m_bMarkOwnTrades = 1;
    source.m_bOrdersInBackground = 0;
    source.m_bBeepOnOrders = 1;
    source.m_nBeepOnOrdersFreq = 700;
    source.m_bBeepOnTrades = 1;
    source.m_nBeepOnTradesFreq = 800;
    source.m_strOrderMarkets = QStringLiteral("A");
    source.m_strNegDealMarkets = QStringLiteral("B");
    source.m_strCcpOrderBoards = QStringLiteral("C");
    source.m_strCcpNegDealBoards = QStringLiteral("D");
    source.m_nInitialOrderKind = 3;
    source.m_nInitialAmountType = 2;
    source.m_nFixedAmount = 9;
    source.m_nInitialPriceType = 0;
    source.m_bNotifyWhenAdded = 0;
    source.m_bNotifyWhenRemoved = 0;
    source.m_strFilter1 = QStringLiteral("f1");
    source.m_strFilter2 = QStringLiteral("f2");
    source.m_strTicker = QStringLiteral("tk");
    source.m_strPeriod = QStringLiteral("pd");
    source.m_nStartTime = 1000;
    source.m_nEndTime = 2000;
    source.m_nDepth = 30;
    source.m_nDailyDepth = 40;
    // What stays with the destination.
    source.m_strPassword = QStringLiteral("secret");
    source.m_passwordDigest = QByteArray(16, 'x');
    // These differ from what the copy is expected to hold at the end, so a field carried over by
    // mistake shows up there.
    source.m_bFastRefresh = 0;
    source.m_bSlowRefresh = 0;
    source.m_bShowStateBox = 0;
    source.m_bShowReconnectBox = 0;
    source.m_bNoResponseReconnect = 1;
    source.m_nInitialMktLimit = 1;
    source.m_nInitialOrderType = 2;
    source.m_bOrderEndTimeEnabled = 1;
    source.m_nRecvBytes = 99;
    source.m_strCurrentSecCode = QStringLiteral("SEC");

    CRequestSocket copy;
    // Preset to differ from the source, to show that the destination's own values survive the
    // copy.
    copy.m_strPassword = QStringLiteral("mine");
    copy.m_bFastRefresh = 1;
    // The function returns the destination itself, not a temporary.
    EXPECT_EQ(&CopySlotSettings(copy, source), &copy);

    // The slot number travels with the settings, so the copy takes on the source's identity as
    // well.
    EXPECT_EQ(copy.m_nSlot, 7);
    EXPECT_EQ(copy.m_strCaption, source.m_strCaption);
    EXPECT_EQ(copy.m_strServer, source.m_strServer);
    EXPECT_EQ(copy.m_nRemotePort, 7811);
    EXPECT_EQ(copy.m_nBasePort, 3);
    EXPECT_EQ(copy.m_strLogin, source.m_strLogin);
    EXPECT_EQ(copy.m_bSavePassword, 1);
    EXPECT_EQ(copy.m_bSecureConnection, 1);
    EXPECT_EQ(copy.m_strPublicKeyName, source.m_strPublicKeyName);
    EXPECT_EQ(copy.m_bConnectAtStart, 1);
    EXPECT_EQ(copy.m_bAutoSession, 1);
    EXPECT_EQ(copy.m_bWindowsShown, 0);
    EXPECT_EQ(copy.m_nPeriod1, 111);
    EXPECT_EQ(copy.m_nPeriod2, 222);
    EXPECT_EQ(copy.m_nTimeZoneMode, 2);
    EXPECT_EQ(copy.m_nTimeZoneOffset, -3);
    EXPECT_EQ(copy.m_nTimeZoneHours, 5);
    EXPECT_EQ(copy.m_bCurrentDateOnly, 1);
    EXPECT_EQ(copy.m_nChartDataStartTime, 12345);
    EXPECT_EQ(copy.m_bSaveOnClose, 0);
    EXPECT_EQ(copy.m_nStartSection, 4);
    EXPECT_EQ(copy.m_bCacheTrades, 1);
    EXPECT_EQ(copy.m_bCacheAllTrades, 0);
    EXPECT_EQ(copy.m_bCacheNews, 0);
    EXPECT_EQ(copy.m_nLastTrades, 11);
    EXPECT_EQ(copy.m_nLastAllTrades, 12);
    EXPECT_EQ(copy.m_nLastNews, 13);
    EXPECT_EQ(copy.m_nMaxOrderbookSize, 14);
    EXPECT_EQ(copy.m_bMarkOwnTrades, 1);
    EXPECT_EQ(copy.m_bOrdersInBackground, 0);
    EXPECT_EQ(copy.m_bBeepOnOrders, 1);
    EXPECT_EQ(copy.m_nBeepOnOrdersFreq, 700);
    EXPECT_EQ(copy.m_bBeepOnTrades, 1);
    EXPECT_EQ(copy.m_nBeepOnTradesFreq, 800);
    EXPECT_EQ(copy.m_strOrderMarkets, QStringLiteral("A"));
    EXPECT_EQ(copy.m_strNegDealMarkets, QStringLiteral("B"));
    EXPECT_EQ(copy.m_strCcpOrderBoards, QStringLiteral("C"));
    EXPECT_EQ(copy.m_strCcpNegDealBoards, QStringLiteral("D"));
    EXPECT_EQ(copy.m_nInitialOrderKind, 3);
    EXPECT_EQ(copy.m_nInitialAmountType, 2);
    EXPECT_EQ(copy.m_nFixedAmount, 9);
    EXPECT_EQ(copy.m_nInitialPriceType, 0);
    EXPECT_EQ(copy.m_bNotifyWhenAdded, 0);
    EXPECT_EQ(copy.m_bNotifyWhenRemoved, 0);
    EXPECT_EQ(copy.m_strFilter1, QStringLiteral("f1"));
    EXPECT_EQ(copy.m_strFilter2, QStringLiteral("f2"));
    EXPECT_EQ(copy.m_strTicker, QStringLiteral("tk"));
    EXPECT_EQ(copy.m_strPeriod, QStringLiteral("pd"));
    EXPECT_EQ(copy.m_nStartTime, 1000);
    EXPECT_EQ(copy.m_nEndTime, 2000);
    EXPECT_EQ(copy.m_nDepth, 30);
    EXPECT_EQ(copy.m_nDailyDepth, 40);

    EXPECT_EQ(copy.m_strPassword, QStringLiteral("mine"));
    EXPECT_EQ(copy.m_passwordDigest, QByteArray(16, '\0'));
    EXPECT_EQ(copy.m_bFastRefresh, 1);
    // The test never set this on the copy, so 1 is the value the slot was constructed with,
    // against 0 in the source.
    EXPECT_EQ(copy.m_bSlowRefresh, 1);
    EXPECT_EQ(copy.m_bShowStateBox, 1);
    EXPECT_EQ(copy.m_bShowReconnectBox, 1);
    EXPECT_EQ(copy.m_bNoResponseReconnect, 0);
    EXPECT_EQ(copy.m_nInitialMktLimit, 0);
    EXPECT_EQ(copy.m_nInitialOrderType, 0);
    EXPECT_EQ(copy.m_bOrderEndTimeEnabled, 0);
    // Running totals and the current security are session state, so they stay at their initial
    // values.
    EXPECT_EQ(copy.m_nRecvBytes.load(), 0);
    EXPECT_TRUE(copy.m_strCurrentSecCode.isEmpty());
}

} // namespace
