#pragma once
// The small market the local gateway serves: interface descriptions of the
// exchange and of the broker server, and tables whose rows change as the
// market moves. Deterministic for a seed. Shared by every session of the
// gateway; every operation takes the market's lock.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace gateway {

class CMarket {
public:
    explicit CMarket(uint32_t seed);
    ~CMarket();

    QByteArray MteDescription() const;
    QByteArray CliDescription() const;

    // Opens a table: the first block (starting with the reference) and the
    // version the block is current to. False with the error text for a table
    // the broker-server description does not hold or bad parameters.
    bool OpenTable(const QString& name, const QString& params, int32_t reference, int extraRows, QByteArray& block,
                   uint64_t& version, QString& error);
    // The block of the rows of that table changed after the version, and the
    // new version; false when nothing changed.
    bool Changes(const QString& name, const QString& params, int32_t reference, uint64_t& version, QByteArray& block);

    // One step of the market: prices move, order books change, trades happen.
    void Step();

    // A transaction: the result (for an order its number), the message and
    // the "Numbers" header value.
    int64_t Execute(const QString& name, const QString& params, int firmId, QString& message, QString& numbers);

    struct Impl;

private:
    mutable std::mutex m_lock;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gateway
