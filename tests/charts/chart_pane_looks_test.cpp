// The chart pane as the window paints it: a page of candles with volume,
// averages and bands on the prices and RSI below, marks and the order
// book, on a light and a dark background, two pages tiled, and a page
// printed. The pictures land under the screenshots' charts/ area.
#include "support/ChartTest.h"
#include "support/PageFixture.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartLayout.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "controls/ColorRef.h"
#include "charts/PageDraw.h"
#include "session/RequestSocket.h"
#include "tests/controls/support/RecordingPaintDevice.h"
#include "tests/core/support/PinnedTimeZone.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMdiArea>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

class ChartPaneLooks : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        m_window = std::make_unique<PaneWindow>(1200, 760);
        m_chart = m_window->chart;
        ASSERT_TRUE(m_chart->IsCreated());
    }
    void TearDown() override
    {
        m_window.reset();
        ChartTest::TearDown();
    }

    CChartPage* AddPage(int bars, uint32_t seed)
    {
        CChartPage* page = m_chart->AddNewPage();
        CGraph* graph = FillFixturePage(*page, bars, seed);
        AddFixtureMarks(*page, *graph);
        m_chart->m_nCurrentPage = 0;
        m_chart->m_nPaneMode = 0;
        return page;
    }

    // The window painted into an image of its size.
    QImage Paint()
    {
        QImage image(m_chart->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter dc(&image);
        m_chart->m_rcClient = Edges::FromPixels(m_chart->rect());
        m_chart->Draw(dc);
        dc.end();
        return image;
    }

    std::unique_ptr<PaneWindow> m_window;
    CChart* m_chart = nullptr;
};

