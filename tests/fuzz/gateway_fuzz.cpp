// The local gateway's request handling: request framing, compressed bodies,
// logins, reconnects, password changes, descriptions, table opens and
// refreshes, transactions. Each input is the byte stream of one connection to
// a gateway on a loopback port; its replies are read and dropped. Beyond the
// sanitizers, the gateway spends about what the bytes give: no allocation
// near a length word or a compressed size announced before the bytes.
//
// The gateway keeps users, sessions and its market across connections, as it
// does for terminals; it is started afresh every kInputsPerGateway inputs so
// that what one input changes (a password, say) holds back only a few others.
#include "support/FuzzInput.h"

#include "session/WireFormat.h"
#include "support/AllocationBound.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/GatewayWire.h"
#include "tools/gateway/LocalGateway.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kInputsPerGateway = 512;
// A connection the gateway neither answers nor closes in this time is left.
constexpr int kConnectionMs = 5000;

struct Server {
    QString privateKeyHex;
    std::unique_ptr<gateway::CLocalGateway> gateway;
    int inputs = 0;

    void Start()
    {
        gateway::Scenario scenario;
        scenario.maxConnections = 64;
        gateway = std::make_unique<gateway::CLocalGateway>(scenario, privateKeyHex);
        if (!gateway->Start(0))
            std::abort();
    }
};

Server& TheServer()
{
    static Server* s = [] {
        auto* server = new Server;
        server->privateKeyHex = gateway::GenerateKeyPair().privateKeyHex;
        server->Start();
        return server;
    }();
    return *s;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sends the bytes while reading whatever comes back (the gateway stops
// reading while a reply of its own waits to be read), then half-closes and
// reads until the gateway closes or the time is up.
void Converse(int port, const uint8_t* data, size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int64_t deadline = NowMs() + kConnectionMs;
    size_t sent = 0;
    bool halfClosed = false;
    char sink[65536];
    for (;;) {
        if (sent == size && !halfClosed) {
            ::shutdown(fd, SHUT_WR);
            halfClosed = true;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd p{fd, short(POLLIN | (halfClosed ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, int(left)) <= 0)
            break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
        if (!halfClosed && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)TheServer();
    // Its threads stop before the process tears down what they use.
    std::atexit([] { TheServer().gateway.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Server& server = TheServer();
    if (++server.inputs % kInputsPerGateway == 0) {
        server.gateway.reset();
        server.Start();
    }
    // The requests' compressed bodies inflate to this much at most; the
    // gateway may spend about that, never what a length word or a body
    // announces.
    qsizetype inflated = 0;
    for (size_t at = 0; at + Wire::kCompressedHeaderSize <= size;) {
        const char* frame = reinterpret_cast<const char*>(data + at);
        const uint32_t length = Wire::LoadUInt32(frame);
        if (length < uint32_t(Wire::kFrameHeaderSize) || length > gateway::kMaxRequestSize)
            break;
        const qsizetype bytes = qsizetype(std::min<size_t>(length, size - at));
        if (Wire::LoadUInt32(frame + 4) & Wire::kFlagCompressedRequest)
            inflated = std::max(inflated, fuzz::InflatedSize(frame + Wire::kCompressedHeaderSize,
                                                             bytes - Wire::kCompressedHeaderSize,
                                                             gateway::kMaxRequestSize));
        at += length;
    }
    testsupport::LargestAllocation watch;
    Converse(server.gateway->Port(), data, size);
    if (testsupport::LargestAllocation::Available())
        FUZZ_CHECK(watch.Bytes() <= fuzz::AllocationBound(inflated));
    return 0;
}
