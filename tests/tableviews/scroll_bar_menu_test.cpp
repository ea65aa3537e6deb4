// The scroll bars' context menu of table windows: each move greyed while it
// would not move the bar, saying why, and the enabled ones moving it.
#include "support/TableFixture.h"

#include "tableviews/ScrollBarMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

class ScrollBarMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};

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
        bar.resize(c.orientation == Qt::Horizontal ? QSize(200, 16) : QSize(16, 200));
        bar.setRange(0, 100);
        bar.setPageStep(10);
        bar.setSingleStep(1);
        bar.setValue(c.value);
        std::unique_ptr<QMenu> menu(CreateScrollBarMenu(bar, QPoint(0, 0), nullptr));
        QAction* item = Item(*menu, QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isEnabled(), c.enabled);
        EXPECT_EQ(item->toolTip(), c.enabled ? item->text() : QString::fromLatin1(c.reason));
        EXPECT_EQ(item->statusTip(), QString::fromLatin1(c.reason));
        if (c.enabled)
            item->trigger();
        EXPECT_EQ(bar.value(), c.after);
    }
}

TEST_F(ScrollBarMenu, ScrollHereMovesToTheClickAndIsGreyedWhereTheBarIs)
{
    QScrollBar bar(Qt::Horizontal);
    bar.resize(200, 16);
    bar.setRange(0, 100);
    bar.setValue(0);
    std::unique_ptr<QMenu> atStart(CreateScrollBarMenu(bar, QPoint(0, 8), nullptr));
    EXPECT_FALSE(Item(*atStart, QStringLiteral("Scroll here"))->isEnabled());
    EXPECT_EQ(Item(*atStart, QStringLiteral("Scroll here"))->statusTip(), QStringLiteral("The bar is there already"));
    std::unique_ptr<QMenu> atEnd(CreateScrollBarMenu(bar, QPoint(199, 8), nullptr));
    QAction* here = Item(*atEnd, QStringLiteral("Scroll here"));
    ASSERT_TRUE(here->isEnabled());
    here->trigger();
    EXPECT_GT(bar.value(), 90);
}

} // namespace
