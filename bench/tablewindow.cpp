// The user-interface thread's time per refresh block of a table window:
// ALL_TRADES holds 500,000 rows shown in a table window's list, and each
// refresh brings 1,000 new trades. One block's time is the parse into the
// replica, the item model's signals and the repaint of the list (offscreen).
// Reported: the median and the worst of 100 blocks, unsorted and sorted by
// price. Also the column fitter's look at the visible page after a block
// (the list following the newest trades), which widens a column whose
// texts grew.
#include "bench/BenchSupport.h"
#include "controls/LoopGuard.h"
#include "core/iface/MicexIface.h"
#include "platform/HeapSettings.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tableviews/ColumnFit.h"
#include "tableviews/ListControl.h"
#include "tableviews/TableListModel.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 500000;
constexpr int kBlockRows = 1000;
constexpr int kBlocks = 100;
// The row count at which the list view's per-row arrays double to 8 MB.
constexpr int kCrossing = 1 << 19;
static_assert(kRows < kCrossing && kCrossing <= kRows + kBlocks * kBlockRows);

using bench::F;

const CMicexIface& Iface()
{
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
             {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
              F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("VALUE", 8, 19), F("TRADETIME", 4, 18)}},
        };
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

QByteArray TradesBlock(int64_t first, int count)
{
    static const char* const kCodes[] = {"SBER", "GAZP", "LKOH", "YNDX", "MTSS"};
    testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
    for (int64_t i = first; i < first + count; ++i)
        w.FullRow({{"TRADENO", i}, {"BUYSELL", i % 2 ? "B" : "S"}, {"SECBOARD", "TQBR"}, {"SECCODE", kCodes[i % 5]},
                   {"PRICE", int(10000 + (i * 7919) % 977)}, {"QUANTITY", int64_t(1 + i % 13)},
                   {"VALUE", int64_t(1000 + i % 1000)}, {"TRADETIME", int(1700000000 + i / 50)}});
    return w.Block();
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The heap as the terminal has it: the list's per-row arrays grow
        // by remapping (the block that crosses 524,288 rows measures that).
        UseFixedHeapThresholds();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new CGuardedApplication(argc, argv);
    }();
    return *app;
}

// The securities the trades link to (a trade of an unknown security is not shown).
class Session : public StandInTableSession {
public:
    Session()
    {
        for (const char* code : {"SBER", "GAZP", "LKOH", "YNDX", "MTSS"}) {
            auto s = std::make_unique<CLSecurity>();
            s->SECBOARD = QStringLiteral("TQBR");
            s->SECCODE = QString::fromLatin1(code);
            s->SHORTNAME = s->SECCODE;
            s->DECIMALS = 2;
            securities.push_back(std::move(s));
        }
    }
    int SlotNumber() const override { return 0; }
    CLSecurity* FindSecurity(const QString& board, const QString& code, bool) override
    {
        for (const auto& s : securities)
            if (s->SECBOARD == board.trimmed() && s->SECCODE == code.trimmed())
                return s.get();
        return nullptr;
    }
    CLSecurity* FindSecurityByCode(const QString& code, bool includeHidden) override
    {
        return FindSecurity(QStringLiteral("TQBR"), code, includeHidden);
    }
    std::vector<std::unique_ptr<CLSecurity>> securities;
};

struct Window {
    Window()
    {
        App();
        list = listctl::CreateList(nullptr);
        model = std::make_unique<CTableListModel>(list);
        list->setModel(model.get());
        list->resize(900, 600);
        list->show();
        t.m_pExchangeIface = &Iface();
        t.m_pIface = &Iface();
        t.m_strTableName = QStringLiteral("ALL_TRADES");
        t.m_pTable = Iface().FindTable(t.m_strTableName);
        t.m_nTableCode = t.m_pTable->m_nTableCode;
        t.m_bClearAllowed = 1;
        t.m_nIfaceMode = 2;
        t.SetSession(&session);
        // The switches as a window's saved settings load them.
        t.FilterFutures = t.FilterOptions = t.FilterStandard = 1;
        t.AttachView(model.get());
        model->SetReplica(&t);
        t.ReloadColumns(1);
        const QByteArray block = TradesBlock(1, kRows);
        const char* c = block.constData();
        t.ParseData(c, block.constData() + block.size(), 1);
        t.RefreshView(true, true);
        QCoreApplication::processEvents();
        // A window on the screen has been painted before refreshes come:
        // its first paint (the backing store, the painter's threads) is
        // not a refresh block's.
        list->viewport()->repaint();
    }
    ~Window()
    {
        t.DetachView();
        model->SetReplica(nullptr);
        t.SetSession(nullptr);
        delete list;
    }

