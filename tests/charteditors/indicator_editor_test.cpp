// The indicator editor over a live graph's indicators: a new kind's name
// and parameters, what Apply recomputes, several kinds at once, a reset that
// reaches the live indicators at once, reordering and removal; and the
// chooser of "Add Indicator..." over prototypes.
#include "support/EditorTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/charts/support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/IndicatorCollection.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "charts/IndicatorTables.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPushButton>

namespace {

using namespace editortest;
using namespace indicatorrows;

// Looks the row up by IndID, not by position, so the table's order does not matter. A kind without
// a row gives default-constructed parameters.
INDPARAMS BuiltInParams(IndicatorKind kind)
{
    const INDPARAMS* rows = BuiltInIndicatorDefaults();
    for (int i = 0; i < kIndicatorTableRows; ++i)
        if (rows[i].IndID == IndicatorKindToId(kind))
            return rows[i];
    return INDPARAMS();
}

class IndicatorEditor : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        const QString key = m_slots.AddSecurity(QStringLiteral("TQBR"), QStringLiteral("SBER"), QStringLiteral("SBER"), 2, 1);
        m_chart.m_pages.push_back(std::make_unique<CChartPage>(&m_chart, 1, QString(), QString()));
        m_chart.m_nCurrentPage = 0;
        m_graph = Page()->NewGraph(1, key, 0, key, QString());
        // Forty bars 60 apart whose close runs from 100 to 106 and starts over every seven bars:
        // bar 8 starts at 480 and has close 101, high 102 and low 100.
        for (int i = 0; i < 40; ++i) {
            CBar bar;
            bar.m_nStart = 60 * i;
            bar.m_dOpen = bar.m_dClose = 100 + i % 7;
            bar.m_dHigh = bar.m_dClose + 1;
            bar.m_dLow = bar.m_dClose - 1;
            bar.m_dVolume = 10;
            m_graph->m_bars.push_back(bar);
        }
        CGraphIndicator prototype;
        for (int i = 0; i < 3; ++i)
            m_graph->AddIndicatorCopy(prototype, QString());
        // The first two indicators keep the default kind, Moving Average; the third becomes BB, so
        // rows 1 and 2 form a mixed selection. UpdateName comes after SetKind so that the name
        // matches the new kind.
        m_graph->m_indicators[2]->SetKind(IK_BB);
        m_graph->m_indicators[2]->UpdateName();
    }

    void TearDown() override
    {
        if (m_editor.isVisible())
            m_editor.reject();
        ChartTest::TearDown();
    }

    CChartPage* Page() const { return m_chart.m_pages.front().get(); }
    // Indexes the graph's current order, so after an applied reorder the same number gives another
    // object. Tests keep the address when they need to follow one indicator.
    CGraphIndicator& Live(int i) const { return *m_graph->m_indicators[size_t(i)]; }
    CPropertyGrid* Grid() const { return m_editor.Grid(); }

    void Open(std::initializer_list<int> rows)
    {
        // The copies are taken here and not in SetUp, so a test can alter the live indicators
        // first. The old items and the current index are dropped before the new owner and copies
        // are set.
        m_editor.FreeItems();
        m_editor.SetCurrentIndex(-1);
        m_editor.SetOwner(&m_chart, m_graph, 1);
        for (const auto& indicator : m_graph->m_indicators)
            m_editor.AddItem(*indicator);
        m_editor.InitDialog();
        m_editor.show();
        Select(rows);
    }

    void Select(std::initializer_list<int> rows) { SelectMembers(m_editor, rows); }

    void Type(int row, const QString& text) { TypeInto(Grid(), m_editor.RowItemId(row), text); }

    void Choose(int row, int index)
    {
        Grid()->SetFocusedRow(-1, m_editor.RowItemId(row));
        Grid()->OnEditorSelection(index);
    }

    void Click(int id) { ClickControl(Ctl<QPushButton>(&m_editor, id)); }

    CChart m_chart;
    CGraph* m_graph = nullptr;
    CIndicatorCollectionEditor m_editor;
};

TEST(IndicatorKinds, ListTheFortyOneKindTexts)
{
    int count = 0;
    // Counts up to the first empty name, so 41 also proves that kinds 0 to 40 have no gap.
    while (!IndicatorKindName(count).isEmpty())
        ++count;
    EXPECT_EQ(count, 41);
    EXPECT_EQ(IndicatorKindName(31), QStringLiteral("Rate Of Change"));
    EXPECT_EQ(IndicatorKindName(40), QStringLiteral("Volatility Profit Indicator"));
    EXPECT_EQ(IndicatorKindName(IK_MA), QStringLiteral("Moving Average"));
    EXPECT_EQ(IndicatorPriceFieldName(6), QStringLiteral("Volume"));
    EXPECT_EQ(AverageMethodName(6), QStringLiteral("Weighted"));
    EXPECT_EQ(AverageMethodName(7), QString());
    EXPECT_EQ(RowCaption(22), QStringLiteral("Volume In Trades"));
    for (int kind = 0; kind < 41; ++kind)
        EXPECT_GE(IndicatorKindToId(kind), 0) << kind;
}

