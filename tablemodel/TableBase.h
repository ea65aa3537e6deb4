#pragma once
// A table replica as the terminal shows it. CTableBase is the replica itself
// (a CMteList): it applies the blocks its session delivers to the rows and,
// when a view is bound, to the visible-row list; it links new rows to the
// reference tables, reads the personal and hot lists into new securities,
// fires the automation row notices, plays the sound cues and keeps the local
// cache file of TRADES, ALL_TRADES and NEWS.
//
// It works with no display at all: the view is an IListSink, the session an
// ITableSession, tones an IBeeper.
#include "core/FilterList.h"
#include "tablemodel/CellColors.h"
#include "tablemodel/Columns.h"
#include "tablemodel/ListItems.h"
#include "tablemodel/ListSink.h"
#include "tablemodel/TableSession.h"
#include "tables/MteList.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CMicexIface;
class CLSecurity;
class CMicexMessage;
class CMicexField;
class CFile;

// The values passed from a row read to the list maintenance.
struct RowItemRecord {
    int rowId = -1;
    uint8_t isNew = 0;
    uint8_t hidden = 0;  // the display filter rejects the row
    CItem* row = nullptr;
};

class CTableBase : public CMteList {
public:
    VL_DECLARE_RUNTIME_CLASS(CTableBase)

    CTableBase();
    ~CTableBase() override;

    // --- Binding -------------------------------------------------------------
    // Binds a view (null unbinds) and builds its items from the rows.
    void AttachView(IListSink* sink);
    void DetachView();
    IListSink* View() const { return m_items.Sink(); }
    const CListItems& Items() const { return m_items; }

    // The table description of that name in the exchange interface, or null.
    const CMicexMessage* FindTableDesc(const QString& tableName) const;
    // The output field of this table with that FieldCode, or null.
    const CMicexField* FindFieldDesc(int fieldCode) const;
    // The description's display name, with " (" + security name + ")" for an
    // order book of a known security.
    QString GetTableCaption() const;

    // --- Parse path --------------------------------------------------------------
    // Applies one block [cursor, end). 1 when applied (cursor past the block),
    // 0 when cancelled, failed or an exception was raised.
    int ParseData(const char*& cursor, const char* end, int fullLoad) override;
    // The same for a replica without a view.
    int _ParseData(const char*& cursor, const char* end, int fullLoad);
    // Reads one row and does the model's work on it; 1 with the row in `row`
    // (its row id in row->m_nId), 0 when no row was produced.
    int ParseRow(const char*& cursor, const char* end, int index, int fullLoad, int clear, CItem*& row) override;
    // Reads one row under the replica's lock and runs AfterRowUpdate on it.
    bool ParseRowLocked(const char*& cursor, const char* end, int index, int fullLoad, int clear, CItem*& row);
    // The model's work on a row entered outside a block (the user's own
    // order): active orders, profile lists, link-up, automation notice.
    bool AfterRowUpdate(CItem* row);

    // --- Rows ----------------------------------------------------------------------
    void RemoveAllRows() override;
    int RemoveRowAt(qsizetype position) override;
    CItem* CreateTotalRow() override;
    CItem* CloneRow(const CItem* row) const override;

    // --- List items -------------------------------------------------------------------
    void RefreshView(bool clear, bool scroll);
    int UpdateListItem(const RowItemRecord& record, bool quiet);
    void SetListItemAt(int index, const RowItemRecord& record);
    int FindItemByRow(const CItem* row) const { return m_items.IndexOf(row); }
    int FindItemByRowId(int rowId) const;
    // Whether the display filter shows the row. Not const: it keeps the
    // excluded-status count of order rows and stores the own-trade mark of
    // all trades, which the cells read.
    bool FilterRow(CItem* row);
    // Brings the newest row into view after a block.
    void ShowNewestRow();

