// What a press, a drag, a hover and a double-click do on a page's own
// elements (legends, navigator, toolbar, inspector, order book, plot,
// price scale, time axis, the page's scroll bars and order marks), and the
// page operations they use: moving and copying graphs, the drags of bars
// and margins, following the current graph's order book.
#include "charts/Chart.h"
#include "charts/ChartEditors.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Halves away from zero.
int64_t Rounded(double value)
{
    // Rounding away from zero makes a drag of the same length to the left and to the right change
    // a bar count by the same amount: 2.5 gives 3 and -2.5 gives -3.
    return int64_t(std::round(value));
}

// Both ends count, and a and b may come in either order, so a Shift selection works upwards as
// well as downwards: Between(2, 4, 1) is true.
bool Between(int64_t value, int64_t a, int64_t b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// The first mark of the order number (the index keeps the last).
COrder* FirstOrderMark(CGraph* graph, int64_t orderNumber)
{
    if (!graph)
        return nullptr;
    // The pointer returned refers into m_orders, so it is meant for use at once, while the list is
    // unchanged. Null means no graph or no mark with that number.
    for (COrder& mark : graph->m_orders)
        if (mark.m_nOrderNo == orderNumber)
            return &mark;
    return nullptr;
}

} // namespace

// --- Graphs and indicators -------------------------------------------------------------------------------

int CChartPage::MoveGraph(int index, int distance)
{
    // Swaps two graphs rather than shifting those between them: with A B C D, index 0 and distance
    // 2 give C B A D and return 2. A source or target outside the list changes nothing and returns
    // index. m_nCurrentGraph is left alone, so a caller that moves the current graph has to store
    // the new place itself, as the legend drag does.
    const int count = int(m_graphs.size());
    const int target = index + distance;
    if (index < 0 || index >= count || target < 0 || target >= count)
        return index;
    std::swap(m_graphs[size_t(index)], m_graphs[size_t(target)]);
    return target;
}

// The same swap as CChartPage::MoveGraph, for the current indicator. m_nCurrentIndicator is not
// updated here; the new place is the return value, or the old one when the move would leave the
// list.
int CGraph::MoveIndicator(int distance)
{
    const int count = int(m_indicators.size());
    const int index = m_nCurrentIndicator;
    const int target = index + distance;
    if (index < 0 || index >= count || target < 0 || target >= count)
        return index;
    std::swap(m_indicators[size_t(index)], m_indicators[size_t(target)]);
    return target;
}

int CGraph::CountSelectedIndicators() const
{
    return int(std::count_if(m_indicators.begin(), m_indicators.end(),
                             [](const auto& indicator) { return indicator->m_bSelected != 0; }));
}

void CGraph::ClearIndicatorSelection()
{
    for (const auto& indicator : m_indicators)
        indicator->m_bSelected = 0;
}

// An order can have several marks under one number, and each of them flips its own state, so marks
// that differed before still differ after. m_nLastTouchedMark is set when a mark opens; closing
// one leaves it as it was.
void CGraph::ToggleOrderMark(int64_t orderNumber)
{
    for (auto it = m_orders.rbegin(); it != m_orders.rend(); ++it)
        if (it->m_nOrderNo == orderNumber) {
            it->m_bOpen ^= 1;
            if (it->m_bOpen)
                m_nLastTouchedMark = orderNumber;
        }
}

// Counts in the current graph alone; a page without a current graph gives 0.
int CChartPage::CountSelectedIndicators()
{
    CGraph* graph = GetCurrentGraph();
    return graph ? graph->CountSelectedIndicators() : 0;
}

void CChartPage::ClearGraphSelection()
{
    for (const auto& graph : m_graphs)
        graph->m_bSelected = 0;
}

// Inserts a copy of the graph at index + distance, counted in the list before the insertion.
// Unlike in MoveGraph, the target may equal the number of graphs, which appends: with 3 graphs,
// index 0 and distance 3 put the copy at place 3. A source or target out of range copies nothing
// and returns index. The page's m_nCurrentGraph is not adjusted for the graphs that move up by
// one.
int CChartPage::CopyGraph(int index, int distance)
{
    const int count = int(m_graphs.size());
    const int target = index + distance;
    if (index < 0 || index >= count || target < 0 || target > count)
        return index;
    const CGraph& source = *m_graphs[size_t(index)];
    auto copy = std::make_unique<CGraph>();
    copy->CopyFrom(source);
    copy->m_scale = source.m_scale;
    // The copy gets an id of its own and belongs to this page; the fields that CopyFrom is
    // followed by here are set explicitly from the source.
    copy->m_nId = NextGraphId();
    copy->m_pPage = this;
    copy->m_nInterval = source.m_nInterval;
    copy->m_nPeriodIndex = source.m_nPeriodIndex;
    copy->UpdateColors();
    copy->m_nFirstBarTime = source.m_nFirstBarTime;
    copy->m_bars = source.m_bars;
    // The indicators are built anew with the copy as their graph, keeping their ids, kinds and
    // parameters. Sharing the source's objects would leave their parent pointing at the source
    // graph.
    for (const auto& indicator : source.m_indicators) {
        auto made = std::make_unique<CGraphIndicator>(copy.get(), indicator->m_nId);
        made->m_nKind = indicator->m_nKind;
        made->m_params = indicator->m_params;
        made->m_pref = indicator->m_pref;
        made->CGraph::CopyFrom(*indicator);
        // Parent and page are set after the base-class copy, so they end up as the new graph and
        // this page whatever CopyFrom did with them.
        made->m_pParent = copy.get();
        made->m_pPage = this;
        made->UpdateColors();
        copy->m_indicators.push_back(std::move(made));
    }
    m_graphs.insert(m_graphs.begin() + target, std::move(copy));
    return target;
}

// --- Order books -----------------------------------------------------------------------------------------

void CChartPage::ComputeOrderbookMid(CGraph* graph)
{
    // A hidden book is not evaluated, and a graph that is not on this page falls through the loop
    // without effect. The saved index is put back straight after the evaluation, so the user's
    // current graph stays the same.
    if (!graph || !m_Orderbook.IsVisible())
        return;
    // The book evaluation works on the current graph: let it be this one
    // for the while.
    for (int i = 0; i < int(m_graphs.size()); ++i)
        if (m_graphs[size_t(i)].get() == graph) {
            const int current = m_nCurrentGraph;
            m_nCurrentGraph = i;
            EvaluateOrderbook();
            m_nCurrentGraph = current;
            return;
        }
}

void CChartPage::SetOrderbookGraph()
{
    if (CGraph* graph = GetCurrentGraph())
        ComputeOrderbookMid(graph);
}

// Makes the order book follow the current graph. It notes the graph as the tracked one, evaluates
// the book for it, places the spread where the mid price lies in the graph's range, and then
// tracks the mid again. The press on a legend entry and on a graph's price scale both come through
// here.
void CChartPage::FocusCurrentGraph()
{
    CGraph* graph = GetCurrentGraph();
    if (!graph)
        return;
    m_Legend2.Active = false;
    m_Orderbook.m_pTrackedGraph = graph;
    double lo = 0, hi = 0;
    GetGraphRange(graph, lo, hi);
    // Kept as values: the book's evaluation below runs between, and the
    // optimiser cannot tell it leaves the range call's outputs alone.
    const double low = lo, range = hi - lo;
    // Written as a negation so that a NaN range is turned away together with an empty or inverted
    // one; the division below needs a positive range. The tracked graph has already been changed
    // by then.
    if (!(range > 0))
        return;
    // The evaluation has to come before the mid price and its validity flag are read, or they
    // would still be those of the graph followed before.
    SetOrderbookGraph();
    COrderbook& book = m_Orderbook;
    if (book.IsVisible() && book.m_bMidValid) {
        graph->m_bRecentre = 1;
        // The position is a percentage of the range counted from its low end: a range of 100 to
        // 120 with the mid at 105 gives 5 / 20 * 100 = 25.
        book.m_dSpreadPosition = (book.m_dMidPrice - low) / range * 100.0;
    }
    // The dead zone radius is zero for this one tracking call and then restored, so the user's
    // setting survives a change of graph.
    const int32_t dead = book.m_nDeadZoneRadius;
    book.m_nDeadZoneRadius = 0;
    TrackOrderbookMid(true);
    book.m_nDeadZoneRadius = dead;
    UpdateMidPriceOffset();
}

