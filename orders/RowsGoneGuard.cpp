#include "orders/RowsGoneGuard.h"

#include "platform/HappensBefore.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

CRowsGoneGuard::CRowsGoneGuard(QWidget& window, std::function<bool()> gone, std::function<void()> end)
    : QObject(&window), m_window(window), m_gone(std::move(gone)), m_end(std::move(end))
{
    // On the application: the window's own pop-ups (a list dropped down, a
    // date picked) are windows of their own.
    if (m_gone)
        qApp->installEventFilter(this);
}

bool CRowsGoneGuard::EndIfGone()
{
    if (!m_gone || !m_gone())
        return false;
    // A list dropped down or a menu of the window stays open after the
    // window has closed under it, and takes the next click.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!Inside(popup))
            break;
        popup->close();
    }
    if (m_window.isVisible() && m_end)
        m_end();
    return true;
}

bool CRowsGoneGuard::Inside(const QObject* watched) const
{
    for (const QObject* o = watched; o; o = o->parent()) {
        if (o == &m_window)
            return true;
        // A box or dialog the window opened over itself reads none of its
        // rows: it is answered as usual. Its pop-ups are its own controls.
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow() && w->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

bool CRowsGoneGuard::eventFilter(QObject* watched, QEvent* event)
{
    // On the application, the guard sees the events other threads posted
    // before their receivers do: they are taken over before the event's type
    // is read (platform/HappensBefore.h).
    TakeOver(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // Also once the window has closed: a release after its press, a
        // click into its open list, reach it still.
        if (Inside(watched) && EndIfGone())
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
