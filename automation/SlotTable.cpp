/*
 * Binds one table of a slot to a client's object and turns the session's notices into events for
 * its sinks. Setters keep the options in m_table, OpenBinding copies them into a new binding and
 * opens it, and OnTableOpened then marks it active and sends Opened, Format, Clear and the rows.
 * Later changes come in through OnRow and OnTable, which Receives filters. A handler may close or
 * reopen the object during an event, so Close, OnTableOpened and Replicate compare the TableID
 * again before they go on. The collection at the end holds unopened objects made from the
 * catalogue.
 */
#include "automation/SlotTable.h"

#include "automation/AutomationDate.h"
#include "automation/AutomationHost.h"
#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "automation/ReplicationPump.h"
#include "automation/RowArrays.h"
#include "automation/SfeResult.h"
#include "core/LogTrace.h"
#include "platform/automation/ObjectFactory.h"
#include "tables/TableList.h"

#include <QMutexLocker>

namespace {

// A null text from a client is the empty text, as the getters give it.
QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A set flag reads as 1, not as the -1 of VARIANT_TRUE, so clients have to test it against zero.
int16_t AsFlag(int32_t value)
{
    return value ? 1 : 0;
}

// A missing host counts as an unknown slot: Open then gives OpenID 0, and Activate gives
// SFE_WRONGSLOTID.
bool HasSlot(int32_t SlotID)
{
    IAutomationHost* host = GetAutomationHost();
    return host && host->GetSlot(SlotID);
}

} // namespace

CSlotTable::CSlotTable()
{
    // Paired with the Remove in FinalRelease; the destructor does not take the object out of the
    // list.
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
    // The GeneratedID survives Unbind, so this line still names the last table after a close, when
    // the TableID is already 0.
    if (ComLogCreate())
        LogTrace("*: SlotTable::Release (TableID=%d)", m_table.m_nGeneratedID);
}

// --- Connection point ----------------------------------------------------------------------------

HResult CSlotTable::Advise(std::shared_ptr<ISlotTableEvents> sink, uint32_t* pdwCookie)
{
    HResult hr;
    {
        // The inner block ends the lock before the log line is written.
        QMutexLocker lock(&m_cs);
        hr = m_events.Connections().Advise(std::move(sink), pdwCookie);
    }
    if (ComLogAdvise())
        LogTrace("*: SlotTable::Advise (TableID=%d, Cookie=%08x)", m_table.m_nGeneratedID,
                 pdwCookie ? *pdwCookie : 0u);
    return hr;
}

HResult CSlotTable::Unadvise(uint32_t dwCookie)
{
    HResult hr;
    {
        QMutexLocker lock(&m_cs);
        hr = m_events.Connections().Unadvise(dwCookie);
    }
    if (ComLogAdvise())
        LogTrace("*: SlotTable::Unadvise (TableID=%d, Cookie=%08x)", m_table.m_nGeneratedID, dwCookie);
    return hr;
}

// --- Properties ------------------------------------------------------------------------------------

HResult CSlotTable::get_ID(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_table.m_nTableID;
    return S_OK;
}

HResult CSlotTable::get_Code(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_table.m_nTableCode;
    return S_OK;
}

HResult CSlotTable::get_Name(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strName);
    return S_OK;
}

HResult CSlotTable::get_Params(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strParams);
    return S_OK;
}

HResult CSlotTable::get_AllFieldNames(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = QStringLiteral("");
    // The comparison ignores case, unlike FindCatalogTable. A name outside the catalogue, such as
    // the empty one Unbind leaves, gives the empty text with S_OK.
    for (const COMTABLE& t : GetAutomationTableCatalog()) {
        if (m_table.m_strName.compare(QLatin1String(t.Name), Qt::CaseInsensitive) == 0) {
            *pVal = CatalogFieldNames(t);
            break;
        }
    }
    return S_OK;
}

HResult CSlotTable::get_FieldNames(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strFieldNames);
    return S_OK;
}

