/*
 * Stands in for the sessions and the host that live charts depend on, and checks the bars that
 * result. LiveSlots makes connected slots whose replicas the tests fill row by row; AddLiveGraph
 * puts a graph for one of their securities on a page. PassHost counts refresh passes and forwards
 * them to its chart, while PostedMessages installs itself as the session host and records the slot
 * messages sent to it. The functions at the end compare page, graph and candle data and describe
 * the first disagreement they find.
 */
#include "support/LiveDataTest.h"
#include "support/ChartTest.h"

#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/LiveData.h"
#include "core/ProtocolValues.h"
#include "session/SlotMessages.h"
#include "tables/rows/Order.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <cmath>

int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return LocalTimeOf(year, month, day, hour, minute, second);
}

LiveSlots::LiveSlots(int count)
{
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<CRequestSocket>();
        // The slot number equals the position in m_slots.
        s->m_nSlot = i;
        s->m_bConnected = 1;
        s->m_nState = SS_READY;
        // NewSession raises this count, so a slot's first session is 1 and the next is 2.
        s->m_nOpenCount = 1;
        s->m_bCurrentDateOnly = 0;
        // The slot has its first ALL_TRADES block.
        s->m_ALL_TRADES.m_bFirstBlock = 0;
        m_slots.push_back(std::move(s));
    }
}

LiveSlots::~LiveSlots() = default;

CLSecurity* LiveSlots::AddSecurity(int slot, const QString& board, const QString& code, int decimals, int minStep)
{
    return AddSecurityRow(Slot(slot), board, code, code, decimals, minStep);
}

namespace {

template <class Row>
Row* Append(CTableBase& replica, Row* row)
{
    // The id is taken before the row is added, so rows of an empty replica get 1, 2, 3. The
    // sequence number comes from the replica's own counter, which is raised first; the newest row
    // therefore carries the replica's current value.
    row->m_nId = int32_t(replica.GetCount() + 1);
    row->m_nRowSeq = ++replica.m_nRowSeq;
    replica.AddTail(row);
    return row;
}

} // namespace

CLBaseTrade* LiveSlots::AddTrade(int slot, CLSecurity* security, int64_t time, int32_t price, int64_t quantity)
{
    CTableBase& list = Slot(slot).m_ALL_TRADES;
    auto* row = new CLBaseTrade();
    // Trade numbers follow the row count, as the ids in Append do, so they start again at 1 once
    // the list has been emptied.
    row->TRADENO = list.GetCount() + 1;
    row->TRADETIME = time;
    row->SECBOARD = security->SECBOARD;
    row->SECCODE = security->SECCODE;
    row->PRICE = price;
    row->QUANTITY = quantity;
    row->SecurityRow = security;
    return Append(list, row);
}

CLTrade* LiveSlots::AddOwnTrade(int slot, CLSecurity* security, int64_t tradeNo, int64_t time, int32_t price,
                                int64_t quantity, bool sell)
{
    auto* row = new CLTrade();
    row->TRADENO = tradeNo;
    // The order number and broker reference derive from the trade number: trade 7 belongs to order
    // 70 and has the reference "ref7".
    row->ORDERNO = tradeNo * 10;
    row->TRADETIME = time;
    row->SECBOARD = security->SECBOARD;
    row->SECCODE = security->SECCODE;
    row->BUYSELL = sell ? QStringLiteral("S") : QStringLiteral("B");
    row->PRICE = price;
    row->QUANTITY = quantity;
    row->BROKERREF = QStringLiteral("ref%1").arg(tradeNo);
    row->SecurityRow = security;
    return Append(Slot(slot).m_TRADES, row);
}

CLBar* LiveSlots::AddBarRow(int slot, CLSecurity* security, int64_t time, double open, double high, double low,
                            double close, double volume, bool daily)
{
    CRequestSocket& s = Slot(slot);
    auto* row = new CLBar();
    // A bar row gets the security's code but no board here; the board can be reached through
    // SecurityRow.
    row->TICKER = security->SECCODE;
    row->TIME = time;
    row->OPEN = open;
    row->HIGH = high;
    row->LOW = low;
    row->CLOSE = close;
    row->VOLUME = volume;
    row->SecurityRow = security;
    return Append(daily ? s.m_HISTORY_DAILY : s.m_HISTORY, row);
}

