// The chart window's own input: the info pane's list scroll bar, the page
// selector's tabs, tool dragging, the dividers of tiled pages, the wheel,
// the keys of a page and the in-place depth editor, driven through the
// real handlers of a chart window in its frame.
#include "ChartGeometryFixture.h"
#include "support/ChartTest.h"

#include "charts/ChartFrame.h"
#include "charts/ChartHost.h"
#include "charts/ChartView2.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

using namespace geometry;

// Counts the reloads the host view is sent.
class ReloadCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The count is taken before the view handles the event. The base class returns false, so
        // the view still gets the reload as it would without the counter.
        if (event->type() == CChartMessageEvent::TypeOf(WM_CHART_RELOAD))
            ++reloads;
        return QObject::eventFilter(watched, event);
    }
    int reloads = 0;
};

// Opens one chart window in an MDI area for each test. Handlers are reached in three ways: by
// QTest events, by events sent with sendEvent, or by direct calls to the On... methods. The
// helpers below set rectangles by hand, so a test knows which pixel hits what.
class ChartInput : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the window lives wholly within
        // it.
        ChartTest::SetUp();
        m_area.resize(900, 600);
        m_area.show();
        m_frame = OpenChartWindow(m_area, QStringLiteral("InputChart"));
        m_view = m_frame->View();
        // Mode 0 shows the pages and not the info pane. With the selector hidden too, pointer
        // input goes to the page unless a test turns one of them on.
        Chart().m_nPaneMode = 0;
        Chart().m_bShowPageSelector = 0;
    }
    void TearDown() override
    {
        // The pointer stays null when SetUp stops before the window is opened. The no-save flag
        // must be set while the frame still exists, hence before the delete.
        if (m_frame) {
            m_frame->SetNoSave(true);
            delete m_frame;
        }
        ChartTest::TearDown();
    }
    // Valid only once SetUp has set m_view, as both helpers go through that pointer.
    CChart& Chart() { return m_view->Chart(); }
    CChartPage& Page() { return *Chart().GetCurrentPage(); }
    // The current page over the whole window, plot inside it.
    CChartPage& PlacedPage()
    {
        CChartPage& page = Page();
        // The plot is 560 wide and 340 high. What lies right of x = 600 belongs to the price scale
        // and what lies below y = 360 to the time axis, so (620, 190) hits the first and (300,
        // 370) the second.
        PlacePage(page, {0, 0, 660, 380}, {40, 20, 600, 360});
        return page;
    }
    // Eight securities in the info pane: about three pages of cards.
    void FillInfoPane()
    {
        Chart().m_infoSecurities.clear();
        auto* board = new CLBoard();
        board->BOARDID = QStringLiteral("TQBR");
        board->BOARDNAME = QStringLiteral("Shares");
        board->LATNAME = QStringLiteral("Shares");
        // The board enters the session before the securities that name it by its code.
        m_slots.m_session->m_BOARDS.AddTail(board);
        int i = 0;
        for (const char* code : {"SBER", "GAZP", "LKOH", "ROSN", "GMKN", "NVTK", "YNDX", "MTSS"}) {
            m_slots.AddSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code), 2, 1);
            CLSecurity* row = m_slots.m_session->FindSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), false);
            row->SECNAME = QString::fromLatin1(code) + QStringLiteral(" ordinary shares");
            row->DESCRIPTION = QStringLiteral("Ordinary shares");
            row->LOTSIZE = 10;
            // The other prices hang on LAST, so each row is consistent in itself. The first has
            // LAST 25000, BID 24999, OFFER 25001, LOW 24905 and HIGH 25120; the eighth has LAST
            // 25000 + 1375 * 7 = 34625.
            row->LAST = 25000 + 1375 * i;
            row->BID = row->LAST - 1;
            row->OFFER = row->LAST + 1;
            row->HIGH = row->LAST + 120;
            row->LOW = row->LAST - 95;
            row->OPEN = row->LAST - 40;
            row->WAPRICE = row->LAST + 3;
            row->NUMTRADES = 15000 + 311 * i;
            row->VOLTODAY = 2400000 + 7100 * i;
            // The LL suffix keeps the sum in 64 bits; 62000000000 does not fit into a 32-bit int.
            row->VALTODAY = 62000000000LL + 91000000LL * i;
            row->TIME = 1773644400 + 60 * i;
            // The row is handed to the pane's list only after its fields are filled.
            Chart().m_infoSecurities.push_back(*row);
            ++i;
        }
        Chart().m_nSlot = 1;
        // From here on the window shows the info pane, and input is handled by the pane instead of
        // the pages.
        Chart().m_nPaneMode = 1;
        // Wide enough for the cards' last column.
        m_frame->resize(880, 440);
        // Rendering the chart lays the pane out. The tests read TotalLines, PageLines and the
        // scroll bar's LayoutRect straight after this, so it must come after the mode and the size
        // are set.
        Chart().grab();
    }
    // Sends one wheel event straight to the chart, with the turn in the angle delta; 120 is one
    // notch, positive away from the user. sendEvent returns after the handler has run, so the
    // result can be checked on the next line.
    void Wheel(const QPoint& at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF p(at);
        QWheelEvent event(p, Chart().mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&Chart(), &event);
    }

    QMdiArea m_area;
    // Null until SetUp has opened the window; TearDown relies on that.
    CChartFrame* m_frame = nullptr;
    CChartView2* m_view = nullptr;
};

// --- The info pane's scroll bar ----------------------------------------------------------------------------

