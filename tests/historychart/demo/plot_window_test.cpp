// The history chart as a trader reaches it: the terminal started as `make
// run` starts it (the demo's profile and servers), with the exchange's clock
// hours east or west of this machine's. Charts > Plot, a board and a
// security picked in the window's lists: the demo's trades are drawn as
// candles within moments and followed as they come, an indicator added
// through the chart's context menu and the indicators dialog draws its
// line, and File > Exit ends the terminal cleanly with the window's
// settings in the profile.
#include "charts/IndicatorRecords.h"
#include "core/DateTimeText.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListWindowParts.h"
#include "controls/StatusBarPanes.h"
#include "controls/ToolBarEx.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "historychart/ChartTip.h"
#include "historychart/IndicatorsDlg.h"
#include "session/RequestSocket.h"
#include "tablemodel/ShownClock.h"
#include "tables/rows/Trade.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tableviews/ViewCommands.h"
#include "tables/rows/Security.h"
#include "tests/core/support/PinnedTimeZone.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/ModalDialog.h"
#include "tools/gateway/PastDays.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <ctime>
#include <limits>
#include <ostream>

namespace {

using demo::CDemoTerminal;

// The hour of the day in UTC now.
int UtcHour()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_hour;
}

// The second of the day a "HH:MM:SS" text names; -1 for none.
int SecondOfDay(const QString& text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

// The exchange's own clock reading of a time it sent: its wall clock, which
// the gateway sends as a local time of this machine's zone.
int ExchangeSecondOfDay(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Seconds from a second of the day to another, across midnight either way.
int Apart(int from, int to)
{
    int d = ((to - from) % 86400 + 86400) % 86400;
    return d > 43200 ? d - 86400 : d;
}

// Hours brought into -12 .. 11.
int WrapHours(int hours)
{
    return ((hours + 12) % 24 + 24) % 24 - 12;
}

// A zone whose clock reads that hour now ("<+HH>-HH" is UTC+HH in POSIX
// form).
std::string ZoneAt(int hour)
{
    int hours = hour - UtcHour();
    if (hours > 14)
        hours -= 24;
    if (hours < -12)
        hours += 24;
    char text[32];
    std::snprintf(text, sizeof(text), "<%+03d>%+d", hours, -hours);
    return text;
}

// Picks an item of a tool-bar list as a click in its drop-down list does.
bool Pick(QComboBox* combo, const QString& text)
{
    if (!combo)
        return false;
    const int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    const QModelIndex item = list->model()->index(index, combo->modelColumn(), list->rootIndex());
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    CDemoTerminal::PumpUntil([combo] { return !combo->view()->isVisible(); }, 5000);
    return combo->currentIndex() == index;
}

// Pixels of a colour inside a rectangle of an image.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    const QRgb want = colour.rgb() & 0xFFFFFF;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

// The bars of the price series that the picture shows as candles of their
// own: a bar counts when its own columns (right of the candle counted before
// it) hold the candle colour between its high and low. Counting runs of
// coloured columns would not do: flat bars at one price join into a single
// line.
int CandlesApart(CPlot& plot, const QImage& image, const QRect& area, QColor colour)
{
    const QRgb want = colour.rgb() & 0xFFFFFF;
    const CPlotSeries& price = plot.m_series[0];
    int drawn = 0;
    int lastRight = std::numeric_limits<int>::min();
    for (int32_t i = 0; i < price.m_nBarCount; ++i) {
        BAR bar;
        Edges box;
        if (!plot.GetBarBounds(0, price.m_bars[i].start, bar, box))
            continue;
        const QRect own = QRect(QPoint(std::max(box.left, lastRight + 1), box.top - 1), QPoint(box.right - 1, box.bottom + 1))
                              .intersected(area)
                              .intersected(image.rect());
        if (own.isEmpty())
            continue;
        bool holds = false;
        for (int x = own.left(); x <= own.right() && !holds; ++x)
            for (int y = own.top(); y <= own.bottom() && !holds; ++y)
                holds = (image.pixel(x, y) & 0xFFFFFF) == want;
        if (holds) {
            ++drawn;
            lastRight = own.right();
        }
    }
    return drawn;
}

// The inside of a pane's plot area, its frame left out.
QRect Inside(const CPlotPane& pane)
{
    return QRect(QPoint(pane.m_rcPlot.left + 2, pane.m_rcPlot.top + 2),
                 QPoint(pane.m_rcPlot.right - 3, pane.m_rcPlot.bottom - 3));
}

QColor Colour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The machine's clock and the exchange's: the exchange's clock hours east
// or west of the machine's, the machine's at an hour of its day.
struct Clocks {
    int offsetMinutes;
    int machineHour;
    const char* name;
};

void PrintTo(const Clocks& clocks, std::ostream* out)
{
    *out << clocks.name << " (exchange " << clocks.offsetMinutes / 60 << " h, machine at " << clocks.machineHour << ":00)";
}

class DemoChart : public ::testing::TestWithParam<Clocks> {
protected:
    void SetUp() override
    {
        demo::DemoTerminalOptions options;
        options.clockOffsetMinutes = GetParam().offsetMinutes;
        QString error;
        ASSERT_TRUE(m_demo.Start(options, &error)) << error.toStdString();
        m_demo.Frame().show();
    }

    // Charts > Plot; the window it opened.
    CHistoryChartFrame* OpenPlot()
    {
        if (!m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}))
            return nullptr;
        CHistoryChartFrame* frame = nullptr;
        CDemoTerminal::PumpUntil([&] { return (frame = m_demo.Newest<CHistoryChartFrame>()) != nullptr; }, 10000);
        return frame;
    }
    // A button of the chart window's tool bar, pressed.
    static void Press(CHistoryChartFrame* frame, int command)
    {
        QAction* action = frame->CommandAction(command);
        ASSERT_NE(action, nullptr) << command;
        frame->UpdateCommandUI();
        ASSERT_TRUE(action->isEnabled()) << command;
        QToolButton* button = nullptr;
        for (QObject* o : action->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible())
                button = b;
        ASSERT_NE(button, nullptr) << "no button of " << command << " on the tool bar";
        ClickControl(button);
    }
    static QString Suffix() { return QString::fromLatin1(GetParam().name).toLower(); }

    std::string m_zone = ZoneAt(GetParam().machineHour);
    PinnedTimeZone m_tz{m_zone.c_str()};
    CDemoTerminal m_demo;
};

