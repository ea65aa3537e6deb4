#pragma once
// The context menu of a table's scroll bars: the platform's moves (here,
// the edges, a page, a step), each greyed while it would not move the bar,
// with the reason in its tooltip and status tip.
#include <QPoint>

class QMenu;
class QScrollBar;
class QWidget;

// The menu for a right click at `pos` (the bar's coordinates), owned by
// `parent`.
QMenu* CreateScrollBarMenu(QScrollBar& bar, const QPoint& pos, QWidget* parent);
// The bar shows that menu on a right click instead of the platform's.
void InstallScrollBarMenu(QScrollBar* bar);
