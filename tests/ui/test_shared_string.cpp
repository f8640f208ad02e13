// The shared UI string: block sizes, sharing, comparisons, formatting, the length cap, refusals
// that keep the old text, and the last release across threads.
#include "ui/kt_shared_string.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {
// Counts the frees that reach the heap; safe from two threads.
class FreeCountingPool : public KtFailingPool {
public:
  FreeCountingPool() : KtFailingPool(KtMemorySystem::getDefault()) {}
  // Forwards straight to the default heap and bypasses the base pool's deallocate, so whatever the
  // base tracks does not see these frees. The count is atomic because either thread may be the one
  // that releases last.
  KtErrorCode deallocate(void* block) override {
    frees.fetch_add(1);
    return KtMemorySystem::getDefault().deallocate(block);
  }
  std::atomic<int> frees{0};
};

class SharedString : public ::testing::Test {
protected:
  SharedString() { KtSharedString::setAllocator(&heap); }
  ~SharedString() override {
    // The allocator is set for the class, not for one string, so it is taken away before heap, a
    // member, is destroyed. Strings local to a test body are gone by now, which makes a block
    // still held here a leak.
    KtSharedString::setAllocator(nullptr);
    EXPECT_TRUE(ktPoolIsEmpty(heap));
  }
  KtFailingPool heap{KtMemorySystem::getDefault()};
};
} // namespace

TEST_F(SharedString, ANullStringComparesBelowEveryTextTheEmptyOneIncluded) {
  KtSharedString none;
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(none.compare(""), -1);
  EXPECT_EQ(none.compare("a"), -1);
  // Two null strings also answer -1, and so does a text against a null one below. A null on either
  // side gives -1, so the result cannot serve there as a sort order or as a test for equality.
  EXPECT_EQ(none.compare(KtSharedString()), -1);
  KtSharedString text = KtSharedString::createFrom("a");
  EXPECT_EQ(text.compare(none), -1) << "only the other is null";
  EXPECT_TRUE(none.hasSameLength(KtSharedString::createFrom("")));
  EXPECT_STREQ(none.c_str(), "");
}

TEST_F(SharedString, BlocksAreMultiplesOf32WithA12ByteHeader) {
  // A block is the smallest multiple of 32 that holds the 12-byte header, the text and its
  // terminator; capacity is the block less the header. 19 characters need 12 + 19 + 1 = 32 bytes,
  // so the capacity is 20. One more needs 33, takes 64 and gives 52.
  const struct {
    uint32_t length;
    uint32_t capacity;
  } cases[] = {{0, 20}, {1, 20}, {19, 20}, {20, 52}, {51, 52}, {52, 84}, {255, 276}};
  for (const auto& c : cases) {
    KtSharedString s;
    ASSERT_EQ(s.assign(std::string(c.length, 'x').c_str()), 0);
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.length(), c.length);
    EXPECT_EQ(s.capacity(), c.capacity) << c.length << " characters";
  }
  KtSharedString empty = KtSharedString::createFrom("");
  EXPECT_EQ(empty.compare(""), 0);
}

TEST_F(SharedString, TheSameTextKeepsItsBlockAndCopiesShareIt) {
  KtSharedString s = KtSharedString::createFrom("lap 3");
  const void* block = s.block();
  EXPECT_EQ(s.assign("lap 3"), 0);
  EXPECT_EQ(s.block(), block);
  EXPECT_EQ(s.format("lap %d", 3), 5);
  EXPECT_EQ(s.block(), block);
  KtSharedString copy(s);
  KtSharedString shared;
  shared.share(s);
  EXPECT_EQ(copy.block(), block);
  EXPECT_EQ(shared.compare(s), 0);
  EXPECT_EQ(s.assign("lap 4"), 0);
  EXPECT_NE(s.block(), block);
  EXPECT_EQ(copy.compare("lap 3"), 0) << "a block never changes; the writer gets a new one";
  EXPECT_LT(copy.compare(s), 0);
  EXPECT_TRUE(copy.hasSameLength(s));
}

