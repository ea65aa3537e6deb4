/*
 * Turns a table row into the parameter text of one transaction and, for stop orders, sends a batch
 * of them and gathers the replies. The functions that make a text differ in the table code they
 * hand to one shared helper, which reports failure as an empty text and false. The batch filters
 * the selection, builds a row's text, sends it and adds its reply to the report before it takes
 * the next row. Nothing is kept between calls.
 */
#include "orders/WithdrawParams.h"

#include "core/iface/MicexCodes.h"
#include "orders/OrderStrings.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/TransactionParams.h"

namespace {

// The output is emptied before the broker test, so a false result leaves no text from an earlier
// call in it. An exception other than CInvalidArgException goes on to the caller.
bool Make(const CMicexIface* broker, int32_t tableCode, const CItem& row, QString& params)
{
    params.clear();
    if (!broker)
        return false;
    try {
        params = BuildTransactionParams(*broker, tableCode, row, 0);
    } catch (const CInvalidArgException&) {
        // A deal's user or firm text wider than its field: nothing that
        // could be sent.
        params.clear();
    }
    return !params.isEmpty();
}

} // namespace

bool MakeWithdrawOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params)
{
    return Make(broker, TableCode::WD_ORDER_BY_NUMBER, row, params);
}

bool MakeWithdrawNegDealParams(const CMicexIface* broker, const CLOrder& row, QString& params)
{
    return Make(broker, TableCode::WD_NEGDEAL, row, params);
}

bool MakeWithdrawStopOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params)
{
    return Make(broker, TableCode::WD_STOPORDER_BY_NUMBER, row, params);
}

bool MakeActivateStopOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params)
{
    return Make(broker, TableCode::STOPORDER_ACTIVATE, row, params);
}

bool MakeDeleteMessageParams(const CMicexIface* broker, const CLMessage& row, QString& params)
{
    return Make(broker, TableCode::MESSAGE_DELETE, row, params);
}

bool IsActiveStopOrder(const CLOrder& row)
{
    // The blank status is one space; an empty STATUS matches neither text, so such a row is not
    // active.
    return row.STATUS == QLatin1String("O") || row.STATUS == QLatin1String(" ");
}

int CountActiveStopOrders(const std::vector<const CLOrder*>& selected)
{
    int n = 0;
    for (const CLOrder* row : selected)
        n += row && IsActiveStopOrder(*row) ? 1 : 0;
    return n;
}

StopOrderReport RunStopOrderCommand(StopOrderCommand command, const std::vector<const CLOrder*>& selected,
                                    const CMicexIface* broker, ITransactionSender& sender,
                                    const std::function<bool(const QString& brokerRef)>& marketCodeAllowed)
{
    StopOrderReport report;
    const bool remove = command == StopOrderCommand::Remove;
    const QString name = remove ? QStringLiteral("WD_STOPORDER_BY_NUMBER") : QStringLiteral("STOPORDER_ACTIVATE");
    // The text is a printf format and must agree with its call below: removing passes the line
    // number, the order number and the reply, while activating passes one more string, the failure
    // mark, before the reply.
    const QByteArray line = LoadResString(remove ? IDS_STOP_REMOVE_LINE : IDS_STOP_ACTIVATE_LINE).toUtf8();
    for (const CLOrder* row : selected) {
        // Skipped rows leave no line and use no number: with the second of three rows inactive,
        // the lines are numbered 1 and 2.
        if (!row || !IsActiveStopOrder(*row))
            continue;
        // An empty function means no restriction.
        if (remove && marketCodeAllowed && !marketCodeAllowed(row->BROKERREF))
            continue;
        QString params;
        const bool built = remove ? MakeWithdrawStopOrderParams(broker, *row, params)
                                  : MakeActivateStopOrderParams(broker, *row, params);
        if (!built)
            continue;
        QString reply, numbers;
        const int64_t result = sender.ExecuteTransaction(name, params, reply, numbers);
        ++report.sent;
        // asprintf reads %s as UTF-8; the named array keeps the bytes alive through the call.
        const QByteArray replyText = reply.toUtf8();
        if (remove) {
            report.text += QString::asprintf(line.constData(), report.sent, static_cast<long long>(row->ORDERNO),
                                             replyText.constData());
            report.warning = report.warning || result != 0;
        } else {
            report.text += QString::asprintf(line.constData(), report.sent, static_cast<long long>(row->ORDERNO),
                                             result != 0 ? "***" : "", replyText.constData());
            // A positive result gets the mark but no warning: 1 gives "***" alone, -1 gives both,
            // 0 gives neither.
            report.warning = report.warning || result < 0;
        }
        report.text += QStringLiteral("\r\n");
    }
    return report;
}
