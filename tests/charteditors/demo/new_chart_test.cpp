// A real-time chart as a trader makes it, from the main window of the demo
// terminal: the demo's gateway and history server with the exchange's clock
// hours east of this machine's, the profile the demo writes, and the
// terminal in process. "New Chart..." with a caption opens a
// chart window; "Add Graph..." from the pane's menu puts a security on it
// with a day of history, whose candles stand left of today's first bar and
// the live market's right of it; "Add Indicator..." adds an RSI in a pane of
// its own; a right click on the candles offers the graph's menu, whose
// "Line" changes the picture; and after a restart the window comes back
// with its caption, graph and indicator. Pictures land under the screenshot
// folder's charteditors/.
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/AddGraphDlg.h"
#include "charteditors/IndicatorCollection.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "session/RequestSocket.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

const QString kCaption = QStringLiteral("Brenvik minutes");

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("charteditors/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

bool PumpUntil(const std::function<bool()>& condition)
{
    return demo::CDemoTerminal::PumpUntil(condition);
}

// The demo terminal with what the demo adds to its profile beyond the
// fixture's template: the MetaStock folder of the market's past sessions,
// where the MetaStock dialogs start (run-demo.sh has the history server
// write it).
class NewChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        demo::DemoTerminalOptions options;
        options.clockOffsetMinutes = demo::HoursAwayNearMiddayMinutes();
        ASSERT_TRUE(m_demo.StartServers(options, &error)) << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        ASSERT_TRUE(m_folder.isValid());
        const QString folder = m_folder.path();
        ASSERT_TRUE(historyserver::WriteMetaStockFolder(m_demo.Gateway().GetScenario(), folder, 30, &error))
            << error.toStdString();
        m_demo.EditProfile([folder](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), folder);
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    }

    CMainFrame& Frame() { return m_demo.Frame(); }
    CChartFrame* ChartWindow() { return dynamic_cast<CChartFrame*>(Frame().FindChartFrame(kCaption)); }

    // A right-button press at the chart's point: the name of the menu that
    // opens, and, when given, the item of that command clicked in it.
    QString RightClick(CChart& chart, const QPoint& at, int choose = 0)
    {
        QList<realinput::Item> path;
        if (choose)
            path << choose;
        QString shown;
        const bool opened = realinput::PressRight(&chart, at, [&](QMenu& menu) {
            shown = menu.objectName();
            Shot(&menu, QStringLiteral("demo_chart_") + shown);
            if (path.isEmpty()) {
                realinput::CloseOpenMenus();
                return;
            }
            QString why;
            EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, path, realinput::By::Mouse, &why)) << why.toStdString();
        });
        EXPECT_TRUE(opened) << "no menu";
        return shown;
    }

    demo::CDemoTerminal m_demo;
    QTemporaryDir m_folder;
};

// The graph's first bar of a live trade: history bars come from candles and
// count no ticks.
const CBar* FirstLiveBar(const CGraph& graph)
{
    for (const CBar& bar : graph.m_bars)
        if (bar.m_nCount > 0)
            return &bar;
    return nullptr;
}

// Pixels of the colour (give or take a little) in a rectangle of the picture.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

