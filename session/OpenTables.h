#pragma once
// The entries of a slot's open-table list and the order-book requests that
// charts queue for the worker. The session owns both lists; the worker walks
// the open-table list under the slot's open-table lock.
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class CTableBase;

// "No limit" for an entry's MaxSize and an order book's depth.
inline constexpr int32_t kNoTableLimit = 0x7FFFFFFF;

struct TABLEHANDLE {
    TABLEHANDLE(int32_t connection, CTableBase* replica, int32_t tableId, QString tableName, QString params,
                int32_t maxSize, int32_t active, int32_t openAtStart, int32_t flagR, int32_t refresh);

    int32_t uid;                 // unique in the process, from 1
    int32_t connection;          // connection handle current when made
    QString tableName;
    QString params;              // open request parameters (order books: the security key)
    QString fields;              // requested-field list ("Fields" header)
    QString filter1;
    QString filter2;
    QString ticker;
    QString period;
    int32_t tableId;             // TableCode
    // The replica the entry feeds; not owned, and touched only on the user
    // interface thread. The worker names it by its reference number.
    CTableBase* replica;
    int32_t reference = 0;       // the replica's reference number ("Ref")
    int32_t active;
    int32_t openAtStart;
    int32_t flagR;
    int32_t refresh;
    int32_t reopen = 0;
    // 1 after a successful open or refresh block, 0 after a failed one; the
    // block's handler writes it, the statistics window reads it.
    std::atomic<int32_t> lastOpenOk{1};
    int32_t maxSize;
    int32_t cache = 0;           // load the table's local cache file before opening
    // History values sent with the open request.
    int64_t startId = 0;
    int64_t endId = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t depth = 0;
    // The table's state at the gateway: opened, and the handle the open
    // returned (the close list carries it).
    int32_t opened = 0;
    int32_t serverHandle = 0;

    static std::atomic<int32_t> s_nextUid;
};

// What an open request falls back to for every field its entry leaves
// empty, whether the order tables open in the background, and the order-book
// size a login asks for: the slot's own settings as the worker has them.
// The worker keeps its own copy and takes the user interface thread's new
// one between rounds.
struct SlotTableSettings {
    QString filter1, filter2, ticker, period;
    int64_t startTime = 0, endTime = 0;
    int32_t depth = 0, dailyDepth = 0;
    int32_t ordersInBackground = 1;
    int32_t maxOrderbookSize = 0;
};

// The name of a table by its TableCode; "" for a code not in the catalogue.
QString GetTableNameById(int32_t tableId);

// A change of the open-table list asked for off the worker (by the user
// interface or automation). The worker applies the changes between polling
// rounds, in the order they were asked.
struct TableHandleChange {
    enum Kind {
        Activate,      // active flag, maxSize unless -1, fields when set
        Reactivate,    // reopen with new parameters
        AddEntry,      // append a ready-made entry (an order book of a window)
    };
    Kind kind = Activate;
    int32_t tableId = 0;
    QString params;              // finds an ORDERBOOK entry; Reactivate: the new text
    int32_t maxSize = -1;
    int32_t active = 1;
    bool hasFields = false;
    QString fields;
    std::unique_ptr<TABLEHANDLE> entry;   // AddEntry
};

// An order-book request carried from a chart or an automation object to the
// session: the open parameters, board, code and depth.
class CParams {
public:
    CParams() = default;
    CParams(QString params, QString board, QString code, int32_t depth = kNoTableLimit)
        : m_sParams(std::move(params)), m_sBoard(std::move(board)), m_sCode(std::move(code)), m_nDepth(depth) {}
    virtual ~CParams() = default;

    QString m_sParams;
    QString m_sBoard;
    QString m_sCode;
    int32_t m_nDepth = kNoTableLimit;
};
