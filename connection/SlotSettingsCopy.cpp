/*
 * Copies slot settings between two session objects by walking one static table. Each row pairs a
 * name with a function that assigns a single data member, so the table alone decides what a
 * working copy contains and what an edit can carry back. The copy runs the same way in both
 * directions. Whatever has no row keeps the destination's own value.
 */
#include "connection/SlotSettingsCopy.h"

#include "session/RequestSocket.h"

namespace {

// The member pointer is a template argument, so every instantiation is an ordinary function with
// the same signature whatever the member's type. That lets integers and strings share one table of
// plain function pointers.
template <auto Member>
void Copy(CRequestSocket& destination, const CRequestSocket& source)
{
    destination.*Member = source.*Member;
}

using S = CRequestSocket;

} // namespace

const std::vector<SlotSettingCopy>& SlotSettingCopies()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. A new setting needs a row here, otherwise edits to it are lost when a working copy is
    // made or carried back.
    static const std::vector<SlotSettingCopy> table = {
        {"slot number", Copy<&S::m_nSlot>},
        {"SlotCaption", Copy<&S::m_strCaption>},
        {"RemoteServer", Copy<&S::m_strServer>},
        {"RemotePort", Copy<&S::m_nRemotePort>},
        {"BasePort", Copy<&S::m_nBasePort>},
        {"Login", Copy<&S::m_strLogin>},
        {"save-password flag", Copy<&S::m_bSavePassword>},
        {"SecureConnection", Copy<&S::m_bSecureConnection>},
        {"PublicKeyName", Copy<&S::m_strPublicKeyName>},
        {"ShowConnectBox", Copy<&S::m_bConnectAtStart>},
        {"AutoSession", Copy<&S::m_bAutoSession>},
        {"windows-visible flag", Copy<&S::m_bWindowsShown>},
        {"Period1", Copy<&S::m_nPeriod1>},
        {"Period2", Copy<&S::m_nPeriod2>},
        {"TimeZoneMode", Copy<&S::m_nTimeZoneMode>},
        {"TimeZoneOffset", Copy<&S::m_nTimeZoneOffset>},
        {"server time zone", Copy<&S::m_nTimeZoneHours>},
        {"CurrentDateOnly", Copy<&S::m_bCurrentDateOnly>},
        {"ChartDataStartTime", Copy<&S::m_nChartDataStartTime>},
        {"SaveOnClose", Copy<&S::m_bSaveOnClose>},
        {"Start", Copy<&S::m_nStartSection>},
        {"CacheTrades", Copy<&S::m_bCacheTrades>},
        {"CacheAllTrades", Copy<&S::m_bCacheAllTrades>},
        {"CacheNews", Copy<&S::m_bCacheNews>},
        {"LastTrades", Copy<&S::m_nLastTrades>},
        {"LastAllTrades", Copy<&S::m_nLastAllTrades>},
        {"LastNews", Copy<&S::m_nLastNews>},
        {"MaxOrderbookSize", Copy<&S::m_nMaxOrderbookSize>},
        {"MarkOwnTrades", Copy<&S::m_bMarkOwnTrades>},
        {"OrdersInBackground", Copy<&S::m_bOrdersInBackground>},
        {"BeepOnOrders", Copy<&S::m_bBeepOnOrders>},
        {"BeepOnOrdersFreq", Copy<&S::m_nBeepOnOrdersFreq>},
        {"BeepOnTrades", Copy<&S::m_bBeepOnTrades>},
        {"BeepOnTradesFreq", Copy<&S::m_nBeepOnTradesFreq>},
        {"OrderMarkets", Copy<&S::m_strOrderMarkets>},
        {"NegDealMarkets", Copy<&S::m_strNegDealMarkets>},
        {"CcpOrderBoards", Copy<&S::m_strCcpOrderBoards>},
        {"CcpNegDealBoards", Copy<&S::m_strCcpNegDealBoards>},
        {"initial order kind", Copy<&S::m_nInitialOrderKind>},
        {"InitialAmountType", Copy<&S::m_nInitialAmountType>},
        {"FixedAmount", Copy<&S::m_nFixedAmount>},
        {"InitialPriceType", Copy<&S::m_nInitialPriceType>},
        {"NotifyWhenAdded", Copy<&S::m_bNotifyWhenAdded>},
        {"NotifyWhenRemoved", Copy<&S::m_bNotifyWhenRemoved>},
        {"Filter1", Copy<&S::m_strFilter1>},
        {"Filter2", Copy<&S::m_strFilter2>},
        {"Ticker", Copy<&S::m_strTicker>},
        {"Period", Copy<&S::m_strPeriod>},
        {"StartTime", Copy<&S::m_nStartTime>},
        {"EndTime", Copy<&S::m_nEndTime>},
        {"Depth", Copy<&S::m_nDepth>},
        {"DailyDepth", Copy<&S::m_nDailyDepth>},
    };
    return table;
}

// The rows include the slot number, so the destination also takes over the source's number.
CRequestSocket& CopySlotSettings(CRequestSocket& destination, const CRequestSocket& source)
{
    // Copying an object onto itself would change nothing, so the walk is skipped.
    if (&destination != &source)
        for (const SlotSettingCopy& entry : SlotSettingCopies())
            entry.copy(destination, source);
    return destination;
}
