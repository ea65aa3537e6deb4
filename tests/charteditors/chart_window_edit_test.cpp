// The editors through the chart window's own commands: a real-time chart of
// live trades whose graph becomes a line in the graph editor and whose
// moving average takes a longer period in the indicator editor; "Add
// Indicator..." adds the prototypes picked, with the parameters chosen.
#include "tests/charts/support/ChartMenuInput.h"
#include "support/EditorTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/charts/support/ChartTest.h"
#include "tests/charts/support/LiveDataTest.h"

#include "app/ShellRegistry.h"
#include "charteditors/AddGraphDlg.h"
#include "charteditors/AppChartEditors.h"
#include "charteditors/GraphCollection.h"
#include "charteditors/IndicatorCollection.h"
#include "charts/ChartEditors.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorPrototypes.h"
#include "tables/rows/Security.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QPushButton>

namespace {

using namespace editortest;

class ChartWindowEdit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        SetSystemColours(PinnedColours());
        SetSlotArray(&m_slots);
        // The application's own editors, as the terminal registers them.
        SetChartEditors(&AppChartEditors());
        m_area.resize(900, 600);
        m_area.show();
        m_frame = OpenChartWindow(m_area, QStringLiteral("Chart1"));
        m_view = m_frame->View();
    }

    void TearDown() override
    {
        // Comes before the delete, since the flag has to be on the frame when its destructor runs.
        m_frame->SetNoSave(true);
        delete m_frame;
        SetChartEditors(nullptr);
        SetSlotArray(nullptr);
        SetSystemColours(SystemColours());
    }

    CChartPage& Page() { return *m_view->Chart().GetCurrentPage(); }

    // The command clicked in the chart's menu that holds it.
    void Trigger(int id)
    {
        // The menu name is worked out at the moment of the click, because for the pane command it
        // depends on the chart's current mode.
        ChooseInChartMenu(*m_view, MenuOf(id), id);
    }
    QString MenuOf(int id) const
    {
        switch (id) {
        case kCmdChartPane: return m_view->Chart().m_nPaneMode == 1 ? QStringLiteral("InfoOnly") : QStringLiteral("Info");
        case kCmdEditGraph: return QStringLiteral("Item");
        case kCmdEditIndicator: return QStringLiteral("Indicator");
        default: return QStringLiteral("Pane");
        }
    }

    // Declared before the MDI area, so it is destroyed after it; the trades and securities outlive
    // the widgets.
    LiveSlots m_slots{3};
    QMdiArea m_area;
    CChartFrame* m_frame = nullptr;
    CChartView2* m_view = nullptr;
};

TEST_F(ChartWindowEdit, TheGraphAndIndicatorEditorsChangeTheLiveChart)
{
    CLSecurity* sber = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("SBER"), 2, 1);
    m_view->AddSecurityToChart(1, *sber);
    // Two trades a minute from 10:00 to 11:29, at seconds 5 and 40, make the 90 bars asserted
    // below. Minute 80, for example, trades at 25000 + 160 - 0 = 25160 and then at 25160 + 60 - 80
    // = 25140.
    for (int minute = 0; minute < 90; ++minute) {
        const int price = 25000 + (minute * 37) % 400 - (minute % 5) * 30;
        m_slots.AddTrade(1, sber, LocalTime(2026, 12, 11, 10 + minute / 60, minute % 60, 5), price, 10);
        m_slots.AddTrade(1, sber, LocalTime(2026, 12, 11, 10 + minute / 60, minute % 60, 40), price + 60 - (minute % 3) * 40, 5);
    }
    Trigger(kCmdChartPane);
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    // Delivers what is posted to the view at once; no event loop runs between the notice and the
    // assertions.
    QCoreApplication::sendPostedEvents(m_view);
    ASSERT_EQ(Page().m_graphs.size(), 1u);
    CGraph& graph = *Page().m_graphs[0];
    ASSERT_EQ(graph.m_bars.size(), 90u);
    CGraphIndicator prototype;
    prototype.m_params.Periods1 = 10;
    Page().AddIndicatorFromPrototype(prototype, QString());
    ASSERT_EQ(graph.m_indicators.size(), 1u);
    EXPECT_EQ(graph.m_nGraphType, 0);
    ASSERT_EQ(graph.m_indicators[0]->m_output[0].size(), 90u);
    // Bar 80 has 81 bars up to and including it, enough for both the 10 and the 50 period average,
    // so the two values can be compared.
    const double shortAverage = graph.m_indicators[0]->m_output[0][80];
    m_view->Chart().repaint();
    Snap(m_frame, QStringLiteral("chart_before_edit"));

    // Queued before the command, because a modal editor holds the call until it closes; the
    // handler does its work inside Trigger.
    WhenModal<CGraphCollectionEditor>([](CGraphCollectionEditor* editor) {
        SelectMembers(*editor, {0});
        editor->Grid()->SetFocusedRow(-1, editor->RowItemId(15));
        // The choice at index 2 is the value that m_nGraphType is expected to hold afterwards.
        editor->Grid()->OnEditorSelection(2);   // "Graph Type": Line
        Snap(editor, QStringLiteral("chart_graph_editor"));
        ClickControl(Ctl<QPushButton>(editor, 1));
    });
    Trigger(kCmdEditGraph);
    EXPECT_EQ(graph.m_nGraphType, 2);
    // The same object must still be there: the editor changes the graph in place, and the
    // reference taken earlier stays valid.
    EXPECT_EQ(Page().m_graphs[0].get(), &graph);

    WhenModal<CIndicatorCollectionEditor>([](CIndicatorCollectionEditor* editor) {
        SelectMembers(*editor, {0});
        TypeInto(editor->Grid(), editor->RowItemId(15), QStringLiteral("50"));   // "Periods"
        Snap(editor, QStringLiteral("chart_indicator_editor"));
        ClickControl(Ctl<QPushButton>(editor, 1));
    });
    // The command edits the indicators of a graph with one picked.
    graph.m_indicators[0]->m_bSelected = 1;
    Trigger(kCmdEditIndicator);
    // Looked up again after the command, so the checks hold whether or not the editor replaced the
    // indicator object.
    CGraphIndicator& ma = *graph.m_indicators[0];
    EXPECT_EQ(ma.m_params.Periods1, 50);
    // Recomputed over the longer period.
    ASSERT_EQ(ma.m_output[0].size(), 90u);
    EXPECT_NE(ma.m_output[0][80], shortAverage);
    m_view->Chart().repaint();
    Snap(m_frame, QStringLiteral("chart_after_edit"));
}

