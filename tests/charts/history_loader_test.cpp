// A graph's history loader against the local history server: which market,
// board and ticker it asks for, which days it asks for with and without
// skipping empty sessions, when a run ends early, and how a stop ends it
// (during a pause, during a blocked receive, and while the loader is busy
// where no connection can be shut: then it is let go and never reaches the
// graph again). The suite runs under ThreadSanitizer too (`make tsan`).
#include "support/ChartTest.h"
#include "tests/support/EventWait.h"

#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "charts/HistoryLoader.h"
#include "tools/historyserver/HistoryServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <condition_variable>
#include <ctime>
#include <functional>
#include <thread>

using historyserver::Fault;

namespace {

// A gate a loader waits at until the test opens it.
class Gate {
public:
    void Arrive()
    {
        std::unique_lock lock(m_lock);
        ++m_nArrived;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_bOpen; });
    }
    bool AwaitArrivals(int count, int limitMs = testwait::kHangMs)
    {
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(limitMs), [this, count] { return m_nArrived >= count; });
    }
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_bOpen = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_nArrived = 0;
    bool m_bOpen = false;
};

// One candle whose close names its day, on the days the filter lets through.
historyserver::DaySource Days(std::function<bool(const QDate&)> hasSession)
{
    return [hasSession](const QString&, const QString&, const QDate& day) {
        std::vector<gateway::PastCandle> candles;
        if (hasSession(day))
            candles.push_back({day, 600, 1, 2, 0.5, double(day.toJulianDay()), 100});
        return candles;
    };
}

QDate Yesterday()
{
    return LocalDate(int64_t(std::time(nullptr)) - 86400);
}

class HistoryLoaderTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        SetMarket(1);
        m_server.SetDaySource(Days([](const QDate&) { return true; }));
        QString error;
        ASSERT_TRUE(m_server.Start(0, &error)) << error.toStdString();
        HistoryTimings timings;
        timings.pauseMs = 200;
        timings.idleTimeoutMs = 20000;
        SetHistoryTimings(timings);
    }
    void TearDown() override
    {
        SetHistoryDayHook({});
        SetHistoryTimings(HistoryTimings());
        m_server.Stop();
        ChartTest::TearDown();
    }
    // A graph of slot 1 whose history is the test server's, with the
    // active settings of a run about to start.
    std::unique_ptr<CGraph> Graph(const QString& key, int depth, bool skip, int slot = 1)
    {
        auto graph = std::make_unique<CGraph>(1);
        graph->m_nSlot = slot;
        graph->m_strKey = key;
        graph->m_strHistoryServer = m_server.Address();
        graph->m_nActiveDepth = graph->m_nLoadedDepth = depth;
        graph->m_bActiveSkip = graph->m_bLoadedSkip = skip ? 1 : 0;
        return graph;
    }
    // The slot's market number, as the user interface thread writes it when
    // a login is applied: no lock; a loader takes it at its start.
    void SetMarket(int number) { m_slots.m_session->m_nMarketId = number; }
    // Starts a run and waits for its end.
    static bool Run(CGraph& graph)
    {
        graph.StartHistoryLoader();
        return testwait::Until([&graph] { return !graph.IsHistoryLoading(); });
    }
    QList<QDate> RequestedDays() const
    {
        QList<QDate> days;
        for (const historyserver::HistoryRequest& r : m_server.Requests())
            days << r.day;
        return days;
    }

    historyserver::CHistoryServer m_server;
};

} // namespace

