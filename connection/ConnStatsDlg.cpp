/*
 * Shows the connection slots as rows of a sortable list in a window that stays hidden, not
 * destroyed, when closed. The model stores only slot numbers in display order and asks for texts
 * and colours when a cell is painted, so most updates come down to sorting, fitting the columns
 * and repainting cells found by slot. Slot messages arrive through event(), while keys and clicks
 * on the list pass through eventFilter and go on as commands. InitWindow must finish first: until
 * it sets m_bInitDone, the row and column updates return at once. Layout and switches are read
 * there from the profile and written back on destruction.
 */
#include "connection/ConnStatsDlg.h"

#include "connection/ConnectionHost.h"
#include "controls/ListCtrlEx.h"
#include "controls/ListRoles.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/ResourceImages.h"
#include "resources/strings/StringTable.h"
#include "session/SlotMessages.h"
#include "tablemodel/CellColors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

const QString CConnStatsDlg::kSection = QStringLiteral("Dialogs\\ConnManager");

namespace {

// The static column table: string id, alignment (1 right), width.
struct ColumnDefault {
    // Also the command id of the column's visibility item; the first line of the string is the
    // header text measured for the width.
    unsigned stringId;
    int format;
    int width;
};
// An entry's place is the column's index in m_arrColumns, so inserting or moving one shifts the
// indexes that data() and the sort work with. The slot column must stay first, as the picture is
// drawn in column 0.
constexpr ColumnDefault kColumns[kConnStatsColumns] = {
    {2520, 1, 50}, {2521, 0, 50}, {2522, 0, 130}, {2523, 0, 80}, {2524, 0, 130}, {2525, 0, 80},
    {2526, 0, 80}, {2527, 1, 80}, {2528, 1, 80}, {2529, 1, 80}, {2530, 1, 80}, {2531, 1, 80},
    {2532, 1, 60}, {2533, 1, 60}, {2534, 1, 60}, {2535, 1, 30}, {2537, 0, 100},
};

} // namespace

// --- model -----------------------------------------------------------------------------

CConnStatsModel::CConnStatsModel(QObject* parent) : CColumnStoreModel(parent) {}

// A flat table: a valid parent is a cell, and cells have no children.
int CConnStatsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CConnStatsModel::SlotOfRow(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : -1;
}

// The reverse of SlotOfRow, from the table IndexRows builds; -1 for a slot without a row, such as
// one left out by Hide Empty Rows.
int CConnStatsModel::RowOfSlot(int slot) const
{
    return slot >= 0 && size_t(slot) < m_rowOfSlot.size() ? m_rowOfSlot[size_t(slot)] : -1;
}

// Must run after each change of m_rows. Rows {4, 1} give a table of five entries, {-1, 1, -1, -1,
// 0}; no rows give an empty one. Slot numbers index the table, so they must not be negative.
void CConnStatsModel::IndexRows()
{
    int largest = -1;
    for (int slot : m_rows)
        largest = std::max(largest, slot);
    m_rowOfSlot.assign(size_t(largest + 1), -1);
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOfSlot[size_t(m_rows[row])] = int(row);
}

// For a changed set of rows. The index is rebuilt before the reset ends, because views may query
// the model from that signal on; their selection is lost.
void CConnStatsModel::SetRows(std::vector<int> slotNumbers)
{
    beginResetModel();
    m_rows = std::move(slotNumbers);
    IndexRows();
    endResetModel();
}

