// The grid's data: construction and settings, cell storage and access,
// virtual mode, sizes and geometry, sorting, automatic sizing and the
// notifications to the owner.
#include "controls/GridCtrl.h"

#include "controls/CommandIds.h"
#include "controls/GridDrawing.h"
#include "controls/InPlaceEdit.h"
#include "controls/TitleTip.h"

#include <QAction>
#include <QApplication>
#include <QRubberBand>
#include <QScrollBar>

#include <new>

// The order matters. The cell factory and the four default cells must be ready before the counts
// are set, because setting the counts creates cells and reads default sizes and formats. The fixed
// counts come after the totals, since a fixed count above the total would enlarge the grid.
CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols, QWidget* parent)
    : QAbstractScrollArea(parent)
{
    m_cellFactory = [] { return new CGridCell; };
    ReadSystemColours();
    m_crGridBkColour = m_crShadow;
    m_nRowsPerWheelNotch = QApplication::wheelScrollLines();

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Tells Qt not to clear the viewport before a paint event, so painting has to cover every
    // pixel of the exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A frame like any edit field of the desktop.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(GridSB::HORZ, action); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { ScrollBarAction(GridSB::VERT, action); });
    // Whatever moves a bar moves the top-left cell.
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { m_idTopLeftCell.row = -1; });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { m_idTopLeftCell.row = -1; });

    m_pSelectAll = new QAction(this);
    SetCommandId(m_pSelectAll, ID_EDIT_SELECT_ALL);
    m_pSelectAll->setShortcut(QKeySequence::SelectAll);
    // Limits the shortcut to the grid and its child widgets, so it does not act while the focus is
    // elsewhere in the window.
    m_pSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_pSelectAll, &QAction::triggered, this, [this] { OnEditSelectAll(); });
    addAction(m_pSelectAll);

    m_pTitleTip = new CTitleTip(this);
    m_pTitleTip->Create(viewport());

    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        def->SetGrid(this);
        def->SetTextClr(m_crWindowText);
        // Default cells hold real colours, not the automatic marker, because an automatic colour
        // in an ordinary cell is resolved by reading them.
        def->SetBackClr(def == &m_cellDefault ? m_crWindowColour : m_cr3DFace);
    }

    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
    m_SelectedCellMap.clear();
    m_PrevSelectedCellMap.clear();
}

CGridCtrl::~CGridCtrl()
{
    // Set first: from here on no notification leaves the grid, and DeleteAllItems skips the steps
    // that work on focus, scroll bars and the modified flag.
    m_bDestroying = true;
    // An open editor is a child that would report to a grid half gone.
    for (CInPlaceEdit* editor : viewport()->findChildren<CInPlaceEdit*>())
        delete editor;
    DeleteAllItems();
    delete m_pTitleTip;
    m_pTitleTip = nullptr;
}

void CGridCtrl::ReadSystemColours()
{
    using griddraw::SysColor;
    m_crWindowText = RefFromColor(SysColor(QPalette::Text));
    m_crWindowColour = RefFromColor(SysColor(QPalette::Base));
    m_cr3DFace = RefFromColor(SysColor(QPalette::Button));
    m_crShadow = RefFromColor(SysColor(QPalette::Dark));
}

void CGridCtrl::SetDlgCtrlID(int id)
{
    m_nID = id;
    setObjectName(QStringLiteral("ctl%1").arg(id));
}

// Applies to cells created from now on; existing cells keep their type. An empty factory brings
// back CGridCell. The grid deletes the cells it holds, so a factory must return a new object from
// each call.
void CGridCtrl::SetDefaultCellType(GridCellFactory factory)
{
    m_cellFactory = factory ? std::move(factory) : GridCellFactory([] { return new CGridCell; });
}

// Constant cells look up their defaults through this, yet callers may change what they get, hence
// the cast. A cell fixed both ways uses the corner default, not the row's or the column's.
CGridDefaultCell* CGridCtrl::GetDefaultCell(bool bFixedRow, bool bFixedCol) const
{
    auto* self = const_cast<CGridCtrl*>(this);
    if (bFixedRow && bFixedCol)
        return &self->m_cellFixedRowColDef;
    if (bFixedRow)
        return &self->m_cellFixedRowDef;
    if (bFixedCol)
        return &self->m_cellFixedColDef;
    return &self->m_cellDefault;
}

QFont CGridCtrl::GetFont() const
{
    const QFont* font = m_cellDefault.GetFontObject();
    return font ? *font : QWidget::font();
}

QRect CGridCtrl::GetClientRect() const
{
    return viewport()->rect();
}

// --- notifications -------------------------------------------------------------------

namespace {

// An owner set explicitly comes before the parent widget, which is told only if it implements
// CGridOwner. With neither, the result is null and the senders below return 0.
CGridOwner* NotifyTarget(const CGridCtrl* grid, bool destroying)
{
    // While the grid goes, its parent may be half gone: nobody is told.
    if (destroying)
        return nullptr;
    if (CGridOwner* owner = grid->GetOwner())
        return owner;
    return dynamic_cast<CGridOwner*>(grid->parentWidget());
}

} // namespace

// A result of 0 may come from the target or mean that there was none; the caller cannot tell the
// two apart.
int CGridCtrl::SendMessageToParent(int nRow, int nCol, int nMessage) const
{
    CGridOwner* target = NotifyTarget(this, m_bDestroying);
    if (!target)
        return 0;
    NMGRIDCELL nmgv;
    nmgv.hwndFrom = const_cast<CGridCtrl*>(this);
    nmgv.idFrom = m_nID;
    nmgv.code = nMessage;
    nmgv.iRow = nRow;
    nmgv.iColumn = nCol;
    return target->OnGridNotify(&nmgv);
}

