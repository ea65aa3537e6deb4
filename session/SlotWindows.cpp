// The slot's side of its windows: the profile keys under which each window
// keeps its state, saving and restoring the order-book and chart windows,
// finding, showing and closing the slot's windows by table and security,
// the order books made on demand, the messages window that opens itself,
// the login pane and the relay of the data-loaded notice. The windows
// themselves are the host's: the session sees them as SlotWindowInfo
// records and asks the host to act on one by its id.
#include "session/RequestSocket.h"

#include "core/LogTrace.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "core/Version.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "session/SessionHost.h"
#include "session/SessionTrace.h"
#include "session/SlotMessages.h"
#include "tables/rows/Security.h"

namespace {

// Matches compares the security only for these two names. GetTableWindow also counts CHART as a
// table of one security, so the two lookups differ for charts of that name.
bool IsSecurityTable(const QString& table)
{
    return table == QLatin1String("ORDERBOOK") || table == QLatin1String("PLOT");
}

// Profile keys and most security comparisons go through this, so a security text padded on the
// right and the same text without padding meet under one key.
QString TrimRight(const QString& text)
{
    return text.left(TrimmedLength(text));
}

// HasTableWindow's matching: the registered name exactly; the security only
// for order books and charts, and only when one is given.
bool Matches(const SlotWindowInfo& w, const QString& table, const QString& security)
{
    if (w.registeredName != table)
        return false;
    if (security.isEmpty() || !IsSecurityTable(table))
        return true;
    return w.security == security;
}

// Gives null when there is no host or the caller is on another thread, so every function that
// starts with it does nothing to windows when a worker calls it. Work that must reach the windows
// from a worker has to be posted instead.
ISessionHost* UiHost()
{
    ISessionHost* host = GetSessionHost();
    return host && host->IsUiThread() ? host : nullptr;
}

// Unlike UiHost this does not check the thread, so the queries built on it answer from any thread.
// The list is returned by value: a loop over it stays valid while its body closes or opens
// windows, but its records are then a snapshot and may be out of date.
std::vector<SlotWindowInfo> WindowsOf(int slot)
{
    const ISessionHost* host = GetSessionHost();
    return host ? host->SlotWindows(slot) : std::vector<SlotWindowInfo>{};
}

// The last fallback for the depth of an order book, used when neither the security's own key nor
// the _Default key holds MaxSize.
constexpr int kDefaultDepth = 20;

} // namespace

// --- Keys ------------------------------------------------------------------------------------------

namespace {

// The security text counts for the windows of one security only.
QString DocumentKey(const QString& section, const QString& tableName, const QString& suffix,
                    const QString& security)
{
    // Trimmed on both sides here, while the callers that append the security themselves trim only
    // the right. With section S, table ORDERBOOK, security "ABC " and no suffix the key is
    // S\ORDERBOOK\ABC; with table ORDERS it is S\ORDERS, as the security is dropped. A suffix
    // always comes last.
    const QString sub = security.trimmed();
    QString key = section + QLatin1Char('\\') + tableName;
    if (!sub.isEmpty()
        && (tableName == QLatin1String("ORDERBOOK") || tableName == QLatin1String("ORDERBOOK2")
            || tableName == QLatin1String("CHART") || tableName == QLatin1String("PLOT")))
        key += QLatin1Char('\\') + sub;
    if (!suffix.isEmpty())
        key += QLatin1Char('\\') + suffix;
    return key;
}

} // namespace

QString CRequestSocket::GetDocumentKey(const QString& tableName, const QString& suffix, const QString& security) const
{
    return DocumentKey(m_strDocSection, tableName, suffix, security);
}

// Differs from GetDocumentKey only in the section it starts from. The restoring code and the
// order-book depths read under this section, while SaveWindowState writes under the other one.
QString CRequestSocket::GetStartDocumentKey(const QString& tableName, const QString& suffix,
                                            const QString& security) const
{
    return DocumentKey(m_strStartDocSection, tableName, suffix, security);
}

// --- Saving and restoring ---------------------------------------------------------------------------