TEST_F(ChartInput, InfoPaneTrackPressCentresTheThumbAndDragsOn)
{
    FillInfoPane();
    CChart& chart = Chart();
    const double T = chart.TotalLines, P = chart.PageLines;
    // The press at three quarters asks for a first line of 0.75 T - P / 2, which is within the
    // limit T - P only if P is at most half of T. With T = 24 and P = 8 that is 14 of at most 16;
    // with larger pages the thumb would stop at the end, short of the pointer.
    ASSERT_GT(T, 2 * P) << "the list needs more than two pages";
    const Edges bar = chart.m_VScroll.LayoutRect;
    ASSERT_FALSE(bar.IsEmpty());
    const int L = bar.Height();
    const int x = bar.left + bar.Width() / 2;

    // A press on the track low down: the thumb's centre comes to the pointer.
    const int y = bar.top + L * 3 / 4;
    // The press lands on the bare track, yet is recorded as a press on the thumb. That is what
    // lets the moves below go on as a drag.
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_EQ(chart.m_pointer.Press.Kind, kHitScrollThumb);
    EXPECT_EQ(chart.m_VScroll.HotPart, 3);
    // The thumb covers the lines from FirstLine to FirstLine + P, so its centre is half a page
    // further, scaled from T lines to L pixels.
    const double centre = (chart.FirstLine + P / 2) / T * L;
    // FirstLine is a whole number, so the thumb can only stand at steps of one line, L / T pixels.
    // With L = 240 and T = 24 the step is 10 and the allowance 13.
    EXPECT_LE(std::abs(centre - y), L / T + 3) << chart.FirstLine;
    SaveChartScreenshot(m_frame, QStringLiteral("input_info_thumb_press"));

    // The same drag goes on as a thumb drag: far up 0, far down the last page.
    QTest::mouseMove(&chart, QPoint(x, y - 5000));
    EXPECT_EQ(chart.FirstLine, 0);
    QTest::mouseMove(&chart, QPoint(x, y + 5000));
    EXPECT_EQ(chart.FirstLine, int(T) - int(P));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, y + 5000));
    EXPECT_EQ(chart.m_pointer.Pressed, 0);
    chart.grab();
    SaveChartScreenshot(m_frame, QStringLiteral("input_info_thumb_dragged"));

    // A list that fits into the page stays at the top.
    chart.TotalLines = 5;
    chart.PageLines = 10;
    chart.FirstLine = 0;
    chart.OnLButtonDown(Qt::NoModifier, QPoint(x, bar.bottom - 2));
    EXPECT_EQ(chart.FirstLine, 0);
    chart.OnLButtonUp(Qt::NoModifier, QPoint(x, bar.bottom - 2));
}

