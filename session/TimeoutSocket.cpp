/*
 * Makes connect, send and receive on a non-blocking IPv4 TCP descriptor behave like blocking calls
 * that can be timed out or cancelled. Each tries its system call first and turns to WaitFor only
 * when that call would block. WaitFor then polls the socket beside an eventfd and applies two
 * independent deadlines, one movable per call and one for stopping. Failures of these calls leave
 * an errno value in m_lastError. The eventfd belongs to the object, not to the connection, so a
 * cancel outlasts Close and a new Create until ResetCancel drains it.
 */
#include "session/TimeoutSocket.h"

#include "platform/Clock.h"
#include "platform/TickCount.h"

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

CTimeoutSocket::CTimeoutSocket()
{
    // The counter starts at 0, meaning not cancelled. If eventfd fails the descriptor is negative,
    // and the other methods test for that and work without cancellation.
    m_cancelFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CTimeoutSocket::~CTimeoutSocket()
{
    Close();
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

bool CTimeoutSocket::Create(int localPort)
{
    // Drops any earlier descriptor first, since overwriting m_fd would leak it.
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_lastError = errno;
        return false;
    }
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Without a bind the system picks the local port when the socket connects.
    if (localPort > 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(static_cast<uint16_t>(localPort));
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            m_lastError = errno;
            Close();
            return false;
        }
    }
    return true;
}

bool CTimeoutSocket::Connect(const QString& host, int port)
{
    if (m_fd < 0 && !Create(0))
        return false;
    if (port <= 0 || port > 65535) {
        m_lastError = EINVAL;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed().toLatin1();
    if (name.isEmpty() || ::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found) {
        m_lastError = EHOSTUNREACH;
        return false;
    }
    sockaddr_in remote{};
    // The AF_INET hint makes the first result a sockaddr_in. Its port is unset because no service
    // was passed to getaddrinfo, so it is filled in below.
    std::memcpy(&remote, found->ai_addr, sizeof remote);
    ::freeaddrinfo(found);
    remote.sin_port = htons(static_cast<uint16_t>(port));

    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0)
        return true;
    if (errno != EINPROGRESS) {
        m_lastError = errno;
        return false;
    }
    if (!WaitFor(POLLOUT))
        return false;
    // POLLOUT also fires when a pending connect has failed, so only SO_ERROR tells a made
    // connection from a refused one.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0) {
        m_lastError = error;
        return false;
    }
    return true;
}

bool CTimeoutSocket::Attach(int fd)
{
    Close();
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        // On failure m_fd stays -1, so the descriptor still belongs to the caller and Close will
        // not touch it.
        m_lastError = fd >= 0 ? errno : EBADF;
        return false;
    }
    m_fd = fd;
    return true;
}

int64_t CTimeoutSocket::Send(const char* data, int64_t count)
{
    if (m_fd < 0) {
        m_lastError = ENOTCONN;
        return -1;
    }
    for (;;) {
        const ssize_t sent = ::send(m_fd, data, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lastError = errno;
            return -1;
        }
        // Readiness is only a hint, so the loop sends again and may come back here. The deadlines
        // are absolute, so repeated waits do not lengthen the limit.
        if (!WaitFor(POLLOUT))
            return -1;
    }
}

int64_t CTimeoutSocket::Receive(char* data, int64_t count)
{
    if (m_fd < 0) {
        m_lastError = ENOTCONN;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::recv(m_fd, data, static_cast<size_t>(count), 0);
        // A result of 0 is the peer's orderly end of stream and is passed on as it is, not
        // retried.
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lastError = errno;
            return -1;
        }
        if (!WaitFor(POLLIN))
            return -1;
    }
}

bool CTimeoutSocket::HasPendingData() const
{
    if (m_fd < 0)
        return false;
    char probe;
    // The peek leaves the byte in the queue. A closed peer (0) and an error (-1) both count as no
    // data.
    const ssize_t got = ::recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0;
}

void CTimeoutSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CTimeoutSocket::SetTimeout(int milliseconds)
{
    // Zero or a negative time removes the current limit, because a deadline of 0 is the mark for
    // none.
    if (milliseconds <= 0) {
        m_deadline = 0;
        return false;
    }
    const uint64_t now = m_pClock ? m_pClock->NowMs() : GetTickCount64();
    m_deadline = static_cast<int64_t>(now) + milliseconds;
    return true;
}

