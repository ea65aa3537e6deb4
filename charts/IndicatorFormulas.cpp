// The computations of the indicator kinds over the parent graph's bars,
// built from the averages and extremes of IndicatorAverages.cpp.
#include "charts/GraphIndicator.h"

#include <algorithm>
#include <cmath>

namespace {

// The same rule as in IndicatorAverages.cpp, where Update applies it to the finished outputs; the
// two must agree on what has no value.
bool IsEmpty(double v)
{
    return !std::isfinite(v);
}

// a + b * f, no value where either has none.
double Offset(double a, double b, double f)
{
    return IsEmpty(a) || IsEmpty(b) ? kIndicatorEmpty : a + b * f;
}

} // namespace

// An average that follows the price faster the straighter the price moves. Periods2 sets the fast
// and Periods3 the slow limit of its weight, Periods1 the window in which the movement is judged.
// Each value builds on the one before, so the pass starts at bar 0.
void CGraphIndicator::ComputeAma(CDoubleArray& out)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 2);
    const int32_t code = m_params.PriceField;
    // The period is widened to 64 bits before 1 is added, and the quotient is taken in single
    // precision. A period of 30 gives 2 / 31, about 0.065.
    const double slow = double(2.0f / float(int64_t(m_params.Periods3) + 1));
    const double fast = double(2.0f / float(int64_t(m_params.Periods2) + 1));
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double price = BarValue(i, code);
        // Until n bars lie behind, the change is measured from bar 0.
        const double change = price - BarValue(i >= n ? i - n : 0, code);
        // The distances of this price from each of up to n earlier ones. The bar that `change` is
        // measured from is among them, so the ratio below stays between 0 and 1.
        double volatility = 0;
        for (int k = i - 1; k >= std::max(i - n, 0); --k)
            volatility += std::fabs(price - BarValue(k, code));
        if (volatility != 0 && i > 0) {
            // The efficiency is the size of the change: a fall is smoothed
            // as an equal rise is.
            const double ratio = std::fabs(change) / volatility;
            // The weight is squared before use: at ratio 1 with a fast limit of 2 / 3 it is 4 / 9,
            // so a line at 10 under a price of 19 moves to 14.
            const double f = (fast - slow) * ratio + slow;
            const double previous = out[size_t(i - 1)];
            out[size_t(i)] = previous + f * f * (price - previous);
        } else {
            // The first bar, or a window in which the price did not move at all: the line takes
            // the price itself.
            out[size_t(i)] = price;
        }
    }
}

// A middle average with a band on either side, `Deviations` times a width away. The width is the
// smoothed true range for `keltner`, otherwise the deviation of the prices from the middle line.
// Only the second form can start at a later bar.
void CGraphIndicator::ComputeBands(CDoubleArray& middle, CDoubleArray& upper, CDoubleArray& lower, bool keltner,
                                   int from)
{
    const INDPARAMS& p = m_params;
    const int count = int(Bars().size());
    if (keltner)
        from = 0;
    from = std::clamp(from, 0, count);
    MovingAverageOfBars(middle, p.Periods1, p.AverageMethod, p.PriceField, false, false, from);
    upper.resize(size_t(count));
    lower.resize(size_t(count));
    if (keltner) {
        // The range is averaged with the middle line's own period and method. A bar where either
        // has no value gets no bands.
        TrueRange(m_work[0]);
        MovingAverageOfSeries(m_work[0], m_work[1], p.Periods1, p.AverageMethod);
        for (int i = 0; i < count; ++i) {
            upper[size_t(i)] = Offset(middle[size_t(i)], m_work[1][size_t(i)], p.Deviations);
            lower[size_t(i)] = Offset(middle[size_t(i)], m_work[1][size_t(i)], -p.Deviations);
        }
        return;
    }
    const int m = std::max(p.Periods1, 1);
    for (int i = from; i < count; ++i) {
        const double mean = middle[size_t(i)];
        double squares = 0;
        // Each price is measured from the middle at bar i, whatever method made it. With period 4
        // at bar 1, prices 10 and 12 around 11 give sqrt(2 / 4), about 0.71; two deviations put
        // the bands near 12.41 and 9.59.
        for (int k = 0; k < std::min(m, i + 1); ++k) {
            const double d = BarValue(i - k, p.PriceField) - mean;
            squares += d * d;
        }
        // Divided by the period even while fewer bars are there.
        const double deviation = std::sqrt(squares / m);
        upper[size_t(i)] = Offset(mean, deviation, p.Deviations);
        lower[size_t(i)] = Offset(mean, deviation, -p.Deviations);
    }
}

