/*
 * One thread accepts loopback connections; for each it dials the gateway and starts a thread that
 * relays between the two sockets. Requests go through as raw chunks, while replies are cut into
 * whole messages so that their code can be read, out of a zlib stream if need be. An atomic flag
 * shared by the links picks the next refresh reply to drop, which ends that link alone. The
 * threads poll a stop flag, and the destructor joins them before it closes their sockets.
 */
#include "support/LossyProxy.h"

#include "session/WireFormat.h"
#include "support/ScriptedPeer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

// Relay only shuts these sockets down. They are closed in the destructor after the join, so a
// descriptor number can't be reused while the link's thread still works with it.
struct CLossyProxy::Link {
    int client = -1;
    int gateway = -1;
    std::thread thread;
};

namespace {

// Bounds each poll, so that an idle thread looks at m_stop again after at most about 50 ms.
constexpr int kSliceMs = 50;

bool SendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        // With MSG_NOSIGNAL, writing to a closed connection fails with an error; a SIGPIPE would
        // by default end the whole test process.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The code of a whole reply message: at offset 8, or the first two bytes of
// a compressed reply's stream.
uint16_t ReplyCode(const QByteArray& message)
{
    if (message.size() < 10)
        return 0;
    const uint32_t flags = Wire::LoadUInt32(message.constData() + 4);
    // The low byte comes first: 0x34 at offset 8 and 0x12 at offset 9 give 0x1234.
    if (!(flags & Wire::kFlagCompressedReply))
        return uint16_t(uint8_t(message[8]) | (uint8_t(message[9]) << 8));
    // The stream starts at offset 12, so 13 bytes are the least that give inflate any input.
    if (message.size() < 13)
        return 0;
    unsigned char out[2] = {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData() + 12));
    stream.avail_in = uInt(message.size() - 12);
    stream.next_out = out;
    stream.avail_out = sizeof out;
    // The two-byte output stops inflate right after the code. Its result isn't needed: a full
    // buffer shows that both bytes came out.
    inflate(&stream, Z_SYNC_FLUSH);
    const bool whole = stream.avail_out == 0;
    inflateEnd(&stream);
    return whole ? uint16_t(out[0] | (out[1] << 8)) : 0;
}

bool IsRefreshReply(uint16_t code)
{
    return Wire::IsRefreshCode(code) || code == Wire::kChainedRefresh;
}

} // namespace

CLossyProxy::CLossyProxy(int gatewayPort)
    : m_gatewayPort(gatewayPort)
{
    m_listenFd = ListenOnLoopback(m_port, 8);
    m_acceptThread = std::thread([this] { Accept(); });
}

CLossyProxy::~CLossyProxy()
{
    m_stop = true;
    // The accept thread is joined first, so no link can be added while the list is walked below.
    // Relay never takes m_linksLock, so joining under it can't deadlock.
    m_acceptThread.join();
    ::close(m_listenFd);
    std::lock_guard guard(m_linksLock);
    for (auto& link : m_links) {
        link->thread.join();
        ::close(link->client);
        ::close(link->gateway);
    }
}

void CLossyProxy::Accept()
{
    while (!m_stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int gateway = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(uint16_t(m_gatewayPort));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(gateway, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            ::close(gateway);
            ::close(client);
            continue;
        }
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(gateway, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto link = std::make_unique<Link>();
        link->client = client;
        link->gateway = gateway;
        Link* raw = link.get();
        std::lock_guard guard(m_linksLock);
        m_links.push_back(std::move(link));
        // The raw pointer stays valid because the list owns the Link until the destructor has
        // joined this thread.
        raw->thread = std::thread([this, raw] { Relay(raw); });
    }
}

// Requests pass as they come; replies are gathered whole, so that the one
// to lose is known by its code before any of it reaches the client.
void CLossyProxy::Relay(Link* link)
{
    QByteArray replies;
    char buffer[65536];
    while (!m_stop.load()) {
        pollfd p[2] = {{link->client, POLLIN, 0}, {link->gateway, POLLIN, 0}};
        const int r = ::poll(p, 2, kSliceMs);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        // A hangup or error also leads to recv, whose zero or negative result then ends the link.
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(link->client, buffer, sizeof buffer, 0);
            if (n <= 0 || !SendAll(link->gateway, buffer, n))
                break;
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(link->gateway, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            replies.append(buffer, qsizetype(n));
        }
        bool lose = false;
        while (replies.size() >= 4) {
            const uint32_t length = Wire::LoadUInt32(replies.constData());
            // The length counts the whole message, its own four bytes included: at length 20 with
            // 15 bytes gathered, the rest waits for a later recv.
            if (length < 8 || replies.size() < qsizetype(length))
                break;
            const QByteArray message = replies.left(qsizetype(length));
            replies.remove(0, qsizetype(length));
            // The order matters: the exchange runs only for a refresh reply, so other replies
            // leave the flag set, and of several links that see one at once only one takes it.
            if (IsRefreshReply(ReplyCode(message)) && m_loseNext.exchange(false)) {
                lose = true;
                break;
            }
            if (!SendAll(link->client, message.constData(), message.size()))
                break;
        }
        if (lose) {
            // Counted before the shutdown, so a client that sees its connection end finds the loss
            // already in Lost().
            m_lost.fetch_add(1);
            break;
        }
    }
    ::shutdown(link->client, SHUT_RDWR);
    ::shutdown(link->gateway, SHUT_RDWR);
}
