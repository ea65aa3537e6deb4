// What lies under a point: the tools' own tests, the page's test over its
// tools, order marks and zones, and the chart's test over the page
// selector, the dividers and the info pane's scroll bar, over geometry
// written the way the page layout writes it.
#include "ChartGeometryFixture.h"
#include "support/ChartTest.h"

#include <gtest/gtest.h>

namespace {

using namespace geometry;

// Puts tools, legends, order marks and pages at known rectangles by hand and asks HitTest what
// lies under single points. A tool answers for its own parts; the page asks its tools, marks and
// zones in an order of precedence and adds the graph and indicator meant; the chart adds the page
// selector, the dividers and the info pane. As a rule rectangles include their left and top edges
// and leave out the right and bottom ones, which explains many of the boundary points. A hit test
// also leaves hover state behind in the toolbar and the page selector.
class ChartHitTest : public ChartTest {};

// One probe and the record it must give. Where nothing is hit, the probes expect index -1 and an
// empty rectangle.
struct Expect {
    int x, y;
    int kind;
    int64_t index;
    Edges rect;
};

// The checks are not fatal, so one wrong point does not hide the later ones. The closures passed
// in hold the tools by reference, so a later call sees the parts changed in between.
void ExpectHits(const char* what, const std::function<HitRecord(int, int)>& test, std::initializer_list<Expect> cases)
{
    for (const Expect& c : cases) {
        const HitRecord r = test(c.x, c.y);
        EXPECT_EQ(r.Kind, c.kind) << what << " at " << c.x << "," << c.y;
        EXPECT_EQ(r.Index, c.index) << what << " at " << c.x << "," << c.y;
        EXPECT_EQ(r.Rect, c.rect) << what << " at " << c.x << "," << c.y;
    }
}

TEST_F(ChartHitTest, HiddenToolIsEmptyAndAnUnplacedToolNamesItself)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});

    // The placed rectangle holds the point, so only the hidden state can cause the miss; a hidden
    // tool returns a record without even its id.
    page.m_Navigator.SetVisible(false);
    PlaceTool(page.m_Navigator, {300, 300, 600, 375});
    HitRecord r = page.m_Navigator.HitTest(400, 330);
    EXPECT_EQ(r.Kind, kHitNone);
    EXPECT_EQ(r.ToolId, 0);
    EXPECT_EQ(r.Tool, nullptr);

    page.m_Navigator.SetVisible(true);
    PlaceTool(page.m_Navigator, Edges());
    r = page.m_Navigator.HitTest(400, 330);
    EXPECT_EQ(r.Kind, kHitNone);
    EXPECT_EQ(r.ToolId, kToolNavigator);
    EXPECT_EQ(r.Tool, &page.m_Navigator);

    // The page goes on past it to the plot area.
    r = page.HitTest(400, 330);
    EXPECT_EQ(r.Kind, kHitPlot);
    EXPECT_EQ(r.ToolId, 0);
    EXPECT_EQ(r.Tool, nullptr);
    EXPECT_EQ(r.Page, &page);
}

