// How the grid puts its cells on the screen and on paper: the paint pass
// through one back buffer, single-cell redraws, the scroll bars and scroll
// requests, bringing a cell into view, font and colour changes, printing.
#include "controls/GridCtrl.h"

#include "controls/GridDrawing.h"
#include "controls/MemDC2.h"
#include "controls/TitleTip.h"
#include "resources/strings/StringTable.h"

#include <QDateTime>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

using griddraw::Edges;

namespace {

// Splits items first..count-1 into pages of at most `pageSize`: the start of
// every page. An item larger than a page gets a page of its own; nothing is
// left out and nothing repeated.
template <class SizeOf>
std::vector<int> Paginate(int first, int count, int pageSize, SizeOf sizeOf)
{
    std::vector<int> starts{first};
    long sum = 0;
    for (int i = first; i < count; ++i) {
        const int size = std::max(0, sizeOf(i));
        if (sum > 0 && sum + size > pageSize) {
            starts.push_back(i);
            sum = size;
        } else {
            sum += size;
        }
    }
    return starts;
}

} // namespace

// --- painting -------------------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    if (m_bDoubleBuffer) {
        CMemDC2 dc(&painter, event->rect());
        dc->setClipRect(event->rect());
        OnDraw(dc.Painter());
    } else {
        painter.setClipRect(event->rect());
        OnDraw(&painter);
    }
}

void CGridCtrl::OnDraw(QPainter* dc)
{
    if (!m_bAllowDraw || !dc)
        return;
    const QRect clip = dc->hasClipping() ? dc->clipBoundingRect().toAlignedRect() : GetClientRect();
    if (clip.isEmpty())
        return;

    EraseBackground(dc);

    const int nFixedRowHeight = GetFixedRowHeight();
    const int nFixedColWidth = GetFixedColumnWidth();
    QRect visRect;
    const CCellRange visCellRange = GetVisibleRange(&visRect);
    const int minVisibleRow = visCellRange.GetMinRow();
    const int minVisibleCol = visCellRange.GetMinCol();
    const int maxVisibleRow = visCellRange.GetMaxRow();
    const int maxVisibleCol = visCellRange.GetMaxCol();

    if (m_bVirtualMode)
        SendCacheHint(visCellRange);

    auto drawCell = [&](int row, int col, const QRect& rect) {
        if (CGridCellBase* cell = GetCell(row, col))
            cell->Draw(dc, row, col, rect, false);
    };

    // Fixed corner.
    QRect rect;
    rect.setBottom(-1);
    for (int row = 0; row < m_nFixedRows; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        rect.setRight(-1);
        for (int col = 0; col < m_nFixedCols; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (h > 0 && w > 0)
                drawCell(row, col, rect);
        }
    }

    // Visible non-fixed rows of the fixed columns.
    rect.setBottom(nFixedRowHeight - 1);
    for (int row = minVisibleRow; row <= maxVisibleRow; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (rect.top() > clip.bottom())
            break;
        if (rect.bottom() < clip.top() || h <= 0)
            continue;
        rect.setRight(-1);
        for (int col = 0; col < m_nFixedCols; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (w > 0)
                drawCell(row, col, rect);
        }
    }

    // Fixed rows of the visible non-fixed columns.
    rect.setBottom(-1);
    for (int row = 0; row < m_nFixedRows; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (rect.top() > clip.bottom())
            break;
        if (rect.bottom() < clip.top() || h <= 0)
            continue;
        rect.setRight(nFixedColWidth - 1);
        for (int col = minVisibleCol; col <= maxVisibleCol; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (rect.left() > clip.right())
                break;
            if (rect.right() < clip.left() || w <= 0)
                continue;
            drawCell(row, col, rect);
        }
    }

    // The visible non-fixed cells.
    rect.setBottom(nFixedRowHeight - 1);
    for (int row = minVisibleRow; row <= maxVisibleRow; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (rect.top() > clip.bottom())
            break;
        if (rect.bottom() < clip.top() || h <= 0)
            continue;
        rect.setRight(nFixedColWidth - 1);
        for (int col = minVisibleCol; col <= maxVisibleCol; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (rect.left() > clip.right())
                break;
            if (rect.right() < clip.left() || w <= 0)
                continue;
            drawCell(row, col, rect);
        }
    }

    PaintGridLines(dc, visRect, visCellRange, nFixedColWidth, nFixedRowHeight);

    if (m_bVirtualMode)
        SendCacheHint(CCellRange(-1, -1, -1, -1));
}

