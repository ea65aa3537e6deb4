#pragma once
// The exported automation objects, one class per interface of the contract
// (org.vormlink.Terminal.*.xml). Generated from the automation classes'
// headers: every method of a class becomes a method of its interface with
// the same name and argument order, out parameters becoming reply values;
// properties that take a slot become GetX/SetX methods answering the call's
// result first. Regenerate rather than edit by hand.
#include "automation/dbus/DBusNode.h"

#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"

#include <QDBusVariant>
#include <QString>
#include <QStringList>

class CDBusSlotFaceNode : public CDBusNode {
public:
    CDBusSlotFaceNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SlotFace"); }
    void Advise() override;

    int GetOpenID(int &value);
    int GetMaxSlotID(int &value);
    int GetCaption(int SlotID, QString &value);
    int SetCaption(int SlotID, const QString &newVal);
    int GetServer(int SlotID, QString &value);
    int SetServer(int SlotID, const QString &newVal);
    int GetLogin(int SlotID, QString &value);
    int SetLogin(int SlotID, const QString &newVal);
    int GetProtected(int SlotID, bool &value);
    int SetProtected(int SlotID, bool newVal);
    int GetKeyName(int SlotID, QString &value);
    int SetKeyName(int SlotID, const QString &newVal);
    int GetState(int SlotID, QString &value);
    int GetServerVersion(int SlotID, QString &value);
    int GetTimer1(int SlotID, int &value);
    int SetTimer1(int SlotID, int newVal);
    int GetTimer2(int SlotID, int &value);
    int SetTimer2(int SlotID, int newVal);
    int GetNoResponseTimeout(int SlotID, int &value);
    int SetNoResponseTimeout(int SlotID, int newVal);
    int GetLockedRefresh(int SlotID, bool &value);
    int SetLockedRefresh(int SlotID, bool newVal);
    int GetSlotVisible(int SlotID, bool &value);
    int GetSessionID(int SlotID, int &value);
    int GetBrokerRef(int SlotID, QString &value);
    int GetServerType(int SlotID, QString &value);
    int GetSystemTime(int SlotID, QDBusVariant &value);
    int GetFilter1(int SlotID, QString &value);
    int SetFilter1(int SlotID, const QString &newVal);
    int GetFilter2(int SlotID, QString &value);
    int SetFilter2(int SlotID, const QString &newVal);
    int GetTicker(int SlotID, QString &value);
    int SetTicker(int SlotID, const QString &newVal);
    int GetPeriod(int SlotID, QString &value);
    int SetPeriod(int SlotID, const QString &newVal);
    int GetStartTime(int SlotID, QDBusVariant &value);
    int SetStartTime(int SlotID, const QDBusVariant &newVal);
    int GetEndTime(int SlotID, QDBusVariant &value);
    int SetEndTime(int SlotID, const QDBusVariant &newVal);
    int GetDepth(int SlotID, int &value);
    int SetDepth(int SlotID, int newVal);
    int GetDescription(int SlotID, QString &value);
    int SetDescription(int SlotID, const QString &newVal);
    int GetSubscribed(int SlotID, bool &value);
    int GetServerTimeZone(int SlotID, int &value);
    int GetMaxOrderbookSize(int SlotID, int &value);
    int SetMaxOrderbookSize(int SlotID, int newVal);
    int GetIcebergSupport(int SlotID, int &value);
    int GetIcebergMaxHiddenRatio(int SlotID, int &value);
    int GetIcebergMinVisibleValue(int SlotID, double &value);
    int SelectTimer(int SlotID, int TimerNo);
    QString Connect(int SlotID, const QString &Server, const QString &Login, const QString &Password, int &RetCode);
    int GetAllFieldNames(int SlotID, QString &value);
    int GetFieldNames(int SlotID, QString &value);
    int SetFieldNames(int SlotID, const QString &newVal);
    int GetUID(int SlotID, int &value);
    int GetTerminalVersion(QString &value);
    int GetAppVisible(bool &value);
    QDBusVariant GetSlots();
    QDBusVariant GetTables(int SlotID);
    QDBusVariant GetSlot(int SlotID);
    int SetAppVisible(bool Visible);
    int SetSlotVisible(int SlotID, bool Visible);
    int Open(int SlotID);
    int Close(int SlotID);
    QString Disconnect(int SlotID, int &RetCode);
    void CloseApp();
    void QuitApp();
    int OpenTable(int SlotID, const QString &Name, const QString &Params, int ExtTableID, bool UseSfx);
    int OpenTableEx(int SlotID, const QString &Name, const QString &Params, int ExtTableID, int Flags, const QString &Fields);
    int OpenTable2(int SlotID, const QString &Name, const QString &Params, const QString &Fields, int ExtTableID);
    int OpenOrderbook(int SlotID, const QString &SecBoard, const QString &SecCode, const QString &Fields, int ExtTableID);
    int CloseTable(int SlotID, int TableID);
    int ActivateTable(int SlotID, const QString &Name, const QString &Params);
    int DeactivateTable(int SlotID, const QString &Name, const QString &Params);
    int GetTableCode(int SlotID, int TableID, int &value);
    int GetTableName(int SlotID, int TableID, QString &value);
    int GetTableParams(int SlotID, int TableID, QString &value);
    int GetAllTableFieldNames(int SlotID, int TableID, QString &value);
    int GetTableFieldNames(int SlotID, int TableID, QString &value);
    int SetTableFieldNames(int SlotID, int TableID, const QString &newVal);
    int GetUseSfx(int SlotID, int TableID, bool &value);
    int SetUseSfx(int SlotID, int TableID, bool newVal);
    QString AddOrder(int SlotID, const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode);
    QString AddIcebergOrder(int SlotID, const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, int Hidden, const QString &BrokerRef, const QString &ExtRef, int &RetCode);
    QString DeleteOrder(int SlotID, qlonglong OrderNo, int &RetCode);
    QString MoveOrders(int SlotID, int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2);
    int AddNews(int SlotID, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, QString &ResultMsg, int &RetCode);
    QString ChangeNews(int SlotID, int NewsNo, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, int &RetCode);
    QString DeleteNews(int SlotID, int NewsNo, int &RetCode);
private:
    CSlotFace* Obj() const { return static_cast<CSlotFace*>(Object()); }
};

