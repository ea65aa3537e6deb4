// The building blocks of the indicator formulas: bar values, the seven
// average methods over bars and over series, full-range and volume-weighted
// averages, rolling extremes, price changes, the true range and low, the
// least-squares fits and the regression of bars, and what a recalculation
// keeps, clears and ranges.
#include "support/IndicatorTest.h"

#include <cmath>
#include <numeric>

namespace {

// Copies a series into a plain vector, which compares with == and stays as it was when a later run
// rewrites the series it came from.
std::vector<double> Values(const CDoubleArray& series)
{
    return std::vector<double>(series.begin(), series.end());
}

CDoubleArray Series(std::initializer_list<double> values)
{
    CDoubleArray series;
    series.assign(values.begin(), values.end());
    return series;
}

// Codes 0 to 3 pick open, high, low and close. Code 4 is the middle of high and low, (4 + 0.5) / 2
// = 2.25, code 5 the mean of high, low and close, 6.5 / 3, and code 6 the volume. The unknown
// codes 9 and -1 give the close, 2.
TEST(IndicatorBlocks, BarValuesByPriceField)
{
    CBar bar;
    bar.m_dOpen = 1;
    bar.m_dHigh = 4;
    bar.m_dLow = 0.5;
    bar.m_dClose = 2;
    bar.m_dVolume = 100;
    bar.m_nCount = 7;
    CGraphIndicator indicator;
    const double expected[] = {1, 4, 0.5, 2, 2.25, 6.5 / 3, 100, 2, 2};
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 9, -1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(indicator.SelectBarPrice(bar, codes[k]), expected[k]) << "code " << codes[k];
    indicator.m_params.VolumeInTrades = 1;
    EXPECT_EQ(indicator.SelectBarPrice(bar, 6), 7.0) << "the trade count";
}

// One average over the closes as bars (the moving average indicator with
// both flags off) and over the same values as a series.
struct AverageCase {
    // Bars and series hold separate expectations because the two paths differ for some methods:
    // the endpoint is rounded over bars, and the adaptive average has values over bars but is
    // empty over a series.
    const char* name;
    int method, period;
    std::vector<double> prices, bars, series;
};

TEST(IndicatorBlocks, AveragesOfBarsAndOfSeries)
{
    // The fit through 0.1, 0.2, 0.4 has mean 0.2333 and slope 0.15, so its line ends at 0.2333 +
    // 0.15 = 0.3833. The cast repeats the single-precision step expected over bars.
    const double endpointBars = double(float(0.38333333333333336));
    // Until the period fills, the window grows from the first bar, so the simple average starts 1,
    // 1.5, 2. The exponential weight is 2 / (3 + 1) = 0.5; smoothing uses 1 / 3, so 4/3 + (3 -
    // 4/3) / 3 = 17/9. The weighted row ends at (1 + 4 + 9) / 6. The triangular row equals a
    // two-bar mean taken twice: 1, 1.5, 2.5, 3.5, then 1, 1.25, 2, 3. A period of -4 counts as 1
    // and returns the input.
    const AverageCase cases[] = {
        {"simple", 0, 3, {1, 2, 3, 4}, {1, 1.5, 2, 3}, {1, 1.5, 2, 3}},
        {"exponential", 1, 3, {1, 2, 3}, {1, 1.5, 2.25}, {1, 1.5, 2.25}},
        {"smoothing", 5, 3, {1, 2, 3}, {1, 4.0 / 3, 17.0 / 9}, {1, 4.0 / 3, 17.0 / 9}},
        {"weighted", 6, 3, {1, 2, 3}, {1, 5.0 / 3, 14.0 / 6}, {1, 5.0 / 3, 14.0 / 6}},
        {"triangular", 2, 3, {1, 2, 3, 4}, {1, 1.25, 2, 3}, {1, 1.25, 2, 3}},
        {"endpoint of a rise", 3, 3, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"endpoint of a turn", 3, 3, {1, 3, 2}, {1, 3, double(2.5f)}, {1, 3, 2.5}},
        // The line's value at the bar rounds to single precision over bars only.
        {"endpoint rounding", 3, 3, {0.1, 0.2, 0.4}, {0.1, double(0.2f), endpointBars}, {0.1, 0.2, 0.38333333333333336}},
        // The filter over 1, 2, 3 is 1 from the second bar: a = 1 * 2 / 4.
        {"adaptive", 4, 3, {1, 2, 3}, {1, 1.5, 2.25}, {kIndicatorEmpty, kIndicatorEmpty, kIndicatorEmpty}},
        {"no such method", 9, 3, {1, 2, 3}, {kIndicatorEmpty, kIndicatorEmpty, kIndicatorEmpty},
         {kIndicatorEmpty, kIndicatorEmpty, kIndicatorEmpty}},
        {"period below 1", 0, -4, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
    };
    // Each row runs through the whole indicator first, then hands the same prices straight to
    // AverageOfSeries, so a failure shows which of the two paths broke.
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        IndicatorOnGraph on(IK_MA, FlatBars(c.prices));
        on.Params().Periods1 = c.period;
        on.Params().AverageMethod = c.method;
        EXPECT_TRUE(SeriesMatch(Values(on.Run()), c.bars, 1e-15));
        CDoubleArray input;
        input.assign(c.prices.begin(), c.prices.end());
        EXPECT_TRUE(SeriesMatch(Values(on.indicator->AverageOfSeries(input, c.period, c.method)), c.series, 1e-15));
    }
    // The rounding is to single precision, not some nearby double.
    IndicatorOnGraph on(IK_MA, FlatBars({0.1, 0.2, 0.4}));
    on.Params().Periods1 = 3;
    on.Params().AverageMethod = 3;
    EXPECT_NE(on.Run()[2], 0.38333333333333336);
}

TEST(IndicatorBlocks, ASeriesOfEqualValuesAveragesToExactlyThatValue)
{
    // A running sum would carry the rounding of 0.1 + 0.1 + 0.1 and of the
    // values that left the window.
    CGraphIndicator indicator;
    // With period 3, index 4 is the first window holding nothing but 0.1, just after 1e6 has left,
    // and index 9 the first of zeros alone. The comparisons below are exact, so even a last-bit
    // residue of 1e6 fails them.
    CDoubleArray input = Series({7.3, 1e6, 0.1, 0.1, 0.1, 0.1, 0.1, 0, 0, 0});
    const CDoubleArray& mean = indicator.AverageOfSeries(input, 3, 0);
    EXPECT_EQ(mean[4], 0.1);
    EXPECT_EQ(mean[6], 0.1);
    EXPECT_EQ(mean[9], 0.0);
}

TEST(IndicatorBlocks, FullRangeAndVolumeWeighting)
{
    // Weighted from the first bar: (10 + 60) / 4 = 17.5, then (70 + 30) / 5 = 20, then (100 + 80)
    // / 7. Over two bars the last value is (30 + 80) / 3. When the averaged field is the volume
    // itself, the weights drop out: (1 + 3) / 2 = 2. The full-range exponential takes its weight
    // from the bar count, 2 / (4 + 1) = 0.4, so 10 + 0.4 * 10 = 14.
    struct Case {
        const char* name;
        int method, field;
        bool fullRange, weighted;
        std::vector<double> expected;
    } const cases[] = {
        // Prices 10, 20, 30, 40 with volumes 1, 3, 0, 2: the zero volume weighs 1.
        {"running mean", 0, 3, true, false, {10, 15, 20, 25}},
        {"running weighted mean", 0, 3, true, true, {10, 17.5, 20, 180.0 / 7}},
        {"window weighted mean", 0, 3, false, true, {10, 17.5, 22.5, 110.0 / 3}},
        {"volumes weigh 1 by themselves", 0, 6, false, true, {1, 2, 1.5, 1}},
        {"exponential over all bars", 1, 3, true, false, {10, 14, 20.4, 28.24}},
    };
    std::vector<CBar> bars = FlatBars({10, 20, 30, 40});
    const double volumes[] = {1, 3, 0, 2};
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].m_dVolume = volumes[i];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndicatorOnGraph on(IK_MA, bars);
        // The period stays 2 in the full-range rows as well, which shows that it is ignored there:
        // the running mean at the third bar is 20, where a two-bar window would give 25.
        on.Params().Periods1 = 2;
        on.Params().AverageMethod = c.method;
        on.Params().PriceField = c.field;
        on.Params().FullRange = c.fullRange;
        on.Params().VolumeAdjusted = c.weighted;
        EXPECT_TRUE(SeriesMatch(Values(on.Run()), c.expected, 1e-15));
    }
}

