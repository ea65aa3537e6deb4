// Recalculation of an indicator and the building blocks its formulas share:
// bar values, the averages of bars and of series, rolling extremes, price
// changes, the true range and low, and the least-squares fits.
#include "charts/GraphIndicator.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// NaN and both infinities count as no value, so one test catches the empty marker as well as a
// ratio whose divisor was zero.
bool IsEmpty(double v)
{
    return !std::isfinite(v);
}

// Ties the settings by reference, so two sets compare member by member. RecalculateChanged keeps
// old values only while all of these are equal: a setting that shapes the values but is not listed
// could change without a full pass. The tuple refers into `p` and must not outlive it.
auto Fields(const INDPARAMS& p)
{
    return std::tie(p.IndID, p.Placement, p.Periods1, p.Periods2, p.Periods3, p.Periods4, p.PriceField,
                    p.AverageMethod, p.RatioMethod, p.HShift, p.VShift, p.Level1, p.Level2, p.Level3, p.Deviations,
                    p.InitialStep, p.MaximumStep, p.PolyOrder, p.Reserved, p.FullRange, p.VolumeAdjusted,
                    p.Oscillator, p.VolumeInTrades, p.Attached, p.AutoApply);
}

} // namespace

// An indicator without a parent gets one shared empty array, so the computations run over zero
// bars and need no null check of their own. The reference is to the parent's own array, not a
// copy.
const std::vector<CBar>& CGraphIndicator::Bars() const
{
    static const std::vector<CBar> none;
    return m_pParent ? m_pParent->m_bars : none;
}

// A code outside the cases, PF_CLOSE included, gives the close. With low 10, high 14 and close 15
// the median is 12 and the typical price 13.
double CGraphIndicator::SelectBarPrice(const CBar& bar, int32_t code) const
{
    switch (code) {
    case PF_OPEN: return bar.m_dOpen;
    case PF_HIGH: return bar.m_dHigh;
    case PF_LOW: return bar.m_dLow;
    case PF_MEDIAN: return (bar.m_dLow + bar.m_dHigh) * 0.5;
    case PF_TYPICAL: return (bar.m_dLow + bar.m_dHigh + bar.m_dClose) / 3;
    case PF_VOLUME: return m_params.VolumeInTrades ? double(bar.m_nCount) : bar.m_dVolume;
    default: return bar.m_dClose;
    }
}

// Differs from SelectBarPrice for PF_VOLUME alone: the change is taken in traded volume even when
// VolumeInTrades selects the number of trades. `i` is not checked and must be a bar's index.
double CGraphIndicator::ChangeValue(int i, int32_t code) const
{
    const CBar& bar = Bars()[size_t(i)];
    return code == PF_VOLUME ? bar.m_dVolume : SelectBarPrice(bar, code);
}

// A full pass over the bars, whatever the last one left. It does not touch m_nDonePass, so whether
// a later RecalculateChanged may start behind bar 0 still depends on the last pass counted there.
void CGraphIndicator::Recalculate()
{
    if (!m_bActive || !IsVisible())
        return;
    Update(0);
}

// The kinds whose computation can go on from a bar in the middle. A kind belongs here only if
// everything it reads from before `from` survives in its outputs or work series; for the others
// Compute goes back to bar 0.
bool CGraphIndicator::UpdatesFromBar(IndicatorKind kind)
{
    switch (kind) {
    case IK_MA:
    case IK_BB:
    case IK_RSI:
    case IK_MACD:
    case IK_STOCH: return true;
    default: return false;
    }
}

