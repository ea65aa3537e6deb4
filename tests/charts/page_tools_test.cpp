// The tools of a page and of the chart: placement arithmetic, their parts
// and defaults, the toolbar's button geometry and check states, and the
// page's chart-slot records.
#include "support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"

#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The tests here build their tools and pages themselves. The pages get a null chart, so what is
// checked holds for a page on its own.
class PageTools : public ChartTest {};

// Flattens the parts to code, index and name, so that one comparison checks their number, their
// order and their identity together.
std::vector<std::tuple<int, int, QString>> PartsOf(const CChartTool& tool)
{
    std::vector<std::tuple<int, int, QString>> parts;
    for (const CElement& part : tool.Parts)
        parts.emplace_back(part.Code, part.Index, part.Name);
    return parts;
}

// Starts each case from a default tool, 300 by 75 at (88, 3), and expects Rect and LayoutRect to
// change together. Setting a size moves the right or bottom edge: width 4 gives a right edge of
// 92. MoveTo keeps the size and returns the vertical shift, so going from y 3 to y 20 gives 17 and
// going to y 0 gives -3.
TEST_F(PageTools, PlacementKeepsTheLayoutRectangleInStep)
{
    struct Case {
        const char* operation;
        int a, b;
        Edges expected;
        int result;
    };
    const Case cases[] = {
        {"none", 0, 0, {88, 3, 388, 78}, 0},
        {"width", 4, 0, {88, 3, 92, 78}, 0},
        {"height", 10, 0, {88, 3, 388, 13}, 0},
        {"move", 10, 20, {10, 20, 310, 95}, 17},
        {"move", 88, 0, {88, 0, 388, 75}, -3},
    };
    for (const Case& c : cases) {
        CChartTool tool;
        const QString op = QString::fromLatin1(c.operation);
        int result = 0;
        if (op == QLatin1String("width"))
            tool.SetWidth(c.a);
        else if (op == QLatin1String("height"))
            tool.SetHeight(c.a);
        else if (op == QLatin1String("move"))
            result = tool.MoveTo(c.a, c.b);
        EXPECT_EQ(tool.Rect, c.expected) << c.operation << " " << c.a << " " << c.b;
        EXPECT_EQ(tool.LayoutRect, c.expected) << c.operation;
        EXPECT_EQ(result, c.result) << c.operation;
        int edges[2] = {};
        // The method fills the caller's array and returns that same pointer.
        EXPECT_EQ(tool.GetHorzEdges(edges), edges);
        EXPECT_EQ(edges[0], c.expected.left);
        EXPECT_EQ(edges[1], c.expected.right);
        EXPECT_EQ(tool.GetWidth(), c.expected.Width());
        EXPECT_EQ(tool.GetHeight(), c.expected.Height());
    }
}

TEST_F(PageTools, ToolDefaults)
{
    const CChartTool tool;
    EXPECT_EQ(tool.Position, QPoint(88, 3));
    EXPECT_EQ(tool.Size, QSize(300, 75));
    EXPECT_TRUE(tool.IsVisible());
    EXPECT_FALSE(tool.Active);
    EXPECT_EQ(tool.HotPart, -1);
    // The two values differ on a new tool, so comparing them before any hover already shows a
    // difference.
    EXPECT_EQ(tool.LastHotPart, -2);
    EXPECT_EQ(tool.Opacity, 100.0);
    for (COLORREF c : tool.Colors)
        EXPECT_EQ(c, kAutomaticColour);
}