// --- Drags of bars and margins ---------------------------------------------------------------------------

void CChartPage::SetBarScrollAnchor(const QPoint& point)
{
    // The drag methods work from the values at the press plus the whole distance since then, not
    // from step to step. Rounding and clamping therefore do not add up, and a pointer that returns
    // to its start brings back the starting view. This has to run before the first drag step.
    if (m_pChart) {
        m_pChart->m_pointer.Anchor = point;
        m_pChart->m_pointer.Last = point;
    }
    m_nTailSizeAtPress = m_nTailSize;
    m_nHeadSizeAtPress = m_nHeadSize;
    const int64_t bars = int64_t(m_bars.size());
    // INT_MAX as the tail size stands for every bar up to the head, so it is turned into a count
    // here: 500 bars with a head of 20 give 480. The head is the number of bars past the right
    // edge of the plot.
    const double shown = m_nTailSize == INT_MAX ? double(bars - m_nHeadSize) : double(m_nTailSize);
    m_dShownAtPress = shown;
    m_dShownByDrag = shown;
}

// The counterpart of SetBarScrollAnchor for the order book's rows: the vertical scroll bar's drag
// adds its distance to the first row noted here.
void CChartPage::SetRowScrollAnchor(const QPoint& point)
{
    if (m_pChart) {
        m_pChart->m_pointer.Anchor = point;
        m_pChart->m_pointer.Last = point;
    }
    m_nFirstRowAtPress = m_Orderbook.m_nFirstRow;
}

// Moves the start of the shown bars by dx pixels of the navigator, whose width stands for all N
// bars. With 1000 bars on 200 pixels a pixel is 5 bars, so a tail of 300 at the press and dx = 10
// give 250. The count stays between 0 and the bars before the head. Needs m_nTailSizeAtPress from
// the press.
void CChartPage::DragTailStart(int dx)
{
    const int64_t N = int64_t(m_bars.size());
    // The width the navigator is drawn with, which its strip may have cut.
    const int w = m_Navigator.LayoutRect.IsEmpty() ? m_Navigator.Size.width() : m_Navigator.LayoutRect.Width();
    if (N == 0 || m_rcPlot.Width() == 0 || w == 0)
        return;
    const double q = double(N) / w;
    // The "all bars" value INT_MAX becomes a real count before the subtraction. From then on the
    // page has a fixed tail size, even when dx is 0.
    const int64_t from = m_nTailSizeAtPress == INT_MAX ? N - m_nHeadSize : m_nTailSizeAtPress;
    const int64_t t = from - Rounded(dx * q);
    m_nTailSize = int32_t(std::clamp<int64_t>(t, 0, std::max<int64_t>(N - m_nHeadSize, 0)));
}

// Moves the end of the shown bars: to the right means fewer bars in the head. With 1000 bars on
// 200 pixels and a head of 100 at the press, dx = 10 gives 50 and dx = 30 stops at 0. The tail
// size is untouched, so a fixed number of shown bars moves along as a whole, while INT_MAX shows
// more or fewer.
void CChartPage::DragTailEnd(int dx)
{
    const int64_t N = int64_t(m_bars.size());
    // The width the navigator is drawn with, which its strip may have cut.
    const int w = m_Navigator.LayoutRect.IsEmpty() ? m_Navigator.Size.width() : m_Navigator.LayoutRect.Width();
    if (N == 0 || m_rcPlot.Width() == 0 || w == 0)
        return;
    const double q = double(N) / w;
    m_nHeadSize = int32_t(std::clamp<int64_t>(m_nHeadSizeAtPress - Rounded(dx * q), 0, N));
}

// Zooms so that the bar pressed on stays under the pointer. a is the distance from the press to
// the plot's right edge and b the distance dragged, so a - b is what now separates the pointer
// from that edge. With a = 400, 100 bars shown and b = 200, the result is 400 * 100 / 200 = 200
// bars.
void CChartPage::ZoomBarsByDrag(int a, int b)
{
    const int64_t N = int64_t(m_bars.size());
    // a == b is the pointer exactly on the right edge, where the division has no result; the last
    // zoom then stays. Past the edge the quotient turns negative and is clamped to 0.
    if (N == 0 || a == b)
        return;
    const double shown = double(a) * m_dShownAtPress / double(a - b);
    m_dShownByDrag = std::clamp(shown, 0.0, std::max(double(N - m_nHeadSize), 0.0));
    // The fraction is kept in m_dShownByDrag, and the tail size takes the whole bars below it.
    m_nTailSize = int32_t(std::floor(m_dShownByDrag));
}

// Scrolls with the plot's own scale, not the navigator's: 400 bars shown on 800 pixels are half a
// bar per pixel, so dx = 40 adds 20 bars to the head. Dragging right thus brings in earlier bars,
// and the head stays between 0 and the number of bars.
void CChartPage::ScrollBarsByDrag(int dx)
{
    const int64_t N = int64_t(m_bars.size());
    if (N == 0 || m_rcPlot.Width() == 0)
        return;
    const double shown = m_nTailSize == INT_MAX ? double(N - m_nHeadSize) : double(m_nTailSize);
    const double q = shown / m_rcPlot.Width();
    if (q == 0)
        return;
    m_nHeadSize = int32_t(std::clamp<int64_t>(m_nHeadSizeAtPress + Rounded(dx * q), 0, N));
}

// Turns the dragged line into a percentage counted up from the navigator's bottom row. With a top
// of 10 and a height of 101 the bottom row is 110; a line saved at 110 and dy = -25 give 25. The h
// - 1 makes the first and last rows exactly 100 and 0, and is why a height of 1 has to be refused.
void CChartPage::DragYMin(int dy)
{
    const int h = m_Navigator.Rect.IsEmpty() ? m_Navigator.Size.height() : m_Navigator.Rect.Height();
    if (h <= 1)
        return;
    // The navigator's top as the layout placed it (its strip decides).
    const int y0 = m_Navigator.Rect.top;
    SetYMin(double(y0 + h - m_Navigator.m_nSavedYMinLine - dy - 1) / (h - 1) * 100.0);
}

// The upper limit, measured down from the top: with a top of 10, a height of 101 and the line
// saved at 10, dy = 20 gives 80. The line saved at the press must be set before the first step.
void CChartPage::DragYMax(int dy)
{
    const int h = m_Navigator.Rect.IsEmpty() ? m_Navigator.Size.height() : m_Navigator.Rect.Height();
    if (h <= 1)
        return;
    const int y0 = m_Navigator.Rect.top;
    SetYMax(100.0 - double(m_Navigator.m_nSavedYMaxLine + dy - y0) / (h - 1) * 100.0);
}

// Leaves at most one of these five tools active. The toolbar is not among them, so passing a tool
// that is not in the list switches all five off.
void CChartPage::ActivateTool(CChartTool* tool)
{
    for (CChartTool* t : std::initializer_list<CChartTool*>{&m_Legend, &m_Legend2, &m_Navigator, &m_Inspector,
                                                            &m_Orderbook})
        t->Active = t == tool;
}

// --- The editors -----------------------------------------------------------------------------------------

