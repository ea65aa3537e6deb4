// What the transactions of clients ask of a real session through the slot's
// adapter: the user's own orders entered and marked withdrawn in the
// session's replicas, the session's finders, and the poll interval a client's
// timer period gives the worker.
#include "automation/AutomationHost.h"
#include "automation/SessionSlot.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"
#include "tables/rows/Order.h"
#include "tests/core/support/QStringPrinter.h"
#include "tests/session/support/Replicas.h"
#include "tests/session/support/SessionHarness.h"

#include <gtest/gtest.h>

namespace {

// Drives a CSessionSlot built on slot 0 of a test environment, checking how entering and
// withdrawing own orders changes the replica rows and the count of WM_SLOT_OWNORDERS messages.
// SetUp binds both replicas first, because the order tests store rows in them and look rows up
// again through the adapter's finders. The polling test leaves the adapter aside and hands
// PollInterval flags and periods set directly on the session.
class SessionTradingTest : public testing::Test {
protected:
    void SetUp() override
    {
        LoadGatewayIface(gateway::Iface::Exchange, m_exchange);
        LoadGatewayIface(gateway::Iface::Broker, m_broker);
        // The two tables come from different interfaces, ORDERS from Exchange and STOPORDERS from
        // Broker. A failed bind is fatal here, so gtest skips the test body.
        ASSERT_TRUE(BindReplica(m_s.m_ORDERS, m_exchange, QStringLiteral("ORDERS")));
        ASSERT_TRUE(BindReplica(m_s.m_STOPORDERS, m_broker, QStringLiteral("STOPORDERS")));
    }
    // The type selects the replica: "N" rows turn up through FindOrderByNumber, "S" rows through
    // FindStopOrder.
    static CLOrder Record(const char* type, int64_t number)
    {
        CLOrder record;
        record.OrderClass = QString::fromLatin1(type);
        record.ORDERNO = number;
        record.QUANTITY = 10;
        record.SECCODE = QStringLiteral("BRVK");
        return record;
    }
    // Pumps events first so that messages still queued are counted. The count is a running total,
    // hence the comparisons against an earlier value.
    int Posted()
    {
        PumpEvents();
        return m_env.m_host.m_sink.Count(WM_SLOT_OWNORDERS);
    }

    // Declaration order matters: m_s refers into m_env and m_slot is built from m_s, so m_env must
    // be constructed before both.
    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(0);
    CSessionSlot m_slot{m_s};
    CMicexIface m_exchange;
    CMicexIface m_broker;
};

TEST_F(SessionTradingTest, AnOwnOrderWithdrawnShowsWithdrawnAtOnceAndOnlyOnce)
{
    ASSERT_EQ(m_slot.AddOwnOrder(Record("N", 41), QString()), 1);
    ASSERT_EQ(m_slot.AddOwnOrder(Record("S", 42), QString()), 1);
    // Baseline taken after both entries, so whatever they posted stays out of the later
    // differences.
    const int entered = Posted();
    const auto* order = dynamic_cast<const CLOrder*>(m_slot.FindOrderByNumber(41));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->STATUS, QStringLiteral("A"));
    ASSERT_NE(m_slot.FindStopOrder(42), nullptr);

    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("N", 41)), 1);
    // Read through the pointer obtained before the withdrawal, so the row has to be changed in
    // place, not replaced.
    EXPECT_EQ(order->STATUS, QStringLiteral("W"));
    EXPECT_EQ(order->m_nState & 0x20, 0) << "no longer marked as entered locally";
    EXPECT_EQ(Posted(), entered + 1);
    // Withdrawn already: looked up, nothing changes, nothing is posted.
    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("N", 41)), 1);
    EXPECT_EQ(Posted(), entered + 1);

    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("S", 42)), 1);
    EXPECT_EQ(static_cast<const CLOrder*>(m_slot.FindStopOrder(42))->STATUS, QStringLiteral("W"));
    EXPECT_EQ(Posted(), entered + 2);

    // An order the replica does not hold, and kinds without a replica.
    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("N", 99)), 1);
    // The return value tells whether the kind has a replica, not whether an order was found:
    // unknown number 99 gave 1, kind "A" gives 0.
    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("A", 41)), 0);
    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("", 41)), 0);
    EXPECT_EQ(Posted(), entered + 2);
}

TEST_F(SessionTradingTest, AnOrderNotEnteredHereKeepsItsExchangeStatus)
{
    CLOrder row = Record("N", 50);
    row.STATUS = QStringLiteral("O");
    // Stored straight in the replica, bypassing AddOwnOrder, so the row lacks the local-entry
    // mark. RemoveOwnOrder still returns 1 but leaves "O".
    ASSERT_NE(m_s.m_ORDERS.AddOrderRow(row), nullptr);
    EXPECT_EQ(m_slot.RemoveOwnOrder(Record("N", 50)), 1);
    EXPECT_EQ(static_cast<const CLOrder*>(m_slot.FindOrderByNumber(50))->STATUS, QStringLiteral("O"));
}

TEST_F(SessionTradingTest, NoClientPeriodMakesTheWorkerPollFasterThanThirtyMilliseconds)
{
    struct Case {
        int fast, slow;
        int period1, period2;
        int interval;
    };
    // The fast flag selects period1 and the slow flag period2; a selected period below 30, such as
    // 0, -5 or 5, becomes 30. With neither flag set the result is -1.
    const Case cases[] = {
        {1, 0, 500, 10000, 500}, {0, 1, 500, 10000, 10000}, {1, 0, 0, 10000, 30},
        {1, 0, -5, 10000, 30},   {0, 1, 500, 5, 30},         {0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        m_s.m_bFastRefresh = c.fast;
        m_s.m_bSlowRefresh = c.slow;
        m_s.m_nPeriod1 = c.period1;
        m_s.m_nPeriod2 = c.period2;
        EXPECT_EQ(PollInterval(m_s), c.interval) << c.fast << c.slow << " " << c.period1 << " " << c.period2;
    }
}

} // namespace
