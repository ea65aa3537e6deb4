#pragma once
// A plain pointer list with a critical section and a reader/writer lock; its
// users (the session's pending requests) lock it themselves.
#include "core/ReadWriteLock.h"

#include <QList>
#include <QRecursiveMutex>

class CPtrListEx : public QList<void*> {
public:
    CPtrListEx() = default;
    CPtrListEx(const CPtrListEx&) = delete;
    CPtrListEx& operator=(const CPtrListEx&) = delete;

    mutable QRecursiveMutex m_cs;
    CReadWriteLock m_lock;
};
