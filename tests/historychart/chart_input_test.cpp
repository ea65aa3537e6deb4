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
#include "support/InputDriver.h"

#include "controls/ControlSettings.h"
#include "core/DateTimeText.h"
#include "core/ScaledDecimal.h"
#include "historychart/ChartTip.h"
#include "historychart/HistoryIndicatorTables.h"
#include "platform/automation/OleDate.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/metastock/support/MsFixtures.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace chartfix;

// One bit is set for each field of a row: 0x3F has six bits for six fields, and 0xBF is the same
// with 0x80 added, seven bits for seven fields. The mask given to DataFile must agree with the one
// in the security's record.
constexpr uint8_t kDailyMask = 0x3F;      // date, open, high, low, close, volume
constexpr uint8_t kIntradayMask = 0xBF;   // date, time, open, high, low, close, volume

// The distance of a point from the segment a-b, in pixels.
double Distance(QPoint p, QPoint a, QPoint b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // The squared length serves as the divisor below. Where both ends are the same point it is
    // zero, and t stays 0, so the distance is measured to that point.
    const double h = dx * dx + dy * dy;
    double t = h > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / h : 0;
    // Holding t between 0 and 1 measures to the nearer end for a point beyond the segment. For the
    // segment (0,0) to (10,0), the point (5,3) gives t 0.5 and a distance of 3, while (13,4) gives
    // 1.3, held at 1, and a distance of 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// "CHART" windows over the 300 daily bars.
class ChartInput : public CChartFixture, public InputDriver {
protected:
    // Writes a small MetaStock folder with two securities, the daily one in F1.DAT and the
    // five-minute one in F2.DAT. The number in each file name is the fileNumber of its record in
    // EMASTER, so the two must be changed together. No window is opened here; each test calls
    // Open.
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
        // The prices repeat every five bars, so the values stay between 19 and 25.
        for (int i = 0; i < 40; ++i) {
            Row r = DailyRow(QDate(2024, 3, 11), 20 + i % 5, 21 + i % 5, 19 + i % 5, 20.5f + i % 5, 100);
            const QTime t = QTime(10, 5).addSecs(300 * i);
            // The time is stored as a number of the form hhmmss: bar 5 begins 1500 seconds after
            // 10:05, at 10:30, and is written as 103000.
            r.time = float(t.hour() * 10000 + t.minute() * 100);
            five.push_back(r);
        }
        m_folder.Write(QStringLiteral("F2.DAT"), DataFile(kIntradayMask, five));
        m_store.m_bNewChartSettings = true;
    }
    // Runs after a failed test too, so a test that stopped while the terminal was locked does not
    // pass the lock on. The lock is lifted before the base takes the application down.
    void TearDown() override
    {
        SetTerminalLocked(false);
        SetLockScreenOption(false);
        CChartFixture::TearDown();
    }
    // The daily chart at 780 x 560 with bars 240 to 299 and room for four
    // more in view, nothing scrolling by itself.
    CChartView* Open(const msfix::Security* security = nullptr)
    {
        // Without an argument the daily security is opened. Whatever security is passed is taken
        // for the second record, so an argument other than m_intraday would not match its place in
        // EMASTER.
        const msfix::Security& s = security ? *security : m_security;
        m_frame = OpenMetaStock(m_folder.Path(), NormalizeEMasterRecord(security ? 1 : 0, msfix::EMasterRecord(s, s.name)));
        if (!m_frame)
            return nullptr;
        // The whole window on the test's screen of 800 x 800: the pointer
        // finds the plot under it everywhere.
        Frame().move(0, 0);
        Frame().resize(800, 800);
        Frame().show();
        m_frame->show();
        m_frame->move(0, 0);
        m_frame->resize(780, 560);
        // The move and the resizing have to be worked off before the view is taken and pixels are
        // computed from its plot.
        PumpEvents();
        m_view = m_frame->View();
        // Pixels worked out by a test must stay true while it moves the pointer, so the scale and
        // the range are fixed and change only where a test asks for it.
        Plot().m_bAutoScaleX = false;
        m_view->m_nAutoScrollX = 0;
        Plot().m_bAutoScrollX = false;
        Plot().m_series[0].m_nBarStyle = 3;
        Show(240, 304);
        return m_view;
    }
    // Lays the plot out after setting the range, because the conversions between pixels and values
    // follow the layout. A test that adds a pane or changes heights likewise has to call Lay
    // before it works out a point.
    void Show(int32_t start, int32_t end) const
    {
        Plot().SetTimeRange(start, end, false);
        Lay();
    }
    // The middle of bar k's column and a value.
    QPoint At(int k, double value, int pane = 0) const { return Px(pane, k + 0.5, value); }
    // The index is not checked and must be below the bar count. The result refers into the plot's
    // own storage, so it shows the series as it is and not a copy.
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
    // The width is written after the marker was added, hence the Lay below before any pixel is
    // taken.
    Plot().m_timeMarkers[tm].m_nPenWidth = 3;
    Lay();
    // A column away from the time marker at 270, so the marker is met here without the other one
    // near.
    const QPoint onMarker = Px(0, 255.5, 45);
    const int xTime = Px(0, 270, 45).x();
    struct Case {
        QPoint p;
        ChartHit hit;
        int index;
    };
    // A marker answers one pixel above and below its line, and this time marker three pixels to
    // each side. One pixel further on the pane itself answers, with the index -1.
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
        // Set to -1 anew for each point, so an index left over from the point before cannot pass
        // for an answer.
        int index = -1;
        EXPECT_EQ(Hit(c.p, &index), c.hit) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(index, c.index) << c.p.x() << "," << c.p.y();
    }

    // The right barrier can be taken only while time autoscroll is on.
    const CPlotPane& pane = Plot().m_panes[0];
    // The barrier stands as many pixels inside the pane's right edge as the plot reports for the
    // gap. The first check is made at exactly this point, so it fails to answer because of the
    // option and not because of the place.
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
        // The half of the width is a whole-number division: width 1 gives a margin of 3 and width
        // 4 a margin of 5.
        const int d = width / 2 + 3;
        BAR bar;
        Edges box;
        ASSERT_TRUE(Plot().GetBarBounds(0, 262, bar, box));
        const int x = (box.left + box.right) / 2;
        // The box includes its top row but not its bottom one. Upwards the last hit is therefore
        // at top - d, and downwards at bottom - 1 + d, with bottom + d the first miss.
        EXPECT_TRUE(m_view->HitSeries(QPoint(x, box.top - d), 0, 262)) << width;
        EXPECT_FALSE(m_view->HitSeries(QPoint(x, box.top - d - 1), 0, 262)) << width;
        EXPECT_TRUE(m_view->HitSeries(QPoint(x, box.bottom - 1 + d), 0, 262)) << width;
        EXPECT_FALSE(m_view->HitSeries(QPoint(x, box.bottom + d), 0, 262)) << width;
    }
    price.m_nPenWidth = 1;

    // A close line runs from each close to the next; its first bar has none before it.
    price.m_nBarStyle = 5;
    // Bars 0 to 61 with two empty columns before them, so the start of the series, where the close
    // line has no segment, is on the screen.
    Show(-2, 62);
    // The close line passes through the right edge of each bar's column, which is start + 1 on
    // this chart, and not through the column's middle.
    const QPoint c3 = Px(0, PriceBar(3).start + 1, PriceBar(3).close);
    const QPoint c4 = Px(0, PriceBar(4).start + 1, PriceBar(4).close);
    const QPoint middle = (c3 + c4) / 2;
    const int32_t t4 = Plot().XToTime(middle.x());
    // The points of bars 3 and 4 lie at times 4 and 5, so the middle of their segment falls at
    // 4.5, in the column of bar 4. That is the bar whose segment is tested.
    ASSERT_EQ(t4, 4);
    EXPECT_TRUE(m_view->HitSeries(middle, 0, t4));
    EXPECT_TRUE(m_view->HitSeries(middle + QPoint(0, 2), 0, t4));
    // The vertical distance between the two closes is added to the twelve pixels, so the point is
    // clear of the segment however steep it runs.
    EXPECT_FALSE(m_view->HitSeries(middle + QPoint(0, 12 + std::abs(c4.y() - c3.y())), 0, t4));
    // The point lies on the first bar's own close, yet nothing is drawn there, since a segment
    // needs the bar before.
    const QPoint first = Px(0, 0.5, PriceBar(0).close);
    EXPECT_FALSE(m_view->HitSeries(first, 0, 0)) << "no bar before the first";
    price.m_nBarStyle = 3;
    Show(240, 304);

    // A moving average over the bars: near its segments by the perpendicular distance.
    CPlotIndicator* ma = m_view->AddIndicator(0, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    // Changing a parameter does not compute anything; the line is worked out with the new period
    // by the call below and then laid out.
    CChartView::IndicatorParams(ma).Periods1 = 5;
    m_view->RecalcIndicator(ma, false);
    Lay();
    CPlotSeries& line = *ma->GetLine(0);
    const int s = line.m_nIndex;
    // Counts the points really compared, because the loop leaves some out: fourteen bars with
    // seventeen offsets give 238 candidates, and more than 100 of them must remain.
    int tried = 0;
    for (int k = 250; k < 290; k += 3) {
        QPoint a, b;
        // The two ends of the segment that leads to bar k + 1, taken from the plot and not worked
        // out here, so the test measures against the line as it is drawn.
        ASSERT_TRUE(Plot().GetNeighbourPoints(s, k + 1, a, b));
        for (int dy = -8; dy <= 8; ++dy) {
            const QPoint p = (a + b) / 2 + QPoint(0, dy);
            const double distance = Distance(p, a, b);
            // The limit is 3 pixels, but points and ends are rounded to whole pixels. Distances
            // between 2 and 4 could fall on either side and are left out.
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
        // The time is tested first, so PriceBar is asked for bars 250 to 295 and no others. What
        // remains are points strictly between a bar's low and high, where the line and the candle
        // lie on top of each other and the order of the test decides.
        if (v.time < 250 || v.time > 295 || v.value <= PriceBar(v.time).low || v.value >= PriceBar(v.time).high)
            continue;
        int index = -1;
        EXPECT_EQ(Hit(Px(0, v.time, v.value), &index), ChartHit::HitSeries) << v.time;
        EXPECT_EQ(index, s) << v.time;
        ++crossings;
    }
    // Without this the loop could find no crossing and pass without having checked anything.
    EXPECT_EQ(crossings, 3);

    // Dots and a histogram: the dot's square and the volume bar's box, widened.
    CPlotIndicator* sar = m_view->AddIndicator(0, IND_SAR, false);
    CPlotIndicator* volume = m_view->AddIndicator(-1, IND_V, false);
    m_view->RecalcIndicator(sar, false);
    m_view->RecalcIndicator(volume, false);
    Lay();
    const CPlotSeries& dots = *sar->GetLine(0);
    ASSERT_EQ(dots.m_nBarStyle, 1);
    // The width matters for the pixels below: 3 / 2 + 3 gives a reach of 4 pixels around the dot.
    ASSERT_EQ(dots.m_nPenWidth, 3);
    const _VALUE& dot = dots.m_points[dots.FirstPointAfter(270, true)];
    const QPoint pd = Px(0, dot.time, dot.value);
    // The reach is a square and not a circle: the corner at (4,4) is more than five pixels away
    // and still answers, while a point five pixels straight below does not.
    EXPECT_TRUE(m_view->HitSeries(pd + QPoint(4, 4), dots.m_nIndex, dot.time));
    EXPECT_FALSE(m_view->HitSeries(pd + QPoint(0, 5), dots.m_nIndex, dot.time));
    const int vs = volume->GetLine(0)->m_nIndex;
    BAR vbar;
    Edges vbox;
    ASSERT_TRUE(Plot().GetVolumeBarBounds(vs, dot.time, vbar, vbox));
    // The histogram's bar answers three pixels above its top and no longer at four.
    EXPECT_TRUE(m_view->HitSeries(QPoint((vbox.left + vbox.right) / 2, vbox.top - 3), vs, dot.time));
    EXPECT_FALSE(m_view->HitSeries(QPoint((vbox.left + vbox.right) / 2, vbox.top - 4), vs, dot.time));
}

TEST_F(ChartInput, LegendsButtonBoxesAndSplittersAnswerAtTheirEdges)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    // The average goes into the pane of the RSI, so that pane's legend has two items, and the
    // second one can be told from the first.
    CPlotIndicator* ma = m_view->AddIndicator(rsi->m_nPane, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    const int pane = rsi->m_nPane;
    // The heights come first and the legend is switched on before Lay, since the box read below
    // depends on all of these.
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    Plot().m_panes[pane].m_legend.m_bVisibility = true;
    Lay();

    // The legend: its border 4 pixels beside and 2 above or below, then its items.
    const Edges box = LegendBox(pane);
    const int midY = (box.top + box.bottom) / 2;
    // The item is -2 on the legend's border, -1 inside the box where no indicator stands, and
    // otherwise the indicator's place in the list from 0 on.
    struct Case {
        QPoint p;
        ChartHit hit;
        int item;
    };
    // An indicator's legend rectangle is relative to the legend box, so the box's corner is added
    // to get a point on the plot.
    const Edges second = ma->m_rcLegend;
    const QPoint item2(box.left + second.left + 12, box.top + (second.top + second.bottom) / 2);
    // The right and bottom edges are not part of the box. Four pixels beside it therefore end at
    // right + 3, and two pixels below it end at bottom + 1.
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
        // Starts at -3, a number that no case expects, so an index that was never written shows up
        // as a failure.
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
        // The check box reaches to box.left + 7, so the first eight of the fourteen columns tried
        // belong to it and the rest to the item's text.
        EXPECT_EQ(checkBox, x < box.left - 2 + 10) << x;
    }

    // The button box: thirds of the box widened by 4 and 2, the last column of each third none.
    const Edges buttons = ButtonBox(pane);
    Edges wide = buttons;
    wide.Inflate(4, 2);
    // A whole-number division, so up to two columns may be left over at the right.
    const int w = wide.Width() / 3;
    const int y = (buttons.top + buttons.bottom) / 2;
    for (int x = wide.left; x < wide.right; ++x) {
        ASSERT_EQ(Hit(QPoint(x, y), &index), ChartHit::HitPaneButtons) << x;
        const int third = (x - wide.left) / w;
        // The columns at w - 1 and 2w - 1 belong to no button. For a width of 32 the thirds are 10
        // wide: columns 9 and 19 give -1, and columns 30 and 31, which would count as a fourth
        // part, are held at the last button.
        const int expected = x == wide.left + w - 1 || x == wide.left + 2 * w - 1 ? -1 : std::min(third, 2);
        EXPECT_EQ(index, expected) << x;
    }
    // The right edge itself is already outside the widened box.
    EXPECT_NE(Hit(QPoint(wide.right, y)), ChartHit::HitPaneButtons);

    // Splitters: within 2 pixels of where the panes meet, and none while a pane is maximised.
    const CPlotPane& lower = Plot().m_panes[pane];
    // The splitter has the number of the pane above it, so the one at the top of this pane answers
    // with pane - 1.
    const int boundary = lower.m_rcPlot.top;
    const int x = (lower.m_rcPlot.left + lower.m_rcPlot.right) / 2;
    int splitter = -1;
    for (int dy = -2; dy <= 2; ++dy) {
        EXPECT_TRUE(m_view->HitPaneSplitter(QPoint(x, boundary + dy), splitter)) << dy;
        EXPECT_EQ(splitter, pane - 1);
    }
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, boundary - 3), splitter));
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, boundary + 3), splitter));
    // Checked while no pane is maximised, to show that the price pane does answer before it is
    // hidden below.
    const QPoint inPrice = At(270, 45);
    EXPECT_TRUE(m_view->IsPointInPane(inPrice, 0));
    // Maximising by hand takes the state and then the axis and the layout: without Lay the
    // rectangles would still be those of the divided window.
    Plot().m_panes[pane].m_nState = 3;
    m_view->PlaceTimeAxis();
    Lay();
    EXPECT_FALSE(m_view->HitPaneSplitter(QPoint(x, Plot().m_panes[pane].m_rcPlot.top), splitter));
    EXPECT_FALSE(m_view->IsPointInPane(Plot().m_panes[0].m_rcPlot.Pixels().center(), 0));
    const QPoint inMax = Plot().m_panes[pane].m_rcPlot.Pixels().center();
    // The pane comes back through a separate argument, since what is hit at the pane's centre may
    // be a line or just the pane.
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
    // Makes sure the line is long on the screen; on a short one the check near the far end would
    // prove little.
    ASSERT_GT(B.x() - A.x(), 400);
    int index = -1;
    // Nineteen twentieths of the way along and one pixel off, close to the end but on the line's
    // body.
    const QPoint nearEnd = A + (B - A) * 19 / 20 + QPoint(0, 1);
    EXPECT_EQ(Hit(nearEnd, &index), ChartHit::HitTrendline);
    EXPECT_EQ(index, t);
    // HitTrendline answers with the part that was hit: 0 none, 1 the start, 2 the end, 3 the line
    // itself, 4 and 5 the upper and lower channel line, 6 the median. The index goes into the last
    // argument.
    EXPECT_EQ(m_view->HitTrendline(A + QPoint(3, 0), 0, index), 1);
    EXPECT_EQ(m_view->HitTrendline(B - QPoint(0, 3), 0, index), 2);
    EXPECT_EQ(m_view->HitTrendline((A + B) / 2 + QPoint(0, 8), 0, index), 0);
    // A segment 200000 pixels long has a squared length of 4 * 10^10, which does not fit into 32
    // bits. The test must still tell a distance of one pixel from one of two.
    EXPECT_TRUE(CChartView::NearSegment(QPoint(100000, 1), QPoint(0, 0), QPoint(200000, 0), 1));
    EXPECT_FALSE(CChartView::NearSegment(QPoint(100000, 2), QPoint(0, 0), QPoint(200000, 0), 1));

    // With margins the ends are the vertical lines through the points.
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    line.m_bShowMargins = true;
    const int top = Plot().m_panes[0].m_rcPlot.top;
    // The points are at the top of the pane, two pixels beside the vertical lines, so it is their
    // column that decides here and not the height of the ends.
    EXPECT_EQ(m_view->HitTrendline(QPoint(A.x() + 2, top + 5), 0, index), 1);
    EXPECT_EQ(m_view->HitTrendline(QPoint(B.x() - 2, top + 5), 0, index), 2);
    line.m_bShowMargins = false;

    // A regression line over the bars, with a channel and its median line.
    line.m_bAutoTrend = true;
    line.m_nOrder = 2;
    m_view->RecalcTrendline(0, t);
    Lay();
    // Evaluate takes the time counted from the line's first point, so 272 becomes 24.
    const double u = 272 - line.m_v1.time;
    const double y = line.Evaluate(u);
    const QPoint onCurve = Px(0, 272, y);
    const QPoint onUpper = Px(0, 272, y + 3);
    // Round widths are put in by hand after the fit, so the places of the channel lines are known:
    // 3 above the curve and 1 below it. The channel is not switched on yet, and the widths alone
    // must not make it answer.
    line.m_dChannelUp = 3;   // the channel as a fit would leave it
    line.m_dChannelDown = 1;
    EXPECT_EQ(m_view->HitTrendline(onCurve, 0, index), 3);
    EXPECT_EQ(m_view->HitTrendline(onUpper, 0, index), 0) << "without a channel only the curve and the ends";
    line.m_bAutoChannel = true;
    line.m_bQuadrantLines = true;
    // With widths 3 and 1 the upper line is at y + 3, the lower at y - 1 and the median halfway
    // between them, at y + 1.
    EXPECT_EQ(m_view->HitTrendline(onUpper, 0, index), 4);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y - 1), 0, index), 5);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y + 1), 0, index), 6);
    // A symmetric channel takes the larger width on both sides, 3 and 3. The lower line moves to y
    // - 3 and the median falls on the curve, so y + 1 is now empty.
    line.m_bSymmChannel = true;
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y - 3), 0, index), 5);
    EXPECT_EQ(m_view->HitTrendline(Px(0, 272, y + 1), 0, index), 0) << "the median of a symmetric channel is the curve";
    // Over the bars, hidden here, the lines answer the composite test.
    Plot().m_series[0].m_nBarStyle = 6;
    // Here the composite test is asked, which also knows the bars and the pane, while the checks
    // above asked about trend lines alone.
    EXPECT_EQ(Hit(onUpper), ChartHit::HitChannelUpper);
    EXPECT_EQ(Hit(Px(0, 272, y - 3)), ChartHit::HitChannelLower);
    EXPECT_EQ(Hit(Px(0, 272, y)), ChartHit::HitTrendline);
}

