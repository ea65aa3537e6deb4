/*
 * Wraps a slot's transaction: a scoped object sets the status text and wait cursor, a sender
 * forwards the call to the session, and a message box can show the reply.
 */
#include "orders/TransactionBox.h"

#include "session/RequestSocket.h"
#include "session/SessionHost.h"

#include <QDateTime>
#include <QMessageBox>

void ShowTransactionBox(QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon)
{
    // The handler is only read: take it out and put it straight back.
    OrderBoxHandler handler = SetOrderBoxHandler({});
    // Restored before the call below, so a box opened from inside the handler still finds it.
    SetOrderBoxHandler(handler);
    if (handler) {
        handler(owner, caption, text, icon);
        return;
    }
    // Any icon other than Error gets the information box.
    if (icon == OrderBoxIcon::Error)
        QMessageBox::critical(owner, caption, text);
    else
        QMessageBox::information(owner, caption, text);
}

CTransactionStatus::CTransactionStatus(CRequestSocket& session, const QString& text)
    : m_session(session), m_start(QDateTime::currentMSecsSinceEpoch())
{
    if (ISessionHost* host = GetSessionHost()) {
        host->BeginWaitCursor();
        host->SetConnectionIcon(2);
    }
    m_session.SetStatusText(text);
}

CTransactionStatus::~CTransactionStatus()
{
    // Runs at scope exit, early returns included: a start at 1000 and an end at 1250 give "Done.
    // (delay = 250 ms)".
    m_session.SetStatusText(
        QStringLiteral("Done. (delay = %1 ms)").arg(QDateTime::currentMSecsSinceEpoch() - m_start));
    if (ISessionHost* host = GetSessionHost())
        host->EndWaitCursor();
}

int64_t CDirectTransactionSender::ExecuteTransaction(const QString& name, const QString& params, QString& replyText,
                                                     QString& numbers)
{
    return m_session.ExecuteTransaction(name, params, replyText, numbers);
}

void CDirectTransactionSender::AddOwnOrder(const CLOrder& order, const QString& numbers)
{
    m_session.AddOwnOrder(&order, numbers);
}