    // --- Order books ---------------------------------------------------------------------------
    // Applies one block of a bound order book; 1 when applied, 0 when not
    // connected (the cursor past the block), cancelled, failed or raised.
    int ParseOrderbook(const char*& cursor, const char* end, int fullLoad);
    // Merges the ORDERS replica's active orders into the book (own volume,
    // count and numbers per level; with ExtendedMode 0 a level of its own
    // for an order at a price without a quote). A bound book is merged
    // through MergeOwnOrdersToView and finished as a block is.
    void MergeOwnOrders();
    // The same with an item for every level added.
    void MergeOwnOrdersToView();
    // Marks the best bid and offer, moves the focus to them as asked and
    // sums the quantities outwards from them.
    void MarkBestQuotes();
    // Levels the merge added (QUANTITY -1) that the replica holds now.
    int SyntheticLevelCount() const { return m_nSyntheticLevels; }

    // --- Cell colours ----------------------------------------------------------------------------
    // The state image of a cell (-1 none) and its colours, from the list's
    // colours, the selection and the row; -1 and the base colours without a
    // row or a column.
    int GetCellColors(CItem* row, const BASEFIELD* column, CELLCOLOR& colours, bool selected);

    // --- Columns ---------------------------------------------------------------------------
    // The table's default column set for its layout switches.
    bool GetDefaultColumns(const DEFAULTCOLUMN*& first, int& count) const;
    static int AlignmentForType(int fieldType);
    // The field's width in characters.
    static int GetFieldSize(const CMicexField& field);
    // Builds the column set from the default set, the description and (unless
    // defaultsOnly) the saved layout; false, leaving the set, without a
    // description or a default set.
    bool LoadColumns(int defaultsOnly);
    // Inserts the visible columns into the view's header by order and
    // restores the saved sort; the sum of their widths.
    int BuildHeader();
    void ReloadColumns(int defaultsOnly);
    // Copies the header's widths, orders and visibility back and saves the
    // layout (when the slot saves on close).
    void SaveColumns();
    // The same whatever the slot's SaveOnClose says: a closing window keeps
    // its columns even where it keeps none of its other settings.
    void WriteColumns();
    // Shows array column `column` at header order `order`; its header index,
    // -1 when it was visible or could not be inserted.
    int ShowColumn(int column, int order);
    // Hides the column at the header position; false for the last column.
    bool HideColumn(int position);
    // The requested-fields text from the key and loadable columns.
    void BuildFieldList();
    int FindColumnByOrder(int order) const;
    int FindColumnByName(const QString& name) const;
    int64_t GetColumnFieldId(int position) const;
    const BASEFIELD* GetColumnField(int position) const;
    QString GetColumnName(int position) const;
    QString GetColumnCaption(int position) const;
    // The registry key of the current layout, under the start-up document
    // section (loading) or the slot's own (saving).
    QString ColumnsKey(bool startSection) const;
    // ORDERBOOK: own volume and order count per level are shown.
    bool IsExtendedOrderbook() const { return Extended && ExtendedMode != 2; }

    // --- Sorting ----------------------------------------------------------------------------
    struct SortContext {
        int32_t tableCode = 0;
        const CTableBase* table = nullptr;
        ITableSession* session = nullptr;
        int64_t sortField = 0;   // FieldCode or own id; 0 the natural order
        int64_t columnId = 0;    // the sort column's id as its descriptor holds it
        int32_t paired = 0;      // a paired column of the option board
        int32_t fieldType = -1;  // of the sort field; -1 when not described
    };
    // A header click: ascending, descending, natural, ascending again.
    void OnColumnClick(int position);
    void SetSort(int position, int direction);
    // Orders the items by the sort column and direction.
    void Sort();
    // The sort context of the current sort column (direction aside).
    SortContext MakeSortContext() const;
    // -1 when a goes first, 1 when b does, 0 when equal for the context's field.
    int CompareRows(const CItem* a, const CItem* b, const SortContext& context) const;

