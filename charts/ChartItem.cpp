/*
 * Copies the base state of a chart item and converts chart periods between index, seconds and
 * name, all through one table.
 */
#include "charts/ChartItem.h"

#include <array>

namespace {

struct Period {
    int seconds;
    const char* name;
};

// A row's position is its period index, so reordering rows changes what a held index means.
constexpr std::array<Period, kPeriodCount> kPeriods{{
    {60, "1 min"},
    {300, "5 min"},
    {600, "10 min"},
    {900, "15 min"},
    {1200, "20 min"},
    {1800, "30 min"},
    {3600, "Hour"},
    {86400, "Day"},
    {604800, "Week"},
    {2592000, "Month"},
    {31536000, "Year"},
}};

} // namespace

// Copies field by field, so a new member must be added here too; members of derived classes stay
// untouched.
CGItem& CGItem::CopyFrom(const CGItem& source)
{
    m_nId = source.m_nId;
    m_nSlot = source.m_nSlot;
    m_strKey = source.m_strKey;
    m_strName = source.m_strName;
    m_strCaption = source.m_strCaption;
    m_strGroup = source.m_strGroup;
    m_bActive = source.m_bActive;
    m_bVisible = source.m_bVisible;
    m_bSelected = source.m_bSelected;
    m_bFocused = source.m_bFocused;
    m_bMarked = source.m_bMarked;
    m_bShowInNavigator = source.m_bShowInNavigator;
    return *this;
}

QString CGItem::GetText() const
{
    return m_strCaption;
}

int PeriodIndexToSeconds(int index)
{
    // Index 0 takes the fallback, which equals its own row's 60.
    return index >= 1 && index < kPeriodCount ? kPeriods[size_t(index)].seconds : 60;
}

int PeriodSecondsToIndex(int seconds)
{
    for (int i = 0; i < kPeriodCount; ++i)
        if (kPeriods[size_t(i)].seconds == seconds)
            return i;
    // One past the last row: 120 seconds gives 11, which converts back to 60 and an empty name.
    return kPeriodCount;
}

QString PeriodIndexToName(int index)
{
    return index >= 0 && index < kPeriodCount ? QString::fromLatin1(kPeriods[size_t(index)].name) : QString();
}
