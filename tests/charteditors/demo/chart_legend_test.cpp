// What a real-time chart's legend and its indicator chooser tell a trader,
// driven from the main window of the demo terminal by mouse and keys
// through the window system's path:
// - the number boxed beside a graph's name is its history depth: the
//   pointer resting on it shows a tip that says so, and a click types
//   another, which the box and its tip then show;
// - "Add Indicator..." lists the indicators by the names it shows.
// Pictures land under the screenshot folder's charteditors/.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/support/DemoTerminal.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/IndicatorCollection.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartLayout.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ListCtrlEx.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCollator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <functional>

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

class ChartLegendAsRead : public ::testing::Test {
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

    // Charts > New Chart... by clicks, the caption typed and Return pressed;
    // then a right click on its page, Add Graph..., Brenvik's code typed and
    // OK clicked, the history depth left as the dialog offers it.
    CChartFrame* ChartOfBrenvik(const QString& caption)
    {
        WhenModalDialog<COpenChartDlg>([&](COpenChartDlg& d) {
            auto* edit = DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION);
            QTest::keyClicks(edit, caption);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString why;
        EXPECT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("New Chart...")},
                                                 realinput::By::Mouse, &why))
            << why.toStdString();
        auto* frame = dynamic_cast<CChartFrame*>(Frame().FindChartFrame(caption));
        if (!frame)
            return nullptr;
        frame->showNormal();
        frame->resize(725, 420);
        CChart& chart = frame->View()->Chart();
        chart.grab();
        WhenModalDialog<QDialog>([](QDialog& d) {
            QTest::keyClicks(DialogCtl<QLineEdit>(d, 1400), QStringLiteral("Brenvik"));
            QTest::keyClicks(DialogCtl<QLineEdit>(d, 1255), QStringLiteral("TQBR:BRVK"));
            Shot(&d, QStringLiteral("legend_add_graph"));
            QTest::mouseClick(DialogCtl<QPushButton>(d, 1), Qt::LeftButton);
        });
        const realinput::MenuResult added = realinput::RightClickAndChoose(&chart, chart.rect().center(), {kCmdAddGraph});
        EXPECT_TRUE(added.chosen) << added.why.toStdString();
        CChartPage* page = chart.GetCurrentPage();
        if (!page || page->m_graphs.size() != 1)
            return nullptr;
        chart.grab();
        return frame;
    }

    // The pointer brought to a point of the chart and left there: the tip
    // that shows ("" when none does).
    static QString RestAt(CChart& chart, const QPoint& at)
    {
        QToolTip::hideText();
        // Tips show in the active window, as the trader's is.
        chart.window()->activateWindow();
        PumpUntil([&chart] { return chart.window()->isActiveWindow(); }, 2000);
        QWindow* window = chart.window()->windowHandle();
        const QPoint p = chart.mapTo(chart.window(), at);
        QTest::mouseMove(window, p + QPoint(-30, 20));
        PumpUntil([] { return !QToolTip::isVisible(); }, 2000);
        QTest::mouseMove(window, p - QPoint(1, 0));
        QTest::mouseMove(window, p);
        if (!PumpUntil([] { return QToolTip::isVisible(); }, 5000))
            return QString();
        return QToolTip::text();
    }

    demo::CDemoTerminal m_demo;
};