// A channel around the averaged highs and lows: the upper line is the average high plus
// `Deviations` smoothed true ranges, the lower one the average low minus as many. Periods1 smooths
// the prices and Periods2 the range.
void CGraphIndicator::ComputeVpi(CDoubleArray& upper, CDoubleArray& lower)
{
    const INDPARAMS& p = m_params;
    TrueRange(m_work[0]);
    MovingAverageOfSeries(m_work[0], m_work[1], p.Periods2, p.AverageMethod);
    MovingAverageOfBars(m_work[2], p.Periods1, p.AverageMethod, PF_HIGH, false, false);
    MovingAverageOfBars(m_work[3], p.Periods1, p.AverageMethod, PF_LOW, false, false);
    const size_t count = m_work[0].size();
    upper.resize(count);
    lower.resize(count);
    for (size_t i = 0; i < count; ++i) {
        upper[i] = Offset(m_work[2][i], m_work[1][i], p.Deviations);
        lower[i] = Offset(m_work[3][i], m_work[1][i], -p.Deviations);
    }
}

// A stop that trails the price and changes sides when a bar crosses it. It closes part `a` of its
// distance to the extreme of the current run at each bar, and `a` grows with every new extreme up
// to the ceiling. All of this state runs on from bar to bar, so the pass must start at bar 0.
void CGraphIndicator::ComputeSar(CDoubleArray& out)
{
    const auto& bars = Bars();
    const size_t count = bars.size();
    out.resize(count);
    if (count == 0)
        return;
    const double step = m_params.InitialStep;
    const double ceiling = m_params.MaximumStep;
    // The first bar sets the direction: one that closed below its open starts a falling run with
    // the stop at its high, any other a rising run with the stop at its low.
    bool falling = bars[0].m_dOpen > bars[0].m_dClose;
    double sar = falling ? bars[0].m_dHigh : bars[0].m_dLow;
    double a = step;
    // With the extreme equal to the stop, the first step moves it by 0.
    double extreme = sar, lowMark = sar, highMark = sar;
    out[0] = sar;
    for (size_t i = 1; i < count; ++i) {
        const CBar& bar = bars[i];
        const CBar& before = bars[i - 1];
        // Moved before this bar is looked at, with the extreme of the bars up to the last one: a
        // stop at 100, an extreme of 110 and a = 0.02 give 100.2.
        sar += a * (extreme - sar);
        if (falling) {
            if (bar.m_dLow < extreme) {
                extreme = bar.m_dLow;
                a = std::min(a + step, ceiling);
            }
            // The marks take in the previous bar only, so a turn at this bar puts the stop at an
            // extreme reached before it.
            lowMark = std::min(lowMark, before.m_dLow);
            highMark = std::max(highMark, before.m_dHigh);
            // The price rose through the stop: the run turns up. The stop jumps to the lowest low
            // marked in the fall, the step starts over, and highMark is brought down to the stop
            // so that it gathers the highs of the new run alone.
            if (bar.m_dHigh > sar) {
                falling = false;
                sar = lowMark;
                a = step;
                extreme = before.m_dLow;
                highMark = lowMark;
            }
        } else {
            if (bar.m_dHigh > extreme) {
                extreme = bar.m_dHigh;
                a = std::min(a + step, ceiling);
            }
            lowMark = std::min(lowMark, before.m_dLow);
            highMark = std::max(highMark, before.m_dHigh);
            // The mirror image: the stop jumps to the highest high marked in the rise, and lowMark
            // restarts from there.
            if (sar > bar.m_dLow) {
                falling = true;
                sar = highMark;
                a = step;
                extreme = before.m_dHigh;
                lowMark = highMark;
            }
        }
        out[i] = sar;
    }
}

// The price in percent of the one n bars back: 105 against 100 gives 105. Without such a bar, or
// where its price is 0, it stays at the neutral 100.
void CGraphIndicator::ComputeMomentum(CDoubleArray& out)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 1);
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double base = i >= n ? BarValue(i - n, m_params.PriceField) : 0;
        out[size_t(i)] = base != 0 ? BarValue(i, m_params.PriceField) * 100 / base : 100;
    }
}

// The change over n bars, as a difference when RatioMethod is set and in percent when it is 0:
// from 50 to 55 gives 5 or 10. A bar without a usable base gets 1.
void CGraphIndicator::ComputeRoc(CDoubleArray& out)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 1);
    // A field outside PF_OPEN to PF_TYPICAL is replaced by the close.
    const int32_t code = m_params.PriceField >= PF_OPEN && m_params.PriceField <= PF_TYPICAL ? m_params.PriceField
                                                                                            : PF_CLOSE;
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double base = i >= n ? BarValue(i - n, code) : 0;
        if (base == 0) {
            out[size_t(i)] = 1;
            continue;
        }
        const double change = BarValue(i, code) - base;
        out[size_t(i)] = m_params.RatioMethod != 0 ? change : change / base * 100;
    }
}