QColor FromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TEST_F(NewChart, WithHistoryAndAnRsiItComesBackAfterARestart)
{

    // "New Chart..." with a caption: a chart window on a page of its own.
    WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
        QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), kCaption);
        Shot(&d, QStringLiteral("demo_chart_windows"));
        ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    CChartFrame* frame = ChartWindow();
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(1100, 640);
    CChartView2* view = frame->View();
    CChart& chart = view->Chart();
    ASSERT_EQ(chart.m_nPaneMode, 0);
    CChartPage* page = chart.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    chart.grab();

    // The pane's menu: "Add Graph..." with a day of history.
    WhenModalDialog<QDialog>([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("AddGraph"));
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1400), QStringLiteral("Brenvik"));
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1255), QStringLiteral("TQBR:BRVK"));
        auto* depth = DialogCtl<QLineEdit>(d, 1402);
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("1"));
        // The session before today, whatever the weekday.
        CheckByClick(DialogCtl<QCheckBox>(d, 1802));
        Shot(&d, QStringLiteral("demo_chart_add_graph"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
    });
    const QPoint middle = chart.rect().center();
    EXPECT_EQ(RightClick(chart, middle, kCmdAddGraph), QStringLiteral("menuPane"));
    ASSERT_EQ(page->m_graphs.size(), 1u);
    CGraph& graph = *page->m_graphs[0];
    EXPECT_EQ(graph.m_nHistoryDepth, 1);

    // The past session from the history server, then the live market.
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        view->RefreshLiveData();
        const CBar* live = FirstLiveBar(graph);
        return graph.m_bHistoryApplied && live && graph.m_bars.front().m_nStart < live->m_nStart
               && graph.m_bars.back().m_nStart >= live->m_nStart;
    }));
    EXPECT_GE(m_demo.History().Requests().size(), 1);
    const CBar* live = FirstLiveBar(graph);
    ASSERT_NE(live, nullptr);
    const int64_t liveStart = live->m_nStart;
    const size_t historyBars = size_t(live - graph.m_bars.data());
    EXPECT_GE(historyBars, 400u) << "a session of minutes before today's first bar";

    // Candles on both sides of today's first bar, in the graph's colour:
    // today's bars (the demo market opens with part of its day traded) and
    // an hour of the past session's shown, the page's tools out of the way.
    page->m_Legend.SetVisible(false);
    page->m_Navigator.SetVisible(false);
    page->m_Toolbar.SetVisible(false);
    page->m_Inspector.SetVisible(false);
    int todayBars = 0;
    for (const CBar& bar : graph.m_bars)
        todayBars += bar.m_nStart >= live->m_nStart;
    page->m_nTailSize = todayBars + 60;
    QImage picture = chart.grab().toImage();
    const CPageLayout& layout = page->m_layout;
    const int firstLiveX = layout.BarX(live->m_nPageBar);
    const int half = std::max(1, int(layout.barWidth / 2));
    const QRect pane = layout.pricePane.Pixels();
    ASSERT_GT(firstLiveX, pane.left() + 10 * half) << "today's first bar is shown after bars of the past session";
    const QColor candle = FromColorRef(graph.m_crEffective[0]);
    const int left = CountColour(picture, QRect(pane.left(), pane.top(), firstLiveX - half - pane.left(), pane.height()),
                                 candle);
    const int right = CountColour(picture, QRect(firstLiveX - half, pane.top(), pane.right() - (firstLiveX - half),
                                                 pane.height()), candle);
    EXPECT_GT(left, 100) << "the past session's candles";
    EXPECT_GT(right, 5) << "today's candles";
    Shot(frame, QStringLiteral("demo_chart_history_and_live"));

    // "Add Indicator..." from the graph's menu: the RSI in a pane of its own.
    WhenModalDialog<CIndicatorCollectionEditor>([](CIndicatorCollectionEditor& d) {
        CListCtrlEx* list = d.MemberList();
        int rsi = -1;
        for (int row = 0; row < list->GetItemCount() && rsi < 0; ++row)
            if (d.Copy(size_t(row))->m_nKind == IK_RSI)
                rsi = row;
        ASSERT_GE(rsi, 0);
        ClickListRow(list, rsi);
        ASSERT_TRUE(PumpUntil([&] { return d.Copy(size_t(rsi))->m_bSelected != 0; }));
        Shot(&d, QStringLiteral("demo_chart_add_indicator"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
    });
    chart.grab();
    // A candle of the past session among the bars shown.
    auto onCandle = [&graph, page, historyBars] {
        const CBar& bar = graph.m_bars[historyBars - 10];
        return QPoint(page->m_layout.BarX(bar.m_nPageBar),
                      page->m_layout.ScaleOf(&graph)->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
    };
    EXPECT_EQ(RightClick(chart, onCandle(), kCmdAddIndicator), QStringLiteral("menuItem"));
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    CGraphIndicator& rsi = *graph.m_indicators[0];
    EXPECT_EQ(rsi.m_nKind, IK_RSI);
    view->RefreshLiveData();
    picture = chart.grab().toImage();
    ASSERT_FALSE(rsi.m_rcLayout.IsEmpty()) << "a pane of its own";
    EXPECT_GT(CountColour(picture, rsi.m_rcLayout.Pixels(), FromColorRef(rsi.m_crEffective[0])), 100)
        << "its line drawn";
    Shot(frame, QStringLiteral("demo_chart_rsi"));

    // A right click on the candles: the graph's menu; "Line" changes the picture.
    const QImage candles = chart.grab().toImage();
    EXPECT_EQ(RightClick(chart, onCandle(), kCmdLine), QStringLiteral("menuItem"));
    EXPECT_EQ(graph.m_nGraphType, 2);
    const QImage line = chart.grab().toImage();
    EXPECT_NE(candles.copy(pane), line.copy(pane));
    Shot(frame, QStringLiteral("demo_chart_line"));

    const uint8_t rsiSelected = rsi.m_bSelected;
    // The terminal closed as a user closes it, and started again: the
    // window comes back with its caption, graph and indicator, and the
    // graph's history and trades again.
    ASSERT_TRUE(m_demo.Exit()) << "File > Exit closes the terminal";
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return ChartWindow() != nullptr; })) << "the chart window comes back";
    frame = ChartWindow();
    EXPECT_EQ(frame->windowTitle(), kCaption);
    CChart& again = frame->View()->Chart();
    EXPECT_EQ(again.m_nPaneMode, 0);
    CChartPage* restored = again.GetCurrentPage();
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->m_graphs.size(), 1u);
    CGraph& back = *restored->m_graphs[0];
    EXPECT_EQ(back.m_strKey.trimmed(), QStringLiteral("TQBRBRVK"));
    EXPECT_EQ(back.m_nGraphType, 2);
    EXPECT_EQ(back.m_nHistoryDepth, 1);
    ASSERT_EQ(back.m_indicators.size(), 1u);
    EXPECT_EQ(back.m_indicators[0]->m_nKind, IK_RSI);
    EXPECT_EQ(back.m_indicators[0]->m_bSelected, rsiSelected) << "drawn as it was";
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        frame->View()->RefreshLiveData();
        const CBar* first = FirstLiveBar(back);
        return back.m_bHistoryApplied && first && back.m_bars.front().m_nStart < first->m_nStart;
    }));
    EXPECT_EQ(FirstLiveBar(back)->m_nStart, liveStart);
    frame->showNormal();
    frame->resize(1100, 640);
    Shot(frame, QStringLiteral("demo_chart_after_restart"));
}

} // namespace
