// The wire client against the local gateway on loopback: both login forms
// (the gateway decrypts what the client encrypted), the descriptions, and
// the gateway's faults as the client sees them.
#include "core/iface/MicexIface.h"
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "tools/gateway/GatewayCrypto.h"
#include "tools/gateway/LocalGateway.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <string_view>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using gateway::CLocalGateway;

// Each test gets its own gateway, slot and client, with the client already connected but not
// logged in. Members are destroyed in reverse order of declaration, so the client goes first, then
// the session whose address it was given, and the gateway last. Keep that order when adding
// members.
class GatewayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The gateway must be started before the address is built, because the port is not fixed
        // here and is read back from Port(). A fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(m_gateway.Start(0));
        m_client.SetSession(&m_session);
        m_client.SetFailurePause(0);
        ASSERT_EQ(m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(m_gateway.Port()), 7800, QStringLiteral("demo"),
                                   QStringLiteral("demo"), 0, 0, QString()),
                  0);
    }

    // A login as the terminal makes it: code 1/9 with the digest as text,
    // 3/7 with the digest and a session key encrypted under the public key.
    CRequest Login(uint16_t code, const QString& login, const QString& password, QByteArray* sessionKey = nullptr)
    {
        // Nothing is sent here; the caller hands the request to Execute. Any password can be
        // passed in, which is how the refusal tests make a wrong one.
        CRequest request(m_client);
        request.m_nCode = code;
        request.m_nCapabilities = 0x197A0E;
        request.m_sLogin = login;
        request.AddHeader(QStringLiteral("Version"), QStringLiteral("Vormlink 2.0 "));
        request.AddHeader(QStringLiteral("Login"), login);
        // Both forms carry this same digest. Only its transport differs: encrypted in a key block,
        // or as hexadecimal text in the password field.
        const QByteArray digest = gateway::PasswordDigest(password);
        if (code == Wire::kLoginWithKey || code == Wire::kLoginWithKeyNewPassword) {
            // The key is the fixed run 0xA0 to 0xAF. All sixteen bytes differ, so a shortened or
            // reordered key would not compare equal in the gateway.
            QByteArray key(16, '\0');
            for (int i = 0; i < 16; ++i)
                key[i] = char(0xA0 + i);
            QByteArray first;
            QByteArray second;
            // EXPECT is used because the ASSERT macros return without a value and cannot stand in
            // a function that returns a request. After a failed encryption the request is still
            // built, and the test is marked as failed.
            EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), digest, first));
            EXPECT_TRUE(gateway::EncryptOaep(m_gateway.PublicKeyHex(), key, second));
            // The order matters: the digest goes into the first block and the session key into the
            // second.
            request.m_keyBlock.Append(first);
            request.m_keyBlock2.Append(second);
            if (sessionKey)
                *sessionKey = key;
        } else {
            // In this form sessionKey is left untouched, so a caller's array stays as it was
            // passed in.
            request.m_sPassword = gateway::HexUpper(digest);
        }
        return request;
    }

    // Logs in with code 1 and takes the ids and switches the reply grants.
    void LoginAccepted()
    {
        // The ASSERT macros leave only this helper when they fail; the calling test runs on with
        // the ids and switches not yet taken.
        CReply reply;
        ASSERT_EQ(m_client.Execute(Login(Wire::kLogin, QStringLiteral("demo"), QStringLiteral("demo")), reply), 0);
        ASSERT_EQ(reply.m_nCode, Wire::kLoginAccepted);
        m_client.m_nClientID = reply.GetHeader(QStringLiteral("ClientID")).toInt();
        m_client.m_nTerminalID = reply.GetHeader(QStringLiteral("TerminalID")).toInt();
        // Bit 10 switches compressed requests and bit 11 compressed replies. A result of 3072
        // (1024 + 2048) gives 1 for both, while 1024 alone gives 1 and 0.
        m_client.m_bCompressedRequests = (reply.m_nResult >> 10) & 1;
        m_client.m_bCompressedReplies = (reply.m_nResult >> 11) & 1;
    }

    // The smallest exchange used here: a code and a name, with no description loaded first. Tests
    // send it to see whether the connection still works.
    CRequest Ping()
    {
        CRequest request(m_client);
        request.m_nCode = Wire::kTransaction;
        request.m_sName = QStringLiteral("PING");
        return request;
    }

    // The code alone selects the description, the exchange's or the broker server's; no name or
    // data is added.
    CRequest Structure(uint16_t code)
    {
        CRequest request(m_client);
        request.m_nCode = code;
        return request;
    }

    CLocalGateway m_gateway;
    CRequestSocket m_session;
    CGatewayClient m_client;
};