    Session session;
    QTableView* list = nullptr;
    std::unique_ptr<CTableListModel> model;
    CTableBase t;
    int64_t next = kRows + 1;
};

constexpr double kFrameMs = 1000.0 / 60;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_RefreshBlockInView(benchmark::State& state)
{
    Window w;
    const bool sorted = state.range(0) != 0;
    if (sorted)
        w.t.SetSort(std::max(w.t.FindColumnByName(QStringLiteral("PRICE")), 0), -1);
    state.SetLabel(sorted ? "sorted by price" : "unsorted");
    // The blocks are made before the clock runs: the gateway's part is not the window's.
    std::vector<QByteArray> blocks;
    for (int b = 0; b < kBlocks; ++b) {
        blocks.push_back(TradesBlock(w.next, kBlockRows));
        w.next += kBlockRows;
    }
    std::vector<double> ms, cpu;
    for (auto _ : state) {
        ms.clear();
        cpu.clear();
        for (const QByteArray& block : blocks) {
            QElapsedTimer timer;
            const double cpuBefore = ThreadCpuMs();
            timer.start();
            const char* c = block.constData();
            w.t.ParseData(c, block.constData() + block.size(), 0);
            w.list->viewport()->repaint();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(ThreadCpuMs() - cpuBefore);
        }
    }
    std::vector<double> order = ms;
    std::sort(order.begin(), order.end());
    state.counters["median_ms"] = order[order.size() / 2];
    state.counters["worst_ms"] = order.back();
    // The window thread's own time: on a busy machine the wall time of a
    // block includes the slices other processes had meanwhile.
    state.counters["worst_cpu_ms"] = *std::max_element(cpu.begin(), cpu.end());
    // Which block it was: the one that crosses 524,288 rows doubles the list
    // view's per-row arrays (its row header's sections, 4 MB to 8 MB).
    state.counters["worst_block"] = double(std::max_element(ms.begin(), ms.end()) - ms.begin());
    state.counters["crossing_ms"] = ms[(kCrossing - kRows - 1) / kBlockRows];
    // Against one frame of the screen (60 per second): a block over 1 stalls the window.
    state.counters["median/frame"] = order[order.size() / 2] / kFrameMs;
    state.counters["worst/frame"] = order.back() / kFrameMs;
    state.counters["rows"] = double(w.t.GetCount());
    state.counters["shown"] = double(w.model->rowCount());
}
BENCHMARK(BM_RefreshBlockInView)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One look of the fitter at the page in view after a block of new trades,
// as a window's changed rows bring it once the block is through. Every page
// holds new trade numbers and times among repeated codes, sides and prices.
void BM_FitVisiblePage(benchmark::State& state)
{
    Window w;
    CColumnFitter fitter(w.list, w.model.get());
    fitter.Reset(w.t);
    std::vector<QByteArray> blocks;
    for (int b = 0; b < kBlocks; ++b) {
        blocks.push_back(TradesBlock(w.next, kBlockRows));
        w.next += kBlockRows;
    }
    size_t next = 0;
    int page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray& block = blocks[next++ % blocks.size()];
        const char* c = block.constData();
        w.t.ParseData(c, block.constData() + block.size(), 0);
        w.list->scrollToBottom();
        const int top = std::max(w.list->rowAt(0), 0);
        const int bottom = w.list->rowAt(w.list->viewport()->height() - 1);
        page = (bottom < 0 ? w.model->rowCount() - 1 : bottom) - top + 1;
        state.ResumeTiming();
        fitter.RowsArrived(top, page);
    }
    state.counters["page_rows"] = page;
    state.counters["columns"] = w.model->HeaderColumnCount();
}
BENCHMARK(BM_FitVisiblePage)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
