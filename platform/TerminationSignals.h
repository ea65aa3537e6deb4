#pragma once
// The requests to end that reach a program as signals (SIGTERM from the
// system or a service manager, SIGINT from a user at a terminal), turned into
// a call on the thread that installs them, from its event loop, so that the
// program can end the way it normally does. The signal handler itself only
// writes a byte to a pipe. A second such signal, while the first is being
// answered, ends the process at once, as it would without this.
//
// One instance at a time; it puts back the default handling when it goes.
#include <QSocketNotifier>

#include <functional>
#include <memory>

class CTerminationSignals {
public:
    // Installs the handlers; `onRequest` receives the signal's number.
    explicit CTerminationSignals(std::function<void(int)> onRequest);
    ~CTerminationSignals();
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up (the signals
    // then keep their default handling).
    bool Installed() const { return m_bInstalled; }

private:
    std::function<void(int)> m_onRequest;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_bInstalled = false;
};
