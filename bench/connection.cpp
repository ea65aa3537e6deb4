// The connection windows under load, offscreen: 100,000 event records
// posted to the event viewer sorted by ID descending and by their text; 100 slots
// whose traffic changes twice a second in a connection manager sorted by
// Real In.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "connection/ConnStatsDlg.h"
#include "connection/EventViewerDlg.h"
#include "core/EventList.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <QApplication>

#include <memory>
#include <random>
#include <vector>

// Leaks of the system's font configuration library, which Qt's font
// database keeps for the life of the process, are not ours to find.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

std::vector<std::unique_ptr<CLEventEx>> MakeRecords(int count)
{
    static const char* words[] = {"Connecting", "Refresh", "Order", "Trade", "Login", "Ping", "Table", "Close"};
    std::mt19937 random(11);
    std::vector<std::unique_ptr<CLEventEx>> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CLEventEx>();
        record->m_nId = i + 1;
        record->TIME = 1700000000 + i / 100;
        record->TIME2 = i % 1000;
        record->m_nSlot = int(random() % 8);
        record->EVENT = QStringLiteral("%1: %2 %3").arg(record->m_nSlot).arg(QLatin1String(words[random() % 8]))
                            .arg(random() % 100000);
        records.push_back(std::move(record));
    }
    return records;
}

// Header clicks that give the sort: ID twice for descending, Event once.
// The records reach the window as the event log sends them, one notice
// each, all posted before the window's thread takes them: the time runs
// until every one of them is a row.
void ViewerInsert(benchmark::State& state, int column, int clicks)
{
    bench::EnsureApplication("vl_bench_connection");
    const int count = int(state.range(0));
    const auto records = MakeRecords(count);
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = std::make_unique<CEventViewerDlg>();
        viewer->resize(700, 400);
        viewer->show();
        for (int i = 0; i < clicks; ++i)
            viewer->OnColumnClick(column);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (const auto& record : records)
            QCoreApplication::postEvent(viewer.get(), new CLogEventMessage(record.get()));
        while (viewer->Model()->rowCount() < count) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        bench::Keep(viewer->Model()->rowCount());
        ms = double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        // The rows are right: the first and last by the sort.
        const CLEventEx* first = viewer->Model()->RecordAt(0);
        const CLEventEx* last = viewer->Model()->RecordAt(count - 1);
        if (column == 0 && (first->m_nId != count || last->m_nId != 1))
            state.SkipWithError("the rows are not newest first");
        if (column == 7 && CompareEvents(*first, *last, 7) > 0)
            state.SkipWithError("the rows are not in the order of their texts");
        viewer.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    // Against one frame of the screen (60 per second).
    state.counters["ms"] = ms;
    state.counters["ms/frame"] = ms / (1000.0 / 60);
}

void BM_EventViewer100kByIdDescending(benchmark::State& state)
{
    ViewerInsert(state, 0, 2);
}
BENCHMARK(BM_EventViewer100kByIdDescending)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EventViewer100kByEvent(benchmark::State& state)
{
    ViewerInsert(state, 7, 1);
}
BENCHMARK(BM_EventViewer100kByEvent)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

class Slots : public ISlotArray {
public:
    int SlotCount() const override { return int(m_slots.size()); }
    CRequestSocket* GetSlot(int slot) const override
    {
        return slot >= 0 && size_t(slot) < m_slots.size() ? m_slots[size_t(slot)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRequestSocket>> m_slots;
};

// One round: every slot's counters move and its traffic cells are redrawn
// (what each slot's refresh does); two rounds make one second.
void BM_ConnectionManager100SlotsTrafficRound(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_connection");
    Slots slotArray;
    for (int i = 0; i < 100; ++i) {
        auto slot = std::make_unique<CRequestSocket>();
        slot->m_nSlot = i;
        slot->SetState(SS_READY);
        slotArray.m_slots.push_back(std::move(slot));
    }
    SetSlotArray(&slotArray);
    {
        CConnStatsDlg manager;
        manager.resize(1200, 700);
        manager.show();
        manager.OnColumnClick(kColRealIn);
        std::mt19937 random(5);
        for (auto _ : state) {
            for (int i = 0; i < 100; ++i) {
                CRequestSocket& s = *slotArray.m_slots[size_t(i)];
                const int64_t received = int64_t(random() % 20000);
                s.m_nRecvWireBytes += received;
                s.m_nRecvBytes += received * 4;
                s.m_dResponseTime = double(random() % 500) / 10.0;
                manager.UpdateTrafficColumns(i);
            }
            QCoreApplication::processEvents();   // the repaint of the round
        }
        state.counters["rounds/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    }
    SetSlotArray(nullptr);
}
BENCHMARK(BM_ConnectionManager100SlotsTrafficRound)->Unit(benchmark::kMillisecond);

} // namespace
