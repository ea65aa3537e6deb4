// Rows as they reach client entry objects through the session's notices:
// the replication of 10,000 SECURITIES rows (all fields, arrays of values)
// announced to 1 and 3 client objects, and an ALL_TRADES stream into 10
// objects with 20 bindings of the table each. Reports rows per second and
// the notifier's cost per streamed row. And the user-interface thread's cost
// per row of a burst of ALL_TRADES rows (every field) to one client object
// whose sink hands each row to the bus clients' event sender, as the bus
// server's sink does; the sender's thread makes the messages meanwhile.
#include "bench/Keep.h"
#include "automation/AutomationHost.h"
#include "automation/AutomationNotices.h"
#include "automation/AutomationSlot.h"
#include "automation/SlotFace.h"
#include "automation/dbus/DBusEventSender.h"
#include "core/iface/MicexCodes.h"
#include "platform/automation/ObjectFactory.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>

#include <memory>
#include <vector>

namespace {

constexpr int kSecurities = 10000;
constexpr int kTrades = 10000;

struct Replica : CTableBase {
    explicit Replica(int32_t tableCode) { m_nTableCode = tableCode; }
    ~Replica() override { RemoveAllRows(); }
};

// One connected slot whose session keeps SECURITIES and ALL_TRADES, both open.
class BenchSlot : public IAutomationSlot {
public:
    BenchSlot()
    {
        for (int i = 0; i < kSecurities; ++i) {
            auto* s = new CLSecurity();
            s->m_nId = i + 1;
            s->SECBOARD = QStringLiteral("TQBR");
            s->SECCODE = QStringLiteral("SEC%1").arg(i);
            s->SECNAME = QStringLiteral("Security number %1").arg(i);
            s->DECIMALS = 2;
            s->BID = 10000 + i;
            s->OFFER = 10010 + i;
            s->LAST = 10005 + i;
            s->VOLTODAY = 1000000 + i;
            s->VALUE = 123456789;
            s->TIME = 1710498600 + i;
            securities.AddTail(s);
        }
    }

    int SlotNumber() const override { return 0; }
    int SessionState() const override { return 7; }
    bool IsConnected() const override { return true; }
    CTableList* GetTableById(int32_t tableCode, const QString&) override
    {
        if (tableCode == TableCode::SECURITIES)
            return &securities;
        if (tableCode == TableCode::ALL_TRADES)
            return &trades;
        return nullptr;
    }
    bool IsTableOpened(const CTableList&) const override { return true; }
    uint32_t ReplicaTableId(const CTableList& replica) const override { return uint32_t(replica.m_nTableCode); }
    void SetOpenRequestOptions(CTableList&, const OpenRequestOptions&) override {}
    const CLSecurity* FindSecurity(const QString&, const QString&) override { return nullptr; }
    const CMicexIface* BrokerIface() const override { return nullptr; }
    int64_t OrdersOffset() const override { return 0; }
    bool PrecisePositions() const override { return false; }
    void SetCurrentSecurity(const QString&, const QString&, const QString&) override {}
    int CloseTableWindows(const QString&, const QString&) override { return 0; }

    Replica securities{TableCode::SECURITIES};
    Replica trades{TableCode::ALL_TRADES};
};

// The announcements are driven by the benchmark itself.
class BenchHost : public IAutomationHost {
public:
    int MaxSlots() const override { return 1; }
    IAutomationSlot* GetSlot(int index) override { return index == 0 ? &slot : nullptr; }
    void PostActivateTable(int32_t, int) override {}
    void ActivateOrderbook(const OrderbookActivation&, int) override {}
    void PostComTableReady(int, uint32_t) override {}
    void PostCloseSession(int) override {}
    void UpdateSlotTitles(int) override {}
    void RefillSlotCombo() override {}
    bool IsAppVisible() const override { return true; }
    void SetAppVisible(bool) override {}
    void PostCloseApp() override {}
    void PostQuitApp() override {}

