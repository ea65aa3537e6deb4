// How the grid answers the user: the focus cell and the selection, clicks
// and drags (selecting, resizing rows and columns, starting edits, sorting
// from a header), scrolling while dragging, the keyboard, select-all, the
// edit flows with their notifications, and the title tip over cut-off cells.
#include "controls/GridCtrl.h"

#include "controls/InPlaceEdit.h"
#include "controls/TitleTip.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>

// --- focus and selection -------------------------------------------------------------------------

CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    return SetFocusCell(CCellID(nRow, nCol));
}

// Repaints the header cells in line with one cell, so that headers marking the focus stay right.
// SetFocusCell calls it for the cell losing the focus and for the one gaining it. A changed column
// touches that column's cells in the fixed rows, a changed row touches that row's cells in the
// fixed columns. A move from (4,2) to (4,3) thus repaints the column headers 2 and 3 and no row
// header.
void CGridCtrl::RedrawFixedOf(const CCellID& cell, bool columnChanged, bool rowChanged)
{
    if (!m_bTrackFocusCell)
        return;
    if (columnChanged)
        for (int row = 0; row < m_nFixedRows; ++row)
            RedrawCell(row, cell.col);
    if (rowChanged)
        for (int col = 0; col < m_nFixedCols; ++col)
            RedrawCell(cell.row, col);
}

// Moves the focus and returns the cell that had it before. A row or column of -1 passes through
// unclamped, so (-1,-1) clears the focus, while a position in the fixed area is raised to the
// first data row or column. With one fixed row and one fixed column, (0,3) becomes (1,3).
CCellID CGridCtrl::SetFocusCell(const CCellID& cellIn)
{
    if (cellIn == m_idCurrentCell)
        return m_idCurrentCell;

    const CCellID idPrev = m_idCurrentCell;
    CCellID cell = cellIn;
    if (cell.row != -1 && cell.row < m_nFixedRows)
        cell.row = m_nFixedRows;
    if (cell.col != -1 && cell.col < m_nFixedCols)
        cell.col = m_nFixedCols;
    // The new cell is stored before the flags, repaints and the notification, so whatever those
    // calls reach already sees the new focus. GN_FOCUSCHANGED goes out last, and not at all when
    // the focus is being cleared.
    m_idCurrentCell = cell;

    if (IsValid(idPrev)) {
        // In virtual mode no focus flag is written into cells; m_idCurrentCell alone says where
        // the focus is.
        if (!m_bVirtualMode)
            SetItemState(idPrev.row, idPrev.col, GetItemState(idPrev.row, idPrev.col) & ~GVIS_FOCUSED);
        RedrawCell(idPrev);
        RedrawFixedOf(idPrev, idPrev.col != cell.col, idPrev.row != cell.row);
    }
    if (IsValid(m_idCurrentCell)) {
        if (!m_bVirtualMode)
            SetItemState(m_idCurrentCell.row, m_idCurrentCell.col,
                         GetItemState(m_idCurrentCell.row, m_idCurrentCell.col) | GVIS_FOCUSED);
        RedrawCell(m_idCurrentCell);
        RedrawFixedOf(m_idCurrentCell, idPrev.col != cell.col, idPrev.row != cell.row);
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GN_FOCUSCHANGED);
    }
    return idPrev;
}

void CGridCtrl::SelectionDrawCell(int row, int col, const CCellRange& visible, bool /*drawNow*/)
{
    // Only cells on the screen are repainted; the check of the visible range
    // first keeps large selections cheap.
    if (visible.InRange(row, col) || IsCellFixed(row, col))
        InvalidateCell(row, col);
}

namespace {

// Sets or clears the selected bit of a cell, without reading the cell in
// virtual mode (where the map is the selection).
void SetSelectedBit(CGridCtrl* grid, QHash<quint64, CCellID>& map, quint64 key, int row, int col, bool select)
{
    if (grid->GetVirtualMode()) {
        if (select)
            map.insert(key, CCellID(row, col));
        else
            map.remove(key);
        return;
    }
    // The present state is read first so that the other flags of the cell, such as focus or
    // modified, survive the change of the selected bit.
    const unsigned state = grid->GetItemState(row, col);
    grid->SetItemState(row, col, select ? (state | GVIS_SELECTED) : (state & ~GVIS_SELECTED));
}

} // namespace

void CGridCtrl::SetSelectedRange(const CCellRange& range, bool bForceRepaint, bool bSelectCells)
{
    SetSelectedRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), bForceRepaint,
                     bSelectCells);
}

// With bSelectCells set this replaces the selection in three steps: deselect what is in
// m_SelectedCellMap, bring back the cells kept in m_PrevSelectedCellMap, then select the new
// range. With it clear, the first two steps are skipped and the range is just deselected. Corners
// of -1 describe no range, so such a call does no more than clear.
void CGridCtrl::SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, bool bForceRepaint,
                                 bool bSelectCells)
{
    if (!m_bEnableSelection)
        return;
    const CCellRange visible = GetVisibleRange();
    // Corners inside the fixed area are raised to the first data row or column, one by one, since
    // headers are never part of the range. With two fixed rows, rows 0 to 5 become 2 to 5.
    // Negative corners must stay negative, because they mean that there is no range.
    if (nMinRow >= 0 && nMinRow < m_nFixedRows)
        nMinRow = m_nFixedRows;
    if (nMaxRow >= 0 && nMaxRow < m_nFixedRows)
        nMaxRow = m_nFixedRows;
    if (nMinCol >= 0 && nMinCol < m_nFixedCols)
        nMinCol = m_nFixedCols;
    if (nMaxCol >= 0 && nMaxCol < m_nFixedCols)
        nMaxCol = m_nFixedCols;
    const CCellRange newRange(nMinRow, nMinCol, nMaxRow, nMaxCol);

    if (bSelectCells) {
        // The loop walks a copy because the body changes m_SelectedCellMap, which would upset
        // iterators into the map itself.
        const QHash<quint64, CCellID> current = m_SelectedCellMap;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const CCellID cell = it.value();
            // An entry whose cell has since left the grid is dropped from the map without touching
            // any cell state.
            if (!IsValid(cell)) {
                m_SelectedCellMap.remove(it.key());
                continue;
            }
            SetSelectedBit(this, m_SelectedCellMap, it.key(), cell.row, cell.col, false);
            // Cells inside the new range are not repainted here; the last loop selects them again
            // and repaints them then.
            if (!newRange.InRange(cell))
                SelectionDrawCell(cell.row, cell.col, visible, bForceRepaint);
        }
        // The kept cells come back only along with a real range, so a clearing call does not
        // revive them. List mode with single row selection skips them as well, since they could
        // add rows beside the one allowed.
        const bool wholeRange = nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0;
        if (!(m_bListMode && m_bSingleRowSelection) && wholeRange) {
            for (auto it = m_PrevSelectedCellMap.cbegin(); it != m_PrevSelectedCellMap.cend(); ++it) {
                const CCellID cell = it.value();
                if (!IsValid(cell))
                    continue;
                SetSelectedBit(this, m_SelectedCellMap, it.key(), cell.row, cell.col, true);
                SelectionDrawCell(cell.row, cell.col, visible, bForceRepaint);
            }
        }
    }

    // A range reaching past the last row or column is ignored as a whole, not cut to fit: in a
    // grid of 10 rows, a nMaxRow of 10 selects nothing. The clearing above has already been done
    // by then.
    if (nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0 && nMaxRow < m_nRows && nMaxCol < m_nCols
        && nMinRow <= nMaxRow && nMinCol <= nMaxCol) {
        for (int row = nMinRow; row <= nMaxRow; ++row) {
            for (int col = nMinCol; col <= nMaxCol; ++col) {
                const quint64 key = SelectionKey(row, col);
                // Cells already in the wanted state are passed over, which saves a state change
                // and a repaint. Virtual mode asks the map, so no cell has to be fetched for the
                // test.
                const bool selected = m_bVirtualMode ? m_SelectedCellMap.contains(key) : IsCellSelected(row, col);
                if (bSelectCells == selected)
                    continue;
                SetSelectedBit(this, m_SelectedCellMap, key, row, col, bSelectCells);
                SelectionDrawCell(row, col, visible, bForceRepaint);
            }
        }
    }
}

