// The history chart view's indicators: its two tables, adding indicators to
// panes and new panes, where their points go, the panes' scaling, removing
// indicators and panes, recomputing as bars arrive, and trend lines fitted
// to the bars or to an indicator. A view of its own, with bars put into its
// price series.
#include "historychart/ChartView.h"
#include "historychart/HistoryIndicatorTables.h"
#include "support/DailyBars.h"
#include "tests/app/support/ShellFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Price bars of `interval` seconds from `t0` on (trades mode), or the
// fixture's daily bars by position (MetaStock mode).
void PutBars(CChartView& view, const std::vector<BAR>& bars, int32_t interval, int32_t t0)
{
    CPlotSeries& price = view.m_plot.m_series[0];
    // The series is emptied first, because tests call this again on a view that already holds bars
    // and expect the new bars to replace the old ones.
    price.Clear();
    price.m_nBarInterval = interval;
    for (size_t i = 0; i < bars.size(); ++i) {
        BAR b = bars[i];
        // The bar's own times are overwritten, so the bars lie evenly spaced whatever dates the
        // fixture gave them. With t0 1700006400 and an interval of 86400, bar 5 starts at
        // 1700438400 and ends where bar 6 starts.
        b.start = t0 + int32_t(i) * interval;
        b.end = b.start + interval;
        // Reserve is given the index about to be written and has to come before the write; the
        // count is raised afterwards, so it never covers a slot that is not filled yet.
        price.m_bars.Reserve(int32_t(i));
        price.m_bars[int32_t(i)] = b;
        price.m_nBarCount = int32_t(i) + 1;
        // The series' point is put at the start of the bar, whereas a computed indicator's points
        // lie half an interval later. Tests that compare the two depend on this difference.
        price.AddValue(b.start, b.close, b.weightSum);
    }
}

// Builds a bar from its prices and volume alone. The start and end are not set here; PutBars fills
// them in from the bar's position.
BAR Bar(float o, float h, float l, float c, float v = 1000)
{
    BAR b;
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = c;
    b.weightSum = v;
    b.count = 1;
    return b;
}

// Counts the series slots taken by indicator lines. It starts at slot 1 because slot 0 holds the
// price series, so a chart without indicators gives 0.
int LinesInUse(const CPlot& plot)
{
    int n = 0;
    for (int i = 1; i < CPlot::kSlots; ++i)
        n += plot.m_series[i].m_bInUse ? 1 : 0;
    return n;
}

// Gives the times of the points from m_nFirst up to but not including m_nEnd, so a shifted line
// can be checked for which bars it covers as well as for its values.
std::vector<int32_t> Times(const CPlotSeries& s)
{
    std::vector<int32_t> t;
    for (int32_t i = s.m_nFirst; i < s.m_nEnd; ++i)
        t.push_back(s.m_points[i].time);
    return t;
}

// Gives each test a view of its own, reset and then filled with the suite's daily bars in series
// 0, from which the indicators are computed. The reset comes before the bars, so that the tests
// start from a chart holding just these. Tests that need other bars call PutBars again.
class IndicatorView : public ::testing::Test {
protected:
    // The application object has to exist before the first view is made, so it is set up once,
    // ahead of the suite's tests.
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override
    {
        m_view = std::make_unique<CChartView>(nullptr, 0);
        m_view->ResetChart(false);
        PutBars(View(), chartfix::DailyBarsOnly(), 86400, 1700006400);
    }
    CChartView& View() { return *m_view; }
    CPlot& Plot() { return m_view->m_plot; }

    std::unique_ptr<CChartView> m_view;
};

} // namespace

// --- The tables ---------------------------------------------------------------------------------------------------

