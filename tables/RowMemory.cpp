#include "tables/RowMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define VL_ROWMEMORY_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_ROWMEMORY_PLAIN 1
#endif
#endif

namespace rowmemory {

#ifdef VL_ROWMEMORY_PLAIN

void* Allocate(std::size_t size)
{
    return ::operator new(size);
}

void Release(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

std::size_t ReservedBytes()
{
    return 0;
}

#else

namespace {

constexpr std::size_t kGrain = 16;              // alignment and size step
constexpr std::size_t kLargest = 2048;          // larger rows are heap blocks
constexpr std::size_t kPiece = std::size_t(2) << 20;
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeRow {
    FreeRow* next;
};

struct Pool {
    std::mutex lock;
    FreeRow* free[kClasses] = {};
    char* next = nullptr;   // unused part of the newest piece
    char* end = nullptr;
    std::size_t reserved = 0;
};

Pool& ThePool()
{
    // Never destroyed: rows freed by static destructors still find it.
    static Pool* pool = new Pool;
    return *pool;
}

bool NewPiece(Pool& pool)
{
    void* p = std::aligned_alloc(kPiece, kPiece);
    if (!p)
        return false;
    // A hint only: the system may or may not use a huge page.
    (void)madvise(p, kPiece, MADV_HUGEPAGE);
    pool.next = static_cast<char*>(p);
    pool.end = pool.next + kPiece;
    pool.reserved += kPiece;
    return true;
}

} // namespace

void* Allocate(std::size_t size)
{
    if (size == 0 || size > kLargest)
        return ::operator new(size);
    const std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    const std::size_t cls = rounded / kGrain - 1;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (FreeRow* row = pool.free[cls]) {
        pool.free[cls] = row->next;
        return row;
    }
    if (std::size_t(pool.end - pool.next) < rounded) {
        // The rest of the piece feeds the lists of the smaller sizes it fits.
        while (std::size_t(pool.end - pool.next) >= kGrain) {
            const std::size_t left = std::min<std::size_t>(std::size_t(pool.end - pool.next), kLargest);
            const std::size_t c = left / kGrain - 1;
            auto* r = reinterpret_cast<FreeRow*>(pool.next);
            r->next = pool.free[c];
            pool.free[c] = r;
            pool.next += (c + 1) * kGrain;
        }
        if (!NewPiece(pool))
            throw std::bad_alloc();
    }
    void* p = pool.next;
    pool.next += rounded;
    return p;
}

void Release(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size == 0 || size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain - 1;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto* r = static_cast<FreeRow*>(p);
    r->next = pool.free[cls];
    pool.free[cls] = r;
}

std::size_t ReservedBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.reserved;
}

#endif

} // namespace rowmemory