TEST_F(GatewayFixture, BothLoginFormsAreAccepted)
{
    struct Case {
        uint16_t code;
        bool key;
    };
    // Both logins go over the one connection opened in SetUp, so the second also shows that a
    // login may follow another without reconnecting.
    for (const Case c : {Case{Wire::kLogin, false}, Case{Wire::kLoginWithKey, true}}) {
        SCOPED_TRACE(c.code);
        QByteArray sessionKey;
        CReply reply;
        ASSERT_EQ(m_client.Execute(Login(c.code, QStringLiteral("demo"), QStringLiteral("demo"), &sessionKey), reply), 0);
        EXPECT_EQ(reply.m_nCode, Wire::kLoginAccepted);
        // The mask keeps only bits 10 and 11 (0xC00), so the gateway may set other option bits
        // without failing this check.
        EXPECT_EQ(reply.m_nResult & ((1 << 10) | (1 << 11)), (1 << 10) | (1 << 11));
        // The session id arrives twice, in the reply's own field and as a header, and the two must
        // agree.
        EXPECT_EQ(reply.m_nSessionID, m_gateway.SessionId());
        EXPECT_EQ(reply.GetHeader(QStringLiteral("SessionID")).toInt(), m_gateway.SessionId());
        for (const char* key : {"ClientID", "TerminalID", "FirmID", "Server", "MarketID", "Version", "RefreshDelay",
                                "ChainedUpdates", "Reconnect2Support", "UpgradeID", "ServerTime", "BrokerRef",
                                "DefTrdAccID", "TimeZone", "ZeroTime", "HomePage", "PasswordValidityPeriod"})
            EXPECT_TRUE(reply.m_headers.contains(QString::fromLatin1(key))) << key;
        // It serves no web-resources menu, so it names no address for one
        // (the terminal would fetch it at every connect).
        EXPECT_FALSE(reply.m_headers.contains(QStringLiteral("WebResources")));
        // With code 1 sessionKey stays empty, so there is nothing to compare.
        if (c.key) {
            EXPECT_EQ(m_gateway.LastSessionKey(), sessionKey) << "the gateway decrypted the client's session key";
        }
    }
}

