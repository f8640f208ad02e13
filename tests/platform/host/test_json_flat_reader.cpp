// The flattening of graph answers: dotted paths, skipped arrays, full tables, depth and faults.
#include "platform/host/facebook_api_wrapper.h"
#include "base/text/kt_json_reader.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "s path=value" and "i path=value" lines in table order.
std::string walk(const FacebookOperationResultValues& v) {
  // Strings come before integers whatever their order in the JSON, which is why the row with
  // "message" last still expects it first.
  std::string out;
  for (uint32_t i = 0; i < v.m_stringValueCount; ++i)
    out += "s " + std::string(v.m_stringValue[i].key.c_str()) + "=" + v.m_stringValue[i].value.c_str() + "\n";
  for (uint32_t i = 0; i < v.m_intValueCount; ++i)
    out += "i " + std::string(v.m_intValue[i].key.c_str()) + "=" + std::to_string(v.m_intValue[i].value) + "\n";
  return out;
}

TEST(JsonFlatReader, ObjectsFlattenToDottedPathsAndArraysAreSkipped) {
  struct Case {
    const char* json;
    // The expected dump shows the conversions: true becomes 1, -3.75 loses its fraction and
    // becomes -3, 1e12 is held at 2147483647, and null leaves no entry. A bare top-level string is
    // stored under an empty key.
    const char* walk;
  } cases[] = {
      {R"({"data": {"url": "x"}})", "s data.url=x\n"},
      {R"({"error": {"code": 190}})", "i error.code=190\n"},
      {R"({"error": {"code": 190, "error_subcode": 458, "message": "gone"}})",
       "s error.message=gone\ni error.code=190\ni error.error_subcode=458\n"},
      {R"({"a": [1, {"b": "c"}, [2]], "d": "e"})", "s d=e\n"},
      {R"([{"a": "b"}])", ""},
      {R"({"n": null, "t": true, "f": false, "x": -3.75, "big": 1e12})", "i t=1\ni f=0\ni x=-3\ni big=2147483647\n"},
      {R"({"s": "a\"b\\c\/d\u00e9\ud83d\ude00\n"})", "s s=a\"b\\c/d\xc3\xa9\xf0\x9f\x98\x80\n\n"},
      {R"("top")", "s =top\n"},
      {" {\"k\" : \"v\" } \r\n", "s k=v\n"},
  };
  for (const Case& c : cases) {
    // New tables for each row, so that entries from the row before cannot appear in the dump.
    FacebookOperationResultValues values;
    EXPECT_EQ(KtJsonReader::readFlat(c.json, std::strlen(c.json), values), 0) << c.json;
    EXPECT_EQ(walk(values), c.walk) << c.json;
  }
}

TEST(JsonFlatReader, TablesKeepTheirFirst32AndLongTextsAreCut) {
  std::string json = "{";
  // Gives 33 strings and 33 integers, s0 to s32 and i0 to i32, one more of each than the tables
  // hold.
  for (int i = 0; i < 33; ++i) json += "\"s" + std::to_string(i) + "\": \"v\", \"i" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  const std::string longKey(80, 'k'), longValue(2000, 'v');
  // The loop leaves a trailing comma, which would be a fault, so one more pair closes the object.
  // Its integer is the 34th and is dropped too.
  json += "\"" + longKey + "\": 1}";
  FacebookOperationResultValues values;
  // Full tables are no error: the surplus is dropped and the result is still 0.
  ASSERT_EQ(KtJsonReader::readFlat(json.data(), json.size(), values), 0);
  EXPECT_EQ(values.m_stringValueCount, 32u);
  EXPECT_EQ(values.m_intValueCount, 32u);
  const char* text = nullptr;
  EXPECT_TRUE(values.getString("s31", text));
  EXPECT_FALSE(values.getString("s32", text)) << "the 33rd string is dropped";
  // The failed lookup also overwrites the pointer, which held "v" from s31, with an empty string.
  EXPECT_STREQ(text, "");
  // Starts at -1 so that the 0 checked below must have been written by the failed lookup.
  int32_t number = -1;
  EXPECT_FALSE(values.getInt("missing", number));
  EXPECT_EQ(number, 0);

  FacebookOperationResultValues cut;
  // The full path would be 80 k's and ".b". It is cut to its first 63 characters, so the nested
  // part is lost, and the value keeps 1023 of its 2000.
  const std::string nested = "{\"" + longKey + "\": {\"b\": \"" + longValue + "\"}}";
  ASSERT_EQ(KtJsonReader::readFlat(nested.data(), nested.size(), cut), 0);
  ASSERT_EQ(cut.m_stringValueCount, 1u);
  EXPECT_EQ(std::string(cut.m_stringValue[0].key.c_str()), longKey.substr(0, 63));
  EXPECT_EQ(std::string(cut.m_stringValue[0].value.c_str()), longValue.substr(0, 1023));
}

TEST(JsonFlatReader, FaultsAreRefusedWithACode) {
  // One level over the limit; the last row has 32 brackets and passes.
  const std::string deep = std::string(33, '[') + std::string(33, ']');
  // Objects count towards the depth just as arrays do, so 40 of them are refused with the same
  // code.
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "{\"a\":";
    return s + "1" + std::string(40, '}');
  }();
  struct Case {
    std::string json;
    KtErrorCode code;
  } cases[] = {
      {"", KtErr::kMalformed},
      {"{", KtErr::kMalformed},
      {"{\"a\" 1}", KtErr::kMalformed},
      {"{\"a\": 1,}", KtErr::kMalformed},
      {"{a: 1}", KtErr::kMalformed},
      {"[1 2]", KtErr::kMalformed},
      {"\"open", KtErr::kMalformed},
      {"\"\\x\"", KtErr::kMalformed},
      {"\"\\u12\"", KtErr::kMalformed},
      {"\"tab\there\"", KtErr::kMalformed},
      {"-", KtErr::kMalformed},
      {"1.", KtErr::kMalformed},
      {"1e", KtErr::kMalformed},
      {"tru", KtErr::kMalformed},
      {"{} {}", KtErr::kMalformed},
      {deep, KtErr::kOutOfRange},
      {deepObjects, KtErr::kOutOfRange},
      {std::string(32, '[') + std::string(32, ']'), 0},
  };
  // One capture spans all the rows, because the message is needed only once and comes from the
  // rows that are nested too deep.
  KtCaptureLog log;
  for (const Case& c : cases) {
    FacebookOperationResultValues values;
    EXPECT_EQ(KtJsonReader::readFlat(c.json.data(), c.json.size(), values), c.code) << c.json;
  }
  EXPECT_TRUE(log.contains("JSON: nested deeper than 32 levels"));
}

} // namespace
