// What a session tells the automation objects about its tables, and the
// session's care of the links between its replicas when a reference table's
// rows are freed or loaded again.
#include "session/RequestSocket.h"

#include "session/SessionAutomation.h"
#include "tables/Item.h"

namespace {

// Rows removed or hidden are not announced as added or updated.
bool Announced(const CItem* row)
{
    // Either flag alone is enough to hold a row back, since the mask leaves a nonzero value if one
    // or both are set. A null row is held back as well, so the callers need no null test of their
    // own.
    return row && (row->m_nState & (kStateDeleted | kStateHidden)) == 0;
}

} // namespace

// The notice carries a reading of the steady clock in seconds. It serves to measure the time
// between two notices and is not a time of day.
void CRequestSocket::FireParsed()
{
    // The pointer is loaded once into a local, so the test and the call use the same object even
    // if SetSessionAutomation changes the global in between.
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireParsed(m_nSlot, AutomationTimeStamp());
}

void CRequestSocket::FireUpdate()
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireUpdate(m_nSlot);
}

void CRequestSocket::FireAddRow(int tableCode, const QString& params, CItem* row)
{
    if (ISessionAutomation* automation = GetSessionAutomation(); automation && Announced(row))
        automation->FireAddRow(m_nSlot, tableCode, params, row);
}

// The row's state is tested at the moment of the call, so set the flags first: a row already
// marked hidden or deleted sends no update.
void CRequestSocket::FireUpdateRow(int tableCode, const QString& params, CItem* row)
{
    if (ISessionAutomation* automation = GetSessionAutomation(); automation && Announced(row))
        automation->FireUpdateRow(m_nSlot, tableCode, params, row);
}

void CRequestSocket::FireDeleteRow(int tableCode, const QString& params, CItem* row)
{
    // Announced is not used here, because a row being deleted may already carry the deleted or
    // hidden flag and its notice would be lost. Only a null row is held back.
    if (ISessionAutomation* automation = GetSessionAutomation(); automation && row)
        automation->FireDeleteRow(m_nSlot, tableCode, params, row);
}

void CRequestSocket::FireClearTable(int tableCode, const QString& params)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireClearTable(m_nSlot, tableCode, params);
}

// Nothing here pairs this notice with FireReplEnd; the caller has to send both.
void CRequestSocket::FireReplBegin(int tableCode, const QString& params)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireReplBegin(m_nSlot, tableCode, params);
}

void CRequestSocket::FireReplEnd(int tableCode, const QString& params)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireReplEnd(m_nSlot, tableCode, params);
}

void CRequestSocket::FireTableClosed(int tableCode, const QString& params)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireTableClosed(m_nSlot, tableCode, params);
}

void CRequestSocket::NotifyTableOpened(CTableBase& replica)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->NotifyTableOpened(m_nSlot, replica);
}

void CRequestSocket::EmptyReplica(CTableBase& replica)
{
    // The notice goes out while the replica still holds its rows; after RemoveAllRows the
    // automation would be handed an empty table.
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->NotifyTableEmptied(m_nSlot, replica);
    // The rows go whether or not an automation object is set.
    replica.RemoveAllRows();
}

// Values are appended in the order of the codes, behind whatever the array already holds, and a
// repeated code adds its value again.
int CRequestSocket::BuildSlotInfoArray(const QList<int>& fieldCodes, QVariantList& array) const
{
    for (const int code : fieldCodes) {
        switch (code) {
        case kSlotInfoId:
            array.append(QVariant(int32_t(m_nSlot)));
            break;
        case kSlotInfoCaption:
            array.append(QVariant(m_strCaption));
            break;
        case kSlotInfoServer:
            array.append(QVariant(m_strServer));
            break;
        case kSlotInfoLogin:
            array.append(QVariant(m_strLogin));
            break;
        case kSlotInfoState:
            array.append(QVariant(StatusText()));
            break;
        case kSlotInfoTotalIn:
            // Each counter is loaded separately, so the totals in one array need not belong to the
            // same instant.
            array.append(QVariant(qint64(m_nRecvBytes.load())));
            break;
        case kSlotInfoTotalOut:
            array.append(QVariant(qint64(m_nSentBytes.load())));
            break;
        case kSlotInfoRealIn:
            array.append(QVariant(qint64(m_nRecvWireBytes.load())));
            break;
        case kSlotInfoRealOut:
            array.append(QVariant(qint64(m_nSentWireBytes.load())));
            break;
        case kSlotInfoConnects:
            array.append(QVariant(int32_t(m_nConnections.load())));
            break;
        default:
            break;   // a code of no field adds nothing
        }
    }
    // This counts the codes asked for, not the values added: three codes with one unknown append
    // two values and return 3.
    return int(fieldCodes.size());
}

// --- Links between replicas -----------------------------------------------------------------------

void CRequestSocket::ReferenceRowsRemoving(CTableBase& replica)
{
    // Every replica that links rows of the reference table drops those links
    // before the rows are freed.
    const int32_t code = replica.m_nTableCode;
    for (const auto& [other, otherCode] : StandardReplicas()) {
        (void)otherCode;
        // The table whose rows are going is itself passed over.
        if (other != &replica)
            other->DropReferenceLinks(code);
    }
    // The order books are kept in a list of their own and need the same call, or their rows could
    // go on pointing at freed ones.
    for (const auto& book : m_orderbooks)
        book->DropReferenceLinks(code);
}

// The counterpart of ReferenceRowsRemoving, to be called once the new rows are in place so that
// there is something to link to.
void CRequestSocket::ReferenceRowsLoaded(CTableBase& replica)
{
    for (const auto& [other, otherCode] : StandardReplicas()) {
        (void)otherCode;
        // An empty replica has no rows to link. RelinkRows is not told which table was loaded,
        // unlike DropReferenceLinks, which gets the table code.
        if (other != &replica && !other->IsEmpty())
            other->RelinkRows();
    }
    for (const auto& book : m_orderbooks)
        if (!book->IsEmpty())
            book->RelinkRows();
}
