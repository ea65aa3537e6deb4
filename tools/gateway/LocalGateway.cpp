/*
 * Runs a TCP server that plays an exchange gateway for a terminal, answers from an in-process
 * market and journals the transactions. The accept thread starts one thread per connection, which
 * takes its requests strictly in turn: read, decode, acknowledge earlier replies, handle, apply
 * armed faults, encode, write. A login or a resumed reconnect must come first on a connection,
 * since other requests before it close the connection. Sessions are kept by terminal id and
 * outlive their connections, so a returning client gets again what was lost with the old one.
 * Users and sessions, each session's tables, connections, the journal, held replies and the log
 * have separate locks.
 */
#include "tools/gateway/LocalGateway.h"

#include "core/Cp1251.h"
#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/Market.h"
#include "tools/gateway/Signature.h"

#include <QDateTime>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gateway {

// One table the client holds open. The name, parameters and reference of the open request are kept
// because the market is given them again at each refresh.
struct OpenTableState {
    QString name;
    QString params;
    int32_t reference = 0;
    // Change position up to which the client has been sent rows. A refresh saves it before moving
    // it on, so a lost reply can put it back.
    uint64_t version = 0;
};

// A reply the client has not acknowledged yet, with what it takes to send
// its content again: the change positions its tables had before it (a
// refresh) or the table it opened (an open).
struct SentReply {
    uint64_t connection = 0;   // serial of the connection it went out on
    bool chained = false;      // acknowledged by reference, not by connection
    // Meaningful for chained replies only: the reference the client names once it has applied this
    // one.
    int updateRef = 0;
    // Zero when the reply opened no table.
    int openedHandle = 0;
    // Table handle to the version it had before this refresh advanced it.
    std::map<int, uint64_t> positions;
};

// A login's state, shared by the gateway's session map and the thread of the connection serving
// it. After a reconnect the old and the new connection's threads can both hold it, hence the lock.
// The ids, login and viewer are set before the state enters the map and are read without the lock
// from then on; the tables, references, connection handle and unacknowledged replies change under
// it.
struct SessionState {
    std::mutex lock;
    int terminalId = 0;
    int clientId = 0;
    int firmId = 0;
    // Whose rows the session is sent: its client's, or 0 for every client's.
    int viewer = 0;
    QString login;
    // The gateway's session id at login. A reconnect resumes only while the gateway still has the
    // same one.
    int gatewaySessionId = 0;
    // Stays -1 until the client sends kMteConnect; an open must name the current value.
    int connectionHandle = -1;
    bool loggedIn = false;
    QByteArray sessionKey;
    std::map<int, OpenTableState> tables;   // by table handle
    // Last reference given out by a chained refresh. It goes back when the client reports that it
    // applied fewer.
    int updateRef = 0;
    uint64_t connection = 0;                // serial of the connection serving it
    std::deque<SentReply> unacknowledged;   // oldest first
};

// A client's socket with the thread serving it. The descriptor is closed only after that thread is
// joined, so the system cannot hand its number to a new socket while Serve still uses it.
struct CLocalGateway::Connection {
    uint64_t serial = 0;
    int fd = -1;
    std::thread thread;
    // Stored as the thread's last act, so whoever sees it set can join without waiting for a live
    // client.
    std::atomic<bool> done{false};
};

namespace {

// Longest single wait in poll. Blocked reads, writes and accepts look at the stop flag at least
// this often, which bounds how long Stop waits for them.
constexpr int kPollSliceMs = 100;
// At this many sessions, a new login removes one from the map before adding its own.
constexpr int kMaxStoredSessions = 256;
constexpr int kTerminalBuild = 150427;
// Refusal reason for everything but the armed login fault, which brings its own number. It travels
// in the reply's updateRef.
constexpr int kRefusalOther = 0;
constexpr int kReconnectRefused = 2;   // neither resumed (0) nor a new session (116)
constexpr int kMaxHoldSeconds = 60;   // a held transaction reply goes out after this at the latest

// Consumes one unit of a "next N" fault; true when it applied.
bool Take(std::atomic<int>& counter)
{
    // A failed exchange reloads value, so two threads cannot take the same unit: with the counter
    // at 1, one stores 0 and gets true, the other then sees 0 and gets false. Zero and negative
    // counters are left alone.
    int value = counter.load();
    while (value > 0) {
        if (counter.compare_exchange_weak(value, value - 1))
            return true;
    }
    return false;
}

// Reads exactly count bytes; false on close, error or stop.
bool ReadExact(int fd, char* data, qsizetype count, const std::atomic<bool>& stop)
{
    qsizetype got = 0;
    while (got < count) {
        if (stop.load())
            return false;
        // There is no overall time limit: an idle client keeps its thread here, waking once per
        // slice to test the stop flag.
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollSliceMs);
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        const ssize_t n = ::recv(fd, data + got, size_t(count - got), 0);
        // The peer closed its side. Bytes of an incomplete piece read so far are given up with it.
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        got += n;
    }
    return true;
}

// The rest of a request whose length word announced `length` bytes, after
// its 8-byte header. The buffer grows with the bytes as they arrive: a peer
// that announces 64 MB and sends twelve costs twelve, not 64 MB per
// connection.
bool ReadRequest(int fd, const char* header, uint32_t length, QByteArray& message, const std::atomic<bool>& stop)
{
    // The length counts the 8 header bytes too. For 200000 the buffer starts at 65536, is reserved
    // to 131072 for the first step and to 200000 for the second, and the message grows through
    // 65544, 131080 and 196616 to its full size.
    constexpr qsizetype kStep = 64 * 1024;
    message.clear();
    message.reserve(std::min<qsizetype>(length, kStep));
    message.append(header, 8);
    while (message.size() < qsizetype(length)) {
        const qsizetype at = message.size();
        const qsizetype want = std::min<qsizetype>(qsizetype(length) - at, kStep);
        // Doubling keeps the copying in proportion to the message; the cap at length avoids
        // reserving more than the message needs.
        if (message.capacity() < at + want)
            message.reserve(std::min<qsizetype>(length, std::max(2 * message.capacity(), at + want)));
        message.resize(at + want);
        if (!ReadExact(fd, message.data() + at, want, stop))
            return false;
    }
    return true;
}

// Writes all the bytes, or gives false on an error or stop, when part of them may already have
// gone out. The caller then has to drop the connection, as the stream ends inside a reply.
bool WriteAll(int fd, const QByteArray& bytes, bool dribble, const std::atomic<bool>& stop)
{
    qsizetype sent = 0;
    const qsizetype total = bytes.size();
    while (sent < total) {
        if (stop.load())
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, kPollSliceMs);
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        // Dribbling hands over one byte per call, so the client's reader has to cope with a reply
        // split at any position.
        const size_t chunk = dribble ? 1 : size_t(total - sent);
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the process. With it the call fails and the connection just ends.
        const ssize_t n = ::send(fd, bytes.constData() + sent, chunk, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        sent += n;
        // Small pauses make each byte its own segment for the reader; only
        // small replies are dribbled slowly, so the time stays bounded.
        if (dribble && total <= 4096)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Sleeps in pieces of at most 20 ms so that Stop need not wait out a long delay. The last piece is
// not shortened: 50 ms becomes three pieces, about 60 ms.
void SleepUnlessStopped(int milliseconds, const std::atomic<bool>& stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 20)));
}

