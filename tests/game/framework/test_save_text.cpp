// The save text: what the writer prints, what the parser takes and refuses, and how the reader
// answers over a parsed tree (defaults, ranges, kinds, the sticky error, missing blocks).
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {
// The writer prints straight into this buffer, so the buffer is declared first: members are
// initialised in the order of declaration. A copy of this struct would hold a writer still
// pointing at the source's buffer, so use it in place.
struct Printed {
  std::string buffer = std::string(4096, '\0');
  SaveTreeWriter w{buffer.data(), static_cast<uint32_t>(buffer.size())};
  // The buffer starts as 4096 zero bytes, so the text is cut at the writer's length instead of at
  // a terminator.
  std::string text() const { return buffer.substr(0, w.length()); }
};

// The parser must stay declared above the code, because initialising the code already runs the
// parse. Readers point into the parser, so this object has to outlive them. The text may be a
// temporary that is gone before the first read.
struct Parsed {
  SaveTreeParser parser{&KtMemorySystem::getDefault()};
  KtErrorCode code;
  explicit Parsed(const std::string& text) : code(parser.parse(text.data(), static_cast<uint32_t>(text.size()))) {}
  SaveTreeReader reader() const { return SaveTreeReader(&parser); }
};

// The line must bring its own newline, since the copies are joined with nothing between them.
std::string repeated(const char* line, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += line;
  return text;
}

// Opens all levels before closing any, so the depth equals the argument: 2 gives "b {", "b {",
// "}", "}".
std::string nested(uint32_t depth) {
  std::string text;
  for (uint32_t i = 0; i < depth; ++i) text += "b {\n";
  for (uint32_t i = 0; i < depth; ++i) text += "}\n";
  return text;
}
} // namespace

TEST(SaveText, TheWriterPrintsBlocksIndentedAndEveryKindByItsKeyword) {
  Printed p;
  p.w.beginBlock("Stats");
  p.w.writeUInt("Play Time", 90);
  p.w.writeInt("Delta", -4);
  p.w.writeBool("On", true);
  p.w.beginBlock("Inner");
  p.w.writeUInt64("Big", 18446744073709551615ull);
  // 0.1f is expected as 0.100000001: nine significant digits are enough to tell any two floats
  // apart.
  p.w.writeFloat("Tilt", 0.1f, 0.0f, 1.0f);
  p.w.writeTime("When", -1);
  // The literal is the five characters a\b c. On paper the backslash is doubled and the space gets
  // a backslash in front, as in the name "Play Time".
  p.w.writeString("Path", "a\\b c");
  p.w.writeEmpty("Nothing");
  p.w.endBlock();
  p.w.endBlock();
  p.w.endBlock();  // at depth 0: nothing
  EXPECT_EQ(p.text(),
            "Stats {\n"
            "   Play\\ Time = uint 90\n"
            "   Delta = int -4\n"
            "   On = bool true\n"
            "   Inner {\n"
            "      Big = uint64 18446744073709551615\n"
            "      Tilt = float 0.100000001\n"
            "      When = time -1\n"
            "      Path = string a\\\\b\\ c\n"
            "      Nothing = empty\n"
            "   }\n"
            "}\n");
  // Still balanced after one endBlock too many, so the depth must not drop below 0.
  EXPECT_TRUE(p.w.isBalanced());
  EXPECT_FALSE(p.w.hasOverflowed());
}