// Smooths the price three times with the same period, then gives the change of the result from bar
// to bar in percent: 50 to 51 is 2. The first bar, and one after a 0, has no value.
void CGraphIndicator::ComputeTrix(CDoubleArray& out)
{
    const int period = m_params.Periods1;
    MovingAverageOfBars(m_work[0], period, AM_EXPONENTIAL, m_params.PriceField, false, false);
    MovingAverageOfSeries(m_work[0], m_work[1], period, AM_EXPONENTIAL);
    MovingAverageOfSeries(m_work[1], m_work[2], period, AM_EXPONENTIAL);
    const CDoubleArray& t = m_work[2];
    out.resize(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        out[i] = i > 0 && t[i - 1] != 0 ? (t[i] / t[i - 1] - 1) * 100 : kIndicatorEmpty;
}

// The difference of two averages of the price and its own average, the signal. Bars before `from`
// keep what the last pass left in the outputs, in m_work[4] and in the series AverageDifference
// uses.
void CGraphIndicator::ComputeMacd(CDoubleArray& out0, CDoubleArray& out1, int from)
{
    const INDPARAMS& p = m_params;
    const CDoubleArray& difference = AverageDifference(p.PriceField, p.Periods1, p.Periods2, p.AverageMethod, from);
    // Clamped only now that the difference gives the number of bars.
    from = std::clamp(from, 0, difference.Count());
    out0.resize(difference.size());
    // Only the new bars are copied: the earlier ones of an oscillator already have the signal
    // taken off, and the plain difference would undo that.
    std::copy(difference.begin() + from, difference.end(), out0.begin() + from);
    // The signal averages the difference, which the oscillator's line
    // below no longer is; it is kept apart, as the oscillator shows no
    // signal line and a later pass goes on from its values.
    CDoubleArray& signal = m_work[4];
    MovingAverageOfSeries(difference, signal, p.Periods3, p.AverageMethod, from);
    // For an oscillator Compute empties this output after each pass, so bars before `from` come
    // back as zeros here; nothing below reads them.
    out1.resize(signal.size());
    std::copy(signal.begin() + from, signal.end(), out1.begin() + from);
    if (p.Oscillator) {
        // Starts at `from`, or the signal would be subtracted from the earlier bars a second time.
        for (size_t i = size_t(from); i < out0.size(); ++i)
            out0[i] = Offset(out0[i], out1[i], -1);
    }
}

// Two averages of the price compared: for 55 and 50, RatioMethod 1 gives the difference 5 and
// RatioMethod 0 gives 10 percent of the second. Any other method gives 0, as does a second average
// of 0 in the percent form.
void CGraphIndicator::ComputePo(CDoubleArray& out)
{
    const INDPARAMS& p = m_params;
    MovingAverageOfBars(m_work[0], p.Periods1, p.AverageMethod, p.PriceField, false, false);
    MovingAverageOfBars(m_work[1], p.Periods2, p.AverageMethod, p.PriceField, false, false);
    out.resize(m_work[0].size());
    for (size_t i = 0; i < out.size(); ++i) {
        const double a = m_work[0][i], b = m_work[1][i];
        if (p.RatioMethod == 1)
            out[i] = a - b;
        else if (p.RatioMethod == 0)
            out[i] = b != 0 ? (a - b) * 100 / b : 0;
        else
            out[i] = 0;
    }
}

// The rises less the falls of the window, in percent of both together: rises of 6 and falls of 2
// give 50. The value runs from -100 to 100 and is 0 for a window without movement. Bar 0 has no
// bar before it and adds nothing.
void CGraphIndicator::ComputeCmo(CDoubleArray& out)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 1);
    const int32_t code = m_params.PriceField;
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        double up = 0, down = 0;
        for (int j = std::max(0, i - n + 1); j <= i; ++j) {
            const double change = j > 0 ? BarValue(j, code) - BarValue(j - 1, code) : 0;
            if (change > 0)
                up += change;
            else if (change < 0)
                down -= change;
        }
        out[size_t(i)] = up + down != 0 ? (up - down) / (up + down) * 100 : 0;
    }
}

