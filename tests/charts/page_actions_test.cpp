// What presses, drags, hovers and double-clicks do on a page's own
// elements: legend entries moved and copied, ranges selected, the
// navigator sized, bars scrolled and zoomed, margins dragged, toolbar
// buttons and inspector parts operated, order marks opened and their
// labels dragged; over geometry written the way the page layout writes it.
#include "ChartGeometryFixture.h"
#include "support/ChartTest.h"

#include "charts/ChartEditors.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

using namespace geometry;

// Fixture for the pointer tests: one chart with one page whose plot is 640 by 410 pixels, from
// (60, 30) to (700, 440). The tests send presses, moves and releases to the chart and read the
// outcome from fields of the page and its tools. The rectangles are placed by hand, so a test that
// changes the number of graphs or the size of a tool has to place the affected rectangles again
// before it presses on them.
class PageActions : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    // GoogleTest builds a new fixture object for each test, so no page, selection or half-finished
    // drag carries over from one test to the next.
    void SetUp() override
    {
        ChartTest::SetUp();
        m_chart.m_bShowPageSelector = 0;
        m_page = m_chart.AddNewPage();
        // Pointer events sent to the chart act on its current page, so page 0 has to be current
        // before a press can reach m_page.
        m_chart.m_nCurrentPage = 0;
        // The plot's size keeps the arithmetic of the tests round: 64 bars take 10 pixels each of
        // its 640, and 41 pixels are a tenth of its 410 rows.
        PlacePage(*m_page, {0, 0, 800, 500}, {60, 30, 700, 440});
    }
    // Graphs with their legend entries (16 pixels apart from y 44).
    void Legend(int graphs, int indicators)
    {
        // The graphs are appended, so a second call adds to those already there. A test that wants
        // a fresh list clears m_graphs first.
        AddGraphs(*m_page, graphs, indicators);
        // The frame leaves 4 pixels above and below the rows: five graphs give a legend from 40 to
        // 128 with rows from 44 to 124.
        PlaceTool(m_page->m_Legend, {70, 40, 230, 40 + 16 * graphs + 8});
        PlaceLegendEntries(m_page->m_Legend, graphs);
    }
    // A point in the text of row i, well to the right of the row's box at x 78, so a press here
    // picks the entry and does not toggle it. Entry(2) is (120, 82).
    static QPoint Entry(int i) { return QPoint(120, 44 + 16 * i + 6); }
    // The graph ids in list order. On an empty page the ids start at 1, so {2, 1, 3} reads as the
    // first graph having moved down one place.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const auto& g : m_page->m_graphs)
            ids.push_back(g->m_nId);
        return ids;
    }
    // Presses at from, moves through every point of the path and releases at the last one, with
    // the same modifiers throughout. The path needs at least one point: for an empty list, end() -
    // 1 would not point at an element.
    void Drag(Qt::KeyboardModifiers modifiers, QPoint from, std::initializer_list<QPoint> path)
    {
        m_chart.OnLButtonDown(modifiers, from);
        for (const QPoint& p : path)
            m_chart.OnMouseMove(modifiers, p);
        m_chart.OnLButtonUp(modifiers, *(path.end() - 1));
    }

    CChart m_chart;
    // A plain pointer to the page added in SetUp. It stays usable as long as the chart keeps that
    // page.
    CChartPage* m_page = nullptr;
};

// --- Legend entries --------------------------------------------------------------------------------------------

TEST_F(PageActions, LegendDragWithoutCtrlSwapsOneEntryAtATime)
{
    Legend(5, 0);
    m_chart.OnLButtonDown(Qt::NoModifier, Entry(0));
    EXPECT_EQ(m_page->m_nCurrentGraph, 0);
    EXPECT_TRUE(m_page->m_Legend.Active);
    // The dragged graph, id 1, changes places with the graph whose entry the pointer enters, and
    // the current index goes with it. Moving on to entry 2 swaps places 1 and 2, so {2, 1, 3, 4,
    // 5} becomes {2, 3, 1, 4, 5}. The loop visits the entries one by one so that each swap can be
    // checked.
    const std::vector<std::vector<int>> steps = {{2, 1, 3, 4, 5}, {2, 3, 1, 4, 5}, {2, 3, 4, 1, 5}};
    for (int e = 1; e <= 3; ++e) {
        m_chart.OnMouseMove(Qt::NoModifier, Entry(e));
        EXPECT_EQ(Ids(), steps[size_t(e - 1)]) << e;
        EXPECT_EQ(m_page->m_nCurrentGraph, e);
        EXPECT_EQ(m_chart.m_pointer.HoverLegendEntry, e);
    }
    // Off the entries nothing moves.
    m_chart.OnMouseMove(Qt::NoModifier, QPoint(400, 300));
    EXPECT_EQ(m_chart.m_pointer.HoverLegendEntry, -1);
    m_chart.OnLButtonUp(Qt::NoModifier, QPoint(400, 300));
    // The list was reordered during the moves, so a release away from the legend neither undoes
    // the last swap nor adds another.
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 4, 1, 5}));
    EXPECT_EQ(m_page->m_graphs.size(), 5u);
}

