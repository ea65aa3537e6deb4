#pragma once
// What the suites of the update, upgrade and feedback dialogs need around
// them: one widget application, a profile of their own, bounded waits that
// keep the event loop turning, and controls found by their ids.
#include "platform/Profile.h"
#include "tests/support/EventWait.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace updatetest {

// The process's QApplication (offscreen), made on first use.
void EnsureWidgets();
// Processes events until the condition holds or the real time passes; the
// condition's last value.
bool PumpUntil(const std::function<bool()>& condition, int realTimeoutMs = testwait::kHangMs);
// Processes the events posted so far (the thread's own, not another's).
void PumpEvents();

// A profile of its own, set as the application's for the object's life.
class ScopedProfile {
public:
    ScopedProfile();
    ~ScopedProfile();
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
    CProfile& Profile() { return *m_profile; }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CProfile> m_profile;
    CProfile* m_previous = nullptr;
};

// The control "ctl<id>" of a window, or null.
template <class W>
W* Ctl(const QWidget* window, int id)
{
    return window->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

} // namespace updatetest
