// Fixed, referenced and pool-backed strings: capacity rules, format, replaceAll, growth.
#include "base/core/kt_dynamic_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(FixedString, CutsAtCapacityMinusOne) {
  // The 32 includes the terminator. The 40 digits are cut to 31, and assign returns false but
  // keeps the cut text instead of refusing it.
  KtFixedString<32> name;
  EXPECT_FALSE(name.assign("0123456789012345678901234567890123456789"));
  EXPECT_STREQ(name.c_str(), "0123456789012345678901234567890");
  EXPECT_EQ(name.length(), 31u);
  EXPECT_TRUE(name.assign("short"));
  EXPECT_TRUE(name.append("er"));
  EXPECT_STREQ(name.c_str(), "shorter");
  EXPECT_EQ(name.compare("shorter"), 0);
  EXPECT_EQ(name.compareNoCase("SHORTER"), 0);

  KtFixedString<8> nothing(nullptr);
  EXPECT_STREQ(nothing.c_str(), "");
}

TEST(FixedString, CopiesOwnTheirBuffer) {
  KtFixedString<16> a("alpha");
  KtFixedString<16> b(a);
  // Changing the source after the copy shows whether b shares its buffer: if it did, b would now
  // read "beta".
  a.assign("beta");
  EXPECT_STREQ(b.c_str(), "alpha");
  EXPECT_NE(b.c_str(), a.c_str());
  b = a;
  EXPECT_STREQ(b.c_str(), "beta");
}

TEST(FixedString, FormatReturnsUntruncatedLength) {
  KtFixedString<8> s;
  // Returns the length the full text would have had, 10, though only 7 characters fit. A caller
  // detects a cut by comparing the result with the capacity, whereas KtString::format answers a
  // cut with -1.
  EXPECT_EQ(s.format("%s", "0123456789"), 10);
  EXPECT_STREQ(s.c_str(), "0123456");
  EXPECT_EQ(s.format("%d", 42), 2);
  EXPECT_STREQ(s.c_str(), "42");

  // A reference without a buffer has nowhere to write even a terminator, so format must return 0
  // and not touch the null pointer.
  KtStringRef none(nullptr, 0);
  EXPECT_EQ(none.format("%d", 1), 0);
}

TEST(StringReplaceAll, Cases) {
  struct Case {
    const char* start;
    uint32_t capacity;
    const char* from;
    const char* to;
    KtErrorCode code;
    const char* expected;
  };
  // The result and its terminator must fit the capacity. "abc" with "b" replaced by "xx" is 4
  // characters and needs 5 bytes, so 4 is refused and 5 accepted. The eight letters and seven '$'
  // come to 15; doubling each separator would give 22.
  const Case cases[] = {
      {"a\\b\\c", 16, "\\", "/", 0, "a/b/c"},
      {"$x$y", 16, "$", "_", 0, "_x_y"},
      {"aaa", 16, "a", "aa", 0, "aaaaaa"},       // replaced text is not searched again
      {"abcabc", 16, "bc", "", 0, "aa"},          // empty replacement removes
      {"abcabc", 16, "", "x", 0, "abcabc"},       // empty pattern changes nothing
      {"abc", 16, "zz", "y", 0, "abc"},           // no occurrence
      {"aaaa", 16, "aa", "b", 0, "bb"},           // non-overlapping, left to right
      {"a.b", 16, ".", "::", 0, "a::b"},
      {"abc", 4, "b", "xx", KtErr::kOutOfRange, "abc"},  // result length 4 reaches capacity 4
      {"abc", 5, "b", "xx", 0, "axxc"},
      {"abc", 16, "b", "0123456789abcdef", KtErr::kOutOfRange, "abc"},
      {"a$b$c$d$e$f$g$h", 16, "$", "_", 0, "a_b_c_d_e_f_g_h"},            // 15 characters fill capacity 16
      {"a$b$c$d$e$f$g$h", 16, "$", "__", KtErr::kOutOfRange, "a$b$c$d$e$f$g$h"},  // a full buffer cannot grow
      {"x-y-z", 16, "-", "", 0, "xyz"},
  };
  for (const Case& c : cases) {
    // Larger than the capacities in the table, so the limit comes from the capacity given to
    // KtStringRef and not from the size of the array.
    char buffer[32];
    KtStringRef s(buffer, c.capacity);
    s.assign(c.start);
    KtErrorScope scope;
    EXPECT_EQ(s.replaceAll(c.from, c.to), c.code) << c.start << " " << c.from << " " << c.to;
    EXPECT_EQ(scope.code, c.code);
    // The refused rows expect their starting text whole: a replacement that does not fit must not
    // leave a partly rewritten buffer.
    EXPECT_STREQ(s.c_str(), c.expected);
  }
}

