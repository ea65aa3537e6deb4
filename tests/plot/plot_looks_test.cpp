// How plots look, as a trader sees them: a trading day of a security of the
// local gateway's market, fetched by a real slot, as one-minute candles with
// a volume pane, indicators, markers, time markers, trend lines, legends and
// the side panel; every bar style; ten years of daily bars; a printed page.
// Each picture is saved under the screenshot folder's plot/ area.
#include "support/PlotTest.h"

#include "core/iface/MicexCodes.h"
#include "plot/PlotTime.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/session/support/PollingHarness.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <random>
#include <set>

namespace {

class PlotLooksTest : public PlotTest {
protected:
    PinnedTimeZone m_tz{"Europe/Moscow"};
};

// The history chart's way of filling a plot: prices in slot 0 aggregated
// into bars, a volume histogram in pane 1 and moving averages in pane 0.
struct ChartBuilder {
    CPlot& plot;
    std::vector<std::unique_ptr<CPlotIndicator>> indicators;

    void Pane(int p, int weight, const QString& title)
    {
        CPlotPane& pane = plot.m_panes[p];
        pane.m_bInUse = true;
        pane.m_nHeightWeight = weight;
        pane.m_strTitle = title;
        pane.m_crTitle = RGB(0, 0, 128);
        // The legend under the title, as the history chart places it.
        if (!title.isEmpty())
            pane.m_legend.m_rect = Edges(6, 22, 24, 32);
    }
    CPlotIndicator& Indicator(int pane, const QString& shortName)
    {
        indicators.push_back(std::make_unique<CPlotIndicator>(&plot));
        CPlotIndicator& indicator = *indicators.back();
        indicator.m_nPane = pane;
        indicator.m_strShortName = shortName;
        plot.m_panes[pane].m_indicators.append(&indicator);
        return indicator;
    }
    // A moving average of the closes of the main bars.
    void Average(int period, COLORREF color, int style)
    {
        CPlotIndicator& ma = Indicator(0, QStringLiteral("MA(%1)").arg(period));
        CPlotSeries* line = ma.AddLine(color, style, style == 0 ? 2 : 1);
        const CPlotSeries& main = plot.m_series[0];
        double sum = 0;
        for (int32_t i = 0; i < main.m_nBarCount; ++i) {
            sum += main.m_bars[i].close;
            if (i >= period)
                sum -= main.m_bars[i - period].close;
            if (i + 1 >= period)
                line->AddValue(main.m_bars[i].start + main.Interval() / 2, float(sum / period), 0);
        }
    }
    // Volumes of the main bars, coloured by the bar's direction.
    void Volumes(int pane)
    {
        CPlotIndicator& volume = Indicator(pane, QStringLiteral("Volume"));
        CPlotSeries* bars = volume.AddLine(RGB(96, 96, 96), 0, 1);
        bars->m_nBarStyle = 4;
        bars->m_crUp = RGB(0, 150, 0);
        bars->m_crDown = RGB(210, 0, 0);
        bars->m_bTrackLast = true;
        const CPlotSeries& main = plot.m_series[0];
        for (int32_t i = 0; i < main.m_nBarCount; ++i) {
            const BAR& b = main.m_bars[i];
            if (b.weightSum > 0)
                bars->AddValue(b.start + main.Interval() / 2, b.weightSum,
                               b.close >= b.open ? b.weightSum : -b.weightSum);
        }
        plot.m_panes[pane].m_nDecimals = 0;
        plot.m_panes[pane].m_bAutoMin = false;   // volumes from zero
        plot.m_panes[pane].m_fFixedMin = 0;
    }
};

void StyleMain(CPlotSeries& s, int style)
{
    s.m_bInUse = true;
    s.m_nBarStyle = style;
    s.m_crLine = RGB(0, 0, 0);
    s.m_crUp = RGB(0, 150, 0);
    s.m_crDown = RGB(210, 0, 0);
    s.m_crEmpty = RGB(160, 160, 160);
}

// Least-squares polynomial of the order through the points (x, y).
std::vector<double> Fit(const std::vector<double>& xs, const std::vector<double>& ys, int order)
{
    const int n = order + 1;
    std::vector<std::vector<double>> a(size_t(n), std::vector<double>(size_t(n + 1), 0));
    for (size_t k = 0; k < xs.size(); ++k) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                a[size_t(i)][size_t(j)] += std::pow(xs[k], i + j);
            a[size_t(i)][size_t(n)] += ys[k] * std::pow(xs[k], i);
        }
    }
    for (int c = 0; c < n; ++c) {
        for (int r = c + 1; r < n; ++r) {
            const double f = a[size_t(r)][size_t(c)] / a[size_t(c)][size_t(c)];
            for (int j = c; j <= n; ++j)
                a[size_t(r)][size_t(j)] -= f * a[size_t(c)][size_t(j)];
        }
    }
    std::vector<double> coef(static_cast<size_t>(n));
    for (int r = n - 1; r >= 0; --r) {
        double v = a[size_t(r)][size_t(n)];
        for (int j = r + 1; j < n; ++j)
            v -= a[size_t(r)][size_t(j)] * coef[size_t(j)];
        coef[size_t(r)] = v / a[size_t(r)][size_t(r)];
    }
    return coef;
}