// --- Gestures -------------------------------------------------------------------------------------------------------

TEST_F(ChartInput, TheMarkerToolMakesMarkersFromItsTemplateAndStaysOn)
{
    ASSERT_NE(Open(), nullptr);
    // A reference to the view's own template, so what is written here is the look the tool gives
    // to the markers it makes.
    CPlotMarker& look = m_view->m_markerTemplate;
    look.m_crColor = RGB(0, 128, 0);
    look.m_nPenStyle = 2;
    look.m_bShowCaption = true;
    look.m_strCaption = QStringLiteral("Stop");
    // The command toggles: called now it switches the tool on, and called again at the end of the
    // test it switches it off.
    m_view->OnInsertMarker();
    EXPECT_EQ(m_view->m_nToolMode, 1);
    EXPECT_EQ(m_view->CurrentCursorId(), 5031);
    const QPoint first = At(260, 45), second = At(270, 40);
    Click(first);
    Click(second);
    EXPECT_EQ(m_view->m_nToolMode, 1) << "the tool stays on";
    ASSERT_EQ(Markers(0), 2);
    for (int m : {0, 1}) {
        const CPlotMarker& made = Marker(0, m);
        // The value is the one at the clicked row, cast to float as the marker stores it; an exact
        // comparison with the double would fail.
        EXPECT_EQ(made.m_fValue, float(Plot().YToValue(0, (m == 0 ? first : second).y()))) << m;
        EXPECT_EQ(made.m_crColor, RGB(0, 128, 0));
        EXPECT_EQ(made.m_nPenStyle, 2);
        EXPECT_EQ(made.m_strCaption, QStringLiteral("Stop"));
        EXPECT_TRUE(made.m_bUserMarker);
        EXPECT_EQ(made.m_nIndex, m);
    }
    // The marker made last is the selected one, and its index is also the view's selected marker.
    EXPECT_TRUE(Marker(0, 1).m_bSelected);
    EXPECT_EQ(m_view->m_nSelectedMarker, 1);
    EXPECT_EQ(m_view->m_nCurrentPane, 0);
    // Switched off by its command: a click makes nothing.
    m_view->OnInsertMarker();
    EXPECT_EQ(m_view->CurrentCursorId(), 5029);
    Click(At(280, 35));
    EXPECT_EQ(Markers(0), 2);
}

