#pragma once
// The table object (class SlotTable): one table a client opens through an
// object of its own, with the binding embedded and a sink list of its own.
// The client sets the options, opens the table, and then receives its
// announcement, format, rows and changes as events.
//
// The table collection (class SlotTables): one unopened table object per
// table of the automation catalogue, for a slot.
//
// Threads: clients call on the user-interface thread, where the session's
// notices are delivered too; the object's lock guards its sink list only. No
// lock is held while a sink runs, so a handler may close, reopen or release
// the object; a replication then stops after the row being sent.
#include "automation/ComTable.h"
#include "automation/SlotEvents.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QRecursiveMutex>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CItem;
class CTableList;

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

    // --- Connection point ---------------------------------------------------------
    CProxy_ISlotTableEvents& Events() { return m_events; }
    // The standard operations, each followed by its log line.
    HResult Advise(std::shared_ptr<ISlotTableEvents> sink, uint32_t* pdwCookie);
    HResult Unadvise(uint32_t dwCookie);

    // --- Properties -------------------------------------------------------------------
    // Gets answer E_POINTER for a null out-pointer. Text puts refuse a null
    // text (E_FAIL) and fire PropertyChanged only for a changed text; the
    // flag puts store 1 or 0 and always fire, with the value as given.
    HResult get_ID(int32_t* pVal);
    HResult get_Code(int32_t* pVal);
    HResult get_Name(QString* pVal);
    HResult get_Params(QString* pVal);
    HResult get_AllFieldNames(QString* pVal);
    HResult get_FieldNames(QString* pVal);
    HResult put_FieldNames(const QString& newVal);
    HResult get_UseSfx(int16_t* pVal);
    HResult put_UseSfx(int16_t newVal);
    HResult get_FreeReplication(int16_t* pVal);
    HResult put_FreeReplication(int16_t newVal);
    HResult get_Filter1(QString* pVal);
    HResult put_Filter1(const QString& newVal);
    HResult get_Filter2(QString* pVal);
    HResult put_Filter2(const QString& newVal);
    HResult get_Ticker(QString* pVal);
    HResult put_Ticker(const QString& newVal);
    HResult get_Period(QString* pVal);
    HResult put_Period(const QString& newVal);
    HResult get_StartTime(Variant* pVal);
    HResult put_StartTime(const Variant& newVal);
    HResult get_EndTime(Variant* pVal);
    HResult put_EndTime(const Variant& newVal);
    HResult get_Depth(int32_t* pVal);
    HResult put_Depth(int32_t newVal);
    HResult get_StartID(int64_t* pVal);
    HResult put_StartID(int64_t newVal);
    HResult get_EndID(int64_t* pVal);
    HResult put_EndID(int64_t newVal);

    // --- Methods --------------------------------------------------------------------------
    // The new TableID, or 0: none for a SlotID of no slot (no event), none
    // with an Error event for a table that cannot be served.
    HResult Open(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pOpenID);
    HResult OpenOrderbook(int32_t SlotID, const QString& SecBoard, const QString& SecCode, int32_t* pOpenID);
    // 0 when OpenID is this object's open table (Closed fires, the object is
    // unbound), 1 otherwise.
    HResult Close(int32_t OpenID, int32_t* pRetVal);
    HResult Activate(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode);
    HResult Deactivate(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode);

    // --- Notifications -----------------------------------------------------------------
    // What the session's notices do to this object (user-interface thread).
    void NotifyOpened(CTableList& replica);
    // Format from the field list; nothing for an empty list.
    void NotifyFormat();
    // Clear, when the object has a TableID.
    void NotifyClear();
    // ReplBegin, AddRow for every row of the replica that is not removed or
    // hidden, ReplEnd; stops without ReplEnd when the object is closed or
    // reopened meanwhile.
    void Replicate();
    void NotifyAddRow(const CItem& row);
    void NotifyUpdateRow(const CItem& row);
    void NotifyError(int32_t code);

    // The session's table notices: each reaches the object when its table is
    // open and is the slot's replica of that code and parameters.
    enum class RowEvent { Add, Update, Delete };
    void OnRow(int slot, int tableCode, const QString& params, const CItem& row, RowEvent kind);
    enum class TableEvent { Clear, ReplBegin, ReplEnd, Closed };
    void OnTable(int slot, int tableCode, const QString& params, TableEvent kind);
    // The replica's first data: a pending object of that table becomes active
    // and gets Opened, Format, Clear and the replication.
    void OnTableOpened(int slot, CTableList& replica);
    // A session of the slot starts: Clear for an object of that slot.
    void OnSessionStart(int slot);
    // The replica is about to be emptied without a notice per row: an open
    // object on it waits for its next announcement.
    void OnTableEmptied(int slot, const CTableList& replica);
    // The slot's session ended: an open object of that slot is to be opened again.
    void OnSessionEnded(int slot);
    // Once the slot's next session is connected (earlier calls change
    // nothing), such an object asks for its table again and gets it as a
    // table just opened, or Closed when it cannot.
    void OnSessionReady(int slot);

private:
    // Unbinds after a failed open or a close: no table, slot or TableID; the
    // options, flags, GeneratedID and the announcement state stay.
    void Unbind();
    // The open road of Open and OpenOrderbook for a binding made by Init.
    int32_t OpenBinding(CComTable binding, int32_t earlyCode);
    bool Receives(int slot, int tableCode, const QString& params) const;
    HResult PutText(QString CComTable::*member, const QString& newVal, const char* name);
    HResult PutFlag(int32_t CComTable::*member, int16_t newVal, const char* name);

    CComTable m_table;  // TableID 0 until the table is opened; its lines show the last one (GeneratedID)
    QRecursiveMutex m_cs;
    CProxy_ISlotTableEvents m_events;
};

class CSlotTables : public AutomationObject {
public:
    const char* ClassName() const override { return "SlotTables"; }

    HResult get_Count(int32_t* pVal);
    // Index 1 to Count: a copy of the item (its IDispatch); else E_INVALIDARG
    // with pVal an empty Unknown.
    HResult get_Item(int32_t Index, Variant* pVal);

    // One new, unopened table object per catalogue table, in catalogue order,
    // each bound to the slot with its name, code and fields.
    void Fill(int32_t slotIndex);
    int32_t SlotIndex() const { return m_nSlotIndex; }

private:
    int32_t m_nSlotIndex = 0;
    std::vector<Variant> m_items;
};
