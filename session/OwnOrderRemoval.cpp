// The user's own order withdrawn locally: the row shows "W" at once, before
// the gateway's next ORDERS or STOPORDERS data confirms it.
#include "session/RequestSocket.h"

#include "session/SlotMessages.h"
#include "tables/rows/Order.h"

namespace {

// Row-state bit of the user's own orders entered locally.
constexpr uint8_t kStateOwnOrder = 0x20;

} // namespace

CItem* CRequestSocket::FindOwnOrder(CLOrder* order) const
{
    if (!order)
        return nullptr;
    const CTableBase* replica = nullptr;
    if (order->OrderClass == QLatin1String("N"))
        replica = &m_ORDERS;
    else if (order->OrderClass == QLatin1String("S")) {
        replica = &m_STOPORDERS;
        // The record is read as a stop order from here on, found or not.
        order->m_nKind = CLStopOrder::kKind;
    } else
        return nullptr;
    CLOrder probe;
    probe.ORDERNO = order->ORDERNO;
    const QString key = replica->BuildOrderKey(probe);
    if (key.isEmpty())
        return nullptr;
    CItem* row = replica->FindRowByKey(key);
    return row && row->IsVisible() ? row : nullptr;
}

int CRequestSocket::RemoveOwnOrder(CLOrder* order)
{
    if (!order)
        return 0;
    CTableBase* replica = nullptr;
    if (order->OrderClass == QLatin1String("N"))
        replica = &m_ORDERS;
    else if (order->OrderClass == QLatin1String("S"))
        replica = &m_STOPORDERS;
    else
        return 0;
    if (!replica->m_pTable)
        return 0;

    QMutexLocker lock(&replica->m_cs);
    auto* row = dynamic_cast<CLOrder*>(FindOwnOrder(order));
    if (row && row->STATUS == QLatin1String("A")) {
        row->STATUS = QStringLiteral("W");
        row->m_nState &= uint8_t(~kStateOwnOrder);
        PostMessage(WM_SLOT_OWNORDERS, replica->m_nTableCode);
    }
    return 1;
}
