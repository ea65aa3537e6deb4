// The user interface side of the worker's messages: applying first blocks
// and refresh replies to the replicas, the cache handshake, the restoring of
// a slot once all its tables are open, and the status line and icons that
// follow.
#include "session/SlotMessageHandler.h"

#include "core/EventList.h"
#include "core/LogTrace.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/RequestSocket.h"
#include "session/Login.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "session/WireFormat.h"

#include <QHash>

#include <chrono>
#include <exception>

// Both counters are static, so slots that connect at the same time step one shared animation. They
// only grow; the remainder by 4 picks the picture.
std::atomic<int> CRequestSocket::s_nConnectingIcon{0};
std::atomic<int> CRequestSocket::s_nReconnectingIcon{0};

namespace {

constexpr int32_t kOrdersId = 4;
constexpr int32_t kSysTimeId = 18;
constexpr int32_t kUpdateDataId = 721;
constexpr int kBigBlockRows = 200;

// The switch is tested inside, so the caller has already built the text by then. Avoid costly
// formatting in the arguments on frequent paths.
void Trace(int slot, const QString& text)
{
    if (TraceTrans())
        LogSlot(slot, text);
}

// The steady clock does not jump when the system time is set. A round start handed to
// ParseGroupTables_ must come from this clock too, or the difference means nothing.
int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Membership alone does not make an update big: ParseGroupTables_ also requires kBigBlockRows rows
// for these tables.
bool IsBigUpdateTable(int32_t tableId)
{
    switch (tableId) {
    case 4: case 5: case 6: case 32: case 33:
        return true;
    default:
        return false;
    }
}

// Binds the replica to the table description the worker opened it by.
void BindForOpen(CRequestSocket& s, CTableBase& replica, const QString& tableName, const QString& params)
{
    replica.SetSession(&s);
    replica.m_nClientId = s.m_nClientID;
    replica.m_nIfaceMode = 2;
    replica.m_pExchangeIface = &s.m_exchangeIface;
    replica.m_pBrokerIface = &s.m_brokerIface;
    replica.m_strTableName = tableName;
    replica.m_strParams = params;
    // When the interface has no table of that name, the description members keep what they held.
    // If m_pTable is then null, ApplyTableBlock skips the rows and ParseGroupTables_ treats the
    // block as failed.
    if (const CMicexMessage* table = s.m_brokerIface.FindTable(tableName)) {
        replica.m_pIface = &s.m_brokerIface;
        replica.m_pTable = table;
        replica.m_nTableCode = table->m_nTableCode;
        replica.m_bAttribute0 = table->m_bAttribute0;
        replica.m_bPositional = table->m_bAttribute1;
        replica.m_bClearAllowed = table->m_bAttribute2;
    }
    replica.m_nSessionNo = s.m_nBaseSessionID;
}

} // namespace

// --- First blocks ----------------------------------------------------------------------------

namespace {

// A table's first block (its 32-bit byte count, then the block) into the
// replica, which automation then hears of as opened.
void ApplyTableBlock(CRequestSocket& s, CTableBase& replica, const CDataArray& block, int clearFirst)
{
    const qsizetype size = block.GetSize();
    // An array too short for the count field is treated like an empty table, so nothing is read
    // past its end.
    const int32_t count = size >= 4 ? Wire::LoadInt32(block.GetData()) : 0;
    // An empty block is not parsed and leaves m_bFirstBlock set, so a later block through
    // OnTableOpenedData3 still replaces the rows.
    if (count != 0 && replica.m_pTable) {
        // The count comes from the wire: the block ends where the array does.
        const char* cursor = block.GetData() + 4;
        // For an array of 104 bytes, a count of 100 ends at byte 104. A count of 500 is cut to the
        // 100 bytes present, and a negative one gives an empty range.
        const char* end = cursor + std::clamp<qsizetype>(count, 0, size - 4);
        replica.ParseData(cursor, end, clearFirst);
        replica.m_bFirstBlock = 0;
    }
    // Sent for an empty table as well: it is open even though it has no rows.
    s.NotifyTableOpened(replica);
}

// Returns true once there is a payload, even if no replica has the reference any more. The result
// says that the message was usable, not that rows were applied. The replica is bound before
// parsing because ApplyTableBlock needs its table description.
bool ApplyFirstBlock(CRequestSocket& s, CTableDataPayload* payload, int clearFirst)
{
    if (!payload)
        return false;
    ++s.m_nBlocksAtOpening;
    if (CTableBase* replica = s.FindReplicaByReference(payload->m_nReference)) {
        BindForOpen(s, *replica, payload->m_strTableName, payload->m_strParams);
        ApplyTableBlock(s, *replica, payload->m_block, clearFirst);
    }
    if (ISessionHost* host = GetSessionHost())
        host->UpdateTableStats(1);
    return true;
}

// The sender fills a kept buffer again once it is empty.
void Release(CBlockPayload* payload)
{
    // The array is emptied, not freed: the sender holds on to the buffer and watches for it to
    // become empty. Call this only when parsing is over, since the rows are read directly from it.
    if (payload && payload->m_block)
        payload->m_block->RemoveAll();
}

} // namespace

// ParseGroupTables_ calls this after each block it hands to a replica. First blocks do not come
// through here; for them the dispatcher updates the clock itself under WM_SLOT_TABLEDATA.
void CRequestSocket::OnTableUpdated(CTableBase& replica)
{
    // The system time table keeps the slot's clock: its value, taken with
    // the time the pass took, gives the offset to the local clock.
    if (replica.m_nTableCode == kSysTimeId)
        UpdateServerTimeOffset();
}

