// The upgrade download against the local FTP responder: the stages the
// dialog is told, the log lines, the file that appears only when whole, and
// a prompt end when the dialog closes mid-transfer.
#include "support/UpdateSlots.h"

#include "connection/update/UpgradeProgress.h"
#include "connection/update/UpgradeThread.h"
#include "core/LogSettings.h"
#include "platform/Internet.h"
#include "tests/support/EventWait.h"
#include "tools/responders/FtpResponder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

using responders::CFtpResponder;
using responders::FtpScenario;
using updatetest::EventCount;
using updatetest::EventsSince;
using updatetest::Pattern;

// The port defaults to 21 and the folder gains a closing slash only if it has none, so "srv" alone
// gives "/".
TEST(SplitFtpLocation, HostPortAndAFolderEndingInSlash)
{
    // A port that is no number, or is beyond 65535 such as 70000, is not split off: it stays part
    // of the host and 21 is used. The brackets of an IPv6 address are dropped, and the colons
    // inside them are not taken for the port's.
    const struct {
        const char* location;
        const char* host;
        uint16_t port;
        const char* folder;
    } cases[] = {
        {"ftp://srv/pub/terminal", "srv", 21, "/pub/terminal/"},
        {"ftp://srv/pub/terminal/", "srv", 21, "/pub/terminal/"},
        {"srv", "srv", 21, "/"},
        {"srv/", "srv", 21, "/"},
        {"ftp://srv:2121/a", "srv", 2121, "/a/"},
        {"ftp://[::1]:2121/a", "::1", 2121, "/a/"},
        {"srv:none/a", "srv:none", 21, "/a/"},
        {"srv:70000/a", "srv:70000", 21, "/a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const FtpLocation l = SplitFtpLocation(QString::fromLatin1(c.location));
        EXPECT_EQ(l.host, QString::fromLatin1(c.host));
        EXPECT_EQ(l.port, c.port);
        EXPECT_EQ(l.folder, QString::fromLatin1(c.folder));
    }
}

TEST(UpgradeInfoLink, OnlyWebAddressesBecomeLinks)
{
    const struct {
        const char* address;
        const char* link;
    } cases[] = {
        {"https://example.com/upgrade", "https://example.com/upgrade"},
        {" http://example.com/a?b=1 ", "http://example.com/a?b=1"},
        {"example.com/news", "http://example.com/news"},
        {"", ""},
        {"   ", ""},
        {"file:///etc/passwd", ""},
        {"ftp://example.com/x", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(UpgradeInfoLink(QString::fromLatin1(c.address)), QString::fromLatin1(c.link));
    }
}

namespace {

// Runs CUpgradeThread without a dialog: Stages stands in for the window that would receive the
// stages. The process-wide network settings are swapped in SetUp and restored in TearDown.
class UpgradeThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetInternetSettings();
        InternetSettings s;
        s.connectTimeoutMs = 5000;
        s.dataTimeoutMs = 5000;
        SetInternetSettings(s);
        SetMainTrans(1);
    }
    void TearDown() override { SetInternetSettings(m_saved); }

    // The stages the dialog would be posted, in order.
    struct Stages {
        // Guards seen, which the upgrade thread appends to while the test's thread reads it.
        std::mutex lock;
        std::vector<int> seen;
        // The returned function keeps a pointer to this object, so a Stages must outlive the
        // thread it is given to. The tests declare it before the CUpgradeThread, which is
        // therefore destroyed first.
        CUpgradeThread::StagePoster Poster()
        {
            return [this](int stage) {
                std::lock_guard<std::mutex> l(lock);
                seen.push_back(stage);
            };
        }
        // Returns a copy made under the lock, so callers can compare it while the thread goes on
        // posting.
        std::vector<int> Get()
        {
            std::lock_guard<std::mutex> l(lock);
            return seen;
        }
        // Waits (bounded) until the last stage is `last`.
        bool WaitFor(int last, int limitMs = testwait::kHangMs)
        {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < limitMs) {
                // Only the latest stage is looked at every 5 ms, so one that is quickly followed
                // by another can be missed. Wait for a stage after which the thread posts nothing
                // more, or at which it is held.
                const auto s = Get();
                if (!s.empty() && s.back() == last)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return false;
        }
    };

    UpgradeSource Source(const CFtpResponder& ftp, const QString& password = QStringLiteral("secret")) const
    {
        UpgradeSource s;
        s.slot = 1;
        s.location = QStringLiteral("ftp://127.0.0.1:%1/pub/terminal").arg(ftp.Port());
        s.login = QStringLiteral("upgrade");
        s.password = password;
        return s;
    }

    // Hidden files count as well, so the checks for an empty folder also cover a temporary file.
    QStringList FolderFiles() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;

private:
    InternetSettings m_saved;
};

FtpScenario Installer(const QByteArray& bytes)
{
    FtpScenario s;
    s.files.insert(QStringLiteral("/pub/terminal/client_api.exe"), bytes);
    return s;
}

} // namespace

