/*
 * Implements the client entry object: an automation client opens slots and tables through it, and
 * session and table notices go out as events on its connection point. Each open table is a shared
 * CComTable binding in its slot's list, which m_cs guards; the notification routines work on
 * copies of that list, so that events fire with m_cs released and a handler may call back in. When
 * a replica opens, OnTableOpened attaches the matching bindings and takes each through its opening
 * events and the walk over the rows in ReplicateTable. Later changes come through OnRow and
 * OnTable, which serve only opened slots and bindings that are both active and announced. When a
 * session ends the bindings are marked, and OnSessionReady opens them again under the same IDs.
 */
#include "automation/SlotFace.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/ComEventSwitches.h"
#include "automation/ObjectLists.h"
#include "automation/ReplicationPump.h"
#include "automation/RowArrays.h"
#include "automation/SessionSlot.h"
#include "automation/SfeResult.h"
#include "automation/Slot.h"
#include "automation/SlotTable.h"
#include "core/LogTrace.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "tables/Item.h"
#include "tables/TableList.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// Compared with the slot's SessionState in Open, to tell whether Synchronized is due at once.
constexpr int kStateReady = 7;

// Clients get flags as 0 or 1, so true is 1 here and not the -1 of an automation boolean.
int16_t AsFlag(bool value)
{
    return value ? 1 : 0;
}

// A null text from a client is the empty text: the getters never give null.
QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The separator is a bare comma: fields A and B give "A,B". Order follows the span.
QString JoinedNames(std::span<const COMFIELD> fields)
{
    QStringList names;
    for (const COMFIELD& f : fields)
        names.append(QString::fromLatin1(f.Name));
    return names.join(u',');
}

} // namespace

// The per-slot entries are made once, here, from the host's slot count. The max keeps a negative
// count from turning into a huge size_t; with no host the vector is empty, and then Slot gives
// null for whatever ID is asked.
CSlotFace::CSlotFace()
    : m_nOpenID(NextOpenID())
    , m_slots(size_t(std::max(0, GetAutomationHost() ? GetAutomationHost()->MaxSlots() : 0)))
{
    // The object stays on this list until FinalRelease takes it off, so a client object that is
    // never released is never removed.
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
    // Comes off the list before anything is torn down, so that the list no longer offers an object
    // whose bindings and sinks are going.
    SlotFaceList().Remove(this);
    // The bindings go with the object, without TableClosed: nobody listens.
    {
        QMutexLocker lock(&m_cs);
        for (PerSlot& s : m_slots) {
            // Another holder may still have a shared pointer to a binding, for example from
            // Bindings or MatchingActive. The zeroed ID and flags tell it that the binding is
            // closed, even though the object itself lives on until that holder lets go.
            for (const auto& b : s.tables) {
                b->m_nTableID = 0;
                b->m_bPending = 0;
                b->m_bActive = 0;
            }
            s.tables.clear();
        }
    }
    m_events.Connections().Clear();
    if (ComLogCreate())
        LogTrace("*: SlotFace::Release (OpenID=%d)", m_nOpenID);
}

HResult CSlotFace::Advise(std::shared_ptr<ISlotFaceEvents> sink, uint32_t* pdwCookie)
{
    return m_events.Connections().Advise(std::move(sink), pdwCookie);
}

HResult CSlotFace::Unadvise(uint32_t dwCookie)
{
    return m_events.Connections().Unadvise(dwCookie);
}

// --- Lookups -----------------------------------------------------------------------------------

CSlotFace::PerSlot* CSlotFace::Slot(int32_t SlotID)
{
    // The sign is tested before the cast, which would turn -1 into a large index. With 4 entries,
    // IDs 0 to 3 give an entry and -1 or 4 gives null.
    return SlotID >= 0 && size_t(SlotID) < m_slots.size() ? &m_slots[size_t(SlotID)] : nullptr;
}

const CSlotFace::PerSlot* CSlotFace::Slot(int32_t SlotID) const
{
    return SlotID >= 0 && size_t(SlotID) < m_slots.size() ? &m_slots[size_t(SlotID)] : nullptr;
}

// A slot counts only when it has an entry here and the host has it at this moment. The client
// calls check this first, which is why they may dereference Slot(SlotID) afterwards without a null
// check of their own.
bool CSlotFace::HasSlot(int32_t SlotID) const
{
    IAutomationHost* host = GetAutomationHost();
    return Slot(SlotID) && host && host->GetSlot(SlotID);
}


// An ID out of range reads as not opened. The relaxed load orders nothing else: a true result says
// that the flag was set, not that other data of the slot is visible to the calling thread.
bool CSlotFace::IsSlotOpened(int32_t SlotID) const
{
    const PerSlot* s = Slot(SlotID);
    return s && s->opened.load(std::memory_order_relaxed) != 0;
}

// Gives a copy, so a later change of the field names does not alter a list the caller is working
// through.
std::vector<COMFIELD> CSlotFace::SlotFields(int32_t SlotID) const
{
    const PerSlot* s = Slot(SlotID);
    return s ? s->fields : std::vector<COMFIELD>();
}