TEST_P(DemoChart, APlotOfADemoSecurityDrawsCandlesFollowsTheTradesDrawsAnIndicatorAndTheTerminalEndsCleanly)
{
    CHistoryChartFrame* frame = OpenPlot();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Demo: (1 min)")) << "no security chosen yet";
    CChartView& view = *frame->View();
    CPlot& plot = view.m_plot;
    const CPlotSeries& price = plot.m_series[0];
    EXPECT_EQ(plot.m_panes[0].m_strTitle, QStringLiteral("Not Selected"));

    // The trader's choice: the board, then the security.
    ASSERT_TRUE(Pick(frame->BoardsCombo(), QStringLiteral("TQBR")));
    QElapsedTimer chosen;
    chosen.start();
    ASSERT_TRUE(Pick(frame->SecuritiesCombo(), QStringLiteral("Brenvik")));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return price.m_nBarCount > 0; }, 2000))
        << "no bars; the pane says " << plot.m_panes[0].m_strTitle.toStdString();
    EXPECT_LE(chosen.elapsed(), 2000);
    EXPECT_EQ(plot.m_panes[0].m_strTitle, QStringLiteral("Brenvik, 1 min")) << "the pane names what it shows";
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Demo: Brenvik (1 min)"));

    // The market opened with an hour and a half of its day traded: in
    // one-minute bars the day so far is dozens of candles, side by side.
    EXPECT_GE(price.m_nBarCount, 40);
    CDemoTerminal::PumpFor(200);
    const int candles = CandlesApart(plot, plot.grab().toImage(), Inside(plot.m_panes[0]), Colour(price.m_crLine));
    EXPECT_GE(candles, 24) << "candles apart in the picture";
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/demo-plot-1min-") + Suffix());

    // Five-second bars from the tool bar: the day so far is a row of candles.
    for (int i = 0; i < 3; ++i)
        Press(frame, 37112);
    EXPECT_EQ(price.m_nBarInterval, 5);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Demo: Brenvik (5 sec)"));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return price.m_nBarCount >= 4; }, 30000)) << price.m_nBarCount;

    // New trades of the market join the chart.
    const int points = price.PointCount();
    const int64_t lastTrade = price.m_points[price.m_nEnd - 1].tradeNo;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return price.PointCount() > points; }, 30000)) << "no new trade drawn";
    EXPECT_GT(price.m_points[price.m_nEnd - 1].tradeNo, lastTrade);

    // Candle bodies in the price pane, of the colour of a rising or falling bar.
    QImage picture = plot.grab().toImage();
    const QColor candle = Colour(price.m_crLine);
    const int candlePixels = CountColour(picture, Inside(plot.m_panes[0]), candle);
    EXPECT_GT(candlePixels, 40) << "candles drawn in " << candle.name().toStdString();
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/demo-plot-candles-") + Suffix());

    // An indicator through the chart's menu: Insert > Indicator..., a moving
    // average on the main pane.
    bool chose = false;
    WhenModalDialog<CIndicatorsDlg>([&](CIndicatorsDlg& dialog) {
        CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/demo-indicators-dialog"));
        CListCtrlEx* list = dialog.List();
        // The moving average's row by a click, any other of its rows by Ctrl and a click.
        Qt::KeyboardModifiers add = Qt::NoModifier;
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (list->GetItemData(r).toInt() == IND_MA) {
                ClickListRow(list, r, add);
                add = Qt::ControlModifier;
            }
        EXPECT_EQ(add, Qt::ControlModifier) << "no moving average in the list";
        PickChoice(dialog.PaneCombo(), QStringLiteral("Main Pane"));
        ClickControl(dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CIndicatorsDlg::IDOK)));
        chose = true;
    });
    const CPlotPane& pricePane = plot.m_panes[0];
    // A right click in an empty part of the price pane, above the candles,
    // and Insert > Indicator... clicked in the menu it opens.
    const QPoint empty(pricePane.m_rcPlot.left + 20, pricePane.m_rcPlot.top + 6);
    QString why;
    bool listed = false;
    const bool opened = realinput::PressRight(&plot, empty, [&](QMenu& menu) {
        EXPECT_EQ(menu.title(), QStringLiteral("Plot"));
        const QList<realinput::Item> path = realinput::PathTo(&menu, FindCommand(&menu, 37149));
        listed = !path.isEmpty();
        if (!listed) {
            realinput::CloseOpenMenus();
            return;
        }
        EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, path, realinput::By::Mouse, &why)) << why.toStdString();
    }, &why);
    ASSERT_TRUE(opened) << why.toStdString();
    ASSERT_TRUE(listed) << "no item 37149 in the menu";
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return chose; }, 10000));
    ASSERT_EQ(view.CountPaneIndicators(0), 1);
    CPlotIndicator* ma = view.GetPaneIndicator(0, 0);
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->m_nIndicatorId, IND_MA);
    const CPlotSeries& line = *ma->m_lines[0];
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return line.PointCount() == price.m_nBarCount; }, 10000));
    CDemoTerminal::PumpFor(300);
    picture = plot.grab().toImage();
    EXPECT_GT(CountColour(picture, Inside(pricePane), Colour(line.m_crLine)), 20)
        << "the average's line in " << Colour(line.m_crLine).name().toStdString();
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/demo-plot-indicator-") + Suffix());
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("historychart/demo-main-window-") + Suffix());

    // File > Exit: a clean end, the window and its chart kept in the profile.
    ASSERT_TRUE(m_demo.Exit());
    const QString profile = m_demo.ProfileText();
    EXPECT_TRUE(profile.contains(QStringLiteral("PLOT"))) << profile.toStdString();
    EXPECT_TRUE(profile.contains(QStringLiteral("BRVK"))) << "the chosen security";
    EXPECT_TRUE(profile.contains(QStringLiteral("Compression=0"))) << "the five-second period";
    EXPECT_TRUE(profile.contains(QStringLiteral("IndID=%1").arg(IND_MA))) << "the average";
}