// How far the typical price lies from its average, measured in average distances. A price of 103
// over an average of 100 with a mean distance of 2 gives 3 / 1.5 / 2 * 100 = 100. PriceField is
// not read.
void CGraphIndicator::ComputeCci(CDoubleArray& out)
{
    const auto& bars = Bars();
    const int period = m_params.Periods1;
    CDoubleArray& typical = m_work[0];
    typical.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        typical[i] = (bars[i].m_dLow + bars[i].m_dHigh + bars[i].m_dClose) / 3;
    MovingAverageOfSeries(typical, m_work[1], period, AM_SIMPLE);
    m_work[2].resize(bars.size());
    // Each distance is from the average at its own bar, not from the average at the newest bar of
    // the window.
    for (size_t i = 0; i < bars.size(); ++i)
        m_work[2][i] = std::fabs(typical[i] - m_work[1][i]);
    MovingAverageOfSeries(m_work[2], m_work[3], period, AM_SIMPLE);
    out.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const double deviation = m_work[3][i];
        // The simple average gives exactly 0 for a window of zeros, so this test catches a flat
        // price; such a bar has no value.
        out[i] = deviation != 0 ? (typical[i] - m_work[1][i]) / 1.5 / deviation * 100 : kIndicatorEmpty;
    }
}

// The window's span divided by the path walked in it: near 1 for a straight move, small for a
// back-and-forth one. From the first bar, prices 1, 2, 3 with period 3 give 2 / 2 = 1, and 1, 3, 1
// give 2 / 4 = 0.5. It works in m_vhf, so the adaptive average can call it without disturbing
// m_work.
void CGraphIndicator::ComputeVhf(CDoubleArray& out, int period, int32_t code, int from)
{
    const int count = int(Bars().size());
    const int n = std::max(period, 1);
    from = std::clamp(from, 0, count);
    // The changes under the window of the first bar computed are made again:
    // the scratch series may have served another period or field.
    RollingMinMax(m_vhf[0], m_vhf[1], n, code, from);
    PriceChange(m_vhf[2], 1, code, std::max(0, from - n + 1));
    out.resize(size_t(count));
    for (int i = from; i < count; ++i) {
        double path = 0;
        // The window's oldest bar brings its own change, from the bar just outside the window,
        // into the path.
        for (int j = std::max(0, i - n + 1); j <= i; ++j)
            path += std::fabs(m_vhf[2][size_t(j)]);
        out[size_t(i)] = path != 0 ? std::fabs(m_vhf[1][size_t(i)] - m_vhf[0][size_t(i)]) / path : 0;
    }
}

// The share of gains in all price changes, from 0 to 100, with 50 when there were none. The simple
// method sums a window; the exponential and smoothing ones carry both sums from bar to bar. Any
// other method gives 0. Periods below 2 count as 2.
void CGraphIndicator::ComputeRsi(CDoubleArray& out, int period, int method, int32_t code, int from)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    const int n = std::max(period, 2);
    out.resize(size_t(count));
    from = std::clamp(from, 0, count);
    // The change of bar k against bar k - 1.
    auto change = [&](int k) {
        const CBar& b = bars[size_t(k)];
        const CBar& a = bars[size_t(k - 1)];
        switch (code) {
        case PF_OPEN: return b.m_dOpen - a.m_dOpen;
        case PF_HIGH: return b.m_dHigh - a.m_dHigh;
        case PF_LOW: return b.m_dLow - a.m_dLow;
        case PF_MEDIAN: return ((b.m_dLow + b.m_dHigh) - (a.m_dLow + a.m_dHigh)) * 0.5;
        case PF_TYPICAL: return ((b.m_dLow + b.m_dHigh + b.m_dClose) - (a.m_dLow + a.m_dHigh + a.m_dClose)) / 3;
        default: return b.m_dClose - a.m_dClose;
        }
    };
    if (method == AM_SIMPLE) {
        for (int i = from; i < count; ++i) {
            double gains = 0, losses = 0, weights = 0;
            // Bar i has only i changes behind it. Bar 0 therefore has none, its weights add up to
            // 0 and it gets 50.
            for (int k = 0; k < std::min(n, i); ++k) {
                const double volume = bars[size_t(i - k)].m_dVolume;
                // Volume weighs the changes in this method alone; a bar without volume weighs 1.
                const double w = m_params.VolumeAdjusted && volume > 0 ? volume : 1;
                const double g = change(i - k) * w;
                if (g > 0)
                    gains += g;
                else if (g < 0)
                    losses -= g;
                weights += w;
            }
            if (weights > 0) {
                gains /= weights;
                losses /= weights;
            } else {
                gains = losses = 0;
            }
            // Losses alone give 0, as they do with the other methods.
            if (gains == 0 && losses == 0)
                out[size_t(i)] = 50;
            else if (losses == 0)
                out[size_t(i)] = 100;
            else if (gains == 0)
                out[size_t(i)] = 0;
            else
                out[size_t(i)] = 100 - losses * 100 / (losses + gains);
        }
        return;
    }
    if (method != AM_EXPONENTIAL && method != AM_SMOOTHING) {
        std::fill(out.begin() + from, out.end(), 0.0);
        return;
    }
    // The smoothed gains and losses after each bar are kept: a later pass
    // goes on from those of the bar before its first.
    m_rsiGains.resize(size_t(count));
    m_rsiLosses.resize(size_t(count));
    // The sums of the bar before `from` must come from a pass with the same settings, which
    // RecalculateChanged checks.
    double gains = from > 0 ? m_rsiGains[size_t(from - 1)] : 0;
    double losses = from > 0 ? m_rsiLosses[size_t(from - 1)] : 0;
    for (int i = from; i < count; ++i) {
        if (i > 0) {
            const double h = change(i);
            // The exponential form weighs the new change 2 / (n + 1), the smoothing form 1 / n.
            const double t = method == AM_EXPONENTIAL ? 2 * h : h;
            const double u = method == AM_EXPONENTIAL ? double(n) + 1 : n;
            // An unchanged price leaves both sums alone. Fading both by the same factor would keep
            // their ratio, and so the result, the same.
            if (h > 0) {
                gains = ((n - 1) * gains + t) / u;
                losses = (n - 1) * losses / u;
            } else if (h < 0) {
                gains = (n - 1) * gains / u;
                // `t` is negative here, so subtracting it adds the size of the fall.
                losses = ((n - 1) * losses - t) / u;
            }
        }
        m_rsiGains[size_t(i)] = gains;
        m_rsiLosses[size_t(i)] = losses;
        // Gains of 3 against losses of 1 give 100 - 100 / 4 = 75. Without losses the ratio has no
        // divisor: 100 if there were gains, otherwise 50.
        out[size_t(i)] = losses != 0 ? 100 - 100 / (gains / losses + 1) : gains != 0 ? 100 : 50;
    }
}

