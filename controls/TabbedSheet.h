#pragma once
// The tab rules of the property sheets built on a tab widget: once the sheet
// is shown, choosing a tab activates its page; the first showing makes the
// start page current without a tab change of its own and activates it once.
class QObject;
class QTabWidget;

class CTabbedSheet {
public:
    virtual ~CTabbedSheet() = default;

    // Makes the page current; a page already current is activated again
    // once the sheet is shown. An index without a page changes nothing.
    void SetActivePage(int index);

protected:
    virtual bool HasPage(int index) const = 0;
    virtual void Activate(int index) = 0;

    // From now on the tab changes that `context` lives to see activate
    // their pages, while the sheet is shown.
    void FollowTabs(QObject* context);
    // At the sheet's showing: true the first time, when the start page was
    // made current and activated.
    bool ShowFirstPage(int startPage);

    QTabWidget* m_pTabs = nullptr;
    bool m_bShown = false;
};