// Finds the first bar whose value can differ from the last pass and updates from there. It trusts
// the old values only if the indicator took part in the pass just before this one with the same
// parent, kind and settings; otherwise `from` stays 0 and every bar is computed.
void CGraphIndicator::RecalculateChanged()
{
    if (!m_bActive || !IsVisible())
        return;
    const size_t count = Bars().size();
    size_t from = 0;
    // The stored pass number is one past the pass that did the work: after pass 7 it is 8, which
    // matches if the parent now counts 8. An indicator hidden meanwhile finds a later number and
    // starts at 0, since UnchangedBars need not cover the changes it missed.
    if (m_pParent && m_bDone && m_pDoneParent == m_pParent && m_nDonePass == m_pParent->m_nIndicatorPass
        && m_nDoneKind == m_nKind
        && Fields(m_doneParams) == Fields(m_params) && UpdatesFromBar(m_nKind))
        from = std::min({m_pParent->UnchangedBars(), m_nDoneBars, count});
    // The bar count is compared too: when 500 bars shrink to 498 unchanged ones, `from` equals
    // `count`, yet the outputs must still be cut and the range taken again. With no bars at all
    // the update runs and empties the outputs.
    if (from == count && m_nDoneBars == count && from > 0) {
        m_nDonePass = m_pParent->m_nIndicatorPass + 1;   // nothing changed
        return;
    }
    Update(int(from));
    if (m_pParent)
        m_nDonePass = m_pParent->m_nIndicatorPass + 1;
}

// Computes the outputs from bar `from` on, notes what they were computed for, replaces values that
// are not finite, and then takes the range of all three outputs. For `from` above 0 the outputs
// and work series must still hold the last pass's values.
void CGraphIndicator::Update(int from)
{
    const size_t count = Bars().size();
    if (from > 0) {
        // Pure functions of bars that did not change: the same values.
        from = std::min(from, int(count));
    }
    Compute(m_output[0], m_output[1], m_output[2], from);
    // This record is what RecalculateChanged compares with next time; the pass number is left to
    // that caller.
    m_bDone = true;
    m_pDoneParent = m_pParent;
    m_nDoneKind = m_nKind;
    m_doneParams = m_params;
    m_nDoneBars = count;
    // Whatever a guard missed (an infinite or undefined ratio) is a bar
    // without a value, never a number the scale would take.
    for (CDoubleArray& output : m_output)
        for (size_t i = size_t(from); i < output.size(); ++i)
            if (IsEmpty(output[i]))
                output[i] = kIndicatorEmpty;

    // The range: that of the bars before the newest, kept from the last
    // pass when none of them changed, and the newest bars read.
    size_t start = 0;
    // A minimum cannot be taken back once a bar under it changes, so the kept range serves only if
    // `from` lies at or behind its end. After 100 bars it covers 99; a pass over 101 bars from bar
    // 99 reads just bars 99 and 100, while one from bar 50 reads everything again.
    bool valid = false;
    double lowest = 0, highest = 0;
    if (from > 0 && size_t(from) >= m_nRangeBars) {
        start = m_nRangeBars;
        valid = m_bPrefixRangeValid;
        lowest = m_dPrefixMin;
        highest = m_dPrefixMax;
    }
    const size_t newest = count > 0 ? count - 1 : 0;
    // Extends the range over bars `start` to `end` of each output, then moves `start` on, so the
    // second call reads only what the first did not.
    auto take = [&](size_t end) {
        for (const CDoubleArray& output : m_output) {
            for (size_t i = start; i < std::min(end, output.size()); ++i) {
                const double v = output[i];
                if (IsEmpty(v))
                    continue;
                // The first value sets both ends. From then on lowest is at most highest, so a
                // value can pass only one of them and the else chain misses nothing.
                if (!valid) {
                    valid = true;
                    lowest = highest = v;
                } else if (v < lowest) {
                    lowest = v;
                } else if (v > highest) {
                    highest = v;
                }
            }
        }
        start = std::max(start, end);
    };
    take(newest);
    // Saved before the newest bar is taken in: that bar may still change in the next pass, and its
    // old value must not stay in the kept range.
    m_nRangeBars = newest;
    m_bPrefixRangeValid = valid;
    m_dPrefixMin = lowest;
    m_dPrefixMax = highest;
    // Beyond the bars: an output longer than the parent's bars (a kind
    // that leaves its outputs as they are) counts whole.
    size_t longest = count;
    for (const CDoubleArray& output : m_output)
        longest = std::max(longest, output.size());
    take(longest);
    m_bRangeValid = valid;
    // Without a single value both ends read 0, which m_bRangeValid tells apart from a true range
    // of 0.
    m_dRangeMin = valid ? lowest : 0;
    m_dRangeMax = valid ? highest : 0;
}

