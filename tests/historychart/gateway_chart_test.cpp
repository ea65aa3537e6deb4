// A "PLOT" window of a slot logged in to the local gateway: the market has
// traded most of a day before the login and goes on trading with every
// refresh. The window is opened the way the session opens it; its price
// series holds exactly the security's trades of the slot's ALL_TRADES
// replica, first as loaded and then as appended. A render of the day as
// one-minute candles. The pointer and the keys over such a window: the
// tooltip and status fields over the traded bars, a trend line drawn with
// the tool and fitted to the trades' bars, a marker made, moved and deleted.
#include "support/ChartFixture.h"
#include "support/InputDriver.h"

#include "controls/CommandIds.h"
#include "controls/ListWindowParts.h"
#include "controls/ToolBarEx.h"
#include "core/DateTimeText.h"
#include "core/iface/MicexCodes.h"
#include "core/TextHelpers.h"
#include "historychart/ChartOptions.h"
#include "historychart/ChartSettingsStore.h"
#include "historychart/ChartTip.h"
#include "historychart/OptionsPages.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/support/CommandMenu.h"
#include "tests/support/ModalDialog.h"
#include "tools/gateway/LocalGateway.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using namespace chartfix;

class GatewayChart : public CChartFixtureOf<CShellGatewayFixture> {
protected:
    void SetUp() override
    {
        CChartFixtureOf<CShellGatewayFixture>::SetUp();
        // A market of a fixed day in place of the clock-driven demo.
        m_gate.Stop();
        gateway::Scenario scenario;
        scenario.date = QDate(2026, 3, 16);
        scenario.speed = 0;
        scenario.stepsPerRefresh = m_nStepsPerRefresh;
        m_gate.ChangeScenario(scenario);
        // The market trades from 10:00 to the evening before the slot logs in.
        m_gate.Market().Step(8 * 3600 + 30 * 60);
        QString error;
        ASSERT_TRUE(m_gate.Start(0, QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
        PrepareSlots({{0, QStringLiteral("demo")}});
        ASSERT_TRUE(Start());
        m_s = App().GetSlot(0);
        // Ready is the socket thread's word; the windows the slot restores
        // (its securities table) open when the user interface thread has
        // taken the slot's restore, which may come later.
        ASSERT_TRUE(PumpUntil([&] { return m_s->GetState() == SS_READY && m_s->m_bRestored.load(); }))
            << m_s->GetState();
    }
    // The newest "PLOT" window, wherever it stands among the main window's
    // children (a table the slot restored may stand after it).
    CHistoryChartFrame* NewestPlot()
    {
        CHistoryChartFrame* plot = nullptr;
        for (CChildFrameBase* child : ChildFrames())
            if (auto* frame = qobject_cast<CHistoryChartFrame*>(child); frame && frame->IsPlot())
                plot = frame;
        return plot;
    }
    // The security's trades in the replica: count and quantity.
    std::pair<int, int64_t> ReplicaTrades(const CLSecurity& security) const
    {
        int count = 0;
        int64_t quantity = 0;
        for (const CItem* item : m_s->m_ALL_TRADES) {
            const auto* t = static_cast<const CLBaseTrade*>(item);
            if (CompareTrimmed(t->SECBOARD, security.SECBOARD) == 0 && CompareTrimmed(t->SECCODE, security.SECCODE) == 0
                && (t->TRADETYPE == 'T' || t->TRADETYPE == 't' || t->TRADETYPE == 0)) {
                ++count;
                quantity += t->QUANTITY;
            }
        }
        return {count, quantity};
    }

    // The PLOT window of TQBR BRVK as the session opens it, with the settings of a new chart and
    // the trade times as they are (the slot's clock is not the simulated market's, whose day is
    // not today), in a main window as big as the screen the shell works in; null when none opened.
    CHistoryChartFrame* OpenBrvk()
    {
        m_store.m_bNewChartSettings = true;
        m_security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
        if (!m_security)
            return nullptr;
        m_s->m_nTimeZoneMode = 1;
        m_s->m_bCurrentDateOnly = 0;
        Frame().resize(1600, 1000);
        m_s->OpenPlotWindow(m_security, 1, -1);
        return NewestPlot();
    }

    // The security's "PLOT" window as the session opens it, and its closing
    // (the window gone, its settings written).
    CHistoryChartFrame* OpenPlotOf(CLSecurity* security)
    {
        m_s->OpenPlotWindow(security, 1, -1);
        CHistoryChartFrame* frame = NewestPlot();
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    void ClosePlot(CHistoryChartFrame* frame)
    {
        // Other windows of the session (a table the slot opened) stay: only
        // this one has to go.
        QPointer<CHistoryChartFrame> closing(frame);
        frame->close();
        ASSERT_TRUE(PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (closing.isNull())
                return true;
            for (CChildFrameBase* child : ChildFrames())
                if (child == closing.data())
                    return false;
            return true;
        }));
    }

    PinnedTimeZone m_tz{"Europe/Moscow"};
    CRequestSocket* m_s = nullptr;
    CLSecurity* m_security = nullptr;
    int m_nStepsPerRefresh = 30;   // the market runs on with every refresh
};

// The market of the day stands still once the slot is in: what the pointer
// is over stays where it was drawn.
class GatewayChartStill : public GatewayChart {
protected:
    void SetUp() override
    {
        m_nStepsPerRefresh = 0;
        GatewayChart::SetUp();
    }
};

} // namespace

