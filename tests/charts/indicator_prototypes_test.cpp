// Indicators on graphs and pages: the application's prototypes built at
// start-up, copies of them added to graphs and pages, their recalculation
// by the page, and the range a page draws them in.
#include "support/ChartTest.h"
#include "support/IndicatorTest.h"

#include "app/AppMessageBox.h"
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "charts/IndicatorPrototypes.h"
#include "charts/IndicatorTables.h"
#include "platform/DataFolder.h"

#include <QTemporaryDir>

#include <set>

namespace {

// Gives each test a freshly built prototype list and a page of its own. The list is reached
// through a global accessor and outlives the test, so it is built before and cleared after each
// one.
class IndicatorPrototypesTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        IndicatorPrototypes().Build();
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, the reverse of the order in SetUp, so no
        // prototype is left for the next test.
        IndicatorPrototypes().Clear();
        ChartTest::TearDown();
    }
    // Finds a prototype by a linear search over the list. If the kind is missing the test is
    // marked as failed, but the first prototype is still returned because a reference must refer
    // to something; this needs a list that is not empty.
    const CGraphIndicator& Prototype(IndicatorKind kind)
    {
        for (const auto& p : IndicatorPrototypes().List())
            if (p->m_nKind == kind)
                return *p;
        ADD_FAILURE() << "no prototype of kind " << kind;
        return *IndicatorPrototypes().List().front();
    }
    CGraph& AddGraph(const std::vector<CBar>& bars = {})
    {
        // The id is the number of graphs before the insertion plus 1, so ids start at 1. The page
        // holds each graph by its own pointer, so references returned earlier stay valid when more
        // graphs are added.
        m_page.m_graphs.push_back(std::make_unique<CGraph>(int(m_page.m_graphs.size()) + 1));
        CGraph& graph = *m_page.m_graphs.back();
        graph.m_pPage = &m_page;
        graph.m_bars = bars;
        return graph;
    }

    CChartPage m_page{nullptr, 1, QString(), QString()};
};

TEST_F(IndicatorPrototypesTest, OnePrototypePerKindInTableOrderTitledByItsRow)
{
    const auto& list = IndicatorPrototypes().List();
    ASSERT_EQ(list.size(), 41u);
    const CGraphIndicator tables;
    size_t next = 0;
    for (int row = 0; row < kIndicatorTableRows; ++row) {
        const INDPREF& pref = tables.m_prefs[size_t(row)];
        // A row counts only if its id survives the way to a kind and back. An id that maps to the
        // kind of another row comes back as that other id, and the row is skipped.
        if (IndicatorKindToId(IndicatorIdToKind(pref.IndID)) != pref.IndID)
            continue;   // Price, VOL, WAD, W%R and IKH compute nothing of their own
        ASSERT_LT(next, list.size());
        const CGraphIndicator& p = *list[next++];
        SCOPED_TRACE(QString::fromUtf16(pref.Abbreviation).toStdString());
        // The id is the row in the table, not the place in the list, so the ids have gaps where
        // rows were skipped.
        EXPECT_EQ(p.m_nId, row);
        EXPECT_EQ(p.m_params.IndID, pref.IndID);
        EXPECT_EQ(p.m_pref.IndID, pref.IndID);
        EXPECT_EQ(IndicatorKindToId(p.m_nKind), pref.IndID);
        EXPECT_EQ(p.m_strName, QString::fromUtf16(pref.Abbreviation));
        EXPECT_EQ(p.GetText(), QString::fromUtf16(pref.FullName));
        EXPECT_EQ(p.m_pParent, &IndicatorPrototypes().TemplateGraph());
    }
    // Equal only if the walk used up the whole list, so a prototype without a row of its own would
    // be noticed.
    EXPECT_EQ(next, list.size());
    std::set<IndicatorKind> kinds;
    for (const auto& p : list)
        kinds.insert(p->m_nKind);
    EXPECT_EQ(kinds.size(), 41u) << "every kind once";
    for (const auto& p : list)
        EXPECT_NE(p->GetText(), QStringLiteral("Ichimoku Kinko Hyo")) << "no moving average under another name";

    // Building again replaces the list.
    IndicatorPrototypes().Build();
    // Appending instead of replacing would give 82.
    EXPECT_EQ(IndicatorPrototypes().List().size(), 41u);
}