// Returns the smallest rectangle around the selected cells, which may take in cells that are not
// selected themselves: (2,5) and (4,1) give rows 2 to 4 and columns 1 to 5.
CCellRange CGridCtrl::GetSelectedCellRange() const
{
    // The range starts inside out so that the first cell sets all four sides. With nothing
    // selected it is returned like this, with each minimum above its maximum, and callers have to
    // test for that.
    CCellRange selection(m_nRows, m_nCols, -1, -1);
    for (const CCellID& cell : m_SelectedCellMap) {
        selection.SetMinRow(std::min(selection.GetMinRow(), cell.row));
        selection.SetMinCol(std::min(selection.GetMinCol(), cell.col));
        selection.SetMaxRow(std::max(selection.GetMaxRow(), cell.row));
        selection.SetMaxCol(std::max(selection.GetMaxCol(), cell.col));
    }
    return selection;
}

void CGridCtrl::ResetSelectedRange()
{
    m_PrevSelectedCellMap.clear();
    SetSelectedRange(-1, -1, -1, -1);
    // With selection switched off SetSelectedRange returns at once, so the map has to be emptied
    // here.
    if (!m_bEnableSelection)
        m_SelectedCellMap.clear();
}

void CGridCtrl::SelectAllCells()
{
    if (!m_bEnableSelection)
        return;
    // In a grid with no data rows this selects nothing. With one row, and that one fixed, the
    // corners are 1 and 0; the second is raised to 1, which fails the test against the row count.
    SetSelectedRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1);
}

// Selects whole columns from the anchor m_SelectionStartCell to currentCell, in either direction:
// anchor column 5 and current column 2 give columns 2 to 5. With m_bSingleColSelection the anchor
// is ignored and the current column stands alone. A cell in the fixed columns is refused.
void CGridCtrl::SelectColumns(CCellID currentCell, bool bForceRedraw, bool bSelectCells)
{
    if (!m_bEnableSelection || !IsValid(currentCell) || currentCell.col < m_nFixedCols)
        return;
    if (m_bSingleColSelection)
        SetSelectedRange(m_nFixedRows, currentCell.col, m_nRows - 1, currentCell.col, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(m_nFixedRows, std::min(m_SelectionStartCell.col, currentCell.col), m_nRows - 1,
                         std::max(m_SelectionStartCell.col, currentCell.col), bForceRedraw, bSelectCells);
}

// The row counterpart of SelectColumns. The limit to a single row counts only together with list
// mode; otherwise the rows from the anchor to currentCell are taken, whichever of them is higher
// up.
void CGridCtrl::SelectRows(CCellID currentCell, bool bForceRedraw, bool bSelectCells)
{
    if (!m_bEnableSelection || !IsValid(currentCell) || currentCell.row < m_nFixedRows)
        return;
    if (m_bListMode && m_bSingleRowSelection)
        SetSelectedRange(currentCell.row, m_nFixedCols, currentCell.row, m_nCols - 1, bForceRedraw, bSelectCells);
    else
        SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row), m_nFixedCols,
                         std::max(m_SelectionStartCell.row, currentCell.row), m_nCols - 1, bForceRedraw,
                         bSelectCells);
}

// Selects the rectangle with the anchor and currentCell at opposite corners. Taking the minimum
// and maximum of each side lets the user drag in any direction: anchor (5,2) and current (3,6)
// give rows 3 to 5 and columns 2 to 6.
void CGridCtrl::SelectCells(CCellID currentCell, bool bForceRedraw, bool bSelectCells)
{
    if (!m_bEnableSelection || !IsValid(currentCell) || IsCellFixed(currentCell.row, currentCell.col))
        return;
    SetSelectedRange(std::min(m_SelectionStartCell.row, currentCell.row),
                     std::min(m_SelectionStartCell.col, currentCell.col),
                     std::max(m_SelectionStartCell.row, currentCell.row),
                     std::max(m_SelectionStartCell.col, currentCell.col), bForceRedraw, bSelectCells);
}

// The shape of the selection comes from m_MouseMode alone, so callers must set the mode first. In
// modes other than the four selecting ones the call does nothing.
void CGridCtrl::ExtendSelectionTo(const CCellID& cell)
{
    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL: SelectAllCells(); break;
    case MOUSE_SELECT_COL: SelectColumns(cell, false); break;
    case MOUSE_SELECT_ROW: SelectRows(cell, false); break;
    case MOUSE_SELECT_CELLS: SelectCells(cell, false); break;
    default: break;
    }
}

// The owner hears GN_SELCHANGING before the cells change and GN_SELCHANGED after it, the same pair
// that a press and release of the mouse send.
void CGridCtrl::OnEditSelectAll()
{
    SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GN_SELCHANGING);
    SelectAllCells();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GN_SELCHANGED);
}

