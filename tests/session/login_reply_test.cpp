// How the values of an accepted login reply are read: numbers as the C
// library reads them, defaults of absent keys, the derived values, and the
// upgrade offer that stops the reading.
#include "session/GatewayClient.h"
#include "session/Login.h"
#include "session/RequestSocket.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a reply without a gateway. The text must be set before ParseHeaders runs. The id 77 goes
// into the reply's own field, so tests can tell it from a SessionID header.
CReply ReplyWith(const QString& headers)
{
    CReply reply;
    reply.m_sText = headers;
    reply.ParseHeaders();
    reply.m_nSessionID = 77;
    return reply;
}

TEST(LoginReply, NumbersAreReadLikeTheCLibraryDoes)
{
    // Leading spaces and a sign are accepted and reading stops at the first other character, so "
    // -17x" gives -17. Values out of range are clamped: 99999999999 becomes 2147483647. The lowest
    // value is written as a subtraction because 2147483648 does not fit an int literal.
    const std::pair<const char*, int32_t> ints[] = {
        {"", 0}, {"abc", 0}, {"42", 42}, {"  -17x", -17}, {"+8", 8}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, value] : ints)
        EXPECT_EQ(HeaderInt(QString::fromLatin1(text)), value) << text;
    // 1700000000000 exceeds 32 bits and must pass unchanged, while twenty nines are clamped to the
    // largest 64-bit value.
    const std::pair<const char*, int64_t> longs[] = {
        {"1700000000000", 1700000000000LL}, {"-5", -5}, {"99999999999999999999", INT64_MAX}, {"x1", 0}};
    for (const auto& [text, value] : longs)
        EXPECT_EQ(HeaderInt64(QString::fromLatin1(text)), value) << text;
    EXPECT_DOUBLE_EQ(HeaderReal(QStringLiteral("12.5kg")), 12.5);
    EXPECT_DOUBLE_EQ(HeaderReal(QString()), 0.0);
}