// How many pixels of the image have the colour.
int CountColour(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(ChartPaneLooks, APageOfCandlesWithIndicatorsOnLightAndDark)
{
    CChartPage* page = AddPage(160, 11);
    page->m_Orderbook.SetVisible(true);
    struct Case {
        const char* name;
        COLORREF background;
    };
    const Case cases[] = {{"chart_pane_light", kAutomaticColour}, {"chart_pane_dark", RGB(22, 26, 33)}};
    for (const Case& c : cases) {
        page->m_crBackground = c.background;
        page->UpdateGraphStyles();
        const QImage image = Paint();
        const CPageLayout& l = page->m_layout;
        const QRgb back = ColorFromRef(ChartPageBackground(page)).rgb();
        // The whole page is painted: nothing of the fill colour is left.
        EXPECT_EQ(CountColour(image, l.page.Pixels(), QColor(Qt::magenta).rgb()), 0) << c.name;
        // The bars and lines leave ink in the price pane, RSI in its pane,
        // volume in its row; the background shows around them.
        const QRgb graphColour = ColorFromRef(page->m_graphs[0]->m_crEffective[0]).rgb();
        EXPECT_GT(CountColour(image, l.pricePane.Pixels(), graphColour), 200) << c.name;
        EXPECT_GT(CountColour(image, l.pricePane.Pixels(), back), l.pricePane.Width() * l.pricePane.Height() / 3)
            << c.name;
        ASSERT_EQ(l.indicatorPanes.size(), 1u);
        const CGraphIndicator* rsi = page->m_graphs[0]->m_indicators[3].get();
        EXPECT_GT(CountColour(image, l.indicatorPanes[0].Pixels(), ColorFromRef(rsi->m_crEffective[0]).rgb()), 50)
            << c.name;
        const CGraphIndicator* volume = page->m_graphs[0]->m_indicators[2].get();
        EXPECT_GT(CountColour(image, l.volumeRow.Pixels(), ColorFromRef(volume->m_crEffective[0]).rgb()), 100)
            << c.name;
        // The last value's label is filled in the graph's colour.
        const Edges& label = page->m_graphs[0]->m_rcLabel;
        EXPECT_GT(CountColour(image, label.Pixels(), graphColour), label.Width() * label.Height() / 2) << c.name;
        image.save(ChartScreenshotPath(QString::fromLatin1(c.name)));
    }
}

TEST_F(ChartPaneLooks, AutomaticColoursReadOnLightAndDarkPages)
{
    // Four bars of an hour: the candles keep their width at the right end.
    CChartPage* page = AddPage(4, 17);
    CGraph* graph = page->m_graphs[0].get();
    graph->m_crUp = graph->m_crDown = graph->m_crFlat = graph->m_crEmpty = kAutomaticColour;
    CGraphIndicator* average = graph->m_indicators[0].get();
    average->m_crUp = kAutomaticColour;
    struct Case {
        const char* name;
        COLORREF background;
    };
    const Case cases[] = {{"chart_pane_few_bars_light", kAutomaticColour},
                          {"chart_pane_few_bars_dark", RGB(22, 26, 33)}};
    for (const Case& c : cases) {
        page->m_crBackground = c.background;
        page->UpdateGraphStyles();
        const QImage image = Paint();
        const CPageLayout& l = page->m_layout;
        const int back = ColourBrightness(ChartPageBackground(page));
        // Light pages keep black; a dark page takes its light text colour.
        if (back >= 128) {
            EXPECT_EQ(graph->m_crEffective[0], RGB(0, 0, 0)) << c.name;
        }
        EXPECT_GE(std::abs(ColourBrightness(graph->m_crEffective[0]) - back), 100) << c.name;
        EXPECT_EQ(average->m_crEffective[0], graph->m_crEffective[0]) << c.name;
        // Every candle leaves ink that stands out from the page.
        const CPaneScale* scale = l.ScaleOf(graph);
        ASSERT_TRUE(scale);
        for (const CBar& bar : graph->m_bars) {
            const int x = l.BarX(bar.m_nPageBar);
            int strongest = 0;
            for (int y = scale->ValueToY(bar.m_dHigh); y <= scale->ValueToY(bar.m_dLow); ++y)
                for (int dx = -int(l.barWidth / 2); dx <= int(l.barWidth / 2); ++dx) {
                    const QColor pixel(image.pixel(x + dx, y));
                    strongest = std::max(strongest, std::abs(ColourBrightness(RGB(pixel.red(), pixel.green(),
                                                                                   pixel.blue())) - back));
                }
            EXPECT_GE(strongest, 100) << c.name << " bar " << bar.m_nPageBar;
        }
        image.save(ChartScreenshotPath(QString::fromLatin1(c.name)));
    }
}

TEST_F(ChartPaneLooks, EachGraphTypeDrawsInItsStyleColoursDimmedWhenNotSelected)
{
    CChartPage* page = AddPage(60, 13);
    CGraph* graph = page->m_graphs[0].get();
    // The indicators, tools and marks aside: only the graph's own ink counts
    // here (the navigator draws the graph in its plain colours).
    for (const auto& indicator : graph->m_indicators)
        indicator->SetVisible(0);
    for (CChartTool* tool : std::initializer_list<CChartTool*>{&page->m_Navigator, &page->m_Legend, &page->m_Legend2,
                                                              &page->m_Toolbar, &page->m_Inspector})
        tool->SetVisible(false);
    page->m_bShowOrders = page->m_bShowTrades = 0;
    graph->m_crDown = RGB(0, 0, 200);
    struct Case {
        int type;
        bool selected;
        int upInk, downInk;     // at least that many pixels of the up and the down colour
    };
    const Case cases[] = {
        {0, true, 300, 300},    // candlesticks: rising outlined, falling filled in the down colour
        {1, true, 300, 300},    // bars
        {2, true, 300, 0},      // line through the closes
        {3, true, 2000, 2000},  // columns
        {4, true, 300, 0},      // channel
        {5, true, 300, 0},      // road
        {0, false, 300, 300},   // dimmed: the faded colours, never the full ones
    };
    for (const Case& c : cases) {
        graph->m_nGraphType = c.type;
        graph->m_bSelected = c.selected;
        page->UpdateGraphStyles();
        const QImage image = Paint();
        const QRect pane = page->m_layout.pricePane.Pixels();
        const QRgb up = ColorFromRef(graph->m_crEffective[0]).rgb();
        const QRgb down = ColorFromRef(graph->m_crEffective[1]).rgb();
        EXPECT_GE(CountColour(image, pane, up), c.upInk) << "type " << c.type;
        EXPECT_GE(CountColour(image, pane, down), c.downInk) << "type " << c.type;
        if (!c.selected) {
            EXPECT_NE(graph->m_crEffective[0], graph->m_crUp);
            EXPECT_EQ(CountColour(image, pane, ColorFromRef(graph->m_crUp).rgb()), 0) << "dimmed";
        }
    }
}

TEST_F(ChartPaneLooks, IndicatorsAreDrawnFromTheirValuesNeverRecomputed)
{
    CChartPage* page = AddPage(80, 19);
    CGraphIndicator* rsi = page->m_graphs[0]->m_indicators[3].get();
    ASSERT_EQ(rsi->m_params.Placement, 0);
    // Values no computation gives: a flat 50 over the whole series.
    rsi->m_output[0].assign(rsi->m_output[0].size(), 50.0);
    const QImage image = Paint();
    EXPECT_TRUE(std::all_of(rsi->m_output[0].begin(), rsi->m_output[0].end(), [](double v) { return v == 50.0; }));
    const CPaneScale* scale = page->m_layout.ScaleOf(rsi);
    ASSERT_NE(scale, nullptr);
    const Edges& pane = scale->pane;
    const int row = scale->ValueToY(50.0);
    const QRgb colour = ColorFromRef(rsi->m_crEffective[0]).rgb();
    // The line runs along the row of 50 across the pane, and nowhere else.
    EXPECT_GT(CountColour(image, QRect(pane.left, row, pane.Width(), 1), colour), pane.Width() * 9 / 10);
    EXPECT_LT(CountColour(image, QRect(pane.left, pane.top, pane.Width(), row - pane.top - 1), colour), 20);
}

TEST_F(ChartPaneLooks, TheCrossHairAndTheRulersFollowThePointer)
{
    CChartPage* page = AddPage(60, 23);
    page->m_crCursor = RGB(0, 160, 0);
    page->m_bSnapToBars = 1;
    Paint();
    const CPageLayout& l = page->m_layout;
    const int64_t bar = l.firstBar + 40;
    const QPoint at(l.BarX(bar) + 2, (l.pricePane.top + l.pricePane.bottom) / 2);
    const QRgb green = QColor(0, 160, 0).rgb();
    struct Case {
        int cursorType;
        uint8_t xRuler, yRuler;
        bool cross, timeLabel, priceLabel;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false},
        {1, 0, 0, true, false, false},
        {0, 1, 0, false, true, false},
        {0, 0, 1, false, false, true},
    };
    for (const Case& c : cases) {
        page->m_nCursorType = c.cursorType;
        page->m_bXRuler = c.xRuler;
        page->m_bYRuler = c.yRuler;
        page->m_ptHover = at;
        const QImage image = Paint();
        // Snapped to the bar: the vertical line stands on the bar's centre.
        const int column = CountColour(image, QRect(l.BarX(bar), l.plot.top, 1, l.plot.Height()), green);
        const int row = CountColour(image, QRect(l.plot.left, at.y(), l.plot.Width(), 1), green);
        EXPECT_EQ(column > l.plot.Height() / 3, c.cross) << c.cursorType << int(c.xRuler) << int(c.yRuler);
        EXPECT_EQ(row > l.plot.Width() / 3, c.cross) << c.cursorType;
        EXPECT_EQ(CountColour(image, l.timeAxis.Pixels(), green) > 50, c.timeLabel) << int(c.xRuler);
        EXPECT_EQ(CountColour(image, l.priceScale.Pixels(), green) > 50, c.priceLabel) << int(c.yRuler);
    }
    // The pointer off the plot shows none of them.
    page->m_nCursorType = 1;
    page->m_bXRuler = page->m_bYRuler = 1;
    page->m_ptHover = QPoint(-1, -1);
    EXPECT_EQ(CountColour(Paint(), m_chart->rect(), green), 0);
}