// The member pointer picks the option to change, and name is the property name that
// PropertyChanged carries. The value is stored before the event fires, so a handler that reads the
// property back gets the new text.
HResult CSlotTable::PutText(QString CComTable::*member, const QString& newVal, const char* name)
{
    // Null and empty differ here: a null text is refused, while an empty one is stored and so
    // clears the option.
    if (newVal.isNull())
        return E_FAIL;
    if (m_table.*member == newVal)
        return S_OK;
    m_table.*member = newVal;
    const bool fields = member == &CComTable::m_strFieldNames;
    // The field list is the one text with a parsed form; m_fields has to follow it before
    // NotifyFormat reads it below.
    if (fields)
        m_table.ResolveFields();
    m_events.Fire_PropertyChanged(m_table.m_nTableID, QString::fromLatin1(name), Variant::Text(newVal));
    // On an unopened object that has fields, such as one from CSlotTables::Fill, this Format goes
    // out with TableID 0.
    if (fields)
        NotifyFormat();
    return S_OK;
}

// There is no test for an unchanged value. Setting -1 stores 1, fires PropertyChanged with -1, and
// the getter then gives 1.
HResult CSlotTable::PutFlag(int32_t CComTable::*member, int16_t newVal, const char* name)
{
    m_table.*member = newVal != 0 ? 1 : 0;
    m_events.Fire_PropertyChanged(m_table.m_nTableID, QString::fromLatin1(name), Variant::I2(newVal));
    return S_OK;
}

HResult CSlotTable::put_FieldNames(const QString& newVal)
{
    return PutText(&CComTable::m_strFieldNames, newVal, "FieldNames");
}

HResult CSlotTable::get_UseSfx(int16_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = AsFlag(m_table.m_bUseSfx);
    return S_OK;
}

HResult CSlotTable::put_UseSfx(int16_t newVal)
{
    return PutFlag(&CComTable::m_bUseSfx, newVal, "UseSfx");
}

HResult CSlotTable::get_FreeReplication(int16_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = AsFlag(m_table.m_bFreeReplication);
    return S_OK;
}

HResult CSlotTable::put_FreeReplication(int16_t newVal)
{
    return PutFlag(&CComTable::m_bFreeReplication, newVal, "FreeReplication");
}

HResult CSlotTable::get_Filter1(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strFilter1);
    return S_OK;
}

HResult CSlotTable::put_Filter1(const QString& newVal)
{
    return PutText(&CComTable::m_strFilter1, newVal, "Filter1");
}

HResult CSlotTable::get_Filter2(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strFilter2);
    return S_OK;
}

HResult CSlotTable::put_Filter2(const QString& newVal)
{
    return PutText(&CComTable::m_strFilter2, newVal, "Filter2");
}

HResult CSlotTable::get_Ticker(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strTicker);
    return S_OK;
}

HResult CSlotTable::put_Ticker(const QString& newVal)
{
    return PutText(&CComTable::m_strTicker, newVal, "Ticker");
}

HResult CSlotTable::get_Period(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_table.m_strPeriod);
    return S_OK;
}

HResult CSlotTable::put_Period(const QString& newVal)
{
    return PutText(&CComTable::m_strPeriod, newVal, "Period");
}

HResult CSlotTable::get_StartTime(Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = TimeToVariantDate(m_table.m_nStartTime);
    return S_OK;
}

// A value that converts to no time leaves the old one in place. No PropertyChanged fires here, nor
// for EndTime, Depth, StartID or EndID.
HResult CSlotTable::put_StartTime(const Variant& newVal)
{
    const std::optional<TimeValue> time = VariantToTime(newVal);
    if (!time)
        return E_INVALIDARG;
    m_table.m_nStartTime = *time;
    return S_OK;
}

HResult CSlotTable::get_EndTime(Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = TimeToVariantDate(m_table.m_nEndTime);
    return S_OK;
}

HResult CSlotTable::put_EndTime(const Variant& newVal)
{
    const std::optional<TimeValue> time = VariantToTime(newVal);
    if (!time)
        return E_INVALIDARG;
    m_table.m_nEndTime = *time;
    return S_OK;
}

HResult CSlotTable::get_Depth(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_table.m_nDepth;
    return S_OK;
}