TEST_F(ChartHitTest, NavigatorGripsLinesHandlesAndRing)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    CNavigator& nav = page.m_Navigator;
    PlaceTool(nav, {300, 300, 600, 376});
    // Each tail line is hit less than 2 pixels to either side and 8 pixels beyond the tool above
    // and below: the line at 350 gives 348 to 352 and 292 to 384, with 349 to 351 as hits.
    nav.m_nTailStartX = 350;
    nav.m_nTailEndX = 550;
    nav.m_rcYMin = {590, 360, 598, 368};
    nav.m_rcYMax = {590, 304, 598, 312};
    const Edges R{300, 300, 600, 376};
    const Edges ring{298, 298, 602, 378};
    auto test = [&](int x, int y) { return nav.HitTest(x, y); };

    // The border not selected: no grips, the ring instead.
    ExpectHits("unselected", test,
               {{300, 338, kHitNavigatorBorder, -1, ring},
                {400, 338, kHitNavigator, -1, R},
                {600, 338, kHitNavigatorBorder, -1, ring},   // the right edge is outside R
                {601, 338, kHitNavigatorBorder, -1, ring},
                {602, 338, kHitNone, -1, Edges()},
                {351, 295, kHitTailStart, -1, {348, 292, 352, 384}},
                {348, 338, kHitNavigator, -1, R},            // strict: two off is not on the line
                {551, 383, kHitTailEnd, -1, {548, 292, 552, 384}},
                {551, 384, kHitNone, -1, Edges()},
                {594, 364, kHitYMin, -1, nav.m_rcYMin},
                {594, 308, kHitYMax, -1, nav.m_rcYMax}});

    // A line the layout has not placed (-1) is not there to be hit.
    CNavigator left;
    // This navigator starts at x = 0, so a line taken to be at -1 would lie one pixel from the
    // point and be hit in place of the border.
    PlaceTool(left, {0, 300, 300, 376});
    const HitRecord unplaced = left.HitTest(0, 338);
    EXPECT_EQ(unplaced.Kind, kHitNavigatorBorder);

    // Selecting part 0, the border, brings the grips: 5 x 5 squares around the corners and edge
    // middles. The left middle is (300, 338), so its grip runs from 298, 336 up to but not
    // including 303, 341.
    nav.Parts[0].Selected = true;
    ExpectHits("grips", test,
               {{298, 336, kHitGripLeft, -1, {298, 336, 303, 341}},
                {302, 340, kHitGripLeft, -1, {298, 336, 303, 341}},
                {303, 338, kHitNavigator, -1, R},
                {600, 338, kHitGripRight, -1, {598, 336, 603, 341}},
                {450, 298, kHitGripTop, -1, {448, 298, 453, 303}},
                {450, 376, kHitGripBottom, -1, {448, 374, 453, 379}},
                {300, 300, kHitGripTopLeft, -1, {298, 298, 303, 303}},
                {600, 300, kHitGripTopRight, -1, {598, 298, 603, 303}},
                {300, 376, kHitGripBottomLeft, -1, {298, 374, 303, 379}},
                {602, 378, kHitGripBottomRight, -1, {598, 374, 603, 379}}});
}

TEST_F(ChartHitTest, ToolbarLaysOutOnlyItsShownButtons)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    CChartToolbar& bar = page.m_Toolbar;
    // The test indexes parts directly, so their number is made sure of first. Part 0 is the border
    // and button n is part n + 1.
    ASSERT_EQ(bar.Parts.size(), 17u);
    bar.m_nButtonWidth = 19;
    // Button n starts at 100 + 19 * n, so the tenth, index 9, covers 271 to 290. The border ring
    // reaches 3 pixels around the bar.
    PlaceTool(bar, {100, 10, 400, 29});
    auto test = [&](int x, int y) { return bar.HitTest(x, y); };
    // Ten buttons shown at creation, 19 pixels each: the eleventh place is
    // off the buttons.
    ExpectHits("toolbar", test,
               {{100, 20, kHitToolbar, 0, {100, 10, 119, 29}},
                {119, 20, kHitToolbar, 1, {119, 10, 138, 29}},
                {289, 20, kHitToolbar, 9, {271, 10, 290, 29}},
                {290, 20, kHitToolbar, -1, Edges()},
                {99, 20, kHitToolbarBorder, -1, {97, 7, 403, 32}},
                {400, 20, kHitToolbarBorder, -1, {97, 7, 403, 32}},
                {403, 20, kHitNone, -1, Edges()}});
    // A hit test writes HotPart as well as returning a record; a point off the buttons resets it
    // to -1.
    bar.HitTest(290, 20);
    EXPECT_EQ(bar.HotPart, -1);
    bar.HitTest(120, 20);
    EXPECT_EQ(bar.HotPart, 1);

    // A hidden button leaves no gap: the next shown one takes its place.
    bar.Parts[2].Shown = false;
    // Part 2 is button 1. With it hidden, button 2 moves to 119 but still reports its own index,
    // not its place.
    const HitRecord r = bar.HitTest(120, 20);
    EXPECT_EQ(r.Index, 2);
    EXPECT_EQ(r.Rect, Edges(119, 10, 138, 29));

    // The grip of a selected border: 5 x 5 around the left edge's middle.
    bar.Parts[0].Selected = true;
    // The middle of the left edge is (100, 19), which gives 98 to 103 and 17 to 22. At (103, 22)
    // the grip has ended and button 0 answers.
    ExpectHits("grip", test, {{98, 17, kHitToolbarBorder, -1, {98, 17, 103, 22}}, {103, 22, kHitToolbar, 0, {100, 10, 119, 29}}});
}

