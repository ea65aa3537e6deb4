#pragma once
// The notices a session gives the automation objects that other programs
// hold. The automation layer implements this and sets it once; the session
// calls it from the thread named with each notice. Without one, notices go
// nowhere.
#include <cstdint>

class ISessionAutomation {
public:
    virtual ~ISessionAutomation() = default;

    // Worker thread: the slot is connected / ready with all tables open.
    virtual void FireConnected(int slot) { (void)slot; }
    virtual void FireSynchronized(int slot) { (void)slot; }
    // The slot disconnected; `failed` is 1 when a refusal or an error ended
    // it. Worker thread, or the user interface thread when the user closed it.
    virtual void FireDisconnected(int slot, int failed) { (void)slot; (void)failed; }
    // Worker thread: time stamps (milliseconds) around a polling request.
    virtual void FireRequested(int slot, int64_t time) { (void)slot; (void)time; }
    virtual void FireReplied(int slot, int64_t time) { (void)slot; (void)time; }
    // User interface thread: a session of the slot is being initialised;
    // every table object of the slot fires its Clear event.
    virtual void NotifyClearTables(int slot) { (void)slot; }
    // Any thread: the slot's state or settings changed.
    virtual void FireUpdate(int slot) { (void)slot; }
};

// The process-wide automation notices; null until set. Not owned.
void SetSessionAutomation(ISessionAutomation* automation);
ISessionAutomation* GetSessionAutomation();