TEST_F(IndicatorEditor, ANewKindBringsItsNameAndDefaultsBeforeApply)
{
    Open({0});
    EXPECT_EQ(m_editor.Copy(0)->m_strName, QStringLiteral("MA"));
    Choose(kTypeRow, IK_BB);
    const CGraphIndicator& copy = *m_editor.Copy(0);
    EXPECT_EQ(copy.m_nKind, IK_BB);
    EXPECT_EQ(copy.m_strName, QStringLiteral("BB"));
    // Compared with the built-in table, so the choice must bring the new kind's numbers along with
    // its id and not keep those of the moving average.
    EXPECT_EQ(copy.m_params.IndID, BuiltInParams(IK_BB).IndID);
    EXPECT_EQ(copy.m_params.Deviations, BuiltInParams(IK_BB).Deviations);
    EXPECT_EQ(copy.m_params.Periods1, BuiltInParams(IK_BB).Periods1);
    EXPECT_TRUE(m_editor.RecomputeMark());
    // The grid was rebuilt for the new kind; the live indicator waits for Apply.
    int shown = -1;
    Grid()->GetItemInt(m_editor.RowItemId(15), shown);
    EXPECT_EQ(shown, BuiltInParams(IK_BB).Periods1);
    EXPECT_EQ(Live(0).m_nKind, IK_MA);
    Snap(&m_editor, QStringLiteral("indicator_editor"));
}

TEST_F(IndicatorEditor, ParameterChangesRecomputeButColoursOnlyRepaint)
{
    // An emptied output buffer serves as the probe: if Apply recomputes, it is filled to one value
    // per bar, 40 here; if it only repaints, it stays empty.
    for (CGraphIndicator* live : {&Live(0), &Live(1)})
        live->m_output[0].clear();
    Open({0});
    Type(15, QStringLiteral("7"));     // "Periods"
    Type(13, QStringLiteral("3"));     // "Pen Width"
    Click(CCollectionEditor::IDC_APPLY);
    EXPECT_EQ(Live(0).m_params.Periods1, 7);
    EXPECT_EQ(Live(0).m_nPenWidth, 3);
    EXPECT_EQ(Live(0).m_output[0].size(), m_graph->m_bars.size());
    EXPECT_FALSE(m_editor.RecomputeMark());

    // Emptied again because the first Apply filled it. Only a colour changes this time, so both
    // buffers must still be empty afterwards, for the edited indicator and its neighbour.
    Live(0).m_output[0].clear();
    Live(1).m_output[0].clear();
    Select({1});
    Grid()->SendPropertyChanged(m_editor.RowItemId(10), 0x0000FF);   // "Color 1"
    Click(CCollectionEditor::IDC_APPLY);
    // A COLORREF holds red in its lowest byte, so 0x0000FF is pure red.
    EXPECT_EQ(Live(1).m_crUp, COLORREF(0x0000FF));
    EXPECT_TRUE(Live(0).m_output[0].empty());
    EXPECT_TRUE(Live(1).m_output[0].empty());
}

TEST_F(IndicatorEditor, TwoKindsShowTheTypeUndefinedAndAChoiceSetsBoth)
{
    // Rows 1 and 2 are MA and BB, which have no common type to show. After the choice both hold
    // 31, so the row is defined again, and row 0 outside the selection keeps its kind.
    Open({1, 2});
    EXPECT_TRUE(Grid()->FindItem(m_editor.RowItemId(kTypeRow))->m_bUndefined);
    Choose(kTypeRow, 31);   // "Rate Of Change"
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(m_editor.Copy(i)->m_nKind, 31);
        EXPECT_EQ(m_editor.Copy(i)->m_params.IndID, IndicatorKindToId(31));
        EXPECT_EQ(m_editor.Copy(i)->m_params.Periods1, BuiltInParams(31).Periods1);
    }
    EXPECT_FALSE(Grid()->FindItem(m_editor.RowItemId(kTypeRow))->m_bUndefined);
    EXPECT_EQ(m_editor.Copy(0)->m_nKind, IK_MA);
}

TEST_F(IndicatorEditor, AResetReachesTheLiveIndicatorsEvenWhenCancelled)
{
    // Changed before Open, so the copies carry 99 and 4 as well. Reset has to overwrite the live
    // values itself: the reject that follows applies nothing and does not undo it.
    Live(2).m_params.Periods1 = 99;
    Live(2).m_nPenWidth = 4;
    Open({2});
    Click(CCollectionEditor::IDC_RESET);
    m_editor.reject();
    EXPECT_EQ(Live(2).m_nKind, IK_BB);
    EXPECT_EQ(Live(2).m_params.Periods1, BuiltInParams(IK_BB).Periods1);
    EXPECT_EQ(Live(2).m_nPenWidth, 1);
    EXPECT_EQ(Live(2).m_strName, QStringLiteral("BB"));
}

