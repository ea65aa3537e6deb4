// The plot window: its time range and zoom, the mapping of pixels to times
// and values, auto-scaling of panes, rounding, the data's time bounds and
// the window itself.
#include "support/PlotTest.h"
#include "tests/support/EventWait.h"

#include "tests/core/support/PinnedTimeZone.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QtTest/QTest>

#include <cfloat>
#include <cmath>

namespace {

// Checks the arithmetic of a CPlot, mostly by setting its fields directly and reading the results
// back, so the expected numbers follow from the few values a test sets. Each test gets a fresh
// plot, but the steps inside a test build on each other and cannot be reordered. The mapping tests
// set the displayed limits, plot rectangle, time range and seconds per pixel by hand, because
// nothing has laid the plot out. The test of pane weights goes through Render instead, and the
// last one builds its own window under an owner.
class PlotWindowTest : public PlotTest {
protected:
    // Declared before m_plot, so the zone is constructed before the plot and destroyed after it.
    PinnedTimeZone m_tz{"UTC"};
    CPlot m_plot;
};

_VALUE Point(int32_t time, float value)
{
    _VALUE p;
    p.time = time;
    p.value = value;
    return p;
}

TEST_F(PlotWindowTest, AfterClearingTheFirstDataMovesTheRangeEvenWithoutScrolling)
{
    m_plot.SetTimeRange(1000, 5000, true);
    m_plot.m_series[0].AddValue(3, 1, 1);
    m_plot.ClearData();
    EXPECT_EQ(m_plot.m_series[0].m_nEnd, 0);
    int32_t start = 0, end = 0;
    m_plot.GetTimeRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 600);

    m_plot.AppendValue(0, Point(500, 1));   // inside: nothing moves
    EXPECT_EQ(m_plot.m_nEnd, 600);
    // The range is still the 0..600 that clearing left, so a point past its end moves it even with
    // scrolling off. The span of 600 is kept, which gives 300..900.
    m_plot.AppendValue(0, Point(900, 1));
    EXPECT_EQ(m_plot.m_nStart, 300);
    EXPECT_EQ(m_plot.m_nEnd, 900);
    m_plot.AppendValue(0, Point(1000, 1));   // no longer the empty range, no scrolling
    EXPECT_EQ(m_plot.m_nEnd, 900);
    m_plot.m_bAutoScrollX = true;
    m_plot.AppendValue(0, Point(1000, 1));
    EXPECT_EQ(m_plot.m_nStart, 400);
    EXPECT_EQ(m_plot.GetTimeSpan(), 600);
    // Every appended point is stored whether or not it moved the range, and a second point at time
    // 1000 does not replace the first.
    EXPECT_EQ(m_plot.m_series[0].m_nEnd, 4);
}

// The span expected for a zoom code is its full span divided by the bar spacing: code 3 gives 3600
// seconds at spacing 1 and 1800 at spacing 2. The step and the label count belong to the code
// alone and stay 60 and 10 in both cases.
struct ZoomCase {
    int code;
    int spacing;
    int32_t span;
    int step, labels;
};

TEST_F(PlotWindowTest, ZoomCodesShowTheirSpanDividedByTheBarSpacing)
{
    // 600 pixels wide, so a span of 3600 seconds comes to 6 seconds per pixel.
    m_plot.m_rcPlot = Edges(0, 0, 600, 100);
    m_plot.SetTimeRange(0, 100000, true);
    const ZoomCase cases[] = {
        {3, 1, 3600, 60, 10}, {3, 2, 1800, 60, 10}, {-2, 1, 60, 1, 10}, {9, 1, 216000, 3600, 6}, {5, 4, 4500, 300, 6},
    };
    for (const ZoomCase& c : cases) {
        m_plot.SetBarInterval(c.spacing);
        m_plot.SetTimeZoom(c.code);
        EXPECT_EQ(m_plot.GetTimeSpan(), c.span) << c.code;
        // Zooming holds the right end of the range and moves the start.
        EXPECT_EQ(m_plot.m_nEnd, 100000);
        EXPECT_EQ(m_plot.m_nTimeStep, c.step) << c.code;
        EXPECT_EQ(m_plot.m_nLabelSteps, c.labels) << c.code;
        EXPECT_DOUBLE_EQ(m_plot.m_dSecPerPixel, c.span / 600.0) << c.code;
    }
    m_plot.SetTimeZoom(10);   // no such code: nothing changes
    EXPECT_EQ(m_plot.m_nTimeStep, 300);
    // The setter returns the spacing it replaces, here the 4 of the last case, and 0 is stored as
    // 1 so that spans can still be divided by it.
    EXPECT_EQ(m_plot.SetBarInterval(0), 4);
    EXPECT_EQ(m_plot.m_nBarSpacing, 1);
    EXPECT_EQ(m_plot.m_series[17].m_nBarSpacing, 1);
    // Without a plot area the scale cannot be known yet.
    m_plot.m_rcPlot = Edges();
    m_plot.SetTimeZoom(3);
    // An empty rectangle has no width to divide by, so the scale falls back to a tiny positive
    // number.
    EXPECT_DOUBLE_EQ(m_plot.m_dSecPerPixel, 0.000001);
}

