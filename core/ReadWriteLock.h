#pragma once
// Many readers or one writer, with writer preference and per-thread re-entry:
// a thread that holds the lock may take it again in any mode without
// blocking itself; only its first hold can block and only its last unlock
// releases.
//
// Every call takes a no-re-entry flag. With the flag clear (the usual case)
// the lock counts the holds of each thread; with it set the count is neither
// read nor written and the caller must never take the lock twice on one
// thread.
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "platform/Exceptions.h"

// Raised by CReadWriteLock::LockWrite when a thread that holds only read
// access asks for write access while another reader already waits for the
// same: neither could ever be served, so the second one is refused instead
// of hanging both. A guard raises it too when it holds read access taken
// without re-entry counting and is asked for write access.
class CLockUpgradeException : public CException {
public:
    CLockUpgradeException()
        : CException(QStringLiteral("Read lock cannot become a write lock: another reader is already waiting for write access")) {}
    explicit CLockUpgradeException(QString text) : CException(std::move(text)) {}
};

class CReadWriteLock {
public:
    CReadWriteLock();
    ~CReadWriteLock();
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;

    // Returns once the calling thread may read.
    void LockRead(bool noReentry = false);
    // Returns once the calling thread may write, and no other thread holds
    // the lock. Throws CLockUpgradeException (see above).
    void LockWrite(bool noReentry = false);
    // Releases one hold of the calling thread; a thread that holds nothing
    // changes nothing (with the flag clear).
    void Unlock(bool noReentry = false);

    // Observers for diagnostics and tests: 0 free, n > 0 readers, -1 a
    // writer; threads blocked waiting.
    int32_t State() const;
    int32_t WaitingReaders() const;
    int32_t WaitingWriters() const;   // a waiting upgrade counts as one

private:
    using Semaphore = std::counting_semaphore<0x7fffffff>;

    // Adds one hold of the calling thread; true when it held the lock already.
    bool AddHold();
    void DropHold();

    mutable std::mutex m_cs;
    std::unordered_map<std::thread::id, int32_t> m_owners;
    Semaphore m_readers{0};
    Semaphore m_writers{0};
    std::binary_semaphore m_upgrade{0};
    int32_t m_nWaitingReaders = 0;
    int32_t m_nWaitingWriters = 0;
    bool m_bUpgradeWaiting = false;
    int32_t m_nState = 0;
};

// Scoped holder: takes the lock in the given mode (1 read, 2 write, anything
// else: nothing) and releases whatever it took when it leaves scope.
class CReadWriteLockGuard {
public:
    enum { Read = 1, Write = 2 };

    CReadWriteLockGuard(CReadWriteLock& lock, int mode, bool noReentry = false);
    ~CReadWriteLockGuard();
    CReadWriteLockGuard(const CReadWriteLockGuard&) = delete;
    CReadWriteLockGuard& operator=(const CReadWriteLockGuard&) = delete;

    void LockRead();
    void LockWrite();
    // One hold less; the lock is released when the last one goes. Extra
    // calls do nothing.
    void Unlock();

    int32_t HoldCount() const { return m_nCount; }

private:
    void ReleaseAll();

    CReadWriteLock& m_lock;
    int32_t m_nCount = 0;
    int32_t m_nLockHolds = 0;   // holds taken on m_lock
    bool m_bWrite = false;      // one of them is a write hold
    bool m_bNoReentry;
};
