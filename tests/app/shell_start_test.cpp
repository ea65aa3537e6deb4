// Start-up and shutdown of the terminal with its profile: what a fresh start
// shows, what exit writes back (and what a failed start leaves alone), and
// the stored values start-up corrects.
#include "support/ShellFixture.h"

#include "app/AppSettings.h"
#include "tablemodel/CellColors.h"
#include "controls/ComboBoxAuto.h"
#include "controls/StatusBarPanes.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "core/Version.h"
#include "session/RequestSocket.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <QtEndian>

#include <cmath>

namespace {

// Returns the file's bytes as Latin-1 text. A file that cannot be opened gives an empty string, so
// a contains() check on the result fails and no separate error has to be handled.
QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Collects the full paths of the files in the data folder's "logs" subfolder that match
// Client_*.log. QDir lists nothing for a folder that does not exist, so a caller's count check
// covers a missing folder as well as a missing log.
QStringList LogFiles(const QString& dataDir)
{
    QDir logs(dataDir + QStringLiteral("/logs"));
    QStringList files;
    for (const QString& name : logs.entryList({QStringLiteral("Client_*.log")}, QDir::Files))
        files << logs.filePath(name);
    return files;
}

// Adds nothing to the shared fixture but a suite name. GoogleTest builds a new fixture object for
// each test, so members such as m_options and m_boxes do not carry over from one test to the next.
class ShellStart : public CShellFixture {};

TEST_F(ShellStart, FreshProfileShowsTheTerminalAndExitWritesTheDefaults)
{
    int connectDialogs = 0;
    // The comma expression counts the call first and then returns false, which cancels the dialog.
    // A dialog that opened by mistake would therefore show up in the count without starting a
    // login.
    SetConnectDialogHook([&](QWidget*, int, ConnectDialogValues&) { return ++connectDialogs, false; });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(App().IsInitialized());
    EXPECT_EQ(App().SlotCount(), 32);
    EXPECT_EQ(App().CurrentSlot(), 0);
    // The product name, the file version with three-digit build and revision, the build number.
    EXPECT_EQ(App().ProductTitle(), QStringLiteral("Vormlink Client %1.%2.%3.%4 Build 040 x64")
                                        .arg(VersionMajor).arg(VersionMinor)
                                        .arg(VersionBuild, 3, 10, QLatin1Char('0'))
                                        .arg(VersionRevision, 3, 10, QLatin1Char('0')));

    const QStringList titles{Frame().StandardBar()->windowTitle(), Frame().WorkBar()->windowTitle(),
                             Frame().ChartsBar()->windowTitle()};
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Standard"), QStringLiteral("Work"), QStringLiteral("Charts")}));
    std::vector<int> panes;
    for (int i = 0; i < Frame().PaneBar()->GetCount(); ++i)
        panes.push_back(Frame().PaneBar()->GetItemID(i));
    EXPECT_EQ(panes, (std::vector<int>{0, 35002, 35000, 35003, 35001, 35004, 35005, 35008, 35007}));
    // The date and clock panes hold their widest texts without cutting a digit.
    const QFontMetrics paneFont(Frame().PaneBar()->font());
    // GetPaneInfo takes a position, not a pane id, so the id goes through PaneIndexOf first. The
    // width starts at -1, so a call that left it unset would fail the comparisons below.
    auto paneWidth = [this](int paneId) {
        int id = 0;
        unsigned style = 0;
        int width = -1;
        Frame().PaneBar()->GetPaneInfo(Frame().PaneIndexOf(paneId), id, style, width);
        return width;
    };
    EXPECT_GE(paneWidth(35008), paneFont.horizontalAdvance(QStringLiteral("28.12.2026")));
    EXPECT_GE(paneWidth(35007), paneFont.horizontalAdvance(QStringLiteral("23:58:58")));

    CComboBoxAuto* selector = Frame().SlotCombo();
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->count(), 32);
    // Each entry shows its slot number padded to two digits and carries the plain number as item
    // data: slot 7 reads "07" and holds 7.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(selector->itemText(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(selector->itemData(i).toInt(), i);
    }
    EXPECT_EQ(selector->currentText(), QStringLiteral("00"));
    // No workspace selector: the Standard bar keeps no "Current Space" button.
    for (QAction* action : Frame().StandardBar()->actions())
        EXPECT_NE(action->property("commandId").toInt(), 34118);

    const QStringList logs = LogFiles(m_dir.filePath(QStringLiteral("data")));
    // An ASSERT, because logs[0] is read next and an empty list must end the test here.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(ReadAll(logs[0]).contains(QStringLiteral("Client Log Trace")));

    // The start-up connections find no slot with a login: nothing opens.
    PumpEvents();
    // A second round lets events that were posted during the first one run before the dialogs are
    // counted.
    PumpEvents();
    EXPECT_EQ(connectDialogs, 0);
    for (int i = 0; i < App().SlotCount(); ++i)
        EXPECT_EQ(App().GetSlot(i)->GetState(), SS_DISCONNECTED) << i;

    Frame().resize(1000, 640);
    PumpEvents();
    EXPECT_FALSE(SaveScreenshot(&Frame(), QStringLiteral("app_main_window_fresh")).isEmpty());

    // The defaults are written on exit, so the terminal has to be stopped before the profile is
    // read.
    Stop();
    // The installed hook holds a reference to the local connectDialogs, so it is removed before
    // that variable goes out of scope.
    SetConnectDialogHook({});
    const auto profile = ReadProfile();
    struct Expected {
        const char* section;
        const char* name;
        int value;
    };
    const Expected defaults[] = {
        {"Security", "LockConnection", 0}, {"Security", "LockExit", 0},          {"Security", "LockView", 0},
        {"Initialization", "MaxSlots", 32}, {"Initialization", "CurrentSlotID", 0}, {"Initialization", "CurrentSpaceID", 0},
        {"Initialization", "UseLFH", 1},   {"Initialization", "ModalDialogsOpacity", 100},
        {"Initialization", "ResourcesRefreshPeriod", 30}, {"Initialization", "DigitGrouping", 1},
        {"Events", "MainTrans", 1},        {"Events", "MainAllEvents2", 0},      {"Events", "ComFireOther", 0},
        {"Events", "MaxEventsSize", 100},  {"Events", "LimitEventsSize", 0},
    };
    for (const Expected& e : defaults) {
        ASSERT_TRUE(profile->HasEntry(QString::fromLatin1(e.section), QString::fromLatin1(e.name))) << e.name;
        // The fallback -7 is none of the expected values, so an entry that exists but cannot be
        // read as a number does not pass as a default.
        EXPECT_EQ(profile->GetProfileInt(QString::fromLatin1(e.section), QString::fromLatin1(e.name), -7), e.value) << e.name;
    }
    EXPECT_EQ(profile->GetProfileString(QStringLiteral("Initialization"), QStringLiteral("LogsDir")), QStringLiteral("logs"));
    // Only the presence of the entry is checked here, not what it holds.
    EXPECT_TRUE(profile->HasEntry(QStringLiteral("Security"), QStringLiteral("Password")));
    EXPECT_EQ(m_boxes, QStringList());
}