TEST_F(GatewayChart, APlotWindowShowsEveryTradeOfItsSecurityAsLoadedAndAsAppended)
{
    CHistoryChartFrame* frame = OpenBrvk();
    ASSERT_NE(frame, nullptr);
    const CLSecurity* security = m_security;
    EXPECT_EQ(frame->WindowKind(), QStringLiteral("PLOT"));
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];

    // The first block of ALL_TRADES reloads the chart.
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > 500; })) << price.PointCount();
    EXPECT_GT(m_s->m_ALL_TRADES.GetCount(), 2000) << "thousands of trades in the market";
    auto [count, quantity] = ReplicaTrades(*security);
    EXPECT_EQ(price.PointCount(), count);
    EXPECT_EQ(view.m_nTotalQuantity, quantity);
    EXPECT_EQ(price.m_nBarInterval, 60) << "one-minute bars";
    float volume = 0;
    float points = 0;
    for (int32_t i = 0; i < price.m_nBarCount; ++i) {
        volume += price.m_bars[i].weightSum;
        points += price.m_bars[i].count;
    }
    EXPECT_FLOAT_EQ(volume, float(quantity));
    EXPECT_FLOAT_EQ(points, float(count));
    EXPECT_EQ(view.Caption(), QStringLiteral("00: %1 (1 min)").arg(security->GetDisplayNameSpaced().trimmed()));

    // The market trades on: appended trades join the chart, none twice.
    const int before = price.PointCount();
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > before + 5; }));
    PumpUntil([&] {
        const auto [now, q] = ReplicaTrades(*security);
        (void)q;
        return now == price.PointCount();
    });
    std::tie(count, quantity) = ReplicaTrades(*security);
    EXPECT_EQ(price.PointCount(), count);
    EXPECT_EQ(view.m_nTotalQuantity, quantity);
    for (int32_t i = 1; i < price.m_nEnd; ++i)
        ASSERT_GT(price.m_points[i].tradeNo, price.m_points[i - 1].tradeNo) << i;

    frame->show();
    PumpEvents();
    EXPECT_TRUE(view.ScrollBar()->isVisible());
    Shot(frame, QStringLiteral("plot-gateway-1min-candles"));
    Shot(&Frame(), QStringLiteral("plot-gateway-main-window"));
}

