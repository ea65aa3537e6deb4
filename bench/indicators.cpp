// Indicator recalculation of a chart page: every one of the 41 kinds with
// its default parameters over 10^4 and 10^5 bars; the five everyday ones
// (MA, BB, RSI, MACD, STOCH) after one more bar arrives on 10,000 bars (a
// whole pass, as the page runs it); and each kind alone over 10^5 bars.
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
        benchmark::DoNotOptimize(p.graph->m_indicators.back()->m_output[0].data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kIndicatorKindCount);
}
BENCHMARK(BM_RecalculateAllKinds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OneNewBarFiveIndicators(benchmark::State& state)
{
    Page p(10000, {IK_MA, IK_BB, IK_RSI, IK_MACD, IK_STOCH});
    p.page.RecalculateIndicators();
    CBar next = p.graph->m_bars.back();
    next.m_nStart += 60;
    next.m_dClose += 0.1;
    next.m_dHigh += 0.1;
    double ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.graph->m_bars.push_back(next);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        p.page.RecalculateIndicators();
        ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        p.graph->m_bars.pop_back();
        state.ResumeTiming();
    }
    // Against one frame of the screen (60 per second).
    const double ms = state.iterations() > 0 ? ns / 1e6 / double(state.iterations()) : 0;
    state.counters["ms"] = ms;
    state.counters["ms/frame"] = ms / (1000.0 / 60);
}
BENCHMARK(BM_OneNewBarFiveIndicators)->Unit(benchmark::kMicrosecond);

void BM_RecalculateOneKind(benchmark::State& state)
{
    Page p(100000, {IndicatorKind(state.range(0))});
    for (auto _ : state) {
        p.page.RecalculateIndicators();
        benchmark::DoNotOptimize(p.graph->m_indicators.back()->m_output[0].data());
    }
    state.SetLabel(p.graph->m_indicators.back()->GetAbbreviation().toStdString());
}
BENCHMARK(BM_RecalculateOneKind)->DenseRange(0, kIndicatorKindCount - 1)->Unit(benchmark::kMillisecond);

} // namespace
