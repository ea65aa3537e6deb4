#pragma once
// The binding of one table an automation client opened: which slot, which
// exchange table with which parameters, which fields in which order, under
// which TableID the client knows it, and which replica of the slot's session
// feeds it. A client entry object keeps one per opened table, a slot object
// makes one briefly to activate or close a table, a table object embeds one.
//
// The binding owns no thread and no window: it checks whether the table can
// be served, asks the main window to open what is not open yet, resolves the
// client's field list against the catalogue and finds its replica. The
// session's table-opened notice attaches waiting bindings to their replica.
//
// Every operation runs on the user-interface thread (the replicas' owner).
#include "automation/AutomationSlot.h"
#include "automation/TableCatalog.h"
#include "platform/automation/AutomationObject.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CItem;
class CTableList;
struct FieldRule;

// TF flags of an opened table.
enum TF : int32_t {
    USE_SFX = 1,           // rows go out as record objects, not as arrays of values
    FREE_REPLICATION = 2,  // window messages are dispatched between the rows of a full replication
};

class CComTable {
public:
    // An empty binding for embedding: FieldNames "*", everything else empty or 0.
    CComTable() = default;

    // A binding for a slot: looks the session up through the automation host
    // (none for an index with no slot), keeps the texts with Name and Params
    // trimmed and upper-cased, and takes TableCode from the table-name
    // dictionary (0 for a name it does not hold). The rest as when empty.
    void Init(int slotIndex, const QString& name, const QString& params, const QString& fieldNames);

    // Whether the table can be served now: SFE_OK, or the first failing
    // check's code: 2 no session, 3 not connected, 9 no such security (order
    // books), 10 a table the session does not keep, 11 not opened yet.
    int32_t Open(const QString& name, const QString& params);
    // Asks the main window to open the table (returns at once; the worker
    // opens it in its next round) or, for ORDERBOOK, to open the security's
    // order book (done when this returns): 0, 2, 9, 10, or 12 already open.
    int32_t Activate(const QString& name, const QString& params);
    // Asks the session to close the slot's window that shows the table: 0, 2,
    // 9 or 10. The binding itself is left as it is.
    int32_t Close(const QString& name, const QString& params);

    // Fills Fields from FieldNames and the catalogue entry of Name, each copy
    // with the server's type of the field from the replica's description.
    // Changes nothing when there is no session, no replica or no entry.
    void ResolveFields();
    // Replica = the session's replica of TableCode and Params (null when none).
    void BindReplica();

    // The session's replica of this slot matches: TableID not 0, same slot
    // and TableCode, and Params empty or equal (case-sensitively) to the
    // replica's parameter text.
    bool MatchesReplica(int slotIndex, const CTableList& replica) const;
    // Attachment of a client entry object's binding: Replica is set; a
    // pending binding becomes active. True when it became active (the client
    // then receives the table's opened, format, clear and rows).
    bool AttachToReplica(CTableList* replica);
    // Attachment of a table object's binding: only a pending one is touched.
    bool AttachPendingToReplica(CTableList* replica);
    // The replica is emptied without a notice per row: an active binding on
    // it waits, pending, for the replica's next announcement, and hears none
    // of its rows before that (its client holds rows the replica no longer
    // has). True when it was active.
    bool DetachFromEmptied(const CTableList* replica);

    // The request options as the replica's open request carries them.
    OpenRequestOptions RequestOptions() const;

    // The row as the client receives it: one value per bound field, in the
    // binding's order, appended to `values` (made an empty array first when
    // it holds none). Returns the number of fields; 0, with `values`
    // untouched, when the binding has no fields or the row is not of the
    // table's record class (the client then receives nothing for it).
    int32_t RowToVariants(const CItem& row, Variant& values) const;
    // The row as a new record object of the table's class, its SlotID the
    // binding's slot: S_OK with the object's one reference in `object`;
    // S_FALSE and no object when the binding has no session or the table no
    // record class (or the row is not of it); the creation's failure else.
    HResult RowToSfx(const CItem& row, ObjectRef<AutomationObject>& object) const;