TEST(IndicatorBlocks, ExtremesChangesAndTrueRange)
{
    // Volumes are 10, 20, 30, 40 and trade counts 0, 1, 2, 3, so a result tells which of the two
    // was read.
    std::vector<CBar> bars = FlatBars({10, 12, 9, 11});
    const double highs[] = {11, 13, 12, 11.5}, lows[] = {9, 11.5, 8, 10.5};
    for (size_t i = 0; i < 4; ++i) {
        bars[i].m_dHigh = highs[i];
        bars[i].m_dLow = lows[i];
        bars[i].m_dVolume = double(10 * (i + 1));
        bars[i].m_nCount = int(i);
    }
    IndicatorOnGraph on(IK_MA, bars);
    CGraphIndicator& ind = *on.indicator;
    CDoubleArray a, b;
    ind.RollingMinimum(a, 2, PF_LOW);
    EXPECT_TRUE(SeriesMatch(Values(a), {9, 9, 8, 8}));
    ind.RollingMaximum(a, 0, PF_HIGH);
    EXPECT_TRUE(SeriesMatch(Values(a), {11, 13, 12, 11.5})) << "a period below 1 is the bar itself";
    ind.RollingMinMax(a, b, 3, PF_CLOSE);
    EXPECT_TRUE(SeriesMatch(Values(a), {10, 10, 9, 9}));
    EXPECT_TRUE(SeriesMatch(Values(b), {10, 12, 12, 12}));
    // Bars without a partner two bars back give 0, not the empty value; then 9 - 10 = -1 and 11 -
    // 12 = -1.
    ind.PriceChange(a, 2, PF_CLOSE);
    EXPECT_TRUE(SeriesMatch(Values(a), {0, 0, -1, -1}));
    // Volume changes read the traded volume even while volume means trades.
    ind.m_params.VolumeInTrades = 1;
    // A period of 0 counts as 1 here. Reading trade counts would give steps of 1 instead of 10.
    ind.PriceChange(a, 0, PF_VOLUME);
    EXPECT_TRUE(SeriesMatch(Values(a), {0, 10, 10, 10}));
    ind.RollingMaximum(a, 4, PF_VOLUME);
    EXPECT_TRUE(SeriesMatch(Values(a), {0, 1, 2, 3})) << "extremes read the trade count";
    // The previous close widens the bar's range: at the second bar the low 11.5 gives way to the
    // close 10, so 13 - 10 = 3. The first bar has no previous close and uses high minus low.
    // TrueLow below follows the same rule, min(11.5, 10) = 10.
    ind.TrueRange(a);
    EXPECT_TRUE(SeriesMatch(Values(a), {2, 3, 4, 2.5}));
    ind.TrueLow(a);
    EXPECT_TRUE(SeriesMatch(Values(a), {9, 10, 8, 9}));
}

