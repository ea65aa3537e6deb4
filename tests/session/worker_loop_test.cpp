// The worker's loop once the slot is ready: how long it waits before the
// next polling pass after each kind of work, and how it answers a
// transaction handed to it.
#include "support/SessionHarness.h"

#include "session/SocketThread.h"
#include "session/WireFormat.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

namespace {

class WorkerLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        m_env.m_host.m_connect.login = QStringLiteral("demo");
        m_env.m_host.m_connect.password = QStringLiteral("demo");
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
        m_env.m_host.m_connect.port = QStringLiteral("7800");
        m_session = &m_env.Slot(0);
        m_session->OpenSession(0);
        ASSERT_TRUE(m_env.DriveUntil([&] { return m_session->m_bConnected.load() == 1; }));
        ASSERT_TRUE(m_env.m_clock.AwaitTimedWaiters(1));
    }

    // Signals the worker's event and returns the limit of the wait it starts next.
    int64_t AfterEvent(int event)
    {
        const size_t before = m_env.m_clock.WaitLimits().size();
        m_session->Worker()->Event(event).Set();
        if (!m_env.m_clock.AwaitWaitsBegun(before + 1))
            return -2;
        // A wait of 0 ms ends at once and the next may have begun already.
        return m_env.m_clock.WaitLimits()[before];
    }
    // Lets the current wait run out; the limit of the next one. A test that
    // holds an in-flight counter up itself says so: nothing is settled then.
    int64_t AfterPass(bool held = false)
    {
        const int64_t current = m_env.m_clock.WaitLimits().back();
        if (!m_env.Step(current, !held))
            return -2;
        return m_env.m_clock.WaitLimits().back();
    }

    CSessionEnvironment m_env;
    gateway::CLocalGateway m_gateway;
    CRequestSocket* m_session = nullptr;
};

TEST_F(WorkerLoop, NextWaitFollowsTheWorkJustDone)
{
    CSocketThread* worker = m_session->Worker();
    ASSERT_NE(worker, nullptr);
    // Poll interval 1000 ms; the gateway's RefreshDelay is 100 ms. The
    // start-up round opened every table and took simulated time: the wait
    // after it is shorter, but never below a quarter of the interval.
    EXPECT_GE(m_env.m_clock.WaitLimits().back(), 250);
    EXPECT_EQ(AfterPass(), 1000);

    // A refresh reply not yet applied: the pass is skipped and retried soon.
    m_session->m_nRefreshInFlight = 1;
    EXPECT_EQ(AfterPass(true), 30);
    EXPECT_EQ(AfterPass(true), 30);
    m_session->m_nRefreshInFlight = 0;
    EXPECT_EQ(AfterPass(), 1000);

    // Paused by a table window: the same, until resumed.
    worker->m_bPause = 1;
    EXPECT_EQ(AfterEvent(CSocketThread::kPause), 1000) << "the event itself runs no pass";
    EXPECT_EQ(AfterPass(), 30);
    EXPECT_EQ(AfterEvent(CSocketThread::kResume), 30);
    EXPECT_EQ(AfterPass(), 1000);

    // A big update asks for the next pass at once; the counter is consumed.
    m_session->m_nBigUpdate = 1;
    EXPECT_EQ(AfterPass(), 30);
    EXPECT_EQ(m_session->m_nBigUpdate.load(), 0);
    EXPECT_EQ(AfterPass(), 1000);

    // A slower gateway: the pass interval is the RefreshDelay its login told
    // the worker (the worker's own copy, not the slot's).
    worker->m_client.m_login.m_nRefreshDelay = 2000;
    EXPECT_EQ(AfterPass(), 2000);
    worker->m_client.m_login.m_nRefreshDelay = 100;

    // Poll now, then a new interval, then off-line (woken every 30 s).
    EXPECT_EQ(AfterEvent(CSocketThread::kPollNow), 0);
    worker->m_nPollInterval = 700;
    EXPECT_EQ(AfterEvent(CSocketThread::kIntervalChanged), 700);
    worker->m_nPollInterval = -1;
    EXPECT_EQ(AfterEvent(CSocketThread::kIntervalChanged), 30000);
    EXPECT_EQ(AfterPass(), 30000);
}

TEST_F(WorkerLoop, TransactionIsAnsweredByDoneOrFailed)
{
    CSocketThread* worker = m_session->Worker();
    ASSERT_NE(worker, nullptr);

    // Nothing pending: the caller is told it failed, the count goes back.
    m_session->m_nTransactions = 1;
    worker->Event(CSocketThread::kTransaction).Set();
    EXPECT_TRUE(worker->Event(CSocketThread::kTransactionFailed).Wait(testwait::kHangMs));
    EXPECT_EQ(m_session->m_nTransactions.load(), 0);

    CRequest request(*m_session);
    request.m_nCode = Wire::kTransaction;
    request.m_sName = QStringLiteral("PING");
    CReply reply;
    worker->m_pRequest = &request;
    worker->m_pReply = &reply;
    m_session->m_nTransactions = 1;
    const size_t before = m_env.m_clock.WaitLimits().size();
    worker->Event(CSocketThread::kTransaction).Set();
    EXPECT_TRUE(worker->Event(CSocketThread::kTransactionDone).Wait(testwait::kHangMs));
    EXPECT_EQ(m_session->m_nTransactions.load(), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kTransaction);
    ASSERT_TRUE(m_env.m_clock.AwaitWaitsBegun(before + 1));
    EXPECT_EQ(m_env.m_clock.WaitLimits().back(), 200) << "the next pass soon after a transaction";
    worker->m_pRequest = nullptr;
    worker->m_pReply = nullptr;
}

TEST_F(WorkerLoop, SilentGatewayFailsTheTransactionAtTheNoResponseLimit)
{
    CSocketThread* worker = m_session->Worker();
    ASSERT_NE(worker, nullptr);
    m_session->m_bNoResponseReconnect = 1;
    m_session->m_nNoResponseReconnect = 30;
    m_gateway.GetFaults().silent = true;
    const int requests = m_gateway.RequestCount();

    CRequest request(*m_session);
    request.m_nCode = Wire::kTransaction;
    request.m_sName = QStringLiteral("PING");
    CReply reply;
    worker->m_pRequest = &request;
    worker->m_pReply = &reply;
    m_session->m_nTransactions = 1;
    worker->Event(CSocketThread::kTransaction).Set();
    ASSERT_TRUE(PumpUntil([&] { return m_gateway.RequestCount() > requests; }));
    // The receive is waiting once it has its limit, which runs on the
    // session's clock.
    ASSERT_TRUE(PumpUntil([&] { return worker->m_client.Socket().Deadline() != 0; }));
    ASSERT_FALSE(worker->Event(CSocketThread::kTransactionFailed).Wait(50));
    m_env.m_clock.Advance(29000);
    EXPECT_FALSE(worker->Event(CSocketThread::kTransactionFailed).Wait(100)) << "29 of 30 s";
    m_env.m_clock.Advance(1000);
    EXPECT_TRUE(worker->Event(CSocketThread::kTransactionFailed).Wait(testwait::kHangMs));
    EXPECT_EQ(m_session->m_nTransactions.load(), 0);
    worker->m_pRequest = nullptr;
    worker->m_pReply = nullptr;
}

} // namespace
