#pragma once
// Rows of the order book (one price level of one side, with the user's own
// orders at that level summed in by the table model) and of the history
// tables (one price bar).
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QList>
#include <QString>

#include <cstdint>

class CLSecurity;

// ORDERBOOK.
class CLQuotation : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLQuotation)
    static constexpr uint8_t kKind = 8;
    CLQuotation() : CItem(kKind) {}
    // A copy takes every member but the own order numbers: the target keeps
    // its own list (a new copy starts with none).
    CLQuotation(const CLQuotation& other);
    CLQuotation& operator=(const CLQuotation& other);

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int64_t AuxValue1 = 0;
    QString SECBOARD;
    QString SECCODE;
    QString BUYSELL;  // "B" or "S"
    uint8_t AuxFlag = 0;
    int32_t PRICE = 0;  // scaled integer, PriceDecimals implied
    int64_t AuxValue2 = 0;
    int64_t AuxValue3 = 0;
    int64_t AuxValue4 = 0;
    int64_t QUANTITY = 0;  // -1 on a level added for an own order
    int64_t CumQuantity = 0;
    int64_t OwnBalance = 0;
    int64_t OwnCount = 0;
    int32_t YIELD = 0;
    int64_t AuxValue5 = 0;
    QList<int64_t> OwnOrders;  // ORDERNO of the own orders at this level
    QString SecurityName;
    int32_t PriceDecimals = 0;
    int32_t LotDecimals = 0;
    int64_t AuxValue6 = 0;
};

// HISTORY, HISTORY_DAILY, FE_HISTORY, FE_HISTORY_DAILY. Prices are doubles.
class CLBar : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLBar)
    static constexpr uint8_t kKind = 21;
    CLBar() : CItem(kKind) {}

    // One tree, binary values, whatever the list's mode.
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int64_t RECID = 0;
    QString TICKER;
    TimeValue TIME = 0;
    double OPEN = 0.0;
    double LOW = 0.0;
    double HIGH = 0.0;
    double CLOSE = 0.0;
    double VOLUME = 0.0;
    int32_t PERIOD = 0;
    CLSecurity* SecurityRow = nullptr;  // not owned; HISTORY_DAILY rows, set when linked
};
