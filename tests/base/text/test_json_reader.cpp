// The bounded JSON reader: the values of well-formed texts, a table of refused texts with their
// codes, and the limits on depth and size.
#include "base/text/kt_json_reader.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A compact notation of the parsed tree: n b:1 #2.5 "text" [..] {key=..}.
std::string describe(const KtJsonReader& json, const KtJsonValue& v) {
  // Walks the tree depth first through firstChild and next. The recursion goes no deeper than the
  // nesting that the reader accepts.
  switch (v.kind) {
    case KtJsonValue::kNull: return "n";
    case KtJsonValue::kBool: return v.boolean ? "b:1" : "b:0";
    case KtJsonValue::kNumber: {
      char text[32];
      // %g drops trailing zeros and the exponent of small round values, so 3e2 appears as #300.
      std::snprintf(text, sizeof(text), "#%g", v.number);
      return text;
    }
    // The text is put between quotes without escaping, so a quote inside the value appears as it
    // is.
    case KtJsonValue::kString: return "\"" + std::string(json.text(v)) + "\"";
    case KtJsonValue::kArray:
    case KtJsonValue::kObject: {
      const bool object = v.kind == KtJsonValue::kObject;
      std::string out = object ? "{" : "[";
      for (const KtJsonValue* c = json.firstChild(v); c != nullptr; c = json.next(*c)) {
        if (c != json.firstChild(v)) out += " ";
        // Members have a key, while elements of an array are written without one.
        if (object) out += std::string(json.key(*c)) + "=";
        out += describe(json, *c);
      }
      return out + (object ? "}" : "]");
    }
  }
  return "?";
}

// Parses and describes in one step. The reader is local, and the returned string holds its own
// characters, so it stays usable after the reader is gone. The word "refused" matches no notation
// that describe produces.
std::string parsed(const char* text) {
  KtJsonReader json;
  if (json.parse(text, std::strlen(text)) != 0) return "refused";
  return describe(json, *json.root());
}

TEST(JsonReader, WellFormedTexts) {
  // The escaped pair d83d de00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F
  // 98 80 in UTF-8.
  const struct {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"[]", "[]"},
      {" {} ", "{}"},
      {"[1, -2.5, 3e2, 0, true, false, null]", "[#1 #-2.5 #300 #0 b:1 b:0 n]"},
      {R"({"a":{"new":"x"},"b":[{"c":"d"}]})", "{a={new=\"x\"} b=[{c=\"d\"}]}"},
      {R"(["q\"\\\/\n\t", "\u00e9\ud83d\ude00"])", "[\"q\"\\/\n\t\" \"\xc3\xa9\xf0\x9f\x98\x80\"]"},
      {"\"alone\"", "\"alone\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
  KtJsonReader json;
  // 17 is the length of the text in bytes, without a terminator.
  ASSERT_EQ(json.parse(R"({"x":1,"y":"two"})", 17), 0);
  EXPECT_STREQ(json.text(*json.member(*json.root(), "y")), "two");
  EXPECT_EQ(json.member(*json.root(), "z"), nullptr);
  EXPECT_EQ(json.member(*json.firstChild(*json.root()), "x"), nullptr) << "a number has no members";
}

