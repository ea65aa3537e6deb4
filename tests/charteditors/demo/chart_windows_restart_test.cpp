// Real-time chart windows as a trader leaves and finds them, driven from
// the main window of the demo terminal by mouse and keys through the
// window system's path (the menus' and the windows' own handlers run):
// - a chart closed by its own close button stays closed after a restart,
//   listed in "Chart Windows" as saved, while the charts open at the exit
//   come back in their places and their front-to-back order;
// - a new chart's empty page says how a graph is added and draws no empty
//   navigator, and Return in "Chart Windows" creates the chart typed;
// - an RSI pane shows its scale values at the chart's default size, tiled
//   and cascaded.
// Pictures land under the screenshot folder's charteditors/.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/support/DemoTerminal.h"

#include "charteditors/IndicatorCollection.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/PageDraw.h"
#include "controls/ListCtrlEx.h"
#include "platform/Profile.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>

namespace {

QString Shot(QWidget* widget, const QString& name)
{
    const QString path = demo::CDemoTerminal::Shot(widget, QStringLiteral("charteditors/") + name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    return demo::CDemoTerminal::PumpUntil(condition, timeoutMs);
}

// Pixels darker than the page's background by a clear margin (text, ticks).
int InkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 150 ? 1 : 0;
    return n;
}

class ChartWindowsAsLeft : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        demo::DemoTerminalOptions options;
        options.clockOffsetMinutes = demo::HoursAwayNearMiddayMinutes();
        ASSERT_TRUE(m_demo.Start(options, &error)) << error.toStdString();
        m_demo.Frame().show();
    }

    CMainFrame& Frame() { return m_demo.Frame(); }
    CChartFrame* ChartWindow(const QString& name) { return dynamic_cast<CChartFrame*>(Frame().FindChartFrame(name)); }

    // A click on the menu's title in the menu bar, then on each item of the
    // menus that open; false when an item is missing or greyed.
    bool ClickMenu(const QStringList& path)
    {
        QString why;
        const bool chosen = realinput::ChooseFromMenuBar(Frame().menuBar(), path, realinput::By::Mouse, &why);
        EXPECT_TRUE(chosen) << path.join(QLatin1String(" > ")).toStdString() << ": " << why.toStdString();
        return chosen;
    }

    // A right click at the point and a click on the command's item in the
    // menu that opens; the menu's name.
    static QString RightClickAndChoose(QWidget& widget, const QPoint& at, int command)
    {
        const realinput::MenuResult result = realinput::RightClickAndChoose(&widget, at, {command});
        EXPECT_TRUE(result.chosen) << command << ": " << result.why.toStdString();
        return result.menu;
    }

    // Charts > New Chart..., the caption typed and Return pressed.
    CChartFrame* NewChart(const QString& caption)
    {
        bool createdByReturn = false;
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            auto* edit = DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION);
            QTest::keyClicks(edit, caption);
            EXPECT_TRUE(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE)->isDefault()) << "Create is the default";
            Shot(&d, QStringLiteral("restart_chart_windows_typed"));
            QTest::keyClick(edit, Qt::Key_Return);
            createdByReturn = !d.isVisible();
            if (d.isVisible())
                d.reject();
        });
        EXPECT_TRUE(ClickMenu({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        EXPECT_TRUE(createdByReturn) << "Return created the chart and closed the dialog";
        CChartFrame* frame = ChartWindow(caption);
        EXPECT_NE(frame, nullptr) << caption.toStdString();
        return frame;
    }

    // The middle of the window's close button on its title bar.
    static QPoint CloseButtonOf(QMdiSubWindow& window)
    {
        QStyleOptionTitleBar option;
        option.initFrom(&window);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = window.windowFlags();
        option.titleBarState = int(window.windowState());
        option.text = window.windowTitle();
        QStyle* style = window.style();
        // The title bar takes the window's width where the style draws no border around it.
        const int border =
            style->styleHint(QStyle::SH_TitleBar_NoBorder, &option, &window) ? 0 : 4;
        const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window);
        option.rect = QRect(border, border, window.width() - 2 * border, height - border);
        return style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, &window).center();
    }

    QStringList ChartsFrontToBack()
    {
        QStringList names;
        const QList<QMdiSubWindow*> order = Frame().MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (auto* chart = dynamic_cast<CChartFrame*>(*it); chart && chart->isVisible())
                names << chart->ChartName();
        return names;
    }

    demo::CDemoTerminal m_demo;
};