void CRequestSocket::SaveWindowState(const QString& tableName, int closed, const QString& security)
{
    // Writes one section for each order book, named by its security, but a single section for any
    // other table. Several windows of such a table therefore write to the same place and the last
    // one in the list stays. An empty security means every window of the table.
    CProfile* profile = AppProfile();
    if (!m_bSaveOnClose || !profile)
        return;
    // Built without the security, because the key of an order book is completed from each window's
    // own text in the loop below.
    const QString key = GetDocumentKey(tableName, QString(), QString());
    bool matched = false;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        if (w.registeredName != tableName)
            continue;
        if (!security.isEmpty() && TrimRight(w.security) != TrimRight(security))
            continue;
        matched = true;
        const QString section =
            tableName == QLatin1String("ORDERBOOK") ? key + QLatin1Char('\\') + TrimRight(w.security) : key;
        profile->WriteProfileInt(section, QStringLiteral("IsVisible"), w.visible ? 1 : 0);
        profile->WriteProfileInt(section, QStringLiteral("Closed"), closed);
        profile->WriteProfileInt(section, QStringLiteral("SpaceID"), w.space);
    }
    // With no window found the table is recorded as hidden and closed, so that values from an
    // earlier save do not bring it back.
    if (!matched) {
        profile->WriteProfileInt(key, QStringLiteral("IsVisible"), 0);
        profile->WriteProfileInt(key, QStringLiteral("SpaceID"), 0);
        profile->WriteProfileInt(key, QStringLiteral("Closed"), 1);
    }
}

void CRequestSocket::SaveAllWindowStates()
{
    if (!m_bSaveOnClose)
        return;
    const CMicexMessages& tables = m_brokerIface.GetTables();
    // Passes 0 for closed, since the windows are still open at this point, and no security, so
    // that all windows of each table are taken. Tables without a window still get their entry,
    // through the unmatched branch of SaveWindowState.
    for (qsizetype i = 0; i < tables.GetCount(); ++i)
        if (const CMicexMessage* table = tables.GetAt(i))
            SaveWindowState(table->m_strName, 0);
    // Charts go last and separately: their state lives under Charts\PLOT and the slot number,
    // where RestorePlotWindows looks for it, and not under the document section.
    SavePlotWindows();
}

void CRequestSocket::SaveWorkspace()
{
    // The slot's own entries depend on m_bSaveOnClose, the host's call after them does not; that
    // one needs the user-interface thread instead.
    SaveAllWindowStates();
    if (ISessionHost* host = UiHost())
        host->SaveAllWindowStates(m_nSlot);
}

void CRequestSocket::SavePlotWindows()
{
    CProfile* profile = AppProfile();
    if (!m_bSaveOnClose || !profile)
        return;
    const QString base = QStringLiteral("Charts\\PLOT\\") + FormatUInt02(static_cast<uint32_t>(m_nSlot));
    // The entries of all listed securities are removed before the open charts are written. Without
    // this pass a chart closed since the last save would keep its old entry and open again at the
    // next restore.
    for (const CItem* item : m_SECURITIES) {
        const auto* row = static_cast<const CLSecurity*>(item);
        profile->DeleteProfileEntry(base + QLatin1Char('\\') + row->SECBOARD + row->SECCODE);
    }
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        if (w.registeredName != QLatin1String("PLOT"))
            continue;
        // Board and code are joined without a separator. RestorePlotWindows and the deletion above
        // build the same text, so the three must change together.
        const QString section = base + QLatin1Char('\\') + w.board + w.code;
        // No Closed value is written here, so RestorePlotWindows derives it from IsVisible: a
        // chart saved as hidden counts as closed and is not opened again.
        profile->WriteProfileInt(section, QStringLiteral("IsVisible"), w.visible ? 1 : 0);
        profile->WriteProfileInt(section, QStringLiteral("SpaceID"), w.space);
    }
}