TEST(IndicatorBlocks, FitsSolveWhatTheyCanAndRefuseTheRest)
{
    const int32_t x[] = {0, 1, 2, 3, 4};
    const double line[] = {5, 3, 1, -1, -3};
    // Eight slots are the most a fit may fill; the last argument of PolynomialRegression counts
    // coefficients, so it is the degree plus one, and 0 and 9 are both refused below.
    double c[8] = {};
    ASSERT_TRUE(LinearRegression(x, line, 5, c));
    EXPECT_DOUBLE_EQ(c[0], 5);
    EXPECT_DOUBLE_EQ(c[1], -2);
    EXPECT_FALSE(LinearRegression(x, line, 1, c)) << "one point";
    const double cubic[] = {1, 2, 9, 28, 65};   // 1 + x^3
    ASSERT_TRUE(PolynomialRegression(x, cubic, 5, c, 4));
    EXPECT_NEAR(c[0], 1, 1e-9);
    EXPECT_NEAR(c[1], 0, 1e-9);
    EXPECT_NEAR(c[2], 0, 1e-9);
    EXPECT_NEAR(c[3], 1, 1e-9);
    // One coefficient leaves the constant alone: 105 / 5 = 21.
    ASSERT_TRUE(PolynomialRegression(x, cubic, 5, c, 1));
    EXPECT_DOUBLE_EQ(c[0], 21) << "degree 0 is the mean";
    EXPECT_FALSE(PolynomialRegression(x, cubic, 5, c, 0));
    EXPECT_FALSE(PolynomialRegression(x, cubic, 5, c, 9));
    const int32_t same[] = {3, 3, 3};
    EXPECT_FALSE(PolynomialRegression(same, cubic, 3, c, 3)) << "a zero pivot";

    // Degree 7 forms x^14: 22 still fits 64 bits, 23 does not.
    std::vector<int32_t> xs(24);
    std::iota(xs.begin(), xs.end(), 0);
    std::vector<double> ys(24, 1.0);
    // With 23 points the largest x is 22, and 22^14 is about 6.2e18, below the signed limit of
    // about 9.2e18. One point more brings 23^14, about 1.16e19, above it.
    EXPECT_TRUE(PolynomialRegression(xs.data(), ys.data(), 23, c, 8));
    EXPECT_FALSE(PolynomialRegression(xs.data(), ys.data(), 24, c, 8));
}

