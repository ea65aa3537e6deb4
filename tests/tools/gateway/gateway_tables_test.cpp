// The local gateway's tables, transactions, reconnection and password change,
// driven through the terminal's wire client.
#include "core/iface/MicexIface.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"
#include "tools/gateway/Market.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <map>
#include <set>

namespace {

struct Block {
    int32_t reference = 0;
    uint32_t countWord = 0;
    std::vector<QByteArray> records;   // whole-row records
};

// Splits reply data into blocks; a refresh reply starts with a block count.
std::vector<Block> ParseBlocks(const QByteArray& data, bool counted)
{
    std::vector<Block> blocks;
    Wire::CCursor in(data.constData(), data.constData() + data.size());
    int32_t count = 1;
    if (counted && !in.ReadInt32(count))
        return blocks;
    for (int b = 0; b < count; ++b) {
        Block block;
        int32_t word;
        if (!in.ReadInt32(block.reference) || !in.ReadInt32(word))
            return {};
        block.countWord = uint32_t(word);
        for (uint32_t r = 0; r < (block.countWord & 0x3FFFFFFFu); ++r) {
            uint8_t fields;
            int32_t length;
            if (!in.ReadBytes(&fields, 1) || fields != 0 || !in.ReadInt32(length))
                return {};
            QByteArray record(length, '\0');
            if (!in.ReadBytes(record.data(), length))
                return {};
            block.records.push_back(record);
        }
        blocks.push_back(block);
    }
    EXPECT_EQ(in.Left(), 0);
    return blocks;
}

class TablesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.Start(0));
        m_client.SetSession(&m_session);
        m_client.SetFailurePause(0);
        ASSERT_EQ(m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()), 7800, QStringLiteral("demo"),
                                   QString(), 0, 0, QString()),
                  0);
        Login();
        CReply reply;
        ASSERT_EQ(m_client.Execute(Request(Wire::kMteConnect), reply), 0);
        m_client.m_nConnection = int(reply.m_nResult);
        ASSERT_GT(m_client.m_nConnection, 0);
        ASSERT_EQ(m_client.Execute(Request(Wire::kCliStructure), reply), 0);
        m_iface.Load(reply.m_data.GetData(), reply.m_data.GetData() + reply.m_data.GetSize());
    }

    void Login(const QString& password = QStringLiteral("demo"))
    {
        CRequest request(m_client);
        request.m_nCode = Wire::kLogin;
        request.m_sLogin = QStringLiteral("demo");
        request.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(password));
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        ASSERT_EQ(reply.m_nCode, Wire::kLoginAccepted);
        m_client.m_nClientID = reply.GetHeader(QStringLiteral("ClientID")).toInt();
        m_client.m_nTerminalID = reply.GetHeader(QStringLiteral("TerminalID")).toInt();
        m_client.m_nLoginSessionID = m_client.m_nSessionID = reply.m_nSessionID;
        m_client.m_bCompressedReplies = 1;
        m_client.m_bCompressedRequests = 1;
    }

    CRequest Request(uint16_t code)
    {
        CRequest request(m_client);
        request.m_nCode = code;
        return request;
    }

    // Opens a table with the given reference; the result and the reply data.
    int64_t Open(const QString& name, const QString& params, int32_t reference, QByteArray& data)
    {
        CRequest request = Request(Wire::kOpenTable3);
        request.m_nConnection = m_client.m_nConnection;
        request.m_nTerminalID = reference;
        request.m_nCapabilities = 0x197B0C;
        request.m_sName = name;
        request.m_sParams = params;
        CReply reply;
        EXPECT_EQ(m_client.Execute(request, reply), 0);
        data = reply.m_data.ToByteArray();
        return reply.m_nResult;
    }

    CReply Refresh(const std::vector<int>& handles)
    {
        CRequest& request = *m_client.m_pTableRequest;
        request.m_nFlags = Wire::kTableListRequest | Wire::kFlagCompressedReply | Wire::kFlagCompressedRequest;
        request.m_nCode = Wire::kRefreshTables3;
        request.m_tableBlock.RemoveAll();
        request.m_tableBlock.AddByte(uint8_t(handles.size()));
        for (int h : handles) {
            request.m_tableBlock.AddInt(h);
            request.m_tableBlock.AddInt(0x1234);
        }
        CReply reply;
        EXPECT_EQ(m_client.Execute(request, reply), 0);
        return reply;
    }

    int64_t Transact(const QString& name, const QString& params, CReply& reply)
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

    // The parameter text of a transaction from field values by name.
    QString Params(const QString& transaction, const std::map<QString, QString>& values)
    {
        const CMicexMessage* t = m_iface.FindTransaction(transaction);
        EXPECT_NE(t, nullptr);
        QString text;
        for (qsizetype i = 0; t && i < t->GetInFields().GetCount(); ++i) {
            const CMicexField* f = t->GetInFields().GetAt(i);
            const auto it = values.find(f->m_strName);
            QString v = it == values.end() ? QString() : it->second;
            text += f->m_nType == 0 ? v.leftJustified(f->m_nSize, QLatin1Char(' '), true)
                                    : v.rightJustified(f->m_nSize, QLatin1Char(' '), true);
        }
        return text;
    }

    QString FieldText(const QString& table, const QByteArray& record, const char* field)
    {
        const CMicexField* f = m_iface.FindTable(table)->GetOutFields().Find(QString::fromLatin1(field));
        return QString::fromLatin1(record.mid(f->m_nOffset, f->m_nSize)).trimmed();
    }

    gateway::CLocalGateway m_gateway;
    CRequestSocket m_session;
    CGatewayClient m_client;
    CMicexIface m_iface;
};

