// The wire client against a scripted loopback peer whose replies are written
// by hand: request bytes, compression choices, both reply variants, the
// refresh layout, segmented and faulty replies, time-outs and counters.
#include "session/GatewayClient.h"
#include "session/RequestSocket.h"
#include "session/WireFormat.h"
#include "support/ScriptedPeer.h"
#include "tests/support/EventWait.h"
#include "tests/support/LargestAllocation.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <random>
#include <zlib.h>

namespace {

// The session is declared before the client and so destroyed after it; the client holds on to the
// session it was given in Connect.
class ClientFixture : public ::testing::Test {
protected:
    void Connect(CScriptedPeer& peer)
    {
        m_client.SetSession(&m_session);
        m_client.SetFailurePause(0);
        // The port written in the address is the one used; the 7800 passed beside it does not
        // apply here. A failed ASSERT leaves only this helper, and the calling test continues.
        ASSERT_EQ(m_client.Connect(QStringLiteral("127.0.0.1:%1").arg(peer.Port()), 7800, QStringLiteral("user"),
                                   QString(), 0, 0, QString()),
                  0);
    }

    // Gives a minimal transaction that the tests adapt by changing the code, flags or parameters
    // before sending it.
    CRequest Ping()
    {
        CRequest request(m_client);
        request.m_nCode = Wire::kTransaction;
        request.m_sName = QStringLiteral("PING");
        return request;
    }