// --- mouse -----------------------------------------------------------------------------------------

void CGridCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->buttons());
    event->accept();
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(event->position().toPoint());
    event->accept();
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CGridCtrl::ShowRubberLine(const QPoint& point)
{
    // The line is created at the first sizing drag and then reused. As a child of the viewport it
    // is deleted along with it.
    if (!m_pRubberLine)
        m_pRubberLine = new QRubberBand(QRubberBand::Line, viewport());
    const QRect client = GetClientRect();
    if (m_MouseMode == MOUSE_SIZING_COL)
        m_pRubberLine->setGeometry(point.x(), client.top(), 2, client.height());
    else
        m_pRubberLine->setGeometry(client.left(), point.y(), client.width(), 2);
    m_pRubberLine->show();
}

void CGridCtrl::HideRubberLine()
{
    if (m_pRubberLine)
        m_pRubberLine->hide();
}

// Notes where the press fell and sets m_MouseMode, which decides what OnMouseMove and OnLButtonUp
// do with the rest of the gesture. The cases are tested in order: the focus cell arms an edit,
// Ctrl on a selected cell deselects, a border starts sizing, and anything else starts a selection
// or a header click.
void CGridCtrl::OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    setFocus(Qt::MouseFocusReason);
    m_bLMouseButtonDown = true;
    m_LeftClickDownPoint = point;
    m_LeftClickDownCell = CellFromPoint(point);
    if (!IsValid(m_LeftClickDownCell)) {
        // Outside the cells the click is reported with no cell at all.
        m_LeftClickDownCell = CCellID();
        return;
    }

    // Without Shift the press becomes the new anchor of the selection. With Shift the old anchor
    // stays, so the range runs from there to the pressed cell; if there is no valid anchor yet,
    // the focus cell serves.
    if (!(modifiers & Qt::ShiftModifier))
        m_SelectionStartCell = m_LeftClickDownCell;
    else if (!IsValid(m_SelectionStartCell))
        m_SelectionStartCell = m_idCurrentCell;

    // This must come before the focus moves, because EndEditing looks for the open editor in the
    // focus cell.
    EndEditing();
    if (CGridCellBase* cell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col)) {
        QPoint origin;
        GetCellOrigin(m_LeftClickDownCell, &origin);
        cell->OnClickDown(point - origin);
    }

    if (m_LeftClickDownCell == m_idCurrentCell) {
        // The edit opens on the release, so a drag from here can still select.
        if (IsCellEditable(m_LeftClickDownCell))
            m_MouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    if (!IsCellSelected(m_LeftClickDownCell)) {
        // A press on a border leaves the focus alone, as it is about to size and not to select.
        if (m_MouseMode != MOUSE_OVER_COL_DIVIDE && m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
            // Clearing the focus first makes SetFocusCell treat the next call as a change. Without
            // it, a press on header (0,3) with the focus already on (1,3) would be clamped,
            // repaint nothing the second time and send no notification.
            SetFocusCell(-1, -1);
            if (GetRowCount() > GetFixedRowCount() && GetColumnCount() > GetFixedColumnCount())
                SetFocusCell(std::max(m_LeftClickDownCell.row, m_nFixedRows),
                             std::max(m_LeftClickDownCell.col, m_nFixedCols));
        }
    } else if (modifiers & Qt::ControlModifier) {
        // Ctrl on a selected cell takes it out of the selection again. Without Shift the anchor
        // was just set to this cell, so exactly this cell, or in list mode its row, is deselected.
        // The return keeps the code below from selecting it once more.
        SetFocusCell(m_LeftClickDownCell);
        if (m_bListMode)
            SelectRows(m_LeftClickDownCell, true, false);
        else
            SelectCells(m_LeftClickDownCell, true, false);
        return;
    }

    if (m_MouseMode == MOUSE_NOTHING) {
        // The border test of OnMouseMove is repeated for a press that arrives while the mode is
        // still MOUSE_NOTHING, for instance when no move came before it.
        if (m_bAllowColumnResize && IsOnColumnDivider(point)) {
            viewport()->setCursor(Qt::SizeHorCursor);
            m_MouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_bAllowRowResize && IsOnRowDivider(point)) {
            viewport()->setCursor(Qt::SizeVerCursor);
            m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }

    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_MouseMode = MOUSE_SIZING_COL;
        QRect visRect;
        GetVisibleRange(&visRect);
        const int lastCol = m_nCols - 1;
        // A last column narrower than the capture range is hard to hit, so a press close to the
        // right end of the visible range counts as one on it. With a range of 3, a hidden last
        // column can be caught 2 pixels from that end and dragged open.
        if (GetColumnWidth(lastCol) < m_nResizeCaptureRange
            && std::abs(point.x() - visRect.right()) < m_nResizeCaptureRange)
            m_LeftClickDownCell.col = lastCol;

        QPoint start;
        if (!GetCellOrigin(m_LeftClickDownCell, &start))
            return;
        // A border belongs to the column on its left. With a capture range of 3 and a cell
        // starting at x = 200, a press at 201 sizes the column before it, while one near the
        // cell's right border sizes the cell's own column.
        const bool nearLeft = point.x() - start.x() < m_nResizeCaptureRange;
        const bool onNarrowLast =
            m_LeftClickDownCell.col == lastCol && GetColumnWidth(lastCol) < m_nResizeCaptureRange;
        int sized = nearLeft && !onNarrowLast ? m_LeftClickDownCell.col - 1 : m_LeftClickDownCell.col;
        if (!m_bHiddenColUnhide) {
            // Hidden columns stay hidden: the nearest shown one is sized.
            while (sized >= 0 && GetColumnWidth(sized) <= 0)
                --sized;
            // No shown column is left of the border, so there is nothing to size and the drag is
            // called off.
            if (sized < 0) {
                m_MouseMode = MOUSE_NOTHING;
                return;
            }
        }
        ShowRubberLine(point);
        // OnLButtonUp resizes the column stored here. When hidden columns may be opened, sized can
        // be -1 at the left border of column 0; the pressed column is then kept.
        if (sized >= 0)
            m_LeftClickDownCell.col = sized;
    } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        // Rows follow the same rules turned upright: a border belongs to the row above it, a very
        // low last row can be caught from near the bottom of the visible range, and hidden rows
        // are skipped unless m_bHiddenRowUnhide lets them be opened.
        m_MouseMode = MOUSE_SIZING_ROW;
        QRect visRect;
        GetVisibleRange(&visRect);
        const int lastRow = m_nRows - 1;
        if (GetRowHeight(lastRow) < m_nResizeCaptureRange
            && std::abs(point.y() - visRect.bottom()) < m_nResizeCaptureRange)
            m_LeftClickDownCell.row = lastRow;

        QPoint start;
        if (!GetCellOrigin(m_LeftClickDownCell, &start))
            return;
        const bool nearTop = point.y() - start.y() < m_nResizeCaptureRange;
        const bool onNarrowLast =
            m_LeftClickDownCell.row == lastRow && GetRowHeight(lastRow) < m_nResizeCaptureRange;
        int sized = nearTop && !onNarrowLast ? m_LeftClickDownCell.row - 1 : m_LeftClickDownCell.row;
        if (!m_bHiddenRowUnhide) {
            while (sized >= 0 && GetRowHeight(sized) <= 0)
                --sized;
            if (sized < 0) {
                m_MouseMode = MOUSE_NOTHING;
                return;
            }
        }
        ShowRubberLine(point);
        if (sized >= 0)
            m_LeftClickDownCell.row = sized;
    } else {
        // The focus goes to a data cell even when a header was pressed, while GN_SELCHANGING names
        // the cell actually pressed.
        SetFocusCell(std::max(m_LeftClickDownCell.row, m_nFixedRows), std::max(m_LeftClickDownCell.col, m_nFixedCols));
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, GN_SELCHANGING);
        // With Ctrl the present selection is put aside, and SetSelectedRange adds it back each
        // time the drag changes the range. Without Ctrl the map stays empty and the new range
        // replaces the old selection.
        m_PrevSelectedCellMap.clear();
        if (modifiers & Qt::ControlModifier)
            m_PrevSelectedCellMap = m_SelectedCellMap;

        if (m_LeftClickDownCell.row < m_nFixedRows) {
            OnFixedRowClick(m_LeftClickDownCell);
        } else if (m_LeftClickDownCell.col < m_nFixedCols) {
            OnFixedColumnClick(m_LeftClickDownCell);
        } else {
            // The mode has to be set before ExtendSelectionTo, which reads it. The scroll timer is
            // started for presses on data cells, not for those on headers.
            m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            ExtendSelectionTo(m_LeftClickDownCell);
            m_AutoScrollTimer.start(m_nTimerInterval, this);
        }
    }
    m_LastMousePoint = point;
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell)
{
    // With this selection off the mode stays MOUSE_NOTHING, so moving on with the button held is
    // treated as plain hovering.
    if (!m_bFixedColumnSelection)
        return;
    m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    ExtendSelectionTo(cell);
}