void CGridCtrl::PaintGridLines(QPainter* dc, const QRect& visRect, const CCellRange& visCells, int fixedW,
                               int fixedH)
{
    if (m_nGridLines == GVL_NONE)
        return;
    dc->save();
    dc->setPen(QPen(ColorFromRef(m_crGridLineColour), 0));
    // visRect's right and bottom are the extent reached, one past the last pixel.
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        int x = fixedW;
        for (int col = visCells.GetMinCol(); col <= visCells.GetMaxCol(); ++col) {
            if (GetColumnWidth(col) <= 0)
                continue;
            x += GetColumnWidth(col);
            dc->drawLine(x - 1, fixedH, x - 1, visRect.bottom() - 1);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        int y = fixedH;
        for (int row = visCells.GetMinRow(); row <= visCells.GetMaxRow(); ++row) {
            if (GetRowHeight(row) <= 0)
                continue;
            y += GetRowHeight(row);
            dc->drawLine(fixedW, y - 1, visRect.right() - 1, y - 1);
        }
    }
    dc->restore();
}

void CGridCtrl::EraseBackground(QPainter* dc)
{
    const QRect clip = dc->hasClipping() ? dc->clipBoundingRect().toAlignedRect() : GetClientRect();
    const Edges c(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
    QRect visRect;
    GetVisibleRange(&visRect);
    const Edges v(0, 0, visRect.right(), visRect.bottom());
    const int w = GetFixedColumnWidth();
    const int h = GetFixedRowHeight();

    if (c.left < w && c.top < v.bottom)
        griddraw::Fill(dc, Edges(c.left, c.top, w, v.bottom), ColorFromRef(m_cellFixedColDef.GetBackClr()));
    if (c.top < h && w < c.right && c.left < v.right)
        griddraw::Fill(dc, Edges(w - 1, c.top, v.right, h), ColorFromRef(m_cellFixedRowDef.GetBackClr()));
    const Edges cells(std::max({c.left, w, v.left}), std::max({c.top, h, v.top}), std::min(c.right, v.right),
                      std::min(c.bottom, v.bottom));
    griddraw::Fill(dc, cells, ColorFromRef(m_cellDefault.GetBackClr()));
    const QColor back = ColorFromRef(m_crGridBkColour);
    griddraw::Fill(dc, Edges(std::max(v.right, c.left), c.top, c.right, c.bottom), back);
    griddraw::Fill(dc, Edges(c.left, std::max(v.bottom, c.top), std::min(v.right, c.right), c.bottom), back);
}

bool CGridCtrl::RedrawCell(int nRow, int nCol, QPainter* dc)
{
    if (!m_bAllowDraw || !IsCellVisible(nRow, nCol))
        return false;
    QRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return false;
    if (!dc) {
        // Widgets paint in their paint pass only: the cell is painted there.
        viewport()->update(rect.adjusted(0, 0, 1, 1));
        return true;
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    const bool result = cell ? cell->Draw(dc, nRow, nCol, rect, true) : true;
    if (!IsCellFixed(nRow, nCol)) {
        dc->save();
        dc->setPen(QPen(ColorFromRef(m_crGridLineColour), 0));
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
            dc->drawLine(rect.left(), rect.bottom(), rect.right() + 1, rect.bottom());
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
            dc->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom() + 1);
        dc->restore();
    }
    return result;
}

bool CGridCtrl::InvalidateCell(int nRow, int nCol)
{
    if (!m_bAllowDraw || !IsValid(nRow, nCol) || !IsCellVisible(nRow, nCol))
        return false;
    QRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return false;
    viewport()->update(rect.adjusted(0, 0, 1, 1));
    return true;
}

void CGridCtrl::InvalidateClient(const QRect& rect)
{
    if (m_bAllowDraw)
        viewport()->update(rect);
}

// --- scroll bars ------------------------------------------------------------------------------

void CGridCtrl::ResetScrollBars()
{
    UpdateScrollBars();
}

void CGridCtrl::UpdateScrollBars()
{
    m_idTopLeftCell.row = -1;
    if (!m_bAllowDraw || m_bInUpdateScrollBars)
        return;
    // The client area as it would be without bars.
    const QRect full = contentsRect().marginsRemoved(viewportMargins());
    if (full.width() <= 0 || full.height() <= 0)
        return;
    m_bInUpdateScrollBars = true;

    int clientWidth = full.width();
    int clientHeight = full.height();
    const int fixedH = GetFixedRowHeight();
    const int fixedW = GetFixedColumnWidth();
    if (clientWidth <= fixedW || clientHeight <= fixedH) {
        ShowScrollBars(GridSB::BOTH, false);
        m_nVScrollMax = m_nHScrollMax = 0;
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        m_bInUpdateScrollBars = false;
        return;
    }

    const int vBarWidth = verticalScrollBar()->sizeHint().width();
    const int hBarHeight = horizontalScrollBar()->sizeHint().height();
    const long neededHeight = GetTotalHeight() - fixedH;
    const long neededWidth = GetTotalWidth() - fixedW;
    if (clientHeight - fixedH < neededHeight)
        clientWidth -= vBarWidth;
    const int availableWidth = clientWidth - fixedW;
    if (availableWidth < neededWidth)
        clientHeight -= hBarHeight;
    const int availableHeight = clientHeight - fixedH;

    if (availableHeight < neededHeight) {
        ShowScrollBars(GridSB::VERT, true);
        m_nVScrollMax = int(neededHeight - 1);
    } else {
        ShowScrollBars(GridSB::VERT, false);
        m_nVScrollMax = 0;
    }
    if (availableWidth < neededWidth) {
        ShowScrollBars(GridSB::HORZ, true);
        m_nHScrollMax = int(neededWidth - 1);
    } else {
        ShowScrollBars(GridSB::HORZ, false);
        m_nHScrollMax = 0;
    }

    // A bar with a page stops where the last page begins.
    const int hPage = m_nHScrollMax > 0 ? availableWidth : 0;
    const int vPage = m_nVScrollMax > 0 ? availableHeight : 0;
    horizontalScrollBar()->setPageStep(std::max(1, hPage));
    verticalScrollBar()->setPageStep(std::max(1, vPage));
    horizontalScrollBar()->setRange(0, std::max(0, m_nHScrollMax - hPage + 1));
    verticalScrollBar()->setRange(0, std::max(0, m_nVScrollMax - vPage + 1));
    m_idTopLeftCell.row = -1;
    m_bInUpdateScrollBars = false;
    InvalidateClient(GetClientRect());
}

void CGridCtrl::ShowScrollBars(int nBar, bool bShow)
{
    if ((nBar == GridSB::HORZ || nBar == GridSB::BOTH) && bool(m_nBarState & 0x01) != bShow) {
        m_nBarState ^= 0x01;
        setHorizontalScrollBarPolicy(bShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    if ((nBar == GridSB::VERT || nBar == GridSB::BOTH) && bool(m_nBarState & 0x02) != bShow) {
        m_nBarState ^= 0x02;
        setVerticalScrollBarPolicy(bShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

int CGridCtrl::GetScrollPos32(int nBar, bool bGetTrackPos) const
{
    const QScrollBar* bar = nBar == GridSB::HORZ ? horizontalScrollBar() : verticalScrollBar();
    return bGetTrackPos ? bar->sliderPosition() : bar->value();
}

bool CGridCtrl::SetScrollPos32(int nBar, int nPos, bool /*bRedraw*/)
{
    m_idTopLeftCell.row = -1;
    QScrollBar* bar = nBar == GridSB::HORZ ? horizontalScrollBar() : verticalScrollBar();
    bar->setValue(nPos);
    return true;
}

void CGridCtrl::scrollContentsBy(int, int)
{
    // The grid repaints what scrolled itself (OnScroll).
}

void CGridCtrl::ScrollBarAction(int nBar, int action)
{
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = GridSB::LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = GridSB::LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = GridSB::PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = GridSB::PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = GridSB::TOP; break;
    case QAbstractSlider::SliderToMaximum: code = GridSB::BOTTOM; break;
    case QAbstractSlider::SliderMove: code = GridSB::THUMBTRACK; break;
    default: return;
    }
    QScrollBar* bar = nBar == GridSB::HORZ ? horizontalScrollBar() : verticalScrollBar();
    OnScroll(nBar, code);
    // The bar would go on to its own idea of the step; the grid's position holds.
    if (code != GridSB::THUMBTRACK)
        bar->setSliderPosition(bar->value());
}

void CGridCtrl::OnHScroll(int nSBCode)
{
    OnScroll(GridSB::HORZ, nSBCode);
}

void CGridCtrl::OnVScroll(int nSBCode)
{
    OnScroll(GridSB::VERT, nSBCode);
}

void CGridCtrl::OnScroll(int nBar, int nSBCode)
{
    EndEditing();
    if (m_pTitleTip)
        m_pTitleTip->Hide();

    const bool horz = nBar == GridSB::HORZ;
    const int scrollPos = GetScrollPos32(nBar);
    const CCellID idTopLeft = GetTopLeftCell();
    const int maximum = horz ? m_nHScrollMax : m_nVScrollMax;
    QRect rect = GetClientRect();
    if (horz)
        rect.setLeft(GetFixedColumnWidth());
    else
        rect.setTop(GetFixedRowHeight());
    const int count = horz ? m_nCols : m_nRows;
    const int fixed = horz ? m_nFixedCols : m_nFixedRows;
    const int topLeft = horz ? idTopLeft.col : idTopLeft.row;
    auto sizeOf = [&](int i) { return horz ? GetColumnWidth(i) : GetRowHeight(i); };
    // The page is what lies right of the fixed columns (below the fixed rows).
    const int page = horz ? GetClientRect().right() + 1 - GetFixedColumnWidth()
                          : GetClientRect().bottom() + 1 - GetFixedRowHeight();

    switch (nSBCode) {
    case GridSB::LINEDOWN: {
        if (scrollPos >= maximum)
            break;
        int use = topLeft;
        while (use < count - 1 && sizeOf(use) <= 0)
            ++use;
        if (use < 0 || use >= count)
            break;
        SetScrollPos32(nBar, scrollPos + sizeOf(use));
        if (GetScrollPos32(nBar) == scrollPos)
            break;   // the bar is at its end: nothing moved
        InvalidateClient(rect);
        break;
    }
    case GridSB::LINEUP: {
        if (scrollPos <= 0 || topLeft <= fixed)
            break;
        int use = topLeft - 1;
        while (use > fixed && sizeOf(use) <= 0)
            --use;
        SetScrollPos32(nBar, std::max(0, scrollPos - sizeOf(use)));
        InvalidateClient(rect);
        break;
    }
    case GridSB::PAGEDOWN:
        if (scrollPos < maximum) {
            SetScrollPos32(nBar, std::min(maximum, scrollPos + page));
            InvalidateClient(rect);
        }
        break;
    case GridSB::PAGEUP:
        if (scrollPos > 0) {
            SetScrollPos32(nBar, std::max(0, scrollPos - page));
            InvalidateClient(rect);
        }
        break;
    case GridSB::THUMBPOSITION:
    case GridSB::THUMBTRACK: {
        SetScrollPos32(nBar, GetScrollPos32(nBar, true));
        const CCellID newTopLeft = GetTopLeftCell(true);
        if (newTopLeft != idTopLeft)
            InvalidateClient(rect);
        break;
    }
    case GridSB::TOP:
        if (scrollPos > 0) {
            SetScrollPos32(nBar, 0);
            InvalidateClient(GetClientRect());
        }
        break;
    case GridSB::BOTTOM:
        if (scrollPos < maximum) {
            SetScrollPos32(nBar, maximum);
            InvalidateClient(GetClientRect());
        }
        break;
    default:
        break;
    }
}

void CGridCtrl::ScrollCellIntoView(int nRow, int nCol)
{
    if (!m_bAllowDraw || !IsValid(nRow, nCol))
        return;
    const CCellRange range = GetVisibleRange();

    // Each hidden (zero-size) row or column is no step of its own.
    if (nCol > range.GetMaxCol()) {
        for (int col = range.GetMaxCol() + 1; col <= nCol; ++col)
            if (GetColumnWidth(col) > 0)
                OnHScroll(GridSB::LINERIGHT);
    } else if (nCol >= m_nFixedCols && nCol < range.GetMinCol()) {
        for (int col = nCol; col < range.GetMinCol(); ++col)
            if (GetColumnWidth(col) > 0)
                OnHScroll(GridSB::LINELEFT);
    }
    if (nRow > range.GetMaxRow()) {
        for (int row = range.GetMaxRow() + 1; row <= nRow; ++row)
            if (GetRowHeight(row) > 0)
                OnVScroll(GridSB::LINEDOWN);
    } else if (nRow >= m_nFixedRows && nRow < range.GetMinRow()) {
        for (int row = nRow; row < range.GetMinRow(); ++row)
            if (GetRowHeight(row) > 0)
                OnVScroll(GridSB::LINEUP);
    }

    // A partly shown cell at the right or bottom edge comes in fully; a
    // hidden column or row has nothing to show.
    const QRect client = GetClientRect();
    QRect rect;
    for (int guard = 0; GetColumnWidth(nCol) > 0 && guard < m_nCols && GetCellRect(nRow, nCol, &rect); ++guard) {
        if (!(client.right() < rect.right() && GetFixedColumnWidth() < rect.left()))
            break;
        const int before = GetScrollPos32(GridSB::HORZ);
        OnHScroll(GridSB::LINERIGHT);
        if (GetScrollPos32(GridSB::HORZ) == before)
            break;
    }
    for (int guard = 0; GetRowHeight(nRow) > 0 && guard < m_nRows && GetCellRect(nRow, nCol, &rect); ++guard) {
        if (!(client.bottom() < rect.bottom() && GetFixedRowHeight() < rect.top()))
            break;
        const int before = GetScrollPos32(GridSB::VERT);
        OnVScroll(GridSB::LINEDOWN);
        if (GetScrollPos32(GridSB::VERT) == before)
            break;
    }
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    if (m_bInResize)
        return;
    m_bInResize = true;
    EndEditing();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    m_bInResize = false;
}

void CGridCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const int lines = m_nRowsPerWheelNotch;
    int n;
    int upCode, downCode;
    if (lines == -1) {
        n = delta / 120;
        upCode = GridSB::PAGEUP;
        downCode = GridSB::PAGEDOWN;
    } else {
        n = int(qint64(lines) * delta / 120);
        upCode = GridSB::LINEUP;
        downCode = GridSB::LINEDOWN;
    }
    // Posted, as the scroll steps of a notch arrive one after the other.
    for (int i = 0; i < std::abs(n); ++i) {
        const int code = n > 0 ? upCode : downCode;
        QMetaObject::invokeMethod(this, [this, code] { OnVScroll(code); }, Qt::QueuedConnection);
    }
    event->accept();
}

void CGridCtrl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        OnSetFont();
    else if (event->type() == QEvent::PaletteChange)
        OnSysColorChange();
    else if (event->type() == QEvent::ActivationChange && m_pTitleTip && !isActiveWindow())
        m_pTitleTip->Hide();
}

void CGridCtrl::OnSetFont()
{
    const GridCellFont font = GridCellFont::FromFont(QWidget::font());
    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
        def->SetFont(&font);
    viewport()->update();
}

void CGridCtrl::OnSysColorChange()
{
    const ColorRef oldText = m_crWindowText, oldWindow = m_crWindowColour, oldShadow = m_crShadow;
    const ColorRef newText = RefFromColor(griddraw::SysColor(QPalette::Text));
    const ColorRef newWindow = RefFromColor(griddraw::SysColor(QPalette::Base));
    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        if (def->GetTextClr() == oldText)
            def->SetTextClr(newText);
        if (def->GetBackClr() == oldWindow)
            def->SetBackClr(newWindow);
    }
    if (m_crGridBkColour == oldShadow)
        m_crGridBkColour = RefFromColor(griddraw::SysColor(QPalette::Dark));
    ReadSystemColours();
    viewport()->update();
}

// --- printing -----------------------------------------------------------------------------

bool CGridCtrl::Print(QPagedPaintDevice* device)
{
    if (!device)
        return false;
    if (m_pTitleTip)
        m_pTitleTip->Hide();
    QPainter painter;
    if (!painter.begin(device))
        return false;
    GridPrintInfo info;
    info.m_rectDraw = QRect(0, 0, device->width(), device->height());
    OnBeginPrinting(&painter, &info);
    for (int page = 1; page <= info.GetMaxPage(); ++page) {
        if (page > 1 && !device->newPage())
            break;
        info.m_nCurPage = page;
        info.m_rectDraw = QRect(0, 0, device->width(), device->height());
        OnPrint(&painter, &info);
    }
    OnEndPrinting(&painter, &info);
    return painter.end();
}

void CGridCtrl::OnBeginPrinting(QPainter* dc, GridPrintInfo* info)
{
    if (!dc || !info || !dc->device())
        return;
    QPaintDevice* printer = dc->device();
    const int screenDpiX = std::max(1, viewport()->logicalDpiX());
    const int screenDpiY = std::max(1, viewport()->logicalDpiY());
    const int printerDpiX = std::max(1, printer->logicalDpiX());
    const int printerDpiY = std::max(1, printer->logicalDpiY());

    m_PrinterFont = QFont(QStringLiteral("Sans Serif"));
    m_PrinterFont.setStyleHint(QFont::SansSerif);
    m_PrinterFont.setPixelSize(10);
    m_PrinterFont.setWeight(QFont::Normal);
    const QFontMetrics fm(m_PrinterFont, printer);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    m_CharSize = QSize(fm.horizontalAdvance(alphabet.left(52)) / 52, fm.height());

    m_PaperSize = QSize(printer->width(), printer->height());
    const int horzRes = std::max(1, m_PaperSize.width());
    const int vertRes = std::max(1, m_PaperSize.height());
    if (m_bWysiwygPrinting) {
        m_nLogicalPageWidth = int(qint64(screenDpiX) * horzRes / printerDpiX * 3 / 4);
        m_nLogicalPageHeight = int(qint64(screenDpiY) * vertRes / printerDpiY * 3 / 4);
    } else {
        m_nLogicalPageWidth = int(m_CharSize.width() * (m_nLeftMargin + m_nRightMargin) + GetTotalWidth());
        m_nLogicalPageHeight = int((qint64(m_nLogicalPageWidth) * vertRes + horzRes / 2) / horzRes);
    }
    m_LogicalPageSize = QSize(m_nLogicalPageWidth, m_nLogicalPageHeight);

    m_nPageHeight = m_nLogicalPageHeight
                    - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.height() - GetFixedRowHeight();
    m_printPageRows = Paginate(m_nFixedRows, m_nRows, m_nPageHeight, [this](int r) { return GetRowHeight(r); });

    m_nPageWidth = m_nLogicalPageWidth - GetFixedColumnWidth()
                   - m_CharSize.width() * (m_nLeftMargin + m_nRightMargin);
    m_nPageMultiplier = 1;
    if (m_bWysiwygPrinting)
        m_nPageMultiplier = int(
            Paginate(m_nFixedCols, m_nCols, m_nPageWidth, [this](int c) { return GetColumnWidth(c); }).size());

    m_nNumPages = int(m_printPageRows.size()) * m_nPageMultiplier;
    info->SetMaxPage(m_nNumPages);
    info->m_nCurPage = 1;
}

int CGridCtrl::GetPrintPageFirstRow(int nPageDown) const
{
    if (nPageDown < 1 || size_t(nPageDown) > m_printPageRows.size())
        return m_nRows;
    return m_printPageRows[size_t(nPageDown - 1)];
}

int CGridCtrl::PageFirstColumn(int pageAcross) const
{
    if (!m_bWysiwygPrinting)
        return pageAcross <= 1 ? m_nFixedCols : m_nCols;
    const std::vector<int> starts =
        Paginate(m_nFixedCols, m_nCols, m_nPageWidth, [this](int c) { return GetColumnWidth(c); });
    if (pageAcross < 1 || size_t(pageAcross) > starts.size())
        return m_nCols;
    return starts[size_t(pageAcross - 1)];
}

void CGridCtrl::OnPrint(QPainter* dc, GridPrintInfo* info)
{
    if (!dc || !info || m_nLogicalPageWidth <= 0 || m_nLogicalPageHeight <= 0)
        return;
    dc->save();
    dc->setFont(m_PrinterFont);
    dc->setPen(QPen(Qt::black, 0));
    dc->setViewport(0, 0, m_PaperSize.width(), m_PaperSize.height());
    QPoint origin(-m_CharSize.width() * m_nLeftMargin, 0);
    auto applyOrigin = [&] { dc->setWindow(origin.x(), origin.y(), m_nLogicalPageWidth, m_nLogicalPageHeight); };
    applyOrigin();

    // Header.
    info->m_rectDraw.setCoords(0, 0, m_nLogicalPageWidth - m_CharSize.width() * (m_nLeftMargin + m_nRightMargin),
                               m_CharSize.height() * m_nHeaderHeight);
    PrintHeader(dc, info);
    origin.ry() -= m_CharSize.height() * (m_nHeaderHeight + m_nGap) + GetFixedRowHeight();
    applyOrigin();

    // Where the page lies: pages run across first, then down.
    const int across = std::max(1, m_nPageMultiplier);
    const int pageDown = (info->m_nCurPage + across - 1) / across;
    const int pageAcross = info->m_nCurPage % across == 0 ? across : info->m_nCurPage % across;
    m_nCurrPrintRow = GetPrintPageFirstRow(pageDown);
    m_nPrintColumn = PageFirstColumn(pageAcross);
    if (m_nCurrPrintRow >= m_nRows && m_nRows > m_nFixedRows) {
        dc->restore();
        return;
    }
    const int endRow = std::min(m_nRows, GetPrintPageFirstRow(pageDown + 1));
    const int endCol = std::min(m_nCols, PageFirstColumn(pageAcross + 1));
    m_nPrintEndColumn = endCol;

    PrintRowButtons(dc, info);
    origin.ry() += GetFixedRowHeight();
    applyOrigin();
    m_nPageWidth += GetFixedColumnWidth();
    PrintColumnHeadings(dc, info);
    m_nPageWidth -= GetFixedColumnWidth();
    origin.rx() -= GetFixedColumnWidth();
    origin.ry() -= GetFixedRowHeight();
    applyOrigin();

    // The cells of the page.
    QRect rect;
    rect.setBottom(-1);
    for (int row = m_nCurrPrintRow; row < endRow; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (h <= 0)
            continue;
        rect.setRight(-1);
        for (int col = m_nPrintColumn; col < endCol; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (w <= 0)
                continue;
            if (CGridCellBase* cell = GetCell(row, col))
                cell->PrintCell(dc, row, col, rect);
            PrintGridLines(dc, rect, row, col, row == m_nCurrPrintRow, col == m_nPrintColumn);
        }
    }

    // Footer.
    info->m_rectDraw.setBottom(m_CharSize.height() * m_nFooterHeight);
    origin = QPoint(-m_CharSize.width() * m_nLeftMargin,
                    m_CharSize.height() * m_nFooterHeight - m_nLogicalPageHeight);
    applyOrigin();
    PrintFooter(dc, info);
    dc->restore();
}

void CGridCtrl::PrintGridLines(QPainter* dc, const QRect& rect, int nRow, int nCol, bool firstRowOfPage,
                               bool /*firstColumn*/)
{
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
        const int left = nCol == 0 ? rect.left() : rect.left() - 1;
        dc->drawLine(left, rect.bottom(), rect.right(), rect.bottom());
        if (nRow == 0)
            dc->drawLine(left, rect.top(), rect.right(), rect.top());
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
        const int top = firstRowOfPage ? rect.top() : rect.top() - 1;
        dc->drawLine(rect.right(), top, rect.right(), rect.bottom());
        if (nCol == 0)
            dc->drawLine(rect.left(), top, rect.left(), rect.bottom());
    }
}

void CGridCtrl::PrintColumnHeadings(QPainter* dc, GridPrintInfo*)
{
    const int endCol = m_nPrintEndColumn;
    QRect rect;
    rect.setBottom(-1);
    for (int row = 0; row < m_nFixedRows; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (h <= 0)
            continue;
        rect.setRight(-1);
        bool bFirst = true;
        PrintRowCells(0, m_nFixedCols, row, rect, dc, bFirst);
        PrintRowCells(m_nPrintColumn, endCol, row, rect, dc, bFirst);
    }
}

void CGridCtrl::PrintRowCells(int nStartColumn, int nEndColumn, int nRow, QRect& rect, QPainter* dc, bool& bFirst)
{
    // `rect` carries the row's top and bottom, and in its right edge where the
    // row printed so far ends; a row may be printed in parts.
    for (int col = nStartColumn; col < nEndColumn; ++col) {
        const int w = GetColumnWidth(col);
        rect.setLeft(rect.right() + 1);
        rect.setRight(rect.left() + w - 1);
        if (w <= 0)
            continue;
        if (CGridCellBase* cell = GetCell(nRow, col))
            cell->PrintCell(dc, nRow, col, rect);
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ) {
            dc->drawLine(rect.left() - (bFirst ? 0 : 1), rect.bottom(), rect.right(), rect.bottom());
            if (nRow == 0)
                dc->drawLine(rect.left() - (bFirst ? 0 : 1), rect.top(), rect.right(), rect.top());
        }
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT) {
            dc->drawLine(rect.right(), rect.top() - (nRow == 0 ? 0 : 1), rect.right(), rect.bottom());
            if (bFirst)
                dc->drawLine(rect.left(), rect.top() - (nRow == 0 ? 0 : 1), rect.left(), rect.bottom());
        }
        bFirst = false;
    }
}

