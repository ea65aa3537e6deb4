#include "charts/LiveData.h"

#include "app/AppSettings.h"
#include "app/VormlinkApp.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphScale.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexCodes.h"
#include "platform/SystemTime.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "tablemodel/ValueFormat.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <mutex>
#include <utility>

namespace {

// Decimals of a graph that have not been looked up yet.
constexpr int32_t kUnsetDecimals = INT32_MIN;
// The latency pseudo-securities and the largest delay they show, in ms.
const QString kTerminalLatency = QStringLiteral("$TRMDIFF");
const QString kServerLatency = QStringLiteral("$SVRDIFF");
constexpr int64_t kLatencyLimitMs = 2000;
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;   // 100 ns units since 1601

bool LocalFields(int64_t time, std::tm& out)
{
    const std::time_t t = std::time_t(time);
    return localtime_r(&t, &out) != nullptr;
}

// The local calendar time of the fields, the system deciding on daylight
// saving; false when it cannot be represented.
bool LocalSeconds(std::tm fields, int64_t& out)
{
    fields.tm_isdst = -1;
    // -1 is also the second before 1970 UTC: only a conversion that failed
    // leaves the day of the week unset.
    fields.tm_wday = -1;
    const std::time_t t = std::mktime(&fields);
    if (t == std::time_t(-1) && fields.tm_wday == -1)
        return false;
    out = int64_t(t);
    return true;
}

int64_t MsOfDay(const std::tm& fields)
{
    return ((int64_t(fields.tm_hour) * 60 + fields.tm_min) * 60 + fields.tm_sec) * 1000;
}

double Pow10(int decimals)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    return decimals >= 0 && decimals < int(std::size(table)) ? table[decimals] : std::pow(10.0, decimals);
}

double ClampLatency(int64_t ms)
{
    return double(std::clamp(ms, -kLatencyLimitMs, kLatencyLimitMs));
}

// The terminal clock's time of day less the trade's, both local.
double TerminalLatency(const CLBaseTrade& row)
{
    const int64_t nowMs = (GetSystemFileTime() - kFileTimeOf1970) / 10000;
    std::tm now{};
    std::tm trade{};
    if (!LocalFields(nowMs / 1000, now) || !LocalFields(row.TRADETIME, trade))
        return 0;
    return ClampLatency(MsOfDay(now) + nowMs % 1000 - (MsOfDay(trade) + row.MICROSECONDS / 1000));
}

// The server's stamp of the trade, as a local time of day, less the trade's.
double ServerLatency(const CLBaseTrade& row)
{
    const TIMEPARTS server = FileTimeToLocalParts(row.SYSTIME());
    int64_t hour = -1, minute = -1, second = -1;
    if (server != TIMEPARTS{}) {
        // The local wall-clock reading taken as UTC: its parts by plain division.
        const int64_t ofDay = ((server.seconds % 86400) + 86400) % 86400;
        hour = ofDay / 3600;
        minute = ofDay / 60 % 60;
        second = ofDay % 60;
    }
    const int64_t serverMs = ((hour * 60 + minute) * 60 + second) * 1000 + server.remainder / 10 / 1000;
    std::tm trade{};
    if (!LocalFields(row.TRADETIME, trade))
        return 0;
    return ClampLatency(serverMs - (MsOfDay(trade) + row.MICROSECONDS / 1000));
}

// The bar of period start `start` among `bars` (sorted by start), looked for
// from the newest back, or a new one made in its place: data mostly come in
// time order, so the newest bar is the one found.
size_t PlaceBar(std::vector<CBar>& bars, int64_t start, bool& inserted)
{
    size_t i = bars.size();
    while (i > 0 && bars[i - 1].m_nStart > start)
        --i;
    if (i > 0 && bars[i - 1].m_nStart == start) {
        inserted = false;
        return i - 1;
    }
    CBar bar;
    bar.m_nStart = start;
    bars.insert(bars.begin() + std::ptrdiff_t(i), bar);
    inserted = true;
    return i;
}

