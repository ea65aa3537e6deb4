// The property tables of the nodes whose properties are not a record's, in
// the contract's order, and the event sinks: one line per property or event.
#include "automation/dbus/DBusNodes.h"

// ---- Properties ----------------------------------------------------------------

std::span<const CDBusProperty> CDBusSlotNode::Properties() const
{
    // Built once, on the first call, and shared by every node of this class; nothing in an entry
    // belongs to one node, since the node and object are passed in at each get or set. An entry
    // with only a getter, such as ID, leaves the set function empty, which makes the property
    // read-only. The getter's pointer type fixes the property's type, so a put value goes through
    // the Take overload of that type, and a mismatch gives E_INVALIDARG before the object's setter
    // is reached.
    static const CDBusProperty properties[] = {
        Property("ID", &CSlot::get_ID),
        Property("OpenID", &CSlot::get_OpenID),
        Property("Caption", &CSlot::get_Caption, &CSlot::put_Caption),
        Property("Server", &CSlot::get_Server, &CSlot::put_Server),
        Property("Login", &CSlot::get_Login, &CSlot::put_Login),
        Property("Protected", &CSlot::get_Protected, &CSlot::put_Protected),
        Property("KeyName", &CSlot::get_KeyName, &CSlot::put_KeyName),
        Property("State", &CSlot::get_State),
        Property("ServerVersion", &CSlot::get_ServerVersion),
        Property("Timer1", &CSlot::get_Timer1, &CSlot::put_Timer1),
        Property("Timer2", &CSlot::get_Timer2, &CSlot::put_Timer2),
        Property("NoResponseTimeout", &CSlot::get_NoResponseTimeout, &CSlot::put_NoResponseTimeout),
        Property("LockedRefresh", &CSlot::get_LockedRefresh, &CSlot::put_LockedRefresh),
        Property("SessionID", &CSlot::get_SessionID),
        Property("BrokerRef", &CSlot::get_BrokerRef),
        Property("ServerType", &CSlot::get_ServerType),
        Property("SystemTime", &CSlot::get_SystemTime),
        Property("Filter1", &CSlot::get_Filter1, &CSlot::put_Filter1),
        Property("Filter2", &CSlot::get_Filter2, &CSlot::put_Filter2),
        Property("Ticker", &CSlot::get_Ticker, &CSlot::put_Ticker),
        Property("Period", &CSlot::get_Period, &CSlot::put_Period),
        Property("StartTime", &CSlot::get_StartTime, &CSlot::put_StartTime),
        Property("EndTime", &CSlot::get_EndTime, &CSlot::put_EndTime),
        Property("Depth", &CSlot::get_Depth, &CSlot::put_Depth),
        Property("Description", &CSlot::get_Description, &CSlot::put_Description),
        Property("Subscribed", &CSlot::get_Subscribed),
        Property("ServerTimeZone", &CSlot::get_ServerTimeZone),
        Property("MaxOrderbookSize", &CSlot::get_MaxOrderbookSize, &CSlot::put_MaxOrderbookSize),
        Property("IcebergSupport", &CSlot::get_IcebergSupport),
        Property("IcebergMaxHiddenRatio", &CSlot::get_IcebergMaxHiddenRatio),
        Property("IcebergMinVisibleValue", &CSlot::get_IcebergMinVisibleValue),
        Property("Visible", &CSlot::get_Visible, &CSlot::put_Visible),
        Property("AllFieldNames", &CSlot::get_AllFieldNames),
        Property("FieldNames", &CSlot::get_FieldNames, &CSlot::put_FieldNames),
        Property("UID", &CSlot::get_UID),
    };
    // The span only views the array and copies nothing, so the array must stay static; a local one
    // would be gone when the caller reads it.
    return properties;
}

