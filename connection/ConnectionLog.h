#pragma once
// Log lines of the updater, the upgrade download and the web requests are
// written only while the Events switch "MainAllEvents2" or "MainTrans" is on.
#include "core/LogSettings.h"
#include "core/LogTrace.h"

template <typename... Args>
void UpdateLog(const char* format, const Args&... args)
{
    if (MainAllEvents2() || MainTrans())
        LogTrace(format, args...);
}
