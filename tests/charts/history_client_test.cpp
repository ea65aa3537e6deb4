// The history-data client against the local history server (and, for what
// no server sends, against streams made by hand): the request on the wire,
// the candles it decodes, its result for every kind of faulty server, its
// log lines, where it connects, and the time it gives a candle.
#include "support/ChartTest.h"

#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "charts/HistoryLoader.h"

#include "app/VormlinkApp.h"
#include "core/EventList.h"
#include "core/Gzip.h"
#include "core/LogSettings.h"
#include "platform/Exceptions.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tools/historyserver/HistoryServer.h"
#include "tools/historyserver/HistoryStream.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

using historyserver::Fault;

namespace {

// ThreeCandles answers for this day alone and Load asks for it, so a client that requested a wrong
// day would find no candles.
const QDate kDay(2024, 1, 10);

// What the test's server has: three candles of BRDA:ABCD on 10 January 2024.
std::vector<gateway::PastCandle> ThreeCandles(const QString& board, const QString& ticker, const QDate& day)
{
    // Any other board, ticker or day has no candles, so a load that returns three also proves that
    // the server parsed these three values out of the request.
    if (board != QLatin1String("BRDA") || ticker != QLatin1String("ABCD") || day != kDay)
        return {};
    // Minutes count from midnight: 600 is 10:00 and 602 is 10:02. The prices are multiples of
    // 0.25, which a double holds exactly, so the tests can compare them with EXPECT_EQ and no
    // tolerance.
    return {{day, 600, 10.5, 11.25, 10.0, 11.0, 300},
            {day, 601, 11.0, 11.5, 10.75, 11.25, 150},
            {day, 602, 11.25, 11.25, 9.5, 9.75, 1200}};
}

// Seconds since 1970 of the wall-clock time as if it were UTC.
int64_t Wall(const QDate& day, int minuteOfDay)
{
    // Whole days since the epoch times 86400, plus the minutes. 10 January 2024 is day 19732, so
    // minute 600 gives 19732 * 86400 + 36000 = 1704880800. No time zone enters, which lets the
    // zone tests measure the offset as a difference from this value.
    return (day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + int64_t(minuteOfDay) * 60;
}

// Takes EventListLock itself, so a test calls it before it locks the list to read lines. The count
// serves as a mark: the entries from that index on were logged later.
int EventCount()
{
    QMutexLocker lock(&EventListLock);
    return int(EventList.size());
}

// The stream of candles as the server writes it.
QByteArray StreamOf(const std::vector<gateway::PastCandle>& past, const historyserver::StreamShape& shape = {})
{
    // Only the day and minute need converting, to wall-clock ticks; prices and volume go over
    // unchanged. The log test compares the sizes of this stream and of its gzip form with those
    // the client reports, so it must match what the server sends byte for byte.
    std::vector<historyserver::StreamCandle> candles;
    for (const gateway::PastCandle& p : past)
        candles.push_back({historyserver::WallClockTicks(p.day, p.minute), p.open, p.high, p.low, p.close, p.volume});
    return historyserver::WriteHistoryStream(candles, shape);
}

// Gives each test a running server with ThreeCandles behind it, an application whose setting names
// that server, and the history log switched on. The switches and timings are set through free
// functions and outlive the fixture object, so TearDown has to put them back.
class HistoryClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source is in place before the server starts, so no request can arrive without it.
        m_server.SetDaySource(ThreeCandles);
        QString error;
        // Port 0 leaves the choice of a free port to the system, so the address can be asked for
        // only after Start has succeeded.
        ASSERT_TRUE(m_server.Start(0, &error)) << error.toStdString();
        AppStartOptions options;
        options.programName = QStringLiteral("charts_test");
        m_app = std::make_unique<CVormlinkApp>(options);
        // Writes into m_app's settings, so the application must have been created by now.
        SetServer(m_server.Address());
        SetMainHistory(1);
        HistoryTimings timings;
        timings.pauseMs = 50;
        // Long enough that only the servers that stall run it out, however
        // busy the machine; three cases wait it out.
        timings.idleTimeoutMs = 2000;
        SetHistoryTimings(timings);
        // Taken last, so that lines logged while the server and the application start up don't
        // count as the test's own.
        m_nFirstEvent = EventCount();
    }
    void TearDown() override
    {
        // Both switches go off because a test may have left either of them on; the plain TESTs
        // further down start from this state.
        SetMainHistory(0);
        SetMainAllEvents2(0);
        SetHistoryTimings(HistoryTimings());
        m_app.reset();
        m_server.Stop();
    }
    void SetServer(const QString& text)
    {
        // The settings text is shared with the history loading code, and HistoryLock guards it;
        // the live test takes the same lock to change it.
        std::lock_guard guard(HistoryLock());
        m_app->m_settings.historyServer = text;
    }
    int32_t Load(std::vector<CANDLE>& candles, CHistoryLoaderState* loader = nullptr)
    {
        // Asks for noon, yet the request on the wire runs from 00:00:00 of that day to 00:00:00 of
        // the next: the client widens the time to its whole day. The result is the size of the
        // caller's array after the load, or a negative code.
        return LoadHistory("MICEX", "BRDA", "ABCD", 1, LocalSeconds(kDay, 12), candles, loader);
    }
    // The lines logged since the test began.
    QStringList Logged() const
    {
        // Copies the texts while holding the lock, so the caller can compare them at leisure.
        QMutexLocker lock(&EventListLock);
        QStringList lines;
        for (size_t i = size_t(m_nFirstEvent); i < EventList.size(); ++i)
            lines << EventList[i]->EVENT;
        return lines;
    }
    // The same with the socket number in front taken off ("[7] text").
    QStringList LoggedTexts() const
    {
        QStringList lines = Logged();
        // The socket number differs from run to run. A line without such a prefix, like the one
        // for a failed connection, passes through unchanged.
        for (QString& line : lines)
            line.remove(QRegularExpression(QStringLiteral("^\\[\\d+\\] ")));
        return lines;
    }
    // A port nothing listens on.
    static uint16_t ClosedPort()
    {
        // Lets a real server obtain a free port and then stops it, which leaves a port number that
        // was valid a moment ago and now refuses connections. The number is read while the server
        // is still up.
        historyserver::CHistoryServer gone;
        gone.Start();
        const uint16_t port = gone.Port();
        gone.Stop();
        return port;
    }

