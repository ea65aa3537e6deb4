// The visible-row list: item lookup by row stays right through appends, trims
// of the top, deletes in the middle, re-pointing, sorts and merges of the
// rows added since a sort, and the view is told each block's appends and
// trims once, consistently with what it shows.
#include "support/Model.h"

#include "tablemodel/ListItems.h"
#include "tables/Item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <unordered_map>

namespace {

using model::RecordingSink;

struct Rows {
    explicit Rows(int n)
    {
        for (int i = 0; i < n; ++i) {
            rows.push_back(std::make_unique<CItem>());
            rows.back()->m_nId = i;
        }
    }
    CItem* operator[](int i) const { return rows[size_t(i)].get(); }
    std::vector<std::unique_ptr<CItem>> rows;
};

// Every row of the pool is found at the item that shows it, and nowhere else.
void ExpectConsistent(const CListItems& items, const std::vector<CItem*>& expected, const Rows& pool, int poolSize)
{
    ASSERT_EQ(items.Count(), int(expected.size()));
    for (int i = 0; i < items.Count(); ++i)
        ASSERT_EQ(items.RowAt(i), expected[size_t(i)]) << "item " << i;
    std::unordered_map<const CItem*, int> where;
    for (size_t i = 0; i < expected.size(); ++i)
        where[expected[i]] = int(i);
    for (int r = 0; r < poolSize; ++r) {
        const auto it = where.find(pool[r]);
        const int want = it == where.end() ? -1 : it->second;
        ASSERT_EQ(items.IndexOf(pool[r]), want) << "row " << r;
    }
}

TEST(ListItems, LookupMatchesAPlainListThroughEveryKindOfChange)
{
    constexpr int kPool = 3000;
    Rows pool(kPool);
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "immediate");
        RecordingSink sink;
        CListItems items;
        items.SetSink(&sink);
        std::vector<CItem*> expected;
        std::mt19937 rng(7);
        int nextRow = 0;
        for (int step = 0; step < 4000; ++step) {
            if (batched && step % 50 == 0)
                items.BeginBatch();
            const int op = int(rng() % 100);
            if (op < 55 && nextRow < kPool) {
                items.Append(pool[nextRow]);
                expected.push_back(pool[nextRow++]);
            } else if (op < 70 && !expected.empty()) {
                const int n = 1 + int(rng() % std::min<size_t>(expected.size(), 40));
                items.RemoveFront(n);
                expected.erase(expected.begin(), expected.begin() + n);
            } else if (op < 82 && !expected.empty()) {
                const int i = int(rng() % expected.size());
                items.RemoveAt(i);
                expected.erase(expected.begin() + i);
            } else if (op < 88 && !expected.empty()) {
                const int keep = int(rng() % (expected.size() + 1));
                items.Truncate(keep);
                expected.resize(size_t(keep));
            } else if (op < 94 && !expected.empty() && nextRow < kPool) {
                const int i = int(rng() % expected.size());
                items.SetRowAt(i, pool[nextRow]);
                expected[size_t(i)] = pool[nextRow++];
            } else if (op < 97 && items.SortedPrefix() < items.Count()) {
                // The items added since the last sort go between the sorted ones.
                const int prefix = items.SortedPrefix();
                std::vector<int> tail(size_t(items.Count() - prefix));
                std::iota(tail.begin(), tail.end(), prefix);
                std::shuffle(tail.begin(), tail.end(), rng);
                std::vector<int> places;
                for (size_t k = 0; k < tail.size(); ++k)
                    places.push_back(int(rng() % (prefix + 1)));
                std::sort(places.begin(), places.end());
                std::vector<CItem*> merged;
                size_t k = 0;
                for (int i = 0; i <= prefix; ++i) {
                    for (; k < tail.size() && places[k] == i; ++k)
                        merged.push_back(expected[size_t(tail[k])]);
                    if (i < prefix)
                        merged.push_back(expected[size_t(i)]);
                }
                items.MergeSortedTail(tail, places);
                expected = merged;
                ASSERT_EQ(items.SortedPrefix(), items.Count());
            } else if (!expected.empty()) {
                const auto byIdDown = [](const CItem* a, const CItem* b) { return a->m_nId > b->m_nId; };
                items.Sort(byIdDown);
                std::stable_sort(expected.begin(), expected.end(), byIdDown);
            }
            if (batched && step % 50 == 49)
                items.EndBatch();
            if (step % 97 == 0)
                ExpectConsistent(items, expected, pool, nextRow);
            if (!items.InBatch()) {
                ASSERT_EQ(sink.shown, items.Count()) << "the view was told every change";
            }
        }
        items.EndBatch();
        ExpectConsistent(items, expected, pool, nextRow);
        EXPECT_EQ(sink.shown, items.Count());
    }
}

