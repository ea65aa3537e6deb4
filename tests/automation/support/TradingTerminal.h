#pragma once
// A fake terminal that trades: slot 0 of a recording host with an exchange
// description of the order tables and transactions (with their enumerations)
// and a broker-server description of the stop-order transactions, the
// replicas filled with an account, two securities, orders, stop orders,
// messages and news, and the transaction seam of the fake slot.
#include "automation/Transactions.h"
#include "core/iface/MicexIface.h"
#include "support/FakeTerminal.h"
#include "tests/support/EventWait.h"

#include <QString>

#include <memory>

namespace fake {

// The exchange's description: SECURITIES, TRDACC, ORDERS, STOPORDERS,
// BCMESSAGES, NEWS; ORDER, WD_ORDER_BY_NUMBER, MOVE_ORDERS, MESSAGE_SEND;
// TBuySell B and S, TMktLimit L and M, TSplitFlag S and O, TImmCancel " ",
// N and W, TEntryType P and W, TYesNo Y and N, TBoolChar T and F.
std::unique_ptr<CMicexIface> LoadTradingIface();
// The broker server's: STOPORDER, WD_STOPORDER_BY_NUMBER, STOPORDER_ACTIVATE;
// TBuySell B only, the other order types as above, TStopType L and P.
std::unique_ptr<CMicexIface> LoadBrokerIface();

// Waits (bounded) until the future is finished, serving the events of this
// thread meanwhile, and gives its reply; a failed test when it is not.
SfeReply Await(const SfeFuture& future);

class TradingTerminal {
public:
    TradingTerminal();

    std::unique_ptr<CMicexIface> exchange = LoadTradingIface();
    std::unique_ptr<CMicexIface> broker = LoadBrokerIface();
    Host host{2};
    // Slot 0: account "ACC1"; TQBR SBER (2 decimals) and TQBR GAZP (0
    // decimals); orders 5 (TQBR SBER) and 6 (of a security the slot does not
    // know); stop order 77; messages 10 and 11; news 3, 4 and a second 3.
    Slot* slot = nullptr;
};

} // namespace fake