TEST(LoginReply, DerivedValuesAndDefaults)
{
    struct Case {
        const char* what;
        QString headers;
        std::function<void(const LoginValues&)> check;
    };
    // The TimeZone header is in seconds with the opposite sign, and the hours are cut toward zero.
    // So -10800 gives 3, 10799 gives -2 where rounding down would give -3, and -3599 gives 0. For
    // iceberg support an absent key (-1) differs from an empty one (0).
    const Case cases[] = {
        {"time zone east of UTC", QStringLiteral("TimeZone:-10800\n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_nTimeZoneHours, 3); }},
        {"time zone west, cut toward zero", QStringLiteral("TimeZone:10799\n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_nTimeZoneHours, -2); }},
        {"time zone under an hour", QStringLiteral("TimeZone:-3599\n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_nTimeZoneHours, 0); }},
        {"no time zone", QString(), [](const LoginValues& s) { EXPECT_EQ(s.m_nTimeZoneHours, 0); }},
        {"iceberg support absent", QString(), [](const LoginValues& s) { EXPECT_EQ(s.m_nIcebergSupport, -1); }},
        {"iceberg support empty", QStringLiteral("IcebergSupport:\n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_nIcebergSupport, 0); }},
        {"home page of the client", QStringLiteral("HomePageClient: http://c/ \nHomePage:http://h/\n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_strHomePage, QStringLiteral("http://c/")); }},
        {"client home page empty", QStringLiteral("HomePageClient:\nHomePage:  http://h/  \n"),
         [](const LoginValues& s) { EXPECT_EQ(s.m_strHomePage, QStringLiteral("http://h/")); }},
        {"broker reference", QStringLiteral("BrokerRef:C123/ desk 4 \n"),
         [](const LoginValues& s) {
             // The text is split at the slash and the comment is trimmed: "C123/ desk 4 " gives
             // "C123" and "desk 4".
             EXPECT_EQ(s.m_strBrokerRefClient, QStringLiteral("C123"));
             EXPECT_EQ(s.m_strBrokerRefComment, QStringLiteral("desk 4"));
         }},
        {"ids into session and client", QStringLiteral("SessionID:5\nClientID:31\nTerminalID:9\nFirmID:4\n"),
         [](const LoginValues& s) {
             EXPECT_EQ(s.m_nBaseSessionID, 5);
             EXPECT_EQ(s.m_nSessionID, 77) << "from the reply's own field";
             EXPECT_EQ(s.m_nClientID, 31);
             EXPECT_EQ(s.m_nTerminalID, 9);
             EXPECT_EQ(s.m_nFirmID, 4);
         }},
        {"policy absent reads as 0", QString(),
         [](const LoginValues& s) { EXPECT_EQ(s.m_nMaxInvalidPasswords, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client and new values in each round let the rows about absent keys see true
        // defaults, not leftovers from the row before.
        CGatewayClient client;
        LoginValues session;
        g_bUpgradeOffered = 1;   // no offer in these replies
        ASSERT_TRUE(ReadAcceptedLogin(client, session, ReplyWith(c.headers)));
        c.check(session);
        // Only this row sends ids. The client must receive them too, and both of its session ids
        // come from the reply's field (77), not from the header (5).
        if (QString(c.what) == QLatin1String("ids into session and client")) {
            EXPECT_EQ(client.m_nClientID, 31);
            EXPECT_EQ(client.m_nTerminalID, 9);
            EXPECT_EQ(client.m_nLoginSessionID, 77);
            EXPECT_EQ(client.m_nSessionID, 77);
        }
    }
}

TEST(LoginReply, MarketAndOptionWord)
{
    struct Case {
        const char* server;
        int64_t bits;
        int market;
        int micexOrTest;
    };
    // The server name alone decides the market. Bit 2 of the result (value 4) leaves TEST at
    // market 6 but turns its m_bMicexOrTest from 1 to 0.
    const Case cases[] = {
        {"MICEX", 0, 1, 1}, {"TEST", 0, 6, 1}, {"TEST", 1 << 2, 6, 0}, {"MICEX_FUT", 0, 2, 0}, {"OTHER", 0, 0, 0}};
    g_bUpgradeOffered = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        CGatewayClient client;
        LoginValues values;
        CReply reply = ReplyWith(QStringLiteral("Server:%1\n").arg(QLatin1String(c.server)));
        // The option word is not part of the headers, so it has to be set on the reply before
        // AcceptLogin reads it.
        reply.m_nResult = c.bits;
        ASSERT_TRUE(AcceptLogin(client, values, reply));
        EXPECT_EQ(values.m_nMarketId, c.market);
        EXPECT_EQ(values.m_bMicexOrTest, c.micexOrTest);
        // The slot takes them, and is logged in, when its thread applies them.
        CRequestSocket s;
        // AcceptLogin fills only the client and the values. The slot changes when ApplyLogin runs,
        // which also marks it logged in and not closed.
        s.ApplyLogin(values);
        EXPECT_EQ(s.m_nMarketId, c.market);
        EXPECT_EQ(s.m_bMicexOrTest, c.micexOrTest);
        EXPECT_EQ(s.m_bLoggedIn.load(), 1);
        EXPECT_EQ(s.m_bClosed.load(), 0);
    }

    // The wire switches go to the client; bits outside the list are dropped.
    CGatewayClient client;
    LoginValues s;
    CReply reply = ReplyWith(QString());
    // Bits 10, 13 and 25 must reach the client; 4, 24, 31 and 40 must not show in any flag checked
    // below. The casts to int64_t are needed because a shift by 40 is undefined for an int.
    reply.m_nResult = (int64_t(1) << 10) | (int64_t(1) << 13) | (int64_t(1) << 25) | (int64_t(1) << 4) |
                      (int64_t(1) << 24) | (int64_t(1) << 31) | (int64_t(1) << 40);
    ASSERT_TRUE(AcceptLogin(client, s, reply));
    EXPECT_EQ(client.m_bCompressedRequests, 1);
    EXPECT_EQ(client.m_bCompressedReplies, 0);
    EXPECT_EQ(client.m_bRequestBit1, 1);
    EXPECT_EQ(client.m_bRequestBit0, 0);
    EXPECT_EQ(client.m_bSwitch25, 1);
    for (int flag : {s.m_bRight2, s.m_bRight3, s.m_bRight5, s.m_bRight7, s.m_bRight15, s.m_bRight22, s.m_bRight27,
                     s.m_bRight30})
        EXPECT_EQ(flag, 0);
}

TEST(LoginReply, UpgradeOfferStopsTheReadingOncePerProcess)
{
    const QString headers = QStringLiteral("UpgradeID:150428\nUpgradeInfo:newer\nClientID:31\n");
    // The flag is global to the process and other tests set it to 1, so it is cleared here to let
    // the first offer through.
    g_bUpgradeOffered = 0;
    CGatewayClient client;
    LoginValues first;
    EXPECT_FALSE(ReadAcceptedLogin(client, first, ReplyWith(headers)));
    EXPECT_EQ(first.m_strUpgradeInfo, QStringLiteral("newer"));
    EXPECT_EQ(first.m_nClientID, -1) << "keys after UpgradeInfo are not read";
    // The slot takes what was read, and keeps the rest as it was.
    CRequestSocket slot;
    // An id of 12 stands for an earlier login. The unread ClientID is still -1 in the values, and
    // ApplyLogin must not write that over the 12 or mark the slot as logged in.
    slot.m_nClientID = 12;
    slot.ApplyLogin(first);
    EXPECT_EQ(slot.m_strUpgradeInfo, QStringLiteral("newer"));
    EXPECT_EQ(slot.m_nClientID, 12);
    EXPECT_EQ(slot.m_bLoggedIn.load(), 0);
    // The headers are the same, but the offer has been made once, so the reading now goes to the
    // end and finds client 31.
    LoginValues second;
    EXPECT_TRUE(ReadAcceptedLogin(client, second, ReplyWith(headers)));
    EXPECT_EQ(second.m_nClientID, 31);

    // The flag is cleared again because, left set, it would let this reply through whatever its
    // build number. It must still be 0 afterwards, so that a later, newer build can be offered.
    g_bUpgradeOffered = 0;
    LoginValues same;
    EXPECT_TRUE(ReadAcceptedLogin(client, same, ReplyWith(QStringLiteral("UpgradeID:150427\n"))))
        << "the terminal's own build is no upgrade";
    EXPECT_EQ(g_bUpgradeOffered.load(), 0);
}

} // namespace
