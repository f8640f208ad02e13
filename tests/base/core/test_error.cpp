// Error scopes and thread-local slots.
#include "base/core/kt_error.h"
#include "base/core/kt_thread_local.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(ErrorScope, CodeReachesEveryOpenScopeAndOuterKeepsIt) {
  KtErrorScope outer;
  {
    KtErrorScope inner;
    // setLast returns the code it was given, so a caller can report and return in one statement.
    EXPECT_EQ(KtError::setLast(KtErr::kNotFound), KtErr::kNotFound);
    EXPECT_EQ(inner.code, KtErr::kNotFound);
    EXPECT_EQ(outer.code, KtErr::kNotFound);
  }
  // Closing the inner scope does not take the code away from the outer one.
  EXPECT_EQ(outer.code, KtErr::kNotFound);
  KtError::setLast(0);  // 0 is written like any other value
  EXPECT_EQ(outer.code, 0);
}

TEST(ErrorScope, ClosingOutOfOrderKeepsTheChain) {
  // Created with new so that it can end before inner, which locals in one block can't do.
  auto* outer = new KtErrorScope;
  KtErrorScope inner;
  delete outer;  // unlinked from the middle of the chain
  // Walks the chain after the removal; a link still leading to the deleted scope would be followed
  // here.
  KtError::setLast(KtErr::kInvalid);
  EXPECT_EQ(inner.code, KtErr::kInvalid);
  {
    KtErrorScope third(0);
    KtError::setLast(KtErr::kNoMemory);
    EXPECT_EQ(third.code, KtErr::kNoMemory);
  }
  EXPECT_EQ(inner.code, KtErr::kNoMemory);
}

TEST(ErrorScope, CodesStayOnTheirThread) {
  KtErrorScope mine;
  // Starts at a value no check expects, so a thread that wrote nothing would show up.
  KtErrorCode seenThere = -1;
  std::thread other([&] {
    KtErrorScope theirs;
    KtError::setLast(KtErr::kTimedOut);
    seenThere = theirs.code;
  });
  other.join();
  EXPECT_EQ(seenThere, KtErr::kTimedOut);
  EXPECT_EQ(mine.code, 0);
}

TEST(ErrorScope, OsResultsTranslateToEngineNumbers) {
  struct Case {
    int os;
    KtErrorCode expected;
  };
  const Case cases[] = {{0, 0},           {ESRCH, KtErr::kNoSuchEntry},  {ENOMEM, KtErr::kNoMemory},         {EFAULT, KtErr::kMissingObject},
                        {EINVAL, KtErr::kInvalid},     {EAGAIN, KtErr::kOsResourcesExhausted}, {EBUSY, KtErr::kFailed},
                        {EDEADLK, KtErr::kFailed}};
  for (const Case& c : cases) {
    KtErrorScope scope;
    // Plants 99 to tell an untouched scope from one that was written. For 0, setLastFromOs returns
    // 0 and the scope keeps 99, while setLast(0) would overwrite it.
    KtError::setLast(99);
    EXPECT_EQ(KtError::setLastFromOs(c.os), c.expected) << c.os;
    EXPECT_EQ(scope.code, c.os == 0 ? 99 : c.expected) << "0 must leave the scope alone";
  }
}

TEST(ThreadLocal, ThirtyOneSlotsThenRefusedThenFreshBlock) {
  std::thread worker([] {
    // A new thread starts with no block; its counter counts what it takes.
    for (int i = 0; i < 31; ++i) ASSERT_EQ(KtThreadLocal::allocSlot(), i);
    EXPECT_EQ(KtThreadLocal::allocSlot(), -1);
    EXPECT_EQ(KtThreadLocal::slotCount(), 31);
    ASSERT_EQ(KtThreadLocal::setSlot(5, reinterpret_cast<void*>(0x1234)), 1);
    EXPECT_EQ(KtThreadLocal::getSlot(5), reinterpret_cast<void*>(0x1234));
    // Releasing all 31 brings the count to 0 and discards the block with its values, so slot 5
    // reads null afterwards.
    for (int i = 0; i < 31; ++i) KtThreadLocal::releaseSlot();
    EXPECT_EQ(KtThreadLocal::slotCount(), 0);
    EXPECT_EQ(KtThreadLocal::getSlot(5), nullptr) << "a fresh block is zero-filled";
  });
  worker.join();
}

TEST(ThreadLocal, SlotValuesArePerThread) {
  const int slot = 30;
  // Saved and put back at the end, because this thread's slots outlast the test.
  void* before = KtThreadLocal::getSlot(slot);
  KtThreadLocal::setSlot(slot, reinterpret_cast<void*>(0x10));
  // Not null at first, so a null afterwards must come from the other thread.
  void* seen = reinterpret_cast<void*>(1);
  std::thread other([&] { seen = KtThreadLocal::getSlot(slot); });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(KtThreadLocal::getSlot(slot), reinterpret_cast<void*>(0x10));
  KtThreadLocal::setSlot(slot, before);
  // Indexes out of range are refused quietly: a read gives null, a write returns 0.
  EXPECT_EQ(KtThreadLocal::getSlot(-1), nullptr);
  EXPECT_EQ(KtThreadLocal::setSlot(32, nullptr), 0);
}
