#pragma once
// A terminal's side of the wire for the gateway suites: a gateway started on
// an ephemeral loopback port, a wire client logged in as demo with both
// interface descriptions loaded, and the table and transaction requests the
// session sends, built the way it builds them.
#include "core/iface/MicexIface.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "tables/TableList.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace gwtest {

struct Block {
    int32_t reference = 0;
    uint32_t countWord = 0;
    std::vector<QByteArray> records;   // whole-row records
    QByteArray bytes;                  // the block as sent
};

// Splits reply data into blocks; a refresh reply starts with a block count.
std::vector<Block> ParseBlocks(const QByteArray& data, bool counted);

// A replica bound the way the session binds one (broker-server description,
// binary values), which deletes its rows.
struct Replica : CTableList {
    Replica(const CMicexIface& iface, const QString& table);
    ~Replica() override { RemoveAllRows(); }
    // Applies one block; false with the table error when it is refused.
    bool Apply(const QByteArray& block);
};

class WireFixture : public ::testing::Test {
protected:
    explicit WireFixture(gateway::Scenario scenario = gateway::Scenario()) : m_gateway(std::move(scenario)) {}
    void SetUp() override;

    void Login(const QString& login = QStringLiteral("demo"), const QString& password = QStringLiteral("demo"));
    CRequest Request(uint16_t code);
    // Opens a table with the given reference; the result and the reply data.
    int64_t Open(const QString& name, const QString& params, int32_t reference, QByteArray& data);
    CReply Refresh(const std::vector<int>& handles);
    // A transaction as the session sends it; the result.
    int64_t Transact(const QString& name, const QString& params, CReply& reply);
    // The parameter text of a transaction of one description from field
    // values by name (texts left-aligned, numbers right-aligned).
    QString Params(const CMicexIface& iface, const QString& transaction, const std::map<QString, QString>& values);
    QString ExchangeParams(const QString& transaction, const std::map<QString, QString>& values)
    { return Params(m_exchange, transaction, values); }
    QString BrokerParams(const QString& transaction, const std::map<QString, QString>& values)
    { return Params(m_broker, transaction, values); }

    gateway::CLocalGateway m_gateway;
    CRequestSocket m_session;
    CGatewayClient m_client;
    CMicexIface m_exchange;
    CMicexIface m_broker;
};

} // namespace gwtest