TEST_F(UpgradeThreadTest, FetchedInstallerBecomesUpgradeExe)
{
    const QByteArray installer = Pattern(300 * 1024);
    CFtpResponder ftp(Installer(installer));
    ASSERT_TRUE(ftp.Start());
    Stages stages;
    // Taken before the thread starts, so that EventsSince returns the lines of this run and none
    // from earlier tests.
    const size_t events = EventCount();
    CUpgradeThread thread(Source(ftp), QStringLiteral("client_api.exe"), m_dir.path(), stages.Poster());
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(stages.WaitFor(kUpgradeLoggedOff));
    // Having posted its last stage, the thread stays alive until Finish releases it, so Ended() is
    // still false here.
    EXPECT_FALSE(thread.Ended()) << "it waits to be released";
    EXPECT_TRUE(thread.Finish());
    EXPECT_EQ(stages.Get(), (std::vector<int>{kUpgradeLoggedOn, kUpgradeLoaded, kUpgradeLoggedOff}));
    EXPECT_EQ(thread.Result(), 1);
    EXPECT_NE(thread.ThreadId(), 0u);
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("Upgrade.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    // Upgrade.exe must be the only file, which shows that nothing temporary is left beside it.
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("Upgrade.exe")});
    // The leading "1: " is the slot number set in Source.
    EXPECT_EQ(EventsSince(events), (QStringList{QStringLiteral("1: FTP connection established."),
                                                QStringLiteral("1: Loading from FTP succeeded.")}));
    // The command shows the folder and the file name joined with a single slash, though the
    // location has none at its end.
    EXPECT_TRUE(ftp.Commands().contains(QStringLiteral("RETR /pub/terminal/client_api.exe")));
}

