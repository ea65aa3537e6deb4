/*
 * Keeps one graph's data, colours and value range in step while it is bound to a security, copied,
 * emptied or given indicators. Binding replaces the key under the history lock, forgets the bars,
 * reads the security's price format from the slot and ends by remaking the colours. Brushes and
 * pens are derived from the colour settings, so a change of colour, contrast, selection or dimming
 * shows only after UpdateColors has run. The value range is cached in a scale record, which graphs
 * of one group on a page share.
 */
#include "charts/Graph.h"

#include "app/AppSettings.h"
#include "charts/ChartColors.h"
#include "charts/ChartPage.h"
#include "charts/GraphIndicator.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tables/rows/Security.h"

#include <algorithm>
#include <climits>
#include <cmath>

CGraph::CGraph()
{
    // A graph starts selected, so that dimming shows only once the user
    // has deselected graphs.
    m_bSelected = 1;
    // A default QPen draws a solid black line, so until UpdateColors runs the pens are set to draw
    // nothing.
    m_pens.fill(QPen(Qt::NoPen));
    m_plainPens.fill(QPen(Qt::NoPen));
}

CGraph::CGraph(int id) : CGraph()
{
    m_nId = id;
}

CGraph::~CGraph()
{
    // Each indicator made by AddIndicatorCopy is given a pointer to this graph, so they go while
    // the graph is still whole.
    DeleteAllIndicators();
    // A running loader reads the settings and fills the candles: it is gone
    // before any member it touches is released.
    StopHistoryLoader();
}

QString CGraph::GetText() const
{
    QString text = m_strCaption.trimmed();
    if (text.isEmpty())
        text = m_strName.trimmed();
    return text.isEmpty() ? m_strKey : text;
}

// The drawing objects are not remade here, so copied colours, contrast and saturation show only
// after the next UpdateColors.
CGraph& CGraph::CopyFrom(const CGraph& source)
{
    m_pPage = source.m_pPage;
    SetVisible(source.IsVisible() ? 1 : 0);
    m_bShowLastValue = source.m_bShowLastValue;
    m_nLastValueField = source.m_nLastValueField;
    m_dYMin = source.m_dYMin;
    m_dYMax = source.m_dYMax;
    m_bAutoMinMax = source.m_bAutoMinMax;
    m_nAutoMinMaxPeriods = source.m_nAutoMinMaxPeriods;
    m_bIsIndicator = source.m_bIsIndicator;
    m_nGraphType = source.m_nGraphType;
    m_crUp = source.m_crUp;
    m_crDown = source.m_crDown;
    m_crFlat = source.m_crFlat;
    m_crEmpty = source.m_crEmpty;
    m_nPenWidth = source.m_nPenWidth;
    m_dOpacity = source.m_dOpacity;
    m_nContrast = source.m_nContrast;
    m_nSaturation = source.m_nSaturation;
    m_nDecimals = source.m_nDecimals;
    m_dPriceStep = source.m_dPriceStep;
    m_msSource = source.m_msSource;
    m_strHistoryServer = source.m_strHistoryServer;
    m_strHistoryMarket = source.m_strHistoryMarket;
    m_nHistoryDepth = source.m_nHistoryDepth;
    m_bSkipEmptySessions = source.m_bSkipEmptySessions;
    m_dHistoryPriceScaling = source.m_dHistoryPriceScaling;
    m_dHistoryVolumeScaling = source.m_dHistoryVolumeScaling;
    m_dTopShift = source.m_dTopShift;
    m_dTrackedMid = source.m_dTrackedMid;
    m_bRecentre = source.m_bRecentre;
    // The item's part: id, slot, key, texts, group and every flag (the
    // focused one too).
    CGItem::CopyFrom(source);
    return *this;
}

void CGraph::ResetDataForSecurity(const QString& key, int interval, int periodIndex)
{
    {
        // A history loader of this graph compares the key under this lock
        // (CGraph::LoadHistoryDays), also when the page resets the graph
        // with its own key while the loader runs.
        std::lock_guard guard(HistoryLock());
        m_strKey = key;
    }
    m_nInterval = interval;
    m_nPeriodIndex = periodIndex;
    ForgetBars();
    // Without the slot or the security, the decimals, price step and name keep their earlier
    // values.
    if (const CRequestSocket* slot = GetSlot(m_nSlot)) {
        if (const CLSecurity* row = slot->FindSecurityByKey(key, false)) {
            m_nDecimals = row->DECIMALS;
            // MINSTEP counts units of the last decimal: a MINSTEP of 5 with 2 decimals gives a
            // price step of 0.05.
            m_dPriceStep = double(row->MINSTEP) / std::pow(10.0, row->DECIMALS);
            m_strName = row->GetDisplayNameSpaced().trimmed();
        }
    }
    m_dTrackedMid = 0.0;
    m_bRecentre = 1;
    UpdateColors();
}

