// Exporting a table window of 65,536 SECURITIES rows and 30 columns in each
// format (tab text, CSV, HTML page, workbook): time, and the peak resident
// memory the export adds ("peak_MB").
#include "bench/BenchSupport.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "tablemodel/TableBase.h"
#include "tables/rows/Security.h"
#include "tableviews/export/TableExport.h"
#include "tests/support/StandInExportHost.h"
#include "tests/support/StandInTableSession.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 65536;

// The position of a name here is also its column index and its key in the window below. The first
// three are the text columns, which the alignment test i > 2 relies on, and the length must stay
// at the 30 written out elsewhere.
const char* const kFields[] = {"SECBOARD", "SECCODE", "SHORTNAME", "LOTSIZE", "DECIMALS", "BID", "BIDDEPTH",
                               "NUMBIDS", "OFFER", "OFFERDEPTH", "NUMOFFERS", "OPEN", "HIGH", "LOW", "LAST",
                               "CHANGE", "QTY", "VOLTODAY", "VALTODAY", "VALUE", "PREVPRICE", "CLOSEPRICE",
                               "WAPRICE", "PREVWAPRICE", "NUMTRADES", "HIGHBID", "LOWOFFER", "MARKETPRICE",
                               "ACCRUEDINT", "YIELD"};

// A header of the 30 columns in their own order.
class Header : public IListSink {
public:
    int HeaderColumnCount() const override { return 30; }
    // The key equals the index, matching the key = i given to each table field; an index outside 0
    // to 29 gives -1.
    int HeaderColumnKey(int index) const override { return index >= 0 && index < 30 ? index : -1; }
    int HeaderColumnOrder(int index) const override { return index; }
    // Nothing is shown on a screen, so the redraw and change notifications have no work to do.
    void SetRedraw(bool) override {}
    void ItemsInserted(int, int) override {}
    void ItemsRemoved(int, int) override {}
    void AllItemsRemoved() override {}
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}
};

// The slot, as far as cell texts need one.
class Session : public StandInTableSession {
public:
    int SlotNumber() const override { return 0; }
};

// The table holds the column descriptions, while the rows stay in this class and reach the
// exporter through ItemCount and ItemRow.
class Window : public IExportView {
public:
    Window()
    {
        std::vector<testkit::FieldDescription> fields;
        // Texts, then prices (unsigned 32-bit), quantities (64-bit) and counts.
        for (const char* name : kFields) {
            const std::string n = name;
            // BIDDEPTH and OFFERDEPTH match "DEPTH", VOLTODAY and VALTODAY match "TODAY"; together
            // with QTY, VALUE and ACCRUEDINT they get type 19. BID matches none of the tests and
            // gets 18.
            const int type = n == "SECBOARD" || n == "SECCODE" || n == "SHORTNAME" ? 26
                             : n.find("DEPTH") != std::string::npos || n == "QTY" || n.find("TODAY") != std::string::npos
                                     || n == "VALUE" || n == "ACCRUEDINT"
                                 ? 19
                                 : 18;
            // The width follows the type: 12 for texts, 8 for type 19 and 4 for type 18. SECCODE
            // alone gets the last argument as true.
            fields.push_back(bench::F(name, type == 26 ? 12 : type == 19 ? 8 : 4, type, n == "SECCODE"));
        }
        testkit::IfaceDescription d;
        d.tables = {{QStringLiteral("SECURITIES"), {}, 0, {}, fields}};
        const QByteArray bytes = testkit::WriteIfaceDescription(d);
        iface.Load(bytes.constData(), bytes.constData() + bytes.size());
        bench::Bind(table, iface, iface.FindTable(QStringLiteral("SECURITIES")));
        table.m_pExchangeIface = &iface;
        table.m_strTableName = QStringLiteral("SECURITIES");
        table.SetSession(&session);
        for (int i = 0; i < 30; ++i) {
            BASEFIELD f;
            f.fieldName = QString::fromLatin1(kFields[i]);
            f.id = ResolveFieldCode(TableCode::SECURITIES, f.fieldName);
            f.caption = f.fieldName;
            f.format = HDF_STRING | (i > 2 ? HDF_RIGHT : HDF_LEFT);
            f.visible = 1;
            f.key = i;
            table.m_fields.push_back(f);
        }
        table.AttachView(&header);
        for (int i = 0; i < kRows; ++i) {
            auto s = std::make_unique<CLSecurity>();
            s->SECBOARD = QStringLiteral("TQBR");
            // The code and the short name differ from row to row, and the name is Cyrillic, so the
            // exporters also have text outside ASCII to write.
            s->SECCODE = QStringLiteral("SEC%1").arg(i);
            s->SHORTNAME = QStringLiteral("Бумага %1").arg(i);
            s->DECIMALS = 2;
            s->LOTSIZE = 10;
            s->BID = 10000 + i;
            s->OFFER = 10010 + i;
            s->BIDDEPTH = s->OFFERDEPTH = 1000 + i;
            s->NUMBIDS = s->NUMOFFERS = 7;
            s->OPEN = s->HIGH = s->LOW = s->LAST = s->PREVPRICE = s->CLOSEPRICE = s->WAPRICE = s->PREVWAPRICE =
                9990 + i;
            s->CHANGE = 15;
            s->QTY = 3;
            s->VOLTODAY = 123456 + i;
            s->VALTODAY = s->VALUE = 98765432 + i;
            s->NUMTRADES = 321;
            s->HIGHBID = s->LOWOFFER = s->MARKETPRICE = 10005;
            s->ACCRUEDINT = 1234;
            s->YIELD = 750;
            // The plain pointer is taken before the move, which leaves s null. It stays valid when
            // the vectors grow, since only the pointers move and not the objects.
            rows.push_back(s.get());
            owned.push_back(std::move(s));
        }
    }
    ~Window() override
    {
        // Members are destroyed in reverse order, so the header goes before the table. Detaching
        // here, while both still exist, keeps the table from holding a dead view.
        table.DetachView();
        table.SetSession(nullptr);
    }

