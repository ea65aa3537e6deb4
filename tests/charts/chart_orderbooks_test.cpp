// Order books on chart pages: the mid price of the current graph's book and
// the tracking that keeps the page's price scale on it, the requests a
// chart queues with its slots and what it asks of the main window.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "core/iface/MicexCodes.h"
#include "session/SlotMessages.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tools/gateway/Catalog.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

namespace {

// Exercises a chart page against a slot array that the test owns and fills by hand. For prices,
// the path runs from Book, which writes the levels, through EvaluateOrderbook, which sets the
// tool's mid, price step and tracked graph, to TrackOrderbookMid, which moves the centre stored in
// the graph. For requests, the book is left out and the tests look at the slot's pending list or
// at the messages caught by PostedMessages. The slot array and the system colours are shared by
// the whole process, so SetUp installs them and TearDown resets them.
class ChartOrderbooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        SetSystemColours(PinnedColours());
        SetSlotArray(&m_slots);
        // The broker server's description, which names the book's fields.
        const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(gateway::Iface::Broker));
        m_slots.Slot(0).m_brokerIface.Load(bytes.constData(), bytes.constData() + bytes.size());
        m_page = m_chart.AddNewPage();
        // EvaluateOrderbook returns false while the tool is hidden, and no book is requested for
        // the page, so the tests start with it shown.
        m_page->m_Orderbook.SetVisible(true);
    }
    void TearDown() override
    {
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }
    // A security of slot 0 and its graph on the page.
    CGraph* Graph(const QString& code, int decimals, int minStep)
    {
        // Prices are whole numbers scaled by the decimals: with 2 decimals, 10040 in a book level
        // means 100.40.
        CLSecurity* s = m_slots.AddSecurity(0, QStringLiteral("TQBR"), code, decimals, minStep);
        return AddLiveGraph(*m_page, 0, s->GetKey());
    }
    // The slot's book of the graph's security with levels (side, price, quantity).
    CTableBase* Book(const CGraph& graph, const std::vector<std::tuple<char, int32_t, int64_t>>& levels)
    {
        // Finds the replica by the graph's key and creates it on first use. The key is four
        // characters of board followed by the code, hence the split at 4.
        CRequestSocket& s = m_slots.Slot(0);
        CTableBase* book = s.FindOrderbookTable(graph.m_strKey);
        if (!book)
            book = s.CreateOrderbookReplica(CParams(graph.m_strKey, graph.m_strKey.left(4), graph.m_strKey.mid(4)));
        // A second call for the same graph replaces the levels instead of adding to them, which
        // lets a test move the market.
        book->RemoveAllRows();
        for (const auto& [side, price, quantity] : levels) {
            auto* q = new CLQuotation();
            q->BUYSELL = QString(QLatin1Char(side));
            q->PRICE = price;
            q->QUANTITY = quantity;
            book->AddTail(q);
        }
        return book;
    }
    // The pointers refer to entries the slot's list holds, so use them before that list is
    // cleared. No lock is taken here, so this is not for a test with a second thread on the list.
    std::vector<const CParams*> Pending()
    {
        std::vector<const CParams*> out;
        for (const auto& p : m_slots.Slot(0).m_pendingOrderbooks)
            out.push_back(p.get());
        return out;
    }

    // Declared before the chart and therefore destroyed after it, so the slots outlive the chart
    // and its graphs.
    LiveSlots m_slots;
    CChart m_chart;
    CChartPage* m_page = nullptr;
};

} // namespace