// Picks the computation by kind and counts the outputs it fills. Scratch goes to m_work; a kind
// that hands one of these series to a helper must know which ones the helper uses itself, as
// AverageDifference does with m_work[5].
void CGraphIndicator::Compute(CDoubleArray& out0, CDoubleArray& out1, CDoubleArray& out2, int from)
{
    const INDPARAMS& p = m_params;
    // The other kinds rebuild their work series from the first bar, so a later start would mix
    // them with leftovers.
    if (!UpdatesFromBar(m_nKind))
        from = 0;
    int outputs = 1;
    switch (m_nKind) {
    case IK_MA:
        MovingAverageOfBars(out0, p.Periods1, p.AverageMethod, p.PriceField, p.FullRange != 0, p.VolumeAdjusted != 0,
                            from);
        break;
    case IK_AMA: ComputeAma(out0); break;
    case IK_BB: ComputeBands(out0, out1, out2, false, from); outputs = 3; break;
    case IK_KC: ComputeBands(out0, out1, out2, true); outputs = 3; break;
    case IK_PC:
        RollingMinimum(out0, std::max(p.Periods1, 1), PF_LOW);
        RollingMaximum(out1, std::max(p.Periods1, 1), PF_HIGH);
        outputs = 2;
        break;
    case IK_VPI: ComputeVpi(out0, out1); outputs = 2; break;
    case IK_SAR: ComputeSar(out0); break;
    case IK_LRI: ComputeRegression(out0, nullptr, nullptr); break;
    // The fit at the bar itself goes to scratch; the output takes the fit's value one bar ahead.
    case IK_TSF: ComputeRegression(m_work[0], &out0, nullptr); break;
    case IK_LRS: ComputeRegression(m_work[0], nullptr, &out0); break;
    case IK_FO: {
        ComputeRegression(m_work[0], nullptr, nullptr);
        const int n = int(m_work[0].size());
        out0.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const double f = m_work[0][size_t(i)];
            // The distance of the price from its fit in percent of the fit: price 102 over a fit
            // of 100 gives 2. A fit of 0 has no percentage and gives no value.
            out0[size_t(i)] = f == 0 || IsEmpty(f) ? kIndicatorEmpty : (BarValue(i, p.PriceField) - f) * 100 / f;
        }
        break;
    }
    case IK_MOM: ComputeMomentum(out0); break;
    case IK_ROC: ComputeRoc(out0); break;
    case IK_TRIX: ComputeTrix(out0); break;
    case IK_MACD:
        ComputeMacd(out0, out1, from);
        // As an oscillator the line already has the signal taken off, so the second output is
        // dropped; ComputeMacd keeps the signal in m_work[4] for the next pass.
        outputs = p.Oscillator ? 1 : 2;
        break;
    case IK_PO: ComputePo(out0); break;
    case IK_CMO: ComputeCmo(out0); break;
    case IK_QSTK: {
        const auto& bars = Bars();
        m_work[0].resize(bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
            m_work[0][i] = bars[i].m_dClose - bars[i].m_dOpen;
        MovingAverageOfSeries(m_work[0], out0, p.Periods1, p.AverageMethod);
        break;
    }
    case IK_CCI: ComputeCci(out0); break;
    case IK_VHF: ComputeVhf(out0, p.Periods1, p.PriceField); break;
    case IK_RSI: ComputeRsi(out0, p.Periods1, p.AverageMethod, p.PriceField, from); break;
    case IK_IFT: ComputeIft(out0); break;
    case IK_FISH: ComputeFish(out0); break;
    case IK_MFI: ComputeMfi(out0); break;
    case IK_STOCH: ComputeStoch(out0, out1, from); outputs = 2; break;
    case IK_SMI: ComputeSmi(out0, out1); outputs = 2; break;
    case IK_UO: ComputeUo(out0); break;
    case IK_AROON:
        ComputeAroon(out0, out1);
        outputs = p.Oscillator ? 1 : 2;
        break;
    case IK_ATR:
        TrueRange(m_work[0]);
        MovingAverageOfSeries(m_work[0], out0, p.Periods1, p.AverageMethod);
        break;
    case IK_PDI:
    case IK_MDI:
    case IK_DX:
    case IK_ADX:
    case IK_ADXR: ComputeDirectional(out0); break;
    case IK_V: ComputeVolume(out0); break;
    case IK_AD: ComputeAd(out0); break;
    // The 3-bar exponential average of the accumulated line less its 10-bar one. `out0` holds the
    // slower average until the loop replaces it with the difference.
    case IK_CAD:
        ComputeAd(m_work[0]);
        MovingAverageOfSeries(m_work[0], m_work[1], 3, AM_EXPONENTIAL);
        MovingAverageOfSeries(m_work[0], out0, 10, AM_EXPONENTIAL);
        for (size_t i = 0; i < out0.size(); ++i)
            out0[i] = m_work[1][i] - out0[i];
        break;
    case IK_OBV: ComputeObv(out0); break;
    case IK_NVI: ComputeVolumeIndex(out0, true); break;
    case IK_PVI: ComputeVolumeIndex(out0, false); break;
    case IK_EFI: ComputeEfi(out0); break;
    default:
        // A kind without a computation leaves the outputs as they are.
        return;
    }
    // Outputs this kind does not fill are emptied, or lines left by an earlier kind or setting
    // would still count in the range Update takes.
    if (outputs < 2)
        out1.clear();
    if (outputs < 3)
        out2.clear();
}

