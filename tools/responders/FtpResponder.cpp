/*
 * Plays an FTP server on a loopback port, serving files held in memory, with login, folders,
 * passive and active data connections, and transfers that can be slowed or cut short. One worker
 * thread does all the socket work with blocking waits, one control connection at a time. The owner
 * and the thread share a single state object: the thread writes the port, the command log and the
 * progress there, and the owner reads them and sets the stop flag. Start returns only after the
 * thread has reported whether it is listening, and Stop waits for the thread to end. A transfer
 * needs a login and an address or port agreed beforehand, and it uses that agreement up.
 */
#include "tools/responders/FtpResponder.h"

#include "tools/responders/SocketWaits.h"

#include "platform/HappensBefore.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
#include <mutex>

namespace responders {

namespace {

// Bounds the wait for the client's next command; when it runs out the session ends.
constexpr int kCommandLimitMs = 30000;
// Bounds opening a data connection and each single write, replies on the control connection
// included.
constexpr int kDataLimitMs = 10000;
// The size of one write when the scenario sets no throttle.
constexpr qint64 kPiece = 16 * 1024;

// "/a/b/../c/" -> "/a/c"; relative names are taken from `cwd`.
QString Resolve(const QString& cwd, const QString& name)
{
    // With the folder "/" this gives a double slash, which the split below drops as an empty part.
    const QString joined = name.startsWith(u'/') ? name : cwd + u'/' + name;
    QStringList parts;
    for (const QString& p : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // At the root there is nothing to remove, so "/../../a" becomes "/a" and no name leads
            // above "/".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(p);
    }
    return u'/' + parts.join(u'/');
}

} // namespace

// Held through a shared pointer by the responder and its thread. The scenario is const and needs
// no lock, the command list is guarded by the mutex, and the remaining fields are atomics, so the
// owner can read them during a transfer.
struct CFtpResponder::State {
    explicit State(FtpScenario s) : scenario(std::move(s)) {}
    const FtpScenario scenario;
    // A standard mutex: ThreadSanitizer sees what it orders.
    mutable std::mutex lock;
    QStringList commands;
    // Adds up over all transfers and is not reset by a restart.
    std::atomic<qint64> bytesSent{0};
    std::atomic<bool> sending{false};
    std::atomic<bool> stop{false};
    std::atomic<uint16_t> port{0};

    void Record(const QString& line)
    {
        std::lock_guard l(lock);
        commands.append(line);
    }
    // Folders are not stored; one exists when some file lies below it. With "/a/b/x.txt" both "/a"
    // and "/a/b" exist. The slash added to the path keeps "/a" from matching "/ab/x.txt", and the
    // root needs its own case so that it exists even without files.
    bool FolderExists(const QString& path) const
    {
        if (path == QLatin1String("/"))
            return true;
        for (auto it = scenario.files.cbegin(); it != scenario.files.cend(); ++it) {
            if (it.key().startsWith(path + u'/'))
                return true;
        }
        return false;
    }
};

class CFtpResponder::Thread : public QThread {
public:
    Thread(std::shared_ptr<State> state, std::promise<QString> started)
        : m_state(std::move(state)), m_started(std::move(started)) {}

protected:
    void run() override
    {
        // Body is a function of its own so that its sockets and server are destroyed before the
        // hand-over that follows.
        Body();
        // QThread::wait ends inside Qt, out of ThreadSanitizer's sight: what
        // this thread did is handed over to the thread that waited.
        HandOver(m_state.get());
    }

private:
    void Body()
    {
        // Created here and not in the constructor, because a Qt socket object belongs to the
        // thread that creates it.
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            // Start is blocked on this promise, so each path has to fulfil it, and just once: a
            // second set_value would throw.
            m_started.set_value(server.errorString());
            return;
        }
        // Stored before the promise is fulfilled, so Port() is right as soon as Start returns.
        m_state->port = server.serverPort();
        m_started.set_value(QString());
        while (!m_state->stop.load()) {
            // Waits in short slices so that the stop flag is looked at again even when no client
            // comes.
            if (!server.waitForNewConnection(kSliceMs))
                continue;
            std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
            if (control) {
                // The server is the parent of the sockets it hands out; clearing that leaves the
                // unique_ptr as the only owner.
                control->setParent(nullptr);
                // Runs until the session is over. A second client that connects meanwhile is not
                // served before that.
                Session(*control);
                CloseGracefully(*control);
            }
        }
    }

private:
    // What the last PASV, EPSV, PORT or EPRT agreed on. In its default form, not passive and with
    // port 0, it means that no data connection was arranged.
    struct DataPlan {
        bool passive = false;
        QHostAddress address;
        quint16 port = 0;
        std::unique_ptr<QTcpServer> listener;
    };