TEST_F(ChartHitTest, InspectorPartsAndTheOpenPeriodList)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    CInspector& ins = page.m_Inspector;
    PlaceTool(ins, {600, 40, 690, 60});
    ins.SetPartRect(kPartInspector, 1, {602, 42, 614, 58});
    ins.SetPartRect(kPartInspector, 6, {616, 42, 670, 58});
    ins.SetPartRect(kPartInspector, 9, {616, 60, 670, 72});   // a period row below the tool
    auto test = [&](int x, int y) { return ins.HitTest(x, y); };
    // While the list is closed its row is passed over: (620, 62) lies in part 9 but counts as the
    // border ring, 4 pixels wide, and (620, 65) is outside even that.
    ExpectHits("closed", test,
               {{605, 50, kHitInspector, 1, {602, 42, 614, 58}},
                {680, 50, kHitInspector, -1, Edges()},
                {600, 50, kHitInspectorBorder, -1, {596, 36, 694, 64}},
                {620, 62, kHitInspectorBorder, -1, {596, 36, 694, 64}},
                {620, 65, kHitNone, -1, Edges()}});
    ins.PeriodEditPart()->Open = true;
    ExpectHits("open", test, {{620, 65, kHitInspector, 9, {616, 60, 670, 72}}, {620, 70, kHitInspector, 9, {616, 60, 670, 72}}});
}

TEST_F(ChartHitTest, ScrollBarPartsWidenedByOneAndItsEndsNeverHit)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    CScrollZone& bar = page.m_HScroll;
    PlaceTool(bar, {60, 440, 700, 450});
    // The thumb is tested one pixel wider than it is, so 299 hits and 298 does not, while the
    // record gives back the rectangle as placed.
    bar.SetPartRect(kPartScrollThumb, 3, {300, 441, 400, 449});
    auto test = [&](int x, int y) { return bar.HitTest(x, y); };
    // Outward from the bar's left edge at 60 come a gap at 59, the border at 58 and nothing at 57.
    ExpectHits("scroll bar", test,
               {{350, 445, kHitScrollThumb, 3, {300, 441, 400, 449}},
                {299, 445, kHitScrollThumb, 3, {300, 441, 400, 449}},
                {298, 445, kHitScrollTrack, -1, Edges()},
                {60, 445, kHitScrollTrack, -1, Edges()},      // the beginning part has no rectangle
                {699, 445, kHitScrollTrack, -1, Edges()},
                {59, 445, kHitNone, -1, Edges()},             // inside the one-pixel gap
                {58, 445, kHitScrollBorder, -1, {58, 438, 702, 452}},
                {57, 445, kHitNone, -1, Edges()}});
}

