/*
 * Fetches past days of candles for a graph on a background thread, newest day first, and appends
 * each day to the graph. Starting a run creates a state object shared by graph and thread; the
 * thread reaches the graph only through that object, so a stop can cut it off even while a request
 * is still blocked. The stop flag, the two events and the recorded socket carry the stop across.
 * Start, stop and the loading query change the graph's loader pointers without a lock, so they
 * belong on one thread.
 */
#include "charts/HistoryLoader.h"

#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "core/Cp1251.h"
#include "core/LogTrace.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <sys/socket.h>

#include <ctime>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Empty days in a row that a run skipping them accepts.
constexpr int kEmptyDayBudget = 30;

std::mutex g_hookLock;
std::function<void()> g_dayHook;

// Copies the hook under the lock and calls the copy after releasing it, so a hook that calls
// SetHistoryDayHook does not deadlock.
void RunDayHook()
{
    std::function<void()> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_dayHook;
    }
    if (hook)
        hook();
}

// Market numbers of the slots (what the login's server name gives).
enum : int { kMarketMicex = 1, kMarketSpbexFutures = 4, kMarketSpbexOptions = 5 };

} // namespace

void SetHistoryDayHook(std::function<void()> hook)
{
    std::lock_guard guard(g_hookLock);
    g_dayHook = std::move(hook);
}

// Takes no lock itself: the caller must hold HistoryLock, or the graph could go away between the
// flag check and the read.
QString CHistoryLoaderState::GraphServerTextLocked() const
{
    return m_bStop.load() ? QString() : m_pGraph->m_strHistoryServer;
}

// The flag must come first, since the other steps rely on a woken loader finding it set. The
// shutdown ends a receive that is blocked on the socket but leaves the descriptor open for its
// owner to close.
void CHistoryLoaderState::RequestStop()
{
    m_bStop = true;
    // A loader inside the graph finishes there first; any later look finds
    // the stop.
    { std::lock_guard guard(HistoryLock()); }
    m_stopEvent.Set();
    std::lock_guard guard(m_socketLock);
    if (m_nLoaderSocket >= 0)
        ::shutdown(m_nLoaderSocket, SHUT_RDWR);
}

// False means the stop came first and the caller must give up the connection. As RequestStop sets
// the flag before taking this lock, either the flag is seen here or the socket is seen there.
bool CHistoryLoaderState::RecordSocket(int socket)
{
    std::lock_guard guard(m_socketLock);
    if (m_bStop.load())
        return false;
    m_nLoaderSocket = socket;
    return true;
}

// Clears the record only if it still names this socket. A closed descriptor's number can be
// reused, so a record left behind could make a stop shut down an unrelated connection.
void CHistoryLoaderState::ReleaseSocket(int socket)
{
    std::lock_guard guard(m_socketLock);
    if (m_nLoaderSocket == socket)
        m_nLoaderSocket = -1;
}

int CHistoryLoaderState::RecordedSocket() const
{
    std::lock_guard guard(m_socketLock);
    return m_nLoaderSocket;
}

// Holds its own reference to the state, which therefore outlives the graph's reference after a
// detach. The ended event is set last, so a join that follows it hardly waits.
void HistoryLoaderThreadProc(std::shared_ptr<CHistoryLoaderState> state)
{
    const bool loaded = CGraph::LoadHistoryDays(*state);
    if (!loaded)
        state->WithGraph([](CGraph& graph) { graph.m_nLoadedDepth = 0; });
    state->m_ended.Set();
}

void CGraph::StartHistoryLoader()
{
    if (m_pLoader)
        StopHistoryLoader();
    // The slot's market number as the user interface thread has it now: the
    // loader thread does not read the slot.
    const CRequestSocket* slot = GetSlot(m_nSlot);
    m_pLoader = std::make_shared<CHistoryLoaderState>(this, slot ? slot->MarketNumber() : 0);
    m_pLoaderThread = std::make_unique<std::thread>(HistoryLoaderThreadProc, m_pLoader);
}

void CGraph::StopHistoryLoader()
{
    if (m_pLoader) {
        m_pLoader->RequestStop();
        if (m_pLoaderThread) {
            const int wait = GetHistoryTimings().stopWaitMs;
            if (m_pLoader->m_ended.Wait(wait)) {
                m_pLoaderThread->join();
            } else {
                // The thread is not killed: it keeps its own state, ends by
                // itself and never reaches this graph again.
                m_pLoaderThread->detach();
                LogTrace("History loader of graph %d did not end within %d ms of its stop and ends by itself", m_nId,
                         wait);
            }
        }
        m_pLoaderThread.reset();
        m_pLoader.reset();
    }
    // Runs after the loader is joined or cut off, so no late day lands behind the clear. It also
    // drops candles of a finished run when no loader is left.
    m_candles.clear();
}

