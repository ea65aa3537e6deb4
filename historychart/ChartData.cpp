// The price series of the view: trades of the slot's ALL_TRADES replica as
// points and time bars, or the bars of a MetaStock data file, and the change
// of period of either.
#include "historychart/ChartView.h"

#include "app/VormlinkApp.h"
#include "core/LogTrace.h"
#include "core/TextHelpers.h"
#include "historychart/HistoryBars.h"
#include "historychart/HistoryChartFrame.h"
#include "metastock/MsDatabase.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tablemodel/ShownClock.h"
#include "tables/rows/Trade.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include <ctime>

namespace {

// The wait cursor while a long load or regrouping runs.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The decimals a MetaStock file's prices are written with (the file does
// not say): the fewest, up to four, that every open, high, low and close
// needs. A float holds about seven digits, so what lies below that is its
// rounding, not a decimal.
int PriceDecimalsOf(const std::vector<BAR>& bars)
{
    constexpr int kMost = 4;
    int decimals = 0;
    for (const BAR& bar : bars)
        for (const float price : {bar.open, bar.high, bar.low, bar.close}) {
            while (decimals < kMost) {
                const double scaled = double(price) * std::pow(10.0, decimals);
                if (std::abs(scaled - std::round(scaled)) <= std::max(std::abs(scaled) * 4e-7, 1e-9))
                    break;
                ++decimals;
            }
        }
    return decimals;
}

// The trades a chart of today's date keeps: [from, to) in seconds since 1970.
struct DayWindow {
    bool active = false;
    int64_t from = 0;
    int64_t to = 0;
};

int64_t FloorTo(int64_t value, int64_t unit)
{
    const int64_t r = value % unit;
    return value - (r < 0 ? r + unit : r);
}

// Today is the exchange's trading day: the day of its own clock, on which
// its trade times read as they are (whatever this machine's clock, zone or
// time of day), and the chart's start time is the time of day the user set,
// on that clock too. (Taking the start time as this machine's time of day
// and moving it to the exchange's clock put it hours into the exchange's
// evening when the two clocks are far apart, and no trade of the day was
// left.)
DayWindow TodayWindow(const CRequestSocket& s, bool currentDateOnly)
{
    DayWindow w;
    if (!currentDateOnly)
        return w;
    w.active = true;
    const int64_t clockDifference = s.TimeSettings().clockDifference;
    const int64_t serverNow = QDateTime::currentSecsSinceEpoch() + clockDifference;
    // The exchange's own reading of its times: the local time of the value.
    const int64_t shift = ShownClockShift(TableTimeSettings{clockDifference, 1, 0}, QDateTime::currentSecsSinceEpoch());
    const int64_t day = FloorTo(serverNow - shift, 86400);
    int64_t startOfDay = 0;
    if (s.m_nChartDataStartTime != 0) {
        const std::time_t t = std::time_t(s.m_nChartDataStartTime);
        std::tm start{};
        if (localtime_r(&t, &start))
            startOfDay = start.tm_hour * 3600 + start.tm_min * 60 + start.tm_sec;
    }
    w.from = shift + day + startOfDay;
    w.to = shift + day + 86400;
    return w;
}

// Bar `i` of a MetaStock row, opening at `open`.
BAR BarOfRow(const UNIDATA& row, int32_t i, float open)
{
    BAR bar;
    bar.start = i;
    bar.end = i + 1;
    bar.dateStatus = MsRowOleDate(row.date, row.time, bar.date) ? 0 : 1;
    bar.open = open;
    bar.high = row.high;
    bar.low = row.low;
    bar.close = row.close;
    bar.weightSum = row.volume;
    return bar;
}

} // namespace

// --- Trades ------------------------------------------------------------------------------------------------------

