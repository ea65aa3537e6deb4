/*
 * Implements the session's shared services: state changes, status output, automation notices,
 * replica clearing and row lookups. UpdateStatusBar turns the session state into a text and an
 * icon and passes them to the setters, which call the host directly on the user interface thread
 * and post a slot message from other threads. The lookups walk the replicas without a lock and
 * return pointers to rows the replicas hold, so they belong on the user interface thread.
 */
#include "session/RequestSocket.h"

#include "core/LogTrace.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ThreadId.h"
#include "resources/strings/StringTable.h"
#include "session/SessionAutomation.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <QDate>
#include <QTime>

namespace {

// The chart data start: today at 06:00:00 local time.
int64_t TodayAtSix()
{
    // Before six in the morning this lies in the future: a call at 03:00 gives a moment three
    // hours ahead.
    return QDateTime(QDate::currentDate(), QTime(6, 0)).toSecsSinceEpoch();
}

} // namespace

CRequestSocket::CRequestSocket()
{
    m_nChartDataStartTime = TodayAtSix();
    m_buffer1.SetSize(4096);
    m_buffer2.SetSize(4096);
}

CRequestSocket::~CRequestSocket()
{
    // The session must have been closed: a worker still running here would
    // outlive what it points to. It is stopped and, past the limit, left
    // on its own rather than waited for without end.
    if (m_pThread)
        StopWorker(3000);
    // Books are destroyed newest first, an order that clearing the vector would not promise. Until
    // the clear below, the list holds null pointers, so nothing run by a replica's destructor may
    // walk it.
    for (auto it = m_orderbooks.rbegin(); it != m_orderbooks.rend(); ++it)
        it->reset();
    m_orderbooks.clear();
}

std::vector<std::pair<CTableBase*, int>> CRequestSocket::StandardReplicas()
{
    // The pairs point at members of this session and are valid only while it lives. Order books
    // are not among them, so code that must reach all replicas walks m_orderbooks as well.
    return {
        {&m_TRDACC, 2},          {&m_FIRMS, 15},          {&m_MARKETS, 13},        {&m_BOARDS, 14},
        {&m_SECURITIES, 3},      {&m_CROSSBOARDS, 45},    {&m_CROSSRATES, 46},     {&m_ISSUES, 109},
        {&m_SETTLECODES, 19},    {&m_ORDERS, 4},          {&m_STOPORDERS, 107},    {&m_TRADES, 5},
        {&m_ALL_TRADES, 6},      {&m_POSITIONS, 10},      {&m_CLR_POSITIONS, 703}, {&m_RISK_RATES, 704},
        {&m_IND_RISK_RATES, 707}, {&m_RISK_INFO, 41},     {&m_FIRM_HOLDING_TOTAL, 9}, {&m_DEPOACCOUNTS, 29},
        {&m_BCMESSAGES, 11},     {&m_NEWS, 17},           {&m_INDEXES, 12},        {&m_CURRENCY, 31},
        {&m_COMPLEXPRODUCTTYPES, 47}, {&m_RATING, 602},   {&m_TESYSTIME, 18},      {&m_CONTRACTS, 501},
        {&m_VOLAT_COEFF, 519},   {&m_DELIVERY_REPORT, 510}, {&m_TARIFF_PLANS, 115}, {&m_TARIFFS, 114},
        {&m_HISTORY, 32},        {&m_HISTORY_DAILY, 33},  {&m_FE_HISTORY, 34},     {&m_FE_HISTORY_DAILY, 35},
        {&m_UPDATE_INFO, 720},   {&m_UPDATE_DATA, 721},   {&m_LIQUID_SECURITIES, 117}, {&m_ASSETS, 42},
    };
}

// --- Clock, state, messages ---------------------------------------------------------

void CRequestSocket::SetClock(IClock* clock)
{
    m_pClock = clock;
}

