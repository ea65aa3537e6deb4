#pragma once
// The reference rows that frame the securities: boards (BOARDS, CROSSBOARDS),
// markets (MARKETS) and indexes (INDEXES), with the automation objects' index.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// BOARDS (TableCode 14) and CROSSBOARDS (45).
class CLBoard : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLBoard)
    static constexpr uint8_t kKind = 11;
    CLBoard() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString BOARDID;      // what SECBOARD of a security refers to
    QString BOARDNAME;
    QString LATNAME;
    QString STATUS;
    QString MARKETID;
    QString DAYCURRENCY;
    int64_t DAYVOLUME = 0;
    // Board trading parameters.
    QString RANGE;
    QString SPREAD;
    QString LIMITS;
    QString QUOTE;
    QString TAUCTION;
    QString TBQ;
    QString TQUOTE;
    QString TRULES;
    QString TTRADE;
    int32_t AuxValue1 = 0;
    int32_t AuxValue2 = 0;
    int32_t AuxValue3 = 0;
    int32_t AuxValue4 = 0;
    int32_t AuxValue5 = 0;
    int32_t AuxValue6 = 0;
    int32_t AuxValue7 = 0;
    int32_t AuxValue8 = 0;
    ChangeMap m_changeMap;
};

// MARKETS (TableCode 13).
class CLMarket : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLMarket)
    static constexpr uint8_t kKind = 12;
    CLMarket() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString MARKETID;
    QString MARKETNAME;
    QString LATNAME;
    QString STATUS;
};

// INDEXES (TableCode 12). The value carries a tick indicator like a
// security's last price, and its change against the previous close.
class CLIndex : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLIndex)
    static constexpr uint8_t kKind = 10;
    CLIndex() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString INDEXBOARD;
    QString INDEXCODE;            // the index's profile key
    QString NAME;
    QString SHORTNAME;
    int32_t CURRENTVALUE = 0;     // scaled by 10^DECIMALS
    int32_t AuxValue1 = 0;
    int32_t LOW = 0;              // also sent as MIN
    int32_t HIGH = 0;             // also sent as MAX
    int32_t LASTVALUE = 0;        // previous (closing) value
    int32_t CHANGE = 0;           // CURRENTVALUE - LASTVALUE once a value is read
    int32_t INDEXCROSSRATE = 0;   // also sent as USDRATE
    int64_t VALTODAY = 0;
    int64_t CAPITALIZATION = 0;
    int32_t DECIMALS = 0;
    TimeValue TIME = 0;
    int32_t TickCountdown = 0;    // reads left during which TickDelta stays
    int32_t TickBase = 0;         // CURRENTVALUE at the last tick
    int32_t TickDelta = 0;        // size of the last tick
    int32_t ChangeRatio = 0;      // relative change in millionths (the table model may replace it)
    ChangeMap m_changeMap;
};

// The automation objects' index: the row plus its value and previous close
// as doubles.
class CXIndex : public CLIndex {
public:
    VL_DECLARE_RUNTIME_CLASS(CXIndex)
    CXIndex() = default;
    ~CXIndex() override = default;

    // CURRENTVALUE and LASTVALUE divided by 10 to the row's DECIMALS (0 or
    // fewer: 1; at most 18), then the row copied.
    void CopyFromRow(const CLIndex& row);

    double CurrentValueD = 0.0;
    double PrevCloseD = 0.0;
};
