// The history chart's indicator computations, without a window: every
// indicator over the fixture's 300 daily bars against a loop of this suite
// (the published definition where the engine follows it, the engine's own
// formula where it departs, each departure named), the building blocks'
// small cases, and the mended faults.
#include "historychart/IndicatorCalc.h"
#include "support/DailyBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using Series = std::vector<double>;   // NaN: no point at that bar
using Lines = std::vector<Series>;
using Bars = std::vector<BAR>;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// --- The suite's own arithmetic ---------------------------------------------------------------------------------

double Field(const BAR& b, int f)
{
    switch (f) {
    case 0: return b.open;
    case 1: return b.high;
    case 2: return b.low;
    case 4: return (double(b.high) + b.low) / 2;
    case 5: return (double(b.high) + b.low + b.close) / 3;
    case 6: return b.weightSum;
    default: return b.close;
    }
}

Series Of(const Bars& bars, int f)
{
    Series s;
    for (const BAR& b : bars)
        s.push_back(Field(b, f));
    return s;
}

// The mean of the window of p values ending at i (fewer at the start).
Series Mean(const Series& x, int p)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        int k = 0;
        for (size_t j = i + 1; j-- > 0 && k < p; ++k)
            s += x[j];
        out[i] = s / k;
    }
    return out;
}

// Exponential average of weight 2 / (p + 1), and Wilder's of weight 1 / p,
// both starting at the first value (the engine's start, not a seed mean).
Series Ema(const Series& x, int p)
{
    Series out(x.size());
    const double a = 2.0 / (p + 1);
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : out[i - 1] + a * (x[i] - out[i - 1]);
    return out;
}

Series Wilder(const Series& x, int p)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : out[i - 1] + (x[i] - out[i - 1]) / p;
    return out;
}

Series Extreme(const Series& x, int p, bool highest)
{
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double e = x[i];
        for (size_t j = i; j + p > i && j < x.size(); --j) {
            e = highest ? std::max(e, x[j]) : std::min(e, x[j]);
            if (j == 0)
                break;
        }
        out[i] = e;
    }
    return out;
}

Series TrueRange(const Bars& b)
{
    Series out;
    for (size_t i = 0; i < b.size(); ++i) {
        double hi = b[i].high, lo = b[i].low;
        if (i > 0) {
            hi = std::max(hi, double(b[i - 1].close));
            lo = std::min(lo, double(b[i - 1].close));
        }
        out.push_back(hi - lo);
    }
    return out;
}

// Least squares over the last p values in time order (fewer at the start):
// value at the last one, the forecast one further, the slope.
struct LineFit {
    double value, forecast, slope;
};
LineFit FitLast(const Series& y, size_t i, int p)
{
    const int m = int(std::min<size_t>(size_t(p), i + 1));
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int t = 0; t < m; ++t) {
        const double v = y[i + 1 - size_t(m) + size_t(t)];
        sx += t;
        sy += v;
        sxx += double(t) * t;
        sxy += t * v;
    }
    const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / m;
    return {intercept + slope * (m - 1), intercept + slope * m, slope};
}

Series Map(const Series& a, const Series& b, const std::function<double(double, double)>& f)
{
    Series out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = f(a[i], b[i]);
    return out;
}

// --- What the engine gives ---------------------------------------------------------------------------------------

INDPARAMS Ind(int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, int field = 3, int method = 0)
{
    INDPARAMS p;
    p.Periods1 = p1;
    p.Periods2 = p2;
    p.Periods3 = p3;
    p.Periods4 = p4;
    p.PriceField = field;
    p.AverageMethod = method;
    return p;
}

template <class F>
INDPARAMS With(INDPARAMS p, F change)
{
    change(p);
    return p;
}

// The engine's lines as series over the bars (NaN where a line has no point).
Lines LinesOf(CIndicatorCalc& calc, int id, const INDPARAMS& p, size_t n, bool* computed = nullptr)
{
    const bool ok = calc.Compute(id, p);
    if (computed)
        *computed = ok;
    Lines lines;
    for (int k = 0; k < CIndicatorCalc::LineCount(id); ++k) {
        Series s(n, kNone);
        const IndicatorLineValues& line = calc.Line(k);
        for (int j = 0; j < line.count; ++j)
            s[size_t(line.first + j)] = line.values[j];
        lines.push_back(s);
    }
    return lines;
}

struct Case {
    std::string name;
    int id;
    INDPARAMS params;
    std::function<Lines(const Bars&, const INDPARAMS&)> reference;
    size_t warmup;   // bars before this one are not compared
    double absTol;
};

// A failure names its case.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// --- The references -----------------------------------------------------------------------------------------------

// Published: the simple moving average.
Lines RefSimpleMA(const Bars& b, const INDPARAMS& p)
{
    return {Mean(Of(b, p.PriceField), p.Periods1)};
}

// Departure: the exponential and smoothed averages start at the first price.
Lines RefEmaMA(const Bars& b, const INDPARAMS& p)
{
    return {Ema(Of(b, p.PriceField), p.Periods1)};
}

Lines RefSmoothedMA(const Bars& b, const INDPARAMS& p)
{
    return {Wilder(Of(b, p.PriceField), p.Periods1)};
}

// Published: the triangular average is a mean of means.
Lines RefTriangularMA(const Bars& b, const INDPARAMS& p)
{
    const int h = (p.Periods1 + 1) / 2;
    return {Mean(Mean(Of(b, p.PriceField), h), p.Periods1 - h + 1)};
}

// Published: the endpoint average is the regression line's value at the bar.
Lines RefEndpointMA(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = i == 0 ? x[0] : FitLast(x, i, p.Periods1).value;
    return {out};
}

// The engine's own adaptive average: weight 2 VHF(12) / (p + 1).
Lines RefAdaptiveMA(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    const Series hi = Extreme(x, 12, true), lo = Extreme(x, 12, false);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double moves = 0;
        for (size_t j = i + 1 >= 12 ? i + 1 - 12 : 0; j <= i; ++j)
            moves += j == 0 ? 0 : std::fabs(x[j] - x[j - 1]);
        const double vhf = moves != 0 ? (hi[i] - lo[i]) / moves : 0;
        const double a = 2 * vhf / (p.Periods1 + 1);
        out[i] = i == 0 ? x[0] : out[i - 1] + a * (x[i] - out[i - 1]);
    }
    return {out};
}

// Published: the volume-weighted average (a bar without volume counts once).
Lines RefVolumeWeightedMA(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double s = 0, w = 0;
        for (size_t j = i + 1 >= size_t(p.Periods1) ? i + 1 - size_t(p.Periods1) : 0; j <= i; ++j) {
            const double v = b[j].weightSum > 0 ? b[j].weightSum : 1;
            s += x[j] * v;
            w += v;
        }
        out[i] = s / w;
    }
    return {out};
}

Lines RefFullRangeMA(const Bars& b, const INDPARAMS& p)
{
    return {Mean(Of(b, p.PriceField), int(b.size()))};
}

// Departure: the MACD's averages are simple ones unless asked otherwise.
Lines RefMACD(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    const bool exp = p.AverageMethod == 1;
    const auto avg = [exp](const Series& s, int q) { return exp ? Ema(s, q) : Mean(s, q); };
    const Series m = Map(avg(x, p.Periods1), avg(x, p.Periods2), std::minus<double>());
    const Series s = avg(m, p.Periods3);
    if (p.Oscillator)
        return {Map(m, s, std::minus<double>()), Series(x.size(), kNone)};
    return {m, s};
}