// Every role gets its own colour triple, so a role mapped to the wrong system colour shows up as a
// wrong number. The gray text comes from the Disabled group, the other colours from the Active
// group.
TEST_F(ShellStart, StartUpTakesTheSystemColoursFromThePalette)
{
    const QPalette saved = QApplication::palette();
    // The palette and the system colours belong to the whole process, so both are saved here and
    // put back before the test ends.
    const SystemColours before = GetSystemColours();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(250, 251, 252));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 121, 122));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(230, 231, 232));
    palette.setColor(QPalette::Active, QPalette::Midlight, QColor(220, 221, 222));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(150, 151, 152));
    QApplication::setPalette(palette);
    // The result is kept and asserted only after the restore below. An ASSERT returns from the
    // test at once, and failing here would leave the altered palette in place for later tests.
    const bool started = Start();
    // Copied before the restore, since SetSystemColours(before) replaces the values under test.
    const SystemColours colours = GetSystemColours();
    QApplication::setPalette(saved);
    SetSystemColours(before);
    ASSERT_TRUE(started);
    EXPECT_EQ(colours.window, RGB(250, 251, 252));
    EXPECT_EQ(colours.windowText, RGB(1, 2, 3));
    EXPECT_EQ(colours.grayText, RGB(120, 121, 122));
    EXPECT_EQ(colours.buttonText, RGB(4, 5, 6));
    EXPECT_EQ(colours.buttonFace, RGB(230, 231, 232));
    EXPECT_EQ(colours.light3D, RGB(220, 221, 222));
    EXPECT_EQ(colours.shadow3D, RGB(150, 151, 152));
}

