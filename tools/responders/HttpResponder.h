#pragma once
// A scripted HTTP server for tests: it listens on 127.0.0.1 on a free port,
// records every request it reads and answers each with the next scripted
// reply. It runs on a thread of its own, so a test may block in a request
// while the responder serves it; every wait of the thread is short and
// watches the stop request.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace responders {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    // Header lines as received ("Name: value"), in order.
    QList<QByteArray> headers;
    QByteArray body;

    // The value of the first header of that name (any case), trimmed; empty
    // when there is none.
    QByteArray Header(const QByteArray& name) const;
    // The names of the header lines, in order.
    QList<QByteArray> HeaderNames() const;
};

struct ScriptedReply {
    // Sent exactly as they are: status line, header lines, body.
    QByteArray bytes;
    // Read the request and answer nothing until the client leaves.
    bool silent = false;
    // Send only this many bytes, then close: a transfer that breaks off.
    qsizetype cutAfter = -1;
    // Hold the reply back this long after the request was read (a slow
    // server); the client may leave meanwhile.
    int delayMs = 0;

    // A status line, the header lines, Content-Length (unless told not to)
    // and the body. The connection closes after it.
    static ScriptedReply Http(int status, const QByteArray& body, const QList<QByteArray>& headers = {},
                              bool withContentLength = true);
    static ScriptedReply Raw(const QByteArray& bytes);
    static ScriptedReply Silence();
    // The reply, sent only after delayMs.
    static ScriptedReply Delayed(ScriptedReply reply, int delayMs);
};

class CHttpResponder {
public:
    CHttpResponder();
    ~CHttpResponder();
    CHttpResponder(const CHttpResponder&) = delete;
    CHttpResponder& operator=(const CHttpResponder&) = delete;

    // Serve https with this certificate and private key (PEM); before Start.
    void UseTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem);

    // Listens on 127.0.0.1 on a free port. False with the reason when it cannot.
    bool Start(QString* error = nullptr);
    // Closes the listener and any connection; returns once the thread ended.
    void Stop();
    uint16_t Port() const;

    // Replies are played one per request, in the order queued; when none is
    // left, the default reply (404 "no scripted reply") answers.
    void Play(const ScriptedReply& reply);
    void SetDefault(const ScriptedReply& reply);

    QList<RecordedRequest> Requests() const;

private:
    struct State;
    class Thread;
    std::shared_ptr<State> m_state;
    std::unique_ptr<Thread> m_thread;
};

} // namespace responders
