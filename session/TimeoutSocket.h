#pragma once
// A blocking TCP socket whose blocking calls end when a time limit set with
// SetTimeout passes, or at once when another thread calls Cancel. The socket
// itself is non-blocking; every call waits in poll() on the socket and on a
// cancel event, so no call can hang past its limit or past a stop request.
#include <QString>
#include <atomic>
#include <cstdint>

class IClock;

class CTimeoutSocket {
public:
    CTimeoutSocket();
    ~CTimeoutSocket();
    CTimeoutSocket(const CTimeoutSocket&) = delete;
    CTimeoutSocket& operator=(const CTimeoutSocket&) = delete;

    // Makes a stream socket bound to the local port (0 = any port).
    bool Create(int localPort = 0);
    // Blocking connect to an IPv4 host name or dotted address.
    bool Connect(const QString& host, int port);
    // Takes over an already connected stream descriptor in place of a socket
    // of its own (made non-blocking here, closed by Close): one end of a
    // socket pair lets a test or a fuzz target be the peer without a network.
    bool Attach(int fd);
    // Sends at least one byte (waiting until the socket can take some);
    // -1 on error (LastError tells why).
    int64_t Send(const char* data, int64_t count);
    // Receives at most count bytes, waiting until some arrive: the count, 0
    // when the peer closed the connection, -1 on error or time-out.
    int64_t Receive(char* data, int64_t count);
    // True when bytes are already waiting to be read (nothing is consumed).
    bool HasPendingData() const;
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int LastError() const { return m_lastError; }

    // The blocking call in progress (or the next one) fails with ETIMEDOUT
    // once the time has passed. Returns whether a limit was set.
    bool SetTimeout(int milliseconds);
    void KillTimeout();
    // The limit SetTimeout set (in the clock's milliseconds), 0 when none;
    // another thread may read it to see whether a timed call is under way.
    int64_t Deadline() const { return m_deadline.load(); }
    // The clock SetTimeout measures by (the system's when none is set): a
    // simulated clock ends a call once it has been advanced past the limit.
    void SetClock(IClock* clock) { m_pClock = clock; }
    // A limit for every blocking call from now on, which KillTimeout leaves
    // in place: the last exchanges of a stopping worker may not hang it.
    void SetStopDeadline(int milliseconds);

    // Callable from any thread: the current and every later blocking call
    // fails with ECANCELED until ResetCancel.
    void Cancel();
    void ResetCancel();
    bool IsCancelled() const;
    // Waits up to the given time; false when cancelled meanwhile.
    bool Sleep(int milliseconds) const;

    // The peer's IPv4 address (first octet highest) and port; false when the
    // socket has no peer.
    bool GetPeerName(QString& address, int& port, uint32_t* addressNumber = nullptr) const;

private:
    // Waits for the events on the socket; false (with m_lastError set) on
    // time-out, cancel or a poll error.
    bool WaitFor(short events);

    int m_fd = -1;
    int m_cancelFd = -1;
    std::atomic<int64_t> m_deadline{0};   // steady milliseconds; 0 = no limit
    int64_t m_stopDeadline = 0;   // real milliseconds, whatever the clock
    IClock* m_pClock = nullptr;
    int m_lastError = 0;
};
