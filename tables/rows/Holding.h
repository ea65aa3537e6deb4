#pragma once
// Securities holdings: one row per client, security and depository account of
// the holding tables (HOLDING and the tables sharing its code, DIR_HOLDING and
// its kin), and the broker server's positions (SVR_POSITIONS,
// SVR_POSITIONS2), which are the same record under other field codes. Each
// row has three share elements by settlement term, from a nested SHARES block.
#include "tables/DecodeRules.h"
#include "tables/Item.h"
#include "tables/rows/Positions.h"

#include <QString>

#include <cstdint>

// An element of the broker server's SHARES table.
class CShares : public CPos {
public:
    VL_DECLARE_RUNTIME_CLASS(CShares)
    static constexpr uint8_t kKind = 26;
    CShares() : CPos(kKind) {}

    // Elements only travel inside binary blocks; one tree serves both modes.
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString SECCODE;
    int64_t PLANNEDPOSBUY = 0;
    int64_t PLANNEDPOSSELL = 0;
    int64_t m_nSharesValue1 = 0;  // no field sets these two
    int64_t m_nSharesValue2 = 0;
};

// HOLDING, CLIENT_HOLDINGS, FIRM_HOLDING_TOTAL, FOHOLDS, FORM_PORTFOLIO_POSN,
// DIR_HOLDING, DIR_FIRM_HOLDING_TOTAL.
class CLHolding : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLHolding)
    static constexpr uint8_t kKind = 6;
    CLHolding() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t CLIENTID = 0;
    QString DEPOID;
    QString FIRMID;
    QString SECCODE;
    QString ISSUECODE;
    QString ACCTYPE;
    int64_t OPENBAL = 0;         // also sent as STARTNET
    int64_t CURRENTPOS = 0;      // also sent as CURENTPOS, QTYNET, TOTALNET
    int64_t PLANNEDPOSBUY = 0;   // also sent as OUTSTANDINGBUY, OPENBUYS (PLANNEDBUY for the broker server)
    int64_t PLANNEDPOSSELL = 0;  // also sent as OUTSTANDINGSELL, OPENSELLS (PLANNEDSELL)
    int64_t MIN = 0;
    int64_t OPENBALT0 = 0;
    int64_t CURRENTPOST0 = 0;
    int64_t MINT0 = 0;
    int64_t PLANNEDPOSBUYT0 = 0;
    int64_t PLANNEDPOSSELLT0 = 0;
    int64_t OPENBALT1 = 0;
    int64_t CURRENTPOST1 = 0;
    int64_t MINT1 = 0;
    int64_t PLANNEDPOSBUYT1 = 0;
    int64_t PLANNEDPOSSELLT1 = 0;
    int64_t OPENBALT3 = 0;
    int64_t CURRENTPOST3 = 0;
    int64_t MINT3 = 0;
    int64_t PLANNEDPOSBUYT3 = 0;
    int64_t PLANNEDPOSSELLT3 = 0;
    CShares TNSHARES[3];
    int64_t FREE = 0;
    int64_t RESERVED = 0;
    QString TRDACCID;
    int64_t STARTBUY = 0;
    int64_t STARTSELL = 0;
    int64_t TODAYBUY = 0;
    int64_t TODAYSELL = 0;
    int64_t CBPLUSED = 0;
    int64_t CBPLPLANNED = 0;
    int64_t POSITIONVALUE = 0;
    int64_t VARMARGIN = 0;
    int64_t VARMARGINOPT = 0;
    int64_t VARMARGINREAL = 0;
    // Values that no field sets; copied with the row.
    int64_t m_nHoldingValue1 = 0;
    int64_t m_nHoldingValue2 = 0;
    int32_t AVRPOSNPRICE = 0;
    int32_t m_nHoldingValue3 = 0;
    // No field fills the members below; the table model's link-up does:
    // the session's broker reference (unless the user sees other clients'
    // positions) and, from the security, its name ("_" shown as blanks).
    QString BROKERREF;
    QString SHORTNAME;
    QString TICKER;
    QString SECBOARD;  // also taken from the security when it is found
    // ISSUENUMBER of the ISSUES row of ISSUECODE, "" when none.
    QString ISSUENUMBER;
    QString m_strHoldingText1;
    int64_t m_nHoldingValue4 = 0;
    // The security's DECIMALS and LOTDECIMALS; 0 while it is not found.
    int32_t PriceDecimals = 0;
    int32_t LotDecimals = 0;
    int64_t m_nHoldingValues7[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t m_nHoldingValue8 = 0;
    ChangeMap m_changeMap;

protected:
    explicit CLHolding(uint8_t kind) : CItem(kind) {}
};

// SVR_POSITIONS, SVR_POSITIONS2 (and the total row of SVR_POSITIONS). Decoded
// as binary values whatever the replica's interface mode.
class CAPositions : public CLHolding {
public:
    VL_DECLARE_RUNTIME_CLASS(CAPositions)
    static constexpr uint8_t kKind = 103;
    CAPositions() : CLHolding(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }
};

// The positions record the automation objects embed; no table holds it.
class CAdmPositions : public CAPositions {
public:
    VL_DECLARE_RUNTIME_CLASS(CAdmPositions)
    // Kind 103 as its base; the automation code copies holdings in through
    // CLHolding's assignment.

    double m_dAdmValue = 0.0;
    int64_t m_nAdmValue2 = 0;
    int64_t m_nAdmValue3 = 0;
    QString m_strAdmText;
};

class CTableList;
// The nested TNSHARES block of a holding row into its slots.
void ReadShares(CTableList& list, CItem& row, const char* value, qsizetype length);
