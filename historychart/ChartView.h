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
#include "app/CommandTable.h"
#include "historychart/ChartPrint.h"
#include "historychart/IndicatorCalc.h"
#include "historychart/ScrollInfo.h"
#include "metastock/MsFiles.h"
#include "plot/Plot.h"
#include "tablemodel/TableSession.h"

#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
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
class CChartTip;
class QAction;
class QLabel;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QScrollBar;

// What lies under a point of the plot (CChartView::HitTest).
enum class ChartHit {
    HitNone = 0,
    HitPane = 1,
    HitSeries = 2,
    HitMarker = 3,
    HitTimeMarker = 4,
    HitTrendline = 5,
    HitTrendlineStart = 6,
    HitTrendlineEnd = 7,
    HitChannelUpper = 8,
    HitChannelLower = 9,
    HitChannelMedian = 10,
    HitLegend = 11,
    HitPaneButtons = 12,
    HitLeftAxis = 13,
    HitRightAxis = 14,
    HitTimeAxis = 15,   // never produced: the time axis strip is no target
    HitInfoPanel = 16,
};

// The requests the view posts to itself; their handlers open the options
// sheet of a pane, series or chart object, and the indicators dialog.
inline constexpr int WM_CHART_ITEMPROPERTIES = 5142;
inline constexpr int WM_CHART_INDICATORS = 5144;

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
// The pop-up of a context menu of the history chart (menus 189 to 191 by
// pop-up number), titled with its name; false for one there is none of.
class QMenu;
bool BuildChartMenu(int menuId, int popup, QMenu& menu);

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
    // The window goes: its settings are saved, once (a second call does
    // nothing). A view whose slot is already gone lets go of the slot's
    // rows first and saves what it holds of its own.
    void OnDestroy();
    // Lets go of the slot's rows (the bound security, the last trade read).
    void ForgetSlotRows();
    bool SettingsSaved() const { return m_bSettingsSaved; }
    // Every pane unused, every indicator deleted.
    void DeleteAllIndicators();

    // --- Caption ------------------------------------------------------------------------
    static QString FormatPeriod(char letter, int seconds);
    QString BuildCaption() const;
    void UpdateCaption();
    // The price pane's caption: the security and the period ("Brenvik
    // Shipyard, 1 min"); the pane's status texts stand instead of it.
    QString PriceCaption() const;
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
    // The settings key's parts: the MetaStock symbol the key is named by
    // (empty when it does not convert), and the keys read and written (the
    // write key empty when the slot keeps nothing on closing).
    QString GetSettingsName() const;
    QString GetLoadKey() const;
    QString GetSaveKey() const;
    // The settings tree read into the view and written from it.
    void ReadSettingsTree();
    void WriteSettingsTree();
    // The chart objects of a kind written and read under the settings key;
    // only pane 0's markers and trend lines are kept.
    void SaveMarkers(int pane);
    void SaveTimeMarkers();
    void SaveTrendlines(int pane);
    void LoadMarkers(int pane);
    void LoadTimeMarkers();
    void LoadTrendlines(int pane);
    // The time coordinate of an automation date on the current axis.
    int32_t DateToTime(double ole, int32_t status) const;
    void AnchorTimeMarker(unsigned k);
    void AnchorTimeMarkers();
    void AnchorTrendline(int pane, unsigned k);
    void AnchorTrendlines(int pane);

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
    // Pane n in use (when it is not yet) with the average height of the
    // panes in use; null for no pane.
    CPlotPane* UsePane(int n);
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
    // The date of a time coordinate: seconds in the 'X' compression, else a
    // bar number (past the last bar, that many periods after its date); a
    // null date without bars.
    QDateTime TimeToDate(int32_t time) const;
    // A chart object's date fields (an automation date with its status) and back.
    static void StoreDate(const QDateTime& date, double& ole, int32_t& status);
    static QDateTime DateOf(double ole, int32_t status);
    // New objects from the templates; the slot taken, or -1 when all 16 are.
    int AddMarker(int pane, double value);
    int AddTimeMarker(int32_t time);
    int AddTrendline(int pane, const _VALUE& first, const _VALUE& second);
    void SelectMarker(int pane, int m, bool on);
    void SelectTimeMarker(int m, bool on);
    void SelectTrendline(int pane, int t, int part);
    void SelectNextMarker(int pane, int from);
    void SelectPrevMarker(int pane, int from);
    void SelectNextTimeMarker(int from);
    void SelectPrevTimeMarker(int from);
    void SelectNextTrendline(int pane, int from);
    void SelectPrevTrendline(int pane, int from);
    // Only objects the user made go; the highest one left is selected.
    void DeleteMarker(int pane, int m);
    void DeleteTimeMarker(int m);
    void DeleteTrendline(int pane, int t);
    void ClearMarkers(int pane);
    void ClearTimeMarkers();
    void ClearTrendlines(int pane);
    // The Delete key: the selected object or the indicator of the selected
    // series; DeleteObject by kind (1 marker, 2 time marker, 3 trend line,
    // 5 indicator line).
    void DeleteSelectedObject();
    void DeleteObject(int pane, int kind, int index);
    // Keyboard edits of the selected object; `dir` is +1 or -1, the step
    // comes from Shift and Ctrl.
    void NudgeMarkerValue(int steps);
    void NudgeTimeMarker(int dir);
    void NudgeTrendlineTime(int dir);
    void NudgeTrendlineValue(int dir);
    void CycleTrendlinePart();
    void ToggleLeftExtension();
    void ToggleRightExtension();
    void ToggleAutoTrend();
    void IncreaseTrendOrder();
    void DecreaseTrendOrder();
    // Steps of the object drags at a pointer point.
    void DragMarker(QPoint pt);
    void DragTimeMarker(QPoint pt);
    void DragTrendline(QPoint pt);

    // --- Hit tests (plot client coordinates) -----------------------------------------------------------
    // What lies under the point, with the pane (-1 none), the object's index
    // (for a legend: its item, -1 the box, -2 its border), and the time and
    // value under the point; `checkBox` tells a legend item's visibility box.
    ChartHit HitTest(QPoint pt, int& pane, int& index, int32_t& time, double& value, bool* checkBox = nullptr);
    bool IsPointInPane(QPoint pt, int k) const;
    bool PointInPane(QPoint pt, int k, int32_t& time, double& value) const;
    bool PaneFromPoint(QPoint pt, int& k, int32_t& time, double& value) const;
    bool HitRightBarrier(QPoint pt) const;
    bool HitPaneSplitter(QPoint pt, int& index) const;
    // Within d pixels of the segment a-b (64-bit and wider arithmetic, so
    // that long segments do not overflow).
    static bool NearSegment(QPoint pt, QPoint a, QPoint b, int d);
    // Part 3 curve, 4 upper, 5 lower, 6 median channel line.
    bool HitRegressionLines(int pane, const CPlotTrendline& line, QPoint pt, QPoint a, QPoint b, int d,
                            int& part) const;
    // 0 none, 1 start, 2 end, 3 body, 4..6 channel lines; the line's index.
    int HitTrendline(QPoint pt, int k, int& index) const;
    bool HitMarker(QPoint pt, int k, int& index, double& value) const;
    bool HitTimeMarker(QPoint pt, int& index, int32_t& time) const;
    bool HitLegend(QPoint pt, int k, int& item, bool& checkBox) const;
    bool HitPaneButtons(QPoint pt, int k, int& button) const;
    bool HitLeftAxis(QPoint pt) const;
    bool HitRightAxis(QPoint pt) const;
    bool HitInfoPanel(QPoint pt) const;
    bool HitSeries(QPoint pt, int s, int32_t time);
    int CountPaneIndicators(int pane) const;
    CPlotIndicator* GetPaneIndicator(int pane, int k) const;
    // The indicator owning a plot series (none for the price series); the
    // line's position becomes the indicator's picked line.
    CPlotIndicator* GetSeriesIndicator(int series);
    CPlotIndicator* TakeSeriesIndicatorColors(int series);

    // --- Selection ---------------------------------------------------------------------------------
    void ClearSelection();
    void SelectPane(int pane, bool on);
    void SelectSeries(int series, bool on);
    void SelectNextSeries(int from);
    void SelectPrevSeries(int from);
    CPlotIndicator* SelectLegendItem(int pane, int k);
    void SelectNextIndicator(int pane);
    void SelectPrevIndicator(int pane);
    // The indicator last picked in the pane's legend (null: none).
    CPlotIndicator* CurrentIndicator(int pane) const;

    // --- Pointer and keys ----------------------------------------------------------------------------
    // Mouse handlers; flags are the buttons and keys held (Qt's modifiers).
    void OnLButtonDown(Qt::KeyboardModifiers flags, QPoint point);
    void OnLButtonUp(Qt::KeyboardModifiers flags, QPoint point);
    void OnLButtonDblClk(Qt::KeyboardModifiers flags, QPoint point);
    void OnMouseMove(Qt::KeyboardModifiers flags, QPoint point);
    // A key the view acts on; false when it goes on to the window.
    bool OnKeyDown(int key, Qt::KeyboardModifiers flags);
    bool OnKeyUp(int key, Qt::KeyboardModifiers flags);
    // Chooses the cursor and refreshes the status fields for the point.
    void TrackPointer(Qt::KeyboardModifiers flags, QPoint point);
    void RefreshPointer();
    void DropSeries(Qt::KeyboardModifiers flags, QPoint point);
    // The cursor resource the pointer shows over the plot (0: none yet).
    int CurrentCursorId() const { return m_nCursorId; }
    // Tool commands 37140, 37142, 37144 and 37146.
    void OnInsertMarker();
    void OnInsertTimeMarker();
    void OnInsertTrendline();
    void OnMagnify();
    // Commands 37011 and 37012.
    void OnZoomIn();
    void OnZoomOut();
    // Commands 37045 "Security Details", 37017 "Left Axis", 37046 "My
    // Trades Only", 37020 "Right Axis".
    void OnSecurityDetails();
    void OnLeftAxis();
    void OnMyTradesOnly();
    void OnRightAxis();
    // --- Commands -----------------------------------------------------------------------------------
    // The view's commands by id with their update rules.
    CCommandTable& Commands() { return m_commands; }
    // Actions carrying command ids (a tool bar's, a menu's before it shows)
    // take the states the update rules give now.
    void UpdateActions(const QList<QAction*>& actions) const;
    // A period offered by the data: trades give every intraday period,
    // MetaStock data every period not finer than its own.
    bool IsPeriodAvailable(char letter, int seconds) const;
    // Commands 37098 + m (intraday periods) and 37116 + k (Daily to Yearly).
    void OnIntradayPeriod(int m);
    void OnHistoryPeriod(int k);
    // Command 37010 "Auto Y-scaling" of the current pane.
    void OnAutoScaleY();
    // Commands 37018, 37022, 37023: the price drawn in that style, or
    // hidden when it already is.
    void OnPriceStyle(int32_t style);
    // Commands 37032, 37033, 37039 on the current pane.
    void TogglePaneFlag(bool CPlotPane::*flag);
    // Command 37016 "Data Points" of the selected series.
    void OnDataPoints();
    // Commands 37112 and 37113.
    void OnDecreaseTimeFrame();
    void OnIncreaseTimeFrame();
    // Command 37147 "New Pane".
    void OnNewPane();
    // Command 37048 "Current Date Only".
    void OnCurrentDateOnly();
    // --- Printing -------------------------------------------------------------------------------
    // One page: the print dialog offers page 1 only; `accepted` when it was
    // confirmed.
    void OnPreparePrinting(QPrinter& printer, bool& accepted);
    void OnBeginPrinting();
    // Lays out the printable area `page` of the sheet `paper` and draws the
    // caption, the plot and the footer stamped with `now`.
    void OnPrint(QPainter* dc, const QRect& page, const QRect& paper, const QDateTime& now);
    void OnDraw(QPainter* dc, bool printing);
    void OnEndPrinting();
    // The whole print on a printer (a PDF printer as well).
    void PrintTo(QPrinter& printer, const QDateTime& now);
    // Commands 57607 "Print...", 57608 (no dialog) and 57609 "Print Preview".
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    QPrintPreviewDialog* CreatePrintPreview(QPrinter& printer);
    void OnEndPrintPreview();
    const PrintPageLayout& LastPrintLayout() const { return m_printLayout; }

    // Posts a request to the view (WM_CHART_ITEMPROPERTIES, WM_CHART_INDICATORS).
    void PostChartRequest(int message, int wparam, int lparam);

    // --- Context menu, item properties, indicators ----------------------------------------------------
    // The right button over the plot: the menu of what lies under the point.
    void OnContextMenu(QWidget* window, QPoint screenPoint);
    // A posted request as it arrives.
    void OnChartRequest(int message, int wparam, int lparam);
    // The options sheet of a pane (series -1), the price (0) or an indicator
    // line (1 to 31).
    int OnItemProperties(int pane, int series);
    // The indicators dialog; the chosen indicators are added and computed.
    int OnInsertIndicators(int pane);
    // The commands of the context menus, through the view's command table
    // (the tool bar's through the frame): whether one is enabled (and
    // checked), and running it; false for a command the view lacks.
    bool MenuCommandState(int id, bool* checked);
    bool RunMenuCommand(int id);

    // --- Status fields and tooltip --------------------------------------------------------------------
    void UpdateStatusTexts(int pane, int32_t time, double value);
    void UpdateTooltip(QPoint point);
    QString FormatBarTip(const BAR& bar) const;
    QString FormatLineTip(int series, int32_t time) const;
    QString FormatObjectDate(const QDateTime& date) const;
    CChartTip* Tip() const { return m_pTip; }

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
    // The times the view scrolls and fits over: the plot's data bounds with
    // a bar's room before the first bar (the last one has the right
    // barrier's); false when there is no data.
    bool ViewTimeBounds(int32_t& first, int32_t& last) const;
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
    // Trades of the security read since the table was bound that lie
    // outside the current date: what Current Date Only hides or shows.
    int64_t m_nTradesOfOtherDates = 0;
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

    // --- Selection and tools ----------------------------------------------------------------------------------
    int32_t m_nCurrentPane = -1;
    int32_t m_nSelectedSeries = -1;
    int32_t m_nSelectedMarker = -1;
    int32_t m_nSelectedTimeMarker = -1;
    int32_t m_nSelectedTrendline = -1;
    int32_t m_nToolMode = 0;             // 0 none, 1 marker, 2 time marker, 3 trend line
    int32_t m_nTrendlineClickState = 0;  // 1 waiting for the first point, 2 for the second
    int32_t m_nMagnifyMode = 0;
    int32_t m_nMenuItem = -1;            // the series or legend item of the last context menu

    // --- Chart objects' defaults ---------------------------------------------------------------------------------
    CPlotMarker m_markerTemplate;
    CPlotTimeMarker m_timeMarkerTemplate;
    CPlotTrendline m_trendlineTemplate;
    CPlotTrendline m_trendlineDragCopy;
    int32_t m_nTimeMarkerSnapToBars = 0;
    int32_t m_nTrendlineSnapToBars = 0;
    // The options sheet's Auto Apply boxes.
    int32_t m_nPaneAutoApply = 1;
    int32_t m_nLegendAutoApply = 1;
    int32_t m_nSeriesAutoApply = 1;
    int32_t m_nMarkerAutoApply = 1;
    int32_t m_nTimeMarkerAutoApply = 1;
    int32_t m_nTrendlineAutoApply = 1;
    // The key the settings were last read from or written to.
    QString m_strSettingsKey;

    // --- Item properties, context menu, options sheet ----------------------------------------------------------
    // What the options sheet edits: -1 the chart or the current pane with
    // its objects, 0 the price series, else the id of the selected series'
    // indicator (which is then `m_pSelectedIndicator`).
    int32_t m_nSelectedItemId = -1;
    CPlotIndicator* m_pSelectedIndicator = nullptr;
    // The pane the last context menu was for (its item is `m_nMenuItem`).
    int32_t m_nMenuPane = -1;
    // The price page's Auto Apply box, kept while the view lives; the
    // indicator pages keep theirs in the indicator's parameters.
    int32_t m_nPriceAutoApply = 0;
    // What the object pages show while the pane has no object of their kind.
    CPlotMarker m_markerPageDefaults;
    CPlotTimeMarker m_timeMarkerPageDefaults;
    CPlotTrendline m_trendlinePageDefaults;

    // --- Tooltip state ---------------------------------------------------------------------------------------------
    BAR m_lastTipBar;
    int32_t m_nLastTipSeries = -1;

    int32_t m_nInitialised = 0;
    bool m_bSettingsSaved = false;
    CPlot m_plot;
    // The indicator computations and their work arrays.
    CIndicatorCalc m_indicatorCalc;
    // The points a trend line is fitted to.
    CFloatArray m_fitX, m_fitY;