// A Ctrl drag leaves the source where it is and inserts a copy on release. Dropping 3 on 1 puts
// the copy at index 1 and pushes ids 2 to 5 down one place; dropping 2 on 4 puts it at index 5,
// the new end of the list.
TEST_F(PageActions, CtrlDragCopiesTheGraphWhereItIsDropped)
{
    struct Case {
        int from, to;
        std::vector<int> ids;   // the copy is 6
        int copyAt;
    };
    const Case cases[] = {
        {2, 4, {1, 2, 3, 4, 5, 6}, 5},    // below entry 4: after it
        {2, 0, {6, 1, 2, 3, 4, 5}, 0},    // upward: before the entry under the pointer
        {3, 1, {1, 6, 2, 3, 4, 5}, 1},
    };
    for (const Case& c : cases) {
        // Legend appends, so without this the second case would start from the six graphs of the
        // first and add five more.
        m_page->m_graphs.clear();
        Legend(5, 2);
        // The depth and the bars are set on the source graph alone, so finding them in the copy
        // shows which graph it was taken from.
        m_page->GetGraph(c.from)->m_nHistoryDepth = 9;
        m_page->GetGraph(c.from)->m_bars.resize(4);
        COrder mark;
        // The source needs a mark of its own; otherwise the check for an empty list below would
        // pass even if marks were copied.
        mark.m_nOrderNo = 77;
        m_page->GetGraph(c.from)->AddOrderMark(mark);
        Drag(Qt::ControlModifier, Entry(c.from), {Entry(c.to)});
        EXPECT_EQ(Ids(), c.ids) << c.from << " to " << c.to;
        const CGraph* copy = m_page->GetGraph(c.copyAt);
        // An ASSERT, not an EXPECT, because the lines below dereference the pointer. The size
        // check before m_indicators[0] is one for the same reason.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nHistoryDepth, 9) << "settings copied";
        EXPECT_EQ(copy->m_bars.size(), 4u) << "bars copied";
        EXPECT_TRUE(copy->m_orders.empty()) << "marks are not";
        ASSERT_EQ(copy->m_indicators.size(), 2u);
        // The copied indicators must point at the copy. With the source's pointer carried over
        // they would work on the wrong graph, and the pointer would dangle once the source is
        // deleted.
        EXPECT_EQ(copy->m_indicators[0]->m_pParent, copy);
        EXPECT_EQ(m_page->m_bCopyPending, 0);
    }
}

TEST_F(PageActions, CtrlKeyUpCancelsTheCopy)
{
    Legend(5, 0);
    m_chart.OnLButtonDown(Qt::ControlModifier, Entry(2));
    m_chart.OnMouseMove(Qt::ControlModifier, Entry(4));
    EXPECT_EQ(m_page->m_bCopyPending, 1);
    // The move records the copy as pending together with its place: below entry 4 means index 5,
    // one past the last graph. The list itself still has five graphs and changes on release.
    EXPECT_EQ(m_page->m_nDropIndex, 5);
    // The key event goes straight to the page, and the 1 says that it was handled. The release
    // that follows finds nothing pending, so the count stays at five.
    EXPECT_EQ(m_page->HandleKeyUp(Qt::Key_Control), 1);
    m_chart.OnLButtonUp(Qt::NoModifier, Entry(4));
    EXPECT_EQ(m_page->m_graphs.size(), 5u);
}

TEST_F(PageActions, CopyAndMoveStayInsideTheList)
{
    Legend(3, 0);
    // The arguments are an index and an offset from it. Index 0 plus 4 is beyond 3, the end of the
    // list, so nothing is copied and the source index comes back.
    EXPECT_EQ(m_page->CopyGraph(0, 4), 0);
    // Here the target, -1 + 1 = 0, would be a valid place, but the source is not; the index is
    // again returned unchanged.
    EXPECT_EQ(m_page->CopyGraph(-1, 1), -1);
    EXPECT_EQ(m_page->CopyGraph(2, 1), 3);   // just past the last is a place
    EXPECT_EQ(m_page->m_graphs.size(), 4u);
    EXPECT_EQ(m_page->GetGraph(3)->m_nId, 4);
    // A move has no place past the last graph: with four graphs, 0 - 1 and 3 + 1 are both refused
    // and the old index is returned.
    EXPECT_EQ(m_page->MoveGraph(0, -1), 0);
    EXPECT_EQ(m_page->MoveGraph(3, 1), 3);
    // The two graphs are exchanged and those between them stay put: {1, 2, 3, 4} becomes {1, 4, 3,
    // 2}, not {1, 3, 4, 2}.
    EXPECT_EQ(m_page->MoveGraph(1, 2), 3);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3, 2}));
}

TEST_F(PageActions, ShiftClickSelectsRanges)
{
    Legend(5, 0);
    // The current graph is one end of a Shift range and the clicked entry the other, so 1 and 3
    // select graphs 1 to 3.
    m_page->m_nCurrentGraph = 1;
    m_chart.OnLButtonDown(Qt::ShiftModifier, Entry(3));
    m_chart.OnLButtonUp(Qt::ShiftModifier, Entry(3));
    std::vector<int> selected;
    for (const auto& g : m_page->m_graphs)
        selected.push_back(g->m_bSelected);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 1, 1, 0}));
    EXPECT_EQ(m_page->m_nCurrentGraph, 3) << "the clicked graph becomes current";

    // The indicators of the current graph: the current one stays.
    CGraph* graph = m_page->GetGraph(3);
    for (int k = 0; k < 5; ++k)
        graph->m_indicators.push_back(std::make_unique<CGraphIndicator>(graph, k + 1));
    // The range is taken upward this time, from the current indicator 4 to the clicked entry 2.
    // Unlike in the graph list, the current index stays at 4 after the click.
    graph->m_nCurrentIndicator = 4;
    // The rows start 4 pixels below the top, at y 204, so the press at 204 + 16 * 2 + 6 = 242
    // falls in row 2.
    PlaceTool(m_page->m_Legend2, {70, 200, 230, 300});
    PlaceLegendEntries(m_page->m_Legend2, 5);
    m_chart.OnLButtonDown(Qt::ShiftModifier, QPoint(120, 204 + 16 * 2 + 6));
    m_chart.OnLButtonUp(Qt::ShiftModifier, QPoint(120, 204 + 16 * 2 + 6));
    selected.clear();
    for (const auto& ind : graph->m_indicators)
        selected.push_back(ind->m_bSelected);
    EXPECT_EQ(selected, (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(graph->m_nCurrentIndicator, 4);
    EXPECT_TRUE(m_page->m_Legend2.Active);
    EXPECT_FALSE(m_page->m_Legend.Active);

    // A plain click selects the one alone; Ctrl toggles it.
    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(120, 204 + 6));
    EXPECT_EQ(graph->CountSelectedIndicators(), 1);
    EXPECT_EQ(graph->m_nCurrentIndicator, 0);
    m_chart.OnLButtonDown(Qt::ControlModifier, QPoint(120, 204 + 16 + 6));
    EXPECT_EQ(m_page->CountSelectedIndicators(), 2);
}

