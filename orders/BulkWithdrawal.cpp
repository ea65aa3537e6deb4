/*
 * Builds the list of orders for a bulk withdrawal, withdraws the checked ones one after another
 * and words the outcome. SelectOrdersForWithdrawal hands out copies as rows, and RunWithdrawal
 * marks each row it handles through Processed, Failed and Result. The two summaries work from
 * those marks and the checked callback alone. Result is compared as a code as well as shown, so
 * the texts RunWithdrawal stores must stay the ones the summaries test for.
 */
#include "orders/BulkWithdrawal.h"

#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "orders/OrderStrings.h"
#include "orders/WithdrawParams.h"
#include "resources/strings/StringTable.h"
#include "tablemodel/ShownClock.h"
#include "tables/Item.h"

#include <QStringList>

namespace {

// Asked of the pacer before each unprocessed row, unchecked ones included: 50 such rows ask for 50
// x 100 = 5000 ms of waiting.
constexpr int kPauseMs = 100;
// The reply text of a transaction sent whose answer a lost connection took
// with it (the session's wait ends without it).
constexpr char kAnswerLostText[] = "Socket Error";
// ... and of one the connection's worker never took: it was not sent.
constexpr char kNotTakenText[] = "Thread Error";

// Only the exact text "*" is the wildcard. An empty criterion goes on to the comparison, which is
// why CompleteCriteria fills empty texts first.
bool Any(const QString& criterion)
{
    return criterion == QLatin1String("*");
}

// Tested while the list is built; RunWithdrawal sends from the copies without testing again.
bool IsActive(const CLOrder& order)
{
    return order.IsVisible() && order.STATUS == QLatin1String("O");
}

} // namespace

OrderSelectionCriteria CriteriaOfFocusedOrder(const CLOrder& focused)
{
    OrderSelectionCriteria c;
    c.board = focused.SECBOARD;
    c.secCode = focused.SECCODE;
    c.brokerRef = focused.BROKERREF;
    c.tradeAccount = focused.ACCOUNT;
    // Left empty, not "*": until CompleteCriteria replaces it, OrderMatchesCriteria would accept
    // only orders whose FIRMID is empty.
    c.firm.clear();
    c.selectedOnly = true;
    // "B" gives 1, "S" gives 2, and other texts give -1, which CompleteCriteria turns into 0, both
    // sides.
    c.direction = focused.BUYSELL == QLatin1String("B") ? 1 : focused.BUYSELL == QLatin1String("S") ? 2 : -1;
    return c;
}

void CompleteCriteria(OrderSelectionCriteria& c)
{
    // The list holds pointers so that the assignment reaches the fields of c; a list of strings
    // would change copies.
    for (QString* text : {&c.board, &c.secCode, &c.firm, &c.brokerRef, &c.tradeAccount})
        if (text->isEmpty())
            *text = QStringLiteral("*");
    if (c.direction < 0)
        c.direction = 0;
}

bool OrderMatchesCriteria(const CLOrder& o, const OrderSelectionCriteria& c)
{
    if (!IsActive(o))
        return false;
    if (!Any(c.board) && o.SECBOARD != c.board)
        return false;
    if (!Any(c.secCode) && CompareTrimmed(o.SECCODE, c.secCode) != 0)
        return false;
    if (!Any(c.tradeAccount) && CompareTrimmed(o.ACCOUNT, c.tradeAccount) != 0)
        return false;
    // A firm the user typed narrows the list like every other field.
    if (!Any(c.firm) && CompareTrimmed(o.FIRMID, c.firm) != 0)
        return false;
    // The part after the slash does not count: the criterion "ABC/1" also accepts an order with
    // "ABC/7".
    if (!Any(c.brokerRef) && !SameBeforeSlash(o.BROKERREF, c.brokerRef))
        return false;
    // Only 1 and 2 narrow the list, so 0 and an unset -1 both let buys and sells through.
    if (c.direction == 1 && o.BUYSELL != QLatin1String("B"))
        return false;
    if (c.direction == 2 && o.BUYSELL != QLatin1String("S"))
        return false;
    return true;
}