bool CChartPage::RunGraphEditor(CChart* chart, int slot)
{
    // Without registered editors nothing opens and the result is false, which the callers treat
    // like a cancelled dialog.
    IChartEditors* editors = GetChartEditors();
    if (!editors)
        return false;
    CGraphCollection& editor = editors->GraphEditor();
    // The editor is held by the registry and outlives this call, so its list is emptied before
    // this page's graphs go in.
    editor.FreeItems();
    editor.SetOwner(chart, slot, 0);
    GetCurrentGraph();
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        CGraph& g = *m_graphs[i];
        // Written for every graph, so a focus mark left from an earlier run is cleared on those
        // that are no longer current.
        g.m_bFocused = int(i) == m_nCurrentGraph ? 1 : 0;
        editor.AddItem(g);
    }
    return editor.DoModal(chart) == 1;
}

// As RunGraphEditor, for one graph's indicators, with the editor's own current index reset to -1
// before the list is filled. True is returned for a dialog result of 1 and for nothing else.
bool CChartPage::RunIndicatorEditor(CGraph* graph, CChart* chart, int slot)
{
    IChartEditors* editors = GetChartEditors();
    if (!graph || !editors)
        return false;
    CIndicatorCollection& editor = editors->IndicatorEditor();
    editor.FreeItems();
    editor.SetCurrentIndex(-1);
    editor.SetOwner(chart, graph, slot);
    for (const auto& indicator : graph->m_indicators)
        editor.AddItem(*indicator);
    return editor.DoModal(chart) == 1;
}

// A null graph opens no editor. A null chart is passed on to the editor, and just the repaint is
// left out.
void CChartPage::EditGraphs(CGraph* graph, CChart* chart)
{
    if (graph && RunGraphEditor(chart, graph->m_nSlot) && chart)
        chart->RepaintPage(this);
}

void CChartPage::EditIndicators(CGraph* graph, CChart* chart)
{
    if (graph && RunIndicatorEditor(graph, chart, graph->m_nSlot) && chart)
        chart->RepaintPage(this);
}

// Runs the page editor on all pages, then lets the order book of one page catch up with what may
// have changed. Unlike the graph and indicator editors, this one is created for the call and
// destroyed on return.
void CChart::EditPages(CChartPage* page)
{
    IChartEditors* editors = GetChartEditors();
    if (!editors)
        return;
    std::unique_ptr<CPageCollection> editor = editors->CreatePageEditor(*this);
    if (!editor)
        return;
    editor->FreeItems();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CChartPage& p = *m_pages[i];
        p.m_bSelected = int(i) == m_nCurrentPage ? 1 : 0;
        editor->AddItem(p);
    }
    // On any other result the method ends without a redraw, though the selection marks written
    // above stay on the pages.
    if (editor->DoModal(this) != 1)
        return;
    // The editor may have removed the page.
    CChartPage* follow = GetCurrentPage();
    // The page passed in may have been destroyed by the editor, so its pointer is just compared
    // here and is used once it has been found in the list. Otherwise the chart's current page is
    // followed, which may be null when no page is left.
    for (const auto& p : m_pages)
        if (p.get() == page)
            follow = page;
    if (follow) {
        follow->TrackOrderbookMid(true);
        follow->UpdateMidPriceOffset();
    }
    InvalidateAll();
}

// --- Press -----------------------------------------------------------------------------------------------

