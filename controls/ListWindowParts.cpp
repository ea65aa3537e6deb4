/*
 * Builds, updates and runs the context menus of list windows, and sizes columns and windows to
 * what a list shows. Menu entries carry a command id, and the helpers share it: the insert
 * functions attach it, FindCommand looks it up, UpdateMenuCommands sets each entry's state by it
 * and ConnectMenuCommands passes it to a handler. Entries must be in the menu before these walk
 * it, and states belong before RunContextMenu shows it. The sizing part measures headings and
 * cells with the fonts of the header and the list.
 */
#include "controls/ListWindowParts.h"

#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"

#include <QFontMetrics>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// --- menus -------------------------------------------------------------------------

namespace {

// Keeps the part before the first line feed, so "Size\nSize of the file" gives "Size"; a string
// without one is returned whole.
QString Heading(unsigned stringId)
{
    const QString text = LoadResString(int(stringId));
    const qsizetype lf = text.indexOf(u'\n');
    return lf < 0 ? text : text.left(lf);
}

QAction* MakeAction(QMenu* owner, const QString& text, int id)
{
    auto* action = new QAction(text, owner);
    SetCommandId(action, id);
    return action;
}

} // namespace

void InsertHeaderSortItems(QMenu* menu, CListCtrlEx* list, int column)
{
    if (!menu || !list || column < 0 || size_t(column) >= list->m_arrColumns.size())
        return;
    const QString heading = Heading(list->m_arrColumns[size_t(column)].nStringID);
    // Taken before anything is inserted, so that the three items and then the separator all land
    // above the old first entry, in this order. In an empty menu it is null, and Qt appends
    // instead.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    const QList<QAction*> items = {
        MakeAction(menu, LoadResString(4363).replace(QLatin1String("%s"), heading), ID_SORT_ASCENDING),
        MakeAction(menu, LoadResString(4364).replace(QLatin1String("%s"), heading), ID_SORT_DESCENDING),
        MakeAction(menu, LoadResString(4365), ID_SORT_NONE),
    };
    menu->insertActions(first, items);
    menu->insertSeparator(first);
}

QMenu* InsertVisibilityMenu(QMenu* menu, CListCtrlEx* list, QAction* before)
{
    auto* popup = new QMenu(LoadResString(4367), menu);
    for (const LCCOLUMNEX& column : list->m_arrColumns) {
        // The heading's string id doubles as the command id, so a handler can tell the column from
        // it. The check marks start off and are set by UpdateMenuCommands.
        QAction* action = MakeAction(popup, Heading(column.nStringID), int(column.nStringID));
        action->setCheckable(true);
        popup->addAction(action);
    }
    menu->insertMenu(before, popup);
    return popup;
}

// A sort command is disabled when it would change nothing: ascending on a column already sorted
// that way, or removing the sort when no column has one. Sorting also needs a column, so -1
// disables both directions.
bool HeaderSortCommandEnabled(const CListCtrlEx* list, int column, int command)
{
    switch (command) {
    case ID_SORT_ASCENDING: return column >= 0 && list->GetSortState(column) != 1;
    case ID_SORT_DESCENDING: return column >= 0 && list->GetSortState(column) != -1;
    case ID_SORT_NONE: return list->GetSortColumn() >= 0;
    default: return false;
    }
}

// Searches depth first and returns the first match; an entry's own id is tested before its
// submenu. An entry without a submenu passes null, which ends the recursion.
QAction* FindCommand(QMenu* menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (CommandId(action) == id)
            return action;
        if (QAction* inner = FindCommand(action->menu(), id))
            return inner;
    }
    return nullptr;
}

namespace {
ContextMenuRunner g_menuRunner;
}

// Returns the runner that was in place so that the caller can put it back; an empty one restores
// the normal display of menus.
ContextMenuRunner SetContextMenuRunner(ContextMenuRunner runner)
{
    ContextMenuRunner previous = std::move(g_menuRunner);
    g_menuRunner = std::move(runner);
    return previous;
}

void RunContextMenu(QMenu* menu, const QPoint& globalPoint)
{
    if (!menu)
        return;
    if (g_menuRunner)
        g_menuRunner(menu, globalPoint);
    else
        menu->exec(globalPoint);
}

