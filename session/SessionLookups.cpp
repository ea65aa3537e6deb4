// The session's small services to windows, dialogs and automation objects:
// rows by their business keys, open-table entries, interface-description
// fields, the server clock, the worker's poll interval and the quote cells
// of the export sheet. User interface thread, where the replicas live,
// except where a function says otherwise.
#include "session/RequestSocket.h"

#include "core/CalendarTime.h"
#include "core/DateTimeText.h"
#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "session/ExportSheet.h"
#include "session/SessionHost.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// TableCode of the order books.
constexpr int kOrderbookTable = 7;

bool Removed(const CItem& row)
{
    return !row.IsVisible();
}

// The first row of the replica, in list order, that is of the class and
// passes the test; removed rows are passed over when `skipRemoved`.
template <class Row, class Test>
Row* FirstRow(const CTableBase& replica, bool skipRemoved, Test test)
{
    for (CItem* item : replica) {
        auto* row = dynamic_cast<Row*>(item);
        if (!row || (skipRemoved && Removed(*row)))
            continue;
        if (test(*row))
            return row;
    }
    return nullptr;
}

template <class Row>
Row* Shown(Row* row, bool includeHidden)
{
    return row && (includeHidden || row->IsVisible()) ? row : nullptr;
}

} // namespace

QString SheetCellName(int column, int row)
{
    return ExcelColumnName(column) + QString::number(int64_t(row) + 1);
}

// --- Row finders -------------------------------------------------------------------

CLAccount* CRequestSocket::FindTradeAccount(const QString& account) const
{
    return FirstRow<CLAccount>(m_TRDACC, false, [&](const CLAccount& r) { return r.TRDACCID == account; });
}

CLContract* CRequestSocket::FindContract(const QString& code) const
{
    return FirstRow<CLContract>(m_CONTRACTS, true, [&](const CLContract& r) { return r.CONCODE == code; });
}

CLSecurity* CRequestSocket::FindSecurityByKey(const QString& key, bool includeHidden) const
{
    return Shown(m_SECURITIES.FindByKey(key), includeHidden);
}

CLSecurity* CRequestSocket::FindCrossRate(const QString& board, const QString& code, bool includeHidden)
{
    const QString lookup = board.isEmpty() ? code.left(TrimmedLength(code)) : code;
    return Shown(m_CROSSRATES.FindSecurity(board, lookup), includeHidden);
}

CLLegalSecurity* CRequestSocket::FindLiquidSecurity(const QString& code, int category) const
{
    // The first match decides: a removed one is not passed over.
    CLLegalSecurity* row = FirstRow<CLLegalSecurity>(m_LIQUID_SECURITIES, false, [&](const CLLegalSecurity& r) {
        return CompareTrimmed(r.SECCODE, code) == 0 && r.CATEGORY == category;
    });
    return Shown(row, false);
}

CLIssue* CRequestSocket::FindIssueByCode(const QString& code) const
{
    return FirstRow<CLIssue>(m_ISSUES, true, [&](const CLIssue& r) { return r.ISSUECODE == code; });
}

QString CRequestSocket::IssueNumberOf(const QString& issueCode)
{
    if (issueCode.isEmpty())
        return QString();
    const CLIssue* issue = FindIssueByCode(issueCode);
    return issue ? issue->ISSUENUMBER : QString();
}

bool CRequestSocket::IsTableAvailable(int tableCode) const
{
    // The worker lists (and binds a replica for) exactly the standard tables
    // the broker server's description holds.
    return const_cast<CRequestSocket*>(this)->StandardReplica(tableCode) != nullptr
           && m_brokerIface.FindTableById(tableCode) != nullptr;
}

TableTimeSettings CRequestSocket::TimeSettings() const
{
    TableTimeSettings t;
    t.clockDifference = m_nServerTimeOffset;
    t.mode = m_nTimeZoneMode;
    t.offsetHours = m_nTimeZoneOffset;
    return t;
}

QString CRequestSocket::Language() const
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->Language() : QString();
}

