// Every indicator kind over the committed 300-bar fixture against a short
// loop of its own, written here from the indicator's published definition
// and sharing no code with the engine. Where the engine's rules depart from
// the published definition the loop follows the engine's rule, and each such
// departure is named in the case. Values agree to a relative 1e-9 (bars
// without a value exactly).
#include "support/IndicatorTest.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Series = std::vector<double>;
const double kNone = kIndicatorEmpty;

// --- The fixture as plain columns ---
struct Columns {
    // One entry per bar in each column, all in the order of the bars, so a single index reads the
    // same bar everywhere.
    Series open, high, low, close, volume, trades;
    size_t size() const { return close.size(); }
};

const Columns& Data()
{
    // Filled on the first call and kept until the program ends. The lambdas of the cases hold
    // references to these columns and run long after the functions that made them have returned,
    // so this must not become a local copy.
    static const Columns columns = [] {
        Columns c;
        for (const CBar& b : FixtureBars()) {
            c.open.push_back(b.m_dOpen);
            c.high.push_back(b.m_dHigh);
            c.low.push_back(b.m_dLow);
            c.close.push_back(b.m_dClose);
            c.volume.push_back(b.m_dVolume);
            c.trades.push_back(b.m_nCount);
        }
        return c;
    }();
    return columns;
}

Series Median()
{
    const Columns& d = Data();
    Series m(d.size());
    for (size_t i = 0; i < d.size(); ++i)
        m[i] = (d.high[i] + d.low[i]) / 2;
    return m;
}

Series Typical()
{
    const Columns& d = Data();
    Series t(d.size());
    for (size_t i = 0; i < d.size(); ++i)
        t[i] = (d.high[i] + d.low[i] + d.close[i]) / 3;
    return t;
}

// The first index of a window of n bars ending at i (shorter at the start).
size_t From(size_t i, int n)
{
    // With n = 14, bars 0 to 13 start at 0 and bar 14 starts at 1. The 1 is added before n is
    // subtracted because size_t has no negative values; 3 - 14 would wrap to a huge index. The
    // period n must be positive.
    return i + 1 >= size_t(n) ? i + 1 - size_t(n) : 0;
}

// --- Averages as usually written ---
Series Sma(const Series& x, int n)
{
    Series out(x.size());
    // Each window is summed afresh, so no rounding error is carried from bar to bar. The divisor
    // is the number of bars really there: with n = 14, bar 2 divides by 3.
    for (size_t i = 0; i < x.size(); ++i) {
        double sum = 0;
        for (size_t j = From(i, n); j <= i; ++j)
            sum += x[j];
        out[i] = sum / double(i - From(i, n) + 1);
    }
    return out;
}

// The same, where a window of equal values averages to exactly that value
// (a sum of them need not divide back to it).
Series ExactSma(const Series& x, int n)
{
    Series out = Sma(x, n);
    // Replaces the quotient where the window holds one repeated value. Three values of 0.1 sum to
    // slightly more than 0.3, and a third of that is not exactly 0.1; the small difference would
    // turn a mean deviation of 0 into a tiny divisor.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::all_of(x.begin() + std::ptrdiff_t(From(i, n)), x.begin() + std::ptrdiff_t(i + 1),
                        [&](double v) { return v == x[i]; }))
            out[i] = x[i];
    return out;
}

// Exponential with weight alpha, started at the first value.
Series Smooth(const Series& x, double alpha)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : out[i - 1] + alpha * (x[i] - out[i - 1]);
    return out;
}
// A period of 9 gives a weight of 2 / 10 = 0.2 for the newest value.
Series Ema(const Series& x, int n) { return Smooth(x, 2.0 / (n + 1)); }
// The same recursion with a smaller weight: a period of 14 gives 1/14, which is what Ema gives for
// a period of 27.
Series Wilder(const Series& x, int n) { return Smooth(x, 1.0 / n); }

Series Wma(const Series& x, int n)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double sum = 0, weights = 0;
        // The oldest bar of the window weighs 1 and bar i the most. The values 1, 2, 3 average to
        // (1 + 4 + 9) / 6, about 2.33. While the window fills, the weights still begin at 1 on the
        // first bar.
        for (size_t j = From(i, n); j <= i; ++j) {
            const double w = double(j - From(i, n) + 1);
            sum += w * x[j];
            weights += w;
        }
        out[i] = sum / weights;
    }
    return out;
}

// The end iterator is i + 1, so bar i belongs to its own window. The window always holds at least
// that bar, so max_element has an element to return.
Series Highest(const Series& x, int n)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = *std::max_element(x.begin() + std::ptrdiff_t(From(i, n)), x.begin() + std::ptrdiff_t(i + 1));
    return out;
}

// The mirror of Highest, with the same window and the current bar included.
Series Lowest(const Series& x, int n)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = *std::min_element(x.begin() + std::ptrdiff_t(From(i, n)), x.begin() + std::ptrdiff_t(i + 1));
    return out;
}

Series TrueRangeOf()
{
    const Columns& d = Data();
    Series tr(d.size());
    for (size_t i = 0; i < d.size(); ++i) {
        // The previous close stretches the bar's range when the price jumped. With a high of 12, a
        // low of 11 and a previous close of 10, the range is 12 - 10 = 2, not 1. The first bar has
        // no previous close and uses its own high and low.
        const double hi = i ? std::max(d.high[i], d.close[i - 1]) : d.high[i];
        const double lo = i ? std::min(d.low[i], d.close[i - 1]) : d.low[i];
        tr[i] = hi - lo;
    }
    return tr;
}

