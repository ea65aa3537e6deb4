#pragma once
// The transactions table windows send at once, without a dialog: withdrawing
// an order or a negotiated deal, withdrawing or activating stop orders and
// deleting a broadcast message. Every text is built from the slot's
// broker-server description.
#include "orders/TransactionSeams.h"

#include <QString>

#include <functional>
#include <vector>

class CLMessage;
class CLOrder;
class CMicexIface;

// The parameter text of WD_ORDER_BY_NUMBER, WD_NEGDEAL,
// WD_STOPORDER_BY_NUMBER, STOPORDER_ACTIVATE and MESSAGE_DELETE for a row;
// false (nothing to send) when the text comes out empty.
bool MakeWithdrawOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params);
bool MakeWithdrawNegDealParams(const CMicexIface* broker, const CLOrder& row, QString& params);
bool MakeWithdrawStopOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params);
bool MakeActivateStopOrderParams(const CMicexIface* broker, const CLOrder& row, QString& params);
bool MakeDeleteMessageParams(const CMicexIface* broker, const CLMessage& row, QString& params);

// A stop order the commands act on: STATUS "O" or " ".
bool IsActiveStopOrder(const CLOrder& row);
int CountActiveStopOrders(const std::vector<const CLOrder*>& selected);

enum class StopOrderCommand { Remove, Activate };

struct StopOrderReport {
    QString text;        // one numbered line per row sent, each ended by CR LF
    int sent = 0;
    bool warning = false;  // the exclamation icon instead of the information icon
};

// Sends the command for each selected active stop order, in list order, one
// after another (Remove skips orders whose broker reference the slot's
// client restriction does not allow), and reports each reply. Warning: for
// Remove any result other than 0, for Activate any result below 0.
StopOrderReport RunStopOrderCommand(StopOrderCommand command, const std::vector<const CLOrder*>& selected,
                                    const CMicexIface* broker, ITransactionSender& sender,
                                    const std::function<bool(const QString& brokerRef)>& marketCodeAllowed);
