/*
 * Delivers events to the clients' sinks for three kinds of object: the client entry object, the
 * slot object and the table object. Each Fire method passes its arguments to the sinks held in
 * m_sinks, and many of the client entry object's methods first write a log line when the matching
 * switch is on. Rows of the client entry object have a second form that gives the values away to
 * the last sink instead of copying them. AnyTakesRows asks the sinks whether they want rows, which
 * has an effect of its own on them.
 */
#include "automation/SlotEvents.h"

#include "automation/ComEventSwitches.h"
#include "core/LogTrace.h"

// --- Client entry object -------------------------------------------------------------

void CProxy_ISlotFaceEvents::Fire_Opened(int32_t OpenID, int32_t SlotID)
{
    // These events name the OpenID first and the SlotID second, the reverse of the slot object's
    // events further down. Both are int32_t, so the compiler does not notice a swap. The log line
    // puts the SlotID in front.
    if (ComLogFireOther())
        LogTrace("%d: Fire_Opened (OpenID=%d)", SlotID, OpenID);
    // The lambda refers to the arguments of this call, so the sinks have to be called before Fire
    // returns. The same holds for every Fire below.
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Opened(OpenID, SlotID); });
}

void CProxy_ISlotFaceEvents::Fire_Closed(int32_t OpenID, int32_t SlotID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_Closed (OpenID=%d)", SlotID, OpenID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Closed(OpenID, SlotID); });
}

void CProxy_ISlotFaceEvents::Fire_PropertyChanged(int32_t OpenID, int32_t SlotID, const QString& PropertyName,
                                                  const Variant& NewValue)
{
    // The property's name is logged but not its new value.
    if (ComLogFireOther())
        LogTrace("%d: Fire_PropertyChanged (OpenID=%d, PropName=%s)", SlotID, OpenID, PropertyName);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.PropertyChanged(OpenID, SlotID, PropertyName, NewValue); });
}

void CProxy_ISlotFaceEvents::Fire_Connected(int32_t OpenID, int32_t SlotID, int32_t ResultCode, const QString& ResultMsg)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_Connected (OpenID=%d, RetCode=%d, ResultMsg='%s')", SlotID, OpenID, ResultCode, ResultMsg);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Connected(OpenID, SlotID, ResultCode, ResultMsg); });
}

void CProxy_ISlotFaceEvents::Fire_Disconnected(int32_t OpenID, int32_t SlotID, int32_t ResultCode,
                                               const QString& ResultMsg)
{
    // The line keeps its established spelling: log readers search for it.
    if (ComLogFireOther())
        LogTrace("%d: Fire_Disonnected (OpenID=%d, RetCode=%d, ResultMsg='%s')", SlotID, OpenID, ResultCode, ResultMsg);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Disconnected(OpenID, SlotID, ResultCode, ResultMsg); });
}

void CProxy_ISlotFaceEvents::Fire_Synchronized(int32_t OpenID, int32_t SlotID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_Synchronized (OpenID=%d)", SlotID, OpenID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Synchronized(OpenID, SlotID); });
}

void CProxy_ISlotFaceEvents::Fire_Format(int32_t OpenID, int32_t SlotID, const Variant& Fields)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_Format (OpenID=%d)", SlotID, OpenID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Format(OpenID, SlotID, Fields); });
}

// Writes no log line, whatever the switches say.
void CProxy_ISlotFaceEvents::Fire_Update(int32_t OpenID, int32_t SlotID, const Variant& Fields)
{
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.Update(OpenID, SlotID, Fields); });
}

void CProxy_ISlotFaceEvents::Fire_TableOpened(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    // From here on the table events log the TableID and leave out the OpenID, though the sinks are
    // still given it.
    if (ComLogFireOther())
        LogTrace("%d: Fire_TableOpened (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.TableOpened(OpenID, SlotID, TableID); });
}

void CProxy_ISlotFaceEvents::Fire_TableClosed(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_TableClosed (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.TableClosed(OpenID, SlotID, TableID); });
}

void CProxy_ISlotFaceEvents::Fire_TablePropertyChanged(int32_t OpenID, int32_t SlotID, int32_t TableID,
                                                       const QString& PropertyName, const Variant& NewValue)
{
    // Neither the property's name nor its value is logged here, unlike in Fire_PropertyChanged.
    if (ComLogFireOther())
        LogTrace("%d: Fire_TablePropertyChanged (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.TablePropertyChanged(OpenID, SlotID, TableID, PropertyName, NewValue); });
}

// Names and Formats travel as two separate values, where the slot's Format carries one.
void CProxy_ISlotFaceEvents::Fire_TableFormat(int32_t OpenID, int32_t SlotID, int32_t TableID, const Variant& Names,
                                              const Variant& Formats)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_TableFormat (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.TableFormat(OpenID, SlotID, TableID, Names, Formats); });
}

void CProxy_ISlotFaceEvents::Fire_ClearTable(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_ClearTable (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.ClearTable(OpenID, SlotID, TableID); });
}