void CRequestSocket::PostNewTextRow(int tableCode)
{
    PostToViews(WM_VIEW_NEWTEXTROW, tableCode, 0);
}

CLIndex* CRequestSocket::FindIndex(const QString& board, const QString& code) const
{
    return FirstRow<CLIndex>(m_INDEXES, true, [&](const CLIndex& r) {
        return r.INDEXBOARD.compare(board, Qt::CaseInsensitive) == 0
               && r.INDEXCODE.compare(code, Qt::CaseInsensitive) == 0;
    });
}

CLPositions* CRequestSocket::FindPosition(const QString& reference) const
{
    return FirstRow<CLPositions>(m_POSITIONS, false,
                                 [&](const CLPositions& r) { return SameBeforeSlash(r.BROKERREF, reference); });
}

CLHolding* CRequestSocket::FindHolding(const QString& reference, const QString& secCode) const
{
    return FirstRow<CLHolding>(m_FIRM_HOLDING_TOTAL, false, [&](const CLHolding& r) {
        return SameBeforeSlash(r.BROKERREF, reference) && r.SECCODE == secCode;
    });
}

CLStopOrder* CRequestSocket::FindStopOrder(int64_t number) const
{
    return FirstRow<CLStopOrder>(m_STOPORDERS, true, [&](const CLStopOrder& r) { return r.ORDERNO == number; });
}

CLOrder* CRequestSocket::FindOrderByNumber(int64_t number) const
{
    CLOrder probe;
    probe.ORDERNO = number;
    const QString key = m_ORDERS.BuildOrderKey(probe);
    if (key.isEmpty())
        return nullptr;
    return Shown(dynamic_cast<CLOrder*>(m_ORDERS.FindRowByKey(key)), false);
}

CLMessage* CRequestSocket::FindMessage(int32_t id) const
{
    return FirstRow<CLMessage>(m_BCMESSAGES, true, [&](const CLMessage& r) { return r.MESSAGENO == id; });
}

CLNews* CRequestSocket::FindNews(int32_t id) const
{
    return FirstRow<CLNews>(m_NEWS, true, [&](const CLNews& r) { return r.NEWSNO == id; });
}

// --- Other lookups --------------------------------------------------------------------

TABLEHANDLE* CRequestSocket::FindTableHandle(int tableId, const QString& params) const
{
    CReadWriteLockGuard guard(m_openTablesLock, CReadWriteLockGuard::Read);
    for (const auto& entry : m_openTables) {
        if (entry->tableId != tableId)
            continue;
        if (tableId != kOrderbookTable || entry->params == params)
            return entry.get();
    }
    return nullptr;
}

bool CRequestSocket::GetServerTimeValue(int64_t& value) const
{
    const auto* row = dynamic_cast<const CLSysTime*>(m_TESYSTIME.GetHead());
    value = row ? row->TIME : 0;
    return value > 0;
}

void CRequestSocket::CountVisibleRows(CTableList& list) const
{
    int32_t count = 0;
    for (CItem* row : list)
        if (row && row->IsVisible())
            ++count;
    list.m_nVisibleRows = count;
}

void CRequestSocket::GetSecurityVariant(QString& params, const CLSecurity& security) const
{
    params = m_brokerIface.BuildTableParams(kOrderbookTable, security.SECBOARD, security.SECCODE);
}

int CRequestSocket::GetClientFieldInfo(const QString& transaction, const QString& field) const
{
    const CMicexMessage* message = m_brokerIface.FindTransaction(transaction);
    const CMicexField* input = message ? message->GetInFields().Find(field) : nullptr;
    return input ? input->m_nSize : 0;
}

const CMicexField* CRequestSocket::GetClientTableFieldInfo(const QString& table, const QString& field) const
{
    const CMicexMessage* message = m_brokerIface.FindTable(table);
    return message ? message->GetOutFields().Find(field) : nullptr;
}

// --- Server clock -------------------------------------------------------------------------

