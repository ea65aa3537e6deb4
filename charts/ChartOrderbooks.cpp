// Order books on charts: the books a chart asks its slots for, and the
// tracking that keeps a page's price scale on the current graph's mid price.
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "core/ProtocolValues.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SlotMessages.h"
#include "session/SocketThread.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Security.h"

#include <climits>
#include <cmath>

namespace {

// The slot an active chart showing its pages asks for books and orders:
// one that is synchronized; null otherwise.
CRequestSocket* SlotToAsk(const CChart& chart, int slot)
{
    // Both tests come before the lookup, so an inactive chart, or one whose pane mode is not 0,
    // never reaches a slot, and the callers need only one null test.
    if (!chart.m_bActive || chart.m_nPaneMode != 0)
        return nullptr;
    CRequestSocket* s = GetSlot(slot);
    return s && s->GetState() == SS_READY ? s : nullptr;
}

// A page whose order book shows.
bool ShowsBook(const CChartPage& page)
{
    return page.IsVisible() && page.m_bActive && page.m_Orderbook.IsVisible();
}

} // namespace

// --- The chart asks its slots ----------------------------------------------------------

void CChart::RequestOrderbooks(int slot)
{
    CRequestSocket* s = SlotToAsk(*this, slot);
    if (!s)
        return;
    // The widths of the book's board and code in its parameter text.
    const CMicexMessage* table = s->m_brokerIface.FindTable(QStringLiteral("ORDERBOOK"));
    // Without an ORDERBOOK table in the slot's interface both fields stay null, and the loop below
    // then queues nothing, since a key cannot be cut without the two widths.
    const CMicexField* board = table ? table->GetInFields().FindById(FieldCode::SECBOARD) : nullptr;
    const CMicexField* code = table ? table->GetInFields().FindById(FieldCode::SECCODE) : nullptr;

    std::vector<std::unique_ptr<CParams>> requests;
    for (const auto& page : m_pages) {
        if (!ShowsBook(*page))
            continue;
        for (const auto& graph : page->m_graphs) {
            if (!graph->m_bActive || graph->m_nSlot != slot)
                continue;
            if (s->FindOrderbookTable(graph->m_strKey) || !board || !code)
                continue;
            const int w1 = board->m_nSize;
            const int w2 = code->m_nSize;
            // The key is the board code followed directly by the security code. Padding it to the
            // sum of both widths makes the two cuts full length: with widths 4 and 6, ABCDXYZ
            // becomes ten characters, cut into ABCD and XYZ with three spaces.
            const QString key = PadToWidth(graph->m_strKey, w1 + w2, QLatin1Char(' '));
            requests.push_back(std::make_unique<CParams>(key, key.left(w1), key.mid(w1, w2), kNoTableLimit));
        }
    }
    if (!requests.empty()) {
        // One hold for all: the worker takes whole requests only.
        std::lock_guard guard(s->m_pendingOrderbooksLock);
        for (auto& request : requests)
            s->m_pendingOrderbooks.push_back(std::move(request));
    }
    // The lock is already released here, so the woken worker need not wait for it. The event is
    // set even when no request was added.
    if (CSocketThread* worker = s->Worker())
        worker->Event(CSocketThread::kOrderbooksRequested).Set();
}

void CChart::PostOrderbookRefresh(int slot)
{
    CRequestSocket* s = SlotToAsk(*this, slot);
    if (!s)
        return;
    for (const auto& page : m_pages) {
        if (!ShowsBook(*page) || !page->m_Orderbook.m_bOwnOrders)
            continue;
        if (ISessionHost* host = GetSessionHost())
            PostSlotMessage(host->MessageTarget(), WM_SLOT_ACTIVATETABLE, s->m_nSlot, TableCode::ORDERS);
        // The message names a slot and a table, not a page, so one is enough however many pages
        // show a book with own orders.
        return;
    }
}

void CChart::RefreshOrderbookPages()
{
    for (const auto& page : m_pages)
        page->RefreshOrderbooks();
}

void CChartPage::RefreshOrderbooks()
{
    if (!m_Orderbook.IsVisible())
        return;
    for (const auto& graph : m_graphs)
        if (graph->m_bActive)
            if (CRequestSocket* s = GetSlot(graph->m_nSlot))
                s->RefreshChartOrderbooks();
}

// --- Tracking the mid price ------------------------------------------------------------

