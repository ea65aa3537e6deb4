/*
 * Presents the rows of a table replica to a QTableView without copying the cells: the model holds
 * only a row count, the header columns and the look of one cell. data() finds the item and the
 * field through RowAt and FieldAt, asks the replica for the text, and takes colours and image from
 * LookOf. The Items... methods report changes of the replica's rows, keep m_nRows in step and drop
 * the kept look. Widths, column order, selection and scrolling live in the view, which may be
 * gone, so each method that uses it checks first.
 */
#include "tableviews/TableListModel.h"

#include "controls/ListCtrlEx.h"
#include "controls/ListRoles.h"

#include "tablemodel/Columns.h"
#include "tablemodel/TableBase.h"
#include "tables/Item.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Gives null once the view has been deleted, which is why callers test the result each time and do
// not keep it.
QTableView* ViewOf(const QPointer<QTableView>& list)
{
    return list.data();
}

} // namespace

QString ShownCellText(const QString& text, const CellTextRules& rules)
{
    // Tested before the text is touched, so hidden data leaves nothing of itself in the cell, not
    // even its length.
    if (rules.hideData && rules.hideData())
        return QStringLiteral("- - -");
    // The cut comes before the line breaks are joined, so a joined text can end up shorter than
    // kMaxCellText: each "\r\n" counted as two characters and becomes one.
    QString shown = text.left(kMaxCellText);
    if (rules.joinLineBreaks)
        shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return shown;
}

CTableListModel::CTableListModel(QTableView* list, QObject* parent) : QAbstractTableModel(parent), m_list(list) {}

CTableListModel::~CTableListModel() = default;

CItem* CTableListModel::RowAt(int row) const
{
    // The limit is the count announced to the view, not the replica's own, so a row not yet
    // reported through ItemsInserted cannot be reached.
    if (!m_replica || row < 0 || row >= m_nRows)
        return nullptr;
    return m_replica->Items().RowAt(row);
}

const BASEFIELD* CTableListModel::FieldAt(int column) const
{
    if (!m_replica || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    // The key is the index of the field in the replica's descriptor list. It stays with the column
    // when others are inserted or removed, while the column number shifts.
    return m_replica->m_fields.At(m_columns[size_t(column)].key);
}

int CTableListModel::ColumnOfField(int64_t fieldId) const
{
    // Returns the first column showing the field, or -1 when no column does.
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (const BASEFIELD* f = FieldAt(c); f && f->id == fieldId)
            return c;
    return -1;
}

int CTableListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int CTableListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const CTableListModel::CellLook& CTableListModel::LookOf(int row, int column, CItem* item) const
{
    // The view asks for text colour, background and image of a cell in separate calls, so the last
    // result is kept and the replica computes them once. The item is part of the key because
    // another item can come to stand at the same row. The returned reference is to the shared
    // m_look and is overwritten by the next call for another cell, so callers take what they need
    // at once.
    if (m_look.row == row && m_look.column == column && m_look.item == item)
        return m_look;
    m_look.row = row;
    m_look.column = column;
    m_look.item = item;
    CELLCOLOR colours;
    // The base colours go in as defaults. A colour the replica leaves alone, or sets to
    // kAutomaticColour, therefore ends as the list's own.
    colours.text = m_textColour;
    colours.background = m_backColour;
    bool selected = false;
    if (QTableView* view = ViewOf(m_list); view && view->selectionModel())
        selected = view->selectionModel()->isRowSelected(row, QModelIndex());
    m_look.image = m_replica ? m_replica->GetCellColors(item, FieldAt(column), colours, selected) : -1;
    m_look.text = colours.text == kAutomaticColour ? m_textColour : colours.text;
    m_look.background = colours.background == kAutomaticColour ? m_backColour : colours.background;
    return m_look;
}

QVariant CTableListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    CItem* item = RowAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const BASEFIELD* field = FieldAt(index.column());
        if (!field)
            return {};
        QString text;
        if (!m_replica->GetCellText(item, field, text))
            return {};
        return ShownCellText(text, m_rules);
    }
    case Qt::ForegroundRole:
        return ToColor(LookOf(index.row(), index.column(), item).text);
    case Qt::BackgroundRole:
        return ToColor(LookOf(index.row(), index.column(), item).background);
    case Qt::DecorationRole: {
        if (m_rowImages.isEmpty())
            return {};
        const int image = LookOf(index.row(), index.column(), item).image;
        if (image < 0 || image >= m_rowImages.size())
            return {};
        return m_rowImages[image];
    }
    case Qt::CheckStateRole: {
        // The check box of the CHECKED column is the row's personal mark;
        // the list draws check boxes in its first column only. With a row
        // strip the strip's picture is the box.
        const BASEFIELD* field = FieldAt(index.column());
        if (!m_rowImages.isEmpty() || index.column() != 0 || !field || field->id != OwnColumn::CHECKED)
            return {};
        return item->m_bPersonal ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return {};
    }
}

