// The order transactions of automation clients: the checks in their order,
// what reaches the session's transaction call (name and parameter text, on a
// thread of the pool, never the user-interface thread), and how the result
// comes back: the order numbers clients see, the user's own orders, the
// session's refusals passed through.
#include "automation/SfeResult.h"
#include "automation/Transactions.h"
#include "support/TradingTerminal.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Pair.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/session/support/SessionHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A new order that passes every check.
CLOrder GoodOrder()
{
    CLOrder o;
    o.ACCOUNT = QStringLiteral("ACC1");
    o.BUYSELL = QStringLiteral("S");
    o.MKTLIMIT = QStringLiteral("L");
    o.SPLITFLAG = QStringLiteral("S");
    // The blank is a listed value of the cancel flag, not a missing one.
    o.IMMCANCEL = QStringLiteral(" ");
    o.ENTERTYPE = QStringLiteral("P");
    o.SECBOARD = QStringLiteral("TQBR");
    o.SECCODE = QStringLiteral("SBER");
    o.PRICE = 12345;
    o.QUANTITY = 10;
    o.BROKERREF = QStringLiteral("REF");
    return o;
}

// Starts from the good order and changes the side to B, the only one the broker server's
// description allows, then adds the two terms that only a stop order sends.
CLOrder GoodStopOrder()
{
    CLOrder o = GoodOrder();
    o.BUYSELL = QStringLiteral("B");
    o.Terms().STOPTYPE = QStringLiteral("L");
    o.Terms().ALERTPRICE = 12000;
    return o;
}

// Withdrawals and activation are sent by number alone, so the other fields stay at their defaults.
CLOrder Numbered(int64_t number)
{
    CLOrder o;
    o.ORDERNO = number;
    return o;
}

// Each test gets a terminal of its own, so scripted results, sent texts and own orders start
// afresh. The usual path is to script the slot's next result, send, await the reply and then look
// at what the slot recorded.
class TransactionsTest : public testing::Test {
protected:
    // Runs before the terminal member is destroyed, so no pool thread is still using the slot when
    // it goes away.
    void TearDown() override { EXPECT_TRUE(WaitForAutomationTransactions(testwait::kHangMs)); }

    // A refused request: its code at once, with its text, nothing sent.
    void ExpectRefused(const SfeFuture& future, int32_t code)
    {
        // Fatal, so that the result is not asked of a future that is still waiting for the event
        // loop.
        ASSERT_TRUE(future.isFinished()) << "a check failure is answered at once";
        const SfeReply reply = future.result();
        // A refusal is still a completed call: hr stays S_OK and the reason travels in retCode.
        EXPECT_EQ(reply.hr, S_OK);
        EXPECT_EQ(reply.retCode, code);
        EXPECT_EQ(reply.resultMsg, GetSfeMessage(code));
        EXPECT_FALSE(reply.sent);
        // Looks at everything sent since the test began, so this helper fits only before the first
        // transaction that goes out.
        EXPECT_EQ(t.slot->Sent(), QStringList());
    }

    fake::TradingTerminal t;
};