TEST(IndicatorBlocks, RegressionOfBarsLooksOneBarAheadWithTheWholePolynomial)
{
    // Bars on t^4: a degree-4 fit over 6 bars is exact, so the bar ahead is
    // (t + 1)^4; the first four coefficients alone would miss by c4.
    std::vector<double> prices;
    for (int t = 0; t < 12; ++t)
        prices.push_back(std::pow(t, 4));
    for (IndicatorKind kind : {IndicatorKind(IK_LRI), IndicatorKind(IK_TSF), IndicatorKind(IK_LRS)}) {
        IndicatorOnGraph on(kind, FlatBars(prices));
        on.Params().Periods1 = 6;
        on.Params().PolyOrder = 4;
        const CDoubleArray& out = on.Run();
        // Bar 5 is the first with a full window of six. There the three kinds give 5^4 = 625, 6^4
        // = 1296 and the difference, 671. The tolerance grows with the value, which reaches 12^4 =
        // 20736.
        for (int t = 5; t < 12; ++t) {
            const double at = std::pow(t, 4), ahead = std::pow(t + 1, 4);
            const double expected = kind == IK_LRI ? at : kind == IK_TSF ? ahead : ahead - at;
            EXPECT_NEAR(out[size_t(t)], expected, 1e-6 * ahead) << "kind " << kind << " bar " << t;
        }
        // Up to the degree the window is too short: the oldest value, no slope.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(out[size_t(t)], kind == IK_LRS ? 0.0 : prices[0]) << "kind " << kind << " bar " << t;
    }
}

TEST(IndicatorBlocks, RegressionBeyondEightCoefficientsOrSixtyFourBitsIsEmpty)
{
    // Prices start at 100, so the oldest value is distinct from the slope of 0 on the short
    // windows.
    std::vector<double> prices;
    for (int t = 0; t < 40; ++t)
        prices.push_back(100 + t % 7);
    for (IndicatorKind kind : {IndicatorKind(IK_LRI), IndicatorKind(IK_TSF), IndicatorKind(IK_LRS)}) {
        IndicatorOnGraph on(kind, FlatBars(prices));
        on.Params().Periods1 = 14;
        // Order 8 needs nine coefficients, one too many. Bars 0 to 7 have at most eight bars
        // behind them and still take the short-window answer; from bar 8 the fit is tried and
        // refused.
        on.Params().PolyOrder = 8;
        const CDoubleArray& out = on.Run();
        for (int t = 0; t < 40; ++t) {
            if (t < 8)
                EXPECT_EQ(out[size_t(t)], kind == IK_LRS ? 0.0 : prices[0]) << t;
            else
                EXPECT_TRUE(IsEmptyValue(out[size_t(t)])) << t;
        }
        // Degree 7 over 30 bars: windows of 24 bars or more leave 64 bits.
        on.Params().Periods1 = 30;
        on.Params().PolyOrder = 7;
        const CDoubleArray& wide = on.Run();
        // Bar t has t + 1 bars in its window until the period of 30 is reached. Bar 22 still fits
        // with x up to 22; bar 23 brings x = 23 and turns empty, as does every later bar.
        for (int t = 7; t < 40; ++t)
            EXPECT_EQ(IsEmptyValue(wide[size_t(t)]), t >= 23) << "kind " << kind << " bar " << t;
    }
}

