#include "tables/RowMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using rowmemory::RowPool;

namespace {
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