TEST_F(PlotWindowTest, PixelsTimesAndValuesMapBothWays)
{
    UsePane(m_plot, 1, 0, 100);
    CPlotPane& pane = m_plot.m_panes[1];
    // 100 values over 100 pixels make one value per pixel, and 400 seconds over 200 pixels make
    // two seconds per pixel.
    pane.m_fDispMin = 0;
    pane.m_fDispMax = 100;
    pane.m_rcPlot = Edges(10, 20, 210, 120);
    m_plot.m_rcPlot = pane.m_rcPlot;
    m_plot.m_nStart = 1000;
    m_plot.m_nEnd = 1400;
    m_plot.m_dSecPerPixel = 2;

    EXPECT_EQ(m_plot.XToTime(10), 1000 + 2);   // left edge: start + one pixel's seconds
    // Pixel 209 is the last one inside the rectangle and stands for the end of the range; pixel 10
    // lies 199 pixels before it, 1400 - 398 = 1002. In the other direction time 1400 maps to x
    // 210, so the two directions differ by one pixel.
    EXPECT_EQ(m_plot.XToTime(209), 1400);
    EXPECT_EQ(m_plot.ValueToPoint(1, 1400, 0), QPoint(210, 120));
    // x is 210 - 399 / 2 = 10.5 and y is 120 - 50.5 = 69.5, and both lose their fraction.
    EXPECT_EQ(m_plot.ValueToPoint(1, 1001, 50.5f), QPoint(10, 69));   // truncated, anchored at the right
    EXPECT_EQ(m_plot.ValueToPointD(1, 1300.0, 25.0), QPoint(160, 95));
    EXPECT_DOUBLE_EQ(m_plot.YToValue(1, 95), 25);
    EXPECT_DOUBLE_EQ(m_plot.YToValue(1, 20), 100);

    // Nothing to map to: (0, 0).
    EXPECT_EQ(m_plot.ValueToPoint(2, 1300, 25), QPoint(0, 0));    // pane not in use
    EXPECT_EQ(m_plot.ValueToPoint(16, 1300, 25), QPoint(0, 0));
    EXPECT_EQ(m_plot.ValueToPoint(-1, 1300, 25), QPoint(0, 0));
    EXPECT_DOUBLE_EQ(m_plot.YToValue(2, 50), 0);
    pane.m_fDispMax = pane.m_fDispMin;   // no value per pixel
    EXPECT_EQ(m_plot.ValueToPoint(1, 1300, 25), QPoint(0, 0));
    pane.m_rcPlot.bottom = pane.m_rcPlot.top;
    EXPECT_DOUBLE_EQ(m_plot.YToValue(1, 50), 0);
}