TEST(HistoryIndicatorTables, FortyThreeRowsInTheDialogsOrderWithTheSameIds)
{
    const char16_t* order[] = {u"AD", u"ADX", u"ADXR", u"AMA", u"Aroon", u"ATR", u"BB", u"CAD", u"CCI", u"CMO", u"DX",
                               u"EFI", u"FO", u"IKH", u"KC", u"LRI", u"LRS", u"MA", u"MACD", u"MDI", u"MOM", u"MFI",
                               u"NVI", u"OBV", u"SAR", u"PVI", u"PC", u"PDI", u"PO", u"Price", u"QSTK", u"ROC", u"RSI",
                               u"SMI", u"STOCH", u"TSF", u"TRIX", u"UO", u"VHF", u"VOL", u"V", u"WAD", u"W%R"};
    // Ties this list to the tables' size: a row added to or taken from the tables stops the build
    // here until the list of names is changed with it.
    static_assert(std::size(order) == kHistoryIndicatorRows);
    for (int i = 0; i < kHistoryIndicatorRows; ++i) {
        const INDPREF& pref = HistoryIndicatorPrefs[i];
        EXPECT_EQ(QString::fromUtf16(pref.Abbreviation), QString::fromUtf16(order[i])) << i;
        // The two tables are parallel: the same index has to give the same id and placement in
        // both, so a row inserted or moved in one needs the same change in the other.
        EXPECT_EQ(HistoryIndicatorParams[i].IndID, pref.IndID) << i;
        EXPECT_EQ(HistoryIndicatorParams[i].Placement, pref.Placement) << i;
        EXPECT_EQ(HistoryIndicatorParams[i].Reserved, 1) << i;
        EXPECT_EQ(pref.Defaults, nullptr) << i;
        // The computations write as many lines as the row describes.
        EXPECT_EQ(pref.LineCount, CIndicatorCalc::LineCount(pref.IndID)) << i;
        // Lines may be null while LineCount is not 0, as for RSI, whose one line takes default
        // looks; the loop then has to be skipped.
        for (int k = 0; pref.Lines && k < pref.LineCount; ++k) {
            EXPECT_EQ(pref.Lines[k].LineColorUp, kAutomaticColour);
            EXPECT_EQ(pref.Lines[k].LineColorEmpty, kAutomaticColour);
        }
        for (int k = 0; k < pref.LevelCount; ++k) {
            // Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue and
            // the SAR's 0x0000FF is red. Style 2 is the dotted pen seen in the rendered RSI pane.
            EXPECT_EQ(pref.Levels[k].Color, 0xFF0000u);
            EXPECT_EQ(pref.Levels[k].Style, 2);
            EXPECT_EQ(pref.Levels[k].Width, 1);
        }
    }
    INDPREF pref;
    INDPARAMS params;
    // The ids 0 to 41 have rows, so 42 is the first number past them. Both lookups have to report
    // a failure for such an id, a negative one included.
    for (int id : {42, 43, 44, -1, 90}) {
        EXPECT_FALSE(CChartView::FindIndicatorPref(id, pref)) << id;
        EXPECT_FALSE(CChartView::FindIndicatorParams(id, params)) << id;
    }
}

TEST(HistoryIndicatorTables, SampleRows)
{
    // One variable is reused for the lookups, so each lookup is an ASSERT: going on after a failed
    // one could check what an earlier row left behind.
    INDPREF pref;
    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_SAR, pref));
    EXPECT_EQ(QString::fromUtf16(pref.FullName), QStringLiteral("Parabolic SAR"));
    ASSERT_EQ(pref.LineCount, 1);
    EXPECT_EQ(pref.Lines[0].LineColor, 0x0000FFu);
    EXPECT_EQ(pref.Lines[0].LineWidth, 3);
    EXPECT_EQ(pref.Lines[0].BarStyle, 1);

    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_V, pref));
    EXPECT_EQ(pref.Placement, 2);
    EXPECT_EQ(pref.Lines[0].BarStyle, 4);
    EXPECT_EQ(pref.AutoMin, 0);
    EXPECT_EQ(pref.AutoMax, 1);
    EXPECT_EQ(pref.Decimals, -6);

    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_RSI, pref));
    EXPECT_EQ(pref.Lines, nullptr);
    ASSERT_EQ(pref.LevelCount, 2);
    EXPECT_EQ(pref.Levels[0].Value, 30);
    EXPECT_EQ(pref.Levels[1].Value, 70);
    // A limit of -1 is neither fixed nor automatic by itself: the pane's m_bAutoScaleY decides.
    // With it off the pane takes FixedMin and FixedMax, with it on both limits follow the data.
    EXPECT_EQ(pref.AutoMin, -1);
    EXPECT_EQ(pref.FixedMin, -5);
    EXPECT_EQ(pref.FixedMax, 105);

    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_WR, pref));
    // Williams %R runs from -100 to 0, so its fixed scale is -105 to 5. That is the same margin of
    // 5 on each side that RSI has around 0 to 100.
    EXPECT_EQ(pref.FixedMin, -105);
    EXPECT_EQ(pref.FixedMax, 5);
    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_MACD, pref));
    EXPECT_EQ(QString::fromUtf16(pref.FullName), QStringLiteral("MA Convergence/Divergence"));
    ASSERT_TRUE(CChartView::FindIndicatorPref(IND_IKH, pref));
    ASSERT_EQ(pref.LineCount, 5);
    EXPECT_STREQ(pref.Lines[4].Name, "Senkou Span B");
    EXPECT_EQ(pref.Lines[4].LineColor, 0xFF00FFu);

    INDPARAMS p;
    ASSERT_TRUE(CChartView::FindIndicatorParams(IND_SAR, p));
    EXPECT_EQ(p.InitialStep, 0.02);
    EXPECT_EQ(p.MaximumStep, 0.2);
    ASSERT_TRUE(CChartView::FindIndicatorParams(IND_SMI, p));
    EXPECT_EQ((std::array{p.Periods1, p.Periods2, p.Periods3, p.Periods4}), (std::array{5, 3, 3, 3}));
    EXPECT_EQ(p.Level1, -40);
    ASSERT_TRUE(CChartView::FindIndicatorParams(IND_QSTK, p));
    EXPECT_EQ(p.PriceField, PF_OPEN);
    ASSERT_TRUE(CChartView::FindIndicatorParams(IND_V, p));
    EXPECT_EQ(p.PriceField, PF_VOLUME);
    for (int id = 0; id <= 41; ++id) {
        ASSERT_TRUE(CChartView::FindIndicatorParams(id, p)) << id;
        // The comparisons bind before the conditional, so this expects 1 for the three ids named
        // and 0 for the other ids up to 41.
        EXPECT_EQ(p.PolyOrder, id == IND_LRI || id == IND_TSF || id == IND_LRS ? 1 : 0) << id;
        EXPECT_EQ(p.AverageMethod, AM_SIMPLE) << id;
    }
}

