// A trading day in memory: the big tables loaded block by block into the
// table model with a bound view sorted by price, as the gateway sends them;
// blocks of new trades into a large sorted window; SECURITIES updated block
// by block; and parsing a large insert block against inflating its bytes.
//
// Each load reports the process's resident memory before and after, its
// bytes per row against the wire bytes, the load's time and its worst and
// median block: a block that takes longer than a frame (16 ms) stalls the
// terminal's window.
#include "bench/Keep.h"
#include "bench/ModelSupport.h"
#include "platform/HeapSettings.h"
#include "tables/RowMemory.h"
#include "tools/gateway/Catalog.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>

using bench::F;

namespace {

// The day loads on the heap the terminal sets up in its main.
[[maybe_unused]] const bool kTerminalHeap = (UseFixedHeapThresholds(), true);


constexpr int kSecurities = 200;

std::vector<testkit::FieldDescription> CatalogFields(const char* table)
{
    return gateway::FindCatalogTable(QString::fromLatin1(table))->description.output;
}

// The demo gateway's tables, with SECURITIES keeping a SECID, and the
// all-trades description of the exchange's short form (50 wire bytes a row).
const CMicexIface& Iface()
{
    static std::unique_ptr<CMicexIface> iface = [] {
        std::vector<testkit::FieldDescription> securities = CatalogFields("SECURITIES");
        securities.push_back(F("SECID", 4, 18));
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {}, securities},
            {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
             {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
              F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("TRADETIME", 4, 18)}},
            {QStringLiteral("ORDERS"), {}, 0, {}, CatalogFields("ORDERS")},
            {QStringLiteral("TRADES"), {}, 0, {}, CatalogFields("TRADES")},
        };
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

const CMicexMessage& Table(const char* name)
{
    return *Iface().FindTable(QString::fromLatin1(name));
}

// A small, fast, repeatable spread of values.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

QByteArray SecurityCode(int s)
{
    return QByteArray("SEC") + QByteArray::number(s).rightJustified(3, '0');
}

int BasePrice(int s)
{
    return 1000 + s * 137;
}

std::vector<testkit::RowValues> SecurityRows(int count)
{
    std::vector<testkit::RowValues> rows;
    for (int s = 0; s < count; ++s)
        rows.push_back({{"SECBOARD", "TQBR"}, {"SECCODE", SecurityCode(s).constData()},
                        {"SHORTNAME", SecurityCode(s).constData()}, {"SECNAME", "Joint stock company"},
                        {"STATUS", "A"}, {"TRADINGSTATUS", "T"}, {"TYPE", "E"}, {"LOTSIZE", 10},
                        {"MINSTEP", 1}, {"DECIMALS", 2}, {"CURRENCYID", "SUR"}, {"SECID", s + 1},
                        {"LAST", BasePrice(s)}, {"PREVPRICE", BasePrice(s)}});
    return rows;
}

// Writes row n of a table into the stamp.
using RowMaker = std::function<void(bench::RowStamp&, int64_t n)>;

void AllTradesRow(bench::RowStamp& r, int64_t n)
{
    const uint64_t h = Mix(uint64_t(n));
    const int s = int(h % kSecurities);
    r.Int("TRADENO", n);
    r.Text("BUYSELL", (h >> 8) & 1 ? "S" : "B");
    r.Text("SECCODE", SecurityCode(s).constData());
    r.Int("SECID", s + 1);
    r.Int("PRICE", BasePrice(s) + int((h >> 16) % 400) - 200);
    r.Int("QUANTITY", int64_t(1 + (h >> 32) % 1000));
    r.Int("TRADETIME", 1700000000 + n / 200);
}

void OrdersRow(bench::RowStamp& r, int64_t n)
{
    const uint64_t h = Mix(uint64_t(n));
    const int s = int(h % kSecurities);
    const int64_t quantity = int64_t(1 + (h >> 32) % 1000);
    const int price = BasePrice(s) + int((h >> 16) % 400) - 200;
    r.Int("ORDERNO", n);
    r.Int("ORDERTIME", 1700000000 + n / 50);
    static const char* const kStatus[] = {"O", "M", "W"};
    r.Text("STATUS", kStatus[(h >> 10) % 3]);
    r.Text("BUYSELL", (h >> 8) & 1 ? "S" : "B");
    r.Text("SECCODE", SecurityCode(s).constData());
    r.Int("PRICE", price);
    r.Int("QUANTITY", quantity);
    r.Int("BALANCE", quantity / 2);
    r.Int("VALUE", quantity * price * 10);
    const QByteArray ref = "C" + QByteArray::number(int((h >> 40) % 50)) + "//" + QByteArray::number(n % 100000);
    r.Text("BROKERREF", ref.constData());
    r.Int("UPDATETIME", 1700000000 + n / 50);
}

void TradesRow(bench::RowStamp& r, int64_t n)
{
    const uint64_t h = Mix(uint64_t(n));
    const int s = int(h % kSecurities);
    const int64_t quantity = int64_t(1 + (h >> 32) % 1000);
    const int price = BasePrice(s) + int((h >> 16) % 400) - 200;
    r.Int("TRADENO", n);
    r.Text("BUYSELL", (h >> 8) & 1 ? "S" : "B");
    r.Int("ORDERNO", n * 3);
    r.Int("TRADETIME", 1700000000 + n / 50);
    r.Text("SECCODE", SecurityCode(s).constData());
    r.Int("PRICE", price);
    r.Int("QUANTITY", quantity);
    r.Int("VALUE", quantity * price * 10);
    const QByteArray ref = "C" + QByteArray::number(int((h >> 40) % 50)) + "//" + QByteArray::number(n % 100000);
    r.Text("BROKERREF", ref.constData());
    r.Int("SETTLEDATE", 20240102);
    r.Int("COMMISSION", int((h >> 20) % 100));
}

// The rows every table of a day shares: one board, one account.
bench::RowStamp StampFor(const char* table)
{
    bench::RowStamp r(Table(table));
    r.Text("SECBOARD", "TQBR");
    r.Text("ACCOUNT", "L01-00000F00");
    r.Text("USERID", "MU0000100001");
    r.Text("FIRMID", "MC0000100000");
    r.Text("MKTLIMIT", "L");
    r.Text("SPLITFLAG", "S");
    r.Text("ENTERTYPE", "P");
    r.Text("SETTLECODE", "T0");
    return r;
}

// A table model bound to a view sorted by price, in a session with the day's
// securities.
struct Model {
    explicit Model(const char* table) : session(Iface(), SecurityRows(kSecurities))
    {
        bench::BindModel(t, Iface(), QString::fromLatin1(table), &session);
        t.AttachView(&view);
        t.ReloadColumns(1);
        t.SetSort(t.FindColumnByName(QStringLiteral("PRICE")), 1);
    }
    ~Model()
    {
        t.DetachView();
        t.SetSession(nullptr);
    }

