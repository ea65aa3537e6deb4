// Every table the Tables menu opens sorts by a column chosen on its heading's
// menu, descending and ascending, as the rows on screen show: the Risk Rates,
// served by the broker server alone, as well as the exchange's own tables; the
// Risk Rates show their time as a time of day.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include "tablemodel/Columns.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace {

// Opens a table from the menu bar, sorts it by one column from the heading's menu and checks the
// order of the texts the model displays. A SortedTable names the menu item, the field and the
// picture for one run, and the fixture starts a terminal of its own for that run. The test finds
// the new window, waits for rows, maps the field to a shown column and then sorts both ways.
// Before decides the order in both directions, with its arguments swapped for ascending.
struct SortedTable {
    const char* menu;  // the item of the Tables menu
    const char* field; // the column sorted by, by described name
    const char* shot;
    const char* time = nullptr; // a column that shows a time of day
};

// Orders two cells' texts as the column's values: numbers (grouped or not)
// by their value, anything else by its text.
bool Before(const QString& a, const QString& b)
{
    // Grouping commas are dropped first, so "1,234.5" is read as 1234.5. Text such as "SBER", or
    // an empty cell, leaves ok false.
    auto number = [](QString t, bool* ok) {
        t.remove(QLatin1Char(','));
        return t.toDouble(ok);
    };
    bool okA = false, okB = false;
    const double x = number(a, &okA), y = number(b, &okB);
    // Values are compared as numbers when both parse: 9 comes before 10, though as text "10" would
    // come first. One cell that is not a number is enough to compare the pair as text.
    if (okA && okB)
        return x < y;
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

class TableSort : public ::testing::TestWithParam<SortedTable> {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    demo::CDemoTerminal m_demo;
};

TEST_P(TableSort, HeadingsMenuSortsTheRowsBothWays)
{
    const SortedTable& table = GetParam();
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(),
                                             {QStringLiteral("Tables"), QString::fromLatin1(table.menu)},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    // The window is identified as the newest child frame, so this has to follow the menu choice
    // before anything else opens one.
    CChildFrame* frame = m_demo.Newest<CChildFrame>();
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    CMteView& view = *frame->View();
    CTableListModel& model = *view.Model();
    ASSERT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return model.rowCount() > 2; })) << "too few rows";
    // Rows that arrive during this pause are in the model before the distinct values are counted.
    demo::CDemoTerminal::PumpFor(300);

    int column = -1;
    // The search runs over the columns the model shows, and a column without a field is passed
    // over. If the field is not among them, column stays -1.
    for (int c = 0; c < model.columnCount(); ++c)
        if (const BASEFIELD* f = model.FieldAt(c); f && f->fieldName == QLatin1String(table.field))
            column = c;
    ASSERT_GE(column, 0) << "the column is not shown";
    // Reads the model afresh at every call, so the same lambda serves the check before the sort
    // and the polling after it.
    auto texts = [&] {
        QStringList t;
        for (int r = 0; r < model.rowCount(); ++r)
            t << model.data(model.index(r, column), Qt::DisplayRole).toString();
        return t;
    };
    QStringList distinct = texts();
    distinct.removeDuplicates();
    // At least three different values are required, because a column of equal values would pass as
    // sorted in both directions without any sort.
    ASSERT_GT(distinct.size(), 2) << "nothing to sort: " << texts().join(u' ').toStdString();

    if (table.time) {
        int timeColumn = -1;
        for (int c = 0; c < model.columnCount(); ++c)
            if (const BASEFIELD* f = model.FieldAt(c); f && f->fieldName == QLatin1String(table.time))
                timeColumn = c;
        ASSERT_GE(timeColumn, 0) << "the time column is not shown";
        // Accepts "9:05:07" and "01.02.24 10:15:00". The anchors refuse anything around the time,
        // and an empty cell fails too.
        static const QRegularExpression clock(QStringLiteral("^(\\d{2}\\.\\d{2}\\.\\d{2} )?\\d{1,2}:\\d{2}:\\d{2}$"));
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.data(model.index(r, timeColumn), Qt::DisplayRole).toString();
            EXPECT_TRUE(clock.match(text).hasMatch()) << "row " << r << ": " << text.toStdString();
        }
    }

    QTableView* list = view.List();
    QHeaderView* head = list->horizontalHeader();
    // The menu items quote the heading as displayed, so it is read from the model and put in place
    // of %1 below.
    const QString heading = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    struct Way {
        const char* item;
        bool descending;
    };
    // Descending runs first and ascending second. With three or more distinct values no order
    // satisfies both, so the second pass cannot succeed on what the first one left behind.
    for (const Way& way : {Way{"Sort by \"%1\" Descending", true}, Way{"Sort by \"%1\" Ascending", false}}) {
        SCOPED_TRACE(way.item);
        // Scrolling comes before the point is worked out, because sectionViewportPosition depends
        // on the scroll offset. A section at 200, 80 wide under a header 24 high, is clicked at
        // (240, 12).
        list->scrollTo(model.index(0, column));
        const QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2, head->height() / 2);
        const realinput::MenuResult r =
            realinput::RightClickAndChoose(head->viewport(), at, {realinput::Item(QString::fromUtf8(way.item).arg(heading))});
        ASSERT_TRUE(r.chosen) << r.why.toStdString() << " in " << r.texts.join(QStringLiteral(" | ")).toStdString();
        auto sorted = [&] {
            const QStringList shown = texts();
            // Compares neighbours and fails on a strict inversion, so equal values may stand in
            // any order: 3, 2, 2, 1 counts as descending.
            for (qsizetype i = 1; i < shown.size(); ++i)
                if (way.descending ? Before(shown[i - 1], shown[i]) : Before(shown[i], shown[i - 1]))
                    return false;
            return true;
        };
        EXPECT_TRUE(demo::CDemoTerminal::PumpUntil(sorted, 3000)) << texts().join(u' ').toStdString();
    }
    EXPECT_FALSE(demo::CDemoTerminal::Shot(frame, QStringLiteral("tableviews/") + table.shot).isEmpty());
    EXPECT_TRUE(m_demo.Exit());
}

// The picture's name doubles as the test's name, so it must be unique and hold just letters,
// digits and underscores, as gtest requires. That is why the two Risk Rates runs have different
// names.
INSTANTIATE_TEST_SUITE_P(
    TablesMenu, TableSort,
    ::testing::Values(SortedTable{"Risk Rates", "SECCODE", "risk_rates_sorted", "TIME"},
                      SortedTable{"Risk Rates", "RATEUP", "risk_rates_sorted_by_rate"},
                      SortedTable{"Indicative Risk Rates", "SECCODE", "indicative_risk_rates_sorted"},
                      SortedTable{"Clearing Positions", "SECCODE", "clearing_positions_sorted"},
                      SortedTable{"Firm Holding", "SECCODE", "firm_holding_sorted"},
                      SortedTable{"Securities", "SECCODE", "securities_sorted"},
                      SortedTable{"All Trades", "PRICE", "all_trades_sorted"}),
    [](const ::testing::TestParamInfo<SortedTable>& info) { return std::string(info.param.shot); });

} // namespace
