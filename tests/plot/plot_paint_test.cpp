// Drawing a plot into images and recordings, checked by pixel and by the
// texts drawn: layout and axes, backgrounds and frames, what printing leaves
// out, bars and points, targets, value tags, overlays, the legend and the
// side panel.
#include "support/PlotTest.h"

#include "tests/controls/support/RecordingPaintDevice.h"
#include "plot/PenDots.h"
#include "plot/PlotTime.h"
#include "session/RequestSocket.h"
#include "controls/GridDrawing.h"
#include "tables/rows/Security.h"
#include "tests/core/support/PinnedTimeZone.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <cfloat>
#include <vector>

namespace {

// Draws plots without a window and checks the result in two ways: Render gives an image whose
// pixels are probed or counted, Record replays the same drawing into a device that keeps each text
// with its position, font and colour. A test usually calls Prepare first, which fixes pane 0 at
// values 0 to 100 and one second per pixel, then fills series, markers or trend lines and finds
// its probe points through X and Y. Those two depend on the layout of the latest paint, so a
// change of size or axes needs a new paint before they are used. Some expectations depend on
// earlier paints too, as value tags and the side panel's width carry state from one paint to the
// next.
const QColor kRed(255, 0, 0), kGreen(0, 200, 0), kBlue(0, 0, 255), kBlack(0, 0, 0), kWhite(255, 255, 255);

// The automation date of a day's local midnight.
void LocalOleDateOf(const QDate& day, double& date)
{
    LocalOleDate(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(), date);
}

// The fixture shared by the drawing tests. The time zone is pinned to UTC as a member, declared
// before the plot, so that times such as 36000 read 10:00 on any machine.
class PlotPaintTest : public PlotTest {
protected:
    PinnedTimeZone m_tz{"UTC"};
    CPlot m_plot;

