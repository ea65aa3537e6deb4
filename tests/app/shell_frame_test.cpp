// The main frame's selector, title, table commands and resources menu.
#include "support/ShellFixture.h"

#include "app/ResourcesMenu.h"
#include "app/ShellUtilities.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ToolBarEx.h"
#include "controls/CommandIds.h"
#include "core/EventList.h"
#include "session/RequestSocket.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "tools/responders/HttpResponder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <iostream>

namespace {

class ShellFrame : public CShellFixture {
protected:
    // The order matters: the base class comes first, then the table windows are registered and the
    // profile is written, and only then does Start run, so that the frame comes up with the slot
    // captions and servers already in place.
    void SetUp() override
    {
        CShellFixture::SetUp();
        RegisterFakeTableWindows();
        Prepare([](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
            // The blanks around the caption are deliberate: the selector has to show it trimmed,
            // as "03 Broker A".
            p.WriteProfileString(QStringLiteral("Initialization\\03"), QStringLiteral("SlotCaption"), QStringLiteral(" Broker A "));
            // Slot 5 gets a server and a port but no caption, so its label has to fall back to "05
            // [server:7800]".
            p.WriteProfileString(QStringLiteral("Initialization\\05"), QStringLiteral("RemoteServer"), QStringLiteral("server"));
            p.WriteProfileInt(QStringLiteral("Initialization\\05"), QStringLiteral("RemotePort"), 7800);
        });
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use Frame()
        // and App() without checking them again.
        ASSERT_TRUE(Start());
    }

    // Logged in on slot 0, a Securities and an Orders window shown normal in
    // a 1000x700 frame.
    void OpenTwoWindows(QList<CChildFrameBase*>& windows)
    {
        LogIn(0, QStringLiteral("Main"));
        Frame().resize(1000, 700);
        App().OpenTableWindow(QStringLiteral("SECURITIES"), 0, 0, 0, 1);
        App().OpenTableWindow(QStringLiteral("ORDERS"), 0, 0, 0, 1);
        // value(0) gives a null pointer when no frame was found, which the assertion below catches
        // before either pointer is used.
        windows = {FindTableFrames(0, QStringLiteral("SECURITIES")).value(0),
                   FindTableFrames(0, QStringLiteral("ORDERS")).value(0)};
        // This assertion returns from the helper only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_FALSE(windows.contains(nullptr));
        for (CChildFrameBase* w : windows)
            w->showNormal();
        // Pending show and layout events are worked off here, so that the sizes the callers read
        // next have settled.
        PumpEvents();
    }

    // Makes the current slot look logged in with the tables the gateway describes.
    void LogIn(int slot, const QString& description)
    {
        // The slot's fields are set directly and no connection is made. The table entries are
        // appended, so a second call for the same slot would list both tables twice.
        CRequestSocket* s = App().GetSlot(slot);
        s->m_bClosed = 0;
        s->m_bLoggedIn = 1;
        s->m_strDescription = description;
        // The gateway described SECURITIES and ORDERS: the list has their entries.
        for (const auto& [replica, code, name] : {std::tuple<CTableBase*, int, const char*>{&s->m_SECURITIES, 3, "SECURITIES"},
                                                  {&s->m_ORDERS, 4, "ORDERS"}})
            s->m_openTables.push_back(std::make_unique<TABLEHANDLE>(0, replica, code, QString::fromLatin1(name), QString(),
                                                                    kNoTableLimit, 0, 0, 0, 1));
    }

