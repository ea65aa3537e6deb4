/*
 * Describes the settings of a slot in two tables and carries edited settings from a working copy
 * into a real slot. SlotProperties serves the property grid: name, kind, format and a typed getter
 * and setter for each row. SlotApplySteps serves Apply: how a setting is compared, taken over,
 * written to the profile and made effective. ApplySlotSettings walks the second table and reports
 * how many changed settings require the session to be closed, which is left to the caller. The
 * accessors are templates over member pointers, so a member's type decides how it is converted and
 * stored. A setting that must be both editable and saved needs a row in each table.
 */
#include "connection/SlotProperties.h"

#include "connection/ConnectionHost.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"

#include <algorithm>

namespace {

using S = CRequestSocket;
using K = SlotPropertyKind;

// --- grid accessors ------------------------------------------------------------------

template <auto Member>
SlotValue Get(const CRequestSocket& s)
{
    using T = std::remove_cvref_t<decltype(s.*Member)>;
    // Three types leave here: text, 64-bit time, and int for everything else, flags included. The
    // grid code unpacks the value by the property's kind, so kind and member type must agree.
    if constexpr (std::is_same_v<T, QString>)
        return s.*Member;
    else if constexpr (std::is_same_v<T, int64_t>)
        return int64_t(s.*Member);
    else
        return int(s.*Member);
}

// The counterpart of Get. A value of another type than the member expects is ignored, because
// get_if then returns null and the member keeps its value.
template <auto Member>
void Set(CRequestSocket& s, const SlotValue& value)
{
    using T = std::remove_cvref_t<decltype(s.*Member)>;
    if constexpr (std::is_same_v<T, QString>) {
        if (const QString* text = std::get_if<QString>(&value))
            s.*Member = *text;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (const int64_t* time = std::get_if<int64_t>(&value))
            s.*Member = *time;
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        // Byte flags are brought to 0 or 1, so a value of 5 is stored as 1. Differs compares the
        // raw bytes, and two different "true" values would otherwise count as a change.
        if (const int* number = std::get_if<int>(&value))
            s.*Member = *number != 0 ? 1 : 0;
    } else {
        if (const int* number = std::get_if<int>(&value))
            s.*Member = T(*number);
    }
}

// Naming the member once yields both functions, so the getter and setter of a table row cannot
// point at different members.
template <auto Member>
constexpr auto Access()
{
    return std::make_pair(&Get<Member>, &Set<Member>);
}

SlotProperty Item(int section, int nameId, K kind, const char* format, auto access, QStringList entries = {})
{
    return SlotProperty{section, nameId, kind, format, std::move(entries), access.first, access.second};
}

// --- apply helpers ------------------------------------------------------------------

template <auto Member>
bool Differs(const CRequestSocket& copy, const CRequestSocket& slot)
{
    return copy.*Member != slot.*Member;
}

// The copy is not const because all steps share one signature and TakePeriods corrects the copy as
// well.
template <auto Member>
void Take(CRequestSocket& copy, CRequestSocket& slot)
{
    slot.*Member = copy.*Member;
}

void WriteValue(CProfile& profile, const QString& section, const char* key, const QString& value)
{
    profile.WriteProfileString(section, QString::fromLatin1(key), value);
}

void WriteValue(CProfile& profile, const QString& section, const char* key, int value)
{
    profile.WriteProfileInt(section, QString::fromLatin1(key), value);
}

// Flags need this overload of their own: a byte would otherwise be promoted to int and written
// with whatever number it holds.
void WriteValue(CProfile& profile, const QString& section, const char* key, uint8_t value)
{
    WriteValue(profile, section, key, value ? 1 : 0);
}

// Time values are kept as their low 32 bits.
void WriteValue(CProfile& profile, const QString& section, const char* key, int64_t value)
{
    // A time up to 2147483647 is written unchanged. Above that the stored int turns negative:
    // 3000000000 is written as -1294967296, the same 32 bits read as signed.
    WriteValue(profile, section, key, int(uint32_t(uint64_t(value))));
}

// Reads from the slot and not from the copy, so the value must have been taken over before. The
// member's type picks the WriteValue overload.
template <auto Member>
void Write(const CRequestSocket& slot, CProfile& profile, const QString& section, const char* key)
{
    WriteValue(profile, section, key, slot.*Member);
}

// Effects.
void CaptionChanged(CRequestSocket& slot)
{
    // Runs after the new caption is in the slot, so the window titles, the slot list and the
    // connection row are refreshed from the new text.
    IConnectionHost& host = ConnectionHost();
    host.UpdateWindowTitles(slot.m_nSlot);
    host.FillSlotCombo();
    slot.UpdateConnectionRow();
}

// Limits the start slot to the existing ones: with 10 slots, 15 becomes 9 and -1 becomes 0. The
// inner max keeps the upper bound at 0 when there are no slots, as std::clamp requires bounds in
// order.
void ClampStart(CRequestSocket& copy, int slotCount)
{
    copy.m_nStartSection = std::clamp(copy.m_nStartSection, 0, std::max(0, slotCount - 1));
}

bool OrderKindDiffers(const CRequestSocket& copy, const CRequestSocket& slot)
{
    return copy.m_nInitialOrderKind != slot.m_nInitialOrderKind;
}

// The one kind edited in the grid stands for two stored settings, so it goes through
// SetInitialOrderKind and not through a plain assignment, which would leave the two parts behind.
void TakeOrderKind(CRequestSocket& copy, CRequestSocket& slot)
{
    SetInitialOrderKind(slot, copy.m_nInitialOrderKind);
}

// Writes the two parts under their own keys; the key of the step is not used. The kind itself is
// not written, as InitialOrderKind can compute it from the parts.
void WriteOrderKind(const CRequestSocket& slot, CProfile& profile, const QString& section, const char*)
{
    WriteValue(profile, section, "InitialMktLimit", slot.m_nInitialMktLimit);
    WriteValue(profile, section, "InitialOrderType", slot.m_nInitialOrderType);
}

// Both periods form one step, so changing the two together restarts the timer once.
bool PeriodsDiffer(const CRequestSocket& copy, const CRequestSocket& slot)
{
    return copy.m_nPeriod1 != slot.m_nPeriod1 || copy.m_nPeriod2 != slot.m_nPeriod2;
}

// Periods below 30 ms are raised: 10 becomes 30, while 500 stays. The copy is corrected too,
// because the caller copies all its settings into the slot afterwards and would bring the 10 back.
void TakePeriods(CRequestSocket& copy, CRequestSocket& slot)
{
    copy.m_nPeriod1 = std::max(30, copy.m_nPeriod1);
    copy.m_nPeriod2 = std::max(30, copy.m_nPeriod2);
    slot.m_nPeriod1 = copy.m_nPeriod1;
    slot.m_nPeriod2 = copy.m_nPeriod2;
}

void WritePeriods(const CRequestSocket& slot, CProfile& profile, const QString& section, const char*)
{
    WriteValue(profile, section, "Period1", slot.m_nPeriod1);
    WriteValue(profile, section, "Period2", slot.m_nPeriod2);
}

// The refresh timer is set anew after every change of a period. The connection row is updated here
// just when neither refresh flag is set.
void PeriodsChanged(CRequestSocket& slot)
{
    if (!slot.m_bFastRefresh && !slot.m_bSlowRefresh)
        slot.UpdateConnectionRow();
    ConnectionHost().ApplyRefreshTimer(slot);
}

void WindowsShownChanged(CRequestSocket& slot)
{
    slot.ShowWindows(slot.m_bWindowsShown != 0);
}

// A cached table takes the flag; its file is emptied and, with caching on,
// written again from the rows in memory.
void CacheChanged(CTableBase& table, uint8_t on)
{
    table.m_bLocalCache = on;
    table.ClearCacheFile();
    if (on)
        table.SaveCacheFile();
}

void CacheTradesChanged(CRequestSocket& slot) { CacheChanged(slot.m_TRADES, slot.m_bCacheTrades); }
void CacheAllTradesChanged(CRequestSocket& slot) { CacheChanged(slot.m_ALL_TRADES, slot.m_bCacheAllTrades); }
void CacheNewsChanged(CRequestSocket& slot) { CacheChanged(slot.m_NEWS, slot.m_bCacheNews); }
void LastTradesChanged(CRequestSocket& slot) { slot.m_TRADES.RefreshView(true, true); }
void LastAllTradesChanged(CRequestSocket& slot) { slot.m_ALL_TRADES.RefreshView(true, true); }
void LastNewsChanged(CRequestSocket& slot) { slot.m_NEWS.RefreshView(true, true); }

void MarkOwnTradesChanged(CRequestSocket& slot)
{
    // The table of all trades gets a pointer to the own trades of the same slot as the source for
    // its marks; null switches the marking off.
    slot.m_ALL_TRADES.m_pTrades = slot.m_bMarkOwnTrades ? &slot.m_TRADES : nullptr;
    // The view is built anew, which marks every row by the new source.
    slot.m_ALL_TRADES.RefreshView(false, false);
}

// A row for a setting that is one plain member: no prepare function, with compare, take and write
// generated from the member. Settings that need a correction first, cover two members or are not
// saved are written out as SlotApplyStep.
#define STEP(order, member, key, section, closes, effect) \
    SlotApplyStep{order, key, SlotSection::section, closes, nullptr, Differs<&S::member>, Take<&S::member>, \
                  Write<&S::member>, effect}

// Turns the section of a step into the slot's own profile section. None falls into the default
// branch; the step that uses it has no write function, so no value is written there.
QString SectionName(const CRequestSocket& slot, SlotSection section)
{
    switch (section) {
    case SlotSection::Initialization: return slot.SlotSection("Initialization\\");
    case SlotSection::Timer: return slot.SlotSection("Timer\\");
    case SlotSection::Filters: return slot.SlotSection("Filters\\");
    default: return QString();
    }
}

} // namespace