    // Pane 0 over 0..100 in seconds mode, its visible range ending at `end`
    // with one second per pixel in a picture of the size.
    void Prepare(const QSize& size, int32_t end = 10000)
    {
        // The first render exists only to lay the plot out: the plot area's width is not known
        // before it, and it is needed to choose a range with as many seconds as there are columns.
        // With the default end of 10000 and a plot 300 wide the range is 9700 to 10000. Later
        // paints must use the same size and axes, or the scale is no longer one second per pixel.
        UsePane(m_plot, 0, 0, 100);
        m_plot.m_panes[0].m_bGrid = false;
        Render(m_plot, size);
        const int width = m_plot.m_panes[0].m_rcPlot.Width();
        m_plot.SetTimeRange(end - width, end, true);
    }
    const Edges& Plot() const { return m_plot.m_panes[0].m_rcPlot; }
    // Pixel column of a time and row of a value in pane 0 after a render.
    int X(double t) const { return m_plot.ValueToPointD(0, t, 0).x(); }
    // The end of the range serves as the time because only the row matters here, just as X passes
    // 0 as a value it does not use.
    int Y(double v) const { return m_plot.ValueToPointD(0, m_plot.m_nEnd, v).y(); }
    std::unique_ptr<RecordingPaintDevice> Record(const QSize& size, bool printing = false)
    {
        // Draw is called directly, so the rectangle, font and font height it works with are set
        // here first. The painter is declared after the device and is destroyed before the caller
        // gets to read the recording, which ends the painting in time.
        auto device = std::make_unique<RecordingPaintDevice>(size);
        m_plot.m_rcDraw = Edges(0, 0, size.width(), size.height());
        m_plot.m_font = CPlot::PaintFont();
        m_plot.m_nFontHeight = 13;
        QPainter painter(device.get());
        m_plot.Draw(&painter, printing);
        return device;
    }
    CPlotSeries& Main(int style)
    {
        // Series 0 is the main series. The style chooses how it is drawn: the tests here use 0 for
        // a line through points and 3 for bars.
        CPlotSeries& s = m_plot.m_series[0];
        s.m_bInUse = true;
        s.m_nBarStyle = style;
        return s;
    }
    static _VALUE Point(int32_t time, float value, float weight = 1, uint8_t flags = 0)
    {
        // The flags mark own trades in the side panel's list: 1 for a buy, 2 for a sell, 3 for
        // both and 0 for somebody else's trade. The price and time tests leave them at 0.
        _VALUE p;
        p.time = time;
        p.value = value;
        p.weight = weight;
        p.flags = flags;
        return p;
    }
};

// --- layout and axes ------------------------------------------------------------------------

TEST_F(PlotPaintTest, ARangeOfZeroToOneOnAHundredPixelsIsLabelledInFifths)
{
    UsePane(m_plot, 0, 0, 1);
    const QSize size(400, 125);
    const QImage image = Render(m_plot, size);
    const Edges plot = Plot();
    // A hundred rows for a range of one make the expected rows easy to check: 0.2 stands 20 rows
    // above the bottom, 0.8 stands 80 above it. The other figures below rest on this height, so
    // the test stops if the layout gives another.
    ASSERT_EQ(plot.Height(), 100);
    const auto recording = Record(size);
    for (const auto& [text, value] : {std::pair{"0.2", 0.2}, {"0.4", 0.4}, {"0.6", 0.6}, {"0.8", 0.8}}) {
        const DrawnText* drawn = recording->FindText(QString::fromLatin1(text));
        ASSERT_NE(drawn, nullptr) << text;
        const int y = plot.bottom - int(value * 100 + 0.5);
        EXPECT_GE(drawn->position.x(), plot.right + 5) << text;
        // Text is recorded at its baseline, which lies below the middle of the digits, hence the
        // uneven window of 6 rows above and 7 below the value's row.
        EXPECT_GT(drawn->position.y(), y - 6) << text;
        EXPECT_LE(drawn->position.y(), y + 7) << text;
        // The label's digits lie in its own rows of the axis.
        EXPECT_GT(Dark(image, Edges(plot.right + 5, y - 6, size.width(), y + 6)), 10) << text;
        EXPECT_EQ(Dark(image, Edges(plot.right + 5, y + 7, size.width(), y + 13)), 0) << text;
    }
    // The two ends of the range get no label, and the step of 0.2 is written with one decimal, not
    // two.
    for (const char* absent : {"0.0", "1.0", "0", "1", "0.20"})
        EXPECT_EQ(recording->FindText(QString::fromLatin1(absent)), nullptr) << absent;
}

TEST_F(PlotPaintTest, WithoutValueAxesThePlotSpansTheInnerBoxAndIsNeverBelowTenPixels)
{
    UsePane(m_plot, 0, 0, 1);
    m_plot.m_bRightAxis = false;
    const auto recording = Record(QSize(300, 200));
    EXPECT_EQ(Plot().left, m_plot.m_panes[0].m_rcInner.left);
    EXPECT_EQ(Plot().right, m_plot.m_panes[0].m_rcInner.right);
    // Value labels in this range would all hold a decimal point, so a recording without any point
    // shows that neither side has an axis.
    for (const DrawnText& t : recording->Texts())
        EXPECT_FALSE(t.text.contains(QLatin1Char('.'))) << t.text.toStdString();

    // With both axes on, a picture of 60 by 32 leaves too little room for a plot. The area is held
    // at 10 by 10 instead of shrinking to nothing or turning negative, and it still starts right
    // after the left axis.
    m_plot.m_bRightAxis = m_plot.m_bLeftAxis = true;
    Render(m_plot, QSize(60, 32));
    EXPECT_EQ(Plot().Width(), 10);
    EXPECT_EQ(Plot().Height(), 10);
    EXPECT_EQ(Plot().left, 4 + m_plot.m_nLeftAxisWidth);
}

TEST_F(PlotPaintTest, SecondsLabelsDoubleTheirPitchUntilTheyFit)
{
    m_plot.SetTimeZoom(3);   // 60 s steps, a label every 10
    UsePane(m_plot, 0, 0, 1);
    m_plot.m_series[0].AddValue(100, 1, 1);   // data present, the series itself not drawn
    // The pitch starts at 600 s and doubles while the labels would stand too close. At 20 s a
    // pixel 600 s are only 30 pixels, so 1200 s and 60 pixels are taken; at 50 s a pixel 600 and
    // 1200 s give 12 and 24 pixels, and 2400 s give 48. At 8 s a pixel the 75 pixels of the first
    // pitch are enough.
    for (const auto& [spp, pitch] : {std::pair{1.0, 600}, {8.0, 600}, {20.0, 1200}, {50.0, 2400}, {100.0, 4800}}) {
        Render(m_plot, QSize(1400, 200));
        const int width = Plot().Width();
        m_plot.SetTimeRange(36000 - int32_t(width * spp), 36000, true);
        const auto recording = Record(QSize(1400, 200));
        std::vector<int> xs;
        for (const DrawnText& t : recording->Texts()) {
            // Five characters with a colon in the middle pick out the axis' hour and minute labels
            // and pass over the value labels.
            if (t.text.size() == 5 && t.text[2] == QLatin1Char(':'))
                xs.push_back(int(t.position.x()));
        }
        ASSERT_GE(xs.size(), 2u) << spp;
        const double gap = std::abs(xs[0] - xs[1]) * spp;
        // Both positions are rounded to whole pixels, so their distance in seconds can be off by
        // about one pixel's worth of time.
        EXPECT_NEAR(gap, pitch, spp + 1) << spp;
        // The rightmost label is the last multiple of the pitch in the range.
        const int64_t last = 36000 / pitch * pitch;
        const QString text = QStringLiteral("%1:%2").arg(last / 3600, 2, 10, QLatin1Char('0')).arg(last % 3600 / 60, 2, 10, QLatin1Char('0'));
        EXPECT_NE(recording->FindText(text), nullptr) << spp;
    }
}

TEST_F(PlotPaintTest, ARangeNarrowerThanTheZoomsPitchIsLabelledAtAPitchThatFits)
{
    // A range fitted to two minutes of data while the zoom labels every ten
    // minutes: the labels come at a pitch the scale gives, with seconds.
    m_plot.SetTimeZoom(3);
    UsePane(m_plot, 0, 0, 1);
    m_plot.m_series[0].AddValue(36000, 1, 1);   // data present, the series itself not drawn
    // Rendered once for the layout before the range is set to 110 seconds, far less than the 600
    // between the zoom's labels: at that pitch only the tick at 36000 would fall inside.
    Render(m_plot, QSize(1100, 200));
    m_plot.SetTimeRange(36000, 36110, true);
    const auto recording = Record(QSize(1100, 200));
    std::vector<QString> labels;
    // Eight characters with two colons: these labels carry seconds, unlike the five characters of
    // the wider ranges.
    for (const DrawnText& t : recording->Texts())
        if (t.text.size() == 8 && t.text[2] == QLatin1Char(':') && t.text[5] == QLatin1Char(':'))
            labels.push_back(t.text);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_NE(recording->FindText(QStringLiteral("10:00:30")), nullptr);
    EXPECT_NE(recording->FindText(QStringLiteral("10:01:00")), nullptr);
    // Whatever pitch is chosen, it has to land on round seconds. The check allows any multiple of
    // five, while the two labels looked up above require that the pitch divides 30.
    for (const QString& label : labels)
        EXPECT_EQ(label.right(2).toInt() % 5, 0) << label.toStdString();
}

// A plot with nothing in its main series (no security chosen, or none of
// its trades yet) has no times to name: its range is no one's day. Its
// axis keeps its ticks and grid but carries no labels, in seconds and in
// days; with a trade the labels come.
TEST_F(PlotPaintTest, AnEmptyPlotsTimeAxisNamesNoTimes)
{
    for (const char code : {'X', 'Z'}) {
        SCOPED_TRACE(code);
        // The first pass leaves a trade in the main series, so the second has to empty it again
        // before it can test a plot without data.
        m_plot.ClearData();
        m_plot.SetCompression(code, 0);
        m_plot.SetTimeZoom(3);
        UsePane(m_plot, 0, 0, 1);
        const QSize size(800, 200);
        Render(m_plot, size);
        const int width = Plot().Width();
        const int32_t end = code == 'X' ? 36000 : 20 * 86400;
        // Four seconds a pixel in seconds mode, ten days across the whole width in days mode: both
        // leave room for several labels once there is a trade.
        m_plot.SetTimeRange(end - (code == 'X' ? width * 4 : 10 * 86400), end, true);
        // The box begins five rows under the plot, below the ticks, so that ticks and labels can
        // be counted apart.
        const Edges axis(Plot().left, Plot().bottom + 5, Plot().right, size.height());
        auto timeLabels = [](const RecordingPaintDevice& r) {
            int n = 0;
            for (const DrawnText& t : r.Texts())
                n += t.text.contains(QLatin1Char(':')) || (t.text.contains(QLatin1Char('.')) && t.text.size() == 5);
            return n;
        };
        QImage image = Render(m_plot, size);
        EXPECT_EQ(timeLabels(*Record(size)), 0);
        EXPECT_EQ(Dark(image, axis), 0) << "nothing written under the ticks";
        EXPECT_GT(Dark(image, Edges(Plot().left, Plot().bottom, Plot().right, Plot().bottom + 5)), 0) << "the ticks";

        // One trade inside the range is enough to bring the labels back, and nothing else changes
        // between the two halves of the test.
        m_plot.m_series[0].AddValue(end - 60, 1, 1);
        image = Render(m_plot, size);
        EXPECT_GE(timeLabels(*Record(size)), 2);
        EXPECT_GT(Dark(image, axis), 20);
    }
}

// A label at a tick by the plot's left or right edge would be cut there
// and read as another time (":50" for 09:50): a label that does not fit
// inside the plot's box is left out, the others stay.
TEST_F(PlotPaintTest, ATimeLabelTheEdgeWouldCutIsLeftOut)
{
    m_plot.SetTimeZoom(3);   // a label every 10 minutes
    UsePane(m_plot, 0, 0, 1);
    m_plot.m_series[0].AddValue(36000, 1, 1);   // data present, the series itself not drawn
    const QSize size(800, 200);
    Render(m_plot, size);
    const int width = Plot().Width();
    // The range covers two seconds a pixel. Starting at 36000 puts the 10:00 tick on the left
    // edge; starting 2 * width earlier makes the range end at 36000 and puts the same tick on the
    // right edge.
    for (const int32_t start : {36000, 36000 - 2 * width}) {   // a label's tick at the left edge, at the right
        SCOPED_TRACE(start);
        m_plot.SetTimeRange(start, start + width * 2, true);
        const auto recording = Record(size);
        const Edges inner = m_plot.m_panes[0].m_rcInner;
        int labels = 0;
        for (const DrawnText& t : recording->Texts()) {
            if (!t.text.contains(QLatin1Char(':')))
                continue;
            ++labels;
            // The width is measured with the font the text was recorded in, so the right end of
            // the label is compared and not just its start.
            const QFontMetrics metrics(t.font);
            EXPECT_GE(t.position.x(), inner.left) << t.text.toStdString();
            EXPECT_LE(t.position.x() + metrics.horizontalAdvance(t.text), inner.right) << t.text.toStdString();
        }
        EXPECT_GE(labels, 2);
    }
}

TEST_F(PlotPaintTest, ValueLabelsAroundZeroShowNoNegativeZero)
{
    // The steps from -0.9 add up to a hair below zero.
    UsePane(m_plot, 0, -0.9f, 0.9f);
    const auto recording = Record(QSize(400, 300));
    // The label must be present as zero: leaving it out would also avoid the minus sign, but would
    // lose the axis' most important line.
    EXPECT_NE(recording->FindText(QStringLiteral("0.0")), nullptr);
    for (const DrawnText& t : recording->Texts())
        EXPECT_NE(t.text, QStringLiteral("-0.0"));
    EXPECT_NE(recording->FindText(QStringLiteral("-0.4")), nullptr) << "other negative labels keep their sign";
}

// A price pane's axis is written with its security's decimals, as its
// tables write the prices: never a third decimal for a price of two (a
// narrow range would step by 0.002 and write 412.618), never a label between
// two prices, every label at its own price's row.
TEST_F(PlotPaintTest, APricePanesAxisWritesTheSecuritysDecimals)
{
    const struct {
        // The decimals set the finest step allowed. With two of them the range from 412.60 to
        // 412.64 steps by 0.01 and labels the three prices strictly inside it; with none, 411.5 to
        // 413.5 has only the whole prices 412 and 413.
        int decimals;
        float lo, hi;
        std::vector<const char*> labels;   // all the labels, bottom up
    } cases[] = {
        {2, 412.60f, 412.64f, {"412.61", "412.62", "412.63"}},   // steps of 0.005 would come
        {2, 412.59f, 412.61f, {"412.60"}},                         // of 0.002
        {2, 412.0f, 413.0f, {"412.10", "412.20", "412.30", "412.40", "412.50", "412.60", "412.70", "412.80", "412.90"}},
        {0, 411.5f, 413.5f, {"412", "413"}},
        {3, 99.9995f, 100.0035f, {"100.000", "100.001", "100.002", "100.003"}},
    };
    const QSize size(400, 325);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels.front());
        UsePane(m_plot, 0, c.lo, c.hi);
        m_plot.m_panes[0].m_nAxisDecimals = c.decimals;
        const QImage image = Render(m_plot, size);
        ASSERT_EQ(Plot().Height(), 300);
        const auto recording = Record(size);
        std::vector<std::pair<double, QString>> drawn;   // by row, bottom up
        for (const DrawnText& t : recording->Texts())
            if (t.position.x() >= Plot().right + 5)
                drawn.emplace_back(-t.position.y(), t.text);
        std::sort(drawn.begin(), drawn.end());
        QStringList texts;
        for (const auto& d : drawn)
            texts << d.second;
        QStringList expected;
        for (const char* label : c.labels)
            expected << QString::fromLatin1(label);
        EXPECT_EQ(texts.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        for (const QString& label : expected) {
            const DrawnText* text = recording->FindText(label);
            if (!text)
                continue;
            // Comparing with the row of the price the text names catches a label that was rounded
            // to the right decimals but drawn at the unrounded step.
            const int y = Y(label.toDouble());
            EXPECT_GT(text->position.y(), y - 6) << label.toStdString();
            EXPECT_LE(text->position.y(), y + 7) << label.toStdString();
            EXPECT_GT(Dark(image, Edges(Plot().right + 5, y - 6, size.width(), y + 6)), 10) << label.toStdString();
        }
    }
    // A pane without its prices' decimals keeps the steps' own.
    UsePane(m_plot, 0, 0, 1);
    m_plot.m_panes[0].m_nAxisDecimals = -1;
    Render(m_plot, size);
    EXPECT_NE(Record(size)->FindText(QStringLiteral("0.2")), nullptr);
}