// Departure: %K is the ratio of the sums of (close - lowest) and (highest -
// lowest) over the slowing window, not the mean of the single ratios.
Lines RefSTOCH(const Bars& b, const INDPARAMS& p)
{
    const Series hh = Extreme(Of(b, 1), p.Periods1, true), ll = Extreme(Of(b, 2), p.Periods1, false);
    Series k(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        double a = 0, r = 0;
        for (size_t j = i + 1 >= size_t(p.Periods2) ? i + 1 - size_t(p.Periods2) : 0; j <= i; ++j) {
            a += b[j].close - ll[j];
            r += hh[j] - ll[j];
        }
        k[i] = a == 0 && r == 0 ? 50 : r > 0 ? 100 * a / r : 0;
    }
    return {k, Mean(k, p.Periods3)};
}

// Published (simple): 100 U / (U + D) over the last p changes.
Lines RefSimpleRSI(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField == 6 ? 3 : p.PriceField);
    const int w = std::max(p.Periods1, 2);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double u = 0, d = 0;
        for (size_t j = i; j >= 1 && j + w > i; --j) {
            const double c = (x[j] - x[j - 1]) * (p.VolumeAdjusted && b[j].weightSum > 0 ? b[j].weightSum : 1);
            (c > 0 ? u : d) += std::fabs(c);
        }
        out[i] = u + d == 0 ? 50 : 100 * u / (u + d);
    }
    return {out};
}

// Departure: the running averages start at 0 and keep their values over an
// unchanged close (the published smoothing lets both decay).
Lines RefRunningRSI(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    const double w = std::max(p.Periods1, 2);
    const double gainWeight = p.AverageMethod == 1 ? 2 / (w + 1) : 1 / w;
    const double keep = p.AverageMethod == 1 ? (w - 1) / (w + 1) : (w - 1) / w;
    double up = 0, down = 0;
    Series out(x.size(), 50);
    for (size_t i = 1; i < x.size(); ++i) {
        const double c = x[i] - x[i - 1];
        if (c > 0) {
            up = up * keep + c * gainWeight;
            down *= keep;
        } else if (c < 0) {
            down = down * keep - c * gainWeight;
            up *= keep;
        }
        out[i] = down != 0 ? 100 * up / (up + down) : up != 0 ? 100 : 50;
    }
    return {out};
}

// Published: the accumulation/distribution line.
Lines RefAD(const Bars& b, const INDPARAMS&)
{
    Series out;
    double a = 0;
    for (const BAR& x : b) {
        if (x.high != x.low)
            a += ((double(x.close) - x.low) - (double(x.high) - x.close)) / (double(x.high) - x.low) * x.weightSum;
        out.push_back(a);
    }
    return {out};
}

// Departure (averages start at the first value): Chaikin's 3/10 oscillator.
Lines RefCAD(const Bars& b, const INDPARAMS& p)
{
    const Series ad = RefAD(b, p)[0];
    return {Map(Ema(ad, 3), Ema(ad, 10), std::minus<double>())};
}

// Published: momentum as a percentage ratio.
Lines RefMOM(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size(), 100);
    for (size_t i = size_t(p.Periods1); i < x.size(); ++i)
        out[i] = 100 * x[i] / x[i - size_t(p.Periods1)];
    return {out};
}

// Published: the percentage difference of two volume averages.
Lines RefVOL(const Bars& b, const INDPARAMS& p)
{
    const Series v = Of(b, 6);
    const Series a = Mean(v, p.Periods1), c = Mean(v, p.Periods2);
    return {Map(a, c, [](double x, double y) { return x == 0 || y == 0 ? 0 : (x - y) * 100 / y; })};
}

Lines RefOBV(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out{b[0].weightSum};
    for (size_t i = 1; i < b.size(); ++i)
        out.push_back(out.back() + (x[i] > x[i - 1] ? b[i].weightSum : x[i] < x[i - 1] ? -b[i].weightSum : 0.0));
    return {out};
}

// Departure: the volume indexes start at 1.0, not 1000.
Lines RefVolumeIndex(const Bars& b, const INDPARAMS& p, bool negative)
{
    const Series x = Of(b, p.PriceField);
    Series out{1.0};
    for (size_t i = 1; i < b.size(); ++i) {
        const bool moved = negative ? b[i].weightSum < b[i - 1].weightSum : b[i].weightSum > b[i - 1].weightSum;
        out.push_back(moved ? out.back() * x[i] / x[i - 1] : out.back());
    }
    return {out};
}

// Departures: Wilder's smoothings start at the first value, a tie of the up
// and down moves counts for both, a bar range of 0 gives DI 100.
struct Directional {
    Series plus, minus, dx, adx;
};
Directional RefDirectional(const Bars& b, int p)
{
    Series up(b.size(), 0), down(b.size(), 0);
    for (size_t i = 1; i < b.size(); ++i) {
        const double u = double(b[i].high) - b[i - 1].high, d = double(b[i - 1].low) - b[i].low;
        up[i] = u > 0 && u >= d ? u : 0;
        down[i] = d > 0 && d >= u ? d : 0;
    }
    const Series tr = Wilder(TrueRange(b), p), su = Wilder(up, p), sd = Wilder(down, p);
    Directional r;
    for (size_t i = 0; i < b.size(); ++i) {
        r.plus.push_back(tr[i] != 0 ? su[i] / tr[i] : su[i] == 0 ? 1 : 0);
        r.minus.push_back(tr[i] != 0 ? sd[i] / tr[i] : sd[i] == 0 ? 1 : 0);
        const double s = r.plus[i] + r.minus[i];
        r.dx.push_back(s != 0 ? std::fabs(r.plus[i] - r.minus[i]) / s : 0);
    }
    r.adx = Wilder(r.dx, p);
    return r;
}

Series Times100(Series s)
{
    for (double& v : s)
        v *= 100;
    return s;
}

// Departure: ADXR averages with the ADX p bars back and shows half the ADX
// before there is one.
Lines RefADXR(const Bars& b, const INDPARAMS& p)
{
    const Series adx = RefDirectional(b, p.Periods1).adx;
    Series out(b.size());
    for (size_t k = 0; k < b.size(); ++k)
        out[k] = 50 * (k >= size_t(p.Periods1) ? adx[k] + adx[k - size_t(p.Periods1)] : adx[k]);
    return {out};
}

