// The MetaStock chart of the demo as a trader opens it: the demo's folder of
// past sessions (the one `make run` has its history server write), Charts >
// Open MetaStock Data..., then a security's chart in the whole-history view.
// Menus, rows and buttons are clicked.
#include "controls/ListCtrlEx.h"
#include "controls/ToolBarEx.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryChartFrame.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/RealInput.h"
#include "tests/support/ModalDialog.h"
#include "tools/historyserver/MetaStockFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using demo::CDemoTerminal;

void ClickButton(QWidget& dialog, int id)
{
    auto* button = DialogCtl<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "ctl" << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The list row naming the code, clicked; false when no row does.
bool ClickRowOf(CListCtrlEx& list, const QString& code)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int column = 0; column < list.GetColumnCount(); ++column)
            if (list.GetItemText(row, column).trimmed() == code) {
                const QModelIndex at = list.model()->index(row, column);
                list.scrollTo(at);
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(at).center());
                return true;
            }
    return false;
}

constexpr auto kCode = "BRVK";

class MetaStockDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As scripts/run-demo.sh starts it: the history server's folder of
        // past sessions, where the MetaStock dialogs start.
        QString error;
        ASSERT_TRUE(m_demo.StartServers(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(historyserver::WriteMetaStockFolder(m_demo.Gateway().GetScenario(), m_folder.path(),
                                                        historyserver::kMetaStockDays, &error))
            << error.toStdString();
        ASSERT_TRUE(m_demo.WriteProfile(&error)) << error.toStdString();
        m_demo.EditProfile([this](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_folder.path());
        });
        ASSERT_TRUE(m_demo.StartTerminal(&error)) << error.toStdString();
        m_demo.Frame().showMaximized();
        CDemoTerminal::PumpFor(100);
    }

    int SecurityDecimals()
    {
        for (CItem* item : m_demo.Slot().m_SECURITIES)
            if (auto* s = static_cast<CLSecurity*>(item); s->SECCODE.trimmed() == QLatin1String(kCode))
                return s->DECIMALS;
        return -1;
    }

    QTemporaryDir m_folder;
    CDemoTerminal m_demo;
};

TEST_F(MetaStockDemo, TheWholeHistoryDrawsEveryBarAndItsPriceBoxHasTheSecuritysDecimals)
{
    // Open MetaStock Data..., the security's row, OK.
    bool opened = false;
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& load) {
        auto* list = DialogCtl<CListCtrlEx>(load, MsDialogIds::kLoadList);
        if (!list || !ClickRowOf(*list, QString::fromLatin1(kCode))) {
            CDemoTerminal::Shot(&load, QStringLiteral("historychart/metastock-demo-list"));
            ADD_FAILURE() << "no row of " << kCode << " in " << (list ? list->GetItemCount() : -1) << " rows";
            load.reject();
            return;
        }
        CDemoTerminal::Shot(&load, QStringLiteral("historychart/metastock-demo-list"));
        opened = true;
        ClickButton(load, MsDialogIds::kOk);
    });
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")}));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return opened; }, 60000));

    CHistoryChartFrame* frame = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] {
        frame = m_demo.Newest<CHistoryChartFrame>();
        return frame && frame->isVisible() && frame->View()->m_plot.m_series[0].m_nBarCount > 0;
    }, 30000));
    CChartView& view = *frame->View();
    ASSERT_TRUE(view.m_nMetaStockMode);
    CPlot& plot = view.m_plot;

    // The whole history, as the tool bar's button shows it.
    QAction* whole = frame->CommandAction(36997);
    ASSERT_NE(whole, nullptr);
    frame->UpdateCommandUI();
    for (int press = 0; press < 2 && !plot.m_bAutoScaleX; ++press) {
        QWidget* button = frame->ToolBar()->widgetForAction(whole);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        CDemoTerminal::PumpFor(100);
    }
    ASSERT_TRUE(plot.m_bAutoScaleX);
    CDemoTerminal::PumpFor(200);
    const CPlotSeries& price = plot.m_series[0];
    const BAR& first = price.m_bars[0];
    const BAR& last = price.m_bars[price.m_nBarCount - 1];
    int32_t start = 0, end = 0;
    plot.GetTimeRange(start, end);
    EXPECT_LE(start, first.start) << "the first bar lies inside the view";
    EXPECT_GE(end, last.start) << "and the last";

    // The first bar drawn: its candle's column at the left edge of the price
    // pane has the candle's colours between its high and low.
    const QImage picture = plot.grab().toImage();
    const QPoint high = plot.ValueToPoint(0, first.start, first.high);
    const QPoint low = plot.ValueToPoint(0, first.start, first.low);
    const QRgb background = picture.pixel(plot.m_rcPlot.left + 1, (plot.m_rcPlot.top + plot.m_rcPlot.bottom) / 2);
    int inked = 0;
    for (int x = plot.m_rcPlot.left; x <= std::min(high.x() + 2, int(plot.m_rcPlot.right)); ++x)
        for (int y = std::max(high.y(), int(plot.m_rcPlot.top)); y <= std::min(low.y(), int(plot.m_rcPlot.bottom)); ++y)
            if (picture.pixel(x, y) != background && picture.pixel(x, y) != picture.pixel(x, plot.m_rcPlot.top + 1))
                ++inked;
    EXPECT_GT(inked, 0) << "nothing drawn where the first bar stands (x " << high.x() << ", y " << high.y() << ".."
                        << low.y() << ")";
    CDemoTerminal::Shot(frame, QStringLiteral("historychart/metastock-demo-whole-history"));

    // The last price's box with the decimals the security's prices have.
    const int decimals = SecurityDecimals();
    ASSERT_GT(decimals, 0);
    QImage canvas(plot.size(), QImage::Format_RGB32);
    QPainter painter(&canvas);
    Edges box;
    float value = 0;
    QString text;
    ASSERT_TRUE(plot.LastValueTag(&painter, 0, box, value, text));
    const QString shown = text.trimmed();
    const qsizetype point = std::max(shown.lastIndexOf(QLatin1Char('.')), shown.lastIndexOf(QLatin1Char(',')));
    EXPECT_EQ(shown.size() - 1 - point, decimals) << shown.toStdString();
    EXPECT_EQ(view.m_plot.m_panes[0].m_nDecimals, decimals);
}

} // namespace
