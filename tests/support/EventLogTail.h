#pragma once
// What a suite reads of the client log: how long it is now, and the texts
// logged since then, so a test checks only what its own step wrote.
#include "core/EventList.h"

#include <QMutexLocker>
#include <QStringList>

namespace testlog {

inline qsizetype EventCount()
{
    QMutexLocker lock(&EventListLock);
    return qsizetype(EventList.size());
}

inline QStringList EventsSince(qsizetype from)
{
    QMutexLocker lock(&EventListLock);
    QStringList out;
    for (size_t i = size_t(from); i < EventList.size(); ++i)
        out << EventList[i]->EVENT;
    return out;
}

} // namespace testlog
