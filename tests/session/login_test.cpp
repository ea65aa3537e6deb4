// A slot against the local gateway: connecting (also while the port is still
// closed), both login forms, "MTE Connect" and the two descriptions, and
// what each refusal makes of the session and tells the user interface.
#include "support/SessionHarness.h"
#include "support/Replicas.h"
#include "support/ScriptedPeer.h"

#include "session/GatewayClient.h"
#include "session/Login.h"
#include "session/PasswordDigest.h"
#include "session/SocketThread.h"
#include "tables/rows/Order.h"
#include "tools/gateway/GatewayWire.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

using gateway::CLocalGateway;

class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        UseServer(QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()));
    }

    void UseServer(const QString& server)
    {
        m_env.m_host.m_connect.login = QStringLiteral("demo");
        m_env.m_host.m_connect.password = QStringLiteral("demo");
        m_env.m_host.m_connect.server = server;
        m_env.m_host.m_connect.port = QStringLiteral("7800");
    }

    // The first polling pass comes one poll interval after the descriptions:
    // the clock is driven on while the worker waits.
    bool WaitState(CRequestSocket& s, int state)
    {
        return m_env.DriveUntil([&] { return s.GetState() == state; });
    }

    bool WaitMessage(int message, int count = 1)
    {
        return PumpUntil([&] { return m_env.m_host.m_sink.Count(message) >= count; });
    }

    CSessionEnvironment m_env;
    CLocalGateway m_gateway;
};

TEST_F(LoginFixture, BothLoginFormsReachReadyWithBothDescriptions)
{
    struct Case {
        const char* what;
        bool key;
    };
    for (const Case c : {Case{"digest as text (code 1)", false}, Case{"key file (code 3)", true}}) {
        SCOPED_TRACE(c.what);
        const int slot = c.key ? 1 : 0;
        m_env.m_host.m_nCurrentSlot = slot;
        if (c.key) {
            // Named as users type it: a drive, backslashes, upper case, no extension.
            m_env.WriteKeyFile(QStringLiteral("keys/gate.dat"), m_gateway.PublicKeyHex());
            m_env.m_host.m_connect.secureConnection = true;
            m_env.m_host.m_connect.publicKeyName = QStringLiteral("a:Keys\\Gate");
        }
        CRequestSocket& s = m_env.Slot(slot);
        s.OpenSession(0);
        ASSERT_TRUE(WaitState(s, SS_READY)) << "state " << s.GetState();
        ASSERT_TRUE(PumpUntil([&] { return s.m_bConnected.load() == 1; }));

        const std::vector<int> expected = {SS_CONNECTING, SS_ENTERING, SS_LOADING_MTE, SS_LOADING_CLIENT, SS_READY};
        EXPECT_EQ(m_env.States(slot), expected);
        ASSERT_NE(s.Worker(), nullptr);
        EXPECT_GT(s.Worker()->m_client.m_nConnection, 0) << "the MTE Connect handle is kept";
        EXPECT_GT(s.m_exchangeIface.GetTables().GetCount(), 0);
        EXPECT_GT(s.m_brokerIface.GetTables().GetCount(), 0);
        EXPECT_NE(s.m_brokerIface.FindTransaction(QStringLiteral("PING")), nullptr);

        // Values of the accepted login as the gateway sent them.
        EXPECT_EQ(s.m_nClientID, 1);
        EXPECT_EQ(s.m_nFirmID, 1);
        EXPECT_EQ(s.m_nSessionID, m_gateway.SessionId());
        EXPECT_EQ(s.m_strServerName, QStringLiteral("MICEX"));
        EXPECT_EQ(s.m_nMarketId, 1);
        EXPECT_EQ(s.m_bMicexOrTest, 1);
        EXPECT_EQ(s.m_nRefreshDelay, 100);
        EXPECT_EQ(s.m_strBrokerRefClient, QStringLiteral("DEMO"));
        EXPECT_EQ(s.m_strBrokerRefComment, QStringLiteral("LOCAL"));
        EXPECT_EQ(s.m_bRight10, 1);
        EXPECT_EQ(s.m_bRight11, 1);
        EXPECT_EQ(s.m_bLoggedIn.load(), 1);
        EXPECT_EQ(s.m_bClosed.load(), 0);
        if (c.key) {
            ASSERT_EQ(s.m_sessionKey.size(), 16);
            EXPECT_EQ(m_gateway.LastSessionKey(), s.m_sessionKey) << "the gateway decrypted digest and session key";
        }
        EXPECT_EQ(m_env.m_automation.Synchronized(), slot + 1);
        s.CloseSession(0);
    }
}

