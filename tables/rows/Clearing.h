#pragma once
// Rows of the broker server's clearing tables: clearing positions
// (CLR_POSITIONS), risk rates per clearing session (RISK_RATES) and individual
// risk rates (IND_RISK_RATES). Decoded as binary values whatever the
// replica's interface mode; amounts and rates carry their own decimals.
#include "tables/DecodeRules.h"
#include "tables/FixedPoint.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// CLR_POSITIONS.
class CLClrPositions : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLClrPositions)
    static constexpr uint8_t kKind = 215;
    CLClrPositions() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t m_nClrValue1 = 0;  // no field sets it
    QString ENTITYID;
    uint8_t ENTITYTYPE = 0;
    uint8_t INSTTYPE = 0;
    int64_t m_nClrValue2 = 0;  // no field sets it
    QString SECCODE;
    int32_t SHIFT = 0;
    int32_t SESSIONID = 0;
    int32_t CLEARINGID = 0;
    int64_t TRANSFERID = 0;
    FixedPoint OPENBAL;
    FixedPoint CURRENTPOS;
    FixedPoint CLEARAMOUNT;
    FixedPoint AMOUNTBUY;
    FixedPoint AMOUNTSELL;
    FixedPoint VALUEBUY;
    FixedPoint VALUESELL;
    ChangeMap m_changeMap;
};

// RISK_RATES.
class CLRiskRates : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLRiskRates)
    static constexpr uint8_t kKind = 216;
    CLRiskRates() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int64_t m_nRiskValue1 = 0;  // no field sets it
    int64_t CURRENCYID = 0;
    QString SECCODE;
    uint8_t INSTTYPE = 0;
    int32_t m_nRiskValue2 = 0;  // no field sets it
    int32_t SESSIONID = 0;
    int32_t CLEARINGID = 0;
    int64_t TIME = 0;
    FixedPoint PRICE;
    FixedPoint RATEDOWN;
    FixedPoint RATEUP;
    ChangeMap m_changeMap;
};

// IND_RISK_RATES. The server's ID becomes the row id of the header.
class CLIndRiskRates : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLIndRiskRates)
    static constexpr uint8_t kKind = 219;
    CLIndRiskRates() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString MARKETID;
    QString SECCODE;
    int64_t TRADEDATE = 0;
    QString GROUP;
    QString m_strIndRiskText;  // no field sets it
    QString ISIN;
    QString CURRENCYID;        // a text in this table
    double DISCOUNT_SYM = 0.0;
    double DISCOUNT_L = 0.0;
    double DISCOUNT_H = 0.0;
    int64_t m_nIndRiskValue1 = 0;  // no field sets these two
    int32_t m_nIndRiskValue2 = 0;
    ChangeMap m_changeMap;
};
