// Chart items and graphs: display texts, the period table, binding a graph
// to a security of its slot, indicator numbering and removal, and what a
// copy carries over.
#include "support/ChartTest.h"
#include "tests/core/support/QStringPrinter.h"

#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Exercises CGraph, CGraphIndicator and CChartPage as plain data: a test fills public fields,
// calls a method and compares the fields or the returned value, with no layout or drawing
// involved. Most tests run a table of cases and build a fresh graph for each, so no case inherits
// another's state. AddIndicator fills a graph's indicator list and Captions reads it back in
// order. The state shared within a test is the fixture's m_slots, which must hold a security
// before ResetDataForSecurity can find it by the graph's slot and key.
class ChartItems : public ChartTest {};

// The graph owns the new indicator; the returned pointer is only borrowed and ends with the
// indicator. The id is stored as given, without asking NextIndicatorId, so tests can use zero,
// negative or unordered ids.
CGraphIndicator* AddIndicator(CGraph& graph, int id, const QString& caption, bool selected = false)
{
    auto indicator = std::make_unique<CGraphIndicator>(&graph, id);
    indicator->m_strCaption = caption;
    indicator->m_bSelected = selected ? 1 : 0;
    graph.m_indicators.push_back(std::move(indicator));
    return graph.m_indicators.back().get();
}

QStringList Captions(const CGraph& graph)
{
    QStringList captions;
    for (const auto& indicator : graph.m_indicators)
        captions << indicator->m_strCaption;
    return captions;
}

TEST_F(ChartItems, TextsFallBackFromCaptionToNameToKeyOrPageNumber)
{
    struct Case {
        const char* caption;
        const char* name;
        const char* graphText;
        const char* pageText;
    };
    // Each row feeds the same caption and name to a graph and to a page. The graph trims before it
    // decides and in what it returns, the page does neither: " Gazprom " gives "Gazprom" from the
    // graph but keeps its spaces on the page.
    const Case cases[] = {
        {"   ", "", "TQBRGAZP", "   "},          // a blank caption is no caption to a graph, but is to a page
        {"", "", "TQBRGAZP", "Page 3"},
        {"", " Gazprom ", "Gazprom", " Gazprom "},
        {" Mine ", "Gazprom", "Mine", " Mine "},
    };
    for (const Case& c : cases) {
        CGraph graph;
        graph.m_strKey = QStringLiteral("TQBRGAZP");
        graph.m_strCaption = QString::fromLatin1(c.caption);
        graph.m_strName = QString::fromLatin1(c.name);
        EXPECT_EQ(graph.GetText(), QString::fromLatin1(c.graphText)) << c.caption << "|" << c.name;
        EXPECT_EQ(graph.GetDisplayName(), graph.GetText());

        // The page takes the name before the caption, the reverse of the table's columns. Both are
        // QString, so swapping them would still compile.
        CChartPage page(nullptr, 3, QString::fromLatin1(c.name), QString::fromLatin1(c.caption));
        EXPECT_EQ(page.GetText(), QString::fromLatin1(c.pageText)) << c.caption << "|" << c.name;
    }
}

TEST_F(ChartItems, PeriodTableMapsBothWaysAndOutsideValuesFallBack)
{
    // A period's index is its position in both arrays. They hold eleven entries and the loop runs
    // to kPeriodCount, so a period added to the table needs an entry in each, or the loop reads
    // past their ends.
    const int seconds[] = {60, 300, 600, 900, 1200, 1800, 3600, 86400, 604800, 2592000, 31536000};
    const char* names[] = {"1 min", "5 min", "10 min", "15 min", "20 min", "30 min",
                           "Hour", "Day", "Week", "Month", "Year"};
    for (int i = 0; i < kPeriodCount; ++i) {
        EXPECT_EQ(PeriodIndexToSeconds(i), seconds[i]);
        EXPECT_EQ(PeriodSecondsToIndex(seconds[i]), i);
        EXPECT_EQ(PeriodIndexToName(i), QString::fromLatin1(names[i]));
    }
    // 120 seconds is not in the table, so it maps to 11, one past the last valid index 10. Turning
    // that 11 back gives 60 seconds, not 120: the round trip holds for table values only.
    EXPECT_EQ(PeriodSecondsToIndex(120), 11);
    EXPECT_EQ(PeriodSecondsToIndex(0), 11);
    EXPECT_EQ(PeriodIndexToSeconds(11), 60);
    EXPECT_EQ(PeriodIndexToSeconds(-1), 60);
    // An index outside the table has no name, although the same index still yields a usable number
    // of seconds.
    EXPECT_EQ(PeriodIndexToName(11), QString());
    EXPECT_EQ(PeriodIndexToName(-1), QString());
}