// Averages a bar field over `period` bars, or over all bars with `fullRange`. Periods below 1
// count as 1, and the first bars average what there is: period 5 at bar 2 takes three bars. Volume
// weighting applies to the simple method alone. With `from` above 0 the exponential, smoothing and
// adaptive methods go on from `result[from - 1]`, which must be the same average's value.
void CGraphIndicator::MovingAverageOfBars(CDoubleArray& result, int period, int method, int32_t code, bool fullRange,
                                          bool volumeWeighted, int from)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    const int n = std::max(fullRange ? count : period, 1);
    result.resize(size_t(count));
    // Over all bars the period changes with every bar: all of them again.
    if (fullRange)
        from = 0;
    from = std::clamp(from, 0, count);
    switch (method) {
    case AM_SIMPLE: {
        // A bar without volume weighs 1, so the sum of weights cannot be 0. Prices 10 and 20 with
        // volumes 1 and 3 average (10 + 60) / 4 = 17.5. Volume itself is not weighted by volume.
        auto weight = [&](int i) {
            const double volume = bars[size_t(i)].m_dVolume;
            return volumeWeighted && code != PF_VOLUME && volume > 0 ? volume : 1.0;
        };
        // Each window starts at bar 0 and only grows, so running sums replace the rescan the
        // sliding window below needs.
        if (fullRange) {
            double weights = 0, sum = 0;
            for (int i = 0; i < count; ++i) {
                const double w = weight(i);
                weights += w;
                sum += w * BarValue(i, code);
                result[size_t(i)] = weights > 0 ? sum / weights : 0;
            }
            break;
        }
        for (int i = from; i < count; ++i) {
            double weights = 0, sum = 0;
            for (int j = std::max(0, i - n + 1); j <= i; ++j) {
                const double w = weight(j);
                weights += w;
                sum += w * BarValue(j, code);
            }
            result[size_t(i)] = weights > 0 ? sum / weights : 0;
        }
        break;
    }
    case AM_EXPONENTIAL:
    case AM_SMOOTHING:
    case AM_ENDPOINT:
    case AM_WEIGHTED:
        // The bars' values as a series; the line's value at the bar of an
        // endpoint average of bars is kept in single precision.
        m_prices.resize(size_t(count));
        // The window of bar `from` reaches back n - 1 bars: from bar 100 with period 10, the
        // values are filled in from bar 91. Those under the window are made again because m_prices
        // may hold another field.
        for (int i = std::max(0, from - n + 1); i < count; ++i)
            m_prices[size_t(i)] = BarValue(i, code);
        AverageOfValues(m_prices, result, n, method, true, from);
        break;
    // A simple average of a simple average. The two windows together span the period: 10 splits
    // into 5 and 6, 5 into 3 and 3. The sum is formed in 64 bits because n + 1 would overflow at
    // the largest period.
    case AM_TRIANGULAR: {
        // The first pass is shared by every triangular average: its values
        // under the second pass's window are made again.
        const int half = int((int64_t(n) + 1) / 2);
        const int second = n - half + 1;
        // The second pass at bar `from` reads m_triangle from `second - 1` bars earlier, so the
        // first pass must start there.
        MovingAverageOfBars(m_triangle, half, AM_SIMPLE, code, false, false, std::max(0, from - second + 1));
        MovingAverageOfSeries(m_triangle, result, second, AM_SIMPLE, from);
        break;
    }
    case AM_ADAPTIVE:
        // An exponential average whose weight follows the 12-bar ratio of ComputeVhf: a ratio of
        // 0.5 with period 9 gives 0.5 * 2 / 10 = 0.1 for the new value. In a flat stretch the
        // ratio is 0 and the line stands still.
        ComputeVhf(m_adaptive, 12, code, from);
        for (int i = from; i < count; ++i) {
            const double v = BarValue(i, code);
            const double a = m_adaptive[size_t(i)] * 2 / (double(n) + 1);
            result[size_t(i)] = i == 0 ? v : (1 - a) * result[size_t(i - 1)] + a * v;
        }
        break;
    default:
        // No such method: no value rather than what the series held before.
        std::fill(result.begin() + from, result.end(), kIndicatorEmpty);
        break;
    }
}

