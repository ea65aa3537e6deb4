/*
 * Sets up a chart page and keeps its graphs' looks, its toolbar state, its value range and its
 * margins consistent. Changes to the indicators end in UpdateGraphStyles, which copies the page's
 * look into each graph and indicator, remakes their drawing objects and syncs the toolbar.
 * ResetData empties the shared bar axis, rebinds the graphs, feeds loaded candles back and clears
 * the slots' reading positions before NotifyHost starts a new data pass. GetGraphRange turns a
 * graph's data range into the range drawn by applying the margins, which live either in the page
 * or in the current graph; MarginField makes that choice for all four margin accessors.
 */
#include "charts/ChartPage.h"

#include "charts/Chart.h"
#include "charts/ChartColors.h"
#include "charts/ChartHost.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <algorithm>

namespace {

// COLORREF keeps red in the low byte. BuildDefaultStyles makes one style from each entry in this
// order, so a place here is also a place in the page's palette.
constexpr COLORREF kDefaultUpColours[16] = {
    0x0000FF, 0x008000, 0xFF0000, 0x00A0FF, 0xFF00FF, 0x80C000, 0x00FF80, 0xF00090,
    0xFFC090, 0x00C080, 0x808080, 0x00F0FF, 0x0090C0, 0xA090FF, 0x80D8FF, 0x40A0A0,
};

// The plain drawing objects of a graph or indicator: its up colour and its
// down colour (the up colour when automatic), never faded.
void MakePlainObjects(CGraph& graph)
{
    const COLORREF down = graph.m_crDown == kAutomaticColour ? graph.m_crUp : graph.m_crDown;
    // Both lists hold the up object first and the down object second.
    graph.m_plainBrushes = {ChartBrush(graph.m_crUp), ChartBrush(down)};
    graph.m_plainPens = {ChartPen(graph.m_crUp, 1), ChartPen(down, 1)};
}

} // namespace

CChartPage::CChartPage(CChart* chart, int id, const QString& name, const QString& caption)
    : m_pChart(chart), m_chartSlots(kChartSlotCount)
{
    m_nId = id;
    m_strName = name;
    m_strCaption = caption;
    // The tools are members of the page, so this back pointer stays good as long as they live. A
    // tool added to the page has to join this list.
    for (CChartTool* tool : std::initializer_list<CChartTool*>{&m_Orderbook, &m_Legend, &m_Legend2, &m_Navigator,
                                                               &m_Toolbar, &m_Inspector, &m_Tool, &m_HScroll,
                                                               &m_VScroll})
        tool->Page = this;
    m_Orderbook.Id = kToolOrderbook;
    m_Legend.Id = kToolLegend;
    m_Legend.Position = QPoint(0, 40);
    m_Legend2.Id = kToolLegend2;
    m_Navigator.Id = kToolNavigator;
    m_Navigator.Position = QPoint(0, 60);
    m_Navigator.Size = QSize(300, 75);
    m_Toolbar.Id = kToolToolbar;
    m_Toolbar.Position = QPoint(0, 20);
    m_Inspector.Id = kToolInspector;
    m_Inspector.Position = QPoint(0, 0);
    m_HScroll.Id = kToolHScroll;
    m_HScroll.Orientation = 0;
    m_HScroll.ThumbGrips = true;
    m_HScroll.SetHeight(4);
    m_VScroll.Id = kToolVScroll;
    m_VScroll.Orientation = 1;
    m_VScroll.ThumbGrips = false;
    m_VScroll.SetWidth(4);
    DeleteAllGraphs();
    BuildDefaultStyles();
    m_orangePen = ChartPen(0x00A0FF, 1);
    m_scrollBarPen = ChartPen(GetSystemColours().scrollBar, 1);
    // A new page's buttons show its own settings from the start, not only
    // after the first toggle or a load.
    SyncToolbarButtons();
}

CChartPage::~CChartPage()
{
    // Left to themselves, members go in reverse order of declaration, which would destroy the
    // graphs before the scales; clearing here sets the opposite order.
    m_scales.clear();
    DeleteAllGraphs();
}

QString CChartPage::GetText() const
{
    if (!m_strCaption.isEmpty())
        return m_strCaption;
    if (!m_strName.isEmpty())
        return m_strName;
    return QStringLiteral("Page %1").arg(m_nId);
}

void CChartPage::ResetData()
{
    // A first bar time of 0 stands for an empty bar buffer, so the two are reset together.
    m_nFirstBarTime = 0;
    m_bars.clear();
    // All graphs are rebound before any candle is fed back, because the bars go onto one axis
    // shared by the page and a graph not yet rebound would still hold data from before it was
    // emptied.
    for (const auto& graph : m_graphs)
        graph->ResetDataForSecurity(graph->m_strKey, m_nInterval, m_nPeriodIndex);
    // Candles already made bars are made bars again; those not yet applied
    // wait for the history step, which would apply them a second time.
    for (const auto& graph : m_graphs)
        if (graph->m_bHistoryApplied && !graph->m_pLoaderThread)
            AddHistoryBars(graph.get());
    m_Legend.CreateGdiObjects();
    UpdateGraphStyles();
    m_bDataChanged = 1;
    m_bResetMark = 0;
    // This must come before NotifyHost: the data pass reads on from these positions, and rows
    // already read would otherwise be missing from the emptied bars.
    ClearChartSlots();
    NotifyHost();
}

