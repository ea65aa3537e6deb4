// The window of the data the view shows on its one horizontal axis: zoom,
// the empty space after the last point, automatic scrolling and fitting,
// the scroll bar of the bottom strip, zooming at a point and panning; and
// how the plot's height is shared among its panes.
#include "historychart/ChartView.h"

#include "historychart/HistoryBars.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int64_t SpanOf(const CPlot& plot)
{
    int32_t start = 0, end = 0;
    plot.GetTimeRange(start, end);
    return int64_t(end) - start;
}

// The visible range moved by `by`, its scale kept.
void ShiftRange(CPlot& plot, int64_t by)
{
    int32_t start = 0, end = 0;
    plot.GetTimeRange(start, end);
    plot.SetTimeRange(Clamp32(start + by), Clamp32(end + by), true);
}

} // namespace

void CChartView::SetScaleX(int code, bool rescaleBarrier)
{
    m_nScaleX = code;
    const int64_t s0 = std::max<int64_t>(SpanOf(m_plot), 1);
    m_plot.SetTimeZoom(code);
    const int64_t s1 = SpanOf(m_plot);
    if (rescaleBarrier)
        m_nRightBarrier = Clamp32(s1 * m_nRightBarrier / s0);
    if (m_nRightBarrier < 0)
        m_nRightBarrier = 0;
    if (m_nRightBarrier > s1)
        m_nRightBarrier = Clamp32(s1 - s1 / 60);
    m_plot.SetRightBarrier(m_nRightBarrier);
    UpdateScrollBar();
    ApplyScrollPosition();
}

bool CChartView::ViewTimeBounds(int32_t& first, int32_t& last) const
{
    if (!m_plot.GetDataTimeBounds(first, last))
        return false;
    // A bar is drawn rightwards from its start: at the range's very start
    // it stood on the pane's left border. One bar's room keeps it clear, as
    // the barrier keeps the last one clear of the right border.
    if (m_plot.m_series[0].HasPoints())
        first = Clamp32(int64_t(first) - m_plot.m_series[0].Interval());
    return true;
}

void CChartView::UpdateScrollBar()
{
    if (!m_plot.m_series[0].HasPoints()) {
        m_pScroll->EnableArrows(false);
        return;
    }
    m_plot.SetRightBarrier(m_nRightBarrier);
    int32_t first = 0, last = 0, start = 0, end = 0;
    ViewTimeBounds(first, last);
    m_plot.GetTimeRange(start, end);
    SCROLLINFO info;
    // A position is the window's start after the data's first time, and the
    // bar stops one page before nMax + 1: the furthest start, with the window
    // ending at the data's last time, is last - first - page. A range up to
    // last - first would let the window end one past the data and its start
    // one past the first bar, which the whole history then did not draw.
    info.nMin = 0;
    info.nMax = Clamp32(std::max<int64_t>(int64_t(last) - first - 1, 0));
    info.nPage = unsigned(std::clamp<int64_t>(int64_t(end) - start, 0, INT32_MAX));
    info.nPos = Clamp32(int64_t(start) - first + (m_plot.m_bAutoScrollX ? m_nRightBarrier : 0));
    // The strip shows the bar: it repaints once, after the change.
    m_pScroll->SetScrollInfo(info, m_nStatusBar == 0);
    m_pScroll->EnableArrows(CScrollBarMapping::MaxPosition(info) > info.nMin);
    if (m_plot.m_bAutoScrollX)
        ApplyScrollPosition();
}

void CChartView::ApplyScrollPosition()
{
    if (!m_plot.m_series[0].HasPoints())
        return;
    const SCROLLINFO info = m_pScroll->GetScrollInfo();
    int32_t first = 0, last = 0;
    ViewTimeBounds(first, last);
    const int64_t start = int64_t(first) + info.nPos;
    m_plot.SetTimeRange(Clamp32(start), Clamp32(start + SpanOf(m_plot)), true);
    m_plot.update();
}

void CChartView::OnHScroll(int code, int pos)
{
    if (!m_plot.m_series[0].HasPoints())
        return;
    const SCROLLINFO info = m_pScroll->GetScrollInfo();
    const int64_t line = info.nPage / 60;
    int64_t next = info.nPos;
    bool set = true;
    switch (code) {
    case SB_LINELEFT: next = info.nPos - line; break;
    case SB_LINERIGHT: next = info.nPos + line; break;
    case SB_PAGELEFT: next = int64_t(info.nPos) - info.nPage; break;
    case SB_PAGERIGHT: next = int64_t(info.nPos) + info.nPage; break;
    case SB_THUMBTRACK: next = pos; break;
    case SB_LEFT: next = info.nMin; break;
    case SB_RIGHT: next = int64_t(info.nMax) - info.nPage + line; break;
    default: set = false; break;
    }
    if (set)
        m_pScroll->SetScrollPos(Clamp32(next), true);
    const SCROLLINFO now = m_pScroll->GetScrollInfo();
    const bool atEnd = now.nPos >= CScrollBarMapping::MaxPosition(now);
    m_nAutoScrollX = atEnd ? 1 : 0;
    m_plot.m_bAutoScrollX = atEnd;
    ApplyScrollPosition();
}

void CChartView::FitTimeRange()
{
    int32_t first = 0, last = 0;
    if (!m_plot.m_bAutoScaleX || !ViewTimeBounds(first, last))
        return;
    m_plot.SetTimeRange(first, last, true);
    UpdateScrollBar();
}

