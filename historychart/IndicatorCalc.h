#pragma once
// The computations of the history chart's indicators: functions over the
// price bars and an indicator's parameters that leave one value per bar in
// the work arrays they share. They know nothing of a window or a plot, so
// that they run (and are tested) without a display; the view places the
// values as points of the indicator's lines.
//
// Values are single floats; sums and recursions are carried in doubles and
// stored as floats, regression fits solve in doubles. The arrays are reused
// from one computation to the next: a result is valid until the next one.
#include "charts/IndicatorRecords.h"
#include "plot/PlotSeries.h"

#include <array>
#include <cstdint>
#include <vector>

using CFloatArray = std::vector<float>;

// What a moving average of a price is taken over.
struct AverageSpec {
    int32_t periods = 1;
    int32_t method = AM_SIMPLE;
    int32_t priceField = PF_CLOSE;
    bool fullRange = false;
    bool volumeAdjusted = false;
};

// One line of a computation: the point at bar `first + j` shows values[j]
// (and extra[j], when there is an extra value), for j below `count`.
struct IndicatorLineValues {
    const float* values = nullptr;
    const float* extra = nullptr;
    int32_t first = 0;
    int32_t count = 0;
};

// Fits the polynomial c0 + c1 x + ... of m coefficients (1 to 8) to the n
// points by least squares and writes the coefficients, lowest power first.
// False when m is out of range or the points do not fix the polynomial (all
// at one x, fewer distinct x than coefficients).
bool FitPolynomial(const float* x, const float* y, int n, int m, double* out);

class CIndicatorCalc {
public:
    // The bars the next computations read (not copied: they must outlive them).
    void SetBars(const BAR* bars, int32_t n);
    int32_t BarCount() const { return m_nBars; }

    static float GetPriceField(const BAR& bar, int32_t field);

    // --- Building blocks ------------------------------------------------------------------------
    // One value per bar; false (and the values unset) for a method code
    // without a definition here.
    bool AveragePrice(const AverageSpec& avg, CFloatArray& out, int32_t n);
    // The average without full range or volume weighting, into the shared
    // average array; null for a method without a definition.
    const CFloatArray* AveragePriceTo(int32_t field, int32_t periods, int32_t method);
    // Averages `count` values of `source` (which may be `dest`).
    bool AverageArray(const float* source, CFloatArray& dest, int32_t periods, int32_t method, int32_t count);
    const CFloatArray* AverageArrayTo(const CFloatArray& source, int32_t periods, int32_t method);
    // The average of `first` periods less that of `second` periods.
    const CFloatArray* PriceAverageDifference(int32_t field, int32_t first, int32_t second, int32_t method);
    // The least-squares line over the window ending at each bar: 0 its value
    // at the bar, 1 the forecast one bar ahead, 2 its slope per bar.
    void CalcRegression(int32_t periods, int32_t field, int32_t mode, CFloatArray& out);
    void CalcLowest(int32_t periods, int32_t field, CFloatArray& out);
    void CalcHighest(int32_t periods, int32_t field, CFloatArray& out);
    void CalcLowestHighest(int32_t periods, int32_t field, CFloatArray& lowest, CFloatArray& highest);
    void CalcTrueRange(CFloatArray& out);
    void CalcTrueLow(CFloatArray& out);

    // --- Directional movement and volatility (ratios, 0..1) ----------------------------------------
    void CalcPlusDM(CFloatArray& out);
    void CalcMinusDM(CFloatArray& out);
    void CalcPlusDI(int32_t periods, CFloatArray& out);
    void CalcMinusDI(int32_t periods, CFloatArray& out);
    void CalcDx(int32_t periods, CFloatArray& out);
    void CalcAdx(int32_t periods, CFloatArray& out);
    void CalcVhf(const INDPARAMS& params, CFloatArray& out);