TEST_F(TransactionsTest, OrderChecksRunInTheirOrderAndTheFirstFailureDecides)
{
    struct Case {
        const char* what;
        std::function<void(CLOrder&)> change;
        int32_t code;
    };
    // Most cases break the named field and also the one checked next, so the returned code proves
    // which check came first. With quantity 0 and hidden -1 together, for example, the answer is
    // the wrong quantity. The sequence is account, security, side, market or limit, split, cancel,
    // entry type, market maker, quantity, hidden.
    const Case cases[] = {
        {"unknown account, bad side too", [](CLOrder& o) { o.ACCOUNT = "ACC9"; o.BUYSELL = "X"; }, SFE_WRONGACCOUNTID},
        {"account of another case", [](CLOrder& o) { o.ACCOUNT = "acc1"; }, SFE_WRONGACCOUNTID},
        {"unknown security, bad side too", [](CLOrder& o) { o.SECCODE = "NONE"; o.BUYSELL = "X"; }, SFE_WRONGSECURITY},
        {"side", [](CLOrder& o) { o.BUYSELL = "X"; o.MKTLIMIT = "X"; }, SFE_WRONGBUYSELL},
        {"market or limit", [](CLOrder& o) { o.MKTLIMIT = "X"; o.SPLITFLAG = "X"; }, SFE_WRONGMKTLIMIT},
        {"split flag", [](CLOrder& o) { o.SPLITFLAG = "X"; o.IMMCANCEL = "X"; }, SFE_WRONGSPLITFLAG},
        {"cancel flag", [](CLOrder& o) { o.IMMCANCEL = "X"; o.ENTERTYPE = "X"; }, SFE_WRONGIMMCANCEL},
        {"entry type", [](CLOrder& o) { o.ENTERTYPE = "X"; o.Terms().MARKETMAKER = "X"; }, SFE_WRONGENTERTYPE},
        {"market maker", [](CLOrder& o) { o.Terms().MARKETMAKER = "X"; o.QUANTITY = 0; }, SFE_WRONGMARKETMAKER},
        {"quantity 0", [](CLOrder& o) { o.QUANTITY = 0; o.HIDDEN = -1; }, SFE_WRONGQUANTITY},
        {"negative quantity", [](CLOrder& o) { o.QUANTITY = -3; }, SFE_WRONGQUANTITY},
        {"hidden -1", [](CLOrder& o) { o.HIDDEN = -1; }, SFE_WRONGHIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh good order for each case, so that one case's damage does not reach the next.
        CLOrder o = GoodOrder();
        c.change(o);
        ExpectRefused(SendOrderTransaction(0, o), c.code);
    }
    // Slot 1 was never added to the host, so even a good order is refused there.
    ExpectRefused(SendOrderTransaction(1, GoodOrder()), SFE_WRONGSLOTID);
    // The exchange without the order transaction.
    t.slot->exchangeIface = t.broker.get();
    // The broker server's description knows STOPORDER but not ORDER. This comes last because the
    // slot keeps the swapped description for the rest of the test.
    ExpectRefused(SendOrderTransaction(0, GoodOrder()), SFE_TRANSNOTIMPLEMENTED);
}

TEST_F(TransactionsTest, AnOrderThatPassesIsSentWithItsParameterText)
{
    struct Case {
        const char* what;
        std::function<void(CLOrder&)> change;
    };
    // Values at the edge of the checks that must still pass: an empty market maker, one known only
    // to the other flag type, and a hidden quantity of 0, where -1 would be refused.
    const Case cases[] = {
        {"as it is", [](CLOrder&) {}},
        {"an empty market maker", [](CLOrder& o) { o.Terms().MARKETMAKER = ""; }},
        {"a yes-no market maker", [](CLOrder& o) { o.Terms().MARKETMAKER = "Y"; }},
        {"a market maker of the other type only", [](CLOrder& o) { o.Terms().MARKETMAKER = "T"; }},
        {"hidden 0", [](CLOrder& o) { o.HIDDEN = 0; }},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLOrder o = GoodOrder();
        c.change(o);
        const SfeReply reply = fake::Await(SendOrderTransaction(0, o));
        EXPECT_TRUE(reply.sent);
        // The count grows by exactly one for each case, so an order sent twice fails as well as
        // one not sent.
        EXPECT_EQ(t.slot->Sent().size(), ++sent);
    }
    CLOrder o = GoodOrder();
    o.HIDDEN = 4;
    o.Terms().MARKETMAKER = QStringLiteral("Y");
    o.EXTREF = QStringLiteral("X1");
    fake::Await(SendOrderTransaction(0, o));
    // Account, side, limit, split, cancel, board, code, price, quantity,
    // hidden, market maker, references.
    EXPECT_EQ(t.slot->Sent().last(), QStringLiteral("ORDER|ACC1        " "SLS " "TQBR" "SBER        " "000012345"
                                                    "0000000010" "0000000004" "M" "REF                 "
                                                    "X1          "));
}

// Follows one result through the reply and the own orders, then a refusal by the session and a
// result of zero, all with the same offset in force.
TEST_F(TransactionsTest, ANewOrderRunsOffTheUiThreadAndComesBackWithItsNumberPlusTheOffset)
{
    t.slot->ordersOffset = 1000000;
    // The scripted result is the gateway's answer: the number, the message and the text of
    // numbers.
    t.slot->Script({12345, QStringLiteral("Order accepted"), QStringLiteral("12345")});
    const SfeFuture future = SendOrderTransaction(0, GoodOrder());
    // Finished only by this thread's event loop, after the pool ran it.
    EXPECT_FALSE(future.isFinished());
    const SfeReply reply = fake::Await(future);
    EXPECT_EQ(reply.hr, S_OK);
    EXPECT_EQ(reply.retCode, 0);
    // A positive result is the order number and becomes retCode 0. The client sees it with the
    // offset added: 12345 + 1000000 = 1012345.
    EXPECT_EQ(reply.orderNo, 1012345);
    EXPECT_EQ(reply.resultMsg, QStringLiteral("Order accepted"));
    EXPECT_EQ(reply.numbers, QStringLiteral("12345"));
    ASSERT_EQ(t.slot->SentOn().size(), 1u);
    EXPECT_NE(t.slot->SentOn()[0], QThread::currentThread());
    // The user's own order at once, with the gateway's number.
    EXPECT_EQ(t.slot->ownOrders, QStringList{QStringLiteral("add N 12345 |12345|")});

    // The session's refusal passes through; no own order.
    t.slot->Script({-100, QStringLiteral("The previous transaction is not completed yet"), QString()});
    const SfeReply busy = fake::Await(SendOrderTransaction(0, GoodOrder()));
    EXPECT_EQ(busy.retCode, -100);
    // A negative result stays in retCode and gives no order number, so the offset must not appear
    // here on its own.
    EXPECT_EQ(busy.orderNo, 0);
    EXPECT_EQ(busy.resultMsg, QStringLiteral("The previous transaction is not completed yet"));
    EXPECT_EQ(t.slot->ownOrders.size(), 1);

    // A result of 0 is an own order with no number to show.
    t.slot->Script({0, QStringLiteral("Accepted"), QStringLiteral("5,6")});
    const SfeReply zero = fake::Await(SendOrderTransaction(0, GoodOrder()));
    EXPECT_EQ(zero.retCode, 0);
    // The offset is added only to a real number; with a result of 0 the client sees 0, not
    // 1000000.
    EXPECT_EQ(zero.orderNo, 0);
    EXPECT_EQ(t.slot->ownOrders.last(), QStringLiteral("add N 0 |5,6|"));
}

// What a continuation holds (here a client's object; in the terminal the
// order object that sent it) is released on the user-interface thread,
// where it was taken, even when this thread takes the reply the moment the
// pool posts it: never on the pool thread.
TEST_F(TransactionsTest, WhatAContinuationHoldsIsReleasedOnTheUserInterfaceThread)
{
    // The list is shared by the test and by whichever thread runs a destructor, so each access
    // takes the lock.
    struct Threads {
        std::mutex lock;
        std::vector<QThread*> list;
    };
    // Records the thread on which its destructor runs. It keeps a reference to the list, so the
    // list has to outlive every Held.
    struct Held {
        explicit Held(Threads& releasedOn) : on(releasedOn) {}
        ~Held()
        {
            std::lock_guard guard(on.lock);
            on.list.push_back(QThread::currentThread());
        }
        Threads& on;
    };
    Threads releasedOn;
    // Whether the pool thread is still returning when the reply is taken depends on timing, so the
    // exchange is repeated often enough to meet both orders.
    constexpr int kOrders = 300;
    for (int i = 0; i < kOrders; ++i) {
        t.slot->Script({1000 + i, QStringLiteral("Order accepted"), QString()});
        auto held = std::make_shared<Held>(releasedOn);
        // The lambda copies the shared pointer, so the transaction now owns a reference of its
        // own.
        const SfeFuture future = SendOrderTransaction(0, GoodOrder(), [held](SfeReply&) {});
        // Drops the test's own reference. Whoever lets go of the continuation last then runs the
        // destructor, and that is the thread being recorded.
        held.reset();
        // No wait between rounds of events: the reply is taken as soon as
        // it is posted, while the pool thread may still be returning.
        QElapsedTimer limit;
        limit.start();
        while (!future.isFinished() && limit.elapsed() < testwait::kHangMs)
            QCoreApplication::processEvents();
        ASSERT_TRUE(future.isFinished()) << i;
        // The number differs in each round, so a reply left over from an earlier round would be
        // noticed.
        EXPECT_EQ(future.result().orderNo, 1000 + i);
    }
    // A pool thread could still be letting go of something after its reply was taken, so the list
    // is complete only once the pool is done.
    ASSERT_TRUE(WaitForAutomationTransactions(testwait::kHangMs));
    std::lock_guard guard(releasedOn.lock);
    // One entry for each order: fewer would mean a continuation still held somewhere.
    ASSERT_EQ(releasedOn.list.size(), size_t(kOrders));
    const auto off = std::count_if(releasedOn.list.begin(), releasedOn.list.end(),
                                   [](QThread* thread) { return thread != QThread::currentThread(); });
    EXPECT_EQ(off, 0) << "released on a pool thread";
}

TEST_F(TransactionsTest, ASecondTransactionOnASlotWhileOneIsOutstandingIsRefusedUnsent)
{
    t.slot->Script({12345, QStringLiteral("Order accepted"), QStringLiteral("12345")});
    // The first cannot finish before this thread runs its events, so it is sure to be outstanding
    // when the second is sent.
    const SfeFuture first = SendOrderTransaction(0, GoodOrder());
    const SfeFuture second = SendOrderTransaction(0, GoodOrder());
    ASSERT_TRUE(second.isFinished()) << "refused at once, not queued behind the first";
    const SfeReply refused = second.result();
    EXPECT_EQ(refused.retCode, -100);
    EXPECT_EQ(refused.orderNo, 0);
    EXPECT_EQ(refused.resultMsg, QStringLiteral("The previous transaction is not completed yet"));
    EXPECT_EQ(fake::Await(first).retCode, 0);
    // Only the first reached the slot, and only it left an own order; the refused one has no trace
    // beyond its reply.
    EXPECT_EQ(t.slot->SentOn().size(), 1u);
    EXPECT_EQ(t.slot->ownOrders.size(), 1);
    // Once the first has finished the slot takes the next one.
    t.slot->Script({12346, QStringLiteral("Order accepted"), QStringLiteral("12346")});
    EXPECT_EQ(fake::Await(SendOrderTransaction(0, GoodOrder())).retCode, 0);
    EXPECT_EQ(t.slot->SentOn().size(), 2u);
}

TEST_F(TransactionsTest, StopOrdersAreTheBrokerServersAndCarryNoOffset)
{
    // Set so that an offset wrongly added to a stop order would show in the number below.
    t.slot->ordersOffset = 1000000;
    // The broker server's side type holds B only: S passes for an order, not
    // for a stop order.
    CLOrder sell = GoodStopOrder();
    sell.BUYSELL = QStringLiteral("S");
    ExpectRefused(SendStopOrderTransaction(0, sell), SFE_WRONGBUYSELL);
    CLOrder badType = GoodStopOrder();
    badType.Terms().STOPTYPE = QStringLiteral("X");
    // Wrong as well, to show that the stop type is checked before the quantity.
    badType.QUANTITY = 0;
    ExpectRefused(SendStopOrderTransaction(0, badType), SFE_WRONGSTOPTYPE);
    CLOrder noQuantity = GoodStopOrder();
    noQuantity.QUANTITY = 0;
    noQuantity.HIDDEN = -1;
    noQuantity.Terms().MARKETMAKER = QStringLiteral("X");  // neither is looked at
    ExpectRefused(SendStopOrderTransaction(0, noQuantity), SFE_WRONGQUANTITY);
    CLOrder noAccount = GoodStopOrder();
    noAccount.ACCOUNT = QStringLiteral("ACC9");
    ExpectRefused(SendStopOrderTransaction(0, noAccount), SFE_WRONGACCOUNTID);

    t.slot->Script({321, QStringLiteral("Stop order accepted"), QString()});
    const SfeReply reply = fake::Await(SendStopOrderTransaction(0, GoodStopOrder()));
    EXPECT_EQ(reply.retCode, 0);
    // The gateway's number unchanged: 321, not 1000321.
    EXPECT_EQ(reply.orderNo, 321);
    // After the side come board, code, price at width 9, quantity at width 10, alert price at
    // width 9 and the stop type: 000012345, 0000000010, 000012000, L.
    EXPECT_EQ(t.slot->Sent(), QStringList{QStringLiteral("STOPORDER|ACC1        BTQBRSBER        000012345"
                                                         "0000000010000012000L")});
    // Stop orders are recorded with S where orders have N. The part between the bars is the text
    // of numbers, empty in this result.
    EXPECT_EQ(t.slot->ownOrders, QStringList{QStringLiteral("add S 321 ||")});

    // Without the broker server's description nothing is known of stop orders.
    t.slot->brokerIfaceLoaded = false;
    // ExpectRefused does not fit here, because the slot has already sent the stop order above.
    const SfeFuture none = SendStopOrderTransaction(0, GoodStopOrder());
    ASSERT_TRUE(none.isFinished());
    EXPECT_EQ(none.result().retCode, SFE_TRANSNOTIMPLEMENTED);
}

TEST_F(TransactionsTest, WithdrawalsAndActivationByNumber)
{
    // A number must be positive before anything is looked up. For stop orders it must also be in
    // the slot's table, which holds 77 but not 78.
    ExpectRefused(SendDeleteOrderTransaction(0, Numbered(0)), SFE_WRONGNUMBER);
    ExpectRefused(SendDeleteOrderTransaction(0, Numbered(-4)), SFE_WRONGNUMBER);
    ExpectRefused(SendDeleteStopOrderTransaction(0, Numbered(0)), SFE_WRONGNUMBER);
    ExpectRefused(SendDeleteStopOrderTransaction(0, Numbered(78)), SFE_OBJECTNOTFOUND);
    ExpectRefused(SendActivateStopOrderTransaction(0, Numbered(78)), SFE_OBJECTNOTFOUND);
    ExpectRefused(SendActivateStopOrderTransaction(1, Numbered(77)), SFE_WRONGSLOTID);

    // The gateway's result, whatever it is, and the own order marked.
    t.slot->Script({3, QStringLiteral("Withdrawn 3"), QString()});
    SfeReply reply = fake::Await(SendDeleteOrderTransaction(0, Numbered(5)));
    // Unlike a new order, a withdrawal keeps a positive result in retCode: 3 stays 3 and does not
    // turn into an order number.
    EXPECT_EQ(reply.retCode, 3);
    EXPECT_EQ(reply.resultMsg, QStringLiteral("Withdrawn 3"));
    t.slot->Script({0, QStringLiteral("Withdrawn"), QString()});
    reply = fake::Await(SendDeleteStopOrderTransaction(0, Numbered(77)));
    EXPECT_EQ(reply.retCode, 0);
    t.slot->Script({-18, QStringLiteral("Refused"), QString()});
    reply = fake::Await(SendActivateStopOrderTransaction(0, Numbered(77)));
    EXPECT_EQ(reply.retCode, -18);
    EXPECT_EQ(reply.resultMsg, QStringLiteral("Refused"));
    EXPECT_EQ(t.slot->Sent(), (QStringList{QStringLiteral("WD_ORDER_BY_NUMBER|000000000005"),
                                           QStringLiteral("WD_STOPORDER_BY_NUMBER|000000000077"),
                                           QStringLiteral("STOPORDER_ACTIVATE|000000000077")}));
    // Both withdrawals are marked, the one answered with 3 as well as the one answered with 0. The
    // refused activation adds nothing.
    EXPECT_EQ(t.slot->ownOrders, (QStringList{QStringLiteral("remove N 5"), QStringLiteral("remove S 77")}));

    // A refused withdrawal leaves the own order as it is.
    t.slot->Script({-5, QStringLiteral("No"), QString()});
    // The result is negative, so no third entry joins the two recorded above.
    fake::Await(SendDeleteOrderTransaction(0, Numbered(5)));
    EXPECT_EQ(t.slot->ownOrders.size(), 2);
}

// A text that does not fit its field is never cut (another account, a
// shortened reference): the transaction stays unsent and answers as a wrong
// value of that field, with the reason.
TEST_F(TransactionsTest, ATextLongerThanItsFieldIsRefusedAsAWrongValueOfThatField)
{
    // Differs from ExpectRefused in the message, which here is the code's text, a colon and the
    // name of the field that is too long.
    auto expectRefused = [&](const SfeFuture& future, int32_t code, const char* field) {
        ASSERT_TRUE(future.isFinished());
        const SfeReply reply = future.result();
        EXPECT_EQ(reply.hr, S_OK);
        EXPECT_EQ(reply.retCode, code);
        EXPECT_TRUE(reply.resultMsg.startsWith(GetSfeMessage(code) + QStringLiteral(": "))) << reply.resultMsg.toStdString();
        EXPECT_TRUE(reply.resultMsg.contains(QLatin1String(field) + QStringLiteral(" is longer than its field")))
            << reply.resultMsg.toStdString();
        EXPECT_FALSE(reply.sent);
    };
    CLOrder comment = GoodOrder();
    // 21 characters for a field of 20, so one too many is enough to be refused.
    comment.BROKERREF = QStringLiteral("C1/a comment too long");
    expectRefused(SendOrderTransaction(0, comment), SFE_CLIENTNOTFOUND, "BROKERREF");
    CLPair move;
    move.MODE = 1;
    move.ORDERNO = 5;
    // A valid number and amount, so the move passes its checks and fails only on the reference of
    // 13 characters, whose field holds 12.
    move.QUANTITY = 1;
    move.EXTREF2 = QStringLiteral("REFERENCE-013");
    expectRefused(SendMoveOrdersTransaction(0, move), SFE_WRONGNUMBER, "EXTREF2");

    // An account the slot knows, longer than the transaction's field.
    CTableList* accounts = t.slot->GetTableById(TableCode::TRDACC, QString());
    ASSERT_NE(accounts, nullptr);
    auto* account = dynamic_cast<CLAccount*>(accounts->GetAt(0));
    ASSERT_NE(account, nullptr);
    // The row itself is changed, so the account check finds the name and the refusal can come only
    // from the width: 13 characters for a field of 12.
    account->TRDACCID = QStringLiteral("ACC1-TOO-LONG");
    CLOrder order = GoodOrder();
    order.ACCOUNT = account->TRDACCID;
    expectRefused(SendOrderTransaction(0, order), SFE_WRONGACCOUNTID, "ACCOUNT");
    EXPECT_EQ(t.slot->Sent(), QStringList());
}

TEST_F(TransactionsTest, MovesCheckBothNumbersAndAmounts)
{
    // Arguments are first number, first amount, second number, second amount; the second pair may
    // stay 0 for a move of one order.
    auto pair = [](int64_t no1, int32_t amount1, int64_t no2, int32_t amount2) {
        CLPair p;
        p.MODE = 1;
        p.ORDERNO = no1;
        p.PRICE = 101.5;
        p.QUANTITY = amount1;
        p.ORDERNO2 = no2;
        p.QUANTITY2 = amount2;
        return p;
    };
    ExpectRefused(SendMoveOrdersTransaction(0, pair(0, 1, 0, 0)), SFE_WRONGNUMBER);
    // The first amount is wrong too, yet the number is reported: both numbers are checked before
    // either amount.
    ExpectRefused(SendMoveOrdersTransaction(0, pair(5, -1, -1, 0)), SFE_WRONGNUMBER);
    ExpectRefused(SendMoveOrdersTransaction(0, pair(5, -1, 0, 0)), SFE_WRONGQUANTITY);
    ExpectRefused(SendMoveOrdersTransaction(0, pair(5, 1, 6, -1)), SFE_WRONGQUANTITY);

    t.slot->Script({0, QStringLiteral("Moved"), QStringLiteral("701")});
    const SfeReply reply = fake::Await(SendMoveOrdersTransaction(0, pair(5, 3, 0, 0)));
    EXPECT_EQ(reply.retCode, 0);
    EXPECT_EQ(reply.numbers, QStringLiteral("701"));
    // Mode, then number, price, quantity and reference for each of the two orders. Prices are
    // written with five decimals and padded on the right to width 10, so 101.5 becomes "101.50000
    // ". The unused second order still fills its fields with zeros and blanks.
    EXPECT_EQ(t.slot->Sent(), QStringList{QStringLiteral("MOVE_ORDERS|1" "000000000005" "101.50000 " "0000000003"
                                                         "            " "000000000000" "0.00000   " "0000000000"
                                                         "            ")});
    // A move records no own order, even when the result names a new number.
    EXPECT_TRUE(t.slot->ownOrders.isEmpty());
}

TEST(TransactionNumbers, ClientNumbersAndMovedNumbers)
{
    // The offset is taken off again: 5123 - 5000 = 123. Zero and negative numbers give 0, not a
    // negative exchange number.
    EXPECT_EQ(ClientToExchangeOrderNo(5123, 5000), 123);
    EXPECT_EQ(ClientToExchangeOrderNo(0, 5000), 0);
    EXPECT_EQ(ClientToExchangeOrderNo(-5, 5000), 0);
    struct Case {
        const char* text;
        int64_t no1;
        int64_t no2;
    };
    // With an offset of 1000, "701,702" reads as 1701 and 1702. Blanks around a number are
    // ignored. A part that is missing, zero or not a number gives 0 without the offset, and the
    // other part is still read: "x,5" gives 0 and 1005.
    const Case cases[] = {
        {"701,702", 1701, 1702}, {"701", 1701, 0}, {"", 0, 0}, {" 701 , 702", 1701, 1702},
        {"0,702", 0, 1702},      {"x,5", 0, 1005},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that both outputs are written even for an empty text.
        int64_t no1 = -1, no2 = -1;
        ReadMovedNumbers(QString::fromLatin1(c.text), 1000, no1, no2);
        EXPECT_EQ(no1, c.no1) << c.text;
        EXPECT_EQ(no2, c.no2) << c.text;
    }
}

} // namespace
