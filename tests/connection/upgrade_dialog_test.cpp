// The upgrade dialogs: the announcement with its link, and the download
// against the local FTP responder: the log, the bar's colour and OK for a
// fetched installer, a missing one and a refused logon, and Cancel in the
// middle of a slow transfer.
#include "support/UpdateSlots.h"
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "connection/update/UpgradeDlg.h"
#include "controls/HyperLink.h"
#include "core/LogSettings.h"
#include "platform/Internet.h"
#include "tools/responders/FtpResponder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace updatetest;
using responders::CFtpResponder;
using responders::FtpScenario;

namespace {

// The bar's colour is read from its palette's Window role, not from rendered pixels, so the
// comparison with an exact QColor does not depend on style or screen.
QColor BarOf(const QWidget* dlg)
{
    return Ctl<QFrame>(dlg, 1615)->palette().color(QPalette::Window);
}

// Tests compare whole lists of these lines with the dialog's log, so a change of wording in the
// dialog must be made here too.
const QString kLoggedOn = QStringLiteral("Logon to FTP server succeeded");
const QString kLogonFailed = QStringLiteral("**Error** Logon to FTP server failed");
const QString kLoaded = QStringLiteral("Updates loaded successfully");
const QString kLoadFailed = QStringLiteral("**Error** Loading updates from FTP server failed");
const QString kLoggedOff = QStringLiteral("FTP server logged off");
const QString kRule = QStringLiteral("---------------------");
const QString kPressOk = QStringLiteral(
    "Press \"OK\" button to install update, or press \"Cancel\" if you do not want to do it.\"");
const QString kCannot = QStringLiteral("Terminal cannot be updated. Press \"Cancel\" to return to main window.");

} // namespace

TEST(UpgradeDialog, AnnouncementShowsTheTextAndAWebLinkOnly)
{
    EnsureWidgets();
    const struct {
        const char* address;
        const char* link;   // "" when hidden
    } cases[] = {{"www.example.com/news", "http://www.example.com/news"}, {"  ", ""}, {"ftp://example.com/x", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CUpgradeDlg dlg;
        // The message goes in with a CRLF, but the edit's plain text gives back a bare line feed,
        // hence the different expected string.
        dlg.m_strMessage = QStringLiteral("Vormlink build 150427.\r\nA newer build is available: 150500.");
        dlg.m_strAddress = QString::fromLatin1(c.address);
        dlg.show();
        EXPECT_EQ(Ctl<QPlainTextEdit>(&dlg, CUpgradeDlg::IDC_MESSAGE)->toPlainText(),
                  QStringLiteral("Vormlink build 150427.\nA newer build is available: 150500."));
        auto* link = Ctl<CHyperLink>(&dlg, CUpgradeDlg::IDC_LINK);
        // An empty expected link has the terminator as its first character, so this expects the
        // link hidden for the blank and ftp cases.
        EXPECT_EQ(link->isVisible(), *c.link != 0);
        if (*c.link) {
            EXPECT_EQ(link->GetURL(), QString::fromLatin1(c.link));
            EXPECT_FALSE(SaveScreenshot(&dlg, QStringLiteral("upgrade_announcement")).isEmpty());
        }
        // The bar's colour is the same in all three cases, whether or not there is a link.
        EXPECT_EQ(BarOf(&dlg), QColor(255, 192, 128));
        QTest::mouseClick(Ctl<QPushButton>(&dlg, 1), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

namespace {

// The network settings are shared by the whole process, so the fixture keeps the old ones, sets
// five-second timeouts for its own transfers and puts the old ones back.
class UpgradeDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureWidgets();
        // Must come before SetInternetSettings, or TearDown would restore the test's own short
        // timeouts.
        m_saved = GetInternetSettings();
        InternetSettings s;
        s.connectTimeoutMs = 5000;
        s.dataTimeoutMs = 5000;
        SetInternetSettings(s);
        SetMainTrans(1);
    }
    void TearDown() override { SetInternetSettings(m_saved); }

    // The path is the location's folder joined with the remote file name that Dialog sets, so a
    // fetch finds the file only while the three agree.
    static FtpScenario Installer(const QByteArray& bytes)
    {
        FtpScenario s;
        s.files.insert(QStringLiteral("/pub/terminal/client_api.exe"), bytes);
        return s;
    }

    // Builds a dialog aimed at the responder's port, so the callers start the responder first. An
    // empty info leaves the dialog without a visible link.
    std::unique_ptr<CUpgradeProcessDlg> Dialog(const CFtpResponder& ftp, const QString& password,
                                               const QString& info = QStringLiteral("https://example.com/upgrade"))
    {
        UpgradeSource source;
        source.slot = 2;
        source.location = QStringLiteral("ftp://127.0.0.1:%1/pub/terminal").arg(ftp.Port());
        source.login = QStringLiteral("upgrade");
        source.password = password;
        // Passing the temporary folder makes Upgrade.exe land there, where UpgradeExe() looks for
        // it.
        auto dlg = std::make_unique<CUpgradeProcessDlg>(source, info, nullptr, m_dir.path());
        dlg->m_strRemoteFileName = QStringLiteral("client_api.exe");
        return dlg;
    }

    // Splitting an empty text still gives one empty string, so an empty log has size 1, not 0.
    static QStringList Log(const CUpgradeProcessDlg& dlg)
    {
        return Ctl<QPlainTextEdit>(&dlg, CUpgradeProcessDlg::IDC_LOG)->toPlainText().split(u'\n');
    }

    QString UpgradeExe() const { return QDir(m_dir.path()).filePath(QStringLiteral("Upgrade.exe")); }

    QTemporaryDir m_dir;

private:
    InternetSettings m_saved;
};

} // namespace

TEST_F(UpgradeDownloadTest, FetchedInstallerTurnsTheBarGreenAndEnablesOk)
{
    const QByteArray installer = Pattern(200 * 1024);
    CFtpResponder ftp(Installer(installer));
    ASSERT_TRUE(ftp.Start());
    auto dlg = Dialog(ftp, QStringLiteral("secret"));
    dlg->show();
    auto* ok = Ctl<QPushButton>(dlg.get(), 1);
    // Checked before any events are pumped, so this is the dialog's starting state: OK disabled
    // and the bar yellow.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(BarOf(dlg.get()), QColor(255, 255, 128));
    EXPECT_TRUE(Ctl<CHyperLink>(dlg.get(), CUpgradeProcessDlg::IDC_LINK)->isVisible());

    // The success log has five lines and kPressOk is the last, so once five are there the exact
    // comparison can follow.
    ASSERT_TRUE(PumpUntil([&] { return Log(*dlg).size() >= 5; })) << Log(*dlg).join(u'|').toStdString();
    EXPECT_EQ(Log(*dlg), (QStringList{kLoggedOn, kLoaded, kLoggedOff, kRule, kPressOk}));
    EXPECT_EQ(BarOf(dlg.get()), QColor(128, 255, 128));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(SaveScreenshot(dlg.get(), QStringLiteral("upgrade_download_loaded")).isEmpty());

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->UpgradeResult(), 1);
    QFile file(UpgradeExe());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == installer);
}

