#pragma once
// The session of one slot: everything the terminal knows about one connection
// to a gateway. It holds the slot's settings, the values the gateway sent at
// login, the session state, the table replicas, the order books, the
// open-table list the worker polls, both interface descriptions, the worker
// thread, the handshake events and interlocked counters through which the
// worker and the user interface meet, and the status and traffic figures.
//
// Threads: the user interface thread owns the session, its replicas and its
// lists of windows, and it alone writes what the worker learns (the login's
// values, option bits and rights, the server's texts and addresses, the
// rates): the worker packs them into the payload of a slot message and the
// handler applies them (ApplyLogin and the others below). The worker reads
// the settings, which the user interface thread wrote before it started,
// and its own copy of the login's values (CGatewayClient::m_login), never
// the slot's. A member both threads touch while the worker runs is atomic
// or sits under a named lock, and its comment says which.
#include "core/DataArray.h"
#include "core/ReadWriteLock.h"
#include "core/iface/MicexIface.h"
#include "platform/Event.h"
#include "session/OpenTables.h"
#include "session/SessionHost.h"
#include "session/WebResources.h"
#include "tablemodel/SecuritiesList.h"
#include "tablemodel/TableBase.h"
#include "tablemodel/TableSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

class CSocketThread;
struct LoginValues;
struct RefusalValues;
class CTableDataPayload;
class CRefreshPayload;
class CBlockPayload;
class CTablePreparePayload;
class IClock;
class ISessionHost;
class ISessionAutomation;
class CLSecurity;
class CLAccount;
class CLContract;
class CLLegalSecurity;
class CLIssue;
class CLIndex;
class CLPositions;
class CLHolding;
class CLOrder;
class CLStopOrder;
class CLMessage;
class CLNews;
class CLTariffPlan;
class CMicexField;
class CMicexEnumType;
class CItem;
class CTableList;
class IExportSheet;

// Session states, as automation reads them.
enum SessionState : int {
    SS_DISCONNECTED = 0,
    SS_CONNECTING = 1,
    SS_ENTERING = 2,
    SS_LOADING_MTE = 3,
    SS_LOADING_ADMIN = 4,
    SS_LOADING_CLIENT = 5,
    SS_LOADING_SYSTEM_TABLES = 6,
    SS_READY = 7,
    SS_TRANSACTING = 8,
    SS_DISCONNECTING = 9,
    SS_CLOSING_SYSTEM_TABLES = 10,
};

// Status-bar panes the session writes.
enum StatusPane : int {
    kPaneMessage = 0,   // the wide pane of menu prompts and one-off notes
    kPaneResponseTime = 35000,
    kPaneConnection = 35001,
    kPaneStatus = 35002,
    kPaneLogin = 35003,
    kPaneRequest = 35004,
    kPaneTransfer = 35005,
    kPaneServerTime = 35007,
    kPaneServerDate = 35008,
};

// Set the first time any slot's login is offered a newer terminal; never
// cleared while the process runs (the main frame sets it too).
extern std::atomic<int> g_bUpgradeOffered;
// The application's "AutoCheckForUpdates": an UPDATE_INFO row offering a
// newer installer starts the update check by itself.
extern std::atomic<int> g_bAutoCheckForUpdates;

class CRequestSocket : public ITableSession, public IRowNotices {
public:
    CRequestSocket();
    ~CRequestSocket() override;
    CRequestSocket(const CRequestSocket&) = delete;
    CRequestSocket& operator=(const CRequestSocket&) = delete;

    // --- Lifecycle (user interface thread) -----------------------------------
    void OpenSession(int openedBy);
    bool InitSession();
    int Connect();
    bool StartSocketThread();
    void CloseSession(int openedBy);
    int Activate();
    void ClearLogin();

    // --- Settings --------------------------------------------------------------
    void LoadSettings();
    void SaveSettings();
    // The slot's own and start sections of its table windows, from "Start".
    void LoadDocumentSections();
    // Per-security values of the slot's personal and hot lists.
    int SavePersonalListEntry(const CLSecurity& security);
    int SaveUserVolatility(const CLSecurity& security);
    int SavePersonalListFlag(const CLSecurity& security);
    int SaveHotListEntry(const CLSecurity& security);
    int SaveFixedPrice(const CLSecurity& security);
    int SaveFixedBuy(const CLSecurity& security);
    int SaveFixedSell(const CLSecurity& security);
    int SaveFixedAmount(const CLSecurity& security);
    // The profile sections of this slot ("Initialization\03" for slot 3).
    QString SlotSection(const char* base) const;
    // The initial order kind of a new order: the "Type:" choice when it is
    // "From Previous" (0) or "Market" (1), else 2 + the limited order's type.
    static int InitialOrderKind(int mktLimit, int orderType) { return mktLimit < 2 ? mktLimit : orderType + 2; }

    // --- Credentials (worker thread) ---------------------------------------------
    int LoadPublicKey();
    int GenerateSessionKey();
    int EncryptData(const QString& publicKeyHex, const QByteArray& input, QByteArray& output);
    static int HexEncode(const QByteArray& input, QString& output);
    // The key file LoadPublicKey reads: relative names in the data folder.
    QString PublicKeyPath() const;

    // --- Helpers -----------------------------------------------------------------
    void ShowPasswordChangeResult(int failed);
    void RefreshAllDocuments();
    void ShowResponseTime();
    CTableBase* FindOrderbookTable(const QString& securityKey) const;
    // The slot caption, or the slot number as two digits.
    QString GetCaption() const;
    // Empties every replica and order book (user interface thread).
    void ClearAllReplicas();

