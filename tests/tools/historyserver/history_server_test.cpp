// The local history server spoken to by hand: how it reads a request (to
// the end of its gzip member, the client never closing its side), how it
// answers (a header block alone, then one gzip member), what it refuses,
// and that stopping it ends the connections it holds. The terminal's client
// against it, faults included, is the charts suites' business.
#include "tools/historyserver/HistoryServer.h"
#include "tools/historyserver/HistoryStream.h"

#include "core/Gzip.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace historyserver;

namespace {

// The day asked for is Friday 12 January 2024, the last weekday before the Monday that the fixture
// sets as the scenario's date.
const QByteArray kRequest = "MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express";

// A blocking client with bounded waits.
class RawClient {
public:
    // The checks here are EXPECT because GoogleTest's ASSERT cannot be used in a constructor.
    explicit RawClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ~RawClient() { ::close(m_fd); }

    void Send(const QByteArray& bytes) { EXPECT_EQ(::send(m_fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size()); }
    // One receive, waiting up to the limit: nullopt on time-out, empty when
    // the server closed.
    std::optional<QByteArray> Receive(int limitMs = testwait::kHangMs)
    {
        // Poll also reports a closed connection as readable, and the receive then returns nothing.
        // That is how a close is told from silence. A reset makes the receive fail and counts as
        // closed too.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, limitMs) <= 0)
            return std::nullopt;
        char buffer[65536];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        return got <= 0 ? QByteArray() : QByteArray(buffer, got);
    }
    // Everything up to the server's close.
    QByteArray ReceiveToClose()
    {
        // A time-out also ends the loop with what has arrived so far, so a server that never
        // closes shows up as a wrong size rather than a hung test.
        QByteArray all;
        for (;;) {
            const std::optional<QByteArray> part = Receive();
            if (!part || part->isEmpty())
                return all;
            all += *part;
        }
    }

private:
    int m_fd = -1;
};

int32_t SizeIn(const QByteArray& header)
{
    // Little-endian, so bytes 10 27 00 00 give 10000. The cast to uint8_t comes first because a
    // plain char above 0x7F may be negative and would spread its sign over the higher bytes. The
    // caller must have checked that four bytes are there.
    return int32_t(uint32_t(uint8_t(header[0])) | uint32_t(uint8_t(header[1])) << 8 | uint32_t(uint8_t(header[2])) << 16
                   | uint32_t(uint8_t(header[3])) << 24);
}

class HistoryServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gateway::Scenario scenario = gateway::Scenario::Demo();
        // A fixed date keeps the requested day in the past sessions whatever day the tests run.
        scenario.date = QDate(2024, 1, 15);
        m_server = std::make_unique<CHistoryServer>(scenario);
        QString error;
        ASSERT_TRUE(m_server->Start(0, &error)) << error.toStdString();
    }
    std::unique_ptr<CHistoryServer> m_server;
};

} // namespace

TEST_F(HistoryServerTest, ARequestDribbledInIsReadToTheEndOfItsMemberAndAnsweredHeaderFirst)
{
    RawClient client(m_server->Port());
    const QByteArray gz = GzipCompress(kRequest, 1);
    // Byte by byte, never closing: the member's own end tells the server.
    for (char c : gz)
        client.Send(QByteArray(1, c));

    const std::optional<QByteArray> header = client.Receive();
    ASSERT_TRUE(header.has_value());
    ASSERT_EQ(header->size(), 8) << "the header block comes alone";
    const QByteArray body = client.ReceiveToClose();
    // The header's first four bytes give the size of the body as sent, still compressed.
    EXPECT_EQ(SizeIn(*header), body.size());

    CGzipInflater inflater(1 << 24);
    ASSERT_EQ(inflater.Feed(body.constData(), body.size()), CGzipInflater::Done);
    EXPECT_EQ(inflater.Consumed(), body.size()) << "one member and nothing after it";
    const QByteArray& stream = inflater.Output();
    ASSERT_GT(stream.size(), 520 * 49);
    EXPECT_EQ(stream.front(), 0) << "the stream header first";
    // The stream header is one type byte and four 32-bit numbers, 17 bytes in all, so index 17
    // holds the type of the next record.
    EXPECT_EQ(stream[17], 12) << "then the library";
    EXPECT_EQ(stream.back(), 11) << "MessageEnd last";

    const QList<HistoryRequest> requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, kRequest);
    EXPECT_TRUE(requests[0].valid);
    EXPECT_EQ(requests[0].compressionFlags, 4) << "deflate level 1 marks the member 'fastest'";
    EXPECT_EQ(requests[0].extraBytes, 0);
    EXPECT_EQ(requests[0].board, "TQBR");
    EXPECT_EQ(requests[0].ticker, "BRVK");
    EXPECT_EQ(requests[0].day, QDate(2024, 1, 12));
}