// The entries cast the object to CSlotTable without a check at run time, so this table may serve
// only nodes whose object is of that class.
std::span<const CDBusProperty> CDBusSlotTableNode::Properties() const
{
    static const CDBusProperty properties[] = {
        Property("ID", &CSlotTable::get_ID),
        Property("Code", &CSlotTable::get_Code),
        Property("Name", &CSlotTable::get_Name),
        Property("Params", &CSlotTable::get_Params),
        Property("AllFieldNames", &CSlotTable::get_AllFieldNames),
        Property("FieldNames", &CSlotTable::get_FieldNames, &CSlotTable::put_FieldNames),
        Property("UseSfx", &CSlotTable::get_UseSfx, &CSlotTable::put_UseSfx),
        Property("FreeReplication", &CSlotTable::get_FreeReplication, &CSlotTable::put_FreeReplication),
        Property("Filter1", &CSlotTable::get_Filter1, &CSlotTable::put_Filter1),
        Property("Filter2", &CSlotTable::get_Filter2, &CSlotTable::put_Filter2),
        Property("Ticker", &CSlotTable::get_Ticker, &CSlotTable::put_Ticker),
        Property("Period", &CSlotTable::get_Period, &CSlotTable::put_Period),
        Property("StartTime", &CSlotTable::get_StartTime, &CSlotTable::put_StartTime),
        Property("EndTime", &CSlotTable::get_EndTime, &CSlotTable::put_EndTime),
        Property("Depth", &CSlotTable::get_Depth, &CSlotTable::put_Depth),
        Property("StartID", &CSlotTable::get_StartID, &CSlotTable::put_StartID),
        Property("EndID", &CSlotTable::get_EndID, &CSlotTable::put_EndID),
    };
    return properties;
}

// ---- Events --------------------------------------------------------------------

namespace {

// Signal arguments go out in the order they are passed to Send, and nearly all are int32_t, so the
// compiler does not notice two that are swapped. Here OpenID comes before SlotID. The base holds
// the node through a QPointer, so an event fired after the node is gone is dropped.
class CSlotFaceSink : public CDBusSink<ISlotFaceEvents> {
public:
    using CDBusSink::CDBusSink;
    void Opened(int32_t OpenID, int32_t SlotID) override { Send("Opened", OpenID, SlotID); }
    void Closed(int32_t OpenID, int32_t SlotID) override { Send("Closed", OpenID, SlotID); }
    // A new value without objects is not converted here: Send leaves an empty QVariant in its
    // place and notes the position, here 3 after OpenID 0, SlotID 1 and PropertyName 2, so that
    // the sender thread can fill it in. A value holding an object is converted at once, on the
    // object's thread.
    void PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override
    {
        Send("PropertyChanged", OpenID, SlotID, PropertyName, NewValue);
    }
    void Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override
    {
        Send("Connected", OpenID, SlotID, ResultCode, ResultMsg);
    }
    void Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg) override
    {
        Send("Disconnected", OpenID, SlotID, ResultCode, ResultMsg);
    }
    void Synchronized(int32_t OpenID, int32_t SlotID) override { Send("Synchronized", OpenID, SlotID); }
    void Format(int32_t OpenID, int32_t SlotID, const Variant& Fields) override { Send("Format", OpenID, SlotID, Fields); }
    void Update(int32_t OpenID, int32_t SlotID, const Variant& Fields) override { Send("Update", OpenID, SlotID, Fields); }
    void TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID) override { Send("TableOpened", OpenID, SlotID, TableID); }
    void TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID) override { Send("TableClosed", OpenID, SlotID, TableID); }
    void TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName,
                              const Variant& NewValue) override
    {
        Send("TablePropertyChanged", OpenID, SlotID, TableID, PropertyName, NewValue);
    }
    // Both variants can be deferred in the same event, Names noted at position 3 and Formats at
    // position 4.
    void TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names, const Variant& Formats) override
    {
        Send("TableFormat", OpenID, SlotID, TableID, Names, Formats);
    }
    void ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID) override { Send("ClearTable", OpenID, SlotID, TableID); }
    // Four numbers and a Variant select the non-template SendRow, which copies Fields because the
    // caller keeps its own. Plain values then go to the sender with a count of 4; values holding
    // an object are converted here and sent through Emit, still marked as asked.
    void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        SendRow("AddRow", OpenID, SlotID, TableID, RowID, Fields);
    }
    void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields) override
    {
        SendRow("UpdateRow", OpenID, SlotID, TableID, RowID, Fields);
    }
    // Asking has a side effect: a row that will not go out is counted as held back at this point.
    // It is therefore to be asked once for each row, before the row's event, because SendRow and
    // SendTaking tell the node that the question has already been put. It is also false once the
    // node is gone.
    bool TakesRows() override { return Admitted(); }
    // Sends the same AddRow signal as the copying form, but moves Fields, so the caller must not
    // rely on its contents afterwards. SendTaking takes the values first, yet they still leave as
    // the last argument, after the four numbers.
    void AddRowTaking(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields) override
    {
        SendTaking("AddRow", std::move(Fields), OpenID, SlotID, TableID, RowID);
    }
    void UpdateRowTaking(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields) override
    {
        SendTaking("UpdateRow", std::move(Fields), OpenID, SlotID, TableID, RowID);
    }
    // A deletion has no field values, so it takes the ordinary Send path and is not marked as
    // asked, unlike the added and updated rows.
    void DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID) override
    {
        Send("DeleteRow", OpenID, SlotID, TableID, RowID);
    }
    void ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID) override { Send("ReplBegin", OpenID, SlotID, TableID); }
    void ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID) override { Send("ReplEnd", OpenID, SlotID, TableID); }
    void TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description) override
    {
        Send("TableError", OpenID, SlotID, TableID, Code, Description);
    }
};

