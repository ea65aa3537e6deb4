#pragma once
// The entries of a slot's open-table list and the order-book requests that
// charts queue for the worker. The session owns both lists; the worker walks
// the open-table list under the slot's open-table lock.
#include <QString>

#include <atomic>
#include <cstdint>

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
    CTableBase* replica;         // not owned
    int32_t active;
    int32_t openAtStart;
    int32_t flagR;
    int32_t refresh;
    int32_t reopen = 0;
    int32_t lastOpenOk = 1;
    int32_t maxSize;
    // The table's state at the gateway: opened, and the handle the open
    // returned (the close list carries it).
    int32_t opened = 0;
    int32_t serverHandle = 0;

    static std::atomic<int32_t> s_nextUid;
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
