#pragma once
// The slot object (class Slot): a client's handle on one slot, bound by its
// SlotID (0 until the client opens a slot) and numbered by an OpenID of its
// own sequence. This is its frame: numbering, the process list and the
// creation and release lines.
#include "platform/automation/AutomationObject.h"

#include <cstdint>

class CSlot : public AutomationObject {
public:
    CSlot();
    ~CSlot() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "Slot"; }

    int32_t OpenID() const { return m_nOpenID; }
    int32_t SlotID() const { return m_nSlotID; }
    void SetSlotID(int32_t slotId) { m_nSlotID = slotId; }

private:
    int32_t m_nSlotID = 0;
    const int32_t m_nOpenID;
};
