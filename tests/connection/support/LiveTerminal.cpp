/*
 * Runs a whole terminal against a local gateway so that a test can drive a real login unattended.
 * SetUp prepares the folders, the environment and the hooks that answer dialogs. StartTerminal
 * then starts the gateway, writes a profile pointing at it and creates the application, and
 * TearDown ends them again.
 */
#include "support/LiveTerminal.h"

#include "support/UpdaterWidgets.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/ShellRegistry.h"
#include "connection/ConnectionDialogs.h"
#include "connection/UpdaterShell.h"
#include "platform/DataFolder.h"
#include "session/RequestSocket.h"
#include "tests/support/TerminalShutdown.h"

#include <QDir>
#include <QFile>

namespace updatetest {

void LiveTerminalTest::SetUp()
{
    EnsureWidgets();
    ASSERT_TRUE(m_dir.isValid());
    m_oldDataDir = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, m_dir.filePath(QStringLiteral("data")).toUtf8());
    QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
    QFile program(ProgramPath());
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("program");
    program.close();
    RegisterConnectionWindows();
    // Each box is answered at once with 1, so none waits for a click.
    SetAppBoxHandler([this](QWidget*, const AppBox& box) {
        m_boxes << box.caption + u'|' + box.text;
        return 1;
    });
    SetConnectDialogHook([](QWidget*, int, ConnectDialogValues& values) {
        values.password = values.login;
        return true;
    });
}

void LiveTerminalTest::TearDown()
{
    // The terminal disconnects while the gateway still runs, and the hooks go only after it, since
    // the box handler uses this fixture.
    if (m_app) {
        DisconnectAndExit(*m_app, PumpUntil);
        m_app.reset();
    }
    m_gate.Stop();
    SetUpdaterShell(nullptr);
    SetConnectDialogHook({});
    SetAppBoxHandler({});
    // qgetenv is also empty for an unset variable, so one that was set but empty ends up unset.
    if (m_oldDataDir.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, m_oldDataDir);
}

bool LiveTerminalTest::StartTerminal(const QStringList& logins, const std::function<void(CProfile&)>& write)
{
    QString error;
    if (!m_gate.Start(0, QStringLiteral("127.0.0.1"), &error))
        return false;
    const QString profilePath = m_dir.filePath(QStringLiteral("config/Vormlink.ini"));
    {
        // The block ends this profile object before the application opens the same path.
        CProfile p(profilePath);
        for (int i = 0; i < logins.size(); ++i) {
            // Padded to two digits: i = 3 gives "03".
            const QString section = QStringLiteral("Initialization\\%1").arg(i, 2, 10, QChar(u'0'));
            p.WriteProfileString(section, QStringLiteral("RemoteServer"), QStringLiteral("127.0.0.1"));
            p.WriteProfileInt(section, QStringLiteral("RemotePort"), m_gate.Port());
            p.WriteProfileString(section, QStringLiteral("Login"), logins[i]);
            p.WriteProfileInt(section, QStringLiteral("ShowConnectBox"), 1);
        }
        if (write)
            write(p);
        p.Flush();
    }
    AppStartOptions options;
    options.profilePath = profilePath;
    options.programName = QStringLiteral("updatetest");
    options.screen = QRect(0, 0, 1200, 900);
    options.libraryFolders = QStringList{m_dir.filePath(QStringLiteral("program"))};
    m_app = std::make_unique<CVormlinkApp>(options);
    return m_app->InitInstance();
}

} // namespace updatetest
