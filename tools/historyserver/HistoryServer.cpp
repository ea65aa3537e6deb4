/*
 * Answers candle requests over loopback TCP, with one accept thread and one thread per connection,
 * all working on one shared State. The received bytes are inflated, logged and parsed; a
 * well-formed request then takes the current fault, has its candles fetched and packed, and gets
 * header and body in two sends. Between the two, the thread asks the kernel whether the client has
 * read the header. Socket waits run in short slices that watch the stop flag, which lets Stop join
 * the threads.
 */
#include "tools/historyserver/HistoryServer.h"

#include "core/Cp1251.h"
#include "core/Gzip.h"
#include "tools/historyserver/HistoryStream.h"
#include "tools/testkit/SocketSend.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace historyserver {

namespace {

// Longest single poll, and so roughly how late a waiting thread notices the stop flag.
constexpr int kSliceMs = 20;
// Covers the whole request, not each receive.
constexpr int kRequestLimitMs = 10000;
// Checked before each receive, so the raw bytes can pass it by up to one 4096-byte buffer.
constexpr int64_t kRequestMaxBytes = 64 * 1024;
// How long a connection the server no longer answers stays open at most.
constexpr int kHoldLimitMs = 120000;
// How long a closing connection waits for the client to close first.
constexpr int kLingerMs = 5000;

// Waits in short slices until the socket is readable (true), the time
// passes or the server stops (false).
bool WaitReadable(int fd, const std::atomic<bool>& stop, int limitMs)
{
    // One timer spans all slices, so polls cut short by a signal do not extend the limit. A limit
    // of zero or less returns false without polling.
    QElapsedTimer timer;
    timer.start();
    while (!stop.load() && timer.elapsed() < limitMs) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kSliceMs);
        // A hang-up or socket error also counts as ready, since poll reports those unasked; the
        // caller's recv then tells which it was.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Until the client leaves (or the limit passes, or the server stops).
void WaitForClientToLeave(int fd, const std::atomic<bool>& stop, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    char sink[512];
    // Each pass hands on only the time left, so a client that keeps sending cannot stretch the
    // limit.
    while (timer.elapsed() < limitMs && WaitReadable(fd, stop, limitMs - int(timer.elapsed()))) {
        // The bytes are read only to be dropped: left in the queue, they would keep the socket
        // readable and hide the close behind them.
        const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

// The bytes the client's end of a connection holds that its program has not
// read yet, asked of the kernel's socket diagnostics over `diag` (a
// NETLINK_SOCK_DIAG socket); -1 when the kernel cannot tell (the client's
// end is gone, or no such diagnostics here).
int ClientUnread(int diag, int fd)
{
    sockaddr_in self{}, peer{};
    socklen_t selfLength = sizeof self, peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0
        || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || self.sin_family != AF_INET
        || peer.sin_family != AF_INET)
        return -1;
    // Netlink header and request go out as one message, so they lie back to back; the fields not
    // set below stay zero.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag the kernel looks up the one socket with these addresses and sends a
    // single answer.
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    // The client's end: its own address is this end's peer.
    ask.request.id.idiag_sport = peer.sin_port;
    // Ports and addresses are already in network order and are copied unswapped. With the client
    // on port 50000 and the server on 8080, the source is 50000 and the destination 8080.
    ask.request.id.idiag_dport = self.sin_port;
    ask.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    ask.request.id.idiag_dst[0] = self.sin_addr.s_addr;
    // No cookie is known for the client's socket, so it is found by addresses and ports alone.
    ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != ssize_t(sizeof ask))
        return -1;
    // Aligned because the bytes are read in place as an nlmsghdr.
    alignas(nlmsghdr) char reply[4096];
    ssize_t got = 0;
    do
        got = ::recv(diag, reply, sizeof reply, 0);
    while (got < 0 && errno == EINTR);
    // A failed lookup is answered with an error message of another type, which also ends as -1
    // here.
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    if (got < 0 || !NLMSG_OK(header, size_t(got)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return -1;
    return int(static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_rqueue);
}

// What became of the bytes sent so far.
enum class ClientRead {
    Read,      // the client's program has read them
    Gone,      // the connection was reset, or the server stops
    Unknown,   // the limit passed, or the kernel cannot tell
};

// Polls about once a millisecond until nothing sent is unacknowledged and the client's receive
// queue is empty. After an 8-byte header, the unacknowledged count falls from 8 to 0, then the
// unread count does the same, and the result is Read. The caller must send nothing more meanwhile,
// or the counts would cover those bytes too.
ClientRead WaitUntilClientRead(int fd, const std::atomic<bool>& stop, int limitMs)
{
    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return ClientRead::Unknown;
    QElapsedTimer timer;
    timer.start();
    // Stands unless a check below settles the matter; a failed system call just breaks out and
    // leaves it.
    ClientRead outcome = ClientRead::Unknown;
    while (timer.elapsed() < limitMs) {
        if (stop.load()) {
            outcome = ClientRead::Gone;
            break;
        }
        // A client that closed its end before the bytes reached it answers
        // them with a reset, never an acknowledgement: they stay
        // unacknowledged for good.
        tcp_info info{};
        socklen_t infoLength = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0)
            break;
        if (info.tcpi_state == TCP_CLOSE) {
            outcome = ClientRead::Gone;
            break;
        }
        // Acknowledged first: until then the bytes may not have reached the
        // client's end at all.
        int unacknowledged = 0;
        if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0)
            break;
        if (unacknowledged == 0) {
            const int unread = ClientUnread(diag, fd);
            if (unread < 0)
                break;
            if (unread == 0) {
                outcome = ClientRead::Read;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(diag);
    return outcome;
}

// Takes ten characters of date and nine of fixed midnight time, as in "05.03.2024 00:00:00";
// another time of day is refused.
bool ReadDay(const QByteArray& text, QDate& day)
{
    if (text.size() != 19 || !text.endsWith(" 00:00:00"))
        return false;
    day = QDate::fromString(QString::fromLatin1(text.left(10)), QStringLiteral("dd.MM.yyyy"));
    return day.isValid();
}

// Puts the size low byte first and leaves the rest zero: 300 (0x12C) with length 8 gives 2C 01 00
// 00 00 00 00 00. Length 4 drops only the padding.
QByteArray Header(int32_t size, int length)
{
    QByteArray header(length, '\0');
    for (int i = 0; i < 4 && i < length; ++i)
        header[i] = char((uint32_t(size) >> (8 * i)) & 0xFF);
    return header;
}

} // namespace

// Writes its results only after all checks, so a refused text leaves the request as it was. Serve
// passes the request's own text field as the input, so that field must not be assigned here.
// Setting the valid flag is left to the caller.
bool ParseHistoryRequest(const QByteArray& text, HistoryRequest& request)
{
    const QList<QByteArray> fields = text.split('|');
    if (fields.size() != 8 || fields[5] != "True" || fields[6] != "False" || fields[7] != "Korvane-Express")
        return false;
    // The first colon divides board and ticker, and neither may be empty: "A:B:C" gives board A
    // and ticker B:C.
    const qsizetype colon = fields[1].indexOf(':');
    if (fields[0].isEmpty() || colon <= 0 || colon + 1 >= fields[1].size())
        return false;
    bool ok = false;
    const int period = fields[2].toInt(&ok);
    QDate from, to;
    // The second day must be later than the first but is not kept: the reply covers the first day.
    if (!ok || period <= 0 || !ReadDay(fields[3], from) || !ReadDay(fields[4], to) || to <= from)
        return false;
    request.market = fields[0];
    request.board = fields[1].left(colon);
    request.ticker = fields[1].mid(colon + 1);
    request.period = period;
    request.day = from;
    return true;
}

struct CHistoryServer::State {
    gateway::Scenario scenario;
    std::atomic<bool> stop{false};
    std::atomic<uint16_t> port{0};
    std::atomic<int> headerPauseMs{100};
    std::atomic<int> accepted{0};
    std::atomic<int> open{0};
    int listener = -1;
    std::thread acceptor;

    // Guards the plain fields below; the atomics above are used without it.
    mutable std::mutex lock;
    Fault fault = Fault::None;
    // Replies still to carry the fault: zero for none, negative for no end.
    int faultCount = 0;
    DaySource days;
    QList<HistoryRequest> requests;
    // The flag is shared by the thread and its list entry, and setting it is the thread's last
    // step.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Connection> connections;

    // Joins the threads of connections that ended.
    void Reap()
    {
        std::lock_guard guard(lock);
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->done->load()) {
                // The thread raised its flag after its last use of the lock, so joining it with
                // the lock held cannot deadlock.
                it->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Uses up one reply's share of the fault: with a count of 2, successive calls give the fault,
    // the fault, then None. A negative count is left alone and so never runs out.
    Fault TakeFault()
    {
        std::lock_guard guard(lock);
        if (faultCount == 0)
            return Fault::None;
        if (faultCount > 0)
            --faultCount;
        return fault;
    }

    void Accept()
    {
        while (!stop.load()) {
            // Runs on every pass, so ended threads are joined even while nobody connects.
            Reap();
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, kSliceMs) <= 0)
                continue;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++accepted;
            ++open;
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard guard(lock);
            connections.push_back({std::thread([this, fd, done] {
                                       // The order counts: the descriptor is closed before the
                                       // open count falls, and the flag comes last because Reap
                                       // joins on it. The thread holds a plain pointer to the
                                       // State, so it must be joined before the State goes.
                                       Serve(fd);
                                       ::close(fd);
                                       --open;
                                       *done = true;
                                   }),
                                   done});
        }
    }

    // Reads the gzip member of the request; false when it is not one, is
    // too long or does not come in time.
    bool ReadRequest(int fd, HistoryRequest& request)
    {
        CGzipInflater inflater(kRequestMaxBytes);
        QByteArray raw;
        QElapsedTimer timer;
        timer.start();
        char buffer[4096];
        // The member marks its own end, so the inflater's state ends the loop; a client that
        // closes earlier has failed.
        while (inflater.GetState() == CGzipInflater::NeedMore) {
            if (raw.size() > kRequestMaxBytes || timer.elapsed() > kRequestLimitMs
                || !WaitReadable(fd, stop, kRequestLimitMs - int(timer.elapsed())))
                return false;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            raw.append(buffer, got);
            inflater.Feed(buffer, got);
        }
        if (inflater.GetState() != CGzipInflater::Done)
            return false;
        request.text = inflater.Output();
        // The byte at offset 8 follows two magic bytes, the method, the flags and four bytes of
        // time.
        request.compressionFlags = raw.size() > 8 ? uint8_t(raw[8]) : -1;
        // Counts what arrived behind the member in the same receives: 120 bytes received and 100
        // consumed give 20.
        request.extraBytes = raw.size() - inflater.Consumed();
        return true;
    }

    std::vector<StreamCandle> Candles(const HistoryRequest& request, Fault fault)
    {
        DaySource source;
        {
            // The source is copied under the lock and called outside it, so a slow one does not
            // hold up other connections. It can therefore run on several threads at once.
            std::lock_guard guard(lock);
            source = days;
        }
        const QString board = Cp1251BytesToString(request.board.constData(), request.board.size());
        const QString ticker = Cp1251BytesToString(request.ticker.constData(), request.ticker.size());
        const std::vector<gateway::PastCandle> past
            = source ? source(board, ticker, request.day) : gateway::PastDayCandles(scenario, board, ticker, request.day);
        std::vector<StreamCandle> candles;
        candles.reserve(past.size());
        for (size_t i = 0; i < past.size(); ++i) {
            const gateway::PastCandle& p = past[i];
            StreamCandle c;
            c.ticks = WallClockTicks(p.day, p.minute);
            // A .NET DateTime keeps its kind in the top two bits, above any valid tick count. Even
            // indices get the local bit, odd ones the UTC bit.
            if (fault == Fault::KindBits)
                c.ticks |= i % 2 ? int64_t(0x4000000000000000ll) : int64_t(0x8000000000000000ull);
            c.open = p.open;
            c.high = p.high;
            c.low = p.low;
            c.close = p.close;
            c.volume = p.volume;
            candles.push_back(c);
        }
        return candles;
    }

    // Handles the faults of content; for faults of sending it returns a good body. The header's
    // size is taken from this result, so the plain text is declared at its true length too.
    QByteArray Body(const std::vector<StreamCandle>& candles, Fault fault)
    {
        if (fault == Fault::NotGzip)
            return QByteArray("this is no gzip member, only text of the right size");
        if (fault == Fault::EmptyGzip)
            return GzipCompress(QByteArray(), 6);
        StreamShape shape;
        shape.countShift = fault == Fault::CountAboveSent ? 5 : 0;
        shape.objectMember = fault == Fault::ObjectMember;
        shape.endAfterArray = fault == Fault::MessageEndAfterArray;
        shape.libraryNameLength = fault == Fault::LongString200 ? 200 : fault == Fault::LongString20000 ? 20000 : 0;
        return GzipCompress(WriteHistoryStream(candles, shape), 6);
    }

    // Returning ends the connection, as the thread closes the descriptor right afterwards.
    void Serve(int fd)
    {
        HistoryRequest request;
        const bool read = ReadRequest(fd, request);
        if (read)
            request.valid = ParseHistoryRequest(request.text, request);
        // Logged before any reply, so a client that holds its answer is already in the list;
        // inflated texts that do not parse are logged too.
        if (read) {
            std::lock_guard guard(lock);
            requests.append(request);
        }
        if (!request.valid)
            return;

        // Taken only for well-formed requests, so others do not use up the count.
        const Fault fault = TakeFault();
        if (fault == Fault::CloseBeforeHeader)
            return;
        if (fault == Fault::NoHeader) {
            WaitForClientToLeave(fd, stop, kHoldLimitMs);
            return;
        }
        // Otherwise the kernel may hold a small segment back while earlier bytes are
        // unacknowledged.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // Built before the header goes out, because the header carries its compressed size.
        const QByteArray body = Body(Candles(request, fault), fault);
        if (fault == Fault::ShortHeader) {
            testkit::SendAll(fd, Header(int32_t(body.size()), 4).constData(), 4);
            WaitForClientToLeave(fd, stop, kHoldLimitMs);
            return;
        }
        // Joined in one buffer, so that the client's first receive can bring body bytes along with
        // the header.
        if (fault == Fault::OneSegment) {
            const QByteArray all = Header(int32_t(body.size()), 8) + body;
            testkit::SendAll(fd, all.constData(), all.size());
            WaitForClientToLeave(fd, stop, kHoldLimitMs);
            return;
        }
        const QByteArray header = Header(int32_t(body.size()), 8);
        if (!testkit::SendAll(fd, header.constData(), header.size()))
            return;
        // The client takes its first receive as the header block, and loses
        // whatever else that receive brings: the body waits until the client
        // has read the header. A pause alone is outrun whenever the client's
        // thread is not run within it (a busy machine): the body joined the
        // header, and the call failed with the body's start lost. The pause
        // remains for a kernel that cannot tell.
        switch (WaitUntilClientRead(fd, stop, kHoldLimitMs)) {
        case ClientRead::Read:
            break;
        case ClientRead::Gone:
            return;
        case ClientRead::Unknown:
            std::this_thread::sleep_for(std::chrono::milliseconds(headerPauseMs.load()));
            break;
        }
        // The header has already declared the full size: of 1001 bytes, 500 are sent.
        if (fault == Fault::TruncatedBody || fault == Fault::StalledBody) {
            testkit::SendAll(fd, body.constData(), body.size() / 2);
            if (fault == Fault::StalledBody)
                WaitForClientToLeave(fd, stop, kHoldLimitMs);
            return;
        }
        if (!testkit::SendAll(fd, body.constData(), body.size()))
            return;
        // Closing with the client's bytes unread would reset the connection
        // under the reply: the client closes first.
        ::shutdown(fd, SHUT_WR);
        WaitForClientToLeave(fd, stop, kLingerMs);
    }
};

CHistoryServer::CHistoryServer(const gateway::Scenario& scenario) : m_state(std::make_shared<State>())
{
    m_state->scenario = scenario;
}

// Destroying a std::thread that is still joinable terminates the program, so the threads are
// joined first.
CHistoryServer::~CHistoryServer()
{
    Stop();
}

bool CHistoryServer::Start(uint16_t port, QString* error)
{
    State& s = *m_state;
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        if (s.listener >= 0)
            ::close(s.listener);
        s.listener = -1;
        return false;
    };
    if (s.listener >= 0)
        return fail(QStringLiteral("the history server runs already"));
    // Cleared so that the server can start again after Stop; the accepted count and the request
    // log carry on.
    s.stop = false;
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(s.listener, 64) != 0)
        return fail(QStringLiteral("127.0.0.1:%1: %2").arg(port).arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Reads the bound address back, since for port 0 the kernel has chosen the number.
    socklen_t length = sizeof address;
    ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length);
    s.port = ntohs(address.sin_port);
    // Started last, because the thread uses the listener at once and without the lock.
    s.acceptor = std::thread([state = m_state] { state->Accept(); });
    return true;
}