    bench::SecuritiesSession session;
    bench::HeaderView view;
    CTableBase t;
};

// Wall and processor time of each block. On a busy machine the wall time
// includes waits for other processes; the processor time is the block's own.
struct BlockTimes {
    std::vector<double> ms;
    std::vector<double> cpu;
    template <class F>
    void Add(F&& f)
    {
        double wall = 0;
        cpu.push_back(bench::CpuMillisecondsOf([&] { wall = bench::MillisecondsOf(f); }));
        ms.push_back(wall);
    }
    static double Total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }
    static double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    static int Over(const std::vector<double>& v, double limit)
    {
        return int(std::count_if(v.begin(), v.end(), [&](double x) { return x > limit; }));
    }
};

// Applies `blocks` blocks of `blockRows` new rows numbered from `first`.
void LoadBlocks(Model& m, const char* table, const RowMaker& make, int64_t first, int blocks, int blockRows,
                BlockTimes& times, int64_t& wireBytes, bool firstIsFullLoad)
{
    bench::RowStamp stamp = StampFor(table);
    bench::BlockBuffer buffer;
    int64_t n = first;
    for (int b = 0; b < blocks; ++b) {
        buffer.Start();
        for (int i = 0; i < blockRows; ++i) {
            make(stamp, n++);
            buffer.Add(stamp.Row());
        }
        const QByteArray& block = buffer.Finish();
        wireBytes += block.size() - 8;
        const int fullLoad = firstIsFullLoad && b == 0 ? 1 : 0;
        times.Add([&] { bench::ApplyBlock(m.t, block, fullLoad); });
    }
}