TEST_F(PageTools, PartsOfEveryToolInCreationOrder)
{
    using Parts = std::vector<std::tuple<int, int, QString>>;
    EXPECT_EQ(PartsOf(CNavigator()), (Parts{{18, 0, "Border"}, {28, 1, "TailStart"}, {29, 2, "TailEnd"},
                                            {31, 3, "YMin"}, {32, 4, "YMax"}}));
    // The order of creation is not the order of the indices: the thumb, index 3, comes after both
    // of its ends, and the border comes last. Code that needs one part should look for its code
    // and index, not its position.
    EXPECT_EQ(PartsOf(CScrollZone()),
              (Parts{{67, 1, "Scrollbar Beginning"}, {68, 2, "Scrollbar End"}, {70, 4, "Scrollbar Thumb Beginning"},
                     {71, 5, "Scrollbar Thumb End"}, {69, 3, "Scrollbar Thumb"}, {65, 0, "Scrollbar Border"}}));
    EXPECT_EQ(PartsOf(CPageSelector()), (Parts{{1, 0, "Border"}}));
    EXPECT_TRUE(CLegend().Parts.empty());
    EXPECT_TRUE(COrderbook().Parts.empty());

    // Every part but the border shares code 38, so the index alone tells them apart.
    Parts inspector{{37, 0, "Border"}, {38, 1, "Decrement Period"}, {38, 2, "Increment Peirod"},
                    {38, 6, "Edit Period"}, {38, 3, "Scrollbar"}, {38, 4, "Scroll Up"}, {38, 5, "Scroll Down"}};
    for (int index = 7; index <= 17; ++index)
        inspector.emplace_back(38, index, QStringLiteral("Select Period"));
    EXPECT_EQ(PartsOf(CInspector()), inspector);

    const CChartToolbar toolbar;
    // Names and text ids are parallel lists in button order. Button i uses element i - 1, because
    // part 0 is the border.
    const char* names[] = {"Cursor Type", "X-Ruler", "Y-Ruler", "Snap To Bars", "Snap To Step", "X-Axis Visible",
                           "Y-Axis Visible", "Grid Lines", "Minor Grid Lines", "Use On-Page Min/Max",
                           "Show Orders", "Show Order Labels", "Use Order Min/Max", "Show Trades",
                           "Show Trade Labels", "Use Trade Min/Max"};
    const uint32_t ids[] = {4128, 4153, 4154, 4129, 4130, 5017, 5018, 5019, 5020, 4127,
                            4115, 4120, 4118, 4116, 4123, 4119};
    // One border and sixteen buttons. The loop below indexes up to 16, so a shorter list has to
    // stop the test here.
    ASSERT_EQ(toolbar.Parts.size(), 17u);
    EXPECT_EQ(toolbar.Parts[0].Code, 33);
    EXPECT_EQ(toolbar.Parts[0].Name, QStringLiteral("Border"));
    for (int i = 1; i <= 16; ++i) {
        const CElement& button = toolbar.Parts[size_t(i)];
        EXPECT_EQ(button.Code, 35);
        EXPECT_EQ(button.Index, i);
        EXPECT_EQ(button.Name, QString::fromLatin1(names[i - 1])) << i;
        EXPECT_EQ(button.TextId, ids[i - 1]);
        EXPECT_EQ(button.Shown, i <= 10) << "the order and trade buttons wait until asked for";
        EXPECT_FALSE(button.Selected || button.Checked || button.Flag || button.Open);
    }
}

TEST_F(PageTools, ButtonRectanglesComeFromTheStripHeight)
{
    struct Case {
        int stripHeight;   // 0: no strip
        int j;
        bool ok;
        Edges expected;
    };
    // With a strip of height h, button j covers j * h + 1 to (j + 1) * h - 1, one pixel in from
    // its cell on each side. For h = 19 and j = 15 that is 286 to 303, and for h = 24 and j = 1 it
    // is 25 to 47.
    const Case cases[] = {
        {19, 0, true, {1, 1, 18, 18}},
        {19, 15, true, {286, 1, 303, 18}},
        {19, 16, false, {}},                // 17 parts: 0 .. 15 only
        {19, -1, false, {}},
        {0, 0, true, {1, 1, 16, 16}},       // unmeasurable: 17 pixels
        {24, 1, true, {25, 1, 47, 23}},
    };
    for (const Case& c : cases) {
        CChartToolbar toolbar;
        toolbar.SetBitmap(c.stripHeight ? QImage(c.stripHeight * 17, c.stripHeight, QImage::Format_RGB32) : QImage());
        // The rectangle starts with other values on purpose: in the refused cases it must come
        // back empty, not as it went in.
        Edges out{5, 5, 9, 9};
        EXPECT_EQ(toolbar.GetButtonRect(c.j, &out), c.ok) << c.stripHeight << " " << c.j;
        EXPECT_EQ(out, c.expected) << c.stripHeight << " " << c.j;
    }
    CChartToolbar toolbar;
    // Index 0 is valid, so it is the null output pointer that makes the call return false.
    EXPECT_FALSE(toolbar.GetButtonRect(0, nullptr));
}