TEST_F(PlotPaintTest, ScalesTooWideOrDegenerateEndTheirAxesWithoutLabels)
{
    // Seconds: a pitch that would pass 2^30 s labels nothing.
    UsePane(m_plot, 0, -FLT_MAX, FLT_MAX);
    m_plot.SetTimeRange(INT32_MIN + 1, INT32_MAX, true);
    auto recording = Record(QSize(120, 200));
    for (const DrawnText& t : recording->Texts())
        EXPECT_FALSE(t.text.contains(QLatin1Char(':'))) << t.text.toStdString();
    // The whole float range still gets its value labels.
    EXPECT_FALSE(recording->Texts().empty());
    // No time step at all, and more label steps than any screen holds.
    for (const auto& [step, labels] : {std::pair{0, 6}, {1, 1 << 30}}) {
        m_plot.SetTimeRange(0, 600, true);
        m_plot.SetTimeStep(step, labels);
        m_plot.SetTimeRange(0, 600, true);
        recording = Record(QSize(400, 200));
        for (const DrawnText& t : recording->Texts())
            EXPECT_FALSE(t.text.contains(QLatin1Char(':'))) << step;
    }
    // Days mode over the whole range, index mode at 300 days a pixel and more.
    m_plot.SetTimeStep(60, 10);
    m_plot.SetTimeRange(INT32_MIN + 1, INT32_MAX, true);
    m_plot.SetCompression('Z', 0);
    // The recording is not examined: the point is that drawing days over nearly the whole 32-bit
    // range comes to an end. The index mode after it has only ten bars with dates, so its texts
    // must stay few however wide the range is.
    Record(QSize(400, 200));
    m_plot.SetCompression('Y', 0);
    BAR bar;
    for (int i = 0; i < 10; ++i) {
        bar.start = i;
        m_plot.m_series[0].MergeBar(bar);
    }
    EXPECT_TRUE(Record(QSize(400, 200))->Texts().size() < 20u);
}

TEST_F(PlotPaintTest, DailyBarsTwoDaysAPixelAreLabelledByYearWithShortTicksAtMonths)
{
    UsePane(m_plot, 0, 0, 100);
    m_plot.SetCompression('D', 0);
    CPlotSeries& s = Main(3);
    // Weekdays from 2 January 2021 to the end of 2023.
    int32_t n = 0;
    // In this mode a bar's start is its running number and not a time, so weekends leave no hole
    // on the axis. The date travels separately in the bar, and the labels have to be made from it.
    for (QDate day(2021, 1, 4); day.year() < 2024; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        BAR bar;
        bar.start = n++;
        LocalOleDateOf(day, bar.date);
        bar.open = bar.close = bar.high = bar.low = 50;
        s.MergeBar(bar);
    }
    Render(m_plot, QSize(600, 200));
    const int width = Plot().Width();
    // Twice as many bars as columns in the range give two bars a pixel. At that scale months are
    // too narrow to be named, so they keep only a tick.
    m_plot.SetTimeRange(n - 2 * width, n, true);
    const QImage image = Render(m_plot, QSize(600, 200));
    const auto recording = Record(QSize(600, 200));
    QStringList labels;
    for (const DrawnText& t : recording->Texts()) {
        if (t.position.y() > Plot().bottom)
            labels << t.text;
    }
    EXPECT_EQ(labels, QStringList({QStringLiteral("2021"), QStringLiteral("2022"), QStringLiteral("2023")}));
    // Finds the column of the first bar on or after a date, since the date itself may have no bar:
    // 1 January 2022 was a Saturday, so the year's tick stands at Monday the 3rd. The running
    // number i is what X expects as a time here.
    auto columnOf = [&](const QDate& date) {
        for (int32_t i = 0; i < n; ++i) {
            int year, month, day;
            OleDayParts(s.m_bars[i].date, 0, year, month, day);
            if (QDate(year, month, day) >= date)
                return X(i);
        }
        return -1;
    };
    const int yearTick = columnOf(QDate(2022, 1, 1)), monthTick = columnOf(QDate(2022, 6, 1));
    // A year's tick is still black in the fourth row under the plot, counted from its bottom line.
    // A month's tick is black one row below that line and already gone in the next.
    EXPECT_EQ(At(image, yearTick, Plot().bottom + 3), kBlack);
    EXPECT_EQ(At(image, monthTick, Plot().bottom + 1), kBlack);
    EXPECT_EQ(At(image, monthTick, Plot().bottom + 2), kWhite);
}

// --- backgrounds and frames -----------------------------------------------------------------------

TEST_F(PlotPaintTest, TheGradientFadesToPinkBelowTheBaseAndToGreenAboveIt)
{
    Prepare(QSize(400, 125));
    CPlotPane& pane = m_plot.m_panes[0];
    pane.m_bGradientFill = true;
    pane.m_fBase = 50;
    m_plot.m_series[0].AddValue(100, 1, 1);   // data present, the series itself not drawn
    // The pane can paint the gradient in two ways, chosen by m_bGradientBrushes, and both have to
    // give the same colours within the tolerance.
    for (const bool brushes : {true, false}) {
        pane.m_bGradientBrushes = brushes;
        const QImage image = Render(m_plot, QSize(400, 125));
        const Edges plot = Plot();
        const int x = plot.left + 30, yb = Y(50);
        const QColor deepBelow = At(image, x, plot.bottom - 1), deepAbove = At(image, x, plot.top + 1);
        // Below the base red stays at 255 while green and blue fall together, to about 191 or
        // three quarters of 255 at the far edge; above it green stays full and the other two fall.
        // Next to the base the colour is still almost white.
        EXPECT_EQ(deepBelow.red(), 255);
        EXPECT_NEAR(deepBelow.green(), 191, 4);
        EXPECT_EQ(deepBelow.green(), deepBelow.blue());
        EXPECT_EQ(deepAbove.green(), 255);
        EXPECT_NEAR(deepAbove.red(), 191, 4);
        EXPECT_EQ(deepAbove.red(), deepAbove.blue());
        EXPECT_GE(At(image, x, yb + 1).green(), 250);
        EXPECT_GT(At(image, x, plot.bottom - 10).green(), deepBelow.green());
        EXPECT_EQ(At(image, plot.right + 1, plot.bottom - 1), kWhite);   // the axis keeps its colour
    }
    // No base and automatic limits: no gradient.
    pane.m_fBase = 0;
    pane.m_bAutoMin = true;
    const QImage plain = Render(m_plot, QSize(400, 125));
    EXPECT_EQ(At(plain, Plot().left + 30, Plot().bottom - 1), kWhite);
}

TEST_F(PlotPaintTest, PaneBackgroundsAndASelectedFrameOnScreenAndInPrint)
{
    Prepare(QSize(300, 200));
    CPlotPane& pane = m_plot.m_panes[0];
    pane.m_crBackground = RGB(0, 0, 0);
    QImage screen = Render(m_plot, QSize(300, 200));
    const Edges plot = Plot();
    EXPECT_EQ(At(screen, plot.left + 20, plot.top + 50), kBlack);

    pane.m_crBackground = RGB(10, 20, 30);
    // On screen a selected pane is framed in blue, probed on the left and the bottom side. On
    // paper the selection is not shown and the frame is black, as it is for an unselected pane.
    pane.m_bSelected = true;
    screen = Render(m_plot, QSize(300, 200));
    EXPECT_EQ(At(screen, plot.left + 20, plot.top + 50), QColor(10, 20, 30));
    EXPECT_EQ(At(screen, plot.left, plot.top + 50), kBlue);
    EXPECT_EQ(At(screen, plot.left + 50, plot.bottom), kBlue);
    const QImage print = Render(m_plot, QSize(300, 200), true);
    EXPECT_EQ(At(print, plot.left, plot.top + 50), kBlack);
    pane.m_bSelected = false;
    screen = Render(m_plot, QSize(300, 200));
    EXPECT_EQ(At(screen, plot.left, plot.top + 50), kBlack);
}