// A graph whose decimals are unset takes them, and its price step, from the
// slot's securities.
void FillDecimals(CGraph& graph, int slot)
{
    if (graph.m_nDecimals != kUnsetDecimals)
        return;
    const CRequestSocket* s = GetSlot(slot);
    const CLSecurity* security = s ? s->FindSecurityByKey(graph.m_strKey, false) : nullptr;
    if (!security)
        return;
    graph.m_nDecimals = security->DECIMALS;
    graph.m_dPriceStep = double(security->MINSTEP) / Pow10(security->DECIMALS);
}

// The application's "HistoryServer" as it stands.
QString ApplicationHistoryServer()
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    if (!app)
        return QString();
    std::lock_guard guard(HistoryLock());
    return app->m_settings.historyServer;
}

COrder MakeOrderMark(const CLOrder& row)
{
    COrder mark;
    if (row.SecurityRow) {
        mark.m_strKey = row.SecurityRow->GetKey();
    } else {
        const QString key = row.SECBOARD + row.SECCODE;
        mark.m_strKey = key.left(TrimmedLength(key));
    }
    mark.m_nTime = row.ORDERTIME;
    mark.m_nOrderNo = row.ORDERNO;
    mark.m_bSell = row.BUYSELL == QLatin1String("S") ? 1 : 0;
    mark.m_nDecimals = row.SecurityRow ? row.SecurityRow->DECIMALS : 0;
    mark.m_dPrice = double(row.PRICE) / Pow10(mark.m_nDecimals);
    mark.m_nQuantity = row.QUANTITY;
    mark.m_nBalance = row.BALANCE;
    mark.m_strText = row.BROKERREF;
    mark.m_strStatus = row.STATUS;
    return mark;
}

CTrade MakeTradeMark(const CLTrade& row)
{
    CTrade mark;
    mark.m_strKey = row.SecurityRow->GetKey();
    mark.m_nTime = row.TRADETIME;
    mark.m_nRef1 = row.TRADENO;
    mark.m_nRef2 = row.ORDERNO;
    mark.m_bSell = row.BUYSELL == QLatin1String("S") ? 1 : 0;
    mark.m_nDecimals = row.SecurityRow->DECIMALS;
    mark.m_dPrice = double(row.PRICE) / Pow10(mark.m_nDecimals);
    mark.m_nQuantity = row.QUANTITY;
    mark.m_strText = row.BROKERREF;
    return mark;
}

void Widen(uint8_t& valid, double& minimum, double& maximum, double value)
{
    if (!valid) {
        minimum = maximum = value;
        valid = 1;
        return;
    }
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

} // namespace

bool BarPeriodStart(int64_t time, int periodIndex, int interval, int64_t& start)
{
    if (periodIndex < 7 || periodIndex > 10) {
        const int64_t length = interval > 0 ? interval : 60;
        const int64_t rest = ((time % length) + length) % length;
        start = time - rest;
        return true;
    }
    std::tm fields{};
    if (!LocalFields(time, fields) || fields.tm_year < 0)
        return false;
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    switch (periodIndex) {
    case 8:
        fields.tm_mday -= (fields.tm_wday + 6) % 7;   // back to Monday
        break;
    case 9:
        fields.tm_mday = 1;
        break;
    case 10:
        fields.tm_mday = 1;
        fields.tm_mon = 0;
        break;
    default:
        break;
    }
    return LocalSeconds(fields, start);
}

int64_t ReplicaChangeStamp(const CObListEx& replica)
{
    return replica.m_nRowSeq + replica.m_nFieldSeq + replica.m_nClearCount;
}

// --- Graph bars --------------------------------------------------------------------------