// SlotID leads here, so Opened and Closed carry their two numbers in the opposite order to
// CSlotFaceSink. There are no row events, hence no TakesRows.
class CSlotSink : public CDBusSink<ISlotEvents> {
public:
    using CDBusSink::CDBusSink;
    void Opened(int32_t SlotID, int32_t OpenID) override { Send("Opened", SlotID, OpenID); }
    void Closed(int32_t SlotID, int32_t OpenID) override { Send("Closed", SlotID, OpenID); }
    void PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue) override
    {
        Send("PropertyChanged", SlotID, PropertyName, NewValue);
    }
    // The second number is the ConnectID; this event carries no result code or message, unlike the
    // one of the same name in CSlotFaceSink.
    void Connected(int32_t SlotID, int32_t ConnectID) override { Send("Connected", SlotID, ConnectID); }
    void Disconnected(int32_t SlotID, int32_t ConnectID) override { Send("Disconnected", SlotID, ConnectID); }
    void Synchronized(int32_t SlotID) override { Send("Synchronized", SlotID); }
    void Format(int32_t SlotID, int32_t OpenID, const Variant& Fields) override { Send("Format", SlotID, OpenID, Fields); }
    void Update(int32_t SlotID, const Variant& Fields) override { Send("Update", SlotID, Fields); }
    void Error(int32_t SlotID, int32_t Code, const QString& Description) override { Send("Error", SlotID, Code, Description); }
    // The time stamp travels as a plain double, as do those of the next two events; no date
    // conversion is applied.
    void Requested(int32_t SlotID, double TimeStamp) override { Send("Requested", SlotID, TimeStamp); }
    void Replied(int32_t SlotID, double TimeStamp) override { Send("Replied", SlotID, TimeStamp); }
    void Parsed(int32_t SlotID, double TimeStamp) override { Send("Parsed", SlotID, TimeStamp); }
};

// OpenID is the only identifier in front of an event's own values, so deferred positions start
// lower: in PropertyChanged, NewValue is at 2 rather than 3.
class CSlotTableSink : public CDBusSink<ISlotTableEvents> {
public:
    using CDBusSink::CDBusSink;
    void Opened(int32_t OpenID) override { Send("Opened", OpenID); }
    void Closed(int32_t OpenID) override { Send("Closed", OpenID); }
    void PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue) override
    {
        Send("PropertyChanged", OpenID, PropertyName, NewValue);
    }
    void Format(int32_t OpenID, const Variant& Names, const Variant& Formats) override { Send("Format", OpenID, Names, Formats); }
    void Clear(int32_t OpenID) override { Send("Clear", OpenID); }
    // Uses the SendRow overload with two numbers: the count of 2 says how many entries of the
    // number array are meant, and Fields follows as the third argument.
    void AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override { SendRow("AddRow", OpenID, RowID, Fields); }
    void UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields) override { SendRow("UpdateRow", OpenID, RowID, Fields); }
    bool TakesRows() override { return Admitted(); }
    void DeleteRow(int32_t OpenID, int32_t RowID) override { Send("DeleteRow", OpenID, RowID); }
    void ReplBegin(int32_t OpenID) override { Send("ReplBegin", OpenID); }
    void ReplEnd(int32_t OpenID) override { Send("ReplEnd", OpenID); }
    void Error(int32_t OpenID, int32_t Code, const QString& Description) override { Send("Error", OpenID, Code, Description); }
};

} // namespace

// Defined below the sinks because they are local to this source file. AdviseSink hands the object
// a shared sink that points back to this node and, if that succeeds, stores the cookie so that the
// connection is dropped when the node ends. If it fails, no cookie is stored and nothing is
// reported to the caller.
void CDBusSlotFaceNode::Advise()
{
    AdviseSink<CSlotFaceSink>();
}

// The sink must implement the event interface that CSlot's own Advise accepts; a sink of another
// class does not compile.
void CDBusSlotNode::Advise()
{
    AdviseSink<CSlotSink>();
}

void CDBusSlotTableNode::Advise()
{
    AdviseSink<CSlotTableSink>();
}
