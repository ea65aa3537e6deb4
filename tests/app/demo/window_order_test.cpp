// The front-to-back order of the windows across a restart: three table
// windows opened from the Tables menu, the bottom one brought to the front
// by a click on its title bar, File > Exit, the terminal started again on
// the profile it left: the windows come back in the order they stood.
#include "app/ChildFrames.h"
#include "tests/support/DemoTerminal.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

using demo::CDemoTerminal;

const QStringList kTables{QStringLiteral("SECURITIES"), QStringLiteral("ALL_TRADES"), QStringLiteral("ORDERS")};

// The table windows of kTables, bottom first, as the main window stacks them.
QStringList StackedTables(CDemoTerminal& demo)
{
    QStringList order;
    for (QMdiSubWindow* sub : demo.Frame().MdiArea()->subWindowList(QMdiArea::StackingOrder))
        if (auto* frame = qobject_cast<CChildFrameBase*>(sub); frame && kTables.contains(frame->TableName()))
            order << frame->TableName();
    return order;
}

CChildFrameBase* TableWindow(CDemoTerminal& demo, const QString& table)
{
    for (QMdiSubWindow* sub : demo.Windows())
        if (auto* frame = qobject_cast<CChildFrameBase*>(sub); frame && frame->TableName() == table)
            return frame;
    return nullptr;
}

// A click on the window's title bar where no other window covers it.
bool ClickTitleBar(QMdiSubWindow* window)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    const int height = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    for (int x = window->width() / 2; x > 40; x -= 20)
        if (realinput::Click(window, QPoint(x, height / 2)))
            return true;
    for (int x = window->width() / 2; x < window->width() - 80; x += 20)
        if (realinput::Click(window, QPoint(x, height / 2)))
            return true;
    return false;
}

TEST(WindowOrder, TheWindowsComeBackInTheOrderTheyStoodAtTheExit)
{
    CDemoTerminal demo;
    QString error;
    ASSERT_TRUE(demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
    QString why;
    for (const char* item : {"All Trades", "Orders"}) {
        ASSERT_TRUE(realinput::ChooseFromMenuBar(demo.Frame().menuBar(),
                                                 {QStringLiteral("Tables"), QString::fromLatin1(item)},
                                                 realinput::By::Mouse, &why))
            << item << ": " << why.toStdString();
        CDemoTerminal::PumpFor(200);
    }
    for (const QString& table : kTables)
        ASSERT_NE(TableWindow(demo, table), nullptr) << table.toStdString();
    // The one at the back to the front, as the trader brings it, in the
    // main window he works in.
    demo.Frame().activateWindow();
    CDemoTerminal::PumpFor(100);
    const QString bottom = StackedTables(demo).value(0);
    ASSERT_FALSE(bottom.isEmpty());
    ASSERT_TRUE(ClickTitleBar(TableWindow(demo, bottom))) << "no free place on the title bar of " << bottom.toStdString();
    CDemoTerminal::PumpFor(200);
    const QStringList before = StackedTables(demo);
    ASSERT_EQ(before.size(), kTables.size());
    EXPECT_FALSE(CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("app/window-order-before-exit")).isEmpty());
    ASSERT_EQ(before.back().toStdString(), bottom.toStdString()) << "the click brought it to the front";

    ASSERT_TRUE(demo.Exit());
    ASSERT_TRUE(demo.StartTerminal(&error)) << error.toStdString();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return StackedTables(demo).size() == kTables.size(); }))
        << "not every window came back: " << StackedTables(demo).join(QLatin1Char(' ')).toStdString();
    CDemoTerminal::PumpFor(1000);
    EXPECT_EQ(StackedTables(demo).join(QLatin1Char(' ')).toStdString(), before.join(QLatin1Char(' ')).toStdString());
    auto* active = qobject_cast<CChildFrameBase*>(demo.Frame().MdiArea()->activeSubWindow());
    EXPECT_EQ(active ? active->TableName().toStdString() : std::string(), before.back().toStdString())
        << "the window in front is the active one";
    EXPECT_FALSE(CDemoTerminal::Shot(&demo.Frame(), QStringLiteral("app/window-order-after-restart")).isEmpty());
    EXPECT_TRUE(demo.Exit());
}

} // namespace