// --- Adding ---------------------------------------------------------------------------------------------------------

TEST_F(IndicatorView, AddedLinesTakeTheRowsNamesAndLooks)
{
    CPlotIndicator* sar = View().AddIndicator(0, IND_SAR, false);
    ASSERT_NE(sar, nullptr);
    ASSERT_EQ(sar->m_lines.size(), 1);
    EXPECT_EQ(sar->m_lines[0]->m_strName, QStringLiteral("SAR"));
    EXPECT_EQ(sar->m_lines[0]->m_crLine, RGB(255, 0, 0));
    EXPECT_EQ(sar->m_lines[0]->m_nPenWidth, 3);
    EXPECT_EQ(sar->m_lines[0]->m_nBarStyle, 1);
    EXPECT_EQ(sar->m_nPane, 0);
    EXPECT_EQ(sar->m_pSource, &Plot().m_series[0]);
    // The row's parameters have reached the indicator. Later tests change them through this same
    // accessor, and a change shows in the points after the next recalculation.
    EXPECT_EQ(CChartView::IndicatorParams(sar).MaximumStep, 0.2);
    EXPECT_EQ(sar->m_lines[0]->PointCount(), 0) << "adding computes nothing";

    CPlotIndicator* bb = View().AddIndicator(0, IND_BB, false);
    ASSERT_NE(bb, nullptr);
    QStringList names;
    for (const CPlotSeries* line : bb->m_lines)
        names << line->m_strName;
    EXPECT_EQ(names, (QStringList{"BB Middle", "BB Upper", "BB Lower"}));
    EXPECT_EQ(bb->m_lines[1]->m_nPenStyle, 2);
    // The pane lists its indicators in the order they were added. LastAddedIndicator and the pane
    // settings depend on that order.
    EXPECT_EQ(Plot().m_panes[0].m_indicators, (QList<CPlotIndicator*>{sar, bb}));

    // A row without line definitions: one red solid line named as the row.
    CPlotIndicator* ma = View().AddIndicator(0, IND_MA, false);
    ASSERT_EQ(ma->m_lines.size(), 1);
    EXPECT_EQ(ma->m_lines[0]->m_strName, QStringLiteral("MA"));
    EXPECT_EQ(ma->m_lines[0]->m_nBarStyle, 0);
    EXPECT_EQ(ma->m_strFullName, QStringLiteral("Moving Average"));
    EXPECT_EQ(View().LastAddedIndicator(0), ma);
}

