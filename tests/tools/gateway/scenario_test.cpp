// Scenario files: what they may say, what a bad one is told, and a gateway
// that runs one.
#include "session/WireFormat.h"
#include "support/WireFixture.h"
#include "tools/gateway/Market.h"
#include "tools/gateway/PastDays.h"
#include "tools/gateway/Scenario.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

namespace {

// The fragment checked is the part that leads a reader to the mistake: the offending key, the list
// entry such as boards[0], or the form a value should have. The rest of the message may be
// reworded without touching this table.
TEST(GatewayScenario, BadFilesAreRefusedWithTheReason)
{
    struct Case {
        const char* json;
        const char* says;
    };
    // The two clock cases cover range and type: 1500 minutes is 25 hours, the amount the
    // command-line form refuses too, and "east" is a string where a number belongs.
    const Case cases[] = {
        {"[1, 2]", "top level"},
        {"{\"seed\": 1,}", "offset"},
        {"{\"sede\": 1}", "unknown key \"sede\""},
        {"{\"seed\": \"one\"}", "\"seed\" must be a number"},
        {"{\"speed\": -1}", "\"speed\""},
        {"{\"date\": \"15.03.2024\"}", "YYYY-MM-DD"},
        {"{\"boards\": [{\"id\": \"TOOLONG\"}]}", "boards[0]"},
        {"{\"securities\": [{\"board\": \"TQBR\"}]}", "securities[0]"},
        {"{\"securities\": [{\"board\": \"TQBR\", \"code\": \"X\", \"price\": 0}]}", "\"price\""},
        {"{\"users\": [{\"password\": \"x\"}]}", "\"login\" is required"},
        {"{\"users\": [{\"login\": \"a\", \"holdings\": {\"BRVK\": \"many\"}}]}", "holding \"BRVK\""},
        {"{\"login\": {\"OrdersOffset\": [1]}}", "\"login\".\"OrdersOffset\""},
        {"{\"clockOffsetMinutes\": 1500}", "\"clockOffsetMinutes\""},
        {"{\"clockOffsetMinutes\": \"east\"}", "\"clockOffsetMinutes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh scenario and error for each case, so a message left by one case cannot satisfy
        // the next.
        gateway::Scenario s;
        QString error;
        EXPECT_FALSE(gateway::ParseScenario(QByteArray(c.json), s, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(GatewayScenario, TheDemoWritesAndReadsBackUnchanged)
{
    const gateway::Scenario demo = gateway::Scenario::Demo();
    const QByteArray json = gateway::ScenarioToJson(demo);
    gateway::Scenario read;
    QString error;
    ASSERT_TRUE(gateway::ParseScenario(json, read, error)) << error.toStdString();
    // Comparing the two texts covers every key the writer puts out without an equality operator
    // for Scenario. The checks after it go back to the original values, since a value lost in
    // writing would be absent from both texts alike.
    EXPECT_EQ(gateway::ScenarioToJson(read), json);
    EXPECT_EQ(read.users.size(), demo.users.size());
    EXPECT_EQ(read.users[0].money, demo.users[0].money);
    EXPECT_EQ(read.speed, demo.speed);
}

TEST(GatewayScenario, AClockOffsetIsHoursEastOrWestAndSurvivesTheJsonForm)
{
    struct Case {
        const char* text;
        bool ok;
        int minutes;
    };
    // The text counts hours and the result minutes, so "+5.5" gives 330 and "-7" gives -420. A
    // full day, 1440, is still accepted and 25 hours is not. "nan" has its own case because a
    // number conversion can accept it, and it then compares false with either limit.
    const Case cases[] = {{"6", true, 360}, {"-7", true, -420}, {"+5.5", true, 330}, {"0", true, 0},
                          {"24", true, 1440}, {"25", false, 0}, {"east", false, 0}, {"", false, 0}, {"nan", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is none of the expected results, so a parser that returns true without storing
        // anything fails, even for "0".
        int minutes = 99;
        QString error;
        EXPECT_EQ(gateway::ParseClockOffset(QString::fromLatin1(c.text), minutes, error), c.ok) << error.toStdString();
        if (c.ok)
            EXPECT_EQ(minutes, c.minutes);
        else
            EXPECT_TRUE(error.contains(QLatin1String("--clock-offset"))) << error.toStdString();
    }
    gateway::Scenario west = gateway::Scenario::Demo();
    west.clockOffsetMinutes = -420;
    gateway::Scenario read;
    QString error;
    ASSERT_TRUE(gateway::ParseScenario(gateway::ScenarioToJson(west), read, error)) << error.toStdString();
    // The offset is optional, and unset differs from zero: zero follows this machine's clock,
    // while unset gives the fixed opening at 10:00. The assertion also guards the dereference
    // after it.
    ASSERT_TRUE(read.clockOffsetMinutes.has_value());
    EXPECT_EQ(*read.clockOffsetMinutes, -420);
    EXPECT_FALSE(gateway::Scenario::Demo().clockOffsetMinutes.has_value()) << "the demo keeps its 10:00 opening";
}

// A market whose exchange clock stands hours east or west of this machine's:
// its system time, its trades, the login's clock keys and the day its past
// sessions end before all read that clock.
class ClockOffsetFixture : public gwtest::WireFixture, public ::testing::WithParamInterface<int> {
protected:
    // Static because it runs while the base class is still being constructed, when no member of
    // the fixture may be used yet.
    static gateway::Scenario Offset(int minutes)
    {
        gateway::Scenario s = gateway::Scenario::Demo();
        s.clockOffsetMinutes = minutes;
        return s;
    }
    // GetParam works this early because GoogleTest stores the parameter statically before it
    // creates the test object.
    ClockOffsetFixture() : WireFixture(Offset(GetParam())) {}
};

TEST_P(ClockOffsetFixture, TheMarketRunsOnTheExchangesClock)
{
    // The parameter is in minutes and the table times are in seconds: 360 becomes 21600 and -420
    // becomes -25200.
    const int64_t shift = int64_t(GetParam()) * 60;
    const int64_t machine = QDateTime::currentSecsSinceEpoch();
    const auto rows = m_gateway.Market().Rows(QStringLiteral("TESYSTIME"));
    ASSERT_EQ(rows.size(), 1);
    // Exchange times are this machine's epoch seconds plus the shift, so converting one to local
    // time shows the exchange's wall clock. The five seconds allow for the time that passes
    // between the two clock readings.
    EXPECT_NEAR(double(rows[0].value(QStringLiteral("TIME")).toLongLong()), double(machine + shift), 5.0)
        << "the warm-up ends at the exchange's time now";
    const auto trades = m_gateway.Market().Rows(QStringLiteral("ALL_TRADES"));
    ASSERT_FALSE(trades.isEmpty());
    for (const auto& trade : trades) {
        const int64_t time = trade.value(QStringLiteral("TRADETIME")).toLongLong();
        // Fatal checks stop at the first trade out of range instead of reporting the same fault
        // for each row.
        ASSERT_LE(time, machine + shift + 5);
        ASSERT_GE(time, machine + shift - 60) << "the day's trades so far lie in the last minute of that clock";
    }
    const gateway::Scenario& scenario = m_gateway.GetScenario();
    // The shift can move the date: at 20:00 here, six hours east is 02:00 tomorrow, and at 05:00
    // here, seven hours west is 22:00 yesterday.
    EXPECT_EQ(gateway::MarketDay(scenario), QDateTime::fromSecsSinceEpoch(machine + shift).date());

    // SetUp has logged in already, but the fixture's Login keeps its reply to itself, and the
    // clock headers are in that reply.
    CRequest login(m_client);
    login.m_nCode = Wire::kLogin;
    login.m_sLogin = QStringLiteral("demo");
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    CReply reply;
    ASSERT_EQ(m_client.Execute(login, reply), 0);
    EXPECT_NEAR(reply.GetHeader(QStringLiteral("ServerTime")).toDouble(), double(machine + shift), 5.0);
    // The header has the opposite sign to the UTC offset and counts seconds. On a machine at
    // UTC+3, the 360 case gives 10800 + 21600 = 32400, so the header must say -32400; the -420
    // case gives -14400, so it must say 14400.
    const int zone = QDateTime::currentDateTime().offsetFromUtc() + int(shift);
    EXPECT_EQ(reply.GetHeader(QStringLiteral("TimeZone")).toInt(), -zone);
}

// One offset each way, of different sizes, so that a shift with the wrong sign or one that is
// ignored fails in both.
INSTANTIATE_TEST_SUITE_P(EastAndWest, ClockOffsetFixture, ::testing::Values(360, -420));

// The demo's longer warm-up: the gateway opens with part of the day's
// session already traded, most minutes of it with trades of a busy share at
// moving prices, ending where the market's clock stands, never before 06:00
// of the exchange's day and on the day whose past sessions the history
// server serves; the trades a terminal loads at login stay a few thousand.
struct WarmupCase {
    // Also becomes the test's name suffix at the instantiation, so it must be unique and made of
    // letters and digits.
    const char* name;
    int exchangeMinute;     // the exchange's time of day now; -1: no clock offset (the 10:00 opening)
    int warmupMinutes;
    int earliestMinute;     // no trade before this time of the exchange's day
    int tradedMinutes;      // Brenvik trades in at least this many minutes of the day
    int prices;             // at least this many prices
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it the struct would
// be shown as raw bytes, pointer included.
void PrintTo(const WarmupCase& c, std::ostream* out)
{
    *out << c.name;
}

// The clock offset that puts the exchange's clock at that time of day now.
int OffsetToMinuteOfDay(int minute)
{
    const QTime now = QTime::currentTime();
    // The plain difference is folded into the range from -719 to 720 minutes, well inside the day
    // a scenario accepts. At 22:00, asking for 03:00 gives 180 - 1320 = -1140, folded to 300: five
    // hours ahead. At 01:00, asking for 15:00 gives 840, folded to -600, which is 15:00 yesterday.
    // Seconds are dropped, so the exchange's clock lands within the minute asked for, not at its
    // start.
    int offset = minute - (now.hour() * 60 + now.minute());
    if (offset > 12 * 60)
        offset -= 24 * 60;
    if (offset <= -12 * 60)
        offset += 24 * 60;
    return offset;
}

// This thread's processor time in milliseconds: the work building the market
// takes, which a machine busy with a build beside the tests does not stretch
// as it stretches the wall clock.
int64_t ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The market is built directly, with no gateway or client, so the time measured is that of the
// market alone.
class GatewayWarmup : public ::testing::TestWithParam<WarmupCase> {};

TEST_P(GatewayWarmup, TheDayOpensWithItsEarlierTradesOnTheExchangesDay)
{
    const WarmupCase& c = GetParam();
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.warmupMinutes = c.warmupMinutes;
    // With -1 the offset stays unset, which selects the fixed opening and makes the market's time
    // independent of this machine's clock.
    if (c.exchangeMinute >= 0)
        scenario.clockOffsetMinutes = OffsetToMinuteOfDay(c.exchangeMinute);
    const int64_t buildStart = ThreadCpuMs();
    gateway::CMarket market(scenario);
    const int64_t buildMs = ThreadCpuMs() - buildStart;
    // Recorded in the test report, so the margin below the limit can be followed while the test
    // still passes.
    RecordProperty("build_cpu_ms", int(buildMs));
    EXPECT_LT(buildMs, 3000) << "the gateway opens at once";

    const auto clock = market.Rows(QStringLiteral("TESYSTIME"));
    ASSERT_EQ(clock.size(), 1);
    const int64_t marketNow = clock[0].value(QStringLiteral("TIME")).toLongLong();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(marketNow);
    const QDate day = gateway::MarketDay(scenario);
    // With an offset the market follows the running clock, so a few seconds must be allowed.
    // Without one its time is exact: a 90-minute warm-up ends at 10:00 + 5400 s + 45 s = 11:30:45.
    if (c.exchangeMinute >= 0)
        EXPECT_NEAR(double(marketNow), double(gateway::ExchangeNow(scenario).toSecsSinceEpoch()), 5.0);
    else
        EXPECT_EQ(now, QDateTime(day, QTime(10, 0)).addSecs(c.warmupMinutes * 60 + 45)) << "10:00, the warm-up, 180 quarter-second steps";

    const auto trades = market.Rows(QStringLiteral("ALL_TRADES"));
    RecordProperty("all_trades", int(trades.size()));
    EXPECT_LE(trades.size(), 5000) << "what the terminal loads at login";
    const QDateTime earliest = QDateTime(day, QTime(0, 0)).addSecs(c.earliestMinute * 60);
    QSet<int64_t> minutes;
    QSet<QString> prices;
    for (const auto& trade : trades) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(trade.value(QStringLiteral("TRADETIME")).toLongLong());
        ASSERT_EQ(time.date(), day) << "the history server's past sessions end where this day begins";
        ASSERT_GT(time, earliest) << time.toString(Qt::ISODate).toStdString();
        ASSERT_LE(time, now);
        if (trade.value(QStringLiteral("SECCODE")) == QLatin1String("BRVK")
            && trade.value(QStringLiteral("SECBOARD")) == QLatin1String("TQBR")) {
            // Whole minutes since the epoch: trades at 10:05:10 and 10:05:50 fall on one number
            // and count once.
            minutes.insert(time.toSecsSinceEpoch() / 60);
            prices.insert(trade.value(QStringLiteral("PRICE")));
        }
    }
    EXPECT_GE(minutes.size(), c.tradedMinutes) << "minutes of the day with Brenvik's trades, of " << trades.size() << " trades";
    // Ninety minutes and 45 seconds can touch 92 clock minutes when they begin late in one, hence
    // the two extra.
    EXPECT_LE(minutes.size(), c.warmupMinutes + 2);
    EXPECT_GE(prices.size(), c.prices) << "the price moves over the early part as it does later";

    // The last past session closes at the opening price, where this day's
    // trading begins.
    QDate before = day.addDays(-1);
    // Qt numbers Saturday 6 and Sunday 7, so from a Monday this steps back over both to Friday.
    while (before.dayOfWeek() > 5)
        before = before.addDays(-1);
    const auto past = gateway::PastDayCandles(scenario, QStringLiteral("TQBR"), QStringLiteral("BRVK"), before);
    ASSERT_FALSE(past.empty());
    // The price is written out here rather than read from the scenario, so a new opening price for
    // this share in the demo must be entered here too.
    EXPECT_DOUBLE_EQ(past.back().close, 412.60);
}

// The early limits leave about a minute of room: 90 minutes and 45 seconds before 15:00 is
// 13:29:15, and the limit is 13:28. At 06:40 the 06:00 floor leaves 40 minutes of the 90, so fewer
// minutes and prices are asked for. At 03:00 the clock is before that floor, so trades may only
// lie in the last two minutes or so, and none are required.
INSTANTIATE_TEST_SUITE_P(
    Demo, GatewayWarmup,
    ::testing::Values(WarmupCase{"OpensAtTen", -1, 90, 10 * 60, 50, 20},
                      WarmupCase{"ExchangeAfternoon", 15 * 60, 90, 13 * 60 + 28, 50, 20},
                      WarmupCase{"ExchangeEarlyMorning", 6 * 60 + 40, 90, 6 * 60, 20, 10},
                      WarmupCase{"ExchangeNight", 3 * 60, 90, 2 * 60 + 58, 0, 0},
                      WarmupCase{"ShortWarmupByDefault", 15 * 60, 0, 14 * 60 + 58, 0, 0}),
    [](const ::testing::TestParamInfo<WarmupCase>& info) { return std::string(info.param.name); });

// Feeds the gateway from scenario text instead of the built-in demo, so the parser's result is
// followed through the market tables to the login reply.
class ScenarioFixture : public gwtest::WireFixture {
protected:
    // The user must stay demo with password demo, because the base fixture's SetUp logs in with
    // that pair before each test.
    static gateway::Scenario Small()
    {
        gateway::Scenario s;
        QString error;
        const bool ok = gateway::ParseScenario(R"({
            "seed": 42, "date": "2024-03-15",
            "login": { "OrdersOffset": "7000000", "PrecisePositions": "1" },
            "resources": { "Feedback": "http://127.0.0.1:9/feedback" },
            "boards": [ { "id": "MAIN", "name": "Main board", "market": "FOND" } ],
            "securities": [ { "board": "MAIN", "code": "ALFA", "name": "Alfa Works", "price": 12.5, "lot": 100 },
                            { "board": "MAIN", "code": "BETA", "price": 3.25, "decimals": 3, "step": 0.005 } ],
            "indexes": [ { "code": "TWO", "name": "Both", "members": ["ALFA", "BETA"] } ],
            "users": [ { "login": "demo", "password": "demo", "money": 5000.00, "holdings": { "ALFA": 2 } } ] })",
                                               s, error);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
        // return a scenario.
        EXPECT_TRUE(ok) << error.toStdString();
        return s;
    }
    ScenarioFixture() : WireFixture(Small()) {}
};

TEST_F(ScenarioFixture, TheGatewayServesTheScenariosMarketAndLoginKeys)
{
    QStringList codes;
    for (const auto& row : m_gateway.Market().Rows(QStringLiteral("SECURITIES")))
        codes.append(row.value(QStringLiteral("SECCODE")));
    // The list comparison also fixes the order, which is that of the file. The parentheses keep
    // the macro from splitting the braces at their commas.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ALFA"), QStringLiteral("BETA")}));
    const auto positions = m_gateway.Market().Rows(QStringLiteral("POSITIONS"));
    ASSERT_EQ(positions.size(), 1);
    // Money appears in hundredths: 5000.00 in the file is 500000 in the table.
    EXPECT_EQ(positions[0].value(QStringLiteral("OPENBAL")), QStringLiteral("500000"));
    const auto holdings = m_gateway.Market().Rows(QStringLiteral("FIRM_HOLDING_TOTAL"));
    // The user holds ALFA alone, and BETA gets no row of zero.
    ASSERT_EQ(holdings.size(), 1);
    EXPECT_EQ(holdings[0].value(QStringLiteral("CURENTPOS")), QStringLiteral("200")) << "two lots of 100";

    CRequest login(m_client);
    login.m_nCode = Wire::kLogin;
    login.m_sLogin = QStringLiteral("demo");
    login.m_sPassword = gateway::HexUpper(gateway::PasswordDigest(QStringLiteral("demo")));
    CReply reply;
    ASSERT_EQ(m_client.Execute(login, reply), 0);
    // The first two values come from the file's "login" object and the third from "resources"; all
    // arrive as headers of the same reply.
    EXPECT_EQ(reply.GetHeader(QStringLiteral("OrdersOffset")), QStringLiteral("7000000"));
    EXPECT_EQ(reply.GetHeader(QStringLiteral("PrecisePositions")), QStringLiteral("1"));
    EXPECT_EQ(reply.GetHeader(QStringLiteral("Feedback")), QStringLiteral("http://127.0.0.1:9/feedback"));
    EXPECT_FALSE(reply.GetHeader(QStringLiteral("HomePage")).isEmpty()) << "the other addresses keep their defaults";
    EXPECT_EQ(reply.GetHeader(QStringLiteral("DefTrdAccID")), QStringLiteral("L01-00000F00"));
}

} // namespace
