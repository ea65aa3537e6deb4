#include "core/ReadWriteLock.h"

// All bookkeeping happens under m_cs; waiting and waking happen outside it.
// A woken thread never touches the state: the thread that wakes it has
// already counted it in.

CReadWriteLock::CReadWriteLock() = default;

CReadWriteLock::~CReadWriteLock() = default;

bool CReadWriteLock::AddHold()
{
    auto [it, inserted] = m_owners.try_emplace(std::this_thread::get_id(), 0);
    ++it->second;
    return !inserted;
}

void CReadWriteLock::DropHold()
{
    auto it = m_owners.find(std::this_thread::get_id());
    if (it != m_owners.end() && --it->second <= 0)
        m_owners.erase(it);
}

void CReadWriteLock::LockRead(bool noReentry)
{
    std::unique_lock lock(m_cs);
    // Any earlier hold of this thread, read or write, covers a read.
    if (!noReentry && AddHold())
        return;
    if (m_nState < 0 || m_nWaitingWriters > 0 || m_bUpgradeWaiting) {
        ++m_nWaitingReaders;
        lock.unlock();
        m_readers.acquire();
        return;
    }
    ++m_nState;
}

void CReadWriteLock::LockWrite(bool noReentry)
{
    std::unique_lock lock(m_cs);
    if (!noReentry && AddHold()) {
        if (m_nState < 0)
            return;   // this thread is the writer already
        // This thread holds read access only. Returning now would let it
        // write beside the other readers, so it waits until they have left,
        // and new readers wait behind it. Two readers that both wait for
        // that would wait for each other forever; the second one is refused
        // loudly instead, and must drop its read hold to let the first on.
        if (m_nState == 1) {
            m_nState = -1;   // it is the only reader
            return;
        }
        if (m_bUpgradeWaiting) {
            DropHold();
            throw CLockUpgradeException();
        }
        m_bUpgradeWaiting = true;
        lock.unlock();
        m_upgrade.acquire();
        return;
    }
    if (m_nState != 0) {
        ++m_nWaitingWriters;
        lock.unlock();
        m_writers.acquire();
        return;
    }
    m_nState = -1;
}

void CReadWriteLock::Unlock(bool noReentry)
{
    std::unique_lock lock(m_cs);
    if (!noReentry) {
        auto it = m_owners.find(std::this_thread::get_id());
        if (it == m_owners.end())
            return;
        if (it->second >= 2) {
            --it->second;
            return;
        }
        m_owners.erase(it);
    }
    if (m_nState < 0)
        m_nState = 0;          // the writer leaves
    else if (m_nState > 0)
        --m_nState;            // one reader leaves
    else
        return;                // nothing is held: an unmatched unlock must not invent a reader

    bool wakeUpgrade = false;
    bool wakeWriter = false;
    int32_t wakeReaders = 0;
    if (m_bUpgradeWaiting && m_nState == 1) {
        // The one reader left is the thread waiting to write.
        m_nState = -1;
        m_bUpgradeWaiting = false;
        wakeUpgrade = true;
    } else if (m_nState == 0) {
        if (m_nWaitingWriters > 0) {
            m_nState = -1;
            --m_nWaitingWriters;
            wakeWriter = true;
        } else if (m_nWaitingReaders > 0) {
            m_nState = m_nWaitingReaders;
            wakeReaders = m_nWaitingReaders;
            m_nWaitingReaders = 0;
        }
    }
    lock.unlock();

    if (wakeUpgrade)
        m_upgrade.release();
    else if (wakeWriter)
        m_writers.release();
    else if (wakeReaders > 0)
        m_readers.release(wakeReaders);
}

int32_t CReadWriteLock::State() const
{
    std::lock_guard lock(m_cs);
    return m_nState;
}

int32_t CReadWriteLock::WaitingReaders() const
{
    std::lock_guard lock(m_cs);
    return m_nWaitingReaders;
}

int32_t CReadWriteLock::WaitingWriters() const
{
    std::lock_guard lock(m_cs);
    return m_nWaitingWriters + (m_bUpgradeWaiting ? 1 : 0);
}

CReadWriteLockGuard::CReadWriteLockGuard(CReadWriteLock& lock, int mode, bool noReentry)
    : m_lock(lock)
    , m_bNoReentry(noReentry)
{
    if (mode == Read)
        LockRead();
    else if (mode == Write)
        LockWrite();
}

CReadWriteLockGuard::~CReadWriteLockGuard()
{
    // Whatever the count, a guard that leaves scope must not leave the lock
    // held: a thread that nested its guard holds would otherwise keep every
    // writer out for good.
    m_nCount = 0;
    ReleaseAll();
}

void CReadWriteLockGuard::LockRead()
{
    ++m_nCount;
    if (m_nLockHolds > 0)
        return;
    try {
        m_lock.LockRead(m_bNoReentry);
    } catch (...) {
        --m_nCount;
        throw;
    }
    m_nLockHolds = 1;
}

void CReadWriteLockGuard::LockWrite()
{
    ++m_nCount;
    if (m_bWrite)
        return;
    try {
        // A guard that holds read access asks the lock for write access as
        // well, so that it really is alone while it writes.
        if (m_nLockHolds > 0 && m_bNoReentry)
            throw CLockUpgradeException(QStringLiteral(
                "Read lock taken without re-entry counting cannot become a write lock"));
        m_lock.LockWrite(m_bNoReentry);
    } catch (...) {
        --m_nCount;
        throw;
    }
    ++m_nLockHolds;
    m_bWrite = true;
}

void CReadWriteLockGuard::Unlock()
{
    if (m_nCount <= 0) {
        m_nCount = 0;
        return;
    }
    if (--m_nCount == 0)
        ReleaseAll();
}

void CReadWriteLockGuard::ReleaseAll()
{
    while (m_nLockHolds > 0) {
        --m_nLockHolds;
        m_lock.Unlock(m_bNoReentry);
    }
    m_bWrite = false;
}