// The copy is taken under m_cs and can be walked without it. The shared pointers keep each binding
// alive even when CloseTable erases it meanwhile, but its ID and flags are the live ones and may
// change during the walk.
std::vector<std::shared_ptr<CComTable>> CSlotFace::Bindings(int32_t SlotID) const
{
    const PerSlot* s = Slot(SlotID);
    if (!s)
        return {};
    QMutexLocker lock(&m_cs);
    return s->tables;
}

std::shared_ptr<CComTable> CSlotFace::FindTable(int32_t SlotID, int32_t TableID) const
{
    // The list is in order of opening, so if two bindings carry the same client-chosen ID, the one
    // opened first is found.
    for (const auto& b : Bindings(SlotID)) {
        if (b->m_nTableID == TableID)
            return b;
    }
    return nullptr;
}

// Picks the bindings that a notice for this table concerns. One with empty m_strParams takes
// notices for whatever params, otherwise the texts must be equal, case included: a binding with ""
// hears of "A" and "B", one with "A" only of "A". Bindings not yet announced are left out, because
// their client has not had the format. Callers must still ask IsLive before each event, since the
// result is a snapshot.
std::vector<std::shared_ptr<CComTable>> CSlotFace::MatchingActive(int slot, int tableCode, const QString& params) const
{
    std::vector<std::shared_ptr<CComTable>> out;
    const PerSlot* s = Slot(slot);
    if (!s)
        return out;
    QMutexLocker lock(&m_cs);
    for (const auto& b : s->tables) {
        if (b->m_bActive && b->m_bAnnounced && b->m_nSlotIndex == slot && b->m_nTableCode == tableCode
            && (b->m_strParams.isEmpty() || b->m_strParams == params))
            out.push_back(b);
    }
    return out;
}

// Searches the current list by address and reads the flag only from an entry it found there, so
// the pointer passed in is compared but never dereferenced. The answer holds for the moment of the
// call: a handler can close the table during the next event, and callers therefore ask again after
// each one.
bool CSlotFace::IsLive(int slot, const CComTable* binding) const
{
    const PerSlot* s = Slot(slot);
    if (!s || !binding)
        return false;
    QMutexLocker lock(&m_cs);
    for (const auto& b : s->tables) {
        if (b.get() == binding)
            return b->m_bActive != 0;
    }
    return false;
}

// --- Property helpers -------------------------------------------------------------------------------

void CSlotFace::Changed(int32_t SlotID, const char* name, const Variant& value)
{
    m_events.Fire_PropertyChanged(m_nOpenID, SlotID, QString::fromLatin1(name), value);
}

// --- Slot properties ------------------------------------------------------------------------------

HResult CSlotFace::get_OpenID(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_nOpenID;
    return S_OK;
}

// This is the highest ID and not the count: 8 slots give 7, and no host gives -1.
HResult CSlotFace::get_MaxSlotID(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    IAutomationHost* host = GetAutomationHost();
    *pVal = (host ? host->MaxSlots() : 0) - 1;
    return S_OK;
}

// The slot ID is not checked, because the status fields a client can choose from are the same
// whatever the slot.
HResult CSlotFace::get_AllFieldNames(int32_t SlotID, QString* pVal)
{
    (void)SlotID;
    if (!pVal)
        return E_POINTER;
    *pVal = JoinedNames(SlotStatusFields());
    return S_OK;
}

// An unknown slot gives S_FALSE and leaves *pVal as the client passed it; the table getters below
// do the same.
HResult CSlotFace::get_FieldNames(int32_t SlotID, QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    *pVal = Slot(SlotID)->fieldNames;
    return S_OK;
}

HResult CSlotFace::put_FieldNames(int32_t SlotID, const QString& newVal)
{
    if (!HasSlot(SlotID))
        return S_FALSE;
    PerSlot& s = *Slot(SlotID);
    const QString value = NotNull(newVal);
    // Setting the same text again ends here, with neither a PropertyChanged nor a Format event.
    if (s.fieldNames == value)
        return S_OK;
    s.fieldNames = value;
    // The list is resolved before the first event, so a handler of PropertyChanged, and the Format
    // that follows, already see the new fields.
    ResolveSlotFields(SlotID);
    Changed(SlotID, "FieldNames", Variant::Text(value));
    NotifySlotFormat(SlotID);
    return S_OK;
}

// Turns the client's text into the field list that Format and Update are made from. The text
// itself is kept as given, and the list must be resolved again after each change to it.
void CSlotFace::ResolveSlotFields(int32_t SlotID)
{
    if (PerSlot* s = Slot(SlotID))
        ParseFieldList(SlotStatusFields(), s->fieldNames, s->fields);
}

// The value is the session's change count. A slot without a session gives 0 with S_OK, and so does
// an unknown slot, unlike in the getters that answer S_FALSE.
HResult CSlotFace::get_UID(int32_t SlotID, int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    CRequestSocket* s = SessionOf(SlotID);
    *pVal = s ? s->m_nChangeCount.load() : 0;
    return S_OK;
}

