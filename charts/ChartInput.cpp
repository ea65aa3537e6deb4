// The chart window's own input: presses, moves and releases on the page
// selector, the dividers of tiled pages and the info pane's scroll bar;
// the cursor; the wheel; the keys of a page; the in-place depth editor.
// What a pointer does on a page's own elements is in PageActions.cpp.
//
// Under Qt the implicit grab of a pressed button is the pointer capture:
// the window keeps getting the moves and the release until the button goes
// up, so nothing is captured or released here by hand.
#include "charts/Chart.h"
#include "charts/ChartHost.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"
#include "app/AppSettings.h"
#include "charts/ChartColors.h"
#include "controls/PropertyGridInPlaceEdit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

int SignOf(int value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// The decimal integer at the start of a text: blanks skipped, an optional
// sign, the digits up to the first other character; 0 without digits; the
// nearest int32 limit beyond the range.
int32_t ReadDecimal(const QString& text)
{
    // Only blanks and tabs are skipped. "  -12ab" reads as -12, while "ab12", "-" and an empty
    // text all read as 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int64_t value = 0;
    // QChar::isDigit also accepts the digits of other scripts, so the test below 128 keeps the
    // subtraction of '0' to ASCII digits.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The loop stops as soon as the value passes INT_MAX + 1, so a long run of digits cannot
        // overflow int64. That one value is let through because its negation, -2147483648, is
        // still a valid int32.
        if (value > int64_t(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int32_t(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

// --- Events ----------------------------------------------------------------------------------------------

// The chart keeps its pointer events: a press passed on to the frame could
// start the frame's own handling. The context-menu request is an event of
// its own and still reaches the host view.
void CChart::mousePressEvent(QMouseEvent* event)
{
    // Only the left and right buttons act. A press of another button is accepted as well, so it
    // goes no further.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->modifiers(), event->position().toPoint());
    event->accept();
}

// Qt sends this event in place of the second press of a double click, so OnLButtonDown does not
// run for that press. OnLButtonDblClk has to replay it where the press itself matters.
void CChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CChart::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->modifiers(), event->position().toPoint());
    event->accept();
}

void CChart::wheelEvent(QWheelEvent* event)
{
    // The wheel passes a screen position, unlike the mouse handlers, because OnMouseWheel maps it
    // to the chart itself.
    OnMouseWheel(event->modifiers(), event->angleDelta().y(), event->globalPosition().toPoint());
    event->accept();
}

// --- Helpers ---------------------------------------------------------------------------------------------

void CChart::SetCurrentCursor(ChartCursor role)
{
    // The role is remembered as well as shown, so that RefreshCursor can put the last cursor back
    // when the page names none.
    m_pointer.Cursor = int(role);
    setCursor(GetCursor(role));
}

QPoint CChart::CursorClientPosition() const
{
    // CursorPosition is an optional callable that, when set, replaces the real pointer position.
    // RefreshCursor uses the same rule.
    return mapFromGlobal(CursorPosition ? CursorPosition() : QCursor::pos());
}

// A page that is not in m_pages leaves the current page as it was.
void CChart::SelectPage(CChartPage* page)
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].get() == page)
            m_nCurrentPage = int32_t(i);
}

// Marks one page for painting and updates only its rectangle, where InvalidateAll serves changes
// that reach beyond a page. A null page is accepted and does nothing.
void CChart::RepaintPage(CChartPage* page)
{
    if (!page)
        return;
    m_nInvalidatedPage = page->m_nId - 1;
    page->m_nRepaintCounter += 1;
    update(page->m_rcPage.Pixels());
}

// Starts a scroll drag from the present state. FirstLine must already hold its new value when this
// is called, because later moves are measured from the position saved here.
void CChart::SetListAnchor(const QPoint& point)
{
    m_pointer.Anchor = point;
    m_pointer.Last = point;
    m_pointer.ListPositionAtPress = FirstLine;
}

// Takes the snapshot that DragDivider works from. Each move is computed from the weights and
// rectangles at the press, not from the previous move, so rounding does not build up and moving
// the pointer back restores the layout.
void CChart::SavePageWeights()
{
    for (const auto& page : m_pages) {
        page->m_dSavedRowWeight = page->m_dRowWeight;
        page->m_dSavedColumnWeight = page->m_dColumnWeight;
        page->m_rcSavedPage = page->m_rcPage;
    }
}

// Gives the pages equal shares along the tiled direction: rows in mode 1, columns in mode 2. In
// other modes the weights stay as they are.
void CChart::ResetPageWeights()
{
    for (const auto& page : m_pages) {
        if (m_nTileMode == 1)
            page->m_dRowWeight = 100.0;
        else if (m_nTileMode == 2)
            page->m_dColumnWeight = 100.0;
    }
}