// The least-squares line through the last n values (fewer at the start),
// in bar time: its value at bar i and its slope per bar. A single value is
// its own line.
void Line(const Series& x, size_t i, int n, double& at, double& slope)
{
    const size_t first = From(i, n);
    const double k = double(i - first + 1);
    // With one value the sum stt below would be 0 and the slope 0 / 0, so this case is answered
    // before the fit.
    if (k < 2) {
        at = x[i];
        slope = 0;
        return;
    }
    double mt = 0, mx = 0;
    for (size_t j = first; j <= i; ++j) {
        mt += double(j);
        mx += x[j];
    }
    mt /= k;
    mx /= k;
    double stt = 0, stx = 0;
    for (size_t j = first; j <= i; ++j) {
        // Both sums are taken around the means. For the values 1 and 3 at bars 4 and 5 the means
        // are 4.5 and 2, stt is 0.5 and stx is 1, so the slope is 2 and the line at bar 5 is 2 + 2
        // * 0.5 = 3.
        stt += (double(j) - mt) * (double(j) - mt);
        stx += (double(j) - mt) * (x[j] - mx);
    }
    slope = stx / stt;
    at = mx + slope * (double(i) - mt);
}

// Chaikin's accumulation/distribution line.
Series AccumulationOf()
{
    const Columns& d = Data();
    Series ad(d.size());
    double total = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const double range = d.high[i] - d.low[i];
        // The range is the divisor, so a bar whose high equals its low is passed over and the
        // total carries on. Otherwise the volume counts by where the close lies: high 12, low 10,
        // close 11.5 and volume 100 add 100 * (1.5 - 0.5) / 2 = 50.
        if (range != 0)
            total += d.volume[i] * ((d.close[i] - d.low[i]) - (d.high[i] - d.close[i])) / range;
        ad[i] = total;
    }
    return ad;
}

// The negative (volume falling) or positive (volume rising) volume index.
Series VolumeIndexOf(bool negative)
{
    const Columns& d = Data();
    Series index(d.size(), 1.0);
    for (size_t i = 1; i < d.size(); ++i) {
        // Both comparisons are strict, so a bar with the same volume as the one before changes
        // neither index.
        const bool moves = negative ? d.volume[i] < d.volume[i - 1] : d.volume[i] > d.volume[i - 1];
        // When the volume moves the right way the index takes the relative change of the close:
        // from 100 to 110 it goes from 1 to 1.1. The earlier close is tested first because it is
        // the divisor.
        index[i] = moves && d.close[i - 1] != 0 ? index[i - 1] * (1 + (d.close[i] - d.close[i - 1]) / d.close[i - 1])
                                                : index[i - 1];
    }
    return index;
}

// Cutler's relative strength: the mean gain and loss over the last n
// changes, weighted by nothing.
Series CutlerRsi(const Series& x, int n)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double gain = 0, loss = 0;
        // Visits the last n changes, which need n + 1 closes, and stops at the first change when
        // fewer exist. For bar 0 the loop does not run, both sums stay 0 and the result is 50.
        for (size_t j = i; j > 0 && i - j < size_t(n); --j) {
            const double change = x[j] - x[j - 1];
            (change > 0 ? gain : loss) += std::fabs(change);
        }
        // Gains of 3 and losses of 1 give 75. Dividing by the sum of both needs a guard only when
        // nothing moved at all; losses alone give 0 without a special case.
        out[i] = gain + loss == 0 ? 50 : 100 * gain / (gain + loss);
    }
    return out;
}

// --- One case per kind ---
struct ReferenceCase {
    // Also becomes the test's name through CaseName, so it must be unique and hold nothing but
    // letters, digits and spaces.
    const char* name;
    IndicatorKind kind;
    // May be null, and then the kind runs with its defaults. The periods written as plain numbers
    // in the loops below rely on those defaults, so a changed default needs a change in the
    // matching loop.
    std::function<void(INDPARAMS&)> change;   // from the kind's defaults
    // Returns the series in the order of the engine's outputs. Their number matters as well: the
    // test expects each output beyond it to be empty.
    std::function<std::vector<Series>()> reference;
    // Where the engine departs from the published definition (the loop
    // follows the engine there).
    const char* deviations;
};

