/*
 * Answers what the automation objects ask about a slot by forwarding to the slot's session,
 * through one adapter per session. A call starts at the slot lookup, which turns an index into a
 * session and the session into its adapter; the adapter keeps nothing but a reference, so each
 * answer reflects the session at that moment. The session's list of open tables is read and
 * written under its own read/write lock. The free functions work on the session directly: they
 * pass the refresh mode to the worker and turn status fields into variants for clients.
 */
#include "automation/SessionSlot.h"

#include "automation/AutomationHost.h"
#include "core/ReadWriteLock.h"
#include "core/TextHelpers.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "session/SocketThread.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

#include <algorithm>

namespace {

constexpr int32_t kOrderbookCode = 7;

// The text without trailing blanks and tabs.
QStringView TrimmedEnd(const QString& text)
{
    // The view shares the characters of `text`, so it must not outlive that string.
    return QStringView(text).left(TrimmedLength(text));
}

} // namespace

int CSessionSlot::SlotNumber() const
{
    return m_session.m_nSlot;
}

int CSessionSlot::SessionState() const
{
    return m_session.GetState();
}

bool CSessionSlot::IsConnected() const
{
    return m_session.IsConnected();
}

CTableList* CSessionSlot::GetTableById(int32_t tableCode, const QString& params)
{
    // Many order books share this one code, so `params` picks the book. For other codes `params`
    // is ignored.
    if (tableCode == kOrderbookCode) {
        // Clients write the security key in any letter case and with or
        // without the request's trailing blanks.
        const QStringView wanted = TrimmedEnd(params);
        for (const auto& book : m_session.m_orderbooks) {
            // Empty entries are skipped and the first match wins: "abc  " finds a book stored as
            // "ABC". The session keeps ownership of the returned book.
            if (book && TrimmedEnd(book->m_strParams).compare(wanted, Qt::CaseInsensitive) == 0)
                return book.get();
        }
        return nullptr;
    }
    for (const auto& [replica, code] : m_session.StandardReplicas()) {
        if (code == tableCode)
            return replica;
    }
    return nullptr;
}

bool CSessionSlot::IsTableOpened(const CTableList& replica) const
{
    CReadWriteLockGuard guard(m_session.m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& entry : m_session.m_openTables) {
        // Replicas are compared by address, not by content. An entry of this replica that is not
        // opened does not end the search, as a later one may be.
        if (entry && entry->replica == &replica && entry->opened)
            return true;
    }
    return false;
}

uint32_t CSessionSlot::ReplicaTableId(const CTableList& replica) const
{
    return replica.m_nListId;
}

void CSessionSlot::SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options)
{
    // The open request is built from the replica's open-table entry; the
    // entry carries the texts, the rest of the options has no place in the
    // request the worker sends.
    CReadWriteLockGuard guard(m_session.m_openTablesLock, CReadWriteLockGuard::Write);
    for (const auto& entry : m_session.m_openTables) {
        // There is no early exit, so every entry of the replica gets the same four values. Without
        // an entry nothing is stored, so the replica must already be in the list when this is
        // called. The write lock spans the whole loop, which keeps lock-holding readers from
        // seeing a new filter beside an old ticker.
        if (entry && entry->replica == &replica) {
            entry->filter1 = options.filter1;
            entry->filter2 = options.filter2;
            entry->ticker = options.ticker;
            entry->period = options.period;
        }
    }
}

const CLSecurity* CSessionSlot::FindSecurity(const QString& board, const QString& code)
{
    return m_session.FindSecurity(board, code, false);
}

const CMicexIface* CSessionSlot::BrokerIface() const
{
    const CMicexIface& iface = m_session.m_brokerIface;
    // The interface object is a member and so exists at all times; null tells the caller that it
    // holds neither tables nor transactions. Either one alone is enough to return it.
    return iface.GetTables().IsEmpty() && iface.GetTransactions().IsEmpty() ? nullptr : &iface;
}

int64_t CSessionSlot::OrdersOffset() const
{
    return m_session.m_nOrdersOffset;
}

bool CSessionSlot::PrecisePositions() const
{
    return m_session.m_bPrecisePositions != 0;
}

void CSessionSlot::SetCurrentSecurity(const QString& market, const QString& board, const QString& code)
{
    // The three texts are stored as given, without a lookup, so a security the session does not
    // know is accepted here too.
    m_session.m_strMarketID = market;
    m_session.m_strCurrentBoardID = board;
    m_session.m_strCurrentSecCode = code;
}

const CLAccount* CSessionSlot::FindTradeAccount(const QString& account)
{
    return m_session.FindTradeAccount(account);
}

