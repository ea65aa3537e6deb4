// Generated with DBusNodes.h; see there.
#include "automation/dbus/DBusNodes.h"

#include "automation/dbus/DBusServer.h"
#include "automation/dbus/slotfaceadaptor.h"
#include "automation/dbus/slotadaptor.h"
#include "automation/dbus/slotsadaptor.h"
#include "automation/dbus/slottableadaptor.h"
#include "automation/dbus/slottablesadaptor.h"
#include "automation/dbus/sfxboardadaptor.h"
#include "automation/dbus/sfxsecurityadaptor.h"
#include "automation/dbus/sfxorderadaptor.h"
#include "automation/dbus/sfxtradeadaptor.h"
#include "automation/dbus/sfxindexadaptor.h"
#include "automation/dbus/sfxmessageadaptor.h"
#include "automation/dbus/sfxfirmadaptor.h"
#include "automation/dbus/sfxclientadaptor.h"
#include "automation/dbus/sfxpositionsadaptor.h"
#include "automation/dbus/sfxlsecurityadaptor.h"
#include "automation/dbus/sfxdefaultbindadaptor.h"
#include "automation/dbus/sfxnewsadaptor.h"

#include <QPointer>

// ---- SlotFace --------------------------------------------------------------

CDBusSlotFaceNode::CDBusSlotFaceNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusNode(server, std::move(object), owner, path)
{
    new CDBusSlotFaceAdaptor(this);
}