TEST_F(ShellStart, RegisterAndUnregisterEndTheStartWithoutAWindowOrSettings)
{
    // Registering writes the bus's activation file; keep it in the test's folder.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString service = m_dir.filePath(QStringLiteral("data/dbus-1/services/org.vormlink.Terminal.service"));
    // The switches are tried with a slash, one dash and two dashes, and in different letter case.
    // Their order matters: the first registers, so that the second has a file to remove, and the
    // last two register again.
    for (const char* argument : {"/Register", "-Unregserver", "--register", "/regserver"}) {
        SCOPED_TRACE(argument);
        m_options.arguments = QStringList{QString::fromLatin1(argument)};
        EXPECT_FALSE(Start());
        EXPECT_EQ(App().MainFrame(), nullptr);
        // Only "-Unregserver" contains "Unreg" (the comparison is case-sensitive), so the service
        // file must be absent after that round and present after the other three.
        EXPECT_EQ(QFile::exists(service), !QByteArray(argument).contains("Unreg")) << service.toStdString();
        App().ExitInstance();
        // Drops the finished application so that the next round does not begin with the old one
        // still in place.
        m_app.reset();
    }
    // The test has shut the application down itself in each round, and the flag records that for
    // the fixture. The other tests that call ExitInstance by hand set it too.
    m_bStopped = true;
    const auto profile = ReadProfile();
    EXPECT_FALSE(profile->HasEntry(QStringLiteral("Initialization"), QStringLiteral("MaxSlots")));
    EXPECT_FALSE(profile->HasEntry(QStringLiteral("Events"), QStringLiteral("MainTrans")));
}

TEST_F(ShellStart, AStartForAutomationShowsTheFrameWithEverySlotMarked)
{
    // An automation start serves on the session bus: a private one here.
    QProcess bus;
    // With --nofork the daemon stays a direct child of this QProcess, so kill() below reaches it.
    // --print-address=1 sends the bus address to standard output, where readLine() picks it up.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(testwait::kHangMs));
    // The address must have arrived before it is read; otherwise the environment variable would be
    // set to an empty string.
    ASSERT_TRUE(bus.waitForReadyRead(testwait::kHangMs));
    // Set before Start, which needs the bus address. trimmed() removes the line end that follows
    // the address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    m_options.arguments = QStringList{QStringLiteral("-Embedding")};
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().isVisible());
    for (int i = 0; i < App().SlotCount(); ++i)
        EXPECT_EQ(App().GetSlot(i)->m_bAutomationConnect.load(), 1) << i;
    // The application ends before its bus does, so it never shuts down against a connection that
    // has already gone.
    App().ExitInstance();
    m_bStopped = true;
    bus.kill();
    // Waits for the killed daemon to finish, so the QProcess is not destroyed while its child
    // still runs.
    bus.waitForFinished(testwait::kHangMs);
}

TEST_F(ShellStart, AStartForAutomationWithoutASessionBusFails)
{
    // The socket path does not exist, so no session bus can be reached and Start has to return
    // false.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vormlink-test-bus");
    m_options.arguments = QStringList{QStringLiteral("--automation")};
    EXPECT_FALSE(Start());
    App().ExitInstance();
    m_bStopped = true;
}