TEST_F(GatewayChart, IndicatorsOfAPlotWindowFollowTheTradesAsTheyArrive)
{
    CHistoryChartFrame* frame = OpenBrvk();
    ASSERT_NE(frame, nullptr);
    CChartView& view = *frame->View();
    const CPlotSeries& price = view.m_plot.m_series[0];
    ASSERT_TRUE(PumpUntil([&] { return price.PointCount() > 500; }, 30000)) << price.PointCount();

    // Trade counts per one-minute bar in a pane of their own, an average over the prices.
    CPlotIndicator* trades = view.AddIndicator(-1, IND_V, false);
    ASSERT_NE(trades, nullptr);
    CChartView::IndicatorParams(trades).VolumeInTrades = 1;
    view.ApplyIndicatorPaneSettings(trades->m_nPane);
    CPlotIndicator* ma = view.AddIndicator(0, IND_MA, false);
    ASSERT_NE(ma, nullptr);
    view.RecalcAllPanes();
    const auto matches = [&] {
        const CPlotSeries& counts = *trades->m_lines[0];
        if (counts.PointCount() != price.m_nBarCount || ma->m_lines[0]->PointCount() != price.m_nBarCount)
            return false;
        for (int32_t k = 0; k < price.m_nBarCount; ++k) {
            const BAR& bar = price.m_bars[k];
            const _VALUE& point = counts.m_points[k];
            const float direction = bar.close > bar.open ? 1.0f : bar.close < bar.open ? -1.0f : 0.0f;
            if (point.time != bar.start + 30 || point.value != bar.count || point.weight != direction)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(matches());

    // New trades: new bars, and the lines drawn anew over all of them.
    const int32_t bars = price.m_nBarCount;
    ASSERT_TRUE(PumpUntil([&] { return price.m_nBarCount > bars + 1; }, 60000)) << price.m_nBarCount;
    ASSERT_TRUE(PumpUntil(matches, 10000));
    double sum = 0;
    for (int32_t k = price.m_nBarCount - 25; k < price.m_nBarCount; ++k)
        sum += price.m_bars[k].close;
    EXPECT_NEAR(ma->m_lines[0]->m_points[price.m_nBarCount - 1].value, sum / 25, 1e-3);

    frame->show();
    frame->resize(1260, 820);
    PumpEvents();
    Shot(frame, QStringLiteral("plot-gateway-indicators"));
}

TEST_F(GatewayChart, APlotWindowKeepsItsSettingsAndObjectsForTheSessionItWasDrawnIn)
{
    // The history charts' own store over the shell's profile.
    SetChartSettingsStore(&ProfileChartSettingsStore());
    CLSecurity* security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    ASSERT_NE(m_s->m_nSessionID, 0) << "the login gave the slot its session";
    m_s->m_bCurrentDateOnly = 0;
    m_s->m_strStartDocSection = m_s->m_strDocSection;
    const auto open = [&] { return OpenPlotOf(security); };
    const auto close = [&](CHistoryChartFrame* frame) { ClosePlot(frame); };

    CHistoryChartFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    CChartView* view = frame->View();
    EXPECT_EQ(view->m_plot.m_series[0].m_nBarStyle, 3) << "a chart never stored";
    ASSERT_EQ(view->AddMarker(0, 123.25), 0);
    ASSERT_NE(view->AddIndicator(-1, 5, true), nullptr);
    view->m_nCompression = 5;
    close(frame);

    const QString base = m_s->GetDocumentKey(QStringLiteral("PLOT"), QString(), QStringLiteral("BRVK"));
    EXPECT_EQ(AppProfile()->GetProfileInt(base + QStringLiteral("\\Pane0\\Markers"), QStringLiteral("SessionID"), 0),
              m_s->m_nSessionID);

    frame = open();
    ASSERT_NE(frame, nullptr);
    view = frame->View();
    EXPECT_EQ(view->m_nCompression, 5);
    EXPECT_EQ(view->PanesInUse().size(), 2);
    const CPlotMarker& marker = view->m_plot.m_panes[0].m_markers[0];
    EXPECT_TRUE(marker.m_bInUse && marker.m_bUserMarker);
    EXPECT_FLOAT_EQ(marker.m_fValue, 123.25f);
    close(frame);

    // A new session of the slot shows none of them.
    m_s->m_nSessionID += 1;
    frame = open();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->View()->m_plot.m_panes[0].m_markers[0].m_bInUse);
    close(frame);
}

TEST_F(GatewayChartStill, ThePointerAndTheKeysDrawAndReadChartObjectsOverTheTrades)
{
    CHistoryChartFrame* frame = OpenBrvk();
    ASSERT_NE(frame, nullptr);
    InputDriver in;
    in.m_view = frame->View();
    CChartView& view = *in.m_view;
    CPlot& plot = in.Plot();
    const CPlotSeries& price = plot.m_series[0];
    ASSERT_TRUE(PumpUntil([&] { return price.m_nBarCount > 120; }, 30000)) << price.m_nBarCount;
    // The whole window on the test's screen of 800 x 800: the pointer finds the plot under it everywhere.
    Frame().move(0, 0);
    Frame().resize(800, 800);
    Frame().show();
    frame->show();
    frame->move(0, 0);
    frame->resize(780, 560);
    PumpEvents();
    // The last two hours' minute bars in view.
    plot.m_bAutoScaleX = false;
    view.m_nAutoScrollX = 0;
    plot.m_bAutoScrollX = false;
    const int32_t c = price.m_nBarInterval;
    ASSERT_GT(c, 0);
    const int32_t first = price.m_nBarCount - 120;
    const int32_t from = price.m_bars[first].start;
    plot.SetTimeRange(from, from + 124 * c, false);
    in.Lay();

    // Over a bar: its tip, with the time of the trades' clock, and the time and value under the pointer.
    const BAR bar = price.m_bars[first + 40];
    const QPoint over = in.Px(0, bar.start + c / 2, (double(bar.high) + bar.low) / 2);
    ASSERT_EQ(in.Hit(over), ChartHit::HitSeries);
    in.Move(over);
    const QString tip = view.FormatBarTip(bar);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Date:      "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\nTime:      "))) << tip.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return view.Tip()->isVisible(); }));
    EXPECT_EQ(view.Tip()->Text(), tip);
    const TableTimeSettings ts = m_s->TimeSettings();
    EXPECT_EQ(view.TimeField()->text(), FormatTime(plot.XToTime(over.x()), ts.clockDifference, ts.mode, ts.offsetHours));
    EXPECT_FALSE(view.ValueField()->text().isEmpty());
    ShotWithTip(frame, view.Tip(), QStringLiteral("plot-gateway-bar-tip"));
    // On the time axis below every pane: nothing to tell.
    int bottom = 0;
    for (const CPlotPane& p : plot.m_panes)
        bottom = p.m_bInUse ? std::max(bottom, p.m_rcPlot.bottom) : bottom;
    in.Move(QPoint(over.x(), bottom + 6));
    EXPECT_TRUE(view.TimeField()->text().isEmpty());
    EXPECT_TRUE(view.ValueField()->text().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !view.Tip()->isVisible(); }));

    // The trend-line tool: two clicks make a line between the points under the pointer.
    const CPlotPane& pane = plot.m_panes[0];
    const int top = pane.m_rcPlot.top + pane.m_rcPlot.Height() / 4;
    const QPoint A(in.Px(0, price.m_bars[first + 20].start, 0).x(), top);
    const QPoint B(in.Px(0, price.m_bars[first + 80].start, 0).x(), top + 40);
    view.OnInsertTrendline();
    in.Click(A);
    in.Click(B);
    in.Key(Qt::Key_Escape);
    ASSERT_EQ(in.Trendlines(0), 1);
    ASSERT_EQ(view.m_nSelectedTrendline, 0);
    CPlotTrendline& line = plot.m_panes[0].m_trendlines[0];
    EXPECT_EQ(line.m_v1.time, plot.XToTime(A.x()));
    EXPECT_EQ(line.m_v2.time, plot.XToTime(B.x()));
    EXPECT_NEAR(line.m_v1.value, plot.YToValue(0, A.y()), 1e-3);

    // Made a regression line of order 0 by keys: the mean close of the minute bars of its range.
    in.Key(Qt::Key_Minus, Qt::KeypadModifier);
    in.Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    ASSERT_TRUE(line.m_bAutoTrend);
    ASSERT_EQ(line.m_nOrder, 0);
    const int32_t lo = c * (line.m_v1.time / c), hi = c * (line.m_v2.time / c + 1);
    double sum = 0;
    int n = 0;
    for (int32_t k = 0; k < price.m_nBarCount; ++k) {
        if (price.m_bars[k].start >= lo && price.m_bars[k].start <= hi) {
            sum += price.m_bars[k].close;
            ++n;
        }
    }
    ASSERT_GE(n, 50);
    EXPECT_NEAR(line.m_coef[0], sum / n, 1e-3);
    // The bars, drawn by no shape a while, would answer before the curve over them.
    const int style = price.m_nBarStyle;
    plot.m_series[0].m_nBarStyle = 6;
    in.Lay();
    const QPoint onCurve = in.Px(0, price.m_bars[first + 50].start, line.Evaluate(price.m_bars[first + 50].start - line.m_v1.time));
    ASSERT_EQ(in.Hit(onCurve), ChartHit::HitTrendline);
    in.Move(onCurve);
    ASSERT_TRUE(PumpUntil([&] { return view.Tip()->Text().startsWith(QStringLiteral("Trendline 1\nPolynomial Order: 0\nDate: ")); }))
        << view.Tip()->Text().toStdString();
    plot.m_series[0].m_nBarStyle = style;

    // The marker tool: a marker at the value clicked, raised by Shift+Up, gone with Delete.
    view.OnInsertMarker();
    const QPoint M(in.Px(0, price.m_bars[first + 100].start, 0).x(), pane.m_rcPlot.top + pane.m_rcPlot.Height() / 2);
    in.Click(M);
    in.Key(Qt::Key_Escape);
    ASSERT_EQ(in.Markers(0), 1);
    const int m = view.m_nSelectedMarker;
    ASSERT_GE(m, 0);
    const double made = in.Marker(0, m).m_fValue;
    EXPECT_NEAR(made, plot.YToValue(0, M.y()), 1e-3);
    const int decimals = pane.m_nDecimals;
    ASSERT_GE(decimals, 0);
    in.Key(Qt::Key_Up, Qt::ShiftModifier);
    // Ten units of the pane's last decimal, from the value held to that decimal.
    const double unit = std::pow(10.0, -decimals);
    EXPECT_NEAR(in.Marker(0, m).m_fValue, (std::round(made / unit) + 10) * unit, 1e-4);
    in.Lay();
    Shot(frame, QStringLiteral("plot-gateway-objects"));
    in.Key(Qt::Key_Delete);
    EXPECT_EQ(in.Markers(0), 0);
    EXPECT_EQ(in.Trendlines(0), 1);
}

