// Sending prepared orders in a batch: the transaction and description each
// row goes out with, statuses and counters, the pause between transactions,
// and stopping on the first error or at the user's request.
#include "orders/PreparedActivation.h"
#include "support/OrderFixture.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orderfixture;

namespace {

// Runs ActivatePreparedOrders over rows built in memory, with a recording sender and a recording
// pacer in place of a real connection and real pauses. A fixture test fills items through Add,
// hands Rows() to the run, then reads the outcome from the rows themselves, the returned summary
// and the two recorders. Sender and pacer write to one shared journal, which lets a test check the
// order of sends against waits. The button test stands apart from the fixture: it changes one
// input structure step by step, so its later checks rest on values set earlier.
class ActivationTest : public testing::Test {
protected:
    ActivationTest()
    {
        // The members, env among them, are already constructed when this body runs, so the session
        // is built with the pinned environment in place.
        session = GatewaySession();
        sender.journal = &journal;
        pacer.journal = &journal;
    }

    // Status "O" marks a row as ready to send, hence the default; tests pass "M" or "E" to get
    // rows that the run must pass over. The returned reference survives further calls, because a
    // deque does not move its elements when one is added at the end.
    CPreparedOrder& Add(const char* type, const char* board, const char* status = "O")
    {
        items.emplace_back();
        CPreparedOrder& o = items.back();
        o.OrderClass = QString::fromLatin1(type);
        o.SECBOARD = QString::fromLatin1(board);
        o.SECCODE = QStringLiteral("GAZP");
        o.ACCOUNT = QStringLiteral("L01-00000F00");
        o.BUYSELL = QStringLiteral("B");
        o.CPFIRMID = QStringLiteral("MC0002");
        o.PRICE = 2500;
        o.QUANTITY = 1;
        o.Status = QString::fromLatin1(status);
        return o;
    }

    // The pointers lead into items, so the run's changes to Status, Result and ORDERNO show up
    // there. Call this after the last Add, or the new row is missing from the run, and do not keep
    // the result past items.clear().
    std::vector<CPreparedOrder*> Rows()
    {
        std::vector<CPreparedOrder*> rows;
        for (CPreparedOrder& o : items)
            rows.push_back(&o);
        return rows;
    }

    std::vector<QString> SentNames() const
    {
        std::vector<QString> names;
        for (const SentTransaction& t : sender.sent)
            names.push_back(t.name);
        return names;
    }

    PinnedEnvironment env;
    OrderSessionValues session;
    std::deque<CPreparedOrder> items;
    // Declared before sender and pacer, which hold its address, so it is destroyed after them.
    std::vector<std::string> journal;
    RecordingSender sender;
    RecordingPacer pacer;
};

TEST_F(ActivationTest, EachTypeGoesOutAsItsWindowWouldSendIt)
{
    Add("N", "TQBR");
    Add("S", "TQBR");
    Add("A", "EQBR");
    Add("N", "EQRP");
    Add("A", "RPMA");
    Add("A", "PSRP");
    // Type alone does not pick the transaction, the board counts too: "N" gives ORDER on TQBR but
    // CCP_REPO_ORDER on EQRP, and "A" gives three different deals on EQBR, RPMA and PSRP. The
    // braces hold the stop-on-error flag and the pause.
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {false, 250});
    EXPECT_EQ(SentNames(), (std::vector<QString>{"ORDER", "STOPORDER", "NEGDEAL", "CCP_REPO_ORDER", "EXT_REPO_NEGDEAL",
                                                 "CCP_REPO_NEGDEAL"}));
    EXPECT_EQ(sender.sent[1].params.size(), 104);  // the broker-server STOPORDER layout
    EXPECT_EQ(ParamField(ExchangeIface(), QStringLiteral("ORDER"), sender.sent[0].params, QStringLiteral("SECBOARD")),
              QStringLiteral("TQBR"));
    EXPECT_EQ(s.sent, 6);
    EXPECT_EQ(s.errors, 0);
    EXPECT_EQ(s.statusText, QStringLiteral("Orders activated: 6, skipped: 0, errors: 0."));
    // Six sends make six waits: the last transaction is followed by a pause as well.
    EXPECT_EQ(pacer.waits, std::vector<int>(6, 250));
    EXPECT_EQ(journal[0], "send ORDER");
    EXPECT_EQ(journal[1], "wait 250");
    // The number returned by the sender becomes ORDERNO and its reply text becomes Result. Row 0
    // gets 101 and row 5 gets 106, so the rows went out in list order.
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Status, QStringLiteral("M"));
        EXPECT_EQ(items[i].ORDERNO, int64_t(101 + i));
        EXPECT_EQ(items[i].Result, QStringLiteral("Accepted"));
    }
    EXPECT_EQ(sender.ownOrders.size(), 6u);
}

