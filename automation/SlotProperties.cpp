/*
 * Reads and changes the session behind a SlotID on behalf of automation clients, and starts that
 * session on request. The getters go through Read, which finds the session anew and applies one
 * picker function to it. A typical put finds the session, leaves on an equal value, stores the new
 * one, refreshes what depends on it, and then calls Changed, which the owner turns into its
 * client's event. Values that Connect does not take as arguments, such as the protection flag and
 * key name, must be set before it, because it writes them to the profile from the session.
 */
#include "automation/SlotProperties.h"

#include "automation/AutomationDate.h"
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "automation/ComEventSwitches.h"
#include "automation/SessionSlot.h"
#include "automation/SfeResult.h"
#include "core/LogTrace.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"
#include "session/PasswordDigest.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"

namespace {

// The value of GetState that lets Connect go on; any other state is answered with
// SFE_ALREADYCONNECTED.
constexpr int kStateDisconnected = 0;
constexpr int kStringInternalError = 2218;

// True is 1 here, not the -1 of VARIANT_TRUE, so clients should test for nonzero.
int16_t AsFlag(bool value)
{
    return value ? 1 : 0;
}

// A null text from a client is the empty text: the getters never give null.
QString NotNull(const QString& text)
{
    // Qt compares a null and an empty QString as equal, so the puts cannot tell them apart by ==.
    // The explicit isNull test is what makes a null text empty but not null.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// The session is looked up on each call and not kept. Null can mean no host, no slot or a slot
// without a session, and callers treat the three alike.
CRequestSocket* CSlotProperties::SessionOf(int32_t SlotID) const
{
    IAutomationHost* host = GetAutomationHost();
    IAutomationSlot* slot = host ? host->GetSlot(SlotID) : nullptr;
    return slot ? slot->Session() : nullptr;
}

// The connection row is renewed in either case; the window titles only when asked for and when
// there is a host.
void CSlotProperties::RefreshSlot(CRequestSocket& session, bool titles)
{
    session.UpdateConnectionRow();
    if (titles) {
        if (IAutomationHost* host = GetAutomationHost())
            host->UpdateSlotTitles(session.m_nSlot);
    }
}

// The pointer is tested before the slot, so a null pointer gives E_POINTER even for an unknown
// SlotID. The value is written only when a session was found.
template <typename T, typename Get>
HResult CSlotProperties::Read(int32_t SlotID, T* pVal, Get get) const
{
    if (!pVal)
        return E_POINTER;
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    *pVal = get(*s);
    return S_OK;
}

// The pointer to member picks the session's field, so one body serves the text getters and a null
// field still reads as empty text.
HResult CSlotProperties::GetText(int32_t SlotID, QString* pVal, QString CRequestSocket::*member)
{
    return Read(SlotID, pVal, [member](const CRequestSocket& s) { return NotNull(s.*member); });
}

// Common path of the text puts that need no title or row refresh. With "A" stored, putting "A"
// again returns S_OK with no publishing and no event; putting "B" stores, publishes and then tells
// the client.
HResult CSlotProperties::PutText(int32_t SlotID, const QString& newVal, QString CRequestSocket::*member, const char* name)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    const QString value = NotNull(newVal);
    if (s->*member == value)
        return S_OK;
    s->*member = value;
    // Filter1, Filter2, Ticker and Period reach a running worker.
    s->PublishTableSettings();
    // Told last, so a client that reads the property back from its event handler finds the new
    // value.
    Changed(SlotID, name, Variant::Text(value));
    return S_OK;
}

HResult CSlotProperties::get_Caption(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strCaption);
}

HResult CSlotProperties::put_Caption(int32_t SlotID, const QString& newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    const QString value = NotNull(newVal);
    // The given text is compared with the stored, trimmed one. After " Desk " is put, "Desk" is
    // stored: putting "Desk" then changes nothing, while putting " Desk " again differs and runs
    // the whole update and its event once more.
    if (s->m_strCaption == value)
        return S_OK;
    // The slot keeps its caption without surrounding blanks; the client is
    // told the text it gave.
    s->m_strCaption = value.trimmed();
    RefreshSlot(*s, true);
    if (IAutomationHost* host = GetAutomationHost())
        host->RefillSlotCombo();
    Changed(SlotID, "Caption", Variant::Text(value));
    return S_OK;
}

HResult CSlotProperties::get_Server(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strServer);
}

// Does not use PutText, because the server needs the connection row and window titles renewed and
// no table settings published. put_Login follows the same path.
HResult CSlotProperties::put_Server(int32_t SlotID, const QString& newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    const QString value = NotNull(newVal);
    if (s->m_strServer == value)
        return S_OK;
    s->m_strServer = value;
    RefreshSlot(*s, true);
    Changed(SlotID, "Server", Variant::Text(value));
    return S_OK;
}