void CHistoryServer::Stop()
{
    State& s = *m_state;
    s.stop = true;
    // The acceptor goes first: after that no connection can be added behind the swap below.
    if (s.acceptor.joinable())
        s.acceptor.join();
    std::list<State::Connection> threads;
    {
        std::lock_guard guard(s.lock);
        threads.swap(s.connections);
    }
    // Joined outside the lock, which these threads may still need to log a request or take a
    // fault.
    for (State::Connection& c : threads)
        c.thread.join();
    if (s.listener >= 0)
        ::close(s.listener);
    s.listener = -1;
}

uint16_t CHistoryServer::Port() const
{
    // Zero before the first Start; after Stop it keeps the last port.
    return m_state->port.load();
}

QString CHistoryServer::Address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

void CHistoryServer::SetFault(Fault fault, int count)
{
    // Both fields change under one lock, so no reply sees a new fault with an old count. Replies
    // that already took their fault keep it.
    std::lock_guard guard(m_state->lock);
    m_state->fault = fault;
    m_state->faultCount = fault == Fault::None ? 0 : count;
}

void CHistoryServer::SetDaySource(DaySource source)
{
    std::lock_guard guard(m_state->lock);
    // An empty function brings the gateway's model back.
    m_state->days = std::move(source);
}

void CHistoryServer::SetHeaderPauseMs(int milliseconds)
{
    m_state->headerPauseMs = milliseconds;
}

QList<HistoryRequest> CHistoryServer::Requests() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->requests;
}

int CHistoryServer::Accepted() const
{
    // Includes connections whose request never came complete, so it can exceed the number of
    // logged requests.
    return m_state->accepted.load();
}

int CHistoryServer::OpenConnections() const
{
    return m_state->open.load();
}

} // namespace historyserver
