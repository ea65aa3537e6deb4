// What lies under a point of a chart window: the tools' own tests, the
// page's test over its tools, marks and zones, and the chart's test over
// the page selector, the dividers of tiled pages and the info pane's
// scroll bar. The tests only read rectangles; the page layout fills them.
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/Graph.h"
#include "charts/GraphIndicator.h"

namespace {

// The 5 x 5 square around a point.
Edges GripAround(int px, int py)
{
    return {px - 2, py - 2, px + 3, py + 3};
}

// Inside the outer ring and not inside the inner one.
bool InRing(const Edges& outer, const Edges& inner, int x, int y)
{
    return PtInRect(outer, x, y) && !PtInRect(inner, x, y);
}

} // namespace

// --- The tools -------------------------------------------------------------------------------------------

CElement* CChartTool::FindPart(int code)
{
    for (CElement& part : Parts)
        if (part.Code == code)
            return &part;
    return nullptr;
}

const CElement* CChartTool::FindPart(int code) const
{
    for (const CElement& part : Parts)
        if (part.Code == code)
            return &part;
    return nullptr;
}

// Starts each tool's record afresh. A hidden tool leaves it blank; a visible tool with an empty
// rectangle still names itself but returns false, so its caller hands the record back without a
// kind.
bool CChartTool::BeginHitTest(HitRecord& r)
{
    r = HitRecord();
    if (!IsVisible())
        return false;
    r.ToolId = Id;
    r.Tool = this;
    return !LayoutRect.IsEmpty();
}

// The grip exists only while the border part is selected. `kind` serves both as the part code to
// look up and as the hit kind to report, so the two numberings must agree for the borders that use
// it.
bool CChartTool::HitGrip(int x, int y, int kind, HitRecord& r)
{
    const CElement* border = FindPart(kind);
    if (!border || !border->Selected)
        return false;
    const Edges& R = LayoutRect;
    // The grip sits halfway down the left edge: with left 10, top 100 and bottom 140 it is centred
    // on (10, 120).
    const Edges grip = GripAround(R.left, R.top + (R.bottom - R.top) / 2);
    if (!PtInRect(grip, x, y))
        return false;
    r.Kind = kind;
    r.Rect = grip;
    return true;
}

bool CNavigator::IsPartSelected(int code) const
{
    const CElement* part = FindPart(code);
    return part && part->Selected;
}

// Grips win over everything. A hit on the body is only provisional: the tail lines, the two value
// boxes and the border ring are tested after it and replace it, so returning early from the body
// would make them unreachable where they overlap it.
HitRecord CNavigator::HitTest(int x, int y)
{
    HitRecord r;
    if (!BeginHitTest(r))
        return r;
    const Edges& R = LayoutRect;
    if (IsPartSelected(kPartNavigatorBorder)) {
        const int mx = R.left + (R.right - R.left) / 2;
        const int my = R.top + (R.bottom - R.top) / 2;
        // The order is part of the contract: the kind is kHitGripLeft + i, so left, right, top,
        // bottom and the four corners must stand here as the grip constants are numbered.
        const QPoint grips[8] = {{R.left, my},  {R.right, my},    {mx, R.top},       {mx, R.bottom},
                                 {R.left, R.top}, {R.right, R.top}, {R.left, R.bottom}, {R.right, R.bottom}};
        for (int i = 0; i < 8; ++i) {
            const Edges grip = GripAround(grips[i].x(), grips[i].y());
            if (PtInRect(grip, x, y)) {
                r.Kind = kHitGripLeft + i;
                r.Rect = grip;
                return r;
            }
        }
    }
    if (PtInRect(R, x, y)) {
        r.Kind = kHitNavigator;
        r.Rect = R;
    }
    // The tail lines reach 8 pixels beyond the navigator; an unplaced line
    // (-1) is not there to be hit.
    const int tails[2] = {m_nTailStartX, m_nTailEndX};
    for (int i = 0; i < 2; ++i) {
        const int L = tails[i];
        // Both comparisons are strict, so a line at 100 is hit from 99 to 101.
        if (L != -1 && L - 2 < x && x < L + 2 && R.top - 8 < y && y < R.bottom + 8) {
            r.Kind = i == 0 ? kHitTailStart : kHitTailEnd;
            r.Rect = {L - 2, R.top - 8, L + 2, R.bottom + 8};
            return r;
        }
    }
    if (PtInRect(m_rcYMin, x, y)) {
        r.Kind = kHitYMin;
        r.Rect = m_rcYMin;
        return r;
    }
    if (PtInRect(m_rcYMax, x, y)) {
        r.Kind = kHitYMax;
        r.Rect = m_rcYMax;
        return r;
    }
    // The ring takes in the outermost pixel of the body as well as two pixels around it, and there
    // it overrides the body hit set above.
    const Edges outer = Widened(R, 2);
    if (InRing(outer, Widened(R, -1), x, y)) {
        r.Kind = kHitNavigatorBorder;
        r.Rect = outer;
    }
    return r;
}

