// The history chart's indicator computations over the price bars.
#include "historychart/IndicatorCalc.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns an array of price bars into the values of an indicator's lines. SetBars keeps a pointer to
// the bars; Compute clears the lines, picks a method by id, and that method fills the m_out arrays
// and publishes them through SetLine, which stores pointers and copies nothing. The averages,
// extremes, true range and regression are shared helpers that work in member arrays, so a later
// call overwrites an earlier result and callers copy what they still need. Windows at the start of
// the data are shortened, and divisions by zero get a set value. A line therefore holds good only
// until the next computation.
int32_t AtLeast(int32_t value, int32_t floor)
{
    return value < floor ? floor : value;
}

// A pivot this much smaller than the matrix's largest entry counts as zero:
// the points leave that power undetermined.
constexpr double kSingular = 1e-12;

} // namespace

// --- The regression fit ---------------------------------------------------------------------------------------

bool FitPolynomial(const float* x, const float* y, int n, int m, double* out)
{
    // Least squares by the normal equations: out receives m coefficients, the constant first. The
    // points (0,1), (1,3), (2,5) with m = 2 give 1 and 2. The limit of 8 comes from the fixed
    // arrays below. When the fit fails, out is left untouched.
    if (m < 1 || m > 8 || n < 1)
        return false;
    // The powers of x run to the fourteenth: x is divided by its largest
    // magnitude first, so that an axis in seconds keeps its digits.
    double scale = 0;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::fabs(double(x[i])));
    // With every x at 0 there is nothing to scale by, and 1 avoids a division by zero. A constant
    // can still be fitted; a line then fails at its second pivot.
    if (scale == 0)
        scale = 1;
    // sums[k] collects the k-th powers of the scaled x and b[k] those powers times y. Eight
    // coefficients need powers 0 to 14, hence 15 sums.
    double sums[15] = {};
    double b[8] = {};
    for (int i = 0; i < n; ++i) {
        const double u = double(x[i]) / scale;
        double power = 1;
        for (int k = 0; k <= 2 * (m - 1); ++k) {
            sums[k] += power;
            if (k < m)
                b[k] += double(y[i]) * power;
            power *= u;
        }
    }
    // Each entry depends on i + j alone, so 2m - 1 sums fill the whole matrix.
    double a[8][8];
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            a[i][j] = sums[i + j];
    // The scaled x lie within -1 and 1, so no sum exceeds sums[0], which is the number of points.
    // The threshold thus grows with the count: 14 points give 1.4e-11.
    const double tiny = kSingular * sums[0];
    for (int i = 0; i < m; ++i) {
        // The largest entry left in the column becomes the pivot, which keeps the factors below at
        // 1 or less and the rounding small.
        int pivot = i;
        for (int r = i + 1; r < m; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot fails too; with <= it would pass.
        if (!(std::fabs(a[pivot][i]) > tiny))
            return false;
        if (pivot != i) {
            // Whole rows change places, and the right side must move with them or the equations no
            // longer match.
            std::swap(a[pivot], a[i]);
            std::swap(b[pivot], b[i]);
        }
        for (int r = i + 1; r < m; ++r) {
            // The factor is taken before the inner loop, which clears a[r][i] in its first step.
            const double f = a[r][i] / a[i][i];
            for (int c = i; c < m; ++c)
                a[r][c] -= f * a[i][c];
            b[r] -= f * b[i];
        }
    }
    double d[8];
    // Back substitution from the last unknown up: each row needs the coefficients after it, which
    // are known by then.
    for (int i = m - 1; i >= 0; --i) {
        double s = b[i];
        for (int c = i + 1; c < m; ++c)
            s -= a[i][c] * d[c];
        d[i] = s / a[i][i];
    }
    // The coefficients so far belong to powers of x / scale; dividing the i-th by scale to the i
    // turns them back. With scale 4, a slope of 8 becomes 2 per unit of x.
    double unit = 1;
    for (int i = 0; i < m; ++i) {
        out[i] = d[i] / unit;
        unit *= scale;
    }
    return true;
}

// --- Bars and prices ----------------------------------------------------------------------------------------------

void CIndicatorCalc::SetBars(const BAR* bars, int32_t n)
{
    // The bars are not copied, so the caller's array must outlive the computations. A null array
    // or a negative count becomes zero bars, and Compute then returns false.
    m_pBars = bars;
    m_nBars = bars ? std::max(n, 0) : 0;
}

// Maps a price field to a bar's value. The volume is weightSum, and a field that is not listed
// falls back to the close. A bar with low 8, high 12 and close 10 has both median and typical
// price 10.
float CIndicatorCalc::GetPriceField(const BAR& bar, int32_t field)
{
    switch (field) {
    case PF_OPEN: return bar.open;
    case PF_HIGH: return bar.high;
    case PF_LOW: return bar.low;
    case PF_MEDIAN: return (bar.low + bar.high) * 0.5f;
    case PF_TYPICAL: return (bar.low + bar.high + bar.close) / 3;
    case PF_VOLUME: return bar.weightSum;
    default: return bar.close;
    }
}

// --- Averages ---------------------------------------------------------------------------------------------------

bool CIndicatorCalc::FitBackwardLine(const float* newestFirst, int32_t count, double& c0, double& c1)
{
    // x is the age in bars, 0 for the newest, so c0 is the line's value at the newest bar and c1
    // its change per bar back in time. Values 7, 5, 3, newest first, give c0 = 7 and c1 = -2. A
    // single point leaves the slope undetermined, so callers pass at least two.
    m_fitX.resize(size_t(count));
    for (int32_t k = 0; k < count; ++k)
        m_fitX[size_t(k)] = float(k);
    double c[2];
    if (!FitPolynomial(m_fitX.data(), newestFirst, count, 2, c))
        return false;
    c0 = c[0];
    c1 = c[1];
    return true;
}

// Takes for each bar the end point of a line fitted to the last values, which lags less than a
// mean. For 1, 2, 6 with three periods the line ends at 5.5, where the simple average is 3. A fit
// that fails gives 0.
template <class At>
void CIndicatorCalc::EndpointAverage(At at, int32_t periods, CFloatArray& out, int32_t n)
{
    const int32_t p = AtLeast(periods, 1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = std::min(p, i + 1);
        // One value gives no line, so the first bar, or each bar when the period is 1, keeps its
        // own value.
        if (count < 2) {
            out[size_t(i)] = at(i);
            continue;
        }
        m_fitY.resize(size_t(count));
        for (int32_t k = 0; k < count; ++k)
            m_fitY[size_t(k)] = at(i - k);
        double c0 = 0, c1 = 0;
        out[size_t(i)] = FitBackwardLine(m_fitY.data(), count, c0, c1) ? float(c0) : 0.0f;
    }
}