int CGridCtrl::SendCacheHint(const CCellRange& range) const
{
    CGridOwner* target = NotifyTarget(this, m_bDestroying);
    if (!target)
        return 0;
    NMGRIDCACHEHINT hint;
    hint.hwndFrom = const_cast<CGridCtrl*>(this);
    hint.idFrom = m_nID;
    hint.code = GN_CACHEHINT;
    hint.range = range;
    return target->OnGridNotify(&hint);
}

// The record works both ways: the caller fills in the item beforehand, the target changes it in
// place, and GetCell reads the fields back after the call.
int CGridCtrl::SendDisplayRequestToParent(GRIDDISPINFO* pDisplayInfo) const
{
    CGridOwner* target = NotifyTarget(this, m_bDestroying);
    if (!target)
        return 0;
    pDisplayInfo->hwndFrom = const_cast<CGridCtrl*>(this);
    pDisplayInfo->idFrom = m_nID;
    pDisplayInfo->code = GN_GETDISPINFO;
    return target->OnGridNotify(pDisplayInfo);
}

int CGridCtrl::OnGridNotify(GridNotifyHeader* record)
{
    // Code and sender are checked before the cast, because only an end-of-edit record from the
    // in-place editor is taken to be a GRIDDISPINFO.
    if (record && record->code == GN_ENDEDIT && record->idFrom == IDC_INPLACE_CONTROL && !m_bDestroying)
        EndInPlaceEdit(*static_cast<GRIDDISPINFO*>(record));
    return 0;
}

// --- cells --------------------------------------------------------------------------------

bool CGridCtrl::IsValid(int nRow, int nCol) const
{
    return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols;
}

bool CGridCtrl::IsValid(const CCellRange& range) const
{
    return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0
           && range.GetMaxRow() < m_nRows && range.GetMaxCol() < m_nCols && range.GetMinRow() <= range.GetMaxRow()
           && range.GetMinCol() <= range.GetMaxCol();
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols)
        return nullptr;

    // In virtual mode the cell is put together for each call and its contents come from the
    // callback or the owner. Two calls return the same pointer, so a second call overwrites what
    // the first one returned. The caller must not delete it.
    if (m_bVirtualMode) {
        // One record and one cell for every grid of the process: a cell read
        // in virtual mode is used at once and never kept.
        static GRIDDISPINFO* s_dispInfo = new GRIDDISPINFO;
        static CGridCell* s_cell = new CGridCell;

        const bool fixedRow = nRow < m_nFixedRows;
        const bool fixedCol = nCol < m_nFixedCols;
        const CGridDefaultCell* def = GetDefaultCell(fixedRow, fixedCol);

        GRIDITEM& item = s_dispInfo->item;
        item.row = nRow;
        item.col = nCol;
        item.mask = GVIF_ALL;
        // The record starts out with the defaults of the cell's kind, so whoever answers needs to
        // set only what differs.
        item.nState = 0;
        item.nFormat = def->GetFormat();
        item.iImage = def->GetImage();
        item.crBkClr = def->GetBackClr();
        item.crFgClr = def->GetTextClr();
        item.lParam = def->GetData();
        item.lfFont = def->GetFont() ? *def->GetFont() : GridCellFont();
        item.nMargin = def->GetMargin();
        item.strText.clear();

        // There is no stored cell to carry these bits, so selection comes from the map, the fixed
        // bits from the counts and the focus from the current cell.
        if (m_SelectedCellMap.contains(SelectionKey(nRow, nCol)))
            item.nState |= GVIS_SELECTED;
        if (fixedRow)
            item.nState |= GVIS_FIXED | GVIS_FIXEDROW;
        if (fixedCol)
            item.nState |= GVIS_FIXED | GVIS_FIXEDCOL;
        if (CCellID(nRow, nCol) == m_idCurrentCell)
            item.nState |= GVIS_FOCUSED;

        // A callback takes the place of the owner's notification; the two are not both asked.
        if (m_pfnCallback)
            m_pfnCallback(s_dispInfo, m_lParam);
        else
            SendDisplayRequestToParent(s_dispInfo);

        // Every attribute filled in above is written back, so nothing of the cell read before
        // shows through. The state is taken from the record as well, so the answer can add bits
        // such as read-only.
        s_cell->SetState(item.nState);
        s_cell->SetFormat(item.nFormat);
        s_cell->SetImage(item.iImage);
        s_cell->SetBackClr(item.crBkClr);
        s_cell->SetTextClr(item.crFgClr);
        s_cell->SetData(item.lParam);
        s_cell->SetFont(&item.lfFont);
        s_cell->SetMargin(item.nMargin);
        s_cell->SetText(item.strText);
        s_cell->SetGrid(const_cast<CGridCtrl*>(this));
        return s_cell;
    }

    // The storage is checked as well as the counts, and a slot may hold null, so callers have to
    // test the result.
    if (size_t(nRow) >= m_RowData.size())
        return nullptr;
    const Row& row = m_RowData[size_t(nRow)];
    return size_t(nCol) < row.size() ? row[size_t(nCol)] : nullptr;
}

// The steps depend on each other: the grid must be set before the default cell can be found, and
// the fixed bits before the right one is chosen. Returns null if the factory is empty or yields
// nothing.
CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol)
{
    CGridCellBase* cell = m_cellFactory ? m_cellFactory() : nullptr;
    if (!cell)
        return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(nRow, nCol);
    if (nCol < m_nFixedCols)
        cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
    if (nRow < m_nFixedRows)
        cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
    // The format is written into the cell here, so a later change of the default's format does not
    // reach it. A CGridCell's margin, font and colours stay unset and go on following the default.
    cell->SetFormat(cell->GetDefaultCell()->GetFormat());
    return cell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol)
{
    // Clearing the state while the cell still exists also takes it out of the selection map. The
    // slot keeps its old pointer after the delete, so the caller must drop or overwrite it. Not
    // for virtual mode, where GetCell returns the shared cell.
    SetItemState(nRow, nCol, 0);
    delete GetCell(nRow, nCol);
}