TEST_F(ChartWindowEdit, AddIndicatorAddsThePickedPrototypesWithTheParametersChosen)
{
    CLSecurity* sber = m_slots.AddSecurity(1, QStringLiteral("TQBR"), QStringLiteral("SBER"), 2, 1);
    m_view->AddSecurityToChart(1, *sber);
    for (int minute = 0; minute < 60; ++minute)
        m_slots.AddTrade(1, sber, LocalTime(2026, 12, 11, 10, minute, 5), 25000 + (minute * 53) % 300, 10);
    Trigger(kCmdChartPane);
    m_frame->NotifyChart(ChartNotice::LiveData, 1);
    QCoreApplication::sendPostedEvents(m_view);
    ASSERT_EQ(Page().m_graphs.size(), 1u);
    CGraph& graph = *Page().m_graphs[0];
    ASSERT_EQ(graph.m_bars.size(), 60u);
    ASSERT_TRUE(graph.m_indicators.empty());

    IndicatorPrototypes().Build();
    const auto& prototypes = IndicatorPrototypes().List();
    ASSERT_GE(prototypes.size(), 2u);
    // Copied before the dialog opens, because the chooser writes its edits back to the prototypes.
    const int firstPeriods = prototypes[0]->m_params.Periods1;
    // If the period were 33 already, the later checks would pass without anything having been
    // typed.
    ASSERT_NE(prototypes[1]->m_params.Periods1, 33);
    WhenModal<CIndicatorCollectionEditor>([&prototypes](CIndicatorCollectionEditor* chooser) {
        // The list is ordered by the names it shows: the prototypes' rows.
        int rows[2] = {-1, -1};
        // Rows follow the names, not the prototype order, so each prototype's row is found by its
        // kind; -1 marks one not found.
        for (int row = 0; row < chooser->MemberList()->GetItemCount(); ++row)
            for (int i = 0; i < 2; ++i)
                if (chooser->Copy(size_t(row))->m_nKind == prototypes[size_t(i)]->m_nKind)
                    rows[i] = row;
        ASSERT_GE(rows[0], 0);
        ASSERT_GE(rows[1], 0);
        // The second one's period, then both picked.
        const QSize designed = chooser->size();
        chooser->resize(designed.width(), 1000);
        // Only the second row is selected while typing, so the first prototype keeps its own
        // period.
        SelectMembers(*chooser, {rows[1]});
        EXPECT_TRUE(TypeIntoGridValue(chooser->Grid(), chooser->RowItemId(15), QStringLiteral("33")));   // "Periods"
        chooser->resize(designed);
        SelectMembers(*chooser, {rows[0], rows[1]});
        // Called directly, so the test does not wait for the timer to act on the new selection.
        chooser->OnTimer();
        Snap(chooser, QStringLiteral("chart_indicator_chooser"));
        ClickControl(Ctl<QPushButton>(chooser, 1));
    });
    Trigger(kCmdAddIndicator);
    ASSERT_EQ(graph.m_indicators.size(), 2u);
    // Prototype 0 is expected first, whichever of the two rows stands higher in the list.
    const CGraphIndicator& first = *graph.m_indicators[0];
    const CGraphIndicator& second = *graph.m_indicators[1];
    EXPECT_EQ(first.m_nKind, prototypes[0]->m_nKind);
    EXPECT_EQ(first.m_params.Periods1, firstPeriods);
    EXPECT_EQ(second.m_nKind, prototypes[1]->m_nKind);
    EXPECT_EQ(second.m_params.Periods1, 33);
    EXPECT_TRUE(second.m_strCaption.isEmpty());
    // The prototype keeps the period for the next time.
    EXPECT_EQ(prototypes[1]->m_params.Periods1, 33);
    // The prototype list is shared beyond this test and now holds the typed 33, so it is emptied,
    // but only after the last read through the reference to it.
    IndicatorPrototypes().Clear();
}

} // namespace
