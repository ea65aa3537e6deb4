#pragma once
// What the list windows share of their columns and context menus: the
// width a column starts with, the sort items a click on a heading puts on
// top of the menu, the column "Visibility" pop-up, commands carried by menu
// items as ids, and a menu runner that tests replace.
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>

class CListCtrlEx;
class QAction;
class QMenu;
class QObject;
class QWidget;

// The width a column starts with when no layout is saved: the designed
// width, or more where the list's font needs more for the heading (with the
// sort arrow) or for `widestCell`, the widest fixed text the column shows,
// after an image of `imageWidth` pixels. Saved widths are taken as they are.
int DefaultColumnWidth(const CListCtrlEx* list, int designedWidth, const QString& heading,
                       const QString& widestCell = QString(), int imageWidth = 0);

// A list window opened without a saved placement ("WP" of `section`) takes
// the size at which its list shows every shown column and `rows` rows whole,
// at least `minimum`, within the screen; its place stays. The list must
// fill the window but for fixed margins (anchored on all sides).
void FitWindowToList(QWidget* window, const QString& section, const CListCtrlEx* list, int rows,
                     const QSize& minimum = QSize());

// The context-menu header part: when `column` is a column, the items "Sort
// by "<heading>" Ascending" (34006), "... Descending" (34007) and "Set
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

// Command ids the list windows share.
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

// Runs a context menu at a screen point. Tests replace the runner, since
// the menu would wait for a user; the previous runner is returned, and an
// empty one restores the menu's own loop.
using ContextMenuRunner = std::function<void(QMenu* menu, const QPoint& globalPoint)>;
ContextMenuRunner SetContextMenuRunner(ContextMenuRunner runner);
void RunContextMenu(QMenu* menu, const QPoint& globalPoint);

// Finds the action of a command id anywhere in the menu and its pop-ups.
QAction* FindCommand(QMenu* menu, int id);

// Runs `run` with the command id of every item of the menu and its pop-ups
// that has one, when the item is chosen.
void ConnectMenuCommands(QMenu* menu, QObject* context, const std::function<void(int id)>& run);
// Enables and checks every command item of the menu and its pop-ups as
// `state` answers (enabled, and the check mark through `checked`).
void UpdateMenuCommands(QMenu* menu, const std::function<bool(int id, bool* checked)>& state);