TEST_F(HistoryLoaderTest, AsksForTheMarketBoardAndTickerTheKeyAndSlotGive)
{
    const struct {
        const char* key;
        int market;              // the slot's market number
        const char* ownMarket;   // the graph's history market text
        const char* asked;       // "market|board:ticker", or null for no request
    } cases[] = {
        {"SPBX:QWRT", 1, "", "FOREIGN|SPBX:QWRT"},
        {"TQBRKRTX", 1, "", "MICEX|TQBR:KRTX"},
        {"BRDASX:ABCD", 1, "", "MICEX|BRDA:ABCD"},
        {"AB:XYZ", 1, "", "MICEX|AB:XYZ"},
        {"ABC", 1, "", "MICEX|ABC:"},
        {"TQBRKRTX", 4, "", "FORTSF|TQBR:KRTX"},
        {"TQBRKRTX", 5, "", "FORTSO|TQBR:KRTX"},
        {"TQBRKRTX", 2, "  OWNX ", "OWNX|TQBR:KRTX"},
        {"TQBRKRTX", 1, "OWNX", "OWNX|TQBR:KRTX"},
        {"TQBRKRTX", 0, "", nullptr},
        {"TQBRKRTX", 2, "", nullptr},
        {"TQBRKRTX", 3, "", nullptr},
        {"TQBRKRTX", 6, "", nullptr},
        {"TQBRKRTX", 7, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " on market " + std::to_string(c.market));
        SetMarket(c.market);
        const qsizetype before = m_server.Requests().size();
        auto graph = Graph(QString::fromLatin1(c.key), 1, false);
        graph->m_strHistoryMarket = QString::fromLatin1(c.ownMarket);
        graph->StartHistoryLoader();
        if (!c.asked) {
            ASSERT_TRUE(testwait::Until([&] { return !graph->IsHistoryLoading(); }));
            EXPECT_EQ(graph->m_nLoadedDepth, 0) << "a run without a market code ends at once";
            EXPECT_EQ(m_server.Requests().size(), before);
        } else {
            ASSERT_TRUE(testwait::Until([&] { return m_server.Requests().size() > before; }));
            const QByteArray text = m_server.Requests()[before].text;
            EXPECT_EQ(text.left(text.indexOf("|1|")), QByteArray(c.asked));
        }
        // The graph's end stops its run (a key without a ticker is refused by
        // the server and would be asked again); what it sent is recorded
        // once its connections are closed.
        graph.reset();
        ASSERT_TRUE(testwait::Until([&] { return m_server.OpenConnections() == 0; }));
    }

    SetMarket(1);
    auto orphan = Graph(QStringLiteral("TQBRKRTX"), 1, false, 5);
    ASSERT_TRUE(Run(*orphan));
    EXPECT_EQ(orphan->m_nLoadedDepth, 0) << "no slot, no run";
}

TEST_F(HistoryLoaderTest, ALoaderAsksForTheMarketItsSlotHadWhenItStarted)
{
    // A login applied on the user interface thread changes the slot's
    // market number while a loader has just started: the loader asks for
    // the market of its start and never reads the slot on its own thread.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SetMarket(1);
        const qsizetype before = m_server.Requests().size();
        auto graph = Graph(QStringLiteral("TQBRKRTX"), 1, false);
        graph->StartHistoryLoader();
        SetMarket(4);
        ASSERT_TRUE(testwait::Until([&] { return m_server.Requests().size() > before; }));
        const QByteArray text = m_server.Requests()[before].text;
        EXPECT_EQ(text.left(text.indexOf("|1|")), QByteArray("MICEX|TQBR:KRTX"));
        ASSERT_TRUE(testwait::Until([&] { return !graph->IsHistoryLoading(); }));
    }
}

TEST_F(HistoryLoaderTest, SkippingEmptySessionsCollectsTheDepthInDaysWithData)
{
    m_server.SetDaySource(Days([](const QDate& d) { return d.toJulianDay() % 2 == 0; }));
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, true);
    const QDate yesterday = Yesterday();
    ASSERT_TRUE(Run(*graph));
    EXPECT_EQ(graph->m_nLoadedDepth, 3) << "the run ended with every day slot";
    EXPECT_EQ(graph->m_nDaysLoaded, 3);

    const QList<QDate> asked = RequestedDays();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.front(), yesterday) << "never today";
    for (qsizetype i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], asked[i - 1].addDays(-1)) << "one day further back each time";
    EXPECT_EQ(asked.size(), yesterday.toJulianDay() % 2 == 0 ? 5 : 6);

    ASSERT_EQ(graph->m_candles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto day = int64_t(graph->m_candles[i].m_dClose);
        EXPECT_EQ(day % 2, 0) << "only days with a session";
        if (i > 0) {
            EXPECT_EQ(day, int64_t(graph->m_candles[i - 1].m_dClose) - 2) << "newest first";
        }
    }
}