TEST_F(IndicatorView, AnIndicatorOfItsOwnMakesAPaneOfTheAverageHeight)
{
    Plot().m_panes[0].m_nHeightWeight = 700;
    CPlotIndicator* macd = View().AddIndicator(-1, IND_MACD, false);
    ASSERT_NE(macd, nullptr);
    EXPECT_EQ(macd->m_nPane, 1);
    const CPlotPane& pane = Plot().m_panes[1];
    EXPECT_TRUE(pane.m_bInUse);
    // The new pane gets the sum of the existing weights divided by the number of panes including
    // itself: 700 / 2 = 350. The price pane's own weight is not reduced, as the next pane's sum
    // shows.
    EXPECT_EQ(pane.m_nHeightWeight, 350);
    // Adding does not name the pane. The title stays empty until ApplyIndicatorPaneSettings writes
    // the row's abbreviation into it.
    EXPECT_EQ(pane.m_strTitle, QString());
    EXPECT_EQ(View().m_nCurrentPane, 1);
    EXPECT_TRUE(pane.m_bSelected);
    EXPECT_FALSE(Plot().m_panes[0].m_bTimeAxis) << "the time axis goes under the lowest pane";
    EXPECT_TRUE(pane.m_bTimeAxis);
    // Its level line 0 takes marker 1 of its pane, not a user's marker.
    ASSERT_EQ(macd->m_levels.size(), 1);
    EXPECT_EQ(macd->m_levels[0], &pane.m_markers[1]);
    EXPECT_FALSE(pane.m_markers[1].m_bUserMarker);

    // A third pane: (700 + 350) / 3.
    CPlotIndicator* rsi = View().AddIndicator(0, IND_RSI, true);
    ASSERT_NE(rsi, nullptr);
    // The call named pane 0, yet the indicator landed in a new pane 2, because its last argument
    // was true.
    EXPECT_EQ(Plot().m_panes[2].m_nHeightWeight, 350);
    EXPECT_EQ(View().PanesInUse(), (QList<int>{0, 1, 2}));

    // A pane index above 15, and an id without a row: nothing, no pane.
    EXPECT_EQ(View().AddIndicator(16, IND_MA, false), nullptr);
    EXPECT_EQ(View().AddIndicator(-1, 42, false), nullptr);
    EXPECT_FALSE(Plot().m_panes[3].m_bInUse);
}

TEST_F(IndicatorView, LevelLinesNeedFreeMarkersAndLinesNeedFreeSeries)
{
    CPlotPane& pane = Plot().m_panes[0];
    // Markers 1 to 15 are taken and marker 0 is left as it is, so an empty list of levels also
    // shows that a level does not fall back on marker 0.
    for (int m = 1; m < 16; ++m)
        pane.m_markers[m].m_bInUse = true;
    CPlotIndicator* stoch = View().AddIndicator(0, IND_STOCH, false);
    ASSERT_NE(stoch, nullptr);
    // Running out of markers costs an indicator just its level lines; it is still added with its
    // lines. Running out of series, tested below, makes the whole call fail.
    EXPECT_TRUE(stoch->m_levels.isEmpty());
    EXPECT_EQ(stoch->m_lines.size(), 2);

    // 29 lines in use: BB takes two and fails on the third, giving them back.
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(View().AddIndicator(0, IND_IKH, false), nullptr);
    ASSERT_NE(View().AddIndicator(0, IND_SMI, false), nullptr);
    // STOCH has 2 lines, the five IKH have 5 each and SMI has 2: 2 + 25 + 2 = 29. If a row's line
    // count changes, this sum and the choice of indicators below have to change with it.
    ASSERT_EQ(LinesInUse(Plot()), 29);
    const qsizetype before = pane.m_indicators.size();
    EXPECT_EQ(View().AddIndicator(0, IND_BB, false), nullptr);
    EXPECT_EQ(LinesInUse(Plot()), 29);
    EXPECT_EQ(pane.m_indicators.size(), before);
    ASSERT_NE(View().AddIndicator(0, IND_PC, false), nullptr);
    // PC takes two more lines, 29 + 2 = 31, which fills the slots, so even the single line of MA
    // is refused next.
    ASSERT_EQ(LinesInUse(Plot()), 31);
    EXPECT_EQ(View().AddIndicator(0, IND_MA, false), nullptr);
    EXPECT_EQ(LinesInUse(Plot()), 31);
}

// --- Points and pane settings -----------------------------------------------------------------------------------------

TEST_F(IndicatorView, PointsSitInTheMiddleOfTheirBars)
{
    const std::vector<BAR> three{Bar(10, 11, 9, 10), Bar(10, 12, 9, 11), Bar(11, 13, 10, 12)};
    PutBars(View(), three, 60, 1000000);
    CPlotIndicator* ma = View().AddIndicator(0, IND_MA, false);
    View().RecalcIndicator(ma, false);
    EXPECT_EQ(Times(*ma->m_lines[0]), (std::vector<int32_t>{1000030, 1000090, 1000150}));
    EXPECT_EQ(ma->m_lines[0]->m_points[2].value, 11);   // (10 + 11 + 12) / 3
    EXPECT_EQ(ma->m_lines[0]->m_points[2].weight, 0);

    PutBars(View(), three, 61, 1000000);
    View().RecalcIndicator(ma, false);
    // Half of an odd interval is rounded down: 61 / 2 gives 30, so the first point is at 1000030
    // and the second at 1000000 + 61 + 30 = 1000091.
    EXPECT_EQ(ma->m_lines[0]->m_points[0].time, 1000030);
    EXPECT_EQ(ma->m_lines[0]->m_points[1].time, 1000091);

    // Without bars the lines stay as they were.
    Plot().m_series[0].Clear();
    View().RecalcIndicator(ma, false);
    EXPECT_EQ(ma->m_lines[0]->PointCount(), 3);
}

