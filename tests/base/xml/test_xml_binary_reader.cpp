// Binary XML behind the reader facade: both byte orders, comments, and records that
// disagree with themselves.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_binary_reader.h"
#include "base/xml/kt_xml_reader.h"
#include "base/xml/kt_xml_walk.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a binary document record by record.
struct Bxml {
  // The file header is the order byte followed by the magic, five bytes with the default.
  explicit Bxml(int order, const char* magic = "BXML") : order(order) {
    bytes.push_back(static_cast<char>(order));
    bytes += magic;
  }
  void u16(uint32_t v) {
    // Order 1 puts the low byte first and any other value the high byte, so a length of 6 becomes
    // 06 00 or 00 06.
    char lo = static_cast<char>(v & 0xff), hi = static_cast<char>(v >> 8);
    bytes += order == 1 ? std::string{lo, hi} : std::string{hi, lo};
  }
  // The length field counts the kind, open and count bytes that follow it, 4 in all, plus the
  // payload: an element whose payload is "a" and its zero has length 6. lengthDelta makes the
  // field disagree with the payload, which a fault case needs.
  Bxml& record(uint32_t kind, uint32_t count, const std::string& payload, int open = 1, int lengthDelta = 0) {
    u16(static_cast<uint32_t>(payload.size() + 4 + lengthDelta));
    bytes.push_back(static_cast<char>(kind));
    bytes.push_back(static_cast<char>(open));
    u16(count);
    bytes += payload;
    return *this;
  }
  Bxml& element(const std::string& payload, uint32_t count = 0, int open = 1) {
    return record(0, count, payload, open);
  }
  // The payload names x whatever element is open. The tests below close a, b and r with it, so the
  // reader does not match binary end tags by name.
  Bxml& endTag() { return record(5, 0, std::string("x\0", 2)); }
  Bxml& finish() {
    // A record length of 0 is the end marker.
    u16(0);
    return *this;
  }
  int order;
  std::string bytes;
};

std::string walk(const std::string& bytes, bool skipComments = true, uint32_t workSize = 1024) {
  KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), workSize);
  reader.setSkipComments(skipComments);
  return ktXmlWalk(reader);
}

// The length is passed because the string has zeros inside. An octal escape takes three digits at
// most, so \0001 is a zero byte and then the character 1: name a, attribute b, value 1.
const std::string kAb("a\0b\0001\0", 6);

TEST(XmlBinaryReaderTest, BothByteOrdersReadTheSame) {
  for (int order : {1, 0}) {
    std::string doc = Bxml(order).element(kAb, 1).endTag().finish().bytes;
    EXPECT_EQ(walk(doc), "a{b=1} |0") << "order " << order;
  }
  EXPECT_EQ(walk(Bxml(7).element(kAb, 1).endTag().finish().bytes), "a{b=1} |0") << "any byte but 1 is big-endian";
}