HResult CSlotTable::put_Depth(int32_t newVal)
{
    m_table.m_nDepth = newVal;
    return S_OK;
}

HResult CSlotTable::get_StartID(int64_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_table.m_nStartID;
    return S_OK;
}

HResult CSlotTable::put_StartID(int64_t newVal)
{
    m_table.m_nStartID = newVal;
    return S_OK;
}

HResult CSlotTable::get_EndID(int64_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_table.m_nEndID;
    return S_OK;
}

HResult CSlotTable::put_EndID(int64_t newVal)
{
    m_table.m_nEndID = newVal;
    return S_OK;
}

// --- Methods ----------------------------------------------------------------------------------------

void CSlotTable::Unbind()
{
    m_table.m_nCatalogueIndex = 0;
    m_table.m_nTableCode = 0;
    m_table.m_nSlotIndex = 0;
    // TableID 0 is what silences the object: Receives, NotifyClear and the session handlers all
    // test it. The active flag and the replica pointer are not reset here, so neither of them
    // alone tells whether a table is open.
    m_table.m_nTableID = 0;
    m_table.m_strName = QStringLiteral("");
    m_table.m_strParams = QStringLiteral("");
    m_table.m_pSession = nullptr;
}

// Returns the new TableID or 0. A caller that already knows the open must fail passes the reason
// as earlyCode; OpenComTable is then skipped and the code goes straight to the Error event.
int32_t CSlotTable::OpenBinding(CComTable binding, int32_t earlyCode)
{
    // The new binding carries this object's choices: fields, flags and the
    // request options an activation hands to the replica.
    binding.m_strFieldNames = m_table.m_strFieldNames;
    binding.m_strFilter1 = m_table.m_strFilter1;
    binding.m_strFilter2 = m_table.m_strFilter2;
    binding.m_strTicker = m_table.m_strTicker;
    binding.m_strPeriod = m_table.m_strPeriod;
    binding.m_nStartID = m_table.m_nStartID;
    binding.m_nEndID = m_table.m_nEndID;
    binding.m_nStartTime = m_table.m_nStartTime;
    binding.m_nEndTime = m_table.m_nEndTime;
    binding.m_nDepth = m_table.m_nDepth;
    binding.m_nGeneratedID = m_table.m_nGeneratedID;
    // Unlike the options above, the two flags are handed to OpenComTable as bits and not copied
    // into the binding here.
    const int32_t flags = (m_table.m_bUseSfx ? USE_SFX : 0) | (m_table.m_bFreeReplication ? FREE_REPLICATION : 0);

    int32_t code = earlyCode;
    if (code == SFE_OK) {
        code = OpenComTable(binding, 0, flags, [&](CComTable& b) {
            // The still() checks of OnTableOpened and Replicate rely on each open getting a
            // different ID; with a repeated one they would miss a reopen made by a handler.
            b.m_nTableID = NextTableID();
            b.m_nGeneratedID = b.m_nTableID;
            // Taken over before the main window is asked to announce the
            // table, so the announcement finds this object pending.
            m_table = b;
        });
    }
    // A failed open also gives up the table that was open before. With TableID 7 open and an
    // earlyCode set, Error fires with 7, Unbind sets the ID to 0 and the caller gets 0; no Closed
    // event is fired here.
    if (code != SFE_OK) {
        // The Error carries the TableID the object had, then it is unbound.
        NotifyError(code);
        Unbind();
        return 0;
    }
    // Read from m_table after the open, so the result is 0 when a handler has closed the object in
    // the meantime.
    return m_table.m_nTableID;
}

HResult CSlotTable::Open(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pOpenID)
{
    if (!pOpenID)
        return E_POINTER;
    *pOpenID = 0;
    // An unknown slot returns before anything is touched, so a table already open on this object
    // stays open.
    if (!HasSlot(SlotID))
        return S_OK;
    CComTable binding;
    binding.Init(SlotID, NotNull(Name), NotNull(Params), m_table.m_strFieldNames);
    *pOpenID = OpenBinding(std::move(binding), SFE_OK);
    // S_OK even when the open failed; the client tells by OpenID 0 and the Error event.
    return S_OK;
}

