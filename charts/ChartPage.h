#pragma once
// One page of a real-time chart: the graphs of one view over one period,
// the page tools, one row-cursor record per connection slot, the default
// styles of new graphs, the shared scale records of its scale groups and
// the page's own bar axis. Pages are kept in memory only.
#include "charts/ChartItem.h"
#include "charts/ChartLayout.h"
#include "charts/ChartRecords.h"
#include "charts/ChartTools.h"
#include "charts/Graph.h"
#include "charts/GraphScale.h"
#include "charts/HitRecord.h"
#include "platform/Edges.h"
#include "tablemodel/CellColors.h"

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QString>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CChart;
class CLBar;
class CLBaseTrade;

// Every page keeps one chart-slot record for each slot the application can
// ever have, whatever the slot count in force, so that a data pass indexed
// by slot number never leaves the array.
inline constexpr int kChartSlotCount = 100;

class CChartPage : public CGItem {
public:
    // The defaults, the tools in place, the default styles and the page's
    // own pens.
    CChartPage(CChart* chart, int id, const QString& name, const QString& caption);
    // Frees the scale records, destroys the graphs (each stops its loader),
    // then releases the rest.
    ~CChartPage() override;
    CChartPage(const CChartPage&) = delete;
    CChartPage& operator=(const CChartPage&) = delete;

    // The caption, else the name, else "Page <id>".
    QString GetText() const override;

    // Rebinds every graph to the page's period, rebuilds the styles, starts
    // the slots' tables over and lets the host read them again.
    void ResetData();
    // Empties the three reading positions of every chart slot; the session
    // markers stay, so that a new session is still told apart.
    void ClearChartSlots();
    void DeleteAllGraphs();
    // The settings of another page, as the page editor merges its copies:
    // the item part, the settings, the tools' settings and, when the counts
    // differ, the chart-slot records; never graphs, bars or styles.
    void CopyFrom(const CChartPage& source);
    // Forgets the bars and every graph's loaded history, so that the history
    // is loaded again under the page's settings.
    void ResetHistory();
    // The 16 default styles.
    void BuildDefaultStyles();
    // Remakes the drawing objects of every graph and indicator and of the
    // page, then syncs the toolbar.
    void UpdateGraphStyles();
    // The toolbar buttons' Checked flags from the page settings.
    void SyncToolbarButtons();
    // Adds an indicator made from the prototype, with the caption, to the
    // current graph (the first when the index is out of range), then
    // remakes the styles and recalculates; nothing without graphs.
    void AddIndicatorFromPrototype(const CGraphIndicator& prototype, const QString& caption);
    // Recalculates every active indicator of every graph, in page order.
    void RecalculateIndicators();
    // "Remove Indicator": the current graph's selected indicators.
    void RemoveSelectedIndicators();
    // "Remove All Indicators": every indicator of every graph.
    void RemoveAllIndicators();
    // Runs the host view's data pass and repaints the pages.
    void NotifyHost();

    // --- Graphs of securities (the host view's commands) ---
    // The largest graph id, at least 0, plus 1.
    int NextGraphId() const;
    // Appends a graph of the security in the slot, its look the style at
    // `index` of the page's palette, bound to the page's period.
    CGraph* NewGraph(int slot, const QString& key, int index, const QString& name, const QString& caption);
    // Deletes every graph of the key, the last first.
    void RemoveGraphsByKey(const QString& key);
    // Deletes the last graph of the id (its loader stops, its indicators
    // go with it); the legend forgets its laid-out entries either way.
    void RemoveGraph(int id);
    // Forgets the legend's laid-out entries, which name graphs by place.
    void ClearLayoutRects();

