// The worker's side of the open-table list: the standard entries a
// connection starts with, the order books charts ask for, the table requests
// and one polling round. The worker never touches a replica: what a table
// brings goes to the user interface thread in a message that names the
// replica by its reference number, and replicas are bound, created and
// emptied there (the worker asks and waits, watching its stop request).
#include "session/GatewayClient.h"

#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "session/StandardTables.h"
#include "session/WireFormat.h"

#include <chrono>
#include <memory>
#include <optional>

namespace {

constexpr int32_t kCapabilities = 0x197B0C;
// Passed as the kind of each open, close and list refresh in a round, so CodeByKind picks the
// third code of each triple.
constexpr int kTableKind = 2;
// Longest single wait for the last first block to be applied; the wait goes
// on in such steps (each also ended by the block's handler or the stop).
constexpr int kOpenBlockWaitMs = 200;
// Several entries may share this id, one for each security, so a lookup for it also compares the
// security key.
constexpr int32_t kOrderbookId = 7;
// In download mode a round walks past every entry except those with this id and the next one.
constexpr int32_t kUpdateInfoId = 720;
constexpr int32_t kUpdateDataId = 721;
// This table and the daily one are the two whose open request carries a Depth header.
constexpr int32_t kHistoryId = 32;
constexpr int32_t kHistoryDailyId = 33;

// Any kind other than 0 and 1 falls to the third code, so an unexpected value is not reported.
uint16_t CodeByKind(int kind, uint16_t code0, uint16_t code1, uint16_t code2)
{
    return kind == 0 ? code0 : kind == 1 ? code1 : code2;
}

// The steady clock does not jump when the system time is adjusted, so times measured from a
// round's start stay meaningful.
int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Trailing padding is ignored but case is not: "ABC  " matches "ABC", while "abc" does not.
bool SameSecurityKey(const QString& a, const QString& b)
{
    return QStringView(a).left(TrimmedLength(a)) == QStringView(b).left(TrimmedLength(b));
}

// The entry of a table: the first with the id, for an order book the one of
// the security key.
TABLEHANDLE* FindEntry(std::vector<std::unique_ptr<TABLEHANDLE>>& entries, int32_t tableId, const QString& params)
{
    for (const auto& entry : entries) {
        if (entry->tableId != tableId)
            continue;
        if (tableId == kOrderbookId && !SameSecurityKey(entry->params, params))
            continue;
        // The list keeps ownership. Growing the vector moves only the unique_ptrs, so this pointer
        // stays valid until the entry itself is removed.
        return entry.get();
    }
    return nullptr;
}

// Builds the text a standard table is first opened with. The table's parameter kind selects the
// BuildTableParams overload, and every input is a zero or an empty text except the market id.
QString InitialParams(const CMicexIface& iface, const StandardEntry& table, const QString& marketId)
{
    try {
        switch (table.params) {
        case kNoParams:
            return QString();
        case kMarketIdAndText:
            return iface.BuildTableParams(table.id, marketId, QString());
        case kTwoTexts:
            return iface.BuildTableParams(table.id, QString(), QString());
        case kOneText:
            return iface.BuildTableParams(table.id, QString());
        case kInt64:
            // The casts here and below choose the overload by width, so they must match the kind
            // named in the case.
            return iface.BuildTableParams(table.id, int64_t(0));
        case kInt32:
            return iface.BuildTableParams(table.id, int32_t(0));
        case kInt64Int32:
            return iface.BuildTableParams(table.id, int64_t(0), int32_t(0));
        }
    } catch (const CException&) {
        // A description whose inputs take other kinds: the table opens
        // with an empty text, as one with no inputs does.
    }
    return QString();
}

} // namespace

// Returns an owning raw pointer, which the callers put into a unique_ptr at once. The reference
// number is not set here: each caller fills it in afterwards, and it must be there before the
// entry is opened, because the open request and the data message both carry it.
TABLEHANDLE* CGatewayClient::NewTableHandle(int32_t connection, CTableBase* replica, int32_t tableId,
                                            const QString& params, int32_t maxSize, int32_t active,
                                            int32_t openAtStart, int32_t flagR, int32_t refresh)
{
    return new TABLEHANDLE(connection, replica, tableId, GetTableNameById(tableId), params, maxSize, active, openAtStart,
                           flagR, refresh);
}

