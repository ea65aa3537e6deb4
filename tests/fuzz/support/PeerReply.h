#pragma once
// A reply as a client receives it from a socket: the bytes come from the
// other end of a socket pair, which then hangs up.
#include "session/GatewayClient.h"
#include "tools/testkit/SocketSend.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// The reading end of a socket pair whose other end has sent the bytes and
// hung up; -1 when no pair can be made (then the input is not tried).
inline int SendingPeer(const QByteArray& bytes)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // Inputs are small enough for the pair's buffer: written whole, ahead of
    // the reads, by this one thread.
    const int peer = pair[1];
    ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
    testkit::SendAll(peer, bytes.constData(), bytes.size());
    ::shutdown(peer, SHUT_WR);
    ::close(peer);
    return pair[0];
}

// Hands the bytes to the client's socket as a peer that then hangs up.
// False when no socket pair can be made (then the input is not tried).
inline bool ServeReply(CGatewayClient& client, const QByteArray& bytes)
{
    const int socket = SendingPeer(bytes);
    return socket >= 0 && client.Socket().Attach(socket);
}

} // namespace fuzz