    // POSIX zone strings give the sign the other way round: "-3" is three hours ahead of UTC. As
    // the first member it is constructed before the server and the application and destroyed after
    // them, so both live entirely in this zone.
    PinnedTimeZone m_tz{"<+03>-3"};
    historyserver::CHistoryServer m_server;
    std::unique_ptr<CVormlinkApp> m_app;
    // Index into EventList from which Logged reads. A test moves it forward to look at the lines
    // of one call alone.
    int m_nFirstEvent = 0;
};

} // namespace

// Checks both ends of one load: what the server received, and what the client made of the reply.
TEST_F(HistoryClientTest, SendsTheRequestAtLevelOneAndDecodesTheCandles)
{
    std::vector<CANDLE> candles;
    ASSERT_EQ(Load(candles), 3);

    const QList<historyserver::HistoryRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, "MICEX|BRDA:ABCD|1|10.01.2024 00:00:00|11.01.2024 00:00:00|True|False|Korvane-Express");
    // This is the extra-flags byte of the gzip header, where zlib writes 4 for its fastest
    // setting. The level can therefore be told from the bytes without compressing anything again.
    EXPECT_EQ(requests[0].compressionFlags, 4) << "deflate level 1";
    EXPECT_EQ(requests[0].extraBytes, 0) << "one gzip member, nothing after it";

    const std::vector<gateway::PastCandle> sent = ThreeCandles(QStringLiteral("BRDA"), QStringLiteral("ABCD"), kDay);
    ASSERT_EQ(candles.size(), sent.size());
    for (size_t i = 0; i < candles.size(); ++i) {
        SCOPED_TRACE(i);
        const CANDLE& c = candles[i];
        // The first candle comes with its class (id 4); the others by id, naming it.
        EXPECT_EQ(c.m_nObjectId, 4 + int(i));
        // The class is defined once, under id 4, and the later candles refer back to it: the
        // object ids run 4, 5, 6 while the metadata id stays 4.
        EXPECT_EQ(c.m_nMetadataId, 4);
        // The ticks keep the wall clock as sent, whereas m_nTime is the real instant. In this zone
        // 10:00 on the wall is 07:00 UTC, so the two must not be mixed.
        EXPECT_EQ(c.m_nTicks, historyserver::WallClockTicks(kDay, sent[i].minute));
        EXPECT_EQ(c.m_nTime, LocalSeconds(kDay, 10, int(i)));
        EXPECT_EQ(c.m_dOpen, sent[i].open);
        EXPECT_EQ(c.m_dHigh, sent[i].high);
        EXPECT_EQ(c.m_dLow, sent[i].low);
        EXPECT_EQ(c.m_dClose, sent[i].close);
        EXPECT_EQ(c.m_dVolume, sent[i].volume);
    }

    // The array is the caller's: a second day is appended to it.
    EXPECT_EQ(Load(candles), 6);
}