TEST_F(IndicatorPrototypesTest, ACopyTakesTheSourcesKindParametersAndLookWithTheNextId)
{
    CGraph& graph = AddGraph();
    CGraphIndicator source;
    // The kind is set first, so that the values changed after it are the ones the copies must
    // carry. The caption and the id of 40 are set to show that these two are not carried over.
    source.SetKind(IK_STOCH);
    source.m_params.Periods1 = 9;
    source.m_crUp = 0x123456;
    source.m_nPenWidth = 3;
    source.m_strCaption = QStringLiteral("the source's");
    source.m_nId = 40;
    CGraphIndicator* first = graph.AddIndicatorCopy(source, QString());
    CGraphIndicator* second = graph.AddIndicatorCopy(source, QStringLiteral("Mine"));
    ASSERT_EQ(graph.m_indicators.size(), 2u);
    EXPECT_EQ(first->m_nId, 1);
    EXPECT_EQ(second->m_nId, 2) << "the same source twice: two ids";
    for (const CGraphIndicator* copy : {first, second}) {
        EXPECT_EQ(copy->m_pParent, &graph);
        EXPECT_EQ(copy->m_nKind, IK_STOCH);
        EXPECT_EQ(copy->m_params.Periods1, 9);
        EXPECT_EQ(copy->m_pref.IndID, IND_STOCH);
        EXPECT_EQ(copy->m_crUp, 0x123456u);
        EXPECT_EQ(copy->m_nPenWidth, 3);
        EXPECT_EQ(copy->m_bIsIndicator, 1);
    }
    EXPECT_EQ(first->GetText(), QStringLiteral("STOCH (C, 9, 3, 3, S)")) << "an empty caption: the title";
    // The title is built from the copy's own parameters: the 9 is the changed Periods1, not the
    // default.
    EXPECT_EQ(second->GetText(), QStringLiteral("Mine"));
}

TEST_F(IndicatorPrototypesTest, AddingFromAPrototypeGoesToTheCurrentGraphAndRecalculates)
{
    // No graphs: nothing.
    m_page.AddIndicatorFromPrototype(Prototype(IK_RSI), QString());
    EXPECT_TRUE(m_page.m_graphs.empty());

    CGraph& first = AddGraph(FixtureBars());
    CGraph& second = AddGraph(FlatBars({1, 2, 3}));
    first.m_crUp = 0x0000FF;
    // The index counts from 0, so this selects the second graph, whose three bars explain the
    // three values expected below.
    m_page.m_nCurrentGraph = 1;
    m_page.AddIndicatorFromPrototype(Prototype(IK_RSI), QString());
    ASSERT_EQ(second.m_indicators.size(), 1u);
    EXPECT_EQ(second.m_indicators[0]->m_output[0].size(), 3u) << "recalculated";
    EXPECT_TRUE(second.m_indicators[0]->m_bRangeValid);

    // An index outside the graphs means the first graph.
    m_page.m_nCurrentGraph = 7;
    m_page.AddIndicatorFromPrototype(Prototype(IK_BB), QStringLiteral("Bands"));
    // The page also corrects its stored index and does not just fall back for this one call.
    EXPECT_EQ(m_page.m_nCurrentGraph, 0);
    ASSERT_EQ(first.m_indicators.size(), 1u);
    const CGraphIndicator& bands = *first.m_indicators[0];
    EXPECT_EQ(bands.GetText(), QStringLiteral("Bands"));
    EXPECT_EQ(bands.m_output[2].size(), FixtureBars().size());
    // The styles were remade: the parent's colour, faded while the
    // indicator is not selected.
    EXPECT_EQ(bands.m_crEffective[0], ChartBlendColor(kAutomaticColour, 0x0000FF, 25, 100));
    EXPECT_EQ(second.m_indicators.size(), 1u);
}

