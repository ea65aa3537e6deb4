#include "automation/SlotFace.h"

#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "core/LogTrace.h"

CSlotFace::CSlotFace() : m_nOpenID(NextOpenID())
{
    SlotFaceList().Add(this);
}

CSlotFace::~CSlotFace() = default;

HResult CSlotFace::FinalConstruct()
{
    if (ComLogCreate())
        LogTrace("*: SlotFace::Create (OpenID=%d)", m_nOpenID);
    return S_OK;
}

void CSlotFace::FinalRelease()
{
    SlotFaceList().Remove(this);
    if (ComLogCreate())
        LogTrace("*: SlotFace::Release (OpenID=%d)", m_nOpenID);
}