// Two failures with logs of different length: a missing file still logs off and ends with the
// closing advice, while a refused logon leaves a single line.
TEST_F(UpgradeDownloadTest, FailuresKeepOkDisabledAndSayWhy)
{
    const struct {
        const char* what;
        const char* file;       // on the server
        const char* password;
        QStringList log;
    } cases[] = {
        {"missing file", "/pub/terminal/other.exe", "secret", {kLoggedOn, kLoadFailed, kLoggedOff, kRule, kCannot}},
        {"refused logon", "/pub/terminal/client_api.exe", "wrong", {kLogonFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpScenario scenario;
        // In the first case the server holds other.exe while the dialog asks for client_api.exe,
        // so the logon works and the load fails.
        scenario.files.insert(QString::fromLatin1(c.file), Pattern(1000));
        CFtpResponder ftp(scenario);
        ASSERT_TRUE(ftp.Start());
        auto dlg = Dialog(ftp, QString::fromLatin1(c.password), QString());
        dlg->show();
        EXPECT_FALSE(Ctl<CHyperLink>(dlg.get(), CUpgradeProcessDlg::IDC_LINK)->isVisible());
        // The refused logon expects one line, and an empty log also counts as one. Without the
        // check for an empty first line the wait would end before anything was reported.
        ASSERT_TRUE(PumpUntil([&] { return Log(*dlg).size() >= c.log.size() && !Log(*dlg).first().isEmpty(); }));
        EXPECT_EQ(Log(*dlg), c.log);
        EXPECT_EQ(BarOf(dlg.get()), QColor(255, 128, 128));
        EXPECT_FALSE(Ctl<QPushButton>(dlg.get(), 1)->isEnabled());
        SaveScreenshot(dlg.get(), QStringLiteral("upgrade_download_") + QString::fromLatin1(c.what).replace(u' ', u'_'));
        QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 2), Qt::LeftButton);
        // Cancel waited for the transfer's thread: all it reported has come.
        PumpEvents();
        EXPECT_EQ(Log(*dlg), c.log) << "nothing more follows";
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(dlg->UpgradeResult(), 0);
        // Both cases share one folder, so a file left by the first would fail the second as well.
        EXPECT_FALSE(QFile::exists(UpgradeExe()));
    }
}

TEST_F(UpgradeDownloadTest, CancelDuringASlowTransferClosesPromptlyWithoutAFile)
{
    // Four megabytes at 2 KB every 20 ms: longer than closing would ever
    // wait for the transfer's thread.
    FtpScenario scenario = Installer(Pattern(1 << 22));
    // 4194304 bytes in pieces of 2048 make 2048 pieces, at 20 ms each about 41 seconds.
    scenario.throttleBytes = 2048;
    scenario.throttleIntervalMs = 20;
    CFtpResponder ftp(scenario);
    ASSERT_TRUE(ftp.Start());
    auto dlg = Dialog(ftp, QStringLiteral("secret"));
    dlg->show();
    // Waits for four pieces' worth of bytes, so Cancel really comes in mid-transfer and not before
    // the logon.
    ASSERT_TRUE(PumpUntil([&] { return ftp.BytesSent() >= 8192; }));
    EXPECT_EQ(Log(*dlg), QStringList{kLoggedOn});

    QElapsedTimer t;
    t.start();
    // The click is handled before mouseClick returns, so the time measured next covers the closing
    // of the dialog.
    QTest::mouseClick(Ctl<QPushButton>(dlg.get(), 2), Qt::LeftButton);
    // The transfer is cut, not waited for (that would take the whole limit
    // of fifteen seconds): only a stalled machine is this slow.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->UpgradeResult(), 0);
    // Lists hidden files too, so a partly loaded file would be noticed under whatever name it had.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