TEST_F(LoginFixture, ConnectRetriesEveryHalfSecondUntilThePortOpens)
{
    auto closed = std::make_unique<CRefusingPort>();
    const int port = closed->Port();
    UseServer(QStringLiteral("127.0.0.1:%1").arg(port));
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);

    // Two refused attempts, each followed by a 500 ms pause of the clock.
    ASSERT_TRUE(m_env.m_clock.AwaitWaitsBegun(1));
    m_env.m_clock.Advance(500);
    ASSERT_TRUE(m_env.m_clock.AwaitWaitsBegun(2));
    EXPECT_EQ(m_env.m_clock.WaitLimits(), (std::vector<int64_t>{500, 500}));
    ASSERT_TRUE(WaitMessage(WM_SLOT_CONNECTING, 2));
    EXPECT_EQ(s.GetState(), SS_CONNECTING);

    CLocalGateway late;
    closed.reset();
    ASSERT_TRUE(late.Start(port));
    m_env.m_clock.Advance(500);
    ASSERT_TRUE(WaitState(s, SS_READY));
    EXPECT_GE(m_env.m_host.m_sink.Count(WM_SLOT_CONNECTING), 3);
    s.CloseSession(0);
}

TEST_F(LoginFixture, RefusalReachesTheHostWithItsReasonAndLimits)
{
    m_gateway.GetFaults().refuseLogins = 1;
    m_gateway.GetFaults().refuseReason = 119;
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(WaitMessage(WM_SLOT_ACCESSDENIED));
    const PostedMessage denied = m_env.m_host.m_sink.Of(WM_SLOT_ACCESSDENIED).front();
    EXPECT_EQ(denied.value, 119);
    EXPECT_EQ(denied.slot, 0);
    EXPECT_EQ(s.m_nMaxStdConnections, 2) << "the limit the refusal text shows";
    EXPECT_EQ(s.m_strRefusalMessage, QStringLiteral("Refused by the test scenario"));
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    EXPECT_EQ(s.m_bLoggedIn.load(), 0);
    EXPECT_EQ(s.m_bStarting.load(), 0) << "the slot may be opened again";
    EXPECT_EQ(s.m_nFirmID, -1);
    EXPECT_EQ(s.m_bRight7, 1);
    EXPECT_EQ(s.m_nRefusals, 1);
    EXPECT_GE(m_env.m_automation.Disconnected(), 1);
}

TEST_F(LoginFixture, NewPasswordDemandLeavesTheLoginValues)
{
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(WaitState(s, SS_READY));
    const int terminal = s.m_nTerminalID;
    const int session = s.m_nSessionID;
    s.CloseSession(0);

    m_gateway.GetFaults().demandNewPassword = true;
    s.OpenSession(0);
    ASSERT_TRUE(WaitMessage(WM_SLOT_NEEDNEWPASSWORD));
    EXPECT_EQ(s.m_nTerminalID, terminal);
    EXPECT_EQ(s.m_nSessionID, session);
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_ACCESSDENIED), 0);
}

TEST_F(LoginFixture, UpgradeIsOfferedOncePerProcess)
{
    m_gateway.GetFaults().offerUpgrade = true;
    CRequestSocket& first = m_env.Slot(0);
    first.OpenSession(0);
    ASSERT_TRUE(WaitMessage(WM_SLOT_NEWVERSION));
    EXPECT_EQ(g_bUpgradeOffered.load(), 1);
    EXPECT_NE(first.GetState(), SS_READY) << "the offered slot waits to be closed";

    // The next slot's login with the same offer is accepted.
    CRequestSocket& second = m_env.Slot(1);
    second.OpenSession(0);
    ASSERT_TRUE(WaitState(second, SS_READY));
    EXPECT_EQ(second.m_nUpgradeID, 150428);
    EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_NEWVERSION), 1);
}