    CRequestSocket m_session;
    CGatewayClient m_client;
};

// A plain reply: code, 32-bit result, text, reserved, session, time, update reference, data.
QByteArray PlainReply(uint16_t code, int32_t result, const QByteArray& text, int32_t session, int32_t time,
                      int32_t updateRef, const QByteArray& data)
{
    // Message() puts the total length, itself included, in front of these fields, so the flags
    // word ends up at offset 4. The data is preceded by its own byte count.
    return CReplyBytes()
        .U32(0x7EF10078u)
        .U16(code)
        .I32(result)
        .Str(text)
        .I32(0)
        .I32(session)
        .I32(time)
        .I32(updateRef)
        .I32(int32_t(data.size()))
        .Raw(data)
        .Message();
}

// Turns a plain message into its compressed form. The first 8 bytes, length and flags, stay
// readable; behind them come the plain length and then a zlib stream of everything from offset 8
// on.
QByteArray Compress(const QByteArray& message, bool corrupt = false)
{
    // compressBound gives the worst-case size for the buffer; compress2 then stores the real
    // length in size, and the array is cut to it.
    uLongf size = compressBound(uLong(message.size() - 8));
    QByteArray z(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(message.constData() + 8),
              uLong(message.size() - 8), Z_DEFAULT_COMPRESSION);
    z.resize(qsizetype(size));
    // A zlib stream ends with its checksum, so changing the last byte leaves the packed data
    // intact and makes inflating fail at the very end.
    if (corrupt)
        z[z.size() - 1] = char(z[z.size() - 1] ^ 0x55);
    // Bit 31 marks a compressed reply, unlike requests, which use bit 24.
    const uint32_t flags = Wire::LoadUInt32(message.constData() + 4) | 0x80000000u;
    // The length stored ahead of the stream is that of the whole plain message with its 8-byte
    // header, not of the packed part alone.
    return CReplyBytes().U32(flags).U32(uint32_t(message.size())).Raw(z).Message();
}

TEST_F(ClientFixture, LoginRequestIsLaidOutFieldByField)
{
    CRequest request(m_client);
    request.m_nCode = Wire::kLogin;
    request.m_nCapabilities = 0x197A0E;
    request.m_sLogin = QStringLiteral("user");
    request.m_sPassword = QStringLiteral("ABCD");
    request.AddHeader(QStringLiteral("Login"), QStringLiteral("user"));
    // BuildRequest lays out the fields and FinishFrame completes the frame; the buffer has its
    // final form only after both calls.
    m_client.BuildRequest(request);
    m_client.FinishFrame();
    const QByteArray expected = CReplyBytes()
                                    .U32(0x7EF10078u)
                                    .U16(1)
                                    .I32(0)
                                    .I32(0)
                                    .I32(0)
                                    .I32(0)
                                    .I32(0x197A0E)
                                    .Str("")
                                    .Str("")
                                    .Str("user")
                                    .Str("ABCD")
                                    .Str("Login:user\n")
                                    .Message();
    EXPECT_EQ(m_client.SendBuffer(), expected);
}

TEST_F(ClientFixture, KeyLoginAndSignedTransactionCarryTheirBlocks)
{
    CRequest login(m_client);
    login.m_nCode = Wire::kLoginWithKey;
    login.m_sLogin = QStringLiteral("u");
    // Both key blocks go out as a byte count followed by the raw bytes, so "k1" becomes 2 and two
    // bytes. They stand after the login name and before the header text.
    login.m_keyBlock.Append(QByteArray("k1"));
    login.m_keyBlock2.Append(QByteArray("key2"));
    m_client.BuildRequest(login);
    m_client.FinishFrame();
    EXPECT_EQ(m_client.SendBuffer(), CReplyBytes()
                                         .U32(0x7EF10078u).U16(3).I32(0).I32(0).I32(0).I32(0).I32(0)
                                         .Str("").Str("").Str("u").I32(2).Raw("k1").I32(4).Raw("key2").Str("")
                                         .Message());

    CRequestSocket session;
    // This request belongs to a separate session object, while m_client still builds the frame.
    // The signature comes last, behind its byte count of 3.
    CRequest signedRequest(session);
    signedRequest.m_nCode = Wire::kSignedTransaction;
    signedRequest.m_nConnection = -1;
    signedRequest.m_sName = QStringLiteral("ORDER");
    signedRequest.m_sParams = QStringLiteral("P");
    signedRequest.m_signature.Append(QByteArray("SIG"));
    m_client.BuildRequest(signedRequest);
    m_client.FinishFrame();
    EXPECT_EQ(m_client.SendBuffer(), CReplyBytes()
                                         .U32(0x7EF10078u).U16(0x3002).I32(-1).I32(-1).I32(0).I32(0).I32(0)
                                         .Str("ORDER").Str("P").Str("").I32(0).I32(3).Raw("SIG")
                                         .Message());
}

TEST_F(ClientFixture, TableListRequestsCarryTheClientsConnectionHandle)
{
    // The handle is set on the client and appears as the second 32-bit field after the code. The 9
    // in the expected bytes is the size of the table block: one byte and two 32-bit numbers.
    m_client.m_nConnection = 42;
    CRequest& refresh = *m_client.m_pTableRequest;
    refresh.m_nCode = Wire::kRefreshTables3;
    refresh.m_tableBlock.AddByte(1);
    refresh.m_tableBlock.AddInt(5);
    refresh.m_tableBlock.AddInt(77);
    m_client.BuildRequest(refresh);
    m_client.FinishFrame();
    EXPECT_EQ(m_client.SendBuffer(),
              CReplyBytes().U32(0x7EF10080u).U16(0x1601).I32(0).I32(42).I32(0).I32(9).Byte(1).I32(5).I32(77).Message());

    // A chained refresh carries nothing but the update reference: 4 bytes of length, 4 of flags, 2
    // of code and 4 of reference make 14.
    m_client.m_nUpdateRef = 1234;
    CRequest chained(m_client);
    chained.m_nFlags = Wire::kTableListRequest;
    chained.m_nCode = Wire::kChainedRefresh;
    m_client.BuildRequest(chained);
    m_client.FinishFrame();
    EXPECT_EQ(m_client.SendBuffer(), CReplyBytes().U32(0x7EF10080u).U16(0x1605).I32(1234).Message());
}

TEST_F(ClientFixture, CompressionOnlyWhenAllowedLargeEnoughAndSmaller)
{
    // The fixed seed gives the same noise in each run, so whether the block shrinks does not vary.
    std::mt19937 random(7);
    QByteArray noise(2000, '\0');
    for (char& c : noise)
        c = char(random());

    struct Case {
        const char* what;
        bool switchOn;
        bool requestBit;
        uint16_t code;         // chained refresh: 14 bytes in all
        QString params;
        bool compressed;
    };
    // Only the first row meets all the conditions: the client's switch, the request's bit, enough
    // bytes, and a result smaller than the plain frame. Each other row breaks one of them.
    const Case cases[] = {
        {"large and compressible", true, true, Wire::kTransaction, QString(3000, QLatin1Char('A')), true},
        {"switch off", false, true, Wire::kTransaction, QString(3000, QLatin1Char('A')), false},
        {"request built without bit 24", true, false, Wire::kTransaction, QString(3000, QLatin1Char('A')), false},
        {"14 bytes", true, true, Wire::kChainedRefresh, QString(), false},
        {"does not shrink", true, true, Wire::kTransaction, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_client.m_bCompressedRequests = c.switchOn ? 1 : 0;
        CRequest request(m_client);
        request.m_nFlags = (c.code == Wire::kChainedRefresh ? Wire::kTableListRequest : Wire::kSessionRequest) |
                           (c.requestBit ? Wire::kFlagCompressedRequest : 0u);
        request.m_nCode = c.code;
        request.m_sParams = c.params;
        // Wrapping the text in a QByteArray compares the characters; two bare char pointers would
        // be compared as addresses.
        if (QByteArray(c.what) == "does not shrink") {
            // Random bytes (as a key block of a password change) do not compress.
            request.m_nCode = Wire::kChangePasswordWithKey;
            request.m_keyBlock.Append(noise);
        }
        m_client.BuildRequest(request);
        // The copy has to be taken before FinishFrame, which may replace the buffer's content with
        // the compressed form.
        const QByteArray plain = m_client.SendBuffer();
        m_client.FinishFrame();
        const QByteArray sent = m_client.SendBuffer();
        const uint32_t flags = Wire::LoadUInt32(sent.constData() + 4);
        EXPECT_EQ(Wire::LoadUInt32(sent.constData()), uint32_t(sent.size()));
        if (!c.compressed) {
            EXPECT_EQ(flags & Wire::kFlagCompressedRequest, 0u) << "bit 24 goes out cleared";
            // The comparison starts at offset 8 because the flags word may differ: the bit set in
            // the request is cleared when the frame stays plain.
            EXPECT_EQ(sent.mid(8), plain.mid(8));
            continue;
        }
        EXPECT_NE(flags & Wire::kFlagCompressedRequest, 0u);
        EXPECT_LT(sent.size(), plain.size());
        // A compressed request has its length at 0, the flags at 4, the plain frame's length at 8
        // and the zlib stream from 12. The stream holds the plain frame without its first 8 bytes,
        // hence the buffer size below.
        EXPECT_EQ(Wire::LoadUInt32(sent.constData() + 8), uint32_t(plain.size()));
        QByteArray inflated(plain.size() - 8, '\0');
        uLongf size = uLongf(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                             reinterpret_cast<const Bytef*>(sent.constData() + 12), uLong(sent.size() - 12)),
                  Z_OK);
        EXPECT_EQ(inflated, plain.mid(8));
    }
}

TEST_F(ClientFixture, ReplyVariantsAndTheRefreshLayout)
{
    // The flags word decides the layout. With 0x84 in the low byte the result takes 64 bits, with
    // 0x78 it takes 32, and with 0x80 the refresh layout has neither result nor text. 2^40 does
    // not fit into 32 bits, so a narrow read would show at once.
    const QByteArray wide = CReplyBytes()
                                .U32(0x7EF10084u)
                                .U16(0x1002)
                                .I64(int64_t(1) << 40)
                                .Str("Numbers:12\n")
                                .I32(0)
                                .I32(1001)
                                .I32(1700000000)
                                .I32(0)
                                .I32(2)
                                .Raw("ok")
                                .Message();
    // The same flags with other switch bits (18, 19) set are still the wide variant.
    const QByteArray wideSwitches = CReplyBytes()
                                        .U32(0x7EFD0084u)
                                        .U16(0x1002)
                                        .I64(-3)
                                        .Str("")
                                        .I32(0)
                                        .I32(1001)
                                        .I32(0)
                                        .I32(0)
                                        .I32(0)
                                        .Message();
    const QByteArray narrow = PlainReply(0x1002, -5, "", 1001, 1700000000, 0, "");
    const QByteArray refresh = CReplyBytes()
                                   .U32(0x7EF10080u)
                                   .U16(0x1601)
                                   .I32(0)
                                   .I32(1002)
                                   .I32(17)
                                   .I32(3)
                                   .Raw("abc")
                                   .Message();
    const QByteArray negativeData = CReplyBytes().U32(0x7EF10078u).U16(0x1503).I32(-4).Str("").I32(0).I32(1001).I32(5).I32(0).I32(-1).Message();
    // The peer plays its replies in this order, one for each request, so the Execute calls below
    // must keep the same sequence.
    CScriptedPeer peer({{wide}, {wideSwitches}, {narrow}, {refresh}, {negativeData}});
    Connect(peer);

    // One reply object serves all five calls, so values left over from an earlier reply would show
    // up in the later checks.
    CReply reply;
    ASSERT_EQ(m_client.Execute(Ping(), reply), 0);
    EXPECT_EQ(reply.m_nResult, int64_t(1) << 40);
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Numbers")), QStringLiteral("12"));
    EXPECT_EQ(reply.m_nSessionID, 1001);
    EXPECT_EQ(reply.m_tTime, 1700000000);
    EXPECT_EQ(reply.m_data.ToByteArray(), QByteArray("ok"));

    ASSERT_EQ(m_client.Execute(Ping(), reply), 0);
    EXPECT_EQ(reply.m_nResult, -3);

    ASSERT_EQ(m_client.Execute(Ping(), reply), 0);
    EXPECT_EQ(reply.m_nResult, -5) << "a 32-bit result is sign-extended";
    EXPECT_TRUE(reply.m_data.IsEmpty());

    // Each reply repeats the code of the request it answers.
    CRequest refreshRequest = Ping();
    refreshRequest.m_nCode = 0x1601;
    ASSERT_EQ(m_client.Execute(refreshRequest, reply), 0);
    EXPECT_EQ(reply.m_nCode, 0x1601);
    EXPECT_TRUE(reply.m_sText.isEmpty());
    EXPECT_EQ(reply.m_nSessionID, 1002);
    EXPECT_EQ(reply.m_nUpdateRef, 17);
    EXPECT_EQ(reply.m_data.ToByteArray(), QByteArray("abc"));

    // The bytes added here must be gone after the next call, which shows that a negative count
    // clears the data instead of leaving it as it was.
    reply.m_data.Append(QByteArray("stale"));
    CRequest open = Ping();
    open.m_nCode = 0x1503;
    ASSERT_EQ(m_client.Execute(open, reply), 0);
    EXPECT_EQ(reply.m_nResult, -4);
    EXPECT_TRUE(reply.m_data.IsEmpty()) << "a negative count is empty data, no error";
}

TEST_F(ClientFixture, ReplyInOneByteSegmentsIsAssembled)
{
    const QByteArray message = PlainReply(0x1002, 7, "Description:dribbled\n", 1001, 0, 0, QByteArray(300, 'd'));
    // The second value is the segment size: the message arrives one byte at a time, so even the
    // length word is spread over several reads.
    CScriptedPeer peer({{message, 1}});
    Connect(peer);
    CReply reply;
    ASSERT_EQ(m_client.Execute(Ping(), reply), 0) << m_client.LastError().toStdString();
    EXPECT_EQ(reply.m_nResult, 7);
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Description")), QStringLiteral("dribbled"));
    EXPECT_EQ(reply.m_data.GetSize(), 300);
}

TEST_F(ClientFixture, FaultyRepliesFailWithTheirTexts)
{
    const QByteArray good = PlainReply(0x1002, 1, "A:1\n", 1001, 0, 0, QByteArray(400, 'z'));
    QByteArray encrypted = good;
    // Offset 4 is the low byte of the flags, which goes from 0x78 to 0x7A.
    encrypted[4] = char(encrypted[4] | 0x02);
    // Nine bytes end in the middle of the two-byte code behind length and flags. The length word
    // is set to 9 as well, so it agrees with what is sent and the size itself is the only fault.
    QByteArray shortLength = good.left(9);
    Wire::StoreUInt32(shortLength.data(), 9);
    // The length word is correct here, but the message stops after the text, where the reserved
    // field and the session should follow.
    QByteArray truncatedField = CReplyBytes().U32(0x7EF10078u).U16(0x1002).I32(1).Str("abc").Message();
    // The data count announces 10 bytes and only the 5 of "short" follow.
    QByteArray dataPastEnd = CReplyBytes().U32(0x7EF10078u).U16(0x1002).I32(1).Str("").I32(0).I32(1).I32(0).I32(0).I32(10).Raw("short").Message();

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"encrypted body", encrypted, "Crypto Unsupported"},
        {"corrupt zlib body", Compress(good, true), "Uncompress Failed: "},
        {"length word below the header", shortLength, "Improper header size"},
        {"a field past the end", truncatedField, "Malformed reply"},
        {"data past the end", dataPastEnd, "Malformed reply"},
        {"more bytes than announced", good + QByteArray("extra"), "Reply longer than announced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own peer and client, so a connection that has failed does not affect
        // the next row.
        CScriptedPeer peer({{c.bytes}});
        CGatewayClient client;
        client.SetSession(&m_session);
        client.SetFailurePause(0);
        ASSERT_EQ(client.Connect(QStringLiteral("127.0.0.1:%1").arg(peer.Port()), 7800, QString(), QString(), 0, 0,
                                 QString()),
                  0);
        CRequest request(client);
        request.m_nCode = Wire::kTransaction;
        CReply reply;
        // All these faults share the return value -99 and are told apart by the text. Only its
        // start is compared, since some messages go on with details.
        EXPECT_EQ(client.Execute(request, reply), -99);
        EXPECT_TRUE(client.LastError().startsWith(QLatin1String(c.error))) << client.LastError().toStdString();
    }
}