// A transaction's parameters for an order of slot 0's demo account.
QString OrderParams(CRequestSocket& s, const char* side, const char* price, const char* quantity)
{
    return CPollingRig::Params(s.m_exchangeIface, QStringLiteral("ORDER"),
                               {{QStringLiteral("ACCOUNT"), QStringLiteral("L01-00000F00")},
                                {QStringLiteral("BUYSELL"), QString::fromLatin1(side)},
                                {QStringLiteral("MKTLIMIT"), QStringLiteral("L")},
                                {QStringLiteral("SECBOARD"), QStringLiteral("TQBR")},
                                {QStringLiteral("SECCODE"), QStringLiteral("BRVK")},
                                {QStringLiteral("PRICE"), QString::fromLatin1(price)},
                                {QStringLiteral("QUANTITY"), QString::fromLatin1(quantity)}});
}

TEST_F(PlotLooksTest, ATradingDayOfAGatewaySecurityInOneMinuteCandles)
{
    gateway::Scenario scenario = CPollingRig::Deterministic();
    scenario.date = QDate(2026, 3, 16);
    CPollingRig rig(scenario);
    // The market trades from 10:00 to the evening before the slot logs in.
    rig.m_gateway.Market().Step(8 * 3600 + 45 * 60);
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    ASSERT_TRUE(s.ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(s.ActivateHandle(TableCode::TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(3));
    // Two orders of our own that meet the market: a buy above it, a sell below.
    EXPECT_GT(rig.Transact(s, QStringLiteral("ORDER"), OrderParams(s, "B", "99999", "3")), 0);
    EXPECT_GT(rig.Transact(s, QStringLiteral("ORDER"), OrderParams(s, "S", "1", "2")), 0);
    ASSERT_TRUE(rig.Rounds(3));

    const CLSecurity* security = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    std::map<int64_t, uint8_t> own;
    for (qsizetype i = 0; i < s.m_TRADES.GetCount(); ++i) {
        const auto* t = static_cast<const CLBaseTrade*>(s.m_TRADES.GetAt(i));
        own[t->TRADENO] |= t->BUYSELL.startsWith(QLatin1Char('B')) ? 1 : 2;
    }
    EXPECT_FALSE(own.empty()) << "our orders traded";

    // The window as the history chart hosts it: a child over the owner's
    // client area, gone before its owner.
    QWidget owner;
    owner.resize(1400, 820);
    owner.setWindowTitle(QStringLiteral("BRVK history"));
    CPlot plot(&owner);
    ChartBuilder chart{plot, {}};
    // The harness's clock is not the simulated market's: the slot shows the
    // trade times as they are.
    s.m_nTimeZoneMode = 1;
    plot.m_pSlot = &s;
    plot.m_nSlot = 0;
    plot.SetCompression('X', 0);
    plot.SetTimeframe(3);   // one minute
    StyleMain(plot.m_series[0], 3);
    const double scale = std::pow(10.0, security->DECIMALS);
    int trades = 0;
    for (qsizetype i = 0; i < s.m_ALL_TRADES.GetCount(); ++i) {
        const auto* t = static_cast<const CLBaseTrade*>(s.m_ALL_TRADES.GetAt(i));
        if (t->SECCODE.trimmed() != QLatin1String("BRVK") || t->SECBOARD.trimmed() != QLatin1String("TQBR"))
            continue;
        _VALUE p;
        p.time = int32_t(t->TRADETIME);
        p.value = float(t->PRICE / scale);
        p.weight = float(t->QUANTITY);
        p.tradeNo = t->TRADENO;
        const auto mark = own.find(t->TRADENO);
        p.flags = mark == own.end() ? 0 : mark->second;
        plot.AppendValue(0, p);
        plot.m_series[0].AddToBars(p);
        ++trades;
    }
    ASSERT_GT(trades, 500);
    const CPlotSeries& main = plot.m_series[0];
    ASSERT_GT(main.m_nBarCount, 400);

    chart.Pane(0, 3000, QStringLiteral("%1  %2, 1 min").arg(security->SECCODE.trimmed(), security->SECNAME.trimmed()));
    chart.Pane(1, 1000, QString());
    plot.m_panes[0].m_nDecimals = security->DECIMALS;
    chart.Average(20, RGB(0, 90, 200), 0);
    chart.Average(60, RGB(200, 120, 0), 0);
    chart.Volumes(1);
    plot.m_panes[0].m_legend.m_bLinePattern = true;
    plot.m_panes[0].m_legend.m_bVisibility = true;
    plot.m_panes[0].m_legend.m_bTransparent = false;
    plot.m_panes[0].m_legend.m_bBorder = true;
    plot.m_panes[0].m_legend.m_crBackground = RGB(255, 255, 240);
    chart.indicators.front()->m_nFlags = CPlotIndicator::kFocusFlag;
    plot.m_panes[1].m_legend.m_bLinePattern = true;
    plot.m_series[0].m_bTrackLast = true;
    plot.m_series[0].m_fReference = float(security->PREVPRICE / scale);
    plot.m_series[0].m_bLastValueLabel = true;

    // The day's open and high as value markers.
    float dayHigh = main.m_bars[0].high, dayLow = main.m_bars[0].low;
    (void)dayLow;
    for (int32_t i = 0; i < main.m_nBarCount; ++i) {
        dayHigh = std::max(dayHigh, main.m_bars[i].high);
        dayLow = std::min(dayLow, main.m_bars[i].low);
    }
    CPlotMarker& open = plot.m_panes[0].m_markers[0];
    open.m_bInUse = true;
    open.m_bUserMarker = true;
    open.m_fValue = main.m_bars[0].open;
    open.m_crColor = RGB(0, 120, 120);
    open.m_nPenStyle = 2;
    open.m_bShowValue = open.m_bShowCaption = true;
    open.m_strCaption = QStringLiteral("Open");
    CPlotMarker& high = plot.m_panes[0].m_markers[1];
    high.m_bInUse = true;
    high.m_fValue = dayHigh;
    high.m_crColor = RGB(150, 0, 150);
    high.m_bShowValueRight = true;
    high.m_bShowCaption = true;
    high.m_strCaption = QStringLiteral("Day high");

    const int64_t day = QDateTime(scenario.date, QTime(0, 0)).toSecsSinceEpoch();
    const struct {
        int hour, minute;
        const char* caption;
    } times[] = {{12, 30, "Midday"}, {15, 30, "Afternoon"}};
    for (int i = 0; i < 2; ++i) {
        CPlotTimeMarker& m = plot.m_timeMarkers[i];
        m.m_bInUse = true;
        m.m_nTime = int32_t(day + times[i].hour * 3600 + times[i].minute * 60);
        m.m_crColor = RGB(120, 120, 120);
        m.m_nPenStyle = 1;
        m.m_bShowTime = m.m_bShowCaption = true;
        m.m_bCrossInfo = true;
        m.m_strCaption = QString::fromLatin1(times[i].caption);
    }
    // A straight trend line from the low to the high, and a fitted parabola
    // of the closes with its channel.
    // The straight line runs through the lowest bars of either half of the day.
    auto lowest = [&main](int32_t from, int32_t to) {
        int32_t best = from;
        for (int32_t i = from; i < to; ++i) {
            if (main.m_bars[i].count > 0 && main.m_bars[i].low < main.m_bars[best].low)
                best = i;
        }
        return best;
    };
    const int32_t half = main.m_nBarCount / 2;
    const int32_t a = lowest(0, half), b = lowest(half, main.m_nBarCount);
    CPlotTrendline& straight = plot.m_panes[0].m_trendlines[0];
    straight.m_bInUse = true;
    straight.m_crColor = RGB(0, 0, 200);
    straight.m_nPenWidth = 2;
    straight.m_v1.time = main.m_bars[a].start;
    straight.m_v1.value = main.m_bars[a].low;
    straight.m_v2.time = main.m_bars[b].start;
    straight.m_v2.value = main.m_bars[b].low;
    straight.m_bRightExtension = straight.m_bShowInfo = straight.m_bCrossInfo = true;
    straight.m_bShowCaption = true;
    straight.m_strCaption = QStringLiteral("Support");
    CPlotTrendline& curve = plot.m_panes[0].m_trendlines[1];
    curve.m_bInUse = curve.m_bAutoTrend = curve.m_bAutoChannel = curve.m_bQuadrantLines = true;
    curve.m_crColor = RGB(200, 0, 120);
    curve.m_nOrder = 2;
    curve.m_v1.time = main.m_bars[0].start;
    curve.m_v2.time = main.m_bars[main.m_nBarCount - 1].start;
    std::vector<double> xs, ys;
    for (int32_t i = 0; i < main.m_nBarCount; ++i) {
        xs.push_back(main.m_bars[i].start - curve.m_v1.time);
        ys.push_back(main.m_bars[i].close);
    }
    const std::vector<double> coef = Fit(xs, ys, 2);
    double spread = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        curve.m_nOrder = 2;
        std::copy(coef.begin(), coef.end(), curve.m_coef);
        spread = std::max(spread, std::abs(ys[k] - curve.Evaluate(xs[k])));
    }
    curve.m_v1.value = float(curve.Evaluate(0));
    curve.m_v2.value = float(curve.Evaluate(xs.back()));
    curve.m_dChannelUp = curve.m_dChannelDown = spread;

    plot.m_sidePanel.m_bVisible = true;
    plot.m_sidePanel.m_pSecurity = security;
    plot.SetRightBarrier(1800);
    int32_t first = 0, last = 0;
    ASSERT_TRUE(plot.GetDataTimeBounds(first, last));
    // A quarter of an hour before the opening, so its label is whole.
    plot.SetTimeStep(600, 6);
    plot.SetTimeRange(first - 900, last, false);

    ASSERT_EQ(plot.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, QRect(0, 0, 1400, 820), &owner, 12000), 1);
    owner.show();
    plot.grab();   // the first paint widens the side panel to its trades
    const QImage shot = plot.grab().toImage();
    Save(shot, QStringLiteral("trading_day.png"));

    // What the picture must hold: candles of both directions, the own
    // trades' marks and the volume pane's histogram.
    EXPECT_GT(Count(shot, plot.m_panes[0].m_rcPlot, QColor(0, 150, 0)), 100);
    EXPECT_GT(Count(shot, plot.m_panes[0].m_rcPlot, QColor(210, 0, 0)), 100);
    EXPECT_GT(Count(shot, plot.m_panes[1].m_rcPlot, QColor(0, 150, 0)), 100);
    EXPECT_GT(Count(shot, plot.m_rcSide, QColor(0, 255, 0)) + Count(shot, plot.m_rcSide, QColor(255, 0, 0)), 0);
    EXPECT_EQ(plot.objectName(), QStringLiteral("ctl12000"));

    // What printing leaves out, at screen size: no buttons, focus dots or handles.
    Save(Render(plot, QSize(1400, 820), true), QStringLiteral("trading_day_print_preview.png"));

    // The same plot on paper: landscape A4 at 300 dots per inch, the font
    // scaled to the page as the history chart does before printing.
    const QString pdf = ScreenshotPath(QStringLiteral("trading_day_print.pdf"));
    QFile::remove(pdf);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(300);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&printer);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        plot.m_rcDraw = Edges(0, 0, page.width(), page.height());
        plot.m_nFontHeight = 13 * 300 / 96;
        plot.m_font = CPlot::PaintFont();
        plot.m_font.setPixelSize(plot.m_nFontHeight);
        // The legend stays under the title in the larger font.
        plot.m_panes[0].m_legend.m_rect = Edges(6, 22 * plot.m_nFontHeight / 13, 24, 32 * plot.m_nFontHeight / 13);
        plot.Draw(&painter);
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 20000);
    // The page as pixels, drawn as onto the printer.
    QImage page(QSize(plot.m_rcDraw.Width(), plot.m_rcDraw.Height()) + QSize(8, 10), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        plot.m_rcDraw = Edges(0, 0, page.width(), page.height());
        plot.Draw(&painter, true);
    }
    Save(page.scaledToWidth(1754, Qt::SmoothTransformation), QStringLiteral("trading_day_print_page.png"));
    chart.indicators.clear();
}