// As MovingAverageOfBars, for a series already computed. The windowed methods read inputs behind
// the bar being written, so `input` and `result` must be different arrays. An empty input empties
// the windows that hold it, but in the exponential and smoothing methods it carries on through the
// recursion to every later bar.
void CGraphIndicator::MovingAverageOfSeries(const CDoubleArray& input, CDoubleArray& result, int period, int method,
                                            int from)
{
    const int count = int(input.size());
    const int n = std::max(period, 1);
    result.resize(size_t(count));
    from = std::clamp(from, 0, count);
    switch (method) {
    case AM_SIMPLE:
        // Each window summed afresh about its newest value: a running sum
        // keeps the rounding of values long gone, so a window of equal
        // values would not average to exactly that value, nor one of zeros
        // to zero, and the guards of the ratios built on it would miss.
        for (int i = from; i < count; ++i) {
            const double newest = input[size_t(i)];
            // The first bars have fewer values than the period; the mean divides by those present.
            const int k = std::min(n, i + 1);
            double offsets = 0;
            for (int j = i - k + 1; j < i; ++j)
                offsets += input[size_t(j)] - newest;
            const double mean = newest + offsets / k;
            result[size_t(i)] = IsEmpty(mean) ? kIndicatorEmpty : mean;
        }
        break;
    case AM_EXPONENTIAL:
    case AM_SMOOTHING:
    case AM_ENDPOINT:
    case AM_WEIGHTED:
        AverageOfValues(input, result, n, method, false, from);
        break;
    case AM_TRIANGULAR: {
        const int half = int((int64_t(n) + 1) / 2);
        const int second = n - half + 1;
        MovingAverageOfSeries(input, m_triangle, half, AM_SIMPLE, std::max(0, from - second + 1));
        MovingAverageOfSeries(m_triangle, result, second, AM_SIMPLE, from);
        break;
    }
    default:
        // The adaptive method reads bar prices, which a derived series does
        // not have: its values are not defined.
        std::fill(result.begin() + from, result.end(), kIndicatorEmpty);
        break;
    }
}

