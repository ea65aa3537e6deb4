// Four slots polling the local gateway's market as it moves at full speed:
// every slot logs in, opens its standard tables and the trades of the whole
// market, then polls every 100 ms. "rows_per_s" is the table rows the
// refresh replies carried (and the user interface thread applied) per second;
// "ui_share" the part of the wall time the user interface thread spent
// handling the slots' messages (1.0 = always busy).
#include "platform/DataFolder.h"
#include "platform/Profile.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"
#include "session/SlotMessageHandler.h"
#include "session/SlotMessages.h"
#include "tests/support/StandInSessionHost.h"
#include "tools/gateway/LocalGateway.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs real CRequestSocket slots against an in-process gateway and measures how fast table rows
// flow and how busy the message thread gets. The benchmark thread doubles as the user interface
// thread: slot messages reach CTimedTarget only while Pump or PumpUntil spins the Qt event loop. A
// second thread steps the market at the same time. The session host, slot array and profile are
// globals pointing at locals of one iteration, so they are set before any slot opens and cleared
// before those locals die.
constexpr int kSlots = 4;
constexpr int kPollMs = 100;
constexpr int32_t kAllTrades = 6;
constexpr auto kMeasured = std::chrono::seconds(10);

void EnsureApplication()
{
    // Reuses an application that already exists, since Qt allows only one per process.
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps a reference to argc and the argv pointers, so they are static and
    // live as long as the application, which is never deleted.
    static int argc = 1;
    static char name[] = "polling_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Plays the main window: handles the slots' messages on this thread and
// keeps the time that took.
class CTimedTarget : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Anything that is not a slot message goes to QObject untimed, so the busy time covers
        // HandleSessionMessage and nothing of Qt's own event handling.
        SlotMessageEvent* message = SlotMessageEvent::From(this, e);
        if (!message)
            return QObject::event(e);
        const auto t0 = std::chrono::steady_clock::now();
        HandleSessionMessage(*message);
        m_busyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        return true;
    }
    // Grows over the object's whole life and is never reset; a span is measured by taking the
    // difference of two readings.
    int64_t m_busyNs = 0;
};

class CBenchHost : public StandInSessionHost {
public:
    QObject* MessageTarget() override { return &m_target; }
    // Answers at once with the prepared login values, so OpenSession never waits for a person.
    // Message boxes and status texts are dropped for the same reason.
    bool ShowConnectDialog(int slot, ConnectDialogValues& values) override
    {
        (void)slot;
        values = m_connect;
        return true;
    }
    void ShowMessageBox(const QString& caption, const QString& text, HostIcon icon) override
    {
        (void)caption;
        (void)text;
        (void)icon;
    }
    int CurrentSlot() const override { return 0; }
    void SetStatusPaneText(int paneId, const QString& text) override
    {
        (void)paneId;
        (void)text;
    }
    void SetConnectionIcon(int icon) override { (void)icon; }

    ConnectDialogValues m_connect;
    CTimedTarget m_target;
};

