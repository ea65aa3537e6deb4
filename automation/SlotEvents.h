#pragma once
// The events automation clients receive, as three sink interfaces: one for
// client entry objects, one for slot objects, one for table objects. A
// client's bridge (or a test) implements a sink and advises it on the
// object's connection point; the object fires through its proxy, which calls
// every advised sink in connection order on the firing thread.
//
// Every method has an empty body, so a sink overrides only what it wants.
// Values given to a sink are the sink's to copy: a sink that keeps an array
// or a record object beyond the call takes its own copy or reference.
#include "platform/automation/EventSource.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

// Events of a client entry object. OpenID is that object's, SlotID the slot
// the event concerns, TableID the id under which the client opened a table.
class ISlotFaceEvents {
public:
    virtual ~ISlotFaceEvents() = default;
    virtual void Opened(int32_t OpenID, int32_t SlotID) { (void)OpenID; (void)SlotID; }
    virtual void Closed(int32_t OpenID, int32_t SlotID) { (void)OpenID; (void)SlotID; }
    virtual void PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue)
    { (void)OpenID; (void)SlotID; (void)PropertyName; (void)NewValue; }
    virtual void Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg)
    { (void)OpenID; (void)SlotID; (void)ResultCode; (void)ResultMsg; }
    virtual void Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg)
    { (void)OpenID; (void)SlotID; (void)ResultCode; (void)ResultMsg; }
    virtual void Synchronized(int32_t OpenID, int32_t SlotID) { (void)OpenID; (void)SlotID; }
    // Fields: one format text per status field of the object's list for the slot.
    virtual void Format(int32_t OpenID, int32_t SlotID, const Variant& Fields) { (void)OpenID; (void)SlotID; (void)Fields; }
    // Fields: the status values of that list.
    virtual void Update(int32_t OpenID, int32_t SlotID, const Variant& Fields) { (void)OpenID; (void)SlotID; (void)Fields; }
    virtual void TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID) { (void)OpenID; (void)SlotID; (void)TableID; }
    virtual void TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID) { (void)OpenID; (void)SlotID; (void)TableID; }
    virtual void TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName,
                                      const Variant& NewValue)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)PropertyName; (void)NewValue; }
    virtual void TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names, const Variant& Formats)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)Names; (void)Formats; }
    virtual void ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID) { (void)OpenID; (void)SlotID; (void)TableID; }
    // Fields: the row's values as an array, or its record object.
    virtual void AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)RowID; (void)Fields; }
    virtual void UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)RowID; (void)Fields; }
    virtual void DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)RowID; }
    // Whether a row fired now would reach the client. A sink whose client
    // gets no events for a while says no (and counts the row it will not get),
    // so that nobody's row values are made: for a busy table that making is
    // most of what each row costs the user-interface thread.
    virtual bool TakesRows() = 0;
    // AddRow and UpdateRow with values the sink may keep: the last sink a
    // row goes to gets them so, and a sink that queues them need not copy them.
    virtual void AddRowTaking(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields)
    { AddRow(OpenID, SlotID, TableID, RowID, Fields); }
    virtual void UpdateRowTaking(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields)
    { UpdateRow(OpenID, SlotID, TableID, RowID, Fields); }
    virtual void ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID) { (void)OpenID; (void)SlotID; (void)TableID; }
    virtual void ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID) { (void)OpenID; (void)SlotID; (void)TableID; }
    virtual void TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description)
    { (void)OpenID; (void)SlotID; (void)TableID; (void)Code; (void)Description; }
};

// Events of a slot object; SlotID is the slot the object is bound to.
class ISlotEvents {
public:
    virtual ~ISlotEvents() = default;
    virtual void Opened(int32_t SlotID, int32_t OpenID) { (void)SlotID; (void)OpenID; }
    virtual void Closed(int32_t SlotID, int32_t OpenID) { (void)SlotID; (void)OpenID; }
    virtual void PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue)
    { (void)SlotID; (void)PropertyName; (void)NewValue; }
    // ConnectID: 0 for a failed attempt, else a nonzero value naming the object.
    virtual void Connected(int32_t SlotID, int32_t ConnectID) { (void)SlotID; (void)ConnectID; }
    virtual void Disconnected(int32_t SlotID, int32_t ConnectID) { (void)SlotID; (void)ConnectID; }
    virtual void Synchronized(int32_t SlotID) { (void)SlotID; }
    virtual void Format(int32_t SlotID, int32_t OpenID, const Variant& Fields) { (void)SlotID; (void)OpenID; (void)Fields; }
    virtual void Update(int32_t SlotID, const Variant& Fields) { (void)SlotID; (void)Fields; }
    virtual void Error(int32_t SlotID, int32_t Code, const QString& Description) { (void)SlotID; (void)Code; (void)Description; }
    // Time stamps in seconds of a monotonic clock; only differences mean anything.
    virtual void Requested(int32_t SlotID, double TimeStamp) { (void)SlotID; (void)TimeStamp; }
    virtual void Replied(int32_t SlotID, double TimeStamp) { (void)SlotID; (void)TimeStamp; }
    virtual void Parsed(int32_t SlotID, double TimeStamp) { (void)SlotID; (void)TimeStamp; }
};