TEST_F(ChartHitTest, LegendEntriesBoxesBorderAndDepthBoxes)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    AddGraphs(page, 3, 0);
    CLegend& legend = page.m_Legend;
    PlaceTool(legend, {70, 70, 230, 130});
    // Needs the legend placed first, as the entries are computed from its rectangle: entry n has
    // its top at 70 + 4 + 16 * n, so 74, 90 and 106.
    PlaceLegendEntries(legend, 3);
    auto test = [&](int x, int y) { return page.HitTest(x, y); };
    // Border hits give the legend's own rectangle, even at x = 232 outside it. The depth box of
    // entry 1 starts at 236, beyond the frame, and is still found through the page.
    ExpectHits("legend", test,
               {{100, 76, kHitLegendItem, 0, {90, 74, 226, 88}},
                {100, 92, kHitLegendItem, 1, {90, 90, 226, 104}},
                {78, 108, kHitLegendItemBox, 2, {74, 106, 86, 118}},
                {100, 125, kHitLegend, -1, {70, 70, 230, 130}},
                {70, 100, kHitLegendBorder, -1, {70, 70, 230, 130}},
                {232, 100, kHitLegendBorder, -1, {70, 70, 230, 130}},
                {240, 92, kHitDepthBox, 1, {236, 90, 276, 104}}});
    EXPECT_EQ(page.HitTest(100, 92).Graph, page.GetGraph(1));
    EXPECT_EQ(page.HitTest(240, 92).Graph, page.GetGraph(1));
    EXPECT_EQ(page.HitTest(100, 125).Graph, nullptr);
    EXPECT_EQ(page.GetGraph(3), nullptr);
    EXPECT_EQ(page.GetGraph(-1), nullptr);
}

TEST_F(ChartHitTest, SecondLegendRenumberedAndNamesTheCurrentGraphsIndicator)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    PlaceTool(page.m_Legend, {70, 70, 230, 130});
    PlaceTool(page.m_Legend2, {70, 140, 230, 200});
    PlaceLegendEntries(page.m_Legend2, 2);
    auto test = [&](int x, int y) { return page.HitTest(x, y); };
    // Without a graph an entry hit names nothing.
    HitRecord r = page.HitTest(100, 146);
    EXPECT_EQ(r.Kind, kHitLegend2Item);
    EXPECT_EQ(r.Graph, nullptr);
    EXPECT_EQ(r.Indicator, nullptr);

    AddGraphs(page, 2, 2);
    // Entries of the second legend stand for indicators of the current graph, so the graph comes
    // from this index and the entry number picks the indicator.
    page.m_nCurrentGraph = 1;
    ExpectHits("second legend", test,
               {{100, 162, kHitLegend2Item, 1, {90, 160, 226, 174}},
                {78, 146, kHitLegend2ItemBox, 0, {74, 144, 86, 156}},
                {70, 170, kHitLegend2Border, -1, {70, 140, 230, 200}},
                {100, 190, kHitLegend2, -1, {70, 140, 230, 200}},
                {240, 146, kHitPlot, -1, {60, 30, 700, 440}}});   // its depth boxes are not kept
    r = page.HitTest(100, 162);
    EXPECT_EQ(r.Graph, page.GetGraph(1));
    EXPECT_EQ(r.Indicator, page.GetGraph(1)->GetIndicator(1));

    // With the first legend hidden the second is not tested.
    page.m_Legend.SetVisible(false);
    EXPECT_EQ(page.HitTest(100, 162).Kind, kHitPlot);
}