namespace {

// One divider drag: rows (heights, row weights) or columns.
void DragDivider(CChart& chart, const QPoint& point, bool rows)
{
    // The dragged page is the one whose size the divider sets. Visible pages after it share the
    // remainder, and pages before it keep their weights.
    CChartPage* dragged = chart.m_pointer.Press.Page;
    if (!dragged || chart.m_pages.size() < 2)
        return;
    std::vector<CChartPage*> visible;
    for (const auto& page : chart.m_pages)
        if (page->IsVisible())
            visible.push_back(page.get());
    const int n = int(visible.size());
    auto saved = [rows](const CChartPage* p) { return rows ? p->m_dSavedRowWeight : p->m_dSavedColumnWeight; };
    // S is the sum of the saved weights of the visible pages, e the dragged page's own weight and
    // T the sum of those after it. The index d stays at n until the dragged page is found.
    double S = 0, e = 0, T = 0;
    int d = n;
    for (int i = 0; i < n; ++i) {
        S += saved(visible[size_t(i)]);
        if (d == n && visible[size_t(i)]->m_nId == dragged->m_nId) {
            d = i;
            e = saved(visible[size_t(i)]);
        } else if (d < n) {
            T += saved(visible[size_t(i)]);
        }
    }
    // This covers both a dragged page that is not visible (d is still n) and the last visible
    // page, which has no neighbour behind it to take or give space.
    if (d >= n - 1)
        return;
    const double extent = rows ? chart.m_rcClient.Height() : chart.m_rcClient.Width();
    // Both values are divisors further down.
    if (extent <= 0 || T <= 0)
        return;
    const double start = rows ? dragged->m_rcSavedPage.Height() : dragged->m_rcSavedPage.Width();
    const double moved = rows ? point.y() - chart.m_pointer.Anchor.y() : point.x() - chart.m_pointer.Anchor.x();
    // Turns the new pixel size into a weight. Three pages of weight 100 in 600 pixels start at 200
    // each; a move of 60 gives 260 / 600 * 300 = 130.
    double g = (start + moved) / extent * S;
    // The dragged page keeps at least 5 percent of the total weight: 15 when S is 300.
    g = std::max(g, 0.05 * S);
    g = std::min(g, rows ? (1 - 0.05 * (n - d)) * T + e : (1 + 0.05 * d) * T + e);
    (rows ? dragged->m_dRowWeight : dragged->m_dColumnWeight) = g;
    for (int i = d + 1; i < n; ++i) {
        CChartPage* p = visible[size_t(i)];
        // What the dragged page gained is taken from the later pages in proportion to their saved
        // weights. With g = 130, e = 100 and T = 200, a page of 100 drops to 100 - 100 / 200 * 30
        // = 85, and two such pages keep the total at 300. The same 5 percent floor applies to each
        // of them.
        const double weight = std::max(saved(p) - saved(p) / T * (g - e), 0.05 * S);
        (rows ? p->m_dRowWeight : p->m_dColumnWeight) = weight;
    }
}

} // namespace

void CChart::DragRowDivider(const QPoint& point)
{
    if (m_nTileMode == 1)
        DragDivider(*this, point, true);
}

void CChart::DragColumnDivider(const QPoint& point)
{
    if (m_nTileMode == 2)
        DragDivider(*this, point, false);
}

// Moves or resizes a tool by the step since m_pointer.Last. The factors say how the step acts on
// position (fx, fy) and size (fw, fh): 1, 1, 0, 0 moves the tool without resizing it. The caller
// must update Last after each step, or the same distance is applied again.
void CChart::MoveToolByDrag(CChartTool* tool, const QPoint& point, int fx, int fy, int fw, int fh)
{
    if (!tool)
        return;
    const int dx = point.x() - m_pointer.Last.x();
    const int dy = point.y() - m_pointer.Last.y();
    QPoint position = tool->Position;
    position.rx() += fx * dx;
    position.ry() += fy * dy;
    int width = tool->Size.width() + fw * dx;
    if (width < 20) {
        // The edge pushes the whole tool along.
        if (fx == 0)
            position.rx() += width - 20;
        // A size never drops below 20. With width 30, fw 1, fx 0 and a step of -15 the width would
        // be 15, so the tool moves 5 to the left and stays 20 wide. With fx 1 the position has
        // already taken the full step, so no correction is needed.
        width = 20;
    }
    int height = tool->Size.height() + fh * dy;
    if (height < 20) {
        if (fy == 0)
            position.ry() += height - 20;
        height = 20;
    }
    tool->Position = position;
    tool->Size = QSize(width, height);
}

// Records the part under the pointer on the tool the hit names. Outside pane mode 1 a hit without
// a page is ignored, and an unknown tool id changes nothing.
void CChart::SetHotPart(const HitRecord& r)
{
    if (m_nPaneMode != 1 && !r.Page)
        return;
    CChartPage* page = r.Page;
    CChartTool* tool = nullptr;
    switch (r.ToolId) {
    case kToolToolbar: tool = page ? &page->m_Toolbar : nullptr; break;
    case kToolLegend: tool = page ? &page->m_Legend : nullptr; break;
    case kToolLegend2: tool = page ? &page->m_Legend2 : nullptr; break;
    case kToolNavigator: tool = page ? &page->m_Navigator : nullptr; break;
    case kToolInspector: tool = page ? &page->m_Inspector : nullptr; break;
    case kToolOrderbook: tool = page ? &page->m_Orderbook : nullptr; break;
    case kToolHScroll: tool = page ? &page->m_HScroll : nullptr; break;
    case kToolVScroll: tool = page ? &page->m_VScroll : nullptr; break;
    case kToolChartHScroll: tool = &m_HScroll; break;
    case kToolChartVScroll: tool = &m_VScroll; break;
    default: break;
    }
    if (!tool)
        return;
    tool->HotPart = r.Index;
    // Moves within the same part stop here, so the pointer causes a repaint only when the part
    // changes.
    if (tool->HotPart == tool->LastHotPart)
        return;
    tool->LastHotPart = tool->HotPart;
    // Tool ids from kToolChartHScroll upwards belong to the chart itself and have no page to
    // repaint, so this test depends on the order of the ids.
    if (r.ToolId >= kToolChartHScroll)
        InvalidateAll();
    else
        RepaintPage(page);
}

