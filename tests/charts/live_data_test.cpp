// Live data into chart pages: the calendar of bar periods, where trades and
// bar rows land on the page's bar axis and in the graphs' bars, the latency
// graphs, and the data pass over slots whose replicas the tests fill: every
// row reaches a page once, across passes, reconnections, replicas emptied
// or cut from the head, page resets inside the pass; the trading day
// filter, own trades and orders, exchange history rows and loaded candles.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/core/support/PinnedWallClock.h"
#include "tests/support/EventWait.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/LiveData.h"
#include "core/iface/MicexCodes.h"
#include "session/SlotMessages.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tools/historyserver/HistoryServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// Sums over a graph's bars.
struct Totals {
    size_t bars = 0;
    double volume = 0;
    // Counts the trades taken into the bars. Bar rows and loaded candles add volume but are not
    // counted as trades, so a test can tell the two sources apart by this sum.
    int64_t ticks = 0;
};
Totals Of(const CGraph& graph)
{
    Totals t;
    t.bars = graph.m_bars.size();
    for (const CBar& b : graph.m_bars) {
        t.volume += b.m_dVolume;
        t.ticks += b.m_nCount;
    }
    return t;
}

// Shared ground for the live data tests: one chart with one page, and slots whose tables each test
// fills by hand. Nothing reaches a graph until the test runs a pass, so a test decides which rows
// one pass finds together. The securities differ in code only; both have two decimals and a price
// step of one unit, so a raw price of 10000 stands for 100.00.
class LiveData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        SetSystemColours(PinnedColours());
        // The slot array is installed as a plain pointer to a member of this fixture. TearDown has
        // to take it back before the members go, or the pointer would outlive the slots.
        SetSlotArray(&m_slots);
        m_page = m_chart.AddNewPage();
        m_brvk = m_slots.AddSecurity(0, QStringLiteral("TQBR"), QStringLiteral("BRVK"), 2, 1);
        m_nrdl = m_slots.AddSecurity(0, QStringLiteral("TQBR"), QStringLiteral("NRDL"), 2, 1);
    }
    void TearDown() override
    {
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }
    // Local time on one fixed Wednesday, 18 March 2026, in the pinned zone. Tests that need
    // another day call LocalTime themselves.
    int64_t At(int hour, int minute, int second = 0) const { return LocalTime(2026, 3, 18, hour, minute, second); }
    // One data pass over the whole chart. The result tells how many pages were repainted, which
    // the tests use to see that a pass with nothing new does nothing.
    LiveDataPass Pass() { return RefreshLiveData(m_chart); }

    // Declared first, so the zone is pinned before the slots and chart are built and is released
    // only after they are destroyed.
    PinnedTimeZone m_tz{"Europe/Berlin"};
    LiveSlots m_slots;
    CChart m_chart;
    CChartPage* m_page = nullptr;
    CLSecurity* m_brvk = nullptr;
    CLSecurity* m_nrdl = nullptr;
};

} // namespace

// --- The calendar of bar periods ------------------------------------------------------------

TEST(BarPeriods, EachPeriodStartsWhereItsCalendarSays)
{
    // The zone must be pinned before the first LocalTime call, since the expected starts below are
    // computed in it too.
    PinnedTimeZone berlin("Europe/Berlin");
    // A Wednesday afternoon; then a Sunday just after the clocks went forward.
    const int64_t wednesday = LocalTime(2026, 3, 18, 14, 37, 25);
    // Noon on this day is only 11 hours after local midnight, because the night lost an hour.
    // Taking 12 hours off would give 23:00 on the 28th, so a day's start has to come from the
    // calendar and not from subtracting seconds.
    const int64_t sunday = LocalTime(2026, 3, 29, 12, 0, 0);
    struct Case {
        int64_t time;
        int index;
        int interval;
        int64_t start;
    };
    // Up to an hour the start is the time rounded down to the interval: 14:37 gives 14:30 for 900
    // seconds but 14:20 for 1200. From the day on the calendar decides: index 9 has an interval of
    // 30 days and index 10 one of 365, yet they start on the 1st of the month and on 1 January.
    // Index 11, two minutes, stands after the year, so the indices are not in order of length.
    const Case cases[] = {
        {wednesday, 0, 60, LocalTime(2026, 3, 18, 14, 37)},
        {wednesday, 1, 300, LocalTime(2026, 3, 18, 14, 35)},
        {wednesday, 2, 600, LocalTime(2026, 3, 18, 14, 30)},
        {wednesday, 3, 900, LocalTime(2026, 3, 18, 14, 30)},
        {wednesday, 4, 1200, LocalTime(2026, 3, 18, 14, 20)},
        {wednesday, 5, 1800, LocalTime(2026, 3, 18, 14, 30)},
        {wednesday, 6, 3600, LocalTime(2026, 3, 18, 14, 0)},
        {wednesday, 7, 86400, LocalTime(2026, 3, 18)},
        {wednesday, 8, 604800, LocalTime(2026, 3, 16)},
        {wednesday, 9, 2592000, LocalTime(2026, 3, 1)},
        {wednesday, 10, 31536000, LocalTime(2026, 1, 1)},
        {wednesday, 11, 120, LocalTime(2026, 3, 18, 14, 36)},
        // Local midnight before the change, Monday of the week before it.
        {sunday, 7, 86400, LocalTime(2026, 3, 29)},
        {sunday, 8, 604800, LocalTime(2026, 3, 23)},
        {sunday, 6, 3600, LocalTime(2026, 3, 29, 12)},
    };
    for (const Case& c : cases) {
        // Set to zero for each case, so that a start left over from the case before cannot pass
        // for an answer.
        int64_t start = 0;
        ASSERT_TRUE(BarPeriodStart(c.time, c.index, c.interval, start)) << c.index;
        EXPECT_EQ(start, c.start) << "period " << c.index << " of " << c.time;
    }
}