// Departure: the deviation averaged is each bar's from its own mean, not
// every bar's of the window from the current mean.
Lines RefCCI(const Bars& b, const INDPARAMS& p)
{
    const Series t = Of(b, 5);
    const Series m = Mean(t, p.Periods1);
    const Series md = Mean(Map(t, m, [](double x, double y) { return std::fabs(x - y); }), p.Periods1);
    Series out(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        out[i] = md[i] == 0 ? 0 : (t[i] - m[i]) / (0.015 * md[i]);
    return {out};
}

// Published: the money flow index.
Lines RefMFI(const Bars& b, const INDPARAMS& p)
{
    const Series t = Of(b, 5);
    Series out(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        double pos = 0, neg = 0;
        for (size_t j = i; j >= 1 && j + size_t(p.Periods1) > i; --j)
            (t[j] > t[j - 1] ? pos : t[j] < t[j - 1] ? neg : pos) += t[j] == t[j - 1] ? 0 : t[j] * b[j].weightSum;
        out[i] = neg == 0 ? (pos != 0 ? 100 : 50) : 100 * pos / (pos + neg);
    }
    return {out};
}

// Published rate of change (the first p bars, 1, are the engine's own).
Lines RefROC(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size(), 1);
    for (size_t i = size_t(p.Periods1); i < x.size(); ++i) {
        const double r = x[i - size_t(p.Periods1)];
        out[i] = p.RatioMethod == 0 ? (x[i] - r) / r * 100 : x[i] - r;
    }
    return {out};
}

Series Shifted(const Series& s, int h)
{
    Series out(s.size(), kNone);
    for (size_t k = 0; k < s.size(); ++k) {
        const long j = long(k) - h;
        if (j >= 0 && j < long(s.size()))
            out[k] = s[size_t(j)];
    }
    return out;
}

// Published Bollinger bands; departure: the short windows at the start are
// divided by the whole period too.
Lines RefBB(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    const Series m = Mean(x, p.Periods1);
    Series up(x.size()), lo(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (size_t j = i + 1 >= size_t(p.Periods1) ? i + 1 - size_t(p.Periods1) : 0; j <= i; ++j)
            s += (x[j] - m[i]) * (x[j] - m[i]);
        const double d = p.Deviations * std::sqrt(s / p.Periods1);
        up[i] = m[i] + d;
        lo[i] = m[i] - d;
    }
    return {Shifted(m, p.HShift), Shifted(up, p.HShift), Shifted(lo, p.HShift)};
}

// Departure: Keltner's channel is the average plus and minus k averages of
// the true range.
Lines RefKC(const Bars& b, const INDPARAMS& p)
{
    const Series m = Mean(Of(b, p.PriceField), p.Periods1);
    const Series t = Mean(TrueRange(b), p.Periods1);
    const Series up = Map(m, t, [&](double x, double y) { return x + p.Deviations * y; });
    const Series lo = Map(m, t, [&](double x, double y) { return x - p.Deviations * y; });
    return {Shifted(m, p.HShift), Shifted(up, p.HShift), Shifted(lo, p.HShift)};
}

// Published linear regression value, forecast and slope (bar 0: its price, slope 0).
Lines RefRegression(const Bars& b, const INDPARAMS& p, int mode)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        if (i == 0) {
            out[i] = mode == 2 ? 0 : x[0];
            continue;
        }
        const LineFit f = FitLast(x, i, p.Periods1);
        out[i] = mode == 0 ? f.value : mode == 1 ? f.forecast : f.slope;
    }
    return {out};
}

// Departure: the forecast oscillator compares the price with the regression
// value at the same bar, not with the forecast made a bar before.
Lines RefFO(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField), l = RefRegression(b, p, 0)[0];
    return {Map(x, l, [](double v, double r) { return r != 0 ? (v - r) * 100 / r : 0; })};
}

// Departure (averages start at the first value): the triple-smoothed rate.
Lines RefTRIX(const Bars& b, const INDPARAMS& p)
{
    const Series e = Ema(Ema(Ema(Of(b, p.PriceField), p.Periods1), p.Periods1), p.Periods1);
    Series out(e.size(), 0);
    for (size_t k = 1; k < e.size(); ++k)
        out[k] = (e[k] / e[k - 1] - 1) * 100;
    return {out};
}

// Published: the ultimate oscillator.
Lines RefUO(const Bars& b, const INDPARAMS& p)
{
    const Series tr = TrueRange(b);
    Series bp;
    for (size_t i = 0; i < b.size(); ++i)
        bp.push_back(b[i].close - (i == 0 ? b[0].low : std::min(b[i].low, b[i - 1].close)));
    Series out(b.size());
    const int q[3] = {p.Periods1, p.Periods2, p.Periods3};
    for (size_t i = 0; i < b.size(); ++i) {
        double v = 0;
        const double weight[3] = {4, 2, 1};
        for (int k = 0; k < 3; ++k) {
            double sb = 0, st = 0;
            for (size_t j = i + 1 >= size_t(q[k]) ? i + 1 - size_t(q[k]) : 0; j <= i; ++j) {
                sb += bp[j];
                st += tr[j];
            }
            v += weight[k] * sb / st;
        }
        out[i] = 100 * v / 7;
    }
    return {out};
}

// Published Aroon (the most recent of equal extremes counting).
Lines RefAROON(const Bars& b, const INDPARAMS& p)
{
    const size_t w = size_t(p.Periods1);
    Series up(b.size()), down(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        size_t hi = i, lo = i;
        for (size_t j = i; j + w >= i && j <= i; --j) {
            if (b[j].high > b[hi].high)
                hi = j;
            if (b[j].low < b[lo].low)
                lo = j;
            if (j == 0)
                break;
        }
        up[i] = 100.0 * (double(w) - double(i - hi)) / double(w);
        down[i] = 100.0 * (double(w) - double(i - lo)) / double(w);
    }
    if (p.Oscillator)
        return {Map(up, down, std::minus<double>()), Series(b.size(), kNone)};
    return {up, down};
}

// Published: the vertical horizontal filter.
Lines RefVHF(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double hi = x[i], lo = x[i], moves = 0;
        for (size_t j = i + 1 >= size_t(p.Periods1) ? i + 1 - size_t(p.Periods1) : 0; j <= i; ++j) {
            hi = std::max(hi, x[j]);
            lo = std::min(lo, x[j]);
            moves += j == 0 ? 0 : std::fabs(x[j] - x[j - 1]);
        }
        out[i] = moves != 0 ? (hi - lo) / moves : 0;
    }
    return {out};
}

// Published: the price (Donchian) channel, the current bar included.
Lines RefPC(const Bars& b, const INDPARAMS& p)
{
    return {Extreme(Of(b, 1), p.Periods1, true), Extreme(Of(b, 2), p.Periods1, false)};
}

Lines RefPO(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, 3);
    const Series a = Mean(x, p.Periods1), c = Mean(x, p.Periods2);
    return {Map(a, c, [&](double u, double v) { return p.RatioMethod == 1 ? u - v : (u - v) * 100 / v; })};
}

// Departure: the adaptive average's efficiency is measured against the
// current price, and its weight squares the blended constant. The
// efficiency is the size of the change, as in the real-time charts.
Lines RefAMA(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    const size_t w = size_t(std::max(p.Periods1, 2));
    const double fast = 2.0 / (std::max(p.Periods2, 1) + 1), slow = 2.0 / (std::max(p.Periods3, 1) + 1);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        for (size_t k = 1; k <= w && k <= i; ++k)
            v += std::fabs(x[i] - x[i - k]);
        if (i == 0 || v == 0) {
            out[i] = x[i];
            continue;
        }
        const double c = (fast - slow) * std::fabs(x[i] - x[i < w ? 0 : i - w]) / v + slow;
        out[i] = out[i - 1] + c * c * (x[i] - out[i - 1]);
    }
    return {out};
}

