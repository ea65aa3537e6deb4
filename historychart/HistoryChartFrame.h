#pragma once
// The MDI child frame of a history chart window: "PLOT" (the trades of a
// slot's security) or "CHART" (a security of a MetaStock folder). Its tool
// bar, captioned "Plot" or "Chart", holds the boards list 34013 ("PLOT"
// only) and the securities list 34014; its client is one CChartView. The
// frame hands the slot's notices to the view and renews the window's
// title from the view's caption.
#include "app/ChartCommands.h"
#include "app/ChildFrames.h"

#include <QList>
#include <QString>

class CChartView;
class CComboBoxAuto;
class CToolBarEx;
class QAction;
class QMainWindow;
class QMdiArea;

class CHistoryChartFrame : public CChildFrameBase, public IMetaStockWindow {
    Q_OBJECT
public:
    CHistoryChartFrame(int slot, const PendingWindowParams& params, QWidget* parent = nullptr);
    ~CHistoryChartFrame() override;

    // Builds the tool bar and the view and runs the view's first update.
    void BuildClient();
    // Takes the place a trades chart of its security was left at, else the
    // size a new chart opens at in the area; the size it opens at is the
    // least the window's arrangements give it.
    void PlaceAsStored(const QMdiArea* area);
    QSize OpeningSize() const { return m_openingSize; }

    CChartView* View() const { return m_pView; }
    CToolBarEx* ToolBar() const { return m_pBar; }
    CComboBoxAuto* BoardsCombo() const { return m_pBoards; }
    CComboBoxAuto* SecuritiesCombo() const { return m_pSecurities; }
    bool IsPlot() const;
    // The shown security's name as the window title shows it.
    QString DisplayName() const { return m_strDisplayName; }
    // The security the window shows changed.
    void SetSecurity(const QString& board, const QString& code, const QString& displayName);
    // Command 32777 "Toolbar": the tool bar shown or hidden.
    void OnToolbar();
    bool ToolbarShown() const;
    // The tool bar's command buttons take the view's states; they run the
    // view's commands.
    void UpdateCommandUI();
    QAction* CommandAction(int id) const;

    // --- CChildFrameBase ---
    QString DocumentTitle() const override;
    bool KeepsOwnData() const override;
    void OnSlotNotice(int message, int wparam, int lparam, const CSlotPayload* payload) override;
    SlotViewKind ViewKind() const override { return SlotViewKind::HistoryChart; }
    void UpdateViewTitle() override;
    bool ViewPrintCommand(int id, bool run, bool* enabled) override;
    void UpdateCommandStates() override { UpdateCommandUI(); }
    // --- IMetaStockWindow: a "CHART" window of a MetaStock folder ---
    bool MetaStockSource(QString& folder, master_record& record) const override;
    // A trades chart keeps its place beside its settings.
    void SaveWindowState() override;
    // Cascading lays windows out at their size hints: a chart's is never
    // less than the size it opened at.
    QSize sizeHint() const override;

protected:
    // A window that closes writes its chart's settings there and then, while
    // the rows of its slot they name still exist: the window itself goes
    // later, after its slot may have let go of them.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();
    void AddCommandButtons();

    QMainWindow* m_pInner = nullptr;
    CToolBarEx* m_pBar = nullptr;
    CComboBoxAuto* m_pBoards = nullptr;
    CComboBoxAuto* m_pSecurities = nullptr;
    CChartView* m_pView = nullptr;
    QString m_strDisplayName;
    QList<QAction*> m_commandActions;
    QSize m_openingSize;
};