TEST_F(ChartItems, DefaultsOfAGraph)
{
    const CGraph graph(7);
    EXPECT_EQ(graph.m_nId, 7);
    EXPECT_EQ(graph.m_nSlot, -1);
    EXPECT_EQ(graph.m_nInterval, 60);
    EXPECT_EQ(graph.m_dPriceStep, 1.0);
    EXPECT_EQ(graph.m_dYMax, 100.0);
    EXPECT_EQ(graph.m_nLastValueField, 3);
    EXPECT_EQ(graph.m_crUp, kAutomaticColour);
    EXPECT_EQ(graph.m_nLoaderSocket, -1);
    EXPECT_EQ(graph.m_bSelected, 1) << "a new graph is not dimmed";
    EXPECT_EQ(graph.m_bVisible, 1);
    EXPECT_EQ(graph.m_bShowInNavigator, 1);
    EXPECT_FALSE(graph.m_msSource.m_bSet);
    EXPECT_EQ(graph.m_pens[0].style(), Qt::NoPen) << "no drawing object before the colours are made";
}

TEST_F(ChartItems, BindingToASecurityTakesDecimalsStepAndNameFromTheSlot)
{
    struct Case {
        int decimals;
        int minStep;
        double step;
    };
    // The price step is the minimal step divided by ten to the power of the decimals: 5 / 100 =
    // 0.05, 5 / 1 = 5, 25 / 10000 = 0.0025.
    const Case cases[] = {{2, 5, 0.05}, {0, 5, 5.0}, {4, 25, 0.0025}};
    for (const Case& c : cases) {
        // The codes become S2, S0 and S4, which keeps the securities apart while m_slots collects
        // them over the loop. The underscore in the name is there to come back as a space.
        const QString key = m_slots.AddSecurity(QStringLiteral("TQBR"), QStringLiteral("S%1").arg(c.decimals),
                                                QStringLiteral("Big_Co"), c.decimals, c.minStep);
        CGraph graph(1);
        // The slot has to be set before binding, because the key is looked up in the graph's own
        // slot.
        graph.m_nSlot = 1;
        // Everything the binding must clear is first given a value it should not keep; otherwise
        // the checks below could pass without any reset. m_bRecentre runs the other way: it is set
        // to 0 and must return to 1.
        graph.m_bars.push_back(CBar());
        graph.m_orders.push_back(COrder());
        graph.m_trades.push_back(CTrade());
        graph.m_nFirstBarTime = 600;
        graph.m_nOrderStamp = 9;
        graph.m_scale.AddTick(10, 5);
        graph.m_dTrackedMid = 12.5;
        graph.m_bRecentre = 0;
        graph.m_bMetaStockLoaded = 1;
        graph.ResetDataForSecurity(key, 300, 1);

        EXPECT_EQ(graph.m_strKey, key);
        EXPECT_EQ(graph.m_nInterval, 300);
        EXPECT_EQ(graph.m_nPeriodIndex, 1);
        EXPECT_EQ(graph.m_nDecimals, c.decimals);
        EXPECT_DOUBLE_EQ(graph.m_dPriceStep, c.step);
        EXPECT_EQ(graph.m_strName, QStringLiteral("Big Co"));
        EXPECT_TRUE(graph.m_bars.empty() && graph.m_orders.empty() && graph.m_trades.empty());
        EXPECT_EQ(graph.m_nFirstBarTime, 0);
        EXPECT_EQ(graph.m_nOrderStamp, 0);
        EXPECT_EQ(graph.m_scale.m_dPriceMax, 0);
        EXPECT_EQ(graph.m_dTrackedMid, 0);
        EXPECT_EQ(graph.m_bRecentre, 1);
        EXPECT_EQ(graph.m_bMetaStockLoaded, 0);
        EXPECT_NE(graph.m_pens[0].style(), Qt::NoPen) << "the colours are made again";
    }
}

TEST_F(ChartItems, BindingWithoutSlotOrRowKeepsWhatTheGraphKnew)
{
    m_slots.AddSecurity(QStringLiteral("TQBR"), QStringLiteral("GAZP"), QStringLiteral("Gazprom"), 2, 1);
    for (int slot : {-1, 0, 5, 1}) {
        CGraph graph;
        graph.m_nSlot = slot;
        // These values differ from GAZP's 2 decimals, step of 0.01 and name, so taking the wrong
        // row in slot 1 would show as clearly as a reset.
        graph.m_nDecimals = 3;
        graph.m_dPriceStep = 0.5;
        graph.m_strName = QStringLiteral("kept");
        // Slot 1 exists but has no such key; the others are no slot at all.
        graph.ResetDataForSecurity(QStringLiteral("TQBRNONE"), 60, 0);
        EXPECT_EQ(graph.m_nDecimals, 3) << slot;
        EXPECT_EQ(graph.m_dPriceStep, 0.5) << slot;
        EXPECT_EQ(graph.m_strName, QStringLiteral("kept")) << slot;
    }
}

