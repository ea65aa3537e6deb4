// The automation server on the session bus, measured from outside the
// terminal process: a terminal on a private bus with slot 00 at the local
// gateway, whose market moves at full speed.
//  - rows per second of ALL_TRADES reaching this process (an out-of-process
//    subscriber) as AddRow signals, and the window thread's longest stall
//    while the rows so far were first replicated to it;
//  - the stall of the terminal's user-interface thread while another client
//    subscribes to ALL_TRADES and never reads (and one that reads): worst and 99th-percentile
//    round trip of a cheap call made every 10 ms (beside the bus daemon's
//    own round trip, and the same trips with no such client), and the
//    longest the window thread came late to a tick of its own (the terminal
//    reports that when VL_WINDOW_GAPS is set).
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
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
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
    // The terminal's window thread since the last reset: the latest tick, the
    // sum of the lateness, and the ticks later than a frame.
    double windowWorst = 0;
    double windowLate = 0;
    int windowOverFrame = 0;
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
    rig.terminal.setReadChannel(QProcess::StandardError);
    // The terminal reports its window thread's late ticks on its error output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VL_WINDOW_GAPS"), QStringLiteral("1"));
    rig.terminal.setProcessEnvironment(environment);
    QObject::connect(&rig.terminal, &QProcess::readyReadStandardError, [&rig] {
        while (rig.terminal.canReadLine()) {
            const QByteArray line = rig.terminal.readLine().trimmed();
            if (line.startsWith("window gap ")) {
                const double late = line.mid(11).split(' ').value(0).toDouble();
                rig.windowWorst = std::max(rig.windowWorst, late);
                rig.windowLate += late;
                rig.windowOverFrame += late > 1000.0 / 60 ? 1 : 0;
            }
        }
    });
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
    if (!Until([&] { return synchronized; }, 30000))
        return false;
    // Synchronized comes before the slot counts as connected and takes a
    // client's tables: a table no terminal knows is refused as "slot not
    // connected" (3) until then, and as "table not found" (10) after.
    return Until(
        [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(kService, rig.facePath, QStringLiteral("org.vormlink.Terminal.SlotFace"),
                                                               QStringLiteral("DeactivateTable"));
            call << 0 << QStringLiteral("NO_SUCH_TABLE") << QString();
            const QDBusReply<int> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
            return reply.isValid() && reply.value() != 3;
        },
        30000);
}

void BM_AllTradesRowsToSubscriber(benchmark::State& state)
{
    RowCounter counter;
    QObject scope;
    QObject::connect(g_rig->face.get(), &VlSlotFaceProxy::AddRow, &scope,
                     [&](int, int, int, int, const QDBusVariant&) { ++counter.rows; });
    qint64 replicated = 0;
    QObject::connect(g_rig->face.get(), &VlSlotFaceProxy::ReplEnd, &scope, [&](int, int, int) {
        counter.replicated = true;
        replicated = counter.rows;
    });
    // The first replication walks every row so far on the window thread:
    // how long it kept that thread from its loop at worst.
    g_rig->windowWorst = 0;
    QDBusPendingReply<int> opened = g_rig->face->OpenTable(0, QStringLiteral("ALL_TRADES"), QString(), 0, false);
    opened.waitForFinished();
    Until([&] { return counter.replicated; }, 30000);
    Pump(20);  // the last late tick's line
    state.counters["replicated_rows"] = double(replicated);
    state.counters["replication_window_worst_ms"] = g_rig->windowWorst;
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

// Round trips of a cheap call every 10 ms for five seconds: to the terminal
// (its bus thread and its window thread), and, as the control, to the bus
// daemon itself, which every message to or from the terminal passes. A
// terminal trip far above the daemon's is the terminal's own wait.
struct Trips {
    std::vector<double> terminal;
    std::vector<double> daemon;
    double windowWorst = 0;
    double windowLate = 0;
    int windowOverFrame = 0;
};

Trips MeasureTrips()
{
    Trips trips;
    g_rig->windowWorst = 0;
    g_rig->windowLate = 0;
    g_rig->windowOverFrame = 0;
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 5000) {
        QElapsedTimer t;
        t.start();
        g_rig->face->GetMaxSlotID().waitForFinished();
        trips.terminal.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        QDBusConnection::sessionBus().call(ping);
        trips.daemon.push_back(double(t.nsecsElapsed()) / 1e6);
        Pump(10);
    }
    Pump(20);  // the last late tick's line
    trips.windowWorst = g_rig->windowWorst;
    trips.windowLate = g_rig->windowLate;
    trips.windowOverFrame = g_rig->windowOverFrame;
    return trips;
}

void Report(benchmark::State& state, Trips trips)
{
    // Against one frame of the screen (60 per second).
    constexpr double kFrameMs = 1000.0 / 60;
    auto put = [&](std::vector<double>& v, const char* prefix) {
        std::sort(v.begin(), v.end());
        const double worst = v.empty() ? 0 : v.back();
        const double p99 = v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
        state.counters[std::string(prefix) + "worst_ms"] = worst;
        state.counters[std::string(prefix) + "p99_ms"] = p99;
        state.counters[std::string(prefix) + "worst/frame"] = worst / kFrameMs;
    };
    state.counters["calls"] = double(trips.terminal.size());
    put(trips.terminal, "");
    put(trips.daemon, "bus_");
    state.counters["p99/frame"] = state.counters["p99_ms"] / kFrameMs;
    // The terminal's own measure: how late its window thread came back to
    // its event loop at worst (nothing under 8 ms is reported).
    state.counters["window_worst_ms"] = trips.windowWorst;
    state.counters["window_worst/frame"] = trips.windowWorst / kFrameMs;
    state.counters["window_late_ms"] = trips.windowLate;
    state.counters["window_over_frame"] = trips.windowOverFrame;
}

// The same trips with no other client: what the machine's load alone costs.
void BM_CallRoundTripAlone(benchmark::State& state)
{
    Trips trips;
    for (auto _ : state)
        trips = MeasureTrips();
    Report(state, std::move(trips));
}
BENCHMARK(BM_CallRoundTripAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The trips while another client follows ALL_TRADES through the automation
// tool; `stopped`: the tool is stopped once it has subscribed and never reads.
void MeasureWithFollower(benchmark::State& state, bool stopped)
{
    QProcess follower;
    follower.setStandardOutputFile(QProcess::nullDevice());
    follower.start(QStringLiteral(VL_AUTOMATION_TOOL),
                   {QStringLiteral("table"), QStringLiteral("0"), QStringLiteral("ALL_TRADES"), QStringLiteral("--follow")});
    follower.waitForStarted(5000);
    Pump(2000);  // it has subscribed
    if (stopped)
        ::kill(pid_t(follower.processId()), SIGSTOP);
    Trips trips;
    for (auto _ : state)
        trips = MeasureTrips();
    Report(state, std::move(trips));
    follower.kill();
    follower.waitForFinished(5000);
}

void BM_CallRoundTripWhileAClientNeverReads(benchmark::State& state)
{
    MeasureWithFollower(state, true);
}
BENCHMARK(BM_CallRoundTripWhileAClientNeverReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same client reading every row: what serving the rows costs the window
// thread, beside what a client that never reads costs it.
void BM_CallRoundTripWhileAClientReads(benchmark::State& state)
{
    MeasureWithFollower(state, false);
}
BENCHMARK(BM_CallRoundTripWhileAClientReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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