TEST_F(TablesFixture, OpenedTableBlockStartsWithTheClientsReference)
{
    QByteArray data;
    const int64_t handle = Open(QStringLiteral("SECURITIES"), QStringLiteral("MICX    "), 4711, data);
    ASSERT_GT(handle, 0);
    const auto blocks = ParseBlocks(data, false);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].reference, 4711);
    EXPECT_GE(blocks[0].records.size(), 20u);
    EXPECT_EQ(blocks[0].records[0].size(), m_iface.FindTable(QStringLiteral("SECURITIES"))->GetOutFields().GetRecordSize());

    const int64_t book = Open(QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRGAZP        "), 12, data);
    ASSERT_GT(book, 0);
    EXPECT_NE(book, handle) << "every open gets its own handle";
    const auto bookBlocks = ParseBlocks(data, false);
    ASSERT_EQ(bookBlocks.size(), 1u);
    EXPECT_NE(bookBlocks[0].countWord & 0x80000000u, 0u) << "an order book replaces its rows";
}

TEST_F(TablesFixture, RefusedOpenCarriesANegativeResultAndText)
{
    struct Case {
        const char* what;
        QString name;
        QString params;
        int refuse;
    };
    const Case cases[] = {
        {"unknown table", QStringLiteral("NO_SUCH_TABLE"), QString(), 0},
        {"parameters of the wrong width", QStringLiteral("SECURITIES"), QStringLiteral("X"), 0},
        {"order book of no security", QStringLiteral("ORDERBOOK"), QStringLiteral("TQBRNONE        "), 0},
        {"refused by the scenario", QStringLiteral("BOARDS"), QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gateway.GetFaults().refuseOpens = c.refuse;
        QByteArray data;
        const int64_t result = Open(c.name, c.params, 1, data);
        EXPECT_LT(result, 0);
        EXPECT_NE(result, -99);
        EXPECT_FALSE(data.isEmpty());
    }
}

TEST_F(TablesFixture, RefreshCarriesOnlyRequestedTablesUnderTheLoginSession)
{
    QByteArray data;
    const int all = int(Open(QStringLiteral("ALL_TRADES"), QString(), 21, data));
    const int securities = int(Open(QStringLiteral("SECURITIES"), QString(), 22, data));
    const int boards = int(Open(QStringLiteral("BOARDS"), QString(), 23, data));
    ASSERT_GT(all, 0);
    ASSERT_GT(securities, 0);
    ASSERT_GT(boards, 0);
    std::set<int32_t> seen;
    for (int round = 0; round < 5; ++round) {
        const CReply reply = Refresh({all, securities});
        EXPECT_TRUE(reply.m_sText.isEmpty());
        EXPECT_EQ(reply.m_nSessionID, m_client.m_nLoginSessionID);
        for (const Block& b : ParseBlocks(reply.m_data.ToByteArray(), true))
            seen.insert(b.reference);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{21, 22})) << "the market moves, and only the listed tables answer";

    m_gateway.ChangeSessionId();
    EXPECT_NE(Refresh({all}).m_nSessionID, m_client.m_nLoginSessionID);
}

