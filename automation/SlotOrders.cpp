// The order, news and money methods of the slot object.
#include "automation/Slot.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/OrderEntry.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "platform/automation/ObjectFactory.h"
#include "tables/rows/Order.h"

// The out-pointers are handed on so that MethodNotSupported can answer through them. GetFirm and
// GetClient have no message or return code to fill and give a bare E_NOTIMPL.
HResult CSlot::ChangeNews(int32_t, const QString&, const QString&, const QString&, const QString&,
                          QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSlot::ChangeClientMoney(int32_t, const QString&, double, double, double, double, QString* pResultMsg,
                                 int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

// The Variant is left untouched, so a caller must look at the result before it reads the value.
HResult CSlot::GetFirm(const QString&, Variant*)
{
    return E_NOTIMPL;
}

HResult CSlot::GetClient(int32_t, Variant*)
{
    return E_NOTIMPL;
}

HResult CSlot::GetClientByLogin(const QString&, Variant*)
{
    return E_NOTIMPL;
}

HResult CSlot::GetPositions(const QString&, const QString&, Variant*)
{
    return E_NOTIMPL;
}

// Finds the news row in this object's slot and gives the client a new CSfxNews that carries the
// record. A null out-pointer is E_POINTER, and S_FALSE covers both a missing slot and an unknown
// number. The Variant is written only on the way to S_OK.
HResult CSlot::GetNews(int32_t NewsNo, Variant* pvarNews)
{
    if (!pvarNews)
        return E_POINTER;
    IAutomationSlot* slot = AutomationSlotAt(SlotID());
    const CLNews* row = slot ? slot->FindNews(NewsNo) : nullptr;
    if (!row)
        return S_FALSE;
    ObjectRef<CSfxNews> news;
    const HResult hr = CreateObject(news);
    if (Failed(hr))
        return hr;
    // The slot number and the record must be filled in before the reference is moved into the
    // Variant, because the move gives the reference up.
    news->m_nSlotID = SlotID();
    news->m_record = *row;
    *pvarNews = Variant::Object(std::move(news));
    return S_OK;
}

// Takes the same path as the client entry object's AddOrder, with this object's own SlotID() in
// place of an argument.
SfeFuture CSlot::AddOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                          const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                          const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                          int32_t Amount, const QString& BrokerRef, const QString& ExtRef)
{
    return SendClientOrder(SlotID(),
                           MakeClientOrderArgs(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode,
                                     IssueCode, Price, Amount, BrokerRef, ExtRef),
                           false);
}

SfeFuture CSlot::AddIcebergOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                                 const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                                 const QString& SecBoard, const QString& SecCode, const QString& IssueCode,
                                 double Price, int32_t Amount, int32_t Hidden, const QString& BrokerRef,
                                 const QString& ExtRef)
{
    ClientOrderArgs args = MakeClientOrderArgs(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode,
                                     IssueCode, Price, Amount, BrokerRef, ExtRef);
    // Set after the common arguments are made, since MakeClientOrderArgs has no parameter for the
    // hidden quantity.
    args.hidden = Hidden;
    return SendClientOrder(SlotID(), args, false);
}

// Starts from the arguments of an ordinary order and adds the stop type, end time and alert price.
// EndTime travels as the client's Variant and is not converted here. The final true sets this call
// apart from AddOrder and AddIcebergOrder, which pass false.
SfeFuture CSlot::AddStopOrder(const QString& Account, const QString& BuySell, const QString& MktLimit,
                              const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                              const QString& SecBoard, const QString& SecCode, const QString& IssueCode,
                              const QString& StopType, const Variant& EndTime, double AlertPrice, double Price,
                              int32_t Amount, const QString& BrokerRef, const QString& ExtRef)
{
    ClientOrderArgs args = MakeClientOrderArgs(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode,
                                     IssueCode, Price, Amount, BrokerRef, ExtRef);
    args.stopType = StopType;
    args.endTime = EndTime;
    args.alertPrice = AlertPrice;
    return SendClientOrder(SlotID(), args, true);
}

SfeFuture CSlot::DeleteOrder(int64_t OrderNo)
{
    IAutomationSlot* slot = AutomationSlotAt(SlotID());
    // A withdrawal that cannot be made is no success: the client hears the
    // wrong slot as it does from AddOrder.
    if (!slot)
        return ReadySfeReply(SfeCodeReply(SFE_WRONGSLOTID));
    CLOrder order;
    // The offset belongs to the slot, so the number must be converted with the same slot the
    // withdrawal is sent to.
    order.ORDERNO = ClientToExchangeOrderNo(OrderNo, slot->OrdersOffset());
    return SendDeleteOrderTransaction(SlotID(), order);
}

// The number goes out just as the client gave it. No OrdersOffset is applied to stop orders, so no
// slot is looked up here and a wrong SlotID() is left to the send function.
SfeFuture CSlot::DeleteStopOrder(int64_t OrderNo)
{
    CLOrder order;
    order.ORDERNO = OrderNo;
    return SendDeleteStopOrderTransaction(SlotID(), order);
}

// Uses the unconverted number, as DeleteStopOrder does, so one client number names the same stop
// order in both calls.
SfeFuture CSlot::ActivateStopOrder(int64_t OrderNo)
{
    CLOrder order;
    order.ORDERNO = OrderNo;
    return SendActivateStopOrderTransaction(SlotID(), order);
}

SfeFuture CSlot::MoveOrders(int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1, const QString& ExtRef1,
                            int64_t OrderNo2, double Price2, int32_t Amount2, const QString& ExtRef2)
{
    // The last argument is true here and false in CSlotFace::MoveOrders; the rest of the move is
    // packed in the same way.
    return SendClientMove(SlotID(),
                          ClientMoveArgs{Mode, OrderNo1, Price1, Amount1, ExtRef1, OrderNo2, Price2, Amount2, ExtRef2},
                          true);
}

// Builds a CSfxOrder from the slot's order row. S_FALSE with the Variant untouched means that the
// slot, the order or its security was not found.
HResult CSlot::GetOrder(int64_t OrderNo, Variant* pOrder)
{
    if (!pOrder)
        return E_POINTER;
    IAutomationSlot* slot = AutomationSlotAt(SlotID());
    if (!slot)
        return S_FALSE;
    // The same conversion as in DeleteOrder, so the number a client reads an order by is also the
    // one it withdraws it by.
    const CLOrder* row = slot->FindOrderByNumber(ClientToExchangeOrderNo(OrderNo, slot->OrdersOffset()));
    if (!row)
        return S_FALSE;
    // The security linked to the row is preferred; the search by board and code is only for a row
    // without that link.
    const CLSecurity* security = row->SecurityRow ? row->SecurityRow : slot->FindSecurity(row->SECBOARD, row->SECCODE);
    if (!security)
        return S_FALSE;
    ObjectRef<CSfxOrder> order;
    const HResult hr = CreateObject(order);
    if (Failed(hr))
        return hr;
    order->m_nSlotID = SlotID();
    // The copy needs the scale of the security, which is why an order without one is refused
    // above. It runs before the class mark is set, so the mark below has the last word.
    order->CopyFromRow(*row, SecurityScale(*security));
    // An ordinary order, whatever mark the row carries: the object's Delete
    // and OrderNo go by it.
    order->m_record.OrderClass = QStringLiteral("N");
    *pOrder = Variant::Object(std::move(order));
    return S_OK;
}