    // Labels come in the order the selector shows them, so that an index in the result can be
    // compared with a slot number.
    QStringList Labels() const
    {
        QStringList labels;
        for (int i = 0; i < m_app->MainFrame()->SlotCombo()->count(); ++i)
            labels << m_app->MainFrame()->SlotCombo()->itemText(i);
        return labels;
    }
};

TEST_F(ShellFrame, SelectorLabelsNameCaptionOrServerAndTypingMustMatchExactly)
{
    const QStringList labels = Labels();
    EXPECT_EQ(labels.value(3), QStringLiteral("03 Broker A"));
    EXPECT_EQ(labels.value(5), QStringLiteral("05 [server:7800]"));
    // Slot 7 has neither a caption nor a server in the profile, which leaves the bare number.
    EXPECT_EQ(labels.value(7), QStringLiteral("07"));
    // Two-digit numbers make text order and slot order the same; without the leading zero "10"
    // would sort before "2".
    QStringList sorted = labels;
    sorted.sort();
    EXPECT_EQ(labels, sorted);

    QLineEdit* edit = Frame().SlotCombo()->lineEdit();
    edit->clear();
    // Keys arrive one at a time, so every partial text is tested on the way. Neither "03" nor the
    // full text in the wrong case equals "03 Broker A", and slot 0 stays current.
    QTest::keyClicks(edit, QStringLiteral("03 broker a"));
    EXPECT_EQ(App().CurrentSlot(), 0);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("05 [server:7800] "));
    EXPECT_EQ(App().CurrentSlot(), 5) << "the exact label chose slot 5 before the blank came";
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("03 Broker A"));
    EXPECT_EQ(App().CurrentSlot(), 3);
    EXPECT_EQ(Frame().SlotCombo()->currentText(), QStringLiteral("03 Broker A"));

    // Choosing from the list makes the chosen slot current.
    QString why;
    // On failure Pick leaves its reason in why, which goes into the assertion's message.
    ASSERT_TRUE(realinput::Pick(Frame().SlotCombo(), Frame().SlotCombo()->itemText(7), &why)) << why.toStdString();
    EXPECT_EQ(App().CurrentSlot(), 7);
    SaveScreenshot(&Frame(), QStringLiteral("app_main_window_slot_07"));
}

