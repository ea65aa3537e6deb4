#include "app/globals/EventList.h"

#include <sys/syscall.h>
#include <unistd.h>

int32_t CurrentThreadId32()
{
    return static_cast<int32_t>(::syscall(SYS_gettid));
}

CLEventEx::CLEventEx()
    : THREADID(CurrentThreadId32())
    , m_nThreadId(THREADID)
{
}

CLEventEx::~CLEventEx() = default;

std::vector<std::unique_ptr<CLEventEx>> EventList;
QRecursiveMutex EventListLock;
std::atomic<int32_t> EventSequence{0};
std::atomic<QObject*> EventViewerWindow{nullptr};
