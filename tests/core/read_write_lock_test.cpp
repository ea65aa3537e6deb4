/*
 * Drives a read-write lock from several threads in a fixed order and checks its counters after the
 * steps. Each Actor owns one thread and a queue; Do posts a lock or unlock call and gives back a
 * future that becomes ready when the call returns, so a blocked call shows as an unfinished
 * future. Complete waits for steps that must get through, Finished only polls, and AwaitWaiters
 * holds the test until a blocked thread is counted. Holds belong to threads, so an unlock must be
 * posted to the actor that took the hold. State is positive while readers are in, -1 for a writer
 * and 0 when free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/ReadWriteLock.h"

namespace {

using namespace std::chrono_literals;

// A thread that runs the steps it is given, one after another, so that a
// test decides exactly which thread takes and releases what and when.
class Actor {
public:
    Actor() : m_thread([this] { Run(); }) {}
    // The join returns only after the queued steps have run, because Run leaves only on an empty
    // queue. A step still blocked in the lock would hold up the destructor, so a test must let its
    // actors through before it ends.
    ~Actor()
    {
        {
            // The flag is set under the mutex so that the worker cannot miss it between testing
            // its condition and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

    // Returns at once, whether or not the step can finish. An exception thrown by the step is kept
    // in the future and comes out of get() in the test's thread.
    std::shared_future<void> Do(std::function<void()> step)
    {
        // A packaged_task can only be moved, but std::function needs a callable it can copy, so
        // the queued lambda shares the task through a pointer.
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(step));
        std::shared_future<void> done = task->get_future().share();
        {
            std::lock_guard lock(m_mutex);
            m_steps.push_back([task] { (*task)(); });
        }
        m_cv.notify_one();
        return done;
    }

private:
    void Run()
    {
        for (;;) {
            std::function<void()> step;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || !m_steps.empty(); });
                // Reached with an empty queue only when m_stop is set, so steps posted before the
                // destructor still run.
                if (m_steps.empty())
                    return;
                step = std::move(m_steps.front());
                m_steps.pop_front();
            }
            // Runs with the mutex released: the step may block in the lock under test, and Do must
            // still be able to queue the next one.
            step();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_steps;
    bool m_stop = false;
    // Declared last so that the mutex, the condition variable, the queue and the flag exist before
    // Run starts to use them.
    std::thread m_thread;
};

bool Finished(const std::shared_future<void>& f)
{
    return f.wait_for(0s) == std::future_status::ready;
}

// Waits for a step that must be able to finish now.
void Complete(const std::shared_future<void>& f)
{
    // On a timeout the assertion leaves this function before get(), which would otherwise block
    // until the step ends.
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready) << "step did not finish";
    // Rethrows what the step threw, so an unexpected exception fails the test.
    f.get();
}

// Waits until the lock's own counters show the expected waiters: they are
// raised under the lock's guard just before a thread blocks.
void AwaitWaiters(const CReadWriteLock& lock, int32_t readers, int32_t writers)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // A check that a step has not finished says something only after this loop: before it, the
    // thread may simply not have reached the lock yet.
    while (lock.WaitingReaders() != readers || lock.WaitingWriters() != writers) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "waiting readers " << lock.WaitingReaders() << ", writers " << lock.WaitingWriters();
        std::this_thread::yield();
    }
}

// Two readers bring the state to 2. The first release leaves 1 and the writer outside; the second
// lets the writer in and the state goes to -1.
TEST(ReadWriteLock, ReadersShareAndAWriterWaitsForAllOfThem)
{
    CReadWriteLock lock;
    Actor r1, r2, w;
    Complete(r1.Do([&] { lock.LockRead(); }));
    Complete(r2.Do([&] { lock.LockRead(); }));
    EXPECT_EQ(lock.State(), 2);

    auto write = w.Do([&] { lock.LockWrite(); });
    AwaitWaiters(lock, 0, 1);
    EXPECT_FALSE(Finished(write));

    Complete(r1.Do([&] { lock.Unlock(); }));
    EXPECT_FALSE(Finished(write));
    EXPECT_EQ(lock.State(), 1);

    Complete(r2.Do([&] { lock.Unlock(); }));
    Complete(write);
    EXPECT_EQ(lock.State(), -1);
    Complete(w.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLock, WaitingWriterGoesBeforeLaterReaders)
{
    CReadWriteLock lock;
    Actor r1, w, r2, r3;
    // The two readers are let in together and may record their names at the same moment, so the
    // list needs a mutex of its own.
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto note = [&](const char* who) {
        std::lock_guard g(orderMutex);
        order.push_back(who);
    };

    Complete(r1.Do([&] { lock.LockRead(); }));
    // The name is recorded after LockWrite has returned, so the list shows the order of entry, not
    // of asking.
    auto write = w.Do([&] { lock.LockWrite(); note("writer"); });
    AwaitWaiters(lock, 0, 1);

    // A reader that comes after the waiting writer must wait too.
    auto read2 = r2.Do([&] { lock.LockRead(); note("reader2"); });
    AwaitWaiters(lock, 1, 1);
    auto read3 = r3.Do([&] { lock.LockRead(); note("reader3"); });
    AwaitWaiters(lock, 2, 1);
    EXPECT_FALSE(Finished(read2));

    Complete(r1.Do([&] { lock.Unlock(); }));
    Complete(write);
    EXPECT_EQ(lock.State(), -1);
    EXPECT_FALSE(Finished(read2));
    EXPECT_FALSE(Finished(read3));

    Complete(w.Do([&] { lock.Unlock(); }));
    Complete(read2);
    Complete(read3);
    EXPECT_EQ(lock.State(), 2);   // both waiting readers were let in at once
    // Only the first entry is fixed; the two readers may follow in either order.
    EXPECT_EQ(order.front(), "writer");
    EXPECT_EQ(order.size(), 3u);

    Complete(r2.Do([&] { lock.Unlock(); }));
    Complete(r3.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

// One reader and two writers wait behind a writer. Both writers must pass before the reader does,
// although the reader asked before the second one.
TEST(ReadWriteLock, ReleaseHandsOverToOneWriterBeforeWaitingReaders)
{
    CReadWriteLock lock;
    Actor holder, w1, r, w2;
    Complete(holder.Do([&] { lock.LockWrite(); }));
    auto write1 = w1.Do([&] { lock.LockWrite(); });
    AwaitWaiters(lock, 0, 1);
    auto read = r.Do([&] { lock.LockRead(); });
    AwaitWaiters(lock, 1, 1);
    auto write2 = w2.Do([&] { lock.LockWrite(); });
    AwaitWaiters(lock, 1, 2);

    Complete(holder.Do([&] { lock.Unlock(); }));
    // Waiting writers fall from 2 to 1 as one is let in, while the reader stays counted as
    // waiting.
    AwaitWaiters(lock, 1, 1);
    EXPECT_EQ(lock.State(), -1);
    // Exactly one of the two writers got in.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Either writer may win, and its future becomes ready a little after the counters change, so
    // both are polled.
    while (!Finished(write1) && !Finished(write2)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    EXPECT_NE(Finished(write1), Finished(write2));
    // The answer cannot change between these three lines, because the other writer stays blocked
    // until the winner unlocks.
    Actor& first = Finished(write1) ? w1 : w2;
    Actor& second = Finished(write1) ? w2 : w1;
    auto secondWrite = Finished(write1) ? write2 : write1;

    Complete(first.Do([&] { lock.Unlock(); }));
    Complete(secondWrite);
    EXPECT_FALSE(Finished(read));
    Complete(second.Do([&] { lock.Unlock(); }));
    Complete(read);
    Complete(r.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

// Write, read and write again give one thread three holds, with the state at -1 throughout. Two
// unlocks leave one hold, and the third lets the waiting reader in.
TEST(ReadWriteLock, HoldingThreadReentersInAnyModeWithoutBlocking)
{
    CReadWriteLock lock;
    Actor owner, other;
    Complete(owner.Do([&] {
        lock.LockWrite();
        lock.LockRead();
        lock.LockWrite();
    }));
    EXPECT_EQ(lock.State(), -1);

    auto read = other.Do([&] { lock.LockRead(); });
    AwaitWaiters(lock, 1, 0);
    Complete(owner.Do([&] { lock.Unlock(); lock.Unlock(); }));
    EXPECT_FALSE(Finished(read));   // only the last unlock releases
    EXPECT_EQ(lock.State(), -1);
    Complete(owner.Do([&] { lock.Unlock(); }));
    Complete(read);
    Complete(other.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLock, ReaderReentersPastAWaitingWriter)
{
    CReadWriteLock lock;
    Actor reader, w;
    Complete(reader.Do([&] { lock.LockRead(); }));
    auto write = w.Do([&] { lock.LockWrite(); });
    AwaitWaiters(lock, 0, 1);

    // A second hold of a thread that holds the lock must not queue behind the
    // writer (which waits for this very thread).
    Complete(reader.Do([&] { lock.LockRead(); }));
    // Drops the reader from two holds to one, so the writer must go on waiting.
    Complete(reader.Do([&] { lock.Unlock(); }));
    EXPECT_FALSE(Finished(write));
    Complete(reader.Do([&] { lock.Unlock(); }));
    Complete(write);
    Complete(w.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLock, UnlockWithoutAHoldChangesNothing)
{
    CReadWriteLock lock;
    lock.Unlock();
    lock.Unlock(true);   // not counted: must not invent a reader either
    EXPECT_EQ(lock.State(), 0);

    Actor reader;
    Complete(reader.Do([&] { lock.LockRead(); }));
    lock.Unlock();       // this thread holds nothing
    EXPECT_EQ(lock.State(), 1);
    Complete(reader.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);

    // Without re-entry counting the state alone is kept.
    lock.LockRead(true);
    // With the flag set, each call counts by itself: two calls from one thread give 2, where
    // counted re-entry would keep the state at 1.
    lock.LockRead(true);
    EXPECT_EQ(lock.State(), 2);
    lock.Unlock(true);
    lock.Unlock(true);
    EXPECT_EQ(lock.State(), 0);
}

// The upgrade keeps the read hold and adds a write hold, so a needs two unlocks afterwards. A
// reader that arrives during the upgrade waits until both are gone.
TEST(ReadWriteLock, ReaderAskingToWriteWaitsForTheOtherReaders)
{
    CReadWriteLock lock;
    Actor a, b, late;
    Complete(a.Do([&] { lock.LockRead(); }));
    Complete(b.Do([&] { lock.LockRead(); }));

    // Written by the actor's thread and read here only after Complete, whose wait on the future
    // puts the two accesses in order.
    bool aloneWhileWriting = false;
    auto upgrade = a.Do([&] {
        lock.LockWrite();
        aloneWhileWriting = lock.State() == -1;
    });
    // A reader asking to write is counted as a waiting writer.
    AwaitWaiters(lock, 0, 1);
    EXPECT_FALSE(Finished(upgrade));

    auto read = late.Do([&] { lock.LockRead(); });
    AwaitWaiters(lock, 1, 1);

    Complete(b.Do([&] { lock.Unlock(); }));
    Complete(upgrade);
    EXPECT_TRUE(aloneWhileWriting);
    EXPECT_FALSE(Finished(read));

    Complete(a.Do([&] { lock.Unlock(); }));   // the write hold
    EXPECT_FALSE(Finished(read));
    Complete(a.Do([&] { lock.Unlock(); }));   // the read hold: now free
    Complete(read);
    Complete(late.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

// Both locks are taken on the test's own thread, so the upgrade must succeed without any other
// thread's help.
TEST(ReadWriteLock, SoleReaderBecomesWriterAtOnce)
{
    CReadWriteLock lock;
    Actor other;
    lock.LockRead();
    lock.LockWrite();
    EXPECT_EQ(lock.State(), -1);
    auto read = other.Do([&] { lock.LockRead(); });
    AwaitWaiters(lock, 1, 0);
    lock.Unlock();
    lock.Unlock();
    Complete(read);
    Complete(other.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

// Each reader would wait for the other's read hold to go. The first request keeps waiting, and the
// second throws and leaves its caller's read hold as it was.
TEST(ReadWriteLock, SecondReaderAskingToWriteIsRefusedInsteadOfDeadlocking)
{
    CReadWriteLock lock;
    Actor a, b;
    Complete(a.Do([&] { lock.LockRead(); }));
    Complete(b.Do([&] { lock.LockRead(); }));
    auto upgradeA = a.Do([&] { lock.LockWrite(); });
    AwaitWaiters(lock, 0, 1);

    auto upgradeB = b.Do([&] { lock.LockWrite(); });
    // Waits without Complete, whose get() would throw before EXPECT_THROW could catch the
    // exception.
    ASSERT_EQ(upgradeB.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(upgradeB.get(), CLockUpgradeException);
    EXPECT_EQ(lock.State(), 2);   // b still reads, once

    Complete(b.Do([&] { lock.Unlock(); }));
    Complete(upgradeA);
    EXPECT_EQ(lock.State(), -1);
    Complete(a.Do([&] { lock.Unlock(); lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
    Complete(b.Do([&] { lock.Unlock(); }));   // holds nothing any more
    EXPECT_EQ(lock.State(), 0);
}

// Modes 0 and 3 take no hold: the state stays 0 inside the scope and after it.
TEST(ReadWriteLockGuard, TakesAndReleasesByMode)
{
    struct Case {
        int mode;
        int32_t stateInside;
    };
    const Case cases[] = {{CReadWriteLockGuard::Read, 1}, {CReadWriteLockGuard::Write, -1}, {0, 0}, {3, 0}};
    for (const Case& c : cases) {
        CReadWriteLock lock;
        {
            CReadWriteLockGuard guard(lock, c.mode);
            EXPECT_EQ(lock.State(), c.stateInside) << "mode " << c.mode;
        }
        EXPECT_EQ(lock.State(), 0) << "mode " << c.mode;
    }
}

TEST(ReadWriteLockGuard, GuardWithoutHoldReleasesNothingOfOthers)
{
    CReadWriteLock lock;
    lock.LockRead();
    {
        CReadWriteLockGuard idle(lock, 0);
        // The thread does hold the lock, so passing this call on would release that hold. The
        // guard counts its own holds and has none.
        idle.Unlock();
        EXPECT_EQ(idle.HoldCount(), 0);
    }
    EXPECT_EQ(lock.State(), 1);

    {
        CReadWriteLockGuard guard(lock, CReadWriteLockGuard::Read);   // nested in the hold above
        guard.Unlock();
        // The count went from 1 to 0 on the line before, so this call is ignored, and the
        // destructor has nothing left to release.
        guard.Unlock();
        EXPECT_EQ(guard.HoldCount(), 0);
    }
    // The guard released its one hold only; the thread's own hold remains.
    EXPECT_EQ(lock.State(), 1);
    Actor writer;
    auto write = writer.Do([&] { lock.LockWrite(); });
    // The writer being made to wait shows that the thread's own hold is still in force.
    AwaitWaiters(lock, 0, 1);
    lock.Unlock();
    Complete(write);
    Complete(writer.Do([&] { lock.Unlock(); }));
}

TEST(ReadWriteLockGuard, NestedGuardHoldsAreAllReleasedAtScopeEnd)
{
    CReadWriteLock lock;
    Actor writer;
    {
        CReadWriteLockGuard guard(lock, CReadWriteLockGuard::Read);
        guard.LockRead();
        guard.LockRead();
        EXPECT_EQ(guard.HoldCount(), 3);
        // Takes the guard from three holds to two, which its destructor must release together.
        guard.Unlock();
        EXPECT_EQ(lock.State(), 1);
    }
    // A writer must get in once the guard is gone.
    Complete(writer.Do([&] { lock.LockWrite(); }));
    Complete(writer.Do([&] { lock.Unlock(); }));
    EXPECT_EQ(lock.State(), 0);
}

TEST(ReadWriteLockGuard, WriteAfterReadMakesTheGuardExclusive)
{
    CReadWriteLock lock;
    Actor other;
    Complete(other.Do([&] { lock.LockRead(); }));
    // The guard needs a thread of its own, since its upgrade blocks until the other reader leaves.
    auto guarded = std::async(std::launch::async, [&] {
        CReadWriteLockGuard guard(lock, CReadWriteLockGuard::Read);
        guard.LockWrite();
        // Read while the guard is exclusive; after the two unlocks it would no longer be -1.
        const int32_t state = lock.State();
        guard.Unlock();
        guard.Unlock();
        return state;
    });
    AwaitWaiters(lock, 0, 1);   // waits for the other reader
    Complete(other.Do([&] { lock.Unlock(); }));
    ASSERT_EQ(guarded.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(guarded.get(), -1);
    EXPECT_EQ(lock.State(), 0);

    // Without re-entry counting the guard cannot ask for more and says so.
    CReadWriteLockGuard plain(lock, CReadWriteLockGuard::Read, true);
    // The refused request leaves the read hold in place, so the count and the state both stay at
    // 1.
    EXPECT_THROW(plain.LockWrite(), CLockUpgradeException);
    EXPECT_EQ(plain.HoldCount(), 1);
    EXPECT_EQ(lock.State(), 1);
}

}  // namespace