void CRequestSocket::UpdateServerTimeOffset()
{
    int64_t serverTime = 0;
    if (!GetServerTimeValue(serverTime))
        return;
    // A time the date code cannot handle is no reading of a clock: the kept
    // difference stays.
    if (!IsCalendarTime(serverTime)) {
        LogTrace("Server time %lld lies outside the calendar and is ignored", (long long)serverTime);
        return;
    }
    // The reply took time on its way: the server's clock has moved on by the
    // time elapsed since the pass that fetched it began.
    const uint32_t passTick = m_appliedPassTick.value_or(m_nLastPassTick.load());
    const uint32_t elapsed = static_cast<uint32_t>(Clock().NowMs()) - passTick;
    // Both clocks lie in the calendar, so the difference is far from the
    // 64-bit ends. The kept one is a 32-bit number of seconds (about 68
    // years either way): a difference beyond that is no reading the
    // terminal can keep, and one cut to fit would be a wrong clock shown
    // as right. The kept difference stays.
    const int64_t offset = int64_t(elapsed / 1000) + serverTime - QDateTime::currentSecsSinceEpoch();
    if (offset < -std::numeric_limits<int>::max() || offset > std::numeric_limits<int>::max()) {
        LogTrace("Server clock %lld s off the terminal's is beyond the %d s the terminal keeps and is ignored",
                 (long long)offset, std::numeric_limits<int>::max());
        return;
    }
    // Both clocks are read in whole seconds, so the same difference measures
    // a second more or less from pass to pass. A measure within a second of
    // the kept one keeps it: every time shown through it (a trade's time in
    // a table, a chart's bars) stays as it was shown.
    if (std::llabs(offset - int64_t(m_nServerTimeOffset)) <= 1)
        return;
    m_nServerTimeOffset = static_cast<int>(offset);
}

void CRequestSocket::UpdateServerTime()
{
    m_nServerTimeValue = QDateTime::currentSecsSinceEpoch() + m_nServerTimeOffset;
    if (!IsCurrentSlot())
        return;
    SetStatusPane(kPaneServerDate, FormatDate(m_nServerTimeValue, m_nTimeZoneOffset, m_nTimeZoneMode, m_nTimeZoneHours));
    SetStatusPane(kPaneServerTime, FormatTime(m_nServerTimeValue, m_nTimeZoneOffset, m_nTimeZoneMode, m_nTimeZoneHours));
}

// --- Worker ---------------------------------------------------------------------------------

void CRequestSocket::UpdateTimer()
{
    int interval = -1;
    if (m_bSlowRefresh) {
        interval = m_nPeriod2;
    } else if (m_bFastRefresh) {
        interval = m_nPeriod1;
    } else {
        SetRefreshState(0);
    }
    if (m_pThread) {
        m_pThread->m_nPollInterval = interval;
        m_pThread->Event(CSocketThread::kIntervalChanged).Set();
    }
}

void CRequestSocket::PollNow()
{
    if (m_pThread)
        m_pThread->Event(CSocketThread::kPollNow).Set();
}

// --- Exports -----------------------------------------------------------------------------------

void CRequestSocket::RunAutoExportsOnce()
{
    if (m_bAutoExportRunning)
        return;
    m_bAutoExportRunning = 1;
    if (ISessionHost* host = GetSessionHost())
        host->RunAutoExports();
    m_bAutoExportRunning = 0;
}

int CRequestSocket::WriteQuoteCells(const CLSecurity& security, int sheetRow)
{
    if (!m_pExportSheet)
        return 0;
    const double last = double(security.LAST) / DecimalScale(security.DECIMALS);
    try {
        m_pExportSheet->SetNumbers(SheetCellName(1, sheetRow), {last, double(security.VOLTODAY)});
        return 1;
    } catch (const CException&) {
    } catch (const std::exception&) {
    } catch (...) {
    }
    return 0;
}

void CRequestSocket::MarkWorkbookSaved()
{
    if (!m_pExportSheet)
        return;
    try {
        m_pExportSheet->MarkSaved();
    } catch (...) {
        // The saved mark is a courtesy; a spreadsheet that refuses it changes nothing.
    }
}