// In the info pane the page behind must stay untouched, so its active tool and repaint counter
// serve as witnesses.
TEST_F(ChartInput, InfoPaneOnlyTheScrollBarReactsAndItsEndsDoNothing)
{
    FillInfoPane();
    CChart& chart = Chart();
    CChartPage& page = Page();
    page.m_Legend.Active = true;
    const int64_t counter = page.m_nRepaintCounter;
    // A first line away from 0 shows a step in either direction.
    chart.FirstLine = 3;
    // A press on a card: no page hears of it.
    chart.OnLButtonDown(Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(chart.m_pointer.Pressed, 0);
    EXPECT_EQ(chart.m_pointer.Press.Page, nullptr);
    EXPECT_TRUE(page.m_Legend.Active);
    EXPECT_EQ(page.m_nRepaintCounter, counter);
    // The beginning and end parts, even laid out, do nothing.
    const Edges bar = chart.m_VScroll.LayoutRect;
    // These strips of 8 pixels lie over the ends of the track. A press on the bare track would
    // move the list, as the test before shows, so an unchanged first line means the strips took
    // the press.
    chart.m_VScroll.SetPartRect(kPartScrollBeginning, 1, {bar.left, bar.top, bar.right, bar.top + 8});
    chart.m_VScroll.SetPartRect(kPartScrollEnd, 2, {bar.left, bar.bottom - 8, bar.right, bar.bottom});
    for (int y : {bar.top + 3, bar.bottom - 3}) {
        chart.OnLButtonDown(Qt::NoModifier, QPoint(bar.left + 2, y));
        EXPECT_EQ(chart.m_pointer.Pressed, 0) << y;
        EXPECT_EQ(chart.FirstLine, 3) << y;
    }
}

// --- Wheel and keys over the info pane -------------------------------------------------------------------------

TEST_F(ChartInput, WheelAndKeysScrollTheInfoPaneWithinItsLines)
{
    FillInfoPane();
    CChart& chart = Chart();
    // The lines are rounded up and the page down, so a partly filled last line can still be
    // scrolled into view. With 24.5 lines and a page of 8.3 the last position is 25 - 8 = 17.
    const int last = int(std::ceil(chart.TotalLines) - std::floor(chart.PageLines));
    struct Case {
        int delta;
        Qt::KeyboardModifiers modifiers;
        int from, to;
    };
    // A negative delta goes down the list and Shift makes the step ten lines. 5 + 10 gives 15,
    // while 5 - 10 is held at 0 and last - 2 + 10 at last.
    const Case cases[] = {
        {-120, Qt::NoModifier, 0, 1},  {-360, Qt::NoModifier, 0, 1},   // one line per turn, whatever its size
        {120, Qt::NoModifier, 5, 4},   {-120, Qt::ShiftModifier, 5, 15},
        {120, Qt::ShiftModifier, 5, 0}, {-120, Qt::ShiftModifier, last - 2, last},
        {120, Qt::NoModifier, 0, 0},
    };
    // Wherever the pointer is in the chart.
    for (const QPoint at : {QPoint(30, 30), QPoint(400, 300)})
        for (const Case& c : cases) {
            // Each case sets its own start, so none depends on where the one before ended.
            chart.FirstLine = c.from;
            Wheel(at, c.delta, c.modifiers);
            EXPECT_EQ(chart.FirstLine, c.to) << c.delta << " from " << c.from;
        }
    chart.FirstLine = 0;
    // Three events move three lines, whereas one event of three notches moved a single line above.
    for (int i = 0; i < 3; ++i)
        Wheel(QPoint(200, 200), -120);
    chart.grab();
    SaveChartScreenshot(m_frame, QStringLiteral("input_info_wheel"));
    EXPECT_EQ(chart.FirstLine, 3);

    // The host view's keys: Page Down a page, Up a line, End the last page.
    m_view->setFocus();
    chart.FirstLine = 0;
    QTest::keyClick(m_view, Qt::Key_PageDown);
    // Page Down steps by the whole lines of a page only. The two keys after it start from where
    // the previous one left the list.
    EXPECT_EQ(chart.FirstLine, int(chart.PageLines));
    QTest::keyClick(m_view, Qt::Key_Up);
    EXPECT_EQ(chart.FirstLine, int(chart.PageLines) - 1);
    QTest::keyClick(m_view, Qt::Key_End);
    // End stops at the same last position as the wheel.
    EXPECT_EQ(chart.FirstLine, last);
    chart.grab();
    SaveChartScreenshot(m_frame, QStringLiteral("input_info_keys"));
}

// --- The page selector, tools and dividers -----------------------------------------------------------------------

TEST_F(ChartInput, SelectorTabsPickAPageOrATileMode)
{
    CChart& chart = Chart();
    chart.AddNewPage();
    chart.AddNewPage();
    chart.m_bShowPageSelector = 1;
    // The selector and its tabs are placed by hand, so the presses do not depend on how a paint
    // would lay them out.
    chart.m_PageSelector.LayoutRect = {500, 2, 650, 19};
    chart.m_PageSelector.m_tabRects.clear();
    for (int i = 0; i < 7; ++i)   // three pages, three tile modes, one more
        chart.m_PageSelector.m_tabRects.push_back({502 + 20 * i, 4, 520 + 20 * i, 17});
    // Tabs are 18 wide at a pitch of 20, so this point is 8 pixels inside tab i; tab 2, for
    // instance, runs from 542 to 560 and is hit at 550.
    auto tab = [](int i) { return QPoint(510 + 20 * i, 10); };
    // Collects the repaint counters of the pages, so that a change in a single one is noticed
    // whichever page was invalidated.
    auto counters = [&chart]() {
        std::vector<int64_t> all;
        for (const auto& p : chart.m_pages)
            all.push_back(p->m_nRepaintCounter);
        return all;
    };
    // Hovered first, as a pointer comes to a tab: the hot tab is then set.
    auto press = [&chart, &tab, &counters](int i) {
        chart.OnMouseMove(Qt::NoModifier, tab(i));
        // Read after the hover and before the press, so repaints caused by the hover do not count.
        const auto was = counters();
        chart.OnLButtonDown(Qt::NoModifier, tab(i));
        return counters() != was;
    };
    chart.m_nCurrentPage = 1;
    chart.m_nTileMode = 0;
    EXPECT_FALSE(press(1)) << "the current page's tab invalidates nothing";
    EXPECT_FALSE(press(6)) << "beyond the tile-mode tabs";
    EXPECT_EQ(chart.m_nTileMode, 0);
    EXPECT_EQ(chart.m_nCurrentPage, 1);

    struct Case {
        int tab, tileBefore, currentAfter, tileAfter;
        bool invalidates;
    };
    // With three pages, tab i from 3 to 5 gives tile mode i - 2. Tab 4 in mode 2 changes nothing
    // and invalidates nothing. Tab 1 in mode 2 keeps page 1 but still invalidates, because the
    // mode goes back to 0.
    const Case cases[] = {
        {2, 0, 2, 0, true}, {3, 0, 1, 1, true}, {4, 0, 1, 2, true}, {5, 0, 1, 3, true},
        {4, 2, 1, 2, false}, {1, 2, 1, 0, true},   // a page's tab returns to "Full"
    };
    for (const Case& c : cases) {
        chart.m_nCurrentPage = 1;
        chart.m_nTileMode = c.tileBefore;
        const bool invalidated = press(c.tab);
        EXPECT_EQ(chart.m_nCurrentPage, c.currentAfter) << c.tab;
        EXPECT_EQ(chart.m_nTileMode, c.tileAfter) << c.tab;
        EXPECT_EQ(invalidated, c.invalidates) << c.tab;
        EXPECT_EQ(chart.m_pointer.Pressed, 0) << "no drag from a tab";
    }
}

// The four factors say how the pointer's move acts on x, y, width and height: 1 follows it, -1
// goes against it and 0 ignores it. Dragging the left edge is thus fx = 1 with fw = -1.
TEST_F(ChartInput, ToolsDragAndNeverShrinkBelowTwentyPixels)
{
    CChart& chart = Chart();
    struct Case {
        int fx, fy, fw, fh;
        QPoint move;
        QPoint position;
        QSize size;
    };
    // From (100, 50), 300 x 75.
    const Case cases[] = {
        {1, 1, 0, 0, {10, -5}, {110, 45}, {300, 75}},
        {0, 0, 1, 0, {-100, 0}, {100, 50}, {200, 75}},
        // The right edge pushed past the minimum moves the tool at width 20.
        {0, 0, 1, 0, {-300, 0}, {80, 50}, {20, 75}},
        {0, 0, 1, 1, {-400, -200}, {-20, -95}, {20, 20}},
        // The left edge dragged past the right: the tool stops at 20 wide.
        {1, 0, -1, 0, {400, 0}, {500, 50}, {20, 75}},
        {1, 1, -1, -1, {-10, -10}, {90, 40}, {310, 85}},
    };
    for (const Case& c : cases) {
        CChartTool tool;
        tool.Position = QPoint(100, 50);
        tool.Size = QSize(300, 75);
        // MoveToolByDrag is called without a press, so the point the move is measured from must be
        // set here, anew for each case.
        chart.m_pointer.Last = QPoint(200, 200);
        chart.MoveToolByDrag(&tool, QPoint(200, 200) + c.move, c.fx, c.fy, c.fw, c.fh);
        EXPECT_EQ(tool.Position, c.position) << c.fx << c.fy << c.fw << c.fh;
        EXPECT_EQ(tool.Size, c.size) << c.fx << c.fy << c.fw << c.fh;
    }
}

TEST_F(ChartInput, RowDividerShrinksTheOthersInProportionAndDoubleClickResets)
{
    CChart& chart = Chart();
    chart.AddNewPage();
    chart.AddNewPage();
    ASSERT_EQ(chart.m_pages.size(), 3u);
    chart.m_nTileMode = 1;
    // The client height is what turns pixels into weights. With weights that add up to 300 as
    // well, one pixel is one unit of weight.
    chart.m_rcClient = {0, 0, 660, 300};
    // Heights in step with the weights; the third page weighs twice the
    // second: it gives twice as much. S = 300, e = 150, T = 150.
    chart.m_pages[0]->m_rcPage = {0, 0, 660, 150};
    chart.m_pages[1]->m_rcPage = {0, 150, 660, 200};
    chart.m_pages[2]->m_rcPage = {0, 200, 660, 300};
    struct Case {
        int y;
        double first, second, third;
    };
    // At 180 the first page gains 30, of which the second gives 10 and the third 20. At 1050 it
    // stops at 277.5, a gain of 127.5: the second would fall to 7.5 and is raised to 15, the third
    // lands on 15, so the weights then add up to 307.5. At -900 it gives up 135, shared as 45 and
    // 90.
    const Case cases[] = {
        {180, 180, 40, 80},
        // Down far: the first stops at (1 - 0.15) T + e, none below 5 % of S.
        {1050, 0.85 * 150 + 150, 15, 15},
        // Up far: the first keeps 5 % of S.
        {-900, 15, 95, 190},
    };
    for (auto [page, weight] : {std::pair{0, 150.0}, {1, 50.0}, {2, 100.0}})
        chart.m_pages[size_t(page)]->m_dRowWeight = weight;
    for (const Case& c : cases) {
        // y = 150 is the edge shared by the first two pages.
        chart.OnLButtonDown(Qt::NoModifier, QPoint(300, 150));
        ASSERT_EQ(chart.m_pointer.Press.Kind, kHitRowDivider);
        chart.OnMouseMove(Qt::NoModifier, QPoint(300, c.y));
        EXPECT_DOUBLE_EQ(chart.m_pages[0]->m_dRowWeight, c.first) << c.y;
        EXPECT_DOUBLE_EQ(chart.m_pages[1]->m_dRowWeight, c.second) << c.y;
        EXPECT_DOUBLE_EQ(chart.m_pages[2]->m_dRowWeight, c.third) << c.y;
        // The release ends the drag before the weights are put back, so the next press starts from
        // the same 150, 50 and 100.
        chart.OnLButtonUp(Qt::NoModifier, QPoint(300, c.y));
        for (auto [page, weight] : {std::pair{0, 150.0}, {1, 50.0}, {2, 100.0}})
            chart.m_pages[size_t(page)]->m_dRowWeight = weight;
    }

    // A double-click on the divider, or on the selector, sets them back.
    chart.OnLButtonDblClk(Qt::NoModifier, QPoint(300, 151));
    for (const auto& page : chart.m_pages)
        EXPECT_EQ(page->m_dRowWeight, 100.0);
    // The weights are all 100 by now, so one is changed to make a second reset visible.
    chart.m_pages[1]->m_dRowWeight = 30;
    chart.m_bShowPageSelector = 1;
    // The double-click at y = 160 is 10 pixels below the divider and inside the selector, so the
    // reset comes from the selector this time.
    chart.m_PageSelector.LayoutRect = {500, 150, 650, 170};
    chart.OnLButtonDblClk(Qt::NoModifier, QPoint(600, 160));
    EXPECT_EQ(chart.m_pages[1]->m_dRowWeight, 100.0);
}

// Two pages of equal weight 100 share 600 pixels. The divider moves 60 pixels, a tenth of the
// width, which is 20 of the total weight 200: 120 and 80.
TEST_F(ChartInput, ColumnDividerDragsWidths)
{
    CChart& chart = Chart();
    chart.AddNewPage();
    chart.m_nTileMode = 2;
    chart.m_rcClient = {0, 0, 600, 300};
    for (int i = 0; i < 2; ++i)
        chart.m_pages[size_t(i)]->m_rcPage = {300 * i, 0, 300 * (i + 1), 300};
    // The press is one pixel left of the shared edge at 300, and the move is counted from there:
    // 359 - 299 = 60.
    chart.OnLButtonDown(Qt::NoModifier, QPoint(299, 100));
    ASSERT_EQ(chart.m_pointer.Press.Kind, kHitColumnDivider);
    chart.OnMouseMove(Qt::NoModifier, QPoint(359, 100));
    EXPECT_DOUBLE_EQ(chart.m_pages[0]->m_dColumnWeight, 120);
    EXPECT_DOUBLE_EQ(chart.m_pages[1]->m_dColumnWeight, 80);
    EXPECT_EQ(chart.m_pages[0]->m_dRowWeight, 100.0) << "rows untouched";
}

// A right press with Ctrl on a legend entry notes a copy source but starts no left-button drag.
// The later left release must therefore not finish a copy, which would show as a fourth graph.
TEST_F(ChartInput, ReleaseAfterARightPressLeavesNothingPending)
{
    CChartPage& page = PlacedPage();
    AddGraphs(page, 3, 0);
    PlaceTool(page.m_Legend, {60, 40, 200, 100});
    PlaceLegendEntries(page.m_Legend, 3);
    CChart& chart = Chart();
    chart.OnRButtonDown(Qt::ControlModifier, QPoint(100, 62));   // entry 1
    EXPECT_EQ(page.m_nCopySource, 1);
    EXPECT_EQ(chart.m_pointer.Pressed, 0);
    chart.OnMouseMove(Qt::ControlModifier, QPoint(100, 78));      // over entry 2
    chart.OnLButtonUp(Qt::NoModifier, QPoint(100, 78));
    EXPECT_EQ(page.m_bCopyPending, 0);
    EXPECT_EQ(page.m_graphs.size(), 3u);
    EXPECT_EQ(chart.m_pointer.Pressed, 0);
}

// --- Wheel and keys over a page ------------------------------------------------------------------------------------

TEST_F(ChartInput, WheelOverThePriceScaleMovesTheMargins)
{
    CChartPage& page = PlacedPage();
    AddGraphs(page, 1, 0);
    // x = 620 is right of the plot, on the price scale, and y = 190 is 20 + 340 / 2.
    const QPoint middle(620, 190);   // half way down the plot
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int delta;
        double ymin, ymax;
    };
    // A notch is 1 % of the range of 100, and Shift makes it ten times as much. The size of the
    // turn counts here: half a notch moves 0.5. With Ctrl the 1 % goes into the range itself and
    // is split by the pointer's height, half and half in the middle.
    const Case cases[] = {
        {Qt::NoModifier, 120, 1, 101},
        {Qt::NoModifier, -120, -1, 99},
        {Qt::ShiftModifier, 120, 10, 110},
        {Qt::NoModifier, 60, 0.5, 100.5},
        // Ctrl in the middle: both close in by 0.5 % of the range.
        {Qt::ControlModifier, 120, 0.5, 99.5},
        {Qt::ControlModifier, -120, -0.5, 100.5},
    };
    for (const Case& c : cases) {
        // The margins are set back for each case, since the step depends on the current range.
        page.SetYMin(0);
        page.SetYMax(100);
        Wheel(middle, c.delta, c.modifiers);
        EXPECT_DOUBLE_EQ(page.GetYMin(), c.ymin) << c.modifiers.toInt() << " " << c.delta;
        EXPECT_DOUBLE_EQ(page.GetYMax(), c.ymax) << c.modifiers.toInt() << " " << c.delta;
    }
    // With the book shown and its mid known the margins stay; the spread
    // position moves instead.
    page.m_Orderbook.SetVisible(true);
    page.m_Orderbook.m_bMidValid = 1;
    page.m_Orderbook.m_dSpreadPosition = 50;
    page.SetYMin(0);
    page.SetYMax(100);
    Wheel(middle, 120);
    EXPECT_DOUBLE_EQ(page.GetYMin(), 0);
    EXPECT_DOUBLE_EQ(page.m_Orderbook.m_dSpreadPosition, 49);
}

