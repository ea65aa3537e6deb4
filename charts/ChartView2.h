#pragma once
// The chart host view: the window that holds one real-time chart, alone in
// a chart window's frame or below the table of a SECURITIES or CROSSRATES
// window. It creates and loads the chart, passes it the size, keys and the
// horizontal wheel, runs the data pass when new rows arrive, answers the
// chart's commands (pages, graphs, indicators, tools, axes, periods,
// printing), keeps the info pane's list in step with the table above and
// saves the chart's settings when it goes.
#include "app/CommandTable.h"
#include "charts/Chart.h"
#include "charts/ChartHost.h"
#include "session/SessionHost.h"
#include "tableviews/ChartPane.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>

class CChildFrameBase;
class CGraph;
class CLSecurity;
class CMteView;
class QAction;
class QMenu;
class QPagedPaintDevice;
class QPainter;

// The view's commands that have no home elsewhere.
enum ChartViewCommand : int {
    kCmdAddGraph = 34086,
    kCmdEditGraph = 34087,
    kCmdRemoveGraph = 34085,
    kCmdAddIndicator = 34090,
    kCmdEditIndicator = 34091,
    kCmdRemoveIndicator = 34092,
    kCmdRemoveAllIndicators = 34093,
    kCmdRightAxis = 37020,
    kCmdTimeAxis = 37036,
    kCmdLegend = 34095,
    kCmdNavigator = 34097,
    kCmdToolbar = 34096,
    kCmdChartOrderbook = 34131,
    kCmdAddBuyOrder = 36007,
    kCmdAddSellOrder = 36006,
    kCmdRemoveOrders = 37301,
    kCmdChartProperties = 34105,
    kCmdPageProperties = 34108,
    kCmdChartPane = 34114,
    kCmdInfoPane = 34113,
    kCmdSecurityDetails = 37045,
    kCmdDisplaySelected = 34145,
    kCmdDisplayHot = 34146,
    kCmdNewPane = 37147,
    kCmdAutoYScaling = 37010,
    kCmdGrid = 37032,
    kCmdMinorGrid = 37033,
    kCmdDecreaseTimeFrame = 37112,
    kCmdIncreaseTimeFrame = 37113,
    kCmdCandlesticks = 37018,
    kCmdBars = 37022,
    kCmdLine = 37023,
    kCmdToolbarButton1 = 34400,   // 34400 .. 34415: the page toolbar's buttons 1 to 16
    kCmdToolbarButton16 = 34415,
    kCmdPrint = 57607,
    kCmdPrintDirect = 57608,
    kCmdPrintPreview = 57609,
};

class CChartView2 : public QWidget, public IChartHost, public IChartPane {
    Q_OBJECT
public:
    // The view of the frame: a chart window's frame or a table window's,
    // whose slot and names the chart takes.
    explicit CChartView2(CChildFrameBase* frame, QWidget* parent = nullptr);
    ~CChartView2() override;

    // Creates the chart window over the view, loads the chart and starts the
    // refresh timer.
    void OnInitialUpdate();
    // The chart's data forgotten, its settings loaded (the info pane shows),
    // its title renewed and its list filled.
    void LoadChart();
    // Empties the bars and marks of every page and graph.
    void ClearChartData();
    // The window is going: the timer stops and the chart's settings are
    // saved unless the frame says not to.
    void OnDestroy() override;

    // A graph of the security on the current page; null without a page.
    CGraph* AddSecurityToChart(int slot, const CLSecurity& row);
    // The current page's graphs of the security go.
    void RemoveSecurityFromChart(const CLSecurity& row);
    // The current page holds a graph of the security.
    bool HasSecurityOnChart(const CLSecurity& row);
    // The info pane lists the hot and the selected rows of the table above
    // (a view under a SECURITIES or CROSSRATES table only, in the info pane).
    void SyncWithSecuritiesTable();
    // The table view above the view, when the view sits under one.
    CMteView* FindTableView() const;

    // --- IChartHost ---
    void RefreshLiveData() override;
    void SetDocumentTitle(const QString& title) override;
    // --- IChartPane ---
    void SyncWithSecuritiesTable(CMteView& view) override;
    void SetTableFont(bool useSystemFont, const QByteArray& logFont) override;
    bool HasActiveChart() const override { return m_bInitialized != 0; }
    void NotifyChart(ChartNotice notice, int slot) override;

    // --- Commands ---
    CCommandTable& Commands() { return m_commands; }
    // The command's action (object name "ctl<id>"), made on first use.
    QAction* Action(int id);
    // Sets every action's enabled and checked state from the rules.
    void UpdateActions();
    // A sub-menu of the chart's menu: "Pane", "Item", "Indicator", "Info",
    // "InfoOnly" or "Embedded"; null for another name.
    QMenu* CreateMenu(const QString& name, QWidget* parent);
    // The name of the menu for a point of the chart window: in the chart
    // pane "Item" over a graph and "Indicator" over an indicator (each then
    // the page's current one, the indicator selected), "Pane" elsewhere;
    // "InfoOnly" in the info pane.
    QString MenuNameAt(const QPoint& chartPoint);
    void RemoveCurrentGraph();
    void EditGraphs();
    void EditIndicators();
    // The horizontal wheel over the view: the navigator's bounds or the
    // inspector's period.
    void OnHorizontalWheel(int delta, Qt::KeyboardModifiers modifiers);

    // --- Printing ---
    // Lays out the page: the chart's fonts at the printer's resolution, the
    // footer at the bottom, the chart above it; then the chart is drawn.
    void OnPrint(QPainter& dc, const QRect& pageRect);
    // Prints the chart on the device (a printer or a PDF file); false when
    // the device cannot be painted on.
    bool PrintTo(QPagedPaintDevice& device);

    CChart& Chart() { return m_chart; }
    CChildFrameBase* Frame() const { return m_pFrame; }
    int Slot() const { return m_nSlot; }
    bool IsLiveDataPending() const { return m_bLiveDataPending; }
    // The chart window no longer counts among the saved charts.
    void ClearSavedMark() { m_bSavedMark = 0; }
    bool SavedMark() const { return m_bSavedMark != 0; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddCommands();
    void AddFilterCommands();
    void OnTimer();
    // Keys of the info pane, or of the chart pane's page; true when used.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Key-up of the chart pane's page; true when used.
    bool OnKeyUp(int key);
    void RepaintPage(CChartPage* page);
    // The page while the chart pane shows; null in the info pane.
    CChartPage* ChartPage() const;
    bool FrameVisible() const;
    void OnAddGraph();
    void OnAddIndicator();
    void OnPageProperties();
    void OnPrintCommand(bool preview);

    int32_t m_nSlot = -1;
    QPointer<CChildFrameBase> m_pFrame;
    CChart m_chart;
    uint32_t m_nLastLiveRepaint = 0;
    int32_t m_bInitialized = 0;
    uint8_t m_bSavedMark = 1;
    bool m_bDestroyed = false;
    bool m_bLiveDataPending = false;
    QTimer m_timer{this};               // timer 513
    CCommandTable m_commands;
    std::map<int, QAction*> m_actions;
};

// Timer 513 never runs faster than this.
inline constexpr int kMinimumRefreshPeriod = 50;
