#include "orders/WindowPacer.h"

#include "controls/WindowUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void CWindowPacer::Wait(int milliseconds)
{
    // The pause is the least time between two orders the trader allows:
    // a coarse timer (Qt's choice from two seconds up) may end it up to 5%
    // early, so the wait runs on the clock until the whole pause has passed.
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool CWindowPacer::StopRequested()
{
    if (PumpMessagesUntilEscape() != 0)
        m_bEscaped = true;
    return m_bEscaped || (m_stopped && m_stopped());
}