TEST_F(PlotLooksTest, EveryBarStyle)
{
    CPlot plot;
    ChartBuilder chart{plot, {}};
    plot.SetCompression('X', 0);
    plot.SetTimeframe(5);   // five minutes
    std::mt19937 random(7);
    std::normal_distribution<float> step(0, 0.25f);
    const int64_t day = QDateTime(QDate(2026, 3, 16), QTime(10, 0)).toSecsSinceEpoch();
    float price = 100;
    CPlotSeries& main = plot.m_series[0];
    StyleMain(main, 3);
    for (int i = 0; i < 4 * 3600; i += 20) {
        price += step(random);
        _VALUE p;
        p.time = int32_t(day + i);
        p.value = price;
        p.weight = float(10 + i % 70);
        plot.AppendValue(0, p);
        main.AddToBars(p);
    }
    // Pane 0 holds the main series as candles; each further pane a copy of
    // the same trades in one other style (the histogram their distance from
    // the day's opening price).
    const struct {
        int style;
        const char* name;
    } panes[] = {{3, "Candles"}, {2, "Bars"}, {5, "Close line"}, {0, "Line"}, {1, "Dots"}, {4, "Histogram"}};
    for (int pane = 0; pane < 6; ++pane) {
        chart.Pane(pane, 1000, QStringLiteral("%1 (style %2)").arg(QString::fromLatin1(panes[pane].name)).arg(panes[pane].style));
        plot.m_panes[pane].m_nDecimals = 2;
        plot.m_panes[pane].m_legend.m_bVisible = false;
        plot.m_panes[pane].m_bTimeAxis = pane == 5;
        if (pane == 0)
            continue;
        const int style = panes[pane].style;
        CPlotIndicator& copy = chart.Indicator(pane, QString());
        CPlotSeries* line = copy.AddLine(RGB(0, 60, 160), 0, 1);
        line->m_nBarStyle = style;
        line->m_nBarInterval = main.m_nBarInterval;
        line->m_crUp = RGB(0, 150, 0);
        line->m_crDown = RGB(210, 0, 0);
        line->m_bNodes = style == 0;
        line->m_bSelected = style == 5;
        line->m_bLastValueLabel = style == 2 || style == 5;
        const float opening = main.m_points[0].value;
        for (int32_t i = 0; i < main.m_nEnd; i += style == 4 ? 15 : 1) {
            _VALUE p = main.m_points[i];
            if (style == 4) {
                p.value -= opening;
                p.weight = p.value;
            }
            line->AppendValue(p);
            line->AddToBars(p);
        }
    }
    main.m_bFirstValueLabel = main.m_bLastValueLabel = true;
    int32_t first = 0, last = 0;
    ASSERT_TRUE(plot.GetDataTimeBounds(first, last));
    QImage image = Render(plot, QSize(1200, 1000));
    plot.SetTimeRange(first - 600, last + 900, false);
    plot.SetTimeStep(600, 6);
    plot.SetTimeRange(first - 600, last + 900, false);
    image = Render(plot, QSize(1200, 1000));
    Save(image, QStringLiteral("bar_styles.png"));
    for (int p = 0; p < 6; ++p)
        EXPECT_GT(Dark(image, plot.m_panes[p].m_rcPlot), 200) << p;
    chart.indicators.clear();
}