TEST_F(HistoryLoaderTest, WithoutSkippingTheDepthIsConsecutiveDaysEmptyOnesIncluded)
{
    m_server.SetDaySource(Days([](const QDate& d) { return d.toJulianDay() % 2 == 0; }));
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    const QDate yesterday = Yesterday();
    ASSERT_TRUE(Run(*graph));
    EXPECT_EQ(graph->m_nLoadedDepth, 3);
    EXPECT_EQ(RequestedDays(), (QList<QDate>{yesterday, yesterday.addDays(-1), yesterday.addDays(-2)}));
    const int withData = yesterday.toJulianDay() % 2 == 0 ? 2 : 1;
    EXPECT_EQ(graph->m_nDaysLoaded, withData);
    EXPECT_EQ(graph->m_candles.size(), size_t(withData));
}

TEST_F(HistoryLoaderTest, ThirtyEmptyDaysInARowEndTheRunAfterAPause)
{
    m_server.SetDaySource(Days([](const QDate&) { return false; }));
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, true);
    graph->m_candles.resize(2);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Run(*graph));
    EXPECT_GE(timer.elapsed(), GetHistoryTimings().pauseMs) << "the pause comes before the end";
    EXPECT_EQ(m_server.Requests().size(), 30);
    EXPECT_EQ(graph->m_nLoadedDepth, 0);
    EXPECT_TRUE(graph->m_candles.empty()) << "a run starts from an empty array";
}

TEST_F(HistoryLoaderTest, DepthZeroLoadsNothing)
{
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 0, false);
    graph->m_candles.resize(2);
    ASSERT_TRUE(Run(*graph));
    EXPECT_TRUE(graph->m_candles.empty());
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(HistoryLoaderTest, AChangedSecurityEndsTheRunBeforeItsNextRequest)
{
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    CGraph* target = graph.get();
    // The key changes while the first day is on its way.
    m_server.SetDaySource([target](const QString&, const QString&, const QDate& day) {
        {
            std::lock_guard guard(HistoryLock());
            target->m_strKey = QStringLiteral("TQBRMNOP");
        }
        return std::vector<gateway::PastCandle>{{day, 600, 1, 1, 1, 1, 1}};
    });
    ASSERT_TRUE(Run(*graph));
    EXPECT_EQ(m_server.Requests().size(), 1);
    EXPECT_EQ(graph->m_nLoadedDepth, 0) << "the run ended early";
}

TEST_F(HistoryLoaderTest, AServerThatClosesIsAskedForTheSameDayAgain)
{
    m_server.SetFault(Fault::CloseBeforeHeader, 2);
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 2, false);
    const QDate yesterday = Yesterday();
    ASSERT_TRUE(Run(*graph));
    EXPECT_EQ(RequestedDays(), (QList<QDate>{yesterday, yesterday, yesterday, yesterday.addDays(-1)}));
    EXPECT_EQ(graph->m_nLoadedDepth, 2);
    EXPECT_EQ(graph->m_candles.size(), 2u);
}

TEST_F(HistoryLoaderTest, AnyOtherFailureEndsTheRunAndKeepsTheDaysBefore)
{
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    historyserver::CHistoryServer* server = &m_server;
    SetHistoryDayHook([server] { server->SetFault(Fault::ObjectMember); });
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(Run(*graph));
    EXPECT_GE(timer.elapsed(), GetHistoryTimings().pauseMs);
    EXPECT_EQ(m_server.Requests().size(), 2);
    EXPECT_EQ(graph->m_nLoadedDepth, 0);
    EXPECT_EQ(graph->m_candles.size(), 1u) << "yesterday's candles stay";
}

