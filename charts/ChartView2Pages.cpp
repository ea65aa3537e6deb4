// The page operations behind the host view's graph commands.
#include "charts/ChartColors.h"
#include "charts/ChartPage.h"

#include <algorithm>

int CChartPage::NextGraphId() const
{
    int largest = 0;
    for (const auto& graph : m_graphs)
        largest = std::max(largest, int(graph->m_nId));
    // An empty page gives 1, and ids 1 and 4 give 5, so gaps stay open; the largest id can come
    // back once its graph is removed.
    return largest + 1;
}

CGraph* CChartPage::NewGraph(int slot, const QString& key, int index, const QString& name, const QString& caption)
{
    auto graph = std::make_unique<CGraph>(NextGraphId());
    graph->m_pPage = this;
    graph->m_nSlot = slot;
    if (m_styles.empty()) {
        graph->m_crUp = ChartContrastColor(this, kAutomaticColour);
        graph->m_crDown = graph->m_crFlat = graph->m_crEmpty = kAutomaticColour;
    } else {
        // A negative index counts as 0 and a large one wraps round: with 3 styles, index 4 takes
        // style 1.
        const CGraphStyle& style = m_styles[size_t(std::max(index, 0)) % m_styles.size()];
        graph->m_nGraphType = style.m_nGraphType;
        graph->m_crUp = style.m_crUp;
        graph->m_crDown = style.m_crDown;
        graph->m_crFlat = style.m_crFlat;
        graph->m_crEmpty = style.m_crEmpty;
    }
    graph->m_strName = name;
    graph->m_strCaption = caption;
    graph->m_nNonSelectedContrast = m_nNonSelectedContrast;
    graph->m_nNonSelectedSaturation = m_nNonSelectedSaturation;
    graph->m_nDimmingMode = m_nDimmingMode;
    graph->m_crBackground = m_crBackground;
    // Page, slot, styles and background must be set by now: binding looks the security up in the
    // slot, resets the scale record reached through the page and makes the colours. A security
    // found there also replaces the name given above.
    graph->ResetDataForSecurity(key, m_nInterval, m_nPeriodIndex);
    m_graphs.push_back(std::move(graph));
    return m_graphs.back().get();
}

void CChartPage::RemoveGraphsByKey(const QString& key)
{
    // Going from the end, an erase shifts only graphs already looked at.
    for (size_t i = m_graphs.size(); i-- > 0;)
        if (m_graphs[i]->m_strKey == key)
            m_graphs.erase(m_graphs.begin() + qsizetype(i));
    ClearLayoutRects();
}

void CChartPage::RemoveGraph(int id)
{
    // One match is enough, as NextGraphId gives no id that is still on the page.
    for (size_t i = m_graphs.size(); i-- > 0;) {
        if (m_graphs[i]->m_nId == id) {
            m_graphs.erase(m_graphs.begin() + qsizetype(i));
            break;
        }
    }
    ClearLayoutRects();
}

void CChartPage::ClearLayoutRects()
{
    m_Legend.m_itemRects.clear();
    m_Legend.m_itemBoxRects.clear();
    m_Legend.m_outsideBoxRects.clear();
}
