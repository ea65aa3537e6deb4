// Bulk withdrawal: which orders the criteria pick, and the run that
// withdraws the checked ones with pauses, results and a resumable stop.
#include "orders/BulkWithdrawal.h"
#include "support/OrderFixture.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orderfixture;

namespace {

// Selection runs without a window: rows owns the orders, replica lists their addresses in the
// order they were added, and each test passes that list with some criteria. Add's defaults give an
// active order that the selection accepts, so a test spells out just what it wants to differ.
class SelectionTest : public testing::Test {
protected:
    CLOrder& Add(int64_t number, const char* side, const char* status = "O", const char* account = "L01",
                 const char* ref = "C1/a", const char* board = "TQBR", const char* code = "GAZP")
    {
        rows.emplace_back();
        CLOrder& o = rows.back();
        o.ORDERNO = number;
        o.BUYSELL = QString::fromLatin1(side);
        o.STATUS = QString::fromLatin1(status);
        o.ACCOUNT = QString::fromLatin1(account);
        o.BROKERREF = QString::fromLatin1(ref);
        o.SECBOARD = QString::fromLatin1(board);
        o.SECCODE = QString::fromLatin1(code);
        o.FIRMID = QStringLiteral("MC0001");
        replica.AddTail(&o);
        return o;
    }

    static std::vector<int64_t> Numbers(const std::vector<std::unique_ptr<CPreparedOrder>>& list)
    {
        std::vector<int64_t> out;
        for (const auto& item : list)
            out.push_back(item->ORDERNO);
        return out;
    }

    // A deque, because adding at its end leaves the existing elements where they are. A vector
    // would move the orders as it grows, and the addresses in replica and the references from Add
    // would no longer be valid.
    std::deque<CLOrder> rows;
    CObListEx replica;
};

TEST_F(SelectionTest, AFocusedOrderListsJustItselfWhateverTheOtherFields)
{
    Add(1, "B");
    CLOrder& focused = Add(2, "S", "O", "L02", "C2/b", "TQOB", "SU26");
    Add(2, "S", "W");  // the same number, no longer active
    OrderSelectionCriteria c = CriteriaOfFocusedOrder(focused);
    EXPECT_TRUE(c.selectedOnly);
    EXPECT_EQ(c.direction, 2);
    EXPECT_EQ(c.board, QStringLiteral("TQOB"));
    EXPECT_EQ(c.brokerRef, QStringLiteral("C2/b"));
    // The focused order's account is L02, so this criterion would exclude it if it were applied.
    // With selectedOnly set and a focused order given, the order is listed all the same.
    c.tradeAccount = QStringLiteral("OTHER");
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, &focused, replica, {})), std::vector<int64_t>{2});

    CLOrder unsided = focused;
    unsided.BUYSELL = QStringLiteral("?");
    EXPECT_EQ(CriteriaOfFocusedOrder(unsided).direction, -1);
}

TEST_F(SelectionTest, EveryActiveBuyWithStarsEverywhere)
{
    Add(1, "B");
    Add(2, "S");
    Add(3, "B", "W");
    Add(4, "B", "O", "", "X/", "EQBR", "SBER");
    // Must come before the next Add, while order 4 is still the last row. Apart from its number
    // and this state it equals order 5, so the state alone keeps it out.
    rows.back().m_nState = kStateHidden;
    Add(5, "B", "O", "", "X/", "EQBR", "SBER");
    OrderSelectionCriteria c;
    c.direction = 1;
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), (std::vector<int64_t>{1, 5}));
    c.direction = 2;
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), std::vector<int64_t>{2});
}

