/*
 * Binds each automation class to the methods a bus client can call on it. CDBusServer::Export gets
 * a node for an object from MakeDBusNode, registers it under its path, calls Advise() and only
 * then keeps it in its map. A null node ends as an empty path, which CreateObject answers with an
 * error. A node belongs to one client: Find and Release match the owner as well as the path, and
 * destroying the node takes it off the bus. The collection and record nodes are templates, since
 * their classes differ in little but the object type.
 */
#pragma once
// The exported automation objects: one node class per interface of the
// contract (org.vormlink.Terminal.<Class>.xml), whose adaptor, generated from
// that file, hands each call to the node's member of the method's name. Each
// method is one line below: its name, the member of the object it calls, and
// the form of its reply (DBusNode.h). Properties are the tables of
// DBusNodes.cpp, events its sinks.
#include "automation/dbus/DBusNode.h"

#include "automation/SfxObjects.h"
#include "automation/Slot.h"
#include "automation/SlotFace.h"
#include "automation/SlotTable.h"

// The path ends in the object's OpenID, so the first export of number 7 ends in /7. When another
// client is handed the same object, that path is taken and NewPath adds the class's next serial,
// as in /7_1. Unlike the slot and table nodes, this class overrides no Properties(): its
// attributes travel as Get and Set methods.
class CDBusSlotFaceNode : public CDBusNodeOf<CSlotFace> {
public:
    using CDBusNodeOf::CDBusNodeOf;
    // Runs once, from CDBusServer::Export, after the path is registered but before the node is in
    // the server's map. Until it returns, CDBusServer::Find does not know this path. Events fired
    // meanwhile are flushed to the client before CreateObject replies with the path.
    void Advise() override;

