// The securities replica under load: a full SECURITIES load of 20,000 rows
// with every decoded field, partial updates of 1,000 rows, and lookups by key
// and by code. Reports rows per second and heap bytes per security row.
#include "bench/Keep.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexIface.h"
#include "tables/MappedList.h"
#include "tables/rows/Security.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Measures a list of CLSecurity rows through loading, updating and searching. World derives a
// SECURITIES table from the decoders that CLSecurity registers, so the generated data follows the
// row class, and prepares one full block and twenty update blocks. It is built once and shared as
// a constant; each benchmark makes its own list, calls Bind, then Load, and works on that. Bind
// has to come first, because parsing needs the table description.
constexpr int kRows = 20000;
constexpr int kUpdateRows = 1000;

using Securities = CMappedList<CLSecurity>;

// Size and type of each field as the exchange sends it in binary mode.
testkit::FieldDescription FieldFor(const QString& name, const FieldDecoder& d)
{
    // Works back from the decoder's parse rule to a wire size and type that the rule can read.
    // Rules not named in the switch get four bytes of type 18, except FACEVALUE, which gets eight
    // bytes of type 19.
    testkit::FieldDescription f;
    f.name = name;
    // The code's own rule reads it as text.
    const ParseRule parse = d.fieldCode == FieldCode::SECCODE ? ParseRule::Text : d.parse;
    switch (parse) {
    case ParseRule::Text:
    case ParseRule::TrimmedText:
        f.size = name == QLatin1String("SECBOARD") ? 4 : 12;
        f.type = 26;
        break;
    case ParseRule::Byte:
    case ParseRule::RowState:
        f.size = 1;
        f.type = 16;
        break;
    case ParseRule::Int64:
    case ParseRule::RevId:
    case ParseRule::RevId2:
        f.size = 8;
        f.type = 19;
        break;
    case ParseRule::Double:
        f.size = 8;
        f.type = 0x21;
        break;
    default:
        f.size = d.fieldCode == FieldCode::FACEVALUE ? 8 : 4;
        f.type = d.fieldCode == FieldCode::FACEVALUE ? 19 : 18;
        break;
    }
    // Board and code together form the row key; partial updates find their row by these two.
    if (name == QLatin1String("SECBOARD") || name == QLatin1String("SECCODE"))
        f.attributes = testkit::FieldKey;
    return f;
}

struct World {
    std::unique_ptr<CMicexIface> iface;
    const CMicexMessage* table = nullptr;
    QByteArray fullBlock;
    std::vector<QByteArray> updateBlocks;

