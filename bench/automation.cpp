// Rows as automation clients receive them: a full replication of 100,000
// SECURITIES rows bound with all 116 fields and of 100,000 ALL_TRADES rows as
// arrays of values, and 100,000 ORDERS rows as record objects. Reports rows
// per second.
#include "bench/Keep.h"
#include "automation/AutomationSlot.h"
#include "automation/ComTable.h"
#include "automation/TableCatalog.h"
#include "core/iface/MicexCodes.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each of the three row sets has this many rows. It must stay above zero, because trades and
// orders point at the first security row.
constexpr int kRows = 100000;

// A slot with an order offset and nothing else the conversions ask for.
class BenchSlot : public IAutomationSlot {
public:
    int SlotNumber() const override { return 0; }
    int SessionState() const override { return 7; }
    bool IsConnected() const override { return true; }
    CTableList* GetTableById(int32_t, const QString&) override { return nullptr; }
    bool IsTableOpened(const CTableList&) const override { return true; }
    uint32_t ReplicaTableId(const CTableList&) const override { return 0; }
    void SetOpenRequestOptions(CTableList&, const OpenRequestOptions&) override {}
    const CLSecurity* FindSecurity(const QString&, const QString&) override { return nullptr; }
    const CMicexIface* BrokerIface() const override { return nullptr; }
    int64_t OrdersOffset() const override { return 1000000; }
    bool PrecisePositions() const override { return false; }
    void SetCurrentSecurity(const QString&, const QString&, const QString&) override {}
    int CloseTableWindows(const QString&, const QString&) override { return 0; }
};

// The binding keeps a pointer to the slot, so the slot has to outlive it; the benchmarks declare
// the slot first for that reason.
CComTable Binding(BenchSlot& slot, int32_t tableCode, const char* name)
{
    CComTable b;
    b.m_nTableCode = tableCode;
    b.m_pSession = &slot;
    // The catalogue lookup is dereferenced without a check, so the name must be a table the
    // catalogue holds.
    ParseFieldList(FindCatalogTable(QString::fromLatin1(name))->FieldList(), QStringLiteral("*"), b.m_fields);
    return b;
}

// Rows are held through pointers, so a row keeps its address when the vector is moved out of the
// building lambda, and other rows may point at it for as long as the set lives.
template <class Row>
struct Rows {
    std::vector<std::unique_ptr<Row>> rows;
};

// Built on the first call and kept until the process ends, so the repeated runs that the benchmark
// library makes of one function share the same rows.
Rows<CLSecurity>& Securities()
{
    static Rows<CLSecurity> r = [] {
        Rows<CLSecurity> out;
        out.rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            auto s = std::make_unique<CLSecurity>();
            s->m_nId = i + 1;
            s->SECBOARD = QStringLiteral("TQBR");
            s->SECCODE = QStringLiteral("SEC%1").arg(i);
            s->SECNAME = QStringLiteral("Security number %1").arg(i);
            // Rows 0, 3, 6 and so on get an empty short name, 33,334 of the 100,000, so the
            // conversion meets both filled and empty texts.
            s->SHORTNAME = i % 3 ? QStringLiteral("Short%1").arg(i) : QString();
            s->DECIMALS = 2;
            s->BID = 10000 + i;
            s->OFFER = 10010 + i;
            s->LAST = 10005 + i;
            s->VOLTODAY = 1000000 + i;
            s->VALUE = 123456789;
            s->TIME = 1710498600 + i;
            s->STYLE = 'A';
            out.rows.push_back(std::move(s));
        }
        return out;
    }();
    return r;
}

