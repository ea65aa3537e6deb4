#pragma once
// The pacer of batches that a window runs on the user-interface thread: its
// pauses are event-loop waits, so Stop buttons, Esc and repaints are served
// while it waits, and between rows it dispatches the pending events.
#include "orders/TransactionSeams.h"

#include <functional>

class CWindowPacer : public IBatchPacer {
public:
    // `stopped` says whether the window asked the batch to end (its Stop
    // button, its session going away); may be empty.
    explicit CWindowPacer(std::function<bool()> stopped = {}) : m_stopped(std::move(stopped)) {}

    void Wait(int milliseconds) override;
    bool StopRequested() override;

private:
    std::function<bool()> m_stopped;
    bool m_bEscaped = false;
};