TEST_F(TablesFixture, ChainedRefreshAdvancesItsReference)
{
    QByteArray data;
    ASSERT_GT(Open(QStringLiteral("ALL_TRADES"), QString(), 5, data), 0);
    int previous = 0;
    for (int round = 0; round < 3; ++round) {
        CRequest& request = *m_client.m_pTableRequest;
        request.m_nFlags = Wire::kTableListRequest | Wire::kFlagCompressedReply;
        request.m_nCode = Wire::kChainedRefresh;
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        EXPECT_NE(reply.m_nUpdateRef, previous);
        previous = m_client.m_nUpdateRef = reply.m_nUpdateRef;
        for (const Block& b : ParseBlocks(reply.m_data.ToByteArray(), true))
            EXPECT_EQ(b.reference, 5);
    }
}

TEST_F(TablesFixture, CloseOneAndCloseListAreAnswered)
{
    QByteArray data;
    const int a = int(Open(QStringLiteral("BOARDS"), QString(), 1, data));
    const int b = int(Open(QStringLiteral("FIRMS"), QString(), 2, data));
    CRequest close = Request(Wire::kCloseTable3);
    close.m_nConnection = m_client.m_nConnection;
    close.m_nWord4 = a;
    CReply reply;
    ASSERT_EQ(m_client.Execute(close, reply), 0);
    EXPECT_EQ(reply.m_nResult, 0);

    for (const std::vector<int>& list : {std::vector<int>{b}, std::vector<int>{}}) {
        CRequest closeList(m_client);
        closeList.m_nFlags = Wire::kTableListRequest;
        closeList.m_nCode = Wire::kCloseTables3;
        closeList.m_tableBlock.AddByte(uint8_t(list.size()));
        for (int h : list)
            closeList.m_tableBlock.AddInt(h);
        ASSERT_EQ(m_client.Execute(closeList, reply), 0) << "a close list is answered, even an empty one";
    }
    EXPECT_TRUE(Refresh({a, b}).m_data.IsEmpty()) << "closed tables send nothing";
}

TEST_F(TablesFixture, OrdersRestMatchAndWithdraw)
{
    QByteArray data;
    const int orders = int(Open(QStringLiteral("ORDERS"), QString(), 40, data));
    const int trades = int(Open(QStringLiteral("TRADES"), QString(), 41, data));
    ASSERT_GT(orders, 0);
    ASSERT_GT(trades, 0);

    // A buy far below the market rests; a buy far above it trades.
    CReply reply;
    const std::map<QString, QString> low = {{"ACCOUNT", "L01-00000F00"}, {"BUYSELL", "B"}, {"SECBOARD", "TQBR"},
                                            {"SECCODE", "GAZP"}, {"PRICE", "1"}, {"QUANTITY", "3"}};
    const int64_t resting = Transact(QStringLiteral("ORDER"), Params(QStringLiteral("ORDER"), low), reply);
    ASSERT_GT(resting, 0) << reply.m_data.ToByteArray().constData();
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Numbers")), QString::number(resting));
    std::map<QString, QString> high = low;
    high[QStringLiteral("PRICE")] = QStringLiteral("9999999");
    high[QStringLiteral("QUANTITY")] = QStringLiteral("1");
    const int64_t crossing = Transact(QStringLiteral("ORDER"), Params(QStringLiteral("ORDER"), high), reply);
    ASSERT_GT(crossing, 0);

    std::map<QString, QString> status;
    int tradeRows = 0;
    for (const Block& b : ParseBlocks(Refresh({orders, trades}).m_data.ToByteArray(), true)) {
        for (const QByteArray& record : b.records) {
            if (b.reference == 40)
                status[FieldText(QStringLiteral("ORDERS"), record, "ORDERNO")] = FieldText(QStringLiteral("ORDERS"), record, "STATUS");
            else if (FieldText(QStringLiteral("TRADES"), record, "ORDERNO") == QString::number(crossing))
                ++tradeRows;
        }
    }
    EXPECT_EQ(status[QString::number(resting)], QStringLiteral("O"));
    EXPECT_EQ(status[QString::number(crossing)], QStringLiteral("M"));
    EXPECT_EQ(tradeRows, 1);

    const QString withdraw = Params(QStringLiteral("WD_ORDER_BY_NUMBER"), {{"ORDERNO", QString::number(resting)}});
    EXPECT_EQ(Transact(QStringLiteral("WD_ORDER_BY_NUMBER"), withdraw, reply), 0);
    EXPECT_LT(Transact(QStringLiteral("WD_ORDER_BY_NUMBER"), withdraw, reply), 0) << "withdrawn once only";
    for (const Block& b : ParseBlocks(Refresh({orders}).m_data.ToByteArray(), true))
        for (const QByteArray& record : b.records)
            EXPECT_EQ(FieldText(QStringLiteral("ORDERS"), record, "STATUS"), QStringLiteral("W"));

    EXPECT_LT(Transact(QStringLiteral("ORDER"), QStringLiteral("short"), reply), 0);
    EXPECT_FALSE(reply.m_data.IsEmpty()) << "a refused transaction says why";
}

