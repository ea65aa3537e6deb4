// What the trader reads of the windows on the demo: the main window's title
// names the window he made active (whatever the others' titles do meanwhile),
// and Window > Cascade leaves every title bar in sight, also after he
// enlarged a window. Menus are opened and their items chosen by clicks, a
// window brought to the front by its item in the Window menu.
#include "app/MainFrame.h"
#include "historychart/HistoryChartFrame.h"
#include "tableviews/ChildFrame.h"
#include "tests/support/DemoTerminal.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include "tests/support/RealInput.h"

namespace {

using demo::CDemoTerminal;

constexpr int kOpenMs = 30000;

// A menu item's text without its accelerator mark and its keys.
QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.left(text.indexOf(QLatin1Char('\t'))).trimmed();
}

// The menu of the menu bar's item, opened by a click on the item.
QMenu* OpenMenu(CMainFrame& frame, const QString& text)
{
    frame.activateWindow();
    QMenuBar* bar = frame.menuBar();
    for (QAction* top : bar->actions()) {
        if (!top->menu() || Plain(top->text()) != text)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        return CDemoTerminal::PumpUntil([menu] { return menu->isVisible(); }, 5000) ? menu : nullptr;
    }
    return nullptr;
}

QAction* ItemOf(QMenu* menu, const QString& text)
{
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && Plain(item->text()) == text)
            return item;
    return nullptr;
}

// Opens the menu and clicks the item where the open menu shows it; false
// (the menu closed by Escape) when it is missing or greyed.
bool ClickMenu(CMainFrame& frame, const QString& menuText, const QString& itemText)
{
    QMenu* menu = OpenMenu(frame, menuText);
    if (!menu)
        return false;
    QAction* item = ItemOf(menu, itemText);
    if (!item || !item->isEnabled()) {
        ADD_FAILURE() << itemText.toStdString() << (item ? " greyed: " + item->toolTip().toStdString() : " missing");
        QTest::keyClick(menu, Qt::Key_Escape);
        CDemoTerminal::PumpFor(50);
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    CDemoTerminal::PumpFor(50);
    return true;
}

// The state of a menu item as the open menu shows it: enabled, and its tip.
std::pair<bool, QString> ShownState(CMainFrame& frame, const QString& menuText, const QString& itemText)
{
    QMenu* menu = OpenMenu(frame, menuText);
    if (!menu)
        return {false, QStringLiteral("no menu")};
    QAction* item = ItemOf(menu, itemText);
    const std::pair<bool, QString> state = item ? std::pair{item->isEnabled(), item->toolTip()}
                                                : std::pair{false, QStringLiteral("no item")};
    QTest::keyClick(menu, Qt::Key_Escape);
    CDemoTerminal::PumpFor(50);
    return state;
}

template <class T>
T* WindowOfKind(const CDemoTerminal& demo, const QString& kind)
{
    for (QMdiSubWindow* w : demo.Windows())
        if (auto* frame = qobject_cast<T*>(w); frame && frame->WindowKind() == kind && frame->isVisible())
            return frame;
    return nullptr;
}

CChildFrame* OpenTable(CDemoTerminal& demo, const QString& item, const QString& table)
{
    if (!ClickMenu(demo.Frame(), QStringLiteral("Tables"), item))
        return nullptr;
    CChildFrame* frame = nullptr;
    CDemoTerminal::PumpUntil([&] { return (frame = WindowOfKind<CChildFrame>(demo, table)) != nullptr; }, kOpenMs);
    return frame;
}

int TitleBarHeight(QMdiSubWindow* w)
{
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
}

// The window brought to the front as the trader picks it in the Window
// menu's list of the open windows; false when it is not listed.
bool PickInWindowMenu(CMainFrame& frame, QMdiSubWindow* w)
{
    QMenu* menu = OpenMenu(frame, QStringLiteral("Window"));
    if (!menu)
        return false;
    // A table's title carries its row counts, which a new trade may change
    // between the list's filling and the click: the name before them counts.
    auto uncounted = [](QString title) {
        if (title.endsWith(QLatin1Char(')')) && title.lastIndexOf(QStringLiteral(" (")) > 0)
            title.truncate(title.lastIndexOf(QStringLiteral(" (")));
        return title;
    };
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->isCheckable()
            && uncounted(Plain(item->text())).endsWith(uncounted(w->windowTitle()))) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            CDemoTerminal::PumpFor(50);
            return true;
        }
    QTest::keyClick(menu, Qt::Key_Escape);
    return false;
}

// The part of the main window's title that names a window.
QString Named(const QString& document)
{
    return QStringLiteral("->[%1]").arg(document);
}

