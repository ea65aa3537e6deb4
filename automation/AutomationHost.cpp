/*
 * Holds the process-wide host pointer as an atomic, so a thread that reads it also sees what was
 * written before it was set.
 */
#include "automation/AutomationHost.h"

#include <atomic>

namespace {
std::atomic<IAutomationHost*> s_host{nullptr};
}

IAutomationHost* GetAutomationHost()
{
    return s_host.load(std::memory_order_acquire);
}

void SetAutomationHost(IAutomationHost* host)
{
    s_host.store(host, std::memory_order_release);
}

IAutomationSlot* AutomationSlotAt(int32_t index)
{
    IAutomationHost* host = GetAutomationHost();
    return host ? host->GetSlot(index) : nullptr;
}
