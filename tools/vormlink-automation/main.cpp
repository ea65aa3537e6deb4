// vormlink-automation: talks to a running terminal (or has the bus start one)
// through its automation server.
#include "tools/vormlink-automation/AutomationClient.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Ctrl+C and SIGTERM reach the event loop through this pipe: a signal
// handler may only write a byte, the loop then ends the client's wait.
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// A second signal while the client winds down ends the program at once
// (the handlers reset themselves).
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormlink-automation"));
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&stop] {
        stop.setEnabled(false);
        // Ends the client's wait whether or not an event loop runs now.
        RequestAutomationClientStop();
    });
    CatchStopSignals();
    return RunAutomationClient(QCoreApplication::arguments().mid(1), stdout, stderr);
}