TEST_F(ClientFixture, ACompressedReplyCostsWhatItsBodyGivesNotWhatItAnnounces)
{
    // A whole stream of a short reply that announces 60 MiB, followed by
    // enough bytes for the announcement to pass the deflate ratio.
    QByteArray packed = Compress(PlainReply(0x1002, 1, "A:1\n", 1001, 0, 0, QByteArray(100, 'z')));
    // Offset 8 holds the announced plain length. 60 MiB over the 60 KiB appended below is a ratio
    // of 1024 to 1, just under the roughly 1032 to 1 that deflate can reach, so a plausibility
    // check on the ratio lets it through.
    Wire::StoreUInt32(packed.data() + 8, 60u << 20);
    packed.append(QByteArray(60 * 1024, 'j'));
    // The length word has to include the appended bytes; otherwise the reply would fail as longer
    // than announced before any inflating.
    Wire::StoreUInt32(packed.data(), uint32_t(packed.size()));
    CScriptedPeer peer({{packed}});
    Connect(peer);
    testsupport::LargestAllocation watch;
    CReply reply;
    EXPECT_EQ(m_client.Execute(Ping(), reply), -99);
    EXPECT_EQ(m_client.LastError(), QStringLiteral("Uncompress Failed: length mismatch"));
    // Where allocations cannot be watched, only the error text is checked. The limit of 4 MiB lies
    // far above what the short body needs and far below the 60 MiB announced.
    if (testsupport::LargestAllocation::Available()) {
        EXPECT_LT(watch.Bytes(), size_t(4) << 20) << "the announced length was allocated";
    }
}