std::vector<ReferenceCase> Cases()
{
    const Columns& d = Data();
    // The lambdas copy n because it is a local variable. They may take d by reference because it
    // is bound to the static columns of Data, which outlive this call.
    const size_t n = d.size();
    return {
        {"AD", IK_AD, nullptr,
         [] { return std::vector<Series>{AccumulationOf()}; },
         "a bar without range adds nothing"},
        {"AMA", IK_AMA, nullptr,
         [&d, n] {
             // Periods 10, 2 and 30 over the close.
             const double fast = double(2.0f / 3.0f), slow = double(2.0f / 31.0f);
             Series ama(n);
             for (size_t i = 0; i < n; ++i) {
                 // The window reaches 10 bars back, so it covers 10 changes and 11 closes. Before
                 // bar 10 it begins at bar 0.
                 const size_t first = i >= 10 ? i - 10 : 0;
                 double noise = 0;
                 for (size_t k = first; k < i; ++k)
                     noise += std::fabs(d.close[i] - d.close[k]);
                 // Bar 0 must stop here, since ama[i - 1] is read below. The test for zero noise
                 // keeps the division defined.
                 if (i == 0 || noise == 0) {
                     ama[i] = d.close[i];
                     continue;
                 }
                 // Because the noise sums distances from the current close, a steady rise does not
                 // reach an efficiency of 1. Ten steps of 1 give a noise of 1 + 2 + ... + 10 = 55
                 // and an efficiency of 10 / 55, about 0.18.
                 const double efficiency = std::fabs(d.close[i] - d.close[first]) / noise;
                 // An efficiency of 0.18 gives about (0.109 + 0.065) squared, or 0.03, of the way
                 // to the price. At 0 only the slow constant is left, squared to about 0.004.
                 const double sc = std::pow(efficiency * (fast - slow) + slow, 2);
                 ama[i] = ama[i - 1] + sc * (d.close[i] - ama[i - 1]);
             }
             return std::vector<Series>{ama};
         },
         "the noise sums the distances of the window's bars from the current price, not the bar-to-bar changes; "
         "before the period ends the change is taken from the first bar; a window without noise restarts at the "
         "price; the smoothing constants are single precision"},
        {"AROON", IK_AROON, nullptr,
         [&d, n] {
             Series up(n), down(n);
             for (size_t i = 0; i < n; ++i) {
                 size_t hi = i, lo = i;
                 // Looks at bar i and the 14 bars before it, 15 in all. The condition adds 14 to j
                 // because i - 14 would wrap for early bars, and the break at 0 is needed because
                 // an unsigned j cannot go below it to end the loop.
                 for (size_t j = i; j + 14 >= i; --j) {
                     if (d.high[j] > d.high[hi])
                         hi = j;
                     if (d.low[j] < d.low[lo])
                         lo = j;
                     if (j == 0)
                         break;
                 }
                 // A highest high 5 bars ago gives 100 * 9 / 14, about 64.3. On the current bar it
                 // gives 100, and 14 bars ago it gives 0.
                 up[i] = 100.0 * (14 - double(i - hi)) / 14;
                 down[i] = 100.0 * (14 - double(i - lo)) / 14;
             }
             return std::vector<Series>{up, down};
         },
         "among equal highs (lows) the newest counts; the look-back stops at the first bar"},
        {"ATR", IK_ATR, nullptr, [&d, n] { return std::vector<Series>{Sma(TrueRangeOf(), 14)}; },
         "a simple average of the true range by default, not Wilder's; warm-up averages the bars there are"},
        {"BB", IK_BB, nullptr,
         [&d, n] {
             const Series mid = Sma(d.close, 20);
             Series upper(n), lower(n);
             for (size_t i = 0; i < n; ++i) {
                 double squares = 0;
                 for (size_t j = From(i, 20); j <= i; ++j)
                     squares += (d.close[j] - mid[i]) * (d.close[j] - mid[i]);
                 // The fixed divisor narrows the bands during warm-up. Two closes of 10 and 12
                 // have a mean of 11 and squares summing to 2, so the deviation is sqrt(2 / 20),
                 // about 0.316, and the bands lie at about 11.63 and 10.37.
                 const double sd = std::sqrt(squares / 20);
                 upper[i] = mid[i] + 2 * sd;
                 lower[i] = mid[i] - 2 * sd;
             }
             return std::vector<Series>{mid, upper, lower};
         },
         "the deviation is divided by the period even while fewer bars are there"},
        {"CAD", IK_CAD, nullptr,
         [n] {
             const Series ad = AccumulationOf();
             // Both averages start at the same first value, so the first bar's difference is
             // exactly 0.
             const Series a = Ema(ad, 3), b = Ema(ad, 10);
             Series out(n);
             for (size_t i = 0; i < n; ++i)
                 out[i] = a[i] - b[i];
             return std::vector<Series>{out};
         },
         "exponential averages start at the first value"},
        {"CCI", IK_CCI, nullptr,
         [&d, n] {
             const Series tp = Typical();
             const Series mean = ExactSma(tp, 14);
             Series deviation(n), cci(n);
             for (size_t i = 0; i < n; ++i)
                 deviation[i] = std::fabs(tp[i] - mean[i]);
             const Series md = ExactSma(deviation, 14);
             for (size_t i = 0; i < n; ++i) {
                 // Without any change of the typical price over the bars the
                 // deviations reach back to, the mean deviation is 0.
                 const size_t first = i >= 26 ? i - 26 : 0;
                 const bool constant = std::all_of(tp.begin() + std::ptrdiff_t(first), tp.begin() + std::ptrdiff_t(i + 1),
                                                   [&](double v) { return v == tp[i]; });
                 cci[i] = constant ? kNone : (tp[i] - mean[i]) / (0.015 * md[i]);
             }
             return std::vector<Series>{cci};
         },
         "the mean deviation averages each bar's distance from its own average (bar by bar), not the window's "
         "distances from the current average; no value where it is 0; a window of equal prices averages to "
         "exactly that price"},
        {"CMO", IK_CMO, nullptr,
         [&d, n] {
             Series cmo(n);
             for (size_t i = 0; i < n; ++i) {
                 double up = 0, down = 0;
                 for (size_t j = From(i, 20); j <= i; ++j) {
                     // The first bar has no change, and d.close[j - 1] would read before the
                     // column.
                     if (j == 0)
                         continue;
                     const double change = d.close[j] - d.close[j - 1];
                     (change > 0 ? up : down) += std::fabs(change);
                 }
                 // Rises of 3 against falls of 1 give 100 * 2 / 4 = 50. The result runs from -100
                 // to 100.
                 cmo[i] = up + down == 0 ? 0 : 100 * (up - down) / (up + down);
             }
             return std::vector<Series>{cmo};
         },
         "warm-up sums the changes there are; 0 without any change"},
    };
}

