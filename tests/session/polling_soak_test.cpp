// Polling over time: a slot's replicas stay equal to the gateway's tables
// while the market moves and orders come and go; four sessions poll at once;
// and a slot closed at any moment of its start-up stops at once.
#include "support/PollingHarness.h"

#include "core/iface/MicexIface.h"
#include "platform/Clock.h"
#include "session/SocketThread.h"
#include "session/WireFormat.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Tables the slot is asked for on top of the standard start.
constexpr int32_t kExtraTables[] = {6, 107, 12, 17};   // ALL_TRADES, STOPORDERS, INDEXES, NEWS

// An order far from the market (it rests) and its withdrawal.
struct OrderTrader {
    CPollingRig& rig;
    CRequestSocket& s;
    int64_t Enter()
    {
        const QString params = CPollingRig::Params(
            s.m_exchangeIface, QStringLiteral("ORDER"),
            {{QStringLiteral("ACCOUNT"), QStringLiteral("L01-00000F00")}, {QStringLiteral("BUYSELL"), QStringLiteral("B")},
             {QStringLiteral("MKTLIMIT"), QStringLiteral("L")}, {QStringLiteral("SECBOARD"), QStringLiteral("TQBR")},
             {QStringLiteral("SECCODE"), QStringLiteral("BRVK")}, {QStringLiteral("PRICE"), QStringLiteral("1000")},
             {QStringLiteral("QUANTITY"), QStringLiteral("1")}});
        return rig.Transact(s, QStringLiteral("ORDER"), params);
    }
    int64_t Withdraw(int64_t orderNo)
    {
        const QString params = CPollingRig::Params(s.m_exchangeIface, QStringLiteral("WD_ORDER_BY_NUMBER"),
                                                   {{QStringLiteral("ORDERNO"), QString::number(orderNo)}});
        return rig.Transact(s, QStringLiteral("WD_ORDER_BY_NUMBER"), params);
    }
};