// Departure: the stop is not held beyond the previous bars' range, and a
// turn starts from the previous bar's extreme. Kept in single floats, as the
// engine keeps it, so that no turn depends on rounding.
Lines RefSAR(const Bars& b, const INDPARAMS& p)
{
    const float step = float(p.InitialStep), top = float(p.MaximumStep);
    bool up = b[0].open <= b[0].close;
    float sar = up ? b[0].low : b[0].high, ep = sar, acc = step, highest = sar, lowest = sar;
    Series out{sar};
    for (size_t i = 1; i < b.size(); ++i) {
        sar += (ep - sar) * acc;
        const bool extends = up ? b[i].high > ep : b[i].low < ep;
        if (extends) {
            ep = up ? b[i].high : b[i].low;
            acc = std::min(acc + step, top);
        }
        highest = std::max(highest, b[i - 1].high);
        lowest = std::min(lowest, b[i - 1].low);
        if (up && sar > b[i].low) {
            up = false;
            ep = b[i - 1].high;
            acc = step;
            sar = lowest = highest;
        } else if (!up && b[i].high > sar) {
            up = true;
            ep = b[i - 1].low;
            acc = step;
            sar = highest = lowest;
        }
        out.push_back(sar);
    }
    return {out};
}

Lines RefQSTK(const Bars& b, const INDPARAMS& p)
{
    return {Mean(Map(Of(b, 3), Of(b, 0), std::minus<double>()), p.Periods1)};
}

Lines RefCMO(const Bars& b, const INDPARAMS& p)
{
    const Series x = Of(b, p.PriceField);
    Series out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double u = 0, d = 0;
        for (size_t j = i; j >= 1 && j + size_t(p.Periods1) > i; --j)
            (x[j] > x[j - 1] ? u : d) += std::fabs(x[j] - x[j - 1]);
        out[i] = u + d == 0 ? 0 : 100 * (u - d) / (u + d);
    }
    return {out};
}

// Published: Williams' accumulation/distribution.
Lines RefWAD(const Bars& b, const INDPARAMS&)
{
    Series out{0};
    for (size_t i = 1; i < b.size(); ++i) {
        const double c = b[i].close, prev = b[i - 1].close;
        const double ad = c > prev ? c - std::min<double>(b[i].low, prev) : c < prev ? c - std::max<double>(b[i].high, prev) : 0;
        out.push_back(out.back() + ad);
    }
    return {out};
}

// Departure: Elder's force index is a simple average (of 2 bars), not an
// exponential one of 13.
Lines RefEFI(const Bars& b, const INDPARAMS& p)
{
    Series force{0};
    for (size_t i = 1; i < b.size(); ++i)
        force.push_back((double(b[i].close) - b[i - 1].close) * b[i].weightSum);
    return {Mean(force, p.Periods1)};
}

Lines RefWPR(const Bars& b, const INDPARAMS& p)
{
    const Series hh = Extreme(Of(b, 1), p.Periods1, true), ll = Extreme(Of(b, 2), p.Periods1, false);
    Series out(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        out[i] = hh[i] == ll[i] ? -50 : -100 * (hh[i] - b[i].close) / (hh[i] - ll[i]);
    return {out};
}

// Departure: the smoothings start at the first value and the signal line is
// a simple average.
Lines RefSMI(const Bars& b, const INDPARAMS& p)
{
    const Series hh = Extreme(Of(b, 1), p.Periods1, true), ll = Extreme(Of(b, 2), p.Periods1, false);
    Series a(b.size()), r(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        a[i] = b[i].close - (hh[i] + ll[i]) / 2;
        r[i] = hh[i] - ll[i];
    }
    const Series sa = Ema(Ema(a, p.Periods2), p.Periods4), sr = Ema(Ema(r, p.Periods2), p.Periods4);
    const Series smi = Map(sa, sr, [](double x, double y) { return y > 0 ? 200 * x / y : 0; });
    return {smi, Mean(smi, p.Periods3)};
}

// Departure: the leading spans end at the last bar instead of running p2
// bars beyond it.
Lines RefIKH(const Bars& b, const INDPARAMS& p)
{
    const auto mid = [&](int q) {
        return Map(Extreme(Of(b, 1), q, true), Extreme(Of(b, 2), q, false), [](double h, double l) { return (h + l) / 2; });
    };
    const Series kijun = mid(p.Periods2), tenkan = mid(p.Periods1), slow = mid(p.Periods3);
    const Series spanA = Map(tenkan, kijun, [](double x, double y) { return (x + y) / 2; });
    return {kijun, tenkan, Shifted(Of(b, 3), -p.Periods2), Shifted(spanA, p.Periods2), Shifted(slow, p.Periods2)};
}

std::vector<Case> Cases()
{
    const auto dir = [](auto pick) {
        return [pick](const Bars& b, const INDPARAMS& p) { return Lines{Times100(pick(RefDirectional(b, p.Periods1)))}; };
    };
    return {
        {"MA_Simple", 2, Ind(25), RefSimpleMA, 24, 1e-4},
        {"MA_Exponential", 2, Ind(25, 0, 0, 0, 3, 1), RefEmaMA, 0, 1e-4},
        {"MA_Smoothing", 2, Ind(25, 0, 0, 0, 5, 5), RefSmoothedMA, 0, 1e-4},
        {"MA_Triangular", 2, Ind(10, 0, 0, 0, 4, 2), RefTriangularMA, 9, 1e-4},
        {"MA_Endpoint", 2, Ind(14, 0, 0, 0, 3, 3), RefEndpointMA, 0, 1e-3},
        {"MA_Adaptive", 2, Ind(10, 0, 0, 0, 3, 4), RefAdaptiveMA, 0, 1e-4},
        {"MA_VolumeAdjusted", 2, With(Ind(20), [](INDPARAMS& p) { p.VolumeAdjusted = 1; }), RefVolumeWeightedMA, 19, 1e-4},
        {"MA_FullRange", 2, With(Ind(20), [](INDPARAMS& p) { p.FullRange = 1; }), RefFullRangeMA, 0, 1e-4},
        {"MACD", 3, Ind(12, 26, 9), RefMACD, 33, 1e-4},
        {"MACD_ExponentialOscillator", 3, With(Ind(12, 26, 9, 0, 3, 1), [](INDPARAMS& p) { p.Oscillator = 1; }), RefMACD, 0, 1e-4},
        {"STOCH", 4, Ind(5, 3, 3), RefSTOCH, 0, 1e-3},
        {"RSI_Simple", 5, Ind(14), RefSimpleRSI, 14, 1e-3},
        {"RSI_SimpleVolumeAdjusted", 5, With(Ind(14), [](INDPARAMS& p) { p.VolumeAdjusted = 1; }), RefSimpleRSI, 0, 1e-3},
        {"RSI_Exponential", 5, Ind(14, 0, 0, 0, 3, 1), RefRunningRSI, 0, 1e-3},
        {"RSI_Smoothing", 5, Ind(14, 0, 0, 0, 3, 5), RefRunningRSI, 0, 1e-3},
        {"AD", 6, Ind(), RefAD, 0, 1.0},
        {"CAD", 7, Ind(14), RefCAD, 0, 10.0},
        {"MOM", 8, Ind(14), RefMOM, 0, 1e-3},
        {"VOL", 9, Ind(1, 25), RefVOL, 24, 1e-3},
        {"OBV", 10, Ind(), RefOBV, 0, 1.0},
        {"NVI", 11, Ind(), [](const Bars& b, const INDPARAMS& p) { return RefVolumeIndex(b, p, true); }, 0, 1e-5},
        {"PVI", 12, Ind(), [](const Bars& b, const INDPARAMS& p) { return RefVolumeIndex(b, p, false); }, 0, 1e-5},
        {"PDI", 13, Ind(14), dir([](const Directional& d) { return d.plus; }), 0, 1e-3},
        {"MDI", 14, Ind(14), dir([](const Directional& d) { return d.minus; }), 0, 1e-3},
        {"DX", 15, Ind(14), dir([](const Directional& d) { return d.dx; }), 0, 1e-3},
        {"ADX", 16, Ind(14), dir([](const Directional& d) { return d.adx; }), 0, 1e-3},
        {"ADXR", 17, Ind(14), RefADXR, 0, 1e-3},
        {"CCI", 18, Ind(14), RefCCI, 0, 0.05},
        {"MFI", 19, Ind(14), RefMFI, 14, 1e-3},
        {"ROC_Percent", 20, Ind(12), RefROC, 0, 1e-3},
        {"ROC_Points", 20, With(Ind(12), [](INDPARAMS& p) { p.RatioMethod = 1; }), RefROC, 0, 1e-4},
        {"BB", 21, With(Ind(20), [](INDPARAMS& p) { p.Deviations = 2.0; }), RefBB, 0, 1e-3},
        {"BB_Shifted", 21, With(Ind(20), [](INDPARAMS& p) { p.Deviations = 2.5; p.HShift = 3; }), RefBB, 0, 1e-3},
        {"LRI", 22, Ind(14), [](const Bars& b, const INDPARAMS& p) { return RefRegression(b, p, 0); }, 0, 1e-3},
        {"TSF", 23, Ind(14), [](const Bars& b, const INDPARAMS& p) { return RefRegression(b, p, 1); }, 0, 1e-3},
        {"ATR", 24, Ind(14), [](const Bars& b, const INDPARAMS& p) { return Lines{Mean(TrueRange(b), p.Periods1)}; }, 0, 1e-4},
        {"TRIX", 25, Ind(12), RefTRIX, 0, 5e-3},
        {"FO", 26, Ind(5, 3), RefFO, 0, 1e-3},
        {"LRS", 27, Ind(14), [](const Bars& b, const INDPARAMS& p) { return RefRegression(b, p, 2); }, 0, 1e-4},
        {"UO", 28, Ind(7, 14, 28), RefUO, 27, 1e-3},
        {"AROON", 29, Ind(14), RefAROON, 14, 1e-4},
        {"AROON_Oscillator", 29, With(Ind(14), [](INDPARAMS& p) { p.Oscillator = 1; }), RefAROON, 14, 1e-4},
        {"VHF", 30, Ind(28), RefVHF, 28, 1e-5},
        {"PC", 31, Ind(10), RefPC, 9, 0},
        {"PO", 32, Ind(1, 25), RefPO, 24, 1e-3},
        {"AMA", 33, Ind(10, 2, 30), RefAMA, 0, 1e-4},
        {"SAR", 34, With(Ind(), [](INDPARAMS& p) { p.InitialStep = 0.02; p.MaximumStep = 0.2; }), RefSAR, 0, 1e-4},
        {"QSTK", 35, Ind(8, 0, 0, 0, 0), RefQSTK, 7, 1e-4},
        {"CMO", 36, Ind(20), RefCMO, 20, 1e-3},
        {"WAD", 37, Ind(), RefWAD, 0, 1e-3},
        {"EFI", 38, Ind(2, 0, 0, 0, 0), RefEFI, 0, 1.0},
        {"KC", 39, With(Ind(20), [](INDPARAMS& p) { p.Deviations = 2.0; p.HShift = -2; }), RefKC, 0, 1e-3},
        {"WPR", 40, Ind(14), RefWPR, 13, 1e-3},
        {"SMI", 41, Ind(5, 3, 3, 3), RefSMI, 0, 1e-2},
        {"IKH", 91, Ind(9, 26, 52), RefIKH, 0, 1e-4},
    };
}

class FixtureIndicator : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { s_bars = new Bars(chartfix::DailyBarsOnly()); }
    static void TearDownTestSuite()
    {
        delete s_bars;
        s_bars = nullptr;
    }
    static Bars* s_bars;
};
Bars* FixtureIndicator::s_bars = nullptr;

