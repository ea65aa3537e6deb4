/*
 * Implements a client's handle on one slot and the collection that hands such handles out. Most
 * properties are forwarded to the private base CSlotProperties with the SlotID as it stands at the
 * call, so rebinding the object changes what they all refer to. Changes come back through Changed
 * and leave as PropertyChanged to this object's own sinks. Open sets the binding and then raises
 * its events in a fixed order, with the field list resolved in between. Constructor and
 * FinalRelease form a pair: one enters the object in SlotList, the other takes it out.
 */
#include "automation/Slot.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/ComEventSwitches.h"
#include "automation/ComTable.h"
#include "automation/ObjectLists.h"
#include "automation/SfeResult.h"
#include "automation/SfxObjects.h"
#include "automation/SlotTable.h"
#include "core/LogTrace.h"
#include "platform/automation/ObjectFactory.h"
#include "session/RequestSocket.h"

namespace {

// The SessionState value at which Open adds Synchronized to its events.
constexpr int kStateReady = 7;
// The one GetState value from which ConnectDefault starts a session; for every other it answers
// SFE_ALREADYCONNECTED.
constexpr int kStateDisconnected = 0;

// A null text from a client is the empty text, as the getters give it.
QString NotNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The record a firm or client method was handed: E_INVALIDARG for anything
// but an object, E_NOINTERFACE for an object of another kind.
template <class Record>
HResult CheckRecord(const Variant& value)
{
    const auto* object = value.If<ObjectRef<AutomationObject>>();
    // A Variant that holds no object reference and one whose reference is empty are answered
    // alike; past this test the cast below has a real object to look at.
    if (!object || !*object)
        return E_INVALIDARG;
    // The dynamic type decides, so an object of a class derived from Record passes too.
    return dynamic_cast<Record*>(object->get()) ? S_OK : E_NOINTERFACE;
}

} // namespace

// The OpenID is drawn once and is const, so it stays the same however often the client opens
// another slot. The default field names are stored as text only: m_fields stays empty here, since
// nothing has called ResolveFields yet.
CSlot::CSlot()
    : m_nOpenID(NextSlotOpenID())
    , m_strFieldNames(QStringLiteral("ID,Caption,Server,Login,State,TotalIn,TotalOut,RealIn,RealOut,Connects"))
{
    // The list is given the bare pointer, which is why FinalRelease has to take it out again
    // before the object goes.
    SlotList().Add(this);
}

CSlot::~CSlot() = default;

HResult CSlot::FinalConstruct()
{
    // No client has bound the object yet, so the line has a star where the release line gives the
    // SlotID.
    if (ComLogCreate())
        LogTrace("*: Slot::Create (OpenID=%d)", m_nOpenID);
    return S_OK;
}

void CSlot::FinalRelease()
{
    // Taken out of the list first, so whoever walks SlotList no longer meets this object while its
    // sinks are being dropped. The destructor does none of this; the clean-up rests on
    // FinalRelease being called.
    SlotList().Remove(this);
    m_events.Connections().Clear();
    if (ComLogCreate())
        LogTrace("%d: Slot::Release (OpenID=%d)", SlotID(), m_nOpenID);
}

HResult CSlot::Advise(std::shared_ptr<ISlotEvents> sink, uint32_t* pdwCookie)
{
    // The log line comes after the call so that it can show the cookie just written; a null
    // pdwCookie is logged as 0. The result goes back to the caller unchanged, failures included.
    const HResult hr = m_events.Connections().Advise(std::move(sink), pdwCookie);
    if (ComLogAdvise())
        LogTrace("*: Slot::Advise (OpenID=%d, Cookie=%08x)", m_nOpenID, pdwCookie ? *pdwCookie : 0u);
    return hr;
}

HResult CSlot::Unadvise(uint32_t dwCookie)
{
    // Logged whether or not the cookie was known; the log line does not show the result, the
    // caller gets it.
    const HResult hr = m_events.Connections().Unadvise(dwCookie);
    if (ComLogAdvise())
        LogTrace("%d: Slot::Unadvise (OpenID=%d, Cookie=%08x)", SlotID(), m_nOpenID, dwCookie);
    return hr;
}