bool CGridCtrl::SetCell(int nRow, int nCol, CGridCellBase* pCell)
{
    if (m_bVirtualMode || !IsValid(nRow, nCol) || size_t(nRow) >= m_RowData.size())
        return false;
    Row& row = m_RowData[size_t(nRow)];
    if (size_t(nCol) >= row.size())
        return false;
    if (pCell)
        pCell->SetCoords(nRow, nCol);
    // The previous cell is neither deleted nor returned. Sorting relies on this when it swaps two
    // rows through SetCell; other callers must take care of the old cell first.
    row[size_t(nCol)] = pCell;
    return true;
}

QString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetText() : QString();
}

bool CGridCtrl::SetItemText(int nRow, int nCol, const QString& str)
{
    if (m_bVirtualMode) {
        // There is no cell to hold the text in virtual mode, so it is put aside in this member and
        // the call returns false.
        m_strVirtualEditText = str;
        return false;
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return false;
    cell->SetText(str);
    // Marks cell and grid as modified, and takes away the sort mark if the text changed in the
    // sorted column.
    SetModified(true, nRow, nCol);
    return true;
}

unsigned CGridCtrl::GetItemState(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetState() : 0;
}

bool CGridCtrl::SetItemState(int nRow, int nCol, unsigned state)
{
    // Read before anything changes, because outside virtual mode the answer comes from the cell's
    // own state. It keeps the selection map and the state bit in step.
    const bool wasSelected = IsCellSelected(nRow, nCol);
    const quint64 key = SelectionKey(nRow, nCol);
    if (wasSelected && !(state & GVIS_SELECTED))
        m_SelectedCellMap.remove(key);
    else if (!wasSelected && (state & GVIS_SELECTED))
        m_SelectedCellMap.insert(key, CCellID(nRow, nCol));

    // The map above has been updated even though false is returned; in virtual mode it is the only
    // record of the selection.
    if (m_bVirtualMode)
        return false;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return false;
    cell->SetState(state);
    return true;
}

bool CGridCtrl::SetItemBackColor(int nRow, int nCol, ColorRef clr)
{
    // A change to the shared virtual cell would be lost at the next read, so it is refused.
    if (m_bVirtualMode)
        return false;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return false;
    cell->SetBackClr(clr);
    return true;
}

bool CGridCtrl::SetItemTextColor(int nRow, int nCol, ColorRef clr)
{
    if (m_bVirtualMode)
        return false;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return false;
    cell->SetTextClr(clr);
    return true;
}

bool CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    return m_bEditable && !(GetItemState(nRow, nCol) & GVIS_READONLY);
}

bool CGridCtrl::IsCellSelected(int nRow, int nCol) const
{
    // While selection is switched off no cell counts as selected, whatever its state bits say.
    if (!m_bEnableSelection)
        return false;
    // Looking in the map avoids building the cell, which would send a request to the callback or
    // the owner.
    if (m_bVirtualMode)
        return m_SelectedCellMap.contains(SelectionKey(nRow, nCol));
    return GetItemState(nRow, nCol) & GVIS_SELECTED;
}

void CGridCtrl::SetModified(bool bModified, int nRow, int nCol)
{
    // After a change in the sorted column, or one that concerns the whole grid, the rows may no
    // longer be in order, so the sort mark goes.
    if (nCol < 0 || nCol == m_nSortColumn)
        SetSortColumn(-1);

    // Works on one cell if both indexes are given, otherwise on the grid's flag. Marking a cell
    // marks the grid too, but clearing a cell leaves the grid's flag as it is.
    if (nRow >= 0 && nCol >= 0) {
        if (bModified) {
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GVIS_MODIFIED);
            m_bModified = true;
        } else {
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) & ~GVIS_MODIFIED);
        }
    } else {
        m_bModified = bModified;
    }

    // A grid that is not modified has no modified cells: clearing the grid's flag clears the bit
    // in every stored cell.
    if (!m_bModified && !m_bVirtualMode) {
        for (int row = 0; row < m_nRows; ++row)
            for (int col = 0; col < m_nCols; ++col)
                if (CGridCellBase* cell = GetCell(row, col))
                    cell->SetState(cell->GetState() & ~GVIS_MODIFIED);
    }
}

bool CGridCtrl::GetModified(int nRow, int nCol) const
{
    if (nRow >= 0 && nCol >= 0)
        return GetItemState(nRow, nCol) & GVIS_MODIFIED;
    return m_bModified;
}

bool CGridCtrl::DeleteAllItems()
{
    // Selection and focus are given up first, while the cells they refer to still exist.
    ResetSelectedRange();
    m_PrevSelectedCellMap.clear();
    if (!m_bDestroying)
        SetFocusCell(-1, -1);
    else
        m_idCurrentCell = CCellID();

    m_arColWidths.clear();
    m_arRowHeights.clear();
    // Only stored cells belong to the grid; virtual mode has none to free.
    if (!m_bVirtualMode) {
        for (int row = 0; row < int(m_RowData.size()); ++row) {
            Row& cells = m_RowData[size_t(row)];
            for (CGridCellBase*& cell : cells) {
                delete cell;
                cell = nullptr;
            }
        }
    }
    m_RowData.clear();
    m_SelectedCellMap.clear();
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
    m_idCurrentCell = CCellID();
    m_idTopLeftCell = CCellID();
    if (!m_bDestroying) {
        // Runs after the counts are zero, so the scroll bars are worked out for an empty grid.
        ResetScrollBars();
        SetModified();
    }
    return true;
}

