// The charts as a trader reads them, from the main window of the demo
// terminal: a real-time chart of a security with its history, an RSI and
// every page tool shown keeps its captions, tools and navigator off the
// bars, its RSI inside its pane and tips a bar; the history chart and the
// MetaStock chart name what they show; the texts of the chart windows and
// editors are spelled right; and the MetaStock chart open at exit is back
// after a restart. Pictures, among them the six windows tiled, land under
// the screenshot folder's charteditors/.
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
#include "controls/CollectionEditor.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString kCaption = QStringLiteral("Brenvik minutes");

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

QColor FromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Near(image.pixelColor(x, y), colour);
    return n;
}

bool Overlap(const QRect& a, const QRect& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.intersects(b);
}

// Every row caption of the property grid of a dialog.
QStringList GridCaptions(QWidget& dialog)
{
    QStringList captions;
    auto* grid = dialog.findChild<CPropertyGrid*>();
    EXPECT_NE(grid, nullptr);
    if (!grid)
        return captions;
    for (int id = 0; id < 4000; ++id)
        if (const CPropertyGridItem* item = grid->FindItem(id))
            captions << item->m_strName;
    return captions;
}

const CBar* FirstLiveBar(const CGraph& graph)
{
    for (const CBar& bar : graph.m_bars)
        if (bar.m_nCount > 0)
            return &bar;
    return nullptr;
}

