#include "automation/Slot.h"

#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "core/LogTrace.h"

CSlot::CSlot()
    : m_nOpenID(NextSlotOpenID())
    , m_strFieldNames(QStringLiteral("ID,Caption,Server,Login,State,TotalIn,TotalOut,RealIn,RealOut,Connects"))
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
    m_events.Connections().Clear();
    if (ComLogCreate())
        LogTrace("%d: Slot::Release (OpenID=%d)", SlotID(), m_nOpenID);
}

HResult CSlot::Advise(std::shared_ptr<ISlotEvents> sink, uint32_t* pdwCookie)
{
    const HResult hr = m_events.Connections().Advise(std::move(sink), pdwCookie);
    if (ComLogAdvise())
        LogTrace("*: Slot::Advise (OpenID=%d, Cookie=%08x)", m_nOpenID, pdwCookie ? *pdwCookie : 0u);
    return hr;
}

HResult CSlot::Unadvise(uint32_t dwCookie)
{
    const HResult hr = m_events.Connections().Unadvise(dwCookie);
    if (ComLogAdvise())
        LogTrace("%d: Slot::Unadvise (OpenID=%d, Cookie=%08x)", SlotID(), m_nOpenID, dwCookie);
    return hr;
}

void CSlot::SetFieldNames(const QString& text)
{
    m_strFieldNames = text;
    ResolveFields();
}

void CSlot::ResolveFields()
{
    m_fields.clear();
    ParseFieldList(SlotStatusFields(), m_strFieldNames, m_fields);
}