// --- Press, move, release --------------------------------------------------------------------------------

void CChart::HandlePress(Qt::KeyboardModifiers flags, const QPoint& point, int button)
{
    const HitRecord r = HitTest(point);
    // The hit is kept for the whole drag: OnMouseMove and OnLButtonUp act on what was pressed, not
    // on what is under the pointer by then.
    m_pointer.Press = r;
    // The chart's own parts answer to the left button (0) only. A right press goes straight to the
    // page below, if there is one.
    if (button == 0) {
        switch (r.Kind) {
        case kHitSelectorBorder:
            // The selector's position is taken from where it was last laid out, so the first drag
            // step starts from the place the user sees.
            m_PageSelector.Position = QPoint(m_PageSelector.LayoutRect.left, m_PageSelector.LayoutRect.top);
            m_pointer.Pressed = 1;
            m_pointer.Last = point;
            SetCurrentCursor(ChartCursor::Move);
            m_PageSelector.m_nHotTab = -1;
            if (CElement* border = m_PageSelector.FindPart(kPartSelectorBorder))
                border->Selected = true;
            InvalidateAll();
            return;
        case kHitSelectorTab: {
            // The tabs are the pages followed by three tile modes. With 4 pages, index 2 shows the
            // third page untiled and index 5 selects mode 5 - 4 + 1 = 2. A tab press does not set
            // Pressed, so it starts no drag.
            const int64_t count = int64_t(m_pages.size());
            if (r.Index < count) {
                if (r.Index == m_nCurrentPage && m_nTileMode == 0)
                    return;
                m_nCurrentPage = int32_t(r.Index);
                m_nTileMode = 0;
                InvalidateAll();
            } else if (r.Index < count + 3) {
                const int mode = int(r.Index - count) + 1;
                if (m_nTileMode == mode)
                    return;
                m_nTileMode = mode;
                InvalidateAll();
            }
            return;
        }
        case kHitRowDivider:
        case kHitColumnDivider:
            m_pointer.Pressed = 1;
            m_pointer.Anchor = m_pointer.Last = point;
            // The weights have to be saved before the first move, since DragDivider reads only the
            // saved ones as its starting point.
            SavePageWeights();
            return;
        case kHitScrollBorder:
        case kHitScrollTrack: {
            m_pointer.Pressed = 1;
            SetListAnchor(point);
            const int total = int(TotalLines);
            const int L = m_VScroll.LayoutRect.Height();
            // Total and bar length are divisors below. An empty list or a bar without height skips
            // the jump, but the press still counts as a drag.
            if (m_rcClient.Height() > 0 && total > 0 && L >= 1) {
                // The thumb's centre jumps to the pointer.
                const int c = int((PageLines * 0.5 + m_pointer.ListPositionAtPress) / total * L);
                int p = m_pointer.ListPositionAtPress
                        + int(double(point.y() - m_rcClient.top - c - 2) / L * total);
                // The lower limit is applied last, so a list shorter than a page, whose upper
                // limit is negative, ends at 0.
                p = std::max(std::min(p, total - int(PageLines)), 0);
                if (p != FirstLine) {
                    FirstLine = p;
                    // The anchor is taken again because FirstLine has just changed. Without it the
                    // first move would start from the old position and the list would jump back.
                    SetListAnchor(point);
                    InvalidateAll();
                    // From here on the press counts as one on the thumb, so that the following
                    // moves drag it. OnMouseMove has no drag step for the track.
                    m_pointer.Press.Kind = kHitScrollThumb;
                    m_VScroll.HotPart = 3;
                    if (m_VScroll.LastHotPart != 3) {
                        m_VScroll.LastHotPart = 3;
                        InvalidateAll();
                    }
                }
            }
            InvalidateAll();
            return;
        }
        case kHitScrollThumb:
        case kHitScrollThumbBeginning:
        case kHitScrollThumbEnd:
            m_pointer.Pressed = 1;
            SetListAnchor(point);
            InvalidateAll();
            return;
        case kHitScrollBeginning:
        case kHitScrollEnd:
            return;
        default: break;
        }
    }
    // Reached by right presses and by left presses on anything the switch does not finish itself.
    if (r.Page)
        PagePress(flags, point, button, r.Page);
}

