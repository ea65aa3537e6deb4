#pragma once
// The wire client of one slot: the TCP connection to the gateway, the bytes of
// each request and the decoding of each reply, with compression both ways and
// the traffic counters of the owning session. Used only by the slot's worker.
#include "core/DataArray.h"
#include "session/Login.h"
#include "session/OpenTables.h"
#include "session/Request.h"
#include "session/TimeoutSocket.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CRequestSocket;
class CTableBase;
class CEvent;
class IClock;

class CGatewayClient {
public:
    CGatewayClient();
    ~CGatewayClient();
    CGatewayClient(const CGatewayClient&) = delete;
    CGatewayClient& operator=(const CGatewayClient&) = delete;

    void SetSession(CRequestSocket* session) { m_pSession = session; }
    CRequestSocket* GetSession() const { return m_pSession; }

    // Stores the connection parameters (the two integers are kept for the
    // worker, not interpreted) and opens the socket.
    int Connect(const QString& server, int remotePort, const QString& login, const QString& password,
                int giveUpSeconds, int passThrough, const QString& description);
    // 0 when connected, -1 when not; re-opens with the stored parameters.
    int OpenSocket();
    // The peer's IPv4 address (first octet highest) shifted left by 32 plus
    // the port; 0 without a peer.
    int64_t GetPeerAddress(QString& address, int& port) const;

    // Writers: append to the send buffer.
    void WriteBytes(const void* data, qsizetype count);
    void WriteInt16(uint16_t value);
    void WriteInt32(int32_t value);
    void WriteBlob(const CDataArray& block);
    void WriteString(const QString& text);

    // Readers: read at the read position, never past the message end.
    qsizetype ReadBytes(void* buffer, qsizetype count);
    int ReadInt32(int64_t& value);
    int ReadLength(int& length);
    int ReadBlob(CDataArray& block, qsizetype count);
    int ReadString(QString& text);

    int BuildRequest(const CRequest& request);
    int SendAll();
    int ReceiveAll();
    int ParseReplyHeader(CReply& reply);
    int SendRequest(const CRequest& request);
    int ReceiveReply(CReply& reply);
    // 0 when the request went out and its reply was received and parsed, -99 otherwise.
    int Execute(const CRequest& request, CReply& reply);

    // --- Login and handshake (Login.cpp) ------------------------------------
    // 0 accepted; -99 no usable reply; -701 no public key; -702 / -703 the
    // digest / session key not encrypted; -704 refused; -705 a new password
    // required; -706 a newer terminal is offered.
    int Login();
    // 1 when a reply arrived, 0 when sending or receiving failed.
    int MteConnect();
    int LoadMteStructure();
    int LoadClientStructure();
    // Re-enters the gateway session after the socket was opened again: 0 back
    // in the same session, 116 the gateway started a new one, else failed.
    int Reconnect();
    // The password change the user asked for.
    void OnChangePassword();

    // --- Open tables (OpenTables.cpp, TablePolling.cpp) ---------------------------
    int InitAllTables();
    // One polling round: 0, -99 (connection lost) or a negative refresh result.
    int RefreshAllTables(int firstPass);
    int OpenPendingOrderbooks();
    int CloseAllTables();
    int ReleaseAllTables();
    // A new entry named by its table id.
    TABLEHANDLE* NewTableHandle(int32_t connection, CTableBase* replica, int32_t tableId, const QString& params,
                                int32_t maxSize, int32_t active, int32_t openAtStart, int32_t flagR, int32_t refresh);

    // The table requests ("kind" 0, 1 or 2 picks the request code). Each
    // gives the reply's result, or -99 when the exchange failed.
    struct OpenOptions {
        QString fields, filter1, filter2, ticker, period;
        int64_t startId = 0, endId = 0, startTime = 0, endTime = 0;
        int32_t depth = 0;
        bool sendDepth = false;
        int32_t maxSize = 0x7FFFFFFF;
    };
    // The server table handle (negative: refused); `block` gets a 32-bit
    // byte count and the reply's data (the first block or the refusal's
    // text), or "Socket Error" with -99.
    int OpenTable(int32_t connection, const QString& tableName, const QString& params, const OpenOptions& options,
                  int32_t reference, int32_t capabilities, CDataArray& block, int kind);
    int CloseTable(int32_t connection, int32_t tableHandle, int kind);
    // `list`: a count byte, then per table its handle and a 32-bit tag.
    int RefreshTables(int32_t connection, const QByteArray& list, CReply& reply, int kind);
    int RefreshChained(int32_t connection, CReply& reply);
    // `list`: a count byte, then the handles.
    int CloseTables(int32_t connection, const QByteArray& list, int kind);

    // The worker's stop flag, which the polling round looks at between
    // tables, and the run of the worker its messages carry.
    void SetStopFlag(const std::atomic<int>* stop) { m_pStopFlag = stop; }
    void SetRun(int run) { m_nRun = run; }
    int Run() const { return m_nRun; }
    // At most this many tables go into one refresh or close list (its count
    // is one byte); more are sent in several requests.
    static constexpr int kMaxTablesPerList = 255;