// Takes the index of ComputeRsi, smooths it with a weighted average over Periods2 and presses it
// into the range from -1 to 1, which pushes middling values towards the ends.
void CGraphIndicator::ComputeIft(CDoubleArray& out)
{
    const INDPARAMS& p = m_params;
    ComputeRsi(m_work[0], p.Periods1, p.AverageMethod, p.PriceField);
    MovingAverageOfSeries(m_work[0], m_work[1], p.Periods2, AM_WEIGHTED);
    out.resize(m_work[1].size());
    for (size_t i = 0; i < out.size(); ++i) {
        // This is the hyperbolic tangent of a tenth of the distance from 50: an average of 50
        // gives 0, one of 60 about 0.76. As the average lies between 0 and 100, the exponent stays
        // within 10 either way and cannot overflow.
        const double x = std::exp((m_work[1][i] - 50) * 0.1 * 2);
        out[i] = (x - 1) / (x + 1);
    }
}

// Where the close lies between the lowest low and the highest high of Periods1 bars, in percent,
// with its average over Periods3 as the second line.
void CGraphIndicator::ComputeStoch(CDoubleArray& out0, CDoubleArray& out1, int from)
{
    const INDPARAMS& p = m_params;
    const auto& bars = Bars();
    const int count = int(bars.size());
    const int m1 = std::max(p.Periods1, 1);
    const int slowing = std::max(p.Periods2, 1);
    from = std::clamp(from, 0, count);
    // The slowing below also reads these extremes at bars before `from`, so m_work[0] and
    // m_work[1] must keep them from the last pass.
    RollingMinimum(m_work[0], m1, PF_LOW, from);
    RollingMaximum(m_work[1], m1, PF_HIGH, from);
    out0.resize(size_t(count));
    for (int i = from; i < count; ++i) {
        // The slowing sums the distances and the ranges before dividing.
        double above = 0, range = 0;
        for (int j = std::max(0, i - slowing + 1); j <= i; ++j) {
            above += bars[size_t(j)].m_dClose - m_work[0][size_t(j)];
            range += m_work[1][size_t(j)] - m_work[0][size_t(j)];
        }
        // With slowing 2, distances 3 and 1 over ranges 4 and 6 give 4 * 100 / 10 = 40, so the
        // wider bar counts for more. Where the price stood still both sums are 0 and the value is
        // 50.
        out0[size_t(i)] = above == 0 && range == 0 ? 50 : range > 0 ? above * 100 / range : 0;
    }
    MovingAverageOfSeries(out0, out1, p.Periods3, p.AverageMethod, from);
}

