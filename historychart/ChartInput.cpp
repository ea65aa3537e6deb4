// The pointer and the keys over the history chart's plot: every input of
// the view and its children passes the view's filter first; the filter
// swallows input while the terminal is locked, turns keys into edits and
// commands, and hands the plot's mouse input to the view's handlers, which
// select, start and run drags and use the drawing tools. The cursor follows
// what lies under the pointer.
#include "historychart/ChartView.h"

#include "controls/ControlSettings.h"
#include "historychart/ChartTip.h"
#include "resources/ResourceImages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// The cursor resources of the pointer modes.
enum CursorId : int {
    kCursorSplitter = 5020,
    kCursorBarrier = 5022,
    // The ids from here through kCursorLegend run without a gap from 5026 to 5049, and LoadCursors
    // relies on that to load them in a loop. An id outside that run needs an add of its own, or
    // ApplyCursor shows the plain arrow for it.
    kCursorTimeMarker = 5026,
    kCursorMarker = 5027,
    kCursorSeries = 5028,
    kCursorNoTool = 5029,
    kCursorArrow = 5030,
    kCursorMarkerTool = 5031,
    kCursorMarkerCopy = 5032,
    kCursorTimeMarkerTool = 5033,
    kCursorTimeMarkerCopy = 5034,
    kCursorTrendlineTool = 5035,
    kCursorFirstPoint = 5036,
    kCursorSecondPoint = 5037,
    kCursorTrendline = 5038,
    kCursorTrendlineCopy = 5039,
    kCursorStart = 5040,
    kCursorStartCopy = 5041,
    kCursorEndCopy = 5042,
    kCursorEnd = 5043,
    kCursorZoomIn = 5044,
    kCursorZoomOut = 5045,
    kCursorNoZoom = 5046,
    kCursorSeriesMove = 5047,
    kCursorSeriesCopy = 5048,
    kCursorLegend = 5049,
};

bool Ctrl(Qt::KeyboardModifiers keys)
{
    return keys & Qt::ControlModifier;
}

bool Shift(Qt::KeyboardModifiers keys)
{
    return keys & Qt::ShiftModifier;
}

// The part a trend-line hit selects: its start, its end or the whole line.
int PartOfHit(ChartHit hit)
{
    // The channel's upper, lower and median lines count as the whole line too, so they give 3. The
    // same numbers are kept in a trend line's m_nSelection, where 0 means not selected.
    return hit == ChartHit::HitTrendlineStart ? 1 : hit == ChartHit::HitTrendlineEnd ? 2 : 3;
}

} // namespace

// --- Input routing -------------------------------------------------------------------------------------------