// Reorders the same rows; the comparison gets slot numbers, not row numbers. Announced as a layout
// change rather than a reset, so the selection and current cell stay with their slots.
void CConnStatsModel::SortRows(const std::function<bool(int, int)>& less)
{
    std::vector<int> sorted = m_rows;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    // An unchanged order sends no signals, which keeps the sort on each update cheap for the view.
    if (sorted == m_rows)
        return;
    // Emitted before the rows move, because views and the selection model save their positions as
    // persistent indexes in response; the list read below then includes them.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> oldRows = m_rows;
    m_rows = std::move(sorted);
    IndexRows();
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Old row to slot to new row: when {0, 1, 2} becomes {2, 0, 1}, an index on row 0 held
        // slot 0 and moves to row 1.
        const int slot = index.row() >= 0 && size_t(index.row()) < oldRows.size() ? oldRows[size_t(index.row())] : -1;
        to.append(slot >= 0 ? createIndex(RowOfSlot(slot), index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CConnStatsModel::CellsChanged(int row, int firstColumn, int lastColumn)
{
    if (row < 0 || size_t(row) >= m_rows.size() || columnCount() == 0)
        return;
    // A range past the last column is cut to it; one that starts beyond it is dropped.
    lastColumn = std::min(lastColumn, columnCount() - 1);
    if (firstColumn > lastColumn)
        return;
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

QVariant CConnStatsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int slotIndex = SlotOfRow(index.row());
    if (slotIndex < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return SlotCellText(slotIndex, index.column(), ConnectionHost().CurrentSlot());
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return QVariant();
        const int image = SlotImage(slotIndex);
        // An image number outside the loaded strip gives a cell without a picture.
        return image >= 0 && image < m_images.size() ? QVariant(m_images[image]) : QVariant();
    }
    case Qt::ForegroundRole:
        return m_text;
    case Qt::BackgroundRole: {
        // The tint covers the whole row, since only the row is asked about. The test for an empty
        // function matters before InitWindow has set it.
        if (m_tinted && m_tinted(index.row())) {
            const COLORREF tint = TintBlue(RGB(m_background.red(), m_background.green(), m_background.blue()));
            return QColor(GetRValue(tint), GetGValue(tint), GetBValue(tint));
        }
        return m_background;
    }
    case ItemDataRole:
        // Lets a caller get from a cell to its slot whatever the sort order is.
        return slotIndex;
    default:
        return QVariant();
    }
}

// --- window ----------------------------------------------------------------------------

CConnStatsDlg::CConnStatsDlg(QWidget* parent) : CResizableDialog(parent)
{
    setObjectName(QStringLiteral("ConnManager"));
    setWindowTitle(LoadResString(2519));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(kControlList));
    m_pModel = new CConnStatsModel(this);
    m_pList->setModel(m_pModel);
    m_pList->setItemDelegate(new CModelSelectionDelegate(m_pList->itemDelegate(), m_pList));
    // Focus given to the window goes to the list, where the key handling is.
    setFocusProxy(m_pList);
    InitWindow();
}

CConnStatsDlg::~CConnStatsDlg()
{
    // The list is a child widget, deleted later by the QWidget destructor, so its columns can
    // still be read here.
    SaveState();
}

void CConnStatsDlg::InitWindow()
{
    // 1. Hidden, then the resizable base at the list's designed size.
    hide();
    resize(150, 120);
    m_pList->setGeometry(rect());
    CResizableDialog::OnInitDialog();
    IConnectionHost& host = ConnectionHost();
    // 2.-4. Opacity, state images, icon.
    SetWindowOpacity(this, host.ConnStatsOpacity());
    m_pModel->m_images = LoadImageStrip(kBitmapStates, 15);
    setWindowIcon(QIcon(LoadResIcon(kIconWindow)));
    // 5. The list fills the window.
    AddAnchor(m_pList, AnchorTopLeft, AnchorBottomRight);
    // 6. List set-up; the model answers the colours, selected rows included.
    m_pList->SetGridLines(true);
    m_pList->m_bDraggableGridlines = true;
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->horizontalHeader()->setSectionsMovable(true);
    m_pModel->m_background = m_pList->palette().color(QPalette::Base);
    m_pModel->m_text = m_pList->palette().color(QPalette::WindowText);
    // Evaluated at each paint, so a change of focus or of the switch needs only a repaint. Without
    // the switch, selected rows are tinted only while the list has the focus.
    m_pModel->m_tinted = [this](int row) {
        const bool shown = m_bShowSelAlways || m_pList->hasFocus();
        return shown && m_pList->selectionModel()
               && m_pList->selectionModel()->isRowSelected(row, QModelIndex());
    };
    // 7. Saved state.
    RestoreToolWindow(this, kSection, QRect(50, 150, 150, 320));
    for (const ColumnDefault& entry : kColumns) {
        LCCOLUMNEX column;
        column.nStringID = entry.stringId;
        column.nFormat = entry.format;
        // The slot column shows the image and the current slot's "00 >".
        const bool slotColumn = entry.stringId == kColumns[0].stringId;
        column.nWidth = DefaultColumnWidth(m_pList, entry.width,
                                           LoadResString(entry.stringId).section(QLatin1Char('\n'), 0, 0),
                                           slotColumn ? QStringLiteral("00 >") : QString(), slotColumn ? 15 : 0);
        column.nOrder = int(m_pList->m_arrColumns.size());
        m_pList->m_arrColumns.push_back(column);
    }
    m_pList->LoadColumns(kSection);
    const CProfile* profile = AppProfile();
    // With no saved entry the gridlines are draggable, whatever LoadColumns has left in the flag.
    if (!profile || !profile->HasEntry(kSection + QStringLiteral("\\Columns"), QStringLiteral("DraggableGridlines")))
        m_pList->m_bDraggableGridlines = true;
    m_bHideEmptyRows = profile && profile->GetProfileInt(kSection, QStringLiteral("HideEmptyRows"), 0) != 0;
    m_bShowSelAlways = profile && profile->GetProfileInt(kSection, QStringLiteral("ShowSelAlways"), 0) != 0;
    ApplyShowSelectionAlways();

    connect(m_pList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });
    m_pList->installEventFilter(this);
    m_pList->viewport()->installEventFilter(this);
    // Set before the first fill, as RebuildRows returns at once while it is false.
    m_bInitDone = true;
    // 8.-9.
    RebuildAllRows();
    m_pList->viewport()->update();
}

