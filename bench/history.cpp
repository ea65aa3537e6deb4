// History data into a graph: decoding a reply of 100,000 candles (the
// stream alone, and with its gzip member), and a graph's loader fetching 30
// days of one-minute candles from the local history server (the server's
// pause between its header block and the body is included, 5 ms a day).
#include "bench/Keep.h"
#include "charts/Graph.h"
#include "charts/HistoryClient.h"
#include "charts/HistoryLoader.h"
#include "core/Gzip.h"
#include "tools/historyserver/HistoryServer.h"
#include "tools/historyserver/HistoryStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// Synthetic candles are written as a history stream, which the two decoding benchmarks prepare
// once and then decode on every pass, one of them inflating it first. The load benchmark does not
// use that stream: it starts a local server and lets a new CGraph fetch from it on each pass.
QByteArray CandleStream(int count)
{
    std::vector<historyserver::StreamCandle> candles;
    candles.reserve(size_t(count));
    const QDate first(2024, 1, 8);
    for (int i = 0; i < count; ++i) {
        const double open = 400.0 + (i % 97) * 0.05;
        // Each date holds 520 candles and dates follow without gaps: candle 1045 falls two days
        // after the first, at minute 605.
        candles.push_back({historyserver::WallClockTicks(first.addDays(i / 520), 600 + i % 520), open, open + 0.3,
                           open - 0.2, open + 0.1, double(10 * (1 + i % 40))});
    }
    return historyserver::WriteHistoryStream(candles);
}

void BM_DecodeCandles(benchmark::State& state)
{
    const QByteArray stream = CandleStream(100000);
    for (auto _ : state) {
        // A new vector for each pass keeps its growth in the measured time and the earlier candles
        // out.
        std::vector<CANDLE> candles;
        bench::Keep(DecodeHistoryStream(stream, candles, 3));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_DecodeCandles)->Unit(benchmark::kMillisecond);

void BM_InflateAndDecodeCandles(benchmark::State& state)
{
    const QByteArray body = GzipCompress(CandleStream(100000), 6);
    for (auto _ : state) {
        // An inflater accumulates its output, so each pass needs a new one.
        CGzipInflater inflater(kHistoryMaxStream);
        inflater.Feed(body.constData(), body.size());
        std::vector<CANDLE> candles;
        bench::Keep(DecodeHistoryStream(inflater.Output(), candles, 3));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    state.counters["body_bytes"] = double(body.size());
}
BENCHMARK(BM_InflateAndDecodeCandles)->Unit(benchmark::kMillisecond);

void BM_ThirtyDayLoad(benchmark::State& state)
{
    historyserver::CHistoryServer server;
    server.SetHeaderPauseMs(5);
    if (!server.Start()) {
        state.SkipWithError("the history server did not start");
        return;
    }
    size_t candles = 0;
    for (auto _ : state) {
        CGraph graph(1);
        graph.m_strKey = QStringLiteral("TQBRBRVK");
        graph.m_strHistoryMarket = QStringLiteral("MICEX");
        graph.m_strHistoryServer = server.Address();
        graph.m_nActiveDepth = graph.m_nLoadedDepth = 30;
        graph.m_bActiveSkip = 0;
        graph.StartHistoryLoader();
        // The load runs in the background, so the wait checks every 200 microseconds, which can
        // add about that much to a pass.
        while (graph.IsHistoryLoading())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The depth was set to 30 before the start, so any other value shows that the loader
        // changed it. The loop must be left after SkipWithError, and the server is still stopped
        // below.
        if (graph.m_nLoadedDepth != 30) {
            state.SkipWithError("the run ended early");
            break;
        }
        candles = graph.m_candles.size();
    }
    state.counters["candles"] = double(candles);
    state.counters["days"] = 30;
    server.Stop();
}
// Most of a load is spent waiting rather than computing on this thread, so wall time is what
// counts.
BENCHMARK(BM_ThirtyDayLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
