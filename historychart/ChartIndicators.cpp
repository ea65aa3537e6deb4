// The indicators of the history chart view: adding them to panes, making
// and removing panes, recomputing their lines from the price bars.
#include "historychart/ChartView.h"

#include "historychart/HistoryIndicatorTables.h"

#include <algorithm>
#include <climits>

namespace {

QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The two-line oscillators whose second line is emptied of its symbols
// before it is written.
bool HasSignalLine(int id)
{
    return id == IND_MACD || id == IND_STOCH || id == IND_SMI || id == IND_AROON;
}

// Copies the first row of the table with that id.
template <class Row>
bool FindRow(const Row (&table)[kHistoryIndicatorRows], int id, Row& out)
{
    // On a miss out keeps its contents. AddIndicator depends on this when it lays the parameter
    // table over the defaults.
    for (const Row& row : table) {
        if (row.IndID == id) {
            out = row;
            return true;
        }
    }
    return false;
}

} // namespace

// --- The tables -------------------------------------------------------------------------------------------

bool CChartView::FindIndicatorPref(int id, INDPREF& pref)
{
    return FindRow(HistoryIndicatorPrefs, id, pref);
}

bool CChartView::FindIndicatorParams(int id, INDPARAMS& params)
{
    return FindRow(HistoryIndicatorParams, id, params);
}

float CChartView::GetPriceField(const BAR& bar, int field)
{
    return CIndicatorCalc::GetPriceField(bar, field);
}

// Gives access to the indicator's own parameters: a change shows in the lines after the next
// RecalcIndicator, and the reference ends with the indicator.
INDPARAMS& CChartView::IndicatorParams(CPlotIndicator* indicator)
{
    // Every indicator in the view's panes was made by AddIndicator.
    return static_cast<CHistoryIndicator*>(indicator)->m_params;
}

// Frees the lines and levels before the object, which is deleted as the type AddIndicator created.
// It does not touch the pane's list, m_lastAdded or m_currentIndicator; whoever calls it must have
// removed the pointer from them first.
void CChartView::DestroyIndicator(CPlotIndicator* indicator)
{
    if (!indicator)
        return;
    indicator->ReleaseLines();
    indicator->ReleaseLevels();
    delete static_cast<CHistoryIndicator*>(indicator);
}

// Null also after any indicator of the pane was removed, because RemoveIndicator clears the entry
// whichever one goes.
CPlotIndicator* CChartView::LastAddedIndicator(int pane) const
{
    return pane >= 0 && pane < CPlot::kPanes ? m_lastAdded[pane] : nullptr;
}

// --- Panes ---------------------------------------------------------------------------------------------------

CPlotPane* CChartView::CreatePane()
{
    // Takes the lowest unused pane and returns null when all are taken. On success the new pane
    // becomes the current one.
    CPlotPane* free = nullptr;
    for (CPlotPane& pane : m_plot.m_panes) {
        if (!pane.m_bInUse) {
            free = &pane;
            break;
        }
    }
    if (!free || !UsePane(free->m_nIndex))
        return nullptr;
    free->m_strTitle.clear();
    m_nCurrentPane = free->m_nIndex;
    SelectPane(free->m_nIndex, true);
    return free;
}

CPlotPane* CChartView::UsePane(int n)
{
    CPlotPane* target = m_plot.GetPane(n);
    if (!target)
        return nullptr;
    // A pane already in use is returned as it is, without a second entry in m_paneList.
    if (target->m_bInUse)
        return target;
    int64_t count = 0, sum = 0;
    for (const CPlotPane& pane : m_plot.m_panes) {
        if (pane.m_bInUse) {
            ++count;
            sum += pane.m_nHeightWeight;
        }
    }
    target->m_bInUse = true;
    // The new pane's weight is the sum of the others divided by their number plus one: weights of
    // 100 and 50 give 150 / 3 = 50. If the sum is 0, the pane keeps the weight it has.
    if (sum > 0)
        target->m_nHeightWeight = int32_t(sum / (count + 1));
    m_paneList.append(n);
    PlaceTimeAxis();
    return target;
}

