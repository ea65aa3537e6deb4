/*
 * Extends QTableView into a report list with saved column layouts, heading tips, cell colours, its
 * own grid lines and column dividers that can be dragged in the body. Cells are drawn in
 * PaintCell, which the delegate calls, and the lines are laid over them after the view has
 * painted. The records in m_rowColors run parallel to the model's rows and follow them through the
 * model's signals. The descriptors in m_arrColumns must be filled before LoadColumns, which
 * creates the columns from them; a width of 0 is what makes a column hidden, and
 * SyncColumnVisibility carries that back into the descriptors. Code that resizes or moves columns
 * has to refresh the tip rectangles as well.
 */
#include "controls/ListCtrlEx.h"

#include "controls/ControlSettings.h"
#include "controls/ListModel.h"
#include "controls/ListRoles.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace {

constexpr int DividerCursorId = 5022;
constexpr int DividerReach = 4;       // pixels left of a cell's right edge that count as its divider
constexpr int FitTextMargin = 2 * CListCtrlEx::CellTextInset;   // added to a text's width when fitting a column to it
// Distinct cell texts whose widths a list keeps: a few pages of a busy
// table; past it the list starts over rather than grow all day.
constexpr int KeptTextWidths = 8192;
// Separates a text's length variants; elidedText picks among them.
constexpr char16_t LengthVariantSeparator = 0x9c;

// Formats 1 and 2 mean right and centre; any other number, 0 included, gives left.
Qt::Alignment AlignmentOfFormat(int format)
{
    return Qt::AlignVCenter | (format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

} // namespace

// Paints every cell through the list, so that one place knows the colours.
class CListCtrlExDelegate : public QAbstractItemDelegate {
public:
    explicit CListCtrlExDelegate(CListCtrlEx* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* dc, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->PaintCell(dc, option, index);
    }

    // Uses the same text margin as ContentWidth, and the list's common row height instead of one
    // measured from the cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        return QSize(option.fontMetrics.horizontalAdvance(text) + FitTextMargin, m_list->RowHeight());
    }

    // Acts on the release, inside the box only, and returns true when the model took the new
    // state. A state other than Checked, a partial one included, turns into Checked.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // A click on a row's check box toggles it.
        if (event->type() != QEvent::MouseButtonRelease || !(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !CheckRect(option.rect).contains(mouse->position().toPoint()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    // Painting and clicking both use this rectangle, so the box reacts exactly where it is seen. A
    // cell 17 high gives a side of 13 placed 2 below its top; one 12 high gives a side of 10
    // placed 1 below.
    static QRect CheckRect(const QRect& cell)
    {
        const int side = std::min(cell.height() - 2, 13);
        return QRect(cell.x() + 3, cell.y() + (cell.height() - side) / 2, side, side);
    }

private:
    // The list is also the delegate's QObject parent and deletes it, so the pointer stays valid
    // for the delegate's life.
    CListCtrlEx* m_list;
};

// The header and the text colour must be in place before setModel, because RowsReset counts the
// header's sections and copies that colour into new records.
CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableView(parent)
{
    m_pFlatHeader = new CFlatHeaderCtrl(this);
    setHorizontalHeader(m_pFlatHeader);
    // The list fits a column to its own measure on a divider double-click.
    disconnect(m_pFlatHeader, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    connect(m_pFlatHeader, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { OnHeaderDividerDoubleClicked(column); });
    connect(m_pFlatHeader, &CFlatHeaderCtrl::ButtonReleased, this, [this](const QPoint&) { OnUpdateTips(); });
    connect(m_pFlatHeader, &QHeaderView::sectionMoved, this, [this](int, int, int) { UpdateHeaderTips(); });
    m_pFlatHeader->SetTipProvider([this](const QPoint& p) { return HeaderTipAt(p); });
    m_pFlatHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // FitColumnsToContents turns this on again once the widths suit the contents.
    m_pFlatHeader->setStretchLastSection(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum could be larger than the height that UpdateRowHeight computes and
    // would then win over it.
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    // Moves must arrive with no button down, since merely hovering over a divider arms the drag.
    setMouseTracking(true);

    // These colours are copied once, here. The automatic background, by contrast, is looked up in
    // the palette at each paint.
    const QPalette& pal = palette();
    m_crText = pal.color(QPalette::Text);
    m_crHighlight = pal.color(QPalette::Highlight);
    m_crHighlightText = pal.color(QPalette::HighlightedText);
    m_crInactiveHighlight = pal.color(QPalette::Button);
    m_crInactiveHighlightText = pal.color(QPalette::ButtonText);

    m_arrowCursor = QCursor(Qt::ArrowCursor);
    m_dividerCursor = LoadResCursor(DividerCursorId, Qt::SplitHCursor);
    SetCurrentCursor(m_arrowCursor);

    m_pDelegate = new CListCtrlExDelegate(this);
    setItemDelegate(m_pDelegate);
    // The list's own model stays alive as its child even after another model is set; ListModel
    // then returns null.
    m_pOwnModel = new CListModel(this);
    setModel(m_pOwnModel);
    UpdateRowHeight();
    ApplyBackground();

    // Scrolling with the bars takes the focus, as a click in the list would.
    auto takeFocus = [this](int) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    };
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, takeFocus);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, takeFocus);
}

// The connected lambdas use members of this class, which are destroyed before QObject's destructor
// drops its connections, so a late model signal must not reach them.
CListCtrlEx::~CListCtrlEx()
{
    for (auto& c : m_modelConnections)
        disconnect(c);
}

CListModel* CListCtrlEx::ListModel() const
{
    return model() == m_pOwnModel ? m_pOwnModel : nullptr;
}

// The view takes the model first, so that the header already counts the new columns when RowsReset
// builds the colour records.
void CListCtrlEx::setModel(QAbstractItemModel* newModel)
{
    QTableView::setModel(newModel);
    ConnectModel(newModel);
    RowsReset();
}

void CListCtrlEx::ConnectModel(QAbstractItemModel* newModel)
{
    // Connections to the former model are cut first; otherwise its signals would go on shifting
    // records that now belong to other rows.
    for (auto& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    if (!newModel)
        return;
    m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::rowsInserted, this,
                                         [this](const QModelIndex& parent, int first, int last) {
                                             if (!parent.isValid())
                                                 RowsInserted(first, last);
                                         }));
    // The records go just before the rows do. RowsRemoved works from the row numbers alone, so it
    // does not matter that the model still holds the rows.
    m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                         [this](const QModelIndex& parent, int first, int last) {
                                             if (!parent.isValid())
                                                 RowsRemoved(first, last);
                                         }));
    m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::modelReset, this, [this] { RowsReset(); }));
    m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::rowsMoved, this,
                                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                                             const size_t n = m_rowColors.size();
                                             // Without cell colours there are no records and
                                             // nothing to move. A destination equal to n is valid
                                             // and means behind the last row.
                                             if (size_t(last) >= n || size_t(to) > n)
                                                 return;
                                             std::vector<std::unique_ptr<CLVItem>> moved;
                                             for (int i = first; i <= last; ++i)
                                                 moved.push_back(std::move(m_rowColors[size_t(i)]));
                                             m_rowColors.erase(m_rowColors.begin() + first, m_rowColors.begin() + last + 1);
                                             // The destination counts rows as they stood before
                                             // the move, so the moved ones are subtracted when
                                             // they lay in front of it. Moving rows 1 and 2 of six
                                             // to before row 5 inserts at 5 - 2 = 3, which gives
                                             // the order 0, 3, 4, 1, 2, 5.
                                             const int at = to > last ? to - (last - first + 1) : to;
                                             m_rowColors.insert(m_rowColors.begin() + at, std::make_move_iterator(moved.begin()),
                                                                std::make_move_iterator(moved.end()));
                                         }));
}