// Averages one price field over the first n bars, n being cut to the bars there are. It returns
// false for a method it does not know, and out already has its new size then. The triangular and
// adaptive methods use member arrays for their inner step, so out must not be one of those.
bool CIndicatorCalc::AveragePrice(const AverageSpec& avg, CFloatArray& out, int32_t n)
{
    n = std::clamp(n, 0, m_nBars);
    out.resize(size_t(n));
    // A full-range average takes the bar count as its period, which matters to the recursive
    // methods as well as to the simple one.
    const int32_t p = AtLeast(avg.fullRange ? n : avg.periods, 1);
    const int32_t field = avg.priceField;
    const auto price = [&](int32_t i) { return Price(i, field); };
    switch (avg.method) {
    case AM_SIMPLE: {
        // Volumes are not weighted by themselves: the setting is ignored when the averaged field
        // is the volume.
        const bool weighted = avg.volumeAdjusted && field != PF_VOLUME;
        const auto weight = [&](int32_t j) {
            const float v = m_pBars[j].weightSum;
            // A bar without volume gets weight 1, so the sum of weights cannot be zero. Prices 10
            // and 20 with volumes 3 and 1 average to (30 + 20) / 4 = 12.5.
            return weighted && v > 0 ? double(v) : 1.0;
        };
        if (avg.fullRange) {
            // Every window starts at bar 0: one running sum gives them all.
            double sum = 0, weights = 0;
            for (int32_t i = 0; i < n; ++i) {
                const double w = weight(i);
                sum += double(price(i)) * w;
                weights += w;
                out[size_t(i)] = weights > 0 ? float(sum / weights) : 0.0f;
            }
            return true;
        }
        // Each window is summed afresh (its weights differ from bar to bar);
        // the prices and weights are read once.
        m_windowPrice.resize(size_t(n));
        m_windowWeight.resize(size_t(n));
        for (int32_t j = 0; j < n; ++j) {
            m_windowPrice[size_t(j)] = price(j);
            m_windowWeight[size_t(j)] = float(weight(j));
        }
        const float* x = m_windowPrice.data();
        const float* w = m_windowWeight.data();
        for (int32_t i = 0; i < n; ++i) {
            double sum = 0, weights = 0;
            // The first bars have fewer than p values behind them and average what there is.
            for (int32_t j = std::max(0, i - p + 1); j <= i; ++j) {
                sum += double(x[j]) * w[j];
                weights += w[j];
            }
            out[size_t(i)] = weights > 0 ? float(sum / weights) : 0.0f;
        }
        return true;
    }
    case AM_EXPONENTIAL:
    case AM_SMOOTHING: {
        // Both start from the first price and differ in the weight of the new one: 2 / (p + 1)
        // against 1 / p. With p = 3, a previous value of 10 and a price of 14, exponential gives
        // (20 + 28) / 4 = 12 and smoothing (20 + 14) / 3 = 11.33.
        const bool exponential = avg.method == AM_EXPONENTIAL;
        for (int32_t i = 0; i < n; ++i) {
            const double x = price(i);
            out[size_t(i)] = i == 0 ? float(x)
                : exponential ? float(((p - 1) * double(out[size_t(i) - 1]) + 2 * x) / (p + 1))
                              : float(((p - 1) * double(out[size_t(i) - 1]) + x) / p);
        }
        return true;
    }
    case AM_TRIANGULAR: {
        // A simple average of a simple average; the two lengths add up to p + 1, so the result
        // spans p bars. For p = 5 they are 3 and 3, with weights 1, 2, 3, 2, 1; for p = 4 they are
        // 2 and 3, with weights 1, 2, 2, 1.
        const int32_t h = (p + 1) / 2;
        AveragePrice(AverageSpec{h, AM_SIMPLE, field, false, false}, m_triangle, n);
        return AverageArray(m_triangle.data(), out, p - h + 1, AM_SIMPLE, n);
    }
    case AM_ENDPOINT:
        EndpointAverage(price, p, out, n);
        return true;
    case AM_ADAPTIVE: {
        // The 12-period VHF of the same field steers the weight of the new price: a trend raises
        // it and a sideways market lowers it. With p = 9 and a VHF of 0.5 the weight is 2 * 0.5 /
        // 10 = 0.1; in a flat window it is 0 and the average stands still.
        INDPARAMS vhf;
        vhf.Periods1 = 12;
        vhf.PriceField = field;
        CalcVhf(vhf, m_adaptive);
        for (int32_t i = 0; i < n; ++i) {
            const double x = price(i);
            const double a = 2.0 * m_adaptive[size_t(i)] / (p + 1);
            out[size_t(i)] = i == 0 ? float(x) : float((1 - a) * out[size_t(i) - 1] + a * x);
        }
        return true;
    }
    default: return false;
    }
}

// The result lies in m_average, which AverageArrayTo uses as well, so the next call of either
// overwrites it. Copy it first if both are needed. Null means an unknown method.
const CFloatArray* CIndicatorCalc::AveragePriceTo(int32_t field, int32_t periods, int32_t method)
{
    return AveragePrice(AverageSpec{periods, method, field, false, false}, m_average, m_nBars) ? &m_average : nullptr;
}

bool CIndicatorCalc::AverageArray(const float* source, CFloatArray& dest, int32_t periods, int32_t method,
                                  int32_t count)
{
    count = std::max(count, 0);
    // Averaging an array into itself reads a copy.
    if (!dest.empty() && source >= dest.data() && source < dest.data() + dest.size()) {
        // Resizing dest could move the memory source points to, and the simple average still reads
        // source[j - p] after that place has been written.
        m_arrayCopy.assign(source, source + count);
        source = m_arrayCopy.data();
    }
    dest.resize(size_t(count));
    const int32_t p = AtLeast(periods, 1);
    switch (method) {
    case AM_SIMPLE: {
        // A running sum in doubles: a flat series gives its own value back exactly.
        double sum = 0;
        // The value that leaves the window is subtracted from the sum. With p = 3, the series 3,
        // 6, 9, 12 gives 3, 4.5, 6, 9: the first two divide by the values so far, not by p.
        for (int32_t j = 0; j < count; ++j) {
            sum += source[j];
            if (j >= p)
                sum -= source[j - p];
            dest[size_t(j)] = float(j < p ? sum / (j + 1) : sum / p);
        }
        return true;
    }
    case AM_EXPONENTIAL:
    case AM_SMOOTHING: {
        // The same recurrences as in AveragePrice; change them in both places or an indicator's
        // first and later averages will differ in kind.
        const bool exponential = method == AM_EXPONENTIAL;
        for (int32_t j = 0; j < count; ++j) {
            const double x = source[j];
            dest[size_t(j)] = j == 0 ? float(x)
                : exponential ? float((2 * x + (p - 1) * double(dest[size_t(j) - 1])) / (p + 1))
                              : float(((p - 1) * double(dest[size_t(j) - 1]) + x) / p);
        }
        return true;
    }
    case AM_TRIANGULAR: {
        // m_triangle2 is kept apart from m_triangle, in which AveragePrice holds its own first
        // step.
        const int32_t h = (p + 1) / 2;
        AverageArray(source, m_triangle2, h, AM_SIMPLE, count);
        return AverageArray(m_triangle2.data(), dest, p - h + 1, AM_SIMPLE, count);
    }
    case AM_ENDPOINT:
        EndpointAverage([source](int32_t i) { return source[i]; }, p, dest, count);
        return true;
    default: return false;
    }
}

// Source may be m_average itself, since AverageArray then reads a copy.
const CFloatArray* CIndicatorCalc::AverageArrayTo(const CFloatArray& source, int32_t periods, int32_t method)
{
    return AverageArray(source.data(), m_average, periods, method, int32_t(source.size())) ? &m_average : nullptr;
}

const CFloatArray* CIndicatorCalc::PriceAverageDifference(int32_t field, int32_t first, int32_t second,
                                                          int32_t method)
{
    const CFloatArray* a = AveragePriceTo(field, first, method);
    if (!a)
        return nullptr;
    // Copied before the second average is made, because a and b both point to m_average.
    m_difference = *a;
    const CFloatArray* b = AveragePriceTo(field, second, method);
    if (!b)
        return nullptr;
    for (size_t i = 0; i < m_difference.size(); ++i)
        m_difference[i] -= (*b)[i];
    return &m_difference;
}

