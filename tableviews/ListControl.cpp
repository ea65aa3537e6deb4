/*
 * Forwards plain function calls to the CListCtrlEx behind a QTableView pointer, and to its flat
 * header for header properties and pictures. Each call except CreateList goes through one checked
 * cast; when that fails, setters do nothing and queries return a neutral value.
 */
#include "tableviews/ListControl.h"

#include "controls/ListCtrlEx.h"

namespace listctl {

namespace {
CListCtrlEx* Ex(QTableView* list)
{
    // Null for a null pointer or for another kind of table view, so callers test the result.
    return qobject_cast<CListCtrlEx*>(list);
}
} // namespace

QTableView* CreateList(QWidget* parent)
{
    auto* list = new CListCtrlEx(parent);
    list->setObjectName(QStringLiteral("ctl1003"));
    return list;
}

void SetGridLines(QTableView* list, bool on)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->SetGridLines(on);
}

void SetGridLineStyle(QTableView* list, int style)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->SetGridLineStyle(style);
}

void SetGridColor(QTableView* list, uint32_t colour)
{
    if (CListCtrlEx* ex = Ex(list)) {
        ex->SetGridLineColor(colour);
        // The repaint is asked for here because CMteView::SetGridColor asks for none, while its
        // SetGrid and SetGridlinesStyle repaint themselves.
        ex->viewport()->update();
    }
}

void SetBkColor(QTableView* list, uint32_t colour)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->SetBkColor(colour);
}

uint32_t GetBkColor(QTableView* list)
{
    CListCtrlEx* ex = Ex(list);
    // Without the control the answer is white.
    return ex ? ex->GetBkColor() : 0xFFFFFFu;
}

void SetDraggableGridLines(QTableView* list, bool on)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->m_bDraggableGridlines = on;
}

void SetSortArrow(QTableView* list, int column, bool ascending)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->SetSortColumn(column, ascending);
}

bool SetHeaderProperty(QTableView* list, unsigned property, quint32 value)
{
    CListCtrlEx* ex = Ex(list);
    // False either when the list is not a CListCtrlEx or when the header refuses the property.
    return ex && ex->GetFlatHeader()->SetProperty(property, value);
}

void SetHeaderImages(QTableView* list, const QList<QPixmap>& images)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->GetFlatHeader()->SetImageList(images);
}

int SubItemHitTest(QTableView* list, const QPoint& viewportPoint, int* column)
{
    CListCtrlEx* ex = Ex(list);
    if (!ex) {
        // The column is optional, but when given it is set to -1 here, so the caller does not read
        // an old value.
        if (column)
            *column = -1;
        return -1;
    }
    return ex->SubItemHitTest(viewportPoint, column);
}

QRect SubItemImageRect(QTableView* list, int row, int column)
{
    CListCtrlEx* ex = Ex(list);
    return ex ? ex->GetSubItemImageRect(row, column) : QRect();
}

void FitColumnToContents(QTableView* list, int column)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->FitColumnToContents(column);
}

void SetWaitCursor(QTableView* list, bool on)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->SetWaitCursor(on);
}

void UpdateHeaderTips(QTableView* list)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->UpdateHeaderTips();
}

void RemoveAllHeaderTips(QTableView* list)
{
    if (CListCtrlEx* ex = Ex(list))
        ex->RemoveAllHeaderTips();
}

} // namespace listctl