// Lists deep enough for inner nodes to split and vanish: inserts and removals
// anywhere, then a sorted list keeping its keys takes changed and new rows.
TEST(ListItems, DeepListsMatchAPlainListThroughInsertsRemovalsAndSortedMerges)
{
    constexpr int kPool = 40000;
    Rows pool(kPool);
    RecordingSink sink;
    CListItems items;
    items.SetSink(&sink);
    std::vector<CItem*> expected;
    std::mt19937 rng(3);
    int nextRow = 0;
    for (; nextRow < 30000; ++nextRow) {
        const int at = int(rng() % (expected.size() + 1));
        items.Insert(at, pool[nextRow]);
        expected.insert(expected.begin() + at, pool[nextRow]);
    }
    ExpectConsistent(items, expected, pool, nextRow);
    while (expected.size() > 4000) {
        const int op = int(rng() % 10);
        if (op < 7) {
            const int at = int(rng() % expected.size());
            items.RemoveAt(at);
            expected.erase(expected.begin() + at);
        } else if (op < 9) {
            const int n = 1 + int(rng() % 300);
            items.RemoveFront(n);
            expected.erase(expected.begin(), expected.begin() + n);
        } else {
            const int keep = int(expected.size()) - 1 - int(rng() % 300);
            items.Truncate(keep);
            expected.resize(size_t(keep));
        }
    }
    ExpectConsistent(items, expected, pool, nextRow);
    EXPECT_EQ(sink.shown, items.Count());

    // Keys with many ties, kept by the items of a sorted list.
    std::vector<int64_t> key(kPool, 0);
    const auto stableSortByKey = [&](std::vector<CItem*>& rows) {
        std::stable_sort(rows.begin(), rows.end(), [&](CItem* a, CItem* b) { return key[size_t(a->m_nId)] < key[size_t(b->m_nId)]; });
    };
    const auto itemKey = [&](const CItem* row) {
        CListItems::ItemKey k;
        k.v = key[size_t(row->m_nId)];
        return k;
    };
    for (CItem* row : expected)
        key[size_t(row->m_nId)] = int64_t(rng() % 50);
    items.KeepKeys(true);
    std::vector<int> byKey(expected.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::stable_sort(byKey.begin(), byKey.end(), [&](int a, int b) { return key[size_t(expected[size_t(a)]->m_nId)] < key[size_t(expected[size_t(b)]->m_nId)]; });
    std::vector<CListItems::ItemKey> keys;
    for (CItem* row : expected)
        keys.push_back(itemKey(row));
    items.Reorder(byKey, &keys);
    stableSortByKey(expected);
    ExpectConsistent(items, expected, pool, nextRow);

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<CItem*> changed;
        std::vector<CListItems::ItemKey> changedKeys;
        for (int i = 0; i < 300; ++i) {
            CItem* row = expected[rng() % expected.size()];
            key[size_t(row->m_nId)] = int64_t(rng() % 50);
            changed.push_back(row);
        }
        for (CItem* row : changed)
            changedKeys.push_back(itemKey(row));
        std::vector<int> tail;
        std::vector<CListItems::ItemKey> tailKeys;
        for (int i = 0; i < 2000; ++i, ++nextRow) {
            key[size_t(nextRow)] = int64_t(rng() % 50);
            items.Append(pool[nextRow]);
            expected.push_back(pool[nextRow]);
            tail.push_back(i);
            tailKeys.push_back(itemKey(pool[nextRow]));
        }
        // The sort hands the new rows over in their order; any other order
        // is still taken, each row after the ones given before it.
        if (round % 2 == 0)
            std::stable_sort(tail.begin(), tail.end(), [&](int a, int b) { return tailKeys[size_t(a)] < tailKeys[size_t(b)]; });
        else
            std::shuffle(tail.begin(), tail.end(), rng);
        const auto added = expected.end() - std::ptrdiff_t(tail.size());
        const std::vector<CItem*> appended(added, expected.end());
        for (size_t i = 0; i < tail.size(); ++i)
            added[std::ptrdiff_t(i)] = appended[size_t(tail[i])];
        items.Resort(changed, changedKeys, tail, tailKeys);
        stableSortByKey(expected);
        ExpectConsistent(items, expected, pool, nextRow);
        EXPECT_EQ(items.SortedPrefix(), items.Count());
    }
    EXPECT_EQ(sink.shown, items.Count());
}