// The press is handled first because it may open or close the in-place editor. Whether an edit is
// running is therefore asked afterwards, and a press inside the editor's rectangle leaves the
// focus alone.
void CChart::OnLButtonDown(Qt::KeyboardModifiers flags, const QPoint& point)
{
    HandlePress(flags, point, 0);
    // An editor the press opened keeps the focus; a press elsewhere takes
    // it away, which ends the edit.
    const bool editing = m_pInPlaceEdit && m_editRecord.Kind != kHitNone;
    if (editing && PtInRect(m_editRecord.Rect, point.x(), point.y()))
        return;
    if (QWidget* parent = parentWidget())
        parent->setFocus();
    if (editing)
        InvalidateAll();
}

void CChart::OnRButtonDown(Qt::KeyboardModifiers flags, const QPoint& point)
{
    HandlePress(flags, point, 1);
}

void CChart::OnMouseMove(Qt::KeyboardModifiers flags, const QPoint& point)
{
    const HitRecord r = HitTest(point);
    if (m_pointer.Pressed) {
        m_pointer.Moved = 1;
        // The kind stored at the press selects the drag, so a divider or thumb stays held when the
        // pointer slips off it.
        switch (m_pointer.Press.Kind) {
        case kHitSelectorBorder:
            MoveToolByDrag(&m_PageSelector, point, 1, 1, 0, 0);
            InvalidateAll();
            break;
        case kHitSelectorTab: SetCurrentCursor(ChartCursor::Hand); break;
        case kHitRowDivider:
            SetCurrentCursor(ChartCursor::RowDivider);
            DragRowDivider(point);
            InvalidateAll();
            break;
        case kHitColumnDivider:
            SetCurrentCursor(ChartCursor::ColumnDivider);
            DragColumnDivider(point);
            InvalidateAll();
            break;
        case kHitScrollThumb:
            // Scroll bars of a page report the same thumb kind, so the tool id picks out the
            // chart's own bar. Drags that began on a page go to PageDragStep below.
            if (m_pointer.Press.ToolId == kToolChartVScroll) {
                const int L = m_VScroll.LayoutRect.Height();
                if (L >= 1) {
                    const int total = int(TotalLines);
                    // Measured from the anchor rather than the last move, so truncation to whole
                    // lines does not add up. With a bar of 400 and 200 lines, 40 pixels down is 20
                    // lines past the position at the press.
                    int p = int(double(point.y() - m_pointer.Anchor.y()) / L * total) + m_pointer.ListPositionAtPress;
                    p = std::max(std::min(p, total - int(PageLines)), 0);
                    if (p != FirstLine) {
                        FirstLine = p;
                        InvalidateAll();
                    }
                }
            }
            break;
        default: break;
        }
        if (m_pointer.Press.Page)
            PageDragStep(flags, point);
        // Updated after the drag steps, because MoveToolByDrag needs the previous point to find
        // the distance moved.
        m_pointer.Last = point;
        return;
    }
    // Without a press the hot parts are cleared first and set again by the switch, so a part the
    // pointer has left does not stay hot.
    m_PageSelector.m_nHotTab = -1;
    m_VScroll.HotPart = -1;
    switch (r.Kind) {
    case kHitSelectorBorder: SetCurrentCursor(ChartCursor::Move); break;
    case kHitSelectorTab:
        SetCurrentCursor(ChartCursor::Hand);
        m_PageSelector.m_nHotTab = int32_t(r.Index);
        break;
    case kHitRowDivider: SetCurrentCursor(ChartCursor::RowDivider); break;
    case kHitColumnDivider: SetCurrentCursor(ChartCursor::ColumnDivider); break;
    case kHitScrollBorder:
    case kHitScrollTrack:
    case kHitScrollThumb:
    case kHitScrollThumbBeginning:
    case kHitScrollThumbEnd:
        SetCurrentCursor(ChartCursor::Arrow);
        SetHotPart(r);
        break;
    default: break;
    }
    // The previous tab is kept beside the hot one so that a repaint follows a change only,
    // including the change to no tab.
    if (m_PageSelector.m_nHotTab != m_PageSelector.m_nPrevHotTab) {
        m_PageSelector.m_nPrevHotTab = m_PageSelector.m_nHotTab;
        InvalidateAll();
    }
    if (r.Page != m_pHoveredPage) {
        m_pHoveredPage = r.Page;
        InvalidateAll();
    }
    // Off the pages the arrow is shown, except over the selector, whose cursor was set above or is
    // left as it was.
    if (!r.Page) {
        if (r.Kind != kHitSelectorBorder && r.Kind != kHitSelectorTab && r.Kind != kHitSelector)
            SetCurrentCursor(ChartCursor::Arrow);
        return;
    }
    PageHover(r, point);
}

void CChart::OnLButtonUp(Qt::KeyboardModifiers flags, const QPoint& point)
{
    (void)flags;
    (void)point;
    // Ends the drag, but m_pointer.Press is left in place because the pending copy below still
    // needs its page.
    m_pointer.Moved = 0;
    m_pointer.Pressed = 0;
    CChartPage* page = m_pointer.Press.Page;
    if (page && page->m_bCopyPending) {
        // The second argument is a distance, not an index: a copy of graph 4 dropped at 1 passes
        // -3. Letting go of Control before the button clears the flag in HandleKeyUp, and then
        // nothing is copied.
        page->CopyGraph(page->m_nCopySource, page->m_nDropIndex - page->m_nCopySource);
        page->m_bCopyPending = 0;
        RepaintPage(page);
    }
}