TEST_F(IndicatorView, ShiftedAndLeadingLinesHavePointsOnlyWhereTheirSourceIs)
{
    std::vector<BAR> bars = chartfix::DailyBarsOnly();
    bars.resize(30);
    PutBars(View(), bars, 1, 0);
    CPlotIndicator* ikh = View().AddIndicator(0, IND_IKH, false);
    View().RecalcIndicator(ikh, false);
    // Bars of one unit: value k at k + 0.
    EXPECT_EQ(Times(*ikh->m_lines[0]).size(), 30u);
    // This line is moved back by 26 bars, so of 30 values the last four land on bars 0 to 3. The
    // next two are moved forward by 26 and keep just bars 26 to 29; no points are made beyond the
    // last bar.
    EXPECT_EQ(Times(*ikh->m_lines[2]), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Times(*ikh->m_lines[3]), (std::vector<int32_t>{26, 27, 28, 29}));
    EXPECT_EQ(Times(*ikh->m_lines[4]), (std::vector<int32_t>{26, 27, 28, 29}));

    bars.resize(10);
    PutBars(View(), bars, 1, 0);
    CPlotIndicator* bb = View().AddIndicator(0, IND_BB, false);
    CChartView::IndicatorParams(bb).HShift = 2;
    View().RecalcIndicator(bb, false);
    EXPECT_EQ(bb->m_lines[0]->m_points[0].time, 2);
    CChartView::IndicatorParams(bb).HShift = -2;
    View().RecalcIndicator(bb, false);
    // Ten bars shifted by -2 end at bar 9 - 2 = 7, while the shift of +2 above makes the first
    // point start at bar 2.
    EXPECT_EQ(Times(*bb->m_lines[2]).back(), 7);
}

TEST_F(IndicatorView, OscillatorsHideTheirSecondLineAndVolumeColoursItsBars)
{
    CPlotIndicator* macd = View().AddIndicator(-1, IND_MACD, false);
    View().RecalcIndicator(macd, false);
    EXPECT_TRUE(macd->m_lines[1]->m_bVisible);
    EXPECT_EQ(macd->m_lines[1]->PointCount(), 300);
    CChartView::IndicatorParams(macd).Oscillator = 1;
    View().RecalcIndicator(macd, false);
    EXPECT_FALSE(macd->m_lines[1]->m_bVisible);
    EXPECT_EQ(macd->m_lines[1]->PointCount(), 0);
    // The whole indicator is hidden before the oscillator is switched off, because that switch
    // would otherwise show the second line again.
    macd->SetVisible(false);
    CChartView::IndicatorParams(macd).Oscillator = 0;
    View().RecalcIndicator(macd, false);
    EXPECT_FALSE(macd->m_lines[1]->m_bVisible) << "a hidden indicator keeps its signal hidden";

    // The weight is the sign of close against open: 10.5 over 10 gives 1, 9.5 under 10 gives -1,
    // and equal gives 0. The third bar tells this apart from a comparison with the previous close,
    // since 10 after 9.5 would give 1.
    const std::vector<BAR> bars{Bar(10, 11, 9, 10.5f), Bar(10, 11, 9, 9.5f), Bar(10, 11, 9, 10)};
    PutBars(View(), bars, 60, 600);
    CPlotIndicator* volume = View().AddIndicator(-1, IND_V, false);
    View().RecalcIndicator(volume, false);
    const CPlotSeries& v = *volume->m_lines[0];
    ASSERT_EQ(v.PointCount(), 3);
    EXPECT_EQ(v.m_points[0].weight, 1);
    EXPECT_EQ(v.m_points[1].weight, -1);
    EXPECT_EQ(v.m_points[2].weight, 0);
    EXPECT_EQ(v.m_nBarStyle, 4);
}