TEST_F(HistoryServerTest, AClientLateToItsFirstReceiveStillGetsTheHeaderBlockAlone)
{
    // The terminal's client takes its first receive as the header block and
    // loses whatever else came with it. A client whose thread is not run for
    // a while (a busy machine) reads late: the body must still wait for it.
    RawClient client(m_server->Port());
    client.Send(GzipCompress(kRequest, 1));
    // TCP keeps no message boundaries: had the server sent the body during this pause, both parts
    // would be waiting in the socket and a single receive would return them together.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::optional<QByteArray> header = client.Receive();
    ASSERT_TRUE(header.has_value());
    ASSERT_EQ(header->size(), 8) << "the body came with the header block";
    EXPECT_EQ(client.ReceiveToClose().size(), SizeIn(*header));
}

TEST_F(HistoryServerTest, AClientGoneBeforeItsHeaderArrivedIsLetGoAtOnce)
{
    // A chart closed while its request is answered: the client's end is
    // closed before the header reaches it, and its kernel answers the header
    // with a reset, never an acknowledgement. The server must not wait for
    // that client to read.
    std::atomic<bool> clientGone{false};
    // Holds the answer back until the client has closed, so the header is certain to meet a closed
    // socket. The time limit lets the server's thread go on if the test fails before setting the
    // flag.
    m_server->SetDaySource([&](const QString&, const QString&, const QDate&) {
        QElapsedTimer held;
        held.start();
        while (!clientGone.load() && held.elapsed() < testwait::kHangMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<gateway::PastCandle>();
    });
    {
        RawClient client(m_server->Port());
        client.Send(GzipCompress(kRequest, 1));
        // The request must be recorded before the client closes at the end of this scope;
        // otherwise the test could exercise a client lost while its request was still being read.
        ASSERT_TRUE(testwait::Until([&] { return m_server->Requests().size() == 1; }));
    }
    // Set after the scope, when the destructor has closed the socket.
    clientGone = true;
    QElapsedTimer letGo;
    letGo.start();
    // The wait is longer than the limit checked next, so a server that lets go too late fails with
    // its measured time instead of a bare time-out.
    EXPECT_TRUE(testwait::Until([&] { return m_server->OpenConnections() == 0; }, 20000));
    EXPECT_LT(letGo.elapsed(), 5000);
}

TEST_F(HistoryServerTest, ABadRequestIsClosedUnanswered)
{
    // In order: the last field is missing, the colon between board and ticker is missing, the day
    // is 32, and the bytes are not gzip.
    const QByteArray bad[] = {
        GzipCompress("MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False", 1),
        GzipCompress("MICEX|TQBRBRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", 1),
        GzipCompress("MICEX|TQBR:BRVK|1|32.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", 1),
        "this is no gzip member at all",
    };
    for (const QByteArray& request : bad) {
        RawClient client(m_server->Port());
        client.Send(request);
        const std::optional<QByteArray> reply = client.Receive();
        // No value means the wait ran out with the connection still open; an empty one means the
        // server closed it.
        ASSERT_TRUE(reply.has_value()) << "closed, not left hanging";
        EXPECT_TRUE(reply->isEmpty()) << "no byte of a reply";
    }
    const QList<HistoryRequest> requests = m_server->Requests();
    // The first three unpack to text and are recorded as invalid. The last never yields a text to
    // record.
    ASSERT_EQ(requests.size(), 3) << "what was not gzip is not a request";
    for (const HistoryRequest& r : requests)
        EXPECT_FALSE(r.valid) << r.text.toStdString();
}

TEST(HistoryRequestText, ReadsOnlyTheRequestsOwnForm)
{
    // The accepted rows include a leap day whose end falls in the next month, and a ticker
    // containing a colon. Each refused row departs from the first in one respect, such as an empty
    // name, a start that is not midnight or an end before the start, so a failure points to a
    // single rule.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", true},
        {"FOREIGN|SPBX:AAPL|1|29.02.2024 00:00:00|01.03.2024 00:00:00|True|False|Korvane-Express", true},
        {"MICEX|AB:X:Y|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", true},
        {"|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|TQBR:|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|TQBR:BRVK|0|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|TQBR:BRVK|1|12.01.2024 10:00:00|13.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|TQBR:BRVK|1|13.01.2024 00:00:00|12.01.2024 00:00:00|True|False|Korvane-Express", false},
        {"MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|False|False|Korvane-Express", false},
        {"MICEX|TQBR:BRVK|1|12.01.2024 00:00:00|13.01.2024 00:00:00|True|False|Other", false},
    };
    for (const auto& c : cases) {
        HistoryRequest r;
        EXPECT_EQ(ParseHistoryRequest(c.text, r), c.valid) << c.text;
    }
    HistoryRequest r;
    // Picks the colon case by its position, so a row inserted above it means changing this index.
    ASSERT_TRUE(ParseHistoryRequest(cases[2].text, r));
    EXPECT_EQ(r.board, "AB");
    EXPECT_EQ(r.ticker, "X:Y") << "the board ends at the first colon";
}