void CGraph::ForgetBars()
{
    m_nFirstBarTime = 0;
    m_bars.clear();
    m_trades.clear();
    m_orders.clear();
    // The index holds positions in m_orders, so the two must be emptied together.
    m_orderIndex.clear();
    m_nOrderStamp = 0;
    // For a graph with a group on a page this record is shared, so the running extremes of the
    // whole group start again.
    GetScaleRange()->ResetRunning();
    m_bMetaStockLoaded = 0;
    m_bHistoryInBars = 0;
}

void CGraph::ResetData()
{
    ForgetBars();
    // The candles are kept, and clearing this flag marks them as not yet turned into bars.
    m_bHistoryApplied = 0;
    UpdateColors();
}

// The candles belong to the loader while one is recorded, so this is for a graph whose loader has
// stopped.
void CGraph::ClearHistory()
{
    m_candles.clear();
    m_nDaysLoaded = 0;
    m_nLoadedDepth = 0;
    m_bHistoryApplied = 0;
}

void CGraph::ClearPriceBuffers()
{
    m_nMaxBookQuantity = 0;
    m_values.clear();
    m_times.clear();
}

int CGraph::NextIndicatorId() const
{
    int largest = 0;
    for (const auto& indicator : m_indicators)
        largest = std::max(largest, int(indicator->m_nId));
    return largest + 1;
}

CGraphIndicator* CGraph::AddIndicatorCopy(const CGraphIndicator& source, const QString& caption)
{
    const int id = NextIndicatorId();
    auto indicator = std::make_unique<CGraphIndicator>(this, id);
    indicator->m_nKind = source.m_nKind;
    indicator->m_params = source.m_params;
    indicator->m_pref = source.m_pref;
    indicator->CopyFrom(source);
    // CopyFrom brought the source's id and caption along, so both are set again after it. A copy
    // of indicator 2 in a list with ids 1 to 3 ends up with id 4.
    indicator->m_nId = id;
    indicator->m_strCaption = caption;
    m_indicators.push_back(std::move(indicator));
    return m_indicators.back().get();
}

void CGraph::DeleteSelectedIndicators()
{
    // Going from the end keeps the positions still to be tested valid. The current index is not
    // adjusted here; GetCurrentIndicator corrects it when it falls outside the list.
    for (size_t i = m_indicators.size(); i-- > 0;)
        if (m_indicators[i]->m_bSelected)
            m_indicators.erase(m_indicators.begin() + std::ptrdiff_t(i));
}

void CGraph::DeleteAllIndicators()
{
    while (!m_indicators.empty())
        m_indicators.pop_back();
}

CGraphIndicator* CGraph::GetIndicator(int index) const
{
    return index >= 0 && size_t(index) < m_indicators.size() ? m_indicators[size_t(index)].get() : nullptr;
}

CGraphIndicator* CGraph::GetCurrentIndicator()
{
    if (m_indicators.empty())
        return nullptr;
    // The correction is stored: index 2 in a list cut down to two indicators becomes 0 and stays 0
    // when the list grows again.
    if (!GetIndicator(m_nCurrentIndicator))
        m_nCurrentIndicator = 0;
    return m_indicators[size_t(m_nCurrentIndicator)].get();
}

bool CGraph::IsDimmed() const
{
    return m_nDimmingMode == 2 && !m_bSelected && (m_nNonSelectedContrast < 100 || m_nNonSelectedSaturation < 100);
}

void CGraph::ResolveDimming(int& contrast, int& saturation) const
{
    const bool dimmed = IsDimmed();
    // The two percentages multiply, with the fraction dropped: a contrast of 50 with a
    // non-selected contrast of 25 gives 12.
    contrast = dimmed ? m_nContrast * m_nNonSelectedContrast / 100 : m_nContrast;
    saturation = dimmed ? m_nSaturation * m_nNonSelectedSaturation / 100 : m_nSaturation;
}

