// What the chart editors need of pages and charts: a page's settings taken
// over from another page, a page's history forgotten, a page removed, a
// chart's editable settings taken over from another chart.
#include "app/AppSettings.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"

#include <mutex>

namespace {

// The settings every tool carries; its owner stays.
void CopyToolPart(CChartTool& to, const CChartTool& from)
{
    // The id is copied too, so afterwards both tools carry the same one. The parameters are
    // CChartTool references, so only fields of that shared part can be reached here; whatever a
    // particular tool adds has to be copied by the caller.
    to.Id = from.Id;
    to.Visible = from.Visible;
    // Walks indices 0 to 4, so both Colors arrays must hold at least five entries.
    for (size_t i = 0; i < 5; ++i)
        to.Colors[i] = from.Colors[i];
    to.Opacity = from.Opacity;
    to.Position = from.Position;
    to.HideWhenPrinting = from.HideWhenPrinting;
    to.ShowRealColors = from.ShowRealColors;
}

} // namespace

// Copies setting by setting, so a field newly added to the page stays behind until it gets a line
// here. The graphs, the bars and m_nFirstBarTime are left as they are, and nothing here
// recalculates or redraws. The page also takes the source's m_nId: while both sit in one chart,
// RemovePage with that id finds whichever comes later in m_pages.
void CChartPage::CopyFrom(const CChartPage& source)
{
    m_nId = source.m_nId;
    m_nSlot = source.m_nSlot;
    m_strKey = source.m_strKey;
    m_strName = source.m_strName;
    m_strCaption = source.m_strCaption;
    m_bActive = source.m_bActive;
    // Visibility goes through the page's accessors instead of a plain assignment, with the answer
    // turned into the 1 or 0 handed to the setter.
    SetVisible(source.IsVisible() ? 1 : 0);
    m_bSelected = source.m_bSelected;

    m_nInterval = source.m_nInterval;
    m_nPeriodIndex = source.m_nPeriodIndex;
    m_nStartIndex = source.m_nStartIndex;
    m_nTailSize = source.m_nTailSize;
    m_nHeadSize = source.m_nHeadSize;
    m_nStartTime = source.m_nStartTime;
    m_bEnableHistory = source.m_bEnableHistory;
    m_nHistoryDepth = source.m_nHistoryDepth;
    m_bSkipEmptySessions = source.m_bSkipEmptySessions;
    m_nOnlineTimeRange = source.m_nOnlineTimeRange;
    m_dYMin = source.m_dYMin;
    m_dYMax = source.m_dYMax;
    m_bUseOnPageMinMax = source.m_bUseOnPageMinMax;
    m_nNonSelectedContrast = source.m_nNonSelectedContrast;
    m_nNonSelectedSaturation = source.m_nNonSelectedSaturation;
    m_bXAxisVisible = source.m_bXAxisVisible;
    m_bYAxisVisible = source.m_bYAxisVisible;
    m_bGridLines = source.m_bGridLines;
    m_bMinorGridLines = source.m_bMinorGridLines;
    m_nGridLinesContrast = source.m_nGridLinesContrast;
    m_bMarkTimeGaps = source.m_bMarkTimeGaps;
    m_bDayGradientFill = source.m_bDayGradientFill;
    m_bShowOrders = source.m_bShowOrders;
    m_bShowExecutedOrders = source.m_bShowExecutedOrders;
    m_bShowRemovedOrders = source.m_bShowRemovedOrders;
    m_bShowOrderLabels = source.m_bShowOrderLabels;
    m_bShowExecutedOrderLabels = source.m_bShowExecutedOrderLabels;
    m_bShowRemovedOrderLabels = source.m_bShowRemovedOrderLabels;
    m_strOrderLabelExpression = source.m_strOrderLabelExpression;
    m_strExecutedOrderLabelExpression = source.m_strExecutedOrderLabelExpression;
    m_strRemovedOrderLabelExpression = source.m_strRemovedOrderLabelExpression;
    m_strOrdersFilter = source.m_strOrdersFilter;
    m_strExecutedOrdersFilter = source.m_strExecutedOrdersFilter;
    m_strRemovedOrdersFilter = source.m_strRemovedOrdersFilter;
    m_bUseOrderMinMax = source.m_bUseOrderMinMax;
    m_bShowTrades = source.m_bShowTrades;
    m_bShowTradeLabels = source.m_bShowTradeLabels;
    m_strTradesFilter = source.m_strTradesFilter;
    m_bUseTradeMinMax = source.m_bUseTradeMinMax;
    m_crBackground = source.m_crBackground;
    m_nCursorType = source.m_nCursorType;
    m_strXCaption = source.m_strXCaption;
    m_strYCaption = source.m_strYCaption;
    m_bShowXCaption = source.m_bShowXCaption;
    m_bShowYCaption = source.m_bShowYCaption;
    m_bSnapToBars = source.m_bSnapToBars;
    m_bSnapToStep = source.m_bSnapToStep;
    m_bXRuler = source.m_bXRuler;
    m_bYRuler = source.m_bYRuler;
    m_bShowBarInfo = source.m_bShowBarInfo;
    m_crCursor = source.m_crCursor;
    m_dCursorOpacity = source.m_dCursorOpacity;
    m_bCursorHiddenWhenPrinting = source.m_bCursorHiddenWhenPrinting;
    m_bMultithreaded = source.m_bMultithreaded;
    m_bShowCalculationStatistics = source.m_bShowCalculationStatistics;
    m_bShowDrawingStatistics = source.m_bShowDrawingStatistics;
    m_bTestPerformance = source.m_bTestPerformance;
    m_nDimmingMode = source.m_nDimmingMode;

    // The legend's own fields are copied by hand because CopyToolPart sees only the part common to
    // all tools. The navigator, the inspector and the order book below are split the same way.
    m_Legend.m_colors = source.m_Legend.m_colors;
    m_Legend.ShadeAlternate = source.m_Legend.ShadeAlternate;
    m_Legend.Magneted = source.m_Legend.Magneted;
    CopyToolPart(m_Legend, source.m_Legend);

    CopyToolPart(m_Navigator, source.m_Navigator);
    m_Navigator.ShowLevelValues = source.m_Navigator.ShowLevelValues;
    m_Navigator.m_nTailStartX = source.m_Navigator.m_nTailStartX;
    m_Navigator.m_nTailEndX = source.m_Navigator.m_nTailEndX;
    m_Navigator.m_rcYMin = source.m_Navigator.m_rcYMin;
    m_Navigator.m_rcYMax = source.m_Navigator.m_rcYMax;

    CopyToolPart(m_Toolbar, source.m_Toolbar);

    CopyToolPart(m_Inspector, source.m_Inspector);
    m_Inspector.m_colors = source.m_Inspector.m_colors;
    m_Inspector.ShadeAlternate = source.m_Inspector.ShadeAlternate;
    m_Inspector.ComboBoxPosition = source.m_Inspector.ComboBoxPosition;
    m_Inspector.ScrollBarPosition = source.m_Inspector.ScrollBarPosition;

    // CopyToolPart further down assigns Visible straight from the source, so that field ends up
    // equal to the source's whatever this setter did with it.
    m_Orderbook.SetVisible(source.m_Orderbook.IsVisible());
    m_Orderbook.m_nRightWidth = source.m_Orderbook.m_nRightWidth;
    m_Orderbook.m_dSpreadPosition = source.m_Orderbook.m_dSpreadPosition;
    m_Orderbook.m_bRetainSpreadPosition = source.m_Orderbook.m_bRetainSpreadPosition;
    m_Orderbook.m_nDeadZoneRadius = source.m_Orderbook.m_nDeadZoneRadius;
    m_Orderbook.m_bOwnOrders = source.m_Orderbook.m_bOwnOrders;
    CopyToolPart(m_Orderbook, source.m_Orderbook);

    // The slots are replaced as a whole, and only when the counts differ: a page with 2 slots
    // copying from one with 3 ends with the source's 3, while 3 against 3 keeps this page's own
    // slots, even if their contents differ.
    if (m_chartSlots.size() != source.m_chartSlots.size())
        m_chartSlots = source.m_chartSlots;
}

