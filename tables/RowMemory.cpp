#include "tables/RowMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VL_ROWMEMORY_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_ROWMEMORY_PLAIN 1
#endif
#endif

namespace rowmemory {

namespace {
// Pieces the pool's thread keeps ready: rows come in bursts (a block of ten
// thousand rows fills most of a piece), and the first write to each page of
// a piece may cost more than its making (see MakerLoop).
constexpr int kSpares = 4;

// The size of a huge page on the processors the terminal runs on.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Ready pieces are chained through their first word, newest first.
void*& NextSpare(void* piece)
{
    return *static_cast<void**>(piece);
}

int CountSpares(void* first)
{
    int n = 0;
    for (void* p = first; p; p = NextSpare(p))
        ++n;
    return n;
}

// A forked process keeps the handle of a thread that did not come with it:
// it is neither joined nor detached, only put where nothing destroys it.
void ForgetThread(std::thread& handle)
{
    static std::vector<std::thread>* forgotten = new std::vector<std::thread>;
    forgotten->push_back(std::move(handle));
}
} // namespace

RowPool::RowPool(std::size_t pieceBytes, bool ahead, bool hugePages)
    : m_pieceBytes(std::max<std::size_t>(pieceBytes, kLargest) / kGrain * kGrain), m_ahead(ahead), m_huge(hugePages)
{
}

void RowPool::LeaveForkedThread()
{
    if (m_makerPid == 0 || m_makerPid == int(getpid()))
        return;
    // A forked copy of the pool: its thread stayed behind, still counted as
    // waiting in the copied condition, which would then never let a
    // notification through; the lock may have been copied held. Both start
    // afresh (the copies are left as they are, never destroyed).
    if (m_maker.joinable())
        ForgetThread(m_maker);
    new (&m_spareLock) std::mutex;
    new (&m_spareWanted) std::condition_variable;
    m_makerPid = 0;
}

RowPool::~RowPool()
{
    LeaveForkedThread();
    {
        std::lock_guard<std::mutex> hold(m_spareLock);
        m_stop = true;
    }
    m_spareWanted.notify_all();
    if (m_maker.joinable())
        m_maker.join();
    while (m_spare) {
        void* next = NextSpare(m_spare);
        munmap(m_spare, m_pieceBytes);
        m_spare = next;
    }
    for (void* piece : m_pieces)
        munmap(piece, m_pieceBytes);
}

void* RowPool::MakePiece(bool huge) const
{
    void* p = nullptr;
    if (huge) {
        // A huge page starts at a multiple of its size: the piece is cut
        // from a mapping one huge page longer.
        const std::size_t extra = kHugePage;
        void* m = mmap(nullptr, m_pieceBytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        const auto at = reinterpret_cast<std::uintptr_t>(m);
        const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > at)
            munmap(m, aligned - at);
        if (aligned + m_pieceBytes < at + m_pieceBytes + extra)
            munmap(reinterpret_cast<void*>(aligned + m_pieceBytes), at + extra - aligned);
        p = reinterpret_cast<void*>(aligned);
        madvise(p, m_pieceBytes, MADV_HUGEPAGE);
    } else {
        p = mmap(nullptr, m_pieceBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        // Not a huge page (see RowMemory.h).
        madvise(p, m_pieceBytes, MADV_NOHUGEPAGE);
    }
    // The piece's pages are made at once: one call instead of a fault for
    // each page the rows come to. Without that call (older systems) the
    // pages come as the rows touch them.
#ifdef MADV_POPULATE_WRITE
    madvise(p, m_pieceBytes, MADV_POPULATE_WRITE);
#endif
    return p;
}

void RowPool::MakerLoop()
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? std::size_t(pageSize) : 4096;
    std::unique_lock<std::mutex> hold(m_spareLock);
    for (;;) {
        m_spareWanted.wait(hold, [this] { return m_stop || (m_wanted && CountSpares(m_spare) < kSpares); });
        if (m_stop)
            return;
        hold.unlock();
        void* p = MakePiece(m_huge);
        if (p) {
            // On a virtual machine the first write to each page may cost its
            // host tens of microseconds, which making the pages does not
            // spare: it is paid here, not by the thread that fills rows. The
            // pages hold zeros.
            auto* bytes = static_cast<volatile char*>(p);
            for (std::size_t at = 0; at < m_pieceBytes; at += page)
                bytes[at] = 0;
        }
        hold.lock();
        if (m_stop || !p) {
            if (p)
                munmap(p, m_pieceBytes);
            if (m_stop)
                return;
            m_wanted = false;  // no memory now: the pool makes its own when it must
            continue;
        }
        NextSpare(p) = m_spare;
        m_spare = p;
        if (CountSpares(m_spare) >= kSpares)
            m_wanted = false;
    }
}

void* RowPool::TakeSpare()
{
    if (!m_ahead)
        return nullptr;
    // Only the thread holding the pool's lock starts the maker or sees a
    // fork, so the process it runs in is read here without the spare lock.
    const int pid = int(getpid());
    LeaveForkedThread();
    std::lock_guard<std::mutex> hold(m_spareLock);
    void* p = m_spare;
    if (p) {
        m_spare = NextSpare(p);
        NextSpare(p) = nullptr;  // the piece is all zeros again
        ++m_madeAhead;
    }
    m_wanted = true;
    if (m_makerPid != pid) {
        try {
            m_maker = std::thread(&RowPool::MakerLoop, this);
            m_makerPid = pid;
        } catch (...) {
            m_ahead = false;  // no thread: every piece is made when needed
        }
    }
    m_spareWanted.notify_one();
    return p;
}

std::size_t RowPool::PiecesMadeAhead()
{
    std::lock_guard<std::mutex> hold(m_spareLock);
    return m_madeAhead;
}

bool RowPool::SpareReady()
{
    std::lock_guard<std::mutex> hold(m_spareLock);
    return m_spare != nullptr;
}

bool RowPool::NewPiece()
{
    void* p = TakeSpare();
    if (!p)
        p = MakePiece(false);
    if (!p)
        return false;
    try {
        m_pieces.push_back(p);
    } catch (...) {
        munmap(p, m_pieceBytes);
        return false;
    }
    m_next = static_cast<char*>(p);
    m_end = m_next + m_pieceBytes;
    m_reserved += m_pieceBytes;
    return true;
}

void* RowPool::Allocate(std::size_t size)
{
    if (size == 0 || size > kLargest)
        return ::operator new(size);
    const std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    const std::size_t cls = rounded / kGrain - 1;
    std::lock_guard<std::mutex> guard(m_lock);
    if (FreeBlock* block = m_free[cls]) {
        m_free[cls] = block->next;
        // Rows are made one after another: the next one's memory, which a
        // freed row left anywhere, is on its way while this one is filled.
        if (block->next)
            __builtin_prefetch(block->next, 1);
        return block;
    }
    if (std::size_t(m_end - m_next) < rounded) {
        // The rest of the piece feeds the lists of the smaller sizes it fits.
        while (std::size_t(m_end - m_next) >= kGrain) {
            const std::size_t left = std::min<std::size_t>(std::size_t(m_end - m_next), kLargest);
            const std::size_t c = left / kGrain - 1;
            auto* b = reinterpret_cast<FreeBlock*>(m_next);
            b->next = m_free[c];
            m_free[c] = b;
            m_next += (c + 1) * kGrain;
        }
        if (!NewPiece())
            throw std::bad_alloc();
    }
    void* p = m_next;
    m_next += rounded;
    return p;
}

void RowPool::Release(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size == 0 || size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain - 1;
    std::lock_guard<std::mutex> guard(m_lock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = m_free[cls];
    m_free[cls] = b;
}

std::size_t RowPool::ReservedBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reserved;
}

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

void* AllocateNode(std::size_t size)
{
    return ::operator new(size);
}

void ReleaseNode(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

#else

namespace {
RowPool& ThePool()
{
    // Never destroyed: rows freed by static destructors still find it.
    static RowPool* pool = new RowPool;
    return *pool;
}
} // namespace

void* Allocate(std::size_t size)
{
    return ThePool().Allocate(size);
}

void Release(void* p, std::size_t size) noexcept
{
    ThePool().Release(p, size);
}

std::size_t ReservedBytes()
{
    return ThePool().ReservedBytes();
}

namespace {
RowPool& TheNodePool()
{
    // Never destroyed, as the row pool.
    static RowPool* pool = new RowPool(RowPool::kDefaultPiece, true, true);
    return *pool;
}
} // namespace

void* AllocateNode(std::size_t size)
{
    return TheNodePool().Allocate(size);
}

void ReleaseNode(void* p, std::size_t size) noexcept
{
    TheNodePool().Release(p, size);
}

#endif

} // namespace rowmemory
