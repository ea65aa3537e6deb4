#pragma once
// The worker of one slot: a thread that owns the slot's wire client and
// carries all its traffic: connect, login, the interface descriptions, the
// polling loop with transactions and keep-alives, reconnects, and the end.
// It never touches a window; it posts messages to the host's target and
// fires the automation notices.
//
// Every wait watches the stop request: closing a slot ends the worker
// promptly in every state. Times come from the session's clock.
#include "platform/Event.h"
#include "session/GatewayClient.h"

#include <QString>

#include <atomic>
#include <thread>

class CRequestSocket;
class CRequest;
class CReply;
class IClock;

class CSocketThread {
public:
    // The eleven events, in their numbering.
    enum EventId : int {
        kTransaction = 0,
        kOrderbooksRequested = 1,
        kOrderbooksOpened = 2,
        kChangePassword = 3,
        kTransactionDone = 4,
        kIntervalChanged = 5,
        kTransactionFailed = 6,
        kPause = 7,
        kResume = 8,
        kPollNow = 9,
        kStop = 10,
        kEventCount = 11,
    };

    CSocketThread();
    ~CSocketThread();
    CSocketThread(const CSocketThread&) = delete;
    CSocketThread& operator=(const CSocketThread&) = delete;

    // Starts the thread once the members are filled; false when it cannot be made.
    bool Start();
    // Sets the stop flag, signals the stop event and ends any blocking call
    // of the client. Any thread.
    void RequestStop();
    // Waits (by the clock) for the thread to end; true when it ended, and the
    // thread is then joined.
    bool WaitForEnd(IClock& clock, int64_t limitMs);
    // Leaves a thread that missed its limit running on its own; the object
    // stays alive (it is owned by the list of abandoned workers).
    static void Abandon(CSocketThread* worker);
    bool HasEnded() const { return m_ended.IsSet(); }
    int ThreadId() const { return m_nThreadId.load(); }

    CEvent& Event(int id) { return m_events[id]; }
    // The worker whose thread calls, or null on any other thread.
    static CSocketThread* Current();

    // --- Filled by the session before Start -------------------------------------
    CRequestSocket* m_pSession = nullptr;
    QString m_strServer;
    int m_nRemotePort = 7800;
    int m_nBasePort = 0;
    QString m_strLogin = QStringLiteral("Gateway");
    QString m_strPassword;
    int m_bUseKey = 0;
    QString m_strKeyFile = QStringLiteral("pubkey");
    int m_nPassThrough = 0;
    int m_nGiveUpSeconds = 0;           // 0 or less: never give up
    std::atomic<int> m_nPollInterval{0};
    QString m_strDescription;

    // Written by other threads, each before signalling its event.
    std::atomic<int> m_bStop{0};
    std::atomic<int> m_bPause{0};
    std::atomic<int> m_bTerminated{0};  // the session stopped waiting for this thread

    CGatewayClient m_client;
    // The pending transaction, owned by the caller of the transaction.
    std::atomic<CRequest*> m_pRequest{nullptr};
    std::atomic<CReply*> m_pReply{nullptr};

private:
    // A quiet end: the thread ends without closing its tables.
    struct QuietEnd {};

    void Run();
    void Work();
    void ConnectLoop();
    void LoginLoop();
    void LoadingStep(int (CGatewayClient::*step)());
    void MainLoop();
    void KeepAlive();
    void Reconnect();
    void Stop();
    // Re-opens the socket every 500 ms until it opens or the stop flag is set.
    void ReopenUntilConnected();
    // Waits the time unless stopped; true when the whole time passed.
    bool Pause(int64_t milliseconds);
    bool Stopping() const { return m_bStop.load() != 0; }

    CEvent m_events[kEventCount];
    CEvent m_ended{true};
    std::thread m_thread;
    std::atomic<int> m_nThreadId{0};
    IClock* m_pClock = nullptr;

    // Loop state.
    QString m_strHost;
    int m_nHostPort = 0;
    bool m_bHasPing = false;
    bool m_bFirstPass = true;
    bool m_bNewSession = false;
    int64_t m_nCurrentWait = 0;
    uint64_t m_nLastKeepAlive = 0;
};