void CGridCtrl::OnFixedRowClick(CCellID& cell)
{
    if (m_bSortOnClick) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A click on the column already sorted by turns the order round; a click on another column
        // sorts that one ascending. Sorting and selecting are separate settings, so one click can
        // do both.
        if (cell.col == GetSortColumn())
            SortByText(cell.col, !GetSortAscending());
        else
            SortByText(cell.col, true);
        QApplication::restoreOverrideCursor();
        viewport()->update();
    }
    if (m_bFixedRowSelection) {
        m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
        ExtendSelectionTo(cell);
    }
}

// Has two halves. Without a drag it looks after the resize cursor, the mouse-over call and the
// title tip; during a drag it extends the selection or moves the sizing line, as m_MouseMode says.
void CGridCtrl::OnMouseMove(const QPoint& point, Qt::MouseButtons buttons)
{
    // Both signs of a held button are needed. If the release never reached the grid,
    // m_bLMouseButtonDown is still set, but the buttons of the event show the truth and the move
    // counts as hovering.
    const bool buttonDown = m_bLMouseButtonDown && (buttons & Qt::LeftButton);
    if (!buttonDown || m_MouseMode == MOUSE_NOTHING) {
        if (m_bAllowColumnResize && IsOnColumnDivider(point)) {
            // The cursor is set just when the mode changes, not at each move along the border.
            if (m_MouseMode != MOUSE_OVER_COL_DIVIDE) {
                viewport()->setCursor(Qt::SizeHorCursor);
                m_MouseMode = MOUSE_OVER_COL_DIVIDE;
            }
        } else if (m_bAllowRowResize && IsOnRowDivider(point)) {
            if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
                viewport()->setCursor(Qt::SizeVerCursor);
                m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
            }
        } else if (m_MouseMode != MOUSE_NOTHING) {
            viewport()->setCursor(Qt::ArrowCursor);
            m_MouseMode = MOUSE_NOTHING;
        }

        // In virtual mode without title tips the cell is not fetched at all, so plain hovering
        // costs no lookup. With tips on, or outside virtual mode, the block runs.
        if (m_MouseMode == MOUSE_NOTHING && !(m_bVirtualMode && !m_bTitleTips)) {
            const CCellID idCurrentCell = CellFromPoint(point);
            CGridCellBase* cell = IsValid(idCurrentCell) ? GetCell(idCurrentCell.row, idCurrentCell.col) : nullptr;
            if (cell) {
                cell->OnMouseOver();
                if (!m_bVirtualMode)
                    cell->OnSetCursor(viewport());
                else
                    viewport()->setCursor(Qt::ArrowCursor);
                const QString tip = m_bTitleTips ? cell->GetTipText() : QString();
                if (!tip.isEmpty() && !cell->IsEditing()) {
                    QRect textRect;
                    GetCellRect(idCurrentCell, &textRect);
                    // GetTipTextRect changes textRect in place, so the full cell rectangle is
                    // copied first; the tip window is given both.
                    const QRect cellRect = textRect;
                    cell->GetTipTextRect(textRect);
                    m_pTitleTip->Show(textRect, tip, 0, &cellRect, cell->GetFont(), m_crTTipTextClr,
                                      m_crTTipBackClr);
                }
            }
        }
        m_LastMousePoint = point;
        return;
    }

    // A press outside the cells left an empty cell here, so the drag has no start and changes
    // nothing.
    if (!IsValid(m_LeftClickDownCell)) {
        m_LastMousePoint = point;
        return;
    }

    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL:
    case MOUSE_SELECT_COL:
    case MOUSE_SELECT_ROW:
    case MOUSE_SELECT_CELLS: {
        const CCellID idCurrentCell = CellFromPoint(point);
        if (!IsValid(idCurrentCell))
            return;
        // Moves within the focus cell change nothing and are skipped. When selecting cells or
        // everything, the focus stays put while the pointer is over a header. For rows and columns
        // it is clamped instead: over (7,0) with one fixed column the focus goes to (7,1).
        if (idCurrentCell != m_idCurrentCell) {
            ExtendSelectionTo(idCurrentCell);
            const bool fixed = IsCellFixed(idCurrentCell.row, idCurrentCell.col);
            if (m_MouseMode == MOUSE_SELECT_CELLS || m_MouseMode == MOUSE_SELECT_ALL) {
                if (!fixed)
                    SetFocusCell(idCurrentCell);
            } else {
                SetFocusCell(std::max(idCurrentCell.row, m_nFixedRows), std::max(idCurrentCell.col, m_nFixedCols));
            }
        }
        break;
    }
    case MOUSE_SIZING_ROW:
    case MOUSE_SIZING_COL:
        ShowRubberLine(point);
        break;
    default:
        break;
    }
    m_LastMousePoint = point;
}

