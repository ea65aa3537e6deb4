/*
 * Chooses the transaction a prepared order goes out as, runs a batch of such orders through a
 * sender, and works out which window commands are enabled. For a ready row the batch takes the
 * name, table code and description from the chooser, builds the parameter text from them and hands
 * it to the sender. The outcome is written back into the order, so its status decides whether a
 * later run sends it again. Nothing is kept here between calls.
 */
#include "orders/PreparedActivation.h"

#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "orders/DealRules.h"
#include "orders/OrderStrings.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/TransactionParams.h"

namespace {

QString Text(int id)
{
    return LoadResString(id);
}

} // namespace

// The batch tells an unsendable row by a filled error and does not test the name, so a branch that
// leaves the name empty must set the error too.
ActivationTransaction ActivationTransactionOf(const CPreparedOrder& item, const OrderSessionValues& s)
{
    ActivationTransaction t;
    const QString& type = item.OrderClass;
    if (type == QLatin1String("N")) {
        const bool ccp = IsCcpBoard(item.SECBOARD, s.ccpOrderBoards);
        t.name = ccp ? QStringLiteral("CCP_REPO_ORDER") : QStringLiteral("ORDER");
        t.tableCode = ccp ? TableCode::CCP_REPO_ORDER : TableCode::ORDER;
        t.iface = s.exchange;
    } else if (type == QLatin1String("S")) {
        t.name = QStringLiteral("STOPORDER");
        t.tableCode = TableCode::STOPORDER;
        t.iface = s.broker;
    } else if (type == QLatin1String("A")) {
        const bool ccp = IsCcpBoard(item.SECBOARD, s.ccpNegDealBoards);
        const SettleKind kind = DetermineSettleKind(s.marketNumber, nullptr, item.SECBOARD);
        t.name = ChooseDealTransaction(ccp, kind.kind);
        t.tableCode = t.name.isEmpty() ? 0 : ResolveMessageId(t.name);
        t.iface = s.exchange;
        if (t.name.isEmpty())
            t.error = Text(IDS_NOT_SUPPORTED);
    } else {
        t.error = QString::asprintf(Text(IDS_UNKNOWN_ORDER_TYPE).toUtf8().constData(), type.toUtf8().constData());
    }
    return t;
}

ActivationSummary ActivatePreparedOrders(const std::vector<CPreparedOrder*>& rows, const OrderSessionValues& session,
                                         ITransactionSender& sender, IBatchPacer& pacer,
                                         const ActivationOptions& options, IProgressSink* progress,
                                         const std::function<void(CPreparedOrder&)>& rowChanged)
{
    CQuietProgress quiet;
    IProgressSink& p = progress ? *progress : quiet;
    const int total = int(rows.size());
    const int delay = qMax(0, options.delayMs);
    p.SetStatusText(Text(IDS_LOADING_ORDERS));
    p.SetRange(total);

    ActivationSummary s;
    // Raw pointers are held across the send and the pause, so the items must stay alive and the
    // vector unchanged until the run returns.
    for (CPreparedOrder* item : rows) {
        // Asked before the row is touched: a stop requested during a send or a pause lets that row
        // finish, and the rows after it keep their status.
        if (pacer.StopRequested()) {
            s.stoppedByUser = true;
            break;
        }
        if (!item || item->Status != QLatin1String("O")) {
            ++s.skipped;
            continue;
        }
        // Counts attempts, refused ones included: five rows with one not ready and one refused
        // give sent 4, skipped 1, errors 1.
        ++s.sent;
        p.SetStatusText(QString::asprintf(Text(IDS_ACTIVATING_N_OF_M).toUtf8().constData(), s.sent, total));

        const ActivationTransaction t = ActivationTransactionOf(*item, session);
        QString params;
        QString failure = t.error;
        if (failure.isEmpty()) {
            try {
                params = t.iface ? BuildTransactionParams(*t.iface, t.tableCode, *item, 0) : QString();
                if (params.isEmpty())
                    failure = Text(IDS_NOT_SUPPORTED);
            } catch (const CInvalidArgException& error) {
                failure = error.GetErrorMessage();
            }
        }

        bool stop = false;
        if (!failure.isEmpty()) {
            // Nothing was sent: the row is no success, and no pause follows.
            ++s.errors;
            item->Status = QStringLiteral("E");
            item->Result = failure;
            stop = options.stopOnAnyError;
        } else {
            QString reply, numbers;
            const int64_t result = sender.ExecuteTransaction(t.name, params, reply, numbers);
            item->Result = reply;
            // A negative result means refusal; zero or above is taken as the order number.
            if (result < 0) {
                ++s.errors;
                item->Status = QStringLiteral("E");
                stop = options.stopOnAnyError;
            } else {
                item->Status = QStringLiteral("M");
                item->ORDERNO = result;
                sender.AddOwnOrder(*item, numbers);
            }
            // A refused row is followed by the pause as well when the run continues: three rows
            // that reach the sender with a delay of 500 ms wait 1500 ms in total, the last one
            // included.
            if (!stop && delay > 0)
                pacer.Wait(delay);
        }
        if (rowChanged)
            rowChanged(*item);
        p.Step();
        if (stop) {
            s.stoppedOnError = true;
            break;
        }
    }
    s.statusText =
        QString::asprintf(Text(IDS_ORDERS_ACTIVATED).toUtf8().constData(), s.sent, s.skipped, s.errors);
    if (s.stoppedOnError)
        s.statusText += Text(IDS_STOPPED_ON_ERROR);
    p.SetStatusText(s.statusText);
    return s;
}

PreparedButtonStates ComputePreparedButtons(const PreparedButtonInputs& in)
{
    PreparedButtonStates b;
    // Activate doubles as the stop button during a run, so it keeps its state while the other
    // buttons stay at their default of disabled.
    if (in.activating || !in.sessionReady) {
        b.activate = in.activateWasEnabled;
        return b;
    }
    b.activate = !in.closedOrLocked && (in.activateAll ? in.rows > 0 : in.selected > 0);
    b.normal = b.address = b.load = true;
    b.change = in.selected == 1;
    b.remove = in.removeAll ? in.rows > 0 : in.selected > 0;
    b.save = in.saveAll ? in.rows > 0 : in.selected > 0;
    return b;
}