void CGraph::AddTick(const std::vector<CBar>* pageBars, int64_t pageIndex, int64_t time, double price, double quantity)
{
    int64_t start = 0;
    if (!BarPeriodStart(time, m_nPeriodIndex, m_nInterval, start))
        return;
    CGraphScale* scale = GetScaleRange();
    bool inserted = false;
    const size_t placed = PlaceBar(m_bars, start, inserted);
    NoteBarChanged(placed, inserted);
    CBar& bar = m_bars[placed];
    if (inserted) {
        bar.m_nFirstTime = bar.m_nLastTime = time;
        bar.m_dOpen = bar.m_dClose = bar.m_dHigh = bar.m_dLow = price;
        bar.m_dVolume = quantity;
        bar.m_nCount = 1;
    } else {
        if (time < bar.m_nFirstTime) {
            bar.m_dOpen = price;
            bar.m_nFirstTime = time;
        }
        if (time >= bar.m_nLastTime) {
            bar.m_dClose = price;
            bar.m_nLastTime = time;
        }
        bar.m_dHigh = std::max(bar.m_dHigh, price);
        bar.m_dLow = std::min(bar.m_dLow, price);
        bar.m_nCount += 1;
        bar.m_dVolume += quantity;
    }
    bar.m_nPageBar = pageBars && pageIndex >= 0 && pageIndex < int64_t(pageBars->size()) ? pageIndex : -1;
    m_nFirstBarTime = m_bars.front().m_nStart;
    if (scale)
        scale->AddTick(price, quantity);
}

void CGraph::AddBarRow(const std::vector<CBar>* pageBars, int64_t pageIndex, const CLBar& row)
{
    int64_t start = 0;
    if (!BarPeriodStart(row.TIME, m_nPeriodIndex, m_nInterval, start))
        return;
    CGraphScale* scale = GetScaleRange();
    bool inserted = false;
    const size_t placed = PlaceBar(m_bars, start, inserted);
    NoteBarChanged(placed, inserted);
    CBar& bar = m_bars[placed];
    if (inserted) {
        bar.m_nFirstTime = bar.m_nLastTime = row.TIME;
        bar.m_dOpen = row.OPEN;
        bar.m_dHigh = row.HIGH;
        bar.m_dLow = row.LOW;
        bar.m_dClose = row.CLOSE;
        bar.m_dVolume = row.VOLUME;
    } else {
        // As a tick merges: shorter bars build a longer one.
        if (row.TIME < bar.m_nFirstTime) {
            bar.m_dOpen = row.OPEN;
            bar.m_nFirstTime = row.TIME;
        }
        if (row.TIME >= bar.m_nLastTime) {
            bar.m_dClose = row.CLOSE;
            bar.m_nLastTime = row.TIME;
        }
        bar.m_dHigh = std::max(bar.m_dHigh, row.HIGH);
        bar.m_dLow = std::min(bar.m_dLow, row.LOW);
        bar.m_dVolume += row.VOLUME;
    }
    bar.m_nPageBar = pageBars && pageIndex >= 0 && pageIndex < int64_t(pageBars->size()) ? pageIndex : -1;
    m_nFirstBarTime = m_bars.front().m_nStart;
    if (scale)
        scale->AddBarRow(row.LOW, row.HIGH, row.VOLUME);
}

void CGraph::NoteBarChanged(size_t index, bool inserted)
{
    m_nBarsChangedFrom = std::min(m_nBarsChangedFrom, index);
    if (inserted)
        ++m_nBarsNoted;
}

void CGraph::IndicatorsUpdated()
{
    ++m_nIndicatorPass;
    m_nBarsNoted = m_bars.size();
    m_nBarsChangedFrom = m_bars.size();
}

void CGraph::ShiftBarReferences(int64_t index)
{
    // References rise with the bars: the walk from the newest ends at the
    // first one before the inserted bar.
    for (size_t i = m_bars.size(); i-- > 0;) {
        int64_t& reference = m_bars[i].m_nPageBar;
        if (reference < index)
            break;
        ++reference;
    }
}