// The cell text of a trade's column in the All Trades window ("" when the
// trade is not listed).
QString TradeCell(CMteView& trades, int64_t tradeNo, const char* field)
{
    CTableListModel* model = trades.Model();
    int column = -1;
    for (int c = 0; c < model->columnCount() && column < 0; ++c)
        if (const BASEFIELD* f = model->FieldAt(c); f && f->fieldName == QLatin1String(field))
            column = c;
    if (column < 0)
        return QString();
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto* row = static_cast<const CLBaseTrade*>(model->RowAt(r));
        if (row && row->TRADENO == tradeNo)
            return model->data(model->index(r, column), Qt::DisplayRole).toString();
    }
    return QString();
}

// A line of a tooltip: the text after "<name>:" and its blanks.
QString TipLine(const QString& tip, const QString& name)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:^|\\n)%1:\\s*([^\\n]*)").arg(name)).match(tip);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST_P(DemoChart, ATradeShowsOneTimeInAllTradesAndInTheChartInEveryTimeZoneModeAndKeepsIt)
{
    // All Trades from the Tables menu, a Plot of Brenvik in one-second bars.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("All Trades")}));
    CChildFrame* tradesFrame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (tradesFrame = m_demo.Newest<CChildFrame>()) != nullptr
                                                       && tradesFrame->WindowKind() == QLatin1String("ALL_TRADES"); },
                                         10000));
    CMteView& trades = *tradesFrame->View();
    CHistoryChartFrame* frame = OpenPlot();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Pick(frame->BoardsCombo(), QStringLiteral("TQBR")));
    ASSERT_TRUE(Pick(frame->SecuritiesCombo(), QStringLiteral("Brenvik")));
    for (int i = 0; i < 5; ++i)
        Press(frame, 37112);
    CChartView& view = *frame->View();
    CPlot& plot = view.m_plot;
    const CPlotSeries& price = plot.m_series[0];
    ASSERT_EQ(price.m_nBarInterval, 1);
    frame->setGeometry(QRect(0, 0, 1200, 700));
    frame->raise();
    CRequestSocket& s = m_demo.Slot();

    struct Mode {
        int mode;
        int hours;
    };
    // The offset mode shows UTC shifted by whole hours: a shift that puts
    // the exchange's time now in the afternoon.
    const int utcShift = WrapHours(14 - UtcHour() - GetParam().offsetMinutes / 60);
    for (const Mode m : {Mode{0, 0}, Mode{1, 0}, Mode{2, utcShift}}) {
        SCOPED_TRACE(m.mode);
        s.m_nTimeZoneMode = m.mode;
        s.m_nTimeZoneOffset = m.hours;
        // The chart regroups its bars on the clock of the mode with the
        // next trades it reads.
        const int64_t shift = ShownClockShift(s.TimeSettings(), QDateTime::currentSecsSinceEpoch());
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return price.m_nBarPhase == shift && price.m_nBarCount > 0; }, 30000));
        trades.List()->viewport()->update();
        CDemoTerminal::PumpFor(200);

        // The chart's last trade, as All Trades lists it.
        const _VALUE point = price.m_points[price.m_nEnd - 1];
        QString cell;
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !(cell = TradeCell(trades, point.tradeNo, "TRADETIME")).isEmpty(); },
                                             10000))
            << "trade " << point.tradeNo << " is not listed";
        // The time axis reads the trade's second as the cell does.
        const QString label = plot.FormatTimeLabel(point.time);
        EXPECT_EQ(label, cell);
        // Which clock that is, against the exchange's own reading of the
        // trade: "Local Time" (mode 1) shows the exchange's clock, which the
        // status bar's clock shows in both modes; "Automatic" (mode 0), as
        // the tables, this machine's, the offset's hours behind it (to the
        // second the slot measured the difference to). So in "Automatic" an
        // axis hours from the status bar's clock is the tables' clock, and
        // "Local Time" shows one clock everywhere.
        if (m.mode != 2) {
            const int exchange = ExchangeSecondOfDay(point.time);
            // The difference the slot keeps is measured over the network in
            // whole seconds, so on a busy machine it can be a second or two
            // off the exchange's whole hours; the axis follows the kept one.
            const int64_t kept = s.TimeSettings().clockDifference;
            EXPECT_LE(std::abs(kept - GetParam().offsetMinutes * 60), 30) << "kept clock difference " << kept;
            const int behind = m.mode == 0 ? int(kept) : 0;
            EXPECT_LE(std::abs(Apart(exchange - behind, SecondOfDay(label))), 1)
                << label.toStdString() << " for a trade at " << exchange << " s of the exchange's day";
            CPaneStatusBar* bar = m_demo.Frame().PaneBar();
            const QString clock = bar->GetPaneText(bar->CommandToIndex(kPaneServerTime));
            // The chart's newest trade is moments old.
            EXPECT_LE(std::abs(Apart(exchange, SecondOfDay(clock))), 300) << "status bar " << clock.toStdString();
        }

        // The tooltip of the trade's bar, the pointer over it.
        BAR bar;
        ASSERT_TRUE(const_cast<CPlotSeries&>(price).GetBarAt(point.time, bar));
        plot.m_bAutoScaleX = false;
        view.m_nAutoScrollX = 0;
        plot.m_bAutoScrollX = false;
        plot.SetTimeRange(bar.start - 30, bar.start + 30, false);
        plot.grab();
        const QPoint over = plot.ValueToPointD(0, bar.start + 0.5, (double(bar.high) + bar.low) / 2);
        QTest::mouseMove(&plot, over + QPoint(3, 0));
        QTest::mouseMove(&plot, over);
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return view.Tip()->isVisible() && view.Tip()->Text().startsWith(QStringLiteral("Date:")); },
                                             10000));
        const QString tip = view.Tip()->Text();
        EXPECT_EQ(TipLine(tip, QStringLiteral("Time")), cell) << tip.toStdString();
        EXPECT_EQ(view.TimeField()->text(), cell) << "the status field under the pointer";
        const TableTimeSettings ts = s.TimeSettings();
        EXPECT_EQ(TipLine(tip, QStringLiteral("Date")), FormatDate(point.time, ts.clockDifference, ts.mode, ts.offsetHours));
        CDemoTerminal::Save(plot.grab().toImage(),
                            QStringLiteral("historychart/demo-trade-time-mode%1-").arg(m.mode) + Suffix());
        QTest::mouseMove(&plot, QPoint(2, 2));
        plot.m_bAutoScaleX = true;
        view.m_nAutoScrollX = 1;
        plot.m_bAutoScrollX = true;

        // Refresh after refresh the trade keeps its time.
        QElapsedTimer watch;
        watch.start();
        int refreshes = 0;
        while (watch.elapsed() < 4000) {
            CDemoTerminal::PumpFor(100);
            trades.List()->viewport()->update();
            ++refreshes;
            ASSERT_EQ(TradeCell(trades, point.tradeNo, "TRADETIME"), cell) << "after " << refreshes << " refreshes";
        }
    }
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("historychart/demo-trade-times-") + Suffix());
}

