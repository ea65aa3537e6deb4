// What the chart pane draws is what its hit tests find: the window paints
// a fixture page, then a point inside each drawn object (a candle, an
// indicator line and its label, legend entries, an order mark and its
// label, the navigator's handle, a toolbar button, the inspector, the
// order book, the bar scroll bar, a page tab) is tested where the layout
// put it.
#include "support/ChartTest.h"
#include "support/PageFixture.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/HitRecord.h"
#include "controls/ColorRef.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>

namespace {

class ChartPaneHits : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        m_window = std::make_unique<PaneWindow>(1200, 800);
        m_chart = m_window->chart;
        ASSERT_TRUE(m_chart->IsCreated());
        m_page = m_chart->AddNewPage();
        m_chart->AddNewPage();
        m_graph = FillFixturePage(*m_page, 200, 21);
        AddFixtureMarks(*m_page, *m_graph);
        m_page->m_Orderbook.SetVisible(true);
        m_chart->m_nCurrentPage = 0;
        m_chart->m_nPaneMode = 0;
        m_image = QImage(1200, 800, QImage::Format_RGB32);
        QPainter dc(&m_image);
        m_chart->m_rcClient = Edges(0, 0, 1200, 800);
        m_chart->Draw(dc);
    }
    void TearDown() override
    {
        m_window.reset();
        ChartTest::TearDown();
    }

    static QPoint Centre(const Edges& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    std::unique_ptr<PaneWindow> m_window;
    CChart* m_chart = nullptr;
    CChartPage* m_page = nullptr;
    CGraph* m_graph = nullptr;
    QImage m_image;
};