    // D-Bus has no date type, which is why the setters of the start and end time have the _DATES
    // form. CDBusServer::FromDBus turns a double into a Date only when its date flag is set:
    // 45000.5 then becomes Date 45000.5, otherwise R8 45000.5. Integers keep their integer type
    // either way.
    VL_DBUS_RESULT(GetOpenID, get_OpenID)
    VL_DBUS_RESULT(GetMaxSlotID, get_MaxSlotID)
    VL_DBUS_RESULT(GetCaption, get_Caption)
    VL_DBUS_RESULT(SetCaption, put_Caption)
    VL_DBUS_RESULT(GetServer, get_Server)
    VL_DBUS_RESULT(SetServer, put_Server)
    VL_DBUS_RESULT(GetLogin, get_Login)
    VL_DBUS_RESULT(SetLogin, put_Login)
    VL_DBUS_RESULT(GetProtected, get_Protected)
    VL_DBUS_RESULT(SetProtected, put_Protected)
    VL_DBUS_RESULT(GetKeyName, get_KeyName)
    VL_DBUS_RESULT(SetKeyName, put_KeyName)
    VL_DBUS_RESULT(GetState, get_State)
    VL_DBUS_RESULT(GetServerVersion, get_ServerVersion)
    VL_DBUS_RESULT(GetTimer1, get_Timer1)
    VL_DBUS_RESULT(SetTimer1, put_Timer1)
    VL_DBUS_RESULT(GetTimer2, get_Timer2)
    VL_DBUS_RESULT(SetTimer2, put_Timer2)
    VL_DBUS_RESULT(GetNoResponseTimeout, get_NoResponseTimeout)
    VL_DBUS_RESULT(SetNoResponseTimeout, put_NoResponseTimeout)
    VL_DBUS_RESULT(GetLockedRefresh, get_LockedRefresh)
    VL_DBUS_RESULT(SetLockedRefresh, put_LockedRefresh)
    VL_DBUS_RESULT(GetSlotVisible, get_SlotVisible)
    VL_DBUS_RESULT(GetSessionID, get_SessionID)
    VL_DBUS_RESULT(GetBrokerRef, get_BrokerRef)
    VL_DBUS_RESULT(GetServerType, get_ServerType)
    VL_DBUS_RESULT(GetSystemTime, get_SystemTime)
    VL_DBUS_RESULT(GetFilter1, get_Filter1)
    VL_DBUS_RESULT(SetFilter1, put_Filter1)
    VL_DBUS_RESULT(GetFilter2, get_Filter2)
    VL_DBUS_RESULT(SetFilter2, put_Filter2)
    VL_DBUS_RESULT(GetTicker, get_Ticker)
    VL_DBUS_RESULT(SetTicker, put_Ticker)
    VL_DBUS_RESULT(GetPeriod, get_Period)
    VL_DBUS_RESULT(SetPeriod, put_Period)
    VL_DBUS_RESULT(GetStartTime, get_StartTime)
    VL_DBUS_RESULT_DATES(SetStartTime, put_StartTime)
    VL_DBUS_RESULT(GetEndTime, get_EndTime)
    VL_DBUS_RESULT_DATES(SetEndTime, put_EndTime)
    VL_DBUS_RESULT(GetDepth, get_Depth)
    VL_DBUS_RESULT(SetDepth, put_Depth)
    VL_DBUS_RESULT(GetDescription, get_Description)
    VL_DBUS_RESULT(SetDescription, put_Description)
    VL_DBUS_RESULT(GetSubscribed, get_Subscribed)
    VL_DBUS_RESULT(GetServerTimeZone, get_ServerTimeZone)
    VL_DBUS_RESULT(GetMaxOrderbookSize, get_MaxOrderbookSize)
    VL_DBUS_RESULT(SetMaxOrderbookSize, put_MaxOrderbookSize)
    VL_DBUS_RESULT(GetIcebergSupport, get_IcebergSupport)
    VL_DBUS_RESULT(GetIcebergMaxHiddenRatio, get_IcebergMaxHiddenRatio)
    VL_DBUS_RESULT(GetIcebergMinVisibleValue, get_IcebergMinVisibleValue)
    VL_DBUS_CALL(SelectTimer, SelectTimer)
    VL_DBUS_CALL(Connect, Connect)
    VL_DBUS_RESULT(GetAllFieldNames, get_AllFieldNames)
    VL_DBUS_RESULT(GetFieldNames, get_FieldNames)
    VL_DBUS_RESULT(SetFieldNames, put_FieldNames)
    VL_DBUS_RESULT(GetUID, get_UID)
    VL_DBUS_RESULT(GetTerminalVersion, get_TerminalVersion)
    VL_DBUS_RESULT(GetAppVisible, get_AppVisible)
    VL_DBUS_CALL(GetSlots, get_slots)
    VL_DBUS_CALL(GetTables, get_tables)
    VL_DBUS_CALL(GetSlot, GetSlot)
    VL_DBUS_CALL(SetAppVisible, SetAppVisible)
    VL_DBUS_CALL(SetSlotVisible, SetSlotVisible)
    VL_DBUS_CALL(Open, Open)
    VL_DBUS_CALL(Close, Close)
    VL_DBUS_CALL(Disconnect, Disconnect)
    VL_DBUS_CALL(CloseApp, CloseApp)
    VL_DBUS_CALL(QuitApp, QuitApp)
    VL_DBUS_CALL(OpenTable, OpenTable)
    VL_DBUS_CALL(OpenTableEx, OpenTableEx)
    VL_DBUS_CALL(OpenTable2, OpenTable2)
    VL_DBUS_CALL(OpenOrderbook, OpenOrderbook)
    VL_DBUS_CALL(CloseTable, CloseTable)
    VL_DBUS_CALL(ActivateTable, ActivateTable)
    VL_DBUS_CALL(DeactivateTable, DeactivateTable)
    VL_DBUS_RESULT(GetTableCode, get_TableCode)
    VL_DBUS_RESULT(GetTableName, get_TableName)
    VL_DBUS_RESULT(GetTableParams, get_TableParams)
    VL_DBUS_RESULT(GetAllTableFieldNames, get_AllTableFieldNames)
    VL_DBUS_RESULT(GetTableFieldNames, get_TableFieldNames)
    VL_DBUS_RESULT(SetTableFieldNames, put_TableFieldNames)
    VL_DBUS_RESULT(GetUseSfx, get_UseSfx)
    VL_DBUS_RESULT(SetUseSfx, put_UseSfx)
    VL_DBUS_CALL(AddOrder, AddOrder)
    VL_DBUS_CALL(AddIcebergOrder, AddIcebergOrder)
    VL_DBUS_CALL(DeleteOrder, DeleteOrder)
    VL_DBUS_CALL(MoveOrders, MoveOrders)
    VL_DBUS_CALL(AddNews, AddNews)
    VL_DBUS_CALL(ChangeNews, ChangeNews)
    VL_DBUS_CALL(DeleteNews, DeleteNews)
};