IClock& CRequestSocket::Clock() const
{
    // The clock is not owned and must outlive its use here; setting null brings the system clock
    // back.
    return m_pClock ? *m_pClock : SystemClock();
}

void CRequestSocket::SetState(int state)
{
    // The state is stored before the observer runs, so an observer that calls GetState sees the
    // new value. It is told on the calling thread, even when the state is the same as before.
    m_nState = state;
    if (m_stateObserver)
        m_stateObserver(m_nSlot, state);
}

bool CRequestSocket::PostMessage(int messageId, int64_t value, std::unique_ptr<CSlotPayload> payload) const
{
    ISessionHost* host = GetSessionHost();
    // The payload is moved away whatever the result, so a caller that gets false has nothing left
    // to post again.
    return PostSlotMessage(host ? host->MessageTarget() : nullptr, messageId, m_nSlot, value, std::move(payload));
}

bool CRequestSocket::OnUiThread() const
{
    const ISessionHost* host = GetSessionHost();
    return host && host->IsUiThread();
}

bool CRequestSocket::IsCurrentSlot() const
{
    const ISessionHost* host = GetSessionHost();
    // True also implies that a host exists, which is why the pane and icon setters use the host
    // pointer without testing it after this check.
    return host && host->CurrentSlot() == m_nSlot;
}

void CRequestSocket::FireDisconnected(int failed)
{
    // Without an automation object the notice is dropped, not kept for later; the other Fire
    // methods here do the same.
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireDisconnected(m_nSlot, failed);
}

void CRequestSocket::FireSynchronized()
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireSynchronized(m_nSlot);
}

void CRequestSocket::FireConnected(int success)
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireConnected(m_nSlot, success);
}

void CRequestSocket::FireRequested()
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireRequested(m_nSlot, AutomationTimeStamp());
}

void CRequestSocket::FireReplied()
{
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireReplied(m_nSlot, AutomationTimeStamp());
}

// --- Status -----------------------------------------------------------------------------

QString CRequestSocket::StatusText() const
{
    std::lock_guard guard(m_statusLock);
    return m_strStatus;
}

void CRequestSocket::SetStatusText(const QString& text)
{
    ISessionHost* host = GetSessionHost();
    // On this path the stored text stays as it was until the posted message is handled, so
    // StatusText called right afterwards can still return the old one.
    if (!host || !host->IsUiThread()) {
        PostMessage(WM_SLOT_STATUSTEXT, 0, std::make_unique<CStatusTextPayload>(m_nSlot, text));
        return;
    }
    {
        // The lock ends before the host is called: the mutex is not recursive, and a host that
        // asked for StatusText while it was held would block itself.
        std::lock_guard guard(m_statusLock);
        m_strStatus = text;
    }
    if (host->CurrentSlot() == m_nSlot) {
        host->SetStatusPaneText(kPaneStatus, text);
        // With either refresh mode on, the icon is left to SetRefreshState.
        if (!m_bFastRefresh && !m_bSlowRefresh)
            host->SetConnectionIcon(0);
    }
    UpdateConnectionCounters();
}

void CRequestSocket::SetStatusPane(int paneId, const QString& text)
{
    if (!IsCurrentSlot())
        return;
    ISessionHost* host = GetSessionHost();
    if (host->IsUiThread())
        host->SetStatusPaneText(paneId, text);
    else
        PostMessage(WM_SLOT_PANETEXT, paneId, std::make_unique<CTextPayload>(text));
}

void CRequestSocket::SetRefreshState(int icon)
{
    if (!IsCurrentSlot())
        return;
    ISessionHost* host = GetSessionHost();
    if (host->IsUiThread())
        host->SetConnectionIcon(icon);
    else
        PostMessage(WM_SLOT_ICON, icon);
}