// --- modes ----------------------------------------------------------------------------------

void CGridCtrl::SetVirtualMode(bool bVirtual)
{
    // Must come before the switch. DeleteAllItems frees the cells only while the grid is not
    // virtual, so changing the flag first would leak them. It also sets the counts to zero, so
    // rows and columns have to be set again afterwards.
    DeleteAllItems();
    m_bVirtualMode = bVirtual;
    if (m_bVirtualMode) {
        // Editing and sorting by header go off along with the other settings here, and automatic
        // sizing is limited to the header, which spares a request for every data row. Leaving
        // virtual mode does not restore the earlier values.
        SetEditable(false);
        SetHeaderSort(false);
        SetAutoSizeStyle(GVS_HEADER);
        SetFixedColumnSelection(false);
        SetFixedRowSelection(false);
    }
}

void CGridCtrl::SetCallbackFunc(GRIDCALLBACK callback, quintptr userData)
{
    m_pfnCallback = std::move(callback);
    m_lParam = userData;
}

void CGridCtrl::SetGridLines(int nWhichLines)
{
    m_nGridLines = nWhichLines;
    viewport()->update();
}

void CGridCtrl::SetListMode(bool bEnableListMode)
{
    ResetSelectedRange();
    SetSortColumn(-1);
    m_bListMode = bEnableListMode;
    SetFixedRowSelection(false);
    viewport()->update();
}

// Calls do not nest: one call with true ends any number of calls with false. The repaint is
// requested only on the change from off to on.
void CGridCtrl::SetRedraw(bool bAllowDraw, bool bResetScrollBars)
{
    if (bAllowDraw && !m_bAllowDraw) {
        m_bAllowDraw = true;
        viewport()->update();
    }
    m_bAllowDraw = bAllowDraw;
    if (bResetScrollBars)
        ResetScrollBars();
}

void CGridCtrl::EnableSelection(bool bEnable)
{
    // This reset runs under the old setting. Once selection is off, IsCellSelected returns false
    // and SetItemState would no longer take entries out of the map.
    ResetSelectedRange();
    m_bEnableSelection = bEnable;
    m_pSelectAll->setEnabled(bEnable);
    ResetSelectedRange();
}

// --- counts ---------------------------------------------------------------------------------

bool CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0)
        return false;
    if (nRows == m_nRows)
        return true;

    bool bResult = true;
    // A negative row or column marks the stored top-left cell as out of date; GetTopLeftCell then
    // works it out again.
    m_idTopLeftCell.row = -1;
    if (nRows < m_nFixedRows)
        m_nFixedRows = nRows;
    if (m_idCurrentCell.row >= nRows)
        SetFocusCell(-1, -1);

    const int addedRows = nRows - m_nRows;
    if (addedRows < 0) {
        if (!m_bVirtualMode) {
            // The cells go while m_nRows still has its old value, because DestroyCell finds them
            // through GetCell, which rejects rows beyond the count.
            for (int row = nRows; row < m_nRows; ++row) {
                for (int col = 0; col < m_nCols; ++col)
                    DestroyCell(row, col);
                if (size_t(row) < m_RowData.size())
                    m_RowData[size_t(row)].clear();
            }
            m_RowData.resize(size_t(nRows));
        }
        m_nRows = nRows;
    }

    try {
        // Serves both directions: when shrinking it cuts off the surplus heights, and when growing
        // it adds entries that the loops below fill with the default height.
        m_arRowHeights.resize(size_t(nRows));
        if (m_bVirtualMode) {
            const int startRow = m_nRows;
            for (int row = startRow; row < nRows; ++row)
                m_arRowHeights[size_t(row)] = m_cellDefault.GetHeight();
            m_nRows = nRows;
        } else if (addedRows > 0) {
            // With the space reserved, adding a finished row needs no further memory. Until then
            // the local array holds the new cells, so the inner handler can delete them if one
            // cannot be created.
            m_RowData.reserve(size_t(nRows));
            const int startRow = m_nRows;
            for (int row = startRow; row < nRows; ++row) {
                m_arRowHeights[size_t(row)] = m_cellDefault.GetHeight();
                Row cells(size_t(m_nCols), nullptr);
                try {
                    for (int col = 0; col < m_nCols; ++col)
                        cells[size_t(col)] = CreateCell(row, col);
                } catch (const std::bad_alloc&) {
                    for (CGridCellBase* cell : cells)
                        delete cell;
                    throw;
                }
                m_RowData.push_back(std::move(cells));
                // Counted row by row, so that after a failure the count matches the rows that were
                // completed. The grid may then have grown in part although the result is false.
                m_nRows++;
            }
        }
    } catch (const std::bad_alloc&) {
        // The rows completed stay; the heights follow them.
        m_arRowHeights.resize(size_t(m_nRows));
        bResult = false;
    }

    SetModified();
    ResetScrollBars();
    if (m_bAllowDraw)
        viewport()->update();
    return bResult;
}