TEST_F(ChartHitTest, NavigatorPrecedenceOverLegendsAndMarks)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    AddGraphs(page, 1, 0);
    PlaceTool(page.m_Navigator, {300, 300, 600, 376});
    // The legend and the mark lie wholly inside the navigator, so a probe in either has two
    // candidates and the result shows which one goes first.
    PlaceTool(page.m_Legend, {320, 320, 420, 360});
    COrder mark;
    PlaceMark(mark, 7, {500, 330, 510, 340}, Edges());
    page.GetGraph(0)->m_orders.push_back(mark);
    struct Case {
        bool legend, legend2, navigatorActive, legendActive;
        int x, y, kind;
    };
    const Case cases[] = {
        // Both legends hidden: the navigator first, even when not active.
        {false, false, false, false, 505, 335, kHitNavigator},
        // A legend shown but none active: still first.
        {true, true, false, false, 350, 340, kHitNavigator},
        // An active legend takes precedence over an inactive navigator, and
        // the mark over the navigator's second test.
        {true, true, false, true, 350, 340, kHitLegend},
        {true, true, false, true, 505, 335, kHitOrderMark},
        // An active navigator wins over the active legend.
        {true, true, true, true, 350, 340, kHitNavigator},
        // Outside everything but the navigator: the second test finds it.
        {true, true, false, true, 450, 310, kHitNavigator},
    };
    for (const Case& c : cases) {
        page.m_Legend.SetVisible(c.legend);
        page.m_Legend2.SetVisible(c.legend2);
        page.m_Navigator.Active = c.navigatorActive;
        page.m_Legend.Active = c.legendActive;
        EXPECT_EQ(page.HitTest(c.x, c.y).Kind, c.kind)
            << c.legend << c.legend2 << c.navigatorActive << c.legendActive << " at " << c.x << "," << c.y;
    }
}

TEST_F(ChartHitTest, OrderMarksLastTouchedFirstThenFromTheLast)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    AddGraphs(page, 1, 0);
    CGraph* graph = page.GetGraph(0);
    // Three marks on one spot, each with a label.
    for (int64_t id : {11, 12, 13}) {
        COrder mark;
        PlaceMark(mark, id, {200, 200, 210, 210}, {220, 195, 300, 215});
        graph->m_orders.push_back(mark);
    }
    HitRecord r = page.HitTest(205, 205);
    EXPECT_EQ(r.Kind, kHitOrderMark);
    EXPECT_EQ(r.Index, 13) << "the last mark lies on top";
    EXPECT_EQ(r.Graph, graph);
    EXPECT_EQ(r.Rect, Edges(200, 200, 210, 210));

    // Names the mark by its order number, not by its position in the list; the label probes below
    // still get 11 for this reason.
    graph->m_nLastTouchedMark = 11;
    EXPECT_EQ(page.HitTest(205, 205).Index, 11) << "the last touched mark wins";

    auto test = [&](int x, int y) { return page.HitTest(x, y); };
    // The edge is a frame 2 pixels to either side of the label's outline: outside 218, 193, 302,
    // 217 and inside 222, 197, 298, 213. So 221 is edge and 222 is label.
    ExpectHits("label", test,
               {{218, 205, kHitOrderLabelEdge, 11, {218, 193, 302, 217}},
                {221, 205, kHitOrderLabelEdge, 11, {218, 193, 302, 217}},
                {222, 205, kHitOrderLabel, 11, {222, 197, 298, 213}},
                {301, 216, kHitOrderLabelEdge, 11, {218, 193, 302, 217}},
                {302, 205, kHitPlot, -1, {60, 30, 700, 440}}});
}