// Passes 1, so the rows of an earlier opening are replaced by this block.
bool CRequestSocket::OnTableOpenedData(CTableDataPayload* payload)
{
    return ApplyFirstBlock(*this, payload, 1);
}

// Passes 0: the block adds to the rows the replica already has, such as those of a preceding block
// or of the cache.
bool CRequestSocket::OnTableOpenedData2(CTableDataPayload* payload)
{
    return ApplyFirstBlock(*this, payload, 0);
}

// This payload carries no table name or parameters, so the replica is not bound again and relies
// on an earlier binding. The buffer is emptied whether or not a replica was found, because the
// sender needs it back in either case.
bool CRequestSocket::OnTableOpenedData3(CBlockPayload* payload)
{
    if (!payload || !payload->m_block)
        return false;
    ++m_nBlocksAtOpening;
    // A replica still waiting for its first block has its rows replaced.
    if (CTableBase* replica = FindReplicaByReference(payload->m_nReference))
        ApplyTableBlock(*this, *replica, *payload->m_block, replica->m_bFirstBlock);
    Release(payload);
    if (ISessionHost* host = GetSessionHost())
        host->UpdateTableStats(1);
    return true;
}

// Gives 0 when there is no block as well as when the blocks were applied, and 1 when parsing
// stopped at a failure. No round start is passed, unlike for WM_SLOT_REFRESHDATA.
int CRequestSocket::OnGroupTablesData(CBlockPayload* payload)
{
    return payload && payload->m_block ? ParseGroupTables_(payload->m_block.get()) : 0;
}

// The buffer is released after the parse, which reads it in place; the result is kept across the
// release.
int CRequestSocket::OnGroupTablesData2(CBlockPayload* payload)
{
    const int result = OnGroupTablesData(payload);
    Release(payload);
    return result;
}

void CRequestSocket::OnTableOpening(int32_t entryUid)
{
    QString name;
    {
        // The name is copied out under the read lock and the lock ends with this block, so the
        // status line is updated without holding up threads that change the list.
        CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
        for (const auto& entry : m_openTables)
            if (entry->uid == entryUid)
                name = entry->tableName;
    }
    // The entry may have left the list since the message was posted; the status line then stays as
    // it is.
    if (name.isEmpty())
        return;
    SetStatusText(QStringLiteral("%1 %2...").arg(LoadResString(2203), name));
    Trace(m_nSlot, QStringLiteral("Table %1: Opening...").arg(name));
}

// --- Cache handshake -------------------------------------------------------------------------

void CRequestSocket::PrepareTableCache(CTablePreparePayload& payload)
{
    // These three values are the answer when no replica has the reference: the parameters as they
    // were sent, rows to be cleared, none held. With a replica, the steps below try the cache file
    // and, if it has rows, ask the server only for what follows them.
    QString params = payload.m_strParams;
    int clearFirst = 1;
    int rows = 0;
    if (CTableBase* replica = FindReplicaByReference(payload.m_nReference)) {
        BindForOpen(*this, *replica, payload.m_strTableName, params);
        const int32_t code = payload.m_nTableId;
        // A failure to build parameters becomes an empty text. For the first call that means the
        // cache is not tried, so the exception does not leave the handler and the worker still
        // gets its answer.
        auto build = [&](const CParamValue& a, const CParamValue& b) {
            try {
                return m_brokerIface.BuildTableParams(code, a, b);
            } catch (const CException&) {
                return QString();
            }
        };
        const QString first = build(int64_t(replica->GetCount()), {});
        replica->m_strParams = first;
        if (!first.isEmpty()) {
            NotifyDataLoaded(3, code);
            // Emptied before the file is read, so cached rows do not come on top of rows held from
            // an earlier opening.
            EmptyReplica(*replica);
            replica->LoadCacheFile();
            if (replica->GetCount() > 0) {
                Trace(m_nSlot, QStringLiteral("Table %1 loaded: SessionID=%2, rows=%3")
                                   .arg(payload.m_strTableName)
                                   .arg(replica->m_nSessionNo)
                                   .arg(replica->GetCount()));
                // The parameters tell the server where the cached rows end. With m_bUseLastRowID
                // they name the last cached number and side; otherwise they give the row count, so
                // 500 cached rows pass 500. The flag arrives with a complete login, which must
                // therefore have been applied before this runs.
                replica->m_strParams = m_bUseLastRowID
                                           ? build(replica->LastCachedNumber(), replica->LastCachedSide())
                                           : build(int64_t(replica->GetCount()), {});
                if (replica->View())
                    replica->RefreshView(true, false);
                NotifyDataLoaded(0, code);
                // The worker must not have the rows cleared now: the reply holds only what comes
                // after the cached ones, and clearing would lose them.
                clearFirst = 0;
            } else {
                // Nothing cached yet (a first start, or a file of another
                // session): the open that follows asks for the whole table,
                // and nothing has failed.
                Trace(m_nSlot, QStringLiteral("Table %1 has no cached rows: it is loaded whole").arg(payload.m_strTableName));
                EmptyReplica(*replica);
                replica->m_strParams = first;
            }
        }
        params = replica->m_strParams;
        rows = int(replica->GetCount());
    }
    if (payload.m_result) {
        // Parameters, flag and row count are set under one lock with done, so a reader that sees
        // done has the matching values. The dispatcher sets the handshake event only after this
        // method returns.
        std::lock_guard guard(payload.m_result->lock);
        payload.m_result->params = params;
        payload.m_result->clearFirst = clearFirst;
        payload.m_result->rowsHeld = rows;
        payload.m_result->done = true;
    }
}

