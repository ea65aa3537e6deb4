// The formulas at their edges: no bars, one bar, equal bars, falling and
// zero prices, the guards of every ratio, which outputs each kind fills,
// and the faults of the published rules that the engine mends.
#include "support/IndicatorTest.h"

#include <cmath>
#include <limits>

namespace {

std::vector<double> Repeat(double value, size_t count)
{
    // Parentheses choose the constructor that takes a count and a value; braces would ask for a
    // list of two elements instead.
    return std::vector<double>(count, value);
}

TEST(IndicatorFormulas, NoBarsGiveEmptyOutputsForEveryKind)
{
    // Kinds are consecutive numbers from 0, so counting up to kIndicatorKindCount reaches each of
    // them, and a kind added below that bound joins the test by itself.
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind) {
        IndicatorOnGraph on(kind);
        // Three values are planted in the last output, which in the table of the next test only BB
        // and KC fill. The emptiness check below therefore shows that a run without bars clears an
        // output and does not merely leave it alone.
        on.indicator->m_output[2].assign(3, 1.0);   // stale values go too
        on.Run();
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(on.indicator->m_output[k].empty()) << "kind " << kind << " output " << k;
        EXPECT_FALSE(on.indicator->m_bRangeValid) << "kind " << kind;
    }
}

TEST(IndicatorFormulas, EachKindFillsItsOutputs)
{
    // Outputs with and without Oscillator.
    struct Case {
        IndicatorKind kind;
        int plain, oscillator;
    } const cases[] = {{IK_MACD, 2, 1}, {IK_AROON, 2, 1}, {IK_BB, 3, 3}, {IK_KC, 3, 3}, {IK_PC, 2, 2},
                       {IK_VPI, 2, 2},  {IK_STOCH, 2, 2}, {IK_SMI, 2, 2}, {IK_MA, 1, 1}, {IK_SAR, 1, 1}};
    // A kind missing from the table is expected to fill one output in both modes. IK_MACD, for
    // example, fills two lines, but only one when Oscillator is set.
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind) {
        int plain = 1, oscillator = 1;
        for (const Case& c : cases)
            if (c.kind == kind) {
                plain = c.plain;
                oscillator = c.oscillator;
            }
        for (bool osc : {false, true}) {
            IndicatorOnGraph on(kind, FixtureBars());
            on.Params().Oscillator = osc;
            on.Run();
            // Outputs below this count must hold one value for each bar, and those from it on must
            // be empty. With an expected count of 1, output 0 is full and outputs 1 and 2 have
            // size 0.
            const int expected = osc ? oscillator : plain;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(on.indicator->m_output[k].size(), k < expected ? FixtureBars().size() : 0u)
                    << "kind " << kind << " output " << k << (osc ? " oscillator" : "");
            EXPECT_TRUE(on.indicator->m_bRangeValid) << "kind " << kind;
        }
    }
}

