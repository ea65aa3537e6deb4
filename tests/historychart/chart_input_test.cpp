// The pointer and the keys over a history chart: what lies under a point
// (panes, barrier, splitters, legends, button boxes, markers, time markers,
// trend lines, series by how they are drawn), the gestures that make, copy,
// move and delete chart objects and indicators, the keys, the lock of the
// terminal, the requests for the options sheet and the indicators dialog,
// the texts of the tooltip and the status fields, the cursors; renders of a
// chart with a regression channel, markers and a time marker, and of its
// tooltip. A "CHART" window over the suite's 300 daily bars and "PLOT"
// windows over a slot's trades filled by hand, at fixed sizes; every pixel
// expected comes from the plot's own conversions.
#include "support/ChartFixture.h"
#include "support/DailyBars.h"

#include "controls/ControlSettings.h"
#include "core/ScaledDecimal.h"
#include "historychart/ChartTip.h"
#include "historychart/HistoryIndicatorTables.h"
#include "platform/automation/OleDate.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/metastock/support/MsFixtures.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <ctime>

namespace {

using namespace chartfix;

constexpr uint8_t kDailyMask = 0x3F;      // date, open, high, low, close, volume
constexpr uint8_t kIntradayMask = 0xBF;   // date, time, open, high, low, close, volume

// The distance of a point from the segment a-b, in pixels.
double Distance(QPoint p, QPoint a, QPoint b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double h = dx * dx + dy * dy;
    double t = h > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / h : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// What the input helpers share: a view laid out at a fixed size, the
// pointer and keys driven through the plot window.
class InputDriver {
public:
    CChartView* m_view = nullptr;
    CPlot& Plot() const { return m_view->m_plot; }
    // Paints the plot: the layout every hit test reads.
    void Lay() const { Plot().grab(); }
    QPoint Px(int pane, double time, double value) const { return Plot().ValueToPointD(pane, time, value); }
    void Move(QPoint p) const { QTest::mouseMove(&Plot(), p); }
    // A move with keys held (the test's mouse moves carry none).
    void MoveWith(QPoint p, Qt::KeyboardModifiers keys) const
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(Plot().mapToGlobal(p)), Qt::NoButton, Qt::NoButton, keys);
        QApplication::sendEvent(&Plot(), &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers keys = {}) const { QTest::mousePress(&Plot(), Qt::LeftButton, keys, p); }
    void Release(QPoint p, Qt::KeyboardModifiers keys = {}) const
    {
        QTest::mouseRelease(&Plot(), Qt::LeftButton, keys, p);
    }
    void Click(QPoint p, Qt::KeyboardModifiers keys = {}) const
    {
        Move(p);
        QTest::mouseClick(&Plot(), Qt::LeftButton, keys, p);
    }
    void DoubleClick(QPoint p) const
    {
        Move(p);
        QTest::mouseDClick(&Plot(), Qt::LeftButton, {}, p);
    }
    // Press, moves in steps, release.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) const
    {
        Move(from);
        Press(from, keys);
        for (int i = 1; i <= 4; ++i)
            Move(from + (to - from) * i / 4);
        Release(to, keys);
    }
    void Key(int key, Qt::KeyboardModifiers keys = {}) const { QTest::keyClick(&Plot(), Qt::Key(key), keys); }
    ChartHit Hit(QPoint p, int* index = nullptr, int* pane = nullptr, bool* box = nullptr) const
    {
        int k = -1, i = -1;
        int32_t t = 0;
        double v = 0;
        const ChartHit hit = m_view->HitTest(p, k, i, t, v, box);
        if (index)
            *index = i;
        if (pane)
            *pane = k;
        return hit;
    }
    // The legend box and the button box of a pane, on the screen.
    Edges LegendBox(int pane) const
    {
        const CPlotPane& p = Plot().m_panes[pane];
        Edges r = p.m_legend.m_rect;
        r.Offset(p.m_rcPlot.left, p.m_rcPlot.top);
        return r;
    }
    Edges ButtonBox(int pane) const
    {
        const CPlotPane& p = Plot().m_panes[pane];
        const int w = p.m_rcPlot.Width();
        Edges r(w - p.m_buttons.m_rect.right, p.m_buttons.m_rect.top, w - p.m_buttons.m_rect.left, p.m_buttons.m_rect.bottom);
        r.Offset(p.m_rcPlot.left, p.m_rcPlot.top);
        return r;
    }
    const CPlotMarker& Marker(int pane, int m) const { return Plot().m_panes[pane].m_markers[m]; }
    int Markers(int pane, bool userOnly = true) const
    {
        int n = 0;
        for (const CPlotMarker& m : Plot().m_panes[pane].m_markers)
            n += m.m_bInUse && (!userOnly || m.m_bUserMarker) ? 1 : 0;
        return n;
    }
    int Trendlines(int pane) const
    {
        int n = 0;
        for (const CPlotTrendline& t : Plot().m_panes[pane].m_trendlines)
            n += t.m_bInUse ? 1 : 0;
        return n;
    }
};

// "CHART" windows over the 300 daily bars.
class ChartInput : public CChartFixture, public InputDriver {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        ASSERT_TRUE(Start());
        m_security.fileNumber = 1;
        m_security.symbol = "BRVK";
        m_security.name = "Brenvik Shipyards";
        m_security.interval = 'D';
        m_security.mask = kDailyMask;
        m_intraday.fileNumber = 2;
        m_intraday.symbol = "NRDL";
        m_intraday.name = "Nordal Energy";
        m_intraday.interval = 'I';
        m_intraday.timeBase = 5;
        m_intraday.mask = kIntradayMask;
        m_folder.Write(QStringLiteral("EMASTER"),
                       msfix::DirectoryFile(192, {msfix::EMasterRecord(m_security, m_security.name),
                                                  msfix::EMasterRecord(m_intraday, m_intraday.name)}));
        std::vector<Row> rows;
        m_bars = LoadDailyBars();
        for (const DailyBar& d : m_bars)
            rows.push_back(DailyRow(d.date, d.bar.open, d.bar.high, d.bar.low, d.bar.close, d.bar.weightSum));
        m_folder.Write(QStringLiteral("F1.DAT"), DataFile(kDailyMask, rows));
        // Five-minute bars from 10:05 on.
        std::vector<Row> five;
        for (int i = 0; i < 40; ++i) {
            Row r = DailyRow(QDate(2024, 3, 11), 20 + i % 5, 21 + i % 5, 19 + i % 5, 20.5f + i % 5, 100);
            const QTime t = QTime(10, 5).addSecs(300 * i);
            r.time = float(t.hour() * 10000 + t.minute() * 100);
            five.push_back(r);
        }
        m_folder.Write(QStringLiteral("F2.DAT"), DataFile(kIntradayMask, five));
        m_store.m_bNewChartSettings = true;
    }
    void TearDown() override
    {
        SetTerminalLocked(false);
        SetLockScreenOption(false);
        CChartFixture::TearDown();
    }
    // The daily chart at 1000 x 660 with bars 240 to 299 and room for four
    // more in view, nothing scrolling by itself.
    CChartView* Open(const msfix::Security* security = nullptr)
    {
        const msfix::Security& s = security ? *security : m_security;
        m_frame = OpenMetaStock(m_folder.Path(), NormalizeEMasterRecord(security ? 1 : 0, msfix::EMasterRecord(s, s.name)));
        if (!m_frame)
            return nullptr;
        m_frame->show();
        m_frame->resize(1000, 660);
        PumpEvents();
        m_view = m_frame->View();
        Plot().m_bAutoScaleX = false;
        m_view->m_nAutoScrollX = 0;
        Plot().m_bAutoScrollX = false;
        Plot().m_series[0].m_nBarStyle = 3;
        Show(240, 304);
        return m_view;
    }
    void Show(int32_t start, int32_t end) const
    {
        Plot().SetTimeRange(start, end, false);
        Lay();
    }
    // The middle of bar k's column and a value.
    QPoint At(int k, double value, int pane = 0) const { return Px(pane, k + 0.5, value); }
    const BAR& PriceBar(int k) const { return Plot().m_series[0].m_bars[k]; }

