// The scroll bars' context menu of table windows: each move greyed while it
// would not move the bar, saying why, and the enabled ones moving it.
#include "support/TableFixture.h"

#include "tableviews/ScrollBarMenu.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The fixture keeps no state of its own. It makes the application once for the whole suite,
// because no widget can be constructed before a QApplication exists, and each test then builds its
// own bar.
class ScrollBarMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

// The match is on the whole text, case included, and the first hit wins. A text that no action
// carries gives null, so callers assert on the result before using it.
QAction* Item(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(ScrollBarMenu, MovesThatWouldNotMoveAreGreyedAndSayWhyTheOthersMove)
{
    struct Case {
        const char* what;
        Qt::Orientation orientation;
        int value;
        const char* item;
        bool enabled;
        const char* reason;
        int after;   // the bar's value after the item, when enabled
    };
    // Every bar runs from 0 to 100 with a single step of 1 and a page step of 10, which gives the
    // last column: scroll right from 0 ends at 1, page right from 50 at 60, page up from 100 at
    // 90. A greyed row repeats its starting value there.
    const std::vector<Case> cases = {
        {"left edge at the left edge", Qt::Horizontal, 0, "Left edge", false, "Already at the left edge", 0},
        {"scroll left at the left edge", Qt::Horizontal, 0, "Scroll left", false, "Already at the left edge", 0},
        {"page left at the left edge", Qt::Horizontal, 0, "Page left", false, "Already at the left edge", 0},
        {"right edge from the left edge", Qt::Horizontal, 0, "Right edge", true, "", 100},
        {"scroll right from the left edge", Qt::Horizontal, 0, "Scroll right", true, "", 1},
        {"right edge at the right edge", Qt::Horizontal, 100, "Right edge", false, "Already at the right edge", 100},
        {"left edge from the middle", Qt::Horizontal, 50, "Left edge", true, "", 0},
        {"page right from the middle", Qt::Horizontal, 50, "Page right", true, "", 60},
        {"top at the top", Qt::Vertical, 0, "Top", false, "Already at the top", 0},
        {"scroll up at the top", Qt::Vertical, 0, "Scroll up", false, "Already at the top", 0},
        {"bottom at the bottom", Qt::Vertical, 100, "Bottom", false, "Already at the bottom", 100},
        {"page down at the bottom", Qt::Vertical, 100, "Page down", false, "Already at the bottom", 100},
        {"page up from the bottom", Qt::Vertical, 100, "Page up", true, "", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QScrollBar bar(c.orientation);
        // The long side follows the orientation, so the point (8, 8) pressed below lies inside
        // either bar.
        bar.resize(c.orientation == Qt::Horizontal ? QSize(200, 16) : QSize(16, 200));
        bar.setRange(0, 100);
        bar.setPageStep(10);
        bar.setSingleStep(1);
        bar.setValue(c.value);
        InstallScrollBarMenu(&bar);
        bar.show();
        // The right click on the bar, and the item clicked in its menu when enabled.
        bool looked = false;
        QString why;
        ASSERT_TRUE(realinput::PressRight(&bar, QPoint(8, 8), [&](QMenu& menu) {
            // The checks on the menu run only if this callback does; without the flag, a menu that
            // never opened would leave them silently unmade.
            looked = true;
            QAction* item = Item(menu, QString::fromLatin1(c.item));
            // A fatal assertion here leaves only the lambda, so the checks after the press still
            // run.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled(), c.enabled);
            // An action without a tool tip of its own reports its text, hence the two
            // expectations. A status tip has no such fallback and stays empty for an enabled item.
            EXPECT_EQ(item->toolTip(), c.enabled ? item->text() : QString::fromLatin1(c.reason));
            EXPECT_EQ(item->statusTip(), QString::fromLatin1(c.reason));
            if (c.enabled)
                EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, {realinput::Item(item->text())}, realinput::By::Mouse, &why))
                    << why.toStdString();
            else
                realinput::CloseOpenMenus();
        }, &why)) << why.toStdString();
        EXPECT_TRUE(looked);
        // Checked for greyed items too: opening and closing the menu must leave the bar where it
        // was.
        EXPECT_EQ(bar.value(), c.after);
    }
}

TEST_F(ScrollBarMenu, ScrollHereMovesToTheClickAndIsGreyedWhereTheBarIs)
{
    QScrollBar bar(Qt::Horizontal);
    bar.resize(200, 16);
    bar.setRange(0, 100);
    bar.setValue(0);
    InstallScrollBarMenu(&bar);
    bar.show();
    // Right clicks near the bar's ends: "Scroll here" looked at, and chosen by a click.
    auto rightClick = [&bar](QPoint at, const std::function<void(QMenu&)>& look) {
        bool looked = false;
        QString why;
        EXPECT_TRUE(realinput::PressRight(&bar, at, [&](QMenu& menu) {
            looked = true;
            look(menu);
            // The look may have chosen an item, which already closes the menu; it is closed here
            // only if it is still the open one.
            if (realinput::OpenMenu() == &menu)
                realinput::CloseOpenMenus();
        }, &why)) << why.toStdString();
        EXPECT_TRUE(looked);
    };
    // The left end of the bar stands for 0, the value it already has.
    rightClick(QPoint(0, 8), [](QMenu& menu) {
        ASSERT_NE(Item(menu, QStringLiteral("Scroll here")), nullptr);
        EXPECT_FALSE(Item(menu, QStringLiteral("Scroll here"))->isEnabled());
        EXPECT_EQ(Item(menu, QStringLiteral("Scroll here"))->statusTip(), QStringLiteral("The bar is there already"));
    });
    EXPECT_EQ(bar.value(), 0);
    // The bar is 200 pixels wide, so 199 is its last column. The same bar is used again, still at
    // 0, which leaves this click somewhere to move it.
    rightClick(QPoint(199, 8), [](QMenu& menu) {
        QAction* here = Item(menu, QStringLiteral("Scroll here"));
        ASSERT_NE(here, nullptr);
        ASSERT_TRUE(here->isEnabled());
        QString why;
        EXPECT_TRUE(realinput::ChooseInOpenMenu(&menu, {realinput::Item(here->text())}, realinput::By::Mouse, &why))
            << why.toStdString();
    });
    // A bound rather than exactly 100 leaves some room in how a pixel maps to a value.
    EXPECT_GT(bar.value(), 90);
}

} // namespace