void CRequestSocket::RestoreOrderbookWindows()
{
    CProfile* profile = AppProfile();
    const QString base = GetStartDocumentKey(QStringLiteral("ORDERBOOK"), QString(), QString());
    // The walk may close windows and open new ones: it runs over a copy of
    // the row list, and looks each row up again before using it.
    const std::vector<CItem*> rows(m_SECURITIES.begin(), m_SECURITIES.end());
    for (CItem* item : rows) {
        auto* row = static_cast<CLSecurity*>(item);
        // SecurityVariant gives an empty text when the variant cannot be built. Such a row is
        // skipped, because an empty security would match any order book in CloseTableWindows.
        const QString params = SecurityVariant(*row);
        if (params.isEmpty())
            continue;
        // A security that is no longer visible loses its open order book, one window for each
        // call, and its saved state is not looked at.
        if (!row->IsVisible()) {
            CloseTableWindows(QStringLiteral("ORDERBOOK"), params);
            continue;
        }
        const QString key = base + QLatin1Char('\\') + TrimRight(params);
        m_strCurrentBoardID = row->SECBOARD;
        m_strCurrentSecCode = row->SECCODE;
        if (!profile || !profile->HasSection(key))
            continue;
        const int isVisible = profile->GetProfileInt(key, QStringLiteral("IsVisible"), 0);
        // Each value falls back on the one read before it. With no values stored, IsVisible is 0,
        // so Visible is 0 and Closed is 1 and nothing opens. With IsVisible 0 and Closed 0 the
        // book is opened, but hidden.
        const int visible = profile->GetProfileInt(key, QStringLiteral("Visible"), isVisible);
        const int closed = profile->GetProfileInt(key, QStringLiteral("Closed"), isVisible == 0 ? 1 : 0);
        const int space = profile->GetProfileInt(key, QStringLiteral("SpaceID"), 0);
        if (closed != 0)
            continue;
        const int depth = profile->GetProfileInt(key, QStringLiteral("MaxSize"), kDefaultDepth);
        // Not positioned, so the zero coordinates have no effect. ShowOrderbook uses the depth
        // given here only when the table is already open; otherwise it reads MaxSize again itself,
        // with the _Default key as a further fallback.
        ShowOrderbook(params, depth, 0, 0, 0, visible, space);
        ReshowTableWindow(QStringLiteral("ORDERBOOK"), params);
    }
}

void CRequestSocket::RestorePlotWindows()
{
    CProfile* profile = AppProfile();
    const QString base = QStringLiteral("Charts\\PLOT\\") + FormatUInt02(static_cast<uint32_t>(m_nSlot));
    // A copy of the row list, for the same reason as in RestoreOrderbookWindows: opening and
    // closing windows during the walk must not disturb the iteration.
    const std::vector<CItem*> rows(m_SECURITIES.begin(), m_SECURITIES.end());
    for (CItem* item : rows) {
        auto* row = static_cast<CLSecurity*>(item);
        if (!row->IsVisible()) {
            // Chart windows are matched by the security code alone, without the board, here and in
            // OpenPlotWindow, whereas the profile key below uses both.
            CloseTableWindows(QStringLiteral("PLOT"), row->SECCODE);
            continue;
        }
        const QString key = base + QLatin1Char('\\') + row->SECBOARD + row->SECCODE;
        if (!profile || !profile->HasSection(key))
            continue;
        const int isVisible = profile->GetProfileInt(key, QStringLiteral("IsVisible"), 0);
        const int visible = profile->GetProfileInt(key, QStringLiteral("Visible"), isVisible);
        const int closed = profile->GetProfileInt(key, QStringLiteral("Closed"), isVisible == 0 ? 1 : 0);
        const int space = profile->GetProfileInt(key, QStringLiteral("SpaceID"), 0);
        if (closed != 0)
            continue;
        // Set only for a chart that is really going to be opened, and before OpenPlotWindow is
        // called. Charts have their own pair of fields, apart from the pair used for order books.
        m_strCurrentBoardID2 = row->SECBOARD;
        m_strCurrentSecCode2 = row->SECCODE;
        OpenPlotWindow(row, visible, space);
        ReshowTableWindow(QStringLiteral("PLOT"), row->SECCODE);
    }
}