TEST(BarPeriods, DaysAndWeeksEastOfUtcStayOnTheirLocalDate)
{
    // Moscow is three hours ahead of UTC, so local midnight on the 18th is 21:00 UTC on the 17th.
    // Rounding down to a UTC day would give 03:00 local time on the 17th, and a daily row would
    // land in the bar of the day before.
    PinnedTimeZone moscow("Europe/Moscow");
    // A daily row stamped at local midnight, and the last minutes of a Sunday.
    const int64_t midnight = LocalTime(2026, 3, 18);
    int64_t start = 0;
    ASSERT_TRUE(BarPeriodStart(midnight, 7, 86400, start));
    EXPECT_EQ(start, midnight);
    // The two times lie twenty minutes apart on either side of Sunday's midnight: 23:50 still
    // belongs to the week of the 16th, 00:10 already to that of the 23rd.
    ASSERT_TRUE(BarPeriodStart(LocalTime(2026, 3, 22, 23, 50), 8, 604800, start));
    EXPECT_EQ(start, LocalTime(2026, 3, 16)) << "weeks begin on Monday";
    ASSERT_TRUE(BarPeriodStart(LocalTime(2026, 3, 23, 0, 10), 8, 604800, start));
    EXPECT_EQ(start, LocalTime(2026, 3, 23));
}

TEST(BarPeriods, ATimeBeforeTheCalendarHasNoDayOrLongerPeriod)
{
    PinnedTimeZone berlin("Europe/Berlin");
    const int64_t longAgo = -3000000000LL;   // 1874
    int64_t start = 0;
    // Day, week, month and year are refused alike, though each is asked for with the interval of a
    // day: the index is what selects the calendar periods.
    for (int index : {7, 8, 9, 10})
        EXPECT_FALSE(BarPeriodStart(longAgo, index, 86400, start)) << index;
    ASSERT_TRUE(BarPeriodStart(longAgo, 0, 60, start));
    // The remainder of a negative number is zero or negative in C++, so it is brought into 0 to 59
    // before it is taken off. For -61 that gives 59 and a start of -120, the minute below and not
    // the one above. The time used here is a whole number of minutes, so its start is the time
    // itself.
    EXPECT_EQ(start, longAgo - ((longAgo % 60) + 60) % 60);
}

// --- Bars ---------------------------------------------------------------------------------------

TEST_F(LiveData, ATradeAtABarsEndOpensTheNextBar)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // A bar covers its start but not its end: 10:00:59 is still in the first minute, while
    // 10:01:00 belongs to the second.
    for (int64_t t : {At(10, 0, 0), At(10, 0, 59), At(10, 1, 0)})
        m_slots.AddTrade(0, m_brvk, t, 10000, 1);
    Pass();
    ASSERT_EQ(graph->m_bars.size(), 2u);
    EXPECT_EQ(graph->m_bars[0].m_nCount, 2);
    EXPECT_EQ(graph->m_bars[1].m_nStart, At(10, 1));
    EXPECT_EQ(graph->m_bars[1].m_nCount, 1);
    // The page has a bar axis of its own beside the graph's bars. With a single graph the two have
    // the same length.
    EXPECT_EQ(m_page->m_bars.size(), 2u);
    EXPECT_EQ(m_page->m_nFirstBarTime, At(10, 0));
    EXPECT_TRUE(AxisHolds(*m_page));
}

// The page's axis is the union of the periods of its graphs, so a period that comes early has to
// be inserted and the bars of both graphs have to keep their places on it. The orders cover
// inserting at the head, inserting in the middle, and a period that the other graph has already
// opened.
TEST_F(LiveData, EarlierTradesTakeThePlaceOfTheirPeriodInEveryGraph)
{
    // Trades of two securities as (security, minute), in several orders;
    // each graph has bars of periods the other lacks.
    struct Row {
        int security;
        int minute;
    };
    // In the second order minute 2 comes before everything read so far, minute 3 falls right after
    // it, and minute 6 goes between 5 and 7. In the third both securities trade in minutes 7 and
    // 4, which must share one place on the axis. The fourth runs backwards, so each row moves the
    // head.
    const std::vector<std::vector<Row>> orders = {
        {{0, 5}, {1, 7}, {0, 9}},
        {{0, 5}, {1, 7}, {0, 2}, {1, 3}, {0, 6}},
        {{1, 7}, {0, 7}, {1, 1}, {0, 4}, {1, 4}},
        {{0, 9}, {0, 8}, {1, 7}, {1, 6}, {0, 5}, {1, 4}, {0, 3}},
    };
    for (size_t n = 0; n < orders.size(); ++n) {
        SCOPED_TRACE(n);
        // Each order starts from an empty page and a fresh session. Rows or axis bars left from
        // the order before would shift the earliest minute and the count checked below.
        m_page->DeleteAllGraphs();
        m_page->ResetData();
        m_slots.NewSession(0);
        CGraph* a = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
        CGraph* b = AddLiveGraph(*m_page, 0, m_nrdl->GetKey());
        // Above any minute used, so the first row sets it.
        int earliest = 60;
        for (const Row& r : orders[n]) {
            // The trades come at second 30, so a bar start equal to the full minute shows that the
            // time was rounded down.
            m_slots.AddTrade(0, r.security == 0 ? m_brvk : m_nrdl, At(10, r.minute, 30), 10000 + r.minute, 1);
            earliest = std::min(earliest, r.minute);
            // Row by row, so that every row that comes early moves the axis.
            Pass();
            ASSERT_TRUE(AxisHolds(*m_page));
        }
        EXPECT_EQ(m_page->m_bars.front().m_nStart, At(10, earliest));
        EXPECT_EQ(m_page->m_nFirstBarTime, At(10, earliest));
        // The trades counted in both graphs add up to the rows given, so moving the axis neither
        // lost a trade nor counted one twice.
        EXPECT_EQ(Of(*a).ticks + Of(*b).ticks, int64_t(orders[n].size()));
    }
}