void CChartView::ApplyIndicatorPaneSettings(int pane)
{
    // Does nothing once m_lastAdded has been cleared, so after a removal the pane keeps the
    // settings it had.
    if (pane < 1 || pane >= CPlot::kPanes || !m_lastAdded[pane])
        return;
    ApplyPaneSettingsOf(pane, m_lastAddedId[pane]);
}

void CChartView::ApplyPaneSettingsOf(int pane, int id)
{
    // The price pane keeps the scaling of the prices.
    if (pane < 1 || pane >= CPlot::kPanes)
        return;
    INDPREF pref;
    if (!FindIndicatorPref(id, pref))
        return;
    CPlotPane& p = m_plot.m_panes[pane];
    p.m_nDecimals = pref.Decimals;
    p.m_nPrecision = pref.RoundPower;
    // A table entry of -1 follows the pane's own m_bAutoScaleY; 0 switches the automatic limit off
    // and other values switch it on. The fixed limits are stored in either case.
    p.m_bAutoMin = pref.AutoMin == -1 ? p.m_bAutoScaleY : pref.AutoMin != 0;
    p.m_bAutoMax = pref.AutoMax == -1 ? p.m_bAutoScaleY : pref.AutoMax != 0;
    p.m_fFixedMin = pref.FixedMin;
    p.m_fFixedMax = pref.FixedMax;
    p.m_strTitle = Text(pref.Abbreviation);
}

void CChartView::ApplyAllPaneSettings()
{
    for (const CPlotPane& pane : m_plot.m_panes)
        if (pane.m_bInUse)
            ApplyIndicatorPaneSettings(pane.m_nIndex);
}

// Pane 0 is never removed; the call returns without effect.
void CChartView::RemovePane(int pane)
{
    if (pane < 1 || pane >= CPlot::kPanes)
        return;
    CPlotPane& p = m_plot.m_panes[pane];
    while (!p.m_indicators.isEmpty()) {
        const qsizetype before = p.m_indicators.size();
        // False keeps RemoveIndicator from calling back into this method while the loop is still
        // running.
        RemoveIndicator(p.m_indicators.front(), false);
        // RemoveIndicator works on the pane named by the indicator's m_nPane. If that is not this
        // pane, the list does not shrink, and without this check the loop would never end.
        if (p.m_indicators.size() == before)
            break;
    }
    if (m_paneList.removeAll(pane) > 0) {
        p.m_bInUse = false;
        p.Reset();
        if (m_nCurrentPane == pane)
            m_nCurrentPane = -1;
        PlaceTimeAxis();
    }
}

// --- Indicators --------------------------------------------------------------------------------------------

CPlotIndicator* CChartView::AddIndicator(int pane, int id, bool newPane)
{
    INDPREF pref;
    // Looked up before a pane is chosen, so an unknown id does not open an empty pane.
    if (!FindIndicatorPref(id, pref))
        return nullptr;
    CPlotPane* target = nullptr;
    // A pane of -1, an empty pane list or newPane opens a new pane, and the number given is then
    // ignored.
    if (pane == -1 || m_paneList.isEmpty() || newPane)
        target = CreatePane();
    else if (pane <= 15)
        target = m_plot.GetPane(pane);
    if (!target)
        return nullptr;

    auto* indicator = new CHistoryIndicator(&m_plot);
    indicator->m_nIndicatorId = id;
    indicator->m_strFullName = Text(pref.FullName);
    indicator->m_strShortName = Text(pref.Abbreviation);
    indicator->m_nPane = target->m_nIndex;
    m_nCurrentPane = target->m_nIndex;
    // Every indicator made here reads series 0.
    indicator->m_pSource = &m_plot.m_series[0];

    for (int k = 0; k < pref.LineCount; ++k) {
        CPlotSeries* line = indicator->AddLine(RGB(255, 0, 0), 0, 1);
        // The indicator is in no list yet, so destroying it with the lines made so far is all the
        // cleanup it needs.
        if (!line) {
            DestroyIndicator(indicator);
            return nullptr;
        }
        line->m_strName = indicator->m_strShortName;
        // Without a line table the lines keep the red colour and the style passed to AddLine.
        if (pref.Lines) {
            const INDLINE& def = pref.Lines[k];
            if (def.Name && *def.Name)
                line->m_strName += QLatin1Char(' ') + QString::fromLatin1(def.Name);
            line->m_crLine = def.LineColor;
            line->m_crUp = def.LineColorUp;
            line->m_crDown = def.LineColorDown;
            line->m_crEmpty = def.LineColorEmpty;
            line->m_nPenStyle = def.LineStyle;
            line->m_nPenWidth = def.LineWidth;
            line->m_nBarStyle = def.BarStyle;
        }
    }

    // The defaults come first; a row for this id in the parameter table then replaces them as a
    // whole, and without such a row they stand.
    if (pref.Defaults)
        indicator->m_params = *pref.Defaults;
    FindIndicatorParams(id, indicator->m_params);

    for (int k = 0; k < pref.LevelCount && pref.Levels; ++k) {
        const INDLEVEL& level = pref.Levels[k];
        // A pane without a free marker shows the indicator without that level.
        indicator->AddLevel(float(level.Value), level.Color, level.Style, level.Width);
    }

    // Entered only when complete, so the early returns above leave no half-built indicator in the
    // pane. No values are computed here; that is left to RecalcIndicator.
    target->m_indicators.append(indicator);
    m_lastAdded[target->m_nIndex] = indicator;
    m_lastAddedId[target->m_nIndex] = id;
    return indicator;
}