void CChart::PagePress(Qt::KeyboardModifiers flags, const QPoint& point, int button, CChartPage* P)
{
    // A press is resolved in three steps: find the element under the pointer, change the page's
    // state for it, and note what a drag will need. The hit record stored in m_pointer.Press is
    // the link to PageDragStep, which picks its action by the record's kind. Any button other than
    // 0 goes the "not left" way.
    const bool left = button == 0;
    const bool ctrl = flags & Qt::ControlModifier;
    const bool shift = flags & Qt::ShiftModifier;
    // The page becomes current first, so the hit test and the cases below work on the selected
    // page.
    if (P != GetCurrentPage()) {
        SelectPage(P);
        InvalidateAll();
    }
    const HitRecord r = P->HitTest(point.x(), point.y());
    m_pointer.Press = r;
    PointerState& ps = m_pointer;
    // Begins a drag. Anchor is not set here: the cases whose drag measures the distance from the
    // press set it themselves. A cursor of -1 keeps the present one.
    auto start = [&](int cursor) {
        ps.Pressed = 1;
        ps.Last = point;
        if (cursor >= 0)
            SetCurrentCursor(ChartCursor(cursor));
    };
    // The tool's position from its laid-out place, relative to the plot.
    auto normalise = [&](CChartTool& tool, bool x, bool y) {
        if (x)
            tool.Position.setX(tool.LayoutRect.left - P->m_rcPlot.left);
        if (y)
            tool.Position.setY(tool.LayoutRect.top - P->m_rcPlot.top);
    };
    // Unlike ActivateTool, this leaves the indicator legend's active state as it is; the same goes
    // for bookActive.
    auto activateNavigator = [&]() {
        P->m_Legend.Active = false;
        P->m_Inspector.Active = false;
        P->m_Orderbook.Active = false;
        P->m_Navigator.Active = true;
    };
    auto bookActive = [&]() {
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        P->m_Inspector.Active = false;
        P->m_Orderbook.Active = true;
    };
    // A box or label click: shown or hidden, with Ctrl selected or not.
    auto toggle = [P, ctrl](CGraph* item) {
        if (!ctrl) {
            item->SetVisible(item->IsVisible() ? 0 : 1);
        } else {
            item->m_bSelected ^= 1;
            P->UpdateGraphStyles();
        }
    };
    CGraph* current = P->GetCurrentGraph();
    const int count = int(P->m_graphs.size());
    const int64_t i = r.Index;

    switch (r.Kind) {
    case kHitLegendItem:
        if (shift) {
            // Shift selects the run from the current graph to the one pressed and deselects the
            // rest. It has to happen before the pressed entry becomes current further down, or the
            // run would shrink to one graph.
            for (int j = 0; j < count; ++j)
                P->m_graphs[size_t(j)]->m_bSelected = Between(j, P->m_nCurrentGraph, i) ? 1 : 0;
            if (left)
                start(-1);
        } else if (count > 0) {
            // An index outside the list falls back to the first graph.
            P->m_nCurrentGraph = i >= 0 && i < count ? int32_t(i) : 0;
            if (ctrl) {
                // With Ctrl the drag copies instead of moving: the source is noted here, and the
                // anchor serves PageDragStep in choosing the side of an entry on which the copy is
                // to go.
                P->m_nCopySource = int32_t(i);
                ps.Anchor = ps.Last = point;
            }
            if (left)
                start(-1);
        }
        P->ActivateTool(&P->m_Legend);
        // An entry of a graph also moves the order book to that graph. FocusCurrentGraph works on
        // m_nCurrentGraph, so the index is set first.
        if (r.Graph && !r.Indicator) {
            P->m_nCurrentGraph = int32_t(i);
            P->FocusCurrentGraph();
        }
        P->UpdateGraphStyles();
        RepaintPage(P);
        break;
    case kHitLegendItemBox:
        if (r.Graph) {
            if (left) {
                toggle(r.Graph);
            } else {
                // The other buttons leave visibility alone and make the graph current.
                P->m_nCurrentGraph = int32_t(i);
                P->ActivateTool(&P->m_Legend);
                P->SetOrderbookGraph();
                P->UpdateGraphStyles();
            }
        }
        RepaintPage(P);
        break;
    case kHitLegendBorder:
    case kHitLegend2Border:
        if (left) {
            // The layout may have put the tool somewhere else than its stored position says.
            // Taking the drawn place as the position lets the drag begin there, without a jump.
            normalise(r.Kind == kHitLegendBorder ? static_cast<CChartTool&>(P->m_Legend) : P->m_Legend2, true, true);
            start(int(ChartCursor::Move));
        }
        P->ActivateTool(r.Kind == kHitLegendBorder ? static_cast<CChartTool*>(&P->m_Legend) : &P->m_Legend2);
        RepaintPage(P);
        break;
    case kHitLegend:
    case kHitLegend2:
        P->ActivateTool(r.Kind == kHitLegend ? static_cast<CChartTool*>(&P->m_Legend) : &P->m_Legend2);
        RepaintPage(P);
        break;
    case kHitDepthBox:
        if (left && r.Graph) {
            Edges box = r.Rect;
            // One pixel less on every side keeps the edit field inside the box's border.
            box.Deflate(1, 1);
            BeginInPlaceEdit(P, box, r, QString::number(r.Graph->m_nHistoryDepth));
            InvalidateAll();
        }
        break;
    case kHitLegend2Item:
    case kHitLegend2ItemBox: {
        // The record's index counts in the current graph's indicators. With no such indicator the
        // press just repaints.
        CGraphIndicator* indicator = current ? current->GetIndicator(int(i)) : nullptr;
        if (!indicator) {
            RepaintPage(P);
            break;
        }
        // Read before the selection changes, because the other buttons treat an already selected
        // entry differently.
        const bool wasSelected = indicator->m_bSelected != 0;
        if (r.Kind == kHitLegend2Item) {
            if (shift) {
                current->GetCurrentIndicator();
                for (int k = 0; k < int(current->m_indicators.size()); ++k)
                    current->m_indicators[size_t(k)]->m_bSelected =
                        Between(k, current->m_nCurrentIndicator, i) ? 1 : 0;
            } else {
                current->m_nCurrentIndicator = int32_t(i);
                if (!ctrl) {
                    // A left press selects this entry alone. Another button on an entry that is
                    // already selected keeps the whole selection, so several indicators stay
                    // chosen; on an unselected one it starts a new selection.
                    if (left || !wasSelected)
                        current->ClearIndicatorSelection();
                    indicator->m_bSelected = 1;
                } else {
                    indicator->m_bSelected ^= 1;
                }
            }
            if (left)
                start(-1);
            P->ActivateTool(&P->m_Legend2);
            P->UpdateGraphStyles();
        } else if (left) {
            toggle(indicator);
            // Recalculated when the click has just made it visible; hiding it or changing its
            // selection needs no new values.
            if (!ctrl && indicator->IsVisible())
                indicator->Recalculate();
        } else {
            current->m_nCurrentIndicator = int32_t(i);
            if (!wasSelected)
                current->ClearIndicatorSelection();
            indicator->m_bSelected = 1;
            P->ActivateTool(&P->m_Legend2);
            P->UpdateGraphStyles();
        }
        RepaintPage(P);
        break;
    }
    case kHitLabel1:
    case kHitLabel2:
        if (left) {
            CGraph* item = r.Kind == kHitLabel1 ? r.Graph : static_cast<CGraph*>(r.Indicator);
            if (item) {
                toggle(item);
                RepaintPage(P);
            }
        }
        break;
    case kHitNavigatorBorder:
    case kHitGripLeft:
    case kHitGripRight:
    case kHitGripTop:
    case kHitGripBottom:
    case kHitGripTopLeft:
    case kHitGripTopRight:
    case kHitGripBottomLeft:
    case kHitGripBottomRight:
        if (left) {
            // x and y tell whether the grip moves the navigator's left or top edge, which is when
            // that coordinate has to be taken over from the layout. A grip on the right or bottom
            // changes the size and leaves the position.
            struct Grip {
                bool x, y;
                ChartCursor cursor;
            };
            static const Grip grips[] = {
                {true, true, ChartCursor::Move},                {true, false, ChartCursor::SizeLeftRight},
                {false, false, ChartCursor::SizeLeftRight},     {false, true, ChartCursor::SizeUpDown},
                {false, false, ChartCursor::SizeUpDown},        {true, true, ChartCursor::SizeDiagonalDown},
                {false, true, ChartCursor::SizeDiagonalUp},     {true, false, ChartCursor::SizeDiagonalUp},
                {false, false, ChartCursor::SizeDiagonalDown},
            };
            // The table relies on the order of the hit kinds: entry 0 is the border, and the eight
            // grips follow from kHitGripLeft on. The top right grip is entry 6, where the top
            // moves and the left side stays. A change to the order of those kinds needs the same
            // change here.
            const Grip& g = grips[r.Kind == kHitNavigatorBorder ? 0 : r.Kind - kHitGripLeft + 1];
            normalise(P->m_Navigator, g.x, g.y);
            start(int(g.cursor));
        }
        activateNavigator();
        if (CElement* border = P->m_Navigator.FindPart(kPartNavigatorBorder))
            border->Selected = true;
        RepaintPage(P);
        break;
    case kHitNavigator:
        if (left) {
            normalise(P->m_Navigator, true, true);
            start(-1);
        }
        activateNavigator();
        if (CElement* border = P->m_Navigator.FindPart(kPartNavigatorBorder))
            border->Selected = false;
        SetCurrentCursor(ChartCursor::Arrow);
        RepaintPage(P);
        break;
    case kHitTailStart:
    case kHitTailEnd:
    case kHitYMin:
    case kHitYMax:
        if (left) {
            CNavigator& nav = P->m_Navigator;
            // Each handle saves its own value at the press; the drag methods compute from it.
            switch (r.Kind) {
            case kHitTailStart: P->m_nTailSizeAtPress = P->m_nTailSize; break;
            case kHitTailEnd: P->m_nHeadSizeAtPress = P->m_nHeadSize; break;
            case kHitYMin: nav.m_nSavedYMinLine = nav.m_nYMinLine; break;
            default: nav.m_nSavedYMaxLine = nav.m_nYMaxLine; break;
            }
            ps.Anchor = ps.Last = point;
            // A drag of 0 brings the value into range at once. For the start handle it also
            // replaces INT_MAX by a count: 1000 bars with a head of 100 become a tail of 900.
            if (r.Kind == kHitTailStart)
                P->DragTailStart(0);
            else if (r.Kind == kHitTailEnd)
                P->DragTailEnd(0);
            const bool horizontal = r.Kind == kHitTailStart || r.Kind == kHitTailEnd;
            start(int(horizontal ? ChartCursor::SizeLeftRight : ChartCursor::SizeUpDown));
        }
        activateNavigator();
        // The hit kinds of the four handles serve as their part numbers too. Ctrl flips the
        // handle's selection, a plain press sets it.
        if (CElement* handle = P->m_Navigator.FindPart(r.Kind))
            handle->Selected = ctrl ? !handle->Selected : true;
        RepaintPage(P);
        break;
    case kHitToolbarBorder:
        if (left) {
            normalise(P->m_Toolbar, true, true);
            start(int(ChartCursor::Move));
        }
        P->m_Toolbar.HotPart = -1;
        if (CElement* border = P->m_Toolbar.FindPart(kPartToolbarBorder))
            border->Selected = true;
        RepaintPage(P);
        break;
    case kHitToolbar:
        if (left) {
            // HotPart and NthButton take the button's place on the toolbar, whereas the command
            // comes from the button's own Index, so the two numbers need not agree.
            P->m_Toolbar.HotPart = i;
            if (const CElement* button = P->m_Toolbar.NthButton(i)) {
                auto toggle = [](uint8_t& flag) { flag = flag ? 0 : 1; };
                switch (button->Index) {
                // The button switches between type 0 and type 1; a page set to a higher type goes
                // back to 0.
                case 1: P->m_nCursorType = P->m_nCursorType >= 1 ? 0 : P->m_nCursorType + 1; break;
                case 2: toggle(P->m_bXRuler); break;
                case 3: toggle(P->m_bYRuler); break;
                case 4: toggle(P->m_bSnapToBars); break;
                case 5: toggle(P->m_bSnapToStep); break;
                case 6: toggle(P->m_bXAxisVisible); break;
                case 7: toggle(P->m_bYAxisVisible); break;
                case 8: toggle(P->m_bGridLines); break;
                case 9: toggle(P->m_bMinorGridLines); break;
                case 10:
                    // This flag is the one here that is followed by tracking the mid price again,
                    // as its page limits affect where the book sits.
                    toggle(P->m_bUseOnPageMinMax);
                    P->TrackOrderbookMid(true);
                    P->UpdateMidPriceOffset();
                    break;
                case 11: toggle(P->m_bShowOrders); break;
                case 12: toggle(P->m_bShowOrderLabels); break;
                case 13: toggle(P->m_bUseOrderMinMax); break;
                case 14: toggle(P->m_bShowTrades); break;
                case 15: toggle(P->m_bShowTradeLabels); break;
                case 16: toggle(P->m_bUseTradeMinMax); break;
                default: break;
                }
            }
            // Runs after the flags have changed, so the buttons show the new state when the page
            // is repainted.
            P->SyncToolbarButtons();
            RepaintPage(P);
        }
        break;
    case kHitInspectorBorder:
        if (left) {
            normalise(P->m_Inspector, true, true);
            start(int(ChartCursor::Move));
        }
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        P->m_Orderbook.Active = false;
        P->m_Inspector.Active = true;
        P->m_Inspector.HotPart = -1;
        if (CElement* border = P->m_Inspector.FindPart(kPartInspectorBorder))
            border->Selected = true;
        RepaintPage(P);
        break;
    case kHitInspector: {
        CInspector& ins = P->m_Inspector;
        if (left) {
            ins.HotPart = i;
            bool repaint = true;
            auto setPeriod = [P](int index) {
                // Choosing the period already in use must not throw away the loaded data, so it
                // ends here. Otherwise index and interval are both set before ResetData, which
                // then finds them in agreement.
                if (index == P->m_nPeriodIndex)
                    return;
                P->m_nPeriodIndex = index;
                P->m_nInterval = PeriodIndexToSeconds(index);
                P->ResetData();
            };
            switch (i) {
            case 1:
                if (P->m_nPeriodIndex > 0)
                    setPeriod(P->m_nPeriodIndex - 1);
                break;
            case 2:
                if (P->m_nPeriodIndex < kPeriodCount - 1)
                    setPeriod(P->m_nPeriodIndex + 1);
                break;
            case 4:
            case 5:
                if (!ins.m_bPeriodListScrolls) {
                    repaint = false;
                    break;
                }
                // The list has 11 rows, matching the parts 7 to 17 below. With 5 rows shown the
                // first row can reach 11 - 5 = 6, so the last page of the list stays full.
                ins.m_nFirstPeriodRow = i == 4 ? std::max(ins.m_nFirstPeriodRow - 1, 0)
                                               : std::min(ins.m_nFirstPeriodRow + 1, 11 - ins.m_nPeriodRowsShown);
                break;
            case 6:
                if (CElement* edit = ins.PeriodEditPart())
                    edit->Open = !edit->Open;
                break;
            default:
                // Part 3 just closes the list; a row closes it and picks its period, the index
                // being the part less 7: part 9 is period 2.
                if (i == 3 || (i >= 7 && i <= 17)) {
                    if (CElement* edit = ins.PeriodEditPart())
                        edit->Open = false;
                    if (i >= 7)
                        setPeriod(int(i - 7));
                    ins.HotPart = -1;
                }
                break;
            }
            if (repaint)
                RepaintPage(P);
        }
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        ins.Active = true;
        break;
    }
    case kHitPriceScale:
        if (!left)
            break;
        ps.Pressed = 1;
        ps.Anchor = ps.Last = point;
        // The limits at the press are the base of the range drag in PageDragStep. They are read
        // again below once another graph has become current.
        ps.YMinAtPress = P->GetYMin();
        ps.YMaxAtPress = P->GetYMax();
        if (r.Graph) {
            P->m_nCurrentGraph = int32_t(i);
            if (r.Indicator) {
                r.Graph->m_nCurrentIndicator = int32_t(r.SubIndex);
                P->m_Legend2.Active = true;
            } else if (P->GetGraph(int(i))) {
                ps.YMinAtPress = P->GetYMin();
                ps.YMaxAtPress = P->GetYMax();
                P->FocusCurrentGraph();
                RepaintPage(P);
            }
        }
        // The spread's position in pixels, from which the drag continues: 25 percent of a plot 400
        // high is 100. It must follow FocusCurrentGraph, which can change the percentage.
        ps.DragOffset.setY(int(P->m_rcPlot.Height() * P->m_Orderbook.m_dSpreadPosition / 100.0));
        bookActive();
        RepaintPage(P);
        break;
    case kHitTimeAxis:
        if (!left)
            break;
        ps.Pressed = 1;
        P->SetBarScrollAnchor(point);
        bookActive();
        RepaintPage(P);
        break;
    case kHitScrollBorder:
    case kHitScrollTrack:
        if (!left)
            break;
        ps.Pressed = 1;
        if (r.ToolId == kToolHScroll) {
            P->SetBarScrollAnchor(point);
            const int W = P->m_rcPlot.Width();
            const int64_t N = int64_t(P->m_bars.size());
            if (W > 0 && N > 0) {
                // The distance in pixels from the plot's right edge to the middle of the thumb.
                // With 1000 bars on 500 pixels, 200 shown and a head of 100, it is (100 + 100) /
                // 1000 * 500 = 100.
                const int c = int((P->m_dShownAtPress * 0.5 + P->m_nHeadSize) / N * W);
                // Centres the thumb on the pointer. In the same example a press 50 pixels left of
                // the right edge lies 50 pixels right of the middle, which is 100 bars, so the
                // head goes from 100 to 0.
                const int64_t h = std::max<int64_t>(
                    P->m_nHeadSizeAtPress - int64_t(double(c + point.x() - P->m_rcPlot.right) / W * N), 0);
                if (h != P->m_nHeadSize) {
                    P->m_nHeadSize = int32_t(h);
                    // The press becomes a press on the thumb: new anchor values from the moved
                    // position, and the kind changed in the stored record, so that dragging on
                    // without releasing moves the thumb.
                    P->SetBarScrollAnchor(point);
                    ps.Press.Kind = kHitScrollThumb;
                    P->m_HScroll.HotPart = 3;
                    if (P->m_HScroll.LastHotPart != 3) {
                        P->m_HScroll.LastHotPart = 3;
                        RepaintPage(P);
                    }
                }
            }
        } else if (r.ToolId == kToolVScroll) {
            P->SetRowScrollAnchor(point);
            COrderbook& book = P->m_Orderbook;
            const int R = book.m_nTotalRows;
            const int L = P->m_VScroll.LayoutRect.Height();
            if (P->m_rcPlot.Height() > 0 && R > 0 && L > 0) {
                // The same for rows, measured from the top: 200 rows on 400 pixels, 40 shown from
                // row 60 on, put the middle at (20 + 60) / 200 * 400 = 160. A press at 200 is 40
                // pixels below it, or 20 rows, and gives row 80.
                const int c = int((book.m_nRowsShown * 0.5 + P->m_nFirstRowAtPress) / R * L);
                int f = P->m_nFirstRowAtPress + int(double(point.y() - c - P->m_rcPlot.top) / L * R);
                // The lower bound is applied last, so a book with fewer rows than fit starts at
                // row 0 and not at a negative one.
                f = std::max(std::min(f, R - book.m_nRowsShown), 0);
                if (f != book.m_nFirstRow) {
                    book.m_nFirstRow = f;
                    P->SetRowScrollAnchor(point);
                    InvalidateAll();
                    ps.Press.Kind = kHitScrollThumb;
                    P->m_VScroll.HotPart = 3;
                    if (P->m_VScroll.LastHotPart != 3) {
                        P->m_VScroll.LastHotPart = 3;
                        RepaintPage(P);
                    }
                }
            }
        }
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        P->m_Inspector.Active = false;
        P->m_Orderbook.Active = false;
        RepaintPage(P);
        break;
    case kHitScrollThumb:
    case kHitScrollThumbBeginning:
    case kHitScrollThumbEnd:
        if (!left)
            break;
        ps.Pressed = 1;
        if (r.ToolId == kToolHScroll)
            P->SetBarScrollAnchor(point);
        else if (r.ToolId == kToolVScroll)
            P->SetRowScrollAnchor(point);
        P->m_Orderbook.Active = false;
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        P->m_Inspector.Active = false;
        RepaintPage(P);
        break;
    case kHitOrderMark:
        if (left) {
            // For order marks and their labels the record's index is the order number, not a place
            // in the list.
            if (r.Graph)
                r.Graph->ToggleOrderMark(i);
            SetCurrentCursor(ChartCursor::Hand);
            RepaintPage(P);
        }
        break;
    case kHitOrderLabelEdge:
    case kHitOrderLabel:
        if (COrder* mark = FirstOrderMark(r.Graph, i)) {
            if (left)
                ps.Pressed = 1;
            ps.Anchor = point;
            // From here on the label keeps a place of its own relative to the mark. The offset is
            // taken from where the label is drawn, for instance 30 when its left side is at 130
            // and the mark at 100, so it does not jump when the drag starts.
            mark->m_bDefaultLabel = 0;
            mark->m_ptLabelOffset = QPoint(mark->m_rcLabel.left - mark->m_ptMark.x(),
                                           mark->m_rcLabel.top - mark->m_ptMark.y());
            ps.DragOffset = mark->m_ptLabelOffset;
            // All marks of the order are opened, while the offset belongs to the first one, which
            // PageDragStep finds again in the same way.
            for (COrder& m : r.Graph->m_orders)
                if (m.m_nOrderNo == i)
                    m.m_bOpen = 1;
            r.Graph->m_nLastTouchedMark = i;
            SetCurrentCursor(ChartCursor::Move);
        }
        RepaintPage(P);
        break;
    default:
        SetCurrentCursor(ChartCursor::Arrow);
        RepaintPage(P);
        break;
    }
    // A left press on a page always starts a drag.
    if (left)
        ps.Pressed = 1;
}