TEST_F(ChartInput, WheelOverPageScrollBarsAndTheNavigator)
{
    CChartPage& page = PlacedPage();
    // Thirty bars set the upper limit of the head size, which the last Shift step below runs into:
    // 26 + 10 is cut to 30.
    page.m_bars.resize(30);
    PlaceTool(page.m_HScroll, {40, 360, 600, 366});
    PlaceTool(page.m_VScroll, {600, 20, 606, 360});
    page.m_nHeadSize = 5;
    Wheel(QPoint(300, 362), 120);
    EXPECT_EQ(page.m_nHeadSize, 6);
    Wheel(QPoint(300, 362), 120, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nHeadSize, 16);
    Wheel(QPoint(300, 362), 360, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nHeadSize, 26) << "one notch's sign, whatever the turn";
    Wheel(QPoint(300, 362), 120, Qt::ShiftModifier);
    EXPECT_EQ(page.m_nHeadSize, 30) << "never beyond the bars";

    COrderbook& book = page.m_Orderbook;
    // With 50 rows and 20 shown, the first row can be at most 30. The steps go 5, 6, 16, 26 and
    // then 30 instead of 36; three Shift steps back give 20, 10 and 0.
    book.m_nTotalRows = 50;
    book.m_nRowsShown = 20;
    book.m_nFirstRow = 5;
    Wheel(QPoint(603, 100), -120);
    EXPECT_EQ(book.m_nFirstRow, 6);
    Wheel(QPoint(603, 100), -120, Qt::ShiftModifier);
    EXPECT_EQ(book.m_nFirstRow, 16);
    Wheel(QPoint(603, 100), -120, Qt::ShiftModifier);
    EXPECT_EQ(book.m_nFirstRow, 26);
    Wheel(QPoint(603, 100), -120, Qt::ShiftModifier);
    EXPECT_EQ(book.m_nFirstRow, 30) << "the last rows stay shown";
    Wheel(QPoint(603, 100), 120, Qt::ShiftModifier);
    Wheel(QPoint(603, 100), 120, Qt::ShiftModifier);
    Wheel(QPoint(603, 100), 120, Qt::ShiftModifier);
    EXPECT_EQ(book.m_nFirstRow, 0);

    // An active navigator: its selected bound handles move the margins.
    AddGraphs(page, 1, 0);
    page.m_Navigator.Active = true;
    // Only the lower bound's handle is selected, so the upper margin must stay at 100.
    page.m_Navigator.FindPart(kPartYMin)->Selected = true;
    page.SetYMin(0);
    page.SetYMax(100);
    Wheel(QPoint(300, 200), 120);
    EXPECT_DOUBLE_EQ(page.GetYMin(), 1);
    EXPECT_DOUBLE_EQ(page.GetYMax(), 100);
    Wheel(QPoint(300, 200), 120, Qt::ShiftModifier);
    // The range is 99 after the first step, so 1 % is 0.99 and Shift makes it 9.9: 1 + 9.9 = 10.9.
    EXPECT_DOUBLE_EQ(page.GetYMin(), 1 + 0.99 * 10) << "Shift once, not twice";
}