// The form for values the caller keeps: every sink is given the same const Variant. A call with a
// named Variant comes here, while one with a temporary or std::move picks the overload that takes
// the values. Rows have a log switch of their own, so they can be traced apart from the other
// events.
void CProxy_ISlotFaceEvents::Fire_AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID,
                                         const Variant& Fields)
{
    if (ComLogFireAddRow())
        LogTrace("%d: Fire_AddRow (TableID=%d, RowID=%d)", SlotID, TableID, RowID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.AddRow(OpenID, SlotID, TableID, RowID, Fields); });
}

void CProxy_ISlotFaceEvents::Fire_UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID,
                                            const Variant& Fields)
{
    // Updates have their own switch too, separate from that of added rows.
    if (ComLogFireUpdateRow())
        LogTrace("%d: Fire_UpdateRow (TableID=%d, RowID=%d)", SlotID, TableID, RowID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.UpdateRow(OpenID, SlotID, TableID, RowID, Fields); });
}

namespace {

// Every sink but the last is given a copy of the row's values; the last
// takes them, so a row with one client is never copied.
template <typename Sinks, typename Copy, typename Take>
void FireLastTaking(const Sinks& sinks, Copy copy, Take take)
{
    // With three sinks, places 0 and 1 get copy and place 2 gets take. With one sink, 0 + 1 is not
    // below 1, so it goes straight to take. With no sink neither is called and the values stay
    // with the caller.
    for (size_t i = 0; i < sinks.size(); ++i) {
        if (i + 1 < sinks.size())
            copy(*sinks[i].sink);
        else
            take(*sinks[i].sink);
    }
}

} // namespace

// For values the caller gives up. They may be moved from when this returns, so the caller must not
// read them again.
void CProxy_ISlotFaceEvents::Fire_AddRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID,
                                         Variant&& Fields)
{
    if (ComLogFireAddRow())
        LogTrace("%d: Fire_AddRow (TableID=%d, RowID=%d)", SlotID, TableID, RowID);
    // Inside the first lambda Fields is an ordinary lvalue, so AddRow can only read it; the move
    // stands in the second lambda alone. It must run last, because a sink served after it could
    // find the values gone.
    FireLastTaking(
        m_sinks.Connections(), [&](ISlotFaceEvents& s) { s.AddRow(OpenID, SlotID, TableID, RowID, Fields); },
        [&](ISlotFaceEvents& s) { s.AddRowTaking(OpenID, SlotID, TableID, RowID, std::move(Fields)); });
}

// The same hand-over as for added rows, with UpdateRowTaking as the last call and the update
// switch deciding on the log line.
void CProxy_ISlotFaceEvents::Fire_UpdateRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID,
                                            Variant&& Fields)
{
    if (ComLogFireUpdateRow())
        LogTrace("%d: Fire_UpdateRow (TableID=%d, RowID=%d)", SlotID, TableID, RowID);
    FireLastTaking(
        m_sinks.Connections(), [&](ISlotFaceEvents& s) { s.UpdateRow(OpenID, SlotID, TableID, RowID, Fields); },
        [&](ISlotFaceEvents& s) { s.UpdateRowTaking(OpenID, SlotID, TableID, RowID, std::move(Fields)); });
}

// Logged under the general switch, not under one of the two row switches: with only those on, the
// trace shows rows coming and changing but not going.
void CProxy_ISlotFaceEvents::Fire_DeleteRow(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_DeleteRow (TableID=%d, RowID=%d)", SlotID, TableID, RowID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.DeleteRow(OpenID, SlotID, TableID, RowID); });
}

void CProxy_ISlotFaceEvents::Fire_ReplBegin(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_ReplBegin (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.ReplBegin(OpenID, SlotID, TableID); });
}

void CProxy_ISlotFaceEvents::Fire_ReplEnd(int32_t OpenID, int32_t SlotID, int32_t TableID)
{
    if (ComLogFireOther())
        LogTrace("%d: Fire_ReplEnd (TableID=%d)", SlotID, TableID);
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.ReplEnd(OpenID, SlotID, TableID); });
}

// Sends the code and text to the sinks without a log line.
void CProxy_ISlotFaceEvents::Fire_TableError(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t Code,
                                             const QString& Description)
{
    m_sinks.Fire([&](ISlotFaceEvents& s) { s.TableError(OpenID, SlotID, TableID, Code, Description); });
}

// --- Slot object ------------------------------------------------------------------------

void CProxy_ISlotEvents::Fire_Opened(int32_t SlotID, int32_t OpenID)
{
    // The slot object's events put the SlotID first, and the OpenID second where they have one.
    // None of them writes a log line here.
    m_sinks.Fire([&](ISlotEvents& s) { s.Opened(SlotID, OpenID); });
}

// CSlot::Close passes on the OpenID its client gave, so a sink gets that number back and not
// necessarily the object's own.
void CProxy_ISlotEvents::Fire_Closed(int32_t SlotID, int32_t OpenID)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Closed(SlotID, OpenID); });
}

// Reached from CSlot::Changed for the forwarded properties and directly from put_FieldNames.
void CProxy_ISlotEvents::Fire_PropertyChanged(int32_t SlotID, const QString& PropertyName, const Variant& NewValue)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.PropertyChanged(SlotID, PropertyName, NewValue); });
}

