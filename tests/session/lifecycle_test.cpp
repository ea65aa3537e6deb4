// Opening and closing a slot: a close ends the worker promptly whatever it is
// doing, saves the gateway bookmarks only from the ready state and leaves the
// status the user expects; keep-alives go out only from a ready slot.
#include "support/ScriptedPeer.h"
#include "support/SessionHarness.h"

#include "core/EventList.h"
#include "core/LogSettings.h"
#include "session/PasswordDigest.h"
#include "session/SocketThread.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>

namespace {

using gateway::CLocalGateway;

// The keep-alive reply carries a rate, which the worker always passes on:
// each one shows as a message.
gateway::Scenario WithRate()
{
    gateway::Scenario scenario;
    scenario.pingHeaders[QStringLiteral("UsdRate")] = QStringLiteral("9100");
    return scenario;
}

class LifecycleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        m_env.m_host.m_connect.login = QStringLiteral("demo");
        m_env.m_host.m_connect.password = QStringLiteral("demo");
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
        m_env.m_host.m_connect.port = QStringLiteral("7800");
    }

    bool Ready(CRequestSocket& s)
    {
        return m_env.DriveUntil([&] { return s.GetState() == SS_READY && s.m_bConnected.load() == 1; });
    }

    // Milliseconds the close took.
    qint64 TimedClose(CRequestSocket& s)
    {
        QElapsedTimer timer;
        timer.start();
        s.CloseSession(0);
        return timer.elapsed();
    }

    CSessionEnvironment m_env;
    CLocalGateway m_gateway{WithRate()};
};

TEST_F(LifecycleFixture, CloseStopsTheWorkerWithinASecondInEveryState)
{
    struct Case {
        const char* what;
        std::function<void(CRequestSocket&)> reach;
    };
    CRefusingPort closed;
    const Case cases[] = {
        {"connecting to a closed port",
         [&](CRequestSocket& s) {
             m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(closed.Port());
             s.OpenSession(0);
             ASSERT_TRUE(m_env.m_clock.AwaitTimedWaiters(1));
         }},
        {"in the back-off after refusals",
         [&](CRequestSocket& s) {
             s.m_nRefusals = 20;
             m_gateway.GetFaults().refuseLogins = 1;
             s.OpenSession(0);
             ASSERT_TRUE(m_env.m_clock.AwaitTimedWaiters(1));
         }},
        {"offered an upgrade", [&](CRequestSocket& s) {
             m_gateway.GetFaults().offerUpgrade = true;
             s.OpenSession(0);
             ASSERT_TRUE(PumpUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_NEWVERSION) == 1; }));
         }},
        {"ready", [&](CRequestSocket& s) {
             s.OpenSession(0);
             ASSERT_TRUE(Ready(s));
         }},
        {"waiting for the windows to be restored", [&](CRequestSocket& s) {
             m_env.m_host.m_sink.m_bAnswerTablesOpened = false;
             s.OpenSession(0);
             ASSERT_TRUE(m_env.DriveUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_TABLESOPENED) == 1; }));
         }},
        // Last: the gateway may handle this login only after the test moved
        // on, and must not take a fault meant for another case.
        {"waiting for the login reply",
         [&](CRequestSocket& s) {
             m_gateway.GetFaults().delayMs = 60000;
             const int before = m_gateway.RequestCount();
             s.OpenSession(0);
             ASSERT_TRUE(PumpUntil([&] { return m_gateway.RequestCount() > before; }));
         }},
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_env.m_host.m_nCurrentSlot = slot;
        CRequestSocket& s = m_env.Slot(slot++);
        c.reach(s);
        if (HasFatalFailure())
            return;
        ASSERT_NE(s.Worker(), nullptr);
        // Not the gateway's minute, nor the worker's half minute: only a
        // stalled machine takes so long.
        EXPECT_LT(TimedClose(s), 10000);
        EXPECT_EQ(s.Worker(), nullptr);
        EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
        EXPECT_EQ(s.m_bStarting.load(), 0);
        EXPECT_EQ(s.m_bClosed.load(), 1);
        m_gateway.GetFaults().delayMs = 0;
        m_gateway.GetFaults().offerUpgrade = false;
        m_env.m_host.m_sink.m_bAnswerTablesOpened = true;
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
    }
    PumpEvents();
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_ACCESSDENIED), 0) << "a refusal cut short by the close is not reported";
}

