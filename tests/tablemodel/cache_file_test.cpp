// Cache files of TRADES, ALL_TRADES and NEWS: name, header and record bytes,
// the session reset, appending without duplicates, damaged files, and a
// restart that shows the same rows and lets the gateway update them in place.
#include "support/Model.h"

#include "tablemodel/CacheFile.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Trade.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace model;
using testkit::BlockWriter;

namespace {

// Gives each test its own data directory, a loaded interface and a securities table with one row,
// SBER with id 1 and 2 decimals, which the trades below link to through SECID 1.
class CacheFile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Cache files are to land in the temporary directory, so this has to come before a test
        // asks a replica for its file.
        setenv(kDataDirEnvName, dir.path().toLocal8Bit().constData(), 1);
        iface = LoadIface();
        Bind(securities, *iface, "SECURITIES", &session);
        ASSERT_EQ(Apply(securities, Securities(*iface, {{"TQBR", "SBER", 1, 2}}), true), 1);
        session.securities = &securities;
    }
    void TearDown() override { unsetenv(kDataDirEnvName); }

    // A replica of a cached table as the session binds it.
    std::unique_ptr<CTableBase> Replica(const char* table, int sessionId = 7)
    {
        // The session number is not part of the file name, so replicas of the same table share a
        // file as long as the slot stays the same. The tests use this to play a restart or a
        // second writer.
        auto t = std::make_unique<CTableBase>();
        Bind(*t, *iface, table, &session);
        t->m_nSessionNo = sessionId;
        t->m_nClientId = 300;
        t->m_bLocalCache = 1;
        return t;
    }
    // Covers first to last, both included. The price is 1000 plus the number, which lets a test
    // tell from a record's price which trade it holds: trade 3 has 1003.
    QByteArray AllTrades(int64_t first, int64_t last)
    {
        BlockWriter w(Table(*iface, "ALL_TRADES"), false);
        for (int64_t i = first; i <= last; ++i)
            w.FullRow({{"TRADENO", i}, {"SECID", 1}, {"PRICE", int(1000 + i)}, {"QUANTITY", int64_t(3)},
                       {"BUYSELL", "S"}});
        return w.Block();
    }
    // Gives an empty array both for a missing file and for an empty one; a test that must tell
    // them apart asks QFile::exists too.
    QByteArray FileBytes(const CTableBase& t)
    {
        QFile f(t.CacheFileName() + QStringLiteral(".dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file; the replica serves just to name it. A failed ASSERT in here leaves
    // this helper, not the test that called it.
    void WriteFile(const CTableBase& t, const QByteArray& bytes)
    {
        QFile f(t.CacheFileName() + QStringLiteral(".dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The pointer carries no length, so the bytes must hold at least the 28 of a header.
    static cachefile::Header HeaderOf(const QByteArray& bytes) { return cachefile::ReadHeader(bytes.constData()); }

    static constexpr const char* kDataDirEnvName = "VORMLINK_DATA_DIR";
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so securities goes before the session and the
    // interface it was bound to.
    std::unique_ptr<CMicexIface> iface;
    FakeSession session;
    CSecuritiesList securities;
};

// The slot is the first byte in hex, 17 giving "11". The client id 300 appears as "012c" before
// the last byte, which changes with the table: "11" for NEWS and "05" for TRADES.
TEST_F(CacheFile, NameFollowsSlotServerClientAndTable)
{
    auto news = Replica("NEWS");
    EXPECT_EQ(news->CacheFileName(), dir.filePath(QStringLiteral("000a0102031e78012c11")));
    session.slot = 17;
    auto trades = Replica("TRADES");
    EXPECT_EQ(QFileInfo(trades->CacheFileName()).fileName(), QStringLiteral("110a0102031e78012c05"));
}

// Pins the layout by offsets: a 28-byte header, then records of 135 bytes, so three trades make
// 433 bytes. Existing files depend on these numbers, and a change to them makes such files
// unreadable.
TEST_F(CacheFile, AppendWritesHeaderAndRecords)
{
    auto t = Replica("ALL_TRADES");
    ASSERT_EQ(Apply(*t, AllTrades(1, 3), true), 1);
    const QByteArray bytes = FileBytes(*t);
    ASSERT_EQ(bytes.size(), 28 + 3 * 135);
    EXPECT_EQ(bytes.left(4), QByteArray("\xE6\xFF\xFF\xFF", 4));
    const cachefile::Header h = HeaderOf(bytes);
    EXPECT_EQ(h.sessionId, 7);
    EXPECT_EQ(h.tableCode, 6);
    EXPECT_EQ(h.recordCount, 3);
    EXPECT_EQ(h.recordSize, 135);
    EXPECT_EQ(h.lastNumber, 3);
    // The third record, at 28 + 270 = 298.
    const char* rec = bytes.constData() + 28 + 2 * 135;
    EXPECT_EQ(cachefile::RecordNumber(6, rec), 3);
    EXPECT_EQ(qFromLittleEndian<int32_t>(rec + 58), 1003) << "PRICE";
    // The length is given so that the zero after the text is compared too, which shows the
    // padding.
    EXPECT_EQ(QByteArray(rec + 33, 5), QByteArray("SBER\0", 5));
    EXPECT_EQ(qFromLittleEndian<int32_t>(rec + 127), 2) << "decimals of the linked security";

    // Nothing is written without the cache switch, a connection or a table name.
    for (int variant = 0; variant < 3; ++variant) {
        // The numbers 40 to 42 serve as a mark: these replicas share the file of t, and a write by
        // one of them would replace session 7 in the header. Trades 10 and 11 are above the last
        // number 3, so the filter against duplicates cannot be what holds them back.
        auto u = Replica("ALL_TRADES", 40 + variant);
        session.connected = variant != 0;
        u->m_bLocalCache = variant == 1 ? 0 : 1;
        if (variant == 2)
            u->m_strTableName.clear();
        ASSERT_EQ(Apply(*u, AllTrades(10, 11)), 1);
        // Read through t, since the last variant has no table name to build its file name from.
        EXPECT_EQ(HeaderOf(FileBytes(*t)).sessionId, 7) << variant;
    }
}

// Loading succeeds in all of these cases; a file that cannot be used is emptied and given a fresh
// header, not reported as a failure. Just the file of the same session keeps its rows and its
// bytes.
TEST_F(CacheFile, LoadResetsFilesOfAnotherSessionOrDamagedOnes)
{
    auto writer = Replica("ALL_TRADES", 7);
    ASSERT_EQ(Apply(*writer, AllTrades(1, 2), true), 1);
    const QByteArray good = FileBytes(*writer);
    QByteArray badMagic = good;
    // Writing through the index detaches the copy, so the bytes in good stay as they were.
    badMagic[0] = 0x01;

    struct Case {
        const char* name;
        QByteArray file;
        int sessionId;
        int rows;
    };
    const std::vector<Case> cases = {
        {"same session", good, 7, 2},
        {"another session", good, 8, 0},
        {"short header", good.left(20), 7, 0},
        {"wrong magic", badMagic, 7, 0},
        {"empty file", QByteArray(), 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Replica("ALL_TRADES", c.sessionId);
        // The cases share one file name, so each one overwrites what the case before it left
        // behind.
        WriteFile(*t, c.file);
        EXPECT_EQ(t->LoadCacheFile(), 1);
        EXPECT_EQ(t->GetCount(), c.rows);
        const QByteArray after = FileBytes(*t);
        if (c.rows == 0) {
            ASSERT_EQ(after.size(), 28) << "emptied with a fresh header";
            EXPECT_EQ(HeaderOf(after).sessionId, c.sessionId);
            EXPECT_EQ(HeaderOf(after).recordCount, 0);
            EXPECT_EQ(HeaderOf(after).recordSize, 135);
        } else {
            EXPECT_EQ(after, good) << "a file of this session is left as it is";
        }
    }

    // Without the reset a damaged header fails the read.
    auto t = Replica("ALL_TRADES");
    // The same damage as in the table above, but with false as the second argument the read
    // reports it.
    WriteFile(*t, badMagic);
    EXPECT_FALSE(t->ReadCacheFile(t->CacheFileName(), false));
}

// Duplicates are held back by trade number, both when the replica has loaded the file and when it
// has not. Sending 1 to 1001 after a file of 1000 adds one record, and sending 990 to 1002 after
// that adds trade 1002 alone.
TEST_F(CacheFile, NothingIsAppendedTwice)
{
    auto first = Replica("ALL_TRADES");
    ASSERT_EQ(Apply(*first, AllTrades(1, 1000), true), 1);
    ASSERT_EQ(FileBytes(*first).size(), 28 + 1000 * 135);

    // A restarted terminal loads the file; the gateway then sends everything.
    auto t = Replica("ALL_TRADES");
    ASSERT_EQ(t->LoadCacheFile(), 1);
    EXPECT_EQ(t->LastCachedNumber(), 1000);
    ASSERT_EQ(Apply(*t, AllTrades(1, 1001), true), 1);
    QByteArray bytes = FileBytes(*t);
    ASSERT_EQ(bytes.size(), 28 + 1001 * 135);
    // Record 1001 has index 1000, so it starts right where the old file ended.
    EXPECT_EQ(cachefile::RecordNumber(6, bytes.constData() + 28 + 1000 * 135), 1001);
    EXPECT_EQ(HeaderOf(bytes).lastNumber, 1001);

    // Nor by a replica that never loaded the file: the file's own last record counts.
    auto other = Replica("ALL_TRADES");
    ASSERT_EQ(Apply(*other, AllTrades(990, 1002)), 1);
    bytes = FileBytes(*other);
    ASSERT_EQ(bytes.size(), 28 + 1002 * 135);
    EXPECT_EQ(HeaderOf(bytes).recordCount, 1002);
}

// Covers a writer stopped halfway: inside a record, between the records and the header update, or
// before the first record. Loading takes the whole records present, whatever count the header
// gives.
TEST_F(CacheFile, DamagedTailLosesOnlyTheUnfinishedRecord)
{
    auto writer = Replica("ALL_TRADES");
    ASSERT_EQ(Apply(*writer, AllTrades(1, 5), true), 1);
    const QByteArray full = FileBytes(*writer);

    struct Case {
        const char* name;
        QByteArray file;
        int rows;
        int rowsAfterAppend;  // trades 1 to 7 sent again: only numbers above the file's are written
    };
    QByteArray staleHeader = full;  // records written, header not yet updated
    cachefile::Header h = HeaderOf(full);
    h.recordCount = 2;
    h.lastNumber = 2;
    // data() detaches the copy first, so full keeps its correct header for the other cases.
    cachefile::WriteHeader(h, staleHeader.data());
    // The cut files keep a header whose last number is 5, so of trades 1 to 7 just 6 and 7 are
    // added: 3 + 2 = 5 rows in the first case and 0 + 2 = 2 in the last. Trades 4 and 5 are not
    // written again there. In the middle case the header says 2 but the last record is 5, and the
    // record counts: 5 + 2 = 7.
    const std::vector<Case> cases = {
        {"cut inside record 4", full.left(28 + 3 * 135 + 50), 3, 5},
        {"header behind its records", staleHeader, 5, 7},
        {"header only", full.left(28), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Replica("ALL_TRADES");
        WriteFile(*t, c.file);
        ASSERT_EQ(t->LoadCacheFile(), 1);
        ASSERT_EQ(t->GetCount(), c.rows);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(static_cast<CLBaseTrade*>(t->GetAt(i))->TRADENO, i + 1);

        // Appending after the damage keeps the file whole.
        ASSERT_EQ(Apply(*t, AllTrades(1, 7)), 1);
        const QByteArray after = FileBytes(*t);
        // The 50 bytes left of record 4 must be gone before the append, or the records after them
        // would start at wrong offsets.
        EXPECT_EQ((after.size() - 28) % 135, 0);
        auto reread = Replica("ALL_TRADES");
        WriteFile(*reread, after);
        ASSERT_EQ(reread->LoadCacheFile(), 1);
        ASSERT_EQ(reread->GetCount(), c.rowsAfterAppend);
        // Checks for rising numbers, not for consecutive ones, because the first case goes from 3
        // to 6.
        for (int i = 1; i < c.rowsAfterAppend; ++i)
            EXPECT_LT(static_cast<CLBaseTrade*>(reread->GetAt(i - 1))->TRADENO,
                      static_cast<CLBaseTrade*>(reread->GetAt(i))->TRADENO);
    }
}

TEST_F(CacheFile, RestartShowsTheSameRowsAndTheGatewayUpdatesThemInPlace)
{
    {
        auto before = Replica("ALL_TRADES");
        ASSERT_EQ(Apply(*before, AllTrades(1, 3), true), 1);
    }
    auto t = Replica("ALL_TRADES");
    ASSERT_EQ(t->LoadCacheFile(), 1);
    ASSERT_EQ(t->GetCount(), 3);
    // The pointer is kept across the update below: reading the new price through it shows that the
    // row object itself was changed, not replaced by another.
    auto* second = static_cast<CLBaseTrade*>(t->FindRowByKey(QStringLiteral("2")));
    ASSERT_NE(second, nullptr) << "cached rows are in the key map";
    EXPECT_EQ(second->PRICE, 1002);
    EXPECT_EQ(second->QUANTITY, 3);
    EXPECT_EQ(second->BUYSELL, QStringLiteral("S"));
    EXPECT_EQ(second->SecurityRow, session.FindSecurityById(1, true)) << "cached rows are linked";
    EXPECT_EQ(t->m_nVisibleRows, 3);

    // Attached after the load on purpose, so the view has to be given rows that were there before
    // it.
    RecordingSink view;
    t->AttachView(&view);
    EXPECT_EQ(view.shown, 3);

    // Trade 2 is in the file and trade 4 is new, so rows, view and file each grow by one, to four.
    BlockWriter w(Table(*iface, "ALL_TRADES"), false);
    w.FullRow({{"TRADENO", int64_t(2)}, {"SECID", 1}, {"PRICE", 555}});
    w.FullRow({{"TRADENO", int64_t(4)}, {"SECID", 1}, {"PRICE", 4}});
    ASSERT_EQ(Apply(*t, w.Block()), 1);
    EXPECT_EQ(t->GetCount(), 4);
    EXPECT_EQ(second->PRICE, 555) << "the gateway's copy updated the cached row";
    EXPECT_EQ(view.shown, 4);
    EXPECT_EQ(FileBytes(*t).size(), 28 + 4 * 135);
}

// A record of TRADES takes 249 bytes, against 135 in ALL_TRADES. Besides the number, the side is
// remembered after a load, and the row is entered in the trade map: trade 9 bought is expected
// under key 18, twice its number.
TEST_F(CacheFile, OwnTradesOfBothSidesAndTheirMap)
{
    auto t = Replica("TRADES");
    BlockWriter w(Table(*iface, "TRADES"), false);
    w.FullRow({{"TRADENO", int64_t(9)}, {"BUYSELL", "B"}, {"SECID", 1}, {"PRICE", 5}, {"BROKERREF", "C1/x"}});
    ASSERT_EQ(Apply(*t, w.Block(), true), 1);
    ASSERT_EQ(FileBytes(*t).size(), 28 + 249);
    // The same block again is not written twice.
    ASSERT_EQ(Apply(*t, w.Block()), 1);
    ASSERT_EQ(FileBytes(*t).size(), 28 + 249);

    auto loaded = Replica("TRADES");
    ASSERT_EQ(loaded->LoadCacheFile(), 1);
    ASSERT_EQ(loaded->GetCount(), 1);
    const auto* row = static_cast<CLTrade*>(loaded->GetHead());
    EXPECT_EQ(row->BROKERREF, QStringLiteral("C1/x"));
    EXPECT_EQ(loaded->m_tradeMap.value(18), row) << "entered as an own buy";
    EXPECT_EQ(loaded->LastCachedSide(), 0);
    EXPECT_EQ(loaded->LastCachedNumber(), 9);
}

// Texts have fixed widths: SECCODE takes the 25 bytes from offset 33 up to the price at 58.
// Shorter text is filled with zeros, and text that fits exactly or is cut has no zero after it.
TEST_F(CacheFile, RecordTextsAreCutToTheirFields)
{
    struct Case {
        QString code;
        QByteArray bytes;  // the 25 bytes of SECCODE
    };
    const Case cases[] = {
        {QStringLiteral("SBER"), QByteArray("SBER") + QByteArray(21, '\0')},
        {QString(30, QLatin1Char('X')), QByteArray(25, 'X')},
        // Code page 1251: Cyrillic letters one byte each, a character it
        // lacks and one outside the 16-bit plane a '?' each.
        {QStringLiteral("\u0413\u0410\u0417\u041F"), QByteArray("\xC3\xC0\xC7\xCF") + QByteArray(21, '\0')},
        {QStringLiteral("A\u4E2DB") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("C"),
         QByteArray("A?B?C") + QByteArray(20, '\0')},
        // Cut after 25 bytes wherever the characters that do not fit are.
        {QString(24, QLatin1Char('X')) + QStringLiteral("\u0416\u0416"), QByteArray(24, 'X') + QByteArray("\xC6")},
        {QString(25, QLatin1Char('X')) + QStringLiteral("\u0416"), QByteArray(25, 'X')},
    };
    for (const Case& c : cases) {
        CLBaseTrade trade;
        trade.SECCODE = c.code;
        // Left uninitialised, so the zeros expected after a short code have to come from the
        // encoder.
        char rec[135];
        cachefile::EncodeAllTrade(trade, 0, rec);
        EXPECT_EQ(QByteArray(rec + 33, 25), c.bytes);
    }

    CLNews news;
    news.NEWSNO = -5;
    news.SUBJECT = QString(300, QChar(0x0416));
    news.BODY = QStringLiteral("body");
    std::vector<char> rec(9484);
    cachefile::EncodeNews(news, rec.data());
    EXPECT_EQ(qFromLittleEndian<int64_t>(rec.data()), -5) << "NEWSNO sign-extended";
    // SUBJECT takes 512 bytes from offset 780, that is 256 units of 16 bits. Offset 510 in it is
    // the last unit, and it still holds a letter because 300 characters were cut to 256. BODY
    // follows at 780 + 512 = 1292.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(rec.data() + 780 + 510), 0x0416) << "no terminator";
    EXPECT_EQ(qFromLittleEndian<uint16_t>(rec.data() + 1292), uint16_t('b')) << "16-bit units";
    CLNews back;
    cachefile::DecodeNews(rec.data(), back);
    EXPECT_EQ(back.SUBJECT, QString(256, QChar(0x0416)));
    EXPECT_EQ(back.BODY, QStringLiteral("body"));
    EXPECT_EQ(back.NEWSNO, -5);

    // A character outside the 16-bit plane is never cut in half.
    const QString wide = QString(254, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600");
    cachefile::PutWideText(rec.data() + 12, 512, wide);
    EXPECT_EQ(cachefile::GetWideText(rec.data() + 12, 512), wide);
    cachefile::PutWideText(rec.data() + 12, 510, wide);
    EXPECT_EQ(cachefile::GetWideText(rec.data() + 12, 510), QString(254, QLatin1Char('a')));
}

// The long subject comes back with 256 of its 300 characters, so what a loaded row shows may be
// shorter than what the gateway sent.
TEST_F(CacheFile, NewsRoundTripsThroughTheFile)
{
    auto t = Replica("NEWS");
    BlockWriter w(Table(*iface, "NEWS"), false);
    w.FullRow({{"NEWSNO", 11}, {"TIME", 1700000000}, {"SUBJECT", QString(300, QLatin1Char('s'))}, {"BODY", "b1"}});
    w.FullRow({{"NEWSNO", 12}, {"SUBJECT", "second"}});
    ASSERT_EQ(Apply(*t, w.Block(), true), 1);
    ASSERT_EQ(FileBytes(*t).size(), 28 + 2 * 9484);

    auto loaded = Replica("NEWS");
    ASSERT_EQ(loaded->LoadCacheFile(), 1);
    ASSERT_EQ(loaded->GetCount(), 2);
    const auto* first = static_cast<CLNews*>(loaded->FindRowByKey(QStringLiteral("11")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SUBJECT, QString(256, QLatin1Char('s')));
    EXPECT_EQ(first->TIME, 1700000000);
    EXPECT_EQ(loaded->LastCachedNumber(), 12);
}

TEST_F(CacheFile, SaveRewritesAllRowsAndClearEmpties)
{
    auto t = Replica("ALL_TRADES");
    // With the switch off the block leaves no file behind. SaveCacheFile writes all the same, so
    // it does not depend on the switch.
    t->m_bLocalCache = 0;
    ASSERT_EQ(Apply(*t, AllTrades(1, 4), true), 1);
    EXPECT_TRUE(FileBytes(*t).isEmpty());
    t->SaveCacheFile();
    QByteArray bytes = FileBytes(*t);
    ASSERT_EQ(bytes.size(), 28 + 4 * 135);
    EXPECT_EQ(HeaderOf(bytes).recordCount, 4);
    EXPECT_EQ(HeaderOf(bytes).lastNumber, 4);
    t->ClearCacheFile();
    // Clearing leaves the file in place with no bytes, not even a header, unlike the reset on
    // loading, which leaves 28. The existence test is needed because FileBytes gives the same
    // answer for a missing file.
    EXPECT_TRUE(QFile::exists(t->CacheFileName() + QStringLiteral(".dat")));
    EXPECT_TRUE(FileBytes(*t).isEmpty());
}

} // namespace

namespace {

// The value a record keeps is the trade's own, with the security's face
// value and face-value multiplier when the exchange sent none.
TEST_F(CacheFile, RecordValueAppliesTheSecuritysFaceValueMultiplier)
{
    // This is the row the trades link to through SECID 1, so changing it here changes what the
    // encoder finds for them.
    CLSecurity* bond = securities.FindById(1);
    ASSERT_NE(bond, nullptr);
    bond->TYPE = QStringLiteral("B");
    bond->FACEVALUE = 1000.0;
    bond->LOTSIZE = 1;
    struct Case {
        double factor;
        int64_t sentValue;
        int64_t expected;
    };
    const Case cases[] = {
        {1.0, 0, 3000},     // 3 x 1 x 100 x 1000 / 100
        {0.25, 0, 750},     // the same x 0.25
        {0.25, 4242, 4242}, // a value the exchange sent is kept as it is
    };
    int64_t no = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        bond->AuxFactor1 = c.factor;
        auto t = Replica("ALL_TRADES");
        BlockWriter w(Table(*iface, "ALL_TRADES"), false);
        w.FullRow({{"TRADENO", no++}, {"SECID", 1}, {"PRICE", 100}, {"QUANTITY", int64_t(3)}});
        ASSERT_EQ(Apply(*t, w.Block(), true), 1);
        auto* row = static_cast<CLBaseTrade*>(t->GetHead());
        // Set on the row after the block has been applied, so the case decides the value, with 0
        // standing for none sent.
        row->VALUE = c.sentValue;
        // Applying the block has already written the trade. The file is emptied so that the record
        // added next is the one in it and carries the value set above.
        t->ClearCacheFile();
        t->AddBlockToFile({row});
        const QByteArray bytes = FileBytes(*t);
        ASSERT_EQ(bytes.size(), 28 + 135);
        int64_t value = 0;
        // The value is copied out because offset 28 + 70 need not be aligned for a 64-bit read.
        std::memcpy(&value, bytes.constData() + 28 + 70, 8);
        EXPECT_EQ(qFromLittleEndian(value), c.expected);
    }
}

// Every field a trade record holds comes back from it as it went in: a field
// left out of the layout, or two fields sharing bytes, shows here.
TEST_F(CacheFile, TradeRecordsKeepEveryField)
{
    CLTrade t;
    TradeDetails& d = t.Details();
    // The counter runs on through both loops, 1 to 8 and then 9 to 20, so no two of these fields
    // hold the same value and a swapped pair shows. The 64-bit patterns have no zero byte, so a
    // field stored too narrow shows as well; the 32-bit values are negative to test the sign.
    int64_t n = 1;
    for (int64_t* v : {&t.TRADENO, &d.REALTRADENO, &t.ORDERNO, &t.QUANTITY, &t.VALUE, &d.ACCRUEDINT,
                       &d.REPOVALUE, &d.REPO2VALUE})
        *v = 0x0102030405060700LL + n++;
    for (int32_t* v : {&d.TRADINGSESSION, &t.MICROSECONDS, &t.PRICE, &d.PRICE2, &d.YIELD, &t.COMMISSION,
                       &t.CLEARINGCENTERCOMM, &t.EXCHANGECOMM, &t.TRADINGSYSTEMCOMM, &d.REPORATE, &d.REPOTERM,
                       &d.STARTDISCOUNT})
        *v = -0x01020300 - int32_t(n++);
    t.TRADETIME = -1700000000;  // a time before 1970 keeps its sign
    d.SETTLEDATE = 1700000000;
    // One-byte values with the top bit set, each different.
    t.PERIOD = 0xF1;
    t.TRADETYPE = 0xF2;
    d.TRADESTATUS = 0xF3;
    t.m_nState = 0x11;
    t.BUYSELL = QStringLiteral("S");
    t.SECBOARD = QStringLiteral("TQBR");
    t.SECCODE = QStringLiteral("SBER");
    d.ISSUECODE = QStringLiteral("ISSUE");
    t.FIRMID = QStringLiteral("FIRM");
    t.USERID = QStringLiteral("USER");
    t.ACCOUNT = QStringLiteral("ACC");
    t.BROKERREF = QStringLiteral("REF");
    t.CLIENTCODE = QStringLiteral("CC");
    t.EXTREF = QStringLiteral("EXT");
    t.SETTLECODE = QStringLiteral("T0");

    // Takes the base type so that it serves both record kinds; the fields that just the longer
    // record keeps are checked separately below.
    const auto expectBaseFields = [](const CLBaseTrade& a, const CLBaseTrade& b) {
        EXPECT_EQ(a.TRADINGSESSION(), b.TRADINGSESSION());
        EXPECT_EQ(a.TRADENO, b.TRADENO);
        EXPECT_EQ(a.REALTRADENO(), b.REALTRADENO());
        EXPECT_EQ(a.TRADETIME, b.TRADETIME);
        EXPECT_EQ(a.MICROSECONDS, b.MICROSECONDS);
        EXPECT_EQ(a.BUYSELL, b.BUYSELL);
        EXPECT_EQ(a.SECBOARD, b.SECBOARD);
        EXPECT_EQ(a.SECCODE, b.SECCODE);
        EXPECT_EQ(a.PRICE, b.PRICE);
        EXPECT_EQ(a.QUANTITY, b.QUANTITY);
        EXPECT_EQ(a.VALUE, b.VALUE);
        EXPECT_EQ(a.PERIOD, b.PERIOD);
        EXPECT_EQ(a.SETTLECODE, b.SETTLECODE);
        EXPECT_EQ(a.SETTLEDATE(), b.SETTLEDATE());
        EXPECT_EQ(a.TRADETYPE, b.TRADETYPE);
        EXPECT_EQ(a.YIELD(), b.YIELD());
        EXPECT_EQ(a.ACCRUEDINT(), b.ACCRUEDINT());
        EXPECT_EQ(a.REPORATE(), b.REPORATE());
        EXPECT_EQ(a.REPOVALUE(), b.REPOVALUE());
        EXPECT_EQ(a.REPO2VALUE(), b.REPO2VALUE());
        EXPECT_EQ(a.REPOTERM(), b.REPOTERM());
        EXPECT_EQ(a.STARTDISCOUNT(), b.STARTDISCOUNT());
        EXPECT_EQ(a.m_nState, b.m_nState);
    };

    char rec[249];
    cachefile::EncodeTrade(t, 7, rec);
    // The decimals are passed to the encoder and are not a field of the trade, so they are checked
    // in the bytes.
    EXPECT_EQ(qFromLittleEndian<int32_t>(rec + 241), 7) << "decimals";
    CLTrade back;
    cachefile::DecodeTrade(rec, back);
    expectBaseFields(back, t);
    EXPECT_EQ(back.ORDERNO, t.ORDERNO);
    EXPECT_EQ(back.ISSUECODE(), t.ISSUECODE());
    EXPECT_EQ(back.FIRMID, t.FIRMID);
    EXPECT_EQ(back.USERID, t.USERID);
    EXPECT_EQ(back.ACCOUNT, t.ACCOUNT);
    EXPECT_EQ(back.BROKERREF, t.BROKERREF);
    EXPECT_EQ(back.CLIENTCODE, t.CLIENTCODE);
    EXPECT_EQ(back.EXTREF, t.EXTREF);
    EXPECT_EQ(back.PRICE2(), t.PRICE2());
    EXPECT_EQ(back.TRADESTATUS(), t.TRADESTATUS());
    EXPECT_EQ(back.COMMISSION, t.COMMISSION);
    EXPECT_EQ(back.CommissionCopy, t.COMMISSION) << "the copy follows the commission read";
    EXPECT_EQ(back.CLEARINGCENTERCOMM, t.CLEARINGCENTERCOMM);
    EXPECT_EQ(back.EXCHANGECOMM, t.EXCHANGECOMM);
    EXPECT_EQ(back.TRADINGSYSTEMCOMM, t.TRADINGSYSTEMCOMM);

    char all[135];
    // The same trade goes into the shorter record, which is then read into a plain CLBaseTrade, so
    // the shared fields are tested against one set of values.
    cachefile::EncodeAllTrade(t, 3, all);
    EXPECT_EQ(qFromLittleEndian<int32_t>(all + 127), 3) << "decimals";
    CLBaseTrade allBack;
    cachefile::DecodeAllTrade(all, allBack);
    expectBaseFields(allBack, t);
}

// Files an earlier build wrote (committed under data/, four rows each: one of
// them with repo, yield and settlement fields, one hidden, one unlinked) read
// back into rows with every field, and the rows written again are the same
// bytes.
TEST_F(CacheFile, FilesOfAnEarlierBuildReadAndWriteBackTheSameBytes)
{
    struct Case {
        const char* table;
        const char* file;
    };
    for (const Case& c : {Case{"TRADES", "trades_cache.dat"}, Case{"ALL_TRADES", "all_trades_cache.dat"}}) {
        SCOPED_TRACE(c.table);
        QFile committed(QStringLiteral(VL_TABLEMODEL_TEST_DATA "/") + QLatin1String(c.file));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        const QByteArray bytes = committed.readAll();
        auto t = Replica(c.table);
        // The files must carry session 7, the default of Replica, or the load would empty them and
        // the count below would be 0.
        WriteFile(*t, bytes);
        ASSERT_EQ(t->LoadCacheFile(), 1);
        ASSERT_EQ(t->GetCount(), 4);
        const auto& repo = static_cast<const CLBaseTrade&>(*t->GetAt(1));
        EXPECT_EQ(repo.TRADENO, 5007);
        EXPECT_EQ(repo.REALTRADENO(), 905007);
        EXPECT_EQ(repo.TRADINGSESSION(), 12);
        EXPECT_EQ(repo.BUYSELL, QStringLiteral("S"));
        EXPECT_EQ(repo.SETTLECODE, QStringLiteral("Rb"));
        EXPECT_EQ(repo.SETTLEDATE(), 1700092800);
        EXPECT_EQ(repo.YIELD(), 729);
        EXPECT_EQ(repo.ACCRUEDINT(), 1234);
        EXPECT_EQ(repo.REPORATE(), 850);
        EXPECT_EQ(repo.REPOVALUE(), 2500000);
        EXPECT_EQ(repo.REPO2VALUE(), 2510000);
        EXPECT_EQ(repo.REPOTERM(), 7);
        EXPECT_EQ(repo.STARTDISCOUNT(), -150);
        EXPECT_EQ(t->GetAt(2)->m_nState, 0x10);
        // Null for rows that are not CLTrade, so these fields are checked just where the record
        // has them.
        if (const auto* own = dynamic_cast<const CLTrade*>(&repo)) {
            EXPECT_EQ(own->PRICE2(), 25100);
            EXPECT_EQ(own->ISSUECODE(), QStringLiteral("RU000A"));
            EXPECT_EQ(own->ORDERNO, 15021);
            EXPECT_EQ(static_cast<const CLTrade&>(*t->GetAt(3)).TRADESTATUS(), 'C');
        }
        // Writes the file anew from the rows, so a field lost in decoding shows up as different
        // bytes even if no line above checks it.
        t->SaveCacheFile();
        EXPECT_EQ(FileBytes(*t), bytes);
    }
}

} // namespace