HResult CSlotProperties::get_Login(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strLogin);
}

HResult CSlotProperties::put_Login(int32_t SlotID, const QString& newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    const QString value = NotNull(newVal);
    if (s->m_strLogin == value)
        return S_OK;
    s->m_strLogin = value;
    RefreshSlot(*s, true);
    Changed(SlotID, "Login", Variant::Text(value));
    return S_OK;
}

HResult CSlotProperties::get_Protected(int32_t SlotID, int16_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return AsFlag(s.m_bSecureConnection != 0); });
}

HResult CSlotProperties::put_Protected(int32_t SlotID, int16_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    // Both sides are reduced to true or false first. With 1 stored, a put of 5 is therefore no
    // change; with 0 stored it stores 1, while the event carries 5.
    if ((s->m_bSecureConnection != 0) == (newVal != 0))
        return S_OK;
    s->m_bSecureConnection = newVal != 0 ? 1 : 0;
    Changed(SlotID, "Protected", Variant::I2(newVal));
    return S_OK;
}

HResult CSlotProperties::get_KeyName(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strPublicKeyName);
}

HResult CSlotProperties::put_KeyName(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strPublicKeyName, "KeyName");
}

// Gives the session's status text, not the state number that Connect tests.
HResult CSlotProperties::get_State(int32_t SlotID, QString* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return NotNull(s.StatusText()); });
}

HResult CSlotProperties::get_ServerVersion(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strVersion);
}

// Shared by both timer periods. The period is stored before ApplyRefreshMode runs, so that call
// works with the new number, and the client's event is raised before either refresh step.
HResult CSlotProperties::PutTimer(int32_t SlotID, int32_t newVal, int CRequestSocket::*member, const char* name)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    if (s->*member == newVal)
        return S_OK;
    s->*member = newVal;
    Changed(SlotID, name, Variant::I4(newVal));
    // With neither timer selected, the connection row is renewed here directly, as SelectTimer
    // does for timer 0.
    if (!s->m_bFastRefresh && !s->m_bSlowRefresh)
        s->UpdateConnectionRow();
    // A new period of the selected timer takes effect at once.
    ApplyRefreshMode(*s);
    return S_OK;
}

HResult CSlotProperties::get_Timer1(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nPeriod1; });
}

HResult CSlotProperties::put_Timer1(int32_t SlotID, int32_t newVal)
{
    return PutTimer(SlotID, newVal, &CRequestSocket::m_nPeriod1, "Timer1");
}

HResult CSlotProperties::get_Timer2(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nPeriod2; });
}

HResult CSlotProperties::put_Timer2(int32_t SlotID, int32_t newVal)
{
    return PutTimer(SlotID, newVal, &CRequestSocket::m_nPeriod2, "Timer2");
}

HResult CSlotProperties::get_NoResponseTimeout(int32_t SlotID, int32_t* pVal)
{
    // The stored number outlives switching off, so the flag decides: 0 is read whenever the
    // reconnect is off, whatever number is still held.
    return Read(SlotID, pVal,
                [](const CRequestSocket& s) { return s.m_bNoResponseReconnect ? s.m_nNoResponseReconnect.load() : 0; });
}

HResult CSlotProperties::put_NoResponseTimeout(int32_t SlotID, int32_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    // Putting 30 stores 30 and switches the reconnect on. Putting 0 or a negative number only
    // switches it off and leaves the 30 in place. There is no test for an equal value, so the
    // event is raised on every put that finds a session.
    if (newVal > 0) {
        // The number goes in before the flag, so the flag is not switched on over an old timeout.
        s->m_nNoResponseReconnect = newVal;
        s->m_bNoResponseReconnect = 1;
    } else {
        s->m_bNoResponseReconnect = 0;
    }
    Changed(SlotID, "NoResponseTimeout", Variant::I4(newVal));
    return S_OK;
}

HResult CSlotProperties::get_LockedRefresh(int32_t SlotID, int16_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return AsFlag(s.m_bLockedRefresh != 0); });
}

HResult CSlotProperties::put_LockedRefresh(int32_t SlotID, int16_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    // Stored without comparing, so a put of the same value still raises the event.
    s->m_bLockedRefresh = newVal != 0 ? 1 : 0;
    Changed(SlotID, "LockedRefresh", Variant::I2(newVal));
    return S_OK;
}

HResult CSlotProperties::get_SlotVisible(int32_t SlotID, int16_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return AsFlag(s.m_bWindowsShown != 0); });
}