TEST_F(LiveData, AnInactiveGraphsBarsKeepTheirPeriodsWhenEarlierDataCome)
{
    CGraph* resting = AddLiveGraph(*m_page, 0, m_nrdl->GetKey());
    CGraph* live = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    m_slots.AddTrade(0, m_nrdl, At(10, 5), 10000, 1);
    m_slots.AddTrade(0, m_nrdl, At(10, 7), 10000, 1);
    Pass();
    // Switched off, then the page takes trades of minutes before its bars.
    resting->m_bActive = 0;
    // Minute 1 goes before the resting graph's bars and minute 6 between them. The axis becomes 1,
    // 5, 6, 7, so the places of the resting graph's two bars move from 0 and 1 to 1 and 3,
    // although the graph itself takes no data.
    m_slots.AddTrade(0, m_brvk, At(10, 1), 10000, 1);
    m_slots.AddTrade(0, m_brvk, At(10, 6), 10000, 1);
    Pass();
    ASSERT_EQ(m_page->m_bars.size(), 4u);
    EXPECT_EQ(live->m_bars.size(), 2u);
    EXPECT_EQ(resting->m_bars.size(), 2u);
    EXPECT_TRUE(AxisHolds(*m_page)) << "switched on again, it shows its bars where they were";
}

TEST_F(LiveData, OpenAndCloseFollowTheTradeTimesNotTheirOrder)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // (second, price): an earlier time opens, a time equal to the last closes.
    const std::pair<int, int32_t> trades[] = {{30, 10000}, {10, 9000}, {30, 11000}, {20, 9500}};
    // Traced: 100 at second 30 opens and closes the bar; 90 at second 10 takes over the open; 110,
    // again at second 30, takes over the close; 95 at second 20 lies between the first and last
    // times and changes neither. Four trades of 2 make the volume 8.
    for (const auto& [second, price] : trades)
        m_slots.AddTrade(0, m_brvk, At(10, 0, second), price, 2);
    Pass();
    ASSERT_EQ(graph->m_bars.size(), 1u);
    const CBar& bar = graph->m_bars[0];
    EXPECT_TRUE(BarIs(bar, 90, 110, 90, 110, 8));
    EXPECT_EQ(bar.m_nCount, 4);
    EXPECT_EQ(bar.m_nFirstTime, At(10, 0, 10));
    EXPECT_EQ(bar.m_nLastTime, At(10, 0, 30));
    // The scale's price range follows the bar's low and high, not its open and close alone.
    const CGraphScale* scale = graph->GetScaleRange();
    EXPECT_DOUBLE_EQ(scale->m_dPriceMin, 90.0);
    EXPECT_DOUBLE_EQ(scale->m_dPriceMax, 110.0);
}

TEST_F(LiveData, LatencyGraphsTakeEveryTradeOfTheirSlotWithinTwoSeconds)
{
    // The terminal's latency is measured against the wall clock, so the clock is pinned at noon to
    // make the differences exact.
    const PinnedWallClock clock(At(12, 0, 0));
    // These keys name no security: such a graph takes the trades of both securities in its slot.
    // The value of a trade is a time difference in milliseconds, held within -2000 and 2000.
    CGraph* terminal = AddLiveGraph(*m_page, 0, QStringLiteral("$TRMDIFF"));
    CGraph* server = AddLiveGraph(*m_page, 0, QStringLiteral("$SVRDIFF"));
    CGraph* otherSlot = AddLiveGraph(*m_page, 1, QStringLiteral("$TRMDIFF"));
    // The server stamps every trade 1.5 s after its time.
    auto stamped = [](CLBaseTrade* t) {
        // SYSTIME counts 100-nanosecond units from 1601. The first number added is the seconds
        // from 1601 to 1970, and 15000000 units are the 1.5 seconds.
        t->Details().SYSTIME = (t->TRADETIME + 11644473600LL) * 10000000LL + 15000000LL;
        return t;
    };
    stamped(m_slots.AddTrade(0, m_brvk, At(11, 59, 55), 10000, 1));               // 5000 ms ago
    // The microseconds are set after the stamp, which was made from the whole second. The trade
    // thus happened at 59.25, leaving 750 ms to the pinned noon and 1500 - 250 = 1250 ms to the
    // server's stamp.
    stamped(m_slots.AddTrade(0, m_brvk, At(11, 59, 59), 10000, 1))->MICROSECONDS = 250000;   // 750 ms
    stamped(m_slots.AddTrade(0, m_nrdl, At(12, 0, 3), 10000, 1));                 // 3 s ahead
    Pass();

    ASSERT_EQ(terminal->m_bars.size(), 2u);
    EXPECT_DOUBLE_EQ(terminal->m_bars[0].m_dOpen, 2000.0) << "5000 ms is shown as 2000";
    EXPECT_DOUBLE_EQ(terminal->m_bars[0].m_dClose, 750.0);
    // A trade ahead of the local clock gives a negative latency, limited at -2000 just as a late
    // one is at 2000. It falls in the minute of 12:00 and so opens the second bar.
    EXPECT_DOUBLE_EQ(terminal->m_bars[1].m_dOpen, -2000.0) << "-3000 ms is shown as -2000";
    ASSERT_EQ(server->m_bars.size(), 2u);
    EXPECT_DOUBLE_EQ(server->m_bars[0].m_dOpen, 1500.0);
    EXPECT_DOUBLE_EQ(server->m_bars[0].m_dClose, 1250.0);
    EXPECT_DOUBLE_EQ(server->m_bars[1].m_dOpen, 1500.0);
    EXPECT_TRUE(otherSlot->m_bars.empty()) << "another slot's trades are not its own";
    EXPECT_TRUE(AxisHolds(*m_page));
}