// HandleKey returns 1 when the key was used and 0 when not. The limit keeps a held Ctrl from being
// taken as new on every repeat.
TEST_F(ChartInput, OnlyTheFirstTwoCtrlKeyDownsOfARepeatCountPerWindow)
{
    CChartPage& page = PlacedPage();
    EXPECT_EQ(page.HandleKey(Qt::Key_Control, Qt::ControlModifier), 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Control, Qt::ControlModifier), 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Control, Qt::ControlModifier), 0);
    EXPECT_EQ(page.HandleKey(Qt::Key_Shift, Qt::ShiftModifier), 0);

    // A key held in another chart window is its own.
    CChart other;
    CChartPage* second = other.AddNewPage();
    EXPECT_EQ(second->HandleKey(Qt::Key_Control, Qt::ControlModifier), 1);

    // Any key-up starts the count again.
    EXPECT_EQ(page.HandleKeyUp(Qt::Key_A), 0);
    EXPECT_EQ(page.HandleKey(Qt::Key_Control, Qt::ControlModifier), 1);
    EXPECT_EQ(page.HandleKeyUp(Qt::Key_Control), 1);
    EXPECT_EQ(page.HandleKeyUp(Qt::Key_Shift), 1);
}

TEST_F(ChartInput, KeysActOnTheActiveTool)
{
    CChartPage& page = PlacedPage();
    AddGraphs(page, 3, 3);
    page.m_bars.resize(40);
    CGraph* g0 = page.GetGraph(0);
    // Lists the indicators' ids in their present order, so a move shows as a changed sequence.
    auto ids = [](const CGraph& g) {
        std::vector<int> v;
        for (const auto& ind : g.m_indicators)
            v.push_back(ind->m_nId);
        return v;
    };

    // Second legend: Ctrl+Up on the first indicator changes nothing.
    page.ActivateTool(&page.m_Legend2);
    page.m_nCurrentGraph = 0;
    g0->m_nCurrentIndicator = 0;
    // At the top there is nowhere to go, yet the key counts as used. Ctrl+Down then swaps the
    // first two, and the current index follows the moved indicator to 1.
    EXPECT_EQ(page.HandleKey(Qt::Key_Up, Qt::ControlModifier), 1);
    EXPECT_EQ(ids(*g0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g0->m_nCurrentIndicator, 0);
    EXPECT_EQ(page.HandleKey(Qt::Key_Down, Qt::ControlModifier), 1);
    EXPECT_EQ(ids(*g0), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(g0->m_nCurrentIndicator, 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Down, Qt::NoModifier), 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Down, Qt::NoModifier), 1);
    EXPECT_EQ(g0->m_nCurrentIndicator, 2) << "not beyond the last";
    EXPECT_EQ(page.HandleKey(Qt::Key_Space, Qt::NoModifier), 1);
    EXPECT_EQ(g0->GetIndicator(2)->m_bSelected, 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Left, Qt::NoModifier), 1);
    EXPECT_TRUE(page.m_Legend.Active);
    EXPECT_FALSE(page.m_Legend2.Active);

    // First legend: Ctrl+Down moves the graph and the current one follows.
    const CGraph* first = page.GetGraph(0);
    EXPECT_EQ(page.HandleKey(Qt::Key_Down, Qt::ControlModifier), 1);
    EXPECT_EQ(page.GetGraph(1), first);
    EXPECT_EQ(page.m_nCurrentGraph, 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Right, Qt::NoModifier), 1);
    EXPECT_TRUE(page.m_Legend2.Active);

    // The order book: the arrows and pages are used and change nothing.
    page.ActivateTool(&page.m_Orderbook);
    const int current = page.m_nCurrentGraph;
    // Noted beforehand because the arrows report themselves as used here; only the unchanged
    // values tell that they did nothing.
    const int32_t head = page.m_nHeadSize, tail = page.m_nTailSize;
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        EXPECT_EQ(page.HandleKey(key, Qt::NoModifier), 1) << key;
    EXPECT_EQ(page.m_nCurrentGraph, current);
    EXPECT_EQ(page.m_nHeadSize, head);
    EXPECT_EQ(page.m_nTailSize, tail);
    EXPECT_EQ(page.GetYMin(), 0.0);
    EXPECT_EQ(page.HandleKey(Qt::Key_Left, Qt::NoModifier), 0);

    // The navigator: the selected tail-end handle moves the head.
    page.ActivateTool(&page.m_Navigator);
    page.m_Navigator.FindPart(kPartTailEnd)->Selected = true;
    page.m_nHeadSize = 5;
    // With Shift the step is ten bars: 5 becomes 15. Going back, 15 becomes 5, and the second step
    // stops at 0 instead of -5.
    EXPECT_EQ(page.HandleKey(Qt::Key_Left, Qt::ShiftModifier), 1);
    EXPECT_EQ(page.m_nHeadSize, 15);
    EXPECT_EQ(page.HandleKey(Qt::Key_Right, Qt::ShiftModifier), 1);
    EXPECT_EQ(page.HandleKey(Qt::Key_Right, Qt::ShiftModifier), 1);
    EXPECT_EQ(page.m_nHeadSize, 0);
    // The other handle is deselected first, so that the next keys move the tail alone.
    page.m_Navigator.FindPart(kPartTailEnd)->Selected = false;
    page.m_Navigator.FindPart(kPartTailStart)->Selected = true;
    page.m_nTailSize = 38;
    EXPECT_EQ(page.HandleKey(Qt::Key_Right, Qt::NoModifier), 1);
    EXPECT_EQ(page.m_nTailSize, 37);
    // INT_MAX is not counted down by one. With 40 bars the first step gives 41, and Left then adds
    // one to make 42.
    page.m_nTailSize = INT_MAX;
    EXPECT_EQ(page.HandleKey(Qt::Key_Right, Qt::NoModifier), 1);
    EXPECT_EQ(page.m_nTailSize, 41) << "all bars: one past them";
    EXPECT_EQ(page.HandleKey(Qt::Key_Left, Qt::NoModifier), 1);
    EXPECT_EQ(page.m_nTailSize, 42);

    // Keypad: * selects all four handles, then none; + and - widen and narrow.
    EXPECT_EQ(page.HandleKey(Qt::Key_Asterisk, Qt::KeypadModifier), 1);
    for (int code : {kPartTailStart, kPartTailEnd, kPartYMin, kPartYMax})
        EXPECT_TRUE(page.m_Navigator.IsPartSelected(code)) << code;
    EXPECT_EQ(page.HandleKey(Qt::Key_Asterisk, Qt::KeypadModifier), 1);
    for (int code : {kPartTailStart, kPartTailEnd, kPartYMin, kPartYMax})
        EXPECT_FALSE(page.m_Navigator.IsPartSelected(code)) << code;
    EXPECT_EQ(page.HandleKey(Qt::Key_Asterisk, Qt::NoModifier), 0) << "only the keypad's";
    page.SetYMin(0);
    page.SetYMax(100);
    // No handle is selected now, and both margins move all the same: 1 % of 100 on either side
    // gives -1 and 101. Minus with Shift then works on the range of 102, so each side closes in by
    // 10.2, to 9.2 and 90.8.
    EXPECT_EQ(page.HandleKey(Qt::Key_Plus, Qt::KeypadModifier), 1);
    EXPECT_DOUBLE_EQ(page.GetYMin(), -1);
    EXPECT_DOUBLE_EQ(page.GetYMax(), 101);
    EXPECT_EQ(page.HandleKey(Qt::Key_Minus, Qt::KeypadModifier | Qt::ShiftModifier), 1);
    EXPECT_DOUBLE_EQ(page.GetYMin(), -1 + 10.2 * 1);
    EXPECT_DOUBLE_EQ(page.GetYMax(), 101 - 10.2);

    // Ctrl+L and Ctrl+N show and hide the legend and the navigator.
    EXPECT_EQ(page.HandleKey(Qt::Key_L, Qt::NoModifier), 0);
    EXPECT_EQ(page.HandleKey(Qt::Key_L, Qt::ControlModifier), 1);
    EXPECT_FALSE(page.m_Legend.IsVisible());
    EXPECT_EQ(page.HandleKey(Qt::Key_N, Qt::ControlModifier), 1);
    EXPECT_FALSE(page.m_Navigator.IsVisible());
    EXPECT_EQ(page.HandleKey(Qt::Key_F5, Qt::NoModifier), 0);
}

