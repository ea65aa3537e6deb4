// The order build against the gateway's own descriptions: which description
// and transaction build the text, what each field carries, which inputs fail
// the build and why, and what sending does with the reply.
#include "orders/OrderParams.h"
#include "support/OrderFixture.h"

#include <gtest/gtest.h>

using namespace orderfixture;

namespace {

// Runs one ready-to-send order entry through the build and the send, letting each test change just
// what it is about. The fixture's entry and session go into BuildOrderParams, whose result holds
// both a filled order record and the fixed-width parameter text; Field cuts single values back out
// of that text, so the tests see what would go out as well as what the record holds. The sending
// tests pass the same entry to ExecuteOrder with a recording sender, which shows what was sent and
// which orders were entered as the user's own. Tests that build repeatedly from one entry rely on
// the changes made before.
class OrderBuildTest : public testing::Test {
protected:
    OrderBuildTest() : security(MakeSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP")))
    {
        session = GatewaySession();
        entry.security = &security;
        entry.clientCode = QStringLiteral("C1");
        entry.price = 2500;
        entry.amount = 10;
    }

    QString Field(const QString& transaction, const OrderBuild& b, const char* field) const
    {
        const CMicexIface& iface = transaction == QLatin1String("STOPORDER") ? BrokerIface() : ExchangeIface();
        return ParamField(iface, transaction, b.params, QString::fromLatin1(field)).value_or(QStringLiteral("<none>"));
    }

    // Declared first, so it is constructed before the members below and destroyed after them.
    PinnedEnvironment env;
    // The entry keeps a pointer to this member, so the security has to live as long as the entry
    // and its copies are used.
    CLSecurity security;
    OrderSessionValues session;
    OrderEntry entry;
};

TEST_F(OrderBuildTest, LimitedBuyTakesItsCodesFromTheOrderValueLists)
{
    // The index picks a code from the value list: 0 is the blank code of a queued order, 2 is W.
    entry.immCancelIndex = 2;
    entry.issueCode = QStringLiteral("ISS1");  // chosen while Sell was selected
    const OrderBuild b = BuildOrderParams(QStringLiteral("ORDER"), entry, session);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    const QString order = QStringLiteral("ORDER");
    // The entry names no trade account, so the session's default one is sent; clearing that
    // default fails the build, as a case further down shows.
    EXPECT_EQ(Field(order, b, "ACCOUNT"), QStringLiteral("L01-00000F00"));
    EXPECT_EQ(Field(order, b, "BUYSELL"), QStringLiteral("B"));
    EXPECT_EQ(Field(order, b, "MKTLIMIT"), QStringLiteral("L"));
    EXPECT_EQ(Field(order, b, "SPLITFLAG"), QStringLiteral("S"));
    EXPECT_EQ(Field(order, b, "IMMCANCEL"), QStringLiteral("W"));
    EXPECT_EQ(Field(order, b, "PRICEYIELDENTERTYPE"), QStringLiteral("P"));
    EXPECT_EQ(Field(order, b, "SECBOARD"), QStringLiteral("TQBR"));
    // Prices are whole numbers in the security's decimals: 2500 stands for 25.00 and goes out
    // zero-padded to nine digits.
    EXPECT_EQ(Field(order, b, "PRICE"), QStringLiteral("000002500"));
    EXPECT_EQ(Field(order, b, "QUANTITY"), QStringLiteral("0000000010"));
    // The issue code belongs to a sell. A buy sends the field blank even though the entry still
    // holds ISS1.
    EXPECT_EQ(Field(order, b, "ISSUECODE").trimmed(), QString());
    EXPECT_EQ(Field(order, b, "MMORDER"), QStringLiteral(" "));
    // The slash stays when there is no comment to follow it.
    EXPECT_EQ(Field(order, b, "BROKERREF").trimmed(), QStringLiteral("C1/"));
    EXPECT_EQ(b.order.ENTERTYPE, QStringLiteral("P"));
    // The record and the text code the same flag differently: N in the record is a blank MMORDER,
    // and a market maker's order sends M.
    EXPECT_EQ(b.order.MARKETMAKER(), QStringLiteral("N"));
}

TEST_F(OrderBuildTest, MarketOrderSendsNoPriceTheFirstImmCancelValueAndNoHiddenAmount)
{
    entry.orderKind = kKindMarket;
    entry.immCancelIndex = 2;
    entry.iceberg = true;
    entry.hidden = 50;
    // Far outside the 32-bit price range, so this build would fail if a market order's price were
    // checked like a limited one's.
    entry.price = int64_t(1) << 40;  // what the edit holds does not matter
    entry.side = kSideSell;
    entry.issueCode = QStringLiteral("ISS1");
    entry.marketMaker = true;
    const OrderBuild b = BuildOrderParams(QStringLiteral("ORDER"), entry, session);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    const QString order = QStringLiteral("ORDER");
    EXPECT_EQ(Field(order, b, "PRICE"), QStringLiteral("000000000"));
    EXPECT_EQ(Field(order, b, "MKTLIMIT"), QStringLiteral("M"));
    // Index 2 would give W on a limited order; the kind of order overrides the choice made in the
    // window.
    EXPECT_EQ(Field(order, b, "IMMCANCEL"), QStringLiteral(" "));
    EXPECT_EQ(Field(order, b, "HIDDEN"), QStringLiteral("0000000000"));
    EXPECT_EQ(Field(order, b, "BUYSELL"), QStringLiteral("S"));
    EXPECT_EQ(Field(order, b, "ISSUECODE").trimmed(), QStringLiteral("ISS1"));
    EXPECT_EQ(Field(order, b, "MMORDER"), QStringLiteral("M"));
}

TEST_F(OrderBuildTest, IcebergHiddenAmountOnlyForALimitedQueuedOrder)
{
    entry.iceberg = true;
    entry.hidden = 50;
    OrderBuild b = BuildOrderParams(QStringLiteral("ORDER"), entry, session);
    EXPECT_EQ(Field(QStringLiteral("ORDER"), b, "HIDDEN"), QStringLiteral("0000000050"));
    // Only the index changes. The iceberg flag and the 50 stay in the entry, and the build itself
    // drops the hidden amount.
    entry.immCancelIndex = 1;
    b = BuildOrderParams(QStringLiteral("ORDER"), entry, session);
    EXPECT_EQ(b.order.HIDDEN, 0);
}

TEST_F(OrderBuildTest, StopOrderIsBuiltFromTheBrokerDescription)
{
    entry.stopMode = true;
    entry.stopTypeCode = QStringLiteral("L");
    entry.triggerPrice = 2400;
    entry.stopEndOn = true;
    entry.stopEndDate = QDate(2030, 1, 1);
    entry.stopEndTime = QTime(23, 59, 59);
    // Both flags are set, stop order and CCP board, and the stop order wins.
    const QString stop = ChooseOrderTransaction(true, true);
    ASSERT_EQ(stop, QStringLiteral("STOPORDER"));
    const OrderBuild b = BuildOrderParams(stop, entry, session);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.params.size(), 104);  // the broker's STOPORDER layout
    EXPECT_EQ(Field(stop, b, "ALERTPRICE"), QStringLiteral("000002400"));
    EXPECT_EQ(Field(stop, b, "STOPTYPE"), QStringLiteral("L"));
    EXPECT_EQ(Field(stop, b, "ENDTIME"), QStringLiteral("1893531599"));  // 2030-01-01 23:59:59 at +3
    EXPECT_EQ(Field(stop, b, "BUYSELL"), QStringLiteral("B"));
}

TEST_F(OrderBuildTest, OrderEndTimeGoesOutInTheExchangesTime)
{
    // A difference of 60 seconds: 23:59:59 at +3 is 1893531599, as in the stop order test, and
    // 1893531659 is sent.
    session.time = TableTimeSettings{60, 0, 0};
    entry.orderEndOn = true;
    entry.orderEndDate = QDate(2030, 1, 1);
    entry.orderEndTime = QTime(23, 59, 59);
    const OrderBuild b = BuildOrderParams(QStringLiteral("ORDER"), entry, session);
    EXPECT_EQ(Field(QStringLiteral("ORDER"), b, "ORDERENDTIME"), QStringLiteral("1893531659"));
}

TEST_F(OrderBuildTest, CcpRepoOrderOnTheCcpBoards)
{
    EXPECT_TRUE(IsCcpBoard(QStringLiteral("EQRP"), session.ccpOrderBoards));
    EXPECT_FALSE(IsCcpBoard(QStringLiteral("TQBR"), session.ccpOrderBoards));
    EXPECT_FALSE(IsCcpBoard(QStringLiteral("TQBR"), QString()));  // an empty setting names no board
    const QString name = ChooseOrderTransaction(false, true);
    EXPECT_EQ(name, QStringLiteral("CCP_REPO_ORDER"));
    EXPECT_EQ(ChooseOrderTransaction(false, false), QStringLiteral("ORDER"));
    // The entry's security is still on TQBR. The build follows the transaction name it is given
    // and does not check it against the board, so choosing the name is up to the caller.
    const OrderBuild b = BuildOrderParams(name, entry, session);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(OrderTypeLetter(name), QStringLiteral("N"));
    EXPECT_EQ(OrderTypeLetter(QStringLiteral("STOPORDER")), QStringLiteral("S"));
}

// The part after the slash is the comment, unless depo accounts are listed and sub-references are
// off; then it is the depo account. The comment goes out in capitals.
TEST_F(OrderBuildTest, BrokerReferenceJoinsClientWithCommentOrDepoAccount)
{
    entry.comment = QStringLiteral("note");
    entry.depoAccount = QStringLiteral("DEPO1");
    // A depo account is already set here but has no effect until depo accounts are listed.
    EXPECT_EQ(BuildOrderParams(QStringLiteral("ORDER"), entry, session).order.BROKERREF, QStringLiteral("C1/NOTE"));
    entry.depoAccountsListed = true;
    EXPECT_EQ(BuildOrderParams(QStringLiteral("ORDER"), entry, session).order.BROKERREF, QStringLiteral("C1/DEPO1"));
    session.enableSubRef = true;
    EXPECT_EQ(BuildOrderParams(QStringLiteral("ORDER"), entry, session).order.BROKERREF, QStringLiteral("C1/NOTE"));
}

TEST_F(OrderBuildTest, FailuresNameTheirFieldAsATraderDoes)
{
    struct Case {
        const char* what;
        std::function<void(OrderEntry&, OrderSessionValues&)> change;
        const char* error;  // a part of the message
    };
    // The numeric cases lie beyond 32 bits, where a cut value could pass for another number: the
    // low 32 bits of 2^33 are 0. All cases build a plain ORDER, so the trigger price and the stop
    // end are checked there too.
    const Case cases[] = {
        {"no security", [](OrderEntry& e, OrderSessionValues&) { e.security = nullptr; }, "Not Supported"},
        {"no trade account", [](OrderEntry&, OrderSessionValues& s) { s.defTrdAccId.clear(); }, "Not Supported"},
        {"amount", [](OrderEntry& e, OrderSessionValues&) { e.amount = int64_t(1) << 31; },
         "The amount must be between 1 and 2,147,483,647"},
        {"price", [](OrderEntry& e, OrderSessionValues&) { e.price = -(int64_t(1) << 32); },
         "The price must be between 0.01 and 21,474,836.47"},
        {"trigger", [](OrderEntry& e, OrderSessionValues&) { e.triggerPrice = int64_t(1) << 33; },
         "The trigger price must be between"},
        {"hidden",
         [](OrderEntry& e, OrderSessionValues&) {
             // Without this flag the hidden amount is not sent and not checked, as the end of the
             // test shows.
             e.iceberg = true;
             e.hidden = int64_t(3) << 31;
         },
         "The hidden amount must be between 0 and"},
        {"stop end date",
         [](OrderEntry& e, OrderSessionValues&) {
             // Only the time is set. Once the end is switched on, date and time must both be
             // valid; the next case leaves out the time instead.
             e.stopEndOn = true;
             e.stopEndTime = QTime(12, 0);
         },
         "The stop end is not a valid date and time"},
        {"order end time",
         [](OrderEntry& e, OrderSessionValues&) {
             e.orderEndOn = true;
             e.orderEndDate = QDate(2030, 1, 1);
         },
         "The order end is not a valid date and time"},
        {"account longer than its field",
         [](OrderEntry& e, OrderSessionValues&) { e.tradeAccount = QStringLiteral("ACCOUNT-OF-20-CHARS-"); },
         "ACCOUNT"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so that one broken input cannot cause the failure expected
        // of the next.
        OrderEntry e = entry;
        OrderSessionValues s = session;
        c.change(e, s);
        const OrderBuild b = BuildOrderParams(QStringLiteral("ORDER"), e, s);
        EXPECT_FALSE(b.ok) << c.what;
        EXPECT_TRUE(b.error.contains(QLatin1String(c.error))) << c.what << ": " << b.error.toStdString();
    }
    // A hidden amount that is not sent cannot fail the build.
    OrderEntry e = entry;
    e.hidden = int64_t(3) << 31;
    EXPECT_TRUE(BuildOrderParams(QStringLiteral("ORDER"), e, session).ok);
}

TEST_F(OrderBuildTest, WithdrawalsCarryOnlyTheOrderNumberInTheirOwnDescription)
{
    CLOrder source;
    source.ORDERNO = 12345;
    entry.sourceOrder = &source;
    const OrderBuild wd = BuildOrderParams(QStringLiteral("WD_ORDER_BY_NUMBER"), entry, session);
    ASSERT_TRUE(wd.ok);
    // The same number takes a different width in each description, so a withdrawal has to be built
    // from the one its transaction belongs to.
    EXPECT_EQ(wd.params, QStringLiteral("000000012345"));  // the exchange's N12
    const OrderBuild wdStop = BuildOrderParams(QStringLiteral("WD_STOPORDER_BY_NUMBER"), entry, session);
    ASSERT_TRUE(wdStop.ok);
    EXPECT_EQ(wdStop.params, QStringLiteral("00000000000000012345"));  // the broker's N20

    QString params = QStringLiteral("stale");
    // True with empty parameters means the description lacks this transaction but the request may
    // still be sent. The old text must be cleared, or it would go out with it. An empty or null
    // description returns false instead.
    EXPECT_TRUE(BuildWithdrawalByNumber(&ExchangeIface(), QStringLiteral("WD_STOPORDER_BY_NUMBER"), 1, params));
    EXPECT_TRUE(params.isEmpty());  // undescribed: the gateway's refusal tells
    EXPECT_FALSE(BuildWithdrawalByNumber(&BrokerIface(), QStringLiteral("PING"), 1, params));
    CMicexIface empty;
    EXPECT_FALSE(BuildWithdrawalByNumber(&empty, QStringLiteral("WD_ORDER_BY_NUMBER"), 1, params));
    EXPECT_FALSE(BuildWithdrawalByNumber(nullptr, QStringLiteral("WD_ORDER_BY_NUMBER"), 1, params));
}

TEST_F(OrderBuildTest, SendingEntersAnAcceptedOrderAsTheUsersOwn)
{
    RecordingSender sender;
    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("Order 777 placed");
        return int64_t(777);
    };
    entry.stopMode = true;
    const OrderExecution x = ExecuteOrder(QStringLiteral("STOPORDER"), entry, session, &sender, false);
    EXPECT_EQ(x.result, 777);
    EXPECT_EQ(x.text, QStringLiteral("Order 777 placed"));
    // Stops the test here when nothing was sent, since the lines below index the first element.
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].name, QStringLiteral("STOPORDER"));
    EXPECT_EQ(sender.sent[0].params, x.build.params);
    ASSERT_EQ(sender.ownOrders.size(), 1u);
    // The class is the letter OrderTypeLetter gives for STOPORDER, and the order number is the
    // sender's result.
    EXPECT_EQ(sender.ownOrders[0].OrderClass, QStringLiteral("S"));
    EXPECT_EQ(sender.ownOrders[0].ORDERNO, 777);
}

