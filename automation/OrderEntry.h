#pragma once
// The order records that the order methods of clients fill from their flat
// arguments, shared by the client entry object, the slot object and the
// order object.
#include "automation/Transactions.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

class CLOrder;
class CLSecurity;

// 10 raised to the security's DECIMALS as a 32-bit integer: 1 for 0 or
// less, and no more than 10^9 (a larger count from the wire cannot overflow).
int32_t SecurityScale(const CLSecurity& security);

// The arguments an order method of a client takes.
struct ClientOrderArgs {
    QString account;
    QString buySell;
    QString mktLimit;
    QString splitFlag;
    QString immCancel;
    QString enterType;
    QString secBoard;
    QString secCode;
    QString issueCode;
    double price = 0;
    int64_t amount = 0;
    int64_t hidden = 0;        // iceberg orders
    QString brokerRef;
    QString extRef;
    // Stop orders.
    QString stopType;
    Variant endTime;
    double alertPrice = 0;
};

// The arguments of an order method, in the order the methods take them.
ClientOrderArgs MakeClientOrderArgs(const QString& account, const QString& buySell, const QString& mktLimit,
                                    const QString& splitFlag, const QString& immCancel, const QString& enterType,
                                    const QString& secBoard, const QString& secCode, const QString& issueCode,
                                    double price, int64_t amount, const QString& brokerRef, const QString& extRef);

// The new order of the arguments, its prices scaled (half away from zero);
// a null text is the empty text.
void FillClientOrder(CLOrder& order, const ClientOrderArgs& args, int32_t scale, bool stopOrder);

// What AddOrder, AddIcebergOrder and AddStopOrder of the client entry object
// and the slot object do: retCode -1 until decided, the slot (1), the
// security (9), then the order or stop-order transaction. The new order's
// number is not handed back by these methods. A stop order's end that names
// no date (VariantToTime) fails the call with E_INVALIDARG.
SfeFuture SendClientOrder(int32_t slotIndex, const ClientOrderArgs& args, bool stopOrder);

// The arguments of a move of one or two orders, numbers as clients see them.
struct ClientMoveArgs {
    int32_t mode = 0;
    int64_t orderNo1 = 0;
    double price1 = 0;
    int32_t amount1 = 0;
    QString extRef1;
    int64_t orderNo2 = 0;
    double price2 = 0;
    int32_t amount2 = 0;
    QString extRef2;
};

// What the MoveOrders methods do: retCode -1 until decided; no slot: 1 with
// both numbers handed back as given; else the pair (each number less the
// offset, 0 for one below 1) goes to the move transaction, and the numbers
// handed back are read from the reply's "Numbers" text, plus the offset
// when positive. `onlyWhenDone`: a code other than 0 gives 0 for both
// (the slot object); otherwise they are read whatever the code says.
SfeFuture SendClientMove(int32_t slotIndex, const ClientMoveArgs& args, bool onlyWhenDone);
