#include "tables/RowRevisions.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace rowrevisions {

namespace {
// Entries come in chunks that never move, so that a reader finds an entry
// without the lock while another thread makes new ones: the handle's chunk
// was in place before the handle was given out.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunk = 1u << kChunkBits;
constexpr uint32_t kChunks = 1u << 16;

struct Store {
    std::mutex lock;
    std::unique_ptr<std::atomic<RevisionIds*>[]> chunks{new std::atomic<RevisionIds*>[kChunks]()};
    uint32_t next = 1;  // 0 is no handle
    std::vector<uint32_t> free;
};

Store& TheStore()
{
    // Never destroyed: rows ended by static destructors still give theirs back.
    static Store* store = new Store;
    return *store;
}
} // namespace

uint32_t Make()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    uint32_t handle = 0;
    if (!s.free.empty()) {
        handle = s.free.back();
        s.free.pop_back();
    } else {
        if (s.next >= kChunk * kChunks)
            throw std::bad_alloc();
        std::atomic<RevisionIds*>& chunk = s.chunks[s.next >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new RevisionIds[kChunk], std::memory_order_release);
        handle = s.next++;
    }
    At(handle) = RevisionIds{};
    return handle;
}

void Release(uint32_t handle) noexcept
{
    if (handle == 0)
        return;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    try {
        s.free.push_back(handle);
    } catch (...) {
        // No memory to note it in: the entry stays unused.
    }
}

RevisionIds& At(uint32_t handle)
{
    return TheStore().chunks[handle >> kChunkBits].load(std::memory_order_acquire)[handle & (kChunk - 1)];
}

std::size_t Live()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return std::size_t(s.next - 1) - s.free.size();
}

} // namespace rowrevisions