// --- per-row colour records ---------------------------------------------------

void CListCtrlEx::RowsInserted(int first, int last)
{
    // No records are made while cell colours are off or there is no column, so readers must
    // compare a row with the size of m_rowColors before they index it.
    if (!m_bPerCellColors || GetColumnCount() < 1)
        return;
    LVCellColors fresh;
    // The text colour is fixed at insertion: a record holds the colour the list had then and does
    // not follow a later change.
    fresh.crText = RefFromColor(m_crText);
    fresh.crBack = m_crBack;   // an automatic background stays automatic
    // A position outside the existing records means the end, so the insertion below gets a valid
    // iterator.
    const size_t at = (first >= 0 && size_t(first) < m_rowColors.size()) ? size_t(first) : m_rowColors.size();
    std::vector<std::unique_ptr<CLVItem>> added;
    for (int i = first; i <= last; ++i) {
        auto record = std::make_unique<CLVItem>();
        record->entries.assign(size_t(GetColumnCount()), fresh);
        added.push_back(std::move(record));
    }
    m_rowColors.insert(m_rowColors.begin() + qsizetype(at), std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
}

// Both ends are clamped to the records that exist. With 5 records, removing rows 3 to 9 erases
// from 3 up to min(10, 5) = 5, and with none it erases nothing.
void CListCtrlEx::RowsRemoved(int first, int last)
{
    const size_t from = std::min(size_t(std::max(0, first)), m_rowColors.size());
    const size_t to = std::min(size_t(std::max(0, last + 1)), m_rowColors.size());
    m_rowColors.erase(m_rowColors.begin() + qsizetype(from), m_rowColors.begin() + qsizetype(to));
}

// A reset model may hold quite different rows, so the old colours are dropped and each row starts
// from the defaults. A divider drag is dropped too, as its column may be gone.
void CListCtrlEx::RowsReset()
{
    m_rowColors.clear();
    if (model() && model()->rowCount() > 0)
        RowsInserted(0, model()->rowCount() - 1);
    m_drag = DividerDrag::Idle;
}

// Stores the colours without repainting; the caller has to invalidate the row. Returns false when
// cell colours are off or the row has no record.
bool CListCtrlEx::SetCellColors(int row, int column, const LVCellColors& colors)
{
    if (!m_bPerCellColors || row < 0 || size_t(row) >= m_rowColors.size() || column < 0)
        return false;
    CLVItem& record = *m_rowColors[size_t(row)];
    // A column added after the row came has no entry yet: the row grows one
    // for it, starting from the colours a new row gets.
    if (size_t(column) >= record.entries.size()) {
        LVCellColors fresh;
        fresh.crText = RefFromColor(m_crText);
        fresh.crBack = m_crBack;
        // A row with 3 entries that gets a colour for column 5 grows to 6; entries 3 and 4 keep
        // the defaults and entry 5 is overwritten next.
        record.entries.resize(size_t(column) + 1, fresh);
    }
    record.entries[size_t(column)] = colors;
    return true;
}

// On false the caller's colours are left as they were. That includes a column added after the row,
// until SetCellColors has made an entry for it.
bool CListCtrlEx::GetCellColors(int row, int column, LVCellColors& colors) const
{
    if (!m_bPerCellColors || row < 0 || size_t(row) >= m_rowColors.size() || column < 0)
        return false;
    const CLVItem& record = *m_rowColors[size_t(row)];
    if (size_t(column) >= record.entries.size())
        return false;
    colors = record.entries[size_t(column)];
    return true;
}

// --- columns -----------------------------------------------------------------

int CListCtrlEx::GetColumnCount() const
{
    // Columns hidden by a width of 0 are counted too.
    return model() ? m_pFlatHeader->count() : 0;
}

// The key is stored with the heading by InsertColumn and names the column's tip, which is filed
// under the key plus 1, so key 4 has tip 5. A column without a key goes by its index.
int CListCtrlEx::ColumnKey(int column) const
{
    const QVariant key = model() ? model()->headerData(column, Qt::Horizontal, HeaderKeyRole) : QVariant();
    return key.isValid() ? key.toInt() : column;
}

// Returns the index the column really got, or -1 when there is no model, the index is negative or
// the model refuses. An index past the end appends: 9 with three columns becomes 3. Without a tip
// the heading serves as one.
int CListCtrlEx::InsertColumn(int column, const QString& heading, const std::optional<QString>& tip, int format,
                              int width, int key)
{
    QAbstractItemModel* m = model();
    if (!m || column < 0)
        return -1;
    const int index = std::min(column, m->columnCount());
    if (!m->insertColumn(index))
        return -1;
    m->setHeaderData(index, Qt::Horizontal, heading, Qt::DisplayRole);
    m->setHeaderData(index, Qt::Horizontal, int(AlignmentOfFormat(format)), Qt::TextAlignmentRole);
    m->setHeaderData(index, Qt::Horizontal, key, HeaderKeyRole);
    if (tip)
        m->setHeaderData(index, Qt::Horizontal, *tip, HeaderTipRole);
    m_pFlatHeader->resizeSection(index, std::max(0, width));
    // AddHeaderTip places the new rectangle by column index; the refresh after it puts all of them
    // in display order and shifts those to the right of the new column.
    AddHeaderTip(index, tip, key + 1);
    UpdateHeaderTips();
    return index;
}

bool CListCtrlEx::DeleteColumn(int column)
{
    if (!model() || column < 0 || column >= GetColumnCount())
        return false;
    // The key has to be read while the column still exists; after the removal the same index would
    // name its neighbour.
    m_tips.erase(ColumnKey(column) + 1);
    const bool ok = model()->removeColumn(column);
    UpdateHeaderTips();
    return ok;
}

void CListCtrlEx::DeleteAllColumns()
{
    // Column 0 is removed again and again, as the rest move up each time. The loop ends when no
    // column is left or the model refuses.
    while (DeleteColumn(0)) {
    }
}

void CListCtrlEx::RemoveAllHeaderTips()
{
    for (int id = 1; id <= GetColumnCount(); ++id)
        m_tips.erase(id);
}

QString CListCtrlEx::GetColumnText(int column) const
{
    if (!model() || column < 0 || column >= GetColumnCount())
        return QString();
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().left(160);
}

int CListCtrlEx::GetColumnOrder(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    return m_pFlatHeader->visualIndex(column);
}

int CListCtrlEx::SetColumnOrder(int column, int order)
{
    const int n = GetColumnCount();
    if (column < 0 || column >= n)
        return -1;
    // The check above leaves at least one column, so the upper bound is not below 0. The returned
    // position is read back from the header after the move.
    order = std::clamp(order, 0, n - 1);
    m_pFlatHeader->moveSection(m_pFlatHeader->visualIndex(column), order);
    viewport()->update();
    return GetColumnOrder(column);
}

int CListCtrlEx::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_pFlatHeader->sectionSize(column);
}

