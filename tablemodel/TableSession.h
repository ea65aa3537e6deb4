#pragma once
// What a table model needs of its slot's session, as small seams: the session
// implements them, tests fake them. Nothing here reaches a widget or the
// automation objects.
#include <QHash>
#include <QString>

#include <cstdint>

class CItem;
class IntegerRowMap;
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

// Every question is answered by the session: the interface has a body only
// where the answer of a session without the data is the rule itself.
class ITableSession {
public:
    virtual ~ITableSession() = default;

    // --- Identity, connection, settings ------------------------------------
    virtual int SlotNumber() const = 0;
    // The socket is connected (cache files are touched only then).
    virtual bool IsConnected() const = 0;
    // Dotted IPv4 text of the gateway and its port (cache file names).
    virtual QString ServerAddress() const = 0;
    virtual int ServerPort() const = 0;
    virtual TableSessionSettings Settings() const = 0;

    // --- Log -----------------------------------------------------------------
    // The "Events" switches MainTrans or MainAllEvents2 are on.
    virtual bool LogErrors() const = 0;
    // Writes one line of the table model's log (the event list and client log).
    virtual void Log(const QString& text) = 0;

    // --- Notices ---------------------------------------------------------------
    virtual IRowNotices* RowNotices() = 0;
    // 0 full load, 1 update, 3 loading; relayed to the slot's windows.
    virtual void NotifyDataLoaded(int code, int tableCode) = 0;
    // The rows of a reference replica (SECURITIES, CROSSRATES, BOARDS,
    // CROSSBOARDS) are about to be freed, or were loaded again: the session
    // has every replica that links to them drop its links / link again.
    virtual void ReferenceRowsRemoving(CTableBase& replica) = 0;
    virtual void ReferenceRowsLoaded(CTableBase& replica) = 0;

    // --- Reference lookups (null when not found) -------------------------------
    virtual CLSecurity* FindSecurity(const QString& board, const QString& code, bool includeHidden) = 0;
    virtual CLSecurity* FindSecurityById(int64_t secId, bool includeHidden) = 0;
    virtual CLSecurity* FindSecurityByCode(const QString& code, bool includeHidden) = 0;
    virtual CLSecurity* FindSecurityByName(const QString& name, bool includeHidden) = 0;
    virtual CLSecurity* FindCrossRate(const QString& key1, const QString& key2) = 0;
    virtual CLBoard* FindBoard(const QString& board) = 0;
    virtual CLBoard* FindCrossBoard(const QString& board) = 0;
    // ISSUENUMBER of the ISSUES row of that issue code, "" when none.
    virtual QString IssueNumberOf(const QString& issueCode) = 0;

    // --- Login values ----------------------------------------------------------
    virtual QString BrokerRef() const = 0;
    virtual QString BaseBoards() const = 0;
    virtual int MarketNumber() const = 0;
    // Rights bit 2 of the login: the user may see other clients' positions.
    virtual bool SeesOtherPositions() const = 0;

    // --- Session-side filing of reference rows ----------------------------------
    virtual void MapBaseBoard(const QString& code, const QString& board) = 0;
    virtual void IndexOption(CLSecurity* row) = 0;
    virtual void LoadUserVolatility(CLSecurity* row) = 0;
    virtual void LoadFixedAmount(CLSecurity* row) = 0;

    // --- Cell text and sorting ----------------------------------------------------
    virtual TableTimeSettings TimeSettings() const = 0;
    // Added to the order numbers cells show (the login header "OrdersOffset").
    virtual int64_t OrdersOffset() const = 0;
    // The session has its socket object; without one nothing is sorted.
    virtual bool HasSocketObject() const = 0;
    // The option of the options market with the same underlying, expiry and
    // strike as `option` and the given type ('P' for the paired columns).
    virtual CLSecurity* FindOption(const CLSecurity* option, QChar type) = 0;
    // The currency a currency or security code names: "" for an empty code,
    // "RUB" for "SUR"; others only where the session has a currency security.
    // The body is what a session without currency securities answers.
    virtual QString GetCurrencyName(const QString& code) const;
    // Rate of the currency against the base currency; 1.0 for "", "RUB", "SUR".
    virtual double GetCurrencyRate(const QString& code) const = 0;
    // LOTSIZE units a holding could buy with its money / sell on margin; -1
    // when that does not apply.
    virtual int64_t GetMaxLotsByMoney(const CLHolding* row) = 0;
    virtual int64_t GetMaxLotsByMargin(const CLHolding* row) = 0;
    // The application's interface language setting ("RUS" for Russian).
    virtual QString Language() const = 0;
    // A new message or news row was brought into view: the slot's table views
    // show its text (WM_VIEW_NEWTEXTROW).
    virtual void PostNewTextRow(int tableCode) = 0;

    // --- Column layouts ----------------------------------------------------------
    // The slot's own document section ("Documents\" + two-digit slot); the
    // body is the rule, which needs nothing but the slot number.
    virtual QString DocumentSection() const;
    // The section its windows start from (the "Start" setting).
    virtual QString StartDocumentSection() const = 0;
    // The "SaveOnClose" setting: layouts are saved when windows close.
    virtual bool SaveOnClose() const = 0;
    // The session keeps a replica of the table because its interface
    // describes it (ISSUES decides whether ISSUENUMBER is offered).
    virtual bool IsTableAvailable(int tableCode) const = 0;

    // --- Display filter, order books, colours ---------------------------------------
    // The ORDERS replica's active orders (order number to row, the orders
    // whose STATUS is "O"); null when the session has no ORDERS replica.
    virtual const IntegerRowMap* ActiveOrders() const = 0;
    // BrokerID of the login reply; "" when it sent none.
    virtual QString BrokerId() const = 0;
    // The slot's market ("MICEX_CUR" is the currency market).
    virtual QString MarketName() const = 0;
    // Rights bit 15 of the login: the user may see other clients' orders,
    // stop orders and trades.
    virtual bool SeesOtherClients() const = 0;
    // The slot's ISSUES table is in use (holdings are shown by issue or by
    // security).
    virtual bool IssuesInUse() const = 0;
    // Filters setting "CcpNegDealBoards": boards of central-counterparty
    // negotiated deals, whose sides show the other way round.
    virtual QString CcpNegDealBoards() const = 0;
    // Colors setting "BkgUserVolatility" (0x00BBGGRR; 0xFF000000 automatic).
    virtual uint32_t BkgUserVolatility() const = 0;

    // --- Update check -------------------------------------------------------------
    virtual bool AutoCheckForUpdates() const = 0;
    // The program's build text ("6.0.151.1").
    virtual QString ProgramBuildText() const = 0;
    // Posts WM_SLOT_CHECKUPDATES with the slot number.
    virtual void PostCheckUpdates() = 0;
};