HResult CSlotTable::OpenOrderbook(int32_t SlotID, const QString& SecBoard, const QString& SecCode, int32_t* pOpenID)
{
    if (!pOpenID)
        return E_POINTER;
    *pOpenID = 0;
    if (!HasSlot(SlotID))
        return S_OK;
    // The board fills the first four characters, the code follows: the form
    // the binding reads the security from and builds the request text of.
    const QString params = NotNull(SecBoard).leftJustified(4, u' ', true) + NotNull(SecCode);
    // For example, board "AB" and code "XYZ" give "AB  XYZ", while a board longer than four
    // characters is cut to four, so the code starts at index 4 in both cases.
    CComTable binding;
    binding.Init(SlotID, QStringLiteral("ORDERBOOK"), params, m_table.m_strFieldNames);
    // Read before the binding is moved into OpenBinding. Open makes no such test and passes
    // SFE_OK; an order book on an unconnected slot ends in an Error event.
    const bool connected = binding.m_pSession && binding.m_pSession->IsConnected();
    *pOpenID = OpenBinding(std::move(binding), connected ? SFE_OK : SFE_SLOTNOTCONNECTED);
    return S_OK;
}

HResult CSlotTable::Close(int32_t OpenID, int32_t* pRetVal)
{
    if (!pRetVal)
        return E_POINTER;
    *pRetVal = 1;
    // Only this object's own table: a client holding another object's
    // TableID must not unbind this one.
    if (OpenID == 0 || OpenID != m_table.m_nTableID)
        return S_OK;
    *pRetVal = 0;
    // Fired while the object is still bound, so a handler can still read the table's name, code
    // and parameters.
    m_events.Fire_Closed(OpenID);
    // The handler may have opened another table in the meantime. If Close(7) leads it to open
    // table 8, the IDs differ and the new binding is kept.
    if (m_table.m_nTableID == OpenID)
        Unbind();
    return S_OK;
}

// Works on a table by slot, name and parameters, without opening it on this object; of the
// object's options only the field list is passed on.
HResult CSlotTable::Activate(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode)
{
    // Logged ahead of the checks, so refused calls show up in the trace too.
    if (ComLogCommon())
        LogTrace("%d: SlotTable::Activate %s (Params='%s')", SlotID, Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = -1;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        // A wrong slot is reported through pRetCode only; the call itself succeeds.
        return S_OK;
    }
    *pRetCode = ActivateNamedTable(SlotID, NotNull(Name), NotNull(Params), m_table.m_strFieldNames);
    return S_OK;
}