TEST_F(ShellStart, ResourceLibraryOfAnotherVersionEndsTheStartAndWritesOnlyTheLanguage)
{
    Prepare([](CProfile& p) { p.WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), QStringLiteral("RUS")); });
    QDir().mkpath(m_dir.filePath(QStringLiteral("program")));
    QFile library(m_dir.filePath(QStringLiteral("program/vml40api_rus.res")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    // The library is plain text with tab-separated fields, and its first line carries the version.
    // The version given here must differ from the program's own for the start to be refused.
    library.write("FILEVERSION\t1.9.001.002\n1005\t\n1006\tVormlink Client\n");
    library.close();

    EXPECT_FALSE(Start());
    ASSERT_EQ(m_boxes.size(), 1);
    // Only the end of the recorded box is compared, from the "|" on, so the text in front of the
    // separator does not matter.
    EXPECT_TRUE(m_boxes[0].endsWith(QStringLiteral(
        "|Incorrect russian resource library (vml40api_rus.res) version.\nThe application will be closed.")))
        << m_boxes[0].toStdString();
    EXPECT_EQ(App().MainFrame(), nullptr);
    // Exit also runs after the refused start, so the profile checks below cover what ExitInstance
    // writes as well as what Start writes.
    App().ExitInstance();
    m_bStopped = true;

    const auto profile = ReadProfile();
    // The one change is the language, which goes from RUS to ENU. The missing MaxSlots, LockExit
    // and MainTrans entries show that the usual defaults were not written.
    EXPECT_EQ(profile->GetProfileString(QStringLiteral("Initialization"), QStringLiteral("Language")), QStringLiteral("ENU"));
    EXPECT_FALSE(profile->HasEntry(QStringLiteral("Initialization"), QStringLiteral("MaxSlots")));
    EXPECT_FALSE(profile->HasEntry(QStringLiteral("Security"), QStringLiteral("LockExit")));
    EXPECT_FALSE(profile->HasEntry(QStringLiteral("Events"), QStringLiteral("MainTrans")));
}

TEST_F(ShellStart, ResourceLibraryOfThisVersionIsUsedOnlyForExactlyRus)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("program")));
    QFile library(m_dir.filePath(QStringLiteral("program/vml40api_rus.res")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    // The version line is built from the program's own constants, with build and revision padded
    // to three digits, so 7 becomes 007. The version therefore matches and cannot be the reason
    // the library goes unused.
    library.write(QStringLiteral("FILEVERSION\t%1.%2.%3.%4\n1006\tKlient\n")
                      .arg(VersionMajor).arg(VersionMinor)
                      .arg(VersionBuild, 3, 10, QLatin1Char('0')).arg(VersionRevision, 3, 10, QLatin1Char('0'))
                      .toUtf8());
    library.close();
    // Stored in lower case: the language value is compared exactly, so "rus" does not select the
    // library. The mark stays empty and no message box appears.
    Prepare([](CProfile& p) { p.WriteProfileString(QStringLiteral("Initialization"), QStringLiteral("Language"), QStringLiteral("rus")); });
    ASSERT_TRUE(Start());
    EXPECT_EQ(App().LanguageMark(), QString());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(ShellStart, StartUpCorrectsStoredSlotCounts)
{
    struct Case {
        // A 64-bit field, so that 0xFFFFFFFB stays the positive number 4294967291 in the table and
        // in the file name built from it.
        int64_t storedMax;
        int storedCurrent;
        int64_t slotCount;
        int current;
    };
    // The slot count is held within 1 to 100: 0 becomes 1 and 101 becomes 100. The current slot
    // must lie below the count, or it becomes 0: 32 of 32 and -1 both give 0, while 39 of 40
    // stays.
    const Case cases[] = {
        {0, 0, 1, 0},     {101, 5, 100, 5}, {0xFFFFFFFB, 99, 100, 99},
        {32, 32, 32, 0},  {32, -1, 32, 0},  {40, 39, 40, 39},
    };
    for (const Case& c : cases) {
        // Each case has a file of its own, named after its two numbers, so no case reads values
        // stored by another.
        CProfile profile(m_dir.filePath(QStringLiteral("counts-%1-%2.ini").arg(c.storedMax).arg(c.storedCurrent)));
        // The casts store 0xFFFFFFFB as the int -5. The expected count of 100 shows that the
        // stored value is taken as unsigned: a huge number cut to the maximum, not a negative one
        // raised to 1.
        profile.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("MaxSlots"), int(uint32_t(c.storedMax)));
        profile.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("CurrentSlotID"), c.storedCurrent);
        AppSettings settings;
        ReadSlotCounts(profile, settings);
        EXPECT_EQ(settings.maxSlots, c.slotCount) << c.storedMax;
        EXPECT_EQ(settings.currentSlot, c.current) << c.storedMax << " " << c.storedCurrent;
    }
    // And through a whole start: the array and the selector follow.
    Prepare([](CProfile& p) {
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("MaxSlots"), 0);
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("CurrentSlotID"), -1);
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(App().SlotCount(), 1);
    // With one slot the only valid index is 0; an index past the end gives a null pointer.
    EXPECT_EQ(App().GetSlot(1), nullptr);
    EXPECT_EQ(App().CurrentSlot(), 0);
    EXPECT_EQ(Frame().SlotCombo()->count(), 1);
}

