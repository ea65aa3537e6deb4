#include "app/ExitRequests.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "core/LogTrace.h"
#include "platform/HappensBefore.h"

#include <QCoreApplication>
#include <QEvent>

CExitRequests::CExitRequests(CVormlinkApp& app)
    : m_app(app)
    , m_signals([&app](int number) {
        LogTrace(QStringLiteral("Signal %1: the terminal ends").arg(number));
        app.EndOnRequest();
    })
{
    QCoreApplication::instance()->installEventFilter(this);
}

CExitRequests::~CExitRequests()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CExitRequests::eventFilter(QObject* watched, QEvent* event)
{
    // Installed after the main frame's filter, this one sees the
    // application's events first: what other threads posted (slot messages,
    // the event list's and the automation's notices) is taken over before
    // the event's type is read (platform/HappensBefore.h).
    TakeOver(watched);
    // A quit while the main window is still open comes from outside (the
    // terminal's own ends the loop only after the window has closed): it
    // waits for the ordinary exit, which quits once it is done.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        CMainFrame* frame = m_app.MainFrame();
        if (frame && !frame->IsClosed()) {
            LogTrace(QStringLiteral("Quit requested: the terminal ends"));
            m_app.EndOnRequest();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
