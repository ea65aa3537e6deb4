/*
 * Gives the slot interface working defaults, built on two things a slot supplies: its replicas
 * through GetTableById and its session object through Session. The row lookups share one linear
 * walk, FirstRow, and hand out the replica's own row, not a copy. The transaction and own-order
 * calls pass straight to the session and fall back to a fixed answer when it is null.
 */
#include "automation/AutomationSlot.h"

#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"

namespace {

// The first row of the replica of that code that is of class Row and passes
// the test; rows removed or hidden are passed over when `visibleOnly`.
template <class Row, class Test>
const Row* FirstRow(IAutomationSlot& slot, int32_t tableCode, bool visibleOnly, Test test)
{
    const CTableList* replica = slot.GetTableById(tableCode, QString());
    if (!replica)
        return nullptr;
    for (const CItem* item : *replica) {
        // A null item or a row of another class casts to null and is passed over.
        const auto* row = dynamic_cast<const Row*>(item);
        if (!row || (visibleOnly && !row->IsVisible()))
            continue;
        if (test(*row))
            return row;
    }
    return nullptr;
}

} // namespace

const CMicexIface* IAutomationSlot::ExchangeIface() const
{
    const CRequestSocket* session = Session();
    // Points into the session object, so it must not be kept beyond the session.
    return session ? &session->m_exchangeIface : nullptr;
}

const CLAccount* IAutomationSlot::FindTradeAccount(const QString& account)
{
    return FirstRow<CLAccount>(*this, TableCode::TRDACC, false,
                               [&](const CLAccount& row) { return row.TRDACCID == account; });
}

const CLOrder* IAutomationSlot::FindOrderByNumber(int64_t number)
{
    // Stop orders are orders too; an ORDERS replica holds none.
    return FirstRow<CLOrder>(*this, TableCode::ORDERS, true,
                             [&](const CLOrder& row) { return row.ORDERNO == number; });
}

const CLStopOrder* IAutomationSlot::FindStopOrder(int64_t number)
{
    return FirstRow<CLStopOrder>(*this, TableCode::STOPORDERS, true,
                                 [&](const CLStopOrder& row) { return row.ORDERNO == number; });
}

const CLMessage* IAutomationSlot::FindMessage(int32_t number)
{
    return FirstRow<CLMessage>(*this, TableCode::BCMESSAGES, true,
                               [&](const CLMessage& row) { return row.MESSAGENO == number; });
}

const CLNews* IAutomationSlot::FindNews(int32_t number)
{
    return FirstRow<CLNews>(*this, TableCode::NEWS, true, [&](const CLNews& row) { return row.NEWSNO == number; });
}

int64_t IAutomationSlot::ExecuteTransaction(const QString& name, const QString& params, QString& resultText,
                                            QString& numbers)
{
    CRequestSocket* session = Session();
    if (!session) {
        // Both outputs are written here too, so text left in them by an earlier call cannot be
        // taken for this reply.
        resultText = QStringLiteral("Thread Error");
        numbers.clear();
        return -99;
    }
    return session->ExecuteTransaction(name, params, resultText, numbers);
}

int IAutomationSlot::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    CRequestSocket* session = Session();
    return session ? session->AddOwnOrder(&order, numbers) : 0;
}

int IAutomationSlot::RemoveOwnOrder(const CLOrder& order)
{
    CRequestSocket* session = Session();
    if (!session)
        return 0;
    // The session takes a non-const pointer while the caller's order is const, so it gets a copy,
    // and whatever it changes there is dropped on return.
    CLOrder record = order;
    return session->RemoveOwnOrder(&record);
}