TEST_F(LiveData, SixtyMinuteRowsMakeOneHourBarAndNoHistoryIsAskedFor)
{
    m_page->m_nInterval = 3600;
    m_page->m_nPeriodIndex = 6;
    m_page->m_bEnableHistory = 1;
    m_page->m_nHistoryDepth = 0;
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    graph->m_nHistoryDepth = -1;   // the page's, which is none
    // The last ten minutes come first.
    std::vector<int> minutes(60);
    std::iota(minutes.begin(), minutes.end(), 0);
    // The rows arrive as minutes 50 to 59, then 0 to 49. Minute 0 must therefore take over an open
    // already set by minute 50, and minute 49, read last, must not take the close from minute 59.
    std::rotate(minutes.begin(), minutes.begin() + 50, minutes.end());
    // Prices rise by one each minute, with a spike up in minute 17 and one down in minute 41. The
    // high is 100.5 + 17 + 100 = 217.5, the low 99.5 + 41 - 60 = 80.5, the close 100.25 + 59 =
    // 159.25, and the volumes 1 to 60 add up to 1830.
    for (int m : minutes)
        m_slots.AddBarRow(0, m_brvk, At(10, m), 100 + m, 100.5 + m + (m == 17 ? 100 : 0), 99.5 + m - (m == 41 ? 60 : 0),
                          100.25 + m, m + 1);
    Pass();

    ASSERT_EQ(graph->m_bars.size(), 1u);
    const CBar& bar = graph->m_bars[0];
    EXPECT_EQ(bar.m_nStart, At(10, 0));
    // The first minute's open, the last one's close, the extremes, the sum.
    EXPECT_TRUE(BarIs(bar, 100, 217.5, 80.5, 159.25, 60 * 61 / 2.0));
    // Bar rows carry volume but no trades, so the count stays at zero.
    EXPECT_EQ(bar.m_nCount, 0);
    EXPECT_EQ(graph->m_nLoadedDepth, 0) << "no load was started";
    EXPECT_TRUE(graph->m_strHistoryKey.isEmpty());
}

// --- The data pass -----------------------------------------------------------------------------

TEST_F(LiveData, EveryRowReachesThePageOnceAlsoAfterANewSession)
{
    m_page->m_bEnableHistory = 1;
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // Fills the replicas from their first row in the same way each time, so calling it again after
    // a new session plays the same data once more. The bar rows lie in the 10 o'clock hour, away
    // from the trades, so that each source makes bars of its own.
    auto fill = [this](int trades, int ownTrades) {
        for (int i = 0; i < trades; ++i)
            m_slots.AddTrade(0, m_brvk, At(11, i), 10000 + i, 10 + i);
        for (int i = 0; i < ownTrades; ++i)
            m_slots.AddOwnTrade(0, m_brvk, i + 1, At(11, i, 5), 10000 + i, 1, i % 2 != 0);
        m_slots.AddBarRow(0, m_brvk, At(10, 0), 99, 101, 98, 100, 500);
        m_slots.AddBarRow(0, m_brvk, At(10, 1), 100, 102, 99, 101, 700);
    };
    fill(3, 2);
    EXPECT_GT(Pass().pagesRepainted, 0);
    EXPECT_EQ(Pass().pagesRepainted, 0) << "nothing new";
    // Later rows of the same session: only these may be added to what the page already holds.
    // Their volumes, 13 and 14, go on from the first three, so the five trades match those of a
    // later fill(5, 3).
    for (int i = 3; i < 5; ++i)
        m_slots.AddTrade(0, m_brvk, At(11, i), 10000, 10 + i);
    m_slots.AddOwnTrade(0, m_brvk, 3, At(11, 4, 5), 10004, 1, false);
    EXPECT_TRUE(Pass().liveRepaint);
    const Totals before = Of(*graph);
    EXPECT_DOUBLE_EQ(before.volume, 10 + 11 + 12 + 13 + 14 + 500 + 700);
    EXPECT_EQ(before.ticks, 5);
    EXPECT_EQ(graph->m_trades.size(), 3u);

    // The slot reconnects: the same rows come again in a new session.
    m_page->m_bResetMark = 0;
    // Reading places of the old session mean nothing in the new one. The page has to drop its bars
    // and marks and read from the start; keeping them would double the volume of 1260.
    m_slots.NewSession(0);
    fill(5, 3);
    Pass();
    EXPECT_EQ(m_page->m_bResetMark, 1);
    EXPECT_EQ(Of(*graph).bars, before.bars);
    EXPECT_DOUBLE_EQ(Of(*graph).volume, before.volume) << "bar volumes are not doubled";
    EXPECT_EQ(graph->m_trades.size(), 3u) << "trade marks are not doubled";
    EXPECT_TRUE(AxisHolds(*m_page));
}

