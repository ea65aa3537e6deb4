#pragma once
// An indicator: a graph part of its own (colours 1 to 3 in the up, down and
// flat colour fields) over a parent graph, with its kind, parameters and
// presentation, up to three output series computed from the parent's bars,
// and the value range of those outputs. Every indicator carries its own copy
// of the built-in tables. The computations run without a display.
#include "charts/Graph.h"
#include "charts/IndicatorRecords.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

// A bar without a value in an indicator series; range and scale code skip it.
inline constexpr double kIndicatorEmpty = std::numeric_limits<double>::infinity();

// A growable series of doubles, one value per bar, oldest first.
class CDoubleArray : public std::vector<double> {
public:
    void Fill(double value);
    // Element by element, over the length of both.
    void Subtract(const CDoubleArray& other);
    // The same length and the same values.
    void CopyFrom(const CDoubleArray& other);
    int Count() const { return int(size()); }
};

// The title letters of a price field code ("VT" for the volume in trades)
// and of an average method code; "" for a code without letters.
QString PriceFieldLetters(const INDPARAMS& params);
QString AverageMethodLetters(int32_t method);

// Least-squares fits over points (x, y): the intercept and the slope of a
// line, or c0 + c1 x + ... with 1 to 8 coefficients. False when the points
// do not determine them (or their powers leave 64 bits).
bool LinearRegression(const int32_t* x, const double* y, int count, double* coefficients);
bool PolynomialRegression(const int32_t* x, const double* y, int count, double* coefficients, int coefficientCount);

class CGraphIndicator : public CGraph {
public:
    // No parent, item id 0.
    CGraphIndicator();
    // A moving average over the parent with that item id.
    CGraphIndicator(CGraph* parent, int id);
    ~CGraphIndicator() override;

    // The caption when it is not empty, else the title made from the kind
    // and the parameters.
    QString GetText() const override;

    // --- The tables ---
    // Append the 46 built-in rows (they do not empty the table first).
    void GraphIndicatorDefaultsTable();
    void GraphIndicatorNamesTable();
    // Copy the first row of the indicator's own table with that id; false
    // (the record untouched) when there is none.
    bool FindIndicatorParams(IndicatorId id, INDPARAMS& params) const;
    bool FindIndicatorPref(IndicatorId id, INDPREF& pref) const;
    // The abbreviation of a kind (of the indicator's own kind); "" for a
    // kind without a row.
    QString GetKindAbbreviation(IndicatorKind kind) const;
    QString GetAbbreviation() const { return GetKindAbbreviation(m_nKind); }
    // Takes the kind and reloads parameters and preferences from the rows
    // of its id (the preferences only when the parameters were found).
    void SetKind(IndicatorKind kind);
    // The name becomes the abbreviation of the kind's preferences row of the
    // indicator's own table; "" when it has none.
    void UpdateName();

    // Remakes brushes 1 to 3, pens 1 to 4 and effective colours 1 to 3.
    void UpdateColors();

    // --- Recalculation ---
    // Recomputes the outputs and their range; an inactive or hidden
    // indicator keeps what it has.
    void Recalculate();
    // The same after a pass of the page over the parent's bars: where the
    // outputs were made in the parent's last pass, with the kind and the
    // parameters they have now, and the kind's formula allows, only the
    // bars from the first one that changed since are computed; the values
    // equal those of a whole recalculation. Otherwise all bars.
    void RecalculateChanged();
    // The kinds whose values of a bar follow from the bars up to it and
    // from values of earlier bars that the indicator keeps.
    static bool UpdatesFromBar(IndicatorKind kind);
    // Runs the computation of the kind into the three outputs; a kind
    // outside 0 to 40 leaves them as they are. From a bar on only for the
    // kinds UpdatesFromBar names, the values before it kept.
    void Compute(CDoubleArray& out0, CDoubleArray& out1, CDoubleArray& out2, int from = 0);
    // A bar's value by price field code (6 the trade count when the volume
    // is counted in trades).
    double SelectBarPrice(const CBar& bar, int32_t code) const;

    // --- Building blocks over the parent's bars and over series ---
    // The building blocks take the first bar to compute: the values before
    // it in `result` (and in the series they read) are those of the bars
    // as they are.
    void MovingAverageOfBars(CDoubleArray& result, int period, int method, int32_t code, bool fullRange,
                             bool volumeWeighted, int from = 0);
    void MovingAverageOfSeries(const CDoubleArray& input, CDoubleArray& result, int period, int method, int from = 0);
    // Both flags off, into the shared average series, which they return.
    const CDoubleArray& AverageOfBars(int32_t code, int period, int method, int from = 0);
    const CDoubleArray& AverageOfSeries(const CDoubleArray& input, int period, int method);
    // The average of the first period minus that of the second.
    const CDoubleArray& AverageDifference(int32_t code, int period1, int period2, int method, int from = 0);
    void RollingMinimum(CDoubleArray& result, int period, int32_t code, int from = 0);
    void RollingMaximum(CDoubleArray& result, int period, int32_t code, int from = 0);
    void RollingMinMax(CDoubleArray& minimum, CDoubleArray& maximum, int period, int32_t code, int from = 0);
    void PriceChange(CDoubleArray& result, int distance, int32_t code, int from = 0);
    void TrueRange(CDoubleArray& result);
    void TrueLow(CDoubleArray& result);