TEST_F(PageActions, EntryBoxesToggleVisibilityAndSelection)
{
    Legend(2, 0);
    CGraph* g = m_page->GetGraph(1);
    // The point is 8 pixels in from the legend's left edge, in row 1, which starts at y 60.
    // Presses here toggle the entry's box, while Entry(1) is in the same row but over its text.
    const QPoint box(78, 44 + 16 + 4);
    m_chart.OnLButtonDown(Qt::NoModifier, box);
    EXPECT_FALSE(g->IsVisible());
    m_chart.OnLButtonDown(Qt::NoModifier, box);
    EXPECT_TRUE(g->IsVisible());
    // The starting selection comes from the setup, so the test remembers it and expects the
    // opposite, not a fixed value.
    const int was = g->m_bSelected;
    m_chart.OnLButtonDown(Qt::ControlModifier, box);
    EXPECT_EQ(g->m_bSelected, was ? 0 : 1);
    m_chart.OnLButtonUp(Qt::NoModifier, box);
    // Graph 0 is made current so that the change to 1 can be put down to the right press.
    m_page->m_nCurrentGraph = 0;
    m_chart.OnRButtonDown(Qt::NoModifier, box);
    EXPECT_EQ(m_page->m_nCurrentGraph, 1);
    EXPECT_TRUE(m_page->m_Legend.Active);
    EXPECT_EQ(m_chart.m_pointer.Pressed, 0) << "a right press starts no drag";
}

// The rows run in order on the same two items, and each expects the state left by the row before.
// The indicator, for example, is selected the other way in row three, hidden with that selection
// kept in row four, and put back to its first selection while still hidden in row five.
TEST_F(PageActions, LabelsAndIndicatorBoxesToggleTheirItem)
{
    Legend(2, 2);
    m_page->m_nCurrentGraph = 1;
    CGraph* g = m_page->GetGraph(1);
    g->m_nCurrentIndicator = 1;
    CGraphIndicator* ind = g->GetIndicator(1);
    m_page->m_rcLabel1 = {300, 32, 400, 46};
    m_page->m_rcLabel2 = {300, 48, 400, 62};
    PlaceTool(m_page->m_Legend2, {70, 200, 230, 240});
    PlaceLegendEntries(m_page->m_Legend2, 2);
    struct Case {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        // An indicator is a CGraph too, so one pointer type serves both kinds of item.
        CGraph* item;
        bool visible;
        int selected;
    };
    const int indSelected = ind->m_bSelected;
    const int gSelected = g->m_bSelected;
    const Case cases[] = {
        {{350, 40}, Qt::NoModifier, g, false, gSelected},           // first label: the current graph
        {{350, 40}, Qt::NoModifier, g, true, gSelected},
        {{350, 55}, Qt::ControlModifier, ind, true, !indSelected},  // second label: its current indicator
        {{78, 224}, Qt::NoModifier, ind, false, !indSelected},      // the indicator's legend box
        {{78, 224}, Qt::ControlModifier, ind, false, indSelected},
    };
    for (const Case& c : cases) {
        m_chart.OnLButtonDown(c.modifiers, c.at);
        m_chart.OnLButtonUp(c.modifiers, c.at);
        EXPECT_EQ(c.item->IsVisible(), c.visible) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(c.item->m_bSelected, c.selected) << c.at.x() << "," << c.at.y();
    }
}

// --- Navigator -----------------------------------------------------------------------------------------------

