#pragma once
// A peer that sends the input and hangs up: the other end of a socket pair,
// for the targets whose reader takes its bytes from a socket.
#include <QByteArray>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// The reading end of a socket pair whose other end has sent the bytes and
// closed; -1 when no pair can be made. Inputs are small enough for the
// pair's buffer: they are written whole, ahead of the reads, by the one
// thread of the target.
inline int SendingPeer(const QByteArray& bytes)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const int peer = pair[1];
    ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(peer, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(peer, SHUT_WR);
    ::close(peer);
    return pair[0];
}

} // namespace fuzz
