#pragma once
// The client entry object (class SlotFace): the object an automation client
// creates first, one per client connection, numbered by its OpenID. Through
// it the client reaches every slot by its SlotID (the slot index): reads and
// sets the slot's settings and session values, opens, closes and connects
// slots, opens tables and receives their rows as events.
//
// The object keeps no copy of a slot's settings: every property reads or
// writes the slot's session. What it keeps is per client and per slot:
// whether the client opened the slot, which status fields it wants, and the
// tables it bound.
//
// Threads: clients call on the user-interface thread, where the session's
// notices are delivered too (those raised on a worker are queued there). The
// object's lock guards the table lists; no sink is ever called while it is
// held, so a handler may call back into the object at will.
#include "automation/ComTable.h"
#include "automation/SlotEvents.h"
#include "automation/SlotProperties.h"
#include "automation/TableCatalog.h"
#include "automation/Transactions.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CItem;
class CRequestSocket;
class CTableList;

class CSlotFace : public AutomationObject, public CSlotProperties {
public:
    CSlotFace();
    ~CSlotFace() override;

    HResult FinalConstruct() override;
    void FinalRelease() override;
    const char* ClassName() const override { return "SlotFace"; }

    int32_t OpenID() const { return m_nOpenID; }
    // Guards the object's table lists; re-entrant.
    QRecursiveMutex& Lock() { return m_cs; }

    // --- Connection point -----------------------------------------------------------
    CProxy_ISlotFaceEvents& Events() { return m_events; }
    HResult Advise(std::shared_ptr<ISlotFaceEvents> sink, uint32_t* pdwCookie);
    HResult Unadvise(uint32_t dwCookie);

    // --- Slot properties ------------------------------------------------------------------
    // The slot's settings and session values are CSlotProperties'; these are
    // the object's own, and the per-client status fields.
    HResult get_OpenID(int32_t* pVal);
    HResult get_MaxSlotID(int32_t* pVal);
    HResult get_AllFieldNames(int32_t SlotID, QString* pVal);
    HResult get_FieldNames(int32_t SlotID, QString* pVal);
    HResult put_FieldNames(int32_t SlotID, const QString& newVal);
    HResult get_UID(int32_t SlotID, int32_t* pVal);
    HResult get_TerminalVersion(QString* pVal);
    HResult get_AppVisible(int16_t* pVal);
    HResult put_AppVisible(int16_t newVal);
    // A new slot collection: one slot object per slot of the terminal.
    HResult get_slots(Variant* pVal);
    // A new table collection filled for the SlotID, whatever it is.
    HResult get_tables(int32_t SlotID, Variant* pVal);

    // --- Slot control ----------------------------------------------------------------------
    // pvarSlot: a new slot object bound to the slot, the caller's only reference.
    HResult GetSlot(int32_t SlotID, Variant* pvarSlot);
    HResult SetAppVisible(int16_t Visible, int32_t* pRetCode);
    HResult SetSlotVisible(int32_t SlotID, int16_t Visible, int32_t* pRetCode);
    HResult Open(int32_t SlotID, int32_t* pRetCode);
    HResult Close(int32_t SlotID, int32_t* pRetCode);
    HResult Disconnect(int32_t SlotID, QString* pResultMsg, int32_t* pRetCode);
    HResult CloseApp();
    HResult QuitApp();

