// The filter switches and selectors of table windows: one toggle of a switch
// (the flip and the list rebuilt through the display filter) over 200,000
// ALL_TRADES rows and over 20,000 SECURITIES rows, and the security-code
// selector built from 20,000 securities: its entries, and the entries put
// into the drop-down list (offscreen).
#include "bench/Keep.h"
#include "bench/BenchSupport.h"
#include "controls/LoopGuard.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tableviews/FilterCommands.h"
#include "tableviews/FilterSelectors.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <memory>

namespace {

// Generated tables are serialised by a block writer, parsed into CTableBase by Load, and then
// driven by the benchmarks through the same filter calls a window would make. One interface
// description and one Session with its securities table serve the whole process, and the trades
// window looks its securities up in that same Session. These fixtures are built on first use and
// kept, so their cost falls outside the timed loops. The toggles report to a View that does no
// drawing and only tracks how many items the list holds.
constexpr int kTrades = 200000;
constexpr int kSecurities = 20000;

using bench::F;

const char* const kBoards[] = {"TQBR", "TQOB", "TQTF", "SMAL", "EQRP"};

// The description is written to bytes and loaded back, because CMicexIface is filled from its
// serialised form. Load stores raw pointers to the result in the tables, so it has to live as long
// as they do, which the static ensures.
const CMicexIface& Iface()
{
    static std::unique_ptr<CMicexIface> iface = [] {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {},
             {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 10, 26), F("SECID", 4, 18),
              F("MARKETCODE", 4, 26), F("DECIMALS", 1, 16), F("BID", 4, 18), F("OFFER", 4, 18),
              F("NUMTRADES", 4, 18)}},
            {QStringLiteral("ALL_TRADES"), {}, testkit::TableClearable, {},
             {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
              F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("SECID", 4, 18), F("TRADETIME", 4, 18),
              F("PERIOD", 1, 26)}},
        };
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        auto i = std::make_unique<CMicexIface>();
        i->Load(bytes.constData(), bytes.constData() + bytes.size());
        return i;
    }();
    return *iface;
}

// A list sink that paints nothing, so a toggle is timed without any drawing. Only insertions,
// removals and clearing change the count, and the benchmarks report that count as "shown".
class View : public IListSink {
public:
    int HeaderColumnCount() const override { return 8; }
    void SetRedraw(bool) override {}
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
    int items = 0;
};

// Fills a table from a serialised block. The interface and table description are set first and
// ParseData runs last, on a table that is already described. The name must be one that Iface()
// describes, since the result of FindTable is dereferenced unchecked.
void Load(CTableBase& t, const QString& name, const QByteArray& block)
{
    t.m_pExchangeIface = &Iface();
    t.m_pIface = &Iface();
    t.m_strTableName = name;
    t.m_pTable = Iface().FindTable(name);
    t.m_nTableCode = t.m_pTable->m_nTableCode;
    t.m_bClearAllowed = 1;
    t.m_nIfaceMode = 2;
    const char* c = block.constData();
    t.ParseData(c, block.constData() + block.size(), 1);
}

// Securities: five boards, one in three traded, one in two with a bid.
class Session : public StandInTableSession {
public:
    Session()
    {
        testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("SECURITIES")), false);
        // Ids start at 1, so id i is written as row i - 1, which FindSecurityById relies on. Row
        // 12, for example, is on board TQTF with market FOND, no bid, an offer of 10112 and 12
        // trades. Every fifth row, those on EQRP, has market REPO instead.
        for (int i = 1; i <= kSecurities; ++i) {
            const QByteArray code = "S" + QByteArray::number(i);
            w.FullRow({{"SECBOARD", kBoards[i % 5]}, {"SECCODE", code.constData()}, {"SHORTNAME", code.constData()},
                       {"SECID", i}, {"MARKETCODE", i % 5 == 4 ? "REPO" : "FOND"}, {"DECIMALS", 2},
                       {"BID", i % 2 ? 10000 + i : 0}, {"OFFER", i % 4 ? 0 : 10100 + i}, {"NUMTRADES", i % 3 ? 0 : i}});
        }
        Load(securities, QStringLiteral("SECURITIES"), w.Block());
    }
    int SlotNumber() const override { return 0; }
    CLSecurity* FindSecurityById(int64_t id, bool) override
    {
        // Direct indexing replaces a search: id 1 is row 0 and id 20000 is row 19999. Ids outside
        // that range give null. This holds only while the rows stay in the order they were
        // written.
        return id >= 1 && id <= securities.GetCount() ? static_cast<CLSecurity*>(securities.GetAt(id - 1)) : nullptr;
    }
    CTableBase securities;
};

Session& Slot()
{
    // The constructor calls Iface(), so the description is complete before the session is and is
    // destroyed after it.
    static Session session;
    return session;
}

