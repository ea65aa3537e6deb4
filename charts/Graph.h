#pragma once
// A graph: one security of one slot on one chart page. It holds the bars
// built from live trades, history candles and MetaStock rows, the marks of
// the user's own orders and trades, its look and scale settings, its
// MetaStock source, its history settings and the state of its history
// loader, and the indicators computed over it (which it owns).
#include "charts/ChartItem.h"
#include "charts/ChartRecords.h"
#include "charts/GraphScale.h"
#include "metastock/MsDataSource.h"
#include "platform/Edges.h"
#include "tablemodel/CellColors.h"

#include <QBrush>
#include <QHash>
#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CChartPage;
class CGraphIndicator;
class CLBar;
class CHistoryLoaderState;

class CGraph : public CGItem {
public:
    // A working copy or a prototype: the defaults, no id.
    CGraph();
    // A graph of a container: the defaults and that id.
    explicit CGraph(int id);
    // Destroys the indicators, then stops the history loader before anything
    // the loader reads is released.
    ~CGraph() override;
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    // The caption trimmed; else the name trimmed; else the key.
    QString GetText() const override;

    // Copies the settings of another graph (or indicator): not its period,
    // data, marks, candles, loader state, page-given dimming and background,
    // drawing objects or indicators.
    CGraph& CopyFrom(const CGraph& source);

    // Binds the graph to a security and a period and forgets its data; the
    // security's decimals, price step and name come from the slot's
    // securities replica when it has the key.
    void ResetDataForSecurity(const QString& key, int interval, int periodIndex);
    // Forgets the data built so far (not the period, binding or candles)
    // and remakes the colours.
    void ResetData();
    void ClearHistory();
    void ClearPriceBuffers();

    // The largest indicator id, at least 0, plus 1.
    int NextIndicatorId() const;
    // Appends a new indicator made from the source (kind, parameters,
    // presentation and graph settings) with the next id and the caption.
    CGraphIndicator* AddIndicatorCopy(const CGraphIndicator& source, const QString& caption);
    // Destroys every selected indicator; the others keep their order.
    void DeleteSelectedIndicators();
    void DeleteAllIndicators();
    // The indicator at the index; null outside the list.
    CGraphIndicator* GetIndicator(int index) const;
    // The current indicator (an index outside the list counts as 0); null
    // for a graph without indicators.
    CGraphIndicator* GetCurrentIndicator();
    // Swaps the current indicator with the one `distance` places on; the
    // new index (the old one when either place is outside the list).
    int MoveIndicator(int distance);
    int CountSelectedIndicators() const;
    void ClearIndicatorSelection();
    // Opens or closes the labels of every mark of the order number.
    void ToggleOrderMark(int64_t orderNumber);

    // Remakes brushes 1 to 4, pens 1 to 6 and the effective colours from the
    // colours, the contrast and saturation and the page's dimming.
    void UpdateColors();

    // The scale record of the graph's group.
    CGraphScale* GetScaleRange();
    // With a page and a non-empty name the page's record of that name
    // (created when missing), else the graph's own record.
    CGraphScale* FindScaleRecord(const QString& name);
    // Autoscale over the bars the page shows; leaves both untouched when
    // "Auto Min/Max" is off or no bar is in the window.
    void GetVisibleRange(const CChartPage* page, double& minimum, double& maximum);

    // The history loader (HistoryLoader.cpp). The user-interface thread
    // starts and stops it, never holding HistoryLock.
    // Starts a run on a thread of its own (a loader still recorded is
    // stopped first).
    void StartHistoryLoader();
    // Tells the loader to stop and shuts its connection down; waits at most
    // the stop wait (100 ms) for its thread, then lets it end by itself,
    // never to touch the graph again. Empties the candles.
    void StopHistoryLoader();
    // True while a loader thread is recorded: until then the candles are
    // the loader's. An ended thread is joined and its record cleared.
    bool IsHistoryLoading();
    // The loader's run, on its thread: true when every day slot was loaded
    // (or there was none), false when the run ended early.
    static bool LoadHistoryDays(CHistoryLoaderState& loader);
    // Waits the time unless told to stop: true when the time ran out.
    static bool PauseHistoryLoader(CHistoryLoaderState& loader, int milliseconds);