// --- Requests -------------------------------------------------------------------------

int CGatewayClient::OpenTable(int32_t connection, const QString& tableName, const QString& params,
                              const OpenOptions& options, int32_t reference, int32_t capabilities, CDataArray& block,
                              int kind)
{
    // What the entry leaves empty comes from the slot's settings, as this
    // worker last took them (never from the slot's members, which the user
    // interface thread writes).
    const SlotTableSettings& settings = m_tableSettings;
    CRequest request(*this);
    request.m_nCode = CodeByKind(kind, Wire::kOpenTable, Wire::kOpenTable2, Wire::kOpenTable3);
    request.m_nConnection = connection;
    // In an open request this field carries the replica's reference number, whereas RefreshTables
    // puts the client's own terminal id there.
    request.m_nTerminalID = reference;
    request.m_nCapabilities = capabilities;
    request.m_sName = tableName;
    request.m_sParams = params;
    const ISessionHost* host = GetSessionHost();
    const QString title = host ? host->VersionTitle() : ISessionHost::DefaultVersionTitle();
    const QString marker = host ? host->LanguageMarker() : QString();
    request.AddHeader(QStringLiteral("Version"), title + QLatin1Char(' ') + marker);
    request.AddHeader(QStringLiteral("Login"), m_sLogin);
    if (!options.fields.isEmpty())
        request.AddHeader(QStringLiteral("Fields"), options.fields);
    // The fallback works field by field: an entry with a ticker but no period sends its own ticker
    // together with the period from the settings.
    auto orSetting = [](const QString& value, const QString& setting) { return value.isEmpty() ? setting : value; };
    request.AddHeader(QStringLiteral("Filter1"), orSetting(options.filter1, settings.filter1));
    request.AddHeader(QStringLiteral("Filter2"), orSetting(options.filter2, settings.filter2));
    request.AddHeader(QStringLiteral("Ticker"), orSetting(options.ticker, settings.ticker));
    request.AddHeader(QStringLiteral("Period"), orSetting(options.period, settings.period));
    // The ids have no fallback: a zero is sent as "0".
    request.AddHeader(QStringLiteral("StartID"), QString::number(options.startId));
    request.AddHeader(QStringLiteral("EndID"), QString::number(options.endId));
    // Only a positive time counts as set. Zero and negative values take the time from the
    // settings.
    const int64_t startTime = options.startTime > 0 ? options.startTime : settings.startTime;
    const int64_t endTime = options.endTime > 0 ? options.endTime : settings.endTime;
    request.AddHeader(QStringLiteral("StartTime"), QString::number(static_cast<int32_t>(startTime)));
    request.AddHeader(QStringLiteral("EndTime"), QString::number(static_cast<int32_t>(endTime)));
    if (options.sendDepth)
        request.AddHeaderInt(QStringLiteral("Depth"), options.depth);
    request.AddHeaderInt(QStringLiteral("MaxSize"), options.maxSize);
    request.AddHeader(QStringLiteral("RAM"), GetMemoryText());

    CReply reply;
    block.RemoveAll();
    // A transport failure fills the block in the same layout as a reply, a length and then the
    // bytes: 4 bytes holding 12, then the 12 characters of the text. A caller can therefore read
    // the message from offset 4 in either case.
    if (Execute(request, reply) != 0) {
        const QByteArray text("Socket Error");
        block.AddInt(static_cast<int32_t>(text.size()));
        block.Append(text);
        return -99;
    }
    // The length goes in front even when the reply is empty, so after a completed exchange the
    // block is never shorter than 4 bytes. Offsets into the block are 4 higher than offsets into
    // the reply.
    block.AddInt(static_cast<int32_t>(reply.m_data.GetSize()));
    block.Append(reply.m_data);
    return static_cast<int32_t>(reply.m_nResult);
}