TEST_F(PlotPaintTest, PrintingLeavesOutButtonsFocusHandlesAndHiddenEntries)
{
    Prepare(QSize(400, 200));
    CPlotSeries& s = Main(0);
    s.m_bSelected = true;
    s.AddValue(m_plot.m_nEnd - 200, 50, 1);
    // Both values are equal, so the line between them is horizontal. It starts at the first point,
    // which matters for the handle's pixel count below.
    s.AddValue(m_plot.m_nEnd - 100, 50, 1);
    CPlotIndicator hidden(&m_plot);
    hidden.m_nPane = 0;
    hidden.m_bVisible = false;
    hidden.m_strShortName = QStringLiteral("RSI");
    m_plot.m_panes[0].m_indicators.append(&hidden);

    const QImage screen = Render(m_plot, QSize(400, 200));
    const QImage print = Render(m_plot, QSize(400, 200), true);
    const Edges plot = Plot();
    // The grey the buttons are drawn in; counting one exact colour keeps the plot's black frame
    // out of the result.
    const QColor grey(109, 109, 109);
    const Edges buttons(plot.right - 40, plot.top, plot.right, plot.top + 20);
    EXPECT_GT(Count(screen, buttons, grey), 10);
    EXPECT_EQ(Count(print, buttons, grey), 0);
    const Edges legend(plot.left + 1, plot.top + 1, plot.left + 60, plot.top + 40);
    EXPECT_GT(Dark(screen, legend), 20);   // the hidden name and the focus dots
    EXPECT_EQ(Dark(print, legend), 0);
    // A box of 5 by 5 around the first point. On screen the filled handle covers nearly all of its
    // 25 pixels; in print only the line remains, and since it starts at the box's middle column it
    // can fill at most 3.
    const Edges handle(X(m_plot.m_nEnd - 200) - 2, Y(50) - 2, X(m_plot.m_nEnd - 200) + 3, Y(50) + 3);
    EXPECT_GE(Count(screen, handle, kBlack), 20);
    EXPECT_LE(Count(print, handle, kBlack), 3);
    // The indicator is a local of the test while the plot belongs to the fixture, so the pane's
    // list must not keep the pointer after the test body.
    m_plot.m_panes[0].m_indicators.clear();
}

// --- series ------------------------------------------------------------------------------------------

TEST_F(PlotPaintTest, AFallingCandleFourSecondsWideCoversThreeColumns)
{
    Prepare(QSize(400, 200));
    CPlotSeries& s = Main(3);
    s.m_nBarInterval = 4;
    s.m_crDown = RGB(200, 0, 0);
    s.m_crUp = RGB(0, 0, 255);
    // With the default end of 10000 this is 9900, a multiple of the interval of 4, so the points
    // at t and t + 1 fall into one bar that opens at 80 and closes at 60.
    const int32_t t = m_plot.m_nEnd - 100;
    s.AddToBars(Point(t, 80));
    s.AddToBars(Point(t + 1, 60));
    const QImage image = Render(m_plot, QSize(400, 200));
    const int x = X(t), row = Y(70);
    const QColor down(200, 0, 0);
    // The bar's slot is four columns wide at one second a pixel. The body takes the first three
    // and leaves the fourth free, so that neighbouring candles stay apart. Its rows run from the
    // open to the close, both included.
    EXPECT_EQ(At(image, x, row), down);
    EXPECT_EQ(At(image, x + 1, row), down);
    EXPECT_EQ(At(image, x + 2, row), down);
    EXPECT_NE(At(image, x + 3, row), down);
    EXPECT_NE(At(image, x - 1, row), down);
    EXPECT_EQ(At(image, x + 1, Y(80)), down);
    EXPECT_EQ(At(image, x + 1, Y(60)), down);
    EXPECT_NE(At(image, x + 1, Y(60) + 1), down);
}

TEST_F(PlotPaintTest, AFlatGapBarTakesTheEmptyColourAndAFlatTradedBarTheLineColour)
{
    Prepare(QSize(400, 200));
    CPlotSeries& s = Main(3);
    s.m_nBarInterval = 4;
    s.m_bLinkBars = true;
    // Two colours tell flat bars apart: the empty colour is for slots without trades that linking
    // fills in at the last close, the line colour for bars that traded at a single price.
    s.m_crEmpty = RGB(0, 200, 0);
    s.m_crLine = RGB(120, 60, 0);
    const int32_t t = m_plot.m_nEnd - 100;
    s.AddToBars(Point(t, 80, 5));
    s.AddToBars(Point(t + 12, 80, 5));   // bars at t + 4 and t + 8 are gaps at 80
    const QImage image = Render(m_plot, QSize(400, 200));
    EXPECT_EQ(At(image, X(t + 4) + 1, Y(80)), kGreen);
    EXPECT_EQ(At(image, X(t + 8), Y(80)), kGreen);
    EXPECT_EQ(At(image, X(t) + 1, Y(80)), QColor(120, 60, 0));
    EXPECT_EQ(At(image, X(t + 12) + 1, Y(80)), QColor(120, 60, 0));
}

// Flat bars two pixels apart, one per slot: each takes its first column
// and leaves the second free, so that a row of them reads as bars and not
// as one long line.
TEST_F(PlotPaintTest, SideBySideFlatBarsKeepAPixelBetweenThem)
{
    Prepare(QSize(400, 200));
    CPlotSeries& s = Main(3);
    s.m_nBarInterval = 2;
    s.m_crLine = RGB(120, 60, 0);
    const int32_t t = m_plot.m_nEnd - 100;
    for (int i = 0; i < 10; ++i)
        s.AddToBars(Point(t + 2 * i, 80, 5));
    const QImage image = Render(m_plot, QSize(400, 200));
    const QColor line(120, 60, 0);
    for (int i = 0; i < 10; ++i) {
        // An interval of 2 at one second a pixel gives each bar a slot of two columns, the
        // narrowest in which a gap still fits.
        const int x = X(t + 2 * i);
        EXPECT_EQ(At(image, x, Y(80)), line) << i;
        EXPECT_NE(At(image, x + 1, Y(80)), line) << i;
    }
}

TEST_F(PlotPaintTest, BarsOnOneColumnDrawOnceUnlessTheLaterReachesFurther)
{
    Prepare(QSize(400, 200));
    const int width = Plot().Width();
    m_plot.SetTimeRange(m_plot.m_nEnd - 4 * width, m_plot.m_nEnd, true);   // four seconds a pixel
    // The first bar covers 10 to 50. A second one from 40 to 30 lies wholly inside it and is
    // skipped, so no red appears; one from 60 to 30 reaches above 50 and must be drawn, or the
    // high of 60 would be lost at this scale.
    for (const auto& [secondHigh, drawn] : {std::pair{40.f, false}, {60.f, true}}) {
        CPlotSeries& s = Main(3);
        s.Clear();
        s.m_nBarInterval = 1;
        s.m_crUp = RGB(0, 0, 255);
        s.m_crDown = RGB(255, 0, 0);
        // The start is 9600, a multiple of 4, so t and t + 1 share a column. This is asserted
        // after the render, because the test proves nothing if the two bars stand side by side.
        const int32_t t = m_plot.m_nEnd - 400;   // four bars share one column
        s.AddToBars(Point(t, 10));
        s.AddToBars(Point(t, 50));          // rising 10 -> 50
        s.AddToBars(Point(t + 1, secondHigh));
        s.AddToBars(Point(t + 1, 30));      // falling, from 40 or 60 down to 30
        const QImage image = Render(m_plot, QSize(400, 200));
        ASSERT_EQ(X(t), X(t + 1));
        const Edges column(X(t) - 1, Plot().top, X(t) + 3, Plot().bottom);
        EXPECT_EQ(Count(image, column, kRed) > 0, drawn) << secondHigh;
        EXPECT_GT(Count(image, column, kBlue), 0) << secondHigh;
    }
}