    // --- Indicators -------------------------------------------------------------------------------
    // Computes the indicator of that id over the bars into Lines(); false
    // when it gives no points (no bars, an id without a computation here,
    // a method code without a definition). The price indicator (id 0) is
    // a copy of the price series the view makes itself.
    bool Compute(int32_t id, const INDPARAMS& params);
    // The number of lines the indicator of that id writes (0: unknown).
    static int LineCount(int32_t id);
    const IndicatorLineValues& Line(int k) const { return m_lines[size_t(k)]; }

private:
    float Price(int32_t i, int32_t field) const { return GetPriceField(m_pBars[i], field); }
    // Fits the line through `count` values read backwards from the bar
    // (value k at x = k): its value and slope at x = 0.
    bool FitBackwardLine(const float* newestFirst, int32_t count, double& c0, double& c1);
    // The endpoint average of values given by `at` (value i of the series).
    template <class At>
    void EndpointAverage(At at, int32_t periods, CFloatArray& out, int32_t n);
    // The extreme of each window of p values given by `at`; `positions`
    // (when given) receives how many bars back the extreme lies, the most
    // recent of equal extremes counting.
    template <class At>
    void WindowExtreme(At at, int32_t n, int32_t p, bool highest, CFloatArray* out, std::vector<int32_t>* positions);
    // The plus or minus directional movement of each bar, and its index.
    void DirectionalMovement(bool plus, CFloatArray& out);
    void DirectionalIndex(bool plus, int32_t periods, CFloatArray& out);
    // Over windows of `periods` bars: the close above the lowest low (or
    // above the middle of the range) into m_c, the range into m_d.
    void CloseInRange(int32_t periods, bool fromMiddle);
    // Sets line k to `count` values from bar `first` on.
    void SetLine(int k, const CFloatArray& values, int32_t first = 0, int32_t skip = 0, int32_t count = -1);
    // A line shifted by h bars: the point at bar k shows values[k - h].
    void SetShiftedLine(int k, const CFloatArray& values, int32_t h);

    bool ComputeVolume(const INDPARAMS& p);
    bool ComputeMA(const INDPARAMS& p);
    bool ComputeMACD(const INDPARAMS& p);
    bool ComputeSTOCH(const INDPARAMS& p);
    bool ComputeRSI(const INDPARAMS& p);
    bool ComputeAD(const INDPARAMS& p);
    bool ComputeCAD(const INDPARAMS& p);
    bool ComputeMOM(const INDPARAMS& p);
    bool ComputeVOL(const INDPARAMS& p);
    bool ComputeOBV(const INDPARAMS& p);
    bool ComputeVolumeIndex(const INDPARAMS& p, bool negative);
    bool ComputeDirectional(int32_t id, const INDPARAMS& p);
    bool ComputeCCI(const INDPARAMS& p);
    bool ComputeMFI(const INDPARAMS& p);
    bool ComputeROC(const INDPARAMS& p);
    bool ComputeBands(const INDPARAMS& p, bool keltner);
    bool ComputeRegression(const INDPARAMS& p, int32_t mode);
    bool ComputeATR(const INDPARAMS& p);
    bool ComputeTRIX(const INDPARAMS& p);
    bool ComputeFO(const INDPARAMS& p);
    bool ComputeUO(const INDPARAMS& p);
    bool ComputeAROON(const INDPARAMS& p);
    bool ComputeVHF(const INDPARAMS& p);
    bool ComputePC(const INDPARAMS& p);
    bool ComputePO(const INDPARAMS& p);
    bool ComputeAMA(const INDPARAMS& p);
    bool ComputeSAR(const INDPARAMS& p);
    bool ComputeQSTK(const INDPARAMS& p);
    bool ComputeCMO(const INDPARAMS& p);
    bool ComputeWAD(const INDPARAMS& p);
    bool ComputeEFI(const INDPARAMS& p);
    bool ComputeWPR(const INDPARAMS& p);
    bool ComputeSMI(const INDPARAMS& p);
    bool ComputeIKH(const INDPARAMS& p);
    // The difference of two price averages as points or percent (PO, VOL).
    bool RatioOfAverages(int32_t field, const INDPARAMS& p);

    const BAR* m_pBars = nullptr;
    int32_t m_nBars = 0;

    // The work arrays: the shared average, the lines' values and scratch.
    CFloatArray m_average;
    std::array<CFloatArray, 5> m_out;
    CFloatArray m_extra;
    CFloatArray m_a, m_b, m_c, m_d, m_e, m_f;
    CFloatArray m_scratch, m_scratch2;
    // The building blocks' own arrays, so that no block overwrites its caller's.
    CFloatArray m_difference;
    CFloatArray m_triangle, m_triangle2, m_arrayCopy, m_adaptive;
    CFloatArray m_dm, m_dmSmooth, m_tr, m_trSmooth, m_plusDI, m_minusDI, m_dx;
    CFloatArray m_vhfLow, m_vhfHigh, m_vhfChange;
    CFloatArray m_windowPrice, m_windowWeight, m_extremeValues;
    std::vector<int32_t> m_deque;
    std::vector<int32_t> m_positions, m_positions2;
    // The regression's points.
    CFloatArray m_fitX, m_fitY;

    std::array<IndicatorLineValues, 5> m_lines;
};