TEST_F(GatewayChart, TheContextMenusOptionsChangeAChartThatKeepsTheChangeForTheSession)
{
    SetChartSettingsStore(&ProfileChartSettingsStore());
    SetChartDialogRunner({});
    CLSecurity* security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    m_s->m_bCurrentDateOnly = 0;
    m_s->m_strStartDocSection = m_s->m_strDocSection;
    CHistoryChartFrame* frame = OpenPlotOf(security);
    ASSERT_NE(frame, nullptr);
    CChartView* view = frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view->m_plot.m_series[0].PointCount() > 100; }, 30000));
    frame->resize(1000, 660);
    PumpEvents();
    view->m_plot.grab();
    // A level in the middle of the prices shown, in quarters.
    const double level = std::round((view->m_plot.m_panes[0].m_fDispMin + view->m_plot.m_panes[0].m_fDispMax) * 2) / 4;
    const double moved = level + 1.5;
    const int m = view->AddMarker(0, level);
    ASSERT_GE(m, 0);
    view->m_nMarkerAutoApply = 0;
    view->m_nPaneAutoApply = 0;

    // The right click on the marker and its "Marker Properties...".
    const CPlotPane& pane = view->m_plot.m_panes[0];
    int32_t start = 0, end = 0;
    view->m_plot.GetTimeRange(start, end);
    const QPoint on = view->m_plot.ValueToPointD(0, (double(start) + end) / 2, level);
    QPoint at(-1, -1);
    for (int x = pane.m_rcPlot.left + 5; x < pane.m_rcPlot.right - 5 && at.x() < 0; x += 7) {
        int k = -1, i = -1;
        int32_t t = 0;
        double v = 0;
        if (view->HitTest(QPoint(x, on.y()), k, i, t, v) == ChartHit::HitMarker && i == m)
            at = QPoint(x, on.y());
    }
    ASSERT_GE(at.x(), 0);
    bool acted = false;
    WhenModalDialog<CChartOptions>([&](CChartOptions& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Main Pane Properties"));
        EXPECT_EQ(sheet.Tabs()->tabText(sheet.ActiveIndex()), QStringLiteral("Markers"));
        // The value typed over, and OK clicked.
        auto* value = sheet.MarkerPage().findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(CChartMarker::IDC_VALUE));
        ASSERT_NE(value, nullptr);
        ClickControl(value);
        QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(value, QString::number(moved, 'f', 2));
        ClickControl(sheet.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CChartOptions::IDOK)));
        acted = true;
    });
    // The right click on the marker and its "Marker Properties..." clicked.
    const realinput::MenuResult chosen = realinput::RightClickCommand(&view->m_plot, at, 37040, [](QMenu& menu) {
        EXPECT_EQ(menu.title(), QStringLiteral("0. Marker"));
    });
    EXPECT_TRUE(chosen.chosen) << chosen.why.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return acted; }, 10000));
    PumpEvents();
    EXPECT_FLOAT_EQ(pane.m_markers[m].m_fValue, float(moved));
    ClosePlot(frame);

    // The chart comes back with the value the sheet gave it.
    frame = OpenPlotOf(security);
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->View()->m_plot.m_panes[0].m_markers[m].m_fValue, float(moved));
    ClosePlot(frame);
}