class ChartsAsRead : public ::testing::Test {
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
        m_demo.Frame().show();
    }

    CMainFrame& Frame() { return m_demo.Frame(); }
    CChartFrame* ChartWindow() { return dynamic_cast<CChartFrame*>(Frame().FindChartFrame(kCaption)); }

    // A right-button press at the chart's point and the command's item
    // clicked in the menu that opens; the menu's name.
    static QString RightClick(CChart& chart, const QPoint& at, int choose)
    {
        const realinput::MenuResult result = realinput::RightClickAndChoose(&chart, at, {choose});
        EXPECT_TRUE(result.chosen) << result.why.toStdString();
        return result.menu;
    }

    // "New Chart..." with a graph of Brenvik with a day of history and an
    // RSI, every page tool left as a new page shows it.
    CChartFrame* MakeRealTimeChart()
    {
        WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
            QTest::keyClicks(DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION), kCaption);
            ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
        });
        EXPECT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
        CChartFrame* frame = ChartWindow();
        if (!frame)
            return nullptr;
        frame->showNormal();
        frame->resize(1100, 640);
        CChart& chart = frame->View()->Chart();
        chart.grab();
        WhenModalDialog<QDialog>([this](QDialog& d) {
            // The trader reads the dialog's labels: "Exchange ID:" among them.
            QStringList labels;
            for (const QLabel* label : d.findChildren<QLabel*>())
                labels << label->text().remove(QLatin1Char('&'));
            m_texts << labels;
            QTest::keyClicks(DialogCtl<QLineEdit>(d, 1400), QStringLiteral("Brenvik"));
            QTest::keyClicks(DialogCtl<QLineEdit>(d, 1255), QStringLiteral("TQBR:BRVK"));
            auto* depth = DialogCtl<QLineEdit>(d, 1402);
            depth->selectAll();
            QTest::keyClicks(depth, QStringLiteral("1"));
            CheckByClick(DialogCtl<QCheckBox>(d, 1802));
            Shot(&d, QStringLiteral("reading_add_graph"));
            ClickControl(DialogCtl<QPushButton>(d, 1));
        });
        EXPECT_EQ(RightClick(chart, chart.rect().center(), kCmdAddGraph), QStringLiteral("menuPane"));
        CChartPage* page = chart.GetCurrentPage();
        if (!page || page->m_graphs.size() != 1)
            return nullptr;
        CGraph& graph = *page->m_graphs[0];
        EXPECT_TRUE(PumpUntil([&] {
            QCoreApplication::sendPostedEvents();
            frame->View()->RefreshLiveData();
            const CBar* live = FirstLiveBar(graph);
            return graph.m_bHistoryApplied && live && graph.m_bars.front().m_nStart < live->m_nStart;
        }));
        // The RSI, through the indicator editor: its list names every kind whole.
        WhenModalDialog<CIndicatorCollectionEditor>([this](CIndicatorCollectionEditor& d) {
            CListCtrlEx* list = d.MemberList();
            int rsi = -1;
            QStringList names;
            for (int row = 0; row < list->GetItemCount(); ++row) {
                names << list->GetItemText(row, 0);
                if (d.Copy(size_t(row))->m_nKind == IK_RSI)
                    rsi = row;
            }
            m_texts << names;
            // No name is cut: the column holds the widest, the list shows the column.
            const QFontMetrics fm(list->font());
            int widest = 0;
            for (const QString& name : names)
                widest = std::max(widest, fm.horizontalAdvance(name));
            EXPECT_GE(list->GetColumnWidth(0), widest) << "the names' column";
            EXPECT_GE(list->viewport()->width(), widest) << "the list";
            ASSERT_GE(rsi, 0);
            ClickListRow(list, rsi);
            ASSERT_TRUE(PumpUntil([&] { return d.Copy(size_t(rsi))->m_bSelected != 0; }));
            m_texts << GridCaptions(d);
            Shot(&d, QStringLiteral("reading_indicator_editor"));
            // Wider, the dialog widens its list too.
            const int before = list->width();
            d.resize(d.width() + 200, d.height());
            EXPECT_GT(list->width(), before) << "the list grows with the dialog";
            ClickControl(DialogCtl<QPushButton>(d, 1));
        });
        const CBar& bar = graph.m_bars[graph.m_bars.size() / 2];
        chart.grab();
        const QPoint onCandle(page->m_layout.BarX(bar.m_nPageBar),
                              page->m_layout.ScaleOf(&graph)->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
        EXPECT_EQ(RightClick(chart, onCandle, kCmdAddIndicator), QStringLiteral("menuItem"));
        frame->View()->RefreshLiveData();
        return frame;
    }

    // The texts of the page's and the graph's editors and of "Chart Properties...".
    void ReadEditors(CChart& chart, CChartPage& page, CGraph& graph)
    {
        const CPaneScale* scale = page.m_layout.ScaleOf(&graph);
        ASSERT_NE(scale, nullptr);
        const CBar& bar = graph.m_bars[size_t(page.m_layout.firstBar + page.m_layout.shownBars / 2)];
        const QPoint onCandle(page.m_layout.BarX(bar.m_nPageBar), scale->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
        WhenModalDialog<QDialog>([this](QDialog& d) {
            m_texts << GridCaptions(d);
            Shot(&d, QStringLiteral("reading_page_editor"));
            EscapeFrom(d);
        });
        RightClick(chart, onCandle, kCmdPageProperties);
        WhenModalDialog<QDialog>([this](QDialog& d) {
            m_texts << GridCaptions(d);
            Shot(&d, QStringLiteral("reading_graph_editor"));
            EscapeFrom(d);
        });
        RightClick(chart, onCandle, kCmdEditGraph);
        QString title;
        WhenModalDialog<QDialog>([&title](QDialog& d) {
            title = d.windowTitle();
            Shot(&d, QStringLiteral("reading_chart_properties"));
            EscapeFrom(d);
        });
        // An empty spot of the price pane's strip: the pane's own menu.
        const QPoint free(page.m_layout.plot.left + page.m_layout.plot.Width() / 2, page.m_layout.priceHead.bottom - 3);
        RightClick(chart, free, kCmdChartProperties);
        EXPECT_EQ(title, QStringLiteral("Chart Properties")) << "titled as the command that opened it";
    }

    demo::CDemoTerminal m_demo;
    QTemporaryDir m_folder;
    QStringList m_texts;     // what the windows showed
};

