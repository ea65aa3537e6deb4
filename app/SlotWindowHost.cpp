// The main frame's side of a slot's windows: the registry's frames as the
// session sees them, the actions the session asks for by window, the
// raising of one slot's windows above the others', the messages to the
// views and the taskbar flash of a new message.
#include "app/ChildFrames.h"
#include "app/MainFrame.h"
#include "app/ShellMessages.h"
#include "app/VormlinkApp.h"
#include "core/EventList.h"
#include "core/LogTrace.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

namespace {

// The frames in the MDI area, in the order they joined it (the order of the
// child-window registry).
QList<CChildFrameBase*> MdiFrames(const QMdiArea* mdi)
{
    QList<CChildFrameBase*> frames;
    if (!mdi)
        return frames;
    // A window ended while a menu or dialog of its own still runs stays in
    // the area, hidden, until that returns; for everyone else it is gone.
    for (QMdiSubWindow* window : mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<CChildFrameBase*>(window); frame && !frame->IsEnding())
            frames.append(frame);
    return frames;
}

// The frame behind an id the session was given, or null when it has gone
// meanwhile.
CChildFrameBase* FrameOf(const QMdiArea* mdi, quintptr id)
{
    for (CChildFrameBase* frame : MdiFrames(mdi))
        if (quintptr(frame) == id)
            return frame;
    return nullptr;
}

// A dialog hears of a slot's message as the relay's messages come: the
// slot and wparam in the message, the table of a data-loaded notice in its
// payload.
void PostDialogMessage(QWidget* dialog, int slot, int message, int wparam, int lparam)
{
    if (dialog)
        PostSlotMessage(dialog, message, slot, wparam,
                        message == WM_SLOT_DATALOADED ? std::make_unique<CTableCodePayload>(lparam) : nullptr);
}

} // namespace

std::vector<SlotWindowInfo> CMainFrame::AllWindows() const
{
    std::vector<SlotWindowInfo> list;
    const CChildFrameBase* active = ActiveChildFrame();
    for (CChildFrameBase* frame : MdiFrames(m_pMdi)) {
        SlotWindowInfo w;
        w.id = quintptr(frame);
        w.slot = frame->SlotIndex();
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
        w.view = frame->ViewKind();
        w.activeChart = frame->HasActiveChart();
        list.push_back(std::move(w));
    }
    return list;
}

std::vector<SlotWindowInfo> CMainFrame::SlotWindows(int slot) const
{
    std::vector<SlotWindowInfo> list = AllWindows();
    std::erase_if(list, [slot](const SlotWindowInfo& w) { return w.slot != slot; });
    return list;
}

void CMainFrame::PostToWindowView(quintptr id, int message, int wparam, int lparam)
{
    // The frame may be gone when the call comes round.
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id))
        QMetaObject::invokeMethod(
            frame, [frame, message, wparam, lparam] { frame->OnSlotNotice(message, wparam, lparam, nullptr); },
            Qt::QueuedConnection);
}

void CMainFrame::SendToWindowView(quintptr id, int message, int wparam, int lparam)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id))
        frame->OnSlotNotice(message, wparam, lparam, nullptr);
}

void CMainFrame::UpdateWindowViewTitle(quintptr id)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id))
        frame->UpdateViewTitle();
}

void CMainFrame::RepaintWindowView(quintptr id)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id)) {
        frame->update();
        if (QWidget* view = frame->widget())
            view->update();
    }
}

void CMainFrame::NotifyWindowChart(quintptr id, ChartNotice notice, int slot)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id))
        frame->NotifyChart(notice, slot);
}

void CMainFrame::CloseSlotWindow(quintptr id)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id))
        frame->close();
}

void CMainFrame::ActivateSlotWindow(quintptr id)
{
    CChildFrameBase* frame = FrameOf(m_pMdi, id);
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
    CChildFrameBase* frame = FrameOf(m_pMdi, id);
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
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id); frame && m_pMdi)
        frame->move(m_pMdi->viewport()->mapFromGlobal(screenPoint));
}

void CMainFrame::SetSlotWindowSpace(quintptr id, int space)
{
    if (CChildFrameBase* frame = FrameOf(m_pMdi, id)) {
        frame->SetSpace(space);
        m_app.UpdateWindowVisibility();
    }
}

void CMainFrame::ReshowSlotWindow(quintptr id)
{
    CChildFrameBase* frame = FrameOf(m_pMdi, id);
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
    // A trades chart follows whatever MetaStock window opened before it.
    if (kind == QLatin1String(kKindPlot))
        m_app.m_bMetastock = 0;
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

void CMainFrame::PostToSlotDialogs(int slot, int message, int wparam, int lparam)
{
    for (const QPointer<QWidget>& dialog : m_app.m_slotDialogs.value(slot))
        PostDialogMessage(dialog.data(), slot, message, wparam, lparam);
}

void CMainFrame::PostToOptionsDialog(int slot, int message, int wparam, int lparam)
{
    PostDialogMessage(m_app.m_pOptionsWindow.data(), slot, message, wparam, lparam);
}

void CMainFrame::SendToAllViews(int message, int wparam, int lparam, const CSlotPayload* payload)
{
    for (CChildFrameBase* frame : MdiFrames(m_pMdi))
        frame->OnSlotNotice(message, wparam, lparam, payload);
}

int CMainFrame::RaiseSlotWindows(int slot)
{
    if (!m_pMdi)
        return 0;
    // The registered frames from the bottom of the z-order to the top.
    QList<CChildFrameBase*> order;
    for (QMdiSubWindow* window : m_pMdi->subWindowList(QMdiArea::StackingOrder))
        if (auto* frame = qobject_cast<CChildFrameBase*>(window))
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

void CMainFrame::CloseSlotTableWindows(int slot)
{
    for (CChildFrameBase* frame : MdiFrames(m_pMdi))
        if (frame->SlotIndex() == slot && !frame->KeepsOwnData())
            frame->close();
}

void CMainFrame::EndWindows()
{
    // The event log stops posting to the viewer before it goes.
    if (QWidget* viewer = m_toolWindows[3]; viewer && GetEventViewerWindow() == viewer)
        SetEventViewerWindow(nullptr);
    QList<QPointer<QWidget>> windows;
    for (CChildFrameBase* frame : findChildren<CChildFrameBase*>())
        windows.append(frame);
    for (const QPointer<QWidget>& window : m_toolWindows)
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

void CMainFrame::SaveAllWindowStates(int slot)
{
    for (CChildFrameBase* frame : MdiFrames(m_pMdi))
        if (frame->SlotIndex() == slot)
            frame->SaveWindowState();
}
