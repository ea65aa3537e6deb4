// The graph editor's copies merged back into a live page: what each kind of
// change rebuilds and clears and whose order books it asks for again,
// removed and reordered graphs, graphs added
// from chosen securities with the page's styles, the reset, a page that is
// not the current one, and ids of removed graphs that never come back.
#include "tests/charts/support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"

#include "app/AppSettings.h"
#include "charteditors/GraphCollection.h"
#include "charts/Chart.h"
#include "charts/ChartHost.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "orders/SelectSecCode.h"
#include "session/SessionHost.h"
#include "tests/support/StandInSessionHost.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A host that counts the reload messages the merge sends.
class CountingHost : public QWidget {
public:
    // Matches the type registered for WM_CHART_RELOAD and still passes the event to QWidget, so
    // counting changes nothing about its handling.
    bool event(QEvent* e) override
    {
        if (e->type() == CChartMessageEvent::TypeOf(WM_CHART_RELOAD))
            ++reloads;
        return QWidget::event(e);
    }
    int reloads = 0;
};

// A main window with one real-time chart: keeps the order-book refreshes
// the slots ask the charts for.
class BookRefreshes : public StandInSessionHost {
public:
    // Registers itself as the session host for as long as it lives. The destructor clears the
    // registration, so later tests are not left with a pointer to a destroyed object.
    BookRefreshes() { SetSessionHost(this); }
    ~BookRefreshes() override { SetSessionHost(nullptr); }
    // Reports exactly one window, of the real-time chart kind, so a refresh meant for charts has
    // somewhere to go.
    std::vector<SlotWindowInfo> AllWindows() const override
    {
        SlotWindowInfo chart;
        chart.id = 1;
        chart.view = SlotViewKind::RealTimeChart;
        return {chart};
    }
    // Counts only order-book refreshes; the window id and other notices are ignored, so data
    // notices cannot disturb the totals the tests compare.
    void NotifyWindowChart(quintptr, ChartNotice notice, int) override
    {
        if (notice == ChartNotice::PostOrderbookRefresh)
            ++refreshes;
    }
    int refreshes = 0;
};

// Drives the editor without showing it: each test opens a page into copies, edits the copies,
// calls ApplyItems and then looks at the live page and the two counters.
class GraphMerge : public ChartTest {
protected:
    // The fixture holds a QWidget, which needs an application object to exist first. SetUp would
    // be too late, because the members are already constructed by then.
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        for (const char* code : {"GAZP", "SBER", "LKOH"})
            m_keys << m_slots.AddSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code), 2, 1);
        m_chart.m_pHost = &m_host;
        BuildPages();
    }

    // Two pages of the three securities, the first one's graphs with data.
    void BuildPages()
    {
        // The editor's copies point at their page, so they go before the pages are destroyed. A
        // test may call this again midway for a fresh start.
        m_editor.FreeItems();
        m_chart.m_pages.clear();
        m_host.reloads = 0;
        // Both pages number their graphs 1, 2 and 3 on their own, so an id identifies a graph only
        // within its page.
        for (int id : {1, 2}) {
            m_chart.m_pages.push_back(std::make_unique<CChartPage>(&m_chart, id, QString(), QString()));
            CChartPage* page = m_chart.m_pages.back().get();
            for (int i = 0; i < 3; ++i)
                page->NewGraph(1, m_keys[i], i, m_keys[i], QString());
        }
        m_chart.m_nCurrentPage = 0;
        // A page with hidden order books asks for no refresh, so the tests that count refreshes
        // depend on this.
        Page()->m_Orderbook.SetVisible(true);
        for (const auto& graph : Page()->m_graphs) {
            // Data the merge must keep unless a change asks otherwise.
            graph->m_bars.push_back(CBar());
            graph->m_candles.push_back(CANDLE());
            graph->m_values.push_back(1.0);
            graph->GetScaleRange()->m_bCacheValid = 1;
        }
    }

    CChartPage* Page(int index = 0) const { return m_chart.m_pages[size_t(index)].get(); }

    // Fills the editor as the chart window's openers do.
    void Open(CChartPage* page)
    {
        // Copies are added in page order, so right after this Copy(i) stands for m_graphs[i].
        // Items left from an earlier opening are freed first.
        m_editor.FreeItems();
        m_editor.SetOwner(&m_chart, 1, 0);
        m_editor.SetTargetPage(page);
        for (const auto& graph : page->m_graphs)
            m_editor.AddItem(*graph);
    }

    QList<int> Ids(const CChartPage* page) const
    {
        QList<int> ids;
        for (const auto& graph : page->m_graphs)
            ids << graph->m_nId;
        return ids;
    }

    // What one refresh of the first page's order books asks of the charts.
    int OnePageRefresh()
    {
        // The count is zeroed before and after: earlier requests do not enter the measure, and the
        // measure does not enter the count of the merge that follows. Tests compare with this
        // number rather than with a fixed one.
        m_books.refreshes = 0;
        Page()->RefreshOrderbooks();
        const int asked = m_books.refreshes;
        m_books.refreshes = 0;
        return asked;
    }

    QStringList m_keys;
    // Members are destroyed in reverse order: the editor with its copies, then the chart they
    // refer to, then the chart's host widget, and the session host last. Keep this order when
    // adding members.
    BookRefreshes m_books;
    CountingHost m_host;
    CChart m_chart;
    CGraphCollectionEditor m_editor;
};