TEST_F(ChartsAsRead, ARealTimeChartKeepsItsBarsClearItsRsiInsideItsPaneAndTipsABar)
{
    CChartFrame* frame = MakeRealTimeChart();
    ASSERT_NE(frame, nullptr);
    CChart& chart = frame->View()->Chart();
    CChartPage& page = *chart.GetCurrentPage();
    CGraph& graph = *page.m_graphs[0];
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    CGraphIndicator& rsi = *graph.m_indicators[0];
    ASSERT_EQ(rsi.m_nKind, IK_RSI);
    // Every tool of a new page shown; an hour and a half of bars, wide enough to read.
    for (const CChartTool* tool : std::initializer_list<const CChartTool*>{&page.m_Inspector, &page.m_Toolbar,
                                                                           &page.m_Legend, &page.m_Navigator})
        ASSERT_TRUE(tool->IsVisible()) << tool->Id;
    page.m_nTailSize = 90;
    const QImage picture = chart.grab().toImage();
    Shot(frame, QStringLiteral("reading_realtime_chart"));
    const CPageLayout& l = page.m_layout;
    const CPaneScale* scale = l.ScaleOf(&graph);
    ASSERT_NE(scale, nullptr);
    ASSERT_GT(l.shownBars, 60);

    // What stands in the price pane besides the bars: captions, tools, the
    // navigator and the page selector.
    std::vector<std::pair<QString, QRect>> overlays;
    for (const CPageLayout::Caption& caption : l.captions)
        overlays.emplace_back(QStringLiteral("caption"), caption.box.Pixels());
    overlays.emplace_back(QStringLiteral("inspector"), page.m_Inspector.LayoutRect.Pixels());
    overlays.emplace_back(QStringLiteral("toolbar"), page.m_Toolbar.LayoutRect.Pixels());
    overlays.emplace_back(QStringLiteral("legend"), page.m_Legend.LayoutRect.Pixels());
    overlays.emplace_back(QStringLiteral("legend 2"), page.m_Legend2.LayoutRect.Pixels());
    overlays.emplace_back(QStringLiteral("navigator"), page.m_Navigator.LayoutRect.Pixels());
    overlays.emplace_back(QStringLiteral("page selector"), chart.m_PageSelector.LayoutRect.Pixels());
    EXPECT_FALSE(l.CaptionOf(&graph).IsEmpty()) << "the graph's caption";
    EXPECT_FALSE(l.CaptionOf(&rsi).IsEmpty()) << "the RSI's caption";
    EXPECT_TRUE(l.indicatorPanes[0].Pixels().contains(l.CaptionOf(&rsi).Pixels())) << "in the RSI's own pane";
    EXPECT_GE(page.m_Navigator.LayoutRect.top, l.timeAxis.bottom) << "the navigator below the time axis";

    // Every bar's column, from its high to its low: nothing over it, and
    // its candle in its own colour there in the picture.
    const int half = std::max(1, int(l.barWidth * 0.35));
    int covered = 0, unseen = 0;
    for (const CBar& bar : graph.m_bars) {
        if (bar.m_nPageBar < l.firstBar || bar.m_nPageBar >= l.firstBar + l.shownBars)
            continue;
        const int x = l.BarX(bar.m_nPageBar);
        const QRect column(QPoint(x - half, scale->ValueToY(bar.m_dHigh)), QPoint(x + half, scale->ValueToY(bar.m_dLow)));
        for (const auto& [name, box] : overlays)
            if (Overlap(column, box)) {
                ++covered;
                ADD_FAILURE() << name.toStdString() << " over the bar at " << x;
            }
        const int pen = bar.m_dClose > bar.m_dOpen ? 0 : bar.m_dClose < bar.m_dOpen ? 2 : 3;
        if (CountColour(picture, column, graph.m_pens[size_t(pen)].color()) == 0)
            ++unseen;
    }
    EXPECT_EQ(covered, 0);
    EXPECT_EQ(unseen, 0) << "bars hidden in the picture";
    // The highest and the lowest bar keep off the pane's edges.
    double high = -1e300, low = 1e300;
    for (const CBar& bar : graph.m_bars)
        if (bar.m_nPageBar >= l.firstBar && bar.m_nPageBar < l.firstBar + l.shownBars) {
            high = std::max(high, bar.m_dHigh);
            low = std::min(low, bar.m_dLow);
        }
    EXPECT_GE(scale->ValueToY(high), scale->pane.top + 2) << "a margin above";
    EXPECT_LE(scale->ValueToY(low), scale->pane.bottom - 3) << "a margin below";

    // The RSI: every value inside its pane, and no pixel of its colour in
    // its pane's frame rows or strip beside its caption.
    const CPaneScale* rsiScale = l.ScaleOf(&rsi);
    ASSERT_NE(rsiScale, nullptr);
    const Edges rsiPane = l.indicatorPanes[0];
    for (size_t i = 0; i < rsi.m_output[0].size(); ++i) {
        const double v = rsi.m_output[0][i];
        if (!std::isfinite(v) || graph.m_bars[i].m_nPageBar < l.firstBar)
            continue;
        const int y = rsiScale->ValueToY(v);
        ASSERT_TRUE(y > rsiScale->pane.top && y < rsiScale->pane.bottom - 1) << "RSI " << v << " at row " << y;
    }
    const QColor rsiColour = FromColorRef(rsi.m_crEffective[0]);
    EXPECT_GT(CountColour(picture, rsiScale->pane.Pixels(), rsiColour), 100) << "its line drawn";
    const QRect strip(QPoint(l.CaptionOf(&rsi).right + 1, rsiPane.top), QPoint(rsiPane.right - 1, rsiScale->pane.top));
    EXPECT_EQ(CountColour(picture, strip, rsiColour), 0) << "above its values";
    EXPECT_EQ(CountColour(picture, QRect(rsiPane.left, rsiPane.bottom - 1, rsiPane.Width(), 1), rsiColour), 0)
        << "on its pane's bottom frame";

    // A tip over a bar: its time and prices, in two aligned columns.
    const CBar& tipped = graph.m_bars[size_t(l.firstBar + l.shownBars / 2)];
    const QPoint at(l.BarX(tipped.m_nPageBar), scale->ValueToY((tipped.m_dHigh + tipped.m_dLow) / 2));
    QHelpEvent help(QEvent::ToolTip, at, chart.mapToGlobal(at));
    QCoreApplication::sendEvent(&chart, &help);
    ASSERT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }, 5000)) << "a tip over the bar";
    const QString tip = QToolTip::text();
    for (const QString& part : {QStringLiteral("Date:"), QStringLiteral("Time:"), QStringLiteral("Open:"),
                                QStringLiteral("High:"), QStringLiteral("Low:"), QStringLiteral("Close:"),
                                QStringLiteral("Volume:"),
                                QString::number(tipped.m_dClose, 'f', std::clamp(graph.m_nDecimals, 0, 8))})
        EXPECT_TRUE(tip.contains(part)) << part.toStdString() << " in " << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("<table"))) << "aligned columns";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            Shot(w, QStringLiteral("reading_realtime_tip"));
    // Above the bars there is nothing to tip.
    const QPoint above(at.x(), scale->pane.top + 1);
    QHelpEvent none(QEvent::ToolTip, above, chart.mapToGlobal(above));
    QCoreApplication::sendEvent(&chart, &none);
    EXPECT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }, 5000));

    // The navigator keeps the trader's move and size, and the page keeps them.
    page.m_Navigator.Position = QPoint(120, 0);
    page.m_Navigator.Size = QSize(260, 50);
    chart.grab();
    EXPECT_EQ(page.m_Navigator.LayoutRect.left, l.plot.left + 120);
    EXPECT_EQ(page.m_Navigator.LayoutRect.Width(), 260);
    EXPECT_EQ(page.m_Navigator.LayoutRect.Height(), 50);
    ReadEditors(chart, page, graph);

    // A rename shows in Chart Windows at once.
    frame->setWindowTitle(QStringLiteral("Brenvik renamed"));
    QString listed;
    WhenModalDialog<COpenChartDlg>([&listed](COpenChartDlg& d) {
        auto* list = d.findChild<CListCtrlEx*>();
        for (int row = 0; list && row < list->GetItemCount(); ++row)
            listed += list->GetItemText(row, 1) + QLatin1Char('\n');
        Shot(&d, QStringLiteral("reading_chart_windows"));
        EscapeFrom(d);
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("New Chart...")}));
    EXPECT_TRUE(listed.contains(QStringLiteral("Brenvik renamed"))) << listed.toStdString();

    // The texts as the trader read them.
    for (const char* text : {"Exchange ID:", "MA Convergence/Divergence", "Volume In Trades", "Hide When Printing",
                             "Non-Selected Saturation", "Magnetic", "Saturation"})
        EXPECT_TRUE(m_texts.contains(QString::fromLatin1(text))) << text;
    for (const char* wrong : {"Exhange ID:", "MA Convergence/Diveregence", "Volune In Trades", "Hide When Pringing",
                              "Non-Selected Saturity", "Magneted", "Saturity"})
        EXPECT_FALSE(m_texts.contains(QString::fromLatin1(wrong))) << wrong;
}