    msfix::Security m_security, m_intraday;
    Folder m_folder;
    std::vector<DailyBar> m_bars;
    CHistoryChartFrame* m_frame = nullptr;
};

} // namespace

// --- What lies under a point -------------------------------------------------------------------------------------

TEST_F(ChartInput, MarkersTimeMarkersAndTheRightBarrierAnswerWithinTheirTolerances)
{
    ASSERT_NE(Open(), nullptr);
    // A level above every bar in view and a time marker three pixels wide.
    const int m = m_view->AddMarker(0, 45);
    const int tm = m_view->AddTimeMarker(270);
    ASSERT_GE(m, 0);
    ASSERT_GE(tm, 0);
    Plot().m_timeMarkers[tm].m_nPenWidth = 3;
    Lay();
    const QPoint onMarker = Px(0, 255.5, 45);
    const int xTime = Px(0, 270, 45).x();
    struct Case {
        QPoint p;
        ChartHit hit;
        int index;
    };
    const Case cases[] = {
        {onMarker, ChartHit::HitMarker, m},
        {onMarker + QPoint(0, 1), ChartHit::HitMarker, m},
        {onMarker - QPoint(0, 1), ChartHit::HitMarker, m},
        {onMarker + QPoint(0, 2), ChartHit::HitPane, -1},
        {onMarker - QPoint(0, 2), ChartHit::HitPane, -1},
        {QPoint(xTime + 3, onMarker.y() - 20), ChartHit::HitTimeMarker, tm},
        {QPoint(xTime - 3, onMarker.y() - 20), ChartHit::HitTimeMarker, tm},
        {QPoint(xTime + 4, onMarker.y() - 20), ChartHit::HitPane, -1},
        {QPoint(xTime - 4, onMarker.y() - 20), ChartHit::HitPane, -1},
        // A marker is tried before a time marker.
        {QPoint(xTime, onMarker.y()), ChartHit::HitMarker, m},
    };
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(Hit(c.p, &index), c.hit) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(index, c.index) << c.p.x() << "," << c.p.y();
    }

    // The right barrier can be taken only while time autoscroll is on.
    const CPlotPane& pane = Plot().m_panes[0];
    const int xBarrier = pane.m_rcPlot.right - Plot().GetRightGapPixels();
    const QPoint barrier(xBarrier, pane.m_rcPlot.top + 40);
    EXPECT_FALSE(m_view->HitRightBarrier(barrier));
    Plot().m_bAutoScrollX = true;
    for (int dx : {-2, 0, 2})
        EXPECT_TRUE(m_view->HitRightBarrier(barrier + QPoint(dx, 0))) << dx;
    for (int dx : {-3, 3})
        EXPECT_FALSE(m_view->HitRightBarrier(barrier + QPoint(dx, 0))) << dx;
}