const CLOrder* CSessionSlot::FindOrderByNumber(int64_t number)
{
    return m_session.FindOrderByNumber(number);
}

const CLStopOrder* CSessionSlot::FindStopOrder(int64_t number)
{
    return m_session.FindStopOrder(number);
}

const CLMessage* CSessionSlot::FindMessage(int32_t number)
{
    return m_session.FindMessage(number);
}

const CLNews* CSessionSlot::FindNews(int32_t number)
{
    return m_session.FindNews(number);
}

int CSessionSlot::CloseTableWindows(const QString& tableName, const QString& params)
{
    IAutomationHost* host = GetAutomationHost();
    // Without a host the count is 0, the same as when no window was closed.
    return host ? host->CloseTableWindows(m_session.m_nSlot, tableName, params) : 0;
}

// --- The slot array -------------------------------------------------------------------------

IAutomationSlot* CSessionSlots::GetSlot(int index)
{
    ISlotArray* array = m_pArray ? m_pArray : GetSlotArray();
    CRequestSocket* session = array ? array->GetSlot(index) : nullptr;
    if (!session)
        return nullptr;
    // The lock covers both the lookup and the creation. Indexing the map inserts an empty entry
    // for a new session, and filling it under the same lock keeps two threads from making two
    // adapters for one session.
    std::lock_guard guard(m_lock);
    auto& adapter = m_adapters[session];
    if (!adapter)
        adapter = std::make_unique<CSessionSlot>(*session);
    return adapter.get();
}

// --- Refresh mode ----------------------------------------------------------------------------

int PollInterval(const CRequestSocket& session)
{
    // Clients may store any period; the worker still waits at least as long
    // as loaded settings allow, so 0 or less never makes it spin.
    constexpr int kMinPeriodMs = 30;
    // Tested first, so m_nPeriod2 wins when both flags are set. A stored period of 10 gives 30,
    // and 500 stays 500.
    if (session.m_bSlowRefresh)
        return std::max(kMinPeriodMs, session.m_nPeriod2);
    if (session.m_bFastRefresh)
        return std::max(kMinPeriodMs, session.m_nPeriod1);
    return -1;
}

void ApplyRefreshMode(CRequestSocket& session)
{
    const int interval = PollInterval(session);
    // Real intervals start at 30, so -1 cannot be mistaken for one.
    if (interval == -1)
        session.SetRefreshState(0);
    if (CSocketThread* worker = session.Worker()) {
        // The interval must be stored before the event is set, or a worker woken by it could still
        // read the old value. Without a worker there is nobody to tell.
        worker->m_nPollInterval = interval;
        worker->Event(CSocketThread::kIntervalChanged).Set();
    }
}

// --- Status values -----------------------------------------------------------------------------

Variant SlotStatusValues(const CRequestSocket& session, std::span<const COMFIELD> fields)
{
    Variant::Array values;
    values.reserve(fields.size());
    for (const COMFIELD& f : fields) {
        switch (f.FieldCode) {
        case 1042: values.push_back(Variant::I4(session.m_nSlot)); break;
        case 1589: values.push_back(Variant::Text(session.m_strCaption)); break;
        case 1590: values.push_back(Variant::Text(session.m_strServer)); break;
        case 1002: values.push_back(Variant::Text(session.m_strLogin)); break;
        case 1026: values.push_back(Variant::Text(session.StatusText())); break;
        // Each counter is loaded on its own, so the traffic values in one result need not belong
        // to the same instant.
        case 1030: values.push_back(Variant::I8(session.m_nRecvBytes.load())); break;
        case 1031: values.push_back(Variant::I8(session.m_nSentBytes.load())); break;
        case 1521: values.push_back(Variant::I8(session.m_nRecvWireBytes.load())); break;
        case 1522: values.push_back(Variant::I8(session.m_nSentWireBytes.load())); break;
        case 1591: values.push_back(Variant::I4(session.m_nConnections.load())); break;
        // An unlisted code adds no value, so the array can be shorter than `fields`: codes 1042,
        // 9999, 1002 give two values, the slot number and the login.
        default: break;
        }
    }
    return Variant::FromArray(std::move(values));
}

Variant SlotStatusFormats(std::span<const COMFIELD> fields)
{
    Variant::Array formats;
    formats.reserve(fields.size());
    // Every field adds a text here, whatever its code, so the result is as long as the list.
    for (const COMFIELD& f : fields)
        formats.push_back(Variant::Text(QString::fromLatin1(f.Format)));
    return Variant::FromArray(std::move(formats));
}

CRequestSocket* AutomationSession(int index)
{
    IAutomationSlot* slot = AutomationSlotAt(index);
    return slot ? slot->Session() : nullptr;
}