    // --- Lookups (user interface thread; SessionLookups.cpp) ----------------------
    // Rows by their business keys; null when absent. Removed (deleted or
    // hidden) rows are skipped unless said otherwise or `includeHidden` is set.
    CLAccount* FindTradeAccount(const QString& account) const;        // removed rows too
    CLContract* FindContract(const QString& code) const;
    CLSecurity* FindSecurityByKey(const QString& key, bool includeHidden) const;
    CLSecurity* FindCrossRate(const QString& board, const QString& code, bool includeHidden);
    CLLegalSecurity* FindLiquidSecurity(const QString& code, int category) const;
    CLIssue* FindIssueByCode(const QString& code) const;
    CLIndex* FindIndex(const QString& board, const QString& code) const;
    CLPositions* FindPosition(const QString& reference) const;        // removed rows too
    CLHolding* FindHolding(const QString& reference, const QString& secCode) const;  // removed rows too
    CLStopOrder* FindStopOrder(int64_t number) const;
    CLOrder* FindOrderByNumber(int64_t number) const;
    CLMessage* FindMessage(int32_t id) const;
    CLNews* FindNews(int32_t id) const;
    // The first open-table entry of the table; an order book's must also
    // have the parameter text. Under the open-table lock (read).
    TABLEHANDLE* FindTableHandle(int tableId, const QString& params) const;
    // The time of the TESYSTIME row, 0 when there is none; true when positive.
    bool GetServerTimeValue(int64_t& value) const;
    // Stores in the list how many of its rows are neither deleted nor hidden.
    void CountVisibleRows(CTableList& list) const;
    // The order-book parameter text of the security.
    void GetSecurityVariant(QString& params, const CLSecurity& security) const;
    // The width of a broker-server transaction's input field; 0 when unknown.
    int GetClientFieldInfo(const QString& transaction, const QString& field) const;
    // An output field of a broker-server table, or null.
    const CMicexField* GetClientTableFieldInfo(const QString& table, const QString& field) const;
    // TESYSTIME changed: the server clock's offset to the local one, counted
    // from the start of the polling pass that brought it.
    void UpdateServerTimeOffset();
    // After a refresh block of the replica was applied (or failed).
    void OnTableUpdated(CTableBase& replica);
    // The server time now (local time plus the offset) and, for the current
    // slot, its date and time panes.
    void UpdateServerTime();
    // The worker's poll interval from the refresh modes; wakes the worker.
    void UpdateTimer();
    void SelectTimer() { UpdateTimer(); }
    // The worker polls at once.
    void PollNow();
    // Runs the table views' automatic exports once unless they run now.
    void RunAutoExportsOnce();
    // The security's last price and volume today into columns B and C of
    // the export sheet's row n + 1: 1, or 0 on a spreadsheet error.
    int WriteQuoteCells(const CLSecurity& security, int sheetRow);
    void MarkWorkbookSaved();
    void ClearMetastockExport() { m_nMetastock = 0; }

    // --- Options and tariffs (user interface thread; Tariffs.cpp) -----------------
    void IndexOption(CLSecurity* row) override;
    CLSecurity* FindOption(const CLSecurity* option, QChar type) override;
    // The plan of that name ("" is "DEFAULT"); selector 0 skips deleted plans.
    CLTariffPlan* FindTariffPlan(const QString& name, int selector) const;
    // The rate of the last band whose threshold is not above the amount.
    int32_t GetTariffRate(const QString& name, int64_t amount) const;
    // Rebuilds the plan's bands from the TARIFFS replica.
    void BuildTariffBands(const QString& name);

