// The key map of a replica: entries removed by key as rows leave, erased
// key bytes taken back, and rows filed by the key their members make.
#include "support/Fixture.h"
#include "support/RowTesting.h"

#include "core/iface/MicexIface.h"
#include "tables/KeyIndex.h"
#include "tables/TableList.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Trade.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using testkit::BlockWriter;

namespace {

using Owned = rowtest::Replica;

class KeyMap : public fixture::ClientIfaceTest {
protected:
    static void Apply(CTableList& list, const QByteArray& block)
    {
        ASSERT_EQ(rowtest::ApplyBlock(list, block), 1) << list.m_strError.toStdString();
    }
};

std::string KeyOf(int i, size_t length)
{
    std::string key = std::to_string(i);
    key.resize(std::max(length, key.size()), char('a' + i % 26));
    return key;
}

} // namespace

// A window of keys slides over a long run of inserts and removals, as a
// capped table's rows do: every live key is found, every removed one is not,
// and the arena of key bytes stays near the size of the live keys.
TEST(KeyIndexWindow, SlidingWindowKeepsLiveKeysAndBoundedArena)
{
    for (size_t length : {size_t(0), size_t(7), size_t(200)}) {  // 200: a two-byte length
        SCOPED_TRACE(length);
        KeyIndex index;
        constexpr int kWindow = 500;
        std::vector<std::unique_ptr<CItem>> rows;
        for (int i = 0; i < 20000; ++i)
            rows.push_back(std::make_unique<CItem>());
        qsizetype largestArena = 0;
        for (int i = 0; i < 20000; ++i) {
            index.Insert(KeyOf(i, length), rows[size_t(i)].get());
            if (i >= kWindow) {
                const int old = i - kWindow;
                ASSERT_TRUE(index.EraseIfRow(KeyOf(old, length), rows[size_t(old)].get()));
            }
            largestArena = std::max(largestArena, index.MemoryBytes() - index.Capacity() * 16);
        }
        EXPECT_EQ(index.Count(), kWindow);
        for (int i = 0; i < 20000; ++i) {
            CItem* expected = i >= 20000 - kWindow ? rows[size_t(i)].get() : nullptr;
            ASSERT_EQ(index.Find(KeyOf(i, length)), expected) << i;
        }
        const qsizetype liveBytes = kWindow * qsizetype(std::max(length, size_t(5)) + 2);
        EXPECT_LE(largestArena, std::max<qsizetype>(8 * liveBytes, 64 * 1024)) << "erased keys were not taken back";
    }
}