int CDBusSlotFaceNode::GetOpenID(int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_OpenID(&o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetMaxSlotID(int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_MaxSlotID(&o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetCaption(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Caption(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetCaption(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Caption(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetServer(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Server(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetServer(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Server(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetLogin(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Login(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetLogin(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Login(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetProtected(int SlotID, bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_Protected(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

int CDBusSlotFaceNode::SetProtected(int SlotID, bool newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Protected(int32_t(SlotID), AsBool(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetKeyName(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_KeyName(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetKeyName(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_KeyName(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetState(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_State(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetServerVersion(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_ServerVersion(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetTimer1(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_Timer1(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetTimer1(int SlotID, int newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Timer1(int32_t(SlotID), int32_t(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetTimer2(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_Timer2(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetTimer2(int SlotID, int newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Timer2(int32_t(SlotID), int32_t(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetNoResponseTimeout(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_NoResponseTimeout(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetNoResponseTimeout(int SlotID, int newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_NoResponseTimeout(int32_t(SlotID), int32_t(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetLockedRefresh(int SlotID, bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_LockedRefresh(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

int CDBusSlotFaceNode::SetLockedRefresh(int SlotID, bool newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_LockedRefresh(int32_t(SlotID), AsBool(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetSlotVisible(int SlotID, bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_SlotVisible(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

int CDBusSlotFaceNode::GetSessionID(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_SessionID(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetBrokerRef(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_BrokerRef(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetServerType(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_ServerType(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetSystemTime(int SlotID, QDBusVariant &value)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_SystemTime(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = Out(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetFilter1(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Filter1(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetFilter1(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Filter1(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetFilter2(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Filter2(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetFilter2(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Filter2(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetTicker(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Ticker(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetTicker(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Ticker(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetPeriod(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Period(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetPeriod(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Period(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetStartTime(int SlotID, QDBusVariant &value)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_StartTime(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = Out(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetStartTime(int SlotID, const QDBusVariant &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_StartTime(int32_t(SlotID), In(newVal, true));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetEndTime(int SlotID, QDBusVariant &value)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_EndTime(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = Out(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetEndTime(int SlotID, const QDBusVariant &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_EndTime(int32_t(SlotID), In(newVal, true));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetDepth(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_Depth(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetDepth(int SlotID, int newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Depth(int32_t(SlotID), int32_t(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetDescription(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_Description(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetDescription(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_Description(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetSubscribed(int SlotID, bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_Subscribed(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

int CDBusSlotFaceNode::GetServerTimeZone(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_ServerTimeZone(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetMaxOrderbookSize(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_MaxOrderbookSize(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::SetMaxOrderbookSize(int SlotID, int newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_MaxOrderbookSize(int32_t(SlotID), int32_t(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetIcebergSupport(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_IcebergSupport(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetIcebergMaxHiddenRatio(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_IcebergMaxHiddenRatio(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetIcebergMinVisibleValue(int SlotID, double &value)
{
    if (!Admit())
        return {};
    double o_pVal = 0;
    const HResult hr = Obj()->get_IcebergMinVisibleValue(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SelectTimer(int SlotID, int TimerNo)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->SelectTimer(int32_t(SlotID), int32_t(TimerNo), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QString CDBusSlotFaceNode::Connect(int SlotID, const QString &Server, const QString &Login, const QString &Password, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Connect(int32_t(SlotID), Server, Login, Password, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

int CDBusSlotFaceNode::GetAllFieldNames(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_AllFieldNames(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetFieldNames(int SlotID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_FieldNames(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetFieldNames(int SlotID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_FieldNames(int32_t(SlotID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetUID(int SlotID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_UID(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetTerminalVersion(QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_TerminalVersion(&o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetAppVisible(bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_AppVisible(&o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

QDBusVariant CDBusSlotFaceNode::GetSlots()
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_slots(&o_pVal);
    if (!Check(hr))
        return {};
    return Out(o_pVal);
}

QDBusVariant CDBusSlotFaceNode::GetTables(int SlotID)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_tables(int32_t(SlotID), &o_pVal);
    if (!Check(hr))
        return {};
    return Out(o_pVal);
}

QDBusVariant CDBusSlotFaceNode::GetSlot(int SlotID)
{
    if (!Admit())
        return {};
    Variant o_pvarSlot;
    const HResult hr = Obj()->GetSlot(int32_t(SlotID), &o_pvarSlot);
    if (!Check(hr))
        return {};
    return Out(o_pvarSlot);
}

int CDBusSlotFaceNode::SetAppVisible(bool Visible)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->SetAppVisible(AsBool(Visible), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::SetSlotVisible(int SlotID, bool Visible)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->SetSlotVisible(int32_t(SlotID), AsBool(Visible), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::Open(int SlotID)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Open(int32_t(SlotID), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::Close(int SlotID)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Close(int32_t(SlotID), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QString CDBusSlotFaceNode::Disconnect(int SlotID, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Disconnect(int32_t(SlotID), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

void CDBusSlotFaceNode::CloseApp()
{
    if (!Admit())
        return;
    const HResult hr = Obj()->CloseApp();
    if (!Check(hr))
        return;
}

void CDBusSlotFaceNode::QuitApp()
{
    if (!Admit())
        return;
    const HResult hr = Obj()->QuitApp();
    if (!Check(hr))
        return;
}

int CDBusSlotFaceNode::OpenTable(int SlotID, const QString &Name, const QString &Params, int ExtTableID, bool UseSfx)
{
    if (!Admit())
        return {};
    int32_t o_pTableID = 0;
    const HResult hr = Obj()->OpenTable(int32_t(SlotID), Name, Params, int32_t(ExtTableID), AsBool(UseSfx), &o_pTableID);
    if (!Check(hr))
        return {};
    return int(o_pTableID);
}

int CDBusSlotFaceNode::OpenTableEx(int SlotID, const QString &Name, const QString &Params, int ExtTableID, int Flags, const QString &Fields)
{
    if (!Admit())
        return {};
    int32_t o_pTableID = 0;
    const HResult hr = Obj()->OpenTableEx(int32_t(SlotID), Name, Params, int32_t(ExtTableID), int32_t(Flags), Fields, &o_pTableID);
    if (!Check(hr))
        return {};
    return int(o_pTableID);
}

int CDBusSlotFaceNode::OpenTable2(int SlotID, const QString &Name, const QString &Params, const QString &Fields, int ExtTableID)
{
    if (!Admit())
        return {};
    int32_t o_pTableID = 0;
    const HResult hr = Obj()->OpenTable2(int32_t(SlotID), Name, Params, Fields, int32_t(ExtTableID), &o_pTableID);
    if (!Check(hr))
        return {};
    return int(o_pTableID);
}

int CDBusSlotFaceNode::OpenOrderbook(int SlotID, const QString &SecBoard, const QString &SecCode, const QString &Fields, int ExtTableID)
{
    if (!Admit())
        return {};
    int32_t o_pTableID = 0;
    const HResult hr = Obj()->OpenOrderbook(int32_t(SlotID), SecBoard, SecCode, Fields, int32_t(ExtTableID), &o_pTableID);
    if (!Check(hr))
        return {};
    return int(o_pTableID);
}

int CDBusSlotFaceNode::CloseTable(int SlotID, int TableID)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->CloseTable(int32_t(SlotID), int32_t(TableID), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::ActivateTable(int SlotID, const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ActivateTable(int32_t(SlotID), Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::DeactivateTable(int SlotID, const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeactivateTable(int32_t(SlotID), Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotFaceNode::GetTableCode(int SlotID, int TableID, int &value)
{
    if (!Admit())
        return {};
    int32_t o_pVal = 0;
    const HResult hr = Obj()->get_TableCode(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = int(o_pVal);
    return int(hr);
}

int CDBusSlotFaceNode::GetTableName(int SlotID, int TableID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_TableName(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetTableParams(int SlotID, int TableID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_TableParams(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetAllTableFieldNames(int SlotID, int TableID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_AllTableFieldNames(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::GetTableFieldNames(int SlotID, int TableID, QString &value)
{
    if (!Admit())
        return {};
    QString o_pVal;
    const HResult hr = Obj()->get_TableFieldNames(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = o_pVal;
    return int(hr);
}

int CDBusSlotFaceNode::SetTableFieldNames(int SlotID, int TableID, const QString &newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_TableFieldNames(int32_t(SlotID), int32_t(TableID), newVal);
    if (!Check(hr))
        return {};
    return int(hr);
}

int CDBusSlotFaceNode::GetUseSfx(int SlotID, int TableID, bool &value)
{
    if (!Admit())
        return {};
    int16_t o_pVal = 0;
    const HResult hr = Obj()->get_UseSfx(int32_t(SlotID), int32_t(TableID), &o_pVal);
    if (!Check(hr))
        return {};
    value = (o_pVal != 0);
    return int(hr);
}

int CDBusSlotFaceNode::SetUseSfx(int SlotID, int TableID, bool newVal)
{
    if (!Admit())
        return {};
    const HResult hr = Obj()->put_UseSfx(int32_t(SlotID), int32_t(TableID), AsBool(newVal));
    if (!Check(hr))
        return {};
    return int(hr);
}

QString CDBusSlotFaceNode::AddOrder(int SlotID, const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->AddOrder(int32_t(SlotID), Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode, IssueCode, Price, int32_t(Amount), BrokerRef, ExtRef), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotFaceNode::AddIcebergOrder(int SlotID, const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, int Hidden, const QString &BrokerRef, const QString &ExtRef, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->AddIcebergOrder(int32_t(SlotID), Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode, IssueCode, Price, int32_t(Amount), int32_t(Hidden), BrokerRef, ExtRef), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotFaceNode::DeleteOrder(int SlotID, qlonglong OrderNo, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->DeleteOrder(int32_t(SlotID), int64_t(OrderNo)), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotFaceNode::MoveOrders(int SlotID, int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2)
{
    if (!Admit())
        return {};
    Answer(Obj()->MoveOrders(int32_t(SlotID), int32_t(Mode), int64_t(OrderNo1), Price1, int32_t(Amount1), ExtRef1, int64_t(OrderNo2), Price2, int32_t(Amount2), ExtRef2), ReplyForm::Move);
    (void)RetCode;  // answered with the delayed reply
    (void)NewOrderNo1;  // answered with the delayed reply
    (void)NewOrderNo2;  // answered with the delayed reply
    return {};
}

int CDBusSlotFaceNode::AddNews(int SlotID, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pNewsNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->AddNews(int32_t(SlotID), ContentType, Source, Subject, Body, &o_pNewsNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pNewsNo);
}

QString CDBusSlotFaceNode::ChangeNews(int SlotID, int NewsNo, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeNews(int32_t(SlotID), int32_t(NewsNo), ContentType, Source, Subject, Body, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotFaceNode::DeleteNews(int SlotID, int NewsNo, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeleteNews(int32_t(SlotID), int32_t(NewsNo), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

namespace {

class CSlotFaceSink : public ISlotFaceEvents {
public:
    explicit CSlotFaceSink(CDBusNode* node) : m_node(node) {}
    void Opened(int32_t OpenID, int32_t SlotID) override
    {
        if (m_node)
            m_node->Emit("Opened", {QVariant(int(OpenID)), QVariant(int(SlotID))});
    }
    void Closed(int32_t OpenID, int32_t SlotID) override
    {
        if (m_node)
            m_node->Emit("Closed", {QVariant(int(OpenID)), QVariant(int(SlotID))});
    }
    void PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override
    {
        if (m_node)
            m_node->Emit("PropertyChanged", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(PropertyName), m_node->EventValue(NewValue)});
    }
    void Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override
    {
        if (m_node)
            m_node->Emit("Connected", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(ResultCode)), QVariant(ResultMsg)});
    }
    void Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override
    {
        if (m_node)
            m_node->Emit("Disconnected", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(ResultCode)), QVariant(ResultMsg)});
    }
    void Synchronized(int32_t OpenID, int32_t SlotID) override
    {
        if (m_node)
            m_node->Emit("Synchronized", {QVariant(int(OpenID)), QVariant(int(SlotID))});
    }
    void Format(int32_t OpenID, int32_t SlotID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("Format", {QVariant(int(OpenID)), QVariant(int(SlotID)), m_node->EventValue(Fields)});
    }
    void Update(int32_t OpenID, int32_t SlotID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("Update", {QVariant(int(OpenID)), QVariant(int(SlotID)), m_node->EventValue(Fields)});
    }
    void TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        if (m_node)
            m_node->Emit("TableOpened", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID))});
    }
    void TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        if (m_node)
            m_node->Emit("TableClosed", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID))});
    }
    void TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName, const Variant& NewValue) override
    {
        if (m_node)
            m_node->Emit("TablePropertyChanged", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), QVariant(PropertyName), m_node->EventValue(NewValue)});
    }
    void TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names, const Variant& Formats) override
    {
        if (m_node)
            m_node->Emit("TableFormat", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), m_node->EventValue(Names), m_node->EventValue(Formats)});
    }
    void ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        if (m_node)
            m_node->Emit("ClearTable", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID))});
    }
    void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("AddRow", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), QVariant(int(RowID)), m_node->EventValue(Fields)});
    }
    void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("UpdateRow", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), QVariant(int(RowID)), m_node->EventValue(Fields)});
    }
    void DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID) override
    {
        if (m_node)
            m_node->Emit("DeleteRow", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), QVariant(int(RowID))});
    }
    void ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        if (m_node)
            m_node->Emit("ReplBegin", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID))});
    }
    void ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID) override
    {
        if (m_node)
            m_node->Emit("ReplEnd", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID))});
    }
    void TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description) override
    {
        if (m_node)
            m_node->Emit("TableError", {QVariant(int(OpenID)), QVariant(int(SlotID)), QVariant(int(TableID)), QVariant(int(Code)), QVariant(Description)});
    }

private:
    QPointer<CDBusNode> m_node;
};

} // namespace

void CDBusSlotFaceNode::Advise()
{
    uint32_t cookie = 0;
    if (Succeeded(Obj()->Advise(std::make_shared<CSlotFaceSink>(this), &cookie)))
        SetCookie(cookie, [](AutomationObject& o, uint32_t c) { static_cast<CSlotFace&>(o).Unadvise(c); });
}

// ---- Slot ------------------------------------------------------------------

CDBusSlotNode::CDBusSlotNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusNode(server, std::move(object), owner, path)
{
    new CDBusSlotAdaptor(this);
}

QDBusVariant CDBusSlotNode::GetTables()
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_tables(&o_pVal);
    if (!Check(hr))
        return {};
    return Out(o_pVal);
}

int CDBusSlotNode::Open(int ID)
{
    if (!Admit())
        return {};
    int32_t o_pOpenID = 0;
    const HResult hr = Obj()->Open(int32_t(ID), &o_pOpenID);
    if (!Check(hr))
        return {};
    return int(o_pOpenID);
}

int CDBusSlotNode::Close(int OpenID)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Close(int32_t(OpenID), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QString CDBusSlotNode::Connect(const QString &Server, const QString &Login, const QString &Password, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Connect(Server, Login, Password, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::ConnectDefault(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ConnectDefault(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::Disconnect(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Disconnect(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

int CDBusSlotNode::SelectTimer(int TimerID)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->SelectTimer(int32_t(TimerID), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotNode::SetVisible(bool Visible)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->SetVisible(AsBool(Visible), &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotNode::GetCurrentState()
{
    if (!Admit())
        return {};
    int32_t o_pState = 0;
    const HResult hr = Obj()->GetCurrentState(&o_pState);
    if (!Check(hr))
        return {};
    return int(o_pState);
}

QDBusVariant CDBusSlotNode::GetTableList()
{
    if (!Admit())
        return {};
    Variant o_pvarList;
    const HResult hr = Obj()->GetTableList(&o_pvarList);
    if (!Check(hr))
        return {};
    return Out(o_pvarList);
}

int CDBusSlotNode::ActivateTable(const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ActivateTable(Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotNode::DeactivateTable(const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeactivateTable(Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotNode::AddFirm(const QDBusVariant &varFirm, QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pClientID = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->AddFirm(In(varFirm, false), &o_pClientID, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pClientID);
}

QString CDBusSlotNode::ChangeFirm(const QDBusVariant &varFirm, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeFirm(In(varFirm, false), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::DeleteFirm(const QString &FirmID, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeleteFirm(FirmID, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

int CDBusSlotNode::AddClient(const QDBusVariant &varClient, QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pClientID = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->AddClient(In(varClient, false), &o_pClientID, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pClientID);
}

QString CDBusSlotNode::ChangeClient(const QDBusVariant &varClient, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeClient(In(varClient, false), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::DeleteClient(int ClientID, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeleteClient(int32_t(ClientID), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

int CDBusSlotNode::AddNews(const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pNewsNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->AddNews(ContentType, Source, Subject, Body, &o_pNewsNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pNewsNo);
}

QString CDBusSlotNode::DeleteNews(int NewsNo, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->DeleteNews(int32_t(NewsNo), &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::ChangeNews(int NewsNo, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeNews(int32_t(NewsNo), ContentType, Source, Subject, Body, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSlotNode::ChangeClientMoney(int Mode, const QString &Account, double Money, double Pledge, double LiquidityRate, double GuaranteeFactor, int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeClientMoney(int32_t(Mode), Account, Money, Pledge, LiquidityRate, GuaranteeFactor, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QDBusVariant CDBusSlotNode::GetFirm(const QString &FirmID)
{
    if (!Admit())
        return {};
    Variant o_pvarFirm;
    const HResult hr = Obj()->GetFirm(FirmID, &o_pvarFirm);
    if (!Check(hr))
        return {};
    return Out(o_pvarFirm);
}

QDBusVariant CDBusSlotNode::GetClient(int ClientID)
{
    if (!Admit())
        return {};
    Variant o_pvarClient;
    const HResult hr = Obj()->GetClient(int32_t(ClientID), &o_pvarClient);
    if (!Check(hr))
        return {};
    return Out(o_pvarClient);
}

QDBusVariant CDBusSlotNode::GetClientByLogin(const QString &Login)
{
    if (!Admit())
        return {};
    Variant o_pvarClient;
    const HResult hr = Obj()->GetClientByLogin(Login, &o_pvarClient);
    if (!Check(hr))
        return {};
    return Out(o_pvarClient);
}

QDBusVariant CDBusSlotNode::GetPositions(const QString &Account, const QString &SecCode)
{
    if (!Admit())
        return {};
    Variant o_pvarPositions;
    const HResult hr = Obj()->GetPositions(Account, SecCode, &o_pvarPositions);
    if (!Check(hr))
        return {};
    return Out(o_pvarPositions);
}

QDBusVariant CDBusSlotNode::GetNews(int NewsNo)
{
    if (!Admit())
        return {};
    Variant o_pvarNews;
    const HResult hr = Obj()->GetNews(int32_t(NewsNo), &o_pvarNews);
    if (!Check(hr))
        return {};
    return Out(o_pvarNews);
}

QString CDBusSlotNode::AddOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->AddOrder(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode, IssueCode, Price, int32_t(Amount), BrokerRef, ExtRef), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::AddIcebergOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, int Hidden, const QString &BrokerRef, const QString &ExtRef, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->AddIcebergOrder(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode, IssueCode, Price, int32_t(Amount), int32_t(Hidden), BrokerRef, ExtRef), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::AddStopOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, const QString &StopType, const QDBusVariant &EndTime, double AlertPrice, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->AddStopOrder(Account, BuySell, MktLimit, SplitFlag, ImmCancel, EnterType, SecBoard, SecCode, IssueCode, StopType, In(EndTime, true), AlertPrice, Price, int32_t(Amount), BrokerRef, ExtRef), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::DeleteOrder(qlonglong OrderNo, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->DeleteOrder(int64_t(OrderNo)), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::DeleteStopOrder(qlonglong OrderNo, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->DeleteStopOrder(int64_t(OrderNo)), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::ActivateStopOrder(qlonglong OrderNo, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->ActivateStopOrder(int64_t(OrderNo)), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSlotNode::MoveOrders(int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2)
{
    if (!Admit())
        return {};
    Answer(Obj()->MoveOrders(int32_t(Mode), int64_t(OrderNo1), Price1, int32_t(Amount1), ExtRef1, int64_t(OrderNo2), Price2, int32_t(Amount2), ExtRef2), ReplyForm::Move);
    (void)RetCode;  // answered with the delayed reply
    (void)NewOrderNo1;  // answered with the delayed reply
    (void)NewOrderNo2;  // answered with the delayed reply
    return {};
}

QDBusVariant CDBusSlotNode::GetOrder(qlonglong OrderNo)
{
    if (!Admit())
        return {};
    Variant o_pOrder;
    const HResult hr = Obj()->GetOrder(int64_t(OrderNo), &o_pOrder);
    if (!Check(hr))
        return {};
    return Out(o_pOrder);
}

QStringList CDBusSlotNode::PropertyNames() const
{
    return {QStringLiteral("ID"), QStringLiteral("OpenID"), QStringLiteral("Caption"), QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("Protected"), QStringLiteral("KeyName"), QStringLiteral("State"), QStringLiteral("ServerVersion"), QStringLiteral("Timer1"), QStringLiteral("Timer2"), QStringLiteral("NoResponseTimeout"), QStringLiteral("LockedRefresh"), QStringLiteral("SessionID"), QStringLiteral("BrokerRef"), QStringLiteral("ServerType"), QStringLiteral("SystemTime"), QStringLiteral("Filter1"), QStringLiteral("Filter2"), QStringLiteral("Ticker"), QStringLiteral("Period"), QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("Depth"), QStringLiteral("Description"), QStringLiteral("Subscribed"), QStringLiteral("ServerTimeZone"), QStringLiteral("MaxOrderbookSize"), QStringLiteral("IcebergSupport"), QStringLiteral("IcebergMaxHiddenRatio"), QStringLiteral("IcebergMinVisibleValue"), QStringLiteral("Visible"), QStringLiteral("AllFieldNames"), QStringLiteral("FieldNames"), QStringLiteral("UID")};
}

HResult CDBusSlotNode::GetProperty(const QString& name, QVariant& value)
{
    if (name == QLatin1String("ID")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_ID(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("OpenID")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_OpenID(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("Caption")) {
        QString v;
        const HResult hr = Obj()->get_Caption(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Server")) {
        QString v;
        const HResult hr = Obj()->get_Server(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Login")) {
        QString v;
        const HResult hr = Obj()->get_Login(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Protected")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_Protected(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("KeyName")) {
        QString v;
        const HResult hr = Obj()->get_KeyName(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("State")) {
        QString v;
        const HResult hr = Obj()->get_State(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("ServerVersion")) {
        QString v;
        const HResult hr = Obj()->get_ServerVersion(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Timer1")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Timer1(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("Timer2")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Timer2(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("NoResponseTimeout")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_NoResponseTimeout(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("LockedRefresh")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_LockedRefresh(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("SessionID")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_SessionID(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("BrokerRef")) {
        QString v;
        const HResult hr = Obj()->get_BrokerRef(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("ServerType")) {
        QString v;
        const HResult hr = Obj()->get_ServerType(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("SystemTime")) {
        Variant v;
        const HResult hr = Obj()->get_SystemTime(&v);
        value = QVariant::fromValue(Out(v));
        return hr;
    }
    if (name == QLatin1String("Filter1")) {
        QString v;
        const HResult hr = Obj()->get_Filter1(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Filter2")) {
        QString v;
        const HResult hr = Obj()->get_Filter2(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Ticker")) {
        QString v;
        const HResult hr = Obj()->get_Ticker(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Period")) {
        QString v;
        const HResult hr = Obj()->get_Period(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("StartTime")) {
        Variant v;
        const HResult hr = Obj()->get_StartTime(&v);
        value = QVariant::fromValue(Out(v));
        return hr;
    }
    if (name == QLatin1String("EndTime")) {
        Variant v;
        const HResult hr = Obj()->get_EndTime(&v);
        value = QVariant::fromValue(Out(v));
        return hr;
    }
    if (name == QLatin1String("Depth")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Depth(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("Description")) {
        QString v;
        const HResult hr = Obj()->get_Description(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Subscribed")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_Subscribed(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("ServerTimeZone")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_ServerTimeZone(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("MaxOrderbookSize")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_MaxOrderbookSize(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("IcebergSupport")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_IcebergSupport(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("IcebergMaxHiddenRatio")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_IcebergMaxHiddenRatio(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("IcebergMinVisibleValue")) {
        double v = 0;
        const HResult hr = Obj()->get_IcebergMinVisibleValue(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Visible")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_Visible(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("AllFieldNames")) {
        QString v;
        const HResult hr = Obj()->get_AllFieldNames(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("FieldNames")) {
        QString v;
        const HResult hr = Obj()->get_FieldNames(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("UID")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_UID(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    return kNoMember;
}

HResult CDBusSlotNode::SetProperty(const QString& name, const QVariant& value)
{
    (void)value;
    if (name == QLatin1String("ID"))
        return kReadOnly;
    if (name == QLatin1String("OpenID"))
        return kReadOnly;
    if (name == QLatin1String("Caption")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Caption(v);
    }
    if (name == QLatin1String("Server")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Server(v);
    }
    if (name == QLatin1String("Login")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Login(v);
    }
    if (name == QLatin1String("Protected")) {
        int16_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Protected(v);
    }
    if (name == QLatin1String("KeyName")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_KeyName(v);
    }
    if (name == QLatin1String("State"))
        return kReadOnly;
    if (name == QLatin1String("ServerVersion"))
        return kReadOnly;
    if (name == QLatin1String("Timer1")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Timer1(v);
    }
    if (name == QLatin1String("Timer2")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Timer2(v);
    }
    if (name == QLatin1String("NoResponseTimeout")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_NoResponseTimeout(v);
    }
    if (name == QLatin1String("LockedRefresh")) {
        int16_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_LockedRefresh(v);
    }
    if (name == QLatin1String("SessionID"))
        return kReadOnly;
    if (name == QLatin1String("BrokerRef"))
        return kReadOnly;
    if (name == QLatin1String("ServerType"))
        return kReadOnly;
    if (name == QLatin1String("SystemTime"))
        return kReadOnly;
    if (name == QLatin1String("Filter1")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Filter1(v);
    }
    if (name == QLatin1String("Filter2")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Filter2(v);
    }
    if (name == QLatin1String("Ticker")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Ticker(v);
    }
    if (name == QLatin1String("Period")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Period(v);
    }
    if (name == QLatin1String("StartTime"))
        return Obj()->put_StartTime(InValue(value, true));
    if (name == QLatin1String("EndTime"))
        return Obj()->put_EndTime(InValue(value, true));
    if (name == QLatin1String("Depth")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Depth(v);
    }
    if (name == QLatin1String("Description")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Description(v);
    }
    if (name == QLatin1String("Subscribed"))
        return kReadOnly;
    if (name == QLatin1String("ServerTimeZone"))
        return kReadOnly;
    if (name == QLatin1String("MaxOrderbookSize")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_MaxOrderbookSize(v);
    }
    if (name == QLatin1String("IcebergSupport"))
        return kReadOnly;
    if (name == QLatin1String("IcebergMaxHiddenRatio"))
        return kReadOnly;
    if (name == QLatin1String("IcebergMinVisibleValue"))
        return kReadOnly;
    if (name == QLatin1String("Visible")) {
        int16_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Visible(v);
    }
    if (name == QLatin1String("AllFieldNames"))
        return kReadOnly;
    if (name == QLatin1String("FieldNames")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_FieldNames(v);
    }
    if (name == QLatin1String("UID"))
        return kReadOnly;
    return kNoMember;
}

namespace {

class CSlotSink : public ISlotEvents {
public:
    explicit CSlotSink(CDBusNode* node) : m_node(node) {}
    void Opened(int32_t SlotID, int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("Opened", {QVariant(int(SlotID)), QVariant(int(OpenID))});
    }
    void Closed(int32_t SlotID, int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("Closed", {QVariant(int(SlotID)), QVariant(int(OpenID))});
    }
    void PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override
    {
        if (m_node)
            m_node->Emit("PropertyChanged", {QVariant(int(SlotID)), QVariant(PropertyName), m_node->EventValue(NewValue)});
    }
    void Connected(int32_t SlotID, int32_t ConnectID) override
    {
        if (m_node)
            m_node->Emit("Connected", {QVariant(int(SlotID)), QVariant(int(ConnectID))});
    }
    void Disconnected(int32_t SlotID, int32_t ConnectID) override
    {
        if (m_node)
            m_node->Emit("Disconnected", {QVariant(int(SlotID)), QVariant(int(ConnectID))});
    }
    void Synchronized(int32_t SlotID) override
    {
        if (m_node)
            m_node->Emit("Synchronized", {QVariant(int(SlotID))});
    }
    void Format(int32_t SlotID, int32_t OpenID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("Format", {QVariant(int(SlotID)), QVariant(int(OpenID)), m_node->EventValue(Fields)});
    }
    void Update(int32_t SlotID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("Update", {QVariant(int(SlotID)), m_node->EventValue(Fields)});
    }
    void Error(int32_t SlotID, int32_t Code, const QString& Description) override
    {
        if (m_node)
            m_node->Emit("Error", {QVariant(int(SlotID)), QVariant(int(Code)), QVariant(Description)});
    }
    void Requested(int32_t SlotID, double TimeStamp) override
    {
        if (m_node)
            m_node->Emit("Requested", {QVariant(int(SlotID)), QVariant(double(TimeStamp))});
    }
    void Replied(int32_t SlotID, double TimeStamp) override
    {
        if (m_node)
            m_node->Emit("Replied", {QVariant(int(SlotID)), QVariant(double(TimeStamp))});
    }
    void Parsed(int32_t SlotID, double TimeStamp) override
    {
        if (m_node)
            m_node->Emit("Parsed", {QVariant(int(SlotID)), QVariant(double(TimeStamp))});
    }

private:
    QPointer<CDBusNode> m_node;
};

} // namespace

void CDBusSlotNode::Advise()
{
    uint32_t cookie = 0;
    if (Succeeded(Obj()->Advise(std::make_shared<CSlotSink>(this), &cookie)))
        SetCookie(cookie, [](AutomationObject& o, uint32_t c) { static_cast<CSlot&>(o).Unadvise(c); });
}

// ---- Slots -----------------------------------------------------------------

CDBusSlotsNode::CDBusSlotsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusNode(server, std::move(object), owner, path)
{
    new CDBusSlotsAdaptor(this);
}

QDBusVariant CDBusSlotsNode::Item(int Index)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_Item(int32_t(Index), &o_pVal);
    if (!Check(hr))
        return {};
    return Out(o_pVal);
}

QStringList CDBusSlotsNode::PropertyNames() const
{
    return {QStringLiteral("Count")};
}

HResult CDBusSlotsNode::GetProperty(const QString& name, QVariant& value)
{
    if (name == QLatin1String("Count")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Count(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    return kNoMember;
}

HResult CDBusSlotsNode::SetProperty(const QString& name, const QVariant& value)
{
    (void)value;
    if (name == QLatin1String("Count"))
        return kReadOnly;
    return kNoMember;
}

// ---- SlotTable -------------------------------------------------------------

CDBusSlotTableNode::CDBusSlotTableNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusNode(server, std::move(object), owner, path)
{
    new CDBusSlotTableAdaptor(this);
}

int CDBusSlotTableNode::Open(int SlotID, const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pOpenID = 0;
    const HResult hr = Obj()->Open(int32_t(SlotID), Name, Params, &o_pOpenID);
    if (!Check(hr))
        return {};
    return int(o_pOpenID);
}

int CDBusSlotTableNode::OpenOrderbook(int SlotID, const QString &SecBoard, const QString &SecCode)
{
    if (!Admit())
        return {};
    int32_t o_pOpenID = 0;
    const HResult hr = Obj()->OpenOrderbook(int32_t(SlotID), SecBoard, SecCode, &o_pOpenID);
    if (!Check(hr))
        return {};
    return int(o_pOpenID);
}

int CDBusSlotTableNode::Close(int OpenID)
{
    if (!Admit())
        return {};
    int32_t o_pRetVal = 0;
    const HResult hr = Obj()->Close(int32_t(OpenID), &o_pRetVal);
    if (!Check(hr))
        return {};
    return int(o_pRetVal);
}

int CDBusSlotTableNode::Activate(int SlotID, const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Activate(int32_t(SlotID), Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSlotTableNode::Deactivate(int SlotID, const QString &Name, const QString &Params)
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Deactivate(int32_t(SlotID), Name, Params, &o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QStringList CDBusSlotTableNode::PropertyNames() const
{
    return {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Params"), QStringLiteral("AllFieldNames"), QStringLiteral("FieldNames"), QStringLiteral("UseSfx"), QStringLiteral("FreeReplication"), QStringLiteral("Filter1"), QStringLiteral("Filter2"), QStringLiteral("Ticker"), QStringLiteral("Period"), QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("Depth"), QStringLiteral("StartID"), QStringLiteral("EndID")};
}

HResult CDBusSlotTableNode::GetProperty(const QString& name, QVariant& value)
{
    if (name == QLatin1String("ID")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_ID(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("Code")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Code(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("Name")) {
        QString v;
        const HResult hr = Obj()->get_Name(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Params")) {
        QString v;
        const HResult hr = Obj()->get_Params(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("AllFieldNames")) {
        QString v;
        const HResult hr = Obj()->get_AllFieldNames(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("FieldNames")) {
        QString v;
        const HResult hr = Obj()->get_FieldNames(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("UseSfx")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_UseSfx(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("FreeReplication")) {
        int16_t v = 0;
        const HResult hr = Obj()->get_FreeReplication(&v);
        value = QVariant::fromValue((v != 0));
        return hr;
    }
    if (name == QLatin1String("Filter1")) {
        QString v;
        const HResult hr = Obj()->get_Filter1(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Filter2")) {
        QString v;
        const HResult hr = Obj()->get_Filter2(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Ticker")) {
        QString v;
        const HResult hr = Obj()->get_Ticker(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("Period")) {
        QString v;
        const HResult hr = Obj()->get_Period(&v);
        value = QVariant::fromValue(v);
        return hr;
    }
    if (name == QLatin1String("StartTime")) {
        Variant v;
        const HResult hr = Obj()->get_StartTime(&v);
        value = QVariant::fromValue(Out(v));
        return hr;
    }
    if (name == QLatin1String("EndTime")) {
        Variant v;
        const HResult hr = Obj()->get_EndTime(&v);
        value = QVariant::fromValue(Out(v));
        return hr;
    }
    if (name == QLatin1String("Depth")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Depth(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    if (name == QLatin1String("StartID")) {
        int64_t v = 0;
        const HResult hr = Obj()->get_StartID(&v);
        value = QVariant::fromValue(qlonglong(v));
        return hr;
    }
    if (name == QLatin1String("EndID")) {
        int64_t v = 0;
        const HResult hr = Obj()->get_EndID(&v);
        value = QVariant::fromValue(qlonglong(v));
        return hr;
    }
    return kNoMember;
}

HResult CDBusSlotTableNode::SetProperty(const QString& name, const QVariant& value)
{
    (void)value;
    if (name == QLatin1String("ID"))
        return kReadOnly;
    if (name == QLatin1String("Code"))
        return kReadOnly;
    if (name == QLatin1String("Name"))
        return kReadOnly;
    if (name == QLatin1String("Params"))
        return kReadOnly;
    if (name == QLatin1String("AllFieldNames"))
        return kReadOnly;
    if (name == QLatin1String("FieldNames")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_FieldNames(v);
    }
    if (name == QLatin1String("UseSfx")) {
        int16_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_UseSfx(v);
    }
    if (name == QLatin1String("FreeReplication")) {
        int16_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_FreeReplication(v);
    }
    if (name == QLatin1String("Filter1")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Filter1(v);
    }
    if (name == QLatin1String("Filter2")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Filter2(v);
    }
    if (name == QLatin1String("Ticker")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Ticker(v);
    }
    if (name == QLatin1String("Period")) {
        QString v;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Period(v);
    }
    if (name == QLatin1String("StartTime"))
        return Obj()->put_StartTime(InValue(value, true));
    if (name == QLatin1String("EndTime"))
        return Obj()->put_EndTime(InValue(value, true));
    if (name == QLatin1String("Depth")) {
        int32_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_Depth(v);
    }
    if (name == QLatin1String("StartID")) {
        int64_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_StartID(v);
    }
    if (name == QLatin1String("EndID")) {
        int64_t v = 0;
        if (!Take(value, v))
            return E_INVALIDARG;
        return Obj()->put_EndID(v);
    }
    return kNoMember;
}

namespace {

class CSlotTableSink : public ISlotTableEvents {
public:
    explicit CSlotTableSink(CDBusNode* node) : m_node(node) {}
    void Opened(int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("Opened", {QVariant(int(OpenID))});
    }
    void Closed(int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("Closed", {QVariant(int(OpenID))});
    }
    void PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue) override
    {
        if (m_node)
            m_node->Emit("PropertyChanged", {QVariant(int(OpenID)), QVariant(PropertyName), m_node->EventValue(NewValue)});
    }
    void Format(int32_t OpenID, const Variant& Names, const Variant& Formats) override
    {
        if (m_node)
            m_node->Emit("Format", {QVariant(int(OpenID)), m_node->EventValue(Names), m_node->EventValue(Formats)});
    }
    void Clear(int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("Clear", {QVariant(int(OpenID))});
    }
    void AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("AddRow", {QVariant(int(OpenID)), QVariant(int(RowID)), m_node->EventValue(Fields)});
    }
    void UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override
    {
        if (m_node)
            m_node->Emit("UpdateRow", {QVariant(int(OpenID)), QVariant(int(RowID)), m_node->EventValue(Fields)});
    }
    void DeleteRow(int32_t OpenID, int32_t RowID) override
    {
        if (m_node)
            m_node->Emit("DeleteRow", {QVariant(int(OpenID)), QVariant(int(RowID))});
    }
    void ReplBegin(int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("ReplBegin", {QVariant(int(OpenID))});
    }
    void ReplEnd(int32_t OpenID) override
    {
        if (m_node)
            m_node->Emit("ReplEnd", {QVariant(int(OpenID))});
    }
    void Error(int32_t OpenID, int32_t Code, const QString& Description) override
    {
        if (m_node)
            m_node->Emit("Error", {QVariant(int(OpenID)), QVariant(int(Code)), QVariant(Description)});
    }

private:
    QPointer<CDBusNode> m_node;
};

} // namespace

void CDBusSlotTableNode::Advise()
{
    uint32_t cookie = 0;
    if (Succeeded(Obj()->Advise(std::make_shared<CSlotTableSink>(this), &cookie)))
        SetCookie(cookie, [](AutomationObject& o, uint32_t c) { static_cast<CSlotTable&>(o).Unadvise(c); });
}

// ---- SlotTables ------------------------------------------------------------

CDBusSlotTablesNode::CDBusSlotTablesNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusNode(server, std::move(object), owner, path)
{
    new CDBusSlotTablesAdaptor(this);
}

QDBusVariant CDBusSlotTablesNode::Item(int Index)
{
    if (!Admit())
        return {};
    Variant o_pVal;
    const HResult hr = Obj()->get_Item(int32_t(Index), &o_pVal);
    if (!Check(hr))
        return {};
    return Out(o_pVal);
}

QStringList CDBusSlotTablesNode::PropertyNames() const
{
    return {QStringLiteral("Count")};
}

HResult CDBusSlotTablesNode::GetProperty(const QString& name, QVariant& value)
{
    if (name == QLatin1String("Count")) {
        int32_t v = 0;
        const HResult hr = Obj()->get_Count(&v);
        value = QVariant::fromValue(int(v));
        return hr;
    }
    return kNoMember;
}

HResult CDBusSlotTablesNode::SetProperty(const QString& name, const QVariant& value)
{
    (void)value;
    if (name == QLatin1String("Count"))
        return kReadOnly;
    return kNoMember;
}

// ---- SfxBoard --------------------------------------------------------------

CDBusSfxBoardNode::CDBusSfxBoardNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxBoardAdaptor(this);
}

int CDBusSfxBoardNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QString CDBusSfxBoardNode::Add(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxBoardNode::Change(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxBoardNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxSecurity -----------------------------------------------------------

CDBusSfxSecurityNode::CDBusSfxSecurityNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxSecurityAdaptor(this);
}

int CDBusSfxSecurityNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QDBusVariant CDBusSfxSecurityNode::GetBoard()
{
    if (!Admit())
        return {};
    Variant o_pvarBoard;
    const HResult hr = Obj()->GetBoard(&o_pvarBoard);
    if (!Check(hr))
        return {};
    return Out(o_pvarBoard);
}

QString CDBusSfxSecurityNode::Add(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxSecurityNode::Change(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxSecurityNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxSecurityNode::Update(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Update(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxOrder --------------------------------------------------------------

CDBusSfxOrderNode::CDBusSfxOrderNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxOrderAdaptor(this);
}

int CDBusSfxOrderNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

qlonglong CDBusSfxOrderNode::Add(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->Add(), ReplyForm::Order);
    (void)ResultMsg;  // answered with the delayed reply
    (void)RetCode;  // answered with the delayed reply
    return {};
}

qlonglong CDBusSfxOrderNode::Change(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int64_t o_pOrderNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pOrderNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return qlonglong(o_pOrderNo);
}

QString CDBusSfxOrderNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->Delete(), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSfxOrderNode::Activate(int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->Activate(), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSfxOrderNode::MoveOrders(int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2)
{
    if (!Admit())
        return {};
    Answer(Obj()->MoveOrders(int32_t(Mode), int64_t(OrderNo1), Price1, int32_t(Amount1), ExtRef1, int64_t(OrderNo2), Price2, int32_t(Amount2), ExtRef2), ReplyForm::Move);
    (void)RetCode;  // answered with the delayed reply
    (void)NewOrderNo1;  // answered with the delayed reply
    (void)NewOrderNo2;  // answered with the delayed reply
    return {};
}

// ---- SfxTrade --------------------------------------------------------------

CDBusSfxTradeNode::CDBusSfxTradeNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxTradeAdaptor(this);
}

// ---- SfxIndex --------------------------------------------------------------

CDBusSfxIndexNode::CDBusSfxIndexNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxIndexAdaptor(this);
}

int CDBusSfxIndexNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

// ---- SfxMessage ------------------------------------------------------------

CDBusSfxMessageNode::CDBusSfxMessageNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxMessageAdaptor(this);
}

int CDBusSfxMessageNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSfxMessageNode::Send(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pMessageNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Send(&o_pMessageNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pMessageNo);
}

QString CDBusSfxMessageNode::Reply(int &RetCode)
{
    if (!Admit())
        return {};
    Answer(Obj()->Reply(), ReplyForm::Plain);
    (void)RetCode;  // answered with the delayed reply
    return {};
}

QString CDBusSfxMessageNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxFirm ---------------------------------------------------------------

CDBusSfxFirmNode::CDBusSfxFirmNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxFirmAdaptor(this);
}

int CDBusSfxFirmNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSfxFirmNode::Add(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pFirmID = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pFirmID, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pFirmID);
}

QString CDBusSfxFirmNode::Change(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxFirmNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxClient -------------------------------------------------------------

CDBusSfxClientNode::CDBusSfxClientNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxClientAdaptor(this);
}

int CDBusSfxClientNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSfxClientNode::Add(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pClientID = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pClientID, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pClientID);
}

QString CDBusSfxClientNode::Change(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxClientNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QDBusVariant CDBusSfxClientNode::GetFirm()
{
    if (!Admit())
        return {};
    Variant o_pvarFirm;
    const HResult hr = Obj()->GetFirm(&o_pvarFirm);
    if (!Check(hr))
        return {};
    return Out(o_pvarFirm);
}

QDBusVariant CDBusSfxClientNode::GetPositions(const QString &depoId, const QString &secCode)
{
    if (!Admit())
        return {};
    Variant o_pvarPositions;
    const HResult hr = Obj()->GetPositions(depoId, secCode, &o_pvarPositions);
    if (!Check(hr))
        return {};
    return Out(o_pvarPositions);
}

QString CDBusSfxClientNode::ChangeLimits(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->ChangeLimits(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxPositions ----------------------------------------------------------

CDBusSfxPositionsNode::CDBusSfxPositionsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxPositionsAdaptor(this);
}

int CDBusSfxPositionsNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

QString CDBusSfxPositionsNode::Add(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxPositionsNode::Change(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

QString CDBusSfxPositionsNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}

// ---- SfxLSecurity ----------------------------------------------------------

CDBusSfxLSecurityNode::CDBusSfxLSecurityNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxLSecurityAdaptor(this);
}

// ---- SfxDefaultBind --------------------------------------------------------

CDBusSfxDefaultBindNode::CDBusSfxDefaultBindNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxDefaultBindAdaptor(this);
}

// ---- SfxNews ---------------------------------------------------------------

CDBusSfxNewsNode::CDBusSfxNewsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path)
    : CDBusRecordNode(server, std::move(object), owner, path)
{
    new CDBusSfxNewsAdaptor(this);
}

int CDBusSfxNewsNode::Load()
{
    if (!Admit())
        return {};
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Load(&o_pRetCode);
    if (!Check(hr))
        return {};
    return int(o_pRetCode);
}

int CDBusSfxNewsNode::Add(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pNewsNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Add(&o_pNewsNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pNewsNo);
}

int CDBusSfxNewsNode::Change(QString &ResultMsg, int &RetCode)
{
    if (!Admit())
        return {};
    int32_t o_pNewsNo = 0;
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Change(&o_pNewsNo, &o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    ResultMsg = o_pResultMsg;
    RetCode = int(o_pRetCode);
    return int(o_pNewsNo);
}

QString CDBusSfxNewsNode::Delete(int &RetCode)
{
    if (!Admit())
        return {};
    QString o_pResultMsg;
    int32_t o_pRetCode = 0;
    const HResult hr = Obj()->Delete(&o_pResultMsg, &o_pRetCode);
    if (!Check(hr))
        return {};
    RetCode = int(o_pRetCode);
    return o_pResultMsg;
}