COrder* CGraph::FindOrderMark(int64_t orderNumber)
{
    const auto it = m_orderIndex.constFind(orderNumber);
    return it == m_orderIndex.cend() ? nullptr : &m_orders[size_t(it.value())];
}

void CGraph::AddOrderMark(const COrder& mark)
{
    m_orderIndex.insert(mark.m_nOrderNo, qsizetype(m_orders.size()));
    m_orders.push_back(mark);
}

int CGraph::RemoveStaleOrderMarks()
{
    const auto stale = std::remove_if(m_orders.begin(), m_orders.end(), [](const COrder& o) { return o.m_bStale != 0; });
    const int removed = int(m_orders.end() - stale);
    if (removed == 0)
        return 0;
    m_orders.erase(stale, m_orders.end());
    m_orderIndex.clear();
    for (size_t i = 0; i < m_orders.size(); ++i)
        m_orderIndex.insert(m_orders[i].m_nOrderNo, qsizetype(i));
    return removed;
}

// --- Page bars ---------------------------------------------------------------------------

bool CChartPage::FindOrInsertBar(int64_t time, int64_t* index)
{
    int64_t start = 0;
    if (!BarPeriodStart(time, m_nPeriodIndex, m_nInterval, start)) {
        *index = -1;
        return false;
    }
    bool inserted = false;
    const size_t i = PlaceBar(m_bars, start, inserted);
    CBar& bar = m_bars[i];
    if (inserted) {
        bar.m_nFirstTime = bar.m_nLastTime = time;
    } else {
        if (time < bar.m_nFirstTime)
            bar.m_nFirstTime = time;
        if (time >= bar.m_nLastTime)
            bar.m_nLastTime = time;
    }
    m_nFirstBarTime = m_bars.front().m_nStart;
    *index = int64_t(i);
    return inserted && i + 1 < m_bars.size();
}

void CChartPage::ShiftBarReferences(int64_t index)
{
    // Every graph, active or not: a bar keeps the page bar of its period.
    for (const auto& graph : m_graphs)
        graph->ShiftBarReferences(index);
}

int CChartPage::AddTick(int slot, const CLBaseTrade* row, double price, double quantity)
{
    if (!row || !row->SecurityRow || row->TRADETIME < m_nStartTime)
        return 0;
    QString key;
    int fed = 0;
    for (const auto& item : m_graphs) {
        CGraph& graph = *item;
        if (!graph.m_bActive || graph.m_nSlot != slot)
            continue;
        double value = price;
        if (graph.m_strKey == kTerminalLatency) {
            value = TerminalLatency(*row);
        } else if (graph.m_strKey == kServerLatency) {
            value = ServerLatency(*row);
        } else {
            if (key.isNull())
                key = row->SecurityRow->GetKey();
            if (graph.m_strKey != key)
                continue;
            FillDecimals(graph, slot);
        }
        int64_t index = -1;
        const bool before = FindOrInsertBar(row->TRADETIME, &index);
        if (index < 0)
            continue;
        // The graphs' references move before the new bar gets its own.
        if (before)
            ShiftBarReferences(index);
        graph.AddTick(&m_bars, index, row->TRADETIME, value, quantity);
        ++fed;
    }
    return fed;
}

int CChartPage::AddBarRow(int slot, const QString& key, const CLBar& row)
{
    if (row.TIME < m_nStartTime)
        return 0;
    int fed = 0;
    for (const auto& graph : m_graphs)
        if (graph->m_bActive && graph->m_strKey == key)
            fed += FeedBarRow(*graph, slot, row);
    return fed;
}

int CChartPage::FeedBarRow(CGraph& graph, int slot, const CLBar& row)
{
    int64_t index = -1;
    const bool before = FindOrInsertBar(row.TIME, &index);
    if (index < 0)
        return 0;
    if (before)
        ShiftBarReferences(index);
    FillDecimals(graph, slot);
    graph.AddBarRow(&m_bars, index, row);
    return 1;
}