HResult CSlotFace::get_TerminalVersion(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    // The text the sessions send the gateway as their version at login.
    const ISessionHost* host = GetSessionHost();
    // Without a session host the default title is used and the marker is empty. The space is added
    // all the same, so a title "T" then gives "T " with the space at the end.
    const QString title = host ? host->VersionTitle() : ISessionHost::DefaultVersionTitle();
    const QString marker = host ? host->LanguageMarker() : QString();
    *pVal = title + QLatin1Char(' ') + marker;
    return S_OK;
}

HResult CSlotFace::get_AppVisible(int16_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    IAutomationHost* host = GetAutomationHost();
    *pVal = AsFlag(host && host->IsAppVisible());
    return S_OK;
}

HResult CSlotFace::put_AppVisible(int16_t newVal)
{
    if (IAutomationHost* host = GetAutomationHost())
        host->SetAppVisible(newVal != 0);
    // The property belongs to the application and not to a slot, so -1 goes out as the SlotID. The
    // event carries the client's own number: for 5 the host is told true and the sinks get 5. It
    // fires even when the value did not change.
    Changed(-1, "AppVisible", Variant::I2(newVal));
    return S_OK;
}

// --- Slot control ------------------------------------------------------------------------------------

HResult CSlotFace::GetSlot(int32_t SlotID, Variant* pvarSlot)
{
    if (!pvarSlot)
        return E_POINTER;
    *pvarSlot = Variant::NullUnknownValue();
    // The result already holds a null object by now, so a failure from here on cannot leave the
    // client with an older value in its variant.
    if (!HasSlot(SlotID))
        return E_INVALIDARG;
    ObjectRef<CSlot> slot;
    const HResult hr = CreateObject(slot);
    if (Failed(hr))
        return hr;
    // The object must be bound to its slot before it is handed out. A new one is made on each
    // call, so two calls for one slot give two objects for the same SlotID.
    slot->SetSlotID(SlotID);
    *pvarSlot = Variant::Object(std::move(slot));
    return S_OK;
}

HResult CSlotFace::SetAppVisible(int16_t Visible, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    return put_AppVisible(Visible);
}

// As in the other calls with a pRetCode, a bad ID is reported through that code while the call
// itself returns S_OK; only a null pointer makes the call fail.
HResult CSlotFace::SetSlotVisible(int32_t SlotID, int16_t Visible, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    // The test is for a session, not just for a slot, so a slot that has none is also answered
    // with SFE_WRONGSLOTID.
    if (!SessionOf(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    put_SlotVisible(SlotID, Visible);
    return S_OK;
}

HResult CSlotFace::Open(int32_t SlotID, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    // The flag goes up before the first event, so that a notice raised from within an Opened
    // handler already passes IsSlotOpened.
    Slot(SlotID)->opened = 1;
    *pRetCode = SFE_OK;
    m_events.Fire_Opened(m_nOpenID, SlotID);
    ResolveSlotFields(SlotID);
    NotifySlotFormat(SlotID);
    IAutomationHost* host = GetAutomationHost();
    IAutomationSlot* slot = host ? host->GetSlot(SlotID) : nullptr;
    // A client that opens the slot when its session is already in this state is told here, instead
    // of having to wait for a NotifySynchronized.
    if (slot && slot->SessionState() == kStateReady)
        m_events.Fire_Synchronized(m_nOpenID, SlotID);
    return S_OK;
}

HResult CSlotFace::Close(int32_t SlotID, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    // Closed fires while the slot still counts as opened; only then does the flag drop. The table
    // bindings stay in the list: OnRow, OnTable and OnTableOpened pass over the slot while the
    // flag is 0, and the client still has to close its tables itself.
    m_events.Fire_Closed(m_nOpenID, SlotID);
    Slot(SlotID)->opened = 0;
    *pRetCode = SFE_OK;
    return S_OK;
}

HResult CSlotFace::Disconnect(int32_t SlotID, QString* pResultMsg, int32_t* pRetCode)
{
    if (!pResultMsg || !pRetCode)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return SetSfeResult(SFE_WRONGSLOTID, pRetCode, pResultMsg);
    // The close is only posted, so SFE_OK says that the request went to the host and not that the
    // session has ended.
    if (IAutomationHost* host = GetAutomationHost())
        host->PostCloseSession(SlotID);
    return SetSfeResult(SFE_OK, pRetCode, pResultMsg);
}

HResult CSlotFace::CloseApp()
{
    if (IAutomationHost* host = GetAutomationHost())
        host->PostCloseApp();
    return S_OK;
}

HResult CSlotFace::QuitApp()
{
    if (IAutomationHost* host = GetAutomationHost())
        host->PostQuitApp();
    return S_OK;
}

HResult CSlotFace::get_slots(Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    ObjectRef<CSlots> collection;
    const HResult hr = CreateObject(collection);
    if (hr != S_OK)
        return hr;
    IAutomationHost* host = GetAutomationHost();
    // Without a host the client gets a collection filled for 0 slots, not an error.
    collection->Fill(host ? host->MaxSlots() : 0);
    *pVal = Variant::Object(std::move(collection));
    return S_OK;
}

HResult CSlotFace::get_tables(int32_t SlotID, Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    ObjectRef<CSlotTables> tables;
    const HResult hr = CreateObject(tables);
    if (hr != S_OK)
        return hr;
    tables->Fill(SlotID);
    *pVal = Variant::Object(std::move(tables));
    return S_OK;
}

// --- Tables ---------------------------------------------------------------------------------------------

int32_t CSlotFace::OpenBinding(const std::shared_ptr<CComTable>& binding, int32_t ExtTableID, int32_t flags)
{
    // Returns -1 when the open failed, 1 when OpenComTable reports that the table has to wait, and
    // 0 otherwise. A caller may read the binding's m_nTableID as the new ID only when the result
    // is not negative.
    bool waits = false;
    const int32_t result = OpenComTable(
        *binding, 0, flags,
        [&](CComTable& b) {
            // Chosen only once the table can be served: a failed open draws no id.
            b.m_nTableID = ExtTableID != 0 ? ExtTableID : NextTableID();
            // Keeps an ID drawn here apart from one the client chose. ExtTableID 42 gives
            // m_nTableID 42 and m_nGeneratedID 0; ExtTableID 0 with 7 as the next ID gives 7 in
            // both.
            b.m_nGeneratedID = ExtTableID != 0 ? 0 : b.m_nTableID;
            // The binding joins the list with its ID already set, so FindTable cannot meet it
            // under ID 0. The lock covers just the change to the list.
            QMutexLocker lock(&m_cs);
            if (PerSlot* s = Slot(b.m_nSlotIndex))
                s->tables.push_back(binding);
        },
        &waits);
    if (result != SFE_OK)
        return -1;
    return waits ? 1 : 0;
}

HResult CSlotFace::OpenTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t ExtTableID,
                             int16_t UseSfx, int32_t* pTableID)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenTable %s (Params='%s', ExTableID=%d, UseSfx=%d)", SlotID, Name, Params, ExtTableID,
                 int(UseSfx));
    if (!pTableID)
        return E_POINTER;
    *pTableID = 0;
    // *pTableID is already 0, and that is how the client learns that nothing was opened: an
    // unknown slot and a failed open both return S_OK. The other open calls work the same way.
    if (!HasSlot(SlotID))
        return S_OK;
    const auto binding = std::make_shared<CComTable>();
    // This call has no argument for field names, so "*" stands in the place where OpenTableEx and
    // OpenTable2 pass the client's list.
    binding->Init(SlotID, NotNull(Name), NotNull(Params), QStringLiteral("*"));
    const int32_t waits = OpenBinding(binding, ExtTableID, UseSfx != 0 ? USE_SFX : 0);
    if (waits < 0)
        return S_OK;
    *pTableID = binding->m_nTableID;
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenTable %s started (Params='%s', TableID=%d, Wait=%d)", SlotID, Name, Params,
                 binding->m_nTableID, waits);
    return S_OK;
}