TEST_F(ChartInput, SeriesAnswerByTheWayTheyAreDrawnAndIndicatorLinesLieOverTheBars)
{
    ASSERT_NE(Open(), nullptr);
    CPlotSeries& price = Plot().m_series[0];
    // Candlesticks: the bar's box widened by LineWidth / 2 + 3.
    for (int width : {1, 4}) {
        price.m_nPenWidth = width;
        const int d = width / 2 + 3;
        BAR bar;
        Edges box;
        ASSERT_TRUE(Plot().GetBarBounds(0, 262, bar, box));
        const int x = (box.left + box.right) / 2;
        EXPECT_TRUE(m_view->HitSeries(QPoint(x, box.top - d), 0, 262)) << width;
        EXPECT_FALSE(m_view->HitSeries(QPoint(x, box.top - d - 1), 0, 262)) << width;
        EXPECT_TRUE(m_view->HitSeries(QPoint(x, box.bottom - 1 + d), 0, 262)) << width;
        EXPECT_FALSE(m_view->HitSeries(QPoint(x, box.bottom + d), 0, 262)) << width;
    }
    price.m_nPenWidth = 1;

    // A close line runs from each close to the next; its first bar has none before it.
    price.m_nBarStyle = 5;
    Show(-2, 62);
    const QPoint c3 = Px(0, PriceBar(3).start + 1, PriceBar(3).close);
    const QPoint c4 = Px(0, PriceBar(4).start + 1, PriceBar(4).close);
    const QPoint middle = (c3 + c4) / 2;
    const int32_t t4 = Plot().XToTime(middle.x());
    ASSERT_EQ(t4, 4);
    EXPECT_TRUE(m_view->HitSeries(middle, 0, t4));
    EXPECT_TRUE(m_view->HitSeries(middle + QPoint(0, 2), 0, t4));
    EXPECT_FALSE(m_view->HitSeries(middle + QPoint(0, 12 + std::abs(c4.y() - c3.y())), 0, t4));
    const QPoint first = Px(0, 0.5, PriceBar(0).close);
    EXPECT_FALSE(m_view->HitSeries(first, 0, 0)) << "no bar before the first";
    price.m_nBarStyle = 3;
    Show(240, 304);

    // A moving average over the bars: near its segments by the perpendicular distance.
    CPlotIndicator* ma = m_view->AddIndicator(0, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    CChartView::IndicatorParams(ma).Periods1 = 5;
    m_view->RecalcIndicator(ma, false);
    Lay();
    CPlotSeries& line = *ma->GetLine(0);
    const int s = line.m_nIndex;
    int tried = 0;
    for (int k = 250; k < 290; k += 3) {
        QPoint a, b;
        ASSERT_TRUE(Plot().GetNeighbourPoints(s, k + 1, a, b));
        for (int dy = -8; dy <= 8; ++dy) {
            const QPoint p = (a + b) / 2 + QPoint(0, dy);
            const double distance = Distance(p, a, b);
            if (std::abs(distance - 3) < 1)
                continue;   // too close to the edge to tell
            EXPECT_EQ(m_view->HitSeries(p, s, Plot().XToTime(p.x())), distance <= 3) << k << " " << dy;
            ++tried;
        }
    }
    EXPECT_GT(tried, 100);
    // Where the average crosses a candle, the line is hit, not the price.
    int crossings = 0;
    for (int32_t i = line.m_nFirst; i < line.m_nEnd && crossings < 3; ++i) {
        const _VALUE& v = line.m_points[i];
        if (v.time < 250 || v.time > 295 || v.value <= PriceBar(v.time).low || v.value >= PriceBar(v.time).high)
            continue;
        int index = -1;
        EXPECT_EQ(Hit(Px(0, v.time, v.value), &index), ChartHit::HitSeries) << v.time;
        EXPECT_EQ(index, s) << v.time;
        ++crossings;
    }
    EXPECT_EQ(crossings, 3);

    // Dots and a histogram: the dot's square and the volume bar's box, widened.
    CPlotIndicator* sar = m_view->AddIndicator(0, IND_SAR, false);
    CPlotIndicator* volume = m_view->AddIndicator(-1, IND_V, false);
    m_view->RecalcIndicator(sar, false);
    m_view->RecalcIndicator(volume, false);
    Lay();
    const CPlotSeries& dots = *sar->GetLine(0);
    ASSERT_EQ(dots.m_nBarStyle, 1);
    ASSERT_EQ(dots.m_nPenWidth, 3);
    const _VALUE& dot = dots.m_points[dots.FirstPointAfter(270, true)];
    const QPoint pd = Px(0, dot.time, dot.value);
    EXPECT_TRUE(m_view->HitSeries(pd + QPoint(4, 4), dots.m_nIndex, dot.time));
    EXPECT_FALSE(m_view->HitSeries(pd + QPoint(0, 5), dots.m_nIndex, dot.time));
    const int vs = volume->GetLine(0)->m_nIndex;
    BAR vbar;
    Edges vbox;
    ASSERT_TRUE(Plot().GetVolumeBarBounds(vs, dot.time, vbar, vbox));
    EXPECT_TRUE(m_view->HitSeries(QPoint((vbox.left + vbox.right) / 2, vbox.top - 3), vs, dot.time));
    EXPECT_FALSE(m_view->HitSeries(QPoint((vbox.left + vbox.right) / 2, vbox.top - 4), vs, dot.time));
}

TEST_F(ChartInput, LegendsButtonBoxesAndSplittersAnswerAtTheirEdges)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    CPlotIndicator* ma = m_view->AddIndicator(rsi->m_nPane, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    const int pane = rsi->m_nPane;
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    Plot().m_panes[pane].m_legend.m_bVisibility = true;
    Lay();

    // The legend: its border 4 pixels beside and 2 above or below, then its items.
    const Edges box = LegendBox(pane);
    const int midY = (box.top + box.bottom) / 2;
    struct Case {
        QPoint p;
        ChartHit hit;
        int item;
    };
    const Edges second = ma->m_rcLegend;
    const QPoint item2(box.left + second.left + 12, box.top + (second.top + second.bottom) / 2);
    const Case cases[] = {
        {QPoint(box.left - 4, midY), ChartHit::HitLegend, -2},
        {QPoint(box.left - 1, midY), ChartHit::HitLegend, -2},
        {QPoint(box.right + 3, midY), ChartHit::HitLegend, -2},
        {QPoint(box.left + 20, box.top - 2), ChartHit::HitLegend, -2},
        {QPoint(box.left + 20, box.bottom + 1), ChartHit::HitLegend, -2},
        {QPoint(box.left + 20, box.top - 3), ChartHit::HitPane, -1},
        {QPoint(box.left - 5, midY), ChartHit::HitPane, -1},
        {QPoint(box.left + 2, box.bottom - 2), ChartHit::HitLegend, -1},   // the empty last line
        {item2, ChartHit::HitLegend, 1},
    };
    for (const Case& c : cases) {
        int index = -3;
        EXPECT_EQ(Hit(c.p, &index), c.hit) << c.p.x() << "," << c.p.y();
        if (c.hit == ChartHit::HitLegend) {
            EXPECT_EQ(index, c.item) << c.p.x() << "," << c.p.y();
        }
    }
    bool checkBox = false;
    int index = -1;
    const int firstRow = box.top + (rsi->m_rcLegend.top + rsi->m_rcLegend.bottom) / 2;
    for (int x = box.left; x < box.left + 14; ++x) {
        ASSERT_EQ(Hit(QPoint(x, firstRow), &index, nullptr, &checkBox), ChartHit::HitLegend) << x;
        EXPECT_EQ(index, 0) << x;
        EXPECT_EQ(checkBox, x < box.left - 2 + 10) << x;
    }

    // The button box: thirds of the box widened by 4 and 2, the last column of each third none.
    const Edges buttons = ButtonBox(pane);
    Edges wide = buttons;
    wide.Inflate(4, 2);
    const int w = wide.Width() / 3;
    const int y = (buttons.top + buttons.bottom) / 2;
    for (int x = wide.left; x < wide.right; ++x) {
        ASSERT_EQ(Hit(QPoint(x, y), &index), ChartHit::HitPaneButtons) << x;
        const int third = (x - wide.left) / w;
        const int expected = x == wide.left + w - 1 || x == wide.left + 2 * w - 1 ? -1 : std::min(third, 2);
        EXPECT_EQ(index, expected) << x;
    }
    EXPECT_NE(Hit(QPoint(wide.right, y)), ChartHit::HitPaneButtons);

    // Splitters: within 2 pixels of where the panes meet, and none while a pane is maximised.
    const CPlotPane& lower = Plot().m_panes[pane];
    const int boundary = lower.m_rcPlot.top;
    const int x = (lower.m_rcPlot.left + lower.m_rcPlot.right) / 2;
    int splitter = -1;
    for (int dy = -2; dy <= 2; ++dy) {
        EXPECT_TRUE(m_view->HitPaneSplitter(QPoint(x, boundary + dy), splitter)) << dy;
        EXPECT_EQ(splitter, pane - 1);
    }
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, boundary - 3), splitter));
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, boundary + 3), splitter));
    const QPoint inPrice = At(270, 45);
    EXPECT_TRUE(m_view->IsPointInPane(inPrice, 0));
    Plot().m_panes[pane].m_nState = 3;
    m_view->PlaceTimeAxis();
    Lay();
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, Plot().m_panes[pane].m_rcPlot.top), splitter));
    EXPECT_FALSE(m_view->IsPointInPane(Plot().m_panes[0].m_rcPlot.Pixels().center(), 0));
    const QPoint inMax = Plot().m_panes[pane].m_rcPlot.Pixels().center();
    int hitPane = -1;
    EXPECT_NE(Hit(inMax, nullptr, &hitPane), ChartHit::HitNone);
    EXPECT_EQ(hitPane, pane) << "only the maximised pane answers";
}