void CChart::OnLButtonDblClk(Qt::KeyboardModifiers flags, const QPoint& point)
{
    const HitRecord r = HitTest(point);
    switch (r.Kind) {
    case kHitSelectorBorder:
    case kHitSelectorTab:
    case kHitSelector:
        // The second click of a fast pair on the selector must still act as a press, so it is
        // replayed before the weights are reset. On the border it also starts a drag again.
        HandlePress(flags, point, 0);
        [[fallthrough]];
    case kHitRowDivider:
    case kHitColumnDivider:
        ResetPageWeights();
        InvalidateAll();
        return;
    default: break;
    }
    // Relies on the scroll bar kinds lying next to each other in the enum, from border to thumb
    // end; OnMouseWheel makes the same test.
    if (r.Kind >= kHitScrollBorder && r.Kind <= kHitScrollThumbEnd)
        return;
    if (r.Page)
        PageDoubleClick(flags, point, r.Page);
}

// Works out the cursor again without a mouse event, for use when the content under a resting
// pointer changes. It does nothing while another widget, such as the in-place editor, lies under
// the pointer.
void CChart::RefreshCursor()
{
    const QPoint screen = CursorPosition ? CursorPosition() : QCursor::pos();
    QWidget* under = WidgetAt ? WidgetAt(screen) : QApplication::widgetAt(screen);
    if (under != this)
        return;
    if (m_nPaneMode == 1) {
        SetCurrentCursor(ChartCursor::Arrow);
        return;
    }
    // A drag keeps the cursor it began with.
    if (m_pointer.Pressed)
        return;
    const QPoint point = mapFromGlobal(screen);
    const HitRecord r = HitTest(point);
    switch (r.Kind) {
    case kHitSelectorBorder: SetCurrentCursor(ChartCursor::Move); return;
    case kHitSelectorTab: SetCurrentCursor(ChartCursor::Hand); return;
    case kHitRowDivider: SetCurrentCursor(ChartCursor::RowDivider); return;
    case kHitColumnDivider: SetCurrentCursor(ChartCursor::ColumnDivider); return;
    default: break;
    }
    if (!r.Page) {
        SetCurrentCursor(ChartCursor::Arrow);
        return;
    }
    // The chart's hit may name a page without a part; the page is then asked for the part itself.
    const HitRecord pr = r.Kind == kHitNone ? r.Page->HitTest(point.x(), point.y()) : r;
    // A negative role means the page has no cursor of its own for the part, and the last one set
    // is shown again.
    const int role = PageCursor(*r.Page, pr.Kind, pr.ToolId);
    if (role >= 0)
        SetCurrentCursor(ChartCursor(role));
    else if (m_pointer.Cursor >= 0)
        setCursor(GetCursor(ChartCursor(m_pointer.Cursor)));
}

// --- The wheel -------------------------------------------------------------------------------------------