TEST_F(PlotWindowTest, NeighbourPixelsInterpolationAndBarBoxes)
{
    UsePane(m_plot, 0, 0, 100);
    CPlotPane& pane = m_plot.m_panes[0];
    pane.m_fDispMin = 0;
    pane.m_fDispMax = 100;
    pane.m_rcPlot = Edges(0, 0, 100, 100);
    m_plot.m_nStart = 0;
    m_plot.m_nEnd = 100;
    m_plot.m_dSecPerPixel = 1;
    double value = 0;
    QPoint a, b;
    EXPECT_FALSE(m_plot.InterpolateAt(0, 5, value));
    EXPECT_FALSE(m_plot.GetNeighbourPoints(32, 5, a, b));
    CPlotSeries& s = m_plot.m_series[0];
    // The interval has to be set before the points go into bars, since it decides the bar edges:
    // with 20 the point at 30 falls into the bar 20..40.
    s.m_nBarInterval = 20;
    for (const auto& [t, v] : {std::pair{10, 20.f}, std::pair{30, 60.f}}) {
        s.AddValue(t, v, 5);
        s.AddToBars(s.m_points[s.m_nEnd - 1]);
    }
    // 20 lies halfway between the points at 10 and 30, so the value is halfway between 20 and 60.
    ASSERT_TRUE(m_plot.InterpolateAt(0, 20, value));
    EXPECT_DOUBLE_EQ(value, 40);
    ASSERT_TRUE(m_plot.InterpolateAt(0, 50, value));   // past the last point: its value
    EXPECT_DOUBLE_EQ(value, 60);
    ASSERT_TRUE(m_plot.GetNeighbourPoints(0, 20, a, b));
    EXPECT_EQ(a, QPoint(10, 80));
    EXPECT_EQ(b, QPoint(30, 40));
    // A pane index out of range makes the lookup fail instead of giving points at (0, 0). The
    // valid index is put back for the bar checks below.
    s.m_nPane = 16;
    EXPECT_FALSE(m_plot.GetNeighbourPoints(0, 20, a, b));
    s.m_nPane = 0;

    BAR bar;
    Edges box;
    ASSERT_TRUE(m_plot.GetBarBounds(0, 35, bar, box));   // the stored bar 20..40
    EXPECT_EQ(bar.start, 20);
    // The bar holds the single value 60, so its top is 100 - 60 = 40 and it is one pixel high.
    // Right and bottom are exclusive, hence 41 for the bar's end at 40.
    EXPECT_EQ(box, Edges(20, 40, 41, 41));
    ASSERT_TRUE(m_plot.GetVolumeBarBounds(0, 35, bar, box));
    // The volume 5 is measured up from the pane's bottom: the top is 100 - 5 = 95, and the bottom
    // edge is 101 because it is exclusive.
    EXPECT_EQ(box, Edges(20, 95, 41, 101));
    EXPECT_FALSE(m_plot.GetBarBounds(0, 99, bar, box));
    EXPECT_FALSE(m_plot.GetBarBounds(-1, 35, bar, box));
}