TEST_P(FixtureIndicator, MatchesTheReferenceAfterItsWarmUp)
{
    const Case& c = GetParam();
    const Bars& bars = *s_bars;
    ASSERT_EQ(bars.size(), 300u);
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), int32_t(bars.size()));
    bool computed = false;
    const Lines got = LinesOf(calc, c.id, c.params, bars.size(), &computed);
    ASSERT_TRUE(computed);
    const Lines want = c.reference(bars, c.params);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        for (size_t i = 0; i < bars.size(); ++i) {
            // Which bars have points is compared from the first bar on.
            ASSERT_EQ(std::isnan(got[k][i]), std::isnan(want[k][i])) << "line " << k << " bar " << i;
            if (i < c.warmup || std::isnan(want[k][i]))
                continue;
            const double tol = c.absTol + 1e-5 * std::fabs(want[k][i]);
            ASSERT_NEAR(got[k][i], want[k][i], tol) << "line " << k << " bar " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, FixtureIndicator, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// --- Small series -------------------------------------------------------------------------------------------------

BAR Bar(int i, float o, float h, float l, float c, float v = 100, float count = 1)
{
    BAR b;
    b.start = i;
    b.end = i + 1;
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = c;
    b.weightSum = v;
    b.count = count;
    return b;
}

// Bars whose close is the value, high and low half a point beside it.
Bars Closes(const Series& closes)
{
    Bars b;
    for (size_t i = 0; i < closes.size(); ++i) {
        const float c = float(closes[i]);
        b.push_back(Bar(int(i), c, c + 0.5f, c - 0.5f, c, 100 + float(i)));
    }
    return b;
}

Bars Flat(int n, float price = 42.3f)
{
    Bars b;
    for (int i = 0; i < n; ++i)
        b.push_back(Bar(i, price, price, price, price, 500));
    return b;
}

TEST(IndicatorBlocks, ArrayAveragesOfTheSmallCases)
{
    CIndicatorCalc calc;
    const CFloatArray x{1, 2, 3, 4};
    CFloatArray out;
    ASSERT_TRUE(calc.AverageArray(x.data(), out, 3, AM_SIMPLE, 4));
    EXPECT_EQ(out, (CFloatArray{1, 1.5f, 2, 3}));

    // Triangular over 4: the mean over 2, then over 3.
    const CFloatArray y{3, 9, 4, 10, 2, 8, 1};
    CFloatArray two, three, tri;
    calc.AverageArray(y.data(), two, 2, AM_SIMPLE, 7);
    calc.AverageArray(two.data(), three, 3, AM_SIMPLE, 7);
    ASSERT_TRUE(calc.AverageArray(y.data(), tri, 4, AM_TRIANGULAR, 7));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_FLOAT_EQ(tri[i], three[i]) << i;

    // Smoothing over 1 gives the input; an exponential average of a
    // constant is that constant from the first value on.
    ASSERT_TRUE(calc.AverageArray(y.data(), out, 1, AM_SMOOTHING, 7));
    EXPECT_EQ(out, y);
    const CFloatArray constant(30, 0.7f);
    ASSERT_TRUE(calc.AverageArray(constant.data(), out, 9, AM_EXPONENTIAL, 30));
    EXPECT_EQ(out, constant);

    // Averaging an array into itself.
    CFloatArray self{1, 2, 3, 4};
    ASSERT_TRUE(calc.AverageArray(self.data(), self, 3, AM_SIMPLE, 4));
    EXPECT_EQ(self, (CFloatArray{1, 1.5f, 2, 3}));
}

TEST(IndicatorBlocks, PriceAveragesAtTheirEdges)
{
    Bars bars = Closes({10, 12, 11, 15, 14});
    bars[1].weightSum = 0;   // counts once when weighted by volume
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 5);
    CFloatArray out;

    // The endpoint average over 1 bar, and at bar 0, is the price.
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{1, AM_ENDPOINT, PF_CLOSE}, out, 5));
    EXPECT_EQ(out, (CFloatArray{10, 12, 11, 15, 14}));
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{3, AM_ENDPOINT, PF_CLOSE}, out, 5));
    EXPECT_EQ(out[0], 10);

    ASSERT_TRUE(calc.AveragePrice(AverageSpec{2, AM_SIMPLE, PF_CLOSE, false, true}, out, 5));
    EXPECT_FLOAT_EQ(out[1], (10 * 100 + 12 * 1) / 101.0f);
    // Averaging the volume itself is never weighted by it.
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{2, AM_SIMPLE, PF_VOLUME, false, true}, out, 5));
    EXPECT_FLOAT_EQ(out[2], (0 + 102) / 2.0f);

    // Full range: Simple is the mean of all bars so far; Exponential takes
    // the number of bars as its periods.
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{2, AM_SIMPLE, PF_CLOSE, true, false}, out, 5));
    EXPECT_FLOAT_EQ(out[4], (10 + 12 + 11 + 15 + 14) / 5.0f);
    CFloatArray five;
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{2, AM_EXPONENTIAL, PF_CLOSE, true, false}, out, 5));
    ASSERT_TRUE(calc.AveragePrice(AverageSpec{5, AM_EXPONENTIAL, PF_CLOSE}, five, 5));
    EXPECT_EQ(out, five);
}

