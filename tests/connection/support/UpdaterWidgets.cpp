/*
 * Gives dialog suites their widget application, bounded event waits and a profile that stands in
 * for the application's until its object ends.
 */
#include "controls/LoopGuard.h"
#include "support/UpdaterWidgets.h"

#include <QApplication>

namespace updatetest {

void EnsureWidgets()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "connection_test";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
}

bool PumpUntil(const std::function<bool()>& condition, int realTimeoutMs)
{
    return testwait::Until(condition, realTimeoutMs);
}

void PumpEvents()
{
    testwait::RunPending();
}

ScopedProfile::ScopedProfile()
    : m_profile(std::make_unique<CProfile>(m_dir.filePath(QStringLiteral("profile.ini")))), m_previous(AppProfile())
{
    SetAppProfile(m_profile.get());
}

ScopedProfile::~ScopedProfile()
{
    SetAppProfile(m_previous);
}

} // namespace updatetest