// Besides answering, this updates HotPart, but only for points inside the toolbar. On the grip, on
// the border or outside, it returns earlier and HotPart keeps its last value.
HitRecord CChartToolbar::HitTest(int x, int y)
{
    HitRecord r;
    if (!BeginHitTest(r))
        return r;
    if (HitGrip(x, y, kHitToolbarBorder, r))
        return r;
    const Edges& R = LayoutRect;
    const Edges outer = Widened(R, 3);
    if (InRing(outer, R, x, y)) {
        r.Kind = kHitToolbarBorder;
        r.Rect = outer;
        return r;
    }
    if (!PtInRect(R, x, y))
        return r;
    r.Kind = kHitToolbar;
    const int w = m_nButtonWidth;
    int s = 0;
    // The bound leaves out the last number, so each button is reached only while Parts also holds
    // at least one part that is not a button.
    for (int j = 0; j + 2 <= int(Parts.size()); ++j) {
        const CElement* button = NthButton(j);
        // A button that isn't shown takes no room, but keeps its number. With width 20 and button
        // 1 hidden, x offsets 20 to 39 belong to button 2, and Index is 2.
        if (!button || !button->Shown)
            continue;
        const int slot = (w - 2) + 2;
        if (x >= R.left + s && x < R.left + s + slot) {
            r.Index = j;
            r.Rect = {R.left + s, R.top, R.left + s + w, R.bottom};
            break;
        }
        s += slot;
    }
    HotPart = r.Index;
    return r;
}

// `n` counts button parts only, because it is decremented just when the code matches. Other parts
// may therefore stand between the buttons without shifting their numbers.
CElement* CChartToolbar::NthButton(int64_t n)
{
    for (CElement& part : Parts)
        if (part.Code == kPartToolbarButton && n-- == 0)
            return &part;
    return nullptr;
}

// The period edit is known by its Index 6, not by a code of its own; its Open flag tells HitTest
// whether the list is down.
CElement* CInspector::PeriodEditPart()
{
    for (CElement& part : Parts)
        if (part.Code == kPartInspector && part.Index == 6)
            return &part;
    return nullptr;
}

HitRecord CInspector::HitTest(int x, int y)
{
    HitRecord r;
    if (!BeginHitTest(r))
        return r;
    if (HitGrip(x, y, kHitInspectorBorder, r))
        return r;
    const Edges& R = LayoutRect;
    // Parts with an empty rectangle are skipped, and the first match in the order of Parts wins.
    // Index reports the part's own index, not its position in Parts.
    auto findPart = [&]() {
        for (const CElement& part : Parts)
            if (!part.Rect.IsEmpty() && PtInRect(part.Rect, x, y)) {
                r.Kind = kHitInspector;
                r.Index = part.Index;
                r.Rect = part.Rect;
                return true;
            }
        return false;
    };
    // Inside the tool but on no part, the hit stays on the tool as a whole and the border test
    // below still runs.
    if (PtInRect(R, x, y)) {
        r.Kind = kHitInspector;
        if (findPart())
            return r;
    }
    // The open period list lies outside the tool.
    if (const CElement* edit = PeriodEditPart(); edit && edit->Open && findPart())
        return r;
    // The ring begins one pixel inside the tool, so the outermost pixel counts as border unless a
    // part has already claimed it.
    const Edges outer = Widened(R, 4);
    if (InRing(outer, Widened(R, -1), x, y)) {
        r.Kind = kHitInspectorBorder;
        r.Rect = outer;
    }
    return r;
}