    // --- Cell text ----------------------------------------------------------------------------
    // The text of one cell; false when the cell has none (the text is then
    // left as passed). Never throws; never changes the row's values (holding
    // cells computed from other tables mark the row as just updated).
    bool GetCellText(CItem* row, const BASEFIELD* column, QString& text);
    // Hundredths in the window's currency (CurrCode), with its symbol.
    QString FormatMoney(int64_t amount, const QString& baseCurrency, double baseRate) const;
    // A 64-bit stamp decoded by the column's field type, as time (and date).
    QString FormatTimeStamp(int64_t stamp, int fieldType) const;
    // The text of a moment as a time-of-day column shows it now, with the
    // window's date and microseconds switches; empty for any other column.
    // Those switches lengthen every text of such a column at once, so a view
    // sizes the column by this text, not by the rows it has seen.
    QString TimeColumnSample(const BASEFIELD& column) const;

    // --- Link-up -------------------------------------------------------------------------
    // Completes a row from the slot's reference replicas; 1 after the link-up
    // of a table that has one.
    int LinkRow(CItem* row);
    // Drops this replica's links into the reference replica `tableCode`
    // (SECURITIES, CROSSRATES, BOARDS, CROSSBOARDS) before its rows are freed.
    void DropReferenceLinks(int referenceTableCode);
    // Links every row again (after a reference replica was loaded) and
    // rebuilds the view when one is bound.
    void RelinkRows();

    // --- Profile lists -----------------------------------------------------------------------
    // Reads the personal and hot lists into a row the read has just created.
    void ReadProfileLists(CItem* row);

    // --- Cache file ------------------------------------------------------------------------------
    void AddBlockToFile(const std::vector<CItem*>& block);
    int LoadCacheFile();
    bool ReadCacheFile(const QString& nameWithoutExtension, bool reset);
    void SaveCacheFile();
    void ClearCacheFile();
    // Full path of the cache file without its extension.
    QString CacheFileName() const;
    // The table caches (TRADES, ALL_TRADES, NEWS) have files.
    bool IsCachedTable() const;

    // --- Seams ---------------------------------------------------------------------------------------
    void SetSession(ITableSession* session) { m_pSession = session; }
    ITableSession* Session() const { return m_pSession; }
    void SetBeeper(IBeeper* beeper) { m_pBeeper = beeper; }

    // --- Members -------------------------------------------------------------------------------------
    const CMicexIface* m_pExchangeIface = nullptr;
    const CMicexIface* m_pBrokerIface = nullptr;
    ITableSession* m_pSession = nullptr;
    int m_bFirstBlock = 1;

