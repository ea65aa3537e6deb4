#pragma once
// A gateway reply as the wire client receives it: the bytes come from the
// other end of a socket pair, which then hangs up.
#include "session/GatewayClient.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// Sends the bytes on the socket until they are sent or the socket refuses more.
inline void SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
}

// Hands the bytes to the client's socket as a peer that then hangs up.
// False when no socket pair can be made (then the input is not tried).
inline bool ServeReply(CGatewayClient& client, const QByteArray& bytes)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Inputs are small enough for the pair's buffer: written whole, ahead of
    // the reads, by this one thread.
    const int peer = pair[1];
    ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
    SendAll(peer, bytes);
    ::shutdown(peer, SHUT_WR);
    ::close(peer);
    return client.Socket().Attach(pair[0]);
}

} // namespace fuzz
