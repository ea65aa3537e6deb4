// Scenario files: what they may say, what a bad one is told, and a gateway
// that runs one.
#include "session/WireFormat.h"
#include "support/WireFixture.h"
#include "tools/gateway/Market.h"
#include "tools/gateway/Scenario.h"

#include <gtest/gtest.h>

namespace {

TEST(GatewayScenario, BadFilesAreRefusedWithTheReason)
{
    struct Case {
        const char* json;
        const char* says;
    };
    const Case cases[] = {
        {"[1, 2]", "top level"},
        {"{\"seed\": 1,}", "offset"},
        {"{\"sede\": 1}", "unknown key \"sede\""},
        {"{\"seed\": \"one\"}", "\"seed\" must be a number"},
        {"{\"speed\": -1}", "\"speed\""},
        {"{\"date\": \"15.03.2024\"}", "YYYY-MM-DD"},
        {"{\"boards\": [{\"id\": \"TOOLONG\"}]}", "boards[0]"},
        {"{\"securities\": [{\"board\": \"TQBR\"}]}", "securities[0]"},
        {"{\"securities\": [{\"board\": \"TQBR\", \"code\": \"X\", \"price\": 0}]}", "\"price\""},
        {"{\"users\": [{\"password\": \"x\"}]}", "\"login\" is required"},
        {"{\"users\": [{\"login\": \"a\", \"holdings\": {\"BRVK\": \"many\"}}]}", "holding \"BRVK\""},
        {"{\"login\": {\"OrdersOffset\": [1]}}", "\"login\".\"OrdersOffset\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        gateway::Scenario s;
        QString error;
        EXPECT_FALSE(gateway::ParseScenario(QByteArray(c.json), s, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(GatewayScenario, TheDemoWritesAndReadsBackUnchanged)
{
    const gateway::Scenario demo = gateway::Scenario::Demo();
    const QByteArray json = gateway::ScenarioToJson(demo);
    gateway::Scenario read;
    QString error;
    ASSERT_TRUE(gateway::ParseScenario(json, read, error)) << error.toStdString();
    EXPECT_EQ(gateway::ScenarioToJson(read), json);
    EXPECT_EQ(read.users.size(), demo.users.size());
    EXPECT_EQ(read.users[0].money, demo.users[0].money);
    EXPECT_EQ(read.speed, demo.speed);
}

class ScenarioFixture : public gwtest::WireFixture {
protected:
    static gateway::Scenario Small()
    {
        gateway::Scenario s;
        QString error;
        const bool ok = gateway::ParseScenario(R"({
            "seed": 42, "date": "2024-03-15",
            "login": { "OrdersOffset": "7000000", "PrecisePositions": "1" },
            "resources": { "Feedback": "http://127.0.0.1:9/feedback" },
            "boards": [ { "id": "MAIN", "name": "Main board", "market": "FOND" } ],
            "securities": [ { "board": "MAIN", "code": "ALFA", "name": "Alfa Works", "price": 12.5, "lot": 100 },
                            { "board": "MAIN", "code": "BETA", "price": 3.25, "decimals": 3, "step": 0.005 } ],
            "indexes": [ { "code": "TWO", "name": "Both", "members": ["ALFA", "BETA"] } ],
            "users": [ { "login": "demo", "password": "demo", "money": 5000.00, "holdings": { "ALFA": 2 } } ] })",
                                               s, error);
        EXPECT_TRUE(ok) << error.toStdString();
        return s;
    }
    ScenarioFixture() : WireFixture(Small()) {}
};

TEST_F(ScenarioFixture, TheGatewayServesTheScenariosMarketAndLoginKeys)
{
    QStringList codes;
    for (const auto& row : m_gateway.Market().Rows(QStringLiteral("SECURITIES")))
        codes.append(row.value(QStringLiteral("SECCODE")));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ALFA"), QStringLiteral("BETA")}));
    const auto positions = m_gateway.Market().Rows(QStringLiteral("POSITIONS"));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].value(QStringLiteral("OPENBAL")), QStringLiteral("500000"));
    const auto holdings = m_gateway.Market().Rows(QStringLiteral("FIRM_HOLDING_TOTAL"));
    ASSERT_EQ(holdings.size(), 1);
    EXPECT_EQ(holdings[0].value(QStringLiteral("CURENTPOS")), QStringLiteral("200")) << "two lots of 100";

    CRequest login(m_client);
    login.m_nCode = Wire::kLogin;
    login.m_sLogin = QStringLiteral("demo");
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    CReply reply;
    ASSERT_EQ(m_client.Execute(login, reply), 0);
    EXPECT_EQ(reply.GetHeader(QStringLiteral("OrdersOffset")), QStringLiteral("7000000"));
    EXPECT_EQ(reply.GetHeader(QStringLiteral("PrecisePositions")), QStringLiteral("1"));
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Feedback")), QStringLiteral("http://127.0.0.1:9/feedback"));
    EXPECT_FALSE(reply.GetHeader(QStringLiteral("HomePage")).isEmpty()) << "the other addresses keep their defaults";
    EXPECT_EQ(reply.GetHeader(QStringLiteral("DefTrdAccID")), QStringLiteral("L01-00000F00"));
}

} // namespace