TEST_F(ChartPaneLooks, DaysAreShadedAndTimeGapsMarkedWhenThePageAsks)
{
    // Two days of bars, the second after a night's gap: the first 100
    // minutes of one day, then 100 of the next.
    CChartPage* page = AddPage(200, 29);
    CGraph* graph = page->m_graphs[0].get();
    for (const auto& indicator : graph->m_indicators)
        indicator->SetVisible(0);
    for (size_t i = 100; i < page->m_bars.size(); ++i) {
        page->m_bars[i].m_nStart += 86400;
        graph->m_bars[i].m_nStart += 86400;
    }
    const QRgb highlight = ColorFromRef(ChartHighlightColor(page, ChartPageBackground(page))).rgb();
    const QRgb back = ColorFromRef(ChartPageBackground(page)).rgb();
    struct Case {
        uint8_t gradient, gaps;
    };
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 1}}) {
        page->m_bDayGradientFill = c.gradient;
        page->m_bMarkTimeGaps = c.gaps;
        const QImage image = Paint();
        const CPageLayout& l = page->m_layout;
        const int gapX = l.BarX(l.firstBar + 100) - int(l.barWidth / 2);
        // The gap's line runs down the pane where the second day starts.
        const int onGap = CountColour(image, QRect(gapX, l.pricePane.top, 1, l.pricePane.Height()), highlight);
        EXPECT_EQ(onGap > l.pricePane.Height() / 3, c.gaps != 0) << int(c.gradient) << int(c.gaps);
        // One of the two days is shaded: its pane's lower rows leave the background.
        const QRect lowRow(l.pricePane.left + 2, l.pricePane.bottom - 3, l.pricePane.Width() - 4, 1);
        const int plain = CountColour(image, lowRow, back);
        if (c.gradient) {
            EXPECT_LT(plain, lowRow.width() * 2 / 3) << "a day shaded";
            image.save(ChartScreenshotPath(QStringLiteral("chart_pane_days")));
        } else {
            EXPECT_GT(plain, lowRow.width() * 2 / 3) << "no shading";
        }
    }
}