// The session number alone does not reveal that a table was emptied and filled again. The page
// must notice it and start over: adding the five new rows to the 20 already held would give 45
// instead of 25.
TEST_F(LiveData, AReplicaEmptiedWithinTheSessionStartsThePageOver)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    for (int i = 0; i < 4; ++i)
        m_slots.AddTrade(0, m_brvk, At(11, i), 10000, 5);
    Pass();
    m_page->m_bResetMark = 0;
    // The table is loaded again from its first block, within the session.
    m_slots.Slot(0).m_ALL_TRADES.RemoveAllRows();
    for (int i = 0; i < 4; ++i)
        m_slots.AddTrade(0, m_brvk, At(11, i), 10000, 5);
    m_slots.AddTrade(0, m_brvk, At(11, 4), 10000, 5);
    Pass();
    EXPECT_DOUBLE_EQ(Of(*graph).volume, 25.0);
    EXPECT_EQ(Of(*graph).ticks, 5);
    EXPECT_EQ(m_page->m_bResetMark, 1);
}

// The reading place belongs to a row, not to an index. After three of five rows are cut and two
// come, the table has four rows, so a place kept as a count of 5 would lie past its end and the
// two new trades would be missed.
TEST_F(LiveData, RowsRemovedFromTheReplicaNeitherMoveNorStrandTheReadingPlace)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    CTableBase& trades = m_slots.Slot(0).m_ALL_TRADES;
    for (int i = 0; i < 5; ++i)
        m_slots.AddTrade(0, m_brvk, At(11, i), 10000, 1);
    Pass();
    // A capped table drops its oldest rows as new ones come.
    for (int i = 0; i < 3; ++i)
        trades.RemoveRowAt(0);
    m_slots.AddTrade(0, m_brvk, At(11, 5), 10000, 1);
    m_slots.AddTrade(0, m_brvk, At(11, 6), 10000, 1);
    Pass();
    // Five trades read before the cut and two after it: bars keep the trades whose rows have since
    // left the table.
    EXPECT_EQ(Of(*graph).ticks, 7);
    // The row read last goes, then one more comes.
    trades.RemoveRowAt(trades.GetCount() - 1);
    m_slots.AddTrade(0, m_brvk, At(11, 7), 10000, 1);
    Pass();
    EXPECT_EQ(Of(*graph).ticks, 8) << "the row after the one that went is read, once";
    // The reading place is the position of the tail row, though the row it named before has been
    // removed.
    EXPECT_EQ(m_page->m_chartSlots[0].m_posTrades, trades.GetTail()->m_pos);
}