// The close's distance from the middle of its high-low range, with distance and range each
// smoothed twice, over Periods2 and then Periods4, before they are divided. The second line
// averages the first over Periods3.
void CGraphIndicator::ComputeSmi(CDoubleArray& out0, CDoubleArray& out1)
{
    const INDPARAMS& p = m_params;
    const auto& bars = Bars();
    const size_t count = bars.size();
    const int m1 = std::max(p.Periods1, 1);
    RollingMinimum(m_work[0], m1, PF_LOW);
    RollingMaximum(m_work[1], m1, PF_HIGH);
    m_work[2].resize(count);
    m_work[3].resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_work[2][i] = bars[i].m_dClose - (m_work[1][i] + m_work[0][i]) * 0.5;
        m_work[3][i] = m_work[1][i] - m_work[0][i];
    }
    const int first = std::max(p.Periods2, 1);
    const int second = std::max(p.Periods4, 1);
    // m_work[4] carries the first smoothing of both series in turn, so that no average reads the
    // array it writes.
    MovingAverageOfSeries(m_work[2], m_work[4], first, p.AverageMethod);
    MovingAverageOfSeries(m_work[4], m_work[2], second, p.AverageMethod);
    MovingAverageOfSeries(m_work[3], m_work[4], first, p.AverageMethod);
    MovingAverageOfSeries(m_work[4], m_work[3], second, p.AverageMethod);
    out0.resize(count);
    // The distance is at most half the range, hence 200: a distance of 2 in a range of 8 gives 50,
    // a close at the top 100. An empty part stays empty rather than falling to 0 in the
    // comparison.
    for (size_t i = 0; i < count; ++i) {
        const double distance = m_work[2][i], range = m_work[3][i];
        if (IsEmpty(distance) || IsEmpty(range))
            out0[i] = kIndicatorEmpty;
        else
            out0[i] = range > 0 ? distance * 200 / range : 0;
    }
    MovingAverageOfSeries(out0, out1, p.Periods3, p.AverageMethod);
}

// Compares, over three periods, how far the closes rose above the true low with the true range,
// and mixes the three ratios with weights 4, 2 and 1.
void CGraphIndicator::ComputeUo(CDoubleArray& out)
{
    const INDPARAMS& p = m_params;
    const auto& bars = Bars();
    const size_t count = bars.size();
    CDoubleArray& pressure = m_work[0];
    TrueLow(pressure);
    // `pressure` holds the true low until this loop turns it into the close's height above it, in
    // place.
    for (size_t i = 0; i < count; ++i)
        pressure[i] = bars[i].m_dClose - pressure[i];
    TrueRange(m_work[1]);
    // The ratio of average pressure to average range over each period
    // (work 2, 3 and 5); none where the range averages 0.
    const int periods[3] = {std::max(p.Periods1, 1), std::max(p.Periods2, 1), std::max(p.Periods3, 1)};
    // m_work[4] and `out` serve as scratch for the averages in the loop, so the third ratio goes
    // to m_work[5].
    CDoubleArray* ratios[3] = {&m_work[2], &m_work[3], &m_work[5]};
    for (int k = 0; k < 3; ++k) {
        MovingAverageOfSeries(pressure, m_work[4], periods[k], AM_SIMPLE);
        MovingAverageOfSeries(m_work[1], out, periods[k], AM_SIMPLE);
        CDoubleArray& ratio = *ratios[k];
        ratio.resize(count);
        for (size_t i = 0; i < count; ++i)
            ratio[i] = out[i] != 0 ? m_work[4][i] / out[i] : kIndicatorEmpty;
    }
    for (size_t i = 0; i < count; ++i) {
        const double a = m_work[2][i], b = m_work[3][i], c = m_work[5][i];
        // Ratios of 0.5, 0.6 and 0.4 give (1.2 + 2 + 0.4) / 7 * 100, about 51.4. If one of them
        // has no value the bar gets 0.
        out[i] = IsEmpty(a) || IsEmpty(b) || IsEmpty(c) ? 0 : (b * 2 + a * 4 + c) / 7 * 100;
    }
}

// Tells how recent the window's high and low are: 100 for an extreme at this bar, 0 for one a full
// period back. As an oscillator it gives the difference and leaves `out1` for Compute to empty.
void CGraphIndicator::ComputeAroon(CDoubleArray& out0, CDoubleArray& out1)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    const int m = std::max(m_params.Periods1, 1);
    out0.resize(size_t(count));
    out1.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // From the newest bar back: among equal extremes the newest counts.
        int sinceHigh = 0, sinceLow = 0;
        double high = bars[size_t(i)].m_dHigh, low = bars[size_t(i)].m_dLow;
        // Looks `m` bars back besides the bar itself, m + 1 in all, so that an age of `m` can
        // occur.
        for (int j = 1; j <= m && j <= i; ++j) {
            const CBar& b = bars[size_t(i - j)];
            if (b.m_dHigh > high) {
                high = b.m_dHigh;
                sinceHigh = j;
            }
            if (b.m_dLow < low) {
                low = b.m_dLow;
                sinceLow = j;
            }
        }
        // With m = 25 a high five bars ago gives (1 - 5 / 25) * 100 = 80.
        const double up = (1 - double(sinceHigh) / m) * 100;
        const double down = (1 - double(sinceLow) / m) * 100;
        if (m_params.Oscillator) {
            out0[size_t(i)] = up - down;
        } else {
            out0[size_t(i)] = up;
            out1[size_t(i)] = down;
        }
    }
}