// --- Refresh replies -----------------------------------------------------------------------------

int CRequestSocket::ParseGroupTables_(const CDataArray* data, int64_t roundStartNs)
{
    // The data starts with a 32-bit number of blocks. Each block begins with a 32-bit reference
    // and a 32-bit word holding its row count, followed by the rows. Blocks are applied in order
    // until one is unknown or fails. The result is 1 after a failed block or an exception; an
    // unknown reference ends the loop but leaves it 0.
    int result = 0;
    int updated = 0;
    int ordersBlocks = 0;
    // The outcome of each block for its entry, recorded under the lock at the end.
    std::vector<std::pair<int32_t, int32_t>> outcomes;
    try {
        if (data && data->GetSize() > 0) {
            // Which replica each reference names: the first entry that has it.
            struct Target {
                CTableBase* replica = nullptr;
                int32_t tableId = 0;
            };
            // Looked up once for the whole reply, so the list lock is not held while rows are
            // parsed. If several entries have one reference, the rows go to the replica of the
            // first that has one.
            QHash<int32_t, Target> targets;
            {
                CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
                for (const auto& entry : m_openTables)
                    if (entry->replica && !targets.contains(entry->reference))
                        targets.insert(entry->reference, Target{entry->replica, entry->tableId});
            }
            const char* cursor = data->GetData();
            const char* const end = cursor + data->GetSize();
            const int32_t blocks = end - cursor >= 4 ? Wire::LoadInt32(cursor) : 0;
            cursor += std::min<qsizetype>(4, end - cursor);
            // The announced number is not relied on alone: a block needs at least the 8 bytes of
            // its reference and row word. The loop has no step of its own; ParseData must move the
            // cursor past the block it reads.
            for (int32_t i = 0; i < blocks && end - cursor >= 8; ++i) {
                const int32_t reference = Wire::LoadInt32(cursor);
                const auto it = targets.constFind(reference);
                if (it == targets.constEnd())
                    break;   // the block cannot be stepped over: the rest stays unapplied
                const Target target = it.value();
                // The two top bits are not part of the row count and are masked off: 0x800000C8
                // gives 200 rows.
                const uint32_t rows = Wire::LoadUInt32(cursor + 4) & 0x3FFFFFFFu;
                target.replica->m_nLastBlockRows[0] = static_cast<int32_t>(rows);
                // An orders block of 200 rows counts and one of 199 does not, while the table
                // kUpdateDataId counts at any size. The dispatcher looks at this counter after a
                // refresh and signals the worker.
                if ((IsBigUpdateTable(target.tableId) && rows >= kBigBlockRows) || target.tableId == kUpdateDataId)
                    ++m_nBigUpdate;
                if (target.tableId == kOrdersId)
                    ++ordersBlocks;
                const bool applied = target.replica->m_pTable && target.replica->ParseData(cursor, end, 0);
                // Noted before the failure check below, so the block that stops the loop is
                // recorded with 0 for its entry.
                outcomes.emplace_back(reference, applied ? 1 : 0);
                OnTableUpdated(*target.replica);
                // After a failed parse the cursor cannot be relied on to stand at the next block,
                // so the remaining blocks are left alone.
                if (!applied) {
                    result = 1;
                    break;
                }
                ++updated;
            }
            // Done once after the loop, so several order blocks in one reply cost one merge for
            // each order book, and the merge sees the rows of them all.
            if (ordersBlocks > 0)
                for (const auto& book : m_orderbooks)
                    book->MergeOwnOrders();
        }
    } catch (...) {
        Trace(m_nSlot, QStringLiteral("**Error** ParseGroupTables_: Unknown Exception occurred"));
        return 1;
    }
    if (!outcomes.empty()) {
        CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
        // Entries that share the reference all get the outcome, although only one replica received
        // the rows. If a reference came twice, the later outcome stands.
        for (const auto& [reference, ok] : outcomes)
            for (const auto& entry : m_openTables)
                if (entry->reference == reference)
                    entry->lastOpenOk = ok;
    }
    SetDefaultTradeAccount();
    ISessionHost* host = GetSessionHost();
    // The steps from here on also run for a reply without blocks, but the table statistics are
    // touched only when something was applied.
    if (updated > 0 && host)
        host->UpdateTableStats(0);
    UpdateProgress(8, updated, roundStartNs);
    CheckNewMessages();
    RunAutoExportsOnce();
    return result;
}

// --- Progress and status ---------------------------------------------------------------------

void CRequestSocket::UpdateProgress(int code, int updatedTables, int64_t roundStartNs)
{
    // Codes 1 and 5 are posted by OnAllTablesOpened, and 8 comes from ParseGroupTables_ after each
    // refresh. Other codes return without touching the status line.
    int textId = 0;
    int icon = 0;
    switch (code) {
    case 1:
        textId = 2209;
        icon = 2;
        break;
    case 5:
        textId = 2200;
        icon = 3;
        break;
    case 8:
        // A reply handled while the slot is not ready must not overwrite the text that describes
        // its present state, such as reconnecting.
        if (m_nState.load() != SS_READY)
            return;
        textId = 2200;
        icon = 3;
        // The indicator is shared by the slots, so only the current one may change it. 3 is shown
        // when the round updated a table and 5 when it brought nothing.
        if (IsCurrentSlot())
            SetRequestIcon(updatedTables > 0 ? 3 : 5);
        if (roundStartNs > 0) {
            // Nanoseconds to milliseconds: 25000000 becomes 25.0. A start of 0 means that no round
            // was timed, and the previous response time stays.
            m_dResponseTime = double(SteadyNs() - roundStartNs) / 1e6;
            ShowResponseTime();
        }
        UpdateServerTime();
        m_bStarting = 0;
        break;
    default:
        return;
    }
    // With both refresh modes off, the picture becomes 0 whatever the code chose; the text is
    // still shown.
    if (!m_bFastRefresh && !m_bSlowRefresh)
        icon = 0;
    SetStatusText(LoadResString(textId));
    if (IsCurrentSlot())
        SetRefreshState(icon);
}

