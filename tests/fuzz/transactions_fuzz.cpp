// Transaction replies as a slot reads them: the wire client receives the
// reply, the session takes its result, the text shown for it and the
// "Numbers" header, and enters the user's own orders that the numbers name
// into the ORDERS or STOPORDERS replica.
//
// Input: a byte choosing the order sent (its class and whether it carries a
// number of its own), then replies, each a chunk received over its own
// connection by one client. Beyond the sanitizers: the result is the
// reply's, its text never longer than the reply's message allows, and every
// own order entered is a visible row with a positive number, entered once.
#include "support/FuzzInput.h"
#include "support/PeerReply.h"

#include "core/iface/MicexIface.h"
#include "session/GatewayClient.h"
#include "session/Request.h"
#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tools/gateway/Catalog.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>
#include <set>

namespace {

const CMicexIface& Broker()
{
    static const CMicexIface* iface = [] {
        auto* loaded = new CMicexIface;
        const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(gateway::Iface::Broker));
        loaded->Load(bytes.constData(), bytes.constData() + bytes.size());
        return loaded;
    }();
    return *iface;
}

void Bind(CTableBase& replica, const char* name)
{
    const CMicexMessage* table = Broker().FindTable(QString::fromLatin1(name));
    if (!table)
        std::abort();
    replica.m_pIface = &Broker();
    replica.m_pTable = table;
    replica.m_nTableCode = table->m_nTableCode;
    replica.m_strTableName = QString::fromLatin1(name);
}

// The own orders of a replica are visible, numbered and entered once each.
void CheckOwnOrders(CTableBase& replica)
{
    std::set<int64_t> numbers;
    for (CItem* row : replica) {
        const auto* order = dynamic_cast<const CLOrder*>(row);
        FUZZ_CHECK(order && order->ORDERNO > 0 && order->IsVisible());
        FUZZ_CHECK(numbers.insert(order->ORDERNO).second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t choice = in.Byte();
    CLOrder order;
    order.OrderClass = (choice & 1) ? QStringLiteral("S") : QStringLiteral("N");
    if (choice & 2)
        order.OrderClass = QStringLiteral("A");  // a deal: no own order
    order.ORDERNO = (choice & 4) ? 77 : 0;
    order.SECBOARD = QStringLiteral("TQBR");
    order.SECCODE = QStringLiteral("SBER");
    order.BUYSELL = QStringLiteral("B");
    order.QUANTITY = 10;

    CRequestSocket session;
    Bind(session.m_ORDERS, "ORDERS");
    Bind(session.m_STOPORDERS, "STOPORDERS");
    CGatewayClient client;
    client.SetFailurePause(0);
    while (!in.Empty()) {
        const QByteArray message = in.Chunk();
        if (!fuzz::ServeReply(client, message))
            break;
        CReply reply;
        if (!client.ReceiveReply(reply))
            continue;
        QString text;
        QString numbers = QStringLiteral("untouched");
        const int64_t result = ReadTransactionReply(reply, text, numbers);
        FUZZ_CHECK(result == reply.m_nResult);
        FUZZ_CHECK(numbers == reply.GetHeader(QStringLiteral("Numbers")));
        FUZZ_CHECK(text.size() <= 1023 || text.startsWith(QLatin1String("MTE Error")));
        (void)session.AddOwnOrder(&order, numbers);
        CheckOwnOrders(session.m_ORDERS);
        CheckOwnOrders(session.m_STOPORDERS);
    }
    session.m_ORDERS.RemoveAllRows();
    session.m_STOPORDERS.RemoveAllRows();
    return 0;
}