bool CChartPage::EvaluateOrderbook()
{
    // Returning here leaves the tracking state as the previous call set it. Past this point every
    // path writes all six fields, also when no mid is found.
    CGraph* graph = GetCurrentGraph();
    if (!graph)
        return false;
    double minimum = 0, maximum = 0;
    GetGraphRange(graph, minimum, maximum);
    double mid = 0, step = 0;
    bool valid = false;
    CRequestSocket* s = m_Orderbook.IsVisible() ? GetSlot(graph->m_nSlot) : nullptr;
    const CLSecurity* security = s ? s->FindSecurityByKey(graph->m_strKey, false) : nullptr;
    if (security && security->MINSTEP > 0) {
        // PRICE and MINSTEP are whole numbers scaled by the security's decimals: MINSTEP 5 with
        // DECIMALS 2 is a step of 0.05.
        const double scale = std::pow(10.0, security->DECIMALS);
        step = double(security->MINSTEP) / scale;
        if (CTableBase* book = s->FindOrderbookTable(graph->m_strKey)) {
            // The merge runs before the loop that reads OwnBalance, and the flag keeps later
            // evaluations of the same table from starting it again.
            if (!book->m_bOwnOrdersMerged) {
                book->m_bOwnOrdersMerged = 1;
                book->MergeOwnOrders();
            }
            // The two flags, not these starting values, tell whether a side has quotes, so a
            // one-sided book can still give a mid.
            int64_t bid = INT_MIN, ask = INT_MAX;
            bool bids = false, asks = false;
            for (const CItem* item : *book) {
                const auto* q = dynamic_cast<const CLQuotation*>(item);
                if (!q || (q->m_nState & kStateDeleted))
                    continue;
                if (q->QUANTITY > 0)
                    graph->m_nMaxBookQuantity = std::max(graph->m_nMaxBookQuantity, q->QUANTITY);
                // Own balance counts towards the maximum too. Nothing here lowers it, so it stays
                // when the book shrinks.
                graph->m_nMaxBookQuantity = std::max(graph->m_nMaxBookQuantity, q->OwnBalance);
                if (q->BUYSELL.startsWith(QLatin1Char('B'))) {
                    bid = std::max<int64_t>(bid, q->PRICE);
                    bids = true;
                } else {
                    ask = std::min<int64_t>(ask, q->PRICE);
                    asks = true;
                }
            }
            if (bids || asks) {
                // In price units twice over, so that a mid between two
                // prices stays whole: halves of a step round away from zero
                // without a binary fraction in the way.
                const int64_t twice = bids && asks ? bid + ask : 2 * (bids ? bid : ask);
                // With MINSTEP 5 and DECIMALS 2, bid 100 and ask 105 give 205 and so 20.5 steps,
                // rounded to 21, which is a mid of 1.05. Bid 100 alone gives 200, 20 steps and
                // 1.00.
                const double steps = double(twice) / (2.0 * double(security->MINSTEP));
                const double whole = steps >= 0 ? std::floor(steps + 0.5) : std::ceil(steps - 0.5);
                mid = whole * double(security->MINSTEP) / scale;
                valid = true;
            }
        }
    }
    m_Orderbook.m_dMidPrice = mid;
    m_Orderbook.m_bMidValid = valid ? 1 : 0;
    m_Orderbook.m_pTrackedGraph = graph;
    m_Orderbook.m_dRangeMin = minimum;
    m_Orderbook.m_dRangeMax = maximum;
    m_Orderbook.m_dPriceStep = step;
    return valid;
}

void CChartPage::TrackOrderbookMid(bool force)
{
    COrderbook& book = m_Orderbook;
    if (!force && !book.m_bRetainSpreadPosition)
        return;
    if (!book.IsVisible() || !book.m_bMidValid)
        return;
    CGraph* graph = GetCurrentGraph();
    if (!graph)
        return;
    // A negative radius would push the centre past the mid instead of stopping short of it. The
    // corrected value is kept in the tool.
    if (book.m_nDeadZoneRadius < 0)
        book.m_nDeadZoneRadius = 0;
    // Evaluated anew so that the mid, step and range used below belong to the present book and
    // margins.
    if (!EvaluateOrderbook())
        return;

    const double mid = book.m_dMidPrice;
    // In price units: radius 3 with step 0.5 is 1.5. With the centre at 100 and the mid at 104,
    // the centre moves by 2.5 to 102.5, which leaves the mid 1.5 above it.
    const double dead = book.m_nDeadZoneRadius * book.m_dPriceStep;
    double centre = graph->m_dTrackedMid;
    const double distance = mid - centre;
    // A one-time request: the centre jumps to the mid whatever the dead zone, and the next pass is
    // an ordinary one.
    if (graph->m_bRecentre) {
        centre = mid;
        graph->m_bRecentre = 0;
    } else if (std::abs(distance) > dead) {
        // Just far enough to bring the mid back to the edge of the dead zone.
        centre += distance > 0 ? std::abs(distance) - dead : -(std::abs(distance) - dead);
    }
    // Stored before the range test, so the centre is kept even when a flat range stops the margins
    // from moving.
    graph->m_dTrackedMid = centre;

    const double range = book.m_dRangeMax - book.m_dRangeMin;
    if (range == 0)
        return;
    const double position = (centre - book.m_dRangeMin) * 100 / range;
    const double top = GetYMax();
    const double bottom = GetYMin();
    // Margins 25 and 75 over data 100 to 200 show 125 to 175. A centre of 160 lies at 70 percent;
    // for a spread position of 50 the shift is 50 * 20 / 100 = 10, and margins 35 and 85 show 135
    // to 185 with 160 in the middle.
    const double shift = (top - bottom) * (position - book.m_dSpreadPosition) / 100;
    if (std::abs(shift) > 0.001) {
        SetYMin(bottom + shift);
        SetYMax(top + shift);
    }
}

void CChartPage::UpdateMidPriceOffset()
{
    const COrderbook& book = m_Orderbook;
    CGraph* graph = book.m_pTrackedGraph;
    if (!graph || !book.IsVisible() || !book.m_bMidValid || book.m_dPriceStep <= 0)
        return;
    // The graph last evaluated may have left the page since.
    const bool held = std::any_of(m_graphs.begin(), m_graphs.end(), [graph](const auto& g) { return g.get() == graph; });
    if (!held)
        return;
    // The shift is counted in price steps: a range of 10, spread position 75 and step 0.5 give 10
    // * 25 / 100 / 0.5 = 5. Position 50 gives 0.
    graph->m_dTopShift = (book.m_dRangeMax - book.m_dRangeMin) * (book.m_dSpreadPosition - 50) / 100 / book.m_dPriceStep;
}