void CSlot::SetFieldNames(const QString& text)
{
    // ResolveFields reads the member, not an argument, so the text must be stored before the call.
    // No event is raised here; put_FieldNames does that for client calls.
    m_strFieldNames = text;
    ResolveFields();
}

void CSlot::ResolveFields()
{
    // Emptied before parsing, so nothing chosen by an earlier text stays in the list, whatever
    // ParseFieldList adds to it.
    m_fields.clear();
    ParseFieldList(SlotStatusFields(), m_strFieldNames, m_fields);
}

// The base's hook for reporting a changed property. For example, put_Visible goes down as
// put_SlotVisible, is reported here as "SlotVisible" and reaches the sinks as "Visible"; other
// names pass through as Latin-1 text. FieldNames does not take this way, as put_FieldNames fires
// its event itself.
void CSlot::Changed(int32_t SlotID, const char* name, const Variant& value)
{
    // The client entry object's SlotVisible is this object's Visible.
    const QString property = qstrcmp(name, "SlotVisible") == 0 ? QStringLiteral("Visible") : QString::fromLatin1(name);
    m_events.Fire_PropertyChanged(SlotID, property, value);
}

// False both when there is no host and when the host has no slot of this SlotID. An object never
// opened still has SlotID 0, so it asks for slot 0 and does not count as unbound.
bool CSlot::HasSlot() const
{
    IAutomationHost* host = GetAutomationHost();
    return host && host->GetSlot(SlotID());
}

// --- Properties ------------------------------------------------------------------------------------

HResult CSlot::get_ID(int32_t* pVal)
{
    // Answered from the object alone: the SlotID is given with S_OK even if the host has no such
    // slot.
    if (!pVal)
        return E_POINTER;
    *pVal = SlotID();
    return S_OK;
}

HResult CSlot::get_OpenID(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_nOpenID;
    return S_OK;
}

// The pattern of the forwarded getters: nothing is checked here, so a null pVal and a SlotID
// without a slot are both left to CSlotProperties.
HResult CSlot::get_Caption(QString* pVal)
{
    return CSlotProperties::get_Caption(SlotID(), pVal);
}

HResult CSlot::put_Caption(const QString& newVal)
{
    // Refused before the base is called, so nothing is stored and no event goes out. Only a null
    // text is refused: an empty one that is not null is passed on. The other text puts do the
    // same.
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Caption(SlotID(), newVal);
}

HResult CSlot::get_Server(QString* pVal)
{
    return CSlotProperties::get_Server(SlotID(), pVal);
}

HResult CSlot::put_Server(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Server(SlotID(), newVal);
}

HResult CSlot::get_Login(QString* pVal)
{
    return CSlotProperties::get_Login(SlotID(), pVal);
}

HResult CSlot::put_Login(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Login(SlotID(), newVal);
}

HResult CSlot::get_Protected(int16_t* pVal)
{
    return CSlotProperties::get_Protected(SlotID(), pVal);
}

HResult CSlot::put_Protected(int16_t newVal)
{
    return CSlotProperties::put_Protected(SlotID(), newVal);
}

HResult CSlot::get_KeyName(QString* pVal)
{
    return CSlotProperties::get_KeyName(SlotID(), pVal);
}

HResult CSlot::put_KeyName(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_KeyName(SlotID(), newVal);
}

HResult CSlot::get_State(QString* pVal)
{
    return CSlotProperties::get_State(SlotID(), pVal);
}

HResult CSlot::get_ServerVersion(QString* pVal)
{
    return CSlotProperties::get_ServerVersion(SlotID(), pVal);
}

HResult CSlot::get_Timer1(int32_t* pVal)
{
    return CSlotProperties::get_Timer1(SlotID(), pVal);
}

HResult CSlot::put_Timer1(int32_t newVal)
{
    return CSlotProperties::put_Timer1(SlotID(), newVal);
}

HResult CSlot::get_Timer2(int32_t* pVal)
{
    return CSlotProperties::get_Timer2(SlotID(), pVal);
}

HResult CSlot::put_Timer2(int32_t newVal)
{
    return CSlotProperties::put_Timer2(SlotID(), newVal);
}

HResult CSlot::get_NoResponseTimeout(int32_t* pVal)
{
    return CSlotProperties::get_NoResponseTimeout(SlotID(), pVal);
}

