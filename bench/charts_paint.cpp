// The chart window's info pane: 200 security cards with live quotes (a
// board each, bonds among them) painted whole into a window-sized back
// buffer, from the top and scrolled to the middle; and the same pane
// painted by the window's paint handler, editor excluded.
#include "bench/Keep.h"
#include "bench/BenchApplication.h"
#include "charts/Chart.h"
#include "session/RequestSocket.h"
#include "session/SlotArray.h"
#include "tablemodel/CellColors.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Security.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

// Measures the info pane by two routes: PaintCards calls the chart's Draw with a painter of its
// own, PaintWindow makes the chart a child window and goes through QWidget::render. Both start
// from Pane, which fills and registers a BenchSlot and then lists its securities in the chart. The
// chart is declared after the slot, so it is destroyed while the slot array is still registered.
constexpr int kCards = 200;

class BenchSlot : public ISlotArray {
public:
    BenchSlot()
    {
        m_slot.m_nSlot = 0;
        auto* board = new CLBoard();
        // The same code as each security's SECBOARD, so that a look-up by board has a match.
        board->BOARDID = QStringLiteral("TQBR");
        board->BOARDNAME = QStringLiteral("Shares");
        board->LATNAME = QStringLiteral("Shares");
        m_slot.m_BOARDS.AddTail(board);
        for (int i = 0; i < kCards; ++i) {
            auto* row = new CLSecurity();
            row->SECBOARD = QStringLiteral("TQBR");
            row->SECCODE = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
            row->SHORTNAME = row->SECCODE;
            row->SECNAME = QStringLiteral("Security number %1").arg(i);
            row->TRADINGSTATUS = i % 7 == 0 ? QStringLiteral("N") : QStringLiteral("T");
            row->DECIMALS = 2;
            row->LOTSIZE = 10;
            row->MINSTEP = 1;
            // LAST is set first because the other prices derive from it. Row 0 has LAST 10000, BID
            // 9999, OFFER 10001 and PREVPRICE 9995, which agrees with its CHANGE of 5.
            row->LAST = 10000 + i;
            row->BID = row->LAST - 1;
            row->OFFER = row->LAST + 1;
            row->HIGH = row->LAST + 50;
            row->LOW = row->LAST - 50;
            row->OPEN = row->LAST - 10;
            row->PREVPRICE = row->LAST - 5;
            row->WAPRICE = row->LAST;
            row->CHANGE = 5;
            row->ChangePercent = 50;
            row->TickDelta = i % 2 ? 1 : -1;
            row->NUMTRADES = 1000 + i;
            row->VOLTODAY = 100000 + i;
            row->VALTODAY = 1000000000 + i;
            row->TIME = 1773644400 + i;
            row->FACEUNIT = QStringLiteral("SUR");
            row->FACEVALUE = 1;
            // Every tenth card, 20 of the 200, gets the bond fields.
            if (i % 10 == 0) {
                row->TYPE = QStringLiteral("O");
                row->ACCRUEDINT = 1234;
                row->MATDATE = 1900000000;
            }
            m_slot.m_SECURITIES.AddTail(row);
            m_rows.push_back(row);
        }
        SetSlotArray(this);
    }
    ~BenchSlot() override { SetSlotArray(nullptr); }
    int SlotCount() const override { return 1; }
    // The cast is needed because m_slot is const inside a const method; it is valid as long as the
    // BenchSlot itself is not a const object, as in Pane.
    CRequestSocket* GetSlot(int slot) const override { return slot == 0 ? const_cast<CRequestSocket*>(&m_slot) : nullptr; }

    CRequestSocket m_slot;
    std::vector<CLSecurity*> m_rows;
};

// The application comes before the chart window.
struct App {
    App() { bench::EnsureApplication("charts_paint"); }
};

// App is a base and not a member because bases are built before members, and the chart is a
// member.
struct Pane : App {
    Pane()
    {
        // Slot 0 is the one index for which GetSlot returns a slot.
        chart.m_nSlot = 0;
        for (const CLSecurity* row : slot.m_rows)
            chart.m_infoSecurities.push_back(*row);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the line height independent of the screen's resolution.
        font.setPixelSize(13);
        chart.m_fontInfo = font;
    }
    BenchSlot slot;
    CChart chart;
};

void PaintCards(benchmark::State& state)
{
    Pane pane;
    QImage image(1200, 800, QImage::Format_RGB32);
    // No window exists here to give the chart its size, so the client area is set by hand to match
    // the image.
    pane.chart.m_rcClient = Edges(0, 0, image.width(), image.height());
    const bool middle = state.range(0) != 0;
    for (auto _ : state) {
        // Set before each paint, so every pass starts from the same line even if Draw moves it.
        if (middle)
            pane.chart.FirstLine = 850;
        QPainter dc(&image);
        pane.chart.Draw(dc);
        bench::Keep(pane.chart.TotalLines);
    }
    state.counters["lines"] = pane.chart.TotalLines;
    state.SetLabel(middle ? "scrolled to the middle" : "from the top");
}
BENCHMARK(PaintCards)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PaintWindow(benchmark::State& state)
{
    Pane pane;
    QWidget host;
    host.resize(1200, 800);
    pane.chart.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, Edges(0, 0, 1200, 800), &host, 311);
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state)
        pane.chart.render(&image);
    // The host is destroyed before the pane and deletes its children. The chart is a member of the
    // pane, not a heap object, so it must leave the host first.
    pane.chart.setParent(nullptr);
}
BENCHMARK(PaintWindow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