void CRequestSocket::SetRequestIcon(int icon)
{
    if (!IsCurrentSlot())
        return;
    ISessionHost* host = GetSessionHost();
    // Both indicators post WM_SLOT_REFRESHICON with the icon as its value; the payload's 1 here
    // and 2 in SetTransferIcon tell them apart.
    if (host->IsUiThread())
        host->SetRequestIcon(icon);
    else
        PostMessage(WM_SLOT_REFRESHICON, icon, std::make_unique<CIndicatorPayload>(1));
}

void CRequestSocket::SetTransferIcon(int icon)
{
    if (!IsCurrentSlot())
        return;
    ISessionHost* host = GetSessionHost();
    if (host->IsUiThread())
        host->SetTransferIcon(icon);
    else
        PostMessage(WM_SLOT_REFRESHICON, icon, std::make_unique<CIndicatorPayload>(2));
}

void CRequestSocket::RefreshMainLayout()
{
    ISessionHost* host = GetSessionHost();
    if (!host)
        return;
    if (host->IsUiThread())
        host->RefreshMainLayout();
    else
        PostMessage(WM_RECALCLAYOUT);
}

void CRequestSocket::UpdateStatusBar()
{
    if (!IsCurrentSlot())
        return;
    const bool refreshing = m_bFastRefresh || m_bSlowRefresh;
    int textId = 0;
    int icon = 0;
    // The state is loaded once, so text and icon belong to the same state even if the worker
    // changes it meanwhile. States without a case, such as SS_TRANSACTING, give an empty text and
    // icon 0.
    switch (m_nState.load()) {
    case SS_DISCONNECTED:
        // The connection counter separates a slot that has connected since its counters were reset
        // (2210) from one that has not (2309).
        textId = m_nConnections > 0 ? 2210 : 2309;
        SetRequestIcon(0);
        break;
    case SS_CONNECTING:
    case SS_ENTERING:
        textId = 2208;
        icon = 2;
        break;
    case SS_LOADING_MTE:
        textId = 2220;
        icon = 2;
        break;
    case SS_LOADING_CLIENT:
        textId = 2224;
        icon = 2;
        break;
    case SS_READY:
        textId = 2200;
        icon = refreshing ? 3 : 0;
        break;
    default:
        break;
    }
    SetStatusText(textId ? LoadResString(textId) : QString());
    SetStatusPane(kPaneResponseTime, QString());
    // Must follow SetStatusText, which sets the icon to 0 when both refresh modes are off. While
    // connecting in that case the icon goes to 0 and then to 2; in the reverse order the 2 would
    // be lost.
    SetRefreshState(icon);
    UpdateLoginPane();
}

void CRequestSocket::UpdateConnectionRow()
{
    ISessionHost* host = GetSessionHost();
    if (host && host->IsUiThread() && host->HasConnectionManager())
        host->RedrawConnectionRow(m_nSlot);
    // The count and the automation notice go out from any thread, with or without a connection
    // manager; only the redraw above is tied to the user interface thread, and it is skipped
    // elsewhere, not posted.
    ++m_nChangeCount;
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireUpdate(m_nSlot);
}

void CRequestSocket::UpdateConnectionCounters()
{
    ISessionHost* host = GetSessionHost();
    if (host && host->IsUiThread() && host->HasConnectionManager())
        host->UpdateConnectionStateColumns(m_nSlot);
    ++m_nChangeCount;
    if (ISessionAutomation* automation = GetSessionAutomation())
        automation->FireUpdate(m_nSlot);
}

void CRequestSocket::CloseWindows()
{
    ISessionHost* host = GetSessionHost();
    if (!host)
        return;
    if (host->IsUiThread())
        host->CloseSlotWindows(m_nSlot);
    else
        PostMessage(WM_SLOT_CLOSEWINDOWS);
}

void CRequestSocket::CloseDialogs()
{
    // Unlike CloseWindows, a call from another thread does nothing here, as no message is posted.
    if (ISessionHost* host = GetSessionHost(); host && host->IsUiThread())
        host->CloseSlotDialogs(m_nSlot);
}