TEST_F(UpgradeThreadTest, FailuresReportTheirStagesAndLeaveNoFile)
{
    // A responder is started just to get a port and then stopped, which leaves a port number where
    // nothing listens for the last case.
    CFtpResponder closed;
    ASSERT_TRUE(closed.Start());
    const uint16_t closedPort = closed.Port();
    closed.Stop();

    struct Case {
        const char* what;
        QString remote;
        QString password;
        // Bytes after which the server breaks off. The cases that use -1 are not cut; 100000 cuts
        // a file of 300000 bytes after a third.
        qint64 dropAfter;
        bool nothingListens;
        std::vector<int> stages;
        QStringList lines;  // each a prefix of its log line
        // Comes last and has a default so that only the empty-file case needs to give a size, 0.
        qsizetype size = 300000;  // of the installer the server holds
    };
    const QString ok = QStringLiteral("secret");
    const QString file = QStringLiteral("client_api.exe");
    const QString established = QStringLiteral("1: FTP connection established.");
    // Once logged on, a failed load still ends with the logoff stage. A refused logon and a failed
    // connection each post one stage, and not the same one.
    const Case cases[] = {
        {"missing file", QStringLiteral("other.exe"), ok, -1, false,
         {kUpgradeLoggedOn, kUpgradeFailed, kUpgradeLoggedOff},
         {established, QStringLiteral("1: **Error** Loading from FTP failed.")}},
        {"transfer breaks off", file, ok, 100000, false, {kUpgradeLoggedOn, kUpgradeFailed, kUpgradeLoggedOff},
         {established, QStringLiteral("1: **Error** Loading from FTP failed.")}},
        {"empty file", file, ok, -1, false, {kUpgradeLoggedOn, kUpgradeFailed, kUpgradeLoggedOff},
         {established, QStringLiteral("1: **Error** Loading from FTP failed.")}, 0},
        {"logon refused", file, QStringLiteral("wrong"), -1, false, {kUpgradeNoConnection},
         {QStringLiteral("1: **Error** FTP connection failed.")}},
        {"nothing listens", file, ok, -1, true, {kUpgradeFailed},
         {QStringLiteral("1: **Error** Loading from FTP failed: ")}},
    };
    // Each case has its own responder, stages and thread but shares the folder, so a leftover file
    // would show up in the following cases too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpScenario scenario = Installer(Pattern(c.size));
        scenario.dropAfter = c.dropAfter;
        CFtpResponder ftp(scenario);
        ASSERT_TRUE(ftp.Start());
        UpgradeSource source = Source(ftp, c.password);
        if (c.nothingListens)
            source.location = QStringLiteral("127.0.0.1:%1/pub/terminal").arg(closedPort);
        Stages stages;
        const size_t events = EventCount();
        CUpgradeThread thread(source, c.remote, m_dir.path(), stages.Poster());
        ASSERT_TRUE(thread.Start());
        // Waits for the last stage expected before calling Finish, because Finish cuts a transfer
        // that is still running and would change the outcome.
        ASSERT_TRUE(stages.WaitFor(c.stages.back()));
        EXPECT_TRUE(thread.Finish());
        EXPECT_EQ(stages.Get(), c.stages);
        EXPECT_EQ(thread.Result(), 0);
        EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();
        const QStringList lines = EventsSince(events);
        // Must stop the test on a mismatch, since the loop below indexes c.lines by the position
        // in lines.
        ASSERT_EQ(lines.size(), c.lines.size()) << lines.join(u'|').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lines[i])) << lines[i].toStdString();
    }
}