TEST_F(SelectionTest, TextsMatchExactlyAndEmptyMatchesEmpty)
{
    Add(1, "B", "O", "L01", "C1/a");
    Add(2, "B", "O", "", "C1/b");
    Add(3, "S", "O", "L01 ", "C2/a");
    Add(4, "S", "O", "L01", "C1/z", "TQBR", "SBER");
    OrderSelectionCriteria c;
    // An empty account is a criterion of its own, not a wildcard: it picks order 2, whose account
    // is empty.
    c.tradeAccount = QString();
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), std::vector<int64_t>{2});
    c.tradeAccount = QStringLiteral("L01");
    // Order 3 holds the account with a trailing space and still matches, so padding at the end
    // does not count.
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), (std::vector<int64_t>{1, 3, 4}));
    // The criteria pile up on the same object. The part before the slash decides here: C1/other
    // accepts C1/a and C1/z but not C2/a, so order 3 goes; order 2 is already out by its account.
    c.brokerRef = QStringLiteral("C1/other");
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), (std::vector<int64_t>{1, 4}));
    c.secCode = QStringLiteral("GAZP  ");
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(c, nullptr, replica, {})), std::vector<int64_t>{1});
    c.firm = QStringLiteral("MC0009");
    EXPECT_TRUE(SelectOrdersForWithdrawal(c, nullptr, replica, {}).empty());

    OrderSelectionCriteria blank;
    blank.board.clear();
    blank.firm.clear();
    blank.direction = -1;
    CompleteCriteria(blank);
    EXPECT_EQ(blank.board, QStringLiteral("*"));
    EXPECT_EQ(blank.firm, QStringLiteral("*"));
    EXPECT_EQ(blank.direction, 0);
}

TEST_F(SelectionTest, SelectedRowsThatPassTheTests)
{
    CLOrder& a = Add(1, "B");
    CLOrder& b = Add(2, "B", "M");
    CLOrder& c = Add(3, "S");
    Add(4, "B");
    OrderSelectionCriteria criteria;
    criteria.selectedOnly = true;
    criteria.direction = 1;
    // The criteria narrow the selected rows: 3 is a sell, 2 has status M, and 1 passes. Order 4
    // would pass too but is not among the selected.
    EXPECT_EQ(Numbers(SelectOrdersForWithdrawal(criteria, nullptr, replica, {&c, &b, &a})), std::vector<int64_t>{1});
}

// Runs orders 11 to 14 through RunWithdrawal. Order 12 starts unchecked and 13 is refused, so one
// run meets success, skip and refusal. Outcomes are written into the orders themselves, which is
// how a later run knows what is left.
class WithdrawalRunTest : public testing::Test {
protected:
    WithdrawalRunTest()
    {
        for (int64_t n : {11, 12, 13, 14}) {
            orders.emplace_back();
            orders.back().ORDERNO = n;
            items.push_back(&orders.back());
        }
        checked = {true, false, true, true};
        // Both recorders write to one journal, so the interleaving of pauses and sends can be
        // checked; separate logs would lose it.
        sender.journal = &journal;
        pacer.journal = &journal;
        sender.answer = [](const SentTransaction& t, QString& reply) {
            const bool refused = t.params.endsWith(QLatin1String("13"));
            reply = refused ? QStringLiteral("Order not found") : QStringLiteral("Withdrawn");
            return refused ? int64_t(-4) : int64_t(0);
        };
    }

    // Reads checked at the moment of the call, so a test may tick a row between runs. The row
    // indexes both lists, so items and checked must keep the same length.
    std::function<bool(size_t)> Checked()
    {
        return [this](size_t row) { return checked[row]; };
    }

    PinnedEnvironment env;
    std::deque<CPreparedOrder> orders;
    std::vector<CPreparedOrder*> items;
    std::vector<bool> checked;
    std::vector<std::string> journal;
    RecordingSender sender;
    RecordingPacer pacer;
};