    bool Reply(QTcpSocket& s, const QByteArray& text)
    {
        return WriteAll(s, text + "\r\n", m_state->stop, kDataLimitMs);
    }

    // Handles one client from greeting to goodbye. Login, current folder and data plan are locals,
    // so the next client starts afresh. It ends on QUIT or when ReadLine gives no further line.
    void Session(QTcpSocket& control)
    {
        const FtpScenario& sc = m_state->scenario;
        const std::atomic<bool>& stop = m_state->stop;
        Reply(control, "220 Test FTP ready");
        QString user;
        bool loggedOn = false;
        QString cwd = QStringLiteral("/");
        DataPlan data;
        QByteArray line;
        while (ReadLine(control, line, stop, kCommandLimitMs)) {
            const QString text = QString::fromUtf8(line).trimmed();
            // Only the first blank separates, so a name may contain blanks: "RETR my file.txt"
            // gives the argument "my file.txt".
            const qsizetype blank = text.indexOf(u' ');
            const QString verb = (blank < 0 ? text : text.left(blank)).toUpper();
            const QString arg = blank < 0 ? QString() : text.mid(blank + 1);
            // The password is masked before the line enters the log that Commands() returns.
            m_state->Record(verb == QLatin1String("PASS") ? QStringLiteral("PASS ***") : text);

            if (verb == QLatin1String("USER")) {
                user = arg;
                // A new USER undoes an earlier login until the matching PASS arrives. An unknown
                // name is noticed only at PASS.
                loggedOn = false;
                Reply(control, "331 Password required");
            } else if (verb == QLatin1String("PASS")) {
                loggedOn = user == sc.user && arg == sc.password;
                Reply(control, loggedOn ? "230 Logged on" : "530 Login incorrect");
            } else if (verb == QLatin1String("QUIT")) {
                Reply(control, "221 Bye");
                return;
            } else if (!loggedOn) {
                // The order of the branches is the access rule: USER, PASS and QUIT above work for
                // anyone, everything below needs a login. A new command that needs one belongs
                // below this point.
                Reply(control, "530 Not logged in");
            } else if (verb == QLatin1String("PWD")) {
                Reply(control, "257 \"" + cwd.toUtf8() + "\" is the current folder");
            } else if (verb == QLatin1String("CWD")) {
                const QString target = Resolve(cwd, arg);
                if (m_state->FolderExists(target)) {
                    cwd = target;
                    Reply(control, "250 Folder changed");
                } else {
                    Reply(control, "550 No such folder");
                }
            } else if (verb == QLatin1String("TYPE")) {
                Reply(control, "200 Type set");
            } else if (verb == QLatin1String("SYST")) {
                Reply(control, "215 UNIX Type: L8");
            } else if (verb == QLatin1String("EPRT") || verb == QLatin1String("PORT")) {
                // Dropping the old plan also closes a passive port that is still open from an
                // earlier command.
                data = DataPlan();
                Reply(control, ParseActive(verb, arg, data) ? "200 Active mode" : "501 Bad address");
            } else if (verb == QLatin1String("PASV") || verb == QLatin1String("EPSV")) {
                data = DataPlan();
                data.passive = true;
                // The port must be listening before the reply names it, since the client may
                // connect as soon as it has read the number.
                data.listener = std::make_unique<QTcpServer>();
                if (!data.listener->listen(QHostAddress::LocalHost, 0)) {
                    Reply(control, "425 Cannot open a data port");
                    continue;
                }
                const quint16 p = data.listener->serverPort();
                // EPSV states the port as one number, PASV as its high and low byte: 40000 is sent
                // as 156,64, because 156 * 256 + 64 = 40000.
                if (verb == QLatin1String("EPSV"))
                    Reply(control, "229 Entering Extended Passive Mode (|||" + QByteArray::number(p) + "|)");
                else
                    Reply(control, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p >> 8) + ','
                                       + QByteArray::number(p & 0xFF) + ")");
            } else if (verb == QLatin1String("SIZE")) {
                const QString path = Resolve(cwd, arg);
                if (sc.files.contains(path))
                    Reply(control, "213 " + QByteArray::number(sc.files.value(path).size()));
                else
                    Reply(control, "550 No such file");
            } else if (verb == QLatin1String("RETR")) {
                const QString path = Resolve(cwd, arg);
                if (!sc.files.contains(path)) {
                    Reply(control, "550 No such file");
                    continue;
                }
                Retrieve(control, data, sc.files.value(path));
                // A plan serves one transfer, so the client has to arrange a new one before the
                // next RETR. A RETR for a missing file does not get this far and leaves the plan
                // usable.
                data = DataPlan();
            } else {
                Reply(control, "502 Not implemented");
            }
        }
    }

    static bool ParseActive(const QString& verb, const QString& arg, DataPlan& data)
    {
        if (verb == QLatin1String("EPRT")) {
            if (arg.size() < 2)
                return false;
            // The delimiter is whatever character the argument starts with, not necessarily "|".
            const QStringList parts = arg.split(arg.front());
            // "|1|127.0.0.1|40000|" splits into "", "1", address, port, "".
            if (parts.size() != 5)
                return false;
            data.address = QHostAddress(parts[2]);
            data.port = quint16(parts[3].toUInt());
        } else {
            const QStringList parts = arg.split(u',');
            if (parts.size() != 6)
                return false;
            data.address = QHostAddress(parts.mid(0, 4).join(u'.'));
            data.port = quint16(parts[4].toUInt() << 8 | parts[5].toUInt());
        }
        // Text that is no number converts to 0, so an unreadable port is refused here too.
        return !data.address.isNull() && data.port != 0;
    }

    // Gives the connected data socket, or null on stop, on failure or when the time is up. In
    // passive mode the client connects to the listener, in active mode this side connects to the
    // client's address.
    std::unique_ptr<QTcpSocket> OpenData(DataPlan& plan)
    {
        const std::atomic<bool>& stop = m_state->stop;
        QElapsedTimer t;
        t.start();
        if (plan.passive) {
            while (!stop.load() && t.elapsed() < kDataLimitMs) {
                if (plan.listener->waitForNewConnection(kSliceMs)) {
                    std::unique_ptr<QTcpSocket> s(plan.listener->nextPendingConnection());
                    if (s)
                        s->setParent(nullptr);
                    return s;
                }
            }
            return nullptr;
        }
        // Reached with port 0 when no data command came before RETR; Retrieve then answers 425.
        if (plan.port == 0)
            return nullptr;
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(plan.address, plan.port);
        while (!stop.load() && t.elapsed() < kDataLimitMs) {
            if (s->waitForConnected(kSliceMs))
                return s;
            // Back in this state the attempt is over, so there is no point in waiting out the rest
            // of the limit.
            if (s->state() == QAbstractSocket::UnconnectedState)
                return nullptr;
        }
        return nullptr;
    }

    // Sends 150 first, then opens the data connection, and closes with exactly one of 425, 426 or
    // 226, so the client can keep replies and commands paired.
    void Retrieve(QTcpSocket& control, DataPlan& plan, const QByteArray& file)
    {
        const FtpScenario& sc = m_state->scenario;
        const std::atomic<bool>& stop = m_state->stop;
        Reply(control, "150 Opening BINARY mode data connection (" + QByteArray::number(file.size()) + " bytes)");
        std::unique_ptr<QTcpSocket> data = OpenData(plan);
        if (!data) {
            Reply(control, "425 Cannot open the data connection");
            return;
        }
        // A negative dropAfter means no cut. With 1000 and a file of 4000 bytes, 1000 are sent and
        // the transfer is then broken off; with 5000 the whole file goes out and it ends normally.
        const qint64 limit = sc.dropAfter >= 0 ? std::min<qint64>(sc.dropAfter, file.size()) : file.size();
        const qint64 piece = sc.throttleBytes > 0 ? sc.throttleBytes : kPiece;
        bool whole = true;
        m_state->sending = true;
        for (qint64 at = 0; at < limit;) {
            const qint64 n = std::min(piece, limit - at);
            // A piece is counted in bytesSent only when WriteAll reports success for the whole of
            // it.
            if (!WriteAll(*data, file.mid(at, n), stop, kDataLimitMs)) {
                whole = false;
                break;
            }
            at += n;
            m_state->bytesSent += n;
            // Pauses fall between pieces, not after the last: 2500 bytes at 1000 per piece go out
            // as 1000, 1000 and 500 with two pauses.
            if (sc.throttleBytes > 0 && at < limit) {
                QElapsedTimer pause;
                pause.start();
                // Waiting on the socket instead of sleeping lets Qt notice that the client has
                // gone. The loop is needed because a single wait may return early.
                while (!stop.load() && pause.elapsed() < sc.throttleIntervalMs && Alive(*data))
                    data->waitForReadyRead(std::min(kSliceMs, sc.throttleIntervalMs));
                // The pause may have ended early, so the reason is checked before the next piece
                // is sent.
                if (!Alive(*data) || stop.load()) {
                    whole = false;
                    break;
                }
            }
        }
        m_state->sending = false;
        // A planned cut leaves whole true, so the limit is compared as well. abort() closes at
        // once and discards unsent data, which the client sees as a broken transfer.
        if (!whole || limit < file.size()) {
            data->abort();
            Reply(control, "426 Connection closed; transfer aborted");
            return;
        }
        // The end of the data connection marks the end of the file, so it is closed before 226
        // reports success.
        CloseGracefully(*data);
        Reply(control, "226 Transfer complete");
    }

    std::shared_ptr<State> m_state;
    std::promise<QString> m_started;
};