TEST_F(ChartInput, DraggingAMarkerMovesItAndWithCtrlMovesACopy)
{
    ASSERT_NE(Open(), nullptr);
    const int m = m_view->AddMarker(0, 45);
    // A reference to the marker's slot in the pane, so the checks after the drag see the original
    // itself.
    CPlotMarker& original = Plot().m_panes[0].m_markers[m];
    original.m_crColor = RGB(200, 0, 0);
    original.m_nPenStyle = 1;
    original.m_strCaption = QStringLiteral("Target");
    // The marker just added is selected, so it is deselected to let the drag start from an
    // untouched chart.
    m_view->ClearSelection();
    // The template goes back to the defaults, so the colour, pen and caption found on the copy can
    // have come from the dragged marker alone.
    m_view->m_markerTemplate = CPlotMarker();
    Lay();
    const QPoint from = At(262, 45);
    const QPoint to = from + QPoint(0, 30);
    // The expected value is 45 plus the difference between the two rows, and not the value of the
    // row where the drag ends: the pixel grabbed need not stand for exactly 45. The pane's
    // rounding is applied to the sum, as the drag does it.
    const double moved = Plot().m_panes[0].RoundValue(45 + Plot().YToValue(0, to.y()) - Plot().YToValue(0, from.y()));
    Drag(from, to, Qt::ControlModifier);
    ASSERT_EQ(Markers(0), 2);
    EXPECT_EQ(original.m_fValue, 45) << "the clicked marker stays";
    // The selection has gone over to the copy, which is how the test finds it.
    const int copy = m_view->m_nSelectedMarker;
    ASSERT_NE(copy, m);
    const CPlotMarker& made = Marker(0, copy);
    EXPECT_EQ(made.m_fValue, float(moved));
    EXPECT_EQ(made.m_crColor, RGB(200, 0, 0));
    EXPECT_EQ(made.m_nPenStyle, 1);
    EXPECT_EQ(made.m_strCaption, QStringLiteral("Target"));
    EXPECT_TRUE(made.m_bUserMarker);
    EXPECT_TRUE(made.m_bSelected);
    EXPECT_FALSE(original.m_bSelected);

    // Without Ctrl the marker itself goes.
    Lay();
    // Sixty pixels up is a larger value. The copy must change while the number of markers stays at
    // two.
    Drag(Px(0, 262, made.m_fValue), Px(0, 262, made.m_fValue) + QPoint(0, -60));
    EXPECT_EQ(Markers(0), 2);
    EXPECT_GT(made.m_fValue, moved);
    EXPECT_EQ(original.m_fValue, 45);
}

TEST_F(ChartInput, TheTrendLineToolTakesTwoClicksAndStaysOn)
{
    ASSERT_NE(Open(), nullptr);
    m_view->OnInsertTrendline();
    // Click state 1 waits for the first point and 2 for the second; each has a cursor of its own.
    EXPECT_EQ(m_view->m_nTrendlineClickState, 1);
    EXPECT_EQ(m_view->CurrentCursorId(), 5035);
    const QPoint p1 = At(250, 45), p2 = At(280, 50);
    Click(p2);   // the later point first: the line still starts at the earlier one
    EXPECT_EQ(m_view->m_nTrendlineClickState, 2);
    EXPECT_EQ(m_view->CurrentCursorId(), 5037);
    // The first click keeps its point to itself; a line comes into being with the second.
    EXPECT_EQ(Trendlines(0), 0);
    Click(p1);
    EXPECT_EQ(m_view->m_nTrendlineClickState, 1);
    const CPlotTrendline& made = Plot().m_panes[0].m_trendlines[0];
    // The tool is still on, but over an existing line's end the cursor shows what a press would
    // take instead of the tool.
    Move(Px(0, made.m_v1.time, made.m_v1.value));
    EXPECT_EQ(m_view->CurrentCursorId(), 5040) << "over the new line's start";
    Move(At(262, 38));
    EXPECT_EQ(m_view->CurrentCursorId(), 5036);
    ASSERT_EQ(Trendlines(0), 1);
    const CPlotTrendline& line = Plot().m_panes[0].m_trendlines[0];
    // The point clicked second has the earlier time and is therefore the line's first point.
    EXPECT_EQ(line.m_v1.time, Plot().XToTime(p1.x()));
    EXPECT_EQ(line.m_v1.value, float(Plot().YToValue(0, p1.y())));
    EXPECT_EQ(line.m_v2.time, Plot().XToTime(p2.x()));
    EXPECT_EQ(line.m_v2.value, float(Plot().YToValue(0, p2.y())));
    // Selection 3 means the whole line, 1 its start and 2 its end.
    EXPECT_EQ(line.m_nSelection, 3);
    EXPECT_EQ(m_view->m_nSelectedTrendline, 0);
    // The dates of the points are those of their bars.
    EXPECT_EQ(CChartView::DateOf(line.m_dDate1, line.m_nDateStatus1).date(), m_bars[size_t(line.m_v1.time)].date);
    Click(At(255, 35));
    Click(At(260, 36));
    EXPECT_EQ(Trendlines(0), 2);
    // Switching the marker tool on keeps the trend line tool's click state.
    Click(At(265, 37));
    m_view->OnInsertMarker();
    EXPECT_EQ(m_view->m_nToolMode, 1);
    // The first click of a third line had been made, and the click state is left at 2 by the other
    // tool.
    EXPECT_EQ(m_view->m_nTrendlineClickState, 2);
}

TEST_F(ChartInput, DraggingAnEndPastTheStartExchangesThePointsAndGoesOnSmoothly)
{
    ASSERT_NE(Open(), nullptr);
    const int t = m_view->AddTrendline(0, _VALUE{250, 45, 0}, _VALUE{280, 48, 0});
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    // One extension is switched on so that the exchange of the points can be seen on the
    // extensions as well.
    line.m_bLeftExtension = true;
    m_view->ClearSelection();
    Lay();
    const QPoint B = Px(0, 280, 48);
    ASSERT_EQ(Hit(B), ChartHit::HitTrendlineEnd);
    Move(B);
    Press(B);
    EXPECT_EQ(line.m_nSelection, 2);
    // The first step stays to the right of the start at 250, and the other two lie to its left.
    const QPoint steps[] = {Px(0, 266, 47), Px(0, 244, 46), Px(0, 236, 46)};
    for (const QPoint& p : steps) {
        Move(p);
        // The time is 280 plus the difference between the two pixels' times, so the pixel where
        // the end was grabbed adds no error of its own.
        const int32_t expected = 280 + Plot().XToTime(p.x()) - Plot().XToTime(B.x());
        // Once the dragged point is earlier than 250 it has become the line's first point, so the
        // checks look for it there. The first point may never be later than the second.
        const _VALUE& moving = expected < 250 ? line.m_v1 : line.m_v2;
        EXPECT_EQ(moving.time, expected) << p.x();
        EXPECT_LE(line.m_v1.time, line.m_v2.time);
    }
    Release(steps[2]);
    EXPECT_EQ(line.m_v2.time, 250) << "the former start is the end now";
    EXPECT_EQ(line.m_v2.value, 45);
    EXPECT_EQ(line.m_v1.time, 280 + Plot().XToTime(steps[2].x()) - Plot().XToTime(B.x()));
    // The selection follows the point under the pointer through the exchange; left at 2 it would
    // make the drag go on with the wrong point.
    EXPECT_EQ(line.m_nSelection, 1) << "the dragged point is the start now";
    // An extension belongs to its point: the former start is now the right end, so its extension
    // runs to the right.
    EXPECT_FALSE(line.m_bLeftExtension);
    EXPECT_TRUE(line.m_bRightExtension);
}

TEST_F(ChartInput, CtrlDraggingASelectedLineDragsACopyAndAnUnselectedOneMovesIt)
{
    ASSERT_NE(Open(), nullptr);
    const int t = m_view->AddTrendline(0, _VALUE{250, 45, 0}, _VALUE{280, 48, 0});
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    line.m_crColor = RGB(0, 0, 200);
    Lay();
    // The middle of the line in time and value, far from both ends, so the press takes the body.
    const QPoint body = Px(0, 265, 46.5);
    ASSERT_EQ(Hit(body), ChartHit::HitTrendline);
    // The line just added is selected as a whole, and with Ctrl that is what makes the drag a
    // copy. The second half of the test shows the other case.
    ASSERT_EQ(line.m_nSelection, 3);
    const QPoint to = body + QPoint(45, 40);
    Drag(body, to, Qt::ControlModifier);
    ASSERT_EQ(Trendlines(0), 2);
    EXPECT_EQ(line.m_v1.time, 250) << "the clicked line stays";
    EXPECT_EQ(line.m_v2.value, 48);
    const CPlotTrendline& copy = Plot().m_panes[0].m_trendlines[m_view->m_nSelectedTrendline];
    ASSERT_NE(&copy, &line);
    // The 45 pixels are turned into bars through the plot, as a difference, and both points must
    // move by the same number.
    const int32_t dt = Plot().XToTime(to.x()) - Plot().XToTime(body.x());
    EXPECT_EQ(copy.m_v1.time, 250 + dt);
    EXPECT_EQ(copy.m_v2.time, 280 + dt);
    EXPECT_LT(copy.m_v1.value, 45);
    EXPECT_EQ(copy.m_crColor, RGB(0, 0, 200));

    // Not selected: the line itself is dragged.
    Click(At(290, 35));
    // A click into the empty pane takes the selection away, which sets up the second drag.
    EXPECT_EQ(line.m_nSelection, 0);
    Lay();
    const QPoint again = Px(0, 265, 46.5);
    Drag(again, again + QPoint(-30, 0), Qt::ControlModifier);
    EXPECT_EQ(Trendlines(0), 2);
    // The new time is reckoned from 250 again, which also proves that the first drag left this
    // line alone.
    EXPECT_EQ(line.m_v1.time, 250 + Plot().XToTime(again.x() - 30) - Plot().XToTime(again.x()));
}

TEST_F(ChartInput, SeriesDroppedOnAnotherPaneMoveOrWithCtrlCopyAndOutsideEveryPaneGo)
{
    ASSERT_NE(Open(), nullptr);
    // The period and the colour are given values of their own, so that a copy made with defaults
    // would be noticed.
    CPlotIndicator* ma = m_view->AddIndicator(0, IND_MA, false);
    CChartView::IndicatorParams(ma).Periods1 = 7;
    ma->GetLine(0)->m_crLine = RGB(0, 150, 0);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    const int other = rsi->m_nPane;
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    Lay();
    // Finds a point on the indicator's line at bar 268 or after, in whichever pane the indicator
    // is now. It reads the current layout, so after a change of panes it is called once Lay has
    // run.
    auto onLine = [&](const CPlotIndicator* indicator) {
        const CPlotSeries& s = *indicator->GetLine(0);
        const _VALUE& v = s.m_points[s.FirstPointAfter(268, true)];
        return Px(indicator->m_nPane, v.time, v.value);
    };
    // Counts by kind within one pane, which tells a move, a copy and a removal apart: a move
    // lowers one count and raises another, a copy just raises one.
    auto count = [&](int pane, int id) {
        int n = 0;
        for (const CPlotIndicator* i : Plot().m_panes[pane].m_indicators)
            n += i->m_nIndicatorId == id ? 1 : 0;
        return n;
    };
    const QPoint target = Plot().m_panes[other].m_rcPlot.Pixels().center();

    // Pressed and let go in place: it stays.
    Click(onLine(ma));
    EXPECT_EQ(count(0, IND_MA), 1);
    // The click did reach the line and selected it, so the indicator stayed although it was taken
    // hold of.
    EXPECT_EQ(m_view->m_nSelectedSeries, ma->GetLine(0)->m_nIndex);

    // With Ctrl a copy with the same settings joins the other pane.
    Drag(onLine(ma), target, Qt::ControlModifier);
    EXPECT_EQ(count(0, IND_MA), 1);
    ASSERT_EQ(count(other, IND_MA), 1);
    // The copy is the last in the list of its new pane.
    CPlotIndicator* copy = Plot().m_panes[other].m_indicators.back();
    EXPECT_EQ(CChartView::IndicatorParams(copy).Periods1, 7);
    EXPECT_EQ(copy->GetLine(0)->m_crLine, RGB(0, 150, 0));
    EXPECT_GT(copy->GetLine(0)->PointCount(), 200) << "computed in its new pane";

    // Without, it moves.
    Lay();
    // The copy from before is still there, so after the move the other pane has two averages and
    // the price pane none.
    Drag(onLine(ma), target);
    EXPECT_EQ(count(0, IND_MA), 0);
    EXPECT_EQ(count(other, IND_MA), 2);

    // Dropped where no pane is, it goes; its pane stays.
    Lay();
    // Twenty pixels to the right of the panes, where no pane answers.
    Drag(onLine(rsi), QPoint(Plot().m_panes[0].m_rcPlot.right + 20, target.y()));
    EXPECT_EQ(count(other, IND_RSI), 0);
    EXPECT_TRUE(Plot().m_panes[other].m_bInUse);

    // The price series is never moved or deleted.
    const QPoint bar = At(262, (PriceBar(262).high + PriceBar(262).low) / 2);
    // Makes sure the drags below really take hold of the price, or they would prove nothing.
    ASSERT_EQ(Hit(bar), ChartHit::HitSeries);
    Drag(bar, target);
    Drag(bar, QPoint(Plot().m_panes[0].m_rcPlot.right + 20, bar.y()));
    EXPECT_TRUE(Plot().m_series[0].m_bInUse);
    EXPECT_EQ(Plot().m_series[0].m_nPane, 0);
    EXPECT_EQ(Plot().m_series[0].m_nBarCount, 300);
}