TEST_F(TablesFixture, LargeFirstBlocks)
{
    for (int rows : {200, 100000}) {
        SCOPED_TRACE(rows);
        m_gateway.GetFaults().bigBlockRows = rows;
        QByteArray data;
        ASSERT_GT(Open(QStringLiteral("ALL_TRADES"), QString(), 9, data), 0);
        const auto blocks = ParseBlocks(data, false);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_GE(blocks[0].records.size(), size_t(rows));
    }
}

TEST_F(TablesFixture, ReconnectResumesOrStartsANewSession)
{
    struct Case {
        const char* what;
        uint16_t code;
        bool newSession;
        bool answered;
        int updateRef;
    };
    const Case cases[] = {
        {"second form, same session", Wire::kReconnect2, false, true, 0},
        {"re-enter, same session", Wire::kReenter, false, true, 0},
        {"first form is never answered", Wire::kReconnect, false, false, 0},
        {"second form after the gateway restarted its session", Wire::kReconnect2, true, true, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.newSession)
            m_gateway.ChangeSessionId();
        ASSERT_EQ(m_client.OpenSocket(), 0);
        CRequest request = Request(c.code);
        request.m_nCapabilities = 0x197A0E;
        if (!c.answered) {
            ASSERT_EQ(m_client.SendRequest(request), 1);
            // The session goes on: the next request on this connection is served.
            CReply reply;
            ASSERT_EQ(m_client.Execute(Request(Wire::kMteStructure), reply), 0);
            EXPECT_GT(reply.m_data.GetSize(), 0);
            continue;
        }
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        EXPECT_EQ(reply.m_nUpdateRef, c.updateRef);
    }
}

TEST_F(TablesFixture, PasswordChangeInBothForms)
{
    CRequest plain = Request(Wire::kChangePassword);
    plain.m_sLogin = QStringLiteral("demo");
    plain.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("second")));
    CReply reply;
    ASSERT_EQ(m_client.Execute(plain, reply), 0);
    EXPECT_EQ(reply.m_nUpdateRef, 0);

    auto keyed = [&](const QString& oldPassword, const QString& newPassword) {
        CRequest request = Request(Wire::kChangePasswordWithKey);
        request.m_sLogin = QStringLiteral("demo");
        QByteArray first;
        QByteArray second;
        EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), gateway::PasswordDigest(oldPassword), first));
        EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), gateway::PasswordDigest(newPassword), second));
        request.m_keyBlock.Append(first);
        request.m_newPasswordBlock.Append(second);
        CReply r;
        EXPECT_EQ(m_client.Execute(request, r), 0);
        return r.m_nUpdateRef;
    };
    EXPECT_NE(keyed(QStringLiteral("wrong"), QStringLiteral("third")), 0) << "the gateway judges the old password";
    EXPECT_EQ(keyed(QStringLiteral("second"), QStringLiteral("third")), 0);
    ASSERT_EQ(m_client.OpenSocket(), 0);
    Login(QStringLiteral("third"));
}