// One shortcut is taken through its states in turn: grey, opening a window, hiding it, showing it
// again, and opening a separate one for another slot. Each step relies on the state the step
// before it left.
TEST_F(ShellFrame, CtrlOneOpensHidesAndShowsSecuritiesOnlyAfterLogin)
{
    // The counter is static and outlives a single test, so it has to start from zero for the
    // counts below to hold.
    CFakeTableFrame::s_nOpened = 0;
    Frame().activateWindow();
    // Qt delivers a shortcut only in the active window, so a key pressed before activation would
    // be lost and look like a refused command.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame(), testwait::kHangMs));
    QAction* securities = Frame().CommandAction(33909);
    ASSERT_NE(securities, nullptr);
    // The action's enabled state is brought up to date by this call, so it comes before each check
    // of that state. A disabled action does not fire on its shortcut either.
    Frame().UpdateCommandUI();
    EXPECT_FALSE(securities->isEnabled()) << "greyed before login";
    QTest::keyClick(&Frame(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(CFakeTableFrame::s_nOpened, 0);

    LogIn(0, QStringLiteral("Main"));
    Frame().UpdateCommandUI();
    EXPECT_TRUE(securities->isEnabled());
    // LogIn lists only SECURITIES and ORDERS, so being logged in is not enough: a table's command
    // also needs that table's entry.
    EXPECT_FALSE(Frame().CommandAction(33911)->isEnabled()) << "TRADES is not described";
    QTest::keyClick(&Frame(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(CFakeTableFrame::s_nOpened, 1);
    const QList<CChildFrameBase*> windows = FindTableFrames(0, QStringLiteral("SECURITIES"));
    ASSERT_EQ(windows.size(), 1);
    CChildFrameBase* window = windows[0];
    // The next key press hides the window only if it is the active one, so it is made active
    // explicitly.
    Frame().MdiArea()->setActiveSubWindow(window);
    EXPECT_TRUE(window->isVisible());

    // Active: Ctrl+1 hides it; again: shows it and brings it up.
    QTest::keyClick(&Frame(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    Frame().UpdateCommandUI();
    QTest::keyClick(&Frame(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), window);
    // The count is still 1, which shows that the hidden window itself came back and no second one
    // was made in its place.
    EXPECT_EQ(CFakeTableFrame::s_nOpened, 1);

    // Another slot's window of the same table is not counted.
    App().SetCurrentSlot(1);
    LogIn(1, QString());
    Frame().UpdateCommandUI();
    QTest::keyClick(&Frame(), Qt::Key_1, Qt::ControlModifier);
    // Slot 0's window is still open and visible at this point, yet the shortcut opens a new one
    // for slot 1 instead of hiding the other.
    EXPECT_EQ(CFakeTableFrame::s_nOpened, 2);
    EXPECT_EQ(FindTableFrames(1, QStringLiteral("SECURITIES")).size(), 1);
}

TEST_F(ShellFrame, WindowMenuListsTheOpenWindowsAndActivatesTheChosenOne)
{
    LogIn(0, QStringLiteral("Main"));
    App().OpenTableWindow(QStringLiteral("SECURITIES"), 0, 0, 0, 1);
    App().OpenTableWindow(QStringLiteral("ORDERS"), 0, 0, 0, 1);
    CChildFrameBase* securities = FindTableFrames(0, QStringLiteral("SECURITIES")).value(0);
    CChildFrameBase* orders = FindTableFrames(0, QStringLiteral("ORDERS")).value(0);
    ASSERT_TRUE(securities && orders);
    securities->show();
    orders->show();
    Frame().MdiArea()->setActiveSubWindow(orders);
    QMenu* window = nullptr;
    for (QAction* top : Frame().menuBar()->actions())
        if (top->text() == QLatin1String("&Window"))
            window = top->menu();
    ASSERT_NE(window, nullptr);
    // Only actions carrying the vlWindowList property count, which leaves out the fixed items such
    // as Cascade. An action without the property yields an invalid value that reads as false. The
    // checked entry gets " *", so a single text comparison covers names, order and check mark.
    auto listed = [window] {
        QStringList titles;
        for (QAction* a : window->actions())
            if (!a->isSeparator() && a->property("vlWindowList").toBool())
                titles << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return titles;
    };
    // The menu opened by a click on its title lists the windows.
    EXPECT_FALSE(realinput::MenuBarTexts(Frame().menuBar(), QStringLiteral("Window")).isEmpty());
    EXPECT_EQ(listed(), QStringList({QStringLiteral("&1 SECURITIES"), QStringLiteral("&2 ORDERS *")}));
    // Opened twice, the list is made anew, not added to; its item clicked activates the window.
    QString why;
    // The texts are given without the "&" of the mnemonic, so "1 SECURITIES" chooses the item "&1
    // SECURITIES".
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Window"), QStringLiteral("1 SECURITIES")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    // This was the second opening: a list that was added to would hold four entries here.
    ASSERT_EQ(listed().size(), 2);
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), securities);
}

// The title is built from the slot's description, the program's name and the active window's
// document, each in brackets and joined by "->". A part with nothing to show is left out together
// with its brackets and arrow.
TEST_F(ShellFrame, TitleNamesDescriptionApplicationAndDocument)
{
    // Without a description no empty brackets stand before the program's name.
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[Vormlink]"));
    LogIn(0, QStringLiteral("Main"));
    App().OpenTableWindow(QStringLiteral("SECURITIES"), 0, 0, 0, 1);
    CChildFrameBase* window = FindTableFrames(0, QStringLiteral("SECURITIES")).value(0);
    ASSERT_NE(window, nullptr);
    window->showNormal();
    Frame().MdiArea()->setActiveSubWindow(window);
    Frame().UpdateFrameTitle(window);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[Main]->[Vormlink]->[SECURITIES]"));
    // Maximised, the document is named once and in the same form (not after
    // a dash as well).
    window->showMaximized();
    Frame().UpdateFrameTitle(window);
    // Events are pumped before the check so that a title change Qt makes later, in answer to the
    // maximising, would be seen as well.
    PumpEvents();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[Main]->[Vormlink]->[SECURITIES]"));
    window->showNormal();
    Frame().resize(900, 560);
    PumpEvents();
    SaveScreenshot(&Frame(), QStringLiteral("app_main_window_with_securities"));
}

TEST_F(ShellFrame, TheWindowMenuTilesBothWaysAndLinesTheIconsUpAlongTheBottom)
{
    // The menu's items in their order.
    QMenu* windowMenu = nullptr;
    for (QAction* a : Frame().menuBar()->actions())
        if (a->text() == QStringLiteral("&Window"))
            windowMenu = a->menu();
    ASSERT_NE(windowMenu, nullptr);
    QStringList items;
    for (QAction* a : windowMenu->actions())
        items << QStringLiteral("%1 %2").arg(CommandId(a)).arg(a->text());
    // No table window is open yet, so the menu holds the fixed items alone. Their order is not
    // that of their numbers: 57649 comes last.
    EXPECT_EQ(items, (QStringList{QStringLiteral("57650 &Cascade"), QStringLiteral("57651 &Tile Horizontally"),
                                  QStringLiteral("57652 Tile &Vertically"), QStringLiteral("57649 &Arrange Icons")}));

    QList<CChildFrameBase*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenTwoWindows(windows));
    // Child geometry is relative to the viewport of the MDI area, so its rectangle is the one to
    // compare with.
    const QRect area = Frame().MdiArea()->viewport()->rect();

    ASSERT_TRUE(App().Commands().Execute(57652));
    QRect a = windows[0]->geometry(), b = windows[1]->geometry();
    // Which window goes to which side is left open; after the swap a is the left one, whatever
    // order the tiling chose.
    if (a.left() > b.left())
        std::swap(a, b);
    EXPECT_EQ(a.top(), area.top());
    EXPECT_EQ(b.top(), area.top());
    EXPECT_EQ(a.height(), area.height()) << "side by side, each as high as the area";
    EXPECT_EQ(b.height(), area.height());
    // QRect::right() is left plus width minus one, so a window at 0 that is 500 wide ends at 499
    // and its neighbour must start at 500. Together with the sum of the widths this rules out
    // gaps, overlaps and a lost pixel.
    EXPECT_EQ(a.right() + 1, b.left());
    EXPECT_EQ(a.width() + b.width(), area.width());
    SaveScreenshot(&Frame(), QStringLiteral("app_window_tile_vertically"));

    ASSERT_TRUE(App().Commands().Execute(57651));
    a = windows[0]->geometry();
    b = windows[1]->geometry();
    if (a.top() > b.top())
        std::swap(a, b);
    EXPECT_EQ(a.width(), area.width()) << "one above the other, each as wide as the area";
    EXPECT_EQ(b.width(), area.width());
    EXPECT_EQ(a.bottom() + 1, b.top());
    EXPECT_EQ(a.height() + b.height(), area.height());

    // Minimised children scattered anywhere line up from the bottom-left.
    for (CChildFrameBase* w : windows) {
        w->showMinimized();
        // Both minimised windows are put on the same spot, so the row found afterwards can only
        // come from the command.
        w->move(area.center());
    }
    ASSERT_TRUE(App().Commands().Execute(57649));
    a = windows[0]->geometry();
    b = windows[1]->geometry();
    if (a.left() > b.left())
        std::swap(a, b);
    EXPECT_EQ(a.left(), area.left());
    EXPECT_EQ(a.bottom(), area.bottom());
    EXPECT_EQ(b.bottom(), area.bottom());
    EXPECT_EQ(b.left(), a.right() + 1) << "in a row, none over another";
    SaveScreenshot(&Frame(), QStringLiteral("app_window_arrange_icons"));
}

// Window > Cascade keeps each window at the size the trader gave it, made
// smaller or larger than it was first shown, one title bar further in than
// the window behind it.
TEST_F(ShellFrame, CascadeKeepsEachWindowAtTheSizeTheTraderGaveIt)
{
    QList<CChildFrameBase*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenTwoWindows(windows));
    const QSize shown = windows[0]->size();
    // Equal starting sizes ensure that one window below really is larger than first shown and the
    // other smaller.
    ASSERT_EQ(windows[1]->size(), shown);
    windows[0]->resize(shown + QSize(90, 60));
    windows[1]->resize(shown / 2);
    // The sizes are read back instead of computed, because a window's minimum size may keep resize
    // from giving exactly what was asked.
    const QSize sizes[] = {windows[0]->size(), windows[1]->size()};

    ASSERT_TRUE(App().Commands().Execute(57650));
    PumpEvents();
    const QRect area = Frame().MdiArea()->viewport()->rect();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(windows[i]->size(), sizes[i]) << windows[i]->WindowKind().toStdString();
        EXPECT_TRUE(area.contains(windows[i]->geometry()));
    }
    // Only the differing corners are checked here, not the exact step between them.
    EXPECT_NE(windows[0]->geometry().topLeft(), windows[1]->geometry().topLeft()) << "cascaded";
    SaveScreenshot(&Frame(), QStringLiteral("app_window_cascade"));
}

// The lengths Tile gives the windows of a line (or the lines): none shorter
// than its own while the room holds them all, the rest shared out evenly;
// all cut alike when it does not; always the whole room.
TEST(TileShares, EveryLengthKeepsItsOwnWhileTheRoomHoldsThemAll)
{
    struct Case {
        std::vector<int> wanted;
        int room;
        std::vector<int> shares;
    };
    // With 300 and 900 wanted in 1680, the spare 480 gives each 240 more: 540 and 1140. In 600 the
    // same pair is halved to 150 and 450. 700, 700 and 280 fill 1680 exactly and stay as they are.
    // Three zeros in 10 get 3, 3 and 4, so the remainder of the division goes to the last.
    const Case cases[] = {
        {{400, 400}, 1000, {500, 500}},
        {{300, 900}, 1680, {540, 1140}},
        {{700, 700, 280}, 1680, {700, 700, 280}},
        {{1000, 1000}, 1000, {500, 500}},
        {{300, 900}, 600, {150, 450}},
        {{0, 0, 0}, 10, {3, 3, 4}},
        {{}, 500, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileShares(c.wanted, c.room), c.shares) << c.room;
        int sum = 0;
        for (const int s : TileShares(c.wanted, c.room))
            sum += s;
        // An empty list has nobody to give the room to, so its sum is 0 and the rule of using the
        // whole room does not apply.
        if (!c.wanted.empty()) {
            EXPECT_EQ(sum, c.room);
        }
    }
}

TEST_F(ShellFrame, KindsNobodyRegisteredOpenNothing)
{
    App().OpenTableWindow(QStringLiteral("PLOT"), 0, 0, 0, 1);
    App().OpenTableWindow(QStringLiteral("KORVANE_CHART"), 0, 0, 0, 1);
    EXPECT_TRUE(ChildFrames().isEmpty());
}

// The event-log lines written since the first index.
QStringList EventsSince(size_t first)
{
    // The lock is held for the whole walk, since the list is shared. The texts are copied out, so
    // the caller can use them after it is released.
    QMutexLocker guard(&EventListLock);
    QStringList lines;
    for (size_t i = first; i < EventList.size(); ++i)
        lines << EventList[i]->EVENT;
    return lines;
}

// Taken before an action, this count is the index to hand to EventsSince afterwards, which then
// returns only the lines added in between.
size_t EventCount()
{
    QMutexLocker guard(&EventListLock);
    return EventList.size();
}

TEST_F(ShellFrame, RefreshCommandsKeepOneModeOnAndTheSecondUseGoesOffLine)
{
    CRequestSocket* slot = App().GetSlot(0);
    // Fast mode is on at the start, so the first step below has to switch from fast to slow in one
    // go.
    slot->m_bFastRefresh = 1;
    slot->m_bSlowRefresh = 0;
    // Without a session nothing changes.
    slot->m_bClosed = 1;
    // Execute reports the refusal through its result, and the mode set before stays as it was.
    EXPECT_FALSE(App().Commands().Execute(cmd::Refresh));
    EXPECT_EQ(slot->m_bFastRefresh, 1);

    // Only the closed mark is lifted and no login is set: these commands need an open session, not
    // a finished login.
    slot->m_bClosed = 0;
    struct Step {
        int command;
        int slow, fast;
        const char* line;
    };
    // The rows build on one another. As slow/fast the slot goes from 0/1 to 1/0, 0/0, 0/1, 0/0 and
    // 0/1. The fourth row switches off with FastRefresh2 what FastRefresh switched on, so both
    // commands must work on the same mode.
    const Step steps[] = {
        {cmd::Refresh, 1, 0, "0: Slow Refresh (Timer 2) mode selected."},   // from fast in one step
        {cmd::Refresh, 0, 0, "0: Slot in Off-line mode."},
        {cmd::FastRefresh, 0, 1, "0: Fast Refresh (Timer 1) mode selected."},
        {cmd::FastRefresh2, 0, 0, "0: Slot in Off-line mode."},
        {cmd::FastRefresh2, 0, 1, "0: Fast Refresh (Timer 1) mode selected."},
    };
    for (const Step& step : steps) {
        // The count is taken before the command runs, because the off-line and fast lines occur
        // twice in the table and an earlier one must not satisfy a later step.
        const size_t first = EventCount();
        EXPECT_TRUE(App().Commands().Execute(step.command)) << step.line;
        EXPECT_EQ(slot->m_bSlowRefresh, step.slow) << step.line;
        EXPECT_EQ(slot->m_bFastRefresh, step.fast) << step.line;
        EXPECT_TRUE(EventsSince(first).contains(QString::fromLatin1(step.line))) << step.line;
        Frame().UpdateCommandUI();
        EXPECT_EQ(Frame().CommandAction(cmd::Refresh)->isChecked(), step.slow != 0) << step.line;
        EXPECT_EQ(Frame().CommandAction(cmd::FastRefresh2)->isChecked(), step.fast != 0) << step.line;
    }
}

// A slot a client connected is the client's: Connect... would open nothing
// there, so it is grey (not an enabled command that does nothing) until the
// connection manager hands the slot back.
TEST_F(ShellFrame, ConnectIsGreyOnASlotAClientConnectedAndOpensNothing)
{
    CRequestSocket* slot = App().GetSlot(0);
    slot->m_bAutomationConnect = 1;
    Frame().UpdateCommandUI();
    EXPECT_FALSE(Frame().CommandAction(cmd::Connect)->isEnabled());
    // The result is not looked at: what counts is that the slot stays disconnected and has no
    // worker afterwards.
    App().Commands().Execute(cmd::Connect);
    EXPECT_EQ(slot->GetState(), SS_DISCONNECTED);
    EXPECT_EQ(slot->Worker(), nullptr);
    // The connection manager's Connect and Set Current clear the mark.
    slot->m_bAutomationConnect = 0;
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Frame().CommandAction(cmd::Connect)->isEnabled());
}

