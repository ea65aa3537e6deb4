#pragma once
// What the slot dialogs show around a transaction they send: the slot's
// status text and connection icon while it runs, "Done. (delay = %d ms)"
// after it, and the reply in a box captioned "Error" or "Information"
// (through the order windows' box handler, which tests replace).
#include "orders/OrderWindow.h"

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