void CChartView::RemoveIndicator(CPlotIndicator* indicator, bool removeEmptyPane)
{
    if (!indicator)
        return;
    // Copied now, because the indicator is gone by the time the pane is dealt with below.
    const int index = indicator->m_nPane;
    CPlotPane* pane = m_plot.GetPane(index);
    if (!pane)
        return;
    // An indicator that its pane does not list is neither changed nor destroyed.
    if (pane->m_indicators.contains(indicator)) {
        m_plot.m_series[0].m_targets.clear();
        m_lastAdded[index] = nullptr;
        if (m_currentIndicator[index] == indicator)
            m_currentIndicator[index] = nullptr;
        // A selected line that goes leaves nothing selected behind.
        for (CPlotSeries* line : indicator->m_lines) {
            line->m_bSelected = false;
            if (line->m_nIndex == m_nSelectedSeries)
                m_nSelectedSeries = -1;
        }
        // Taken off the list before it is destroyed, so the list never holds a dead pointer.
        pane->m_indicators.removeAll(indicator);
        DestroyIndicator(indicator);
        // RemovePane finds the list already empty and does not come back here. For pane 0 it does
        // nothing, so the price pane survives losing its last indicator.
        if (removeEmptyPane && pane->m_indicators.isEmpty())
            RemovePane(index);
        else if (index > 0 && pane->m_indicators.isEmpty())
            // The emptied pane stays, named by nothing it no longer shows.
            pane->m_strTitle.clear();
    }
    m_plot.update();
}

void CChartView::RemoveIndicatorOfSeries(int series, bool removeEmptyPane)
{
    if (series < 0 || series >= CPlot::kSlots)
        return;
    CPlotPane* pane = m_plot.GetPane(m_plot.m_series[series].m_nPane);
    if (!pane)
        return;
    for (CPlotIndicator* indicator : pane->m_indicators) {
        const int k = indicator->IndexOfLine(series);
        if (k >= 0) {
            indicator->m_nOwnerData1 = k;
            RemoveIndicator(indicator, removeEmptyPane);
            // The loop must end here: RemoveIndicator has changed the list it runs over and may
            // have reset the pane.
            return;
        }
    }
}

// --- Recalculation -------------------------------------------------------------------------------------------

void CChartView::RecalcAllPanes()
{
    for (const CPlotPane& pane : m_plot.m_panes)
        if (pane.m_bInUse)
            RecalcPane(pane.m_nIndex);
}

void CChartView::RecalcPane(int pane)
{
    const CPlotPane* p = m_plot.GetPane(pane);
    if (!p)
        return;
    // A copy: recomputing never changes the list, but nothing here relies on it.
    const QList<CPlotIndicator*> indicators = p->m_indicators;
    // False because the trend lines are fitted once, after all indicators have their new values,
    // rather than once per indicator.
    for (CPlotIndicator* indicator : indicators)
        RecalcIndicator(indicator, false);
    RefitPaneTrendlines(pane);
}