TEST_F(ChartPaneLooks, TwoPagesTiledEachInItsRectangle)
{
    AddPage(120, 3);
    CChartPage* second = AddPage(200, 5);
    second->m_graphs[0]->m_nGraphType = 1;
    second->UpdateGraphStyles();
    m_chart->m_nTileMode = 1;
    const QImage image = Paint();
    const Edges& first = m_chart->m_pages[0]->m_rcPage;
    const Edges& other = second->m_rcPage;
    EXPECT_EQ(first.bottom, other.top);
    EXPECT_EQ(other.bottom, 760);
    EXPECT_EQ(CountColour(image, image.rect(), QColor(Qt::magenta).rgb()), 0);
    image.save(ChartScreenshotPath(QStringLiteral("chart_pane_two_pages")));
}

TEST_F(ChartPaneLooks, InfoPaneStaysWhileTheChartHasNoPage)
{
    // No page yet: the window paints the info pane, as before.
    m_chart->m_nPaneMode = 0;
    const QImage before = Paint();
    EXPECT_TRUE(m_chart->m_pages.empty());
    EXPECT_EQ(CountColour(before, before.rect(), QColor(Qt::magenta).rgb()), 0);
    // With a page but in the info pane, the pages are left alone.
    CChartPage* page = AddPage(50, 9);
    m_chart->m_nPaneMode = 1;
    page->m_rcPage.SetEmpty();
    Paint();
    EXPECT_TRUE(page->m_rcPage.IsEmpty());
}

