/*
 * Builds the request text of a security's order book and opens the book's window through the
 * slot's session. OpenOrderbookWindow needs a live slot, a main window and a security the slot
 * knows; it then takes its text from OrderbookRequestText, and that same text serves as the key of
 * the window.
 */
#include "tableviews/Orderbooks.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"

QString OrderbookRequestText(int slot, const QString& board, const QString& code)
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(slot) : nullptr;
    if (!s)
        return QString();
    // A CException from the builder ends as the same empty text as a missing slot, so callers need
    // only test isEmpty().
    try {
        return s->m_brokerIface.BuildTableParams(TableCode::ORDERBOOK, board, code);
    } catch (const CException&) {
        return QString();
    }
}

bool OpenOrderbookWindow(int slot, const CLSecurity& security, int depth, bool positioned, const QPoint& globalPoint,
                         int space)
{
    CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(slot) : nullptr;
    if (!s || !app->MainFrame() || !s->FindSecurity(security.SECBOARD, security.SECCODE, false))
        return false;
    const QString params = OrderbookRequestText(slot, security.SECBOARD, security.SECCODE);
    if (params.isEmpty())
        return false;
    s->m_strCurrentBoardID = security.SECBOARD;
    s->m_strCurrentSecCode = security.SECCODE;
    // The slot's own road: the book it opens is refreshed with its other tables.
    s->ShowOrderbook(params, depth, positioned ? 1 : 0, globalPoint.x(), globalPoint.y(), 1, space);
    // Success is read from the slot's table windows under the same params, not from the call
    // above.
    return s->HasTableWindow(QStringLiteral("ORDERBOOK"), params) != 0;
}