// Goes in through the host view instead of calling HandleKey, to cover the way from the view to
// the page and the repaint that follows a used key.
TEST_F(ChartInput, HostViewPassesPageKeysAndRepaints)
{
    CChartPage& page = PlacedPage();
    AddGraphs(page, 3, 0);
    page.ActivateTool(&page.m_Legend);
    page.m_nCurrentGraph = 0;
    m_view->setFocus();
    const int64_t counter = page.m_nRepaintCounter;
    QTest::keyClick(m_view, Qt::Key_Down);
    EXPECT_EQ(page.m_nCurrentGraph, 1);
    EXPECT_GT(page.m_nRepaintCounter, counter);
    // The key itself, as a held key repeats it (no modifier pressed first).
    QTest::keyPress(m_view, Qt::Key_Control);
    // A held key repeats as releases and presses marked auto-repeated: the
    // releases are no key-up.
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat. If such a release reset the count,
        // it would end at 1 and not at 4.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QCoreApplication::sendEvent(m_view, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QCoreApplication::sendEvent(m_view, &press);
    }
    // One real press and three repeats. The count runs on beyond the two that are acted on.
    EXPECT_EQ(Chart().m_nKeyRepeat, 4);
    QTest::keyRelease(m_view, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(Chart().m_nKeyRepeat, 0);
}

