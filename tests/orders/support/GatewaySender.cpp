/*
 * Opens a session with a local gateway in the constructor and then sends transactions over it. The
 * constructor takes three steps in order: connect to loopback on the gateway's port, log in, then
 * open the exchange connection. The ids and the connection number from the replies are stored in
 * the client for later requests. The connected flag is set after the last step, so an early return
 * leaves it false.
 */
#include "support/GatewaySender.h"

#include "core/Cp1251.h"
#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"

namespace orderfixture {

GatewaySender::GatewaySender(gateway::CLocalGateway& gateway)
{
    m_client.SetSession(&m_session);
    m_client.SetFailurePause(0);
    if (m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(gateway.Port()), 7800, QStringLiteral("demo"), QString(), 0,
                         0, QString())
        != 0)
        return;
    CRequest login(m_client);
    login.m_nCode = Wire::kLogin;
    login.m_sLogin = QStringLiteral("demo");
    // The password goes out as the upper-case hex text of its digest, not as plain text.
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    CReply reply;
    if (m_client.Execute(login, reply) != 0 || reply.m_nCode != Wire::kLoginAccepted)
        return;
    m_client.m_nClientID = reply.GetHeader(QStringLiteral("ClientID")).toInt();
    m_client.m_nTerminalID = reply.GetHeader(QStringLiteral("TerminalID")).toInt();
    m_client.m_nLoginSessionID = m_client.m_nSessionID = reply.m_nSessionID;
    CRequest connect(m_client);
    connect.m_nCode = Wire::kMteConnect;
    if (m_client.Execute(connect, reply) != 0 || reply.m_nResult <= 0)
        return;
    // A positive result is the connection number itself, so zero and negative results count as
    // failure.
    m_client.m_nConnection = int(reply.m_nResult);
    m_bConnected = true;
}

int64_t GatewaySender::ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                                          QString& numbers)
{
    CRequest request(m_session);
    request.m_nCode = Wire::kTransaction;
    request.m_nConnection = -1;
    request.m_sName = name;
    request.m_sParams = params;
    request.AddHeader(QStringLiteral("MarketID"), QStringLiteral("MICEX"));
    CReply reply;
    // Without a reply there is no body or header to read, so the caller gets -99 and a fixed text,
    // and numbers stays as it was passed in.
    if (m_client.Execute(request, reply) != 0) {
        replyText = QStringLiteral("No reply");
        return -99;
    }
    const QByteArray text = reply.m_data.ToByteArray();
    replyText = Cp1251ToString(text.constData(), text.size());
    numbers = reply.GetHeader(QStringLiteral("Numbers"));
    return reply.m_nResult;
}

void GatewaySender::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    (void)numbers;
    ownOrders.push_back(order);
}

} // namespace orderfixture
