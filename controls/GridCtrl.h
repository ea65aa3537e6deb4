#pragma once
// A window of cells in rows and columns, with fixed header rows at the top
// and fixed columns at the left that do not scroll. The grid either stores
// one cell object per cell or, in virtual mode, stores none and asks its
// owner (or a callback) for each cell whenever it needs one. It selects,
// sorts, sizes rows and columns automatically and by dragging their borders,
// edits cells in place, shows the full text of cut-off cells in a title tip,
// prints, and reports clicks, selection, focus and edits to its owner
// through CGridOwner, synchronously, so the owner can veto edits.
//
// Coordinates are those of the viewport (the client area). A cell rectangle
// runs from the cell's origin to origin + size - 1 in both directions.
#include "controls/GridCell.h"
#include "controls/GridTypes.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <vector>

class CTitleTip;
class QAction;
class QPagedPaintDevice;
class QRubberBand;

// The control id the in-place editor reports with.
constexpr int IDC_INPLACE_CONTROL = 8;
// The select-all command.
constexpr int ID_EDIT_SELECT_ALL = 57642;
// The application title in the string table (the printed page header).
constexpr int IDS_GRID_APP_TITLE = 57344;

// Scroll requests, by the numbers of the scroll bar codes.
namespace GridSB {
enum : int {
    LINEUP = 0,
    LINELEFT = 0,
    LINEDOWN = 1,
    LINERIGHT = 1,
    PAGEUP = 2,
    PAGELEFT = 2,
    PAGEDOWN = 3,
    PAGERIGHT = 3,
    THUMBPOSITION = 4,
    THUMBTRACK = 5,
    TOP = 6,
    LEFT = 6,
    BOTTOM = 7,
    RIGHT = 7,
    ENDSCROLL = 8,
};
enum Bar : int { HORZ = 0, VERT = 1, BOTH = 3 };
} // namespace GridSB

// What the print loop and the grid's print steps share: the page being
// printed, the number of pages and the rectangle header and footer use.
struct GridPrintInfo {
    int m_nCurPage = 1;
    int m_nMaxPage = 0;
    QRect m_rectDraw;

    void SetMaxPage(int n) { m_nMaxPage = n; }
    int GetMaxPage() const { return m_nMaxPage; }
};

// The virtual-mode callback: fills the record; the user data as given.
using GRIDCALLBACK = std::function<bool(GRIDDISPINFO* dispInfo, quintptr userData)>;
// Compares two cells (either may be null): negative, zero or positive.
using GridCompareFunc = std::function<int(const CGridCellBase* a, const CGridCellBase* b, quintptr userData)>;
// Creates the cells of a stored grid.
using GridCellFactory = std::function<CGridCellBase*()>;

class CGridCtrl : public QAbstractScrollArea, public CGridOwner {
    Q_OBJECT
public:
    // Mouse modes.
    enum MouseMode : int {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_OVER_ROW_DIVIDE = 6,
        MOUSE_SIZING_ROW = 7,
        MOUSE_OVER_COL_DIVIDE = 8,
        MOUSE_SIZING_COL = 9,
        MOUSE_PREPARE_EDIT = 10,
    };
    static constexpr int AutoScrollTimerId = 513;

    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0,
                       QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // --- identity and owner -------------------------------------------------
    // The id sent with every notification; also names the widget "ctl<id>".
    void SetDlgCtrlID(int id);
    int GetDlgCtrlID() const { return m_nID; }
    // Receives the notifications; without one, the parent widget when it is a CGridOwner.
    void SetOwner(CGridOwner* owner) { m_pOwner = owner; }
    CGridOwner* GetOwner() const { return m_pOwner; }

    // --- counts and sizes ---------------------------------------------------
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    bool SetRowCount(int nRows = 10);
    bool SetColumnCount(int nCols = 10);
    bool SetFixedRowCount(int nFixedRows = 1);
    bool SetFixedColumnCount(int nFixedCols = 1);

    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetTotalHeight() const;
    long GetTotalWidth() const;

