#pragma once
// The automation objects' view of a real slot: a thin adapter from a slot's
// session object to what the objects ask of a slot, and the adapters of the
// whole slot array for the application's host to hand out.
//
// Everything runs on the user-interface thread, which owns the session's
// replicas, order books and windows.
#include "automation/AutomationSlot.h"
#include "automation/TableCatalog.h"
#include "platform/automation/Variant.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>

class CRequestSocket;
class ISlotArray;

class CSessionSlot : public IAutomationSlot {
public:
    explicit CSessionSlot(CRequestSocket& session) : m_session(session) {}

    int SlotNumber() const override;
    CRequestSocket* Session() const override { return &m_session; }
    int SessionState() const override;
    bool IsConnected() const override;
    CTableList* GetTableById(int32_t tableCode, const QString& params) override;
    bool IsTableOpened(const CTableList& replica) const override;
    uint32_t ReplicaTableId(const CTableList& replica) const override;
    void SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options) override;
    const CLSecurity* FindSecurity(const QString& board, const QString& code) override;
    const CMicexIface* BrokerIface() const override;
    int64_t OrdersOffset() const override;
    bool PrecisePositions() const override;
    void SetCurrentSecurity(const QString& market, const QString& board, const QString& code) override;
    int CloseTableWindows(const QString& tableName, const QString& params) override;
    // The session's own finders (the order number through its key map).
    const CLAccount* FindTradeAccount(const QString& account) override;
    const CLOrder* FindOrderByNumber(int64_t number) override;
    const CLStopOrder* FindStopOrder(int64_t number) override;
    const CLMessage* FindMessage(int32_t number) override;
    const CLNews* FindNews(int32_t number) override;

private:
    CRequestSocket& m_session;
};

// One adapter per session of a slot array, made on first use and kept at a
// fixed address for the life of this object (the array's sessions live as
// long). Any thread may ask.
class CSessionSlots {
public:
    // `array` null: the process's slot array as set at the time of each call.
    explicit CSessionSlots(ISlotArray* array = nullptr) : m_pArray(array) {}

    // The adapter of slot `index`, or null for a slot the array does not hold.
    IAutomationSlot* GetSlot(int index);

private:
    ISlotArray* m_pArray;
    std::mutex m_lock;
    // By session: an adapter handed out stays valid whatever the array does later.
    std::map<const CRequestSocket*, std::unique_ptr<CSessionSlot>> m_adapters;
};

// The session's refresh mode applied to its worker: the poll interval is
// Period2 with Timer 2 selected, else Period1 with Timer 1, else -1 (no
// polling, and the slot's refresh indicator goes out); a running worker is
// told at once.
void ApplyRefreshMode(CRequestSocket& session);
// The interval it applies: the selected timer's period, never below 30 ms
// whatever a client stored, or -1.
int PollInterval(const CRequestSocket& session);

// The slot's status values for a status-field list, in list order, typed as
// clients receive them (IDs and Connects 32-bit, traffic 64-bit, the rest
// texts); a list that names a field twice gets its value twice.
Variant SlotStatusValues(const CRequestSocket& session, std::span<const COMFIELD> fields);
// The format texts of a status-field list, in list order.
Variant SlotStatusFormats(std::span<const COMFIELD> fields);

// The session of slot `index` through the process's automation host, or
// null (no host, no such slot, or a slot without a session).
CRequestSocket* AutomationSession(int index);