TEST_F(PlotWindowTest, AutoScalingTakesSeriesMarkersAndTrendChannels)
{
    CPlotPane& pane = m_plot.m_panes[0];
    pane.m_bInUse = true;
    // Nothing at all: -1..1 around 0.
    m_plot.AutoScalePane(0);
    EXPECT_FLOAT_EQ(pane.m_fDispMin, -1);
    EXPECT_FLOAT_EQ(pane.m_fDispMax, 1);
    EXPECT_FLOAT_EQ(m_plot.m_fMin, -1);

    CPlotSeries& s = m_plot.m_series[0];
    s.m_bInUse = true;
    s.AddValue(0, 100, 1);
    s.AddValue(10, 120, 1);
    m_plot.AutoScalePane(0);
    EXPECT_FLOAT_EQ(pane.m_fDataMin, 100);
    EXPECT_FLOAT_EQ(pane.m_fDispMin, 99);    // 5% of the range beyond each end
    EXPECT_FLOAT_EQ(pane.m_fDispMax, 121);

    CPlotTrendline& t = pane.m_trendlines[3];
    t.m_bInUse = true;
    t.m_v1 = Point(0, 110);
    t.m_v2 = Point(10, 115);
    t.m_bAutoChannel = true;
    t.m_bSymmChannel = true;
    t.m_dChannelUp = 2;
    t.m_dChannelDown = 20;   // both widths become 20
    pane.m_markers[0].m_bInUse = true;
    pane.m_markers[0].m_fValue = 50;
    pane.m_markers[1].m_bInUse = true;
    pane.m_markers[1].m_bVisible = false;
    pane.m_markers[1].m_fValue = -1000;
    m_plot.AutoScalePane(0);
    EXPECT_FLOAT_EQ(pane.m_fDataMin, 50);
    // The channel reaches 20 above the line's higher end, 115 + 20 = 135. Its lower side at 110 -
    // 20 = 90 is undercut by the marker at 50, while the hidden marker at -1000 does not count.
    EXPECT_FLOAT_EQ(pane.m_fDataMax, 135);

    // Scaling to the visible part: only the series over the visible range.
    pane.m_bAutoScaleY = true;
    m_plot.m_nStart = 8;
    m_plot.m_nEnd = 20;
    m_plot.AutoScalePane(0);
    EXPECT_FLOAT_EQ(pane.m_fDataMin, 50);    // the data range stays the whole one
    // The point at time 0 lies before the visible 8..20 and still counts, because the line to the
    // point at 10 starts there. The limits therefore come from 100..120, without the marker and
    // the channel.
    EXPECT_FLOAT_EQ(pane.m_fDispMin, 99);
    EXPECT_FLOAT_EQ(pane.m_fDispMax, 121);

    // Fixed limits.
    pane.m_bAutoMin = false;
    pane.m_fFixedMin = 7;
    m_plot.AutoScalePane(0);
    // A fixed limit is used as it is, without the 5% margin, while the other end stays automatic.
    EXPECT_FLOAT_EQ(pane.m_fDispMin, 7);
    EXPECT_FLOAT_EQ(pane.m_fDispMax, 121);

    // One value: 1 beyond it, or 5% of the data range when the visible
    // part is flat but the data is not.
    CPlotPane& other = m_plot.m_panes[2];
    other.m_bInUse = true;
    CPlotSeries& flat = m_plot.m_series[4];
    flat.m_bInUse = true;
    flat.m_nPane = 2;
    flat.AddValue(0, 10, 1);
    m_plot.AutoScalePane(2);
    EXPECT_FLOAT_EQ(other.m_fDispMin, 9);
    EXPECT_FLOAT_EQ(other.m_fDispMax, 11);
    other.m_bAutoScaleY = true;
    other.m_markers[0].m_bInUse = true;
    other.m_markers[0].m_fValue = 50;
    m_plot.AutoScalePane(2);
    // The visible part is only the value 10, but the marker stretches the data range to 10..50, so
    // the margin is 5% of 40, which is 2.
    EXPECT_FLOAT_EQ(other.m_fDispMin, 8);
    EXPECT_FLOAT_EQ(other.m_fDispMax, 12);
}

// precision is the power of ten that is kept: -1 rounds to tenths, 0 to whole numbers and 2 to
// hundreds, so 149 becomes 100.
struct RoundCase {
    int precision;
    double value, rounded;
};

TEST_F(PlotWindowTest, RoundingToThePanesPrecisionHalvesAwayFromZero)
{
    const RoundCase cases[] = {
        {-1, 2.25, 2.3}, {-1, -2.25, -2.3}, {1, 14, 10}, {1, 15, 20}, {1, -15, -20}, {0, 2.5, 3},
        {0, -2.5, -3},   {-2, 0, 0},        {2, 149, 100}, {-3, 1.0005, 1.001},
    };
    CPlotPane pane;
    for (const RoundCase& c : cases) {
        pane.m_nPrecision = c.precision;
        EXPECT_NEAR(pane.RoundValue(c.value), c.rounded, 1e-12) << c.precision << " " << c.value;
    }
}

