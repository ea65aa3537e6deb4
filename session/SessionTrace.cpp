/*
 * Keeps three log switches in atomics, so threads can test them without reading the profile.
 * LoadSessionTraceSwitches reads the stored values and passes them to SetTraceSwitches, which
 * stores them for the tests.
 */
#include "session/SessionTrace.h"

#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"

#include <atomic>

namespace {
std::atomic<bool> g_send{false};
std::atomic<bool> g_receive{false};
std::atomic<bool> g_lock{false};

bool EventSwitch(const CProfile* profile, const char* name)
{
    return profile && profile->GetProfileInt(QStringLiteral("Events"), QString::fromLatin1(name), 0) != 0;
}
} // namespace

bool TraceTrans()
{
    return MainTrans() || MainAllEvents2();
}

bool TraceSend()
{
    // Relaxed order is enough: the flag protects no other data, and a thread that sees a change
    // late merely writes or misses a few lines.
    return MainAllEvents2() || g_send.load(std::memory_order_relaxed);
}

bool TraceReceive()
{
    return MainAllEvents2() || g_receive.load(std::memory_order_relaxed);
}

bool TraceLock()
{
    return MainAllEvents2() || g_lock.load(std::memory_order_relaxed);
}

void LoadSessionTraceSwitches()
{
    const CProfile* profile = AppProfile();
    SetTraceSwitches(EventSwitch(profile, "MainSend"), EventSwitch(profile, "MainReceive"),
                     EventSwitch(profile, "MainLock"));
}

void SetTraceSwitches(bool send, bool receive, bool lock)
{
    g_send = send;
    g_receive = receive;
    g_lock = lock;
}

void LogSlot(int slot, const QString& text)
{
    LogTrace(QStringLiteral("%1: %2").arg(slot).arg(text));
}