signals:
    // A request posted with PostChartRequest, as it is handled.
    void ChartRequest(int message, int wparam, int lparam);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // All input of the view and its children passes here first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drags a button-down starts; one at a time.
    enum class Drag { None, Splitter, Barrier, Legend, Pan, Marker, TimeMarker, Trendline };
    void BuildCommandTable();
    // Loads the pointer's cursors once.
    void LoadCursors();
    // Shows the cursor of that resource over the plot at once.
    void ApplyCursor(int id);
    // The cursor of the active tool.
    int ToolCursor() const;
    // A tool command: tool `mode` on with its cursor, or off.
    void SwitchTool(int mode, int cursor);
    // A zoom step (out with Shift) that keeps the column of the right gap in place.
    void ZoomAtRightGap(Qt::KeyboardModifiers flags);
    // The tool's click at the time and value under the pointer.
    void ToolClick(int32_t time, double value);
    // The object under the press is selected and its drag starts.
    void StartObjectDrag(ChartHit hit, int index, Qt::KeyboardModifiers flags, QPoint point, int32_t time,
                         double value);
    // Ends the running drag with the point of the button-up.
    void EndDrag(Qt::KeyboardModifiers flags, QPoint point);
    // The step of a drag at the pointer.
    void StepDrag(QPoint point);
    // The step sizes of the keys held: values 1, 10, 100; times 1, 10, 60.
    int ValueStep() const;
    int TimeStep() const;
    // The length of a bar in seconds (of the period for intraday MetaStock bars).
    int BarSeconds() const;
    // The clock the slot's tables show trade times on (its time settings).
    TableTimeSettings SlotClock() const;
    // Where the view's panes lie: the plot area and the axes' inner edges.
    Edges PlotArea() const;
    // The x of a time on the plot (as ValueToPoint gives it).
    int TimeToX(double time) const;
    // A dropped indicator's copy takes the dragged one's settings.
    void CopyIndicatorSettings(CPlotIndicator* target, CPlotIndicator* source);
    void ToggleIndicatorVisibility(int pane, int k);
    // The pane's scaling and title from the row of an indicator id.
    void ApplyPaneSettingsOf(int pane, int id);
    void HideTooltip();
    void ShowTooltip(const QString& text, const BAR& bar, int series);
    // The trend line being edited by keys: selected, with a part.
    CPlotTrendline* KeyTrendline();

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
    // The price pane's title while it has no trades: "Loading Data..." until
    // the slot's trades have come in once, "No Data" after.
    QString EmptyPriceTitle() const;
    // Computes one of the indicators over the bars into its lines.
    void RecalcComputed(CHistoryIndicator& indicator);
    // Makes the price indicator's line a copy of the price series.
    void RecalcPrice(CHistoryIndicator& indicator);
    // Gives back the indicator's lines and level lines and deletes it.
    static void DestroyIndicator(CPlotIndicator* indicator);

    CCommandTable m_commands;
    PrintPageLayout m_printLayout;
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
    CPlotIndicator* m_currentIndicator[16] = {};

    // Pointer state.
    QHash<int, QCursor> m_cursors;
    int m_nCursorId = 0;
    Qt::KeyboardModifiers m_keys;        // the keys held at the input being handled
    const QEvent* m_pPassedKey = nullptr;   // a key a window of the view let pass
    Drag m_drag = Drag::None;
    QPoint m_ptPress, m_ptLast;
    int m_nSplitterIndex = -1;
    int m_nSplitterDistance = 0;
    int m_nLegendPane = -1;
    bool m_bSeriesPressed = false;
    bool m_bSeriesDragging = false;
    int m_nSourcePane = -1, m_nSourceSeries = -1, m_nTargetPane = -1;
    double m_dDragOriginValue = 0;
    int32_t m_nDragOriginTime = 0;
    QPoint m_ptLastTip{-1, -1};
    CChartTip* m_pTip = nullptr;
};