    // --- Transactions (Transactions.cpp) --------------------------------------------
    // Any thread but the worker's. The gateway's result, or -99 (no worker,
    // or the exchange failed), -100 (another transaction is outstanding, or
    // off the user interface thread: the slot stayed busy with another
    // caller's for TransactionBusyWait()), -710 (signing failed);
    // `resultText` and `numbers` as the reply gave.
    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& resultText, QString& numbers);
    // The text of -100, the answer while another transaction of the slot is outstanding.
    static QString TransactionBusyText();
    // How long a caller off the user interface thread (an automation
    // client's, on the transaction pool) waits for the slot's transaction
    // lock before it answers -100: the trader's transaction holds the lock
    // through its whole wait for the exchange, and a pool thread kept
    // behind it would be kept from every other slot's clients.
    static constexpr int kDefaultTransactionBusyWaitMs = 2000;
    void SetTransactionBusyWait(int milliseconds) { m_nTransactionBusyWaitMs = milliseconds; }
    int TransactionBusyWait() const { return m_nTransactionBusyWaitMs.load(); }
    // Enters an order or stop order just sent as the user's own; 1 when
    // handled, 0 for no record, another TYPE or an unbound replica.
    int AddOwnOrder(const CLOrder* order, const QString& numbers);
    // The ORDERS ("N") or STOPORDERS ("S") row of the record's number that
    // is neither removed nor hidden, or null (OwnOrderRemoval.cpp).
    CItem* FindOwnOrder(CLOrder* order) const;
    // Marks the user's own order of the record's number withdrawn ("A"
    // becomes "W") before the gateway's next data says so; 1 when the lookup
    // was made, 0 for no record, another TYPE or an unbound replica.
    int RemoveOwnOrder(CLOrder* order);

    // --- Reconnect and password change (Reconnect.cpp; user interface thread) --------
    void OnNewClientSession();
    void OnNeedNewPassword();
    int ChangePassword();

    // --- Web resources (WebResources.cpp; user interface thread) ----------------------
    // Starts fetching the menu when it is due (or `force`d); the menu is
    // empty until the fetch's message brings its items.
    void LoadWebResources(bool force);
    const std::vector<RES_MENU_ITEM>& WebResources() const { return m_webResources; }
    // A fetch's result (WM_SLOT_WEBRESOURCES): the menu when `load` is the
    // last load started, else nothing.
    void ApplyWebResources(uint64_t load, std::vector<RES_MENU_ITEM> items);
    // The last load started has not brought its result yet.
    bool WebResourcesPending() const;

    // --- Status (any thread; posted when off the user interface thread) -----------
    void SetStatusText(const QString& text);
    void SetStatusPane(int paneId, const QString& text);
    void SetRefreshState(int icon);
    void SetRequestIcon(int icon);
    void SetTransferIcon(int icon);
    void RefreshMainLayout();
    // The status bar of the current slot by session state.
    void UpdateStatusBar();
    void UpdateConnectionRow();
    // What the dialogs, options pages and automation call after they change
    // the slot: the same as UpdateConnectionRow.
    void NotifyStateChanged() { UpdateConnectionRow(); }
    void UpdateConnectionCounters();
    // Closes the slot's windows (posted from a worker).
    void CloseWindows();
    void CloseDialogs();
    void ShowWindows(bool show);
    bool IsCurrentSlot() const;
    bool OnUiThread() const;
    QString StatusText() const;

    // --- What the worker learned (user interface thread; SlotMessageHandler.cpp) --------
    // The values of a login (WM_SLOT_LOGINACCEPTED): those read before an
    // upgrade offer always; the rest, the rights and the logged-in flags
    // when the reading went through.
    void ApplyLogin(const LoginValues& login);
    // A refused login: its message and limits, the login values reset and
    // trading forbidden (m_bRight7).
    void ApplyRefusal(const RefusalValues& refusal);
    // The one writer of the texts a keep-alive reply may change and of the
    // USD rate, by their reply keys ("Description", "HomePage", "Feedback",
    // "WebResources", "CategorizationUrl", "UsdRate"): true when the slot's
    // value changed; false for another key.
    bool ApplyServerInfo(const QString& key, const QString& value);

    // The table settings as the members hold them now (user interface thread).
    SlotTableSettings TableSettings() const;
    // Hands the table settings to the worker, which takes them with the
    // table changes between rounds: every writer of a table setting calls it
    // once it is done (user interface thread).
    void PublishTableSettings();

    // --- Worker hand-over ----------------------------------------------------------
    void SetState(int state);
    int GetState() const { return m_nState.load(); }
    // Observes every state change (the thread that makes it); for the
    // connection manager's and tests' eyes. Set while no worker runs.
    void SetStateObserver(std::function<void(int slot, int state)> observer) { m_stateObserver = std::move(observer); }
    // The clock every timed wait of this session measures by.
    void SetClock(IClock* clock);
    IClock& Clock() const;
    // Pause after a failed send or receive of the worker's client.
    void SetClientFailurePause(int milliseconds) { m_nClientFailurePauseMs = milliseconds; }
    int ClientFailurePause() const { return m_nClientFailurePauseMs; }
    CSocketThread* Worker() const { return m_pThread; }
    // Posts a worker message to the host's target.
    bool PostMessage(int messageId, int64_t value = 0, std::unique_ptr<class CSlotPayload> payload = nullptr) const;
    // Automation notices.
    void FireDisconnected(int failed);
    void FireSynchronized();
    void FireConnected(int success);
    void FireRequested();
    void FireReplied();

    // --- Open tables: user interface and automation side (TableHandles.cpp) -----------
    // Sets the entry's active flag (and its maxSize unless -1); the change
    // reaches the worker before its next round. false when the list has no
    // entry of that table (for ORDERBOOK: of that security key).
    bool ActivateHandle(int32_t tableId, const QString& params, int32_t maxSize, int32_t active);
    // Marks the entry for reopening with the parameters: the next round
    // closes the table if it is open and opens it again.
    bool ReactivateHandle(int32_t tableId, const QString& params, int32_t maxSize);
    // Reloads an opened table from scratch (rows, view and cache file emptied).
    void ReloadTable(int32_t tableId, const QString& params, int32_t maxSize);
    // The entry's requested-field list from the profile, given to the
    // replica of that table too; the list.
    QString LoadTableFields(const QString& tableName, CTableBase* replica);
    // The replica of a table id, or null (FIRMS and a few others have none).
    CTableBase* GetTableById(int32_t tableId, const QString& params);
    // The replica with that reference number (standard or order book), or null.
    CTableBase* FindReplicaByReference(int32_t reference) const;
    // The table of the replica with that reference is open at the gateway.
    bool IsTableOpened(int32_t reference) const;
    // The list has an entry for the replica with that reference.
    bool IsListed(int32_t reference) const;
    // Whether the list has an entry of that table (the first with the id;
    // for ORDERBOOK the one of that security key, trailing blanks aside), and
    // when asked its active and opened flags.
    bool HasTableHandle(int32_t tableId, const QString& params, int32_t* active = nullptr,
                         int32_t* opened = nullptr) const;
    // An order book that a window made: its entry joins the list before the
    // worker's next round.
    void QueueOrderbookEntry(CTableBase& replica, int32_t maxSize, int32_t refresh);
    // What the worker's InitAllTables asks of the user interface thread for
    // one standard table: its replica bound afresh; for a table the
    // description holds (listed), its requested fields and cache flag back.
    struct ReplicaBinding {
        int32_t tableId = 0;
        bool listed = false;
        QString name;
        QString fields;   // out
        int cache = 0;    // out
    };
    void BindStandardReplicas(std::vector<ReplicaBinding>& tables);
    // A description the worker read aside takes the place of the exchange's
    // (broker false) or the broker server's (broker true) on the user
    // interface thread, which alone changes them: the worker waits meanwhile,
    // so neither thread reads one being deleted. Replicas bound to the old
    // description's tables are unbound first (bound again as the new session
    // opens them); `fresh` is left holding the old description.
    void AdoptDescription(bool broker, CMicexIface& fresh);
    // The standard replica of a table id (FIRMS included), or null.
    CTableBase* StandardReplica(int32_t tableId);
    // A new order-book replica of the request's security (user interface
    // thread), owned by the session's order-book list.
    CTableBase* CreateOrderbookReplica(const CParams& request);
    // Key of a table's start-up window state (under the start section).
    QString GetStartDocumentKey(const QString& tableName, const QString& suffix, const QString& security) const;

    // --- Table windows of the slot (SlotWindows.cpp; user interface thread) ---------------
    // Key of a table window's state under the slot's own section; the
    // security text counts for order books and charts only.
    QString GetDocumentKey(const QString& tableName, const QString& suffix, const QString& security) const;
    // The windows' "IsVisible", "Closed" and "SpaceID" when "SaveOnClose" is
    // on. A closing order book names its security: the slot's other order
    // books keep their records.
    void SaveWindowState(const QString& tableName, int closed, const QString& security = QString());
    void SaveAllWindowStates();
    void SavePlotWindows();
    // The workspace: the records above and each window's own state (place,
    // filters, columns), written while the windows show the session.
    void SaveWorkspace();
    // Reopens the order books and charts saved for the slot; a security the
    // gateway removed closes its window instead.
    void RestoreOrderbookWindows();
    void RestorePlotWindows();
    // Forgets saved order books that hold no window position.
    void DeleteEmptyOrderbookKeys();
    int HasTableWindow(const QString& tableName, const QString& security) const;
    // Closes the first matching window: 1, or 0 when none matched.
    int CloseTableWindows(const QString& tableName, const QString& security);
    int IsTableWindowActive(const QString& tableName, const QString& security) const;
    // The first window of the slot showing the table (and, for order books
    // and charts, exactly that security); false when none.
    bool GetTableWindow(const QString& tableName, const QString& security, bool visibleOnly,
                        SlotWindowInfo* window = nullptr) const;
    void ReshowTableWindow(const QString& tableName, const QString& security);
    // The shown flag of a table name, or null for a name without one.
    int* GetTableCounter(const QString& tableName);
    // Shows and raises, or hides, the slot's windows of the table; without
    // one, opens one.
    void ShowTableWindows(const QString& tableName, bool show);
    // Shows, raises and activates the first window of the table showing the
    // security; false when there is none.
    bool ActivateTableWindow(const QString& tableName, const QString& security,
                             SlotWindowInfo* window = nullptr);
    int CountTableWindows(const QString& tableName, const QString& params) const;
    // Opens or activates the order book of a security (its parameter text)
    // with its window; a negative space keeps the current one.
    void ShowOrderbook(const QString& params, int depth, int positioned, int x, int y, int visible, int space);
    // Makes sure the order book of a security is open, without a window.
    void ActivateOrderbook(const QString& params, const QString& board, const QString& code, int depth);
    // Opens or activates the real-time chart window of a security.
    void OpenPlotWindow(const CLSecurity* security, int visible, int space);
    // A new broadcast message shows the messages window.
    void CheckNewMessages();
    // Who is logged in on the current slot, in pane 35003 (posted when off
    // the user interface thread).
    void UpdateLoginPane();
    // The View menu's command for a table of the slot: activates the table,
    // then opens its first window, or hides the windows while one of them
    // is the active child and shows them otherwise. Nothing for a table
    // without a shown flag or without an open-table entry.
    void ToggleTableWindow(const QString& tableName);
    // The same for the table of a replica.
    void ToggleReplicaWindow(CTableBase& replica);
    // The relay of WM_SLOT_DATALOADED after a block was applied: the quote
    // export of a SECURITIES block, then the slot's views and dialogs and
    // the options dialog.
    void NotifyDataLoaded(int code, int tableCode) override;
    // Posted to the slot's table views and history charts.
    void PostToViews(int message, int wparam, int lparam);
    // Handled at once by the slot's table views; the data-loaded notice of
    // ALL_TRADES by its history charts too.
    void SendToViews(int message, int wparam, int lparam);
    // Posted to the dialogs registered for the slot.
    void PostToDialogs(int message, int wparam, int lparam);
    // Renews the titles of the slot's table views and history charts;
    // UpdateChartTitles those of its history charts only.
    void UpdateWindowTitles();
    void UpdateChartTitles();
    // Of every slot: the real-time charts renew their captions, the table
    // views repaint.
    static void RefreshChartWindows();
    // The real-time charts refresh this slot's order books they draw
    // (PostChartOrderbookRefresh), then ask for them again
    // (RequestChartOrderbooks).
    void RefreshChartOrderbooks();
    void PostChartOrderbookRefresh();
    void RequestChartOrderbooks();
    // The update check of the table model's UPDATE_INFO rows.
    bool AutoCheckForUpdates() const override { return g_bAutoCheckForUpdates.load() != 0; }
    QString ProgramBuildText() const override;
    void PostCheckUpdates() override;
    // What both toggles do, with the shown flag of the table's name.
    void ToggleWindows(const QString& tableName, int tableCode, const QString& params);
    // Raises the slot's windows above those of other slots; how many moved.
    int RaiseSlotWindows();
    // The order-book parameter text of the security; "" when the broker
    // server's description cannot build one.
    QString SecurityVariant(const CLSecurity& security) const;
    // The security whose order-book parameter text this is, or null.
    CLSecurity* FindSecurityByVariant(const QString& params) const;

    // --- Trading helpers (TradingHelpers.cpp; user interface thread) --------------------------
    QString FormatEnumValue(const QString& typeName, const QString& code) const;
    const CMicexEnumType* FindMteFieldEnum(const QString& transaction, const QString& field) const;
    const CMicexEnumType* FindClientFieldEnum(const QString& transaction, const QString& field) const;
    int GetEnumValueIndex(const QString& transaction, const QString& field, const QString& value) const;
    QString FormatMteFieldValue(const QString& transaction, const QString& field, int position) const;
    CLSecurity* GetCurrencySecurity(const QString& currency) const;
    double GetCurrencyRate(const QString& currency) const override;
    QString GetCurrencyName(const QString& currency) const override;
    int IsBrokerRefAllowed(const QString& reference) const;
    void SetDefaultTradeAccount();
    int64_t GetBuysAvailable(const CLHolding* holding) const;
    int64_t GetSellsAvailable(const CLHolding* holding) const;
    int64_t GetMaxLotsByMoney(const CLHolding* row) override { return GetBuysAvailable(row); }
    int64_t GetMaxLotsByMargin(const CLHolding* row) override { return GetSellsAvailable(row); }

    // --- Quote export (QuoteExport.cpp; user interface thread) ---------------------------------
    // Connects the live export of the marked securities (switch "Metastock"),
    // or disconnects it when the switch is off: 1, or 0 when it cannot start.
    int ExportQuotesToExcel();
    void ExportMarkedQuotes();
    void ExportQuoteRow(CLSecurity& security, int row);
    int WriteExcelCell(int column, int row, const QString& text, int bold, int colour);
    // The file the export rewrites: "ExcelFile", relative names in the data folder.
    QString QuoteExportPath() const;

    // --- Worker messages: user interface side (SlotMessageHandler.cpp) ----------------
    bool OnTableOpenedData(CTableDataPayload* payload);
    bool OnTableOpenedData2(CTableDataPayload* payload);
    // A first block in a kept buffer, cleared first as the replica's
    // first-block flag says; the buffer is emptied.
    bool OnTableOpenedData3(CBlockPayload* payload);
    // A grouped update block; the second form empties its kept buffer.
    int OnGroupTablesData(CBlockPayload* payload);
    int OnGroupTablesData2(CBlockPayload* payload);
    // The status line names the table of the open-table entry being opened.
    void OnTableOpening(int32_t entryUid);
    // Applies a refresh reply's blocks: 0 when all were applied, 1 otherwise.
    int ParseGroupTables_(const CDataArray* data, int64_t roundStartNs = 0);
    void OnAllTablesOpened();
    void UpdateProgress(int code, int updatedTables, int64_t roundStartNs = 0);
    void OnReconnecting();
    // Loads the cache file of the table the worker is about to open and
    // tells it which rows to ask for (the cache handshake).
    void PrepareTableCache(CTablePreparePayload& payload);

    // --- Automation notices (SessionNotices.cpp) ----------------------------------------
    void FireParsed();
    void FireUpdate();
    void FireAddRow(int tableCode, const QString& params, CItem* row) override;
    void FireUpdateRow(int tableCode, const QString& params, CItem* row) override;
    void FireDeleteRow(int tableCode, const QString& params, CItem* row) override;
    void FireClearTable(int tableCode, const QString& params) override;
    void FireReplBegin(int tableCode, const QString& params) override;
    void FireReplEnd(int tableCode, const QString& params) override;
    void FireTableClosed(int tableCode, const QString& params);
    void NotifyTableOpened(CTableBase& replica);
    // Empties the replica without a notice per row (a session's end or
    // start, the cached rows read before a table opens, a reload): the
    // automation clients that follow it are told first, and take the table
    // again when it is next announced.
    void EmptyReplica(CTableBase& replica);
    // Appends one value per field code (SlotInfoField) to the array; the
    // number of codes in the list.
    int BuildSlotInfoArray(const QList<int>& fieldCodes, QVariantList& array) const;
    IRowNotices* RowNotices() override { return this; }
    // The links other replicas hold into a reference replica's rows.
    void ReferenceRowsRemoving(CTableBase& replica) override;
    void ReferenceRowsLoaded(CTableBase& replica) override;

    // --- ITableSession ------------------------------------------------------------------
    int SlotNumber() const override { return m_nSlot; }
    bool IsConnected() const override { return m_bConnected.load() != 0; }
    QString ServerAddress() const override { return m_strPeerAddress; }
    int ServerPort() const override { return m_nPeerPort; }
    TableSessionSettings Settings() const override;
    bool LogErrors() const override;
    void Log(const QString& text) override;
    CLSecurity* FindSecurity(const QString& board, const QString& code, bool includeHidden) override;
    CLSecurity* FindSecurityById(int64_t secId, bool includeHidden) override;
    CLSecurity* FindSecurityByCode(const QString& code, bool includeHidden) override;
    CLSecurity* FindSecurityByName(const QString& name, bool includeHidden) override;
    CLSecurity* FindCrossRate(const QString& key1, const QString& key2) override;
    CLBoard* FindBoard(const QString& board) override;
    CLBoard* FindCrossBoard(const QString& board) override;
    QString BrokerRef() const override { return m_strBrokerRef; }
    QString BaseBoards() const override { return m_strBaseBoards; }
    int MarketNumber() const override { return m_nMarketId; }
    // The login's "Server": "MICEX_CUR" is the currency market.
    QString MarketName() const override { return m_strServerName; }
    bool SaveOnClose() const override { return m_bSaveOnClose != 0; }
    int64_t OrdersOffset() const override { return m_nOrdersOffset; }
    QString CcpNegDealBoards() const override { return m_strCcpNegDealBoards; }
    uint32_t BkgUserVolatility() const override { return uint32_t(m_nBkgUserVolatility); }
    QString DocumentSection() const override;
    QString StartDocumentSection() const override;
    bool SeesOtherPositions() const override { return m_bRight2 != 0; }
    void MapBaseBoard(const QString& code, const QString& board) override { m_codeToBoard.insert(code, board); }
    void LoadUserVolatility(CLSecurity* row) override;
    void LoadFixedAmount(CLSecurity* row) override;
    QString IssueNumberOf(const QString& issueCode) override;
    // The server clock's offset to the local one, "TimeZoneMode" and "TimeZoneOffset".
    TableTimeSettings TimeSettings() const override;
    // The session is its own socket object.
    bool HasSocketObject() const override { return true; }
    // The application's "Language", through the host; "" without one.
    QString Language() const override;
    void PostNewTextRow(int tableCode) override;
    // The broker server's description holds the table, so the session keeps
    // its replica.
    bool IsTableAvailable(int tableCode) const override;
    const IntegerRowMap* ActiveOrders() const override { return &m_ORDERS.m_activeOrders; }
    QString BrokerId() const override { return m_strBrokerID; }
    bool SeesOtherClients() const override { return m_bRight15 != 0; }
    // The ISSUES replica holds rows.
    bool IssuesInUse() const override { return m_ISSUES.GetCount() > 0; }

    // ===================================================================================
    // Members, in their role order.

    // Identity and connection settings.
    int m_nSlot = 0;                       // set before any worker of the slot starts; never changes after
    int m_nStartSection = -2;              // "Start"
    std::atomic<int> m_nChangeCount{0};
    int m_nOpenCount = 0;
    int m_bWindowsShown = 1;
    int m_bSaveOnClose = 1;                // "SaveOnClose"
    QString m_strCaption;                  // "SlotCaption"
    QString m_strDocSection;               // the slot's table-window section
    QString m_strStartDocSection;
    // The table settings: written and read on the user interface thread
    // alone (a client's Set, the connection manager, Options, LoadSettings);
    // the worker opens tables with its own copy, which each writer hands it
    // by PublishTableSettings (as m_bOrdersInBackground below).
    QString m_strFilter1, m_strFilter2, m_strTicker, m_strPeriod;
    int64_t m_nStartTime = 0, m_nEndTime = 0;
    int m_nDepth = 0, m_nDailyDepth = 0;
    // What the worker learns from here on is written by the user interface
    // thread alone, as the worker's messages tell it (see the class comment).
    QString m_strPeerAddress;              // as the connected socket reports it (WM_SLOT_PEERADDRESS)
    int m_nPeerPort = 0;
    QString m_strServer;                   // "RemoteServer": host[:port][,key file]
    int m_nRemotePort = 7800;              // "RemotePort"
    int m_nBasePort = 0;                   // "BasePort"
    int m_nCurrentPort = 0;
    int m_nMarketId = 0;                   // from the login's "Server"; history loaders get it at their start

    // Login-reply texts (the last five also refreshed by keep-alive replies).
    QString m_strServerName, m_strVersion, m_strProtocol, m_strDescription, m_strHomePage, m_strFeedback,
        m_strWebResources, m_strCategorizationUrl;
    int m_bMicexOrTest = 0;
    QString m_strUpgradeLocation, m_strUpgradeLogin, m_strUpgradePassword;
    int m_nUpgradeID = 0;
    QString m_strUpgradeInfo;

    // Ids from the login reply. The client and terminal ids, the wire
    // switches m_bRight10 to m_bRight13 and m_strMarketID are also read by a
    // transaction's caller on another thread (ExecuteTransaction): the user
    // interface thread writes them under m_requestWordsLock, and that caller
    // reads them under it.
    int m_nBaseSessionID = 0;
    int m_nSessionID = 0;
    int m_nTerminalID = 0;
    int m_nFirmID = -1;
    int m_nClientID = -1;

    std::atomic<int> m_nState{SS_DISCONNECTED};
    // Transactions carry this connection word; nothing gives it another value.
    int m_nConnection = -1;

    int m_nHighPriceLimit = 0, m_nLowPriceLimit = 0;
    int m_nRefreshDelay = 0;               // the gateway's lower bound of the poll interval, ms
    int64_t m_nOrdersOffset = 0;
    int m_bSubscribed = 0, m_bUseLastRowID = 0, m_bPrecisePositions = 0, m_bChainedUpdates = 0, m_bFreePassword = 0;
    std::atomic<int> m_bClosed{1};         // 0 after an accepted login
    int m_bMarginTrading = 0, m_nMargin = 0, m_bUseMarginLevel = 0, m_nMarginLimit = 0, m_nQcLevel = 0,
        m_bFilterRPS = 0, m_bSubtractCommission = 0, m_nExchangeFeeRate = 0, m_nCategory = 0, m_nM1371 = 0;
    QString m_strBaseCurrCode;
    int m_nIcebergSupport = -1;
    int m_nIcebergMaxHiddenRatio = 0;
    double m_dIcebergMinVisibleValue = 0.0;
    QString m_strIcebergBoards, m_strClientBoards, m_strBaseBoards, m_strBoardsT0, m_strBoardsT2, m_strSettleCodesT0,
        m_strSettleCodesT2, m_strObligationBoards, m_strNonMarketBoards, m_strNonIndexableBoards;
    int64_t m_nServerIdentity = 0;         // peer IPv4 << 32 | port, of MTE Connect (WM_SLOT_SERVERIDENTITY)
    int m_nLastMessageNo = 0;
    // Written before a worker starts (a password change starts a new one);
    // each login of the worker reads it.
    int m_bPasswordChangePending = 0;
    uint8_t m_bSavePassword = 0;
    uint8_t m_bSecureConnection = 0;       // "SecureConnection"
    QString m_strLogin;                    // "Login"
    QString m_strPassword;                 // as typed into the connect dialog
    QString m_strBrokerRef, m_strBrokerRefClient, m_strBrokerRefComment;
    QString m_strBrokerID, m_strTariffID, m_strDefTrdAccID;
    QString m_strSelTrdAcc;                // the trade account picked in a TRDACC window; empty none
    // Written before a worker starts, or as the worker's WM_SLOT_PASSWORDCHANGED
    // tells; the worker sends its own copy (CGatewayClient::m_passwordDigest).
    QByteArray m_passwordDigest{16, '\0'};
    QString m_strRefusalMessage;           // "Message" of a refused login
    QString m_strMessage;                  // "Message" of an accepted login
    int m_nUsdRate = 0;                    // "UsdRate"
    QString m_strDescriptionText;          // stays empty; the worker copies it
    uint8_t m_bConnectAtStart = 1;         // "ShowConnectBox"
    int m_bShowReconnectBox = 1;
    int m_bShowStateBox = 1;
    uint8_t m_bAutoSession = 0;
    int m_nOpenedBy = 0;
    std::atomic<int> m_bAutomationConnect{0};

    // No-response settings: warning enabled, reconnect enabled, their seconds.
    // The user interface thread writes them; the worker reads the reconnect
    // pair at every receive, so those two are atomic.
    int m_bNoResponseWarning = 1;
    std::atomic<int> m_bNoResponseReconnect{0};
    int m_nNoResponseWarning = 10;
    std::atomic<int> m_nNoResponseReconnect{60};

    std::atomic<int> m_bLoggedIn{0};
    // Right flags decoded from the login's option word.
    int m_bRight2 = 0, m_bEnableSubRef = 0, m_bRight5 = 0, m_bRight15 = 0, m_bRight16 = 0, m_bRight17 = 0,
        m_bRight22 = 0, m_bRight27 = 0, m_bRight29 = 0, m_bRight30 = 0, m_bRight3 = 0, m_bRight28 = 0,
        m_bRight18 = 0, m_bDisableSubtrading = 0, m_bRight19 = 0, m_bRight20 = 0, m_bRight21 = 0, m_bRight7 = 0;
    // Wire switches: bit 11 lets replies be compressed (request bit 31), bit 10
    // lets requests be compressed (bit 24), bits 13 and 12 are copied into
    // request bits 1 and 0, bit 25 is kept.
    int m_bRight11 = 0;
    int m_bRight10 = 0;
    int m_bRight13 = 0;
    int m_bRight12 = 0;
    int m_bRight25 = 0;
    int m_nReconnect2Support = 0;
    int m_nMultiple = 0, m_nMaxStdConnections = 0, m_nMaxFastConnections = 0;
    QString m_strRights, m_strLoginType;
    int64_t m_nServerTime = 0, m_nFirstAuthorization = 0, m_nLastAuthorization = 0, m_nLastPasswordChange = 0;
    int m_nMaxInvalidPasswords = 5, m_nMaxInvalidPasswordsToDisable = 15, m_nUnavailabilityPeriod = 300,
        m_nPasswordValidityPeriod = 365, m_nPasswordExpirationMark = 30, m_nPasswordExpirationMode = 0;
    QString m_strMarketID;                 // "MarketID" header of transactions
    QString m_strCurrentBoardID, m_strCurrentSecCode, m_strCurrentStopType;
    QString m_strCurrentBoardID2, m_strCurrentSecCode2;
    QString m_strSysPublicKey, m_strUnusedKeyText;
    // The worker's own while it runs (LoadPublicKey, GenerateSessionKey): no
    // other thread reads them, and the slot clears them after it ended.
    QString m_strPublicKey;
    QString m_strPublicKeyName;            // "PublicKeyName"
    QByteArray m_sessionKey;
    QString m_strZeroTime;
    int64_t m_nZeroTime = 0;
    int m_nTimeZoneMode = 0, m_nTimeZoneOffset = 0, m_nTimeZoneHours = 0;
    QString m_strOrderMarkets, m_strNegDealMarkets, m_strCcpOrderBoards, m_strCcpNegDealBoards;
    int m_nInitialMktLimit = 0, m_nInitialOrderType = 0, m_nInitialAmountType = 1, m_nInitialPriceType = 1,
        m_nFixedAmount = 1, m_nInitialOrderKind = 0;
    uint8_t m_bOrderEndTimeEnabled = 0, m_bNotifyWhenAdded = 0, m_bNotifyWhenRemoved = 0;
    uint8_t m_bCacheTrades = 0, m_bCacheAllTrades = 0, m_bCacheNews = 0, m_bMarkOwnTrades = 0;
    // A table setting (see m_strFilter1): user interface thread; the worker
    // reads its own copy.
    uint8_t m_bOrdersInBackground = 1;
    int m_nLastTrades = 0, m_nLastAllTrades = 0, m_nLastNews = 0;
    // A table setting (see m_strFilter1): each login asks for it, from the
    // worker's own copy.
    int m_nMaxOrderbookSize = 0;
    uint8_t m_bBeepOnOrders = 0, m_bBeepOnTrades = 0;
    int m_nBeepOnOrdersFreq = 660, m_nBeepOnTradesFreq = 440;
    uint8_t m_bCurrentDateOnly = 0;
    int64_t m_nChartDataStartTime = 0;     // today at 06:00 local time
    std::atomic<int> m_nBlocksAtOpening{0};

    // Lists.
    std::vector<std::unique_ptr<CTableBase>> m_orderbooks;   // owned, user interface thread
    // The open-table list. While a worker runs, it alone changes the list
    // and its entries, and only under the write lock, held for a few
    // statements at a time: never across a request to the gateway and never
    // while the worker waits for the user interface. Other threads read the
    // list under the read lock for as briefly. What they want changed
    // (activations, reopenings, reloads, order books of windows) they queue
    // in m_tableChanges and the worker applies it between rounds, so the user
    // interface thread never waits for a worker that is itself waiting for a
    // handshake of the user interface thread. The worker reads the list
    // without the lock (no one else writes it). Once the worker has ended,
    // the user interface thread empties the list under the write lock.
    std::vector<std::unique_ptr<TABLEHANDLE>> m_openTables;
    mutable CReadWriteLock m_openTablesLock;
    std::vector<std::unique_ptr<CObject>> m_preparedOrders; // the prepared-order dialog's items
    QHash<QString, int> m_tableShown;                        // per table name

    // Table replicas, constructed empty; the worker binds them.
    CTableBase m_TRDACC, m_FIRMS, m_MARKETS, m_BOARDS;
    CSecuritiesList m_SECURITIES;
    CTableBase m_CROSSBOARDS;
    CSecuritiesList m_CROSSRATES;
    QHash<QString, CLSecurity*> m_optionIndex;
    CTableBase m_ISSUES, m_SETTLECODES, m_ORDERS, m_STOPORDERS, m_TRADES, m_ALL_TRADES, m_POSITIONS,
        m_CLR_POSITIONS, m_RISK_RATES, m_IND_RISK_RATES, m_RISK_INFO, m_FIRM_HOLDING_TOTAL, m_DEPOACCOUNTS,
        m_BCMESSAGES, m_NEWS, m_INDEXES, m_CURRENCY, m_COMPLEXPRODUCTTYPES, m_RATING, m_TESYSTIME, m_CONTRACTS,
        m_VOLAT_COEFF, m_DELIVERY_REPORT, m_TARIFF_PLANS, m_TARIFFS, m_HISTORY, m_HISTORY_DAILY, m_FE_HISTORY,
        m_FE_HISTORY_DAILY, m_UPDATE_INFO, m_UPDATE_DATA;
    std::atomic<int> m_bDownloadMode{0};
    std::atomic<int> m_bDownloadRequested{0};
    CTableBase m_LIQUID_SECURITIES, m_ASSETS;
    // Every standard replica with its TableCode, in member order.
    std::vector<std::pair<CTableBase*, int>> StandardReplicas();

    // Buffers, replies and interface descriptions.
    CDataArray m_buffer1, m_buffer2;
    int64_t m_nServerTimeValue = 0;
    int m_nServerTimeOffset = 0;
    std::atomic<uint32_t> m_nLastPassTick{0};   // written by the worker at each round's start
    // The start of the pass whose reply the main thread is applying, while
    // it applies one that carries it.
    std::optional<uint32_t> m_appliedPassTick;
    std::atomic<int> m_bConnected{0};
    std::atomic<int> m_bStarting{0};
    std::atomic<int> m_bClosing{0};
    double m_dResponseTime = 0.0;          // last response time, ms
    int m_bFastRefresh = 0, m_bSlowRefresh = 1;
    int m_bLockedRefresh = 0, m_nPeriod1 = 500, m_nPeriod2 = 10000;
    // The two descriptions: changed only on the user interface thread
    // (AdoptDescription) while the worker waits; both threads read them.
    CMicexIface m_exchangeIface;           // "MTE Structure"
    QHash<quintptr, int> m_dialogWindows;
    CMicexIface m_brokerIface;             // "CLI Structure"
    std::atomic<int> m_bRestored{0};
    std::atomic<int> m_bReadyIcon{0};      // the worker clears it as it loads the descriptions
    QHash<QString, QString> m_loginValues;
    QHash<QString, QString> m_codeToBoard;

    // Quote export state.
    QStringList m_registrationForm;
    int m_nBkgUserVolatility = 0;
    int m_nMetastock = 0, m_bExcelHidden = 0, m_bExcelCloseOnExit = 0, m_bUseRange = 0;
    IExportSheet* m_pExportSheet = nullptr;   // not owned; attached by the quote export
    QString m_strExcelFile, m_strExcelBook, m_strExcelSheet;
    int m_nExcelUpperRow = 0, m_nExcelLeftColumn = 0;
    QString m_strSecBoard, m_strSecCode, m_strSymbol;
    // The cells of the live quote export by (row, column), written out as a
    // whole workbook after each change, and each security's NUMTRADES and
    // VOLTODAY at its last export.
    struct ExportCell {
        QString text;
        int bold = 0;
        int colour = 0;
    };
    QMap<QPair<int, int>, ExportCell> m_exportCells;
    struct ExportMemory {
        int32_t numTrades = 0;
        int64_t volToday = 0;
    };
    QHash<QString, ExportMemory> m_exportMemory;   // by board and code
    int m_bExportDirty = 0;
    int m_nMinutesPerBar = 1, m_nVolumeType = 1, m_nConvVolumeType = 1, m_nConvertSelection = 0;

    // Traffic counters: the worker adds to them, the connection manager reads.
    std::atomic<int64_t> m_nRecvBytes{0};      // received, after inflation
    std::atomic<int64_t> m_nSentBytes{0};      // sent, before compression
    std::atomic<int64_t> m_nRecvWireBytes{0};  // received on the wire
    std::atomic<int64_t> m_nSentWireBytes{0};  // sent on the wire
    std::atomic<int> m_nConnections{0};
    std::atomic<double> m_dRecvRate{0.0};      // bytes per millisecond
    int m_nStats1 = 0, m_nStats2 = 0;
    // Refused logins in a row: the workers' own (one at a time; each starts
    // after the previous one ended).
    int m_nRefusals = 0;

    // Worker and synchronisation.
    // Guards the request words a transaction's caller reads off the user
    // interface thread (see the login reply's ids). Held for a few
    // assignments or copies, never while waiting.
    mutable std::mutex m_requestWordsLock;
    // Held by a transaction's caller from the hand-over to the worker until
    // the answer is read: the user interface thread waits for it with its
    // events turning, any other caller for at most TransactionBusyWait().
    std::recursive_timed_mutex m_transactionLock;
    // Written on the user interface thread under the transaction lock, so
    // that a transaction's caller on another thread reads it under that lock.
    CSocketThread* m_pThread = nullptr;
    std::atomic<int> m_nThreadId{0};
    // Dialogs and boxes of this slot's workers now running on the user
    // interface thread while their worker waits for the answer. Shared with
    // each call, which may outlive the slot when a stop ends the wait.
    const std::shared_ptr<std::atomic<int>> m_pUiCallsRunning = std::make_shared<std::atomic<int>>(0);
    // The text of a transaction refused while a dialog of the slot's worker
    // waits for the trader beneath its caller.
    static QString WorkerWaitsOnDialogText();
    // Interlocked counters: big update, open blocks in flight, refresh replies
    // in flight, transactions outstanding.
    std::atomic<int> m_nBigUpdate{0};
    std::atomic<int> m_nOpenBlocksInFlight{0};
    std::atomic<int> m_nRefreshInFlight{0};
    std::atomic<int> m_nTransactions{0};
    // Transaction waits running now (changed under the transaction lock), and
    // workers that ended while one ran: a worker is freed only when no wait
    // looks at it any more (a close can come from the events a user
    // interface thread's wait handles).
    int m_nTransactionWaits = 0;
    std::vector<std::unique_ptr<CSocketThread>> m_retiredWorkers;
    int m_bAutoExportRunning = 0;
    // Handshake events: first (windows restored after the tables opened),
    // second (a table's cache prepared), third and fifth unused, fourth
    // (layout restored), sixth (an order book activated).
    CEvent m_handshake[6];

    // --- Open tables and polling ---
    // The worker's run: raised by each start of a worker; messages of a run
    // that is over are dropped by their handler.
    std::atomic<int> m_nRun{0};
    // Changes of the open-table list asked for off the worker, applied by
    // the worker between rounds (see m_openTablesLock).
    std::mutex m_tableChangesLock;
    std::deque<TableHandleChange> m_tableChanges;
    // The table settings handed to the worker and not yet taken: written by
    // the user interface thread, taken by the worker, under m_tableChangesLock.
    std::optional<SlotTableSettings> m_pendingTableSettings;
    // Signalled by the handlers when a first block has been applied, and
    // when a refresh reply that brought a big update has been; the worker's
    // waits for them also watch its stop request.
    CEvent m_blockApplied;
    CEvent m_bigUpdateNotice;
    // The broker-server description offers REGISTER_PLAYER (220).
    int m_bRegisterPlayer = 0;
    // Connection-state icon counters of the connecting and reconnecting
    // messages (process-wide in effect: one per message kind).
    static std::atomic<int> s_nConnectingIcon;
    static std::atomic<int> s_nReconnectingIcon;

    // Pending order-book requests; their lock is taken before the open-table lock.
    std::recursive_mutex m_pendingOrderbooksLock;
    std::deque<std::unique_ptr<CParams>> m_pendingOrderbooks;

    void ResetTrafficCounters()
    {
        m_nRecvBytes = 0;
        m_nSentBytes = 0;
        m_nRecvWireBytes = 0;
        m_nSentWireBytes = 0;
        m_nConnections = 0;
        m_dRecvRate = 0.0;
        m_nStats1 = m_nStats2 = 0;
    }

    // Bands of the tariff plans (BuildTariffBands), by plan name folded to
    // upper case without trailing blanks: values, not row pointers, so a
    // TARIFFS block that frees rows leaves nothing dangling.
    struct TariffBand {
        int64_t threshold = 0;
        int32_t rate = 0;
    };
    QHash<QString, std::vector<TariffBand>> m_tariffBands;
    // The web-resources menu and the time of its last load (seconds).
    std::vector<RES_MENU_ITEM> m_webResources;
    int64_t m_nWebResourcesLoaded = 0;
    // The number of the last load started, whether its result is still to
    // come, and the fetches still running (user interface thread only): the
    // last load's fetch, and those it replaced, cancelled, until their
    // threads have ended.
    uint64_t m_nWebResourcesLoad = 0;
    bool m_bWebResourcesPending = false;
    std::vector<std::unique_ptr<CWebResourcesFetch>> m_webResourcesFetches;

private:
    void StopWorker(int limitMs);
    void WriteBookmarks();

    IClock* m_pClock = nullptr;
    int m_nClientFailurePauseMs = 1000;
    // Set by tests on the user interface thread, read by transaction callers
    // on any thread.
    std::atomic<int> m_nTransactionBusyWaitMs{kDefaultTransactionBusyWaitMs};
    std::function<void(int, int)> m_stateObserver;
    mutable std::mutex m_statusLock;
    QString m_strStatus;
};

// The bookmark section of a gateway: "Messages\" + address number + "-" + port.
QString BookmarkSection(int64_t serverIdentity);