class CBenchSlots : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    // An index outside the array gives null, which also covers the time before the slots are added
    // and after they are cleared.
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && slot < int(m_slots.size()) ? m_slots[size_t(slot)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// Spins the event loop until the condition holds. The condition is tested before the deadline, so
// one that is already true succeeds even with a zero timeout. Without pumping, the slots' posted
// messages would not be handled and their state could not be seen to advance.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Each pass may run about 5 ms past the end, or longer in one slow handler, so callers that need
// the span must measure it themselves. With nothing pending processEvents returns at once and the
// loop keeps spinning; that idle spinning does not count as busy time.
void Pump(std::chrono::steady_clock::duration span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_FourSlotsPollingTheMarket(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        QTemporaryDir dir;
        // The data folder and profile are temporary, so a run neither reads nor changes the user's
        // own files.
        qputenv(kDataDirEnv, dir.path().toLocal8Bit());
        CProfile profile(dir.filePath(QStringLiteral("profile.ini")));
        SetAppProfile(&profile);

        gateway::Scenario scenario;
        scenario.stepsPerRefresh = 0;
        scenario.maxConnections = kSlots + 4;
        gateway::CLocalGateway gate(scenario);
        if (!gate.Start(0)) {
            state.SkipWithError("the gateway did not start");
            return;
        }
        CBenchHost host;
        host.m_connect.login = QStringLiteral("demo");
        host.m_connect.password = QStringLiteral("demo");
        // The port is read from the gateway after Start, because it was started with 0 rather than
        // a fixed number.
        host.m_connect.server = QStringLiteral("127.0.0.1:%1").arg(gate.Port());
        host.m_connect.port = QStringLiteral("7800");
        CBenchSlots slotArray;
        SetSessionHost(&host);
        SetSlotArray(&slotArray);

        for (int i = 0; i < kSlots; ++i) {
            slotArray.m_slots.push_back(std::make_unique<CRequestSocket>());
            // The slot number equals its index in m_slots, which is what GetSlot looks up. All
            // slots are in the array before the first one opens.
            slotArray.m_slots.back()->m_nSlot = i;
        }
        for (auto& s : slotArray.m_slots)
            s->OpenSession(0);
        const bool ready = PumpUntil([&] {
            for (auto& s : slotArray.m_slots)
                if (s->GetState() != SS_READY)
                    return false;
            return true;
        }, 60000);
        if (!ready) {
            state.SkipWithError("the slots did not get ready");
        } else {
            for (auto& s : slotArray.m_slots) {
                // The refresh flags and period are set first and UpdateTimer called last, so that
                // the timer is set up from the new values.
                s->ActivateHandle(kAllTrades, QString(), kNoTableLimit, 1);
                s->m_bSlowRefresh = 0;
                s->m_bFastRefresh = 1;
                s->m_nPeriod1 = kPollMs;
                s->UpdateTimer();
            }
            // Shared with the market thread, which captures it by reference; the thread must
            // therefore be joined before this block ends.
            std::atomic<bool> moving{true};
            std::thread market([&] {
                while (moving.load())
                    gate.Market().Step(1);
            });
            // The order of every slot opened, then the measured span.
            Pump(std::chrono::seconds(1));
            // Rows and busy time are taken as differences from here, so the login, the opening of
            // tables and the warm-up second stay out of the figures.
            const int64_t rows0 = gate.Market().RowsServed();
            const int64_t busy0 = host.m_target.m_busyNs;
            const auto t0 = std::chrono::steady_clock::now();
            Pump(kMeasured);
            // Divides by the time that really passed, as Pump can overrun the ten seconds.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const int64_t rows = gate.Market().RowsServed() - rows0;
            const int64_t busy = host.m_target.m_busyNs - busy0;
            moving = false;
            market.join();
            state.SetIterationTime(seconds);
            state.counters["rows_per_s"] = double(rows) / seconds;
            // Nanoseconds to seconds, then over the span: 2.5e9 ns busy in 10 s gives 0.25.
            state.counters["ui_share"] = double(busy) / 1e9 / seconds;
            state.counters["market_steps"] = double(gate.Market().StepCount());
        }
        // The sessions close and their last messages are handled while slots, host and gateway
        // still exist; only then are the slots destroyed and the global pointers cleared.
        for (auto& s : slotArray.m_slots)
            s->CloseSession(0);
        QCoreApplication::processEvents();
        slotArray.m_slots.clear();
        SetSlotArray(nullptr);
        SetSessionHost(nullptr);
        SetAppProfile(nullptr);
        gate.Stop();
        qunsetenv(kDataDirEnv);
    }
}

} // namespace

// One iteration builds a whole environment and takes its own ten-second sample, so the reported
// time is the one given to SetIterationTime, not the set-up around it.
BENCHMARK(BM_FourSlotsPollingTheMarket)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
