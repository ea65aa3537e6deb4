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
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool CWindowPacer::StopRequested()
{
    if (PumpMessagesUntilEscape() != 0)
        m_bEscaped = true;
    return m_bEscaped || (m_stopped && m_stopped());
}
