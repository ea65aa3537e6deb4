/*
 * Lets several hooks share one window, each installed as a Qt event filter of its own. The static
 * map holds a window's newest hook and m_pNext leads to the older ones. The chain only mirrors the
 * filter order, so HookWindow and Unhook must change both together.
 */
#include "controls/SubclassWnd.h"

#include <QWidget>

QHash<const QWidget*, CSubclassWnd*>& CSubclassWnd::Map()
{
    static QHash<const QWidget*, CSubclassWnd*> map;
    return map;
}

CSubclassWnd::CSubclassWnd() = default;

CSubclassWnd::~CSubclassWnd()
{
    // In a destructor the virtual call resolves to this class's version, never to a derived
    // override.
    HookWindow(nullptr);
}

CSubclassWnd* CSubclassWnd::FirstHook(const QWidget* window)
{
    return Map().value(window, nullptr);
}

bool CSubclassWnd::HookWindow(QWidget* window)
{
    // A hook sits on one window at a time; hooking the same window again moves it to the front.
    if (m_pWnd)
        Unhook();
    if (!window)
        return true;
    m_pWnd = window;
    m_pNext = Map().value(window, nullptr);
    Map().insert(window, this);
    // Qt asks the filter installed last first: the newest hook leads.
    window->installEventFilter(this);
    m_destroyed = connect(window, &QObject::destroyed, this, [window] { UnhookAll(window); });
    return true;
}

void CSubclassWnd::Unhook()
{
    QWidget* window = m_pWnd;
    if (!window)
        return;
    auto& map = Map();
    CSubclassWnd* first = map.value(window, nullptr);
    if (first == this) {
        if (m_pNext)
            map.insert(window, m_pNext);
        else
            map.remove(window);
    } else {
        for (CSubclassWnd* hook = first; hook; hook = hook->m_pNext)
            if (hook->m_pNext == this) {
                hook->m_pNext = m_pNext;
                break;
            }
    }
    disconnect(m_destroyed);
    window->removeEventFilter(this);
    m_pWnd = nullptr;
    m_pNext = nullptr;
}

// Each Unhook takes the head off the chain, so the loop ends once the map entry is gone. The hooks
// themselves stay alive.
void CSubclassWnd::UnhookAll(QWidget* window)
{
    while (CSubclassWnd* hook = Map().value(window, nullptr))
        hook->Unhook();
}

bool CSubclassWnd::WindowProc(QEvent* event)
{
    (void)event;
    return false;
}

bool CSubclassWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWnd && m_pWnd)
        return WindowProc(event);
    return QObject::eventFilter(watched, event);
}
