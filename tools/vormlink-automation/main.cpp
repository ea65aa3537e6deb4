// vormlink-automation: talks to a running terminal (or has the bus start one)
// through its automation server.
#include "tools/vormlink-automation/AutomationClient.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormlink-automation"));
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return RunAutomationClient(QCoreApplication::arguments().mid(1), stdout, stderr);
}