// The market moves on its own, as fast as it can, until stopped; a test that
// fails early stops it on leaving.
class MovingMarket {
public:
    explicit MovingMarket(CPollingRig& rig)
        : m_thread([this, &rig] {
              // Paced, so that a fast machine does not pile up a table many
              // times larger than a slow one (and a soak many times longer).
              while (m_moving.load()) {
                  rig.m_gateway.Market().Step(1);
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~MovingMarket() { Stop(); }
    void Stop()
    {
        m_moving = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_moving{true};
    std::thread m_thread;
};

QStringList AllDifferences(CPollingRig& rig, CRequestSocket& s)
{
    QStringList out;
    for (const auto& e : rig.Entries(s)) {
        // The system time is one row the gateway makes afresh when asked.
        if (!e.opened || e.name == QLatin1String("TESYSTIME"))
            continue;
        if (CTableBase* replica = s.FindReplicaByReference(e.reference))
            out += rig.Differences(s, *replica);
        else
            out << e.name + QStringLiteral(": no replica");
    }
    return out;
}

TEST(PollingSoak, ReplicasEqualTheGatewayAfterMinutesOfAMovingMarketAndOrders)
{
    CPollingRig rig;
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    for (int32_t id : kExtraTables)
        ASSERT_TRUE(s.ActivateHandle(id, QString(), kNoTableLimit, 1)) << id;

    // The market also moves on its own, as fast as it can, between refreshes.
    MovingMarket market(rig);
    OrderTrader trader{rig, s};
    int entered = 0;
    // Three minutes of polling at one pass a second.
    for (int minute = 0; minute < 3; ++minute) {
        for (int part = 0; part < 4; ++part) {
            ASSERT_TRUE(rig.Rounds(15)) << minute << ":" << part;
            const int64_t order = trader.Enter();
            if (order > 0) {
                ++entered;
                ASSERT_TRUE(rig.Rounds(1));
                EXPECT_EQ(trader.Withdraw(order), 0) << order;
            }
        }
    }
    // However the machine paced the market, it has moved far by now.
    ASSERT_TRUE(testwait::Until([&] { return rig.m_gateway.Market().StepCount() > 1000; }));
    market.Stop();
    // The last pass brings what moved since the one before.
    ASSERT_TRUE(rig.Rounds(2));

    EXPECT_GT(entered, 0);
    const QStringList differences = AllDifferences(rig, s);
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(s.m_ALL_TRADES.GetCount(), 100) << "the market traded";
    EXPECT_EQ(s.m_nOpenBlocksInFlight.load(), 0);
    EXPECT_EQ(s.m_nRefreshInFlight.load(), 0);
}

// Connections dropped now and then while the market moves: the worker
// reconnects into the same gateway session and its tables go on where they
// were, neither opened again nor missing what the lost replies carried.
TEST(PollingSoak, ReplicasStayEqualAcrossDroppedConnections)
{
    CPollingRig rig;
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    for (int32_t id : kExtraTables)
        ASSERT_TRUE(s.ActivateHandle(id, QString(), kNoTableLimit, 1)) << id;
    ASSERT_TRUE(rig.Rounds(2));
    const size_t opens = rig.RequestsOf(Wire::kOpenTable3).size();
    const size_t logins = rig.RequestsOf(Wire::kLogin).size();

    MovingMarket market(rig);
    constexpr int kDrops = 6;
    for (int drop = 0; drop < kDrops; ++drop) {
        // The next reply (a refresh) is lost with its connection.
        rig.m_gateway.GetFaults().dropConnection = 1;
        ASSERT_TRUE(rig.Rounds(10)) << drop;
        EXPECT_EQ(rig.m_gateway.GetFaults().dropConnection.load(), 0) << drop;
    }
    market.Stop();
    ASSERT_TRUE(rig.Rounds(2));

    EXPECT_GE(rig.RequestsOf(Wire::kReconnect2).size(), size_t(kDrops)) << "the form the login granted";
    EXPECT_EQ(rig.RequestsOf(Wire::kLogin).size(), logins) << "no new login";
    EXPECT_EQ(rig.RequestsOf(Wire::kOpenTable3).size(), opens) << "no table opened again";
    EXPECT_EQ(s.GetState(), SS_READY);
    const QStringList differences = AllDifferences(rig, s);
    EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(s.m_ALL_TRADES.GetCount(), 50) << "the market traded";
}

TEST(PollingSoak, FourSlotsPollTheMarketAtOnce)
{
    CPollingRig rig;
    std::vector<CRequestSocket*> sessions;
    for (int slot = 0; slot < 4; ++slot) {
        sessions.push_back(&rig.m_env.Slot(slot));
        sessions.back()->OpenSession(0);
    }
    for (CRequestSocket* s : sessions)
        ASSERT_TRUE(rig.Ready(*s)) << s->m_nSlot;
    for (CRequestSocket* s : sessions)
        ASSERT_TRUE(s->ActivateHandle(6, QString(), kNoTableLimit, 1));
    MovingMarket market(rig);
    ASSERT_TRUE(rig.Rounds(20));
    market.Stop();
    for (CRequestSocket* s : sessions) {
        EXPECT_EQ(s->GetState(), SS_READY);
        EXPECT_GT(s->m_ALL_TRADES.GetCount(), 0) << s->m_nSlot;
        EXPECT_GT(s->m_SECURITIES.GetCount(), 0) << s->m_nSlot;
    }
    // Each slot closes with its own close list.
    for (CRequestSocket* s : sessions)
        s->CloseSession(0);
    EXPECT_EQ(rig.RequestsOf(Wire::kCloseTables3).size(), 4u);
}

// Start-up moments at which the slot is closed: the worker waits for the
// gateway's reply to one request of its start, or for the user interface.
class StartUpClose : public ::testing::TestWithParam<int> {};

enum : int {
    kHoldFirstBlock = -1,    // a first block is not applied
    kHoldTablesOpened = -2,  // the windows are never restored
    kHoldCachePrepare = -3,  // the cache handshake is never answered
    kNoUserInterface = -4,   // the user interface thread handles nothing
};

TEST_P(StartUpClose, ClosedSlotStopsWithoutWaitingForTheGateway)
{
    const int moment = GetParam();
    CPollingRig rig;
    CSessionEnvironment& env = rig.m_env;
    CRequestSocket& s = env.Slot(0);
    // Real time: the close is measured as the user would feel it.
    s.SetClock(&SystemClock());
    std::atomic<int> requests{0};
    std::atomic<bool> reached{false};
    rig.m_gateway.SetRequestSink([&](const gateway::Request&) {
        if (++requests == moment) {
            // This reply, and every later one, takes a minute.
            rig.m_gateway.GetFaults().delayMs = 60000;
            reached = true;
        }
    });
    if (moment == kHoldCachePrepare)
        AppProfile()->WriteProfileInt(s.SlotSection("Initialization\\"), QStringLiteral("CacheTrades"), 1);
    const int held = moment == kHoldFirstBlock ? WM_SLOT_TABLEDATA
                     : moment == kHoldTablesOpened ? WM_SLOT_TABLESOPENED
                     : moment == kHoldCachePrepare ? WM_SLOT_TABLEPREPARE
                                                   : 0;
    env.m_host.m_sink.m_onMessage = [&](SlotMessageEvent& m) {
        if (m.Message() == held) {
            reached = true;
            return false;
        }
        return true;
    };
    s.OpenSession(0);
    if (moment == kNoUserInterface) {
        // The worker gets as far as it can without this thread.
        ASSERT_TRUE(PumpUntil([&] { return requests.load() >= 4; }));
    } else {
        ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
    }
    QElapsedTimer timer;
    timer.start();
    s.CloseSession(0);
    // Its last exchanges have half a second: the close waits neither for
    // the gateway's minute nor for the worker's limit of half of one (a
    // bound only a stalled machine reaches).
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(s.Worker(), nullptr);
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    rig.m_gateway.GetFaults().delayMs = 0;
    env.m_host.m_sink.m_onMessage = nullptr;
    rig.m_gateway.SetRequestSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, StartUpClose,
                         ::testing::Values(1, 2, 3, 4, 5, 12, 25, kHoldFirstBlock, kHoldTablesOpened,
                                           kHoldCachePrepare, kNoUserInterface));

} // namespace