// A map grown far past one small table (so that tables split and the
// directory doubles), keyed by runs of numbers, rising numbers with gaps and
// stragglers, numbers up to the largest there is, scattered numbers or texts,
// numbers with sides among texts that look like them, with keys erased on
// the way (the oldest ones too, as a capped table drops them, and some of
// those filed again) and integer keys switched on in the middle: it answers
// as a plain map does.
TEST(KeyIndexWindow, LargeMapsAnswerAsAPlainMapDoes)
{
    enum class Keys { Runs, Rising, Topmost, Scattered, Text, Sides };
    for (Keys kind : {Keys::Runs, Keys::Rising, Keys::Topmost, Keys::Scattered, Keys::Text, Keys::Sides}) {
        SCOPED_TRACE(int(kind));
        KeyIndex index;
        index.KeepKeys(kind != Keys::Text, kind == Keys::Sides);
        std::map<std::string, CItem*> plain;
        std::vector<std::unique_ptr<CItem>> rows;
        std::mt19937_64 rng(9);
        int64_t rising = 5000000;
        const auto keyOf = [&](int i) {
            switch (kind) {
            case Keys::Runs: return std::to_string(1000000000LL + i);
            case Keys::Rising:
                // Mostly even steps of two, now and then a jump, an old
                // number or an odd one far ahead that the run comes to later.
                if (i % 41 == 40)
                    return std::to_string(1000000 + i);
                if (i % 97 == 96)
                    return std::to_string(rising + 100001);
                rising += i % 53 == 52 ? 100 : 2;
                return std::to_string(rising);
            case Keys::Topmost: return std::to_string(std::numeric_limits<int64_t>::max() - 59999 + i);
            case Keys::Scattered: return std::to_string(int64_t(rng() >> 1) - (int64_t(1) << 61));
            case Keys::Text: return "K" + std::to_string(i) + "S";
            case Keys::Sides:
                // Numbers and sides, among keys that only look like them: another
                // side, a leading zero, a number past the range, no number.
                if (i % 13 == 12)
                    return std::to_string(i) + "X";
                if (i % 17 == 16)
                    return "0" + std::to_string(i) + "S";
                if (i % 19 == 18)
                    return std::to_string((int64_t(1) << 62) + i) + "B";
                if (i % 23 == 22)
                    return std::string(i % 2 ? "S" : "B") + std::to_string(i);
                return std::to_string(3000000 + i / 2) + (i % 2 ? "S" : "B");
            }
            return std::string();
        };
        std::vector<std::string> keys;
        for (int i = 0; i < 60000; ++i) {
            keys.push_back(keyOf(i));
            rows.push_back(std::make_unique<CItem>());
            bool added = false;
            CItem* row = rows.back().get();
            ASSERT_EQ(index.FindOrAdd(keys.back(), [row] { return row; }, added), row);
            ASSERT_TRUE(added);
            plain[keys.back()] = row;
            if (i % 7 == 3) {
                const std::string& gone = keys[size_t(rng() % keys.size())];
                EXPECT_EQ(index.Erase(gone), plain.erase(gone) == 1);
            }
            if ((kind == Keys::Rising || kind == Keys::Topmost) && i >= 20000) {
                const std::string& oldest = keys[size_t(i - 20000)];
                EXPECT_EQ(index.Erase(oldest), plain.erase(oldest) == 1);
                // A number erased lately, or one dropped long ago.
                const int j = i % 2 ? i - 15000 : i - 25000;
                const std::string& again = keys[size_t(std::max(j, 0))];
                if (i % 11 == 0 && j >= 0 && !plain.count(again)) {
                    index.Insert(again, row);
                    plain[again] = row;
                }
            }
            if (i == 30000 && kind == Keys::Runs) {
                index.SetIntegerKeys(false);
                index.SetIntegerKeys(true);
            }
            if (i == 30000 && kind == Keys::Sides) {
                index.KeepKeys(true, false);
                index.KeepKeys(true, true);
            }
        }
        EXPECT_EQ(index.Count(), qsizetype(plain.size()));
        for (const std::string& k : keys) {
            const auto it = plain.find(k);
            ASSERT_EQ(index.Find(k), it == plain.end() ? nullptr : it->second) << k;
        }
        // A key already filed is found, not made again.
        bool added = true;
        const auto& first = *plain.begin();
        EXPECT_EQ(index.FindOrAdd(first.first, [] { return static_cast<CItem*>(nullptr); }, added), first.second);
        EXPECT_FALSE(added);
        size_t walked = 0;
        index.ForEach([&](std::string_view key, CItem* row) {
            ++walked;
            EXPECT_EQ(plain.at(std::string(key)), row);
        });
        EXPECT_EQ(walked, plain.size());
    }
}

TEST(KeyIndexWindow, EraseIfRowLeavesAnotherRowsEntryAndEraseRowFindsAnyKey)
{
    KeyIndex index;
    CItem a, b;
    index.Insert("K1", &a);
    index.Insert("K2", &b);
    EXPECT_FALSE(index.EraseIfRow("K1", &b)) << "the key names another row";
    EXPECT_FALSE(index.EraseIfRow("K3", &a)) << "no such key";
    EXPECT_EQ(index.Find("K1"), &a);
    EXPECT_EQ(index.EraseRow(&b), 1);
    EXPECT_EQ(index.Find("K2"), nullptr);
    EXPECT_TRUE(index.EraseIfRow("K1", &a));
    EXPECT_EQ(index.Count(), 0);
    EXPECT_EQ(index.DeadBytes(), 0) << "an empty map keeps no key bytes";
}

