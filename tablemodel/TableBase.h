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
#include "tablemodel/ListItems.h"
#include "tablemodel/ListSink.h"
#include "tablemodel/TableSession.h"
#include "tables/MteList.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

class CMicexIface;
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
    // Whether the display filter shows the row.
    bool FilterRow(const CItem* row) const;
    // Brings the newest row into view after a block.
    void ShowNewestRow();
    // Orders the items by the sort column when a sort direction is set: the
    // one place the sorting of table windows goes. Sorts nothing yet.
    void Sort();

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
    int m_nNewOrders = 0;
    int m_nNewTrades = 0;
    uint8_t ShowMicroseconds = 0;
    uint8_t ShowDate = 0;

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

    CListItems m_items;
    IBeeper* m_pBeeper = nullptr;
};

// Dotted version texts compared part by part, each part by its leading
// digits, missing parts 0; text after the first blank is ignored. <0, 0, >0.
int CompareVersionTexts(const QString& a, const QString& b);
// Forgets that an offered update started the update check (tests).
void ResetUpdateCheckStarted();

// The beeper the application installs; tests install their own. Null: silent.
void SetDefaultBeeper(IBeeper* beeper);
IBeeper* DefaultBeeper();