// A scale's label that a last value's label would cover is not drawn:
// the last close is set a third of a line off a label of the price scale,
// and no label of any scale then meets a last value's label.
TEST_F(ChartPaneLooks, NoScaleLabelIsDrawnWhereALastValueStands)
{
    CChartPage* page = AddPage(150, 17);
    CGraph& graph = *page->m_graphs[0];
    struct Label {
        double value;
        QRectF box;
    };
    // The scales' labels as drawn: right of the panes, beyond the last values' text.
    const auto scaleLabels = [&] {
        RecordingPaintDevice device(m_chart->size());
        {
            QPainter dc(&device);
            m_chart->m_rcClient = Edges::FromPixels(m_chart->rect());
            m_chart->Draw(dc);
        }
        std::vector<Label> found;
        const CPageLayout& l = page->m_layout;
        for (const DrawnText& t : device.Texts()) {
            bool number = false;
            const double value = t.text.toDouble(&number);
            if (!number || t.position.x() < l.plot.right + 5 || t.position.x() >= l.priceScale.right)
                continue;
            const QFontMetricsF fm(t.font);
            found.push_back({value, QRectF(t.position.x(), t.position.y() - fm.ascent(), fm.horizontalAdvance(t.text),
                                           fm.ascent() + fm.descent())});
        }
        return found;
    };
    const auto before = scaleLabels();
    const CPaneScale* scale = page->m_layout.ScaleOf(&graph);
    ASSERT_NE(scale, nullptr);
    // A label of the price pane's middle third, and a close a third of a line below it.
    const Edges pane = scale->pane;
    const auto middle = std::find_if(before.begin(), before.end(), [&](const Label& label) {
        const double y = label.box.center().y();
        return y > pane.top + pane.Height() / 3 && y < pane.bottom - pane.Height() / 3;
    });
    ASSERT_NE(middle, before.end());
    const int fh = page->m_layout.fontHeight;
    const double close = scale->YToValue(scale->ValueToY(middle->value) + fh / 3);
    CBar& last = graph.m_bars.back();
    last.m_dClose = close;
    last.m_dHigh = std::max(last.m_dHigh, close);
    last.m_dLow = std::min(last.m_dLow, close);
    ASSERT_EQ(GraphLastValue(graph), close);

    const auto after = scaleLabels();
    Paint().save(ChartScreenshotPath(QStringLiteral("chart_pane_last_value_on_a_label")));
    ASSERT_FALSE(graph.m_rcLabel.IsEmpty());
    EXPECT_LE(std::abs(graph.m_rcLabel.top + graph.m_rcLabel.Height() / 2 - scale->ValueToY(middle->value)), fh / 2)
        << "the last value's label stands where the scale's would";
    std::vector<Edges> lastValues{graph.m_rcLabel};
    for (const auto& indicator : graph.m_indicators)
        if (!indicator->m_rcLabel.IsEmpty())
            lastValues.push_back(indicator->m_rcLabel);
    EXPECT_GE(lastValues.size(), 3u) << "the graph's, the averages' and RSI's";
    for (const Label& label : after)
        for (const Edges& box : lastValues)
            EXPECT_FALSE(label.box.intersects(QRectF(box.Pixels()))) << "the label " << label.value << " under a last value";
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const Label& l) { return l.value == middle->value; }))
        << middle->value;
    // The other labels stay: only the covered one is left out.
    EXPECT_GE(after.size() + 2, before.size());
    EXPECT_GE(after.size(), 4u);
}