// --- Regression, extremes, true range ------------------------------------------------------------------------------

void CIndicatorCalc::CalcRegression(int32_t periods, int32_t field, int32_t mode, CFloatArray& out)
{
    const int32_t n = m_nBars;
    // A line needs two points, so a smaller period is raised to 2.
    const int32_t p = AtLeast(periods, 2);
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = std::min(p, i + 1);
        if (count < 2) {
            // The first bar has no line yet: its own price stands for the line and 0 for the
            // slope.
            out[size_t(i)] = mode == 2 ? 0.0f : Price(0, field);
            continue;
        }
        m_fitY.resize(size_t(count));
        for (int32_t k = 0; k < count; ++k)
            m_fitY[size_t(k)] = Price(i - k, field);
        double c0 = 0, c1 = 0;
        if (!FitBackwardLine(m_fitY.data(), count, c0, c1)) {
            out[size_t(i)] = 0;
            continue;
        }
        // x runs backwards in time: the slope forward is -c1.
        out[size_t(i)] = float(mode == 0 ? c0 : mode == 1 ? c0 - c1 : -c1);
    }
}

// Finds each window's highest or lowest value in one pass, as each bar enters and leaves the queue
// at most once. Out receives the extreme and positions its age in bars; either may be null. For
// the highest of 5, 3, 4, 1 with p = 3 the extremes are 5, 5, 5, 4 and the ages 0, 1, 2, 1.
template <class At>
void CIndicatorCalc::WindowExtreme(At at, int32_t n, int32_t p, bool highest, CFloatArray* out,
                                   std::vector<int32_t>* positions)
{
    // A queue of bars whose values fall (rise) from its head: the head is the
    // window's extreme; a newer bar as good as an older one replaces it.
    m_deque.resize(size_t(std::max(n, 1)));
    m_extremeValues.resize(size_t(n));
    float* values = m_extremeValues.data();
    for (int32_t i = 0; i < n; ++i)
        values[i] = at(i);
    int32_t head = 0, tail = 0;
    if (out)
        out->resize(size_t(n));
    if (positions)
        positions->resize(size_t(n));
    int32_t* queue = m_deque.data();
    for (int32_t i = 0; i < n; ++i) {
        const float v = values[i];
        // Equal values are removed too, so among ties the newest bar counts and its age is the
        // smaller one. The test is reversed for the lowest.
        while (tail > head && (highest ? values[queue[tail - 1]] <= v : values[queue[tail - 1]] >= v))
            --tail;
        queue[tail++] = i;
        // One step is enough: the window advances by one bar, so at most one queued bar drops out
        // of it.
        if (queue[head] <= i - p)
            ++head;
        const int32_t best = queue[head];
        if (out)
            (*out)[size_t(i)] = values[best];
        if (positions)
            (*positions)[size_t(i)] = i - best;
    }
}

void CIndicatorCalc::CalcLowest(int32_t periods, int32_t field, CFloatArray& out)
{
    WindowExtreme([&](int32_t i) { return Price(i, field); }, m_nBars, AtLeast(periods, 1), false, &out, nullptr);
}

void CIndicatorCalc::CalcHighest(int32_t periods, int32_t field, CFloatArray& out)
{
    WindowExtreme([&](int32_t i) { return Price(i, field); }, m_nBars, AtLeast(periods, 1), true, &out, nullptr);
}

void CIndicatorCalc::CalcLowestHighest(int32_t periods, int32_t field, CFloatArray& lowest, CFloatArray& highest)
{
    CalcLowest(periods, field, lowest);
    CalcHighest(periods, field, highest);
}

// The range of a bar widened to the previous close, so that a gap counts. High 12 and low 11 after
// a close of 9 give 3, not 1. The first bar has no previous close and keeps high minus low.
void CIndicatorCalc::CalcTrueRange(CFloatArray& out)
{
    out.resize(size_t(m_nBars));
    for (int32_t i = 0; i < m_nBars; ++i) {
        const BAR& b = m_pBars[i];
        float r = std::fabs(b.high - b.low);
        if (i > 0) {
            const float c = m_pBars[i - 1].close;
            r = std::max({r, std::fabs(b.high - c), std::fabs(b.low - c)});
        }
        out[size_t(i)] = r;
    }
}

// The lower of the bar's low and the previous close; ComputeUO measures its closes from it.
void CIndicatorCalc::CalcTrueLow(CFloatArray& out)
{
    out.resize(size_t(m_nBars));
    for (int32_t i = 0; i < m_nBars; ++i)
        out[size_t(i)] = i == 0 ? m_pBars[0].low : std::min(m_pBars[i].low, m_pBars[i - 1].close);
}

// --- Directional movement and volatility ---------------------------------------------------------------------------

void CIndicatorCalc::DirectionalMovement(bool plus, CFloatArray& out)
{
    out.resize(size_t(m_nBars));
    for (int32_t i = 0; i < m_nBars; ++i) {
        if (i == 0) {
            out[0] = 0;
            continue;
        }
        // Up is how far the high rose, down how far the low fell. If the high goes from 10 to 13
        // and the low from 8 to 7, they are 3 and 1: the plus movement is 3 and the minus movement
        // 0.
        const float up = m_pBars[i].high - m_pBars[i - 1].high;
        const float down = m_pBars[i - 1].low - m_pBars[i].low;
        // A tie counts for both directions.
        if (plus)
            out[size_t(i)] = up >= down && up > 0 ? up : 0.0f;
        else
            out[size_t(i)] = down >= up && down > 0 ? down : 0.0f;
    }
}

// Divides the smoothed movement by the smoothed true range. The result is a fraction;
// ComputeDirectional makes it a percentage. The work arrays are shared by both directions, so the
// two are run one after the other into separate outputs.
void CIndicatorCalc::DirectionalIndex(bool plus, int32_t periods, CFloatArray& out)
{
    const int32_t p = AtLeast(periods, 1);
    DirectionalMovement(plus, m_dm);
    AverageArray(m_dm.data(), m_dmSmooth, p, AM_SMOOTHING, m_nBars);
    CalcTrueRange(m_tr);
    AverageArray(m_tr.data(), m_trSmooth, p, AM_SMOOTHING, m_nBars);
    out.resize(size_t(m_nBars));
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = m_trSmooth[i], s = m_dmSmooth[i];
        // Without any true range the quotient is undefined; with no movement either, both
        // directions get 1, and CalcDx then sees no difference and gives 0.
        out[i] = t != 0 ? s / t : s == 0 ? 1.0f : 0.0f;
    }
}

void CIndicatorCalc::CalcPlusDM(CFloatArray& out)
{
    DirectionalMovement(true, out);
}

void CIndicatorCalc::CalcMinusDM(CFloatArray& out)
{
    DirectionalMovement(false, out);
}

void CIndicatorCalc::CalcPlusDI(int32_t periods, CFloatArray& out)
{
    DirectionalIndex(true, periods, out);
}

void CIndicatorCalc::CalcMinusDI(int32_t periods, CFloatArray& out)
{
    DirectionalIndex(false, periods, out);
}

void CIndicatorCalc::CalcDx(int32_t periods, CFloatArray& out)
{
    CalcPlusDI(periods, m_plusDI);
    CalcMinusDI(periods, m_minusDI);
    out.resize(size_t(m_nBars));
    for (size_t i = 0; i < out.size(); ++i) {
        const float s = m_plusDI[i] + m_minusDI[i];
        out[i] = s != 0 ? std::fabs(m_plusDI[i] - m_minusDI[i]) / s : 0.0f;
    }
}

