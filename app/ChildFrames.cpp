#include "app/ChildFrames.h"

#include "app/VormlinkApp.h"
#include "controls/LoopGuard.h"
#include "controls/WindowPlacement.h"
#include "resources/HelpTopics.h"
#include "session/RequestSocket.h"
#include "session/SlotMessages.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

namespace {

QList<CChildFrameBase*>& Registry()
{
    static QList<CChildFrameBase*> frames;
    return frames;
}

} // namespace

CChildFrameBase::CChildFrameBase(int slot, const PendingWindowParams& params, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_nSlot(slot)
    , m_strKind(params.kind.isEmpty() ? QString::fromLatin1(kKindMain) : params.kind)
    , m_strName(params.settingsName.isEmpty() ? m_strKind : params.settingsName)
    , m_strBoard(params.board)
    , m_strCode(params.code)
    , m_nData(params.data)
    , m_bShown(params.visible != 0)
{
    if (m_strKind == QLatin1String(kKindPlot))
        m_strSecurity = params.code;
    // Without the guarded application a window could be deleted under its
    // own code (a dialog, a menu, a wait): no window is made without it.
    if (!loopguard::Installed())
        qFatal("A window needs the guarded application (CGuardedApplication)");
    setAttribute(Qt::WA_DeleteOnClose);
    Registry().append(this);
}

CChildFrameBase::~CChildFrameBase()
{
#ifndef QT_NO_DEBUG
    // Every way a window ends waits for its code to return
    // (controls/LoopGuard.h); a delete that does not is a fault.
    if (loopguard::IsRunning(this))
        qFatal("A window was deleted under its own running code (%s)", qPrintable(m_strKind));
#endif

    Registry().removeAll(this);
}

QString CChildFrameBase::TableName() const
{
    return IsTableKind(m_strKind) ? m_strKind : QString();
}

QString CChildFrameBase::DocumentTitle() const
{
    return m_strName;
}

void CChildFrameBase::RepaintView()
{
    if (QWidget* view = widget())
        view->repaint();
}

void CChildFrameBase::ActivateSlot()
{
    if (CVormlinkApp* app = CVormlinkApp::Instance(); app && app->GetSlot(m_nSlot))
        app->SetCurrentSlot(m_nSlot);
}

void CChildFrameBase::UpdateViewTitle()
{
    if (ViewKind() == SlotViewKind::Table)
        OnSlotNotice(WM_SLOT_DATALOADED, 1, 0, nullptr);
}

QString CChildFrameBase::HelpPageName() const
{
    // A real-time chart's view answers with the contents.
    if (WindowKind() == QLatin1String(kKindRealTimeChart))
        return HelpPage(HelpFor::Contents);
    return TableHelpPage(WindowKind());
}

QSize CChildFrameBase::sizeHint() const
{
    return QMdiSubWindow::sizeHint().expandedTo(m_firstShownSize);
}

void CChildFrameBase::showEvent(QShowEvent* event)
{
    if (!m_firstShownSize.isValid() && !isMinimized() && !isMaximized()) {
        // A place saved in a larger main window may reach past this one's
        // area: the window comes back inside it, where the trader can reach
        // its title bar and edges.
        if (QMdiArea* area = mdiArea()) {
            const QRect inside = FitInside(geometry(), area->viewport()->rect());
            if (inside != geometry())
                setGeometry(inside);
        }
        m_firstShownSize = size();
    }
    QMdiSubWindow::showEvent(event);
    if (!m_bStackPlaced) {
        m_bStackPlaced = true;
        // After the area has raised and activated the new window.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (CVormlinkApp* app = CVormlinkApp::Instance())
                    app->PlaceRestoredWindow(this);
            },
            Qt::QueuedConnection);
    }
}

void CChildFrameBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (CVormlinkApp* app = CVormlinkApp::Instance())
            app->ShowHelpTopic(HelpPageName());
        return;
    }
    QMdiSubWindow::keyPressEvent(event);
}

void CChildFrameBase::closeEvent(QCloseEvent* event)
{
    // Ended already: it goes by itself.
    if (m_bEndWanted) {
        event->ignore();
        return;
    }
    const CVormlinkApp* app = CVormlinkApp::Instance();
    if (CRequestSocket* s = app && m_nSlot >= 0 ? app->GetSlot(m_nSlot) : nullptr; s && !s->m_bClosing.load())
        s->SaveWindowState(m_strKind, 1, m_strSecurity);
    QMdiSubWindow::closeEvent(event);
    // Qt deletes the window later; the application holds that back while
    // code of any window still runs.
    if (event->isAccepted())
        Leave();
}

void CChildFrameBase::EndWindow()
{
    if (m_bEndWanted)
        return;
    if (loopguard::Depth() == 0) {
        delete this;
        return;
    }
    // Saved now: the chart may be opened again before this window goes,
    // and that one must start from what this one showed.
    SaveWindowState();
    Leave();
    deleteLater();
}

void CChildFrameBase::Leave()
{
    m_bEndWanted = true;
    loopguard::MarkEnded(this);
    loopguard::CloseWhatRunsOver(this);
    hide();
    // Gone from every list of windows now; the destructor's removal then
    // finds nothing to remove. The area drops it from its own list as it
    // does for a window closed to be deleted.
    Registry().removeAll(this);
    if (QWidget* viewport = parentWidget()) {
        QChildEvent removed(QEvent::ChildRemoved, this);
        QCoreApplication::sendEvent(viewport, &removed);
    }
}

const QList<CChildFrameBase*>& ChildFrames()
{
    return Registry();
}

CChildFrameBase* FindChildFrame(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (CChildFrameBase* frame : Registry())
            if (frame == w)
                return frame;
    }
    return nullptr;
}

QList<CChildFrameBase*> FindTableFrames(int slot, const QString& table, const QString& security)
{
    QList<CChildFrameBase*> result;
    for (CChildFrameBase* frame : Registry()) {
        if (frame->SlotIndex() != slot || frame->WindowKind() != table)
            continue;
        if (!security.isEmpty() && frame->SecurityKey() != security)
            continue;
        result.append(frame);
    }
    return result;
}

bool HasTableWindow(int slot, const QString& table, const QString& security)
{
    return !FindTableFrames(slot, table, security).isEmpty();
}

bool ShowsTableWindow(int slot, const QString& table)
{
    const QList<CChildFrameBase*> frames = FindTableFrames(slot, table);
    return std::any_of(frames.begin(), frames.end(),
                       [](const CChildFrameBase* frame) { return !frame->isHidden() && !frame->IsEnding(); });
}
