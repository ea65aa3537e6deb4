#pragma once
// The pointer and the keys of a test driven through a history chart's plot
// window, with what the input suites read back: hits, the legend and button
// boxes on the screen, counts of chart objects.
#include "historychart/ChartView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace chartfix {

// What the input helpers share: a view laid out at a fixed size, the
// pointer and keys driven through the plot window.
class InputDriver {
public:
    CChartView* m_view = nullptr;
    CPlot& Plot() const { return m_view->m_plot; }
    // Paints the plot: the layout every hit test reads.
    void Lay() const { Plot().grab(); }
    QPoint Px(int pane, double time, double value) const { return Plot().ValueToPointD(pane, time, value); }
    void Move(QPoint p) const { QTest::mouseMove(&Plot(), p); }
    // A move with keys held (the test's mouse moves carry none).
    void MoveWith(QPoint p, Qt::KeyboardModifiers keys) const
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(Plot().mapToGlobal(p)), Qt::NoButton, Qt::NoButton, keys);
        QApplication::sendEvent(&Plot(), &e);
    }
    void Press(QPoint p, Qt::KeyboardModifiers keys = {}) const { QTest::mousePress(&Plot(), Qt::LeftButton, keys, p); }
    void Release(QPoint p, Qt::KeyboardModifiers keys = {}) const
    {
        QTest::mouseRelease(&Plot(), Qt::LeftButton, keys, p);
    }
    void Click(QPoint p, Qt::KeyboardModifiers keys = {}) const
    {
        Move(p);
        QTest::mouseClick(&Plot(), Qt::LeftButton, keys, p);
    }
    void DoubleClick(QPoint p) const
    {
        Move(p);
        QTest::mouseDClick(&Plot(), Qt::LeftButton, {}, p);
    }
    // Press, moves in steps, release.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) const
    {
        Move(from);
        Press(from, keys);
        for (int i = 1; i <= 4; ++i)
            Move(from + (to - from) * i / 4);
        Release(to, keys);
    }
    void Key(int key, Qt::KeyboardModifiers keys = {}) const { QTest::keyClick(&Plot(), Qt::Key(key), keys); }
    ChartHit Hit(QPoint p, int* index = nullptr, int* pane = nullptr, bool* box = nullptr) const
    {
        int k = -1, i = -1;
        int32_t t = 0;
        double v = 0;
        const ChartHit hit = m_view->HitTest(p, k, i, t, v, box);
        if (index)
            *index = i;
        if (pane)
            *pane = k;
        return hit;
    }
    // The legend box and the button box of a pane, on the screen.
    Edges LegendBox(int pane) const
    {
        const CPlotPane& p = Plot().m_panes[pane];
        Edges r = p.m_legend.m_rect;
        r.Offset(p.m_rcPlot.left, p.m_rcPlot.top);
        return r;
    }
    Edges ButtonBox(int pane) const
    {
        const CPlotPane& p = Plot().m_panes[pane];
        const int w = p.m_rcPlot.Width();
        Edges r(w - p.m_buttons.m_rect.right, p.m_buttons.m_rect.top, w - p.m_buttons.m_rect.left, p.m_buttons.m_rect.bottom);
        r.Offset(p.m_rcPlot.left, p.m_rcPlot.top);
        return r;
    }
    const CPlotMarker& Marker(int pane, int m) const { return Plot().m_panes[pane].m_markers[m]; }
    int Markers(int pane, bool userOnly = true) const
    {
        int n = 0;
        for (const CPlotMarker& m : Plot().m_panes[pane].m_markers)
            n += m.m_bInUse && (!userOnly || m.m_bUserMarker) ? 1 : 0;
        return n;
    }
    int Trendlines(int pane) const
    {
        int n = 0;
        for (const CPlotTrendline& t : Plot().m_panes[pane].m_trendlines)
            n += t.m_bInUse ? 1 : 0;
        return n;
    }
};

} // namespace chartfix