TEST_F(ChartHitTest, PageZonesAndPriceScaleLabels)
{
    CChartPage page(nullptr, 1, QString(), QString());
    PlacePage(page, {0, 0, 800, 500}, {60, 30, 700, 440});
    AddGraphs(page, 2, 2);
    page.m_rcLabel1 = {64, 32, 200, 46};
    page.m_rcLabel2 = {64, 48, 200, 62};
    page.m_Orderbook.m_rcBook = {640, 200, 700, 300};
    // The order book takes 40 pixels off the right of the price scale, which so ends at 800 - 40 =
    // 760; (770, 50) falls in that strip.
    page.m_Orderbook.m_nRightWidth = 40;
    page.m_nCurrentGraph = 1;
    page.m_HScroll.SetVisible(false);
    CGraph* g0 = page.GetGraph(0);
    CGraph* g1 = page.GetGraph(1);
    g0->m_rcLabel = {702, 100, 760, 112};
    g1->m_rcLabel = {702, 100, 760, 112};              // the current graph's label first
    g0->GetIndicator(0)->m_rcLabel = {702, 200, 760, 212};
    g0->GetIndicator(1)->m_rcLabel = {702, 200, 760, 212};   // indicators from the last
    g1->GetIndicator(0)->m_rcLabel = {702, 300, 760, 312};
    const Edges Z{700, 0, 760, 500};
    auto test = [&](int x, int y) { return page.HitTest(x, y); };
    // For a price scale label the index is the graph, and the sub-index checked below is the
    // indicator. Where labels coincide, the current graph goes before the other, and a graph's
    // later indicator before its earlier one.
    ExpectHits("zones", test,
               {{100, 40, kHitLabel1, -1, {64, 32, 200, 46}},
                {100, 50, kHitLabel2, -1, {64, 32, 200, 46}},
                {650, 250, kHitOrderbook, 1, {640, 200, 700, 300}},
                {300, 300, kHitPlot, -1, {60, 30, 700, 440}},
                {300, 470, kHitTimeAxis, -1, {60, 440, 700, 500}},
                {30, 300, kHitNone, -1, Edges()},              // the left zone flag stays off
                {720, 50, kHitPriceScale, -1, Z},
                {720, 105, kHitPriceScale, 1, {702, 100, 760, 112}},
                {720, 205, kHitPriceScale, 0, {702, 200, 760, 212}},
                {720, 305, kHitPriceScale, 1, {702, 300, 760, 312}},
                {770, 50, kHitNone, -1, Edges()}});            // the order book's strip
    HitRecord r = page.HitTest(720, 205);
    EXPECT_EQ(r.SubIndex, 1);
    EXPECT_EQ(r.Graph, g0);
    EXPECT_EQ(r.Indicator, g0->GetIndicator(1));
    r = page.HitTest(100, 50);
    EXPECT_EQ(r.Graph, g1);
    EXPECT_EQ(r.Indicator, g1->GetIndicator(0));

    // The second legend active: the current indicator's label first.
    g1->m_nCurrentIndicator = 0;
    // Now three labels share one spot: those of both graphs and this indicator's. The active
    // second legend puts the indicator before its graph.
    g1->GetIndicator(0)->m_rcLabel = {702, 100, 760, 112};
    page.m_Legend2.Active = true;
    r = page.HitTest(720, 105);
    EXPECT_EQ(r.Index, 1);
    EXPECT_EQ(r.SubIndex, 0);
    EXPECT_EQ(r.Indicator, g1->GetIndicator(0));
    // A hidden one is passed over.
    g1->GetIndicator(0)->SetVisible(0);
    // The current graph has to be hidden too, as its own label lies on the same spot and would be
    // hit next.
    g1->SetVisible(0);
    r = page.HitTest(720, 105);
    EXPECT_EQ(r.Graph, g0);
    EXPECT_EQ(r.Indicator, nullptr);

    // The shown scroll bar moves the time axis' top below itself; the axes
    // hidden leave nothing there.
    page.m_HScroll.SetVisible(true);
    PlaceTool(page.m_HScroll, {60, 440, 700, 446});
    // The gap row 446 hits nothing and the ring takes 447, although the time axis' rectangle
    // already starts there; 448 is the first row left to the axis.
    EXPECT_EQ(page.HitTest(300, 446).Kind, kHitNone);
    EXPECT_EQ(page.HitTest(300, 447).Kind, kHitScrollBorder);
    const HitRecord axis = page.HitTest(300, 448);
    EXPECT_EQ(axis.Kind, kHitTimeAxis);
    EXPECT_EQ(axis.Rect, Edges(60, 447, 700, 500));
    page.m_bXAxisVisible = 0;
    page.m_bYAxisVisible = 0;
    EXPECT_EQ(page.HitTest(300, 470).Kind, kHitNone);
    EXPECT_EQ(page.HitTest(720, 50).Kind, kHitNone);
}

