// Indicator recalculation of a chart page: every one of the 41 kinds with
// its default parameters over 10^4 and 10^5 bars; the five everyday ones
// (MA, BB, RSI, MACD, STOCH) after one more bar or one more trade arrives
// on 10,000 bars (the page's pass, as live data run it) and over all bars;
// and each kind alone over 10^5 bars.
#include "bench/Keep.h"
#include "charts/ChartPage.h"
#include "charts/GraphIndicator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// One-minute bars of a random walk with volumes and trade counts; now and
// then a bar without movement.
std::vector<CBar> Bars(int count)
{
    std::mt19937 random(17);
    std::normal_distribution<double> step(0, 0.05);
    std::uniform_int_distribution<int> trades(0, 40);
    std::vector<CBar> bars(static_cast<size_t>(count));
    double close = 200;
    for (int i = 0; i < count; ++i) {
        CBar& b = bars[size_t(i)];
        b.m_nStart = 1773655200 + 60 * int64_t(i);
        b.m_dOpen = close;
        if (i % 97 != 0)
            close += step(random);
        b.m_dClose = close;
        b.m_dHigh = std::max(b.m_dOpen, b.m_dClose) + std::abs(step(random));
        b.m_dLow = std::min(b.m_dOpen, b.m_dClose) - std::abs(step(random));
        b.m_nCount = trades(random);
        b.m_dVolume = 10.0 * b.m_nCount;
    }
    return bars;
}

// A page with one graph of the bars and one indicator of each kind given.
struct Page {
    Page(int bars, const std::vector<IndicatorKind>& kinds)
    {
        page.m_graphs.push_back(std::make_unique<CGraph>(1));
        graph = page.m_graphs.back().get();
        graph->m_pPage = &page;
        graph->m_bars = Bars(bars);
        for (IndicatorKind kind : kinds) {
            CGraphIndicator prototype;
            prototype.SetKind(kind);
            graph->AddIndicatorCopy(prototype, QString());
        }
    }
    CChartPage page{nullptr, 1, QString(), QString()};
    CGraph* graph = nullptr;
};

std::vector<IndicatorKind> AllKinds()
{
    std::vector<IndicatorKind> kinds;
    for (IndicatorKind kind = 0; kind < kIndicatorKindCount; ++kind)
        kinds.push_back(kind);
    return kinds;
}

void BM_RecalculateAllKinds(benchmark::State& state)
{
    Page p(int(state.range(0)), AllKinds());
    for (auto _ : state) {
        p.page.RecalculateIndicators();
        bench::Keep(p.graph->m_indicators.back()->m_output[0].data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kIndicatorKindCount);
}
BENCHMARK(BM_RecalculateAllKinds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The time of `f` in milliseconds, added up.
template <class F>
void Timed(double& ms, F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    ms += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) / 1e6;
}

// Against one frame of the screen (60 per second).
void ReportFrames(benchmark::State& state, double ms)
{
    ms = state.iterations() > 0 ? ms / double(state.iterations()) : 0;
    state.counters["ms"] = ms;
    state.counters["ms/frame"] = ms / (1000.0 / 60);
}

const std::vector<IndicatorKind> kEveryday = {IK_MA, IK_BB, IK_RSI, IK_MACD, IK_STOCH};

// One more bar as live data bring it on 10,000 bars: a trade opens the bar
// of the next minute and the page's pass brings the five indicators up to
// it. The bars grow by one each iteration.
void BM_OneNewBarFiveIndicators(benchmark::State& state)
{
    Page p(10000, kEveryday);
    p.page.RecalculateIndicators();
    int64_t time = p.graph->m_bars.back().m_nStart + 60;
    double price = p.graph->m_bars.back().m_dClose;
    double ms = 0;
    for (auto _ : state) {
        price += 0.01;
        p.graph->AddTick(nullptr, -1, time, price, 10);
        time += 60;
        Timed(ms, [&] { p.page.RecalculateIndicators(); });
    }
    ReportFrames(state, ms);
}
BENCHMARK(BM_OneNewBarFiveIndicators)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A trade that moves the newest bar, the most frequent change of all.
void BM_OneTickInTheNewestBarFiveIndicators(benchmark::State& state)
{
    Page p(10000, kEveryday);
    p.page.RecalculateIndicators();
    const int64_t time = p.graph->m_bars.back().m_nStart + 30;
    double price = p.graph->m_bars.back().m_dClose;
    double ms = 0;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        price += up ? 0.02 : -0.02;
        p.graph->AddTick(nullptr, -1, time, price, 10);
        Timed(ms, [&] { p.page.RecalculateIndicators(); });
    }
    ReportFrames(state, ms);
}
BENCHMARK(BM_OneTickInTheNewestBarFiveIndicators)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same five over all 10,000 bars: what every pass cost before.
void BM_FiveIndicatorsWhole(benchmark::State& state)
{
    Page p(10000, kEveryday);
    double ms = 0;
    for (auto _ : state) {
        Timed(ms, [&] {
            for (const auto& indicator : p.graph->m_indicators)
                indicator->Recalculate();
        });
        bench::Keep(p.graph->m_indicators.back()->m_output[0].data());
    }
    ReportFrames(state, ms);
}
BENCHMARK(BM_FiveIndicatorsWhole)->Unit(benchmark::kMicrosecond);

void BM_RecalculateOneKind(benchmark::State& state)
{
    Page p(100000, {IndicatorKind(state.range(0))});
    for (auto _ : state) {
        p.page.RecalculateIndicators();
        bench::Keep(p.graph->m_indicators.back()->m_output[0].data());
    }
    state.SetLabel(p.graph->m_indicators.back()->GetAbbreviation().toStdString());
}
BENCHMARK(BM_RecalculateOneKind)->DenseRange(0, kIndicatorKindCount - 1)->Unit(benchmark::kMillisecond);

} // namespace