TEST_F(PageActions, NavigatorGripsResizeAndKeepTwentyByTwenty)
{
    // The navigator starts as 300 by 76 pixels at (300, 300), which is (240, 270) from the plot's
    // corner. Dragging the left or top edge has to change Position and Size together so that the
    // opposite edge stays: the left-middle grip moved by 50 gives x 290 and width 250, and the
    // right edge is still at 600.
    CNavigator& nav = m_page->m_Navigator;
    PlaceTool(nav, {300, 300, 600, 376});
    nav.Parts[0].Selected = true;
    struct Case {
        QPoint grip;
        QPoint move;
        QPoint position;
        QSize size;
    };
    // Positions are relative to the plot's top-left (60, 30).
    const Case cases[] = {
        // Bottom-right past the minimum: 20 x 20, its right and bottom
        // edges still under the pointer.
        {{600, 376}, {-400, -300}, {120, 26}, {20, 20}},
        {{600, 376}, {20, 10}, {240, 270}, {320, 86}},
        {{300, 338}, {50, 0}, {290, 270}, {250, 76}},        // left-middle
        {{450, 300}, {0, 500}, {240, 770}, {300, 20}},       // top-middle past the bottom
    };
    for (const Case& c : cases) {
        // The case before left the navigator moved and resized, so both its rectangle and its
        // Position are put back before the grip is pressed.
        PlaceTool(nav, {300, 300, 600, 376});
        nav.Position = QPoint(240, 270);
        m_chart.OnLButtonDown(Qt::NoModifier, c.grip);
        EXPECT_TRUE(nav.Active);
        // Two steps: each moves by the difference to the last point.
        m_chart.OnMouseMove(Qt::NoModifier, c.grip + c.move / 2);
        // In the first case the half-way step already asks for a height of 76 - 150, below the
        // minimum. The end result must not depend on that: the pointer finishes at (200, 76), so a
        // 20 by 20 tool starts at (180, 56), or (120, 26) from the plot's corner.
        m_chart.OnMouseMove(Qt::NoModifier, c.grip + c.move);
        m_chart.OnLButtonUp(Qt::NoModifier, c.grip + c.move);
        EXPECT_EQ(nav.Position, c.position) << c.grip.x() << "," << c.grip.y();
        EXPECT_EQ(nav.Size, c.size) << c.grip.x() << "," << c.grip.y();
    }
}

TEST_F(PageActions, NavigatorHandlesAndBoundsFollowThePointer)
{
    CNavigator& nav = m_page->m_Navigator;
    PlaceTool(nav, {100, 100, 400, 201});   // 300 x 101: a hundred rows of pixels
    nav.Position = QPoint(40, 70);          // its top at 100 with the plot's 30
    // The lines agree with the bar counts set below: 200 to 350 is 150 pixels, or 30 shown bars at
    // 5 each, and the 50 pixels from 350 to 400 are the 10 bars scrolled out on the right.
    nav.m_nTailStartX = 200;
    nav.m_nTailEndX = 350;
    nav.m_rcYMin = {390, 180, 398, 188};
    nav.m_nYMinLine = 180;
    m_page->m_bars.resize(60);              // 60 bars over 300 pixels: 5 a bar
    m_page->m_nTailSize = 30;
    m_page->m_nHeadSize = 10;

    // The tail-start line: 10 pixels left shows 2 bars more.
    Drag(Qt::NoModifier, QPoint(200, 150), {QPoint(190, 150)});
    EXPECT_EQ(m_page->m_nTailSize, 32);
    // Pressing a handle selects its part, so the drag leaves it selected.
    EXPECT_TRUE(nav.IsPartSelected(kPartTailStart));
    // The tail-end line: 12 pixels right, 2.4 bars: 2 fewer scrolled out.
    Drag(Qt::NoModifier, QPoint(350, 150), {QPoint(362, 150)});
    EXPECT_EQ(m_page->m_nHeadSize, 8);
    // Ctrl toggles a handle's selection.
    m_chart.OnLButtonDown(Qt::ControlModifier, QPoint(350, 150));
    // The drag before ended at 362, but this press still finds the line at 350, where the test
    // placed it. The part was selected by that drag, so the toggle clears it.
    m_chart.OnLButtonUp(Qt::ControlModifier, QPoint(350, 150));
    EXPECT_FALSE(nav.IsPartSelected(kPartTailEnd));

    // The lower bound at 20 % (its line 20 pixels above the bottom) dragged
    // 20 pixels up: 40 %.
    Drag(Qt::NoModifier, QPoint(394, 184), {QPoint(394, 164)});
    EXPECT_DOUBLE_EQ(m_page->GetYMin(), 40.0);
    // The saved value is the line's place at the time of the press, 180, and not the place it was
    // dragged to.
    EXPECT_EQ(nav.m_nSavedYMinLine, 180);
}

// --- Time axis, scroll bars, price scale ---------------------------------------------------------------------

TEST_F(PageActions, TimeAxisDragScrollsRoundedBarsAndCtrlZooms)
{
    m_page->m_bars.resize(200);
    m_page->m_nTailSize = 64;               // 640 pixels: 10 a bar
    struct Case {
        int dx;
        int head;
    };
    // At 10 pixels a bar, -24 is 2.4 bars and rounds to 2, while -25 is 2.5 and rounds to 3, away
    // from zero in both directions. The last two rows hit the limits: 10 - 20 stops at 0, and 10 +
    // 300 stops at 200, the number of bars.
    const Case cases[] = {{-24, 8}, {-25, 7}, {24, 12}, {25, 13}, {-200, 0}, {3000, 200}};
    for (const Case& c : cases) {
        // Each drag starts from the same scroll position, so the expected values do not build on
        // one another.
        m_page->m_nHeadSize = 10;
        Drag(Qt::NoModifier, QPoint(400, 470), {QPoint(400 + c.dx, 470)});
        EXPECT_EQ(m_page->m_nHeadSize, c.head) << c.dx;
        EXPECT_TRUE(m_page->m_Orderbook.Active) << "the book takes the keys";
    }
    // Ctrl: the bars between the anchor and the plot's right edge stretch.
    m_page->m_nHeadSize = 0;
    m_page->m_nTailSize = 64;
    Drag(Qt::ControlModifier, QPoint(380, 470), {QPoint(540, 470)});   // a = 320, b = 160
    // The anchor is a = 700 - 380 = 320 pixels from the right edge. After moving b = 160 to the
    // right, the bars that filled 320 pixels fill 160, so the new count is a * 64 / (a - b) = 128.
    EXPECT_EQ(m_page->m_nTailSize, 128);
    m_page->m_nTailSize = 64;
    Drag(Qt::ControlModifier, QPoint(380, 470), {QPoint(220, 470)});
    // Here b is -160, which gives 320 + 160 = 480 below the line. The quotient is cut to 42, not
    // rounded to 43.
    EXPECT_EQ(m_page->m_nTailSize, 42);   // 320 * 64 / 480 = 42.67

    // A Ctrl double-click shows every bar from the newest.
    m_page->m_nHeadSize = 12;
    m_chart.OnLButtonDblClk(Qt::ControlModifier, QPoint(400, 470));
    EXPECT_EQ(m_page->m_nTailSize, INT_MAX);
    EXPECT_EQ(m_page->m_nHeadSize, 0);
    m_page->m_nTailSize = 30;
    m_page->m_nHeadSize = 12;
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(400, 470));
    // Without Ctrl the double-click leaves the zoom alone and goes back to the newest bar.
    EXPECT_EQ(m_page->m_nTailSize, 30);
    EXPECT_EQ(m_page->m_nHeadSize, 0);
}

