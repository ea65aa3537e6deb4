// The process-wide seams of the session: the host, the automation notices,
// the slot array, and the blocking call a worker makes on the UI thread.
#include "session/SessionAutomation.h"
#include "session/RequestSocket.h"
#include "session/SocketThread.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"

#include "core/SystemInfo.h"
#include "core/Version.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/HappensBefore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace {
std::atomic<ISessionHost*> g_host{nullptr};

// One call carried to the user interface thread: an object of its own that
// lives there for the one event, so that the hand-over is marked on it
// whatever the host's target does with other events.
class CUiCall : public QObject {
public:
    CUiCall(std::function<void()> call, std::shared_ptr<CEvent> done)
        : m_call(std::move(call)), m_done(std::move(done)) {}

    static QEvent::Type Type()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    bool event(QEvent* e) override
    {
        TakeOver(this);
        if (e->type() != Type())
            return QObject::event(e);
        m_call();
        m_done->Set();
        deleteLater();
        return true;
    }

private:
    std::function<void()> m_call;
    std::shared_ptr<CEvent> m_done;
};
std::atomic<ISessionAutomation*> g_automation{nullptr};
std::atomic<ISlotArray*> g_slots{nullptr};
}

void SetSessionHost(ISessionHost* host) { g_host = host; }
ISessionHost* GetSessionHost() { return g_host.load(); }
void SetSessionAutomation(ISessionAutomation* automation) { g_automation = automation; }
ISessionAutomation* GetSessionAutomation() { return g_automation.load(); }

double AutomationTimeStamp()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void SetSlotArray(ISlotArray* array) { g_slots = array; }
ISlotArray* GetSlotArray() { return g_slots.load(); }

CRequestSocket* GetSlot(int slot)
{
    const ISlotArray* array = g_slots.load();
    if (!array || slot < 0 || slot >= array->SlotCount())
        return nullptr;
    return array->GetSlot(slot);
}

bool ISessionHost::IsUiThread() const
{
    QObject* target = const_cast<ISessionHost*>(this)->MessageTarget();
    if (target)
        return QThread::currentThread() == target->thread();
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString ISessionHost::DefaultVersionTitle()
{
    // The application makes the real title at start-up; this is its shape.
    return QStringLiteral("Vormlink Client %1.%2.%3.%4 Build %5 x64")
        .arg(VersionMajor)
        .arg(VersionMinor)
        .arg(VersionBuild, 3, 10, QLatin1Char('0'))
        .arg(VersionRevision, 3, 10, QLatin1Char('0'))
        .arg(BuildNumber, 3, 10, QLatin1Char('0'));
}

QString ISessionHost::OsDescription() const
{
    return GetOsDescription();
}

QString ISessionHost::CpuDescription() const
{
    return GetCpuDescription();
}

bool CallOnUiThread(ISessionHost* host, std::function<void()> call, CEvent* stop, IClock& clock)
{
    if (!host || !call)
        return false;
    if (host->IsUiThread()) {
        call();
        return true;
    }
    QObject* target = host->MessageTarget();
    if (!target)
        return false;
    // While it runs, the user interface thread must not wait for this
    // worker: the worker answers nothing until the call returns.
    CSocketThread* worker = CSocketThread::Current();
    if (std::shared_ptr<std::atomic<int>> running = worker && worker->m_pSession ? worker->m_pSession->m_pUiCallsRunning
                                                                                  : nullptr) {
        call = [running, inner = std::move(call)] {
            ++*running;
            inner();
            --*running;
        };
    }
    // The done event outlives an abandoned wait: the queued call keeps it.
    auto done = std::make_shared<CEvent>(true);
    auto* carrier = new CUiCall(std::move(call), done);
    carrier->moveToThread(target->thread());
    auto* event = new QEvent(CUiCall::Type());
    HandOver(carrier);
    QCoreApplication::postEvent(carrier, event);
    CEvent* events[2] = {done.get(), stop};
    if (clock.Wait(events, stop ? 2 : 1, -1) == 0)
        return true;
    stop->Set();   // left signalled for the caller's own waits
    return false;
}