HResult CSlotFace::OpenTableEx(int32_t SlotID, const QString& Name, const QString& Params, int32_t ExtTableID,
                               int32_t Flags, const QString& Fields, int32_t* pTableID)
{
    if (ComLogCommon()) {
        const QString flags = QStringLiteral("UseSfx=%1, FreeReplication=%2")
                                  .arg((Flags & USE_SFX) ? 1 : 0)
                                  .arg((Flags & FREE_REPLICATION) ? 1 : 0);
        LogTrace("%d: SlotFace::OpenTable %s (Params='%s', ExTableID=%d, %s)", SlotID, Name, Params, ExtTableID, flags);
    }
    if (!pTableID)
        return E_POINTER;
    *pTableID = 0;
    if (!HasSlot(SlotID))
        return S_OK;
    const auto binding = std::make_shared<CComTable>();
    binding->Init(SlotID, NotNull(Name), NotNull(Params), NotNull(Fields));
    // The mask lets only these two flags through; other bits a client sets are dropped and never
    // reach OpenComTable.
    const int32_t waits = OpenBinding(binding, ExtTableID, Flags & (USE_SFX | FREE_REPLICATION));
    if (waits < 0)
        return S_OK;
    *pTableID = binding->m_nTableID;
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenTableEx %s started (Params='%s', TableID=%d, Wait=%d)", SlotID, Name, Params,
                 binding->m_nTableID, waits);
    return S_OK;
}

HResult CSlotFace::OpenTable2(int32_t SlotID, const QString& Name, const QString& Params, const QString& Fields,
                              int32_t ExtTableID, int32_t* pTableID)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenTable2 %s (Params='%s', Fields='%s', ExTableID=%d)", SlotID, Name, Params, Fields,
                 ExtTableID);
    if (!pTableID)
        return E_POINTER;
    *pTableID = 0;
    if (!HasSlot(SlotID))
        return S_OK;
    const auto binding = std::make_shared<CComTable>();
    binding->Init(SlotID, NotNull(Name), NotNull(Params), NotNull(Fields));
    // Takes a field list as OpenTableEx does but has no flags argument, so neither USE_SFX nor
    // FREE_REPLICATION is asked for.
    const int32_t waits = OpenBinding(binding, ExtTableID, 0);
    if (waits < 0)
        return S_OK;
    *pTableID = binding->m_nTableID;
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenTable %s started (Params='%s', TableID=%d, Wait=%d)", SlotID, Name, Params,
                 binding->m_nTableID, waits);
    return S_OK;
}