// Unlike the other tools this doesn't ask whether the legend is visible; CChartPage::HitTest
// checks that before it calls.
HitRecord CLegend::HitTest(int x, int y)
{
    HitRecord r;
    r.ToolId = Id;
    r.Tool = this;
    const Edges& R = LayoutRect;
    if (R.IsEmpty())
        return r;
    const Edges outer = Widened(R, 3);
    // Index is the position in the list. The page uses it directly as a graph or indicator number,
    // so the layout must fill these lists in the same order.
    auto first = [&](const std::vector<Edges>& rects, int kind) {
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(rects[i], x, y)) {
                r.Kind = kind;
                r.Index = int64_t(i);
                r.Rect = rects[i];
                return true;
            }
        return false;
    };
    // The boxes outside the legend count only beyond its three-pixel border, so the border wins
    // where they overlap.
    if (!PtInRect(outer, x, y)) {
        first(m_outsideBoxRects, kHitDepthBox);
        return r;
    }
    if (PtInRect(Widened(R, -1), x, y)) {
        if (!first(m_itemRects, kHitLegendItem) && !first(m_itemBoxRects, kHitLegendItemBox)) {
            r.Kind = kHitLegend;
            r.Rect = R;
        }
        return r;
    }
    // What remains runs from three pixels outside to one pixel inside; the rectangle reported is
    // the legend itself, not the widened one.
    r.Kind = kHitLegendBorder;
    r.Rect = R;
    return r;
}

HitRecord CScrollZone::HitTest(int x, int y)
{
    HitRecord r;
    if (!BeginHitTest(r))
        return r;
    if (HitGrip(x, y, kHitScrollBorder, r))
        return r;
    const Edges& R = LayoutRect;
    if (PtInRect(R, x, y)) {
        r.Kind = kHitScrollTrack;
        // Each part is tested one pixel larger than it is, which makes thin parts easier to catch,
        // while Rect reports its true size. The part's code goes out as the hit kind unchanged, so
        // these codes must be valid hit kinds.
        for (const CElement& part : Parts)
            if (!part.Rect.IsEmpty() && PtInRect(Widened(part.Rect, 1), x, y)) {
                r.Kind = part.Code;
                r.Index = part.Index;
                r.Rect = part.Rect;
                break;
            }
        return r;
    }
    const Edges outer = Widened(R, 2);
    if (InRing(outer, Widened(R, 1), x, y)) {
        r.Kind = kHitScrollBorder;
        r.Rect = outer;
    }
    return r;
}

// --- The page -------------------------------------------------------------------------------------------

CGraph* CChartPage::GetGraph(int index) const
{
    // Null for an index out of range; the page keeps ownership of the graph.
    return index >= 0 && size_t(index) < m_graphs.size() ? m_graphs[size_t(index)].get() : nullptr;
}

namespace {

// One order mark: its own rectangle, then near and inside its label.
bool HitOrderMark(const COrder& mark, CGraph* graph, int x, int y, HitRecord& r)
{
    // The band from two pixels outside the label to two pixels inside is its edge, the rest its
    // interior. A miss leaves `r` untouched.
    if (PtInRect(mark.m_rcMark, x, y)) {
        r.Kind = kHitOrderMark;
        r.Rect = mark.m_rcMark;
    } else if (const Edges near = Widened(mark.m_rcLabel, 2); PtInRect(near, x, y)) {
        const Edges inside = Widened(mark.m_rcLabel, -2);
        r.Kind = PtInRect(inside, x, y) ? kHitOrderLabel : kHitOrderLabelEdge;
        r.Rect = r.Kind == kHitOrderLabel ? inside : near;
    } else {
        return false;
    }
    // This is the order's number, not its position in the list.
    r.Index = mark.m_nOrderNo;
    r.Graph = graph;
    return true;
}

} // namespace

