#pragma once
// The value range that the graphs of one scale group of a page share: the
// running extremes of prices and volumes, the ranges of the user's own
// orders and trades, and the cached autoscale of the visible window.
#include <QString>

#include <cstdint>

class CGraphScale {
public:
    CGraphScale() = default;
    explicit CGraphScale(const QString& name) : m_strName(name) {}

    // A tick: a price or quantity of 0 in the record counts as none yet, so
    // the first non-zero one sets the minimum. The cached window is stale.
    void AddTick(double price, double quantity);
    // A ready-made bar: prices from its low and high, volumes from its
    // volume, by the same rules; the cached window stays.
    void AddBarRow(double low, double high, double volume);
    // Zeroes the four running extremes (not the order and trade ranges).
    void ResetRunning();

    QString m_strName;              // the group; empty for a graph's own record
    double m_dPriceMin = 0;         // 0: none yet
    double m_dPriceMax = 0;
    double m_dVolumeMin = 0;        // 0: none yet
    double m_dVolumeMax = 0;
    uint8_t m_bOrderRange = 0;      // the order values hold data
    double m_dOrderMin = 0;
    double m_dOrderMax = 0;
    uint8_t m_bTradeRange = 0;      // the trade values hold data
    double m_dTradeMin = 0;
    double m_dTradeMax = 0;
    // The visible window last computed and what it was computed for.
    int32_t m_nCachedPeriods = 0;
    int32_t m_nCachedBarCount = 0;
    int32_t m_nCachedHeadSize = 0;
    int32_t m_nCachedTailSize = 0;
    double m_dCachedMin = 0;
    double m_dCachedMax = 0;
    uint8_t m_bCacheValid = 0;
};