    bool AutoSizeColumn(int nCol, int nAutoSizeStyle = GVS_DEFAULT, bool bResetScroll = true);
    bool AutoSizeRow(int nRow, bool bResetScroll = true);

    // --- settings -----------------------------------------------------------
    void SetGridBkColor(ColorRef clr) { m_crGridBkColour = clr; }
    ColorRef GetGridBkColor() const { return m_crGridBkColour; }
    void SetGridLineColor(ColorRef clr) { m_crGridLineColour = clr; }
    ColorRef GetGridLineColor() const { return m_crGridLineColour; }
    void SetTitleTipBackClr(ColorRef clr) { m_crTTipBackClr = clr; }
    ColorRef GetTitleTipBackClr() const { return m_crTTipBackClr; }
    void SetTitleTipTextClr(ColorRef clr) { m_crTTipTextClr = clr; }
    ColorRef GetTitleTipTextClr() const { return m_crTTipTextClr; }

    void SetVirtualMode(bool bVirtual);
    bool GetVirtualMode() const { return m_bVirtualMode; }
    void SetCallbackFunc(GRIDCALLBACK callback, quintptr userData);
    void SetGridLines(int nWhichLines = GVL_BOTH);
    int GetGridLines() const { return m_nGridLines; }
    void SetEditable(bool bEditable = true) { m_bEditable = bEditable; }
    bool IsEditable() const { return m_bEditable; }
    void SetListMode(bool bEnableListMode = true);
    bool GetListMode() const { return m_bListMode; }
    void SetSingleRowSelection(bool b = true) { m_bSingleRowSelection = b; }
    bool GetSingleRowSelection() const { return m_bSingleRowSelection; }
    void SetSingleColSelection(bool b = true) { m_bSingleColSelection = b; }
    bool GetSingleColSelection() const { return m_bSingleColSelection; }
    // While off nothing is painted, scrolled into view or invalidated.
    void SetRedraw(bool bAllowDraw, bool bResetScrollBars = false);
    bool IsRedrawAllowed() const { return m_bAllowDraw; }
    void EnableSelection(bool bEnable = true);
    bool IsSelectable() const { return m_bEnableSelection; }
    void SetFixedRowSelection(bool b) { m_bFixedRowSelection = b; }
    bool GetFixedRowSelection() const { return m_bFixedRowSelection; }
    void SetFixedColumnSelection(bool b) { m_bFixedColumnSelection = b; }
    bool GetFixedColumnSelection() const { return m_bFixedColumnSelection; }
    void SetHeaderSort(bool bSortOnClick = true) { m_bSortOnClick = bSortOnClick; }
    bool GetHeaderSort() const { return m_bSortOnClick; }
    void SetHandleTabKey(bool b = true) { m_bHandleTabKey = b; }
    bool GetHandleTabKey() const { return m_bHandleTabKey; }
    void SetDoubleBuffering(bool b = true) { m_bDoubleBuffer = b; }
    bool GetDoubleBuffering() const { return m_bDoubleBuffer; }
    void EnableTitleTips(bool bEnable = true) { m_bTitleTips = bEnable; }
    bool GetTitleTips() const { return m_bTitleTips; }
    void SetWysiwygPrinting(bool b = true) { m_bWysiwygPrinting = b; }
    bool GetWysiwygPrinting() const { return m_bWysiwygPrinting; }
    void EnableHiddenColUnhide(bool b = true) { m_bHiddenColUnhide = b; }
    bool GetHiddenColUnhide() const { return m_bHiddenColUnhide; }
    void EnableHiddenRowUnhide(bool b = true) { m_bHiddenRowUnhide = b; }
    bool GetHiddenRowUnhide() const { return m_bHiddenRowUnhide; }
    void EnableColumnHide(bool b = true) { m_bAllowColHide = b; }
    bool GetColumnHide() const { return m_bAllowColHide; }
    void EnableRowHide(bool b = true) { m_bAllowRowHide = b; }
    bool GetRowHide() const { return m_bAllowRowHide; }
    void SetColumnResize(bool b = true) { m_bAllowColumnResize = b; }
    bool GetColumnResize() const { return m_bAllowColumnResize; }
    void SetRowResize(bool b = true) { m_bAllowRowResize = b; }
    bool GetRowResize() const { return m_bAllowRowResize; }
    // Sunken fixed cells in the focus cell's row and column.
    void SetTrackFocusCell(bool b) { m_bTrackFocusCell = b; }
    bool GetTrackFocusCell() const { return m_bTrackFocusCell; }
    void SetFrameFocusCell(bool b) { m_bFrameFocusCell = b; }
    bool GetFrameFocusCell() const { return m_bFrameFocusCell; }
    void SetAutoSizeStyle(int nStyle = GVS_BOTH) { m_nAutoSizeColumnStyle = nStyle; }
    int GetAutoSizeStyle() const { return m_nAutoSizeColumnStyle; }
    void SetPrintColours(bool b) { m_bPrintColours = b; }
    bool GetPrintColours() const { return m_bPrintColours; }
    void SetImageList(const QList<QPixmap>* images) { m_pImageList = images; }
    const QList<QPixmap>* GetImageList() const { return m_pImageList; }
    void SetCompareFunction(GridCompareFunc compare) { m_pfnCompare = std::move(compare); }
    // The cell class of a stored grid (CGridCell by default).
    void SetDefaultCellType(GridCellFactory factory);
    int GetWheelScrollLines() const { return m_nRowsPerWheelNotch; }
    int GetMouseMode() const { return m_MouseMode; }