TEST_F(IndicatorView, PaneSettingsComeFromTheLastAddedIndicatorsRow)
{
    CPlotIndicator* rsi = View().AddIndicator(-1, IND_RSI, false);
    const int p = rsi->m_nPane;
    CPlotPane& pane = Plot().m_panes[p];
    pane.m_bAutoScaleY = false;
    View().ApplyIndicatorPaneSettings(p);
    EXPECT_EQ(pane.m_strTitle, QStringLiteral("RSI"));
    EXPECT_EQ(pane.m_nDecimals, -5);
    EXPECT_EQ(pane.m_nPrecision, -1);
    EXPECT_FALSE(pane.m_bAutoMin);
    EXPECT_FALSE(pane.m_bAutoMax);
    EXPECT_EQ(pane.m_fFixedMin, -5);
    EXPECT_EQ(pane.m_fFixedMax, 105);
    pane.m_bAutoScaleY = true;
    View().ApplyIndicatorPaneSettings(p);
    EXPECT_TRUE(pane.m_bAutoMin);
    EXPECT_TRUE(pane.m_bAutoMax);

    CPlotIndicator* volume = View().AddIndicator(-1, IND_V, false);
    View().ApplyAllPaneSettings();
    const CPlotPane& vp = Plot().m_panes[volume->m_nPane];
    // The volume row has AutoMin 0 and AutoMax 1, so the bottom is held at 0 and the top follows
    // the data.
    EXPECT_FALSE(vp.m_bAutoMin);
    EXPECT_TRUE(vp.m_bAutoMax);
    EXPECT_EQ(vp.m_fFixedMin, 0);
    EXPECT_EQ(vp.m_strTitle, QStringLiteral("V"));

    // The price pane keeps its own scaling; a pane whose last indicator went
    // keeps what it had.
    const int decimals = Plot().m_panes[0].m_nDecimals;
    const QString title = Plot().m_panes[0].m_strTitle;
    View().AddIndicator(0, IND_RSI, false);
    View().ApplyIndicatorPaneSettings(0);
    EXPECT_EQ(Plot().m_panes[0].m_nDecimals, decimals);
    EXPECT_EQ(Plot().m_panes[0].m_strTitle, title);
    View().AddIndicator(p, IND_CCI, false);
    View().RemoveIndicator(View().LastAddedIndicator(p), false);
    View().ApplyIndicatorPaneSettings(p);
    EXPECT_EQ(pane.m_strTitle, QStringLiteral("RSI"));
}

// --- Removing -------------------------------------------------------------------------------------------------------