// The directional index smoothed over the same period it was built with, still a fraction.
void CIndicatorCalc::CalcAdx(int32_t periods, CFloatArray& out)
{
    CalcDx(periods, m_dx);
    AverageArray(m_dx.data(), out, AtLeast(periods, 1), AM_SMOOTHING, m_nBars);
}

// The window's price range over the sum of its bar-to-bar changes; AveragePrice uses it for the
// adaptive method too. The oldest bar's change reaches back to the bar before the window, so
// prices 1, 2, 3, 4 with three periods give (4 - 2) / 3 = 0.67. A window without changes gives 0.
void CIndicatorCalc::CalcVhf(const INDPARAMS& params, CFloatArray& out)
{
    const int32_t n = m_nBars;
    const int32_t p = AtLeast(params.Periods1, 1);
    const int32_t field = params.PriceField;
    CalcLowestHighest(p, field, m_vhfLow, m_vhfHigh);
    m_vhfChange.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        m_vhfChange[size_t(i)] = i == 0 ? 0.0f : std::fabs(Price(i, field) - Price(i - 1, field));
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        double s = 0;
        for (int32_t j = std::max(0, i - p + 1); j <= i; ++j)
            s += m_vhfChange[size_t(j)];
        out[size_t(i)] = s != 0 ? float(std::fabs(double(m_vhfHigh[size_t(i)]) - m_vhfLow[size_t(i)]) / s) : 0.0f;
    }
}

// --- Lines ---------------------------------------------------------------------------------------------------------

int CIndicatorCalc::LineCount(int32_t id)
{
    // Has to agree with the LineCount column of the indicator table and with the SetLine calls in
    // each Compute method. An id outside the known range has no lines.
    switch (id) {
    case IND_MACD:
    case IND_STOCH:
    case IND_AROON:
    case IND_PC:
    case IND_SMI: return 2;
    case IND_BB:
    case IND_KC: return 3;
    case IND_IKH: return 5;
    default: return (id >= IND_PRICE && id <= IND_SMI) ? 1 : 0;
    }
}

// Stores a pointer into values, so that array must not be resized or refilled while the line is in
// use. First is the bar the line starts at, skip the number of leading values left out; a negative
// count takes all the rest. Extra is reset to null here.
void CIndicatorCalc::SetLine(int k, const CFloatArray& values, int32_t first, int32_t skip, int32_t count)
{
    IndicatorLineValues& line = m_lines[size_t(k)];
    line.values = values.data() + skip;
    line.extra = nullptr;
    line.first = first;
    line.count = count < 0 ? int32_t(values.size()) - skip : count;
}

// Moves a line by h bars and cuts off what falls outside the data. With 100 values, h = 5 shows
// values 0 to 94 at bars 5 to 99, and h = -5 shows values 5 to 99 at bars 0 to 94.
void CIndicatorCalc::SetShiftedLine(int k, const CFloatArray& values, int32_t h)
{
    const int32_t n = int32_t(values.size());
    // Shifts beyond the data leave the line empty.
    const int64_t shown = int64_t(n) - std::abs(int64_t(h));
    if (shown <= 0) {
        m_lines[size_t(k)] = IndicatorLineValues{};
        return;
    }
    if (h >= 0)
        SetLine(k, values, h, 0, int32_t(shown));
    else
        SetLine(k, values, 0, -h, int32_t(shown));
}

bool CIndicatorCalc::Compute(int32_t id, const INDPARAMS& p)
{
    // Cleared before anything can fail, so a false return leaves no pointers from an earlier run.
    m_lines.fill(IndicatorLineValues{});
    // The methods below count on at least one bar; several read or write element 0 without a test
    // of their own.
    if (m_nBars <= 0)
        return false;
    switch (id) {
    case IND_V: return ComputeVolume(p);
    case IND_MA: return ComputeMA(p);
    case IND_MACD: return ComputeMACD(p);
    case IND_STOCH: return ComputeSTOCH(p);
    case IND_RSI: return ComputeRSI(p);
    case IND_AD: return ComputeAD(p);
    case IND_CAD: return ComputeCAD(p);
    case IND_MOM: return ComputeMOM(p);
    case IND_VOL: return ComputeVOL(p);
    case IND_OBV: return ComputeOBV(p);
    case IND_NVI: return ComputeVolumeIndex(p, true);
    case IND_PVI: return ComputeVolumeIndex(p, false);
    // The five share one method, which needs the id to tell them apart.
    case IND_PDI:
    case IND_MDI:
    case IND_DX:
    case IND_ADX:
    case IND_ADXR: return ComputeDirectional(id, p);
    case IND_CCI: return ComputeCCI(p);
    case IND_MFI: return ComputeMFI(p);
    case IND_ROC: return ComputeROC(p);
    case IND_BB: return ComputeBands(p, false);
    // The last argument is the mode of CalcRegression: 0 for the line's value at the bar, 1 for
    // its value one bar ahead, 2 for the slope. Prices 3, 5, 7 give 7, 9 and 2.
    case IND_LRI: return ComputeRegression(p, 0);
    case IND_TSF: return ComputeRegression(p, 1);
    case IND_ATR: return ComputeATR(p);
    case IND_TRIX: return ComputeTRIX(p);
    case IND_FO: return ComputeFO(p);
    case IND_LRS: return ComputeRegression(p, 2);
    case IND_UO: return ComputeUO(p);
    case IND_AROON: return ComputeAROON(p);
    case IND_VHF: return ComputeVHF(p);
    case IND_PC: return ComputePC(p);
    case IND_PO: return ComputePO(p);
    case IND_AMA: return ComputeAMA(p);
    case IND_SAR: return ComputeSAR(p);
    case IND_QSTK: return ComputeQSTK(p);
    case IND_CMO: return ComputeCMO(p);
    case IND_WAD: return ComputeWAD(p);
    case IND_EFI: return ComputeEFI(p);
    case IND_KC: return ComputeBands(p, true);
    case IND_WR: return ComputeWPR(p);
    case IND_SMI: return ComputeSMI(p);
    case IND_IKH: return ComputeIKH(p);
    default: return false;
    }
}

// --- Price-pane indicators ---------------------------------------------------------------------------------------------

bool CIndicatorCalc::ComputeMA(const INDPARAMS& p)
{
    // The one place where the full-range and volume settings are handed to an average; the other
    // callers pass false for both.
    const AverageSpec avg{p.Periods1, p.AverageMethod, p.PriceField, p.FullRange != 0, p.VolumeAdjusted != 0};
    if (!AveragePrice(avg, m_out[0], m_nBars))
        return false;
    SetLine(0, m_out[0]);
    return true;
}