void CRequestSocket::OnReconnecting()
{
    SetStatusText(LoadResString(2215));
    // Runs through pictures 5 to 8. The counter moves only when this slot is the current one,
    // unlike the connecting icon, which steps for each message.
    if (IsCurrentSlot())
        SetRefreshState(5 + s_nReconnectingIcon.fetch_add(1) % 4);
}

// --- All tables opened --------------------------------------------------------------------------

void CRequestSocket::OnAllTablesOpened()
{
    ISessionHost* host = GetSessionHost();
    // The slot becomes current before its windows are opened. Everything below down to m_bRestored
    // belongs to rebuilding its stored workspace.
    if (host)
        host->SetCurrentSlot(m_nSlot);
    // Kept aside because opening the windows may change the current security; both values are put
    // back after the last window.
    const QString board = m_strCurrentBoardID;
    const QString code = m_strCurrentSecCode;

    CProfile* profile = AppProfile();
    const CMicexMessages& tables = m_brokerIface.GetTables();
    for (qsizetype i = 0; i < tables.GetCount(); ++i) {
        const CMicexMessage* table = tables.GetAt(i);
        if (!table)
            continue;
        const QString name = table->m_strName;
        // Order books have a restore method of their own, so the general path below, which opens
        // one window for each table, must not handle them as well.
        if (name == QLatin1String("ORDERBOOK")) {
            RestoreOrderbookWindows();
            continue;
        }
        const QString key = GetStartDocumentKey(name, QString(), QString());
        auto read = [&](const char* value, int fallback) {
            return profile ? profile->GetProfileInt(key, QString::fromLatin1(value), fallback) : fallback;
        };
        // Each default leans on the value before it. With nothing stored, SECURITIES gets visible
        // 1 and closed 0 and is opened, while another table gets 0 and 1 and is skipped. A stored
        // "Closed" of 0 opens the table even when "Visible" is 0, and the window is then told so.
        const int isVisible = read("IsVisible", name == QLatin1String("SECURITIES") ? 1 : 0);
        const int visible = read("Visible", isVisible);
        const int closed = read("Closed", isVisible == 0 ? 1 : 0);
        const int spaceId = read("SpaceID", 0);
        if (closed != 0)
            continue;
        // The table is activated first, and only a successful activation gets a window. Without a
        // host the activation still takes place, just with no window to follow.
        if (ActivateHandle(table->m_nTableCode, QString(), kNoTableLimit, 1) && host)
            host->OpenTableWindow(m_nSlot, name, visible, spaceId);
    }
    RestorePlotWindows();

    m_strCurrentBoardID = board;
    m_strCurrentSecCode = code;
    m_bRegisterPlayer = m_brokerIface.FindTransactionById(220) != nullptr ? 1 : 0;
    // Posted rather than called, so the progress steps are handled after this method has returned.
    PostMessage(WM_SLOT_PROGRESS, 1);
    PostMessage(WM_SLOT_PROGRESS, 5);

    SetStatusText(LoadResString(2200));
    if (IsCurrentSlot())
        SetRefreshState(3);
    RefreshMainLayout();
    if (host)
        host->RefillSlotCombo();
    // Set only when the windows are back: SaveSettings saves the workspace once this flag is on,
    // and an earlier setting would let a half-restored set of windows replace the stored one.
    m_bRestored = 1;
    Trace(m_nSlot, QStringLiteral("Config restored"));

    int64_t days = 0;
    bool known = true;
    // The password's age counts from its last change, or from the first authorization if no change
    // is known. The division by 86400 turns seconds into whole days. With neither date there is
    // nothing to count from and no notice is sent.
    if (m_nLastPasswordChange > 0)
        days = (m_nServerTime - m_nLastPasswordChange) / 86400;
    else if (m_nFirstAuthorization > 0)
        days = (m_nServerTime - m_nFirstAuthorization) / 86400;
    else
        known = false;
    // With a validity of 90 days and a mark of 10, a password 80 days old gives 0 and the notice
    // goes out with 10 days left; at 79 days the result is 1 and nothing is posted. In mode 0 the
    // notice carries -1 instead of the days.
    if (known && m_nPasswordValidityPeriod - m_nPasswordExpirationMark - days <= 0)
        PostMessage(WM_SLOT_PASSWORDEXPIRY, m_nPasswordExpirationMode == 0 ? -1 : m_nPasswordValidityPeriod - days);
}

// --- What the worker learned ------------------------------------------------------------------------