void CChartView::RefitPaneTrendlines(int pane)
{
    for (int t = 0; t < 16; ++t)
        RecalcTrendline(pane, t);
}

void CChartView::RecalcIndicator(CPlotIndicator* indicator, bool refit)
{
    if (!indicator)
        return;
    auto& ind = *static_cast<CHistoryIndicator*>(indicator);
    // The price indicator copies the points of its source; the others go through the calculator.
    if (ind.m_nIndicatorId == IND_PRICE)
        RecalcPrice(ind);
    else
        RecalcComputed(ind);
    if (refit)
        RefitPaneTrendlines(ind.m_nPane);
}

void CChartView::RecalcPrice(CHistoryIndicator& indicator)
{
    CPlotSeries* line = indicator.GetLine(0);
    const CPlotSeries* source = indicator.m_pSource;
    if (!line || !source)
        return;
    line->Clear();
    line->m_nBarInterval = source->m_nBarInterval;
    line->m_nBarPhase = source->m_nBarPhase;
    // Reserve is given the last index and not a count: 100 bars pass 99. The checks keep -1 from
    // being passed for an empty source.
    if (source->m_nBarCount > 0)
        line->m_bars.Reserve(source->m_nBarCount - 1);
    if (source->m_nEnd > 0)
        line->m_points.Reserve(source->m_nEnd - 1);
    for (int32_t i = source->m_nFirst; i < source->m_nEnd; ++i)
        line->AppendValue(source->m_points[i]);
    // Done once, after all points have been appended and the interval and phase taken over.
    line->RebuildBars(true);
}

void CChartView::RecalcComputed(CHistoryIndicator& indicator)
{
    const int id = indicator.m_nIndicatorId;
    const int count = CIndicatorCalc::LineCount(id);
    CPlotSeries* source = indicator.m_pSource;
    // Returns before anything is cleared, so without source bars the lines keep their former
    // values.
    if (count == 0 || !source || source->m_nBarCount <= 0)
        return;
    source->m_targets.clear();
    indicator.ResetLines();
    // LineCount must not exceed these five places.
    CPlotSeries* lines[5] = {};
    for (int k = 0; k < count; ++k) {
        lines[k] = indicator.GetLine(k);
        if (!lines[k])
            return;
        // All lines are emptied before the calculation, so a failed Compute does not leave old
        // values beside new bars.
        lines[k]->Clear();   // also forgets the old values' range
    }
    const INDPARAMS& params = indicator.m_params;
    // Set anew on each recalculation, so a visibility given to the second line elsewhere does not
    // last. A nonzero Oscillator hides it, and so does hiding the indicator.
    if (id == IND_MACD || id == IND_AROON)
        lines[1]->m_bVisible = params.Oscillator == 0 && indicator.m_bVisible;
    if (HasSignalLine(id))
        lines[1]->m_targets.clear();

    m_indicatorCalc.SetBars(source->m_bars.Data(), source->m_nBarCount);
    if (!m_indicatorCalc.Compute(id, params))
        return;

    // Value k sits in the middle of bar k.
    int64_t interval = source->Interval();
    if (id == IND_V && !m_nMetaStockMode)
        interval = lines[0]->Interval();
    const int64_t t0 = source->m_bars[0].start;
    for (int k = 0; k < count; ++k) {
        const IndicatorLineValues& values = m_indicatorCalc.Line(k);
        // Such a line stays empty while the others are still written.
        if (values.count <= 0)
            continue;
        CPlotSeries& line = *lines[k];
        line.m_points.Reserve(line.m_nEnd + values.count - 1);
        for (int32_t j = 0; j < values.count; ++j) {
            // Times are counted from the start of the first bar, not read from bar k. With t0 =
            // 1000, an interval of 60 and first = 2, the first value falls at 1000 + 30 + 120 =
            // 1150. The sum is made in 64 bits and then held to the 32-bit range, so late values
            // cannot wrap around.
            const int64_t time = t0 + interval / 2 + (int64_t(values.first) + j) * interval;
            line.AddValue(int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX)), values.values[j],
                          values.extra ? values.extra[j] : 0.0f);
        }
    }
}