TEST(IndicatorBlocks, RecalculationRangesEveryOutputAndSkipsEmptyBars)
{
    // The two-bar means are 1, 1.5, 2.5, 3.5 and the deviations 0, 0.5, 0.5, 0.5. The upper band
    // therefore ends at 3.5 + 0.5 = 4, while the mean alone would stop the range at 3.5.
    IndicatorOnGraph bands(IK_BB, FlatBars({1, 2, 3, 4}));
    bands.Params().Periods1 = 2;
    bands.Params().Deviations = 1;
    bands.Run();
    const CGraphIndicator& b = *bands.indicator;
    ASSERT_EQ(b.m_output[1].size(), 4u);
    EXPECT_TRUE(b.m_bRangeValid);
    EXPECT_DOUBLE_EQ(b.m_dRangeMin, 1.0) << "the lower band at the first bar";
    EXPECT_DOUBLE_EQ(b.m_dRangeMax, 4.0) << "the upper band at the last bar";

    // The first bar has no value and takes no part.
    IndicatorOnGraph trix(IK_TRIX, FlatBars({100, 100, 100}));
    // Flat prices change by 0, and the first bar has no earlier one to change from. If its empty
    // marker were counted, the minimum and maximum could not both be 0. A range of zero width is
    // still valid.
    trix.Run();
    EXPECT_TRUE(IsEmptyValue(trix.indicator->m_output[0][0]));
    EXPECT_TRUE(trix.indicator->m_bRangeValid);
    EXPECT_EQ(trix.indicator->m_dRangeMin, 0.0);
    EXPECT_EQ(trix.indicator->m_dRangeMax, 0.0);

    // No bars: empty outputs, no range.
    IndicatorOnGraph none(IK_BB);
    none.Run();
    for (const CDoubleArray& out : none.indicator->m_output)
        EXPECT_TRUE(out.empty());
    EXPECT_FALSE(none.indicator->m_bRangeValid);
}

TEST(IndicatorBlocks, InactiveOrHiddenIndicatorsKeepTheirOutputsAndRange)
{
    for (bool hide : {false, true}) {
        IndicatorOnGraph on(IK_MA, FlatBars({1, 2, 3}));
        on.Params().Periods1 = 2;
        on.Run();
        // A copy is needed, since the later runs work on this same output.
        const std::vector<double> before = Values(on.indicator->m_output[0]);
        // Four new bars replace three, so a recalculation that wrongly went ahead would show in
        // both the size and the values.
        on.graph.m_bars = FlatBars({50, 60, 70, 80});
        if (hide)
            on.indicator->SetVisible(0);
        else
            on.indicator->m_bActive = 0;
        on.Run();
        EXPECT_EQ(Values(on.indicator->m_output[0]), before);
        EXPECT_EQ(on.indicator->m_dRangeMax, 2.5);
        // Back on, the next recalculation catches up.
        on.indicator->SetVisible(1);
        on.indicator->m_bActive = 1;
        on.Run();
        EXPECT_EQ(on.indicator->m_output[0].size(), 4u);
        EXPECT_EQ(on.indicator->m_dRangeMax, 75.0);
    }
}

TEST(IndicatorBlocks, AKindOutsideTheTableComputesNothing)
{
    IndicatorOnGraph on(IK_MA, FlatBars({1, 2, 3}));
    on.Run();
    on.indicator->m_nKind = 41;
    on.indicator->m_output[1] = Series({9});
    // With the bars gone, a known kind would empty its outputs, so the sizes kept below show that
    // nothing was computed or resized. The maximum of 9 comes from the value planted in the second
    // output.
    on.graph.m_bars.clear();
    on.Run();
    EXPECT_EQ(on.indicator->m_output[0].size(), 3u) << "outputs as they were";
    EXPECT_EQ(on.indicator->m_output[1].size(), 1u);
    // The range is rebuilt from the outputs kept.
    EXPECT_TRUE(on.indicator->m_bRangeValid);
    EXPECT_EQ(on.indicator->m_dRangeMin, 1.0);
    EXPECT_EQ(on.indicator->m_dRangeMax, 9.0);
}

TEST(IndicatorBlocks, SeriesOperations)
{
    CDoubleArray a = Series({1, 2, 3});
    // Subtracting a shorter series stops at its end: 1 - 1 and 2 - 1, while the third value stays
    // 3. Fill keeps the length, and CopyFrom gives an empty series the length of its source.
    a.Subtract(Series({1, 1}));
    EXPECT_EQ(Values(a), (std::vector<double>{0, 1, 3}));
    a.Fill(4);
    EXPECT_EQ(Values(a), (std::vector<double>{4, 4, 4}));
    CDoubleArray b;
    b.CopyFrom(Series({5}));
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b[0], 5);
}

} // namespace