// --- Drag ------------------------------------------------------------------------------------------------

void CChart::PageDragStep(Qt::KeyboardModifiers flags, const QPoint& point)
{
    // Carries on what PagePress began. The element is the one stored at the press, not the one now
    // under the pointer, so a drag keeps its target when the pointer leaves it. Kinds without a
    // case do nothing.
    PointerState& ps = m_pointer;
    CChartPage* P = ps.Press.Page;
    if (!P)
        return;
    const bool ctrl = flags & Qt::ControlModifier;
    const int64_t N = int64_t(P->m_bars.size());
    const int W = P->m_rcPlot.Width();
    // Measured from the anchor, not from the previous step, to match the values saved at the
    // press.
    const int dx = point.x() - ps.Anchor.x();
    const int dy = point.y() - ps.Anchor.y();
    auto changed = [this](bool differs) {
        if (differs)
            InvalidateAll();
    };
    switch (ps.Press.Kind) {
    case kHitLegendItem: {
        const HitRecord r = P->HitTest(point.x(), point.y());
        if (r.Kind == kHitLegendItem) {
            const int e = int(r.Index);
            ps.HoverLegendEntry = e;
            if (ctrl) {
                // The place before which the copy is to go. Pressed on entry 1 and dragged down to
                // entry 3 it is 4, after that entry; dragged up to entry 0 it is 0, before it.
                // Here the place is just noted, and no graph is copied.
                P->m_nDropIndex = point.y() >= ps.Anchor.y() || ps.Press.Index < e ? e + 1 : e;
                P->m_bCopyPending = 1;
                RepaintPage(P);
            } else if (e != -1 && e != P->m_nCurrentGraph) {
                // Without Ctrl the order changes during the drag. The current index follows the
                // moved graph, so the next step starts from its new place.
                P->MoveGraph(P->m_nCurrentGraph, e - P->m_nCurrentGraph);
                P->m_nCurrentGraph = e;
                P->SetOrderbookGraph();
                RepaintPage(P);
            }
        } else {
            ps.HoverLegendEntry = -1;
            RepaintPage(P);
        }
        break;
    }
    case kHitLegendBorder:
        MoveToolByDrag(&P->m_Legend, point, 1, 1, 0, 0);
        RepaintPage(P);
        break;
    case kHitLegend2Border:
        // While the first legend is magneted, it is the one that moves, even though the second
        // one's border was pressed.
        MoveToolByDrag(P->m_Legend.Magneted ? static_cast<CChartTool*>(&P->m_Legend) : &P->m_Legend2, point, 1, 1,
                       0, 0);
        RepaintPage(P);
        break;
    case kHitNavigatorBorder:
    case kHitNavigator:
        // Along its strip: it stops at the strip's ends and follows the
        // pointer again as soon as the pointer turns back.
        MoveToolByDrag(&P->m_Navigator, point, 1, 1, 0, 0);
        KeepNavigatorInStrip(*P);
        RepaintPage(P);
        break;
    case kHitGripLeft:
    case kHitGripRight:
    case kHitGripTop:
    case kHitGripBottom:
    case kHitGripTopLeft:
    case kHitGripTopRight:
    case kHitGripBottomLeft:
    case kHitGripBottomRight: {
        // One row per grip in the order of the hit kinds, holding the factors for x, y, width and
        // height. The left grip has x = 1 and width = -1: 10 pixels to the left move the side by
        // -10 and widen the navigator by 10, so its right side stays put.
        static const int factors[8][4] = {{1, 0, -1, 0}, {0, 0, 1, 0},   {0, 1, 0, -1}, {0, 0, 0, 1},
                                          {1, 1, -1, -1}, {0, 1, 1, -1}, {1, 0, -1, 1}, {0, 0, 1, 1}};
        const int* f = factors[ps.Press.Kind - kHitGripLeft];
        MoveToolByDrag(&P->m_Navigator, point, f[0], f[1], f[2], f[3]);
        KeepNavigatorInStrip(*P);
        RepaintPage(P);
        break;
    }
    case kHitTailStart: {
        const int32_t before = P->m_nTailSize;
        P->DragTailStart(dx);
        // The drag methods clamp, so many steps at a limit change nothing; comparing with the
        // value before saves those redraws.
        changed(P->m_nTailSize != before);
        break;
    }
    case kHitTailEnd: {
        const int32_t before = P->m_nHeadSize;
        P->DragTailEnd(dx);
        changed(P->m_nHeadSize != before);
        break;
    }
    case kHitYMin:
    case kHitYMax: {
        const bool low = ps.Press.Kind == kHitYMin;
        const double before = low ? P->GetYMin() : P->GetYMax();
        if (low)
            P->DragYMin(dy);
        else
            P->DragYMax(dy);
        if ((low ? P->GetYMin() : P->GetYMax()) != before) {
            // New limits shift the mid price's place in the range, so the book is tracked again
            // before the redraw.
            P->TrackOrderbookMid(true);
            P->UpdateMidPriceOffset();
            InvalidateAll();
        }
        break;
    }
    case kHitToolbarBorder:
        MoveToolByDrag(&P->m_Toolbar, point, 1, 1, 0, 0);
        RepaintPage(P);
        break;
    case kHitInspectorBorder:
        MoveToolByDrag(&P->m_Inspector, point, 1, 1, 0, 0);
        RepaintPage(P);
        break;
    case kHitPriceScale: {
        const int H = P->m_rcPlot.Height();
        if (H < 1)
            break;
        COrderbook& book = P->m_Orderbook;
        // Two ways of dragging the scale. With a visible book and a valid mid price, the spread's
        // position moves and the range follows by tracking; otherwise the range itself is shifted.
        if (book.IsVisible() && book.m_bMidValid) {
            const double before = book.m_dSpreadPosition;
            // Upwards raises the percentage: an offset of 100, an anchor at 200 and the pointer at
            // 160 give 140 pixels, which is 35 percent of a height of 400.
            book.m_dSpreadPosition = double(ps.DragOffset.y() + ps.Anchor.y() - point.y()) * 100.0 / H;
            if (book.m_dSpreadPosition != before) {
                P->TrackOrderbookMid(true);
                P->UpdateMidPriceOffset();
                InvalidateAll();
            }
        } else {
            const double range = std::abs(ps.YMaxAtPress - ps.YMinAtPress);
            // Pixels into price: a range of 20 on 400 pixels and dy = 40 give 2. Both limits at
            // the press rise by it, so the drawing follows the pointer down and the range keeps
            // its size.
            const double d = double(dy) * range / H;
            book.m_dSpreadPosition = double(ps.DragOffset.y() - point.y() + ps.Anchor.y()) * 100.0 / H;
            P->SetYMin(ps.YMinAtPress + d);
            P->SetYMax(ps.YMaxAtPress + d);
            InvalidateAll();
        }
        break;
    }
    case kHitTimeAxis:
        if (W >= 1) {
            if (ctrl) {
                const int32_t before = P->m_nTailSize;
                // The first argument is how far from the right edge the press was, which
                // ZoomBarsByDrag needs to hold that bar under the pointer.
                P->ZoomBarsByDrag(P->m_rcPlot.right - ps.Anchor.x(), dx);
                changed(P->m_nTailSize != before);
            } else {
                const int32_t before = P->m_nHeadSize;
                P->ScrollBarsByDrag(dx);
                changed(P->m_nHeadSize != before);
            }
        }
        break;
    case kHitScrollThumb:
        if (ps.Press.ToolId == kToolHScroll && W >= 1) {
            const int32_t before = P->m_nHeadSize;
            // The scroll bar's width stands for all bars, so a pixel is N / W bars and not a share
            // of the shown ones. With 1000 bars on 500 pixels, 50 pixels to the right take 100
            // bars off the head.
            const int64_t head = P->m_nHeadSizeAtPress - int64_t(double(dx) / W * N);
            P->m_nHeadSize = int32_t(std::max<int64_t>(head, 0));
            changed(P->m_nHeadSize != before);
        } else if (ps.Press.ToolId == kToolVScroll) {
            COrderbook& book = P->m_Orderbook;
            const int L = P->m_VScroll.LayoutRect.Height();
            if (L >= 1) {
                const int before = book.m_nFirstRow;
                int f = int(double(dy) / L * book.m_nTotalRows) + P->m_nFirstRowAtPress;
                book.m_nFirstRow = std::max(std::min(f, book.m_nTotalRows - book.m_nRowsShown), 0);
                changed(book.m_nFirstRow != before);
            }
        }
        break;
    case kHitScrollThumbBeginning:
        if (ps.Press.ToolId == kToolHScroll && W >= 1) {
            const int32_t before = P->m_nTailSize;
            // The thumb's left end changes the number of shown bars while the head stays. INT_MAX
            // is first made a count, since the distance could not be subtracted from it
            // meaningfully.
            const int64_t t0 = P->m_nTailSizeAtPress == INT_MAX ? N - P->m_nHeadSizeAtPress : P->m_nTailSizeAtPress;
            int64_t tail = int64_t(double(t0) - double(dx) * double(N) / W);
            // At least one bar stays shown, and no more than there are before the head. The outer
            // maximum wins when the head leaves no bar at all.
            tail = std::max<int64_t>(std::min<int64_t>(std::max<int64_t>(tail, 1), N - P->m_nHeadSizeAtPress), 1);
            P->m_nTailSize = int32_t(tail);
            changed(P->m_nTailSize != before);
        }
        break;
    case kHitScrollThumbEnd:
        if (ps.Press.ToolId == kToolHScroll && W >= 1) {
            const int32_t tailBefore = P->m_nTailSize, headBefore = P->m_nHeadSize;
            const double d = double(dx) / W * N;
            const int64_t head = std::max<int64_t>(int64_t(P->m_nHeadSizeAtPress - d), 0);
            P->m_nHeadSize = int32_t(head);
            // Head and tail change by opposite amounts, so the left edge stays: a head of 100 and
            // a tail of 200 moved by 100 bars become 0 and 300. With INT_MAX the view begins at
            // the first bar anyway, and changing the head is enough.
            if (P->m_nTailSizeAtPress != INT_MAX) {
                int64_t tail = int64_t(d + P->m_nTailSizeAtPress);
                tail = std::max<int64_t>(std::min<int64_t>(std::max<int64_t>(tail, 1), N - head), 1);
                P->m_nTailSize = int32_t(tail);
            }
            changed(P->m_nTailSize != tailBefore || P->m_nHeadSize != headBefore);
        }
        break;
    case kHitOrderMark: SetCurrentCursor(ChartCursor::Hand); break;
    case kHitOrderLabelEdge:
    case kHitOrderLabel:
        // Looked up by number at each step instead of keeping a pointer from the press, as the
        // list of marks may have changed in between. A mark that is gone ends the step quietly.
        if (COrder* mark = FirstOrderMark(ps.Press.Graph, ps.Press.Index)) {
            mark->m_ptLabelOffset = ps.DragOffset + (point - ps.Anchor);
            InvalidateAll();
            SetCurrentCursor(ChartCursor::Move);
        }
        break;
    default: break;
    }
}