// Call it once per menu: a second call adds a second connection, and each choice would then run
// twice. Every connection holds its own copy of the handler and ends when the context object is
// destroyed.
void ConnectMenuCommands(QMenu* menu, QObject* context, const std::function<void(int id)>& run)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            ConnectMenuCommands(action->menu(), context, run);
        else if (const int id = CommandId(action); id != 0)
            QObject::connect(action, &QAction::triggered, context, [run, id] { run(id); });
    }
}

void UpdateMenuCommands(QMenu* menu, const std::function<bool(int id, bool* checked)>& state)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            UpdateMenuCommands(action->menu(), state);
            continue;
        }
        const int id = CommandId(action);
        // Entries without a command, such as separators, keep the state they have.
        if (id == 0)
            continue;
        bool checked = false;
        action->setEnabled(state(id, &checked));
        // Setting the check mark emits toggled but not triggered, so the handlers from
        // ConnectMenuCommands do not run here.
        if (action->isCheckable())
            action->setChecked(checked);
    }
}

// The widest of three needs wins. With a designed width of 60, a heading of 70 pixels and a cell
// of 80 with a 16-pixel image, the heading needs 94 and the cell 80 + 12 + 24 = 116, so the result
// is 116.
int DefaultColumnWidth(const CListCtrlEx* list, int designedWidth, const QString& heading, const QString& widestCell,
                       int imageWidth)
{
    if (!list)
        return designedWidth;
    // The header's spacing inside both edges, the 8-pixel sort arrow and the
    // spacing on both sides of it (a right-aligned heading keeps two between
    // its arrow and its text); a cell's text margins, and the image's
    // margins when it has one.
    constexpr int kHeadingExtra = 4 + 4 + 8 + 4 + 4;
    // Twice CListCtrlEx::CellTextInset; the two must change together.
    constexpr int kCellExtra = 12;
    constexpr int kImageExtra = 8;
    int width = designedWidth;
    if (const CFlatHeaderCtrl* header = list->GetFlatHeader())
        width = std::max(width, header->fontMetrics().horizontalAdvance(heading) + kHeadingExtra);
    if (!widestCell.isEmpty()) {
        const int image = imageWidth > 0 ? imageWidth + kImageExtra : 0;
        width = std::max(width, list->fontMetrics().horizontalAdvance(widestCell) + kCellExtra + image);
    }
    return width;
}

void FitWindowToList(QWidget* window, const QString& section, const CListCtrlEx* list, int rows, const QSize& minimum)
{
    const CProfile* profile = AppProfile();
    QByteArray placement;
    // A placement already stored in the profile wins, and neither the columns nor the window are
    // touched.
    if (!window || !list || (profile && profile->GetProfileBinary(section, QStringLiteral("WP"), placement)))
        return;
    // The list takes its place in the window as it stands (a hidden window
    // gets its resize only when shown).
    if (window->layout()) {
        window->layout()->activate();
    } else {
        QResizeEvent resize(window->size(), window->size());
        QCoreApplication::sendEvent(window, &resize);
    }
    // Shown columns narrower than their texts grow to them.
    QHeaderView* header = list->horizontalHeader();
    // QTableView makes sizeHintForColumn protected; it is public in the base class, and the
    // virtual call still reaches the table's version.
    const auto* view = static_cast<const QAbstractItemView*>(list);
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > 0)
            header->resizeSection(c, std::max(header->sectionSize(c), view->sizeHintForColumn(c)));
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int heading = header->isHidden() ? 0 : header->sizeHint().height();
    const QSize wanted(header->length() + scrollBar + frame,
                       heading + std::max(rows, 1) * list->verticalHeader()->defaultSectionSize() + frame);
    // Window minus list is the room everything else takes. A 400 by 300 window around a 380 by 200
    // list that wants 500 by 250 becomes 520 by 350.
    QSize size = window->size() - list->size() + wanted;
    size = size.expandedTo(minimum);
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        // A window that would reach past the screen moves back onto it, and
        // is made smaller only where the screen itself has not the room.
        const QRect room = screen->availableGeometry();
        // Applied after the minimum, so the screen's limit wins when the two conflict.
        size = size.boundedTo(room.size());
        // QRect::right() is the last pixel inside, hence the + 1. On a room from 0 to 1919, a
        // window 800 wide at 1500 moves to 1120; the outer max keeps the left edge on the screen.
        const int x = std::max(room.left(), std::min(window->x(), room.right() + 1 - size.width()));
        const int y = std::max(room.top(), std::min(window->y(), room.bottom() + 1 - size.height()));
        if (x != window->x() || y != window->y())
            window->move(x, y);
    }
    window->resize(size);
}