bool CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0)
        return false;
    if (nCols == m_nCols)
        return true;

    bool bResult = true;
    m_idTopLeftCell.col = -1;
    if (nCols < m_nFixedCols)
        m_nFixedCols = nCols;
    if (m_idCurrentCell.col >= nCols)
        SetFocusCell(-1, -1);

    const int oldCols = m_nCols;
    if (nCols < oldCols) {
        if (!m_bVirtualMode) {
            for (int row = 0; row < m_nRows; ++row) {
                // As with rows, the cells are destroyed before m_nCols drops, since GetCell checks
                // the column against it.
                for (int col = nCols; col < oldCols; ++col)
                    DestroyCell(row, col);
                if (size_t(row) < m_RowData.size())
                    m_RowData[size_t(row)].resize(size_t(nCols));
            }
        }
        m_arColWidths.resize(size_t(nCols));
        m_nCols = nCols;
    } else {
        // Every array grows before any count changes, and a failure takes back
        // what was added, so the column count and the rows always agree.
        const int width = m_cellFixedColDef.GetWidth();
        try {
            // Reserving first means the later push_back and resize calls do not allocate, so past
            // this point only creating a cell can run out of memory.
            m_arColWidths.reserve(size_t(nCols));
            if (!m_bVirtualMode)
                for (Row& cells : m_RowData)
                    cells.reserve(size_t(nCols));
            if (!m_bVirtualMode) {
                for (int row = 0; row < int(m_RowData.size()); ++row)
                    for (int col = oldCols; col < nCols; ++col)
                        m_RowData[size_t(row)].push_back(CreateCell(row, col));
            }
            m_arColWidths.resize(size_t(nCols), width);
            m_nCols = nCols;
        } catch (const std::bad_alloc&) {
            for (Row& cells : m_RowData) {
                // Takes back only what was added. A row the loop had not reached still has its old
                // length, and nothing in it is deleted.
                for (size_t col = size_t(oldCols); col < cells.size(); ++col)
                    delete cells[col];
                cells.resize(size_t(oldCols));
            }
            m_arColWidths.resize(size_t(oldCols));
            m_nCols = oldCols;
            bResult = false;
        }
    }

    SetModified();
    ResetScrollBars();
    if (m_bAllowDraw)
        viewport()->update();
    return bResult;
}

bool CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return false;
    if (m_nFixedRows == nFixedRows)
        return true;

    ResetSelectedRange();
    SetFocusCell(-1, -1);
    m_idTopLeftCell.row = -1;

    // Rows added here are created while the old fixed count still applies, so they start as
    // ordinary cells; the loop below marks them as fixed.
    if (nFixedRows > GetRowCount())
        if (!SetRowCount(nFixedRows))
            return false;
    if (m_idCurrentCell.row < nFixedRows)
        SetFocusCell(-1, -1);

    // Virtual cells need no update, because their fixed bits are worked out from the counts on
    // every read.
    if (!m_bVirtualMode) {
        if (nFixedRows > m_nFixedRows) {
            for (int row = m_nFixedRows; row < nFixedRows; ++row)
                for (int col = 0; col < m_nCols; ++col) {
                    // The bits move the cell to another default cell. Its own colours are dropped
                    // so that it takes on the colours of that default.
                    SetItemState(row, col, GetItemState(row, col) | GVIS_FIXED | GVIS_FIXEDROW);
                    SetItemBackColor(row, col, ColorAutomatic);
                    SetItemTextColor(row, col, ColorAutomatic);
                }
        } else {
            for (int row = nFixedRows; row < m_nFixedRows; ++row) {
                // Cells in the fixed columns stay fixed and lose only the row bit. With one fixed
                // column and the fixed rows going from 2 to 1, cell (1, 0) keeps GVIS_FIXED while
                // cell (1, 3) becomes an ordinary cell.
                for (int col = 0; col < m_nFixedCols; ++col)
                    SetItemState(row, col, GetItemState(row, col) & ~GVIS_FIXEDROW);
                for (int col = m_nFixedCols; col < m_nCols; ++col) {
                    SetItemState(row, col, GetItemState(row, col) & ~(GVIS_FIXED | GVIS_FIXEDROW));
                    SetItemBackColor(row, col, ColorAutomatic);
                    SetItemTextColor(row, col, ColorAutomatic);
                }
            }
        }
    }

    // Assigned last, since the loops above run between the old and the new count.
    m_nFixedRows = nFixedRows;
    viewport()->update();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return false;
    if (m_nFixedCols == nFixedCols)
        return true;

    ResetSelectedRange();
    SetFocusCell(-1, -1);
    m_idTopLeftCell.col = -1;

    if (nFixedCols > GetColumnCount())
        if (!SetColumnCount(nFixedCols))
            return false;
    if (m_idCurrentCell.col < nFixedCols)
        SetFocusCell(-1, -1);

    if (!m_bVirtualMode) {
        if (nFixedCols > m_nFixedCols) {
            for (int row = 0; row < m_nRows; ++row)
                for (int col = m_nFixedCols; col < nFixedCols; ++col) {
                    // The same change as for fixed rows, with rows and columns exchanged: corner
                    // cells keep GVIS_FIXED as long as their row is fixed.
                    SetItemState(row, col, GetItemState(row, col) | GVIS_FIXED | GVIS_FIXEDCOL);
                    SetItemBackColor(row, col, ColorAutomatic);
                    SetItemTextColor(row, col, ColorAutomatic);
                }
        } else {
            for (int col = nFixedCols; col < m_nFixedCols; ++col) {
                for (int row = 0; row < m_nFixedRows; ++row)
                    SetItemState(row, col, GetItemState(row, col) & ~GVIS_FIXEDCOL);
                for (int row = m_nFixedRows; row < m_nRows; ++row) {
                    SetItemState(row, col, GetItemState(row, col) & ~(GVIS_FIXED | GVIS_FIXEDCOL));
                    SetItemBackColor(row, col, ColorAutomatic);
                    SetItemTextColor(row, col, ColorAutomatic);
                }
            }
        }
    }

    m_nFixedCols = nFixedCols;
    viewport()->update();
    return true;
}