TEST_F(ChartOrderbooks, TheMidPriceIsAWholeNumberOfStepsBetweenTheBestQuotes)
{
    struct Case {
        const char* name;
        int decimals;
        int minStep;
        std::vector<std::tuple<char, int32_t, int64_t>> levels;
        bool valid;
        double mid;
    };
    // The best quotes are the lowest offer and the highest bid: 10030 and 10020 give 100.25. In
    // the second case the middle, 100125, is 2002.5 steps of 50 and rounds up to 2003 steps, or
    // 100.15. With one side only, its best price serves as the mid.
    const Case cases[] = {
        {"both sides", 2, 1, {{'S', 10040, 7}, {'S', 10030, 3}, {'B', 10020, 9}, {'B', 10010, 4}}, true, 100.25},
        {"half a step up", 3, 50, {{'S', 100150, 1}, {'B', 100100, 1}}, true, 100.15},
        {"bids only", 2, 1, {{'B', 10020, 2}, {'B', 10010, 12}}, true, 100.20},
        {"offers only", 2, 1, {{'S', 10050, 2}, {'S', 10060, 3}}, true, 100.50},
        {"empty", 2, 1, {}, false, 0.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGraph* graph = Graph(QStringLiteral("SEC%1").arg(++n), c.decimals, c.minStep);
        // The evaluation works on the current graph, and the page keeps the graphs of earlier
        // cases, so the newest one is selected.
        m_page->m_nCurrentGraph = int(m_page->m_graphs.size()) - 1;
        Book(*graph, c.levels);
        EXPECT_EQ(m_page->EvaluateOrderbook(), c.valid);
        const COrderbook& tool = m_page->m_Orderbook;
        EXPECT_EQ(tool.m_bMidValid, c.valid ? 1 : 0);
        EXPECT_DOUBLE_EQ(tool.m_dMidPrice, c.mid);
        // Holds for the empty book too: the evaluation fails there, yet the tracked graph and the
        // price step are set.
        EXPECT_EQ(tool.m_pTrackedGraph, graph);
        EXPECT_DOUBLE_EQ(tool.m_dPriceStep, c.minStep / std::pow(10.0, c.decimals));
        // The largest quantity may lie away from the best price, as the 12 at the second bid does,
        // and is 0 for an empty book.
        int64_t largest = 0;
        for (const auto& level : c.levels)
            largest = std::max(largest, std::get<2>(level));
        EXPECT_EQ(graph->m_nMaxBookQuantity, largest);
    }
}

TEST_F(ChartOrderbooks, WithoutABookTheEvaluationPausesTracking)
{
    CGraph* graph = Graph(QStringLiteral("BRVK"), 2, 1);
    EXPECT_FALSE(m_page->EvaluateOrderbook()) << "no book yet";
    EXPECT_EQ(m_page->m_Orderbook.m_pTrackedGraph, graph);
    m_page->m_Orderbook.SetVisible(false);
    Book(*graph, {{'B', 10000, 1}});
    EXPECT_FALSE(m_page->EvaluateOrderbook()) << "the tool is hidden";
    // The book has a level now, and shown it would give a step of 0.01. Hidden, the step is 0.
    EXPECT_DOUBLE_EQ(m_page->m_Orderbook.m_dPriceStep, 0.0);
}

TEST_F(ChartOrderbooks, AnEmptyBookStopsTrackingUntilAGraphIsPickedAgain)
{
    CGraph* graph = Graph(QStringLiteral("BRVK"), 2, 1);
    graph->GetScaleRange()->AddTick(99, 1);
    graph->GetScaleRange()->AddTick(101, 1);
    Book(*graph, {});
    // Evaluating the empty book is what stops the tracking. Filling the book on the next line does
    // not start it again, because nothing evaluates it in between.
    m_page->EvaluateOrderbook();
    Book(*graph, {{'S', 10060, 1}, {'B', 10040, 1}});
    m_page->TrackOrderbookMid(true);
    EXPECT_DOUBLE_EQ(m_page->m_dYMin, 0.0) << "forced tracking waits for a picked graph";
    EXPECT_DOUBLE_EQ(m_page->m_dYMax, 100.0);
    EXPECT_EQ(graph->m_bRecentre, 1);

    // The user picks the graph: its book is evaluated and tracking resumes,
    // the first time centring on the mid without a dead zone.
    ASSERT_TRUE(m_page->EvaluateOrderbook());
    m_page->TrackOrderbookMid(true);
    EXPECT_DOUBLE_EQ(graph->m_dTrackedMid, 100.5);
    EXPECT_EQ(graph->m_bRecentre, 0);
    // The centre is three quarters up the range 99..101: the margins move a
    // quarter of it so that it sits at the spread position (half way).
    EXPECT_DOUBLE_EQ(m_page->m_dYMin, 25.0);
    EXPECT_DOUBLE_EQ(m_page->m_dYMax, 125.0);
}

TEST_F(ChartOrderbooks, TheCentreMovesOnlyToKeepTheMidAtTheEdgeOfTheDeadZone)
{
    CGraph* graph = Graph(QStringLiteral("BRVK"), 2, 1);
    graph->GetScaleRange()->AddTick(95, 1);
    graph->GetScaleRange()->AddTick(105, 1);
    // With this flag set, the first tracking would centre straight on the mid and skip the dead
    // zone under test.
    graph->m_bRecentre = 0;
    graph->m_dTrackedMid = 100.00;
    m_page->m_Orderbook.m_nDeadZoneRadius = 4;
    struct Step {
        int32_t bid, ask;
        double centre;
    };
    // Mids 100.03 (inside), 100.07 (three steps past the zone), 99.90.
    const Step steps[] = {{10002, 10004, 100.00}, {10006, 10008, 100.03}, {9989, 9991, 99.94}};
    for (const Step& s : steps) {
        Book(*graph, {{'S', s.ask, 1}, {'B', s.bid, 1}});
        ASSERT_TRUE(m_page->EvaluateOrderbook());
        m_page->TrackOrderbookMid(true);
        EXPECT_NEAR(graph->m_dTrackedMid, s.centre, 1e-9) << s.bid;
    }
    // Unforced tracking only with the spread position retained.
    Book(*graph, {{'S', 10102, 1}, {'B', 10100, 1}});
    m_page->TrackOrderbookMid(false);
    EXPECT_NEAR(graph->m_dTrackedMid, 99.94, 1e-9);
    m_page->m_Orderbook.m_bRetainSpreadPosition = 1;
    m_page->TrackOrderbookMid(false);
    EXPECT_NEAR(graph->m_dTrackedMid, 100.97, 1e-9);
    // A negative radius is taken, and kept, as none.
    m_page->m_Orderbook.m_nDeadZoneRadius = -3;
    Book(*graph, {{'S', 10112, 1}, {'B', 10110, 1}});
    m_page->TrackOrderbookMid(true);
    EXPECT_EQ(m_page->m_Orderbook.m_nDeadZoneRadius, 0);
    // With a radius of 0 the centre lands exactly on the mid of 101.10 and 101.12.
    EXPECT_NEAR(graph->m_dTrackedMid, 101.11, 1e-9);
}

TEST_F(ChartOrderbooks, TheTopShiftFollowsTheSpreadPositionOfTheTrackedGraph)
{
    CGraph* graph = Graph(QStringLiteral("BRVK"), 2, 1);
    graph->GetScaleRange()->AddTick(99, 1);
    graph->GetScaleRange()->AddTick(101, 1);
    Book(*graph, {{'S', 10002, 1}, {'B', 10000, 1}});
    m_page->m_Orderbook.m_dSpreadPosition = 60.0;
    ASSERT_TRUE(m_page->EvaluateOrderbook());
    m_page->UpdateMidPriceOffset();
    // Ten percent of a range of two, in steps of 0.01.
    EXPECT_NEAR(graph->m_dTopShift, 20.0, 1e-9);

    // The graph leaves the page: the tool's record of it is not followed.
    graph->m_dTopShift = 0;
    m_page->DeleteAllGraphs();
    // No expectation follows: the point is that the call returns although the graph it tracked has
    // gone.
    m_page->UpdateMidPriceOffset();
}

TEST_F(ChartOrderbooks, FocusingAGraphCentresTheScaleOnItsMid)
{
    CGraph* first = Graph(QStringLiteral("BRVK"), 2, 1);
    CGraph* second = Graph(QStringLiteral("GAZP"), 2, 1);
    first->GetScaleRange()->AddTick(95, 1);
    first->GetScaleRange()->AddTick(105, 1);
    Book(*first, {{'S', 10030, 1}, {'B', 10020, 1}});
    Book(*second, {{'S', 20010, 1}, {'B', 20000, 1}});
    COrderbook& tool = m_page->m_Orderbook;

    // Another graph's book, the current graph left as it is.
    m_page->m_nCurrentGraph = 1;
    m_page->ComputeOrderbookMid(first);
    EXPECT_EQ(tool.m_pTrackedGraph, first);
    EXPECT_DOUBLE_EQ(tool.m_dMidPrice, 100.25);
    EXPECT_EQ(m_page->m_nCurrentGraph, 1);
    // Goes back to the book of the current graph, undoing the choice made by ComputeOrderbookMid.
    m_page->SetOrderbookGraph();
    EXPECT_EQ(tool.m_pTrackedGraph, second);
    EXPECT_DOUBLE_EQ(tool.m_dMidPrice, 200.05);

    // Focused: the spread position puts the mid where it lies in the range,
    // centred at once whatever the dead zone.
    m_page->m_nCurrentGraph = 0;
    m_page->m_Legend2.Active = true;
    // Cleared so that the jump to the mid comes from the focusing itself. From a centre of 97.00,
    // ordinary tracking with radius 4 would stop at 100.21, not at 100.25.
    first->m_bRecentre = 0;
    first->m_dTrackedMid = 97.0;
    tool.m_nDeadZoneRadius = 4;
    m_page->FocusCurrentGraph();
    EXPECT_FALSE(m_page->m_Legend2.Active);
    EXPECT_EQ(tool.m_pTrackedGraph, first);
    // The mid's place in the range: (100.25 - 95) / 10 = 52.5 percent.
    EXPECT_DOUBLE_EQ(tool.m_dSpreadPosition, 52.5);
    EXPECT_NEAR(first->m_dTrackedMid, 100.25, 1e-9);
    EXPECT_EQ(tool.m_nDeadZoneRadius, 4);

    // Hidden, the book is not evaluated.
    tool.SetVisible(false);
    m_page->ComputeOrderbookMid(second);
    EXPECT_EQ(tool.m_pTrackedGraph, first);
}

TEST_F(ChartOrderbooks, AChartQueuesTheBooksOfItsShownPagesAndWakesTheWorker)
{
    CGraph* first = Graph(QStringLiteral("BRVK"), 2, 1);
    AddLiveGraph(*m_page, 0, first->m_strKey);                       // the same security again
    CLSecurity* other = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("NRDL"), 2, 1);
    AddLiveGraph(*m_page, 1, other->GetKey());                       // another slot
    CGraph* inactive = Graph(QStringLiteral("MGNT"), 2, 1);
    inactive->m_bActive = 0;

    // Asks for slot 0 only, so neither the graph of slot 1 nor the inactive one adds a request,
    // while the repeated security is queued twice.
    m_chart.RequestOrderbooks(0);
    std::vector<const CParams*> pending = Pending();
    ASSERT_EQ(pending.size(), 2u) << "one request per graph while the book is missing";
    for (const CParams* p : pending) {
        // The code is padded with blanks to 12 characters, which makes the key 16 with the board.
        EXPECT_EQ(p->m_sParams, QStringLiteral("TQBRBRVK        "));
        EXPECT_EQ(p->m_sBoard, QStringLiteral("TQBR"));
        EXPECT_EQ(p->m_sCode, QStringLiteral("BRVK        "));
        EXPECT_EQ(p->m_nDepth, 2147483647);
    }
    // Once the slot has the book, no request for it.
    m_slots.Slot(0).m_pendingOrderbooks.clear();
    // A book without any level is enough: what counts is that the table exists, not that it has
    // rows.
    Book(*first, {});
    m_chart.RequestOrderbooks(0);
    EXPECT_TRUE(Pending().empty());
}