    // --- Live data (LiveData.cpp) ---
    // Puts a trade into the bar of its period (made when missing) and into
    // the scale record; the bar refers to page bar `pageIndex` of
    // `pageBars`. Nothing when the time has no bar period.
    void AddTick(const std::vector<CBar>* pageBars, int64_t pageIndex, int64_t time, double price, double quantity);
    // Merges a ready-made bar into the bar of its period as ticks merge: its
    // open when it is earlier than the bar's first time, its close when not
    // earlier than the last, the extremes widened, the volume added.
    void AddBarRow(const std::vector<CBar>* pageBars, int64_t pageIndex, const CLBar& row);
    // The bars from `index` on changed (a bar was put there when
    // `inserted`): the indicators' next pass computes only from there.
    void NoteBarChanged(size_t index, bool inserted);
    // The count of bars that no change has reached since the indicators'
    // last pass: none when the bars changed in a way nothing noted.
    size_t UnchangedBars() const
    {
        return m_nBarsNoted == m_bars.size() ? std::min(m_nBarsChangedFrom, m_bars.size()) : 0;
    }
    // The indicators' pass over the bars is over.
    void IndicatorsUpdated();
    // Page bar `index` was inserted: references to it and later ones move on.
    void ShiftBarReferences(int64_t index);
    // The mark of that order number, or null.
    COrder* FindOrderMark(int64_t orderNumber);
    void AddOrderMark(const COrder& mark);
    // Drops the marks waiting to be confirmed; how many went.
    int RemoveStaleOrderMarks();

    // The drawing objects, by their number (1-based in the names below).
    enum { kBrushCount = 4, kPenCount = 7, kColourCount = 4 };