void CChartView::EnsureTimeVisible(int32_t time)
{
    int32_t start = 0, end = 0;
    m_plot.GetTimeRange(start, end);
    const int64_t span = int64_t(end) - start;
    int64_t m = std::max(m_plot.m_series[0].m_nBarInterval, 1);
    if (m > span)
        m = span / 2;
    if (time <= start)
        m_plot.SetTimeRange(Clamp32(int64_t(time) - m), Clamp32(int64_t(time) - m + span), true);
    else if (time >= end)
        m_plot.SetTimeRange(Clamp32(int64_t(time) + m - span), Clamp32(int64_t(time) + m), true);
    else {
        m_plot.update();
        return;
    }
    m_nAutoScrollX = 0;
    m_plot.m_bAutoScrollX = false;
    UpdateScrollBar();
    m_plot.update();
}

void CChartView::ZoomAt(Qt::KeyboardModifiers keys, int x)
{
    const int code = (keys & Qt::ShiftModifier) ? std::min(m_nScaleX + 1, 9) : std::max(m_nScaleX - 1, -2);
    // At either end of the zoom codes there is no step to take.
    if (code == m_nScaleX)
        return;
    const int32_t t0 = m_plot.XToTime(x);
    SetScaleX(code, true);
    const int32_t t1 = m_plot.XToTime(x);
    ShiftRange(m_plot, -(int64_t(t1) - t0));
    UpdateScrollBar();
    m_plot.update();
}

void CChartView::PanBy(int dx)
{
    m_nAutoScrollX = 0;
    m_plot.m_bAutoScrollX = false;
    const int64_t d = int64_t(m_plot.XToTime(m_nPanAnchorX + dx)) - m_plot.XToTime(m_nPanAnchorX);
    ShiftRange(m_plot, -d);
    UpdateScrollBar();
    m_plot.update();
}

void CChartView::SetRightBarrierPixels()
{
    m_nRightBarrier = Clamp32(int64_t(m_nBarrierPixels * m_plot.m_dSecPerPixel));
    m_plot.SetRightBarrier(m_nRightBarrier);
    UpdateScrollBar();
}

void CChartView::OnTimeAutoscroll()
{
    m_nAutoScrollX = m_nAutoScrollX ? 0 : 1;
    m_plot.m_bAutoScrollX = m_nAutoScrollX != 0;
    m_plot.update();
    if (m_nAutoScrollX)
        OnHScroll(SB_RIGHT, 0);
    ApplyScrollPosition();
}

void CChartView::OnTimeAxis()
{
    m_nTimeAxis = m_nTimeAxis ? 0 : 1;
    PlaceTimeAxis();
}

void CChartView::OnAutoScaleX()
{
    const bool wasOn = m_plot.m_bAutoScaleX;
    m_plot.m_bAutoScaleX = !wasOn;
    if (wasOn) {
        SetScaleX(m_nScaleX, true);
    } else {
        int32_t first = 0, last = 0;
        if (ViewTimeBounds(first, last)) {
            m_plot.SetTimeRange(first, last, true);
            UpdateScrollBar();
        }
    }
    m_plot.update();
}

// --- Panes -----------------------------------------------------------------------------------------------------

void CChartView::NormalisePaneHeights()
{
    std::vector<CPlotPane*> counted;
    for (CPlotPane& pane : m_plot.m_panes)
        if (pane.m_nIndex == 0 || pane.m_bInUse)
            counted.push_back(&pane);
    std::vector<int32_t> weights;
    for (const CPlotPane* pane : counted)
        weights.push_back(pane->m_nHeightWeight);
    const std::vector<int32_t> normalised = NormalisedWeights(weights);
    for (size_t i = 0; i < counted.size(); ++i)
        counted[i]->m_nHeightWeight = normalised[i];
}

void CChartView::ResizePanesAtSplitter(int splitter, int distance)
{
    const int lowerIndex = splitter + 1;
    CPlotPane* lower = m_plot.GetPane(lowerIndex);
    if (!lower || !lower->m_bInUse) {
        m_plot.update();
        return;
    }
    int64_t pixels = 0, weights = 0;
    for (const CPlotPane& pane : m_plot.m_panes) {
        if (!pane.m_bInUse)
            continue;
        pixels += pane.m_rcInner.Height();
        weights += pane.m_nHeightWeight;
    }
    CPlotPane* upper = &m_plot.m_panes[0];
    for (int p = lowerIndex - 1; p >= 0; --p) {
        if (m_plot.m_panes[p].m_bInUse) {
            upper = &m_plot.m_panes[p];
            break;
        }
    }
    const int y = lower->m_rcInner.bottom - distance;
    lower->m_rcInner.top = y;
    upper->m_rcInner.bottom = y;
    const int upperHeight = upper->m_rcInner.Height();
    if (upperHeight >= 10 && lower->m_rcInner.Height() >= 22) {
        if (pixels == 0) {
            upper->m_nHeightWeight = lower->m_nHeightWeight = 500;
        } else {
            const int64_t both = int64_t(upper->m_nHeightWeight) + lower->m_nHeightWeight;
            const int64_t upperWeight = upperHeight * weights / pixels;
            upper->m_nHeightWeight = Clamp32(upperWeight);
            lower->m_nHeightWeight = Clamp32(both - upperWeight);
        }
    }
    m_plot.update();
}

void CChartView::PlaceTimeAxis()
{
    for (CPlotPane& pane : m_plot.m_panes) {
        if (pane.m_bInUse && pane.m_nState == 3) {
            pane.m_bTimeAxis = m_nTimeAxis != 0;
            m_plot.update();
            return;
        }
    }
    CPlotPane* last = nullptr;
    for (CPlotPane& pane : m_plot.m_panes) {
        if (!pane.m_bInUse)
            continue;
        pane.m_bTimeAxis = false;
        last = &pane;
    }
    if (last)
        last->m_bTimeAxis = m_nTimeAxis != 0;
    m_plot.update();
}
