// Recursive mutexes, the waitable mutex, reader-writer locks and semaphores.
#include "base/sync/kt_mutex.h"
#include "base/sync/kt_mutex_object.h"
#include "base/sync/kt_rw_lock.h"
#include "base/sync/kt_semaphore.h"
#include "base/sync/kt_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Exercises locks and semaphores through their return codes, partly on one thread and partly
// against helper threads. Results that a helper leaves in plain variables are read after its join,
// which is what makes them readable without atomics. Where a hand-over between threads is
// expected, the waits are mostly bounded by 5000, so a lost wake-up turns into a failed check. The
// tests that expect a time-out use short limits.
TEST(Mutex, IsRecursiveAndTryLockFailsFromAnotherThread) {
  KtMutex mutex;
  ASSERT_EQ(mutex.lock(), 0);
  ASSERT_EQ(mutex.tryLock(), 1);
  int other = -1;
  std::thread([&] { other = mutex.tryLock(); }).join();
  EXPECT_EQ(other, 0);
  // Two unlocks balance the lock and the tryLock above. After just one of them the mutex would
  // still belong to this thread.
  mutex.unlock();
  mutex.unlock();
  std::thread([&] {
    other = mutex.tryLock();
    // The unlock runs on the thread that took the mutex, and is skipped when the try failed and
    // there is nothing to release.
    if (other) mutex.unlock();
  }).join();
  EXPECT_EQ(other, 1);
}

TEST(Mutex, DestroyWaitsForTheHolderToLetGo) {
  auto mutex = std::make_unique<KtMutex>();
  // held and destroyed are manual-reset and start clear, so a set stays visible until someone
  // looks.
  KtSignal held(false, false), letGo, destroyed(false, false);
  std::thread holder([&] {
    mutex->lock();
    held.set();
    (void)letGo.wait(5000);
    mutex->unlock();
  });
  // Without this wait the destroyer could run before the holder owns the mutex, and destroy()
  // would have nobody to wait for.
  ASSERT_EQ(held.wait(5000), 0);
  std::thread destroyer([&] {
    mutex->destroy();
    destroyed.set();
  });
  // The time-out is the expected result: destroy() must not have returned while the holder still
  // owns the mutex.
  EXPECT_EQ(destroyed.wait(30), KtErr::kTimedOut);
  letGo.set();
  EXPECT_EQ(destroyed.wait(5000), 0);
  holder.join();
  destroyer.join();
}

TEST(MutexObject, WaitLocksOnlyWithoutTimeLimitAndUnlockMapsCodes) {
  KtMutexObject object;
  EXPECT_EQ(object.poll(), KtErr::kInvalid);
  EXPECT_EQ(object.wait(100), KtErr::kInvalid);
  // The second wait nests on the same thread, so two unlocks succeed and the third finds nothing
  // held.
  EXPECT_EQ(object.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(object.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(object.unlock(), 0);
  EXPECT_EQ(object.unlock(), 0);
  EXPECT_EQ(object.unlock(), KtErr::kAccessDenied);  // not held
  KtWaitHandle handle;
  object.getWaitHandle(handle);
  EXPECT_EQ(handle.kind, KtWaitHandle::kNone);
}

TEST(RWLock, ReadersShareWritersExclude) {
  KtRWLock lock;
  ASSERT_EQ(lock.readLock(), 0);
  KtErrorCode otherRead = -1;
  std::thread([&] {
    // The outer thread still holds its read lock here, so 0 shows that two readers are in at once.
    otherRead = lock.readLock();
    if (otherRead == 0) (void)lock.readUnlock();
  }).join();
  EXPECT_EQ(otherRead, 0);
  ASSERT_EQ(lock.readUnlock(), 0);

  std::atomic<int> counter{0};
  auto writer = [&] {
    for (int i = 0; i < 1000; ++i) {
      if (lock.writeLock() != 0) return;
      // Load and store are separate steps, so two writers inside together could both read 7 and
      // both store 8. The total of 2000 holds because the lock keeps them apart.
      counter.store(counter.load() + 1);
      (void)lock.writeUnlock();
    }
  };
  std::thread a(writer), b(writer);
  a.join();
  b.join();
  EXPECT_EQ(counter.load(), 2000);
}

TEST(RWLock, WriteLockTwiceOnOneThreadReportsDeadlock) {
  KtRWLock lock;
  ASSERT_EQ(lock.writeLock(), 0);
  KtErrorScope scope;
  EXPECT_EQ(lock.writeLock(), KtErr::kWouldDeadlock);
  EXPECT_EQ(scope.code, KtErr::kWouldDeadlock);
  // The refused second lock added no nesting, so one unlock is enough.
  EXPECT_EQ(lock.writeUnlock(), 0);
}

TEST(Semaphore, CountsAcquisitionsAndTimesOut) {
  KtSemaphore semaphore(2);
  EXPECT_EQ(semaphore.wait(0), 0);
  EXPECT_EQ(semaphore.wait(KtWaitable::kForever), 0);
  EXPECT_EQ(semaphore.poll(), KtErr::kTimedOut);
  EXPECT_EQ(semaphore.wait(20), KtErr::kTimedOut);
  // Posting zero is accepted but adds no count, as the poll below shows.
  EXPECT_EQ(semaphore.signal(0), 0);
  EXPECT_EQ(semaphore.poll(), KtErr::kTimedOut);
  EXPECT_EQ(semaphore.signal(3), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore.wait(0), 0);
  EXPECT_EQ(semaphore.poll(), KtErr::kTimedOut);
  KtWaitHandle handle;
  semaphore.getWaitHandle(handle);
  EXPECT_EQ(handle.kind, KtWaitHandle::kSemaphore);
  EXPECT_TRUE(semaphore.isWaitHandle(handle));
}

TEST(Semaphore, WaiterWakesOnSignalFromAnotherThread) {
  // No spin, the default one and a long one (as the I/O threads use) all take a count posted
  // by another thread.
  for (uint32_t spinUs : {0u, 20u, 500u}) {
    SCOPED_TRACE(spinUs);
    KtSemaphore semaphore(0);
    semaphore.setSpinMicroseconds(spinUs);
    std::thread t([&] { (void)semaphore.signal(1); });
    EXPECT_EQ(semaphore.wait(5000), 0);
    t.join();
  }
}

TEST(Semaphore, TimedWaitEndsOnTimeEvenWithASpinLongerThanIt) {
  KtSemaphore semaphore(0);
  semaphore.setSpinMicroseconds(5000000);  // 5 s
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(semaphore.wait(20), KtErr::kTimedOut);
  // The 2 s bound lies between the wait of 20 and the 5 s spin, so the check fails if the spin is
  // run to its end before the deadline is looked at.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
