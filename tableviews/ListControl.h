#pragma once
// The table window's list control (CListCtrlEx) behind plain functions. The
// control's header types and the table model's sink types share names, so
// the files that work with replicas reach the control only through here.
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <cstdint>

class QTableView;
class QWidget;

namespace listctl {

// A new list (control 1003) in report style.
QTableView* CreateList(QWidget* parent);
void SetGridLines(QTableView* list, bool on);
void SetGridLineStyle(QTableView* list, int style);
// Colours are 0x00BBGGRR; 0xFF000000 automatic.
void SetGridColor(QTableView* list, uint32_t colour);
void SetBkColor(QTableView* list, uint32_t colour);
uint32_t GetBkColor(QTableView* list);
void SetDraggableGridLines(QTableView* list, bool on);
void SetSortArrow(QTableView* list, int column, bool ascending);
bool SetHeaderProperty(QTableView* list, unsigned property, quint32 value);
void SetHeaderImages(QTableView* list, const QList<QPixmap>& images);
// The row under a viewport point (-1 none) and its column.
int SubItemHitTest(QTableView* list, const QPoint& viewportPoint, int* column);
// The cell's image rectangle (its check box or picture) in viewport points.
QRect SubItemImageRect(QTableView* list, int row, int column);
void FitColumnToContents(QTableView* list, int column);
void SetWaitCursor(QTableView* list, bool on);
void UpdateHeaderTips(QTableView* list);
void RemoveAllHeaderTips(QTableView* list);

} // namespace listctl