// Empties the page's bars and each graph's data but keeps the graphs themselves, then leaves the
// page marked as changed.
void CChartPage::ResetHistory()
{
    m_nFirstBarTime = 0;
    m_bars.clear();
    for (const auto& graph : m_graphs) {
        // Each graph is reset for the key it already has, at the page's current interval and
        // period index, so those must be set before the history is reset.
        graph->ResetDataForSecurity(graph->m_strKey, m_nInterval, m_nPeriodIndex);
        // The loader thread writes the candles and counters under this lock.
        std::lock_guard guard(HistoryLock());
        // The guard lasts to the end of this pass, so the lock is released between graphs and is
        // not held for the legend and style steps after the loop.
        graph->ClearHistory();
    }
    m_Legend.CreateGdiObjects();
    UpdateGraphStyles();
    m_bDataChanged = 1;
    m_bResetMark = 0;
    ClearChartSlots();
    // Raised again after ClearChartSlots, so the flag is up on return whatever that call does to
    // it.
    m_bDataChanged = 1;
}

// Removes at most one page and returns false when no page has the id. Searching from the back
// means the last match goes: with ids 3, 5, 3, removing 3 leaves 3, 5. Later pages move down one
// place, and m_nCurrentPage is not adjusted here.
bool CChart::RemovePage(int id)
{
    // The index is unsigned, so it is tested before it is lowered: three pages are visited as 2,
    // 1, 0, and an empty list never enters the body.
    for (size_t i = m_pages.size(); i-- > 0;) {
        if (m_pages[i]->m_nId == id) {
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
            // Returning right after the erase matters, since the list has just shrunk under the
            // loop.
            return true;
        }
    }
    return false;
}

// Takes over the chart's own settings only; m_pages stays untouched, so pages are carried over
// separately with CChartPage::CopyFrom. Returns this chart, so calls can be chained.
CChart& CChart::CopyEditorSettings(const CChart& source)
{
    m_strName = source.m_strName;
    m_nDisplaySelectedItems = source.m_nDisplaySelectedItems;
    m_nDisplayHotItems = source.m_nDisplayHotItems;
    m_nTileMode = source.m_nTileMode;
    m_bActive = source.m_bActive;
    m_bVisible = source.m_bVisible;
    m_bSelectedInEditor = source.m_bSelectedInEditor;
    m_nSpace = source.m_nSpace;
    // Copied as it stands, without a check against this chart's own pages.
    m_nCurrentPage = source.m_nCurrentPage;
    m_lfChart = source.m_lfChart;
    m_lfInfo = source.m_lfInfo;
    m_bUseSystemFont = source.m_bUseSystemFont;
    m_bUseSystemFontInfo = source.m_bUseSystemFontInfo;
    m_bShowSystemMenu = source.m_bShowSystemMenu;
    m_bShowPageSelector = source.m_bShowPageSelector;
    m_nRefreshPeriod = source.m_nRefreshPeriod;
    return *this;
}