// What one day's load measured.
struct DayFigures {
    double loadSeconds = 0;
    double worstMs = 0;
    double medianMs = 0;
    double blocksOver16 = 0;
    double cpuSeconds = 0;
    double worstCpuMs = 0;
    double medianCpuMs = 0;
    double blocksOver16Cpu = 0;
    double rssBefore = 0;
    double rssAfter = 0;
    double wireBytes = 0;
    double rowsShown = 0;
    double blocksSeconds = 0;  // the update blocks after a load
    double inflateSeconds = 0;  // zlib inflating the load's bytes, in this run
    // The rows' own pieces of the row memory taken during the load: the rest
    // of the resident growth is the lists, maps and sort keys beside them.
    double rowPoolBytes = 0;
};

// One frame of the screen (60 per second): a block longer than that stalls
// the terminal's window.
constexpr double kFrameMs = 1000.0 / 60;

// Seconds zlib takes to inflate `blocks` blocks like the one of `blockRows`
// rows from `first` (the median of five inflates of that one, times
// `blocks`): what reading the same bytes costs at the least.
double InflateSeconds(const char* table, const RowMaker& make, int64_t first, int blockRows, int blocks)
{
    bench::RowStamp stamp = StampFor(table);
    bench::BlockBuffer buffer;
    buffer.Start();
    for (int i = 0; i < blockRows; ++i) {
        make(stamp, first + i);
        buffer.Add(stamp.Row());
    }
    const QByteArray packed = qCompress(buffer.Finish());
    std::vector<double> ms;
    for (int k = 0; k < 5; ++k)
        ms.push_back(bench::MillisecondsOf([&] {
            QByteArray out = qUncompress(packed);
            bench::Keep(out.data());
        }));
    return bench::Median(ms) * blocks / 1000.0;
}

// The block figures of a run.
void Fill(DayFigures& d, const BlockTimes& times)
{
    d.loadSeconds = BlockTimes::Total(times.ms) / 1000.0;
    d.worstMs = BlockTimes::Worst(times.ms);
    d.medianMs = bench::Median(times.ms);
    d.blocksOver16 = BlockTimes::Over(times.ms, 16.0);
    d.cpuSeconds = BlockTimes::Total(times.cpu) / 1000.0;
    d.worstCpuMs = BlockTimes::Worst(times.cpu);
    d.medianCpuMs = bench::Median(times.cpu);
    d.blocksOver16Cpu = BlockTimes::Over(times.cpu, 16.0);
}

void Report(benchmark::State& state, const DayFigures& f)
{
    state.counters["worst block ms"] = f.worstMs;
    state.counters["median block ms"] = f.medianMs;
    state.counters["blocks over 16ms"] = f.blocksOver16;
    state.counters["worst block cpu ms"] = f.worstCpuMs;
    state.counters["median block cpu ms"] = f.medianCpuMs;
    state.counters["blocks over 16ms cpu"] = f.blocksOver16Cpu;
    state.counters["worst block/frame"] = f.worstMs / kFrameMs;
}