    int32_t m_nInterval = 60;           // bar length in seconds, the page's
    int32_t m_nPeriodIndex = 0;         // the page's period index
    int64_t m_nFirstBarTime = 0;        // 0 while the graph has no bar
    std::vector<CBar> m_bars;
    // The indicators' passes over the bars: how many there were, the count
    // of bars after the last one and the changes noted since.
    uint64_t m_nIndicatorPass = 0;
    size_t m_nBarsNoted = 0;
    size_t m_nBarsChangedFrom = 0;
    std::vector<COrder> m_orders;       // own-order marks
    QHash<int64_t, qsizetype> m_orderIndex;     // order number to its mark
    std::vector<CTrade> m_trades;       // own-trade marks
    int64_t m_nOrderStamp = 0;          // last own-order state applied
    int32_t m_nDecimals = 0;
    double m_dPriceStep = 1.0;          // minimum price step in price units
    std::vector<double> m_values;       // working buffers of the order-book and mouse code
    std::vector<int64_t> m_times;
    double m_dYMin = 0.0;               // "Y Min", percent of the data range
    double m_dYMax = 100.0;             // "Y Max"
    uint8_t m_bAutoMinMax = 0;          // "Auto Min/Max"
    int32_t m_nAutoMinMaxPeriods = 0;   // "Auto Min/Max Periods": 0 the page's tail, -1 all bars
    CGraphScale m_scale;                // own record: no group or no page
    int64_t m_nMaxBookQuantity = 0;     // largest order-book quantity seen
    uint8_t m_bShowLastValue = 1;       // "Show Last Value"
    int32_t m_nLastValueField = 3;      // "Last Value Field": open, high, low, close, median, typical
    int32_t m_nGraphType = 0;           // "Graph Type": candlesticks, bars, line, histogram, channel, road
    uint8_t m_bIsIndicator = 0;
    COLORREF m_crUp = kAutomaticColour;     // "Up Color", the graph's main colour
    COLORREF m_crDown = kAutomaticColour;   // "Down Color"; automatic: the up colour
    COLORREF m_crFlat = kAutomaticColour;   // "Flat Color"; likewise
    COLORREF m_crEmpty = kAutomaticColour;  // "Empty Color"; likewise
    int32_t m_nPenWidth = 1;            // "Pen Width"
    double m_dOpacity = 100.0;          // "Opacity", percent
    int32_t m_nContrast = 100;          // "Contrast", percent
    int32_t m_nSaturation = 100;        // "Saturation", percent
    // Taken from the page with the styles (until then the page's defaults).
    int32_t m_nNonSelectedContrast = 25;
    int32_t m_nNonSelectedSaturation = 100;
    int32_t m_nDimmingMode = 2;         // 2: dimmed while not selected
    COLORREF m_crBackground = kAutomaticColour;
    CMsDataSource m_msSource;           // "MetaStock Instrument"
    QString m_strHistoryMarket;         // "Exchange ID"; empty: from the slot's market
    QString m_strHistoryServer;         // "History Server"; empty: the application's
    QString m_strServerInUse;           // the application's server as last seen
    QString m_strHistoryKey;            // key of the history last requested
    int32_t m_nHistoryDepth = 0;        // "History Depth", days; -1 the page's
    int32_t m_nActiveDepth = 0;
    int32_t m_nLoadedDepth = 0;         // 0 after a failed load
    uint8_t m_bSkipEmptySessions = 0;   // "Skip Empty Sessions"
    uint8_t m_bActiveSkip = 0;
    uint8_t m_bLoadedSkip = 0;
    uint8_t m_bHistoryApplied = 0;      // the candles have become bars
    // Bars hold candles of a load, which clearing the history leaves there
    // until the bars are built again.
    uint8_t m_bHistoryInBars = 0;
    int32_t m_nDaysLoaded = 0;
    std::unique_ptr<std::thread> m_pLoaderThread;   // none while no loader runs
    // What the running loader shares with the graph: its stop, its pause
    // event and its open connection.
    std::shared_ptr<CHistoryLoaderState> m_pLoader;
    std::vector<CANDLE> m_candles;
    double m_dHistoryPriceScaling = 1.0;    // "History Price Scaling"
    double m_dHistoryVolumeScaling = 1.0;   // "History Volume Scaling"
    uint8_t m_bMetaStockLoaded = 0;
    // Made by UpdateColors (brushes 1-4, pens 1-6; pen 7 is drawn by others)
    // and by the page's UpdateGraphStyles (the plain ones, never faded).
    std::array<QBrush, kBrushCount> m_brushes;
    std::array<QPen, kPenCount> m_pens;
    std::array<COLORREF, kColourCount> m_crEffective{};
    std::array<QBrush, 2> m_plainBrushes;
    std::array<QPen, 2> m_plainPens;
    Edges m_rcLayout;                   // the graph's area on its page
    Edges m_rcLabel;                    // its value label on the price scale
    int64_t m_nLastTouchedMark = 0;     // order number of the mark opened last; tested first
    std::vector<std::unique_ptr<CGraphIndicator>> m_indicators;
    int32_t m_nCurrentIndicator = 0;    // outside the list counts as 0
    double m_dTrackedMid = 0.0;         // order-book mid price last centred on
    uint8_t m_bRecentre = 1;            // the next order-book update centres afresh
    double m_dTopShift = 0.0;           // value range shift in price steps
    CChartPage* m_pPage = nullptr;      // null outside a page

    // Drawn faded: dimming mode 2, not selected, and a non-selected
    // contrast or saturation below 100.
    bool IsDimmed() const;

protected:
    // Bars, marks and the order stamp gone, the running extremes zeroed,
    // the MetaStock file to be read again.
    void ForgetBars();
    // The contrast and saturation in force: reduced by the non-selected
    // values while the graph is dimmed.
    void ResolveDimming(int& contrast, int& saturation) const;
};
