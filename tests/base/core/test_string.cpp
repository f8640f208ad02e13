// Bounded string helpers and the configuration-text parsers.
#include "base/core/kt_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes into the middle of a guarded buffer so any overrun shows in the guard bytes.
struct Guarded {
  // Eight guard bytes lie before at(), which leaves 56 from there to the end. A capacity under
  // test must stay well below 56, or no guard is left behind it.
  char bytes[64];
  Guarded() { memset(bytes, '#', sizeof(bytes)); }
  char* at() { return bytes + 8; }
  // Checks the bytes outside the window [8, 8 + capacity). With capacity 4, bytes 0 to 7 and 12 to
  // 63 must still be '#'.
  bool intactAfter(size_t capacity) const {
    for (size_t i = 0; i < 8; ++i)
      if (bytes[i] != '#') return false;
    for (size_t i = 8 + capacity; i < sizeof(bytes); ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
};

} // namespace

TEST(StringCopy, NeverOverrunsAndReportsCuts) {
  struct Case {
    const char* source;
    size_t capacity;
    int result;
    const char* expected;  // null: nothing written
  };
  // The result is 1 only if the whole source and its terminator fit. "abcd" needs 5 bytes, so
  // capacity 4 gives "abc" and 0, while capacity 5 gives 1. A null source counts as an empty text,
  // not as a failure.
  const Case cases[] = {
      {"abcd", 0, 0, nullptr}, {"abcd", 1, 0, ""},   {"abcd", 4, 0, "abc"}, {"abc", 4, 1, "abc"},
      {"abcd", 5, 1, "abcd"},  {"", 1, 1, ""},       {nullptr, 3, 1, ""},   {"abcdefgh", 2, 0, "a"},
  };
  for (const Case& c : cases) {
    Guarded g;
    EXPECT_EQ(KtString::copyBounded(g.at(), c.source, c.capacity), c.result) << c.capacity;
    if (c.expected) {
      EXPECT_STREQ(g.at(), c.expected);
    } else {
      // With capacity 0 there is no room even for a terminator, so the first byte must keep its
      // guard value.
      EXPECT_EQ(g.at()[0], '#');
    }
    EXPECT_TRUE(g.intactAfter(c.capacity));
  }
}

TEST(StringAppend, NeverOverrunsAndReportsCuts) {
  struct Case {
    const char* start;
    const char* text;
    size_t capacity;
    int result;
    const char* expected;
  };
  // The capacity is that of the whole destination, not the room left in it. "ab" with its
  // terminator already fills 3 bytes, so adding "c" there changes nothing and gives 0, while
  // adding nothing still gives 1.
  const Case cases[] = {
      {"ab", "c", 3, 0, "ab"},   {"ab", "", 3, 1, "ab"},     {"ab", "c", 4, 1, "abc"},
      {"ab", "cde", 4, 0, "abc"}, {"ab", nullptr, 3, 1, "ab"}, {"", "xyz", 1, 0, ""},
  };
  for (const Case& c : cases) {
    Guarded g;
    memcpy(g.at(), c.start, strlen(c.start) + 1);
    EXPECT_EQ(KtString::appendBounded(g.at(), c.text, c.capacity), c.result) << c.start << "+" << (c.text ? c.text : "null");
    EXPECT_STREQ(g.at(), c.expected);
    // The test itself puts up to three bytes in the buffer, "ab" and a terminator, so the guard
    // check never starts before offset 3.
    EXPECT_TRUE(g.intactAfter(c.capacity < 3 ? 3 : c.capacity));
  }
  // A destination without a terminator inside its capacity is left alone.
  char full[3] = {'x', 'y', 'z'};
  // The array holds no terminator, so the end of the old text cannot be found within the capacity.
  // The call must give up rather than search past the third byte.
  EXPECT_EQ(KtString::appendBounded(full, "a", 3), 0);
  EXPECT_EQ(full[2], 'z');
}

TEST(StringFormat, CutsAndSizes) {
  char buf[4];
  // A cut is answered with -1 and not with the length that was needed, yet the buffer still holds
  // the terminated part that fitted.
  EXPECT_EQ(KtString::format(buf, sizeof(buf), "%s", "abcde"), -1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(KtString::format(buf, sizeof(buf), "%d", 42), 2);

  struct Case {
    uint32_t bytes;
    const char* text;
  };
  // Values below 1024 print as whole bytes, larger ones with one decimal: 1536 / 1024 is 1.5. The
  // last row is one byte short of 4 * 1024^3 and rounds up to 4.0.
  const Case sizes[] = {{0, "0bytes"},        {1023, "1023bytes"},   {1024, "1.0kb"},
                        {1536, "1.5kb"},      {1048576, "1.0mb"},    {1073741824, "1.0gb"},
                        {4294967295u, "4.0gb"}};
  for (const Case& c : sizes) {
    char out[32];
    KtString::formatSize(out, sizeof(out), c.bytes);
    EXPECT_STREQ(out, c.text) << c.bytes;
  }
}

TEST(StringParse, SizesFollowTheConfigurationRules) {
  struct Case {
    const char* text;
    KtErrorCode code;
    uint32_t value;
  };
  // Suffixes are upper-case powers of 1024, and a fraction needs one: "1.5K" is 1536 but "1.5" is
  // refused. Prefixes choose the base, so "017" is 15 and "08" is not a number. "4G" is
  // 4294967296, one more than uint32_t can hold. The rows also tell the error codes apart: "12ab",
  // which ends in a letter that is no suffix, gives kBadNumber, while "12a5" gives kInvalid.
  const Case cases[] = {
      {"64K", 0, 65536},  {"1.5K", 0, 1536},  {"2M", 0, 2097152}, {"1G", 0, 1073741824},
      {"0x100", 0, 256},  {"017", 0, 15},     {"7", 0, 7},        {"0", 0, 0},
      {"2k", KtErr::kBadNumber, 0},      {"12ab", KtErr::kBadNumber, 0},    {"abc", KtErr::kBadNumber, 0},     {"x", KtErr::kInvalid, 0},
      {"", KtErr::kInvalid, 0},        {"0x", KtErr::kBadNumber, 0},      {"0xZZ", KtErr::kBadNumber, 0},    {"0x1g", KtErr::kBadNumber, 0},
      {"abcK", KtErr::kInvalid, 0},    {"2KG", KtErr::kInvalid, 0},     {"1.5.5K", KtErr::kInvalid, 0},  {"12a5", KtErr::kInvalid, 0},    {"1.5", KtErr::kInvalid, 0},     {"08", KtErr::kInvalid, 0},  {"4G", KtErr::kOutOfRange, 0},      {"99999999999", KtErr::kOutOfRange, 0}, {"-5", KtErr::kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    KtErrorScope scope;
    // A marker that no row expects as a value, so a failed parse that still wrote to out would
    // show.
    uint32_t out = 12345;
    EXPECT_EQ(KtString::parseSize(c.text, out), c.code) << c.text;
    EXPECT_EQ(scope.code, c.code) << c.text;
    EXPECT_EQ(out, c.code == 0 ? c.value : 12345u) << c.text;
  }
  uint32_t out = 0;
  EXPECT_EQ(KtString::parseSize(nullptr, out), KtErr::kInvalid);
}

TEST(StringParse, BooleansAreExactLowerCaseWords) {
  struct Case {
    const char* text;
    KtErrorCode code;
    bool out;
    // Kept apart from the returned code because the two can differ: "TRUE" and "yes" return
    // kInvalid without reporting it, while "tru" and "falsey" also report it to the scope.
    KtErrorCode reported;  // what an open scope receives
  };
  const KtErrorCode kInvalid = KtErr::kInvalid;
  const Case cases[] = {
      {"1", 0, true, 0},             {"0", 0, false, 0},          {"true", 0, true, 0},
      {"false", 0, false, 0},        {"TRUE", kInvalid, false, 0}, {"yes", kInvalid, false, 0},
      {"", kInvalid, false, 0},      {"tru", kInvalid, false, kInvalid},
      {"falsey", kInvalid, false, kInvalid},
  };
  for (const Case& c : cases) {
    KtErrorScope scope;
    // Starts as the opposite of the expected value, so a call that leaves out untouched fails.
    // This proves that the refused words in the table set out to false.
    bool out = !c.out;
    EXPECT_EQ(KtString::parseBool(c.text, out), c.code) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
    EXPECT_EQ(scope.code, c.reported) << c.text;
  }
  // These need their own loop because the table expects out to be written. Starting from true,
  // "0x" shows that the leading 0 alone was not taken as false.
  for (const char* text : {"10", "0x", "11"}) {
    KtErrorScope scope;
    bool out = true;
    EXPECT_EQ(KtString::parseBool(text, out), KtErr::kInvalid) << text;
    EXPECT_TRUE(out) << text << ": a longer text after 0/1 leaves out alone";
    EXPECT_EQ(scope.code, KtErr::kOk) << text << ": answered, not reported";
  }
  bool out = true;
  KtErrorScope scope;
  // A null text has its own code here, unlike parseSize, which answers null with kInvalid.
  EXPECT_EQ(KtString::parseBool(nullptr, out), KtErr::kNotAllowed);
  EXPECT_EQ(scope.code, KtErr::kNotAllowed);
}

TEST(StringParse, IntegersSaturateAtThe32BitRange) {
  // Base 0 lets the prefix decide, so "010" is 8. Numbers out of range stop at the nearest limit,
  // but their digits are still consumed: "99999999999" uses all 11 characters. "4294967296" is
  // 2^32, which would become 0 if it were merely cut to 32 bits.
  const struct {
    const char* text;
    int32_t value;
    size_t used;
  } cases[] = {
      {"42", 42, 2},
      {"010", 8, 3},
      {"0x7fffffff", INT32_MAX, 10},
      {"2147483647", INT32_MAX, 10},
      {"-2147483648", INT32_MIN, 11},
      {"99999999999", INT32_MAX, 11},
      {"-99999999999", INT32_MIN, 12},
      {"4294967296", INT32_MAX, 10},
      {"999999999999999999999999", INT32_MAX, 24},
      {"12ab", 12, 2},
      {"abc", 0, 0},
  };
  for (const auto& c : cases) {
    char* end = nullptr;
    EXPECT_EQ(KtString::toInt(c.text, &end, 0), c.value) << c.text;
    // The end pointer tells "abc", where nothing was read, from a real 0, since both return 0.
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
  }
}

TEST(StringMatch, Wildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    int match;
  };
  // In these patterns '*' takes any run, '?' takes one character or none, and '!' takes exactly
  // one. So "a?c" matches "ac" but "a!c" does not, and "!*!" needs at least two characters. A
  // backslash makes the next character literal; one at the very end matches nothing here. Case
  // counts.
  const Case cases[] = {
      {"a*", "a", 1},       {"a*", "abc", 1},     {"a?c", "ac", 1},   {"a?c", "abc", 1},  {"a!c", "abc", 1},
      {"a!c", "ac", 0},     {"", "", 1},          {"", "a", 0},       {"a\\*b", "a*b", 1}, {"a\\*b", "axb", 0},
      {"*.xml", "c.xml", 1}, {"*.xml", "c.xm", 0}, {"ABC", "abc", 0},  {"*", "", 1},       {"a?", "a", 1},
      {"a\\", "a", 0},     {"a?b?c", "abc", 1},  {"!*!", "ab", 1},   {"!*!", "a", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KtString::matchWildcard(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(StringMatch, ManyStarsStayFast) {
  // Backtracking over these would take longer than the test's time-out.
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a?";
  pattern += "b";
  const std::string text(1000, 'a');
  // The text has no final 'b', so the matcher must rule out every placement of the 40 stars before
  // it can answer 0. With the 'b' added, the same pattern matches, which shows the first answer
  // was not just giving up.
  EXPECT_EQ(KtString::matchWildcard(pattern.c_str(), text.c_str()), 0);
  EXPECT_EQ(KtString::matchWildcard(pattern.c_str(), (text + "b").c_str()), 1);
}

TEST(StringMisc, CaseFoldingAndSearch) {
  // The two bytes above 0x7F are a UTF-8 letter and must pass through unchanged, since only ASCII
  // letters are folded. A hex escape runs on over all hex digits that follow, so the letter after
  // \xA9 must not be one of A to F; 'W' ends it.
  char text[] = "Hello\xC3\xA9World";
  KtString::toUpper(text);
  EXPECT_STREQ(text, "HELLO\xC3\xA9WORLD");
  KtString::toLower(text);
  EXPECT_STREQ(text, "hello\xC3\xA9world");
  EXPECT_EQ(KtString::startsWith("abc", ""), 1);
  // A null prefix counts as an empty one, which each text starts with.
  EXPECT_EQ(KtString::startsWith("abc", nullptr), 1);
  EXPECT_EQ(KtString::startsWith("abc", "abd"), 0);
  EXPECT_EQ(KtString::length(nullptr), 0u);
  EXPECT_EQ(KtString::lengthBounded("abcdef", 3), 3u);
  EXPECT_STREQ(KtString::findConst("a.b.c", ".c"), ".c");
  EXPECT_EQ(KtString::findCharConst("abc", 'z'), nullptr);
  char block[40];
  const char source[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // sizeof counts the terminator, so 37 bytes are copied and block can be compared as a string.
  EXPECT_EQ(KtMemory::copy(block, source, sizeof(source)), block);
  EXPECT_STREQ(block, source);
}