TEST_F(ShellStart, EqualCornersGiveTheCentredTwoThirdsRectangle)
{
    Prepare([](CProfile& p) {
        // Only the x corners are equal; y0 and y1 differ (10 and 500). One pair without extent is
        // enough for the whole stored rectangle to be dropped.
        for (const char* name : {"x0", "x1"})
            p.WriteProfileInt(QStringLiteral("Initialization"), QString::fromLatin1(name), 300);
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("y0"), 10);
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("y1"), 500);
        // Without this entry the frame would start maximised and its geometry would not show the
        // fallback rectangle.
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
    });
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame().isMaximized());
    // 1200 x 900 screen: two thirds is 800 x 600, centred.
    EXPECT_EQ(Frame().geometry(), QRect(200, 150, 800, 600));
}

TEST_F(ShellStart, StartPlacementFollowsZoomedIconicAndTheStoredPlacement)
{
    WindowPlacement stored;
    // The stored placement says minimised, yet the last case expects a normal window at the stored
    // rectangle: the position is used, the minimised state is not.
    stored.showCmd = WindowPlacement::ShowMinimized;
    stored.normal = QRect(30, 40, 500, 400);
    struct Case {
        const char* what;
        int zoomed, iconic;   // -1: absent
        QRect corners;        // x0, y0 as the top left, x1, y1 as the size's end
        QByteArray wp;
        bool maximized;
        QRect normal;
    };
    // Zoomed counts as set when it is absent, and a set Iconic also leads to a maximised start.
    // Only the last two cases give a normal window, so only they name an expected rectangle.
    const Case cases[] = {
        {"zoomed by default", -1, -1, QRect(QPoint(100, 80), QPoint(699, 579)), {}, true, {}},
        {"minimised last time starts maximised", 0, 1, QRect(QPoint(100, 80), QPoint(699, 579)), {}, true, {}},
        {"reversed corners are swapped", 0, 0, QRect(QPoint(700, 580), QPoint(99, 79)), {}, false, QRect(100, 80, 600, 500)},
        {"a stored placement wins, shown normal", 0, 0, QRect(QPoint(100, 80), QPoint(699, 579)),
         EncodeWindowPlacement(stored), false, QRect(30, 40, 500, 400)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both paths move to a new file for each case, so that the profile prepared here is the
        // one the application opens.
        m_profilePath = m_options.profilePath = m_dir.filePath(QStringLiteral("placement%1.ini").arg(++n));
        Prepare([&c](CProfile& p) {
            const QString s = QStringLiteral("Initialization");
            if (c.zoomed >= 0)
                p.WriteProfileInt(s, QStringLiteral("Zoomed"), c.zoomed);
            if (c.iconic >= 0)
                p.WriteProfileInt(s, QStringLiteral("Iconic"), c.iconic);
            p.WriteProfileInt(s, QStringLiteral("x0"), c.corners.left());
            p.WriteProfileInt(s, QStringLiteral("y0"), c.corners.top());
            // QRect's right() and bottom() are the last pixel inside, while the profile stores the
            // edge just past it, hence + 1. Corners 100 and 699 are stored as 100 and 700, a width
            // of 600. The reversed case stores 700 and 100, which start-up swaps to the same span.
            p.WriteProfileInt(s, QStringLiteral("x1"), c.corners.right() + 1);
            p.WriteProfileInt(s, QStringLiteral("y1"), c.corners.bottom() + 1);
            if (!c.wp.isEmpty())
                p.WriteProfileBinary(s, QStringLiteral("WP"), c.wp);
        });
        ASSERT_TRUE(Start());
        EXPECT_EQ(Frame().isMaximized(), c.maximized);
        EXPECT_FALSE(Frame().isMinimized());
        if (!c.maximized) {
            EXPECT_EQ(Frame().geometry(), c.normal);
        }
        // Each round is closed down completely, so the next case starts a new application from its
        // own profile.
        Frame().DisconnectAll();
        App().ExitInstance();
        m_app.reset();
    }
    m_bStopped = true;
}

TEST_F(ShellStart, MinimisedAtCloseWritesOnlyIconic)
{
    Prepare([](CProfile& p) {
        const QString s = QStringLiteral("Initialization");
        p.WriteProfileInt(s, QStringLiteral("Zoomed"), 0);
        p.WriteProfileInt(s, QStringLiteral("x0"), 100);
        p.WriteProfileInt(s, QStringLiteral("y0"), 80);
        p.WriteProfileInt(s, QStringLiteral("x1"), 700);
        p.WriteProfileInt(s, QStringLiteral("y1"), 580);
        // These bytes are no valid placement, so start-up falls back to the corners, as the
        // geometry check shows. They also serve as a marker: if closing rewrote WP, the comparison
        // at the end would fail.
        p.WriteProfileBinary(s, QStringLiteral("WP"), QByteArray("kept as it was"));
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().geometry(), QRect(100, 80, 600, 500));
    Frame().showMinimized();
    // The window state may change only after events have run, so the test waits for it. Stopping
    // earlier could save the frame as a normal window.
    ASSERT_TRUE(PumpUntil([&] { return Frame().isMinimized(); }));
    Stop();
    const auto profile = ReadProfile();
    const QString s = QStringLiteral("Initialization");
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("Iconic"), -1), 1);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("Zoomed"), -1), 0);
    // The corners keep their prepared values, 100 and 580: a minimised frame has no useful
    // rectangle to save.
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("x0"), -1), 100);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("y1"), -1), 580);
    QByteArray wp;
    ASSERT_TRUE(profile->GetProfileBinary(s, QStringLiteral("WP"), wp));
    EXPECT_EQ(wp, QByteArray("kept as it was"));
}