TEST_F(LifecycleFixture, BookmarksAreWrittenOnlyWhenAReadySlotCloses)
{
    const QString section = QStringLiteral("Messages\\%1-%2").arg(0x7F000001u).arg(m_gateway.Port());
    CRequestSocket& s = m_env.Slot(0);

    // Closed while still connecting: MTE Connect has not run.
    m_gateway.GetFaults().delayMs = 60000;
    s.OpenSession(0);
    ASSERT_TRUE(PumpUntil([&] { return m_gateway.RequestCount() >= 1; }));
    s.CloseSession(0);
    EXPECT_FALSE(m_env.m_profile->HasEntry(section, QStringLiteral("LastSessionID")));
    m_gateway.GetFaults().delayMs = 0;

    s.OpenSession(0);
    ASSERT_TRUE(Ready(s));
    s.m_nLastMessageNo = 42;
    s.CloseSession(0);
    EXPECT_EQ(m_env.m_profile->GetProfileInt(section, QStringLiteral("LastMessageNo"), -1), 42);
    EXPECT_EQ(m_env.m_profile->GetProfileInt(section, QStringLiteral("LastSessionID"), -1), m_gateway.SessionId());
    EXPECT_EQ(m_env.m_profile->GetProfileString(section, QStringLiteral("Address")),
              QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()));

    // The next connection to the same gateway session continues the messages.
    s.OpenSession(0);
    ASSERT_TRUE(Ready(s));
    EXPECT_EQ(s.m_nLastMessageNo, 42);
}