TEST_F(LoginFixture, MissingKeyFileIsASecurityErrorAndSendsNothing)
{
    m_env.m_host.m_connect.secureConnection = true;
    m_env.m_host.m_connect.publicKeyName = QStringLiteral("nokey");
    CRequestSocket& s = m_env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(WaitMessage(WM_SLOT_SECURITYERROR));
    EXPECT_EQ(m_env.m_host.m_sink.Of(WM_SLOT_SECURITYERROR).front().text, QStringLiteral("Cannot load public key."));
    EXPECT_EQ(m_gateway.RequestCount(), 0);
    EXPECT_EQ(s.GetState(), SS_DISCONNECTED);
    EXPECT_EQ(s.m_bStarting.load(), 0);
}

TEST(LoginRules, BackOffAfterTheSeventhRefusalInARow)
{
    const std::pair<int, int> cases[] = {{1, 0}, {7, 0}, {8, 1}, {9, 2}, {10, 4}, {23, 32768}, {24, 65536}, {40, 65536}};
    for (const auto& [refusals, seconds] : cases)
        EXPECT_EQ(BackOffSeconds(refusals), seconds) << refusals;
}

TEST_F(LoginFixture, EighthRefusalWaitsByTheClockAndAnAcceptedLoginResetsTheCount)
{
    CRequestSocket& s = m_env.Slot(0);
    // Each refusal ends its worker; the user's next try starts another.
    auto previousEnded = [&] { return PumpUntil([&] { return !s.Worker() || s.Worker()->HasEnded(); }); };
    m_gateway.GetFaults().refuseLogins = 9;
    for (int n = 1; n <= 7; ++n) {
        ASSERT_TRUE(previousEnded());
        s.OpenSession(0);
        ASSERT_TRUE(WaitMessage(WM_SLOT_ACCESSDENIED, n)) << n;
    }
    EXPECT_TRUE(m_env.m_clock.WaitLimits().empty()) << "no delay for the first seven";

    for (const int64_t delay : {1000, 2000}) {
        ASSERT_TRUE(previousEnded());
        const size_t waits = m_env.m_clock.WaitLimits().size();
        const int denied = m_env.m_host.m_sink.Count(WM_SLOT_ACCESSDENIED);
        s.OpenSession(0);
        ASSERT_TRUE(m_env.m_clock.AwaitWaitsBegun(waits + 1));
        EXPECT_EQ(m_env.m_clock.WaitLimits().back(), delay);
        PumpEvents();
        EXPECT_EQ(m_env.m_host.m_sink.Count(WM_SLOT_ACCESSDENIED), denied) << "reported after the delay";
        m_env.m_clock.Advance(delay);
        ASSERT_TRUE(WaitMessage(WM_SLOT_ACCESSDENIED, denied + 1));
    }
    EXPECT_EQ(s.m_nRefusals, 9);

    ASSERT_TRUE(previousEnded());
    s.OpenSession(0);
    ASSERT_TRUE(WaitState(s, SS_READY));
    EXPECT_EQ(s.m_nRefusals, 0);
}

// A gateway whose broker-server description has no PING: the worker never
// sends a keep-alive, however long it waits.
TEST(KeepAlive, NoKeepAliveWithoutThePingTransaction)
{
    CSessionEnvironment env;
    testkit::IfaceDescription description;
    description.name = QStringLiteral("CLIENT");
    testkit::TableDescription table;
    // A table that no standard entry opens: the slot polls nothing.
    table.name = QStringLiteral("USERS");
    table.output = {testkit::F("TIME", 6, 0)};
    description.tables.push_back(table);
    const QByteArray iface = testkit::WriteIfaceDescription(description);

    auto reply = [](uint16_t code, int64_t result, const QString& text, const QByteArray& data) {
        gateway::Reply r;
        r.code = code;
        r.result = result;
        r.text = text;
        r.sessionId = 7;
        r.data = data;
        return gateway::EncodeReply(r, {});
    };
    CScriptedPeer peer({
        PeerStep{reply(1, 0, QStringLiteral("SessionID:7\nClientID:1\nTerminalID:3\nRefreshDelay:0\n"), {})},
        PeerStep{reply(0x1000, 5, QString(), {})},
        PeerStep{reply(0x1001, 0, QString(), iface)},
        PeerStep{reply(0x1501, 0, QString(), iface)},
    });
    env.m_host.m_connect.login = QStringLiteral("demo");
    env.m_host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
    env.m_host.m_connect.port = QStringLiteral("7800");
    CRequestSocket& s = env.Slot(0);
    s.OpenSession(0);
    ASSERT_TRUE(env.DriveUntil([&] { return s.m_bConnected.load() == 1; }));
    for (int second = 0; second < 65; ++second)
        ASSERT_TRUE(env.Step(1000)) << second;
    EXPECT_EQ(peer.Requests().size(), 4);
    EXPECT_EQ(s.GetState(), SS_READY);
}