TEST_F(ClientFixture, CompressedReplyInflatesAndCountersCountBothSides)
{
    const QByteArray message = PlainReply(0x1002, 1, "Description:packed\n", 1001, 0, 0, QByteArray(5000, 'q'));
    const QByteArray packed = Compress(message);
    CScriptedPeer peer({{packed}});
    Connect(peer);
    m_client.m_bCompressedRequests = 1;
    CRequest request = Ping();
    request.m_nFlags |= Wire::kFlagCompressedRequest;
    request.m_sParams = QString(1000, QLatin1Char('p'));
    // Built here only to learn the plain size. Execute builds the request again and sends it
    // compressed.
    m_client.BuildRequest(request);
    const qsizetype plainRequest = m_client.SendBuffer().size();
    EXPECT_EQ(m_session.m_nConnections, 1);
    // Reset after the connection has been made, so the counts below come from this one exchange.
    m_session.ResetTrafficCounters();

    CReply reply;
    ASSERT_EQ(m_client.Execute(request, reply), 0) << m_client.LastError().toStdString();
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Description")), QStringLiteral("packed"));
    EXPECT_EQ(reply.m_data.ToByteArray(), QByteArray(5000, 'q'));

    const QList<QByteArray> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1);
    // The plain counters take the size before compression and the wire counters what actually
    // crossed the connection, which for the request is compared with the bytes the peer received.
    EXPECT_EQ(m_session.m_nSentBytes, plainRequest);
    EXPECT_EQ(m_session.m_nSentWireBytes, requests[0].size());
    EXPECT_LT(m_session.m_nSentWireBytes, m_session.m_nSentBytes);
    EXPECT_EQ(m_session.m_nRecvBytes, message.size());
    EXPECT_EQ(m_session.m_nRecvWireBytes, packed.size());
}

