#pragma once
// Rows of the small calendar and clock tables: settlement codes (overall and
// per security), currencies, trading sessions, the trading system's time (and
// the broker server's load figures) and the trading timetable.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

// SETTLECODES. Nothing but a broker server's REVID / REVID2 moves a sequence.
class CLSettleCode : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLSettleCode)
    static constexpr uint8_t kKind = 17;
    CLSettleCode() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString SETTLECODE;
    QString DESCRIPTION;
    TimeValue SETTLEDATE = 0;
    TimeValue SETTLEDATE2 = 0;
};

// SEC_SETTLECODE. A clone is a bare row header (its kind copies the header only).
class CLSecSettleCode : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLSecSettleCode)
    static constexpr uint8_t kKind = 27;
    CLSecSettleCode() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString SECBOARD;
    QString SECCODE;
    QString SETTLECODE;
    int32_t REPOTERM = 0;
    double ACCRUEDINT = 0;
    double ACCRUEDINT2 = 0;
    int32_t PRICE2 = 0;
    int32_t REPORATE = 0;
    TimeValue SETTLEDATE = 0;
    TimeValue SETTLEDATE2 = 0;
    ChangeMap m_changeMap;
};

// CURRENCY (CURR).
class CLCurrency : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLCurrency)
    static constexpr uint8_t kKind = 20;
    CLCurrency() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString CURRCODE;
    QString CURRENCYNAME;
    QString CROSSRATE;
    QString ASSET;
};

// SESSIONS.
class CLSession : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLSession)
    static constexpr uint8_t kKind = 205;
    CLSession() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t SESSIONID = 0;
    int32_t STATE = 0;
    TimeValue BEGIN = 0;
    TimeValue END = 0;
    int32_t OPTSESSIONID = 0;
    TimeValue INTERCLBEGIN = 0;
    TimeValue INTERCLEND = 0;
    int32_t INTERCLSTATE = 0;
    TimeValue EVENINGBEGIN = 0;
    TimeValue EVENINGEND = 0;
    int32_t EVENINGON = 0;
    TimeValue MORNINGBEGIN = 0;
    TimeValue MORNINGEND = 0;
    int32_t MORNINGON = 0;
    TimeValue POSTRANSFERBEGIN = 0;
    TimeValue POSTRANSFEREND = 0;
    uint8_t CLEARED = 0;
    ChangeMap m_changeMap;
};

// TESYSTIME. A new row shows the local clock until TIME (or DATE) arrives;
// in text mode DATE and TIME each replace their part of TIME, in either order.
class CLSysTime : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLSysTime)
    static constexpr uint8_t kKind = 16;
    CLSysTime();

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    TimeValue TIME = 0;
    int32_t MEMORYUSAGE = 0;
    int32_t CPUUSAGE = 0;
    int32_t CURRENTCONNECTIONS = 0;
    int32_t ACTIVECONNECTIONS = 0;
    int32_t TOTALCONNECTIONS = 0;
};

// TRADETIME. A new row shows the local clock until TIME arrives.
class CLTradeTime : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTradeTime)
    static constexpr uint8_t kKind = 14;
    CLTradeTime();

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    TimeValue TIME = 0;
    QString INSTRID;
    QString BOARDID;
    QString TYPE;
    QString STATUS;
    ChangeMap m_changeMap;
};