TEST_F(PageActions, BarScrollBarTrackAndThumbs)
{
    // 64 bars on a track of 640 pixels make 10 pixels a bar, so the 16 shown bars need a thumb 160
    // pixels wide.
    m_page->m_bars.resize(64);
    m_page->m_nTailSize = 16;
    m_page->m_nHeadSize = 0;
    CScrollZone& bar = m_page->m_HScroll;
    PlaceTool(bar, {60, 440, 700, 446});
    // The thumb covers the shown bars at the right end: 160 pixels.
    bar.SetPartRect(kPartScrollThumb, 3, {540, 441, 700, 445});
    bar.SetPartRect(kPartScrollThumbBeginning, 4, {536, 441, 540, 445});

    // A track press brings the thumb's centre under the pointer.
    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(300, 443));
    EXPECT_EQ(m_chart.m_pointer.Press.Kind, kHitScrollThumb);
    EXPECT_EQ(bar.HotPart, 3);
    // Centred on 300, the thumb ends at 380; the 320 pixels from there to 700 are 32 bars scrolled
    // out.
    EXPECT_EQ(m_page->m_nHeadSize, 32);   // the thumb from 220 to 380
    m_chart.OnMouseMove(Qt::NoModifier, QPoint(320, 443));
    EXPECT_EQ(m_page->m_nHeadSize, 30);   // the drag goes on as a thumb drag
    m_chart.OnLButtonUp(Qt::NoModifier, QPoint(320, 443));

    // The thumb's beginning: its left end sets how many bars show.
    m_page->m_nHeadSize = 0;
    // The thumb goes back to the right end to match a head size of 0.
    bar.SetPartRect(kPartScrollThumb, 3, {540, 441, 700, 445});
    Drag(Qt::NoModifier, QPoint(537, 443), {QPoint(497, 443)});
    // 40 pixels to the left are 4 bars, added to the 16 shown.
    EXPECT_EQ(m_page->m_nTailSize, 20);
    Drag(Qt::NoModifier, QPoint(537, 443), {QPoint(2000, 443)});
    // However far the grip is dragged past the right end, one bar stays visible.
    EXPECT_EQ(m_page->m_nTailSize, 1);
}

TEST_F(PageActions, PriceScaleDragShiftsBothMargins)
{
    Legend(1, 0);
    // The label is kept clear of y 100, so the first press lands on the bare scale at the right of
    // the plot and starts a shift of the range, not a choice of graph.
    m_page->GetGraph(0)->m_rcLabel = {702, 200, 760, 214};
    m_page->SetYMin(10);
    m_page->SetYMax(90);
    // 410 pixels tall, 80 points: 41 pixels move the range by 8.
    Drag(Qt::NoModifier, QPoint(720, 100), {QPoint(720, 141)});
    EXPECT_DOUBLE_EQ(m_page->GetYMin(), 18);
    EXPECT_DOUBLE_EQ(m_page->GetYMax(), 98);
    EXPECT_TRUE(m_page->m_Orderbook.Active);
    // Pressing a graph's label makes it current.
    Legend(1, 0);
    // The second call to Legend added a graph after the first one, so this label belongs to the
    // graph at index 1.
    m_page->GetGraph(1)->m_rcLabel = {702, 300, 760, 314};
    m_page->m_nCurrentGraph = 0;
    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(720, 305));
    EXPECT_EQ(m_page->m_nCurrentGraph, 1);
    EXPECT_FALSE(m_page->m_Legend2.Active);
}

// --- Toolbar and inspector ----------------------------------------------------------------------------------------