HResult CSlot::put_NoResponseTimeout(int32_t newVal)
{
    return CSlotProperties::put_NoResponseTimeout(SlotID(), newVal);
}

HResult CSlot::get_LockedRefresh(int16_t* pVal)
{
    return CSlotProperties::get_LockedRefresh(SlotID(), pVal);
}

HResult CSlot::put_LockedRefresh(int16_t newVal)
{
    return CSlotProperties::put_LockedRefresh(SlotID(), newVal);
}

HResult CSlot::get_SessionID(int32_t* pVal)
{
    return CSlotProperties::get_SessionID(SlotID(), pVal);
}

HResult CSlot::get_BrokerRef(QString* pVal)
{
    return CSlotProperties::get_BrokerRef(SlotID(), pVal);
}

HResult CSlot::get_ServerType(QString* pVal)
{
    return CSlotProperties::get_ServerType(SlotID(), pVal);
}

HResult CSlot::get_SystemTime(Variant* pVal)
{
    return CSlotProperties::get_SystemTime(SlotID(), pVal);
}

HResult CSlot::get_Filter1(QString* pVal)
{
    return CSlotProperties::get_Filter1(SlotID(), pVal);
}

HResult CSlot::put_Filter1(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Filter1(SlotID(), newVal);
}

HResult CSlot::get_Filter2(QString* pVal)
{
    return CSlotProperties::get_Filter2(SlotID(), pVal);
}

HResult CSlot::put_Filter2(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Filter2(SlotID(), newVal);
}

HResult CSlot::get_Ticker(QString* pVal)
{
    return CSlotProperties::get_Ticker(SlotID(), pVal);
}

HResult CSlot::put_Ticker(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Ticker(SlotID(), newVal);
}

HResult CSlot::get_Period(QString* pVal)
{
    return CSlotProperties::get_Period(SlotID(), pVal);
}

HResult CSlot::put_Period(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Period(SlotID(), newVal);
}

HResult CSlot::get_StartTime(Variant* pVal)
{
    return CSlotProperties::get_StartTime(SlotID(), pVal);
}

HResult CSlot::put_StartTime(const Variant& newVal)
{
    return CSlotProperties::put_StartTime(SlotID(), newVal);
}

HResult CSlot::get_EndTime(Variant* pVal)
{
    return CSlotProperties::get_EndTime(SlotID(), pVal);
}

HResult CSlot::put_EndTime(const Variant& newVal)
{
    return CSlotProperties::put_EndTime(SlotID(), newVal);
}

HResult CSlot::get_Depth(int32_t* pVal)
{
    return CSlotProperties::get_Depth(SlotID(), pVal);
}

HResult CSlot::put_Depth(int32_t newVal)
{
    return CSlotProperties::put_Depth(SlotID(), newVal);
}

HResult CSlot::get_Description(QString* pVal)
{
    return CSlotProperties::get_Description(SlotID(), pVal);
}

HResult CSlot::put_Description(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    return CSlotProperties::put_Description(SlotID(), newVal);
}

HResult CSlot::get_Subscribed(int16_t* pVal)
{
    return CSlotProperties::get_Subscribed(SlotID(), pVal);
}

HResult CSlot::get_ServerTimeZone(int32_t* pVal)
{
    return CSlotProperties::get_ServerTimeZone(SlotID(), pVal);
}

HResult CSlot::get_MaxOrderbookSize(int32_t* pVal)
{
    return CSlotProperties::get_MaxOrderbookSize(SlotID(), pVal);
}

HResult CSlot::put_MaxOrderbookSize(int32_t newVal)
{
    return CSlotProperties::put_MaxOrderbookSize(SlotID(), newVal);
}

HResult CSlot::get_IcebergSupport(int32_t* pVal)
{
    return CSlotProperties::get_IcebergSupport(SlotID(), pVal);
}

HResult CSlot::get_IcebergMaxHiddenRatio(int32_t* pVal)
{
    return CSlotProperties::get_IcebergMaxHiddenRatio(SlotID(), pVal);
}

HResult CSlot::get_IcebergMinVisibleValue(double* pVal)
{
    return CSlotProperties::get_IcebergMinVisibleValue(SlotID(), pVal);
}

