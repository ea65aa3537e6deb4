// The open-table list as the user interface and automation see it: finding
// entries and replicas, switching tables on, reopening and reloading them,
// and the replicas the worker asks the user interface thread to bind or
// make. Changes to entries are queued for the worker (see m_openTablesLock).
#include "session/RequestSocket.h"

#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "platform/Profile.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"

namespace {

constexpr int32_t kOrderbookId = 7;

// Compares a prefix of each text, as long as TrimmedLength says, so characters past that length do
// not make two keys differ. The comparison is case-sensitive.
bool SameSecurityKey(const QString& a, const QString& b)
{
    return QStringView(a).left(TrimmedLength(a)) == QStringView(b).left(TrimmedLength(b));
}

// The parameter text counts for order books alone, since many of them share id 7. For table 5,
// say, the entry matches whatever params holds.
bool EntryMatches(const TABLEHANDLE& entry, int32_t tableId, const QString& params)
{
    return entry.tableId == tableId && (tableId != kOrderbookId || SameSecurityKey(entry.params, params));
}

} // namespace

// Reads the table's saved column list and, when a replica is given, parses it into that as well.
// Without a profile the list is empty. The text is returned so that it can also travel in a queued
// change or binding.
QString CRequestSocket::LoadTableFields(const QString& tableName, CTableBase* replica)
{
    const QString key = GetStartDocumentKey(tableName, QString(), QString()) + QStringLiteral("\\Columns");
    CProfile* profile = AppProfile();
    const QString fields = profile ? profile->GetProfileString(key, QStringLiteral("Fields"), QString()) : QString();
    if (replica) {
        replica->m_strTableName = tableName;
        replica->m_strFields = fields;
        replica->ParseFieldList();
    }
    return fields;
}

// Copies the flags of the first matching entry while holding the read lock; both pointers may be
// null. The values can be out of date as soon as the lock is released.
bool CRequestSocket::HasTableHandle(int32_t tableId, const QString& params, int32_t* active, int32_t* opened) const
{
    CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& entry : m_openTables) {
        if (!EntryMatches(*entry, tableId, params))
            continue;
        if (active)
            *active = entry->active;
        if (opened)
            *opened = entry->opened;
        return true;
    }
    return false;
}

// False covers both a closed table and a reference that is not in the list; IsListed tells the two
// apart.
bool CRequestSocket::IsTableOpened(int32_t reference) const
{
    CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& entry : m_openTables)
        if (entry->reference == reference)
            return entry->opened != 0;
    return false;
}

bool CRequestSocket::IsListed(int32_t reference) const
{
    CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& entry : m_openTables)
        if (entry->reference == reference)
            return true;
    return false;
}

// Does not change the entry itself: it checks that there is one and queues the change. True means
// queued, not yet carried out.
bool CRequestSocket::ActivateHandle(int32_t tableId, const QString& params, int32_t maxSize, int32_t active)
{
    if (TraceLock())
        LogTrace(QStringLiteral("**6** ActivateHandle(%1, '%2', %3)").arg(tableId).arg(params).arg(active));
    int32_t wasActive = 0;
    if (!HasTableHandle(tableId, params, &wasActive))
        return false;
    TableHandleChange change;
    change.kind = TableHandleChange::Activate;
    change.tableId = tableId;
    change.params = params;
    change.maxSize = maxSize;
    change.active = active;
    // The columns are read when a table goes from off to on, and on the user interface thread
    // alone, because LoadTableFields also writes to the replica. In other cases hasFields is not
    // set here.
    if (!wasActive && active && OnUiThread()) {
        change.hasFields = true;
        change.fields = LoadTableFields(GetTableNameById(tableId), GetTableById(tableId, params));
    }
    // Taken last, after the profile has been read, so the queue is locked just for the push. The
    // open-table lock was released inside HasTableHandle, and the two are not held together.
    std::lock_guard guard(m_tableChangesLock);
    m_tableChanges.push_back(std::move(change));
    return true;
}

