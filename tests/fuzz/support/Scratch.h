#pragma once
// What several targets set up once: a scratch folder of their own, removed
// when the run ends, and the local time zone their time checks assume.
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

namespace fuzz {

inline QTemporaryDir& ScratchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// A fixed offset three hours east of UTC: no summer time to make a written
// local time ambiguous, and local times of 1 January 1970 that lie before
// the epoch.
inline void PinTimeZoneEastOfUtc()
{
    setenv("TZ", "MSK-3", 1);
    tzset();
}

} // namespace fuzz