bool CIndicatorCalc::ComputeBands(const INDPARAMS& p, bool keltner)
{
    const int32_t n = m_nBars;
    CFloatArray& middle = m_out[0];
    // The middle line comes first because both kinds of band are laid around it; an unknown
    // average method ends here, before any line is set.
    if (!AveragePrice(AverageSpec{p.Periods1, p.AverageMethod, p.PriceField, false, false}, middle, n))
        return false;
    CFloatArray& upper = m_out[1];
    CFloatArray& lower = m_out[2];
    upper.resize(size_t(n));
    lower.resize(size_t(n));
    const float k = float(p.Deviations);
    if (keltner) {
        // Keltner bands lie Deviations times the averaged true range from the middle, with the
        // same period and method as the middle line.
        CalcTrueRange(m_a);
        if (!AverageArray(m_a.data(), m_b, p.Periods1, p.AverageMethod, n))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            upper[size_t(i)] = middle[size_t(i)] + k * m_b[size_t(i)];
            lower[size_t(i)] = middle[size_t(i)] - k * m_b[size_t(i)];
        }
    } else {
        const int32_t w = AtLeast(p.Periods1, 1);
        m_a.resize(size_t(n));
        for (int32_t j = 0; j < n; ++j)
            m_a[size_t(j)] = Price(j, p.PriceField);
        for (int32_t i = 0; i < n; ++i) {
            // The deviation is taken from the middle line at this bar, whatever its average
            // method. Prices 8 and 12 around 10 with two periods give sqrt(8 / 2) = 2, and with
            // Deviations at 2 the bands are 14 and 6.
            const double m = middle[size_t(i)];
            double s = 0;
            for (int32_t j = std::max(0, i - w + 1); j <= i; ++j) {
                const double d = double(m_a[size_t(j)]) - m;
                s += d * d;
            }
            // Short windows at the start are divided by the whole period too.
            const float d = k * std::sqrt(float(s / w));
            upper[size_t(i)] = middle[size_t(i)] + d;
            lower[size_t(i)] = middle[size_t(i)] - d;
        }
    }
    // All three lines take the same shift, so the bands stay around their middle.
    for (int line = 0; line < 3; ++line)
        SetShiftedLine(line, m_out[size_t(line)], p.HShift);
    return true;
}

bool CIndicatorCalc::ComputeRegression(const INDPARAMS& p, int32_t mode)
{
    CalcRegression(p.Periods1, p.PriceField, mode, m_out[0]);
    SetLine(0, m_out[0]);
    return true;
}

bool CIndicatorCalc::ComputePC(const INDPARAMS& p)
{
    // Both windows include the bar itself, so a new high moves the upper line at once. PriceField
    // plays no part.
    CalcHighest(p.Periods1, PF_HIGH, m_out[0]);
    CalcLowest(p.Periods1, PF_LOW, m_out[1]);
    SetLine(0, m_out[0]);
    SetLine(1, m_out[1]);
    return true;
}

bool CIndicatorCalc::ComputeAMA(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 2);
    // Fast and slow are the exponential weights of the two periods, the bounds between which the
    // efficiency moves. The defaults 2 and 30 give 2/3 and 2/31.
    const double fast = 2.0 / (AtLeast(p.Periods2, 1) + 1);
    const double slow = 2.0 / (AtLeast(p.Periods3, 1) + 1);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double x = Price(i, p.PriceField);
        const double r = Price(i < w ? 0 : i - w, p.PriceField);
        double v = 0;
        for (int32_t k = 1; k <= w && i - k >= 0; ++k)
            v += std::fabs(x - Price(i - k, p.PriceField));
        // The first bar has no previous value, and a zero v cannot be divided by; in both cases
        // the price itself is taken.
        if (v != 0 && i != 0) {
            // The efficiency is the size of the change, as in the real-time
            // charts: a fall is smoothed as an equal rise is.
            const double e = std::fabs(x - r) / v;
            const double c = (fast - slow) * e + slow;
            const double previous = out[size_t(i) - 1];
            // The weight is squared, which slows the line much more in a sideways market: 2/31
            // becomes about 0.004, while 2/3 becomes 0.44.
            out[size_t(i)] = float(previous + c * c * (x - previous));
        } else {
            out[size_t(i)] = float(x);
        }
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeSAR(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const float step = float(p.InitialStep);
    const float maximum = float(p.MaximumStep);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    const BAR* b = m_pBars;
    float a = step;
    // The first bar sets the direction: rising unless it closed below its open. The stop starts at
    // the far side, its low when rising and its high when falling.
    bool rising = !(b[0].open > b[0].close);
    float s = rising ? b[0].low : b[0].high;
    float e = s, hp = s, lp = s;
    out[0] = s;
    for (int32_t i = 1; i < n; ++i) {
        // The stop moves a fraction a of its distance to the extreme e, using the extreme known
        // before this bar. From 100 towards 110 at 0.02 it goes to 100.2.
        s = s + (e - s) * a;
        if (rising) {
            if (b[i].high > e) {
                // Each new extreme speeds up the stop by one step until the maximum: 0.02, 0.04
                // and so on up to 0.2 with the defaults.
                e = b[i].high;
                a = std::min(a + step, maximum);
            }
        } else if (b[i].low < e) {
            e = b[i].low;
            a = std::min(a + step, maximum);
        }
        // These take the bars up to the previous one, so a reversal below places the stop without
        // the current bar's own high or low.
        lp = std::min(lp, b[i - 1].low);
        hp = std::max(hp, b[i - 1].high);
        if (rising && s > b[i].low) {
            rising = false;
            e = b[i - 1].high;
            a = step;
            // The price has crossed the stop: it jumps to the highest high of the rise that ended,
            // and the speed starts over. Setting lp to the same value makes the search for the
            // fall's lowest low start afresh. The other branch mirrors this.
            s = hp;
            lp = hp;
        } else if (!rising && b[i].high > s) {
            rising = true;
            e = b[i - 1].low;
            a = step;
            s = lp;
            hp = lp;
        }
        out[size_t(i)] = s;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeIKH(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t p1 = AtLeast(p.Periods1, 1), p2 = AtLeast(p.Periods2, 1), p3 = AtLeast(p.Periods3, 1);
    CalcHighest(p2, PF_HIGH, m_a);
    CalcLowest(p2, PF_LOW, m_b);
    CFloatArray& kijun = m_out[0];
    CFloatArray& tenkan = m_out[1];
    kijun.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k)
        kijun[size_t(k)] = (m_a[size_t(k)] + m_b[size_t(k)]) * 0.5f;
    CalcHighest(p1, PF_HIGH, m_a);
    CalcLowest(p1, PF_LOW, m_b);
    tenkan.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k)
        tenkan[size_t(k)] = (m_a[size_t(k)] + m_b[size_t(k)]) * 0.5f;
    // This pair must stay in place until the loop below has read it for span B.
    CalcHighest(p3, PF_HIGH, m_a);
    CalcLowest(p3, PF_LOW, m_b);
    CFloatArray& chinkou = m_out[2];
    CFloatArray& spanA = m_out[3];
    CFloatArray& spanB = m_out[4];
    chinkou.resize(size_t(n));
    spanA.resize(size_t(n));
    spanB.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        chinkou[size_t(j)] = m_pBars[j].close;
        spanA[size_t(j)] = (tenkan[size_t(j)] + kijun[size_t(j)]) * 0.5f;
        spanB[size_t(j)] = (m_a[size_t(j)] + m_b[size_t(j)]) * 0.5f;
    }
    SetLine(0, kijun);
    SetLine(1, tenkan);
    // The spans are drawn p2 bars after the bars they come from, the close
    // p2 bars before; both end at the data's ends.
    const int32_t shown = std::max(n - p2, 0);
    // With 100 bars and p2 = 26 each of these lines has 74 values: bar 0 shows the close of bar
    // 26, and bar 26 shows the spans of bar 0. The minimum with n keeps the offset inside the
    // array when there are fewer bars than p2; the count is 0 then.
    SetLine(2, chinkou, 0, std::min(p2, n), shown);
    SetLine(3, spanA, std::min(p2, n), 0, shown);
    SetLine(4, spanB, std::min(p2, n), 0, shown);
    return true;
}