TEST_F(ChartItems, ResettingDataKeepsThePeriodAndCandlesButNotTheAppliedMark)
{
    CGraph graph;
    graph.m_nInterval = 900;
    graph.m_nPeriodIndex = 3;
    graph.m_candles.push_back(CANDLE());
    graph.m_bHistoryApplied = 1;
    graph.m_bars.push_back(CBar());
    graph.m_scale.AddTick(5, 1);
    graph.m_scale.m_bOrderRange = 1;
    graph.m_scale.m_dOrderMax = 7;
    // The applied mark has to fall together with the bars: the candles remain, but a mark left at
    // 1 would stand beside an empty bar list.
    graph.ResetData();
    EXPECT_EQ(graph.m_nInterval, 900);
    EXPECT_EQ(graph.m_nPeriodIndex, 3);
    EXPECT_EQ(graph.m_candles.size(), 1u);
    EXPECT_EQ(graph.m_bHistoryApplied, 0);
    EXPECT_TRUE(graph.m_bars.empty());
    EXPECT_EQ(graph.m_scale.m_dPriceMin, 0);
    EXPECT_EQ(graph.m_scale.m_dOrderMax, 7) << "own-order ranges are not running extremes";

    graph.m_nDaysLoaded = 4;
    graph.m_nLoadedDepth = 5;
    // ResetData has just cleared this mark, so it is set again; without that the check could not
    // tell whether ClearHistory clears it.
    graph.m_bHistoryApplied = 1;
    graph.ClearHistory();
    EXPECT_TRUE(graph.m_candles.empty());
    // The three fields add up to 10 before the call, and one comparison covers them all as long as
    // none goes negative.
    EXPECT_EQ(graph.m_nDaysLoaded + graph.m_nLoadedDepth + graph.m_bHistoryApplied, 0);

    graph.m_nMaxBookQuantity = 9;
    graph.m_values = {1.0};
    graph.m_times = {2};
    graph.ClearPriceBuffers();
    EXPECT_EQ(graph.m_nMaxBookQuantity, 0);
    EXPECT_TRUE(graph.m_values.empty() && graph.m_times.empty());
}

TEST_F(ChartItems, NextIndicatorIdIsOneAboveTheLargest)
{
    struct Case {
        std::initializer_list<int> ids;
        int next;
    };
    // The search for the largest id starts from 0, so an empty list, {0} and {-4} all give 1, and
    // -4 does not lead to -3. {7, 3} gives 8, not 4: the largest id counts, not the last.
    const Case cases[] = {{{}, 1}, {{3, 7}, 8}, {{7, 3}, 8}, {{-4}, 1}, {{0}, 1}};
    for (const Case& c : cases) {
        CGraph graph;
        for (int id : c.ids)
            AddIndicator(graph, id, QString());
        EXPECT_EQ(graph.NextIndicatorId(), c.next);
    }
}

TEST_F(ChartItems, DeletingSelectedIndicatorsKeepsTheOthersInOrder)
{
    struct Case {
        const char* selected;   // one letter per indicator A, B, C, D: 'x' selected
        QStringList left;
    };
    // The row ".xx." has neighbours selected: a loop that erased B and then stepped on would skip
    // C, which has moved into B's place.
    const Case cases[] = {
        {"x.x.", {"B", "D"}},
        {"....", {"A", "B", "C", "D"}},
        {"xxxx", {}},
        {".xx.", {"A", "D"}},
    };
    for (const Case& c : cases) {
        CGraph graph;
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            AddIndicator(graph, i + 1, QString::fromLatin1(names[i]), c.selected[i] == 'x');
        graph.DeleteSelectedIndicators();
        EXPECT_EQ(Captions(graph), c.left) << c.selected;
    }
}

TEST_F(ChartItems, CurrentIndicatorOutsideTheListCountsAsTheFirst)
{
    CGraph graph;
    EXPECT_EQ(graph.GetCurrentIndicator(), nullptr);
    CGraphIndicator* first = AddIndicator(graph, 1, QStringLiteral("A"));
    AddIndicator(graph, 2, QStringLiteral("B"));
    // Only positions 0 and 1 exist. GetCurrentIndicator does not just return the first indicator
    // for the 5, it also writes 0 back, so reading the current indicator can change the graph.
    graph.m_nCurrentIndicator = 5;
    EXPECT_EQ(graph.GetCurrentIndicator(), first);
    EXPECT_EQ(graph.m_nCurrentIndicator, 0);
    // GetIndicator takes a position, not an id: an indicator with id 2 exists, yet position 2 is
    // past the end. Unlike the current indicator, a bad position gives null instead of the first.
    EXPECT_EQ(graph.GetIndicator(2), nullptr);
    EXPECT_EQ(graph.GetIndicator(-1), nullptr);
}