// Places the price within the range of its last n bars, smooths that place and stretches it with a
// logarithm, so values near the edges stand out. `v` and `fisher` run on from bar to bar, which is
// why the pass starts at bar 0.
void CGraphIndicator::ComputeFish(CDoubleArray& out)
{
    const int count = int(Bars().size());
    const int n = std::max(m_params.Periods1, 1);
    RollingMinimum(m_work[0], n, PF_LOW);
    RollingMaximum(m_work[1], n, PF_HIGH);
    out.resize(size_t(count));
    double v = 0, fisher = 0;
    for (int i = 0; i < count; ++i) {
        const double price = BarValue(i, m_params.PriceField);
        const double low = m_work[0][size_t(i)], high = m_work[1][size_t(i)];
        double x;
        // Without a range there is nothing to divide by. A field that is not a price between low
        // and high can lie outside; it gets a huge value of the right sign, which the clamp below
        // cuts.
        if (high == low)
            x = price == low ? 1 : price > low ? 1e8 : -1e8;
        else
            x = (price - low) / (high - low);
        // The next bar smooths the value as it was, not as it is clamped.
        v = (x - 0.5) * 2 / 3 + v * 2 / 3;
        // A place held at the edge drives `v` towards 1 or -1, where the logarithm would be
        // infinite.
        const double clamped = std::clamp(v, -0.999999, 0.999999);
        // Half the new logarithm and half the previous result: a first bar with x = 1 has v = 1 /
        // 3, the logarithm of 2 is about 0.69 and the value about 0.35.
        fisher = (std::log((1 + clamped) / (1 - clamped)) + fisher) * 0.5;
        out[size_t(i)] = fisher;
    }
}

// The volume-weighted typical price of bars that rose against that of bars that fell, on a scale
// from 0 to 100. A bar whose typical price did not change counts on neither side.
void CGraphIndicator::ComputeMfi(CDoubleArray& out)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    const int n = std::max(m_params.Periods1, 1);
    auto typical = [&](int k) { return (bars[size_t(k)].m_dLow + bars[size_t(k)].m_dHigh + bars[size_t(k)].m_dClose) / 3; };
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        double positive = 0, negative = 0;
        // Stops at `i` changes, so the bar before the oldest one read still exists.
        for (int k = 0; k < std::min(n, i); ++k) {
            const double now = typical(i - k), before = typical(i - k - 1);
            if (now > before)
                positive += now * bars[size_t(i - k)].m_dVolume;
            else if (now < before)
                negative += now * bars[size_t(i - k)].m_dVolume;
        }
        // Flows of 300 up and 100 down give 100 - 100 / 4 = 75; without any falling flow it is
        // 100, without any flow 50.
        out[size_t(i)] = negative != 0 ? 100 - 100 / (positive / negative + 1) : positive != 0 ? 100 : 50;
    }
}