TEST(IndicatorBlocks, PriceFieldsRegressionExtremesAndTrueRange)
{
    const BAR b = Bar(0, 2, 8, 1, 6, 700);
    const std::pair<int, float> fields[] = {{0, 2}, {1, 8}, {2, 1}, {3, 6}, {4, 4.5f}, {5, 5}, {6, 700}, {7, 6}, {-1, 6}};
    for (const auto& [code, price] : fields)
        EXPECT_FLOAT_EQ(CIndicatorCalc::GetPriceField(b, code), price) << code;

    // A line rising by 1 per bar: slope +1, forecast the last value + 1.
    const Bars rising = Closes({20, 21, 22, 23, 24, 25, 26});
    CIndicatorCalc calc;
    calc.SetBars(rising.data(), 7);
    CFloatArray out;
    calc.CalcRegression(5, PF_CLOSE, 2, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[6], 1);
    calc.CalcRegression(5, PF_CLOSE, 1, out);
    EXPECT_FLOAT_EQ(out[6], 27);
    calc.CalcRegression(1, PF_CLOSE, 0, out);   // taken as 2
    EXPECT_FLOAT_EQ(out[3], 23);

    // The first bar's true range ignores any close before it.
    const Bars gap{Bar(0, 10, 11, 9, 10), Bar(1, 20, 21, 19, 20)};
    calc.SetBars(gap.data(), 2);
    calc.CalcTrueRange(out);
    EXPECT_EQ(out, (CFloatArray{2, 11}));
    calc.CalcTrueLow(out);
    EXPECT_EQ(out, (CFloatArray{9, 10}));

    const Bars wave = Closes({5, 9, 7, 9, 3, 4, 8});
    calc.SetBars(wave.data(), 7);
    CFloatArray lo, hi;
    calc.CalcLowestHighest(3, PF_CLOSE, lo, hi);
    EXPECT_EQ(lo, (CFloatArray{5, 5, 5, 7, 3, 3, 3}));
    EXPECT_EQ(hi, (CFloatArray{5, 9, 9, 9, 9, 9, 8}));
}

TEST(IndicatorBlocks, DirectionalMovementOfInsideTiedAndFlatBars)
{
    const Bars bars{Bar(0, 10, 10, 10, 10), Bar(1, 10, 12, 9, 11), Bar(2, 11, 11.5f, 9.5f, 10),
                    Bar(3, 10, 13, 8, 12)};
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 4);
    CFloatArray plus, minus;
    calc.CalcPlusDM(plus);
    calc.CalcMinusDM(minus);
    EXPECT_EQ(plus, (CFloatArray{0, 2, 0, 1.5f}));
    EXPECT_EQ(minus, (CFloatArray{0, 0, 0, 1.5f}));   // an inside bar has neither; a tie gives both

    // Bar 0 of one price: both DI are 100 and DX 0.
    const Lines dx = LinesOf(calc, 15, Ind(14), 4);
    const Lines pdi = LinesOf(calc, 13, Ind(14), 4);
    const Lines mdi = LinesOf(calc, 14, Ind(14), 4);
    EXPECT_EQ(pdi[0][0], 100);
    EXPECT_EQ(mdi[0][0], 100);
    EXPECT_EQ(dx[0][0], 0);
}

// --- The literals of single indicators ----------------------------------------------------------------------------------

TEST(IndicatorValues, WarmUpsAndFirstBars)
{
    const Bars bars = chartfix::DailyBarsOnly();
    ASSERT_EQ(bars.size(), 300u);
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 300);
    const Lines mom = LinesOf(calc, 8, Ind(14), 300);
    const Lines roc = LinesOf(calc, 20, Ind(12), 300);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(mom[0][i], 100) << i;
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(roc[0][i], 1) << i;
    EXPECT_NE(mom[0][14], 100);

    EXPECT_EQ(LinesOf(calc, 10, Ind(), 300)[0][0], bars[0].weightSum);
    EXPECT_EQ(LinesOf(calc, 11, Ind(), 300)[0][0], 1.0);
    EXPECT_EQ(LinesOf(calc, 12, Ind(), 300)[0][0], 1.0);
    EXPECT_EQ(LinesOf(calc, 19, Ind(14), 300)[0][0], 50);
    EXPECT_EQ(LinesOf(calc, 25, Ind(12), 300)[0][0], 0);
    EXPECT_EQ(LinesOf(calc, 37, Ind(), 300)[0][0], 0);

    // ADXR 14 shows half the ADX over bars 0..13.
    const Lines adx = LinesOf(calc, 16, Ind(14), 300);
    const Lines adxr = LinesOf(calc, 17, Ind(14), 300);
    for (size_t k = 0; k < 14; ++k)
        EXPECT_FLOAT_EQ(float(adxr[0][k]), float(adx[0][k] / 2)) << k;

    // RSI over 1 period works as over 2.
    EXPECT_EQ(LinesOf(calc, 5, Ind(1), 300), LinesOf(calc, 5, Ind(2), 300));
}

