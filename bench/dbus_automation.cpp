// The automation server on the session bus, measured from outside the
// terminal process: a terminal on a private bus with slot 00 at the local
// gateway, whose market moves at full speed.
//  - rows per second of ALL_TRADES reaching this process (an out-of-process
//    subscriber) as AddRow signals;
//  - the stall of the terminal's user-interface thread while another client
//    subscribes to ALL_TRADES and never reads: worst and 99th-percentile
//    round trip of a cheap call made every 10 ms.
// Needs a session bus of its own: `make bench` runs it under
// tests/automation/dbus/run-under-bus.sh; without a bus it says so and ends.
#include "tools/gateway/LocalGateway.h"

#include "automation/dbus/factoryproxy.h"
#include "automation/dbus/slotfaceproxy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.vormlink.Terminal");

struct RowCounter {
    qint64 rows = 0;
    bool replicated = false;
};

struct Rig {
    std::unique_ptr<gateway::CLocalGateway> gateway;
    QProcess terminal;
    std::unique_ptr<VlFactoryProxy> factory;
    std::unique_ptr<VlSlotFaceProxy> face;
    QString facePath;
};
Rig* g_rig = nullptr;

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool Until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

bool NameOwned()
{
    const QDBusReply<bool> r = QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
    return r.isValid() && r.value();
}

bool Setup(Rig& rig)
{
    gateway::Scenario scenario = gateway::Scenario::Demo();
    scenario.speed = 2000;  // market steps per second: trades all the time
    scenario.stepsPerRefresh = 0;
    rig.gateway = std::make_unique<gateway::CLocalGateway>(scenario);
    if (!rig.gateway->Start(0))
        return false;
    const QString profile = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Brenvik Software/vormlink 2.0/Vormlink.ini");
    QDir().mkpath(QFileInfo(profile).absolutePath());
    QFile file(profile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("[Initialization]\n00\\RemoteServer=127.0.0.1\n00\\RemotePort=%1\n00\\Login=demo\n")
                   .arg(rig.gateway->Port()).toUtf8());
    file.close();
    rig.terminal.setStandardOutputFile(QProcess::nullDevice());
    rig.terminal.setStandardErrorFile(QProcess::nullDevice());
    rig.terminal.start(QStringLiteral(VL_TERMINAL_BIN), {});
    if (!rig.terminal.waitForStarted(10000) || !Until(NameOwned, 40000))
        return false;
    rig.factory = std::make_unique<VlFactoryProxy>(kService, QStringLiteral("/org/vormlink/Terminal"), QDBusConnection::sessionBus());
    QDBusPendingReply<QDBusObjectPath> created = rig.factory->CreateObject(QStringLiteral("Vormlink.SlotFace.1"));
    created.waitForFinished();
    if (created.isError())
        return false;
    rig.facePath = created.value().path();
    rig.face = std::make_unique<VlSlotFaceProxy>(kService, rig.facePath, QDBusConnection::sessionBus());
    bool synchronized = false;
    QObject::connect(rig.face.get(), &VlSlotFaceProxy::Synchronized, [&](int, int) { synchronized = true; });
    rig.face->Open(0).waitForFinished();
    rig.face->Connect(0, QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo")).waitForFinished();
    return Until([&] { return synchronized; }, 30000);
}

void BM_AllTradesRowsToSubscriber(benchmark::State& state)
{
    RowCounter counter;
    QObject scope;
    QObject::connect(g_rig->face.get(), &VlSlotFaceProxy::AddRow, &scope,
                     [&](int, int, int, int, const QDBusVariant&) { ++counter.rows; });
    QObject::connect(g_rig->face.get(), &VlSlotFaceProxy::ReplEnd, &scope,
                     [&](int, int, int) { counter.replicated = true; });
    QDBusPendingReply<int> opened = g_rig->face->OpenTable(0, QStringLiteral("ALL_TRADES"), QString(), 0, false);
    opened.waitForFinished();
    Until([&] { return counter.replicated; }, 30000);
    double perSecond = 0;
    for (auto _ : state) {
        const qint64 start = counter.rows;
        QElapsedTimer t;
        t.start();
        Pump(3000);
        perSecond = double(counter.rows - start) * 1000.0 / double(std::max<qint64>(1, t.elapsed()));
    }
    state.counters["rows_per_s"] = perSecond;
    g_rig->face->CloseTable(0, opened.value()).waitForFinished();
}
BENCHMARK(BM_AllTradesRowsToSubscriber)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CallRoundTripWhileAClientNeverReads(benchmark::State& state)
{
    QProcess sleeper;
    sleeper.setStandardOutputFile(QProcess::nullDevice());
    sleeper.start(QStringLiteral(VL_AUTOMATION_TOOL),
                  {QStringLiteral("table"), QStringLiteral("0"), QStringLiteral("ALL_TRADES"), QStringLiteral("--follow")});
    sleeper.waitForStarted(5000);
    Pump(2000);  // it has subscribed
    ::kill(pid_t(sleeper.processId()), SIGSTOP);
    std::vector<double> trips;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 5000) {
            QElapsedTimer t;
            t.start();
            g_rig->face->GetMaxSlotID().waitForFinished();
            trips.push_back(double(t.nsecsElapsed()) / 1e6);
            Pump(10);
        }
    }
    std::sort(trips.begin(), trips.end());
    state.counters["worst_ms"] = trips.empty() ? 0 : trips.back();
    state.counters["p99_ms"] = trips.empty() ? 0 : trips[std::min(trips.size() - 1, size_t(double(trips.size()) * 0.99))];
    state.counters["calls"] = double(trips.size());
    // Against one frame of the screen (60 per second).
    constexpr double kFrameMs = 1000.0 / 60;
    state.counters["worst/frame"] = state.counters["worst_ms"] / kFrameMs;
    state.counters["p99/frame"] = state.counters["p99_ms"] / kFrameMs;
    sleeper.kill();
    sleeper.waitForFinished(5000);
}
BENCHMARK(BM_CallRoundTripWhileAClientNeverReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::printf("dbus_automation: no session bus; run it under tests/automation/dbus/run-under-bus.sh\n");
        return 0;
    }
    Rig rig;
    g_rig = &rig;
    if (!Setup(rig)) {
        std::printf("dbus_automation: the terminal could not be started and connected\n");
        rig.terminal.kill();
        rig.terminal.waitForFinished(5000);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig.face->CloseApp().waitForFinished();
    if (!rig.terminal.waitForFinished(15000))
        rig.terminal.kill();
    rig.terminal.waitForFinished(5000);
    rig.gateway->Stop();
    return 0;
}