// A slot that reaches the same client twice keeps one node: Export looks for the pair of object
// and owner first and returns the path it already has. The path is numbered by OpenID, as for the
// slot face.
class CDBusSlotNode : public CDBusNodeOf<CSlot> {
public:
    using CDBusNodeOf::CDBusNodeOf;
    // There is no matching call to undo this: the event connection goes when CDBusServer::Release
    // destroys the node, so it must not outlive the node.
    void Advise() override;

    // CDBusServer::ToDBus turns an object into a path exported to the given owner, a null object
    // into an empty array, and a record asked for by value into a map of its properties. In the
    // other direction an object path resolves only if that owner holds it; any other path becomes
    // a null object, not a refusal.
    VL_DBUS_CALL(GetTables, get_tables)
    VL_DBUS_CALL(Open, Open)
    VL_DBUS_CALL(Close, Close)
    VL_DBUS_CALL(Connect, Connect)
    VL_DBUS_CALL(ConnectDefault, ConnectDefault)
    VL_DBUS_CALL(Disconnect, Disconnect)
    VL_DBUS_CALL(SelectTimer, SelectTimer)
    VL_DBUS_CALL(SetVisible, SetVisible)
    VL_DBUS_CALL(GetCurrentState, GetCurrentState)
    VL_DBUS_CALL(GetTableList, GetTableList)
    VL_DBUS_CALL(ActivateTable, ActivateTable)
    VL_DBUS_CALL(DeactivateTable, DeactivateTable)
    VL_DBUS_CALL(AddFirm, AddFirm)
    VL_DBUS_CALL(ChangeFirm, ChangeFirm)
    VL_DBUS_CALL(DeleteFirm, DeleteFirm)
    VL_DBUS_CALL(AddClient, AddClient)
    VL_DBUS_CALL(ChangeClient, ChangeClient)
    VL_DBUS_CALL(DeleteClient, DeleteClient)
    VL_DBUS_CALL(AddNews, AddNews)
    VL_DBUS_CALL(DeleteNews, DeleteNews)
    VL_DBUS_CALL(ChangeNews, ChangeNews)
    VL_DBUS_CALL(ChangeClientMoney, ChangeClientMoney)
    VL_DBUS_CALL(GetFirm, GetFirm)
    VL_DBUS_CALL(GetClient, GetClient)
    VL_DBUS_CALL(GetClientByLogin, GetClientByLogin)
    VL_DBUS_CALL(GetPositions, GetPositions)
    VL_DBUS_CALL(GetNews, GetNews)
    VL_DBUS_CALL(AddOrder, AddOrder)
    VL_DBUS_CALL(AddIcebergOrder, AddIcebergOrder)
    VL_DBUS_CALL_DATES(AddStopOrder, AddStopOrder)
    VL_DBUS_CALL(DeleteOrder, DeleteOrder)
    VL_DBUS_CALL(DeleteStopOrder, DeleteStopOrder)
    VL_DBUS_CALL(ActivateStopOrder, ActivateStopOrder)
    VL_DBUS_CALL(MoveOrders, MoveOrders)
    VL_DBUS_CALL(GetOrder, GetOrder)

protected:
    // The span does not own its entries, so the table behind it must outlive the call.
    std::span<const CDBusProperty> Properties() const override;
};

// Tables have no OpenID in NewPath, so their paths end in a serial counted per class: /1, then /2.
// The count only rises, so a released table's path is not given to a later one.
class CDBusSlotTableNode : public CDBusNodeOf<CSlotTable> {
public:
    using CDBusNodeOf::CDBusNodeOf;
    void Advise() override;