// Dots drawn from one stroked stamp have the pixels of dots stroked one by
// one: for round pens of several widths and a square-ended one, on an image
// and on a pixmap (the back buffer of a paint), under a painter moved by
// whole pixels, by a fraction (stroked one by one) and scaled (the same), with
// a clip that cuts dots, and dots partly or wholly off the picture.
TEST(PlotPenDots, StampedDotsHaveThePixelsOfDotsStrokedOneByOne)
{
    // This test does not use the fixture, so it has to see to the application object itself; a
    // QPixmap cannot be used without one.
    EnsurePlotApplication();
    std::vector<QPoint> points;
    uint32_t seed = 7;
    for (int i = 0; i < 400; ++i) {
        // A fixed seed gives the same points on every run, so a difference can be reproduced.
        // Taking the top 12 bits modulo 150 and 110 and subtracting 15 gives x from -15 to 134 and
        // y from -15 to 94, which passes every edge of the 120 by 80 picture.
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed >> 20) % 150 - 15;
        seed = seed * 1664525u + 1013904223u;
        points.emplace_back(x, int(seed >> 20) % 110 - 15);
    }
    struct Case {
        const char* name;
        QPen pen;
        QTransform transform;
        QRect clip;
        bool pixmap;
    };
    std::vector<Case> cases;
    for (const int width : {2, 3, 4, 5, 8})
        cases.push_back({"round", griddraw::GdiPen(griddraw::PS_SOLID, width, kRed), QTransform(), QRect(), false});
    cases.push_back({"square ends", QPen(kBlue, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin), QTransform(), QRect(),
                     false});
    cases.push_back({"moved", griddraw::GdiPen(griddraw::PS_SOLID, 3, kGreen), QTransform::fromTranslate(7, -3),
                     QRect(), false});
    cases.push_back({"moved by a fraction", griddraw::GdiPen(griddraw::PS_SOLID, 3, kGreen),
                     QTransform::fromTranslate(2.5, 0.25), QRect(), false});
    cases.push_back({"scaled", griddraw::GdiPen(griddraw::PS_SOLID, 3, kGreen), QTransform::fromScale(1.5, 1.5),
                     QRect(), false});
    cases.push_back({"clipped", griddraw::GdiPen(griddraw::PS_SOLID, 5, kBlack), QTransform(), QRect(20, 15, 63, 41),
                     false});
    cases.push_back({"pixmap", griddraw::GdiPen(griddraw::PS_SOLID, 3, kRed), QTransform::fromTranslate(-4, 9),
                     QRect(5, 5, 100, 60), true});
    cases.push_back({"thin", griddraw::GdiPen(griddraw::PS_SOLID, 1, kRed), QTransform(), QRect(), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " width " << c.pen.widthF());
        auto paint = [&](bool oneByOne) {
            const QSize size(120, 80);
            QImage image(size, QImage::Format_RGB32);
            QPixmap pixmap(size);
            image.fill(kWhite);
            pixmap.fill(kWhite);
            {
                QPainter p;
                if (c.pixmap)
                    p.begin(&pixmap);
                else
                    p.begin(&image);
                p.setTransform(c.transform);
                if (c.clip.isValid())
                    p.setClipRect(c.clip);
                p.setPen(c.pen);
                if (oneByOne) {
                    // The reference: a line of one pixel's length for each point, so that the
                    // pen's width and caps make the dot.
                    for (const QPoint& q : points)
                        p.drawLine(q.x(), q.y(), q.x() + 1, q.y());
                } else {
                    DrawPenDots(&p, points.data(), int(points.size()));
                }
            }
            return c.pixmap ? pixmap.toImage().convertToFormat(QImage::Format_RGB32) : image;
        };
        const QImage stamped = paint(false), stroked = paint(true);
        int differ = 0, drawn = 0;
        for (int y = 0; y < stroked.height(); ++y) {
            for (int x = 0; x < stroked.width(); ++x) {
                differ += stamped.pixel(x, y) != stroked.pixel(x, y);
                drawn += stroked.pixel(x, y) != kWhite.rgb();
            }
        }
        EXPECT_EQ(differ, 0);
        // Two blank pictures would also be equal, so the reference must show that dots were drawn
        // at all.
        EXPECT_GT(drawn, 100);
    }
}

TEST_F(PlotPaintTest, TargetsOfUnknownShapeDrawNothingAndAGapOnlyLineStillHasItsTargets)
{
    Prepare(QSize(300, 200));
    CPlotSeries& s = Main(0);
    s.m_crLine = RGB(0, 0, 255);
    // A value of FLT_MAX marks a gap. With nothing but gaps the series has no line to draw, yet
    // its targets must still be reached, which the rest of the test checks.
    s.AddValue(m_plot.m_nEnd - 150, FLT_MAX, 1);
    s.AddValue(m_plot.m_nEnd - 50, FLT_MAX, 1);
    const QImage bare = Render(m_plot, QSize(300, 200));
    EXPECT_EQ(Count(bare, Plot(), kBlue), 0);

    CPlotTarget target;
    target.color = RGB(255, 0, 0);
    target.time = m_plot.m_nEnd - 100;
    target.value = 50;
    target.shape = 6;
    s.m_targets.push_back(target);
    // The whole picture is compared, so an unknown shape may not leave a single pixel behind,
    // whatever its colour.
    EXPECT_EQ(Render(m_plot, QSize(300, 200)), bare);

    s.m_targets[0].shape = 0;
    s.m_targets[0].size = 4;
    const QImage square = Render(m_plot, QSize(300, 200));
    // A size of 4 reaches four pixels to each side of the centre, a side of 4 + 1 + 4 = 9, and the
    // outline has 4 * 9 - 4 = 32 pixels.
    EXPECT_EQ(Count(square, Plot(), kRed), 32);   // the outline of a 9 x 9 square
    for (const int shape : {1, 2, 3, 4, 5}) {
        s.m_targets[0].shape = shape;
        s.m_targets[0].fill = 1;
        EXPECT_GT(Count(Render(m_plot, QSize(300, 200)), Plot(), kRed), 10) << shape;
    }
}

TEST_F(PlotPaintTest, ValueTagsShowWhetherTheLastValueRoseOrFell)
{
    Prepare(QSize(400, 200));
    CPlotSeries& s = Main(0);
    s.m_bTrackLast = true;
    s.m_fReference = 1;
    s.AddValue(m_plot.m_nEnd - 50, 50, 1);
    // Reads the tag's background just right of the plot, in the row of the last value. Each call
    // takes a fresh render, and that matters: the tag compares the last value with the one shown
    // by the previous paint.
    auto tagColour = [&](const QImage& image) { return At(image, Plot().right + 5, Y(s.m_points[s.m_nEnd - 1].value)); };
    EXPECT_EQ(tagColour(Render(m_plot, QSize(400, 200))), QColor(224, 255, 224));   // up from nothing
    s.AddValue(m_plot.m_nEnd - 40, 40, 1);
    EXPECT_EQ(tagColour(Render(m_plot, QSize(400, 200))), QColor(255, 224, 224));
    // Nothing was added since the previous paint, so the same 40 now counts as unchanged. An extra
    // render between the earlier steps would turn their colours white in the same way.
    EXPECT_EQ(tagColour(Render(m_plot, QSize(400, 200))), kWhite);   // unchanged
    // Without a reference the tag takes a neutral yellow instead of a colour for rising or
    // falling.
    s.m_fReference = 0;
    EXPECT_EQ(tagColour(Render(m_plot, QSize(400, 200))), QColor(255, 255, 224));
    const auto recording = Record(QSize(400, 200));
    const DrawnText* tag = recording->FindText(QStringLiteral(" 40 "));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->color, kBlack);
    // The tag stands on the right axis and disappears with it.
    m_plot.m_bRightAxis = false;
    EXPECT_EQ(Record(QSize(400, 200))->FindText(QStringLiteral(" 40 ")), nullptr);
}

// The right axis' labels leave the last value's tag alone: a label whose
// rows the tag takes is not drawn, the others are; the left axis keeps all.
TEST_F(PlotPaintTest, NoAxisLabelIsDrawnUnderALastValueTag)
{
    Prepare(QSize(400, 200));
    m_plot.m_bLeftAxis = true;
    CPlotSeries& s = Main(0);
    s.m_bTrackLast = true;
    s.m_fReference = 0;
    struct Case {
        float last;
        const char* hidden;     // the label the tag takes the place of
    };
    // The labels stand at 20, 40, 60 and 80. A last value of 43, 57 or 84 is close enough to cover
    // the nearest of them; 50 lies ten from both neighbours and 95 lies fifteen above 80, so these
    // two hide nothing.
    const Case cases[] = {{40, "40"}, {43, "40"}, {57, "60"}, {50, nullptr}, {84, "80"}, {95, nullptr}};
    int32_t at = m_plot.m_nEnd - 60;
    for (const Case& c : cases) {
        // Each case adds a later point, two seconds on, so that its value becomes the last one and
        // the tag moves to it.
        s.AddValue(at += 2, c.last, 1);
        const auto recording = Record(QSize(400, 200));
        const QFontMetricsF fm(CPlot::PaintFont());
        const int y = Y(c.last);
        // The area the tag is expected to take: centred on the value's row, one text line high and
        // wide enough for two digits with a space on each side. Labels are tested as boxes against
        // it, since a baseline outside the tag could still have digits inside.
        const QRectF tag(Plot().right + 4, y - fm.height() / 2, fm.horizontalAdvance(QStringLiteral(" 88 ")), fm.height());
        QStringList right, left;
        for (const DrawnText& t : recording->Texts()) {
            bool number = false;
            t.text.toDouble(&number);
            if (!number)
                continue;
            if (t.position.x() >= Plot().right + 5) {
                right << t.text;
                const QRectF box(t.position.x(), t.position.y() - fm.ascent(), fm.horizontalAdvance(t.text),
                                 fm.ascent() + fm.descent());
                EXPECT_FALSE(box.intersects(tag)) << "the label " << t.text.toStdString() << " under the tag of "
                                                  << c.last;
            } else if (t.position.x() < Plot().left) {
                left << t.text;
            }
        }
        for (const char* label : {"20", "40", "60", "80"}) {
            EXPECT_TRUE(left.contains(QString::fromLatin1(label))) << label << " on the left, tag at " << c.last;
            const bool hidden = c.hidden && std::strcmp(c.hidden, label) == 0;
            // Checked in both directions: the covered label must be missing, and each of the
            // others must still be there, so dropping all labels would fail too.
            EXPECT_EQ(right.contains(QString::fromLatin1(label)), !hidden) << label << " on the right, tag at " << c.last;
        }
    }
}

