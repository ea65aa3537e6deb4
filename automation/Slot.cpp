#include "automation/Slot.h"

#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "core/LogTrace.h"

CSlot::CSlot() : m_nOpenID(NextSlotOpenID())
{
    SlotList().Add(this);
}

CSlot::~CSlot() = default;

HResult CSlot::FinalConstruct()
{
    if (ComLogCreate())
        LogTrace("*: Slot::Create (OpenID=%d)", m_nOpenID);
    return S_OK;
}

void CSlot::FinalRelease()
{
    SlotList().Remove(this);
    if (ComLogCreate())
        LogTrace("%d: Slot::Release (OpenID=%d)", m_nSlotID, m_nOpenID);
}