TEST_F(ChartPaneLooks, TheTimeAxisReadsASlotsBarsOnTheClockItsTablesShowThemOn)
{
    // The slot's time zone mode, clock difference and hours decide the
    // axis, as they decide a trade's time in its tables.
    PinnedTimeZone tz{"UTC"};
    CChartPage* page = AddPage(150, 17);
    page->m_graphs[0]->m_nSlot = 1;
    CRequestSocket& s = *m_slots.m_session;
    const auto labels = [&] {
        RecordingPaintDevice device(m_chart->size());
        {
            QPainter dc(&device);
            m_chart->m_rcClient = Edges::FromPixels(m_chart->rect());
            m_chart->Draw(dc);
        }
        static const QRegularExpression hourMinute(QStringLiteral("^\\d\\d:\\d\\d$"));
        std::vector<std::pair<int, QString>> found;
        for (const DrawnText& t : device.Texts())
            if (hourMinute.match(t.text).hasMatch())
                found.emplace_back(int(t.position.x()), t.text);
        return found;
    };
    auto minutes = [](const QString& text) { return text.left(2).toInt() * 60 + text.mid(3, 2).toInt(); };
    s.m_nServerTimeOffset = 0;
    s.m_nTimeZoneMode = 2;
    s.m_nTimeZoneOffset = 0;
    const auto utc = labels();
    ASSERT_GE(utc.size(), 2u);
    const int pitch = minutes(utc[1].second) - minutes(utc[0].second);
    ASSERT_GT(pitch, 0);
    EXPECT_TRUE(utc.front().second.startsWith(QStringLiteral("10:"))) << "the fixture starts at 10:00 UTC";
    EXPECT_EQ(minutes(utc.front().second) % pitch, 0);
    // Five hours on: the same places read five hours later.
    s.m_nTimeZoneOffset = 5;
    const auto east = labels();
    ASSERT_EQ(east.size(), utc.size());
    for (size_t i = 0; i < utc.size(); ++i) {
        EXPECT_EQ(east[i].first, utc[i].first);
        EXPECT_EQ(minutes(east[i].second), (minutes(utc[i].second) + 300) % 1440) << east[i].second.toStdString();
    }
    // The exchange's own clock, and the machine's: the local time of the
    // value, and that less the clock difference (two hours behind here).
    s.m_nTimeZoneMode = 1;
    EXPECT_EQ(labels(), utc);
    s.m_nTimeZoneMode = 0;
    s.m_nServerTimeOffset = -7200;
    const auto machine = labels();
    ASSERT_FALSE(machine.empty());
    EXPECT_EQ(minutes(machine.front().second) % pitch, 0);
    const auto at = std::find_if(utc.begin(), utc.end(), [&](const auto& l) { return l.first == machine.front().first; });
    ASSERT_NE(at, utc.end());
    EXPECT_EQ(minutes(machine.front().second), (minutes(at->second) + 120) % 1440);
    s.m_nTimeZoneMode = 0;
    s.m_nServerTimeOffset = 0;
}

TEST_F(ChartPaneLooks, APrintedPageDrawsTheSamePageOnPaper)
{
    // The host view's print operation over a chart window of its own.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    CChartFrame* frame = OpenChartWindow(area, QStringLiteral("ChartPanePrint"));
    CChartView2* view = frame->View();
    CChart& chart = view->Chart();
    CChartPage* page = chart.m_pages[0].get();
    CGraph* graph = FillFixturePage(*page, 150, 17);
    AddFixtureMarks(*page, *graph);
    chart.m_nPaneMode = 0;

    // An A4 sheet at 150 dots an inch, as a printer's page would take it.
    QImage sheet(1240, 1754, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(5906);
    sheet.setDotsPerMeterY(5906);
    sheet.fill(Qt::white);
    Edges printed;
    {
        QPainter dc(&sheet);
        view->OnPrint(dc, QRect(40, 40, 1160, 1674));
        printed = page->m_layout.page;
    }
    // The page took the sheet's area above the footer, and the screen
    // gets its own rectangle back.
    EXPECT_EQ(printed.left, 40);
    EXPECT_EQ(printed.top, 40);
    EXPECT_EQ(printed.right, 1200);
    EXPECT_LT(printed.bottom, 1714);
    EXPECT_GT(printed.bottom, 1600);
    EXPECT_EQ(chart.m_bPrinting, 0);
    const int candles = CountColour(sheet, page->m_layout.pricePane.Pixels(),
                                    ColorFromRef(graph->m_crEffective[0]).rgb());
    EXPECT_GT(candles, 1000);
    EXPECT_TRUE(sheet.save(ChartScreenshotPath(QStringLiteral("chart_pane_printed"))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.pdf"));
    {
        QPdfWriter pdf(file);
        pdf.setResolution(150);
        EXPECT_TRUE(view->PrintTo(pdf));
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
    EXPECT_GT(bytes.size(), 20000);
    frame->SetNoSave(true);
    delete frame;
}

} // namespace
