// A refresh round of twenty order books that windows show: each book of 50
// levels a side gets every level replaced, and 200 own orders (ten per book,
// half of them at prices nobody else quotes) are merged in. With the own-order
// merge (Extended) on, in the mode that adds levels of their own, and off.
#include "bench/BenchSupport.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Order.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times how long twenty order book tables take to parse a refreshed set of quotes while the
// client's own orders are merged in. A small table description is built in memory and loaded once,
// and two blocks of rows are encoded from it ahead of the timing. Each table reads those blocks
// through ParseData, takes own orders from one shared session and reports its row changes to a
// view of its own. The set-up does a full load with the first block; the timed rounds then
// alternate the two, so the prices stay put and only quantities move.
constexpr int kBooks = 20;
constexpr int kDepth = 50;          // levels a side
constexpr int kOrdersPerBook = 10;  // 200 in all

using bench::F;

const CMicexIface& Iface()
{
    // Built on the first call and kept until the process ends, because the tables hold bare
    // pointers to it and to the table found in it.
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {{QStringLiteral("ORDERBOOK"), {}, testkit::TableWhole, {},
                     {F("BUYSELL", 1, 26, true), F("PRICE", 4, 18, true), F("QUANTITY", 8, 19)}}};
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

// Offers from the highest, then bids from the highest, prices two ticks
// apart; `round` changes every quantity.
QByteArray BookBlock(int round)
{
    testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ORDERBOOK")), false);
    const int mid = 10000;
    // Offers run from 10100 down to 10002 and bids from 10000 down to 9902, so odd prices stay
    // free for own orders. The added 1 keeps the best bid above zero: at i = 0 and round 0 the
    // quantity is 0 + 0 + 1.
    for (int i = kDepth; i >= 1; --i)
        w.FullRow({{"BUYSELL", "S"}, {"PRICE", mid + 2 * i}, {"QUANTITY", int64_t(i * 10 + round % 7 + 1)}});
    for (int i = 0; i < kDepth; ++i)
        w.FullRow({{"BUYSELL", "B"}, {"PRICE", mid - 2 * i}, {"QUANTITY", int64_t(i * 10 + round % 5 + 1)}});
    return w.Block();
}

class Session : public StandInTableSession {
public:
    int SlotNumber() const override { return 0; }
    const IntegerRowMap* ActiveOrders() const override { return &active; }
    IntegerRowMap active;
};

// A view that only counts.
class View : public IListSink {
public:
    int HeaderColumnCount() const override { return 5; }
    void SetRedraw(bool) override {}
    // The position does not matter here: the running total alone shows how many rows the table has
    // announced, apart from what its own GetCount says.
    void ItemsInserted(int, int count) override { items += count; }
    void ItemsRemoved(int, int count) override { items -= count; }
    void AllItemsRemoved() override { items = 0; }
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}
    int ItemsPerPage() const override { return 30; }
    int items = 0;
};

struct Books {
    explicit Books(bool extended)
    {
        int64_t no = 0;
        for (int b = 0; b < kBooks; ++b) {
            const QString code = QStringLiteral("SEC%1").arg(b);
            auto t = std::make_unique<CTableBase>();
            t->m_pExchangeIface = &Iface();
            t->m_pIface = &Iface();
            t->m_strTableName = QStringLiteral("ORDERBOOK");
            t->m_pTable = Iface().FindTable(t->m_strTableName);
            t->m_nTableCode = t->m_pTable->m_nTableCode;
            t->m_bPositional = 1;
            t->m_nIfaceMode = 2;
            t->m_strOrderbookBoard = QStringLiteral("TQBR");
            t->m_strOrderbookSecCode = code;
            // This is the one setting that differs between the two runs; the own orders are
            // created in both.
            t->Extended = extended ? 1 : 0;
            t->ExtendedMode = 0;
            t->FindBestBuy = 1;
            t->SetSession(&session);
            views.push_back(std::make_unique<View>());
            // The table gets a bare pointer. Views are held by unique_ptr, so their addresses stay
            // valid while the vector grows.
            t->AttachView(views.back().get());
            books.push_back(std::move(t));
            // Own orders on both sides, six of ten between two levels.
            for (int k = 0; k < kOrdersPerBook; ++k) {
                auto o = std::make_unique<CLOrder>();
                o->ORDERNO = ++no;
                o->STATUS = QStringLiteral("O");
                o->SECBOARD = QStringLiteral("TQBR");
                o->SECCODE = code;
                const bool buy = k % 2 == 0;
                o->BUYSELL = buy ? QStringLiteral("B") : QStringLiteral("S");
                // The odd term puts an order between two levels. For k = 0 the step is 2 * 3 + 1 =
                // 7, a bid at 9993 between 9994 and 9992; for k = 2 it is 10, a bid at 9990 where
                // a level exists. The largest step is 25, well inside the 50 levels.
                const int step = 2 * (k + 3) + (k % 4 < 2 ? 1 : 0);
                o->PRICE = buy ? 10000 - step : 10000 + step;
                o->BALANCE = 5;
                // The session's map does not own the order, so the pointer is taken before the
                // next line moves ownership into `orders`.
                session.active.insert(o->ORDERNO, o.get());
                orders.push_back(std::move(o));
            }
        }
        blocks = {BookBlock(0), BookBlock(1)};
        // The full load comes last: it needs the blocks, and the session must already hold every
        // own order.
        Round(0, true);
    }
    ~Books()
    {
        // Members are destroyed in reverse order, which frees the orders before the tables.
        // Detaching the session first leaves no table tied to it while the orders go.
        for (auto& t : books)
            t->SetSession(nullptr);
    }
    void Round(int round, bool fullLoad)
    {
        const QByteArray& block = blocks[size_t(round % 2)];
        for (auto& t : books) {
            // Every table starts from the beginning of the same bytes, which is possible because
            // the rows carry no security code.
            const char* c = block.constData();
            t->ParseData(c, block.constData() + block.size(), fullLoad ? 1 : 0);
        }
    }

    Session session;
    std::vector<std::unique_ptr<View>> views;
    std::vector<std::unique_ptr<CTableBase>> books;
    std::vector<std::unique_ptr<CLOrder>> orders;
    std::vector<QByteArray> blocks;
};

void BM_OrderbookRound(benchmark::State& state)
{
    const bool extended = state.range(0) != 0;
    Books books(extended);
    // Round 0 was the full load, so starting at 1 makes the first timed round bring different
    // quantities.
    int round = 1;
    for (auto _ : state)
        books.Round(round++, false);
    state.SetLabel(extended ? "Extended on, ExtendedMode 0" : "Extended off");
    state.counters["levels"] = double(books.books.front()->GetCount());
    state.counters["items"] = double(books.views.front()->items);
    // One iteration parses 20 * 2 * 50 = 2000 rows; the flag multiplies that by the iterations and
    // divides by the time.
    state.counters["rows/s"] = benchmark::Counter(double(kBooks * 2 * kDepth), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OrderbookRound)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