void CListCtrlEx::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Updates are held back so that the resize and the visibility change appear in one repaint.
    setUpdatesEnabled(false);
    m_pFlatHeader->resizeSection(column, std::clamp(width, 0, 0x7FFF));
    // A width of 0 counts as hidden, so the descriptors are brought into line at once, also while
    // a divider is being dragged.
    SyncColumnVisibility();
    setUpdatesEnabled(true);
    viewport()->update();
}

// Hides a column by setting its width to 0 after noting the old one. A column 120 wide comes back
// 120 wide; one with no width noted comes back at 40. A column without a descriptor cannot be
// switched.
void CListCtrlEx::ShowColumn(int column, bool show)
{
    if (column < 0 || size_t(column) >= m_arrColumns.size() || column >= GetColumnCount())
        return;
    LCCOLUMNEX& descriptor = m_arrColumns[size_t(column)];
    if (descriptor.bVisible == show)
        return;
    setUpdatesEnabled(false);
    descriptor.bVisible = show;
    if (show) {
        m_pFlatHeader->resizeSection(column, descriptor.nWidth > 0 ? descriptor.nWidth : 40);
    } else {
        descriptor.nWidth = m_pFlatHeader->sectionSize(column);
        m_pFlatHeader->resizeSection(column, 0);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

// A column beyond the descriptors counts as not visible, which keeps it out of the total that
// FitColumnsToContents returns.
bool CListCtrlEx::IsColumnVisible(int column) const
{
    return column >= 0 && size_t(column) < m_arrColumns.size() && m_arrColumns[size_t(column)].bVisible;
}

// The header's widths decide and the flags follow. A descriptor with no column in the header is
// marked as not visible.
void CListCtrlEx::SyncColumnVisibility()
{
    for (size_t i = 0; i < m_arrColumns.size(); ++i)
        m_arrColumns[i].bVisible = int(i) < GetColumnCount() && m_pFlatHeader->sectionSize(int(i)) > 0;
}

void CListCtrlEx::ApplyColumnLayout()
{
    setUpdatesEnabled(false);
    const int n = std::min<int>(GetColumnCount(), int(m_arrColumns.size()));
    for (int i = 0; i < n; ++i) {
        const LCCOLUMNEX& d = m_arrColumns[size_t(i)];
        // A hidden column gets width 0 while its nWidth stays untouched, so that ShowColumn can
        // bring the width back.
        m_pFlatHeader->resizeSection(i, d.bVisible ? std::max(0, d.nWidth) : 0);
        m_pFlatHeader->moveSection(m_pFlatHeader->visualIndex(i), std::clamp(d.nOrder, 0, GetColumnCount() - 1));
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

// Measures the text and picture of each row, so the cost grows with the row count. An empty text
// adds no margin, and a picture 16 wide adds 18. Check boxes are not included;
// FitColumnsToContents adds them itself.
int CListCtrlEx::ContentWidth(int column) const
{
    const QAbstractItemModel* m = model();
    if (!m)
        return 0;
    const QFontMetrics fm(font());
    int widest = 0;
    const int rows = m->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m->index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        int width = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + FitTextMargin;
        const QVariant image = index.data(Qt::DecorationRole);
        if (image.canConvert<QPixmap>()) {
            const QPixmap pixmap = image.value<QPixmap>();
            if (!pixmap.isNull())
                width += pixmap.width() + 2;
        }
        widest = std::max(widest, width);
    }
    return widest;
}

// The column that is sorted now is measured as such, so its heading may need another width once
// the sorting moves elsewhere. Spacing is added on both sides.
int CListCtrlEx::HeadingWidth(int column) const
{
    return m_pFlatHeader->GetItemWidth(m_pFlatHeader->GetItem(column), column == GetSortColumn())
           + 2 * m_pFlatHeader->Spacing();
}

// Fits the column to its cells alone, whereas a double-click on the header's divider takes the
// heading into account as well.
void CListCtrlEx::FitColumnToContents(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    SetColumnWidth(column, ContentWidth(column));
}

int CListCtrlEx::FitColumnsToContents()
{
    // The check box stands in the first column's cells.
    int check = 0;
    // The first row stands for all: if it has a check state, column 0 gets room for the box and a
    // text inset on either side of it.
    if (model() && model()->rowCount() > 0 && model()->index(0, 0).data(Qt::CheckStateRole).isValid())
        check = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2 * CellTextInset;
    int total = 0;
    for (int i = 0; i < GetColumnCount(); ++i) {
        // Columns are only widened here, and the total counts what they need instead of what they
        // have. A column 120 wide that needs 80 stays at 120 and adds 80.
        const int needed = std::max(HeadingWidth(i), ContentWidth(i) + (i == 0 ? check : 0));
        if (GetColumnWidth(i) < needed)
            m_pFlatHeader->resizeSection(i, needed);
        if (IsColumnVisible(i))
            total += needed;
    }
    m_pFlatHeader->setStretchLastSection(true);
    viewport()->update();
    return total;
}

// Sets each column to the wider of heading and contents, and so can narrow a column, which
// FitColumnsToContents does not do.
void CListCtrlEx::AutoSizeColumns()
{
    setUpdatesEnabled(false);
    for (int i = 0; i < GetColumnCount(); ++i)
        m_pFlatHeader->resizeSection(i, std::max(HeadingWidth(i), ContentWidth(i)));
    setUpdatesEnabled(true);
    viewport()->update();
}

void CListCtrlEx::ApplyAutosize()
{
    if (m_bAutosizingColumns)
        AutoSizeColumns();
}

void CListCtrlEx::OnHeaderDividerDoubleClicked(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    m_pFlatHeader->resizeSection(column, std::max(HeadingWidth(column), ContentWidth(column)));
    // The resize went straight to the header, so the visibility flags have to catch up.
    SyncColumnVisibility();
    viewport()->update();
}

// The first line feed parts heading and tip: "Size\nSize in bytes" gives "Size" and "Size in
// bytes", and further line feeds stay in the tip. A text without one leaves both empty, so each
// column string needs it.
static void SplitHeadingAndTip(const QString& text, QString& heading, QString& tip)
{
    const qsizetype lf = text.indexOf(u'\n');
    if (text.isEmpty() || lf < 0) {
        heading.clear();
        tip.clear();
        return;
    }
    heading = text.left(lf);
    tip = text.mid(lf + 1);
}

void CListCtrlEx::ReloadColumnTexts()
{
    const int n = std::min<int>(GetColumnCount(), int(m_arrColumns.size()));
    for (int i = 0; i < n; ++i) {
        QString heading, tip;
        SplitHeadingAndTip(LoadResString(int(m_arrColumns[size_t(i)].nStringID)), heading, tip);
        model()->setHeaderData(i, Qt::Horizontal, heading, Qt::DisplayRole);
        model()->setHeaderData(i, Qt::Horizontal, tip, HeaderTipRole);
        // LoadColumns uses the descriptor's index as the column key, so its tip is found under i +
        // 1. A tip that was removed is not created again.
        auto found = m_tips.find(i + 1);
        if (found != m_tips.end())
            found->second.text = tip;
    }
}

void CListCtrlEx::LoadColumns(const QString& section)
{
    const QString key = section + QStringLiteral("\\Columns");
    const CProfile* profile = AppProfile();
    // Without a profile or a stored entry the descriptor's own value stands, so a first start
    // shows the built-in layout.
    auto readInt = [&](const QString& entry, int fallback) {
        return profile ? profile->GetProfileInt(key, entry, fallback) : fallback;
    };
    for (size_t i = 0; i < m_arrColumns.size(); ++i) {
        LCCOLUMNEX& d = m_arrColumns[i];
        QString heading, tip;
        SplitHeadingAndTip(LoadResString(int(d.nStringID)), heading, tip);
        d.nWidth = readInt(QStringLiteral("Width%1").arg(i), d.nWidth);
        d.bVisible = readInt(QStringLiteral("Visible%1").arg(i), d.bVisible ? 1 : 0) != 0;
        const int order = readInt(QStringLiteral("Order%1").arg(i), d.nOrder);
        const int index = InsertColumn(int(i), heading, tip, d.nFormat, d.nWidth, int(i));
        if (index < 0)
            continue;
        // InsertColumn has used the stored width even for a hidden column; this sets the width
        // that is really shown, while nWidth keeps the one to return to.
        m_pFlatHeader->resizeSection(index, d.bVisible ? std::max(0, d.nWidth) : 0);
        // The stored position is limited to the columns inserted so far, since moveSection needs
        // one that exists. A stored 5 with three columns present becomes 2.
        m_pFlatHeader->moveSection(m_pFlatHeader->visualIndex(index), std::clamp(order, 0, GetColumnCount() - 1));
    }
    SyncColumnVisibility();
    const int sortColumn = readInt(QStringLiteral("SortColumn"), -1);
    const int sortState = readInt(QStringLiteral("SortColumnState"), 0);
    // The states are the ones GetSortState returns: 1 ascending, -1 descending. Any other value
    // clears the sorting, whatever column is stored.
    if (sortState == 1 || sortState == -1)
        SetSortColumn(sortColumn, sortState != -1);
    else
        SetSortColumn(-1, true);
    m_bAutosizingColumns = readInt(QStringLiteral("AutosizingColumns"), 0) != 0;
    m_bDraggableGridlines = readInt(QStringLiteral("DraggableGridlines"), 0) != 0;
    // The columns were resized and moved after their tips were placed, so the rectangles are laid
    // out anew.
    UpdateHeaderTips();
}

// Writes the entries that LoadColumns reads and does nothing without a profile. Positions and
// shown widths come from the header, which knows what the user did with the mouse.
void CListCtrlEx::SaveColumns(const QString& section)
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString key = section + QStringLiteral("\\Columns");
    const size_t n = m_arrColumns.size();
    for (size_t i = 0; i < n; ++i) {
        if (int(i) >= GetColumnCount())
            continue;
        const LCCOLUMNEX& d = m_arrColumns[i];
        // A hidden column keeps the width it will come back with.
        const int width = d.bVisible ? m_pFlatHeader->sectionSize(int(i)) : d.nWidth;
        profile->WriteProfileInt(key, QStringLiteral("Width%1").arg(i), width);
        profile->WriteProfileInt(key, QStringLiteral("Order%1").arg(i), m_pFlatHeader->visualIndex(int(i)));
        profile->WriteProfileInt(key, QStringLiteral("Visible%1").arg(i), d.bVisible ? 1 : 0);
    }
    const int sortColumn = GetSortColumn();
    profile->WriteProfileInt(key, QStringLiteral("SortColumn"), sortColumn);
    // With no sorted column this asks for column -1 and stores 0, which LoadColumns takes as
    // unsorted.
    profile->WriteProfileInt(key, QStringLiteral("SortColumnState"), GetSortState(sortColumn));
    profile->WriteProfileInt(key, QStringLiteral("AutosizingColumns"), m_bAutosizingColumns ? 1 : 0);
    profile->WriteProfileInt(key, QStringLiteral("DraggableGridlines"), m_bDraggableGridlines ? 1 : 0);
}

// --- header, sort and tips ---------------------------------------------------

void CListCtrlEx::SetSortColumn(int column, bool ascending)
{
    m_pFlatHeader->SetSortColumn(column, ascending);
}

int CListCtrlEx::GetSortColumn() const
{
    return m_pFlatHeader->GetSortColumn();
}

// Gives 1 for ascending, -1 for descending and 0 for a column that is not the sorted one. The
// direction comes through the pointer in the same call that returns the column.
int CListCtrlEx::GetSortState(int column) const
{
    bool ascending = false;
    if (column < 0 || m_pFlatHeader->GetSortColumn(&ascending) != column)
        return 0;
    return ascending ? 1 : -1;
}

// The point is in screen coordinates. The result is a column index, not a display position, and is
// -1 outside the header or to the right of its last column.
int CListCtrlEx::HeaderHitTest(const QPoint& globalPoint) const
{
    const QPoint p = m_pFlatHeader->viewport()->mapFromGlobal(globalPoint);
    if (!m_pFlatHeader->viewport()->rect().contains(p))
        return -1;
    return m_pFlatHeader->logicalIndexAt(p);
}

// Adds the tip or replaces one with the same number, and returns 1, or 0 for a bad column. The
// left edge assumes that columns stand in index order, so UpdateHeaderTips has to follow once they
// have been moved.
int CListCtrlEx::AddHeaderTip(int column, const std::optional<QString>& tip, int toolId)
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    int left = 0;
    for (int i = 0; i < column; ++i)
        left += m_pFlatHeader->sectionSize(i);
    HeaderTip entry;
    entry.rect = QRect(left, 0, m_pFlatHeader->sectionSize(column), m_pFlatHeader->height());
    entry.text = tip ? *tip : GetColumnText(column).left(80);
    m_tips[toolId] = entry;
    return 1;
}

// Walks the columns as displayed and adds up their widths; a column without a tip still takes its
// space. Widths 50, 80 and 30 shown in the order 2, 0, 1 put column 2 at 0, column 0 at 30 and
// column 1 at 80.
void CListCtrlEx::UpdateHeaderTips()
{
    int x = 0;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int column = m_pFlatHeader->logicalIndex(i);
        const int width = m_pFlatHeader->sectionSize(column);
        auto found = m_tips.find(ColumnKey(column) + 1);
        if (found != m_tips.end())
            found->second.rect = QRect(x, 0, width, m_pFlatHeader->height());
        x += width;
    }
}