    int32_t m_bUseSfx = 0;
    int32_t m_bFreeReplication = 0;
    QString m_strName;
    QString m_strParams;
    QString m_strFieldNames = QStringLiteral("*");
    std::vector<COMFIELD> m_fields;
    // Open-request options; set by table objects only.
    QString m_strFilter1;
    QString m_strFilter2;
    QString m_strTicker;
    QString m_strPeriod;
    int64_t m_nStartID = 0;
    int64_t m_nEndID = 0;
    int64_t m_nStartTime = 0;
    int64_t m_nEndTime = 0;
    int32_t m_nDepth = 0;
    int32_t m_nCatalogueIndex = 0;  // 1-based catalogue position once the fields are resolved
    int32_t m_nSlotIndex = 0;
    int32_t m_nTableID = 0;         // 0 = none
    int32_t m_nGeneratedID = 0;     // the TableID when drawn from the process-wide counter
    int32_t m_nTableCode = 0;
    int32_t m_bPending = 0;
    int32_t m_bActive = 0;
    // The session that served the binding ended: the slot's next ready
    // session opens the table again (ReopenComTable), from the parameters the
    // client gave (an order book's Params are its request text once opened).
    int32_t m_bReopen = 0;
    QString m_strRequestedParams;
    // Set once the client has the binding's format: row and table notices
    // reach it only from then on, whatever runs between its opening and that.
    int32_t m_bAnnounced = 0;
    IAutomationSlot* m_pSession = nullptr;  // the slot's session; lives as long as the slot
    CTableList* m_pReplica = nullptr;       // owned by the session

    // The conversion rule of each bound field by its position, remembered
    // with the FieldCode it was found for (a field changed since is looked
    // up again).
    struct BoundRule {
        int32_t fieldCode;
        const FieldRule* rule;
    };
    mutable std::vector<BoundRule> m_boundRules;
    mutable int32_t m_nBoundRulesTable = -1;

private:
    // ORDERBOOK: the board is the first four characters of the parameters,
    // the code the rest; Params becomes the order book's request text.
    void TakeOrderbookParams(const QString& params, QString& board, QString& code);
};

// The road an owner takes to open a table through a binding built by Init:
// Open, and Activate when the table is not opened yet; on success the binding
// gets its TableID and flags, becomes Pending, resolves its fields and binds
// its replica, `enlist` puts it into the owner's list, and for a replica that
// was open already the main window is asked to announce it again (which
// attaches the binding). The first failing code ends the road and the binding
// is not enlisted; SFE_OK otherwise. `waits`, when given, tells whether the
// binding waits for the table to open (it was not open yet).
int32_t OpenComTable(CComTable& binding, int32_t tableId, int32_t flags, const std::function<void(CComTable&)>& enlist,
                     bool* waits = nullptr);

// The road of a binding whose session ended (m_bReopen), once the slot's
// next session is ready: Open, and Activate when the table is not opened yet;
// on success the binding is pending again, to be announced as a table just
// opened (opened, format, clear, every row), and for a replica that was open
// already the main window is asked to announce it. The first failing code
// otherwise, with the binding left neither pending nor active; a slot that is
// down again keeps it marked for the session after.
int32_t ReopenComTable(CComTable& binding);

// What a client's ActivateTable and DeactivateTable ask of a table it names
// on a slot, through a binding of their own (Init with `fieldNames`):
// activating a table already open gives SFE_TABLEALREADYACTIVATED, one not
// opened yet is activated; deactivating closes an open one. The code of the
// first failing step, SFE_OK otherwise.
int32_t ActivateNamedTable(int slotIndex, const QString& name, const QString& params, const QString& fieldNames);
int32_t DeactivateNamedTable(int slotIndex, const QString& name, const QString& params, const QString& fieldNames);