TEST_F(ActivationTest, RowsNotReadyAreSkippedWithoutSending)
{
    Add("N", "TQBR", "M");
    Add("N", "TQBR", "M");
    Add("S", "TQBR", "E");
    // Both the already sent "M" rows and the failed "E" row count as skipped, not as errors, and
    // cause no pause.
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {false, 100});
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(pacer.waits.empty());
    EXPECT_EQ(s.statusText, QStringLiteral("Orders activated: 0, skipped: 3, errors: 0."));
}

TEST_F(ActivationTest, StopOnAnyErrorLeavesTheRestReadyWithoutAPauseAfterTheFailure)
{
    Add("N", "TQBR");
    Add("N", "TQBR");
    Add("N", "TQBR");
    sender.answer = [this](const SentTransaction&, QString& reply) {
        // This relies on the sender recording a transaction before it asks for the answer: during
        // the second send the list already holds two entries. A negative return value means
        // refusal, zero is not exercised here.
        const bool second = sender.sent.size() == 2;
        reply = second ? QStringLiteral("Refused by the exchange") : QStringLiteral("Accepted");
        return second ? int64_t(-7) : int64_t(5);
    };
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {true, 300});
    EXPECT_EQ(items[0].Status, QStringLiteral("M"));
    EXPECT_EQ(items[1].Status, QStringLiteral("E"));
    EXPECT_EQ(items[1].Result, QStringLiteral("Refused by the exchange"));
    EXPECT_EQ(items[2].Status, QStringLiteral("O"));
    EXPECT_TRUE(s.stoppedOnError);
    // The first number counts rows attempted, not rows accepted: one accepted and one refused make
    // 2. The third row was never reached, so it is not counted as skipped either.
    EXPECT_EQ(s.statusText, QStringLiteral("Orders activated: 2, skipped: 0, errors: 1. Stopped on error."));
    EXPECT_EQ(journal, (std::vector<std::string>{"send ORDER", "wait 300", "send ORDER"}));
    // Only the accepted order is registered as the user's own; the refused one is not.
    EXPECT_EQ(sender.ownOrders.size(), 1u);
}

TEST_F(ActivationTest, WithoutStopOnAnyErrorTheRunGoesOn)
{
    Add("N", "TQBR");
    Add("N", "TQBR");
    sender.answer = [](const SentTransaction&, QString& reply) {
        reply = QStringLiteral("No");
        return int64_t(-1);
    };
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {false, 10});
    EXPECT_EQ(s.errors, 2);
    // With the flag off a refused transaction is followed by the pause too, unlike the refusal
    // that ends a run.
    EXPECT_EQ(pacer.waits.size(), 2u);
    EXPECT_FALSE(s.stoppedOnError);
}