QString CListCtrlEx::HeaderTipAt(const QPoint& headerPoint) const
{
    // Tool rectangles are laid out from the header's unscrolled left edge;
    // only their horizontal ranges count, as a header laid out before it was
    // shown had no height yet.
    const int x = headerPoint.x() + m_pFlatHeader->offset();
    // With the header scrolled by 100, a pointer at 10 looks up 110. A hidden column's range is
    // empty and cannot match.
    for (const auto& [id, tip] : m_tips)
        if (x >= tip.rect.left() && x < tip.rect.left() + tip.rect.width())
            return tip.text;
    return QString();
}

QRect CListCtrlEx::HeaderTipRect(int toolId) const
{
    auto found = m_tips.find(toolId);
    return found == m_tips.end() ? QRect() : found->second.rect;
}

QString CListCtrlEx::HeaderTipText(int toolId) const
{
    auto found = m_tips.find(toolId);
    return found == m_tips.end() ? QString() : found->second.text;
}

void CListCtrlEx::OnUpdateTips()
{
    // The columns may have been resized or moved with the mouse.
    SyncColumnVisibility();
    UpdateHeaderTips();
    viewport()->update();
}

// --- items -------------------------------------------------------------------

int CListCtrlEx::SubItemHitTest(const QPoint& viewportPoint, int* column) const
{
    // Outside the rows the column is -1 even when the pointer is below a real column. To the right
    // of the last column the row is still returned, with column -1.
    const int row = rowAt(viewportPoint.y());
    const int col = columnAt(viewportPoint.x());
    if (column)
        *column = row >= 0 ? col : -1;
    return row;
}

