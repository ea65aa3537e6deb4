// Receiving a 50 MB table reply over loopback: the wire client receives,
// inflates and parses it. The plain zlib inflate of the same bytes, timed in
// the same run, is the yardstick ("vs_inflate": client time / inflate time).
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <zlib.h>

namespace {

// Packs one synthetic table reply in memory, serves it from a thread on a loopback port, and times
// a client exchanging requests for it. MakeReply yields both the framed message, which Server
// sends back, and its bare compressed body, which InflateSeconds unpacks for comparison. The
// benchmark starts the server before the client connects, warms the client's buffers, then times
// each exchange in two parts, up to the end of receiving and then the parse, summing them across
// iterations for the final counters.
constexpr qsizetype kDataSize = 50 * 1024 * 1024;

// A reply like the first block of a large trades table: fixed-width text rows.
QByteArray MakeReply(QByteArray& compressedOut)
{
    // The fixed seed gives the same rows on each run, so the compressed size and the timings stay
    // comparable.
    std::mt19937 random(1);
    QByteArray data;
    data.reserve(kDataSize + 128);
    Wire::AppendInt32(data, 1);
    Wire::AppendInt32(data, 0);
    int64_t tradeNo = 100000000;
    // Each pass adds 61 bytes: a zero byte, a four-byte length and 56 characters of text. The loop
    // can therefore overshoot kDataSize by at most 60 bytes, which the 128 spare bytes reserved
    // above absorb without a reallocation.
    while (data.size() < kDataSize) {
        char row[80];
        const int n = std::snprintf(row, sizeof row, "%12lld%06d TQBR%-12s%10u%10u%c",
                                    static_cast<long long>(tradeNo++), int(random() % 86400), "GAZP",
                                    unsigned(random() % 100000), unsigned(random() % 1000), random() % 2 ? 'B' : 'S');
        data.append(char(0));
        Wire::AppendInt32(data, n);
        data.append(row, n);
    }
    QByteArray message;
    Wire::AppendInt32(message, 0);
    Wire::AppendInt32(message, int32_t(Wire::kSessionRequest));
    Wire::AppendInt16(message, Wire::kOpenTable3);
    Wire::AppendInt32(message, 7);          // table handle
    Wire::AppendString(message, QString());
    Wire::AppendInt32(message, 0);
    Wire::AppendInt32(message, 1001);
    Wire::AppendInt32(message, 0);
    Wire::AppendInt32(message, 0);
    Wire::AppendBlock(message, data.constData(), data.size());
    // The leading length counts the whole message, itself included, so it can be filled in only
    // after the last append.
    Wire::StoreUInt32(message.data(), uint32_t(message.size()));

    // The first 8 bytes, length and code, stay out of the compressed body; the outer message
    // carries its own pair.
    uLongf packed = compressBound(uLong(message.size() - 8));
    QByteArray z(qsizetype(packed), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &packed, reinterpret_cast<const Bytef*>(message.constData() + 8),
              uLong(message.size() - 8), Z_DEFAULT_COMPRESSION);
    // compress2 has replaced the worst-case bound in packed with the real size, so the unused tail
    // is cut off here.
    z.resize(qsizetype(packed));
    compressedOut = z;
    QByteArray wire;
    Wire::AppendInt32(wire, 0);
    Wire::AppendInt32(wire, int32_t(Wire::kSessionRequest | Wire::kFlagCompressedReply));
    // Size of the uncompressed message including its 8-byte head. It lands at offset 8 of the
    // reply, where the benchmark reads it back.
    Wire::AppendInt32(wire, int32_t(message.size()));
    wire += z;
    Wire::StoreUInt32(wire.data(), uint32_t(wire.size()));
    return wire;
}

// Answers every request on one connection with the same bytes.
class Server {
public:
    explicit Server(QByteArray reply) : m_reply(std::move(reply))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 1);
        // The zeroed address asked for port 0, so the system picked a free one; getsockname tells
        // which.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started last, because Run uses the listening socket and the reply as soon as it begins.
        m_thread = std::thread([this] { Run(); });
    }
    ~Server()
    {
        // The flag must be set before the join, and the listening socket closed only after it,
        // since Run may still be polling that socket.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    void Run()
    {
        int c = -1;
        while (!m_stop && c < 0) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms timeout lets the loop notice m_stop even when no client turns up.
            if (::poll(&p, 1, 50) > 0)
                c = ::accept(m_fd, nullptr, nullptr);
        }
        char buffer[65536];
        while (!m_stop && c >= 0) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char header[8];
            if (::recv(c, header, 8, MSG_WAITALL) != 8)
                break;
            uint32_t length;
            std::memcpy(&length, header, 4);
            // The length includes the 8 header bytes already read. The body is drained and
            // discarded, so that the next read starts at a request header.
            for (uint32_t left = length - 8; left > 0;) {
                const ssize_t n = ::recv(c, buffer, std::min<size_t>(left, sizeof buffer), 0);
                if (n <= 0)
                    return;
                left -= uint32_t(n);
            }
            for (qsizetype sent = 0; sent < m_reply.size();) {
                // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a
                // closed connection into an error return instead of a SIGPIPE that would end the
                // process.
                const ssize_t n = ::send(c, m_reply.constData() + sent, size_t(m_reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += n;
            }
        }
        if (c >= 0)
            ::close(c);
    }

    QByteArray m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double InflateSeconds(const QByteArray& z, qsizetype size)
{
    // Filled before the clock starts, so allocating and first touching the memory is not charged
    // to zlib.
    QByteArray out(size, '\0');
    const auto start = std::chrono::steady_clock::now();
    uLongf n = uLongf(size);
    uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.constData()), uLong(z.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReceiveInflateParse50MB(benchmark::State& state)
{
    QByteArray compressed;
    const QByteArray reply = MakeReply(compressed);
    const qsizetype inflatedSize = qsizetype(Wire::LoadUInt32(reply.constData() + 8));
    Server server(reply);
    CRequestSocket session;
    CGatewayClient client;
    client.SetSession(&session);
    if (client.Connect(QStringLiteral("127.0.0.1:%1").arg(server.Port()), 7800, QString(), QString(), 0, 0, QString()) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    CRequest request(client);
    request.m_nCode = Wire::kOpenTable3;
    double clientSeconds = 0;
    double inflateSeconds = 0;
    double parseSeconds = 0;
    // One reply object for every exchange, as the client keeps its refresh
    // reply: its data buffer is allocated (and faulted in) once.
    CReply answer;
    // Two warm-up exchanges: the receive and inflation buffers trade places
    // after each compressed reply, so both reach full size before timing.
    for (int i = 0; i < 2; ++i) {
        if (client.Execute(request, answer) != 0) {
            state.SkipWithError("warm-up failed");
            return;
        }
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Sending and receiving are called separately from parsing, so that a clock reading fits
        // between them.
        if (!client.SendRequest(request) || !client.ReceiveAll()) {
            state.SkipWithError("exchange failed");
            return;
        }
        const auto received = std::chrono::steady_clock::now();
        // Data shorter than kDataSize counts as a failure, so a truncated reply cannot pass for a
        // fast one.
        if (!client.ParseReplyHeader(answer) || answer.m_data.GetSize() < kDataSize) {
            state.SkipWithError("parse failed");
            return;
        }
        const auto parsed = std::chrono::steady_clock::now();
        clientSeconds += std::chrono::duration<double>(parsed - start).count();
        parseSeconds += std::chrono::duration<double>(parsed - received).count();
        state.PauseTiming();
        // Run once per exchange, so both sums cover the same number of passes. The 8 bytes taken
        // off are the head that was never compressed.
        inflateSeconds += InflateSeconds(compressed, inflatedSize - 8);
        state.ResumeTiming();
    }
    // Throughput is counted in inflated bytes, not in the fewer bytes that crossed the socket.
    state.SetBytesProcessed(int64_t(state.iterations()) * inflatedSize);
    state.counters["wire_MB"] = double(reply.size()) / 1e6;
    state.counters["client_MBps"] = double(inflatedSize) * double(state.iterations()) / clientSeconds / 1e6;
    state.counters["inflate_MBps"] = double(inflatedSize) * double(state.iterations()) / inflateSeconds / 1e6;
    // Both sums cover the same iterations, so their count cancels out: 0.6 s against 0.5 s gives
    // 1.2, the client taking 20% longer than zlib alone.
    state.counters["vs_inflate"] = clientSeconds / inflateSeconds;
    state.counters["parse_ms"] = parseSeconds * 1000 / double(state.iterations());
}
BENCHMARK(BM_ReceiveInflateParse50MB)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