TEST_F(ClientFixture, SilentGatewayTimesOutWhenTheNoResponseSettingIsOn)
{
    CScriptedPeer peer({{QByteArray(), 0, true}});
    Connect(peer);
    // Both settings are changed on the session after Connect and still take effect, so the client
    // does not fix them when connecting.
    m_session.m_bNoResponseReconnect = 1;
    m_session.m_nNoResponseReconnect = 1;
    QElapsedTimer timer;
    timer.start();
    CReply reply;
    EXPECT_EQ(m_client.Execute(Ping(), reply), -99);
    // The setting of 1 gives a wait of about one second; 900 ms leaves some room for timer
    // inaccuracy. The upper limit catches a client that waits on regardless.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), testwait::kHangMs) << "the silent gateway is given up on";
    EXPECT_TRUE(m_client.LastError().startsWith(QLatin1String("Socket Error"))) << m_client.LastError().toStdString();
}

TEST_F(ClientFixture, ClosedConnectionAndRefusedConnect)
{
    // Here the last flag is set instead of the third, and the client meets a closed connection at
    // once instead of a silent one.
    CScriptedPeer peer({{QByteArray(), 0, false, true}});
    Connect(peer);
    CReply reply;
    EXPECT_EQ(m_client.Execute(Ping(), reply), -99);
    EXPECT_EQ(m_client.LastError(), QStringLiteral("Connection has been closed"));

    CRefusingPort refusing;
    CGatewayClient other;
    // A failed Connect returns -1, whereas a failed Execute returns -99.
    EXPECT_EQ(other.Connect(QStringLiteral("127.0.0.1:%1").arg(refusing.Port()), 7800, QString(), QString(), 0, 0,
                            QString()),
              -1);
}

TEST_F(ClientFixture, PeerAddressNumberHasTheFirstOctetHighest)
{
    // The script is empty because no request is sent; the connection alone supplies the address.
    CScriptedPeer peer({});
    Connect(peer);
    QString address;
    int port = 0;
    const int64_t value = m_client.GetPeerAddress(address, port);
    EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, peer.Port());
    // The address fills the upper 32 bits and the port the lower ones. With port 7800, which is
    // 0x1E78, the value would be 0x7F00000100001E78. The cast comes before the shift because
    // shifting a 32-bit number by 32 is undefined.
    EXPECT_EQ(value, (int64_t(0x7F000001) << 32) | peer.Port());
}

} // namespace