int CListCtrlEx::GetItemCount() const
{
    return model() ? model()->rowCount() : 0;
}

// Returns the row actually used: with five rows, 99 becomes 5 and -3 becomes 0. With no columns it
// returns -1, as the text would have no cell to go into.
int CListCtrlEx::InsertItem(int row, const QString& text)
{
    QAbstractItemModel* m = model();
    if (!m || GetColumnCount() == 0)
        return -1;
    const int at = std::clamp(row, 0, m->rowCount());
    if (!m->insertRow(at))
        return -1;
    m->setData(m->index(at, 0), text, Qt::DisplayRole);
    return at;
}

// Column 0 inserts a new row and returns its index, while any other column writes into an existing
// row and returns 1 or 0, so a row is filled starting from column 0. A state, image or data of -1
// leaves that property alone.
int CListCtrlEx::SetOrInsertItem(const QString& text, int row, int column, int state, int image, qint64 data)
{
    QAbstractItemModel* m = model();
    if (!m)
        return -1;
    int result;
    if (column == 0) {
        result = InsertItem(row, text);
        // The row may have been clamped, so the properties below go to the row that was really
        // inserted. A failed insertion gives -1 and stops at the next check.
        row = result;
    } else {
        result = SetItemText(row, column, text) ? 1 : 0;
    }
    if (row < 0 || row >= m->rowCount())
        return result;
    // A state of 0x0200 stores 2, one of the bits that PaintCell turns into a text colour in
    // owner-draw mode.
    if (state != -1)
        m->setData(m->index(row, 0), (state >> 8) & 0x0F, OverlayRole);   // the overlay bits of the state
    if (image != -1)
        m->setData(m->index(row, column), image, Qt::DecorationRole);
    if (data != -1)
        m->setData(m->index(row, 0), data, ItemDataRole);
    return result;
}

bool CListCtrlEx::DeleteItem(int row)
{
    return model() && row >= 0 && row < model()->rowCount() && model()->removeRow(row);
}

void CListCtrlEx::DeleteAllItems()
{
    if (model() && model()->rowCount() > 0)
        model()->removeRows(0, model()->rowCount());
}

bool CListCtrlEx::SetItemText(int row, int column, const QString& text)
{
    QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || column < 0 || column >= m->columnCount())
        return false;
    return m->setData(m->index(row, column), text, Qt::DisplayRole);
}

QString CListCtrlEx::GetItemText(int row, int column) const
{
    const QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || column < 0 || column >= m->columnCount())
        return QString();
    return m->index(row, column).data(Qt::DisplayRole).toString();
}

bool CListCtrlEx::SetItemData(int row, const QVariant& data)
{
    QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || m->columnCount() == 0)
        return false;
    // The data belongs to the row and is kept on its first cell, where GetItemData looks for it.
    return m->setData(m->index(row, 0), data, ItemDataRole);
}

QVariant CListCtrlEx::GetItemData(int row) const
{
    const QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || m->columnCount() == 0)
        return QVariant();
    return m->index(row, 0).data(ItemDataRole);
}

