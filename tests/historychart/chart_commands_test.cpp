// The history chart view's commands: their enabling and marks as a table of
// view states, the style and tool commands pressed in turn, the periods the
// data offer, the time axis of a maximised pane, and the tool bars of both
// kinds of window with their renders.
#include "support/ChartFixture.h"

#include "charts/IndicatorRecords.h"
#include "controls/CommandIds.h"
#include "controls/ToolBarEx.h"
#include "tests/support/RealInput.h"

#include <QAction>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace {

using namespace chartfix;

// Each test gets its own store, folder and window from the fixture, so a test may write straight
// into the view and plot without putting anything back for the next one. The commands are asked
// and run through the view's command table by number, without a menu or tool bar in between.
class ChartCommands : public CChartFixture {
protected:
    // The base's SetUp comes first because the steps after it use the store and the application it
    // prepares. A failed ASSERT here leaves SetUp early, and GoogleTest then skips the test body,
    // so the bodies may use m_view without checking it for null.
    void SetUp() override
    {
        CChartFixture::SetUp();
        // Set before Start and before the window opens, so that both already find the option on.
        m_store.m_bNewChartSettings = true;
        ASSERT_TRUE(Start());
        m_frame = OpenMetaStock(m_folder.Path(), WriteDailySecurity(m_folder, 60));
        ASSERT_NE(m_frame, nullptr);
        m_view = m_frame->View();
    }
    // Asks for the state afresh at each call, so a test that has just written a field of the view
    // sees its effect without any refresh.
    CmdState State(int id) const { return m_view->Commands().State(id); }
    // The result tells whether the command ran; the tests below expect false from a command that
    // is greyed.
    bool Run(int id) { return m_view->Commands().Execute(id); }

    Folder m_folder;
    CHistoryChartFrame* m_frame = nullptr;
    CChartView* m_view = nullptr;
};

// Works through the table on one view, without a reset between the rows: each row writes just the
// fields its command is expected to depend on, and the rest stay as the rows before left them. A
// row added in the middle can therefore change what a later row starts from.
TEST_F(ChartCommands, UpdateRulesFollowTheViewsState)
{
    // The last field has three values: -1 expects the command to carry no mark at all, 0 a mark
    // that is off and 1 a mark that is on.
    struct Case {
        const char* what;
        std::function<void(CChartView&)> set;
        int id;
        bool enabled;
        int checked;   // -1: no mark set
    };
    // A smaller zoom code is a closer zoom, and the codes end at -2 and 9. So 37011 is greyed at
    // -2 and enabled at -1, and 37012 is greyed at 9 and enabled at 8. The row for 37004 shows
    // that a command can be greyed and marked at once.
    const std::vector<Case> cases = {
        {"zoom in at the finest zoom", [](CChartView& v) { v.m_nScaleX = -2; v.m_plot.m_bAutoScaleX = false; }, 37011,
         false, -1},
        {"zoom in one step coarser", [](CChartView& v) { v.m_nScaleX = -1; v.m_plot.m_bAutoScaleX = false; }, 37011,
         true, -1},
        {"zoom in with auto X-scale", [](CChartView& v) { v.m_nScaleX = 3; v.m_plot.m_bAutoScaleX = true; }, 37011,
         false, -1},
        {"zoom out at the coarsest zoom", [](CChartView& v) { v.m_nScaleX = 9; v.m_plot.m_bAutoScaleX = false; },
         37012, false, -1},
        {"zoom out below it", [](CChartView& v) { v.m_nScaleX = 8; v.m_plot.m_bAutoScaleX = false; }, 37012, true, -1},
        {"auto Y without a pane", [](CChartView& v) { v.m_nCurrentPane = -1; }, 37010, false, 0},
        {"auto Y of the price pane",
         [](CChartView& v) {
             // The row before left no current pane, so the pane is chosen again here along with
             // the flag the mark is read from.
             v.m_nCurrentPane = 0;
             v.m_plot.m_panes[0].m_bAutoScaleY = true;
         },
         37010, true, 1},
        {"grid without a pane", [](CChartView& v) { v.m_nCurrentPane = -1; }, 37032, false, -1},
        {"delete the price pane", [](CChartView& v) { v.m_nCurrentPane = 0; }, 37148, false, -1},
        {"delete another pane", [](CChartView& v) { v.m_nCurrentPane = 1; }, 37148, true, -1},
        {"decrease at the shortest period", [](CChartView& v) { v.m_nCompression = -2; }, 37112, false, -1},
        {"increase at the longest period", [](CChartView& v) { v.m_nCompression = 9; }, 37113, false, -1},
        {"data points without a series", [](CChartView& v) { v.m_nSelectedSeries = -1; }, 37016, false, -1},
        {"the zoom code's mark", [](CChartView& v) { v.m_nScaleX = 4; }, 37004, false, 1},
        {"edit data of a MetaStock chart", [](CChartView&) {}, 37153, true, -1},
        {"candlesticks", [](CChartView& v) { v.m_plot.m_series[0].m_nBarStyle = 3; }, 37018, true, 1},
        {"the averages' Enabled, without a handler", [](CChartView&) {}, 37015, false, -1},
        {"volume in lots, without a handler", [](CChartView&) {}, 37037, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(*m_view);
        const CmdState s = State(c.id);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.checkable, c.checked >= 0);
        // The mark is compared where the row expects one; for -1 the check that the command is not
        // checkable is enough.
        if (c.checked >= 0) {
            EXPECT_EQ(s.checked, c.checked == 1);
        }
    }
}

