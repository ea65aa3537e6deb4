// A terminal process on a private bus through faults a client must not be
// left guessing about: the gateway killed and started again on its port (a
// new gateway session), after which a table only the client opened is
// replicated again; and SIGTERM, which ends the terminal the way closing its
// window does. Each test runs a terminal and a gateway of its own; the
// gateway's market moves only when the test steps it.
#include "BusFixture.h"

#include "automation/dbus/factoryproxy.h"
#include "automation/dbus/slotfaceproxy.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QMap>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>

using namespace bus;

namespace {

const QStringList kTableSignals = {QStringLiteral("Synchronized"), QStringLiteral("TableOpened"),
                                   QStringLiteral("TableClosed"),  QStringLiteral("ClearTable"),
                                   QStringLiteral("AddRow"),       QStringLiteral("UpdateRow"),
                                   QStringLiteral("DeleteRow"),    QStringLiteral("ReplEnd")};

gateway::Scenario StillMarket()
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.speed = 0;
    scenario.stepsPerRefresh = 0;
    return scenario;
}

// The client's copy of one table, kept from its events: row id to the
// values of the fields it asked for.
QMap<int, QVariantList> CopyOf(const Recorder& events, int tableId)
{
    QMap<int, QVariantList> rows;
    for (const Signal& s : events.seen) {
        if (s.args.size() < 3 || s.args[2].toInt() != tableId)
            continue;
        if (s.name == QLatin1String("ClearTable"))
            rows.clear();
        else if (s.name == QLatin1String("AddRow") || s.name == QLatin1String("UpdateRow"))
            rows.insert(s.args[3].toInt(), Items(s.args[4]));
        else if (s.name == QLatin1String("DeleteRow"))
            rows.remove(s.args[3].toInt());
    }
    return rows;
}

QList<qlonglong> TradeNumbers(const QMap<int, QVariantList>& copy)
{
    QList<qlonglong> numbers;
    for (const QVariantList& row : copy)
        numbers.append(Plain(row.value(0)).toLongLong());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class TerminalFaults : public testing::Test {
protected:
    void SetUp() override
    {
        m_gateway = std::make_unique<gateway::CLocalGateway>(StillMarket());
        QString error;
        ASSERT_TRUE(m_gateway->Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        WriteProfile(m_gateway->Port());
        ASSERT_TRUE(m_terminal.Start()) << "the terminal did not take the name";
        QDBusPendingReply<QDBusObjectPath> created = m_factory.CreateObject(QStringLiteral("Vormlink.SlotFace.1"));
        ASSERT_TRUE(Done(created));
        m_facePath = created.value().path();
        m_events.Listen(m_facePath, QStringLiteral("org.vormlink.Terminal.SlotFace"), kTableSignals);
        m_face = std::make_unique<VlSlotFaceProxy>(kService, m_facePath, Bus());
        m_face->setTimeout(30000);
        // Slot 0 opened and connected by this client.
        ASSERT_TRUE(Done(m_face->Open(0)));
        QDBusPendingReply<QString, int> connect =
            m_face->Connect(0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
        ASSERT_TRUE(Done(connect));
        ASSERT_EQ(connect.argumentAt<1>(), 0) << connect.argumentAt<0>().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return m_events.Count(QStringLiteral("Synchronized")) == 1; }));
        ASSERT_TRUE(WaitUntilConnected(m_facePath, 0));
    }

    VlFactoryProxy m_factory{kService, kRoot, Bus()};
    std::unique_ptr<gateway::CLocalGateway> m_gateway;
    Terminal m_terminal;
    QString m_facePath;
    std::unique_ptr<VlSlotFaceProxy> m_face;
    Recorder m_events;
};

TEST_F(TerminalFaults, AClientsTableIsReplicatedAgainAfterTheGatewayRestarts)
{
    QDBusPendingReply<int> opened =
        m_face->OpenTable2(0, QStringLiteral("ALL_TRADES"), QString(), QStringLiteral("TradeNo"), 0);
    ASSERT_TRUE(Done(opened));
    const int table = opened.value();
    ASSERT_GT(table, 0);
    m_gateway->Market().Step(40);
    ASSERT_TRUE(WaitUntil([&] { return TradeNumbers(CopyOf(m_events, table)) == MarketTradeNumbers(*m_gateway); }))
        << CopyOf(m_events, table).size() << " rows of " << MarketTradeNumbers(*m_gateway).size();

    // Killed and started again on its port: a new gateway session, a market
    // that starts over.
    const int port = m_gateway->Port();
    m_gateway.reset();
    const size_t seen = m_events.seen.size();
    m_gateway = std::make_unique<gateway::CLocalGateway>(StillMarket());
    QString error;
    ASSERT_TRUE(m_gateway->Start(port, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return m_events.Count(QStringLiteral("Synchronized")) == 2; }))
        << "the slot started a new session";
    m_gateway->Market().Step(25);

    auto tableClosed = [&] {
        for (size_t i = seen; i < m_events.seen.size(); ++i)
            if (m_events.seen[i].name == QLatin1String("TableClosed"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(
        [&] { return tableClosed() || TradeNumbers(CopyOf(m_events, table)) == MarketTradeNumbers(*m_gateway); }))
        << CopyOf(m_events, table).size() << " rows of " << MarketTradeNumbers(*m_gateway).size();
    ASSERT_FALSE(tableClosed()) << "the table stays served";
    // It came again as a table just opened, and it keeps growing.
    QStringList after;
    for (size_t i = seen; i < m_events.seen.size(); ++i)
        if (m_events.seen[i].args.value(2).toInt() == table)
            after.append(m_events.seen[i].name);
    EXPECT_TRUE(after.contains(QStringLiteral("TableOpened")));
    EXPECT_TRUE(after.contains(QStringLiteral("ClearTable")));
    const int rows = int(CopyOf(m_events, table).size());
    m_gateway->Market().Step(25);
    ASSERT_TRUE(WaitUntil([&] { return TradeNumbers(CopyOf(m_events, table)) == MarketTradeNumbers(*m_gateway); }));
    EXPECT_GT(int(CopyOf(m_events, table).size()), rows);
}

TEST_F(TerminalFaults, SigtermEndsTheTerminalAsClosingItsWindowDoes)
{
    QSettings before(ProfilePath(), QSettings::IniFormat);
    ASSERT_FALSE(before.contains(QStringLiteral("Initialization/WP"))) << "the placement is written at the exit only";

    ASSERT_EQ(::kill(pid_t(m_terminal.Process()->processId()), SIGTERM), 0);
    ASSERT_TRUE(m_terminal.Process()->waitForFinished(testwait::kHangMs));
    EXPECT_EQ(m_terminal.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_terminal.Process()->exitCode(), 0);
    QSettings after(ProfilePath(), QSettings::IniFormat);
    EXPECT_TRUE(after.contains(QStringLiteral("Initialization/WP")));
    EXPECT_TRUE(after.contains(QStringLiteral("Initialization/x0")));
    EXPECT_EQ(m_gateway->LogLines().filter(QStringLiteral("Session of terminal")).size(), 1)
        << m_gateway->LogLines().join(QLatin1Char('\n')).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