// Unlike the client entry object's event, this has no result code or message: the ConnectID alone
// tells how the attempt went, and for a successful one it is the slot object's OpenID.
void CProxy_ISlotEvents::Fire_Connected(int32_t SlotID, int32_t ConnectID)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Connected(SlotID, ConnectID); });
}

void CProxy_ISlotEvents::Fire_Disconnected(int32_t SlotID, int32_t ConnectID)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Disconnected(SlotID, ConnectID); });
}

void CProxy_ISlotEvents::Fire_Synchronized(int32_t SlotID)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Synchronized(SlotID); });
}

// Carries the format texts only, in the order of the object's resolved fields, so a client matches
// them by position.
void CProxy_ISlotEvents::Fire_Format(int32_t SlotID, int32_t OpenID, const Variant& Fields)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Format(SlotID, OpenID, Fields); });
}

void CProxy_ISlotEvents::Fire_Update(int32_t SlotID, const Variant& Fields)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Update(SlotID, Fields); });
}

// Open uses this for an ID that has no slot; the SlotID is then that of the object's present
// binding, not the ID that failed.
void CProxy_ISlotEvents::Fire_Error(int32_t SlotID, int32_t Code, const QString& Description)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Error(SlotID, Code, Description); });
}

// The time stamp is passed on unchanged, here and in the two events that follow.
void CProxy_ISlotEvents::Fire_Requested(int32_t SlotID, double TimeStamp)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Requested(SlotID, TimeStamp); });
}

void CProxy_ISlotEvents::Fire_Replied(int32_t SlotID, double TimeStamp)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Replied(SlotID, TimeStamp); });
}

void CProxy_ISlotEvents::Fire_Parsed(int32_t SlotID, double TimeStamp)
{
    m_sinks.Fire([&](ISlotEvents& s) { s.Parsed(SlotID, TimeStamp); });
}

// --- Table object ------------------------------------------------------------------------

void CProxy_ISlotTableEvents::Fire_Opened(int32_t OpenID)
{
    // A table object's sinks are told its OpenID and no SlotID or TableID, so a client with
    // several tables tells them apart by that number.
    m_sinks.Fire([&](ISlotTableEvents& s) { s.Opened(OpenID); });
}

void CProxy_ISlotTableEvents::Fire_Closed(int32_t OpenID)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.Closed(OpenID); });
}

void CProxy_ISlotTableEvents::Fire_PropertyChanged(int32_t OpenID, const QString& PropertyName, const Variant& NewValue)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.PropertyChanged(OpenID, PropertyName, NewValue); });
}

void CProxy_ISlotTableEvents::Fire_Format(int32_t OpenID, const Variant& Names, const Variant& Formats)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.Format(OpenID, Names, Formats); });
}

void CProxy_ISlotTableEvents::Fire_Clear(int32_t OpenID)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.Clear(OpenID); });
}

// Every sink gets the values by const reference, and one that wants to keep them makes its own
// copy.
void CProxy_ISlotTableEvents::Fire_AddRow(int32_t OpenID, int32_t RowID, const Variant& Fields)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.AddRow(OpenID, RowID, Fields); });
}

void CProxy_ISlotTableEvents::Fire_UpdateRow(int32_t OpenID, int32_t RowID, const Variant& Fields)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.UpdateRow(OpenID, RowID, Fields); });
}

void CProxy_ISlotTableEvents::Fire_DeleteRow(int32_t OpenID, int32_t RowID)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.DeleteRow(OpenID, RowID); });
}

void CProxy_ISlotTableEvents::Fire_ReplBegin(int32_t OpenID)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.ReplBegin(OpenID); });
}

void CProxy_ISlotTableEvents::Fire_ReplEnd(int32_t OpenID)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.ReplEnd(OpenID); });
}

void CProxy_ISlotTableEvents::Fire_Error(int32_t OpenID, int32_t Code, const QString& Description)
{
    m_sinks.Fire([&](ISlotTableEvents& s) { s.Error(OpenID, Code, Description); });
}

namespace {

// Every sink is asked, so that one that says no counts the row as held back
// once, whether or not another sink takes it (its row event then counts
// nothing again).
template <class Sinks>
bool AnyTakes(const Sinks& sinks)
{
    // Starts as false, so an object without sinks answers that nobody takes rows. If three sinks
    // say no, yes and no, all three are asked and the result is true; stopping at the yes would
    // leave the third one's count short.
    bool any = false;
    // The parameter is auto because the sink types of the client entry object and the table object
    // differ; all that is needed of them is TakesRows.
    sinks.Fire([&](auto& s) {
        if (s.TakesRows())
            any = true;
    });
    return any;
}

} // namespace

// Const, yet not a free question: sinks that say no count a row as held back with each call, so it
// should be asked once for a row.
bool CProxy_ISlotFaceEvents::AnyTakesRows() const
{
    return AnyTakes(m_sinks);
}

// The same question to a table object's sinks, with the same effect on their counts.
bool CProxy_ISlotTableEvents::AnyTakesRows() const
{
    return AnyTakes(m_sinks);
}