CFtpResponder::CFtpResponder(FtpScenario scenario) : m_state(std::make_shared<State>(std::move(scenario))) {}

// A QThread must not be destroyed while it runs, so the thread is ended first.
CFtpResponder::~CFtpResponder()
{
    Stop();
}

// Blocks until the thread is listening or has failed. Does nothing and reports success when
// already started; after Stop it can be called again, and the system then picks a new port.
bool CFtpResponder::Start(QString* error)
{
    if (m_thread)
        return true;
    std::promise<QString> started;
    std::future<QString> result = started.get_future();
    // Must be cleared before the thread starts, otherwise the flag left by an earlier Stop would
    // end its loop at once.
    m_state->stop = false;
    m_thread = std::make_unique<Thread>(m_state, std::move(started));
    m_thread->start();
    const QString failure = result.get();
    if (failure.isEmpty())
        return true;
    // The thread leaves by itself after a failed listen, but it still has to be waited for before
    // the object is destroyed.
    m_thread->wait();
    TakeOver(m_state.get());
    m_thread.reset();
    if (error)
        *error = failure;
    return false;
}

// Does nothing when not started. The order matters: raise the flag, wait for the thread, take over
// what it wrote, then destroy it. The state object stays, so the commands and byte count can still
// be read afterwards.
void CFtpResponder::Stop()
{
    if (!m_thread)
        return;
    m_state->stop = true;
    m_thread->wait();
    TakeOver(m_state.get());
    m_thread.reset();
}

// 0 until a start has succeeded; after Stop it still gives the last port.
uint16_t CFtpResponder::Port() const
{
    return m_state->port.load();
}

// Returns a copy made under the lock, so the caller can go through it while the thread keeps
// recording.
QStringList CFtpResponder::Commands() const
{
    std::lock_guard l(m_state->lock);
    return m_state->commands;
}

qint64 CFtpResponder::BytesSent() const
{
    return m_state->bytesSent.load();
}

// True only while file data is going out, pauses of a throttled transfer included; opening and
// closing the data connection do not count.
bool CFtpResponder::Sending() const
{
    return m_state->sending.load();
}

} // namespace responders