TEST(IndicatorFormulas, OneBar)
{
    std::vector<CBar> bar = FlatBars({20});
    // The open of 21 lies above the close of 20, so the bar counts as falling and IK_SAR starts at
    // the high of 22. IK_OBV starts at the volume of 300. Kinds that compare with an earlier bar
    // have none here and give their warm-up value, such as 100 for IK_MOM and 1 for IK_ROC.
    bar[0].m_dOpen = 21;
    bar[0].m_dHigh = 22;
    bar[0].m_dLow = 18;
    bar[0].m_dVolume = 300;
    struct Case {
        IndicatorKind kind;
        double out0;
    } const cases[] = {{IK_MA, 20},  {IK_RSI, 50}, {IK_MFI, 50},  {IK_MOM, 100},
                       {IK_ROC, 1},  {IK_OBV, 300}, {IK_NVI, 1},  {IK_PVI, 1},
                       {IK_TRIX, kIndicatorEmpty}, {IK_SAR, 22}, {IK_AROON, 100}, {IK_CMO, 0}};
    for (const Case& c : cases) {
        IndicatorOnGraph on(c.kind, bar);
        const CDoubleArray& out = on.Run();
        // An assertion, because out[0] is read next and must exist.
        ASSERT_EQ(out.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(out[0], c.out0) << "kind " << c.kind;
        if (c.kind == IK_AROON) {
            EXPECT_EQ(on.indicator->m_output[1][0], 100.0) << "down";
        }
    }
    // A bar that did not fall starts the stop at its low.
    bar[0].m_dOpen = 19;
    IndicatorOnGraph rising(IK_SAR, bar);
    EXPECT_EQ(rising.Run()[0], 18.0);
}

TEST(IndicatorFormulas, EqualBars)
{
    // Nothing moves over these 30 bars, so every ratio in the table meets a zero divisor or a zero
    // difference. IK_PDI and IK_MDI are both 100 without any range, and since they are equal IK_DX
    // is 0. IK_CCI has a mean deviation of 0 and so no value at all.
    const std::vector<CBar> bars = FlatBars(Repeat(100, 30));
    struct Case {
        IndicatorKind kind;
        int method;
        double value;
    } const cases[] = {{IK_CMO, 0, 0},  {IK_RSI, 0, 50}, {IK_RSI, 1, 50}, {IK_RSI, 5, 50}, {IK_STOCH, 0, 50},
                       {IK_VHF, 0, 0},  {IK_UO, 0, 0},   {IK_DX, 0, 0},   {IK_PDI, 0, 100}, {IK_MDI, 0, 100},
                       {IK_CCI, 0, kIndicatorEmpty}, {IK_AD, 0, 0}, {IK_MOM, 0, 100}, {IK_PO, 0, 0}};
    for (const Case& c : cases) {
        IndicatorOnGraph on(c.kind, bars);
        on.Params().AverageMethod = c.method;
        EXPECT_TRUE(SeriesMatch(on.Run(), Repeat(c.value, bars.size()), 0)) << "kind " << c.kind << " method " << c.method;
    }
    // The Fisher transform starts from x = 1: v0 = 1/3.
    IndicatorOnGraph fish(IK_FISH, bars);
    // With x = 1 the first smoothed value is 2/3 * (1 - 0.5) = 1/3. The transform is then 0.5 *
    // ln((4/3) / (2/3)) = 0.5 * ln 2, about 0.3466.
    EXPECT_DOUBLE_EQ(fish.Run()[0], 0.5 * std::log((1 + 1.0 / 3) / (1 - 1.0 / 3)));
}

TEST(IndicatorFormulas, EqualPricesThatSumInexactlyStillHaveNoChannelIndex)
{
    // 0.1 + 0.1 + 0.1 is not 0.3: the mean deviation of equal typical
    // prices must still be exactly 0, from the first bar and after a
    // stretch of other prices.
    std::vector<double> prices = Repeat(0.1, 20);
    // These are bars 20 to 23. The price of 1e6 is far larger than its neighbours, so a sum that
    // added it and later subtracted it could keep a rounding error, which the equal bars after it
    // would reveal.
    for (double p : {7.3, 1e6, 3.14159, 42.0})
        prices.push_back(p);
    // Bars 24 to 53. With a window of 14, bar 50 averages the deviations of bars 37 to 50, and the
    // average behind bar 37 reaches back to bar 24, hence the 26 bars to wait.
    for (int k = 0; k < 30; ++k)
        prices.push_back(217.85);
    IndicatorOnGraph on(IK_CCI, FlatBars(prices));
    const CDoubleArray& cci = on.Run();
    for (size_t i = 0; i < 20; ++i)
        EXPECT_TRUE(IsEmptyValue(cci[i])) << i;
    // Bars 24 + 26 on: the typical price and every average in the window agree.
    for (size_t i = 24 + 26; i < prices.size(); ++i)
        EXPECT_TRUE(IsEmptyValue(cci[i])) << i;
    // Bar 22 lies among the changing prices and must have a value; without this check an engine
    // that never gave one would pass.
    EXPECT_FALSE(IsEmptyValue(cci[22]));
}

TEST(IndicatorFormulas, FallingClosesGiveRsiZeroWithEveryMethod)
{
    std::vector<double> prices;
    // The closes run from 100 down to 81, each change being -1. The gains stay 0, so the index is
    // 100 * 0 / (0 + losses) = 0 from the second bar on.
    for (int i = 0; i < 20; ++i)
        prices.push_back(100 - i);
    for (int method : {0, 1, 5}) {
        IndicatorOnGraph on(IK_RSI, FlatBars(prices));
        on.Params().AverageMethod = method;
        const CDoubleArray& rsi = on.Run();
        EXPECT_EQ(rsi[0], 50.0) << "no change yet";
        for (size_t i = 1; i < rsi.size(); ++i)
            EXPECT_EQ(rsi[i], 0.0) << "method " << method << " bar " << i;
    }
    // Rising closes give 100; another method gives 0 everywhere.
    IndicatorOnGraph rising(IK_RSI, FlatBars({1, 2, 3}));
    EXPECT_EQ(rising.Run()[2], 100.0);
    // The same object runs again with another method, so this also checks that a second run
    // replaces the values of the first.
    rising.Params().AverageMethod = 2;
    EXPECT_TRUE(SeriesMatch(rising.Run(), {0, 0, 0}, 0));
}

TEST(IndicatorFormulas, ZeroPricesKeepTheirRatiosDefined)
{
    // Every price is 0, so a kind that divides by a price or an average must take its guard. IK_FO
    // and IK_TRIX give no value, IK_MOM and IK_ROC keep their warm-up values of 100 and 1, and
    // IK_NVI stays at its start of 1.
    const std::vector<CBar> zero = FlatBars(Repeat(0, 12));
    struct Case {
        IndicatorKind kind;
        double value;
    } const cases[] = {{IK_FO, kIndicatorEmpty}, {IK_PO, 0}, {IK_MOM, 100}, {IK_ROC, 1},
                       {IK_NVI, 1},  {IK_TRIX, kIndicatorEmpty}, {IK_STOCH, 50}, {IK_VHF, 0}};
    for (const Case& c : cases) {
        IndicatorOnGraph on(c.kind, zero);
        EXPECT_TRUE(SeriesMatch(on.Run(), Repeat(c.value, zero.size()), 0)) << "kind " << c.kind;
    }
}

TEST(IndicatorFormulas, AdxrBeforeItsLagIsHalfTheAdxAndANegativeLagIsRefused)
{
    IndicatorOnGraph adx(IK_ADX, FixtureBars());
    IndicatorOnGraph adxr(IK_ADXR, FixtureBars());
    const CDoubleArray& a = adx.Run();
    const CDoubleArray& r = adxr.Run();
    // Bar 13 has no bar 14 places earlier, so the missing term counts as 0 and half of a[13]
    // remains. Bar 14 is the first to add a real one, a[0].
    for (size_t i = 0; i < 14; ++i)
        EXPECT_DOUBLE_EQ(r[i], a[i] * 0.5) << i;
    for (size_t i = 14; i < a.size(); ++i)
        EXPECT_NEAR(r[i], (a[i] + a[i - 14]) * 0.5, 1e-12) << i;

    // The object still holds the outputs of its first run, so the checks below show that a refused
    // period also drops the earlier values and the range. The reference r is not read after this
    // point.
    adxr.Params().Periods1 = -3;
    adxr.Run();
    for (const CDoubleArray& out : adxr.indicator->m_output)
        EXPECT_TRUE(out.empty());
    EXPECT_FALSE(adxr.indicator->m_bRangeValid);
}

TEST(IndicatorFormulas, AdaptiveAverageSmoothsAFallAsAnEqualRise)
{
    std::vector<double> rise, fall;
    for (int i = 0; i < 40; ++i) {
        const double p = 100 + 10 * std::sin(i * 0.3) + i * 0.2;
        rise.push_back(p);
        // The falling series mirrors the rising one about 150: the first prices are 100 and 200,
        // and each pair sums to 300. Distances between prices are the same in both, so the
        // smoothing must be too, and the two averages must also sum to 300 within rounding.
        fall.push_back(300 - p);
    }
    IndicatorOnGraph up(IK_AMA, FlatBars(rise));
    IndicatorOnGraph down(IK_AMA, FlatBars(fall));
    const CDoubleArray& u = up.Run();
    const CDoubleArray& d = down.Run();
    for (size_t i = 0; i < rise.size(); ++i)
        EXPECT_NEAR(u[i] + d[i], 300, 1e-9) << i;
}

TEST(IndicatorFormulas, AverageMethodsWithoutValuesOverDerivedSeriesLeaveNoValue)
{
    // The adaptive method reads bar prices: over a derived series it has
    // no values, and lines built on it have none either.
    struct Case {
        IndicatorKind kind;
        int output;
        bool empty;
    } const cases[] = {{IK_ATR, 0, true},   {IK_EFI, 0, true},  {IK_QSTK, 0, true}, {IK_MACD, 0, false},
                       {IK_MACD, 1, true},  {IK_KC, 0, false},  {IK_KC, 1, true},   {IK_VPI, 0, true},
                       {IK_STOCH, 0, false}, {IK_STOCH, 1, true}, {IK_SMI, 0, true}, {IK_SMI, 1, true}};
    // An output has values where it averages bar prices or needs no average, as with output 0 of
    // IK_MACD and IK_STOCH. It has none where it averages a computed series, such as the true
    // range behind output 1 of IK_KC.
    for (const Case& c : cases) {
        IndicatorOnGraph on(c.kind, FixtureBars());
        on.Params().AverageMethod = 4;
        on.Run();
        const CDoubleArray& out = on.indicator->m_output[c.output];
        ASSERT_EQ(out.size(), FixtureBars().size());
        int empty = 0;
        for (double v : out) {
            EXPECT_FALSE(std::isnan(v));
            // The bool adds 0 or 1, so this counts the bars without a value. The check after the
            // loop accepts only all or none, and a partly filled output fails.
            empty += IsEmptyValue(v);
        }
        EXPECT_EQ(empty, c.empty ? int(out.size()) : 0) << "kind " << c.kind << " output " << c.output;
    }
    IndicatorOnGraph oscillator(IK_MACD, FixtureBars());
    oscillator.Params().AverageMethod = 4;
    // The oscillator subtracts the signal line, which has no values with this method. It therefore
    // has none either, though it keeps one entry per bar, and no range can be taken from it.
    oscillator.Params().Oscillator = 1;
    EXPECT_TRUE(SeriesMatch(oscillator.Run(), Repeat(kIndicatorEmpty, FixtureBars().size()), 0));
    EXPECT_FALSE(oscillator.indicator->m_bRangeValid);
}

TEST(IndicatorFormulas, RatioMethodsAndVolumeInTrades)
{
    const std::vector<CBar> bars = FlatBars({100, 110, 121});
    IndicatorOnGraph roc(IK_ROC, bars);
    roc.Params().Periods1 = 1;
    // The closes rise by 10 percent twice. RatioMethod 0 gives percentages, 10 and 10, and
    // RatioMethod 1 gives differences, 10 and 11. The first bar keeps the warm-up value of 1 in
    // both.
    EXPECT_TRUE(SeriesMatch(roc.Run(), {1, 10, 10}));
    roc.Params().RatioMethod = 1;
    EXPECT_TRUE(SeriesMatch(roc.Run(), {1, 10, 11}));

    IndicatorOnGraph po(IK_PO, bars);
    po.Params().Periods1 = 1;
    po.Params().Periods2 = 2;
    // The two-bar averages are 105 and 115.5, so the price stands about 4.76 percent above them on
    // both later bars. As differences that is 110 - 105 = 5 and 121 - 115.5 = 5.5.
    EXPECT_TRUE(SeriesMatch(po.Run(), {0, 110 * 100.0 / 105 - 100, 121 * 100.0 / 115.5 - 100}));
    po.Params().RatioMethod = 1;
    EXPECT_TRUE(SeriesMatch(po.Run(), {0, 5, 5.5}));
    po.Params().RatioMethod = 2;
    EXPECT_TRUE(SeriesMatch(po.Run(), {0, 0, 0}));

    std::vector<CBar> counted = bars;
    // Only the middle bar gets a count of its own, so the expected 10, 4, 10 shows that trades are
    // read bar by bar.
    counted[1].m_nCount = 4;
    IndicatorOnGraph volume(IK_V, counted);
    EXPECT_TRUE(SeriesMatch(volume.Run(), {100, 100, 100}));
    volume.Params().VolumeInTrades = 1;
    EXPECT_TRUE(SeriesMatch(volume.Run(), {10, 4, 10}));
}

TEST(IndicatorFormulas, OscillatorsOfMacdAndAroonAreTheirDifferences)
{
    for (IndicatorKind kind : {IndicatorKind(IK_MACD), IndicatorKind(IK_AROON)}) {
        IndicatorOnGraph lines(kind, FixtureBars());
        lines.Run();
        // A second object is needed because the oscillator goes into output 0, where the first
        // line stands when Oscillator is off.
        IndicatorOnGraph oscillator(kind, FixtureBars());
        oscillator.Params().Oscillator = 1;
        oscillator.Run();
        std::vector<double> difference;
        for (size_t i = 0; i < FixtureBars().size(); ++i)
            difference.push_back(lines.indicator->m_output[0][i] - lines.indicator->m_output[1][i]);
        EXPECT_TRUE(SeriesMatch(oscillator.indicator->m_output[0], difference)) << "kind " << kind;
    }
}

} // namespace

// Parameters as a damaged profile or a typed value can leave them: periods,
// shifts and the regression's degree at the ends of their range. Every kind
// with every average method computes without overflow (the sanitizers
// watch) and without reserving room for more bars than there are.
TEST(IndicatorFormulas, ExtremePeriodsNeitherOverflowNorAllocateBeyondTheBars)
{
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind) {
        for (int32_t method = AM_SIMPLE; method <= AM_WEIGHTED; ++method) {
            // The largest value tests sums such as a period plus an index, the smallest tests
            // negation and subtraction.
            for (const int32_t periods : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " method " << method << " periods " << periods);
                IndicatorOnGraph on(kind, FixtureBars());
                INDPARAMS& p = on.Params();
                p.Periods1 = p.Periods2 = p.Periods3 = p.Periods4 = periods;
                p.AverageMethod = method;
                p.PolyOrder = periods;
                on.Run();
                // Only the size is checked. An empty output passes too, since a kind may refuse a
                // negative period, as ADXR does with -3.
                for (const CDoubleArray& out : on.indicator->m_output)
                    EXPECT_LE(out.size(), FixtureBars().size());
            }
        }
    }
}