    // The default cell of a kind: corner, fixed row, fixed column or normal.
    CGridDefaultCell* GetDefaultCell(bool bFixedRow, bool bFixedCol) const;

    // --- cells --------------------------------------------------------------
    bool IsValid(int nRow, int nCol) const;
    bool IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CCellRange& range) const;
    // In virtual mode one cell shared by every grid, valid until the next call.
    CGridCellBase* GetCell(int nRow, int nCol) const;
    bool SetCell(int nRow, int nCol, CGridCellBase* pCell);
    QString GetItemText(int nRow, int nCol) const;
    bool SetItemText(int nRow, int nCol, const QString& str);
    unsigned GetItemState(int nRow, int nCol) const;
    bool SetItemState(int nRow, int nCol, unsigned state);
    bool SetItemBackColor(int nRow, int nCol, ColorRef clr);
    bool SetItemTextColor(int nRow, int nCol, ColorRef clr);
    bool IsCellEditable(int nRow, int nCol) const;
    bool IsCellEditable(const CCellID& cell) const { return IsCellEditable(cell.row, cell.col); }
    bool IsCellSelected(int nRow, int nCol) const;
    bool IsCellSelected(const CCellID& cell) const { return IsCellSelected(cell.row, cell.col); }
    bool IsCellFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }

    void SetModified(bool bModified = true, int nRow = -1, int nCol = -1);
    bool GetModified(int nRow = -1, int nCol = -1) const;
    bool DeleteAllItems();

    // In virtual mode: the text of the last edit, read by the owner while it
    // handles GN_ENDEDIT.
    QString m_strVirtualEditText;

    // --- sorting ------------------------------------------------------------
    void SetSortColumn(int nCol);
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortAscending(bool bAscending) { m_bAscending = bAscending; }
    bool GetSortAscending() const { return m_bAscending; }
    bool SortItems(const GridCompareFunc& compare, int nCol, bool bAscending, quintptr data = 0, int low = 0,
                   int high = -1);
    bool SortByText(int nCol, bool bAscending, quintptr data = 0);
    static int CompareCellText(const CGridCellBase* a, const CGridCellBase* b, quintptr data);

    // --- geometry -----------------------------------------------------------
    CCellID GetTopLeftCell(bool bForceRecalculation = false) const;
    bool GetCellOrigin(int nRow, int nCol, QPoint* p) const;
    bool GetCellOrigin(const CCellID& cell, QPoint* p) const { return GetCellOrigin(cell.row, cell.col, p); }
    bool GetCellRect(int nRow, int nCol, QRect* pRect) const;
    bool GetCellRect(const CCellID& cell, QRect* pRect) const { return GetCellRect(cell.row, cell.col, pRect); }
    // The visible non-fixed rows and columns; `pRect` gets the extent they cover.
    CCellRange GetVisibleRange(QRect* pRect = nullptr, bool bForceRecalculation = false) const;
    CCellID CellFromPoint(const QPoint& point, bool bAllowFixedCellCheck = true) const;
    bool PointInCell(int nRow, int nCol, const QPoint& point) const;
    bool IsCellVisible(int nRow, int nCol) const;
    bool IsCellVisible(const CCellID& cell) const { return IsCellVisible(cell.row, cell.col); }
    bool IsOnRowDivider(const QPoint& point) const;
    bool IsOnColumnDivider(const QPoint& point) const;
    QRect GetClientRect() const;

    // --- painting, scrolling -------------------------------------------------
    virtual void OnDraw(QPainter* dc);
    void EraseBackground(QPainter* dc);
    // Draws one cell into `dc`; without a painter the cell is repainted soon.
    bool RedrawCell(int nRow, int nCol, QPainter* dc = nullptr);
    bool RedrawCell(const CCellID& cell, QPainter* dc = nullptr) { return RedrawCell(cell.row, cell.col, dc); }
    bool InvalidateCell(int nRow, int nCol);
    bool InvalidateCell(const CCellID& cell) { return InvalidateCell(cell.row, cell.col); }
    void UpdateScrollBars();
    void ShowScrollBars(int nBar, bool bShow = true);
    int GetScrollPos32(int nBar, bool bGetTrackPos = false) const;
    bool SetScrollPos32(int nBar, int nPos, bool bRedraw = true);
    int GetScrollMax(int nBar) const { return nBar == GridSB::HORZ ? m_nHScrollMax : m_nVScrollMax; }
    void ScrollCellIntoView(int nRow, int nCol);
    void ScrollCellIntoView(const CCellID& cell) { ScrollCellIntoView(cell.row, cell.col); }
    // Scroll requests, as the bars and the keyboard make them.
    void OnHScroll(int nSBCode);
    void OnVScroll(int nSBCode);
    // The normal default cell's font.
    QFont GetFont() const;

    // --- printing -----------------------------------------------------------
    // Prints every page: begin printing, each page, end printing.
    bool Print(QPagedPaintDevice* device);
    virtual void OnBeginPrinting(QPainter* dc, GridPrintInfo* info);
    virtual void OnPrint(QPainter* dc, GridPrintInfo* info);
    virtual void OnEndPrinting(QPainter* dc, GridPrintInfo* info);
    virtual void PrintColumnHeadings(QPainter* dc, GridPrintInfo* info);
    virtual void PrintHeader(QPainter* dc, GridPrintInfo* info);
    virtual void PrintFooter(QPainter* dc, GridPrintInfo* info);
    virtual void PrintRowButtons(QPainter* dc, GridPrintInfo* info);
    virtual void PrintRowCells(int nStartColumn, int nEndColumn, int nRow, QRect& rect, QPainter* dc, bool& bFirst);
    // Page layout of the last OnBeginPrinting, for the print loop's users.
    int GetPrintPagesAcross() const { return m_nPageMultiplier; }
    QSize GetPrintCharSize() const { return m_CharSize; }
    QSize GetPrintLogicalPage() const { return QSize(m_nLogicalPageWidth, m_nLogicalPageHeight); }
    // The first non-fixed row of page `nPage` (1-based, counted down).
    int GetPrintPageFirstRow(int nPageDown) const;

    // --- focus, selection, editing -------------------------------------------
    CCellID SetFocusCell(int nRow, int nCol);
    CCellID SetFocusCell(const CCellID& cell);
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    void SetSelectedRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, bool bForceRepaint = false,
                          bool bSelectCells = true);
    void SetSelectedRange(const CCellRange& range, bool bForceRepaint = false, bool bSelectCells = true);
    CCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return int(m_SelectedCellMap.size()); }
    void SelectAllCells();
    void SelectColumns(CCellID currentCell, bool bForceRedraw = false, bool bSelectCells = true);
    void SelectRows(CCellID currentCell, bool bForceRedraw = false, bool bSelectCells = true);
    void SelectCells(CCellID currentCell, bool bForceRedraw = false, bool bSelectCells = true);
    void ExtendSelectionTo(const CCellID& cell);
    void ResetSelectedRange();
    bool ReplaceCellText(int nRow, int nCol, const QString& text);

    virtual void OnEditSelectAll();
    virtual void OnFixedColumnClick(CCellID& cell);
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnEditCell(int nRow, int nCol, QPoint point, unsigned nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const QString& str);
    virtual bool ValidateEdit(int nRow, int nCol, const QString& str);
    virtual void EndEditing();

    // Key presses and characters as the keyboard makes them (key numbers of
    // GridVK; a character with GridVK::TypedChar).
    void OnKeyDown(unsigned nChar, Qt::KeyboardModifiers modifiers);
    void OnChar(unsigned nChar, Qt::KeyboardModifiers modifiers);

    CTitleTip* GetTitleTip() const { return m_pTitleTip; }
    QAction* GetSelectAllAction() const { return m_pSelectAll; }

    // --- notifications ------------------------------------------------------
    int SendMessageToParent(int nRow, int nCol, int nMessage) const;
    int SendCacheHint(const CCellRange& range) const;
    int SendDisplayRequestToParent(GRIDDISPINFO* pDisplayInfo) const;

    // The records of the in-place editor.
    int OnGridNotify(GridNotifyHeader* record) override;