TEST_F(GatewayChart, TheMainWindowsPrintCommandsPrintTheActiveChart)
{
    CLSecurity* security = m_s->FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);
    // The market's day is not the machine's: all its trades count.
    m_s->m_bCurrentDateOnly = 0;
    CHistoryChartFrame* frame = OpenPlotOf(security);
    ASSERT_NE(frame, nullptr);
    CChartView* view = frame->View();
    ASSERT_TRUE(PumpUntil([&] { return view->m_plot.m_series[0].PointCount() > 100; }));

    // The main window's buttons follow the active window: a table prints
    // nothing, the chart does.
    for (const int id : {57607, 57609}) {
        bool onTheBar = false;
        for (QAction* action : Frame().StandardBar()->actions())
            onTheBar = onTheBar || CommandId(action) == id;
        EXPECT_TRUE(onTheBar) << id;
    }
    QMdiSubWindow* table = nullptr;
    for (CChildFrameBase* child : ChildFrames())
        if (child != frame)
            table = child;
    if (table) {
        Frame().MdiArea()->setActiveSubWindow(table);
        EXPECT_FALSE(App().Commands().State(57609).enabled) << "a table window prints nothing";
    }
    Frame().MdiArea()->setActiveSubWindow(frame);
    EXPECT_TRUE(App().Commands().State(57607).enabled);
    ASSERT_TRUE(App().Commands().State(57609).enabled);

    bool shown = false;
    WhenModalDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
        shown = true;
        preview.resize(900, 700);
        Shot(&preview, QStringLiteral("print_preview_from_main_window"));
        preview.reject();
    });
    ASSERT_TRUE(App().Commands().Execute(57609));
    EXPECT_TRUE(shown);
    ClosePlot(frame);
}