// Takes the handle the gateway returned from OpenTable, not the local table id or reference
// number. A return of -99 means the exchange itself failed; other values come from the gateway.
int CGatewayClient::CloseTable(int32_t connection, int32_t tableHandle, int kind)
{
    CRequest request(*this);
    request.m_nCode = CodeByKind(kind, Wire::kCloseTable, Wire::kCloseTable2, Wire::kCloseTable3);
    request.m_nConnection = connection;
    request.m_nWord4 = tableHandle;
    CReply reply;
    if (Execute(request, reply) != 0)
        return -99;
    return static_cast<int32_t>(reply.m_nResult);
}

namespace {

// The flags word of a table-list request: its layout and the session's
// compression switches.
uint32_t TableListFlags(const CGatewayClient& client)
{
    uint32_t flags = Wire::kTableListRequest;
    if (client.m_bCompressedReplies)
        flags |= Wire::kFlagCompressedReply;
    if (client.m_bCompressedRequests)
        flags |= Wire::kFlagCompressedRequest;
    return flags;
}

} // namespace

// The list is a count byte followed by two 32-bit numbers for each table, as RefreshAllTables
// builds it. The request object is shared with RefreshChained and lives on between rounds, so each
// of the two sets the flags, code and table block anew.
int CGatewayClient::RefreshTables(int32_t connection, const QByteArray& list, CReply& reply, int kind)
{
    (void)connection;   // the wire client's own handle goes into the request
    CRequest& request = *m_pTableRequest;
    request.m_nFlags = TableListFlags(*this);
    request.m_nCode = CodeByKind(kind, Wire::kRefreshTables, Wire::kRefreshTables2, Wire::kRefreshTables3);
    request.m_nClientID = m_nClientID;
    request.m_nTerminalID = m_nTerminalID;
    // Without this the list of the previous request would still be in the block and go out again
    // in front of the new one.
    request.m_tableBlock.RemoveAll();
    request.m_tableBlock.Append(list);
    if (Execute(request, reply) != 0)
        return -99;
    // Taken over only after a completed exchange, so a failed one leaves the last known session id
    // in place.
    m_nSessionID = reply.m_nSessionID;
    return static_cast<int32_t>(reply.m_nResult);
}

// Asks for updates without naming tables: the table block is emptied and stays empty. The
// reference in the reply is kept in m_nUpdateRef, and a reply without data also resets
// m_nBigUpdate.
int CGatewayClient::RefreshChained(int32_t connection, CReply& reply)
{
    (void)connection;
    CRequest& request = *m_pTableRequest;
    request.m_nFlags = TableListFlags(*this);
    request.m_nCode = Wire::kChainedRefresh;
    request.m_tableBlock.RemoveAll();
    if (Execute(request, reply) != 0)
        return -99;
    m_nSessionID = reply.m_nSessionID;
    m_nUpdateRef = reply.m_nUpdateRef;
    if (reply.m_data.GetSize() == 0 && m_pSession)
        m_pSession->m_nBigUpdate = 0;
    return static_cast<int32_t>(reply.m_nResult);
}

// Uses a request of its own, so nothing is left over from a refresh and the block needs no
// clearing. The data of the reply is dropped and only its result is returned.
int CGatewayClient::CloseTables(int32_t connection, const QByteArray& list, int kind)
{
    (void)connection;
    CRequest request(*this);
    request.m_nFlags = TableListFlags(*this);
    request.m_nCode = CodeByKind(kind, Wire::kCloseTables, Wire::kCloseTables2, Wire::kCloseTables3);
    request.m_tableBlock.Append(list);
    CReply reply;
    if (Execute(request, reply) != 0)
        return -99;
    return static_cast<int32_t>(reply.m_nResult);
}

// --- The list -----------------------------------------------------------------------------

