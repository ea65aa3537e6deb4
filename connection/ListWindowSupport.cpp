#include "connection/ListWindowSupport.h"

#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

#include <algorithm>

// --- model -------------------------------------------------------------------------

int CColumnStoreModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CColumnStoreModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_headers.size())
        return QVariant();
    return m_headers[size_t(section)].value(role);
}

bool CColumnStoreModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_headers.size())
        return false;
    m_headers[size_t(section)].insert(role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool CColumnStoreModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) > m_headers.size())
        return false;
    beginInsertColumns(QModelIndex(), column, column + count - 1);
    m_headers.insert(m_headers.begin() + column, size_t(count), QHash<int, QVariant>());
    endInsertColumns();
    return true;
}

bool CColumnStoreModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || size_t(column) + size_t(count) > m_headers.size())
        return false;
    beginRemoveColumns(QModelIndex(), column, column + count - 1);
    m_headers.erase(m_headers.begin() + column, m_headers.begin() + column + count);
    endRemoveColumns();
    return true;
}

Qt::ItemFlags CColumnStoreModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- delegate ----------------------------------------------------------------------

CModelSelectionDelegate::CModelSelectionDelegate(QAbstractItemDelegate* inner, QObject* parent)
    : QStyledItemDelegate(parent), m_inner(inner)
{
}

void CModelSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    m_inner->paint(painter, plain, index);
}

QSize CModelSelectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return m_inner->sizeHint(option, index);
}

// --- window helpers ----------------------------------------------------------------

bool StepOpacityKey(const QKeyEvent* event, int& percent)
{
    if (!event || !(event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:   // the main keyboard's plus key, unshifted
        percent = std::min(100, percent + 10);
        return true;
    case Qt::Key_Minus:
        percent = std::max(10, percent - 10);
        return true;
    default:
        return false;
    }
}

void RestoreToolWindow(QWidget* window, const QString& section, const QRect& defaultRect)
{
    const CProfile* profile = AppProfile();
    const bool visible = profile && profile->GetProfileInt(section, QStringLiteral("Visible"), 0) != 0;
    if (!RestoreWindowPlacement(section, window))
        window->setGeometry(defaultRect);
    window->setVisible(visible);
}

// --- menus -------------------------------------------------------------------------

namespace {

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
        QAction* action = MakeAction(popup, Heading(column.nStringID), int(column.nStringID));
        action->setCheckable(true);
        popup->addAction(action);
    }
    menu->insertMenu(before, popup);
    return popup;
}

bool HeaderSortCommandEnabled(const CListCtrlEx* list, int column, int command)
{
    switch (command) {
    case ID_SORT_ASCENDING: return column >= 0 && list->GetSortState(column) != 1;
    case ID_SORT_DESCENDING: return column >= 0 && list->GetSortState(column) != -1;
    case ID_SORT_NONE: return list->GetSortColumn() >= 0;
    default: return false;
    }
}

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

QList<QPixmap> LoadImageStrip(int bitmapId, int width)
{
    QList<QPixmap> images;
    const QPixmap strip = LoadResBitmap(bitmapId);
    if (strip.isNull() || width <= 0)
        return images;
    QImage picture = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    for (int x = 0; x + width <= picture.width(); x += width)
        images.append(QPixmap::fromImage(picture.copy(x, 0, width, picture.height())));
    return images;
}

namespace {
ContextMenuRunner g_menuRunner;
}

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

int DefaultColumnWidth(const CListCtrlEx* list, int designedWidth, const QString& heading, const QString& widestCell,
                       int imageWidth)
{
    if (!list)
        return designedWidth;
    // The header's spacing on both sides of the text and before the 8-pixel
    // arrow; a cell's text margins, and the image's margins when it has one.
    constexpr int kHeadingExtra = 4 + 4 + 4 + 8;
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
        if (id == 0)
            continue;
        bool checked = false;
        action->setEnabled(state(id, &checked));
        if (action->isCheckable())
            action->setChecked(checked);
    }
}