    // Closing a table is not releasing its node: the path stays exported until the client calls
    // Release or leaves the bus, or the server ends.
    VL_DBUS_CALL(Open, Open)
    VL_DBUS_CALL(OpenOrderbook, OpenOrderbook)
    VL_DBUS_CALL(Close, Close)
    VL_DBUS_CALL(Activate, Activate)
    VL_DBUS_CALL(Deactivate, Deactivate)

protected:
    std::span<const CDBusProperty> Properties() const override;
};

// The slot collection and the table collection: a count and the items.
template <class C>
class CDBusCollectionNode : public CDBusNodeOf<C> {
public:
    using CDBusNodeOf<C>::CDBusNodeOf;
    using Class = C;

    // Names from a base that depends on C are not found unqualified inside a template, hence the
    // class's own Class alias above.
    VL_DBUS_CALL(Item, get_Item)

protected:
    // Defined here and not with the other tables because each instantiation needs its own, built
    // from its C.
    std::span<const CDBusProperty> Properties() const override
    {
        // Must stay static: the returned span points into this array, and a plain local would be
        // gone on return. CSlots and CSlotTables each get their own copy, filled on the first
        // call.
        static const CDBusProperty properties[] = {Property("Count", &C::get_Count)};
        return properties;
    }
};
using CDBusSlotsNode = CDBusCollectionNode<CSlots>;
using CDBusSlotTablesNode = CDBusCollectionNode<CSlotTables>;

// The record objects: their properties are their class's property table;
// each class has those of the methods below its contract names.
template <class C>
class CDBusSfxNode : public CDBusNodeOf<C, CDBusRecordNode> {
public:
    using CDBusNodeOf<C, CDBusRecordNode>::CDBusNodeOf;
    using Class = C;

    // The list serves every record class, though not each one has all these methods. Member bodies
    // of a class template are instantiated only when used, so a class needs just the methods its
    // adaptor calls.
    VL_DBUS_CALL(Load, Load)
    VL_DBUS_CALL(Add, Add)
    VL_DBUS_CALL(Change, Change)
    VL_DBUS_CALL(Delete, Delete)
    VL_DBUS_CALL(Update, Update)
    VL_DBUS_CALL(Activate, Activate)
    VL_DBUS_CALL(MoveOrders, MoveOrders)
    VL_DBUS_CALL(Send, Send)
    VL_DBUS_CALL(Reply, Reply)
    VL_DBUS_CALL(GetBoard, GetBoard)
    VL_DBUS_CALL(GetFirm, GetFirm)
    VL_DBUS_CALL(GetPositions, GetPositions)
    VL_DBUS_CALL(ChangeLimits, ChangeLimits)
};
using CDBusSfxBoardNode = CDBusSfxNode<CSfxBoard>;
using CDBusSfxSecurityNode = CDBusSfxNode<CSfxSecurity>;
using CDBusSfxOrderNode = CDBusSfxNode<CSfxOrder>;
using CDBusSfxTradeNode = CDBusSfxNode<CSfxTrade>;
using CDBusSfxIndexNode = CDBusSfxNode<CSfxIndex>;
using CDBusSfxMessageNode = CDBusSfxNode<CSfxMessage>;
using CDBusSfxFirmNode = CDBusSfxNode<CSfxFirm>;
using CDBusSfxClientNode = CDBusSfxNode<CSfxClient>;
using CDBusSfxPositionsNode = CDBusSfxNode<CSfxPositions>;
using CDBusSfxLSecurityNode = CDBusSfxNode<CSfxLSecurity>;
using CDBusSfxDefaultBindNode = CDBusSfxNode<CSfxDefaultBind>;
using CDBusSfxNewsNode = CDBusSfxNode<CSfxNews>;

// The node of an exported object of that class (the ProgID's name), with
// its adaptor; null for a class the contract does not have.
std::unique_ptr<CDBusNode> MakeDBusNode(const QString& className, CDBusServer& server,
                                        ObjectRef<AutomationObject> object, const QString& owner, const QString& path);