TEST_F(PageActions, EveryToolbarButtonChangesItsSettingAndCheck)
{
    CChartToolbar& bar = m_page->m_Toolbar;
    bar.m_nButtonWidth = 19;
    // A new toolbar shows its first ten buttons; the order and trade buttons have to be shown
    // before they can be pressed.
    for (CElement& part : bar.Parts)
        part.Shown = true;
    PlaceTool(bar, {100, 5, 100 + 16 * 19, 24});
    CChartPage& p = *m_page;
    // The readers stand in the order of the buttons, because the loop pairs entry j with the
    // button at place j. A new button needs its reader at the same place.
    const std::vector<std::function<int()>> settings = {
        [&] { return p.m_nCursorType; },      [&] { return int(p.m_bXRuler); },
        [&] { return int(p.m_bYRuler); },     [&] { return int(p.m_bSnapToBars); },
        [&] { return int(p.m_bSnapToStep); }, [&] { return int(p.m_bXAxisVisible); },
        [&] { return int(p.m_bYAxisVisible); }, [&] { return int(p.m_bGridLines); },
        [&] { return int(p.m_bMinorGridLines); }, [&] { return int(p.m_bUseOnPageMinMax); },
        [&] { return int(p.m_bShowOrders); }, [&] { return int(p.m_bShowOrderLabels); },
        [&] { return int(p.m_bUseOrderMinMax); }, [&] { return int(p.m_bShowTrades); },
        [&] { return int(p.m_bShowTradeLabels); }, [&] { return int(p.m_bUseTradeMinMax); },
    };
    // Keeps the list and the buttons in step before the loop uses one index for both.
    ASSERT_EQ(settings.size(), size_t(CChartToolbar::kButtonCount));
    for (int j = 0; j < CChartToolbar::kButtonCount; ++j) {
        const QPoint at(100 + 19 * j + 9, 14);
        // Two rounds take a setting both ways, whichever value it starts with, and leave it as it
        // was for the buttons that follow.
        for (int round = 0; round < 2; ++round) {
            const int before = settings[size_t(j)]();
            m_chart.OnLButtonDown(Qt::NoModifier, at);
            m_chart.OnLButtonUp(Qt::NoModifier, at);
            const int after = settings[size_t(j)]();
            EXPECT_EQ(after, before ? 0 : 1) << "button " << j + 1;
            EXPECT_EQ(bar.NthButton(j)->Checked, after == 1) << "button " << j + 1;
            EXPECT_EQ(bar.HotPart, j);
        }
    }
}

TEST_F(PageActions, InspectorPartsChangeThePeriod)
{
    CInspector& ins = m_page->m_Inspector;
    PlaceTool(ins, {600, 40, 690, 60});
    ins.SetPartRect(kPartInspector, 1, {602, 42, 614, 58});
    ins.SetPartRect(kPartInspector, 2, {616, 42, 628, 58});
    ins.SetPartRect(kPartInspector, 6, {630, 42, 688, 58});
    // The eleven choices of the list are parts 7 to 17, each 12 pixels tall, so part k stands for
    // period index k - 7.
    for (int k = 7; k <= 17; ++k)
        ins.SetPartRect(kPartInspector, k, {630, 60 + 12 * (k - 7), 688, 72 + 12 * (k - 7)});
    const QPoint decrement(605, 50), increment(620, 50), edit(650, 50);
    struct Case {
        int from;
        QPoint at;
        int to;
    };
    // The first two rows press at the ends of the range, where the index has to stay: 0 does not
    // go down and 10 does not go up.
    const Case cases[] = {{0, decrement, 0}, {10, increment, 10}, {4, decrement, 3}, {4, increment, 5}};
    for (const Case& c : cases) {
        m_page->m_nPeriodIndex = c.from;
        // The interval in seconds is kept beside the index, and both must change together, so they
        // start out in agreement.
        m_page->m_nInterval = PeriodIndexToSeconds(c.from);
        m_chart.OnLButtonDown(Qt::NoModifier, c.at);
        EXPECT_EQ(m_page->m_nPeriodIndex, c.to) << c.from;
        EXPECT_EQ(m_page->m_nInterval, PeriodIndexToSeconds(c.to)) << c.from;
        EXPECT_TRUE(ins.Active);
    }
    // "Edit Period" opens the list; a choice from it closes it.
    m_chart.OnLButtonDown(Qt::NoModifier, edit);
    EXPECT_TRUE(ins.PeriodEditPart()->Open);
    // y 149 falls in the eighth row, from 144 to 156, which is part 14 and period index 7.
    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(650, 60 + 12 * 7 + 5));   // "1 day"
    EXPECT_FALSE(ins.PeriodEditPart()->Open);
    EXPECT_EQ(m_page->m_nPeriodIndex, 7);
    EXPECT_EQ(m_page->m_nInterval, 86400);
    EXPECT_EQ(ins.HotPart, -1);
}

// --- Order marks ---------------------------------------------------------------------------------------------

TEST_F(PageActions, OrderMarksOpenAndTheirLabelsDrag)
{
    Legend(1, 0);
    CGraph* graph = m_page->GetGraph(0);
    COrder mark;
    // The first rectangle is the mark and the second its label. The same local mark is filled
    // again for order 42, which works because the graph keeps its own copy of each mark.
    PlaceMark(mark, 41, {300, 300, 310, 310}, {320, 290, 400, 310});
    graph->AddOrderMark(mark);
    PlaceMark(mark, 42, {500, 300, 510, 310}, {520, 290, 600, 310});
    graph->AddOrderMark(mark);

    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(305, 305));
    EXPECT_EQ(graph->m_orders[0].m_bOpen, 1);
    EXPECT_EQ(graph->m_nLastTouchedMark, 41);
    m_chart.OnLButtonUp(Qt::NoModifier, QPoint(305, 305));
    m_chart.OnLButtonDown(Qt::NoModifier, QPoint(305, 305));
    // A second press on the mark closes it again, so opening is a toggle.
    EXPECT_EQ(graph->m_orders[0].m_bOpen, 0);

    // A right press on a label opens its mark; the pointer then moves it not.
    m_chart.OnRButtonDown(Qt::NoModifier, QPoint(560, 300));
    m_chart.OnLButtonUp(Qt::NoModifier, QPoint(560, 300));
    EXPECT_EQ(graph->m_orders[1].m_bOpen, 1);
    EXPECT_EQ(graph->m_nLastTouchedMark, 42);
    const QPoint offset = graph->m_orders[1].m_ptLabelOffset;
    // The offset is the label's corner less the mark's corner: 520 - 500 and 290 - 300.
    EXPECT_EQ(offset, QPoint(20, -10));
    m_chart.OnMouseMove(Qt::NoModifier, QPoint(600, 350));
    // A right press starts no drag, so a later move leaves the label where it is.
    EXPECT_EQ(graph->m_orders[1].m_ptLabelOffset, offset);

    // A left press drags it.
    Drag(Qt::NoModifier, QPoint(560, 300), {QPoint(570, 280)});
    EXPECT_EQ(graph->m_orders[1].m_ptLabelOffset, QPoint(30, -30));
    // Once the label has been dragged by hand, it no longer counts as standing in its default
    // place.
    EXPECT_EQ(graph->m_orders[1].m_bDefaultLabel, 0);
}