TEST_F(ChartInput, SplitterBarrierAndLegendDrags)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    const int pane = rsi->m_nPane;
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    Lay();
    // The boundary follows the splitter; the weights keep the new heights.
    const int boundary = Plot().m_panes[pane].m_rcPlot.top;
    const int x = Plot().m_panes[pane].m_rcPlot.Pixels().center().x();
    // Sixty pixels up makes the lower pane taller by as much.
    Drag(QPoint(x, boundary), QPoint(x, boundary - 60));
    Lay();
    // Two pixels are allowed, because the heights are kept as weights and turned into whole pixels
    // again by the layout.
    EXPECT_NEAR(Plot().m_panes[pane].m_rcPlot.top, boundary - 60, 2);

    // The legend box goes with the pointer from its border.
    const Edges legend = LegendBox(pane);
    const Edges before = Plot().m_panes[pane].m_legend.m_rect;
    // Two pixels beside the box is on the border; inside the box a drag could take an indicator's
    // item instead.
    const QPoint border(legend.left - 2, (legend.top + legend.bottom) / 2);
    ASSERT_EQ(Hit(border), ChartHit::HitLegend);
    Drag(border, border + QPoint(80, 12));
    Edges after = before;
    after.Offset(80, 12);
    EXPECT_EQ(Plot().m_panes[pane].m_legend.m_rect, after);

    // The right barrier takes the pixels it is dragged by, in time units.
    Plot().m_bAutoScrollX = true;
    m_view->m_nAutoScrollX = 1;
    Lay();
    const int gap = Plot().GetRightGapPixels();
    const QPoint barrier(Plot().m_panes[0].m_rcPlot.right - gap, Plot().m_panes[0].m_rcPlot.Pixels().center().y());
    ASSERT_TRUE(m_view->HitRightBarrier(barrier));
    // Read before the drag, so the expected width rests on the scale the drag began with.
    const double secondsPerPixel = Plot().m_dSecPerPixel;
    Drag(barrier, barrier - QPoint(120, 0));
    // Dragging to the left widens the gap, so the 120 pixels are added to it. The sum is turned
    // into time units and cut to a whole number, and view and plot must hold the same one.
    EXPECT_EQ(m_view->m_nRightBarrier, int32_t((gap + 120) * secondsPerPixel));
    EXPECT_EQ(Plot().GetRightBarrier(), m_view->m_nRightBarrier);
}

// The scroll bar's handle dragged by the mouse: its moves pass the view's
// filter on their way to the bar, whose pointer the view does not track.
TEST_F(ChartInput, DraggingTheScrollBarsHandleScrollsTheChartBack)
{
    ASSERT_NE(Open(), nullptr);
    // The range was set on the plot directly, so the bar is brought up to date by hand before its
    // value is read.
    m_view->UpdateScrollBar();
    Lay();
    QScrollBar* bar = m_view->ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->isEnabled());
    const int before = bar->value();
    // There must be room to the left, or the drag could not lower the value.
    ASSERT_GT(before, bar->minimum());
    // The bar's own method for filling this option is protected, so the fields the style needs to
    // place the handle are copied one by one.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    const QPoint handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    // A third of the bar's width to the left, at the same height.
    const QPoint to(handle.x() - bar->width() / 3, handle.y());
    QTest::mouseMove(bar, handle);
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    // Moves in four quarters, as a hand does, so the filter sees moves on their way with the
    // button held and not just the end of the drag.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(bar, handle + (to - handle) * i / 4);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    PumpEvents();
    EXPECT_LT(bar->value(), before) << "the handle dragged left scrolls the chart back";
}

// --- Keys -------------------------------------------------------------------------------------------------------------

TEST_F(ChartInput, InsertSwitchesTheLastToolOnAgainAfterEscButNotAfterItsCommand)
{
    ASSERT_NE(Open(), nullptr);
    m_view->OnInsertTimeMarker();
    Key(Qt::Key_Escape);
    // Esc switches the tool off but leaves the last tool remembered, so Insert brings back mode 2.
    EXPECT_EQ(m_view->m_nToolMode, 0);
    Key(Qt::Key_Insert);
    EXPECT_EQ(m_view->m_nToolMode, 2);
    EXPECT_EQ(m_view->CurrentCursorId(), 5033);
    // With a tool on, Insert goes on to the next tool, round.
    Key(Qt::Key_Insert);
    // The round goes from 2 to 3, 1 and 2 again and leaves out 0, the state without a tool.
    EXPECT_EQ(m_view->m_nToolMode, 3);
    EXPECT_EQ(m_view->m_nTrendlineClickState, 1);
    Key(Qt::Key_Insert);
    EXPECT_EQ(m_view->m_nToolMode, 1);
    Key(Qt::Key_Insert);
    EXPECT_EQ(m_view->m_nToolMode, 2);
    m_view->OnInsertTimeMarker();   // off by its command
    // Switching off by the command forgets the last tool, so Insert has nothing to bring back and
    // the mode stays 0.
    EXPECT_EQ(m_view->m_nElementType, 0);
    Key(Qt::Key_Insert);
    EXPECT_EQ(m_view->m_nToolMode, 0);
}

TEST_F(ChartInput, TabCyclesMarkersRoundThroughLevelLinesAndDeleteLeavesTheLevels)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    const int pane = rsi->m_nPane;
    m_view->RecalcAllPanes();
    // With false the count takes in the level lines, and without it the user's markers alone, as
    // the counts after the deletions show: 0 against 2.
    ASSERT_EQ(Markers(pane, false), 2) << "the levels 30 and 70";
    // The levels hold indices 1 and 2, so the first marker gets 0 and the next two get 3 and 4.
    // The order in which Tab goes is that of the indices and not of the values.
    const int a = m_view->AddMarker(pane, 50), b = m_view->AddMarker(pane, 60), c = m_view->AddMarker(pane, 40);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
    m_view->SelectMarker(pane, a, true);
    // From 0 the levels are visited like any other marker, and after 4 the round begins again at
    // 0.
    const int order[] = {1, 2, 3, 4, 0, 1};
    for (int expected : order) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(m_view->m_nSelectedMarker, expected);
    }
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab goes from 1 to 0 and then round to the highest index.
    EXPECT_EQ(m_view->m_nSelectedMarker, 0);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_view->m_nSelectedMarker, 4);

    // Delete takes the user's markers from the highest down; the levels stay.
    const int next[] = {3, 0, -1};
    // Starting at 4, each deletion selects the next lower marker of the user: 3, then 0 past the
    // levels, then none.
    for (int expected : next) {
        Key(Qt::Key_Delete);
        EXPECT_EQ(m_view->m_nSelectedMarker, expected);
    }
    EXPECT_EQ(Markers(pane), 0);
    EXPECT_EQ(Markers(pane, false), 2);
    // Selecting a level line is allowed, so here it is the deletion itself that must refuse.
    m_view->SelectMarker(pane, 1, true);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Marker(pane, 1).m_bInUse) << "a level line is not deleted";
}

TEST_F(ChartInput, KeysMoveTheSelectedObjectByStepsOfItsUnits)
{
    ASSERT_NE(Open(), nullptr);
    // The step of a marker is one unit of the last decimal, so two decimals fix it at 0.01.
    Plot().m_panes[0].m_nDecimals = 2;
    const int m = m_view->AddMarker(0, 45);
    m_view->SelectMarker(0, m, true);
    const CPlotMarker& marker = Marker(0, m);
    // Shift takes ten steps and Ctrl a hundred: 45 goes to 45.1 and 46.1, and one plain step down
    // ends at 46.09.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(marker.m_fValue, 45.1f);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(marker.m_fValue, 46.1f);
    Key(Qt::Key_Down);
    EXPECT_FLOAT_EQ(marker.m_fValue, 46.09f);

    // A time marker: one bar, ten with Shift, sixty with Ctrl.
    const int tm = m_view->AddTimeMarker(270);
    m_view->SelectTimeMarker(tm, true);
    Key(Qt::Key_Right);
    EXPECT_EQ(Plot().m_timeMarkers[tm].m_nTime, 271);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Plot().m_timeMarkers[tm].m_nTime, 261);
    // The marker keeps a date beside its time, and the key has to change both.
    EXPECT_EQ(CChartView::DateOf(Plot().m_timeMarkers[tm].m_dDate, Plot().m_timeMarkers[tm].m_nDateStatus).date(),
              m_bars[261].date);

    // A trend line: Space goes whole, start, end, whole; the arrows move the part.
    m_view->ClearSelection();
    const int t = m_view->AddTrendline(0, _VALUE{250, 45, 0}, _VALUE{280, 48, 0});
    const CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    EXPECT_EQ(line.m_nSelection, 3);
    // The last step leaves the start selected, and the arrow keys below depend on that.
    const int parts[] = {1, 2, 3, 1};
    for (int expected : parts) {
        Key(Qt::Key_Space);
        EXPECT_EQ(line.m_nSelection, expected);
    }
    // The start alone moves by ten bars, from 250 to 260, and the end stays.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(line.m_v1.time, 260);
    EXPECT_EQ(line.m_v2.time, 280);
    Key(Qt::Key_Up);
    EXPECT_FLOAT_EQ(line.m_v1.value, 45.01f);
    Key(Qt::Key_Right, Qt::ControlModifier);   // sixty bars on: past the end, the points change places
    // The start goes from 260 to 320, beyond the end at 280, so 280 becomes the first point. The
    // selection changes to 2 and stays with the point that was moved.
    EXPECT_EQ(line.m_v1.time, 280);
    EXPECT_EQ(line.m_v2.time, 320);
    EXPECT_EQ(line.m_nSelection, 2);

    // The keypad keys and the brackets change the line's options.
    Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_TRUE(line.m_bAutoTrend);
    // The line is watched through a const reference; the cast is allowed because the line in the
    // pane is not const itself.
    const_cast<CPlotTrendline&>(line).m_nOrder = 5;
    // The order rises to 7 and stays there when the key is pressed once more.
    for (int expected : {6, 7, 7}) {
        Key(Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(line.m_nOrder, expected);
    }
    Key(Qt::Key_Plus);   // not the keypad's
    EXPECT_EQ(line.m_nOrder, 7);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(line.m_nOrder, 6);
    Key(Qt::Key_BracketLeft);
    EXPECT_TRUE(line.m_bLeftExtension);
    Key(Qt::Key_BracketRight);
    EXPECT_TRUE(line.m_bRightExtension);
}