// Opens the table named ORDERBOOK with params made of the board and the code. The board is padded
// or cut to exactly four characters: "AB" with "XYZ" gives "AB  XYZ", and "ABCDE" with "XYZ" gives
// "ABCDXYZ".
HResult CSlotFace::OpenOrderbook(int32_t SlotID, const QString& SecBoard, const QString& SecCode,
                                 const QString& Fields, int32_t ExtTableID, int32_t* pTableID)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenOrderbook (SecBoard='%s', SecCode='%s', Fields='%s', ExTableID=%d)", SlotID,
                 SecBoard, SecCode, Fields, ExtTableID);
    if (!pTableID)
        return E_POINTER;
    *pTableID = 0;
    if (!HasSlot(SlotID))
        return S_OK;
    // The board fills the first four characters, the code follows: the form
    // the binding reads the security from and builds the request text of.
    const QString params = NotNull(SecBoard).leftJustified(4, u' ', true) + NotNull(SecCode);
    const auto binding = std::make_shared<CComTable>();
    binding->Init(SlotID, QStringLiteral("ORDERBOOK"), params, NotNull(Fields));
    const int32_t waits = OpenBinding(binding, ExtTableID, 0);
    if (waits < 0)
        return S_OK;
    *pTableID = binding->m_nTableID;
    if (ComLogCommon())
        LogTrace("%d: SlotFace::OpenOrderbook started (SecBoard='%s', SecCode='%s', TableID=%d, Wait=%d)", SlotID,
                 SecBoard, SecCode, binding->m_nTableID, waits);
    return S_OK;
}

HResult CSlotFace::CloseTable(int32_t SlotID, int32_t TableID, int32_t* pRetCode)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::CloseTable (TableID=%d)", SlotID, TableID);
    if (!pRetCode)
        return E_POINTER;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    // This shared pointer keeps the binding alive through the event and past its removal from the
    // list.
    const std::shared_ptr<CComTable> binding = FindTable(SlotID, TableID);
    if (!binding) {
        *pRetCode = SFE_WRONGTABLEID;
        return S_OK;
    }
    *pRetCode = SFE_OK;
    // The event goes first, with m_cs not yet taken and the binding untouched, so a handler can
    // still ask for the table's name or fields under this ID.
    m_events.Fire_TableClosed(m_nOpenID, binding->m_nSlotIndex, TableID);
    QMutexLocker lock(&m_cs);
    // Cleared for whoever still holds the binding from a copied list: a routine in the middle of a
    // walk sees that it is closed, by IsLive or by the zero ID.
    binding->m_nTableID = 0;
    binding->m_bPending = 0;
    binding->m_bActive = 0;
    if (PerSlot* s = Slot(SlotID))
        std::erase(s->tables, binding);
    return S_OK;
}

// Names the table instead of giving an ID: the client gets no TableID back, only the code that the
// named routine returns.
HResult CSlotFace::ActivateTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::ActivateTable %s (Params='%s')", SlotID, Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    *pRetCode = ActivateNamedTable(SlotID, NotNull(Name), NotNull(Params), QStringLiteral("*"));
    return S_OK;
}