TEST_F(ShellStart, NormalWindowAtCloseWritesItsRectangleAndPlacement)
{
    // Starts the frame unmaximised, so that setGeometry below acts on a normal window.
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0); });
    ASSERT_TRUE(Start());
    Frame().setGeometry(QRect(50, 60, 640, 480));
    PumpEvents();
    Stop();
    const auto profile = ReadProfile();
    const QString s = QStringLiteral("Initialization");
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("Iconic"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("Zoomed"), -1), 0);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("x0"), -1), 50);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("y0"), -1), 60);
    // The second corner is position plus size: 50 + 640 = 690 and 60 + 480 = 540. This is the same
    // form start-up reads, so the rectangle survives a restart.
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("x1"), -1), 690);
    EXPECT_EQ(profile->GetProfileInt(s, QStringLiteral("y1"), -1), 540);
    QByteArray wp;
    ASSERT_TRUE(profile->GetProfileBinary(s, QStringLiteral("WP"), wp));
    EXPECT_EQ(wp.size(), 44);
}

TEST_F(ShellStart, LockedWithLockExitTheFrameDoesNotClose)
{
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockExit"), 1); });
    ASSERT_TRUE(Start());
    // LockExit alone does not hold the frame open; the terminal must also be locked. Below,
    // unlocking is enough to let it close although the setting is still 1.
    App().SetLocked(true);
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::Closed, [&closed] { closed = true; });
    Frame().close();
    // Events run before the check, so a close that was merely delayed would be noticed too.
    PumpEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Frame().isVisible());
    // Exit is greyed too; unlocked, the frame closes.
    Frame().UpdateCommandUI();
    EXPECT_FALSE(Frame().CommandAction(cmd::Exit)->isEnabled());
    App().SetLocked(false);
    Frame().close();
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
}