// --- Closed charts stay closed -----------------------------------------------------------------------------

TEST_F(ChartWindowsAsLeft, AClosedChartStaysClosedAndTheOpenOnesComeBackInTheirPlacesAndOrder)
{
    const QString closed = QStringLiteral("Brenvik closed"), lower = QStringLiteral("Nordsund open"),
                  upper = QStringLiteral("Brenvik open");
    const QRect lowerPlace(300, 160, 620, 380), upperPlace(40, 30, 560, 340);
    for (const QString& name : {closed, lower, upper}) {
        CChartFrame* frame = NewChart(name);
        ASSERT_NE(frame, nullptr);
        frame->showNormal();
    }
    ChartWindow(lower)->setGeometry(lowerPlace);
    ChartWindow(upper)->setGeometry(upperPlace);
    ChartWindow(closed)->setGeometry(700, 420, 500, 300);

    // Its own close button.
    {
        QPointer<CChartFrame> window = ChartWindow(closed);
        window->raise();
        // A click on its title makes it the active window; the pointer
        // then comes to its close button and clicks it.
        QTest::mouseClick(window.data(), Qt::LeftButton, {}, QPoint(window->width() / 3, 10));
        m_demo.PumpFor(300);
        QTest::mouseMove(window.data(), CloseButtonOf(*window) - QPoint(20, 0));
        QTest::mouseMove(window.data(), CloseButtonOf(*window));
        QTest::mouseClick(window.data(), Qt::LeftButton, {}, CloseButtonOf(*window));
        ASSERT_TRUE(PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !window;
        }, 10000)) << "the close button closed the window";
    }
    // The lower window's title clicked, then the upper one's: that one in front.
    for (const QString& name : {lower, upper}) {
        CChartFrame* frame = ChartWindow(name);
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 3, 8));
    }
    ASSERT_EQ(ChartsFrontToBack(), (QStringList{upper, lower}));
    Shot(&Frame(), QStringLiteral("restart_before_exit"));
    ASSERT_TRUE(m_demo.Exit());

    // What the profile holds: the closed chart saved without a place, the
    // open ones with theirs and their workspace.
    {
        CProfile profile(m_demo.ProfilePath());
        EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Charts2\\Global"), QStringLiteral("Charts"), -1), 2);
        EXPECT_EQ(profile.GetProfileInt(CVormlinkApp::GetChartKey(closed), QStringLiteral("ZOrder"), -2), -1);
        EXPECT_EQ(profile.GetProfileInt(CVormlinkApp::GetChartKey(lower), QStringLiteral("ZOrder"), -2), 0);
        EXPECT_EQ(profile.GetProfileInt(CVormlinkApp::GetChartKey(upper), QStringLiteral("ZOrder"), -2), 1);
        for (const QString& name : {lower, upper})
            EXPECT_TRUE(profile.HasEntry(CVormlinkApp::GetChartKey(name), QStringLiteral("SpaceID"))) << name.toStdString();
    }

    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    Frame().show();
    ASSERT_TRUE(PumpUntil([&] { return ChartWindow(lower) && ChartWindow(upper); })) << "the open charts come back";
    m_demo.PumpFor(500);
    EXPECT_EQ(ChartWindow(closed), nullptr) << "the closed chart stays closed";
    EXPECT_EQ(ChartsFrontToBack(), (QStringList{upper, lower})) << "in their order";
    EXPECT_EQ(ChartWindow(lower)->geometry(), lowerPlace);
    EXPECT_EQ(ChartWindow(upper)->geometry(), upperPlace);
    Shot(&Frame(), QStringLiteral("restart_after_start"));

    // "Chart Windows" lists all three, the closed one saved but not open.
    QHash<QString, QString> status;
    WhenModalDialog<COpenChartDlg>([&status](COpenChartDlg& d) {
        auto* list = d.findChild<CListCtrlEx*>();
        for (int row = 0; list && row < list->GetItemCount(); ++row)
            status.insert(list->GetItemText(row, 0), list->GetItemText(row, 2));
        Shot(&d, QStringLiteral("restart_chart_windows"));
        QTest::mouseClick(DialogCtl<QPushButton>(d, 2), Qt::LeftButton);
    });
    ASSERT_TRUE(ClickMenu({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    ASSERT_TRUE(status.contains(closed)) << "the closed chart is still saved";
    EXPECT_EQ(status.value(closed), QString());
    EXPECT_EQ(status.value(lower), QStringLiteral("Opened"));
    EXPECT_EQ(status.value(upper), QStringLiteral("Opened"));
    EXPECT_TRUE(m_demo.Exit());
}

// --- The empty page ----------------------------------------------------------------------------------------

TEST_F(ChartWindowsAsLeft, AnEmptyPageSaysHowAGraphIsAddedAndDrawsNoNavigator)
{
    CChartFrame* frame = NewChart(QStringLiteral("Empty page"));
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(725, 420);
    CChart& chart = frame->View()->Chart();
    CChartPage* page = chart.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->m_graphs.empty());
    const QImage picture = chart.grab().toImage();
    Shot(frame, QStringLiteral("empty_page"));
    const CPageLayout& l = page->m_layout;
    EXPECT_TRUE(page->m_Navigator.IsVisible()) << "the page's navigator is on";
    EXPECT_TRUE(page->m_Navigator.LayoutRect.IsEmpty()) << "but has no box without a graph";
    EXPECT_TRUE(l.navigatorStrip.IsEmpty()) << "nor a strip";
    // Nothing drawn below the time axis.
    const QRect below(l.page.left, l.timeAxis.bottom + 1, l.page.Width(), l.page.bottom - l.timeAxis.bottom - 1);
    EXPECT_EQ(InkPixels(picture, below), 0) << "an empty box under the time axis";
    // The hint in the price pane under its caption strip, where the page's
    // tools leave it whole: a text line's ink, and none of it under a tool.
    const QRect hint(l.pricePane.left + 6, l.priceHead.bottom + 2, l.pricePane.Width() - 12, l.fontHeight * 3);
    EXPECT_GT(InkPixels(picture, hint), 100) << EmptyPageHint().toStdString();
    for (const CChartTool* tool : std::initializer_list<const CChartTool*>{&page->m_Toolbar, &page->m_Legend,
                                                                           &page->m_Inspector})
        EXPECT_FALSE(tool->LayoutRect.Pixels().intersects(hint)) << tool->Id;

    // The hint's way works: Add Graph... from the page's menu.
    bool opened = false;
    WhenModalDialog<QDialog>([&opened](QDialog& d) {
        opened = true;
        Shot(&d, QStringLiteral("empty_page_add_graph"));
        EscapeFrom(d);
    });
    EXPECT_EQ(RightClickAndChoose(chart, l.pricePane.Pixels().center(), kCmdAddGraph), QStringLiteral("menuPane"));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_demo.Exit());
}

