// The option index of the options market and the commission lookup of the
// broker server's tariff plans. User interface thread: the replicas live
// there, so nothing here locks.
#include "session/RequestSocket.h"

#include "core/TextHelpers.h"
#include "tables/rows/KeyRows.h"
#include "tables/rows/Security.h"

#include <algorithm>
#include <ctime>

namespace {

// Number of the options market ("SPBEX_OPT").
constexpr int kOptionsMarket = 5;
constexpr int64_t kSecondsPerDay = 86400;

// Underlying, style bit, expiry, type and strike: options that differ only in
// their type share everything but the type character.
QString OptionKey(const CLSecurity& row, QChar type)
{
    return row.FUTCODE + QString::number((row.STYLE >> 1) & 1) + QString::number(static_cast<int32_t>(row.EXECTERM))
           + type + QString::number(row.STRIKE);
}

// 00:00:00 of today, local time, with the C library choosing daylight saving.
int64_t TodayAtMidnight()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

// A plan name as the bands are filed under it: any case, trailing blanks
// and tabs, or none ("DEFAULT") find the same plan.
QString PlanKey(const QString& name)
{
    return name.left(TrimmedLength(name)).toCaseFolded();
}

bool IsDeleted(const CItem& row)
{
    return (row.m_nState & kStateDeleted) != 0;
}

} // namespace

void CRequestSocket::IndexOption(CLSecurity* row)
{
    if (!row)
        return;
    // Truncated toward zero: an expiry a day and a half ago is -1 day.
    row->DaysToExpiry = static_cast<int32_t>((row->EXECTERM - TodayAtMidnight()) / kSecondsPerDay);
    m_optionIndex.insert(OptionKey(*row, QChar::fromLatin1(char(row->CALLPUT))), row);
}

CLSecurity* CRequestSocket::FindOption(const CLSecurity* option, QChar type)
{
    if (!option || m_nMarketId != kOptionsMarket)
        return nullptr;
    return m_optionIndex.value(OptionKey(*option, type), nullptr);
}

CLTariffPlan* CRequestSocket::FindTariffPlan(const QString& name, int selector) const
{
    const QString wanted = name.isEmpty() ? QStringLiteral("DEFAULT") : name;
    for (CItem* item : m_TARIFF_PLANS) {
        auto* plan = dynamic_cast<CLTariffPlan*>(item);
        if (!plan || (selector == 0 && IsDeleted(*plan)))
            continue;
        if (CompareTrimmedNoCase(plan->TARIFFID, wanted) == 0)
            return plan;
    }
    return nullptr;
}

int32_t CRequestSocket::GetTariffRate(const QString& name, int64_t amount) const
{
    const CLTariffPlan* plan = FindTariffPlan(name, 0);
    if (!plan)
        return 0;
    const auto it = m_tariffBands.constFind(PlanKey(plan->TARIFFID));
    if (it == m_tariffBands.constEnd())
        return 0;
    int32_t rate = 0;
    for (const TariffBand& band : it.value()) {
        if (band.threshold > amount)
            break;
        rate = band.rate;
    }
    return rate;
}

void CRequestSocket::BuildTariffBands(const QString& name)
{
    const CLTariffPlan* plan = FindTariffPlan(name, 0);
    if (!plan)
        return;
    std::vector<TariffBand>& bands = m_tariffBands[PlanKey(plan->TARIFFID)];
    bands.clear();
    for (CItem* item : m_TARIFFS) {
        auto* tariff = dynamic_cast<CLTariff*>(item);
        if (!tariff || IsDeleted(*tariff) || CompareTrimmedNoCase(tariff->TARIFFID, plan->TARIFFID) != 0)
            continue;
        // Views see the band rows as changed.
        tariff->m_nRowSeq = ++m_TARIFFS.m_nRowSeq;
        bands.push_back({tariff->VALUE, tariff->COMMISSIONRATE});
    }
    std::stable_sort(bands.begin(), bands.end(),
                     [](const TariffBand& a, const TariffBand& b) { return a.threshold < b.threshold; });
}