// --- sizes ------------------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int nRow) const
{
    if (nRow < 0 || nRow >= m_nRows || size_t(nRow) >= m_arRowHeights.size())
        return -1;
    return m_arRowHeights[size_t(nRow)];
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nCols || size_t(nCol) >= m_arColWidths.size())
        return -1;
    return m_arColWidths[size_t(nCol)];
}

bool CGridCtrl::SetRowHeight(int nRow, int height)
{
    // A height of 0 is allowed. Such a row is not drawn, and AutoSizeRow leaves it alone so that
    // it does not reappear.
    if (nRow < 0 || nRow >= m_nRows || height < 0)
        return false;
    m_arRowHeights[size_t(nRow)] = height;
    ResetScrollBars();
    return true;
}

bool CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nCols || width < 0)
        return false;
    m_arColWidths[size_t(nCol)] = width;
    ResetScrollBars();
    return true;
}

int CGridCtrl::GetFixedRowHeight() const
{
    int height = 0;
    for (int i = 0; i < m_nFixedRows; ++i)
        height += GetRowHeight(i);
    return height;
}

int CGridCtrl::GetFixedColumnWidth() const
{
    int width = 0;
    for (int i = 0; i < m_nFixedCols; ++i)
        width += GetColumnWidth(i);
    return width;
}

long CGridCtrl::GetTotalHeight() const
{
    long height = 0;
    for (int i = 0; i < m_nRows; ++i)
        height += GetRowHeight(i);
    return height;
}

long CGridCtrl::GetTotalWidth() const
{
    long width = 0;
    for (int i = 0; i < m_nCols; ++i)
        width += GetColumnWidth(i);
    return width;
}

bool CGridCtrl::AutoSizeColumn(int nCol, int nAutoSizeStyle, bool bResetScroll)
{
    // A column of width 0 is refused, so automatic sizing does not bring back a hidden column.
    if (nCol < 0 || nCol >= m_nCols || GetColumnWidth(nCol) <= 0)
        return false;
    if (nAutoSizeStyle == GVS_DEFAULT)
        nAutoSizeStyle = m_nAutoSizeColumnStyle;

    // The style picks the rows to measure. With 10 rows of which 2 are fixed, the header alone is
    // rows 0 to 1, the data alone rows 2 to 9, and both together rows 0 to 9.
    const int nStartRow = (nAutoSizeStyle & GVS_HEADER) ? 0 : m_nFixedRows;
    const int nEndRow = (nAutoSizeStyle & GVS_DATA) ? m_nRows - 1 : m_nFixedRows - 1;

    // Announces the rows about to be read, so that the owner can fetch them together before the
    // single requests arrive.
    if (m_bVirtualMode)
        SendCacheHint(CCellRange(nStartRow, nCol, nEndRow, nCol));
    int width = 0;
    for (int row = nStartRow; row <= nEndRow; ++row) {
        // Measured on the grid's window, as no painter is passed. The cell is used up before the
        // next GetCell call, as virtual mode requires.
        if (const CGridCellBase* cell = GetCell(row, nCol))
            width = std::max(width, cell->GetCellExtent(nullptr).width());
    }
    // A range of -1 follows once the reading is over; it names no cells.
    if (m_bVirtualMode)
        SendCacheHint(CCellRange(-1, -1, -1, -1));

    m_arColWidths[size_t(nCol)] = width;
    // A caller that sizes many columns can pass false and reset the scroll bars once at the end.
    if (bResetScroll)
        ResetScrollBars();
    return true;
}

bool CGridCtrl::AutoSizeRow(int nRow, bool bResetScroll)
{
    if (nRow < 0 || nRow >= m_nRows || GetRowHeight(nRow) <= 0)
        return false;
    if (m_bVirtualMode)
        SendCacheHint(CCellRange(nRow, 0, nRow, m_nCols));
    int height = 0;
    for (int col = 0; col < m_nCols; ++col) {
        if (const CGridCellBase* cell = GetCell(nRow, col))
            height = std::max(height, cell->GetCellExtent(nullptr).height());
    }
    if (m_bVirtualMode)
        SendCacheHint(CCellRange(-1, -1, -1, -1));
    m_arRowHeights[size_t(nRow)] = height;
    if (bResetScroll)
        ResetScrollBars();
    return true;
}

// --- sorting -----------------------------------------------------------------------------------

void CGridCtrl::SetSortColumn(int nCol)
{
    // Both the old and the new header cell are repainted, one to lose the mark and one to gain it.
    // No rows are moved here; -1 stands for no sorted column.
    if (m_nSortColumn >= 0)
        InvalidateCell(0, m_nSortColumn);
    m_nSortColumn = nCol;
    if (nCol >= 0)
        InvalidateCell(0, nCol);
}