void CChart::OnMouseWheel(Qt::KeyboardModifiers flags, int delta, const QPoint& screenPoint)
{
    if (delta == 0)
        return;
    const bool shift = flags & Qt::ShiftModifier;
    const bool ctrl = flags & Qt::ControlModifier;
    const QPoint point = mapFromGlobal(screenPoint);
    const HitRecord chartHit = HitTest(point);
    // In this mode the wheel scrolls the list by one line per event, or ten with Shift. Only the
    // sign of delta counts, not its size.
    if (m_nPaneMode == 1) {
        ScrollList(SignOf(delta) * (shift ? 10 : 1));
        InvalidateAll();
        return;
    }
    CChartPage* page = chartHit.Page;
    if (!page)
        return;
    const HitRecord r = page->HitTest(point.x(), point.y());
    // One notch of an ordinary wheel is 120 in Qt's units; finer devices give fractions, which the
    // price scale and the navigator use as they are.
    const double notches = delta / 120.0;
    const double s = shift ? 10 * notches : notches;
    COrderbook& book = page->m_Orderbook;
    if (r.Kind == kHitPriceScale) {
        if (ctrl) {
            const int height = page->m_rcPlot.Height();
            if (height > 0) {
                // The pointer's distance from the top of the plot as a fraction: 0 at the top, 1
                // at the bottom.
                const double f = double(point.y() - page->m_rcPlot.top) / height;
                const double lo = page->GetYMin(), hi = page->GetYMax();
                const double q = std::abs(hi - lo) / 100.0;
                // Zooms so that the price under the pointer stays in place. With a range of 0 to
                // 100, one notch and f = 0.25, the bounds become 0.75 and 99.75, and the pointer
                // is still at 75. Both bounds are read before either is set.
                page->SetYMin(lo + s * (1 - f) * q);
                page->SetYMax(hi - s * f * q);
                if (book.m_bMidValid && !book.m_bRetainSpreadPosition)
                    book.m_dSpreadPosition -= ((1 - f) - book.m_dSpreadPosition / 100.0) * s;
            }
        } else {
            // Without Control the wheel shifts instead of zooming. When the order book is visible
            // with a valid mid price, only the spread position changes here; otherwise both bounds
            // move by the same amount and the range keeps its size.
            book.m_dSpreadPosition -= s;
            if (!(book.IsVisible() && book.m_bMidValid)) {
                page->SetYMin(page->GetYMin() + s);
                page->SetYMax(page->GetYMax() + s);
            }
        }
        // Runs after both branches, since each of them may have changed the bounds or the spread
        // position.
        page->TrackOrderbookMid(true);
        page->UpdateMidPriceOffset();
        RepaintPage(page);
        return;
    }
    if (r.Kind >= kHitScrollBorder && r.Kind <= kHitScrollThumbEnd) {
        const int n = SignOf(delta) * (shift ? 10 : 1);
        if (r.ToolId == kToolHScroll) {
            const int64_t bars = int64_t(page->m_bars.size());
            // The sum is formed in 64 bits so that it cannot overflow before it is limited to
            // between 0 and the number of bars.
            page->m_nHeadSize = int32_t(std::clamp<int64_t>(int64_t(page->m_nHeadSize) + n, 0, bars));
        } else if (r.ToolId == kToolVScroll) {
            // Turning the wheel up goes to earlier rows. With 8 rows and room for 12 the upper
            // limit is -4, which the next line raises to 0.
            int first = std::min(book.m_nFirstRow - n, book.m_nTotalRows - book.m_nRowsShown);
            book.m_nFirstRow = std::max(first, 0);
        }
        RepaintPage(page);
        return;
    }
    if (page->m_Navigator.Active) {
        // The bounds take Shift themselves.
        page->WheelNavigatorBounds(notches, flags);
        RepaintPage(page);
        return;
    }
    CInspector& inspector = page->m_Inspector;
    // The rest serves the inspector's period list only, and only while that list is open.
    const CElement* edit = inspector.PeriodEditPart();
    if (!inspector.Active || !edit || !edit->Open)
        return;
    int offset = 0;
    if (inspector.m_bPeriodListScrolls) {
        if (delta > 0) {
            offset = inspector.m_nFirstPeriodRow > 0 ? -1 : 0;
            inspector.m_nFirstPeriodRow = std::max(inspector.m_nFirstPeriodRow - 1, 0);
        } else {
            // The last first row that still fills the list: 5 when 6 rows are shown.
            const int last = 11 - inspector.m_nPeriodRowsShown;
            offset = inspector.m_nFirstPeriodRow < last ? 1 : 0;
            inspector.m_nFirstPeriodRow = std::min(inspector.m_nFirstPeriodRow + 1, last);
        }
    }
    // The hit was taken before the list scrolled, so the row now under the resting pointer is one
    // further in the direction of the scroll. At either end nothing scrolled and the offset is 0.
    const int64_t hot = r.Index + offset;
    if (hot != inspector.HotPart) {
        inspector.HotPart = hot;
        RepaintPage(page);
    }
}

// --- The in-place editor ---------------------------------------------------------------------------------

void CChart::BeginInPlaceEdit(CChartPage* page, const Edges& rect, const HitRecord& r, const QString& text)
{
    // Any earlier editor is closed before the record is replaced, so one edit at most is open and
    // m_editRecord describes that one. OnEditDone reads it to learn what was edited.
    CloseInPlaceEditor();
    m_editRecord = r;
    auto* editor = new CPropertyGridInPlaceEdit(this, rect.Pixels(), 0, 1000, text);
    editor->setAlignment(Qt::AlignRight);
    editor->selectAll();
    COLORREF back = page ? page->m_crBackground : kAutomaticColour;
    // The automatic colour is only a marker, so it is replaced by the window colour before a
    // contrasting text colour is derived from it.
    if (back == kAutomaticColour)
        back = GetSystemColours().window;
    editor->SetColors(back, ChartContrastColor(page, back));
    editor->setFont(m_fontChart);
    connect(editor, &CPropertyGridInPlaceEdit::EditDone, this, &CChart::OnEditDone);
    m_pInPlaceEdit = editor;
    editor->show();
    editor->setFocus();
}

void CChart::OnEditDone(const QString& text)
{
    // A copy, so that the page and graph used below stay the same whatever happens to m_editRecord
    // during the calls.
    const HitRecord r = m_editRecord;
    if (r.Kind == kHitDepthBox && r.Page && r.Graph) {
        // ReadDecimal does not report bad text: an empty editor gives depth 0. An unchanged depth
        // skips the reset and the reload.
        const int32_t depth = ReadDecimal(text);
        if (depth != r.Graph->m_nHistoryDepth) {
            {
                // Depth and history change under one lock, so code holding the same lock cannot
                // see the new depth with the old history. The block ends before the calls below,
                // because std::mutex is not recursive and a reload handler that takes it would
                // otherwise deadlock.
                std::lock_guard<std::mutex> lock(HistoryLock());
                r.Graph->m_nHistoryDepth = depth;
                r.Graph->ClearHistory();
            }
            r.Graph->UpdateColors();
            // The reset reads the page's rows once; the pass after it only
            // what arrived since.
            r.Page->ResetData();
            r.Page->m_bDataChanged = 1;
            // The host may already be gone, in which case no reload is asked for. sendEvent
            // returns only after delivery, so the event can live on the stack.
            if (QWidget* host = m_pHost.data()) {
                CChartMessageEvent reload(WM_CHART_RELOAD);
                QCoreApplication::sendEvent(host, &reload);
            }
        }
    }
    emit PropertyChanged(0, 0);
    // The editor is still reporting: it goes once its report has returned.
    if (QWidget* editor = m_pInPlaceEdit.data()) {
        // The pointer is cleared and the signals are cut before hiding, since hiding a focused
        // widget moves the focus and a second report would enter this method again.
        // CloseInPlaceEditor then finds no editor to close.
        m_pInPlaceEdit = nullptr;
        editor->disconnect(this);
        editor->hide();
        editor->deleteLater();
    }
    CloseInPlaceEditor();
    InvalidateAll();
}