    // Waits of the client (the pause after a failure) measured by the clock
    // and ended early by the event (not consumed for good: the stop flag
    // stays the worker's to check). Null: real time, the socket's cancel.
    void SetWaitClock(IClock* clock, CEvent* interrupt) { m_pClock = clock; m_pInterrupt = interrupt; }
    // Runs `call` on the user interface thread and waits for it, a wait
    // that the same event ends: false when it did (the call may still run
    // later) or without a user interface host.
    bool RunOnUiThread(std::function<void()> call);

    CTimeoutSocket& Socket() { return m_socket; }
    // The text of the last send or receive failure ("Crypto Unsupported",
    // "Uncompress Failed: ...", "Socket Error 110"...), empty after success.
    const QString& LastError() const { return m_sLastError; }
    // The pause after a failed send or receive (1000 ms); tests shorten it.
    void SetFailurePause(int milliseconds) { m_nFailurePauseMs = milliseconds; }

    // Compresses the built request when allowed and worth it, and writes its
    // length and flags words (the first half of SendAll).
    void FinishFrame();
    // The message about to be sent, and the last one received (after
    // inflation, up to the message end).
    const QByteArray& SendBuffer() const { return m_send; }
    const char* MessageData() const { return m_recv.constData(); }
    qsizetype MessageEnd() const { return m_nMessageEnd; }

    // --- state (members in their role order) ---
    int m_nConnection = -1;        // result of "MTE Connect"
    int m_nLoginSessionID = 0;     // session id of the login reply
    int m_nSessionID = 0;          // latest session id (refresh replies)

private:
    CRequestSocket* m_pSession = nullptr;

public:
    std::unique_ptr<CRequest> m_pTableRequest;   // reused for every refresh

private:
    CTimeoutSocket m_socket;

public:
    int m_nTerminalID = 0;
    int m_nClientID = 0;
    int m_nUpdateRef = 0;          // sent with the next chained refresh

    // Wire switches of the login reply: compressed replies allowed (bit 11),
    // compressed requests allowed (bit 10), request bits 1 and 0, and bit 25.
    int m_bCompressedReplies = 0;
    int m_bCompressedRequests = 0;
    int m_bRequestBit1 = 0;
    int m_bRequestBit0 = 0;
    int m_bSwitch25 = 0;

    // Connection parameters.
    QString m_sServer;
    int m_nRemotePort = 7800;
    int m_nBasePort = 0;
    QString m_sLogin;
    QString m_sPassword;
    int m_nGiveUp = 0;
    int m_nPassThrough = 0;
    QString m_sDescription;
    int m_bUseKey = 0;
    QString m_sKeyFile;

    CDataArray m_description;      // data of the last interface description

    // What the accepted login told, the worker's own copy: the worker reads
    // these, never the slot's members, which the user interface thread
    // writes from the copy it was posted. The texts a keep-alive reply
    // changes are kept current here as the worker posts them.
    LoginValues m_login;
    // The slot's table settings as this worker opens tables with them:
    // written before the worker starts, then by the worker alone as it takes
    // the copies the user interface thread publishes (TakeTableSettings).
    SlotTableSettings m_tableSettings;
    // The digest the last login or accepted password change sent.
    QByteArray m_passwordDigest;

    CReply m_refreshReply;         // reply of the last chained refresh

private:
    // Throws CSocketError with the text; the callers turn it into 0.
    void ReceiveMessage(bool logReceive);
    void Inflate();
    void FailurePause();
    void LogError(const char* where, const QString& text);

    QByteArray m_recv;             // receive buffer
    qsizetype m_nMessageEnd = 0;
    qsizetype m_nReadPos = 0;
    uint32_t m_nReplyLength = 0;   // length word of the current reply

    QByteArray m_send;             // send buffer; its size is the send length
    qsizetype m_nSent = 0;
    qsizetype m_nUncompressedLength = 0;

    QByteArray m_compress;         // compression output
    QByteArray m_inflate;          // inflation output
    int m_nFailurePauseMs = 1000;
    uint16_t m_nExpectedReplyCode = 0;   // code of the request whose reply comes next; 0 none
    // The last read ended at a message boundary (what failed after it, an
    // inflate or a flag, leaves the stream in step).
    bool m_bAtBoundary = true;
    QString m_sLastError;
    IClock* m_pClock = nullptr;
    CEvent* m_pInterrupt = nullptr;

    // Polling (TablePolling.cpp).
    bool Stopping() const { return m_pStopFlag && m_pStopFlag->load() != 0; }
    // Applies the changes of the open-table list others asked for, and
    // takes the table settings published since the last round.
    void ApplyTableChanges();
    // Takes the table settings published since, if any.
    void TakeTableSettings();
    // Waits until the last first block has been applied; false when stopped.
    bool WaitForOpenBlocks();
    // Opens the entry's table (steps of a round); -99 when the connection is
    // lost, 1 opened, 0 refused or skipped.
    int OpenEntry(TABLEHANDLE& entry, int firstPass);
    // Sends one refresh and posts its reply; the result.
    int SendRefresh(const QByteArray* list, int64_t roundStartNs);
    const std::atomic<int>* m_pStopFlag = nullptr;
    int m_nRun = 0;
};
