#pragma once
// The view of a table window: one table of one slot in a list. When it is
// bound it attaches the list to the slot's replica of the table (the
// replica then inserts, updates and removes the list's rows itself as blocks
// arrive), applies the window's saved settings, and from then on keeps the
// title, the timers' repaints, the order-book merge, the marks, sorting and
// columns, keys and row activation, and the bottom pane. Closing saves the
// settings and, for the last window of a table, closes the table at the
// gateway.
#include "tableviews/BottomReView.h"
#include "tableviews/ViewSettings.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CChildFrame;
class CColumnFitter;
class CRequestSocket;
class CTableBase;
class CTableListModel;
class CBottomReView;
class CHeaderDragOut;
class CItem;
class CMicexMessage;
class QTableView;
class QTimer;
class QMenu;
class QMouseEvent;

// Command ids the view handles.
namespace viewcmd {
enum : int {
    TechDetail = 32775,
    ReverseOrder = 32786,
    AlternateView = 32789,
    Options = 32788,
    ColumnHeader = 32784,
    MarkRows = 32782,
    Gridlines = 37019,
    Select = 34009,
    SortAscending = 34006,
    SortDescending = 34007,
    SetUnsorted = 34008,
    Hide = 34082,
    RestoreColumns = 34042,
    BestBuyInCenter = 34026,
    BestSellInCenter = 34027,
    PlainText = 34040,
    SetFont = 34039,
    ExtendedData = 34060,
    ResizeToFit = 34061,
    AggregatedData = 34077,
    TableProperties = 34078,
    RefreshTable = 34000,
    SaveTable = 32772,
    Toolbar = 32777,
    ReplyToAuthor = 36009,
    RemoveStopOrder = 36013,
};
}

// The replica a table name binds to in the slot, or null (tables no window
// shows); ORDERBOOK binds by the security's request text.
CTableBase* BindingReplica(CRequestSocket& slot, const QString& table, const QString& securityKey);

// Tells every table window of the slot, once the current event is through,
// that the personal or hot lists of a table changed.
void PostListsChanged(int slot, int tableCode);

// The font dialog of "Set Font": the chosen font, nothing when cancelled.
class CMteView;
using BottomFontPicker = std::function<std::optional<QFont>(CMteView* view, const QFont& initial)>;
// Tests answer the dialog themselves; an empty picker restores the dialog.
void SetBottomFontPicker(BottomFontPicker picker);

class CMteView : public QWidget {
    Q_OBJECT
public:
    CMteView(CChildFrame* frame, int slot, const QString& table, QWidget* parent = nullptr);
    ~CMteView() override;

    // Binds to the slot's replica and applies the saved settings; false when
    // the window has nothing to show (it is then closed unseen).
    bool OnInitialUpdate();
    // Saves and unbinds; the table closes at the gateway when this was its
    // last window. Runs once.
    void OnDestroy();

    // "<slot caption>: <table> (shown/total)" and its suffixes.
    void UpdateTitle();
    QString Title() const { return m_strTitle; }

    int SlotIndex() const { return m_nSlot; }
    CChildFrame* ChildFrame() const { return m_pFrame; }
    QString TableName() const { return m_strTable; }
    int TableCode() const { return m_nTableCode; }
    CTableBase* Replica() const { return m_pReplica; }
    CRequestSocket* Slot() const;
    QTableView* List() const { return m_pList; }
    CTableListModel* Model() const { return m_pModel.get(); }
    ViewOptions& Options() { return m_options; }
    const ViewKeys& Keys() const { return m_keys; }
    void SetBottomPane(CBottomReView* pane) { m_pBottom = pane; }

    // --- Selection helpers ---
    int GetSelectedCount() const;
    int GetRowCount(int flags) const;
    // A copy of the single selected row (the caller owns it), or null.
    std::unique_ptr<CItem> GetSelectedRow() const;
    std::unique_ptr<CItem> GetSelectionMarkRow() const;
    void SelectAll();

    // --- Commands ---
    // Runs a command of the view; false when it is not the view's.
    bool OnCommand(int id);
    // Whether the command is enabled and checked now.
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    // Why a command of the view's own is greyed; empty when it is not.
    QString CommandGreyedReason(int id) const;
    // Opens what a row leads to (an order book, a dialog); `point` is a
    // viewport point of the list ((0,0) from the keyboard).
    void ActivateRow(int code, const QPoint& point);
    void TogglePersonalSelected();
    void TogglePersonalRow(int item);
    void ToggleHotSelected();
    void ToggleHotRow(int item);
    void SortOrderbook();
    void UpdateBottomPane();
    // WM_VIEW_NEWTEXTROW: a new message or news row of that table came into
    // view; a window of that table shows its text.
    void OnNewTextRow(int tableCode);
    // The personal or hot lists of a table of the slot changed.
    void OnListsChanged(int tableCode);
    // "Set Font" of the bottom pane.
    void OnSetBottomFont();