class CDBusSlotNode : public CDBusNode {
public:
    CDBusSlotNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.Slot"); }
    QStringList PropertyNames() const override;
    HResult GetProperty(const QString& name, QVariant& value) override;
    HResult SetProperty(const QString& name, const QVariant& value) override;
    void Advise() override;

    QDBusVariant GetTables();
    int Open(int ID);
    int Close(int OpenID);
    QString Connect(const QString &Server, const QString &Login, const QString &Password, int &RetCode);
    QString ConnectDefault(int &RetCode);
    QString Disconnect(int &RetCode);
    int SelectTimer(int TimerID);
    int SetVisible(bool Visible);
    int GetCurrentState();
    QDBusVariant GetTableList();
    int ActivateTable(const QString &Name, const QString &Params);
    int DeactivateTable(const QString &Name, const QString &Params);
    int AddFirm(const QDBusVariant &varFirm, QString &ResultMsg, int &RetCode);
    QString ChangeFirm(const QDBusVariant &varFirm, int &RetCode);
    QString DeleteFirm(const QString &FirmID, int &RetCode);
    int AddClient(const QDBusVariant &varClient, QString &ResultMsg, int &RetCode);
    QString ChangeClient(const QDBusVariant &varClient, int &RetCode);
    QString DeleteClient(int ClientID, int &RetCode);
    int AddNews(const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, QString &ResultMsg, int &RetCode);
    QString DeleteNews(int NewsNo, int &RetCode);
    QString ChangeNews(int NewsNo, const QString &ContentType, const QString &Source, const QString &Subject, const QString &Body, int &RetCode);
    QString ChangeClientMoney(int Mode, const QString &Account, double Money, double Pledge, double LiquidityRate, double GuaranteeFactor, int &RetCode);
    QDBusVariant GetFirm(const QString &FirmID);
    QDBusVariant GetClient(int ClientID);
    QDBusVariant GetClientByLogin(const QString &Login);
    QDBusVariant GetPositions(const QString &Account, const QString &SecCode);
    QDBusVariant GetNews(int NewsNo);
    QString AddOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode);
    QString AddIcebergOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, double Price, int Amount, int Hidden, const QString &BrokerRef, const QString &ExtRef, int &RetCode);
    QString AddStopOrder(const QString &Account, const QString &BuySell, const QString &MktLimit, const QString &SplitFlag, const QString &ImmCancel, const QString &EnterType, const QString &SecBoard, const QString &SecCode, const QString &IssueCode, const QString &StopType, const QDBusVariant &EndTime, double AlertPrice, double Price, int Amount, const QString &BrokerRef, const QString &ExtRef, int &RetCode);
    QString DeleteOrder(qlonglong OrderNo, int &RetCode);
    QString DeleteStopOrder(qlonglong OrderNo, int &RetCode);
    QString ActivateStopOrder(qlonglong OrderNo, int &RetCode);
    QString MoveOrders(int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2);
    QDBusVariant GetOrder(qlonglong OrderNo);