CLOrder* LiveSlots::AddOrder(int slot, CLSecurity* security, int64_t number, int32_t price, int64_t quantity,
                             int64_t balance, bool sell)
{
    auto* row = new CLOrder();
    row->ORDERNO = number;
    // Each order's time is shifted by its number in seconds, so orders with different numbers have
    // different times and a higher number is later.
    row->ORDERTIME = LocalTime(2026, 3, 18, 10, 0) + number;
    row->STATUS = QStringLiteral("O");
    row->BUYSELL = sell ? QStringLiteral("S") : QStringLiteral("B");
    row->SECBOARD = security->SECBOARD;
    row->SECCODE = security->SECCODE;
    row->PRICE = price;
    row->QUANTITY = quantity;
    row->BALANCE = balance;
    row->SecurityRow = security;
    return Append(Slot(slot).m_ORDERS, row);
}

void LiveSlots::NewSession(int slot)
{
    CRequestSocket& s = Slot(slot);
    // The securities are left out on purpose of this list: rows a test already holds stay valid
    // and can be passed to AddTrade and the other functions after the new session starts.
    for (CTableBase* replica : {&s.m_ALL_TRADES, &s.m_TRADES, &s.m_ORDERS, &s.m_HISTORY, &s.m_HISTORY_DAILY})
        replica->RemoveAllRows();
    ++s.m_nOpenCount;
}

void PassHost::RefreshLiveData()
{
    // A pass counts even when no chart is attached, so tests can check that a refresh was asked
    // for without having one.
    ++m_nPasses;
    if (m_pChart)
        ::RefreshLiveData(*m_pChart);
}

PostedMessages::PostedMessages()
{
    // The destructor clears the host again, so one of these must outlive whatever may still call
    // the host.
    SetSessionHost(this);
}

PostedMessages::~PostedMessages()
{
    SetSessionHost(nullptr);
}

bool PostedMessages::event(QEvent* e)
{
    // From gives null for events that aren't slot messages; those go on to QObject, which still
    // has to handle its own.
    SlotMessageEvent* message = SlotMessageEvent::From(this, e);
    if (!message)
        return QObject::event(e);
    m_messages.push_back({message->Message(), message->Slot(), message->Value()});
    return true;
}

std::vector<SlotWindowInfo> PostedMessages::AllWindows() const
{
    if (!m_pChart)
        return {};
    SlotWindowInfo window;
    // The one window reported has id 1, and NotifyWindowChart accepts that id alone. Change both
    // together, or notices will no longer reach the chart.
    window.id = 1;
    window.view = SlotViewKind::RealTimeChart;
    return {window};
}

void PostedMessages::NotifyWindowChart(quintptr id, ChartNotice notice, int slot)
{
    if (!m_pChart || id != 1)
        return;
    if (notice == ChartNotice::PostOrderbookRefresh)
        m_pChart->PostOrderbookRefresh(slot);
    else if (notice == ChartNotice::RequestOrderbooks)
        m_pChart->RequestOrderbooks(slot);
}

std::vector<PostedMessages::Message> PostedMessages::Delivered()
{
    // Delivers what is queued for this object at once, without running an event loop or touching
    // other receivers' events. The list isn't emptied afterwards, so each call returns the earlier
    // messages too.
    QCoreApplication::sendPostedEvents(this);
    return m_messages;
}

CGraph* AddLiveGraph(CChartPage& page, int slot, const QString& key)
{
    // Ids start at 1: the first graph on an empty page gets 1, the second 2.
    auto graph = std::make_unique<CGraph>(int(page.m_graphs.size()) + 1);
    graph->m_pPage = &page;
    graph->m_nSlot = slot;
    graph->ResetDataForSecurity(key, page.m_nInterval, page.m_nPeriodIndex);
    page.m_graphs.push_back(std::move(graph));
    // The page owns the graph. The returned pointer survives later additions, since the vector
    // moves the unique_ptrs and not the graphs.
    return page.m_graphs.back().get();
}