TEST_F(PageTools, TheBuiltInStripGivesNineteenPixelButtons)
{
    const CChartToolbar toolbar;
    ASSERT_FALSE(toolbar.m_bitmap.isNull()) << "bitmap resource 317";
    // 17 cells of 19 pixels make the width of 323.
    EXPECT_EQ(toolbar.m_bitmap.size(), QSize(323, 19));
    Edges first;
    ASSERT_TRUE(toolbar.GetButtonRect(0, &first));
    EXPECT_EQ(first, Edges(1, 1, 18, 18));
}

TEST_F(PageTools, PartRectanglesAreSetOnTheFirstMatchOnly)
{
    CInspector inspector;
    inspector.SetPartRect(38, 6, Edges(1, 2, 3, 4));
    // The part with code 38 and index 6 is at position 3, behind the border and the two period
    // buttons.
    EXPECT_EQ(inspector.Parts[3].Rect, Edges(1, 2, 3, 4));
    const auto before = inspector.Parts;
    inspector.SetPartRect(38, 99, Edges(5, 5, 6, 6));
    // Code 18 is the navigator's border; the inspector's own border has code 37. A pair that
    // matches no part changes nothing, as with index 99 above.
    inspector.SetPartRect(18, 0, Edges(5, 5, 6, 6));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(inspector.Parts[i].Rect, before[i].Rect) << i;
}

TEST_F(PageTools, BackColourFallsFromTheToolToThePageToTheWindow)
{
    CChartPage page(nullptr, 1, QString(), QString());
    CChartTool& tool = page.m_Tool;
    EXPECT_EQ(tool.GetBackColor(), 0xFFFFFFu);
    page.m_crBackground = 0x102030;
    EXPECT_EQ(tool.GetBackColor(), 0x102030u);
    // The tool's own colour in Colors[1] wins over the page's background, which in turn wins over
    // white. Each step sets the next stronger source while the weaker one is still in place.
    tool.Colors[1] = 0x00FF00;
    EXPECT_EQ(tool.GetBackColor(), 0x00FF00u);
    // A tool without a page has nothing to ask, so it ends at white directly.
    CChartTool loose;
    EXPECT_EQ(loose.GetBackColor(), 0xFFFFFFu);
}

TEST_F(PageTools, APageSetsItsToolsUp)
{
    const CChartPage page(nullptr, 1, QString(), QString());
    struct Case {
        const CChartTool* tool;
        int id;
        QPoint position;
        bool visible;
    };
    // The scroll bars and the plain tool keep the default position (88, 3), and the order book is
    // the one tool that starts hidden.
    const Case cases[] = {
        {&page.m_Toolbar, 1, {0, 20}, true},     {&page.m_Legend, 2, {0, 40}, true},
        {&page.m_Legend2, 3, {4, 4}, true},      {&page.m_Navigator, 4, {0, 60}, true},
        {&page.m_Inspector, 5, {0, 0}, true},    {&page.m_Orderbook, 6, {0, 0}, false},
        {&page.m_HScroll, 7, {88, 3}, true},     {&page.m_VScroll, 8, {88, 3}, true},
        {&page.m_Tool, 0, {88, 3}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tool->Id, c.id);
        EXPECT_EQ(c.tool->Position, c.position) << c.id;
        EXPECT_EQ(c.tool->IsVisible(), c.visible) << c.id;
        // The tools reach their page through this pointer, so it has to be the address of the page
        // that holds them.
        EXPECT_EQ(c.tool->Page, &page) << c.id;
    }
    EXPECT_EQ(page.m_Navigator.Size, QSize(300, 75));
    EXPECT_TRUE(page.m_Legend.LayoutRect.IsEmpty());
    EXPECT_TRUE(page.m_Inspector.LayoutRect.IsEmpty());
    EXPECT_EQ(page.m_HScroll.Orientation, 0);
    EXPECT_TRUE(page.m_HScroll.ThumbGrips);
    // A scroll bar is 4 pixels thick: the horizontal one runs from y 3 to 7 at full width, and the
    // vertical one from x 88 to 92 at full height.
    EXPECT_EQ(page.m_HScroll.Rect, Edges(88, 3, 388, 7));
    EXPECT_EQ(page.m_VScroll.Orientation, 1);
    EXPECT_FALSE(page.m_VScroll.ThumbGrips);
    EXPECT_EQ(page.m_VScroll.LayoutRect, Edges(88, 3, 92, 78));
    EXPECT_EQ(page.m_nTailSize, INT_MAX);
    EXPECT_EQ(page.m_strTable, QStringLiteral("SECURITIES"));
    EXPECT_EQ(page.m_strXCaption, QStringLiteral("$t"));
    EXPECT_EQ(page.m_nRepaintCounter, 1);
}

