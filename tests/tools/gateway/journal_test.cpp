// The transaction journal and the transaction faults, seen from the wire.
#include "session/WireFormat.h"
#include "support/WireFixture.h"

#include "tests/support/EventWait.h"
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace {

using JournalFixture = gwtest::WireFixture;

TEST_F(JournalFixture, EveryTransactionIsJournaledAsReceivedAndAnswered)
{
    // ExchangeParams and BrokerParams lay out the same kind of fields by two different interfaces.
    // The journal has to recognise from the text alone which of them was used, and this is checked
    // through iface below.
    const QString order = ExchangeParams(QStringLiteral("ORDER"), {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                                                                   {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", "10000"},
                                                                   {"QUANTITY", "3"}, {"BROKERREF", "note"}});
    CReply reply;
    // Transact returns the gateway's result: the order's number when one was placed, 0 for a plain
    // success, a negative code for a refusal.
    const int64_t no = Transact(QStringLiteral("ORDER"), order, reply);
    ASSERT_GT(no, 0);
    const QString withdraw = BrokerParams(QStringLiteral("WD_ORDER_BY_NUMBER"), {{"ORDERNO", QString::number(no)}});
    EXPECT_EQ(Transact(QStringLiteral("WD_ORDER_BY_NUMBER"), withdraw, reply), 0);
    // The bound is strict: -90 passes and -89 does not.
    EXPECT_LT(Transact(QStringLiteral("ORDER"), QStringLiteral("too short"), reply), -89);

    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    // The refused transaction is journaled as well, so three were sent and three are expected.
    ASSERT_EQ(journal.size(), 3);
    const gateway::JournalEntry& placed = journal[0];
    EXPECT_EQ(placed.name, QStringLiteral("ORDER"));
    EXPECT_EQ(placed.params, order);
    EXPECT_EQ(placed.iface, QStringLiteral("exchange"));
    EXPECT_EQ(placed.Field(QStringLiteral("SECCODE")), QStringLiteral("BRVK"));
    EXPECT_EQ(placed.Field(QStringLiteral("QUANTITY")), QStringLiteral("3"));
    EXPECT_EQ(placed.Field(QStringLiteral("BROKERREF")), QStringLiteral("note"));
    // Null, not merely empty, so that a field the layout does not have can be told from one that
    // was left blank.
    EXPECT_TRUE(placed.Field(QStringLiteral("NO_SUCH_FIELD")).isNull());
    EXPECT_EQ(placed.login, QStringLiteral("demo"));
    EXPECT_EQ(placed.firm, QStringLiteral("MC0001"));
    EXPECT_FALSE(placed.signaturePresent);
    EXPECT_EQ(placed.result, no);
    EXPECT_EQ(placed.numbers, QString::number(no));
    EXPECT_TRUE(placed.replyText.contains(QString::number(no)));

    EXPECT_EQ(journal[1].iface, QStringLiteral("broker")) << "the broker server's layout of the withdrawal";
    EXPECT_EQ(journal[1].Field(QStringLiteral("ORDERNO")), QString::number(no));
    EXPECT_TRUE(journal[2].iface.isEmpty()) << "a text that fits no layout";
    EXPECT_TRUE(journal[2].replyText.contains(QLatin1String("characters")));
    EXPECT_LT(journal[0].sequence, journal[1].sequence);
    EXPECT_TRUE(journal[0].ToText().contains(QLatin1String("SECCODE=BRVK")));
}

TEST_F(JournalFixture, TheNextTransactionsAreRefusedWithTheGivenCodeAndText)
{
    m_gateway.GetFaults().SetRefusalText(QStringLiteral("Trading is halted"));
    m_gateway.GetFaults().refuseTransactionCode = -18;
    // The fault counts down: it refuses two transactions and is then used up, so the third PING is
    // answered normally without being reset here.
    m_gateway.GetFaults().refuseTransactions = 2;
    const QString ping;
    CReply reply;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Transact(QStringLiteral("PING"), ping, reply), -18);
        EXPECT_EQ(reply.m_data.ToByteArray(), QByteArray("Trading is halted"));
    }
    EXPECT_EQ(Transact(QStringLiteral("PING"), ping, reply), 0);
    const QList<gateway::JournalEntry> journal = m_gateway.Journal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[0].result, -18);
    EXPECT_EQ(journal[2].result, 0);
}