TEST_F(GatewayFixture, RefusalsCarryTheirReasonAndHeaders)
{
    struct Case {
        const char* what;
        uint16_t code;
        QString password;
        int refuseNext;
        int reason;
    };
    // In the first two rows the expected reason is 0 although refuseReason is set to 119 for every
    // row. A wrong password must therefore not pick up the reason meant for a scenario refusal.
    const Case cases[] = {
        {"wrong password", Wire::kLogin, QStringLiteral("wrong"), 0, 0},
        {"wrong password with the key", Wire::kLoginWithKey, QStringLiteral("wrong"), 0, 0},
        {"refused by the scenario", Wire::kLogin, QStringLiteral("demo"), 1, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gateway.GetFaults().refuseLogins = c.refuseNext;
        m_gateway.GetFaults().refuseReason = 119;
        CReply reply;
        // A refusal is a completed exchange, so Execute returns 0. The outcome is told by the
        // reply code, and the reason travels in m_nUpdateRef.
        ASSERT_EQ(m_client.Execute(Login(c.code, QStringLiteral("demo"), c.password), reply), 0);
        EXPECT_EQ(reply.m_nCode, Wire::kLoginRefused);
        EXPECT_EQ(reply.m_nUpdateRef, c.reason);
        EXPECT_FALSE(reply.GetHeader(QStringLiteral("Message")).isEmpty());
        EXPECT_TRUE(reply.m_headers.contains(QStringLiteral("MaxStdConnections")));
    }
    CReply reply;
    ASSERT_EQ(m_client.Execute(Login(Wire::kLogin, QStringLiteral("demo"), QStringLiteral("demo")), reply), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kLoginAccepted) << "only the next login was refused";
}

TEST_F(GatewayFixture, NewPasswordDemandedThenSetByTheNewPasswordLogin)
{
    // The steps build on each other: the demand, the change to "fresh", the old password failing,
    // then the new one working. The test never clears this fault itself, yet the later logins must
    // get ordinary answers.
    m_gateway.GetFaults().demandNewPassword = true;
    CReply reply;
    ASSERT_EQ(m_client.Execute(Login(Wire::kLogin, QStringLiteral("demo"), QStringLiteral("demo")), reply), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kLoginNewPasswordRequired);
    // The request carries only the new password's digest; the old password is not sent along.
    ASSERT_EQ(m_client.Execute(Login(Wire::kLoginWithKeyNewPassword, QStringLiteral("demo"), QStringLiteral("fresh")), reply), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kLoginAccepted);
    ASSERT_EQ(m_client.Execute(Login(Wire::kLogin, QStringLiteral("demo"), QStringLiteral("demo")), reply), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kLoginRefused) << "the old password no longer works";
    // The text form of the new-password login is used here, with a password that is already the
    // current one, and it must be accepted as well.
    ASSERT_EQ(m_client.Execute(Login(Wire::kLoginNewPassword, QStringLiteral("demo"), QStringLiteral("fresh")), reply), 0);
    EXPECT_EQ(reply.m_nCode, Wire::kLoginAccepted);
}

TEST_F(GatewayFixture, UpgradeOfferCarriesANewerBuild)
{
    m_gateway.GetFaults().offerUpgrade = true;
    CReply reply;
    ASSERT_EQ(m_client.Execute(Login(Wire::kLogin, QStringLiteral("demo"), QStringLiteral("demo")), reply), 0);
    // The id has to be greater than 150427, since an offer naming the terminal's own build counts
    // as no upgrade.
    EXPECT_GT(reply.GetHeader(QStringLiteral("UpgradeID")).toInt(), 150427);
    EXPECT_FALSE(reply.GetHeader(QStringLiteral("UpgradeLocation")).isEmpty());
}

TEST_F(GatewayFixture, DescriptionsLoadAndTheReplyWasCompressed)
{
    // The login comes first because it stores the compression switches in the client before the
    // descriptions are requested.
    LoginAccepted();
    for (uint16_t code : {uint16_t(Wire::kMteStructure), uint16_t(Wire::kCliStructure)}) {
        SCOPED_TRACE(code);
        // The counters are cleared in each round so that the comparison below covers this one
        // exchange, not the login or the previous description.
        m_session.ResetTrafficCounters();
        CReply reply;
        ASSERT_EQ(m_client.Execute(Structure(code), reply), 0) << m_client.LastError().toStdString();
        ASSERT_GT(reply.m_data.GetSize(), 0);
        EXPECT_LT(m_session.m_nRecvWireBytes, m_session.m_nRecvBytes) << "the description travelled compressed";
        CMicexIface iface;
        ASSERT_NO_THROW(iface.Load(reply.m_data.GetData(), reply.m_data.GetData() + reply.m_data.GetSize()));
        for (const char* table : {"SECURITIES", "ORDERS", "TRADES", "ALL_TRADES", "ORDERBOOK", "BOARDS"})
            EXPECT_NE(iface.FindTable(QString::fromLatin1(table)), nullptr) << table;
        // Orders are built from the exchange's description, the keep-alive
        // and stop orders from the broker server's.
        const bool exchange = code == Wire::kMteStructure;
        // For the exchange's description ORDER gives true == true, so it is expected, while PING
        // and STOPORDER give false == true and must be absent. For the broker server's, ORDER
        // gives true == false and the other two false == false, which reverses the result.
        // WD_ORDER_BY_NUMBER is expected in both. The string_view makes the comparison one of
        // text, not of pointers.
        for (const char* transaction : {"ORDER", "WD_ORDER_BY_NUMBER", "PING", "STOPORDER"}) {
            const bool expected = std::string_view(transaction) == "WD_ORDER_BY_NUMBER" ||
                                  (std::string_view(transaction) == "ORDER") == exchange;
            EXPECT_EQ(iface.FindTransaction(QString::fromLatin1(transaction)) != nullptr, expected) << transaction;
        }
        const CMicexMessage* securities = iface.FindTable(QStringLiteral("SECURITIES"));
        ASSERT_NE(securities, nullptr);
        const CMicexField* last = securities->GetOutFields().Find(QStringLiteral("LAST"));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_nCode, FieldCode::LAST) << "fields are named as the dictionary names them";
    }
}