private:
    CSlot* Obj() const { return static_cast<CSlot*>(Object()); }
};

class CDBusSlotsNode : public CDBusNode {
public:
    CDBusSlotsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.Slots"); }
    QStringList PropertyNames() const override;
    HResult GetProperty(const QString& name, QVariant& value) override;
    HResult SetProperty(const QString& name, const QVariant& value) override;

    QDBusVariant Item(int Index);
private:
    CSlots* Obj() const { return static_cast<CSlots*>(Object()); }
};

class CDBusSlotTableNode : public CDBusNode {
public:
    CDBusSlotTableNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SlotTable"); }
    QStringList PropertyNames() const override;
    HResult GetProperty(const QString& name, QVariant& value) override;
    HResult SetProperty(const QString& name, const QVariant& value) override;
    void Advise() override;

    int Open(int SlotID, const QString &Name, const QString &Params);
    int OpenOrderbook(int SlotID, const QString &SecBoard, const QString &SecCode);
    int Close(int OpenID);
    int Activate(int SlotID, const QString &Name, const QString &Params);
    int Deactivate(int SlotID, const QString &Name, const QString &Params);
private:
    CSlotTable* Obj() const { return static_cast<CSlotTable*>(Object()); }
};

class CDBusSlotTablesNode : public CDBusNode {
public:
    CDBusSlotTablesNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SlotTables"); }
    QStringList PropertyNames() const override;
    HResult GetProperty(const QString& name, QVariant& value) override;
    HResult SetProperty(const QString& name, const QVariant& value) override;

    QDBusVariant Item(int Index);
private:
    CSlotTables* Obj() const { return static_cast<CSlotTables*>(Object()); }
};

class CDBusSfxBoardNode : public CDBusRecordNode {
public:
    CDBusSfxBoardNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxBoard"); }

    int Load();
    QString Add(int &RetCode);
    QString Change(int &RetCode);
    QString Delete(int &RetCode);
private:
    CSfxBoard* Obj() const { return static_cast<CSfxBoard*>(Object()); }
};

class CDBusSfxSecurityNode : public CDBusRecordNode {
public:
    CDBusSfxSecurityNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxSecurity"); }

    int Load();
    QDBusVariant GetBoard();
    QString Add(int &RetCode);
    QString Change(int &RetCode);
    QString Delete(int &RetCode);
    QString Update(int &RetCode);
private:
    CSfxSecurity* Obj() const { return static_cast<CSfxSecurity*>(Object()); }
};

