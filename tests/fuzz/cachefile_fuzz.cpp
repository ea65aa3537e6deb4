// Local cache files of TRADES, ALL_TRADES and NEWS as a damaged disk or
// another program may leave them, loaded the way a replica loads its cache
// before the table opens, then updated by the gateway, appended to and saved.
//
// Input: a byte of settings (the table, whether the load may reset a foreign
// file, whether own trades come first), then the file's bytes. Beyond the
// sanitizers, a saved cache must load back as the rows that were saved.
#include "support/FuzzInput.h"
#include "support/Replicas.h"

#include "platform/DataFolder.h"
#include "tools/testkit/BlockWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

using testkit::BlockWriter;

// Saving a cache syncs it to disk; in memory, where the system has such a
// folder, that costs nothing.
QString TemporaryRoot()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vl-fuzz-cache-XXXXXX")
                                                     : QDir::tempPath() + QStringLiteral("/vl-fuzz-cache-XXXXXX");
}

struct Fixture {
    QTemporaryDir dir{TemporaryRoot()};
    std::unique_ptr<CMicexIface> iface = fuzz::BinaryIface();
    QByteArray securities;
    QByteArray trades;
    QByteArray allTrades;
    QByteArray news;
};

// The gateway's rows: some the cache holds too (numbers 1 to 3), one it
// does not, one at the end of the number range.
Fixture& State()
{
    static Fixture* f = [] {
        auto* s = new Fixture;
        const CMicexIface& iface = *s->iface;
        BlockWriter sec(*iface.FindTable(QStringLiteral("SECURITIES")), false);
        sec.FullRow({{"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"SECID", 1}, {"DECIMALS", 2}, {"TYPE", "O"}});
        s->securities = sec.Block();
        BlockWriter tr(*iface.FindTable(QStringLiteral("TRADES")), false);
        BlockWriter all(*iface.FindTable(QStringLiteral("ALL_TRADES")), false);
        for (int64_t no : {int64_t(1), int64_t(3), int64_t(40), INT64_MAX}) {
            tr.FullRow({{"TRADENO", no}, {"BUYSELL", no % 2 ? "S" : "B"}, {"SECID", 1}, {"PRICE", 100}});
            all.FullRow({{"TRADENO", no}, {"SECID", 1}, {"PRICE", 100}, {"QUANTITY", int64_t(2)}});
        }
        s->trades = tr.Block();
        s->allTrades = all.Block();
        BlockWriter nw(*iface.FindTable(QStringLiteral("NEWS")), false);
        for (int no : {1, 2, 77})
            nw.FullRow({{"NEWSNO", no}, {"SUBJECT", "subject"}, {"BODY", "body"}});
        s->news = nw.Block();
        return s;
    }();
    return *f;
}

int Apply(CTableBase& t, const QByteArray& block)
{
    const char* cursor = block.constData();
    return t.ParseData(cursor, cursor + block.size(), 0);
}

CTableBase* Find(fuzz::ReplicaSet& set, int tableCode)
{
    for (qsizetype i = 0; i < set.Count(); ++i)
        if (set.At(i).m_nTableCode == tableCode)
            return &set.At(i);
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fixture& s = State();
    if (!s.dir.isValid())
        std::abort();
    ::setenv(kDataDirEnv, s.dir.path().toLocal8Bit().constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& s = State();
    fuzz::Input in(data, size);
    const uint8_t settings = in.Byte();
    static constexpr int kTables[] = {TableCode::TRADES, TableCode::ALL_TRADES, TableCode::NEWS};
    const int tableCode = kTables[(settings & 3) % 3];
    const bool reset = settings & 4;
    const bool ownTradesFirst = settings & 8;
    const QByteArray file = in.Rest();

    fuzz::ReplicaSet set(*s.iface, 2);
    CTableBase* securities = Find(set, TableCode::SECURITIES);
    CTableBase* own = Find(set, TableCode::TRADES);
    CTableBase* t = Find(set, tableCode);
    FUZZ_CHECK(securities && own && t);
    Apply(*securities, s.securities);
    if (ownTradesFirst && t != own)
        Apply(*own, s.trades);
    t->m_bLocalCache = 1;

    const QString name = t->CacheFileName();
    {
        QFile out(name + QStringLiteral(".dat"));
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(file) == file.size());
    }
    t->ReadCacheFile(name, reset);
    // The gateway's rows update the cached ones in place and are appended
    // to the file; then the whole replica is saved.
    Apply(*t, tableCode == TableCode::TRADES ? s.trades : tableCode == TableCode::ALL_TRADES ? s.allTrades : s.news);
    t->SaveCacheFile();

    fuzz::ReplicaSet again(*s.iface, 2);
    CTableBase* reloaded = Find(again, tableCode);
    reloaded->m_bLocalCache = 1;
    FUZZ_CHECK(reloaded->ReadCacheFile(name, false));
    FUZZ_CHECK(reloaded->GetCount() == t->GetCount());
    QFile::remove(name + QStringLiteral(".dat"));
    return 0;
}