    int ColoredRows = 0;
    int FastRedraw = 1;
    int m_nSortColumn = 0;
    int m_nSortDir = 0;
    int FilterChecked = 0;
    int FilterHot = 0;
    int FilterNonZero = 1;
    int FilterBid = 0, FilterOffer = 0, FilterFutures = 0, FilterOptions = 0, FilterStandard = 0,
        FilterMainSpot = 0, ShowAll = 0;
    int FindNewRow = 1;
    int Extended = 0, ExtendedMode = 0, Extended2 = 0;
    int m_nExcludedStatusCount = 0;
    int FilterUSD = 1;
    int FilterEUR = 0, FilterGBP = 0, FilterCHF = 0, FilterJPY = 0, FilterCNY = 0, FilterHKD = 0, FilterTRY = 0,
        FilterUAH = 0, FilterBYN = 0, FilterKZT = 0, FilterGLD = 0, FilterSLV = 0;
    int FilterTOD = 0, FilterTOM = 1;
    int FilterBonds = 0, FilterCurrency = 1, FilterShares = 1;
    QString m_strOrderbookBoard;
    QString m_strOrderbookSecCode;
    int FindBestBuy = 0, FindBestSell = 0, AnchorSelection = 0, MinStepMode = 0;
    int FilterActive = 1, FilterPartial = 1, FilterExecuted = 1, FilterInactive = 1, FilterStopLoss = 1,
        FilterTakeProfit = 1, FilterActivated = 1, FilterRemoved = 1, FilterCleared = 1, FilterDenied = 1,
        FilterExpired = 1, FilterUnconfirmed = 1, FilterFailed = 1;
    int FilterPrevious = 0;
    int FilterBuy = 1, FilterSell = 1;
    QString m_strShiftFilter;
    int m_bShiftFilterWc = 1;
    QString FilterBoardID;
    int FilterBoardsWc = 1;
    QString FilterSecCode;
    int FilterSecsWc = 1;
    QString m_strClientFilter;
    int m_bClientFilterWc = 1;
    QString m_strUserFilter;
    int m_bUserFilterWc = 0;
    QString m_strAccountFilter;
    int m_bAccountFilterWc = 1;
    QString CurrCode;
    // Client codes met in order and trade rows.
    QSet<QString> m_clientCodes;
    int FilterMyTrades = 0, FilterIn = 0, FilterOut = 0, FilterLocal = 0;
    // Switches of the client, key, position and connection windows: kept and
    // shown checked, the row test does not read them (the connection ones go
    // into the table's request instead).
    int FilterEnableSubRef = 1, FilterDirectAccess = 1, FilterRemoteAdmin = 1, FilterDisabled = 1, FilterViewOnly = 1,
        FilterFirmAdmin = 1, FilterMT = 1, FilterML = 1, FilterMX = 1, FilterPlain = 1, FilterControlAccount = 0;
    int FilterKeyActive = 1, FilterKeyCompromised = 0, FilterKeyExpired = 0, FilterKeySuspended = 0;
    int FilterNormal = 1, FilterRestriction = 1, FilterMarginCall = 1, FilterEnforcedClosure = 1, FilterUndefined = 1,
        FilterNone = 1;
    int ShowConnections = 0, ShowDeadConnections = 0, ShowSuspendedConnections = 0;
    int m_nNewOrders = 0;
    int m_nNewTrades = 0;
    uint8_t ShowMicroseconds = 0;
    uint8_t ShowDate = 0;
    // Layout switches restored by the table window: the two-column order
    // book, and the option board of SECURITIES.
    int TechDetail = 0;
    int Alternate = 0;
    // Copies of the bound window's automatic-export switch and period
    // (seconds): the table statistics window shows and switches them.
    int AutoExport = 0;
    int AutoExportPeriod = 60;
    // An order book into which a chart has merged the own orders once.
    uint8_t m_bOwnOrdersMerged = 0;
    // The column set of the view.
    CFieldArray m_fields;

    // The last parse result and the last row produced.
    int m_nLastParseResult = 0;
    CItem* m_pLastRow = nullptr;

    // The cache's last record read (TRADENO / NEWSNO) and, for TRADES, the
    // side of that record (0 "B", 1 "S", -1 other): the worker's open
    // request carries both. Kept in the engine's two members that Init zeroes.
    int64_t& LastCachedNumber() { return m_nLastMessageNo; }
    int32_t& LastCachedSide() { return m_nMessageValue; }
    // The ClientID of the login, copied in when the session creates its tables.
    int32_t m_nClientId = 0;

private:
    void LogError(const QString& text) const;
    int SlotNumber() const;
    IRowNotices* Notices() const;
    // Empties the rows and the items for a block expecting `rows` rows.
    void EmptyForBlock(qsizetype rows, bool withItems);
    void FireRowNotice(CItem* row, bool isNew);
    void BeepForBlock();
    bool IsReferenceTable() const;
    int ItemCap() const;
    // Parses the block's rows into the view; the block's result.
    int ParseIntoView(const char*& cursor, const char* end, bool fullLoad);
    void TrackActiveOrder(CItem* row);
    int LinkRowToReferences(CItem* row);

