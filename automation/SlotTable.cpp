#include "automation/SlotTable.h"

#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "core/LogTrace.h"

CSlotTable::CSlotTable()
{
    SlotTableList().Add(this);
}

CSlotTable::~CSlotTable() = default;

HResult CSlotTable::FinalConstruct()
{
    if (ComLogCreate())
        LogTrace("*: SlotTable::Create (TableID=%d)", m_table.m_nGeneratedID);
    return S_OK;
}

void CSlotTable::FinalRelease()
{
    SlotTableList().Remove(this);
    if (ComLogCreate())
        LogTrace("*: SlotTable::Release (TableID=%d)", m_table.m_nGeneratedID);
}