HResult CSlotProperties::put_SlotVisible(int32_t SlotID, int16_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    // ShowWindows is skipped when the windows are already in the wanted state, compared as true or
    // false and not as numbers.
    if ((s->m_bWindowsShown != 0) == (newVal != 0))
        return S_OK;
    s->ShowWindows(newVal != 0);
    Changed(SlotID, "SlotVisible", Variant::I2(newVal));
    return S_OK;
}

HResult CSlotProperties::get_SessionID(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nSessionID; });
}

HResult CSlotProperties::get_BrokerRef(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strBrokerRef);
}

// The value comes from the session's m_strServerName; m_strServer, which put_Server changes, is a
// separate field.
HResult CSlotProperties::get_ServerType(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strServerName);
}

HResult CSlotProperties::get_SystemTime(int32_t SlotID, Variant* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return TimeToVariantDate(s.m_nServerTimeValue); });
}

HResult CSlotProperties::get_Filter1(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strFilter1);
}

HResult CSlotProperties::put_Filter1(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strFilter1, "Filter1");
}

HResult CSlotProperties::get_Filter2(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strFilter2);
}

HResult CSlotProperties::put_Filter2(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strFilter2, "Filter2");
}

HResult CSlotProperties::get_Ticker(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strTicker);
}

HResult CSlotProperties::put_Ticker(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strTicker, "Ticker");
}

HResult CSlotProperties::get_Period(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strPeriod);
}

HResult CSlotProperties::put_Period(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strPeriod, "Period");
}

// Shared by the start and end times. The comparison uses the converted time, so two Variants of
// different form that name the same moment count as unchanged. The event passes on the client's
// own Variant, not the converted value.
HResult CSlotProperties::PutTime(int32_t SlotID, const Variant& newVal, int64_t CRequestSocket::*member,
                                 const char* name)
{
    // A value that names no date is the call's fault, whatever the slot.
    const std::optional<TimeValue> time = VariantToTime(newVal);
    if (!time)
        return E_INVALIDARG;
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    if (*time == s->*member)
        return S_OK;
    s->*member = *time;
    s->PublishTableSettings();
    Changed(SlotID, name, newVal);
    return S_OK;
}

HResult CSlotProperties::get_StartTime(int32_t SlotID, Variant* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return TimeToVariantDate(s.m_nStartTime); });
}

HResult CSlotProperties::put_StartTime(int32_t SlotID, const Variant& newVal)
{
    return PutTime(SlotID, newVal, &CRequestSocket::m_nStartTime, "StartTime");
}

HResult CSlotProperties::get_EndTime(int32_t SlotID, Variant* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return TimeToVariantDate(s.m_nEndTime); });
}

HResult CSlotProperties::put_EndTime(int32_t SlotID, const Variant& newVal)
{
    return PutTime(SlotID, newVal, &CRequestSocket::m_nEndTime, "EndTime");
}

HResult CSlotProperties::get_Depth(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nDepth; });
}

HResult CSlotProperties::put_Depth(int32_t SlotID, int32_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    if (s->m_nDepth == newVal)
        return S_OK;
    s->m_nDepth = newVal;
    // Published after the store and before the event, the same order PutText and PutTime keep.
    s->PublishTableSettings();
    Changed(SlotID, "Depth", Variant::I4(newVal));
    return S_OK;
}

HResult CSlotProperties::get_Description(int32_t SlotID, QString* pVal)
{
    return GetText(SlotID, pVal, &CRequestSocket::m_strDescriptionText);
}

HResult CSlotProperties::put_Description(int32_t SlotID, const QString& newVal)
{
    return PutText(SlotID, newVal, &CRequestSocket::m_strDescriptionText, "Description");
}

HResult CSlotProperties::get_Subscribed(int32_t SlotID, int16_t* pVal)
{
    // Keeps the low 16 bits of the field and does not reduce it to 1 or 0 as AsFlag does: 1 reads
    // as 1, -1 as -1, and 0x10000 as 0.
    return Read(SlotID, pVal,
                [](const CRequestSocket& s) { return int16_t(uint16_t(uint32_t(s.m_bSubscribed) & 0xFFFFu)); });
}

HResult CSlotProperties::get_ServerTimeZone(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nTimeZoneHours; });
}

HResult CSlotProperties::get_MaxOrderbookSize(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nMaxOrderbookSize; });
}

HResult CSlotProperties::put_MaxOrderbookSize(int32_t SlotID, int32_t newVal)
{
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return S_FALSE;
    // The early return keeps an equal size from publishing the table settings again.
    if (s->m_nMaxOrderbookSize == newVal)
        return S_OK;
    s->m_nMaxOrderbookSize = newVal;
    s->PublishTableSettings();
    Changed(SlotID, "MaxOrderbookSize", Variant::I4(newVal));
    return S_OK;
}

HResult CSlotProperties::get_IcebergSupport(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nIcebergSupport; });
}

