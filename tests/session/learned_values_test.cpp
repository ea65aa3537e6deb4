// What a slot's worker learns (the accepted login, its rights, the server's
// texts and addresses, the rates) reaches the slot as a message, which the
// user interface thread applies: the screen, reading the slot on that
// thread while the worker logs in, sees the values of one login or none,
// and a transaction's caller on a third thread reads the request words
// under their lock. The suite runs under ThreadSanitizer (`make tsan`),
// where a slot member written by the worker and read here is a report.
#include "support/SessionHarness.h"

#include "session/SocketThread.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>

namespace {

using gateway::CLocalGateway;

class LearnedValues : public ::testing::Test {
protected:
    void SetUp() override { Start(gateway::Scenario()); }

    void Start(gateway::Scenario scenario)
    {
        m_gateway.Stop();
        m_gateway.ChangeScenario(std::move(scenario));
        ASSERT_TRUE(m_gateway.Start(0));
        m_env.m_host.m_connect.login = QStringLiteral("demo");
        m_env.m_host.m_connect.password = QStringLiteral("demo");
        m_env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port());
        m_env.m_host.m_connect.port = QStringLiteral("7800");
    }

    bool Ready(CRequestSocket& s, const std::function<void()>& meanwhile = {})
    {
        return m_env.DriveUntil([&] {
            if (meanwhile)
                meanwhile();
            return s.GetState() == SS_READY && s.m_bConnected.load() == 1;
        });
    }

    CSessionEnvironment m_env;
    CLocalGateway m_gateway;
};

TEST_F(LearnedValues, TheScreenSeesTheLoginsValuesOnlyOnceTheyAreAllApplied)
{
    CRequestSocket& s = m_env.Slot(0);
    // What the command updates, the status panes and the connection manager
    // read, as often as the user interface thread gets to it.
    QStringList mixed;
    int looks = 0;
    auto look = [&] {
        ++looks;
        const bool loggedIn = s.m_bLoggedIn.load() != 0;
        const bool trading = s.m_bClosed.load() == 0 && s.m_bRight7 == 0;
        const QString seen = QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(s.MarketNumber())
                                 .arg(s.BrokerRef(), s.m_strBrokerRefClient, s.m_strDescription)
                                 .arg(s.m_nUsdRate);
        (void)s.ServerAddress();
        (void)s.ServerPort();
        (void)s.m_nServerIdentity;
        if ((loggedIn || trading) && seen != QStringLiteral("1 DEMO/LOCAL DEMO Local test gateway 9123"))
            mixed << seen;
    };
    look();
    s.OpenSession(0);
    ASSERT_TRUE(Ready(s, look));
    EXPECT_GT(looks, 1);
    EXPECT_TRUE(mixed.isEmpty()) << mixed.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(s.m_bRight7, 0);
    EXPECT_EQ(s.m_bRight10, 1);
    EXPECT_EQ(s.MarketNumber(), 1);
    EXPECT_EQ(s.ServerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.ServerPort(), m_gateway.Port());
    EXPECT_EQ(s.m_nServerIdentity, (int64_t(0x7F000001) << 32) | m_gateway.Port());
    EXPECT_EQ(s.m_strHomePage, QStringLiteral("http://127.0.0.1/"));
    // The worker keeps its own copy for its requests.
    ASSERT_NE(s.Worker(), nullptr);
    EXPECT_EQ(s.Worker()->m_client.m_login.m_strMarketID, s.m_strMarketID);
    EXPECT_EQ(s.Worker()->m_client.m_login.m_nRefreshDelay, 100);
    s.CloseSession(0);
}

TEST_F(LearnedValues, ARefusedLoginForbidsTradingOnTheUserInterfaceThread)
{
    m_gateway.GetFaults().refuseLogins = 1;
    CRequestSocket& s = m_env.Slot(0);
    s.m_bRight7 = 0;
    s.OpenSession(0);
    // Read while the worker meets the refusal: until this thread handles
    // the worker's message, the slot holds what this thread wrote.
    const int whileRefused = s.m_bRight7;
    ASSERT_TRUE(m_env.DriveUntil([&] { return m_env.m_host.m_sink.Count(WM_SLOT_ACCESSDENIED) > 0; }));
    EXPECT_EQ(whileRefused, 0);
    EXPECT_EQ(s.m_bRight7, 1);
    EXPECT_EQ(s.m_nClientID, -1);
    EXPECT_FALSE(s.m_strRefusalMessage.isEmpty());
    s.CloseSession(0);
}

TEST_F(LearnedValues, ATransactionOffTheUserInterfaceThreadReadsTheRequestWordsUnderTheirLock)
{
    CRequestSocket& s = m_env.Slot(0);
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    // An automation client's transactions, from a pool thread, while the
    // slot logs in and its user interface thread applies the login.
    std::thread caller([&] {
        while (!done.load()) {
            QString text;
            QString numbers;
            s.ExecuteTransaction(QStringLiteral("PING"), QString(), text, numbers);
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    s.OpenSession(0);
    const bool ready = Ready(s);
    const int atReady = calls.load();
    // One more once the request words are the login's.
    const bool more = PumpUntil([&] { return calls.load() > atReady + 1; });
    done = true;
    s.CloseSession(0);
    caller.join();
    ASSERT_TRUE(ready);
    EXPECT_TRUE(more);
    EXPECT_EQ(s.m_nClientID, 1);
}

TEST_F(LearnedValues, AKeepAliveTellsAChangedTextOnceAndTheSlotTakesIt)
{
    gateway::Scenario scenario;
    scenario.pingHeaders[QStringLiteral("Description")] = QStringLiteral("Renamed gateway");
    scenario.pingHeaders[QStringLiteral("UsdRate")] = QStringLiteral("9200");
    Start(scenario);
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(Ready(s));
    EXPECT_EQ(s.m_strDescription, QStringLiteral("Local test gateway")) << "the login's";
    // Every keep-alive reply carries "UsdRate", which is always passed on:
    // the clock moves on until two have come back.
    auto told = [&](const QString& key) {
        int n = 0;
        for (const PostedMessage& m : m_env.m_host.m_sink.Of(WM_SLOT_PINGINFO))
            n += m.text.startsWith(key + QLatin1Char('=')) ? 1 : 0;
        return n;
    };
    const uint64_t start = m_env.m_clock.NowMs();
    while (told(QStringLiteral("UsdRate")) < 2 && m_env.m_clock.NowMs() - start < 120000)
        ASSERT_TRUE(m_env.Step(1000));
    PumpEvents();
    ASSERT_EQ(told(QStringLiteral("UsdRate")), 2);
    EXPECT_EQ(told(QStringLiteral("Description")), 1) << "compared with what the worker told before";
    EXPECT_EQ(s.m_strDescription, QStringLiteral("Renamed gateway"));
    EXPECT_EQ(s.m_nUsdRate, 9200);
    s.CloseSession(0);
}

} // namespace