    BenchSlot slot;
};

// A client's sink that only counts the rows it is given.
struct CountingSink : ISlotFaceEvents {
    bool TakesRows() override { return true; }
    void AddRow(int32_t, int32_t, int32_t, int32_t, const Variant& fields) override
    {
        bench::Keep(fields);
        ++rows;
    }
    int64_t rows = 0;
};

BenchHost& Host()
{
    static BenchHost* host = [] {
        auto* h = new BenchHost();
        SetAutomationHost(h);
        return h;
    }();
    return *host;
}

struct Client {
    ObjectRef<CSlotFace> face;
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
};

// Client objects that opened slot 0, each with `bindings` bindings of the table.
std::vector<Client> MakeClients(int objects, int bindings, const char* table, const char* fields)
{
    Host();
    std::vector<Client> clients(static_cast<size_t>(objects));
    for (Client& c : clients) {
        CreateObject(c.face);
        uint32_t cookie = 0;
        c.face->Advise(c.sink, &cookie);
        int32_t code = 0;
        c.face->Open(0, &code);
        for (int b = 0; b < bindings; ++b) {
            int32_t tableId = 0;
            c.face->OpenTable2(0, QString::fromLatin1(table), QString(), QString::fromLatin1(fields), 0, &tableId);
        }
    }
    return clients;
}

int64_t RowsReceived(const std::vector<Client>& clients)
{
    int64_t rows = 0;
    for (const Client& c : clients)
        rows += c.sink->rows;
    return rows;
}

// The replica announced to every client: each binding is replicated in full.
void BM_ReplicateSecurities(benchmark::State& state)
{
    const int objects = int(state.range(0));
    CAutomationNotices notices;
    std::vector<Client> clients;
    for (auto _ : state) {
        state.PauseTiming();
        clients.clear();
        clients = MakeClients(objects, 1, "SECURITIES", "*");
        state.ResumeTiming();
        notices.NotifyTableOpened(0, Host().slot.securities);
    }
    const int64_t rows = RowsReceived(clients) * state.iterations();
    state.SetItemsProcessed(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplicateSecurities)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// `count` trades of one security, numbered from one, as a busy day's stream
// brings them.
std::vector<std::unique_ptr<CLBaseTrade>> SberTrades(int count)
{
    std::vector<std::unique_ptr<CLBaseTrade>> trades;
    trades.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<CLBaseTrade>();
        t->m_nId = i + 1;
        t->TRADENO = 5000000000LL + i;
        t->SECBOARD = QStringLiteral("TQBR");
        t->SECCODE = QStringLiteral("SBER");
        t->BUYSELL = i % 2 ? QStringLiteral("B") : QStringLiteral("S");
        t->PRICE = 25000 + i % 100;
        t->QUANTITY = 10 + i % 7;
        t->VALUE = t->PRICE * t->QUANTITY;
        t->PERIOD = 'N';
        t->TRADETIME = 1710498600 + i / 1000;
        t->MICROSECONDS = i;
        trades.push_back(std::move(t));
    }
    return trades;
}

// A stream of new trades: each row reaches 10 objects with 20 bindings each.
void BM_AllTradesStream(benchmark::State& state)
{
    const int objects = int(state.range(0));
    const int bindings = int(state.range(1));
    CAutomationNotices notices;
    std::vector<Client> clients = MakeClients(objects, bindings, "ALL_TRADES", "TradeNo,Price,Quantity,BuySell");
    notices.NotifyTableOpened(0, Host().slot.trades);

    const std::vector<std::unique_ptr<CLBaseTrade>> trades = SberTrades(kTrades);
    const int64_t before = RowsReceived(clients);
    for (auto _ : state) {
        notices.FireReplBegin(0, TableCode::ALL_TRADES, QString());
        for (const auto& t : trades)
            notices.FireAddRow(0, TableCode::ALL_TRADES, QString(), t.get());
        notices.FireReplEnd(0, TableCode::ALL_TRADES, QString());
    }
    const int64_t streamed = state.iterations() * kTrades;
    state.SetItemsProcessed(streamed);
    state.counters["events/row"] = double(RowsReceived(clients) - before) / double(streamed);
    // Time per streamed row, all its deliveries included, and per delivery.
    const auto perUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["us/row"] = benchmark::Counter(double(streamed) * 1e-6, perUnit);
    state.counters["ns/delivery"] = benchmark::Counter(double(RowsReceived(clients) - before) * 1e-9, perUnit);
}
BENCHMARK(BM_AllTradesStream)->Args({10, 20})->Unit(benchmark::kMillisecond);

// A client's sink that hands every row to the sender as the bus server's
// sink does: the row's numbers and its array of values, made into bus values
// on the sender's thread.
struct SenderSink : ISlotFaceEvents {
    explicit SenderSink(CDBusEventSender& s) : sender(s) {}
    bool TakesRows() override { return true; }
    void AddRowTaking(int32_t OpenID, int32_t SlotID, int32_t TableID, int32_t RowID, Variant&& Fields) override
    {
        sender.PostRow(client, path, interface, name, {OpenID, SlotID, TableID, RowID}, 4, std::move(Fields));
    }
    CDBusEventSender& sender;
    const QString client = QStringLiteral(":1.7");
    const QString path = QStringLiteral("/org/vormlink/Terminal/SlotFace/1");
    const QString interface = QStringLiteral("org.vormlink.Terminal.SlotFace");
    const QString name = QStringLiteral("AddRow");
};

// About as many trades as the local gateway's market at full speed delivers
// in one block, once a second.
constexpr int kBurst = 2240;

// One block of new trades to one client object with one ALL_TRADES binding
// of every field: the user-interface thread's time per row, from the notice
// to the row handed to the sender. The sender sends each block before the
// next (not timed).
void BM_AllTradesBurstToSender(benchmark::State& state)
{
    int64_t sent = 0;
    auto sender = std::make_unique<CDBusEventSender>([&sent](const QDBusMessage& m) {
        bench::Keep(m);
        ++sent;
    });
    CAutomationNotices notices;
    Host();
    ObjectRef<CSlotFace> face;
    CreateObject(face);
    uint32_t cookie = 0;
    face->Advise(std::make_shared<SenderSink>(*sender), &cookie);
    int32_t code = 0;
    face->Open(0, &code);
    int32_t tableId = 0;
    face->OpenTable2(0, QStringLiteral("ALL_TRADES"), QString(), QStringLiteral("*"), 0, &tableId);
    notices.NotifyTableOpened(0, Host().slot.trades);

    const std::vector<std::unique_ptr<CLBaseTrade>> trades = SberTrades(kBurst);
    for (auto _ : state) {
        for (const auto& t : trades)
            notices.FireAddRow(0, TableCode::ALL_TRADES, QString(), t.get());
        state.PauseTiming();
        sender->Flush();
        state.ResumeTiming();
    }
    const int64_t rows = state.iterations() * kBurst;
    state.SetItemsProcessed(rows);
    const auto perUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["ns/row"] = benchmark::Counter(double(rows) * 1e-9, perUnit);
    state.counters["sent/row"] = double(sent) / double(rows);
    face->Unadvise(cookie);
    face->Close(0, &code);
    face.reset();
    sender.reset();
}
BENCHMARK(BM_AllTradesBurstToSender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