bool CChartView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_pTip)
        m_pTip->Relay(watched, event);

    // While locked, presses and double clicks of the left and right buttons, context menus and key
    // presses other than Pause stop here. Mouse moves and releases go on to the second switch, so
    // a drag begun before the lock can still end and m_drag does not stay set.
    if (InputLocked()) {
        switch (type) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Pause)
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton)
                return true;
            break;
        }
        case QEvent::ContextMenu: return true;
        default: break;
        }
    }

    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key a window of the view let pass comes to the view as well: it
        // was seen already.
        if (watched == this && event == m_pPassedKey) {
            m_pPassedKey = nullptr;
            return false;
        }
        // A different key event makes the remembered address stale, so it is dropped before the
        // new key is handled.
        m_pPassedKey = nullptr;
        auto* key = static_cast<QKeyEvent*>(event);
        m_keys = key->modifiers();
        // Ctrl and Shift change the cursor without a mouse move, for example from a marker to its
        // copy, so the pointer is looked at again before the key acts.
        RefreshPointer();
        ApplyCursor(m_nCursorId);
        const bool used = type == QEvent::KeyPress ? OnKeyDown(key->key(), key->modifiers())
                                                   : OnKeyUp(key->key(), key->modifiers());
        // The pointer serves for the comparison above and is not dereferenced. A key that was used
        // goes no further, so it need not be remembered.
        if (!used && watched != this)
            m_pPassedKey = event;
        return used;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched != &m_plot) {
            // The pointer over another window of the view (the scroll bar,
            // held by its handle's drag) is where the plot's cursor is not
            // kept: the plot is told where it is, in its own coordinates.
            if (type == QEvent::MouseMove)
                TrackPointer(Qt::NoModifier, m_plot.mapFromGlobal(mouse->globalPosition().toPoint()));
            return false;
        }
        const QPoint point = mouse->position().toPoint();
        const Qt::KeyboardModifiers keys = mouse->modifiers();
        m_keys = keys;
        if (type == QEvent::MouseMove) {
            // TrackPointer must run before OnMouseMove, because it is the place where a pressed
            // series turns into a dragged one.
            TrackPointer(keys, point);
            OnMouseMove(keys, point);
            return true;
        }
        // Other buttons are left to the plot itself. The menu of the right button arrives as a
        // separate ContextMenu event.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // On a press this runs while m_bSeriesPressed still has its old value, so the press itself
        // cannot start a series drag.
        TrackPointer(keys, point);
        if (type == QEvent::MouseButtonPress)
            OnLButtonDown(keys, point);
        else if (type == QEvent::MouseButtonRelease)
            OnLButtonUp(keys, point);
        else
            OnLButtonDblClk(keys, point);
        return true;
    }
    case QEvent::ContextMenu:
        if (watched != &m_plot)
            return false;
        OnContextMenu(this, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void CChartView::PostChartRequest(int message, int wparam, int lparam)
{
    // The signal is emitted from the event loop after the current mouse or key handler has
    // returned, so a receiver that opens a dialog does not run inside the filter. The three
    // numbers are captured now, so the selection they describe must be settled before the call. Qt
    // drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, message, wparam, lparam] { emit ChartRequest(message, wparam, lparam); }, Qt::QueuedConnection);
}

// --- Cursors ---------------------------------------------------------------------------------------------------

void CChartView::LoadCursors()
{
    // The cursors are loaded on first use and kept, so the calls from ApplyCursor and TrackPointer
    // cost nothing after that.
    if (!m_cursors.isEmpty())
        return;
    auto add = [this](int id) { m_cursors.insert(id, LoadResCursor(id, Qt::ArrowCursor)); };
    add(kCursorSplitter);
    add(kCursorBarrier);
    for (int id = 5026; id <= 5049; ++id)
        add(id);
}

void CChartView::ApplyCursor(int id)
{
    // Id 0 stands for no cursor chosen yet. The filter passes m_nCursorId here on each key it
    // handles, so it can arrive before a first cursor was set.
    if (id == 0)
        return;
    LoadCursors();
    m_nCursorId = id;
    const auto it = m_cursors.constFind(id);
    m_plot.setCursor(it != m_cursors.constEnd() ? *it : QCursor(Qt::ArrowCursor));
}

int CChartView::ToolCursor() const
{
    switch (m_nToolMode) {
    case 1: return kCursorMarkerTool;
    case 2: return kCursorTimeMarkerTool;
    case 3:
        // The trend-line tool needs two clicks, and its cursor tells which one is awaited: state 1
        // the first point, state 2 the second. Other states show the tool's general cursor.
        return m_nTrendlineClickState == 1   ? kCursorFirstPoint
               : m_nTrendlineClickState == 2 ? kCursorSecondPoint
                                             : kCursorTrendlineTool;
    default: return kCursorNoTool;
    }
}

void CChartView::RefreshPointer()
{
    // Takes the live modifiers and mouse position instead of those of an event, for moments when
    // the cursor may have to change although the mouse has not moved.
    TrackPointer(QGuiApplication::keyboardModifiers(), m_plot.mapFromGlobal(QCursor::pos()));
}

void CChartView::TrackPointer(Qt::KeyboardModifiers flags, QPoint point)
{
    // Nothing happens unless the plot is the topmost widget at this point. Outside the plot, or
    // under another window, both the cursor and the status texts stay as they were.
    if (QApplication::widgetAt(m_plot.mapToGlobal(point)) != &m_plot)
        return;
    LoadCursors();
    // Once a series is being dragged, what lies under the pointer no longer matters. Ctrl is read
    // again each time, so pressing or letting go of it switches between copy and move during the
    // drag.
    if (m_bSeriesDragging) {
        ApplyCursor(Ctrl(flags) ? kCursorSeriesCopy : kCursorSeriesMove);
        return;
    }
    int cursor = kCursorArrow;
    int pane = -1;
    int32_t time = 0;
    double value = 0;
    int splitter = -1;
    // The tests run in the order OnLButtonDown uses: splitter, barrier, magnifier, then the
    // general hit test. Changing one order without the other would show a cursor that does not
    // match what a press does.
    if (HitPaneSplitter(point, splitter)) {
        cursor = kCursorSplitter;
    } else if (HitRightBarrier(point)) {
        cursor = kCursorBarrier;
    } else if (m_nMagnifyMode && PaneFromPoint(point, pane, time, value)) {
        // The scale runs from -2, the closest zoom, to 9, the widest. At 9 a Shift click can go no
        // further out, so the no-zoom cursor appears, while without Shift the zoom-in cursor still
        // does. With automatic scaling on, both directions are refused.
        if (Shift(flags))
            cursor = m_nScaleX >= 9 || m_plot.m_bAutoScaleX ? kCursorNoZoom : kCursorZoomOut;
        else
            cursor = m_nScaleX <= -2 || m_plot.m_bAutoScaleX ? kCursorNoZoom : kCursorZoomIn;
    } else if (Shift(flags)) {
        // Shift outside magnify mode skips the hit test, so no tool or object cursor is offered.
        cursor = kCursorArrow;
    } else {
        int index = -1;
        const ChartHit hit = HitTest(point, pane, index, time, value);
        const bool copy = Ctrl(flags);
        switch (hit) {
        case ChartHit::HitPane: cursor = ToolCursor(); break;
        case ChartHit::HitSeries:
            // With a tool on, a series counts as empty pane, as it does in OnLButtonDown, because
            // a click there places an object.
            if (m_nToolMode != 0) {
                cursor = ToolCursor();
            } else if (m_bSeriesPressed && point != m_ptPress) {
                // The pressed series goes with the pointer from here on.
                m_bSeriesDragging = true;
                ApplyCursor(copy ? kCursorSeriesCopy : kCursorSeriesMove);
                return;
            } else {
                cursor = kCursorSeries;
            }
            break;
        case ChartHit::HitMarker: cursor = copy ? kCursorMarkerCopy : kCursorMarker; break;
        case ChartHit::HitTimeMarker: cursor = copy ? kCursorTimeMarkerCopy : kCursorTimeMarker; break;
        case ChartHit::HitTrendlineStart:
        case ChartHit::HitTrendlineEnd: {
            const CPlotTrendline* line = m_plot.GetTrendline(pane, index);
            // The ends of such a line get the time marker's cursors instead of those for a start
            // and an end.
            if (line && (line->m_bShowMargins || line->m_bAutoTrend))
                cursor = copy ? kCursorTimeMarkerCopy : kCursorTimeMarker;
            else if (hit == ChartHit::HitTrendlineStart)
                cursor = copy ? kCursorStartCopy : kCursorStart;
            else
                cursor = copy ? kCursorEndCopy : kCursorEnd;
            break;
        }
        case ChartHit::HitTrendline:
        case ChartHit::HitChannelUpper:
        case ChartHit::HitChannelLower:
        case ChartHit::HitChannelMedian: cursor = copy ? kCursorTrendlineCopy : kCursorTrendline; break;
        case ChartHit::HitLegend: {
            const CPlotPane* p = m_plot.GetPane(pane);
            // Index -2 is a legend hit that belongs to no indicator, and a double click on it
            // selects nothing either. The legend cursor needs that index and a legend that may be
            // moved.
            cursor = index == -2 && p && p->m_legend.m_bMovable ? kCursorLegend : kCursorArrow;
            break;
        }
        default: cursor = kCursorArrow; break;
        }
    }
    // A running drag keeps the cursor it started with, even when the pointer crosses other
    // objects. The status texts below still follow the pointer.
    if (cursor != m_nCursorId && m_drag == Drag::None)
        ApplyCursor(cursor);
    UpdateStatusTexts(cursor == kCursorSplitter || cursor == kCursorBarrier ? -1 : pane, time, value);
}

// --- Tools and commands ------------------------------------------------------------------------------------------

void CChartView::SwitchTool(int mode, int cursor)
{
    // The tool's command switches it on, or off when it is on already.
    const bool off = m_nToolMode == mode;
    // With mode 2 while tool 1 is on, the tool becomes 2; the same command again gives 0.
    m_nToolMode = off ? 0 : mode;
    // State 1 waits for the first point, so a line begun earlier with the tool is forgotten and
    // the next click starts afresh.
    if (mode == 3)
        m_nTrendlineClickState = off ? 0 : 1;
    // Magnifier and tools exclude each other. OnMagnify does the reverse and clears the tool.
    m_nMagnifyMode = 0;
    m_nElementType = m_nToolMode;
    ApplyCursor(off ? kCursorNoTool : cursor);
}

void CChartView::OnInsertMarker()
{
    SwitchTool(1, kCursorMarkerTool);
}

void CChartView::OnInsertTimeMarker()
{
    SwitchTool(2, kCursorTimeMarkerTool);
}

void CChartView::OnInsertTrendline()
{
    SwitchTool(3, kCursorTrendlineTool);
}

// The cursor is not changed here; the next TrackPointer picks the magnifier's cursor or goes back
// to the ordinary ones.
void CChartView::OnMagnify()
{
    m_nToolMode = 0;
    m_nMagnifyMode = m_nMagnifyMode ? 0 : 1;
}

void CChartView::ZoomAtRightGap(Qt::KeyboardModifiers flags)
{
    // The anchor is the last bar's column: the right edge less the gap
    // (none while a negative gap does not scroll along).
    const CPlotPane& pane = m_plot.m_panes[0];
    // With the plot's right edge at 800, a gap of 30 anchors the zoom at 770. A gap of -20 anchors
    // it at 800 without automatic scrolling, and at 820, beyond the edge, with it.
    int gap = m_plot.GetRightGapPixels();
    if (gap < 0 && !m_nAutoScrollX)
        gap = 0;
    const int x = pane.m_rcPlot.right - gap;
    ZoomAt(flags, x);
    // A gap as wide as the plot or wider puts the anchor at or beyond the left edge, so the chart
    // is scrolled to its right end afterwards.
    if (x <= pane.m_rcPlot.left)
        OnHScroll(SB_RIGHT, 0);
}

void CChartView::OnZoomIn()
{
    ZoomAtRightGap(Qt::NoModifier);
}

void CChartView::OnZoomOut()
{
    // The direction travels as a modifier: Shift means zooming out here just as it does for a
    // click in magnify mode.
    ZoomAtRightGap(Qt::ShiftModifier);
}

void CChartView::OnSecurityDetails()
{
    m_plot.m_sidePanel.m_bVisible = !m_plot.m_sidePanel.m_bVisible;
    m_plot.update();
}

// The view's number and the plot's flag hold the same setting and have to change together, since
// the toggle reads the first and the plot has its own copy. OnRightAxis works the same way.
void CChartView::OnLeftAxis()
{
    m_nLeftAxis = m_nLeftAxis ? 0 : 1;
    m_plot.m_bLeftAxis = m_nLeftAxis != 0;
    m_plot.update();
}

void CChartView::OnMyTradesOnly()
{
    m_plot.m_sidePanel.m_bMyTradesOnly = !m_plot.m_sidePanel.m_bMyTradesOnly;
    m_plot.update();
}

void CChartView::OnRightAxis()
{
    m_nRightAxis = m_nRightAxis ? 0 : 1;
    m_plot.m_bRightAxis = m_nRightAxis != 0;
    m_plot.update();
}

// Carries out a click of the active tool. The pane comes from m_nCurrentPane, which OnLButtonDown
// sets from the hit before it calls this.
void CChartView::ToolClick(int32_t time, double value)
{
    switch (m_nToolMode) {
    case 1: AddMarker(m_nCurrentPane, value); break;
    case 2: AddTimeMarker(time); break;
    case 3:
        switch (m_nTrendlineClickState) {
        case 0:
            m_nTrendlineClickState = 1;
            ApplyCursor(kCursorFirstPoint);
            break;
        case 1:
            // The first point waits in m_trendlineDragCopy until the second click. Its value is
            // narrowed from double to float, as is that of the second point.
            m_trendlineDragCopy.m_v1 = _VALUE();
            m_trendlineDragCopy.m_v1.time = time;
            m_trendlineDragCopy.m_v1.value = float(value);
            m_nTrendlineClickState = 2;
            ApplyCursor(kCursorSecondPoint);
            break;
        case 2: {
            _VALUE second;
            second.time = time;
            second.value = float(value);
            // The line goes into the pane of the second click, because m_nCurrentPane has been set
            // anew by then.
            AddTrendline(m_nCurrentPane, m_trendlineDragCopy.m_v1, second);
            // Going back to state 1 rather than 0 leaves the tool on, so further lines can be
            // drawn one after another, two clicks each.
            m_nTrendlineClickState = 1;
            ApplyCursor(kCursorFirstPoint);
            break;
        }
        // An unknown state switches the tool off instead of leaving it stuck.
        default:
            m_nToolMode = 0;
            m_nTrendlineClickState = 0;
            ApplyCursor(kCursorNoTool);
            break;
        }
        break;
    default: break;
    }
}

// --- Selection -------------------------------------------------------------------------------------------------------

void CChartView::ClearSelection()
{
    for (CPlotSeries& s : m_plot.m_series)
        s.SetSelected(false);
    for (CPlotPane& pane : m_plot.m_panes) {
        // The focus flag marks the indicator that owns the selected series. SelectSeries sets it
        // and it has to go together with the series' own selection.
        for (CPlotIndicator* indicator : pane.m_indicators)
            indicator->m_nFlags &= ~CPlotIndicator::kFocusFlag;
        for (CPlotMarker& m : pane.m_markers)
            m.m_bSelected = false;
        for (CPlotTrendline& t : pane.m_trendlines)
            t.m_nSelection = 0;
    }
    for (CPlotTimeMarker& m : m_plot.m_timeMarkers)
        m.m_bSelected = false;
    // -1 means nothing selected, and the key handler goes by these numbers rather than by the
    // flags above. The panes' selection and m_currentIndicator are left alone, and no repaint is
    // asked for, so the caller sees to that.
    m_nSelectedSeries = -1;
    m_nSelectedMarker = -1;
    m_nSelectedTrendline = -1;
    m_nSelectedTimeMarker = -1;
}

// At most one pane is selected: the flags of all panes are cleared before the wanted one is set.
// Callers pass -1 to leave none selected. Objects inside the panes keep their selection.
void CChartView::SelectPane(int pane, bool on)
{
    for (CPlotPane& p : m_plot.m_panes)
        p.SetSelected(false);
    if (CPlotPane* p = m_plot.GetPane(pane))
        p->SetSelected(on);
    m_plot.update();
}

// Makes the series the sole selected object, since markers, time markers and trend lines are
// cleared first. An index outside the slots, such as -1, just clears the selection.
void CChartView::SelectSeries(int series, bool on)
{
    ClearSelection();
    if (series >= 0 && series < CPlot::kSlots) {
        m_plot.m_series[series].SetSelected(on);
        m_nSelectedSeries = series;
        if (CPlotIndicator* indicator = GetSeriesIndicator(series))
            indicator->m_nFlags |= CPlotIndicator::kFocusFlag;
    }
    m_plot.update();
}

void CChartView::SelectNextSeries(int from)
{
    // Starting from -1 makes slot 0 the first one looked at. From slot 2 the search begins at 3,
    // wraps round and reaches 2 itself last, so a lone series is selected again. With no slot in
    // use the selection stays as it was.
    int i = from >= 0 && from < CPlot::kSlots ? from : -1;
    for (int n = 0; n < CPlot::kSlots; ++n) {
        i = (i + 1) % CPlot::kSlots;
        if (m_plot.m_series[i].m_bInUse) {
            SelectSeries(i, true);
            return;
        }
    }
}

void CChartView::SelectPrevSeries(int from)
{
    int i = from >= 0 && from < CPlot::kSlots ? from : CPlot::kSlots;
    for (int n = 0; n < CPlot::kSlots; ++n) {
        // The slot count is added before the remainder so that stepping down from 0 gives the last
        // slot and not -1. An invalid start begins one past the end, which makes the last slot the
        // first one tried.
        i = (i - 1 + CPlot::kSlots) % CPlot::kSlots;
        if (m_plot.m_series[i].m_bInUse) {
            SelectSeries(i, true);
            return;
        }
    }
}

CPlotIndicator* CChartView::CurrentIndicator(int pane) const
{
    return pane >= 0 && pane < CPlot::kPanes ? m_currentIndicator[pane] : nullptr;
}

// Selects the k-th indicator of the pane through its first line. Where there is no such indicator,
// or it has no line, the selection is cleared and null returned; SelectNextIndicator and
// SelectPrevIndicator use this to step off either end of the list.
CPlotIndicator* CChartView::SelectLegendItem(int pane, int k)
{
    CPlotIndicator* indicator = GetPaneIndicator(pane, k);
    CPlotSeries* line = indicator ? indicator->GetLine(0) : nullptr;
    if (!line) {
        SelectSeries(-1, false);
        return nullptr;
    }
    SelectSeries(line->m_nIndex, true);
    m_currentIndicator[pane] = indicator;
    ApplyPaneSettingsOf(pane, indicator->m_nIndicatorId);
    return indicator;
}

void CChartView::SelectNextIndicator(int pane)
{
    const int count = CountPaneIndicators(pane);
    if (count == 0)
        return;
    // m_currentIndicator keeps its pointer when the selection is cleared, so it counts only while
    // a series is selected. With three indicators, repeated calls therefore go 0, 1, 2, none and
    // then 0 again.
    const int current = m_nSelectedSeries >= 0 ? int(m_plot.m_panes[pane].m_indicators.indexOf(m_currentIndicator[pane])) : -1;
    // Past the last one nothing is selected.
    SelectLegendItem(pane, current >= 0 ? current + 1 : 0);
}

void CChartView::SelectPrevIndicator(int pane)
{
    const int count = CountPaneIndicators(pane);
    if (count == 0)
        return;
    const int current = m_nSelectedSeries >= 0 ? int(m_plot.m_panes[pane].m_indicators.indexOf(m_currentIndicator[pane])) : -1;
    // The mirror of SelectNextIndicator: with three indicators the calls go 2, 1, 0, none and then
    // 2 again. Stepping back from 0 passes -1, which selects nothing.
    SelectLegendItem(pane, current >= 0 ? current - 1 : count - 1);
}

void CChartView::ToggleIndicatorVisibility(int pane, int k)
{
    if (CPlotIndicator* indicator = GetPaneIndicator(pane, k)) {
        indicator->SetVisible(!indicator->m_bVisible);
        m_plot.update();
    }
}

// --- Button down --------------------------------------------------------------------------------------------------------

void CChartView::OnLButtonDown(Qt::KeyboardModifiers flags, QPoint point)
{
    m_keys = flags;
    // m_ptPress stays fixed for telling a click from a drag, while m_ptLast moves along with the
    // drag steps.
    m_ptPress = m_ptLast = point;
    int splitter = -1;
    if (HitPaneSplitter(point, splitter)) {
        // Splitter i lies between panes i and i + 1. The drag works on the lower pane's height: an
        // inner area from 300 to 401 starts it at 100.
        const CPlotPane& lower = m_plot.m_panes[splitter + 1];
        m_nSplitterIndex = splitter;
        m_nSplitterDistance = lower.m_rcInner.bottom - lower.m_rcInner.top - 1;
        m_drag = Drag::Splitter;
        return;
    }
    if (HitRightBarrier(point)) {
        m_nBarrierPixels = m_plot.GetRightGapPixels();
        m_drag = Drag::Barrier;
        return;
    }
    int pane = -1;
    int32_t time = 0;
    double value = 0;
    // This comes before the hit test, so in magnify mode a click zooms even when it lands on a
    // marker or a series. Automatic scrolling is switched off in both the view and the plot, and
    // the press goes on as a pan until the button is released.
    if (m_nMagnifyMode && !m_plot.m_bAutoScaleX && PaneFromPoint(point, pane, time, value)) {
        m_nAutoScrollX = 0;
        m_plot.m_bAutoScrollX = false;
        ZoomAt(flags, point.x());
        m_nPanAnchorX = point.x();
        m_drag = Drag::Pan;
        return;
    }

    int index = -1;
    bool checkBox = false;
    const ChartHit hit = HitTest(point, pane, index, time, value, &checkBox);
    // The tool clicks, the object drags and the key handler all take their pane from here.
    m_nCurrentPane = pane;
    switch (hit) {
    case ChartHit::HitNone:
        SelectPane(-1, false);
        ClearSelection();
        return;
    case ChartHit::HitSeries:
        if (m_nToolMode == 0) {
            m_nSelectedSeries = index;
            SelectPane(m_nCurrentPane, true);
            SelectSeries(index, true);
            // The press is only noted, together with where the series came from. TrackPointer
            // decides whether it becomes a drag, and DropSeries reads the source on release.
            m_bSeriesPressed = true;
            m_nSourcePane = m_nCurrentPane;
            m_nSourceSeries = index;
            m_nTargetPane = -1;
            break;
        }
        [[fallthrough]];
    case ChartHit::HitPane:
        ClearSelection();
        SelectPane(m_nCurrentPane, true);
        if (m_nToolMode == 0) {
            // With automatic horizontal scaling there is nothing to pan, so the press just selects
            // the pane.
            if (!m_plot.m_bAutoScaleX) {
                m_nPanAnchorX = point.x();
                m_drag = Drag::Pan;
            }
        } else {
            ToolClick(time, value);
        }
        break;
    case ChartHit::HitMarker:
    case ChartHit::HitTimeMarker:
    case ChartHit::HitTrendline:
    case ChartHit::HitTrendlineStart:
    case ChartHit::HitTrendlineEnd:
    case ChartHit::HitChannelUpper:
    case ChartHit::HitChannelLower:
    case ChartHit::HitChannelMedian: StartObjectDrag(hit, index, flags, point, time, value); break;
    case ChartHit::HitLegend:
        // The drag starts even when the press hits an item or its check box. Without movement it
        // changes nothing, so a plain click still selects or toggles below.
        if (m_plot.m_panes[pane].m_legend.m_bMovable) {
            m_nLegendPane = pane;
            m_drag = Drag::Legend;
        }
        if (checkBox)
            ToggleIndicatorVisibility(pane, index);
        else
            SelectLegendItem(pane, index);
        break;
    case ChartHit::HitPaneButtons: {
        CPlotPane& p = m_plot.m_panes[pane];
        if (index == 0 || index == 1) {
            // Button 0 switches between states 2 and 1, button 1 between 3 and 1. From state 3,
            // button 0 gives 2, and pressed again gives 1. The time axis is placed again because
            // the pane states have changed.
            const int other = index == 0 ? 2 : 3;
            p.m_nState = p.m_nState == other ? 1 : other;
            PlaceTimeAxis();
            SelectPane(pane, true);
        } else if (index == 2 && pane != 0) {
            RemovePane(pane);
            PlaceTimeAxis();
        }
        break;
    }
    case ChartHit::HitLeftAxis:
    case ChartHit::HitRightAxis:
    case ChartHit::HitInfoPanel:
        // A tool finds no pane here: nothing is made.
        if (m_nToolMode != 0) {
            ClearSelection();
            SelectPane(-1, false);
        }
        break;
    default: break;
    }
    // SelectPane touches the pane flags alone, so the object selected in the switch stays
    // selected.
    SelectPane(m_nCurrentPane, true);
}

void CChartView::StartObjectDrag(ChartHit hit, int index, Qt::KeyboardModifiers flags, QPoint point, int32_t time,
                                 double value)
{
    (void)point;
    const int pane = m_nCurrentPane;
    if (hit == ChartHit::HitMarker) {
        CPlotMarker* clicked = m_plot.GetMarker(pane, index);
        if (!clicked)
            return;
        m_nSelectedMarker = index;
        // The marker's own value before the drag is kept, not the value under the pointer, which
        // may be a few pixels off.
        m_dDragOriginValue = clicked->m_fValue;
        // With Ctrl the clicked marker becomes the template and a new one is added at the
        // pointer's value. The selection below goes by m_nSelectedMarker as it stands after that
        // call, not by index.
        if (Ctrl(flags)) {
            m_markerTemplate = *clicked;
            AddMarker(pane, value);
        }
        m_drag = Drag::Marker;
        SelectMarker(pane, m_nSelectedMarker, true);
        return;
    }
    if (hit == ChartHit::HitTimeMarker) {
        CPlotTimeMarker* clicked = m_plot.GetTimeMarker(index);
        if (!clicked)
            return;
        m_nSelectedTimeMarker = index;
        m_nDragOriginTime = clicked->m_nTime;
        if (Ctrl(flags)) {
            m_timeMarkerTemplate = *clicked;
            AddTimeMarker(time);
        }
        m_drag = Drag::TimeMarker;
        SelectTimeMarker(m_nSelectedTimeMarker, true);
        return;
    }
    CPlotTrendline* clicked = m_plot.GetTrendline(pane, index);
    if (!clicked)
        return;
    m_nSelectedTrendline = index;
    if (Ctrl(flags)) {
        m_trendlineTemplate = *clicked;
        // A selected line leaves an exact copy to drag; an unselected one moves itself.
        if (clicked->m_nSelection >= 1 && clicked->m_nSelection <= 3)
            AddTrendline(pane, clicked->m_v1, clicked->m_v2);
    }
    m_trendlineDragCopy = *clicked;
    m_drag = Drag::Trendline;
    // The part that was hit is stored as the selection: 1 the start, 2 the end, 3 the whole line.
    SelectTrendline(pane, m_nSelectedTrendline, PartOfHit(hit));
}

// --- Moves and button up --------------------------------------------------------------------------------------------------

void CChartView::StepDrag(QPoint point)
{
    switch (m_drag) {
    case Drag::Splitter:
        if (point.y() != m_ptLast.y()) {
            // Moving up makes the lower pane taller: from y 300 to 290 adds 10 to its height.
            m_nSplitterDistance += m_ptLast.y() - point.y();
            m_ptLast = point;
            ResizePanesAtSplitter(m_nSplitterIndex, m_nSplitterDistance);
        }
        break;
    case Drag::Barrier:
        if (point.x() != m_ptLast.x()) {
            // Moving left widens the gap. With a gap of 10 at x 500, a move to 490 makes it 20.
            int gap = m_nBarrierPixels + m_ptLast.x() - point.x();
            const int width = m_plot.m_panes[0].m_rcPlot.Width();
            int x = point.x();
            if (gap < 0) {
                // When the gap hits a limit, m_ptLast is set to where the pointer was when it got
                // there, not to where it is now. With a gap of 10 at x 500, a move to 530 gives
                // gap 0 and x 510. The barrier then starts moving again once the pointer comes
                // back past 510, so the two stay together.
                x = m_ptLast.x() + m_nBarrierPixels;
                gap = 0;
            } else if (gap > width) {
                x += gap - width;
                gap = width;
            }
            m_nBarrierPixels = gap;
            m_ptLast = QPoint(x, point.y());
            // The new gap is handed over through m_nBarrierPixels, so the member must be set
            // before this call.
            SetRightBarrierPixels();
            FitTimeRange();
        }
        break;
    case Drag::Legend:
        if (point != m_ptLast) {
            CPlotLegendItem& legend = m_plot.m_panes[m_nLegendPane].m_legend;
            const int dx = point.x() - m_ptLast.x();
            // A legend with m_bRight set has its horizontal offset counted the other way, so a
            // move of 5 to the right shifts the rectangle by -5.
            legend.m_rect.Offset(legend.m_bRight ? -dx : dx, point.y() - m_ptLast.y());
            m_ptLast = point;
            m_plot.update();
        }
        break;
    case Drag::Pan:
        if (point.x() != m_ptLast.x()) {
            // PanBy gets the step since the last move, not the distance from the press, so
            // m_ptLast has to advance each time.
            PanBy(point.x() - m_ptLast.x());
            m_ptLast = point;
        }
        break;
    case Drag::Marker: DragMarker(point); break;
    case Drag::TimeMarker: DragTimeMarker(point); break;
    case Drag::Trendline: DragTrendline(point); break;
    case Drag::None: break;
    }
}

void CChartView::OnMouseMove(Qt::KeyboardModifiers flags, QPoint point)
{
    m_keys = flags;
    if (m_drag != Drag::None) {
        StepDrag(point);
        return;
    }
    // No tooltip is shown while a series is held down.
    if (m_bSeriesPressed) {
        m_ptLast = point;
        return;
    }
    // The tooltip is updated when the position has really changed, not for repeated events at the
    // same point.
    if (point != m_ptLastTip) {
        UpdateTooltip(point);
        m_ptLastTip = point;
    }
}

void CChartView::EndDrag(Qt::KeyboardModifiers flags, QPoint point)
{
    (void)flags;
    // The kind of drag is kept in a local because m_drag is reset before the recalculation that
    // depends on it.
    const Drag drag = m_drag;
    // A last step takes in the release point, which may differ from that of the last move.
    StepDrag(point);
    m_drag = Drag::None;
    // A marker's drag recalculates the indicators once at the end, as OnKeyUp does for one moved
    // by keys. A trend line needs just its own recalculation, the other drags none.
    if (drag == Drag::Marker)
        RecalcAllPanes();
    else if (drag == Drag::Trendline)
        RecalcTrendline(m_nCurrentPane, m_nSelectedTrendline);
    m_plot.update();
}

void CChartView::OnLButtonUp(Qt::KeyboardModifiers flags, QPoint point)
{
    m_keys = flags;
    if (m_drag != Drag::None) {
        EndDrag(flags, point);
        return;
    }
    if (m_bSeriesPressed) {
        // This runs for a plain click on a series as well; DropSeries then finds the source pane
        // under the pointer and changes nothing.
        DropSeries(flags, point);
        m_bSeriesPressed = false;
        m_bSeriesDragging = false;
    }
}

void CChartView::DropSeries(Qt::KeyboardModifiers flags, QPoint point)
{
    int pane = -1;
    int32_t time = 0;
    double value = 0;
    if (PaneFromPoint(point, pane, time, value)) {
        m_nTargetPane = pane;
        if (pane == m_nSourcePane)
            return;
        // A series without an indicator behind it cannot be moved to another pane, so the drop has
        // no effect.
        CPlotIndicator* source = GetSeriesIndicator(m_nSourceSeries);
        if (!source)
            return;
        CPlotIndicator* copy = AddIndicator(pane, source->m_nIndicatorId, false);
        if (copy) {
            // The settings have to be in place before RecalcPane, or the copy would be calculated
            // with the parameters it was created with.
            CopyIndicatorSettings(copy, source);
            ApplyIndicatorPaneSettings(pane);
            RecalcPane(pane);
        }
        m_plot.update();
        // Ctrl keeps the original as well as the copy. It is asked only after a drop in a pane; a
        // drop outside the panes removes the indicator with or without it.
        if (Ctrl(flags))
            return;
    }
    // Moved to another pane, or dropped where no pane is: the dragged one goes.
    RemoveIndicatorOfSeries(m_nSourceSeries, false);
}

void CChartView::CopyIndicatorSettings(CPlotIndicator* target, CPlotIndicator* source)
{
    // Both must have the same number of lines, because the loop below walks the two lists with one
    // index.
    if (!target || !source || target->m_lines.size() != source->m_lines.size())
        return;
    IndicatorParams(target) = IndicatorParams(source);
    std::copy(std::begin(source->m_crLines), std::end(source->m_crLines), std::begin(target->m_crLines));
    std::copy(std::begin(source->m_nLineStyles), std::end(source->m_nLineStyles), std::begin(target->m_nLineStyles));
    std::copy(std::begin(source->m_nLineWidths), std::end(source->m_nLineWidths), std::begin(target->m_nLineWidths));
    for (qsizetype k = 0; k < source->m_lines.size(); ++k) {
        // Just the look of the line is taken over. The target's slot number and its in-use flag
        // remain its own, since two series cannot share a slot.
        const CPlotSeries& from = *source->m_lines[k];
        CPlotSeries& to = *target->m_lines[k];
        to.m_crLine = from.m_crLine;
        to.m_crUp = from.m_crUp;
        to.m_crDown = from.m_crDown;
        to.m_crEmpty = from.m_crEmpty;
        to.m_nPenStyle = from.m_nPenStyle;
        to.m_nPenWidth = from.m_nPenWidth;
        to.m_bNodes = from.m_bNodes;
        to.m_bLinkBars = from.m_bLinkBars;
        to.m_bTrackLast = from.m_bTrackLast;
        to.m_nBarStyle = from.m_nBarStyle;
    }
}

// --- Double click ------------------------------------------------------------------------------------------------------------

void CChartView::OnLButtonDblClk(Qt::KeyboardModifiers flags, QPoint point)
{
    m_keys = flags;
    int splitter = -1;
    if (HitPaneSplitter(point, splitter) || HitRightBarrier(point))
        return;
    int pane = -1;
    int32_t time = 0;
    double value = 0;
    // Qt delivers the second press of a double click as this event instead of a press, so the zoom
    // is repeated here and quick clicks zoom one step each. Unlike in OnLButtonDown, no pan
    // starts.
    if (m_nMagnifyMode && !m_plot.m_bAutoScaleX && PaneFromPoint(point, pane, time, value)) {
        m_nAutoScrollX = 0;
        m_plot.m_bAutoScrollX = false;
        ZoomAt(flags, point.x());
        return;
    }
    int index = -1;
    bool checkBox = false;
    const ChartHit hit = HitTest(point, pane, index, time, value, &checkBox);
    switch (hit) {
    case ChartHit::HitPane:
    case ChartHit::HitSeries:
        // With a tool on, the second click of a double click places nothing, so the two points of
        // a trend line need two separate clicks.
        if (m_nToolMode != 0)
            return;
        m_nCurrentPane = pane;
        if (hit == ChartHit::HitPane) {
            ClearSelection();
        } else {
            // The selection is made before the request is posted, because m_nSelectedSeries is
            // read at that moment. For an empty pane ClearSelection has made it -1.
            m_nSelectedSeries = index;
            SelectSeries(index, true);
        }
        SelectPane(pane, true);
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
        break;
    case ChartHit::HitMarker:
        m_nCurrentPane = pane;
        SelectMarker(pane, index, true);
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
        break;
    case ChartHit::HitTimeMarker:
        m_nCurrentPane = pane;
        SelectTimeMarker(index, true);
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
        break;
    case ChartHit::HitTrendline:
    case ChartHit::HitTrendlineStart:
    case ChartHit::HitTrendlineEnd:
    case ChartHit::HitChannelUpper:
    case ChartHit::HitChannelLower:
    case ChartHit::HitChannelMedian:
        m_nCurrentPane = pane;
        SelectTrendline(pane, index, PartOfHit(hit));
        PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
        break;
    case ChartHit::HitLegend:
        m_nCurrentPane = pane;
        if (checkBox) {
            // The first click already toggled the indicator through OnLButtonDown, so a double
            // click toggles it back and each click counts.
            ToggleIndicatorVisibility(pane, index);
        } else if (index != -2) {
            // Where the item has no indicator to select, the pane's indicator list is requested
            // instead of the properties.
            if (SelectLegendItem(pane, index))
                PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries);
            else
                PostChartRequest(WM_CHART_INDICATORS, m_nCurrentPane, 0);
        }
        break;
    default: break;
    }
}