int CChartPage::AddGraphBarRow(CGraph* graph, const CLBar& row)
{
    if (!graph || !graph->m_bActive || row.TIME < m_nStartTime)
        return 0;
    return FeedBarRow(*graph, graph->m_nSlot, row);
}

void CChartPage::AddHistoryBars(CGraph* graph)
{
    // The candles are this graph's own: another graph of the security loads
    // its own, and merging a candle into it too would count it twice.
    if (!graph)
        return;
    for (const CANDLE& candle : graph->m_candles) {
        CLBar row;
        row.TIME = candle.m_nTime;
        row.OPEN = candle.m_dOpen * graph->m_dHistoryPriceScaling;
        row.HIGH = candle.m_dHigh * graph->m_dHistoryPriceScaling;
        row.LOW = candle.m_dLow * graph->m_dHistoryPriceScaling;
        row.CLOSE = candle.m_dClose * graph->m_dHistoryPriceScaling;
        row.VOLUME = candle.m_dVolume * graph->m_dHistoryVolumeScaling;
        AddGraphBarRow(graph, row);
    }
    if (!graph->m_candles.empty())
        graph->m_bHistoryInBars = 1;
}

int CChartPage::AddOwnTrade(int slot, const CTrade& mark)
{
    if (mark.m_nTime < m_nStartTime)
        return 0;
    int took = 0;
    for (const auto& graph : m_graphs) {
        if (!graph->m_bActive || graph->m_nSlot != slot || graph->m_strKey != mark.m_strKey)
            continue;
        CGraphScale* scale = graph->GetScaleRange();
        Widen(scale->m_bTradeRange, scale->m_dTradeMin, scale->m_dTradeMax, mark.m_dPrice);
        graph->m_trades.push_back(mark);
        ++took;
    }
    return took;
}

int CChartPage::SyncOwnOrders()
{
    // The graphs of connected slots whose marks are older than the slot's
    // ORDERS replica, by slot, with that replica's stamp.
    struct SlotWork {
        CRequestSocket* session = nullptr;
        int64_t stamp = 0;
        std::vector<CGraph*> graphs;
    };
    std::vector<SlotWork> work;
    for (const auto& graph : m_graphs) {
        if (!graph->m_bActive)
            continue;
        CRequestSocket* s = GetSlot(graph->m_nSlot);
        if (!s || !s->IsConnected())
            continue;
        const int64_t stamp = ReplicaChangeStamp(s->m_ORDERS);
        if (graph->m_nOrderStamp >= stamp)
            continue;
        // Every mark waits for the replica to confirm it.
        graph->GetScaleRange()->m_bOrderRange = 0;
        for (COrder& mark : graph->m_orders)
            mark.m_bStale = 1;
        auto it = std::find_if(work.begin(), work.end(), [s](const SlotWork& w) { return w.session == s; });
        if (it == work.end())
            it = work.insert(work.end(), SlotWork{s, stamp, {}});
        it->graphs.push_back(graph.get());
    }

    int count = 0;
    for (SlotWork& w : work) {
        QHash<QString, std::vector<CGraph*>> byKey;
        for (CGraph* graph : w.graphs)
            byKey[graph->m_strKey].push_back(graph);
        for (CItem* item : w.session->m_ORDERS) {
            const auto* row = dynamic_cast<const CLOrder*>(item);
            // A row the gateway deleted is an order gone.
            if (!row || !row->SecurityRow || (row->m_nState & kStateDeleted))
                continue;
            const auto graphs = byKey.constFind(row->SecurityRow->GetKey());
            if (graphs == byKey.cend())
                continue;
            const COrder mark = MakeOrderMark(*row);
            for (CGraph* graph : *graphs) {
                CGraphScale* scale = graph->GetScaleRange();
                Widen(scale->m_bOrderRange, scale->m_dOrderMin, scale->m_dOrderMax, mark.m_dPrice);
                if (COrder* known = graph->FindOrderMark(mark.m_nOrderNo)) {
                    known->m_nTime = mark.m_nTime;
                    known->m_dPrice = mark.m_dPrice;
                    known->m_nQuantity = mark.m_nQuantity;
                    known->m_nBalance = mark.m_nBalance;
                    // A withdrawn or filled order shows as such.
                    known->m_strStatus = mark.m_strStatus;
                    known->m_bStale = 0;
                } else {
                    graph->AddOrderMark(mark);
                }
                ++count;
            }
        }
        for (CGraph* graph : w.graphs)
            graph->m_nOrderStamp = w.stamp;
    }

    for (const auto& graph : m_graphs)
        if (graph->m_bActive)
            graph->RemoveStaleOrderMarks();
    return count;
}

