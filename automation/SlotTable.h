#pragma once
// The table object (class SlotTable): one table a client opens through an
// object of its own, with the binding embedded. This is its frame: the
// process list and the creation and release lines.
#include "automation/ComTable.h"
#include "platform/automation/AutomationObject.h"

#include <QRecursiveMutex>

class CSlotTable : public AutomationObject {
public:
    CSlotTable();
    ~CSlotTable() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "SlotTable"; }

    CComTable& Binding() { return m_table; }
    const CComTable& Binding() const { return m_table; }
    // Guards the object's event connections.
    QRecursiveMutex& Lock() { return m_cs; }

private:
    CComTable m_table;  // TableID 0 until the table is opened; its lines show the last one (GeneratedID)
    QRecursiveMutex m_cs;
};
