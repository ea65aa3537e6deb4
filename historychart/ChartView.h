#pragma once
// The history chart view: the bars of one security in an embedded plot,
// built either from the trades of a slot's ALL_TRADES replica ("PLOT"
// windows, a time axis in seconds) or from a MetaStock data file ("CHART"
// windows, an axis of bar numbers). Below the plot lies a strip with the
// horizontal scroll bar and two text fields. The mode is taken once, in the
// first update, from the application's pending MetaStock selection.
//
// The members keep the names the rest of the history chart reads them by;
// the indicator engine, the pointer handling, the settings tree and the
// options pages work on them directly.
#include "historychart/IndicatorCalc.h"
#include "historychart/ScrollInfo.h"
#include "metastock/MsFiles.h"
#include "plot/Plot.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class CHistoryChartFrame;
class CItem;
class CLSecurity;
class CMsDatabase;
class CRequestSocket;
class CTableBase;
class CChartView;
class QLabel;
class QScrollBar;

// What keeps a history chart's settings tree and its chart objects (the
// markers, time markers and trend lines the user drew) between runs. The
// view calls it where its life cycle and its security changes need it; the
// settings store of the history charts implements it.
class IChartSettingsStore {
public:
    virtual ~IChartSettingsStore() = default;
    // Reads the view's settings key into the view.
    virtual void LoadSettings(CChartView& view) = 0;
    // Writes the view's settings and chart objects.
    virtual void SaveSettings(CChartView& view) = 0;
    // Reads and writes the chart objects of the security shown.
    virtual void LoadChartObjects(CChartView& view) = 0;
    virtual void SaveChartObjects(CChartView& view) = 0;
    // Puts the time markers and trend lines back on the bars of their dates
    // after the bars were regrouped.
    virtual void AnchorChartObjects(CChartView& view) = 0;
};
// Installs the store every view uses (null: none); returns the one before.
IChartSettingsStore* SetChartSettingsStore(IChartSettingsStore* store);
IChartSettingsStore* GetChartSettingsStore();

// An indicator of a history chart: the plot's indicator with the parameters
// its lines are computed from. The view makes, owns and deletes them.
class CHistoryIndicator : public CPlotIndicator {
public:
    using CPlotIndicator::CPlotIndicator;
    INDPARAMS m_params;
};

class CChartView : public QWidget {
    Q_OBJECT
public:
    // The view of a frame (null: a view of its own) showing the slot's data.
    CChartView(CHistoryChartFrame* frame, int slot, QWidget* parent = nullptr);
    ~CChartView() override;

    // --- Life cycle ------------------------------------------------------------------
    void OnInitialUpdate();
    // Lays out the plot and the bottom strip in a client area of that size.
    void OnSize(int cx, int cy);
    // Command 32776 "Statusbar": the strip shown or hidden.
    void OnStatusbar();
    // The window goes: its settings are saved.
    void OnDestroy();
    // Every pane unused, every indicator deleted.
    void DeleteAllIndicators();

    // --- Caption ------------------------------------------------------------------------
    static QString FormatPeriod(char letter, int seconds);
    QString BuildCaption() const;
    void UpdateCaption();
    QString Caption() const { return m_strCaption; }

    // --- The frame's board and security lists ------------------------------------------------
    void FillBoardsCombo();
    void FillSecurityCombo();
    void OnBoardEditChange();
    void OnBoardSelected(int index);
    void OnSecuritySelected();
    // Command 34036 "Non-Zero".
    void OnNonZeroFilter();
    void OnInstrumentsChanged();

    // --- Notifications ---------------------------------------------------------------------
    // The slot's data-loaded notice (code 0 reloaded, 1 appended, 2 reset,
    // 3 reopening) of a table.
    void OnTableNotify(int code, int table);
    // A MetaStock security's rows were saved (rows from `start` on).
    void OnMsSecurityChanged(int start, const CMsDatabase* database);
    // The slot's SECURITIES rows were read again: the shown security's row
    // is looked up anew (the old row may be gone).
    void OnSecuritiesReloaded();

