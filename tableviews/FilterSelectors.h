#pragma once
// The drop-down selectors of a table window's filter bar: boards, security
// codes, broker references, clearing shifts and the currency of amounts. The view fills
// their lists from the slot's replicas; typing or choosing stores the text
// in the table's filter record and re-filters the list.
#include <QString>

#include <vector>

class CChildFrame;
class CItem;
class CMteView;
class CRequestSocket;
class CTableBase;

// One entry of a selector's list; `row` is the entry's item data (null for
// "*" and for codes collected from several rows). `key` is what choosing the
// entry stores in the filter (a security's code, which names it whatever
// its name holds); the text when empty.
struct SelectorEntry {
    QString text;
    const CItem* row = nullptr;
    bool selected = false;
    QString key;
};

// The list entries after "*", as the selectors show them. `table` is the
// window's replica (its filter record), `tableName` the window's table.
std::vector<SelectorEntry> BoardsFilterEntries(CRequestSocket& slot, const CTableBase& table, const QString& tableName);
std::vector<SelectorEntry> SecCodeFilterEntries(CRequestSocket& slot, const CTableBase& table, const QString& tableName);
// The replicas and slot values the security-code list reads.
struct SecCodeSources {
    const CTableBase* securities = nullptr;
    const CTableBase* crossRates = nullptr;
    const CTableBase* liquid = nullptr;
    const CTableBase* indRiskRates = nullptr;
    QString markets;              // trimmed and upper-cased; empty for every market
    bool currencyMarket = false;  // the slot's market is the currency market
};
std::vector<SelectorEntry> SecCodeFilterEntries(const SecCodeSources& sources, const CTableBase& table,
                                                const QString& tableName);
// The currency list whole, its first entry "(default)" or the slot's own.
std::vector<SelectorEntry> CurrencySelectorEntries(CRequestSocket& slot, const CTableBase& table);
// The shifts a clearing window offers: "m1" for the shift -1, then 0 to 3.
std::vector<SelectorEntry> ShiftsFilterEntries(const CTableBase& table);

// The command of the futures-codes selector, which no filter bar carries.
inline constexpr int kFuturesCodesFilter = 34132;

// The frame of a view, or null.
CChildFrame* FrameOf(const CMteView& view);

// Fills a selector: "*" first when asked, then the entries, each with its
// row as item data; the filter text goes into the edit when no entry is
// selected.
class QComboBox;
void FillSelector(QComboBox* combo, const std::vector<SelectorEntry>& entries, const QString& filter, bool star);

// Fill operations: each does nothing when the window has no such selector.
void FillBoardsFilter(CMteView& view);
void FillSecCodeFilter(CMteView& view);
void FillBrokerRefsFilter(CMteView& view);
void FillShiftsFilter(CMteView& view);
void FillCurrencySelector(CMteView& view);
// Enables the selectors while the view is bound and No Filter is off.
void UpdateFilterSelectors(CMteView& view);
// Connects the frame's selectors to the view and fills them; run once the
// view is bound.
void AttachFilterSelectors(CMteView& view);

// What typing and choosing do (also reached by the selectors' commands).
void OnBoardsFilterEditChange(CMteView& view);
void OnBoardsFilterSelEndOk(CMteView& view);
void OnSecCodesFilterEditChange(CMteView& view);
void OnSecCodesFilterSelEndOk(CMteView& view);
void OnShiftsFilterEditChange(CMteView& view);
void OnShiftsFilterSelEndOk(CMteView& view);
void OnBrokerRefsFilterEditChange(CMteView& view);
void OnBrokerRefsFilterSelEndOk(CMteView& view);
void OnCurrencySelEndOk(CMteView& view);