// A window of the frame that counts what reaches it.
class CInputProbe : public QWidget {
public:
    using QWidget::QWidget;
    // The handlers count without calling the base class. The events therefore stay accepted and do
    // not travel on to the parent widget.
    int keys = 0, presses = 0, releases = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Qt delivers the second press of a quick pair as a double click instead of a press, so it has
    // to count as one too.
    void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST_F(ShellStart, LockedScreenTakesOnlyPauseAndButtonReleases)
{
    Prepare([](CProfile& p) { p.WriteProfileInt(QStringLiteral("Security"), QStringLiteral("LockScreen"), 1); });
    ASSERT_TRUE(Start());
    // The frame is the parent and deletes the probe, so the test does not.
    CInputProbe* probe = new CInputProbe(&Frame());
    probe->setGeometry(0, 0, 40, 40);
    probe->show();
    struct Expected {
        bool locked;
        int keys, presses, releases;
    };
    // Two keys and two clicks are sent in each round. Locked, only Pause arrives (1 key), no press
    // does, and both releases do (2); unlocked, everything arrives (2, 2, 2).
    for (const Expected& e : {Expected{true, 1, 0, 2}, Expected{false, 2, 2, 2}}) {
        App().SetLocked(e.locked);
        // The probe lives through both rounds, so its counters start again from zero in each.
        probe->keys = probe->presses = probe->releases = 0;
        QTest::keyClick(probe, Qt::Key_A);
        QTest::keyClick(probe, Qt::Key_Pause);
        QTest::mouseClick(probe, Qt::LeftButton);
        QTest::mouseClick(probe, Qt::RightButton);
        EXPECT_EQ(probe->keys, e.keys) << e.locked;
        EXPECT_EQ(probe->presses, e.presses) << e.locked;
        EXPECT_EQ(probe->releases, e.releases) << e.locked;
    }
}

TEST_F(ShellStart, ToolWindowsToggleAndTheirVisibilityIsWrittenAtClose)
{
    Prepare([](CProfile& p) {
        // The event viewer is stored as visible and the connection manager has no entry, so one
        // starts shown and the other hidden. One toggle of each then reverses both.
        p.WriteProfileInt(QStringLiteral("Dialogs\\EventViewerDlg"), QStringLiteral("Visible"), 1);
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("ShowSysDate"), 0);
    });
    ASSERT_TRUE(Start());
    QWidget* manager = Frame().ToolWindowOf(ToolWindow::ConnectionManager);
    QWidget* viewer = Frame().ToolWindowOf(ToolWindow::EventViewer);
    ASSERT_TRUE(manager && viewer);
    EXPECT_EQ(manager->windowTitle(), QStringLiteral("Connection Manager"));
    EXPECT_FALSE(manager->isVisible());
    EXPECT_TRUE(viewer->isVisible());

    EXPECT_TRUE(App().Commands().Execute(cmd::ConnectionManager));
    EXPECT_TRUE(App().Commands().Execute(cmd::Events));
    // Brings the check marks of the actions up to date with the windows before they are read.
    Frame().UpdateCommandUI();
    EXPECT_TRUE(manager->isVisible());
    EXPECT_TRUE(Frame().CommandAction(cmd::ConnectionManager)->isChecked());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_FALSE(Frame().CommandAction(cmd::Events)->isChecked());

    // Without the system date the date pane takes no room and has no border.
    int id = 0;
    unsigned style = 0;
    int width = -1;
    Frame().PaneBar()->GetPaneInfo(Frame().PaneIndexOf(35008), id, style, width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(style & CPaneStatusBar::NoBorders);

    Stop();
    const auto profile = ReadProfile();
    // The two toggled windows are written in their new states, 1 for the connection manager and 0
    // for the event viewer. The other two were not opened here and are written as 0.
    const std::pair<const char*, int> written[] = {{"Dialogs\\ConnManager", 1}, {"Dialogs\\TableStatsDlg", 0},
                                                   {"Dialogs\\FieldChooserDlg", 0}, {"Dialogs\\EventViewerDlg", 0}};
    for (const auto& [section, visible] : written)
        EXPECT_EQ(profile->GetProfileInt(QString::fromLatin1(section), QStringLiteral("Visible"), -1), visible) << section;
}

TEST_F(ShellStart, DisconnectAndExitWaitsForASlotAlreadyClosing)
{
    ASSERT_TRUE(Start());
    bool closed = false;
    QObject::connect(&Frame(), &CMainFrame::Closed, [&closed] { closed = true; });
    // Slot 2 is in the middle of its close elsewhere: the command skips it.
    CRequestSocket* closing = App().GetSlot(2);
    // The state and the closing flag are set by hand, with no worker involved, so the slot stays
    // in this state until the test releases it.
    closing->SetState(SS_DISCONNECTING);
    closing->m_bClosing = 1;
    // The command reports success although the frame stays open: it has been accepted, and the
    // close follows once the slot is down.
    EXPECT_TRUE(App().Commands().Execute(cmd::DisconnectAndExit));
    PumpEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Frame().isVisible());
    // Once it is down, the frame closes without another command.
    closing->SetState(SS_DISCONNECTED);
    closing->m_bClosing = 0;
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
}