signals:
    // After a left release over a cell: the command of the grid's id (queued).
    void Command(int id);

protected:
    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(int nRow, int nCol);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

    void OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(const QPoint& point, Qt::MouseButtons buttons);
    void OnLButtonUp(const QPoint& point);
    void OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnRButtonUp(const QPoint& point);
    void OnAutoScroll();
    void OnSetFont();
    void OnSysColorChange();

private:
    using Row = std::vector<CGridCellBase*>;

    static quint64 SelectionKey(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    void ResetScrollBars();
    void ScrollBarAction(int nBar, int action);
    void OnScroll(int nBar, int nSBCode);
    void InvalidateClient(const QRect& rect);
    void PaintGridLines(QPainter* dc, const QRect& visRect, const CCellRange& visCells, int fixedW, int fixedH);
    void RedrawFixedOf(const CCellID& cell, bool columnChanged, bool rowChanged);
    void SelectionDrawCell(int row, int col, const CCellRange& visible, bool drawNow);
    void ShowRubberLine(const QPoint& point);
    void HideRubberLine();
    void EndInPlaceEdit(const GRIDDISPINFO& info);
    void RestoreCellText(int nRow, int nCol, const QString& text, bool cellWasModified, bool gridWasModified);
    void ReadSystemColours();
    void PrintGridLines(QPainter* dc, const QRect& cellRect, int nRow, int nCol, bool firstRowOfPage,
                        bool firstColumn);
    int PrintRowsHeight() const;
    int PageFirstColumn(int pageAcross) const;
    void PostCommand();

    // Identity and owner.
    int m_nID = 0;
    CGridOwner* m_pOwner = nullptr;

    // Colours and settings.
    ColorRef m_crGridBkColour = 0;
    ColorRef m_crGridLineColour = 0xC0C0C0;
    ColorRef m_crWindowText = 0, m_crWindowColour = 0, m_cr3DFace = 0, m_crShadow = 0;
    ColorRef m_crTTipBackClr = ColorAutomatic;
    ColorRef m_crTTipTextClr = ColorAutomatic;
    bool m_bVirtualMode = false;
    quintptr m_lParam = 0;
    GRIDCALLBACK m_pfnCallback;
    int m_nGridLines = GVL_BOTH;
    bool m_bEditable = true;
    bool m_bModified = false;
    bool m_bListMode = false;
    bool m_bSingleRowSelection = false;
    bool m_bSingleColSelection = false;
    bool m_bAllowDraw = true;
    bool m_bEnableSelection = true;
    bool m_bFixedRowSelection = true;
    bool m_bFixedColumnSelection = true;
    bool m_bSortOnClick = false;
    bool m_bHandleTabKey = true;
    bool m_bDoubleBuffer = true;
    bool m_bTitleTips = true;
    int m_nBarState = 0;
    bool m_bWysiwygPrinting = false;
    bool m_bHiddenColUnhide = true;
    bool m_bHiddenRowUnhide = true;
    bool m_bAllowColHide = true;
    bool m_bAllowRowHide = true;
    bool m_bTrackFocusCell = true;
    bool m_bFrameFocusCell = true;
    int m_nAutoSizeColumnStyle = GVS_BOTH;

    // Layout.
    int m_nRows = 0, m_nFixedRows = 0, m_nCols = 0, m_nFixedCols = 0;
    std::vector<int> m_arRowHeights, m_arColWidths;
    int m_nVScrollMax = 0, m_nHScrollMax = 0;

    // Cells.
    GridCellFactory m_cellFactory;
    CGridDefaultCell m_cellDefault, m_cellFixedColDef, m_cellFixedRowDef, m_cellFixedRowColDef;
    QFont m_PrinterFont;
    const QList<QPixmap>* m_pImageList = nullptr;
    std::vector<Row> m_RowData;

    // Mouse.
    int m_MouseMode = MOUSE_NOTHING;
    bool m_bLMouseButtonDown = false;
    QPoint m_LeftClickDownPoint, m_LastMousePoint;
    CCellID m_LeftClickDownCell, m_SelectionStartCell, m_idCurrentCell;
    mutable CCellID m_idTopLeftCell;
    QBasicTimer m_AutoScrollTimer;
    int m_nTimerInterval = 25;
    int m_nResizeCaptureRange = 3;
    bool m_bAllowRowResize = true;
    bool m_bAllowColumnResize = true;
    int m_nRowsPerWheelNotch = 3;
    QRubberBand* m_pRubberLine = nullptr;

    // Selection: the map is the only record of it in virtual mode.
    QHash<quint64, CCellID> m_SelectedCellMap, m_PrevSelectedCellMap;

    CTitleTip* m_pTitleTip = nullptr;
    QAction* m_pSelectAll = nullptr;

    // Printing.
    QSize m_CharSize;
    int m_nPageHeight = 0;
    QSize m_LogicalPageSize, m_PaperSize;
    int m_nLogicalPageWidth = 0, m_nLogicalPageHeight = 0;
    int m_nPageWidth = 0;
    int m_nPrintColumn = 0, m_nPrintEndColumn = 0, m_nCurrPrintRow = 0, m_nNumPages = 0, m_nPageMultiplier = 1;
    std::vector<int> m_printPageRows;   // first row of each page down
    int m_nHeaderHeight = 2, m_nFooterHeight = 2, m_nLeftMargin = 4, m_nRightMargin = 4, m_nTopMargin = 1,
        m_nBottomMargin = 1, m_nGap = 1;

    // Sorting.
    bool m_bAscending = true;
    int m_nSortColumn = -1;
    GridCompareFunc m_pfnCompare;
    bool m_bPrintColours = true;

    // Guards.
    bool m_bInUpdateScrollBars = false;
    bool m_bInResize = false;
    bool m_bDestroying = false;
};
