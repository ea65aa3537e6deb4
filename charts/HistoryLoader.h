#pragma once
// A graph's history loader: a thread of its own that fetches the candles of
// past days, one day per LoadHistory call, into the graph's candle array.
// The thread and its graph share one state object, held by both; a loader
// the graph has let go of (told to stop and not ended within the stop wait)
// keeps running on its own state and never touches the graph again.
#include "app/AppSettings.h"
#include "platform/Event.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CGraph;

class CHistoryLoaderState {
public:
    // `marketNumber`: the graph's slot's market number when the loader
    // starts (0 without a slot), read on the user interface thread, which
    // writes it: the loader thread never reads the slot.
    explicit CHistoryLoaderState(CGraph* graph, int marketNumber = 0) : m_pGraph(graph), m_nMarketNumber(marketNumber) {}
    CHistoryLoaderState(const CHistoryLoaderState&) = delete;
    CHistoryLoaderState& operator=(const CHistoryLoaderState&) = delete;

    // Runs `use` on the graph under HistoryLock: false, without running it,
    // once the loader is told to stop.
    template <typename F>
    bool WithGraph(F&& use);
    // The graph's history-server text; the caller holds HistoryLock. Empty
    // once the loader is told to stop.
    QString GraphServerTextLocked() const;

    // Tells the loader to stop, for good: no pause clears it. Once it
    // returns the loader does not touch the graph any more. Wakes a pausing
    // loader and shuts its connection down, so a blocked receive returns at
    // once. Never called holding HistoryLock.
    void RequestStop();
    bool StopRequested() const { return m_bStop.load(); }
    // Written before the loader thread starts, never after.
    int MarketNumber() const { return m_nMarketNumber; }

    // The connection LoadHistory holds open. Recording fails once the
    // loader is told to stop (the caller then closes it); a connection is
    // released before it is closed, so the record never names a closed one.
    bool RecordSocket(int socket);
    void ReleaseSocket(int socket);
    int RecordedSocket() const;

    // Auto-reset: wakes a pausing loader.
    CEvent m_stopEvent{false, false};
    // Set, for good, as the loader thread ends.
    CEvent m_ended{true, false};

private:
    CGraph* m_pGraph;
    const int m_nMarketNumber;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_socketLock;
    int m_nLoaderSocket = -1;
};

// Runs on every loader thread after each day's load, before the day's
// candles go to the graph: suites hold a loader there. Empty: none.
void SetHistoryDayHook(std::function<void()> hook);

// The body of a loader thread: CGraph::LoadHistoryDays; a run that ended
// early leaves the graph's loaded depth 0. Then it marks the state ended.
void HistoryLoaderThreadProc(std::shared_ptr<CHistoryLoaderState> state);

// ---------------------------------------------------------------------------

template <typename F>
bool CHistoryLoaderState::WithGraph(F&& use)
{
    std::lock_guard guard(HistoryLock());
    if (m_bStop.load())
        return false;
    use(*m_pGraph);
    return true;
}