bool CListCtrlEx::SetCheck(int row, bool checked)
{
    QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || m->columnCount() == 0)
        return false;
    return m->setData(m->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool CListCtrlEx::GetCheck(int row) const
{
    const QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || m->columnCount() == 0)
        return false;
    // A row without a check state reads as 0 and so as unchecked, as does a partly checked one.
    return m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

int CListCtrlEx::GetCheckedCount() const
{
    int checked = 0;
    for (int row = 0; row < GetItemCount(); ++row)
        checked += GetCheck(row) ? 1 : 0;
    return checked;
}

void CListCtrlEx::SetCheckBoxes(bool on)
{
    // This switches the list's own model even while another one is shown; a model set from outside
    // decides about check states itself.
    if (m_pOwnModel)
        m_pOwnModel->SetCheckBoxes(on);
}

// --- colours -------------------------------------------------------------------

QColor CListCtrlEx::ResolveColor(ColorRef color, const QColor& automatic) const
{
    // Both special values stand for the caller's fallback, so they must not reach ColorFromRef.
    return (color == ColorAutomatic || color == ColorNone) ? automatic : ColorFromRef(color);
}

// The cells fill themselves, so this colours the area beside and below them. The automatic colour
// is read from the list's palette, not the viewport's, which this method overwrites; so going back
// to automatic finds the original colour.
void CListCtrlEx::ApplyBackground()
{
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, ResolveColor(m_crBack, palette().color(QPalette::Base)));
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void CListCtrlEx::SetBkColor(ColorRef color)
{
    m_crBack = color;
    ApplyBackground();
    viewport()->update();
}

// Returns the colour on screen, so an automatic background comes back as a real colour, which
// GetGridColor can calculate with.
ColorRef CListCtrlEx::GetBkColor() const
{
    return RefFromColor(ResolveColor(m_crBack, palette().color(QPalette::Base)));
}

// Stores the colour without asking for a repaint.
void CListCtrlEx::SetGridLineColor(ColorRef color)
{
    m_crGrid = color;
}

ColorRef CListCtrlEx::GetGridColor() const
{
    if (m_crGrid != ColorAutomatic)
        return m_crGrid;
    // The background moved 16 toward the middle in each of its bytes: a line
    // that shows on light and dark backgrounds alike.
    const ColorRef back = GetBkColor();
    // White 255 becomes 239 and black 0 becomes 16. Values from 128 go down and the others go up,
    // so the result stays within a byte without clamping.
    auto toward = [](int v) { return v < 128 ? v + 16 : v - 16; };
    int r = toward(RefRed(back));
    int g = toward(RefGreen(back));
    int b = toward(RefBlue(back));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With at most 256 colours each byte keeps its top two bits: 239 becomes 192 and 16 becomes 0.
    if (screen && screen->depth() <= 8) {
        r &= 0xC0;
        g &= 0xC0;
        b &= 0xC0;
    }
    return RgbRef(r, g, b);
}

void CListCtrlEx::SetGridLines(bool on)
{
    m_bGridLines = on;
    // Qt draws the grid for the system style and DrawGridLines for the others, so that two grids
    // do not lie over each other.
    setShowGrid(m_bGridLines && m_nGridLineStyle == GridSystem);
    viewport()->update();
}

void CListCtrlEx::SetGridLineStyle(int style)
{
    m_nGridLineStyle = style;
    setShowGrid(m_bGridLines && m_nGridLineStyle == GridSystem);
    viewport()->update();
}

// Returns the type in force before the call. An unknown type changes nothing, so the returned one
// still applies.
int CListCtrlEx::SetHighlightType(int type)
{
    const int previous = m_nHighlight;
    if (type > HighlightRow || type < 0)
        return previous;
    m_nHighlight = type;
    viewport()->update();
    return previous;
}

void CListCtrlEx::SetOwnerDraw(bool on)
{
    m_bOwnerDraw = on;
    viewport()->update();
}

void CListCtrlEx::InvalidateItem(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const int y = rowViewportPosition(row);
    // One pixel less at top and bottom keeps the horizontal grid lines.
    const QRect bounds(0, y + 1, viewport()->width(), std::max(0, rowHeight(row) - 2));
    const QRect client = viewport()->rect();
    if (m_bGridLines && (m_nGridLineStyle & (GridVertical | GridHorizontal))) {
        for (int column = 0; column < GetColumnCount(); ++column) {
            const int width = columnWidth(column);
            if (width <= 1)
                continue;
            // Each cell is updated without its last pixel column, where the vertical line runs. A
            // column up to one pixel wide has nothing else to repaint.
            const QRect cell(columnViewportPosition(column), bounds.y(), width - 1, bounds.height());
            viewport()->update(cell.intersected(client));
        }
    } else {
        viewport()->update(bounds.intersected(client));
    }
}

// A font 15 high gives rows of 19, one 12 high gives the minimum of 17. Rows have a fixed size,
// and VisibleRowCount and DrawGridLines rely on all of them having this height.
void CListCtrlEx::UpdateRowHeight()
{
    const QFontMetrics fm(font());
    m_nRowHeight = std::max(fm.height() + 4, 17);
    verticalHeader()->setDefaultSectionSize(m_nRowHeight);
}

void CListCtrlEx::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateRowHeight();
}

// --- painting ------------------------------------------------------------------

