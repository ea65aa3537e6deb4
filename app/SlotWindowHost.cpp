// The main frame's side of a slot's windows: the registry's frames as the
// session sees them, the actions the session asks for by window, the
// raising of one slot's windows above the others', the messages to the
// views and the taskbar flash of a new message.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/ShellMessages.h"
#include "app/VormlinkApp.h"
#include "core/LogTrace.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

namespace {

// The registered frame behind an id the session was given, or null when it
// has gone meanwhile.
CChildFrameBase* FrameOf(quintptr id)
{
    for (CChildFrameBase* frame : ChildFrames())
        if (quintptr(frame) == id)
            return frame;
    return nullptr;
}

} // namespace

std::vector<SlotWindowInfo> CMainFrame::SlotWindows(int slot) const
{
    std::vector<SlotWindowInfo> list;
    const CChildFrameBase* active = ActiveChildFrame();
    for (CChildFrameBase* frame : ChildFrames()) {
        if (frame->SlotIndex() != slot)
            continue;
        SlotWindowInfo w;
        w.id = quintptr(frame);
        w.registeredName = frame->WindowKind();
        w.tableName = frame->TableName();
        w.security = frame->SecurityKey();
        w.board = frame->SecurityBoard();
        w.code = frame->SecurityCode();
        // The frame's own visibility: the main window may be hidden or
        // minimised, which is not the frame's business.
        w.visible = !frame->isHidden();
        w.space = frame->Space();
        w.active = frame == active;
        list.push_back(std::move(w));
    }
    return list;
}

void CMainFrame::CloseSlotWindow(quintptr id)
{
    if (CChildFrameBase* frame = FrameOf(id))
        frame->close();
}

void CMainFrame::ActivateSlotWindow(quintptr id)
{
    CChildFrameBase* frame = FrameOf(id);
    if (!frame)
        return;
    frame->SetShownFlag(true);
    frame->show();
    frame->raise();
    if (m_pMdi)
        m_pMdi->setActiveSubWindow(frame);
}

void CMainFrame::ShowSlotWindow(quintptr id, bool show)
{
    CChildFrameBase* frame = FrameOf(id);
    if (!frame)
        return;
    frame->SetShownFlag(show);
    frame->setVisible(show);
    if (show) {
        frame->raise();
        if (m_pMdi)
            m_pMdi->setActiveSubWindow(frame);
    }
}

void CMainFrame::MoveSlotWindow(quintptr id, const QPoint& screenPoint)
{
    if (CChildFrameBase* frame = FrameOf(id); frame && m_pMdi)
        frame->move(m_pMdi->viewport()->mapFromGlobal(screenPoint));
}

void CMainFrame::SetSlotWindowSpace(quintptr id, int space)
{
    if (CChildFrameBase* frame = FrameOf(id)) {
        frame->SetSpace(space);
        m_app.UpdateWindowVisibility();
    }
}

void CMainFrame::ReshowSlotWindow(quintptr id)
{
    CChildFrameBase* frame = FrameOf(id);
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showMinimized();
    else if (frame->isMaximized())
        frame->showMaximized();
    else
        frame->show();
}

void CMainFrame::OpenSecurityWindow(int slot, const QString& kind, const QString& board, const QString& code,
                                    bool positioned, const QPoint& screenPoint, int visible)
{
    PendingWindowParams& pending = m_app.Pending();
    pending = PendingWindowParams();
    pending.kind = kind;
    pending.board = board;
    pending.code = code;
    pending.visible = visible;
    pending.positionGiven = positioned ? 1 : 0;
    if (positioned && m_pMdi)
        pending.position = m_pMdi->viewport()->mapFromGlobal(screenPoint);
    CChildFrameBase* frame = m_app.OpenTableWindowForSlot(slot);
    pending = PendingWindowParams();
    if (!frame) {
        LogTrace(QStringLiteral("%1: no %2 window for %3%4").arg(slot).arg(kind, board, code));
        return;
    }
    frame->SetSpace(m_app.m_settings.currentSpace);
}

void CMainFrame::SetCurrentSpace(int space)
{
    m_app.m_settings.currentSpace = space;
    m_app.UpdateWindowVisibility();
}

void CMainFrame::FlashMainWindow()
{
    if (isActiveWindow())
        return;
    m_bFlashing = true;
    QApplication::alert(this, 0);
}

void CMainFrame::SendToViews(int slot, int message, int wparam, int lparam)
{
    for (CChildFrameBase* frame : QList<CChildFrameBase*>(ChildFrames()))
        if (frame->SlotIndex() == slot)
            frame->OnSlotNotice(message, wparam, lparam);
    auto post = [&](QWidget* target) {
        if (target)
            PostSlotMessage(target, message, slot, wparam,
                            message == WM_SLOT_DATALOADED ? std::make_unique<CTableCodePayload>(lparam) : nullptr);
    };
    for (const QPointer<QWidget>& dialog : m_app.m_slotDialogs.value(slot))
        post(dialog.data());
    if (message == WM_SLOT_DATALOADED)
        post(m_app.m_pOptionsWindow.data());
}

void CMainFrame::SendToAllViews(int message, int wparam, int lparam)
{
    for (CChildFrameBase* frame : QList<CChildFrameBase*>(ChildFrames()))
        frame->OnSlotNotice(message, wparam, lparam);
}

int CMainFrame::RaiseSlotWindows(int slot)
{
    if (!m_pMdi)
        return 0;
    // The registered frames from the bottom of the z-order to the top.
    QList<CChildFrameBase*> order;
    for (QMdiSubWindow* window : m_pMdi->subWindowList(QMdiArea::StackingOrder))
        if (CChildFrameBase* frame = FindChildFrame(window); frame && frame == window)
            order.append(frame);
    qsizetype first = -1;
    for (qsizetype i = 0; i < order.size() && first < 0; ++i)
        if (order[i]->SlotIndex() == slot)
            first = i;
    int moved = 0;
    if (first >= 0) {
        // Each frame of another slot above it goes directly below it, in
        // upward order, so that those frames keep their order among themselves.
        CChildFrameBase* anchor = order[first];
        for (qsizetype i = first + 1; i < order.size(); ++i) {
            CChildFrameBase* frame = order[i];
            if (frame->SlotIndex() == slot)
                continue;
            frame->stackUnder(anchor);
            if (!frame->isHidden())
                ++moved;
        }
    }
    if (CChildFrameBase* top = TopChildFrame(true))
        top->ActivateSlot();
    return moved;
}

// --- Update offers -----------------------------------------------------------------------------------

void CMainFrame::OfferUpgrade(int slot)
{
    // One offer per run, whichever slot brings it.
    g_bUpgradeOffered = 1;
    if (!m_app.GetSlot(slot))
        return;
    // The offer and its dialogs run after the relay's handler has returned:
    // a modal loop inside it would hold back the blocks they wait for.
    QTimer::singleShot(0, this, [this, slot] {
        if (!m_app.GetSlot(slot))
            return;
        if (const SlotHook hook = FindSlotHook(QStringLiteral("NewVersion")))
            hook(slot);
        else
            LogTrace(QStringLiteral("%1: a newer terminal is offered; no upgrade is carried out here").arg(slot));
    });
}

void CMainFrame::CheckForUpdatesFromSlot(int slot)
{
    if (!m_app.GetSlot(slot))
        return;
    // As above: the update dialog waits for UPDATE_DATA blocks the relay
    // applies.
    QTimer::singleShot(0, this, [this, slot] {
        if (m_app.GetSlot(slot))
            CheckForUpdates();
    });
}