// A new session reads the broker server's description again while the
// trader may be sending an order on the user interface thread, which reads
// that description (the orders table's key fields) through the replica bound
// to it. The worker must never delete the description under that thread:
// it reads the new one aside and the user interface thread swaps it in,
// unbinding what was bound to the old one.
class DescriptionReload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        HashString(QStringLiteral("demo"), m_s.m_passwordDigest);
        m_client.SetSession(&m_s);
        m_client.SetFailurePause(0);
        ASSERT_EQ(m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()), 7800, QStringLiteral("demo"),
                                   QStringLiteral("demo"), 0, 0, QString()),
                  0);
        ASSERT_EQ(m_client.Login(), 0);
        ASSERT_EQ(m_client.MteConnect(), 1);
        // On this (the user interface) thread the description is taken at once.
        ASSERT_EQ(m_client.LoadClientStructure(), 1);
        ASSERT_TRUE(BindReplica(m_s.m_ORDERS, m_s.m_brokerIface, QStringLiteral("ORDERS")));
    }

    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(0);
    CGatewayClient m_client;
    CLocalGateway m_gateway;
};

TEST_F(DescriptionReload, TheUiThreadKeepsReadingTheOldDescriptionUntilItSwapsInTheNewOne)
{
    const CMicexMessage* old = m_s.m_brokerIface.FindTable(QStringLiteral("ORDERS"));
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(m_s.m_ORDERS.m_pTable, old);
    const qsizetype oldFields = old->GetOutFields().GetCount();
    ASSERT_GT(oldFields, 0);

    // The worker of a new session loads the description again.
    std::atomic<int> loaded{-1};
    const int requestsBefore = m_gateway.RequestCount();
    std::thread worker([&] { loaded = m_client.LoadClientStructure(); });

    // Meanwhile this thread handles no event (an order dialog's OK runs to
    // its end): whatever the worker does, the description it reads stays.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2000 && (m_gateway.RequestCount() <= requestsBefore || waited.elapsed() < 300)
           && loaded.load() < 0)
        QThread::msleep(5);
    ASSERT_GT(m_gateway.RequestCount(), requestsBefore) << "the worker asked for the description again";
    EXPECT_EQ(m_s.m_brokerIface.FindTable(QStringLiteral("ORDERS")), old);
    EXPECT_EQ(old->GetOutFields().GetCount(), oldFields) << "read while the worker loaded";
    EXPECT_EQ(m_s.m_ORDERS.m_pTable, old);
    CLOrder order;
    order.OrderClass = QStringLiteral("N");
    order.ORDERNO = 41;
    order.SECCODE = QStringLiteral("BRVK");
    EXPECT_EQ(m_s.AddOwnOrder(&order, QString()), 1) << "an own order entered through the bound replica";

    // Once this thread handles events again, the new description takes the
    // old one's place; the replica bound to the old one waits for its table
    // to open again, and an order entered meanwhile is refused, not keyed
    // by a deleted description.
    ASSERT_TRUE(PumpUntil([&] { return loaded.load() >= 0; }));
    worker.join();
    EXPECT_EQ(loaded.load(), 1);
    const CMicexMessage* fresh = m_s.m_brokerIface.FindTable(QStringLiteral("ORDERS"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->GetOutFields().GetCount(), oldFields);
    EXPECT_EQ(m_s.m_ORDERS.m_pTable, nullptr);
    order.ORDERNO = 42;
    EXPECT_EQ(m_s.AddOwnOrder(&order, QString()), 0);
    EXPECT_NE(m_s.m_brokerIface.FindTransaction(QStringLiteral("PING")), nullptr);
}

} // namespace
