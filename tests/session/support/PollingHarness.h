#pragma once
// Slots polling a local gateway: the gateway with what it was asked, slots
// logged in to it, the simulated time that drives their polling, and the
// comparison of a replica with the gateway's own table.
#include "support/LossyProxy.h"
#include "support/SessionHarness.h"

#include "tools/gateway/LocalGateway.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class CPollingRig {
public:
    explicit CPollingRig(gateway::Scenario scenario = Deterministic());
    ~CPollingRig();

    // The demo market moved only by the refreshes (a few steps each).
    static gateway::Scenario Deterministic();

    // Slots opened from now on reach the gateway through a relay that can
    // lose replies in transit.
    CLossyProxy& RouteThroughProxy();

    // Opens the slot's session (login demo/demo) and drives it to the ready
    // state with every first block applied; false when it does not get there.
    bool OpenReady(int slot);
    bool Ready(CRequestSocket& s);
    // Drives the clock until every open slot has sent `rounds` more refresh
    // requests and every block of them has been applied.
    bool Rounds(int rounds);
    // Without moving the clock, waits until every worker waits for its next
    // pass with every refresh answered and applied.
    bool Settle();

    // The requests the gateway received, in order.
    std::vector<gateway::Request> Requests() const;
    std::vector<gateway::Request> RequestsOf(uint16_t code) const;
    void ClearRequests();

    // The entries of the slot's open-table list (a copy of what tests read).
    struct Entry {
        QString name;
        QString params;
        int32_t tableId = 0;
        int32_t reference = 0;
        int32_t active = 0;
        int32_t opened = 0;
        int32_t refresh = 0;
        int32_t serverHandle = 0;
        int32_t lastOpenOk = 0;
    };
    std::vector<Entry> Entries(CRequestSocket& s) const;

    // Where the replica differs from the gateway's table as the slot's
    // client sees it: empty when every row and every plainly decoded field
    // agree.
    QStringList Differences(CRequestSocket& s, CTableBase& replica);

    // A transaction through the slot's worker, as the session hands one over;
    // the reply's result.
    int64_t Transact(CRequestSocket& s, const QString& name, const QString& params);
    // The parameter text of a transaction of the broker or exchange
    // description, by field (texts left-aligned, numbers right-aligned).
    static QString Params(const CMicexIface& iface, const QString& transaction,
                          const std::vector<std::pair<QString, QString>>& values);

    CSessionEnvironment m_env;
    gateway::CLocalGateway m_gateway;

private:
    std::unique_ptr<CLossyProxy> m_proxy;
    mutable std::mutex m_lock;
    std::vector<gateway::Request> m_requests;
    size_t m_nRefreshesBefore = 0;   // refreshes of requests cleared away
};
