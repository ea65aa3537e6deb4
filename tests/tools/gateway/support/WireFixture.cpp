/*
 * Brings a client to the state of a working session and gives the suites the requests to go on
 * from there. SetUp starts the gateway, connects, logs in, opens the exchange connection and loads
 * both interface descriptions, in that order, since later requests carry the ids that earlier
 * replies returned. Those ids live in the shared client, from which Open and Refresh work, while
 * Transact builds its request on a separate socket object. Table data from the replies can then be
 * cut into blocks and applied to a replica.
 */
#include "support/WireFixture.h"

#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/testkit/TransactionText.h"

namespace gwtest {

// Data that ends early or holds an unexpected record gives an empty result, dropping blocks
// already read, so callers should check the number of blocks before indexing. Empty data gives the
// same without an error.
std::vector<Block> ParseBlocks(const QByteArray& data, bool counted)
{
    std::vector<Block> blocks;
    if (data.isEmpty())
        return blocks;
    Wire::CCursor in(data.constData(), data.constData() + data.size());
    int32_t count = 1;
    if (counted && !in.ReadInt32(count))
        return blocks;
    for (int b = 0; b < count; ++b) {
        Block block;
        // The cursor only tells how much is left, so the position is the size less that. The
        // block's raw bytes are cut out by it further down.
        const qsizetype start = data.size() - in.Left();
        int32_t word;
        if (!in.ReadInt32(block.reference) || !in.ReadInt32(word))
            return {};
        block.countWord = uint32_t(word);
        // The low 30 bits count the records. The top two are masked off here but stay in countWord
        // for tests to inspect: 0x80000002 means two records.
        for (uint32_t r = 0; r < (block.countWord & 0x3FFFFFFFu); ++r) {
            uint8_t fields;
            int32_t length;
            // A field count of zero marks a whole row, the one form taken here. The length is
            // checked for a negative value before it sizes the buffer.
            if (!in.ReadBytes(&fields, 1) || fields != 0 || !in.ReadInt32(length) || length < 0)
                return {};
            QByteArray record(length, '\0');
            if (!in.ReadBytes(record.data(), length))
                return {};
            block.records.push_back(record);
        }
        block.bytes = data.mid(start, data.size() - in.Left() - start);
        blocks.push_back(block);
    }
    EXPECT_EQ(in.Left(), 0);
    return blocks;
}

Replica::Replica(const CMicexIface& iface, const QString& table)
{
    // Only pointers into the description are kept, so it must outlive the replica.
    m_pIface = &iface;
    m_pTable = iface.FindTable(table);
    if (m_pTable) {
        m_nTableCode = m_pTable->m_nTableCode;
        m_bPositional = m_pTable->m_bAttribute1;
        m_bClearAllowed = m_pTable->m_bAttribute2;
    }
    m_nIfaceMode = 2;
}

bool Replica::Apply(const QByteArray& block)
{
    const char* cursor = block.constData();
    // Success takes both a result of 1 from the parser and no error left on the table.
    return ParseData(cursor, block.constData() + block.size(), 0) == 1 && m_nError == kTableErrorNone;
}

void WireFixture::SetUp()
{
    // Port 0 lets the system choose a free one, which is read back through Port for the
    // connection.
    ASSERT_TRUE(m_gateway.Start(0));
    m_client.SetSession(&m_session);
    m_client.SetFailurePause(0);
    ASSERT_EQ(m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()), 7800, QStringLiteral("demo"),
                               QString(), 0, 0, QString()),
              0);
    Login();
    CReply reply;
    ASSERT_EQ(m_client.Execute(Request(Wire::kMteConnect), reply), 0);
    // Open copies this id into its requests, so it has to be set before a table is opened.
    m_client.m_nConnection = int(reply.m_nResult);
    ASSERT_GT(m_client.m_nConnection, 0);
    ASSERT_EQ(m_client.Execute(Request(Wire::kMteStructure), reply), 0);
    m_exchange.Load(reply.m_data.GetData(), reply.m_data.GetData() + reply.m_data.GetSize());
    ASSERT_EQ(m_client.Execute(Request(Wire::kCliStructure), reply), 0);
    m_broker.Load(reply.m_data.GetData(), reply.m_data.GetData() + reply.m_data.GetSize());
}

void WireFixture::Login(const QString& login, const QString& password)
{
    CRequest request(m_client);
    request.m_nCode = Wire::kLogin;
    request.m_sLogin = login;
    request.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(password));
    CReply reply;
    ASSERT_EQ(m_client.Execute(request, reply), 0);
    ASSERT_EQ(reply.m_nCode, Wire::kLoginAccepted);
    m_client.m_nClientID = reply.GetHeader(QStringLiteral("ClientID")).toInt();
    m_client.m_nTerminalID = reply.GetHeader(QStringLiteral("TerminalID")).toInt();
    m_client.m_nLoginSessionID = m_client.m_nSessionID = reply.m_nSessionID;
    // Compression is switched on only after the login is accepted, so the first login goes out
    // before these settings apply.
    m_client.m_bCompressedReplies = 1;
    m_client.m_bCompressedRequests = 1;
}

CRequest WireFixture::Request(uint16_t code)
{
    CRequest request(m_client);
    request.m_nCode = code;
    return request;
}

int64_t WireFixture::Open(const QString& name, const QString& params, int32_t reference, QByteArray& data)
{
    CRequest request = Request(Wire::kOpenTable3);
    request.m_nConnection = m_client.m_nConnection;
    // The caller's reference travels in the request's terminal id field.
    request.m_nTerminalID = reference;
    request.m_nCapabilities = 0x197B0C;
    request.m_sName = name;
    request.m_sParams = params;
    CReply reply;
    EXPECT_EQ(m_client.Execute(request, reply), 0);
    data = reply.m_data.ToByteArray();
    return reply.m_nResult;
}

CReply WireFixture::Refresh(const std::vector<int>& handles)
{
    // This is the client's own long-lived request, so the block must be emptied first or the
    // handles of the previous refresh would be sent again.
    CRequest& request = *m_client.m_pTableRequest;
    request.m_nFlags = Wire::kTableListRequest | Wire::kFlagCompressedReply | Wire::kFlagCompressedRequest;
    request.m_nCode = Wire::kRefreshTables3;
    request.m_tableBlock.RemoveAll();
    // The count is one byte, which limits a refresh to 255 handles.
    request.m_tableBlock.AddByte(uint8_t(handles.size()));
    for (int h : handles) {
        request.m_tableBlock.AddInt(h);
        request.m_tableBlock.AddInt(0x1234);
    }
    CReply reply;
    EXPECT_EQ(m_client.Execute(request, reply), 0);
    return reply;
}

int64_t WireFixture::Transact(const QString& name, const QString& params, CReply& reply)
{
    CRequestSocket session;
    CRequest request(session);
    request.m_nCode = Wire::kTransaction;
    request.m_nConnection = -1;
    request.m_sName = name;
    request.m_sParams = params;
    request.AddHeader(QStringLiteral("MarketID"), QStringLiteral("MICEX"));
    request.AddHeaderInt(QStringLiteral("X"), 1);
    EXPECT_EQ(m_client.Execute(request, reply), 0);
    return reply.m_nResult;
}

QString WireFixture::Params(const CMicexIface& iface, const QString& transaction, const std::map<QString, QString>& values)
{
    EXPECT_NE(iface.FindTransaction(transaction), nullptr) << transaction.toStdString();
    return testkit::TransactionParams(iface, transaction, values);
}

} // namespace gwtest
