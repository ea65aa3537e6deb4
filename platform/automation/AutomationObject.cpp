/*
 * Counts references atomically and destroys the object when the last one goes; a separate static
 * counter follows construction and destruction.
 */
#include "platform/automation/AutomationObject.h"

#include <cassert>

namespace {
std::atomic<int64_t> s_liveObjects{0};
}

AutomationObject::AutomationObject() noexcept
{
    s_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

AutomationObject::~AutomationObject()
{
    s_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t AutomationObject::AddRef() noexcept
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool AutomationObject::TryAddRef() noexcept
{
    uint32_t n = m_refs.load(std::memory_order_acquire);
    while (n != 0) {
        // A failed exchange reloads n, so a count that has meanwhile dropped to 0 ends the loop
        // and is not raised again.
        if (m_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

uint32_t AutomationObject::Release() noexcept
{
    // The release half publishes this thread's writes; the acquire half lets the last releaser see
    // them all before FinalRelease and the delete.
    const uint32_t before = m_refs.fetch_sub(1, std::memory_order_acq_rel);
    assert(before != 0 && "Release without a reference");
    if (before == 0) {
        // A release nobody owed: keep the object rather than wrap the count.
        m_refs.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (before != 1)
        return before - 1;
    FinalRelease();
    delete this;
    return 0;
}

int64_t AutomationObject::LiveCount() noexcept
{
    return s_liveObjects.load(std::memory_order_relaxed);
}
