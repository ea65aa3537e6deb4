#pragma once
// The transaction seam of the order windows over a running slot's session:
// each transaction goes through CRequestSocket::ExecuteTransaction as the
// terminal sends it.
#include "orders/TransactionSeams.h"
#include "session/RequestSocket.h"

class CSessionSender : public ITransactionSender {
public:
    explicit CSessionSender(CRequestSocket& session) : m_session(session) {}

    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                               QString& numbers) override
    {
        return m_session.ExecuteTransaction(name, params, replyText, numbers);
    }
    void AddOwnOrder(const CLOrder& order, const QString& numbers) override { m_session.AddOwnOrder(&order, numbers); }

private:
    CRequestSocket& m_session;
};