    // --- Tables ------------------------------------------------------------------------------
    // Open methods give the new TableID, 0 on any failure.
    HResult OpenTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t ExtTableID, int16_t UseSfx,
                      int32_t* pTableID);
    HResult OpenTableEx(int32_t SlotID, const QString& Name, const QString& Params, int32_t ExtTableID, int32_t Flags,
                        const QString& Fields, int32_t* pTableID);
    HResult OpenTable2(int32_t SlotID, const QString& Name, const QString& Params, const QString& Fields,
                       int32_t ExtTableID, int32_t* pTableID);
    HResult OpenOrderbook(int32_t SlotID, const QString& SecBoard, const QString& SecCode, const QString& Fields,
                          int32_t ExtTableID, int32_t* pTableID);
    HResult CloseTable(int32_t SlotID, int32_t TableID, int32_t* pRetCode);
    HResult ActivateTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode);
    HResult DeactivateTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode);
    HResult get_TableCode(int32_t SlotID, int32_t TableID, int32_t* pVal);
    HResult get_TableName(int32_t SlotID, int32_t TableID, QString* pVal);
    HResult get_TableParams(int32_t SlotID, int32_t TableID, QString* pVal);
    HResult get_AllTableFieldNames(int32_t SlotID, int32_t TableID, QString* pVal);
    HResult get_TableFieldNames(int32_t SlotID, int32_t TableID, QString* pVal);
    HResult put_TableFieldNames(int32_t SlotID, int32_t TableID, const QString& newVal);
    HResult get_UseSfx(int32_t SlotID, int32_t TableID, int16_t* pVal);
    HResult put_UseSfx(int32_t SlotID, int32_t TableID, int16_t newVal);

    // --- Transactions --------------------------------------------------------------------
    // Checked here, sent from the transaction pool, finished on this thread
    // (Transactions.h). Prices are scaled by the security's decimals.
    SfeFuture AddOrder(int32_t SlotID, const QString& Account, const QString& BuySell, const QString& MktLimit,
                       const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                       const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                       int32_t Amount, const QString& BrokerRef, const QString& ExtRef);
    SfeFuture AddIcebergOrder(int32_t SlotID, const QString& Account, const QString& BuySell, const QString& MktLimit,
                              const QString& SplitFlag, const QString& ImmCancel, const QString& EnterType,
                              const QString& SecBoard, const QString& SecCode, const QString& IssueCode, double Price,
                              int32_t Amount, int32_t Hidden, const QString& BrokerRef, const QString& ExtRef);
    // A SlotID of no slot: hr S_FALSE and nothing else.
    SfeFuture DeleteOrder(int32_t SlotID, int64_t OrderNo);
    // orderNo1 and orderNo2 of the reply are the numbers handed back.
    SfeFuture MoveOrders(int32_t SlotID, int32_t Mode, int64_t OrderNo1, double Price1, int32_t Amount1,
                         const QString& ExtRef1, int64_t OrderNo2, double Price2, int32_t Amount2,
                         const QString& ExtRef2);
    // News cannot be changed from here, whatever the SlotID.
    HResult AddNews(int32_t SlotID, const QString& ContentType, const QString& Source, const QString& Subject,
                    const QString& Body, int32_t* pNewsNo, QString* pResultMsg, int32_t* pRetCode);
    HResult ChangeNews(int32_t SlotID, int32_t NewsNo, const QString& ContentType, const QString& Source,
                       const QString& Subject, const QString& Body, QString* pResultMsg, int32_t* pRetCode);
    HResult DeleteNews(int32_t SlotID, int32_t NewsNo, QString* pResultMsg, int32_t* pRetCode);

    // --- Notifications ---------------------------------------------------------------------
    // What the session's notices do to this object. The session's notifier
    // calls them on the user-interface thread, for the objects it addresses.
    void NotifyConnected(int32_t SlotID, bool success);
    void NotifyDisconnected(int32_t SlotID, bool success);
    // Format from the status-field list of the slot; nothing for an empty list.
    void NotifySlotFormat(int32_t SlotID);
    // Update with the slot's status values; nothing for an empty list.
    void NotifySlotUpdate(int32_t SlotID);
    void NotifySynchronized(int32_t SlotID);
    // TableFormat from the binding's fields; nothing without a binding or fields.
    void NotifyTableFormat(const CComTable* binding);
    // The row converted by the binding, as AddRow or UpdateRow; nothing
    // without a binding, or for a row that converts to nothing.
    void NotifyAddRow(const CComTable* binding, const CItem& row);
    void NotifyUpdateRow(const CComTable* binding, const CItem& row);
    void NotifyTableError(int32_t SlotID, int32_t TableID, int32_t code);
    // ReplBegin, AddRow for every row of the binding's replica that is not
    // removed or hidden, ReplEnd. It stops at once, without ReplEnd, when the
    // binding is closed meanwhile.
    void ReplicateTable(const std::shared_ptr<CComTable>& binding);

    // The session's table notices for this object; each reaches the open
    // bindings of the slot that match (slot, table code, parameters) while
    // the client has the slot opened.
    enum class RowEvent { Add, Update, Delete };
    void OnRow(int slot, int tableCode, const QString& params, const CItem& row, RowEvent kind);
    enum class TableEvent { Clear, ReplBegin, ReplEnd, Closed };
    void OnTable(int slot, int tableCode, const QString& params, TableEvent kind);
    // The replica's first data: attaches the matching bindings, and a pending
    // one gets TableOpened, TableFormat, ClearTable and the replication.
    void OnTableOpened(int slot, CTableList& replica);
    // The replica is about to be emptied without a notice per row: the
    // bindings open on it wait for its next announcement.
    void OnTableEmptied(int slot, const CTableList& replica);
    // The slot's session ended: its bindings are to be opened again.
    void OnSessionEnded(int slot);
    // Once the slot's next session is connected (earlier calls change
    // nothing), each binding of an ended session asks for its table again and
    // is announced as a table just opened; one whose table cannot be had any
    // more gets TableClosed instead, so that no client keeps a copy nothing
    // feeds.
    void OnSessionReady(int slot);

    // --- Per-client state the notifier reads ----------------------------------------
    bool IsSlotOpened(int32_t SlotID) const;
    // The status fields chosen for the slot (empty when none, or no such slot).
    std::vector<COMFIELD> SlotFields(int32_t SlotID) const;
    // The bindings of the slot, in the order they were opened.
    std::vector<std::shared_ptr<CComTable>> Bindings(int32_t SlotID) const;

private:
    struct PerSlot {
        QString fieldNames = QStringLiteral("*");
        std::vector<COMFIELD> fields;
        std::atomic<int32_t> opened{0};
        std::vector<std::shared_ptr<CComTable>> tables;  // guarded by m_cs
    };

    // The slot's per-client state, or null for an index outside the arrays.
    PerSlot* Slot(int32_t SlotID);
    const PerSlot* Slot(int32_t SlotID) const;
    bool HasSlot(int32_t SlotID) const;

    // The open bindings of the slot that match, taken under the lock.
    std::vector<std::shared_ptr<CComTable>> MatchingActive(int slot, int tableCode, const QString& params) const;
    // The binding is still in the slot's list and open (under the lock).
    bool IsLive(int slot, const CComTable* binding) const;
    // The first binding of the slot with that TableID; looked up without the lock.
    std::shared_ptr<CComTable> FindTable(int32_t SlotID, int32_t TableID) const;

    // The shared road of the four open methods, for a binding made by Init:
    // 1 when it waits for its table, 0 when the table was open, -1 when it
    // could not be opened (and was not kept).
    int32_t OpenBinding(const std::shared_ptr<CComTable>& binding, int32_t ExtTableID, int32_t flags);
    void ResolveSlotFields(int32_t SlotID);
    // PropertyChanged of the slot to this object's sinks.
    void Changed(int32_t SlotID, const char* name, const Variant& value) override;


    const int32_t m_nOpenID;
    mutable QRecursiveMutex m_cs;
    std::vector<PerSlot> m_slots;
    CProxy_ISlotFaceEvents m_events;
};