// Ends the gesture according to m_MouseMode: it opens the armed edit, applies the new size, or
// reports a finished click. After that the mode returns to MOUSE_NOTHING, or to a border mode if
// the pointer rests on one.
void CGridCtrl::OnLButtonUp(const QPoint& point)
{
    m_bLMouseButtonDown = false;
    m_AutoScrollTimer.stop();

    if (m_MouseMode == MOUSE_PREPARE_EDIT) {
        QPoint origin;
        GetCellOrigin(m_idCurrentCell, &origin);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, point - origin, GridVK::LBUTTON);
    } else if (m_MouseMode == MOUSE_SIZING_COL || m_MouseMode == MOUSE_SIZING_ROW) {
        const bool column = m_MouseMode == MOUSE_SIZING_COL;
        HideRubberLine();
        // A release at the very point of the press is a click on the border and not a drag, so the
        // size stays as it is.
        if (point != m_LeftClickDownPoint && point != QPoint(0, 0)) {
            QPoint start;
            if (!GetCellOrigin(m_LeftClickDownCell, &start)) {
                m_MouseMode = MOUSE_NOTHING;
                viewport()->setCursor(Qt::ArrowCursor);
                return;
            }
            // The drag holds no cursor inside the client area, so the size is
            // clamped here: never negative, at least 1 unless hiding is allowed.
            if (column) {
                // With the column starting at x = 100, a release at 160 makes it 60 wide. A
                // release at 80 gives -20, which becomes 1, or 0 where columns may be hidden by
                // dragging.
                const int width = std::max(point.x() - start.x(), m_bAllowColHide ? 0 : 1);
                SetColumnWidth(m_LeftClickDownCell.col, width);
            } else {
                const int height = std::max(point.y() - start.y(), m_bAllowRowHide ? 0 : 1);
                SetRowHeight(m_LeftClickDownCell.row, height);
            }
            // The total size of the cells has changed, so the scroll bars are worked out again
            // before the repaint.
            ResetScrollBars();
            viewport()->update();
        }
    } else {
        // The order is GN_SELCHANGED, then the cell's own OnClick, then NM_CLICK. The first two
        // concern the focus cell, while NM_CLICK carries the pressed cell, which may be a header.
        SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GN_SELCHANGED);
        if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) {
            QPoint origin;
            GetCellOrigin(m_idCurrentCell, &origin);
            cell->OnClick(point - origin);
        }
        SendMessageToParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
    }

    m_MouseMode = MOUSE_NOTHING;
    viewport()->setCursor(Qt::ArrowCursor);
    if (IsValid(m_LeftClickDownCell))
        PostCommand();
    // The pointer rests where it was released; over a border the next press
    // or double click sizes (as the move that follows a release would tell).
    if (m_bAllowColumnResize && IsOnColumnDivider(point)) {
        viewport()->setCursor(Qt::SizeHorCursor);
        m_MouseMode = MOUSE_OVER_COL_DIVIDE;
    } else if (m_bAllowRowResize && IsOnRowDivider(point)) {
        viewport()->setCursor(Qt::SizeVerCursor);
        m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
    }
}

void CGridCtrl::PostCommand()
{
    // The queued call emits Command from the event loop, after the mouse handler has returned, so
    // a slot may change the grid without doing it in the middle of OnLButtonUp. Qt drops the call
    // if the grid is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit Command(m_nID); }, Qt::QueuedConnection);
}

// Qt sends the double click in place of a second press, so OnLButtonDown does not run for it. The
// mode and m_LeftClickDownCell are those left by the first click: on a border OnLButtonUp has set
// a sizing mode, which here leads to fitting the column or row to its content.
void CGridCtrl::OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers)
{
    const CCellID cell = CellFromPoint(point);
    if (!IsValid(cell))
        return;

    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
        QPoint start;
        if (!GetCellOrigin(cell, &start))
            return;
        int col = cell.col;
        // As in sizing, a point just right of a border means the column on its left. Hidden
        // columns are passed over, and if no shown one remains nothing is fitted.
        if (point.x() - start.x() < m_nResizeCaptureRange) {
            --col;
            while (col >= 0 && GetColumnWidth(col) <= 0)
                --col;
            if (col < 0)
                return;
        }
        AutoSizeColumn(col, m_nAutoSizeColumnStyle, true);
        viewport()->update();
    } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        QPoint start;
        if (!GetCellOrigin(cell, &start))
            return;
        int row = cell.row;
        if (point.y() - start.y() < m_nResizeCaptureRange) {
            --row;
            while (row >= 0 && GetRowHeight(row) <= 0)
                --row;
            if (row < 0)
                return;
        }
        AutoSizeRow(row, true);
        viewport()->update();
    } else if (m_MouseMode == MOUSE_NOTHING) {
        QPoint origin;
        GetCellOrigin(cell, &origin);
        const QPoint relative = point - origin;
        if (IsValid(m_LeftClickDownCell)) {
            // Data cells can open an edit, and in list mode also the fixed cells at the left of
            // data rows. OnEditCell still checks whether the cell itself allows editing.
            const bool editable = !IsCellFixed(cell.row, cell.col)
                                  || (m_bListMode && cell.col < m_nFixedCols && cell.row >= m_nFixedRows);
            if (editable)
                OnEditCell(cell.row, cell.col, relative, GridVK::LBUTTON);
        }
        if (CGridCellBase* pCell = GetCell(cell.row, cell.col))
            pCell->OnDblClick(relative);
        SendMessageToParent(cell.row, cell.col, NM_DBLCLK);
    }
}

