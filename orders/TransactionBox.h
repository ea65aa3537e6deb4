#pragma once
// What the slot dialogs show around a transaction they send: the slot's
// status text and connection icon while it runs, "Done. (delay = %d ms)"
// after it, and the reply in a box captioned "Error" or "Information"
// (through the order windows' box handler, which tests replace).
#include "orders/OrderWindow.h"
#include "orders/TransactionSeams.h"

#include <QString>

class CRequestSocket;

// Shows the box through the current order-box handler, or the platform box.
void ShowTransactionBox(QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon);

// The status text (e.g. "Transacting...") and icon 2 with the wait cursor
// while it lives; the delay text when it ends.
class CTransactionStatus {
public:
    CTransactionStatus(CRequestSocket& session, const QString& text);
    ~CTransactionStatus();
    CTransactionStatus(const CTransactionStatus&) = delete;
    CTransactionStatus& operator=(const CTransactionStatus&) = delete;

private:
    CRequestSocket& m_session;
    qint64 m_start;
};

// The session's transactions as they are, for a window that shows its own
// status text around them (CTransactionStatus).
class CDirectTransactionSender : public ITransactionSender {
public:
    explicit CDirectTransactionSender(CRequestSocket& session) : m_session(session) {}
    int64_t ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                               QString& numbers) override;
    void AddOwnOrder(const CLOrder& order, const QString& numbers) override;

private:
    CRequestSocket& m_session;
};