class CDBusSfxOrderNode : public CDBusRecordNode {
public:
    CDBusSfxOrderNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxOrder"); }

    int Load();
    qlonglong Add(QString &ResultMsg, int &RetCode);
    qlonglong Change(QString &ResultMsg, int &RetCode);
    QString Delete(int &RetCode);
    QString Activate(int &RetCode);
    QString MoveOrders(int Mode, qlonglong OrderNo1, double Price1, int Amount1, const QString &ExtRef1, qlonglong OrderNo2, double Price2, int Amount2, const QString &ExtRef2, int &RetCode, qlonglong &NewOrderNo1, qlonglong &NewOrderNo2);
private:
    CSfxOrder* Obj() const { return static_cast<CSfxOrder*>(Object()); }
};

class CDBusSfxTradeNode : public CDBusRecordNode {
public:
    CDBusSfxTradeNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxTrade"); }

private:
    CSfxTrade* Obj() const { return static_cast<CSfxTrade*>(Object()); }
};

class CDBusSfxIndexNode : public CDBusRecordNode {
public:
    CDBusSfxIndexNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxIndex"); }

    int Load();
private:
    CSfxIndex* Obj() const { return static_cast<CSfxIndex*>(Object()); }
};

class CDBusSfxMessageNode : public CDBusRecordNode {
public:
    CDBusSfxMessageNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxMessage"); }

    int Load();
    int Send(QString &ResultMsg, int &RetCode);
    QString Reply(int &RetCode);
    QString Delete(int &RetCode);
private:
    CSfxMessage* Obj() const { return static_cast<CSfxMessage*>(Object()); }
};

class CDBusSfxFirmNode : public CDBusRecordNode {
public:
    CDBusSfxFirmNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxFirm"); }

    int Load();
    int Add(QString &ResultMsg, int &RetCode);
    QString Change(int &RetCode);
    QString Delete(int &RetCode);
private:
    CSfxFirm* Obj() const { return static_cast<CSfxFirm*>(Object()); }
};

class CDBusSfxClientNode : public CDBusRecordNode {
public:
    CDBusSfxClientNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxClient"); }

    int Load();
    int Add(QString &ResultMsg, int &RetCode);
    QString Change(int &RetCode);
    QString Delete(int &RetCode);
    QDBusVariant GetFirm();
    QDBusVariant GetPositions(const QString &depoId, const QString &secCode);
    QString ChangeLimits(int &RetCode);
private:
    CSfxClient* Obj() const { return static_cast<CSfxClient*>(Object()); }
};

class CDBusSfxPositionsNode : public CDBusRecordNode {
public:
    CDBusSfxPositionsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxPositions"); }

    int Load();
    QString Add(int &RetCode);
    QString Change(int &RetCode);
    QString Delete(int &RetCode);
private:
    CSfxPositions* Obj() const { return static_cast<CSfxPositions*>(Object()); }
};

class CDBusSfxLSecurityNode : public CDBusRecordNode {
public:
    CDBusSfxLSecurityNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxLSecurity"); }

private:
    CSfxLSecurity* Obj() const { return static_cast<CSfxLSecurity*>(Object()); }
};

class CDBusSfxDefaultBindNode : public CDBusRecordNode {
public:
    CDBusSfxDefaultBindNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxDefaultBind"); }

private:
    CSfxDefaultBind* Obj() const { return static_cast<CSfxDefaultBind*>(Object()); }
};

class CDBusSfxNewsNode : public CDBusRecordNode {
public:
    CDBusSfxNewsNode(CDBusServer& server, ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
    QString Interface() const override { return QStringLiteral("org.vormlink.Terminal.SfxNews"); }

    int Load();
    int Add(QString &ResultMsg, int &RetCode);
    int Change(QString &ResultMsg, int &RetCode);
    QString Delete(int &RetCode);
private:
    CSfxNews* Obj() const { return static_cast<CSfxNews*>(Object()); }
};