TEST_F(PlotPaintTest, ValueLabelsShowTheChangeFromTheReference)
{
    Prepare(QSize(500, 200));
    CPlotSeries& s = Main(3);
    s.m_nBarInterval = 10;
    s.m_bFirstValueLabel = s.m_bLastValueLabel = true;
    s.m_fReference = 0;
    s.AddToBars(Point(m_plot.m_nEnd - 300, 40));
    s.AddToBars(Point(m_plot.m_nEnd - 100, 60));
    const auto recording = Record(QSize(500, 200));
    // The first value's label stands left of its bar and puts the change before the value; the
    // last one stands to the right and puts it after. With a reference of 0 the change equals the
    // value, hence +40 and +60.
    const DrawnText* first = recording->FindText(QStringLiteral("+40  40"));
    const DrawnText* last = recording->FindText(QStringLiteral("60  +60"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->color, QColor(0, 96, 0));
    EXPECT_LT(first->position.x(), X(m_plot.m_nEnd - 300));
    EXPECT_GT(last->position.x(), X(m_plot.m_nEnd - 100));
    // Measured from 50, the first value of 40 is a loss of 10, so the text changes its sign and
    // the colour turns from dark green to red.
    s.m_fReference = 50;
    const auto below = Record(QSize(500, 200));
    const DrawnText* fell = below->FindText(QStringLiteral("-10  40"));
    ASSERT_NE(fell, nullptr);
    EXPECT_EQ(fell->color, kRed);
}

// --- overlays --------------------------------------------------------------------------------------------

TEST_F(PlotPaintTest, TheLastTimeLineIsDottedTeal)
{
    Prepare(QSize(300, 200));
    m_plot.m_bAutoScrollX = true;
    CPlotSeries& s = Main(0);
    s.AddValue(m_plot.m_nEnd - 100, 50, 1);
    const QImage image = Render(m_plot, QSize(300, 200));
    const int x = X(m_plot.m_nEnd - 100);
    const QColor teal(0, 128, 128);
    // Counts one column only. A solid line would fill the whole height; a dotted one has to stay
    // between a third and two thirds of it.
    const int dots = Count(image, Edges(x, Plot().top, x + 1, Plot().bottom), teal);
    EXPECT_GT(dots, Plot().Height() / 3);
    EXPECT_LT(dots, Plot().Height() * 2 / 3);
    EXPECT_EQ(At(image, x, Plot().top + 1), teal);
    EXPECT_NE(At(image, x, Plot().top + 4), teal);
}

TEST_F(PlotPaintTest, MarkersOutsideTheRangeAreNotDrawnAndASelectedOneShowsItsValue)
{
    Prepare(QSize(400, 200));
    CPlotMarker& inside = m_plot.m_panes[0].m_markers[2];
    inside.m_bInUse = true;
    inside.m_fValue = 25;
    inside.m_crColor = RGB(0, 0, 255);
    CPlotMarker& outside = m_plot.m_panes[0].m_markers[3];
    outside.m_bInUse = true;
    outside.m_fValue = 200;
    outside.m_crColor = RGB(255, 0, 0);
    const QImage image = Render(m_plot, QSize(400, 200));
    // The marker is a horizontal line across the plot, so at least half the width must be blue
    // even if its pen leaves gaps. The other marker's 200 lies above the pane's upper limit of 100
    // and may not be drawn at the edge instead.
    EXPECT_GT(Count(image, Plot(), kBlue), Plot().Width() / 2);
    EXPECT_EQ(Count(image, Plot(), kRed), 0);

    inside.m_bSelected = true;
    m_plot.m_panes[0].m_nDecimals = 1;
    const auto recording = Record(QSize(400, 200));
    const DrawnText* value = recording->FindText(QStringLiteral("25.0"));
    ASSERT_NE(value, nullptr);
    EXPECT_GT(value->position.x(), Plot().right - 50);
    const QImage selected = Render(m_plot, QSize(400, 200));
    // A selected marker has a handle of 5 by 5 pixels near the left edge, in the row of its value.
    EXPECT_GE(Count(selected, Edges(Plot().left + 4, Y(25) - 2, Plot().left + 9, Y(25) + 3), kBlack), 20);
}

TEST_F(PlotPaintTest, TimeMarkerLabelsMoveRightAtTheLeftEdgeOrAreDropped)
{
    Prepare(QSize(400, 200));
    CPlotTimeMarker& m = m_plot.m_timeMarkers[0];
    m.m_bInUse = true;
    m.m_bShowTime = true;
    // Ten seconds are ten pixels here, too few for a text of eight characters, so the label cannot
    // take its usual place on the left of the line and moves to the right.
    m.m_nTime = m_plot.m_nStart + 10;
    const QString label = QDateTime::fromSecsSinceEpoch(m.m_nTime, Qt::UTC).toString(QStringLiteral("HH:mm:ss"));
    // The expected text is worked out in UTC, which matches because the fixture pins the zone; the
    // later steps can then rely on FormatTimeLabel.
    ASSERT_EQ(m_plot.FormatTimeLabel(m.m_nTime), label);
    auto recording = Record(QSize(400, 200));
    const DrawnText* text = recording->FindText(label);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->position.x(), X(m.m_nTime));

    m.m_nTime = m_plot.m_nEnd - 10;
    recording = Record(QSize(400, 200));
    text = recording->FindText(m_plot.FormatTimeLabel(m.m_nTime));
    ASSERT_NE(text, nullptr);
    EXPECT_LT(text->position.x(), X(m.m_nTime));

    m_plot.m_panes[0].m_bEnableTime = false;
    EXPECT_EQ(Record(QSize(400, 200))->FindText(m_plot.FormatTimeLabel(m.m_nTime)), nullptr);
    m_plot.m_panes[0].m_bEnableTime = true;
    // Too narrow for the text on either side.
    m_plot.m_bRightAxis = false;
    Render(m_plot, QSize(60, 200));
    // The narrower picture has a new plot width, so the range is set again to keep one second per
    // pixel. The marker in the middle then has under 30 pixels on either side.
    m_plot.SetTimeRange(m_plot.m_nEnd - Plot().Width(), m_plot.m_nEnd, true);
    m.m_nTime = m_plot.m_nStart + Plot().Width() / 2;
    EXPECT_EQ(Record(QSize(60, 200))->FindText(m_plot.FormatTimeLabel(m.m_nTime)), nullptr);
}

TEST_F(PlotPaintTest, APolynomialOfOrderEightDrawsOnlyItsLabelsAndMargins)
{
    Prepare(QSize(400, 200));
    CPlotTrendline& t = m_plot.m_panes[0].m_trendlines[0];
    t.m_bInUse = true;
    t.m_bAutoTrend = true;
    // A trend line has eight coefficients, enough for order 7. For order 8 the curve is left out,
    // while the value labels at the anchors and the vertical margins are still drawn.
    t.m_nOrder = 8;
    t.m_coef[0] = 20;
    t.m_coef[1] = 0.2;
    t.m_crColor = RGB(0, 0, 255);
    t.m_v1.time = m_plot.m_nEnd - 250;
    t.m_v1.value = 20;
    t.m_v2.time = m_plot.m_nEnd - 50;
    t.m_v2.value = 60;
    t.m_bShowMargins = t.m_bShowInfo = true;
    m_plot.m_panes[0].m_nDecimals = 1;
    const QImage image = Render(m_plot, QSize(400, 200));
    const int x1 = X(t.m_v1.time), x2 = X(t.m_v2.time);
    // The two margin columns are counted on their own and compared with the blue of the whole
    // plot: equality means that no piece of a curve lies between or beyond them.
    const int margins = Count(image, Edges(x1, Plot().top, x1 + 1, Plot().bottom), kBlue)
                        + Count(image, Edges(x2, Plot().top, x2 + 1, Plot().bottom), kBlue);
    EXPECT_EQ(Count(image, Plot(), kBlue), margins);
    EXPECT_GE(margins, 2 * (Plot().Height() - 2));
    const auto recording = Record(QSize(400, 200));
    EXPECT_NE(recording->FindText(QStringLiteral("20.0")), nullptr);
    EXPECT_NE(recording->FindText(QStringLiteral("60.0")), nullptr);

    // The polynomial counts its seconds from the first anchor: 20 + 0.2 * 200 = 60 at the second
    // one, so the curve runs from one anchor's value to the other's.
    t.m_nOrder = 1;   // the same polynomial drawn: a line between the margins
    const QImage drawn = Render(m_plot, QSize(400, 200));
    EXPECT_GT(Count(drawn, Edges(x1 + 1, Plot().top, x2, Plot().bottom), kBlue), 100);
}