// Folds two stored settings into the one list entry of the grid: limits 0 and 1 are the entries
// themselves, and from 2 on the order type follows, so limit 2 with type 1 gives entry 3, "Fill Or
// Kill".
int InitialOrderKind(int mktLimit, int orderType)
{
    return mktLimit < 2 ? mktLimit : orderType + 2;
}

// The reverse of InitialOrderKind: entry 3 is stored as limit 2 and order type 1, which folds back
// to 3. The entry is not checked against the length of the list.
void SetInitialOrderKind(CRequestSocket& slot, int entry)
{
    slot.m_nInitialOrderKind = entry;
    if (entry < 2) {
        // "From Previous" and "Market" leave the order type as it was.
        slot.m_nInitialMktLimit = entry;
    } else {
        slot.m_nInitialMktLimit = 2;
        slot.m_nInitialOrderType = entry - 2;
    }
}

QString PublicKeyFilter()
{
    // Pairs of shown text and file pattern separated by bars, with a double bar at the end, as MFC
    // file dialogs take them.
    return QStringLiteral("Public Key File (*.dat)|*.dat|All Files (*.*)|*.*||");
}

// Built on first use and then shared unchanged. The editor keeps its grid ids by position in this
// table, and the rows appear in this order under their sections. The kind must fit the member:
// Text and File need a QString, DateTime a 64-bit time, the others an int or a flag. For a Combo
// the position of an entry is the stored value, so inserting one in the middle would change the
// meaning of saved settings.
const std::vector<SlotProperty>& SlotProperties()
{
    static const std::vector<SlotProperty> table = {
        // Basic
        Item(0, 5024, K::ReadOnlyInt, "", Access<&S::m_nSlot>()),
        Item(0, 5007, K::Text, "", Access<&S::m_strCaption>()),
        Item(0, 4199, K::Text, "", Access<&S::m_strServer>()),
        Item(0, 4200, K::Int, "", Access<&S::m_nRemotePort>()),
        Item(0, 4203, K::Int, "", Access<&S::m_nBasePort>()),
        Item(0, 4201, K::Text, "", Access<&S::m_strLogin>()),
        Item(0, 4204, K::Bool, "", Access<&S::m_bSecureConnection>()),
        Item(0, 4205, K::File, "", Access<&S::m_strPublicKeyName>()),
        Item(0, 4206, K::Bool, "", Access<&S::m_bConnectAtStart>()),
        Item(0, 4212, K::Bool, "", Access<&S::m_bAutoSession>()),
        Item(0, 4098, K::Bool, "", Access<&S::m_bWindowsShown>()),
        Item(0, 4183, K::Int, "%d ms", Access<&S::m_nPeriod1>()),
        Item(0, 4198, K::Int, "%d ms", Access<&S::m_nPeriod2>()),
        Item(0, 4233, K::Combo, "", Access<&S::m_nTimeZoneMode>(),
             {QStringLiteral("Automatic"), QStringLiteral("Local Time"), QStringLiteral("Offset")}),
        Item(0, 4234, K::Int, "%d", Access<&S::m_nTimeZoneOffset>()),
        Item(0, 4235, K::Bool, "", Access<&S::m_bCurrentDateOnly>()),
        Item(0, 4517, K::DateTime, "%H:%M:%S", Access<&S::m_nChartDataStartTime>()),
        Item(0, 4327, K::Int, "%d", Access<&S::m_nMaxOrderbookSize>()),
        Item(0, 4308, K::Bool, "", Access<&S::m_bSaveOnClose>()),
        Item(0, 4309, K::Int, "%02d", Access<&S::m_nStartSection>()),
        // Orders
        Item(2, 4257, K::Text, "", Access<&S::m_strOrderMarkets>()),
        Item(2, 4269, K::Combo, "", Access<&S::m_nInitialOrderKind>(),
             {QStringLiteral("From Previous"), QStringLiteral("Market"), QStringLiteral("Add To Queue"),
              QStringLiteral("Fill Or Kill"), QStringLiteral("Withdraw Rest")}),
        Item(2, 4270, K::Combo, "", Access<&S::m_nInitialAmountType>(),
             {QStringLiteral("Empty"), QStringLiteral("Automatic"), QStringLiteral("Fixed")}),
        Item(2, 4274, K::Int, "", Access<&S::m_nFixedAmount>()),
        Item(2, 4275, K::Combo, "", Access<&S::m_nInitialPriceType>(),
             {QStringLiteral("Empty"), QStringLiteral("Automatic")}),
        Item(2, 4259, K::Bool, "", Access<&S::m_bNotifyWhenAdded>()),
        Item(2, 4260, K::Bool, "", Access<&S::m_bNotifyWhenRemoved>()),
        Item(2, 4243, K::Bool, "", Access<&S::m_bOrdersInBackground>()),
        Item(2, 4250, K::Bool, "", Access<&S::m_bBeepOnOrders>()),
        Item(2, 4254, K::Int, "%d Hz", Access<&S::m_nBeepOnOrdersFreq>()),
        // Trades
        Item(3, 4237, K::Bool, "", Access<&S::m_bCacheTrades>()),
        Item(3, 4247, K::Int, "", Access<&S::m_nLastTrades>()),
        Item(3, 4051, K::Bool, "", Access<&S::m_bMarkOwnTrades>()),
        Item(3, 4252, K::Bool, "", Access<&S::m_bBeepOnTrades>()),
        Item(3, 4255, K::Int, "%d Hz", Access<&S::m_nBeepOnTradesFreq>()),
        // All Trades
        Item(4, 4238, K::Bool, "", Access<&S::m_bCacheAllTrades>()),
        Item(4, 4248, K::Int, "", Access<&S::m_nLastAllTrades>()),
        // News
        Item(5, 4239, K::Bool, "", Access<&S::m_bCacheNews>()),
        Item(5, 4249, K::Int, "", Access<&S::m_nLastNews>()),
        // Filters
        Item(6, 4209, K::Text, "", Access<&S::m_strFilter1>()),
        Item(6, 4210, K::Text, "", Access<&S::m_strFilter2>()),
        Item(6, 5025, K::Text, "", Access<&S::m_strTicker>()),
        Item(6, 4214, K::Text, "", Access<&S::m_strPeriod>()),
        Item(6, 4111, K::DateTime, "", Access<&S::m_nStartTime>()),
        Item(6, 4211, K::DateTime, "", Access<&S::m_nEndTime>()),
        // History
        Item(7, 4217, K::Int, "%d days", Access<&S::m_nDepth>()),
        Item(7, 4218, K::Int, "%d days", Access<&S::m_nDailyDepth>()),
    };
    return table;
}