TEST_F(GatewayFixture, GatewayFaultsAsTheClientSeesThem)
{
    LoginAccepted();
    struct Case {
        const char* what;
        std::function<void(gateway::Faults&)> set;
        const char* error;    // null: the exchange succeeds
    };
    // Each fault is set to 1 and not cleared by the test, so it must wear off after one reply for
    // the Ping that follows to succeed.
    const Case cases[] = {
        {"corrupt zlib body", [](gateway::Faults& f) { f.corruptZlib = 1; }, "Uncompress Failed: "},
        {"reply bit 1", [](gateway::Faults& f) { f.encryptedBit = 1; }, "Crypto Unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(m_gateway.GetFaults());
        CReply reply;
        // A reply the client cannot read gives -99, unlike a refusal, which gives 0 and a reply
        // code. The text is compared by its beginning because the zlib message may go on after the
        // colon.
        EXPECT_EQ(m_client.Execute(Structure(Wire::kMteStructure), reply), -99);
        EXPECT_TRUE(m_client.LastError().startsWith(QLatin1String(c.error))) << m_client.LastError().toStdString();
        // The faulty reply leaves the stream at a message boundary; the next exchange works.
        ASSERT_EQ(m_client.Execute(Ping(), reply), 0);
    }
}

TEST_F(GatewayFixture, DribbledWideAndTwoByteTextRepliesAreRead)
{
    LoginAccepted();
    // The first reply combines all three variations. The second, with dribble off again, must give
    // the same text, which would fail if the first had left unread bytes in the stream.
    m_gateway.GetFaults().dribble = true;
    m_gateway.GetFaults().wideResult = 1;
    m_gateway.GetFaults().wideText = 1;
    CReply reply;
    ASSERT_EQ(m_client.Execute(Ping(), reply), 0) << m_client.LastError().toStdString();
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Description")), QStringLiteral("Local test gateway"));
    m_gateway.GetFaults().dribble = false;
    ASSERT_EQ(m_client.Execute(Ping(), reply), 0);
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Description")), QStringLiteral("Local test gateway"));
}

TEST_F(GatewayFixture, SilentGatewayTimesOutAndADroppedOneIsAClosedConnection)
{
    LoginAccepted();
    // These two settings turn on the answer timeout and set it to one second.
    m_session.m_bNoResponseReconnect = 1;
    m_session.m_nNoResponseReconnect = 1;
    m_gateway.GetFaults().silent = true;
    QElapsedTimer timer;
    timer.start();
    CReply reply;
    EXPECT_EQ(m_client.Execute(Ping(), reply), -99);
    // The bound is 900 ms, a little under the second, to leave room for timer inaccuracy. It
    // proves that the client waited and did not fail at once.
    EXPECT_GE(timer.elapsed(), 900);
    m_gateway.GetFaults().silent = false;

    // The timed-out connection is replaced before the next fault is set, so the drop hits the Ping
    // on a fresh connection. Both failures return -99; the error text tells them apart.
    ASSERT_EQ(m_client.OpenSocket(), 0);
    m_gateway.GetFaults().dropConnection = 1;
    EXPECT_EQ(m_client.Execute(Ping(), reply), -99);
    EXPECT_EQ(m_client.LastError(), QStringLiteral("Connection has been closed"));
}

TEST_F(GatewayFixture, MalformedRequestIsLoggedAndClosesOnlyItsConnection)
{
    m_client.m_nClientID = 0;
    CRequest bad(m_client);
    bad.m_nFlags = 0x12345678;   // no known layout
    CReply reply;
    EXPECT_EQ(m_client.Execute(bad, reply), -99);
    // The log is read right after Execute fails, so the gateway has to write its line before the
    // client sees the connection close.
    const QStringList log = m_gateway.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(QLatin1String("Malformed request")); }));
    ASSERT_EQ(m_client.OpenSocket(), 0);
    LoginAccepted();
}