// Queued like ActivateHandle, but the columns are read again on the user interface thread even if
// the table is already active.
bool CRequestSocket::ReactivateHandle(int32_t tableId, const QString& params, int32_t maxSize)
{
    if (TraceLock())
        LogTrace(QStringLiteral("**7** ReactivateHandle(%1, '%2')").arg(tableId).arg(params));
    if (!HasTableHandle(tableId, params))
        return false;
    TableHandleChange change;
    change.kind = TableHandleChange::Reactivate;
    change.tableId = tableId;
    change.params = params;
    change.maxSize = maxSize;
    if (OnUiThread()) {
        change.hasFields = true;
        change.fields = LoadTableFields(GetTableNameById(tableId), GetTableById(tableId, params));
    }
    std::lock_guard guard(m_tableChangesLock);
    m_tableChanges.push_back(std::move(change));
    return true;
}

// Drops the rows and the cache file and then queues a reactivation. A table without a replica, or
// one that is not open, is left as it is.
void CRequestSocket::ReloadTable(int32_t tableId, const QString& params, int32_t maxSize)
{
    CTableBase* replica = GetTableById(tableId, params);
    if (!replica || !IsTableOpened(static_cast<int32_t>(replica->m_nListId)))
        return;
    // Emptying the rows empties the bound view's items with them.
    EmptyReplica(*replica);
    replica->ClearCacheFile();
    // An order book is found by its security key, which stays its parameter
    // text; every other table starts again from its default parameters.
    QString text = params;
    if (tableId != kOrderbookId) {
        try {
            text = m_brokerIface.BuildTableParams(tableId, QString(), QString(), QString(), QString());
        } catch (const CException&) {
            // If the default parameters cannot be built, the table is still reactivated, with an
            // empty parameter text.
            text.clear();
        }
    }
    ReactivateHandle(tableId, text, maxSize);
}

CTableBase* CRequestSocket::StandardReplica(int32_t tableId)
{
    for (const auto& [replica, code] : StandardReplicas())
        if (code == tableId)
            return replica;
    return nullptr;
}

// Order books are looked up by their security key; for the standard tables params is ignored. An
// id missing from this list gives null, so a new standard table has to be added here too.
CTableBase* CRequestSocket::GetTableById(int32_t tableId, const QString& params)
{
    switch (tableId) {
    case kOrderbookId:
        return FindOrderbookTable(params);
    case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 17: case 18:
    case 29: case 31: case 32: case 33: case 34: case 35: case 41: case 42: case 45: case 46: case 47: case 107:
    case 117: case 519: case 703: case 704: case 707: case 720: case 721:
        return StandardReplica(tableId);
    default:
        return nullptr;
    }
}

// Searches the standard replicas first and then the order books. List ids are cut to 32 bits, the
// same cast that gives an order book entry its reference, so the two compare equal.
CTableBase* CRequestSocket::FindReplicaByReference(int32_t reference) const
{
    const auto matches = [reference](const CTableBase* replica) {
        return static_cast<int32_t>(replica->m_nListId) == reference;
    };
    for (const auto& [replica, code] : const_cast<CRequestSocket*>(this)->StandardReplicas()) {
        (void)code;
        if (matches(replica))
            return replica;
    }
    for (const auto& replica : m_orderbooks)
        if (matches(replica.get()))
            return replica.get();
    return nullptr;
}

// Builds the complete entry before taking the lock, then moves it into the queue, which owns it
// from there. The replica must already have its list id and parameters, as both are copied now.
void CRequestSocket::QueueOrderbookEntry(CTableBase& replica, int32_t maxSize, int32_t refresh)
{
    auto entry = std::make_unique<TABLEHANDLE>(m_nConnection, &replica, kOrderbookId, QStringLiteral("ORDERBOOK"),
                                               replica.m_strParams, maxSize, 1, 0, 1, refresh);
    entry->reference = static_cast<int32_t>(replica.m_nListId);
    TableHandleChange change;
    change.kind = TableHandleChange::AddEntry;
    change.entry = std::move(entry);
    std::lock_guard guard(m_tableChangesLock);
    m_tableChanges.push_back(std::move(change));
}