// Runs `measure` in a child process of its own, so that what one load leaves
// behind (memory kept for reuse) is not counted against the next.
template <class F>
bool InChildProcess(F&& measure, DayFigures& figures)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(fds[0]);
        const DayFigures f = measure();
        const ssize_t written = write(fds[1], &f, sizeof f);
        _exit(written == ssize_t(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    char* out = reinterpret_cast<char*>(&figures);
    while (got < sizeof figures) {
        const ssize_t n = read(fds[0], out + got, sizeof figures - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof figures && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A day of one table: `rows` new rows in blocks of 10,000.
void DayOf(benchmark::State& state, const char* table, const RowMaker& make)
{
    const int64_t rows = state.range(0);
    constexpr int kBlockRows = 10000;
    for (auto _ : state) {
        DayFigures f;
        const bool ok = InChildProcess(
            [&] {
                DayFigures d;
                Model m(table);
                d.rssBefore = double(bench::ResidentBytes());
                const double poolBefore = double(rowmemory::ReservedBytes());
                BlockTimes times;
                int64_t wire = 0;
                LoadBlocks(m, table, make, 1, int(rows / kBlockRows), kBlockRows, times, wire, true);
                d.rssAfter = double(bench::ResidentBytes());
                d.rowPoolBytes = double(rowmemory::ReservedBytes()) - poolBefore;
                Fill(d, times);
                d.wireBytes = double(wire);
                d.rowsShown = m.t.GetCount() == rows ? m.view.shown : -1;
                d.inflateSeconds = InflateSeconds(table, make, 1, kBlockRows, int(rows / kBlockRows));
                return d;
            },
            f);
        if (!ok || f.rowsShown != double(rows)) {
            state.SkipWithError("the load failed or lost rows");
            break;
        }
        state.SetIterationTime(f.loadSeconds);
        state.counters["load s"] = f.loadSeconds;
        state.counters["load cpu s"] = f.cpuSeconds;
        state.counters["inflate s"] = f.inflateSeconds;
        state.counters["load/inflate"] = f.inflateSeconds > 0 ? f.loadSeconds / f.inflateSeconds : 0;
        Report(state, f);
        state.counters["RSS before MB"] = f.rssBefore / (1 << 20);
        state.counters["RSS after MB"] = f.rssAfter / (1 << 20);
        state.counters["bytes/row"] = (f.rssAfter - f.rssBefore) / double(rows);
        // Of which the rows themselves (header and fields) and the rest.
        state.counters["row pool bytes/row"] = f.rowPoolBytes / double(rows);
        state.counters["beside bytes/row"] = (f.rssAfter - f.rssBefore - f.rowPoolBytes) / double(rows);
        state.counters["wire bytes/row"] = f.wireBytes / double(rows);
    }
}

void BM_DayAllTrades(benchmark::State& state)
{
    DayOf(state, "ALL_TRADES", &AllTradesRow);
}
BENCHMARK(BM_DayAllTrades)->Arg(10000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DayOrders(benchmark::State& state)
{
    DayOf(state, "ORDERS", &OrdersRow);
}
BENCHMARK(BM_DayOrders)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DayTrades(benchmark::State& state)
{
    DayOf(state, "TRADES", &TradesRow);
}
BENCHMARK(BM_DayTrades)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Blocks of 1,000 new trades into a window of 500,000 sorted by price: each
// block is parsed, shown and put in its sorted place.
void BM_SortedWindowBlocks(benchmark::State& state)
{
    constexpr int kWindow = 500000;
    constexpr int kBlocks = 100;
    for (auto _ : state) {
        DayFigures f;
        const bool ok = InChildProcess(
            [&] {
                DayFigures d;
                Model m("ALL_TRADES");
                BlockTimes load;
                int64_t wire = 0;
                LoadBlocks(m, "ALL_TRADES", &AllTradesRow, 1, kWindow / 10000, 10000, load, wire, true);
                BlockTimes times;
                LoadBlocks(m, "ALL_TRADES", &AllTradesRow, kWindow + 1, kBlocks, 1000, times, wire, false);
                Fill(d, times);
                d.rowsShown = m.view.shown;
                return d;
            },
            f);
        if (!ok || f.rowsShown != kWindow + kBlocks * 1000) {
            state.SkipWithError("the blocks failed or lost rows");
            break;
        }
        state.SetIterationTime(f.loadSeconds);
        Report(state, f);
    }
}
BENCHMARK(BM_SortedWindowBlocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// SECURITIES of 20,000 rows in a view sorted by last price, updated 1,000
// rows a block (prices, depth and turnover, as the exchange moves them).
void BM_SecuritiesUpdates(benchmark::State& state)
{
    constexpr int kRows = 20000;
    constexpr int kBlocks = 100;
    const CMicexMessage& table = Table("SECURITIES");
    for (auto _ : state) {
        DayFigures f;
        const bool ok = InChildProcess(
            [&] {
                DayFigures d;
                bench::SecuritiesSession session(Iface(), {});
                CMappedList<CLSecurity, CTableBase>& t = session.securities;
                bench::HeaderView view;
                t.AttachView(&view);
                t.ReloadColumns(1);
                t.SetSort(t.FindColumnByName(QStringLiteral("LAST")), 1);
                d.rssBefore = double(bench::ResidentBytes());
                bench::RowStamp full(table);
                full.Text("SECBOARD", "TQBR");
                full.Text("STATUS", "A");
                full.Text("TYPE", "E");
                full.Int("LOTSIZE", 10);
                full.Int("DECIMALS", 2);
                bench::BlockBuffer buffer;
                buffer.Start();
                for (int s = 0; s < kRows; ++s) {
                    full.Text("SECCODE", ("S" + QByteArray::number(s)).constData());
                    full.Text("SHORTNAME", ("Share " + QByteArray::number(s)).constData());
                    full.Int("SECID", s + 1);
                    full.Int("LAST", BasePrice(s % 1000));
                    buffer.Add(full.Row());
                }
                const QByteArray& load = buffer.Finish();
                d.wireBytes = double(load.size() - 8);
                d.loadSeconds = bench::MillisecondsOf([&] { bench::ApplyBlock(t, load, 1); }) / 1000.0;
                d.rssAfter = double(bench::ResidentBytes());

                BlockTimes times;
                for (int b = 0; b < kBlocks; ++b) {
                    testkit::BlockWriter w(table, false);
                    for (int i = 0; i < 1000; ++i) {
                        const uint64_t h = Mix(uint64_t(b) * 1000 + uint64_t(i));
                        const int s = int(h % kRows);
                        const int price = BasePrice(s % 1000) + int((h >> 20) % 100) - 50;
                        w.PartialRow({{"SECBOARD", "TQBR"}, {"SECCODE", ("S" + QByteArray::number(s)).constData()},
                                      {"BID", price - 1}, {"OFFER", price + 1}, {"LAST", price},
                                      {"NUMTRADES", int(h % 5000)}, {"VOLTODAY", int64_t(h % 1000000)},
                                      {"TIME", int64_t(1700000000 + b)}});
                    }
                    const QByteArray block = w.Block();
                    times.Add([&] { bench::ApplyBlock(t, block, 0); });
                }
                const double loaded = d.loadSeconds;
                Fill(d, times);
                d.blocksSeconds = d.loadSeconds;
                d.loadSeconds = loaded;
                // The display filter may hide some: every row is counted.
                d.rowsShown = double(t.GetCount());
                t.DetachView();
                return d;
            },
            f);
        if (!ok || f.rowsShown != kRows) {
            state.SkipWithError("the updates failed or lost rows");
            break;
        }
        state.SetIterationTime(f.blocksSeconds);
        state.counters["load ms"] = f.loadSeconds * 1000.0;
        Report(state, f);
        state.counters["bytes/row"] = (f.rssAfter - f.rssBefore) / kRows;
        state.counters["wire bytes/row"] = f.wireBytes / kRows;
    }
}
BENCHMARK(BM_SecuritiesUpdates)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One block of 100,000 new rows parsed into an empty replica, against zlib
// inflating the same block's bytes: the median of five of each.
void ParseVersusInflate(benchmark::State& state, const char* table, const RowMaker& make)
{
    constexpr int kRows = 100000;
    bench::RowStamp stamp = StampFor(table);
    bench::BlockBuffer buffer;
    buffer.Start();
    for (int i = 1; i <= kRows; ++i) {
        make(stamp, i);
        buffer.Add(stamp.Row());
    }
    const QByteArray block = buffer.Finish();
    const QByteArray packed = qCompress(block);
    for (auto _ : state) {
        BlockTimes parse;
        BlockTimes inflate;
        for (int k = 0; k < 5; ++k) {
            auto list = std::make_unique<bench::Owned>();
            bench::Bind(*list, Iface(), &Table(table));
            parse.Add([&] {
                const char* c = block.constData();
                if (!list->ParseData(c, block.constData() + block.size(), 0))
                    state.SkipWithError("block failed");
            });
            list.reset();
            inflate.Add([&] {
                QByteArray out = qUncompress(packed);
                bench::Keep(out.data());
            });
        }
        const double p = bench::Median(parse.ms);
        const double z = bench::Median(inflate.ms);
        const double pc = bench::Median(parse.cpu);
        const double zc = bench::Median(inflate.cpu);
        state.SetIterationTime(p / 1000.0);
        state.counters["parse ms"] = p;
        state.counters["inflate ms"] = z;
        state.counters["parse/inflate"] = p / z;
        state.counters["parse/inflate cpu"] = pc / zc;
        state.counters["wire bytes/row"] = double(block.size() - 8) / kRows;
    }
}

void BM_ParseVersusInflate_AllTrades(benchmark::State& state)
{
    ParseVersusInflate(state, "ALL_TRADES", &AllTradesRow);
}
BENCHMARK(BM_ParseVersusInflate_AllTrades)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParseVersusInflate_Orders(benchmark::State& state)
{
    ParseVersusInflate(state, "ORDERS", &OrdersRow);
}
BENCHMARK(BM_ParseVersusInflate_Orders)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParseVersusInflate_Trades(benchmark::State& state)
{
    ParseVersusInflate(state, "TRADES", &TradesRow);
}
BENCHMARK(BM_ParseVersusInflate_Trades)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