// A held reply keeps the caller waiting while the transaction is already in
// the journal; releasing it lets the reply go.
TEST_F(JournalFixture, AHeldReplyWaitsUntilReleased)
{
    // Set before the thread starts, so that its transaction cannot slip through unheld.
    m_gateway.GetFaults().holdTransactions = true;
    std::atomic<bool> answered{false};
    // Starts at 1 so that a result that was not written cannot pass for the expected 0. It needs
    // no atomic because it is read after join, which orders the write before the read.
    int64_t result = 1;
    // Transact blocks until the reply comes, so it runs on its own thread and leaves this one free
    // to look at the journal and release the reply.
    std::thread caller([&] {
        CReply reply;
        result = Transact(QStringLiteral("PING"), QString(), reply);
        answered = true;
    });
    EXPECT_TRUE(m_gateway.WaitForJournal(1, testwait::kHangMs));
    // Gives a reply that was wrongly let go time to arrive; checked at once, the flag could be
    // false just because the caller had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answered.load()) << "the reply went out while held";
    // Has to come before join, which would otherwise wait for a reply that is still held.
    m_gateway.ReleaseTransactions();
    caller.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(result, 0);

    // No other thread is left to release this PING, so it relies on the release above having ended
    // the general hold. What remains is the delay of 300 ms.
    m_gateway.GetFaults().transactionDelayMs = 300;
    QElapsedTimer timer;
    timer.start();
    CReply reply;
    EXPECT_EQ(Transact(QStringLiteral("PING"), QString(), reply), 0);
    EXPECT_GE(timer.elapsed(), 300);
}

// A slow exchange for one kind of transaction: a withdrawal's answer waits
// out its hold after the withdrawal was carried out, other transactions
// are answered at once, and a release lets the held answer go early.
TEST_F(JournalFixture, ANamedTransactionsAnswerWaitsItsHold)
{
    const QString order = ExchangeParams(QStringLiteral("ORDER"), {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                                                                   {"SECBOARD", "TQBR"}, {"SECCODE", "BRVK"}, {"PRICE", "10000"},
                                                                   {"QUANTITY", "1"}});
    m_gateway.GetFaults().HoldTransaction(QStringLiteral("WD_ORDER_BY_NUMBER"), 60000);
    QElapsedTimer timer;
    timer.start();
    CReply reply;
    const int64_t no = Transact(QStringLiteral("ORDER"), order, reply);
    ASSERT_GT(no, 0);
    // Half of the 60000 ms hold: wide enough for a slow machine, yet out of reach for an order
    // that waited the hold out.
    EXPECT_LT(timer.elapsed(), 30000) << "an order waited out the withdrawal's hold";

    std::atomic<bool> answered{false};
    int64_t result = 1;
    std::thread caller([&] {
        CReply withdrawn;
        result = Transact(QStringLiteral("WD_ORDER_BY_NUMBER"),
                          BrokerParams(QStringLiteral("WD_ORDER_BY_NUMBER"), {{"ORDERNO", QString::number(no)}}), withdrawn);
        answered = true;
    });
    // Two entries because the order placed above is already the first; the second is the
    // withdrawal.
    EXPECT_TRUE(m_gateway.WaitForJournal(2, testwait::kHangMs)) << "the withdrawal is carried out before its answer";
    // Polled, not checked once, since the entry can be in the journal before its reply is counted
    // as held.
    EXPECT_TRUE(testwait::Until([&] { return m_gateway.HeldReplies() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answered.load()) << "the answer went out while held";
    EXPECT_EQ(m_gateway.Journal().back().result, 0) << "the order was withdrawn before the answer left";
    // Without this the join below would last for the rest of the 60 seconds.
    m_gateway.ReleaseTransactions();
    caller.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_gateway.HeldReplies(), 0);

    // A short hold is waited out whole; a lifted one no longer applies.
    m_gateway.GetFaults().HoldTransaction(QStringLiteral("PING"), 300);
    timer.restart();
    EXPECT_EQ(Transact(QStringLiteral("PING"), QString(), reply), 0);
    EXPECT_GE(timer.elapsed(), 300);
    // The hold belongs to the transaction's name and is not used up by the PING it has just
    // delayed; setting it to 0 is what lifts it.
    EXPECT_EQ(m_gateway.GetFaults().HoldOf(QStringLiteral("PING")), 300);
    m_gateway.GetFaults().HoldTransaction(QStringLiteral("PING"), 0);
    EXPECT_EQ(m_gateway.GetFaults().HoldOf(QStringLiteral("PING")), 0);
    EXPECT_EQ(m_gateway.GetFaults().HoldOf(QStringLiteral("WD_ORDER_BY_NUMBER")), 60000) << "a release ends the answers held, not the hold";
}

// The first reconnection form is never answered; a misbehaving gateway that
// answers it leaves a reply the terminal does not wait for.
TEST_F(JournalFixture, TheReconnectFaultAnswersTheFormNobodyAnswers)
{
    // With this fault set the request can go through Execute, which waits for a reply. Without it
    // the first form has to be sent by SendRequest alone, or the caller would wait for nothing.
    m_gateway.GetFaults().answerReconnect5 = 1;
    ASSERT_EQ(m_client.OpenSocket(), 0);
    CRequest request = Request(Wire::kReconnect);
    request.m_nCapabilities = 0x197A0E;
    CReply reply;
    ASSERT_EQ(m_client.Execute(request, reply), 0) << m_client.LastError().toStdString();
    EXPECT_EQ(reply.m_nCode, Wire::kReconnect);
    EXPECT_EQ(reply.m_nUpdateRef, 0);
}

} // namespace
