// Painting and scrolling of the list view and the property grid, offscreen:
// a page of a wide coloured list, paging through a long model, and a grid of
// 500 items.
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
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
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

void RenderViewport(QWidget* viewport, QImage& into)
{
    viewport->render(&into);
}

void BM_ListPaint60RowsBy40ColouredColumns(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    GeneratedModel model(60, 40);
    CListCtrlEx list;
    list.m_bPerCellColors = true;
    list.setModel(&model);
    for (int c = 0; c < 40; ++c)
        list.setColumnWidth(c, 60);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 40; ++c)
            list.SetCellColors(r, c, LVCellColors{0, RgbRef(r * 4, 0, c * 6), RgbRef(255 - c * 3, 255 - r * 2, 230), 0});
    list.SetGridLines(true);
    list.resize(40 * 60 + 4, 60 * list.RowHeight() + list.horizontalHeader()->sizeHint().height() + 4);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderViewport(list.viewport(), image);
        bench::Keep(image.constBits());
    }
    state.counters["cells"] = benchmark::Counter(60.0 * 40.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListPaint60RowsBy40ColouredColumns)->Unit(benchmark::kMillisecond);

void BM_ListPageScrollOver100kRows(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_controls");
    GeneratedModel model(100000, 8);
    CListCtrlEx list;
    list.setModel(&model);
    list.resize(8 * 90, 40 * list.RowHeight() + list.horizontalHeader()->sizeHint().height() + 4);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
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
    for (int s = 0; s < 10; ++s) {
        const int section = grid.AddSection(QStringLiteral("Section %1").arg(s));
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("Item %1.%2").arg(s).arg(i);
            switch (i % 5) {
            case 0: grid.AddIntItem(section, name, i * 10, QStringLiteral("%d pt")); break;
            case 1: grid.AddStringItem(section, name, QStringLiteral("value %1").arg(i)); break;
            case 2: grid.AddBoolItem(section, name, i % 2 == 0); break;
            case 3: grid.AddColorItem(section, name, RgbRef(i * 5, 100, 200)); break;
            default: grid.AddDoubleItem(section, name, i / 3.0, QStringLiteral("%.3f")); break;
            }
        }
    }
    grid.SetBoldModified(true);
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