// The filter compares the date of a trade with the server's present date, which is the local clock
// plus the slot's offset. Skipped rows still count as read, or each later pass would go through
// them again.
TEST_F(LiveData, WithCurrentDateOnlyTheServersYesterdayIsSkippedAndPassed)
{
    struct Case {
        const char* name;
        int64_t now;
        int offset;     // the slot's server time offset: server minus local
        std::vector<std::pair<int64_t, bool>> trades;   // time by the server's clock, taken
    };
    // In the second case the server's clock is 23:30 on the 17th, so a trade stamped 00:10 on the
    // 18th is left out as well: the date has to be the same, not merely no older. In the third
    // case it is 01:00 on the 19th, so noon on the 18th is already yesterday.
    const Case cases[] = {
        {"same clock", At(12, 0), 0,
         {{LocalTime(2026, 3, 17, 15, 0), false}, {LocalTime(2026, 3, 17, 23, 59), false}, {At(9, 30), true},
          {At(11, 59), true}}},
        // Just after local midnight the server's day is still the 17th.
        {"server an hour behind", At(0, 30), -3600,
         {{LocalTime(2026, 3, 16, 23, 50), false}, {At(0, 10), false}, {LocalTime(2026, 3, 17, 0, 20), true},
          {LocalTime(2026, 3, 17, 23, 10), true}}},
        // Just before local midnight the server has begun the 19th.
        {"server two hours ahead", At(23, 0), 7200,
         {{At(12, 0), false}, {LocalTime(2026, 3, 19, 0, 30), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page->DeleteAllGraphs();
        m_slots.NewSession(0);
        CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
        CRequestSocket& s = m_slots.Slot(0);
        s.m_bCurrentDateOnly = 1;
        s.m_nServerTimeOffset = c.offset;
        const PinnedWallClock clock(c.now);
        int taken = 0;
        for (const auto& [time, take] : c.trades) {
            m_slots.AddTrade(0, m_brvk, time, 10000, 1);
            taken += take ? 1 : 0;
        }
        Pass();
        EXPECT_EQ(Of(*graph).ticks, taken);
        EXPECT_EQ(m_page->m_chartSlots[0].m_posTrades, s.m_ALL_TRADES.GetTail()->m_pos)
            << "the reading place moved past the rows skipped";
        // One more of yesterday's and one of today's: only today's is new.
        m_slots.AddTrade(0, m_brvk, c.trades.front().first, 10000, 1);
        m_slots.AddTrade(0, m_brvk, c.trades.back().first, 10000, 1);
        Pass();
        EXPECT_EQ(Of(*graph).ticks, taken + 1);
        s.m_bCurrentDateOnly = 0;
        s.m_nServerTimeOffset = 0;
    }
}

TEST_F(LiveData, TradesOfOtherTypesAndWithoutASecurityAreSkipped)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // Either case of the letter T and an unset type are taken, the other letters are not. With the
    // trade that has no security, six rows leave three ticks.
    const std::pair<uint8_t, bool> types[] = {{'T', true}, {'t', true}, {0, true}, {'N', false}, {'R', false}};
    for (const auto& [type, taken] : types)
        m_slots.AddTrade(0, m_brvk, At(10, 0), 10000, 1)->TRADETYPE = type;
    m_slots.AddTrade(0, m_brvk, At(10, 0), 10000, 1)->SecurityRow = nullptr;
    Pass();
    EXPECT_EQ(Of(*graph).ticks, 3);
}

TEST_F(LiveData, AHistoryRowFeedsTheGraphsOfEverySlotShowingItsSecurity)
{
    m_page->m_bEnableHistory = 1;
    CGraph* first = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // The row comes in through slot 0 only. The graph of slot 1 gets it because it shows the same
    // security key, unlike trades, which feed the graphs of their own slot.
    CGraph* second = AddLiveGraph(*m_page, 1, m_brvk->GetKey());
    CGraph* other = AddLiveGraph(*m_page, 0, m_nrdl->GetKey());
    m_slots.AddBarRow(0, m_brvk, At(10, 0), 99, 101, 98, 100, 500);
    Pass();
    EXPECT_DOUBLE_EQ(Of(*first).volume, 500.0);
    EXPECT_DOUBLE_EQ(Of(*second).volume, 500.0);
    EXPECT_TRUE(other->m_bars.empty());
    // Without history the page leaves the rows alone.
    m_page->m_bEnableHistory = 0;
    m_slots.AddBarRow(0, m_brvk, At(10, 1), 99, 101, 98, 100, 500);
    Pass();
    EXPECT_DOUBLE_EQ(Of(*first).volume, 500.0);
}

TEST_F(LiveData, AGraphWithoutDecimalsTakesThemFromItsSlotWithTheFirstData)
{
    m_page->m_bEnableHistory = 1;
    CLSecurity* fine = m_slots.AddSecurity(0, QStringLiteral("TQBR"), QStringLiteral("MGNT"), 3, 5);
    CGraph* byTrade = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    CGraph* byBar = AddLiveGraph(*m_page, 0, fine->GetKey());
    // INT32_MIN marks decimals as not looked up, since 0 is a valid number of them. One graph gets
    // its first data from a trade and the other from a bar row, so both ways have to do the
    // lookup.
    for (CGraph* graph : {byTrade, byBar}) {
        graph->m_nDecimals = INT32_MIN;   // not looked up yet
        graph->m_dPriceStep = 0;
    }
    m_slots.AddTrade(0, m_brvk, At(10, 0), 10000, 1);
    m_slots.AddBarRow(0, fine, At(10, 0), 99, 101, 98, 100, 500);
    Pass();
    EXPECT_EQ(byTrade->m_nDecimals, 2);
    EXPECT_DOUBLE_EQ(byTrade->m_dPriceStep, 0.01);
    EXPECT_EQ(byBar->m_nDecimals, 3);
    // The step is given in units of the last decimal: 5 with three decimals is 0.005.
    EXPECT_DOUBLE_EQ(byBar->m_dPriceStep, 0.005);
}

TEST_F(LiveData, DayPagesReadTheDailyHistory)
{
    m_page->m_bEnableHistory = 1;
    m_page->m_nInterval = 86400;
    m_page->m_nPeriodIndex = 7;
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // A minute row inside the 18th. A page of daily bars must leave it out, or the total would be
    // 17500 instead of 17000.
    m_slots.AddBarRow(0, m_brvk, At(10, 0), 99, 101, 98, 100, 500);
    m_slots.AddBarRow(0, m_brvk, LocalTime(2026, 3, 17), 97, 99, 96, 98, 9000, true);
    m_slots.AddBarRow(0, m_brvk, LocalTime(2026, 3, 18), 98, 102, 97, 101, 8000, true);
    Pass();
    ASSERT_EQ(graph->m_bars.size(), 2u);
    EXPECT_EQ(graph->m_bars[0].m_nStart, LocalTime(2026, 3, 17));
    EXPECT_DOUBLE_EQ(Of(*graph).volume, 17000.0);
}

// Order marks are not read on from a place as trades are: they are matched to the replica by order
// number, so they are added, updated and dropped as its rows change. Orders of another security or
// of none get no mark.
TEST_F(LiveData, OwnOrderMarksFollowTheOrdersReplica)
{
    m_page->m_bShowOrders = 1;
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    CTableBase& orders = m_slots.Slot(0).m_ORDERS;
    CLOrder* first = m_slots.AddOrder(0, m_brvk, 1, 10050, 10, 10, false);
    m_slots.AddOrder(0, m_brvk, 2, 10110, 5, 5, true);
    m_slots.AddOrder(0, m_nrdl, 3, 20000, 5, 5, true);
    m_slots.AddOrder(0, m_brvk, 4, 10000, 5, 5, true)->SecurityRow = nullptr;
    EXPECT_TRUE(Pass().liveRepaint);
    ASSERT_EQ(graph->m_orders.size(), 2u);
    // Orders have a range of their own on the scale, which is set here although the graph has no
    // bars at all.
    const CGraphScale* scale = graph->GetScaleRange();
    EXPECT_TRUE(scale->m_bOrderRange);
    EXPECT_DOUBLE_EQ(scale->m_dOrderMin, 100.5);
    EXPECT_DOUBLE_EQ(scale->m_dOrderMax, 101.1);
    ASSERT_NE(graph->FindOrderMark(2), nullptr);
    EXPECT_EQ(graph->FindOrderMark(2)->m_bSell, 1);

    // A fill: the known number is updated, not marked twice.
    first->BALANCE = 4;
    // The balance was written straight into the row, so the table has to be told of the change.
    // The pass goes by the table's change stamp, which the graph keeps in m_nOrderStamp.
    LiveSlots::Changed(orders);
    Pass();
    ASSERT_EQ(graph->m_orders.size(), 2u);
    EXPECT_EQ(graph->FindOrderMark(1)->m_nBalance, 4);

    // The second order leaves the replica; the first is withdrawn.
    orders.RemoveRowAt(1);
    first->STATUS = QStringLiteral("W");
    LiveSlots::Changed(orders);
    Pass();
    ASSERT_EQ(graph->m_orders.size(), 1u);
    EXPECT_EQ(graph->FindOrderMark(2), nullptr);
    // A withdrawn order whose row is still in the replica keeps its mark, now with the new status;
    // only the order whose row has gone loses it.
    EXPECT_EQ(graph->FindOrderMark(1)->m_strStatus, QStringLiteral("W"));
    EXPECT_EQ(graph->m_nOrderStamp, ReplicaChangeStamp(orders));
    EXPECT_EQ(Pass().pagesRepainted, 0) << "nothing changed since";
}

TEST_F(LiveData, OwnTradesBecomeMarksOfTheirSecurityFromTheStartTime)
{
    // The start time leaves out the trade of 10:59. With the one in the other security also left
    // out, trades 2 and 3 remain, and trade 2 becomes the first mark.
    m_page->m_nStartTime = At(11, 0);
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    m_slots.AddOwnTrade(0, m_brvk, 1, At(10, 59), 10000, 3, false);
    m_slots.AddOwnTrade(0, m_brvk, 2, At(11, 1), 10125, 3, true);
    m_slots.AddOwnTrade(0, m_brvk, 3, At(11, 2), 9950, 4, false);
    m_slots.AddOwnTrade(0, m_nrdl, 4, At(11, 3), 9950, 4, false);
    Pass();
    ASSERT_EQ(graph->m_trades.size(), 2u);
    const CTrade& mark = graph->m_trades[0];
    EXPECT_EQ(mark.m_nTime, At(11, 1));
    EXPECT_EQ(mark.m_bSell, 1);
    EXPECT_DOUBLE_EQ(mark.m_dPrice, 101.25);
    EXPECT_EQ(mark.m_nQuantity, 3);
    EXPECT_EQ(mark.m_nRef1, 2);
    EXPECT_EQ(mark.m_strText, QStringLiteral("ref2"));
    const CGraphScale* scale = graph->GetScaleRange();
    EXPECT_DOUBLE_EQ(scale->m_dTradeMin, 99.5);
    EXPECT_DOUBLE_EQ(scale->m_dTradeMax, 101.25);
}

// Resetting a page makes the host run a pass while the outer pass is still going on. Whatever the
// inner pass reads, the outer one must not read again. Two pages share slot 0 and one of them also
// shows slot 1, so a page can be reset while work for another slot or page is pending.
TEST_F(LiveData, APageResetInsideThePassLeavesEachRowReadOnce)
{
    PassHost host;
    host.m_pChart = &m_chart;
    m_chart.m_pHost = &host;
    CChartPage* second = m_chart.AddNewPage();
    CLSecurity* other = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("BRVK"), 2, 1);
    CGraph* a = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    CGraph* b = AddLiveGraph(*second, 0, m_brvk->GetKey());
    CGraph* c = AddLiveGraph(*second, 1, other->GetKey());
    // The slots use different quantities, 2 and 7, so each total tells its source: three trades
    // make 6 and 21, and a second reading would show as 12 or 42.
    auto fill = [&] {
        for (int i = 0; i < 3; ++i) {
            m_slots.AddTrade(0, m_brvk, At(10, i), 10000, 2);
            m_slots.AddTrade(1, other, At(10, i), 10000, 7);
        }
    };
    fill();
    // The first pass finds every page in a session it has not seen: each
    // reset runs the host's pass inside this one.
    Pass();
    EXPECT_GT(host.m_nPasses, 0);
    for (CGraph* g : {a, b})
        EXPECT_DOUBLE_EQ(Of(*g).volume, 6.0);
    EXPECT_DOUBLE_EQ(Of(*c).volume, 21.0);

    m_slots.NewSession(0);
    m_slots.NewSession(1);
    fill();
    m_slots.AddTrade(0, m_brvk, At(10, 3), 10000, 2);
    // The count so far, so that the check after the pass proves that the new sessions again led to
    // nested passes.
    const int passes = host.m_nPasses;
    Pass();
    EXPECT_GT(host.m_nPasses, passes);
    // Four trades of 2 in slot 0: the refilled three and the one added after them. Slot 1 got no
    // extra trade and stays at 21.
    for (CGraph* g : {a, b})
        EXPECT_DOUBLE_EQ(Of(*g).volume, 8.0);
    EXPECT_DOUBLE_EQ(Of(*c).volume, 21.0);
    EXPECT_TRUE(AxisHolds(*m_page));
    EXPECT_TRUE(AxisHolds(*second));
    // The host is local to this test while the chart belongs to the fixture and lives longer, so
    // the pointer is taken back before the host goes.
    m_chart.m_pHost = nullptr;
}

TEST_F(LiveData, AChartAsksForTheAllTradesOfItsSlotsUntilTheyCome)
{
    PostedMessages main;
    AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    // The flag stands for a table whose first block is still awaited. Both slots have it set, but
    // only slot 0 has a graph, so a single request is expected.
    m_slots.Slot(0).m_ALL_TRADES.m_bFirstBlock = 1;
    m_slots.Slot(1).m_ALL_TRADES.m_bFirstBlock = 1;   // no graph of it
    Pass();
    const auto posted = main.Delivered();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, int(WM_SLOT_ACTIVATETABLE));
    EXPECT_EQ(posted[0].slot, 0);
    EXPECT_EQ(posted[0].value, TableCode::ALL_TRADES);
    m_slots.Slot(0).m_ALL_TRADES.m_bFirstBlock = 0;
    Pass();
    EXPECT_EQ(main.Delivered().size(), 1u);
}