void CGridCtrl::OnRButtonUp(const QPoint& point)
{
    // The edit is closed while the focus cell is still the one being edited.
    EndEditing();
    const CCellID cell = CellFromPoint(point);
    if (!IsValid(cell)) {
        SendMessageToParent(-1, -1, NM_RCLICK);
        return;
    }
    // Dropping the focus first makes the second call count as a change, so GN_FOCUSCHANGED is sent
    // even if the same cell is clicked again.
    SetFocusCell(-1, -1);
    SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
    if (CGridCellBase* pCell = GetCell(cell.row, cell.col)) {
        QPoint origin;
        GetCellOrigin(cell, &origin);
        pCell->OnRClick(point - origin);
    }
    SendMessageToParent(cell.row, cell.col, NM_RCLICK);
}

void CGridCtrl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_AutoScrollTimer.timerId())
        OnAutoScroll();
    else
        QAbstractScrollArea::timerEvent(event);
}

// While the button is held and the pointer is outside the data area, each tick acts like an arrow
// key and then extends the selection to the edge. The two axes are tested separately, so a pointer
// beyond a corner scrolls both ways. OnKeyDown leaves the selection alone here, because the mouse
// mode is not MOUSE_NOTHING during such a drag.
void CGridCtrl::OnAutoScroll()
{
    if (!m_bLMouseButtonDown) {
        m_AutoScrollTimer.stop();
        return;
    }
    // The cursor is asked for directly, since a pointer held still outside the grid sends no moves
    // while the scrolling has to go on.
    QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    const QRect rect = GetClientRect();
    const int fixedRowHeight = GetFixedRowHeight();
    const int fixedColWidth = GetFixedColumnWidth();
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();

    if (pt.y() > rect.bottom()) {
        OnKeyDown(GridVK::DOWN, mods);
        pt.setY(rect.bottom());
        pt.setX(std::clamp(pt.x(), rect.left(), rect.right()));
        ExtendSelectionTo(CellFromPoint(pt));
    } else if (pt.y() < fixedRowHeight) {
        OnKeyDown(GridVK::UP, mods);
        // One pixel below the fixed rows lies the first data row on show: with headers 24 high the
        // point is put at 25. Left at its real place, it would hit a header or no cell.
        pt.setY(fixedRowHeight + 1);
        pt.setX(std::clamp(pt.x(), rect.left(), rect.right()));
        ExtendSelectionTo(CellFromPoint(pt));
    }
    if (pt.x() > rect.right()) {
        OnKeyDown(GridVK::RIGHT, mods);
        pt.setX(rect.right());
        pt.setY(std::clamp(pt.y(), rect.top(), rect.bottom()));
        ExtendSelectionTo(CellFromPoint(pt));
    } else if (pt.x() < fixedColWidth) {
        OnKeyDown(GridVK::LEFT, mods);
        pt.setX(fixedColWidth + 1);
        pt.setY(std::clamp(pt.y(), rect.top(), rect.bottom()));
        ExtendSelectionTo(CellFromPoint(pt));
    }
}

// --- keyboard ----------------------------------------------------------------------------------------

