#pragma once
// The transactions automation clients send: new orders and stop orders,
// withdrawals, stop-order activation, order moves and message replies.
//
// A sending call never blocks the user-interface thread. It makes its checks
// there (the replicas and descriptions live there), in a fixed order, the
// first failure deciding the SFE code; when every check passes, the session's
// blocking ExecuteTransaction runs on a small pool of threads, and the call
// is finished on the user-interface thread again (the user's own orders, the
// order numbers clients see). The result is a future: ready at once when a
// check failed, finished by the user-interface thread's event loop otherwise.
// A transaction that reached the gateway reports the gateway's result code
// and reply text instead of an SFE code.
//
// A caller that answers a remote client (a D-Bus method) keeps the client's
// message, answers it later, and watches the future on the user-interface
// thread (QFutureWatcher, or then() with a context object living there).
// Out-values that a method of the type library has beside its code and text
// are fields of the reply (orderNo, orderNo1, orderNo2).
#include "platform/automation/HResult.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>

class CLOrder;
class CLPair;
class CFieldTooLongException;

// What a sending call hands back to its client.
struct SfeReply {
    HResult hr = S_OK;
    int32_t retCode = 0;
    QString resultMsg;
    // The number of a new order (plus the session's OrdersOffset) or stop
    // order (as the gateway gave it); 0 when none was entered.
    int64_t orderNo = 0;
    // The reply's "Numbers" text (the new numbers of moved orders).
    QString numbers;
    // MoveOrders of the objects: the two numbers handed back to the client.
    int64_t orderNo1 = 0;
    int64_t orderNo2 = 0;
    // The transaction reached the session (every check passed), and its
    // result as the session gave it.
    bool sent = false;
    int64_t result = 0;
};
using SfeFuture = QFuture<SfeReply>;

// Runs on the user-interface thread with the reply before the future
// finishes; a caller adds its own finishing step with it (an object storing
// the new order number, a log line).
using SfeContinuation = std::function<void(SfeReply&)>;

// A future finished with that reply.
SfeFuture ReadySfeReply(const SfeReply& reply);
// A reply holding the code and its text.
SfeReply SfeCodeReply(int32_t code, HResult hr = S_OK);
// The reply to a transaction not sent because a text is longer than its
// field: the code of a wrong value of that field, its text and the reason.
SfeReply TooLongReply(const CFieldTooLongException& error);

// The six order transactions of a slot (by index). The record is copied.
// ORDER: account, security, the exchange's enumerations, market maker,
// quantity, hidden quantity; orderNo is the new order's number.
SfeFuture SendOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then = {});
// WD_ORDER_BY_NUMBER for the record's (exchange) number.
SfeFuture SendDeleteOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then = {});
// MOVE_ORDERS for the pair; numbers holds the reply's new numbers.
SfeFuture SendMoveOrdersTransaction(int32_t slotIndex, const CLPair& pair, SfeContinuation then = {});
// STOPORDER, looked for, checked and built with the broker server's
// description; orderNo is the stop order's number.
SfeFuture SendStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then = {});
// WD_STOPORDER_BY_NUMBER and STOPORDER_ACTIVATE for a stop order the
// STOPORDERS replica holds (broker server's description).
SfeFuture SendDeleteStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then = {});
SfeFuture SendActivateStopOrderTransaction(int32_t slotIndex, const CLOrder& order, SfeContinuation then = {});
// A transaction whose checks the caller made and whose parameter text it
// built: executed on the pool; retCode and resultMsg are its result and text.
SfeFuture SendPreparedTransaction(int32_t slotIndex, const QString& name, const QString& params,
                                  SfeContinuation then = {});

// The number a client hands in for an ordinary order, as the exchange knows
// it: less the offset; 0 or less stands for 0.
int64_t ClientToExchangeOrderNo(int64_t clientNumber, int64_t offset);
// The numbers of a "Numbers" text: OrderNo1 from its start, OrderNo2 after
// its first comma (0 without one), each plus the offset when positive.
void ReadMovedNumbers(const QString& numbers, int64_t offset, int64_t& orderNo1, int64_t& orderNo2);

// Waits until no transaction of the pool runs any more; false when the time
// ran out. For shutdown and tests.
bool WaitForAutomationTransactions(int timeoutMs);
