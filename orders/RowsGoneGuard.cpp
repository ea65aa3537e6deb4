#include "orders/RowsGoneGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

CRowsGoneGuard::CRowsGoneGuard(QWidget& window, std::function<bool()> gone, std::function<void()> end)
    : QObject(&window), m_window(window), m_gone(std::move(gone)), m_end(std::move(end))
{
    // On the application: the window's own pop-ups (a list dropped down, a
    // date picked) are windows of their own.
    if (m_gone)
        QCoreApplication::instance()->installEventFilter(this);
}

bool CRowsGoneGuard::EndIfGone()
{
    if (!m_gone || !m_gone())
        return false;
    if (m_window.isVisible() && m_end)
        m_end();
    return true;
}

bool CRowsGoneGuard::Inside(const QObject* watched) const
{
    for (const QObject* o = watched; o; o = o->parent())
        if (o == &m_window)
            return true;
    return false;
}

bool CRowsGoneGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (m_window.isVisible() && Inside(watched) && EndIfGone())
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
