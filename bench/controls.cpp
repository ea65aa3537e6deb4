// Painting and scrolling of the list view and the property grid, offscreen:
// a page of a wide coloured list, a page of a trades-like list, paging through
// a long model, and a grid of 500 items.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QImage>
#include <QScrollBar>

namespace {

// Rows made up on demand, as the table windows' model answers.
class GeneratedModel : public QAbstractTableModel {
public:
    GeneratedModel(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    // A valid parent is a cell, and cells have no children, so it gets 0 and the model stays a
    // flat table.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The text is computed from the position and not stored, so a model of 100,000 rows costs
        // no memory for its cells: row 2, column 3 gives 62 + 21 = 83 and the text "83.25".
        if (role == Qt::DisplayRole)
            return QString::number(index.row() * 31 + index.column() * 7, 10) + QStringLiteral(".25");
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Field %1").arg(section);
        return QVariant();
    }

private:
    int m_rows, m_columns;
};

// Paints the viewport synchronously, without waiting for the event loop, so a call's time is the
// painting itself. The image must already have the viewport's size.
void RenderViewport(QWidget* viewport, QImage& into)
{
    viewport->render(&into);
}

void BM_ListPaint60RowsBy40ColouredColumns(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    // The model is declared before the list so that it is destroyed after it; setModel does not
    // take ownership.
    GeneratedModel model(60, 40);
    CListCtrlEx list;
    list.m_bPerCellColors = true;
    list.setModel(&model);
    // Widths are set after setModel, because the header has no columns to size until the model
    // supplies them.
    for (int c = 0; c < 40; ++c)
        list.setColumnWidth(c, 60);
    // The factors keep each colour part within 0 to 255 at the last cell: 59 * 4 = 236, 39 * 6 =
    // 234, 255 - 39 * 3 = 138 and 255 - 59 * 2 = 137. No two cells share a first colour.
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 40; ++c)
            list.SetCellColors(r, c, LVCellColors{0, RgbRef(r * 4, 0, c * 6), RgbRef(255 - c * 3, 255 - r * 2, 230), 0});
    list.SetGridLines(true);
    list.resize(40 * 60 + 4, 60 * list.RowHeight() + list.horizontalHeader()->sizeHint().height() + 4);
    list.show();
    // Made after show(), when the layout has given the viewport its final size. The premultiplied
    // format is one that Qt's raster painter draws to directly.
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderViewport(list.viewport(), image);
        // constBits() gives the pixels without detaching the image, so no copy is added to the
        // measured time.
        bench::Keep(image.constBits());
    }
    // The library multiplies this by the iterations and divides by the time, giving cells per
    // second: 2,400 cells at 10 ms a pass show as 240,000.
    state.counters["cells"] = benchmark::Counter(60.0 * 40.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListPaint60RowsBy40ColouredColumns)->Unit(benchmark::kMillisecond);

// A page as the trades window shows it: times, codes, sides, prices and
// counts, numbers right-aligned, columns fitted to their texts (so nearly all
// cells fit) and one narrow column whose texts are cut.
class TradesLikeModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 10;
    explicit TradesLikeModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const int r = index.row();
        switch (index.column()) {
        case 0: return QString::number(1'700'000 + r);
        // Both numbers are padded to two digits, so row 75 gives "10:01:15". The minutes wrap
        // after 3,600 rows.
        case 1: return QStringLiteral("10:%1:%2").arg(r / 60 % 60, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'));
        case 2: return r % 3 ? QStringLiteral("SBER") : QStringLiteral("GAZP");
        case 3: return r % 2 ? QStringLiteral("Buy") : QStringLiteral("Sell");
        case 4: return QString::number(250.0 + (r % 17) * 0.05, 'f', 2);
        case 5: return QString::number(10 + r % 40);
        // Repeats the formulas of columns 4 and 5, so the row agrees with itself: row 5 has price
        // 250.25 and count 15, hence 250.25 * 15 * 10 = "37537.50". A change to either column
        // belongs here too.
        case 6: return QString::number((250.0 + (r % 17) * 0.05) * (10 + r % 40) * 10, 'f', 2);
        case 7: return QStringLiteral("TQBR");
        case 8: return QStringLiteral("L01-00000F00");   // wider than its column: cut
        default: return QString::number(r % 5);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return QVariant();
        if (role == Qt::DisplayRole)
            return QStringLiteral("F%1").arg(section);
        // The numeric columns 0, 4 to 6 and 9 are marked here, as data() answers no alignment
        // role. The columns left out return an empty QVariant, which means the view's default.
        if (role == Qt::TextAlignmentRole && (section == 0 || (section >= 4 && section <= 6) || section == 9))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }

private:
    int m_rows;
};

