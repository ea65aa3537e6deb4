// The page's indicator pass as live data arrive: after every tick, whether
// it opened a bar, moved the newest one or reached back into an older one,
// each indicator's outputs and range are exactly those of a whole
// recalculation over the same bars, with every averaging method of the
// kinds that go on from the changed bar and with a kind that does not.
#include "support/IndicatorTest.h"

#include "charts/ChartPage.h"

#include <QString>

#include <cstring>
#include <functional>

namespace {

struct Variant {
    const char* name;
    IndicatorKind kind;
    int method;
    bool fullRange = false;
    bool oscillator = false;
    bool volumeAdjusted = false;
};

const Variant kVariants[] = {
    {"MA simple", IK_MA, AM_SIMPLE},
    {"MA simple by volume", IK_MA, AM_SIMPLE, false, false, true},
    {"MA simple over all bars", IK_MA, AM_SIMPLE, true},
    {"MA exponential", IK_MA, AM_EXPONENTIAL},
    {"MA triangular", IK_MA, AM_TRIANGULAR},
    {"MA endpoint", IK_MA, AM_ENDPOINT},
    {"MA adaptive", IK_MA, AM_ADAPTIVE},
    {"MA smoothing", IK_MA, AM_SMOOTHING},
    {"MA weighted", IK_MA, AM_WEIGHTED},
    {"BB simple", IK_BB, AM_SIMPLE},
    {"BB exponential", IK_BB, AM_EXPONENTIAL},
    {"BB triangular", IK_BB, AM_TRIANGULAR},
    {"RSI simple", IK_RSI, AM_SIMPLE},
    {"RSI simple by volume", IK_RSI, AM_SIMPLE, false, false, true},
    {"RSI exponential", IK_RSI, AM_EXPONENTIAL},
    {"RSI smoothing", IK_RSI, AM_SMOOTHING},
    {"RSI weighted (no values)", IK_RSI, AM_WEIGHTED},
    {"MACD exponential", IK_MACD, AM_EXPONENTIAL},
    {"MACD exponential oscillator", IK_MACD, AM_EXPONENTIAL, false, true},
    {"MACD simple oscillator", IK_MACD, AM_SIMPLE, false, true},
    {"MACD triangular", IK_MACD, AM_TRIANGULAR},
    {"MACD adaptive", IK_MACD, AM_ADAPTIVE},
    {"STOCH simple", IK_STOCH, AM_SIMPLE},
    {"STOCH exponential", IK_STOCH, AM_EXPONENTIAL},
    {"STOCH triangular", IK_STOCH, AM_TRIANGULAR},
    {"SAR (always whole)", IK_SAR, AM_SIMPLE},
};

// One graph on a page with an indicator of each variant, fed tick by tick.
struct LivePage {
    LivePage()
    {
        page.m_graphs.push_back(std::make_unique<CGraph>(1));
        graph = page.m_graphs.back().get();
        graph->m_pPage = &page;
        for (const Variant& v : kVariants) {
            CGraphIndicator prototype;
            prototype.SetKind(v.kind);
            prototype.m_params.AverageMethod = v.method;
            prototype.m_params.FullRange = v.fullRange;
            prototype.m_params.Oscillator = v.oscillator;
            prototype.m_params.VolumeAdjusted = v.volumeAdjusted;
            graph->AddIndicatorCopy(prototype, QString());
        }
    }

    void Tick(int64_t time, double price, double quantity = 10)
    {
        graph->AddTick(nullptr, -1, time, price, quantity);
        page.RecalculateIndicators();
    }

    // Every indicator against one made afresh over the same bars.
    ::testing::AssertionResult MatchesWholeRecalculation() const
    {
        for (size_t k = 0; k < graph->m_indicators.size(); ++k) {
            const CGraphIndicator& live = *graph->m_indicators[k];
            IndicatorOnGraph whole(live.m_nKind, graph->m_bars);
            whole.indicator->m_params = live.m_params;
            whole.Run();
            for (int out = 0; out < 3; ++out) {
                const CDoubleArray& a = live.m_output[out];
                const CDoubleArray& b = whole.indicator->m_output[out];
                // Bit for bit: the same operations in the same order.
                if (a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0))
                    return ::testing::AssertionFailure() << kVariants[k].name << " output " << out << ": "
                                                         << SeriesMatch(a, b, 0).message();
            }
            if (live.m_bRangeValid != whole.indicator->m_bRangeValid || live.m_dRangeMin != whole.indicator->m_dRangeMin
                || live.m_dRangeMax != whole.indicator->m_dRangeMax)
                return ::testing::AssertionFailure() << kVariants[k].name << " range " << live.m_dRangeMin << ".."
                                                     << live.m_dRangeMax << ", whole " << whole.indicator->m_dRangeMin
                                                     << ".." << whole.indicator->m_dRangeMax;
        }
        return ::testing::AssertionSuccess();
    }