TEST(IndicatorValues, FlatAndRisingWindows)
{
    const Bars flat = Flat(40);
    CIndicatorCalc calc;
    calc.SetBars(flat.data(), 40);
    const struct {
        int id;
        INDPARAMS params;
        double value;
    } cases[] = {{4, Ind(5, 3, 3), 50}, {40, Ind(14), -50}, {36, Ind(20), 0}, {18, Ind(14), 0}, {30, Ind(28), 0},
                 {6, Ind(), 0}};
    for (const auto& c : cases) {
        const Lines lines = LinesOf(calc, c.id, c.params, 40);
        for (size_t i = 0; i < 40; ++i)
            ASSERT_EQ(lines[0][i], c.value) << "id " << c.id << " bar " << i;
    }
    // The adaptive average of a flat series is its price.
    EXPECT_FLOAT_EQ(float(LinesOf(calc, 33, Ind(10, 2, 30), 40)[0][39]), 42.3f);

    // A steadily rising price over a full window: (p - 1) / p.
    Series rising;
    for (int i = 0; i < 40; ++i)
        rising.push_back(10 + i);
    const Bars up = Closes(rising);
    calc.SetBars(up.data(), 40);
    EXPECT_FLOAT_EQ(float(LinesOf(calc, 30, Ind(28), 40)[0][39]), 27.0f / 28);
}

TEST(IndicatorValues, AroonCountsBarsSinceTheExtreme)
{
    Series closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(50 - (i % 5));
    closes[29] = 60;   // a new high over the last 15 bars
    Bars bars = Closes(closes);
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 30);
    EXPECT_EQ(LinesOf(calc, 29, Ind(14), 30)[0][29], 100);

    closes[29] = 45;
    closes[15] = 70;   // the high is 14 bars back
    bars = Closes(closes);
    calc.SetBars(bars.data(), 30);
    const Lines aroon = LinesOf(calc, 29, Ind(14), 30);
    EXPECT_EQ(aroon[0][29], 0);
    // Of equal highs the most recent counts.
    closes[20] = 70;
    bars = Closes(closes);
    calc.SetBars(bars.data(), 30);
    EXPECT_FLOAT_EQ(float(LinesOf(calc, 29, Ind(14), 30)[0][29]), (1 - 9.0f / 14) * 100);
}

TEST(IndicatorValues, ShiftedBandsAndIchimokuSpans)
{
    const Bars ten = chartfix::DailyBarsOnly();
    ASSERT_GE(ten.size(), 30u);
    CIndicatorCalc calc;
    calc.SetBars(ten.data(), 10);
    INDPARAMS bb = With(Ind(20), [](INDPARAMS& p) { p.Deviations = 2; p.HShift = 2; });
    ASSERT_TRUE(calc.Compute(21, bb));
    const float middle0 = calc.Line(0).values[0];
    EXPECT_EQ(calc.Line(0).first, 2);
    EXPECT_EQ(calc.Line(0).count, 8);
    bb.HShift = 0;
    ASSERT_TRUE(calc.Compute(21, bb));
    EXPECT_EQ(middle0, calc.Line(0).values[0]);   // bar 2 shows bar 0
    bb.HShift = -2;
    ASSERT_TRUE(calc.Compute(21, bb));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(calc.Line(k).first, 0);
        EXPECT_EQ(calc.Line(k).count, 8);   // the last two bars have no points
    }
    bb.HShift = 12;   // beyond the bars: none at all
    ASSERT_TRUE(calc.Compute(21, bb));
    EXPECT_EQ(calc.Line(1).count, 0);

    calc.SetBars(ten.data(), 30);
    ASSERT_TRUE(calc.Compute(91, Ind(9, 26, 52)));
    EXPECT_EQ(calc.Line(0).count, 30);
    EXPECT_EQ(calc.Line(1).count, 30);
    EXPECT_EQ(calc.Line(2).first, 0);
    EXPECT_EQ(calc.Line(2).count, 4);
    EXPECT_EQ(calc.Line(2).values[0], ten[26].close);
    for (int k = 3; k < 5; ++k) {
        EXPECT_EQ(calc.Line(k).first, 26);
        EXPECT_EQ(calc.Line(k).count, 4);
    }
    calc.SetBars(ten.data(), 20);   // p2 beyond the bars
    ASSERT_TRUE(calc.Compute(91, Ind(9, 26, 52)));
    EXPECT_EQ(calc.Line(3).count, 0);
    EXPECT_EQ(calc.Line(2).count, 0);
}

TEST(IndicatorValues, SarStartsAtTheFirstBarsExtreme)
{
    const INDPARAMS sar = With(Ind(), [](INDPARAMS& p) { p.InitialStep = 0.02; p.MaximumStep = 0.2; });
    CIndicatorCalc calc;
    const Bars level{Bar(0, 10, 11, 9, 10), Bar(1, 10, 12, 9.5f, 11)};
    calc.SetBars(level.data(), 2);
    EXPECT_EQ(LinesOf(calc, 34, sar, 2)[0][0], 9);   // open = close: rising, at the low
    const Bars falling{Bar(0, 10.5f, 11, 9, 10), Bar(1, 10, 10.2f, 9, 9.5f)};
    calc.SetBars(falling.data(), 2);
    EXPECT_EQ(LinesOf(calc, 34, sar, 2)[0][0], 11);
}

TEST(IndicatorValues, VolumeShowsVolumesOrTradesWithTheirDirection)
{
    const Bars bars{Bar(0, 10, 11, 9, 10.5f, 700, 7), Bar(1, 10, 11, 9, 9.5f, 300, 3), Bar(2, 10, 11, 9, 10, 50, 2)};
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 3);
    ASSERT_TRUE(calc.Compute(1, Ind(0, 0, 0, 0, 6)));
    const IndicatorLineValues& v = calc.Line(0);
    ASSERT_EQ(v.count, 3);
    EXPECT_EQ((CFloatArray{v.values, v.values + 3}), (CFloatArray{700, 300, 50}));
    EXPECT_EQ((CFloatArray{v.extra, v.extra + 3}), (CFloatArray{1, -1, 0}));
    ASSERT_TRUE(calc.Compute(1, With(Ind(0, 0, 0, 0, 6), [](INDPARAMS& p) { p.VolumeInTrades = 1; })));
    EXPECT_EQ((CFloatArray{calc.Line(0).values, calc.Line(0).values + 3}), (CFloatArray{7, 3, 2}));
}

TEST(IndicatorValues, VolumeIndicatorsOfSteadyVolumes)
{
    // Volumes that never fall (NVI) or never rise (PVI) keep the index at 1.
    Bars bars = Closes({10, 11, 9, 12, 13});
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 5);
    const Lines l11 = LinesOf(calc, 11, Ind(), 5);
    for (double v : l11[0])
        EXPECT_EQ(v, 1.0);
    for (BAR& b : bars)
        b.weightSum = 100;
    const Lines l12 = LinesOf(calc, 12, Ind(), 5);
    for (double v : l12[0])
        EXPECT_EQ(v, 1.0);
    // Bars of one price add nothing to the accumulation.
    const Bars flat = Flat(5);
    calc.SetBars(flat.data(), 5);
    const Lines l6 = LinesOf(calc, 6, Ind(), 5);
    for (double v : l6[0])
        EXPECT_EQ(v, 0.0);
    // VOL over 1 and 25 bars: how far the bar's volume exceeds its average.
    const Bars daily = chartfix::DailyBarsOnly();
    calc.SetBars(daily.data(), 300);
    double sum = 0;
    for (size_t j = 275; j < 300; ++j)
        sum += daily[j].weightSum;
    EXPECT_NEAR(LinesOf(calc, 9, Ind(1, 25), 300)[0][299], (daily[299].weightSum - sum / 25) * 100 / (sum / 25), 1e-3);
}

