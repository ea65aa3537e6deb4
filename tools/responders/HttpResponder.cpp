/*
 * Serves scripted HTTP or HTTPS replies from a thread that Start launches and Stop joins. The
 * thread takes one connection at a time, reads one request, records it, picks the next reply and
 * closes. Both sides meet in one shared state: the mutex guards the script, the default reply and
 * the recorded requests, while the stop flag and the port are atomics. Start blocks on a promise
 * until the thread listens or has failed. The PEM data are read without the lock, so UseTls has to
 * come before Start.
 */
#include "tools/responders/HttpResponder.h"

#include "tools/responders/SocketWaits.h"

#include "platform/HappensBefore.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <deque>
#include <mutex>
#include <future>

namespace responders {

namespace {

constexpr int kRequestLimitMs = 10000;
constexpr int kWriteLimitMs = 10000;

} // namespace

QByteArray RecordedRequest::Header(const QByteArray& name) const
{
    for (const QByteArray& line : headers) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QList<QByteArray> RecordedRequest::HeaderNames() const
{
    QList<QByteArray> names;
    for (const QByteArray& line : headers)
        names.append(line.left(line.indexOf(':')).trimmed());
    return names;
}

ScriptedReply ScriptedReply::Http(int status, const QByteArray& body, const QList<QByteArray>& headers,
                                  bool withContentLength)
{
    QByteArray bytes = "HTTP/1.0 " + QByteArray::number(status) + " Scripted\r\n";
    for (const QByteArray& h : headers)
        bytes += h + "\r\n";
    // Without this line only the closing of the connection marks the end of the body. For the
    // default reply's 17-byte text it reads Content-Length: 17.
    if (withContentLength)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    return Raw(bytes);
}

ScriptedReply ScriptedReply::Raw(const QByteArray& bytes)
{
    ScriptedReply r;
    r.bytes = bytes;
    return r;
}

ScriptedReply ScriptedReply::Silence()
{
    ScriptedReply r;
    r.silent = true;
    return r;
}

ScriptedReply ScriptedReply::Delayed(ScriptedReply reply, int delayMs)
{
    reply.delayMs = delayMs;
    return reply;
}

struct CHttpResponder::State {
    // A standard mutex: ThreadSanitizer sees what it orders.
    mutable std::mutex lock;
    std::deque<ScriptedReply> script;
    ScriptedReply fallback = ScriptedReply::Http(404, "no scripted reply");
    QList<RecordedRequest> requests;
    QByteArray certificatePem;
    QByteArray keyPem;
    std::atomic<bool> stop{false};
    std::atomic<uint16_t> port{0};

    ScriptedReply Next()
    {
        std::lock_guard l(lock);
        if (script.empty())
            return fallback;
        ScriptedReply r = script.front();
        script.pop_front();
        return r;
    }
};

namespace {

// Hands every accepted connection over as a TLS socket when TLS is on.
class Listener : public QTcpServer {
public:
    explicit Listener(const QSslConfiguration* tls) : m_tls(tls) {}

protected:
    // Runs inside waitForNewConnection. The TLS configuration must be in place before
    // startServerEncryption, which only begins the handshake; Serve waits for its end. A
    // descriptor the socket refuses is dropped without a pending connection.
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(descriptor)) {
            delete s;
            return;
        }
        s->setSslConfiguration(*m_tls);
        s->startServerEncryption();
        addPendingConnection(s);
    }

private:
    const QSslConfiguration* m_tls;
};

// Reads one request: the request line, the header lines up to the blank
// line, and a body of Content-Length bytes.
bool ReadRequest(QAbstractSocket& s, RecordedRequest& r, const std::atomic<bool>& stop)
{
    // One deadline covers the whole request: if the request line took 4 s, headers and body share
    // the remaining 6 s.
    QDeadlineTimer deadline(kRequestLimitMs);
    QByteArray line;
    if (!ReadLine(s, line, stop, int(deadline.remainingTime())))
        return false;
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 3)
        return false;
    r.method = parts[0];
    r.target = parts[1];
    r.version = parts[2];
    for (;;) {
        if (!ReadLine(s, line, stop, int(deadline.remainingTime())))
            return false;
        line = line.trimmed();
        if (line.isEmpty())
            break;
        r.headers.append(line);
    }
    bool ok = false;
    // A missing header yields an empty value that does not parse, so the request counts as one
    // without a body, as with a length of 0.
    const qint64 length = r.Header("Content-Length").toLongLong(&ok);
    if (!ok || length <= 0)
        return true;
    while (r.body.size() < length) {
        if (s.bytesAvailable() == 0 && !WaitReadable(s, stop, int(deadline.remainingTime())))
            return false;
        r.body += s.read(length - r.body.size());
    }
    return true;
}

} // namespace