void CRequestSocket::ApplyLogin(const LoginValues& v)
{
    // The values come in two parts. Those up to the upgrade fields are taken from any login; the
    // rest, including the rights and the client number, only from a complete one.
    m_strRights = v.m_strRights;
    m_strLoginType = v.m_strLoginType;
    m_nServerTime = v.m_nServerTime;
    m_nFirstAuthorization = v.m_nFirstAuthorization;
    m_nLastAuthorization = v.m_nLastAuthorization;
    m_nLastPasswordChange = v.m_nLastPasswordChange;
    m_nMaxInvalidPasswords = v.m_nMaxInvalidPasswords;
    m_nMaxInvalidPasswordsToDisable = v.m_nMaxInvalidPasswordsToDisable;
    m_nUnavailabilityPeriod = v.m_nUnavailabilityPeriod;
    m_nPasswordValidityPeriod = v.m_nPasswordValidityPeriod;
    m_nPasswordExpirationMark = v.m_nPasswordExpirationMark;
    m_nPasswordExpirationMode = v.m_nPasswordExpirationMode;
    m_strSysPublicKey = v.m_strSysPublicKey;
    m_nBaseSessionID = v.m_nBaseSessionID;
    m_nSessionID = v.m_nSessionID;
    m_strMessage = v.m_strMessage;
    m_strDefTrdAccID = v.m_strDefTrdAccID;
    m_strServerName = v.m_strServerName;
    m_strVersion = v.m_strVersion;
    m_strProtocol = v.m_strProtocol;
    // These go through the method that also takes the ping records, so both sources store a value
    // in the same way. The rate is turned into text for this and read back there.
    ApplyServerInfo(QStringLiteral("Description"), v.m_strDescription);
    ApplyServerInfo(QStringLiteral("HomePage"), v.m_strHomePage);
    ApplyServerInfo(QStringLiteral("Feedback"), v.m_strFeedback);
    ApplyServerInfo(QStringLiteral("WebResources"), v.m_strWebResources);
    ApplyServerInfo(QStringLiteral("CategorizationUrl"), v.m_strCategorizationUrl);
    ApplyServerInfo(QStringLiteral("UsdRate"), QString::number(v.m_nUsdRate));
    m_strUpgradeLocation = v.m_strUpgradeLocation;
    m_strUpgradeLogin = v.m_strUpgradeLogin;
    m_strUpgradePassword = v.m_strUpgradePassword;
    m_nUpgradeID = v.m_nUpgradeID;
    m_strUpgradeInfo = v.m_strUpgradeInfo;
    // For an incomplete login the rights, the client number and the logged-in flag keep their
    // earlier values.
    if (!v.m_bComplete)
        return;

    m_bUseLastRowID = v.m_bUseLastRowID;
    m_bPrecisePositions = v.m_bPrecisePositions;
    m_bChainedUpdates = v.m_bChainedUpdates;
    m_bFreePassword = v.m_bFreePassword;
    m_nFirmID = v.m_nFirmID;
    m_strBrokerRef = v.m_strBrokerRef;
    m_strBrokerRefClient = v.m_strBrokerRefClient;
    m_strBrokerRefComment = v.m_strBrokerRefComment;
    m_strBrokerID = v.m_strBrokerID;
    m_strTariffID = v.m_strTariffID;
    m_bEnableSubRef = v.m_bEnableSubRef;
    m_nHighPriceLimit = v.m_nHighPriceLimit;
    m_nLowPriceLimit = v.m_nLowPriceLimit;
    m_nRefreshDelay = v.m_nRefreshDelay;
    m_nOrdersOffset = v.m_nOrdersOffset;
    m_bSubscribed = v.m_bSubscribed;
    m_bMarginTrading = v.m_bMarginTrading;
    m_nMargin = v.m_nMargin;
    m_bUseMarginLevel = v.m_bUseMarginLevel;
    m_nMarginLimit = v.m_nMarginLimit;
    m_nQcLevel = v.m_nQcLevel;
    m_bFilterRPS = v.m_bFilterRPS;
    m_bSubtractCommission = v.m_bSubtractCommission;
    m_nExchangeFeeRate = v.m_nExchangeFeeRate;
    m_bDisableSubtrading = v.m_bDisableSubtrading;
    m_nCategory = v.m_nCategory;
    m_nM1371 = v.m_nM1371;
    m_strBaseCurrCode = v.m_strBaseCurrCode;
    m_nIcebergSupport = v.m_nIcebergSupport;
    m_nIcebergMaxHiddenRatio = v.m_nIcebergMaxHiddenRatio;
    m_dIcebergMinVisibleValue = v.m_dIcebergMinVisibleValue;
    m_strIcebergBoards = v.m_strIcebergBoards;
    m_strClientBoards = v.m_strClientBoards;
    m_strBaseBoards = v.m_strBaseBoards;
    m_strBoardsT0 = v.m_strBoardsT0;
    m_strBoardsT2 = v.m_strBoardsT2;
    m_strSettleCodesT0 = v.m_strSettleCodesT0;
    m_strSettleCodesT2 = v.m_strSettleCodesT2;
    m_strObligationBoards = v.m_strObligationBoards;
    m_strNonMarketBoards = v.m_strNonMarketBoards;
    m_strNonIndexableBoards = v.m_strNonIndexableBoards;
    m_strZeroTime = v.m_strZeroTime;
    m_nZeroTime = v.m_nZeroTime;
    m_nTimeZoneHours = v.m_nTimeZoneHours;
    m_nReconnect2Support = v.m_nReconnect2Support;

    m_bRight2 = v.m_bRight2;
    m_bRight3 = v.m_bRight3;
    m_bRight5 = v.m_bRight5;
    m_bRight7 = v.m_bRight7;
    m_bRight15 = v.m_bRight15;
    m_bRight16 = v.m_bRight16;
    m_bRight17 = v.m_bRight17;
    m_bRight18 = v.m_bRight18;
    m_bRight19 = v.m_bRight19;
    m_bRight20 = v.m_bRight20;
    m_bRight21 = v.m_bRight21;
    m_bRight22 = v.m_bRight22;
    m_bRight25 = v.m_bRight25;
    m_bRight27 = v.m_bRight27;
    m_bRight28 = v.m_bRight28;
    m_bRight29 = v.m_bRight29;
    m_bRight30 = v.m_bRight30;
    m_nMarketId = v.m_nMarketId;
    m_bMicexOrTest = v.m_bMicexOrTest;
    {
        // These members are also read by transaction callers on other threads. Setting them under
        // one lock keeps such a caller from combining the new client number with the old market or
        // rights.
        std::lock_guard guard(m_requestWordsLock);
        m_nClientID = v.m_nClientID;
        m_nTerminalID = v.m_nTerminalID;
        m_strMarketID = v.m_strMarketID;
        m_bRight10 = v.m_bRight10;
        m_bRight11 = v.m_bRight11;
        m_bRight12 = v.m_bRight12;
        m_bRight13 = v.m_bRight13;
    }
    // Logged in once the rights above are the ones the screen reads.
    m_bClosed = 0;
    m_bLoggedIn = 1;
}