TEST_F(ChartInput, RefreshCursorFollowsWhatLiesUnderTheScreenCursor)
{
    CChart& chart = Chart();
    CChartPage& page = PlacedPage();
    PlaceTool(page.m_Navigator, {300, 250, 500, 320});
    page.m_Navigator.m_nTailStartX = 350;
    QPoint at(200, 200);
    QWidget* under = &chart;
    QWidget elsewhere;
    // Cursor position and widget lookup are replaceable, so the test steers both through the
    // locals at and under and leaves the real mouse alone. The lambdas hold references: a changed
    // local takes effect at the next refresh.
    chart.CursorPosition = [&chart, &at] { return chart.mapToGlobal(at); };
    chart.WidgetAt = [&under](const QPoint&) { return under; };
    // Starts each check from a known cursor. Beginning with the hand, a result of hand means that
    // nothing was set, and another value that it was.
    auto refresh = [&chart](int before) {
        chart.m_pointer.Cursor = before;
        chart.RefreshCursor();
        return chart.m_pointer.Cursor;
    };
    const int hand = int(ChartCursor::Hand);
    under = &elsewhere;
    EXPECT_EQ(refresh(hand), hand) << "not over the chart: nothing";
    under = &chart;
    EXPECT_EQ(refresh(hand), int(ChartCursor::Arrow));
    // The tail-start edge was put at x = 350, and one pixel beside it still counts as on it.
    at = QPoint(351, 280);
    EXPECT_EQ(refresh(hand), int(ChartCursor::SizeLeftRight));
    page.m_nCursorType = 1;
    at = QPoint(200, 200);
    EXPECT_EQ(refresh(hand), int(ChartCursor::Cross));
    page.m_nCursorType = 5;
    EXPECT_EQ(refresh(hand), hand) << "an unknown cursor type keeps the cursor";
    chart.m_pointer.Pressed = 1;
    EXPECT_EQ(refresh(hand), hand) << "a drag keeps its cursor";
    chart.m_pointer.Pressed = 0;
    chart.m_nPaneMode = 1;
    EXPECT_EQ(refresh(hand), int(ChartCursor::Arrow)) << "the info pane always the arrow";
    chart.m_nPaneMode = 0;
    chart.AddNewPage();
    chart.m_nTileMode = 1;
    // The pages now meet at y = 190, where the cursor is put for the row divider.
    page.m_rcPage = {0, 0, 660, 190};
    chart.m_pages[1]->m_rcPage = {0, 190, 660, 380};
    at = QPoint(100, 190);
    EXPECT_EQ(refresh(hand), int(ChartCursor::RowDivider));
}

TEST_F(ChartInput, CtrlDuringATimeAxisDragAnchorsItAgain)
{
    CChart& chart = Chart();
    CChartPage& page = PlacedPage();
    page.m_bars.resize(100);
    // At 10 pixels a bar, the first move of 50 pixels to the left is 5 bars and takes the head
    // from 10 to 5.
    page.m_nTailSize = 56;                  // 560 pixels: 10 a bar
    page.m_nHeadSize = 10;
    QPoint cursor(300, 370);
    // A key event carries no pointer position, so the page has to ask the chart for it. The cursor
    // must therefore be updated by hand before each key below.
    chart.CursorPosition = [&chart, &cursor] { return chart.mapToGlobal(cursor); };
    chart.OnLButtonDown(Qt::NoModifier, QPoint(300, 370));
    ASSERT_EQ(chart.m_pointer.Press.Kind, kHitTimeAxis);
    chart.OnMouseMove(Qt::NoModifier, QPoint(250, 370));
    EXPECT_EQ(page.m_nHeadSize, 5);
    // Ctrl goes down: the zoom starts from here.
    cursor = QPoint(250, 370);
    // Ctrl changes the drag from scrolling to zooming while the button is held. Anchor, head size
    // and number of bars shown are taken again, so the zoom is measured from here and not from the
    // press at 300.
    EXPECT_EQ(page.HandleKey(Qt::Key_Control, Qt::ControlModifier), 1);
    EXPECT_EQ(chart.m_pointer.Anchor, QPoint(250, 370));
    EXPECT_EQ(page.m_nHeadSizeAtPress, 5);
    EXPECT_DOUBLE_EQ(page.m_dShownAtPress, 56);
    // a = 600 - 250 = 350 pixels to the right edge, moved 175 to the right.
    chart.OnMouseMove(Qt::ControlModifier, QPoint(425, 370));
    EXPECT_EQ(page.m_nTailSize, 95);        // 350 * 56 / 175 = 112, at most 100 - 5
    // Ctrl up: scrolling again, from the pointer.
    cursor = QPoint(425, 370);
    EXPECT_EQ(page.HandleKeyUp(Qt::Key_Control), 1);
    // The anchor moves again when Ctrl is released; with the old one the next scroll would count
    // the zoom's 175 pixels as well.
    EXPECT_EQ(chart.m_pointer.Anchor, QPoint(425, 370));
    chart.OnLButtonUp(Qt::NoModifier, QPoint(425, 370));
}

TEST_F(ChartInput, WheelMovesThroughTheOpenPeriodList)
{
    CChartPage& page = PlacedPage();
    CInspector& ins = page.m_Inspector;
    PlaceTool(ins, {450, 40, 590, 60});
    // Part 9 is the list row under the pointer; the point (520, 85) lies in its rectangle.
    ins.SetPartRect(kPartInspector, 9, {500, 80, 580, 92});
    ins.PeriodEditPart()->Open = true;
    ins.Active = true;
    ins.m_bPeriodListScrolls = true;
    ins.m_nPeriodRowsShown = 5;
    const QPoint row(520, 85);
    struct Case {
        int first, delta, firstAfter;
        int64_t hot;
    };
    // The hot part shifts with the list: after one row down the pointer is over part 10, after one
    // row up over part 8, and at either end it stays 9. A turn of three notches still moves one
    // row, and with 5 rows shown 6 is the last first row.
    const Case cases[] = {
        {2, 120, 1, 8}, {2, -120, 3, 10}, {0, 120, 0, 9}, {6, -120, 6, 9}, {3, -360, 4, 10},
    };
    for (const Case& c : cases) {
        ins.m_nFirstPeriodRow = c.first;
        Wheel(row, c.delta);
        EXPECT_EQ(ins.m_nFirstPeriodRow, c.firstAfter) << c.first << " " << c.delta;
        EXPECT_EQ(ins.HotPart, c.hot) << c.first << " " << c.delta;
    }
    // A list that does not scroll only follows the pointer.
    ins.m_bPeriodListScrolls = false;
    ins.m_nFirstPeriodRow = 2;
    Wheel(row, 120);
    EXPECT_EQ(ins.m_nFirstPeriodRow, 2);
    EXPECT_EQ(ins.HotPart, 9);
    // Closed, the wheel does nothing here.
    ins.PeriodEditPart()->Open = false;
    // A value that no row has, so that a wheel event which still reached the list would show.
    ins.HotPart = -1;
    Wheel(row, 120);
    EXPECT_EQ(ins.HotPart, -1);
}