TEST_F(PlotWindowTest, AutomaticPaneColoursFollowTheBackground)
{
    CPlotPane pane;
    pane.m_crText = kAutomaticColour;
    pane.m_crGrid = kAutomaticColour;
    pane.m_crMinorGrid = kAutomaticColour;
    pane.m_crBackground = RGB(20, 30, 200);   // dark
    COLORREF grid = 0, minor = 0;
    EXPECT_EQ(pane.GetTextColor(false), RGB(255, 255, 255));
    pane.GetGridColors(false, grid, minor);
    // Each channel moves 64 towards the middle for the grid and 32 for the minor grid: 20 becomes
    // 84 and 52, while 200 becomes 136 and 168.
    EXPECT_EQ(grid, RGB(84, 94, 136));
    EXPECT_EQ(minor, RGB(52, 62, 168));
    pane.m_crBackground = RGB(250, 250, 250);
    EXPECT_EQ(pane.GetTextColor(true), RGB(0, 0, 0));
    // With a gradient over data the system colours hold.
    pane.m_bGradientFill = true;
    EXPECT_EQ(pane.GetTextColor(false), PinnedColours().windowText);
    pane.GetGridColors(false, grid, minor);
    EXPECT_EQ(grid, PinnedColours().buttonFace);
    EXPECT_EQ(minor, RGB(224, 224, 224));
    pane.GetGridColors(true, grid, minor);
    // Passing true keeps the background rule even with the gradient on: 250 - 64 = 186.
    EXPECT_EQ(grid, RGB(186, 186, 186));
}

TEST_F(PlotWindowTest, DataTimeBoundsTakeOverlaysAndTheRightBarrier)
{
    int32_t first = 500, last = 700;
    EXPECT_FALSE(m_plot.GetDataTimeBounds(first, last));
    EXPECT_EQ(first, 500);
    m_plot.m_timeMarkers[2].m_bInUse = true;
    m_plot.m_timeMarkers[2].m_nTime = 900;
    ASSERT_TRUE(m_plot.GetDataTimeBounds(first, last));   // the caller's values take part
    EXPECT_EQ(first, 500);
    EXPECT_EQ(last, 900);

    CPlotSeries& s = m_plot.m_series[0];
    s.m_nBarInterval = 60;
    s.AddValue(130, 1, 1);
    s.AddValue(400, 1, 1);
    m_plot.SetRightBarrier(100);
    EXPECT_EQ(m_plot.GetRightBarrier(), 100);
    m_plot.m_panes[4].m_bInUse = true;
    m_plot.m_panes[4].m_trendlines[0].m_bInUse = true;
    m_plot.m_panes[4].m_trendlines[0].m_v1 = Point(-50, 0);
    m_plot.m_panes[4].m_trendlines[0].m_v2 = Point(200, 0);
    m_plot.m_panes[5].m_trendlines[0].m_bInUse = true;   // its pane is not in use
    m_plot.m_panes[5].m_trendlines[0].m_v2 = Point(99999, 0);
    // The overlays now widen the series' bounds at both ends: the trendline starts at -50 and the
    // time marker stands at 900.
    first = last = 0;
    ASSERT_TRUE(m_plot.GetDataTimeBounds(first, last));
    EXPECT_EQ(first, -50);
    EXPECT_EQ(last, 900);
    m_plot.m_timeMarkers[2].m_bInUse = false;
    m_plot.m_panes[4].m_bInUse = false;
    // first and last still hold -50 and 900 here. Once a series has data they are replaced rather
    // than widened, or the old values would survive.
    ASSERT_TRUE(m_plot.GetDataTimeBounds(first, last));
    EXPECT_EQ(first, 120);   // rounded down to the bar interval
    // The last point at 400 plus the right barrier of 100.
    EXPECT_EQ(last, 500);
    m_plot.SetCompression('D', 0);
    ASSERT_TRUE(m_plot.GetDataTimeBounds(first, last));
    EXPECT_EQ(first, 130);   // positions are not rounded

    ASSERT_TRUE(m_plot.GetSeriesTimeBounds(0, first, last));
    // The bounds of a single series leave the barrier out.
    EXPECT_EQ(last, 400);
    EXPECT_FALSE(m_plot.GetSeriesTimeBounds(1, first, last));
    m_plot.m_nEnd = 500;
    m_plot.m_dSecPerPixel = 4;
    // The 100 seconds from the last point at 400 to the range's end at 500 are 25 pixels at 4
    // seconds each.
    EXPECT_EQ(m_plot.GetRightGapPixels(), 25);
}