bool CGridCtrl::focusNextPrevChild(bool next)
{
    // The grid keeps Tab for moving between cells while it handles the key.
    if (m_bHandleTabKey && !(QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
        return false;
    // Ctrl with Tab, or any Tab when m_bHandleTabKey is off, moves on to the next widget as usual.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void CGridCtrl::focusOutEvent(QFocusEvent* event)
{
    // A popup that takes the focus leaves the tip on show; any other loss of focus hides it.
    if (m_pTitleTip && event->reason() != Qt::PopupFocusReason)
        m_pTitleTip->Hide();
    QAbstractScrollArea::focusOutEvent(event);
}

// Reads a key twice: first as a movement or command key for OnKeyDown, then as a character that
// may open an edit through OnChar. Both need a valid focus cell. A key used by neither is ignored,
// so that the parent gets it.
void CGridCtrl::keyPressEvent(QKeyEvent* event)
{
    if (m_pTitleTip)
        m_pTitleTip->Hide();
    Qt::KeyboardModifiers mods = event->modifiers();
    unsigned vk = 0;
    switch (event->key()) {
    case Qt::Key_Delete: vk = GridVK::DELETE_; break;
    case Qt::Key_Down: vk = GridVK::DOWN; break;
    case Qt::Key_Up: vk = GridVK::UP; break;
    case Qt::Key_Right: vk = GridVK::RIGHT; break;
    case Qt::Key_Left: vk = GridVK::LEFT; break;
    case Qt::Key_Tab: vk = GridVK::TAB; break;
    // Qt reports Shift+Tab as a key of its own. It is turned into Tab with Shift, the form in
    // which OnKeyDown recognises the way back.
    case Qt::Key_Backtab:
        vk = GridVK::TAB;
        mods |= Qt::ShiftModifier;
        break;
    case Qt::Key_PageDown: vk = GridVK::NEXT; break;
    case Qt::Key_PageUp: vk = GridVK::PRIOR; break;
    case Qt::Key_Home: vk = GridVK::HOME; break;
    case Qt::Key_End: vk = GridVK::END; break;
    case Qt::Key_F2: vk = GridVK::F2; break;
    default: break;
    }
    bool handled = false;
    if (vk && IsValid(m_idCurrentCell)) {
        OnKeyDown(vk, mods);
        // The key counts as handled even if the focus cannot move, so an arrow key at the edge of
        // the grid does not pass to the parent.
        handled = true;
    }

    // The character the key types, as the edit start takes it.
    unsigned ch = 0;
    switch (event->key()) {
    case Qt::Key_Backspace: ch = GridVK::BACK; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: ch = GridVK::RETURN; break;
    case Qt::Key_Escape: ch = GridVK::ESCAPE; break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: ch = GridVK::TAB; break;
    default: {
        const QString text = event->text();
        // Control characters and DEL type nothing and are left out. The TypedChar flag keeps a
        // typed character apart from a key code of the same value, and toUcs4 joins a surrogate
        // pair into one character.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0) != QChar(0x7F))
            ch = GridVK::TypedChar | text.toUcs4().value(0);
        break;
    }
    }
    if (ch && IsValid(m_idCurrentCell) && !(mods & Qt::ControlModifier)) {
        const unsigned plain = ch & ~GridVK::TypedChar;
        // These are the conditions of OnChar, tested beforehand so that the key is marked as
        // handled just when it really goes to an edit. Enter on a cell that cannot be edited
        // therefore still reaches a dialog.
        const bool starts = m_MouseMode == MOUSE_NOTHING && plain != GridVK::ESCAPE
                            && !(plain == GridVK::TAB && m_bHandleTabKey);
        if (starts && IsCellEditable(m_idCurrentCell)) {
            OnChar(ch, mods);
            handled = true;
        }
    }
    if (handled)
        event->accept();
    else
        event->ignore();   // Enter and Esc go on to a dialog
}

void CGridCtrl::OnChar(unsigned nChar, Qt::KeyboardModifiers modifiers)
{
    const unsigned plain = nChar & ~GridVK::TypedChar;
    if (!(modifiers & Qt::ControlModifier) && m_MouseMode == MOUSE_NOTHING && plain != GridVK::ESCAPE
        && !(plain == GridVK::TAB && m_bHandleTabKey))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), nChar);
}

// Works out the next cell from the key, then adjusts the selection, moves the focus and scrolls,
// in that order. Besides the keyboard, OnAutoScroll uses it for its steps and EndInPlaceEdit for
// moving on after an edit.
void CGridCtrl::OnKeyDown(unsigned nChar, Qt::KeyboardModifiers modifiers)
{
    if (!IsValid(m_idCurrentCell))
        return;
    CCellID next = m_idCurrentCell;
    bool bChangeLine = false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;

    if (nChar == GridVK::DELETE_) {
        // Delete empties the focus cell alone, not the whole selection, and goes through
        // ReplaceCellText so that the owner can refuse.
        if (IsCellEditable(m_idCurrentCell))
            ReplaceCellText(m_idCurrentCell.row, m_idCurrentCell.col, QString());
        return;
    }
    if (nChar == GridVK::F2) {
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), GridVK::LBUTTON);
        return;
    }

    if (nChar == GridVK::DOWN) {
        // Hidden rows, those of height 0, are stepped over: from row 4, with 5 and 6 hidden, the
        // focus goes to 7. If no shown row follows, next stays unchanged and the method ends
        // further down.
        int row = next.row + 1;
        while (row < m_nRows && GetRowHeight(row) <= 0)
            ++row;
        if (row < m_nRows)
            next.row = row;
    } else if (nChar == GridVK::UP) {
        int row = next.row - 1;
        while (row >= m_nFixedRows && GetRowHeight(row) <= 0)
            --row;
        if (row >= m_nFixedRows)
            next.row = row;
    } else if (nChar == GridVK::RIGHT || (nChar == GridVK::TAB && !shift)) {
        int col = next.col + 1;
        while (col < m_nCols && GetColumnWidth(col) <= 0)
            ++col;
        if (col < m_nCols) {
            // Tab in the last shown column wraps to the first data column of the next row, and on
            // the last row it stays where it is. bChangeLine tells the scrolling below that both
            // directions are concerned.
            next.col = col;
        } else if (nChar == GridVK::TAB && next.row < m_nRows - 1) {
            next.row++;
            next.col = m_nFixedCols;
            bChangeLine = true;
        }
    } else if (nChar == GridVK::LEFT || (nChar == GridVK::TAB && shift)) {
        int col = next.col - 1;
        while (col >= m_nFixedCols && GetColumnWidth(col) <= 0)
            --col;
        if (col >= m_nFixedCols) {
            next.col = col;
        } else if (nChar == GridVK::TAB && next.row > m_nFixedRows) {
            // Shift+Tab in the first data column wraps to the last shown column of the row above.
            int last = m_nCols - 1;
            while (last > m_nFixedCols && GetColumnWidth(last) <= 0)
                --last;
            next.row--;
            next.col = last;
            bChangeLine = true;
        }
    } else if (nChar == GridVK::NEXT) {
        const CCellID oldTopLeft = GetTopLeftCell();
        OnVScroll(GridSB::PAGEDOWN);
        const CCellID newTopLeft = GetTopLeftCell(true);
        // The focus moves by as many rows as the top row did, which keeps its place in the window:
        // if the top goes from 10 to 30, row 12 becomes 32. If the view could not scroll, the
        // focus jumps to the last row.
        const int increment = newTopLeft.row - oldTopLeft.row;
        next.row = increment ? std::min(next.row + increment, m_nRows - 1) : m_nRows - 1;
    } else if (nChar == GridVK::PRIOR) {
        const CCellID oldTopLeft = GetTopLeftCell();
        OnVScroll(GridSB::PAGEUP);
        const CCellID newTopLeft = GetTopLeftCell(true);
        const int increment = newTopLeft.row - oldTopLeft.row;
        next.row = increment ? std::max(next.row + increment, m_nFixedRows) : m_nFixedRows;
    } else if (nChar == GridVK::HOME) {
        if (ctrl) {
            SetScrollPos32(GridSB::VERT, 0);
            SetScrollPos32(GridSB::HORZ, 0);
            next.row = m_nFixedRows;
        } else {
            SetScrollPos32(GridSB::HORZ, 0);
        }
        // The first shown data column is taken; the limit in the loop keeps the index valid even
        // if all columns are hidden. A hidden row is left downwards in the same way.
        int col = m_nFixedCols;
        while (col < m_nCols - 1 && GetColumnWidth(col) <= 0)
            ++col;
        next.col = col;
        while (next.row < m_nRows - 1 && GetRowHeight(next.row) <= 0)
            ++next.row;
        viewport()->update();
    } else if (nChar == GridVK::END) {
        if (ctrl) {
            SetScrollPos32(GridSB::VERT, m_nVScrollMax);
            SetScrollPos32(GridSB::HORZ, m_nHScrollMax);
            next.row = m_nRows - 1;
        } else {
            SetScrollPos32(GridSB::HORZ, m_nHScrollMax);
        }
        // End mirrors Home, looking for the last shown column from the right and leaving a hidden
        // row upwards.
        int col = m_nCols - 1;
        while (col > m_nFixedCols && GetColumnWidth(col) <= 0)
            --col;
        next.col = col;
        while (next.row > m_nFixedRows && GetRowHeight(next.row) <= 0)
            --next.row;
        viewport()->update();
    } else {
        return;
    }

    if (next == m_idCurrentCell)
        return;

    // ExtendSelectionTo goes by the mouse mode, so a selecting mode is borrowed for the one call
    // and put back afterwards. Without Shift the anchor moves along and a single cell or row is
    // selected; with Shift it stays and the range grows. For Tab, Shift just means backwards, so
    // the anchor moves regardless.
    if (m_MouseMode == MOUSE_NOTHING) {
        m_PrevSelectedCellMap.clear();
        m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        if (!shift || nChar == GridVK::TAB)
            m_SelectionStartCell = next;
        ExtendSelectionTo(next);
        m_MouseMode = MOUSE_NOTHING;
    }
    SetFocusCell(next);

    if (!IsCellVisible(next)) {
        switch (nChar) {
        case GridVK::RIGHT: OnHScroll(GridSB::LINERIGHT); break;
        case GridVK::LEFT: OnHScroll(GridSB::LINELEFT); break;
        case GridVK::DOWN: OnVScroll(GridSB::LINEDOWN); break;
        case GridVK::UP: OnVScroll(GridSB::LINEUP); break;
        case GridVK::TAB:
            if (shift) {
                if (bChangeLine) {
                    // After a wrap backwards the view goes up one line and to its far right, where
                    // the new cell is; a wrap forwards goes down one line and back to the left
                    // end.
                    OnVScroll(GridSB::LINEUP);
                    SetScrollPos32(GridSB::HORZ, m_nHScrollMax);
                } else {
                    OnHScroll(GridSB::LINELEFT);
                }
            } else {
                if (bChangeLine) {
                    OnVScroll(GridSB::LINEDOWN);
                    SetScrollPos32(GridSB::HORZ, 0);
                } else {
                    OnHScroll(GridSB::LINERIGHT);
                }
            }
            break;
        default: break;
        }
        ScrollCellIntoView(next);
        viewport()->update();
    }
    ScrollCellIntoView(next);
}

