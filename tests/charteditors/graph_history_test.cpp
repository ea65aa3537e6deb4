// The graph editor's history rows end to end: a real-time chart window over
// a slot of the local gateway, whose graph loads no history, is given three
// days in "History Depth"; after Apply the window's data passes read them
// from the local history server, one bar per candle before today's trades;
// another server in the graph's "History Server" replaces them. The window
// is drawn before and after under the screenshot folder's charteditors/.
#include "tests/charts/support/ChartMenuInput.h"
#include "support/EditorTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/charts/support/ChartTest.h"
#include "tests/charts/support/LiveDataTest.h"
#include "tests/support/EventWait.h"

#include "app/AppSettings.h"
#include "app/VormlinkApp.h"
#include "charteditors/AppChartEditors.h"
#include "charteditors/GraphCollection.h"
#include "charteditors/GraphRows.h"
#include "charts/Chart.h"
#include "charts/ChartEditors.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "core/iface/MicexCodes.h"
#include "tables/rows/Security.h"
#include "tests/session/support/PollingHarness.h"
#include "tools/gateway/PastDays.h"
#include "tools/historyserver/HistoryServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QPushButton>

#include <set>

namespace {

using namespace editortest;

class GraphHistory : public GatewayChartTest {};

TEST_F(GraphHistory, ThreeDaysInHistoryDepthBringThreeSessionsIntoTheWindow)
{
    gateway::Scenario scenario = CPollingRig::Deterministic();
    CPollingRig rig(scenario);
    // Today has traded for an hour and a half.
    rig.m_gateway.Market().Step(90 * 60);
    historyserver::CHistoryServer history(scenario);
    ASSERT_TRUE(history.Start());
    // A server whose past differs.
    gateway::Scenario reseeded = scenario;
    reseeded.seed = scenario.seed + 1;
    historyserver::CHistoryServer other(reseeded);
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(rig.OpenReady(0));
    CRequestSocket& s = rig.m_env.Slot(0);
    s.m_bCurrentDateOnly = 0;
    ASSERT_TRUE(s.ActivateHandle(TableCode::ALL_TRADES, QString(), kNoTableLimit, 1));
    ASSERT_TRUE(rig.Rounds(3));
    const CLSecurity* security = s.FindSecurity(QStringLiteral("TQBR"), QStringLiteral("BRVK"), false);
    ASSERT_NE(security, nullptr);

    AppStartOptions options;
    options.programName = QStringLiteral("charteditors_test");
    CVormlinkApp app(options);
    {
        std::lock_guard guard(HistoryLock());
        app.m_settings.historyServer = history.Address();
    }
    SetChartEditors(&AppChartEditors());

    QMdiArea area;
    area.resize(1000, 620);
    area.show();
    CChartFrame* frame = OpenChartWindow(area, QStringLiteral("HistoryDepth"));
    frame->resize(980, 600);
    CChartView2* view = frame->View();
    CChart& chart = view->Chart();
    CChartPage& page = *chart.GetCurrentPage();
    page.m_bEnableHistory = 1;
    view->AddSecurityToChart(0, *security);
    ASSERT_EQ(page.m_graphs.size(), 1u);
    CGraph& graph = *page.m_graphs[0];
    // A graph that loads no history, and would skip empty sessions.
    ASSERT_EQ(graph.m_nHistoryDepth, 0);
    graph.m_bSkipEmptySessions = 1;
    ChooseInChartMenu(*view, QStringLiteral("InfoOnly"), kCmdChartPane);
    auto pass = [&] {
        frame->NotifyChart(ChartNotice::LiveData, 0);
        QCoreApplication::sendPostedEvents(view);
    };
    pass();
    ASSERT_FALSE(graph.m_bars.empty()) << "today's trades";
    const int64_t opening = LocalSeconds(QDate::currentDate(), 10);
    auto historyBars = [&] {
        size_t count = 0;
        for (const CBar& b : graph.m_bars)
            count += b.m_nStart < opening ? 1 : 0;
        return count;
    };
    EXPECT_EQ(historyBars(), 0u);
    EXPECT_EQ(graph.m_nLoadedDepth, 0) << "no run started";
    chart.repaint();
    Snap(frame, QStringLiteral("history_depth_before"));

    WhenModal<CGraphCollectionEditor>([&](CGraphCollectionEditor* editor) {
        SelectMembers(*editor, {0});
        // Room for every row, so that the depth can be clicked.
        const QSize designed = editor->size();
        editor->resize(designed.width(), 900);
        QCoreApplication::processEvents();
        EXPECT_TRUE(TypeIntoGridValue(editor->Grid(), editor->RowItemId(graphrows::kHistoryDepthRow),
                                      QStringLiteral("3")));
        editor->resize(designed);
        Snap(editor, QStringLiteral("history_depth_editor"));
        ClickControl(Ctl<QPushButton>(editor, CCollectionEditor::IDC_APPLY));
        // The history arrives while the editor still stands; its OK then
        // hands the window's graph copies made before it, which must not
        // make the window merge the same candles a second time.
        EXPECT_TRUE(testwait::Until([&] {
            pass();
            return graph.m_bHistoryApplied != 0;
        }));
        ClickControl(Ctl<QPushButton>(editor, 1));
    });
    ChooseInChartMenu(*view, QStringLiteral("Item"), kCmdEditGraph);
    ASSERT_EQ(page.m_graphs[0].get(), &graph);
    EXPECT_EQ(graph.m_nHistoryDepth, 3);

    ASSERT_TRUE(testwait::Until([&] {
        pass();
        return graph.m_bHistoryApplied != 0;
    }));
    EXPECT_GE(history.Requests().size(), 3);
    // Three past sessions, none of them today's or a weekend's.
    ASSERT_EQ(graph.m_candles.size(), size_t(3 * gateway::kPastSessionMinutes));
    std::set<QDate> sessions;
    for (const CANDLE& c : graph.m_candles)
        sessions.insert(LocalDate(c.m_nTime));
    ASSERT_EQ(sessions.size(), 3u);
    for (const QDate& day : sessions) {
        EXPECT_LT(day, QDate::currentDate());
        EXPECT_LT(day.dayOfWeek(), 6);
    }
    // Each candle is a bar of the window's graph, before today's trades.
    EXPECT_TRUE(HistoryBarsAreTheCandles(graph, opening, graph.m_candles.size()));
    EXPECT_TRUE(AxisHolds(page));
    chart.repaint();
    Snap(frame, QStringLiteral("history_depth_after"));

    // The graph's own "History Server": its history is read again from
    // there, and replaces the first server's in the bars.
    const std::vector<CANDLE> first = graph.m_candles;
    WhenModal<CGraphCollectionEditor>([&other](CGraphCollectionEditor* editor) {
        SelectMembers(*editor, {0});
        const QSize designed = editor->size();
        editor->resize(designed.width(), 900);
        QCoreApplication::processEvents();
        EXPECT_TRUE(TypeIntoGridValue(editor->Grid(), editor->RowItemId(graphrows::kHistoryServerRow),
                                      other.Address()));
        editor->resize(designed);
        ClickControl(Ctl<QPushButton>(editor, 1));
    });
    ChooseInChartMenu(*view, QStringLiteral("Item"), kCmdEditGraph);
    EXPECT_EQ(graph.m_strHistoryServer, other.Address());
    EXPECT_TRUE(graph.m_candles.empty());
    ASSERT_TRUE(testwait::Until([&] {
        pass();
        return graph.m_bHistoryApplied != 0;
    }));
    EXPECT_GE(other.Requests().size(), 3);
    ASSERT_EQ(graph.m_candles.size(), first.size());
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i)
        differs = differs || graph.m_candles[i].m_dClose != first[i].m_dClose;
    EXPECT_TRUE(differs) << "the other server's past";
    EXPECT_TRUE(HistoryBarsAreTheCandles(graph, opening, graph.m_candles.size())) << "no candle merged twice";
    EXPECT_TRUE(AxisHolds(page));

    frame->SetNoSave(true);
    delete frame;
    SetChartEditors(nullptr);
}

} // namespace