TEST_F(ShellFrame, TheCurrentSlotStartingItsSessionShowsTheBusyArrow)
{
    CRequestSocket* slot = App().GetSlot(0);
    struct Case {
        int starting, restored;
        Qt::CursorShape shape;
    };
    // The busy arrow needs starting set and restored clear. The third row repeats the first to
    // show that the cursor can turn busy again after it went back to the plain arrow.
    const Case cases[] = {{1, 0, Qt::BusyCursor}, {1, 1, Qt::ArrowCursor}, {1, 0, Qt::BusyCursor}, {0, 0, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        slot->m_bStarting = c.starting;
        slot->m_bRestored = c.restored;
        Frame().UpdateStartingCursor();
        EXPECT_EQ(Frame().cursor().shape(), c.shape) << c.starting << c.restored;
    }
    // Another slot starting does not concern the current one.
    App().GetSlot(1)->m_bStarting = 1;
    // The last case left slot 0 with starting at 0, so a busy cursor here could come only from
    // slot 1.
    Frame().UpdateStartingCursor();
    EXPECT_EQ(Frame().cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ShellFrame, TheFrameAndItsBarsShowNoContextMenu)
{
    for (QWidget* target : {static_cast<QWidget*>(Frame().StandardBar()), static_cast<QWidget*>(&Frame())}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers at once and leaves the event with its owner, so a local object will
        // do. Pumping afterwards gives a menu opened with a delay the chance to appear.
        QCoreApplication::sendEvent(target, &event);
        PumpEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << target->metaObject()->className();
    }
}

TEST_F(ShellFrame, ResourcesMenuShowsTheCurrentSlotsListFromItsServer)
{
    responders::CHttpResponder http;
    // The responder must be running before the announcement is put together, since its port is
    // part of the address.
    ASSERT_TRUE(http.Start());
    http.Play(responders::ScriptedReply::Http(200, QByteArray(
        "<menu><group><item name=\"Quotes\" link=\"http://q.example/\"/></group>"
        "<group><item name=\"Research\" link=\"https://r.example/\" important=\"true\" paid=\"true\" time=\"10:00\"/>"
        "</group></menu>")));
    // The gateway announces where slot 0's menu lies: it is loaded at once.
    auto record = std::make_unique<CLEventEx>();
    record->SOURCE = QStringLiteral("WebResources");
    record->EVENT = QStringLiteral("http://127.0.0.1:%1/menu").arg(http.Port());
    // Ownership of the record passes into the payload, so record is empty after this line.
    PostSlotMessage(Frame().Relay(), WM_SLOT_PINGINFO, 0, 0, std::make_unique<CObjectPayload<CLEventEx>>(std::move(record)));
    // Three records are expected from two items: the boundary between the two groups becomes a
    // separator record of its own.
    ASSERT_TRUE(PumpUntil([&] { return App().GetSlot(0)->WebResources().size() == 3; }));

    QMenu* menu = Frame().ResourcesMenu();
    ASSERT_NE(menu, nullptr);
    QAction* title = nullptr;
    for (QAction* top : Frame().menuBar()->actions())
        if (top->menu() == menu)
            title = top;
    ASSERT_NE(title, nullptr);
    const QString resources = realinput::Plain(title->text());
    // The menu is opened before its actions are read, so the result is what the user would see for
    // the slot current at that moment.
    auto shown = [this, menu, resources] {
        // The menu opened by a click on its title.
        EXPECT_FALSE(realinput::MenuBarTexts(Frame().menuBar(), resources).isEmpty());
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : QStringLiteral("%1 %2").arg(CommandId(action)).arg(action->text()));
        return items;
    };
    // Research is third in the list, at index 2, and both important and paid: 40000 plus 300 plus
    // 2 gives 40302. The separator takes up index 1, and the time stands before the name.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("40000 Quotes"), QStringLiteral("-"),
                                    QStringLiteral("40302 10:00 Research")}));
    QString why;
    EXPECT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {resources, QStringLiteral("10:00 Research")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("https://r.example/")});

    // Another slot has its own (empty) list.
    App().SetCurrentSlot(3);
    // The menu follows the current slot: slot 0's three records still exist, but slot 3 has none
    // and shows the disabled placeholder.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("33044 (No Resources)")});
    EXPECT_FALSE(menu->actions().value(0)->isEnabled());
    http.Stop();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // The event is only counted and then passed on through the base class, which does not stop it,
    // so the widget still paints.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_nPaints;
        return QObject::eventFilter(watched, event);
    }
    // The total is never set back; a caller notes it first and works with the difference.
    int m_nPaints = 0;
};