void CChartView::ResetChart(bool readTrades)
{
    CRequestSocket* s = Slot();
    m_plot.m_nSlot = m_nSlotIndex;
    m_plot.m_pSlot = s;

    const CLSecurity* security = m_pBoundSecurity;
    if (!security && !m_nMetaStockMode)
        security = LookUpSecurity(m_strBoardFilter, m_strSecurityCode);
    if (security) {
        m_nDecimals = security->DECIMALS;
        m_nReferencePrice = security->PREVPRICE;
    }
    const float reference = float(m_nReferencePrice / DecimalScale(m_nDecimals));

    CPlotPane& pane = m_plot.m_panes[0];
    m_nPricePaneHeight = pane.m_nHeightWeight;
    m_plot.ClearData();

    if (readTrades)
        BindTradesTable(m_pTradesTable);

    m_plot.m_bAutoScrollX = m_nAutoScrollX != 0;
    SetScaleX(m_nScaleX, false);
    m_plot.m_bLeftAxis = m_nLeftAxis != 0;
    m_plot.m_bRightAxis = m_nRightAxis != 0;
    m_plot.SetRightBarrier(m_nRightBarrier);

    pane.m_bInUse = true;
    if (!m_paneList.contains(0))
        m_paneList.prepend(0);
    pane.m_nDecimals = m_nDecimals;
    pane.m_nPrecision = -m_nDecimals;
    // The price axis is written as the tables write the security's prices.
    pane.m_nAxisDecimals = (security && !m_nMetaStockMode) ? m_nDecimals : -1;
    pane.m_nHeightWeight = m_nPricePaneHeight;
    pane.m_strTitle = (security || m_nMetaStockMode) ? PriceCaption() : QStringLiteral("Not Selected");
    pane.m_fBase = reference;

    CPlotSeries& price = m_plot.m_series[0];
    price.m_bInUse = true;
    price.m_nPane = 0;
    price.SetTimeframe(m_nCompression);
    price.m_fReference = reference;

    if (m_pBoundSecurity)
        pane.m_strTitle = m_nTotalQuantity == 0 ? EmptyPriceTitle() : PriceCaption();
    PlaceTimeAxis();
    m_plot.update();
}

void CChartView::BindTradesTable(CTableBase* replica)
{
    m_nLastTradeNo = 0;
    m_nLastTradeRow = -1;
    m_pLastTradeRow = nullptr;
    m_nLastTradeRowNo = 0;
    m_nTotalQuantity = 0;
    m_nTradesOfOtherDates = 0;
    m_pTradesTable = replica;
    if (!replica)
        return;
    ReadNewTrades();
    const CPlotSeries& price = m_plot.m_series[0];
    if (price.HasPoints()) {
        int32_t start = 0, end = 0;
        m_plot.GetTimeRange(start, end);
        const int64_t last = int64_t(price.m_points[price.m_nEnd - 1].time) + m_plot.GetRightBarrier();
        const int64_t span = int64_t(end) - start;
        m_plot.SetTimeRange(int32_t(std::clamp<int64_t>(last - span, INT32_MIN, INT32_MAX)),
                            int32_t(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX)), true);
    }
}

void CChartView::AppendTrades(CTableBase* replica)
{
    m_pTradesTable = replica;
    if (replica)
        ReadNewTrades();
}

qsizetype CChartView::NextTradeRow() const
{
    if (!m_pTradesTable || !m_pLastTradeRow || m_nLastTradeRow < 0)
        return 0;
    const auto same = [this](qsizetype at) {
        const CItem* row = m_pTradesTable->GetAt(at);
        return row == m_pLastTradeRow && static_cast<const CLBaseTrade*>(row)->TRADENO == m_nLastTradeRowNo;
    };
    // Rows leave a replica only at its head: the last row examined can only
    // have moved towards it.
    for (qsizetype at = std::min(m_nLastTradeRow, m_pTradesTable->GetCount() - 1); at >= 0; --at)
        if (same(at))
            return at + 1;
    // The row itself is gone: the trade numbers keep every trade taken once.
    return 0;
}

