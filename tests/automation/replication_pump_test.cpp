// The pump of a free replication: while it runs, the session's worker
// messages wait, and they arrive in their order once it ends.
#include "automation/ReplicationPump.h"
#include "session/SessionHost.h"
#include "tests/session/support/SessionHarness.h"
#include "tests/support/StandInSessionHost.h"
#include "tests/support/WorkerMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <thread>

namespace {

class CTargetHost : public StandInSessionHost {
public:
    QObject* MessageTarget() override { return &target; }
    testwait::SlotMessageReceiver target;
};

class ReplicationPumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetSessionHost(&m_host);
    }
    void TearDown() override { SetSessionHost(nullptr); }
    CTargetHost m_host;
};

TEST_F(ReplicationPumpTest, WorkerMessagesWaitForTheReplicationThenArriveInTheirOrder)
{
    // The pump reads what reaches the session's target on its way, while a
    // worker goes on posting: it must read no message before it is taken
    // over from the worker that made it.
    constexpr int kMessages = 200;
    testwait::SlotMessageReceiver marker;
    std::atomic<bool> markerArrived{false};
    {
        CReplicationPump pump;
        std::thread worker([&] {
            for (int i = 0; i < kMessages; ++i)
                PostSlotMessage(&m_host.target, WM_SLOT_ICON, 0, i);
            // Posted after them to another receiver, which the pump lets
            // through: once it is in, the pump has seen every message.
            PostSlotMessage(&marker, WM_SLOT_ICON, 0, kMessages);
            const QDeadlineTimer deadline(testwait::kHangMs);
            while (!markerArrived.load() && !deadline.hasExpired())
                std::this_thread::yield();
        });
        const QDeadlineTimer deadline(testwait::kHangMs);
        while (marker.values.empty() && !deadline.hasExpired())
            EXPECT_EQ(pump.Pump(), 1);
        markerArrived.store(true);
        worker.join();
        ASSERT_EQ(marker.values.size(), 1u);
        EXPECT_TRUE(m_host.target.values.empty()) << "a message reached the session during the replication";
    }
    ASSERT_TRUE(testwait::Until([&] { return m_host.target.values.size() == size_t(kMessages); }))
        << m_host.target.values.size() << " messages arrived";
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(m_host.target.values[size_t(i)], i);
}

} // namespace