// A row's header names only a leaf, not its list: rows of one list are
// never found in another whose leaves have the same ids, nor in a list
// emptied since whose new leaves took the old ids.
TEST(ListItems, ARowIsFoundOnlyInTheListThatHoldsIt)
{
    Rows pool(300);
    CListItems a;
    CListItems b;
    std::vector<CItem*> inA;
    std::vector<CItem*> inB;
    for (int i = 0; i < 100; ++i) {
        a.Append(pool[i]);
        inA.push_back(pool[i]);
        b.Append(pool[100 + i]);
        inB.push_back(pool[100 + i]);
    }
    ExpectConsistent(a, inA, pool, 300);
    ExpectConsistent(b, inB, pool, 300);

    // Emptied and filled with b's rows (in b's order: the same leaf ids),
    // then a's old rows named by nothing but their stale leaf ids.
    a.RemoveAll();
    inA.clear();
    for (int i = 200; i < 300; ++i) {
        a.Append(pool[i]);
        inA.push_back(pool[i]);
    }
    ExpectConsistent(a, inA, pool, 300);
    ExpectConsistent(b, inB, pool, 300);

    // Sorted anew (a rebuild), then a row moved between the lists.
    a.Sort([](const CItem* x, const CItem* y) { return x->m_nId > y->m_nId; });
    std::reverse(inA.begin(), inA.end());
    b.RemoveAt(b.IndexOf(pool[150]));
    inB.erase(std::find(inB.begin(), inB.end(), pool[150]));
    a.Insert(10, pool[150]);
    inA.insert(inA.begin() + 10, pool[150]);
    ExpectConsistent(a, inA, pool, 300);
    ExpectConsistent(b, inB, pool, 300);
}

TEST(ListItems, ABlockOfAppendsAndTopTrimsIsToldOnceEach)
{
    Rows pool(500);
    RecordingSink sink;
    CListItems items;
    items.SetSink(&sink);
    for (int i = 0; i < 100; ++i)
        items.Append(pool[i]);
    sink.insertNotices = sink.removeNotices = 0;

    // A capped table: each new row pushes the oldest out.
    items.BeginBatch();
    for (int i = 100; i < 400; ++i) {
        items.RemoveFront(1);
        items.Append(pool[i]);
    }
    items.EndBatch();
    EXPECT_EQ(sink.insertNotices, 1);
    EXPECT_EQ(sink.removeNotices, 1);
    EXPECT_EQ(sink.shown, 100);
    EXPECT_EQ(items.RowAt(0), pool[300]);
    EXPECT_EQ(items.IndexOf(pool[399]), 99);
    EXPECT_EQ(items.IndexOf(pool[299]), -1);
}

TEST(ListItems, ChangesInsideABatchAreToldAfterTheInsertsAtTheirFinalPlace)
{
    Rows pool(10);
    RecordingSink sink;
    CListItems items;
    items.SetSink(&sink);
    for (int i = 0; i < 5; ++i)
        items.Append(pool[i]);
    items.BeginBatch();
    items.Changed(3);          // pool[3]
    items.RemoveFront(2);      // pool[3] moves to item 1
    items.Append(pool[5]);
    items.Changed(items.IndexOf(pool[5]));
    items.EndBatch();
    // One range over the changed rows where they are now: items 1 to 3.
    EXPECT_EQ(sink.changeNotices, 1);
    EXPECT_EQ(sink.shown, 4);
    EXPECT_EQ(items.IndexOf(pool[3]), 1);
}

} // namespace