// --- Keys -------------------------------------------------------------------------------------------------------------------------

bool CChartView::OnKeyDown(int key, Qt::KeyboardModifiers flags)
{
    m_keys = flags;
    const bool keypad = flags & Qt::KeypadModifier;
    const bool paneValid = m_plot.GetPane(m_nCurrentPane) != nullptr;
    // Markers and trend lines belong to a pane, so they count only while the current pane exists.
    // Time markers belong to the whole plot and need no pane.
    const bool marker = paneValid && m_nSelectedMarker != -1;
    const bool timeMarker = m_nSelectedTimeMarker != -1;
    const bool trendline = paneValid && m_nSelectedTrendline != -1;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Qt usually reports Shift+Tab as Backtab, but a Tab with Shift held is taken the same
        // way.
        const bool back = key == Qt::Key_Backtab || Shift(flags);
        if (marker)
            back ? SelectPrevMarker(m_nCurrentPane, m_nSelectedMarker) : SelectNextMarker(m_nCurrentPane, m_nSelectedMarker);
        else if (timeMarker)
            back ? SelectPrevTimeMarker(m_nSelectedTimeMarker) : SelectNextTimeMarker(m_nSelectedTimeMarker);
        else if (trendline)
            back ? SelectPrevTrendline(m_nCurrentPane, m_nSelectedTrendline)
                 : SelectNextTrendline(m_nCurrentPane, m_nSelectedTrendline);
        else if (m_nSelectedSeries != -1)
            back ? SelectPrevSeries(m_nSelectedSeries) : SelectNextSeries(m_nSelectedSeries);
        else
            return false;
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: PostChartRequest(WM_CHART_ITEMPROPERTIES, m_nCurrentPane, m_nSelectedSeries); return true;
    case Qt::Key_Escape:
        // Ends the magnifier and the tool but is not swallowed, so others can react to Escape too.
        // m_nElementType stays, and Insert can bring the same tool back.
        m_nMagnifyMode = 0;
        m_nToolMode = 0;
        return false;
    case Qt::Key_Space:
        if (!trendline)
            return false;
        CycleTrendlinePart();
        return true;
    case Qt::Key_PageUp: OnHScroll(SB_PAGELEFT, 0); return true;
    case Qt::Key_PageDown: OnHScroll(SB_PAGERIGHT, 0); return true;
    case Qt::Key_End: OnHScroll(SB_RIGHT, 0); return true;
    case Qt::Key_Home: OnHScroll(SB_LEFT, 0); return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int dir = key == Qt::Key_Left ? -1 : 1;
        // A marker has a value but no time, so with a marker selected these keys still scroll the
        // chart.
        if (timeMarker)
            NudgeTimeMarker(dir);
        else if (trendline)
            NudgeTrendlineTime(dir);
        else
            OnHScroll(dir < 0 ? SB_LINELEFT : SB_LINERIGHT, 0);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int dir = key == Qt::Key_Up ? 1 : -1;
        // A time marker has no value to change, so with one selected these keys step through the
        // pane's indicators.
        if (marker)
            NudgeMarkerValue(dir);
        else if (trendline)
            NudgeTrendlineValue(dir);
        else if (dir > 0)
            SelectPrevIndicator(m_nCurrentPane);
        else
            SelectNextIndicator(m_nCurrentPane);
        return true;
    }
    case Qt::Key_Insert:
        // With a tool on, Insert goes to the next one in the ring 1, 2, 3, 1: 2 % 3 + 1 is 3 and 3
        // % 3 + 1 is 1. With none on, the tool remembered in m_nElementType is taken as it is.
        if (m_nToolMode != 0)
            m_nElementType = m_nElementType % 3 + 1;
        m_nToolMode = m_nElementType;
        if (m_nToolMode == 3)
            m_nTrendlineClickState = 1;
        ApplyCursor(m_nToolMode == 3 ? kCursorTrendlineTool : ToolCursor());
        return true;
    case Qt::Key_Delete: DeleteSelectedObject(); return true;
    case Qt::Key_I:
    case Qt::Key_L:
    case Qt::Key_M:
    case Qt::Key_R:
    case Qt::Key_T:
        // Combinations with Ctrl are left to others, such as shortcuts of the program.
        if (Ctrl(flags))
            return false;
        switch (key) {
        case Qt::Key_I: OnSecurityDetails(); break;
        case Qt::Key_L: OnLeftAxis(); break;
        case Qt::Key_M: OnMyTradesOnly(); break;
        case Qt::Key_R: OnRightAxis(); break;
        default: OnTimeAxis(); break;
        }
        return true;
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // These count on the numeric keypad alone, and only with a trend line selected; the same
        // characters from the main keys pass on.
        if (!keypad || !trendline)
            return false;
        if (key == Qt::Key_Asterisk)
            ToggleAutoTrend();
        else if (key == Qt::Key_Plus)
            IncreaseTrendOrder();
        else
            DecreaseTrendOrder();
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (!trendline)
            return false;
        key == Qt::Key_BracketLeft ? ToggleLeftExtension() : ToggleRightExtension();
        return true;
    default: return false;
    }
}

bool CChartView::OnKeyUp(int key, Qt::KeyboardModifiers flags)
{
    m_keys = flags;
    // OnKeyDown uses up the presses of these two keys, so their releases are taken here as well.
    // Other releases pass on.
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // A marker moved by keys: the indicators of its pane follow once the key is let go.
    const CPlotMarker* m = m_plot.GetMarker(m_nCurrentPane, m_nSelectedMarker);
    if (m && m->m_bSelected) {
        RecalcAllPanes();
        m_plot.update();
    }
    return true;
}
