#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The pipe the handler writes the signal's number to; -1 while none.
std::atomic<int> g_writeFd{-1};
int g_readFd = -1;

extern "C" void OnTerminationSignal(int number)
{
    const int saved = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onRequest)
    : m_onRequest(std::move(onRequest))
{
    int fds[2];
    if (g_writeFd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readFd = fds[0];
    g_writeFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(g_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        while (::read(g_readFd, &byte, 1) == 1) {
            if (m_onRequest)
                m_onRequest(int(byte));
        }
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks; the handling goes back to the default at once,
    // so that a second one ends a program whose exit hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    m_bInstalled = true;
}

CTerminationSignals::~CTerminationSignals()
{
    if (!m_bInstalled)
        return;
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    m_notifier.reset();
    const int writeFd = g_writeFd.exchange(-1);
    ::close(writeFd);
    ::close(g_readFd);
    g_readFd = -1;
}