TEST_F(ActivationTest, ARowThatCannotBeSentIsAnError)
{
    Add("X", "TQBR");
    Add("A", "");      // no board: no settlement kind
    Add("N", "TQBR");
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {false, 50});
    EXPECT_EQ(items[0].Status, QStringLiteral("E"));
    EXPECT_EQ(items[0].Result, QStringLiteral("Unknown order type \"X\""));
    EXPECT_EQ(items[1].Status, QStringLiteral("E"));
    EXPECT_EQ(items[1].Result, QStringLiteral("Not Supported"));
    EXPECT_EQ(SentNames(), std::vector<QString>{"ORDER"});
    EXPECT_EQ(pacer.waits.size(), 1u);  // only after the transaction sent
    // Rows that fail before anything is sent still count as activated: two such rows plus one real
    // send give 3, with 2 errors.
    EXPECT_EQ(s.statusText, QStringLiteral("Orders activated: 3, skipped: 0, errors: 2."));

    // A description without the transaction: not sent, not a success.
    items.clear();
    Add("S", "TQBR");
    CMicexIface empty;
    // A copy of the session, so only this run sees the interface without descriptions. It keeps
    // the address of empty, which must outlive the call below.
    OrderSessionValues emptyBroker = session;
    emptyBroker.broker = &empty;
    ActivatePreparedOrders(Rows(), emptyBroker, sender, pacer, {true, 50});
    EXPECT_EQ(items[0].Status, QStringLiteral("E"));
}

TEST_F(ActivationTest, TheUserStopsBeforeTheNextRow)
{
    Add("N", "TQBR");
    Add("N", "TQBR");
    Add("N", "TQBR");
    // The request arrives once the first row is out and before the second is touched, so that row
    // keeps "O" and can be sent later.
    pacer.stopAtCall = 1;
    const ActivationSummary s = ActivatePreparedOrders(Rows(), session, sender, pacer, {false, -5});
    EXPECT_TRUE(s.stoppedByUser);
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(pacer.waits.empty());  // a negative delay is none
    EXPECT_EQ(items[1].Status, QStringLiteral("O"));
    // The text does not mention the user's stop; only the stoppedByUser flag tells it.
    EXPECT_EQ(s.statusText, QStringLiteral("Orders activated: 1, skipped: 0, errors: 0."));
}

TEST(PreparedButtons, ModesDecideWhatTheCommandsNeed)
{
    PreparedButtonInputs in;
    in.sessionReady = true;
    in.rows = 3;
    PreparedButtonStates b = ComputePreparedButtons(in);
    EXPECT_FALSE(b.activate);  // Activate All off and nothing selected
    EXPECT_TRUE(b.normal && b.address && b.load);
    EXPECT_FALSE(b.change || b.remove || b.save);
    // The three "all" modes replace the need for a selection, which is still empty here.
    in.activateAll = in.removeAll = in.saveAll = true;
    b = ComputePreparedButtons(in);
    EXPECT_TRUE(b.activate && b.remove && b.save);
    in.rows = 0;
    EXPECT_FALSE(ComputePreparedButtons(in).activate);  // Activate All with an empty list
    in.rows = 3;
    in.activateAll = false;
    in.selected = 1;
    b = ComputePreparedButtons(in);
    EXPECT_TRUE(b.activate && b.change);
    // Change works on exactly one row, while Activate accepts any selection that is not empty.
    in.selected = 2;
    EXPECT_FALSE(ComputePreparedButtons(in).change);
    in.closedOrLocked = true;
    EXPECT_FALSE(ComputePreparedButtons(in).activate);

    // A run, or a session that is not ready, keeps Activate and stops the rest.
    in.closedOrLocked = false;
    in.activating = true;
    // During a run the state of Activate is carried over from this input rather than computed from
    // rows and selection; below, with the session not ready, false is carried over in the same
    // way.
    in.activateWasEnabled = true;
    b = ComputePreparedButtons(in);
    EXPECT_TRUE(b.activate);
    EXPECT_FALSE(b.normal || b.address || b.change || b.remove || b.save || b.load);
    in.activating = false;
    in.sessionReady = false;
    in.activateWasEnabled = false;
    b = ComputePreparedButtons(in);
    EXPECT_FALSE(b.activate || b.load);
}

} // namespace