// The directional system of Wilder, as the engine smooths it.
struct Directional {
    // The four lines are kept together because each builds on the ones before it: dx needs plus
    // and minus, and adx is the smoothed dx.
    Series plus, minus, dx, adx;
};

Directional DirectionalOf(int p)
{
    const Columns& d = Data();
    const size_t n = d.size();
    Series up(n, 0.0), down(n, 0.0);
    for (size_t i = 1; i < n; ++i) {
        const double rise = d.high[i] - d.high[i - 1], fall = d.low[i - 1] - d.low[i];
        // Both are negative on a bar that lies inside the one before. It must be skipped, because
        // the comparisons below would otherwise store a negative move: a rise of -1 and a fall of
        // -2 would put -1 into up.
        if (rise < 0 && fall < 0)
            continue;
        // Only the larger move counts. A rise of 3 with a fall of 1 gives 3 and 0, while a rise
        // and a fall of 2 are kept on both sides.
        up[i] = rise >= fall ? rise : 0;
        down[i] = fall >= rise ? fall : 0;
    }
    const Series sp = Wilder(up, p), sm = Wilder(down, p), st = Wilder(TrueRangeOf(), p);
    Directional r{Series(n), Series(n), Series(n), Series(n)};
    for (size_t i = 0; i < n; ++i) {
        // Without any smoothed range the line is 100 if there was no movement either, and 0
        // otherwise. Only the first of the three branches divides.
        r.plus[i] = st[i] != 0 ? 100 * sp[i] / st[i] : sp[i] == 0 ? 100 : 0;
        r.minus[i] = st[i] != 0 ? 100 * sm[i] / st[i] : sm[i] == 0 ? 100 : 0;
        const double sum = r.plus[i] + r.minus[i];
        // Lines of 30 and 10 give 100 * 20 / 40 = 50. The sum is tested first because both lines
        // can be 0.
        r.dx[i] = sum == 0 ? 0 : 100 * std::fabs(r.plus[i] - r.minus[i]) / sum;
    }
    r.adx = Wilder(r.dx, p);
    return r;
}