class WindowTitles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        Frame().showMaximized();
        CDemoTerminal::PumpFor(100);
    }

    CMainFrame& Frame() { return m_demo.Frame(); }
    QString Title() { return Frame().windowTitle(); }

    CDemoTerminal m_demo;
};

TEST_F(WindowTitles, TheMainWindowsTitleNamesTheActiveWindowWhileTheOthersTitlesChange)
{
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    ASSERT_NE(trades, nullptr);
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return Title().endsWith(Named(trades->DocumentTitle())); }, 5000))
        << Title().toStdString();

    // Orders in front; All Trades behind it keeps counting its trades (its
    // own title changes with each): the main window's title stays with Orders.
    CChildFrame* orders = OpenTable(m_demo, QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    ASSERT_NE(orders, nullptr);
    const QString tradesBefore = trades->windowTitle();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return trades->windowTitle() != tradesBefore; }, 60000))
        << "no new trade reached All Trades: " << tradesBefore.toStdString();
    CDemoTerminal::PumpFor(200);
    EXPECT_TRUE(Title().endsWith(Named(orders->DocumentTitle()))) << Title().toStdString();
    EXPECT_FALSE(Title().contains(QStringLiteral("All Trades"))) << Title().toStdString();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/title-names-orders"));

    // A chart window made the same way.
    ASSERT_TRUE(ClickMenu(Frame(), QStringLiteral("Charts"), QStringLiteral("Plot")));
    CHistoryChartFrame* chart = nullptr;
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return (chart = m_demo.Newest<CHistoryChartFrame>()) && chart->isVisible(); },
                                         kOpenMs));
    const QString tradesNow = trades->windowTitle();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return trades->windowTitle() != tradesNow; }, 60000));
    CDemoTerminal::PumpFor(200);
    EXPECT_TRUE(Title().endsWith(Named(chart->DocumentTitle()))) << Title().toStdString();
    EXPECT_FALSE(Title().contains(QStringLiteral("All Trades"))) << Title().toStdString();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/title-names-chart"));

    // A click on a title bar behind brings its window and its name forward,
    // and its name follows its own title as it changes.
    ASSERT_TRUE(PickInWindowMenu(Frame(), orders));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), orders);
    EXPECT_TRUE(Title().endsWith(Named(orders->DocumentTitle()))) << Title().toStdString();
    ASSERT_TRUE(PickInWindowMenu(Frame(), trades));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), trades);
    const QString named = trades->windowTitle();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return trades->windowTitle() != named; }, 60000));
    CDemoTerminal::PumpFor(100);
    EXPECT_TRUE(Title().endsWith(Named(trades->DocumentTitle()))) << Title().toStdString();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/title-names-all-trades"));
}

// The place of a button of a window's own title bar.
QPoint TitleBarButton(QMdiSubWindow* w, QStyle::SubControl button)
{
    QStyleOptionTitleBar option;
    option.initFrom(w);
    option.rect = QRect(0, 0, w->width(), TitleBarHeight(w));
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = w->windowFlags();
    option.titleBarState = int(w->windowState());
    return w->style()->subControlRect(QStyle::CC_TitleBar, &option, button, w).center();
}

// The restore button a maximized window puts at the right of the menu bar.
bool ClickRestoreInMenuBar(CMainFrame& frame)
{
    QWidget* controls = frame.menuBar()->cornerWidget(Qt::TopRightCorner);
    if (!controls || !controls->isVisible())
        return false;
    QStyleOptionComplex option;
    option.initFrom(controls);
    option.subControls = QStyle::SC_All;
    const QRect r = controls->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiNormalButton,
                                                      controls);
    return r.isValid() && realinput::Click(controls, r.center());
}

