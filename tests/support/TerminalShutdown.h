#pragma once
// Suites that run a whole terminal against the local gateway end it as a
// user would: every slot disconnects, its worker is awaited, then the
// application exits (workers must be gone before the slots are freed).
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "session/RequestSocket.h"
#include "tests/support/EventWait.h"

#include <functional>

using PumpUntilFn = bool (*)(const std::function<bool()>&, int);

inline void DisconnectAndExit(CVormlinkApp& app, PumpUntilFn pumpUntil)
{
    // A connect the start-up queued may only now start its worker: every
    // round disconnects what has come up since, until no worker is left.
    int waiting = -1;
    const bool ended = pumpUntil([&app, &waiting] {
        if (app.MainFrame())
            app.MainFrame()->DisconnectAll();
        for (int i = 0; i < app.SlotCount(); ++i)
            if (app.GetSlot(i)->Worker()) {
                waiting = i;
                return false;
            }
        return true;
    }, testwait::kHangMs);
    EXPECT_TRUE(ended) << "the worker of slot " << waiting << " did not end";
    app.ExitInstance();
}