std::vector<ReferenceCase> MoreCases()
{
    const Columns& d = Data();
    const size_t n = d.size();
    // One text serves the four directional cases. It is a string literal, so the pointers kept in
    // the cases stay valid after the function returns.
    const char* dm = "Wilder's smoothing starts at the first value, not at the sum of the first period; a tie of the "
                     "up and down moves counts for both; with no range yet both lines are 100";
    return {
        {"PDI", IK_PDI, nullptr, [] { return std::vector<Series>{DirectionalOf(14).plus}; }, dm},
        {"MDI", IK_MDI, nullptr, [] { return std::vector<Series>{DirectionalOf(14).minus}; }, dm},
        {"DX", IK_DX, nullptr, [] { return std::vector<Series>{DirectionalOf(14).dx}; }, dm},
        {"ADX", IK_ADX, nullptr, [] { return std::vector<Series>{DirectionalOf(14).adx}; }, dm},
        {"ADXR", IK_ADXR, nullptr,
         [&d, n] {
             const Series adx = DirectionalOf(14).adx;
             Series adxr(n);
             // The earlier value is read only from bar 14 on, since an unsigned i - 14 would wrap
             // before that.
             for (size_t i = 0; i < n; ++i)
                 adxr[i] = ((i >= 14 ? adx[i - 14] : 0) + adx[i]) / 2;
             return std::vector<Series>{adxr};
         },
         "the earlier ADX is p bars back (not p - 1), and counts as 0 before the first bar; smoothing as for DX"},
        {"EFI", IK_EFI, nullptr,
         [&d, n] {
             Series force(n, 0.0);
             // Starts at bar 1 because a force needs the close before it. Entry 0 keeps the 0 it
             // was created with and still takes part in the average of the first two bars.
             for (size_t i = 1; i < n; ++i)
                 force[i] = (d.close[i] - d.close[i - 1]) * d.volume[i];
             return std::vector<Series>{Sma(force, 2)};
         },
         "a simple average by default, not an exponential one; the first bar's force is 0"},
        {"FISH", IK_FISH, nullptr,
         [&d, n] {
             const Series price = Median(), hh = Highest(d.high, 10), ll = Lowest(d.low, 10);
             Series fish(n);
             double value = 0, previous = 0;
             for (size_t i = 0; i < n; ++i) {
                 const double range = hh[i] - ll[i];
                 const double x = range != 0 ? (price[i] - ll[i]) / range : price[i] == ll[i] ? 1 : price[i] > ll[i] ? 1e8 : -1e8;
                 // Two thirds of the previous value carry over. With x staying at 1 the values run
                 // 1/3, 5/9, 19/27 and approach 1, which is where the logarithm below would break
                 // down.
                 value = 2.0 / 3 * (x - 0.5) + 2.0 / 3 * value;
                 // At exactly 1 the quotient would divide by 0 and at -1 the logarithm of 0 would
                 // be taken. The clamped copy v goes into the transform, and value itself is left
                 // as it is.
                 const double v = std::min(std::max(value, -0.999999), 0.999999);
                 previous = 0.5 * std::log((1 + v) / (1 - v)) + 0.5 * previous;
                 fish[i] = previous;
             }
             return std::vector<Series>{fish};
         },
         "the median price is placed in the range of the lows and highs (not of the median prices); the weights "
         "are 2/3 and 2/3; the limit of +-0.999999 applies to the transform only, the unlimited value carries on; "
         "a bar without range counts as the top of it"},
        {"FO", IK_FO, nullptr,
         [&d, n] {
             Series fo(n);
             for (size_t i = 0; i < n; ++i) {
                 double at, slope;
                 Line(d.close, i, 5, at, slope);
                 // A close of 102 over a fitted value of 100 gives 2. The fitted value is tested
                 // because it is the divisor.
                 fo[i] = at == 0 ? kNone : (d.close[i] - at) * 100 / at;
             }
             return std::vector<Series>{fo};
         },
         "the price is compared with the same bar's fitted value (not the forecast made a bar earlier) and "
         "divided by it (not by the price); no value where it is 0"},
        {"IFT", IK_IFT, nullptr,
         [&d, n] {
             // The order matters: the strength is computed first, its weighted average second, and
             // only then the transform. A smoothed strength of 60 becomes tanh(1), about 0.76, and
             // 50 becomes 0.
             const Series smoothed = Wma(CutlerRsi(d.close, 6), 6);
             Series ift(n);
             for (size_t i = 0; i < n; ++i)
                 ift[i] = std::tanh(0.1 * (smoothed[i] - 50));
             return std::vector<Series>{ift};
         },
         "the relative strength follows the indicator's average method (simple, Cutler's, by default)"},
        {"KC", IK_KC, nullptr,
         [&d, n] {
             // Both averages span 20 bars, and the bands lie two average ranges to each side of
             // the middle, so they are always symmetric around it.
             const Series mid = Sma(d.close, 20), atr = Sma(TrueRangeOf(), 20);
             Series upper(n), lower(n);
             for (size_t i = 0; i < n; ++i) {
                 upper[i] = mid[i] + 2 * atr[i];
                 lower[i] = mid[i] - 2 * atr[i];
             }
             return std::vector<Series>{mid, upper, lower};
         },
         "the middle line and the range are simple averages by default"},
        {"LRI", IK_LRI, nullptr,
         [&d, n] {
             Series lri(n);
             // Line always returns two results. Here the fitted value is written straight into the
             // series and the slope is dropped; the next case does it the other way round.
             double slope;
             for (size_t i = 0; i < n; ++i)
                 Line(d.close, i, 14, lri[i], slope);
             return std::vector<Series>{lri};
         },
         "while the period fills, the line is fitted through the bars there are"},
        {"LRS", IK_LRS, nullptr,
         [&d, n] {
             Series lrs(n);
             double at;
             for (size_t i = 0; i < n; ++i)
                 Line(d.close, i, 14, at, lrs[i]);
             return std::vector<Series>{lrs};
         },
         "while the period fills, the line is fitted through the bars there are"},
        {"MACD", IK_MACD, nullptr,
         [&d, n] {
             const Series a = Sma(d.close, 12), b = Sma(d.close, 26);
             Series macd(n);
             for (size_t i = 0; i < n; ++i)
                 macd[i] = a[i] - b[i];
             // The signal line averages the difference, not the price, so macd must be complete
             // before it is built.
             return std::vector<Series>{macd, Sma(macd, 9)};
         },
         "simple averages by default, not exponential ones"},
        {"MOM", IK_MOM, nullptr,
         [&d, n] {
             Series mom(n);
             for (size_t i = 0; i < n; ++i)
                 mom[i] = i >= 14 && d.close[i - 14] != 0 ? 100 * d.close[i] / d.close[i - 14] : 100;
             return std::vector<Series>{mom};
         },
         "a ratio to 100 (not a difference); 100 in warm-up and against a zero price"},
        {"MFI", IK_MFI, nullptr,
         [&d, n] {
             const Series tp = Typical();
             Series mfi(n);
             for (size_t i = 0; i < n; ++i) {
                 double positive = 0, negative = 0;
                 // Takes the last 14 changes, as CutlerRsi does. A typical price equal to the one
                 // before adds its flow to neither side.
                 for (size_t j = i; j > 0 && i - j < 14; --j) {
                     if (tp[j] > tp[j - 1])
                         positive += tp[j] * d.volume[j];
                     else if (tp[j] < tp[j - 1])
                         negative += tp[j] * d.volume[j];
                 }
                 // Positive flow of 300 against negative flow of 100 gives 75.
                 mfi[i] = positive + negative == 0 ? 50 : 100 * positive / (positive + negative);
             }
             return std::vector<Series>{mfi};
         },
         "warm-up takes the changes there are; 50 without money flow"},
        {"MA", IK_MA, nullptr, [&d, n] { return std::vector<Series>{Sma(d.close, 25)}; },
         "warm-up averages the bars there are"},
        {"MA exponential", IK_MA, [](INDPARAMS& p) { p.AverageMethod = 1; },
         [&d, n] { return std::vector<Series>{Ema(d.close, 25)}; }, "the average starts at the first value"},
        {"MA weighted", IK_MA, [](INDPARAMS& p) { p.AverageMethod = 6; },
         [&d, n] { return std::vector<Series>{Wma(d.close, 25)}; }, "warm-up weights the bars there are"},
        {"NVI", IK_NVI, nullptr,
         [] { return std::vector<Series>{VolumeIndexOf(true)}; },
         "starts at 1; a zero price leaves it unchanged"},
        {"OBV", IK_OBV, nullptr,
         [&d, n] {
             Series obv(n);
             for (size_t i = 0; i < n; ++i)
                 obv[i] = i == 0                          ? d.volume[0]
                          : d.close[i] > d.close[i - 1] ? obv[i - 1] + d.volume[i]
                          : d.close[i] < d.close[i - 1] ? obv[i - 1] - d.volume[i]
                                                        : obv[i - 1];
             return std::vector<Series>{obv};
         },
         "starts at the first bar's volume, not at 0"},
        {"SAR", IK_SAR, nullptr,
         [&d, n] {
             // The constants go through single precision on purpose: double(0.02f) is about
             // 0.0199999996, and such a difference is larger than the relative 1e-9 to which the
             // values are compared.
             const double step = double(0.02f), limit = double(0.2f);
             Series sar(n);
             bool rising = !(d.open[0] > d.close[0]);
             // The extreme point starts at the stop itself, so the first step moves the stop by af
             // * 0. The two trackers start there too and take in the bars one by one.
             double stop = rising ? d.low[0] : d.high[0], af = step, ep = stop, lowest = stop, highest = stop;
             sar[0] = stop;
             for (size_t i = 1; i < n; ++i) {
                 // The stop moves before this bar's high or low is looked at, so a new extreme
                 // first acts on the next bar. From a stop of 100 with an extreme of 110 and a
                 // factor of 0.04 it moves to 100.4.
                 stop = stop + af * (ep - stop);
                 if (rising && d.high[i] > ep) {
                     ep = d.high[i];
                     af = std::min(limit, af + step);
                 } else if (!rising && d.low[i] < ep) {
                     ep = d.low[i];
                     af = std::min(limit, af + step);
                 }
                 // Takes in the previous bar, not the current one, so a reversal on bar i puts the
                 // stop at an extreme of earlier bars only. These two lines must stay ahead of the
                 // reversal tests.
                 lowest = std::min(lowest, d.low[i - 1]);
                 highest = std::max(highest, d.high[i - 1]);
                 if (rising && stop > d.low[i]) {
                     rising = false;
                     stop = highest;
                     af = step;
                     ep = d.high[i - 1];
                     // The tracker for the next reversal restarts at the new stop. Without this it
                     // would still hold a low from before this reversal and the next rising stop
                     // would begin too far down.
                     lowest = highest;
                 } else if (!rising && d.high[i] > stop) {
                     rising = true;
                     stop = lowest;
                     af = step;
                     ep = d.low[i - 1];
                     highest = lowest;
                 }
                 sar[i] = stop;
             }
             return std::vector<Series>{sar};
         },
         "the first bar's direction is its own (open above close: falling); a reversal puts the stop at the "
         "extreme of the earlier bars since the last reversal and takes the previous bar's extreme as the new "
         "extreme point; the stop is not held beyond the last two bars' range"},
        {"PVI", IK_PVI, nullptr,
         [] { return std::vector<Series>{VolumeIndexOf(false)}; },
         "starts at 1; a zero price leaves it unchanged"},
        {"PC", IK_PC, nullptr, [&d, n] { return std::vector<Series>{Lowest(d.low, 10), Highest(d.high, 10)}; },
         "the channel includes the current bar"},
    };
}

