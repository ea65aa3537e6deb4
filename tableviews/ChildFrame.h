#pragma once
// The MDI child frame of a table window. It holds a main window of its own,
// so that the filter bar (the table's command buttons and its filter combo
// boxes) docks on any of the four sides; securities, cross-rates, message
// and news windows split into the table above and a bottom pane below that
// keeps its share of the height. The frame restores and saves its placement,
// bar and split under the slot's document section, and enters the shell's
// child-window registry while it lives.
#include "app/ChildFrames.h"

#include <QPointer>
#include <QRect>

class CMteView;
class CToolBarEx;
class CComboBoxAuto;
class CSplitterFrame;
#include "tableviews/BottomReView.h"
class QMainWindow;
class QAction;
class CRequestSocket;
class QKeyEvent;

// Dock sides as the saved "ToolBarState" numbers them.
enum BarDockSide : int { kDockTop = 59419, kDockLeft = 59420, kDockRight = 59421, kDockBottom = 59422 };

// The rectangle (MDI client coordinates) a window of the table opens at
// without saved values; `w`, `h` the size of the digit "0" in its font.
QRect DefaultFrameRect(const QString& table, int w, int h);
// Whether the filter bar shows without saved values.
bool DefaultBarShown(const QString& table);
// A stored "BottomHeight2" text as a share in percent (0..100).
double BottomShareFromText(const QString& text);

class CChildFrame : public CChildFrameBase {
    Q_OBJECT
public:
    CChildFrame(int slot, const PendingWindowParams& params, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // Builds the bar, the panes and the view, binds the view and restores
    // the placement; false when the window has nothing to show.
    bool BuildClient();

    CMteView* View() const { return m_pView; }
    CRequestSocket* Slot() const;
    QString Board() const { return m_strBoard; }
    QString SecCode() const { return m_strSecCode; }
    QString SecurityDisplayName() const { return m_strSecurityName; }
    CToolBarEx* FilterBar() const { return m_pBar; }
    CComboBoxAuto* BoardFilter() const { return m_pBoardFilter; }
    CComboBoxAuto* SecurityFilter() const { return m_pSecurityFilter; }
    CComboBoxAuto* BrokerRefFilter() const { return m_pBrokerRefFilter; }
    CComboBoxAuto* CurrencySelector() const { return m_pCurrencySelector; }
    CComboBoxAuto* ShiftsFilter() const { return m_pShiftsFilter; }
    CSplitterFrame* Splitter() const { return m_pSplitter; }
    CBottomReView* BottomPane() const { return m_pBottom; }
    QWidget* ChartPane() const { return m_pChartPane; }
    bool HasBottomPane() const { return m_bHasBottomPane; }
    double BottomShare() const { return m_dBottomShare; }
    int BottomHeight() const { return m_nBottomHeight; }
    bool BarShown() const { return m_bBarShown; }
    int BarDockState() const;
    int SavedShowCommand() const { return m_nSavedShowCommand; }
    bool IsClosing() const { return m_bClosing; }

    void ShowFilterBar(bool show);
    // Docks the bar on a side (a BarDockSide).
    void DockBar(int side);
    void RestoreWindowState();
    void SaveWindowState() override;
    void ActivateSlot() override;
    // After a block of the slot was applied the title follows the rows.
    void OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload* payload) override;

    // --- CChildFrameBase ---
    QString DocumentTitle() const override;
    void RefreshFieldChooser() override;
    void RepaintView() override;
    bool GetDisplayOptions(TableDisplayOptions& options) const override;
    bool FrameBarCommand(int id, bool run, bool* checked) override;
    void UpdateCommandStates() override { UpdateBarActions(); }
    void SetDisplayOptions(TableDisplayOptions& options) override;
    // The chart pane below a securities table takes the chart notices.
    bool HasActiveChart() const override;
    void NotifyChart(ChartNotice notice, int slot) override;

    // Ctrl+T, B, L, R dock the bar on a side (or toggle it there), Ctrl+F
    // brings it back; true when the key was one of them.
    bool HandleFrameKey(QKeyEvent* event);

    // The bottom pane reported its height after a drag of the split.
    void OnSplitterMoved(int secondRowHeight);
    // The lower pane about to show a chart: a strip too low to read grows
    // to a readable height, unless the trader has set the split himself;
    // RestoreLowerPane gives the table back what the growth took.
    void GiveLowerPaneRoom();
    void RestoreLowerPane();

    // At least the size the window opened at: Window > Cascade gives each
    // window its size hint, and a table shrunk below it hides its columns.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateFilterBar();
    // The bar's buttons take their commands' states now: enabled, pressed,
    // and while greyed the reason in their tooltips and status tips.
    void UpdateBarActions();
    // The same once the events in hand are done, however many asked.
    void ScheduleBarUpdate();
    // "Table Properties..." (and for an order book "Security Properties...")
    // after the system menu's own items.
    void AddSystemMenuItems();
    void ApplySplit();
    // The rectangle at `place` (MDI client coordinates) that shows the
    // table's columns and a useful number of rows whole, within the
    // main window's client area.
    QRect ContentRect(const QPoint& place) const;

    QMainWindow* m_pInner = nullptr;
    CMteView* m_pView = nullptr;
    CToolBarEx* m_pBar = nullptr;
    CComboBoxAuto* m_pBoardFilter = nullptr;
    CComboBoxAuto* m_pSecurityFilter = nullptr;
    CComboBoxAuto* m_pBrokerRefFilter = nullptr;
    CComboBoxAuto* m_pCurrencySelector = nullptr;
    CComboBoxAuto* m_pShiftsFilter = nullptr;
    CSplitterFrame* m_pSplitter = nullptr;
    QPointer<CBottomReView> m_pBottom;
    QPointer<QWidget> m_pChartPane;
    QString m_strBoard;
    QString m_strSecCode;
    QString m_strSecurityName;
    int m_nBottomHeight = 40;
    double m_dBottomShare = 10.0;
    // The share before GiveLowerPaneRoom grew the pane; negative when it did not.
    double m_dShareBeforeRoom = -1.0;
    // The trader dragged the split in this window.
    bool m_bSplitChosen = false;
    bool m_bHasBottomPane = false;
    bool m_bBarShown = true;
    int m_nSavedShowCommand = 1;
    int m_nCloseRequests = 0;
    bool m_bClosing = false;
    // The window has the size its contents gave it (no saved placement, not
    // resized since): the first rows may size it anew.
    bool m_bContentSized = false;
    bool m_bPlacing = false;
    bool m_bBarUpdatePending = false;
    QSize m_openingSize;
    int m_nWidths[4] = {70, 120, 120, 70};
};