void CChartView::ReadNewTrades()
{
    CRequestSocket* s = Slot();
    const CLSecurity* security = m_pBoundSecurity;
    if (!m_pTradesTable || !security || !s)
        return;
    const double f = DecimalScale(security->DECIMALS);
    // The bars begin at the whole minutes of the clock the trades are shown
    // in; should that clock have moved, the bars are made anew.
    const int64_t shift = ShownClockShift(s->TimeSettings(), QDateTime::currentSecsSinceEpoch());
    CPlotSeries& bars = m_plot.m_series[0];
    if (bars.m_nBarPhase != shift) {
        m_plot.SetBarPhase(shift);
        bars.RebuildBars(false);
    }
    const DayWindow today = TodayWindow(*s, true);
    const bool todayOnly = s->m_bCurrentDateOnly || m_bShowCurrentDateOnly;
    const QString board = security->SECBOARD;
    const QString code = security->SECCODE;
    CPlotSeries& price = m_plot.m_series[0];
    int64_t unplaced = 0;

    const qsizetype count = m_pTradesTable->GetCount();
    for (qsizetype i = NextTradeRow(); i < count; ++i) {
        auto* row = static_cast<CLBaseTrade*>(m_pTradesTable->GetAt(i));
        m_nLastTradeRow = i;
        m_pLastTradeRow = row;
        m_nLastTradeRowNo = row->TRADENO;
        const uint8_t kind = row->TRADETYPE;
        if ((kind != 'T' && kind != 't' && kind != 0) || row->TRADENO <= m_nLastTradeNo)
            continue;
        if (CompareTrimmed(row->SECBOARD, board) != 0 || CompareTrimmed(row->SECCODE, code) != 0)
            continue;
        if (row->TRADETIME < today.from || row->TRADETIME >= today.to) {
            ++m_nTradesOfOtherDates;
            if (todayOnly)
                continue;
        }
        _VALUE point;
        if (!PlotTimeOfTrade(row->TRADETIME, point.time)) {
            ++unplaced;
            continue;
        }
        m_nTotalQuantity += row->QUANTITY;
        point.flags = uint8_t(m_pTradesTable->MarkOwnTrade(row) & 3);
        point.value = float(row->PRICE / f);
        point.weight = float(row->QUANTITY);
        point.tradeNo = row->TRADENO;
        m_plot.AppendValue(0, point);
        price.AddToBars(point);
        m_nLastTradeNo = row->TRADENO;
    }
    if (unplaced > 0)
        LogTrace(QStringLiteral("%1: %2 trades of %3 have times the chart cannot show; left out.")
                     .arg(m_nSlotIndex).arg(unplaced).arg(code.trimmed()));

    RecalcAllPanes();
    FitTimeRange();
    UpdateScrollBar();
    SetPriceTitle(m_nTotalQuantity == 0 ? EmptyPriceTitle() : PriceCaption());
    m_plot.update();
}

// --- Periods ------------------------------------------------------------------------------------------------------

int CChartView::PeriodIndexOf(char letter, int seconds)
{
    return PeriodIndexOfPeriod(letter, seconds);
}

void CChartView::SetCompression(int index)
{
    const WaitCursor wait;
    m_nCompression = index;
    if (!m_nMetaStockMode) {
        if (m_plot.GetCompression() == 'X') {
            m_plot.SetTimeframe(index);
            m_plot.RebuildSeriesBars(0, false);
        } else {
            m_plot.SetTimeframe(index);
            m_plot.SetCompression('X', 0);
            ResetChart();
        }
    } else {
        m_plot.SetTimeframe(-2);
        const int64_t before = std::max(m_plot.m_nBarSpacing, 1);
        AggregateBars();
        // The empty space after the last bar keeps its share of the bars: it
        // is counted in bars, which now stand for more or fewer records.
        // (Rescaling it with the zoom's span instead grew it fourfold over a
        // range fitted to the data when daily bars became weekly.)
        const int64_t after = std::max(m_plot.m_nBarSpacing, 1);
        m_nRightBarrier = int32_t(std::clamp<int64_t>(m_nRightBarrier * before / after, 0, INT32_MAX));
        SetScaleX(m_nScaleX, false);
    }
    FitTimeRange();
    RecalcAllPanes();
    m_plot.update();
    UpdateCaption();
}

// --- MetaStock ----------------------------------------------------------------------------------------------------

bool CChartView::LoadSecurityData(const QString& folder, const master_record& record)
{
    const WaitCursor wait;
    const bool ok = ReadMetaStockFile(folder, record);
    if (!ok)
        return false;
    CPlotSeries& price = m_plot.m_series[0];
    m_sourceBars.assign(price.m_bars.Data(), price.m_bars.Data() + price.m_nBarCount);
    // The price boxes and the scale write prices as the file has them.
    CPlotPane& pane = m_plot.m_panes[0];
    const int decimals = PriceDecimalsOf(m_sourceBars);
    pane.m_nDecimals = decimals;
    pane.m_nPrecision = -decimals;
    pane.m_nAxisDecimals = decimals;
    if (!m_sourceBars.empty())
        price.m_fReference = m_sourceBars.front().open;
    m_nCompression = PeriodIndexOf(m_plot.GetCompression(), m_plot.m_nCompressionParam);
    return true;
}