void CTimeoutSocket::KillTimeout()
{
    m_deadline = 0;
}

void CTimeoutSocket::SetStopDeadline(int milliseconds)
{
    // Measured in real ticks even when a simulated clock is set, so a clock that stands still
    // cannot hold up a stop.
    m_stopDeadline = milliseconds > 0 ? static_cast<int64_t>(GetTickCount64()) + milliseconds : 0;
}

void CTimeoutSocket::Cancel()
{
    if (m_cancelFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_cancelFd, &one, sizeof one);
    }
}

void CTimeoutSocket::ResetCancel()
{
    if (m_cancelFd >= 0) {
        uint64_t value;
        // One read sets the counter back to 0 however many times Cancel wrote to it. With nothing
        // pending, the non-blocking descriptor makes it return at once.
        [[maybe_unused]] const ssize_t n = ::read(m_cancelFd, &value, sizeof value);
    }
}

bool CTimeoutSocket::IsCancelled() const
{
    if (m_cancelFd < 0)
        return false;
    pollfd p{m_cancelFd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool CTimeoutSocket::Sleep(int milliseconds) const
{
    if (milliseconds <= 0)
        return !IsCancelled();
    if (m_cancelFd < 0) {
        ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
        return true;
    }
    // The end is fixed once, so a poll interrupted by a signal resumes with what is left instead
    // of the full time.
    const int64_t end = static_cast<int64_t>(GetTickCount64()) + milliseconds;
    for (;;) {
        const int64_t left = end - static_cast<int64_t>(GetTickCount64());
        if (left <= 0)
            return true;
        pollfd p{m_cancelFd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0)
            return false;
        if (r < 0 && errno != EINTR)
            return true;
    }
}

bool CTimeoutSocket::GetPeerName(QString& address, int& port, uint32_t* addressNumber) const
{
    if (m_fd < 0)
        return false;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // One end of a Unix socket pair given to Attach is connected but has no IPv4 peer, so the
    // family check makes it return false.
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    address = QString::fromLatin1(text);
    port = ntohs(peer.sin_port);
    if (addressNumber)
        *addressNumber = ntohl(peer.sin_addr.s_addr);
    return true;
}

bool CTimeoutSocket::WaitFor(short events)
{
    // A simulated clock moves without waking poll(): its deadline is looked
    // at again every slice.
    constexpr int kClockSliceMs = 20;
    for (;;) {
        int wait = -1;
        // The deadline is loaded afresh on each pass, so a change made during a wait counts once
        // poll returns. It is checked before polling, so a passed limit fails even if the socket
        // is ready.
        if (const int64_t deadline = m_deadline.load(); deadline != 0) {
            const uint64_t now = m_pClock ? m_pClock->NowMs() : GetTickCount64();
            const int64_t left = deadline - static_cast<int64_t>(now);
            if (left <= 0) {
                m_lastError = ETIMEDOUT;
                return false;
            }
            wait = m_pClock ? kClockSliceMs : static_cast<int>(std::min<int64_t>(left, 0x7FFFFFFF));
        }
        if (m_stopDeadline != 0) {
            const int64_t left = m_stopDeadline - static_cast<int64_t>(GetTickCount64());
            if (left <= 0) {
                m_lastError = ETIMEDOUT;
                return false;
            }
            // The nearer limit sets the wait: with 5000 ms left on the call and 300 ms on the
            // stop, poll gets 300. A negative wait means no call limit was set.
            wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
        }
        pollfd p[2] = {{m_fd, events, 0}, {m_cancelFd, POLLIN, 0}};
        const int r = ::poll(p, m_cancelFd >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        if (r == 0)
            continue;   // the deadline checks above end the wait
        // Tested before the socket's own events, so a cancel wins when both are signalled.
        if (m_cancelFd >= 0 && (p[1].revents & POLLIN)) {
            m_lastError = ECANCELED;
            return false;
        }
        if (p[0].revents)
            return true;   // ready, or an error the next call reports
    }
}