// The order of the tests is the priority between things that overlap: tools first, then order
// marks, labels, scroll bars, zones and last the price scale. Each test before the scale goes
// through `found`, which drops a record without a kind and stamps this page on the others.
HitRecord CChartPage::HitTest(int x, int y)
{
    HitRecord r;
    auto found = [&](const HitRecord& test) {
        if (test.Kind == kHitNone)
            return false;
        r = test;
        r.Page = this;
        return true;
    };
    if (found(m_Inspector.HitTest(x, y)) || found(m_Toolbar.HitTest(x, y)))
        return r;
    // While a legend is active and the navigator isn't, the legends, marks and labels get the
    // point first; the navigator has its second chance further down.
    if (m_Navigator.IsVisible() && (m_Navigator.Active || (!m_Legend.Active && !m_Legend2.Active))
        && found(m_Navigator.HitTest(x, y)))
        return r;
    if (m_Legend.IsVisible() && found(m_Legend.HitTest(x, y))) {
        if (r.Kind == kHitLegendItem || r.Kind == kHitLegendItemBox || r.Kind == kHitDepthBox)
            r.Graph = GetGraph(int(r.Index));
        return r;
    }
    CGraph* current = GetCurrentGraph();
    // The second legend is tested only while the first is visible too. Both are CLegend and report
    // the same kinds, so its kinds are translated here, its index is read as an indicator of the
    // current graph, and its outside boxes are dropped.
    if (m_Legend.IsVisible() && m_Legend2.IsVisible()) {
        HitRecord second = m_Legend2.HitTest(x, y);
        switch (second.Kind) {
        case kHitLegendItem:
        case kHitLegendItemBox:
            second.Kind = second.Kind == kHitLegendItem ? kHitLegend2Item : kHitLegend2ItemBox;
            second.Graph = current;
            second.Indicator = current ? current->GetIndicator(int(second.Index)) : nullptr;
            break;
        case kHitLegendBorder: second.Kind = kHitLegend2Border; break;
        case kHitLegend: second.Kind = kHitLegend2; break;
        default: second.Kind = kHitNone; break;
        }
        if (found(second))
            return r;
    }
    if (current) {
        // Only the current graph's order marks can be hit.
        HitRecord mark;
        const auto& marks = current->m_orders;
        // The last touched mark first, even under another one.
        qsizetype tested = -1;
        for (qsizetype i = qsizetype(marks.size()) - 1; i >= 0; --i)
            if (marks[size_t(i)].m_nOrderNo == current->m_nLastTouchedMark) {
                tested = i;
                if (HitOrderMark(marks[size_t(i)], current, x, y, mark) && found(mark))
                    return r;
                break;
            }
        // Backward again, so the later mark wins where two overlap; the one tried above is not
        // tested twice.
        for (qsizetype i = qsizetype(marks.size()) - 1; i >= 0; --i)
            if (i != tested && HitOrderMark(marks[size_t(i)], current, x, y, mark) && found(mark))
                return r;
    }
    if (PtInRect(m_rcLabel1, x, y)) {
        HitRecord label;
        label.Kind = kHitLabel1;
        label.Graph = current;
        label.Rect = m_rcLabel1;
        found(label);
        return r;
    }
    if (PtInRect(m_rcLabel2, x, y)) {
        HitRecord label;
        label.Kind = kHitLabel2;
        label.Graph = current;
        label.Indicator = current ? current->GetCurrentIndicator() : nullptr;
        label.Rect = m_rcLabel1;
        found(label);
        return r;
    }
    // For a navigator that was passed over above. Hidden tools yield a record without a kind, so
    // no visibility check is needed here.
    if (found(m_Navigator.HitTest(x, y)) || found(m_HScroll.HitTest(x, y)) || found(m_VScroll.HitTest(x, y)))
        return r;
    auto zone = [&](const Edges& rect, int kind, int64_t index) {
        if (!PtInRect(rect, x, y))
            return false;
        HitRecord z;
        z.Kind = kind;
        z.Index = index;
        z.Rect = rect;
        return found(z);
    };
    // The order book precedes the plot and wins where the two overlap.
    if (zone(m_Orderbook.m_rcBook, kHitOrderbook, 1) || zone(m_rcPlot, kHitPlot, -1))
        return r;
    if (m_bXAxisVisible) {
        Edges axis{m_rcPlot.left, m_rcPlot.bottom, m_rcPlot.right, m_rcPage.bottom};
        // With the scroll bar shown, the axis starts just below it instead of at the bottom of the
        // plot.
        if (m_HScroll.IsVisible())
            axis.top = m_HScroll.LayoutRect.bottom + 1;
        if (zone(axis, kHitTimeAxis, -1))
            return r;
    }
    if (m_bLeftZone && zone({m_rcPage.left, m_rcPlot.top, m_rcPlot.left, m_rcPlot.bottom}, kHitLeftZone, -1))
        return r;
    // From here on a miss still returns a record naming this page, with its kind left at the
    // default.
    r = HitRecord();
    r.Page = this;
    if (!m_bYAxisVisible)
        return r;
    // The scale lies between the plot and the room kept for the order book: with the plot ending
    // at 800, the page at 1000 and a right width of 120, it spans 800 to 880 over the full page
    // height.
    const Edges Z{m_rcPlot.right, m_rcPage.top, m_rcPage.right - m_Orderbook.m_nRightWidth, m_rcPage.bottom};
    if (!PtInRect(Z, x, y))
        return r;
    r.Kind = kHitPriceScale;
    r.Rect = Z;
    auto label = [&](int graphIndex, CGraph* graph, int indicatorIndex, CGraphIndicator* indicator) {
        // An indicator is itself a CGraph, so one test serves both kinds of label. Index is the
        // graph's number either way; SubIndex is -1 for the graph's own label.
        const CGraph* item = indicator ? static_cast<const CGraph*>(indicator) : graph;
        if (!item->IsVisible() || !PtInRect(item->m_rcLabel, x, y))
            return false;
        r.Index = graphIndex;
        r.SubIndex = indicator ? indicatorIndex : -1;
        r.Graph = graph;
        r.Indicator = indicator;
        r.Rect = item->m_rcLabel;
        return true;
    };
    // Labels can cover one another, so the current graph is asked before the others, and its
    // current indicator before it while the second legend is active.
    if (current) {
        const int index = m_nCurrentGraph;
        CGraphIndicator* indicator = current->GetCurrentIndicator();
        if (m_Legend2.Active && indicator && label(index, current, current->m_nCurrentIndicator, indicator))
            return r;
        if (label(index, current, -1, nullptr))
            return r;
    }
    for (int j = 0; j < int(m_graphs.size()); ++j) {
        CGraph* graph = m_graphs[size_t(j)].get();
        if (graph != current && label(j, graph, -1, nullptr))
            return r;
        // The current graph's indicators are tried here as well; only its own label is skipped,
        // having been tested above.
        for (int k = int(graph->m_indicators.size()) - 1; k >= 0; --k)
            if (label(j, graph, k, graph->m_indicators[size_t(k)].get()))
                return r;
    }
    return r;
}