TEST_F(ChartLegendAsRead, TheNumberBesideAGraphsNameTipsItsHistoryDepthAndAClickChangesIt)
{
    CChartFrame* frame = ChartOfBrenvik(QStringLiteral("Brenvik depth"));
    ASSERT_NE(frame, nullptr);
    CChart& chart = frame->View()->Chart();
    CChartPage& page = *chart.GetCurrentPage();
    CGraph& graph = *page.m_graphs[0];
    ASSERT_EQ(graph.m_nHistoryDepth, 0) << "as the dialog offered it";
    ASSERT_EQ(page.m_Legend.m_outsideBoxRects.size(), 1u) << "the box beside the graph's name";
    const QRect box = page.m_Legend.m_outsideBoxRects[0].Pixels();
    ASSERT_TRUE(page.m_Legend.LayoutRect.Pixels().isValid());
    EXPECT_GE(box.left(), page.m_Legend.LayoutRect.right) << "beside the legend";

    // The tip of the box; none of it over the legend's own name.
    struct Case {
        int depth;
        const char* says;
    };
    for (const Case& c : {Case{0, "History depth of Brenvik: 0 days; the graph loads no past trades."},
                          Case{2, "History depth of Brenvik: 2 days; the graph loads that many days of past trades."}}) {
        SCOPED_TRACE(c.depth);
        if (graph.m_nHistoryDepth != c.depth) {
            // A click on the box opens its editor; the days typed and Return.
            ASSERT_TRUE(realinput::Click(&chart, page.m_Legend.m_outsideBoxRects[0].Pixels().center()));
            QLineEdit* editor = nullptr;
            ASSERT_TRUE(PumpUntil([&] { return (editor = chart.findChild<QLineEdit*>()) && editor->isVisible(); }, 5000))
                << "the box's editor";
            Shot(frame, QStringLiteral("legend_depth_editor"));
            editor->selectAll();
            QTest::keyClicks(editor, QString::number(c.depth));
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(PumpUntil([&] { return graph.m_nHistoryDepth == c.depth; }, 5000)) << graph.m_nHistoryDepth;
            chart.grab();
        }
        const QString tip = RestAt(chart, page.m_Legend.m_outsideBoxRects[0].Pixels().center());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                Shot(w, QStringLiteral("legend_depth_tip_%1").arg(c.depth));
        Shot(frame, QStringLiteral("legend_depth_%1").arg(c.depth));
        EXPECT_TRUE(tip.startsWith(QString::fromUtf8(c.says))) << "the tip: " << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("Click to type"))) << tip.toStdString();
        // The name itself tips nothing of the depth.
        const QRect name = page.m_Legend.m_itemRects[0].Pixels();
        EXPECT_FALSE(RestAt(chart, name.center()).contains(QStringLiteral("History depth")));
    }
    EXPECT_TRUE(m_demo.Exit());
}

TEST_F(ChartLegendAsRead, AddIndicatorListsTheIndicatorsByTheNamesItShows)
{
    CChartFrame* frame = ChartOfBrenvik(QStringLiteral("Brenvik indicators"));
    ASSERT_NE(frame, nullptr);
    CChart& chart = frame->View()->Chart();
    CChartPage& page = *chart.GetCurrentPage();
    CGraph& graph = *page.m_graphs[0];
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents();
        frame->View()->RefreshLiveData();
        return graph.m_bars.size() > 10;
    }));
    chart.grab();

    QStringList names;
    QString picked;
    int pickedKind = -1;
    WhenModalDialog<CIndicatorCollectionEditor>([&](CIndicatorCollectionEditor& d) {
        CListCtrlEx* list = d.MemberList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            names << list->GetItemText(row, 0);
        // A row far down the list, clicked: the indicator of that name.
        const int row = int(names.size()) * 2 / 3;
        picked = names.value(row);
        pickedKind = d.Copy(size_t(row))->m_nKind;
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        EXPECT_TRUE(PumpUntil([&] { return d.Copy(size_t(row))->m_bSelected != 0; }, 5000));
        Shot(&d, QStringLiteral("legend_add_indicator"));
        QTest::mouseClick(DialogCtl<QPushButton>(d, 1), Qt::LeftButton);
    });
    const CBar& bar = graph.m_bars[graph.m_bars.size() - 2];
    const QPoint onCandle(page.m_layout.BarX(bar.m_nPageBar),
                          page.m_layout.ScaleOf(&graph)->ValueToY((bar.m_dHigh + bar.m_dLow) / 2));
    const realinput::MenuResult chosen = realinput::RightClickAndChoose(&chart, onCandle, {kCmdAddIndicator});
    ASSERT_TRUE(chosen.chosen) << chosen.why.toStdString();

    ASSERT_GT(names.size(), 30) << "every kind listed";
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_LE(collator.compare(names[i - 1], names[i]), 0)
            << names[i - 1].toStdString() << " listed before " << names[i].toStdString();
    // Names, not abbreviations: the list shows what it is ordered by.
    EXPECT_TRUE(names.contains(QStringLiteral("Relative Strength Index"))) << names.join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    EXPECT_EQ(graph.m_indicators[0]->m_nKind, pickedKind) << picked.toStdString() << " clicked";
    Shot(frame, QStringLiteral("legend_indicator_added"));
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