TEST_P(DemoChart, OpenChartOnASecuritiesRowDrawsThatSecuritysTrades)
{
    // The SECURITIES window the demo profile opens, its Brenvik row chosen.
    CChildFrame* securities = nullptr;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (auto* table = qobject_cast<CChildFrame*>(w); table && table->WindowKind() == QLatin1String("SECURITIES"))
            securities = table;
    ASSERT_NE(securities, nullptr);
    CMteView& view = *securities->View();
    int brvk = -1;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        for (int r = 0; r < view.Model()->rowCount() && brvk < 0; ++r)
            if (const auto* row = static_cast<const CLSecurity*>(view.Model()->RowAt(r)); row && row->SECCODE.trimmed() == QLatin1String("BRVK"))
                brvk = r;
        return brvk >= 0;
    }, 10000));
    // The trader clicks the row, then chooses "Open Chart" in its menu.
    QTableView* list = view.List();
    ClickListRow(list, brvk);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    ASSERT_EQ(list->selectionModel()->selectedRows().front().row(), brvk);
    const realinput::MenuResult menu = realinput::RightClickAndChoose(
        list->viewport(), list->visualRect(view.Model()->index(brvk, 0)).center(), {QStringLiteral("Open Chart")});
    ASSERT_TRUE(menu.chosen) << menu.why.toStdString() << " in " << menu.texts.join(u',').toStdString();
    CHistoryChartFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (frame = m_demo.Newest<CHistoryChartFrame>()) != nullptr; }, 10000));
    EXPECT_EQ(frame->SecuritiesCombo()->currentText(), QStringLiteral("Brenvik"));
    const CPlotSeries& price = frame->View()->m_plot.m_series[0];
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return price.m_nBarCount > 0; }, 2000))
        << frame->View()->m_plot.m_panes[0].m_strTitle.toStdString();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Demo: Brenvik (1 min)"));
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/demo-open-chart-") + Suffix());
}

