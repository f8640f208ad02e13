// The text reader through the facade: node kinds, attributes, entities and malformed input.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "base/xml/kt_xml_text_reader.h"
#include "base/xml/kt_xml_walk.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs XML text through the reader and compares the printed walk, or single calls, with what is
// expected. Most tests go through textWalk, which puts a stream and the facade around the text and
// lets ktXmlWalk visit every node it can. The tests of positions and of consumed bytes use
// KtXmlTextReader directly. Expected strings hold the nodes read before a fault and then its code,
// so they also fix how far the reader gets.
std::string textWalk(const std::string& text, bool skipComments = true, uint32_t workSize = 4096) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), workSize);
  reader.setSkipComments(skipComments);
  return ktXmlWalk(reader);
}

// Shared by the tables of good and bad documents. The text is a plain C string and ends at its
// first zero, so the case with a zero inside is built separately.
struct WalkCase {
  const char* name;
  const char* text;
  const char* expected;
};

TEST(XmlTextReaderTest, Documents) {
  // An empty walk still prints " |0". Blanks in front of text are dropped while those behind it
  // stay, and a & that starts none of the five known entities is passed through as written.
  const WalkCase cases[] = {
      {"bom and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root/>", "root |0"},
      {"self-closing with spaced attribute", "<a b = ' x'/>   ", "a{b=x} |0"},
      {"text with entity", "<a b=\"1\">t &amp; u</a>", "a{b=1}[#t & u] |0"},
      {"all five entities", "<a>&lt;&gt;&quot;&apos;&amp;</a>", "a[#<>\"'&] |0"},
      {"entity in attribute", "<a v='&lt;&amp;'/>", "a{v=<&} |0"},
      {"unknown entity is kept", "<a>x &#65; y</a>", "a[#x &#65; y] |0"},
      {"ampersand without semicolon", "<a>x & y &amp</a>", "a[#x & y &amp] |0"},
      {"ampersand at the end", "<a>tail&</a>", "a[#tail&] |0"},
      {"text keeps trailing blanks", "<a>\n  hi there  </a>", "a[#hi there  ] |0"},
      {"cdata is raw", "<a><![CDATA[<b>&amp;]]></a>", "a[cdata:<b>&amp;] |0"},
      {"nested", "<a><b><c/></b><d>x</d></a>", "a[b[c] d[#x]] |0"},
      {"several top-level", "<a/><b/>", "a b |0"},
      {"whitespace only after declaration", "<?xml version='1.0'?>  \n ", " |0"},
      {"comments skipped", "<a><!-- c --><b/></a>", "a[b] |0"},
      {"end tag with blanks", "<a></a  >", "a |0"},
      {"quote of any kind", "<a b=|v|/>", "a{b=v} |0"},
      {"processing instruction inside", "<a><?pi x='1'?></a>", "a[?pi{x=1}] |0"},
      {"names with punctuation", "<_a:b-c.d e.f='1'/>", "_a:b-c.d{e.f=1} |0"},
  };
  for (const WalkCase& c : cases) EXPECT_EQ(textWalk(c.text), c.expected) << c.name;
}

TEST(XmlTextReaderTest, CommentsDeliveredOnRequest) {
  // Entities are decoded inside comments too. Of the two blanks before b, one belongs to the
  // comment and the other is the walk's separator.
  EXPECT_EQ(textWalk("<a><!-- x &lt; y --><b/></a>", false), "a[!-- x < y  b] |0");
}

TEST(XmlTextReaderTest, Faults) {
  // A fault in the first tag already fails begin, while a later one shows up after the nodes
  // before it. Input that stops inside a node is 5, but input that stops between nodes with an
  // element still open is 86. The four bytes <a/> are well formed but too short for begin's header
  // check.
  const WalkCase cases[] = {
      {"mismatched end tag", "<a></b>", "a !86"},
      {"value containing >", "<a b='x>y'/>", "begin 86"},
      {"doctype", "<!DOCTYPE a><a/>", "begin 86"},
      {"end tag without element", "</a><b/>", "begin 86"},
      {"end tag at top level later", "<a/></b>", "a !86"},
      {"document ends inside element", "<a><b/>", "a[b] !86"},
      {"attribute without =", "<a b/>", "begin 86"},
      {"attribute without closing quote", "<a b='1/>", "begin 86"},
      {"bad attribute name", "<a 1b='1'/>", "begin 86"},
      {"bad element name", "<1a/>", "begin 86"},
      {"empty element name", "<>x</>", "begin 86"},
      {"other processing instruction first", "<?pi?><a/>", "begin 86"},
      {"empty stream", "", "begin 86"},
      {"four bytes", "<a/>", "begin 86"},
      {"ends inside a tag", "<a><b", "a !5"},
      {"ends inside text", "<a>text", "a !5"},
      {"comment never closed", "<a/><!-- x", "a !5"},
      {"partial cdata start", "<a><![CDAT x]]></a>", "a !86"},
  };
  for (const WalkCase& c : cases) EXPECT_EQ(textWalk(c.text), c.expected) << c.name;
  // The length of 10 counts the zero, which would otherwise end the string after t.
  EXPECT_EQ(textWalk(std::string("<a>t\0u</a>", 10)), "a !5") << "a zero byte inside a node";
}

TEST(XmlTextReaderTest, NodeTooLargeForWorkBuffer) {
  std::string big = "<a>" + std::string(400, 'x') + "</a>";
  KtErrorScope scope;
  // The a is small enough and is delivered; its 400 characters of text do not fit into 300 bytes.
  EXPECT_EQ(textWalk(big, true, 300), "a !5");
  std::string huge = "<a>" + std::string(70000, 'x') + "</a>";
  // The buffer has room for 70000 characters, but a 16-bit length stops at 65535.
  EXPECT_EQ(textWalk(huge, true, 200000), "a !5") << "a record length is 16 bits";
}