TEST_F(IndicatorPrototypesTest, ThePageRecalculatesEveryActiveIndicatorOfEveryGraph)
{
    CGraph& first = AddGraph(FlatBars({1, 2, 3}));
    CGraph& second = AddGraph(FlatBars({4, 5}));
    CGraphIndicator* a = first.AddIndicatorCopy(Prototype(IK_MA), QString());
    CGraphIndicator* b = second.AddIndicatorCopy(Prototype(IK_MOM), QString());
    CGraphIndicator* idle = second.AddIndicatorCopy(Prototype(IK_OBV), QString());
    // Recalculation skips an inactive indicator, so its output stays as empty as the copy left it.
    idle->m_bActive = 0;
    m_page.RecalculateIndicators();
    EXPECT_EQ(a->m_output[0].size(), 3u);
    EXPECT_EQ(b->m_output[0].size(), 2u);
    EXPECT_TRUE(idle->m_output[0].empty());
}

TEST_F(IndicatorPrototypesTest, APageDrawsAnIndicatorInItsOutputsOrItsParentsRange)
{
    CGraph& graph = AddGraph(FlatBars({10, 30, 20}));
    // The ticks set the extremes of the parent's own scale to 10 and 30, which is the range
    // expected for the moving average.
    graph.m_scale.AddTick(10, 1);
    graph.m_scale.AddTick(30, 1);
    CGraphIndicator* mom = graph.AddIndicatorCopy(Prototype(IK_MOM), QString());
    CGraphIndicator* ma = graph.AddIndicatorCopy(Prototype(IK_MA), QString());
    mom->m_params.Periods1 = 1;
    m_page.RecalculateIndicators();
    double minimum = 0, maximum = 0;
    m_page.GetGraphRange(mom, minimum, maximum);
    // With a period of 1 the closes 10, 30, 20 give 100 for the first bar, then 300, then 100 * 20
    // / 30, about 66.67.
    EXPECT_DOUBLE_EQ(minimum, 20 * 100.0 / 30);
    EXPECT_DOUBLE_EQ(maximum, 300.0);
    m_page.GetGraphRange(ma, minimum, maximum);
    EXPECT_EQ(minimum, 10.0) << "on the price scale: the parent's extremes";
    EXPECT_EQ(maximum, 30.0);
    // The page's margins widen either.
    m_page.m_dYMax = 110;
    m_page.GetGraphRange(mom, minimum, maximum);
    EXPECT_DOUBLE_EQ(maximum, 300.0 + (300.0 - 20 * 100.0 / 30) / 10);
}

TEST(IndicatorStartUp, TheApplicationBuildsThePrototypesAsItStarts)
{
    EnsureChartApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldData = qgetenv(kDataDirEnv);
    qputenv(kDataDirEnv, dir.filePath(QStringLiteral("data")).toUtf8());
    // Answers every message box at once with 1, so that none waits for a user.
    SetAppBoxHandler([](QWidget*, const AppBox&) { return 1; });
    // Emptied first, so that the 41 prototypes found below can only come from InitInstance.
    IndicatorPrototypes().Clear();
    {
        AppStartOptions options;
        options.profilePath = dir.filePath(QStringLiteral("config/Vormlink.ini"));
        options.programName = QStringLiteral("indicatortest");
        options.screen = QRect(0, 0, 1200, 900);
        options.libraryFolders = QStringList{dir.filePath(QStringLiteral("program"))};
        CVormlinkApp app(options);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(IndicatorPrototypes().List().size(), 41u);
        if (app.MainFrame())
            app.MainFrame()->DisconnectAll();
        // The application must be gone before the handler and the environment are put back, which
        // is why it lives in an inner block.
        app.ExitInstance();
    }
    IndicatorPrototypes().Clear();
    SetAppBoxHandler({});
    if (oldData.isEmpty())
        qunsetenv(kDataDirEnv);
    else
        qputenv(kDataDirEnv, oldData);
}

} // namespace
