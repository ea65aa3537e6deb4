#pragma once
// The one application of a widget benchmark's process, offscreen unless the
// environment names another platform, on the heap the terminal sets up.
#include "controls/LoopGuard.h"
#include "platform/HeapSettings.h"

#include <QApplication>

namespace bench {

// `name` is the program name the application reports (a literal).
inline void EnsureApplication(const char* name)
{
    if (QApplication::instance())
        return;
    UseFixedHeapThresholds();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    new CGuardedApplication(argc, argv);
}

} // namespace bench