int CGatewayClient::InitAllTables()
{
    // Runs before the session check, so the release happens even when there is no session to fill.
    ReleaseAllTables();
    CRequestSocket* s = m_pSession;
    if (!s)
        return 1;
    const CMicexIface& broker = s->m_brokerIface;
    // Needed before the loop, which reads ordersInBackground from the settings taken here.
    TakeTableSettings();

    // The replicas are bound on the user interface thread; this side makes
    // the entries of the tables the broker-server description holds.
    auto bindings = std::make_shared<std::vector<CRequestSocket::ReplicaBinding>>();
    std::vector<std::unique_ptr<TABLEHANDLE>> entries;
    for (const StandardEntry& table : StandardEntries()) {
        CRequestSocket::ReplicaBinding binding;
        binding.tableId = table.id;
        // A binding is recorded for every standard table, also for one the description lacks, so
        // the user interface thread sees the whole set. Only the listed ones go on to get an
        // entry.
        binding.listed = broker.FindTableById(table.id) != nullptr;
        binding.name = GetTableNameById(table.id);
        bindings->push_back(binding);
        if (!binding.listed)
            continue;
        CTableBase* replica = s->StandardReplica(table.id);
        if (!replica)
            continue;
        // A negative active or openAtStart in the standard entry means "follow the setting": -1
        // becomes 1 when orders are kept in the background and 0 otherwise, while 0 and 1 are used
        // as they stand.
        const int32_t background = m_tableSettings.ordersInBackground ? 1 : 0;
        std::unique_ptr<TABLEHANDLE> entry(NewTableHandle(
            m_nConnection, replica, table.id, InitialParams(broker, table, m_login.m_strMarketID), kNoTableLimit,
            table.active < 0 ? background : table.active, table.openAtStart < 0 ? background : table.openAtStart,
            table.flagR, table.refresh));
        entry->reference = static_cast<int32_t>(replica->m_nListId);
        entries.push_back(std::move(entry));
    }
    if (TraceLock())
        LogTrace(QStringLiteral("**W1** InitAllTables"));

    // The closure carries the slot number and the run instead of the session pointer. The session
    // is looked up again on the user interface thread, and a closure that arrives after the slot
    // has begun another run does nothing.
    const int slot = s->m_nSlot;
    const int run = m_nRun;
    const bool bound = CallOnUiThread(
        GetSessionHost(),
        [slot, run, bindings] {
            CRequestSocket* session = GetSlot(slot);
            if (session && session->m_nRun.load() == run)
                session->BindStandardReplicas(*bindings);
        },
        m_pInterrupt, m_pClock ? *m_pClock : SystemClock());
    // On a stop the new entries are freed without being listed. If the call failed for another
    // reason, the tables are still listed, with whatever fields and cache flag the bindings hold.
    if (!bound && Stopping())
        return 1;

    // Taken only after the user interface thread has answered, so the lock is never held while
    // waiting for it.
    CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Write);
    for (auto& entry : entries) {
        // Matched by id because the positions differ: with the second of three tables unlisted,
        // the third binding belongs to the second entry.
        for (const auto& binding : *bindings) {
            if (binding.tableId == entry->tableId) {
                entry->fields = binding.fields;
                entry->cache = binding.cache;
            }
        }
        s->m_openTables.push_back(std::move(entry));
    }
    return 1;
}

// Moves settings left by another thread into the worker's own copy. The swap leaves the pending
// slot empty, so one change is taken once, and with nothing pending the earlier settings stay in
// force.
void CGatewayClient::TakeTableSettings()
{
    CRequestSocket* s = m_pSession;
    if (!s)
        return;
    std::optional<SlotTableSettings> settings;
    {
        std::lock_guard guard(s->m_tableChangesLock);
        settings.swap(s->m_pendingTableSettings);
    }
    if (settings)
        m_tableSettings = std::move(*settings);
}