HResult CSlotFace::DeactivateTable(int32_t SlotID, const QString& Name, const QString& Params, int32_t* pRetCode)
{
    if (ComLogCommon())
        LogTrace("%d: SlotFace::DeactivateTable %s (Params='%s')", SlotID, Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    if (!HasSlot(SlotID)) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    *pRetCode = DeactivateNamedTable(SlotID, NotNull(Name), NotNull(Params), QStringLiteral("*"));
    return S_OK;
}

HResult CSlotFace::get_TableCode(int32_t SlotID, int32_t TableID, int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    // In the getters an unknown table is not an error: they give 0 or an empty text with S_OK. The
    // setters raise TableError for it.
    const auto b = FindTable(SlotID, TableID);
    *pVal = b ? b->m_nTableCode : 0;
    return S_OK;
}

HResult CSlotFace::get_TableName(int32_t SlotID, int32_t TableID, QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    *pVal = b ? NotNull(b->m_strName) : QStringLiteral("");
    return S_OK;
}

HResult CSlotFace::get_TableParams(int32_t SlotID, int32_t TableID, QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    *pVal = b ? NotNull(b->m_strParams) : QStringLiteral("");
    return S_OK;
}

HResult CSlotFace::get_AllTableFieldNames(int32_t SlotID, int32_t TableID, QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    *pVal = QStringLiteral("");
    // Lists the fields the catalog has for this table, not the ones the binding chose. Names are
    // compared without regard to case, and a name the catalog lacks leaves the empty text set
    // above.
    if (const auto b = FindTable(SlotID, TableID)) {
        for (const COMTABLE& t : GetAutomationTableCatalog()) {
            if (b->m_strName.compare(QLatin1String(t.Name), Qt::CaseInsensitive) == 0) {
                *pVal = CatalogFieldNames(t);
                break;
            }
        }
    }
    return S_OK;
}

HResult CSlotFace::get_TableFieldNames(int32_t SlotID, int32_t TableID, QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    *pVal = b ? NotNull(b->m_strFieldNames) : QStringLiteral("");
    return S_OK;
}

HResult CSlotFace::put_TableFieldNames(int32_t SlotID, int32_t TableID, const QString& newVal)
{
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    // A setter has no code to hand back, so an unknown table is reported by a TableError event and
    // the call still returns S_OK.
    if (!b) {
        NotifyTableError(SlotID, TableID, SFE_WRONGTABLEID);
        return S_OK;
    }
    const QString value = NotNull(newVal);
    if (b->m_strFieldNames == value)
        return S_OK;
    b->m_strFieldNames = value;
    // Resolved before the events, as in put_FieldNames, so that handlers and the TableFormat below
    // work with the new list. Rows already sent are not sent again.
    b->ResolveFields();
    m_events.Fire_TablePropertyChanged(m_nOpenID, SlotID, TableID, QStringLiteral("FieldNames"), Variant::Text(value));
    NotifyTableFormat(b.get());
    return S_OK;
}

HResult CSlotFace::get_UseSfx(int32_t SlotID, int32_t TableID, int16_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    *pVal = AsFlag(b && b->m_bUseSfx != 0);
    return S_OK;
}

HResult CSlotFace::put_UseSfx(int32_t SlotID, int32_t TableID, int16_t newVal)
{
    if (!HasSlot(SlotID))
        return S_FALSE;
    const auto b = FindTable(SlotID, TableID);
    if (!b) {
        NotifyTableError(SlotID, TableID, SFE_WRONGTABLEID);
        return S_OK;
    }
    // Takes effect with the next row, because ConvertRow reads the flag for each one. The flag is
    // stored as 0 or 1 while the event carries the client's number, so 5 is kept as 1 and reported
    // as 5.
    b->m_bUseSfx = newVal != 0 ? 1 : 0;
    m_events.Fire_TablePropertyChanged(m_nOpenID, SlotID, TableID, QStringLiteral("UseSfx"), Variant::I2(newVal));
    return S_OK;
}

// --- Notifications --------------------------------------------------------------------------------

void CSlotFace::NotifyConnected(int32_t SlotID, bool success)
{
    const int32_t code = success ? SFE_OK : SFE_SLOTCONNECTFAILED;
    m_events.Fire_Connected(m_nOpenID, SlotID, code, GetSfeMessage(code));
}

void CSlotFace::NotifyDisconnected(int32_t SlotID, bool success)
{
    const int32_t code = success ? SFE_OK : SFE_SLOTDISCONNECTFAILED;
    m_events.Fire_Disconnected(m_nOpenID, SlotID, code, GetSfeMessage(code));
}

void CSlotFace::NotifySynchronized(int32_t SlotID)
{
    m_events.Fire_Synchronized(m_nOpenID, SlotID);
}

void CSlotFace::NotifySlotFormat(int32_t SlotID)
{
    const PerSlot* s = Slot(SlotID);
    // With no resolved field there is nothing to describe, and the sinks get no event instead of
    // an empty array.
    if (!s || s->fields.empty())
        return;
    m_events.Fire_Format(m_nOpenID, SlotID, SlotStatusFormats(s->fields));
}

void CSlotFace::NotifySlotUpdate(int32_t SlotID)
{
    const PerSlot* s = Slot(SlotID);
    if (!s || s->fields.empty())
        return;
    // The values are read from the session, so a slot that has none sends no Update.
    const CRequestSocket* session = SessionOf(SlotID);
    if (!session)
        return;
    m_events.Fire_Update(m_nOpenID, SlotID, SlotStatusValues(*session, s->fields));
}

void CSlotFace::NotifyTableFormat(const CComTable* binding)
{
    if (!binding || binding->m_fields.empty())
        return;
    // The two arrays run in parallel: entry i of each belongs to field i of the binding, and both
    // must be filled in the same loop pass.
    Variant::Array names;
    Variant::Array formats;
    names.reserve(binding->m_fields.size());
    formats.reserve(binding->m_fields.size());
    for (const COMFIELD& f : binding->m_fields) {
        names.push_back(Variant::Text(QString::fromLatin1(f.Name)));
        formats.push_back(Variant::Text(QString::fromLatin1(f.Format)));
    }
    m_events.Fire_TableFormat(m_nOpenID, binding->m_nSlotIndex, binding->m_nTableID,
                              Variant::FromArray(std::move(names)), Variant::FromArray(std::move(formats)));
}

namespace {

// The row as the binding sends it: its record object or its array of
// values; Empty when it converts to nothing.
Variant ConvertRow(const CComTable& binding, const CItem& row)
{
    // The flag decides the form of the row, a record object or an array. A failed conversion gives
    // Empty in both cases, and the callers take that as a row not to be sent.
    if (binding.m_bUseSfx) {
        ObjectRef<AutomationObject> record;
        if (binding.RowToSfx(row, record) != S_OK || !record)
            return Variant();
        return Variant::Object(std::move(record));
    }
    Variant values = Variant::FromArray(row_arrays::Take());
    // A count of 0 or less means that no value was made, so the array is dropped.
    if (binding.RowToVariants(row, values) <= 0)
        return Variant();
    return values;
}

} // namespace

void CSlotFace::NotifyAddRow(const CComTable* binding, const CItem& row)
{
    if (!binding)
        return;
    // Converting a row is costly, so it is skipped when no sink would take it. Fire_AddRow is then
    // not reached, and the line it would have logged is written here, so that the log shows the
    // row either way.
    if (!m_events.AnyTakesRows()) {
        if (ComLogFireAddRow())
            LogTrace("%d: Fire_AddRow (TableID=%d, RowID=%d)", binding->m_nSlotIndex, binding->m_nTableID, row.m_nId);
        return;
    }
    Variant fields = ConvertRow(*binding, row);
    if (fields.IsEmpty())
        return;
    // The move picks the overload that hands the values on to the last sink, which may keep them
    // without a copy. Nothing may read fields after this call.
    m_events.Fire_AddRow(m_nOpenID, binding->m_nSlotIndex, binding->m_nTableID, row.m_nId, std::move(fields));
}

void CSlotFace::NotifyUpdateRow(const CComTable* binding, const CItem& row)
{
    if (!binding)
        return;
    // Same shortcut as in NotifyAddRow, with the log switch for updates.
    if (!m_events.AnyTakesRows()) {
        if (ComLogFireUpdateRow())
            LogTrace("%d: Fire_UpdateRow (TableID=%d, RowID=%d)", binding->m_nSlotIndex, binding->m_nTableID,
                     row.m_nId);
        return;
    }
    Variant fields = ConvertRow(*binding, row);
    if (fields.IsEmpty())
        return;
    m_events.Fire_UpdateRow(m_nOpenID, binding->m_nSlotIndex, binding->m_nTableID, row.m_nId, std::move(fields));
}

void CSlotFace::NotifyTableError(int32_t SlotID, int32_t TableID, int32_t code)
{
    m_events.Fire_TableError(m_nOpenID, SlotID, TableID, code, GetSfeMessage(code));
}

void CSlotFace::ReplicateTable(const std::shared_ptr<CComTable>& binding)
{
    // A binding that is inactive or has no replica attached has no rows to walk, and its client
    // gets not even a ReplBegin.
    if (!binding || !binding->m_bActive || !binding->m_pReplica)
        return;
    const int slot = binding->m_nSlotIndex;
    // Copied before the first event, because closing the table sets the binding's own ID to 0.
    const int32_t tableId = binding->m_nTableID;
    CTableList& replica = *binding->m_pReplica;
    if (ComLogCommon())
        LogTrace("%d: Table %s (TableID=%d) replication started", slot, binding->m_strName, tableId);
    QElapsedTimer elapsed;
    elapsed.start();

    // The walk holds the replica; with FreeReplication the pump in between
    // keeps the session's block messages back, so the rows stay as they are.
    QMutexLocker replicaLock(&replica.m_cs);
    // Declared after the lock, so the pump is destroyed before the replica is released, on the
    // early returns too. Without FreeReplication it stays null and no messages are dispatched
    // between rows.
    std::unique_ptr<CReplicationPump> pump;
    if (binding->m_bFreeReplication)
        pump = std::make_unique<CReplicationPump>();
    // From here to the end the sinks are called with the replica's lock held, so a handler that
    // waits for another thread needing this replica would not return.
    m_events.Fire_ReplBegin(m_nOpenID, slot, tableId);
    const qsizetype count = replica.GetCount();
    for (qsizetype i = 0; i < count; ++i) {
        if (pump)
            pump->Pump();
        // The pumped messages or the handler of the previous row may have closed or deactivated
        // the binding. The walk then ends at once, and no ReplEnd follows.
        if (!IsLive(slot, binding.get()))
            return;
        // Rows removed or hidden are not sent: their later changes never
        // would be, and the client would keep a row the terminal does not show.
        const CItem* row = replica.GetAt(i);
        if (row && row->IsVisible())
            NotifyAddRow(binding.get(), *row);
    }
    // Asked once more for the handler of the last row, and for that of ReplBegin when the replica
    // has no rows and the loop never ran.
    if (!IsLive(slot, binding.get()))
        return;
    m_events.Fire_ReplEnd(m_nOpenID, slot, tableId);
    if (ComLogCommon())
        LogTrace("%d: Table %s (TableID=%d) replication finished, total time is %d ms", slot, binding->m_strName,
                 tableId, int(elapsed.elapsed()));
}

void CSlotFace::OnRow(int slot, int tableCode, const QString& params, const CItem& row, RowEvent kind)
{
    if (!IsSlotOpened(slot))
        return;
    // A hidden row is not added or updated, but its deletion passes: the client may hold the row
    // from a time when it was visible and has to be told to drop it.
    if (kind != RowEvent::Delete && !row.IsVisible())
        return;
    for (const auto& b : MatchingActive(slot, tableCode, params)) {
        // A handler of an earlier delivery may have closed this binding.
        if (!IsLive(slot, b.get()))
            continue;
        switch (kind) {
        case RowEvent::Add: NotifyAddRow(b.get(), row); break;
        case RowEvent::Update: NotifyUpdateRow(b.get(), row); break;
        // A deletion carries only the row's ID, so there is nothing to convert and no need to ask
        // AnyTakesRows first.
        case RowEvent::Delete: m_events.Fire_DeleteRow(m_nOpenID, slot, b->m_nTableID, row.m_nId); break;
        }
    }
}

// Passes a notice about a whole table to the matching bindings. As in OnRow, the list is a copy
// and each binding is checked again just before its event, since a handler may have closed it.
void CSlotFace::OnTable(int slot, int tableCode, const QString& params, TableEvent kind)
{
    if (!IsSlotOpened(slot))
        return;
    for (const auto& b : MatchingActive(slot, tableCode, params)) {
        if (!IsLive(slot, b.get()))
            continue;
        const int32_t tableId = b->m_nTableID;
        switch (kind) {
        case TableEvent::Clear: m_events.Fire_ClearTable(m_nOpenID, slot, tableId); break;
        case TableEvent::ReplBegin: m_events.Fire_ReplBegin(m_nOpenID, slot, tableId); break;
        case TableEvent::ReplEnd: m_events.Fire_ReplEnd(m_nOpenID, slot, tableId); break;
        // Only the event is sent. Unlike CloseTable, this leaves the binding in the list with its
        // ID, so it can still be opened again.
        case TableEvent::Closed: m_events.Fire_TableClosed(m_nOpenID, slot, tableId); break;
        }
    }
}

void CSlotFace::OnTableOpened(int slot, CTableList& replica)
{
    if (!IsSlotOpened(slot))
        return;
    // Works in two steps: the bindings are attached under m_cs and collected here, then the events
    // go out with the lock released. A binding for which AttachToReplica returns false is left
    // out.
    std::vector<std::shared_ptr<CComTable>> announced;
    {
        QMutexLocker lock(&m_cs);
        if (PerSlot* s = Slot(slot)) {
            for (const auto& b : s->tables) {
                if (b->MatchesReplica(slot, replica) && b->AttachToReplica(&replica)) {
                    // Attached but not yet announced: MatchingActive passes over the binding until
                    // its format has gone out.
                    b->m_bAnnounced = 0;
                    announced.push_back(b);
                }
            }
        }
    }
    for (const auto& b : announced) {
        if (!IsLive(slot, b.get()))
            continue;
        // A binding that stays live gets TableOpened, TableFormat if it has fields, ClearTable,
        // ReplBegin, one AddRow for each visible row that converts, and ReplEnd. Each of these can
        // run a handler that closes the table, hence the repeated IsLive checks.
        m_events.Fire_TableOpened(m_nOpenID, slot, b->m_nTableID);
        if (!IsLive(slot, b.get()))
            continue;
        NotifyTableFormat(b.get());
        {
            // Bindings announced in one go are all active at once, but a
            // notice raised from a handler of an earlier event (or dispatched
            // by an earlier binding's free replication) must not reach this
            // one before its format; its own walk sends the rows it missed.
            QMutexLocker lock(&m_cs);
            b->m_bAnnounced = 1;
        }
        if (!IsLive(slot, b.get()))
            continue;
        // Clears what the client may hold from an earlier opening of the table, since the walk
        // below sends all visible rows anew.
        m_events.Fire_ClearTable(m_nOpenID, slot, b->m_nTableID);
        ReplicateTable(b);
    }
}

// Lets each binding of the slot drop this replica if it is attached to it, before the pointer is
// used again. No event is fired, so the whole loop can run under m_cs.
void CSlotFace::OnTableEmptied(int slot, const CTableList& replica)
{
    QMutexLocker lock(&m_cs);
    if (PerSlot* s = Slot(slot))
        for (const auto& b : s->tables)
            b->DetachFromEmptied(&replica);
}

// Only marks the bindings and fires nothing. They keep their IDs, so the TableID a client holds is
// still the right one when OnSessionReady opens the table again.
void CSlotFace::OnSessionEnded(int slot)
{
    QMutexLocker lock(&m_cs);
    if (PerSlot* s = Slot(slot))
        for (const auto& b : s->tables)
            if (b->m_nTableID != 0)
                b->m_bReopen = 1;
}

void CSlotFace::OnSessionReady(int slot)
{
    // The marked bindings are collected under m_cs and reopened without it, because reopening and
    // the events after it may lead back into this object.
    std::vector<std::shared_ptr<CComTable>> stale;
    {
        QMutexLocker lock(&m_cs);
        if (PerSlot* s = Slot(slot))
            for (const auto& b : s->tables)
                if (b->m_nTableID != 0 && b->m_bReopen)
                    stale.push_back(b);
    }
    for (const auto& b : stale) {
        // A handler of an earlier event may have closed it meanwhile.
        if (b->m_nTableID == 0)
            continue;
        const int32_t code = ReopenComTable(*b);
        if (b->m_bReopen)
            continue;   // not connected yet: a later notice tries again
        if (ComLogCommon())
            LogTrace("%d: SlotFace: table %s (TableID=%d) opened again: %d", slot, b->m_strName, b->m_nTableID, code);
        // Tells the client that the table could not be opened again. The binding stays in the
        // list, but its mark is gone, so the next OnSessionReady passes over it unless
        // OnSessionEnded has marked it anew.
        if (code != SFE_OK)
            m_events.Fire_TableClosed(m_nOpenID, slot, b->m_nTableID);
    }
}

