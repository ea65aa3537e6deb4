#pragma once
// The whole of a buffer onto a socket, as the local servers and the suites'
// peers send their bytes.
#include <QtGlobal>

#include <cerrno>

#include <sys/socket.h>

namespace testkit {

// Sends until every byte went: false once the socket refuses more (the peer
// left, or a non-blocking socket is full). Never raises SIGPIPE.
inline bool SendAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace testkit
