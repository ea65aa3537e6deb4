/*
 * Ties tab selection to page activation. m_bShown holds activation back until ShowFirstPage sets
 * it; after that, tab changes activate pages through the connection made in FollowTabs.
 */
#include "controls/TabbedSheet.h"

#include <QSignalBlocker>
#include <QTabWidget>

void CTabbedSheet::SetActivePage(int index)
{
    if (!HasPage(index))
        return;
    // Setting the index already current emits no currentChanged, so the page is activated
    // directly.
    if (m_pTabs->currentIndex() == index && m_bShown)
        Activate(index);
    else
        m_pTabs->setCurrentIndex(index);
}

void CTabbedSheet::FollowTabs(QObject* context)
{
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, context, [this](int index) {
        if (m_bShown)
            Activate(index);
    });
}

bool CTabbedSheet::ShowFirstPage(int startPage)
{
    if (m_bShown)
        return false;
    m_bShown = true;
    {
        // m_bShown is already true, so an unblocked signal would activate the start page a second
        // time.
        const QSignalBlocker quiet(m_pTabs);
        m_pTabs->setCurrentIndex(startPage);
    }
    Activate(startPage);
    return true;
}