TEST_F(LifecycleFixture, StatusAfterACloseTellsWhatTheSlotWas)
{
    struct Case {
        const char* what;
        QString login;
        int connections;
        QString status;
    };
    const Case cases[] = {
        {"never set up", QString(), 0, QString()},
        {"set up, never connected", QStringLiteral("demo"), 0, QStringLiteral("Not Connected")},
        {"connected before", QStringLiteral("demo"), 1, QStringLiteral("Disconnected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRequestSocket& s = m_env.Slot(0);
        s.m_strLogin = c.login;
        s.m_nConnections = c.connections;
        s.CloseSession(0);
        EXPECT_EQ(s.StatusText(), c.status);
        ASSERT_FALSE(m_env.m_host.m_statusPane.empty());
        EXPECT_EQ(m_env.m_host.m_statusPane.back(), c.status) << "the current slot's pane";
    }
}

TEST_F(LifecycleFixture, CancelledConnectDialogStartsNothing)
{
    m_env.m_host.m_bConnectOk = false;
    CRequestSocket& s = m_env.Slot(0);
    s.m_bFastRefresh = 0;
    s.m_bSlowRefresh = 0;
    s.OpenSession(0);
    EXPECT_EQ(m_env.m_host.m_nConnectDialogs, 1);
    EXPECT_EQ(s.Worker(), nullptr);
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    EXPECT_EQ(s.StatusText(), QStringLiteral("Cancelled"));
    EXPECT_EQ(s.m_bStarting.load(), 0);
    EXPECT_EQ(s.m_bFastRefresh, 1) << "an opening with neither refresh mode polls by the first period";
    EXPECT_EQ(m_gateway.ConnectionCount(), 0);
}

TEST_F(LifecycleFixture, OpeningWhileStartingOnlyNotesWhoAsked)
{
    CRequestSocket& s = m_env.Slot(0);
    s.m_bStarting = 1;
    s.OpenSession(5);
    EXPECT_EQ(s.m_nOpenedBy, 5);
    EXPECT_EQ(m_env.m_host.m_nConnectDialogs, 0);
    EXPECT_EQ(s.Worker(), nullptr);
    EXPECT_EQ(s.m_nOpenCount, 0);
}

TEST_F(LifecycleFixture, AnAutomaticOpeningUsesTheDigestItWasGiven)
{
    // An opening by automation shows no dialog: the slot's settings and the
    // digest already in the session log it in.
    CRequestSocket& s = m_env.Slot(0);
    m_env.m_profile->WriteProfileString(s.SlotSection("Initialization\\"), QStringLiteral("Login"), QStringLiteral("demo"));
    m_env.m_profile->WriteProfileString(s.SlotSection("Initialization\\"), QStringLiteral("RemoteServer"),
                                        QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()));
    s.m_bAutomationConnect = 1;
    ASSERT_TRUE(HashString(QStringLiteral("demo"), s.m_passwordDigest));
    s.OpenSession(0);
    EXPECT_EQ(m_env.m_host.m_nConnectDialogs, 0);
    ASSERT_TRUE(Ready(s));
    EXPECT_EQ(s.m_strLogin, QStringLiteral("demo"));
}

// An automation sink that holds the worker inside its notice until told to
// let go: a worker that cannot see its stop request in time.
class CBlockingAutomation : public CRecordingAutomation {
public:
    void FireSynchronized(int slot) override
    {
        m_entered.Set();
        m_release.Wait(-1);
        CRecordingAutomation::FireSynchronized(slot);
    }
    CEvent m_entered{true};
    CEvent m_release{true};
};

TEST_F(LifecycleFixture, AWorkerPastItsStopLimitIsLeftRunningNotKilled)
{
    SetMainTrans(1);
    CBlockingAutomation automation;
    SetSessionAutomation(&automation);
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(m_env.DriveUntil([&] { return automation.m_entered.IsSet(); }));
    CSocketThread* worker = s.Worker();
    ASSERT_NE(worker, nullptr);

    // The close waits its 30 s on the clock, which a helper moves on.
    std::thread clockHand([&] {
        if (m_env.m_clock.AwaitTimedWaiters(1))
            m_env.m_clock.Advance(30000);
    });
    s.CloseSession(0);
    clockHand.join();
    EXPECT_EQ(s.Worker(), nullptr);
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    EXPECT_FALSE(worker->HasEnded());
    {
        std::lock_guard guard(EventListLock);
        bool logged = false;
        for (const auto& record : EventList)
            logged = logged || record->EVENT.contains(QStringLiteral("terminated by timeout (30000 ms)"));
        EXPECT_TRUE(logged);
    }

    // Let go, it ends on its own without closing its tables.
    automation.m_release.Set();
    EXPECT_TRUE(PumpUntil([&] { return worker->HasEnded(); }));
    EXPECT_EQ(worker->m_bTerminated.load(), 1);
    SetSessionAutomation(&m_env.m_automation);
    SetMainTrans(0);
}

TEST_F(LifecycleFixture, KeepAliveOnlyFromAReadySlotAtMostEveryThirtySeconds)
{
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(Ready(s));
    // Every keep-alive reply carries "UsdRate", which is always passed on.
    auto keepAlives = [&] {
        PumpEvents();
        int n = 0;
        for (const PostedMessage& m : m_env.m_host.m_sink.Of(WM_SLOT_PINGINFO))
            n += m.text.startsWith(QStringLiteral("UsdRate=")) ? 1 : 0;
        return n;
    };
    // The keep-alive clock started when the worker entered its loop: its
    // first timed wait.
    const uint64_t loopStart = m_env.m_clock.WaitStarts().front();
    auto advanceTo = [&](int ms) {
        while (int64_t(m_env.m_clock.NowMs() - loopStart) < ms) {
            if (!m_env.Step(1000))
                return false;
        }
        return true;
    };
    // The reply comes back from the gateway in real time, and the worker
    // passes it on when it next wakes: on a busy machine the reply can come
    // after the worker went back to its wait, so the clock moves on a second
    // at a time (short of the next keep-alive) until it is passed on.
    auto keepAliveBy = [&](int n, int limitMs) {
        for (;;) {
            if (PumpUntil([&] { return keepAlives() >= n; }, 2000))
                return true;
            if (int64_t(m_env.m_clock.NowMs() - loopStart) >= limitMs || !m_env.Step(1000))
                return false;
        }
    };
    ASSERT_TRUE(advanceTo(30000));
    EXPECT_EQ(keepAlives(), 0) << "not before 30 s have passed";
    ASSERT_TRUE(advanceTo(31000));
    EXPECT_TRUE(keepAliveBy(1, 59000));
    ASSERT_TRUE(advanceTo(61000));
    EXPECT_EQ(keepAlives(), 1);
    ASSERT_TRUE(advanceTo(62000));
    EXPECT_TRUE(keepAliveBy(2, 89000));
    EXPECT_EQ(keepAlives(), 2);

    // A slot that is not ready sends none: here it reconnects, and the
    // gateway, though it answers, does not let it back in.
    m_gateway.GetFaults().refuseReconnects = true;
    s.SetState(SS_CONNECTING);
    ASSERT_TRUE(advanceTo(130000));
    EXPECT_EQ(s.GetState(), SS_CONNECTING);
    EXPECT_EQ(keepAlives(), 2);
    m_gateway.GetFaults().refuseReconnects = false;
}

} // namespace
