#pragma once

// What the two list tool windows (the connection manager and the event
// viewer) share: a list model whose rows are keys and whose cells are made on
// demand, a delegate that leaves the selection colours to that model, the
// opacity keys, the placement and visibility at start, and the header parts
// of their context menus (sort items and the column visibility pop-up).
#include "controls/WindowOpacity.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class CListCtrlEx;
class QKeyEvent;
class QMenu;
class QWidget;

// A table model that keeps only the column headers the list inserts (the
// list's column layout inserts them one by one); rows and cells are the
// derived model's.
class CColumnStoreModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<QHash<int, QVariant>> m_headers;
};

// Paints through the list's own delegate with the selected state taken off:
// the model answers the colours of selected rows itself (a tint of the
// background while the list shows its selection).
class CModelSelectionDelegate : public QStyledItemDelegate {
public:
    CModelSelectionDelegate(QAbstractItemDelegate* inner, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* m_inner;
};

// Makes the window translucent at `percent` (100 and above: opaque).

// Ctrl with plus (main keyboard or numeric pad) raises the percentage by 10
// up to 100, Ctrl with minus lowers it by 10 down to 10. True when the key
// was one of them (and is consumed), with `percent` changed.
bool StepOpacityKey(const QKeyEvent* event, int& percent);

// Places a tool window from its section's "WP", or at the default rectangle
// when there is none, and shows it only when the section's "Visible" is set.
void RestoreToolWindow(QWidget* window, const QString& section, const QRect& defaultRect);

// The context-menu header part: when `column` is a column, the items "Sort
// by "<heading>" Ascending" (34006), "... Descenting" (34007) and "Set
// Unsorted" (34008) and a separator at the top of the menu.
void InsertHeaderSortItems(QMenu* menu, CListCtrlEx* list, int column);
// The "Visibility" pop-up: one checkable item per column descriptor, its
// command id the column's string id; inserted before the action `before`
// (appended when null).
QMenu* InsertVisibilityMenu(QMenu* menu, CListCtrlEx* list, QAction* before);

// The state of a sort command of the header items for `column`: enabled
// unless already sorted that way (34006, 34007), or while there is a sort
// (34008).
bool HeaderSortCommandEnabled(const CListCtrlEx* list, int column, int command);

// Command ids the two windows share.
enum ListWindowCommand : int {
    ID_SORT_ASCENDING = 34006,
    ID_SORT_DESCENDING = 34007,
    ID_SORT_NONE = 34008,
    ID_SHOW_SEL_ALWAYS = 34144,
    ID_COLUMNS_RESIZE = 33996,
    ID_COLUMNS_DEFAULT = 33989,
    ID_COLUMNS_AUTOSIZE = 34122,
    ID_COLUMNS_DRAGGABLE = 34121,
};

// The width a column starts with when no layout is saved: the designed
// width, or more where the list's font needs more for the heading (with the
// sort arrow) or for `widestCell`, the widest fixed text the column shows,
// after an image of `imageWidth` pixels. Saved widths are taken as they are.
int DefaultColumnWidth(const CListCtrlEx* list, int designedWidth, const QString& heading,
                       const QString& widestCell = QString(), int imageWidth = 0);

// Runs a context menu at a screen point. Tests replace the runner, since
// the menu would wait for a user; the previous runner is returned, and an
// empty one restores the menu's own loop.
using ContextMenuRunner = std::function<void(QMenu* menu, const QPoint& globalPoint)>;
ContextMenuRunner SetContextMenuRunner(ContextMenuRunner runner);
void RunContextMenu(QMenu* menu, const QPoint& globalPoint);

// Finds the action of a command id anywhere in the menu and its pop-ups.
QAction* FindCommand(QMenu* menu, int id);

// The images of a bitmap strip of `width`-pixel pictures, white transparent.
QList<QPixmap> LoadImageStrip(int bitmapId, int width);

// Runs `run` with the command id of every item of the menu and its pop-ups
// that has one, when the item is chosen.
void ConnectMenuCommands(QMenu* menu, QObject* context, const std::function<void(int id)>& run);
// Enables and checks every command item of the menu and its pop-ups as
// `state` answers (enabled, and the check mark through `checked`).
void UpdateMenuCommands(QMenu* menu, const std::function<bool(int id, bool* checked)>& state);