void CChartPage::ClearChartSlots()
{
    for (CChartSlot& slot : m_chartSlots) {
        slot.m_posTrades = 0;
        slot.m_posOwnTrades = 0;
        slot.m_posBars = 0;
    }
}

void CChartPage::DeleteAllGraphs()
{
    // The order book's m_pTrackedGraph is not reset here, which is why UpdateMidPriceOffset looks
    // for that graph in the list before using it. m_nCurrentGraph also keeps its value until it is
    // next checked.
    m_graphs.clear();
}

void CChartPage::BuildDefaultStyles()
{
    // Cleared first, so that a repeated call gives the same palette and does not append a second
    // one.
    m_styles.clear();
    for (COLORREF up : kDefaultUpColours) {
        CGraphStyle style;
        style.m_crUp = up;
        m_styles.push_back(style);
    }
}

void CChartPage::UpdateGraphStyles()
{
    // The plain objects first, then the page's dimming and background.
    auto takePageLook = [this](CGraph& graph) {
        // An indicator is itself a CGraph, so the same steps serve both. Each keeps its own copy
        // of the page's settings; after a change to the page's dimming or background this method
        // has to run for the graphs to follow.
        MakePlainObjects(graph);
        graph.m_nDimmingMode = m_nDimmingMode;
        graph.m_crBackground = m_crBackground;
        graph.m_nNonSelectedContrast = m_nNonSelectedContrast;
        graph.m_nNonSelectedSaturation = m_nNonSelectedSaturation;
    };
    for (const auto& graph : m_graphs) {
        takePageLook(*graph);
        graph->UpdateColors();
        for (const auto& indicator : graph->m_indicators) {
            takePageLook(*indicator);
            indicator->UpdateColors();
        }
    }
    m_textBrush = ChartBrush(GetSystemColours().windowText);
    m_backBrush = ChartBrush(ChartPageBackground(this));
    m_Legend.CreateGdiObjects();
    m_Inspector.CreateGdiObjects();
    // Also brings the current graph index back into the list, which matters after graphs were
    // removed.
    SyncToolbarButtons();
}

void CChartPage::SyncToolbarButtons()
{
    if (m_nCurrentGraph < 0 || size_t(m_nCurrentGraph) >= m_graphs.size())
        m_nCurrentGraph = 0;
    // Maps a button number to its page setting. The result -1 means that no setting belongs to the
    // number, and such a button keeps the Checked flag it has.
    auto checked = [this](int button) -> int {
        switch (button) {
        case 1: return m_nCursorType == 1;
        case 2: return m_bXRuler;
        case 3: return m_bYRuler;
        case 4: return m_bSnapToBars;
        case 5: return m_bSnapToStep;
        case 6: return m_bXAxisVisible;
        case 7: return m_bYAxisVisible;
        case 8: return m_bGridLines;
        case 9: return m_bMinorGridLines;
        case 10: return m_bUseOnPageMinMax;
        case 11: return m_bShowOrders;
        case 12: return m_bShowOrderLabels;
        case 13: return m_bUseOrderMinMax;
        case 14: return m_bShowTrades;
        case 15: return m_bShowTradeLabels;
        case 16: return m_bUseTradeMinMax;
        default: return -1;
        }
    };
    std::vector<CElement>& parts = m_Toolbar.Parts;
    for (const CElement& part : parts) {
        if (part.Code != kPartToolbarButton)
            continue;
        const int state = checked(part.Index);
        if (state < 0)
            continue;
        // The first part of that button number takes the state.
        auto first = std::find_if(parts.begin(), parts.end(), [&part](const CElement& p) {
            return p.Code == kPartToolbarButton && p.Index == part.Index;
        });
        // The search cannot fail, since the part being visited matches itself. If two parts share
        // a number, both visits write to the first and the second keeps its flag. Only a flag
        // changes, so the loop over the same list stays valid.
        first->Checked = state != 0;
    }
}

void CChartPage::AddIndicatorFromPrototype(const CGraphIndicator& prototype, const QString& caption)
{
    CGraph* graph = GetCurrentGraph();
    if (!graph)
        return;
    // The styles are remade next because the new copy still needs the page's look and its own
    // drawing objects.
    graph->AddIndicatorCopy(prototype, caption);
    UpdateGraphStyles();
    RecalculateIndicators();
}