std::vector<ReferenceCase> LastCases()
{
    const Columns& d = Data();
    const size_t n = d.size();
    return {
        {"PO", IK_PO, nullptr,
         [&d, n] {
             // An average over one bar is the close itself, so by default this compares the price
             // with its 25-bar average.
             const Series a = Sma(d.close, 1), b = Sma(d.close, 25);
             Series po(n);
             for (size_t i = 0; i < n; ++i)
                 po[i] = b[i] == 0 ? 0 : 100 * (a[i] - b[i]) / b[i];
             return std::vector<Series>{po};
         },
         "0 against a zero average"},
        {"QSTK", IK_QSTK, nullptr,
         [&d, n] {
             Series body(n);
             for (size_t i = 0; i < n; ++i)
                 body[i] = d.close[i] - d.open[i];
             return std::vector<Series>{Sma(body, 8)};
         },
         "warm-up averages the bars there are"},
        {"ROC", IK_ROC, nullptr,
         [&d, n] {
             Series roc(n);
             // The quotient minus 1 is the relative change: 110 against 100 gives 10. Bars before
             // the twelfth index have nothing to compare with and keep 1.
             for (size_t i = 0; i < n; ++i)
                 roc[i] = i >= 12 && d.close[i - 12] != 0 ? 100 * (d.close[i] / d.close[i - 12] - 1) : 1;
             return std::vector<Series>{roc};
         },
         "1 in warm-up and against a zero price"},
        {"RSI", IK_RSI, nullptr, [&d, n] { return std::vector<Series>{CutlerRsi(d.close, 14)}; },
         "Cutler's simple averages by default, not Wilder's; warm-up takes the changes there are; 50 without "
         "change; losses alone give 0"},
        {"RSI smoothed", IK_RSI, [](INDPARAMS& p) { p.AverageMethod = 5; },
         [&d, n] {
             Series gains(n, 0.0), losses(n, 0.0), rsi(n);
             // Each change is split into two columns without negative values, so at most one of
             // them is above 0 on a bar.
             for (size_t i = 1; i < n; ++i) {
                 gains[i] = std::max(d.close[i] - d.close[i - 1], 0.0);
                 losses[i] = std::max(d.close[i - 1] - d.close[i], 0.0);
             }
             // Wilder's averages, started at 0 before the first change.
             double g = 0, l = 0;
             for (size_t i = 0; i < n; ++i) {
                 if (i > 0 && gains[i] + losses[i] > 0) {
                     // Each average moves a fourteenth of the way to its new value. A first gain
                     // of 1.4 therefore lifts g from 0 to 0.1 only.
                     g += (gains[i] - g) / 14;
                     l += (losses[i] - l) / 14;
                 }
                 // Three cases keep the division defined. With g = 2 and l = 1 the result is 100 -
                 // 100 / 3, about 66.7; with gains alone it is 100, and before any change it is
                 // 50.
                 rsi[i] = l != 0 ? 100 - 100 / (1 + g / l) : g != 0 ? 100 : 50;
             }
             return std::vector<Series>{rsi};
         },
         "the averages start at 0 (not at the mean of the first period) and bars without change leave them as "
         "they are"},
        {"SMI", IK_SMI, nullptr,
         [&d, n] {
             const Series hh = Highest(d.high, 5), ll = Lowest(d.low, 5);
             Series distance(n), range(n), smi(n);
             for (size_t i = 0; i < n; ++i) {
                 distance[i] = d.close[i] - (hh[i] + ll[i]) / 2;
                 range[i] = hh[i] - ll[i];
             }
             // The distance and the range are smoothed separately, each twice, and divided only
             // afterwards. Smoothing the finished quotient would give other values.
             const Series dd = Ema(Ema(distance, 3), 3), rr = Ema(Ema(range, 3), 3);
             for (size_t i = 0; i < n; ++i)
                 smi[i] = rr[i] > 0 ? 100 * dd[i] / (rr[i] / 2) : 0;
             return std::vector<Series>{smi, Ema(smi, 3)};
         },
         "exponential averages start at the first value; 0 without range"},
        {"STOCH", IK_STOCH, nullptr,
         [&d, n] {
             const Series hh = Highest(d.high, 5), ll = Lowest(d.low, 5);
             Series k(n);
             for (size_t i = 0; i < n; ++i) {
                 double above = 0, range = 0;
                 // Each bar j is measured against its own five-bar low and high, not against those
                 // of bar i. Only the sums over three bars are divided, so a wide bar weighs more
                 // than a narrow one.
                 for (size_t j = From(i, 3); j <= i; ++j) {
                     above += d.close[j] - ll[j];
                     range += hh[j] - ll[j];
                 }
                 k[i] = range > 0 ? 100 * above / range : above == 0 ? 50 : 0;
             }
             return std::vector<Series>{k, Sma(k, 3)};
         },
         "the slowing divides the sum of the distances by the sum of the ranges; 50 without range"},
        {"TSF", IK_TSF, nullptr,
         [&d, n] {
             Series tsf(n);
             for (size_t i = 0; i < n; ++i) {
                 double at, slope;
                 Line(d.close, i, 14, at, slope);
                 // One slope beyond the fitted value is the line's value for the next bar. A fit
                 // of 100 with a slope of 0.5 gives 100.5.
                 tsf[i] = at + slope;
             }
             return std::vector<Series>{tsf};
         },
         "while the period fills, the line is fitted through the bars there are"},
        {"TRIX", IK_TRIX, nullptr,
         [&d, n] {
             const Series t = Ema(Ema(Ema(d.close, 12), 12), 12);
             Series trix(n);
             for (size_t i = 0; i < n; ++i)
                 trix[i] = i == 0 || t[i - 1] == 0 ? kNone : 100 * (t[i] - t[i - 1]) / t[i - 1];
             return std::vector<Series>{trix};
         },
         "exponential averages start at the first value"},
        {"UO", IK_UO, nullptr,
         [&d, n] {
             const Series tr = TrueRangeOf();
             Series uo(n);
             for (size_t i = 0; i < n; ++i) {
                 double ratio[3];
                 bool defined = true;
                 const int periods[3] = {7, 14, 28};
                 for (int k = 0; k < 3; ++k) {
                     double pressure = 0, range = 0;
                     for (size_t j = From(i, periods[k]); j <= i; ++j) {
                         // The buying pressure measures the close from the lower of the bar's low
                         // and the previous close. The first bar has only its own low.
                         pressure += d.close[j] - (j ? std::min(d.low[j], d.close[j - 1]) : d.low[j]);
                         range += tr[j];
                     }
                     // Once a period has no range this stays false for the longer periods that
                     // follow, and the final value becomes 0 without any division by 0.
                     defined = defined && range != 0;
                     ratio[k] = defined ? pressure / range : 0;
                 }
                 // The weights 4, 2 and 1 favour the shortest period, and 7 is their sum. Three
                 // ratios of 0.5 give 100 * 3.5 / 7 = 50.
                 uo[i] = defined ? 100 * (4 * ratio[0] + 2 * ratio[1] + ratio[2]) / 7 : 0;
             }
             return std::vector<Series>{uo};
         },
         "warm-up sums the bars there are; 0 where a period has no range"},
        {"V", IK_V, nullptr, [&d, n] { return std::vector<Series>{d.volume}; }, "none"},
        {"V in trades", IK_V, [](INDPARAMS& p) { p.VolumeInTrades = 1; },
         [&d, n] { return std::vector<Series>{d.trades}; }, "none"},
        {"VHF", IK_VHF, nullptr,
         [&d, n] {
             const Series hh = Highest(d.close, 28), ll = Lowest(d.close, 28);
             Series vhf(n);
             for (size_t i = 0; i < n; ++i) {
                 // The path adds up every step, so it is at least as long as a straight move. The
                 // closes 1, 3, 2 span 2 over a path of 3, which gives about 0.67.
                 double path = 0;
                 for (size_t j = From(i, 28); j <= i; ++j)
                     path += j ? std::fabs(d.close[j] - d.close[j - 1]) : 0;
                 vhf[i] = path == 0 ? 0 : (hh[i] - ll[i]) / path;
             }
             return std::vector<Series>{vhf};
         },
         "the extremes span the period's bars, the changes the period's changes ending at the bar (the first "
         "bar's change is 0); 0 without change"},
        {"VPI", IK_VPI, nullptr,
         [&d, n] {
             // The two windows differ: the highs and lows are averaged over 13 bars, the true
             // range over 20.
             const Series hi = Sma(d.high, 13), lo = Sma(d.low, 13), atr = Sma(TrueRangeOf(), 20);
             Series upper(n), lower(n);
             for (size_t i = 0; i < n; ++i) {
                 upper[i] = hi[i] + 2 * atr[i];
                 lower[i] = lo[i] - 2 * atr[i];
             }
             return std::vector<Series>{upper, lower};
         },
         "no published definition: the engine's own (averages of highs and lows widened by the average true "
         "range)"},
    };
}

