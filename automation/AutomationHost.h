#pragma once
// What the automation objects need of the application: its slot array and
// its main window. The application implements it; tests fake it. Posts are
// queued to the main window and handled later on the user-interface thread;
// ActivateOrderbook runs at once (the caller is on the user-interface thread
// already and relies on the order book being there when it returns).
#include <QString>

#include <cstdint>

class IAutomationSlot;

// The order book an automation client asks for: the request's parameter text,
// the security's board and code, and the depth (2147483647: the default depth).
struct OrderbookActivation {
    QString params;
    QString board;
    QString secCode;
    int32_t depth = 2147483647;
    bool operator==(const OrderbookActivation&) const = default;
};

class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;

    // --- Slots -----------------------------------------------------------------
    // The "Maximum Slots" setting, fixed for the life of the process.
    virtual int MaxSlots() const = 0;
    // The slot's session, or null for an index below 0 or not below MaxSlots.
    virtual IAutomationSlot* GetSlot(int index) = 0;

    // --- Table road ---------------------------------------------------------------
    // Activates the slot's open-table entry of that table; the worker opens it
    // in its next polling round (WM_SLOT_ACTIVATETABLE, 1301).
    virtual void PostActivateTable(int32_t tableCode, int slotIndex) = 0;
    // Opens or re-activates the security's order book (WM_SLOT_ACTIVATEORDERBOOK, 1303).
    virtual void ActivateOrderbook(const OrderbookActivation& request, int slotIndex) = 0;
    // Has the session announce the replica of that id again, which attaches
    // the slot's waiting bindings (WM_COMTABLE_READY, 1626).
    virtual void PostComTableReady(int slotIndex, uint32_t replicaTableId) = 0;
    // Closes the slot's session (WM_SLOT_CLOSESESSION, 1273).
    virtual void PostCloseSession(int slotIndex) = 0;
    // Closes the first window of the slot that shows the table (an order
    // book or chart window only of the security `params` names, when given);
    // 1 when one was closed, 0 when there was none.
    virtual int CloseTableWindows(int slotIndex, const QString& tableName, const QString& params)
    { (void)slotIndex; (void)tableName; (void)params; return 0; }

    // --- Main window ------------------------------------------------------------------
    // Renews the titles of the slot's windows and its connection manager row.
    virtual void UpdateSlotTitles(int slotIndex) = 0;
    // Rebuilds the main window's current-slot selector.
    virtual void RefillSlotCombo() = 0;
    virtual bool IsAppVisible() const = 0;
    // True: shown maximized and repainted; false: minimized, then hidden.
    virtual void SetAppVisible(bool visible) = 0;
    // The terminal's ordinary closing (WM_CLOSE), and the end of its message
    // loop (WM_QUIT).
    virtual void PostCloseApp() = 0;
    virtual void PostQuitApp() = 0;
};

// The process's host; null until the application (or a test) sets one. Not owned.
IAutomationHost* GetAutomationHost();
void SetAutomationHost(IAutomationHost* host);
// The host's slot at the index; null without a host or such a slot.
IAutomationSlot* AutomationSlotAt(int32_t index);
