#include "controls/LoopGuard.h"

#include "core/LogTrace.h"
#include "platform/HappensBefore.h"

#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Only the user-interface thread's deliveries count; every thread has its
// own counter, so no lock is needed.
thread_local int t_depth = 0;
// The receivers of the deliveries under way on the user-interface thread,
// outermost first.
QList<QObject*>& Deliveries()
{
    static QList<QObject*> deliveries;
    return deliveries;
}

// A dialog or menu and the receiver of the event whose handler showed it.
struct ShownOver {
    QPointer<QWidget> shown;
    QPointer<QObject> owner;
    bool fixed = false;   // set by SetShownOver, kept when it shows
};
QList<ShownOver>& Shown()
{
    static QList<ShownOver> shown;
    return shown;
}

bool IsDialogOrMenu(const QWidget* widget)
{
    return widget->isWindow() && (widget->windowType() == Qt::Popup || qobject_cast<const QDialog*>(widget));
}

void RecordShown(QWidget* widget)
{
    QList<ShownOver>& shown = Shown();
    for (const ShownOver& s : shown)
        if (s.shown == widget && s.fixed)
            return;
    shown.removeIf([widget](const ShownOver& s) {
        return !s.shown || s.shown == widget || (!s.fixed && !s.shown->isVisible());
    });
    const QList<QObject*>& deliveries = Deliveries();
    // The last delivery is this Show event itself.
    QObject* owner = deliveries.size() >= 2 ? deliveries.at(deliveries.size() - 2) : nullptr;
    shown.append({widget, owner});
}

QObject* OwnerOf(const QObject* shown)
{
    for (const ShownOver& s : Shown())
        if (s.shown == shown)
            return s.owner;
    return nullptr;
}

// The object is inside the window, or is (inside) a dialog or menu that
// showed over it.
bool RunsOver(const QObject* object, const QWidget* window, int hops = 0)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (o == window)
            return true;
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            return hops < 32 && RunsOver(OwnerOf(o), window, hops + 1);
    }
    return false;
}

CGuardedApplication* g_application = nullptr;   // user-interface thread only
QList<QPointer<QObject>>& Held()
{
    static QList<QPointer<QObject>> held;
    return held;
}
loopguard::EndedWindowNotice& Notice()
{
    static loopguard::EndedWindowNotice notice;
    return notice;
}

// A window a trader sees or a dialog: its code may be below the delivery.
// Other objects keep Qt's own rule.
bool IsWindow(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    return widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget);
}

bool OnUserInterfaceThread()
{
    return g_application && QThread::currentThread() == g_application->thread();
}

// A window held back this long is noted in the event log: it waits for a
// dialog the trader leaves open, or a wait, beneath it, and is otherwise
// invisible.
constexpr int kHeldNoteMs = 5000;

void HoldBack(QObject* receiver)
{
    auto* window = static_cast<QWidget*>(receiver);
    window->hide();
    QList<QPointer<QObject>>& held = Held();
    for (const QPointer<QObject>& o : held)
        if (o == receiver)
            return;
    held.append(receiver);
    QTimer::singleShot(kHeldNoteMs, g_application, [window = QPointer<QWidget>(window)] {
        bool stillHeld = false;
        for (const QPointer<QObject>& o : Held())
            stillHeld = stillHeld || (window && o == window.data());
        if (!stillHeld)
            return;
        LogTrace(QStringLiteral("The window \"%1\" (%2) ended %3 s ago and goes once what runs beneath it returns")
                     .arg(window->windowTitle(), QString::fromLatin1(window->metaObject()->className()))
                     .arg(kHeldNoteMs / 1000));
    });
}

bool g_reaping = false;        // the reaper's own deletions pass
bool g_reapPosted = false;

void Reap();

// Nothing is on the stack any more: the held windows go from the loop that
// runs now, in an event of their own. (A second deferred deletion posted to
// a window Qt already posted one to can be dropped by Qt, so the reaper
// delivers it itself.)
void ReleaseHeld()
{
    if (g_reapPosted || !g_application)
        return;
    g_reapPosted = true;
    QMetaObject::invokeMethod(g_application, &Reap, Qt::QueuedConnection);
}

void Reap()
{
    g_reapPosted = false;
    // Delivered inside another delivery's loop: the next return to an
    // empty stack posts it again.
    if (t_depth > 1)
        return;
    const QList<QPointer<QObject>> held = std::exchange(Held(), {});
    for (const QPointer<QObject>& o : held) {
        if (!o)
            continue;
        g_reaping = true;
        QDeferredDeleteEvent deletion;
        QCoreApplication::sendEvent(o.data(), &deletion);
        g_reaping = false;
    }
}

} // namespace

CGuardedApplication::CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    g_application = this;
}

CGuardedApplication::~CGuardedApplication()
{
    // The loop ended before the reaper came round: nothing runs any more.
    const QList<QPointer<QObject>> held = std::exchange(Held(), {});
    for (const QPointer<QObject>& o : held)
        delete o.data();
    if (g_application == this)
        g_application = nullptr;
}