// Rows removed from the head (a capped table) leave the key map too, whether
// their key can be rebuilt from their members or not.
TEST_F(KeyMap, RemovedRowsLeaveTheKeyMap)
{
    struct Case {
        const char* table;
        int mode;
    };
    for (const Case& c : {Case{"SVR_FIRMS", 2}, Case{"DEFAULT_BINDS", 2}, Case{"CLIENTCODES", 0}}) {
        SCOPED_TRACE(c.table);
        Owned list;
        Bind(list, c.table, c.mode);
        BlockWriter w(Table(c.table), c.mode == 0);
        std::vector<QString> keys;
        for (int i = 1; i <= 40; ++i) {
            if (QLatin1String(c.table) == QLatin1String("SVR_FIRMS")) {
                w.FullRow({{"FIRMID", i}, {"FIRMNAME", "F"}});
                keys.push_back(QString::number(i));
            } else if (QLatin1String(c.table) == QLatin1String("DEFAULT_BINDS")) {
                const QString key = QStringLiteral("B%1").arg(i);
                w.FullRow({{"BROKERID", key}, {"ACCOUNT", "A"}});
                keys.push_back(key);
            } else {
                const QString key = QStringLiteral("C%1").arg(i);
                w.FullRow({{"CLIENTCODE", key}, {"FIRMID", "F"}});
                keys.push_back(key.leftJustified(6, QLatin1Char(' ')));
            }
        }
        Apply(list, w.Block());
        ASSERT_EQ(list.KeyCount(), 40);
        // A row whose key member no longer gives its key still leaves.
        if (auto* bind = dynamic_cast<CLDefaultBind*>(list.GetAt(1)))
            bind->BROKERID = QStringLiteral("changed");
        for (int removed = 0; removed < 10; ++removed)
            ASSERT_GE(list.RemoveRowAt(0), 0);
        EXPECT_EQ(list.KeyCount(), 30);
        for (int i = 0; i < 40; ++i) {
            CItem* found = list.FindRowByKey(keys[size_t(i)]);
            if (i < 10)
                EXPECT_EQ(found, nullptr) << keys[size_t(i)].toStdString();
            else
                EXPECT_EQ(found, list.GetAt(i - 10)) << keys[size_t(i)].toStdString();
        }
    }
}