// --- Double-clicks and the editors ----------------------------------------------------------------------------

// Editors that record what they were given and end as told.
class RecordingEditors : public IChartEditors {
public:
    struct Graphs : CGraphCollection {
        // This object serves every opening, so the list has to be emptied between runs or the
        // flags of several runs would pile up.
        void FreeItems() override { focused.clear(); }
        void SetOwner(CChart*, int s, uint8_t) override { slot = s; }
        void AddItem(const CGraph& graph) override { focused.push_back(graph.m_bFocused); }
        // Counts the run and returns 1 at once without opening a window, so a test never waits for
        // input.
        int DoModal(QWidget*) override { return ++runs, 1; }
        // The slot starts at -2, a value no test expects, so a 1 read later must have come from
        // SetOwner.
        int slot = -2, runs = 0;
        std::vector<int> focused;
    };
    struct Indicators : CIndicatorCollection {
        void FreeItems() override { count = 0; }
        void SetCurrentIndex(int) override {}
        void SetOwner(CChart*, CGraph* g, int) override { graph = g; }
        void AddItem(CGraphIndicator&) override { ++count; }
        int DoModal(QWidget*) override { return ++runs, 1; }
        bool IsCheckMode() const override { return false; }
        CGraph* graph = nullptr;
        int count = 0, runs = 0;
    };
    // CreatePageEditor hands out a new Pages object each time and gives up ownership, so the
    // results are written to the owner, where the tests can still read them after the dialog is
    // gone.
    struct Pages : CPageCollection {
        explicit Pages(RecordingEditors& owner) : m_owner(owner) {}
        void FreeItems() override { m_owner.pageSelected.clear(); }
        void AddItem(const CChartPage& page) override { m_owner.pageSelected.push_back(page.m_bSelected); }
        int DoModal(QWidget*) override
        {
            ++m_owner.pageRuns;
            // The callback runs while the double-click handler is still waiting for the dialog,
            // which lets a test change the chart under that handler.
            if (m_owner.onPageEditor)
                m_owner.onPageEditor();
            return 1;
        }
        RecordingEditors& m_owner;
    };
    std::unique_ptr<CAddGraphDlg> CreateAddGraphDialog(CChart&, int) override { return nullptr; }
    CGraphCollection& GraphEditor() override { return graphs; }
    CIndicatorCollection& IndicatorEditor() override { return indicators; }
    std::unique_ptr<CIndicatorCollection> CreateIndicatorChooser() override { return nullptr; }
    std::unique_ptr<CPageCollection> CreatePageEditor(CChart&) override { return std::make_unique<Pages>(*this); }
    bool EditSecurities(QWidget*, int, std::vector<CLSecurity*>&) override { return false; }
    bool EditChartWindows(QWidget*, CChart&, bool) override { return false; }

    Graphs graphs;
    Indicators indicators;
    std::vector<int> pageSelected;
    int pageRuns = 0;
    std::function<void()> onPageEditor;
};

// Adds recording editors in place of real dialogs to the page fixture.
class PageDoubleClicks : public PageActions {
protected:
    void SetUp() override
    {
        PageActions::SetUp();
        SetChartEditors(&m_editors);
    }
    void TearDown() override
    {
        // SetChartEditors was given a pointer to a member of this fixture. It has to be withdrawn
        // before the fixture is destroyed, or later tests would be left with a dangling pointer.
        SetChartEditors(nullptr);
        PageActions::TearDown();
    }
    RecordingEditors m_editors;
};

TEST_F(PageDoubleClicks, LegendEntriesOpenTheEditorsUnlessCtrl)
{
    Legend(3, 2);
    for (const auto& g : m_page->m_graphs)
        g->m_nSlot = 1;
    m_chart.OnLButtonDblClk(Qt::NoModifier, Entry(1));
    EXPECT_EQ(m_page->m_nCurrentGraph, 1);
    EXPECT_TRUE(m_page->m_Legend.Active);
    EXPECT_EQ(m_editors.graphs.runs, 1);
    EXPECT_EQ(m_editors.graphs.slot, 1);
    // Every graph is handed to the editor, and the one that was double-clicked is marked as
    // focused.
    EXPECT_EQ(m_editors.graphs.focused, (std::vector<int>{0, 1, 0}));
    m_chart.OnLButtonUp(Qt::NoModifier, Entry(1));
    m_chart.OnLButtonDblClk(Qt::ControlModifier, Entry(2));
    EXPECT_EQ(m_page->m_nCurrentGraph, 2);
    EXPECT_EQ(m_editors.graphs.runs, 1) << "Ctrl: no editor";

    PlaceTool(m_page->m_Legend2, {70, 200, 230, 240});
    PlaceLegendEntries(m_page->m_Legend2, 2);
    // y 226 lies in the second row, from 220 to 236, so indicator 1 is chosen.
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(120, 226));
    EXPECT_TRUE(m_page->m_Legend2.Active);
    EXPECT_EQ(m_page->GetGraph(2)->m_nCurrentIndicator, 1);
    EXPECT_EQ(m_editors.indicators.runs, 1);
    EXPECT_EQ(m_editors.indicators.graph, m_page->GetGraph(2));
    EXPECT_EQ(m_editors.indicators.count, 2);
}