TEST_F(ChartInput, LetterKeysToggleTheAxesAndTheDetailsPanelUnlessCtrlIsHeld)
{
    ASSERT_NE(Open(), nullptr);
    const bool left = Plot().m_bLeftAxis, right = Plot().m_bRightAxis, details = Plot().m_sidePanel.m_bVisible;
    // The time axis setting is a number, and what counts here is whether it is zero.
    const bool timeAxis = m_view->m_nTimeAxis != 0;
    Key(Qt::Key_L);
    Key(Qt::Key_R);
    Key(Qt::Key_I);
    Key(Qt::Key_T);
    EXPECT_NE(Plot().m_bLeftAxis, left);
    EXPECT_NE(Plot().m_bRightAxis, right);
    EXPECT_NE(Plot().m_sidePanel.m_bVisible, details);
    EXPECT_NE(m_view->m_nTimeAxis != 0, timeAxis);
    // This key is checked for a fixed result and not against an earlier value: one press must
    // leave the filter on.
    Key(Qt::Key_M);
    EXPECT_TRUE(Plot().m_sidePanel.m_bMyTradesOnly);
    Key(Qt::Key_L, Qt::ControlModifier);
    // One press of L has already changed the axis. Had Ctrl+L acted too, the axis would be back at
    // its first state and equal to the kept value.
    EXPECT_NE(Plot().m_bLeftAxis, left) << "Ctrl+L is not the command";
}

TEST_F(ChartInput, ALockedTerminalSwallowsKeysButPauseAndThePresses)
{
    ASSERT_NE(Open(), nullptr);
    // What the view lets pass reaches the windows around it.
    struct Counter : QObject {
        // Sits on the view's parent and counts the key and mouse presses that come up to it, which
        // happens when the view has not accepted them. It returns false, so it holds nothing back
        // itself.
        int keys = 0, presses = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            keys += e->type() == QEvent::KeyPress ? 1 : 0;
            presses += e->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } around;
    m_view->parentWidget()->installEventFilter(&around);
    const int m = m_view->AddMarker(0, 45);
    // A selected marker gives Delete something to delete and an accepted press something to
    // deselect; both would be seen.
    m_view->SelectMarker(0, m, true);
    SetTerminalLocked(true);
    SetLockScreenOption(true);
    // Keys sent straight to the plot, past the terminal's shortcuts.
    auto press = [&](int key) {
        // The event is delivered before sendEvent returns, so the checks can follow at once.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&Plot(), &e);
    };
    const bool left = Plot().m_bLeftAxis;
    press(Qt::Key_L);
    press(Qt::Key_Delete);
    EXPECT_EQ(Plot().m_bLeftAxis, left);
    EXPECT_EQ(Markers(0), 1);
    // The view does not just ignore a key while locked: the key must not reach the windows around
    // it either.
    EXPECT_EQ(around.keys, 0);
    // Pause goes on (past the terminal's own use of it as the lock's shortcut).
    QAction* lock = Frame().CommandAction(32956);
    ASSERT_NE(lock, nullptr);
    lock->setEnabled(false);
    press(Qt::Key_Pause);
    lock->setEnabled(true);
    EXPECT_EQ(around.keys, 1);
    // The spy starts here, after the keys, and is empty when the presses begin.
    QSignalSpy requests(m_view, &CChartView::ChartRequest);
    // A place without any object: on an unlocked chart a click here clears the selection and a
    // double click asks for the options.
    const QPoint empty = At(262, 40);
    DoubleClick(empty);
    EXPECT_TRUE(Marker(0, m).m_bSelected) << "no press reached the view";
    QTest::mousePress(&Plot(), Qt::RightButton, {}, empty);
    QTest::mouseRelease(&Plot(), Qt::RightButton, {}, empty);
    EXPECT_EQ(around.presses, 0);
    // A request may be sent after the press has been handled, so waiting events are worked off
    // before the count is taken as none.
    PumpEvents();
    EXPECT_EQ(requests.count(), 0);

    // Unlocked, the same keys and presses act.
    SetTerminalLocked(false);
    press(Qt::Key_L);
    EXPECT_NE(Plot().m_bLeftAxis, left);
    QTest::mousePress(&Plot(), Qt::RightButton, {}, empty);
    QTest::mouseRelease(&Plot(), Qt::RightButton, {}, empty);
    // Unlocked, a right press over the plot does come up to the parent, so the count of zero
    // before was due to the lock.
    EXPECT_EQ(around.presses, 1);
    DoubleClick(empty);
    ASSERT_TRUE(PumpUntil([&] { return requests.count() == 1; }));
    // The double click's first press cleared the selection, which it could not do while locked.
    EXPECT_FALSE(Marker(0, m).m_bSelected);
    // The counter lives on this test's stack, so it is taken off the parent before it goes.
    m_view->parentWidget()->removeEventFilter(&around);
}

TEST_F(ChartInput, DoubleClicksAskForThePropertiesOrTheIndicatorsDialog)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    const int pane = rsi->m_nPane;
    m_view->RecalcAllPanes();
    const int m = m_view->AddMarker(0, 45);
    Lay();
    QSignalSpy requests(m_view, &CChartView::ChartRequest);
    // Waits for a request if none has come yet and takes it out of the list, so each call sees the
    // next one. The three numbers are the message, the pane and the series, with -1 for no series.
    auto last = [&] {
        EXPECT_TRUE(requests.count() > 0 || requests.wait(5000));
        const QList<QVariant> r = requests.takeFirst();
        return std::array<int, 3>{r[0].toInt(), r[1].toInt(), r[2].toInt()};
    };
    DoubleClick(At(262, 40));
    EXPECT_EQ(last(), (std::array<int, 3>{WM_CHART_ITEMPROPERTIES, 0, -1}));
    DoubleClick(Px(0, 262, 45));
    // The request for a marker is the same as for the empty pane, since it names no marker. What
    // tells them apart is the selection checked next.
    EXPECT_EQ(last(), (std::array<int, 3>{WM_CHART_ITEMPROPERTIES, 0, -1}));
    EXPECT_EQ(m_view->m_nSelectedMarker, m);
    // The legend: an item asks for its indicator's options, the box's empty line for the dialog.
    const Edges box = LegendBox(pane);
    // The item's rectangle is relative to the legend box, hence the added corner; twelve pixels
    // in, the point is past the check box.
    const QPoint item(box.left + 12, box.top + (rsi->m_rcLegend.top + rsi->m_rcLegend.bottom) / 2);
    DoubleClick(item);
    EXPECT_EQ(last(), (std::array<int, 3>{WM_CHART_ITEMPROPERTIES, pane, rsi->GetLine(0)->m_nIndex}));
    DoubleClick(QPoint(box.left + 2, box.bottom - 2));
    EXPECT_EQ(last(), (std::array<int, 3>{WM_CHART_INDICATORS, pane, 0}));
    // Enter asks for the current selection's options.
    Key(Qt::Key_Return);
    // The double click in the legend left the indicator's pane current, and with no series
    // selected the request carries -1.
    EXPECT_EQ(last(), (std::array<int, 3>{WM_CHART_ITEMPROPERTIES, pane, -1}));
    // With a tool on an empty pane asks for nothing.
    m_view->OnInsertTimeMarker();
    DoubleClick(At(262, 40));
    PumpEvents();
    EXPECT_EQ(requests.count(), 0);
}

// --- The cursor ----------------------------------------------------------------------------------------------------

TEST_F(ChartInput, TheCursorTellsWhatThePointerWouldTake)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, false);
    const int pane = rsi->m_nPane;
    CPlotIndicator* ma = m_view->AddIndicator(0, IND_MA, false);
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    m_view->AddMarker(0, 45);
    m_view->AddTimeMarker(270);
    const int plain = m_view->AddTrendline(0, _VALUE{250, 50, 0}, _VALUE{280, 52, 0});
    const int margins = m_view->AddTrendline(0, _VALUE{284, 36, 0}, _VALUE{292, 37, 0});
    // With margins the line also answers along vertical lines through its ends, which the case
    // named margin needs.
    Plot().m_panes[0].m_trendlines[margins].m_bShowMargins = true;
    // The line added last is still selected, so the selection is cleared to test the cursors of
    // unselected objects.
    m_view->ClearSelection();
    Lay();
    const CPlotSeries& line = *ma->GetLine(0);
    const _VALUE& onMa = line.m_points[line.FirstPointAfter(275, true)];
    const Edges legend = LegendBox(pane);
    const int boundary = Plot().m_panes[pane].m_rcPlot.top;
    struct Case {
        const char* what;
        QPoint p;
        Qt::KeyboardModifiers keys;
        int cursor;
    };
    // Each object has one cursor for moving and, with Ctrl, another for copying. The margin is
    // touched at value 40, away from the line's end at 36, and shows the same cursor as a time
    // marker.
    const Case cases[] = {
        {"empty pane", At(262, 40), {}, 5029},
        {"marker", Px(0, 262, 45), {}, 5027},
        {"marker, Ctrl", Px(0, 262, 45), Qt::ControlModifier, 5032},
        {"time marker", Px(0, 270, 38), {}, 5026},
        {"time marker, Ctrl", Px(0, 270, 38), Qt::ControlModifier, 5034},
        {"start", Px(0, 250, 50), {}, 5040},
        {"start, Ctrl", Px(0, 250, 50), Qt::ControlModifier, 5041},
        {"end", Px(0, 280, 52), {}, 5043},
        {"end, Ctrl", Px(0, 280, 52), Qt::ControlModifier, 5042},
        {"body", Px(0, 265, 51), {}, 5038},
        {"body, Ctrl", Px(0, 265, 51), Qt::ControlModifier, 5039},
        {"margin", Px(0, 284, 40), {}, 5026},
        {"series", Px(0, onMa.time, onMa.value), {}, 5028},
        {"legend border", QPoint(legend.left - 2, legend.top + 4), {}, 5049},
        {"splitter", QPoint(legend.left + 200, boundary), {}, 5020},
        {"Shift", At(262, 40), Qt::ShiftModifier, 5030},
        {"right axis", QPoint(Plot().m_panes[0].m_rcPlot.right + 10, At(262, 40).y()), {}, 5030},
    };
    // Each move gives the keys held with it, so Ctrl or Shift from one case does not carry over to
    // the next.
    for (const Case& c : cases) {
        MoveWith(c.p, c.keys);
        EXPECT_EQ(m_view->CurrentCursorId(), c.cursor) << c.what;
    }
    // The last case ended over the right axis, so the plot must now show picture 5030. This
    // compares the picture itself, where the loop compared numbers.
    EXPECT_EQ(Plot().cursor().pixmap().toImage(), LoadResCursor(5030).pixmap().toImage());
    // Outside the panes the status fields are empty.
    EXPECT_TRUE(m_view->TimeField()->text().isEmpty());
    EXPECT_TRUE(m_view->ValueField()->text().isEmpty());
    (void)plain;

    // The barrier while time autoscroll is on.
    Plot().m_bAutoScrollX = true;
    MoveWith(QPoint(Plot().m_panes[0].m_rcPlot.right - Plot().GetRightGapPixels(), At(262, 40).y()), {});
    EXPECT_EQ(m_view->CurrentCursorId(), 5022);
    // Off again, or the barrier would go on answering for the pointer positions below.
    Plot().m_bAutoScrollX = false;

    // A tool's cursor over panes and series.
    m_view->OnInsertMarker();
    // This point shows the series cursor without a tool; with the marker tool on, the tool's own
    // cursor wins.
    MoveWith(Px(0, onMa.time, onMa.value), {});
    EXPECT_EQ(m_view->CurrentCursorId(), 5031);
    m_view->OnInsertMarker();

    // The magnifier: in, out with Shift, none at the end of the codes or with automatic X-scaling.
    m_view->OnMagnify();
    // A code inside the range, so zooming in and out are both possible at first.
    m_view->m_nScaleX = 3;
    MoveWith(At(262, 40), {});
    EXPECT_EQ(m_view->CurrentCursorId(), 5044);
    MoveWith(At(262, 40), Qt::ShiftModifier);
    EXPECT_EQ(m_view->CurrentCursorId(), 5045);
    // The finest code: zooming in is no longer possible, and the cursor says so.
    m_view->m_nScaleX = -2;
    MoveWith(At(263, 40), {});
    EXPECT_EQ(m_view->CurrentCursorId(), 5046);
    m_view->m_nScaleX = 3;
    // Automatic scaling rules the magnifier out at any code, so code 3 is put back first to leave
    // that as the one cause.
    Plot().m_bAutoScaleX = true;
    MoveWith(At(263, 40), Qt::ShiftModifier);
    EXPECT_EQ(m_view->CurrentCursorId(), 5046);
    Plot().m_bAutoScaleX = false;
    m_view->OnMagnify();

    // A pressed indicator line taken along: moved, or copied with Ctrl.
    const QPoint grip = Px(0, onMa.time, onMa.value);
    // The pointer is moved onto the line before the press, as a hand would do it.
    Move(grip);
    Press(grip);
    // The move after the press is what turns it into a drag, and one pixel is enough for the
    // cursor to change.
    MoveWith(grip + QPoint(0, 1), {});
    EXPECT_EQ(m_view->CurrentCursorId(), 5047);
    // Ctrl is taken up while the drag is under way, so the choice between moving and copying is
    // still open after the press.
    MoveWith(grip + QPoint(40, 60), Qt::ControlModifier);
    EXPECT_EQ(m_view->CurrentCursorId(), 5048);
    // Let go where it was pressed, in the indicator's own pane, so the drag ends without moving it
    // to another.
    Release(grip);
}