TEST(DynamicString, EmptyStringHoldsNoMemory) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    // The inner block destroys the string before the pool is checked for leftover blocks.
    KtDynamicString s(&pool);
    // The capacity counts the terminator, so an empty string reports 1 without having allocated
    // anything.
    EXPECT_EQ(s.getCapacity(), 1u);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.reserve(0), 0);
    EXPECT_EQ(s.getCapacity(), 1u);
    EXPECT_FALSE(s.hasHeapBuffer());
    EXPECT_EQ(pool.allocationsSeen(), 0);

    EXPECT_EQ(s.reserve(16), 0);
    EXPECT_TRUE(s.hasHeapBuffer());
    EXPECT_EQ(pool.liveBlocks(), 1u);
    // Asking for nothing gives the block back, which returns the string to its first state.
    EXPECT_EQ(s.reserve(0), 0);
    EXPECT_FALSE(s.hasHeapBuffer());
    EXPECT_EQ(s.getCapacity(), 1u);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(DynamicString, GrowsExactlyKeepsTextAndShrinksByCutting) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtDynamicString s(&pool);
    EXPECT_TRUE(s.assign("data/tracks/harbour.bundle"));
    // The path has 26 characters, and growth takes exactly what is asked for, so the capacity is
    // 27 with no spare room.
    EXPECT_EQ(s.getCapacity(), 27u);
    EXPECT_EQ(s.reserve(64), 0);
    EXPECT_EQ(s.getCapacity(), 64u);
    EXPECT_STREQ(s.c_str(), "data/tracks/harbour.bundle");
    // Five bytes hold four characters and a terminator, so the text is cut to "data" and reserve
    // still returns 0.
    EXPECT_EQ(s.reserve(5), 0);
    EXPECT_STREQ(s.c_str(), "data");
    EXPECT_EQ(s.getCapacity(), 5u);
    EXPECT_EQ(pool.liveBlocks(), 1u);
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(DynamicString, RefusedAllocationLeavesTheStringAsItWas) {
  KtMemorySystem& system = KtMemorySystem::getDefault();
  KtDynamicString* kept = nullptr;
  std::string before;
  uint32_t capacityBefore = 0;
  // Allocation 0 is the initial assign, allocation 1 the growth.
  ktRunWithEachAllocationFailing(
      system,
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtDynamicString s(&pool);
        kept = &s;
        // assign only answers true or false, so the body supplies a non-zero code itself to tell
        // the helper that this run failed.
        if (!s.assign("first text")) return 12;
        before = s.c_str();
        capacityBefore = s.getCapacity();
        // "first text" needs 11 bytes, so 200 forces a second allocation while the old block still
        // holds the text. If that allocation is refused, text and capacity must stay as they were.
        KtErrorCode code = s.reserve(200);
        if (code == 0) EXPECT_STREQ(s.c_str(), "first text");
        else {
          EXPECT_EQ(s.c_str(), std::string(before));
          EXPECT_EQ(s.getCapacity(), capacityBefore);
        }
        kept = nullptr;
        return code;
      },
      [&] { return ::testing::AssertionSuccess(); });
  // Cleared only by a run that got past the first assign, so this shows that the last run did. The
  // pointer is compared here and never followed, as the string is gone by now.
  EXPECT_EQ(kept, nullptr);
}