// --- Hover -----------------------------------------------------------------------------------------------

int CChart::PageCursor(const CChartPage& page, int kind, int toolId) const
{
    // Gives the cursor for a hit kind, or -1 to leave the present one, which PageHover checks for.
    // The tool id matters just for the two ends of a scroll thumb, where it decides between the
    // horizontal and vertical cursor. The grips' cursors have to agree with the table in
    // PagePress.
    switch (kind) {
    case kHitRowDivider: return int(ChartCursor::RowDivider);
    case kHitColumnDivider: return int(ChartCursor::ColumnDivider);
    case kHitLegendBorder:
    case kHitLegend2Border:
    case kHitNavigatorBorder:
    case kHitToolbarBorder:
    case kHitInspectorBorder:
    case kHitOrderLabelEdge:
    case kHitOrderLabel: return int(ChartCursor::Move);
    case kHitGripLeft:
    case kHitGripRight:
    case kHitTailStart:
    case kHitTailEnd: return int(ChartCursor::SizeLeftRight);
    case kHitGripTop:
    case kHitGripBottom:
    case kHitYMin:
    case kHitYMax: return int(ChartCursor::SizeUpDown);
    case kHitGripTopLeft:
    case kHitGripBottomRight: return int(ChartCursor::SizeDiagonalDown);
    case kHitGripTopRight:
    case kHitGripBottomLeft: return int(ChartCursor::SizeDiagonalUp);
    case kHitPlot:
        return page.m_nCursorType == 0 ? int(ChartCursor::Arrow)
               : page.m_nCursorType == 1 || page.m_nCursorType == 2 ? int(ChartCursor::Cross)
                                                                     : -1;
    case kHitScrollThumbBeginning:
    case kHitScrollThumbEnd:
        return toolId == kToolHScroll   ? int(ChartCursor::SizeLeftRight)
               : toolId == kToolVScroll ? int(ChartCursor::SizeUpDown)
                                        : int(ChartCursor::Arrow);
    case kHitOrderMark: return int(ChartCursor::Hand);
    default: return int(ChartCursor::Arrow);
    }
}