void CRequestSocket::DeleteEmptyOrderbookKeys()
{
    CProfile* profile = AppProfile();
    const QString section = GetDocumentKey(QStringLiteral("ORDERBOOK"), QString(), QString());
    if (!profile || !profile->HasSection(section))
        return;
    // A key counts as empty when x0 and x1 are both 0, and a missing value reads as 0 too. A key
    // with only one of them set is kept.
    auto empty = [&](const QString& sub) {
        const QString key = section + QLatin1Char('\\') + sub;
        return profile->GetProfileInt(key, QStringLiteral("x0"), 0) == 0
               && profile->GetProfileInt(key, QStringLiteral("x1"), 0) == 0;
    };
    for (const QString& sub : profile->SubSections(section))
        if (empty(sub))
            profile->DeleteProfileEntry(section + QLatin1Char('\\') + sub);
    // The first pass covers the subsections the profile lists; this one covers the names made from
    // the board and code of each loaded security.
    for (const CItem* item : m_SECURITIES) {
        const auto* row = static_cast<const CLSecurity*>(item);
        const QString sub = row->SECBOARD + row->SECCODE;
        if (empty(sub))
            profile->DeleteProfileEntry(section + QLatin1Char('\\') + sub);
    }
}

// --- Finding, showing and closing windows -----------------------------------------------------------------

int CRequestSocket::HasTableWindow(const QString& tableName, const QString& security) const
{
    // For a table that is not an order book or a chart the security is ignored, so any window of
    // the table answers yes. The same holds for an order book or chart when the security is empty.
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (Matches(w, tableName, security))
            return 1;
    return 0;
}

int CRequestSocket::CloseTableWindows(const QString& tableName, const QString& security)
{
    ISessionHost* host = UiHost();
    if (!host)
        return 0;
    // Closes the first match only and returns 1, so a caller that wants all of them closed has to
    // call again until it gets 0. Zero also means that there is no host to ask on this thread.
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        if (Matches(w, tableName, security)) {
            host->CloseSlotWindow(w.id);
            return 1;
        }
    }
    return 0;
}

int CRequestSocket::IsTableWindowActive(const QString& tableName, const QString& security) const
{
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (w.active && Matches(w, tableName, security))
            return 1;
    return 0;
}

bool CRequestSocket::GetTableWindow(const QString& tableName, const QString& security, bool visibleOnly,
                                    SlotWindowInfo* window) const
{
    // Stricter than Matches: for these tables the security must be equal even when it is empty, so
    // an empty one finds only a window without a security. The comparison is exact, with no
    // trimming.
    const bool bySecurity = IsSecurityTable(tableName) || tableName == QLatin1String("CHART");
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        // The name of the table a window shows now goes before the name it was registered under,
        // which serves only when the first is empty. HasTableWindow and CloseTableWindows look at
        // the registered name alone.
        const QString own = w.tableName.isEmpty() ? w.registeredName : w.tableName;
        if (own != tableName || (visibleOnly && !w.visible))
            continue;
        if (bySecurity && w.security != security)
            continue;
        // The output may be null when the caller only asks whether such a window exists; it is
        // left untouched when nothing is found.
        if (window)
            *window = w;
        return true;
    }
    return false;
}

void CRequestSocket::ReshowTableWindow(const QString& tableName, const QString& security)
{
    SlotWindowInfo w;
    ISessionHost* host = UiHost();
    // Only visible windows are looked for, so a window restored as hidden is not brought up by
    // this call.
    if (host && GetTableWindow(tableName, security, true, &w))
        host->ReshowSlotWindow(w.id);
}

int* CRequestSocket::GetTableCounter(const QString& tableName)
{
    // The closed list of tables whose windows can be toggled by name. For any other name the
    // result is null and no flag is created, which is how ToggleTableWindow refuses it.
    static const char* const kNames[] = {
        "MARKETS", "BOARDS", "SECURITIES", "CROSSRATES", "ALL_TRADES", "ORDERBOOK", "ORDERS", "NEGDEALS",
        "QUOTES", "STOPORDERS", "REPORTS", "USTRADES", "TRADES", "TRDACC", "FIRMS", "USERS", "POSITIONS",
        "CLR_POSITIONS", "RISK_RATES", "IND_RISK_RATES", "RISK_INFO", "FIRM_HOLDING_TOTAL", "BCMESSAGES", "NEWS",
        "INDEXES", "CURRENCY", "COMPLEXPRODUCTTYPES", "RATING", "CONTRACTS", "DELIVERY_REPORT",
        "LIQUID_SECURITIES", "PLOT"};
    for (const char* name : kNames)
        if (tableName == QLatin1String(name))
            return &m_tableShown[tableName];
    return nullptr;
}

