// The quantities of the position tables, opened from the Tables menu: each
// column of quantities is right-aligned and groups its thousands ("30,000"),
// in Clearing Positions as in Firm Holding, both in what the model gives the
// list and in what the list draws.
// Pictures land under the screenshot folder's tableviews/.
#include "tests/support/DemoTerminal.h"

#include "tablemodel/Columns.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTableView>

namespace {

struct QuantityTable {
    const char* menu;               // the item of the Tables menu
    std::vector<const char*> fields; // its columns of quantities, by described name
    const char* shot;
};

// The columns of ink in a cell's picture: the first and the last that differ
// from the cell's background (taken at its left edge's middle).
std::pair<int, int> InkColumns(const QImage& cell)
{
    const QColor background = cell.pixelColor(0, cell.height() / 2);
    int first = -1, last = -1;
    for (int x = 0; x < cell.width(); ++x)
        for (int y = 1; y + 1 < cell.height(); ++y) {
            const QColor c = cell.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 120) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

class QuantityColumns : public ::testing::TestWithParam<QuantityTable> {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_demo.Start(demo::DemoTerminalOptions(), &error)) << error.toStdString();
        m_demo.Frame().showMaximized();
    }

    demo::CDemoTerminal m_demo;
};

TEST_P(QuantityColumns, AreRightAlignedAndGroupTheirThousands)
{
    const QuantityTable& table = GetParam();
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(m_demo.Frame().menuBar(),
                                             {QStringLiteral("Tables"), QString::fromLatin1(table.menu)},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    CChildFrame* frame = m_demo.Newest<CChildFrame>();
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    CMteView& view = *frame->View();
    CTableListModel& model = *view.Model();
    ASSERT_TRUE(demo::CDemoTerminal::PumpUntil([&] { return model.rowCount() > 0; })) << "no rows";
    demo::CDemoTerminal::PumpFor(300);

    // A number as the tables show their quantities: whole digits grouped in
    // threes by commas, an optional sign and decimals.
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(,\\d{3})*(\\.\\d+)?$"));
    QTableView* list = view.List();
    const QImage drawn = list->viewport()->grab().toImage();
    int large = 0;
    for (const char* name : table.fields) {
        SCOPED_TRACE(name);
        int column = -1;
        for (int c = 0; c < model.columnCount(); ++c)
            if (const BASEFIELD* f = model.FieldAt(c); f && f->fieldName == QLatin1String(name))
                column = c;
        ASSERT_GE(column, 0) << "the column is not shown";
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                  int(Qt::AlignRight));
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.data(model.index(row, column), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            EXPECT_TRUE(grouped.match(text).hasMatch()) << "row " << row << ": " << text.toStdString();
            QString digits = text;
            digits.remove(QLatin1Char(',')).remove(QLatin1Char('-'));
            if (digits.section(QLatin1Char('.'), 0, 0).size() < 4)
                continue;
            ++large;
            // The drawn text stands at the cell's right edge: less room on
            // its right than on its left.
            const QRect cell = list->visualRect(model.index(row, column));
            if (!drawn.rect().contains(cell))
                continue;
            const auto [first, last] = InkColumns(drawn.copy(cell));
            ASSERT_GE(first, 0) << "nothing drawn in row " << row;
            EXPECT_LT(cell.width() - 1 - last, first) << "row " << row << " drawn from " << first << " to " << last
                                                      << " of " << cell.width();
        }
    }
    EXPECT_GT(large, 0) << "no quantity of four digits or more to show the grouping";
    EXPECT_FALSE(demo::CDemoTerminal::Shot(frame, QStringLiteral("tableviews/") + table.shot).isEmpty());
    EXPECT_TRUE(m_demo.Exit());
}

INSTANTIATE_TEST_SUITE_P(PositionTables, QuantityColumns,
                         ::testing::Values(QuantityTable{"Clearing Positions",
                                                         {"OPENBAL", "CURRENTPOS", "AMOUNTBUY", "AMOUNTSELL"},
                                                         "clearing_positions_quantities"},
                                           QuantityTable{"Firm Holding", {"OPENBAL", "CURENTPOS"},
                                                         "firm_holding_quantities"}));

} // namespace
