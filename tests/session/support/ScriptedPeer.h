#pragma once
// A loopback peer that plays a scripted gateway: for each step it reads one
// whole request and answers with the given raw bytes, in segments of the
// given size, or stays silent, or closes. Lets the wire client be tested
// against bytes written by hand rather than by the gateway's own encoder.
#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>

struct PeerStep {
    QByteArray reply;         // sent after one request arrives
    int segment = 0;          // bytes per write; 0 = all at once
    bool silent = false;      // read the request, answer nothing
    bool close = false;       // read the request, then close
};

class CScriptedPeer {
public:
    explicit CScriptedPeer(QList<PeerStep> steps);
    ~CScriptedPeer();
    int Port() const { return m_port; }
    // Requests received so far, each as its raw message.
    QList<QByteArray> Requests() const;

private:
    void Run();

    QList<PeerStep> m_steps;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    QList<QByteArray> m_requests;
};

// A socket listening on a free loopback port: its descriptor, and the port
// in `port`.
int ListenOnLoopback(int& port, int backlog = 4);

// A loopback port bound but not listening: a connection to it is refused,
// and while the object lives no other socket can take the port.
class CRefusingPort {
public:
    CRefusingPort();
    ~CRefusingPort();
    CRefusingPort(const CRefusingPort&) = delete;
    CRefusingPort& operator=(const CRefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Builds reply messages by the layout, field by field.
class CReplyBytes {
public:
    CReplyBytes& U32(uint32_t v);
    CReplyBytes& I32(int32_t v) { return U32(uint32_t(v)); }
    CReplyBytes& I64(int64_t v);
    CReplyBytes& U16(uint16_t v);
    CReplyBytes& Byte(uint8_t v);
    CReplyBytes& Raw(const QByteArray& bytes);
    CReplyBytes& Str(const QByteArray& bytes);   // length forms below 255 only
    // The message with its length word set.
    QByteArray Message() const;

private:
    QByteArray m_bytes{4, '\0'};
};