void CTableListModel::SetRowImages(const QList<QPixmap>& images)
{
    // A strip that is not empty turns on the pictures in data() and turns off the check box of the
    // CHECKED column.
    m_rowImages = images;
    InvalidateAll();
}

int CTableListModel::ImageAt(int row, int column) const
{
    CItem* item = RowAt(row);
    // Gives the image number whether or not a strip is set; -1 stands for no row as well as no
    // image.
    return item ? LookOf(row, column, item).image : -1;
}

QVariant CTableListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    const HeaderItem& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.caption;
    case Qt::ToolTipRole:
        return column.caption;
    case Qt::TextAlignmentRole: {
        const int justify = column.format & HDF_JUSTIFYMASK;
        // Anything but right or centre falls to the left.
        const int horizontal = justify == HDF_RIGHT ? Qt::AlignRight : justify == HDF_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return horizontal | Qt::AlignVCenter;
    }
    default:
        // The header's own roles: the key is the column's descriptor index.
        if (role == HeaderKeyRole)
            return column.key;
        if (role == HeaderFormatRole)
            return column.format;
        if (role == HeaderImageRole && (column.format & HDF_IMAGE))
            return column.image;
        if (role == HeaderTipRole)
            return column.caption;
        return {};
    }
}

Qt::ItemFlags CTableListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        if (const BASEFIELD* field = FieldAt(0); field && field->id == OwnColumn::CHECKED)
            f |= Qt::ItemIsUserCheckable;
    return f;
}

// --- Header -----------------------------------------------------------------------------------

int CTableListModel::InsertHeaderColumn(int index, const HeaderItem& item)
{
    // An index outside the range is moved to the nearest end: with 3 columns, 9 inserts at 3,
    // behind the last. The index actually used is returned.
    index = std::clamp(index, 0, int(m_columns.size()));
    beginInsertColumns(QModelIndex(), index, index);
    m_columns.insert(m_columns.begin() + index, item);
    endInsertColumns();
    // The kept look is stored by column number, and the insertion has shifted the numbers.
    m_look = CellLook();
    if (QTableView* view = ViewOf(m_list)) {
        QHeaderView* header = view->horizontalHeader();
        // A new column takes the visual order of its index.
        const int visual = header->visualIndex(index);
        if (visual >= 0 && visual != index)
            header->moveSection(visual, index);
    }
    // Only possible after endInsertColumns, when the header has a section for the new column.
    SetHeaderColumnWidth(index, item.width);
    return index;
}