void CRequestSocket::ShowTableWindows(const QString& tableName, bool show)
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    bool matched = false;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        if (w.registeredName != tableName)
            continue;
        matched = true;
        host->ShowSlotWindow(w.id, show);
    }
    // With no window of the table one is opened, whatever the show argument says. The callers in
    // this file first make sure that a window exists, so for them a request to hide never opens
    // one.
    if (!matched) {
        host->SetCurrentSlot(m_nSlot);
        host->OpenTableWindow(m_nSlot, tableName, 1, -1);
    }
    host->RefreshFieldChooser();
}

bool CRequestSocket::ActivateTableWindow(const QString& tableName, const QString& security, SlotWindowInfo* window)
{
    ISessionHost* host = UiHost();
    if (!host)
        return false;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot)) {
        // The securities are compared for every table here, not just for order books and charts,
        // and trailing padding is ignored. An empty security therefore matches only windows whose
        // own security is blank.
        if (w.registeredName != tableName || TrimRight(w.security) != TrimRight(security))
            continue;
        host->ActivateSlotWindow(w.id);
        host->RefreshFieldChooser();
        if (window)
            *window = w;
        return true;
    }
    return false;
}

int CRequestSocket::CountTableWindows(const QString& tableName, const QString& params) const
{
    int count = 0;
    // Both texts must be equal exactly: there is no trimming, and empty parameters count only the
    // windows with an empty security.
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        count += w.registeredName == tableName && w.security == params ? 1 : 0;
    return count;
}

int CRequestSocket::RaiseSlotWindows()
{
    ISessionHost* host = UiHost();
    return host ? host->RaiseSlotWindows(m_nSlot) : 0;
}

QString CRequestSocket::SecurityVariant(const CLSecurity& security) const
{
    // A failure to build the variant is turned into an empty text, so one bad row does not stop a
    // walk over the whole list. Callers must read empty as "no variant".
    try {
        QString params;
        GetSecurityVariant(params, security);
        return params;
    } catch (const CException&) {
        return QString();
    }
}

CLSecurity* CRequestSocket::FindSecurityByVariant(const QString& params) const
{
    // Empty parameters are refused at once, because they would otherwise match the first row whose
    // variant could not be built.
    const QString wanted = TrimRight(params);
    if (wanted.isEmpty())
        return nullptr;
    // Nothing is indexed: the variant of each row is built again until one fits, so the cost grows
    // with the number of securities. The first match wins, and the pointer belongs to the list.
    for (CItem* item : m_SECURITIES) {
        auto* row = static_cast<CLSecurity*>(item);
        if (TrimRight(SecurityVariant(*row)) == wanted)
            return row;
    }
    return nullptr;
}

// --- Order books and charts ---------------------------------------------------------------------------------