// The methods both kinds of average share. The exponential and smoothing ones start at the first
// value and build on the result of the bar before; the endpoint and weighted ones read only a
// window of `x`.
void CGraphIndicator::AverageOfValues(const CDoubleArray& x, CDoubleArray& result, int n, int method,
                                      bool singleEndpoint, int from)
{
    const int count = int(x.size());
    result.resize(size_t(count));
    from = std::clamp(from, 0, count);
    // No fit takes more bars than there are, whatever the period.
    if (method == AM_ENDPOINT) {
        m_abscissas.resize(size_t(std::min(n, count)));
        m_ordinates.resize(size_t(std::min(n, count)));
    }
    for (int i = from; i < count; ++i) {
        const double v = x[size_t(i)];
        const int k = std::min(n, i + 1);
        switch (method) {
        case AM_EXPONENTIAL:
            // The new value weighs 2 / (n + 1): with n = 9, a previous 10 and a value of 20 give
            // (80 + 40) / 10 = 12.
            result[size_t(i)] = i == 0 ? v : ((n - 1) * result[size_t(i - 1)] + 2 * v) / (double(n) + 1);
            break;
        case AM_SMOOTHING:
            // The new value weighs 1 / n: with n = 10, a previous 10 and a value of 20 give (90 +
            // 20) / 10 = 11.
            result[size_t(i)] = i == 0 ? v : ((n - 1) * result[size_t(i - 1)] + v) / n;
            break;
        case AM_ENDPOINT: {
            // No line goes through a single bar; its own value stands.
            if (k < 2) {
                result[size_t(i)] = v;
                break;
            }
            for (int back = 0; back < k; ++back) {
                // Counted backward from this bar, so x = 0 is the bar itself and the line's
                // constant term is its value there. It also keeps the abscissas small at any bar
                // index.
                m_abscissas[size_t(back)] = back;
                m_ordinates[size_t(back)] = x[size_t(i - back)];
            }
            double line[2];
            if (!PolynomialRegression(m_abscissas.data(), m_ordinates.data(), k, line, 2))
                result[size_t(i)] = 0;
            else
                result[size_t(i)] = singleEndpoint ? double(float(line[0])) : line[0];
            break;
        }
        // The newest value weighs k, the oldest 1. For 10, 20, 30 that is (30 * 3 + 20 * 2 + 10) /
        // 6, about 23.33; the divisor k * (k + 1) / 2 is applied in steps.
        default: {   // weighted
            double sum = 0;
            for (int j = 0; j < k; ++j)
                sum += (k - j) * x[size_t(i - j)];
            result[size_t(i)] = sum / k / (k + 1) * 2;
            break;
        }
        }
    }
}

// The result lives in m_average and is overwritten by the next call here or to AverageOfSeries.
// With `from` above 0 and a recursive method, m_average must still hold this same average.
const CDoubleArray& CGraphIndicator::AverageOfBars(int32_t code, int period, int method, int from)
{
    MovingAverageOfBars(m_average, period, method, code, false, false, from);
    return m_average;
}

// Shares m_average with AverageOfBars, so a series returned by either must not be passed in as
// `input`.
const CDoubleArray& CGraphIndicator::AverageOfSeries(const CDoubleArray& input, int period, int method)
{
    MovingAverageOfSeries(input, m_average, period, method);
    return m_average;
}

// The first average less the second, from bar `from` on. It occupies m_work[5], m_average and
// m_difference; all three must survive between passes for a later start to be valid.
const CDoubleArray& CGraphIndicator::AverageDifference(int32_t code, int period1, int period2, int method, int from)
{
    // The first average is kept apart from the difference: the recursive
    // averages go on from their own values of the bar before.
    CDoubleArray& first = m_work[5];
    MovingAverageOfBars(first, period1, method, code, false, false, from);
    const CDoubleArray& second = AverageOfBars(code, period2, method, from);
    m_difference.resize(first.size());
    for (size_t i = size_t(std::max(from, 0)); i < m_difference.size(); ++i)
        m_difference[i] = IsEmpty(first[i]) || IsEmpty(second[i]) ? kIndicatorEmpty : first[i] - second[i];
    return m_difference;
}

// The lowest value of the window that ends at each bar, with a shorter window at the start. Every
// window is scanned afresh, so no bar depends on the result before it and any `from` will do.
void CGraphIndicator::RollingMinimum(CDoubleArray& result, int period, int32_t code, int from)
{
    const int count = int(Bars().size());
    const int n = std::max(period, 1);
    result.resize(size_t(count));
    for (int i = std::max(from, 0); i < count; ++i) {
        double lowest = BarValue(i, code);
        for (int j = std::max(0, i - n + 1); j < i; ++j)
            lowest = std::min(lowest, BarValue(j, code));
        result[size_t(i)] = lowest;
    }
}

