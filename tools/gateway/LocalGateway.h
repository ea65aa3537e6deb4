#pragma once
// The local test gateway: speaks the gateway protocol on a loopback port so
// that sessions can be tested end to end and the terminal can be tried
// without an exchange. One thread accepts, one thread serves each
// connection; tests start it on an ephemeral port and stop it.
#include "tools/gateway/GatewayWire.h"
#include "tools/gateway/Market.h"
#include "tools/gateway/Scenario.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace gateway {

class CMarket;
struct SessionState;

// Faults that tests switch on while the gateway runs. Counters apply to
// that many of the next replies (or logins, or opens).
struct Faults {
    std::atomic<int> dropConnection{0};     // close instead of replying
    std::atomic<bool> silent{false};        // read requests, answer none
    std::atomic<int> delayMs{0};            // before every reply
    std::atomic<bool> dribble{false};       // replies in 1-byte segments
    std::atomic<int> corruptZlib{0};        // compressed replies with a bad stream
    std::atomic<int> encryptedBit{0};       // replies with bit 1 set
    std::atomic<int> wideResult{0};         // replies in the 64-bit result form
    std::atomic<int> wideText{0};           // reply texts as two-byte characters
    std::atomic<int> refuseLogins{0};       // refuse the next logins
    std::atomic<int> refuseReason{119};     // the reason they carry
    std::atomic<bool> demandNewPassword{false};
    std::atomic<bool> offerUpgrade{false};
    std::atomic<int> refuseOpens{0};        // refuse the next table opens
    std::atomic<int> bigBlockRows{0};       // the next open of ALL_TRADES sends this many rows
    std::atomic<int> transactionDelayMs{0}; // before every transaction's reply
    std::atomic<bool> holdTransactions{false};  // transaction replies wait until this clears (bounded)
    std::atomic<int> answerReconnect5{0};   // answer the next reconnects of code 5, which a peer never answers
    std::atomic<bool> refuseReconnects{false};  // answer reconnects with an unknown code: the client stays out
    std::atomic<int> refuseTransactions{0}; // refuse the next transactions with the code and text below
    std::atomic<int64_t> refuseTransactionCode{-18};
    // Transactions that pass before the refusals above start.
    std::atomic<int> refuseTransactionsAfter{0};
    // The text of refused transactions; set it before refuseTransactions.
    void SetRefusalText(const QString& text) { std::lock_guard guard(lock); refusalText = text; }
    QString RefusalText() const { std::lock_guard guard(lock); return refusalText; }
    // A slow exchange for one kind of transaction: every reply to a
    // transaction of that name (ORDER, WD_ORDER_BY_NUMBER...) waits this
    // long after the transaction was carried out and journaled, until the
    // hold is lifted (0 ms) or CLocalGateway::ReleaseTransactions. At most
    // a minute.
    void HoldTransaction(const QString& name, int ms);
    // The hold of a transaction name in ms (0: none).
    int HoldOf(const QString& name) const;
    void ClearHolds() { std::lock_guard guard(lock); holds.clear(); }

private:
    mutable std::mutex lock;
    QString refusalText = QStringLiteral("Refused by the test scenario");
    QHash<QString, int> holds;
};

// One transaction as the gateway received and answered it.
struct JournalEntry {
    int sequence = 0;
    QString name;
    QString params;                                   // the parameter text as sent
    QString iface;                                    // "exchange" or "broker": whose layout it matched; empty when none
    std::vector<std::pair<QString, QString>> fields;  // the parameters by field (trimmed)
    QString firm;
    QString login;
    int clientId = 0;
    bool signaturePresent = false;
    bool signatureVerified = false;
    int64_t result = 0;
    QString replyText;
    QString numbers;

    // The value of a field, or a null text when the transaction has none.
    QString Field(const QString& name) const;
    // One line for a log.
    QString ToText() const;
};

class CLocalGateway {
public:
    explicit CLocalGateway(Scenario scenario = Scenario(), const QString& privateKeyHex = QString());

    ~CLocalGateway();
    CLocalGateway(const CLocalGateway&) = delete;
    CLocalGateway& operator=(const CLocalGateway&) = delete;

    // Listens on the address (loopback unless told otherwise) and port (0:
    // any free port). False with the reason when it cannot.
    bool Start(int port = 0, const QString& address = QStringLiteral("127.0.0.1"), QString* error = nullptr);
    // Closes every connection and joins every thread.
    void Stop();
    bool IsRunning() const { return m_listenFd >= 0; }
    int Port() const { return m_port; }

    QString PublicKeyHex() const { return m_publicKeyHex; }
    Faults& GetFaults() { return m_faults; }
    const Scenario& GetScenario() const { return m_scenario; }
    // Replaces the scenario and its market; only before Start.
    void ChangeScenario(Scenario scenario);