void CGridCtrl::PrintRowButtons(QPainter* dc, GridPrintInfo* info)
{
    const int across = std::max(1, m_nPageMultiplier);
    const int pageDown = (info->m_nCurPage + across - 1) / across;
    const int endRow = std::min(m_nRows, GetPrintPageFirstRow(pageDown + 1));
    QRect rect;
    rect.setBottom(-1);
    for (int row = m_nCurrPrintRow; row < endRow; ++row) {
        const int h = GetRowHeight(row);
        rect.setTop(rect.bottom() + 1);
        rect.setBottom(rect.top() + h - 1);
        if (h <= 0)
            continue;
        rect.setRight(-1);
        for (int col = 0; col < m_nFixedCols; ++col) {
            const int w = GetColumnWidth(col);
            rect.setLeft(rect.right() + 1);
            rect.setRight(rect.left() + w - 1);
            if (w <= 0)
                continue;
            if (CGridCellBase* cell = GetCell(row, col))
                cell->PrintCell(dc, row, col, rect);
            PrintGridLines(dc, rect, row, col, row == m_nCurrPrintRow, col == 0);
        }
    }
}

void CGridCtrl::PrintHeader(QPainter* dc, GridPrintInfo* info)
{
    // The caption of the window the grid sits in, or of the nearest titled one.
    QString title;
    for (QWidget* w = parentWidget(); w && title.isEmpty(); w = w->parentWidget())
        title = w->windowTitle();
    const QString appTitle = LoadResString(IDS_GRID_APP_TITLE);

    dc->save();
    QFont bold = m_PrinterFont;
    bold.setWeight(QFont::Bold);
    dc->setFont(bold);
    dc->setBackgroundMode(Qt::TransparentMode);
    dc->setPen(QPen(Qt::black, 0));
    const Edges rect = Edges::Of(info->m_rectDraw);
    if (!title.isEmpty())
        griddraw::DrawText(dc, rect, title,
                           GridDT::CENTER | GridDT::VCENTER | GridDT::SINGLELINE | GridDT::NOPREFIX);
    if (!appTitle.isEmpty())
        griddraw::DrawText(dc, rect, appTitle,
                           GridDT::RIGHT | GridDT::VCENTER | GridDT::SINGLELINE | GridDT::NOPREFIX);
    dc->drawLine(rect.left, rect.bottom, rect.right, rect.bottom);
    dc->restore();
}

void CGridCtrl::PrintFooter(QPainter* dc, GridPrintInfo* info)
{
    dc->save();
    const Edges rect = Edges::Of(info->m_rectDraw);
    dc->setPen(QPen(Qt::black, 0));
    dc->drawLine(rect.left, rect.top, rect.right, rect.top);
    QFont bold = m_PrinterFont;
    bold.setWeight(QFont::Bold);
    dc->setFont(bold);
    dc->setBackgroundMode(Qt::TransparentMode);
    griddraw::DrawText(dc, rect, QStringLiteral("Page %1 of %2").arg(info->m_nCurPage).arg(info->GetMaxPage()),
                       GridDT::LEFT | GridDT::VCENTER | GridDT::SINGLELINE | GridDT::NOPREFIX);
    const QString now = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    griddraw::DrawText(dc, rect, now, GridDT::RIGHT | GridDT::VCENTER | GridDT::SINGLELINE | GridDT::NOPREFIX);
    dc->restore();
}

void CGridCtrl::OnEndPrinting(QPainter*, GridPrintInfo*)
{
    m_PrinterFont = QFont();
}
