#pragma once
// The context menu of a table window, assembled for the window's table: the
// sort and hide items of the column under the click, the table's trading,
// filter and display items with its default item, and the work items every
// window has. The chosen command runs as the window's command.
#include <QString>

#include <functional>

class CMteView;
class QMenu;
class QWidget;

// Popups other folders lend the menu by name: "Filter" + a table's filter
// group (ORDERS, TRADES, SECURITIES, HOLDING, ALL_TRADES, STOPORDERS,
// INDEXES, NEGDEALS, CROSSRATES, ASSETS ...) and "Report" (TRADES). A popup
// nobody lends is left out together with its item.
using ViewPopupFactory = std::function<QMenu*(CMteView& view, QWidget* parent)>;
void RegisterViewPopup(const QString& name, ViewPopupFactory factory);

// Fills the menu for the view; `headerColumn` is the header column under
// the click, -1 when the click was not on the header.
void BuildViewContextMenu(CMteView& view, QMenu& menu, int headerColumn);