    CChartPage page{nullptr, 1, QString(), QString()};
    CGraph* graph = nullptr;
};

constexpr int64_t kStart = 1773655200;

// The fixture's bars as the trades that make them: open, high, low, close.
TEST(IndicatorUpdates, EveryTickGivesWhatAWholeRecalculationGives)
{
    LivePage live;
    const std::vector<CBar>& bars = FixtureBars();
    for (size_t i = 0; i < bars.size(); ++i) {
        const CBar& b = bars[i];
        const int64_t minute = kStart + 60 * int64_t(i);
        const double prices[] = {b.m_dOpen, b.m_dHigh, b.m_dLow, b.m_dClose};
        for (int t = 0; t < 4; ++t) {
            live.Tick(minute + 10 * t, prices[t], b.m_dVolume / 4);
            ASSERT_TRUE(live.MatchesWholeRecalculation()) << "bar " << i << " tick " << t;
        }
    }
    EXPECT_EQ(live.graph->m_bars.size(), bars.size());
}

// Late trades land in older bars, new bars open between old ones, the bars
// change where no tick is noted, and parameters change: each pass still
// gives the whole recalculation's values.
TEST(IndicatorUpdates, ChangesBehindTheNewestBarAndUnnotedChanges)
{
    LivePage live;
    const std::vector<CBar>& bars = FixtureBars();
    for (size_t i = 0; i < 120; ++i)
        live.Tick(kStart + 60 * int64_t(i), bars[i].m_dClose, 5);
    ASSERT_TRUE(live.MatchesWholeRecalculation());

    struct Step {
        const char* what;
        std::function<void(LivePage&)> change;
    } const steps[] = {
        {"a late trade in bar 100", [](LivePage& p) { p.Tick(kStart + 60 * 100 + 30, 999.5); }},
        {"a late trade in the first bar", [](LivePage& p) { p.Tick(kStart + 5, 1.25); }},
        {"a bar opened between bars 50 and 51",
         [](LivePage& p) {
             // Bars of 30 seconds would be unaligned: a bar of its own
             // minute is made by shifting the later ones' times.
             for (size_t i = 51; i < p.graph->m_bars.size(); ++i)
                 p.graph->m_bars[i].m_nStart += 60 * 1000;
             p.Tick(kStart + 60 * 51, 321.0);
         }},
        {"a bar changed in place with no tick",
         [](LivePage& p) {
             p.graph->m_bars[110].m_dClose += 7;
             p.graph->m_bars.push_back(p.graph->m_bars.back());
             p.graph->m_bars.back().m_nStart += 60;
             p.page.RecalculateIndicators();
         }},
        {"the bars emptied and made again",
         [&bars](LivePage& p) {
             p.graph->m_bars.clear();
             for (size_t i = 0; i < 40; ++i)
                 p.Tick(kStart + 60 * int64_t(i), bars[i].m_dHigh);
         }},
        {"periods changed",
         [](LivePage& p) {
             for (const auto& indicator : p.graph->m_indicators)
                 indicator->m_params.Periods1 += 3;
             p.Tick(kStart + 60 * 39 + 50, 2.5);
         }},
        {"an indicator hidden for a while",
         [](LivePage& p) {
             CGraphIndicator& first = *p.graph->m_indicators.front();
             first.m_bActive = 0;
             p.Tick(kStart + 60 * 40, 3.5);
             p.Tick(kStart + 60 * 41, 4.5);
             first.m_bActive = 1;
             p.Tick(kStart + 60 * 41 + 1, 4.0);
         }},
    };
    for (const Step& step : steps) {
        step.change(live);
        EXPECT_TRUE(live.MatchesWholeRecalculation()) << step.what;
    }
}

} // namespace