void CGraphIndicator::RollingMaximum(CDoubleArray& result, int period, int32_t code, int from)
{
    const int count = int(Bars().size());
    const int n = std::max(period, 1);
    result.resize(size_t(count));
    for (int i = std::max(from, 0); i < count; ++i) {
        double highest = BarValue(i, code);
        for (int j = std::max(0, i - n + 1); j < i; ++j)
            highest = std::max(highest, BarValue(j, code));
        result[size_t(i)] = highest;
    }
}

// Both extremes of one field in a single scan of each window. The two separate functions serve
// callers that need the low of one field and the high of another.
void CGraphIndicator::RollingMinMax(CDoubleArray& minimum, CDoubleArray& maximum, int period, int32_t code, int from)
{
    const int count = int(Bars().size());
    const int n = std::max(period, 1);
    minimum.resize(size_t(count));
    maximum.resize(size_t(count));
    for (int i = std::max(from, 0); i < count; ++i) {
        double lowest = BarValue(i, code);
        double highest = lowest;
        for (int j = std::max(0, i - n + 1); j < i; ++j) {
            const double v = BarValue(j, code);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        minimum[size_t(i)] = lowest;
        maximum[size_t(i)] = highest;
    }
}

// The change over `distance` bars, 0 where there is no bar that far back: at distance 3, bar 2
// gives 0 and bar 3 its value less that of bar 0.
void CGraphIndicator::PriceChange(CDoubleArray& result, int distance, int32_t code, int from)
{
    const int count = int(Bars().size());
    const int d = std::max(distance, 1);
    result.resize(size_t(count));
    for (int i = std::max(from, 0); i < count; ++i)
        result[size_t(i)] = i >= d ? ChangeValue(i, code) - ChangeValue(i - d, code) : 0;
}

// The bar's range stretched to the close before it, so a gap counts. High 12 and low 11 after a
// close of 9 give 3, not 1. The first bar has no close before it and keeps its own range.
void CGraphIndicator::TrueRange(CDoubleArray& result)
{
    const auto& bars = Bars();
    result.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const CBar& b = bars[i];
        double range = std::fabs(b.m_dHigh - b.m_dLow);
        if (i > 0) {
            const double close = bars[i - 1].m_dClose;
            range = std::max({range, std::fabs(b.m_dHigh - close), std::fabs(b.m_dLow - close)});
        }
        result[i] = range;
    }
}

// The low, or the previous close if that was lower; ComputeUo measures the close from here.
void CGraphIndicator::TrueLow(CDoubleArray& result)
{
    const auto& bars = Bars();
    result.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        result[i] = i == 0 ? bars[i].m_dLow : std::min(bars[i].m_dLow, bars[i - 1].m_dClose);
}

bool LinearRegression(const int32_t* x, const double* y, int count, double* coefficients)
{
    if (count < 2)
        return false;
    int64_t sxx = 0, sx = 0;
    double sxy = 0, sy = 0;
    for (int k = 0; k < count; ++k) {
        const int64_t xk = x[k];
        // The sums of the abscissas stay exact integers, and one that leaves 64 bits fails the
        // fit.
        if (__builtin_add_overflow(sxx, xk * xk, &sxx) || __builtin_add_overflow(sx, xk, &sx))
            return false;
        sxy += double(xk) * y[k];
        sy += y[k];
    }
    const double d = double(count) * double(sxx) - double(sx) * double(sx);
    // Zero when all abscissas are equal: no single line fits.
    if (d == 0)
        return false;
    coefficients[0] = (double(sxx) * sy - double(sx) * sxy) / d;
    coefficients[1] = (double(count) * sxy - double(sx) * sy) / d;
    return true;
}