// Serves five kinds from one chain: the moves up and down, both smoothed and divided by the
// smoothed true range, the index of their imbalance, and the average of that index. Each kind
// returns at the stage it shows.
void CGraphIndicator::ComputeDirectional(CDoubleArray& out)
{
    const int period = m_params.Periods1;
    if (m_nKind == IK_ADXR && period < 0) {
        // A negative lag would read before the first bar.
        out.clear();
        return;
    }
    const auto& bars = Bars();
    const size_t count = bars.size();
    CDoubleArray& plus = m_work[0];
    CDoubleArray& minus = m_work[1];
    plus.assign(count, 0.0);
    minus.assign(count, 0.0);
    for (size_t i = 1; i < count; ++i) {
        const double up = bars[i].m_dHigh - bars[i - 1].m_dHigh;
        const double down = bars[i - 1].m_dLow - bars[i].m_dLow;
        // A bar inside the one before it moved neither way. Otherwise the larger move counts
        // alone: up 3 and down 1 give plus 3. The larger one is not negative here, so neither is a
        // stored move.
        if (up < 0 && down < 0)
            continue;
        // On a tie both take the move.
        if (up >= down)
            plus[i] = up;
        if (down >= up)
            minus[i] = down;
    }
    TrueRange(m_work[2]);
    MovingAverageOfSeries(plus, m_work[3], period, AM_SMOOTHING);
    MovingAverageOfSeries(minus, m_work[4], period, AM_SMOOTHING);
    MovingAverageOfSeries(m_work[2], m_work[5], period, AM_SMOOTHING);
    // The ratios replace the moves (work 0 and 1), the index the range (work 2).
    for (size_t i = 0; i < count; ++i) {
        const double range = m_work[5][i];
        // A smoothed range of 0 cannot divide: the ratio is then 1 if the move is 0 too, otherwise
        // 0.
        const double rp = range != 0 ? m_work[3][i] / range : m_work[3][i] == 0 ? 1 : 0;
        const double rm = range != 0 ? m_work[4][i] / range : m_work[4][i] == 0 ? 1 : 0;
        plus[i] = rp;
        minus[i] = rm;
        // The imbalance of the two ratios, from 0 to 1: 0.3 against 0.1 gives 0.2 / 0.4 = 0.5,
        // shown as 50.
        m_work[2][i] = rp + rm != 0 ? std::fabs(rp - rm) / (rp + rm) : 0;
    }
    out.resize(count);
    switch (m_nKind) {
    case IK_PDI:
        for (size_t i = 0; i < count; ++i)
            out[i] = 100 * plus[i];
        return;
    case IK_MDI:
        for (size_t i = 0; i < count; ++i)
            out[i] = 100 * minus[i];
        return;
    case IK_DX:
        for (size_t i = 0; i < count; ++i)
            out[i] = 100 * m_work[2][i];
        return;
    default: break;
    }
    // m_work[3] held the smoothed upward move, which is no longer needed once the ratios are made.
    MovingAverageOfSeries(m_work[2], m_work[3], period, AM_SMOOTHING);
    const CDoubleArray& adx = m_work[3];
    // ADXR averages the index at this bar with the one `period` bars earlier, which is the lag the
    // check at the top keeps from being negative.
    for (size_t i = 0; i < count; ++i) {
        if (m_nKind == IK_ADX)
            out[i] = 100 * adx[i];
        else
            out[i] = (i >= size_t(period) ? adx[i - size_t(period)] + adx[i] : adx[i]) * 100 * 0.5;
    }
}

void CGraphIndicator::ComputeVolume(CDoubleArray& out)
{
    const auto& bars = Bars();
    out.resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        out[i] = m_params.VolumeInTrades ? double(bars[i].m_nCount) : bars[i].m_dVolume;
}

// Adds up each bar's volume, weighted by where the close lies in its range: all of it at the high,
// none in the middle, all of it negative at the low. Low 10, high 14, close 13 and volume 100 add
// (3 - 1) / 4 * 100 = 50.
void CGraphIndicator::ComputeAd(CDoubleArray& out)
{
    const auto& bars = Bars();
    out.resize(bars.size());
    double total = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        const CBar& b = bars[i];
        // A bar without a range has no such place; the total carries over.
        if (b.m_dHigh != b.m_dLow)
            total += ((b.m_dClose - b.m_dLow) - (b.m_dHigh - b.m_dClose)) / (b.m_dHigh - b.m_dLow) * b.m_dVolume;
        out[i] = total;
    }
}

// A running total that starts at the first bar's volume, adds the volume of a bar whose price rose
// and takes off that of one whose price fell. An equal price leaves it as it is.
void CGraphIndicator::ComputeObv(CDoubleArray& out)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double volume = bars[size_t(i)].m_dVolume;
        if (i == 0) {
            out[0] = volume;
            continue;
        }
        const double now = BarValue(i, m_params.PriceField), before = BarValue(i - 1, m_params.PriceField);
        out[size_t(i)] = out[size_t(i - 1)] + (now > before ? volume : now < before ? -volume : 0);
    }
}

// An index that starts at 1 and follows the price only on bars whose volume fell, or rose when
// `negative` is false. On such a bar a price going from 50 to 55 takes 1 to 1.1; on the others, or
// after a price of 0, the index stands still.
void CGraphIndicator::ComputeVolumeIndex(CDoubleArray& out, bool negative)
{
    const auto& bars = Bars();
    const int count = int(bars.size());
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            out[0] = 1;
            continue;
        }
        const double previous = out[size_t(i - 1)];
        const double volume = bars[size_t(i)].m_dVolume, before = bars[size_t(i - 1)].m_dVolume;
        const double price = BarValue(i, m_params.PriceField), base = BarValue(i - 1, m_params.PriceField);
        const bool moves = negative ? before > volume : volume > before;
        out[size_t(i)] = moves && base != 0 ? previous + (price - base) / base * previous : previous;
    }
}

// The close's change times the bar's volume, then averaged. The first bar has no change and enters
// the average as 0.
void CGraphIndicator::ComputeEfi(CDoubleArray& out)
{
    const auto& bars = Bars();
    m_work[0].resize(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        m_work[0][i] = i > 0 ? (bars[i].m_dClose - bars[i - 1].m_dClose) * bars[i].m_dVolume : 0;
    MovingAverageOfSeries(m_work[0], out, m_params.Periods1, m_params.AverageMethod);
}