// The base knows this property as SlotVisible, because there it stands beside the properties of
// other things; Changed turns the name back.
HResult CSlot::get_Visible(int16_t* pVal)
{
    return CSlotProperties::get_SlotVisible(SlotID(), pVal);
}

HResult CSlot::put_Visible(int16_t newVal)
{
    return CSlotProperties::put_SlotVisible(SlotID(), newVal);
}

// Lists the whole status field table in its own order, independent of what this client chose in
// FieldNames. Two fields A and B give "A,B", the comma-separated form that the default field names
// also have.
HResult CSlot::get_AllFieldNames(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    QStringList names;
    for (const COMFIELD& f : SlotStatusFields())
        names.append(QString::fromLatin1(f.Name));
    *pVal = names.join(u',');
    return S_OK;
}

// SetFieldNames accepts a null text that put_FieldNames would refuse, so the stored text is passed
// through NotNull on its way out.
HResult CSlot::get_FieldNames(QString* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = NotNull(m_strFieldNames);
    return S_OK;
}

HResult CSlot::put_FieldNames(const QString& newVal)
{
    if (newVal.isNull())
        return E_FAIL;
    // An equal text ends here: no second resolving and no PropertyChanged. The comparison is
    // exact, so the same names in another order count as a change.
    if (newVal == m_strFieldNames)
        return S_OK;
    // Resolved before the event, so a sink that asks for the fields from its handler already gets
    // the new list.
    SetFieldNames(newVal);
    m_events.Fire_PropertyChanged(SlotID(), QStringLiteral("FieldNames"), Variant::Text(newVal));
    return S_OK;
}

HResult CSlot::get_UID(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    // The session's change counter, read atomically. Without a session the answer is 0 with S_OK,
    // where get_tables and GetCurrentState answer S_FALSE for a missing slot.
    CRequestSocket* s = SessionOf(SlotID());
    *pVal = s ? s->m_nChangeCount.load() : 0;
    return S_OK;
}

HResult CSlot::get_tables(Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    // On this path, and when creating the collection fails, pVal is left as the caller had it.
    if (!HasSlot())
        return S_FALSE;
    ObjectRef<CSlotTables> tables;
    const HResult hr = CreateObject(tables);
    if (hr != S_OK)
        return hr;
    // Filled before it is handed over, and for the SlotID of this moment; a later Open of another
    // slot does not refill a collection already given out.
    tables->Fill(SlotID());
    *pVal = Variant::Object(std::move(tables));
    return S_OK;
}

// --- Methods -----------------------------------------------------------------------------------------

HResult CSlot::Open(int32_t ID, int32_t* pOpenID)
{
    if (!pOpenID)
        return E_POINTER;
    *pOpenID = 0;
    IAutomationHost* host = GetAutomationHost();
    IAutomationSlot* slot = host ? host->GetSlot(ID) : nullptr;
    if (!slot) {
        // The event carries the SlotID the object still has, not the ID asked for: a failed Open
        // leaves an earlier binding in place. The call itself returns S_OK, so a caller must look
        // at the OpenID, which is 0 here, to see the failure.
        m_events.Fire_Error(SlotID(), SFE_WRONGSLOTID, GetSfeMessage(SFE_WRONGSLOTID));
        return S_OK;
    }
    // Bound before the first event, so a handler of Opened that reads a property already gets the
    // new slot's value.
    SetSlotID(ID);
    *pOpenID = m_nOpenID;
    m_events.Fire_Opened(ID, m_nOpenID);
    // Resolved after Opened, so a client that sets FieldNames from its Opened handler gets the
    // Format of its own choice below.
    ResolveFields();
    // One format text per resolved field, in the order of m_fields: three fields give an array of
    // three. When no field was resolved there is no Format event at all.
    if (!m_fields.empty()) {
        Variant::Array formats;
        formats.reserve(m_fields.size());
        for (const COMFIELD& f : m_fields)
            formats.push_back(Variant::Text(QString::fromLatin1(f.Format)));
        m_events.Fire_Format(ID, m_nOpenID, Variant::FromArray(std::move(formats)));
    }
    // A slot that became ready before this client opened it is reported now; in any other state
    // Open stays silent about it.
    if (slot->SessionState() == kStateReady)
        m_events.Fire_Synchronized(ID);
    return S_OK;
}