    // The gateway's current session id; a change makes every terminal start
    // a new session. Each gateway starts with one of its own: its market
    // starts afresh, and a terminal must not take rows it kept from an
    // earlier gateway (its cache files) for this one's.
    int SessionId() const { return m_sessionId.load(); }
    void ChangeSessionId() { m_sessionId.fetch_add(1); }

    // What tests observe.
    QStringList LogLines() const;
    QByteArray LastSessionKey() const;     // decrypted from the last key login
    Request LastRequest() const;           // the last request decoded
    int RequestCount() const { return m_requestCount.load(); }
    // Refresh requests whose reply a dropped connection swallowed.
    int DroppedRefreshReplies() const { return m_droppedRefreshes.load(); }
    int ConnectionCount() const { return m_connectionCount.load(); }
    CMarket& Market() { return *m_market; }
    // A market moved only by its caller (Market().Step), not by the clock
    // or by refreshes, so that a caller who steps it at its own moments (a
    // walk and its replay) meets the same market at the same moment.
    void SetMarketStepped(bool stepped) { m_marketStepped = stepped; }

    // The transactions received so far, oldest first (the last 10000).
    QList<JournalEntry> Journal() const;
    // Waits until the journal holds at least `count` entries; false after
    // the time-out.
    bool WaitForJournal(int count, int timeoutMs) const;
    void ClearJournal();
    // Called on the serving thread for every transaction, after its reply is
    // decided (the program writes its log line here).
    void SetJournalSink(std::function<void(const JournalEntry&)> sink);
    // Called on the serving thread with every request decoded, before it is
    // answered (tests that check what a terminal sent).
    void SetRequestSink(std::function<void(const Request&)> sink);
    // Releases transaction replies held by Faults::holdTransactions and
    // those waiting out a hold of their name (Faults::HoldTransaction).
    void ReleaseTransactions();
    // Transaction replies held back now by either hold.
    int HeldReplies() const { return m_heldReplies.load(); }

    // PEM certificate whose key must have signed a signed transaction.
    void SetTrustedCertificate(const QByteArray& pem) { std::lock_guard guard(m_stateLock); m_trustedCertificatePem = pem; }

    void Log(const QString& line) const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection* connection);
    // One reply for the request, or none (false) when the request gets no answer.
    bool Handle(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply, bool& closeAfter);
    void HandleLogin(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply);
    bool HandleReconnect(const Request& request, std::shared_ptr<SessionState>& session, Reply& reply);
    void HandlePasswordChange(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply);
    void HandleTransaction(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply);
    void HandleOpen(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply);
    void HandleClose(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply);
    void HandleTableList(const Request& request, const std::shared_ptr<SessionState>& session, Reply& reply);
    QString LoginHeaders(const SessionState& session, const User& user) const;
    User* FindUser(const QString& login);
    void ReapFinished();
    void ClockLoop();
    // The addresses announced at login and in keep-alive replies.
    QMap<QString, QString> Resources() const;
    void Record(JournalEntry entry);

    Scenario m_scenario;
    QString m_privateKeyHex;
    QString m_publicKeyHex;
    Faults m_faults;
    std::unique_ptr<CMarket> m_market;

    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_marketStepped{false};
    std::thread m_acceptThread;
    std::thread m_clockThread;
    std::mutex m_connectionsLock;
    std::list<std::unique_ptr<Connection>> m_connections;

    mutable std::mutex m_stateLock;   // users, sessions, observations
    std::map<int, std::shared_ptr<SessionState>> m_sessions;  // by terminal id
    QHash<QString, QByteArray> m_userDigests;   // passwords changed while running
    QByteArray m_trustedCertificatePem;
    QByteArray m_lastSessionKey;
    Request m_lastRequest;

    std::atomic<int> m_sessionId;
    std::atomic<int> m_nextTerminalId{1};
    std::atomic<int> m_nextConnectionHandle{1};
    std::atomic<int> m_nextTableHandle{1};
    std::atomic<uint64_t> m_nextConnectionSerial{1};
    std::atomic<int> m_requestCount{0};
    std::atomic<int> m_droppedRefreshes{0};
    std::atomic<int> m_connectionCount{0};

    mutable std::mutex m_logLock;
    mutable QStringList m_log;

    mutable std::mutex m_journalLock;
    mutable std::condition_variable m_journalChanged;
    QList<JournalEntry> m_journal;
    int m_journalSequence = 0;
    std::function<void(const JournalEntry&)> m_journalSink;
    std::function<void(const Request&)> m_requestSink;   // under m_stateLock
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    uint64_t m_releases = 0;   // under m_holdLock: ReleaseTransactions calls
    std::atomic<int> m_heldReplies{0};
};

} // namespace gateway
