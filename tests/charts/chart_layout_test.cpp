// The chart pane's layout, without drawing: pages share the client by
// their weights, everything of a page nests inside it, the drags' values
// (weights, margins, tool positions and sizes, head and tail sizes) move
// exactly what they name, and a resize keeps relative positions.
#include "support/ChartTest.h"
#include "support/PageFixture.h"

#include "charts/Chart.h"
#include "charts/ChartLayout.h"
#include "charts/HitRecord.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>

namespace {

std::string Show(const Edges& r)
{
    std::ostringstream out;
    out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
    return out.str();
}

// Inner lies inside outer (an empty inner counts as inside).
::testing::AssertionResult Inside(const Edges& inner, const Edges& outer)
{
    if (inner.IsEmpty())
        return ::testing::AssertionSuccess();
    if (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
        inner.bottom <= outer.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Show(inner) << " is not inside " << Show(outer);
}

class ChartLayout : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    // A chart of `pages` fixture pages.
    void MakePages(int pages, int bars = 300)
    {
        for (int i = 0; i < pages; ++i) {
            CChartPage* page = m_chart.AddNewPage();
            CGraph* graph = FillFixturePage(*page, bars, uint32_t(7 + i));
            AddFixtureMarks(*page, *graph);
        }
        m_chart.m_nCurrentPage = 0;
    }
    CChartPage& Page(int i) { return *m_chart.m_pages[size_t(i)]; }
    // One fixture page laid out at 1200 x 800; the scale of its graph.
    const CPaneScale* OnePageScale()
    {
        MakePages(1);
        Layout(1200, 800);
        return Page(0).m_layout.ScaleOf(Page(0).m_graphs[0].get());
    }
    void Layout(int width, int height) { LayoutChart(m_chart, Edges(0, 0, width, height), m_metrics); }

    CChart m_chart;
    ChartMetrics m_metrics;
};

TEST_F(ChartLayout, EverythingOfAPageNestsInsideItInEveryTileMode)
{
    MakePages(3);
    Page(0).m_Orderbook.SetVisible(true);
    Page(1).m_bEnableHistory = 1;
    for (int mode = 0; mode <= 3; ++mode) {
        for (const auto& [w, h] : {std::pair{1600, 1000}, std::pair{640, 420}}) {
            m_chart.m_nTileMode = mode;
            Layout(w, h);
            const Edges client(0, 0, w, h);
            int shown = 0;
            for (const auto& owned : m_chart.m_pages) {
                CChartPage& page = *owned;
                const std::string where = "mode " + std::to_string(mode) + " " + std::to_string(w);
                if (page.m_rcPage.IsEmpty())
                    continue;
                ++shown;
                const CPageLayout& l = page.m_layout;
                EXPECT_TRUE(Inside(page.m_rcPage, client)) << where;
                EXPECT_TRUE(Inside(page.m_rcPlot, page.m_rcPage)) << where;
                EXPECT_TRUE(Inside(l.pricePane, page.m_rcPlot)) << where;
                EXPECT_TRUE(Inside(l.volumeRow, l.pricePane)) << where;
                ASSERT_EQ(l.indicatorPanes.size(), 1u) << where;
                EXPECT_TRUE(Inside(l.indicatorPanes[0], page.m_rcPlot)) << where;
                EXPECT_GE(l.indicatorPanes[0].top, l.pricePane.bottom) << where;
                EXPECT_TRUE(Inside(l.priceScale, page.m_rcPage)) << where;
                EXPECT_TRUE(Inside(l.timeAxis, page.m_rcPage)) << where;
                EXPECT_EQ(l.priceScale.left, page.m_rcPlot.right) << where;
                for (const CChartTool* tool : std::initializer_list<const CChartTool*>{
                         &page.m_Inspector, &page.m_Toolbar, &page.m_Legend, &page.m_Legend2, &page.m_Navigator,
                         &page.m_Orderbook, &page.m_HScroll, &page.m_VScroll}) {
                    EXPECT_TRUE(Inside(tool->LayoutRect, page.m_rcPage)) << where << " tool " << tool->Id;
                    EXPECT_EQ(tool->Rect.IsEmpty(), tool->LayoutRect.IsEmpty()) << where << " tool " << tool->Id;
                }
                for (const CLegend* legend : {&page.m_Legend, &page.m_Legend2}) {
                    for (const Edges& item : legend->m_itemRects)
                        EXPECT_TRUE(Inside(item, legend->LayoutRect)) << where;
                    for (const Edges& box : legend->m_itemBoxRects)
                        EXPECT_TRUE(Inside(box, legend->LayoutRect)) << where;
                    for (const Edges& box : legend->m_outsideBoxRects) {
                        EXPECT_TRUE(Inside(box, page.m_rcPage)) << where;
                        EXPECT_GE(box.left, legend->LayoutRect.right) << where;
                    }
                }
                for (const CElement& part : page.m_Toolbar.Parts)
                    EXPECT_TRUE(Inside(part.Rect, page.m_Toolbar.LayoutRect)) << where;
                EXPECT_TRUE(Inside(page.m_rcLabel1, l.priceHead)) << where;
                EXPECT_TRUE(Inside(page.m_rcLabel2, page.m_rcPlot)) << where;
                for (const auto& graph : page.m_graphs) {
                    EXPECT_TRUE(Inside(graph->m_rcLabel, l.priceScale)) << where;
                    for (const auto& indicator : graph->m_indicators)
                        EXPECT_TRUE(Inside(indicator->m_rcLabel, l.priceScale)) << where;
                    for (const COrder& mark : graph->m_orders) {
                        EXPECT_GE(mark.m_ptMark.x(), page.m_rcPlot.left) << where;
                        EXPECT_LT(mark.m_ptMark.x(), page.m_rcPlot.right) << where;
                    }
                }
            }
            EXPECT_EQ(shown, mode == 0 ? 1 : 3) << "mode " << mode;
        }
    }
    // The order book takes the page's right edge; the price scale ends before it.
    m_chart.m_nTileMode = 0;
    Layout(1600, 1000);
    const CChartPage& page = Page(0);
    // The page selector at its first place keeps clear of the inspector.
    const Edges& selector = m_chart.m_PageSelector.LayoutRect;
    const Edges& inspector = page.m_Inspector.LayoutRect;
    EXPECT_TRUE(selector.left >= inspector.right || selector.top >= inspector.bottom)
        << Show(selector) << " over " << Show(inspector);
    EXPECT_EQ(m_chart.m_PageSelector.m_tabRects.size(), 3u + 3u);
    EXPECT_GT(page.m_Orderbook.m_nRightWidth, 0);
    EXPECT_EQ(page.m_Orderbook.m_rcBook.right, page.m_rcPage.right);
    EXPECT_EQ(page.m_layout.priceScale.right, page.m_rcPage.right - page.m_Orderbook.m_nRightWidth);
    EXPECT_TRUE(Inside(page.m_VScroll.LayoutRect, page.m_Orderbook.m_rcBook));
}

TEST_F(ChartLayout, PagesShareTheClientByTheirWeights)
{
    MakePages(3, 50);
    struct Case {
        int mode;
        double weights[3];
        int edges[4];   // where the pages meet along the shared extent
    };
    const Case cases[] = {
        {1, {100, 100, 100}, {0, 200, 400, 600}},
        {1, {100, 200, 100}, {0, 150, 450, 600}},
        {2, {50, 100, 50}, {0, 200, 600, 800}},
    };
    for (const Case& c : cases) {
        m_chart.m_nTileMode = c.mode;
        for (int i = 0; i < 3; ++i)
            (c.mode == 1 ? Page(i).m_dRowWeight : Page(i).m_dColumnWeight) = c.weights[i];
        Layout(800, 600);
        for (int i = 0; i < 3; ++i) {
            const Edges& r = Page(i).m_rcPage;
            if (c.mode == 1) {
                EXPECT_EQ(r, Edges(0, c.edges[i], 800, c.edges[i + 1])) << "page " << i;
            } else {
                EXPECT_EQ(r, Edges(c.edges[i], 0, c.edges[i + 1], 600)) << "page " << i;
            }
        }
        for (int i = 0; i < 3; ++i)
            Page(i).m_dRowWeight = Page(i).m_dColumnWeight = 100;
    }
    // A hidden page takes no room; "Full" shows the current page only.
    m_chart.m_nTileMode = 1;
    Page(1).SetVisible(0);
    Layout(800, 600);
    EXPECT_EQ(Page(0).m_rcPage, Edges(0, 0, 800, 300));
    EXPECT_TRUE(Page(1).m_rcPage.IsEmpty());
    EXPECT_EQ(Page(2).m_rcPage, Edges(0, 300, 800, 600));
    m_chart.m_nTileMode = 0;
    m_chart.m_nCurrentPage = 2;
    Layout(800, 600);
    EXPECT_TRUE(Page(0).m_rcPage.IsEmpty());
    EXPECT_EQ(Page(2).m_rcPage, Edges(0, 0, 800, 600));
}

TEST_F(ChartLayout, DraggedValuesMoveExactlyWhatTheyName)
{
    MakePages(1);
    CChartPage& page = Page(0);
    Layout(1200, 800);
    const Edges plot = page.m_rcPlot;
    const Edges navigator = page.m_Navigator.LayoutRect;
    const Edges toolbar = page.m_Toolbar.LayoutRect;
    const Edges legend = page.m_Legend.LayoutRect;
    const int upperLine = page.m_Navigator.m_nYMaxLine;
    const int lowerLine = page.m_Navigator.m_nYMinLine;
    const int tailEnd = page.m_Navigator.m_nTailEndX;

    // A tool's position and size move that tool alone: the navigator along
    // its strip under the time axis, which takes its height.
    page.m_Navigator.Position += QPoint(30, 17);
    page.m_Navigator.Size = QSize(250, 90);
    Layout(1200, 800);
    EXPECT_EQ(page.m_Navigator.LayoutRect, Edges(plot.left + 30, 800 - 94 + 2, plot.left + 280, 800 - 94 + 92));
    EXPECT_EQ(page.m_Toolbar.LayoutRect, toolbar);
    EXPECT_EQ(page.m_Legend.LayoutRect, legend);
    EXPECT_EQ(page.m_rcPlot, Edges(plot.left, plot.top, plot.right, plot.bottom - 15));
    EXPECT_GE(page.m_Navigator.LayoutRect.top, page.m_layout.timeAxis.bottom);

    // The page margins move the plot's corner and the tools standing on it.
    page.m_nMarginX += 6;
    page.m_nMarginY += 5;
    Layout(1200, 800);
    EXPECT_EQ(page.m_rcPlot, Edges(plot.left + 6, plot.top + 5, plot.right, plot.bottom - 15));
    EXPECT_EQ(page.m_Toolbar.LayoutRect, Edges(toolbar.left + 6, toolbar.top + 5, toolbar.right + 6, toolbar.bottom + 5));
    page.m_nMarginX -= 6;
    page.m_nMarginY -= 5;
    page.m_Navigator.Position -= QPoint(30, 17);
    page.m_Navigator.Size = QSize(300, 75);

    // The value margins move the navigator's bound lines, never a rectangle.
    page.SetYMax(110);
    page.SetYMin(-10);
    Layout(1200, 800);
    EXPECT_EQ(page.m_rcPlot, plot);
    EXPECT_EQ(page.m_Navigator.LayoutRect, navigator);
    EXPECT_EQ(page.m_Navigator.m_nYMaxLine, upperLine - int(std::lround(10 * 74 / 100.0)));
    EXPECT_EQ(page.m_Navigator.m_nYMinLine, lowerLine + int(std::lround(10 * 74 / 100.0)));
    EXPECT_EQ(page.m_Navigator.m_nTailEndX, tailEnd);
    page.SetYMax(100);
    page.SetYMin(0);

    // Head and tail sizes choose the bars shown, and the navigator's tail lines follow.
    page.m_nHeadSize = 30;
    page.m_nTailSize = 120;
    Layout(1200, 800);
    const CPageLayout& l = page.m_layout;
    EXPECT_EQ(l.firstBar, 300 - 30 - 120);
    EXPECT_EQ(l.shownBars, 120);
    EXPECT_EQ(page.m_Navigator.m_nTailStartX, navigator.left + 150 * 300 / 300);
    EXPECT_EQ(page.m_Navigator.m_nTailEndX, navigator.left + 270 * 300 / 300);
    EXPECT_DOUBLE_EQ(page.m_HScroll.RangeStart, 150);
    EXPECT_DOUBLE_EQ(page.m_HScroll.RangeEnd, 270);
    EXPECT_DOUBLE_EQ(page.m_HScroll.RangeTotal, 300);
    EXPECT_EQ(l.BarX(l.firstBar), plot.left + int(plot.Width() / 120.0 / 2));
    EXPECT_EQ(l.BarAt(l.BarX(l.firstBar + 7)), l.firstBar + 7);
    // The bar scroll bar spans the plot right below it; the time axis lies under the bar.
    EXPECT_EQ(page.m_HScroll.Rect.left, plot.left);
    EXPECT_EQ(page.m_HScroll.Rect.right, plot.right);
    EXPECT_GT(page.m_HScroll.Rect.top, plot.bottom - 1);
    EXPECT_GE(l.timeAxis.top, page.m_HScroll.Rect.bottom);
}

// Nothing stands over the bars unless the trader puts it there: the tools
// at their first places and the captions share the price pane's strip,
// every indicator pane has its own caption, the navigator has a strip under
// the time axis, and the values keep off the panes' edges.
TEST_F(ChartLayout, CaptionsAndToolsStandInStripsOfTheirPanesOffTheBars)
{
    MakePages(1);
    CChartPage& page = Page(0);
    for (const auto& [w, h] : {std::pair{1200, 800}, std::pair{560, 340}, std::pair{300, 260}}) {
        Layout(w, h);
        const std::string where = std::to_string(w) + " x " + std::to_string(h);
        const CPageLayout& l = page.m_layout;
        const CGraph* graph = page.m_graphs[0].get();
        const CPaneScale* scale = l.ScaleOf(graph);
        ASSERT_NE(scale, nullptr) << where;
        EXPECT_EQ(scale->pane.top, l.priceHead.bottom) << where;
        EXPECT_GT(scale->pane.Height(), l.pricePane.Height() / 2 - 1) << where << ": the bars keep half the pane";
        for (const CChartTool* tool : std::initializer_list<const CChartTool*>{
                 &page.m_Inspector, &page.m_Toolbar, &page.m_Legend, &page.m_Legend2, &m_chart.m_PageSelector}) {
            if (tool->LayoutRect.IsEmpty())
                continue;
            // In the strip, unless the strip reached its most (half the pane).
            const Edges& r = tool->LayoutRect;
            const bool inStrip = r.bottom <= l.priceHead.bottom;
            const bool full = l.priceHead.Height() >= l.pricePane.Height() / 2;
            EXPECT_TRUE(inStrip || full) << where << " tool " << tool->Id << " " << Show(r) << " strip "
                                             << Show(l.priceHead) << " pane " << Show(l.pricePane);
        }
        for (const CPageLayout::Caption& caption : l.captions)
            EXPECT_TRUE(Inside(caption.box, l.priceHead) || Inside(caption.box, l.indicatorHeads[0])) << where;
        EXPECT_FALSE(l.CaptionOf(graph).IsEmpty()) << where;
        EXPECT_GE(page.m_Navigator.LayoutRect.top, l.timeAxis.bottom) << where;
        EXPECT_TRUE(Inside(page.m_Navigator.LayoutRect, page.m_rcPage)) << where;
        // A margin: the highest and lowest shown values stand inside the
        // pane, as far from its top as from its bottom, in every pane and
        // however low it is.
        double lo = 0, hi = 0;
        page.GetGraphRange(page.m_graphs[0].get(), lo, hi);
        EXPECT_GT(scale->ValueToY(hi), scale->pane.top) << where;
        EXPECT_LT(scale->ValueToY(lo), scale->pane.bottom - 1) << where;
        EXPECT_NEAR(scale->ValueToY(hi) - scale->pane.top, scale->pane.bottom - 1 - scale->ValueToY(lo), 1) << where;
        int ownPanes = 0;
        for (const auto& indicator : page.m_graphs[0]->m_indicators) {
            const CPaneScale* own = l.ScaleOf(indicator.get());
            if (indicator->m_params.Placement != 0 || !own || !own->valid || !indicator->m_bRangeValid)
                continue;
            ++ownPanes;
            const int above = own->ValueToY(indicator->m_dRangeMax) - own->pane.top;
            const int below = own->pane.bottom - 1 - own->ValueToY(indicator->m_dRangeMin);
            EXPECT_GE(above, 1) << where << " " << indicator->GetText().toStdString();
            EXPECT_NEAR(above, below, 1) << where << " " << indicator->GetText().toStdString();
        }
        EXPECT_GE(ownPanes, 1) << where << ": an indicator in a pane of its own";
    }
    // Every indicator pane has its own caption.
    Layout(1200, 800);
    const CPageLayout& l = page.m_layout;
    for (const auto& indicator : page.m_graphs[0]->m_indicators) {
        if (indicator->m_params.Placement == 0) {
            EXPECT_FALSE(l.CaptionOf(indicator.get()).IsEmpty());
        }
    }
    // A tool the trader moved stands where he put it.
    page.m_Legend.Position = QPoint(200, 150);
    Layout(1200, 800);
    EXPECT_EQ(page.m_Legend.LayoutRect.left, page.m_rcPlot.left + 200);
    EXPECT_EQ(page.m_Legend.LayoutRect.top, page.m_rcPlot.top + 150);
}

TEST_F(ChartLayout, FewBarsKeepACandlesWidthAtTheNewestEnd)
{
    struct Case {
        int bars;
        int tail;       // the page's tail size; INT_MAX: every bar
    };
    const Case cases[] = {{1, INT_MAX}, {4, INT_MAX}, {300, 4}};
    for (const Case& c : cases) {
        CChart chart;
        CChartPage& page = *chart.AddNewPage();
        CGraph* graph = FillFixturePage(page, c.bars, 5);
        page.m_nTailSize = c.tail;
        chart.m_nCurrentPage = 0;
        LayoutChart(chart, Edges(0, 0, 1200, 800), m_metrics);
        const CPageLayout& l = page.m_layout;
        const std::string what = std::to_string(c.bars) + " bars, tail " + std::to_string(c.tail);
        const int64_t shown = std::min<int64_t>(c.bars, c.tail);
        ASSERT_EQ(l.shownBars, shown) << what;
        ASSERT_GT(l.plot.Width(), 600) << what;
        // Never the plot's width shared out: a candle keeps a width its text would.
        EXPECT_DOUBLE_EQ(l.barWidth, CPageLayout::MaxBarWidth(m_metrics.digitWidth)) << what;
        EXPECT_LE(l.barWidth, 6.0 * m_metrics.digitWidth) << what;
        // The newest bar stands half a bar from the plot's right edge, the
        // others one bar apart to its left; the plot's left stays empty.
        const int64_t newest = l.firstBar + l.shownBars - 1;
        EXPECT_NEAR(l.plot.right - l.BarX(newest), l.barWidth / 2, 1.0) << what;
        for (int64_t i = l.firstBar; i < newest; ++i)
            EXPECT_NEAR(l.BarX(i + 1) - l.BarX(i), l.barWidth, 1.0) << what;
        EXPECT_GT(l.BarX(l.firstBar), l.plot.left + l.plot.Width() / 2) << what;
        EXPECT_LT(l.BarAt(l.plot.left + 2), l.firstBar) << what;
        // A point on each candle finds its bar and hits the plot.
        const CPaneScale* scale = l.ScaleOf(graph);
        ASSERT_TRUE(scale) << what;
        for (int64_t i = l.firstBar; i <= newest; ++i) {
            const CBar& bar = graph->m_bars[size_t(i)];
            const int x = l.BarX(bar.m_nPageBar);
            const int y = (scale->ValueToY(bar.m_dHigh) + scale->ValueToY(bar.m_dLow)) / 2;
            EXPECT_EQ(l.BarAt(x), bar.m_nPageBar) << what;
            EXPECT_EQ(l.BarAt(x + int(l.barWidth * 0.4)), bar.m_nPageBar) << what;
            const HitRecord hit = page.HitTest(x, y);
            EXPECT_EQ(hit.Kind, kHitPlot) << what << " bar " << i;
            EXPECT_EQ(hit.Page, &page) << what << " bar " << i;
        }
    }
}

TEST_F(ChartLayout, AResizeKeepsRelativePositions)
{
    MakePages(2);
    m_chart.m_nTileMode = 1;
    Page(0).m_dRowWeight = 300;
    Layout(800, 600);
    const Edges small0 = Page(0).m_rcPage;
    const int scaleWidth = small0.right - Page(0).m_rcPlot.right;
    const int axisHeight = small0.bottom - Page(0).m_rcPlot.bottom;
    // The navigator stands at the page's foot.
    auto footOf = [&](const CChartPage& page) { return QPoint(page.m_rcPlot.left, page.m_rcPage.bottom); };
    const QPoint toolAt = Page(0).m_Navigator.LayoutRect.Pixels().topLeft() - footOf(Page(0));
    const double tailFraction =
        double(Page(0).m_Navigator.m_nTailStartX - Page(0).m_Navigator.LayoutRect.left) /
        Page(0).m_Navigator.LayoutRect.Width();
    const double markFraction = double(Page(0).m_graphs[0]->m_orders[0].m_ptMark.x() - Page(0).m_rcPlot.left) /
                                Page(0).m_rcPlot.Width();
    Layout(1600, 1200);
    const Edges& large0 = Page(0).m_rcPage;
    EXPECT_EQ(large0.bottom, small0.bottom * 2);
    EXPECT_EQ(Page(1).m_rcPage.bottom, 1200);
    EXPECT_EQ(Page(0).m_Navigator.LayoutRect.Pixels().topLeft() - footOf(Page(0)), toolAt);
    EXPECT_NEAR(double(Page(0).m_Navigator.m_nTailStartX - Page(0).m_Navigator.LayoutRect.left) /
                    Page(0).m_Navigator.LayoutRect.Width(),
                tailFraction, 0.01);
    EXPECT_NEAR(double(Page(0).m_graphs[0]->m_orders[0].m_ptMark.x() - Page(0).m_rcPlot.left) /
                    Page(0).m_rcPlot.Width(),
                markFraction, 0.01);
    // The price scale and the time axis keep their size.
    EXPECT_EQ(Page(0).m_rcPage.right - Page(0).m_rcPlot.right, scaleWidth);
    EXPECT_EQ(Page(0).m_rcPage.bottom - Page(0).m_rcPlot.bottom, axisHeight);
}

TEST_F(ChartLayout, MarksAndLabelsFollowTheirSettings)
{
    const CPaneScale* scale = OnePageScale();
    ASSERT_NE(scale, nullptr);
    CChartPage& page = Page(0);
    CGraph& graph = *page.m_graphs[0];
    const CPageLayout& l = page.m_layout;
    COrder& buy = graph.m_orders[0];
    // The newest bar's order stands on that bar at its price; its label,
    // beside it, turns left at the plot's right edge.
    EXPECT_EQ(buy.m_ptMark, QPoint(l.BarX(l.firstBar + l.shownBars - 1), scale->ValueToY(buy.m_dPrice)));
    EXPECT_TRUE(PtInRect(buy.m_rcMark, buy.m_ptMark.x(), buy.m_ptMark.y()));
    EXPECT_LT(buy.m_rcLabel.right, buy.m_rcMark.left);
    EXPECT_TRUE(Inside(Edges(buy.m_rcLabel.left, scale->pane.top, buy.m_rcLabel.right, scale->pane.top + 1),
                       scale->pane));
    // Earlier in the window the label stands right of the mark; a price
    // beyond the scale puts the mark on the pane's edge.
    buy.m_nTime = page.m_bars[size_t(l.firstBar + 10)].m_nStart;
    const double price = buy.m_dPrice;
    buy.m_dPrice = scale->maximum * 2;
    Layout(1200, 800);
    EXPECT_GT(buy.m_rcLabel.left, buy.m_rcMark.right - 1);
    EXPECT_EQ(buy.m_ptMark.y(), scale->pane.top);
    buy.m_dPrice = price;
    EXPECT_EQ(buy.m_rcLabel.Width(), m_metrics.TextWidth(OrderMarkText(buy)) + 8);
    // A label dragged away stands at its offset from the mark.
    buy.m_bDefaultLabel = 0;
    buy.m_ptLabelOffset = QPoint(-60, 25);
    Layout(1200, 800);
    EXPECT_EQ(buy.m_rcLabel.left, buy.m_ptMark.x() - 60);
    EXPECT_EQ(buy.m_rcLabel.top, buy.m_ptMark.y() + 25);

    struct Case {
        const char* what;
        uint8_t orders, labels, executed;
        QString status;
        uint8_t open;
        bool mark, label;
    };
    const Case cases[] = {
        {"active, labels on", 1, 1, 0, QStringLiteral("O"), 0, true, true},
        {"active, labels off", 1, 0, 0, QStringLiteral("O"), 0, true, false},
        {"active, labels off, opened", 1, 0, 0, QStringLiteral("O"), 1, true, true},
        {"orders off", 0, 1, 0, QStringLiteral("O"), 0, false, false},
        {"executed, not shown", 1, 1, 0, QStringLiteral("M"), 0, false, false},
        {"executed, shown", 0, 0, 1, QStringLiteral("M"), 1, true, true},
    };
    for (const Case& c : cases) {
        page.m_bShowOrders = c.orders;
        page.m_bShowOrderLabels = c.labels;
        page.m_bShowExecutedOrders = c.executed;
        buy.m_strStatus = c.status;
        buy.m_bOpen = c.open;
        Layout(1200, 800);
        EXPECT_EQ(!buy.m_rcMark.IsEmpty(), c.mark) << c.what;
        EXPECT_EQ(!buy.m_rcLabel.IsEmpty(), c.label) << c.what;
    }
    // Trades follow their own switch.
    page.m_bShowTrades = 0;
    Layout(1200, 800);
    EXPECT_TRUE(graph.m_trades[0].m_rcMark.IsEmpty());
}

TEST_F(ChartLayout, ScalesLabelsAndTheInspectorListComeFromTheModel)
{
    const CPaneScale* scale = OnePageScale();
    ASSERT_NE(scale, nullptr);
    CChartPage& page = Page(0);
    CGraph& graph = *page.m_graphs[0];
    const CPageLayout& l = page.m_layout;
    // The last close's label sits on the price scale at the close's row.
    const int y = scale->ValueToY(graph.m_bars.back().m_dClose);
    EXPECT_TRUE(PtInRect(graph.m_rcLabel, graph.m_rcLabel.left, y)) << Show(graph.m_rcLabel) << " " << y;
    EXPECT_EQ(graph.m_rcLabel.left, page.m_rcPlot.right + 1);
    // The value mapping is the pane's: its top row the maximum, its bottom row the minimum.
    EXPECT_EQ(scale->ValueToY(scale->maximum), scale->pane.top);
    EXPECT_EQ(scale->ValueToY(scale->minimum), scale->pane.bottom - 1);
    EXPECT_NEAR(scale->YToValue(scale->ValueToY(260.0)), 260.0, (scale->maximum - scale->minimum) / scale->pane.Height());
    // Each indicator is in its pane: prices on the price pane, RSI below, the volume in the row.
    for (const auto& indicator : graph.m_indicators) {
        switch (indicator->m_params.Placement) {
        case 0:
            // Its values below its caption strip.
            EXPECT_TRUE(Inside(indicator->m_rcLayout, l.indicatorPanes[0]));
            EXPECT_EQ(indicator->m_rcLayout.top, l.indicatorHeads[0].bottom);
            EXPECT_TRUE(Inside(l.CaptionOf(indicator.get()), l.indicatorHeads[0]));
            break;
        case 2:
            EXPECT_EQ(indicator->m_rcLayout, l.volumeRow);
            break;
        default:
            EXPECT_EQ(indicator->m_rcLayout, Edges(l.pricePane.left, l.priceHead.bottom, l.pricePane.right,
                                                   l.pricePane.bottom));
            break;
        }
    }
    // The inspector's period list has rectangles only while it is open.
    auto periodRects = [&] {
        int n = 0;
        for (const CElement& part : page.m_Inspector.Parts)
            n += part.Index >= 7 && !part.Rect.IsEmpty();
        return n;
    };
    EXPECT_EQ(periodRects(), 0);
    for (CElement& part : page.m_Inspector.Parts)
        if (part.Index == 6)
            part.Open = true;
    Layout(1200, 800);
    EXPECT_EQ(periodRects(), 11);
    EXPECT_FALSE(page.m_Inspector.m_bPeriodListScrolls);
    // A page too low for the list scrolls it.
    Layout(1200, 150);
    EXPECT_TRUE(page.m_Inspector.m_bPeriodListScrolls);
    EXPECT_EQ(periodRects(), page.m_Inspector.m_nPeriodRowsShown);
    EXPECT_LT(page.m_Inspector.m_nPeriodRowsShown, 11);
}

} // namespace
