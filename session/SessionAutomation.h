#pragma once
// The notices a session gives the automation objects that other programs
// hold (client entry objects, slot objects, table objects). The automation
// layer implements this interface and sets it once; the session calls it
// from the thread named with each notice. Without one, notices go nowhere.
//
// The session names the slot and the table; which objects a notice reaches
// is the implementation's business: the client entry objects that watch the
// slot (only for a slot inside the slot array), then the slot objects or
// table objects of that slot, each list from its first entry to its last.
// A table binding matches a table when its slot and table code are the
// table's and its parameter text is empty or equal to the table's
// (TableBindingMatches below).
//
// Threads: connection notices come from a slot's worker (or from the user
// interface thread when the user disconnects), table notices from the user
// interface thread, while clients call the objects from threads of their
// own and may create or release objects from inside an event handler. An
// implementation therefore walks its object lists under a lock or over a
// snapshot taken under one, never over the bare lists, and never holds a
// list's lock while it fires into a client.
#include <QString>

#include <cstdint>

class CItem;
class CTableBase;

// Codes of the slot-information fields an automation client asks for, and
// the value CRequestSocket::BuildSlotInfoArray gives each.
enum SlotInfoField : int {
    kSlotInfoId = 1042,         // the slot number (32-bit)
    kSlotInfoCaption = 1589,    // the slot caption (text)
    kSlotInfoServer = 1590,     // the server text (text)
    kSlotInfoLogin = 1002,      // the login name (text)
    kSlotInfoState = 1026,      // the status text (text)
    kSlotInfoTotalIn = 1030,    // bytes received after inflation (64-bit)
    kSlotInfoTotalOut = 1031,   // bytes sent before compression (64-bit)
    kSlotInfoRealIn = 1521,     // bytes received on the wire (64-bit)
    kSlotInfoRealOut = 1522,    // bytes sent on the wire (64-bit)
    kSlotInfoConnects = 1591,   // the connection count (32-bit)
};

// Whether a binding (slot, table code, parameter text; an empty text binds
// every parameter set of the code) matches a table of a session. The
// parameter texts are compared exactly.
inline bool TableBindingMatches(int bindingSlot, int bindingTableCode, const QString& bindingParams, int slot,
                                int tableCode, const QString& params)
{
    return bindingSlot == slot && bindingTableCode == tableCode && (bindingParams.isEmpty() || bindingParams == params);
}

// Seconds of the high-resolution clock, the time stamp of the Requested,
// Replied and Parsed events.
double AutomationTimeStamp();

class ISessionAutomation {
public:
    virtual ~ISessionAutomation() = default;

    // --- Connection events -----------------------------------------------------
    // The slot connected (success 1) or its connection failed (0). Watching
    // client entry objects get NotifyConnected; slot objects fire Connected
    // with their identity on success and 0 on failure.
    virtual void FireConnected(int slot, int success) = 0;
    // The slot disconnected; `flag` is 1 when a close, refusal or error ended it.
    virtual void FireDisconnected(int slot, int flag) = 0;
    // Once per session, after the first complete polling pass (worker thread).
    virtual void FireSynchronized(int slot) = 0;
    // Around each polling pass (worker thread) and after a block was applied
    // (user interface thread); `seconds` is AutomationTimeStamp(). Slot
    // objects of the slot only.
    virtual void FireRequested(int slot, double seconds) = 0;
    virtual void FireReplied(int slot, double seconds) = 0;
    virtual void FireParsed(int slot, double seconds) = 0;
    // The slot's state or settings changed (any thread). Every client entry
    // object, watching or not, and every slot object of the slot fire Update
    // with the array CRequestSocket::BuildSlotInfoArray builds for their
    // field list of the slot, when that list is not empty.
    virtual void FireUpdate(int slot) = 0;
    // A session of the slot is being initialised (user interface thread):
    // every table object of the slot fires its Clear event.
    virtual void NotifyClearTables(int slot) = 0;

    // --- Table events (user interface thread) ------------------------------------
    // Each reaches every open binding that matches (slot, tableCode, params).
    // The session does not pass rows that are removed or hidden to FireAddRow
    // and FireUpdateRow; FireDeleteRow reports any row.
    virtual void FireAddRow(int slot, int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireUpdateRow(int slot, int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireDeleteRow(int slot, int tableCode, const QString& params, CItem* row) = 0;
    virtual void FireClearTable(int slot, int tableCode, const QString& params) = 0;
    virtual void FireReplBegin(int slot, int tableCode, const QString& params) = 0;
    virtual void FireReplEnd(int slot, int tableCode, const QString& params) = 0;
    virtual void FireTableClosed(int slot, int tableCode, const QString& params) = 0;
    // The replica received its first data. Every binding with a TableID that
    // matches the replica's table code and parameter text is attached to it;
    // one still pending open is marked open and gets, in this order,
    // TableOpened, its format, ClearTable and the replica's rows. One already
    // open is only attached again. The implementation holds the replica's
    // lock while it replicates.
    virtual void NotifyTableOpened(int slot, CTableBase& replica) = 0;
    // The replica is about to be emptied without a notice per row: the
    // bindings open on it stop hearing its rows, which no longer answer to
    // what their clients hold, and wait for its next announcement as tables
    // just opened do.
    virtual void NotifyTableEmptied(int slot, CTableBase& replica) = 0;
};

// The process-wide automation notices; null until set. Not owned.
void SetSessionAutomation(ISessionAutomation* automation);
ISessionAutomation* GetSessionAutomation();