TEST_F(WithdrawalRunTest, ChecksWithdrawWithPausesAndResults)
{
    EXPECT_EQ(WithdrawalSummaryText(SummarizeWithdrawal(items, Checked())),
              QStringLiteral("Number of orders to be deleted: 3. Unchecked: 1. Errors: 0"));
    std::vector<size_t> visited;
    EXPECT_TRUE(RunWithdrawal(items, Checked(), &BrokerIface(), sender, pacer,
                              [&visited](size_t row) { visited.push_back(row); }));
    // Each row not yet processed costs one pause, even an unchecked one: order 12 causes the two
    // waits in succession. Four rows make four waits and three sends.
    EXPECT_EQ(journal, (std::vector<std::string>{"wait 100", "send WD_ORDER_BY_NUMBER", "wait 100", "wait 100",
                                                 "send WD_ORDER_BY_NUMBER", "wait 100", "send WD_ORDER_BY_NUMBER"}));
    EXPECT_EQ(sender.sent[0].params, QStringLiteral("00000000000000000011"));  // the broker's layout
    EXPECT_EQ(visited, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(orders[0].Result, QStringLiteral("Withdrawn"));
    EXPECT_EQ(orders[1].Result, QStringLiteral("Skipped"));
    EXPECT_EQ(orders[1].Processed, 0);
    EXPECT_EQ(orders[2].Result, QStringLiteral("Order not found"));
    EXPECT_EQ(orders[2].Failed, 1);
    // What became of each row, not only what is left to do.
    EXPECT_EQ(WithdrawalSummaryText(SummarizeWithdrawal(items, Checked())),
              QStringLiteral("Number of orders to be deleted: 0. Unchecked: 1. Errors: 1. Removed: 2, refused: 1, "
                             "skipped: 1"));

    // A second run sends only what is checked and not yet done.
    checked[1] = true;
    journal.clear();
    EXPECT_TRUE(RunWithdrawal(items, Checked(), &BrokerIface(), sender, pacer));
    // Rows 0, 2 and 3 are already processed and cost neither a pause nor a send. The refused order
    // 13 is among them: a refusal counts as done and is not tried again.
    EXPECT_EQ(journal, (std::vector<std::string>{"wait 100", "send WD_ORDER_BY_NUMBER"}));
    EXPECT_EQ(orders[1].Result, QStringLiteral("Withdrawn"));
    EXPECT_EQ(WithdrawalSummaryText(SummarizeWithdrawal(items, Checked())),
              QStringLiteral("Number of orders to be deleted: 0. Unchecked: 0. Errors: 1. Removed: 3, refused: 1, "
                             "skipped: 0"));
}

// What a run did, said once its list has gone with its window: each row's
// fate by the answer its withdrawal met. A withdrawal whose answer a lost
// connection took may or may not have been carried out: its order is
// named; one the connection never took was not sent.
TEST_F(WithdrawalRunTest, WhatARunDidIsToldWhenItsListHasGone)
{
    struct Case {
        const char* name;
        int64_t result13, result14;
        const char* reply13;
        const char* reply14;
        const char* said;
    };
    // In the last case both results are -99 and the reply text makes the difference: Socket Error
    // leaves the fate of 13 open, while Thread Error means 14 was not sent. The number named is 13
    // plus the offset of 1000000.
    const Case cases[] = {
        {"every answer came", 0, 0, "Withdrawn", "Withdrawn", "Removed: 3, refused: 0, skipped: 1"},
        {"one refused", -4, 0, "Order not found", "Withdrawn", "Removed: 2, refused: 1, skipped: 1"},
        {"connection lost during one, the next not taken", -99, -99, "Socket Error", "Thread Error",
         "Removed: 1, refused: 0, skipped: 1, not sent: 1; the connection was lost before the answer, not known "
         "whether withdrawn: 1000013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the orders. Without this reset the second case would find them processed
        // and send nothing.
        for (CPreparedOrder& o : orders) {
            o.Processed = 0;
            o.Failed = 0;
            o.Result.clear();
        }
        sender.answer = [&c](const SentTransaction& t, QString& reply) {
            const bool thirteen = t.params.endsWith(QLatin1String("13"));
            const bool fourteen = t.params.endsWith(QLatin1String("14"));
            reply = QString::fromLatin1(thirteen ? c.reply13 : fourteen ? c.reply14 : "Withdrawn");
            return thirteen ? c.result13 : fourteen ? c.result14 : int64_t(0);
        };
        ASSERT_TRUE(RunWithdrawal(items, Checked(), &BrokerIface(), sender, pacer));
        EXPECT_EQ(EndedWithdrawalText(items, Checked(), 1000000), QString::fromLatin1(c.said));
    }
}

TEST_F(WithdrawalRunTest, StopThenContinueResumesWithTheRowsNotDone)
{
    // Calls count from 0, so call 1 is the pause before the second row: order 11 has gone out and
    // the run returns false.
    pacer.stopAtCall = 1;
    EXPECT_FALSE(RunWithdrawal(items, Checked(), &BrokerIface(), sender, pacer));
    EXPECT_EQ(sender.sent.size(), 1u);
    pacer.stopAtCall = -1;
    EXPECT_TRUE(RunWithdrawal(items, Checked(), &BrokerIface(), sender, pacer));
    ASSERT_EQ(sender.sent.size(), 3u);
    EXPECT_TRUE(sender.sent[1].params.endsWith(QLatin1String("13")));
    EXPECT_TRUE(sender.sent[2].params.endsWith(QLatin1String("14")));
}

TEST_F(WithdrawalRunTest, AnUndescribedWithdrawalIsAWrongTransaction)
{
    // An interface with nothing loaded has no withdrawal transaction to build from, so each
    // checked row fails before the sender is reached, yet still counts as processed.
    CMicexIface empty;
    RunWithdrawal(items, Checked(), &empty, sender, pacer);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(orders[0].Result, QStringLiteral("Wrong Transaction"));
    EXPECT_EQ(orders[0].Processed, 1);
    EXPECT_EQ(orders[0].Failed, 1);
    // Errors, but nothing the exchange refused: nothing was sent.
    EXPECT_EQ(WithdrawalSummaryText(SummarizeWithdrawal(items, Checked())),
              QStringLiteral("Number of orders to be deleted: 0. Unchecked: 1. Errors: 3. Removed: 0, refused: 0, "
                             "skipped: 1"));
}

TEST(WithdrawalList, CellTexts)
{
    PinnedEnvironment env;
    CPreparedOrder o;
    o.ORDERNO = 1234;
    o.PriceDecimals = 2;
    o.PRICE = 250050;
    o.QUANTITY = 0;
    o.ORDERTIME = 1267772400;  // 10:00:00 at +3
    const TableTimeSettings local;
    // The offset is added before formatting: 1234 + 1000000. In the next line the sum is 0, which
    // gives an empty cell, as a zero quantity does.
    EXPECT_EQ(WithdrawalCellText(o, kWdColOrderNo, 1000000, QString(), local), QStringLiteral("1,001,234"));
    EXPECT_EQ(WithdrawalCellText(o, kWdColOrderNo, -1234, QString(), local), QString());
    EXPECT_EQ(WithdrawalCellText(o, kWdColPrice, 0, QString(), local), QStringLiteral("2,500.50"));
    EXPECT_EQ(WithdrawalCellText(o, kWdColQuantity, 0, QString(), local), QString());
    EXPECT_EQ(WithdrawalCellText(o, kWdColShortName, 0, QStringLiteral("GAZP ao"), local), QStringLiteral("GAZP ao"));

    // The time on the slot's clock, as its Orders window shows it.
    const struct {
        // The stored moment is 07:00 UTC, hence 12:00 at UTC + 5. In mode 0 the first member, in
        // seconds, is subtracted from the exchange's reading: 10:00 less minus five hours is
        // 15:00.
        TableTimeSettings clock;
        const char* shown;
    } clocks[] = {
        {{0, 0, 0}, "10:00:00"},
        {{-5 * 3600, 0, 0}, "15:00:00"},  // the exchange five hours behind: this machine's clock
        {{-5 * 3600, 1, 0}, "10:00:00"},  // local time: the exchange's reading
        {{0, 2, 5}, "12:00:00"},          // UTC + 5
    };
    for (const auto& c : clocks)
        EXPECT_EQ(WithdrawalCellText(o, kWdColTime, 0, QString(), c.clock), QString::fromLatin1(c.shown))
            << "mode " << c.clock.mode;
}

} // namespace
