// The graph editor's property rows over the copies selected in its member
// list: common and undefined values, edits written into every selected
// copy, the "Indicators" row of one copy, the automatic history depth and
// the rows' display formats.
#include "support/EditorTest.h"
#include "tests/charts/support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"

#include "charteditors/GraphCollection.h"
#include "charteditors/GraphRows.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "orders/SelectSecCode.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>

namespace {

using namespace editortest;
using namespace graphrows;

// The text a row's value cell shows.
class GridText : public CPropertyGrid {
public:
    static QString Of(CPropertyGrid* grid, int id)
    {
        const CPropertyGridItem* item = grid->FindItem(id);
        // The grid's own formatting, reached through a member pointer.
        QString (CPropertyGrid::*text)(const CPropertyGridItem&, int) const = &GridText::GetDisplayText;
        return item ? (grid->*text)(*item, 1000) : QStringLiteral("<none>");
    }
};

class GraphRows : public ChartTest {
protected:
    static void SetUpTestSuite() { EnsureChartApplication(); }

    void SetUp() override
    {
        ChartTest::SetUp();
        // Three securities but only two graphs: m_keys[2], LKOH, is left over as a ticker that
        // tests can type or add while no graph on the page uses it.
        for (const char* code : {"GAZP", "SBER", "LKOH"})
            m_keys << m_slots.AddSecurity(QStringLiteral("TQBR"), QString::fromLatin1(code), QString::fromLatin1(code), 2, 1);
        m_chart.m_pages.push_back(std::make_unique<CChartPage>(&m_chart, 1, QString(), QString()));
        m_chart.m_nCurrentPage = 0;
        for (int i = 0; i < 2; ++i)
            Page()->NewGraph(1, m_keys[i], i, m_keys[i], QString());
        // The filling order is empty, set the owner, then add one copy per graph. Copy i therefore
        // stands for graph i of the page, which the tests rely on when they compare the two.
        m_editor.FreeItems();
        m_editor.SetOwner(&m_chart, 1, 0);
        for (const auto& graph : Page()->m_graphs)
            m_editor.AddItem(*graph);
    }

    // An editor still on screen is rejected while the chart and the base fixture's state exist. A
    // test that stops at a failed ASSERT also gets here with its window open.
    void TearDown() override
    {
        if (m_editor.isVisible())
            m_editor.reject();
        ChartTest::TearDown();
    }

    CChartPage* Page() const { return m_chart.m_pages.front().get(); }
    CPropertyGrid* Grid() const { return m_editor.Grid(); }

    // Opens the editor with these list rows selected and the grid built for them.
    void Open(std::initializer_list<int> rows)
    {
        m_editor.InitDialog();
        m_editor.show();
        Select(rows);
    }

    void Select(std::initializer_list<int> rows) { SelectMembers(m_editor, rows); }

    void Type(int row, const QString& text) { TypeInto(Grid(), m_editor.RowItemId(row), text); }

    QString Shown(int row) const { return GridText::Of(Grid(), m_editor.RowItemId(row)); }
    // Only for rows the grid holds, since the found item is used unchecked. The indicators row has
    // no id with no copy or two copies selected, so the loop over all rows leaves it out.
    bool Undefined(int row) const { return Grid()->FindItem(m_editor.RowItemId(row))->m_bUndefined; }