// Sends raw bytes to the gateway, half-closes, and reads until the gateway
// closes its end (false when it does not within ten seconds).
bool SendRawUntilClosed(int port, const QByteArray& bytes)
{
    // A plain socket is used so that the bytes go out exactly as given, including lengths that do
    // not match the data.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The limit applies to each recv call, which then returns -1, and closed stays false.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool closed = false;
    // A partial send counts as failure. MSG_NOSIGNAL turns a write to a closed connection into an
    // error instead of a signal that would end the test process. The half-close afterwards tells
    // the gateway that the rest of an incomplete request will not come.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0
        && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        ::shutdown(fd, SHUT_WR);
        char sink[4096];
        for (;;) {
            // Received bytes are discarded. Zero means the gateway closed its end in order; a
            // negative result is a timeout or an error, such as a reset.
            const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
            if (n <= 0) {
                closed = n == 0;
                break;
            }
        }
    }
    ::close(fd);
    return closed;
}

TEST_F(GatewayFixture, ARequestCostsWhatArrivesNotWhatItAnnounces)
{
    // This is 67108864, which fits a signed 32-bit length, so the casts below keep the value.
    constexpr uint32_t k64MiB = 64u << 20;
    // A length word of 64 MiB with a few bytes behind it.
    QByteArray announced;
    Wire::AppendInt32(announced, int32_t(k64MiB));
    Wire::AppendInt32(announced, int32_t(Wire::kSessionRequest));
    announced.append("four");
    // A whole 12-byte compressed request whose body declares 64 MiB.
    QByteArray declared;
    // The length word counts itself: three words of four bytes make 12. The framing is therefore
    // valid, and only the declared unpacked size is out of proportion.
    Wire::AppendInt32(declared, 12);
    Wire::AppendInt32(declared, int32_t(Wire::kSessionRequest | Wire::kFlagCompressedRequest));
    Wire::AppendInt32(declared, int32_t(k64MiB));
    for (const QByteArray& bytes : {announced, declared}) {
        // The watch must exist before the bytes are sent, and there is a new one for each case.
        // Waiting for the close ensures that the gateway has dealt with the request before the
        // figure is read.
        testsupport::LargestAllocation watch;
        ASSERT_TRUE(SendRawUntilClosed(m_gateway.Port(), bytes));
        if (testsupport::LargestAllocation::Available()) {
            // The 4 MiB bound is a sixteenth of the announced size. It leaves room for ordinary
            // buffers and still catches a buffer sized from the announcement.
            EXPECT_LT(watch.Bytes(), size_t(4) << 20) << "the announced size was allocated";
        }
    }
    const QStringList log = m_gateway.LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(QLatin1String("bad length")); }));
    // The gateway still serves.
    ASSERT_EQ(m_client.OpenSocket(), 0);
    // The raw requests used connections of their own, so this is the client's first login in the
    // test.
    LoginAccepted();
}

} // namespace