TEST_F(SharedString, SharingANullStringOrItselfChangesNothing) {
  KtSharedString s = KtSharedString::createFrom("abc");
  const void* block = s.block();
  s.share(KtSharedString());
  s.share(s);
  EXPECT_EQ(s.block(), block);
  EXPECT_EQ(s.compare("abc"), 0);
  const KtSharedString& alias = s;
  s = alias;
  EXPECT_EQ(s.compare("abc"), 0);
}

TEST_F(SharedString, FormatKeeps255CharactersAndAnswersTheFullCount) {
  KtSharedString s;
  EXPECT_EQ(s.format("%s", std::string(300, 'y').c_str()), 300);
  EXPECT_EQ(s.length(), 255u);
  EXPECT_EQ(s.compare(std::string(255, 'y').c_str()), 0);
}

TEST_F(SharedString, TextsBeyondTheLengthCapAreCutWithALogLine) {
  KtCaptureLog log;
  KtSharedString s;
  // Cutting is not an error: assign answers 0, and the cut shows in the log and in the length.
  // 65500 + 12 + 1 = 65513 bytes round up to 65536, which leaves 65524 after the header.
  ASSERT_EQ(s.assign(std::string(70000, 'z').c_str()), 0);
  EXPECT_EQ(s.length(), KtSharedString::kMaxLength);
  EXPECT_EQ(s.capacity(), 65524u) << "a 64 KiB block less its header";
  EXPECT_TRUE(log.contains("UI string: a text of 70000 characters cut to 65500"));
  ASSERT_EQ(s.assign(std::string(65500, 'z').c_str()), 0);
  EXPECT_EQ(s.length(), 65500u);
}

TEST_F(SharedString, RefusedBlocksLeaveTheOldTextForEveryOperationThatAllocates) {
  const struct {
    const char* name;
    std::function<KtErrorCode(KtSharedString&)> change;
  } cases[] = {
      {"assign", [](KtSharedString& s) { return s.assign("new"); }},
      {"operator=", [](KtSharedString& s) { s = "new"; return s.compare("new") == 0 ? 0 : KtErr::kNoMemory; }},
      {"format",
       [](KtSharedString& s) {
         KtErrorScope scope;
         return s.format("n%s", "ew") == 3 ? 0 : scope.code;
       }},
      {"empty text", [](KtSharedString& s) { return s.assign(""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t allocations = ktRunWithEachAllocationFailing(
        heap,
        [&](KtIAllocPool& failing) -> KtErrorCode {
          KtSharedString::setAllocator(&failing);
          KtSharedString s;
          if (KtErrorCode code = s.assign("old")) return code;
          const void* before = s.block();
          KtSharedString copy(s);
          const KtErrorCode code = c.change(s);
          if (code != 0) {
            EXPECT_EQ(s.block(), before);
            EXPECT_EQ(s.compare("old"), 0);
          }
          return code;
        },
        [] { return ::testing::AssertionSuccess(); });
    // One block for "old" and one for the changed text. The copy shares its block and adds no
    // allocation.
    EXPECT_EQ(allocations, 2);
    KtSharedString::setAllocator(&heap);
  }
  KtSharedString::setAllocator(nullptr);
  KtCaptureLog log;
  // "no heap" needs 12 + 7 + 1 = 20 bytes, so the refused block is one of 32. Without an allocator
  // the result is a null string, not an empty one.
  EXPECT_TRUE(KtSharedString::createFrom("no heap").isNull());
  EXPECT_TRUE(log.contains("UI string: no block of 32 bytes"));
}

TEST(SharedStringThreads, TwoSharersClearedOnTwoThreadsFreeTheBlockOnce) {
  FreeCountingPool heap;
  KtSharedString::setAllocator(&heap);
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    KtSharedString a = KtSharedString::createFrom("shared");
    KtSharedString b(a);
    std::atomic<int> ready{0};
    auto clearWhenBothReady = [&ready](KtSharedString* s) {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();  // both clear at once
      s->clear();
    };
    std::thread first(clearWhenBothReady, &a);
    std::thread second(clearWhenBothReady, &b);
    first.join();
    second.join();
    // Both strings are already cleared, so their destructors add no free. After round 0 the count
    // must be 1: 0 would mean the block leaked, 2 that both threads took themselves for the last
    // holder.
    ASSERT_EQ(heap.frees.load(), round + 1) << "round " << round;
  }
  KtSharedString::setAllocator(nullptr);
}
