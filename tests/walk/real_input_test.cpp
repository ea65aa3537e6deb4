// The walk's input helper choosing in drop-down lists as a trader does: a
// click opening the list, a click on the row. The walk relies on it to tell
// a choice that was made from one that could not be, and must survive a
// box whose window goes away while its list is awaited.
#include "tests/walk/support/WidgetApp.h"
#include "tests/support/RealInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WorkerMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {

// Ends the window around the box when the box is pressed, later, as a
// window closed by the gateway's reply ends while the trader clicks in it.
class EndWindowOnPress : public QObject {
public:
    explicit EndWindowOnPress(QWidget* window) : m_window(window) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && m_window)
            m_window->deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

struct PickCase {
    const char* name;
    bool editable;
    bool endsOnPress;
    const char* choice;
    bool chosen;
    const char* why;   // part of the reason given when nothing was chosen
};

class PickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickTest, ChoosesThroughTheOpenListOrSaysWhy)
{
    WidgetApp();
    const PickCase& c = GetParam();
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Boards"));
    auto* layout = new QHBoxLayout(window);
    auto* combo = new QComboBox(window);
    combo->setObjectName(QStringLiteral("ctl34013"));
    combo->addItems({QStringLiteral("TQBR"), QStringLiteral("TQOB"), QStringLiteral("SPFB"), QStringLiteral("CETS")});
    combo->setEditable(c.editable);
    combo->setMinimumWidth(160);
    layout->addWidget(combo);
    QPointer<QWidget> alive(window);
    std::unique_ptr<EndWindowOnPress> ender;
    if (c.endsOnPress) {
        ender = std::make_unique<EndWindowOnPress>(window);
        combo->installEventFilter(ender.get());
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(ender.get());
    }
    window->resize(320, 80);
    window->show();
    ASSERT_TRUE(realinput::PumpUntil([window] { return window->isVisible() && window->windowHandle(); }, 5000));
    SaveScreenshot(window, QStringLiteral("walk/pick-%1").arg(QString::fromLatin1(c.name)));

    QString why;
    const bool chosen = realinput::Pick(combo, QString::fromLatin1(c.choice), &why);
    EXPECT_EQ(chosen, c.chosen) << qPrintable(why);
    if (c.chosen) {
        ASSERT_TRUE(alive);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.choice));
        EXPECT_FALSE(combo->view()->isVisible());
    } else {
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
    }
    realinput::CloseOpenMenus();
    delete alive.data();
}

const PickCase kPickCases[] = {
    {"list", false, false, "SPFB", true, ""},
    // An editable box opens its list by the arrow, not by its text.
    {"editable", true, false, "CETS", true, ""},
    {"missing", false, false, "MISSING", false, "no choice MISSING"},
    // The window ends under the click: nothing chosen, nothing touched.
    {"ended", false, true, "TQOB", false, "deleted under the choice of TQOB"},
    {"ended_editable", true, true, "TQOB", false, "deleted under the choice of TQOB"},
};

INSTANTIATE_TEST_SUITE_P(Choices, PickTest, ::testing::ValuesIn(kPickCases),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             return std::string(info.param.name);
                         });

// A command chosen in a menu that goes after it: by itself once closed, or
// with its window, deleted later. Neither is a menu deleted under its own
// handler, which the walk reports as a fault.
struct MenuGoesCase {
    const char* name;
    bool deleteOnClose;
    bool commandEndsWindow;
    realinput::By by;
};

class MenuGoesTest : public ::testing::TestWithParam<MenuGoesCase> {};

TEST_P(MenuGoesTest, ACommandRunsAndTheMenuGoingLaterIsNoFault)
{
    WidgetApp();
    const MenuGoesCase& c = GetParam();
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Orders"));
    window->resize(320, 200);
    window->show();
    ASSERT_TRUE(realinput::PumpUntil([window] { return window->isVisible() && window->windowHandle(); }, 5000));
    const QPointer<QWidget> alive(window);
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("menuOrders"));
    if (c.deleteOnClose)
        menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QMenu> open(menu);
    menu->addAction(QStringLiteral("Add Order"));
    int runs = 0;
    QObject::connect(menu->addAction(QStringLiteral("Withdraw")), &QAction::triggered, window, [&runs, &c, window] {
        ++runs;
        if (c.commandEndsWindow)
            window->deleteLater();
    });
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(realinput::PumpUntil([menu] { return realinput::OpenMenu() == menu; }, 5000));
    SaveScreenshot(menu, QStringLiteral("walk/menu-goes-%1").arg(QString::fromLatin1(c.name)));

    QString why;
    EXPECT_TRUE(realinput::ChooseInOpenMenu(menu, {realinput::Item("Withdraw")}, c.by, &why)) << qPrintable(why);
    EXPECT_EQ(runs, 1);
    realinput::PumpUntil([&] { return !open || !open->isVisible(); }, 5000);
    if (c.commandEndsWindow) {
        EXPECT_TRUE(realinput::PumpUntil([&] { return alive.isNull(); }, 5000));
    }
    delete alive.data();
}

const MenuGoesCase kMenuGoesCases[] = {
    {"kept_mouse", false, false, realinput::By::Mouse},
    {"deleted_on_close_mouse", true, false, realinput::By::Mouse},
    {"deleted_on_close_keys", true, false, realinput::By::Keys},
    {"window_ended_later_mouse", false, true, realinput::By::Mouse},
};

INSTANTIATE_TEST_SUITE_P(Menus, MenuGoesTest, ::testing::ValuesIn(kMenuGoesCases),
                         [](const ::testing::TestParamInfo<MenuGoesCase>& info) {
                             return std::string(info.param.name);
                         });

// The watch of a menu's choice on the application's events sees the
// messages the workers post meanwhile: it must read none before it is taken
// over from the worker that made it.
TEST(DeferredDeleteWatch, MessagesAWorkerGoesOnPostingPassItInTheirOrder)
{
    WidgetApp();
    QObject menu;
    const realinput::DeferredDeleteWatch watch(&menu);
    constexpr int kMessages = 200;
    const std::vector<int64_t> values = testwait::ValuesAWorkerPosted(kMessages);
    ASSERT_EQ(values.size(), size_t(kMessages));
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(values[size_t(i)], i);
    EXPECT_FALSE(watch.Seen());
}

} // namespace