// Expects a session: RefreshAllTables checks for one before the call. Changes are queued under
// their own lock, which is released before the table list is locked, so the two are never held
// together here.
void CGatewayClient::ApplyTableChanges()
{
    CRequestSocket* s = m_pSession;
    std::deque<TableHandleChange> changes;
    std::optional<SlotTableSettings> settings;
    {
        // Taken together: a table reopened after a setting changed opens
        // with the new setting.
        std::lock_guard guard(s->m_tableChangesLock);
        changes.swap(s->m_tableChanges);
        settings.swap(s->m_pendingTableSettings);
    }
    if (settings)
        m_tableSettings = std::move(*settings);
    if (changes.empty())
        return;
    CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Write);
    // Applied in the order they were queued, so for one entry the later change wins.
    for (TableHandleChange& change : changes) {
        if (change.kind == TableHandleChange::AddEntry) {
            // A table that is already listed is not added twice. The spare entry stays with the
            // change and is freed with the queue.
            if (change.entry && !FindEntry(s->m_openTables, change.entry->tableId, change.entry->params))
                s->m_openTables.push_back(std::move(change.entry));
            continue;
        }
        // For an order book change.params is the key that finds the entry; for other tables the
        // lookup ignores it. A change for a table that is not listed is skipped.
        TABLEHANDLE* entry = FindEntry(s->m_openTables, change.tableId, change.params);
        if (!entry)
            continue;
        // -1 means that the change leaves the row limit alone.
        if (change.maxSize != -1)
            entry->maxSize = change.maxSize;
        if (change.hasFields)
            entry->fields = change.fields;
        if (change.kind == TableHandleChange::Activate) {
            // Only the flag changes here. The walk in RefreshAllTables then opens or closes the
            // table to match it.
            entry->active = change.active;
        } else {
            // Both flags are needed for an open table: active 0 makes the coming walk close it,
            // and reopen 1 makes the same walk open it again with the new text. OpenEntry then
            // sets active back to 1 and reopen to 0.
            entry->active = 0;
            entry->reopen = 1;
            entry->params = change.params;
        }
    }
}

// Returns how many entries were added. They are only listed here; a later RefreshAllTables opens
// them, because they start as active.
int CGatewayClient::OpenPendingOrderbooks()
{
    CRequestSocket* s = m_pSession;
    if (!s)
        return 0;
    // The requests are taken out first: the charts append under this lock
    // on the user interface thread, which is about to be asked for the
    // replicas, so the lock is not held across that.
    std::deque<std::unique_ptr<CParams>> requests;
    {
        std::lock_guard pending(s->m_pendingOrderbooksLock);
        requests.swap(s->m_pendingOrderbooks);
    }
    int added = 0;
    for (auto& request : requests) {
        if (Stopping())
            break;
        // Each new entry is listed before the next request is looked up, so two requests for one
        // security in the same batch also give a single order book.
        if (FindEntry(s->m_openTables, kOrderbookId, request->m_sParams))
            continue;   // the security has its order book already
        struct Made {
            CTableBase* replica = nullptr;
            int32_t reference = 0;
        };
        auto made = std::make_shared<Made>();
        const int slot = s->m_nSlot;
        const int run = m_nRun;
        // The closure gets its own copy of the parameters, so it does not depend on the request in
        // this thread's queue.
        CParams params = *request;
        const bool done = CallOnUiThread(
            GetSessionHost(),
            [slot, run, params, made] {
                CRequestSocket* session = GetSlot(slot);
                if (!session || session->m_nRun.load() != run)
                    return;
                if (CTableBase* replica = session->CreateOrderbookReplica(params)) {
                    made->replica = replica;
                    made->reference = static_cast<int32_t>(replica->m_nListId);
                }
            },
            m_pInterrupt, m_pClock ? *m_pClock : SystemClock());
        if (!done || !made->replica)
            continue;
        std::unique_ptr<TABLEHANDLE> entry(NewTableHandle(m_nConnection, made->replica, kOrderbookId,
                                                          request->m_sParams, kNoTableLimit, 1, 0, 1, 0));
        entry->reference = made->reference;
        // The lock lasts to the end of this iteration, so it is free again before the next request
        // asks the user interface thread for a replica.
        CReadWriteLockGuard guard(s->m_openTablesLock, CReadWriteLockGuard::Write);
        s->m_openTables.push_back(std::move(entry));
        ++added;
    }
    return added;
}

// --- One round ---------------------------------------------------------------------------