// Follows the bar style through the presses: 5, then 3, 6 and 3 from the same command pressed
// three times, then 2 from another. A style command sets its own style from any of the other
// styles tried, and pressed on its own style it hides the price.
TEST_F(ChartCommands, PriceStylesToggleToHiddenAndSwitchDirectly)
{
    // A reference into the plot's series, so each check below reads what the command has just
    // written.
    int32_t& style = m_view->m_plot.m_series[0].m_nBarStyle;
    style = 5;
    EXPECT_TRUE(Run(37018));
    EXPECT_EQ(style, 3);
    EXPECT_TRUE(Run(37018));
    EXPECT_EQ(style, 6) << "the price hidden";
    EXPECT_TRUE(Run(37018));
    EXPECT_EQ(style, 3);
    // Starts from style 3, so this shows a change from one style to another that does not pass
    // through the hidden one.
    EXPECT_TRUE(Run(37022));
    EXPECT_EQ(style, 2);
}

TEST_F(ChartCommands, GridWithoutACurrentPaneDoesNothing)
{
    m_view->m_nCurrentPane = -1;
    // All sixteen flags are kept, since a command without a current pane must not fall back on
    // some other pane.
    bool before[16];
    for (int i = 0; i < 16; ++i)
        before[i] = m_view->m_plot.m_panes[i].m_bGrid;
    Run(37032);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_view->m_plot.m_panes[i].m_bGrid, before[i]) << i;
    // The same command with a pane chosen does turn the flag over, which proves that the
    // comparison above could have seen a change. The value kept in before[0] still holds, because
    // the first run altered nothing.
    m_view->m_nCurrentPane = 0;
    Run(37032);
    EXPECT_NE(m_view->m_plot.m_panes[0].m_bGrid, before[0]);
}

