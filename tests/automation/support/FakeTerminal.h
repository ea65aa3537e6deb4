#pragma once
// A terminal as the automation objects see it, for tests: a recording host
// with a few slots, and slots whose replicas are real replicas bound to a
// small loaded description and filled from written blocks.
#include "automation/AutomationHost.h"
#include "automation/AutomationSlot.h"
#include "core/iface/MicexIface.h"
#include "tables/MappedList.h"
#include "tables/rows/Security.h"
#include "tools/testkit/BlockWriter.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <deque>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <vector>

namespace fake {

// An exchange description: SECURITIES (keyed by board and code; LAST of the
// given server type, VALUE of type 21), ORDERBOOK (its request names board
// and code), MARKETS, BOARDS and INDEXES.
std::unique_ptr<CMicexIface> LoadExchangeIface(int32_t lastType = 18);

// A replica that frees its rows.
struct Replica : CTableList {
    ~Replica() override { RemoveAllRows(); }
};

class Slot : public IAutomationSlot {
public:
    Slot(int number, const CMicexIface& iface);

    int SlotNumber() const override { return m_number; }
    int SessionState() const override { return connected ? 7 : 0; }
    bool IsConnected() const override { return connected; }
    CTableList* GetTableById(int32_t tableCode, const QString& params) override;
    bool IsTableOpened(const CTableList& replica) const override { return opened.contains(&replica); }
    uint32_t ReplicaTableId(const CTableList& replica) const override { return replica.m_nListId; }
    void SetOpenRequestOptions(CTableList& replica, const OpenRequestOptions& options) override
    {
        requestOptions[&replica] = options;
    }
    const CLSecurity* FindSecurity(const QString& board, const QString& code) override;
    const CMicexIface* BrokerIface() const override
    {
        return brokerIfaceLoaded ? (brokerIface ? brokerIface : &m_iface) : nullptr;
    }
    const CMicexIface* ExchangeIface() const override { return exchangeIface ? exchangeIface : &m_iface; }
    // The transaction seam: every call is recorded as "NAME|params" with the
    // thread it ran on, and answered by the next scripted reply (else by
    // `reply`).
    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& resultText,
                               QString& numbers) override;
    int AddOwnOrder(const CLOrder& order, const QString& numbers) override;
    int RemoveOwnOrder(const CLOrder& order) override;
    int64_t OrdersOffset() const override { return ordersOffset; }
    bool PrecisePositions() const override { return precisePositions; }
    void SetCurrentSecurity(const QString& market, const QString& board, const QString& code) override
    {
        currentSecurity = QStringList{market, board, code};
    }
    int CloseTableWindows(const QString& tableName, const QString& params) override
    {
        closedWindows.append(tableName + u'|' + params);
        return 1;
    }

    // A replica of the description's table of that name, kept by the session.
    Replica& AddReplica(const char* tableName, const QString& params = QString());
    // A replica of a TableCode the description does not hold.
    Replica& AddBareReplica(int32_t tableCode);
    // Securities rows from a written block (row state 0x10: hidden).
    struct SecurityRow {
        const char* board;
        const char* code;
        const char* market;
        int state = 0;
    };
    void LoadSecurities(const std::vector<SecurityRow>& rows);
    // Securities rows of any fields of the description, replacing the rows.
    void LoadSecurityValues(const std::vector<testkit::RowValues>& rows);

    struct ScriptedReply {
        int64_t result = 0;
        QString text;
        QString numbers;
    };
    void Script(const ScriptedReply& next);
    QStringList Sent() const;
    std::vector<const QThread*> SentOn() const;

    bool connected = true;
    bool brokerIfaceLoaded = true;
    // Descriptions of the transactions; the slot's own one when not set.
    const CMicexIface* exchangeIface = nullptr;
    const CMicexIface* brokerIface = nullptr;
    ScriptedReply reply;
    // What the own-order calls were given: "add N 12345 |numbers|",
    // "remove S 77".
    QStringList ownOrders;
    int64_t ordersOffset = 0;
    bool precisePositions = false;
    std::set<const CTableList*> opened;
    std::map<const CTableList*, OpenRequestOptions> requestOptions;
    QStringList currentSecurity;
    QStringList closedWindows;

private:
    mutable std::mutex m_seamLock;
    std::deque<ScriptedReply> m_script;
    QStringList m_sent;
    std::vector<const QThread*> m_sentOn;
    int m_number;
    const CMicexIface& m_iface;
    CMappedList<CLSecurity> m_securities;
    std::vector<std::unique_ptr<Replica>> m_replicas;
};

// Replaces the replica's rows by rows written with its description's fields.
void LoadRows(CTableList& replica, const std::vector<testkit::RowValues>& rows);

// What the host was asked to do, in order: "activate table 13 slot 0",
// "orderbook <params>|<board>|<code>|<depth> slot 0", "ready slot 0 id 5"...
class Host : public IAutomationHost {
public:
    explicit Host(int maxSlots) : m_max(maxSlots) {}
    ~Host() override;

    // Installs this host as the process's host until it is destroyed.
    void Install() { SetAutomationHost(this); }

    int MaxSlots() const override { return m_max; }
    IAutomationSlot* GetSlot(int index) override;
    void PostActivateTable(int32_t tableCode, int slotIndex) override;
    void ActivateOrderbook(const OrderbookActivation& request, int slotIndex) override;
    void PostComTableReady(int slotIndex, uint32_t replicaTableId) override;
    void PostCloseSession(int slotIndex) override;
    void UpdateSlotTitles(int slotIndex) override;
    void RefillSlotCombo() override;
    bool IsAppVisible() const override { return m_visible; }
    void SetAppVisible(bool visible) override { m_visible = visible; }
    void PostCloseApp() override;
    void PostQuitApp() override;

    Slot& AddSlot(const CMicexIface& iface);

    QStringList calls;

private:
    int m_max;
    bool m_visible = true;
    std::vector<std::unique_ptr<Slot>> m_slots;
};

} // namespace fake