void CGraph::UpdateColors()
{
    m_brushes.fill(QBrush());
    // The loop stops before the seventh pen, which other code sets.
    for (int i = 0; i < 6; ++i)
        m_pens[size_t(i)] = QPen(Qt::NoPen);
    // An automatic up colour is the text colour of the background, so the
    // graph reads on a dark page as well as on a light one (black there).
    const COLORREF up = m_crUp == kAutomaticColour ? ChartContrastColor(nullptr, m_crBackground) : m_crUp;
    auto orUp = [up](COLORREF c) { return c == kAutomaticColour ? up : c; };
    // The order is up, down, flat, empty, and the brushes and pens below rely on these positions.
    m_crEffective = {up, orUp(m_crDown), orUp(m_crFlat), orUp(m_crEmpty)};
    int contrast = 0, saturation = 0;
    ResolveDimming(contrast, saturation);
    // Fading comes after the automatic colours are resolved, so a down colour taken from the up
    // colour fades exactly as that one does.
    for (COLORREF& colour : m_crEffective)
        colour = ChartBlendColor(m_crBackground, colour, contrast, saturation);
    for (size_t i = 0; i < m_brushes.size(); ++i)
        m_brushes[i] = ChartBrush(m_crEffective[i]);
    m_pens[0] = ChartPen(m_crEffective[0], m_nPenWidth);
    // The second pen has the up colour at a fixed width of 3, whatever the pen width setting.
    m_pens[1] = ChartPen(m_crEffective[0], 3);
    m_pens[2] = ChartPen(m_crEffective[1], m_nPenWidth);
    m_pens[3] = ChartPen(m_crEffective[2], m_nPenWidth);
    m_pens[4] = ChartPen(m_crEffective[2], m_nPenWidth, Qt::DashLine);
    m_pens[5] = ChartPen(m_crEffective[3], m_nPenWidth);
}

CGraphScale* CGraph::GetScaleRange()
{
    return FindScaleRecord(m_strGroup);
}

CGraphScale* CGraph::FindScaleRecord(const QString& name)
{
    if (!m_pPage || name.isEmpty())
        return &m_scale;
    // The lookup adds an empty entry for a new name, which is filled at once, so the result is
    // never null. The record is held by pointer and keeps its address when other names are added.
    std::unique_ptr<CGraphScale>& record = m_pPage->m_scales[name];
    if (!record)
        record = std::make_unique<CGraphScale>(name);
    return record.get();
}

void CGraph::GetVisibleRange(const CChartPage* page, double& minimum, double& maximum)
{
    if (!m_bAutoMinMax || !page)
        return;
    const int64_t pageBars = int64_t(page->m_bars.size());
    // INT_MAX as tail size means the whole page, so it is replaced by the page's bar count.
    const int64_t tail = page->m_nTailSize == INT_MAX ? pageBars : page->m_nTailSize;
    const int64_t head = page->m_nHeadSize;
    // This is how many of the latest bars in the window to use: 0 takes the tail size, -1 the
    // graph's own bar count, and 50 at most 50 bars.
    int64_t wanted = m_nAutoMinMaxPeriods == 0 ? tail
                     : m_nAutoMinMaxPeriods == -1 ? int64_t(m_bars.size())
                                                  : m_nAutoMinMaxPeriods;
    CGraphScale* record = GetScaleRange();
    const int32_t keyPeriods = int32_t(wanted), keyBars = int32_t(m_bars.size()), keyHead = page->m_nHeadSize,
                  keyTail = int32_t(tail);
    // The keys are counts, not prices: when a price changes inside an existing bar, only a cleared
    // m_bCacheValid makes the range be computed again.
    if (record->m_bCacheValid && record->m_nCachedPeriods == keyPeriods && record->m_nCachedBarCount == keyBars
        && record->m_nCachedHeadSize == keyHead && record->m_nCachedTailSize == keyTail) {
        minimum = record->m_dCachedMin;
        maximum = record->m_dCachedMax;
        return;
    }
    record->m_nCachedPeriods = keyPeriods;
    record->m_nCachedBarCount = keyBars;
    record->m_nCachedHeadSize = keyHead;
    record->m_nCachedTailSize = keyTail;

    bool found = false;
    double low = 0, high = 0;
    // The scan runs from the newest bar back, so that the limit keeps the latest bars.
    for (size_t i = m_bars.size(); i-- > 0;) {
        const CBar& bar = m_bars[i];
        // A negative reference means the bar has no place on the page; it is skipped without using
        // up the limit.
        if (bar.m_nPageBar < 0)
            continue;
        // The last page bar has distance 1. With 100 page bars, a head of 10 and a tail of 20,
        // distances 10 to 30 pass, which are page bars 70 to 90.
        const int64_t distance = pageBars - bar.m_nPageBar;
        if (distance < head || distance > head + tail)
            continue;
        // A line graph is scaled by its closes alone, so highs and lows it does not draw cannot
        // stretch the range.
        const double barLow = m_nGraphType == 2 ? bar.m_dClose : bar.m_dLow;
        const double barHigh = m_nGraphType == 2 ? bar.m_dClose : bar.m_dHigh;
        if (!found) {
            low = barLow;
            high = barHigh;
            found = true;
        } else {
            low = std::min(low, barLow);
            high = std::max(high, barHigh);
        }
        // Only bars inside the window reach this count; with a limit of 5, the example above ends
        // after page bars 90 to 86 if the graph has a bar at each.
        if (--wanted == 0)
            break;
    }
    if (!found)
        return;
    minimum = record->m_dCachedMin = low;
    maximum = record->m_dCachedMax = high;
    record->m_bCacheValid = 1;
}
