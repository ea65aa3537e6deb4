// A real-time chart window's saved pages and frame read back from the
// profile: the pages with their graphs and indicators (kinds, looks and
// parameter records), the display settings, and the corners of the frame.
//
// Input: profile records until the input ends (support/ProfileRecords.h);
// the chart is "Chart1" of the application's chart windows, so the seeds'
// sections lie under "Charts2\Global\Chart1". Beyond the sanitizers: no
// window holds more pages, graphs or indicators than its bounds, however
// the counts read; every indicator loaded computes over a few bars; a frame
// taken has a size and lies within what a screen could show; and what was
// loaded, saved and loaded again is a chart of the same pages, graphs and
// indicators.
#include "controls/LoopGuard.h"
#include "support/FuzzInput.h"
#include "support/ProfileRecords.h"

#include "charts/Chart.h"
#include "charts/ChartFrame.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <QApplication>

#include <iterator>
#include <vector>

namespace {

const QString kName = QStringLiteral("Chart1");
const QString kSection = QStringLiteral("Charts2\\Global\\Chart1");

// The shape of a chart: per page its graphs' indicator counts.
using Shape = std::vector<std::vector<size_t>>;

Shape ShapeOf(const CChart& chart)
{
    Shape shape;
    for (const auto& page : chart.m_pages) {
        std::vector<size_t> graphs;
        for (const auto& graph : page->m_graphs)
            graphs.push_back(graph->m_indicators.size());
        shape.push_back(std::move(graphs));
    }
    return shape;
}

void CheckBounds(const Shape& shape)
{
    size_t graphs = 0;
    size_t indicators = 0;
    FUZZ_CHECK(shape.size() <= 32);
    for (const std::vector<size_t>& page : shape) {
        FUZZ_CHECK(page.size() <= 32);
        graphs += page.size();
        for (const size_t n : page) {
            FUZZ_CHECK(n <= 16);
            indicators += n;
        }
    }
    FUZZ_CHECK(graphs <= 64);
    FUZZ_CHECK(indicators <= 128);
}

// A few bars of every shape an indicator meets: flat, rising, a zero price.
std::vector<CBar> SomeBars()
{
    std::vector<CBar> bars;
    const double prices[] = {10, 10, 11, 12.5, 0, 9, 9.5, 14, 13, 13};
    for (size_t i = 0; i < std::size(prices); ++i) {
        CBar bar;
        bar.m_dOpen = bar.m_dClose = prices[i];
        bar.m_dHigh = prices[i] + 1;
        bar.m_dLow = prices[i] > 1 ? prices[i] - 1 : 0;
        bar.m_dVolume = double(i * 10);
        bar.m_nCount = int32_t(i);
        bars.push_back(bar);
    }
    return bars;
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vl_fuzz_chartpages";
    static char* argv[] = {name, nullptr};
    new CGuardedApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    fuzz::ScratchProfile stored("chart.ini");
    (void)fuzz::WriteProfileRecords(in, *stored);

    QRect frame(0, 0, 300, 200);
    if (ReadSavedChartFrame(*stored, kSection, frame)) {
        FUZZ_CHECK(frame.width() > 0 && frame.height() > 0);
        FUZZ_CHECK(frame.left() >= -(1 << 20) && frame.right() < (1 << 20));
        FUZZ_CHECK(frame.top() >= -(1 << 20) && frame.bottom() < (1 << 20));
    }

    SetAppProfile(stored.get());
    Shape shape;
    {
        CChart chart;
        chart.m_strName = kName;
        chart.LoadSettings();
        chart.LoadPages();
        shape = ShapeOf(chart);
        CheckBounds(shape);
        const std::vector<CBar> bars = SomeBars();
        for (const auto& page : chart.m_pages) {
            for (const auto& graph : page->m_graphs) {
                graph->m_bars = bars;
                for (const auto& indicator : graph->m_indicators) {
                    indicator->Recalculate();
                    for (const CDoubleArray& out : indicator->m_output)
                        FUZZ_CHECK(out.size() <= bars.size());
                }
            }
        }
        fuzz::ScratchProfile saved("chart-saved.ini");
        SetAppProfile(saved.get());
        chart.SavePages();
        CChart reopened;
        reopened.m_strName = kName;
        reopened.LoadPages();
        FUZZ_CHECK(ShapeOf(reopened) == shape);
    }
    SetAppProfile(nullptr);
    return 0;
}