TEST_F(PageTools, EveryToolbarButtonFollowsItsPageSetting)
{
    // Each row turns one setting on; exactly that button is checked.
    struct Case {
        int button;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*set)(CChartPage&);
    };
    const Case cases[] = {
        {1, [](CChartPage& p) { p.m_nCursorType = 1; }},
        {2, [](CChartPage& p) { p.m_bXRuler = 1; }},
        {3, [](CChartPage& p) { p.m_bYRuler = 1; }},
        {4, [](CChartPage& p) { p.m_bSnapToBars = 1; }},
        {5, [](CChartPage& p) { p.m_bSnapToStep = 1; }},
        {6, [](CChartPage& p) { p.m_bXAxisVisible = 1; }},
        {7, [](CChartPage& p) { p.m_bYAxisVisible = 1; }},
        {8, [](CChartPage& p) { p.m_bGridLines = 1; }},
        {9, [](CChartPage& p) { p.m_bMinorGridLines = 1; }},
        {10, [](CChartPage& p) { p.m_bUseOnPageMinMax = 1; }},
        {11, [](CChartPage& p) { p.m_bShowOrders = 1; }},
        {12, [](CChartPage& p) { p.m_bShowOrderLabels = 1; }},
        {13, [](CChartPage& p) { p.m_bUseOrderMinMax = 1; }},
        {14, [](CChartPage& p) { p.m_bShowTrades = 1; }},
        {15, [](CChartPage& p) { p.m_bShowTradeLabels = 1; }},
        {16, [](CChartPage& p) { p.m_bUseTradeMinMax = 1; }},
    };
    for (const Case& c : cases) {
        CChartPage page(nullptr, 1, QString(), QString());
        // These four are on for a new page. Left on, their buttons would be checked in every row,
        // and the test for exactly one checked button would fail.
        page.m_bXAxisVisible = page.m_bYAxisVisible = page.m_bGridLines = page.m_bUseOnPageMinMax = 0;
        // Starting with every part checked makes the sync write the false values itself, and it
        // shows that the border is not touched.
        for (CElement& part : page.m_Toolbar.Parts)
            part.Checked = true;
        c.set(page);
        page.SyncToolbarButtons();
        for (const CElement& part : page.m_Toolbar.Parts) {
            if (part.Code == 35)
                EXPECT_EQ(part.Checked, part.Index == c.button) << "setting " << c.button << " button " << part.Index;
            else
                EXPECT_TRUE(part.Checked) << "the border is left alone";
        }
    }
    // A cursor type other than 1 is not the cross hair.
    CChartPage page(nullptr, 1, QString(), QString());
    page.m_nCursorType = 2;
    page.m_nCurrentGraph = 4;
    page.SyncToolbarButtons();
    EXPECT_FALSE(page.m_Toolbar.Parts[1].Checked);
    // The page has no graphs, so the sync also brings the current index back from 4 to 0.
    EXPECT_EQ(page.m_nCurrentGraph, 0);
}