void CConnStatsDlg::SaveState()
{
    // A window whose set-up didn't finish must not overwrite the saved settings.
    if (!m_bInitDone)
        return;
    SaveWindowPlacement(kSection, this);
    m_pList->SaveColumns(kSection);
    if (CProfile* profile = AppProfile()) {
        profile->WriteProfileInt(kSection, QStringLiteral("HideEmptyRows"), m_bHideEmptyRows ? 1 : 0);
        profile->WriteProfileInt(kSection, QStringLiteral("ShowSelAlways"), m_bShowSelAlways ? 1 : 0);
    }
}

void CConnStatsDlg::SetTitle()
{
    // Counts the rows shown, so hiding empty slots lowers the number.
    setWindowTitle(QStringLiteral("%1 (%2)").arg(LoadResString(2519)).arg(m_pModel->rowCount()));
}

void CConnStatsDlg::Autosize()
{
    m_pList->ApplyAutosize();
}

void CConnStatsDlg::ApplyShowSelectionAlways()
{
    // A repaint is enough: m_tinted reads the switch when the rows are drawn.
    m_pList->viewport()->update();
}

void CConnStatsDlg::RebuildRows(bool rebuild)
{
    if (!m_bInitDone)
        return;
    // With false the rows stay and only title, order and widths are refreshed. New rows come in
    // slot order, so Sort() has to follow.
    if (rebuild) {
        std::vector<int> rows;
        const int count = ConnectionHost().MaxSlots();
        rows.reserve(size_t(std::max(0, count)));
        for (int slot = 0; slot < count; ++slot) {
            if (m_bHideEmptyRows && !SlotHasLogin(slot))
                continue;
            rows.push_back(slot);
        }
        m_pModel->SetRows(std::move(rows));
    }
    SetTitle();
    Sort();
    Autosize();
}

void CConnStatsDlg::RedrawAllRows()
{
    if (!m_bInitDone)
        return;
    Sort();
    Autosize();
    // Only the first row's cells are announced as changed; the viewport update repaints the
    // others.
    if (m_pModel->rowCount() > 0)
        m_pModel->CellsChanged(0, 0, kConnStatsColumns - 1), m_pList->viewport()->update();
}

void CConnStatsDlg::RepaintCells(int slot, int first, int last)
{
    const int row = m_pModel->RowOfSlot(slot);
    if (row >= 0)
        m_pModel->CellsChanged(row, first, last);
}

void CConnStatsDlg::RedrawSlotRow(int slot)
{
    if (!m_bInitDone)
        return;
    // Sorting can move the row, so it comes first; RepaintCells then looks the slot's row up anew.
    Sort();
    Autosize();
    RepaintCells(slot, 0, kConnStatsColumns - 1);
}

void CConnStatsDlg::SortIfColumn(int first, int last)
{
    const int column = m_pList->GetSortColumn();
    // Unsorted is -1, which lies below the range, so nothing is sorted then.
    if (column >= first && column <= last)
        Sort();
}

void CConnStatsDlg::UpdateStateColumns(int slot)
{
    if (!m_bInitDone)
        return;
    const int column = m_pList->GetSortColumn();
    // Sorting is needed only when a changed column is the sort key. The two columns are tested and
    // repainted one by one, leaving others out of it.
    if (column == kColSlot || column == kColState)
        Sort();
    Autosize();
    RepaintCells(slot, kColSlot, kColSlot);
    RepaintCells(slot, kColState, kColState);
}

void CConnStatsDlg::UpdateDescriptionColumn(int slot)
{
    if (!m_bInitDone)
        return;
    SortIfColumn(kColServerName, kColServerName);
    Autosize();
    RepaintCells(slot, kColServerName, kColServerName);
}