TEST(ChartCursors, EveryPointerModeHasItsPictureWithItsHotSpotOnIt)
{
    // This test has no fixture, and Qt needs an application object before pixmaps can be made.
    EnsureApplication();
    for (int id : {5020, 5022}) {
        ASSERT_TRUE(HasResCursor(id)) << id;
    }
    for (int id = 5026; id <= 5049; ++id) {
        ASSERT_TRUE(HasResCursor(id)) << id;
        const QCursor cursor = LoadResCursor(id);
        const QImage image = cursor.pixmap().toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << id;
        // Two opposite corners must both have an alpha of 0, or the sum would not be 0.
        EXPECT_EQ(qAlpha(image.pixel(0, 31)) + qAlpha(image.pixel(31, 0)), 0) << id << ": a see-through background";
        // The hot spot lies on the drawing (or in the middle of a cross).
        const QPoint hot = cursor.hotSpot();
        // Counts the opaque pixels in the square of 25 around the hot spot; more than four are
        // needed, so a cross with an open middle passes too. Positions outside the picture are
        // ruled out before the pixel is read, which matters for a hot spot at the edge.
        int opaque = 0;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                opaque += QRect(0, 0, 32, 32).contains(hot + QPoint(dx, dy)) && qAlpha(image.pixel(hot + QPoint(dx, dy))) == 255;
        EXPECT_GT(opaque, 4) << id;
    }
}

// --- Texts -------------------------------------------------------------------------------------------------------------

TEST_F(ChartInput, TheBarTipNamesEachFieldWithItsBlanksAndStaysWithinItsBar)
{
    ASSERT_NE(Open(), nullptr);
    // Prices are written with the decimals of the price pane, but the volume with those of pane 1.
    const int p = Plot().m_panes[0].m_nDecimals, v = Plot().m_panes[1].m_nDecimals;
    auto number = [](float x, int d) { return FormatFloatScaled(x, d, true, true); };
    const BAR& bar = PriceBar(262);
    // Built from the bar and the suite's own dates, so it follows the data; the blanks after each
    // name are part of the text and are compared too.
    const QString expected = QStringLiteral("Date:      ") + m_bars[262].date.toString(QStringLiteral("dd.MM.yyyy"))
                             + QStringLiteral("\nOpen:     ") + number(bar.open, p) + QStringLiteral("\nHigh:       ")
                             + number(bar.high, p) + QStringLiteral("\nLow:        ") + number(bar.low, p)
                             + QStringLiteral("\nClose:    ") + number(bar.close, p) + QStringLiteral("\nVolume: ")
                             + number(bar.weightSum, v);
    EXPECT_EQ(m_view->FormatBarTip(bar), expected);

    // Over the bar the tip comes up with that text; within the bar it is not given again.
    CChartTip* tip = m_view->Tip();
    ASSERT_NE(tip, nullptr);
    const QPoint middle = At(262, (bar.high + bar.low) / 2);
    Move(middle);
    // The tip comes up after a while and not with the move itself, so the test waits for it.
    ASSERT_TRUE(PumpUntil([&] { return tip->isVisible(); }));
    EXPECT_EQ(tip->Text(), expected);
    // The tip counts how often it was given a text, which shows a needless update that comparing
    // the text would miss.
    const int given = tip->TextsGiven();
    Move(middle + QPoint(1, 1));
    Move(middle + QPoint(-1, 2));
    EXPECT_EQ(tip->TextsGiven(), given);
    EXPECT_TRUE(tip->isVisible());
    const BAR& next = PriceBar(263);
    Move(At(263, (next.high + next.low) / 2));
    // Exactly one more: the step to the next bar gives the text once.
    EXPECT_EQ(tip->TextsGiven(), given + 1);
    EXPECT_TRUE(tip->Text().startsWith(QStringLiteral("Date:      ") + m_bars[263].date.toString(QStringLiteral("dd.MM.yyyy"))));
    // The status fields: the bar's day, the value under the pointer.
    const QPoint at = At(263, (next.high + next.low) / 2);
    // The status field writes the year with two digits, the tip with four.
    EXPECT_EQ(m_view->TimeField()->text(), m_bars[263].date.toString(QStringLiteral("dd.MM.yy")));
    // The value is that of the pointer's row and not one of the bar's prices.
    EXPECT_EQ(m_view->ValueField()->text(), FormatFloatScaled(float(Plot().YToValue(0, at.y())), p, false, true));
    // Off the panes the tip goes and the fields empty.
    Move(QPoint(Plot().m_panes[0].m_rcPlot.right + 10, at.y()));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->IsActive());
    // With the last series forgotten, coming back to the same bar counts as new and gives the tip
    // its text again.
    EXPECT_EQ(m_view->m_nLastTipSeries, -1);
    EXPECT_TRUE(m_view->TimeField()->text().isEmpty());
    EXPECT_TRUE(m_view->ValueField()->text().isEmpty());
}

TEST_F(ChartInput, TipsOfMarkersAndTrendLines)
{
    ASSERT_NE(Open(), nullptr);
    CPlotPane& pane = Plot().m_panes[0];
    pane.m_nDecimals = 2;
    // A fixed lower bound of 0 brings the value 12.5 into view, which lies below the range the
    // bars alone would give.
    pane.m_bAutoMin = false;
    pane.m_fFixedMin = 0;
    m_view->AddMarker(0, 50);
    m_view->AddMarker(0, 52);
    const int third = m_view->AddMarker(0, 12.5);
    Plot().m_series[0].m_nBarStyle = 6;   // the bars out of the way
    Lay();
    // The tooltip is asked for directly, so there is no pointer to move and no delay to wait for.
    m_view->UpdateTooltip(Px(0, 262, 12.5));
    // Texts count from 1, so the marker with index 2 is called Marker 3.
    EXPECT_EQ(third, 2);
    EXPECT_EQ(m_view->Tip()->Text(), QStringLiteral("Marker 3\nValue: 12.50"));

    // A regression line's upper channel line: the curve plus the larger width with SymmChannel.
    m_view->ClearSelection();
    const int t = m_view->AddTrendline(0, _VALUE{244, 30, 0}, _VALUE{296, 30, 0});
    CPlotTrendline& line = pane.m_trendlines[t];
    line.m_bAutoTrend = true;
    line.m_bAutoChannel = true;
    line.m_nOrder = 2;
    m_view->RecalcTrendline(0, t);
    // Set after the fit: the two widths stay as they were found, and the option just makes the
    // larger one count on both sides.
    line.m_bSymmChannel = true;
    ASSERT_GT(line.m_dChannelUp + line.m_dChannelDown, 0);
    const double wide = std::max(line.m_dChannelUp, line.m_dChannelDown);
    Lay();
    // The curve is evaluated at the time from the line's first point, 270 - 244 = 26, and the
    // wider width is added to get onto the upper line.
    const QPoint upper = Px(0, 270, line.Evaluate(270 - 244) + wide);
    ASSERT_EQ(Hit(upper), ChartHit::HitChannelUpper);
    // The pixel is turned back into a time because rounding may put it beside 270, and the text is
    // made for the pixel.
    const int32_t time = Plot().XToTime(upper.x());
    m_view->UpdateTooltip(upper);
    EXPECT_EQ(m_view->Tip()->Text(),
              QStringLiteral("Trendline %1, Upper\nPolynomial Order: 2\nDate: ").arg(t + 1)
                  + m_bars[size_t(time)].date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\nValue: ")
                  + FormatFloatScaled(float(line.Evaluate(double(time) - 244) + wide), 3, true, true));

    // A plain line tells its slope per bar, a line with one time none.
    const int s = m_view->AddTrendline(0, _VALUE{250, 40, 0}, _VALUE{290, 44, 0});
    // Both points have the same time, so there is no number of bars to divide the rise by and no
    // slope to show.
    const int u = m_view->AddTrendline(0, _VALUE{292, 40, 0}, _VALUE{292, 44, 0});
    Lay();
    m_view->UpdateTooltip(Px(0, 270, 42));
    // The slope is (44 - 40) / (290 - 250) = 0.1 per bar.
    EXPECT_EQ(m_view->Tip()->Text(), QStringLiteral("Trendline %1\nDate: ").arg(s + 1)
                                         + m_bars[size_t(Plot().XToTime(Px(0, 270, 42).x()))].date.toString(
                                             QStringLiteral("dd.MM.yyyy"))
                                         + QStringLiteral("\nSlope: ") + FormatDoubleScaled(0.1, 6, true, true));
    m_view->UpdateTooltip(Px(0, 292, 42));
    EXPECT_TRUE(m_view->Tip()->Text().startsWith(QStringLiteral("Trendline %1\nDate: ").arg(u + 1)));
    EXPECT_FALSE(m_view->Tip()->Text().contains(QStringLiteral("Slope")));
}

TEST_F(ChartInput, IntradayTextsHaveATimeAndTheStatusFieldShowsSecondsBelowAMinute)
{
    ASSERT_NE(Open(&m_intraday), nullptr);
    ASSERT_EQ(Plot().GetCompression(), 'I');
    ASSERT_EQ(Plot().m_series[0].m_nBarCount, 40);
    Show(-1, 45);
    // Bar 5 begins 25 minutes after 10:05, at 10:30, the time all the texts below must show.
    const BAR& bar = PriceBar(5);
    const QString tip = m_view->FormatBarTip(bar);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Date:      11.03.2024\nTime:      10:30\nOpen:     "))) << tip.toStdString();
    const int tm = m_view->AddTimeMarker(5);
    Lay();
    const QPoint onMarker = Px(0, 5, 23);
    m_view->UpdateTooltip(onMarker);
    // A time marker's text has seconds even on five-minute bars, unlike a bar's tip and the status
    // field.
    EXPECT_EQ(m_view->Tip()->Text(), QStringLiteral("Time Marker %1\nDate: 11.03.2024\nTime: 10:30:00").arg(tm + 1));
    Move(At(5, 23.5));
    EXPECT_EQ(m_view->TimeField()->text(), QStringLiteral("10:30"));
    // Half-minute bars show the seconds.
    Plot().SetCompression('I', 30);
    // Moved to another height, so the field is filled again after the change of period; the same
    // bar is now shown with seconds.
    Move(At(5, 23));
    EXPECT_EQ(m_view->TimeField()->text(), QStringLiteral("10:30:00"));
}

// --- Fits and dates ----------------------------------------------------------------------------------------------------