// Two servers are tried, one late and one silent. While each keeps the slot waiting, a timer on
// the main thread measures how evenly the event loop runs and the filter counts the paints that
// really happen.
TEST_F(ShellFrame, TheWindowKeepsPaintingWhileTheResourcesServerIsSlowOrSilent)
{
    const QByteArray menu("<menu><group><item name=\"Quotes\" link=\"http://q.example/\"/></group></menu>");
    struct Case {
        const char* what;
        responders::ScriptedReply reply;
        int watchMs;     // how long the window is watched before the server has answered
        bool answers;
    } const cases[] = {
        {"answering after 10 s", responders::ScriptedReply::Delayed(responders::ScriptedReply::Http(200, menu), 10000),
         9000, true},
        {"never answering", responders::ScriptedReply::Silence(), 4000, false},
    };
    // A hidden window gets no paint events, so the frame has to be shown before they are counted.
    Frame().show();
    PaintCounter paints;
    Frame().installEventFilter(&paints);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responders::CHttpResponder http;
        ASSERT_TRUE(http.Start());
        http.Play(c.reply);
        CRequestSocket* s = App().GetSlot(0);

        // The main thread's loop is probed every 20 ms and asks for a paint
        // each time; the longest gap between two probes is what the user
        // would see as a frozen window.
        QElapsedTimer sinceProbe;
        qint64 longestGapMs = 0;
        // The timer is declared after the values its lambda captures by reference and is therefore
        // destroyed before them, even when an assertion leaves the loop early.
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // restart() returns the time since the previous tick and starts anew, so each tick
            // measures exactly one gap.
            longestGapMs = std::max(longestGapMs, sinceProbe.restart());
            Frame().update();
        });
        auto record = std::make_unique<CLEventEx>();
        record->SOURCE = QStringLiteral("WebResources");
        record->EVENT = QStringLiteral("http://127.0.0.1:%1/menu").arg(http.Port());
        PostSlotMessage(Frame().Relay(), WM_SLOT_PINGINFO, 0, 0,
                        std::make_unique<CObjectPayload<CLEventEx>>(std::move(record)));
        const int paintsBefore = paints.m_nPaints;
        QElapsedTimer watched;
        watched.start();
        // The clock must be running before the first tick, or the first gap would have no start to
        // be measured from.
        sinceProbe.start();
        probe.start();
        // The limit lies above the watched time by the hang allowance, so the wait normally ends
        // by the clock and fails only if the loop is badly held up.
        ASSERT_TRUE(PumpUntil([&] { return watched.elapsed() >= c.watchMs; }, c.watchMs + testwait::kHangMs));
        EXPECT_TRUE(s->WebResourcesPending()) << "the server has not answered yet";
        EXPECT_EQ(http.Requests().size(), 1);
        if (c.answers) {
            ASSERT_TRUE(PumpUntil([&] { return !s->WebResourcesPending(); }));
            ASSERT_EQ(s->WebResources().size(), 1u);
            EXPECT_EQ(s->WebResources()[0].name, QStringLiteral("Quotes"));
        }
        probe.stop();
        std::cout << "[ figures  ] resources server " << c.what << ": longest pause of the main thread's loop "
                  << longestGapMs << " ms over " << watched.elapsed() << " ms, "
                  << paints.m_nPaints - paintsBefore << " paints\n";
        // Well below the time the window is watched: a loop that waited on
        // the network would pause for all of it (a busy machine running the
        // sanitized suites pauses it for up to a second by itself).
        EXPECT_LT(longestGapMs, 3000);
        // At one probe every 20 ms, 9000 ms could bring about 450 paints and 45 are asked for; for
        // 4000 ms it is 20 of about 200. Qt merges update requests, so the bound is a tenth of the
        // probes.
        EXPECT_GE(paints.m_nPaints - paintsBefore, c.watchMs / 200) << "the window stopped painting";
        // The silent server's fetch is left to the next load: the menu's
        // address is withdrawn, which cancels it without waiting.
        s->m_strWebResources.clear();
        s->LoadWebResources(true);
        // No events are pumped between the call and this check, so the cancelling has to take
        // effect at once.
        EXPECT_FALSE(s->WebResourcesPending());
        http.Stop();
    }
    Frame().removeEventFilter(&paints);
}