HResult CSlot::Close(int32_t OpenID, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = -1;
    // Without a slot the client gets the code alone, and no Closed event is raised.
    if (!HasSlot()) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    m_events.Fire_Closed(SlotID(), OpenID);
    *pRetCode = SFE_OK;
    return S_OK;
}

HResult CSlot::Connect(const QString& Server, const QString& Login, const QString& Password, QString* pResultMsg,
                       int32_t* pRetCode)
{
    return CSlotProperties::Connect(SlotID(), Server, Login, Password, pResultMsg, pRetCode);
}

HResult CSlot::ConnectDefault(QString* pResultMsg, int32_t* pRetCode)
{
    // Both pointers are checked before anything else, because each answer below writes a code and
    // a message, and a session must not be started that could not be answered.
    if (!pResultMsg || !pRetCode)
        return E_POINTER;
    CRequestSocket* s = SessionOf(SlotID());
    if (!s)
        return SetSfeResult(SFE_WRONGSLOTID, pRetCode, pResultMsg);
    if (s->GetState() != kStateDisconnected)
        return SetSfeResult(SFE_ALREADYCONNECTED, pRetCode, pResultMsg);
    // Set before OpenSession, so the mark is already there while the session opens.
    s->m_bAutomationConnect = 1;
    s->OpenSession(0);
    // Says only that the session was told to open; whether it gets connected is not known from
    // this answer.
    return SetSfeResult(SFE_OK, pRetCode, pResultMsg);
}

HResult CSlot::Disconnect(QString* pResultMsg, int32_t* pRetCode)
{
    if (!pResultMsg || !pRetCode)
        return E_POINTER;
    if (!HasSlot())
        return SetSfeResult(SFE_WRONGSLOTID, pRetCode, pResultMsg);
    // HasSlot gives only a yes or no, so the host is fetched again. The session state is not
    // looked at: a slot already disconnected is also handed to PostCloseSession and answered with
    // SFE_OK.
    if (IAutomationHost* host = GetAutomationHost())
        host->PostCloseSession(SlotID());
    return SetSfeResult(SFE_OK, pRetCode, pResultMsg);
}

HResult CSlot::SelectTimer(int32_t TimerID, int32_t* pRetCode)
{
    return CSlotProperties::SelectTimer(SlotID(), TimerID, pRetCode);
}

HResult CSlot::SetVisible(int16_t Visible, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    if (!HasSlot()) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    put_Visible(Visible);
    return S_OK;
}

HResult CSlot::GetCurrentState(int32_t* pState)
{
    if (!pState)
        return E_POINTER;
    // Gives the state as the number Open compares with kStateReady, where get_State gives a text.
    // Without a slot, pState is not written.
    IAutomationHost* host = GetAutomationHost();
    IAutomationSlot* slot = host ? host->GetSlot(SlotID()) : nullptr;
    if (!slot)
        return S_FALSE;
    *pState = slot->SessionState();
    return S_OK;
}

HResult CSlot::GetTableList(Variant* pvarList)
{
    if (!pvarList)
        return E_POINTER;
    if (!HasSlot())
        return S_FALSE;
    FillTableNameList(pvarList);
    return S_OK;
}