bool CGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    if (!OnUserInterfaceThread())
        return QApplication::notify(receiver, event);
    // What a worker posted to the receiver is taken over before anything
    // reads the event, the application's filters among them
    // (platform/HappensBefore.h).
    TakeOver(receiver);
    if (t_depth > 0 && !g_reaping && event->type() == QEvent::DeferredDelete && IsWindow(receiver)) {
        HoldBack(receiver);
        return true;
    }
    struct Delivery {
        explicit Delivery(QObject* receiver)
        {
            ++t_depth;
            Deliveries().append(receiver);
        }
        ~Delivery()
        {
            Deliveries().removeLast();
            if (--t_depth == 0 && !Held().isEmpty())
                ReleaseHeld();
        }
    } delivery(event->type() == QEvent::DeferredDelete ? nullptr : receiver);
    if (event->type() == QEvent::Show && receiver->isWidgetType() && IsDialogOrMenu(static_cast<QWidget*>(receiver)))
        RecordShown(static_cast<QWidget*>(receiver));
    return QApplication::notify(receiver, event);
}

namespace loopguard {

bool Installed()
{
    return g_application != nullptr && g_application == qApp;
}

int Depth()
{
    return OnUserInterfaceThread() ? t_depth : 0;
}

int HeldBack()
{
    int count = 0;
    for (const QPointer<QObject>& o : Held())
        count += o ? 1 : 0;
    return count;
}

bool IsRunning(const QObject* object)
{
    if (!object || !OnUserInterfaceThread() || Deliveries().isEmpty())
        return false;
    // Compared by address only: a receiver deleted under its own delivery
    // is never read.
    QSet<const QObject*> inside{object};
    for (const QObject* child : object->findChildren<QObject*>())
        inside.insert(child);
    for (const QObject* receiver : Deliveries())
        if (inside.contains(receiver))
            return true;
    return false;
}

namespace {
constexpr char kEnded[] = "vlEndedWindow";
}

void MarkEnded(QWidget* window)
{
    if (window)
        window->setProperty(kEnded, true);
}

bool IsEnded(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kEnded).toBool())
            return true;
    return false;
}

void CloseWhatRunsOver(QWidget* window)
{
    if (!window)
        return;
    QList<QPointer<QWidget>> over;
    for (const ShownOver& s : Shown())
        // A dialog whose parent is in the window or over it runs over it too,
        // whoever's event showed it.
        if (s.shown && s.shown->isVisible()
            && (window->isAncestorOf(s.shown) || RunsOver(s.owner, window) || RunsOver(s.shown->parentWidget(), window)))
            over.append(s.shown);
    // Innermost (last shown) first, so that each loop returns into the one
    // that ran it.
    for (auto it = over.rbegin(); it != over.rend(); ++it) {
        if (*it && (*it)->isVisible())
            EndDialog(it->data(), window);
    }
}

namespace {

QString& Who()
{
    static QString who;
    return who;
}

// "Demo: Orders was closed by an automation client"; a dialog of a slot's
// own (no window) names itself.
QString WhyEnded(const QWidget* dialog, const QWidget* window)
{
    const QString what = window ? window->windowTitle() : dialog->windowTitle();
    return Who().isEmpty() ? QStringLiteral("%1 was closed").arg(what)
                           : QStringLiteral("%1 was closed by %2").arg(what, Who());
}

// What the trader typed and has not applied: a text he edited, or a change
// an enabled Apply button still waits for.
bool HoldsTyping(const QDialog& dialog)
{
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->isVisible() && !edit->isReadOnly() && edit->isModified())
            return true;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        if (button->isVisible() && button->isEnabled() && text == QLatin1String("Apply"))
            return true;
    }
    return false;
}

} // namespace

void EndDialog(QWidget* dialog, QWidget* window)
{
    if (!dialog)
        return;
    if (auto* told = dynamic_cast<IEndsWithWindow*>(dialog)) {
        told->WindowEnded(WhyEnded(dialog, window));
    } else if (auto* plain = qobject_cast<QDialog*>(dialog)) {
        if (plain->isVisible() && HoldsTyping(*plain))
            SayDropped(WhyEnded(dialog, window),
                       QStringLiteral("what was typed in %1 was not applied").arg(plain->windowTitle()));
        plain->done(QDialog::Rejected);
    } else {
        dialog->close();
    }
}

EndedBy::EndedBy(const QString& who) : m_previous(std::exchange(Who(), who)) {}

EndedBy::~EndedBy()
{
    Who() = m_previous;
}

void SayDropped(const QString& why, const QString& what)
{
    NoticeForEndedWindow(QString(), why + QStringLiteral(": ") + what);
}

void SetShownOver(QWidget* shown, QWidget* window)
{
    if (!shown)
        return;
    Shown().removeIf([shown](const ShownOver& s) { return !s.shown || s.shown == shown; });
    Shown().append({shown, window, true});
}

EndedWindowNotice SetEndedWindowNotice(EndedWindowNotice notice)
{
    return std::exchange(Notice(), std::move(notice));
}

void NoticeForEndedWindow(const QString& caption, const QString& text)
{
    if (Notice()) {
        Notice()(caption, text);
        return;
    }
    LogTrace(caption + QStringLiteral(": ") + text);
}

} // namespace loopguard