// Puts the slot back to having no session after the server turned it down. The firm and client
// numbers get -1, the same value LoadSettings gives them before a login, and the client number is
// again changed under its lock.
void CRequestSocket::ApplyRefusal(const RefusalValues& r)
{
    m_strRefusalMessage = r.m_strMessage;
    m_nBaseSessionID = 0;
    m_nSessionID = 0;
    m_nFirmID = -1;
    {
        std::lock_guard guard(m_requestWordsLock);
        m_nClientID = -1;
    }
    m_strBrokerRef.clear();
    m_strBrokerRefClient.clear();
    m_strBrokerRefComment.clear();
    m_strBrokerID.clear();
    m_bEnableSubRef = 0;
    m_nHighPriceLimit = 0;
    m_nLowPriceLimit = 0;
    m_bLoggedIn = 0;
    // The loop works on addresses, so each listed member must be a plain int. A flag whose state
    // after a refusal is not 0 has to be set separately, as m_bRight7 is right after it.
    for (int* flag : {&m_bRight2, &m_bRight3, &m_bRight5, &m_bRight15, &m_bRight16, &m_bRight17, &m_bRight18,
                      &m_bRight19, &m_bRight20, &m_bRight21, &m_bRight22, &m_bRight27, &m_bRight28, &m_bRight29,
                      &m_bRight30, &m_bDisableSubtrading})
        *flag = 0;
    m_bRight7 = 1;
    // These limits come with the refusal itself and are therefore taken over, not reset.
    m_nMultiple = r.m_nMultiple;
    m_nMaxStdConnections = r.m_nMaxStdConnections;
    m_nMaxFastConnections = r.m_nMaxFastConnections;
    m_nMaxInvalidPasswords = r.m_nMaxInvalidPasswords;
    m_nMaxInvalidPasswordsToDisable = r.m_nMaxInvalidPasswordsToDisable;
}

// Stores one named value and returns true only if it differs from the one held; an unknown key
// gives false and changes nothing. Names are compared with regard to case.
bool CRequestSocket::ApplyServerInfo(const QString& key, const QString& value)
{
    // Generic because the rate is not a text like the other members; it is compared after
    // conversion, so two spellings of one number do not count as a change.
    auto set = [](auto& member, const auto& now) {
        if (member == now)
            return false;
        member = now;
        return true;
    };
    if (key == QLatin1String("Description"))
        return set(m_strDescription, value);
    if (key == QLatin1String("HomePage"))
        return set(m_strHomePage, value);
    if (key == QLatin1String("Feedback"))
        return set(m_strFeedback, value);
    if (key == QLatin1String("WebResources"))
        return set(m_strWebResources, value);
    if (key == QLatin1String("CategorizationUrl"))
        return set(m_strCategorizationUrl, value);
    if (key == QLatin1String("UsdRate"))
        return set(m_nUsdRate, HeaderInt(value));
    return false;
}

// --- The dispatcher --------------------------------------------------------------------------------

namespace {

// The session the message is for, when the message belongs to its worker's
// current run (messages without a run belong to any).
CRequestSocket* SessionOf(const SlotMessageEvent& message, const CSlotPayload* payload)
{
    CRequestSocket* s = GetSlot(message.Slot());
    if (!s)
        return nullptr;
    // If the worker's run is now 4, a payload sent in run 3 is dropped, so late data of an ended
    // connection does not reach the replicas of the new one. A null payload fails the cast and
    // passes.
    if (const auto* run = dynamic_cast<const CRunPayload*>(payload); run && run->m_nRun != s->m_nRun.load())
        return nullptr;
    return s;
}

} // namespace

// True for the messages whose cases in HandleSessionMessage only copy payload values into the
// session and open or redraw nothing. If one of those cases starts to do more, it has to leave
// this list.
bool AppliesValuesOnly(int messageId)
{
    return messageId == WM_SLOT_LOGINACCEPTED || messageId == WM_SLOT_PEERADDRESS
           || messageId == WM_SLOT_SERVERIDENTITY || messageId == WM_SLOT_PASSWORDCHANGED;
}