    World()
    {
        // Maps field codes to names. emplace keeps the first entry, so a name from a scope of the
        // SECURITIES table wins over a common one with the same code.
        std::map<int32_t, QString> names;
        for (const FieldCodeScope& scope : FieldCodeScopes())
            for (int32_t t : scope.tableCodes)
                if (t == TableCode::SECURITIES)
                    for (const FieldCodeEntry& e : scope.fields)
                        names.emplace(e.code, QString::fromLatin1(e.name));
        for (const FieldCodeEntry& e : CommonFieldCodeEntries())
            names.emplace(e.code, QString::fromLatin1(e.name));

        testkit::TableDescription t{QStringLiteral("SECURITIES"), {}, testkit::TableClearable, {}, {}};
        // Keys first, as the exchange sends them.
        for (int32_t code : {FieldCode::SECBOARD, FieldCode::SECCODE})
            t.output.push_back(FieldFor(names.at(code), *CLSecurity::BinaryTree().Find(code)));
        // The two keys are already in, and a second copy would duplicate the column. Codes without
        // a name are left out, as names.at would throw on them.
        for (const FieldDecoder& d : CLSecurity::BinaryTree().Entries())
            if (d.fieldCode != FieldCode::SECBOARD && d.fieldCode != FieldCode::SECCODE && names.count(d.fieldCode))
                t.output.push_back(FieldFor(names.at(d.fieldCode), d));
        testkit::IfaceDescription desc;
        desc.name = QStringLiteral("MICEX Structure");
        desc.tables = {t};
        const QByteArray bytes = testkit::WriteIfaceDescription(desc);
        iface = std::make_unique<CMicexIface>();
        iface->Load(bytes.constData(), bytes.constData() + bytes.size());
        table = iface->FindTable(QStringLiteral("SECURITIES"));

        testkit::BlockWriter full(*table, false);
        for (int i = 0; i < kRows; ++i) {
            testkit::RowValues values;
            // Row 7 gets code S00007, texts V7, doubles 8.25, one-byte fields 2 and the other
            // numbers 1007. ROWSTATE is tested by name before the type, as it is a one-byte field
            // too and would otherwise get 2 instead of 0.
            for (const CMicexField* f : Fields()) {
                const QString& n = f->m_strName;
                if (n == QLatin1String("SECBOARD"))
                    values.emplace_back(n, QStringLiteral("TQBR"));
                else if (n == QLatin1String("SECCODE"))
                    values.emplace_back(n, QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
                else if (n == QLatin1String("ROWSTATE"))
                    values.emplace_back(n, 0);
                else if (f->m_nType == 26)
                    values.emplace_back(n, QStringLiteral("V%1").arg(i % 97));
                else if (f->m_nType == 0x21)
                    values.emplace_back(n, 1.25 + i);
                else if (f->m_nType == 16)
                    values.emplace_back(n, 2);
                else
                    values.emplace_back(n, 1000 + i);
            }
            full.FullRow(values);
        }
        fullBlock = full.Block(true);

        for (int b = 0; b < 20; ++b) {
            testkit::BlockWriter w(*table, false);
            for (int r = 0; r < kUpdateRows; ++r) {
                // Rows seven apart, wrapping at the table's end: b = 19, r = 200 gives 20400, so
                // row 400, S00400. r * 7 stays below 7000, so no row comes twice in a block. The
                // code must be padded just as in the full load, or the update would not match its
                // row.
                const int i = (b * kUpdateRows + r * 7) % kRows;
                w.PartialRow({{"SECBOARD", "TQBR"}, {"SECCODE", QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'))},
                              {"BID", 2000 + b}, {"OFFER", 2001 + b}, {"LAST", 2000 + b + r % 3}, {"QTY", 10 + b},
                              {"TIME", 36000 + b}, {"VOLTODAY", int64_t(100000 + b)}});
            }
            updateBlocks.push_back(w.Block());
        }
    }

    std::vector<const CMicexField*> Fields() const
    {
        // The pointers belong to the interface description and are valid as long as it is.
        std::vector<const CMicexField*> out;
        const CMicexFields& fields = table->GetOutFields();
        for (qsizetype i = 0; i < fields.GetCount(); ++i)
            out.push_back(fields.GetFieldByIndex(int(i)));
        return out;
    }

    void Bind(Securities& list) const
    {
        // The list gets plain pointers into this World and must not outlive it.
        list.m_pIface = iface.get();
        list.m_pTable = table;
        list.m_nTableCode = table->m_nTableCode;
        list.m_bPositional = table->m_bAttribute1;
        list.m_bClearAllowed = table->m_bAttribute2;
        list.m_nIfaceMode = 2;
    }

    static void Apply(Securities& list, const QByteArray& block)
    {
        const char* cursor = block.constData();
        // Stops the process on a bad block, as timings over a half-loaded list would mean nothing.
        if (!list.ParseData(cursor, block.constData() + block.size(), 0))
            std::abort();
    }

    void Load(Securities& list) const
    {
        // Parsing comes first because MapRow needs rows with their fields filled. The full-load
        // time covers both steps, whereas the update benchmark calls Apply alone.
        Apply(list, fullBlock);
        for (CItem* row : list)
            list.MapRow(static_cast<CLSecurity*>(row));
    }
};

// Resident bytes of the process.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    // The second number in statm is the resident size in pages, hence the multiplication by the
    // page size. If the file cannot be opened or read, the result is 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

const World& TheWorld()
{
    // The first caller pays for generating all blocks, before its timed loop begins.
    static const World world;
    return world;
}

void BM_SecuritiesFullLoad(benchmark::State& state)
{
    const World& w = TheWorld();
    // Memory of one load, measured once on a fresh heap region.
    static const double bytesPerRow = [&w] {
        const size_t before = ResidentBytes();
        auto list = std::make_unique<Securities>();
        w.Bind(*list);
        w.Load(*list);
        // Fewer rows than were written would mean that some keys fell together, and the bytes per
        // row would be wrong.
        if (list->GetCount() != kRows) {
            std::fprintf(stderr, "loaded %lld rows, keys %lld\n", (long long)list->GetCount(), (long long)list->KeyCount());
            std::abort();
        }
        // Evaluated while the list is still alive, so the rows are counted in the second reading.
        return double(ResidentBytes() - before) / kRows;
    }();
    for (auto _ : state) {
        auto list = std::make_unique<Securities>();
        w.Bind(*list);
        w.Load(*list);
        bench::Keep(list->GetCount());
        // Only destruction is left out of the time; creating and binding the list are included.
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["fields_per_row"] = double(w.table->GetOutFields().GetCount());
    state.counters["resident_bytes_per_row"] = bytesPerRow;
    state.counters["sizeof_CLSecurity"] = double(sizeof(CLSecurity));
}
BENCHMARK(BM_SecuritiesFullLoad)->Unit(benchmark::kMillisecond);

void BM_SecuritiesPartialUpdate(benchmark::State& state)
{
    const World& w = TheWorld();
    Securities list;
    w.Bind(list);
    w.Load(list);
    size_t next = 0;
    for (auto _ : state) {
        // The twenty blocks are replayed in turn on one loaded list, so after the first round the
        // same values come back. The row count stays the same, as every key exists.
        World::Apply(list, w.updateBlocks[next]);
        next = (next + 1) % w.updateBlocks.size();
    }
    state.SetItemsProcessed(state.iterations() * kUpdateRows);
}
BENCHMARK(BM_SecuritiesPartialUpdate)->Unit(benchmark::kMicrosecond);

void BM_SecuritiesFindByKey(benchmark::State& state)
{
    const World& w = TheWorld();
    Securities list;
    w.Bind(list);
    w.Load(list);
    std::vector<QString> keys;
    // The key is board and code joined with no separator, such as TQBRS00007. Every seventh row
    // gives 2,858 keys, all present, so only successful searches are timed. The strings are made
    // beforehand to keep formatting out of the time.
    for (int i = 0; i < kRows; i += 7)
        keys.push_back(QStringLiteral("TQBRS%1").arg(i, 5, 10, QLatin1Char('0')));
    size_t i = 0;
    for (auto _ : state) {
        bench::Keep(list.FindByKey(keys[i]));
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecuritiesFindByKey);

void BM_SecuritiesFindByCode(benchmark::State& state)
{
    const World& w = TheWorld();
    Securities list;
    w.Bind(list);
    w.Load(list);
    std::vector<QString> codes;
    // The same rows as in the search by key, but the code alone. Each code occurs once in the
    // table, so no search has to choose between boards.
    for (int i = 0; i < kRows; i += 7)
        codes.push_back(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
    // Made once outside the loop, so that no string is constructed in the timed part.
    const QString noBoard;
    size_t i = 0;
    for (auto _ : state) {
        bench::Keep(list.FindSecurity(noBoard, codes[i]));
        i = (i + 1) % codes.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SecuritiesFindByCode);

} // namespace
