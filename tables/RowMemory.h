#pragma once
// Memory of replica rows. A busy replica (all trades of a session) creates
// rows by the million: they are carved from 2 MiB pieces, without a heap
// block's header each, and a freed row's memory goes back to a list for rows
// of its size. The pieces are kept for the life of the process. They are not
// offered to the system for huge pages: making one can hold up the first row
// written to a piece for tens of milliseconds while the system compacts its
// memory, which a table window would show as a stalled block.
//
// Making a piece's pages costs the system a millisecond and more (it clears
// them): a thread of the pool's own makes the next piece while rows fill the
// current one, so that a block of rows parsed on a slot's worker or the
// window's thread does not wait for it.
//
// Under the address sanitizer every row is a heap block of its own, so that
// a use after free is still caught; the pool itself is tested directly.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace rowmemory {

// Memory for one row of `size` bytes, aligned for any row; throws
// std::bad_alloc when there is none.
void* Allocate(std::size_t size);
// Gives back memory Allocate gave for the same size. Null is ignored.
void Release(void* p, std::size_t size) noexcept;

// Bytes of the pieces taken from the system so far (0 under the sanitizer).
std::size_t ReservedBytes();

// Memory for the nodes of a large list's tree (a sorted list of millions of
// rows), as Allocate and Release, from a pool of its own: its pieces may be
// huge pages, which its thread makes. An insertion into a tree of millions
// reads nodes all over it, and with small pages most of those reads first
// wait for the processor to look their page up.
void* AllocateNode(std::size_t size);
void ReleaseNode(void* p, std::size_t size) noexcept;

// A standard allocator of that node memory, for the containers of a list of
// millions of rows: their fresh pieces are then made ahead by the pool's
// thread, not faulted in one page after another while a block is read.
template <class T>
struct NodeAllocator {
    using value_type = T;
    NodeAllocator() = default;
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateNode(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { ReleaseNode(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const NodeAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The pool behind Allocate/Release outside the sanitizer build: blocks of
// up to kLargest bytes in kGrain steps, carved from pieces of `pieceBytes`.
// Larger blocks are plain heap blocks. Thread-safe. Pieces go back to the
// system only with the pool; the process's own pool is never destroyed, as
// rows may be freed by any static destructor.
class RowPool {
public:
    // Rows hold nothing wider than eight bytes (MakeRowClassInfo checks):
    // a finer grain would waste no row an eighth of its last step.
    static constexpr std::size_t kGrain = 8;
    static constexpr std::size_t kLargest = 2048;
    static constexpr std::size_t kDefaultPiece = std::size_t(2) << 20;

    // `ahead`: a thread of the pool's own keeps the next piece made.
    // `hugePages`: the pieces its thread makes are offered to the system as
    // huge pages (a piece it did not make never is: see above).
    explicit RowPool(std::size_t pieceBytes = kDefaultPiece, bool ahead = true, bool hugePages = false);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    void* Allocate(std::size_t size);
    void Release(void* p, std::size_t size) noexcept;
    std::size_t ReservedBytes();
    // Pieces the pool took ready-made from its thread.
    std::size_t PiecesMadeAhead();
    // Whether the thread has the next piece ready.
    bool SpareReady();

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr std::size_t kClasses = kLargest / kGrain;

    bool NewPiece();
    // A piece with its pages made; null when the system has no memory.
    // `huge`: aligned to a huge page and offered as huge pages.
    void* MakePiece(bool huge) const;
    // The piece the thread made, or null; asks it for the next one.
    void* TakeSpare();
    // In a forked process: forgets the parent's thread and makes the spare
    // piece's lock and condition anew. The caller holds the pool's lock (or
    // is the pool's last user).
    void LeaveForkedThread();
    void MakerLoop();

    std::mutex m_lock;
    std::size_t m_pieceBytes;
    FreeBlock* m_free[kClasses] = {};
    char* m_next = nullptr;  // unused part of the newest piece
    char* m_end = nullptr;
    std::size_t m_reserved = 0;
    std::vector<void*> m_pieces;

    // The thread that makes pieces ahead, and what it shares with the pool.
    bool m_ahead;
    bool m_huge;
    std::mutex m_spareLock;
    std::condition_variable m_spareWanted;
    void* m_spare = nullptr;
    bool m_wanted = false;
    bool m_stop = false;
    std::size_t m_madeAhead = 0;
    int m_makerPid = 0;  // the process the thread runs in: a fork has none
    std::thread m_maker;
};

} // namespace rowmemory