HResult CSlotProperties::get_IcebergMaxHiddenRatio(int32_t SlotID, int32_t* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_nIcebergMaxHiddenRatio; });
}

HResult CSlotProperties::get_IcebergMinVisibleValue(int32_t SlotID, double* pVal)
{
    return Read(SlotID, pVal, [](const CRequestSocket& s) { return s.m_dIcebergMinVisibleValue; });
}

// Reports through pRetCode: a wrong slot or timer number still returns S_OK, and only a null
// pRetCode gives a failing result. A valid choice sets the two refresh flags and then lets
// ApplyRefreshMode act on them.
HResult CSlotProperties::SelectTimer(int32_t SlotID, int32_t TimerNo, int32_t* pRetCode)
{
    if (!pRetCode)
        return E_POINTER;
    *pRetCode = SFE_OK;
    CRequestSocket* s = SessionOf(SlotID);
    if (!s) {
        *pRetCode = SFE_WRONGSLOTID;
        return S_OK;
    }
    switch (TimerNo) {
    case 0:
        s->m_bFastRefresh = 0;
        s->m_bSlowRefresh = 0;
        s->UpdateConnectionRow();
        break;
    case 1:
        // The other flag is cleared before this one is set, so the two are not both on in between.
        s->m_bSlowRefresh = 0;
        s->m_bFastRefresh = 1;
        break;
    case 2:
        s->m_bFastRefresh = 0;
        s->m_bSlowRefresh = 1;
        break;
    // Leaves before ApplyRefreshMode with both flags as they were, so an unknown number keeps the
    // present timer.
    default:
        *pRetCode = SFE_WRONGTIMERID;
        return S_OK;
    }
    ApplyRefreshMode(*s);
    return S_OK;
}

// Checks the slot and its state, takes over server and login, digests the password, saves the
// connection values and only then opens the session. Errors after the pointer check are reported
// by SetSfeResult as code and message.
HResult CSlotProperties::Connect(int32_t SlotID, const QString& Server, const QString& Login, const QString& Password,
                           QString* pResultMsg, int32_t* pRetCode)
{
    if (!pResultMsg || !pRetCode)
        return E_POINTER;
    CRequestSocket* s = SessionOf(SlotID);
    if (!s)
        return SetSfeResult(SFE_WRONGSLOTID, pRetCode, pResultMsg);
    // Tested before anything is stored, so a session that is not disconnected keeps its server,
    // login and digest.
    if (s->GetState() != kStateDisconnected)
        return SetSfeResult(SFE_ALREADYCONNECTED, pRetCode, pResultMsg);

    // Stored directly and not through the puts, so no Changed event is raised. They also stay in
    // place if the digest step below fails.
    s->m_strServer = NotNull(Server);
    s->m_strLogin = NotNull(Login);
    QByteArray digest;
    // A digest of any size but 16 bytes counts as a failure too. The status text is set, the login
    // and server time panes are emptied, and the session's earlier digest is not replaced.
    if (!HashString(NotNull(Password), digest) || digest.size() != 16) {
        s->SetStatusText(LoadResString(kStringInternalError));
        s->SetStatusPane(kPaneLogin, QString());
        s->SetStatusPane(kPaneServerTime, QString());
        s->UpdateConnectionRow();
        if (ComLogCommon())
            LogTrace("%d: InitSession: Internal error.", SlotID);
        return SetSfeResult(SFE_HASHPASSWORD, pRetCode, pResultMsg);
    }
    s->m_passwordDigest = digest;

    // The session start reloads the slot's settings, so the connection
    // values go to the profile first. The digest stays in the session's
    // memory only: a stored digest would be the password itself.
    if (CProfile* profile = AppProfile()) {
        const QString section = s->SlotSection("Initialization\\");
        profile->WriteProfileString(section, QStringLiteral("RemoteServer"), s->m_strServer);
        profile->WriteProfileInt(section, QStringLiteral("RemotePort"), s->m_nRemotePort);
        profile->WriteProfileString(section, QStringLiteral("Login"), s->m_strLogin);
        // Port, protection and key name are not arguments of Connect. They are written from the
        // session, or the reload at session start would put older profile values over what the
        // client has set.
        profile->WriteProfileInt(section, QStringLiteral("SecureConnection"), s->m_bSecureConnection ? 1 : 0);
        profile->WriteProfileString(section, QStringLiteral("PublicKeyName"), s->m_strPublicKeyName);
    }
    // Must be set before OpenSession, so that the start already runs as one made by a client,
    // without the connect dialog.
    s->m_bAutomationConnect = 1;
    s->OpenSession(0);
    // SFE_OK says that the start was called for; the result of the login is not awaited here.
    return SetSfeResult(SFE_OK, pRetCode, pResultMsg);
}
