// The withdrawals and activations table windows send without a dialog: the
// broker-server layouts, and the stop-order commands' report.
#include "orders/WithdrawParams.h"
#include "support/OrderFixture.h"
#include "tables/rows/MessageRows.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orderfixture;

namespace {

// The default reference begins with C1, which the client filter used in the Remove test lets
// through.
CLOrder StopOrder(int64_t number, const char* status, const char* brokerRef = "C1/")
{
    CLOrder o;
    o.ORDERNO = number;
    o.STATUS = QString::fromLatin1(status);
    o.BROKERREF = QString::fromLatin1(brokerRef);
    return o;
}

TEST(WithdrawParams, EachTextIsTheBrokerDescriptionsLayout)
{
    PinnedEnvironment env;
    CLOrder row = StopOrder(42, "O");
    row.USERID = QStringLiteral("U1");
    row.FIRMID = QStringLiteral("F1");
    QString params;
    ASSERT_TRUE(MakeWithdrawOrderParams(&BrokerIface(), row, params));
    // The number is filled with zeros on the left to the field's 20 digits, so its length does not
    // depend on the order.
    EXPECT_EQ(params, QStringLiteral("00000000000000000042"));  // N20, not the exchange's N12
    ASSERT_TRUE(MakeWithdrawStopOrderParams(&BrokerIface(), row, params));
    EXPECT_EQ(params.size(), 20);
    ASSERT_TRUE(MakeActivateStopOrderParams(&BrokerIface(), row, params));
    EXPECT_EQ(params, QStringLiteral("00000000000000000042"));
    ASSERT_TRUE(MakeWithdrawNegDealParams(&BrokerIface(), row, params));
    // Text fields are padded with spaces on the right: 20 digits, then U1 and F1 in 12 characters
    // each, 44 in all.
    EXPECT_EQ(params, QStringLiteral("00000000000000000042U1          F1          "));
    CLMessage message;
    message.MESSAGENO = 9;
    ASSERT_TRUE(MakeDeleteMessageParams(&BrokerIface(), message, params));
    EXPECT_EQ(params, QStringLiteral("0000000009"));

    // The exchange description has no stop-order transactions: nothing to send.
    EXPECT_FALSE(MakeActivateStopOrderParams(&ExchangeIface(), row, params));
    // A null description is reported as a failure and is not dereferenced.
    EXPECT_FALSE(MakeWithdrawOrderParams(nullptr, row, params));
    // This id has 20 characters and the field holds 12. The call fails instead of cutting it,
    // since a shortened id would name a different user.
    row.USERID = QStringLiteral("A-USER-NAME-TOO-LONG");
    EXPECT_FALSE(MakeWithdrawNegDealParams(&BrokerIface(), row, params));
}

TEST(StopOrderCommands, RemoveReportsOneNumberedLinePerActiveOrder)
{
    // Statuses O and blank count as active and M does not, so two of these three orders are sent.
    std::deque<CLOrder> rows{StopOrder(11, "O"), StopOrder(12, "M"), StopOrder(13, " ")};
    const std::vector<const CLOrder*> selected{&rows[0], &rows[1], &rows[2]};
    EXPECT_EQ(CountActiveStopOrders(selected), 2);
    RecordingSender sender;
    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("Withdrawn");
        return int64_t(0);
    };
    // With a null client filter no order is held back because of its broker reference.
    const StopOrderReport r =
        RunStopOrderCommand(StopOrderCommand::Remove, selected, &BrokerIface(), sender, nullptr);
    EXPECT_EQ(r.sent, 2);
    // Lines are numbered by what was sent, not by the position in the selection: order 13 is the
    // third row but gets number 2, because order 12 was skipped.
    EXPECT_EQ(r.text, QStringLiteral("1. Stop-order #11: Withdrawn\r\n2. Stop-order #13: Withdrawn\r\n"));
    EXPECT_FALSE(r.warning);
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[0].name, QStringLiteral("WD_STOPORDER_BY_NUMBER"));
}

TEST(StopOrderCommands, RemoveSkipsOrdersOfOtherClientsAndWarnsOnAnyNonZeroResult)
{
    std::deque<CLOrder> rows{StopOrder(11, "O", "OTHER/"), StopOrder(12, "O", "C1/x")};
    RecordingSender sender;
    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("Refused");
        return int64_t(-2);
    };
    const StopOrderReport r = RunStopOrderCommand(StopOrderCommand::Remove, {&rows[0], &rows[1]}, &BrokerIface(),
                                                  sender, [](const QString& ref) { return ref.startsWith("C1"); });
    EXPECT_EQ(r.text, QStringLiteral("1. Stop-order #12: Refused\r\n"));
    EXPECT_TRUE(r.warning);
}

TEST(StopOrderCommands, ActivateMarksNonZeroResultsAndWarnsOnlyOnRefusals)
{
    std::deque<CLOrder> rows{StopOrder(21, "O", "OTHER/"), StopOrder(22, "O")};
    RecordingSender sender;
    sender.answer = [](const SentTransaction& t, QString& reply) {
        reply = QStringLiteral("Activated");
        // The parameter text ends with the order number, so its last two digits tell the two
        // orders apart and give order 22 the result 5.
        return t.params.endsWith(QLatin1String("22")) ? int64_t(5) : int64_t(0);
    };
    // The filter rejects every reference, yet both orders are sent: activation does not apply it.
    StopOrderReport r = RunStopOrderCommand(StopOrderCommand::Activate, {&rows[0], &rows[1]}, &BrokerIface(), sender,
                                            [](const QString&) { return false; });
    // A zero result leaves the place of the mark empty, which is why two spaces follow the first
    // colon. Result 5 gets the asterisks but no warning, while the -1 below gets both.
    EXPECT_EQ(r.text, QStringLiteral("1. Stop-order #21:  Activated\r\n2. Stop-order #22: *** Activated\r\n"));
    EXPECT_FALSE(r.warning);
    EXPECT_EQ(sender.sent[1].name, QStringLiteral("STOPORDER_ACTIVATE"));

    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("No");
        return int64_t(-1);
    };
    r = RunStopOrderCommand(StopOrderCommand::Activate, {&rows[1]}, &BrokerIface(), sender, nullptr);
    EXPECT_TRUE(r.warning);
    EXPECT_EQ(r.text, QStringLiteral("1. Stop-order #22: *** No\r\n"));
}

} // namespace
