#pragma once
// What a table model needs of its slot's session, as small seams: the session
// implements them, tests fake them. Nothing here reaches a widget or the
// automation objects.
#include <QHash>
#include <QString>

#include <cstdint>

class CItem;
class CLHolding;
class CLSecurity;
class CLBoard;
class CTableBase;

// Automation notices of one table's rows. ReplBegin and ReplEnd bracket the
// rows of one update block.
class IRowNotices {
public:
    virtual ~IRowNotices() = default;
    virtual void FireAddRow(int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireUpdateRow(int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireDeleteRow(int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireClearTable(int tableCode, const QString& params) = 0;
    virtual void FireReplBegin(int tableCode, const QString& params) = 0;
    virtual void FireReplEnd(int tableCode, const QString& params) = 0;
};

// A tone of the given frequency and length; the application plays it, tests
// count it. The table model waits the pause after each tone itself through
// Pause (a test beeper makes it free).
class IBeeper {
public:
    virtual ~IBeeper() = default;
    virtual void Beep(int frequency, int milliseconds) = 0;
    virtual void Pause(int milliseconds) = 0;
};

// The slot's settings the table model reads.
struct TableSessionSettings {
    int beepOnOrders = 0;
    int beepOnTrades = 0;
    int beepOnOrdersFreq = 660;
    int beepOnTradesFreq = 440;
    int lastTrades = 0;      // item caps of TRADES, ALL_TRADES, NEWS; 0 none
    int lastAllTrades = 0;
    int lastNews = 0;
};

// The session's time settings that every date and time text uses: its clock
// difference to the server (seconds), TimeZoneMode and TimeZoneOffset (hours).
struct TableTimeSettings {
    int64_t clockDifference = 0;
    int mode = 0;
    int offsetHours = 0;
};

class ITableSession {
public:
    virtual ~ITableSession() = default;

    // --- Identity, connection, settings ------------------------------------
    virtual int SlotNumber() const = 0;
    // The socket is connected (cache files are touched only then).
    virtual bool IsConnected() const { return true; }
    // Dotted IPv4 text of the gateway and its port (cache file names).
    virtual QString ServerAddress() const { return QString(); }
    virtual int ServerPort() const { return 0; }
    virtual TableSessionSettings Settings() const { return {}; }

    // --- Log -----------------------------------------------------------------
    // The "Events" switches MainTrans or MainAllEvents2 are on.
    virtual bool LogErrors() const { return false; }
    // Writes one line of the table model's log (the event list and client log).
    virtual void Log(const QString& text);

    // --- Notices ---------------------------------------------------------------
    virtual IRowNotices* RowNotices() { return nullptr; }
    // 0 full load, 1 update, 3 loading; relayed to the slot's windows.
    virtual void NotifyDataLoaded(int code, int tableCode) { (void)code; (void)tableCode; }
    // The rows of a reference replica (SECURITIES, CROSSRATES, BOARDS,
    // CROSSBOARDS) are about to be freed, or were loaded again: the session
    // has every replica that links to them drop its links / link again.
    virtual void ReferenceRowsRemoving(CTableBase& replica) { (void)replica; }
    virtual void ReferenceRowsLoaded(CTableBase& replica) { (void)replica; }

    // --- Reference lookups (null when not found) -------------------------------
    virtual CLSecurity* FindSecurity(const QString& board, const QString& code, bool includeHidden)
    { (void)board; (void)code; (void)includeHidden; return nullptr; }
    virtual CLSecurity* FindSecurityById(int64_t secId, bool includeHidden)
    { (void)secId; (void)includeHidden; return nullptr; }
    virtual CLSecurity* FindSecurityByCode(const QString& code, bool includeHidden)
    { (void)code; (void)includeHidden; return nullptr; }
    virtual CLSecurity* FindSecurityByName(const QString& name, bool includeHidden)
    { (void)name; (void)includeHidden; return nullptr; }
    virtual CLSecurity* FindCrossRate(const QString& key1, const QString& key2) { (void)key1; (void)key2; return nullptr; }
    virtual CLBoard* FindBoard(const QString& board) { (void)board; return nullptr; }
    virtual CLBoard* FindCrossBoard(const QString& board) { (void)board; return nullptr; }
    // ISSUENUMBER of the ISSUES row of that issue code, "" when none.
    virtual QString IssueNumberOf(const QString& issueCode) { (void)issueCode; return QString(); }

    // --- Login values ----------------------------------------------------------
    virtual QString BrokerRef() const { return QString(); }
    virtual QString BaseBoards() const { return QString(); }
    virtual int MarketNumber() const { return 0; }
    // Rights bit 2 of the login: the user may see other clients' positions.
    virtual bool SeesOtherPositions() const { return false; }

    // --- Session-side filing of reference rows ----------------------------------
    virtual void MapBaseBoard(const QString& code, const QString& board) { (void)code; (void)board; }
    virtual void IndexOption(CLSecurity* row) { (void)row; }
    virtual void LoadUserVolatility(CLSecurity* row) { (void)row; }
    virtual void LoadFixedAmount(CLSecurity* row) { (void)row; }

    // --- Cell text and sorting ----------------------------------------------------
    virtual TableTimeSettings TimeSettings() const { return {}; }
    // Added to the order numbers cells show (the login header "OrdersOffset").
    virtual int64_t OrdersOffset() const { return 0; }
    // The session has its socket object; without one nothing is sorted.
    virtual bool HasSocketObject() const { return true; }
    // The option of the options market with the same underlying, expiry and
    // strike as `option` and the given type ('P' for the paired columns).
    virtual CLSecurity* FindOption(const CLSecurity* option, QChar type) { (void)option; (void)type; return nullptr; }
    // The currency a currency or security code names: "" for an empty code,
    // "RUB" for "SUR"; others only where the session has a currency security.
    virtual QString GetCurrencyName(const QString& code) const;
    // Rate of the currency against the base currency; 1.0 for "", "RUB", "SUR".
    virtual double GetCurrencyRate(const QString& code) const { (void)code; return 1.0; }
    // LOTSIZE units a holding could buy with its money / sell on margin; -1
    // when that does not apply.
    virtual int64_t GetMaxLotsByMoney(const CLHolding* row) { (void)row; return -1; }
    virtual int64_t GetMaxLotsByMargin(const CLHolding* row) { (void)row; return -1; }
    // The application's interface language setting ("RUS" for Russian).
    virtual QString Language() const { return QString(); }
    // A new message or news row was brought into view: the slot's table views
    // show its text (WM_VIEW_NEWTEXTROW).
    virtual void PostNewTextRow(int tableCode) { (void)tableCode; }

    // --- Column layouts ----------------------------------------------------------
    // The slot's own document section ("Documents\" + two-digit slot) and the
    // one its windows start from (the "Start" setting).
    virtual QString DocumentSection() const;
    virtual QString StartDocumentSection() const { return DocumentSection(); }
    // The "SaveOnClose" setting: layouts are saved when windows close.
    virtual bool SaveOnClose() const { return true; }
    // The exchange interface describes the table and the session keeps its
    // replica (ISSUES decides whether ISSUENUMBER is offered).
    virtual bool IsTableAvailable(int tableCode) const { (void)tableCode; return false; }

    // --- Display filter, order books, colours ---------------------------------------
    // The ORDERS replica's active orders (order number to row, the orders
    // whose STATUS is "O"); null when the session has no ORDERS replica.
    virtual const QHash<int64_t, CItem*>* ActiveOrders() const { return nullptr; }
    // BrokerID of the login reply; "" when it sent none.
    virtual QString BrokerId() const { return QString(); }
    // The slot's market ("MICEX_CUR" is the currency market).
    virtual QString MarketName() const { return QString(); }
    // Rights bit 15 of the login: the user may see other clients' orders,
    // stop orders and trades.
    virtual bool SeesOtherClients() const { return false; }
    // The slot's ISSUES table is in use (holdings are shown by issue or by
    // security).
    virtual bool IssuesInUse() const { return false; }
    // Filters setting "CcpNegDealBoards": boards of central-counterparty
    // negotiated deals, whose sides show the other way round.
    virtual QString CcpNegDealBoards() const { return QStringLiteral("PSRP,TADM"); }
    // Colors setting "BkgUserVolatility" (0x00BBGGRR; 0xFF000000 automatic).
    virtual uint32_t BkgUserVolatility() const { return 0xFF000000u; }

    // --- Update check -------------------------------------------------------------
    virtual bool AutoCheckForUpdates() const { return false; }
    // The program's build text ("6.0.151.1").
    virtual QString ProgramBuildText() const { return QString(); }
    // Posts WM_SLOT_CHECKUPDATES with the slot number.
    virtual void PostCheckUpdates() {}
};
