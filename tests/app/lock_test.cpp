// The terminal lock: the Lock command with and without a password, what the
// lock greys and swallows, the header dragging of table windows, and the
// Lock page of the options sheet.
#include "support/ModalScript.h"
#include "support/ShellFixture.h"

#include "app/MainFrame.h"
#include "app/Options.h"
#include "app/TerminalLock.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <map>

namespace {

// HashStringHex writes its result through the second argument, so this wrapper turns it into a
// return value. The tests use it to store a password in the profile as the application keeps it,
// as a hex digest and not as plain text.
QString Digest(const QString& text)
{
    QString hex;
    HashStringHex(text, hex);
    return hex;
}

// A table window with a list whose header the lock may freeze.
class CListFrame : public CChildFrameBase {
public:
    void UpdateCommandStates() override {}
    CListFrame(int slot, const PendingWindowParams& params, QMdiArea* area) : CChildFrameBase(slot, params)
    {
        list = new QTableView;
        // A QHeaderView does not let sections be moved unless told to. Without this line the
        // header would be fixed from the start, and a test could not see the lock freeze it and
        // let it go again.
        list->horizontalHeader()->setSectionsMovable(true);
        setWidget(list);
        // The area takes ownership of the window here, while it is still being constructed. That
        // is why the factory can hand out a plain pointer that no test deletes.
        area->addSubWindow(this);
        resize(300, 200);
    }
    QTableView* list;
};

// Counts the key presses that reach a widget.
class CKeyCounter : public QObject {
public:
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        // False passes the event on, so the counter only watches. A key that is swallowed before
        // it gets to the widget's own filters leaves the count as it was, which is how a test
        // tells a blocked key from a delivered one.
        return false;
    }
};

class Lock : public CShellFixture {
protected:
    // Sets up the window factory, the editor hook and the profile before Start, because the
    // application reads its settings as it starts. The test's own write comes after the common
    // one, so it may also override Zoomed.
    void StartWith(const std::function<void(CProfile&)>& write)
    {
        RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
            return new CListFrame(slot, params, area);
        });
        // The slot collection editor comes from the connection windows.
        RegisterCommandHook(39003, [this](QWidget*, int) { ++m_nEditorRuns; });
        Prepare([&write](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
            write(p);
        });
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        CShellFixture::TearDown();
        // The hook captured this fixture, so it must be cleared before the fixture is destroyed,
        // or a later run of the command would call into a dead object. The next line puts the
        // usual fake windows back for the tests that follow in the same process.
        RegisterCommandHook(39003, {});
        RegisterFakeTableWindows();
    }
    // The result tells whether the command ran, not whether it changed anything: a Lock that the
    // user cancels still gives true, while a greyed command gives false.
    bool Run(int id) { return App().Commands().Execute(id); }
    // Every command's enabled state now.
    std::map<int, bool> States()
    {
        // The map keeps the ids in ascending order, so a list of differences built by walking it
        // is sorted as well.
        std::map<int, bool> states;
        App().Commands().ForEach([&](int id) { states[id] = App().Commands().State(id).enabled; });
        return states;
    }
    // Makes slot 0 look logged in with SECURITIES described.
    void LogIn()
    {
        // The state is written straight into the slot, with no gateway behind it. The slots must
        // exist by then, so this goes after StartWith. The table handle points at the slot's own
        // m_SECURITIES description.
        CRequestSocket* s = App().GetSlot(0);
        s->m_bClosed = 0;
        s->m_bLoggedIn = 1;
        s->m_nState = SS_READY;
        s->m_openTables.push_back(std::make_unique<TABLEHANDLE>(0, &s->m_SECURITIES, 3, QStringLiteral("SECURITIES"),
                                                                QString(), kNoTableLimit, 0, 0, 0, 1));
    }
    // Raised by the hook on command 39003. Zero after an attempt to run that command proves the
    // handler was not called.
    int m_nEditorRuns = 0;
};

TEST_F(Lock, WithoutPasswordLockAsksOnceAndUnlockAsksNothing)
{
    // An empty password and the digest of the empty text are both no password.
    for (const QString& stored : {QString(), Digest(QString())}) {
        SCOPED_TRACE(stored.toStdString());
        StartWith([&stored](CProfile& p) { p.WriteProfileString(QStringLiteral("Security"), QStringLiteral("Password"), stored); });
        // Both passes share one fixture, so boxes left from the first would spoil the count of the
        // second.
        m_boxes.clear();
        m_nBoxAnswer = 2;   // Cancel
        // The command counts as executed although the user backed out; only the lock state shows
        // the refusal.
        EXPECT_TRUE(Run(32956));
        EXPECT_FALSE(App().IsLocked());
        m_nBoxAnswer = 1;
        EXPECT_TRUE(Run(32956));
        EXPECT_TRUE(App().IsLocked());
        // One box for the cancelled attempt and one for the accepted attempt. The unlocking below
        // must leave the total at two.
        ASSERT_EQ(m_boxes.size(), 2);
        EXPECT_TRUE(m_boxes[1].startsWith(QStringLiteral("Lock|Terminal will be locked if you will choose \"OK\".\n\n")));
        EXPECT_TRUE(App().Commands().State(32956).checked);
        EXPECT_TRUE(Run(32956));
        EXPECT_FALSE(App().IsLocked());
        EXPECT_EQ(m_boxes.size(), 2) << "unlocking asked something";
        EXPECT_FALSE(App().Commands().State(32956).checked);
        // The application is shut down and dropped inside the loop so that the next StartWith
        // builds a new one, which reads the other stored value.
        m_app->ExitInstance();
        m_app.reset();
    }
}