TEST_F(ChartItems, CopyTakesTheSettingsButKeepsTheTargetsPeriodDataAndPageLook)
{
    // Declared before both graphs so that it outlives them, since each ends up holding a plain
    // pointer to it.
    CChartPage page(nullptr, 1, QString(), QString());
    CGraph source(4);
    source.m_nSlot = 1;
    source.m_strKey = QStringLiteral("TQBRSBER");
    source.m_strName = QStringLiteral("Sber");
    source.m_strCaption = QStringLiteral("Mine");
    source.m_strGroup = QStringLiteral("A");
    source.m_bSelected = 0;
    source.m_bFocused = 1;
    source.m_bMarked = 1;
    source.m_bVisible = 0;
    source.m_pPage = &page;
    source.m_crUp = 0x0000FF;
    source.m_crDown = 0x00FF00;
    source.m_nPenWidth = 3;
    source.m_nGraphType = 2;
    source.m_dYMin = 5;
    source.m_nHistoryDepth = -1;
    source.m_strHistoryServer = QStringLiteral("hist:4003");
    source.m_msSource.m_strFolder = QStringLiteral("/data/ms");
    source.m_msSource.m_bSet = 1;
    source.m_dTopShift = 2.5;
    source.m_bRecentre = 0;
    source.m_nInterval = 3600;
    source.m_nPeriodIndex = 6;
    source.m_bars.push_back(CBar());
    source.m_candles.push_back(CANDLE());
    source.m_nNonSelectedContrast = 60;
    source.m_nDimmingMode = 0;
    source.m_crBackground = 0x101010;
    AddIndicator(source, 1, QStringLiteral("MA"));

    CGraph target(9);
    // The target's period differs from the source's 3600 and from a new graph's 60, so both
    // copying it and resetting it would be noticed.
    target.m_nInterval = 300;
    target.m_nPeriodIndex = 1;
    target.CopyFrom(source);

    // The id is copied as well, 9 becoming 4, so source and copy cannot be told apart by id
    // afterwards.
    EXPECT_EQ(target.m_nId, 4);
    EXPECT_EQ(target.m_nSlot, 1);
    EXPECT_EQ(target.m_strKey, source.m_strKey);
    EXPECT_EQ(target.m_strCaption, source.m_strCaption);
    EXPECT_EQ(target.m_strGroup, source.m_strGroup);
    EXPECT_EQ(target.m_bSelected, 0);
    EXPECT_EQ(target.m_bFocused, 1);
    EXPECT_EQ(target.m_bMarked, 1);
    EXPECT_EQ(target.m_bVisible, 0);
    // The page pointer comes over unchanged: after CopyFrom the target refers to the source's
    // page.
    EXPECT_EQ(target.m_pPage, &page);
    EXPECT_EQ(target.m_crDown, 0x00FF00u);
    EXPECT_EQ(target.m_nPenWidth, 3);
    EXPECT_EQ(target.m_nGraphType, 2);
    EXPECT_EQ(target.m_dYMin, 5);
    EXPECT_EQ(target.m_nHistoryDepth, -1);
    EXPECT_EQ(target.m_strHistoryServer, source.m_strHistoryServer);
    EXPECT_EQ(target.m_msSource, source.m_msSource);
    EXPECT_EQ(target.m_dTopShift, 2.5);
    EXPECT_EQ(target.m_bRecentre, 0);

    EXPECT_EQ(target.m_nInterval, 300) << "the period is the target's page's";
    EXPECT_EQ(target.m_nPeriodIndex, 1);
    EXPECT_TRUE(target.m_bars.empty());
    EXPECT_TRUE(target.m_candles.empty());
    // The indicator stays with the source, which owns it and whose address it was constructed
    // with.
    EXPECT_TRUE(target.m_indicators.empty());
    // These are the values the target was constructed with, not the source's 60, 0 and 0x101010.
    EXPECT_EQ(target.m_nNonSelectedContrast, 25);
    EXPECT_EQ(target.m_nDimmingMode, 2);
    EXPECT_EQ(target.m_crBackground, kAutomaticColour);
}

TEST_F(ChartItems, EditorsSeeSelectionFocusAndMarkThroughTheCollectionItem)
{
    CGraph graph(3);
    // The setters are called through the interface and the results read from the graph's own
    // fields, which shows that both work on the same state. Selection is switched off because a
    // new graph starts selected, so setting it to true would prove nothing.
    ICollectionItem& item = graph;
    item.SetEditorSelected(false);
    item.SetPreselected(true);
    item.SetCheckMarked(true);
    EXPECT_EQ(graph.m_bSelected, 0);
    EXPECT_EQ(graph.m_bFocused, 1);
    EXPECT_EQ(graph.m_bMarked, 1);
    EXPECT_EQ(item.GetItemId(), 3);
}

} // namespace
