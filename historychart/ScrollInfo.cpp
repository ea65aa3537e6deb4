/*
 * Presents a QScrollBar as a range, a page and a position that its owner controls. SetScrollInfo
 * and SetScrollPos push values into the bar with m_bApplying raised, which keeps OnAction quiet
 * meanwhile. A user's action comes in through OnAction, which puts the slider back and emits
 * Scrolled with a code; the bar moves once the owner answers with a new position.
 */
#include "historychart/ScrollInfo.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

CScrollBarMapping::CScrollBarMapping(QScrollBar* bar) : QObject(bar), m_pBar(bar)
{
    // The bar proposes a position for each action; the owner decides.
    connect(bar, &QAbstractSlider::actionTriggered, this, &CScrollBarMapping::OnAction);
}

int CScrollBarMapping::MaxPosition(const SCROLLINFO& info)
{
    // Computed in 64 bits because nPage is unsigned and may exceed an int. A range 0..99 with a
    // page of 10 gives 90; a page of 200 gives -100, which the clamp raises to nMin.
    const int64_t last = int64_t(info.nMax) - int64_t(info.nPage) + 1;
    return int(std::clamp<int64_t>(last, info.nMin, std::max<int64_t>(info.nMin, INT_MAX)));
}

void CScrollBarMapping::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    m_info = info;
    if (m_info.nMax < m_info.nMin)
        m_info.nMax = m_info.nMin;
    const int last = MaxPosition(m_info);
    m_bApplying = true;
    m_pBar->setRange(m_info.nMin, last);
    m_pBar->setPageStep(int(std::min<unsigned>(m_info.nPage, INT_MAX)));
    // A sixtieth of the page, at least 1: a page of 600 steps by 10, a page of 30 by 1.
    m_pBar->setSingleStep(std::max(1, int(std::min<unsigned>(m_info.nPage / 60, INT_MAX))));
    m_pBar->setValue(std::clamp(m_info.nPos, m_info.nMin, last));
    m_pBar->setEnabled(last > m_info.nMin);
    m_bApplying = false;
    m_info.nPos = m_pBar->value();
    if (redraw)
        m_pBar->update();
}

SCROLLINFO CScrollBarMapping::GetScrollInfo() const
{
    SCROLLINFO info = m_info;
    info.nPos = m_pBar->value();
    return info;
}

int CScrollBarMapping::SetScrollPos(int pos, bool redraw)
{
    const int previous = m_pBar->value();
    m_bApplying = true;
    m_pBar->setValue(std::clamp(pos, m_info.nMin, MaxPosition(m_info)));
    m_bApplying = false;
    m_info.nPos = m_pBar->value();
    if (redraw)
        m_pBar->update();
    return previous;
}

void CScrollBarMapping::EnableArrows(bool enable)
{
    m_pBar->setEnabled(enable);
}

void CScrollBarMapping::OnAction(int action)
{
    if (m_bApplying)
        return;
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
    case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: break;
    }
    // Read before the reset below, since Qt has moved the slider position by now but not yet the
    // value.
    const int dragged = m_pBar->sliderPosition();
    // What the bar proposed is undone: the position is the owner's to set.
    m_pBar->setSliderPosition(m_pBar->value());
    // Emitted after the reset, so a position the owner sets in reply is kept.
    if (code >= 0)
        emit Scrolled(code, dragged);
}
