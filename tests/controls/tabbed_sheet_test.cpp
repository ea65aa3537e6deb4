// The tab rules the options sheets share: nothing is activated before the
// sheet shows; the first showing activates the start page once, with no
// second activation from its own tab change; a chosen tab, or the current
// page chosen again, activates; an index without a page changes nothing.
#include "controls/TabbedSheet.h"

#include "support/WidgetTest.h"

#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace {

class Sheet : public QDialog, public CTabbedSheet {
public:
    explicit Sheet(int startPage) : m_nStart(startPage)
    {
        m_pTabs = new QTabWidget(this);
        for (int i = 0; i < 3; ++i)
            m_pTabs->addTab(new QWidget, QStringLiteral("Page %1").arg(i + 1));
        (new QVBoxLayout(this))->addWidget(m_pTabs);
        FollowTabs(this);
    }
    QTabWidget* Tabs() const { return m_pTabs; }

    std::vector<int> activated;

protected:
    void showEvent(QShowEvent* event) override
    {
        ShowFirstPage(m_nStart);
        QDialog::showEvent(event);
    }

private:
    bool HasPage(int index) const override { return index >= 0 && index < m_pTabs->count(); }
    void Activate(int index) override { activated.push_back(index); }

    int m_nStart;
};

using TabbedSheetTest = WidgetTest;

TEST_F(TabbedSheetTest, TheStartPageIsActivatedOnceWhenTheSheetShows)
{
    Sheet sheet(2);
    sheet.SetActivePage(1);   // before showing: only the tab moves
    EXPECT_TRUE(sheet.activated.empty());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.activated, std::vector<int>{2});
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 2);
    sheet.hide();
    sheet.show();   // a second showing opens nothing again
    EXPECT_EQ(sheet.activated, std::vector<int>{2});
}

TEST_F(TabbedSheetTest, ChosenTabsAndTheCurrentPageChosenAgainActivate)
{
    Sheet sheet(0);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activated.clear();
    sheet.Tabs()->setCurrentIndex(1);   // the user's click on a tab
    sheet.SetActivePage(2);
    sheet.SetActivePage(2);             // current already: activated again
    sheet.SetActivePage(3);             // no such page
    sheet.SetActivePage(-1);
    EXPECT_EQ(sheet.activated, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 2);
}

} // namespace
