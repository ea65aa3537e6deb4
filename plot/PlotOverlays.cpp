/*
 * Evaluates trend polynomials and lets an indicator borrow parts of a plot. An indicator takes
 * free series slots for its lines and free markers of its pane for its levels; the plot keeps the
 * storage, and the indicator holds just pointers to it in two lists. Releasing hands the slots
 * back for the next taker, and the destructor does that for both lists, so the plot has to outlive
 * its indicators. The pane must be set before lines or levels are added.
 */
#include "plot/PlotOverlays.h"

#include "plot/Plot.h"

#include <algorithm>

CPlotMarker::CPlotMarker() : m_crColor(GetSystemColours().windowText) {}

CPlotTimeMarker::CPlotTimeMarker() : m_crColor(GetSystemColours().windowText) {}

CPlotTrendline::CPlotTrendline() : m_crColor(GetSystemColours().windowText) {}

double CPlotTrendline::Evaluate(double x) const
{
    if (m_nOrder < 0)
        return 0;
    // There are eight coefficients: a higher order adds no terms.
    const int order = std::min(m_nOrder, kMaxOrder);
    // Horner's scheme, from the highest term down. For 2 + 3x + x^2 at x = 2 the sum is 1, then 1
    // * 2 + 3 = 5, then 5 * 2 + 2 = 12.
    double sum = 0;
    for (int i = order; i >= 0; --i)
        sum = sum * x + m_coef[i];
    return sum;
}

double CPlotTrendline::Slope(double x) const
{
    if (m_nOrder < 1)
        return 0;
    const int order = std::min(m_nOrder, kMaxOrder);
    double sum = 0;
    // The constant drops out. The same polynomial at 2 gives 2 * 1 = 2, then 2 * 2 + 1 * 3 = 7.
    for (int i = order; i >= 1; --i)
        sum = sum * x + i * m_coef[i];
    return sum;
}

CPlotLegendItem::CPlotLegendItem(Kind kind)
    : m_crText(GetSystemColours().windowText),
      m_crBackground(GetSystemColours().window),
      m_crBorder(GetSystemColours().grayText)
{
    if (kind == Legend) {
        m_rect = Edges(6, 4, 24, 14);
    } else {
        m_rect = Edges(5, 4, 28, 11);
        m_bBorder = true;
        m_bRight = true;
        m_bVisibility = true;
    }
}

CPlotIndicator::CPlotIndicator(CPlot* plot) : m_pPlot(plot) {}

CPlotIndicator::~CPlotIndicator()
{
    ReleaseLines();
    ReleaseLevels();
    // No pane keeps listing an indicator that is gone.
    if (m_pPlot) {
        for (CPlotPane& pane : m_pPlot->m_panes)
            pane.m_indicators.removeAll(this);
    }
}

CPlotSeries* CPlotIndicator::AddLine(COLORREF color, int penStyle, int penWidth)
{
    if (!m_pPlot)
        return nullptr;
    // Slot 0 is never handed out here. The rising, falling and empty colours are set to automatic,
    // so they follow the line colour when drawn.
    for (int i = 1; i < CPlot::kSlots; ++i) {
        CPlotSeries& s = m_pPlot->m_series[i];
        if (s.m_bInUse)
            continue;
        s.m_bInUse = true;
        s.m_bVisible = true;
        s.m_strName.clear();
        s.m_nFirst = 0;
        s.m_nEnd = 0;
        s.m_bNodes = false;
        s.m_nPane = m_nPane;
        s.m_nBarStyle = 0;
        s.m_crLine = color;
        s.m_crUp = s.m_crDown = s.m_crEmpty = kAutomaticColour;
        s.m_nPenStyle = penStyle;
        s.m_nPenWidth = penWidth;
        s.m_fEmpty = kPlotEmptyValue;
        m_lines.append(&s);
        return &s;
    }
    return nullptr;
}

CPlotMarker* CPlotIndicator::AddLevel(float value, COLORREF color, int penStyle, int penWidth)
{
    if (!m_pPlot || m_nPane < 0 || m_nPane >= CPlot::kPanes)
        return nullptr;
    CPlotPane& pane = m_pPlot->m_panes[m_nPane];
    for (int i = 1; i < 16; ++i) {
        CPlotMarker& m = pane.m_markers[i];
        if (m.m_bInUse)
            continue;
        // The cleared flag marks this as an indicator's level; ReleaseLevels sets it again.
        m.m_bUserMarker = false;
        m.m_bInUse = true;
        m.m_bVisible = true;
        m.m_fValue = value;
        m.m_crColor = color;
        m.m_nPenStyle = penStyle;
        m.m_nPenWidth = penWidth;
        m_levels.append(&m);
        return &m;
    }
    return nullptr;
}

CPlotSeries* CPlotIndicator::GetLine(int k) const
{
    return k >= 0 && k < m_lines.size() ? m_lines[k] : nullptr;
}

CPlotSeries* CPlotIndicator::FindLine(int slotIndex) const
{
    const int k = IndexOfLine(slotIndex);
    return k < 0 ? nullptr : m_lines[k];
}

int CPlotIndicator::IndexOfLine(int slotIndex) const
{
    for (int k = 0; k < m_lines.size(); ++k) {
        if (m_lines[k]->m_nIndex == slotIndex)
            return k;
    }
    return -1;
}

// Just the counts go to zero: the slots stay taken and the storage stays for refilling, unlike in
// ReleaseLines.
void CPlotIndicator::ResetLines()
{
    for (CPlotSeries* s : m_lines) {
        s->m_nFirst = 0;
        s->m_nEnd = 0;
        s->m_nBarCount = 0;
    }
}

// With fewer than three lines the remaining entries keep what they had; lines past the third are
// not recorded.
void CPlotIndicator::TakeLineColors()
{
    for (int k = 0; k < 3 && k < m_lines.size(); ++k) {
        m_crLines[k] = m_lines[k]->m_crLine;
        m_nLineStyles[k] = m_lines[k]->m_nPenStyle;
        m_nLineWidths[k] = m_lines[k]->m_nPenWidth;
    }
}

void CPlotIndicator::SetVisible(bool visible)
{
    for (CPlotSeries* s : m_lines)
        s->m_bVisible = visible;
    for (CPlotMarker* m : m_levels)
        m->m_bVisible = visible;
    m_bVisible = visible;
}

void CPlotIndicator::ReleaseLines()
{
    for (CPlotSeries* s : m_lines) {
        s->m_bInUse = false;
        s->m_strName.clear();
        s->m_nFirst = 0;
        s->m_nEnd = 0;
        s->m_nBarCount = 0;
        s->m_points.Release();
        s->m_bars.Release();
    }
    // The list is emptied because its pointers lead to slots another indicator may take next.
    m_lines.clear();
}

void CPlotIndicator::ReleaseLevels()
{
    for (CPlotMarker* m : m_levels) {
        m->m_bInUse = false;
        m->m_bUserMarker = true;
    }
    m_levels.clear();
}