void CRequestSocket::ShowWindows(bool show)
{
    // The wish is recorded even when no window can be changed now, because there is no host or the
    // thread is another one.
    m_bWindowsShown = show ? 1 : 0;
    if (ISessionHost* host = GetSessionHost(); host && host->IsUiThread())
        host->ShowSlotWindows(m_nSlot, show);
}

// --- Helpers -------------------------------------------------------------------------------

QString CRequestSocket::GetCaption() const
{
    return m_strCaption.isEmpty() ? FormatUInt02(static_cast<uint32_t>(m_nSlot)) : m_strCaption;
}

void CRequestSocket::ShowPasswordChangeResult(int failed)
{
    const QString text = LoadResString(failed ? 2288 : 2287);
    // Passing both values in one arg call keeps a "%2" typed into the slot caption from being
    // taken as a placeholder.
    const QString caption = QStringLiteral("%1: %2").arg(GetCaption(), LoadResString(failed ? 2249 : 2289));
    if (TraceTrans())
        LogSlot(m_nSlot, text);
    ISessionHost* host = GetSessionHost();
    if (!host)
        return;
    const HostIcon icon = failed ? HostIcon::Error : HostIcon::Information;
    // The box belongs to the main window: a worker waits for it there, as
    // long as it is not asked to stop.
    CSocketThread* worker = CSocketThread::Current();
    CEvent* stop = worker ? &worker->Event(CSocketThread::kStop) : nullptr;
    if (worker && worker->m_bStop.load())
        return;
    // A stop request can end the wait while the call is still queued, so the lambda holds copies
    // of its texts and asks for the host again instead of using this frame's pointer.
    CallOnUiThread(host, [caption, text, icon] {
        if (ISessionHost* h = GetSessionHost())
            h->ShowMessageBox(caption, text, icon);
    }, stop, Clock());
    // The digest is the login credential itself: a changed password is never
    // remembered in the profile, whatever the remember flag says.
}

void CRequestSocket::RefreshAllDocuments()
{
    if (ISessionHost* host = GetSessionHost())
        host->RepaintDocuments();
}

void CRequestSocket::ShowResponseTime()
{
    ISessionHost* host = GetSessionHost();
    if (!host || !host->HasConnectionManager())
        return;
    const QString unit = LoadResString(2214);
    const double x = m_dResponseTime;
    // The precision is chosen before rounding: 12.34 shows as 12, 3.456 as 3.5 and 0.456 as 0.46,
    // while 9.96 is still below 10 and shows as 10.0.
    const char* format = x >= 10 ? "%.0f%s" : x >= 1 ? "%.1f%s" : "%.2f%s";
    const QString text = QString::asprintf(format, x, unit.toUtf8().constData());
    if (IsCurrentSlot())
        SetStatusPane(kPaneResponseTime, text);
    host->UpdateConnectionTrafficColumns(m_nSlot);
}

CTableBase* CRequestSocket::FindOrderbookTable(const QString& securityKey) const
{
    // Trailing blanks are ignored on both sides by comparing views, without copying either text;
    // letter case still counts. The list keeps ownership of the returned replica.
    const qsizetype wanted = TrimmedLength(securityKey);
    const QStringView key = QStringView(securityKey).left(wanted);
    for (const auto& replica : m_orderbooks) {
        const QString& params = replica->m_strParams;
        if (QStringView(params).left(TrimmedLength(params)) == key)
            return replica.get();
    }
    return nullptr;
}

void CRequestSocket::ClearAllReplicas()
{
    for (const auto& [replica, code] : StandardReplicas()) {
        (void)code;
        EmptyReplica(*replica);
    }
    // The index holds bare pointers to security rows, so it must not outlive the rows emptied
    // above.
    m_optionIndex.clear();
    for (const auto& replica : m_orderbooks)
        EmptyReplica(*replica);
}

// --- ITableSession -------------------------------------------------------------------------