TEST_F(ChartInput, DatesOfTimeCoordinatesPastTheLastBarCountPeriods)
{
    ASSERT_NE(Open(), nullptr);
    const QDate last = m_bars.back().date;
    // A time before the first bar gives the first bar's date; nothing is counted backwards.
    EXPECT_EQ(m_view->TimeToDate(-5).date(), m_bars[0].date);
    EXPECT_EQ(m_view->TimeToDate(100).date(), m_bars[100].date);
    // The last of the 300 bars has the number 299, so 301 is two periods on, and on daily bars
    // that is two days.
    EXPECT_EQ(m_view->TimeToDate(301).date(), last.addDays(2));
    struct Case {
        char letter;
        int index;
        int daysPerPeriod;
    };
    const Case cases[] = {{'W', -1, 7}, {'M', 0, 30}, {'Q', 1, 122}, {'Y', 2, 365}};
    for (const Case& c : cases) {
        // The letter of the plot and the index of the view name the same period and are set
        // together; after that the bars are grouped anew and counted again.
        Plot().SetCompression(c.letter, 0);
        m_view->SetCompression(c.index);
        const CPlotSeries& price = Plot().m_series[0];
        const int32_t n = price.m_nBarCount;
        ASSERT_GT(n, 0) << c.letter;
        const QDateTime lastDate = CChartView::DateOf(price.m_bars[n - 1].date, price.m_bars[n - 1].dateStatus);
        // The last bar is n - 1, so n + 2 is three periods past it: 21 days for weeks, 90 for
        // months, 366 for quarters and 1095 for years.
        EXPECT_EQ(m_view->TimeToDate(n + 2), lastDate.addDays(3 * c.daysPerPeriod)) << c.letter;
    }
}

namespace {

// A bare view whose price series holds bars made by hand: the start, high,
// low and close of each.
struct HandBar {
    int32_t start;
    float high, low, close;
};

// Works on a view without a frame, a store or a data file, so the fits depend on nothing but the
// bars written here. The tests first call Bars for the price series and then Line, which fits the
// pane's first trend line over them.
class ChartFitsOnBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_view = std::make_unique<CChartView>(nullptr, 0);
        // The view gets its chart set up here before bars or lines are written into it.
        m_view->ResetChart(false);
    }
    // Replaces the price series with the given bars. Each bar goes into the bar list and its close
    // into the point list as well, so the two describe the same data.
    void Bars(char code, int32_t interval, const std::vector<HandBar>& bars) const
    {
        m_view->m_plot.SetCompression(code, 0);
        CPlotSeries& price = m_view->m_plot.m_series[0];
        price.Clear();
        price.m_nBarInterval = interval;
        for (int i = 0; i < int(bars.size()); ++i) {
            BAR b;
            b.start = bars[i].start;
            // A bar ends where the next one would begin, which on trade bars decides the bar a
            // time falls into.
            b.end = b.start + interval;
            b.high = bars[i].high;
            b.low = bars[i].low;
            b.open = b.close = bars[i].close;
            b.count = 1;
            // Room is made for index i before it is written, and the count goes up once the bar is
            // complete.
            price.m_bars.Reserve(i);
            price.m_bars[i] = b;
            price.m_nBarCount = i + 1;
            price.AddValue(b.start, b.close, 0);
        }
    }
    // Always uses the first slot of the price pane. The references from earlier calls therefore
    // refer to the same line and show the newest fit, not the one they were returned for.
    CPlotTrendline& Line(int32_t time1, int32_t time2, int order, bool channel = false) const
    {
        CPlotTrendline& line = m_view->m_plot.m_panes[0].m_trendlines[0];
        line.m_bInUse = true;
        line.m_bAutoTrend = true;
        line.m_bAutoChannel = channel;
        line.m_nOrder = order;
        // The values start at 0, so the heights found at both ends after the call come from the
        // fit.
        line.m_v1 = {time1, 0, 0};
        line.m_v2 = {time2, 0, 0};
        m_view->RecalcTrendline(0, 0);
        return line;
    }
    // Daily bars 0..n-1 with closes that wander.
    static std::vector<HandBar> Daily(int n)
    {
        std::vector<HandBar> bars;
        for (int i = 0; i < n; ++i) {
            // For bar 4 the close is 20 + 28 % 5 - 1 = 22, the high 22 + 1 + 1 = 24 and the low 22
            // - 0.5 = 21.5. The numbers are quarters and halves, which floats hold exactly, so
            // tests may compare them without a tolerance.
            const float close = 20 + float((i * 7) % 5) - 0.25f * float(i);
            bars.push_back({i, close + 1 + float(i % 3), close - 0.5f - float(i % 2), close});
        }
        return bars;
    }

    std::unique_ptr<CChartView> m_view;
};

} // namespace

TEST_F(ChartFitsOnBars, ARegressionLineFitsTheBarsOfItsRangeAtTheOrderTheyAllow)
{
    const std::vector<HandBar> daily = Daily(12);
    Bars('D', 1, daily);
    // One bar in range: flat at its close.
    {
        // A single bar cannot carry an order of 3: the line is flat at its close, 22, and the
        // higher coefficients are zero.
        const CPlotTrendline& line = Line(4, 4, 3);
        EXPECT_EQ(line.m_coef[0], daily[4].close);
        for (int i = 1; i < 8; ++i)
            EXPECT_EQ(line.m_coef[i], 0) << i;
        EXPECT_EQ(line.m_v1.value, daily[4].close);
        EXPECT_EQ(line.m_v2.value, daily[4].close);
    }
    // Three bars at order 5: a parabola through all three, the order kept.
    {
        // Three points determine a parabola at most, so the fit uses order 2 while the line keeps
        // the 5 it was given, for a wider range later.
        const CPlotTrendline& line = Line(6, 8, 5);
        EXPECT_EQ(line.m_nOrder, 5);
        // The closes of bars 6 to 8 are 20.5, 22.25 and 19, which do not lie on a straight line,
        // so the square term must be there.
        EXPECT_NE(line.m_coef[2], 0);
        for (int i = 3; i < 8; ++i)
            EXPECT_EQ(line.m_coef[i], 0) << i;
        // With as many coefficients as points the curve passes through each close; the tolerance
        // is for rounding in the solution.
        for (int k = 6; k <= 8; ++k)
            EXPECT_NEAR(line.Evaluate(k - 6), daily[k].close, 1e-3) << k;
        EXPECT_NEAR(line.m_v2.value, daily[8].close, 1e-3);
    }
    // An order read from storage beyond 7 is held at 7.
    EXPECT_EQ(Line(0, 11, 9).m_nOrder, 7);
    // The lower limit works like the upper one: an order of -2 is held at 0.
    EXPECT_EQ(Line(0, 11, -2).m_nOrder, 0);
}