// The steps run in the order they stand here; the number in front is not used for sorting. The
// flag after the section marks settings whose change ends the session, such as server, ports,
// filters and history depth. Some rows, such as SavePassword, have no counterpart in the grid and
// act when copy and slot differ for another reason.
const std::vector<SlotApplyStep>& SlotApplySteps()
{
    static const std::vector<SlotApplyStep> table = {
        STEP(1, m_strCaption, "SlotCaption", Initialization, false, CaptionChanged),
        STEP(2, m_strServer, "RemoteServer", Initialization, true, nullptr),
        STEP(3, m_nRemotePort, "RemotePort", Initialization, true, nullptr),
        STEP(4, m_nBasePort, "BasePort", Initialization, true, nullptr),
        STEP(5, m_strLogin, "Login", Initialization, false, nullptr),
        STEP(6, m_bSavePassword, "SavePassword", Initialization, false, nullptr),
        STEP(7, m_bConnectAtStart, "ShowConnectBox", Initialization, false, nullptr),
        STEP(8, m_bAutoSession, "AutoSession", Initialization, false, nullptr),
        STEP(9, m_bSecureConnection, "SecureConnection", Initialization, true, nullptr),
        STEP(10, m_strPublicKeyName, "PublicKeyName", Initialization, true, nullptr),
        STEP(11, m_bSaveOnClose, "SaveOnClose", Initialization, false, nullptr),
        SlotApplyStep{12, "Start", SlotSection::Initialization, false, ClampStart, Differs<&S::m_nStartSection>,
                      Take<&S::m_nStartSection>, Write<&S::m_nStartSection>, nullptr},
        STEP(13, m_strOrderMarkets, "OrderMarkets", Filters, false, nullptr),
        STEP(14, m_strNegDealMarkets, "NegDealMarkets", Filters, false, nullptr),
        STEP(15, m_strCcpOrderBoards, "CcpOrderBoards", Filters, false, nullptr),
        STEP(16, m_strCcpNegDealBoards, "CcpNegDealBoards", Filters, false, nullptr),
        SlotApplyStep{17, "InitialMktLimit", SlotSection::Filters, false, nullptr, OrderKindDiffers, TakeOrderKind,
                      WriteOrderKind, nullptr},
        STEP(18, m_nInitialAmountType, "InitialAmountType", Filters, false, nullptr),
        STEP(19, m_nFixedAmount, "FixedAmount", Filters, false, nullptr),
        STEP(20, m_nInitialPriceType, "InitialPriceType", Filters, false, nullptr),
        STEP(21, m_bNotifyWhenAdded, "NotifyWhenAdded", Filters, false, nullptr),
        STEP(22, m_bNotifyWhenRemoved, "NotifyWhenRemoved", Filters, false, nullptr),
        STEP(23, m_strFilter1, "Filter1", Initialization, true, nullptr),
        STEP(24, m_strFilter2, "Filter2", Initialization, true, nullptr),
        STEP(25, m_strTicker, "Ticker", Initialization, true, nullptr),
        STEP(26, m_strPeriod, "Period", Initialization, true, nullptr),
        STEP(27, m_nStartTime, "StartTime", Initialization, true, nullptr),
        STEP(28, m_nEndTime, "EndTime", Initialization, true, nullptr),
        STEP(29, m_nDepth, "Depth", Initialization, true, nullptr),
        STEP(30, m_nDailyDepth, "DailyDepth", Initialization, true, nullptr),
        SlotApplyStep{31, "Period1", SlotSection::Timer, false, nullptr, PeriodsDiffer, TakePeriods, WritePeriods,
                      PeriodsChanged},
        STEP(32, m_nTimeZoneMode, "TimeZoneMode", Timer, false, nullptr),
        STEP(33, m_nTimeZoneOffset, "TimeZoneOffset", Timer, false, nullptr),
        STEP(34, m_bCurrentDateOnly, "CurrentDateOnly", Initialization, false, nullptr),
        STEP(35, m_nChartDataStartTime, "ChartDataStartTime", Initialization, false, nullptr),
        STEP(36, m_nMaxOrderbookSize, "MaxOrderbookSize", Initialization, false, nullptr),
        SlotApplyStep{37, nullptr, SlotSection::None, false, nullptr, Differs<&S::m_bWindowsShown>,
                      Take<&S::m_bWindowsShown>, nullptr, WindowsShownChanged},
        STEP(38, m_bCacheTrades, "CacheTrades", Initialization, false, CacheTradesChanged),
        STEP(39, m_bCacheAllTrades, "CacheAllTrades", Initialization, false, CacheAllTradesChanged),
        STEP(40, m_bCacheNews, "CacheNews", Initialization, false, CacheNewsChanged),
        STEP(41, m_nLastTrades, "LastTrades", Initialization, false, LastTradesChanged),
        STEP(42, m_nLastAllTrades, "LastAllTrades", Initialization, false, LastAllTradesChanged),
        STEP(43, m_nLastNews, "LastNews", Initialization, false, LastNewsChanged),
        STEP(44, m_bMarkOwnTrades, "MarkOwnTrades", Initialization, false, MarkOwnTradesChanged),
        STEP(45, m_bOrdersInBackground, "OrdersInBackground", Initialization, false, nullptr),
        STEP(46, m_bBeepOnOrders, "BeepOnOrders", Initialization, false, nullptr),
        STEP(47, m_bBeepOnTrades, "BeepOnTrades", Initialization, false, nullptr),
        STEP(48, m_nBeepOnOrdersFreq, "BeepOnOrdersFreq", Initialization, false, nullptr),
        STEP(49, m_nBeepOnTradesFreq, "BeepOnTradesFreq", Initialization, false, nullptr),
    };
    return table;
}

