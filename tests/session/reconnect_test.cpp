// Continuing a session on a new connection: the form the login allows
// (re-enter 6 with a system key, 13 where the gateway offers the second
// form, else 5, which gets no reply), the new-session answer 116, and a
// gateway that answers a 5 anyway: the stray reply is taken for what it is,
// the connection is closed and a fresh reconnect leaves the stream in step.
// The form is chosen by what the worker's client learned at login, not by
// the slot's copy, which the user interface thread writes.
#include "support/SessionHarness.h"

#include "session/GatewayClient.h"
#include "session/PasswordDigest.h"
#include "session/WireFormat.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

namespace {

using gateway::CLocalGateway;

class Reconnects : public ::testing::Test {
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
        ASSERT_EQ(m_client.m_login.m_nReconnect2Support, 1) << "the local gateway offers the second form";
        // The slot learns it when its thread handles the worker's message.
        ASSERT_TRUE(PumpUntil([this] { return m_s.m_nReconnect2Support == 1; }));
    }

    // The connection is lost; the client reconnects on a new socket.
    int ReconnectAfterDrop()
    {
        m_client.Socket().Close();
        if (m_client.OpenSocket() != 0)
            return -1000;
        return m_client.Reconnect();
    }
    // The code of the request the gateway received last, once it has it.
    uint16_t LastCode(int requestsBefore)
    {
        PumpUntil([&] { return m_gateway.RequestCount() > requestsBefore; });
        return m_gateway.LastRequest().code;
    }
    int Ping()
    {
        CRequest request(m_client);
        request.m_nCode = Wire::kTransaction;
        request.m_sName = QStringLiteral("PING");
        CReply reply;
        return m_client.Execute(request, reply);
    }

    CSessionEnvironment m_env;
    CRequestSocket& m_s = m_env.Slot(0);
    CGatewayClient m_client;
    CLocalGateway m_gateway;
};

TEST_F(Reconnects, TheFormFollowsWhatTheLoginGranted)
{
    struct Case {
        const char* what;
        QString sysKey;
        int reconnect2;
        uint16_t code;
    } const cases[] = {
        {"first form", QString(), 0, Wire::kReconnect},
        {"second form", QString(), 1, Wire::kReconnect2},
        {"re-enter with a system key", QStringLiteral("30819F30"), 1, Wire::kReenter},
        {"re-enter, second form not offered", QStringLiteral("30819F30"), 0, Wire::kReenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_client.m_login.m_strSysPublicKey = c.sysKey;
        m_client.m_login.m_nReconnect2Support = c.reconnect2;
        const int before = m_gateway.RequestCount();
        EXPECT_EQ(ReconnectAfterDrop(), 0);
        EXPECT_EQ(LastCode(before), c.code);
        const gateway::Request sent = m_gateway.LastRequest();
        EXPECT_EQ(sent.terminalId, m_client.m_nTerminalID);
        EXPECT_EQ(sent.headers.value(QStringLiteral("Login")), QStringLiteral("demo"));
        EXPECT_TRUE(sent.login.isEmpty() && sent.password.isEmpty() && sent.keyBlock.isEmpty());
        EXPECT_EQ(sent.capabilities & 0x197A0E, 0x197A0E);
        EXPECT_EQ(Ping(), 0) << "the session goes on on the new connection";
    }
    EXPECT_EQ(m_gateway.LogLines().filter(QStringLiteral("resumed")).size(), 4);
}

TEST_F(Reconnects, ANewGatewaySessionAnswers116)
{
    m_gateway.ChangeSessionId();
    EXPECT_EQ(ReconnectAfterDrop(), Wire::kNewGatewaySession);
    // The first form reads nothing, so it cannot tell; the worker learns of
    // the new session from the next refresh reply.
    m_client.m_login.m_nReconnect2Support = 0;
    EXPECT_EQ(ReconnectAfterDrop(), 0);
}

TEST_F(Reconnects, AStrayAnswerToTheFirstFormLeadsToAFreshReconnect)
{
    m_client.m_login.m_nReconnect2Support = 0;
    m_gateway.GetFaults().answerReconnect5 = 1;
    EXPECT_EQ(ReconnectAfterDrop(), 0) << "sent, and no reply read";
    // The next request's read finds the reconnect's reply: a protocol
    // error, not the answer to this request.
    EXPECT_EQ(Ping(), -99);
    EXPECT_FALSE(m_client.Socket().IsOpen()) << "the connection out of step is closed";
    // Read alone, the stray reply is named; read with the ping's reply
    // behind it, the bytes past its end are.
    EXPECT_TRUE(m_client.LastError().contains(QStringLiteral("Reply 0x5 to request 0x1002"))
                || m_client.LastError().contains(QStringLiteral("Reply longer than announced")))
        << m_client.LastError().toStdString();
    // The worker's next pass reconnects; this time the stream stays in step.
    EXPECT_EQ(m_client.OpenSocket(), 0);
    EXPECT_EQ(m_client.Reconnect(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ping(), 0);
}

TEST_F(Reconnects, AFailedSendOrReceiveIsMinus99)
{
    m_client.Socket().Close();
    EXPECT_EQ(m_client.Reconnect(), -99) << "no connection to send on";
    ASSERT_EQ(m_client.OpenSocket(), 0);
    m_gateway.GetFaults().dropConnection = 1;
    EXPECT_EQ(m_client.Reconnect(), -99) << "the second form's reply never comes";
}

} // namespace