TEST_F(IndicatorEditor, DownReordersAndRemoveDeletesAtApply)
{
    // The addresses are kept to show that Apply moves the existing indicators instead of making
    // new ones: one step down turns the order first, second, BB into second, first, BB.
    CGraphIndicator* first = &Live(0);
    CGraphIndicator* second = &Live(1);
    Open({0});
    Click(CCollectionEditor::IDC_DN);
    Click(CCollectionEditor::IDC_APPLY);
    ASSERT_EQ(m_graph->m_indicators.size(), 3u);
    EXPECT_EQ(&Live(0), second);
    EXPECT_EQ(&Live(1), first);

    Select({2});
    Click(CCollectionEditor::IDC_REMOVE);
    EXPECT_EQ(m_graph->m_indicators.size(), 3u);   // until Apply
    Click(CCollectionEditor::IDC_APPLY);
    ASSERT_EQ(m_graph->m_indicators.size(), 2u);
    EXPECT_EQ(&Live(0), second);
    EXPECT_EQ(&Live(1), first);
}

TEST_F(IndicatorEditor, TheChooserAddsThePickedPrototypesWithTheirNewParameters)
{
    // Declared ahead of the prototypes, which are constructed with its address, so it is destroyed
    // after them.
    CGraph templateGraph;
    std::vector<std::unique_ptr<CGraphIndicator>> prototypes;
    for (IndicatorKind kind : {IndicatorKind(IK_MA), IndicatorKind(IK_BB), IndicatorKind(31)}) {
        // The size is read before the push, so the prototypes are numbered 1, 2 and 3.
        prototypes.push_back(std::make_unique<CGraphIndicator>(&templateGraph, int(prototypes.size()) + 1));
        prototypes.back()->SetKind(kind);
        prototypes.back()->UpdateName();
    }
    const size_t before = m_graph->m_indicators.size();
    {
        CIndicatorCollectionEditor chooser(true);
        chooser.SetOwner(&m_chart, nullptr, 1);
        for (const auto& p : prototypes)
            chooser.AddItem(*p);
        chooser.InitDialog();
        chooser.show();
        CListCtrlEx* list = chooser.MemberList();
        // The row is selected in the model directly, and FillProperties is then called to build
        // the property rows for it.
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        chooser.FillProperties();
        // Room for every row, so that each value can be clicked.
        const QSize designed = chooser.size();
        chooser.resize(designed.width(), 1000);
        QCoreApplication::processEvents();
        // The prototypes' kinds and texts stay; their parameters are the user's.
        for (int row : {kCaptionRow, kGroupRow, kTypeRow}) {
            EXPECT_EQ(ClickGridValue(chooser.Grid(), chooser.RowItemId(row)), nullptr) << row;
            EXPECT_FALSE(chooser.Grid()->FindItem(chooser.RowItemId(row))->m_bEditable) << row;
        }
        ASSERT_TRUE(TypeIntoGridValue(chooser.Grid(), chooser.RowItemId(15), QStringLiteral("50")));   // "Periods"
        EXPECT_EQ(chooser.Copy(2)->m_params.Periods1, 50);
        chooser.resize(designed);
        // Select without Clear adds row 0 to row 2, which is already selected. The marks may
        // arrive only when events are processed, hence the wait.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The chooser marks the copies of the selected rows.
        ASSERT_TRUE(WaitFor([&] { return chooser.Copy(0)->m_bSelected && chooser.Copy(2)->m_bSelected; }));
        EXPECT_FALSE(chooser.Copy(1)->m_bSelected);
        // In the chooser this click must leave the list at its three prototypes.
        ClickControl(Ctl<QPushButton>(&chooser, CCollectionEditor::IDC_ADD_NEW));
        EXPECT_EQ(chooser.m_items.size(), 3u);
        Snap(&chooser, QStringLiteral("indicator_chooser"));
        ClickControl(Ctl<QPushButton>(&chooser, 1));
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        EXPECT_FALSE(chooser.IsCheckMode());
        // What the chart window does with the chosen prototypes.
        for (const auto& p : prototypes)
            if (p->m_bSelected)
                Page()->AddIndicatorFromPrototype(*p, QString());
    }
    // Starting from three indicators, the two marked prototypes are appended in list order, at
    // positions 3 and 4; BB was not marked and is passed over.
    ASSERT_EQ(m_graph->m_indicators.size(), before + 2);
    EXPECT_EQ(m_graph->m_indicators[before]->m_nKind, IK_MA);
    EXPECT_EQ(m_graph->m_indicators[before + 1]->m_nKind, 31);
    EXPECT_EQ(m_graph->m_indicators[before + 1]->m_params.Periods1, 50);
    // The prototype keeps the period for the next time.
    EXPECT_EQ(prototypes[2]->m_params.Periods1, 50);
    EXPECT_EQ(prototypes[1]->m_params.Periods1, BuiltInParams(IK_BB).Periods1);
}

} // namespace