    // --- Live data (LiveData.cpp) ---
    // The page bar of the time's period, made when missing (index out);
    // true when a bar was inserted before the last one. Index -1 when the
    // time has no bar period.
    bool FindOrInsertBar(int64_t time, int64_t* index);
    // Page bar `index` was inserted: every active graph's references follow.
    void ShiftBarReferences(int64_t index);
    // One ALL_TRADES row into the active graphs of the slot that show its
    // security, and into its latency graphs; the graphs fed.
    int AddTick(int slot, const CLBaseTrade* row, double price, double quantity);
    // A ready-made bar into every active graph of the key, whatever its
    // slot (whose securities give unset decimals); the graphs fed.
    int AddBarRow(int slot, const QString& key, const CLBar& row);
    // A ready-made bar of one graph's own source (its candles, its
    // MetaStock file) into that graph alone: 1 when it took it.
    int AddGraphBarRow(CGraph* graph, const CLBar& row);
    // The graph's candles, scaled, into that graph's bars.
    void AddHistoryBars(CGraph* graph);
    // An own trade into the active graphs of the slot and key; how many took it.
    int AddOwnTrade(int slot, const CTrade& mark);
    // The own-order marks follow the ORDERS replicas of the connected
    // slots; how many marks were added or updated.
    int SyncOwnOrders();
    // Applies loaded history or starts its loading, graph by graph; the
    // graphs whose candles became bars.
    int UpdateHistory();
    bool UpdateGraphHistory(CGraph* graph);

    // --- MetaStock bars (MetaStockBars.cpp) ---
    // Reads the graph's data file whole into the page's bars once: true when
    // it did now.
    bool LoadMetaStockBars(CGraph* graph);
    // LoadMetaStockBars for every active graph with a MetaStock folder; how
    // many read their file now.
    int LoadMetaStockGraphs();

    // --- Order books (ChartOrderbooks.cpp) ---
    // While the order book shows: every chart asks again for the books of
    // this page's slots.
    void RefreshOrderbooks();
    // Evaluates the current graph's book into the tool's tracking state;
    // true when it found quotes.
    bool EvaluateOrderbook();
    // Moves the page's margins so that the book's mid price stays at the
    // spread position (every pass when forced or retained).
    void TrackOrderbookMid(bool force);
    // The tracked graph's top shift from the tracking state.
    void UpdateMidPriceOffset();

    // The current graph (an index outside the list is set back to 0); null
    // when the page has no graph.
    CGraph* GetCurrentGraph();
    // The graph at the index; null outside the list.
    CGraph* GetGraph(int index) const;

    // --- Hit test (ChartHitTest.cpp) ---
    // What of the page lies under the point: tools, the current graph's
    // order marks, then the page's zones.
    HitRecord HitTest(int x, int y);

    // --- Pointer actions (PageActions.cpp) ---
    // Inserts a copy of graph i at i + distance; that place, or i when
    // nothing was done.
    int CopyGraph(int index, int distance);
    // Swaps graph i with graph i + distance; the new index (i when either
    // place is outside the list).
    int MoveGraph(int index, int distance);
    int CountSelectedIndicators();
    void ClearGraphSelection();
    // Tracks the current graph's book and centres the scale on its mid.
    void FocusCurrentGraph();
    void SetOrderbookGraph();
    // The graph's order-book mid price and step into the tracking state;
    // nothing while the book is hidden.
    void ComputeOrderbookMid(CGraph* graph);
    // The application's graph and indicator editors over this page, for the
    // graph's slot; a page editor OK repaints the page.
    void EditGraphs(CGraph* graph, CChart* chart);
    void EditIndicators(CGraph* graph, CChart* chart);
    // The same editors for a slot: true on OK.
    bool RunGraphEditor(CChart* chart, int slot);
    bool RunIndicatorEditor(CGraph* graph, CChart* chart, int slot);
    // What a bar or row drag starts from.
    void SetBarScrollAnchor(const QPoint& point);
    void SetRowScrollAnchor(const QPoint& point);
    // The drags of the navigator's handles and the time axis.
    void DragTailStart(int dx);
    void DragTailEnd(int dx);
    void ZoomBarsByDrag(int a, int b);
    void ScrollBarsByDrag(int dx);
    void DragYMin(int dy);
    void DragYMax(int dy);
    // Makes the tool the active one of the five that take the keys.
    void ActivateTool(CChartTool* tool);

