#pragma once
// The "Events" switches that the session's log lines depend on.
#include <QString>

// Transaction, session and login lines: "MainTrans" or "MainAllEvents2".
bool TraceTrans();
// Per-send timing lines: "MainSend" or "MainAllEvents2".
bool TraceSend();
// Per-receive lines: "MainReceive" or "MainAllEvents2".
bool TraceReceive();

// "%d: text" with the slot number, through LogTrace.
void LogSlot(int slot, const QString& text);