// --- editing ---------------------------------------------------------------------------------------

void CGridCtrl::OnEditCell(int nRow, int nCol, QPoint point, unsigned nChar)
{
    if (m_pTitleTip)
        m_pTitleTip->Hide();
    if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol))
        return;
    // Scrolling comes first because it changes the cell's rectangle, and the editor is placed by
    // the rectangle read after it.
    ScrollCellIntoView(nRow, nCol);
    QRect rect;
    if (!IsCellVisible(nRow, nCol) || !GetCellRect(nRow, nCol, &rect))
        return;
    // The owner can forbid the edit by answering GN_BEGINEDIT with a negative value; no editor is
    // opened then.
    if (SendMessageToParent(nRow, nCol, GN_BEGINEDIT) < 0)
        return;
    if (CGridCellBase* cell = GetCell(nRow, nCol))
        cell->Edit(nRow, nCol, rect, point, IDC_INPLACE_CONTROL, nChar);
}

void CGridCtrl::EndEditing()
{
    if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col))
        cell->EndEdit();
}

bool CGridCtrl::ValidateEdit(int nRow, int nCol, const QString& str)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->ValidateEdit(str) : true;
}

// Undoes a refused change for OnEndEditCell and ReplaceCellText. The text is written first and the
// marks after it, so nothing that writing the text does to the marks remains.
void CGridCtrl::RestoreCellText(int nRow, int nCol, const QString& text, bool cellWasModified,
                                bool gridWasModified)
{
    // Putting the old text back is no change: the marks are as they were.
    SetItemText(nRow, nCol, text);
    if (!m_bVirtualMode) {
        const unsigned state = GetItemState(nRow, nCol);
        SetItemState(nRow, nCol, cellWasModified ? (state | GVIS_MODIFIED) : (state & ~GVIS_MODIFIED));
    }
    m_bModified = gridWasModified;
}

// Stores the text of a finished edit if it differs from the old one. It is written before
// ValidateEdit and GN_ENDEDIT, so both can read the new value from the grid; if either refuses,
// the old text and marks return. OnEndEdit is called on the cell in every case, even when nothing
// changed.
void CGridCtrl::OnEndEditCell(int nRow, int nCol, const QString& str)
{
    const QString current = GetItemText(nRow, nCol);
    if (current != str) {
        const bool cellWasModified = GetModified(nRow, nCol);
        const bool gridWasModified = GetModified();
        SetItemText(nRow, nCol, str);
        if (ValidateEdit(nRow, nCol, str) && SendMessageToParent(nRow, nCol, GN_ENDEDIT) >= 0) {
            SetModified(true, nRow, nCol);
            RedrawCell(nRow, nCol);
        } else {
            RestoreCellText(nRow, nCol, current, cellWasModified, gridWasModified);
        }
    }
    if (CGridCellBase* cell = GetCell(nRow, nCol))
        cell->OnEndEdit();
}

// Changes a cell without an editor but with the same notifications as an edit. Returns false if
// the owner or the validation refuses. Text equal to the present one returns true after
// GN_BEGINEDIT, with no GN_ENDEDIT following.
bool CGridCtrl::ReplaceCellText(int nRow, int nCol, const QString& text)
{
    if (SendMessageToParent(nRow, nCol, GN_BEGINEDIT) < 0)
        return false;
    const QString current = GetItemText(nRow, nCol);
    if (current == text)
        return true;
    const bool cellWasModified = GetModified(nRow, nCol);
    const bool gridWasModified = GetModified();
    SetItemText(nRow, nCol, text);
    if (ValidateEdit(nRow, nCol, text) && SendMessageToParent(nRow, nCol, GN_ENDEDIT) >= 0) {
        SetModified(true, nRow, nCol);
        RedrawCell(nRow, nCol);
        return true;
    }
    RestoreCellText(nRow, nCol, current, cellWasModified, gridWasModified);
    return false;
}

void CGridCtrl::EndInPlaceEdit(const GRIDDISPINFO& info)
{
    const GRIDITEM& item = info.item;
    // The editor hands over the key that closed it in lParam; its modifiers are asked from the
    // editor itself, and count as none if the sender is not a CInPlaceEdit.
    const unsigned key = unsigned(item.lParam);
    const auto* editor = qobject_cast<const CInPlaceEdit*>(info.hwndFrom);
    const Qt::KeyboardModifiers mods = editor ? editor->GetLastModifiers() : Qt::NoModifier;

    // The cell may be gone meanwhile (the owner shrank the grid): nothing to store.
    if (!IsValid(item.row, item.col))
        return;
    OnEndEditCell(item.row, item.col, item.strText);

    switch (key) {
    case GridVK::TAB:
    case GridVK::DOWN:
    case GridVK::UP:
    case GridVK::RIGHT:
    case GridVK::LEFT:
    case GridVK::NEXT:
    case GridVK::PRIOR:
    case GridVK::END:
    case GridVK::HOME:
        // The text is stored by now, so the focus may move. The edit then reopens in the cell
        // reached, with the same key passed along, which lets the user fill cell after cell. If
        // the move was not possible the same cell opens again, and OnEditCell does nothing for a
        // cell that cannot be edited. Other keys, such as Enter, simply end the edit.
        OnKeyDown(key, mods);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, QPoint(-1, -1), key);
        break;
    default:
        break;
    }
}