bool CChartView::ReadMetaStockFile(const QString& folder, const master_record& record)
{
    QFile file(MsDataFilePath(folder, record));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int length = MsRowLength(record.fieldMask);
    const QByteArray header = file.read(length);
    if (length == 0 || header.size() < length || qFromLittleEndian<uint16_t>(header.constData() + 2) == 0)
        return false;

    m_plot.SetCompression(record.interval, int32_t(record.timeBase) * 60);
    CPlotSeries& price = m_plot.m_series[0];
    price.Clear();
    price.m_nBarInterval = 1;

    int32_t i = 0;
    file.seek(0);
    const MsReadResult result = ReadMsDataRows(file, record.fieldMask, [&](const UNIDATA& row) {
        price.AddValue(i, row.close, row.volume);
        price.MergeBar(BarOfRow(row, i, row.open));
        ++i;
        return true;
    });
    return result == MsReadResult::Complete;
}

void CChartView::AggregateBars()
{
    const HistoryPeriod target = PeriodOfIndex(m_nCompression, m_plot.GetCompression() == 'I');
    m_plot.SetCompression(target.letter, target.seconds);
    const HistoryPeriod source{m_sourceRecord.interval, int(m_sourceRecord.timeBase) * 60};

    CPlotSeries& price = m_plot.m_series[0];
    const bool same = target.letter == source.letter && (target.letter != 'I' || target.seconds == source.seconds);
    const std::vector<BAR> bars = same ? m_sourceBars : AggregateSourceBars(m_sourceBars, target);
    price.Clear();
    for (const BAR& bar : bars) {
        price.MergeBar(bar);
        price.AddValue(bar.start, bar.close, bar.weightSum);
    }
    const int32_t spacing = bars.empty() ? 1 : int32_t(m_sourceBars.size() / bars.size());
    m_plot.SetBarInterval(same ? 1 : std::max(spacing, 1));
    AnchorChartObjects();
}

void CChartView::RebuildFromDatabaseRows(const CMsDatabase& database, int start)
{
    CPlotSeries& price = m_plot.m_series[0];
    // The start comes with a message: it never reaches past the rows there are.
    start = std::clamp(start, 0, std::min(price.m_nEnd, price.m_nBarCount));
    price.m_nEnd = start;
    price.m_nBarCount = start;
    price.m_nBarInterval = 1;
    price.m_cCompression = database.m_cInterval;

    const int layout = GetMsRecordLayout(database);
    if (layout < 3 || layout > 9)
        return;
    for (int i = start; i < int(database.m_rows.size()); ++i) {
        const UNIDATA& row = database.m_rows[size_t(i)];
        float open = row.open;
        if (layout == 3)
            open = row.close;
        else if (layout == 4 || layout == 5)
            open = i > 0 ? database.m_rows[size_t(i) - 1].close : row.close;
        BAR bar = BarOfRow(row, i, open);
        if (layout == 3)
            bar.high = bar.low = row.close;
        price.AddValue(i, row.close, row.volume);
        price.MergeBar(bar);
    }
}

void CChartView::OnMsSecurityChanged(int start, const CMsDatabase* database)
{
    if (!m_nMetaStockMode || !database)
        return;
    const QString ours = QDir::cleanPath(m_strMetaStockFolder);
    const QString theirs = QDir::cleanPath(database->m_strFolder);
    if (ours.compare(theirs, Qt::CaseInsensitive) != 0)
        return;
    if (database->m_strSymbol.left(14).trimmed() != m_sourceRecord.SymbolText().left(14).trimmed())
        return;
    if (database->m_cInterval != m_sourceRecord.interval || database->m_nTimeBase != m_sourceRecord.timeBase)
        return;
    RebuildFromDatabaseRows(*database, start);
    RecalcAllPanes();
    m_plot.update();
}

void CChartView::OnEditData()
{
    if (!m_nMetaStockMode)
        return;
    CNewMsSecurityDlg dialog(m_nSlotIndex, this);
    dialog.SetExistingSecurity(m_strMetaStockFolder, m_sourceRecord);
    dialog.DoModal();
}
