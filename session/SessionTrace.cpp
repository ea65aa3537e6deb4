#include "session/SessionTrace.h"

#include "core/LogSettings.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"

namespace {
bool EventSwitch(const char* name)
{
    const CProfile* profile = AppProfile();
    return profile && profile->GetProfileInt(QStringLiteral("Events"), QString::fromLatin1(name), 0) != 0;
}
}

bool TraceTrans()
{
    return MainTrans() || MainAllEvents2();
}

bool TraceSend()
{
    return MainAllEvents2() || EventSwitch("MainSend");
}

bool TraceReceive()
{
    return MainAllEvents2() || EventSwitch("MainReceive");
}

void LogSlot(int slot, const QString& text)
{
    LogTrace(QStringLiteral("%1: %2").arg(slot).arg(text));
}