TEST_F(LiveData, OnlyAnActiveChartShowingItsPagesTakesData)
{
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    m_slots.AddTrade(0, m_brvk, At(10, 0), 10000, 1);
    struct Case {
        const char* name;
        uint8_t active;
        int paneMode;
        QString chartName;
    };
    // Each case breaks one condition and leaves the others met. The trade stays in the replica
    // throughout, so an empty graph shows that the chart was passed over and not that there was
    // nothing to read.
    for (const Case& c : {Case{"inactive", 0, 0, QString()}, Case{"info pane", 1, 1, QString()},
                          Case{"cross rates", 1, 0, QStringLiteral("CROSSRATES")}}) {
        m_chart.m_bActive = c.active;
        m_chart.m_nPaneMode = c.paneMode;
        m_chart.m_strName = c.chartName;
        EXPECT_EQ(Pass().pagesRepainted, 0) << c.name;
        EXPECT_TRUE(graph->m_bars.empty()) << c.name;
    }
    m_chart.m_bActive = 1;
    m_chart.m_nPaneMode = 0;
    m_chart.m_strName.clear();
    // The chart itself is fit to take data again, so only the missing connection can keep the bars
    // empty now.
    m_slots.Slot(0).m_bConnected = 0;
    Pass();
    EXPECT_TRUE(graph->m_bars.empty()) << "a slot not connected";
}