// --- Oscillators -----------------------------------------------------------------------------------------------------------

bool CIndicatorCalc::ComputeMACD(const INDPARAMS& p)
{
    // The difference lies in m_difference and the signal made from it in m_average, so both
    // pointers stay good together. One average method serves all three averages.
    const CFloatArray* m = PriceAverageDifference(p.PriceField, p.Periods1, p.Periods2, p.AverageMethod);
    if (!m)
        return false;
    const CFloatArray* s = AverageArrayTo(*m, p.Periods3, p.AverageMethod);
    if (!s)
        return false;
    const size_t n = m->size();
    m_out[0].resize(n);
    m_out[1] = *s;
    for (size_t k = 0; k < n; ++k)
        m_out[0][k] = p.Oscillator ? (*m)[k] - (*s)[k] : (*m)[k];
    SetLine(0, m_out[0]);
    if (!p.Oscillator)
        SetLine(1, m_out[1]);
    return true;
}

// Leaves in m_c the close's distance from the window's low, or from its middle, and in m_d the
// height of the window. The quotient is left to the callers because they smooth the two parts
// separately. It overwrites m_a and m_b.
void CIndicatorCalc::CloseInRange(int32_t periods, bool fromMiddle)
{
    const int32_t n = m_nBars;
    CalcHighest(periods, PF_HIGH, m_a);
    CalcLowest(periods, PF_LOW, m_b);
    m_c.resize(size_t(n));
    m_d.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const float hh = m_a[size_t(i)], ll = m_b[size_t(i)];
        m_c[size_t(i)] = m_pBars[i].close - (fromMiddle ? (ll + hh) * 0.5f : ll);
        m_d[size_t(i)] = hh - ll;
    }
}

bool CIndicatorCalc::ComputeSTOCH(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CloseInRange(p.Periods1, false);
    const int32_t w = AtLeast(p.Periods2, 1);
    CFloatArray& k = m_out[0];
    k.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Distances and ranges are summed over Periods2 before the division, so wide ranges weigh
        // more. Distances 2 and 6 over ranges 4 and 16 give 100 * 8 / 20 = 40, where the mean of
        // the two quotients would be 43.75.
        double a = 0, b = 0;
        for (int32_t j = std::max(0, i - w + 1); j <= i; ++j) {
            a += m_c[size_t(j)];
            b += m_d[size_t(j)];
        }
        // A window without any range has no position for the close, so the middle, 50, is taken.
        k[size_t(i)] = a == 0 && b == 0 ? 50.0f : b > 0 ? float(100 * a / b) : 0.0f;
    }
    AverageArray(k.data(), m_out[1], p.Periods3, AM_SIMPLE, n);
    SetLine(0, k);
    SetLine(1, m_out[1]);
    return true;
}

bool CIndicatorCalc::ComputeSMI(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CloseInRange(p.Periods1, true);
    // Distance and range are each smoothed twice, over Periods2 and then Periods4, with m_e as the
    // step between. The final values replace the raw ones in m_c and m_d, and m_c must be finished
    // before m_e is reused.
    AverageArray(m_c.data(), m_e, p.Periods2, AM_EXPONENTIAL, n);
    AverageArray(m_e.data(), m_c, p.Periods4, AM_EXPONENTIAL, n);
    AverageArray(m_d.data(), m_e, p.Periods2, AM_EXPONENTIAL, n);
    AverageArray(m_e.data(), m_d, p.Periods4, AM_EXPONENTIAL, n);
    CFloatArray& smi = m_out[0];
    smi.resize(size_t(n));
    // The distance is counted from the middle, so half the range is the most it can be, and the
    // factor 200 makes that 100. A distance of 2 in a range of 10 gives 40.
    for (int32_t i = 0; i < n; ++i)
        smi[size_t(i)] = m_d[size_t(i)] > 0 ? 200 * m_c[size_t(i)] / m_d[size_t(i)] : 0.0f;
    AverageArray(smi.data(), m_out[1], p.Periods3, AM_SIMPLE, n);
    SetLine(0, smi);
    SetLine(1, m_out[1]);
    return true;
}

