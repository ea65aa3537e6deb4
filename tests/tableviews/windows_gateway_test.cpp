// Table windows against the local gateway: the restored SECURITIES window
// fills from the gateway's demo market, order books open from it, windows of
// unbound tables close unseen, and the last window of a table closes the
// table at the gateway.
#include "support/TableFixture.h"

#include "controls/ComboBoxAuto.h"
#include "controls/SplitterFrame.h"
#include "controls/ToolBarEx.h"
#include "session/RequestSocket.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tests/support/Screenshot.h"
#include "tableviews/ChartPane.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/Orderbooks.h"
#include "tableviews/TableListModel.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QSplitter>
#include <QTableView>
#include <QTest>

namespace {

class TableWindows : public CTableFixture {};

TEST_F(TableWindows, RestoredSecuritiesWindowFillsAtItsDefaultPlace)
{
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    CMteView* view = frame->View();
    ASSERT_NE(view, nullptr);
    auto* list = frame->findChild<QTableView*>(QStringLiteral("ctl1003"));
    ASSERT_NE(list, nullptr);

    const int rows = int(Slot0().m_SECURITIES.GetCount());
    ASSERT_TRUE(PumpUntil([&] { return list->model()->rowCount() > 0 && view->Title().endsWith(u')'); }));
    const int shown = list->model()->rowCount();
    EXPECT_LE(shown, rows);
    EXPECT_EQ(view->Title(), QStringLiteral("Demo: %1 (%2/%3)")
                                 .arg(Slot0().m_brokerIface.FindTable(QStringLiteral("SECURITIES"))->GetDisplayName())
                                 .arg(shown)
                                 .arg(rows));
    EXPECT_EQ(frame->windowTitle(), view->Title());
    EXPECT_GT(list->model()->columnCount(), 3);
    // Every shown cell comes from the replica: the first row's cells are not all empty.
    int filled = 0;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        filled += list->model()->index(0, c).data().toString().isEmpty() ? 0 : 1;
    EXPECT_GT(filled, 2);

    // No saved settings: the default place, the bar on top with its two
    // filters at their default widths, a bottom share of a tenth kept for
    // the chart pane (this suite has no chart windows, so the table takes
    // the whole window); the window at its place, as wide as its columns as
    // far as the main window lets it.
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(20, 40));
    EXPECT_EQ(frame->geometry().right() + 1, Frame().MdiArea()->viewport()->width()) << "the securities' columns need more";
    EXPECT_TRUE(frame->BarShown());
    EXPECT_EQ(frame->BarDockState(), kDockTop);
    ASSERT_NE(frame->BoardFilter(), nullptr);
    ASSERT_NE(frame->SecurityFilter(), nullptr);
    EXPECT_EQ(frame->BoardFilter()->width(), 70);
    EXPECT_EQ(frame->SecurityFilter()->width(), 120);
    EXPECT_EQ(frame->BottomShare(), 10.0);
    ASSERT_NE(frame->Splitter(), nullptr);
    EXPECT_EQ(frame->Splitter()->count(), 1) << "no empty strip under the table";
    EXPECT_FALSE(frame->HasBottomPane());

    Frame().resize(1000, 700);
    PumpEvents();
    SaveScreenshot(frame, QStringLiteral("tableviews_securities_window"));
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_main_window_securities"));
}

// A chart pane of the chart windows' folder: it only counts the times the
// table hands it its marked rows.
class StandInChartPane : public QWidget, public IChartPane {
public:
    using QWidget::QWidget;
    void SyncWithSecuritiesTable(CMteView&) override { ++m_nSyncs; }
    void SetTableFont(bool, const QByteArray&) override {}
    bool HasActiveChart() const override { return false; }
    void NotifyChart(ChartNotice, int) override {}
    void OnDestroy() override {}
    int m_nSyncs = 0;
};

TEST_F(TableWindows, AChartPaneTakesTheBottomShareOfTheSecuritiesWindow)
{
    RegisterChartPaneFactory([](CMteView&, QWidget* parent) { return new StandInChartPane(parent); });
    struct Unregister {
        ~Unregister() { RegisterChartPaneFactory(nullptr); }
    } unregister;
    ASSERT_TRUE(StartReady());
    CChildFrame* frame = TableFrame(QStringLiteral("SECURITIES"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Splitter(), nullptr);
    ASSERT_EQ(frame->Splitter()->count(), 2);
    EXPECT_TRUE(frame->HasBottomPane());
    auto* pane = dynamic_cast<StandInChartPane*>(frame->ChartPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(frame->Splitter()->widget(1), pane);
    const QList<int> sizes = frame->Splitter()->sizes();
    EXPECT_NEAR(sizes.value(1) * 100.0 / (sizes.value(0) + sizes.value(1)), 10.0, 1.0) << sizes.value(0) << " " << sizes.value(1);
    EXPECT_TRUE(PumpUntil([&] { return frame->View()->Model()->rowCount() > 0 && pane->m_nSyncs > 0; }))
        << "the pane follows the table's marked rows";
}

// Window > Cascade moves the windows, never resizes them: each table window
// keeps the size it has, the one it opened at or the one the trader gave it.
TEST_F(TableWindows, CascadeKeepsEachTableWindowAtTheSizeTheTraderGaveIt)
{
    ASSERT_TRUE(StartReady());
    Frame().resize(1400, 900);
    PumpEvents();
    CChildFrame* securities = TableFrame(QStringLiteral("SECURITIES"));
    CChildFrame* trades = OpenTable(QStringLiteral("ALL_TRADES"));
    CChildFrame* orders = OpenTable(QStringLiteral("ORDERS"));
    ASSERT_NE(securities, nullptr);
    ASSERT_NE(trades, nullptr);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return trades->View()->Model()->rowCount() > 0; }));
    PumpEvents();
    const QList<CChildFrame*> windows{securities, trades, orders};
    // The trader makes one smaller than it opened: Cascade keeps it so.
    trades->resize(trades->width() / 2, trades->height() / 2);
    QList<QSize> opened;
    for (CChildFrame* w : windows)
        opened << w->size();

    ASSERT_TRUE(App().Commands().Execute(57650));
    PumpEvents();
    for (int i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(windows[i]->WindowKind().toStdString());
        EXPECT_GE(windows[i]->width(), opened[i].width());
        EXPECT_GE(windows[i]->height(), opened[i].height());
    }
    EXPECT_LT(securities->geometry().top(), trades->geometry().top()) << "cascaded";
    SaveScreenshot(&Frame(), QStringLiteral("tableviews_cascade"));
}

} // namespace