    char GetSourceInterval() const { return m_sourceRecord.interval; }
    int GetSourceTimeBase() const { return m_sourceRecord.timeBase; }
    // Command 37046 "My Trades Only": enabled while the slot's own trades are
    // in and marked; checked when the plot also shows only them.
    void OnUpdateMyTradesOnly(bool& enabled, bool& checked) const;

    // --- Settings and chart objects (through the settings store) ----------------------------------
    void LoadSettings();
    void SaveSettings();
    void LoadChartObjects();
    void SaveChartObjects();
    void AnchorChartObjects();

    // --- Indicators ------------------------------------------------------------------------------
    // The table rows of an id; false when the history chart has none.
    static bool FindIndicatorPref(int id, INDPREF& pref);
    static bool FindIndicatorParams(int id, INDPARAMS& params);
    static float GetPriceField(const BAR& bar, int field);
    // The parameters of one of the view's indicators.
    static INDPARAMS& IndicatorParams(CPlotIndicator* indicator);
    // A new indicator of that id in the pane (-1, or `newPane`: in a pane of
    // its own); null when the id has no row or no pane or line is free.
    // Nothing is computed yet.
    CPlotIndicator* AddIndicator(int pane, int id, bool newPane);
    // The first pane not in use, in use now with the average height; null
    // when all are.
    CPlotPane* CreatePane();
    // The scaling and title of the indicator last added to the pane.
    void ApplyIndicatorPaneSettings(int pane);
    void ApplyAllPaneSettings();
    // Rewrites the indicator's lines from the price bars (and, with
    // `refit`, fits its pane's trend lines again).
    void RecalcIndicator(CPlotIndicator* indicator, bool refit);
    void RecalcPane(int pane);
    // Recomputes the indicators of every pane in use from the price bars.
    void RecalcAllPanes();
    void RefitPaneTrendlines(int pane);
    void RemoveIndicator(CPlotIndicator* indicator, bool removeEmptyPane);
    void RemoveIndicatorOfSeries(int series, bool removeEmptyPane);
    // Every pane but the price pane.
    void RemovePane(int pane);
    // The indicator last added to a pane (null: none, or it has gone).
    CPlotIndicator* LastAddedIndicator(int pane) const;
    const QList<int>& PanesInUse() const { return m_paneList; }

    // --- Chart objects ------------------------------------------------------------------------------
    // Fits a regression trend line to the bars or the indicator values
    // between its points; a straight line keeps its points.
    void RecalcTrendline(int pane, int t);
    void ComputeChannelWidths(CPlotSeries& source, CPlotTrendline& line);

    // --- Data -------------------------------------------------------------------------------
    // Rebuilds a trades chart from the bound replica (`readTrades` false:
    // without reading it) and sets up the price pane and series.
    void ResetChart(bool readTrades = true);
    void BindTradesTable(CTableBase* replica);
    void AppendTrades(CTableBase* replica);
    void ReadNewTrades();
    void SetCompression(int index);
    static int PeriodIndexOf(char letter, int seconds);
    bool LoadSecurityData(const QString& folder, const master_record& record);
    bool ReadMetaStockFile(const QString& folder, const master_record& record);
    void AggregateBars();
    void RebuildFromDatabaseRows(const CMsDatabase& database, int start);
    // Command 37153 "Edit Data...".
    void OnEditData();

    // --- Time axis, scrolling, pane heights ---------------------------------------------------
    void SetScaleX(int code, bool rescaleBarrier);
    void UpdateScrollBar();
    void ApplyScrollPosition();
    void OnHScroll(int code, int pos);
    void FitTimeRange();
    void EnsureTimeVisible(int32_t time);
    void ZoomAt(Qt::KeyboardModifiers keys, int x);
    void PanBy(int dx);
    void SetRightBarrierPixels();
    void OnTimeAutoscroll();
    void OnTimeAxis();
    void OnAutoScaleX();
    void NormalisePaneHeights();
    void ResizePanesAtSplitter(int splitter, int distance);
    void PlaceTimeAxis();

    CRequestSocket* Slot() const;
    CHistoryChartFrame* Frame() const { return m_pFrame; }
    QScrollBar* ScrollBar() const { return m_pScrollBar; }
    QLabel* TimeField() const { return m_pTimeField; }
    QLabel* ValueField() const { return m_pValueField; }
    const CScrollBarMapping& ScrollMapping() const { return *m_pScroll; }