// --- The page's wheel and keys ---------------------------------------------------------------------------

void CChartPage::WheelNavigatorBounds(double x, Qt::KeyboardModifiers modifiers)
{
    // The bounds to move are those selected in the navigator; with neither selected, the bounds
    // stay as they are.
    MoveNavigatorBounds(x, m_Navigator.IsPartSelected(kPartYMin), m_Navigator.IsPartSelected(kPartYMax), modifiers);
}

// Moves the chosen bounds by x percent of the present range, ten times that with Shift. With
// Control, selecting either bound is enough to move both and change the range.
// WheelNavigatorBounds is the entry for the wheel and the arrow keys.
void CChartPage::MoveNavigatorBounds(double x, bool low, bool high, Qt::KeyboardModifiers modifiers)
{
    if (x == 0)
        return;
    const double lo = GetYMin(), hi = GetYMax();
    const double q = std::abs(hi - lo) / 100.0;
    double& spread = m_Orderbook.m_dSpreadPosition;
    // The fraction and the bounds are read once at the start, so moving both bounds uses the same
    // starting values for each.
    const double f = spread / 100.0;
    if (modifiers & Qt::ShiftModifier)
        x *= 10;
    if (!(modifiers & Qt::ControlModifier)) {
        if (low) {
            // Keeps the spread at about the same price while the bound moves. At position 40,
            // raising the lower bound by 1 percent gives 40 - 0.6 = 39.4, and raising the upper
            // one gives 39.6; both together give 39.
            spread -= (1 - f) * x;
            SetYMin(lo + q * x);
        }
        if (high) {
            spread -= f * x;
            SetYMax(hi + q * x);
        }
    } else if (low || high) {
        SetYMin(lo + (1 - f) * q * x);
        SetYMax(hi - q * f * x);
    }
    TrackOrderbookMid(true);
    UpdateMidPriceOffset();
}

