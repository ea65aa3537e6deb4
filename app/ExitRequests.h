#pragma once
// Requests from outside the terminal to end: SIGTERM and SIGINT, and the
// desktop session manager's quit, which reaches the application as a quit
// event. Each runs the exit that closing the main window runs (slots closed
// within their limits, settings and window placement written, caches
// flushed), also while the terminal lock keeps the user from closing it. The
// application's own quit, once the main window has closed, passes.
#include "platform/TerminationSignals.h"

#include <QObject>

class CVormlinkApp;

class CExitRequests : public QObject {
public:
    explicit CExitRequests(CVormlinkApp& app);
    ~CExitRequests() override;
    CExitRequests(const CExitRequests&) = delete;
    CExitRequests& operator=(const CExitRequests&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CVormlinkApp& m_app;
    CTerminationSignals m_signals;
};
