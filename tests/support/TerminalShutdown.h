#pragma once
// Suites that run a whole terminal against the local gateway end it as a
// user would: every slot disconnects, its worker is awaited, then the
// application exits (workers must be gone before the slots are freed).
#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "session/RequestSocket.h"
#include "tests/support/EventWait.h"

#include <functional>

using PumpUntilFn = bool (*)(const std::function<bool()>&, int);

inline void DisconnectAndExit(CVormlinkApp& app, PumpUntilFn pumpUntil)
{
    if (app.MainFrame())
        app.MainFrame()->DisconnectAll();
    pumpUntil([&app] {
        for (int i = 0; i < app.SlotCount(); ++i)
            if (app.GetSlot(i)->Worker())
                return false;
        return true;
    }, testwait::kHangMs);
    app.ExitInstance();
}