    // Columns.
    bool ColumnHasDefaultEntryOfFormat0(int64_t id, const DEFAULTCOLUMN* first, int count) const;
    void NormaliseOrders();
    // Keeps the rows in view while the items are rebuilt for a column change.
    void RebuildItemsKeepingPlace();
    // Removes the item of the oldest row that has one (a capped, sorted table).
    void RemoveOldestItem();

    // Display filter: the text filters compiled when their text or wildcard
    // switch changed, never per row.
    enum TextFilterSlot {
        kShiftText,
        kBoardText,
        kSecurityText,
        kClientText,
        kUserText,
        kAccountText,
        kCcpBoardsText,
        kTextSlots
    };
    struct CompiledText {
        QString source;  // shares the text it was compiled from while that is unchanged
        int wildcards = -1;
        CompiledFilterList list;
    };
    CompiledText m_compiled[kTextSlots];
    const CompiledFilterList& CompiledFor(TextFilterSlot slot, const QString& text, int wildcards);
    // A text test: passes when the text is empty (or "*" where skipped).
    bool PassesText(TextFilterSlot slot, const QString& text, int wildcards, const QString& value, bool skipStar);
    // The security text test: a text that names the row's security whole, by
    // its code or by its name whatever characters the name holds, passes it;
    // any other text is read as the list of masks or names of PassesText.
    bool PassesSecurityText(const QString& name, const QString& code, bool skipStar);
    bool FilterOrder(CItem* row);
    bool FilterStopOrder(CItem* row);
    bool FilterTrade(CItem* row);
    bool FilterAllTrade(CItem* row);
    bool FilterSecurity(CItem* row);
    bool FilterHolding(CItem* row);
    bool PassesDerivatives(const CLSecurity* security) const;
    bool PassesOwnClient(const QString& brokerRef, bool* applied) const;
    QString ClientValue(const QString& brokerRef) const;

    // Order books.
    void MergeOwnOrdersImpl(bool toView);
    // Takes the merge's levels out of the replica, and their items.
    void RemoveSyntheticLevels();
    int m_nSyntheticLevels = 0;

    CListItems m_items;
    IBeeper* m_pBeeper = nullptr;
    // What the items were last sorted by; rows that changed since (other
    // than new ones) need a full sort, new ones are merged in.
    struct SortSignature {
        int64_t sortField = 0;
        int64_t columnId = 0;
        int32_t paired = 0;
        int32_t fieldType = -1;
        int32_t direction = 0;
        bool operator==(const SortSignature&) const = default;
    };
    SortSignature m_lastSort;
    // A sort with a key the items cannot keep as a number: until the sort
    // changes, its blocks are merged by reading the sorted rows instead.
    bool m_bSortKeysUnkept = false;
    SortSignature m_unkeptSort;
    // Key and order buffers of the sort, kept between sorts.
    struct SortScratch;
    struct SortScratchDeleter {
        void operator()(SortScratch* p) const;
    };
    std::unique_ptr<SortScratch, SortScratchDeleter> m_sortScratch;
    bool m_bSortedOnce = false;
    // The next sort sorts every item: rows were removed, the view rebuilt or
    // too many rows changed since the last one.
    bool m_bRowsChangedSinceSort = true;
    // Rows whose values changed since the last sort (while few did).
    std::vector<CItem*> m_changedSinceSort;
    void NoteChangedRow(CItem* row);
    // Changed rows are no longer told apart (a row may be gone): the next
    // sort sorts every item.
    void ForgetChangedRows();
    // Rows list position from which the oldest item is looked for.
    qsizetype m_nOldestScan = 0;
};

// Dotted version texts compared part by part, each part by its leading
// digits, missing parts 0; text after the first blank is ignored. <0, 0, >0.
int CompareVersionTexts(const QString& a, const QString& b);
// Forgets that an offered update started the update check (tests).
void ResetUpdateCheckStarted();

// The beeper the application installs; tests install their own. Null: silent.
void SetDefaultBeeper(IBeeper* beeper);
IBeeper* DefaultBeeper();
