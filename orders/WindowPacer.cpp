#include "orders/WindowPacer.h"

#include "controls/WindowUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void CWindowPacer::Wait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    // A coarse timer (Qt's choice from two seconds up) may end a pause 5%
    // early: the pause the user set is the least one.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool CWindowPacer::StopRequested()
{
    if (PumpMessagesUntilEscape() != 0)
        m_bEscaped = true;
    return m_bEscaped || (m_stopped && m_stopped());
}
