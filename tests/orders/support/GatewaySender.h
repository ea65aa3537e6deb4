#pragma once
// A transaction sender that talks to a local gateway on loopback: logged in
// as demo, connected to the exchange, each transaction sent as the session
// sends it. What the gateway received is in its journal.
#include "orders/TransactionSeams.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tools/gateway/LocalGateway.h"

#include <vector>

namespace orderfixture {

class GatewaySender : public ITransactionSender {
public:
    explicit GatewaySender(gateway::CLocalGateway& gateway);
    // Whether the login and the exchange connection succeeded.
    bool Connected() const { return m_bConnected; }

    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                               QString& numbers) override;
    void AddOwnOrder(const CLOrder& order, const QString& numbers) override;

    std::vector<CLOrder> ownOrders;

private:
    CRequestSocket m_session;
    CGatewayClient m_client;
    bool m_bConnected = false;
};

} // namespace orderfixture