// Returns 1 for a key the page claims and 0 for one it leaves. What a key does depends on the
// active tool; Control with L or N works with any of them.
int CChartPage::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key == Qt::Key_Shift || key == Qt::Key_Control) {
        int32_t dummy = 0;
        int32_t& repeats = m_pChart ? m_pChart->m_nKeyRepeat : dummy;
        // A held modifier repeats its key event, so only the first two are acted on. HandleKeyUp
        // sets the count back to 0; without a chart the local counter starts at 0 on each call.
        if (repeats++ >= 2)
            return 0;
        // A change of modifier during a drag of the time axis sets the anchor anew at the pointer,
        // and HandleKeyUp does the same when Control is released.
        if (m_pChart && m_pChart->m_pointer.Pressed && m_pChart->m_pointer.Press.Kind == kHitTimeAxis
            && m_pChart->m_pointer.Press.Page)
            m_pChart->m_pointer.Press.Page->SetBarScrollAnchor(m_pChart->CursorClientPosition());
        return 1;
    }
    // The first matching tool of the table: the first legend, the second,
    // the navigator, the order book.
    enum { None, Legend1, Legend2, Navigator, Book } tool = None;
    if (m_Legend.Active)
        tool = Legend1;
    else if (m_Legend2.Active)
        tool = Legend2;
    else if (m_Navigator.Active)
        tool = Navigator;
    else if (m_Orderbook.Active)
        tool = Book;
    CGraph* graph = GetCurrentGraph();
    const int64_t bars = int64_t(m_bars.size());
    switch (key) {
    case Qt::Key_Space:
        if (tool == Legend1 && graph) {
            if (ctrl)
                ClearGraphSelection();
            // The toggle follows the clearing, so with Control the current graph gets its final
            // state last.
            graph->m_bSelected ^= 1;
            UpdateGraphStyles();
            return 1;
        }
        if (tool == Legend2 && graph) {
            if (ctrl)
                graph->ClearIndicatorSelection();
            if (CGraphIndicator* indicator = graph->GetCurrentIndicator())
                indicator->m_bSelected ^= 1;
            UpdateGraphStyles();
            return 1;
        }
        return 0;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = key == Qt::Key_Up ? -1 : 1;
        if (tool == Legend1) {
            if (graph) {
                int next = ctrl ? MoveGraph(m_nCurrentGraph, step) : m_nCurrentGraph + step;
                // std::clamp needs an upper limit that is not below the lower one, so the list
                // must hold at least one graph here. For indicators the test for an empty list
                // ensures the same.
                next = std::clamp(next, 0, int(m_graphs.size()) - 1);
                m_nCurrentGraph = next;
                FocusCurrentGraph();
            }
            return 1;
        }
        if (tool == Legend2) {
            if (!graph)
                return 0;
            if (!graph->m_indicators.empty()) {
                graph->GetCurrentIndicator();
                int next = ctrl ? graph->MoveIndicator(step) : graph->m_nCurrentIndicator + step;
                graph->m_nCurrentIndicator = std::clamp(next, 0, int(graph->m_indicators.size()) - 1);
            }
            return 1;
        }
        if (tool == Navigator) {
            // Up has step -1 but must raise the bounds, hence the sign change. Shift and Control
            // are passed on and act as they do for the wheel.
            WheelNavigatorBounds(-step, modifiers);
            return 1;
        }
        return tool == Book ? 1 : 0;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (tool == Legend2) {
            if (left) {
                // Left and Right hand the keys from one legend to the other, and one flag is
                // cleared as the other is set. Going right needs a current graph with indicators.
                m_Legend.Active = true;
                m_Legend2.Active = false;
            }
            return 1;
        }
        if (tool == Legend1) {
            if (!left && graph && !graph->m_indicators.empty()) {
                m_Legend2.Active = true;
                m_Legend.Active = false;
            }
            return 1;
        }
        if (tool == Navigator) {
            const int64_t n = shift ? 10 : 1;
            // Left adds bars to the size and Right takes them away. When both tail parts are
            // selected, only the end moves.
            if (m_Navigator.IsPartSelected(kPartTailEnd)) {
                const int64_t head = int64_t(m_nHeadSize) + (left ? n : -n);
                // Left is limited by INT_MAX alone, while Right brings the size back to the number
                // of bars at once: with 500 bars, 900 becomes 500.
                m_nHeadSize = int32_t(left ? std::min<int64_t>(head, INT_MAX) : std::clamp<int64_t>(head, 0, bars));
            } else if (m_Navigator.IsPartSelected(kPartTailStart)) {
                int64_t tail = int64_t(m_nTailSize) + (left ? n : -n);
                if (left) {
                    tail = std::min<int64_t>(tail, INT_MAX);
                } else {
                    tail = std::max<int64_t>(tail, 0);
                    // A tail longer than the data drops to one more than the number of bars: with
                    // 500 bars, 900 becomes 501, and the next press gives 500. Without this, Right
                    // would have no visible effect for many presses.
                    if (tail > bars)
                        tail = bars + 1;
                }
                m_nTailSize = int32_t(std::min<int64_t>(tail, INT_MAX));
            }
            return 1;
        }
        return 0;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return tool == Book ? 1 : 0;
    case Qt::Key_L:
    case Qt::Key_N:
        if (!ctrl)
            return 0;
        if (key == Qt::Key_L)
            m_Legend.SetVisible(!m_Legend.IsVisible());
        else
            m_Navigator.SetVisible(!m_Navigator.IsVisible());
        return 1;
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
        // Only the keypad's keys count, so the same characters typed on the main keyboard are left
        // to others.
        if (!keypad || tool != Navigator)
            return 0;
        if (key == Qt::Key_Asterisk) {
            const int codes[4] = {kPartTailStart, kPartTailEnd, kPartYMin, kPartYMax};
            bool all = true;
            for (int code : codes)
                all = all && m_Navigator.IsPartSelected(code);
            // If all four parts are selected they are all cleared; otherwise all are selected,
            // including when only some were.
            for (int code : codes)
                if (CElement* part = m_Navigator.FindPart(code))
                    part->Selected = !all;
            return 1;
        }
        // Plus widens the range on both sides and Minus narrows it, by 1 percent each or 10 with
        // Shift: 0 to 100 becomes -1 to 101. Both bounds are read before either is set.
        const double lo = GetYMin(), hi = GetYMax();
        const double q = std::abs(hi - lo) * (shift ? 10 : 1) / 100.0;
        const double sign = key == Qt::Key_Plus ? 1 : -1;
        SetYMin(lo - sign * q);
        SetYMax(hi + sign * q);
        return 1;
    }
    default: return 0;
    }
}

int CChartPage::HandleKeyUp(int key)
{
    // Any released key ends the count of repeats, not only the modifiers.
    if (m_pChart)
        m_pChart->m_nKeyRepeat = 0;
    if (key == Qt::Key_Shift)
        return 1;
    if (key != Qt::Key_Control)
        return 0;
    // Releasing Control before the mouse button calls off a pending graph copy, because
    // OnLButtonUp then finds the flag cleared.
    m_bCopyPending = 0;
    if (m_pChart && m_pChart->m_pointer.Pressed && m_pChart->m_pointer.Press.Kind == kHitTimeAxis
        && m_pChart->m_pointer.Press.Page)
        m_pChart->m_pointer.Press.Page->SetBarScrollAnchor(m_pChart->CursorClientPosition());
    return 1;
}
