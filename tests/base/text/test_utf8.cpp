// UTF-8 <-> UTF-16 conversion, strict and lenient, over tables of vectors.
#include "base/text/kt_utf8.h"

#include "base/text/kt_utf8_char.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Units = std::vector<uint16_t>;

// Units of an ASCII text followed by some others: long runs of ASCII take the word-wide paths.
Units ascii(const char* text, std::initializer_list<uint16_t> tail = {}) {
  // Widens each char to one unit. The text must be ASCII, because a negative char would be
  // sign-extended into a different unit.
  Units units(text, text + strlen(text));
  units.insert(units.end(), tail);
  return units;
}

// One row of the strict table. bytes is handed over as a C string. For rows with code 22 the units
// are not looked at, since the output must then be untouched.
struct ToUtf16Case {
  const char* name;
  std::string bytes;
  // Counted in UTF-16 units without the terminator, for which the test adds one more.
  size_t capacity;
  KtErrorCode code;
  Units units;  // expected text (without terminator) after the call
};

} // namespace

TEST(Utf8, StrictToUtf16) {
  // The rows go in pairs around each limit. F4 8F BF BE is accepted as DBFF DFFE, while the next
  // code point, U+10FFFF, is refused. When space runs out, whole characters are kept: "a" and an
  // emoji need 3 units, so a capacity of 2 leaves just "a".
  const ToUtf16Case cases[] = {
      {"empty", "", 4, 0, {}},
      {"ascii", "Kova", 8, 0, {'K', 'o', 'v', 'a'}},
      {"two bytes", "\xC3\xA9", 4, 0, {0xE9}},
      {"three bytes", "\xE2\x82\xAC", 4, 0, {0x20AC}},
      {"emoji pair", "\xF0\x9F\x98\x80", 4, 0, {0xD83D, 0xDE00}},
      {"largest valid", "\xF4\x8F\xBF\xBE", 4, 0, {0xDBFF, 0xDFFE}},
      {"U+10FFFF not valid", "\xF4\x8F\xBF\xBF", 4, 22, {}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 4, 22, {}},
      {"encoded surrogate", "\xED\xA0\x80", 4, 22, {}},
      {"encoded low surrogate", "a\xED\xBF\xBF", 4, 22, {}},
      {"U+FFFE", "\xEF\xBF\xBE", 4, 22, {}},
      {"U+FFFF", "\xEF\xBF\xBF", 4, 22, {}},
      {"largest BMP", "\xEF\xBF\xBD", 4, 0, {0xFFFD}},
      {"overlong two", "\xC0\x80", 4, 22, {}},
      {"overlong C1", "\xC1\xBF", 4, 22, {}},
      {"overlong three", "\xE0\x9F\xBF", 4, 22, {}},
      {"overlong four", "\xF0\x8F\xBF\xBF", 4, 22, {}},
      {"lone continuation", "a\x80", 4, 22, {}},
      {"truncated two", "a\xC3", 4, 22, {}},
      {"truncated four", "\xF0\x9F\x98", 4, 22, {}},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", 8, 22, {}},
      {"exactly full", "ab\xC3\xA9", 3, 0, {'a', 'b', 0xE9}},
      {"one short", "ab\xC3\xA9", 2, 34, {'a', 'b'}},
      {"pair one short", "a\xF0\x9F\x98\x80", 2, 34, {'a'}},
      {"pair exactly full", "a\xF0\x9F\x98\x80", 3, 0, {'a', 0xD83D, 0xDE00}},
      {"long run", "Harbour track lap 3 of 5", 24, 0, ascii("Harbour track lap 3 of 5")},
      {"run then accent", "abcdefgh\xC3\xA9ijklmnop", 32, 0, ascii("abcdefgh", {0xE9, 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'})},
      {"accent inside a word", "abc\xE2\x82\xAC" "defghijk", 32, 0, ascii("abc", {0x20AC, 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'})},
      {"run cut inside a word", "abcdefghijkl", 9, 34, ascii("abcdefghi")},
      {"pair after a run one short", "abcdefgh\xF0\x9F\x98\x80", 9, 34, ascii("abcdefgh")},
      {"stray byte after a long run", "abcdefghijklmnop\x80", 32, 22, {}},
      {"cut short after a long run", "abcdefghijklmnop\xE2\x82", 32, 22, {}},
      {"U+FFFF inside a word", "abc\xEF\xBF\xBF" "defghijk", 32, 22, {}},
  };
  for (const ToUtf16Case& c : cases) {
    // The extra unit is room for the terminator, and the fill value 0x5555 makes a unit that was
    // not written recognisable.
    Units out(c.capacity + 1, 0x5555);
    KtErrorScope scope;
    EXPECT_EQ(KtUtf8::toUtf16(out.data(), c.capacity, c.bytes.c_str()), c.code) << c.name;
    EXPECT_EQ(scope.code, c.code) << c.name;
    // Not even a terminator is written, and this also holds when sixteen good characters come
    // before the bad byte. So the whole input has to be judged before the first unit is stored.
    if (c.code == 22) {
      EXPECT_EQ(out[0], 0x5555) << c.name << ": malformed input writes nothing";
      continue;
    }
    // Compares just the expected length, since the units beyond the terminator still hold the fill
    // value.
    Units text(out.begin(), out.begin() + static_cast<long>(c.units.size()));
    EXPECT_EQ(text, c.units) << c.name;
    EXPECT_EQ(out[c.units.size()], 0) << c.name << ": terminated";
  }
  uint16_t out[4];
  EXPECT_EQ(KtUtf8::toUtf16(out, 3, nullptr), KtErr::kInvalid);
}

TEST(Utf8, StrictFromUtf16) {
  // The reverse direction, where capacity counts bytes without the terminator. A pair needs 4
  // bytes, so with a capacity of 3 none of it is written and the result is an empty text with code
  // 34.
  struct Case {
    const char* name;
    Units units;
    size_t capacity;
    KtErrorCode code;
    std::string bytes;
  } cases[] = {
      {"empty", {}, 4, 0, ""},
      {"ascii and accent", {'A', 0xE9}, 4, 0, "A\xC3\xA9"},
      {"pair", {0xD83D, 0xDE00}, 4, 0, "\xF0\x9F\x98\x80"},
      {"BMP top", {0x20AC, 0xFFFD}, 6, 0, "\xE2\x82\xAC\xEF\xBF\xBD"},
      {"lone low", {0xDC00}, 4, 22, ""},
      {"lone high at end", {'a', 0xD800}, 4, 22, ""},
      {"reversed pair", {0xDE00, 0xD83D}, 4, 22, ""},
      {"high then text", {0xD83D, 'x'}, 4, 22, ""},
      {"U+10FFFF", {0xDBFF, 0xDFFF}, 4, 22, ""},
      {"U+FFFE", {0xFFFE}, 4, 22, ""},
      {"U+FFFF", {0xFFFF}, 4, 22, ""},
      {"largest valid", {0xDBFF, 0xDFFE}, 4, 0, "\xF4\x8F\xBF\xBE"},
      {"exactly full", {'a', 0xE9}, 3, 0, "a\xC3\xA9"},
      {"one short", {'a', 0xE9}, 2, 34, "a"},
      {"pair one short", {0xD83D, 0xDE00}, 3, 34, ""},
      {"long run", ascii("Harbour track lap"), 17, 0, "Harbour track lap"},
      {"run cut inside a word", ascii("abcdefghij"), 6, KtErr::kOutOfRange, "abcdef"},
      {"run then pair", ascii("abcdefg", {0xD83D, 0xDE00, 'h'}), 16, 0, "abcdefg\xF0\x9F\x98\x80h"},
      {"lone low after a run", ascii("abcdefgh", {0xDC00}), 16, 22, ""},
  };
  for (const Case& c : cases) {
    Units text = c.units;
    // The converter gets no length and stops at a zero unit, which the rows leave out. For the row
    // with a lone high surrogate at the end, this zero is what follows it.
    text.push_back(0);
    std::string out(c.capacity + 1, '\x55');
    KtErrorScope scope;
    EXPECT_EQ(KtUtf8::fromUtf16(out.data(), c.capacity, text.data()), c.code) << c.name;
    EXPECT_EQ(scope.code, c.code) << c.name;
    if (c.code == 22) {
      EXPECT_EQ(out[0], '\x55') << c.name;
      continue;
    }
    // Reading up to the terminator checks both the text and the place where it ends.
    EXPECT_STREQ(out.c_str(), c.bytes.c_str()) << c.name;
  }
}

TEST(Utf8, LenientReplacesWhatIsMalformed) {
  // The lenient conversion keeps going after a fault, so code 86 comes together with usable units.
  // Code 34 still means that the output was cut at the capacity.
  struct Case {
    const char* name;
    std::string bytes;
    const char* replacement;
    size_t capacity;
    KtErrorCode code;
    // A malformed sequence costs one replacement and not one for each byte: C0 80 between "a" and
    // "b" gives a single "?". A sequence cut off by the end of the text gives none, so "A" and C2
    // leave just "A". The lone byte A0 is no fault at all and becomes the unit 0xA0.
    Units units;
  } cases[] = {
      {"stray continuation", "A\x80" "B", "?", 8, 86, {'A', '?', 'B'}},
      {"cut short", "A\xC2", "?", 8, 86, {'A'}},
      {"no-break space", "\xA0", "?", 8, 0, {0xA0}},
      {"valid pair", "\xF0\x9F\x98\x80", "?", 8, 0, {0xD83D, 0xDE00}},
      {"encoded surrogate", "x\xED\xA0\x80y", "_", 8, 86, {'x', '_', 'y'}},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "?", 8, 86, {'?'}},
      {"overlong zero hides no text", "a\xC0\x80" "b", "?", 8, 86, {'a', '?', 'b'}},
      {"multi-byte replacement", "\xFF\x80\x80\x80", "\xC3\xA9", 8, 86, {0xE9}},
      {"invalid replacement drops", "a\x80" "b", "\x80", 8, 86, {'a', 'b'}},
      {"null replacement drops", "a\x80" "b", nullptr, 8, 86, {'a', 'b'}},
      {"empty", "", "?", 0, 0, {}},
      {"exactly full", "ab", "?", 2, 0, {'a', 'b'}},
      {"one short", "abc", "?", 2, 34, {'a', 'b'}},
      {"stray byte inside a long run", "abcdefghij\x80klmnopqr", "?", 32, KtErr::kMalformed, ascii("abcdefghij?klmnopqr")},
      {"run cut inside a word", "abcdefghijkl", "?", 9, KtErr::kOutOfRange, ascii("abcdefghi")},
  };
  for (const Case& c : cases) {
    // Both rounds expect the same units; quiet changes what is reported, not what is written.
    for (bool quiet : {false, true}) {
      Units out(c.capacity + 1, 0x5555);
      KtCaptureLog log;
      KtErrorScope scope;
      // The outcome is read from the error scope below and not from the call itself.
      KtUtf8::toUtf16Lenient(out.data(), c.capacity, c.bytes.c_str(), c.replacement, quiet);
      // quiet hides the code for malformed input and its log line, but running out of space is
      // still reported: a row with 34 expects 34 in both rounds.
      KtErrorCode expected = quiet && c.code == 86 ? 0 : c.code;
      EXPECT_EQ(scope.code, expected) << c.name << " quiet " << quiet;
      EXPECT_EQ(log.lines().empty(), expected != 86) << c.name;
      Units text(out.begin(), out.begin() + static_cast<long>(c.units.size()));
      EXPECT_EQ(text, c.units) << c.name;
      // For the row with capacity 0 this is the one unit in the buffer, so the terminator is
      // written even when there is no room for text.
      EXPECT_EQ(out[c.units.size()], 0) << c.name;
    }
  }
}

TEST(Utf8, LeadCheckLeavesTheCursorOnTheLastByte) {
  const uint8_t good[] = {0xE2, 0x82, 0xAC, 0};
  const uint8_t* cursor = good;
  EXPECT_EQ(KtUtf8::isValidLead(cursor), 1);
  // From E2 the cursor moves two bytes to AC, the last byte of the character and not the one after
  // it. A caller's loop has to add the final step itself.
  EXPECT_EQ(cursor, good + 2);
  // The answer 0 does not always mean a fault, since the plain letter "a" gets it too. The others
  // are a lone continuation byte, an overlong lead and a sequence cut off by the terminator.
  const uint8_t* bad[] = {reinterpret_cast<const uint8_t*>("a"), reinterpret_cast<const uint8_t*>("\x80"),
                          reinterpret_cast<const uint8_t*>("\xC1\x80"), reinterpret_cast<const uint8_t*>("\xE2\x82")};
  for (const uint8_t* b : bad) {
    cursor = b;
    EXPECT_EQ(KtUtf8::isValidLead(cursor), 0);
    // On refusal the cursor has not moved, so the caller can still handle the byte it points to.
    EXPECT_EQ(cursor, b);
  }
}

TEST(Utf8Char, EncodesValidCodePointsAndComparesByValidity) {
  KtUtf8Char e;
  KtUtf8::encodeCodePoint(e, 0xE9);
  EXPECT_TRUE(e.valid);
  EXPECT_EQ(e.codePoint, 0xE9u);
  // 0xE9 is 11 101001 in binary. The upper bits go into C3 and the lower six into A9, and the zero
  // that follows ends the bytes as a C string.
  EXPECT_EQ(e.bytes[0], 0xC3);
  EXPECT_EQ(e.bytes[1], 0xA9);
  EXPECT_EQ(e.bytes[2], 0);
  KtUtf8::encodeCodePoint(e, 0xD800);
  EXPECT_EQ(e.codePoint, 0xE9u);  // unchanged

  const uint16_t pair[] = {0xD83D, 0xDE00, 0};
  const uint16_t reversed[] = {0xDE00, 0xD83D, 0};
  const uint16_t loneHigh[] = {0xD83D, 'a', 0};
  KtUtf8Char fromPair(pair), fromReversed(reversed), fromLone(loneHigh), fresh;
  EXPECT_TRUE(fromPair.valid);
  EXPECT_EQ(fromPair.codePoint, 0x1F600u);
  // U+1F600 fills four bytes, F0 9F 98 80, so the last one stands at index 3.
  EXPECT_EQ(fromPair.bytes[3], 0x80);
  EXPECT_FALSE(fromReversed.valid);
  EXPECT_FALSE(fromLone.valid);
  // A character that could not be read carries a code point with all bits set, which lies outside
  // the Unicode range.
  EXPECT_EQ(fromLone.codePoint, 0xFFFFFFFFu);
  // Two invalid characters are equal although they come from different units, because the failed
  // reads keep nothing to tell them apart by.
  EXPECT_EQ(KtUtf8Char::equals(fromReversed, fromLone), 1);
  EXPECT_EQ(KtUtf8Char::equals(fromPair, fresh), 0);
  EXPECT_EQ(KtUtf8Char::equals(fromPair, KtUtf8Char(pair)), 1);
}