// A self-signed test certificate and its key, made with OpenSSL.
struct TestSigner {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    TestSigner()
    {
        key = EVP_RSA_gen(2048);
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vormlink test"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestSigner()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    QByteArray Pem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, int(n));
        BIO_free(bio);
        return pem;
    }
    // SignedData with the content inside and no certificates.
    QByteArray Sign(const QByteArray& content) const
    {
        BIO* in = BIO_new_mem_buf(content.constData(), int(content.size()));
        PKCS7* p7 = PKCS7_sign(cert, key, nullptr, in, PKCS7_BINARY | PKCS7_NOCERTS);
        unsigned char* der = nullptr;
        const int n = i2d_PKCS7(p7, &der);
        QByteArray out(reinterpret_cast<const char*>(der), n);
        OPENSSL_free(der);
        PKCS7_free(p7);
        BIO_free(in);
        return out;
    }
};

TEST_F(TablesFixture, SignedTransactionsAreVerified)
{
    TestSigner signer;
    TestSigner stranger;
    m_gateway.SetTrustedCertificate(signer.Pem());
    const QString params = Params(QStringLiteral("ORDER"), {{"ACCOUNT", "L01"}, {"BUYSELL", "S"}, {"SECBOARD", "TQBR"},
                                                            {"SECCODE", "GAZP"}, {"PRICE", "999999"}, {"QUANTITY", "1"}});
    QByteArray signedBytes = QByteArray("ORDER:") + params.toLatin1();
    signedBytes.append('\0');

    struct Case {
        const char* what;
        QByteArray signature;
        bool accepted;
    };
    const Case cases[] = {
        {"signed by the trusted certificate", signer.Sign(signedBytes), true},
        {"signed by another key", stranger.Sign(signedBytes), false},
        {"signed without the zero byte", signer.Sign(signedBytes.chopped(1)), false},
        {"not a signature", QByteArray("garbage"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRequestSocket session;
        CRequest request(session);
        request.m_nCode = Wire::kSignedTransaction;
        request.m_sName = QStringLiteral("ORDER");
        request.m_sParams = params;
        request.m_signature.Append(c.signature);
        CReply reply;
        ASSERT_EQ(m_client.Execute(request, reply), 0);
        if (c.accepted) {
            EXPECT_GT(reply.m_nResult, 0) << reply.m_data.ToByteArray().constData();
        } else {
            EXPECT_EQ(reply.m_nResult, -710);
        }
    }
}

TEST(GatewayKeys, KeyFilesRoundTripAndTheKeyFileIsHexDer)
{
    const gateway::KeyPair keys = gateway::GenerateKeyPair(1024);
    EXPECT_EQ(gateway::PublicKeyOf(keys.privateKeyHex), keys.publicKeyHex);
    const QByteArray der = gateway::FromHex(keys.publicKeyHex);
    ASSERT_FALSE(der.isEmpty());
    EXPECT_EQ(uint8_t(der[0]), 0x30) << "a DER SEQUENCE of modulus and exponent";
    EXPECT_LT(keys.publicKeyHex.size(), 4096);

    QByteArray cipher;
    ASSERT_TRUE(gateway::EncryptOaep(keys.publicKeyHex, QByteArray(16, 'k'), cipher));
    EXPECT_EQ(cipher.size(), 128);
    QByteArray plain;
    ASSERT_TRUE(gateway::DecryptOaep(keys.privateKeyHex, cipher, plain));
    EXPECT_EQ(plain, QByteArray(16, 'k'));
    cipher[5] = char(cipher[5] ^ 1);
    EXPECT_FALSE(gateway::DecryptOaep(keys.privateKeyHex, cipher, plain));
    EXPECT_FALSE(gateway::EncryptOaep(QStringLiteral("not hex"), QByteArray(16, 'k'), cipher));
}

TEST(GatewayMarket, SameSeedSameMarket)
{
    gateway::CMarket a(7);
    gateway::CMarket b(7);
    gateway::CMarket c(8);
    QByteArray blockA, blockB, blockC;
    uint64_t va = 0, vb = 0, vc = 0;
    QString error;
    for (int i = 0; i < 20; ++i) {
        a.Step();
        b.Step();
        c.Step();
    }
    ASSERT_TRUE(a.OpenTable(QStringLiteral("ALL_TRADES"), QString(), 1, 0, blockA, va, error));
    ASSERT_TRUE(b.OpenTable(QStringLiteral("ALL_TRADES"), QString(), 1, 0, blockB, vb, error));
    ASSERT_TRUE(c.OpenTable(QStringLiteral("ALL_TRADES"), QString(), 1, 0, blockC, vc, error));
    EXPECT_EQ(blockA, blockB);
    EXPECT_NE(blockA, blockC);
}

} // namespace