TEST_F(HistoryClientTest, EachKindOfFaultyServerGivesItsResultAndLine)
{
    // Size of a gzip member with nothing in it, at the level the server compresses with. The
    // client reports it as the number of raw bytes it could not uncompress.
    const int emptyMember = int(GzipCompress(QByteArray(), 6).size());
    // Negative results are failures, the others are the size of the array. A well-formed reply
    // without candles gives 0 and no error line. A count above what was sent and long strings are
    // tolerated: three candles still arrive.
    const struct {
        Fault fault;
        int32_t result;
        QString line;
    } cases[] = {
        {Fault::CloseBeforeHeader, -3, QStringLiteral("**Error** Socket closed during header receiving")},
        {Fault::NoHeader, -1, QStringLiteral("**Error** Header receiving function failed with error %1").arg(ETIMEDOUT)},
        {Fault::ShortHeader, -1, QStringLiteral("**Error** Header receiving function failed with wrong size: 4")},
        {Fault::OneSegment, -4, QStringLiteral("**Error** Data receiving failed with error %1").arg(ETIMEDOUT)},
        {Fault::TruncatedBody, -3, QStringLiteral("**Error** Socket closed during data receiving")},
        {Fault::StalledBody, -4, QStringLiteral("**Error** Data receiving failed with error %1").arg(ETIMEDOUT)},
        {Fault::NotGzip, -1, QStringLiteral("**Error** LoadHistory failed")},
        {Fault::EmptyGzip, -2,
         QStringLiteral("**Error** Uncompressing of %1 bytes of raw data failed with error 0").arg(emptyMember)},
        {Fault::ObjectMember, -6, QStringLiteral("**Error** Binary Type 2 is unsupported")},
        {Fault::MessageEndAfterArray, 0, QStringLiteral("Result for BRDA:ABCD as of 10.01.2024 00:00:00: 0 bars")},
        {Fault::CountAboveSent, 3, QStringLiteral("Result for BRDA:ABCD as of 10.01.2024 00:00:00: 3 bars")},
        {Fault::LongString200, 3, QStringLiteral("Result for BRDA:ABCD as of 10.01.2024 00:00:00: 3 bars")},
        {Fault::LongString20000, 3, QStringLiteral("Result for BRDA:ABCD as of 10.01.2024 00:00:00: 3 bars")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The mark moves on for each case. Several rows expect the same "3 bars" line, and one
        // left by an earlier row would otherwise satisfy a later one.
        m_nFirstEvent = EventCount();
        m_server.SetFault(c.fault);
        std::vector<CANDLE> candles;
        EXPECT_EQ(Load(candles), c.result);
        // Looks for the line among the others, because a call that gets as far as the body has
        // already logged its request and header.
        EXPECT_TRUE(LoggedTexts().contains(c.line)) << LoggedTexts().join(u'\n').toStdString();
        if (c.result > 0) {
            EXPECT_EQ(candles.size(), size_t(c.result));
        }
    }

    // Nobody at the address.
    m_nFirstEvent = EventCount();
    SetServer(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    std::vector<CANDLE> none;
    EXPECT_EQ(Load(none), -1);
    // Compared as a whole list: a refused connection logs this one line and nothing after it, and
    // the line has no socket number in front, so Logged will do.
    EXPECT_EQ(Logged(), QStringList{QStringLiteral("Connecting failed with error %1").arg(ECONNREFUSED)});
}

// The two highest bits of a .NET date value hold its kind, not its time. The decoder must drop
// them when it computes m_nTime but leave them in m_nTicks.
TEST_F(HistoryClientTest, KindBitsLeaveTheTimeAndStayInTheTicks)
{
    std::vector<CANDLE> plain, marked;
    ASSERT_EQ(Load(plain), 3);
    m_server.SetFault(Fault::KindBits);
    ASSERT_EQ(Load(marked), 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(marked[i].m_nTime, plain[i].m_nTime);
        EXPECT_NE(marked[i].m_nTicks, plain[i].m_nTicks);
        // The mask clears bits 62 and 63. The casts keep the comparison unsigned, since a value
        // with bit 63 set would be negative as int64_t.
        EXPECT_EQ(uint64_t(marked[i].m_nTicks) & 0x3FFFFFFFFFFFFFFFull, uint64_t(plain[i].m_nTicks));
    }
}

TEST_F(HistoryClientTest, LogsItsLinesVerbatimOnlyWhileAHistorySwitchIsOn)
{
    std::vector<CANDLE> candles;
    ASSERT_EQ(Load(candles), 3);
    const QByteArray request = "MICEX|BRDA:ABCD|1|10.01.2024 00:00:00|11.01.2024 00:00:00|True|False|Korvane-Express";
    const QByteArray stream = StreamOf(ThreeCandles(QStringLiteral("BRDA"), QStringLiteral("ABCD"), kDay));
    // Level 6 has to equal the server's own, or the byte count expected in the log lines would be
    // wrong. The request is measured at level 1, as the client sends it.
    const int body = int(GzipCompress(stream, 6).size());
    const QStringList lines = Logged();
    // An ASSERT, because the next line takes lines[0].
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    // The number can't be known beforehand, so it is taken from the first line and then demanded
    // of the other four: all five must name the same socket.
    const QString socket = lines[0].section(u' ', 0, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d+\\]$")).match(socket).hasMatch());
    const QStringList expected = {
        QStringLiteral("%1 Request sending function succeeded (%2 bytes sent)").arg(socket).arg(GzipCompress(request, 1).size()),
        QStringLiteral("%1 Header receiving function succeeded (8 bytes received). Declared raw data size: %2 bytes").arg(socket).arg(body),
        QStringLiteral("%1 Raw data received. Total raw data size: %2 bytes").arg(socket).arg(body),
        QStringLiteral("%1 Uncompressing of %2 bytes of raw data succeeded. Total uncompressed data size: %3 bytes").arg(socket).arg(body).arg(stream.size()),
        QStringLiteral("%1 Result for BRDA:ABCD as of 10.01.2024 00:00:00: 3 bars").arg(socket),
    };
    EXPECT_EQ(lines, expected);

    // "MainAllEvents2" alone lets them through as well.
    SetMainHistory(0);
    // The array is reused throughout this test, so the results climb 3, 6, 9 while each load adds
    // three candles.
    SetMainAllEvents2(1);
    m_nFirstEvent = EventCount();
    ASSERT_EQ(Load(candles), 6);
    EXPECT_EQ(Logged().size(), 5);

    // Both off: a good call is silent, and of a failing one only the
    // connection's own line remains.
    SetMainAllEvents2(0);
    m_nFirstEvent = EventCount();
    ASSERT_EQ(Load(candles), 9);
    m_server.SetFault(Fault::ObjectMember);
    EXPECT_EQ(Load(candles), -6);
    EXPECT_TRUE(Logged().isEmpty()) << Logged().join(u'\n').toStdString();
    SetServer(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    EXPECT_EQ(Load(candles), -1);
    EXPECT_EQ(Logged(), QStringList{QStringLiteral("Connecting failed with error %1").arg(ECONNREFUSED)});
}

TEST_F(HistoryClientTest, TheGraphsServerTextWinsAndItsConnectionIsReleased)
{
    // The setting names a port that refuses connections, so getting three candles proves that the
    // graph's text was used. The spaces around it must be trimmed.
    SetServer(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    CGraph graph;
    graph.m_strHistoryServer = QStringLiteral("  %1  ").arg(m_server.Address());
    auto loader = std::make_shared<CHistoryLoaderState>(&graph);
    std::vector<CANDLE> candles;
    EXPECT_EQ(Load(candles, loader.get()), 3);
    EXPECT_EQ(loader->RecordedSocket(), -1) << "the record never names a closed connection";

    // A loader told to stop sends nothing over a connection it made.
    SetServer(m_server.Address());
    loader->RequestStop();
    EXPECT_EQ(Load(candles, loader.get()), -1);
    // Still the one request of the first load.
    EXPECT_EQ(m_server.Requests().size(), 1);
}

TEST(HistoryAddress, TheGraphsTextElseTheSettingElseTheDefaultServer)
{
    // Spaces are trimmed, a blank text counts as none, and whatever follows a comma is dropped.
    // The port doesn't carry over between the two texts: "mine.example" beside a setting with port
    // 5000 gives 4003. A colon without digits gives 4003 as well.
    const struct {
        const char* app;
        const char* graph;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"", "", "127.0.0.1", 4003},
        {"  ", "   ", "127.0.0.1", 4003},
        {"quotes.example", "", "quotes.example", 4003},
        {"quotes.example:5000, Quotes", "", "quotes.example", 5000},
        {" 10.1.2.3:4100 ", "", "10.1.2.3", 4100},
        {"quotes.example:5000", "mine.example:6000,Mine", "mine.example", 6000},
        {"quotes.example:5000", "mine.example", "mine.example", 4003},
        {"quotes.example:5000", "  ", "quotes.example", 5000},
        {"quotes.example:", "", "quotes.example", 4003},
    };
    for (const auto& c : cases) {
        QByteArray host;
        // Starts at 0, which no case expects, so a port that was never written fails the check.
        uint16_t port = 0;
        HistoryServerAddress(QString::fromLatin1(c.app), QString::fromLatin1(c.graph), host, port);
        EXPECT_EQ(host, QByteArray(c.host)) << c.app << " / " << c.graph;
        EXPECT_EQ(port, c.port) << c.app << " / " << c.graph;
    }
    EXPECT_EQ(QByteArray(kDefaultHistoryServer), "127.0.0.1:4003") << "a fresh terminal contacts no outside host";
}

TEST(HistoryAddress, ANameGivesItsLastIPv4Address)
{
    sockaddr_in first{}, second{};
    sockaddr_in6 six{};
    first.sin_family = second.sin_family = AF_INET;
    // s_addr is in network byte order, hence htonl here and in the expected values.
    first.sin_addr.s_addr = htonl(0x0A000001);
    second.sin_addr.s_addr = htonl(0x0A000002);
    six.sin6_family = AF_INET6;
    // Built from the tail forward, since each entry needs the address of the one after it.
    addrinfo e3{};
    e3.ai_family = AF_INET6;
    e3.ai_addr = reinterpret_cast<sockaddr*>(&six);
    e3.ai_addrlen = sizeof six;
    addrinfo e2{};
    e2.ai_family = AF_INET;
    e2.ai_addr = reinterpret_cast<sockaddr*>(&second);
    e2.ai_addrlen = sizeof second;
    e2.ai_next = &e3;
    addrinfo e1{};
    e1.ai_family = AF_INET;
    e1.ai_addr = reinterpret_cast<sockaddr*>(&first);
    e1.ai_addrlen = sizeof first;
    e1.ai_next = &e2;
    EXPECT_EQ(LastIPv4Address(&e1), htonl(0x0A000002)) << "the later IPv4 entry, the IPv6 one skipped";
    // Starting at the last entry gives a list without any IPv4 address.
    EXPECT_EQ(LastIPv4Address(&e3), std::nullopt);

    EXPECT_EQ(ResolveIPv4Address("localhost", "4003"), htonl(INADDR_LOOPBACK));
    // The top-level name "invalid" is reserved and never resolves, so this doesn't depend on the
    // network.
    EXPECT_EQ(ResolveIPv4Address("no-such-host.invalid", "4003"), std::nullopt);
}

TEST(HistoryAddress, ConnectsToADottedAddressOrAResolvedName)
{
    historyserver::CHistoryServer server;
    ASSERT_TRUE(server.Start());
    for (const QByteArray& host : {QByteArray("127.0.0.1"), QByteArray("localhost")}) {
        // The descriptor belongs to the caller. A failed connection is reported and the loop goes
        // on to the other host.
        const int socket = HistoryConnect(host, server.Port());
        EXPECT_GE(socket, 0) << host.toStdString();
        if (socket >= 0)
            ::close(socket);
    }
    const int before = EventCount();
    // Cleared first, so that the EINVAL below is known to come from this call.
    errno = 0;
    EXPECT_EQ(HistoryConnect("no-such-host.invalid", server.Port()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(EventCount(), before) << "a name that does not resolve logs nothing";
}

TEST(HistoryTime, ACandlesWallClockIsReadAsLocalTimeAtThatInstant)
{
    // 10:00 at UTC+3 is 07:00 UTC, so the instant lies 10800 seconds before the wall clock read as
    // UTC; at UTC-5 it is 15:00 UTC, 18000 after. The Central European zone appears twice because
    // its offset depends on the date: one hour in January, two in July.
    const struct {
        const char* zone;
        QDate day;
        int64_t offset;   // instant minus wall clock
    } cases[] = {
        {"<+03>-3", QDate(2024, 1, 10), -10800},
        {"<-05>5", QDate(2024, 1, 10), 18000},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QDate(2024, 1, 10), -3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QDate(2024, 7, 10), -7200},
    };
    for (const auto& c : cases) {
        // The zone holds for one pass of the loop, and the conversion has to follow it each time:
        // an offset kept from the previous case would fail the next.
        PinnedTimeZone tz(c.zone);
        const int64_t ticks = historyserver::WallClockTicks(c.day, 600);
        EXPECT_EQ(CandleTime(ticks) - Wall(c.day, 600), c.offset) << c.zone;
    }

    // One reply across the change to summer time: each candle by its own day.
    PinnedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Summer time begins on 31 March 2024, between these two days. A single offset for the whole
    // reply would put one of the candles an hour off.
    const std::vector<gateway::PastCandle> days = {{QDate(2024, 3, 29), 600, 1, 1, 1, 1, 1},
                                                   {QDate(2024, 4, 2), 600, 1, 1, 1, 1, 1}};
    std::vector<CANDLE> candles;
    // The last argument is the socket number for the log lines; no connection is involved in
    // decoding.
    ASSERT_EQ(DecodeHistoryStream(StreamOf(days), candles, 3), 2);
    EXPECT_EQ(candles[0].m_nTime, Wall(days[0].day, 600) - 3600);
    EXPECT_EQ(candles[1].m_nTime, Wall(days[1].day, 600) - 7200);
}

TEST(HistoryStreamReaders, ReadLittleEndianAndNeverPastTheEnd)
{
    // The length is given for the raw byte arrays here because the one for the double contains
    // zero bytes, at which a plain literal would end.
    const QByteArray bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    int32_t at = 0;
    EXPECT_EQ(NrbfReadByte(bytes, at), 1);
    // Reading goes on from where the byte reader left off: bytes 02 03 04 05, lowest first, make
    // 0x05040302, and the position moves from 1 to 5.
    EXPECT_EQ(NrbfReadInt32(bytes, at), 0x05040302);
    EXPECT_EQ(at, 5);
    at = 0;
    EXPECT_EQ(NrbfReadInt64(bytes, at), 0x0807060504030201ll);
    const QByteArray one("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8);
    at = 0;
    // The eight bytes, lowest first, are 0x3FF0000000000000, the IEEE 754 form of 1.0.
    EXPECT_EQ(NrbfReadDouble(one, at), 1.0);

    using Reader = void (*)(const QByteArray&, int32_t&);
    // The readers return different types, so each is wrapped in a lambda that discards the value,
    // and all fit one function pointer type.
    const Reader readers[] = {
        [](const QByteArray& b, int32_t& p) { NrbfReadByte(b, p); },
        [](const QByteArray& b, int32_t& p) { NrbfReadInt32(b, p); },
        [](const QByteArray& b, int32_t& p) { NrbfReadInt64(b, p); },
        [](const QByteArray& b, int32_t& p) { NrbfReadDouble(b, p); },
        [](const QByteArray& b, int32_t& p) { ReadNrbfString(b, p); },
    };
    for (const Reader read : readers) {
        // Position 8 in an array of eight bytes is just past the end, so even a single byte is too
        // many.
        int32_t p = 8;
        EXPECT_THROW(read(QByteArray(8, '\x7f'), p), CFormatException);
    }
    // A string longer than what is left.
    at = 0;
    // The prefix promises five characters and four follow. The literal is split because "\x05abcd"
    // would be taken as one long hex escape.
    EXPECT_THROW(ReadNrbfString(QByteArray("\x05" "abcd"), at), CFormatException);
}

TEST(HistoryStreamReaders, StringsOfEveryLengthPrefix)
{
    // The prefix holds seven bits of the length per byte, so these lengths sit around its steps:
    // 127 is the last to fit in one byte, 128 and 200 need two, and 20000, being above 16383,
    // needs three.
    for (int length : {0, 1, 127, 128, 200, 20000}) {
        QByteArray bytes;
        historyserver::AppendNrbfString(bytes, QByteArray(length, 's'));
        bytes += "tail";
        int32_t at = 0;
        EXPECT_EQ(ReadNrbfString(bytes, at), QByteArray(length, 's')) << length;
        // What remains must be exactly the tail, which shows that the reader stopped right behind
        // the string.
        EXPECT_EQ(bytes.mid(at), "tail") << length;
    }
    // Five groups at most, the fifth's high bit notwithstanding.
    const QByteArray endless("\xff\xff\xff\xff\xff\xff", 6);
    int32_t at = 0;
    // Five groups of seven bits already cover 32 bits. The sixth byte stays unread even though the
    // fifth says that more follow; without that limit a damaged prefix could run through the whole
    // stream.
    NrbfReadVarInt(endless, at);
    EXPECT_EQ(at, 5);
}

TEST(HistoryStreamDecoding, WhatTheDecoderReadsPastAndWhereItStops)
{
    const std::vector<gateway::PastCandle> two = {{kDay, 600, 1, 2, 0.5, 1.5, 10}, {kDay, 601, 1.5, 2, 1, 1.25, 20}};
    const QByteArray plain = StreamOf(two);
    // Record type 5 followed by object id 4 marks the definition of the candle class. If the
    // pattern were missing, indexOf would give -1 and the edits below would hit the wrong place,
    // hence the ASSERTs.
    const qsizetype candleClass = plain.indexOf(QByteArray("\x05\x04\x00\x00\x00", 5));
    ASSERT_GT(candleClass, 0);
    // Two primitive type codes and then the record type of the first member's value. The cases
    // below change the first and the third of these bytes.
    const qsizetype values = plain.indexOf(QByteArray("\x08\x08\x09", 3));
    ASSERT_GT(values, 0);

    // Records before the candle class are read past.
    QByteArray padded = plain;
    // Five records of 9, 5, 1, 2 and 5 bytes, 22 in all. The length is spelled out because the
    // literal contains zero bytes.
    padded.insert(candleClass, QByteArray("\x01\x07\x00\x00\x00\x04\x00\x00\x00" "\x09\x08\x00\x00\x00" "\x0a"
                                          "\x0d\x02" "\x0e\x03\x00\x00\x00", 22));
    std::vector<CANDLE> candles;
    EXPECT_EQ(DecodeHistoryStream(padded, candles, 3), 2);

    const QString unexpected = QStringLiteral("[3] **Error** Unexpected RecordTypeEnum = 10 during candle array receiving in LoadHistory");
    QByteArray nulls = plain;
    // Goes in front of the stream's last byte, after the last candle. The same record is read past
    // before the candle class; here it ends the reading with an error line, but the two candles
    // already decoded are kept and counted.
    nulls.insert(nulls.size() - 1, '\x0a');
    QByteArray unsupported = StreamOf(two, {0, false, true, 0});
    // Turns the last byte into the record type 6 that the expected log line names.
    unsupported[unsupported.size() - 1] = '\x06';
    QByteArray primitive = plain;
    primitive[values] = '\x03';
    QByteArray reference = plain;
    reference[values + 2] = '\x07';
    const struct {
        const char* what;
        QByteArray stream;
        int32_t result;
        size_t candles;
        QString line;
    } cases[] = {
        {"a null after the last candle", nulls, 2, 2, unexpected},
        {"a record type other than those known", unsupported, -6, 0, QStringLiteral("[3] **Error** Class Info 6 is unsupported")},
        {"a primitive type other than Int32 and Int64", primitive, -6, 0, QStringLiteral("[3] **Error** Primitive Type 3 is unsupported")},
        {"a class member that is no reference", reference, -6, 0, QStringLiteral("[3] **Error** Must be MemberReference (9) enumeration value")},
    };
    // This test has no fixture to switch the history log on, and without the switch the expected
    // lines would not appear.
    SetMainHistory(1);
    for (const auto& c : cases) {
        const int before = EventCount();
        std::vector<CANDLE> got;
        EXPECT_EQ(DecodeHistoryStream(c.stream, got, 3), c.result) << c.what;
        EXPECT_EQ(got.size(), c.candles) << c.what;
        // Locked only now, after the mark and the decoding, and released at the end of the pass,
        // before EventCount locks again.
        QMutexLocker lock(&EventListLock);
        // One line more than before: each damaged stream is reported once.
        ASSERT_EQ(int(EventList.size()), before + 1) << c.what;
        EXPECT_EQ(EventList.back()->EVENT, c.line) << c.what;
    }
    SetMainHistory(0);

    // A count of 0 reads no candle and gives the size of the caller's array.
    std::vector<CANDLE> kept(4);
    // The first shape value changes the declared count: 2 - 2 = 0. The four candles already in the
    // array are left alone, and the result is their number.
    EXPECT_EQ(DecodeHistoryStream(StreamOf(two, {-2, false, false, 0}), kept, 3), 4);
    // A stream that ends inside a candle is an error, not a guess.
    std::vector<CANDLE> cut;
    // Without the last 20 bytes the second candle is incomplete, and the readers throw instead of
    // returning whatever lies beyond.
    EXPECT_THROW(DecodeHistoryStream(plain.left(plain.size() - 20), cut, 3), CFormatException);
}

TEST(HistoryReply, AHeaderThatDeclaresTooMuchOrLessThanNothingIsRefused)
{
    // One value on either side of the permitted range: a negative size and the first one above the
    // limit.
    for (const int32_t size : {int32_t(-1), int32_t(kHistoryMaxBody + 1)}) {
        int pair[2];
        // A connected pair stands in for the server, so a header can be sent that the local server
        // would not produce.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // The size takes the first four bytes, lowest first; -1 becomes four bytes of 0xFF. The
        // other four stay zero.
        QByteArray header(8, '\0');
        for (int i = 0; i < 4; ++i)
            header[i] = char((uint32_t(size) >> (8 * i)) & 0xFF);
        ASSERT_EQ(::write(pair[1], header.constData(), 8), 8);
        std::vector<CANDLE> candles;
        // The writing end is still open and no body follows, so the exception has to come from the
        // declared size itself and not from a closed connection.
        EXPECT_THROW(ReadHistoryReply(pair[0], candles, "B", "T", "10.01.2024 00:00:00"), CFormatException) << size;
        ::close(pair[0]);
        ::close(pair[1]);
    }
}