std::vector<ReferenceCase> AllCases()
{
    std::vector<ReferenceCase> all = Cases();
    // The pointers to the two functions share one type, so they can stand in a list. The vector
    // each call returns lives until the inner loop ends, which lets its cases be moved out of it.
    for (auto* more : {&MoreCases, &LastCases})
        for (ReferenceCase& c : more())
            all.push_back(std::move(c));
    return all;
}

// GoogleTest finds this function by the argument's namespace and uses it to print a parameter. It
// must stay in the same namespace as ReferenceCase, or the bytes of the struct would be printed
// instead.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndicatorReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(IndicatorReference, EveryBarMatchesItsDefinition)
{
    const ReferenceCase& c = GetParam();
    // The loops assume the same bars the engine gets, so a fixture of another length ends the test
    // before anything is compared.
    ASSERT_EQ(FixtureBars().size(), 300u);
    RecordProperty("deviations", c.deviations);
    SCOPED_TRACE(std::string(c.name) + "; departs from the published definition: " + c.deviations);
    IndicatorOnGraph on(c.kind, FixtureBars());
    // An empty std::function converts to false; calling it would throw.
    if (c.change)
        c.change(on.Params());
    on.Run();
    const std::vector<Series> expected = c.reference();
    // All three outputs are checked, also those the case gives no series for, so a kind that
    // writes a line too many fails.
    for (size_t k = 0; k < 3; ++k) {
        const CDoubleArray& actual = on.indicator->m_output[k];
        if (k < expected.size())
            EXPECT_TRUE(SeriesMatch(actual, expected[k])) << "output " << k;
        else
            EXPECT_TRUE(actual.empty()) << "output " << k;
    }
}

TEST(IndicatorReferenceCases, EveryKindHasOne)
{
    std::vector<int> seen(kIndicatorKindCount, 0);
    for (const ReferenceCase& c : AllCases())
        seen[size_t(c.kind)] += 1;
    // At least one, not exactly one, since IK_MA, IK_RSI and IK_V have further cases for other
    // parameters. A new kind without a case fails here.
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind)
        EXPECT_GE(seen[size_t(kind)], 1) << "kind " << kind;
}

std::string CaseName(const ::testing::TestParamInfo<ReferenceCase>& info)
{
    std::string name = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so "RSI
    // smoothed" becomes "RSI_smoothed".
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// AllCases runs while the tests are being registered, before the first of them starts, and it
// already reads the fixture bars through Data. The reference loops themselves run later, inside
// each test.
INSTANTIATE_TEST_SUITE_P(Kinds, IndicatorReference, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