bool CGatewayClient::WaitForOpenBlocks()
{
    CRequestSocket* s = m_pSession;
    IClock& clock = m_pClock ? *m_pClock : SystemClock();
    // OpenEntry raises the count before posting a block. The event only wakes the wait; the count
    // decides when it is over, so a leftover signal just leads to another look.
    while (s->m_nOpenBlocksInFlight.load() > 0) {
        if (Stopping())
            return false;
        CEvent* events[2] = {&s->m_blockApplied, m_pInterrupt};
        // 1 is the index of the interrupt event, which is in the array only when there is one.
        // After any other result the count and the stop request are checked again.
        if (clock.Wait(events, m_pInterrupt ? 2 : 1, kOpenBlockWaitMs) == 1) {
            m_pInterrupt->Set();   // left signalled for the worker's own waits
            return false;
        }
    }
    return !Stopping();
}

// Returns 1 when the table was opened, 0 when it was not but the round can go on, and -99 when the
// exchange failed, which ends the round.
int CGatewayClient::OpenEntry(TABLEHANDLE& entry, int firstPass)
{
    (void)firstPass;
    CRequestSocket* s = m_pSession;
    if (!s->m_brokerIface.FindTable(entry.tableName))
        return 0;   // not described: tried again in the next round

    // The defaults for a table without a cache: the replica is emptied first and holds no rows.
    // They also stay in force if the prepare message cannot be posted.
    int clearFirst = 1;
    int rowsHeld = 0;
    if (entry.cache) {
        // The user interface thread loads the cache file into the replica
        // and says which rows to ask for.
        auto result = std::make_shared<CTablePrepareResult>();
        auto payload = std::make_unique<CTablePreparePayload>(m_nRun);
        payload->m_nEntryUid = entry.uid;
        payload->m_nReference = entry.reference;
        payload->m_nTableId = entry.tableId;
        payload->m_strTableName = entry.tableName;
        payload->m_strParams = entry.params;
        payload->m_result = result;
        if (s->PostMessage(WM_SLOT_TABLEPREPARE, entry.uid, std::move(payload))) {
            IClock& clock = m_pClock ? *m_pClock : SystemClock();
            for (;;) {
                CEvent* events[2] = {&s->m_handshake[1], m_pInterrupt};
                // There is no time limit, so the handshake or the interrupt has to end this wait.
                // After the interrupt the entry's flags are unchanged.
                if (clock.Wait(events, m_pInterrupt ? 2 : 1, -1) != 0) {
                    if (m_pInterrupt)
                        m_pInterrupt->Set();
                    return 0;
                }
                std::lock_guard guard(result->lock);
                if (result->done)
                    break;   // else a handshake of an earlier table, left over
            }
            // The guard inside the loop ended with the break, so the lock is taken again to read
            // the answer.
            std::lock_guard guard(result->lock);
            clearFirst = result->clearFirst;
            rowsHeld = result->rowsHeld;
            CReadWriteLockGuard write(s->m_openTablesLock, CReadWriteLockGuard::Write);
            entry.params = result->params;
        }
    }

    OpenOptions options;
    options.fields = entry.fields;
    options.filter1 = entry.filter1;
    options.filter2 = entry.filter2;
    options.ticker = entry.ticker;
    options.period = entry.period;
    options.startId = entry.startId;
    options.endId = entry.endId;
    options.startTime = entry.startTime;
    options.endTime = entry.endTime;
    if (entry.tableId == kHistoryId || entry.tableId == kHistoryDailyId) {
        options.sendDepth = true;
        // A depth of 1 or more in the entry wins. With depth 0, table 32 takes the general depth
        // from the settings and table 33 the daily one.
        options.depth = entry.depth >= 1                ? entry.depth
                        : entry.tableId == kHistoryId ? m_tableSettings.depth
                                                      : m_tableSettings.dailyDepth;
    }
    options.maxSize = entry.maxSize;

    auto payload = std::make_unique<CTableDataPayload>(m_nRun);
    payload->m_passTick = s->m_nLastPassTick.load();
    // One copy serves both the request and the message, so the data reaches the replica with
    // exactly the text it was asked for with.
    const QString params = entry.params;
    const int result = OpenTable(m_nConnection, entry.tableName, params, options, entry.reference, kCapabilities,
                                 payload->m_block, kTableKind);
    // Nothing in the entry is switched off here, so an entry that was due to open is still due in
    // a later round.
    if (payload->m_block.GetSize() == 0 || result == -99)
        return -99;

    // A refusal by the gateway, unlike a failed exchange, switches the entry off. With active and
    // reopen both 0 it is not asked for again until a queued change sets one of them, or a first
    // pass opens it at start.
    if (result < 0) {
        if (entry.tableId != kOrderbookId && TraceTrans()) {
            QString text;
            const CDataArray& block = payload->m_block;
            // The first 4 bytes are the length that OpenTable put in front, so the message begins
            // after them.
            if (block.GetSize() > 4)
                AssignCp1251(text, block.GetData() + 4, block.GetSize() - 4);
            LogSlot(s->m_nSlot,
                    QStringLiteral("**Error** Open Table %1 failed: code=%2, %3").arg(entry.tableName).arg(result).arg(text));
        }
        entry.lastOpenOk = 0;
        CReadWriteLockGuard write(s->m_openTablesLock, CReadWriteLockGuard::Write);
        entry.active = 0;
        entry.reopen = 0;
        return 0;
    }

    payload->m_nReference = entry.reference;
    payload->m_nTableId = entry.tableId;
    payload->m_nEntryUid = entry.uid;
    payload->m_strTableName = entry.tableName;
    payload->m_strParams = params;
    payload->m_nServerHandle = result;
    payload->m_nRowsHeld = rowsHeld;
    const CDataArray& block = payload->m_block;
    // Offset 8 of the block is offset 4 of the reply; a shorter block counts as 0 rows. The mask
    // keeps the low 30 bits of the sum: a word of 0x80000005 with 10 rows held gives 15. This has
    // to be worked out before the payload is moved into the message, because block refers into it.
    // The number is used only for the trace.
    const uint32_t countWord = block.GetSize() >= 12 ? Wire::LoadUInt32(block.GetData() + 8) : 0;
    const int rows = static_cast<int>((countWord + static_cast<uint32_t>(rowsHeld)) & 0x3FFFFFFFu);
    {
        CReadWriteLockGuard write(s->m_openTablesLock, CReadWriteLockGuard::Write);
        entry.opened = 1;
        entry.serverHandle = result;
        entry.active = 1;
        entry.reopen = 0;
    }
    entry.lastOpenOk = 1;
    // Raised before posting, because the handler may run at once on the other thread and must find
    // its block already counted. If the post fails no handler will lower the count, so it is taken
    // back here; otherwise WaitForOpenBlocks would wait until the stop.
    ++s->m_nOpenBlocksInFlight;
    if (!s->PostMessage(clearFirst ? WM_SLOT_TABLEDATA : WM_SLOT_TABLEDATA_APPEND, 0, std::move(payload)))
        --s->m_nOpenBlocksInFlight;
    if (TraceTrans()) {
        if (entry.tableId == kOrderbookId)
            LogSlot(s->m_nSlot, QStringLiteral("Table ORDERBOOK('%1') opened: TableID=%2, Ref=%3, rows=%4")
                                    .arg(params)
                                    .arg(result)
                                    .arg(static_cast<uint32_t>(entry.reference))
                                    .arg(rows));
        else
            LogSlot(s->m_nSlot, QStringLiteral("Table %1 opened: TableID=%2, Ref=%3, rows=%4")
                                    .arg(entry.tableName)
                                    .arg(result)
                                    .arg(static_cast<uint32_t>(entry.reference))
                                    .arg(rows));
    }
    return 1;
}