TEST_F(PlotLooksTest, TenYearsOfDailyBars)
{
    CPlot plot;
    ChartBuilder chart{plot, {}};
    plot.SetCompression('D', 0);
    CPlotSeries& main = plot.m_series[0];
    StyleMain(main, 3);
    std::mt19937 random(11);
    std::normal_distribution<double> move(0.0004, 0.018);
    double close = 40;
    int32_t n = 0;
    for (QDate day(2016, 1, 4); day < QDate(2026, 1, 1); day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        BAR bar;
        bar.start = n++;
        LocalOleDate(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(), bar.date);
        const double open = close;
        close = open * std::exp(move(random));
        bar.open = float(open);
        bar.close = float(close);
        bar.high = float(std::max(open, close) * (1 + std::abs(move(random)) / 2));
        bar.low = float(std::min(open, close) * (1 - std::abs(move(random)) / 2));
        bar.weightSum = float(60000 * std::exp(std::abs(move(random)) * 40));
        main.MergeBar(bar);
        _VALUE p;
        p.time = bar.start;
        p.value = bar.close;
        p.weight = bar.weightSum;
        main.AppendValue(p);
    }
    ASSERT_GT(n, 2500);
    chart.Pane(0, 3000, QStringLiteral("KRLN  Karelin Timber, daily"));
    chart.Pane(1, 1000, QString());
    plot.m_panes[0].m_nDecimals = 2;
    chart.Average(200, RGB(0, 90, 200), 0);
    chart.Volumes(1);
    plot.m_panes[0].m_legend.m_bLinePattern = true;
    plot.m_bLeftAxis = true;
    Render(plot, QSize(1400, 700));
    plot.SetTimeRange(-5, n + 5, false);
    const QImage image = Render(plot, QSize(1400, 700));
    Save(image, QStringLiteral("daily_ten_years.png"));
    EXPECT_EQ(plot.FormatTimeLabel(0), QStringLiteral("04.01.2016"));
    EXPECT_GT(Count(image, plot.m_panes[0].m_rcPlot, QColor(0, 150, 0)), 500);
    chart.indicators.clear();
}

} // namespace
