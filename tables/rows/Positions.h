#pragma once
// Money positions: one row per client or trade account of the position
// tables (POSITIONS and the tables sharing its code, RISK_INFO,
// DIR_POSITIONS), with a three-slot breakdown of the money by settlement term
// that arrives as a nested MONEY block.
//
// CVectElem and CPos are the common base of the nested elements (CMoney here,
// CShares of the holdings); an element never forms a replica of its own: the
// block reader decodes it into a temporary and copies it into the slot its TN
// names.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// An element of an owner's three-slot vector.
class CVectElem : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CVectElem)

    int32_t TN = 0;          // the slot: 0, 1 or 2
    uint8_t m_nElemFlag = 0; // copied with the element; nothing sets it

protected:
    explicit CVectElem(uint8_t kind) : CItem(kind) {}
};

// What money and share elements have in common.
class CPos : public CVectElem {
public:
    VL_DECLARE_RUNTIME_CLASS(CPos)

    int32_t CLIENTID = 0;
    int64_t OPENBAL = 0;
    int64_t CURRENTPOS = 0;
    int64_t MIN = 0;

protected:
    explicit CPos(uint8_t kind) : CVectElem(kind) {}
};

// An element of the broker server's MONEY table.
class CMoney : public CPos {
public:
    VL_DECLARE_RUNTIME_CLASS(CMoney)
    static constexpr uint8_t kKind = 25;
    CMoney() : CPos(kKind) {}

    // Elements only travel inside binary blocks; one tree serves both modes
    // (an owner decoded as binary in a text-mode replica still reads them).
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int64_t PLANNEDPOS = 0;
    int64_t ORDERBUY = 0;
    int64_t ORDERSELL = 0;
    int64_t NETTO = 0;
    int64_t m_nMoneyValue1 = 0;  // no field sets these two
    int64_t m_nMoneyValue2 = 0;
    int64_t PROFIT = 0;
    int64_t FREE = 0;
    int64_t FREEFORSHORTING = 0;
    int64_t FREEFORMARGIN = 0;
    int64_t FREEFORNONMARGIN = 0;
    int32_t MARGINLEVEL = 0;
    int32_t MARGINLEVELPLANNED = 0;
    int64_t ACTMARGIN = 0;
    int64_t INITIALMARGIN = 0;
    int64_t MINMARGIN = 0;
    int64_t INITIALMARGINPLANNED = 0;
    uint8_t PORTFOLIOSTATUS = 0;
};

// POSITIONS, CLIENT_LIMITS, FORM_PORTFOLIOS, RISK_INFO, DIR_POSITIONS.
class CLPositions : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLPositions)
    static constexpr uint8_t kKind = 7;
    CLPositions() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t CLIENTID = 0;
    QString TRDACCID;
    QString FIRMID;
    QString TARIFFID;
    QString CURRCODE;
    QString TAG;          // also sent as ACCCODE
    QString BANKACCID;
    QString DESCRIPTION;
    int64_t PORTFOLIO = 0;
    int64_t VALUE = 0;
    int64_t COMMISSION = 0;
    int64_t COMMISSION2 = 0;
    int64_t PLANNEDCOMMISSION = 0;
    int64_t PLANNEDCOMMISSION2 = 0;
    int64_t PROFIT = 0;
    int64_t FREE = 0;     // also sent as FREE2
    int64_t FREEFORSHORTING = 0;
    int64_t FREEFORMARGIN = 0;
    int64_t FREEFORNONMARGIN = 0;
    int32_t MARGINTRADING = 0;
    int32_t USEMARGINLEVEL = 0;
    int32_t ES = 0;
    int32_t MARGIN = 0;
    int32_t CURRENTMARGIN = 0;
    int32_t CURRENTMARGIN2 = 0;
    int32_t MARGINLEVEL = 0;
    int32_t MARGINLEVELPLANNED = 0;
    int32_t MARGINLIMIT = 0;
    int32_t QCLEVEL = 0;
    int32_t CATEGORY = 0;
    int32_t M1371 = 0;
    int64_t ACTMARGIN = 0;
    int64_t INITIALMARGIN = 0;
    int64_t MINMARGIN = 0;
    int64_t INITIALMARGINPLANNED = 0;
    uint8_t PORTFOLIOSTATUS = 0;
    int64_t ACTMARGINT1 = 0;
    int64_t INITIALMARGINT1 = 0;
    int64_t MINMARGINT1 = 0;
    int64_t INITIALMARGINPLANNEDT1 = 0;
    uint8_t PORTFOLIOSTATUST1 = 0;
    int32_t USDRATE = 0;
    QString BASECURRCODE = QStringLiteral("RUB");
    double BASERATE = 1.0;
    int64_t OPENBAL = 0;     // also sent as PREVLIMIT
    int64_t PLANNEDPOS = 0;
    int64_t CURRENTPOS = 0;  // also sent as CBPLIMIT
    int64_t LIMIT1 = 0;
    int64_t ORDERBUY = 0;
    int64_t ORDERSELL = 0;
    int64_t NETTO = 0;
    int64_t OPENBALT0 = 0;
    int64_t PLANNEDPOST0 = 0;
    int64_t CURRENTPOST0 = 0;
    int64_t LIMIT1T0 = 0;
    int64_t ORDERBUYT0 = 0;
    int64_t ORDERSELLT0 = 0;
    int64_t NETTOT0 = 0;
    int64_t OPENBALT1 = 0;
    int64_t PLANNEDPOST1 = 0;
    int64_t CURRENTPOST1 = 0;
    int64_t LIMIT1T1 = 0;
    int64_t ORDERBUYT1 = 0;
    int64_t ORDERSELLT1 = 0;
    int64_t NETTOT1 = 0;
    CMoney TNMONEY[3];
    int64_t CBPLUSED = 0;
    int64_t CBPLPLANNED = 0;
    int64_t VARMARGIN = 0;
    int64_t m_nPositionValue1 = 0;  // no field sets it
    int64_t VARMARGINOPT = 0;
    int64_t VARMARGINREAL = 0;
    int64_t LIQUIDITY = 0;          // also sent as LIQUIDITYRATE
    int64_t GUARANTEE = 100000;     // also sent as GUARANTEEFACTOR
    int64_t SURPLUS = 0;
    int64_t RESERVED = 0;
    int32_t AUTOUPDATELIMIT = 0;
    int32_t NOFUTDISCOUNT = 0;
    int32_t CHECKLIMIT = 0;
    int32_t m_nPositionValue2 = 0;  // no field sets it
    QString BROKERREF;  // decoded for broker-server clients only
    QString PARENT;     // decoded for broker-server clients only
    int64_t MINUS = 0;
    ChangeMap m_changeMap;

protected:
    explicit CLPositions(uint8_t kind) : CItem(kind) {}
};

class CTableList;
// The nested TNMONEY block of a position row (or a client row) into its slots.
void ReadMoney(CTableList& list, CItem& row, const char* value, qsizetype length);