// Takes the object's field list as it is now, which may differ from the one Activate passed if
// FieldNames was set in between.
HResult CSlotTable::Deactivate(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode)
{
    if (ComLogCommon())
        LogTrace("%d: SlotTable::Deactivate %s (Params='%s')", SlotID, Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = -1;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    *pRetCode = DeactivateNamedTable(SlotID, NotNull(Name), NotNull(Params), m_table.m_strFieldNames);
    return S_OK;
}

// --- Notifications ------------------------------------------------------------------------------------

void CSlotTable::NotifyOpened(CTableList& replica)
{
    // Both are set before Opened fires: Receives needs the active flag, and Replicate returns at
    // once unless both are there.
    m_table.m_pReplica = &replica;
    m_table.m_bActive = 1;
    if (ComLogFireOther())
        LogTrace("%d: Fire_Opened (TableID=%d)", m_table.m_nSlotIndex, m_table.m_nTableID);
    m_events.Fire_Opened(m_table.m_nTableID);
}

void CSlotTable::NotifyFormat()
{
    if (m_table.m_fields.empty())
        return;
    // Two parallel arrays: names[i] and formats[i] describe the same field, in the order of
    // m_fields. A field listed twice appears twice in both.
    Variant::Array names;
    Variant::Array formats;
    names.reserve(m_table.m_fields.size());
    formats.reserve(m_table.m_fields.size());
    for (const COMFIELD& f : m_table.m_fields) {
        names.push_back(Variant::Text(QString::fromLatin1(f.Name)));
        formats.push_back(Variant::Text(QString::fromLatin1(f.Format)));
    }
    if (ComLogFireOther())
        LogTrace("%d: Fire_Format (TableID=%d)", m_table.m_nSlotIndex, m_table.m_nTableID);
    m_events.Fire_Format(m_table.m_nTableID, Variant::FromArray(std::move(names)),
                         Variant::FromArray(std::move(formats)));
}

void CSlotTable::NotifyClear()
{
    if (m_table.m_nTableID == 0)
        return;
    if (ComLogFireOther())
        LogTrace("%d: Fire_Clear (TableID=%d)", m_table.m_nSlotIndex, m_table.m_nTableID);
    m_events.Fire_Clear(m_table.m_nTableID);
}

namespace {

// The row as the binding sends it; Empty when it converts to nothing.
Variant ConvertRow(const CComTable& binding, const CItem& row)
{
    // UseSfx decides what the client receives: one record object per row, or an array of values.
    if (binding.m_bUseSfx) {
        ObjectRef<AutomationObject> record;
        if (binding.RowToSfx(row, record) != S_OK || !record)
            return Variant();
        return Variant::Object(std::move(record));
    }
    Variant values = Variant::FromArray(row_arrays::Take());
    // A count of zero or less makes the result Empty, and the callers then send no event for the
    // row.
    if (binding.RowToVariants(row, values) <= 0)
        return Variant();
    return values;
}

} // namespace

void CSlotTable::NotifyAddRow(const CItem& row)
{
    // Written before the sink and conversion checks, so a line in the log does not prove that a
    // client received the row.
    if (ComLogFireAddRow())
        LogTrace("%d: Fire_AddRow (TableID=%d, RowID=%d)", m_table.m_nSlotIndex, m_table.m_nTableID, row.m_nId);
    // Saves the conversion, which runs for every row, when no sink would take the result.
    if (!m_events.AnyTakesRows())
        return;
    const Variant fields = ConvertRow(m_table, row);
    if (!fields.IsEmpty())
        m_events.Fire_AddRow(m_table.m_nTableID, row.m_nId, fields);
}

void CSlotTable::NotifyUpdateRow(const CItem& row)
{
    if (ComLogFireUpdateRow())
        LogTrace("%d: Fire_UpdateRow (TableID=%d, RowID=%d)", m_table.m_nSlotIndex, m_table.m_nTableID, row.m_nId);
    if (!m_events.AnyTakesRows())
        return;
    const Variant fields = ConvertRow(m_table, row);
    if (!fields.IsEmpty())
        m_events.Fire_UpdateRow(m_table.m_nTableID, row.m_nId, fields);
}

void CSlotTable::NotifyError(int32_t code)
{
    const QString text = GetSfeMessage(code);
    if (ComLogFireOther())
        LogTrace("%d: Fire_Error (TableID=%d, Code=%d, ResultMsg='%s')", m_table.m_nSlotIndex, m_table.m_nTableID,
                 code, text);
    m_events.Fire_Error(m_table.m_nTableID, code, text);
}

void CSlotTable::Replicate()
{
    // Needs the state NotifyOpened sets; without a replica there is nothing to walk.
    if (!m_table.m_bActive || !m_table.m_pReplica)
        return;
    CTableList& replica = *m_table.m_pReplica;
    // Kept for the comparison in still(): a close sets the ID to 0 and a reopen changes it, while
    // the replica pointer catches a binding that lost or changed its replica under the same ID.
    const int32_t tableId = m_table.m_nTableID;
    // A handler that closes or reopens the object ends the replication: the
    // rows that follow are no longer this table's.
    auto still = [&] { return m_table.m_nTableID == tableId && m_table.m_pReplica == &replica; };

    // The walk holds the replica; with FreeReplication the pump in between
    // keeps the session's block messages back, so the rows stay as they are.
    QMutexLocker replicaLock(&replica.m_cs);
    // Declared after replicaLock, so on every way out the pump is destroyed first, while the
    // replica is still locked.
    std::unique_ptr<CReplicationPump> pump;
    if (m_table.m_bFreeReplication)
        pump = std::make_unique<CReplicationPump>();
    if (ComLogFireOther())
        LogTrace("%d: Fire_ReplBegin (TableID=%d)", m_table.m_nSlotIndex, tableId);
    m_events.Fire_ReplBegin(tableId);
    int sent = 0;
    // Taken once, after the ReplBegin handlers have run; the loop does not visit positions added
    // behind it later.
    const qsizetype count = replica.GetCount();
    for (qsizetype i = 0; i < count; ++i) {
        if (pump)
            pump->Pump();
        // Covers both the pump just run and the handlers of the previous row. If a handler closes
        // the object on the third row, the fourth is not sent and ReplEnd does not fire.
        if (!still())
            return;
        // Rows removed or hidden are not sent: their later changes never
        // would be, and the client would keep a row the terminal does not show.
        const CItem* row = replica.GetAt(i);
        if (row && row->IsVisible()) {
            NotifyAddRow(*row);
            // Counts the rows handed to NotifyAddRow, including those that convert to nothing; the
            // number is used in the log line only.
            ++sent;
        }
    }
    // The loop tests before each row, so a close during the last one, or during ReplBegin on an
    // empty replica, is noticed only here.
    if (!still())
        return;
    if (ComLogFireOther())
        LogTrace("%d: Fire_ReplEnd (TableID=%d, Rows=%d)", m_table.m_nSlotIndex, tableId, sent);
    m_events.Fire_ReplEnd(tableId);
}

bool CSlotTable::Receives(int slot, int tableCode, const QString& params) const
{
    // Empty parameters on the binding match those of every notice for the slot and table code. A
    // binding with "ABC" takes only notices with exactly "ABC", case included.
    return m_table.m_bActive && m_table.m_nTableID != 0 && m_table.m_nSlotIndex == slot
        && m_table.m_nTableCode == tableCode && (m_table.m_strParams.isEmpty() || m_table.m_strParams == params);
}

void CSlotTable::OnRow(int slot, int tableCode, const QString& params, const CItem& row, RowEvent kind)
{
    if (!Receives(slot, tableCode, params))
        return;
    // Add and Update of a hidden row are dropped, but Delete passes, because the client may hold
    // the row from a time when it was visible.
    if (kind != RowEvent::Delete && !row.IsVisible())
        return;
    switch (kind) {
    case RowEvent::Add: NotifyAddRow(row); break;
    case RowEvent::Update: NotifyUpdateRow(row); break;
    // Carries the row's ID alone, so neither ConvertRow nor the AnyTakesRows test is involved.
    case RowEvent::Delete: m_events.Fire_DeleteRow(m_table.m_nTableID, row.m_nId); break;
    }
}

void CSlotTable::OnTable(int slot, int tableCode, const QString& params, TableEvent kind)
{
    if (!Receives(slot, tableCode, params))
        return;
    const int32_t tableId = m_table.m_nTableID;
    switch (kind) {
    case TableEvent::Clear: m_events.Fire_Clear(tableId); break;
    case TableEvent::ReplBegin: m_events.Fire_ReplBegin(tableId); break;
    case TableEvent::ReplEnd: m_events.Fire_ReplEnd(tableId); break;
    // Only reported: unlike Close, this does not unbind the object, which keeps its TableID.
    case TableEvent::Closed: m_events.Fire_Closed(tableId); break;
    }
}

void CSlotTable::OnTableOpened(int slot, CTableList& replica)
{
    // The match is tested first, so AttachPendingToReplica is not called for an object of another
    // table or slot.
    if (!m_table.MatchesReplica(slot, replica) || !m_table.AttachPendingToReplica(&replica))
        return;
    const int32_t tableId = m_table.m_nTableID;
    auto still = [&] { return m_table.m_nTableID == tableId; };
    // The order matters to the client: Format describes the rows before the first one arrives, and
    // Clear empties its copy before the replication fills it. Each event may end or replace the
    // binding, hence the test after each step.
    NotifyOpened(replica);
    if (!still())
        return;
    NotifyFormat();
    if (!still())
        return;
    NotifyClear();
    if (!still())
        return;
    Replicate();
}

void CSlotTable::OnSessionStart(int slot)
{
    // An unbound object has slot index 0 and would match slot 0; the TableID test inside
    // NotifyClear keeps it quiet.
    if (m_table.m_nSlotIndex == slot)
        NotifyClear();
}

void CSlotTable::OnTableEmptied(int slot, const CTableList& replica)
{
    if (m_table.m_nSlotIndex == slot && m_table.m_nTableID != 0)
        m_table.DetachFromEmptied(&replica);
}

void CSlotTable::OnSessionEnded(int slot)
{
    // Sets the mark only. The TableID stays, and the table is asked for again in OnSessionReady.
    if (m_table.m_nSlotIndex == slot && m_table.m_nTableID != 0)
        m_table.m_bReopen = 1;
}

void CSlotTable::OnSessionReady(int slot)
{
    // Without the mark from OnSessionEnded nothing is reopened, so a table opened after the
    // session ended is not requested twice.
    if (m_table.m_nSlotIndex != slot || m_table.m_nTableID == 0 || !m_table.m_bReopen)
        return;
    const int32_t tableId = m_table.m_nTableID;
    // Closed is sent only for a final failure. While the mark is still set the next call tries
    // again, and a changed TableID means the object has moved on to another table or was closed.
    if (ReopenComTable(m_table) != SFE_OK && !m_table.m_bReopen && m_table.m_nTableID == tableId) {
        if (ComLogFireOther())
            LogTrace("%d: Fire_Closed (TableID=%d)", slot, tableId);
        m_events.Fire_Closed(tableId);
    }
}

// --- Collection --------------------------------------------------------------------------------------

HResult CSlotTables::get_Count(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = int32_t(m_items.size());
    return S_OK;
}

HResult CSlotTables::get_Item(int32_t Index, Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = Variant::NullUnknownValue();
    // Testing for less than 1 first keeps a negative index from turning into a huge size_t. With
    // 24 items, 1 gives m_items[0], 24 gives m_items[23], and 0 or 25 is refused.
    if (Index < 1 || size_t(Index) > m_items.size())
        return E_INVALIDARG;
    *pVal = m_items[size_t(Index) - 1];
    return S_OK;
}

// May be called again: the old items are dropped and the collection is built anew for the given
// slot.
void CSlotTables::Fill(int32_t slotIndex)
{
    m_items.clear();
    m_nSlotIndex = slotIndex;
    const auto catalogue = GetAutomationTableCatalog();
    m_items.reserve(catalogue.size());
    IAutomationHost* host = GetAutomationHost();
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const COMTABLE& entry = catalogue[i];
        ObjectRef<CSlotTable> table;
        // An object that cannot be created is left out, and the later ones move up; the catalogue
        // index stored below still gives the true position.
        if (CreateObject(table) != S_OK || !table)
            continue;
        // Each item carries the collection's slot, so its fields resolve
        // against that slot's description, not slot 0's.
        CComTable& b = table->Binding();
        // Counted from 1 as CatalogPosition does, since 0 is the value of an unbound object.
        b.m_nCatalogueIndex = int32_t(i) + 1;
        b.m_nTableCode = entry.TableCode;
        b.m_strName = QString::fromLatin1(entry.Name);
        b.m_strParams = QStringLiteral("");
        b.m_nSlotIndex = slotIndex;
        // Null without a host; the item is still added, with its name, code and slot.
        b.m_pSession = host ? host->GetSlot(slotIndex) : nullptr;
        b.ResolveFields();
        // Falls back on the catalogue's own definitions when ResolveFields yields no fields. It
        // has to come after that call, which would otherwise not have had its chance to use the
        // slot's description.
        if (b.m_fields.empty())
            ParseFieldList(entry.FieldList(), b.m_strFieldNames, b.m_fields);
        m_items.push_back(Variant::Object(ObjectRef<AutomationObject>(std::move(table))));
    }
}