TEST_F(IndicatorView, RemovingAPanesLastIndicatorCanRemoveThePaneButNeverThePricePane)
{
    CPlotIndicator* a = View().AddIndicator(-1, IND_MACD, false);
    CPlotIndicator* b = View().AddIndicator(-1, IND_RSI, false);
    CPlotIndicator* c = View().AddIndicator(-1, IND_CCI, false);
    ASSERT_EQ(c->m_nPane, 3);
    (void)a;
    (void)b;
    const int before = LinesInUse(Plot());
    View().RemoveIndicator(c, true);
    EXPECT_FALSE(Plot().m_panes[3].m_bInUse);
    EXPECT_EQ(View().PanesInUse(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(LinesInUse(Plot()), before - 1);
    EXPECT_FALSE(Plot().m_panes[3].m_markers[1].m_bInUse) << "its level line's marker is free again";
    // With pane 3 gone, pane 2 is the lowest and has to take over the time axis.
    EXPECT_TRUE(Plot().m_panes[2].m_bTimeAxis);

    // Without removeEmptyPane the emptied pane stays.
    View().RemoveIndicator(b, false);
    EXPECT_TRUE(Plot().m_panes[2].m_bInUse);
    EXPECT_TRUE(Plot().m_panes[2].m_indicators.isEmpty());

    // Pane 0 is emptied here with removeEmptyPane set and then removed outright; it has to survive
    // both, because it holds the price series.
    CPlotIndicator* sar = View().AddIndicator(0, IND_SAR, false);
    View().RemoveIndicator(sar, true);
    EXPECT_TRUE(Plot().m_panes[0].m_bInUse);
    View().RemovePane(0);
    EXPECT_TRUE(Plot().m_panes[0].m_bInUse);
    EXPECT_EQ(View().PanesInUse().front(), 0);

    // A pane removed with its indicators, and its markers and title reset.
    View().ApplyIndicatorPaneSettings(1);
    View().RemovePane(1);
    EXPECT_FALSE(Plot().m_panes[1].m_bInUse);
    EXPECT_TRUE(Plot().m_panes[1].m_indicators.isEmpty());
    // The settings were applied just before the removal so that there was a title to clear; a pane
    // that was merely added has an empty one anyway.
    EXPECT_EQ(Plot().m_panes[1].m_strTitle, QString());
    // Pane 2 keeps its index after pane 1 goes. Panes are not renumbered, so the indices in use
    // can have gaps.
    EXPECT_EQ(View().PanesInUse(), (QList<int>{0, 2}));
}

TEST_F(IndicatorView, RemovingBySeriesFindsTheIndicatorOwningTheLine)
{
    CPlotIndicator* ma = View().AddIndicator(0, IND_MA, false);
    CPlotIndicator* bb = View().AddIndicator(0, IND_BB, false);
    // The slot number is read before the removal, since taking out one line takes its whole
    // indicator, and bb must not be used afterwards.
    const int upper = bb->m_lines[1]->m_nIndex;
    View().RemoveIndicatorOfSeries(upper, false);
    EXPECT_EQ(Plot().m_panes[0].m_indicators, (QList<CPlotIndicator*>{ma}));
    EXPECT_FALSE(Plot().m_series[upper].m_bInUse);
    View().RemoveIndicatorOfSeries(upper, false);   // no owner now
    // Slot numbers outside the array, above or below, have to be ignored without touching an
    // indicator.
    View().RemoveIndicatorOfSeries(32, false);
    View().RemoveIndicatorOfSeries(-1, false);
    EXPECT_EQ(Plot().m_panes[0].m_indicators.size(), 1);
}

// --- Recomputing ----------------------------------------------------------------------------------------------------

TEST_F(IndicatorView, EveryPaneIsRecomputedWholeWhenBarsArrive)
{
    CPlotIndicator* ma = View().AddIndicator(0, IND_MA, false);
    CPlotIndicator* rsi = View().AddIndicator(-1, IND_RSI, false);
    CPlotIndicator* adx = View().AddIndicator(-1, IND_ADX, false);
    View().RecalcAllPanes();
    for (CPlotIndicator* i : {ma, rsi, adx})
        EXPECT_EQ(i->m_lines[0]->PointCount(), 300);

    CPlotSeries& price = Plot().m_series[0];
    // The new bar goes into m_bars alone and the price series gets no new point, so the 301st
    // value of each indicator shows that they are computed from the bars.
    BAR next = price.m_bars[299];
    next.start += 86400;
    next.close = 1000;
    next.high = 1001;
    price.m_bars.Reserve(300);
    price.m_bars[300] = next;
    price.m_nBarCount = 301;
    View().RecalcAllPanes();
    for (CPlotIndicator* i : {ma, rsi, adx})
        EXPECT_EQ(i->m_lines[0]->PointCount(), 301);
    // The copied bar still has the end of bar 299, which equals next.start. The point half a day
    // after the start therefore comes from the interval of 86400, not from the bar's end.
    EXPECT_EQ(rsi->m_lines[0]->m_points[300].time, next.start + 43200);
    EXPECT_GT(rsi->m_lines[0]->m_points[300].value, rsi->m_lines[0]->m_points[299].value);
    EXPECT_EQ(ma->m_lines[0]->m_fMax, ma->m_lines[0]->m_points[300].value) << "the range follows the values";
}

TEST_F(IndicatorView, ThePriceIndicatorCopiesThePriceSeries)
{
    CPlotIndicator* price = View().AddIndicator(-1, IND_PRICE, false);
    View().RecalcIndicator(price, false);
    const CPlotSeries& line = *price->m_lines[0];
    const CPlotSeries& source = Plot().m_series[0];
    ASSERT_EQ(line.PointCount(), source.PointCount());
    // The times are those of the source's points, at the start of the bars, and not moved to the
    // middle as for a computed line.
    EXPECT_EQ(line.m_points[7].time, source.m_points[7].time);
    EXPECT_EQ(line.m_points[7].value, source.m_points[7].value);
    EXPECT_EQ(line.m_nBarStyle, 3);
    EXPECT_GT(line.m_nBarCount, 0);
    EXPECT_EQ(line.m_bars[0].weightSum, 1) << "one per point";
}

// --- Trend lines --------------------------------------------------------------------------------------------------

TEST_F(IndicatorView, RegressionTrendLinesFollowTheirPaneWhenItIsRecomputed)
{
    // Closes rising by 1 a bar: a fitted line through them.
    std::vector<BAR> bars;
    for (int i = 0; i < 40; ++i)
        bars.push_back(Bar(50 + i, 51 + i, 49 + i, 50.0f + i));
    PutBars(View(), bars, 86400, 1700006400);
    Plot().SetCompression('X', 0);
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[0];
    line.m_bInUse = true;
    line.m_bAutoTrend = true;
    line.m_nTrendField = -1;
    line.m_v1.time = 1700006400 + 5 * 86400;
    line.m_v2.time = 1700006400 + 25 * 86400;
    line.m_nOrder = 9;   // read from storage: kept within 7
    View().RefitPaneTrendlines(0);
    EXPECT_EQ(line.m_nOrder, 7);
    // Bar i closes at 50 + i, so the ends at bars 5 and 25 have to read 55 and 75. The highs and
    // lows lie 1 away from the closes, which shows that a trend field of -1 fits the closes.
    EXPECT_NEAR(line.m_v1.value, 55, 1e-3);
    EXPECT_NEAR(line.m_v2.value, 75, 1e-3);

    // In an indicator's pane the line is fitted to the first line's values
    // and follows them when the pane is recomputed.
    CPlotIndicator* ma = View().AddIndicator(-1, IND_MA, false);
    // An average over one bar equals the close, so the line fitted in this pane can be checked
    // against the same numbers as the one in the price pane.
    CChartView::IndicatorParams(ma).Periods1 = 1;
    View().RecalcIndicator(ma, false);
    CPlotTrendline& fitted = Plot().m_panes[ma->m_nPane].m_trendlines[0];
    fitted = line;
    fitted.m_nOrder = 1;
    View().RecalcIndicator(ma, true);
    // The average's points lie half a day after the bars' starts, yet the end set to the start of
    // bar 25 takes that bar's own 75, not the 74.5 that reading by time would give.
    EXPECT_NEAR(fitted.m_v2.value, 75, 1e-3);
    for (BAR& b : bars)
        b.close += 10;
    PutBars(View(), bars, 86400, 1700006400);
    View().RecalcAllPanes();
    // Raising the closes by 10 makes bar 25 close at 85. RecalcAllPanes has to refit the trend
    // line after recomputing the average, or it would stay at 75.
    EXPECT_NEAR(fitted.m_v2.value, 85, 1e-3);

    // A straight line keeps its points.
    CPlotTrendline& straight = Plot().m_panes[0].m_trendlines[1];
    // m_bAutoTrend is not set on this one, and that is what keeps the refit from moving its ends.
    straight.m_bInUse = true;
    straight.m_v1 = {1700006400, 10, 0};
    straight.m_v2 = {1700006400 + 86400, 20, 0};
    View().RefitPaneTrendlines(0);
    EXPECT_EQ(straight.m_v1.value, 10);
    EXPECT_EQ(straight.m_v2.value, 20);
}

TEST_F(IndicatorView, TrendLinesOverFewBarsFitLowerOrdersOrLieFlat)
{
    std::vector<BAR> bars;
    for (int i = 0; i < 10; ++i) {
        // The closes lie on a parabola, 20 + i * i / 4, so a fit of order 2 passes through them
        // exactly and its square coefficient has to be 0.25.
        const float c = 20.0f + float(i * i) / 4;
        bars.push_back(Bar(c, c + 2, c - 1, c));
    }
    PutBars(View(), bars, 1, 0);
    Plot().SetCompression('D', 0);
    CPlotTrendline& line = Plot().m_panes[0].m_trendlines[2];
    line.m_bInUse = true;
    line.m_bAutoTrend = true;
    line.m_bAutoChannel = true;
    line.m_nOrder = 5;
    line.m_v1.time = 3;
    line.m_v2.time = 5;   // bars 3 to 5: order 2 at most
    View().RecalcTrendline(0, 2);
    EXPECT_EQ(line.m_coef[3], 0);
    EXPECT_NEAR(line.m_coef[2], 0.25, 1e-6);
    EXPECT_NEAR(line.m_v1.value, 20 + 9 / 4.0, 1e-4);
    // The channel reaches from the curve to the highs and lows. The curve goes through the closes,
    // so it is 2 up and 1 down, as the bars were built.
    EXPECT_NEAR(line.m_dChannelUp, 2, 1e-4);
    EXPECT_NEAR(line.m_dChannelDown, 1, 1e-4);

    // One bar in range: flat at its close.
    line.m_v1.time = line.m_v2.time = 9;
    View().RecalcTrendline(0, 2);
    // Compared exactly, because the value is the bar's close itself, 20 + 81 / 4 = 40.25. The
    // channel is 0 here although the bar's high is 2 above its close.
    EXPECT_EQ(line.m_v1.value, bars[9].close);
    EXPECT_EQ(line.m_v2.value, bars[9].close);
    EXPECT_EQ(line.m_coef[1], 0);
    EXPECT_EQ(line.m_dChannelUp, 0);

    // Full range: the points move to the first and last point's times.
    line.m_bFullRange = true;
    View().RecalcTrendline(0, 2);
    // Both ends were at 9 before the call; with the full range on they are replaced by 0 and 9,
    // the times of the first and last of the ten bars.
    EXPECT_EQ(line.m_v1.time, 0);
    EXPECT_EQ(line.m_v2.time, 9);
    EXPECT_NEAR(line.m_v2.value, bars[9].close, 1e-3);
}