    CTableBase* Table() const override { return const_cast<CTableBase*>(&table); }
    CRequestSocket* Slot() const override { return nullptr; }
    int SlotIndex() const override { return 0; }
    int ItemCount() const override { return int(rows.size()); }
    // There is no range check: item must lie between 0 and ItemCount() - 1.
    CItem* ItemRow(int item) const override { return rows[size_t(item)]; }
    bool IsItemSelected(int) const override { return false; }
    int SelectedCount() const override { return 0; }

    // The description and the session are declared before the table that points to them, so they
    // outlive it.
    CMicexIface iface;
    Session session;
    CTableBase table;
    Header header;
    std::vector<std::unique_ptr<CLSecurity>> owned;
    std::vector<CItem*> rows;
};

Window& TheWindow()
{
    // Built on the first call and shared by the four benchmarks, so filling 65,536 rows is neither
    // timed nor counted as memory added by an export.
    static Window w;
    return w;
}

// Reads the process's peak resident size, which the kernel gives in kilobytes, and returns bytes.
// If the entry cannot be read the result is 0, and the growth computed from it then loses to the
// starting value of 0.
long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> kb;
            return kb * 1024;
        }
        // Skips the rest of the line so that the next word read is again a key.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Makes the peak start again from the present size.
void ResetPeak()
{
    // The temporary stream is closed at the end of the statement, so the write has reached the
    // kernel before the caller takes its next reading.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Export(benchmark::State& state, int fileType, const char* name)
{
    Window& w = TheWindow();
    struct Host : StandInExportHost {
        // Keeps the message instead of showing a box, which would hold up the run; a failed export
        // passes it on as the benchmark's error.
        void MessageBox(const QString& text, const QString& caption) override { error = caption + u' ' + text; }
        QString error;
    } host;
    CTableExport exporter(w, host);
    exporter.FilterIndex = fileType;
    exporter.Html.FieldCaption = 0;
    QTemporaryDir dir;
    // The directory and its file vanish when the function ends, unless VL_KEEP_EXPORT is set, in
    // which case the path is printed as well.
    dir.setAutoRemove(getenv("VL_KEEP_EXPORT") == nullptr);
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (getenv("VL_KEEP_EXPORT"))
        fprintf(stderr, "%s\n", qPrintable(path));
    long added = 0;
    for (auto _ : state) {
        // The order matters: the peak is reset first, then the present size is read as the base,
        // and the peak after the export is compared with it.
        ResetPeak();
        const long before = bench::ResidentBytes();
        if (!exporter.ExportTable(path, 0)) {
            state.SkipWithError(host.error.toUtf8().constData());
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        // The largest growth is kept. Memory that an earlier pass freed but the allocator still
        // holds is already in the base of a later pass, which can make its growth look smaller.
        added = std::max(added, PeakResidentBytes() - before);
    }
    state.counters["peak_MB"] = double(added) / (1024.0 * 1024.0);
    // Each pass writes to the same path, so this is the size of one file; it must be read before
    // the directory is removed.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["rows"] = kRows;
}

void BM_ExportText(benchmark::State& state) { Export(state, kFileText, "t.txt"); }
void BM_ExportCsv(benchmark::State& state) { Export(state, kFileCsv, "t.csv"); }
void BM_ExportHtml(benchmark::State& state) { Export(state, kFileHtml, "t.htm"); }
void BM_ExportWorkbook(benchmark::State& state) { Export(state, kFileWorkbook, "t.xlsx"); }

// The pass count is fixed, so the library does not repeat these long exports to find one. Real
// time also includes waiting for the disk.
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// A single pass, so its time and peak rest on one export and not on three.
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