bool CChartPage::UpdateGraphHistory(CGraph* graph)
{
    if (!graph)
        return false;
    int depth = graph->m_nHistoryDepth;
    uint8_t skip = graph->m_bSkipEmptySessions;
    if (depth == -1) {
        depth = m_nHistoryDepth;
        skip = m_bSkipEmptySessions;
    }
    const QString server = ApplicationHistoryServer();
    bool load = false;
    bool discarded = false;
    {
        // The loader reads these under the lock.
        std::lock_guard guard(HistoryLock());
        graph->m_nActiveDepth = depth;
        graph->m_bActiveSkip = skip;
        if (depth == 0)
            return false;
        if (server != graph->m_strServerInUse) {
            discarded = graph->m_bHistoryApplied != 0;
            graph->m_strServerInUse = server;
            graph->m_nDaysLoaded = 0;
            graph->m_nLoadedDepth = 0;
            graph->m_bHistoryApplied = 0;
        }
        if (graph->m_bHistoryApplied)
            return false;
        if (graph->m_nLoadedDepth != depth || graph->m_bLoadedSkip != skip || graph->m_strHistoryKey != graph->m_strKey) {
            graph->m_nLoadedDepth = depth;
            graph->m_bLoadedSkip = skip;
            graph->m_strHistoryKey = graph->m_strKey;
            load = true;
        }
    }
    if (load) {
        graph->StopHistoryLoader();
        graph->StartHistoryLoader();
        // Candles of an earlier load (the old server's, or those the graph's
        // editor cleared) are merged into the graph's bars: the page starts
        // over without them, or the new history would be merged on top and
        // count every volume twice.
        if (discarded || graph->m_bHistoryInBars)
            ResetData();
        return false;
    }
    // The candles are the loader's until its thread has ended.
    if (graph->IsHistoryLoading())
        return false;
    AddHistoryBars(graph);
    graph->m_bHistoryApplied = 1;
    return true;
}

int CChartPage::UpdateHistory()
{
    int applied = 0;
    for (const auto& graph : m_graphs)
        if (graph->m_bActive && UpdateGraphHistory(graph.get()))
            ++applied;
    return applied;
}

// --- The data pass -----------------------------------------------------------------------

namespace {

// Where a page goes on in a replica: after the row it read last, from the
// first row when it read none.
qsizetype Resume(const CObListEx& list, ListPosition stamp)
{
    return stamp == 0 ? 0 : list.FindAfter(stamp);
}

// Whether a replica was emptied after the page read from it.
bool ClearedSince(const CObListEx& list, ListPosition stamp, int64_t clearCount)
{
    return stamp != 0 && clearCount != list.m_nClearCount;
}

// The rows a page takes from a slot: what the slot's trading day and the
// trade types let through.
struct RowFilter {
    bool currentDateOnly = false;
    int64_t dayStart = 0;   // today by the server's clock, as [start, end)
    int64_t dayEnd = 0;
    int64_t offset = 0;