TEST_F(ChartHitTest, ChartSelectorDividersAndInfoPane)
{
    EnsureChartApplication();
    CChart chart;
    for (int i = 0; i < 3; ++i)
        chart.AddNewPage();
    ASSERT_EQ(chart.m_pages.size(), 3u);
    chart.m_nCurrentPage = 1;
    chart.m_PageSelector.LayoutRect = {700, 2, 790, 19};
    // Two tabs for three pages: the strip from x = 732 on belongs to the selector but to no tab.
    chart.m_PageSelector.m_tabRects = {{702, 4, 717, 17}, {717, 4, 732, 17}};
    for (int i = 0; i < 3; ++i)
        chart.m_pages[size_t(i)]->m_rcPage = {0, 20 + 100 * i, 800, 120 + 100 * i};
    auto page = [&](int i) { return chart.m_pages[size_t(i)].get(); };
    struct Case {
        int tile, x, y, kind;
        int64_t index;
        CChartPage* page;
    };
    // In tile mode 1 the divider lies around the bottom of a page: for page 0, which ends at 120,
    // points 118 and 121 hit it and 122 belongs to page 1. Mode 2 has it at the right edge, here
    // 798 of 800. In mode 0 the page rectangles do not decide: y = 250 lies in page 2's but gives
    // page 1.
    const Case cases[] = {
        {0, 710, 10, kHitSelectorTab, 0, nullptr},
        {0, 740, 10, kHitSelector, -1, nullptr},
        {0, 700, 10, kHitSelectorBorder, -1, nullptr},
        {0, 697, 10, kHitSelectorBorder, -1, nullptr},
        {0, 100, 250, kHitNone, -1, page(1)},     // "Full": the current page wherever
        {1, 100, 118, kHitRowDivider, -1, page(0)},
        {1, 100, 121, kHitRowDivider, -1, page(0)},
        {1, 100, 122, kHitNone, -1, page(1)},
        {1, 100, 318, kHitNone, -1, page(2)},     // no divider below the last page
        {1, 100, 400, kHitNone, -1, nullptr},
        {2, 798, 50, kHitColumnDivider, -1, page(0)},
    };
    for (const Case& c : cases) {
        chart.m_nTileMode = c.tile;
        const HitRecord r = chart.HitTest(QPoint(c.x, c.y));
        EXPECT_EQ(r.Kind, c.kind) << c.tile << " at " << c.x << "," << c.y;
        EXPECT_EQ(r.Index, c.index) << c.tile << " at " << c.x << "," << c.y;
        EXPECT_EQ(r.Page, c.page) << c.tile << " at " << c.x << "," << c.y;
    }
    // Hovering a tab makes it hot; leaving the selector cools it.
    chart.HitTest(QPoint(720, 10));
    EXPECT_EQ(chart.m_PageSelector.m_nHotTab, 1);
    chart.HitTest(QPoint(100, 50));
    EXPECT_EQ(chart.m_PageSelector.m_nHotTab, -1);

    // The info pane: only its list scroll bar is there.
    chart.m_nPaneMode = 1;
    chart.m_VScroll.LayoutRect = {790, 0, 800, 300};
    chart.m_VScroll.SetPartRect(kPartScrollThumb, 3, {790, 50, 800, 80});
    HitRecord r = chart.HitTest(QPoint(795, 60));
    EXPECT_EQ(r.Kind, kHitScrollThumb);
    EXPECT_EQ(r.ToolId, kToolChartVScroll);
    EXPECT_EQ(chart.HitTest(QPoint(710, 10)).Kind, kHitNone);
    EXPECT_EQ(chart.HitTest(QPoint(100, 50)).Page, nullptr);
}

} // namespace