TEST(ResourcesMenu, CommandsFollowGroupAndPositionAndNeverOpenAnotherRecord)
{
    // This test has no fixture to start the application, and a QMenu cannot be made without a
    // QApplication.
    EnsureApplication();
    std::vector<ResourceMenuRecord> records = {
        {QString(), QStringLiteral("Plain"), QStringLiteral("http://a/"), false, false, false},
        {QString(), QString(), QString(), false, false, true},
        {QStringLiteral("10:00"), QStringLiteral("Premium"), QStringLiteral("https://b/"), true, true, false},
        {QString(), QStringLiteral("Paid"), QStringLiteral("http://c/"), false, true, false},
    };
    QMenu menu;
    FillResourcesMenu(&menu, records);
    QList<int> ids;
    QStringList texts;
    for (QAction* action : menu.actions()) {
        ids << CommandId(action);
        texts << action->text();
    }
    // A command is 40000 plus a hundred for each step of the group plus the record's index. Plain
    // records are in group 0, paid ones in group 2 and those both important and paid in group 3,
    // so index 3, paid only, gives 40203. The separator has no command and reads as 0.
    EXPECT_EQ(ids, (QList<int>{40000, 0, 40302, 40203}));
    EXPECT_EQ(texts.value(2), QStringLiteral("10:00 Premium"));
    EXPECT_TRUE(IsResourcesMenu(&menu));

    struct Case {
        int command;
        int record;
    };
    // A command counts only if index and group both fit the record. 40002 names index 2, but that
    // record is in group 3; 40300 names index 0, which is plain; 40201 hits the separator; 40004
    // lies past the last record; 39999 and 40400 are outside the range.
    const Case cases[] = {{40302, 2}, {40000, 0}, {40203, 3}, {40002, -1}, {40300, -1},
                          {40201, -1}, {40004, -1}, {39999, -1}, {40400, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ResourceRecordOfCommand(c.command, records), c.record) << c.command;

    // A hundred and more records: only the first hundred have items.
    std::vector<ResourceMenuRecord> many(130, records[0]);
    FillResourcesMenu(&menu, many);
    // The same menu is filled a second time: the four entries from before must be gone, or the
    // count would be higher. With an index of 100 or more a command would run into the next
    // group's numbers.
    EXPECT_EQ(menu.actions().size(), kMaxResourceRecords);
    EXPECT_EQ(ResourceRecordOfCommand(40100, many), -1) << "index 0 of another group";

    // No item to choose, whether the list is empty or all separators: the
    // placeholder, so that the menu is still known as the resources menu.
    const ResourceMenuRecord line = records[1];
    for (const std::vector<ResourceMenuRecord>& none : {std::vector<ResourceMenuRecord>{},
                                                        std::vector<ResourceMenuRecord>{line, line}}) {
        FillResourcesMenu(&menu, none);
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("(No Resources)"));
        EXPECT_EQ(CommandId(menu.actions()[0]), 33044);
        EXPECT_FALSE(menu.actions()[0]->isEnabled());
        EXPECT_TRUE(IsResourcesMenu(&menu));
    }

    // Separators only between items; the items keep their list positions.
    FillResourcesMenu(&menu, {line, records[0], line, line, records[3], line});
    ids.clear();
    for (QAction* action : menu.actions())
        ids << CommandId(action);
    // The items stand at indexes 1 and 4 of the list handed over, hence 40001 and 40204. The
    // separators at both ends vanish and the two in the middle become one, without shifting the
    // numbers.
    EXPECT_EQ(ids, (QList<int>{40001, 0, 40204}));
}

TEST(ShellOpen, OpensOnlyWebAddresses)
{
    QStringList opened;
    // The opener notes the address and, through the comma expression, reports success, so no
    // browser is started.
    SetUrlOpener([&](const QString& address) { return opened << address, true; });
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.com/page", true}, {"HTTPS://example.com/x?y=1", true}, {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},         {"javascript:alert(1)", false},      {"ftp://example.com/", false},
        {"http://", false},                {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellOpen(QString::fromLatin1(c.address)), c.opens) << c.address;
    // Two rows are expected to open, so a refused address must not have reached the opener at all.
    EXPECT_EQ(opened.size(), 2);
    // The opener is kept beyond this test and refers to the local list, so it has to be replaced
    // before that list goes away.
    SetUrlOpener({});
}

} // namespace