// --- The chart ------------------------------------------------------------------------------------------

HitRecord CChart::HitTest(const QPoint& point)
{
    const int x = point.x(), y = point.y();
    HitRecord r;
    // In this mode the scroll bar is the only target, and no page is named.
    if (m_nPaneMode == 1)
        return m_VScroll.HitTest(x, y);
    CPageSelector& selector = m_PageSelector;
    if (m_bShowPageSelector) {
        const Edges outer = Widened(selector.LayoutRect, 3);
        if (PtInRect(outer, x, y)) {
            for (size_t i = 0; i < selector.m_tabRects.size(); ++i)
                if (PtInRect(selector.m_tabRects[i], x, y)) {
                    r.Kind = kHitSelectorTab;
                    r.Index = int64_t(i);
                    r.Rect = selector.m_tabRects[i];
                    // The chart is redrawn only when the hot tab changes, not on each mouse move
                    // over the same tab.
                    if (selector.m_nHotTab != int(i)) {
                        selector.m_nHotTab = int(i);
                        InvalidateAll();
                    }
                    return r;
                }
            r.Kind = PtInRect(Widened(selector.LayoutRect, -1), x, y) ? kHitSelector : kHitSelectorBorder;
            r.Rect = outer;
            return r;
        }
    }
    selector.m_nHotTab = -1;
    // Untiled, the whole window belongs to the current page. Only the page is named here; what
    // lies on it is for CChartPage::HitTest to find.
    if (m_nTileMode == 0) {
        r.Page = GetCurrentPage();
        return r;
    }
    int visible = 0;
    for (const auto& page : m_pages)
        visible += page->IsVisible() ? 1 : 0;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        CChartPage* page = m_pages[size_t(i)].get();
        if (!page->IsVisible())
            continue;
        const Edges& P = page->m_rcPage;
        Edges band;
        int kind = kHitNone;
        if (m_nTileMode == 1 && i < visible - 1) {
            // The band reaches two pixels to each side of the page's edge: with the bottom at 300
            // it runs from 298 to 302.
            band = {P.left, P.bottom - 2, P.right, P.bottom + 2};
            kind = kHitRowDivider;
        } else if (m_nTileMode == 2 && i < visible - 1) {
            band = {P.right - 2, P.top, P.right + 2, P.bottom};
            kind = kHitColumnDivider;
        }
        // The divider must be tested before the page's own rectangle, which covers half of the
        // band. Its other half reaches over the next page, which comes later in the loop and so
        // doesn't take it.
        if (kind != kHitNone && PtInRect(band, x, y)) {
            r.Kind = kind;
            r.Page = page;
            r.Rect = band;
            return r;
        }
        if (PtInRect(P, x, y)) {
            r.Page = page;
            return r;
        }
    }
    // On no visible page, the record names no page at all.
    return r;
}