TableSessionSettings CRequestSocket::Settings() const
{
    TableSessionSettings settings;
    settings.beepOnOrders = m_bBeepOnOrders;
    settings.beepOnTrades = m_bBeepOnTrades;
    settings.beepOnOrdersFreq = m_nBeepOnOrdersFreq;
    settings.beepOnTradesFreq = m_nBeepOnTradesFreq;
    settings.lastTrades = m_nLastTrades;
    settings.lastAllTrades = m_nLastAllTrades;
    settings.lastNews = m_nLastNews;
    return settings;
}

bool CRequestSocket::LogErrors() const
{
    return TraceTrans();
}

void CRequestSocket::Log(const QString& text)
{
    LogTrace(text);
}

namespace {

template <class Row>
Row* Visible(Row* row, bool includeHidden)
{
    return row && (includeHidden || row->IsVisible()) ? row : nullptr;
}

} // namespace

CLSecurity* CRequestSocket::FindSecurity(const QString& board, const QString& code, bool includeHidden)
{
    // Trailing blanks are cut only when no board is given; with a board the code is looked up
    // exactly as passed.
    const QString lookup = board.isEmpty() ? code.left(TrimmedLength(code)) : code;
    return Visible(m_SECURITIES.FindSecurity(board, lookup), includeHidden);
}

CLSecurity* CRequestSocket::FindSecurityById(int64_t secId, bool includeHidden)
{
    return Visible(m_SECURITIES.FindById(secId), includeHidden);
}

CLSecurity* CRequestSocket::FindSecurityByCode(const QString& code, bool includeHidden)
{
    // Futures and options markets name their securities by code, the others
    // by short name; the first match decides.
    const bool byCode = m_nMarketId == 4 || m_nMarketId == 5;
    for (qsizetype i = 0; i < m_SECURITIES.GetCount(); ++i) {
        // The static cast relies on this replica holding nothing but CLSecurity rows; FindBoardIn
        // checks the type instead.
        auto* row = static_cast<CLSecurity*>(m_SECURITIES.GetAt(i));
        // A hidden first match ends the search with null unless hidden rows are wanted, even if a
        // visible row with the same text comes later.
        if (row && CompareTrimmed(byCode ? row->SECCODE : row->SHORTNAME, code) == 0)
            return Visible(row, includeHidden);
    }
    return nullptr;
}

CLSecurity* CRequestSocket::FindSecurityByName(const QString& name, bool includeHidden)
{
    // The name must match a key stored by MapBaseBoard exactly, and a later mapping of the same
    // name replaces the earlier one. An unmapped name gives null without a search of the
    // securities.
    const auto it = m_codeToBoard.constFind(name);
    if (it == m_codeToBoard.constEnd())
        return nullptr;
    return FindSecurity(it.value(), name, includeHidden);
}

CLSecurity* CRequestSocket::FindCrossRate(const QString& key1, const QString& key2)
{
    const QString lookup = key1.isEmpty() ? key2.left(TrimmedLength(key2)) : key2;
    // Trims like FindSecurity when the first key is empty, but offers no way to ask for hidden
    // rows.
    return Visible(m_CROSSRATES.FindSecurity(key1, lookup), false);
}

namespace {

CLBoard* FindBoardIn(const CTableBase& replica, const QString& board)
{
    for (qsizetype i = 0; i < replica.GetCount(); ++i) {
        // The cast turns rows of another class into null, so they are skipped together with empty
        // places. The board is compared in full, trailing blanks included.
        auto* row = dynamic_cast<CLBoard*>(replica.GetAt(i));
        if (row && row->IsVisible() && row->BOARDID == board)
            return row;
    }
    return nullptr;
}

} // namespace

CLBoard* CRequestSocket::FindBoard(const QString& board)
{
    return FindBoardIn(m_BOARDS, board);
}

CLBoard* CRequestSocket::FindCrossBoard(const QString& board)
{
    return FindBoardIn(m_CROSSBOARDS, board);
}
