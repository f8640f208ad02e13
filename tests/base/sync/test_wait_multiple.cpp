// Waits on several objects: lowest signalled position wins, limits, and waiting for all.
#include "base/sync/kt_semaphore.h"
#include "base/sync/kt_signal.h"

#include "kt_signal_waiters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Drives KtWaitable::waitMultiple in its two modes, waiting for any object and waiting for all of
// them. In the first mode the index tells which position satisfied the wait; the wait-all calls
// that can succeed pass no index. A satisfied wait consumes auto-reset signals and semaphore
// counts, so the later checks in a test depend on what the earlier waits took.
TEST(WaitMultiple, LowestSetPositionWinsAndOnlyItIsConsumed) {
  KtSignal first, second(true, true), third(true, true);
  KtWaitable* objects[] = {&first, &second, &third};
  int index = -1;
  ASSERT_EQ(KtWaitable::waitMultiple(objects, 3, 0, false, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(second.wait(0), KtErr::kTimedOut);
  EXPECT_EQ(third.wait(0), 0);
}

TEST(WaitMultiple, BadArgumentsAnswerTheirCodes) {
  // One more than the 64 objects a call accepts. The vector keeps its size, so the pointers
  // collected from it stay valid.
  std::vector<KtSignal> signals(65);
  std::vector<KtWaitable*> objects;
  for (KtSignal& s : signals) objects.push_back(&s);
  KtSemaphore semaphore(1);
  KtWaitable inert;
  // A semaphore is refused when waiting for any object, while the wait-all test further down
  // accepts one in its list.
  KtWaitable* withSemaphore[] = {&signals[0], &semaphore};
  KtWaitable* withInert[] = {&inert};
  struct Case {
    KtWaitable* const* objects;
    int count;
    bool waitAll;
    KtErrorCode expected;
  } cases[] = {
      {objects.data(), 65, false, KtErr::kOutOfDomain},
      {objects.data(), 65, true, KtErr::kOutOfDomain},
      {withSemaphore, 2, false, KtErr::kInvalid},
      {objects.data(), 0, false, KtErr::kInvalid},
      {withInert, 1, true, KtErr::kNotImplemented},
  };
  for (const Case& c : cases) {
    KtErrorScope scope;
    int index = -1;
    EXPECT_EQ(KtWaitable::waitMultiple(c.objects, c.count, 0, c.waitAll, &index), c.expected) << c.count;
  }
  int index = -1;
  // Position 63 is the last one in a full list of 64, so this covers the upper edge of the
  // accepted range.
  signals[63].set();
  EXPECT_EQ(KtWaitable::waitMultiple(objects.data(), 64, 0, false, &index), 0);
  EXPECT_EQ(index, 63);
}

TEST(WaitMultiple, BlockedWaitWakesOnTheSignalSetByAnotherThread) {
  KtSignal a, b, c(false, false);
  KtWaitable* objects[] = {&a, &b, &c};
  std::thread setter([&] {
    // Holding the set back until a waiter is blocked makes the wake-up itself the thing tested; an
    // earlier set would just be found on entry.
    if (waitersBlocked(1)) c.set();
  });
  int index = -1;
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 3, 5000, false, &index), 0);
  EXPECT_EQ(index, 2);
  setter.join();
  EXPECT_EQ(KtSignal::waitItemsInUse(), 0);
  // The count of 2 leaves out c, which is manual-reset and still set and would satisfy the wait at
  // once.
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 2, 20, false, &index), KtErr::kTimedOut);
}

// A multi-waiter that takes another signal must not swallow the wake-up of a plain waiter.
TEST(WaitMultiple, PlainWaiterIsWokenWhenTheMultiWaiterTakesAnotherSignal) {
  KtSignal s1, s2;
  KtWaitable* objects[] = {&s1, &s2};
  int index = -1;
  KtErrorCode multi = -1;
  std::thread multiWaiter([&] { multi = KtWaitable::waitMultiple(objects, 2, 5000, false, &index); });
  // The multi-waiter is queued before the plain waiter starts, so on s2 it stands ahead of the
  // thread that needs the wake-up.
  ASSERT_TRUE(waitersBlocked(1));
  KtErrorCode plain = -1;
  std::thread plainWaiter([&] { plain = s2.wait(5000); });
  ASSERT_TRUE(waitersBlocked(2));
  // The multi-waiter can be satisfied by s1 while it is still registered on s2. If the second set
  // were spent on it, the plain waiter would time out.
  s1.set();
  s2.set();
  multiWaiter.join();
  plainWaiter.join();
  EXPECT_EQ(multi, 0);
  EXPECT_EQ(plain, 0);
}

TEST(WaitMultiple, WaitAllNeedsEveryObjectWithinOneDeadline) {
  KtSignal a(true, true), b(false, true);
  KtSemaphore semaphore(1);
  KtWaitable* objects[] = {&a, &b, &semaphore};
  // Takes the signal a and the semaphore's single count, while the manual-reset b stays set.
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 3, 1000, true, nullptr), 0);
  EXPECT_EQ(a.wait(0), KtErr::kTimedOut);
  // With a already consumed and nobody setting it again, the whole call must time out, although b
  // alone would be satisfied.
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 3, 30, true, nullptr), KtErr::kTimedOut);
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 3, 0, true, nullptr), KtErr::kTimedOut);
}