TEST_F(ChartFitsOnBars, ChannelWidthsAreTheLargestHighAboveAndLowBelowTheCurve)
{
    const std::vector<HandBar> daily = Daily(12);
    Bars('D', 1, daily);
    const CPlotTrendline& line = Line(2, 9, 1, true);
    // Both start at 0, so a side where nothing rises above or falls below the curve has the width
    // 0 and not a negative one.
    double up = 0, down = 0;
    // Goes over the bars at both ends as well, for they belong to the range.
    for (int k = 2; k <= 9; ++k) {
        const double y = line.Evaluate(k - 2);
        up = std::max(up, daily[k].high - y);
        down = std::max(down, y - daily[k].low);
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    // The same curve is evaluated at the same times, so the widths are expected to agree to the
    // last few bits.
    EXPECT_DOUBLE_EQ(line.m_dChannelUp, up);
    EXPECT_DOUBLE_EQ(line.m_dChannelDown, down);

    // Narrowed to one bar the line lies flat with no channel at all.
    Line(5, 5, 1, true);
    // The line seen here is the one the call above has just fitted again, since both use the same
    // slot.
    EXPECT_EQ(line.m_dChannelUp, 0);
    EXPECT_EQ(line.m_dChannelDown, 0);
}

TEST_F(ChartFitsOnBars, OnTradeBarsTheRangeRunsFromTheStartsBarToTheBarAfterTheEnds)
{
    // Minute bars from 0 on, with a gap from 600 to 900.
    std::vector<HandBar> bars;
    // The closes are a tenth of the start time, so the mean of a fit tells which bars went into
    // it. The bars start at 0 to 540 and at 900 to 1740.
    for (int32_t t = 0; t < 1800; t += 60) {
        if (t < 600 || t >= 900)
            bars.push_back({t, float(t) / 10 + 2, float(t) / 10 - 1, float(t) / 10});
    }
    Bars('X', 60, bars);
    struct Case {
        int32_t time1, time2;
        std::vector<int32_t> starts;   // the bars fitted
    };
    // For 130 to 250 the start lies in bar 120 and the end in bar 240, and bar 300 follows: the
    // mean is (12 + 18 + 24 + 30) / 4 = 21. With 0 and 0 the bar after the end still joins, which
    // makes two bars. At 1790 the last bar has none after it.
    const Case cases[] = {
        {130, 250, {120, 180, 240, 300}},   // from the start's bar to the one after the end's, both taken
        {0, 0, {0, 60}},
        {550, 910, {540, 900, 960}},        // across the gap
        {540, 610, {540}},                  // into the gap: one bar is too few
        {1700, 1790, {1680, 1740}},         // the last bars of the chart
        {5000, 6000, {}},                   // after every bar
    };
    for (const Case& c : cases) {
        // Order 0: the mean of the closes fitted.
        const CPlotTrendline& line = Line(c.time1, c.time2, 0);
        double expected = 0;
        for (int32_t start : c.starts)
            expected += double(start) / 10;
        // Two bars are the least for a fit on trade bars. Below that the line is flat at the close
        // of the chart's last bar, 174, wherever its own points lie.
        if (c.starts.size() >= 2)
            EXPECT_NEAR(line.m_coef[0], expected / double(c.starts.size()), 1e-3) << c.time1;
        else   // too few: flat at the last bar's close
            EXPECT_EQ(line.m_coef[0], bars.back().close) << c.time1;
    }
}

TEST(ChartFits, ASingularFitKeepsTheLinesCoefficients)
{
    EnsureApplication();
    CChartView view(nullptr, 0);
    view.ResetChart(false);
    view.m_plot.SetCompression('D', 0);
    CPlotSeries& price = view.m_plot.m_series[0];
    price.Clear();
    price.m_nBarInterval = 1;
    // Two bars with the same start: the fit's matrix has no inverse.
    for (int i = 0; i < 2; ++i) {
        // The closes differ, 10 and 11, but the times do not, so no slope can be worked out
        // between them.
        BAR b;
        b.start = 5;
        b.end = 6;
        b.open = b.high = b.low = b.close = 10.0f + float(i);
        price.m_bars.Reserve(i);
        price.m_bars[i] = b;
        price.m_nBarCount = i + 1;
        price.AddValue(5, b.close, 0);
    }
    CPlotTrendline& line = view.m_plot.m_panes[0].m_trendlines[0];
    line.m_bInUse = true;
    line.m_bAutoTrend = true;
    line.m_nOrder = 1;
    // Values and coefficients get numbers that the bars could not produce, so any trace of a fit
    // would show.
    line.m_v1 = {0, 7, 0};
    line.m_v2 = {9, 8, 0};
    line.m_coef[0] = 7;
    line.m_coef[1] = 0.125;
    // An order of 1 is allowed for two bars, so the fit is really tried and fails in the solution,
    // not in the count of the bars.
    view.RecalcTrendline(0, 0);
    EXPECT_EQ(line.m_coef[0], 7);
    EXPECT_EQ(line.m_coef[1], 0.125);
    // The heights of the ends stay too: a failed fit must not half change the line.
    EXPECT_EQ(line.m_v1.value, 7);
    EXPECT_EQ(line.m_v2.value, 8);
}

// --- A "PLOT" window over a slot's trades -------------------------------------------------------------------------------

namespace {

// Fills a slot with trades by hand and opens a window over them, where times are seconds and not
// bar numbers. The zone is pinned by a member, so it holds before SetUp turns local times into
// seconds and until the fixture is gone.
class TradesInput : public CChartFixture, public InputDriver {
protected:
    void SetUp() override
    {
        CChartFixture::SetUp();
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        ASSERT_NE(m_s, nullptr);
        m_s->m_strCaption = QStringLiteral("Demo");
        m_s->m_bCurrentDateOnly = 0;
        AddBoard(*m_s, QStringLiteral("TQBR"));
        AddSecurity(*m_s, QStringLiteral("TQBR"), QStringLiteral("BRVK"), QStringLiteral("Brenvik_Shipyards"));
        // A trade every 10 s from 10:00 for three hours.
        for (int i = 0; i < 1080; ++i)
            AddTrade(*m_s, i + 1, T(10, 0, 0) + 10 * i, QStringLiteral("TQBR"), QStringLiteral("BRVK"),
                     10000 + (i % 37) * 3 + i / 20, 1 + i % 4);
    }
    // Seconds of a local time on the fixture's day, in the pinned zone.
    int64_t T(int hour, int minute, int second) const { return LocalSeconds(m_day, hour, minute, second); }
    // Minute bars from 10:20 to 11:20 in view.
    CChartView* Open()
    {
        Frame().move(0, 0);
        Frame().resize(800, 800);
        Frame().show();
        CHistoryChartFrame* frame = OpenPlot(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
        if (!frame)
            return nullptr;
        frame->show();
        frame->move(0, 0);
        frame->resize(780, 560);
        PumpEvents();
        m_view = frame->View();
        // This index gives bars of one minute, which the first test below asserts before it relies
        // on it.
        m_view->SetCompression(3);
        Plot().m_bAutoScaleX = false;
        m_view->m_nAutoScrollX = 0;
        Plot().m_bAutoScrollX = false;
        Plot().m_series[0].m_nBarStyle = 3;
        // Laid out once after the change of period and again after the range is set, so the points
        // the tests work out follow the final state.
        Lay();
        Plot().SetTimeRange(int32_t(T(10, 20, 0)), int32_t(T(11, 20, 0)), false);
        Lay();
        return m_view;
    }

    PinnedTimeZone m_tz{"Europe/Moscow"};
    QDate m_day{2024, 3, 11};
    CRequestSocket* m_s = nullptr;
};

} // namespace

TEST_F(TradesInput, SnappedTrendLinePointsLandOnBarsAndTextsGiveTheTime)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Plot().GetCompression(), 'X');
    ASSERT_EQ(Plot().m_series[0].m_nBarInterval, 60);
    // Both times are whole minutes, so the ends stand on bars to begin with.
    const int32_t t1 = int32_t(T(10, 30, 0)), t2 = int32_t(T(11, 0, 0));
    const int t = m_view->AddTrendline(0, _VALUE{t1, 140, 0}, _VALUE{t2, 141, 0});
    const CPlotTrendline& line = Plot().m_panes[0].m_trendlines[t];
    m_view->m_nTrendlineSnapToBars = 1;
    // The price is hidden so that the line's ends are hit and not a candle.
    Plot().m_series[0].m_nBarStyle = 6;
    Lay();
    // Dragging the start by about 100 seconds puts it on the nearest minute.
    const QPoint A = Px(0, t1, 140);
    // A hundred seconds as a whole number of pixels; the drag can therefore miss them by part of a
    // pixel.
    const int dx = int(std::lround(100 / Plot().m_dSecPerPixel));
    ASSERT_EQ(Hit(A), ChartHit::HitTrendlineStart);
    Drag(A, A + QPoint(dx, 0));
    // What the drag amounts to in seconds after the rounding to pixels, as the plot sees it. The
    // expected minute is worked out from this and not from the 100 asked for.
    const int32_t moved = Plot().XToTime(A.x() + dx) - Plot().XToTime(A.x());
    EXPECT_NEAR(moved, 100, Plot().m_dSecPerPixel + 1);
    EXPECT_EQ(line.m_v1.time % 60, 0);
    // Adding 30 before the whole-number division rounds to the nearest minute: 100 seconds become
    // 130 / 60 = 2 minutes, so 10:30 goes to 10:32.
    EXPECT_EQ(line.m_v1.time, 60 * ((30 + t1 + moved) / 60));
    EXPECT_EQ(line.m_v2.time, t2);
    // The stored date must follow the snapped time and not the place where the pointer let go.
    EXPECT_EQ(CChartView::DateOf(line.m_dDate1, line.m_nDateStatus1),
              QDateTime::fromSecsSinceEpoch(line.m_v1.time).toLocalTime().addMSecs(0));

    // The status time of the trades' axis, and a bar's tip with its time.
    Plot().m_series[0].m_nBarStyle = 3;
    Lay();
    const CPlotSeries& price = Plot().m_series[0];
    // Trades over three hours make 180 minute bars, so a third of the way is the bar of 11:00,
    // inside the hour in view.
    const int k = price.m_nBarCount / 3;
    const BAR& bar = price.m_bars[k];
    // Thirty seconds into the bar is the middle of its column, and half its height is on the
    // candle.
    const QPoint over = Px(0, bar.start + 30, (bar.high + bar.low) / 2);
    Move(over);
    // The slot's own time settings go into the expected texts, so the test holds whatever clock
    // mode the slot uses.
    const TableTimeSettings ts = m_s->TimeSettings();
    EXPECT_EQ(m_view->TimeField()->text(),
              FormatTime(Plot().XToTime(over.x()), ts.clockDifference, ts.mode, ts.offsetHours));
    EXPECT_FALSE(m_view->TimeField()->text().isEmpty());
    const QString tip = m_view->FormatBarTip(bar);
    // A bar is named by the time it begins at, as a table names its trades.
    const int64_t start = bar.start;
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Date:      ") + FormatDate(start, ts.clockDifference, ts.mode, ts.offsetHours)
                               + QStringLiteral("\nTime:      ")
                               + FormatHourMinute(start, ts.clockDifference, ts.mode, ts.offsetHours)
                               + QStringLiteral("\nOpen:     ")))
        << tip.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return m_view->Tip()->isVisible(); }));
    EXPECT_EQ(m_view->Tip()->Text(), tip);
}

TEST_F(TradesInput, ZoomCommandsKeepTheLastTradeInPlaceAndTheMagnifierZoomsWhereClicked)
{
    ASSERT_NE(Open(), nullptr);
    m_view->SetScaleX(3, false);
    // The last trade is at 12:59:50, so it is in view near the right edge and can serve as the
    // fixed point.
    Plot().SetTimeRange(int32_t(T(12, 0, 0)), int32_t(T(13, 0, 0)), true);
    Lay();
    const CPlotSeries& price = Plot().m_series[0];
    // The last point of the price series carries the time of the anchor.
    const int32_t last = price.m_points[price.m_nEnd - 1].time;
    const int x = Px(0, last, 140).x();
    // The anchor is the last trade's column, to a pixel of the old scale.
    m_view->OnZoomIn();
    Lay();
    EXPECT_EQ(m_view->m_nScaleX, 2);
    EXPECT_NEAR(Px(0, last, 140).x(), x, 3);
    // Two steps out after one step in pass the first code, from 2 to 4, so the anchor is tested on
    // both sides of it.
    m_view->OnZoomOut();
    m_view->OnZoomOut();
    Lay();
    EXPECT_EQ(m_view->m_nScaleX, 4);
    EXPECT_NEAR(Px(0, last, 140).x(), x, 3);

    // A magnifier click zooms in at the pointer, with Shift out.
    m_view->OnMagnify();
    const QPoint at(Plot().m_panes[0].m_rcPlot.left + 200, Plot().m_panes[0].m_rcPlot.Pixels().center().y());
    // The time under the pointer before the click. After the zoom the same pixel must show nearly
    // the same time, within two pixels of the new scale.
    const int32_t under = Plot().XToTime(at.x());
    Click(at);
    Lay();
    EXPECT_EQ(m_view->m_nScaleX, 3);
    EXPECT_NEAR(Plot().XToTime(at.x()), under, 2 * Plot().m_dSecPerPixel + 1);
    // With Shift the click goes the other way, from code 3 back to 4.
    Click(at, Qt::ShiftModifier);
    EXPECT_EQ(m_view->m_nScaleX, 4);
    // Zooming at the pointer leaves automatic scrolling off, which would move the chart away from
    // the place clicked.
    EXPECT_EQ(m_view->m_nAutoScrollX, 0);
}

// --- Renders ---------------------------------------------------------------------------------------------------------------

TEST_F(ChartInput, RendersOfARegressionChannelMarkersAndATimeMarkerAndOfTheTipOverABar)
{
    ASSERT_NE(Open(), nullptr);
    CPlotIndicator* volume = m_view->AddIndicator(-1, IND_V, false);
    ASSERT_NE(volume, nullptr);
    // The volume's pane takes its settings before the heights and the values are worked out.
    m_view->ApplyIndicatorPaneSettings(volume->m_nPane);
    m_view->NormalisePaneHeights();
    m_view->RecalcAllPanes();
    CPlotPane& price = Plot().m_panes[0];
    price.m_nDecimals = 2;
    // Adds a marker and then writes its look into the slot the index names; the dashed pen, the
    // value and the caption are given to both markers, while the height, the colour and the text
    // come from the call.
    auto marker = [&](double value, COLORREF colour, const char* caption) {
        const int m = m_view->AddMarker(0, value);
        CPlotMarker& made = price.m_markers[m];
        made.m_crColor = colour;
        made.m_nPenStyle = 2;
        made.m_bShowValue = true;
        made.m_bShowCaption = true;
        made.m_strCaption = QString::fromLatin1(caption);
    };
    marker(31.5, RGB(0, 128, 0), "Resistance");
    marker(24.2, RGB(192, 0, 0), "Support");
    const int tm = m_view->AddTimeMarker(270);
    CPlotTimeMarker& time = Plot().m_timeMarkers[tm];
    time.m_crColor = RGB(128, 0, 128);
    time.m_bShowTime = true;
    time.m_bShowCaption = true;
    time.m_strCaption = QStringLiteral("Results");
    // The height of 30 is a start value; the fit below replaces it at both ends.
    const int t = m_view->AddTrendline(0, _VALUE{246, 30, 0}, _VALUE{292, 30, 0});
    CPlotTrendline& line = price.m_trendlines[t];
    line.m_crColor = RGB(0, 0, 192);
    line.m_bAutoTrend = true;
    line.m_bAutoChannel = true;
    line.m_bQuadrantLines = true;
    line.m_nOrder = 2;
    // The options are written first, because the fit reads the order and whether a channel is
    // wanted.
    m_view->RecalcTrendline(0, t);
    // Part 3 selects the whole line, which makes its handles show in the picture.
    m_view->SelectTrendline(0, t, 3);
    m_view->SelectPane(0, true);
    Lay();
    // The selected channel shows its handles at both points.
    const QImage image = Plot().grab().toImage();
    // Taken after the fit and the layout, so it is the start as it is drawn and not the point the
    // line was added with.
    const QPoint start = Px(0, line.m_v1.time, line.m_v1.value);
    EXPECT_NE(image.pixel(start), Plot().m_panes[0].m_crBackground);
    Shot(m_frame, QStringLiteral("input-channel-markers"));

    // The tip over a bar, drawn into the window's picture where it stands.
    const BAR& bar = PriceBar(281);
    Move(At(281, (bar.high + bar.low) / 2));
    CChartTip* tip = m_view->Tip();
    ASSERT_TRUE(PumpUntil([&] { return tip->isVisible(); }));
    EXPECT_EQ(tip->Text(), m_view->FormatBarTip(bar));
    ShotWithTip(m_frame, tip, QStringLiteral("input-bar-tip"));
}