TEST_F(OrderBuildTest, RefusedOrFailedOrPreparedOrdersEnterNothing)
{
    RecordingSender sender;
    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("Insufficient funds");
        return int64_t(-3);
    };
    OrderExecution x = ExecuteOrder(QStringLiteral("ORDER"), entry, session, &sender, false);
    EXPECT_EQ(x.result, -3);
    EXPECT_EQ(x.text, QStringLiteral("Insufficient funds"));
    EXPECT_TRUE(sender.ownOrders.empty());

    // The last argument prepares the order without sending it: the record is filled and the result
    // is 0, neither an order number nor a refusal.
    x = ExecuteOrder(QStringLiteral("ORDER"), entry, session, &sender, true);
    EXPECT_EQ(x.result, 0);
    EXPECT_EQ(x.text, QStringLiteral("Successfull"));
    EXPECT_TRUE(x.build.recordFilled);
    EXPECT_EQ(sender.sent.size(), 1u);  // nothing more sent

    // With no security the build fails first, so the sender is not called: the count stays at the
    // one order refused above, and the result is -99 with the build's error as its text.
    entry.security = nullptr;
    x = ExecuteOrder(QStringLiteral("ORDER"), entry, session, &sender, false);
    EXPECT_EQ(x.result, -99);
    EXPECT_EQ(x.text, QStringLiteral("Not Supported"));
    EXPECT_EQ(sender.sent.size(), 1u);
}

} // namespace