TEST_F(ChartInput, TrendLinesAnswerAtTheirEndsBodiesCurvesAndChannels)
{
    ASSERT_NE(Open(), nullptr);
    // A plain line of 400 pixels and more: near its far end it still answers.
    _VALUE a{248, 48, 0}, b{296, 46, 0};
    const int t = m_view->AddTrendline(0, a, b);
    ASSERT_GE(t, 0);
    Lay();
    const QPoint A = Px(0, a.time, a.value), B = Px(0, b.time, b.value);
    ASSERT_GT(B.x() - A.x(), 400);
    int index = -1;
    const QPoint nearEnd = A + (B - A) * 19 / 20 + QPoint(0, 1);
    EXPECT_EQ(Hit(nearEnd, &index), ChartHit::HitTrendline);
    EXPECT_EQ(index, t);
    EXPECT_EQ(m_view->HitTrendline(A + QPoint(3, 0), 0, index), 1);
    EXPECT_EQ(m_view->HitTrendline(B - QPoint(0, 3), 0, index), 2);
    EXPECT_EQ(m_view->HitTrendline((A + B) / 2 + QPoint(0, 8), 0, index), 0);
    EXPECT_TRUE(CChartView::NearSegment(QPoint(100000, 1), QPoint(0, 0), QPoint(200000, 0), 1));
    EXPECT_FALSE(CChartView::NearSegment(QPoint(100000, 2), QPoint(0, 0), QPoint(200000, 0), 1));

    // With margins the ends are the vertical lines through the points.
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    line.m_bShowMargins = true;
    const int top = Plot().m_panes[0].m_rcPlot.top;
    EXPECT_EQ(m_view->HitTrendline(QPoint(A.x() + 2, top + 5), 0, index), 1);
    EXPECT_EQ(m_view->HitTrendline(QPoint(B.x() - 2, top + 5), 0, index), 2);
    line.m_bShowMargins = false;

    // A regression line over the bars, with a channel and its median line.
    line.m_bAutoTrend = true;
    line.m_nOrder = 2;
    m_view->RecalcTrendline(0, t);
    Lay();
    const double u = 272 - line.m_v1.time;
    const double y = line.Evaluate(u);
    const QPoint onCurve = Px(0, 272, y);
    const QPoint onUpper = Px(0, 272, y + 3);
    line.m_dChannelUp = 3;   // the channel as a fit would leave it
    line.m_dChannelDown = 1;
    EXPECT_EQ(m_view->HitTrendline(onCurve, 0, index), 3);
    EXPECT_EQ(m_view->HitTrendline(onUpper, 0, index), 0) << "without a channel only the curve and the ends";
    line.m_bAutoChannel = true;
    line.m_bQuadrantLines = true;
    EXPECT_EQ(m_view->HitTrendline(onUpper, 0, index), 4);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y - 1), 0, index), 5);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y + 1), 0, index), 6);
    line.m_bSymmChannel = true;
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y - 3), 0, index), 5);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y + 1), 0, index), 0) << "the median of a symmetric channel is the curve";
    // Over the bars, hidden here, the lines answer the composite test.
    Plot().m_series[0].m_nBarStyle = 6;
    EXPECT_EQ(Hit(onUpper), ChartHit::HitChannelUpper);
    EXPECT_EQ(Hit(Px(0, 272, y - 3)), ChartHit::HitChannelLower);
    EXPECT_EQ(Hit(Px(0, 272, y)), ChartHit::HitTrendline);
}