// Events of a table object; the first argument is always the object's TableID.
class ISlotTableEvents {
public:
    virtual ~ISlotTableEvents() = default;
    virtual void Opened(int32_t OpenID) { (void)OpenID; }
    virtual void Closed(int32_t OpenID) { (void)OpenID; }
    virtual void PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue)
    { (void)OpenID; (void)PropertyName; (void)NewValue; }
    virtual void Format(int32_t OpenID, const Variant& Names, const Variant& Formats) { (void)OpenID; (void)Names; (void)Formats; }
    virtual void Clear(int32_t OpenID) { (void)OpenID; }
    virtual void AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields) { (void)OpenID; (void)RowID; (void)Fields; }
    virtual void UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields) { (void)OpenID; (void)RowID; (void)Fields; }
    virtual void DeleteRow(int32_t OpenID, int32_t RowID) { (void)OpenID; (void)RowID; }
    // As ISlotFaceEvents::TakesRows.
    virtual bool TakesRows() = 0;
    virtual void ReplBegin(int32_t OpenID) { (void)OpenID; }
    virtual void ReplEnd(int32_t OpenID) { (void)OpenID; }
    virtual void Error(int32_t OpenID, int32_t Code, const QString& Description) { (void)OpenID; (void)Code; (void)Description; }
};

// The firing side of a client entry object's connection point. Each Fire_
// writes its log line first (when the Events switches ask for it), then calls
// every sink. Update and TableError write no line.
class CProxy_ISlotFaceEvents {
public:
    EventSource<ISlotFaceEvents>& Connections() { return m_sinks; }
    const EventSource<ISlotFaceEvents>& Connections() const { return m_sinks; }

    void Fire_Opened(int32_t OpenID, int32_t SlotID);
    void Fire_Closed(int32_t OpenID, int32_t SlotID);
    void Fire_PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName, const Variant& NewValue);
    void Fire_Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg);
    void Fire_Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg);
    void Fire_Synchronized(int32_t OpenID, int32_t SlotID);
    void Fire_Format(int32_t OpenID, int32_t SlotID, const Variant& Fields);
    void Fire_Update(int32_t OpenID, int32_t SlotID, const Variant& Fields);
    void Fire_TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID);
    void Fire_TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID);
    void Fire_TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID, const QString& PropertyName,
                                   const Variant& NewValue);
    void Fire_TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names, const Variant& Formats);
    void Fire_ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID);
    void Fire_AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields);
    void Fire_UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, const Variant& Fields);
    // The same, the values handed on to the last sink (AddRowTaking).
    void Fire_AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields);
    void Fire_UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields);
    void Fire_DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID);
    void Fire_ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID);
    void Fire_ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID);
    void Fire_TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code, const QString& Description);
    // Whether some sink takes a row now (ISlotFaceEvents::TakesRows); false
    // with no sink.
    bool AnyTakesRows() const;

private:
    EventSource<ISlotFaceEvents> m_sinks;
};

// The firing side of a slot object's connection point; it writes no lines
// (the object's Advise and Unadvise do).
class CProxy_ISlotEvents {
public:
    EventSource<ISlotEvents>& Connections() { return m_sinks; }
    const EventSource<ISlotEvents>& Connections() const { return m_sinks; }

    void Fire_Opened(int32_t SlotID, int32_t OpenID);
    void Fire_Closed(int32_t SlotID, int32_t OpenID);
    void Fire_PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue);
    void Fire_Connected(int32_t SlotID, int32_t ConnectID);
    void Fire_Disconnected(int32_t SlotID, int32_t ConnectID);
    void Fire_Synchronized(int32_t SlotID);
    void Fire_Format(int32_t SlotID, int32_t OpenID, const Variant& Fields);
    void Fire_Update(int32_t SlotID, const Variant& Fields);
    void Fire_Error(int32_t SlotID, int32_t Code, const QString& Description);
    void Fire_Requested(int32_t SlotID, double TimeStamp);
    void Fire_Replied(int32_t SlotID, double TimeStamp);
    void Fire_Parsed(int32_t SlotID, double TimeStamp);

private:
    EventSource<ISlotEvents> m_sinks;
};

// The firing side of a table object's connection point; the object writes
// its lines in its notification routines, not here.
class CProxy_ISlotTableEvents {
public:
    EventSource<ISlotTableEvents>& Connections() { return m_sinks; }
    const EventSource<ISlotTableEvents>& Connections() const { return m_sinks; }

    void Fire_Opened(int32_t OpenID);
    void Fire_Closed(int32_t OpenID);
    void Fire_PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue);
    void Fire_Format(int32_t OpenID, const Variant& Names, const Variant& Formats);
    void Fire_Clear(int32_t OpenID);
    void Fire_AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields);
    void Fire_UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields);
    void Fire_DeleteRow(int32_t OpenID, int32_t RowID);
    void Fire_ReplBegin(int32_t OpenID);
    void Fire_ReplEnd(int32_t OpenID);
    void Fire_Error(int32_t OpenID, int32_t Code, const QString& Description);
    bool AnyTakesRows() const;

private:
    EventSource<ISlotTableEvents> m_sinks;
};