    explicit RowFilter(const CRequestSocket& s)
    {
        offset = s.m_nServerTimeOffset;
        currentDateOnly = s.m_bCurrentDateOnly != 0;
        if (!currentDateOnly)
            return;
        std::tm day{};
        // The session keeps the offset as server minus local, and trade
        // times come on the server's clock: today is the server's today.
        if (!LocalFields(CurrentUnixTime() + offset, day))
            return;
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        std::tm next = day;
        ++next.tm_mday;
        if (!LocalSeconds(day, dayStart) || !LocalSeconds(next, dayEnd))
            dayStart = dayEnd = 0;
    }
    bool Takes(const CLBaseTrade& row) const
    {
        if (currentDateOnly) {
            const int64_t t = row.TRADETIME;
            if (t < dayStart || t >= dayEnd)
                return false;
        }
        const uint8_t type = row.TRADETYPE;
        return (type == 0 || type == 'T' || type == 't') && row.SecurityRow;
    }
};

// The rows of a replica after the page's place in it, each once: the place
// moves onto every row visited, whether the page takes it or not.
template <class Row, class Take>
int ReadNewRows(const CObListEx& list, ListPosition& place, int64_t& clearCount, Take take)
{
    int taken = 0;
    for (qsizetype pos = Resume(list, place); pos < list.GetCount(); ++pos) {
        const CItem* item = list.GetAt(pos);
        place = item->m_pos;
        clearCount = list.m_nClearCount;
        if (const auto* row = dynamic_cast<const Row*>(item))
            taken += take(*row);
    }
    return taken;
}

int ReadAllTrades(CChartPage& page, int slot, CRequestSocket& s, CChartSlot& c, const RowFilter& filter)
{
    return ReadNewRows<CLBaseTrade>(s.m_ALL_TRADES, c.m_posTrades, c.m_nTradesClear, [&](const CLBaseTrade& row) {
        if (!filter.Takes(row))
            return 0;
        return page.AddTick(slot, &row, double(row.PRICE) / Pow10(row.SecurityRow->DECIMALS), double(row.QUANTITY));
    });
}

CTableBase& BarReplica(CRequestSocket& s, const CChartPage& page)
{
    return page.m_nPeriodIndex >= 7 ? s.m_HISTORY_DAILY : s.m_HISTORY;
}

int ReadBars(CChartPage& page, int slot, CRequestSocket& s, CChartSlot& c)
{
    return ReadNewRows<CLBar>(BarReplica(s, page), c.m_posBars, c.m_nBarsClear, [&](const CLBar& row) {
        return row.SecurityRow ? page.AddBarRow(slot, row.SecurityRow->GetKey(), row) : 0;
    });
}

int ReadOwnTrades(CChartPage& page, int slot, CRequestSocket& s, CChartSlot& c, const RowFilter& filter)
{
    return ReadNewRows<CLTrade>(s.m_TRADES, c.m_posOwnTrades, c.m_nOwnTradesClear, [&](const CLTrade& row) {
        return filter.Takes(row) ? page.AddOwnTrade(slot, MakeTradeMark(row)) : 0;
    });
}

// Whether an active page of the chart shows an active graph of the slot.
bool ShowsSlot(const CChart& chart, int slot)
{
    for (const auto& page : chart.m_pages)
        if (page->m_bActive)
            for (const auto& graph : page->m_graphs)
                if (graph->m_bActive && graph->m_nSlot == slot)
                    return true;
    return false;
}

// A page that took data: indicators, the order book's place, a repaint.
void PageChanged(CChart& chart, CChartPage& page, LiveDataPass& pass)
{
    page.m_bDataChanged = 1;
    ++page.m_nDataCounter;
    page.RecalculateIndicators();
    page.TrackOrderbookMid(false);
    page.UpdateMidPriceOffset();
    chart.m_nInvalidatedPage = page.m_nId - 1;
    ++page.m_nRepaintCounter;
    chart.update(page.m_rcPage.Pixels());
    ++pass.pagesRepainted;
}

} // namespace