// Where the navigator is drawn in a picture of the chart: the box of the
// pixels of its strip that are not the page's background. Empty when
// nothing but background is there. The page's own colour, not the one most
// of the strip shows: a navigator filling most of a small window's strip,
// its graph high, has more of its fill there than background left round it.
QRect DrawnInStrip(const QImage& picture, const Edges& strip, const CChartPage& page)
{
    const QRect area = strip.Pixels().intersected(picture.rect());
    const QRgb background = page.m_backBrush.color().rgb();
    QRect drawn;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// A press, a move and a release of the left button, as a trader drags.
void Drag(QWidget& widget, QPoint from, QPoint to)
{
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&widget, (from + to) / 2);
    QTest::mouseMove(&widget, to);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
}

TEST_F(ChartsAsRead, TheTraderMovesAndSizesTheNavigatorAndFindsItThereAfterARestart)
{
    CChartFrame* frame = MakeRealTimeChart();
    ASSERT_NE(frame, nullptr);
    CChart* chart = &frame->View()->Chart();
    CChartPage* page = chart->GetCurrentPage();
    CNavigator* nav = &page->m_Navigator;
    ASSERT_TRUE(nav->IsVisible());
    chart->grab();
    const Edges before = nav->LayoutRect;
    ASSERT_FALSE(before.IsEmpty());

    // A drag inside it, right and up: it moves along its strip, not up over the bars.
    QPoint grip(-1, before.top + before.Height() / 2);
    for (int x = before.left + 6; x < before.right - 24 && grip.x() < 0; ++x)
        if (page->HitTest(x, grip.y()).Kind == kHitNavigator)
            grip.setX(x);
    ASSERT_GE(grip.x(), 0) << "a place inside the navigator that is none of its lines or handles";
    Drag(*chart, grip, grip + QPoint(150, -120));
    chart->grab();
    EXPECT_EQ(nav->LayoutRect.left, before.left + 150);
    EXPECT_EQ(nav->LayoutRect.top, before.top);

    // Its border chosen, its grips size it: the right one wider, the top one taller.
    const Edges moved = nav->LayoutRect;
    // A point of its top border that none of its lines claims.
    QPoint border(-1, moved.top - 1);
    for (int x = moved.left + 4; x < moved.right - 4 && border.x() < 0; ++x)
        if (page->HitTest(x, border.y()).Kind == kHitNavigatorBorder)
            border.setX(x);
    ASSERT_GE(border.x(), 0) << "its border";
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, border);
    chart->grab();
    const QPoint right(moved.right, moved.top + moved.Height() / 2);
    ASSERT_EQ(page->HitTest(right.x(), right.y()).Kind, kHitGripRight);
    Drag(*chart, right, right + QPoint(90, 0));
    chart->grab();
    const QPoint top(nav->LayoutRect.left + nav->LayoutRect.Width() / 2, nav->LayoutRect.top);
    ASSERT_EQ(page->HitTest(top.x(), top.y()).Kind, kHitGripTop);
    Drag(*chart, top, top + QPoint(0, -25));
    chart->grab();
    // A click inside lets go of the border: no grips drawn around it.
    QPoint inside(-1, nav->LayoutRect.top + nav->LayoutRect.Height() / 2);
    for (int x = nav->LayoutRect.left + 6; x < nav->LayoutRect.right - 24 && inside.x() < 0; ++x)
        if (page->HitTest(x, inside.y()).Kind == kHitNavigator)
            inside.setX(x);
    ASSERT_GE(inside.x(), 0);
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, inside);
    QImage picture = chart->grab().toImage();
    const Edges sized = nav->LayoutRect;
    EXPECT_EQ(sized.left, before.left + 150);
    EXPECT_EQ(sized.Width(), before.Width() + 90);
    EXPECT_EQ(sized.Height(), before.Height() + 25);
    const CPageLayout* l = &page->m_layout;
    EXPECT_GE(sized.top, l->timeAxis.bottom) << "under the time axis, the bars' plot above it";
    EXPECT_EQ(DrawnInStrip(picture, l->navigatorStrip, *page), sized.Pixels()) << "drawn where it stands";
    Shot(frame, QStringLiteral("navigator_moved_and_sized"));

    // File > Exit and a new start: the chart comes back with its navigator
    // where the trader left it, in its strip under the bars.
    ASSERT_TRUE(m_demo.Exit());
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    m_demo.Frame().show();
    ASSERT_TRUE(PumpUntil([&] { return (frame = ChartWindow()) != nullptr; }, 20000)) << "the chart comes back";
    frame->showNormal();
    frame->resize(1100, 640);
    chart = &frame->View()->Chart();
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        frame->View()->RefreshLiveData();
        page = chart->GetCurrentPage();
        return page && !page->m_graphs.empty() && !page->m_graphs[0]->m_bars.empty();
    })) << "its bars again";
    picture = chart->grab().toImage();
    nav = &page->m_Navigator;
    l = &page->m_layout;
    EXPECT_EQ(nav->LayoutRect, sized);
    EXPECT_GE(nav->LayoutRect.top, l->timeAxis.bottom);
    EXPECT_FALSE(Overlap(nav->LayoutRect.Pixels(), l->plot.Pixels())) << "never over the bars";
    EXPECT_EQ(DrawnInStrip(picture, l->navigatorStrip, *page), sized.Pixels()) << "drawn where it was left";
    Shot(frame, QStringLiteral("navigator_after_restart"));

    // In a window too small for it, it keeps inside its strip, still under the bars.
    frame->resize(420, 360);
    picture = chart->grab().toImage();
    const Edges small = nav->LayoutRect;
    EXPECT_TRUE(l->navigatorStrip.Pixels().contains(small.Pixels()));
    EXPECT_FALSE(Overlap(small.Pixels(), l->plot.Pixels()));
    EXPECT_EQ(DrawnInStrip(picture, l->navigatorStrip, *page), small.Pixels());
    Shot(frame, QStringLiteral("navigator_small_window"));
}