TEST(IndicatorValues, TwoLineIndicatorsDropTheirSecondLineAsOscillators)
{
    const Bars bars = chartfix::DailyBarsOnly();
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 300);
    INDPARAMS macd = Ind(12, 26, 9);
    const Lines both = LinesOf(calc, 3, macd, 300);
    macd.Oscillator = 1;
    const Lines one = LinesOf(calc, 3, macd, 300);
    EXPECT_TRUE(std::isnan(one[1][100]));
    EXPECT_NEAR(one[0][100], both[0][100] - both[1][100], 1e-5);

    // STOCH's signal is a simple average whatever the method.
    EXPECT_EQ(LinesOf(calc, 4, Ind(5, 3, 3, 0, 3, 1), 300), LinesOf(calc, 4, Ind(5, 3, 3), 300));

    // PO in percent with a zero second average: 0.
    Bars zero = Closes({0, 0, 0, 5});
    calc.SetBars(zero.data(), 4);
    EXPECT_EQ(LinesOf(calc, 32, Ind(1, 25), 4)[0][2], 0);
}

// --- The mended faults --------------------------------------------------------------------------------------------------

TEST(IndicatorMended, RsiOfOnlyLossesIsZeroForEveryMethod)
{
    Series closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(80 - i);
    const Bars falling = Closes(closes);
    CIndicatorCalc calc;
    calc.SetBars(falling.data(), 30);
    for (int method : {0, 1, 5}) {
        const Lines rsi = LinesOf(calc, 5, Ind(14, 0, 0, 0, 3, method), 30);
        EXPECT_EQ(rsi[0][0], 50) << method;
        for (size_t i = 1; i < 30; ++i)
            ASSERT_EQ(rsi[0][i], 0) << "method " << method << " bar " << i;
    }
}

TEST(IndicatorMended, NegativePeriodsAreFlooredAtOne)
{
    const Bars bars = chartfix::DailyBarsOnly();
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 300);
    const Lines floored = LinesOf(calc, 33, Ind(10, 1, 1), 300);
    for (int bad : {-1, 0}) {
        bool computed = false;
        const Lines ama = LinesOf(calc, 33, Ind(10, bad, bad), 300, &computed);
        ASSERT_TRUE(computed);
        EXPECT_EQ(ama, floored) << bad;
        const Lines adxr = LinesOf(calc, 17, Ind(bad), 300, &computed);
        EXPECT_EQ(adxr, LinesOf(calc, 17, Ind(1), 300)) << bad;
        for (double v : adxr[0])
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(IndicatorMended, MethodCodesWithoutADefinitionGiveNoPoints)
{
    const Bars bars = chartfix::DailyBarsOnly();
    CIndicatorCalc calc;
    calc.SetBars(bars.data(), 300);
    const struct {
        int id;
        INDPARAMS params;
    } cases[] = {
        {2, Ind(25, 0, 0, 0, 3, 6)},       // price average above 5
        {2, Ind(25, 0, 0, 0, 3, -1)},
        {24, Ind(14, 0, 0, 0, 3, 4)},      // array average: Adaptive
        {35, Ind(8, 0, 0, 0, 0, 9)},       // array average above 5
        {3, Ind(12, 26, 9, 0, 3, 4)},      // MACD's signal is an array average
        {38, Ind(2, 0, 0, 0, 0, 4)},
        {39, With(Ind(20, 0, 0, 0, 3, 4), [](INDPARAMS& p) { p.Deviations = 2; })},
        {5, Ind(14, 0, 0, 0, 3, 2)},       // RSI other than 0, 1, 5
        {5, Ind(14, 0, 0, 0, 3, 4)},
        {32, Ind(1, 25, 0, 0, 3, 7)},
    };
    for (const auto& c : cases) {
        bool computed = true;
        const Lines lines = LinesOf(calc, c.id, c.params, 300, &computed);
        EXPECT_FALSE(computed) << c.id << " method " << c.params.AverageMethod;
    }
    // The same indicators with a defined method do compute.
    EXPECT_TRUE(calc.Compute(24, Ind(14, 0, 0, 0, 3, 3)));
    EXPECT_TRUE(calc.Compute(2, Ind(25, 0, 0, 0, 3, 4)));
    // Ids without a computation, and no bars, give nothing either.
    for (int id : {0, 42, 43, 44, 90, -1})
        EXPECT_FALSE(calc.Compute(id, Ind(14))) << id;
    calc.SetBars(bars.data(), 0);
    EXPECT_FALSE(calc.Compute(2, Ind(25)));
}

TEST(IndicatorMended, FitsWithPivotingOverTheSpan)
{
    // Where the plain elimination is sound the results agree: a line.
    const float x1[] = {0, 1, 2, 3};
    const float y1[] = {1, 3, 5, 7};
    double c[8];
    ASSERT_TRUE(FitPolynomial(x1, y1, 4, 2, c));
    EXPECT_NEAR(c[0], 1, 1e-12);
    EXPECT_NEAR(c[1], 2, 1e-12);
    ASSERT_TRUE(FitPolynomial(x1, y1, 4, 1, c));
    EXPECT_NEAR(c[0], 4, 1e-12);

    // A polynomial of order 7 over a week of hourly points in seconds is
    // recovered: its values at the points come back.
    std::vector<float> xs, ys;
    const auto poly = [](double t) {
        const double u = t / 604800;
        return 50 + 3 * u - 8 * u * u + 2 * std::pow(u, 3) + std::pow(u, 5) - 0.5 * std::pow(u, 7);
    };
    for (int h = 0; h <= 168; ++h) {
        xs.push_back(float(h * 3600));
        ys.push_back(float(poly(h * 3600.0)));
    }
    ASSERT_TRUE(FitPolynomial(xs.data(), ys.data(), int(xs.size()), 8, c));
    for (size_t i = 0; i < xs.size(); i += 12) {
        double v = 0, power = 1;
        for (int k = 0; k < 8; ++k) {
            v += c[k] * power;
            power *= xs[i];
        }
        EXPECT_NEAR(v, ys[i], 1e-3) << i;
    }

    // Points that do not fix the polynomial fail, as a zero pivot did.
    const float same[] = {5, 5, 5};
    const float two[] = {1, 2, 1, 2};
    const float ys3[] = {1, 2, 3, 4};
    EXPECT_FALSE(FitPolynomial(same, ys3, 3, 2, c));
    EXPECT_FALSE(FitPolynomial(two, ys3, 4, 3, c));
    EXPECT_FALSE(FitPolynomial(x1, y1, 4, 0, c));
    EXPECT_FALSE(FitPolynomial(x1, y1, 4, 9, c));
    EXPECT_TRUE(FitPolynomial(same, ys3, 3, 1, c));
    EXPECT_NEAR(c[0], 2, 1e-12);
}

} // namespace