TEST_F(ChartPaneHits, APointOnEachDrawnObjectHitsThatObject)
{
    const CPageLayout& l = m_page->m_layout;
    CGraphIndicator* rsi = m_graph->m_indicators[3].get();
    ASSERT_EQ(rsi->m_params.Placement, 0);
    const CPaneScale* prices = l.ScaleOf(m_graph);
    const CPaneScale* rsiScale = l.ScaleOf(rsi);
    ASSERT_TRUE(prices && rsiScale);
    // A bar well right of the tools: its high is where its wick starts.
    const size_t bar = m_graph->m_bars.size() * 3 / 5;
    const QPoint candle(l.BarX(m_graph->m_bars[bar].m_nPageBar), prices->ValueToY(m_graph->m_bars[bar].m_dHigh));
    const QPoint rsiPoint(l.BarX(m_graph->m_bars[bar].m_nPageBar), rsiScale->ValueToY(rsi->m_output[0][bar]));
    const COrder& sell = m_graph->m_orders[1];
    const CElement* button = nullptr;
    for (const CElement& part : m_page->m_Toolbar.Parts)
        if (part.Code == kPartToolbarButton && part.Index == 3)
            button = &part;
    ASSERT_NE(button, nullptr);
    const CElement* decrement = nullptr;
    for (const CElement& part : m_page->m_Inspector.Parts)
        if (part.Code == kPartInspector && part.Index == 1)
            decrement = &part;
    ASSERT_NE(decrement, nullptr);
    const CElement* thumb = nullptr;
    for (const CElement& part : m_page->m_HScroll.Parts)
        if (part.Code == kPartScrollThumb)
            thumb = &part;
    ASSERT_NE(thumb, nullptr);

    struct Case {
        const char* what;
        QPoint point;
        int kind;
        int64_t index;
        const CGraph* graph;
        const CGraphIndicator* indicator;
        bool drawn;     // something other than the background is painted there
        Edges area = {};    // where to look for it: the object's rectangle, else around the point
    };
    const Case cases[] = {
        {"candle", candle, kHitPlot, -1, nullptr, nullptr, true},
        {"RSI line", rsiPoint, kHitPlot, -1, nullptr, nullptr, true},
        {"graph's last value", Centre(m_graph->m_rcLabel), kHitPriceScale, 0, m_graph, nullptr, true},
        {"RSI's last value", Centre(rsi->m_rcLabel), kHitPriceScale, 0, m_graph, rsi, true},
        {"legend entry", Centre(m_page->m_Legend.m_itemRects[0]), kHitLegendItem, 0, m_graph, nullptr, true},
        {"legend box", Centre(m_page->m_Legend.m_itemBoxRects[0]), kHitLegendItemBox, 0, m_graph, nullptr, true},
        {"indicator entry", Centre(m_page->m_Legend2.m_itemRects[3]), kHitLegend2Item, 3, m_graph, rsi, true,
         m_page->m_Legend2.m_itemRects[3]},
        {"sell order's mark", sell.m_ptMark, kHitOrderMark, sell.m_nOrderNo, m_graph, nullptr, true},
        {"sell order's label", Centre(sell.m_rcLabel), kHitOrderLabel, sell.m_nOrderNo, m_graph, nullptr, true},
        {"navigator's upper handle", Centre(m_page->m_Navigator.m_rcYMax), kHitYMax, -1, nullptr, nullptr, true},
        {"inside the navigator", Centre(m_page->m_Navigator.LayoutRect) + QPoint(-40, 0), kHitNavigator, -1,
         nullptr, nullptr, true, m_page->m_Navigator.LayoutRect},
        {"fourth toolbar button", Centre(button->Rect), kHitToolbar, 2, nullptr, nullptr, true},
        {"inspector's left arrow", Centre(decrement->Rect), kHitInspector, 1, nullptr, nullptr, true},
        {"order book", Centre(m_page->m_Orderbook.m_rcBook) - QPoint(20, 0), kHitOrderbook, 1, nullptr, nullptr,
         false},
        {"bar scroll thumb", Centre(thumb->Rect), kHitScrollThumb, 3, nullptr, nullptr, true},
        {"time axis", QPoint(candle.x(), l.timeAxis.bottom - 2), kHitTimeAxis, -1, nullptr, nullptr, false},
        {"current graph's title", Centre(m_page->m_rcLabel1), kHitLabel1, -1, m_graph, nullptr, true,
         m_page->m_rcLabel1},
    };
    const QRgb back = ColorFromRef(ChartPageBackground(m_page)).rgb() & 0xFFFFFF;
    for (const Case& c : cases) {
        // The window's own test hands the point to the page.
        const HitRecord window = m_chart->HitTest(c.point);
        EXPECT_EQ(window.Kind, kHitNone) << c.what;
        EXPECT_EQ(window.Page, m_page) << c.what;
        const HitRecord r = m_page->HitTest(c.point.x(), c.point.y());
        EXPECT_EQ(r.Kind, c.kind) << c.what << " at " << c.point.x() << "," << c.point.y();
        EXPECT_EQ(r.Index, c.index) << c.what;
        EXPECT_EQ(r.Page, m_page) << c.what;
        if (c.graph) {
            EXPECT_EQ(r.Graph, c.graph) << c.what;
        }
        EXPECT_EQ(r.Indicator, c.indicator) << c.what;
        if (c.drawn) {
            // Within a pixel of the point, or in the object's rectangle, ink.
            const Edges area = c.area.IsEmpty() ? Edges(c.point.x() - 1, c.point.y() - 1, c.point.x() + 2,
                                                         c.point.y() + 2)
                                                : c.area;
            bool ink = false;
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    ink |= (m_image.pixel(x, y) & 0xFFFFFF) != back;
            EXPECT_TRUE(ink) << c.what << " is not drawn";
        }
    }

    // The page selector's tabs are the window's: the second page's tab.
    const HitRecord tab = m_chart->HitTest(Centre(m_chart->m_PageSelector.m_tabRects[1]));
    EXPECT_EQ(tab.Kind, kHitSelectorTab);
    EXPECT_EQ(tab.Index, 1);
}

} // namespace