void CRequestSocket::ShowOrderbook(const QString& params, int depth, int positioned, int x, int y, int visible,
                                   int space)
{
    CProfile* profile = AppProfile();
    CLSecurity* security = FindSecurityByVariant(params);
    // The data comes before the window. An open table is only activated with the depth given; a
    // missing one is created and queued, and if that fails no window is opened.
    if (FindOrderbookTable(params)) {
        ActivateHandle(TableCode::ORDERBOOK, params, depth, 1);
    } else {
        auto read = [&](const QString& key, int fallback) {
            return profile ? profile->GetProfileInt(key, QStringLiteral("MaxSize"), fallback) : fallback;
        };
        // The depth argument is not used for a new table. The security's own MaxSize wins, then
        // the one under _Default, then 20: with 10 stored under _Default and nothing for the
        // security, d is 10.
        const int d0 = read(GetStartDocumentKey(QStringLiteral("ORDERBOOK"), QString(), QStringLiteral("_Default")),
                            kDefaultDepth);
        const int d = read(GetStartDocumentKey(QStringLiteral("ORDERBOOK"), QString(), params), d0);
        if (TraceLock())
            LogTrace(QStringLiteral("**W5** ShowOrderbook"));
        // The entry joins the list through the worker's queue: the user
        // interface never takes the open-table lock for writing while a
        // worker may wait for it.
        CTableBase* replica = CreateOrderbookReplica(
            CParams(params, security ? security->SECBOARD : QString(), security ? security->SECCODE : QString(), d));
        if (!replica)
            return;
        QueueOrderbookEntry(*replica, d, 1);
    }

    // The part above runs on any thread; from here on only the user-interface thread goes further.
    ISessionHost* host = UiHost();
    if (!host)
        return;
    if (!HasTableWindow(QStringLiteral("ORDERBOOK"), params)) {
        // A window needs the board and code of a row, so without a listed security none is opened,
        // though the table above has been asked for.
        if (!security)
            return;
        // A negative space means leaving the space as it is. The space and slot are made current
        // before the window is opened.
        if (space >= 0)
            host->SetCurrentSpace(space);
        host->SetCurrentSlot(m_nSlot);
        host->OpenSecurityWindow(m_nSlot, QStringLiteral("ORDERBOOK"), security->SECBOARD, security->SECCODE,
                                 positioned != 0, QPoint(x, y), visible);
        m_tableShown[QStringLiteral("ORDERBOOK")] = 1;
        return;
    }
    // An existing window is activated, then moved only if a position was given. The visible
    // argument plays no part here, as it applies to new windows alone.
    SlotWindowInfo w;
    if (!ActivateTableWindow(QStringLiteral("ORDERBOOK"), params, &w))
        return;
    if (positioned)
        host->MoveSlotWindow(w.id, QPoint(x, y));
    if (space >= 0)
        host->SetSlotWindowSpace(w.id, space);
}

void CRequestSocket::ActivateOrderbook(const QString& params, const QString& board, const QString& code, int depth)
{
    // The data half of ShowOrderbook, with no window opened. The caller supplies board and code,
    // so the security need not be in the list; the depth argument again matters only for a table
    // already open.
    if (FindOrderbookTable(params)) {
        ActivateHandle(TableCode::ORDERBOOK, params, depth, 1);
        return;
    }
    CProfile* profile = AppProfile();
    auto read = [&](const QString& key, int fallback) {
        return profile ? profile->GetProfileInt(key, QStringLiteral("MaxSize"), fallback) : fallback;
    };
    const int d0 =
        read(GetStartDocumentKey(QStringLiteral("ORDERBOOK"), QString(), QStringLiteral("_Default")), kDefaultDepth);
    const int d = read(GetStartDocumentKey(QStringLiteral("ORDERBOOK"), QString(), params), d0);
    if (TraceLock())
        LogTrace(QStringLiteral("**W6** ActivateOrderbook"));
    if (CTableBase* replica = CreateOrderbookReplica(CParams(params, board, code, d)))
        QueueOrderbookEntry(*replica, d, 1);
}

void CRequestSocket::OpenPlotWindow(const CLSecurity* security, int visible, int space)
{
    if (!security)
        return;
    // The chart is drawn from the trades, so ALL_TRADES has to be active first; if that fails no
    // window is opened.
    if (!ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1))
        return;
    ISessionHost* host = UiHost();
    if (!host)
        return;
    if (!HasTableWindow(QStringLiteral("PLOT"), security->SECCODE)) {
        if (space >= 0)
            host->SetCurrentSpace(space);
        host->SetCurrentSlot(m_nSlot);
        host->OpenSecurityWindow(m_nSlot, QStringLiteral("PLOT"), security->SECBOARD, security->SECCODE, false,
                                 QPoint(), visible);
        return;
    }
    SlotWindowInfo w;
    if (ActivateTableWindow(QStringLiteral("PLOT"), security->SECCODE, &w) && space >= 0)
        host->SetSlotWindowSpace(w.id, space);
}

