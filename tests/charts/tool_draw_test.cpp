// The marks and tools drawn over a page: each keeps to its rectangle, a
// hidden one draws nothing, the toolbar shows its buttons' checked states,
// the order marks sit at their prices' rows, the order book draws its bids
// and asks as long as their quantities; and the pictures of all of them
// over a fixture page, on a light and on a dark background.
#include "support/ChartTest.h"
#include "support/LiveDataTest.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/ToolDraw.h"
#include "controls/ColorRef.h"
#include "session/OpenTables.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Opaque on purpose: with full alpha a premultiplied image gives the colour back unchanged, so a
// plain comparison tells untouched pixels from drawn ones.
constexpr QRgb kUntouched = 0xFFFF00FF;     // what no tool draws

// The rectangles a layout would give the fixture page (640 x 400).
const Edges kPage(0, 0, 640, 400);
// The plot is 460 x 330 and the book 80 x 330; pixel counts expected further down follow from
// these sizes.
const Edges kPlot(40, 30, 500, 360);
const Edges kBook(560, 30, 640, 360);

// A stand-in for the graphs the page painter draws, so that the tools are
// seen over something: the current graph's closes as a line.
void DrawCloses(QPainter& p, CChartPage& page)
{
    CGraph& graph = *page.m_graphs[0];
    const Edges& plot = page.m_rcPlot;
    p.fillRect(page.m_rcPage.Pixels(), ColorFromRef(ChartPageBackground(&page)));
    p.setPen(QPen(ColorFromRef(ChartShadeColor(&page, kAutomaticColour)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(plot.left, plot.top, plot.Width() - 1, plot.Height() - 1));
    QPolygonF line;
    const auto& bars = graph.m_bars;
    // Only bars from 200 on are drawn, spread so that bar 200 lands on the plot's left edge and
    // bar 299 on its last column: 40 + 99 / 99 * 459 = 499. This agrees with the range of 200 to
    // 300 that BuildPage gives the scroll bar.
    for (size_t i = 200; i < bars.size(); ++i)
        line << QPointF(plot.left + double(i - 200) / 99.0 * (plot.Width() - 1),
                        ToolPriceToY(page, &graph, bars[i].m_dClose, {}));
    p.setPen(QPen(ColorFromRef(graph.m_crEffective[0]), 1));
    p.drawPolyline(line);
}


// Each test gets a fresh chart whose first page BuildPage fills with rectangles set by hand, so
// the tools can be drawn without running the layout. Render paints over a blank image, and
// ChangedInside and ChangedOutside compare the result with kUntouched. Tests that need the real
// layout call LayoutPage or LayoutChart themselves.
class ToolDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }
    void SetUp() override
    {
        SetSystemColours(PinnedColours());
        // Registered before BuildPage, which binds its graphs to slot 0.
        SetSlotArray(&m_slots);
        m_page = m_chart.AddNewPage();
        m_page2 = m_chart.AddNewPage();
        m_page2->m_strCaption = QStringLiteral("Futures");
        m_chart.m_nCurrentPage = 0;
        BuildPage(*m_page, kAutomaticColour);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, which is destroyed after
        // TearDown, so it must be cleared here.
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }

    // Graphs with bars between 99.6 and 100.4, an indicator, own orders and
    // a trade, and every tool where a layout would put it.
    void BuildPage(CChartPage& page, COLORREF background)
    {
        page.m_crBackground = background;
        page.m_strCaption = QStringLiteral("Shares");
        page.m_rcPage = kPage;
        page.m_rcPlot = kPlot;
        // Row heights are worked out from this value (the book adds 1, the inspector 4), so it
        // must be set even where no layout runs.
        page.m_layout.fontHeight = QFontMetrics(QFont()).height();   // as a layout in the painter's font
        const char* codes[] = {"SBER", "GAZP", "LKOH"};
        const COLORREF colours[] = {RGB(30, 110, 220), RGB(230, 130, 20), RGB(20, 160, 150)};
        for (int g = 0; g < 3; ++g) {
            CLSecurity* s = m_slots.AddSecurity(0, QStringLiteral("TQBR"), QString::fromLatin1(codes[g]), 2, 5);
            CGraph* graph = AddLiveGraph(page, 0, s->GetKey());
            graph->m_strCaption = QString::fromLatin1(codes[g]);
            graph->m_crUp = colours[g];
            graph->m_nDecimals = 2;
            graph->m_dPriceStep = 0.05;
            // A range set by hand, so the rows of the prices do not wait for a pass that scales
            // the graph to its bars.
            graph->GetScaleRange()->m_dPriceMin = 99.6;
            graph->GetScaleRange()->m_dPriceMax = 100.4;
            for (int i = 0; i < 300; ++i) {
                CBar bar;
                bar.m_nStart = 1'700'000'000 + i * 60;
                // The two waves reach at most 0.22 + 0.08 = 0.30 from 100, and with the 0.03 added
                // to high and low the bars stay within 99.67 and 100.33, inside the scale. The
                // phase g keeps the three graphs apart, and no random source is involved, so the
                // pictures repeat.
                const double close = 100 + 0.22 * std::sin(i / 17.0 + g) + 0.08 * std::sin(i / 4.0);
                bar.m_dOpen = graph->m_bars.empty() ? close : graph->m_bars.back().m_dClose;
                bar.m_dClose = close;
                bar.m_dHigh = std::max(bar.m_dOpen, close) + 0.03;
                bar.m_dLow = std::min(bar.m_dOpen, close) - 0.03;
                bar.m_dVolume = 1000 + (i * 37) % 500;
                // The three graphs use the same starts, so index i is right for each of them
                // although only the first graph fills the page's bars.
                bar.m_nPageBar = i;
                graph->m_bars.push_back(bar);
                if (g == 0)
                    page.m_bars.push_back(CBar{bar.m_nStart, bar.m_nStart, bar.m_nStart});
            }
        }
        // The legend test needs one hidden graph, to see its box left without the graph's colour.
        page.m_graphs[2]->SetVisible(0);
        CGraph& current = *page.m_graphs[0];
        page.m_nCurrentGraph = 0;
        CGraphIndicator prototype;
        // Both copies come from one default prototype and differ only in the name given; the
        // legend test recolours the second to tell them apart.
        current.AddIndicatorCopy(prototype, QStringLiteral("MA 20"));
        current.AddIndicatorCopy(prototype, QStringLiteral("BB 20, 2"));
        page.m_bShowOrders = 1;
        page.m_bShowTrades = 1;
        page.m_bShowOrderLabels = 1;
        page.m_bShowTradeLabels = 1;
        // Row looks at m_graphs[0] and AddOrder at the graph's bars, so the marks come after the
        // graphs. The buy of 100 at 99.80 matches the own quantity in the book's level at 99.80
        // below.
        AddOrder(page, current, 101, false, 99.80, 100);
        AddOrder(page, current, 102, true, 100.30, 50);
        CTrade trade;
        trade.m_strKey = current.m_strKey;
        trade.m_bSell = 1;
        trade.m_dPrice = 100.15;
        trade.m_nTime = current.m_bars[285].m_nStart + 20;
        trade.m_nQuantity = 30;
        trade.m_nDecimals = 2;
        // The mark is 11 x 9 pixels just above the price's row, and the label starts at 420 - 60 =
        // 360. Both stay right of column 340, where ColumnsOf stops counting.
        const int x = kPlot.left + 380, y = Row(page, trade.m_dPrice);
        trade.m_rcMark = Edges(x - 5, y - 11, x + 6, y - 2);
        trade.m_rcLabel = Edges(x - 60, y - 30, x + 60, y - 14);
        current.m_trades.push_back(trade);
        // Called once the graphs and indicators are complete: DrawCloses and the legend test read
        // the m_crEffective colours. A test that changes a colour afterwards calls it again.
        page.UpdateGraphStyles();

        CChartToolbar& bar = page.m_Toolbar;
        for (CElement& part : bar.Parts)
            part.Shown = true;
        // Sixteen slots and two pixels more; the tests look for slot n at LayoutRect.left + n *
        // m_nButtonWidth, counted from 0.
        bar.Rect = bar.LayoutRect = Edges(44, 4, 44 + 16 * bar.m_nButtonWidth + 2, 4 + bar.m_nButtonHeight + 2);
        // Two checked buttons for the pictures; the tests that compare single buttons clear the
        // checks first.
        page.m_Toolbar.Parts[3].Checked = true;
        page.m_Toolbar.Parts[8].Checked = true;

        // Three entries of 16 pixels with 3 to spare above and below, so the legend runs from 34
        // to 88.
        LayOutLegend(page.m_Legend, Edges(44, 34, 184, 34 + 3 * 16 + 6), 3);
        // The depth boxes stand 3 pixels right of the legend, outside its LayoutRect, which is why
        // Tools widens the legend's area to take them in.
        for (const Edges& item : page.m_Legend.m_itemRects)
            page.m_Legend.m_outsideBoxRects.emplace_back(187, item.top, 217, item.bottom);
        // Only this graph is given a depth; the other two keep their default, and the legend test
        // relies on that when it compares the depth boxes.
        page.m_graphs[1]->m_nHistoryDepth = 5;
        LayOutLegend(page.m_Legend2, Edges(44, 96, 184, 96 + 2 * 16 + 6), 2);

        CNavigator& nav = page.m_Navigator;
        nav.Rect = nav.LayoutRect = Edges(296, 296, 496, 356);
        nav.m_nTailStartX = 430;
        nav.m_nTailEndX = 490;
        nav.m_rcYMax = Edges(491, 300, 495, 306);
        nav.m_rcYMin = Edges(491, 346, 495, 352);

        CInspector& ins = page.m_Inspector;
        ins.Rect = ins.LayoutRect = Edges(44, 262, 204, 356);
        // One row of three parts across the inside of the frame: 45 to 60, 60 to 188 and 188 to
        // 203. Part 6 in the middle is the one whose list the inspector test opens.
        const int row = page.m_layout.fontHeight + 4;
        ins.SetPartRect(kPartInspector, 1, Edges(45, 263, 60, 263 + row));
        ins.SetPartRect(kPartInspector, 6, Edges(60, 263, 188, 263 + row));
        ins.SetPartRect(kPartInspector, 2, Edges(188, 263, 203, 263 + row));

        COrderbook& book = page.m_Orderbook;
        book.SetVisible(true);
        book.m_rcBook = kBook;
        book.m_nRightWidth = kBook.Width();
        const struct {
            double price;
            int64_t quantity;
            int64_t own;
            bool sell;
        } levels[] = {{100.20, 40, 0, true}, {100.15, 120, 0, true}, {100.10, 60, 0, true}, {100.05, 25, 0, true},
                      {100.00, 80, 0, false}, {99.95, 200, 0, false}, {99.90, 30, 0, false}, {99.80, 150, 100, false}};
        for (const auto& level : levels)
            book.m_rows.m_items.push_back({level.price, level.quantity, level.own, uint8_t(level.sell)});

        page.m_HScroll.Rect = page.m_HScroll.LayoutRect = Edges(kPlot.left, kPlot.bottom + 2, kPlot.right, kPlot.bottom + 6);
        page.m_HScroll.RangeTotal = 300;
        page.m_HScroll.RangeStart = 200;
        page.m_HScroll.RangeEnd = 300;
        page.m_VScroll.SetVisible(false);

        CPageSelector& selector = m_chart.m_PageSelector;
        selector.Rect = selector.LayoutRect = Edges(0, 380, 260, 400);
        selector.m_tabRects.clear();
        // Two wide tabs and three narrow ones with gaps of 2: 2 to 72, 74 to 144, 146 to 166, 168
        // to 188 and 190 to 210, within the selector's width of 260.
        const int widths[] = {70, 70, 20, 20, 20};
        int left = 2;
        for (const int w : widths) {
            selector.m_tabRects.emplace_back(left, 382, left + w, 398);
            left += w + 2;
        }
    }

    // The pixel row of a price on the first graph's scale, rounded to the nearest. BuildPage
    // places the marks through it and the mark tests look for the lines through it, so both use
    // the same row. The page must already have its first graph.
    static int Row(CChartPage& page, double price)
    {
        return int(std::lround(ToolPriceToY(page, page.m_graphs[0].get(), price, {})));
    }

    void AddOrder(CChartPage& page, CGraph& graph, int64_t number, bool sell, double price, int64_t quantity)
    {
        COrder order;
        order.m_strKey = graph.m_strKey;
        order.m_nOrderNo = number;
        order.m_bSell = sell ? 1 : 0;
        order.m_dPrice = price;
        order.m_nQuantity = order.m_nBalance = quantity;
        order.m_nDecimals = 2;
        // Order 101 falls on bar 270 and 102 on bar 290. With 300 bars, a number ending in 3 or
        // more would index past the end.
        order.m_nTime = graph.m_bars[250 + size_t(number % 10) * 20].m_nStart + 5;
        const int y = Row(page, price);
        // Marks and labels hang on the plot's right edge: the label spans 360 to 484 and the mark
        // 486 to 500, which leaves the columns before 340 to the line alone.
        order.m_rcMark = Edges(kPlot.right - 14, y - 6, kPlot.right, y + 7);
        order.m_rcLabel = Edges(kPlot.right - 140, y - 8, kPlot.right - 16, y + 8);
        graph.AddOrderMark(order);
    }

    // The old rectangles are cleared first, so a second call replaces the entries instead of
    // adding to them. Entry i starts at r.top + 3 + 16 * i, for example 34 + 3 + 32 = 69 for the
    // third, with a 12 x 12 box at its left.
    static void LayOutLegend(CLegend& legend, const Edges& r, int entries)
    {
        legend.Rect = legend.LayoutRect = r;
        legend.m_itemRects.clear();
        legend.m_itemBoxRects.clear();
        for (int i = 0; i < entries; ++i) {
            const int top = r.top + 3 + 16 * i;
            legend.m_itemBoxRects.emplace_back(r.left + 3, top + 2, r.left + 15, top + 14);
            legend.m_itemRects.emplace_back(r.left + 18, top, r.right - 3, top + 16);
        }
    }

    // Returned by value, so the printing test can change its copy without touching the other
    // renders.
    ToolDrawContext Context() { return ToolDrawContext{&m_chart, nullptr, false, {}}; }

    static QImage Blank()
    {
        QImage image(kPage.Width(), kPage.Height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(kUntouched);
        return image;
    }

    QImage Render(const std::function<void(QPainter&)>& draw)
    {
        QImage image = Blank();
        QPainter p(&image);
        draw(p);
        // The painter must let go of the image before it is returned; its destructor would run
        // only after the return value has been formed.
        p.end();
        return image;
    }

    // The pixels outside `inside` that are no longer untouched, and those
    // inside that are.
    static int ChangedOutside(const QImage& image, const Edges& inside)
    {
        // An empty rectangle contains no pixel, so passing Edges() counts every changed pixel of
        // the image.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kUntouched && !inside.Pixels().contains(x, y))
                    ++count;
        return count;
    }
    static int ChangedInside(const QImage& image, const Edges& inside)
    {
        // There is no clipping here: the rectangle must lie within the image, as QImage::pixel
        // gives no usable value outside it.
        int count = 0;
        for (int y = inside.top; y < inside.bottom; ++y)
            for (int x = inside.left; x < inside.right; ++x)
                if (image.pixel(x, y) != kUntouched)
                    ++count;
        return count;
    }

    // One tool with the calls a test needs, so that a loop can treat tools of different types
    // alike. The area is a function and not a stored value, because a rectangle copied when the
    // list is made could be out of date by the time it is compared.
    struct Tool {
        const char* name;
        std::function<void(QPainter&)> draw;
        std::function<Edges()> area;    // read after drawing
        std::function<void(bool)> show;
    };
    std::vector<Tool> Tools()
    {
        CChartPage& page = *m_page;
        // ctx is a local and is captured by value; page and the tools are objects that live as
        // long as the fixture. The list may therefore outlive this call, but not the fixture.
        const ToolDrawContext ctx = Context();
        auto showTool = [](CChartTool& tool) { return [&tool](bool on) { tool.SetVisible(on); }; };
        return {
            {"toolbar", [&page](QPainter& p) { DrawToolbar(p, page, page.m_Toolbar); },
             [&page] { return page.m_Toolbar.LayoutRect; }, showTool(page.m_Toolbar)},
            {"legend", [&page, ctx](QPainter& p) { DrawLegend(p, page, page.m_Legend, ctx); },
             [&page] {   // with its depth boxes beside it
                 const Edges& r = page.m_Legend.LayoutRect;
                 return Edges(r.left, r.top, page.m_Legend.m_outsideBoxRects.front().right, r.bottom);
             },
             showTool(page.m_Legend)},
            {"second legend", [&page, ctx](QPainter& p) { DrawLegend(p, page, page.m_Legend2, ctx); },
             [&page] { return page.m_Legend2.LayoutRect; }, showTool(page.m_Legend2)},
            {"navigator", [&page, ctx](QPainter& p) { DrawNavigator(p, page, page.m_Navigator, ctx); },
             [&page] { return page.m_Navigator.LayoutRect; }, showTool(page.m_Navigator)},
            {"inspector", [&page, ctx](QPainter& p) { DrawInspector(p, page, page.m_Inspector, ctx); },
             [&page] { return page.m_Inspector.LayoutRect; }, showTool(page.m_Inspector)},
            {"order book", [&page, ctx](QPainter& p) { DrawOrderbook(p, page, ctx); },
             [&page] { return page.m_Orderbook.m_rcBook; }, showTool(page.m_Orderbook)},
            {"scroll bar", [this, &page](QPainter& p) { CChart::DrawScrollZone(&m_chart, p, &page.m_HScroll); },
             [&page] { return page.m_HScroll.LayoutRect; }, showTool(page.m_HScroll)},
            {"page selector", [this, ctx](QPainter& p) { DrawPageSelector(p, m_chart, ctx); },
             [this] { return m_chart.m_PageSelector.LayoutRect; }, showTool(m_chart.m_PageSelector)},
        };
    }

    // The page with its tools and the chart's page selector, saved twice the
    // size so that a person sees the pixels.
    QImage Picture(const QString& name)
    {
        QImage image(kPage.Width(), kPage.Height(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // QImage leaves a new image uninitialised, so the page fill in DrawCloses has to come
        // before the tools.
        DrawCloses(p, *m_page);
        DrawPageTools(p, *m_page, Context());
        DrawPageSelector(p, m_chart, Context());
        p.end();
        // Only the saved copy is enlarged, without smoothing; the image returned keeps the page's
        // coordinates for the pixel checks of the tests.
        const QImage big = image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString path = ChartScreenshotPath(name);
        // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void.
        EXPECT_TRUE(big.save(path)) << path.toStdString();
        return image;
    }

    // Members are destroyed in reverse order, so the slots, declared first, outlive the chart.
    LiveSlots m_slots;
    CChart m_chart;
    CChartPage* m_page = nullptr;
    CChartPage* m_page2 = nullptr;
};

TEST_F(ToolDraw, EachToolDrawsInsideItsRectangleAndOnlyThere)
{
    for (const Tool& tool : Tools()) {
        const QImage image = Render(tool.draw);
        const Edges area = tool.area();
        // A quarter of the area is a floor that a stray line cannot reach: the navigator's 200 x
        // 60 has to show more than 3000 drawn pixels.
        EXPECT_GT(ChangedInside(image, area), area.Width() * area.Height() / 4) << tool.name;
        EXPECT_EQ(ChangedOutside(image, area), 0) << tool.name;
    }
}

TEST_F(ToolDraw, AHiddenToolDrawsNothing)
{
    for (const Tool& tool : Tools()) {
        if (std::string(tool.name) == "scroll bar")
            continue;   // the chart's scroll-bar painter draws whatever it is given
        // Nothing shows the tool again, so after the loop the scroll bar is the only one of the
        // list still to be hidden.
        tool.show(false);
        const QImage image = Render(tool.draw);
        EXPECT_EQ(ChangedOutside(image, Edges()), 0) << tool.name;
    }
    // Hidden tools leave the whole page's tools out, marks aside.
    m_page->m_bShowOrders = m_page->m_bShowTrades = 0;
    m_page->m_HScroll.SetVisible(false);
    const QImage all = Render([this](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
    EXPECT_EQ(ChangedOutside(all, Edges()), 0);
}

TEST_F(ToolDraw, TheToolbarShowsTheCheckedStateOfEachOfItsSixteenButtons)
{
    CChartToolbar& bar = m_page->m_Toolbar;
    // BuildPage checked two parts; the reference picture needs them all unchecked.
    for (CElement& part : bar.Parts)
        part.Checked = false;
    const QImage none = Render([&](QPainter& p) { DrawToolbar(p, *m_page, bar); });
    const int w = bar.m_nButtonWidth;
    int buttons = 0;
    for (size_t i = 0; i < bar.Parts.size(); ++i) {
        // Parts holds more than buttons, the border for one, so the slot is counted apart from the
        // part's index.
        if (bar.Parts[i].Code != kPartToolbarButton)
            continue;
        const int slot = buttons++;
        // One button at a time, set back at once, so the difference from the reference picture
        // belongs to this button alone.
        bar.Parts[i].Checked = true;
        const QImage checked = Render([&](QPainter& p) { DrawToolbar(p, *m_page, bar); });
        bar.Parts[i].Checked = false;
        // What changed lies in that button's slot, and something did.
        const Edges slotRect(bar.LayoutRect.left + slot * w, bar.LayoutRect.top, bar.LayoutRect.left + (slot + 1) * w,
                             bar.LayoutRect.bottom);
        int inside = 0, outside = 0;
        for (int y = 0; y < none.height(); ++y)
            for (int x = 0; x < none.width(); ++x)
                if (none.pixel(x, y) != checked.pixel(x, y))
                    ++(slotRect.Pixels().contains(x, y) ? inside : outside);
        // More pixels must change than two rows across the button's inside hold, so a thin
        // underline would not pass.
        EXPECT_GT(inside, 2 * (w - 2)) << "button " << slot + 1;
        EXPECT_EQ(outside, 0) << "button " << slot + 1;
    }
    EXPECT_EQ(buttons, CChartToolbar::kButtonCount);
}

TEST_F(ToolDraw, TheButtonsNotShownLeaveNoGapAndNoPicture)
{
    CChartToolbar& bar = m_page->m_Toolbar;
    const QImage all = Render([&](QPainter& p) { DrawToolbar(p, *m_page, bar); });
    // Parts 0 to 10 stay as they are; the test expects ten buttons among them, filling slots 0 to
    // 9.
    for (size_t i = 11; i < bar.Parts.size(); ++i)
        bar.Parts[i].Shown = false;     // the order and trade buttons
    const QImage ten = Render([&](QPainter& p) { DrawToolbar(p, *m_page, bar); });
    const int w = bar.m_nButtonWidth;
    const Edges firstTen(bar.LayoutRect.left, bar.LayoutRect.top, bar.LayoutRect.left + 10 * w, bar.LayoutRect.bottom);
    // Starts at the eleventh slot and leaves out one pixel at the top, right and bottom for the
    // bar's edge, so that a single colour can be expected throughout.
    Edges rest(firstTen.right, bar.LayoutRect.top + 1, bar.LayoutRect.right - 1, bar.LayoutRect.bottom - 1);
    EXPECT_EQ(ten.copy(firstTen.Pixels()), all.copy(firstTen.Pixels()));
    // Past the tenth slot only the bar's face is left.
    const QRgb face = ten.pixel(rest.left + 1, rest.top + 1);
    // ASSERT ends the test at the first differing pixel; EXPECT would report each one.
    for (int y = rest.top; y < rest.bottom; ++y)
        for (int x = rest.left; x < rest.right; ++x)
            ASSERT_EQ(ten.pixel(x, y), face) << x << "," << y;
    // Shows that something was drawn here with the buttons on, without which the blank area would
    // prove nothing.
    EXPECT_NE(all.copy(rest.Pixels()), ten.copy(rest.Pixels()));
}

TEST_F(ToolDraw, EachButtonShowsItsOwnPictureOfTheStrip)
{
    CChartToolbar& bar = m_page->m_Toolbar;
    for (CElement& part : bar.Parts)
        part.Checked = false;
    const QImage image = Render([&](QPainter& p) { DrawToolbar(p, *m_page, bar); });
    const QImage strip = bar.m_bitmap.convertToFormat(QImage::Format_RGB32);
    // Seventeen square cells. The test ends here if that is not so, since the cell size and the x
    // offsets below are taken from the height.
    ASSERT_EQ(strip.width(), 17 * strip.height());
    const int size = strip.height();
    // The corner pixel is taken as the strip's background; pixels equal to it are skipped, because
    // no picture is expected there.
    const QRgb key = strip.pixel(0, 0);
    // The buttons in order, from the bar's left edge; the picture of the
    // button with index i is the strip's i-th (the 0th is the bar's mark).
    int slot = 0;
    for (const CElement& part : bar.Parts) {
        if (part.Code != kPartToolbarButton)
            continue;
        // Two counters are at work: slot says where the button stands on the bar, part.Index which
        // cell of the strip it shows. With cells of, say, 16 pixels, index 3 would be read from x
        // = 48 on.
        const int left = bar.LayoutRect.left + slot++ * bar.m_nButtonWidth;
        const int top = bar.LayoutRect.top + (bar.LayoutRect.Height() - size) / 2;
        int inked = 0, wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb want = strip.pixel(part.Index * size + x, y);
                if (want == key)
                    continue;
                ++inked;
                wrong += (image.pixel(left + x, top + y) & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        // Without this a cell of nothing but background would pass with no pixel compared.
        EXPECT_GT(inked, 10) << part.Name.toStdString();
        EXPECT_EQ(wrong, 0) << part.Name.toStdString();
    }
}

TEST_F(ToolDraw, PrintingLeavesOutTheToolbarAndTheToolsHiddenWhenPrinting)
{
    ToolDrawContext printing = Context();
    printing.printing = true;
    m_page->m_Legend.HideWhenPrinting = true;
    const QImage paper = Render([&](QPainter& p) { DrawPageTools(p, *m_page, printing); });
    const QImage screen = Render([&](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
    EXPECT_EQ(ChangedInside(paper, m_page->m_Toolbar.LayoutRect), 0);
    EXPECT_GT(ChangedInside(screen, m_page->m_Toolbar.LayoutRect), 0);
    // The legend's frame is gone from the paper; the navigator stays.
    const Edges& legend = m_page->m_Legend.LayoutRect;
    // Only the top row of the frame is looked at, as the orders are still switched on and their
    // lines may cross the legend's area.
    EXPECT_EQ(ChangedInside(paper, Edges(legend.left, legend.top, legend.right, legend.top + 1)), 0);
    // Compared pixel for pixel, so printing may not change the navigator's colours either.
    EXPECT_EQ(paper.copy(m_page->m_Navigator.LayoutRect.Pixels()), screen.copy(m_page->m_Navigator.LayoutRect.Pixels()));
}

TEST_F(ToolDraw, ASelectedToolOffersItsGripsWhereTheHitTestFindsThem)
{
    m_page->m_bShowOrders = m_page->m_bShowTrades = 0;
    // The return type is spelled out because the lambda would otherwise return a copy, and
    // selecting a copy would not reach the tool. If no part has the code, the exception makes
    // gtest fail the test.
    auto border = [](CChartTool& tool, int code) -> CElement& {
        for (CElement& part : tool.Parts)
            if (part.Code == code)
                return part;
        throw std::logic_error("no border");
    };
    const struct {
        const char* name;
        CChartTool* tool;
        int code;
        int grips;
    } tools[] = {{"navigator", &m_page->m_Navigator, kPartNavigatorBorder, 8},
                 {"toolbar", &m_page->m_Toolbar, kPartToolbarBorder, 1},
                 {"inspector", &m_page->m_Inspector, kPartInspectorBorder, 1}};
    for (const auto& t : tools) {
        // Both pictures are taken anew for each tool and the selection is undone after the second,
        // so the difference comes from this tool alone.
        const QImage before = Render([&](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
        border(*t.tool, t.code).Selected = true;
        const QImage after = Render([&](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
        border(*t.tool, t.code).Selected = false;
        // Every changed pixel lies in a 5 x 5 grip, the left-middle one first.
        const Edges& r = t.tool->LayoutRect;
        const int mx = r.left + r.Width() / 2, my = r.top + r.Height() / 2;
        // Only the first t.grips points are used: one means the left-middle alone, eight add the
        // other edges and the corners. For the navigator the first point is (296, 326), so its
        // grip covers columns 294 to 298 and rows 324 to 328, partly outside the tool.
        const QPoint points[] = {{r.left, my}, {r.right, my}, {mx, r.top}, {mx, r.bottom},
                                 {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
        std::vector<QRect> grips;
        for (int i = 0; i < t.grips; ++i)
            grips.push_back(QRect(points[i].x() - 2, points[i].y() - 2, 5, 5));
        int inGrips = 0, elsewhere = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    ++(std::any_of(grips.begin(), grips.end(), [&](const QRect& g) { return g.contains(x, y); })
                           ? inGrips
                           : elsewhere);
        // This asks for 9 of the 25 pixels of each grip on average, 72 in all for the navigator; a
        // pixel that already had the grip's colour does not count as changed.
        EXPECT_GE(inGrips, t.grips * 9) << t.name;
        EXPECT_EQ(elsewhere, 0) << t.name;
    }
}

TEST_F(ToolDraw, TheActiveToolIsFramedInTheTextColourAndOnlyItsFrameChanges)
{
    m_page->m_bShowOrders = m_page->m_bShowTrades = 0;
    // The alpha byte is masked off here and in the comparison, so only the colour counts.
    const QRgb ink = ColorFromRef(ChartContrastColor(m_page, kAutomaticColour)).rgb() & 0xFFFFFF;
    // The order book is framed along its left edge only, hence a frame one pixel wide.
    const struct {
        const char* name;
        CChartTool* tool;
        Edges frame;
    } tools[] = {{"legend", &m_page->m_Legend, m_page->m_Legend.LayoutRect},
                 {"navigator", &m_page->m_Navigator, m_page->m_Navigator.LayoutRect},
                 {"inspector", &m_page->m_Inspector, m_page->m_Inspector.LayoutRect},
                 {"order book", &m_page->m_Orderbook, Edges(kBook.left, kBook.top, kBook.left + 1, kBook.bottom)}};
    for (const auto& t : tools) {
        const QImage idle = Render([&](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
        t.tool->Active = true;
        const QImage active = Render([&](QPainter& p) { DrawPageTools(p, *m_page, Context()); });
        t.tool->Active = false;
        // Deflating the book's one-pixel column leaves nothing, so an empty inner rectangle means
        // that the whole frame counts as the ring. The legend's 140 x 54 leaves 138 x 52.
        Edges inner = t.frame;
        inner.Deflate(1, 1);
        int onFrame = 0, elsewhere = 0;
        for (int y = 0; y < idle.height(); ++y)
            for (int x = 0; x < idle.width(); ++x) {
                if (idle.pixel(x, y) == active.pixel(x, y))
                    continue;
                const bool ring =
                    t.frame.Pixels().contains(x, y) && (inner.IsEmpty() || !inner.Pixels().contains(x, y));
                ++(ring ? onFrame : elsewhere);
                if (ring) {
                    EXPECT_EQ(active.pixel(x, y) & 0xFFFFFF, ink) << t.name << " " << x << "," << y;
                }
            }
        // For the book this asks for all 330 pixels of its column. For a full ring it is a low
        // bound, because pixels that already had the ink colour are not counted.
        EXPECT_GE(onFrame, t.frame.Height()) << t.name;
        EXPECT_EQ(elsewhere, 0) << t.name;
    }
}

// The columns of the plot left of the marks' tags and labels in that row
// that carry the colour.
int ColumnsOf(const QImage& image, int y, QRgb colour)
{
    // The limit is 500 - 160 = 340, 20 pixels before the first label, so 300 columns are looked
    // at.
    int count = 0;
    for (int x = kPlot.left; x < kPlot.right - 160; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
            ++count;
    return count;
}

TEST_F(ToolDraw, OrderMarksSitAtTheRowsOfTheirPrices)
{
    CGraph& graph = *m_page->m_graphs[0];
    // The expected green and red are derived from the page's background, so they stay right if the
    // background of the fixture changes.
    const COLORREF back = ChartPageBackground(m_page);
    const QImage image = Render([&](QPainter& p) { DrawOrderMarks(p, *m_page, graph, Context()); });
    const struct {
        double price;
        COLORREF colour;
    } orders[] = {{99.80, ContrastGreen(back)}, {100.30, ContrastRed(back)}};
    for (const auto& order : orders) {
        // Dashes leave gaps, so more than (460 - 160) / 3 = 100 of the 300 columns is enough on
        // the row itself. Three rows above and below none may have the colour, which catches a
        // line at the wrong price.
        const int y = Row(*m_page, order.price);
        const QRgb colour = ColorFromRef(order.colour).rgb();
        // A dashed line across the plot, on the price's row and not beside it.
        EXPECT_GT(ColumnsOf(image, y, colour), (kPlot.Width() - 160) / 3) << order.price;
        EXPECT_EQ(ColumnsOf(image, y - 3, colour), 0) << order.price;
        EXPECT_EQ(ColumnsOf(image, y + 3, colour), 0) << order.price;
    }
    // The trade's triangle fills its mark.
    const Edges& mark = graph.m_trades[0].m_rcMark;
    // Column 5 of the mark's 11 and three rows down, a point inside the triangle. The trade is a
    // sale, hence the red.
    const QPoint centre(mark.left + mark.Width() / 2, mark.top + 3);
    EXPECT_EQ(image.pixel(centre) & 0xFFFFFF, ColorFromRef(ContrastRed(back)).rgb() & 0xFFFFFF);
}

TEST_F(ToolDraw, OrderMarksFollowThePagesSwitchesForEachState)
{
    CGraph& graph = *m_page->m_graphs[0];
    const int y = Row(*m_page, 99.80);
    const QRgb buy = ColorFromRef(ContrastGreen(ChartPageBackground(m_page))).rgb();
    // Each status answers to its own switch: "O" to showOrders, "M" to showExecuted and "W" to
    // showRemoved. Each is tried once with only that switch on, and once with it off while another
    // is on, so two switches mixed up would fail.
    const struct {
        const char* status;
        uint8_t showOrders, showExecuted, showRemoved;
        bool drawn;
    } cases[] = {
        {"O", 1, 0, 0, true},  {"O", 0, 1, 1, false}, {"M", 1, 0, 0, false}, {"M", 0, 1, 0, true},
        {"W", 1, 1, 0, false}, {"W", 0, 0, 1, true},
    };
    // Keeps just the buy at 99.80; with the trades switched off as well, nothing but its line can
    // mark row y.
    graph.m_orders.resize(1);
    m_page->m_bShowTrades = 0;
    for (const auto& c : cases) {
        graph.m_orders[0].m_strStatus = QString::fromLatin1(c.status);
        m_page->m_bShowOrders = c.showOrders;
        m_page->m_bShowExecutedOrders = c.showExecuted;
        m_page->m_bShowRemovedOrders = c.showRemoved;
        const QImage image = Render([&](QPainter& p) { DrawOrderMarks(p, *m_page, graph, Context()); });
        // Done orders are drawn faded: any drawn line shows on the row.
        EXPECT_EQ(ChangedInside(image, Edges(kPlot.left, y, kPlot.right - 160, y + 1)) > 0, c.drawn)
            << c.status << int(c.showOrders) << int(c.showExecuted) << int(c.showRemoved);
        (void)buy;
    }
}

TEST_F(ToolDraw, TheOrderBookDrawsBidsAndAsksAsLongAsTheirQuantities)
{
    const COLORREF back = ChartPageBackground(m_page);
    // A bar is expected in a blend of the background and the side's colour; the unblended colour
    // is kept for own quantities.
    const QRgb bid = ColorFromRef(ChartBlendColor(back, ContrastGreen(back), 45, 100)).rgb() & 0xFFFFFF;
    const QRgb ask = ColorFromRef(ChartBlendColor(back, ContrastRed(back), 45, 100)).rgb() & 0xFFFFFF;
    const int rowHeight = m_page->m_layout.fontHeight + 1;
    const int full = kBook.Width() - 2;   // the largest quantity's bar (200)
    // The rows from the top (asks, then bids), and again scrolled by two.
    const struct {
        int firstRow;
        int line;           // the row on screen
        QRgb colour;
        int64_t quantity;
    } cases[] = {{0, 0, ask, 40}, {0, 1, ask, 120}, {0, 3, ask, 25}, {0, 4, bid, 80}, {0, 5, bid, 200},
                 {0, 7, bid, 150}, {2, 0, ask, 60}, {2, 3, bid, 200}};
    for (const auto& c : cases) {
        m_page->m_Orderbook.m_nFirstRow = c.firstRow;
        const QImage image = Render([&](QPainter& p) { DrawOrderbook(p, *m_page, Context()); });
        // The bar's length from the book's right edge, along the row's top
        // line, above its digits.
        const int y = kBook.top + 1 + c.line * rowHeight;
        // The own part of a quantity shows in the side's full colour.
        const QRgb own = ColorFromRef(c.colour == bid ? ContrastGreen(back) : ContrastRed(back)).rgb() & 0xFFFFFF;
        int same = 0, other = 0;
        for (int x = kBook.left; x < kBook.right; ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            // Both parts of a split quantity count towards one bar. The 150 at 99.80 includes 100
            // of its own and should measure 150 / 200 * 78 = 58.5, rounded to 59, give or take one
            // pixel.
            same += pixel == c.colour || pixel == own;
            other += pixel == (c.colour == bid ? ask : bid);
        }
        const int expected = int(std::lround(double(c.quantity) / 200.0 * full));
        EXPECT_NEAR(same, expected, 1) << c.firstRow << "/" << c.line;
        EXPECT_EQ(other, 0) << c.firstRow << "/" << c.line;
    }
}

TEST_F(ToolDraw, TheOrderBookRowsComeFromTheSlotsBookOfTheCurrentGraph)
{
    CGraph& graph = *m_page->m_graphs[0];
    CRequestSocket& slot = m_slots.Slot(0);
    // The key is cut after four characters, the length of the board "TQBR", to give the replica
    // its board and code separately.
    CTableBase* book =
        slot.CreateOrderbookReplica(CParams(graph.m_strKey, graph.m_strKey.left(4), graph.m_strKey.mid(4)));
    const struct {
        const char* side;
        int32_t price;
        int64_t quantity;
    } quotes[] = {{"S", 10010, 7}, {"B", 10000, 12}, {"B", 9995, 900}};
    for (const auto& q : quotes) {
        // The row is handed over to the replica; the test does not delete it.
        auto* row = new CLQuotation();
        row->BUYSELL = QString::fromLatin1(q.side);
        row->PRICE = q.price;
        row->QUANTITY = q.quantity;
        book->AddTail(row);
    }
    ASSERT_EQ(RefreshOrderbookRows(*m_page), 3);
    // A reference, so after the second refresh below it shows the emptied list and not a copy of
    // the old one.
    const auto& rows = m_page->m_Orderbook.m_rows.m_items;
    // The quotes carry prices as integers in units of the two decimals, so 10010 becomes 100.10
    // here. The map checked below is keyed by the integer instead.
    EXPECT_DOUBLE_EQ(rows[0].m_dPrice, 100.10);
    EXPECT_EQ(rows[0].m_bSell, 1);
    EXPECT_EQ(rows[1].m_bSell, 0);
    EXPECT_EQ(rows[2].m_nQuantity, 900);
    EXPECT_EQ(graph.m_nMaxBookQuantity, 900);
    // The map holds the addresses of the entries themselves, so they are good only until the list
    // is refilled or grows.
    EXPECT_EQ(m_page->m_Orderbook.m_rows.m_map.value(9995), &rows[2]);
    // Hidden, or for a graph without a book: no rows.
    m_page->m_Orderbook.SetVisible(false);
    EXPECT_EQ(RefreshOrderbookRows(*m_page), 0);
    EXPECT_TRUE(rows.empty());
}

TEST_F(ToolDraw, LegendBoxesShowTheColoursOfTheirGraphsAndIndicators)
{
    CGraph& current = *m_page->m_graphs[0];
    // A colour of its own shows that the second legend's entry 1 reads indicator 1. The styles are
    // updated before drawing so that the effective colour takes it up.
    current.m_indicators[1]->m_crUp = RGB(200, 40, 160);
    m_page->UpdateGraphStyles();
    const QImage image = Render([&](QPainter& p) {
        DrawLegend(p, *m_page, m_page->m_Legend, Context());
        DrawLegend(p, *m_page, m_page->m_Legend2, Context());
    });
    // Off the box's diagonal, which crosses out a hidden entry.
    auto boxColour = [&](const CLegend& legend, int i) {
        const Edges& box = legend.m_itemBoxRects[size_t(i)];
        return image.pixel(box.left + 3, box.bottom - 4) & 0xFFFFFF;
    };
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(boxColour(m_page->m_Legend, i), ColorFromRef(m_page->m_graphs[size_t(i)]->m_crEffective[0]).rgb() & 0xFFFFFF)
            << i;
    // The hidden third graph's box is empty but crossed.
    EXPECT_NE(boxColour(m_page->m_Legend, 2), ColorFromRef(m_page->m_graphs[2]->m_crEffective[0]).rgb() & 0xFFFFFF);
    EXPECT_EQ(boxColour(m_page->m_Legend2, 1), ColorFromRef(current.m_indicators[1]->m_crEffective[0]).rgb() & 0xFFFFFF);
    // Each depth box writes its graph's depth: "0" and "5" differ, two
    // graphs of depth 0 do not.
    const auto& depth = m_page->m_Legend.m_outsideBoxRects;
    auto inside = [&](const Edges& r) { return image.copy(r.Pixels()); };
    // Makes sure the first box is really drawn, since two boxes left blank would also compare
    // equal.
    EXPECT_GT(ChangedInside(image, depth[0]), depth[0].Width() * depth[0].Height() / 2);
    EXPECT_NE(inside(depth[0]), inside(depth[1]));
    EXPECT_EQ(inside(depth[0]), inside(depth[2]));
}

TEST_F(ToolDraw, TheInspectorDrawsItsLaidOutPartsAndItsOpenPeriodList)
{
    CInspector& ins = m_page->m_Inspector;
    auto part = [&ins](int index) -> CElement& {
        for (CElement& e : ins.Parts)
            if (e.Code == kPartInspector && e.Index == index)
                return e;
        throw std::logic_error("no part");
    };
    const ChartMetrics metrics = ChartMetrics::FromFont(QFont());
    for (const bool open : {false, true}) {
        part(6).Open = open;
        // Runs after Open is set, because the rows of the list get their rectangles from the
        // layout; with the list closed they are expected to be empty. The rectangles BuildPage
        // gave the parts no longer matter here.
        LayoutPage(*m_page, metrics);
        const QImage image = Render([&](QPainter& p) { DrawInspector(p, *m_page, ins, Context()); });
        int rows = 0;
        // Grows to enclose each part that has a rectangle, so with the list open it reaches below
        // the tool itself.
        Edges drawn = ins.LayoutRect;
        for (const CElement& e : ins.Parts) {
            if (e.Code != kPartInspector || e.Rect.IsEmpty())
                continue;
            EXPECT_GT(ChangedInside(image, e.Rect), e.Rect.Width() * e.Rect.Height() / 2) << e.Index;
            drawn = Edges(std::min(drawn.left, e.Rect.left), std::min(drawn.top, e.Rect.top),
                          std::max(drawn.right, e.Rect.right), std::max(drawn.bottom, e.Rect.bottom));
            // Parts with index 7 and up are the rows of the list; the comparison adds 1 or 0.
            rows += e.Index >= 7;
        }
        // Closed, only the tool; open, the list below it and its frame.
        EXPECT_EQ(rows, open ? ins.m_nPeriodRowsShown : 0);
        // One pixel more above and below, for the frame of the list.
        drawn.Inflate(0, 1);
        EXPECT_EQ(ChangedOutside(image, drawn), 0) << open;
        if (open) {
            // The equality above would also hold with zero on both sides, so an open list must
            // show at least one row.
            EXPECT_GT(rows, 0);
            EXPECT_GT(ChangedInside(image, Edges(ins.LayoutRect.left, ins.LayoutRect.bottom + 1, ins.LayoutRect.right,
                                                 drawn.bottom)), 0);
        }
    }
}

TEST_F(ToolDraw, PicturesOfEveryToolOverAPageLightAndDark)
{
    struct Look {
        const char* name;
        COLORREF background;
    } looks[] = {{"page_tools_light", kAutomaticColour}, {"page_tools_dark", RGB(30, 32, 38)}};
    for (const Look& look : looks) {
        m_page->m_crBackground = look.background;
        // The page keeps the automatic colour for the light look, while the chart is given plain
        // white in its place.
        m_chart.m_crBackground = look.background == kAutomaticColour ? RGB(255, 255, 255) : look.background;
        m_page->UpdateGraphStyles();
        const QImage image = Picture(QString::fromLatin1(look.name));
        const Edges legendItem = m_page->m_Legend.m_itemRects[1];
        // The toolbar close up, the second button under the mouse.
        m_page->m_Toolbar.HotPart = 1;
        QImage bar(m_page->m_Toolbar.LayoutRect.Width() + 8, m_page->m_Toolbar.LayoutRect.Height() + 8,
                   QImage::Format_ARGB32_Premultiplied);
        bar.fill(ColorFromRef(ChartPageBackground(m_page)));
        QPainter b(&bar);
        // Moves the toolbar's corner from (44, 4) to (4, 4), which leaves a margin of 4 pixels on
        // each side of an image 8 pixels larger both ways.
        b.translate(4 - m_page->m_Toolbar.LayoutRect.left, 4 - m_page->m_Toolbar.LayoutRect.top);
        DrawToolbar(b, *m_page, m_page->m_Toolbar);
        b.end();
        // Set back so that the next look's page picture has no button under the mouse.
        m_page->m_Toolbar.HotPart = -1;
        const QString barPath = ChartScreenshotPath(QString::fromLatin1(look.name) + QStringLiteral("_toolbar"));
        ASSERT_TRUE(bar.scaled(bar.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(barPath));
        // The legend's names read on the page: its text is the page's
        // contrast colour.
        const QRgb text = ColorFromRef(ChartContrastColor(m_page, kAutomaticColour)).rgb() & 0xFFFFFF;
        int inked = 0;
        const Edges& item = legendItem;
        // Only exact matches count, so the blended edge pixels of smoothed text are left out and
        // the bound can be low.
        for (int y = item.top; y < item.bottom; ++y)
            for (int x = item.left; x < item.right; ++x)
                inked += (image.pixel(x, y) & 0xFFFFFF) == text;
        EXPECT_GT(inked, 10) << look.name;
    }
}

TEST_F(ToolDraw, PicturesOfTheToolsWhereTheChartsLayoutPutsThem)
{
    const COLORREF backgrounds[] = {kAutomaticColour, RGB(30, 32, 38)};
    for (const COLORREF background : backgrounds) {
        const bool dark = background != kAutomaticColour;
        m_page->m_crBackground = background;
        m_chart.m_crBackground = dark ? background : RGB(255, 255, 255);
        m_page->UpdateGraphStyles();
        // From here on the rectangles are the layout's and no longer those of BuildPage, so the
        // checks below read them from the page instead of using kPlot or kBook.
        LayoutChart(m_chart, kPage, ChartMetrics::FromFont(QFont()));
        const QImage image = Picture(dark ? QStringLiteral("page_tools_laid_out_dark") : QStringLiteral("page_tools_laid_out_light"));
        // The orders' lines run along the rows the layout gave their marks.
        for (const COrder& order : m_page->m_graphs[0]->m_orders) {
            const COLORREF side = order.m_bSell ? ContrastRed(ChartPageBackground(m_page)) : ContrastGreen(ChartPageBackground(m_page));
            const int y = order.m_ptMark.y();
            // The mark's row must be the one the layout's own scale gives for the price, before
            // that row is searched for the line.
            EXPECT_EQ(y, m_page->m_layout.ScaleOf(m_page->m_graphs[0].get())->ValueToY(order.m_dPrice));
            int coloured = 0;
            // Only the first 200 columns from the plot's left edge are searched. Gaps between
            // dashes, and tools that may lie over the line, cost columns, so a little over 20 is
            // enough.
            for (int x = m_page->m_rcPlot.left; x < m_page->m_rcPlot.left + 200; ++x)
                coloured += (image.pixel(x, y) & 0xFFFFFF) == (ColorFromRef(side).rgb() & 0xFFFFFF);
            EXPECT_GT(coloured, 20) << order.m_nOrderNo;
        }
        // Every shown tool drew where the layout put it.
        for (const CChartTool* tool : std::initializer_list<const CChartTool*>{
                 &m_page->m_Toolbar, &m_page->m_Legend, &m_page->m_Legend2, &m_page->m_Navigator,
                 &m_page->m_Inspector, &m_page->m_Orderbook, &m_chart.m_PageSelector}) {
            // A tool that the layout gave no room has an empty rectangle and is skipped.
            if (!tool->LayoutRect.IsEmpty()) {
                EXPECT_GT(ChangedInside(image, tool->LayoutRect), 0) << tool->Id;
            }
        }
    }
}

} // namespace
