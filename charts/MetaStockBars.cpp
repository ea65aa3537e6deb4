// Bars of a graph from its MetaStock data file: read once, whole, into the
// page's bars.
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "core/ProtocolValues.h"
#include "metastock/MsFiles.h"
#include "platform/Exceptions.h"
#include "tables/rows/Quote.h"

#include <QFile>

#include <sys/file.h>

#include <vector>

namespace {

// The shortest page period a file of the interval is read on: a page finer
// than the file's bars would show each of them as one short bar.
int ShortestPeriodOf(char interval)
{
    switch (interval) {
    case 'D': return 7;
    case 'W': return 8;
    case 'M': return 9;
    case 'Y': return 10;
    default: return 0;
    }
}

// The row's date and time as a local calendar time; false when the parts
// form none the calendar holds.
bool RowTime(const UNIDATA& row, int64_t& time)
{
    const QDateTime stamp = MsDateTimeToOleDate(row.date, row.time);
    if (!stamp.isValid())
        return false;
    const QDate date = stamp.date();
    const QTime clock = stamp.time();
    try {
        time = LocalTimeOf(date.year(), date.month(), date.day(), clock.hour(), clock.minute(), clock.second());
    } catch (const CInvalidArgException&) {
        return false;
    }
    return true;
}

struct MsBar {
    int64_t time = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
};

} // namespace

bool CChartPage::LoadMetaStockBars(CGraph* graph)
{
    if (!graph || graph->m_bMetaStockLoaded)
        return false;
    const master_record& record = graph->m_msSource.m_record;
    if (m_nPeriodIndex < ShortestPeriodOf(record.interval))
        return false;
    const QString path = graph->m_msSource.GetDataFilePath();
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // No one else works on the file while it is read; one that is in use is
    // tried again by the next pass.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return false;

    // The rows reach the page only once the file was read whole: a file cut
    // short now is read again later, and rows handed now would then be
    // merged into the bars twice.
    const double prices = graph->m_dHistoryPriceScaling;
    const double volumes = graph->m_dHistoryVolumeScaling;
    std::vector<MsBar> bars;
    bool datesValid = true;
    const MsReadResult result = ReadMsDataRows(file, record.fieldMask, [&](const UNIDATA& row) {
        MsBar bar;
        if (!RowTime(row, bar.time)) {
            datesValid = false;
            return false;
        }
        bar.open = double(row.open) * prices;
        bar.high = double(row.high) * prices;
        bar.low = double(row.low) * prices;
        bar.close = double(row.close) * prices;
        bar.volume = double(row.volume) * volumes;
        bars.push_back(bar);
        return true;
    });
    file.close();
    if (result != MsReadResult::Complete || !datesValid)
        return false;

    // The file is this graph's own: another graph of the security reads its
    // own file, if it has one.
    CLBar row;
    for (const MsBar& bar : bars) {
        row.TIME = bar.time;
        row.OPEN = bar.open;
        row.HIGH = bar.high;
        row.LOW = bar.low;
        row.CLOSE = bar.close;
        row.VOLUME = bar.volume;
        AddGraphBarRow(graph, row);
    }
    graph->m_bMetaStockLoaded = 1;
    return true;
}

int CChartPage::LoadMetaStockGraphs()
{
    int loaded = 0;
    for (const auto& graph : m_graphs)
        if (graph->m_bActive && !graph->m_msSource.m_strFolder.isEmpty() && LoadMetaStockBars(graph.get()))
            ++loaded;
    return loaded;
}