TEST_F(GraphMerge, UnchangedCopiesRebuildNothingButRepaintThePage)
{
    Open(Page());
    // Read before the merge, because even a merge without changes must raise the counter by
    // exactly one.
    const int64_t counter = Page()->m_nRepaintCounter;
    m_editor.ApplyItems();
    for (const auto& graph : Page()->m_graphs) {
        EXPECT_EQ(graph->m_bars.size(), 1u);
        EXPECT_EQ(graph->m_candles.size(), 1u);
        EXPECT_EQ(graph->m_values.size(), 1u);
        EXPECT_EQ(graph->GetScaleRange()->m_bCacheValid, 1);
    }
    EXPECT_EQ(m_host.reloads, 0);
    EXPECT_EQ(m_books.refreshes, 0);
    EXPECT_EQ(Page()->m_nRepaintCounter, counter + 1);
    EXPECT_EQ(m_chart.m_nInvalidatedPage, 0);
}

TEST_F(GraphMerge, EachKindOfChangeClearsWhatItMust)
{
    struct Case {
        const char* what;
        // Applied to the copy of the middle graph only, so its neighbour shows what spreads over
        // the page.
        std::function<void(CGraph&)> edit;
        bool rebuilt;        // the page's data rebuilt (bars gone)
        bool historyCleared;
        // Tells whether m_values is emptied, as distinct from the candles in m_candles.
        bool buffersCleared;
        bool rescaled;
        bool booksRefreshed;
    };
    // The columns vary independently: a new history server drops the candles but leaves the bars,
    // a new group drops the bars but leaves the candles, and a new ticker drops both along with
    // the values and refreshes the order books. The pen width row expects none of these.
    const Case cases[] = {
        {"history server", [](CGraph& g) { g.m_strHistoryServer = QStringLiteral("other:9000"); }, false, true, false, false, false},
        {"graph type", [](CGraph& g) { g.m_nGraphType = 2; }, false, false, false, true, false},
        {"last value field", [](CGraph& g) { g.m_nLastValueField = 0; }, false, false, false, true, false},
        {"history depth", [](CGraph& g) { g.m_nHistoryDepth = 3; }, true, true, false, false, false},
        {"exchange", [](CGraph& g) { g.m_strHistoryMarket = QStringLiteral("MICEX"); }, true, true, false, false, false},
        {"group", [](CGraph& g) { g.m_strGroup = QStringLiteral("G"); }, true, false, false, false, false},
        {"price scaling", [](CGraph& g) { g.m_dHistoryPriceScaling = 0.01; }, true, false, false, false, false},
        {"pen width", [](CGraph& g) { g.m_nPenWidth = 3; }, false, false, false, false, false},
        {"ticker", [this](CGraph& g) { g.m_strKey = m_keys[2]; }, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case has emptied data and changed fields, so each case starts from new
        // pages with the reload count at zero.
        BuildPages();
        const int onePageRefresh = OnePageRefresh();
        // With zero here the ticker case would compare zero with zero and prove nothing.
        ASSERT_GT(onePageRefresh, 0);
        Open(Page());
        c.edit(*m_editor.Copy(1));
        m_editor.ApplyItems();
        EXPECT_EQ(m_books.refreshes, c.booksRefreshed ? onePageRefresh : 0);
        const CGraph& edited = *Page()->m_graphs[1];
        const CGraph& other = *Page()->m_graphs[0];
        // A rebuild empties the bars of the whole page, so the untouched graph loses its bars too,
        // while its candles must stay.
        EXPECT_EQ(edited.m_bars.empty(), c.rebuilt);
        EXPECT_EQ(other.m_bars.empty(), c.rebuilt);
        EXPECT_EQ(m_host.reloads, c.rebuilt ? 1 : 0);
        EXPECT_EQ(edited.m_candles.empty(), c.historyCleared);
        EXPECT_EQ(other.m_candles.size(), 1u);
        EXPECT_EQ(edited.m_values.empty(), c.buffersCleared);
        // The scale cache is checked only where the bars survive; in the rebuilding rows the false
        // under rescaled makes no claim.
        if (!c.rebuilt) {
            EXPECT_EQ(Page()->m_graphs[1]->m_scale.m_bCacheValid, c.rescaled ? 0 : 1);
            EXPECT_EQ(Page()->m_graphs[0]->m_scale.m_bCacheValid, 1);
        }
    }
    // The last case: the ticker's graph is bound to the new security.
    EXPECT_EQ(Page()->m_graphs[1]->m_strKey, m_keys[2]);
}

TEST_F(GraphMerge, TwoNewTickersRefreshThePagesOrderBooksOnce)
{
    const int onePageRefresh = OnePageRefresh();
    Open(Page());
    // The keys go from 0, 1, 2 to 1, 2, 2: two graphs change, and two may show the same security.
    m_editor.Copy(0)->m_strKey = m_keys[1];
    m_editor.Copy(1)->m_strKey = m_keys[2];
    m_editor.ApplyItems();
    // Equal to one page refresh, not two: the request is made once per merge, not once per changed
    // graph.
    EXPECT_EQ(m_books.refreshes, onePageRefresh);
    EXPECT_EQ(m_host.reloads, 1);
    for (int i : {0, 1}) {
        EXPECT_TRUE(Page()->m_graphs[size_t(i)]->m_values.empty()) << i;
        EXPECT_TRUE(Page()->m_graphs[size_t(i)]->m_candles.empty()) << i;
    }
    EXPECT_EQ(Page()->m_graphs[2]->m_values.size(), 1u);

    // A page that shows no order books asks for none.
    BuildPages();
    // Must follow BuildPages, which makes the order books visible again.
    Page()->m_Orderbook.SetVisible(false);
    m_books.refreshes = 0;
    Open(Page());
    m_editor.Copy(0)->m_strKey = m_keys[2];
    m_editor.ApplyItems();
    EXPECT_EQ(m_books.refreshes, 0);
}

TEST_F(GraphMerge, RemovedAndReorderedCopiesShapeTheLivePage)
{
    Open(Page());
    CGraph* third = Page()->m_graphs[2].get();
    EXPECT_EQ(Ids(Page()), (QList<int>{1, 2, 3}));
    // The first copy goes; the other two change places.
    delete m_editor.Copy(0);
    // The items are owning raw pointers, so the deleted one has to leave the list before the merge
    // walks it. Copies 2 and 3 remain, and the swap makes them 3 and 2.
    m_editor.m_items.erase(m_editor.m_items.begin());
    std::swap(m_editor.m_items[0], m_editor.m_items[1]);
    m_editor.ApplyItems();
    EXPECT_EQ(Ids(Page()), (QList<int>{3, 2}));
    // The same object has moved to the front; pointers to a live graph survive a reordering.
    EXPECT_EQ(Page()->m_graphs[0].get(), third);
    EXPECT_EQ(m_host.reloads, 1);
    // The other page is not touched.
    EXPECT_EQ(Ids(Page(1)), (QList<int>{1, 2, 3}));
}

TEST_F(GraphMerge, AddedSecuritiesTakeThePagesStylesInTurn)
{
    CChartPage* page = Page();
    page->m_styles.clear();
    for (int i = 0; i < 4; ++i) {
        CGraphStyle style;
        style.m_nGraphType = i;
        style.m_crUp = COLORREF(0x100 + i);
        page->m_styles.push_back(style);
    }
    // Removed before the editor opens, so id 3 is free and the new copies are numbered 3, 4 and 5.
    page->m_graphs.pop_back();
    Open(page);
    std::vector<CSecurity> chosen(3);
    for (int i = 0; i < 3; ++i) {
        chosen[size_t(i)].slot = 1;
        chosen[size_t(i)].board = QStringLiteral("TQBR");
        // A key is the board followed by the code, so dropping the four letters of TQBR leaves the
        // code.
        chosen[size_t(i)].code = m_keys[i].mid(4);
        chosen[size_t(i)].displayName = QStringLiteral("  Name %1  ").arg(i);
        chosen[size_t(i)].name = QStringLiteral(" MICEX ");
        chosen[size_t(i)].historyDepth = 5;
        chosen[size_t(i)].skip = 1;
    }
    m_editor.AddSecurities(chosen);
    ASSERT_EQ(m_editor.m_items.size(), 5u);
    // These match the new ids taken modulo the four styles: 3 gives 3, 4 gives 0 and 5 gives 1.
    const int styles[] = {3, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const CGraph& copy = *m_editor.Copy(size_t(2 + i));
        EXPECT_EQ(copy.m_nGraphType, styles[i]);
        EXPECT_EQ(copy.m_crUp, COLORREF(0x100 + styles[i]));
        EXPECT_EQ(copy.m_strKey, m_keys[i]);
        // Only the trailing spaces of the display name go, while the market name below is trimmed
        // at both ends.
        EXPECT_EQ(copy.m_strName, QStringLiteral("  Name %1").arg(i));
        EXPECT_EQ(copy.m_strHistoryMarket, QStringLiteral("MICEX"));
        EXPECT_EQ(copy.m_nHistoryDepth, 5);
        EXPECT_EQ(copy.m_bSkipEmptySessions, 1);
        EXPECT_EQ(copy.m_nSlot, 1);
        EXPECT_TRUE(copy.m_indicators.empty());
    }
    m_editor.ApplyItems();
    EXPECT_EQ(Ids(page), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(page->m_graphs[4]->m_strKey, m_keys[2]);
    EXPECT_EQ(page->m_graphs[4]->m_pPage, page);
}

TEST_F(GraphMerge, ARemovedGraphsIdIsNotGivenToANewCopy)
{
    Open(Page());
    CGraph* removed = m_editor.Copy(2);
    m_editor.m_items.pop_back();
    delete removed;
    std::vector<CSecurity> chosen(1);
    chosen[0].slot = 1;
    chosen[0].board = QStringLiteral("TQBR");
    chosen[0].code = QStringLiteral("GAZP");
    m_editor.AddSecurities(chosen);
    // Id 3 still belongs to the live graph until the merge, although its copy is gone, so the next
    // id is 4.
    EXPECT_EQ(m_editor.Copy(2)->m_nId, 4);
    m_editor.ApplyItems();
    EXPECT_EQ(Ids(Page()), (QList<int>{1, 2, 4}));
    EXPECT_EQ(Page()->m_graphs[2]->m_strKey, m_keys[0]);
}

TEST_F(GraphMerge, ResetKeepsTheTickerAndForgetsTheSlot)
{
    Open(Page());
    CGraph& copy = *m_editor.Copy(1);
    copy.m_strCaption = QStringLiteral("Mine");
    copy.m_strGroup = QStringLiteral("G");
    copy.m_nPenWidth = 4;
    copy.m_crUp = 0x123456;
    copy.m_nHistoryDepth = 9;
    // Id, ticker, caption, colour and page survive; the group, pen width and history depth return
    // to their defaults, and the slot becomes -1 even though the ticker stays.
    m_editor.ResetItem(&copy);
    EXPECT_EQ(copy.m_nId, 2);
    EXPECT_EQ(copy.m_strKey, m_keys[1]);
    EXPECT_EQ(copy.m_strCaption, QStringLiteral("Mine"));
    EXPECT_EQ(copy.m_crUp, COLORREF(0x123456));
    EXPECT_EQ(copy.m_nSlot, -1);
    EXPECT_TRUE(copy.m_strGroup.isEmpty());
    EXPECT_EQ(copy.m_nPenWidth, 1);
    EXPECT_EQ(copy.m_nHistoryDepth, 0);
    EXPECT_EQ(copy.m_pPage, Page());
}

TEST_F(GraphMerge, APageThatIsNotCurrentIsEditedAlone)
{
    Open(Page(1));
    m_editor.Copy(0)->m_nPenWidth = 5;
    m_editor.Copy(0)->m_strKey = m_keys[1];
    m_editor.ApplyItems();
    EXPECT_EQ(Page(1)->m_graphs[0]->m_nPenWidth, 5);
    EXPECT_EQ(Page(1)->m_graphs[0]->m_strKey, m_keys[1]);
    EXPECT_EQ(Page()->m_graphs[0]->m_nPenWidth, 1);
    EXPECT_EQ(Page()->m_graphs[0]->m_bars.size(), 1u);
    // The invalidated page is the edited one, index 1, although page 0 is current.
    EXPECT_EQ(m_chart.m_nInvalidatedPage, 1);
}

TEST_F(GraphMerge, OpeningWithoutAPageTakesTheCurrentOne)
{
    m_editor.FreeItems();
    m_editor.SetOwner(&m_chart, 1, 0);
    EXPECT_EQ(m_editor.TargetPage(), nullptr);
    // Changed after SetOwner, so the check below shows that Init picks the page that is current at
    // that moment.
    m_chart.m_nCurrentPage = 1;
    m_editor.Init();
    EXPECT_EQ(m_editor.TargetPage(), Page(1));
    EXPECT_EQ(m_editor.m_strName, QStringLiteral("GraphCollectionEditor"));
}

TEST_F(GraphMerge, AThreadWritingCandlesUnderTheLockRunsThroughTheMerge)
{
    Open(Page());
    m_editor.Copy(1)->m_nGraphType = 1;
    // The loader writes the history that each merge below clears.
    CGraph* graph = Page()->m_graphs[0].get();
    // Shared between the two threads without the lock, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread loader([&] {
        while (!stop) {
            // Held for one write at a time, so the merge gets its turn between writes.
            std::lock_guard<std::mutex> lock(HistoryLock());
            graph->m_candles.push_back(CANDLE());
            // Keeps the vector small however long the loop runs: the 65th candle empties it.
            if (graph->m_candles.size() > 64)
                graph->m_candles.clear();
            ++writes;
        }
    });
    // Waits for the first write, so that the merges do not all finish before the loader has
    // started.
    while (writes.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
        // The server differs from the previous one in each round, so every merge has history to
        // clear. The last round, i = 19, is odd and leaves "one:9000".
        m_editor.Copy(0)->m_strHistoryServer = i % 2 ? QStringLiteral("one:9000") : QStringLiteral("two:9000");
        m_editor.ApplyItems();
    }
    // Ten more writes after the last merge show that the lock was released; otherwise this loop
    // would not end.
    const int during = writes.load();
    while (writes.load() < during + 10)
        std::this_thread::yield();
    // The loader uses locals of this test by reference, so it has to be stopped and joined before
    // they go, and before the graph is read without the lock.
    stop = true;
    loader.join();
    EXPECT_EQ(Ids(Page()), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Page()->m_graphs[1]->m_nGraphType, 1);
    EXPECT_EQ(graph->m_strHistoryServer, QStringLiteral("one:9000"));
}

} // namespace
