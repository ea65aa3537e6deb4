// vormlink: the terminal.
#include "app/ExitRequests.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/LoopGuard.h"
#include "core/Version.h"
#include "platform/HeapSettings.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kHelpText[] =
    "Usage: vormlink [--automation | --register | --unregister]\n"
    "\n"
    "Vormlink, a trading terminal: connects to the gateways of an exchange trading\n"
    "system, shows the exchange's tables as they change, enters orders and draws\n"
    "charts. While it runs it offers its slots, tables and transactions to other\n"
    "programs on the session bus as org.vormlink.Terminal.\n"
    "\n"
    "Options:\n"
    "  --automation   Started by the session bus for an automation client: the\n"
    "                 slots are left to the client (none connects at start, no\n"
    "                 error box shows), and the terminal ends if it cannot take\n"
    "                 its name on the bus.\n"
    "  --register     Write the session bus's activation file for this program\n"
    "                 ($XDG_DATA_HOME/dbus-1/services/org.vormlink.Terminal.service)\n"
    "                 and end.\n"
    "  --unregister   Remove that activation file and end.\n"
    "  -h, --help     Show this help and end.\n"
    "  --version      Show the version and end.\n"
    "\n"
    "The switches may also be written -name or /name, in any case: -Embedding is\n"
    "--automation, /Regserver --register and /Unregserver --unregister.\n"
    "\n"
    "Environment:\n"
    "  VORMLINK_DATA_DIR   The data folder (client log, table caches, downloads);\n"
    "                      without it ~/.local/share/Brenvik Software/Vormlink.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Brenvik Software/vormlink 2.0/Vormlink.ini\n"
    "                      The settings.\n";

// --help and --version answer without a display: they are looked for before
// the application object, which needs one.
bool AnswerInformationSwitch(int argc, char* argv[], int& exitCode)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelpText, stdout);
            exitCode = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vormlink %s\n", FileVersionText);
            exitCode = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    int answered = 0;
    if (AnswerInformationSwitch(argc, argv, answered))
        return answered;

    UseFixedHeapThresholds();
    CGuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vormlink"));
    // The desktop entry and the bus name share the application's id, so that
    // the desktop matches the windows to the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vormlink.Terminal"));
    // The frame decides when the terminal ends: closing takes two rounds
    // while slots are connected.
    QApplication::setQuitOnLastWindowClosed(false);

    AppStartOptions options;
    options.arguments = QApplication::arguments().mid(1);
    CVormlinkApp app(options);
    int result = 1;
    if (app.InitInstance()) {
        QObject::connect(app.MainFrame(), &CMainFrame::Closed, &application, &QApplication::quit, Qt::QueuedConnection);
        // SIGTERM, SIGINT and the session manager's quit end it the same way.
        CExitRequests exitRequests(app);
        result = QApplication::exec();
    }
    const int exitCode = app.ExitInstance();
    return result != 0 ? result : exitCode;
}