// Makes the standard replicas ready for a new list of tables. Each one found is tied to this
// session and its two descriptions and emptied. Listed tables also get their name and columns, and
// the column text and cache setting go back to the caller in the binding.
void CRequestSocket::BindStandardReplicas(std::vector<ReplicaBinding>& tables)
{
    for (ReplicaBinding& binding : tables) {
        CTableBase* replica = StandardReplica(binding.tableId);
        if (!replica)
            continue;
        replica->SetSession(this);
        replica->m_nClientId = m_nClientID;
        replica->m_nTableCode = binding.tableId;
        replica->m_nIfaceMode = 2;
        EmptyReplica(*replica);
        replica->m_bFirstBlock = 1;
        replica->m_pExchangeIface = &m_exchangeIface;
        replica->m_pBrokerIface = &m_brokerIface;
        // An unlisted table stops here, with its name, columns and cache setting untouched.
        if (!binding.listed)
            continue;
        replica->m_strTableName = binding.name;
        m_tableShown.insert(binding.name, binding.tableId == 3 || binding.tableId == 46 ? 1 : 0);
        binding.fields = LoadTableFields(binding.name, replica);
        // Tables 5, 6 and 17 have a cache switch of their own; for the others the cache is off.
        switch (binding.tableId) {
        case 5: binding.cache = m_bCacheTrades; break;
        case 6: binding.cache = m_bCacheAllTrades; break;
        case 17: binding.cache = m_bCacheNews; break;
        default: binding.cache = 0; break;
        }
        replica->m_bLocalCache = binding.cache;
    }
    // Order books are asked for again by the windows and charts that show them.
    for (auto it = m_orderbooks.rbegin(); it != m_orderbooks.rend(); ++it)
        EmptyReplica(**it);
    // Destroys the order book replicas, since the list owns them. A pointer from
    // FindOrderbookTable or CreateOrderbookReplica is invalid after this.
    m_orderbooks.clear();
}

// Replaces one description by a fresh one. Replicas hold plain pointers into the old one, so they
// are unbound first; a binding to the other description is kept.
void CRequestSocket::AdoptDescription(bool broker, CMicexIface& fresh)
{
    CMicexIface& target = broker ? m_brokerIface : m_exchangeIface;
    // A replica belongs to the old description if it names it as its interface, or if its table is
    // among that description's tables or transactions. The second test catches a replica whose
    // m_pIface points elsewhere.
    const auto boundToOld = [&target](const CTableBase& replica) {
        if (!replica.m_pTable)
            return false;
        if (replica.m_pIface == &target)
            return true;
        for (const CMicexMessages* list : {&target.GetTables(), &target.GetTransactions()})
            for (qsizetype i = 0, n = list->GetCount(); i < n; ++i)
                if (list->GetAt(i) == replica.m_pTable)
                    return true;
        return false;
    };
    const auto unbind = [&](CTableBase& replica) {
        if (!boundToOld(replica))
            return;
        replica.m_pTable = nullptr;
        replica.m_pIface = nullptr;
    };
    for (const auto& [replica, code] : StandardReplicas())
        unbind(*replica);
    for (const auto& replica : m_orderbooks)
        unbind(*replica);
    // Must come after the unbinding, which searches the old lists. Afterwards fresh holds the old
    // contents, and the caller decides how long they live.
    target.Swap(fresh);
}

// Asking twice for the same security gives the same replica, so several windows can share one. The
// board and code of a later request are then not applied.
CTableBase* CRequestSocket::CreateOrderbookReplica(const CParams& request)
{
    if (CTableBase* existing = FindOrderbookTable(request.m_sParams))
        return existing;
    auto replica = std::make_unique<CTableBase>();
    replica->m_nTableCode = kOrderbookId;
    replica->SetSession(this);
    replica->m_strTableName = QStringLiteral("ORDERBOOK");
    replica->m_strParams = request.m_sParams;
    replica->m_strOrderbookBoard = request.m_sBoard;
    replica->m_strOrderbookSecCode = request.m_sCode;
    replica->m_pExchangeIface = &m_exchangeIface;
    replica->m_pBrokerIface = &m_brokerIface;
    replica->m_nIfaceMode = 2;
    replica->m_nClientId = m_nClientID;
    // The list holds owning pointers, so the address returned stays valid while the list grows,
    // until the replica is removed from it.
    m_orderbooks.push_back(std::move(replica));
    return m_orderbooks.back().get();
}
