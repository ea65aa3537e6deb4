// The walk's wheel turns and held-key clicks reach the list under the
// pointer as a trader's do (a list scrolls, Ctrl adds a row to the
// selection, Shift selects a range), and a trail line of the step, read
// back as a replay reads it, does the same to a list in the same state.
#include "HeldInput.h"

#include "tests/walk/support/WidgetApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A window holding a list of many orders, taller than the window.
struct OrderList {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStandardItemModel model{200, 4};
    QTableView* view = new QTableView;

    OrderList()
    {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1/%2").arg(r).arg(c)));
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(view);
        window->setWindowTitle(QStringLiteral("Orders"));
        window->resize(420, 300);
        window->show();
        realinput::PumpUntil([this] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
    }
    ~OrderList() { view->setModel(nullptr); }

    // A row's point in the window, where the walk aims at it.
    QPoint RowPoint(int row) const
    {
        const QRect r = view->visualRect(model.index(row, 1));
        return view->viewport()->mapTo(window.get(), r.center());
    }
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int Scrolled() const { return view->verticalScrollBar()->value(); }
};

// The step as its trail line, written and read back through the trail's
// tab-separated text.
walk::HeldStep ThroughTrail(const walk::HeldStep& step)
{
    const QString text = walk::HeldLine(step).join(u'\t');
    const std::optional<walk::HeldStep> read = walk::ParseHeld(text.split(u'\t'));
    EXPECT_TRUE(read.has_value()) << qPrintable(text);
    return read.value_or(walk::HeldStep{});
}

struct WheelCase {
    const char* name;
    int startRow;     // the list scrolled to this row first
    int notches;      // positive: toward the top
    Qt::KeyboardModifiers modifiers;
    bool byPage;      // a held key turns the list by a page, whatever the notches
};

class WheelStepTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelStepTest, ScrollsTheListUnderThePointerAndReplaysTheSame)
{
    WidgetApp();
    const WheelCase& c = GetParam();
    int walked = 0;
    for (const bool replay : {false, true}) {
        OrderList list;
        ASSERT_TRUE(list.window->windowHandle());
        list.view->verticalScrollBar()->setValue(c.startRow);
        const int before = list.Scrolled();
        walk::HeldStep step;
        step.wheel = true;
        step.window = QStringLiteral("Orders#0");
        step.at = list.RowPoint(before + 2);
        step.notches = c.notches;
        step.modifiers = c.modifiers;
        if (replay)
            step = ThroughTrail(step);
        QString why;
        ASSERT_TRUE(walk::PerformHeld(list.window.get(), step, &why)) << qPrintable(why);
        const int moved = list.Scrolled() - before;
        const int page = list.view->verticalScrollBar()->pageStep();
        // A turn scrolls a page at most (the list's own bound), and by a
        // page whatever its notches with a key held.
        const int rows = c.byPage ? page : std::min(page, std::abs(c.notches) * QApplication::wheelScrollLines());
        const int expected = c.notches < 0 ? rows : -rows;
        EXPECT_EQ(moved, expected) << (replay ? "replayed" : "walked");
        if (replay) {
            EXPECT_EQ(list.Scrolled(), walked);
        }
        walked = list.Scrolled();
    }
}

const WheelCase kWheelCases[] = {
    {"down_three", 0, -3, Qt::NoModifier, false},
    {"up_one", 50, 1, Qt::NoModifier, false},
    {"shift_down_by_page", 0, -1, Qt::ShiftModifier, true},
    {"ctrl_up_by_page", 100, 2, Qt::ControlModifier, true},
};

INSTANTIATE_TEST_SUITE_P(Turns, WheelStepTest, ::testing::ValuesIn(kWheelCases),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

struct HeldClickCase {
    const char* name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;   // row, keys held
    std::vector<int> selected;
};

class HeldClickTest : public ::testing::TestWithParam<HeldClickCase> {};

TEST_P(HeldClickTest, SelectsAsATraderDoesAndReplaysTheSame)
{
    WidgetApp();
    const HeldClickCase& c = GetParam();
    for (const bool replay : {false, true}) {
        OrderList list;
        ASSERT_TRUE(list.window->windowHandle());
        for (const auto& [row, modifiers] : c.clicks) {
            walk::HeldStep step;
            step.window = QStringLiteral("Orders#0");
            step.at = list.RowPoint(row);
            step.modifiers = modifiers;
            if (replay)
                step = ThroughTrail(step);
            QString why;
            ASSERT_TRUE(walk::PerformHeld(list.window.get(), step, &why)) << qPrintable(why);
        }
        EXPECT_EQ(list.Selected(), c.selected) << (replay ? "replayed" : "walked");
    }
}

const HeldClickCase kHeldClickCases[] = {
    {"plain_click_selects_one", {{2, Qt::NoModifier}, {4, Qt::NoModifier}}, {4}},
    {"ctrl_adds_a_row", {{2, Qt::NoModifier}, {5, Qt::ControlModifier}}, {2, 5}},
    {"shift_selects_the_range", {{2, Qt::NoModifier}, {5, Qt::ShiftModifier}}, {2, 3, 4, 5}},
    {"ctrl_on_a_selected_row_drops_it", {{2, Qt::NoModifier}, {5, Qt::ControlModifier}, {2, Qt::ControlModifier}}, {5}},
    {"ctrl_shift_adds_a_range",
     {{1, Qt::NoModifier}, {4, Qt::ControlModifier}, {6, Qt::ControlModifier | Qt::ShiftModifier}},
     {1, 4, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Clicks, HeldClickTest, ::testing::ValuesIn(kHeldClickCases),
                         [](const ::testing::TestParamInfo<HeldClickCase>& info) {
                             return std::string(info.param.name);
                         });

// Lines a walk wrote before clicks held keys keep their meaning; lines no
// walk writes are not taken for steps.
TEST(HeldTrailLine, OldClicksStayPlainAndForeignLinesAreRefused)
{
    const auto old = walk::ParseHeld(QStringLiteral("click\tDemo: Orders#0\t120\t48").split(u'\t'));
    ASSERT_TRUE(old.has_value());
    EXPECT_FALSE(old->wheel);
    EXPECT_EQ(old->at, QPoint(120, 48));
    EXPECT_EQ(old->modifiers, Qt::NoModifier);
    walk::HeldStep plain;
    plain.window = QStringLiteral("Demo: Orders#0");
    plain.at = QPoint(120, 48);
    EXPECT_EQ(walk::HeldLine(plain).join(u'\t'), QStringLiteral("click\tDemo: Orders#0\t120\t48"));

    for (const char* line : {"click\tw#0\t1\t2\talt", "wheel\tw#0\t1\t2\t0\tnone", "wheel\tw#0\t1\t2\t3",
                             "wheel\tw#0\tx\t2\t1\tctrl", "dclick\tw#0\t1\t2"})
        EXPECT_FALSE(walk::ParseHeld(QString::fromLatin1(line).split(u'\t')).has_value()) << line;
}

} // namespace
