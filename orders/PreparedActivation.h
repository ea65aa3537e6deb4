#pragma once
// Sending prepared orders in a batch: the transaction each row goes out as,
// and the run over the rows with its pause after each transaction, its
// counters and its optional stop at the first error.
#include "orders/OrderParams.h"
#include "orders/PreparedOrder.h"
#include "orders/TransactionSeams.h"

#include <QString>

#include <functional>
#include <vector>

class CMicexIface;

struct ActivationTransaction {
    QString name;             // "" when the row cannot be sent
    int32_t tableCode = 0;
    const CMicexIface* iface = nullptr;
    QString error;            // why it cannot be sent
};

// As the order windows choose: "N" ORDER, or CCP_REPO_ORDER on a board of
// "CcpOrderBoards" (exchange description); "S" STOPORDER (broker-server
// description); "A" by the board's settlement kind, CCP_REPO_NEGDEAL on a
// board of "CcpNegDealBoards" (exchange description). Another TYPE has none.
ActivationTransaction ActivationTransactionOf(const CPreparedOrder& item, const OrderSessionValues& session);

struct ActivationOptions {
    bool stopOnAnyError = false;  // "StopOnAnyError"
    int delayMs = 0;              // "OrderActivationDelay"; below 0 counts as 0
};

struct ActivationSummary {
    int sent = 0;
    int skipped = 0;
    int errors = 0;
    bool stoppedOnError = false;
    bool stoppedByUser = false;
    QString statusText;  // "Orders activated: %d, skipped: %d, errors: %d." [" Stopped on error."]
};

// Sends the rows that are ready ("O") in the given order; others are
// skipped. A sent row becomes "M" with its number and joins the slot's own
// orders; a refused one, or one that cannot be sent, becomes "E"; the reply or
// the reason is its result. After each transaction the pacer waits the delay,
// except after a failure that stops the run. The pacer is asked before each
// row whether the user stopped the run. rowChanged runs after each row that
// was not skipped.
ActivationSummary ActivatePreparedOrders(const std::vector<CPreparedOrder*>& rows, const OrderSessionValues& session,
                                         ITransactionSender& sender, IBatchPacer& pacer,
                                         const ActivationOptions& options, IProgressSink* progress = nullptr,
                                         const std::function<void(CPreparedOrder&)>& rowChanged = {});

// Which buttons of the prepared-orders window are enabled.
struct PreparedButtonInputs {
    bool activating = false;       // a run is going (OK reads "Stop")
    bool sessionReady = false;     // the slot's session is SS_READY
    bool closedOrLocked = false;   // the session is closed or the slot locked
    bool activateAll = false, removeAll = false, saveAll = false;
    int rows = 0;
    int selected = 0;
    bool activateWasEnabled = false;  // kept while a run goes or the session is not ready
};
struct PreparedButtonStates {
    bool activate = false, normal = false, address = false, change = false, remove = false, save = false,
         load = false;
};
PreparedButtonStates ComputePreparedButtons(const PreparedButtonInputs& in);
