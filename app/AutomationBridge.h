/*
 * Declares the two classes through which automation objects reach the application. The bridge
 * stands for the whole program and hands out one adapter per slot; the adapter stands for that
 * slot's session. Neither owns what it refers to: the bridge keeps a reference to the application
 * and each adapter one to its session, so both must outlive their users here.
 */
#pragma once
// The application as the automation objects see it: the slot array through
// thin adapters over the sessions, and the main window's posts.
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"

#include <array>
#include <memory>

class CRequestSocket;
class CVormlinkApp;

// One slot's session as automation reads and drives it.
class CAutomationSlotAdapter : public IAutomationSlot {
public:
    // The adapter is tied to this session for life; a slot that gets another session needs another
    // adapter.
    explicit CAutomationSlotAdapter(CRequestSocket& session) : m_s(session) {}
    // The session itself: slot properties and transactions go through it.
    CRequestSocket* Session() const override { return &m_s; }
    int SlotNumber() const override;
    int SessionState() const override;
    bool IsConnected() const override;
    CTableList* GetTableById(int32_t tableCode, const QString& params) override;
    bool IsTableOpened(const CTableList& replica) const override;
    uint32_t ReplicaTableId(const CTableList& replica) const override;
    void SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options) override;
    const CLSecurity* FindSecurity(const QString& board, const QString& code) override;
    // Null while the broker interface holds no tables.
    const CMicexIface* BrokerIface() const override;
    int64_t OrdersOffset() const override;
    bool PrecisePositions() const override;
    void SetCurrentSecurity(const QString& market, const QString& board, const QString& code) override;
    // Returns 1 if a window was ended and 0 if none matched.
    int CloseTableWindows(const QString& tableName, const QString& params) override;

private:
    CRequestSocket& m_s;
};

// Slots are named by index throughout, and the session is looked up afresh on each call that needs
// it, so a replaced session is noticed at the next call.
class CAutomationBridge : public IAutomationHost {
public:
    explicit CAutomationBridge(CVormlinkApp& app) : m_app(app) {}
    int MaxSlots() const override;
    IAutomationSlot* GetSlot(int index) override;
    void PostActivateTable(int32_t tableCode, int slotIndex) override;
    void ActivateOrderbook(const OrderbookActivation& request, int slotIndex) override;
    void PostComTableReady(int slotIndex, uint32_t replicaTableId) override;
    void PostCloseSession(int slotIndex) override;
    void UpdateSlotTitles(int slotIndex) override;
    void RefillSlotCombo() override;
    bool IsAppVisible() const override;
    void SetAppVisible(bool visible) override;
    void PostCloseApp() override;
    void PostQuitApp() override;

private:
    CVormlinkApp& m_app;
    // Indexed by slot and filled on demand by GetSlot; an empty place means that no adapter has
    // been asked for yet.
    std::array<std::unique_ptr<CAutomationSlotAdapter>, 100> m_adapters;
    // The session each adapter was made for, kept to be compared with the slot's present session
    // and not to be used through this pointer, since that session may be gone.
    std::array<CRequestSocket*, 100> m_adapted{};
};