// --- The depth editor --------------------------------------------------------------------------------------------

class DepthEditor : public ChartInput {
protected:
    void SetUp() override
    {
        ChartInput::SetUp();
        // The editor ends when it loses the focus: the window must be active.
        m_area.activateWindow();
        // When this fails, SetUp ends here and the test body is not run, but TearDown still is. It
        // can remove a filter that was not installed, as Qt ignores such a call.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_area));
        CChartPage& page = PlacedPage();
        AddGraphs(page, 2, 0);
        m_graph = page.GetGraph(1);
        // Depth, candles, days and bars all start non-empty, so the tests can tell data that was
        // cleared from data that was kept.
        m_graph->m_nHistoryDepth = 5;
        m_graph->m_candles.resize(3);
        m_graph->m_nDaysLoaded = 3;
        page.m_bars.resize(12);
        m_view->installEventFilter(&m_reloads);
    }
    void TearDown() override
    {
        // The filter comes off before the base class deletes the frame, while m_view still points
        // to a live view.
        if (m_frame)
            m_view->removeEventFilter(&m_reloads);
        ChartInput::TearDown();
    }
    // Opens the editor over graph 1's depth box. A paint since the last
    // press has laid the page out anew: the legend is placed again first.
    QLineEdit* Open()
    {
        PlaceTool(Page().m_Legend, {60, 40, 260, 80});
        PlaceLegendEntries(Page().m_Legend, 2);
        const Edges& box = Page().m_Legend.m_outsideBoxRects[1];
        Chart().OnLButtonDown(Qt::NoModifier, QPoint(box.left + 3, box.top + 3));
        // The editor is found by its object name. The result is null when the press opened none,
        // which is why the callers assert it before use.
        return Chart().findChild<QLineEdit*>(QStringLiteral("ctl1000"));
    }

    CGraph* m_graph = nullptr;
    ReloadCounter m_reloads;
};

TEST_F(DepthEditor, OpensOverTheBoxWithTheDepth)
{
    QLineEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    const Edges& box = Page().m_Legend.m_outsideBoxRects[1];
    // The editor is one pixel smaller than the box on each side, which leaves the box's frame
    // visible.
    EXPECT_EQ(editor->geometry(), QRect(box.left + 1, box.top + 1, box.Width() - 2, box.Height() - 2));
    EXPECT_EQ(editor->text(), QStringLiteral("5"));
    EXPECT_TRUE(editor->alignment() & Qt::AlignRight);
    EXPECT_EQ(Chart().m_editRecord.Kind, kHitDepthBox);
    EXPECT_EQ(Chart().m_editRecord.Graph, m_graph);
    // Big enough to read: the legend box grown for the picture.
    editor->setGeometry(box.left, box.top - 2, 60, 20);
    SaveChartScreenshot(m_frame, QStringLiteral("input_depth_editor"));
}

TEST_F(DepthEditor, LettersSetZeroClearTheCandlesAndReload)
{
    QLineEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    // The spy is made after the editor has opened, so it counts only what closing it emits.
    QSignalSpy changed(&Chart(), &CChart::PropertyChanged);
    // Selected first, so that the letters replace the 5. Text without a leading number is read as
    // 0.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // 0 differs from 5, so the whole chain runs: the graph drops its candles and its days, the
    // page drops its bars and is marked as changed, and the view is asked once to reload.
    EXPECT_EQ(m_graph->m_nHistoryDepth, 0);
    EXPECT_TRUE(m_graph->m_candles.empty());
    EXPECT_EQ(m_graph->m_nDaysLoaded, 0);
    EXPECT_TRUE(Page().m_bars.empty()) << "the page was reset";
    EXPECT_EQ(Page().m_bDataChanged, 1);
    EXPECT_EQ(m_reloads.reloads, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Chart().m_editRecord.Kind, kHitNone);
    EXPECT_TRUE(Chart().m_pInPlaceEdit.isNull());
}

TEST_F(DepthEditor, TheSameDepthOnlyClosesAndNotifies)
{
    const struct {
        const char* typed;
        int depth;
        int reloads;
    } cases[] = {{"5", 5, 0}, {"  +12days", 12, 1}, {"-3", -3, 1}, {"99999999999", INT_MAX, 1}};
    // Unlike the letters above, these texts hold a number. Leading blanks and a plus sign are
    // accepted and reading stops at the first other character, so "  +12days" is 12. A negative
    // depth is kept, and a number too large for an int becomes INT_MAX. Only the unchanged 5 sends
    // no reload, but it still emits PropertyChanged.
    for (const auto& c : cases) {
        m_reloads.reloads = 0;
        QLineEdit* editor = Open();
        ASSERT_NE(editor, nullptr);
        QSignalSpy changed(&Chart(), &CChart::PropertyChanged);
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(m_graph->m_nHistoryDepth, c.depth) << c.typed;
        EXPECT_EQ(m_reloads.reloads, c.reloads) << c.typed;
        EXPECT_EQ(changed.count(), 1) << c.typed;
        EXPECT_TRUE(Chart().m_pInPlaceEdit.isNull()) << c.typed;
        // Lets pending events run before the next round; Open places the legend anew after that.
        QCoreApplication::processEvents();
        // Back to 5, so that every round compares its text with the same old depth.
        m_graph->m_nHistoryDepth = 5;
    }
}

TEST_F(DepthEditor, EscapeKeepsTheDepth)
{
    QLineEdit* editor = Open();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The text is really changed first, so an unchanged depth shows that Escape discards what was
    // typed.
    QTest::keyClicks(editor, QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(m_graph->m_nHistoryDepth, 5);
    EXPECT_EQ(m_graph->m_candles.size(), 3u);
    EXPECT_EQ(m_reloads.reloads, 0);
    EXPECT_TRUE(Chart().m_pInPlaceEdit.isNull());
}

} // namespace