// Works by clearing all hover state of the page and then setting again what belongs to the element
// under the pointer, so nothing stays hot after the pointer has left it. The fields with Last or
// Prev in their names hold the state at the last repaint and decide whether a new one is needed.
void CChart::PageHover(const HitRecord& chartRecord, const QPoint& point)
{
    CChartPage* P = chartRecord.Page;
    if (!P)
        return;
    // Saved before the reset below; the comparison at the end needs the old point.
    const QPoint hoverBefore = P->m_ptHover;
    P->m_Legend.HotPart = -1;
    P->m_Legend2.HotPart = -1;
    P->m_Toolbar.HotPart = -1;
    P->m_Inspector.HotPart = -1;
    P->m_HScroll.HotPart = -1;
    P->m_VScroll.HotPart = -1;
    P->m_ptHover = QPoint(-1, -1);
    P->m_nHoverGraph = -1;
    P->m_nHoverIndicator = -1;
    P->m_nLabel1Hover = 0;
    P->m_nLabel2Hover = 0;
    P->m_nOrderbookHover = 0;
    // A kind already found at chart level is taken as it is, and the page is searched when there
    // was none.
    const HitRecord r = chartRecord.Kind == kHitNone ? P->HitTest(point.x(), point.y()) : chartRecord;
    P->m_nHoverKind = r.Kind;
    const int role = PageCursor(*P, r.Kind, r.ToolId);
    if (role >= 0)
        SetCurrentCursor(ChartCursor(role));
    auto hotLegend = [&](CLegend& legend, int area) {
        legend.HotPart = r.Index;
        legend.HotArea = area;
        // Going from an entry to its box keeps HotPart the same and so does not repaint here; the
        // change of hit kind is caught by the test at the end.
        if (legend.HotPart != legend.LastHotPart) {
            legend.LastHotPart = legend.HotPart;
            legend.LastHotArea = legend.HotArea;
            RepaintPage(P);
        }
    };
    switch (r.Kind) {
    case kHitLegendItem: hotLegend(P->m_Legend, 0); break;
    case kHitLegendItemBox: hotLegend(P->m_Legend, 1); break;
    case kHitLegend: hotLegend(P->m_Legend, -1); break;
    case kHitDepthBox: hotLegend(P->m_Legend, 2); break;
    case kHitLegend2Item: hotLegend(P->m_Legend2, 0); break;
    case kHitLegend2ItemBox: hotLegend(P->m_Legend2, 1); break;
    case kHitLegend2: hotLegend(P->m_Legend2, -1); break;
    case kHitLabel1:
    case kHitLabel2:
        (r.Kind == kHitLabel1 ? P->m_nLabel1Hover : P->m_nLabel2Hover) = 1;
        P->m_ptHover = point;
        RepaintPage(P);
        break;
    case kHitToolbar:
    case kHitInspector:
    case kHitScrollBorder:
    case kHitScrollThumb:
    case kHitScrollThumbBeginning:
    case kHitScrollThumbEnd: SetHotPart(r); break;
    case kHitOrderbook:
        P->m_nOrderbookHover = 1;
        P->m_nPrevOrderbookHover = 1;
        P->m_ptHover = point;
        RepaintPage(P);
        break;
    case kHitPlot:
    case kHitLeftZone:
    case kHitTimeAxis: P->m_ptHover = point; break;
    case kHitPriceScale:
        // The scale is identified by graph and indicator together, so moving between the scales of
        // one graph's indicators repaints as well.
        P->m_nHoverGraph = int32_t(r.Index);
        P->m_nHoverIndicator = int32_t(r.SubIndex);
        P->m_ptHover = point;
        if (P->m_nHoverGraph != P->m_nPrevHoverGraph || P->m_nHoverIndicator != P->m_nPrevHoverIndicator) {
            P->m_nPrevHoverGraph = P->m_nHoverGraph;
            P->m_nPrevHoverIndicator = P->m_nHoverIndicator;
            RepaintPage(P);
        }
        break;
    default: break;
    }
    const bool zone =
        r.Kind == kHitPlot || r.Kind == kHitLeftZone || r.Kind == kHitPriceScale || r.Kind == kHitTimeAxis;
    // With a cursor type other than 0 the drawing in these zones depends on the pointer's place,
    // so every new point needs a repaint. With type 0 a change of element is what counts.
    if ((zone && P->m_nCursorType != 0 && P->m_ptHover != hoverBefore) || P->m_nHoverKind != P->m_nPrevHoverKind) {
        P->m_nPrevHoverKind = P->m_nHoverKind;
        RepaintPage(P);
    } else {
        m_nInvalidatedPage = -1;
    }
}

