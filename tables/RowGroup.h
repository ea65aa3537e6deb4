#pragma once
// A group of fields a row class keeps apart from its other members: fields a
// table rarely sends (repo, yield, settlement details of a trade), made when
// the first of them is written, so that a row of the usual fields does not
// carry them. Read, a group never made gives its defaults. A copy of the row
// copies the group.
//
// The row holds a four-byte handle in a store of its group's kind where a
// pointer would take eight (ten million rows of all trades are 40 MB more for
// each four bytes). Handles are made and given back under the store's lock,
// on whichever thread makes or ends the row; a group is read and written
// without it, under the same rules as the row's own members.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace rowgroup_detail {

// Groups of one kind in chunks that never move, so that a reader finds a
// group without the lock while another thread makes new ones: a handle's
// chunk was in place before the handle was given out. The chunk table is
// made with the first group, so a kind no row uses costs nothing.
template <class Group>
class Store {
public:
    static constexpr uint32_t kChunkBits = 12;
    static constexpr uint32_t kChunk = 1u << kChunkBits;
    static constexpr uint32_t kChunks = 1u << 16;

    static Store& The()
    {
        // Never destroyed: rows ended by static destructors still give theirs back.
        static Store* store = new Store;
        return *store;
    }

    // A handle (never 0) to a group of defaults; throws std::bad_alloc when
    // none is left.
    uint32_t Make()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_free.empty()) {
            const uint32_t handle = m_free.back();
            m_free.pop_back();
            return handle;
        }
        if (m_next >= kChunk * kChunks)
            throw std::bad_alloc();
        if (!m_chunks)
            m_chunks.reset(new std::atomic<Group*>[kChunks]());
        std::atomic<Group*>& chunk = m_chunks[m_next >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new Group[kChunk], std::memory_order_release);
        return m_next++;
    }
    // Gives back a handle Make gave, its group set back to the defaults
    // first (a text it held is freed now, not when the handle is next made).
    void Release(uint32_t handle) noexcept
    {
        if (handle == 0)
            return;
        Group& group = At(handle);
        group = Group();
        std::lock_guard<std::mutex> hold(m_lock);
        try {
            m_free.push_back(handle);
        } catch (...) {
            // No memory to note it in: the group stays unused.
        }
    }
    Group& At(uint32_t handle) const
    {
        return m_chunks[handle >> kChunkBits].load(std::memory_order_acquire)[handle & (kChunk - 1)];
    }
    // Handles given out and not given back.
    std::size_t Live()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::size_t(m_next - 1) - m_free.size();
    }

private:
    Store() = default;

    std::mutex m_lock;
    std::unique_ptr<std::atomic<Group*>[]> m_chunks;
    uint32_t m_next = 1;  // 0 is no handle
    std::vector<uint32_t> m_free;
};

} // namespace rowgroup_detail

template <class Group>
class RowGroup {
    using Store = rowgroup_detail::Store<Group>;

public:
    RowGroup() = default;
    RowGroup(const RowGroup& other)
    {
        if (other.m_handle)
            Make() = other.View();
    }
    RowGroup& operator=(const RowGroup& other)
    {
        if (this == &other)
            return *this;
        if (!other.m_handle) {
            Reset();
            return *this;
        }
        Make() = other.View();
        return *this;
    }
    ~RowGroup() { Reset(); }

    // For writing: made when missing.
    Group& Make()
    {
        if (!m_handle)
            m_handle = Store::The().Make();
        return Store::The().At(m_handle);
    }
    // For reading: the defaults when never made.
    const Group& View() const
    {
        static const Group defaults;
        return m_handle ? Store::The().At(m_handle) : defaults;
    }
    bool IsMade() const { return m_handle != 0; }
    // Groups of this kind made and not given back (every row's together).
    static std::size_t Live() { return Store::The().Live(); }

private:
    void Reset() noexcept
    {
        Store::The().Release(m_handle);
        m_handle = 0;
    }

    uint32_t m_handle = 0;
};