    // --- Display options ---
    void SetHeader(bool on);
    void SetShowSelAlways(bool on);
    void SetGrid(bool on);
    void SetGridlinesStyle(int style);
    void SetDragGrid(bool on);
    void SetGridColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    void SetBkgColor(COLORREF colour);
    void ApplyFontOptions(const QByteArray& logFont, bool useSystemFont);
    void UpdateSystemMenu();
    // The row and header pictures for the list font's height.
    void ApplyImageStrips(const QFont& font);
    // The text colour the list uses now.
    COLORREF ResolvedTextColour() const { return m_crResolvedText; }

    // The header column under the last left press, and its field id.
    int ContextColumn() const { return m_nContextColumn; }
    // The field under the last click in a selected row (0: none).
    int64_t ContextField() const { return m_nContextField; }
    void SetContextColumn(int column, int64_t field)
    {
        m_nContextColumn = column;
        m_nContextField = field;
    }
    int NewestRow() const { return m_nNewestRow; }
    void TrackContextColumn(const QPoint& viewportPoint);

    // Opens the order books of the selected SECURITIES rows at a screen
    // point, each further one 110 pixels to the right (the drop of a row drag).
    void DropSecurities(const QPoint& globalPoint);
    // A header column dropped outside the header is hidden, unless it is the
    // last one; true when it was hidden.
    bool DragColumnOut(int column);
    // Ends a row drag without a drop, and a column drag of the header
    // without its drag-out (a key, the frame's cancel).
    void CancelDrag();
    bool IsDraggingRows() const { return m_pDragImage != nullptr; }
    // The header's drag-out watcher (IsDraggedOut, properties 4 and 5).
    CHeaderDragOut* HeaderDrag() const { return m_pHeaderDrag; }
    // The column chooser shows this view's columns anew (once, after the change).
    void NotifyColumnsChanged();
    // The size of the list that shows its columns and `rows` rows whole.
    QSize ContentSize(int rows) const;
    CColumnFitter* ColumnFitter() const { return m_pFitter; }

signals:
    // The title changed.
    void TitleChanged(const QString& title);
    // Something the commands' states depend on changed: the selection, or a
    // command ran (from a button, a menu or a key).
    void CommandStatesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    bool RunCommand(int id);
    bool HeaderEvent(QEvent* event);
    bool RowDragMove(QMouseEvent* mouse);
    bool RowDragDrop(QMouseEvent* mouse);
    bool IsOrdersListAt(const QPoint& global) const;
    const CMicexMessage* Description() const;
    bool Terminated() const;
    bool TradingDisabled() const;
    void OnTimer();
    void ShowContextMenu(const QPoint& globalPoint, int headerColumn = -1);
    void OnHeaderClicked(int column);
    void ApplyDisplayOptions();
    void ReloadLayout(bool clearRows);
    void ScheduleTitle();
    void WritePersonalMark(CItem* row);
    void OnSelectionChanged();
    void FillTextPane();
    void OnRowsArrived();

    CChildFrame* m_pFrame;
    int m_nSlot;
    QString m_strTable;
    int m_nTableCode = 0;
    CTableBase* m_pReplica = nullptr;
    QTableView* m_pList = nullptr;
    std::unique_ptr<CTableListModel> m_pModel;
    QPointer<CBottomReView> m_pBottom;
    ViewOptions m_options;
    ViewKeys m_keys;
    QString m_strTitle;
    COLORREF m_crResolvedText = 0;
    QTimer* m_pTimer = nullptr;
    int m_nTimerId = 0;
    int64_t m_nLastOwnOrderStamp = 0;
    int m_nContextColumn = -1;
    int64_t m_nContextField = 0;
    bool m_bBound = false;
    bool m_bDestroyed = false;
    bool m_bTitlePending = false;
    bool m_bChooserPending = false;
    // The row id of the newest message or news item while it is shown as new; -1 none.
    int m_nNewestRow = -1;
    CHeaderDragOut* m_pHeaderDrag = nullptr;
    CColumnFitter* m_pFitter = nullptr;
    // Row drag: armed by a press, started by a move past the drag distance.
    bool m_bDragArmed = false;
    QPoint m_ptDragStart;
    QPointer<QWidget> m_pDragImage;
    // The direction ("B" or "S") of the order-book quote being dragged.
    QString m_strDragDirection;
};