HResult CSlot::ActivateTable(const QString& Name, const QString& Params, int32_t* pRetCode)
{
    // Logged ahead of the checks, so refused calls show up in the trace too.
    if (ComLogCommon())
        LogTrace("%d: Slot::ActivateTable %s (Params='%s')", SlotID(), Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = -1;
    if (!HasSlot()) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    // A local table binding does the work and is gone when the method returns. Name and params are
    // read back from it after Init, so what is opened is what Init stored, and they are passed as
    // copies that do not refer to its members.
    CComTable binding;
    binding.Init(SlotID(), NotNull(Name), NotNull(Params), QStringLiteral("*"));
    const QString name = binding.m_strName;
    // Open serves as the question whether the table is active. SFE_OK means it is, which for this
    // method is the answer SFE_TABLEALREADYACTIVATED; SFE_TABLENOTACTIVATED leads to Activate,
    // whose code is returned; every other code goes to the client as it is.
    int32_t code = binding.Open(name, QString(binding.m_strParams));
    if (code == SFE_OK)
        code = SFE_TABLEALREADYACTIVATED;
    else if (code == SFE_TABLENOTACTIVATED)
        code = binding.Activate(name, QString(binding.m_strParams));
    *pRetCode = code;
    return S_OK;
}

HResult CSlot::DeactivateTable(const QString& Name, const QString& Params, int32_t* pRetCode)
{
    if (ComLogCommon())
        LogTrace("%d: Slot::DeactivateTable %s (Params='%s')", SlotID(), Name, Params);
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = -1;
    if (!HasSlot()) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    CComTable binding;
    binding.Init(SlotID(), NotNull(Name), NotNull(Params), QStringLiteral("*"));
    const QString name = binding.m_strName;
    const QString params = binding.m_strParams;
    // The reverse of ActivateTable: only a table that opens is closed, and the code of Close is
    // the answer. If Open fails, its code is returned and nothing is closed.
    int32_t code = binding.Open(name, params);
    if (code == SFE_OK)
        code = binding.Close(name, params);
    *pRetCode = code;
    return S_OK;
}

// The record is judged before the other arguments are used. A text gives E_INVALIDARG, a
// CSfxClient object that is no CSfxFirm gives E_NOINTERFACE, and a CSfxFirm gets as far as
// MethodNotSupported, which is handed the result pointers.
HResult CSlot::AddFirm(const Variant& varFirm, int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode)
{
    const HResult hr = CheckRecord<CSfxFirm>(varFirm);
    return hr != S_OK ? hr : MethodNotSupported(pClientID, pResultMsg, pRetCode);
}

HResult CSlot::ChangeFirm(const Variant& varFirm, QString* pResultMsg, int32_t* pRetCode)
{
    const HResult hr = CheckRecord<CSfxFirm>(varFirm);
    return hr != S_OK ? hr : MethodNotSupported(pResultMsg, pRetCode);
}

// Takes an identifier and no record, so there is nothing to check for its kind before the answer.
HResult CSlot::DeleteFirm(const QString&, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

// As AddFirm, but here the record must be a CSfxClient.
HResult CSlot::AddClient(const Variant& varClient, int32_t* pClientID, QString* pResultMsg, int32_t* pRetCode)
{
    const HResult hr = CheckRecord<CSfxClient>(varClient);
    return hr != S_OK ? hr : MethodNotSupported(pClientID, pResultMsg, pRetCode);
}

HResult CSlot::ChangeClient(const Variant& varClient, QString* pResultMsg, int32_t* pRetCode)
{
    const HResult hr = CheckRecord<CSfxClient>(varClient);
    return hr != S_OK ? hr : MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSlot::DeleteClient(int32_t, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

HResult CSlot::AddNews(const QString&, const QString&, const QString&, const QString&, int32_t* pNewsNo,
                       QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pNewsNo, pResultMsg, pRetCode);
}

HResult CSlot::DeleteNews(int32_t, QString* pResultMsg, int32_t* pRetCode)
{
    return MethodNotSupported(pResultMsg, pRetCode);
}

// --- Collection --------------------------------------------------------------------------------------

HResult CSlots::get_Count(int32_t* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = int32_t(m_items.size());
    return S_OK;
}

HResult CSlots::get_Item(int32_t Index, Variant* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = Variant::NullUnknownValue();
    // The first test is what stops 0, which the size test would let through and the subtraction
    // below would turn into a huge index. With three items, 1 to 3 reach places 0 to 2, while 0
    // and 4 are refused.
    if (Index < 1 || size_t(Index) > m_items.size())
        return E_INVALIDARG;
    *pVal = m_items[size_t(Index) - 1];
    return S_OK;
}

// Drops the objects of an earlier call and builds new ones; a count of 0 or less leaves the
// collection empty.
void CSlots::Fill(int32_t count)
{
    m_items.clear();
    for (int32_t i = 0; i < count; ++i) {
        ObjectRef<CSlot> slot;
        if (CreateObject(slot) != S_OK || !slot)
            continue;
        // SlotIDs start at 0 while get_Item counts from 1, so the object bound to slot 0 is the
        // first item. Only the binding is set: Open is not called, so no events are raised and the
        // object's field list stays empty.
        slot->SetSlotID(i);
        m_items.push_back(Variant::Object(std::move(slot)));
    }
}
