#pragma once
// A slot's settings and session values as automation clients read and set
// them, and the slot's timer selection and client-started connection. The
// client entry object reaches every slot through them by a SlotID; the slot
// object through its own SlotID. Each owner says how a change is told to its
// client (PropertyChanged of its own event interface).
//
// No copy is kept: every property reads or writes the slot's session, in
// memory only (a session start reloads the settings from the profile).
// Gets answer E_POINTER for a null out-pointer and S_FALSE, the out-value
// untouched, for a SlotID of no slot; puts answer S_FALSE for no slot. A put
// that finds the value unchanged does nothing, except where it always fires.
// Booleans read 1 or 0; their events carry the value as the client gave it.
#include "platform/automation/HResult.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

class CRequestSocket;

class CSlotProperties {
public:
    virtual ~CSlotProperties() = default;

    HResult get_Caption(int32_t SlotID, QString* pVal);
    // Stored without surrounding blanks; the event carries the text as given.
    HResult put_Caption(int32_t SlotID, const QString& newVal);
    HResult get_Server(int32_t SlotID, QString* pVal);
    HResult put_Server(int32_t SlotID, const QString& newVal);
    HResult get_Login(int32_t SlotID, QString* pVal);
    HResult put_Login(int32_t SlotID, const QString& newVal);
    HResult get_Protected(int32_t SlotID, int16_t* pVal);
    HResult put_Protected(int32_t SlotID, int16_t newVal);
    HResult get_KeyName(int32_t SlotID, QString* pVal);
    HResult put_KeyName(int32_t SlotID, const QString& newVal);
    HResult get_State(int32_t SlotID, QString* pVal);
    HResult get_ServerVersion(int32_t SlotID, QString* pVal);
    HResult get_Timer1(int32_t SlotID, int32_t* pVal);
    HResult put_Timer1(int32_t SlotID, int32_t newVal);
    HResult get_Timer2(int32_t SlotID, int32_t* pVal);
    HResult put_Timer2(int32_t SlotID, int32_t newVal);
    HResult get_NoResponseTimeout(int32_t SlotID, int32_t* pVal);
    HResult put_NoResponseTimeout(int32_t SlotID, int32_t newVal);
    HResult get_LockedRefresh(int32_t SlotID, int16_t* pVal);
    HResult put_LockedRefresh(int32_t SlotID, int16_t newVal);
    HResult get_SlotVisible(int32_t SlotID, int16_t* pVal);
    HResult put_SlotVisible(int32_t SlotID, int16_t newVal);
    HResult get_SessionID(int32_t SlotID, int32_t* pVal);
    HResult get_BrokerRef(int32_t SlotID, QString* pVal);
    HResult get_ServerType(int32_t SlotID, QString* pVal);
    HResult get_SystemTime(int32_t SlotID, Variant* pVal);
    HResult get_Filter1(int32_t SlotID, QString* pVal);
    HResult put_Filter1(int32_t SlotID, const QString& newVal);
    HResult get_Filter2(int32_t SlotID, QString* pVal);
    HResult put_Filter2(int32_t SlotID, const QString& newVal);
    HResult get_Ticker(int32_t SlotID, QString* pVal);
    HResult put_Ticker(int32_t SlotID, const QString& newVal);
    HResult get_Period(int32_t SlotID, QString* pVal);
    HResult put_Period(int32_t SlotID, const QString& newVal);
    HResult get_StartTime(int32_t SlotID, Variant* pVal);
    HResult put_StartTime(int32_t SlotID, const Variant& newVal);
    HResult get_EndTime(int32_t SlotID, Variant* pVal);
    HResult put_EndTime(int32_t SlotID, const Variant& newVal);
    HResult get_Depth(int32_t SlotID, int32_t* pVal);
    HResult put_Depth(int32_t SlotID, int32_t newVal);
    HResult get_Description(int32_t SlotID, QString* pVal);
    HResult put_Description(int32_t SlotID, const QString& newVal);
    HResult get_Subscribed(int32_t SlotID, int16_t* pVal);
    HResult get_ServerTimeZone(int32_t SlotID, int32_t* pVal);
    HResult get_MaxOrderbookSize(int32_t SlotID, int32_t* pVal);
    HResult put_MaxOrderbookSize(int32_t SlotID, int32_t newVal);
    HResult get_IcebergSupport(int32_t SlotID, int32_t* pVal);
    HResult get_IcebergMaxHiddenRatio(int32_t SlotID, int32_t* pVal);
    HResult get_IcebergMinVisibleValue(int32_t SlotID, double* pVal);

    // TimerNo 0 stops polling, 1 and 2 select a timer; SFE_WRONGSLOTID,
    // SFE_WRONGTIMERID (nothing changed) or SFE_OK.
    HResult SelectTimer(int32_t SlotID, int32_t TimerNo, int32_t* pRetCode);
    // Starts a disconnected slot's session with the given server, login and
    // password: the connection values go to the profile (the password's
    // digest stays in the session's memory) and the session starts without
    // its connect dialog.
    HResult Connect(int32_t SlotID, const QString& Server, const QString& Login, const QString& Password,
                    QString* pResultMsg, int32_t* pRetCode);

protected:
    // The slot's session: null for a SlotID of no slot.
    CRequestSocket* SessionOf(int32_t SlotID) const;
    // Tells the owner's client that the property changed.
    virtual void Changed(int32_t SlotID, const char* name, const Variant& value) = 0;

private:
    // Renews the slot's connection manager row (which raises Update) and,
    // with `titles`, the titles of its windows.
    void RefreshSlot(CRequestSocket& session, bool titles);
    // What every getter does around reading its value: a missing out pointer
    // is E_POINTER, an unknown slot S_FALSE.
    template <typename T, typename Get>
    HResult Read(int32_t SlotID, T* pVal, Get get) const;
    HResult GetText(int32_t SlotID, QString* pVal, QString CRequestSocket::*member);
    HResult PutTime(int32_t SlotID, const Variant& newVal, int64_t CRequestSocket::*member, const char* name);
    HResult PutText(int32_t SlotID, const QString& newVal, QString CRequestSocket::*member, const char* name);
    HResult PutTimer(int32_t SlotID, int32_t newVal, int CRequestSocket::*member, const char* name);
};