TEST_F(PageTools, ANewPagesButtonsShowItsOwnSettings)
{
    const CChartPage page(nullptr, 1, QString(), QString());
    // The -1 fills place 0, so that a button's number can be used as the index; the loop starts at
    // 1 and does not read it.
    const int expected[] = {-1, page.m_nCursorType == 1, page.m_bXRuler, page.m_bYRuler, page.m_bSnapToBars, page.m_bSnapToStep,
                            page.m_bXAxisVisible, page.m_bYAxisVisible, page.m_bGridLines, page.m_bMinorGridLines,
                            page.m_bUseOnPageMinMax};
    int checked = 0;
    for (int button = 1; button <= 10; ++button) {
        const CElement* part = nullptr;
        for (const CElement& p : page.m_Toolbar.Parts)
            if (p.Code == 35 && p.Index == button) {
                part = &p;
                break;
            }
        ASSERT_NE(part, nullptr) << button;
        EXPECT_EQ(part->Checked, expected[button] != 0) << "button " << button;
        checked += part->Checked ? 1 : 0;
    }
    // Guards against a comparison in which every setting and every button is simply off.
    EXPECT_GE(checked, 3) << "the axes, the grid and the on-page scale are on for a new page";
}

TEST_F(PageTools, EveryPageKeepsARecordForEachPossibleSlot)
{
    CChartPage page(nullptr, 1, QString(), QString());
    ASSERT_EQ(page.m_chartSlots.size(), 100u) << "whatever the slot count in force (here 2)";
    for (size_t i = 0; i < page.m_chartSlots.size(); ++i) {
        // The values are non-zero, positions starting at 1 even for slot 0, so that clearing them
        // can be seen. Each session number differs to show that every slot keeps its own.
        page.m_chartSlots[i] = CChartSlot{ListPosition(i + 1), 7, 9, int32_t(i)};
    }
    page.ClearChartSlots();
    for (size_t i = 0; i < page.m_chartSlots.size(); ++i) {
        const CChartSlot& slot = page.m_chartSlots[i];
        EXPECT_EQ(slot.m_posTrades + slot.m_posOwnTrades + slot.m_posBars, 0);
        EXPECT_EQ(slot.m_nSession, int32_t(i)) << "the session marker tells a new session apart";
    }
}

TEST_F(PageTools, IndicatorRemovalOnTheCurrentGraphOrEveryGraph)
{
    // Two graphs with three indicators each, the middle one selected on both, and graph 1 current.
    // A removal on the wrong graph would therefore show up as a changed count on graph 0.
    auto build = [](CChartPage& page) {
        for (int g = 0; g < 2; ++g) {
            page.m_graphs.push_back(std::make_unique<CGraph>(g + 1));
            for (int i = 0; i < 3; ++i) {
                auto indicator = std::make_unique<CGraphIndicator>(page.m_graphs.back().get(), i + 1);
                indicator->m_bSelected = i == 1 ? 1 : 0;
                page.m_graphs.back()->m_indicators.push_back(std::move(indicator));
            }
        }
        page.m_nCurrentGraph = 1;
    };
    CChartPage some(nullptr, 1, QString(), QString());
    build(some);
    some.RemoveSelectedIndicators();
    EXPECT_EQ(some.m_graphs[0]->m_indicators.size(), 3u) << "only the current graph";
    EXPECT_EQ(some.m_graphs[1]->m_indicators.size(), 2u);

    CChartPage all(nullptr, 1, QString(), QString());
    build(all);
    // Neither the selection nor the current graph matters here: both graphs lose all three
    // indicators.
    all.RemoveAllIndicators();
    EXPECT_TRUE(all.m_graphs[0]->m_indicators.empty());
    EXPECT_TRUE(all.m_graphs[1]->m_indicators.empty());

    CChartPage none(nullptr, 1, QString(), QString());
    none.RemoveSelectedIndicators();   // no graph: nothing happens
    EXPECT_TRUE(none.m_graphs.empty());
}

} // namespace
