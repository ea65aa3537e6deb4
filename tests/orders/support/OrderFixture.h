#pragma once
// What the order suites share: the local gateway's two interface
// descriptions loaded as the session loads them, a transaction sender that
// records what is sent and answers as a test scripts it, a batch pacer that
// records its pauses, and a pinned environment (time zone, separators).
#include "core/iface/MicexIface.h"
#include "orders/OrderParams.h"
#include "orders/TransactionSeams.h"
#include "tables/rows/Security.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orderfixture {

// The gateway's exchange ("MTE Structure") and broker-server ("CLI
// Structure") descriptions.
const CMicexIface& ExchangeIface();
const CMicexIface& BrokerIface();

// Session values over both descriptions: DefTrdAccID "L01-00000F00",
// market-maker orders allowed, CCP boards "EQRP,NADM" and "PSRP,TADM".
OrderSessionValues GatewaySession();

// The value of one input field in a parameter text built for that
// transaction of the description; nullopt when the field is not there or
// the text is shorter than the layout.
std::optional<QString> ParamField(const CMicexIface& iface, const QString& transaction, const QString& params,
                                  const QString& field);

// A security row with the usual shape: two decimals, lot size 1.
CLSecurity MakeSecurity(const QString& board, const QString& code, int decimals = 2);

struct SentTransaction {
    QString name;
    QString params;
};

class RecordingSender : public ITransactionSender {
public:
    // Answers each transaction: result code and reply text. By default 100
    // plus the count of transactions so far, "Accepted".
    std::function<int64_t(const SentTransaction&, QString& reply)> answer;

    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                               QString& numbers) override;
    void AddOwnOrder(const CLOrder& order, const QString& numbers) override;

    std::vector<SentTransaction> sent;
    std::vector<CLOrder> ownOrders;
    // Events in order: "send NAME" and "wait MS" (with a pacer that shares it).
    std::vector<std::string>* journal = nullptr;
};

class RecordingPacer : public IBatchPacer {
public:
    void Wait(int milliseconds) override;
    bool StopRequested() override;

    std::vector<int> waits;
    // StopRequested answers true on its n-th call (0-based); -1 never.
    int stopAtCall = -1;
    int calls = 0;
    std::function<void(int call)> onStopCheck;  // runs at each check (a user's click between rows)
    std::vector<std::string>* journal = nullptr;
};

// Pins TZ, the decimal and thousands separators and digit grouping for the
// life of the object.
class PinnedEnvironment {
public:
    explicit PinnedEnvironment(const char* tz = "MSK-3");
    ~PinnedEnvironment();
    PinnedEnvironment(const PinnedEnvironment&) = delete;
    PinnedEnvironment& operator=(const PinnedEnvironment&) = delete;

private:
    std::optional<std::string> m_oldTz;
};

} // namespace orderfixture
