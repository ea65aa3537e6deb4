#include "tableviews/Orderbooks.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "core/iface/MicexCodes.h"
#include "platform/Exceptions.h"
#include "session/OpenTables.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tableviews/ChildFrame.h"

#include <QMdiArea>

QString OrderbookRequestText(int slot, const QString& board, const QString& code)
{
    const CVormlinkApp* app = CVormlinkApp::Instance();
    CRequestSocket* s = app ? app->GetSlot(slot) : nullptr;
    if (!s)
        return QString();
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
    if (!s || !app->MainFrame())
        return false;
    const QString params = OrderbookRequestText(slot, security.SECBOARD, security.SECCODE);
    if (params.isEmpty())
        return false;
    s->m_strCurrentBoardID = security.SECBOARD;
    s->m_strCurrentSecCode = security.SECCODE;

    const QList<CChildFrameBase*> open = FindTableFrames(slot, QStringLiteral("ORDERBOOK"), params);
    if (!open.isEmpty()) {
        CChildFrameBase* frame = open.first();
        frame->SetShownFlag(true);
        frame->show();
        frame->raise();
        app->MainFrame()->MdiArea()->setActiveSubWindow(frame);
        return true;
    }

    CTableBase* replica = s->FindOrderbookTable(params);
    if (!replica)
        replica = s->CreateOrderbookReplica(CParams(params, security.SECBOARD, security.SECCODE, depth));
    if (!replica)
        return false;
    const TABLEHANDLE* entry = s->FindTableHandle(TableCode::ORDERBOOK, params);
    if (!entry)
        s->QueueOrderbookEntry(*replica, depth, 0);
    else if (!entry->active)
        s->ActivateHandle(TableCode::ORDERBOOK, params, depth, 1);

    SetPendingOrderbook(slot, PendingOrderbook{security.SECBOARD, security.SECCODE});
    PendingWindowParams& pending = app->Pending();
    pending.kind = QStringLiteral("ORDERBOOK");
    pending.data = 0;
    pending.visible = 1;
    pending.positionGiven = positioned ? 1 : 0;
    if (positioned)
        pending.position = app->MainFrame()->MdiArea()->viewport()->mapFromGlobal(globalPoint);
    CChildFrameBase* frame = app->OpenTableWindowForSlot(slot);
    pending.positionGiven = 0;
    if (!frame)
        return false;
    frame->SetSpace(space);
    s->m_tableShown[QStringLiteral("ORDERBOOK")] = 1;
    return true;
}
