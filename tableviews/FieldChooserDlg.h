#pragma once

#include "controls/WindowOpacity.h"
// The column chooser: a tool window of the main window that lists every
// field of the active table window's table, whether its column is shown,
// whether the table is sorted by it, its place and width in the header and
// whether it is requested from the gateway. From it the user shows and
// hides columns, types a place or a width, sorts the table and adds fields
// to or removes them from the requested ones. Fields 4000 to 4003 (the mark
// column and its kin) never change through it.
#include "app/ShellRegistry.h"
#include "tableviews/ViewCommands.h"

#include <QDialog>
#include <QRect>
#include <QPointer>

struct BASEFIELD;
class CFHDragWnd;
class CFlatHeaderCtrl;
class CListCtrlEx;
class CMteView;
class QTimer;
class CTableBase;
class QComboBox;
class QLineEdit;
class QMouseEvent;


// The chooser shows the view's columns anew when it is bound to it.
void NotifyFieldChooser(CMteView* view);

// The marker of the drop place inside the field list while a field is
// dragged: two red arrowheads pointing at each other across a list row.
class CFVDropWnd : public QWidget {
    Q_OBJECT
public:
    explicit CFVDropWnd(const QColor& colour);
    // Sizes it `width` pixels wide and 11 high and gives it its shape.
    bool Create(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

class CFieldChooserDlg : public QDialog, public IFieldChooserBinding, public IToolWindowView {
    Q_OBJECT
public:
    // List orders.
    enum : int { OrderUnsorted = 0, OrderByPosition = 1, OrderByName = 2 };
    // Columns of the field list.
    enum : int { ColVisible, ColSort, ColName, ColPosition, ColWidth, ColRequested };

    explicit CFieldChooserDlg(QWidget* parent = nullptr);
    ~CFieldChooserDlg() override;

    // --- IFieldChooserBinding / IToolWindowView ---
    void SetView(CMteView* view) override;
    void Unbind() override { SetView(nullptr); }
    void Refresh(int flag) override { Fill(flag != 0); }

    CMteView* BoundView() const { return m_pView; }
    CListCtrlEx* FieldList() const { return m_pList; }
    int ListOrder() const { return m_nListOrder; }
    void SetListOrder(int order);
    // The field (index in the table's column set) of a list row, or -1.
    int FieldOfRow(int row) const;
    int RowOfField(int field) const;

    // The commands of its menu and keys on the selected rows.
    void ShowHideSelected();
    void SetLoadableSelected(bool requested);
    void SortSelected(int direction);
    void SetUnsorted();
    // A typed place or width of the field of a row.
    void SetFieldPosition(int row, int position);
    void SetFieldWidth(int row, int width);
    // Ctrl with "+" or "-": the opacity setting by ten, within 10 to 100.
    void ChangeOpacity(int step);
    int Opacity() const { return m_nOpacity; }

    // Dragging a field (the list row) into the table's header, by screen
    // points; the mouse of the field list drives them.
    bool BeginFieldDrag(int row);
    void MoveFieldDrag(const QPoint& globalPoint);
    void DropField(const QPoint& globalPoint);
    bool IsDraggingField() const { return m_bDragging; }
    // The divider of the table header last reported during the drag, -1 none.
    int HeaderDropPosition() const { return m_nHeaderDrop; }
    CFVDropWnd* DropMarker() const { return m_pDropMarker; }
    // No drag picture outlives its drag.
    void DestroyDragImage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Fills the field list; without `rebuild` the fields keep their rows
    // unless `reorder` (a field was moved) makes them follow the header.
    void Fill(bool rebuild, bool reorder = false);
    void FillWindowCombo();
    void UpdateRow(int row);
    void OpenEditor(int row, int column);
    void CommitEditor(bool commit);
    bool HandleKey(QKeyEvent* event);
    CTableBase* Table() const;
    static bool InputLockedForChooser();
    QList<int> SelectedRows() const;
    static bool IsSpecial(int64_t id) { return id >= 4000 && id <= 4003; }
    // The picture of the first column: shown or hidden, told apart for the
    // fields the table receives or holds by default and for the fixed ones.
    static int VisibleImage(const BASEFIELD& field, bool shown);
    // A press on the picture of a row shows or hides the selected fields.
    bool OnVisibleImage(QMouseEvent* mouse);

    QComboBox* m_pWindows = nullptr;
    CListCtrlEx* m_pList = nullptr;
    QPointer<CMteView> m_pView;
    int m_nListOrder = OrderByPosition;
    int m_nOpacity = 100;
    QPointer<QLineEdit> m_pEditor;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    // Field drag.
    CFlatHeaderCtrl* Header() const;
    int FixedColumns() const;
    int HeaderColumnOfField(int field) const;
    void ShowDropMarker(const QPoint& globalPoint);
    void EndFieldDrag();
    bool m_bDragArmed = false;
    QPoint m_ptDragStart;
    bool m_bDragging = false;
    int m_nDragField = -1;
    int m_nHeaderDrop = -1;
    QRect m_rcList;
    QPointer<CFHDragWnd> m_pDragImage;
    QPointer<CFVDropWnd> m_pDropMarker;
    QTimer* m_pScrollUp = nullptr;
    QTimer* m_pScrollDown = nullptr;
};
