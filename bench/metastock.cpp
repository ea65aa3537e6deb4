// MetaStock folders as the chart engines and the security picker read them:
// a full data file of 65,534 rows (the most a file can count) read row by
// row through the buffered reader, the same rows read into the database
// object and written back, and a folder directory of 255 securities (the
// most MASTER numbers) with their data file headers, as the picker lists it.
#include "bench/Keep.h"
#include "metastock/MsDatabase.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QDateTime Day()
{
    return QDateTime(QDate(2000, 1, 3), QTime(10, 0), Qt::UTC);
}

// One folder for the process: 255 five-minute securities with 7 fields, the
// first of them holding 65,534 rows.
struct Folder {
    QTemporaryDir dir;
    CMsDatabase first;

    Folder()
    {
        for (int i = 0; i < 255; ++i) {
            CMsDatabase db;
            db.m_strFolder = dir.path();
            db.CreateSecurityRecords(QStringLiteral("Security number %1").arg(i), QStringLiteral("SEC%1").arg(i), 0,
                                     QStringLiteral("5"), Day(), Day(), Day(), true, false);
            if (i == 0) {
                QDateTime t = Day();
                for (int r = 0; r < kMaxMsRows; ++r) {
                    const MsDateTime ms = OleDateToMsDateTime(t);
                    db.m_rows.push_back({ms.date, ms.time, 100.5f, 101, 99.5f, 100.25f, 1000.0f + r, 0});
                    t = db.NextPeriodTime(t);
                }
            }
            if (!db.AddSecurity() || !db.WriteData())
                std::abort();
            if (i == 0)
                first = db;
        }
    }
};

Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

void BM_ReadFullDataFile(benchmark::State& state)
{
    const Folder& f = TheFolder();
    const QString path = f.first.GetDataFilePath(f.first.m_current);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        double sum = 0;
        const MsReadResult result = ReadMsDataRows(file, f.first.m_current.fieldMask, [&](const UNIDATA& row) {
            sum += row.close;
            return true;
        });
        if (result != MsReadResult::Complete)
            state.SkipWithError("the file did not read whole");
        bench::Keep(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMaxMsRows);
    state.SetBytesProcessed(state.iterations() * int64_t(QFile(path).size()));
}
BENCHMARK(BM_ReadFullDataFile)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteRowsOfTheDatabase(benchmark::State& state)
{
    Folder& f = TheFolder();
    for (auto _ : state) {
        if (!f.first.ReadData() || f.first.GetRowCount() != kMaxMsRows || !f.first.WriteData())
            state.SkipWithError("read or write failed");
    }
    state.SetItemsProcessed(state.iterations() * kMaxMsRows * 2);
}
BENCHMARK(BM_ReadAndWriteRowsOfTheDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadDirectory255(benchmark::State& state)
{
    const Folder& f = TheFolder();
    CMsDatabase db;
    for (auto _ : state) {
        if (!db.ReadDirectory(f.dir.path()) || db.m_directory.size() != 255)
            state.SkipWithError("directory not read");
        bench::Keep(db.m_directory.data());
    }
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_ReadDirectory255)->Unit(benchmark::kMicrosecond);

// What the picker does per folder: the directory, then every data header.
void BM_ListDirectoryWithHeaders255(benchmark::State& state)
{
    const Folder& f = TheFolder();
    CMsDatabase db;
    for (auto _ : state) {
        db.ReadDirectory(f.dir.path());
        int rows = 0;
        for (const master_record& r : db.m_directory) {
            uint16_t first = 0, second = 0;
            db.ReadDataHeader(r, first, second);
            rows += second - 1;
        }
        bench::Keep(rows);
    }
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_ListDirectoryWithHeaders255)->Unit(benchmark::kMicrosecond);

} // namespace
