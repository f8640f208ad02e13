// Signals from the fixed pool: auto- and manual-reset waking, time-outs and pool exhaustion.
#include "base/sync/kt_signal.h"

#include "kt_signal_waiters.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Checks how signals are set, consumed and reset, and what happens when the pool has no record
// left. Beside the return codes the tests read counters on KtSignal that all signals in the
// process share, so helper threads are joined before a count of 0 is expected. Tests that need
// threads to be asleep before a set first ask waitersBlocked for that number of waiters.
TEST(Signal, WaitZeroOnClearSignalTimesOutWithoutTakingAWaitItem) {
  KtSignal signal;
  KtErrorScope scope;
  int before = KtSignal::waitItemsInUse();
  EXPECT_EQ(signal.wait(0), KtErr::kTimedOut);
  EXPECT_EQ(signal.poll(), KtErr::kTimedOut);
  EXPECT_EQ(scope.code, KtErr::kTimedOut);
  EXPECT_EQ(KtSignal::waitItemsInUse(), before);
}

TEST(Signal, AutoResetIsConsumedByOneWaitManualStaysSetUntilReset) {
  // The first constructor argument chooses auto-reset and the second the initial state, so this
  // signal starts set and the first wait clears it.
  KtSignal autoSignal(true, true);
  EXPECT_EQ(autoSignal.wait(0), 0);
  EXPECT_EQ(autoSignal.wait(0), KtErr::kTimedOut);

  KtSignal manual(false, true);
  EXPECT_EQ(manual.wait(0), 0);
  EXPECT_EQ(manual.wait(10), 0);
  EXPECT_EQ(manual.reset(), 0);
  EXPECT_EQ(manual.wait(0), KtErr::kTimedOut);
  EXPECT_EQ(manual.set(), 0);
  EXPECT_EQ(manual.poll(), 0);
}

TEST(Signal, TimedWaitRunsOutWithSixty) {
  KtSignal signal;
  EXPECT_EQ(signal.wait(20), KtErr::kTimedOut);
  // The wait item borrowed for blocking must be given back on the time-out path too.
  EXPECT_EQ(KtSignal::waitItemsInUse(), 0);
}

TEST(Signal, AutoResetSetOnceReleasesExactlyOneOfTwoWaiters) {
  KtSignal go;
  KtSignal released(false, false);
  std::atomic<int> passed{0};
  auto waiter = [&] {
    if (go.wait(5000) == 0) {
      // Counting comes before the set, so whoever sees released also sees this waiter in passed.
      passed.fetch_add(1);
      released.set();
    }
  };
  std::thread a(waiter), b(waiter);
  // Both threads must be waiting before the set, or the test would not show that one set picks one
  // of two sleepers.
  ASSERT_TRUE(waitersBlocked(2));
  ASSERT_EQ(go.set(), 0);
  ASSERT_EQ(released.wait(5000), 0);
  // released is manual-reset and would otherwise still be set, and the next wait would succeed
  // without a second waiter having passed.
  released.reset();
  // The other waiter must still be waiting: one set released one thread.
  EXPECT_EQ(released.wait(50), KtErr::kTimedOut);
  EXPECT_EQ(passed.load(), 1);
  // The second set frees the remaining waiter, without which it would leave by its own time-out
  // and passed would stay at 1.
  ASSERT_EQ(go.set(), 0);
  EXPECT_EQ(released.wait(5000), 0);
  a.join();
  b.join();
  EXPECT_EQ(passed.load(), 2);
}

// Each set reaches its waiter whether the waiter is still spinning or already asleep (every
// fourth round the partner outlasts the spin first), and a set with nobody waiting is kept.
TEST(Signal, PingPongLosesNoHandOffWhetherTheWaiterSpinsOrSleeps) {
  KtSignal ping, pong, never;
  constexpr int kRounds = 400;
  std::atomic<int> failures{0};
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (ping.wait(5000) != 0) {
        failures.fetch_add(1);
        return;
      }
      // Rounds 3, 7, 11 and so on delay the answer, 100 of the 400. Nobody sets never, so waiting
      // on it serves as a short sleep, and a result other than a time-out counts as a failure.
      if (i % 4 == 3 && never.wait(1) != KtErr::kTimedOut) failures.fetch_add(1);
      if (pong.set() != 0) failures.fetch_add(1);
    }
  });
  int answered = 0;
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(ping.set(), 0);
    // Leaving early does not hang the join below: the partner's next ping wait runs out after its
    // limit and ends that thread.
    if (pong.wait(5000) != 0) break;
    ++answered;
  }
  partner.join();
  EXPECT_EQ(answered, kRounds);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(KtSignal::waitItemsInUse(), 0);
}

TEST(Signal, ManualResetSetOnceReleasesEveryWaiterAndStaysSet) {
  KtSignal go(false, false);
  std::atomic<int> passed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      // This wait has no limit, so the joins below return only once the single set has released
      // all three threads.
      if (go.wait(KtWaitable::kForever) == 0) passed.fetch_add(1);
    });
  ASSERT_TRUE(waitersBlocked(3));
  ASSERT_EQ(go.set(), 0);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(passed.load(), 3);
  EXPECT_EQ(go.wait(0), 0);
  EXPECT_EQ(KtSignal::waitItemsInUse(), 0);
}

TEST(Signal, PoolExhaustionLeavesAnInertSignalAnswering88) {
  std::vector<std::unique_ptr<KtSignal>> held;
  // The loop runs on the live count and not on a fixed number of constructions, because signals
  // alive elsewhere in the process take up places too.
  while (KtSignal::liveSignals() < KtSignal::kMaxSignals) {
    held.push_back(std::make_unique<KtSignal>());
    ASSERT_TRUE(held.back()->isValid());
  }
  // The log and the error scope open after the pool is full, so what they hold comes from the
  // failed construction of extra.
  KtCaptureLog log;
  KtErrorScope scope;
  KtSignal extra;
  EXPECT_FALSE(extra.isValid());
  EXPECT_EQ(scope.code, KtErr::kOsResourcesExhausted);
  EXPECT_TRUE(log.contains("CRITICAL ERROR: No more signals, increase KT_SIGNAL_IOS_MAX.\n"));
  KtWaitHandle handle;
  extra.getWaitHandle(handle);
  EXPECT_EQ(handle.kind, KtWaitHandle::kNone);
  EXPECT_EQ(extra.wait(0), KtErr::kFailed);
  EXPECT_EQ(extra.set(), KtErr::kFailed);
  // Clears the code left by set(), so the kFailed read below must come from reset(), which records
  // the failure although it returns 0.
  scope.code = 0;
  EXPECT_EQ(extra.reset(), 0);
  EXPECT_EQ(scope.code, KtErr::kFailed);
  EXPECT_EQ(KtSignal::peakSignals(), KtSignal::kMaxSignals);

  // A record given back is handed out again.
  held.pop_back();
  // extra is still alive but holds no record, so the one freed just above is available to this
  // signal.
  KtSignal again;
  EXPECT_TRUE(again.isValid());
}

TEST(Signal, WaitHandlesNameTheSameSignalOnly) {
  KtSignal a, b;
  KtWaitHandle ha, hb, hNone;
  a.getWaitHandle(ha);
  b.getWaitHandle(hb);
  EXPECT_EQ(ha.kind, KtWaitHandle::kAutoSignal);
  EXPECT_TRUE(a.isWaitHandle(ha));
  EXPECT_FALSE(a.isWaitHandle(hb));
  // Two empty handles do not count as the same object, not even a handle compared with itself.
  EXPECT_FALSE(hNone.sameObject(hNone));
}