namespace {

// The item view draws a cell's text inside a margin on either side: the
// list's own, or the style's in a plain view.
int CellMargins(const QTableView* view)
{
    // The margin counts twice, once for each side of the text.
    if (qobject_cast<const CListCtrlEx*>(view))
        return 2 * CListCtrlEx::CellTextInset;
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

} // namespace

void CTableListModel::SetHeaderColumnWidth(int index, int width)
{
    // Widths given to this model are those of the text; the section is wider by the margins. With
    // margins of 6, a width of 50 makes a section of 56, and HeaderColumnWidth returns 50 again.
    // Zero stays zero, so a hidden column does not show as a strip of margin.
    if (QTableView* view = ViewOf(m_list))
        view->horizontalHeader()->resizeSection(index, width > 0 ? width + CellMargins(view) : 0);
}

int CTableListModel::CellPadding() const
{
    const QTableView* view = ViewOf(m_list);
    return view ? CellMargins(view) : 0;
}

bool CTableListModel::DeleteHeaderColumn(int index)
{
    if (index < 0 || index >= int(m_columns.size()))
        return false;
    beginRemoveColumns(QModelIndex(), index, index);
    m_columns.erase(m_columns.begin() + index);
    endRemoveColumns();
    m_look = CellLook();
    return true;
}

int CTableListModel::HeaderColumnWidth(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        return -1;
    // A section of width 0 would give a negative result after the margins are taken off, so it is
    // held at 0. Without a view the width given at insertion is returned.
    if (QTableView* view = ViewOf(m_list))
        return std::max(view->horizontalHeader()->sectionSize(index) - CellMargins(view), 0);
    return m_columns[size_t(index)].width;
}

int CTableListModel::HeaderColumnKey(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        return -1;
    return m_columns[size_t(index)].key;
}

int CTableListModel::HeaderColumnOrder(int index) const
{
    if (index < 0 || index >= int(m_columns.size()))
        return -1;
    if (QTableView* view = ViewOf(m_list))
        return view->horizontalHeader()->visualIndex(index);
    return index;
}

bool CTableListModel::SetHeaderColumnOrder(int index, int order)
{
    if (index < 0 || index >= int(m_columns.size()) || order < 0 || order >= int(m_columns.size()))
        return false;
    if (QTableView* view = ViewOf(m_list)) {
        QHeaderView* header = view->horizontalHeader();
        // moveSection takes visual positions on both sides, so the logical index is translated
        // first. Without a view nothing moves, yet valid arguments still return true.
        header->moveSection(header->visualIndex(index), order);
    }
    return true;
}

void CTableListModel::SetSortArrow(int index, bool ascending)
{
    // A handler set for the arrow takes over completely, and the header's own indicator is left as
    // it is. Otherwise a negative index hides the indicator.
    if (m_sortArrow) {
        m_sortArrow(index, ascending);
        return;
    }
    if (QTableView* view = ViewOf(m_list)) {
        QHeaderView* header = view->horizontalHeader();
        header->setSortIndicatorShown(index >= 0);
        header->setSortIndicator(index, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

int CTableListModel::CharacterWidth() const
{
    // Default widths count characters of the bare system font, a third wider
    // than a list's digits: counted in the list's own digits, a column of its
    // full size (a time, a price) would lose its last characters to the cell
    // margins.
    if (QTableView* view = ViewOf(m_list))
        return std::max(view->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4 / 3, 1);
    return 10;
}

// --- Items --------------------------------------------------------------------------------------

void CTableListModel::SetRedraw(bool on)
{
    // Holds the painting of the cells only; the header is a separate widget, and the model's
    // signals go on. Switching back on repaints what changed meanwhile.
    m_bRedraw = on;
    if (QTableView* view = ViewOf(m_list)) {
        view->viewport()->setUpdatesEnabled(on);
        if (on)
            view->viewport()->update();
    }
}

void CTableListModel::CountChanged()
{
    // Rows may have shifted, so the kept look goes first. The observer runs after the end call of
    // the change and sees the new count.
    m_look = CellLook();
    if (m_countObserver)
        m_countObserver();
}

void CTableListModel::ItemsInserted(int first, int count)
{
    if (count <= 0)
        return;
    // A position past the end appends: with 10 rows, 12 becomes 10. The count must change between
    // the begin and end calls, as Qt requires, and the insert observer, called last, gets the
    // corrected position.
    first = std::clamp(first, 0, m_nRows);
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_nRows += count;
    endInsertRows();
    CountChanged();
    if (m_insertObserver)
        m_insertObserver(first, count);
}

void CTableListModel::ItemsRemoved(int first, int count)
{
    if (first < 0 || count <= 0 || first >= m_nRows)
        return;
    // A range reaching past the end is shortened: with 10 rows, removing 5 from row 8 takes rows 8
    // and 9. A start outside the rows is ignored, not corrected as in ItemsInserted.
    count = std::min(count, m_nRows - first);
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    m_nRows -= count;
    endRemoveRows();
    CountChanged();
}

void CTableListModel::AllItemsRemoved()
{
    // A reset also clears the view's selection and current row.
    beginResetModel();
    m_nRows = 0;
    endResetModel();
    CountChanged();
}

void CTableListModel::ItemsChanged(int first, int last)
{
    // The range is cut to the rows there are; in an empty table last becomes -1 and nothing is
    // sent.
    first = std::max(first, 0);
    last = std::min(last, m_nRows - 1);
    if (first > last || m_columns.empty())
        return;
    m_look = CellLook();
    emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

void CTableListModel::InvalidateItem(int index)
{
    ItemsChanged(index, index);
}

void CTableListModel::InvalidateAll()
{
    // Repaints the view without sending dataChanged, which is enough when only the look has
    // changed.
    m_look = CellLook();
    if (QTableView* view = ViewOf(m_list))
        view->viewport()->update();
}

void CTableListModel::ItemsReordered()
{
    // No persistent index is moved, so the selection stays at its row numbers, where RowAt now
    // finds other items.
    emit layoutAboutToBeChanged();
    m_look = CellLook();
    emit layoutChanged();
}

// --- Selection and scrolling ----------------------------------------------------------------------

int CTableListModel::SelectedItem() const
{
    QTableView* view = ViewOf(m_list);
    if (!view || !view->selectionModel())
        return -1;
    int first = -1;
    // The selected rows come in no promised order, so the topmost is searched for.
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

void CTableListModel::SelectItem(int row)
{
    QTableView* view = ViewOf(m_list);
    if (!view || row < 0 || row >= m_nRows || m_columns.empty())
        return;
    // Makes the row both current and the only selected one, while FocusItem moves the current row
    // and leaves the selection alone. Without columns there is no valid index, hence the check
    // above.
    view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CTableListModel::ClearSelection()
{
    if (QTableView* view = ViewOf(m_list))
        view->clearSelection();
}

void CTableListModel::FocusItem(int row)
{
    QTableView* view = ViewOf(m_list);
    if (!view || row < 0 || row >= m_nRows || m_columns.empty())
        return;
    view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::NoUpdate);
}

void CTableListModel::EnsureVisible(int row)
{
    QTableView* view = ViewOf(m_list);
    if (!view || row < 0 || row >= m_nRows || m_columns.empty())
        return;
    // Aims at the column now at the left edge, so bringing a row into view does not jump back to
    // the first column. Column 0 is used when no section lies there.
    view->scrollTo(index(row, view->horizontalHeader()->logicalIndexAt(0) >= 0 ? view->horizontalHeader()->logicalIndexAt(0) : 0));
}

int CTableListModel::ItemsPerPage() const
{
    QTableView* view = ViewOf(m_list);
    if (!view)
        return 0;
    // Counts whole rows by the default height: 205 pixels at 20 a row give 10. The lower limit of
    // 1 prevents a division by zero.
    const int height = std::max(view->verticalHeader()->defaultSectionSize(), 1);
    return view->viewport()->height() / height;
}

int CTableListModel::TopIndex() const
{
    QTableView* view = ViewOf(m_list);
    if (!view)
        return 0;
    // rowAt gives -1 when no row is at the top, as in an empty table, and that becomes 0.
    return std::max(view->rowAt(0), 0);
}

int CTableListModel::HorizontalPosition() const
{
    QTableView* view = ViewOf(m_list);
    return view ? view->horizontalScrollBar()->value() : 0;
}

void CTableListModel::ScrollTo(int horizontal, int topIndex)
{
    QTableView* view = ViewOf(m_list);
    if (!view)
        return;
    view->horizontalScrollBar()->setValue(horizontal);
    // The vertical value is a row number only while the view scrolls by items, which is
    // QTableView's default. The horizontal one is in the units HorizontalPosition returns.
    view->verticalScrollBar()->setValue(topIndex);
}

bool CTableListModel::HasFocus() const
{
    QTableView* view = ViewOf(m_list);
    return view && view->hasFocus();
}

void CTableListModel::SetBaseColours(COLORREF text, COLORREF background)
{
    m_textColour = text;
    m_backColour = background;
    // The kept look may hold the old base colours. No repaint is requested here.
    m_look = CellLook();
}