TEST_F(ChartOrderbooks, NoRequestWhereNoBookShows)
{
    Graph(QStringLiteral("BRVK"), 2, 1);
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> undo;
    };
    // Each case breaks one condition and restores it afterwards, so a failure points to that
    // condition alone.
    const Case cases[] = {
        {"info pane", [&] { m_chart.m_nPaneMode = 1; }, [&] { m_chart.m_nPaneMode = 0; }},
        {"inactive chart", [&] { m_chart.m_bActive = 0; }, [&] { m_chart.m_bActive = 1; }},
        {"slot not synchronized", [&] { m_slots.Slot(0).m_nState = SS_LOADING_MTE; },
         [&] { m_slots.Slot(0).m_nState = SS_READY; }},
        {"hidden page", [&] { m_page->SetVisible(0); }, [&] { m_page->SetVisible(1); }},
        {"inactive page", [&] { m_page->m_bActive = 0; }, [&] { m_page->m_bActive = 1; }},
        {"hidden book", [&] { m_page->m_Orderbook.SetVisible(false); }, [&] { m_page->m_Orderbook.SetVisible(true); }},
    };
    PostedMessages main;
    // Gives PostOrderbookRefresh something to ask for. Without it, the check for no messages would
    // pass in every case.
    m_page->m_Orderbook.m_bOwnOrders = 1;
    for (const Case& c : cases) {
        c.set();
        m_chart.RequestOrderbooks(0);
        m_chart.PostOrderbookRefresh(0);
        EXPECT_TRUE(Pending().empty()) << c.name;
        EXPECT_TRUE(main.Delivered().empty()) << c.name;
        c.undo();
    }
    // With everything restored the same call does queue a request, which shows that the empty
    // lists above came from the conditions and not from the setup.
    m_chart.RequestOrderbooks(0);
    EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(ChartOrderbooks, APageWithTheOwnOrdersAsksForTheOrdersTableOnce)
{
    Graph(QStringLiteral("BRVK"), 2, 1);
    CChartPage* second = m_chart.AddNewPage();
    second->m_Orderbook.SetVisible(true);
    second->m_Orderbook.m_bOwnOrders = 1;
    m_page->m_Orderbook.m_bOwnOrders = 1;
    PostedMessages main;
    m_chart.PostOrderbookRefresh(0);
    const auto posted = main.Delivered();
    // Both pages want the own orders, but one message per slot is enough for them.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, int(WM_SLOT_ACTIVATETABLE));
    EXPECT_EQ(posted[0].slot, 0);
    EXPECT_EQ(posted[0].value, TableCode::ORDERS);

    m_page->m_Orderbook.m_bOwnOrders = 0;
    second->m_Orderbook.m_bOwnOrders = 0;
    m_chart.PostOrderbookRefresh(0);
    // The list of delivered messages keeps growing, so a count still at 1 means that the second
    // call posted nothing.
    EXPECT_EQ(main.Delivered().size(), 1u);
}