// A plain TEST, since these helpers need only a profile file and no running terminal.
TEST(ProfileValues, FloatsAndDatesReadBackAsWritten)
{
    QTemporaryDir dir;
    CProfile profile(dir.filePath(QStringLiteral("p.ini")));
    const QString s = QStringLiteral("CHART");
    for (float value : {0.0f, -1.5f, 3.14159265f, 1e-30f, 65536.25f}) {
        ASSERT_TRUE(WriteProfileFloat(profile, s, QStringLiteral("F"), value));
        const float back = GetProfileFloat(profile, s, QStringLiteral("F"), 9.0f);
        // Compares the bytes, not the values, so any rounding on the way through the file would be
        // seen. A value such as 1e-30 would be lost in a text with few decimals.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
    }
    EXPECT_EQ(GetProfileFloat(profile, s, QStringLiteral("Missing"), 2.5f), 2.5f);

    for (const QDateTime& value : {QDateTime(QDate(2010, 3, 3), QTime(10, 0)), QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
                                   QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500))}) {
        // The dates include one before the automation date's day zero, 30 December 1899, where day
        // numbers are negative, and one with half a second, which must not be rounded away.
        ASSERT_TRUE(WriteProfileDateTime(profile, s, QStringLiteral("D"), value));
        EXPECT_EQ(GetProfileDateTime(profile, s, QStringLiteral("D"), QDateTime()), value);
    }
    // An absent value, and one too short to be a date, give the default untouched.
    const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(GetProfileDateTime(profile, s, QStringLiteral("Absent"), fallback), fallback);
    EXPECT_FALSE(GetProfileDateTime(profile, s, QStringLiteral("Absent"), QDateTime()).isValid());
    // Seven bytes are one short of the eight-byte double that holds a date.
    profile.WriteProfileBinary(s, QStringLiteral("Short"), QByteArray(7, '\1'));
    EXPECT_EQ(GetProfileDateTime(profile, s, QStringLiteral("Short"), fallback), fallback);
    // The value is the automation date: 2 January 1900 noon is 3.5 days.
    profile.WriteProfileBinary(s, QStringLiteral("Raw"), QByteArray::fromHex("0000000000000c40"));
    // The eight bytes are a little-endian double, 3.5. Counted from 30 December 1899, three days
    // lead to 2 January 1900 and the half day to noon.
    EXPECT_EQ(GetProfileDateTime(profile, s, QStringLiteral("Raw"), fallback), QDateTime(QDate(1900, 1, 2), QTime(12, 0)));
    // Day counts outside the years 100 to 9999, or no number: the default.
    for (double days : {1e300, -1e300, 2958466.0, -657436.0, double(INFINITY), double(NAN)}) {
        QByteArray bytes(8, '\0');
        // Written as little-endian explicitly, so the bytes have the stored form on any machine.
        // The limits are tight: 2958465 is 31 December 9999, so 2958466 is the first day too late,
        // and -657436 lies two days before 1 January 100 (-657434).
        qToLittleEndian<double>(days, bytes.data());
        profile.WriteProfileBinary(s, QStringLiteral("Far"), bytes);
        EXPECT_EQ(GetProfileDateTime(profile, s, QStringLiteral("Far"), fallback), fallback) << days;
    }
}

} // namespace
