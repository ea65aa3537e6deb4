#pragma once
// Bulk withdrawal of orders: which active orders of the slot the "Select
// Orders" criteria pick, and the run that withdraws the checked ones one
// after another with WD_ORDER_BY_NUMBER of the broker-server description.
#include "orders/PreparedOrder.h"
#include "orders/TransactionSeams.h"
#include "tablemodel/TableSession.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CMicexIface;
class CObListEx;

struct OrderSelectionCriteria {
    QString board = QStringLiteral("*");         // "*" any board
    QString secCode = QStringLiteral("*");       // "*" any security
    QString firm = QStringLiteral("*");          // "*" any firm
    QString brokerRef = QStringLiteral("*");
    QString tradeAccount = QStringLiteral("*");
    int direction = 0;                           // -1 not set, 0 both, 1 buys, 2 sells
    bool selectedOnly = false;
};

// The criteria a single selected order prefills: its board, security, broker
// reference and account, "Selected only", its direction.
OrderSelectionCriteria CriteriaOfFocusedOrder(const CLOrder& focused);

// Without saved settings every empty text becomes "*" and an unset
// direction 0.
void CompleteCriteria(OrderSelectionCriteria& criteria);

// An active order (STATUS "O", neither removed nor hidden) that passes each
// criterion that is not "*": board exactly, security, account and firm
// trimmed, broker reference up to the first "/", direction by BUYSELL. An
// empty text matches only an empty field.
bool OrderMatchesCriteria(const CLOrder& order, const OrderSelectionCriteria& criteria);

// The orders to list, as copies: with a focused order and "Selected only"
// the active orders of its number; with "Selected only" alone the selected
// rows that match; otherwise every matching order of the replica, in its
// order.
std::vector<std::unique_ptr<CPreparedOrder>> SelectOrdersForWithdrawal(const OrderSelectionCriteria& criteria,
                                                                       const CLOrder* focused,
                                                                       const CObListEx& orders,
                                                                       const std::vector<const CLOrder*>& selected);

struct WithdrawalSummary {
    int toDelete = 0;   // checked rows not done
    int unchecked = 0;  // unchecked rows not done
    int errors = 0;     // rows whose withdrawal failed
    int removed = 0;    // rows withdrawn
    int refused = 0;    // rows whose withdrawal the exchange refused
    int skipped = 0;    // unchecked rows a run passed over
};
WithdrawalSummary SummarizeWithdrawal(const std::vector<CPreparedOrder*>& items,
                                      const std::function<bool(size_t row)>& checked);
// "Number of orders to be deleted: %d. Unchecked: %d. Errors: %d", and once a
// run has passed over rows what became of them: ". Removed: %d, refused: %d,
// skipped: %d" (a list that has done its work would read "to be deleted: 0"
// and nothing else).
QString WithdrawalSummaryText(const WithdrawalSummary& summary);

// What a run did, said where the trader reads it once the list it ran in
// has gone with its window: "Removed: %d, refused: %d, skipped: %d", and
// the orders whose withdrawal was sent but whose answer the lost
// connection took with it, by number ("not known: 123, 456"), for they may
// or may not still be working.
QString EndedWithdrawalText(const std::vector<CPreparedOrder*>& items, const std::function<bool(size_t row)>& checked,
                            int64_t ordersOffset);

// One run over the rows from the first: before each row not yet done a pause
// of 100 ms; a checked row is withdrawn (its reply is its result, it is done,
// failed when refused; "Wrong Transaction" when no text can be built), an
// unchecked one gets "Skipped" and stays to be sent later. Ends early when
// the pacer reports a stop; true when it visited every row. rowVisited runs
// after every row.
bool RunWithdrawal(const std::vector<CPreparedOrder*>& items, const std::function<bool(size_t row)>& checked,
                   const CMicexIface* broker, ITransactionSender& sender, IBatchPacer& pacer,
                   const std::function<void(size_t row)>& rowVisited = {});

// The columns of the "Delete Orders" list.
enum WithdrawalColumn : int {
    kWdColOrderNo,
    kWdColTime,
    kWdColBuySell,
    kWdColSecBoard,
    kWdColSecCode,
    kWdColShortName,
    kWdColPrice,
    kWdColQuantity,
    kWdColAccount,
    kWdColBrokerRef,
    kWdColExtRef,
    kWdColResult,
    kWithdrawalColumnCount
};
// A cell's text; the short name is the caller's (the order's security's),
// the time as the slot's tables show it (its clock settings).
QString WithdrawalCellText(const CPreparedOrder& item, int column, int64_t ordersOffset, const QString& shortName,
                           const TableTimeSettings& clock);