TEST_F(WindowTitles, TheTitleNamesTheActiveWindowOnceInOneFormMaximizedOrNot)
{
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    CChildFrame* orders = OpenTable(m_demo, QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    ASSERT_NE(trades, nullptr);
    ASSERT_NE(orders, nullptr);
    // The part before the window's name, as the title reads with no window.
    const QString title = Title();
    const QString program = title.left(title.lastIndexOf(QStringLiteral("->[")));
    auto namesOnce = [&](CChildFrame* w) {
        const QString shown = Title();
        const QString document = w->DocumentTitle();
        return shown == program + Named(document) && shown.count(document) == 1;
    };
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return namesOnce(orders); }, 5000)) << Title().toStdString();

    // Maximized by its title bar's button, as a trader does: the same form.
    ASSERT_TRUE(realinput::Click(orders, TitleBarButton(orders, QStyle::SC_TitleBarMaxButton)));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return orders->isMaximized(); }, 5000));
    CDemoTerminal::PumpFor(100);
    EXPECT_TRUE(namesOnce(orders)) << Title().toStdString();
    EXPECT_FALSE(Title().contains(QStringLiteral(" - ["))) << Title().toStdString();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/title-names-a-maximized-window"));

    // Another window brought forward takes the maximized place; its name
    // follows its own title as new trades change the count it shows.
    ASSERT_TRUE(PickInWindowMenu(Frame(), trades));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return trades->isMaximized(); }, 5000));
    const QString before = trades->DocumentTitle();
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return trades->DocumentTitle() != before; }, 60000))
        << "no new trade reached All Trades";
    CDemoTerminal::PumpFor(100);
    EXPECT_TRUE(namesOnce(trades)) << Title().toStdString();
    EXPECT_FALSE(Title().contains(QStringLiteral(" - ["))) << Title().toStdString();

    // Restored by the button the maximized window put in the menu bar.
    ASSERT_TRUE(ClickRestoreInMenuBar(Frame()));
    ASSERT_TRUE(CDemoTerminal::PumpUntil([&] { return !trades->isMaximized(); }, 5000));
    CDemoTerminal::PumpFor(100);
    EXPECT_TRUE(namesOnce(trades)) << Title().toStdString();
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/title-names-a-restored-window"));
}

// Every shown window's title bar is in sight: inside the area and under no
// window in front of it.
void ExpectEveryTitleBarInSight(CDemoTerminal& demo)
{
    const QRect area = demo.Frame().MdiArea()->viewport()->rect();
    const QList<QMdiSubWindow*> order = demo.Frame().MdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = 0; i < order.size(); ++i) {
        QMdiSubWindow* w = order[i];
        if (!w->isVisible() || w->isMinimized())
            continue;
        const QRect bar(w->geometry().topLeft(), QSize(w->width(), TitleBarHeight(w)));
        EXPECT_TRUE(area.contains(w->geometry())) << w->windowTitle().toStdString();
        for (qsizetype j = i + 1; j < order.size(); ++j) {
            if (!order[j]->isVisible() || order[j]->isMinimized())
                continue;
            EXPECT_FALSE(order[j]->geometry().intersects(bar))
                << order[j]->windowTitle().toStdString() << " covers the title bar of " << w->windowTitle().toStdString();
        }
    }
}

TEST_F(WindowTitles, CascadeLeavesEveryTitleBarInSightAfterAWindowWasEnlarged)
{
    CChildFrame* orders = OpenTable(m_demo, QStringLiteral("Orders"), QStringLiteral("ORDERS"));
    CChildFrame* trades = OpenTable(m_demo, QStringLiteral("All Trades"), QStringLiteral("ALL_TRADES"));
    CChildFrame* securities = WindowOfKind<CChildFrame>(m_demo, QStringLiteral("SECURITIES"));
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(trades, nullptr);
    ASSERT_NE(securities, nullptr);
    ASSERT_TRUE(ClickMenu(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")));
    ExpectEveryTitleBarInSight(m_demo);
    EXPECT_EQ(ShownState(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")),
              std::pair(false, QStringLiteral("The windows already stand cascaded")));

    // The front window enlarged up and left, over the title bars behind it:
    // no cascade to the eye, and Cascade is offered to put it back.
    const QRect area = Frame().MdiArea()->viewport()->rect();
    trades->setGeometry(QRect(area.topLeft(), trades->geometry().bottomRight()));
    EXPECT_TRUE(ShownState(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")).first);
    ASSERT_TRUE(ClickMenu(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")));
    ExpectEveryTitleBarInSight(m_demo);
    EXPECT_GT(trades->x(), orders->x()) << "in front, furthest in";
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), trades);
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/cascade-front-window-enlarged"));

    // The window at the back enlarged to nearly the whole area, then brought
    // to the front: Cascade puts it in the last place, not over the others
    // in the first one.
    securities->resize(area.size() - QSize(4, 4));
    ASSERT_TRUE(PickInWindowMenu(Frame(), securities));
    ASSERT_EQ(Frame().MdiArea()->activeSubWindow(), securities);
    EXPECT_TRUE(ShownState(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")).first);
    ASSERT_TRUE(ClickMenu(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")));
    ExpectEveryTitleBarInSight(m_demo);
    EXPECT_GT(securities->x(), orders->x());
    EXPECT_GT(securities->x(), trades->x());
    EXPECT_EQ(securities->geometry().bottomRight(), area.bottomRight()) << "shrunk to the room its place leaves";
    EXPECT_EQ(ShownState(Frame(), QStringLiteral("Window"), QStringLiteral("Cascade")),
              std::pair(false, QStringLiteral("The windows already stand cascaded")));
    CDemoTerminal::Shot(&Frame(), QStringLiteral("app/cascade-back-window-enlarged"));
}

} // namespace