// Building the trades calls Securities(), whose static is therefore complete first and destroyed
// last; the raw security pointers in the trades stay valid through shutdown.
Rows<CLBaseTrade>& AllTrades()
{
    static Rows<CLBaseTrade> r = [] {
        Rows<CLBaseTrade> out;
        out.rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            auto t = std::make_unique<CLBaseTrade>();
            t->m_nId = i + 1;
            // The numbers run from 5,000,000,000 to 5,000,099,999, beyond 32 bits, so they need
            // 64-bit arithmetic.
            t->TRADENO = 5000000000LL + i;
            t->TRADETIME = 1710498600 + i;
            t->SECBOARD = QStringLiteral("TQBR");
            t->SECCODE = QStringLiteral("SBER");
            t->BUYSELL = i % 2 ? QStringLiteral("B") : QStringLiteral("S");
            t->PRICE = 25000 + i % 100;
            t->QUANTITY = 10 + i % 7;
            // Needs the price and quantity set above: for i = 8 it is 25008 * 11 = 275088.
            t->VALUE = t->PRICE * t->QUANTITY;
            t->SecurityRow = Securities().rows[0].get();
            out.rows.push_back(std::move(t));
        }
        return out;
    }();
    return r;
}

// The orders point into Securities() as the trades do, and the same order of construction keeps
// that row alive for them.
Rows<CLOrder>& Orders()
{
    static Rows<CLOrder> r = [] {
        Rows<CLOrder> out;
        out.rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            auto o = std::make_unique<CLOrder>();
            o->m_nId = i + 1;
            o->ORDERNO = 7000000 + i;
            o->SECBOARD = QStringLiteral("TQBR");
            o->SECCODE = QStringLiteral("SBER");
            o->BUYSELL = QStringLiteral("B");
            o->PRICE = 25000 + i % 100;
            o->QUANTITY = 10;
            o->BALANCE = 10;
            o->SecurityRow = Securities().rows[0].get();
            out.rows.push_back(std::move(o));
        }
        return out;
    }();
    return r;
}

// The caller's row set is already built when it arrives here by reference, so the timed loop
// covers conversion only.
template <class Row>
void ReplicateAsValues(benchmark::State& state, Rows<Row>& rows, int32_t tableCode, const char* name)
{
    BenchSlot slot;
    const CComTable binding = Binding(slot, tableCode, name);
    for (auto _ : state) {
        for (const auto& row : rows.rows) {
            // A new value for each row, so that making and destroying the result is part of the
            // measured cost and no row reuses the storage of the one before.
            Variant values;
            bench::Keep(binding.RowToVariants(*row, values));
        }
    }
    // One iteration converts the whole set, so the reported time is for 100,000 rows: 50 ms would
    // mean 2,000,000 rows per second.
    state.SetItemsProcessed(state.iterations() * int64_t(rows.rows.size()));
    state.counters["fields"] = double(binding.m_fields.size());
}

void BM_RowToVariants_Securities(benchmark::State& state)
{
    ReplicateAsValues(state, Securities(), TableCode::SECURITIES, "SECURITIES");
}
BENCHMARK(BM_RowToVariants_Securities)->Unit(benchmark::kMillisecond);

void BM_RowToVariants_AllTrades(benchmark::State& state)
{
    ReplicateAsValues(state, AllTrades(), TableCode::ALL_TRADES, "ALL_TRADES");
}
BENCHMARK(BM_RowToVariants_AllTrades)->Unit(benchmark::kMillisecond);

void BM_RowToSfx_Orders(benchmark::State& state)
{
    BenchSlot slot;
    const CComTable binding = Binding(slot, TableCode::ORDERS, "ORDERS");
    for (auto _ : state) {
        for (const auto& row : Orders().rows) {
            // The reference starts empty for each row and is dropped before the next, so objects
            // do not pile up over a pass.
            ObjectRef<AutomationObject> object;
            bench::Keep(binding.RowToSfx(*row, object));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Orders().rows.size()));
}
BENCHMARK(BM_RowToSfx_Orders)->Unit(benchmark::kMillisecond);

} // namespace

// The library's own main creates no Qt application object, so a benchmark added here cannot count
// on one.
BENCHMARK_MAIN();
