#pragma once
// The series of a plot: time-stamped points, the bars aggregated from them
// (or delivered ready-made), and the small symbols ("targets") drawn at a
// time and a value. A plot has 32 of them; slot 0 carries the prices, the
// others the indicator lines. Times are seconds in the 'X' compression and
// bar positions (0, 1, 2, ...) in the others.
#include "platform/Exceptions.h"
#include "tablemodel/CellColors.h"

#include <QString>

#include <cfloat>
#include <cstdint>
#include <vector>

// One point.
struct _VALUE {
    int32_t time = 0;
    float value = 0;
    float weight = 0;    // volume or quantity; its sign colours histograms
    uint8_t flags = 0;   // bits 0 and 1: own buy, own sell of a trade
    int64_t tradeNo = 0;
};

// One bar.
struct BAR {
    int32_t start = 0;
    int32_t end = 0;          // start + interval (aggregated bars only)
    double date = 0;          // automation date of the bar's end, local time
    int32_t dateStatus = 0;   // 0 valid, 1 invalid
    float open = 0, high = 0, low = 0, close = 0;
    float count = 0;          // points aggregated; 0 for a gap bar
    float weightSum = 0;
};

// A symbol drawn at a time and value.
struct CPlotTarget {
    COLORREF color = 0;
    int32_t penStyle = 0;
    int32_t penWidth = 1;
    int32_t shape = 0;   // 0 square, 1 circle, 2..5 arrows
    int32_t fill = 0;    // 0 outline, 1 filled
    int32_t size = 10;
    int32_t time = 0;
    float value = 0;
};

// Storage whose allocated size is kept apart from the number of elements in
// use: when full it grows to the count + 1024 (new elements zeroed), and
// emptying a series keeps it, so reloading the same amount allocates nothing.
template <class T>
class CPlotArray {
public:
    int32_t Allocated() const { return int32_t(m_data.size()); }
    // Makes element `index` exist.
    void Reserve(int32_t index)
    {
        if (index >= Allocated())
            m_data.resize(size_t(index) + 1024);
    }
    // Checked access, for reads that come from outside.
    T& At(int32_t index)
    {
        if (index < 0 || index >= Allocated())
            throw CInvalidArgException(QStringLiteral("Plot array index %1 outside %2").arg(index).arg(Allocated()));
        return m_data[size_t(index)];
    }
    const T& At(int32_t index) const { return const_cast<CPlotArray*>(this)->At(index); }
    // Unchecked access for the walks that keep within their counts.
    T& operator[](int32_t index) { return m_data[size_t(index)]; }
    const T& operator[](int32_t index) const { return m_data[size_t(index)]; }
    T* Data() { return m_data.data(); }
    const T* Data() const { return m_data.data(); }
    // Gives the storage back.
    void Release() { std::vector<T>().swap(m_data); }

private:
    std::vector<T> m_data;
};

// The largest float: a point with this value is a gap.
constexpr float kPlotEmptyValue = FLT_MAX;

class CPlotSeries {
public:
    CPlotSeries() = default;

    // Appends a point with that time, value and weight (no marks, no number).
    void AddValue(int32_t time, float value, float weight);
    // Appends a copy of the whole point.
    void AppendValue(const _VALUE& point);
    // Appends the bar at its position or merges it into the bar there.
    void MergeBar(const BAR& bar);
    // Adds the point to the bars of the bar interval.
    void AddToBars(const _VALUE& point);
    // Aggregates every point again (each counting weight 1 when asked).
    void RebuildBars(bool unitWeight);
    // The bar interval of a timeframe code (-1 .. 9; any other: 1 second).
    void SetTimeframe(int code);
    void SetSelected(bool selected) { m_bSelected = selected; }
    void SetBarStyle(int style) { m_nBarStyle = style; }
    // Empties points and bars (their storage stays) and zeroes the range.
    void Clear();

    // The stored bar that holds the time.
    bool GetBarAt(int32_t time, BAR& bar);
    // The bar the points around the time make (no stored bars needed).
    bool BuildBarAt(int32_t time, BAR& bar) const;
    // The points on both sides of the time.
    bool FindNeighbours(int32_t time, _VALUE& before, _VALUE& after) const;
    // The lowest and highest value of the time window widened to whole bar
    // intervals, with the point that leads into it.
    bool GetValueRange(float& minimum, float& maximum, int32_t from, int32_t to) const;

    int32_t PointCount() const { return m_nEnd - m_nFirst; }
    bool HasPoints() const { return m_nEnd > m_nFirst; }
    // The interval the operations use (at least 1).
    int32_t Interval() const { return m_nBarInterval < 1 ? 1 : m_nBarInterval; }
    // The start of the bar interval that holds the time: bars start at whole
    // intervals counted from m_nBarPhase.
    int64_t BarStartOf(int64_t time) const;
    // True while the points' times never went down; lookups may then search.
    bool TimesInOrder() const { return m_bTimesInOrder; }
    // Index of the first point whose time is above (or, `orEqual`, at least)
    // the time; needs TimesInOrder().
    int32_t FirstPointAfter(int64_t time, bool orEqual) const;
    // The owner that writes point times directly says so here.
    void RecheckOrder();

    // Fields read and written by the plot's owner.
    int32_t m_nIndex = 0;
    bool m_bInUse = false;
    bool m_bVisible = true;
    int32_t m_nPane = 0;
    float m_fReference = 0;
    float m_fPrevLast = 0;
    QString m_strName;
    COLORREF m_crLine = 0;
    COLORREF m_crUp = kAutomaticColour;
    COLORREF m_crDown = kAutomaticColour;
    COLORREF m_crEmpty = kAutomaticColour;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 1;
    bool m_bNodes = false;
    bool m_bLinkBars = false;
    bool m_bFirstValueLabel = false;
    bool m_bLastValueLabel = false;
    bool m_bTrackLast = false;
    bool m_bSelected = false;
    int32_t m_nBarStyle = 3;   // 0 line, 1 dots, 2 bars, 3 candles, 4 histogram, 5 close line
    int32_t m_nBarInterval = 1;
    // Time bars start at whole intervals counted from this time (0: from
    // 1970-01-01 00:00:00 UTC); the owner moves it so that bars begin at the
    // whole minutes and hours of the clock its times are shown in.
    int64_t m_nBarPhase = 0;
    int32_t m_nBarSpacing = 1;
    char m_cCompression = 'X';
    int32_t m_nCompressionParam = 0;
    CPlotArray<_VALUE> m_points;
    int32_t m_nFirst = 0;   // always 0
    int32_t m_nEnd = 0;     // one past the last point
    std::vector<CPlotTarget> m_targets;
    CPlotArray<BAR> m_bars;
    int32_t m_nBarCount = 0;
    float m_fEmpty = kPlotEmptyValue;
    float m_fMin = 0, m_fMax = 0;
    int32_t m_nSelMark = 0;

    // More bars than this are never made by filling gaps.
    static constexpr int32_t kMaxBars = 1 << 22;

private:
    void Append(const _VALUE& point);

    bool m_bTimesInOrder = true;
    bool m_bHasRange = false;
};
