/*
 * Keeps running price and volume extremes, widened by each tick or bar until ResetRunning starts
 * them over.
 */
#include "charts/GraphScale.h"

namespace {

void Widen(double& minimum, double& maximum, double low, double high)
{
    // From zero, values 5, 3, 8 give minimums 5, 3, 3. The maximum simply starts at 0, so only
    // positive values raise it.
    if (minimum == 0 || minimum > low)
        minimum = low;
    if (high > maximum)
        maximum = high;
}

} // namespace

void CGraphScale::AddTick(double price, double quantity)
{
    Widen(m_dPriceMin, m_dPriceMax, price, price);
    Widen(m_dVolumeMin, m_dVolumeMax, quantity, quantity);
    m_bCacheValid = 0;
}

void CGraphScale::AddBarRow(double low, double high, double volume)
{
    Widen(m_dPriceMin, m_dPriceMax, low, high);
    Widen(m_dVolumeMin, m_dVolumeMax, volume, volume);
}

void CGraphScale::ResetRunning()
{
    m_dPriceMin = m_dPriceMax = 0;
    m_dVolumeMin = m_dVolumeMax = 0;
}
