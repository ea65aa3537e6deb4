#pragma once
// The extended list view of table windows and dialogs: a table view in report
// style (whole rows, fixed row height, no row header) painted by its own
// delegate, over any item model; cells are asked on demand, never stored as
// widget items. On top it keeps a column model that is saved to and restored
// from the profile, a flat header with the sort arrow and per-column tips,
// optional colours per cell that follow row inserts and removals, its own
// grid lines in a colour derived from the background, and column dividers
// that can be dragged inside the list body.
#include "controls/ColorRef.h"
#include "controls/FlatHeaderCtrl.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QTableView>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CListModel;
class CListCtrlExDelegate;

// One column as its owner describes it.
struct LCCOLUMNEX {
    unsigned nStringID = 0;   // string resource "heading\ntooltip"
    int nFormat = 0;          // 0 left, 1 right, 2 centred
    int nWidth = 0;           // remembered width, kept while hidden
    int nOrder = 0;           // display position
    bool bVisible = true;
};

// The colours of one cell, as owners exchange them: the words around the two
// colours are carried unchanged.
struct LVCellColors {
    uint32_t dwReserved1 = 0;
    ColorRef crText = 0;
    ColorRef crBack = 0;
    uint32_t dwReserved2 = 0;
};

// The colours of one row, one entry per column the list had when the row came.
struct CLVItem {
    std::vector<LVCellColors> entries;
};

class CListCtrlEx : public QTableView {
    Q_OBJECT
public:
    // Grid-line styles.
    enum : int { GridVertical = 1, GridHorizontal = 2, GridSystem = 4 };
    // Highlight extents of owner-drawn rows.
    enum : int { HighlightLabel = 0, HighlightAllColumns = 1, HighlightRow = 2 };

    // The room a cell leaves on either side of its text.
    static constexpr int CellTextInset = 6;