void CConnStatsDlg::UpdateTrafficColumns(int slot)
{
    if (!m_bInitDone)
        return;
    SortIfColumn(kColDelay, kColRatioOut);
    Autosize();
    RepaintCells(slot, kColDelay, kColRatioOut);
}

void CConnStatsDlg::Repaint()
{
    if (m_bInitDone)
        update();
}

void CConnStatsDlg::Sort()
{
    // A hidden window keeps its row order, sparing the work on each update.
    if (!m_bInitDone || !isVisible())
        return;
    bool ascending = true;
    const int column = m_pList->GetFlatHeader()->GetSortColumn(&ascending);
    if (column < 0)
        return;
    m_pModel->SortRows([column, ascending](int slotA, int slotB) {
        const int order = CompareSlots(slotA, slotB, column);
        // Descending turns the comparison round instead of reversing the result, so slots that
        // compare equal keep their order under the stable sort either way.
        return ascending ? order < 0 : order > 0;
    });
}

// Clicks on one header go round three states: ascending, descending, unsorted. Another column
// starts at ascending.
void CConnStatsDlg::OnColumnClick(int column)
{
    const int sorted = m_pList->GetSortColumn();
    if (column != sorted) {
        m_pList->SetSortColumn(column, true);
    } else if (m_pList->GetSortState(column) == 1) {
        m_pList->SetSortColumn(column, false);
    } else {
        m_pList->SetSortColumn(-1, true);
        // Sort() does nothing without a sort column, so the rows are put back in slot order here.
        if (isVisible())
            m_pModel->SortRows([](int a, int b) { return a < b; });
        return;
    }
    Sort();
}

bool CConnStatsDlg::event(QEvent* e)
{
    if (SlotMessageEvent* message = SlotMessageEvent::From(this, e)) {
        // Other slot messages go on to the base class.
        if (message->Message() == WM_CONN_REDRAWSLOT) {
            RedrawSlotRow(message->Slot());
            return true;
        }
    }
    return CResizableDialog::event(e);
}

void CConnStatsDlg::closeEvent(QCloseEvent* e)
{
    // Closing only hides: the main window destroys the window at exit.
    e->ignore();
    hide();
}

void CConnStatsDlg::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu must outlive RunContextMenu, so it is held here until the handler ends.
    std::unique_ptr<QMenu> menu = BuildContextMenu(e->globalPos());
    UpdateMenu(menu.get());
    RunContextMenu(menu.get(), e->globalPos());
    e->accept();
}

bool CConnStatsDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pList) {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            int opacity = ConnectionHost().ConnStatsOpacity();
            // Tested before the other keys; opacity goes in as the current value and comes back as
            // the stepped one, which is stored and applied. A handled key returns true and never
            // reaches the list.
            if (StepOpacityKey(key, opacity)) {
                ConnectionHost().SetConnStatsOpacity(opacity);
                SetWindowOpacity(this, opacity);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                OnCommand(ID_SET_CURRENT);
                return true;
            }
            if (key->key() == Qt::Key_Space) {
                OnCommand(ID_SHOW_HIDE);
                return true;
            }
            if (key->key() == Qt::Key_F1) {
                ConnectionHost().ShowHelpTopic(HelpPage(HelpFor::ConnectionManager));
                return true;
            }
        } else if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            // The tint of selected rows depends on the focus, so they are redrawn when it comes or
            // goes.
            m_pList->viewport()->update();
        }
    } else if (watched == m_pList->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(e);
            // The release that ends a double-click is no click of its own.
            const bool endsDoubleClick = e->type() == QEvent::MouseButtonRelease && m_bDoubleClicked;
            // A double-click arrives as release, double-click, release: the first release runs as
            // a click, the second event sets the flag, and the last release is skipped and clears
            // it.
            m_bDoubleClicked = e->type() == QEvent::MouseButtonDblClick;
            if (mouse->button() == Qt::LeftButton && !endsDoubleClick) {
                // The list's own handling (the selection) comes first.
                QMetaObject::invokeMethod(
                    this, [this, p = mouse->position().toPoint(), dbl = e->type() == QEvent::MouseButtonDblClick] {
                        OnListClick(p, dbl);
                    }, Qt::QueuedConnection);
            }
        }
    }
    return CResizableDialog::eventFilter(watched, e);
}

int CConnStatsDlg::SortColumn() const
{
    return m_pList->GetSortColumn();
}

int CConnStatsDlg::SortState(int column) const
{
    return m_pList->GetSortState(column);
}
