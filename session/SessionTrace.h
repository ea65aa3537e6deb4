#pragma once
// The "Events" switches that the session's log lines depend on. Workers test
// them on every send and receive, so they are kept in memory: the
// application loads them from the profile (LoadSessionTraceSwitches) when it
// reads its settings and again when the options change them. A worker never
// reads the profile itself.
#include <QString>

// Transaction, session and login lines: "MainTrans" or "MainAllEvents2".
bool TraceTrans();
// Per-send timing lines: "MainSend" or "MainAllEvents2".
bool TraceSend();
// Per-receive lines: "MainReceive" or "MainAllEvents2".
bool TraceReceive();
// Lock markers and the closing-time line: "MainLock" or "MainAllEvents2".
bool TraceLock();

// Reads "MainSend", "MainReceive" and "MainLock" of section "Events" from the
// application's profile (all off without one). User interface thread.
void LoadSessionTraceSwitches();
void SetTraceSwitches(bool send, bool receive, bool lock);

// "%d: text" with the slot number, through LogTrace.
void LogSlot(int slot, const QString& text);