void CChartPage::RecalculateIndicators()
{
    // Only what the bars' changes since the last pass reach, where the
    // formulas allow.
    for (const auto& graph : m_graphs) {
        for (const auto& indicator : graph->m_indicators)
            if (indicator->m_bActive)
                indicator->RecalculateChanged();
        // Called for each graph, also when it has no active indicator.
        graph->IndicatorsUpdated();
    }
}

void CChartPage::RemoveSelectedIndicators()
{
    if (CGraph* graph = GetCurrentGraph())
        graph->DeleteSelectedIndicators();
    UpdateGraphStyles();
}

void CChartPage::RemoveAllIndicators()
{
    for (const auto& graph : m_graphs)
        graph->DeleteAllIndicators();
    UpdateGraphStyles();
}

void CChartPage::NotifyHost()
{
    // A page without a chart, or whose chart has no host, does nothing here, not even a repaint.
    // Otherwise the data pass runs first, so that the repaint follows the new data.
    if (!m_pChart)
        return;
    if (IChartHost* host = m_pChart->ChartHost()) {
        host->RefreshLiveData();
        m_pChart->InvalidatePages();
    }
}

CGraph* CChartPage::GetCurrentGraph()
{
    if (m_graphs.empty())
        return nullptr;
    if (m_nCurrentGraph < 0 || size_t(m_nCurrentGraph) >= m_graphs.size())
        m_nCurrentGraph = 0;
    return m_graphs[size_t(m_nCurrentGraph)].get();
}

double CChartPage::GetGraphRange(CGraph* graph, double& minimum, double& maximum)
{
    // The caller's minimum and maximum stay untouched here. An indicator without a valid range
    // does not set them either, so callers must initialise both.
    if (!graph)
        return 0;
    auto* indicator = graph->m_bIsIndicator ? dynamic_cast<CGraphIndicator*>(graph) : nullptr;
    if (indicator) {
        // With placement 1 the indicator starts from its parent's scale; otherwise it has a range
        // of its own.
        if (indicator->m_params.Placement == 1) {
            if (indicator->m_pParent) {
                const CGraphScale* parent = indicator->m_pParent->GetScaleRange();
                minimum = parent->m_dPriceMin;
                maximum = parent->m_dPriceMax;
            }
            indicator->GetVisibleRange(this, minimum, maximum);
        } else if (indicator->m_bRangeValid) {
            minimum = indicator->m_dRangeMin;
            maximum = indicator->m_dRangeMax;
        }
    } else {
        const CGraphScale* record = graph->GetScaleRange();
        minimum = record->m_dPriceMin;
        maximum = record->m_dPriceMax;
        graph->GetVisibleRange(this, minimum, maximum);
        // Orders and trades can only widen the range: 100 to 110 with a lowest order at 95 becomes
        // 95 to 110. The record's flag keeps limits that were not set out of it.
        if (m_bShowOrders && m_bUseOrderMinMax && record->m_bOrderRange) {
            minimum = std::min(minimum, record->m_dOrderMin);
            maximum = std::max(maximum, record->m_dOrderMax);
        }
        if (m_bShowTrades && m_bUseTradeMinMax && record->m_bTradeRange) {
            minimum = std::min(minimum, record->m_dTradeMin);
            maximum = std::max(maximum, record->m_dTradeMax);
        }
    }
    // Taken before either end moves, so both margins are percentages of the same data range. Data
    // 100 to 200 with margins -10 and 120 becomes 90 to 220. The margins are the page's or the
    // current graph's, even when another graph is asked about.
    const double range = maximum - minimum;
    maximum += (GetYMax() - 100) * range / 100;
    minimum += GetYMin() * range / 100;
    if (maximum - minimum == 0)
        maximum += maximum * 0.001 + 0.001;
    return maximum - minimum;
}

// Getter and setter of a margin both come through here, so they reach the same place. The two
// member pointers passed must name the same margin.
double* CChartPage::MarginField(double CChartPage::*own, double CGraph::*graphs)
{
    if (m_bUseOnPageMinMax)
        return &(this->*own);
    CGraph* graph = GetCurrentGraph();
    return graph ? &(graph->*graphs) : nullptr;
}

double CChartPage::GetYMin()
{
    const double* field = MarginField(&CChartPage::m_dYMin, &CGraph::m_dYMin);
    // Without a holder the defaults 0 and 100 leave the data range as it is in GetGraphRange.
    return field ? *field : 0.0;
}

void CChartPage::SetYMin(double value)
{
    // With no graph to hold it, the value is dropped.
    if (double* field = MarginField(&CChartPage::m_dYMin, &CGraph::m_dYMin))
        *field = value;
}

double CChartPage::GetYMax()
{
    const double* field = MarginField(&CChartPage::m_dYMax, &CGraph::m_dYMax);
    return field ? *field : 100.0;
}

void CChartPage::SetYMax(double value)
{
    if (double* field = MarginField(&CChartPage::m_dYMax, &CGraph::m_dYMax))
        *field = value;
}