// A null list selects the chained request. The reply travels inside the payload, so the user
// interface thread becomes its owner; on a negative result nothing is posted and the payload is
// freed here.
int CGatewayClient::SendRefresh(const QByteArray* list, int64_t roundStartNs)
{
    CRequestSocket* s = m_pSession;
    auto payload = std::make_unique<CRefreshPayload>(m_nRun);
    payload->m_reply = std::make_unique<CReply>();
    payload->m_nRoundStartNs = roundStartNs;
    payload->m_passTick = s->m_nLastPassTick.load();
    const int result = list ? RefreshTables(m_nConnection, *list, *payload->m_reply, kTableKind)
                            : RefreshChained(m_nConnection, *payload->m_reply);
    if (result < 0)
        return result;
    // Counted before posting and taken back on failure, for the same reason as the first blocks in
    // OpenEntry.
    ++s->m_nRefreshInFlight;
    if (!s->PostMessage(WM_SLOT_REFRESHDATA, 0, std::move(payload)))
        --s->m_nRefreshInFlight;
    return 0;
}

int CGatewayClient::RefreshAllTables(int firstPass)
{
    CRequestSocket* s = m_pSession;
    if (!s)
        return 0;
    // Comes before the walk, so changes queued until now take effect in this round.
    ApplyTableChanges();
    const int64_t roundStart = SteadyNs();
    s->m_nLastPassTick = static_cast<uint32_t>((m_pClock ? *m_pClock : SystemClock()).NowMs());
    if (s->IsCurrentSlot())
        s->SetRequestIcon(s->m_bStarting ? 4 : 2);
    if (TraceLock())
        LogTrace(QStringLiteral("**R1** RefreshAllTables"));

    const bool chained = m_login.m_bChainedUpdates != 0;
    const bool downloadMode = s->m_bDownloadMode.load() != 0;
    // Each list starts as a single zero byte, its table count. The last list in the vector always
    // has room for one more table.
    std::vector<QByteArray> lists(1, QByteArray(1, '\0'));
    int counted = 0;
    // Only this thread adds or removes entries, so the walk needs no lock;
    // the changes it makes to an entry take the write lock.
    for (size_t i = 0; i < s->m_openTables.size(); ++i) {
        TABLEHANDLE& entry = *s->m_openTables[i];
        // Checked before every entry, so the first block of one table has been applied before the
        // next one is opened.
        if (Stopping() || !WaitForOpenBlocks())
            return 0;
        if (downloadMode && entry.tableId != kUpdateInfoId && entry.tableId != kUpdateDataId)
            continue;
        // Taken before the table is closed or opened below. A table opened in this round has just
        // been sent its first block, so its refreshes start with the next round.
        const bool keptOpen = entry.opened && entry.active;
        // The result of the close is not looked at: the entry counts as closed either way, which
        // lets the next step open it again.
        if (entry.opened && !entry.active) {
            CloseTable(m_nConnection, entry.serverHandle, kTableKind);
            CReadWriteLockGuard write(s->m_openTablesLock, CReadWriteLockGuard::Write);
            entry.opened = 0;
        }
        if (!entry.opened && ((entry.openAtStart && firstPass) || entry.active || entry.reopen)) {
            if (OpenEntry(entry, firstPass) == -99)
                return -99;
            if (Stopping())
                return 0;
        }
        if (keptOpen && entry.refresh) {
            // In chained mode the count only shows that there is something to refresh, since that
            // request names no tables.
            ++counted;
            if (chained)
                continue;
            QByteArray& list = lists.back();
            Wire::AppendInt32(list, entry.serverHandle);
            // The tag: the low half of the replica's address, which the
            // gateway sends back nowhere.
            Wire::AppendInt32(list, static_cast<int32_t>(reinterpret_cast<quintptr>(entry.replica)));
            // The count goes through uint8_t because char may be signed, and a count above 127
            // would otherwise read as negative. Two tables make a list of 1 + 2 * 8 = 17 bytes
            // with a first byte of 2.
            list[0] = static_cast<char>(static_cast<uint8_t>(list[0]) + 1);
            // A full list is followed at once by an empty one. If no further table comes, that one
            // keeps its count of 0 and the sending loop skips it.
            if (static_cast<uint8_t>(list[0]) == kMaxTablesPerList)
                lists.emplace_back(1, '\0');
        }
    }
    if (counted == 0)
        return 0;
    if (chained)
        return SendRefresh(nullptr, roundStart);
    for (const QByteArray& list : lists) {
        if (static_cast<uint8_t>(list[0]) == 0)
            continue;
        // The first failure ends the round: later lists are not sent, while replies already posted
        // are still on their way to the user interface thread.
        if (const int result = SendRefresh(&list, roundStart); result < 0)
            return result;
    }
    return 0;
}