void CListCtrlEx::PaintCell(QPainter* dc, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const int column = index.column();
    const QRect cell = option.rect;
    const bool focused = hasFocus();
    const bool selected = (option.state & QStyle::State_Selected) != 0;

    // Colours are settled in layers, later ones winning: list, model, cell record, selection.
    // Owner-draw mode skips the model and the records and uses the overlay bits in their place.
    QColor text = m_crText;
    QColor back = ResolveColor(m_crBack, palette().color(QPalette::Base));

    if (m_bOwnerDraw) {
        // Owner-drawn rows colour their text by overlay bits.
        const int overlay = index.siblingAtColumn(0).data(OverlayRole).toInt();
        // Each channel has its own byte, so the bits can be combined with OR: 1 and 2 together
        // give (255, 96, 0), and 1 and 4 give (255, 0, 255). No bit gives black.
        ColorRef ref = (overlay & 2) ? RgbRef(0, 0x60, 0) : 0;
        if (overlay & 1)
            ref |= RgbRef(0xFF, 0, 0);
        if (overlay & 4)
            ref |= RgbRef(0, 0, 0xFF);
        text = ColorFromRef(ref);
        // This holds for rows that are not selected as well, so in this mode the overlay colour
        // shows in the first column only.
        if (m_nHighlight == HighlightLabel && column != 0) {
            // Only the label is highlighted; the other cells are plain text.
            text = m_crText;
        } else if (selected) {
            back = focused ? m_crHighlight : m_crInactiveHighlight;
            text = focused ? m_crHighlightText : m_crInactiveHighlightText;
        }
    } else {
        const QVariant modelText = index.data(Qt::ForegroundRole);
        if (modelText.canConvert<QColor>() && modelText.value<QColor>().isValid())
            text = modelText.value<QColor>();
        const QVariant modelBack = index.data(Qt::BackgroundRole);
        if (modelBack.canConvert<QColor>() && modelBack.value<QColor>().isValid())
            back = modelBack.value<QColor>();
        if (m_bPerCellColors && row >= 0 && size_t(row) < m_rowColors.size()) {
            const CLVItem& record = *m_rowColors[size_t(row)];
            if (size_t(column) < record.entries.size()) {
                // An automatic text colour in the record falls back to the list's and so hides the
                // model's, while an automatic background keeps what has been chosen so far, the
                // model's included.
                text = ResolveColor(record.entries[size_t(column)].crText, m_crText);
                back = ResolveColor(record.entries[size_t(column)].crBack, back);
            }
        }
        // A list with cell colours may keep them on its selected rows.
        const bool ownColours = TransparentSelection() && m_bPerCellColors;
        if (selected && !ownColours) {
            back = focused ? m_crHighlight : m_crInactiveHighlight;
            text = focused ? m_crHighlightText : m_crInactiveHighlightText;
        }
    }

    dc->fillRect(cell, back);
    // The rectangle loses room from the left as the check box and the picture are placed; the text
    // gets what remains.
    QRect textRect = cell.adjusted(CellTextInset, 0, -CellTextInset, 0);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (column == 0 && check.isValid()) {
        QStyleOptionViewItem box(option);
        box.rect = CellImageRect(cell, index);
        // The state is built afresh, so the selected or hovered look of the cell does not carry
        // over to the box.
        box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, dc, this);
        // The right edge is the box's last pixel, so adding 4 leaves three pixels free before the
        // text.
        textRect.setLeft(box.rect.right() + 4);
    } else if (column == 0) {
        // Without a box the first column starts at 2 in place of the usual inset. CellImageRect
        // must use the same start, or it would report the picture in the wrong place.
        textRect.setLeft(cell.x() + 2);
    }
    const QVariant image = index.data(Qt::DecorationRole);
    if (image.canConvert<QPixmap>()) {
        const QPixmap pixmap = image.value<QPixmap>();
        if (!pixmap.isNull()) {
            dc->drawPixmap(textRect.x(), cell.y() + (cell.height() - pixmap.height()) / 2, pixmap);
            textRect.setLeft(textRect.x() + pixmap.width() + 2);
        }
    }
    const QString value = index.data(Qt::DisplayRole).toString();
    if (!value.isEmpty() && textRect.width() > 0) {
        // The cells take their alignment from the heading, where InsertColumn stored it, so both
        // line up.
        const QVariant align = model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        const int flags = (align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine;
        dc->setPen(text);
        dc->drawText(textRect, flags, FittedText(option.fontMetrics, value, textRect.width()));
    }
}

// Remembers the measured width of each text and its latest cut, so that repainting does not shape
// the same texts again. A text 130.4 wide is cut for a room of 130 and returned whole for 131.
QString CListCtrlEx::FittedText(const QFontMetrics& metrics, const QString& text, int room) const
{
    if (m_textWidthsMetrics != metrics) {
        m_textWidths.clear();
        m_textWidthsMetrics = metrics;
    }
    auto it = m_textWidths.find(text);
    if (it == m_textWidths.end()) {
        if (m_textWidths.size() >= KeptTextWidths)
            m_textWidths.clear();
        // elidedText keeps a text whole when its shaped width, unrounded, is
        // within the room; a text with length variants is always left to it.
        const qreal width = text.contains(QChar(LengthVariantSeparator)) ? std::numeric_limits<qreal>::infinity()
                                                                          : QFontMetricsF(metrics).horizontalAdvance(text);
        // No room given by PaintCell equals -1, so the first text that does not fit is always cut
        // anew.
        it = m_textWidths.insert(text, CellText{width, -1, QString()});
    }
    if (it->width <= room)
        return text;
    // One cut is kept for each text. Two columns of different widths showing the same text take
    // turns replacing it, which costs time but gives the right result.
    if (it->cutRoom != room) {
        it->cut = metrics.elidedText(text, Qt::ElideRight, room);
        it->cutRoom = room;
    }
    return it->cut;
}

// Mirrors the placement in PaintCell. A first cell with a check state reports the box and not the
// picture; a cell without a picture gives an empty rectangle at the place where one would start.
QRect CListCtrlEx::CellImageRect(const QRect& cell, const QModelIndex& index) const
{
    if (index.column() == 0 && index.data(Qt::CheckStateRole).isValid())
        return CListCtrlExDelegate::CheckRect(cell);
    const int left = index.column() == 0 ? cell.x() + 2 : cell.x() + CellTextInset;
    const QVariant image = index.data(Qt::DecorationRole);
    const QPixmap pixmap = image.canConvert<QPixmap>() ? image.value<QPixmap>() : QPixmap();
    if (pixmap.isNull())
        return QRect(left, cell.y(), 0, 0);
    return QRect(QPoint(left, cell.y() + (cell.height() - pixmap.height()) / 2), pixmap.size());
}

QRect CListCtrlEx::GetSubItemImageRect(int row, int column) const
{
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    return index.isValid() ? CellImageRect(visualRect(index), index) : QRect();
}

int CListCtrlEx::VisibleRowCount(int* top) const
{
    const int count = GetItemCount();
    const int first = rowAt(0);
    *top = first < 0 ? 0 : first;
    if (count == 0 || first < 0)
        return 0;
    // The extra row covers one cut off at the bottom: a viewport 100 high with rows of 19 gives 5
    // + 1 = 6, limited to the rows that follow the top one.
    const int perPage = viewport()->height() / std::max(1, m_nRowHeight);
    return std::min(perPage + 1, count - first);
}

void CListCtrlEx::paintEvent(QPaintEvent* event)
{
    // The width of a digit and the line height serve as a cheap sign of a changed font. The check
    // comes before the cells are painted, since they measure their texts with the kept widths.
    const QFontMetrics metrics = fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    if (digit != m_nTextWidthsDigit || metrics.height() != m_nTextWidthsHeight) {
        m_textWidths.clear();
        m_nTextWidthsDigit = digit;
        m_nTextWidthsHeight = metrics.height();
    }
    QTableView::paintEvent(event);
    if (!m_bGridLines || m_nGridLineStyle == GridSystem || !(m_nGridLineStyle & (GridVertical | GridHorizontal)))
        return;
    // The lines come after the view's own painting, because each cell fills its whole rectangle
    // and would cover them.
    QPainter dc(viewport());
    DrawGridLines(dc);
}

