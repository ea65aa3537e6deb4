// Overlays of a plot: trend-line polynomials and the indicators that take
// series slots for their lines and marker slots for their levels.
#include "support/PlotTest.h"

#include <memory>
#include <vector>

namespace {

// Checks the arithmetic of trend-line polynomials and the way indicators borrow slots from a plot.
// An indicator takes series slots through AddLine and marker slots of its pane through AddLevel;
// the slots themselves stay part of the CPlot, so pointers to them outlive the indicator. The
// tests set fields directly, use the slots up or release them, and read the fields back. The
// release test also draws the plot at its end, since a pane that still listed the indicator would
// be followed while painting.
class PlotOverlaysTest : public PlotTest {};

struct PolyCase {
    int order;
    std::vector<double> coefficients;
    double x;
    double value, slope;
};

TEST_F(PlotOverlaysTest, TrendPolynomialsAndTheirSlopes)
{
    // Worked by hand: order 2 with 1, 0, 2 at x = 3 gives 1 + 2 * 9 = 19 and the slope 2 * 2 * 3 =
    // 12. Order 0 uses the 4 and ignores the 9, and a negative order sums no term. Eight ones at x
    // = 1 give 8 and the slope 1 + 2 + ... + 7 = 28.
    const PolyCase cases[] = {
        {1, {2, 3}, 10, 32, 3},
        {2, {1, 0, 2}, 3, 19, 12},
        {0, {4, 9}, 5, 4, 0},
        {-1, {4}, 5, 0, 0},
        // Eight coefficients exist: an order above 7 reads no further.
        {9, {1, 1, 1, 1, 1, 1, 1, 1}, 1, 8, 28},
    };
    for (const PolyCase& c : cases) {
        CPlotTrendline t;
        t.m_nOrder = c.order;
        for (size_t i = 0; i < c.coefficients.size(); ++i)
            t.m_coef[i] = c.coefficients[i];
        EXPECT_DOUBLE_EQ(t.Evaluate(c.x), c.value) << c.order;
        EXPECT_DOUBLE_EQ(t.Slope(c.x), c.slope) << c.order;
    }
}

TEST_F(PlotOverlaysTest, LinesTakeFreeSlotsAfterTheMainSeriesUntilNoneIsLeft)
{
    CPlot plot;
    CPlotIndicator indicator(&plot);
    indicator.m_nPane = 2;
    // Both are set before the slot is taken: AddLine sets up how the line is drawn but must leave
    // selection and bar count alone, which the end of the checks confirms.
    plot.m_series[1].m_bSelected = true;
    plot.m_series[1].m_nBarCount = 3;   // left as it was
    std::vector<CPlotSeries*> taken;
    while (CPlotSeries* s = indicator.AddLine(RGB(1, 2, 3), 2, 3))
        taken.push_back(s);
    ASSERT_EQ(taken.size(), 31u);   // the 32nd line is refused
    EXPECT_EQ(taken[0]->m_nIndex, 1);
    EXPECT_EQ(taken[30]->m_nIndex, 31);
    EXPECT_FALSE(plot.m_series[0].m_bInUse);
    // A slot freed in between is the next one taken.
    taken[5]->m_bInUse = false;
    EXPECT_EQ(indicator.AddLine(0, 0, 1), taken[5]);
    EXPECT_EQ(indicator.AddLine(0, 0, 1), nullptr);
    const CPlotSeries& s = *taken[0];
    EXPECT_TRUE(s.m_bVisible);
    EXPECT_EQ(s.m_nPane, 2);
    EXPECT_EQ(s.m_nBarStyle, 0);
    EXPECT_EQ(s.m_crLine, RGB(1, 2, 3));
    EXPECT_EQ(s.m_crUp, kAutomaticColour);
    EXPECT_EQ(s.m_nPenStyle, 2);
    EXPECT_EQ(s.m_nPenWidth, 3);
    EXPECT_TRUE(s.m_bSelected);
    EXPECT_EQ(s.m_nBarCount, 3);

    // GetLine takes a position in the indicator's own list, FindLine the index of a series:
    // taken[5] sits in series 6. IndexOfLine turns a series index into a position, so 7 gives 6,
    // while series 0 belongs to no indicator and gives -1.
    EXPECT_EQ(indicator.GetLine(29), taken[29]);
    EXPECT_EQ(indicator.GetLine(32), nullptr);
    EXPECT_EQ(indicator.GetLine(-1), nullptr);
    EXPECT_EQ(indicator.FindLine(6), taken[5]);
    EXPECT_EQ(indicator.FindLine(0), nullptr);
    EXPECT_EQ(indicator.IndexOfLine(7), 6);
    EXPECT_EQ(indicator.IndexOfLine(0), -1);
}

TEST_F(PlotOverlaysTest, LevelsNeverTakeMarkerZero)
{
    CPlot plot;
    CPlotIndicator outside(&plot);
    EXPECT_EQ(outside.AddLevel(1, 0, 0, 1), nullptr);   // no pane yet

    CPlotIndicator indicator(&plot);
    indicator.m_nPane = 1;
    CPlotMarker* first = indicator.AddLevel(70, RGB(9, 9, 9), 2, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nIndex, 1);
    EXPECT_TRUE(first->m_bInUse);
    EXPECT_FALSE(first->m_bUserMarker);
    EXPECT_FLOAT_EQ(first->m_fValue, 70);
    // Markers 2 to 15 follow the first level, fifteen in all. The next request is refused although
    // marker 0 is still free.
    for (int i = 2; i < 16; ++i)
        ASSERT_NE(indicator.AddLevel(float(i), 0, 0, 1), nullptr);
    EXPECT_FALSE(plot.m_panes[1].m_markers[0].m_bInUse);
    EXPECT_EQ(indicator.AddLevel(99, 0, 0, 1), nullptr);
}

TEST_F(PlotOverlaysTest, ReleasingAnIndicatorFreesItsSlotsAndLeavesItsPane)
{
    CPlot plot;
    auto indicator = std::make_unique<CPlotIndicator>(&plot);
    indicator->m_nPane = 0;
    CPlotSeries* line = indicator->AddLine(0, 0, 1);
    line->m_strName = QStringLiteral("MA");
    for (int i = 0; i < 2000; ++i)
        line->AddValue(i, 1, 1);
    line->AddToBars(line->m_points[0]);
    CPlotMarker* level = indicator->AddLevel(30, 0, 0, 1);
    plot.m_panes[0].m_indicators.append(indicator.get());
    // The indicator's own pane is 0, but pane 3 lists it too: releasing it has to search the other
    // panes as well.
    plot.m_panes[3].m_indicators.append(indicator.get());

    indicator->SetVisible(false);
    EXPECT_FALSE(line->m_bVisible);
    EXPECT_FALSE(level->m_bVisible);
    indicator->ResetLines();
    EXPECT_EQ(line->m_nEnd, 0);
    EXPECT_EQ(line->m_nBarCount, 0);
    EXPECT_EQ(line->m_points.Allocated(), 2048);   // reset keeps the storage

    indicator.reset();
    // Line and level point into the plot, so they can still be read here. Unlike a reset, a
    // release gives the storage back and returns the marker to its user state.
    EXPECT_FALSE(line->m_bInUse);
    EXPECT_TRUE(line->m_strName.isEmpty());
    EXPECT_EQ(line->m_points.Allocated(), 0);
    EXPECT_EQ(line->m_bars.Allocated(), 0);
    EXPECT_FALSE(level->m_bInUse);
    EXPECT_TRUE(level->m_bUserMarker);
    // No pane lists it any more, so drawing the plot touches nothing freed.
    EXPECT_TRUE(plot.m_panes[0].m_indicators.isEmpty());
    EXPECT_TRUE(plot.m_panes[3].m_indicators.isEmpty());
    Render(plot, QSize(300, 200));
}

TEST_F(PlotOverlaysTest, LineColoursAreCopiedFromTheFirstThreeLines)
{
    CPlot plot;
    CPlotIndicator indicator(&plot);
    // The arguments are colour, pen style and pen width, in that order.
    indicator.AddLine(RGB(10, 0, 0), 1, 2);
    indicator.AddLine(RGB(20, 0, 0), 3, 4);
    indicator.TakeLineColors();
    EXPECT_EQ(indicator.m_crLines[0], RGB(10, 0, 0));
    EXPECT_EQ(indicator.m_nLineStyles[1], 3);
    EXPECT_EQ(indicator.m_nLineWidths[1], 4);
    EXPECT_EQ(indicator.m_crLines[2], RGB(0, 0, 255));   // no third line: the default stays
}

TEST_F(PlotOverlaysTest, DefaultsOfTheBoxesOfAPane)
{
    CPlotPane pane;
    EXPECT_EQ(pane.m_legend.m_rect, Edges(6, 4, 24, 14));
    EXPECT_FALSE(pane.m_legend.m_bRight);
    EXPECT_FALSE(pane.m_legend.m_bBorder);
    EXPECT_EQ(pane.m_buttons.m_rect, Edges(5, 4, 28, 11));
    EXPECT_TRUE(pane.m_buttons.m_bRight);
    EXPECT_TRUE(pane.m_buttons.m_bBorder);
    EXPECT_TRUE(pane.m_buttons.m_bVisibility);
    EXPECT_EQ(pane.m_legend.m_crBorder, PinnedColours().grayText);
    EXPECT_EQ(pane.m_crGrid, PinnedColours().buttonFace);
    EXPECT_EQ(pane.m_markers[7].m_nIndex, 7);
    EXPECT_EQ(pane.m_markers[7].m_crColor, PinnedColours().windowText);
}

} // namespace