std::vector<std::unique_ptr<CPreparedOrder>> SelectOrdersForWithdrawal(const OrderSelectionCriteria& criteria,
                                                                       const CLOrder* focused,
                                                                       const CObListEx& orders,
                                                                       const std::vector<const CLOrder*>& selected)
{
    std::vector<std::unique_ptr<CPreparedOrder>> out;
    // The order number alone decides here: the other criteria and the selected rows are not looked
    // at.
    if (focused && criteria.selectedOnly) {
        for (const CItem* item : orders) {
            const auto* o = dynamic_cast<const CLOrder*>(item);
            // The copy is made from the list's own item, not from focused, so an order no longer
            // active there gives an empty result.
            if (o && IsActive(*o) && o->ORDERNO == focused->ORDERNO)
                out.push_back(std::make_unique<CPreparedOrder>(*o));
        }
        return out;
    }
    if (criteria.selectedOnly) {
        for (const CLOrder* o : selected)
            if (o && OrderMatchesCriteria(*o, criteria))
                out.push_back(std::make_unique<CPreparedOrder>(*o));
        return out;
    }
    for (const CItem* item : orders) {
        const auto* o = dynamic_cast<const CLOrder*>(item);
        if (o && OrderMatchesCriteria(*o, criteria))
            out.push_back(std::make_unique<CPreparedOrder>(*o));
    }
    return out;
}

WithdrawalSummary SummarizeWithdrawal(const std::vector<CPreparedOrder*>& items,
                                      const std::function<bool(size_t row)>& checked)
{
    WithdrawalSummary s;
    for (size_t i = 0; i < items.size(); ++i) {
        const CPreparedOrder* item = items[i];
        // A null row is passed over but keeps its index, so checked is still asked about the right
        // row.
        if (!item)
            continue;
        const bool isChecked = checked(i);
        if (!item->Processed) {
            (isChecked ? s.toDelete : s.unchecked)++;
            // The text tells a row that a run passed over from one it has not reached. Once such a
            // row is checked again it counts under toDelete only.
            if (!isChecked && item->Result == LoadResString(IDS_SKIPPED))
                ++s.skipped;
        } else if (!item->Failed) {
            ++s.removed;
        } else if (item->Result != LoadResString(IDS_WRONG_TRANSACTION)) {
            // Sent, and answered with a refusal; a withdrawal that could not
            // be built was never sent.
            ++s.refused;
        }
        // Counts each failed row, refused or never built: two refusals and one "Wrong Transaction"
        // give errors 3 and refused 2.
        if (item->Failed)
            ++s.errors;
    }
    return s;
}

QString WithdrawalSummaryText(const WithdrawalSummary& s)
{
    // The resource text is the format, so it must keep three integer conversions in this order of
    // arguments.
    QString text = QString::asprintf(LoadResString(IDS_WITHDRAWAL_SUMMARY).toUtf8().constData(), s.toDelete,
                                     s.unchecked, s.errors);
    if (s.removed + s.errors + s.skipped > 0)
        text += QString::asprintf(LoadResString(IDS_WITHDRAWAL_OUTCOME).toUtf8().constData(), s.removed, s.refused,
                                  s.skipped);
    return text;
}