// Compares by character codes and not by value or language, so "10" comes before "9" and "Z"
// before "a". A missing cell compares as equal to any other. The result is reduced to -1, 0 or 1.
int CGridCtrl::CompareCellText(const CGridCellBase* a, const CGridCellBase* b, quintptr)
{
    if (!a || !b)
        return 0;
    const int result = QString::compare(a->GetText(), b->GetText(), Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool CGridCtrl::SortByText(int nCol, bool bAscending, quintptr data)
{
    if (m_pfnCompare)
        return SortItems(m_pfnCompare, nCol, bAscending, data);
    return SortItems(&CGridCtrl::CompareCellText, nCol, bAscending, data);
}

// A quicksort in place that moves cell pointers between rows. Rows with equal keys may change
// their order: for the keys 2, 2, 1 the first and the last row are swapped, which puts the second
// 2 ahead of the first.
bool CGridCtrl::SortItems(const GridCompareFunc& compare, int nCol, bool bAscending, quintptr data, int low,
                          int high)
{
    if (nCol < 0 || nCol >= m_nCols || !compare)
        return false;
    // The outermost call settles the sort state; the rows below the fixed ones move.
    if (high == -1) {
        SetSortColumn(nCol);
        SetSortAscending(bAscending);
        ResetSelectedRange();
        SetFocusCell(-1, -1);
        high = m_nRows - 1;
        low = std::max(low, m_nFixedRows);
    }
    // Fewer than two rows leave nothing to sort. In the outermost call the sort column and
    // direction have been set by then even though false is returned.
    if (low >= high)
        return false;

    int lo = low;
    int hi = high;
    // The pivot is held as a pointer to its cell and not as a row number, so it stays the same
    // cell while rows are swapped. This needs stored cells; the shared virtual cell would be
    // overwritten by the next read.
    const CGridCellBase* pivot = GetCell((lo + hi) / 2, nCol);
    while (lo <= hi) {
        if (bAscending) {
            // The scans also stop at keys equal to the pivot, and the checks against high and low
            // keep them inside the part being sorted.
            while (lo < high && compare(GetCell(lo, nCol), pivot, data) < 0)
                ++lo;
            while (hi > low && compare(GetCell(hi, nCol), pivot, data) > 0)
                --hi;
        } else {
            while (lo < high && compare(GetCell(lo, nCol), pivot, data) > 0)
                ++lo;
            while (hi > low && compare(GetCell(hi, nCol), pivot, data) < 0)
                --hi;
        }
        if (lo > hi)
            break;
        // Rows with equal keys are not swapped, which saves moving every column for nothing.
        if (compare(GetCell(lo, nCol), GetCell(hi, nCol), data) != 0) {
            // The whole row moves, not just the sorted column. SetCell also tells each cell its
            // new position, and the row's height moves along below.
            for (int col = 0; col < m_nCols; ++col) {
                CGridCellBase* a = GetCell(lo, col);
                CGridCellBase* b = GetCell(hi, col);
                SetCell(lo, col, b);
                SetCell(hi, col, a);
            }
            std::swap(m_arRowHeights[size_t(lo)], m_arRowHeights[size_t(hi)]);
        }
        ++lo;
        --hi;
    }
    // Now no row from low to hi belongs after the pivot and no row from lo to high before it, so
    // the two parts are sorted separately. Passing a real upper bound keeps these calls from
    // setting the sort state again.
    if (low < hi)
        SortItems(compare, nCol, bAscending, data, low, hi);
    if (lo < high)
        SortItems(compare, nCol, bAscending, data, lo, high);
    return true;
}

// --- geometry -----------------------------------------------------------------------------------

CCellID CGridCtrl::GetTopLeftCell(bool bForceRecalculation) const
{
    // The stored cell is good only if both parts are non-negative; resetting either one forces a
    // new calculation.
    if (!bForceRecalculation && m_idTopLeftCell.row >= 0 && m_idTopLeftCell.col >= 0)
        return m_idTopLeftCell;

    const int nHorzScroll = GetScrollPos32(GridSB::HORZ);
    const int nVertScroll = GetScrollPos32(GridSB::VERT);

    m_idTopLeftCell.col = m_nFixedCols;
    int nRight = 0;
    // Stops at the first column that starts at or after the scroll position. With columns 50 wide
    // and a position of 60, the sums are 50 and 100, so two columns are passed: a column scrolled
    // out in part is skipped whole. The last column is not passed.
    while (nRight < nHorzScroll && m_idTopLeftCell.col < GetColumnCount() - 1)
        nRight += GetColumnWidth(m_idTopLeftCell.col++);

    m_idTopLeftCell.row = m_nFixedRows;
    int nTop = 0;
    while (nTop < nVertScroll && m_idTopLeftCell.row < GetRowCount() - 1)
        nTop += GetRowHeight(m_idTopLeftCell.row++);

    return m_idTopLeftCell;
}

bool CGridCtrl::GetCellOrigin(int nRow, int nCol, QPoint* p) const
{
    if (!IsValid(nRow, nCol) || !p)
        return false;
    const CCellID idTopLeft = GetTopLeftCell();
    // Fixed cells do not scroll, so only the others can lie before the top-left cell. A cell
    // beyond the right or bottom edge of the window still gets an origin.
    if (nCol >= m_nFixedCols && nCol < idTopLeft.col)
        return false;
    if (nRow >= m_nFixedRows && nRow < idTopLeft.row)
        return false;

    int x = 0;
    if (nCol < m_nFixedCols) {
        for (int i = 0; i < nCol; ++i)
            x += GetColumnWidth(i);
    } else {
        // Scrolling columns are laid out right after the fixed ones, starting with the top-left
        // column and not with the first one behind the fixed area.
        x = GetFixedColumnWidth();
        for (int i = idTopLeft.col; i < nCol; ++i)
            x += GetColumnWidth(i);
    }
    int y = 0;
    if (nRow < m_nFixedRows) {
        for (int i = 0; i < nRow; ++i)
            y += GetRowHeight(i);
    } else {
        y = GetFixedRowHeight();
        for (int i = idTopLeft.row; i < nRow; ++i)
            y += GetRowHeight(i);
    }
    *p = QPoint(x, y);
    return true;
}

bool CGridCtrl::GetCellRect(int nRow, int nCol, QRect* pRect) const
{
    QPoint origin;
    if (!pRect || !GetCellOrigin(nRow, nCol, &origin))
        return false;
    // QRect coordinates name the last pixel, hence the 1 taken off: a column starting at 100 with
    // a width of 50 covers 100 to 149.
    pRect->setCoords(origin.x(), origin.y(), origin.x() + GetColumnWidth(nCol) - 1,
                     origin.y() + GetRowHeight(nRow) - 1);
    return true;
}

CCellRange CGridCtrl::GetVisibleRange(QRect* pRect, bool bForceRecalculation) const
{
    const QRect rect = GetClientRect();
    const CCellID idTopLeft = GetTopLeftCell(bForceRecalculation);
    // One past the last pixel, to match the running sums below, which are also ends and not last
    // pixels.
    const int clientBottom = rect.bottom() + 1;
    const int clientRight = rect.right() + 1;

    int bottom = GetFixedRowHeight();
    int i = idTopLeft.row;
    for (; i < GetRowCount(); ++i) {
        bottom += GetRowHeight(i);
        // The row that reaches the lower edge still counts as visible, even if it is cut off.
        if (bottom >= clientBottom) {
            bottom = clientBottom;
            break;
        }
    }
    // If all rows fit, the loop ends with i equal to the row count, and this brings it back to the
    // last row.
    const int maxVisibleRow = std::min(i, GetRowCount() - 1);

    int right = GetFixedColumnWidth();
    i = idTopLeft.col;
    for (; i < GetColumnCount(); ++i) {
        right += GetColumnWidth(i);
        if (right >= clientRight) {
            right = clientRight;
            break;
        }
    }
    const int maxVisibleCol = std::min(i, GetColumnCount() - 1);

    if (pRect)
        pRect->setCoords(0, 0, right, bottom);
    return CCellRange(idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol);
}

CCellID CGridCtrl::CellFromPoint(const QPoint& point, bool bAllowFixedCellCheck) const
{
    CCellID cellID;
    const CCellID idTopLeft = GetTopLeftCell();
    // Fails when there are no scrolling rows or columns, for example in an empty grid; the point
    // then belongs to no cell, not even a fixed one.
    if (!IsValid(idTopLeft))
        return cellID;

    const int fixedColWidth = GetFixedColumnWidth();
    // Row and column are found separately, so a point to the right of the last column can still
    // give a valid row with column -1.
    if (point.x() < 0 || (!bAllowFixedCellCheck && point.x() < fixedColWidth)) {
        cellID.col = -1;
    } else if (point.x() < fixedColWidth) {
        int xpos = 0;
        int col = 0;
        while (col < m_nFixedCols) {
            xpos += GetColumnWidth(col);
            // The comparison is strict, so a point on a boundary belongs to the next column: with
            // widths 30 and 40, x = 29 is column 0 and x = 30 is column 1. Columns of width 0 can
            // never be hit.
            if (xpos > point.x())
                break;
            ++col;
        }
        cellID.col = col;
    } else {
        int xpos = fixedColWidth;
        int col = idTopLeft.col;
        while (col < GetColumnCount()) {
            xpos += GetColumnWidth(col);
            if (xpos > point.x())
                break;
            ++col;
        }
        cellID.col = col >= GetColumnCount() ? -1 : col;
    }

    const int fixedRowHeight = GetFixedRowHeight();
    if (point.y() < 0 || (!bAllowFixedCellCheck && point.y() < fixedRowHeight)) {
        cellID.row = -1;
    } else if (point.y() < fixedRowHeight) {
        // Rows are searched in the same way as columns: the fixed ones from the top, the scrolling
        // ones from the top-left row.
        int ypos = 0;
        int row = 0;
        while (row < m_nFixedRows) {
            ypos += GetRowHeight(row);
            if (ypos > point.y())
                break;
            ++row;
        }
        cellID.row = row;
    } else {
        int ypos = fixedRowHeight;
        int row = idTopLeft.row;
        while (row < GetRowCount()) {
            ypos += GetRowHeight(row);
            if (ypos > point.y())
                break;
            ++row;
        }
        cellID.row = row >= GetRowCount() ? -1 : row;
    }
    return cellID;
}

bool CGridCtrl::PointInCell(int nRow, int nCol, const QPoint& point) const
{
    QRect rect;
    return GetCellRect(nRow, nCol, &rect) && rect.contains(point);
}

bool CGridCtrl::IsCellVisible(int nRow, int nCol) const
{
    // Visible means the top-left corner lies inside the client area; a cell
    // scrolled out above or to the left has no origin.
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return false;
    const QRect rect = GetClientRect();
    return origin.x() <= rect.right() && origin.y() <= rect.bottom();
}

bool CGridCtrl::IsOnColumnDivider(const QPoint& point) const
{
    // Columns can be grabbed only within the fixed rows.
    if (point.y() >= GetFixedRowHeight())
        return false;
    const CCellID idCurrentCell = CellFromPoint(point);
    QPoint start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return false;
    // One past the column's last pixel. For a column from 100 to 149 and a capture range of 3, x
    // hits at 100 to 102 and at 148 to 149. The left edge of column 0 does not count, as no column
    // lies before it.
    const int endx = start.x() + GetColumnWidth(idCurrentCell.col);
    if ((point.x() - start.x() < m_nResizeCaptureRange && idCurrentCell.col != 0)
        || endx - point.x() < m_nResizeCaptureRange)
        return true;
    return false;
}

bool CGridCtrl::IsOnRowDivider(const QPoint& point) const
{
    // Rows can be grabbed only within the fixed columns.
    if (point.x() >= GetFixedColumnWidth())
        return false;
    const CCellID idCurrentCell = CellFromPoint(point);
    QPoint start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return false;
    // Measured as for columns: the near edge belongs to the divider with the row above, so it does
    // not count for row 0. The result does not say which of the two rows is meant.
    const int endy = start.y() + GetRowHeight(idCurrentCell.row);
    if ((point.y() - start.y() < m_nResizeCaptureRange && idCurrentCell.row != 0)
        || endy - point.y() < m_nResizeCaptureRange)
        return true;
    return false;
}