::testing::AssertionResult AxisHolds(const CChartPage& page)
{
    // Start times must strictly increase, so two page bars with the same start fail as well. An
    // empty page passes.
    for (size_t i = 1; i < page.m_bars.size(); ++i)
        if (page.m_bars[i - 1].m_nStart >= page.m_bars[i].m_nStart)
            return ::testing::AssertionFailure() << "page bars " << i - 1 << " and " << i << " out of order";
    for (const auto& graph : page.m_graphs) {
        for (size_t i = 0; i < graph->m_bars.size(); ++i) {
            const CBar& bar = graph->m_bars[i];
            if (i > 0 && graph->m_bars[i - 1].m_nStart >= bar.m_nStart)
                return ::testing::AssertionFailure() << graph->m_strKey.toStdString() << " bars out of order at " << i;
            // The range is tested before the index is used. A graph bar must share its start with
            // the page bar it names, but a page bar that no graph bar refers to is accepted.
            if (bar.m_nPageBar < 0 || bar.m_nPageBar >= int64_t(page.m_bars.size())
                || page.m_bars[size_t(bar.m_nPageBar)].m_nStart != bar.m_nStart)
                return ::testing::AssertionFailure() << graph->m_strKey.toStdString() << " bar " << i
                                                     << " refers to page bar " << bar.m_nPageBar;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BarIs(const CBar& bar, double open, double high, double low, double close, double volume)
{
    const double actual[5] = {bar.m_dOpen, bar.m_dHigh, bar.m_dLow, bar.m_dClose, bar.m_dVolume};
    // Values are compared with a relative tolerance of 1e-9, and never less than 1e-9 absolute: a
    // wanted volume of 5000 allows a difference of 0.000005.
    const double wanted[5] = {open, high, low, close, volume};
    for (int i = 0; i < 5; ++i)
        if (std::abs(actual[i] - wanted[i]) > 1e-9 * std::max(1.0, std::abs(wanted[i])))
            return ::testing::AssertionFailure() << "bar (open, high, low, close, volume) is (" << actual[0] << ", "
                                                 << actual[1] << ", " << actual[2] << ", " << actual[3] << ", "
                                                 << actual[4] << "), not (" << open << ", " << high << ", " << low
                                                 << ", " << close << ", " << volume << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HistoryBarsAreTheCandles(const CGraph& graph, int64_t opening, size_t expected)
{
    std::map<int64_t, const CANDLE*> byTime;
    // If two candles share a time, the later one in the list is the one compared.
    for (const CANDLE& c : graph.m_candles)
        byTime[c.m_nTime] = &c;
    size_t count = 0;
    for (const CBar& b : graph.m_bars) {
        // Bars from the opening onwards are skipped; they are neither compared nor counted.
        if (b.m_nStart >= opening)
            continue;
        ++count;
        const auto found = byTime.find(b.m_nStart);
        if (found == byTime.end())
            return ::testing::AssertionFailure() << "a bar at " << b.m_nStart << " without a candle";
        const CANDLE& c = *found->second;
        // Equality is exact here, with no tolerance: a history bar has to carry its candle's very
        // values.
        if (b.m_dOpen != c.m_dOpen || b.m_dHigh != c.m_dHigh || b.m_dLow != c.m_dLow || b.m_dClose != c.m_dClose
            || b.m_dVolume != c.m_dVolume)
            return ::testing::AssertionFailure() << "the bar at " << b.m_nStart << " is not its candle (volume "
                                                 << b.m_dVolume << ", the candle's " << c.m_dVolume << ")";
    }
    // The loop goes from bars to candles, so a candle that got no bar shows up just through this
    // count.
    if (count != expected)
        return ::testing::AssertionFailure() << count << " history bars, not " << expected;
    return ::testing::AssertionSuccess();
}