TEST(SaveText, NamesAndValuesRoundTripThroughTheParser) {
  Printed p;
  p.w.beginBlock("Stats");
  p.w.writeUInt("Play Time", 90);
  p.w.writeString("Path", "a\\b c\td");
  p.w.writeFloat("Tilt", 0.1f, 0.0f, 1.0f);
  // A value this small would print as 0 with a fixed number of decimals, and the read below would
  // lose it.
  p.w.writeFloat("Tiny", 1.0e-30f, 0.0f, 1.0f);
  // Prints a kind with nothing after it. That must read back as a present, empty string and not as
  // the fallback.
  p.w.writeString("Blank", "");
  p.w.endBlock();
  Parsed parsed(p.text());
  ASSERT_EQ(parsed.code, 0);
  SaveTreeReader r = parsed.reader();
  ASSERT_TRUE(r.beginBlock("Stats"));
  uint32_t playTime = 0;
  EXPECT_TRUE(r.readUInt("Play Time", playTime, 0));
  EXPECT_EQ(playTime, 90u);
  char path[64];
  EXPECT_TRUE(r.readString("Path", path, sizeof(path), "x"));
  EXPECT_STREQ(path, "a\\b c\td");
  float tilt = 0.0f, tiny = 0.0f;
  EXPECT_TRUE(r.readFloat("Tilt", tilt, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(tilt, 0.1f) << "every bit of the float comes back";
  EXPECT_TRUE(r.readFloat("Tiny", tiny, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(tiny, 1.0e-30f);
  char blank[8] = "x";
  EXPECT_TRUE(r.readString("Blank", blank, sizeof(blank), "fallback"));
  EXPECT_STREQ(blank, "");
  r.endBlock();
  EXPECT_FALSE(r.hasError());
  EXPECT_TRUE(r.isBalanced());
}

// Each space takes two characters once escaped, so 31 of them fill 62. A 32nd would need 64, one
// more than the 63 that the value below is cut to.
TEST(SaveText, LongNamesAreCutWithoutLeavingAnEscapeHalfPrinted) {
  const std::string spaces(40, ' ');
  Printed p;
  p.w.writeString(spaces.c_str(), std::string(70, 'v').c_str());
  const std::string line = p.text();
  EXPECT_EQ(line.substr(0, line.find(" = ")).size(), 62u) << "31 escaped spaces, the 32nd does not fit";
  Parsed parsed(line);
  ASSERT_EQ(parsed.code, 0);
  char value[80];
  SaveTreeReader r = parsed.reader();
  // Looked up by 31 plain spaces: the parser has taken the escapes off again. The 80-byte buffer
  // has room for all 70 letters, so it is not what cuts the value to 63.
  EXPECT_TRUE(r.readString(std::string(31, ' ').c_str(), value, sizeof(value), ""));
  EXPECT_EQ(std::strlen(value), 63u);
}

// The limits come in pairs, the last text that fits and the first that does not: 32 and 33
// strings, 4096 and 4097 entries, 32 and 33 levels. 4294967296 is 2^32, one past the largest uint.
// In "a : 5" the 5 is taken as the next name, and what follows it is no operator.
TEST(SaveText, TheParserTakesTheseTextsAndRefusesThose) {
  struct Case {
    const char* what;
    std::string text;
    bool parses;
  } cases[] = {
      {"an empty text", "", true},
      {"kind uint64x selects uint64", "a = uint64x 5\n", true},
      {"kind uint6 selects uint64", "a = uint6 5\n", true},
      {"kind integer is no keyword", "a = integer 5\n", false},
      {"an equals sign against the kind", "a =uint 5\n", false},
      {"a hexadecimal uint", "a = uint 0x10\n", true},
      {"a uint past 32 bits", "a = uint 4294967296\n", false},
      {"an int with trailing letters", "a = int 12ab\n", false},
      {"a bool that is neither", "a = bool yes\n", false},
      {"an entry with no value", "a = int", false},
      {"a name with no operator", "a", false},
      {"an unknown operator drops the entry", "a : 5\nb = int 1\n", false},
      {"32 strings", repeated("s = string x\n", 32), true},
      {"a 33rd string", repeated("s = string x\n", 33), false},
      {"4096 entries", repeated("e = empty\n", 4096), true},
      {"a 4097th entry", repeated("e = empty\n", 4097), false},
      {"32 levels", nested(32), true},
      {"a 33rd level", nested(33), false},
      {"a top-level }", "}\n", false},
      {"a block left open", "a {\nb = int 1\n", false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, made before the parse, so a message from an earlier text cannot
    // satisfy the check below.
    KtCaptureLog log;
    Parsed parsed(c.text);
    EXPECT_EQ(parsed.code == 0, c.parses) << c.what;
    // A refused text must leave no tree behind, even if its first entries were good; an empty text
    // still gives one.
    EXPECT_EQ(parsed.parser.hasTree(), c.parses) << c.what;
    if (!c.parses) {
      EXPECT_TRUE(log.contains("Save: ")) << c.what << ": a refused text says why";
    }
  }
}

TEST(SaveText, AnUnknownOperatorDropsItsEntryAndTheTextGoesOnWithTheNextName) {
  // The next name, b, stands on the same line, so parsing resumes right after the unknown operator
  // and does not skip to the line's end.
  Parsed parsed("a : b = int 1\n");
  ASSERT_EQ(parsed.code, 0);
  SaveTreeReader r = parsed.reader();
  int32_t b = 0;
  EXPECT_FALSE(r.hasValue("a"));
  EXPECT_TRUE(r.readInt("b", b, 0));
  EXPECT_EQ(b, 1);
}

TEST(SaveText, EachReadKeepsItsDefaultWhenTheEntryIsMissingMistypedOrOutOfRange) {
  // "i" is there twice, as 7 and then 3. With the range 0..5 used below, the first would be
  // refused and the second passes, so the result shows which one was read.
  Parsed parsed(
      "B {\n   i = int 7\n   u = uint 9\n   w = uint64 12\n   f = float 2.5\n   n = float nan\n   t = time -1\n"
      "   i = int 3\n   seven = int 7\n}\n");
  ASSERT_EQ(parsed.code, 0);
  // Each read returns its success and hands its value over as an int64_t. Floats are multiplied by
  // 10 first, so the default 0.5 shows as 5. Defaults may lie outside the range, such as -1 for
  // 0..5: they are not checked against it. The NaN case matters because NaN is neither below a
  // minimum nor above a maximum.
  struct Case {
    const char* what;
    bool (*read)(SaveTreeReader&, int64_t&);
    bool ok;
    int64_t value;
  } cases[] = {
      {"a repeated name reads the later entry", [](SaveTreeReader& r, int64_t& v) { int32_t o; bool k = r.readInt("i", o, -1, 0, 5); v = o; return k; }, true, 3},
      {"int 7 past a maximum of 5", [](SaveTreeReader& r, int64_t& v) { int32_t o; bool k = r.readInt("seven", o, -1, 0, 5); v = o; return k; }, false, -1},
      {"uint from an int entry", [](SaveTreeReader& r, int64_t& v) { uint32_t o; bool k = r.readUInt("i", o, 44); v = o; return k; }, false, 44},
      {"uint 9 within 0..9", [](SaveTreeReader& r, int64_t& v) { uint32_t o; bool k = r.readUInt("u", o, 44, 0, 9); v = o; return k; }, true, 9},
      {"uint64 12 below a minimum of 13", [](SaveTreeReader& r, int64_t& v) { uint64_t o; bool k = r.readUInt64("w", o, 5, 13); v = int64_t(o); return k; }, false, 5},
      {"float 2.5 above 1", [](SaveTreeReader& r, int64_t& v) { float o; bool k = r.readFloat("f", o, 0.5f, 0.0f, 1.0f); v = int64_t(o * 10); return k; }, false, 5},
      {"a NaN float", [](SaveTreeReader& r, int64_t& v) { float o; bool k = r.readFloat("n", o, 0.5f, 0.0f, 1.0f); v = int64_t(o * 10); return k; }, false, 5},
      {"time -1", [](SaveTreeReader& r, int64_t& v) { int32_t o = 9; bool k = r.readTime("t", o); v = o; return k; }, true, -1},
      {"a missing time reads 0", [](SaveTreeReader& r, int64_t& v) { int32_t o = 9; bool k = r.readTime("none", o); v = o; return k; }, false, 0},
      {"a bool from a time", [](SaveTreeReader& r, int64_t& v) { uint8_t o; bool k = r.readBool("t", o, 1); v = o; return k; }, false, 1},
  };
  for (const Case& c : cases) {
    // A new reader for each case, because the error is sticky: one failed read would make hasError
    // true for the good cases after it. The parsed tree is shared.
    SaveTreeReader r = parsed.reader();
    ASSERT_TRUE(r.beginBlock("B"));
    int64_t value = 0;
    EXPECT_EQ(c.read(r, value), c.ok) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(r.hasError(), !c.ok) << c.what;
  }
}

TEST(SaveText, TheErrorIsStickyAndAMissingBlockKeepsEveryDefaultBalanced) {
  Parsed parsed("Stats {\n   Saves = uint 4\n}\n");
  ASSERT_EQ(parsed.code, 0);
  SaveTreeReader r = parsed.reader();
  // A missing block returns false but still counts as opened, so its endBlock has to be called.
  // That lets a section's load skip the check and read its defaults.
  EXPECT_FALSE(r.beginBlock("Missing"));
  uint32_t saves = 0;
  EXPECT_FALSE(r.readUInt("Saves", saves, 8));
  EXPECT_EQ(saves, 8u);
  EXPECT_FALSE(r.hasValue("Saves"));
  r.endBlock();
  EXPECT_TRUE(r.isBalanced());
  ASSERT_TRUE(r.beginBlock("Stats"));
  // The error is already set here, yet this read succeeds: it marks the load without stopping
  // later reads.
  EXPECT_TRUE(r.readUInt("Saves", saves, 8));
  EXPECT_EQ(saves, 4u);
  r.endBlock();
  EXPECT_TRUE(r.hasError()) << "one bad read marks the whole load";
  r.endBlock();  // at depth 0
  EXPECT_TRUE(r.isBalanced());
}

TEST(SaveText, AFullWriterReportsOverflowAndKeepsWhatFitted) {
  // Room for the first line's 16 bytes and four more, so the second line is cut to "Save" and the
  // third adds nothing. The text fills the array with no terminator, hence the explicit lengths
  // below.
  char buffer[20];
  SaveTreeWriter w(buffer, sizeof(buffer));
  w.writeUInt("Saves", 12);  // "Saves = uint 12\n": 16 bytes
  w.writeUInt("Saves", 13);
  w.writeBool("x", true);
  EXPECT_TRUE(w.hasOverflowed());
  EXPECT_EQ(w.length(), 20u);
  EXPECT_EQ(std::string(buffer, 16), "Saves = uint 12\n");
  EXPECT_EQ(std::string(buffer + 16, 4), "Save");
}

TEST(SaveText, ALoadReleasesAndRetakesItsTables) {
  Parsed parsed("a = int 1\n");
  ASSERT_TRUE(parsed.parser.hasStorage());
  parsed.parser.releaseStorage();
  EXPECT_FALSE(parsed.parser.hasStorage());
  EXPECT_FALSE(parsed.parser.hasTree());
  // A reader over a parser without tables must answer with defaults instead of failing hard.
  SaveTreeReader empty(&parsed.parser);
  int32_t a = 5;
  EXPECT_FALSE(empty.readInt("a", a, 5));
  // The 10 is the text's length without its terminator. Parsing takes the tables again by itself,
  // and the 2 shows that nothing of the first text remains.
  ASSERT_EQ(parsed.parser.parse("a = int 2\n", 10), 0);
  SaveTreeReader r(&parsed.parser);
  EXPECT_TRUE(r.readInt("a", a, 5));
  EXPECT_EQ(a, 2);
}