// Sorts failures more finely than SummarizeWithdrawal. One row removed, one refused, one ending in
// "Socket Error" and one checked but not reached read "Removed: 1, refused: 1, skipped: 0, not
// sent: 1", followed by the number of the third.
QString EndedWithdrawalText(const std::vector<CPreparedOrder*>& items, const std::function<bool(size_t row)>& checked,
                            int64_t ordersOffset)
{
    int removed = 0, refused = 0, skipped = 0, notSent = 0;
    QStringList unknown;
    for (size_t i = 0; i < items.size(); ++i) {
        const CPreparedOrder* item = items[i];
        if (!item)
            continue;
        if (!item->Processed) {
            // Still checked and unprocessed means that the run ended before this row.
            if (checked(i))
                ++notSent;
            else if (item->Result == LoadResString(IDS_SKIPPED))
                ++skipped;
        } else if (!item->Failed) {
            ++removed;
        } else if (item->Result == QLatin1String(kAnswerLostText)) {
            // The offset is added as in WithdrawalCellText, so the number matches the one in the
            // list.
            unknown << QString::number(item->ORDERNO + ordersOffset);
        } else if (item->Result == QLatin1String(kNotTakenText) || item->Result == LoadResString(IDS_WRONG_TRANSACTION)) {
            ++notSent;
        } else {
            ++refused;
        }
    }
    QString text = QStringLiteral("Removed: %1, refused: %2, skipped: %3").arg(removed).arg(refused).arg(skipped);
    if (notSent > 0)
        text += QStringLiteral(", not sent: %1").arg(notSent);
    if (!unknown.isEmpty())
        text += QStringLiteral("; the connection was lost before the answer, not known whether withdrawn: %1")
                    .arg(unknown.join(QStringLiteral(", ")));
    return text;
}

bool RunWithdrawal(const std::vector<CPreparedOrder*>& items, const std::function<bool(size_t row)>& checked,
                   const CMicexIface* broker, ITransactionSender& sender, IBatchPacer& pacer,
                   const std::function<void(size_t row)>& rowVisited)
{
    for (size_t i = 0; i < items.size(); ++i) {
        // Looked at once per row, so a row already begun is finished before the run ends.
        if (pacer.StopRequested())
            return false;
        CPreparedOrder* item = items[i];
        // Processed rows get neither pause nor transaction, so another run over the same list does
        // not send them twice; rowVisited is still called for them.
        if (item && !item->Processed) {
            pacer.Wait(kPauseMs);
            // Asked after the wait, so the check mark counts as it stands just before sending.
            if (checked(i)) {
                QString params;
                if (!MakeWithdrawOrderParams(broker, *item, params)) {
                    // Marked processed as well as failed, so a later run does not try this row
                    // again.
                    item->Result = LoadResString(IDS_WRONG_TRANSACTION);
                    item->Processed = 1;
                    item->Failed = 1;
                } else {
                    QString reply, numbers;
                    const int64_t result =
                        sender.ExecuteTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), params, reply, numbers);
                    // The reply is kept on failure too, since EndedWithdrawalText tells a lost
                    // answer from a refusal by it.
                    item->Result = reply;
                    item->Processed = 1;
                    item->Failed = result < 0 ? 1 : 0;
                }
            } else {
                // Processed stays 0, so the row can be checked and sent in a later run.
                item->Result = LoadResString(IDS_SKIPPED);
            }
        }
        if (rowVisited)
            rowVisited(i);
    }
    return true;
}

QString WithdrawalCellText(const CPreparedOrder& o, int column, int64_t ordersOffset, const QString& shortName,
                           const TableTimeSettings& clock)
{
    switch (column) {
    case kWdColOrderNo: {
        // A sum of zero or less gives an empty cell instead of a number.
        const int64_t number = o.ORDERNO + ordersOffset;
        return number > 0 ? FormatScaled(number, 0, true, true) : QString();
    }
    case kWdColTime: return ShownTimeText(clock, o.ORDERTIME);
    case kWdColBuySell: return o.BUYSELL;
    case kWdColSecBoard: return o.SECBOARD;
    case kWdColSecCode: return o.SECCODE;
    case kWdColShortName: return shortName;
    // Decimals are held within 0 to 18: -1 becomes 0 and 25 becomes 18.
    case kWdColPrice: return FormatScaledPositive(o.PRICE, qBound(0, o.PriceDecimals, 18), true, true);
    case kWdColQuantity: return FormatScaledPositive(o.QUANTITY, 0, true, true);
    case kWdColAccount: return o.ACCOUNT;
    case kWdColBrokerRef: return o.BROKERREF;
    case kWdColExtRef: return o.EXTREF;
    case kWdColResult: return o.Result;
    default: return QString();
    }
}