TEST_F(Lock, WithPasswordCancelKeepsLockedWrongTellsOnceRightUnlocks)
{
    StartWith([](CProfile& p) { p.WriteProfileString(QStringLiteral("Security"), QStringLiteral("Password"), Digest(QStringLiteral("secret"))); });
    ASSERT_TRUE(Run(32956));
    ASSERT_TRUE(App().IsLocked());
    // Whatever locking itself asked is dropped here, so the counts below belong to the unlock
    // attempts alone.
    m_boxes.clear();

    struct Attempt {
        const char* typed;   // nullptr: Cancel
        bool lockedAfter;
        // A running total and not a number per attempt: cancelling leaves 0, the wrong password
        // makes it 1, and the right one adds nothing, so it stays 1.
        int boxes;
    };
    // The wrong password differs from the right one in the case of a single letter, so the
    // comparison must be case-sensitive.
    const Attempt attempts[] = {{nullptr, true, 0}, {"Secret", true, 1}, {"secret", false, 1}};
    int shot = 0;
    for (const Attempt& a : attempts) {
        // The script is set before the command runs, because Run does not return until the modal
        // dialog has been closed.
        WhenModal([&a, &shot](QWidget* dialog) {
            ASSERT_EQ(dialog->objectName(), QStringLiteral("UnlockDlg"));
            if (shot++ == 0)
                SaveScreenshot(dialog, QStringLiteral("app_unlock_dialog"));
            if (!a.typed) {
                // Button 2 is Cancel and button 1 below is OK, the same numbers the message box
                // answers use.
                QTest::mouseClick(Ctl<QPushButton>(dialog, 2), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(Ctl<QLineEdit>(dialog, CUnlockDlg::IDC_PASSWORD), QString::fromLatin1(a.typed));
            QTest::mouseClick(Ctl<QPushButton>(dialog, 1), Qt::LeftButton);
        });
        EXPECT_TRUE(Run(32956));
        EXPECT_EQ(App().IsLocked(), a.lockedAfter) << (a.typed ? a.typed : "cancel");
        EXPECT_EQ(m_boxes.size(), a.boxes) << (a.typed ? a.typed : "cancel");
    }
    EXPECT_EQ(m_boxes.value(0), QStringLiteral("Lock|Invalid Password. Terminal cannot be unlocked."));
}

TEST_F(Lock, LockScreenGreysArrangingAndTableCommandsAndFreezesHeaders)
{
    StartWith([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockScreen"), 1); });
    LogIn();
    RegisterCommandHook(32877, [](QWidget*, int) {});
    App().OpenTableWindow(QStringLiteral("SECURITIES"), 0, 0, 0, 1);
    // If no window was opened, value(0) gives a null pointer, the cast keeps it null and the
    // assertion stops the test before the list is used.
    auto* window = dynamic_cast<CListFrame*>(FindTableFrames(0, QStringLiteral("SECURITIES")).value(0));
    ASSERT_NE(window, nullptr);

    const int greyed[] = {57649, 57650, 57651, 57652, 59393, 59632, 59639, 33909, 33953, 32877};
    // Before locking each is enabled, or greyed by a reason of its own (an
    // arrangement that would move nothing says so).
    for (int id : greyed) {
        const CmdState s = App().Commands().State(id);
        EXPECT_TRUE(s.enabled || !s.reason.isEmpty()) << id << " before locking";
    }
    ASSERT_TRUE(Run(32956));
    for (int id : greyed)
        EXPECT_FALSE(App().Commands().State(id).enabled) << id;
    EXPECT_FALSE(window->list->horizontalHeader()->sectionsMovable());
    Frame().UpdateCommandUI();
    SaveScreenshot(&Frame(), QStringLiteral("app_locked_screen"));

    // A key in the child window is swallowed; Pause reaches the Lock command.
    CKeyCounter counter;
    window->list->installEventFilter(&counter);
    Frame().activateWindow();
    // Focus and key presses depend on the window being active, so the test waits for that instead
    // of assuming it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame(), testwait::kHangMs));
    window->list->setFocus();
    QTest::keyClick(window->list, Qt::Key_Down);
    EXPECT_EQ(counter.keys, 0);
    // No password is stored in this test, so this one key unlocks with no dialog to answer.
    QTest::keyClick(window->list, Qt::Key_Pause);
    EXPECT_FALSE(App().IsLocked());
    EXPECT_TRUE(window->list->horizontalHeader()->sectionsMovable());
    QTest::keyClick(window->list, Qt::Key_Down);
    // The total covers all three presses: Down while locked added 0, Pause added 0 because it was
    // taken as a command before it got to the list, and the last Down added 1.
    EXPECT_EQ(counter.keys, 1) << "unlocked, keys pass again";
    RegisterCommandHook(32877, {});
}

TEST_F(Lock, LockedScreenStillOpensTheMenuBar)
{
    StartWith([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockScreen"), 1); });
    ASSERT_TRUE(Run(32956));
    QMenuBar* bar = Frame().menuBar();
    QAction* file = bar->actions().value(0);
    ASSERT_NE(file, nullptr);
    Frame().activateWindow();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    // The menu may open only after further events have been handled, so its visibility is polled
    // and not read once.
    EXPECT_TRUE(PumpUntil([&] { return file->menu()->isVisible(); }));
    SaveScreenshot(file->menu(), QStringLiteral("app_locked_file_menu"));
    file->menu()->close();
}

TEST_F(Lock, LockKeysAloneGreysOnlyTheSettingsCommands)
{
    StartWith([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockKeys"), 1); });
    LogIn();
    // The states of all commands are taken before and after locking and then compared, so a
    // command greyed by mistake shows up as well as one that was missed.
    const std::map<int, bool> before = States();
    ASSERT_TRUE(Run(32956));
    const std::map<int, bool> after = States();
    std::vector<int> changed;
    for (const auto& [id, enabled] : before)
        if (after.at(id) != enabled)
            changed.push_back(id);
    // The expected ids stand in ascending order because the map is walked that way. Lock itself,
    // 32956, is not among them: it has to stay enabled or nobody could unlock.
    EXPECT_EQ(changed, (std::vector<int>{32872, 39002, 39003}));
    EXPECT_TRUE(App().Commands().State(32956).checked);
    // Greyed commands do nothing, even when called.
    EXPECT_FALSE(Run(39003));
    EXPECT_EQ(m_nEditorRuns, 0);
}

TEST_F(Lock, LockExitDropsTheCloseButtonUntilUnlocked)
{
    StartWith([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockExit"), 1); });
    EXPECT_TRUE(Frame().windowFlags().testFlag(Qt::WindowCloseButtonHint));
    ASSERT_TRUE(Run(32956));
    EXPECT_FALSE(Frame().windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Changing the flags of a top-level window in Qt hides it, so the frame has to be shown again
    // after the close button is dropped.
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_TRUE(Run(32956));
    EXPECT_TRUE(Frame().windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(Lock, LockPageMismatchKeepsEverythingAndAClearedFirstEditRemovesThePassword)
{
    StartWith([](CProfile& p) { p.WriteProfileString(QStringLiteral("Security"), QStringLiteral("Password"), Digest(QStringLiteral("old"))); });
    {
        COptions sheet(0, 2008, &Frame(), 5);
        sheet.show();
        QWidget* page = &sheet.LockPage();
        SaveScreenshot(&sheet, QStringLiteral("app_options_lock_page"));
        auto* first = Ctl<QLineEdit>(page, COptionsPageSecurity::IDC_PASSWORD);
        auto* second = Ctl<QLineEdit>(page, COptionsPageSecurity::IDC_CONFIRM);
        // Eight stars stand for a password of three letters, so the field gives away neither the
        // text nor its length.
        EXPECT_EQ(first->text(), QStringLiteral("********"));
        // Selecting everything makes the typed text replace the stars; otherwise it would be added
        // to them.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("one"));
        second->selectAll();
        QTest::keyClicks(second, QStringLiteral("two"));
        // An unrelated setting on the same page is changed too, to show that a failed confirmation
        // holds back the whole page and not just the password.
        ClickCheck(Ctl<QCheckBox>(page, COptionsPageSecurity::IDC_LOCK_EXIT));
        EXPECT_TRUE(Ctl<QCheckBox>(page, COptionsPageSecurity::IDC_LOCK_EXIT)->isChecked());
        EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
        QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_TRUE(m_boxes[0].endsWith(QStringLiteral("The new password was not correctly confirmed.\nBe sure that the "
                                                       "confirmation password exactly matches the new password.")));
        EXPECT_EQ(App().m_settings.password, Digest(QStringLiteral("old")));
        EXPECT_EQ(App().m_settings.lockExit, 0);
        EXPECT_FALSE(Ctl<QCheckBox>(page, COptionsPageSecurity::IDC_LOCK_KEYS)->isVisible());
    }
    {
        // A new sheet starts from the stored settings, free of the edits that were refused in the
        // first one.
        COptions sheet(0, 2008, &Frame(), 5);
        sheet.show();
        auto* first = Ctl<QLineEdit>(&sheet.LockPage(), COptionsPageSecurity::IDC_PASSWORD);
        first->selectAll();
        // Only the first field is emptied and the confirmation is left alone. Removing the
        // password therefore needs no matching second entry, unlike setting a new one.
        QTest::keyClick(first, Qt::Key_Delete);
        QTest::mouseClick(sheet.ApplyButton(), Qt::LeftButton);
        EXPECT_EQ(App().m_settings.password, Digest(QString()));
        // What is stored is the digest of the empty text and not an empty string, and it must
        // still count as having no password.
        EXPECT_FALSE(App().HasLockPassword());
    }
}

} // namespace