    // --- Wheel and keys (ChartInput.cpp) ---
    // Moves the margins with the navigator's selected bound handles.
    void WheelNavigatorBounds(double x, Qt::KeyboardModifiers modifiers);
    void MoveNavigatorBounds(double x, bool low, bool high, Qt::KeyboardModifiers modifiers);
    // 1 when the key was used.
    int HandleKey(int key, Qt::KeyboardModifiers modifiers);
    int HandleKeyUp(int key);
    // The value range a graph or indicator is drawn in; returns max - min.
    double GetGraphRange(CGraph* graph, double& minimum, double& maximum);
    // The margins in percent of the data range: the page's own while it
    // uses them, else the current graph's.
    double GetYMin();
    void SetYMin(double value);
    double GetYMax();
    void SetYMax(double value);

    CChart* m_pChart = nullptr;
    // Layout: margins, the plot and label areas, the weights the divider
    // drags change, and what a divider drag starts from.
    int32_t m_nMarginX = 4;
    int32_t m_nMarginY = 4;
    Edges m_rcPlot;
    Edges m_rcLabel1;
    Edges m_rcLabel2;
    bool m_bLeftZone = false;
    double m_dRowWeight = 100.0;
    double m_dColumnWeight = 100.0;
    double m_dSavedRowWeight = 100.0;
    double m_dSavedColumnWeight = 100.0;
    Edges m_rcSavedPage;
    CPageLayout m_layout;               // what the last layout measured
    std::vector<CChartSlot> m_chartSlots;
    int64_t m_nFirstBarTime = 0;        // 0 while the bar buffer is empty
    int32_t m_nStartIndex = 0;          // "Start Index"
    int32_t m_nTailSize = INT_MAX;      // "Tail Size": bars shown
    int32_t m_nHeadSize = 0;            // "Head Size": bars right of the last shown
    double m_dYMin = 0.0;               // "Y Min"
    double m_dYMax = 100.0;             // "Y Max"
    uint8_t m_bUseOnPageMinMax = 1;     // "Use On-Page Min/Max"
    std::map<QString, std::unique_ptr<CGraphScale>> m_scales;   // by group name
    uint8_t m_bDataChanged = 0;
    uint8_t m_bResetMark = 0;           // set by the data pass when it reset the page
    uint8_t m_bXAxisVisible = 1;        // "X-Axis Visible"
    uint8_t m_bYAxisVisible = 1;        // "Y-Axis Visible"
    COrderbook m_Orderbook;             // tool 6
    CLegend m_Legend;                   // tool 2: the graphs
    CLegend m_Legend2;                  // tool 3: the current graph's indicators
    CNavigator m_Navigator;             // tool 4
    CChartToolbar m_Toolbar;            // tool 1
    CInspector m_Inspector;             // tool 5
    CChartTool m_Tool;                  // the plain tool, id 0
    CScrollZone m_HScroll;              // tool 7
    CScrollZone m_VScroll;              // tool 8
    uint8_t m_bGridLines = 1;           // "Grid Lines"
    uint8_t m_bMinorGridLines = 0;      // "Minor Grid Lines"
    int32_t m_nGridLinesContrast = 25;  // "Grid Lines Contrast", percent
    QString m_strTable = QStringLiteral("SECURITIES");
    int32_t m_nInterval = 60;           // "Interval", seconds
    int32_t m_nPeriodIndex = 0;         // "Period"
    int64_t m_nStartTime = 0;           // "Start Time"; 0 none
    std::vector<CBar> m_bars;           // the page's bar axis
    uint8_t m_bEnableHistory = 0;       // "Enable History"
    int32_t m_nHistoryDepth = 0;        // "History Depth"
    uint8_t m_bSkipEmptySessions = 1;   // "Skip Empty Sessions"
    uint8_t m_bMarkTimeGaps = 0;        // "Mark Time Gaps"
    uint8_t m_bDayGradientFill = 0;     // "Day Gradient Fill"
    int32_t m_nOnlineTimeRange = 2000;  // "Online Time Range"
    int32_t m_nCursorType = 0;          // "Cursor Type": 0 arrow, 1 cross hair
    QString m_strXCaption = QStringLiteral("$t");   // "X-Caption"
    QString m_strYCaption = QStringLiteral("$y");   // "Y-Caption"
    uint8_t m_bShowXCaption = 1;
    uint8_t m_bShowYCaption = 1;
    uint8_t m_bSnapToBars = 0;          // "Snap To Bars"
    uint8_t m_bSnapToStep = 0;          // "Snap To Step"
    uint8_t m_bXRuler = 0;              // "X-Ruler"
    uint8_t m_bYRuler = 0;              // "Y-Ruler"
    uint8_t m_bShowBarInfo = 0;         // "Show Bar Info"
    double m_dCursorOpacity = 100.0;    // the cursor's "Opacity"
    COLORREF m_crCursor = kAutomaticColour;     // the cursor's "Back Color"
    uint8_t m_bCursorHiddenWhenPrinting = 0;    // "Hide When Printing"
    uint8_t m_bShowOrders = 0;
    uint8_t m_bShowExecutedOrders = 0;
    uint8_t m_bShowRemovedOrders = 0;
    uint8_t m_bShowTrades = 0;
    uint8_t m_bUseOrderMinMax = 0;
    uint8_t m_bUseTradeMinMax = 0;
    uint8_t m_bShowOrderLabels = 0;
    uint8_t m_bShowExecutedOrderLabels = 0;
    uint8_t m_bShowRemovedOrderLabels = 0;
    uint8_t m_bShowTradeLabels = 0;
    QString m_strOrderLabelExpression;
    QString m_strExecutedOrderLabelExpression;
    QString m_strRemovedOrderLabelExpression;
    QString m_strOrdersFilter;
    QString m_strExecutedOrdersFilter;
    QString m_strRemovedOrdersFilter;
    QString m_strTradesFilter;
    std::vector<CGraphStyle> m_styles;  // the looks new graphs take
    QBrush m_textBrush;                 // the window text colour
    QBrush m_backBrush;                 // the page background, resolved
    QPen m_orangePen;
    QPen m_scrollBarPen;
    std::vector<std::unique_ptr<CGraph>> m_graphs;   // in display order
    int32_t m_nCurrentGraph = 0;        // outside the list counts as 0
    int32_t m_nDimmingMode = 2;         // 2: graphs not selected are dimmed
    int32_t m_nNonSelectedContrast = 25;     // "Non-Selected Contrast"
    int32_t m_nNonSelectedSaturation = 100;  // "Non-Selected Saturation"
    COLORREF m_crBackground = kAutomaticColour;   // "Back Color"
    Edges m_rcPage;                     // the page's area in the chart window
    int32_t m_nHot = -1;                // hover state
    int32_t m_nPrevHot = -2;
    uint8_t m_bMultithreaded = 0;       // "Multithreaded Calculations"
    uint8_t m_bShowCalculationStatistics = 0;
    uint8_t m_bShowDrawingStatistics = 0;
    uint8_t m_bTestPerformance = 0;
    int64_t m_nRepaintCounter = 1;      // raised whenever the page is invalidated
    int64_t m_nDataCounter = 0;         // raised when bars change
    // What the bar and row drags start from.
    int32_t m_nTailSizeAtPress = INT_MAX;
    int32_t m_nHeadSizeAtPress = 0;
    double m_dShownAtPress = 0;         // bars shown at press
    double m_dShownByDrag = 0;          // bars shown as a zoom drag left them
    int32_t m_nFirstRowAtPress = 0;     // first order-book row at press
    // A graph copied by a Ctrl drag of its legend entry.
    int32_t m_nCopySource = -1;
    int32_t m_nDropIndex = -1;
    uint8_t m_bCopyPending = 0;
    // Hover state: what lies under the pointer and what was hovered before.
    int32_t m_nHoverKind = 0;
    int32_t m_nPrevHoverKind = 0;
    QPoint m_ptHover{-1, -1};
    int32_t m_nHoverGraph = -1;
    int32_t m_nHoverIndicator = -1;
    int32_t m_nPrevHoverGraph = -2;
    int32_t m_nPrevHoverIndicator = -2;
    int32_t m_nLabel1Hover = 0;
    int32_t m_nLabel2Hover = 0;
    int32_t m_nOrderbookHover = 0;
    int32_t m_nPrevOrderbookHover = 0;

private:
    // A bar row into one graph through the page's bar axis: 1 when taken.
    int FeedBarRow(CGraph& graph, int slot, const CLBar& row);
    // Where a margin lives: the page's own field while it uses its own, else
    // the current graph's; null when there is no graph to hold it.
    double* MarginField(double CChartPage::*own, double CGraph::*graphs);
};