// Compares copy and slot step by step and moves over just what differs, so unchanged settings
// cause no profile writes and no effects. The copy may be corrected on the way.
int ApplySlotSettings(CRequestSocket& copy, CRequestSocket& slot, int slotCount)
{
    // Without a profile the settings still reach the slot and take effect; they are just not
    // saved.
    CProfile* profile = AppProfile();
    int closing = 0;
    for (const SlotApplyStep& step : SlotApplySteps()) {
        // Comes before the comparison, so that a corrected value is compared: with 10 slots and a
        // start of 9 in the slot, an edit to 15 becomes 9 and counts as no change.
        if (step.prepare)
            step.prepare(copy, slotCount);
        if (!step.differs(copy, slot))
            continue;
        // Taking over comes first because both the write and the effect read the new value from
        // the slot.
        step.take(copy, slot);
        if (step.write && profile)
            step.write(slot, *profile, SectionName(slot, step.section), step.key);
        if (step.effect)
            step.effect(slot);
        // Counted and not acted on here, so that several such changes close the session once.
        // Changing caption, server and port gives 2.
        if (step.closes)
            ++closing;
    }
    // The table settings among them reach a running worker too.
    slot.PublishTableSettings();
    // Above zero, the caller closes the session after it has copied the remaining settings, so the
    // slot is complete by then.
    return closing;
}