// Replies kept per session for sending again; a client that acknowledges
// none (it never sends a reference) loses the oldest beyond this.
constexpr size_t kMaxUnacknowledged = 64;

// The caller holds the session's lock in the helpers below.
void Remember(SessionState& session, SentReply sent)
{
    session.unacknowledged.push_back(std::move(sent));
    while (session.unacknowledged.size() > kMaxUnacknowledged)
        session.unacknowledged.pop_front();
}

// Puts back what the lost replies took: their tables' change positions go
// back to where the earliest of them found them, so the next refresh carries
// their changes again; a table whose opening was lost is forgotten, since the
// client opens it anew.
void SendAgain(SessionState& session, const std::vector<SentReply>& lost)
{
    // Newest first, so the oldest position is written last and wins. If a table went from 10 to 15
    // to 20 in two lost replies, they hold 10 and 15; going backwards sets 15, then 10, and the
    // next refresh covers both.
    for (auto it = lost.rbegin(); it != lost.rend(); ++it) {
        // The client may have closed the table since the reply was made, so a missing handle is
        // passed over.
        for (const auto& [handle, version] : it->positions)
            if (const auto table = session.tables.find(handle); table != session.tables.end())
                table->second.version = version;
        if (it->openedHandle != 0)
            session.tables.erase(it->openedHandle);
    }
}

// Takes the replies that `lost` picks out of the unacknowledged ones.
std::vector<SentReply> TakeUnacknowledged(SessionState& session, const std::function<bool(const SentReply&)>& lost,
                                          const std::function<bool(const SentReply&)>& arrived)
{
    // Splits the replies three ways: lost ones are returned, arrived ones are dropped and the rest
    // stay remembered. A reply that matches both tests counts as lost. Both results keep the
    // oldest-first order that SendAgain relies on. The caller may ignore the returned list when it
    // only wants to drop arrived replies.
    std::vector<SentReply> taken;
    std::deque<SentReply> kept;
    for (SentReply& sent : session.unacknowledged) {
        if (lost(sent))
            taken.push_back(std::move(sent));
        else if (!arrived(sent))
            kept.push_back(std::move(sent));
    }
    session.unacknowledged.swap(kept);
    return taken;
}

// A request on a connection tells that the client read the reply before it
// there: a client sends its next request only after it has read a reply.
void AcknowledgeOn(SessionState& session, uint64_t connection)
{
    // Nothing counts as lost here, so the returned list is empty. Chained replies are left in
    // place because only a reference acknowledges them.
    TakeUnacknowledged(
        session, [](const SentReply&) { return false; },
        [connection](const SentReply& sent) { return !sent.chained && sent.connection == connection; });
}

// The session now goes on over another connection: what the others carried
// last and nobody acknowledged is sent again. Chained replies wait for the
// client's reference instead.
void ResumeOn(SessionState& session, uint64_t connection)
{
    // Set first, so that replies remembered from now on carry the new serial. A fresh login also
    // passes through here to get its serial; it has nothing to send again yet.
    session.connection = connection;
    SendAgain(session, TakeUnacknowledged(
                           session, [connection](const SentReply& sent) { return !sent.chained && sent.connection != connection; },
                           [](const SentReply&) { return false; }));
}

// A chained refresh names the last reply the client applied: those up to it
// arrived, those after it are sent again and their references are given out
// anew.
void AcknowledgeReference(SessionState& session, int reference)
{
    // With replies 5, 6 and 7 outstanding and the client naming 5, reply 5 is dropped, 6 and 7 are
    // lost, and the tables go back to where 6 found them.
    const std::vector<SentReply> lost = TakeUnacknowledged(
        session, [reference](const SentReply& sent) { return sent.chained && sent.updateRef > reference; },
        [reference](const SentReply& sent) { return sent.chained && sent.updateRef <= reference; });
    SendAgain(session, lost);
    // Rewound only when something was lost. In the example above the counter returns to 5, so the
    // refresh now being answered goes out as 6 again.
    if (!lost.empty())
        session.updateRef = reference;
}

// Writes one "key:value" line per entry, in the map's key order. Entries with an empty value are
// left out, so a scenario can remove a default header by overriding it with an empty string.
QString HeaderText(const QMap<QString, QString>& lines)
{
    QString text;
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it)
        if (!it.value().isEmpty())
            text += it.key() + QLatin1Char(':') + it.value() + QLatin1Char('\n');
    return text;
}

} // namespace

namespace {

// Distinct for gateways started in different seconds, and for those one
// process makes within a second.
int FreshSessionId()
{
    static std::atomic<int> made{0};
    const int64_t seconds = QDateTime::currentSecsSinceEpoch();
    // At second 1700000123 the first gateway of a process gets 1000 + 123 * 1000 + 0 = 124000 and
    // the next one 124001. The largest value, 1000000999, still fits an int, and the added 1000
    // keeps the id above zero.
    return int(1000 + seconds % 1000000 * 1000 + made.fetch_add(1) % 1000);
}

} // namespace

// Sets up the keys and the market without opening a socket; Start does that. The market is built
// from the member because the scenario parameter has already been moved from.
CLocalGateway::CLocalGateway(Scenario scenario, const QString& privateKeyHex)
    : m_scenario(std::move(scenario))
    , m_market(std::make_unique<CMarket>(m_scenario))
    , m_sessionId(FreshSessionId())
{
    // Without a given key each gateway makes its own pair. With one, the public half is derived
    // from it, so the two always belong together.
    if (privateKeyHex.isEmpty()) {
        const KeyPair keys = GenerateKeyPair();
        m_privateKeyHex = keys.privateKeyHex;
        m_publicKeyHex = keys.publicKeyHex;
    } else {
        m_privateKeyHex = privateKeyHex;
        m_publicKeyHex = PublicKeyOf(privateKeyHex);
    }
}

// Replaces the scenario and starts a new market from it. The call is ignored while the gateway
// runs, because the connection and clock threads read both members without a lock. Stored
// sessions, the journal and changed passwords stay as they are.
void CLocalGateway::ChangeScenario(Scenario scenario)
{
    if (IsRunning())
        return;
    m_scenario = std::move(scenario);
    m_market = std::make_unique<CMarket>(m_scenario);
}

// The threads use this object and must be joined before its members go; destroying a joinable
// std::thread would end the process.
CLocalGateway::~CLocalGateway()
{
    Stop();
}

