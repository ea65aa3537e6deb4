/*
 * Keeps the logging switches in an array of atomics indexed by ComSwitch and moves them to and
 * from the profile by name. The ComLog functions combine a group's own switch with the wider ones,
 * so one non-zero value among them is enough. Until ReadComSwitches or SetComSwitch stores a
 * value, a switch reads 0 and counts as off.
 */
#include "automation/ComEventSwitches.h"

#include "platform/Profile.h"

#include <atomic>

namespace {

std::atomic<int> s_switches[kComSwitchCount] = {};

// Indexed by the enumerator's value, so the order must follow ComSwitch: FireAddRow is 6 and finds
// "ComFireAddRow".
const char* const kNames[kComSwitchCount] = {
    "ComAllEvents", "ComCommon", "ComCreate", "ComAdvise", "ComAllFires",
    "ComFirePing", "ComFireAddRow", "ComFireUpdateRow", "ComFireOther",
};

const QString kSection = QStringLiteral("Events");

bool On(ComSwitch which)
{
    return GetComSwitch(which) != 0;
}

} // namespace

int GetComSwitch(ComSwitch which)
{
    // Relaxed order is enough because no other data is published through a switch.
    return s_switches[int(which)].load(std::memory_order_relaxed);
}

void SetComSwitch(ComSwitch which, int value)
{
    s_switches[int(which)].store(value, std::memory_order_relaxed);
}

QString ComSwitchName(ComSwitch which)
{
    return QString::fromLatin1(kNames[int(which)]);
}

void ReadComSwitches(const CProfile& profile)
{
    for (int i = 0; i < kComSwitchCount; ++i)
        SetComSwitch(ComSwitch(i), profile.GetProfileInt(kSection, ComSwitchName(ComSwitch(i)), 0));
}

void WriteComSwitches(CProfile& profile)
{
    for (int i = 0; i < kComSwitchCount; ++i)
        profile.WriteProfileInt(kSection, ComSwitchName(ComSwitch(i)), GetComSwitch(ComSwitch(i)));
}

bool ComLogCommon() { return On(ComSwitch::AllEvents) || On(ComSwitch::Common); }
bool ComLogCreate() { return On(ComSwitch::AllEvents) || On(ComSwitch::Create); }
bool ComLogAdvise() { return On(ComSwitch::AllEvents) || On(ComSwitch::Advise); }
bool ComLogFireAddRow()
{
    return On(ComSwitch::AllEvents) || On(ComSwitch::AllFires) || On(ComSwitch::FireAddRow);
}
bool ComLogFireUpdateRow()
{
    return On(ComSwitch::AllEvents) || On(ComSwitch::AllFires) || On(ComSwitch::FireUpdateRow);
}
bool ComLogFireOther()
{
    return On(ComSwitch::AllEvents) || On(ComSwitch::AllFires) || On(ComSwitch::FireOther);
}