// Least-squares polynomial with coefficients in rising powers, by normal equations and Gaussian
// elimination. It needs at least as many different abscissas as coefficients, which the caller
// sees to, and room for `coefficientCount` results, which are written only on success.
bool PolynomialRegression(const int32_t* x, const double* y, int count, double* coefficients, int coefficientCount)
{
    if (coefficientCount == 2)
        return LinearRegression(x, y, count, coefficients);
    // Lets 1 to 8 through: in unsigned arithmetic a count of 0 wraps to a huge number and fails as
    // well. Eight coefficients need powers up to 14, just what the 15 slots hold.
    if (unsigned(coefficientCount - 1) > 7)
        return false;
    const int c = coefficientCount;
    double a[8][8] = {};
    double b[8] = {};
    for (int k = 0; k < count; ++k) {
        // The powers x^0 .. x^(2c - 2) as 64-bit integers: one that leaves
        // 64 bits fails the fit.
        int64_t powers[15];
        powers[0] = 1;
        for (int e = 1; e <= 2 * c - 2; ++e)
            if (__builtin_mul_overflow(powers[e - 1], int64_t(x[k]), &powers[e]))
                return false;
        for (int r = 0; r < c; ++r) {
            for (int s = 0; s < c; ++s)
                a[r][s] += double(powers[r + s]);
            b[r] += double(powers[r]) * y[k];
        }
    }
    for (int r = 0; r < c; ++r) {
        const double pivot = a[r][r];
        // Rows are not exchanged, so a zero pivot ends the fit rather than dividing by it.
        if (pivot == 0)
            return false;
        for (int q = r + 1; q < c; ++q) {
            const double f = a[q][r] / pivot;
            for (int s = r; s < c; ++s)
                a[q][s] -= f * a[r][s];
            b[q] -= f * b[r];
        }
    }
    // From the last row up, as each row needs the coefficients of higher power already found.
    for (int r = c - 1; r >= 0; --r) {
        double v = b[r];
        for (int s = r + 1; s < c; ++s)
            v -= a[r][s] * coefficients[s];
        coefficients[r] = v / a[r][r];
    }
    return true;
}

// Fits a polynomial to the window ending at each bar. `lri` takes its value at the bar, `tsf` that
// one bar ahead and `lrs` the difference of the two; either pointer may be null.
void CGraphIndicator::ComputeRegression(CDoubleArray& lri, CDoubleArray* tsf, CDoubleArray* lrs)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 2);
    // Beyond seven the fit fails anyway; bounded so that degree + 1 stays an int.
    const int degree = std::clamp(m_params.PolyOrder, -1, 8);
    const int32_t code = m_params.PriceField;
    lri.resize(size_t(count));
    if (tsf)
        tsf->resize(size_t(count));
    if (lrs)
        lrs->resize(size_t(count));
    m_coefficients.assign(8, 0.0);
    m_abscissas.resize(size_t(std::min(n, count)));
    m_ordinates.resize(size_t(std::min(n, count)));
    for (int i = 0; i < count; ++i) {
        const int k = std::min(n, i + 1);
        double at = 0, ahead = 0, slope = 0;
        // A polynomial of this degree needs degree + 1 bars. A degree of -1 or 8 gets this far
        // with enough bars, and PolynomialRegression then refuses it.
        if (k > degree) {
            for (int x = 0; x < k; ++x) {
                m_abscissas[size_t(x)] = x;
                m_ordinates[size_t(x)] = BarValue(i - x, code);
            }
            if (PolynomialRegression(m_abscissas.data(), m_ordinates.data(), k, m_coefficients.data(), degree + 1)) {
                // One bar ahead is x = -1 on the backward abscissas: the
                // whole polynomial there, whatever its degree.
                at = m_coefficients[0];
                // At x = -1 the odd powers change sign: c0 - c1 + c2 and so on. For values 1, 2,
                // 3, newest last, the fit is 3 - x, the step 1 and the value ahead 4.
                double sign = -1;
                for (int j = 1; j <= degree; ++j, sign = -sign)
                    slope += sign * m_coefficients[size_t(j)];
                ahead = at + slope;
            } else {
                at = ahead = slope = kIndicatorEmpty;
            }
        } else {
            // Too few bars for the degree: the window's oldest value stands in for both fits and
            // the slope stays 0.
            at = ahead = BarValue(i - k + 1, code);
        }
        lri[size_t(i)] = at;
        if (tsf)
            (*tsf)[size_t(i)] = ahead;
        if (lrs)
            (*lrs)[size_t(i)] = slope;
    }
}