class CHttpResponder::Thread : public QThread {
public:
    Thread(std::shared_ptr<State> state, std::promise<QString> started)
        : m_state(std::move(state)), m_started(std::move(started)) {}

protected:
    void run() override
    {
        Body();
        // QThread::wait ends inside Qt, out of ThreadSanitizer's sight: what
        // this thread did is handed over to the thread that waited.
        HandOver(m_state.get());
    }

private:
    void Body()
    {
        std::unique_ptr<QSslConfiguration> tls;
        if (!m_state->certificatePem.isEmpty()) {
            tls = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
            tls->setLocalCertificate(QSslCertificate(m_state->certificatePem));
            // QSslKey has to be told the algorithm, and a mismatch shows as a null key; so EC is
            // tried first, then RSA.
            QSslKey key(m_state->keyPem, QSsl::Ec);
            if (key.isNull())
                key = QSslKey(m_state->keyPem, QSsl::Rsa);
            tls->setPrivateKey(key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        Listener server(tls.get());
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_started.set_value(server.errorString());
            return;
        }
        // The port is stored before the promise is fulfilled, because Start returns as soon as the
        // promise is and its caller may then ask for Port.
        m_state->port = server.serverPort();
        m_started.set_value(QString());
        while (!m_state->stop.load()) {
            if (!server.waitForNewConnection(kSliceMs))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            if (socket) {
                socket->setParent(nullptr);
                Serve(*socket, tls != nullptr);
            }
        }
    }

private:
    void Serve(QTcpSocket& socket, bool tls)
    {
        const std::atomic<bool>& stop = m_state->stop;
        if (tls) {
            // The cast holds because a Listener with a TLS configuration queues nothing but
            // QSslSocket objects.
            auto& ssl = static_cast<QSslSocket&>(socket);
            QDeadlineTimer deadline(kRequestLimitMs);
            while (!ssl.isEncrypted()) {
                if (stop.load() || deadline.hasExpired() || !Alive(ssl))
                    return;
                ssl.waitForEncrypted(kSliceMs);
            }
        }
        RecordedRequest request;
        if (!ReadRequest(socket, request, stop))
            return;
        {
            // Recorded before the reply goes out, so a client that has its answer finds its
            // request in Requests. The block releases the lock before Next, which takes the same
            // non-recursive mutex and would deadlock.
            std::lock_guard l(m_state->lock);
            m_state->requests.append(request);
        }
        const ScriptedReply reply = m_state->Next();
        if (reply.silent) {
            // Until the client gives up (or the test stops the responder).
            while (!stop.load() && Alive(socket)) {
                // The wait also drives the socket, as this thread runs no event loop; without it
                // the client's departure would go unnoticed.
                socket.waitForReadyRead(kSliceMs);
                socket.readAll();
            }
            return;
        }
        if (reply.delayMs > 0) {
            QElapsedTimer held;
            held.start();
            // Checked once per slice, so a hold may overrun by up to about 20 ms: with a quiet
            // client, 50 ms ends near 60.
            while (held.elapsed() < reply.delayMs) {
                if (stop.load() || !Alive(socket))
                    return;
                socket.waitForReadyRead(kSliceMs);
                socket.readAll();
            }
        }
        // The cut counts from the status line on, not from the body, and Content-Length still
        // names the full body. 0 sends nothing; a negative value sends the lot.
        const QByteArray bytes = reply.cutAfter >= 0 ? reply.bytes.left(reply.cutAfter) : reply.bytes;
        WriteAll(socket, bytes, stop, kWriteLimitMs);
        CloseGracefully(socket);
    }

    std::shared_ptr<State> m_state;
    std::promise<QString> m_started;
};

CHttpResponder::CHttpResponder() : m_state(std::make_shared<State>()) {}

CHttpResponder::~CHttpResponder()
{
    Stop();
}

void CHttpResponder::UseTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem)
{
    m_state->certificatePem = certificatePem;
    m_state->keyPem = privateKeyPem;
}

bool CHttpResponder::Start(QString* error)
{
    if (m_thread)
        return true;
    std::promise<QString> started;
    std::future<QString> result = started.get_future();
    // Stop leaves the flag set; without this a restarted thread would quit its loop at once.
    m_state->stop = false;
    m_thread = std::make_unique<Thread>(m_state, std::move(started));
    m_thread->start();
    const QString failure = result.get();
    if (failure.isEmpty())
        return true;
    m_thread->wait();
    TakeOver(m_state.get());
    m_thread.reset();
    if (error)
        *error = failure;
    return false;
}

void CHttpResponder::Stop()
{
    if (!m_thread)
        return;
    // The flag must be raised before the wait, since the thread's loops end on it; TakeOver then
    // pairs with the HandOver in run.
    m_state->stop = true;
    m_thread->wait();
    TakeOver(m_state.get());
    m_thread.reset();
}

uint16_t CHttpResponder::Port() const
{
    return m_state->port.load();
}

void CHttpResponder::Play(const ScriptedReply& reply)
{
    std::lock_guard l(m_state->lock);
    m_state->script.push_back(reply);
}

void CHttpResponder::SetDefault(const ScriptedReply& reply)
{
    std::lock_guard l(m_state->lock);
    m_state->fallback = reply;
}

// A copy, so the caller can walk it while the thread appends. The list outlives Stop and a new
// Start.
QList<RecordedRequest> CHttpResponder::Requests() const
{
    std::lock_guard l(m_state->lock);
    return m_state->requests;
}

} // namespace responders