TEST_F(PlotPaintTest, APolynomialOverAMillionSecondsOnAFineScaleSamplesABoundedNumberOfPoints)
{
    Prepare(QSize(400, 200));
    m_plot.SetTimeRange(m_plot.m_nEnd - 1, m_plot.m_nEnd, true);   // a few milliseconds a pixel
    CPlotTrendline& t = m_plot.m_panes[0].m_trendlines[0];
    t.m_bInUse = t.m_bAutoTrend = true;
    t.m_nOrder = 1;
    t.m_coef[0] = 50;
    t.m_crColor = RGB(0, 0, 255);
    t.m_v1.time = m_plot.m_nEnd - 1000000;
    t.m_v2.time = m_plot.m_nEnd;
    // Sampled from the first anchor the line would need a point every two
    // pixels over a billion pixels; sampled over the plot area it is drawn.
    const QImage image = Render(m_plot, QSize(400, 200));
    // The second coefficient is left alone and the line is level at 50, so one row holds all of
    // it. The count equals the number of columns examined, which means that sampling leaves no
    // hole.
    EXPECT_EQ(Count(image, Edges(Plot().left + 1, Y(50), Plot().right, Y(50) + 1), QColor(0, 0, 255)),
              Plot().Width() - 1);
    // A channel and a line that leaves the area to the right as well.
    t.m_v2.time = m_plot.m_nEnd + 1000000;
    t.m_bAutoChannel = true;
    t.m_dChannelUp = t.m_dChannelDown = 10;
    const QImage channel = Render(m_plot, QSize(400, 200));
    for (const double v : {40.0, 50.0, 60.0})
        EXPECT_EQ(Count(channel, Edges(Plot().left + 1, Y(v), Plot().right, Y(v) + 1), QColor(0, 0, 255)),
                  Plot().Width() - 1) << v;
}

TEST_F(PlotPaintTest, TrendLineChannelsAndCrossingValues)
{
    Prepare(QSize(400, 200));
    CPlotTrendline& t = m_plot.m_panes[0].m_trendlines[1];
    t.m_bInUse = true;
    t.m_crColor = RGB(0, 0, 255);
    t.m_v1.time = m_plot.m_nEnd - 250;
    t.m_v1.value = 40;
    t.m_v2.time = m_plot.m_nEnd - 50;
    t.m_v2.value = 60;
    t.m_bCrossInfo = true;
    CPlotTimeMarker& m = m_plot.m_timeMarkers[1];
    m.m_bInUse = true;
    m.m_bCrossInfo = true;
    // Halfway between the anchors, where the straight line from 40 to 60 has the value 50. The
    // axis of a picture this high is labelled in twenties, so the text can only come from the
    // crossing.
    m.m_nTime = m_plot.m_nEnd - 150;
    auto recording = Record(QSize(400, 200));
    EXPECT_NE(recording->FindText(QStringLiteral("50")), nullptr);

    // From here the line follows the polynomial 40 + 0.1 * x, with x in seconds after the first
    // anchor. At the marker x is 100 and the value is again 50, now written with a decimal more
    // than the pane's own.
    t.m_bAutoTrend = true;
    t.m_nOrder = 1;
    t.m_coef[0] = 40;
    t.m_coef[1] = 0.1;
    t.m_bAutoChannel = true;
    t.m_dChannelUp = t.m_dChannelDown = 10;
    const QImage image = Render(m_plot, QSize(400, 200));
    // Twenty pixels right of the marker x is 120, so the line stands at 52 and its channel at 42
    // and 62. The offset keeps the probe clear of the marker's line and the crossing's text.
    const int x = X(m.m_nTime) + 20;
    const QColor blue(0, 0, 255);
    for (const double v : {42.0, 52.0, 62.0})   // the line and its channel at x
        EXPECT_GT(Count(image, Edges(x, Y(v) - 2, x + 1, Y(v) + 3), blue), 0) << v;
    recording = Record(QSize(400, 200));
    EXPECT_NE(recording->FindText(QStringLiteral("50.0")), nullptr);   // one decimal more
}

// --- legend and side panel ---------------------------------------------------------------------------------

// A legend of a pane without indicators lists nothing: no empty dotted
// box where its first entry would stand.
TEST_F(PlotPaintTest, AnEmptyLegendDrawsNothing)
{
    Prepare(QSize(400, 200));
    // The buttons share the top of the pane and are switched off, so that any dark pixel found
    // there would belong to the legend.
    m_plot.m_panes[0].m_buttons.m_bVisible = false;
    const QImage image = Render(m_plot, QSize(400, 200));
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    painter.setFont(CPlot::PaintFont());
    const QSize trix(painter.fontMetrics().horizontalAdvance(QStringLiteral("TRIX")), painter.fontMetrics().height());
    const Edges plot = Plot();
    // The place a first entry would take, sized by a sample name in the plot's own font and
    // widened a little for the dotted frame around it.
    const Edges ring(plot.left + 4, plot.top + 4, plot.left + 6 + trix.width() + 2, plot.top + 4 + trix.height());
    EXPECT_EQ(Dark(image, ring), 0);
}

TEST_F(PlotPaintTest, ALegendOnTheRightKeepsItsDistanceWhenThePlotWidens)
{
    Prepare(QSize(400, 200));
    CPlotLegendItem& legend = m_plot.m_panes[0].m_legend;
    legend.m_bRight = true;
    legend.m_bTransparent = false;
    legend.m_crBackground = RGB(255, 255, 192);
    m_plot.m_panes[0].m_buttons.m_bVisible = false;
    CPlotIndicator ma(&m_plot);
    ma.m_nPane = 0;
    ma.m_strShortName = QStringLiteral("MA(14)");
    ma.m_nFlags = CPlotIndicator::kFocusFlag;
    m_plot.m_panes[0].m_indicators.append(&ma);
    const QColor yellow(255, 255, 192);
    std::vector<int> distances;
    for (const int width : {400, 640}) {
        const QImage image = Render(m_plot, QSize(width, 200));
        // Finds the last yellow column in a row that crosses the legend's entry. The distance from
        // there to the plot's right edge has to be the same for both widths, which a place counted
        // from the left would not give.
        int right = -1;
        for (int x = 0; x < width; ++x) {
            if (At(image, x, Plot().top + 10) == yellow)
                right = x;
        }
        ASSERT_GE(right, 0) << width;
        distances.push_back(Plot().right - right);
        // The entry's rectangle is relative to the legend and not to the picture, so it starts at
        // 0 wherever the legend stands.
        EXPECT_EQ(ma.m_rcLegend.left, 0);
        EXPECT_GT(ma.m_rcLegend.Width(), 30);
    }
    EXPECT_EQ(distances[0], distances[1]);
    m_plot.m_panes[0].m_indicators.clear();
}

