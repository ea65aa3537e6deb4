#pragma once
// What the automation objects need of one slot's session. The session object
// of the slot array implements it (through a thin adapter); tests fake it.
// Every call runs on the user-interface thread, which owns the replicas.
#include <QString>

#include <cstdint>

class CTableList;
class CLAccount;
class CLSecurity;
class CLOrder;
class CLStopOrder;
class CLMessage;
class CLNews;
class CMicexIface;
class CRequestSocket;

// The options sent with the next open request of a replica. Only table
// objects set them; other bindings send empty texts and zeros.
struct OpenRequestOptions {
    QString filter1;
    QString filter2;
    QString ticker;
    QString period;
    int64_t startId = 0;
    int64_t endId = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t depth = 0;
    bool operator==(const OpenRequestOptions&) const = default;
};

class IAutomationSlot {
public:
    virtual ~IAutomationSlot() = default;

    // --- Identity and state ---------------------------------------------------
    virtual int SlotNumber() const = 0;
    // The session object itself, whose settings and login values the client
    // entry object reads and writes; null where a test stands in for it.
    virtual CRequestSocket* Session() const { return nullptr; }
    // The session state (0 disconnected ... 7 ready ... 10).
    virtual int SessionState() const = 0;
    // The session is connected to its gateway.
    virtual bool IsConnected() const = 0;

    // --- Replicas ---------------------------------------------------------------
    // The replica of that TableCode, or null for a table the session does not
    // keep; for ORDERBOOK (7) the order book of the security whose parameter
    // text, trimmed at the end, equals the given one trimmed at the end,
    // ignoring case.
    virtual CTableList* GetTableById(int32_t tableCode, const QString& params) = 0;
    // The replica is open on the server.
    virtual bool IsTableOpened(const CTableList& replica) const = 0;
    // The id by which the main window finds the replica's open-table entry
    // again (sent with the table-ready notice).
    virtual uint32_t ReplicaTableId(const CTableList& replica) const = 0;
    // Stores the options the replica's next open request carries.
    virtual void SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options) = 0;
    // The SECURITIES row of that board and code (board cut or padded to four
    // characters, code without trailing blanks); rows removed or hidden are
    // not found.
    virtual const CLSecurity* FindSecurity(const QString& board, const QString& code) = 0;
    // The broker server's interface description; null before it is loaded.
    virtual const CMicexIface* BrokerIface() const = 0;

    // --- Login reply values ------------------------------------------------------
    // "OrdersOffset": added to the gateway's order numbers that clients see.
    virtual int64_t OrdersOffset() const = 0;
    // "PrecisePositions": position amounts are in hundredths.
    virtual bool PrecisePositions() const = 0;

    // --- Trading context and windows -----------------------------------------
    // The market (sent as the transactions' "MarketID"), board and security
    // the slot's trading works with.
    virtual void SetCurrentSecurity(const QString& market, const QString& board, const QString& code) = 0;
    // Closes the first window of the slot that shows the table (for an order
    // book, when a parameter text is given, only one of that security);
    // 1 when one was closed, 0 when there was none.
    virtual int CloseTableWindows(const QString& tableName, const QString& params) = 0;

    // --- Transactions ----------------------------------------------------------------
    // What the transaction methods of clients look up and send. The lookups
    // walk the replicas GetTableById gives unless a slot knows better.
    // The exchange's interface description; null before it is loaded.
    virtual const CMicexIface* ExchangeIface() const;
    // The first TRDACC row of that account text, compared exactly; removed
    // rows count.
    virtual const CLAccount* FindTradeAccount(const QString& account);
    // The first ORDERS or STOPORDERS row of that number that is neither
    // removed nor hidden.
    virtual const CLOrder* FindOrderByNumber(int64_t number);
    virtual const CLStopOrder* FindStopOrder(int64_t number);
    // The first BCMESSAGES or NEWS row of that number that is neither removed
    // nor hidden, in list order.
    virtual const CLMessage* FindMessage(int32_t number);
    virtual const CLNews* FindNews(int32_t number);
    // Runs one transaction and waits for its reply: the gateway's result
    // (or the session's own negative codes), its text and its "Numbers"
    // header. Called on a thread of the transaction pool, never on the
    // user-interface thread; everything else here runs on that thread.
    // Without a session: -99 "Thread Error".
    virtual int64_t ExecuteTransaction(const QString& name, const QString& params, QString& resultText,
                                       QString& numbers);
    // The user's own order just accepted, entered into the ORDERS or
    // STOPORDERS replica; and one just withdrawn, marked so. 1 when handled.
    virtual int AddOwnOrder(const CLOrder& order, const QString& numbers);
    virtual int RemoveOwnOrder(const CLOrder& order);
};
