// Prepared-order files: loading a file of 10,000 lines of all 22 columns
// (prices, times and texts read, each line's security looked up among 500),
// and writing the same orders back.
#include "bench/Keep.h"
#include "orders/PreparedOrderFile.h"
#include "tables/rows/Security.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QHash>

#include <deque>

namespace {

// Times the parser and the formatter of prepared-order files on one generated file. Setup builds
// the securities, an index over them and the file text once; both benchmarks share it through
// TheSetup, so none of that work is timed. Loading parses the text with a lookup into the index,
// and saving formats the orders that one such parse produced.
constexpr int kLines = 10000;
constexpr int kSecurities = 500;

struct Setup {
    // A deque keeps its elements in place as it grows, so the pointers in byKey stay valid; a
    // vector would move them. Copying a Setup would leave the copy's index pointing into the
    // original.
    std::deque<CLSecurity> securities;
    QHash<QString, const CLSecurity*> byKey;
    QByteArray file;

    Setup()
    {
        for (int i = 0; i < kSecurities; ++i) {
            CLSecurity& s = securities.emplace_back();
            s.SECBOARD = QStringLiteral("TQBR");
            s.SECCODE = QStringLiteral("SEC%1").arg(i);
            s.SHORTNAME = QStringLiteral("Security %1").arg(i);
            // Cycles through 2, 3 and 4 decimals.
            s.DECIMALS = 2 + i % 3;
            byKey.insert(s.SECBOARD + QLatin1Char('|') + s.SECCODE, &s);
        }
        file = "TYPE\tACCOUNT\tBUYSELL\tMKTLIMIT\tSPLITFLAG\tIMMCANCEL\tSECBOARD\tSECCODE\tSHORTNAME\tPRICE\tQUANTITY\t"
               "BROKERREF\tMATCHREF\tEXTREF\tCPFIRMID\tSETTLECODE\tORDERENDTIME\tALERTPRICE\tSTOPTYPE\tENDTIME\tSTATUS\t"
               "RESULT\r\n";
        for (int i = 0; i < kLines; ++i) {
            const QString line =
                QStringLiteral("%1\tL01-00000F00\t%2\tL\tS\t \tTQBR\tSEC%3\tSecurity %3\t%4,%5\t%6\tC%7/note\t\t"
                               "EX%8\t\t\t%9.03.24  18:45:00\t%4.00\tL\t%9.04.24  10:00:00\tO\tAccepted\r\n")
                    .arg(i % 3 == 0 ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(i % 2 == 0 ? QStringLiteral("B") : QStringLiteral("S"))
                    .arg(i % kSecurities)
                    .arg(100 + i % 900)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 50)
                    .arg(i % 40)
                    .arg(i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            file += line.toLatin1();
        }
    }

    const CLSecurity* Find(const QString& board, const QString& code) const
    {
        // The key must be joined just as in the constructor, such as TQBR|SEC7; an unknown pair
        // gives null.
        return byKey.value(board + QLatin1Char('|') + code, nullptr);
    }
};

const Setup& TheSetup()
{
    static const Setup setup;
    return setup;
}

void BM_LoadPreparedOrders(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const SecurityLookup lookup = [&setup](const QString& board, const QString& code) {
        return setup.Find(board, code);
    };
    for (auto _ : state) {
        PreparedLoadResult r = ParsePreparedOrders(setup.file, lookup);
        // Checked on every pass, so that a parser that drops lines cannot pass for a fast one.
        if (r.orders.size() != size_t(kLines) || r.failed)
            state.SkipWithError("the file did not load whole");
        bench::Keep(r.orders.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * setup.file.size());
}
BENCHMARK(BM_LoadPreparedOrders)->Unit(benchmark::kMillisecond);

void BM_SavePreparedOrders(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const SecurityLookup lookup = [&setup](const QString& board, const QString& code) {
        return setup.Find(board, code);
    };
    // Must outlive items, which holds plain pointers to the orders owned here.
    const PreparedLoadResult loaded = ParsePreparedOrders(setup.file, lookup);
    std::vector<const CPreparedOrder*> items;
    for (const auto& o : loaded.orders)
        items.push_back(o.get());
    for (auto _ : state) {
        QByteArray bytes = FormatPreparedOrders(items);
        bench::Keep(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SavePreparedOrders)->Unit(benchmark::kMillisecond);

} // namespace
