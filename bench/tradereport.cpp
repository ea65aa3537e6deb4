// The trade report of a slot with 5,000 securities and 20,000 trades of 20
// clients, as text and as a workbook (the user interface's message pump
// between trades is not part of the figure).
#include "bench/BenchSupport.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tableviews/export/TableExport.h"
#include "tests/support/StandInExportHost.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

// Times writing the trade report from tables filled by hand. SlotWindow plays the export view: it
// loads a description of two tables, binds the slot's SECURITIES and TRADES to it and adds the
// rows directly, with no blocks parsed. Report then lets one exporter write the same file again
// and again in a temporary directory. Both benchmarks share one static SlotWindow and differ in
// the file name, whose extension decides between text and workbook.
constexpr int kGroups = 20;
constexpr int kSecurities = 5000;
constexpr int kTrades = 20000;

class SlotWindow : public IExportView {
public:
    SlotWindow()
    {
        testkit::IfaceDescription d;
        d.tables = {
            {QStringLiteral("SECURITIES"), {}, 0, {},
             {bench::F("SECBOARD", 4, 26, true), bench::F("SECCODE", 12, 26, true), bench::F("SHORTNAME", 10, 26),
              bench::F("DECIMALS", 1, 16)}},
            {QStringLiteral("TRADES"), {}, 0, {},
             {bench::F("TRADENO", 8, 19, true), bench::F("BUYSELL", 1, 26), bench::F("SECBOARD", 4, 26),
              bench::F("SECCODE", 12, 26), bench::F("PRICE", 4, 18), bench::F("QUANTITY", 8, 19),
              bench::F("VALUE", 8, 19), bench::F("BROKERREF", 20, 26), bench::F("TRADETIME", 4, 18)}},
        };
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        iface.Load(bytes.constData(), bytes.constData() + bytes.size());
        bench::Bind(slot.m_SECURITIES, iface, iface.FindTable(QStringLiteral("SECURITIES")));
        bench::Bind(slot.m_TRADES, iface, iface.FindTable(QStringLiteral("TRADES")));
        slot.m_TRADES.m_pExchangeIface = &iface;
        slot.m_TRADES.m_strTableName = QStringLiteral("TRADES");
        for (int i = 0; i < kSecurities; ++i) {
            auto* s = static_cast<CLSecurity*>(slot.m_SECURITIES.AddRow(i + 1));
            s->SECBOARD = QStringLiteral("TQBR");
            s->SECCODE = QStringLiteral("S%1").arg(i);
            s->SHORTNAME = QStringLiteral("Бумага%1").arg(i);
            s->DECIMALS = 2;
        }
        // The fixed seed gives the same trades on every run, so figures can be compared.
        std::mt19937 random(7);
        const int64_t day = QDateTime(QDate(2024, 1, 31), QTime(10, 0)).toSecsSinceEpoch();
        for (int i = 0; i < kTrades; ++i) {
            auto* t = static_cast<CLTrade*>(slot.m_TRADES.AddRow(i + 1));
            t->SECBOARD = QStringLiteral("TQBR");
            t->SECCODE = QStringLiteral("S%1").arg(random() % kSecurities);
            t->BUYSELL = random() % 2 ? QStringLiteral("B") : QStringLiteral("S");
            // Gives references like CLIENT7/42: up to twenty different parts before the slash,
            // each with up to a hundred endings.
            t->BROKERREF = QStringLiteral("CLIENT%1/%2").arg(random() % kGroups).arg(random() % 100);
            // One trade a second from 10:00 local time; the last, 19,999 seconds on, falls at
            // 15:33:19, so the trades stay within one day.
            t->TRADETIME = day + i;
            t->PRICE = 10000 + int32_t(random() % 1000);
            t->QUANTITY = 1 + random() % 100;
            // In the units of the price integer, not scaled by DECIMALS: 10500 * 3 gives 31500,
            // which stands for 315.00.
            t->VALUE = t->PRICE * t->QUANTITY;
        }
    }
    ~SlotWindow() override
    {
        // The trades go first, so none is left while the securities it names are removed.
        slot.m_TRADES.RemoveAllRows();
        slot.m_SECURITIES.RemoveAllRows();
    }

    // The method is const, yet the interface wants a pointer that can be written through. The cast
    // is legal because the SlotWindow in Report is not a const object.
    CTableBase* Table() const override { return const_cast<CTableBase*>(static_cast<const CTableBase*>(&slot.m_TRADES)); }
    CRequestSocket* Slot() const override { return const_cast<CRequestSocket*>(&slot); }
    int SlotIndex() const override { return 0; }
    bool IsItemSelected(int) const override { return false; }
    int SelectedCount() const override { return 0; }

    // Declared before slot, so it is destroyed after the slot's tables, which point into it.
    CMicexIface iface;
    CRequestSocket slot;
};

void Report(benchmark::State& state, const char* name)
{
    static SlotWindow s;
    StandInExportHost host;
    CTableExport exporter(s, host);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    for (auto _ : state)
        if (!exporter.WriteTradeReport(path, false))
            state.SkipWithError("the report failed");
    // Each round writes to the same path, so this is the size of the last file, read before dir
    // removes the directory.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void BM_TradeReportText(benchmark::State& state) { Report(state, "trades.csv"); }
void BM_TradeReportWorkbook(benchmark::State& state) { Report(state, "trades.xlsx"); }

BENCHMARK(BM_TradeReportText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TradeReportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
