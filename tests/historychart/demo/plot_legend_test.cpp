// The history chart's legends as a trader reads them, reached from the main
// window of the demo terminal by mouse through the window system's path:
// Charts > Plot, a board and a security picked in the window's lists, and
// indicators inserted through the pane's context menu and the indicators
// dialog. Each pane's legend names its indicators and draws nothing under
// the last name while no entry has the focus. Pictures land under the
// screenshot folder's historychart/.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/support/DemoTerminal.h"

#include "charts/IndicatorRecords.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ListCtrlEx.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "historychart/IndicatorsDlg.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <optional>

namespace {

using demo::CDemoTerminal;

// A point of the plot where a right click opens the pane's own menu.
std::optional<QPoint> EmptyPanePoint(CChartView& view, int wantedPane)
{
    for (int y = 1; y < view.m_plot.height() - 1; y += 2)
        for (int x = 1; x < view.m_plot.width() - 1; x += 2) {
            int pane = -1, index = -1;
            int32_t time = 0;
            double value = 0;
            if (view.HitTest(QPoint(x, y), pane, index, time, value) == ChartHit::HitPane && pane == wantedPane)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// Pixels of a row that stand out from both neighbours, as the alternate
// dots of a dotted frame do; a plain row, a line or the edge of a text
// has few.
int DottedPixels(const QImage& image, int y, int left, int right)
{
    int n = 0;
    if (y < 0 || y >= image.height())
        return 0;
    for (int x = std::max(1, left); x <= std::min(right, image.width() - 2); ++x) {
        const int g = qGray(image.pixel(x, y));
        n += std::abs(g - qGray(image.pixel(x - 1, y))) > 60 && std::abs(g - qGray(image.pixel(x + 1, y))) > 60;
    }
    return n;
}

class PlotLegends : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        demo::DemoTerminalOptions options;
        options.clockOffsetMinutes = demo::HoursAwayNearMiddayMinutes();
        ASSERT_TRUE(m_demo.Start(options, &error)) << error.toStdString();
        m_demo.Frame().show();
    }

    // Charts > Plot by clicks, then TQBR and Brenvik picked in the lists.
    CHistoryChartFrame* OpenBrenvik()
    {
        QString why;
        EXPECT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("Plot")},
                                                 realinput::By::Mouse, &why))
            << why.toStdString();
        CHistoryChartFrame* frame = nullptr;
        if (!CDemoTerminal::PumpUntil([&] { return (frame = m_demo.Newest<CHistoryChartFrame>()) != nullptr; }, 10000))
            return nullptr;
        EXPECT_TRUE(realinput::Pick(frame->BoardsCombo(), QStringLiteral("TQBR"), &why)) << why.toStdString();
        EXPECT_TRUE(realinput::Pick(frame->SecuritiesCombo(), QStringLiteral("Brenvik"), &why)) << why.toStdString();
        const CPlotSeries& price = frame->View()->m_plot.m_series[0];
        EXPECT_TRUE(CDemoTerminal::PumpUntil([&] { return price.m_nBarCount > 20; }, 30000)) << price.m_nBarCount;
        return frame;
    }

    // A right click in the pane, Insert > Indicator..., the indicator's row
    // clicked in the dialog, the pane it goes to picked and OK clicked.
    void InsertIndicator(CChartView& view, int pane, int indicator, const QString& into, const QString& shot)
    {
        bool chose = false;
        WhenModalDialog<CIndicatorsDlg>([&](CIndicatorsDlg& dialog) {
            CListCtrlEx* list = dialog.List();
            int row = -1;
            for (int r = 0; r < list->GetItemCount(); ++r)
                if (list->GetItemData(r).toInt() == indicator)
                    row = r;
            ASSERT_GE(row, 0) << indicator;
            const QModelIndex index = list->model()->index(row, 0);
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            CDemoTerminal::Shot(&dialog, QStringLiteral("historychart/") + shot);
            QString why;
            EXPECT_TRUE(realinput::Pick(dialog.PaneCombo(), into, &why)) << why.toStdString();
            QTest::mouseClick(DialogCtl<QPushButton>(dialog, CIndicatorsDlg::IDOK), Qt::LeftButton);
            chose = true;
        });
        const std::optional<QPoint> empty = EmptyPanePoint(view, pane);
        ASSERT_TRUE(empty.has_value()) << "no free point in pane " << pane;
        const realinput::MenuResult result =
            realinput::RightClickAndChoose(&view.m_plot, *empty, {QStringLiteral("Insert"), QStringLiteral("Indicator...")});
        ASSERT_TRUE(result.chosen) << result.why.toStdString();
        ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return chose; }, 10000));
    }

    CDemoTerminal m_demo;
};

TEST_F(PlotLegends, ALegendDrawsNoEmptyDottedBoxUnderItsLastName)
{
    CHistoryChartFrame* frame = OpenBrenvik();
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(900, 620);
    CChartView& view = *frame->View();
    CPlot& plot = view.m_plot;
    InsertIndicator(view, 0, IND_CCI, QStringLiteral("New Pane"), QStringLiteral("legend_indicators_dialog"));
    InsertIndicator(view, 0, IND_MA, QStringLiteral("Main Pane"), QStringLiteral("legend_indicators_dialog_ma"));
    CDemoTerminal::PumpFor(300);
    const QImage picture = plot.grab().toImage();
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/legend_cci"));

    // Every pane with indicators: its legend's names, then the row below the
    // last one, where nothing is drawn while no entry has the focus.
    int legends = 0;
    bool cci = false;
    for (int p = 0; p < 16; ++p) {
        const CPlotPane& pane = plot.m_panes[p];
        if (!pane.m_bInUse || pane.m_indicators.isEmpty() || !pane.m_legend.m_bVisible || pane.m_legend.m_bRight)
            continue;
        ++legends;
        for (const CPlotIndicator* indicator : pane.m_indicators) {
            cci = cci || indicator->m_nIndicatorId == IND_CCI;
            EXPECT_FALSE(indicator->m_nFlags & CPlotIndicator::kFocusFlag) << "no entry has the focus";
        }
        const Edges box = pane.m_legend.m_rect;
        const Edges last = pane.m_indicators.back()->m_rcLegend;
        const int left = pane.m_rcPlot.left + box.left - 2, right = pane.m_rcPlot.left + box.right + 2;
        const int top = pane.m_rcPlot.top + box.top + last.bottom;
        const int bottom = pane.m_rcPlot.top + box.bottom - 1;
        SCOPED_TRACE("pane " + std::to_string(p) + " " + pane.m_strTitle.toStdString());
        ASSERT_GT(bottom, top) << "the legend's box keeps its row below the names";
        for (const int y : {top, bottom})
            EXPECT_LT(DottedPixels(picture, y, left, right), (right - left) / 4) << "a dotted edge at row " << y;
    }
    EXPECT_GE(legends, 2) << "the price pane's and the CCI's";
    EXPECT_TRUE(cci);
    EXPECT_TRUE(m_demo.Exit());
}

} // namespace