// Also joins and frees a thread that has ended, keeping its candles.
bool CGraph::IsHistoryLoading()
{
    if (!m_pLoaderThread)
        return false;
    if (!m_pLoader->m_ended.IsSet())
        return true;
    m_pLoaderThread->join();
    m_pLoaderThread.reset();
    m_pLoader.reset();
    return false;
}

// True when the whole pause passed, false when a stop cut it short. A stop after the second check
// sets the event after the reset, so the wait still wakes.
bool CGraph::PauseHistoryLoader(CHistoryLoaderState& loader, int milliseconds)
{
    if (loader.StopRequested())
        return false;
    loader.m_stopEvent.Reset();
    // A stop between the look above and the reset has set the flag first.
    if (loader.StopRequested())
        return false;
    return !loader.m_stopEvent.Wait(milliseconds);
}

bool CGraph::LoadHistoryDays(CHistoryLoaderState& loader)
{
    QByteArray market, board, ticker;
    int32_t depth = 0;
    uint8_t skip = 0;
    QString key;
    int64_t reference = 0;
    bool coded = false;
    const bool reached = loader.WithGraph([&](CGraph& graph) {
        graph.m_nDaysLoaded = 0;
        const QString& k = graph.m_strKey;
        const qsizetype colon = k.indexOf(QLatin1Char(':'));
        QString b, t;
        // "ABC:XYZ" gives board "ABC " and ticker "XYZ"; without a colon, "ABCDXYZ" gives "ABCD"
        // and "XYZ". The padding is trimmed before the request.
        if (!k.isEmpty() && colon >= 0) {
            b = k.left(colon).leftJustified(4, QLatin1Char(' '), true);
            t = k.mid(colon + 1);
        } else {
            b = k.left(4);
            t = k.mid(4);
        }
        const QString marketText = graph.m_strHistoryMarket.trimmed();
        if (!marketText.isEmpty()) {
            market = WideToCp1251(marketText);
        } else {
            switch (loader.MarketNumber()) {
            case kMarketMicex:
                market = b == QLatin1String("SPBX") ? "FOREIGN" : "MICEX";
                break;
            case kMarketSpbexFutures:
                market = "FORTSF";
                break;
            case kMarketSpbexOptions:
                market = "FORTSO";
                break;
            default:
                return;
            }
        }
        board = WideToCp1251(b.trimmed());
        ticker = WideToCp1251(t.trimmed());
        // Taken once, so a run that passes midnight still counts its days back from the same date.
        reference = int64_t(std::time(nullptr));
        graph.m_candles.clear();
        depth = graph.m_nActiveDepth;
        skip = graph.m_bActiveSkip;
        key = graph.m_strKey;
        coded = true;
    });
    if (!reached || !coded)
        return false;
    if (depth <= 0)
        return true;

    const int pause = GetHistoryTimings().pauseMs;
    // Starts at yesterday; the current day is not requested.
    int64_t offset = 1;
    for (int32_t slot = 0; slot < depth; ++slot) {
        std::vector<CANDLE> day;
        int budget = kEmptyDayBudget;
        int32_t result = 0;
        for (;;) {
            bool current = false;
            // Checked before every request, retries included: a changed depth, skip setting or key
            // ends the run, so candles of the old choice are not added.
            if (!loader.WithGraph([&](const CGraph& graph) {
                    current = graph.m_nActiveDepth != 0 && graph.m_nActiveDepth == depth
                              && graph.m_bActiveSkip == skip && graph.m_strKey == key;
                }) || !current)
                return false;

            day.clear();
            result = LoadHistory(market, board, ticker, 1, reference - offset * kSecondsPerDay, day, &loader);
            if (result == kHistoryClosed) {
                // The server went away: the same day again after the pause.
                if (!PauseHistoryLoader(loader, pause))
                    return false;
                continue;
            }
            if (result < 0) {
                PauseHistoryLoader(loader, pause);
                return false;
            }
            // Without skipping, an empty day uses up a slot. From a Monday with depth 3 and empty
            // weekends, skipping loads Friday, Thursday and Wednesday; otherwise only Friday
            // brings candles.
            if (result > 0 || !skip)
                break;
            // An empty day does not count while empty days are skipped.
            ++offset;
            // The budget restarts for each slot: the 29th empty day in a row leaves 1 and goes on,
            // the 30th leaves 0 and ends the run.
            if (--budget > 0)
                continue;
            PauseHistoryLoader(loader, pause);
            loader.WithGraph([](CGraph& graph) { graph.m_nLoadedDepth = 0; });
            return false;
        }

        RunDayHook();
        // The day counter and the candles change in one step under the graph's lock; a day fetched
        // while a stop arrived is dropped.
        if (!loader.WithGraph([&](CGraph& graph) {
                if (result > 0)
                    ++graph.m_nDaysLoaded;
                graph.m_candles.insert(graph.m_candles.end(), day.begin(), day.end());
            }))
            return false;
        ++offset;
    }
    return true;
}