LiveDataPass RefreshLiveData(CChart& chart)
{
    LiveDataPass pass;
    if (!chart.m_bActive || chart.m_nPaneMode != 0 || chart.m_strName == QLatin1String("CROSSRATES"))
        return pass;
    // The pages as they are now; what each took is this pass's own count.
    std::vector<CChartPage*> pages;
    for (const auto& page : chart.m_pages)
        pages.push_back(page.get());

    for (CChartPage* page : pages) {
        if (!page->m_bActive || !page->m_bEnableHistory)
            continue;
        const int loaded = page->LoadMetaStockGraphs() + page->UpdateHistory();
        if (loaded > 0)
            PageChanged(chart, *page, pass);
    }

    const ISlotArray* array = GetSlotArray();
    const int slotCount = array ? array->SlotCount() : 0;
    std::vector<CRequestSocket*> connected(size_t(std::max(slotCount, 0)), nullptr);
    for (int i = 0; i < slotCount; ++i) {
        CRequestSocket* s = array->GetSlot(i);
        if (s && s->IsConnected())
            connected[size_t(i)] = s;
    }

    // A page that a slot's new session, or a replica emptied under it, has
    // left behind starts over once, whatever the number of such slots: the
    // reset has the host's pass, run inside this one, read the rows again;
    // what it leaves to read is read below.
    std::vector<int> resets(pages.size(), 0);
    for (size_t p = 0; p < pages.size(); ++p) {
        CChartPage& page = *pages[p];
        if (!page.m_bActive)
            continue;
        bool behind = false;
        for (int i = 0; i < slotCount && size_t(i) < page.m_chartSlots.size(); ++i) {
            CRequestSocket* s = connected[size_t(i)];
            if (!s)
                continue;
            CChartSlot& c = page.m_chartSlots[size_t(i)];
            if (c.m_nSession != s->m_nOpenCount || ClearedSince(s->m_ALL_TRADES, c.m_posTrades, c.m_nTradesClear)
                || ClearedSince(s->m_TRADES, c.m_posOwnTrades, c.m_nOwnTradesClear)
                || ClearedSince(BarReplica(*s, page), c.m_posBars, c.m_nBarsClear)) {
                c.m_nSession = s->m_nOpenCount;
                behind = true;
            }
        }
        if (behind) {
            page.ResetData();
            page.m_bResetMark = 1;
            resets[p] = 1;
        }
    }

    for (int i = 0; i < slotCount; ++i) {
        CRequestSocket* s = connected[size_t(i)];
        if (!s)
            continue;
        if (s->m_ALL_TRADES.m_bFirstBlock && ShowsSlot(chart, i))
            if (ISessionHost* host = GetSessionHost())
                PostSlotMessage(host->MessageTarget(), WM_SLOT_ACTIVATETABLE, s->m_nSlot, TableCode::ALL_TRADES);
        const RowFilter filter(*s);
        for (size_t p = 0; p < pages.size(); ++p) {
            CChartPage& page = *pages[p];
            if (!page.m_bActive || size_t(i) >= page.m_chartSlots.size())
                continue;
            CChartSlot& c = page.m_chartSlots[size_t(i)];
            int taken = std::exchange(resets[p], 0);
            taken += ReadAllTrades(page, i, *s, c, filter);
            if (page.m_bEnableHistory)
                taken += ReadBars(page, i, *s, c);
            taken += ReadOwnTrades(page, i, *s, c, filter);
            if (page.SyncOwnOrders() > 0 && page.m_bShowOrders)
                ++taken;
            if (taken > 0) {
                PageChanged(chart, page, pass);
                pass.liveRepaint = true;
            }
        }
    }
    return pass;
}