// --- Double-click ----------------------------------------------------------------------------------------

void CChart::PageDoubleClick(Qt::KeyboardModifiers flags, const QPoint& point, CChartPage* P)
{
    // Many elements treat the second click as another left press, passed to HandlePress with
    // button 0, so quick repeated clicks on boxes and buttons all take effect. Others open an
    // editor or reset the view.
    const bool ctrl = flags & Qt::ControlModifier;
    const HitRecord r = P->HitTest(point.x(), point.y());
    auto navigatorActive = [P]() {
        P->m_Legend.Active = false;
        P->m_Inspector.Active = false;
        P->m_Orderbook.Active = false;
        P->m_Navigator.Active = true;
    };
    // The navigator's border, grips and handles.
    if ((r.Kind >= kHitNavigatorBorder && r.Kind <= kHitGripBottomRight)
        || (r.Kind >= kHitTailStart && r.Kind <= kHitYMax)) {
        navigatorActive();
        HandlePress(flags, point, 0);
        return;
    }
    switch (r.Kind) {
    case kHitLegendItem:
        P->ActivateTool(&P->m_Legend);
        // The press comes first, so the entry is current and selected when the editor opens. With
        // Ctrl the click just changes the selection and no editor appears.
        HandlePress(flags, point, 0);
        if (!ctrl)
            P->EditGraphs(r.Graph, this);
        break;
    case kHitLegend2Item:
        P->ActivateTool(&P->m_Legend2);
        HandlePress(flags, point, 0);
        if (!ctrl)
            P->EditIndicators(r.Graph, this);
        break;
    case kHitLegendItemBox:
    case kHitDepthBox:
    case kHitLegend2ItemBox:
    case kHitLabel1:
    case kHitLabel2:
    case kHitToolbarBorder:
    case kHitToolbar:
    case kHitOrderbook:
    case kHitOrderMark:
    case kHitOrderLabelEdge:
    case kHitOrderLabel: HandlePress(flags, point, 0); break;
    case kHitNavigator:
    case kHitTimeAxis:
        if (r.Kind == kHitNavigator)
            navigatorActive();
        // A double-click goes to the last bar by emptying the head; with Ctrl it also shows all
        // bars.
        if (ctrl)
            P->m_nTailSize = INT_MAX;
        P->m_nHeadSize = 0;
        RepaintPage(P);
        break;
    case kHitInspectorBorder:
    case kHitInspector:
        P->m_Legend.Active = false;
        P->m_Navigator.Active = false;
        P->m_Orderbook.Active = false;
        P->m_Inspector.Active = true;
        HandlePress(flags, point, 0);
        break;
    case kHitPlot: EditPages(P); break;
    case kHitPriceScale:
        if (r.Graph) {
            // The scale of an indicator opens the indicator editor of its graph, and a graph's own
            // scale opens the graph editor.
            if (r.Indicator)
                P->EditIndicators(r.Graph, this);
            else
                P->EditGraphs(r.Graph, this);
        }
        break;
    default: break;
    }
}