TEST(XmlBinaryReaderTest, StepByStep) {
  std::string doc = Bxml(1).element(kAb, 1).endTag().finish().bytes;
  KtMemoryReadStream stream(doc.data(), static_cast<uint32_t>(doc.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  ASSERT_EQ(reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(reader.nextNode(node), 0);
  EXPECT_TRUE(node.hasAttributes);
  KtXmlAttribute attribute;
  ASSERT_EQ(reader.nextAttribute(attribute), 0);
  EXPECT_STREQ(attribute.value, "1");
  // The record after the element is its end tag, answered as an empty level. The element itself
  // still has to be left before end.
  EXPECT_EQ(reader.nextNode(node), KtErr::kNoItemLeft);
  // A binary document has no lines to count, shown as 0.
  EXPECT_EQ(reader.getLine(), 0u);
  EXPECT_EQ(reader.leaveNode(), 0);
  EXPECT_EQ(reader.end(), 0);
}

TEST(XmlBinaryReaderTest, CommentsAndNesting) {
  std::string comment("note\0", 5);
  std::string doc = Bxml(1)
                        .element(std::string("r\0", 2))
                        .element(std::string("a\0", 2), 0, 0)  // open byte 0: still open
                        .record(1, 0, std::string("hi\0", 3))
                        .endTag()
                        .record(3, 0, comment)
                        .element(std::string("b\0", 2))
                        .endTag()
                        .endTag()
                        .finish()
                        .bytes;
  // Kind 1 comes out as text and kind 3 as a comment, which this first walk drops.
  EXPECT_EQ(walk(doc), "r[a[#hi] b] |0");
  EXPECT_EQ(walk(doc, false), "r[a[#hi] !--note b] |0");
}

struct FaultCase {
  const char* name;
  std::string bytes;
  // What was read before the fault and then the code, so a leading space means that no node was
  // delivered.
  const char* expected;
};

TEST(XmlBinaryReaderTest, Faults) {
  const std::string a("a\0", 2);
  // Input that runs out after the file header answers 5; records that contradict themselves or
  // their nesting answer 86. substr(0, 9) keeps the 5 header bytes, the length field of 6 and two
  // of the six bytes it promises.
  const FaultCase cases[] = {
      {"attribute count beyond the strings", Bxml(1).element(a, 3).endTag().finish().bytes, " !86"},
      {"payload without terminator", Bxml(1).element("ab").endTag().finish().bytes, " !86"},
      {"length below the header", Bxml(1).record(0, 0, "", 1, -2).finish().bytes, " !86"},
      {"unknown kind", Bxml(1).record(9, 0, a).finish().bytes, " !86"},
      {"payload cut short", Bxml(1).element(a).bytes.substr(0, 9), " !5"},
      {"no end marker", Bxml(1).element(a).endTag().bytes, "a !5"},
      {"element never closed", Bxml(1).element(a).finish().bytes, "a !86"},
      {"end tag at top level", Bxml(1).endTag().finish().bytes, " !86"},
      {"short header", std::string("\1BXM"), "begin 86"},
  };
  for (const FaultCase& c : cases) {
    EXPECT_EQ(walk(c.bytes), c.expected) << c.name;
  }
}

TEST(XmlBinaryReaderTest, RecordLargerThanWorkBuffer) {
  // The payload is 601 bytes with its zero, more than the 400-byte work buffer can hold.
  std::string doc = Bxml(1).record(1, 0, std::string(600, 'x') + '\0').finish().bytes;
  EXPECT_EQ(walk(doc, true, 400), " !5");
  // Nesting past what the reader holds is no room too, as in a text document.
  Bxml deep(1);
  for (int i = 0; i < 1000; ++i) deep.element(std::string("a\0", 2));
  for (int i = 0; i < 1000; ++i) deep.endTag();
  deep.finish();
  for (const uint32_t workSize : {768u, 16384u}) {
    KtCaptureLog log;
    const std::string walked = walk(deep.bytes, true, workSize);
    ASSERT_GE(walked.size(), 3u);
    // The text before the code depends on how deep the reader got, so just the last three
    // characters are compared.
    EXPECT_EQ(walked.substr(walked.size() - 3), " !5") << workSize;
  }
}

TEST(XmlBinaryReaderTest, ErrorStackNamesTheOpenRecords) {
  KtCaptureLog log;
  std::string doc = Bxml(1).element(std::string("r\0", 2)).element(std::string("inner\0k\0v\0", 10), 1).finish().bytes;
  // The end marker arrives while both elements are open, and this is the fault that logs the
  // stack.
  EXPECT_EQ(walk(doc), "r[inner{k=v}] !86");
  EXPECT_TRUE(log.contains("[KtXmlBinaryReader] : Error Stack")) << log.text();
  // The outermost record is listed first. The a figure is the record's attribute count, 0 for r
  // and 1 for inner.
  EXPECT_TRUE(log.contains("00: r, t=0, o=true, a=0")) << log.text();
  EXPECT_TRUE(log.contains("01: inner, t=0, o=true, a=1")) << log.text();
}

TEST(XmlBinaryReaderTest, EndWithoutEndMarker) {
  KtCaptureLog log;
  std::string doc = Bxml(1).element(std::string("a\0", 2)).endTag().bytes;
  KtMemoryReadStream stream(doc.data(), static_cast<uint32_t>(doc.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  ASSERT_EQ(reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(reader.nextNode(node), 0);
  ASSERT_EQ(reader.leaveNode(), 0);
  // end looks for the marker itself and answers kMalformed, while nextNode in the same place
  // answers 5, as the "no end marker" case shows.
  EXPECT_EQ(reader.end(), KtErr::kMalformed);
  EXPECT_TRUE(log.contains("Error Stack"));
}

// Used without the facade, the binary reader refuses an order byte of 2, although KtXmlReader
// reads a 7 as big-endian. A wrong magic is kIoError, but a header too short to hold one is
// kMalformed.
TEST(XmlBinaryReaderTest, DirectBeginChecksTheHeader) {
  struct Case {
    std::string bytes;
    KtErrorCode expected;
  } cases[] = {
      {Bxml(1).finish().bytes, 0},
      {Bxml(0).finish().bytes, 0},
      {Bxml(2).finish().bytes, KtErr::kIoError},
      {Bxml(1, "BXMX").finish().bytes, KtErr::kIoError},
      {std::string("\1BX"), KtErr::kMalformed},
  };
  for (const Case& c : cases) {
    KtMemoryReadStream stream(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    KtXmlBinaryReader reader(&stream, &KtMemorySystem::getDefault(), 256);
    EXPECT_EQ(reader.begin(), c.expected) << c.bytes;
    // end is tried after a good begin. The document has no records, so its end marker alone
    // satisfies the reader.
    if (c.expected == 0) {
      EXPECT_EQ(reader.end(), 0);
    }
  }
}

} // namespace
