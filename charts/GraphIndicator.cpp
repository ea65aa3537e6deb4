#include "charts/GraphIndicator.h"

#include "charts/ChartColors.h"

CGraphIndicator::CGraphIndicator()
{
    m_bIsIndicator = 1;
}

CGraphIndicator::CGraphIndicator(CGraph* parent, int id) : CGraph(id), m_pParent(parent)
{
    m_bIsIndicator = 1;
}

CGraphIndicator::~CGraphIndicator() = default;

void CGraphIndicator::UpdateColors()
{
    m_brushes.fill(QBrush());
    for (int i = 0; i < 4; ++i)
        m_pens[size_t(i)] = QPen(Qt::NoPen);

    // Colour 1 follows the parent graph's up colour as stored; without a
    // parent, the grey text colour of the window.
    COLORREF first = m_crUp;
    if (first == kAutomaticColour)
        first = m_pParent ? m_pParent->m_crUp : ContrastGrayText(GetSystemColours().window);
    if (first == kAutomaticColour)
        first = GetSystemColours().windowText;
    auto orFirst = [first](COLORREF c) { return c == kAutomaticColour ? first : c; };
    const COLORREF colours[3] = {first, orFirst(m_crDown), orFirst(m_crFlat)};

    int contrast = 0, saturation = 0;
    ResolveDimming(contrast, saturation);
    const bool dimmed = IsDimmed();
    for (size_t i = 0; i < 3; ++i) {
        m_crEffective[i] = ChartBlendColor(m_crBackground, colours[i], contrast, saturation);
        // Undimmed brushes take the fading once more.
        m_brushes[i] = ChartBrush(dimmed ? m_crEffective[i]
                                         : ChartBlendColor(m_crBackground, m_crEffective[i], contrast, saturation));
    }
    m_pens[0] = ChartPen(m_crEffective[0], m_nPenWidth);
    m_pens[2] = ChartPen(m_crEffective[1], m_nPenWidth);
    m_pens[3] = ChartPen(m_crEffective[2], m_nPenWidth);
    m_pens[1] = ChartPen(m_crEffective[0], 3);
}