void CListCtrlEx::DrawGridLines(QPainter& dc)
{
    int top = 0;
    int n = VisibleRowCount(&top);
    const int h = std::max(1, m_nRowHeight);
    int y0 = rowViewportPosition(top);
    // An empty list is ruled down to its bottom, row by row as rows would
    // come, so that the lines show (and Gridlines visibly toggles) before
    // the first row arrives.
    if (GetItemCount() == 0) {
        y0 = 0;
        // A viewport 100 high with rows of 19 is ruled as 6 rows, so the last lines reach past its
        // bottom edge.
        n = viewport()->height() / h + 1;
    }
    // The lines end at the last column's edge, moved left by the amount scrolled.
    const int right = m_pFlatHeader->length() - horizontalOffset();
    dc.setPen(QPen(ColorFromRef(GetGridColor()), 0));

    // Rows end one pixel above the next row's top.
    if (m_nGridLineStyle & GridHorizontal) {
        // One line more than there are rows: the first lies just above the top row. With the top
        // row at 0 and rows of 19 they fall on -1, 18 and 37.
        for (int i = 0; i <= n; ++i) {
            const int y = y0 - 1 + i * h;
            dc.drawLine(0, y, right, y);
        }
    }
    // Columns in the order they are shown.
    if (m_nGridLineStyle & GridVertical) {
        // Starting at -1 puts each line on the last pixel of its column, so a first column 50 wide
        // is ruled at 49. Hidden columns add nothing and repeat the line before.
        int x = -1 - horizontalOffset();
        for (int i = 0; i < GetColumnCount(); ++i) {
            x += m_pFlatHeader->sectionSize(m_pFlatHeader->logicalIndex(i));
            if (x >= right)
                break;
            dc.drawLine(x, y0, x, y0 - 1 + n * h);
        }
    }
}

// --- dividers in the body ------------------------------------------------------

void CListCtrlEx::SetCurrentCursor(const QCursor& cursor)
{
    // While waiting, the busy cursor replaces whichever one is asked for, so the mouse handlers
    // need not know about it.
    viewport()->setCursor(m_bWaitCursor ? QCursor(Qt::BusyCursor) : cursor);
}

void CListCtrlEx::SetWaitCursor(bool on)
{
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    // The flag changes first, as SetCurrentCursor reads it. After waiting the arrow returns, and
    // the next mouse move shows the divider cursor where it applies.
    SetCurrentCursor(m_arrowCursor);
}

// Looks two pixels to the left, so that the first pixels past an edge still belong to the column
// before it. For a column over pixels 0 to 99 without the system grid, 97 to 101 count as its
// divider.
int CListCtrlEx::DividerColumnAt(const QPoint& p) const
{
    int column = -1;
    const int row = SubItemHitTest(QPoint(p.x() - 2, p.y()), &column);
    if (row < 0 || column < 0)
        return -1;
    const QRect cell = visualRect(model()->index(row, column));
    if (cell.width() <= 0 || cell.height() <= 0)
        return -1;
    return p.x() > cell.x() + cell.width() - DividerReach ? column : -1;
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDraggableGridlines) {
        SetCurrentCursor(m_arrowCursor);
        QTableView::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int divider = DividerColumnAt(p);
    SetCurrentCursor(divider >= 0 ? m_dividerCursor : m_arrowCursor);
    // Only an idle pointer is armed, so passing over other dividers during a drag does not change
    // the column being resized.
    if (divider >= 0 && m_drag == DividerDrag::Idle) {
        m_drag = DividerDrag::Armed;
        m_ptDragStart = p;
        m_nDragColumn = divider;
        m_nDragStartWidth = columnWidth(divider);
    } else if (m_drag == DividerDrag::Dragging) {
        // The width is always worked out from the start of the drag, so rounding or clamping
        // cannot add up. From 100 wide, a pointer 30 to the right gives 130 and one 120 to the
        // left gives 0, which hides the column.
        SetColumnWidth(m_nDragColumn, std::max(0, m_nDragStartWidth + (p.x() - m_ptDragStart.x())));
        emit ColumnDragged(m_nDragColumn);
        return;
    } else if (m_drag == DividerDrag::Armed && divider < 0) {
        m_drag = DividerDrag::Idle;
    }
    // Near a divider the view gets no moves, so it does not start a selection there.
    if (m_drag == DividerDrag::Idle)
        QTableView::mouseMoveEvent(event);
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event)
{
    // Only a press that an earlier move has armed starts a drag, and only at the height of a row;
    // a press below the rows goes to the view.
    if (m_drag == DividerDrag::Armed && event->button() == Qt::LeftButton
        && rowAt(event->position().toPoint().y()) >= 0) {
        m_drag = DividerDrag::Dragging;
        return;   // the press starts the drag and selects nothing
    }
    QTableView::mousePressEvent(event);
}

void CListCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = m_drag == DividerDrag::Dragging;
    m_drag = DividerDrag::Idle;
    // The view did not see the press that began the drag, so it does not get the release either.
    if (wasDragging) {
        SyncColumnVisibility();
        UpdateHeaderTips();
    } else {
        QTableView::mouseReleaseEvent(event);
    }
    // Still over a divider, the pointer is ready for the next drag or for a
    // double-click that fits the column.
    const QPoint p = event->position().toPoint();
    const int divider = m_bDraggableGridlines ? DividerColumnAt(p) : -1;
    if (divider >= 0) {
        m_drag = DividerDrag::Armed;
        m_ptDragStart = p;
        m_nDragColumn = divider;
        m_nDragStartWidth = columnWidth(divider);
    }
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The release of the first click has armed the divider again, which is why a double-click
    // finds this state.
    if (m_bDraggableGridlines && m_drag == DividerDrag::Armed) {
        const int divider = DividerColumnAt(event->position().toPoint());
        if (divider >= 0) {
            FitColumnToContents(divider);
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CListCtrlEx::leaveEvent(QEvent* event)
{
    SetCurrentCursor(m_arrowCursor);
    // A drag under way is kept, because the moves go on arriving while the button is held outside
    // the list; only a drag not yet begun is called off.
    if (m_drag == DividerDrag::Armed)
        m_drag = DividerDrag::Idle;
    QTableView::leaveEvent(event);
}