void CRequestSocket::CheckNewMessages()
{
    // Two conditions must hold: an urgent message is flagged and its number is above the last one
    // handled. With 7 handled, 7 is ignored and 8 goes on.
    if (!m_BCMESSAGES.m_bUrgentMessage || m_BCMESSAGES.m_nLastMessageNo <= m_nLastMessageNo)
        return;
    m_nLastMessageNo = int(m_BCMESSAGES.m_nLastMessageNo);
    ISessionHost* host = UiHost();
    if (!host)
        return;
    const QString table = QStringLiteral("BCMESSAGES");
    if (HasTableWindow(table, QString())) {
        // The flag is set along with showing the window, so that the next toggle command starts
        // from "shown".
        m_tableShown[table] = 1;
        ShowTableWindows(table, true);
    } else {
        host->SetCurrentSlot(m_nSlot);
        host->OpenTableWindow(m_nSlot, table, 1, -1);
    }
    ActivateTableWindow(table, QString());
    // Cleared only once the window has been shown, so the same urgent message does not raise it a
    // second time.
    m_BCMESSAGES.m_bUrgentMessage = 0;
    host->FlashMainWindow();
}

void CRequestSocket::UpdateLoginPane()
{
    ISessionHost* host = GetSessionHost();
    // The pane is shared by all slots, so only the current one may write to it.
    if (!host || host->CurrentSlot() != m_nSlot)
        return;
    // A worker does not touch the pane; it posts a message to the slot and leaves.
    if (!host->IsUiThread()) {
        PostMessage(WM_SLOT_LOGINPANE);
        return;
    }
    QString text;
    // Logged out, the text stays empty and clears the pane. Logged in without a broker reference,
    // a login of abc shows as [abc].
    if (m_bLoggedIn.load()) {
        text = m_strBrokerRef.isEmpty() ? QStringLiteral("[%1]").arg(m_strLogin) : TextBeforeSlash(m_strBrokerRef);
        host->FitLoginPane(text);
    }
    host->SetStatusPaneText(kPaneLogin, text);
}

// --- The update check ---------------------------------------------------------------------------------------

std::atomic<int> g_bAutoCheckForUpdates{0};

QString CRequestSocket::ProgramBuildText() const
{
    return QString::fromLatin1(FileVersionText);
}

void CRequestSocket::PostCheckUpdates()
{
    PostMessage(WM_SLOT_CHECKUPDATES);
}

// --- Messages, titles and repainting of the views ----------------------------------------------------------

namespace {

// The two kinds that take posted messages and title updates. Real-time charts are left out; they
// are reached through NotifyWindowChart.
bool IsView(const SlotWindowInfo& w)
{
    return w.view == SlotViewKind::Table || w.view == SlotViewKind::HistoryChart;
}

// The real-time chart a window offers: a chart window's own, or the chart
// pane that is the active view of a window of securities, messages or news.
bool OffersChart(const SlotWindowInfo& w)
{
    if (w.view == SlotViewKind::RealTimeChart)
        return true;
    return w.view == SlotViewKind::Table && w.activeChart
           && (w.tableName == QLatin1String("SECURITIES") || w.tableName == QLatin1String("BCMESSAGES")
               || w.tableName == QLatin1String("NEWS"));
}

// Every window of every slot is asked: a chart draws the order books of
// any slot and picks the slot's by the number it is given. A window without
// a chart is passed over; the walk goes on to the charts after it.
void NotifyCharts(ChartNotice notice, int slot)
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    for (const SlotWindowInfo& w : host->AllWindows())
        if (OffersChart(w))
            host->NotifyWindowChart(w.id, notice, slot);
}

} // namespace

void CRequestSocket::NotifyDataLoaded(int code, int tableCode)
{
    // The export does not need the user-interface thread, while the notices below go out only on
    // it. It runs first, before the views are told of the new securities.
    if (tableCode == TableCode::SECURITIES && m_nMetastock != 0)
        ExportMarkedQuotes();
    SendToViews(WM_SLOT_DATALOADED, code, tableCode);
    PostToDialogs(WM_SLOT_DATALOADED, code, tableCode);
    if (ISessionHost* host = UiHost())
        host->PostToOptionsDialog(m_nSlot, WM_SLOT_DATALOADED, code, tableCode);
}

void CRequestSocket::PostToViews(int message, int wparam, int lparam)
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    // Both kinds of view get every message here, without the selection by table that SendToViews
    // makes for history charts.
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (IsView(w))
            host->PostToWindowView(w.id, message, wparam, lparam);
}