    // --- Binding -----------------------------------------------------------------------------
    int m_nSlotIndex = 0;
    CHistoryChartFrame* m_pFrame = nullptr;
    int m_nMetaStockMode = 0;
    QString m_strBoardFilter;
    QString m_strSecurityCode;
    CLSecurity* m_pBoundSecurity = nullptr;
    int m_nNonZeroFilter = 0;
    QString m_strMetaStockFolder;
    master_record m_sourceRecord;
    std::vector<master_record> m_directory;

    // --- Trade reading ------------------------------------------------------------------------------
    CTableBase* m_pTradesTable = nullptr;
    // The last row examined: its place in the replica's list (-1 none), the
    // row and its trade number, by which the place is found again after the
    // replica dropped rows from its head.
    qsizetype m_nLastTradeRow = -1;
    const CItem* m_pLastTradeRow = nullptr;
    int64_t m_nLastTradeRowNo = 0;
    int64_t m_nTotalQuantity = 0;
    int64_t m_nLastTradeNo = 0;
    uint8_t m_bShowCurrentDateOnly = 0;
    int32_t m_nDecimals = 0;
    int32_t m_nReferencePrice = 0;

    // --- MetaStock ----------------------------------------------------------------------------------
    std::vector<BAR> m_sourceBars;

    // --- Settings -----------------------------------------------------------------------------------
    int32_t m_nScaleX = 1;
    int32_t m_nCompression = 1;
    int32_t m_nAutoScrollX = 0;
    int32_t m_nLeftTime = 0, m_nRightTime = 0;
    int32_t m_nLeftAxis = 0, m_nRightAxis = 1, m_nTimeAxis = 1;
    int32_t m_nPricePaneHeight = 700;
    int32_t m_nRightBarrier = 60;
    int32_t m_nStatusBar = 1;
    int32_t m_nElementType = 1;
    int32_t m_nOptionsPage = 0;
    int32_t m_nPaneOptionsPage = 0;

    // --- Pointer handling's inputs to the axis ---------------------------------------------------------
    int m_nBarrierPixels = 0;    // the right barrier's width during its drag
    int m_nPanAnchorX = 0;       // the anchor of a pan drag

    // --- Selection ------------------------------------------------------------------------------------------
    int32_t m_nCurrentPane = -1;

    int32_t m_nInitialised = 0;
    CPlot m_plot;
    // The indicator computations and their work arrays.
    CIndicatorCalc m_indicatorCalc;
    // The points a trend line is fitted to.
    CFloatArray m_fitX, m_fitY;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Loads the MetaStock security of `m_sourceRecord` and, when it loaded,
    // its chart objects, period, zoom and range.
    void OpenMetaStockSecurity();
    // Hands the view to the settings store, when there is one.
    void AskStore(void (IChartSettingsStore::*request)(CChartView&));
    // The shown security's row of the slot (by board and code), or null.
    CLSecurity* LookUpSecurity(const QString& board, const QString& code) const;
    // Where the next trade pass starts in the replica's row list.
    qsizetype NextTradeRow() const;
    void SetPriceTitle(const QString& title);
    // The pane becomes the current one.
    void SelectPane(int pane);
    // Computes one of the indicators over the bars into its lines.
    void RecalcComputed(CHistoryIndicator& indicator);
    // Makes the price indicator's line a copy of the price series.
    void RecalcPrice(CHistoryIndicator& indicator);
    // Gives back the indicator's lines and level lines and deletes it.
    static void DestroyIndicator(CPlotIndicator* indicator);

    QScrollBar* m_pScrollBar = nullptr;
    CScrollBarMapping* m_pScroll = nullptr;
    QLabel* m_pTimeField = nullptr;
    QLabel* m_pValueField = nullptr;
    QString m_strCaption;
    // The panes in use, in the order they came into use.
    QList<int> m_paneList;
    // Per pane the indicator last added and its id.
    CPlotIndicator* m_lastAdded[16] = {};
    int32_t m_lastAddedId[16] = {};
};