    CGraph* m_pParent = nullptr;    // null for prototypes and default-made objects
    IndicatorKind m_nKind = IK_MA;
    INDPARAMS m_params;
    INDPREF m_pref;
    // The value range of the outputs, rebuilt by every recalculation.
    bool m_bRangeValid = false;
    double m_dRangeMin = 0;
    double m_dRangeMax = 0;
    CDoubleArray m_output[3];
    // The built-in tables, each indicator's own.
    std::vector<INDPARAMS> m_defaults;
    std::vector<INDPREF> m_prefs;

private:
    // The bars of the parent; none without one.
    const std::vector<CBar>& Bars() const;
    double BarValue(int i, int32_t code) const { return SelectBarPrice(Bars()[size_t(i)], code); }
    // The exponential, smoothing, endpoint and weighted averages of a series
    // over n values (the endpoint's line value in single precision when asked).
    void AverageOfValues(const CDoubleArray& x, CDoubleArray& result, int n, int method, bool singleEndpoint,
                         int from = 0);
    // The outputs from bar `from` on and their range: the range of the
    // bars before the newest is kept, so that a pass over the newest bars
    // reads only those.
    void Update(int from);
    // A bar value as the price changes read it: code 6 is always the traded volume.
    double ChangeValue(int i, int32_t code) const;

    // The formulas, by family.
    void ComputeAma(CDoubleArray& out);
    void ComputeBands(CDoubleArray& middle, CDoubleArray& upper, CDoubleArray& lower, bool keltner, int from = 0);
    void ComputeVpi(CDoubleArray& upper, CDoubleArray& lower);
    void ComputeSar(CDoubleArray& out);
    void ComputeRegression(CDoubleArray& lri, CDoubleArray* tsf, CDoubleArray* lrs);
    void ComputeMomentum(CDoubleArray& out);
    void ComputeRoc(CDoubleArray& out);
    void ComputeTrix(CDoubleArray& out);
    void ComputeMacd(CDoubleArray& out0, CDoubleArray& out1, int from = 0);
    void ComputePo(CDoubleArray& out);
    void ComputeCmo(CDoubleArray& out);
    void ComputeCci(CDoubleArray& out);
    void ComputeVhf(CDoubleArray& out, int period, int32_t code, int from = 0);
    void ComputeRsi(CDoubleArray& out, int period, int method, int32_t code, int from = 0);
    void ComputeIft(CDoubleArray& out);
    void ComputeStoch(CDoubleArray& out0, CDoubleArray& out1, int from = 0);
    void ComputeSmi(CDoubleArray& out0, CDoubleArray& out1);
    void ComputeUo(CDoubleArray& out);
    void ComputeAroon(CDoubleArray& out0, CDoubleArray& out1);
    void ComputeFish(CDoubleArray& out);
    void ComputeMfi(CDoubleArray& out);
    void ComputeDirectional(CDoubleArray& out);
    void ComputeVolume(CDoubleArray& out);
    void ComputeAd(CDoubleArray& out);
    void ComputeObv(CDoubleArray& out);
    void ComputeVolumeIndex(CDoubleArray& out, bool negative);
    void ComputeEfi(CDoubleArray& out);

    // Scratch series reused from one recalculation to the next.
    CDoubleArray m_average;         // the result of AverageOfBars / AverageOfSeries
    CDoubleArray m_difference;      // the result of AverageDifference
    CDoubleArray m_triangle;        // the first pass of the triangular averages
    CDoubleArray m_prices;          // bar values averaged as a series
    CDoubleArray m_adaptive;        // the filter the adaptive average follows
    CDoubleArray m_vhf[3];          // the filter's extremes and changes
    CDoubleArray m_work[6];         // the formulas' own intermediates
    CDoubleArray m_ordinates;       // points of the fits
    std::vector<int32_t> m_abscissas;
    CDoubleArray m_coefficients;    // 8 values
    CDoubleArray m_rsiGains;        // the smoothed gains and losses after each bar
    CDoubleArray m_rsiLosses;

    // What the outputs were last made from: the parent's pass, the kind,
    // the parameters and the count of bars.
    const CGraph* m_pDoneParent = nullptr;
    uint64_t m_nDonePass = 0;
    bool m_bDone = false;
    IndicatorKind m_nDoneKind = -1;
    INDPARAMS m_doneParams;
    size_t m_nDoneBars = 0;
    // The range of every output's values of the bars before `m_nRangeBars`.
    size_t m_nRangeBars = 0;
    bool m_bPrefixRangeValid = false;
    double m_dPrefixMin = 0;
    double m_dPrefixMax = 0;
};