// --- History candles ---------------------------------------------------------------------

TEST_F(LiveData, LoadedCandlesBecomeTheGraphsBarsOnceAndAgainAfterAReset)
{
    // The graph's own history server: three minutes of every past day.
    historyserver::CHistoryServer server;
    // Each day asked for yields three candles of volume 5 with raw prices 10000 to 10002, so the
    // number of candles tells how many days were loaded.
    server.SetDaySource([](const QString&, const QString&, const QDate& day) {
        std::vector<gateway::PastCandle> candles;
        for (int i = 0; i < 3; ++i)
            candles.push_back({day, 600 + i, 10000.0 + i, 10000.0 + i, 10000.0 + i, 10000.0 + i, 5});
        return candles;
    });
    ASSERT_TRUE(server.Start());
    m_page->m_bEnableHistory = 1;
    CGraph* graph = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    CGraph* twin = AddLiveGraph(*m_page, 0, m_brvk->GetKey());
    graph->m_strHistoryServer = server.Address();
    graph->m_strHistoryMarket = QStringLiteral("MICEX");
    graph->m_nHistoryDepth = 2;
    // The scalings turn the raw candles into the graph's units: 10002 * 0.01 is the last close of
    // 100.02, and six candles of 5 * 10 make the volume 300.
    graph->m_dHistoryPriceScaling = 0.01;
    graph->m_dHistoryVolumeScaling = 10;
    // The first pass starts a loader for two days of history...
    Pass();
    // The depth and key are noted when the load starts, not when it ends, so later passes know
    // that this load is under way. m_bHistoryApplied stays 0 until the candles have become bars.
    EXPECT_EQ(graph->m_nLoadedDepth, 2);
    EXPECT_EQ(graph->m_strHistoryKey, graph->m_strKey);
    EXPECT_EQ(graph->m_bHistoryApplied, 0);
    // ... whose candles a pass after its end makes bars.
    int repainted = 0;
    // The load runs beside the passes, so they are repeated until one finds it finished. Repaints
    // are added up over the tries: passes that still wait must not repaint, which leaves exactly
    // one.
    ASSERT_TRUE(testwait::Until([&] {
        repainted += Pass().pagesRepainted;
        return graph->m_bHistoryApplied != 0;
    }));
    EXPECT_EQ(repainted, 1);
    EXPECT_EQ(graph->m_nDaysLoaded, 2);
    ASSERT_EQ(graph->m_bars.size(), 6u);
    EXPECT_DOUBLE_EQ(graph->m_bars[5].m_dClose, 100.02);
    EXPECT_DOUBLE_EQ(Of(*graph).volume, 300.0);
    EXPECT_TRUE(twin->m_bars.empty()) << "the candles are the graph's own";
    // One request for each of the two days.
    EXPECT_EQ(server.Requests().size(), 2);

    EXPECT_EQ(Pass().pagesRepainted, 0) << "applied once";
    // The reset clears the bars but not the candles the graph holds, so the next pass can build
    // the bars again without the server.
    m_page->ResetData();
    Pass();
    EXPECT_EQ(Of(*graph).bars, 6u);
    EXPECT_DOUBLE_EQ(Of(*graph).volume, 300.0) << "a reset makes the candles bars again, once";
    EXPECT_EQ(server.Requests().size(), 2) << "and loads nothing";

    // Another depth asks for a new load, which the candles held do not answer.
    graph->m_nHistoryDepth = 5;
    graph->m_bHistoryApplied = 0;
    // The first call only starts the new load and returns false; the poll below gets true once the
    // candles are there.
    EXPECT_FALSE(m_page->UpdateGraphHistory(graph));
    EXPECT_EQ(graph->m_nLoadedDepth, 5);
    EXPECT_EQ(graph->m_nActiveDepth, 5);
    EXPECT_EQ(graph->m_strHistoryKey, graph->m_strKey);
    ASSERT_TRUE(testwait::Until([&] { return m_page->UpdateGraphHistory(graph); }));
    // Five days of three candles. The new load replaces the six held before; adding to them would
    // give 21.
    EXPECT_EQ(graph->m_candles.size(), 15u);
}