// A row built outside a block (from a cache file, say) is found and filed
// under the key the gateway's row with the same values gets.
TEST_F(KeyMap, RowsAreFoundAndFiledByTheirMembersAsByTheWire)
{
    struct Case {
        const char* table;
        int mode;
        std::function<void(CItem&, int)> fill;
        std::function<testkit::RowValues(int)> wire;
    };
    const Case cases[] = {
        {"SVR_FIRMS", 2, [](CItem& r, int i) { static_cast<CAFirm&>(r).FIRMID = i; },
         [](int i) { return testkit::RowValues{{"FIRMID", i}}; }},
        {"DEFAULT_BINDS", 2,
         [](CItem& r, int i) { static_cast<CLDefaultBind&>(r).BROKERID = QStringLiteral("Б%1").arg(i); },
         [](int i) { return testkit::RowValues{{"BROKERID", QStringLiteral("Б%1").arg(i)}}; }},
        {"CLIENTCODES", 0,
         [](CItem& r, int i) { static_cast<CLClientCode&>(r).CLIENTCODE = QStringLiteral("C%1  ").arg(i); },
         [](int i) { return testkit::RowValues{{"CLIENTCODE", QStringLiteral("C%1").arg(i)}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Owned list;
        Bind(list, c.table, c.mode);
        BlockWriter w(Table(c.table), c.mode == 0);
        w.FullRow(c.wire(1));
        Apply(list, w.Block());
        ASSERT_EQ(list.GetCount(), 1);

        std::unique_ptr<CItem> probe(list.CreateRow());
        c.fill(*probe, 1);
        EXPECT_EQ(list.FindRowByKeyOf(*probe), list.GetAt(0));
        c.fill(*probe, 2);
        EXPECT_EQ(list.FindRowByKeyOf(*probe), nullptr);

        // Filed by its members, the row is the one the gateway's row updates.
        CItem* cached = list.CreateRow();
        c.fill(*cached, 2);
        list.AddTail(cached);
        ASSERT_TRUE(list.MapRowByKey(cached));
        EXPECT_EQ(list.KeyCount(), 2);
        EXPECT_EQ(list.FindRowByKeyOf(*probe), cached);
        BlockWriter again(Table(c.table), c.mode == 0);
        again.FullRow(c.wire(2));
        Apply(list, again.Block());
        EXPECT_EQ(list.GetCount(), 2) << "the gateway's row updated the filed row";
    }
}

// Trades keyed by number and side: each row is found and updated under the
// key text the wire makes it, whether that key is filed as a number (sides
// "B" and "S") or as a text (another side, a blank or empty one, a number
// past the range, a row without its side).
TEST(TradeKeys, RowsAreFoundAndUpdatedUnderTheKeyTextsTheirNumberAndSideMake)
{
    using rowtest::F;
    testkit::IfaceDescription d;
    d.name = QStringLiteral("Trades");
    d.tables = {{QStringLiteral("TRADES"), {}, 0, {},
                 {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26, true), F("PRICE", 4, 18)}}};
    const auto iface = rowtest::Load(d);
    rowtest::Replica trades(*iface, "TRADES");
    struct Case {
        int64_t number;
        const char* side;
        const char* key;
    };
    const Case cases[] = {{5, "B", "5B"}, {5, "S", "5S"}, {6, "B", "6B"}, {7, " ", "7 "}, {9, "", "9"}, {8, "X", "8X"},
                          {(int64_t(1) << 62) + 1, "S", "4611686018427387905S"}};
    const auto send = [&](int price) {
        BlockWriter w(*trades.m_pTable, false);
        for (const Case& c : cases)
            w.FullRow({{"TRADENO", c.number}, {"BUYSELL", c.side}, {"PRICE", price++}});
        ASSERT_EQ(trades.Apply(w.Block()), 1) << trades.m_strError.toStdString();
    };
    send(1);
    ASSERT_EQ(trades.GetCount(), 7);
    std::vector<CItem*> rows;
    for (const Case& c : cases) {
        CItem* row = trades.FindRowByKey(QString::fromLatin1(c.key));
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(static_cast<CLBaseTrade*>(row)->TRADENO, c.number) << c.key;
        rows.push_back(row);
    }
    EXPECT_EQ(std::set<CItem*>(rows.begin(), rows.end()).size(), rows.size());

    send(101);
    ASSERT_EQ(trades.GetCount(), 7) << "the same keys update their rows";
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(static_cast<CLBaseTrade*>(rows[i])->PRICE, 101 + int(i)) << cases[i].key;

    // Without its side the row's key is its number alone: another row.
    BlockWriter partial(*trades.m_pTable, false);
    partial.PartialRow({{"TRADENO", int64_t(5)}, {"PRICE", 50}});
    ASSERT_EQ(trades.Apply(partial.Block()), 1) << trades.m_strError.toStdString();
    ASSERT_EQ(trades.GetCount(), 8);
    CItem* bare = trades.FindRowByKey(QStringLiteral("5"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(static_cast<CLBaseTrade*>(bare)->PRICE, 50);
    EXPECT_EQ(static_cast<CLBaseTrade*>(rows[0])->PRICE, 101);

    EXPECT_EQ(trades.RemoveRow(rows[0]->m_nId), 1);
    EXPECT_EQ(trades.FindRowByKey(QStringLiteral("5B")), nullptr);
    EXPECT_EQ(trades.FindRowByKey(QStringLiteral("5S")), rows[1]);
    EXPECT_EQ(trades.KeyCount(), 7);
}

TEST_F(KeyMap, NoKeyForTablesWithoutKeyFields)
{
    Owned whole;
    Bind(whole, "USERS");
    std::unique_ptr<CItem> row(whole.CreateRow());
    ASSERT_NE(row, nullptr);
    std::string key;
    EXPECT_FALSE(whole.RowKeyOf(*row, key));
    EXPECT_FALSE(whole.MapRowByKey(row.get()));
    EXPECT_EQ(whole.KeyCount(), 0);

    Owned unbound;
    unbound.m_nTableCode = whole.m_nTableCode;
    EXPECT_FALSE(unbound.RowKeyOf(*row, key));
    EXPECT_FALSE(unbound.MapRowByKey(nullptr));
}

// Own trades filed by number and side: a number's two sides are neighbours in
// a rising run, an old number lands beside it; a key given another row takes
// it, and a row gone leaves every key that named it.
TEST(IntegerRowMap, ReplacesRemovesAndForgetsAGoneRowUnderEveryKey)
{
    IntegerRowMap map;
    std::vector<std::unique_ptr<CItem>> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back(std::make_unique<CItem>());
    for (int i = 0; i < 10000; ++i) {
        map.insert(2 * (700000 + int64_t(i)), rows[size_t(2 * i)].get());
        map.insert(2 * (700000 + int64_t(i)) + 1, rows[size_t(2 * i + 1)].get());
    }
    map.insert(84, rows[0].get());  // an old number: rows[0] has two keys now
    EXPECT_EQ(map.size(), 20001);
    EXPECT_EQ(map.value(2 * 700123 + 1), rows[247].get());
    EXPECT_EQ(map.value(3), nullptr);

    map.insert(2 * 700123 + 1, rows[5].get());
    EXPECT_EQ(map.value(2 * 700123 + 1), rows[5].get()) << "the key takes the new row";
    EXPECT_EQ(map.size(), 20001);

    EXPECT_EQ(map.RemoveRow(rows[0].get()), 2);
    EXPECT_EQ(map.value(84), nullptr);
    EXPECT_EQ(map.value(2 * 700000), nullptr);
    EXPECT_EQ(map.RemoveRow(rows[5].get()), 2) << "its own key and the one it took over";
    EXPECT_TRUE(map.remove(2 * 700001));
    EXPECT_FALSE(map.remove(2 * 700001));
    map.insert(2 * 700002, nullptr);
    EXPECT_FALSE(map.contains(2 * 700002)) << "a null row is no entry";
    EXPECT_EQ(map.size(), 20001 - 2 - 2 - 1 - 1);
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.value(2 * 700010), nullptr);
}

// A run of numbers keeps each row as its distance from the first row of its
// piece of cells: rows next to it, before it, far away, off the eight-byte
// grid or right before its first row are all found under their numbers, in
// two pieces of cells whose first rows lie far apart, through replacing and
// erasing. The index never reads a row, so the rows are addresses only.
TEST(IntegerRowMap, RowsAnywhereInMemoryAreFoundUnderTheirNumbers)
{
    const auto at = [](uintptr_t base, int64_t offset) {
        return reinterpret_cast<CItem*>(base + uintptr_t(offset));
    };
    constexpr int64_t kStep = 8;
    const int64_t offsets[] = {
        0,                                    // the piece's first row
        112, 224, 336,                        // the rows made after it
        -kStep,                               // right before it: no distance left to mark it
        -4096,                                // made before it
        4,                                    // off the grid
        kStep * (int64_t(INT32_MAX) - 1),     // the farthest that fits
        kStep * int64_t(INT32_MAX),           // one step further
        kStep * int64_t(INT32_MIN),           // the farthest back that fits
        kStep * (int64_t(INT32_MIN) - 1),     // one step further back
        int64_t(1) << 40,                     // far away
    };
    const uintptr_t firsts[] = {uintptr_t(1) << 44, (uintptr_t(1) << 44) + (uintptr_t(1) << 41)};
    const int64_t pieceKeys = int64_t(keyindex_detail::IntegerRun::kPieceCells);
    IntegerRowMap map;
    std::map<int64_t, CItem*> plain;
    for (int p = 0; p < 2; ++p)
        for (size_t i = 0; i < std::size(offsets); ++i) {
            const int64_t key = 5000 + p * pieceKeys + int64_t(i);
            map.insert(key, at(firsts[p], offsets[i]));
            plain[key] = at(firsts[p], offsets[i]);
        }
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(map.size(), qsizetype(plain.size()));
        for (int64_t key = 4990; key < 5000 + 2 * pieceKeys; ++key) {
            const auto it = plain.find(key);
            ASSERT_EQ(map.value(key), it == plain.end() ? nullptr : it->second) << key;
        }
        std::map<int64_t, CItem*> walked;
        map.ForEach([&](int64_t key, CItem* row) { walked[key] = row; });
        EXPECT_EQ(walked, plain);
    };
    check("filled");

    // A far row's number takes a near row and a near row's a far one; a far
    // and a near row go and come back.
    const int64_t far = 5000 + 8;
    const int64_t near = 5000 + pieceKeys + 2;
    map.insert(far, at(firsts[0], 448));
    plain[far] = at(firsts[0], 448);
    map.insert(near, at(firsts[1], 6));
    plain[near] = at(firsts[1], 6);
    check("replaced");
    EXPECT_TRUE(map.remove(5000 + 10));
    EXPECT_TRUE(map.remove(5000 + 1));
    EXPECT_FALSE(map.remove(5000 + 1));
    plain.erase(5000 + 10);
    plain.erase(5000 + 1);
    check("erased");
    EXPECT_EQ(map.RemoveRow(at(firsts[1], 6)), 1);
    plain.erase(near);
    map.insert(5000 + 10, at(firsts[0], -kStep));
    plain[5000 + 10] = at(firsts[0], -kStep);
    check("given back");
}