TEST(JsonReader, RefusedTextsLeaveNoRoot) {
  // Half of a surrogate pair and an escaped zero are refused although their escapes are well
  // formed. Texts are handed out as C strings, which a zero inside would cut short.
  const struct {
    const char* text;
    KtErrorCode code;
  } kCases[] = {
      {"", KtErr::kMalformed},          {"[", KtErr::kMalformed},        {"[1,]", KtErr::kMalformed},
      {"{\"a\" 1}", KtErr::kMalformed}, {"{a:1}", KtErr::kMalformed},    {"[01]", KtErr::kMalformed},
      {"[1.]", KtErr::kMalformed},      {"[-]", KtErr::kMalformed},      {"[1e]", KtErr::kMalformed},
      {"[tru]", KtErr::kMalformed},     {"\"open", KtErr::kMalformed},   {"\"a\nb\"", KtErr::kMalformed},
      {"\"\\x\"", KtErr::kMalformed},   {"\"\\u12\"", KtErr::kMalformed}, {"\"\\ud800\"", KtErr::kMalformed},
      {"\"\\udc00\"", KtErr::kMalformed}, {"\"\\u0000\"", KtErr::kMalformed}, {"[] []", KtErr::kMalformed},
      {"[1] x", KtErr::kMalformed},
  };
  KtCaptureLog log;
  for (const auto& c : kCases) {
    KtJsonReader json;
    EXPECT_EQ(json.parse(c.text, std::strlen(c.text)), c.code) << c.text;
    EXPECT_EQ(json.root(), nullptr) << c.text;
  }
  EXPECT_TRUE(log.contains("JSON: refused at byte"));
  KtJsonReader json;
  // A null pointer has its own code, while the empty text in the table counts as malformed.
  EXPECT_EQ(json.parse(nullptr, 0), KtErr::kInvalid);
  const char withNul[] = "[\"a\0b\"]";
  // sizeof less one drops the literal's final terminator but counts the zero in the middle, giving
  // 7 bytes. strlen would have stopped after 3.
  EXPECT_EQ(json.parse(withNul, sizeof(withNul) - 1), KtErr::kMalformed) << "a raw NUL inside a string";
}

TEST(JsonReader, DepthAndSizeAreBounded) {
  // One array inside another down to exactly the permitted depth. A further pair of brackets
  // around it then crosses the limit.
  std::string deep(KtJsonReader::kMaxDepth, '[');
  deep += std::string(KtJsonReader::kMaxDepth, ']');
  KtJsonReader json;
  EXPECT_EQ(json.parse(deep.data(), deep.size()), 0) << "the deepest allowed";
  deep = "[" + deep + "]";
  KtCaptureLog log;
  EXPECT_EQ(json.parse(deep.data(), deep.size()), KtErr::kOutOfRange);
  EXPECT_TRUE(log.contains("JSON: nested deeper than 32 levels"));
  std::string many = "[";
  // The loop adds kMaxValues zeros and the line after it one more, so the limit is passed whether
  // or not the array itself counts as a value.
  for (uint32_t i = 0; i < KtJsonReader::kMaxValues; ++i) many += "0,";
  many += "0]";
  EXPECT_EQ(json.parse(many.data(), many.size()), KtErr::kOverflow);
  // One byte too many. The text holds nothing but spaces, so answering kOverflow means the length
  // is judged ahead of the content.
  std::string large(KtJsonReader::kMaxLength + 1, ' ');
  EXPECT_EQ(json.parse(large.data(), large.size()), KtErr::kOverflow);
}

// Records what reaches it, one "path=value" line each.
struct FlatLines final : KtJsonFlatSink {
  // All calls append to one string, so comparing it checks the order of the calls as well as their
  // values.
  std::string lines;
  void onString(const char* path, const char* value) override { lines += std::string(path) + "=" + value + "\n"; }
  void onNumber(const char* path, double value) override {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    lines += std::string(path) + "=" + text + "\n";
  }
};

TEST(JsonReader, TheFlatWalkNamesObjectScalarsByPathAndOnlyAfterAWholeParse) {
  FlatLines sink;
  const char good[] = R"({"a":{"b":"x","c":[1,{"d":2}],"e":true,"n":null},"f":-1.5})";
  ASSERT_EQ(KtJsonReader::readFlat(good, sizeof(good) - 1, sink), 0);
  // Nested keys are joined with a dot and true arrives as the number 1. The null is left out, and
  // so is all of the array c, including the object inside it.
  EXPECT_EQ(sink.lines, "a.b=x\na.e=1\nf=-1.5\n");
  // the old reader handed over what preceded a fault: a refused answer must leave the sink alone
  KtCaptureLog log;
  FlatLines refused;
  // The text breaks off where the last value should start, after error.code is complete. A reader
  // that delivered values while parsing would already have passed on 190.
  const char cut[] = R"({"error":{"code":190},"message":)";
  EXPECT_EQ(KtJsonReader::readFlat(cut, sizeof(cut) - 1, refused), KtErr::kMalformed);
  EXPECT_EQ(refused.lines, "");
}

} // namespace