TEST_F(PageDoubleClicks, PriceScaleLabelsOpenTheirEditor)
{
    Legend(2, 1);
    m_page->GetGraph(0)->m_rcLabel = {702, 100, 760, 112};
    m_page->GetGraph(1)->GetIndicator(0)->m_rcLabel = {702, 200, 760, 212};
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(720, 105));
    EXPECT_EQ(m_editors.graphs.runs, 1);
    EXPECT_EQ(m_editors.indicators.runs, 0);
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(720, 205));
    EXPECT_EQ(m_editors.indicators.runs, 1);
    // The editor receives the graph that owns the indicator whose label was hit.
    EXPECT_EQ(m_editors.indicators.graph, m_page->GetGraph(1));
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(720, 400));   // no label
    EXPECT_EQ(m_editors.graphs.runs + m_editors.indicators.runs, 2);
}

TEST_F(PageDoubleClicks, PlotOpensThePageEditorWhichMayRemoveThePage)
{
    CChartPage* second = m_chart.AddNewPage();
    PlacePage(*second, {0, 0, 800, 500}, {60, 30, 700, 440});
    // Both pages have the same rectangles, so it is the current index that decides which of them
    // the double-click reaches.
    m_chart.m_nCurrentPage = 1;
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(m_editors.pageRuns, 1);
    // Both pages are listed for the editor, with the current one marked as selected.
    EXPECT_EQ(m_editors.pageSelected, (std::vector<int>{0, 1}));
    // The editor takes the double-clicked page away: the rest goes on with
    // the current page.
    m_editors.onPageEditor = [this] {
        m_chart.m_pages.erase(m_chart.m_pages.begin() + 1);
        // Index 1 would be past the end once the page is erased, so the current index has to
        // change with it.
        m_chart.m_nCurrentPage = 0;
    };
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(m_editors.pageRuns, 2);
    EXPECT_EQ(m_chart.m_pages.size(), 1u);
}

TEST_F(PageDoubleClicks, NavigatorPartsActivateItAndPress)
{
    PlaceTool(m_page->m_Navigator, {300, 300, 600, 376});
    // The press below is at 351, one pixel beside the line, and still counts as a hit on it.
    m_page->m_Navigator.m_nTailStartX = 350;
    m_page->m_Legend.Active = true;
    m_page->m_Inspector.Active = true;
    m_chart.OnLButtonDblClk(Qt::NoModifier, QPoint(351, 330));
    EXPECT_TRUE(m_page->m_Navigator.Active);
    EXPECT_FALSE(m_page->m_Legend.Active);
    EXPECT_FALSE(m_page->m_Inspector.Active);
    EXPECT_EQ(m_chart.m_pointer.Press.Kind, kHitTailStart);
    EXPECT_TRUE(m_page->m_Navigator.IsPartSelected(kPartTailStart));
    // The double-click also leaves an ordinary press behind, with the line selected as after a
    // single press.
    EXPECT_EQ(m_chart.m_pointer.Pressed, 1);
}

// --- Hover and cursors ---------------------------------------------------------------------------------------

TEST_F(PageActions, HoverPicksTheCursorAndTheHotParts)
{
    Legend(2, 0);
    PlaceTool(m_page->m_Navigator, {300, 300, 600, 376});
    m_page->m_Navigator.m_nTailStartX = 350;
    // In table order the points are a legend entry, the legend's left edge, the tail-start line,
    // the inside of the navigator, one pixel beyond its right edge, and the free plot. The edges
    // give the move cursor, and even a point just outside the navigator counts as its edge.
    struct Case {
        QPoint at;
        ChartCursor cursor;
    };
    const Case cases[] = {
        {{120, 50}, ChartCursor::Arrow},       {{70, 50}, ChartCursor::Move},
        {{351, 330}, ChartCursor::SizeLeftRight}, {{450, 330}, ChartCursor::Arrow},
        {{601, 330}, ChartCursor::Move},       {{200, 200}, ChartCursor::Arrow},
    };
    for (const Case& c : cases) {
        m_chart.OnMouseMove(Qt::NoModifier, c.at);
        EXPECT_EQ(m_chart.m_pointer.Cursor, int(c.cursor)) << c.at.x() << "," << c.at.y();
    }
    m_page->m_nCursorType = 1;
    m_chart.OnMouseMove(Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(m_chart.m_pointer.Cursor, int(ChartCursor::Cross));
    EXPECT_EQ(m_page->m_ptHover, QPoint(200, 200));

    // The legend entry under the pointer is hot, and a change repaints.
    const int64_t counter = m_page->m_nRepaintCounter;
    m_chart.OnMouseMove(Qt::NoModifier, Entry(1));
    EXPECT_EQ(m_page->m_Legend.HotPart, 1);
    EXPECT_EQ(m_page->m_Legend.HotArea, 0);
    // Checks that the counter grew, not by how much, so several repaints for one move are allowed.
    EXPECT_GT(m_page->m_nRepaintCounter, counter);
    m_chart.OnMouseMove(Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(m_page->m_Legend.HotPart, -1);
    EXPECT_EQ(m_page->m_nHoverKind, kHitPlot);
}

} // namespace