TEST_F(HistoryLoaderTest, AStopEndsAPausingLoaderAtOnce)
{
    HistoryTimings timings = GetHistoryTimings();
    timings.pauseMs = 60000;
    SetHistoryTimings(timings);
    m_server.SetFault(Fault::ObjectMember);
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    graph->StartHistoryLoader();
    // The failed day's connection is closed: the loader pauses.
    ASSERT_TRUE(testwait::Until([&] { return m_server.Requests().size() == 1 && m_server.OpenConnections() == 0; }));
    const std::weak_ptr<CHistoryLoaderState> state = graph->m_pLoader;
    QElapsedTimer timer;
    timer.start();
    graph->StopHistoryLoader();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(graph->IsHistoryLoading());
    EXPECT_TRUE(testwait::Until([&] { return state.expired(); })) << "the thread ended";
    EXPECT_EQ(m_server.Requests().size(), 1);
}

TEST_F(HistoryLoaderTest, AStopShutsTheConnectionOfABlockedReceive)
{
    m_server.SetFault(Fault::NoHeader, -1);
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    graph->StartHistoryLoader();
    const std::weak_ptr<CHistoryLoaderState> state = graph->m_pLoader;
    ASSERT_TRUE(testwait::Until([&] { return m_server.Requests().size() == 1; }));
    ASSERT_TRUE(testwait::Until([&] { return state.lock()->RecordedSocket() >= 0; })) << "the graph holds the connection";
    QElapsedTimer timer;
    timer.start();
    graph->StopHistoryLoader();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(testwait::Until([&] { return state.expired(); })) << "the receive returned and the thread ended";
    EXPECT_TRUE(testwait::Until([&] { return m_server.OpenConnections() == 0; })) << "the connection is closed";
    EXPECT_EQ(m_server.Requests().size(), 1) << "no retry after the stop";
}

TEST_F(HistoryLoaderTest, ALoaderThatDoesNotEndInTimeIsLetGoAndNeverReachesTheGraph)
{
    Gate gate;
    SetHistoryDayHook([&gate] { gate.Arrive(); });
    auto graph = Graph(QStringLiteral("TQBRKRTX"), 3, false);
    auto doomed = Graph(QStringLiteral("TQBRMNOP"), 3, false);
    graph->StartHistoryLoader();
    doomed->StartHistoryLoader();
    // Both loaders hold a day they are about to hand over.
    ASSERT_TRUE(gate.AwaitArrivals(2));
    ASSERT_TRUE(testwait::Until([&] { return m_server.Requests().size() == 2 && m_server.OpenConnections() == 0; }));

    const std::weak_ptr<CHistoryLoaderState> kept = graph->m_pLoader, gone = doomed->m_pLoader;
    QElapsedTimer timer;
    timer.start();
    graph->StopHistoryLoader();
    EXPECT_LT(timer.elapsed(), 1000) << "the stop waits only its short while";
    EXPECT_FALSE(kept.expired()) << "the loader still runs, on its own state";
    EXPECT_FALSE(graph->IsHistoryLoading()) << "the graph has let it go";
    doomed.reset();   // the graph goes while its loader still runs

    gate.Open();
    ASSERT_TRUE(testwait::Until([&] { return kept.expired() && gone.expired(); })) << "both loaders end by themselves";
    EXPECT_TRUE(graph->m_candles.empty()) << "no candle of the stopped run";
    EXPECT_EQ(graph->m_nDaysLoaded, 0);
    EXPECT_EQ(graph->m_nLoadedDepth, 3) << "a stopped run leaves the graph as it was";
    std::unique_lock lock(HistoryLock(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock()) << "and the history lock free";
    EXPECT_EQ(m_server.Requests().size(), 2) << "neither asked for another day";
}
