/*
 * Runs a complete terminal inside a test process, with its profile and data folder in a temporary
 * directory. SetUp redirects the environment and the message boxes, Prepare writes the profile,
 * Start builds the application, and Stop or TearDown shuts it down. The order matters, because the
 * application is built on a profile that must already be on disk. The gateway variant adds a local
 * server, which starts before the terminal and stops after it.
 */
#include "ShellFixture.h"

#include "app/AppMessageBox.h"
#include "app/ShellUtilities.h"
#include "controls/LoopGuard.h"
#include "platform/DataFolder.h"

#include <QApplication>
#include <QMdiArea>
#include <QVBoxLayout>

void EnsureApplication()
{
    // A process can have only one application object, so later suites reuse the first.
    if (QCoreApplication::instance())
        return;
    // Qt keeps referring to argc and argv for as long as the application lives, so they must be
    // static.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    // Read when the application is constructed, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new CGuardedApplication(argc, argv);
    // Tests close their last window and go on; without this the application would be told to quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

void PumpEvents()
{
    testwait::RunPending();
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return testwait::Until(condition, timeoutMs);
}

int CFakeTableFrame::s_nOpened = 0;

CFakeTableFrame::CFakeTableFrame(int slot, const PendingWindowParams& params, QMdiArea* area)
    : CChildFrameBase(slot, params)
{
    auto* label = new QLabel(QStringLiteral("%1 of slot %2").arg(params.kind).arg(slot));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    setWidget(label);
    setWindowTitle(params.kind);
    area->addSubWindow(this);
    resize(360, 220);
    ++s_nOpened;
}

void RegisterFakeTableWindows()
{
    RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
        return new CFakeTableFrame(slot, params, area);
    });
}

void CShellFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_oldDataDir = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, m_dir.filePath(QStringLiteral("data")).toUtf8());
    m_profilePath = m_dir.filePath(QStringLiteral("config/Vormlink.ini"));
    m_options.profilePath = m_profilePath;
    m_options.programName = QStringLiteral("apptest");
    m_options.screen = QRect(0, 0, 1200, 900);
    m_options.libraryFolders = QStringList{m_dir.filePath(QStringLiteral("program"))};
    // Both handlers capture the fixture, so TearDown has to remove them before it is destroyed.
    SetAppBoxHandler([this](QWidget*, const AppBox& box) {
        m_boxes << box.caption + u'|' + box.text;
        return m_nBoxAnswer;
    });
    SetUrlOpener([this](const QString& address) {
        m_opened << address;
        return true;
    });
}

void CShellFixture::TearDown()
{
    // Covers tests that end without calling Stop, including those cut short by a failed assertion.
    if (m_app && !m_bStopped) {
        if (m_app->MainFrame())
            m_app->MainFrame()->DisconnectAll();
        m_app->ExitInstance();
    }
    // Destroyed before the handlers are removed, so a box shown during destruction is still
    // recorded.
    m_app.reset();
    SetAppBoxHandler({});
    SetUrlOpener({});
    if (m_oldDataDir.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, m_oldDataDir);
}

void CShellFixture::Prepare(const std::function<void(CProfile&)>& write)
{
    CProfile profile(m_profilePath);
    write(profile);
    profile.Flush();
}

bool CShellFixture::Start()
{
    m_app = std::make_unique<CVormlinkApp>(m_options);
    // The application is kept even when start-up fails, so TearDown still runs its shutdown.
    return m_app->InitInstance();
}

void CShellFixture::Stop()
{
    if (CMainFrame* frame = m_app->MainFrame()) {
        bool closed = false;
        QObject::connect(frame, &CMainFrame::Closed, [&closed] { closed = true; });
        // Closing may finish only after further events, so the shutdown below waits for the Closed
        // signal.
        frame->close();
        EXPECT_TRUE(PumpUntil([&] { return closed; })) << "the frame did not close";
    }
    m_app->ExitInstance();
    m_bStopped = true;
}

std::unique_ptr<CProfile> CShellFixture::ReadProfile() const
{
    return std::make_unique<CProfile>(m_profilePath);
}

void CShellGatewayFixture::SetUp()
{
    CShellFixture::SetUp();
    QString error;
    // Port 0 lets the system pick a free port; PrepareSlots asks for the number afterwards.
    ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    RegisterFakeTableWindows();
    SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
        values.password = values.login;
        return true;
    });
}

void CShellGatewayFixture::TearDown()
{
    // The shell goes first, so that it disconnects while the gateway is still running.
    CShellFixture::TearDown();
    SetConnectDialogHook({});
    m_gate.Stop();
}

void CShellGatewayFixture::PrepareSlots(const std::vector<std::pair<int, QString>>& logins)
{
    const int port = m_gate.Port();
    Prepare([&logins, port](CProfile& p) {
        for (const auto& [slot, login] : logins) {
            // The slot number is padded to two digits: slot 3 gives "Initialization\03".
            const QString section = QStringLiteral("Initialization\\%1").arg(slot, 2, 10, QLatin1Char('0'));
            p.WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
            p.WriteProfileInt(section, QStringLiteral("RemotePort"), port);
            p.WriteProfileString(section, QStringLiteral("Login"), login);
            p.WriteProfileInt(section, QStringLiteral("ShowConnectBox"), 1);
        }
        p.WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("Zoomed"), 0);
    });
}
