#include "tables/RowMemory.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using rowmemory::RowPool;

namespace {
// Polls until `condition` holds; false when only a hang's bound is reached.
template <class F>
bool PollUntil(F&& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testwait::kHangMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Overlap(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    return a < b + nb && b < a + na;
}
} // namespace

TEST(RowPool, BlocksAreAlignedDistinctAndKeepTheirBytes)
{
    RowPool pool(4096);  // small pieces, so the test crosses many of them
    struct Block {
        char* p;
        std::size_t size;
    };
    std::vector<Block> blocks;
    const std::size_t sizes[] = {1, 15, 16, 17, 344, 2048, 100};
    for (int round = 0; round < 60; ++round)
        for (std::size_t size : sizes) {
            auto* p = static_cast<char*>(pool.Allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % RowPool::kGrain, 0u) << size;
            std::memset(p, int(blocks.size() & 0xFF), size);
            blocks.push_back({p, size});
        }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t k = 0; k < blocks[i].size; ++k)
            ASSERT_EQ(uint8_t(blocks[i].p[k]), uint8_t(i & 0xFF)) << "block " << i << " was overwritten";
        for (std::size_t j = i + 1; j < blocks.size(); ++j)
            ASSERT_FALSE(Overlap(blocks[i].p, blocks[i].size, blocks[j].p, blocks[j].size)) << i << " and " << j;
    }
    EXPECT_GT(pool.ReservedBytes(), 4096u);
    for (const Block& b : blocks)
        pool.Release(b.p, b.size);
}

TEST(RowPool, ReleasedBlocksServeTheirSizeAgainBeforeNewMemory)
{
    RowPool pool(64 * 1024);
    void* a = pool.Allocate(344);
    void* b = pool.Allocate(344);
    const std::size_t reserved = pool.ReservedBytes();
    pool.Release(a, 344);
    // Same size class (337..344 bytes round to 344): the freed block comes back.
    EXPECT_EQ(pool.Allocate(340), a);
    // Another class does not take it.
    void* c = pool.Allocate(16);
    EXPECT_NE(c, a);
    EXPECT_EQ(pool.ReservedBytes(), reserved);
    pool.Release(b, 344);
    pool.Release(c, 16);
}

TEST(RowPool, TheTailOfAFullPieceFeedsSmallerSizes)
{
    // A 4096-byte piece: one 2048-byte block, one 1040-byte block, then a
    // 2048-byte request does not fit the 1008 bytes left, which become a
    // free 1008-byte block before a new piece is taken.
    RowPool pool(4096);
    void* big = pool.Allocate(2048);
    void* mid = pool.Allocate(1040);
    void* next = pool.Allocate(2048);
    EXPECT_EQ(pool.ReservedBytes(), 2u * 4096);
    auto* tail = static_cast<char*>(pool.Allocate(1008));
    EXPECT_EQ(tail, static_cast<char*>(mid) + 1040) << "the tail of the first piece serves 1008-byte rows";
    for (void* p : {big, mid, next})
        pool.Release(p, p == mid ? 1040 : 2048);
    pool.Release(tail, 1008);
}

TEST(RowPool, OversizedBlocksAreHeapBlocks)
{
    RowPool pool(4096);
    void* p = pool.Allocate(RowPool::kLargest + 1);
    std::memset(p, 0xAB, RowPool::kLargest + 1);
    EXPECT_EQ(pool.ReservedBytes(), 0u);
    pool.Release(p, RowPool::kLargest + 1);
}