// An indicator pane is titled with its indicator's short name, which its
// legend lists too: the name is written once, by the legend at its place,
// and the title is left out. A title the legend does not show (another
// name, a hidden legend, an indicator a printed page leaves out) is written,
// and a legend at its usual place goes below it; a legend the user moved
// away from the title stays where it is.
TEST_F(PlotPaintTest, APaneTitleTheLegendListsIsWrittenOnceByTheLegend)
{
    // The usual place is taken from a freshly made legend, so the cases follow the defaults if
    // these change.
    const Edges usual = CPlotLegendItem(CPlotLegendItem::Legend).m_rect;
    const Edges moved(120, 60, 138, 70);
    const struct {
        const char* name;
        const char* title;
        Edges place;
        bool legend;           // the legend is shown
        bool visible;          // the indicator is
        bool printing;
        bool titled;           // the title is written
        int legendTop;         // where the legend is left (-1: below the title)
    } cases[] = {
        {"listed", "MA", usual, true, true, false, false, usual.top},
        {"listed, moved", "MA", moved, true, true, false, false, moved.top},
        {"hidden indicator on screen", "MA", usual, true, false, false, false, usual.top},
        {"hidden indicator printed", "MA", usual, true, false, true, true, -1},
        {"another name", "Not Selected", usual, true, true, false, true, -1},
        {"another name, moved", "Not Selected", moved, true, true, false, true, moved.top},
        {"no legend", "MA", usual, false, true, false, true, usual.top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the title, the legend's place and visibility and the indicator anew,
        // because the plot is shared by all of them and a paint may have moved the legend.
        Prepare(QSize(400, 200));
        CPlotPane& pane = m_plot.m_panes[0];
        pane.m_buttons.m_bVisible = false;
        pane.m_strTitle = QString::fromLatin1(c.title);
        pane.m_legend.m_rect = c.place;
        pane.m_legend.m_bVisible = c.legend;
        CPlotIndicator ma(&m_plot);
        ma.m_nPane = 0;
        ma.m_strShortName = QStringLiteral("MA");
        ma.m_bVisible = c.visible;
        pane.m_indicators.append(&ma);
        const auto recording = Record(QSize(400, 200), c.printing);
        int written = 0;
        for (const DrawnText& t : recording->Texts())
            written += t.text == QLatin1String(c.title);
        // Holds in each case, whichever of the two writes it: when the legend lists the name the
        // title's rectangle stays empty, and when it does not the title is written instead.
        EXPECT_EQ(written, 1) << "the pane's name is written once";
        EXPECT_EQ(!pane.m_rcTitle.IsEmpty(), c.titled);
        if (c.legend) {
            // The legend's place counts from the plot's top left corner while the title's
            // rectangle is in picture coordinates, so the plot's top is subtracted to compare
            // them.
            const int top = c.legendTop >= 0 ? c.legendTop : pane.m_rcTitle.bottom - Plot().top;
            // A printed page keeps the screen's place.
            EXPECT_EQ(pane.m_legend.m_rect.top, c.printing ? c.place.top : top);
            EXPECT_EQ(pane.m_legend.m_rect.left, c.place.left);
            if (c.titled && !c.printing) {
                Edges entry = ma.m_rcLegend;
                // Two steps bring the entry into picture coordinates: the legend's offset within
                // the plot and the plot's offset within the picture. After that it must lie wholly
                // to one side of the title.
                entry.Offset(pane.m_legend.m_rect.left + Plot().left, pane.m_legend.m_rect.top + Plot().top);
                EXPECT_TRUE(entry.top >= pane.m_rcTitle.bottom || entry.bottom <= pane.m_rcTitle.top
                            || entry.left >= pane.m_rcTitle.right || entry.right <= pane.m_rcTitle.left)
                    << "the entry lies under the title";
            }
            // Drawn again, it stays put.
            const Edges placed = pane.m_legend.m_rect;
            // A paint that moves the legend below the title must find it in place the next time,
            // or the legend would wander down a little with every repaint.
            Record(QSize(400, 200), c.printing);
            EXPECT_EQ(pane.m_legend.m_rect, placed);
        }
        pane.m_indicators.clear();
    }
}

class SidePanelTest : public PlotPaintTest {
protected:
    void SetUp() override
    {
        PlotPaintTest::SetUp();
        m_plot.m_sidePanel.m_bVisible = true;
        // Prices are whole numbers scaled by the decimals: 10000 with two decimals is 100.00. The
        // change of 300 from 102.00 to 105.00 is 2.941 percent, held as 2941 with three decimals.
        // The last price equals the high on purpose, as that colours its row.
        m_security.DECIMALS = 2;
        m_security.OPEN = 10000;
        m_security.HIGH = 10500;
        m_security.LOW = 9900;
        m_security.LAST = 10500;
        m_security.CHANGE = 300;
        m_security.ChangePercent = 2941;
        m_security.VOLTODAY = 123456;
    }
    CLSecurity m_security;
};

TEST_F(SidePanelTest, WithoutASecurityOnlyARedNoticeIsShown)
{
    Prepare(QSize(500, 200));
    const auto recording = Record(QSize(500, 200));
    const DrawnText* notice = recording->FindText(QStringLiteral("No Security Data"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->color, kRed);
    // The notice has to stand in the side column, not somewhere over the plot.
    EXPECT_GE(notice->position.x(), m_plot.m_rcSide.left);
    EXPECT_EQ(recording->FindText(QStringLiteral("Open")), nullptr);
    const QImage image = Render(m_plot, QSize(500, 200));
    EXPECT_GT(Count(image, m_plot.m_rcSide, kRed), 10);
}

TEST_F(SidePanelTest, QuoteRowsAndNoTrades)
{
    Prepare(QSize(600, 260));
    // The panel only points to the fixture's security. The main series is still empty, so the
    // quote rows are filled while the list of trades below them shows its notice.
    m_plot.m_sidePanel.m_pSecurity = &m_security;
    const auto recording = Record(QSize(600, 260));
    for (const char* text : {"Open", "High", "Low", "Last", "Change  ", "Chg %", "Volume  ", "100.00", "105.00",
                             "99.00", "Time", "   Price", "   Qty  "})
        EXPECT_NE(recording->FindText(QString::fromLatin1(text)), nullptr) << text;
    const DrawnText* change = recording->FindText(QStringLiteral("2.941"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->color, QColor(0, 96, 0));
    const DrawnText* none = recording->FindText(QStringLiteral("No Trades Data"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->color, kRed);
    // The last price is the high: that row is light green.
    const QImage image = Render(m_plot, QSize(600, 260));
    EXPECT_GT(Count(image, m_plot.m_rcSide, QColor(224, 255, 224)), 50);
    EXPECT_GT(Count(image, m_plot.m_rcSide, QColor(255, 255, 192)), 50);   // the list's header
}

TEST_F(SidePanelTest, OwnTradesAreMarkedInTheirColoursAndOthersCanBeLeftOut)
{
    Prepare(QSize(600, 300));
    m_plot.m_sidePanel.m_pSecurity = &m_security;
    CPlotSeries& s = m_plot.m_series[0];
    s.AppendValue(Point(36000, 100.5f, 10, 1));   // own buy
    s.AppendValue(Point(36001, 100.6f, 20, 2));   // own sell
    s.AppendValue(Point(36002, 100.7f, 30, 3));   // both
    s.AppendValue(Point(36003, 100.8f, 40, 0));
    const QImage image = Render(m_plot, QSize(600, 300));
    struct Mark {
        QColor fill, frame;
    };
    for (const Mark& m : {Mark{QColor(0, 255, 0), QColor(0, 128, 0)}, Mark{QColor(255, 0, 0), QColor(128, 0, 0)},
                          Mark{QColor(255, 255, 0), QColor(128, 128, 0)}}) {
        // A mark is a square of 5 by 5 pixels: the inner 3 by 3 gives 9 of the fill colour and the
        // frame the other 25 - 9 = 16. Exact counts also show that each kind of own trade is
        // marked once and the trade with flags 0 not at all.
        EXPECT_EQ(Count(image, m_plot.m_rcSide, m.fill), 9) << m.fill.name().toStdString();
        EXPECT_EQ(Count(image, m_plot.m_rcSide, m.frame), 16) << m.frame.name().toStdString();
    }
    auto recording = Record(QSize(600, 300));
    EXPECT_NE(recording->FindText(QStringLiteral("10:00:03")), nullptr);
    EXPECT_NE(recording->FindText(QStringLiteral("   100.80")), nullptr);
    EXPECT_NE(recording->FindText(QStringLiteral("   40  ")), nullptr);
    m_plot.m_sidePanel.m_bMyTradesOnly = true;
    recording = Record(QSize(600, 300));
    // The trade at 10:00:03 has no flags and goes; the buy at 10:00:00 stays in the list.
    EXPECT_EQ(recording->FindText(QStringLiteral("10:00:03")), nullptr);
    EXPECT_NE(recording->FindText(QStringLiteral("10:00:00")), nullptr);
}

// The list names a trade's time as the slot's tables and the time axis do,
// on the clock of its time settings, not on this machine's.
TEST_F(SidePanelTest, TradeTimesStandOnTheClockOfTheSlotsTables)
{
    CRequestSocket slot;
    slot.m_nTimeZoneMode = 2;   // UTC three hours on
    slot.m_nTimeZoneOffset = 3;
    m_plot.m_pSlot = &slot;
    Prepare(QSize(600, 300));
    m_plot.m_sidePanel.m_pSecurity = &m_security;
    m_plot.m_series[0].AppendValue(Point(36003, 100.8f, 40, 0));   // 10:00:03 UTC
    const auto recording = Record(QSize(600, 300));
    EXPECT_NE(recording->FindText(QStringLiteral("13:00:03")), nullptr);
    EXPECT_EQ(recording->FindText(QStringLiteral("10:00:03")), nullptr);
    // The slot is a local of this test, so the plot lets go of it before it is destroyed.
    m_plot.m_pSlot = nullptr;
}

TEST_F(SidePanelTest, AWiderListWidensTheColumnAtTheNextPaint)
{
    Prepare(QSize(700, 200));
    m_plot.m_sidePanel.m_pSecurity = &m_security;
    Render(m_plot, QSize(700, 200));
    const int before = m_plot.m_sidePanel.m_nWidth;
    const int sideBefore = m_plot.m_rcSide.Width();
    // Values chosen for their many digits, so that the list needs more room than the quote rows
    // and headers did.
    m_plot.m_series[0].AppendValue(Point(36000, 12345678.0f, 987654321.0f));
    Render(m_plot, QSize(700, 200));
    const int after = m_plot.m_sidePanel.m_nWidth;
    EXPECT_GT(after, before);
    // The needed width is found while the panel is painted, after the columns have been laid out.
    // The first paint therefore stores the new width and the second one uses it, growing the
    // column by exactly the difference.
    EXPECT_EQ(m_plot.m_rcSide.Width(), sideBefore);   // this paint kept the old column
    Render(m_plot, QSize(700, 200));
    EXPECT_EQ(m_plot.m_rcSide.Width(), sideBefore + after - before);
    EXPECT_EQ(m_plot.m_sidePanel.m_nWidth, after);   // and it never shrinks
    // Emptying the list removes the reason for the width, but the panel keeps it, so the plot
    // beside it does not jump when trades come and go.
    m_plot.m_series[0].Clear();
    Render(m_plot, QSize(700, 200));
    EXPECT_EQ(m_plot.m_sidePanel.m_nWidth, after);
}

} // namespace