// The windows of a chart as the main window arranges them: in the Window
// menu, cascaded, through a reconnect and through a restart of the terminal.
TEST_P(DemoChart, AChartWindowIsListedArrangedAndKeptAsItWasLeft)
{
    CHistoryChartFrame* frame = OpenPlot();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Pick(frame->BoardsCombo(), QStringLiteral("TQBR")));
    ASSERT_TRUE(Pick(frame->SecuritiesCombo(), QStringLiteral("Brenvik")));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return frame->View()->m_plot.m_series[0].m_nBarCount > 0; }, 2000));
    const QSize opened = frame->size();
    EXPECT_GE(opened.width(), 480);
    EXPECT_GE(opened.height(), 320);

    // Every shown window is in the Window menu, the chart among them; its
    // item brings it to the front.
    const QStringList items = m_demo.MenuTexts(QStringLiteral("Window"));
    const QString title = QStringLiteral("Demo: Brenvik (1 min)");
    bool listed = false;
    for (const QString& item : items)
        listed = listed || item.endsWith(title);
    EXPECT_TRUE(listed) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Cascade")));
    // The table window the demo's profile opens, at the size it opened at.
    CChildFrame* securities = nullptr;
    for (QMdiSubWindow* w : m_demo.Windows())
        if (auto* table = qobject_cast<CChildFrame*>(w); table && table->WindowKind() == QLatin1String("SECURITIES"))
            securities = table;
    ASSERT_NE(securities, nullptr);
    const QSize tableOpened = securities->size();
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Window"), QStringLiteral("Cascade")}));
    CDemoTerminal::PumpFor(100);
    EXPECT_GE(frame->width(), opened.width()) << "cascading keeps a chart at least as it opened";
    EXPECT_GE(frame->height(), opened.height());
    EXPECT_GE(securities->width(), tableOpened.width()) << "and a table window";
    EXPECT_GE(securities->height(), tableOpened.height());
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("historychart/demo-cascade-") + Suffix());

    // A place of the trader's own, then a reconnect: the chart comes back
    // there, not over the other windows.
    const QRect placed(40, 30, 760, 430);
    frame->setGeometry(placed);
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("File"), QStringLiteral("Disconnect")}));
    CRequestSocket& s = m_demo.Slot();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return s.GetState() == SS_DISCONNECTED && !m_demo.Newest<CHistoryChartFrame>(); },
                                         30000));
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("File"), QStringLiteral("Connect...")}));
    CHistoryChartFrame* again = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return s.GetState() == SS_READY && (again = m_demo.Newest<CHistoryChartFrame>()); },
                                         30000));
    EXPECT_EQ(again->geometry(), placed);
    EXPECT_EQ(again->SecuritiesCombo()->currentText(), QStringLiteral("Brenvik"));

    // A restart: the chart, its place and its security are as they were.
    ASSERT_TRUE(m_demo.Exit());
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    m_demo.Frame().show();
    CHistoryChartFrame* restored = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (restored = m_demo.Newest<CHistoryChartFrame>()) != nullptr; }, 30000));
    EXPECT_EQ(restored->geometry(), placed);
    EXPECT_EQ(restored->SecuritiesCombo()->currentText(), QStringLiteral("Brenvik"));
    EXPECT_EQ(restored->windowTitle(), title);
    EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return restored->View()->m_plot.m_series[0].m_nBarCount > 0; }, 5000));
    CDemoTerminal::Shot(&m_demo.Frame(), QStringLiteral("historychart/demo-restarted-") + Suffix());
}

// East and west of the machine in its afternoon; and an exchange in its
// morning while the machine's clock is in the small hours, when the chart's
// day (from 06:00 on) is still to begin by the machine's clock.
INSTANTIATE_TEST_SUITE_P(Clocks, DemoChart,
                         // At night the exchange's clock is the one `make run` takes then.
                         ::testing::Values(Clocks{6 * 60, 14, "East"}, Clocks{-7 * 60, 14, "West"},
                                           Clocks{gateway::SessionClockOffsetHours(2 * 60) * 60, 2, "Night"}),
                         [](const ::testing::TestParamInfo<Clocks>& info) { return std::string(info.param.name); });

} // namespace