TEST_F(HistoryServerTest, StoppingEndsTheConnectionsItHolds)
{
    // With the header withheld, neither client is answered and both connections are still open
    // when Stop is called.
    m_server->SetFault(Fault::NoHeader, -1);
    RawClient first(m_server->Port()), second(m_server->Port());
    first.Send(GzipCompress(kRequest, 1));
    second.Send(GzipCompress(kRequest, 1));
    QElapsedTimer held;
    held.start();
    // Stop must not come before both requests have been read, or it would find fewer than two held
    // connections to end.
    while (m_server->Requests().size() < 2 && held.elapsed() < testwait::kHangMs)
        ::usleep(1000);
    ASSERT_EQ(m_server->Requests().size(), 2);
    EXPECT_EQ(m_server->OpenConnections(), 2) << "answered by nothing, held open";

    QElapsedTimer stopping;
    stopping.start();
    m_server->Stop();
    EXPECT_LT(stopping.elapsed(), testwait::kHangMs) << "the held connections do not keep it";
    EXPECT_EQ(m_server->OpenConnections(), 0);
    // A time-out gives no value, which does not equal an empty array, so this passes only if the
    // connection was really closed.
    EXPECT_EQ(first.Receive(), QByteArray());
    EXPECT_EQ(second.Receive(), QByteArray());
}

TEST(HistoryStream, DateTimesCountTicksFromTheFirstDayOfYearOne)
{
    // A tick is 100 nanoseconds, ten million to the second, and the second argument is minutes
    // into the day. The last case is one day of 86400 s plus 600 minutes, or 36000 s.
    EXPECT_EQ(WallClockTicks(QDate(1, 1, 1), 0), 0);
    EXPECT_EQ(WallClockTicks(QDate(1970, 1, 1), 0), 621355968000000000ll);
    EXPECT_EQ(WallClockTicks(QDate(1970, 1, 2), 10 * 60), 621355968000000000ll + (86400ll + 36000) * 10000000);
}

TEST(HistoryStream, StringLengthsGoInSevenBitGroups)
{
    const struct {
        // The low seven bits go first, and a set high bit says another byte follows. 127 is the
        // longest length in one byte. For 200 the low bits are 0x48, sent as 0xC8, then 1; 20000
        // splits into 0x20, 0x1C and 1, sent as A0 9C 01. The zero case is built by count because
        // a literal would end at its null byte.
        int length;
        QByteArray prefix;
    } cases[] = {{0, QByteArray(1, '\0')}, {127, "\x7f"}, {128, "\x80\x01"}, {200, "\xc8\x01"}, {20000, "\xa0\x9c\x01"}};
    for (const auto& c : cases) {
        QByteArray out;
        AppendNrbfString(out, QByteArray(c.length, 'a'));
        EXPECT_EQ(out.left(c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(out.size(), c.prefix.size() + c.length);
    }
}
