// The upgrade a gateway offers at login, in a running terminal: the local
// gateway announces build 150428, the installer lies on a loopback FTP
// server, and the offer and download dialogs are answered by the test. A
// declined offer reconnects the slot and no other slot is asked again; an
// accepted one leaves installer, backup and "Upgrade.bat" in the data folder
// with the terminal running and nothing started.
#include "support/LiveTerminal.h"
#include "support/UpdateSlots.h"
#include "support/UpdaterWidgets.h"
#include "tests/support/Screenshot.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "connection/UpdaterShell.h"
#include "connection/update/TerminalUpgrade.h"
#include "connection/update/UpgradeDlg.h"
#include "controls/HyperLink.h"
#include "platform/DataFolder.h"
#include "platform/Internet.h"
#include "session/RequestSocket.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/responders/FtpResponder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace updatetest;
using responders::CFtpResponder;
using responders::FtpScenario;

TEST(UpgradeTexts, ScriptStartsTheInstallerThenTheProgramUnderItsOwnName)
{
    const struct {
        const char* running;
        const char* script;
    } cases[] = {
        {"vormlink", "Upgrade.exe\r\ncopy Vormlink.exe vormlink\r\ndel Vormlink.exe\r\nvormlink\r\n"},
        {"VORMLINK.EXE", "Upgrade.exe\r\nVORMLINK.EXE\r\n"},
        {"Vormlink.exe", "Upgrade.exe\r\nVormlink.exe\r\n"},
        {"Vormlink.exe.old", "Upgrade.exe\r\ncopy Vormlink.exe Vormlink.exe.old\r\ndel Vormlink.exe\r\nVormlink.exe.old\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        EXPECT_EQ(UpgradeScriptText(QString::fromLatin1(c.running)), QString::fromLatin1(c.script));
    }
}

TEST(UpgradeTexts, InfoAddressGetsTheInstallerNameOnlyWhenItsFirstSeparatorEndsIt)
{
    const struct {
        const char* info;
        const char* address;
    } cases[] = {
        {"srv/", "srv/client_api"},
        {"  srv#  ", "srv#client_api"},
        {"/", "/client_api"},
        {"http://srv/info", "http://srv/info"},
        {"http://srv/", "http://srv/"},       // the first "/" comes early
        {"srv/news#", "srv/news#"},
        {"srv", "srv"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(UpgradeInfoAddress(QString::fromLatin1(c.info)), QString::fromLatin1(c.address));
    }
}

TEST(UpgradeTexts, OfferNamesBothBuildsInTheInterfaceLanguage)
{
    EXPECT_EQ(UpgradeProductName(), QStringLiteral("Vormlink Client"));
    const QString product = QStringLiteral("Vormlink %1 Client");
    EXPECT_EQ(UpgradeOfferText(QStringLiteral("ENU"), product, QStringLiteral("150427"), 150428),
              QStringLiteral("You are using terminal Vormlink %1 Client build 150427. \r\nA newer version of terminal "
                             "Vormlink %1 Client is available for download: build 150428. \r\n\r\nPlease click \"OK\" "
                             "to start upgrade, or click \"Cancel\" if you do not want to upgrade at this time."));
    const QString russian = UpgradeOfferText(QStringLiteral("RUS"), product, QStringLiteral("150427"), 150428);
    EXPECT_TRUE(russian.startsWith(QStringLiteral("Вы используете терминал Vormlink %1 Client выпуска 150427. \r\n")))
        << russian.toStdString();
    EXPECT_TRUE(russian.contains(QStringLiteral("выпуска 150428. \r\n\r\n")));
    EXPECT_TRUE(russian.endsWith(QStringLiteral("нажмите кнопку \"Отмена\".")));
}

namespace {

const QString kInstallerPath = QStringLiteral("/pub/terminal/client_api.exe");

// The application's updater with both upgrade dialogs answered as the test
// says; every offer and download is recorded.
class UpgradeShell : public CUpdaterShellDefaults {
public:
    explicit UpgradeShell(QString program) : m_program(std::move(program)) {}

    // The application's own answers.
    QWidget* MainWindow() const override { return m_pApplication->MainWindow(); }
    QString Language() const override { return m_pApplication->Language(); }
    QString ProgramPath() const override { return m_program; }
    void UpdatePrepared(const QString& script, const QString& backup) override { m_prepared << script << backup; }
    int RunModal(QDialog& dialog) override
    {
        if (auto* offer = dynamic_cast<CUpgradeDlg*>(&dialog)) {
            offer->show();
            m_offers << Ctl<QPlainTextEdit>(offer, CUpgradeDlg::IDC_MESSAGE)->toPlainText();
            const auto* link = Ctl<CHyperLink>(offer, CUpgradeDlg::IDC_LINK);
            m_links << (link->isVisible() ? link->GetURL() : QString());
            m_offerParent = offer->parentWidget();
            SaveScreenshot(offer, QStringLiteral("terminal_upgrade_offer"));
            QTest::mouseClick(Ctl<QPushButton>(offer, m_bAccept ? 1 : 2), Qt::LeftButton);
            return offer->result();
        }
        auto* download = dynamic_cast<CUpgradeProcessDlg*>(&dialog);
        if (!download)
            return QDialog::Rejected;
        ++m_nDownloads;
        download->SetFinishTimeout(5000);
        download->show();
        auto* ok = Ctl<QPushButton>(download, 1);
        // Loaded enables OK; a failure ends the log with its last line.
        PumpUntil([&] { return ok->isEnabled() || download->LogText().contains(QStringLiteral("Cancel")); });
        SaveScreenshot(download, ok->isEnabled() ? QStringLiteral("terminal_upgrade_download_loaded")
                                                 : QStringLiteral("terminal_upgrade_download_failed"));
        QTest::mouseClick(ok->isEnabled() ? ok : Ctl<QPushButton>(download, 2), Qt::LeftButton);
        return download->result();
    }

    IUpdaterShell* m_pApplication = nullptr;
    QString m_program;
    bool m_bAccept = false;
    QStringList m_offers, m_links, m_prepared;
    QWidget* m_offerParent = nullptr;
    int m_nDownloads = 0;
};

// A shell script: if anything ran the installer, the marker would exist.
QByteArray Installer(const QString& marker)
{
    return "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n" + QByteArray(64 * 1024, 'x');
}

class TerminalUpgradeTest : public LiveTerminalTest {
protected:
    void SetUp() override
    {
        LiveTerminalTest::SetUp();
        m_oldCurrent = QDir::currentPath();
        m_savedInternet = GetInternetSettings();
        InternetSettings s;
        s.connectTimeoutMs = 5000;
        s.dataTimeoutMs = 5000;
        SetInternetSettings(s);
        // One offer per process: each test is a fresh run.
        g_bUpgradeOffered = 0;
        m_shell.m_pApplication = &UpdaterShell();
        SetUpdaterShell(&m_shell);
    }
    void TearDown() override
    {
        LiveTerminalTest::TearDown();
        m_ftp.reset();
        SetInternetSettings(m_savedInternet);
        QDir::setCurrent(m_oldCurrent);
    }

    // Serves the installer (when there is one), lets the gateway offer build
    // 150428 from there to every login, and starts the terminal with the
    // logins of the first slots connecting at start.
    bool Start(const QByteArray& installer, const QStringList& logins)
    {
        FtpScenario ftp;
        ftp.password = QStringLiteral("upgrade");
        if (!installer.isNull())
            ftp.files.insert(kInstallerPath, installer);
        m_ftp = std::make_unique<CFtpResponder>(ftp);
        if (!m_ftp->Start())
            return false;
        gateway::Scenario scenario = gateway::Scenario::Demo();
        scenario.loginHeaders[QStringLiteral("UpgradeID")] = QStringLiteral("150428");
        scenario.loginHeaders[QStringLiteral("UpgradeLocation")] =
            QStringLiteral("ftp://127.0.0.1:%1/pub/terminal").arg(m_ftp->Port());
        scenario.loginHeaders[QStringLiteral("UpgradeLogin")] = QStringLiteral("upgrade");
        scenario.loginHeaders[QStringLiteral("UpgradePassword")] = QStringLiteral("upgrade");
        scenario.loginHeaders[QStringLiteral("UpgradeInfo")] = QStringLiteral(" www.example.com/ ");
        m_gate.ChangeScenario(scenario);
        return StartTerminal(logins, [](CProfile& p) {
            p.WriteProfileInt(QStringLiteral("Events"), QStringLiteral("MainTrans"), 1);
        });
    }

    bool Ready(int slot, int timeoutMs = testwait::kHangMs)
    {
        return PumpUntil([&] { return m_app->GetSlot(slot)->GetState() == SS_READY; }, timeoutMs);
    }
    QString Data(const QString& name) const { return QDir(AppDataFolder()).filePath(name); }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Accepts the offer and lets the download or the script fail: the line
    // logged, and the slot stays closed with the terminal running.
    void ExpectFailureLeavesTheSlotDisconnected(bool served, bool scriptBlocked, const QString& logged)
    {
        m_shell.m_bAccept = true;
        if (scriptBlocked) {
            ASSERT_TRUE(QDir().mkpath(Data(QStringLiteral("Upgrade.bat"))));
        }
        const size_t events = EventCount();
        ASSERT_TRUE(Start(served ? Installer(m_dir.filePath(QStringLiteral("ran"))) : QByteArray(),
                          {QStringLiteral("demo")}));
        ASSERT_TRUE(PumpUntil([&] { return EventsSince(events).contains(logged); }))
            << EventsSince(events).join(u'\n').toStdString();
        // The failure was logged inside the offer's handler, which has
        // returned: the slot is as it leaves it.
        PumpEvents();
        EXPECT_EQ(m_shell.m_nDownloads, 1);
        EXPECT_TRUE(m_shell.m_prepared.isEmpty());
        EXPECT_EQ(m_app->GetSlot(0)->GetState(), SS_DISCONNECTED);
        EXPECT_EQ(m_app->GetSlot(0)->Worker(), nullptr);
        EXPECT_EQ(m_app->GetSlot(0)->m_nOpenCount, 1) << "it is not reopened";
        EXPECT_TRUE(m_app->MainFrame()->isVisible());
    }

    QString m_oldCurrent;
    InternetSettings m_savedInternet;
    std::unique_ptr<CFtpResponder> m_ftp;
    UpgradeShell m_shell{ProgramPath()};
};

} // namespace

TEST_F(TerminalUpgradeTest, DeclinedOfferReconnectsTheSlotAndNoOtherSlotIsAsked)
{
    m_shell.m_bAccept = false;
    ASSERT_TRUE(Start(Installer(m_dir.filePath(QStringLiteral("ran"))),
                      {QStringLiteral("demo"), QStringLiteral("trader2")}));

    ASSERT_TRUE(PumpUntil([&] { return !m_shell.m_offers.isEmpty(); })) << "no offer was made";
    EXPECT_TRUE(m_shell.m_offers[0].startsWith(
        QStringLiteral("You are using terminal Vormlink Client build 150427. \nA newer version of terminal Vormlink Client "
                       "is available for download: build 150428. \n")))
        << m_shell.m_offers[0].toStdString();
    EXPECT_EQ(m_shell.m_links.value(0), QStringLiteral("http://www.example.com/client_api"));
    EXPECT_EQ(m_shell.m_offerParent, m_app->MainFrame());

    // Both slots get to work: the declined one logs in again, unasked.
    ASSERT_TRUE(Ready(0));
    ASSERT_TRUE(Ready(1));
    // The slot asked was closed and opened again; the other opened once.
    const int asked = m_app->GetSlot(0)->m_nOpenCount == 2 ? 0 : 1;
    EXPECT_EQ(m_app->GetSlot(asked)->m_nOpenCount, 2);
    EXPECT_EQ(m_app->GetSlot(1 - asked)->m_nOpenCount, 1);
    // Each slot posted its notice of a newer build while it logged in, before
    // it was ready: what is still queued is handled here.
    PumpEvents();
    EXPECT_EQ(m_shell.m_offers.size(), 1);
    EXPECT_EQ(m_shell.m_nDownloads, 0);
    EXPECT_TRUE(m_ftp->Commands().isEmpty()) << "nothing is downloaded";
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Upgrade.exe"))));
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Upgrade.bat"))));
}

TEST_F(TerminalUpgradeTest, AcceptedOfferLeavesInstallerBackupAndScriptAndKeepsTheTerminalRunning)
{
    m_shell.m_bAccept = true;
    const QString marker = m_dir.filePath(QStringLiteral("ran"));
    const QByteArray installer = Installer(marker);
    ASSERT_TRUE(Start(installer, {QStringLiteral("demo")}));

    ASSERT_TRUE(PumpUntil([&] { return !m_shell.m_prepared.isEmpty(); })) << "nothing was prepared";
    EXPECT_EQ(m_shell.m_nDownloads, 1);
    EXPECT_TRUE(m_ftp->Commands().contains(QStringLiteral("RETR ") + kInstallerPath));
    EXPECT_EQ(m_shell.m_prepared,
              (QStringList{Data(QStringLiteral("Upgrade.bat")), Data(QStringLiteral("backup"))}));

    EXPECT_TRUE(Read(Data(QStringLiteral("Upgrade.exe"))) == installer) << "the installer is the one served";
    EXPECT_FALSE(QFileInfo(Data(QStringLiteral("Upgrade.exe"))).permissions() & QFileDevice::ExeUser);
    EXPECT_EQ(Read(Data(QStringLiteral("backup/vormlink"))), QByteArray("program"));
    EXPECT_EQ(Read(Data(QStringLiteral("Upgrade.bat"))),
              QByteArray("Upgrade.exe\r\ncopy Vormlink.exe vormlink\r\ndel Vormlink.exe\r\nvormlink\r\n"));

    // The terminal goes on: the slot logs in again and nothing is pending
    // for the exit.
    ASSERT_TRUE(Ready(0));
    EXPECT_TRUE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(m_app->m_bUpdate, 0);
    EXPECT_EQ(m_shell.m_offers.size(), 1);
    m_app->MainFrame()->DisconnectAll();
    PumpUntil([this] { return !m_app->GetSlot(0)->Worker(); });
    m_app->ExitInstance();
    m_app.reset();
    EXPECT_FALSE(QFile::exists(marker)) << "the installer was run";
}

TEST_F(TerminalUpgradeTest, FailedDownloadLeavesTheSlotDisconnected)
{
    ExpectFailureLeavesTheSlotDisconnected(false, false, QStringLiteral("0: **Error** Loading from FTP failed."));
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Upgrade.exe"))));
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Upgrade.bat"))));
}

TEST_F(TerminalUpgradeTest, UnwritableScriptIsLoggedAndLeavesTheSlotDisconnected)
{
    ExpectFailureLeavesTheSlotDisconnected(true, true, QStringLiteral("0: **Error** Could not create Upgrade.bat file"));
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("backup/vormlink"))));
}