void BM_ListPaintTradesPage30By10(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    TradesLikeModel model(30);
    CListCtrlEx list;
    list.setModel(&model);
    // One width for each model column; they add up to 525, so the list becomes 529 pixels wide.
    // Column 8 gets 45 pixels for its twelve characters.
    const int widths[TradesLikeModel::kColumns] = {70, 60, 50, 40, 60, 40, 80, 50, 45, 30};
    int total = 0;
    for (int c = 0; c < TradesLikeModel::kColumns; ++c) {
        list.setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    list.SetGridLines(true);
    list.resize(total + 4, 30 * list.RowHeight() + list.horizontalHeader()->sizeHint().height() + 4);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderViewport(list.viewport(), image);
        bench::Keep(image.constBits());
    }
    state.counters["cells"] = benchmark::Counter(30.0 * TradesLikeModel::kColumns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListPaintTradesPage30By10)->Unit(benchmark::kMicrosecond);

void BM_ListPageScrollOver100kRows(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    GeneratedModel model(100000, 8);
    CListCtrlEx list;
    list.setModel(&model);
    // About 40 rows high, so a page step moves by roughly that much and a pass paints a small part
    // of the model.
    list.resize(8 * 90, 40 * list.RowHeight() + list.horizontalHeader()->sizeHint().height() + 4);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.verticalScrollBar();
    for (auto _ : state) {
        // At the bottom a further page step would leave the value unchanged and later passes would
        // repaint the same page. Testing before the step still lets the last, possibly shorter,
        // page be painted once.
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        // The step is inside the timed loop, so the result covers the scrolling work as well as
        // the painting.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        RenderViewport(list.viewport(), image);
        bench::Keep(image.constBits());
    }
}
BENCHMARK(BM_ListPageScrollOver100kRows)->Unit(benchmark::kMillisecond);

void BM_PropertyGridPaint500Items(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    CPropertyGrid grid;
    // Ten sections of 50 items give the 500 that the counter below states; change them together.
    for (int s = 0; s < 10; ++s) {
        const int section = grid.AddSection(QStringLiteral("Section %1").arg(s));
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("Item %1.%2").arg(s).arg(i);
            // The remainder spreads the five kinds evenly, ten of each in a section. Bool items
            // fall on i = 2, 7, 12 and so on, so their values alternate, and the largest red part
            // is 48 * 5 = 240.
            switch (i % 5) {
            case 0: grid.AddIntItem(section, name, i * 10, QStringLiteral("%d pt")); break;
            case 1: grid.AddStringItem(section, name, QStringLiteral("value %1").arg(i)); break;
            case 2: grid.AddBoolItem(section, name, i % 2 == 0); break;
            case 3: grid.AddColorItem(section, name, RgbRef(i * 5, 100, 200)); break;
            // Dividing by 3.0 keeps the fraction: i = 4 gives 1.333..., where integer division
            // would give 1.
            default: grid.AddDoubleItem(section, name, i / 3.0, QStringLiteral("%.3f")); break;
            }
        }
    }
    grid.SetBoldModified(true);
    // The height is asked for after all the items have been added, so it covers them.
    grid.resize(420, grid.ContentHeight() + 4);   // every item on the page
    grid.show();
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderViewport(grid.viewport(), image);
        bench::Keep(image.constBits());
    }
    state.counters["items"] = benchmark::Counter(500.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PropertyGridPaint500Items)->Unit(benchmark::kMillisecond);

} // namespace
