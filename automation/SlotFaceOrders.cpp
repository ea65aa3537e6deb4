// The transaction methods of the client entry object.
#include "automation/SlotFace.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/OrderEntry.h"
#include "automation/SfeResult.h"
#include "tables/rows/Order.h"

// Packs the client's arguments into one ClientOrderArgs and returns the future that
// SendClientOrder gives. SlotID goes through unchecked, so the answer for a wrong slot comes from
// that call and not from here.
SfeFuture CSlotFace::AddOrder(int32_t SlotID, const QString& Account, const QString& BuySell, const QString& MktLimit,
                              const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                              const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                              int32_t Amount, const QString& BrokerRef, const QString& ExtRef)
{
    return SendClientOrder(SlotID,
                           MakeClientOrderArgs(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode,
                                     IssueCode, Price, Amount, BrokerRef, ExtRef),
                           false);
}

SfeFuture CSlotFace::AddIcebergOrder(int32_t SlotID, const QString& Account, const QString& BuySell,
                                     const QString& MktLimit, const QString& SplitFlag, const QString& ImmCancel,
                                     const QString& EnterType, const QString& SecBoard, const QString& SecCode,
                                     const QString& IssueCode, double Price, int32_t Amount, int32_t Hidden,
                                     const QString& BrokerRef, const QString& ExtRef)
{
    ClientOrderArgs args = MakeClientOrderArgs(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode,
                                     IssueCode, Price, Amount, BrokerRef, ExtRef);
    // MakeClientOrderArgs takes no hidden quantity, so it is set on the finished arguments. It has
    // to be in place before the send, or the client's value would not go out with the order.
    args.hidden = Hidden;
    return SendClientOrder(SlotID, args, false);
}

// Looks the slot up first because the client's order number is turned into the exchange's with
// that slot's OrdersOffset. The row built here is given nothing but that number.
SfeFuture CSlotFace::DeleteOrder(int32_t SlotID, int64_t OrderNo)
{
    IAutomationSlot* slot = AutomationSlotAt(SlotID);
    // A withdrawal that cannot be made is no success: the client hears the
    // wrong slot as it does from AddOrder.
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    CLOrder order;
    order.ORDERNO = ClientToExchangeOrderNo(OrderNo, slot->OrdersOffset());
    return SendDeleteOrderTransaction(SlotID, order);
}

SfeFuture CSlotFace::MoveOrders(int32_t SlotID, int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1,
                                const QString& ExtRef1, int64_t OrderNo2, double Price2, int32_t Amount2,
                                const QString& ExtRef2)
{
    // The values are matched by position, so they must keep this order: the mode, then number,
    // price, amount and reference of the first order, then the same four of the second. Both order
    // numbers go as the client gave them, without the offset step of DeleteOrder.
    return SendClientMove(SlotID, ClientMoveArgs{Mode, OrderNo1, Price1, Amount1, ExtRef1, OrderNo2, Price2, Amount2,
                                                 ExtRef2},
                          false);
}

// The slot and the texts stay unnamed because they are not used; the out-pointers go to
// MethodNotSupported, which makes the whole answer.
HResult CSlotFace::AddNews(int32_t, const QString&, const QString&, const QString&, const QString&, int32_t* pNewsNo,
                           QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pNewsNo, pResultMsg, pRetCode);
}

HResult CSlotFace::ChangeNews(int32_t, int32_t, const QString&, const QString&, const QString&, const QString&,
                              QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSlotFace::DeleteNews(int32_t, int32_t, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}
