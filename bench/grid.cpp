// The grid control, offscreen: one paint of a virtual grid showing 60 rows
// by 20 columns (what the owner is asked per paint), and sorting 10,000
// stored rows by their text.
#include "bench/BenchApplication.h"
#include "controls/GridCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <random>

namespace {

// An owner that makes up each cell's text, as a dialog answers from its data.
class Answering : public QWidget, public CGridOwner {
public:
    int OnGridNotify(GridNotifyHeader* record) override
    {
        if (record->code == GN_GETDISPINFO) {
            GRIDITEM& item = static_cast<GRIDDISPINFO*>(record)->item;
            item.strText = QString::number(item.row * 31 + item.col * 7) + QStringLiteral(".25");
            ++requests;
        } else if (record->code == GN_CACHEHINT) {
            ++hints;
        }
        return 0;
    }
    long requests = 0;
    long hints = 0;
};

void BM_GridVirtualPaint60x20(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_grid");
    Answering owner;
    auto* grid = new CGridCtrl(0, 0, 0, 0, &owner);
    grid->SetVirtualMode(true);
    grid->SetRowCount(100000);
    grid->SetColumnCount(21);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    for (int col = 0; col < 21; ++col)
        grid->SetColumnWidth(col, 60);
    for (int row = 0; row < 61; ++row)
        grid->SetRowHeight(row, 18);
    // Exactly 60 body rows and 20 body columns fit the viewport (the columns
    // fit, so only the vertical bar shows).
    grid->setFrameStyle(QFrame::NoFrame);
    grid->resize(21 * 60 + grid->verticalScrollBar()->sizeHint().width(), 61 * 18);
    owner.resize(grid->size());
    owner.show();
    grid->UpdateScrollBars();
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    const CCellRange visible = grid->GetVisibleRange();
    owner.requests = 0;
    owner.hints = 0;
    for (auto _ : state) {
        grid->viewport()->render(&image);
        benchmark::ClobberMemory();
    }
    state.counters["visible_rows"] = visible.GetMaxRow() - visible.GetMinRow() + 1;
    state.counters["visible_cols"] = visible.GetMaxCol() - visible.GetMinCol() + 1;
    state.counters["requests_per_paint"] = double(owner.requests) / double(state.iterations());
    state.counters["hints_per_paint"] = double(owner.hints) / double(state.iterations());
    state.counters["requests_per_s"] = benchmark::Counter(double(owner.requests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridVirtualPaint60x20)->Unit(benchmark::kMicrosecond);

void BM_GridSort10000Rows(benchmark::State& state)
{
    bench::EnsureApplication("vl_bench_grid");
    constexpr int rows = 10000;
    CGridCtrl grid(rows + 1, 4, 1, 1);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::vector<QString> keys(rows);
    for (QString& key : keys) {
        for (int i = 0; i < 8; ++i)
            key += QChar(letter(random));
    }
    bool ascending = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(keys.begin(), keys.end(), random);
        for (int row = 0; row < rows; ++row)
            grid.GetCell(row + 1, 2)->SetText(keys[size_t(row)]);
        state.ResumeTiming();
        grid.SortByText(2, ascending);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_GridSort10000Rows)->Unit(benchmark::kMillisecond);

} // namespace