// --- The RSI's scale values --------------------------------------------------------------------------------

TEST_F(ChartWindowsAsLeft, AnRsiPaneShowsItsScaleValuesAtTheDefaultSizeTiledAndCascaded)
{
    CChartFrame* frame = NewChart(QStringLiteral("Brenvik RSI"));
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(725, 420);
    CChart& chart = frame->View()->Chart();
    chart.grab();
    WhenModalDialog<QDialog>([](QDialog& d) {
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1400), QStringLiteral("Brenvik"));
        QTest::keyClicks(DialogCtl<QLineEdit>(d, 1255), QStringLiteral("TQBR:BRVK"));
        auto* depth = DialogCtl<QLineEdit>(d, 1402);
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("1"));
        QTest::mouseClick(DialogCtl<QPushButton>(d, 1), Qt::LeftButton);
    });
    ASSERT_EQ(RightClickAndChoose(chart, chart.rect().center(), kCmdAddGraph), QStringLiteral("menuPane"));
    CChartPage& page = *chart.GetCurrentPage();
    ASSERT_EQ(page.m_graphs.size(), 1u);
    CGraph& graph = *page.m_graphs[0];
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        frame->View()->RefreshLiveData();
        return graph.m_bHistoryApplied && graph.m_bars.size() > 30;
    }));
    WhenModalDialog<CIndicatorCollectionEditor>([](CIndicatorCollectionEditor& d) {
        CListCtrlEx* list = d.MemberList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (d.Copy(size_t(row))->m_nKind == IK_RSI) {
                const QModelIndex index = list->model()->index(row, 0);
                list->scrollTo(index);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                EXPECT_TRUE(PumpUntil([&] { return d.Copy(size_t(row))->m_bSelected != 0; }, 5000));
                Shot(&d, QStringLiteral("rsi_indicator_editor"));
                break;
            }
        QTest::mouseClick(DialogCtl<QPushButton>(d, 1), Qt::LeftButton);
    });
    chart.grab();
    const CBar& bar = graph.m_bars[graph.m_bars.size() - 2];
    const QPoint onCandle(page.m_layout.BarX(bar.m_nPageBar),
                          page.m_layout.ScaleOf(&graph)->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
    ASSERT_EQ(RightClickAndChoose(chart, onCandle, kCmdAddIndicator), QStringLiteral("menuItem"));
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    CGraphIndicator& rsi = *graph.m_indicators[0];
    ASSERT_EQ(rsi.m_nKind, IK_RSI);
    frame->View()->RefreshLiveData();

    // What the RSI's scale reads: the values written beside its pane, each
    // with its ink in the picture. 20, 40, 60 and 80 stand a label's height
    // apart at these sizes: each is written unless the RSI's last-value box
    // covers its place, so that the box hides one or two, never all.
    auto readScale = [&](const QString& shot) {
        const QImage picture = chart.grab().toImage();
        Shot(frame, shot);
        const CPageLayout& l = page.m_layout;
        const CPaneScale* scale = l.ScaleOf(&rsi);
        if (!scale || !scale->valid) {
            ADD_FAILURE() << "no RSI scale in " << shot.toStdString();
            return;
        }
        SCOPED_TRACE(shot.toStdString() + " at " + std::to_string(frame->width()) + "x" +
                     std::to_string(frame->height()));
        const Edges lastValue = rsi.m_rcLabel;
        ASSERT_FALSE(lastValue.IsEmpty()) << "the RSI's last value shown";
        QList<double> read;
        for (const CPageLayout::ScaleLabel& label : l.scaleLabels) {
            if (label.item != &rsi)
                continue;
            read << label.value;
            EXPECT_FALSE(label.box.Pixels().intersects(lastValue.Pixels())) << label.value << " under the last value";
            EXPECT_GT(InkPixels(picture, label.box.Pixels().adjusted(6, 0, 0, 0)), 8) << label.value << " drawn";
            // Whole numbers at a pitch of 20.
            EXPECT_EQ(std::fmod(label.value, 20.0), 0.0) << label.value;
        }
        const int fh = l.fontHeight;
        for (const double v : {20.0, 40.0, 60.0, 80.0}) {
            const int y = scale->ValueToY(v);
            const QRect place(l.priceScale.left + 1, y - fh / 2, l.priceScale.Width() - 1, fh);
            const bool covered = place.intersects(lastValue.Pixels());
            EXPECT_EQ(read.contains(v), !covered) << v << (covered ? " written under the last value" : " missing");
        }
        EXPECT_GE(read.size(), 2) << "values read";
    };
    readScale(QStringLiteral("rsi_default_size"));

    // Tiled and cascaded with the Securities and other windows.
    ASSERT_TRUE(ClickMenu({QStringLiteral("Window"), QStringLiteral("Tile Horizontally")}));
    readScale(QStringLiteral("rsi_tiled"));
    Shot(&Frame(), QStringLiteral("rsi_tiled_main"));
    ASSERT_TRUE(ClickMenu({QStringLiteral("Window"), QStringLiteral("Cascade")}));
    readScale(QStringLiteral("rsi_cascaded"));
    Shot(&Frame(), QStringLiteral("rsi_cascaded_main"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