struct TradesWindow {
    TradesWindow()
    {
        testkit::BlockWriter w(*Iface().FindTable(QStringLiteral("ALL_TRADES")), false);
        for (int64_t i = 1; i <= kTrades; ++i) {
            // 7919 shares no factor with 20,000, so each run of 20,000 trades visits every
            // security once, giving ten trades apiece. Trade 1 goes to security 7920 and trade 2
            // to 15839. The board comes from the same remainder by five as in Session, so a trade
            // and its security agree.
            const int sec = int(1 + (i * 7919) % kSecurities);
            // The temporary string for SECCODE lives until the end of this statement, so its
            // pointer stays valid while FullRow runs. Fifty trades share each second, and every
            // tenth has period P.
            w.FullRow({{"TRADENO", i}, {"BUYSELL", i % 2 ? "B" : "S"}, {"SECBOARD", kBoards[sec % 5]},
                       {"SECCODE", ("S" + QByteArray::number(sec)).constData()}, {"PRICE", int(10000 + i % 977)},
                       {"QUANTITY", int64_t(1 + i % 13)}, {"SECID", sec}, {"TRADETIME", int(1700000000 + i / 50)},
                       {"PERIOD", i % 10 ? "N" : "P"}});
        }
        // The session is in place before the rows are parsed, and the view is attached last, so
        // the load itself runs with no view to notify.
        t.SetSession(&Slot());
        Load(t, QStringLiteral("ALL_TRADES"), w.Block());
        t.AttachView(&view);
    }
    ~TradesWindow()
    {
        t.DetachView();
        t.SetSession(nullptr);
    }
    // Declared before the table, so it is destroyed after it.
    View view;
    CTableBase t;
};

// What a switch command does to the table: the flip, then the list rebuilt
// from scratch (the title and bottom pane of a window aside).
void Toggle(CTableBase& t, int id)
{
    // The switch is a reference into the table itself, so the rebuild below already sees the new
    // value. The id must be one that FilterSwitch knows, as its result is dereferenced unchecked.
    int& field = *FilterSwitch(t, id);
    field = field == 0 ? 1 : 0;
    t.RefreshView(true, true);
}

void BM_ToggleAllTrades(benchmark::State& state)
{
    // The library calls this function several times while it settles on an iteration count. Being
    // static, the window is filled once and carries its switch settings from call to call.
    static TradesWindow w;
    const int id = int(state.range(0));
    state.SetLabel(id == 34079 ? "Previous" : "Checked");
    for (auto _ : state)
        Toggle(w.t, id);
    // Toggles alternate between on and off, so this is the list size in whichever state the last
    // one left.
    state.counters["shown"] = double(w.view.items);
    state.counters["rows/s"] = benchmark::Counter(double(kTrades), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ToggleAllTrades)->Arg(34079)->Arg(34021)->Unit(benchmark::kMillisecond);

void BM_ToggleSecurities(benchmark::State& state)
{
    static View view;
    static bool attached = false;
    CTableBase& t = Slot().securities;
    // The table and the view both outlast a call, so attaching happens once however often the
    // function runs.
    if (!attached) {
        t.FilterNonZero = 0;
        t.AttachView(&view);
        attached = true;
    }
    const int id = int(state.range(0));
    state.SetLabel(id == 34036 ? "Trades Number > 0" : "Bid > 0");
    for (auto _ : state)
        Toggle(t, id);
    state.counters["shown"] = double(view.items);
    state.counters["rows/s"] = benchmark::Counter(double(kSecurities), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ToggleSecurities)->Arg(34036)->Arg(34073)->Unit(benchmark::kMillisecond);

// The security-code list of an ORDERS window, all boards or one mask.
void BM_FillSecCodeFilterEntries(benchmark::State& state)
{
    // This table gets no rows; it only carries the board mask. Three of the five boards begin with
    // TQ, which is 12,000 of the generated securities, all of them with market FOND.
    CTableBase window;
    window.FilterBoardID = state.range(0) ? QStringLiteral("TQ*") : QString();
    SecCodeSources sources;
    sources.securities = &Slot().securities;
    sources.markets = QStringLiteral("FOND");
    size_t entries = 0;
    for (auto _ : state) {
        const std::vector<SelectorEntry> list = SecCodeFilterEntries(sources, window, QStringLiteral("ORDERS"));
        entries = list.size();
        bench::Keep(list.data());
    }
    state.SetLabel(state.range(0) ? "boards TQ*" : "every board");
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FillSecCodeFilterEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillSecCodeFilterCombo(benchmark::State& state)
{
    // QApplication keeps referring to argc and argv for its whole life, so they are static like
    // the application itself. The platform variable must be set before the application is
    // constructed, and widgets such as the combo box can only be created after it.
    static int argc = 1;
    static char name[] = "vl_bench_filters";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static CGuardedApplication app(argc, argv);
    CTableBase window;
    SecCodeSources sources;
    sources.securities = &Slot().securities;
    QComboBox combo;
    combo.setEditable(true);
    size_t entries = 0;
    for (auto _ : state) {
        // The entries are rebuilt on every pass, so the time covers building the list as well as
        // filling the combo box.
        const std::vector<SelectorEntry> list = SecCodeFilterEntries(sources, window, QStringLiteral("ORDERS"));
        FillSelector(&combo, list, QString(), true);
        entries = list.size();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FillSecCodeFilterCombo)->Unit(benchmark::kMillisecond);

} // namespace