TEST_F(ChartsAsRead, SixWindowsTiledAndTheMetaStockChartBackAfterARestart)
{
    CChartFrame* realTime = MakeRealTimeChart();
    ASSERT_NE(realTime, nullptr);

    // Charts > Plot of Brenvik: its price pane names it and its period.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("Plot")}));
    CHistoryChartFrame* plot = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (plot = m_demo.Newest<CHistoryChartFrame>()) != nullptr; }, 10000));
    CComboBoxAuto* securities = plot->SecuritiesCombo();
    ASSERT_NE(securities, nullptr);
    const int brenvik = securities->findText(QStringLiteral("Brenvik"), Qt::MatchStartsWith);
    ASSERT_GE(brenvik, 0);
    PickChoice(securities, securities->itemText(brenvik));
    CPlot& plotView = plot->View()->m_plot;
    ASSERT_TRUE(PumpUntil([&] { return plotView.m_series[0].m_nBarCount > 0; }, 10000));
    EXPECT_EQ(plotView.m_panes[0].m_strTitle, QStringLiteral("Brenvik, 1 min"));

    // Open MetaStock Data...: Brenvik of the folder, its records' count whole.
    WhenModalDialog<QDialog>([](QDialog& d) {
        auto* list = d.findChild<CListCtrlEx*>();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->GetItemCount() && row < 0; ++r)
            if (list->GetItemText(r, 1).startsWith(QStringLiteral("Brenvik")))
                row = r;
        ASSERT_GE(row, 0);
        const QFontMetrics fm(list->font());
        for (int column = 0; column < list->GetColumnCount(); ++column)
            EXPECT_GE(list->GetColumnWidth(column), fm.horizontalAdvance(list->GetItemText(row, column)))
                << "column " << column;
        ClickListRow(list, row);
        Shot(&d, QStringLiteral("reading_metastock_instruments"));
        ClickControl(DialogCtl<QPushButton>(d, 1));
    });
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")}));
    CHistoryChartFrame* meta = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        meta = m_demo.Newest<CHistoryChartFrame>();
        return meta && meta != plot;
    }, 10000));
    QString folder;
    master_record shown{};
    ASSERT_TRUE(meta->MetaStockSource(folder, shown));
    const QString name = shown.NameText().trimmed();
    CPlot& metaPlot = meta->View()->m_plot;
    EXPECT_TRUE(metaPlot.m_panes[0].m_strTitle.startsWith(name)) << metaPlot.m_panes[0].m_strTitle.toStdString();
    // The security box shows the whole name.
    CComboBoxAuto* box = meta->SecuritiesCombo();
    ASSERT_NE(box, nullptr);
    meta->show();
    PumpUntil([] { return false; }, 100);
    EXPECT_GE(box->lineEdit()->width(), box->fontMetrics().horizontalAdvance(box->currentText()))
        << box->currentText().toStdString();

    // Six windows tiled at 1680 x 1050: securities, the real-time chart, the
    // plot, the MetaStock chart, all trades and orders.
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("All Trades")}));
    ASSERT_TRUE(m_demo.Choose({QStringLiteral("Tables"), QStringLiteral("Orders")}));
    Frame().resize(1680, 1050);
    PumpUntil([] { return false; }, 300);
    Frame().MdiArea()->tileSubWindows();
    PumpUntil([] { return false; }, 500);
    EXPECT_GE(Frame().MdiArea()->subWindowList().size(), 6);
    // The daily MetaStock chart fills its width: its last bar near the right edge.
    const CPlotPane& metaPane = metaPlot.m_panes[0];
    const CPlotSeries& daily = metaPlot.m_series[0];
    ASSERT_GT(daily.m_nBarCount, 10);
    BAR last;
    Edges lastBox;
    meta->grab();
    ASSERT_TRUE(metaPlot.GetBarBounds(0, daily.m_bars[daily.m_nBarCount - 1].start, last, lastBox));
    EXPECT_LT(metaPane.m_rcPlot.right - lastBox.right, metaPane.m_rcPlot.Width() / 12) << "no empty fifth";
    Shot(&Frame(), QStringLiteral("reading_tiled_six"));
    Shot(realTime, QStringLiteral("reading_tiled_realtime"));
    Shot(plot, QStringLiteral("reading_tiled_plot"));
    Shot(meta, QStringLiteral("reading_tiled_metastock"));

    // File > Exit and a new start: the MetaStock chart is back, on its security.
    ASSERT_TRUE(m_demo.Exit());
    QString error;
    ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
    CHistoryChartFrame* back = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QMdiSubWindow* w : m_demo.Windows())
            if (auto* f = qobject_cast<CHistoryChartFrame*>(w); f && f->KeepsOwnData())
                back = f;
        return back != nullptr;
    }, 20000)) << "the MetaStock chart comes back";
    master_record again{};
    QString againFolder;
    ASSERT_TRUE(back->MetaStockSource(againFolder, again));
    EXPECT_EQ(againFolder, folder);
    EXPECT_EQ(again.NameText().trimmed(), name);
    EXPECT_GT(back->View()->m_plot.m_series[0].m_nBarCount, 10) << "its bars read again";
    Shot(&m_demo.Frame(), QStringLiteral("reading_after_restart"));
}

} // namespace