    QStringList m_keys;
    CChart m_chart;
    CGraphCollectionEditor m_editor;
};

TEST(GraphRowTable, HoldsThirtyThreeRowsInThreeSections)
{
    int perSection[kSectionCount] = {};
    for (const RowDef& row : kRows)
        ++perSection[row.section];
    EXPECT_EQ(perSection[0], 11);
    EXPECT_EQ(perSection[1], 15);
    EXPECT_EQ(perSection[2], 7);
    EXPECT_EQ(RowCaption(kIndicatorsRow), QStringLiteral("Indicators"));
    EXPECT_EQ(RowCaption(23), QStringLiteral("Saturation"));
    EXPECT_EQ(RowCaption(kHistoryDepthRow), QStringLiteral("History Depth"));
    EXPECT_EQ(GraphTypeName(5), QStringLiteral("Road"));
    EXPECT_EQ(GraphTypeName(6), QString());
    EXPECT_EQ(PriceFieldName(4), QStringLiteral("Median = (High + Low)/2"));
    EXPECT_EQ(PriceFieldName(-1), QString());
}

TEST_F(GraphRows, DifferentTickersShowUndefinedAndATypedTickerGoesIntoBoth)
{
    Open({0, 1});
    EXPECT_TRUE(Undefined(3));
    EXPECT_FALSE(Undefined(15));   // both are candlesticks
    EXPECT_EQ(m_editor.IndicatorsItemId(), -1);
    Snap(&m_editor, QStringLiteral("graph_editor"));
    // The text is the board TQBR followed directly by the code LKOH; the edit has to resolve it to
    // the key of that security before storing it in the copies.
    Type(3, QStringLiteral("TQBRLKOH"));
    EXPECT_EQ(m_editor.Copy(0)->m_strKey, m_keys[2]);
    EXPECT_EQ(m_editor.Copy(1)->m_strKey, m_keys[2]);
    // Only the copies: the page changes on Apply.
    EXPECT_EQ(Page()->m_graphs[0]->m_strKey, m_keys[0]);
}

TEST_F(GraphRows, NoSelectionLeavesEveryRowUndefinedAndTheGridReadOnly)
{
    Open({});
    for (int row = 0; row < kRowCount; ++row) {
        if (row == kIndicatorsRow)
            continue;
        ASSERT_GE(m_editor.RowItemId(row), 0) << row;
        EXPECT_TRUE(Undefined(row)) << row;
    }
    EXPECT_EQ(m_editor.IndicatorsItemId(), -1);
    EXPECT_FALSE(Grid()->IsEditable());
}

TEST_F(GraphRows, OneCopyShowsTheLiveGraphsIndicatorCount)
{
    CGraphIndicator prototype;
    // Added after SetUp made the copies, so the 2 shown below can only be read from the page's
    // graph; the copy's own list stays empty.
    Page()->m_graphs[1]->AddIndicatorCopy(prototype, QStringLiteral("MA"));
    Page()->m_graphs[1]->AddIndicatorCopy(prototype, QStringLiteral("MA"));
    // A copy added in the editor and not applied yet.
    std::vector<CSecurity> chosen(1);
    chosen[0].slot = 1;
    chosen[0].board = QStringLiteral("TQBR");
    chosen[0].code = QStringLiteral("LKOH");
    m_editor.AddSecurities(chosen);
    Open({1});
    ASSERT_GE(m_editor.IndicatorsItemId(), 0);
    EXPECT_EQ(m_editor.IndicatorsItem().Text(), QStringLiteral("(Collection[2])"));
    EXPECT_EQ(m_editor.IndicatorsItem().LiveGraph(), Page()->m_graphs[1].get());
    // The copies hold no indicators of their own.
    EXPECT_TRUE(m_editor.Copy(1)->m_indicators.empty());

    // Row 2 is the LKOH copy from AddSecurities. No graph on the page stands behind it yet, so the
    // count is 0, the live graph is null and the edit dialog declines with false.
    Select({2});
    ASSERT_GE(m_editor.IndicatorsItemId(), 0);
    EXPECT_EQ(m_editor.IndicatorsItem().Text(), QStringLiteral("(Collection[0])"));
    EXPECT_EQ(m_editor.IndicatorsItem().LiveGraph(), nullptr);
    EXPECT_FALSE(m_editor.IndicatorsItem().OnEditDialog());
}

TEST_F(GraphRows, AClearedHistoryDepthIsThePagesAutomaticDepth)
{
    // Two depths cover the plural and the singular text. The second pass starts with copies
    // holding 3 from the first, so the empty text must really put them back to -1.
    for (int pageDepth : {5, 1}) {
        Page()->m_nHistoryDepth = pageDepth;
        Open({0, 1});
        Type(kHistoryDepthRow, QString());
        // -1 is what a copy stores for the automatic depth; the number in the shown text comes
        // from the page, so 5 gives "<Automatic: 5 days>".
        EXPECT_EQ(m_editor.Copy(0)->m_nHistoryDepth, -1);
        EXPECT_EQ(m_editor.Copy(1)->m_nHistoryDepth, -1);
        Select({0, 1});
        EXPECT_EQ(Shown(kHistoryDepthRow), pageDepth == 1 ? QStringLiteral("<Automatic: 1 day>")
                                                           : QStringLiteral("<Automatic: 5 days>"));
        Type(kHistoryDepthRow, QStringLiteral("3"));
        EXPECT_EQ(m_editor.Copy(1)->m_nHistoryDepth, 3);
        EXPECT_EQ(Shown(kHistoryDepthRow), QStringLiteral("3 days"));
    }
}

TEST_F(GraphRows, RowsShowTheirFormats)
{
    // Set before Open, which builds the grid from the copies. The stored numbers stay plain and
    // the row adds the form: 10 shows as "10%", 0.01 as "X 0.01".
    m_editor.Copy(0)->m_dYMin = 10;
    m_editor.Copy(0)->m_dHistoryPriceScaling = 0.01;
    m_editor.Copy(0)->m_nContrast = 80;
    m_editor.Copy(0)->m_nLastValueField = 5;
    Open({0});
    EXPECT_EQ(Shown(11), QStringLiteral("10%"));
    EXPECT_EQ(Shown(31), QStringLiteral("X 0.01"));
    EXPECT_EQ(Shown(22), QStringLiteral("80%"));
    EXPECT_EQ(Shown(15), QStringLiteral("Candlesticks"));
    EXPECT_EQ(Shown(25), QStringLiteral("Typical = (High + Low + Close)/3"));
    EXPECT_EQ(Shown(0), QStringLiteral("1"));
    EXPECT_FALSE(Grid()->FindItem(m_editor.RowItemId(0))->m_bEditable);
    EXPECT_FALSE(Grid()->FindItem(m_editor.RowItemId(2))->m_bEditable);
    Snap(&m_editor, QStringLiteral("graph_editor_one"));
}

TEST_F(GraphRows, EditsReachOnlyTheSelectedCopies)
{
    Open({1});
    Type(20, QStringLiteral("4"));          // "Pen Width"
    Type(4, QStringLiteral("Mine"));        // "Caption"
    // The list choice applies to the focused row, so the focus has to be set first. Index 2 is
    // then stored as the graph type of copy 1 alone.
    Grid()->SetFocusedRow(-1, m_editor.RowItemId(15));
    Grid()->OnEditorSelection(2);           // "Graph Type": Line
    EXPECT_EQ(m_editor.Copy(1)->m_nPenWidth, 4);
    EXPECT_EQ(m_editor.Copy(1)->m_strCaption, QStringLiteral("Mine"));
    EXPECT_EQ(m_editor.Copy(1)->m_nGraphType, 2);
    EXPECT_EQ(m_editor.Copy(0)->m_nPenWidth, 1);
    EXPECT_EQ(m_editor.Copy(0)->m_nGraphType, 0);
}

TEST_F(GraphRows, TheEditorOutlivesTheWindowThatOpenedIt)
{
    auto* owner = new QWidget;
    owner->show();
    // Arranged before DoModal, which does not return until the dialog is closed. Rejecting gives 2
    // and accepting, further down, gives 1.
    WhenModal<CGraphCollectionEditor>([](CGraphCollectionEditor* editor) { editor->reject(); });
    EXPECT_EQ(m_editor.DoModal(owner), 2);
    delete owner;
    // Qt deletes a widget's children with it, and m_editor is a member of the fixture. It must
    // have no parent left by the time the owner is deleted, or it would be destroyed twice.
    EXPECT_EQ(m_editor.parentWidget(), nullptr);
    // Filled and opened again after its first owner is gone.
    m_editor.FreeItems();
    m_editor.SetOwner(&m_chart, 1, 0);
    for (const auto& graph : Page()->m_graphs)
        m_editor.AddItem(*graph);
    WhenModal<CGraphCollectionEditor>([](CGraphCollectionEditor* editor) { editor->accept(); });
    EXPECT_EQ(m_editor.DoModal(nullptr), 1);
    EXPECT_EQ(m_editor.TargetPage(), Page());
}

} // namespace