// The pool's thread makes the next piece while the current one fills: the
// piece a row then needs is taken ready-made, and it is as good as any.
TEST(RowPool, TheNextPieceIsMadeAheadAndServesRows)
{
    RowPool pool(64 * 1024);
    std::vector<char*> rows;
    rows.push_back(static_cast<char*>(pool.Allocate(2048)));  // the first piece, made on the spot
    ASSERT_TRUE(PollUntil([&] { return pool.SpareReady(); }));
    EXPECT_EQ(pool.PiecesMadeAhead(), 0u);
    while (pool.ReservedBytes() < 2u * 64 * 1024)
        rows.push_back(static_cast<char*>(pool.Allocate(2048)));
    EXPECT_EQ(pool.PiecesMadeAhead(), 1u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::memset(rows[i], int(i & 0xFF), 2048);
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(uint8_t(rows[i][2047]), uint8_t(i & 0xFF)) << "row " << i;
    for (char* p : rows)
        pool.Release(p, 2048);

    RowPool alone(64 * 1024, false);
    void* a = alone.Allocate(2048);
    EXPECT_FALSE(alone.SpareReady());
    alone.Release(a, 2048);
}

// A pool of huge pages (the sorted lists' nodes): a piece its thread made
// starts on a huge page's boundary, cut from a longer mapping, and every
// block of it, to the piece's last byte, is memory of its own; a piece the
// pool must make on the spot is an ordinary one.
TEST(RowPool, PiecesMadeAheadAsHugePagesStartOnTheirBoundary)
{
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    constexpr std::size_t kBlock = 2048;
    RowPool pool(kHuge, true, true);
    std::vector<char*> blocks;
    blocks.push_back(static_cast<char*>(pool.Allocate(kBlock)));  // made on the spot
    ASSERT_TRUE(PollUntil([&] { return pool.SpareReady(); }));
    while (pool.ReservedBytes() < 2 * kHuge)
        blocks.push_back(static_cast<char*>(pool.Allocate(kBlock)));
    ASSERT_EQ(pool.PiecesMadeAhead(), 1u);
    char* const second = blocks.back();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % kHuge, 0u) << "the piece made ahead starts a huge page";
    // The rest of the second piece, up to its end.
    while (blocks.size() < 2 * (kHuge / kBlock))
        blocks.push_back(static_cast<char*>(pool.Allocate(kBlock)));
    EXPECT_EQ(blocks.back(), second + kHuge - kBlock);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i], int(i & 0xFF), kBlock);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(uint8_t(blocks[i][0]), uint8_t(i & 0xFF)) << "block " << i;
        ASSERT_EQ(uint8_t(blocks[i][kBlock - 1]), uint8_t(i & 0xFF)) << "block " << i;
    }
    for (char* p : blocks)
        pool.Release(p, kBlock);
}

// Worker threads of several slots fill rows at once: no block is handed out
// twice, whichever thread made the piece it lies in.
TEST(RowPool, ThreadsTakeDistinctBlocksAcrossPiecesMadeAhead)
{
    RowPool pool(16 * 1024);
    constexpr int kThreads = 4;
    constexpr int kBlocks = 400;
    std::vector<std::vector<char*>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, &got, t] {
            for (int i = 0; i < kBlocks; ++i) {
                auto* p = static_cast<char*>(pool.Allocate(344));
                std::memset(p, t + 1, 344);
                got[size_t(t)].push_back(p);
            }
        });
    for (std::thread& th : threads)
        th.join();
    std::set<char*> all;
    for (int t = 0; t < kThreads; ++t)
        for (char* p : got[size_t(t)]) {
            EXPECT_TRUE(all.insert(p).second) << "a block handed out twice";
            EXPECT_EQ(p[0], t + 1);
            EXPECT_EQ(p[343], t + 1);
        }
    EXPECT_GE(pool.ReservedBytes(), std::size_t(kThreads) * kBlocks * 344);
    for (int t = 0; t < kThreads; ++t)
        for (char* p : got[size_t(t)])
            pool.Release(p, 344);
}

// A forked process (a helper the terminal starts, a measuring child) has the
// pool but not its thread: it makes its pieces itself, and ends cleanly.
TEST(RowPool, AForkedProcessMakesItsOwnPieces)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer starts no thread in a child forked from threads";
#endif
    RowPool pool(16 * 1024);
    void* first = pool.Allocate(2048);
    ASSERT_TRUE(PollUntil([&] { return pool.SpareReady(); }));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> rows;
        for (int i = 0; i < 100; ++i) {
            auto* p = static_cast<char*>(pool.Allocate(2048));
            std::memset(p, i, 2048);
            rows.push_back(p);
        }
        bool intact = true;
        for (int i = 0; i < 100; ++i)
            intact = intact && rows[size_t(i)][2047] == char(i);
        _exit(intact && pool.ReservedBytes() >= 100u * 2048 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pool.Release(first, 2048);
}