// Binds, listens and starts the threads. A call while already listening gives true and changes
// nothing, even if it names another port. After a failure no socket is left open, so Start can be
// tried again.
bool CLocalGateway::Start(int port, const QString& address, QString* error)
{
    if (m_listenFd >= 0)
        return true;
    // The message is built before this runs, so the errno text in it is read before close can
    // change errno.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        Log(QStringLiteral("**Error** %1").arg(text));
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    };
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr) != 1)
        return fail(QStringLiteral("Bad listening address %1:%2").arg(address).arg(port));
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return fail(QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Lets a restarted gateway bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail(QStringLiteral("bind %1:%2: %3").arg(address).arg(port).arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (::listen(m_listenFd, 16) != 0)
        return fail(QStringLiteral("listen: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Port 0 asks the system for a free port, so the real number is read back for m_port.
    socklen_t length = sizeof local;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
    // Must be cleared before the threads start: after an earlier Stop it is still true, and they
    // would end at once.
    m_stop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    // Without a speed there is no clock thread, and the market is stepped only as refreshes come
    // in, if the scenario asks for that.
    if (m_scenario.speed > 0)
        m_clockThread = std::thread([this] { ClockLoop(); });
    Log(QStringLiteral("Listening on %1:%2").arg(address).arg(m_port));
    return true;
}

// Ends all threads and closes all sockets; without a listening socket it does nothing. It joins
// the connection threads, so it must not be called from a request or journal sink, which run on
// those threads.
void CLocalGateway::Stop()
{
    if (m_listenFd < 0)
        return;
    // Set before ReleaseTransactions takes the hold lock, so a thread about to wait there either
    // sees the flag or gets the wake-up. Otherwise a held reply could delay the join by up to a
    // minute.
    m_stop = true;
    ReleaseTransactions();
    // The accept thread goes first: it is the one that adds connections, so after this join the
    // list can only shrink.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_clockThread.joinable())
        m_clockThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    std::list<std::unique_ptr<Connection>> connections;
    {
        // The list is taken over under the lock, but the threads are joined after it is released.
        std::lock_guard guard(m_connectionsLock);
        connections.swap(m_connections);
    }
    // Shutting the socket down wakes a thread waiting in poll or recv. The close comes after the
    // join, while the descriptor still belongs to this connection.
    for (auto& c : connections) {
        ::shutdown(c->fd, SHUT_RDWR);
        if (c->thread.joinable())
            c->thread.join();
        ::close(c->fd);
    }
    Log(QStringLiteral("Stopped"));
}

// Joins and removes connections whose thread has ended. The accept loop calls it on every pass, so
// ended ones do not count against the connection limit for long.
void CLocalGateway::ReapFinished()
{
    std::lock_guard guard(m_connectionsLock);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if ((*it)->done.load()) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            ::close((*it)->fd);
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

// Moves the market at the scenario's speed. Steps missed while the market was
// busy are caught up, at most a second's worth at a time.
void CLocalGateway::ClockLoop()
{
    using Clock = std::chrono::steady_clock;
    // A speed of 4 gives 250000 microseconds per step. Speeds above 1000 are held at the 1 ms
    // floor.
    const auto period = std::chrono::microseconds(std::max<int64_t>(1000, int64_t(1e6 / m_scenario.speed)));
    auto next = Clock::now() + period;
    // One second's worth of steps, but at least one: a speed of 0.5 would round down to 0 and the
    // market would not move.
    const int maxBehind = std::max(1, int(m_scenario.speed));
    while (!m_stop.load()) {
        // Sleeps at most 50 ms so that stop is noticed even at slow speeds. If the next step is
        // already due the time is negative and the call returns at once.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(50), next - Clock::now()));
        int due = 0;
        // After a 3 second stall at speed 4, about twelve steps are due; four are taken and the
        // test below then drops the others by setting a new start.
        while (Clock::now() >= next && due < maxBehind) {
            next += period;
            ++due;
        }
        if (Clock::now() >= next)
            next = Clock::now() + period;   // too far behind: skip rather than race
        // The schedule has already moved on here, so steps due while the flag is set are discarded
        // and clearing it brings no burst.
        if (m_marketStepped.load())
            continue;
        if (due > 0)
            m_market->Step(due);
        m_market->KeepPace();
    }
}

void CLocalGateway::AcceptLoop()
{
    while (!m_stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The wait is bounded so that finished connections are reaped and the stop flag is read
        // even when no client arrives.
        const int r = ::poll(&p, 1, kPollSliceMs);
        ReapFinished();
        if (r <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Without TCP_NODELAY small segments could be held back and joined, which would undo
        // dribbled replies and slow down short ones.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Held until the thread is stored in the entry, so nobody who takes this lock finds a
        // connection without its thread.
        std::lock_guard guard(m_connectionsLock);
        if (int(m_connections.size()) >= m_scenario.maxConnections) {
            Log(QStringLiteral("**Error** Too many connections; one refused"));
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // Replies are tied to this number and not to the descriptor, because the system reuses
        // descriptor numbers and an old reply could then seem to belong to a new connection.
        connection->serial = m_nextConnectionSerial.fetch_add(1);
        connection->fd = fd;
        // The pointer stays good for the thread's whole life: the list owns the object through a
        // unique_ptr, and entries are destroyed only after their thread is joined.
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        m_connectionCount.fetch_add(1);
        m_market->SetConnectionCount(int(m_connections.size()), m_connectionCount.load());
        raw->thread = std::thread([this, raw] {
            Serve(raw);
            raw->done = true;
        });
    }
}

// Runs one connection until it ends. The session pointer starts empty and is filled by HandleLogin
// or HandleReconnect; when the loop ends only this reference goes, so the session can still be
// resumed through the map.
void CLocalGateway::Serve(Connection* connection)
{
    const int fd = connection->fd;
    std::shared_ptr<SessionState> session;
    // Each pass handles one request; the loop ends when the peer closes, on a
    // malformed request, on a fault that drops the connection, or on stop.
    while (!m_stop.load()) {
        char header[8];
        if (!ReadExact(fd, header, 8, m_stop))
            break;
        // The length word comes first in the header and counts the whole message. It is tested
        // before any of the body is read, so a wrong length costs no memory; the position of the
        // next message is then unknown, so the connection has to end.
        const uint32_t length = Wire::LoadUInt32(header);
        if (length < uint32_t(Wire::kFrameHeaderSize) || length > kMaxRequestSize) {
            Log(QStringLiteral("**Error** Malformed request: length word %1; connection closed").arg(length));
            break;
        }
        QByteArray message;
        if (!ReadRequest(fd, header, length, message, m_stop))
            break;
        Request request;
        QString error;
        if (!DecodeRequest(message, request, error)) {
            Log(QStringLiteral("**Error** Malformed request: %1; connection closed").arg(error));
            break;
        }
        m_requestCount.fetch_add(1);
        std::function<void(const Request&)> requestSink;
        {
            // The sink is copied under the lock and called after it is released, so it may itself
            // call LastRequest or SetRequestSink without deadlock.
            std::lock_guard guard(m_stateLock);
            m_lastRequest = request;
            requestSink = m_requestSink;
        }
        if (requestSink)
            requestSink(request);
        if (m_scenario.verbose)
            Log(QStringLiteral("<- code 0x%1 '%2' %3 bytes").arg(request.code, 0, 16).arg(request.name).arg(request.wireLength));

        // Defaults that hold for an ordinary reply: the request's own code, the current time and
        // the gateway's session. Handlers overwrite what differs.
        Reply reply;
        reply.code = request.code;
        reply.time = QDateTime::currentSecsSinceEpoch();
        reply.sessionId = m_sessionId.load();
        bool closeAfter = false;
        // Acknowledged before the request is handled, so the reply it is about to produce is not
        // taken as read. The old pointer is kept to notice when the handler switches sessions.
        const std::shared_ptr<SessionState> before = session;
        if (before) {
            std::lock_guard guard(before->lock);
            AcknowledgeOn(*before, connection->serial);
        }
        const bool answer = Handle(request, session, reply, closeAfter);
        // The handler put another session on this connection, by login or by resuming. Only now is
        // it bound to this connection's serial, and what its former connection lost is rewound.
        if (session && session != before) {
            std::lock_guard guard(session->lock);
            ResumeOn(*session, connection->serial);
        }
        // A reply that never leaves stays unacknowledged: its content goes
        // out again once the client is back.
        if (Take(m_faults.dropConnection)) {
            // The request has already been handled, so its effects stand and only the answer is
            // missing. Dropped refreshes are counted separately.
            if (request.code == Wire::kRefreshTables || request.code == Wire::kRefreshTables2
                || request.code == Wire::kRefreshTables3 || request.code == Wire::kChainedRefresh)
                m_droppedRefreshes.fetch_add(1);
            Log(QStringLiteral("Fault: connection dropped"));
            break;
        }
        // No answer goes out, but the connection stays open and reads the next request unless the
        // handler asked for it to close.
        if (m_faults.silent.load() || !answer) {
            if (closeAfter)
                break;
            continue;
        }
        if (const int delay = m_faults.delayMs.load(); delay > 0)
            SleepUnlessStopped(delay, m_stop);
        // The waits apply after the transaction has been executed and journalled, so a test can
        // see it in the journal while the client is still waiting.
        if (request.code == Wire::kTransaction || request.code == Wire::kSignedTransaction) {
            if (const int delay = m_faults.transactionDelayMs.load(); delay > 0)
                SleepUnlessStopped(delay, m_stop);
            // The exchange is slow for this kind of transaction: its
            // answer comes late, unless the test lets it go sooner.
            const int heldMs = m_faults.HoldOf(request.name);
            if (heldMs > 0)
                Log(QStringLiteral("Fault: the answer to %1 held %2 ms").arg(request.name).arg(heldMs));
            // Counts the replies being held at this moment; the count goes down again after the
            // waits.
            const bool held = heldMs > 0 || m_faults.holdTransactions.load();
            if (held)
                m_heldReplies.fetch_add(1);
            {
                std::unique_lock hold(m_holdLock);
                // Read before both waits, so that a release during the first one also ends the
                // second instead of leaving the reply to sit out its own time.
                const uint64_t releases = m_releases;
                // Lasts while holdTransactions is set and returns at once when it is not. The
                // second wait is the hold for this transaction's name and ends with its time, a
                // release or stop.
                m_holdChanged.wait_for(hold, std::chrono::seconds(kMaxHoldSeconds),
                                       [this] { return !m_faults.holdTransactions.load() || m_stop.load(); });
                if (heldMs > 0)
                    m_holdChanged.wait_for(hold, std::chrono::milliseconds(heldMs),
                                           [this, releases] { return m_releases != releases || m_stop.load(); });
            }
            if (held)
                m_heldReplies.fetch_sub(1);
        }
        // The reply faults are taken only here, so a request that gets no answer does not use them
        // up.
        reply.wideResult = Take(m_faults.wideResult);
        reply.wideText = Take(m_faults.wideText);
        EncodeOptions options;
        options.compress = request.AllowsCompressedReply();
        // The order matters: a reply that may not be compressed has no zlib stream to damage, and
        // testing that first leaves the fault for a later reply.
        options.corruptZlib = options.compress && Take(m_faults.corruptZlib);
        options.encryptedBit = Take(m_faults.encryptedBit);
        const QByteArray bytes = EncodeReply(reply, options);
        // After a failed write the remembered reply stays unacknowledged, so its content can go
        // out again after a reconnect.
        if (!WriteAll(fd, bytes, m_faults.dribble.load(), m_stop))
            break;
        if (closeAfter)
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
}

// The caller holds m_stateLock, since logins change the users in place, and must not use the
// pointer after releasing it. The first user with the login is taken; null means there is none.
User* CLocalGateway::FindUser(const QString& login)
{
    for (User& user : m_scenario.users)
        if (user.login == login)
            return &user;
    return nullptr;
}

// Picks the handler by the request's layout and then its code. Gives false when no reply is to be
// sent; closeAfter additionally ends the connection. Logins and reconnects are handled before the
// login test because they are what establishes a session.
bool CLocalGateway::Handle(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply,
                           bool& closeAfter)
{
    const uint16_t code = request.code;
    if (request.sessionLayout) {
        switch (code) {
        case Wire::kLogin:
        case Wire::kLoginNewPassword:
        case Wire::kLoginWithKey:
        case Wire::kLoginWithKeyNewPassword:
            HandleLogin(request, session, reply);
            return true;
        case Wire::kReconnect:
        case Wire::kReconnect2:
        case Wire::kReenter:
            return HandleReconnect(request, session, reply);
        default:
            break;
        }
        if (!session || !session->loggedIn) {
            Log(QStringLiteral("**Error** Request 0x%1 before login; connection closed").arg(code, 0, 16));
            closeAfter = true;
            return false;
        }
        switch (code) {
        case Wire::kChangePassword:
        case Wire::kChangePasswordWithKey:
            HandlePasswordChange(request, session, reply);
            return true;
        case Wire::kMteConnect: {
            std::lock_guard guard(session->lock);
            // A new handle replaces the former one, so opens that still name the old handle are
            // refused with -3.
            session->connectionHandle = m_nextConnectionHandle.fetch_add(1);
            reply.result = session->connectionHandle;
            return true;
        }
        case Wire::kMteStructure:
            reply.data = m_market->MteDescription();
            return true;
        case Wire::kCliStructure:
            reply.data = m_market->CliDescription();
            return true;
        case Wire::kTransaction:
        case Wire::kSignedTransaction:
            HandleTransaction(request, session, reply);
            return true;
        case Wire::kOpenTable:
        case Wire::kOpenTable2:
        case Wire::kOpenTable3:
            HandleOpen(request, session, reply);
            return true;
        case Wire::kCloseTable:
        case Wire::kCloseTable2:
        case Wire::kCloseTable3:
            HandleClose(request, session, reply);
            return true;
        default:
            // An unknown code gets an ordinary error reply and the connection stays usable; the
            // message was well formed, so the stream is still in step.
            reply.result = -1;
            reply.text = QStringLiteral("Unknown request code %1").arg(code);
            return true;
        }
    }
    if (!session || !session->loggedIn) {
        Log(QStringLiteral("**Error** Table request 0x%1 before login; connection closed").arg(code, 0, 16));
        closeAfter = true;
        return false;
    }
    HandleTableList(request, session, reply);
    return true;
}

QString CLocalGateway::LoginHeaders(const SessionState& session, const User& user) const
{
    // The exchange's clock, and its zone: the machine's shifted by the offset.
    const QDateTime now = ExchangeNow(m_scenario);
    // If now is 10800 seconds ahead of UTC and the scenario adds 60 minutes, this is 14400, and
    // TimeZone below goes out as -14400: zones ahead of UTC are negative.
    const int zoneSeconds = now.offsetFromUtc() + m_scenario.clockOffsetMinutes.value_or(0) * 60;
    // Later entries replace earlier ones with the same key: first the defaults, then the
    // resources, then the upgrade offer, and last the scenario's own headers. Defaults written
    // after the resources also win over them.
    QMap<QString, QString> lines;
    lines[QStringLiteral("Rights")] = QStringLiteral("Trader");
    lines[QStringLiteral("LoginType")] = QStringLiteral("1");
    lines[QStringLiteral("ServerTime")] = QString::number(now.toSecsSinceEpoch());
    lines[QStringLiteral("FirstAuthorization")] = QString::number(now.toSecsSinceEpoch() - 86400 * 30);
    lines[QStringLiteral("LastAuthorization")] = QString::number(now.toSecsSinceEpoch() - 3600);
    lines[QStringLiteral("LastPasswordChange")] = QString::number(now.toSecsSinceEpoch() - 86400 * 10);
    lines[QStringLiteral("MaxInvalidPasswords")] = QStringLiteral("5");
    lines[QStringLiteral("MaxInvalidPasswordsToDisable")] = QStringLiteral("15");
    lines[QStringLiteral("UnavailabilityPeriod")] = QStringLiteral("300");
    lines[QStringLiteral("PasswordValidityPeriod")] = QStringLiteral("365");
    lines[QStringLiteral("PasswordExpirationMark")] = QStringLiteral("30");
    lines[QStringLiteral("PasswordExpirationMode")] = QStringLiteral("0");
    lines[QStringLiteral("SessionID")] = QString::number(session.gatewaySessionId);
    lines[QStringLiteral("Message")] = QStringLiteral("Welcome to the Vormlink demo exchange");
    lines[QStringLiteral("DefTrdAccID")] = user.account;
    lines[QStringLiteral("Server")] = QStringLiteral("MICEX");
    lines[QStringLiteral("Version")] = QStringLiteral("4.0 demo");
    lines[QStringLiteral("Protocol")] = QStringLiteral("4");
    const QMap<QString, QString> resources = Resources();
    for (auto it = resources.constBegin(); it != resources.constEnd(); ++it)
        lines[it.key()] = it.value();
    lines[QStringLiteral("UsdRate")] = QStringLiteral("9123");
    lines[QStringLiteral("OrdersOffset")] = QStringLiteral("0");
    lines[QStringLiteral("PrecisePositions")] = QStringLiteral("0");
    lines[QStringLiteral("UpgradeID")] = QStringLiteral("0");
    lines[QStringLiteral("ChainedUpdates")] = QStringLiteral("0");
    lines[QStringLiteral("FreePassword")] = QStringLiteral("1");
    lines[QStringLiteral("FirmID")] = QString::number(user.firmId);
    lines[QStringLiteral("BaseBoards")] = QStringLiteral("TQBR,TQOB");
    lines[QStringLiteral("ClientID")] = QString::number(user.clientId);
    lines[QStringLiteral("TerminalID")] = QString::number(session.terminalId);
    // Client codes are upper case, as the terminal writes them into orders.
    lines[QStringLiteral("BrokerRef")] = QStringLiteral("%1/LOCAL").arg(user.login.toUpper());
    lines[QStringLiteral("BrokerID")] = QStringLiteral("LOCAL");
    lines[QStringLiteral("TariffID")] = QStringLiteral("DEFAULT");
    // The market of the demo securities: the terminal lists securities of its
    // login market only (the export page, the SECURITIES request).
    lines[QStringLiteral("MarketID")] = QStringLiteral("FNDT");
    lines[QStringLiteral("RefreshDelay")] = QStringLiteral("100");
    lines[QStringLiteral("ZeroTime")] = now.date().startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    lines[QStringLiteral("TimeZone")] = QString::number(-zoneSeconds);
    lines[QStringLiteral("Reconnect2Support")] = QStringLiteral("1");
    // Replaces the UpgradeID of 0 set above with a build one higher than kTerminalBuild, so the
    // offer names 150428.
    if (m_faults.offerUpgrade.load()) {
        lines[QStringLiteral("UpgradeID")] = QString::number(kTerminalBuild + 1);
        lines[QStringLiteral("UpgradeLocation")] = QStringLiteral("127.0.0.1/upgrade");
        lines[QStringLiteral("UpgradeLogin")] = QStringLiteral("upgrade");
        lines[QStringLiteral("UpgradePassword")] = QStringLiteral("upgrade");
        lines[QStringLiteral("UpgradeInfo")] = QStringLiteral("A newer terminal is available");
    }
    for (auto it = m_scenario.loginHeaders.constBegin(); it != m_scenario.loginHeaders.constEnd(); ++it)
        lines[it.key()] = it.value();
    return HeaderText(lines);
}

// Gets the password digest from the request, checks the user and then publishes a new session. The
// session argument is replaced only on success, so a refused login leaves whatever session the
// connection had.
void CLocalGateway::HandleLogin(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply)
{
    const bool withKey = request.code == Wire::kLoginWithKey || request.code == Wire::kLoginWithKeyNewPassword;
    const bool newPassword = request.code == Wire::kLoginNewPassword || request.code == Wire::kLoginWithKeyNewPassword;
    // A refusal is an ordinary reply with its own code, and the client may try again on the same
    // connection.
    auto refuse = [&](int reason, const QString& message) {
        reply.code = Wire::kLoginRefused;
        reply.result = 0;
        reply.updateRef = reason;
        QMap<QString, QString> lines;
        lines[QStringLiteral("Message")] = message;
        lines[QStringLiteral("Multiple")] = QStringLiteral("0");
        lines[QStringLiteral("MaxStdConnections")] = QStringLiteral("2");
        lines[QStringLiteral("MaxFastConnections")] = QStringLiteral("1");
        lines[QStringLiteral("MaxInvalidPasswords")] = QStringLiteral("5");
        lines[QStringLiteral("MaxInvalidPasswordsToDisable")] = QStringLiteral("15");
        reply.text = HeaderText(lines);
        Log(QStringLiteral("Login of '%1' refused (%2): %3").arg(request.login).arg(reason).arg(message));
    };

    QByteArray digest;
    QByteArray sessionKey;
    if (withKey) {
        // In the key forms the digest comes in the first block and the session key in the second,
        // both encrypted for the gateway's key. Each must decrypt to exactly 16 bytes.
        if (!DecryptOaep(m_privateKeyHex, request.keyBlock, digest) || digest.size() != 16) {
            refuse(kRefusalOther, QStringLiteral("The password digest cannot be decrypted"));
            return;
        }
        if (!DecryptOaep(m_privateKeyHex, request.secondBlock, sessionKey) || sessionKey.size() != 16) {
            refuse(kRefusalOther, QStringLiteral("The session key cannot be decrypted"));
            return;
        }
    } else {
        digest = FromHex(request.password);
        // Sixteen bytes are 32 digits. The second test compares the text with its upper-case form,
        // so a digest with lower-case digits is refused whatever bytes it decodes to.
        if (digest.size() != 16 || request.password != request.password.toUpper()) {
            refuse(kRefusalOther, QStringLiteral("The password digest is not 32 upper-case hexadecimal digits"));
            return;
        }
    }
    // Taken only after the digest has been read, so a malformed login does not use up a refusal
    // meant for a proper one.
    if (Take(m_faults.refuseLogins)) {
        refuse(m_faults.refuseReason.load(), QStringLiteral("Refused by the test scenario"));
        return;
    }

    int clientId = 0;
    int firmId = 0;
    int64_t optionBits = m_scenario.optionBits;
    bool allClients = false;
    {
        // What the session needs is copied out within this block, because the user pointer may not
        // be used once the lock is released.
        std::lock_guard guard(m_stateLock);
        User* user = FindUser(request.login);
        if (!user) {
            refuse(kRefusalOther, QStringLiteral("Unknown login"));
            return;
        }
        // The demand can come from the user or from the fault. The fault is one flag for all
        // users, so the first login that changes its password clears it for everybody.
        const bool mustChange = user->mustChangePassword || m_faults.demandNewPassword.load();
        if (mustChange && !newPassword) {
            reply.code = Wire::kLoginNewPasswordRequired;
            reply.result = 0;
            reply.text = HeaderText({{QStringLiteral("Message"), QStringLiteral("A new password is required")}});
            Log(QStringLiteral("Login of '%1': new password required").arg(request.login));
            return;
        }
        if (mustChange) {
            // The terminal sends the new password's digest: it becomes the password.
            user->password.clear();
            user->mustChangePassword = false;
            m_faults.demandNewPassword = false;
            m_userDigests[user->login] = digest;
        } else {
            // A digest stored by an earlier change takes precedence over the scenario's password,
            // which is digested only as the fallback.
            const QByteArray expected = m_userDigests.value(user->login, PasswordDigest(user->password));
            if (digest != expected) {
                refuse(kRefusalOther, QStringLiteral("Wrong password"));
                return;
            }
        }
        clientId = user->clientId;
        firmId = user->firmId;
        // Right number 3 adds the value 8. The one is widened to 64 bits first, since shifting an
        // int would fail for rights from 31 up.
        for (int bit : user->rights)
            optionBits |= int64_t(1) << bit;
        allClients = user->allClients;
        if (withKey)
            m_lastSessionKey = sessionKey;
    }

    // Every login makes a new session with its own terminal id, even for a user who already has
    // one, so the same login can be in use several times.
    auto state = std::make_shared<SessionState>();
    state->terminalId = m_nextTerminalId.fetch_add(1);
    state->clientId = clientId;
    state->firmId = firmId;
    state->viewer = allClients ? 0 : clientId;
    state->login = request.login;
    state->gatewaySessionId = m_sessionId.load();
    state->loggedIn = true;
    state->sessionKey = sessionKey;
    {
        std::lock_guard guard(m_stateLock);
        // The removed session lives on for a connection that still holds it, but it can no longer
        // be found for a reconnect.
        if (int(m_sessions.size()) >= kMaxStoredSessions)
            m_sessions.erase(m_sessions.begin());
        m_sessions[state->terminalId] = state;
        User* user = FindUser(request.login);
        reply.text = LoginHeaders(*state, user ? *user : User());
    }
    // Serve compares this pointer with the one from before the call, and the change makes it bind
    // the session to the connection.
    session = state;
    reply.code = Wire::kLoginAccepted;
    reply.result = optionBits;
    reply.sessionId = state->gatewaySessionId;
    Log(QStringLiteral("Login of '%1' accepted: terminal %2").arg(request.login).arg(state->terminalId));
}

// Looks a session up for a returning client. Finding none is not an error: the answer then says
// that a new gateway session began and the client has to log in.
bool CLocalGateway::HandleReconnect(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply)
{
    std::shared_ptr<SessionState> found;
    {
        std::lock_guard guard(m_stateLock);
        const auto it = m_sessions.find(request.terminalId);
        // The client id must match as well as the terminal id, so a mistaken terminal id does not
        // pick up another client's session.
        if (it != m_sessions.end() && it->second->clientId == request.clientId)
            found = it->second;
    }
    // A session from before a change of the gateway's session id is treated as gone, although it
    // is still in the map.
    const bool resumed = found && found->gatewaySessionId == m_sessionId.load();
    if (resumed)
        session = found;
    Log(QStringLiteral("Reconnect (code %1) of terminal %2: %3")
            .arg(request.code)
            .arg(request.terminalId)
            .arg(resumed ? QStringLiteral("resumed") : QStringLiteral("new session")));
    // The session has already been taken up here, so the connection serves it even though the
    // client gets no answer.
    if (request.code == Wire::kReconnect && !Take(m_faults.answerReconnect5))
        return false;   // this form is never answered
    reply.updateRef = m_faults.refuseReconnects.load() ? kReconnectRefused : resumed ? 0 : Wire::kNewGatewaySession;
    return true;
}

void CLocalGateway::HandlePasswordChange(const Request& request, const std::shared_ptr<SessionState>& session,
                                         Reply& reply)
{
    std::lock_guard guard(m_stateLock);
    User* user = FindUser(request.login);
    // The result for the client: 1 is refused and 0 is done. It starts as refused, and only a
    // complete pass through the tests below changes it.
    int outcome = 1;
    QByteArray newDigest;
    // A session may change only its own login's password, whatever login the request names.
    if (user && user->login == session->login) {
        const QByteArray current = m_userDigests.value(user->login, PasswordDigest(user->password));
        if (request.code == Wire::kChangePassword) {
            newDigest = FromHex(request.password);
            if (newDigest.size() == 16)
                outcome = 0;
        } else {
            QByteArray oldDigest;
            if (DecryptOaep(m_privateKeyHex, request.keyBlock, oldDigest) && oldDigest == current &&
                DecryptOaep(m_privateKeyHex, request.secondBlock, newDigest) && newDigest.size() == 16)
                outcome = 0;
        }
    }
    // Stored beside the scenario's users, where the next login looks first. Without the user test
    // above, the pointer could be null here, but outcome is 0 only when a user was found.
    if (outcome == 0)
        m_userDigests[user->login] = newDigest;
    reply.updateRef = outcome;
    Log(QStringLiteral("Password change of '%1': %2").arg(request.login, outcome == 0 ? QStringLiteral("done") : QStringLiteral("refused")));
}

// Entries describing the gateway, shared by the login headers and the PING reply so that both
// agree. The scenario's entries replace the defaults.
QMap<QString, QString> CLocalGateway::Resources() const
{
    QMap<QString, QString> lines;
    lines[QStringLiteral("Description")] = QStringLiteral("Local test gateway");
    lines[QStringLiteral("HomePage")] = QStringLiteral("http://127.0.0.1/");
    lines[QStringLiteral("Feedback")] = QStringLiteral("http://127.0.0.1/feedback");
    // No web-resources address by default: the terminal would fetch it at
    // every connect from a server that is not there.
    for (auto it = m_scenario.resources.constBegin(); it != m_scenario.resources.constEnd(); ++it)
        lines[it.key()] = it.value();
    return lines;
}

// Refuses or executes a transaction and journals it on every path. The checks run in the order
// signature, armed refusal, PING, market, so a transaction refused earlier has no effect on the
// market.
void CLocalGateway::HandleTransaction(const Request& request, const std::shared_ptr<SessionState>& session,
                                      Reply& reply)
{
    JournalEntry entry;
    entry.name = request.name;
    entry.params = request.params;
    entry.login = session->login;
    entry.clientId = session->clientId;
    entry.signaturePresent = request.code == Wire::kSignedTransaction;
    // A copy, so that the market can execute the transaction without m_stateLock being held.
    User user;
    {
        std::lock_guard guard(m_stateLock);
        if (const User* found = FindUser(session->login))
            user = *found;
        else
            user.login = session->login;
    }
    user.clientId = session->clientId;
    entry.firm = user.firm;
    // Reads the result and text back from the reply, so both must be set before it is called. It
    // must run exactly once per path, or the journal would miss or repeat the transaction.
    auto finish = [&] {
        entry.result = reply.result;
        AssignCp1251(entry.replyText, reply.data.constData(), reply.data.size());
        Record(entry);
    };
    if (entry.signaturePresent) {
        QString error;
        // The signature covers the name, a colon, the parameters and a closing zero byte, as in
        // "NAME:PARAMS" plus zero. The bytes are used as received, since text converted to Unicode
        // and back need not give the same ones.
        QByteArray content = request.nameBytes + ':' + request.paramsBytes;
        content.append('\0');
        QByteArray pem;
        {
            std::lock_guard guard(m_stateLock);
            pem = m_trustedCertificatePem;
        }
        entry.signatureVerified = VerifySignature(request.signature, content, pem, error);
        if (!entry.signatureVerified) {
            reply.result = -710;
            reply.data = WideToCp1251(QStringLiteral("Signature verification failed: ") + error);
            Log(QStringLiteral("**Error** Signed transaction %1 refused: %2").arg(request.name, error));
            finish();
            return;
        }
    }
    bool passes = false;
    if (m_faults.refuseTransactions.load() > 0) {
        // Lets the first few transactions through before the refusals begin: with 2 here and one
        // refusal armed, the first two pass and the third is refused. The count runs down only
        // while a refusal is armed.
        int pass = m_faults.refuseTransactionsAfter.load();
        while (pass > 0 && !m_faults.refuseTransactionsAfter.compare_exchange_weak(pass, pass - 1)) {
        }
        passes = pass > 0;
    }
    // A transaction let through must not use up a refusal, so Take is reached only when it does
    // not pass.
    if (!passes && Take(m_faults.refuseTransactions)) {
        reply.result = m_faults.refuseTransactionCode.load();
        reply.data = WideToCp1251(m_faults.RefusalText());
        finish();
        return;
    }
    // Answered by the gateway itself, with the resources and the scenario's ping headers as header
    // lines, without asking the market.
    if (request.name == QLatin1String("PING")) {
        QMap<QString, QString> lines = Resources();
        for (auto it = m_scenario.pingHeaders.constBegin(); it != m_scenario.pingHeaders.constEnd(); ++it)
            lines[it.key()] = it.value();
        reply.text = HeaderText(lines);
        entry.iface = QStringLiteral("broker");
        finish();
        return;
    }
    const TransactionOutcome outcome = m_market->Execute(request.name, request.params, user);
    entry.iface = outcome.iface;
    entry.fields = outcome.fields;
    entry.numbers = outcome.numbers;
    reply.result = outcome.result;
    if (!outcome.numbers.isEmpty())
        reply.text = QStringLiteral("Numbers:%1\n").arg(outcome.numbers);
    reply.data = WideToCp1251(outcome.message);
    finish();
}

// Opens a table and answers with its handle and first rows. The session's lock is held throughout,
// so a refresh on another connection cannot see the table half entered.
void CLocalGateway::HandleOpen(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply)
{
    std::lock_guard guard(session->lock);
    auto refuse = [&](int code, const QString& text) {
        reply.result = code;
        reply.data = text.toLatin1();
        Log(QStringLiteral("Open %1 refused: %2").arg(request.name, text));
    };
    if (request.connection != session->connectionHandle) {
        refuse(-3, QStringLiteral("Unknown connection handle %1").arg(request.connection));
        return;
    }
    if (Take(m_faults.refuseOpens)) {
        refuse(-5, QStringLiteral("Refused by the test scenario"));
        return;
    }
    // Exchanged for zero, so the extra rows go to a single open of ALL_TRADES; opens of other
    // tables leave the number in place.
    const int extraRows = request.name == QLatin1String("ALL_TRADES") ? m_faults.bigBlockRows.exchange(0) : 0;
    OpenTableState table;
    table.name = request.name;
    table.params = request.params;
    // In this layout the request's terminalId field carries the table's reference, which the
    // market gets here and at later refreshes.
    table.reference = request.terminalId;
    QString error;
    QByteArray block;
    m_market->StampClock();
    if (!m_market->OpenTable(table.name, table.params, session->viewer, table.reference, extraRows, block,
                             table.version, error)) {
        refuse(-4, error);
        return;
    }
    // Handles come from one counter for the whole gateway, so two sessions do not get the same
    // one.
    const int handle = m_nextTableHandle.fetch_add(1);
    session->tables[handle] = table;
    // If this reply is lost, ResumeOn finds the handle here and removes the table, which the
    // client does not know it has.
    SentReply sent;
    sent.connection = session->connection;
    sent.openedHandle = handle;
    Remember(*session, std::move(sent));
    reply.result = handle;
    reply.data = block;
}

// Closes one table, whose handle comes in word4. The result is -1 when the session has no such
// table. Remembered replies may still name the handle; SendAgain passes over it.
void CLocalGateway::HandleClose(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply)
{
    std::lock_guard guard(session->lock);
    reply.result = session->tables.erase(request.word4) ? 0 : -1;
}

// Serves the requests about several tables at once: refresh, close and chained refresh. The first
// two name their tables; a chained refresh covers all tables of the session and names the last
// reply applied instead.
void CLocalGateway::HandleTableList(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply)
{
    std::lock_guard guard(session->lock);
    const uint16_t code = request.code;
    const bool refresh = Wire::IsRefreshCode(code);
    const bool close = code == Wire::kCloseTables || code == Wire::kCloseTables2 || code == Wire::kCloseTables3;
    if (!refresh && !close && code != Wire::kChainedRefresh) {
        reply.result = -1;
        reply.text = QStringLiteral("Unknown request code %1").arg(code);
        return;
    }
    // Handles of the tables the request names (refresh: handle and tag).
    QList<int> handles;
    if (refresh || close) {
        const QByteArray& list = request.tableBlock;
        // The count is one byte. Without the cast, a count of 200 would become -56 where char is
        // signed.
        const int count = list.isEmpty() ? 0 : uint8_t(list[0]);
        // A refresh entry is a handle and a tag of 4 bytes each, a close entry the handle alone. A
        // refresh of two tables needs 1 + 2 * 8 = 17 bytes, with handles at offsets 1 and 9.
        const int stride = refresh ? 8 : 4;
        if (list.size() < 1 + qsizetype(count) * stride) {
            reply.result = -2;
            if (!refresh)
                reply.text = QStringLiteral("Table list shorter than its count");
            return;
        }
        for (int i = 0; i < count; ++i)
            handles.append(Wire::LoadInt32(list.constData() + 1 + i * stride));
    } else {
        // Must come before the changes are gathered, since it moves the tables back to what the
        // client really has.
        AcknowledgeReference(*session, request.updateRef);
        for (const auto& entry : session->tables)
            handles.append(entry.first);
    }
    if (close) {
        int closed = 0;
        for (int handle : handles)
            closed += int(session->tables.erase(handle));
        Log(QStringLiteral("Session of terminal %1 closed: %2 tables").arg(session->terminalId).arg(closed));
        return;
    }
    // Moves the market by a fixed number of steps per request, so a test gets the same changes
    // however long it takes. Skipped, like the clock's steps, while m_marketStepped is set.
    if (m_scenario.stepsPerRefresh > 0 && !m_marketStepped.load())
        m_market->Step(m_scenario.stepsPerRefresh);
    m_market->StampClock();
    SentReply sent;
    sent.connection = session->connection;
    sent.chained = code == Wire::kChainedRefresh;
    QByteArray blocks;
    int count = 0;
    for (int handle : handles) {
        // A handle the session no longer has, for example after a lost open, is passed over
        // without an error.
        const auto it = session->tables.find(handle);
        if (it == session->tables.end())
            continue;
        // Saved before Changes moves the version on; afterwards the old position would be gone and
        // a lost reply could not be repeated.
        sent.positions[handle] = it->second.version;
        QByteArray block;
        if (m_market->Changes(it->second.name, it->second.params, session->viewer, it->second.reference,
                              it->second.version, block)) {
            blocks += block;
            ++count;
        }
    }
    // The reference goes up even when nothing changed, so each chained reply can be told apart
    // when the client names it.
    if (sent.chained) {
        session->updateRef += 1;
        reply.updateRef = session->updateRef;
        sent.updateRef = session->updateRef;
    }
    // A plain refresh without changes carries nothing that could be lost, so it is not remembered.
    if (sent.chained || count > 0)
        Remember(*session, std::move(sent));
    // With no changes the data stays empty; a count of zero is not sent.
    if (count > 0) {
        Wire::AppendInt32(reply.data, count);
        reply.data += blocks;
    }
}

// Numbers the entry, stores it, wakes the waiting tests and calls the sink. The sink is called
// outside the lock, on the connection's thread before the reply is sent, so it may read the
// journal, but a slow one delays the client.
void CLocalGateway::Record(JournalEntry entry)
{
    std::function<void(const JournalEntry&)> sink;
    {
        std::lock_guard guard(m_journalLock);
        entry.sequence = ++m_journalSequence;
        // Keeps the latest 10000 entries. The sequence goes on counting, so numbers are not
        // positions in the list.
        if (m_journal.size() >= 10000)
            m_journal.removeFirst();
        m_journal.append(entry);
        sink = m_journalSink;
    }
    m_journalChanged.notify_all();
    if (m_scenario.verbose)
        Log(entry.ToText());
    if (sink)
        sink(entry);
}

// A request that has already copied the former sink can still call it after this returns, so what
// that sink uses must live until the gateway stops.
void CLocalGateway::SetRequestSink(std::function<void(const Request&)> sink)
{
    std::lock_guard guard(m_stateLock);
    m_requestSink = std::move(sink);
}

QList<JournalEntry> CLocalGateway::Journal() const
{
    std::lock_guard guard(m_journalLock);
    return m_journal;
}

// Waits until the journal holds count entries in total, not that many new ones; clear it first to
// count from zero. False means the time ran out.
bool CLocalGateway::WaitForJournal(int count, int timeoutMs) const
{
    std::unique_lock lock(m_journalLock);
    return m_journalChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_journal.size() >= count; });
}

// The sequence is not reset, so later entries keep counting from where it stood.
void CLocalGateway::ClearJournal()
{
    std::lock_guard guard(m_journalLock);
    m_journal.clear();
}

void CLocalGateway::SetJournalSink(std::function<void(const JournalEntry&)> sink)
{
    std::lock_guard guard(m_journalLock);
    m_journalSink = std::move(sink);
}

// Lets go every reply held now. The flag and counter change under the lock the waiters test them
// with, so none can miss the wake-up. A counter serves better than a flag for holds by name:
// replies that start waiting later compare with the new number and are still held.
void CLocalGateway::ReleaseTransactions()
{
    {
        std::lock_guard guard(m_holdLock);
        m_faults.holdTransactions = false;
        ++m_releases;
    }
    m_holdChanged.notify_all();
}

// Sets how long replies to transactions of this name are held. Zero or less removes the hold, and
// longer ones are cut to a minute: 90000 becomes 60000.
void Faults::HoldTransaction(const QString& name, int ms)
{
    std::lock_guard guard(lock);
    if (ms <= 0)
        holds.remove(name);
    else
        holds.insert(name, std::min(ms, kMaxHoldSeconds * 1000));
}

// Gives 0 for a name without a hold, which Serve takes as not held.
int Faults::HoldOf(const QString& name) const
{
    std::lock_guard guard(lock);
    return holds.value(name);
}

// Gives the first field with that name. An empty result can mean either a missing field or an
// empty one.
QString JournalEntry::Field(const QString& fieldName) const
{
    for (const auto& [n, v] : fields)
        if (n == fieldName)
            return v;
    return QString();
}

QString JournalEntry::ToText() const
{
    QStringList parts;
    for (const auto& [n, v] : fields)
        if (!v.isEmpty())
            parts.append(n + QLatin1Char('=') + v);
    // Each arg call fills the lowest markers left, so the order of the calls counts: the sequence
    // is %1, the six strings %2 to %7, the result %8, and the last pair %9 and %10.
    return QStringLiteral("Transaction #%1 %2 (%3) from %4/%5%6: [%7] -> %8 \"%9\"%10")
        .arg(sequence)
        .arg(name, iface.isEmpty() ? QStringLiteral("no layout") : iface, firm, login,
             signaturePresent ? (signatureVerified ? QStringLiteral(", signed") : QStringLiteral(", bad signature")) : QString(),
             parts.join(QLatin1Char(' ')))
        .arg(result)
        .arg(replyText, numbers.isEmpty() ? QString() : QStringLiteral(" Numbers:") + numbers);
}

QStringList CLocalGateway::LogLines() const
{
    std::lock_guard guard(m_logLock);
    return m_log;
}

// The key from the latest accepted login that used one; logins without a key leave it as it was.
QByteArray CLocalGateway::LastSessionKey() const
{
    std::lock_guard guard(m_stateLock);
    return m_lastSessionKey;
}

// The latest well-formed request from any connection, stored before it is handled.
Request CLocalGateway::LastRequest() const
{
    std::lock_guard guard(m_stateLock);
    return m_lastRequest;
}

// Keeps the last 1000 lines. It is called with the state, session or connection lock held, so it
// must not take any of those itself; its own lock is always the innermost.
void CLocalGateway::Log(const QString& line) const
{
    std::lock_guard guard(m_logLock);
    if (m_log.size() >= 1000)
        m_log.removeFirst();
    m_log.append(line);
    if (m_scenario.verbose)
        std::fprintf(stderr, "gateway: %s\n", line.toLocal8Bit().constData());
}

} // namespace gateway
