// vormlink: the terminal.
#include "app/ExitRequests.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vormlink"));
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