void CRequestSocket::SendToViews(int message, int wparam, int lparam)
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    // History charts draw trades: of the data-loaded notices those of
    // ALL_TRADES concern them, and those of SECURITIES, whose rows the charts
    // show; so does a change of the instruments the lists offer.
    const bool charts = (message == WM_SLOT_DATALOADED
                         && (lparam == TableCode::ALL_TRADES || lparam == TableCode::SECURITIES))
                        || message == WM_VIEW_INSTRUMENTSCHANGED;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (w.view == SlotViewKind::Table || (charts && w.view == SlotViewKind::HistoryChart))
            host->SendToWindowView(w.id, message, wparam, lparam);
}

void CRequestSocket::PostToDialogs(int message, int wparam, int lparam)
{
    if (ISessionHost* host = UiHost())
        host->PostToSlotDialogs(m_nSlot, message, wparam, lparam);
}

void CRequestSocket::UpdateWindowTitles()
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (IsView(w))
            host->UpdateWindowViewTitle(w.id);
}

void CRequestSocket::UpdateChartTitles()
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        if (w.view == SlotViewKind::HistoryChart)
            host->UpdateWindowViewTitle(w.id);
}

void CRequestSocket::RefreshChartWindows()
{
    ISessionHost* host = UiHost();
    if (!host)
        return;
    // Covers the windows of all slots, not just this one, so each chart is given the slot of its
    // own window and not m_nSlot.
    for (const SlotWindowInfo& w : host->AllWindows()) {
        if (w.view == SlotViewKind::RealTimeChart)
            host->NotifyWindowChart(w.id, ChartNotice::ResetTitle, w.slot);
        else if (w.view == SlotViewKind::Table)
            host->RepaintWindowView(w.id);
    }
}

void CRequestSocket::RefreshChartOrderbooks()
{
    PostChartOrderbookRefresh();
    RequestChartOrderbooks();
}

void CRequestSocket::PostChartOrderbookRefresh()
{
    NotifyCharts(ChartNotice::PostOrderbookRefresh, m_nSlot);
}

void CRequestSocket::RequestChartOrderbooks()
{
    NotifyCharts(ChartNotice::RequestOrderbooks, m_nSlot);
}

// --- The View menu's table commands -----------------------------------------------------------------------

void CRequestSocket::ToggleTableWindow(const QString& tableName)
{
    // The counter serves as a test that the table may be toggled; its value is read later, in
    // ToggleWindows.
    if (GetTableCounter(tableName))
        ToggleWindows(tableName, ResolveMessageId(tableName), QString());
}

void CRequestSocket::ToggleReplicaWindow(CTableBase& replica)
{
    // The replica's parameters select the data to activate, but the windows are then found by
    // table name alone.
    ToggleWindows(replica.m_strTableName, replica.m_nTableCode, replica.m_strParams);
}

// The flag is looked up at each use: opening a window may add flags of
// other tables meanwhile.
void CRequestSocket::ToggleWindows(const QString& tableName, int tableCode, const QString& params)
{
    // The table must be active before any window is touched: an empty name, a zero code or a
    // refused activation ends the command with the flag unchanged.
    if (tableName.isEmpty() || tableCode == 0 || !ActivateHandle(tableCode, params, kNoTableLimit, 1))
        return;
    ISessionHost* host = UiHost();
    if (!host)
        return;
    if (!HasTableWindow(tableName, QString())) {
        host->SetCurrentSlot(m_nSlot);
        host->OpenTableWindow(m_nSlot, tableName, 1, -1);
        // The window opened shown: the next command while it is the active
        // child hides it, not a second one that shows it again.
        if (HasTableWindow(tableName, QString()))
            m_tableShown[tableName] = 1;
        return;
    }
    // Being active is not enough: the window must also be visible, so a hidden one is shown by the
    // command and not hidden again.
    bool activeShowsTable = false;
    for (const SlotWindowInfo& w : WindowsOf(m_nSlot))
        activeShowsTable = activeShowsTable || (w.active && w.visible && Matches(w, tableName, QString()));
    int& shown = m_tableShown[tableName];
    // Hides only when the table is in front and flagged as shown. Flag 1 with an active window
    // gives 0; flag 1 with another window active gives 1, which brings the table up; flag 0 always
    // gives 1.
    shown = activeShowsTable && shown ? 0 : 1;
    ShowTableWindows(tableName, shown != 0);
}
