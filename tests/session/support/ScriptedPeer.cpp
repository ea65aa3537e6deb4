#include "support/ScriptedPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Polls in slices of 50 ms, so a raised stop flag ends the wait even when the client sends
// nothing. False means that the client closed, recv failed or the stop came before the count was
// reached; part of the data may be consumed by then.
bool ReadExact(int fd, char* data, size_t count, const std::atomic<bool>& stop)
{
    size_t got = 0;
    while (got < count && !stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, data + got, count - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return got == count;
}

} // namespace

int ListenOnLoopback(int& port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 from the value initialisation, so bind picks a free one and getsockname
    // reads it back.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::listen(fd, backlog);
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    port = ntohs(local.sin_port);
    return fd;
}

CScriptedPeer::CScriptedPeer(QList<PeerStep> steps)
    : m_steps(std::move(steps))
{
    m_listenFd = ListenOnLoopback(m_port);
    m_thread = std::thread([this] { Run(); });
}

CScriptedPeer::~CScriptedPeer()
{
    m_stop = true;
    // Run polls m_listenFd until it has a client, so the descriptor is closed only after the join.
    m_thread.join();
    ::close(m_listenFd);
}

CRefusingPort::CRefusingPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

CRefusingPort::~CRefusingPort()
{
    ::close(m_fd);
}

QList<QByteArray> CScriptedPeer::Requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

void CScriptedPeer::Run()
{
    int fd = -1;
    while (!m_stop.load() && fd < 0) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            fd = ::accept(m_listenFd, nullptr, nullptr);
    }
    if (fd < 0)
        return;
    // Without this, small segments could be merged while an acknowledgement is outstanding, and
    // the client would not see the split the step asks for.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (const PeerStep& step : m_steps) {
        char header[8];
        if (!ReadExact(fd, header, 8, m_stop))
            break;
        uint32_t length;
        std::memcpy(&length, header, 4);
        // The length counts the 8 header bytes too, so a smaller value would make length - 8 wrap
        // around. The upper bound of 2^28 bytes keeps a garbled word from causing a huge
        // allocation.
        if (length < 8 || length > (1u << 28))
            break;
        QByteArray message(qsizetype(length), '\0');
        std::memcpy(message.data(), header, 8);
        if (!ReadExact(fd, message.data() + 8, length - 8, m_stop))
            break;
        {
            // Stored before the answer goes out, so a test that has seen the reply also finds its
            // request.
            std::lock_guard guard(m_lock);
            m_requests.append(message);
        }
        if (step.close) {
            ::close(fd);
            return;
        }
        if (step.silent)
            continue;
        // A reply of 10 bytes with segment 4 goes out as 4, 4 and 2 bytes; with segment 0 it goes
        // out in one write.
        const qsizetype segment = step.segment > 0 ? step.segment : step.reply.size();
        for (qsizetype at = 0; at < step.reply.size() && !m_stop.load(); at += segment) {
            ::send(fd, step.reply.constData() + at, size_t(std::min(segment, step.reply.size() - at)), MSG_NOSIGNAL);
            if (step.segment > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Hold the connection open until the test ends, so that a silent step
    // stays silent rather than looking like a close.
    while (!m_stop.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
}

CReplyBytes& CReplyBytes::U32(uint32_t v)
{
    // Least significant byte first on any host: 0x01020304 is appended as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        m_bytes.append(char((v >> (8 * i)) & 0xFF));
    return *this;
}

CReplyBytes& CReplyBytes::I64(int64_t v)
{
    // Split as unsigned, low half first: -2 becomes FE followed by seven FF bytes.
    const auto u = uint64_t(v);
    U32(uint32_t(u & 0xFFFFFFFFu));
    return U32(uint32_t(u >> 32));
}

CReplyBytes& CReplyBytes::U16(uint16_t v)
{
    m_bytes.append(char(v & 0xFF));
    m_bytes.append(char(v >> 8));
    return *this;
}

CReplyBytes& CReplyBytes::Byte(uint8_t v)
{
    m_bytes.append(char(v));
    return *this;
}

CReplyBytes& CReplyBytes::Raw(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

CReplyBytes& CReplyBytes::Str(const QByteArray& bytes)
{
    Byte(uint8_t(bytes.size()));
    return Raw(bytes);
}

QByteArray CReplyBytes::Message() const
{
    // The length overwrites the four zero bytes m_bytes starts with, so it counts itself: a single
    // U32 gives a message of length 8. Working on a copy leaves the builder free to be extended
    // and asked again.
    QByteArray out = m_bytes;
    const auto n = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = char((n >> (8 * i)) & 0xFF);
    return out;
}