TEST_F(PlotWindowTest, CompressionTimeframeAndRebuildReachEverySlot)
{
    // The setter returns the compression it replaces, which is 'X' for a new plot. The high slots
    // checked below show that the settings reach beyond the first series.
    EXPECT_EQ(m_plot.SetCompression('D', 60), 'X');
    EXPECT_EQ(m_plot.GetCompression(), 'D');
    EXPECT_EQ(m_plot.m_series[31].m_cCompression, 'D');
    EXPECT_EQ(m_plot.m_series[31].m_nCompressionParam, 60);
    m_plot.SetTimeframe(3);
    EXPECT_EQ(m_plot.m_series[12].m_nBarInterval, 60);
    CPlotSeries& s = m_plot.m_series[0];
    s.AddValue(0, 1, 1);
    s.AddValue(70, 1, 1);
    m_plot.RebuildSeriesBars(0, true);
    EXPECT_EQ(s.m_nBarCount, 2);
    m_plot.RebuildSeriesBars(40, true);   // no such slot: nothing
}

TEST_F(PlotWindowTest, WithAMaximisedPaneOnlyItsWeightCounts)
{
    for (int p : {0, 1, 2}) {
        UsePane(m_plot, p, 0, 1);
        m_plot.m_panes[p].m_nHeightWeight = 1000 * (p + 1);
    }
    Render(m_plot, QSize(400, 300));
    EXPECT_EQ(m_plot.m_nTotalWeight, 6000);
    m_plot.m_panes[1].m_nState = 3;
    // Both rectangles are emptied so that the checks below see only what the second render lays
    // out.
    m_plot.m_panes[1].m_rcPlot = Edges();
    m_plot.m_panes[0].m_rcPlot = Edges();
    Render(m_plot, QSize(400, 300));
    EXPECT_EQ(m_plot.m_nTotalWeight, 2000);
    EXPECT_TRUE(m_plot.m_panes[0].m_rcPlot.IsEmpty());   // not laid out
    EXPECT_EQ(m_plot.m_panes[1].m_rcPlot.top, 5);
    // The maximised pane spans the 300 pixels less 5 at the top and 5 at the bottom.
    EXPECT_EQ(m_plot.m_panes[1].m_rcInner.bottom, 295);   // the whole height
}

TEST_F(PlotWindowTest, TheWindowIsAChildNamedByItsIdWithItsTooltip)
{
    QWidget owner;
    owner.resize(640, 400);
    owner.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    // Declared after its owner so that it is destroyed first and leaves the owner's children;
    // otherwise the owner would delete an object on the stack.
    CPlot plot(&owner);
    // The parent passed to Create decides, not the one given to the constructor: without it Create
    // returns 0 and sets no drawing area.
    EXPECT_EQ(plot.Create(WS_CHILD | WS_VISIBLE, QRect(10, 10, 300, 30), nullptr, 12000), 0);
    EXPECT_EQ(plot.m_rcDraw, Edges());
    ASSERT_EQ(plot.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(10, 10, 300, 30), &owner, 12000), 1);
    EXPECT_EQ(owner.findChild<CPlot*>(QStringLiteral("ctl12000")), &plot);
    EXPECT_TRUE(plot.m_bEdge);
    // The drawing area starts at (0, 0) whatever the window's position in its owner.
    EXPECT_EQ(plot.m_rcDraw, Edges(0, 0, 300, 50));   // at least 50 high
    EXPECT_EQ(plot.m_font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(plot.m_bTooltipReady);
    plot.Reposition(QRect(0, 0, 500, 300));
    EXPECT_EQ(plot.geometry(), QRect(0, 0, 500, 300));
    EXPECT_EQ(plot.m_rcDraw, Edges(0, 0, 500, 300));

    // The tip shows only while the owner has it on.
    owner.show();
    plot.SetTooltipText(QStringLiteral("12:00:05  101.5"));
    // The help event is sent directly, so the test depends neither on the mouse nor on Qt's hover
    // delay.
    QHelpEvent off(QEvent::ToolTip, QPoint(50, 50), plot.mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(&plot, &off);
    EXPECT_FALSE(QToolTip::isVisible());
    plot.ActivateTooltip(true);
    QHelpEvent on(QEvent::ToolTip, QPoint(50, 50), plot.mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(&plot, &on);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, testwait::kHangMs));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("12:00:05  101.5"));
    plot.ActivateTooltip(false);
    // Qt may take a tip down only after a short delay, so the event loop has to run until it is
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }, testwait::kHangMs));
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