TEST_F(UpgradeThreadTest, ClosingMidTransferEndsItPromptlyWithoutAFile)
{
    // Four megabytes at 2 KB every 20 ms: longer than Finish would wait.
    FtpScenario scenario = Installer(Pattern(1 << 22));
    // 2048 pieces of 2048 bytes at 20 ms each take about 41 seconds, so an end within the ten
    // seconds allowed below can only come from the cut.
    scenario.throttleBytes = 2048;
    scenario.throttleIntervalMs = 20;
    CFtpResponder ftp(scenario);
    ASSERT_TRUE(ftp.Start());
    Stages stages;
    CUpgradeThread thread(Source(ftp), QStringLiteral("client_api.exe"), m_dir.path(), stages.Poster());
    ASSERT_TRUE(thread.Start());
    QElapsedTimer wait;
    wait.start();
    while (ftp.BytesSent() < 8192 && wait.elapsed() < testwait::kHangMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above also ends when its time runs out; this tells the two apart before the cancel
    // is tried.
    ASSERT_GE(ftp.BytesSent(), 8192);

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(thread.Finish());
    // The transfer is cut, not waited for: only a stalled machine is this slow.
    EXPECT_LT(t.elapsed(), 10000);
    // A cut transfer posts neither a failure nor a logoff, so the logon stays the only stage.
    EXPECT_EQ(stages.Get(), std::vector<int>{kUpgradeLoggedOn});
    EXPECT_EQ(thread.Result(), 0);
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();
}

// Finish gives up after its limit and returns false, but the thread is not killed. It runs to its
// end, with its stages no longer passed on.
TEST_F(UpgradeThreadTest, ThreadThatOutlastsTheWaitIsLeftToEndAndPostsNoMore)
{
    // A download that does not look at the cancel request: it logs on, then
    // holds on until the test lets it finish, and then succeeds.
    std::mutex lock;
    // The fetcher below uses lock, changed and letGo by reference from the upgrade thread, so they
    // are declared before the thread object and outlive it.
    std::condition_variable changed;
    bool letGo = false;
    Stages stages;
    UpgradeSource source;
    source.slot = 1;
    source.location = QStringLiteral("ftp://nowhere/pub");
    CUpgradeThread thread(source, QStringLiteral("client_api.exe"), m_dir.path(), stages.Poster());
    // Takes the place of the FTP transfer, so the host in the location is never contacted. It has
    // to be set before Start, and it calls loggedOn itself because that is what leads to the logon
    // stage.
    thread.SetFetcher([&](const FtpRequest&, QIODevice& out, const FtpCallbacks& cb) {
        cb.loggedOn();
        std::unique_lock<std::mutex> l(lock);
        // Bounded, so that a test that stops early does not leave the thread waiting for ever.
        changed.wait_for(l, std::chrono::milliseconds(testwait::kHangMs), [&] { return letGo; });
        out.write("installer");
    });
    ASSERT_TRUE(thread.Start());
    // Makes sure the fetcher is running, so that Finish meets a download in progress and not a
    // thread that has yet to begin.
    ASSERT_TRUE(stages.WaitFor(kUpgradeLoggedOn));

    // Counted only now, so that lines logged before the wait are left out and the timeout line is
    // the only one expected.
    const size_t events = EventCount();
    EXPECT_FALSE(thread.Finish(50));
    // The line carries the slot, the thread's id as eight hex digits and the limit passed to
    // Finish, here 50.
    const QString line = QString::asprintf("1: Upgrade thread %08x terminated by timeout (50 ms).", thread.ThreadId());
    EXPECT_EQ(EventsSince(events), QStringList{line});

    {
        // letGo is changed under the mutex the fetcher waits with, so the wake-up cannot fall
        // between its check and its sleep.
        std::lock_guard<std::mutex> l(lock);
        letGo = true;
    }
    changed.notify_all();
    QElapsedTimer wait;
    wait.start();
    while (!thread.Ended() && wait.elapsed() < testwait::kHangMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(thread.Ended()) << "it ends by itself";
    // The fetch went on to succeed, yet neither the loaded nor the logoff stage arrives, since
    // Finish had already returned.
    EXPECT_EQ(stages.Get(), std::vector<int>{kUpgradeLoggedOn}) << "nothing posted after the wait";
    // The result is still recorded as 1: giving up the wait silences the stages but does not undo
    // the download.
    EXPECT_EQ(thread.Result(), 1);
}

// Checks the mapping from stages to the dialog's look on its own, with no window, thread or
// server.
TEST(UpgradeProgress, StagesGiveTheLogLinesTheBarColourAndOk)
{
    const QString pressOk = QStringLiteral(
        "Press \"OK\" button to install update, or press \"Cancel\" if you do not want to do it.\"");
    const QString cannot = QStringLiteral("Terminal cannot be updated. Press \"Cancel\" to return to main window.");
    const QString off = QStringLiteral("FTP server logged off");
    const QString rule = QStringLiteral("---------------------");
    const struct {
        const char* what;
        std::vector<int> stages;
        QStringList log;
        // Written as 0xRRGGBB: 0x80FF80 is the QColor(128, 255, 128) that the dialog test reads
        // from the bar.
        uint32_t colour;
        bool ok;
    } cases[] = {
        {"fetched", {kUpgradeLoggedOn, kUpgradeLoaded, kUpgradeLoggedOff},
         {QStringLiteral("Logon to FTP server succeeded"), QStringLiteral("Updates loaded successfully"), off, rule,
          pressOk},
         0x80FF80, true},
        {"missing file", {kUpgradeLoggedOn, kUpgradeFailed, kUpgradeLoggedOff},
         {QStringLiteral("Logon to FTP server succeeded"),
          QStringLiteral("**Error** Loading updates from FTP server failed"), off, rule, cannot},
         0xFF8080, false},
        {"logon refused", {kUpgradeNoConnection}, {QStringLiteral("**Error** Logon to FTP server failed")}, 0xFF8080,
         false},
        {"stages of no meaning", {1, 4, 7, -1}, {}, 0xFFFF80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new object, because the progress remembers earlier stages: the same
        // logoff stage gives the "OK" advice after a load and the "cannot be updated" line after a
        // failure.
        CUpgradeProgress progress;
        QStringList log;
        for (int stage : c.stages)
            log += progress.Apply(stage);
        // Unknown stages add no lines and leave the starting state, the yellow 0xFFFF80 with OK
        // disabled.
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(progress.BarColour(), c.colour);
        EXPECT_EQ(progress.OkEnabled(), c.ok);
    }
}