    explicit CListCtrlEx(QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    // The list follows any model; its own light model is the default.
    void setModel(QAbstractItemModel* model) override;
    // The light model, or null when the owner set a model of its own.
    CListModel* ListModel() const;
    CFlatHeaderCtrl* GetFlatHeader() const { return m_pFlatHeader; }

    // --- column model ---
    int InsertColumn(int column, const QString& heading, const std::optional<QString>& tip, int format, int width,
                     int key);
    bool DeleteColumn(int column);
    void DeleteAllColumns();
    void RemoveAllHeaderTips();
    int GetColumnCount() const;
    QString GetColumnText(int column) const;
    int GetColumnOrder(int column) const;
    int SetColumnOrder(int column, int order);
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void ShowColumn(int column, bool show);
    bool IsColumnVisible(int column) const;
    void SyncColumnVisibility();
    void ApplyColumnLayout();
    void AutoSizeColumns();
    void ApplyAutosize();
    void FitColumnToContents(int column);
    // Every column at least as wide as its heading and its widest text (a
    // column the user made wider stays so); the last one takes what the
    // list has left, so that the columns grow with the list. Returns the
    // width the columns need.
    int FitColumnsToContents();
    void ReloadColumnTexts();
    // The layout under `section` + "\Columns" of the application profile.
    void LoadColumns(const QString& section);
    void SaveColumns(const QString& section);

    // --- header, sort arrow and tips ---
    void SetSortColumn(int column, bool ascending);
    int GetSortColumn() const;
    int GetSortState(int column) const;   // 1 ascending, -1 descending, 0 not sorted
    int HeaderHitTest(const QPoint& globalPoint) const;
    // The tip of a column (its heading when no text is given) under `toolId`.
    int AddHeaderTip(int column, const std::optional<QString>& tip, int toolId);
    void UpdateHeaderTips();
    // The tip shown at a point of the header's viewport, "" for none.
    QString HeaderTipAt(const QPoint& headerPoint) const;
    QRect HeaderTipRect(int toolId) const;
    QString HeaderTipText(int toolId) const;

    // --- items ---
    int SubItemHitTest(const QPoint& viewportPoint, int* column = nullptr) const;
    // Where a cell's check box or picture sits, in viewport coordinates; a
    // cell without either gives an empty rectangle at the picture's place.
    QRect GetSubItemImageRect(int row, int column) const;
    // Column 0 inserts a row, any other column sets that cell's text; state,
    // image and data apply when they are not -1. Row index or success.
    int SetOrInsertItem(const QString& text, int row, int column, int state = -1, int image = -1, qint64 data = -1);
    int GetItemCount() const;
    int InsertItem(int row, const QString& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, const QVariant& data);
    QVariant GetItemData(int row) const;
    bool SetCheck(int row, bool checked);
    bool GetCheck(int row) const;
    int GetCheckedCount() const;
    // Rows of the light model show a check box.
    void SetCheckBoxes(bool on);

    // --- colours and painting ---
    bool SetCellColors(int row, int column, const LVCellColors& colors);
    bool GetCellColors(int row, int column, LVCellColors& colors) const;
    const std::vector<std::unique_ptr<CLVItem>>& RowColors() const { return m_rowColors; }
    void SetBkColor(ColorRef color);
    ColorRef GetBkColor() const;
    void SetGridLineColor(ColorRef color);
    ColorRef GetGridColor() const;
    void SetGridLines(bool on);
    void SetGridLineStyle(int style);
    bool GridLinesOn() const { return m_bGridLines; }
    int GridLineStyle() const { return m_nGridLineStyle; }
    int SetHighlightType(int type);
    int GetHighlightType() const { return m_nHighlight; }
    void InvalidateItem(int row);
    // Rows are painted as owner-drawn rows (overlay colours, highlight extents).
    void SetOwnerDraw(bool on);
    int RowHeight() const { return m_nRowHeight; }
    // While on, the pointer over the rows is the busy one whatever it is over.
    void SetWaitCursor(bool on);

    // Public options the owners read and toggle.
    bool m_bPerCellColors = false;        // set before the first row comes
    bool m_bDraggableGridlines = false;
    bool m_bAutosizingColumns = false;
    std::vector<LCCOLUMNEX> m_arrColumns;

signals:
    // UM_LIST_COLUMN_DRAGGED: a divider is dragged in the list body.
    void ColumnDragged(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void DrawGridLines(QPainter& dc);

private:
    friend class CListCtrlExDelegate;
    QRect CellImageRect(const QRect& cell, const QModelIndex& index) const;
    enum class DividerDrag { Idle, Armed, Dragging };

    void ConnectModel(QAbstractItemModel* model);
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void RowsReset();
    void OnUpdateTips();
    void OnHeaderDividerDoubleClicked(int column);
    void UpdateRowHeight();
    void ApplyBackground();
    int ColumnKey(int column) const;
    int ContentWidth(int column) const;
    int HeadingWidth(int column) const;
    // The cell under the point 2 pixels left of `p` when `p` is on its right
    // divider; -1 otherwise.
    int DividerColumnAt(const QPoint& p) const;
    void SetCurrentCursor(const QCursor& cursor);
    void PaintCell(QPainter* dc, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // `text` as QFontMetrics::elidedText cuts it to `room` with an ellipsis
    // at the right: whole when its shaped width is within the room.
    QString FittedText(const QFontMetrics& metrics, const QString& text, int room) const;
    QColor ResolveColor(ColorRef color, const QColor& automatic) const;
    int VisibleRowCount(int* top) const;

    CFlatHeaderCtrl* m_pFlatHeader = nullptr;
    CListModel* m_pOwnModel = nullptr;
    CListCtrlExDelegate* m_pDelegate = nullptr;
    std::vector<std::unique_ptr<CLVItem>> m_rowColors;
    std::vector<QMetaObject::Connection> m_modelConnections;
    struct HeaderTip {
        QRect rect;
        QString text;
    };
    std::map<int, HeaderTip> m_tips;

    int m_nHighlight = HighlightRow;
    bool m_bGridLines = false;
    int m_nGridLineStyle = GridVertical | GridHorizontal;
    ColorRef m_crGrid = ColorAutomatic;
    QColor m_crText;
    ColorRef m_crBack = ColorAutomatic;
    QColor m_crHighlight, m_crInactiveHighlight;
    QColor m_crHighlightText, m_crInactiveHighlightText;
    bool m_bOwnerDraw = false;
    int m_nRowHeight = 17;
    // Cell texts' widths, shaped once per distinct text, with the text last
    // cut for a room too narrow: a page shows mostly the texts it showed at
    // its last paint, and shaping a text to elide it was most of a cell's
    // cost. Kept for the metrics they were measured with (the digit's width
    // and the line's height also tell a font resolved anew); forgotten when
    // those change, and started over past a bound.
    struct CellText {
        qreal width = 0;
        int cutRoom = -1;
        QString cut;
    };
    mutable QHash<QString, CellText> m_textWidths;
    mutable std::optional<QFontMetrics> m_textWidthsMetrics;
    int m_nTextWidthsDigit = 0;
    int m_nTextWidthsHeight = 0;

    DividerDrag m_drag = DividerDrag::Idle;
    QCursor m_arrowCursor;
    bool m_bWaitCursor = false;
    QCursor m_dividerCursor;
    QPoint m_ptDragStart;
    int m_nDragColumn = -1;
    int m_nDragStartWidth = 0;
};