bool CIndicatorCalc::ComputeRSI(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 2);
    // The index is not taken of the volume: that field is replaced by the close.
    const int32_t field = p.PriceField == PF_VOLUME ? PF_CLOSE : p.PriceField;
    // Needs a bar before j, so the callers start at bar 1.
    const auto change = [&](int32_t j) { return double(Price(j, field)) - Price(j - 1, field); };
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    if (p.AverageMethod == AM_SIMPLE) {
        // The weighted changes and their weights, read once (bar 0 has none).
        m_a.resize(size_t(n));
        m_b.resize(size_t(n));
        for (int32_t j = 1; j < n; ++j) {
            const float v = m_pBars[j].weightSum;
            const double weight = p.VolumeAdjusted && v > 0 ? double(v) : 1.0;
            m_a[size_t(j)] = float(change(j) * weight);
            m_b[size_t(j)] = float(weight);
        }
        for (int32_t i = 0; i < n; ++i) {
            double up = 0, down = 0, weights = 0;
            // Goes back over at most w changes and stops at bar 1. Bar 0 gets an empty window,
            // hence zero averages and the value 50.
            for (int32_t j = i; j >= 1 && j > i - w; --j) {
                const double x = m_a[size_t(j)];
                if (x > 0)
                    up += x;
                else
                    down -= x;
                weights += m_b[size_t(j)];
            }
            const double au = weights > 0 ? up / weights : 0;
            const double ad = weights > 0 ? down / weights : 0;
            // Only losses in the window: 0, as the running averages give.
            double value = 50;
            if (ad == 0 && au != 0)
                value = 100;
            else if (ad != 0 && au != 0)
                value = 100 - 100 * ad / (ad + au);
            else if (ad != 0)
                value = 0;
            out[size_t(i)] = float(value);
        }
    } else if (p.AverageMethod == AM_EXPONENTIAL || p.AverageMethod == AM_SMOOTHING) {
        const bool exponential = p.AverageMethod == AM_EXPONENTIAL;
        double au = 0, ad = 0;
        out[0] = 50;
        for (int32_t i = 1; i < n; ++i) {
            const double x = change(i);
            if (x != 0) {
                // The side the price moved to takes in the change while the other only decays. An
                // unchanged price touches neither, so the value stays as it was.
                double& gain = x > 0 ? au : ad;
                double& other = x > 0 ? ad : au;
                const double m = std::fabs(x);
                gain = exponential ? ((w - 1) * gain + 2 * m) / (w + 1) : ((w - 1) * gain + m) / w;
                other = exponential ? (w - 1) * other / (w + 1) : (w - 1) * other / w;
            }
            // Without losses the quotient cannot be formed: 100 if there were gains, 50 if the
            // price has not moved yet.
            out[size_t(i)] = float(ad != 0 ? 100 - 100 / (au / ad + 1) : au != 0 ? 100 : 50);
        }
    } else {
        return false;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeMOM(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 1);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Too few bars before this one, or an earlier price of 0, gives 100, the value of an
        // unchanged price.
        const float before = i >= w ? Price(i - w, p.PriceField) : 0.0f;
        out[size_t(i)] = i >= w && before != 0 ? 100 * Price(i, p.PriceField) / before : 100.0f;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeROC(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 1);
    // As in the RSI, the volume is replaced by the close. For 55 after 50, RatioMethod 0 gives 10
    // percent and the others the difference 5.
    const int32_t field = p.PriceField == PF_VOLUME ? PF_CLOSE : p.PriceField;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const float r = i >= w ? Price(i - w, field) : 0.0f;
        const float x = Price(i, field);
        out[size_t(i)] = i >= w && r != 0 ? (p.RatioMethod == 0 ? (x - r) / r * 100 : x - r) : 1.0f;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeCCI(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    m_a.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = Price(i, PF_TYPICAL);
    AverageArray(m_a.data(), m_b, p.Periods1, AM_SIMPLE, n);
    m_c.resize(size_t(n));
    // Each bar's deviation is taken from its own average, and these deviations are then averaged
    // over the same period.
    for (int32_t i = 0; i < n; ++i)
        m_c[size_t(i)] = std::fabs(m_a[size_t(i)] - m_b[size_t(i)]);
    AverageArray(m_c.data(), m_d, p.Periods1, AM_SIMPLE, n);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double md = m_d[size_t(i)];
        // Dividing by 1.5 here and multiplying by 100 below amounts to the usual factor 0.015. A
        // distance of 3 at a mean deviation of 2 gives 3 / 1.5 / 2 = 1, shown as 100. A zero
        // deviation gives 0.
        const float cci = md == 0 ? 0.0f : float(((double(m_a[size_t(i)]) - m_b[size_t(i)]) / 1.5) / md);
        out[size_t(i)] = cci * 100;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeTRIX(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    // No null test is needed, since AveragePrice handles the exponential method without failing.
    const CFloatArray* e1 = AveragePriceTo(p.PriceField, p.Periods1, AM_EXPONENTIAL);
    m_a = *e1;
    AverageArray(m_a.data(), m_b, p.Periods1, AM_EXPONENTIAL, n);
    AverageArray(m_b.data(), m_c, p.Periods1, AM_EXPONENTIAL, n);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        // The result is the triple average's change in percent from the bar before: 101 after 100
        // gives 1. The first bar, and any after a zero average, gets 0.
        const double before = k > 0 ? m_c[size_t(k) - 1] : 0.0;
        out[size_t(k)] = before != 0 ? float((m_c[size_t(k)] / before - 1) * 100) : 0.0f;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeFO(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    // Mode 0 gives the fitted line's value at the bar; the result is the price's distance from it
    // in percent. A price of 102 over a line at 100 gives 2.
    CalcRegression(p.Periods1, p.PriceField, 0, m_a);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const float l = m_a[size_t(i)];
        out[size_t(i)] = l != 0 ? (Price(i, p.PriceField) - l) * 100 / l : 0.0f;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeUO(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CalcTrueLow(m_a);
    // Turns the true lows in place into the distance of each close above its true low.
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = m_pBars[i].close - m_a[size_t(i)];
    CalcTrueRange(m_b);
    // The first period weighs 4, the second 2 and the third 1, and the division by 7 brings the
    // sum back to 0 to 100. Three quotients of 0.5 give 100 * 3.5 / 7 = 50. If any average range
    // is 0, the value is 0.
    const int32_t periods[3] = {p.Periods1, p.Periods2, p.Periods3};
    CFloatArray* averages[3] = {&m_c, &m_d, &m_e};
    CFloatArray* ranges[3] = {&m_f, &m_scratch, &m_scratch2};
    for (int k = 0; k < 3; ++k) {
        AverageArray(m_a.data(), *averages[k], periods[k], AM_SIMPLE, n);
        AverageArray(m_b.data(), *ranges[k], periods[k], AM_SIMPLE, n);
    }
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const size_t j = size_t(i);
        const float r1 = m_f[j], r2 = m_scratch[j], r3 = m_scratch2[j];
        out[j] = r1 == 0 || r2 == 0 || r3 == 0 ? 0.0f
                                               : 100 * (4 * m_c[j] / r1 + 2 * m_d[j] / r2 + m_e[j] / r3) / 7;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeAROON(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 1);
    // The window is the bar and the w bars before it.
    WindowExtreme([&](int32_t i) { return m_pBars[i].high; }, n, w + 1, true, nullptr, &m_positions);
    WindowExtreme([&](int32_t i) { return m_pBars[i].low; }, n, w + 1, false, nullptr, &m_positions2);
    CFloatArray& up = m_out[0];
    CFloatArray& down = m_out[1];
    up.resize(size_t(n));
    down.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // The age runs from 0 to w, so a new high gives 100 and one w bars old gives 0; that is
        // why the window is w + 1 bars long.
        const float u = (1 - float(m_positions[size_t(i)]) / w) * 100;
        const float d = (1 - float(m_positions2[size_t(i)]) / w) * 100;
        up[size_t(i)] = p.Oscillator ? u - d : u;
        down[size_t(i)] = d;
    }
    SetLine(0, up);
    if (!p.Oscillator)
        SetLine(1, down);
    return true;
}

// Serves PO and VOL, which differ only in the field they pass, so PriceField is not read. Averages
// of 11 and 10 give 10 with RatioMethod 0, a percentage, and 1 with RatioMethod 1, a difference;
// other methods give 0.
bool CIndicatorCalc::RatioOfAverages(int32_t field, const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const CFloatArray* a = AveragePriceTo(field, p.Periods1, p.AverageMethod);
    if (!a)
        return false;
    // The first average is copied out because the second call writes to the same m_average.
    m_a = *a;
    const CFloatArray* b = AveragePriceTo(field, p.Periods2, p.AverageMethod);
    if (!b)
        return false;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const float x = m_a[size_t(i)], y = (*b)[size_t(i)];
        if (p.RatioMethod == 1)
            out[size_t(i)] = x - y;
        else if (p.RatioMethod == 0)
            out[size_t(i)] = x == 0 || y == 0 ? 0.0f : (x - y) * 100 / y;
        else
            out[size_t(i)] = 0;
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputePO(const INDPARAMS& p)
{
    return RatioOfAverages(PF_CLOSE, p);
}

bool CIndicatorCalc::ComputeQSTK(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    m_a.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = m_pBars[i].close - m_pBars[i].open;
    // The average method is checked in AverageArray, so an unknown one returns before the line is
    // set.
    if (!AverageArray(m_a.data(), m_out[0], p.Periods1, p.AverageMethod, n))
        return false;
    SetLine(0, m_out[0]);
    return true;
}

bool CIndicatorCalc::ComputeCMO(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 1);
    m_a.resize(size_t(n));
    // The first bar has no change and counts as 0, which adds to neither side.
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = i == 0 ? 0.0f : Price(i, p.PriceField) - Price(i - 1, p.PriceField);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        double up = 0, down = 0;
        for (int32_t j = std::max(0, i - w + 1); j <= i; ++j) {
            const double c = m_a[size_t(j)];
            if (c > 0)
                up += c;
            else
                down -= c;
        }
        // A window without changes gives 0. Gains of 3 and losses of 1 give 2 / 4 * 100 = 50.
        out[size_t(i)] = up + down == 0 ? 0.0f : float((up - down) / (up + down) * 100);
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeWPR(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CalcHighest(p.Periods1, PF_HIGH, m_a);
    CalcLowest(p.Periods1, PF_LOW, m_b);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const float r = m_a[size_t(i)] - m_b[size_t(i)];
        const float d = m_a[size_t(i)] - m_pBars[i].close;
        // With high 20, low 10 and close 18 the value is -100 * 2 / 10 = -20. A window without
        // range, closed at its high, is put in the middle at -50.
        out[size_t(i)] = d == 0 && r == 0 ? -50.0f : r > 0 ? -100 * d / r : 0.0f;
    }
    SetLine(0, out);
    return true;
}

// --- Directional movement and volatility -------------------------------------------------------------------------------------

bool CIndicatorCalc::ComputeDirectional(int32_t id, const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    switch (id) {
    case IND_PDI: CalcPlusDI(p.Periods1, out); break;
    case IND_MDI: CalcMinusDI(p.Periods1, out); break;
    case IND_DX: CalcDx(p.Periods1, out); break;
    case IND_ADX: CalcAdx(p.Periods1, out); break;
    default: {
        const int32_t w = AtLeast(p.Periods1, 1);
        // The ADXR averages the ADX of this bar with the ADX of w bars before. It sets its line
        // and returns here because its percentage is already applied; the loop below would
        // multiply by 100 again.
        CalcAdx(w, m_a);
        out.resize(size_t(n));
        for (int32_t k = 0; k < n; ++k)
            out[size_t(k)] = k >= w ? (m_a[size_t(k)] + m_a[size_t(k - w)]) * 100 * 0.5f : m_a[size_t(k)] * 100 * 0.5f;
        SetLine(0, out);
        return true;
    }
    }
    // The four helpers leave fractions, made percentages here and not in the helpers, since CalcDx
    // and CalcAdx build on them.
    for (float& v : out)
        v *= 100;
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeATR(const INDPARAMS& p)
{
    CalcTrueRange(m_a);
    if (!AverageArray(m_a.data(), m_out[0], p.Periods1, p.AverageMethod, m_nBars))
        return false;
    SetLine(0, m_out[0]);
    return true;
}

bool CIndicatorCalc::ComputeVHF(const INDPARAMS& p)
{
    CalcVhf(p, m_out[0]);
    SetLine(0, m_out[0]);
    return true;
}

// --- Volume indicators -------------------------------------------------------------------------------------------------------

bool CIndicatorCalc::ComputeVolume(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    m_extra.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        const BAR& b = m_pBars[k];
        // The setting chooses between the bar's count and its weightSum.
        out[size_t(k)] = p.VolumeInTrades ? b.count : b.weightSum;
        m_extra[size_t(k)] = b.close > b.open ? 1.0f : b.close < b.open ? -1.0f : 0.0f;
    }
    SetLine(0, out);
    // Must follow SetLine, which resets extra to null. The array tells per bar 1 for a close above
    // the open, -1 for below and 0 for equal.
    m_lines[0].extra = m_extra.data();
    return true;
}

bool CIndicatorCalc::ComputeAD(const INDPARAMS& /*p*/)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    double a = 0;
    for (int32_t i = 0; i < n; ++i) {
        const BAR& b = m_pBars[i];
        // A bar without range would divide by zero and leaves the total as it is. High 12, low 8,
        // close 11 and volume 100 add (3 - 1) / 4 * 100 = 50.
        if (b.high != b.low)
            a += ((double(b.close) - b.low) - (double(b.high) - b.close)) / (double(b.high) - b.low) * b.weightSum;
        out[size_t(i)] = float(a);
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeCAD(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    // Fills m_out[0] with the accumulation line; the two averages below are made from it, and the
    // same array then takes their difference. The periods 3 and 10 are fixed.
    ComputeAD(p);
    m_a = m_out[0];
    AverageArray(m_a.data(), m_b, 3, AM_EXPONENTIAL, n);
    AverageArray(m_a.data(), m_c, 10, AM_EXPONENTIAL, n);
    CFloatArray& out = m_out[0];
    for (int32_t i = 0; i < n; ++i)
        out[size_t(i)] = m_b[size_t(i)] - m_c[size_t(i)];
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeVOL(const INDPARAMS& p)
{
    return RatioOfAverages(PF_VOLUME, p);
}

bool CIndicatorCalc::ComputeOBV(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    // The total starts with the first bar's volume. Later volumes are added when the price rose
    // and subtracted when it fell; an equal price leaves it. It is kept in double so that small
    // volumes are not lost against a large total.
    double obv = m_pBars[0].weightSum;
    out[0] = float(obv);
    for (int32_t i = 1; i < n; ++i) {
        const float x = Price(i, p.PriceField), before = Price(i - 1, p.PriceField);
        if (x > before)
            obv += m_pBars[i].weightSum;
        else if (x < before)
            obv -= m_pBars[i].weightSum;
        out[size_t(i)] = float(obv);
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeVolumeIndex(const INDPARAMS& p, bool negative)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    double index = 1.0;
    out[0] = 1.0f;
    for (int32_t i = 1; i < n; ++i) {
        const float v = m_pBars[i].weightSum, before = m_pBars[i - 1].weightSum;
        const double x = Price(i, p.PriceField), previous = Price(i - 1, p.PriceField);
        // The negative index moves only on bars with less volume than the one before, the positive
        // only on those with more. It compounds from 1: a price going from 50 to 55 makes it 1.1.
        // A previous price of 0 is passed over.
        if ((negative ? v < before : v > before) && previous != 0)
            index += (x - previous) / previous * index;
        out[size_t(i)] = float(index);
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeMFI(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    const int32_t w = AtLeast(p.Periods1, 1);
    m_a.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = Price(i, PF_TYPICAL);
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        double positive = 0, negative = 0;
        // Bar 0 has no earlier price to compare with, so the window stops at bar 1. A bar whose
        // typical price did not change counts on neither side.
        for (int32_t j = i; j >= 1 && j > i - w; --j) {
            const double flow = double(m_a[size_t(j)]) * m_pBars[j].weightSum;
            if (m_a[size_t(j)] > m_a[size_t(j) - 1])
                positive += flow;
            else if (m_a[size_t(j)] < m_a[size_t(j) - 1])
                negative += flow;
        }
        // Positive flow of 3 against negative of 1 gives 100 - 100 / 4 = 75. Without negative flow
        // the value is 100, or 50 if there is no positive flow either.
        out[size_t(i)] = negative == 0 ? (positive != 0 ? 100.0f : 50.0f) : float(100 - 100 / (positive / negative + 1));
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeWAD(const INDPARAMS& /*p*/)
{
    const int32_t n = m_nBars;
    CFloatArray& out = m_out[0];
    out.resize(size_t(n));
    double w = 0;
    out[0] = 0;
    for (int32_t i = 1; i < n; ++i) {
        const BAR& b = m_pBars[i];
        const float before = m_pBars[i - 1].close;
        // A higher close adds its distance from the lower of low and previous close; a lower one
        // subtracts its distance from the higher of high and previous close. After a close of 10,
        // a bar with low 9 and close 12 adds 3, and one with high 11 and close 8 takes 3 away. An
        // equal close changes nothing.
        if (b.close > before)
            w += double(b.close) - std::min(b.low, before);
        else if (b.close < before)
            w += double(b.close) - std::max(b.high, before);
        out[size_t(i)] = float(w);
    }
    SetLine(0, out);
    return true;
}

bool CIndicatorCalc::ComputeEFI(const INDPARAMS& p)
{
    const int32_t n = m_nBars;
    m_a.resize(size_t(n));
    // A change of the close weighs by the volume behind it: a rise of 2 on a volume of 50 gives
    // 100. The first bar has no change and gets 0, which also starts the average.
    for (int32_t i = 0; i < n; ++i)
        m_a[size_t(i)] = i == 0 ? 0.0f : (m_pBars[i].close - m_pBars[i - 1].close) * m_pBars[i].weightSum;
    if (!AverageArray(m_a.data(), m_out[0], p.Periods1, p.AverageMethod, n))
        return false;
    SetLine(0, m_out[0]);
    return true;
}