// Nesting past what the reader holds (its work buffer or the open elements it allows) is no
// room, as a node too large is: 5, not a malformed document.
TEST(XmlTextReaderTest, NestingPastTheWorkBufferAnswers5) {
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<a>";
  for (int i = 0; i < 1000; ++i) deep += "</a>";
  for (const uint32_t workSize : {768u, 16384u}) {
    KtCaptureLog log;
    const std::string walked = textWalk(deep, true, workSize);
    ASSERT_GE(walked.size(), 3u);
    // How many elements are printed first depends on the buffer, so just the code at the end is
    // compared.
    EXPECT_EQ(walked.substr(walked.size() - 3), " !5") << workSize;
  }
}

TEST(XmlTextReaderTest, WalkingPastTheEndAnswers83) {
  const std::string text = "<r a='1' b='2'><x/>t</r>";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  KtXmlReaderNode node;
  EXPECT_EQ(reader.nextNode(node), KtErr::kIoError) << "before begin";
  ASSERT_EQ(reader.begin(), 0);
  EXPECT_EQ(reader.begin(), KtErr::kAlreadyStarted);
  ASSERT_EQ(reader.nextNode(node), 0);
  KtXmlAttribute attribute;
  // The search moves the attribute cursor to b, the last one. That is why nextAttribute finds
  // nothing more while the current attribute is still b.
  EXPECT_EQ(reader.findAttribute(attribute, "b"), 0);
  EXPECT_STREQ(attribute.value, "2");
  EXPECT_EQ(reader.nextAttribute(attribute), KtErr::kNoItemLeft);
  EXPECT_EQ(reader.getCurrentAttribute(attribute), 0);
  EXPECT_STREQ(attribute.name, "b");
  EXPECT_EQ(reader.rewindAttributes(), 0);
  // A failed search runs through all the attributes, so the cursor has to be rewound before each
  // new search from the start.
  EXPECT_EQ(reader.findAttribute(attribute, "zz"), KtErr::kNoItemLeft);
  ASSERT_EQ(reader.findNode(node, KtXmlReaderNode::kText, nullptr), 0) << "x is left on the way";
  EXPECT_STREQ(node.text, "t");
  // Open nodes are r and the text, since a text node has to be left like an element.
  EXPECT_EQ(reader.getDepth(), 2u);
  EXPECT_EQ(reader.nextNode(node), KtErr::kNoItemLeft) << "a text node has no children";
  EXPECT_EQ(reader.leaveNode(), 0);
  EXPECT_EQ(reader.nextNode(node), KtErr::kNoItemLeft);
  EXPECT_EQ(reader.nextNode(node), KtErr::kNoItemLeft) << "no state change";
  EXPECT_EQ(reader.nextAttribute(attribute), KtErr::kNoItemLeft) << "cursor cleared after leaving";
  EXPECT_EQ(reader.leaveNode(), 0);
  EXPECT_EQ(reader.getDepth(), 0u);
  EXPECT_EQ(reader.end(), 0);
  // After end the reader answers as it did before begin.
  EXPECT_EQ(reader.nextNode(node), KtErr::kIoError) << "reader destroyed by end";
}

TEST(XmlTextReaderTest, EachAllocationFailureAnswers12) {
  const std::string text = "<?xml version='1.0'?><a b='1'>x</a>";
  std::string last;
  int64_t runs = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        // Stream and reader live inside the lambda, so each run starts afresh and gives its memory
        // back before returning.
        KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
        KtXmlReader reader(&stream, &pool, 1024);
        last = ktXmlWalk(reader);
        // Any other outcome counts as success here, so the check of last after the runs is what
        // proves that the final walk was complete.
        return last == "begin 12" ? KtErr::kNoMemory : 0;
      },
      [] { return ::testing::AssertionSuccess(); });
  EXPECT_EQ(runs, 2) << "the reader object and its work buffer";
  EXPECT_EQ(last, "a{b=1}[#x] |0");
}

TEST(XmlTextReaderTest, LineAndColumnOfAFault) {
  const std::string text = "<r>\n  <a>\n   <b c/>\n</a></r>";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlTextReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  ASSERT_EQ(reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(reader.nextNode(node), 0);
  ASSERT_EQ(reader.nextNode(node), 0);
  // The third node is b, whose attribute c has no value.
  EXPECT_EQ(reader.nextNode(node), KtErr::kMalformed);
  EXPECT_EQ(reader.getLine(), 3u);
  // Lines and columns count from 1, and the position is the start of the bad tag: three blanks,
  // then < in column 4.
  EXPECT_EQ(reader.getColumn(), 4u);
  EXPECT_EQ(reader.nextNode(node), KtErr::kIoError) << "reset after malformed input";
}

TEST(XmlTextReaderTest, TellCountsWhatWasConsumed) {
  const std::string text = "<a>0123456789012345678901234567890123456789</a><b/>";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlTextReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  ASSERT_EQ(reader.begin(), 0);
  KtXmlReaderNode node;
  ASSERT_EQ(reader.nextNode(node), 0);
  ASSERT_EQ(reader.nextNode(node), 0);
  // The 3 bytes of <a> and 40 digits make 43.
  EXPECT_EQ(reader.tell(), 43u) << "the '<' that ended the text was put back";
  // 31 bytes are more than prime takes at once.
  EXPECT_EQ(reader.prime("0123456789012345678901234567890", 31), KtErr::kOverflow);
}

} // namespace