// Grid and Minor Grid are enabled exactly where turning them over changes
// the picture; without a pane to turn them in or prices to draw them along
// they are greyed and say why.
TEST_F(ChartCommands, GridsAreEnabledWhereTheyChangeThePictureElseSayWhy)
{
    CPlot& plot = m_view->m_plot;
    CPlotPane& pane = plot.m_panes[0];
    // The cases that expect an enabled command need prices to draw along, so the test stops here
    // if the series came up empty.
    ASSERT_TRUE(plot.m_series[0].HasPoints());
    struct Case {
        const char* what;
        int id;
        int currentPane;
        bool prices;
        const char* reason;   // "": enabled
    };
    // The cases without prices come last: the prices do not come back.
    const std::vector<Case> cases = {
        {"grid in the price pane", 37032, 0, true, ""},
        {"minor grid in the price pane", 37033, 0, true, ""},
        {"grid without a pane", 37032, -1, true, "Click in a pane first"},
        {"minor grid without a pane", 37033, -1, true, "Click in a pane first"},
        {"grid without prices", 37032, 0, false, "No prices to draw a grid over yet"},
        {"minor grid without prices", 37033, 0, false, "No prices to draw a grid over yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pointer to the member picks the flag that belongs to the command, so one loop body
        // serves both grids: 37032 goes with m_bGrid and 37033 with m_bMinorGrid.
        bool CPlotPane::*flag = c.id == 37032 ? &CPlotPane::m_bGrid : &CPlotPane::m_bMinorGrid;
        m_view->m_nCurrentPane = c.currentPane;
        if (!c.prices)
            plot.m_series[0].Clear();
        const CmdState s = State(c.id);
        // The empty reason doubles as the expectation that the command is enabled, so a greyed
        // command without a reason fails the test as well.
        const bool enabled = QString::fromLatin1(c.reason).isEmpty();
        EXPECT_EQ(s.enabled, enabled);
        EXPECT_EQ(s.reason, QString::fromLatin1(c.reason));
        // What the trader would see: the price pane's grid turned over by
        // hand changes the picture exactly where the command is enabled.
        if (c.currentPane >= 0) {
            const QImage before = plot.grab().toImage();
            pane.*flag = !(pane.*flag);
            const QImage after = plot.grab().toImage();
            // The flag goes back before the command itself is tried, so that the run below starts
            // from the state the command was asked about.
            pane.*flag = !(pane.*flag);
            EXPECT_EQ(before != after, enabled);
        }
        // Without a current pane this still watches the price pane's flag, which must then stay as
        // it was. A run that succeeds leaves the flag turned over for the cases that follow.
        const bool was = pane.*flag;
        EXPECT_EQ(Run(c.id), enabled);
        EXPECT_EQ(pane.*flag != was, enabled);
    }
}

// Zoom In and Zoom Out horizontally are enabled where a step of the zoom
// changes the picture; a chart without prices draws the same at every zoom,
// so there they are greyed and say why.
TEST_F(ChartCommands, ZoomsAreEnabledWhereTheyChangeThePictureElseSayWhy)
{
    CPlot& plot = m_view->m_plot;
    // Automatic scaling would grey both commands by itself, and code 3 lies inside the range of
    // codes, so neither can be greyed for having reached an end.
    plot.m_bAutoScaleX = false;
    m_view->m_nScaleX = 3;
    struct Case {
        const char* what;
        int id;
        int bars;   // -1: as written
        const char* reason;
    };
    // The cases without prices come last: the prices do not come back.
    const std::vector<Case> cases = {
        {"zoom in", 37011, -1, ""},
        {"zoom out", 37012, -1, ""},
        {"zoom in on one bar", 37011, 1, ""},
        {"zoom out on one bar", 37012, 1, ""},
        {"zoom in without prices", 37011, 0, "No prices to zoom yet"},
        {"zoom out without prices", 37012, 0, "No prices to zoom yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With -1 the count stays as the file gave it, with 1 the series is cut to a single bar,
        // and with 0 it is emptied by Clear below as well. The minimum keeps the count from
        // growing past the bars that are there.
        if (c.bars >= 0)
            plot.m_series[0].m_nBarCount = std::min(plot.m_series[0].m_nBarCount, c.bars);
        if (c.bars == 0)
            plot.m_series[0].Clear();
        plot.update();
        const CmdState s = State(c.id);
        const bool enabled = QString::fromLatin1(c.reason).isEmpty();
        EXPECT_EQ(s.enabled, enabled);
        EXPECT_EQ(s.reason, QString::fromLatin1(c.reason));
        // A zoom step taken by hand changes the picture exactly where the
        // command is enabled.
        const int scale = m_view->m_nScaleX;
        const QImage before = plot.grab().toImage();
        // One step by hand from code 3 goes to 2 for zooming in and to 4 for zooming out, the same
        // step the command would take. The code is put back before the command runs.
        m_view->SetScaleX(c.id == 37011 ? scale - 1 : scale + 1, true);
        const QImage after = plot.grab().toImage();
        m_view->SetScaleX(scale, true);
        EXPECT_EQ(before != after, enabled);
        EXPECT_EQ(Run(c.id), enabled);
        // A command that ran has moved the zoom by a step; going back to the code read above lets
        // every case start from 3.
        m_view->SetScaleX(scale, true);
    }
}

// Gradient Fill is enabled exactly where turning it over changes the picture:
// the band around a base value under prices, or the automatic grid colours a
// shown grid takes from the fill; elsewhere it is greyed and says why.
TEST_F(ChartCommands, GradientFillIsEnabledWhereItChangesThePictureElseSaysWhy)
{
    CPlot& plot = m_view->m_plot;
    CPlotPane& pane = plot.m_panes[0];
    ASSERT_TRUE(plot.m_series[0].HasPoints());
    plot.grab();   // the pane's data range, as painting finds it
    const float middle = (pane.m_fDataMin + pane.m_fDataMax) / 2;
    // Lowest and highest must differ, or the middle would coincide with the lowest price and two
    // of the cases would test the same thing.
    ASSERT_LT(pane.m_fDataMin, pane.m_fDataMax);
    struct Case {
        const char* what;
        int currentPane;
        float base;
        bool grid;
        bool prices;
        const char* reason;   // "": enabled
    };
    // The case without prices has to stay last: Clear is not undone, and the check of the menu
    // item after the loop relies on the prices being gone.
    const std::vector<Case> cases = {
        {"a base inside the prices", 0, middle, false, true, ""},
        {"no base and no grid", 0, 0.0f, false, true, "This pane has no base value to fill around"},
        {"no base, the grid in automatic colours", 0, 0.0f, true, true, ""},
        {"a base at the lowest price", 0, pane.m_fDataMin, false, true, ""},
        {"no pane under the click", -1, middle, false, true, "Click in a pane first"},
        {"no prices", 0, middle, true, false, "No prices to fill under yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->m_nCurrentPane = c.currentPane;
        // All the pane's settings are written anew for each case, because the command and the
        // flips by hand below change them. The fill starts switched on, so turning it over always
        // means switching it off.
        pane.m_fBase = c.base;
        pane.m_bAutoMin = true;
        pane.m_bGrid = c.grid;
        pane.m_bMinorGrid = false;
        // The grid can depend on the fill just while its colour is the automatic one; a fixed
        // colour would take away the reason for the case that has a grid and no base.
        pane.m_crGrid = kAutomaticColour;
        pane.m_bGradientFill = true;
        if (!c.prices)
            plot.m_series[0].Clear();
        const CmdState s = State(37039);
        const bool enabled = QString::fromLatin1(c.reason).isEmpty();
        EXPECT_EQ(s.enabled, enabled);
        EXPECT_EQ(s.reason, QString::fromLatin1(c.reason));
        EXPECT_EQ(s.checkable, c.currentPane >= 0) << "the mark still shows the pane's setting";
        // What the trader would see: the fill turned over by hand changes
        // the plot's picture exactly where the command is enabled.
        const QImage before = plot.grab().toImage();
        pane.m_bGradientFill = false;
        const QImage after = plot.grab().toImage();
        // Without a current pane the command is greyed, but the flip by hand still acts on the
        // price pane, whose base lies inside the prices, and alters the picture. The comparison
        // therefore says nothing about that case.
        if (c.currentPane >= 0) {
            EXPECT_EQ(before != after, enabled);
        }
        // The flip by hand is undone, so that the run below starts with the fill on and its effect
        // can be read from the flag alone.
        pane.m_bGradientFill = true;
        if (enabled) {
            EXPECT_TRUE(Run(37039));
            EXPECT_FALSE(pane.m_bGradientFill);
        } else {
            EXPECT_FALSE(Run(37039));
            EXPECT_TRUE(pane.m_bGradientFill);
        }
    }

    // The menu item says it as its tooltip and status tip.
    QAction item(QStringLiteral("Gradient Fill"));
    // A bare action of no menu is enough here: the id set on it is what UpdateActions needs to
    // find its command.
    SetCommandId(&item, 37039);
    // The last case left the price pane current and the series empty, so the reason expected below
    // is the one for missing prices.
    m_view->UpdateActions({&item});
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.toolTip(), QStringLiteral("No prices to fill under yet"));
    EXPECT_EQ(item.statusTip(), QStringLiteral("No prices to fill under yet"));
}

// Describes the data by hand instead of loading another file for each case: the record's interval
// and time base are overwritten, while the bars in the plot stay those of the daily file.
TEST_F(ChartCommands, PeriodsOfferedByTheData)
{
    // Both lists are indexed by the distance of a command from the first of its group, so their
    // order must follow the command numbers.
    struct Case {
        const char* what;
        int metaStock;
        char interval;
        uint16_t timeBase;
        std::vector<bool> intraday;   // "1 s" .. "60 min"
        std::vector<bool> history;    // Daily .. Yearly
    };
    // Data of five minutes offers the intraday periods from index 7 on and every longer one,
    // monthly data drops the first two history periods, and trades offer all the intraday periods
    // but none of the history ones.
    const std::vector<Case> cases = {
        {"5-minute data", 1, 'I', 5, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"daily data", 1, 'D', 0, std::vector<bool>(12, false), {1, 1, 1, 1, 1}},
        {"monthly data", 1, 'M', 0, std::vector<bool>(12, false), {0, 0, 1, 1, 1}},
        {"trades", 0, 0, 0, std::vector<bool>(12, true), std::vector<bool>(5, false)},
    };
    // A period the data offers is enabled, or greyed as the one shown.
    auto offered = [this](int id) {
        const CmdState s = State(id);
        return s.enabled || (s.checked && s.reason == QStringLiteral("The chart shows this period"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->m_nMetaStockMode = c.metaStock;
        m_view->m_sourceRecord.interval = c.interval;
        m_view->m_sourceRecord.timeBase = c.timeBase;
        // The window was opened on daily bars, so for trades the plot's own period must be changed
        // too, besides the mode of the view.
        if (!c.metaStock)
            m_view->m_plot.SetCompression('X', 0);
        // The twelve intraday commands are 37098 to 37109; index 7, the first one offered for
        // five-minute data, is 37105. The five history commands below run from 37116 to 37120.
        for (int m = 0; m < 12; ++m)
            EXPECT_EQ(offered(37098 + m), c.intraday[size_t(m)]) << "intraday " << m;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(offered(37116 + k), c.history[size_t(k)]) << "history " << k;
    }
}

TEST_F(ChartCommands, AHistoryPeriodRegroupsTheBarsAndTakesTheMark)
{
    // Copied as a number before the command runs, because regrouping changes the count in the
    // series itself.
    const int32_t daily = m_view->m_plot.m_series[0].m_nBarCount;
    ASSERT_TRUE(Run(37117));   // Weekly
    EXPECT_EQ(m_view->m_plot.GetCompression(), 'W');
    // The view's index and the plot's letter name the same period and must change together: -1
    // goes with 'W'.
    EXPECT_EQ(m_view->m_nCompression, -1);
    EXPECT_LT(m_view->m_plot.m_series[0].m_nBarCount, daily);
    EXPECT_TRUE(State(37117).checked);
    EXPECT_FALSE(State(37116).checked);
    // The period shown again would change nothing: greyed, saying why.
    EXPECT_FALSE(State(37117).enabled);
    EXPECT_EQ(State(37117).reason, QStringLiteral("The chart shows this period"));
    EXPECT_FALSE(Run(37117));
    EXPECT_TRUE(State(37116).enabled);
}

// Each tool command sets the tool mode, 3, 1 and 0 in turn, and the mark goes with it. The click
// state of the trend line tool is a separate field that switching to another tool does not reset.
TEST_F(ChartCommands, AToolDuringTheTrendLineToolKeepsTheClickState)
{
    ASSERT_TRUE(Run(37144));
    EXPECT_EQ(m_view->m_nToolMode, 3);
    EXPECT_EQ(m_view->m_nTrendlineClickState, 1);
    ASSERT_TRUE(Run(37140));
    EXPECT_EQ(m_view->m_nToolMode, 1);
    EXPECT_EQ(m_view->m_nTrendlineClickState, 1);
    EXPECT_TRUE(State(37140).checked);
    EXPECT_FALSE(State(37144).checked);
    ASSERT_TRUE(Run(37146));
    EXPECT_EQ(m_view->m_nToolMode, 0);
    EXPECT_TRUE(State(37146).checked);
}

TEST_F(ChartCommands, TimeAxisOfAMaximisedPaneChangesThatPaneOnly)
{
    // Two indicators, each asked for with a pane of its own, so that a pane 2 exists besides the
    // price pane and can be the maximised one.
    ASSERT_NE(m_view->AddIndicator(-1, IND_RSI, true), nullptr);
    ASSERT_NE(m_view->AddIndicator(-1, IND_MOM, true), nullptr);
    CPlot& plot = m_view->m_plot;
    ASSERT_TRUE(plot.m_panes[2].m_bInUse);
    m_view->m_nTimeAxis = 1;
    // State 3 is the maximised pane. It is written directly, so the test depends on the time axis
    // command alone and not on the one that maximises.
    plot.m_panes[2].m_nState = 3;
    plot.m_panes[2].m_bTimeAxis = true;
    const bool otherBefore = plot.m_panes[0].m_bTimeAxis;
    ASSERT_TRUE(Run(37036));
    EXPECT_FALSE(plot.m_panes[2].m_bTimeAxis);
    EXPECT_EQ(plot.m_panes[0].m_bTimeAxis, otherBefore);
    // Run a second time, the command must bring the axis back on the same pane, which shows that
    // it toggles that pane's flag.
    ASSERT_TRUE(Run(37036));
    EXPECT_TRUE(plot.m_panes[2].m_bTimeAxis);
}

TEST_F(ChartCommands, NewPaneAsksForItsIndicators)
{
    // The view opens no dialog itself: it emits a request whose first argument is the message and
    // whose second is the pane. The spy has to be there before the command runs.
    QSignalSpy requests(m_view, &CChartView::ChartRequest);
    ASSERT_TRUE(Run(37147));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toInt(), WM_CHART_INDICATORS);
    EXPECT_EQ(requests[0][1].toInt(), m_view->m_nCurrentPane);
    EXPECT_GE(m_view->m_nCurrentPane, 1);
    EXPECT_EQ(m_view->m_nSelectedSeries, -1);
}

TEST_F(ChartCommands, DeleteIndicatorTakesTheIndicatorAndLeavesItsPaneDeletePaneTakesThePane)
{
    CPlotIndicator* rsi = m_view->AddIndicator(-1, IND_RSI, true);
    ASSERT_NE(rsi, nullptr);
    m_view->ApplyIndicatorPaneSettings(rsi->m_nPane);
    m_view->RecalcAllPanes();
    const int pane = rsi->m_nPane;
    ASSERT_GE(pane, 1) << "the oscillator has a pane of its own";
    m_view->m_nCurrentPane = pane;
    // The delete command works on the selected series, so selecting the indicator's line is what
    // enables it and tells it which indicator to take.
    m_view->SelectSeries(rsi->m_lines[0]->m_nIndex, true);
    ASSERT_TRUE(State(37150).enabled);
    ASSERT_TRUE(Run(37150));
    EXPECT_EQ(m_view->CountPaneIndicators(pane), 0);
    EXPECT_TRUE(m_view->m_plot.m_panes[pane].m_bInUse) << "the emptied pane stays for the next indicator";
    EXPECT_TRUE(m_view->PanesInUse().contains(pane));
    EXPECT_FALSE(State(37150).enabled) << "nothing selected is left to delete";
    // Empty, it is named by nothing and scales nothing.
    EXPECT_EQ(m_view->m_plot.m_panes[pane].m_strTitle, QString()) << "no caption of the indicator gone";
    EXPECT_FALSE(m_view->m_plot.PaneShowsValues(pane)) << "no value scale of made-up values";
    EXPECT_TRUE(m_view->m_plot.PaneShowsValues(0));

    // Names the pane again for the command that deletes it, since that one goes by the current
    // pane and not by a selection.
    m_view->m_nCurrentPane = pane;
    ASSERT_TRUE(Run(37148));
    EXPECT_FALSE(m_view->m_plot.m_panes[pane].m_bInUse);
    EXPECT_FALSE(m_view->PanesInUse().contains(pane));
}

TEST_F(ChartCommands, ToolBarsOfBothKindsRunTheViewsCommands)
{
    // The MetaStock window's bar: no trades filter, no security details.
    EXPECT_EQ(m_frame->CommandAction(34036), nullptr);
    EXPECT_EQ(m_frame->CommandAction(37045), nullptr);
    QAction* candles = m_frame->CommandAction(37018);
    ASSERT_NE(candles, nullptr);
    EXPECT_FALSE(candles->icon().isNull());
    m_view->m_plot.m_series[0].m_nBarStyle = 3;
    // A field written directly does not reach the buttons by itself; the update carries the view's
    // state over to the actions before their marks and enabling are read.
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(candles->isChecked());
    // The buttons are clicked as the trader clicks them.
    auto press = [](QToolBar* bar, QAction* action) {
        // An ASSERT in a lambda leaves just the lambda, so the test goes on after a missing tool
        // bar, with the failure recorded.
        ASSERT_NE(bar, nullptr);
        QString why;
        EXPECT_TRUE(realinput::Click(bar->widgetForAction(action), QPoint(), Qt::LeftButton, Qt::NoModifier, &why))
            << CommandId(action) << ": " << why.toStdString();
    };
    press(m_frame->ToolBar(), candles);
    // The button was pressed while style 3 was shown, so the price is now hidden, as with the
    // command run directly, and the button loses its mark.
    EXPECT_EQ(m_view->m_plot.m_series[0].m_nBarStyle, 6);
    EXPECT_FALSE(candles->isChecked());
    m_view->m_nScaleX = -2;
    m_view->m_plot.m_bAutoScaleX = false;
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(m_frame->CommandAction(37011)->isEnabled());
    // Back to style 3 so that the renders show the price and a marked button.
    m_view->m_plot.m_series[0].m_nBarStyle = 3;
    m_frame->UpdateCommandUI();
    Shot(m_frame, QStringLiteral("commands_chart_toolbar"));
    Shot(m_frame->ToolBar(), QStringLiteral("commands_chart_toolbar_strip"));

    // The trades window's bar has both.
    CRequestSocket* s = App().GetSlot(0);
    ASSERT_NE(s, nullptr);
    // The board and the security are put into the slot before a window is opened for them.
    AddBoard(*s, QStringLiteral("TQBR"));
    AddSecurity(*s, QStringLiteral("TQBR"), QStringLiteral("BRVK"), QStringLiteral("Brenvik"));
    m_store.m_calls.clear();
    CHistoryChartFrame* plot = OpenPlot(QStringLiteral("TQBR"), QStringLiteral("BRVK"));
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(plot->CommandAction(34036), nullptr);
    ASSERT_NE(plot->CommandAction(37045), nullptr);
    press(plot->ToolBar(), plot->CommandAction(37045));
    EXPECT_TRUE(plot->View()->m_plot.m_sidePanel.m_bVisible);
    Shot(plot->ToolBar(), QStringLiteral("commands_plot_toolbar_strip"));
}

} // namespace
