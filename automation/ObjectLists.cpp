/*
 * Keeps the one instance of each list as a function-local static, built thread-safely on first
 * use, beside three independent atomic counters.
 */
#include "automation/ObjectLists.h"

#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"

namespace {
std::atomic<int32_t> s_lastOpenID{0};
std::atomic<int32_t> s_lastSlotOpenID{0};
std::atomic<int32_t> s_lastTableID{0};
}

AutomationList<CSlotFace>& SlotFaceList()
{
    static AutomationList<CSlotFace> list;
    return list;
}

AutomationList<CSlot>& SlotList()
{
    static AutomationList<CSlot> list;
    return list;
}

AutomationList<CSlotTable>& SlotTableList()
{
    static AutomationList<CSlotTable> list;
    return list;
}

int32_t NextOpenID()
{
    // fetch_add returns the value before the addition, so the first caller gets 0 + 1 = 1.
    return s_lastOpenID.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t NextSlotOpenID()
{
    return s_lastSlotOpenID.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t NextTableID()
{
    return s_lastTableID.fetch_add(1, std::memory_order_relaxed) + 1;
}