TEST_F(ChartOrderbooks, RefreshingAPageAsksEveryChartOfTheSlotAgain)
{
    CGraph* graph = Graph(QStringLiteral("BRVK"), 2, 1);
    m_page->m_Orderbook.m_bOwnOrders = 1;
    PostedMessages main;
    main.m_pChart = &m_chart;
    m_chart.RefreshOrderbookPages();
    EXPECT_EQ(main.Delivered().size(), 1u) << "the ORDERS table of the slot";
    ASSERT_EQ(Pending().size(), 1u);
    // Both sides are trimmed so that the blanks padding the code do not decide the comparison.
    EXPECT_EQ(Pending()[0]->m_sParams.trimmed(), graph->m_strKey.trimmed());
}

TEST_F(ChartOrderbooks, TheWorkerSeesTheRequestsOfACallAllOrNone)
{
    for (int i = 0; i < 40; ++i)
        Graph(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), 2, 1);
    CRequestSocket& s = m_slots.Slot(0);
    std::atomic<bool> done{false};
    // Holds each distinct list size the worker met. Only the worker writes it, and the test reads
    // it after the join, so it needs no lock.
    std::set<size_t> seen;
    std::thread worker([&] {
        QElapsedTimer timer;
        timer.start();
        // Looks as the worker would until the chart's call is over.
        while (!done.load() && timer.elapsed() < 20000) {
            std::lock_guard guard(s.m_pendingOrderbooksLock);
            seen.insert(s.m_pendingOrderbooks.size());
        }
    });
    for (int round = 0; round < 20; ++round) {
        {
            // The inner scope releases the lock before RequestOrderbooks fills the same list.
            // Between the two the worker may find the list empty, which is why 0 is an allowed
            // size.
            std::lock_guard guard(s.m_pendingOrderbooksLock);
            s.m_pendingOrderbooks.clear();
        }
        m_chart.RequestOrderbooks(0);
    }
    // Set before the join, which would otherwise wait until the worker's limit of 20 seconds runs
    // out.
    done = true;
    worker.join();
    // No book exists for the 40 graphs, so each call queues 40 requests. A size such as 17 would
    // mean that the worker could look in the middle of a call.
    for (size_t n : seen)
        EXPECT_TRUE(n == 0 || n == 40) << n << " requests seen";
}