// The first switch decides who owns the message. With false the payload stays in the message for
// the relay; for the listed messages it is taken out, applied and freed, and the result is true. A
// new message handled here needs an entry in both switches, since one missing from the first never
// gets to the second.
bool HandleSessionMessage(SlotMessageEvent& message)
{
    switch (message.Message()) {
    // What the worker learned that the main window also reacts to: the slot
    // takes it here; the message goes on to the relay for the screen's part.
    case WM_SLOT_ACCESSDENIED:
        if (auto* refusal = message.PayloadAs<CRefusalPayload>())
            if (CRequestSocket* s = SessionOf(message, refusal))
                s->ApplyRefusal(refusal->m_values);
        return false;
    case WM_SLOT_PINGINFO:
        // The record is used as a name and a value: SOURCE is the key and EVENT the text. The slot
        // is looked up without the check of the run.
        if (auto* record = message.PayloadAs<CObjectPayload<CLEventEx>>(); record && record->m_object)
            if (CRequestSocket* s = GetSlot(message.Slot()))
                s->ApplyServerInfo(record->m_object->SOURCE, record->m_object->EVENT);
        return false;
    case WM_SLOT_LOGINACCEPTED:
    case WM_SLOT_PEERADDRESS:
    case WM_SLOT_SERVERIDENTITY:
    case WM_SLOT_PASSWORDCHANGED:
    case WM_SLOT_TABLEPREPARE:
    case WM_SLOT_STATUSTEXT:
    case WM_SLOT_ICON:
    case WM_SLOT_REFRESHICON:
    case WM_SLOT_PANETEXT:
    case WM_RECALCLAYOUT:
    case WM_SLOT_TABLESOPENED:
    case WM_SLOT_PROGRESS:
    case WM_SLOT_ACTIVATETABLE:
    case WM_COMTABLE_READY:
    case WM_SLOT_TABLEDATA:
    case WM_SLOT_TABLEDATA_APPEND:
    case WM_SLOT_TABLEDATA_REUSE:
    case WM_SLOT_REFRESHDATA:
    case WM_SLOT_GROUPDATA:
    case WM_SLOT_GROUPDATA_REUSE:
    case WM_SLOT_TABLEOPENING:
    case WM_SLOT_CONNECTING:
    case WM_SLOT_RECONNECTING:
    case WM_SLOT_NEEDNEWPASSWORD:
    case WM_SLOT_NEWSESSION:
    case WM_SLOT_WEBRESOURCES:
        break;
    default:
        return false;
    }
    // Freed when the handling is over, whatever became of the slot.
    const std::unique_ptr<CSlotPayload> payload = message.TakePayload();
    // This can be null, for an unknown slot or an ended run, and so can the host. The cases below
    // must test what they use.
    CRequestSocket* s = SessionOf(message, payload.get());
    ISessionHost* host = GetSessionHost();
    switch (message.Message()) {
    case WM_SLOT_LOGINACCEPTED:
        if (auto* login = dynamic_cast<CLoginPayload*>(payload.get()); s && login)
            s->ApplyLogin(login->m_values);
        break;
    case WM_SLOT_PEERADDRESS:
        if (auto* peer = dynamic_cast<CPeerPayload*>(payload.get()); s && peer) {
            s->m_strPeerAddress = peer->m_strAddress;
            s->m_nPeerPort = peer->m_nPort;
        }
        break;
    case WM_SLOT_SERVERIDENTITY:
        if (auto* server = dynamic_cast<CServerIdentityPayload*>(payload.get()); s && server) {
            s->m_nServerIdentity = server->m_nServerIdentity;
            // The number is optional in the payload; without it the slot keeps the last message
            // number it had.
            if (server->m_lastMessageNo)
                s->m_nLastMessageNo = *server->m_lastMessageNo;
        }
        break;
    case WM_SLOT_PASSWORDCHANGED:
        if (auto* digest = dynamic_cast<CDigestPayload*>(payload.get()); s && digest)
            s->m_passwordDigest = digest->m_digest;
        break;
    case WM_SLOT_TABLEPREPARE:
        if (auto* prepare = dynamic_cast<CTablePreparePayload*>(payload.get()); s && prepare) {
            // The answer has to be complete before the event is set, because the event is what
            // tells the worker that it can go on.
            s->PrepareTableCache(*prepare);
            s->m_handshake[1].Set();
        }
        break;
    case WM_SLOT_TABLEDATA:
    case WM_SLOT_TABLEDATA_APPEND:
        if (s) {
            auto* data = dynamic_cast<CTableDataPayload*>(payload.get());
            if (message.Message() == WM_SLOT_TABLEDATA) {
                // The tick is held only while this block is applied, so the clock offset is worked
                // out with the time of this pass. It is cleared afterwards so that a later update
                // does not use an old one.
                s->m_appliedPassTick = data ? data->m_passTick : std::nullopt;
                s->OnTableOpenedData(data);
                int64_t serverTime = 0;
                // When the first block belongs to the system time table, the clock is set at once
                // rather than at the first refresh, but only if a time could be read from it.
                if (data && data->m_nTableId == kSysTimeId && s->GetServerTimeValue(serverTime)) {
                    s->UpdateServerTimeOffset();
                    s->UpdateServerTime();
                }
                s->m_appliedPassTick.reset();
                s->FireParsed();
            } else {
                s->OnTableOpenedData2(data);
            }
            // Lowered after the rows are in and before the event is set, so a worker woken by the
            // event sees the new count.
            --s->m_nOpenBlocksInFlight;
            s->m_blockApplied.Set();
        }
        break;
    case WM_SLOT_TABLEDATA_REUSE:
        if (s) {
            s->OnTableOpenedData3(dynamic_cast<CBlockPayload*>(payload.get()));
            s->FireParsed();
        }
        // Emptied also when no slot took it: its sender waits for that.
        Release(dynamic_cast<CBlockPayload*>(payload.get()));
        break;
    case WM_SLOT_GROUPDATA:
    case WM_SLOT_GROUPDATA_REUSE:
        if (s) {
            auto* group = dynamic_cast<CBlockPayload*>(payload.get());
            if (message.Message() == WM_SLOT_GROUPDATA)
                s->OnGroupTablesData(group);
            else
                s->OnGroupTablesData2(group);
            s->FireParsed();
            // Counted down after parsing and the notification, so the count covers blocks that are
            // still being applied.
            --s->m_nRefreshInFlight;
        }
        if (message.Message() == WM_SLOT_GROUPDATA_REUSE)
            Release(dynamic_cast<CBlockPayload*>(payload.get()));
        break;
    case WM_SLOT_WEBRESOURCES:
        if (auto* menu = dynamic_cast<CWebResourcesPayload*>(payload.get()); s && menu)
            s->ApplyWebResources(uint64_t(message.Value()), std::move(menu->m_items));
        break;
    case WM_SLOT_TABLEOPENING:
        if (s)
            s->OnTableOpening(static_cast<int32_t>(message.Value()));
        break;
    case WM_SLOT_REFRESHDATA:
        if (s) {
            auto* refresh = dynamic_cast<CRefreshPayload*>(payload.get());
            // Replies that arrive after the slot was closed are not parsed. The count below is
            // lowered for them all the same; otherwise the dropped reply would stay counted as in
            // flight.
            if (refresh && refresh->m_reply && !s->m_bClosed.load()) {
                s->m_appliedPassTick = refresh->m_passTick;
                s->ParseGroupTables_(&refresh->m_reply->m_data, refresh->m_nRoundStartNs);
                s->m_appliedPassTick.reset();
                s->FireParsed();
                s->LoadWebResources(false);
            }
            --s->m_nRefreshInFlight;
            // A big update brings the worker's next pass forward.
            if (s->m_nBigUpdate.load() > 0)
                s->m_bigUpdateNotice.Set();
        }
        break;
    case WM_SLOT_TABLESOPENED:
        if (s) {
            // The worker is released only when the windows are restored, so what it does next does
            // not run into a half-built workspace.
            s->OnAllTablesOpened();
            s->m_handshake[0].Set();
        }
        break;
    case WM_SLOT_PROGRESS:
        // No round was timed for a posted step, hence the 0, which leaves the response time alone.
        if (s)
            s->UpdateProgress(static_cast<int>(message.Value()), 0);
        break;
    case WM_SLOT_ACTIVATETABLE:
        if (s)
            s->ActivateHandle(static_cast<int32_t>(message.Value()), QString(), kNoTableLimit, 1);
        break;
    case WM_COMTABLE_READY:
        if (s) {
            const auto reference = static_cast<int32_t>(message.Value());
            // The table may have been closed between the posting and now, so both the list and the
            // replica are checked before automation is told.
            if (s->IsListed(reference))
                if (CTableBase* replica = s->FindReplicaByReference(reference))
                    s->NotifyTableOpened(*replica);
        }
        break;
    case WM_SLOT_STATUSTEXT:
        // The slot comes from the payload, not from the message, and the run is not checked: the
        // last text of an ended run is still shown.
        if (auto* status = dynamic_cast<CStatusTextPayload*>(payload.get()))
            if (CRequestSocket* target = GetSlot(status->m_nSlot)) {
                target->SetStatusText(status->m_text);
                target->UpdateConnectionRow();
            }
        break;
    case WM_SLOT_ICON:
        if (host)
            host->SetConnectionIcon(static_cast<int>(message.Value()));
        break;
    case WM_SLOT_REFRESHICON:
        if (auto* indicator = dynamic_cast<CIndicatorPayload*>(payload.get()); host && indicator) {
            // Indicator 1 is the request icon; any other number goes to the transfer icon.
            if (indicator->m_nIndicator == 1)
                host->SetRequestIcon(static_cast<int>(message.Value()));
            else
                host->SetTransferIcon(static_cast<int>(message.Value()));
        }
        break;
    case WM_SLOT_PANETEXT:
        if (auto* text = dynamic_cast<CTextPayload*>(payload.get()); host && text)
            host->SetStatusPaneText(static_cast<int>(message.Value()), text->m_text);
        break;
    case WM_RECALCLAYOUT:
        if (host)
            host->RefreshMainLayout();
        break;
    case WM_SLOT_CONNECTING:
        if (s) {
            s->SetStatusText(LoadResString(2208));
            // Gives pictures 9 to 12 in turn. The counter steps even if this slot is not the
            // current one, so the animation moves with each connecting slot.
            const int icon = 9 + CRequestSocket::s_nConnectingIcon.fetch_add(1) % 4;
            if (s->IsCurrentSlot())
                s->SetRefreshState(icon);
            s->UpdateConnectionCounters();
        }
        break;
    case WM_SLOT_RECONNECTING:
        if (s)
            s->OnReconnecting();
        break;
    case WM_SLOT_NEEDNEWPASSWORD:
        if (s)
            s->OnNeedNewPassword();
        break;
    case WM_SLOT_NEWSESSION:
        if (s) {
            Trace(s->m_nSlot, QStringLiteral("OnNewClientSession"));
            s->OnNewClientSession();
        }
        break;
    default:
        break;
    }
    // Also true when the slot was gone or the payload had another type: the payload has been taken
    // out by now, so nobody else could handle the message.
    return true;
}
