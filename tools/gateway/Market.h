#pragma once
// The market the local gateway serves: the two interface descriptions, every
// table the terminal opens with rows in the broker server's binary form, a
// matching engine with order books, simulated participants that trade, post
// news and move prices, and the transactions with their effects on orders,
// trades, money and holdings. Deterministic for a scenario: the same seed and
// the same steps and transactions give the same tables. Shared by every
// session of the gateway; every operation takes the market's lock.
#include "tools/gateway/Scenario.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gateway {

// What a transaction did, for its reply and for the journal.
struct TransactionOutcome {
    int64_t result = 0;
    QString message;                                  // the reply's text
    QString numbers;                                  // the "Numbers" header
    QString iface;                                    // "exchange" or "broker": whose layout the text matched
    std::vector<std::pair<QString, QString>> fields;  // the parameters by field, trimmed
};

// A file offered through UPDATE_INFO and UPDATE_DATA.
struct UpdateOffer {
    QString updateId = QStringLiteral("UPD1");
    QString name = QStringLiteral("Terminal update");
    QString fileName = QStringLiteral("update.exe");
    QString version = QStringLiteral("4.0.1");
    QString release = QStringLiteral("150428");
    QString description = QStringLiteral("A newer terminal build");
    QByteArray content;
    int chunks = 1;            // blocks of UPDATE_DATA (at least enough to fit the field)
    int corruptChunk = -1;     // this block's text no longer matches its check value
    bool outOfOrder = false;   // blocks listed last to first
    bool hidden = false;       // the offer's row carries the hidden state
};

// The standard CRC-32 register after the bytes, started at 0xFFFFFFFF and not
// inverted at the end: the check value of an update block.
uint32_t UpdateBlockCrc(const QByteArray& bytes);

class CMarket {
public:
    explicit CMarket(const Scenario& scenario);
    explicit CMarket(uint32_t seed);
    ~CMarket();
    CMarket(const CMarket&) = delete;
    CMarket& operator=(const CMarket&) = delete;

    QByteArray MteDescription() const;
    QByteArray CliDescription() const;

    // Opens a table for the client: the first block (starting with the
    // reference) and the version the block is current to. False with the
    // error text for a table the broker-server description does not hold or
    // bad parameters. extraRows adds that many made-up ALL_TRADES rows.
    bool OpenTable(const QString& name, const QString& params, int clientId, int32_t reference, int extraRows,
                   QByteArray& block, uint64_t& version, QString& error);
    bool OpenTable(const QString& name, const QString& params, int32_t reference, int extraRows, QByteArray& block,
                   uint64_t& version, QString& error)
    { return OpenTable(name, params, 0, reference, extraRows, block, version, error); }
    // The block of the client's rows of that table changed after the
    // version, and the new version; false when nothing changed.
    bool Changes(const QString& name, const QString& params, int clientId, int32_t reference, uint64_t& version,
                 QByteArray& block);
    bool Changes(const QString& name, const QString& params, int32_t reference, uint64_t& version, QByteArray& block)
    { return Changes(name, params, 0, reference, version, block); }

    // Steps of the market: prices move, order books change, trades happen,
    // now and then news and messages.
    void Step(int steps = 1);
    // Writes the exchange's clock anew when a second has passed since it was last written.
    void StampClock();
    // A market on the exchange's own clock keeps to it: time lost to a slow
    // start or to steps skipped on a busy machine is made up at once, or
    // every time it tells (its system time, trades, orders) stays behind.
    void KeepPace();
    int64_t StepCount() const;

    // A transaction of that user.
    TransactionOutcome Execute(const QString& name, const QString& params, const User& user);

    // Offers a file through UPDATE_INFO and UPDATE_DATA (replacing an offer
    // with the same id).
    void OfferUpdate(const UpdateOffer& offer);
    // The users whose money and holdings the market keeps (the gateway adds
    // users registered while running).
    void AddUser(const User& user);
    // Connections shown in TESYSTIME.
    void SetConnectionCount(int current, int total);

    // What tests observe: the rows of a table as field texts (numbers in
    // decimal, texts trimmed), for every client (clientId 0) or as that
    // client sees them.
    QList<QMap<QString, QString>> Rows(const QString& table, int clientId = 0) const;
    // The current version; every change raises it.
    uint64_t Version() const;
    // Rows sent in blocks since the market was made.
    int64_t RowsServed() const { return m_rowsServed.load(); }

    struct Impl;

private:
    mutable std::mutex m_lock;
    std::unique_ptr<Impl> m_impl;
    std::atomic<int64_t> m_rowsServed{0};
};

} // namespace gateway
