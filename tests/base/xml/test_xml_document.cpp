// Documents built from the pull reader, typed attribute parsing and binding tables.
#include "base/containers/kt_vector.h"
#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_attribute_binding.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "base/xml/kt_xml_record_reader.h"
#include "base/xml/kt_xml_tree_node.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Loads XML text through the pull reader into a document tree and checks the three ways of getting
// values out: node getters, handles with filters, and binding tables that read attributes straight
// from a reader. Loaded carries the whole chain from text to tree and keeps the load's code, so a
// test can check a failure as easily as a tree. The binding tests build no document; they begin a
// reader, step to the first element and let the binding consume its attributes. The last tests run
// one table of cases over each numeric and bool type.
struct Loaded {
  explicit Loaded(const std::string& text, KtIAllocPool& pool = KtMemorySystem::getDefault(), uint32_t strings = 8192)
      : source(text), stream(source.data(), static_cast<uint32_t>(source.size())), reader(&stream, &pool, 4096),
        document(&pool, strings) {
    result = document.load(reader);
  }
  // Members are built in this order: stream takes source's data, and reader takes the stream's
  // address. Moving one above what it uses would hand on an object not yet built.
  std::string source;
  KtMemoryReadStream stream;
  KtXmlReader reader;
  KtXmlDocument document;
  KtErrorCode result;
};

TEST(XmlDocumentTest, AttributesComeBeforeChildren) {
  Loaded d("<?xml version='1.0'?><r a='1' b='2'>text<c/></r>");
  ASSERT_EQ(d.result, 0);
  // The root element is r, not the declaration that comes before it in the text.
  KtIXmlTreeNode* root = d.document.getRootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->getName(), "r");
  EXPECT_STREQ(root->getValue(), "r");
  // Name and value of each child in order. An element's value is its own name, as with c, and text
  // goes by the name #text.
  const char* expected[][2] = {{"a", "1"}, {"b", "2"}, {"#text", "text"}, {"c", "c"}};
  uint32_t types[] = {1, 1, 2, 0};
  int i = 0;
  for (KtIXmlTreeNode* c = root->getFirstChild(); c; c = c->getNextSibling(), ++i) {
    // Stops before the tables are read past their fourth entry if the tree has too many children.
    ASSERT_LT(i, 4);
    EXPECT_STREQ(c->getName(), expected[i][0]);
    EXPECT_STREQ(c->getValue(), expected[i][1]);
    EXPECT_EQ(c->getNodeType(), types[i]);
  }
  EXPECT_EQ(i, 4);
  EXPECT_EQ(root->getChildCount(), 4u);
  EXPECT_EQ(root->getChildCountOfType(KtIXmlTreeNode::kAttribute), 2u);
  EXPECT_STREQ(d.document.getDocumentNode()->getName(), "#document");
}

TEST(XmlDocumentTest, StringsAreInternedOnce) {
  Loaded d("<r><item kind='x'/><item kind='x'/><item kind='y'/></r>");
  ASSERT_EQ(d.result, 0);
  KtIXmlTreeNode* first = d.document.getRootElement()->findChild("item");
  KtIXmlTreeNode* second = first->findNextSibling("item");
  // These compare addresses, not characters: equal strings share one stored copy, so both items
  // point to the same text.
  EXPECT_EQ(first->getName(), second->getName()) << "one stored copy";
  EXPECT_EQ(first->getAttributeValue("kind"), second->getAttributeValue("kind"));
  EXPECT_EQ(d.document.getStrings().getCount(), 6u) << "#document r item kind x y";
}

TEST(XmlDocumentTest, NestingDeeperThanTheLimitFindsNoRoomWithOneLine) {
  // Gives depth open tags and as many end tags on a single line; a depth of 2 gives
  // <a><a></a></a>.
  auto nested = [](uint32_t depth) {
    std::string text;
    for (uint32_t i = 0; i < depth; ++i) text += "<a>";
    for (uint32_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  // Exactly kMaxDepth levels still load, and one more fails. The message below puts the limit at
  // 64.
  EXPECT_EQ(Loaded(nested(KtXmlRecordReader::kMaxDepth)).result, 0);
  KtCaptureLog log;
  EXPECT_EQ(Loaded(nested(KtXmlRecordReader::kMaxDepth + 1)).result, KtErr::kIoError);
  EXPECT_TRUE(log.contains("nesting deeper than 64 elements at line 1")) << log.text();
  // The depth limit has to be what stops the load, not a pool running out, so the log must not
  // speak of a pool.
  EXPECT_FALSE(log.contains("Pool")) << log.text();
}

TEST(XmlDocumentTest, FindChildLooksOneLevelOnly) {
  Loaded d("<r><a><deep/></a><deep x='1'/></r>");
  KtIXmlTreeNode* root = d.document.getRootElement();
  // x belongs to the second deep, which is a sibling of a, so a search among a's own children must
  // miss it.
  EXPECT_EQ(root->findChild("a")->findChild("x"), nullptr);
  KtVector<KtIXmlTreeNode*> found(&KtMemorySystem::getDefault());
  // The second argument bounds the growth. The vector named one below uses a bound of 1 to make
  // matches overflow.
  ASSERT_EQ(found.setCapacity(0, KtVector<KtIXmlTreeNode*>::kUnbounded), 0);
  EXPECT_EQ(root->getChildElementsByTag("deep", found, false), 1u);
  // Both calls append to found: one match at the top level, then two with descendants, 3 in all.
  // found[1] is therefore the deep inside a, which has no x.
  EXPECT_EQ(root->getChildElementsByTag("deep", found, true), 2u);
  ASSERT_EQ(found.count(), 3u);
  EXPECT_EQ(found[1]->getAttributeValue("x"), nullptr) << "a child's descendants come before its next sibling";
  KtVector<KtIXmlTreeNode*> all(&KtMemorySystem::getDefault());
  ASSERT_EQ(all.setCapacity(0, KtVector<KtIXmlTreeNode*>::kUnbounded), 0);
  EXPECT_EQ(root->getChildren(all), 2u);
  EXPECT_EQ(root->getChildrenByName(KtIXmlTreeNode::kAttribute, all, "x", true), 1u);
  // The three calls add 2, 1 and 2 entries to all, while each returns its own number of matches.
  EXPECT_EQ(root->getChildElements(all), 2u) << "the matches of this call";
  EXPECT_EQ(all.count(), 5u) << "appended to what the vector held";
  KtVector<KtIXmlTreeNode*> one(&KtMemorySystem::getDefault());
  ASSERT_EQ(one.setCapacity(0, 1), 0);
  EXPECT_EQ(root->getChildElementsByTag("deep", one, true), 2u) << "matches that did not fit still count";
  EXPECT_EQ(one.count(), 1u);
  ASSERT_NE(root->findChild("a"), nullptr);
  EXPECT_NE(root->findChild("a")->findChild("deep"), nullptr);
}

TEST(XmlDocumentTest, TextOfFirstOrAllTextChildren) {
  // The b between the two texts keeps them as separate text nodes.
  Loaded d("<r>one<b/>two</r>");
  KtDynamicString text(&KtMemorySystem::getDefault());
  KtIXmlTreeNode* root = d.document.getRootElement();
  EXPECT_EQ(root->getText(text, false), 0);
  EXPECT_STREQ(text.c_str(), "one");
  // text still held "one" from the call before. The result is "onetwo" and not "oneonetwo", so
  // getText empties the string first.
  EXPECT_EQ(root->getText(text, true), 0) << "success when there was text to append";
  EXPECT_STREQ(text.c_str(), "onetwo");
  // With no text child the answer is kNoItemLeft, and the string is emptied all the same.
  EXPECT_EQ(root->findChild("b")->getText(text, true), KtErr::kNoItemLeft);
  EXPECT_STREQ(text.c_str(), "");
}

struct GetterCase {
  const char* value;
  KtErrorCode code;
  uint32_t out;  // 77 when the out value is left alone
};

TEST(XmlDocumentTest, TypedGettersPassParseFailuresOn) {
  // Out of range is no failure for this getter: 4294967296 clamps to 4294967295 and -5 to 0.
  // Characters left over after the digits are kMalformed, and text without digits is kBadNumber,
  // except that a lone minus sign gives 0.
  const GetterCase cases[] = {
      {"0x1F", 0, 31},          {"42", 0, 42},
      {"4294967296", 0, 4294967295u}, {"99999999999999999999", 0, 4294967295u},
      {"-5", 0, 0},             {"-", 0, 0},
      {"-0x10", 0, 0},          {"12a", KtErr::kMalformed, 77},
      {"", KtErr::kBadNumber, 77}, {"0x", KtErr::kBadNumber, 77},
  };
  for (const GetterCase& c : cases) {
    Loaded d(std::string("<r v='") + c.value + "'/>");
    ASSERT_EQ(d.result, 0);
    // No case parses to 77, so finding it afterwards shows that the getter did not write.
    uint32_t out = 77;
    EXPECT_EQ(d.document.getRootElement()->getAttributeUInt32("v", out), c.code) << c.value;
    EXPECT_EQ(out, c.out) << c.value;
  }
  // A number that does not parse is no value: the out value stays as it was.
  const struct {
    // Blanks around a number are accepted, but a second number after a blank is leftover text and
    // kMalformed.
    const char* value;
    KtErrorCode code;
    double out;  // 77 when left alone
  } reals[] = {
      {"1.5", 0, 1.5},          {"-2.5e1", 0, -25.0},       {" 0.25 ", 0, 0.25},
      {"", KtErr::kBadNumber, 77}, {"  ", KtErr::kBadNumber, 77}, {"grip", KtErr::kBadNumber, 77},
      {"-", KtErr::kBadNumber, 77}, {"1.5x", KtErr::kMalformed, 77}, {"2 3", KtErr::kMalformed, 77},
  };
  for (const auto& c : reals) {
    Loaded d(std::string("<r v='") + c.value + "'/>");
    ASSERT_EQ(d.result, 0);
    float f = 77.0f;
    double g = 77.0;
    EXPECT_EQ(d.document.getRootElement()->getAttributeFloat("v", f), c.code) << c.value;
    EXPECT_EQ(d.document.getRootElement()->getAttributeDouble("v", g), c.code) << c.value;
    // Exact comparison works because the expected values, such as 1.5 and -25, have exact binary
    // forms in both types.
    EXPECT_EQ(f, static_cast<float>(c.out)) << c.value;
    EXPECT_EQ(g, c.out) << c.value;
  }
  const struct {
    const char* value;
    // Below the range the answer is -2147483647, one above INT32_MIN, although -2147483648 itself
    // parses exactly. Hex digits fill the 32 bits directly, so 0x80000000 is INT32_MIN.
    int32_t out;
  } ints[] = {
      {"-2147483648", INT32_MIN},          {"-2147483647", -2147483647},
      {"-2147483649", -2147483647},        {"-99999999999", -2147483647},
      {"2147483647", INT32_MAX},           {"2147483648", INT32_MAX},
      {"-0", 0},                           {"0x80000000", INT32_MIN},
  };
  for (const auto& c : ints) {
    // An attribute can be built from a name and a value alone, so the conversion is tested without
    // a document.
    const KtXmlAttribute attribute{"i", c.value};
    int32_t out = 77;
    EXPECT_EQ(attribute.getInt32(out), KtErr::kOk) << c.value;
    EXPECT_EQ(out, c.out) << c.value;
  }
  Loaded d("<r i='-2147483649' h='0xFFFFFFFF' b='true' n='yes' f='1.5'/>");
  KtIXmlTreeNode* root = d.document.getRootElement();
  int32_t i = 0;
  EXPECT_EQ(root->getAttributeInt32("i", i), 0);
  EXPECT_EQ(i, -2147483647);
  EXPECT_EQ(root->getAttributeInt32("h", i), 0);
  // 0xFFFFFFFF sets all 32 bits, which is -1 when signed.
  EXPECT_EQ(i, -1);
  bool flag = false;
  EXPECT_EQ(root->getAttributeBool("b", flag), 0);
  EXPECT_TRUE(flag);
  // This getter refuses yes, whereas the kBool binding tested below takes it as false and
  // succeeds.
  EXPECT_EQ(root->getAttributeBool("n", flag), KtErr::kMalformed);
  float f = 0;
  EXPECT_EQ(root->getAttributeFloat("f", f), 0);
  EXPECT_EQ(f, 1.5f);
  // Opened just before the lookups of the absent attribute, so its code speaks for those two.
  KtErrorScope scope;
  KtXmlAttribute attribute;
  EXPECT_EQ(root->getAttribute("absent", attribute), KtErr::kInvalid);
  EXPECT_EQ(root->getAttributeFloat("absent", f), KtErr::kInvalid);
  EXPECT_EQ(scope.code, 0) << "absence is answered, not reported";
  uint64_t big = 0;
  const KtXmlAttribute huge{"v", "18446744073709551616"};
  // The value is 2 to the power 64, one more than the type holds, and clamps to the top with
  // success.
  EXPECT_EQ(huge.getUInt64(big), 0);
  EXPECT_EQ(big, UINT64_MAX);
  const KtXmlAttribute negative{"v", "-18446744073709551616"};
  EXPECT_EQ(negative.getUInt64(big), 0);
  EXPECT_EQ(big, 0u) << "below the range clamps to its bottom";
  const KtXmlAttribute missing{"v", nullptr};
  // A null value is kMalformed, unlike an empty one, which the table above expects to be
  // kBadNumber.
  EXPECT_EQ(missing.getUInt64(big), KtErr::kMalformed);
}

TEST(XmlDocumentTest, HandlesWalkWithFilters) {
  Loaded d("<r><a x='1'/><b/><a x='2'/><!-- c --></r>");
  KtXmlNodeHandle root;
  d.document.getFirstNode(root);
  ASSERT_TRUE(root.isValid());
  KtXmlNodeHandle a;
  // The handle keeps the type and name it was found with, and next applies them again.
  KtXmlNodeHandle::findChild(a, root, KtIXmlTreeNode::kElement, "a");
  ASSERT_TRUE(a.isValid());
  KtXmlNodeHandle attr;
  KtXmlNodeHandle::findChild(attr, a, KtIXmlTreeNode::kAttribute, "x");
  uint32_t x = 0;
  EXPECT_EQ(attr.getUInt(x), 0);
  EXPECT_EQ(x, 1u);
  // Taken before a moves on. The copy has its own position and stays valid after a has run out of
  // matches.
  KtXmlNodeHandle copy = a;
  a.next();
  ASSERT_TRUE(a.isValid()) << "b is skipped by the name filter";
  KtXmlNodeHandle::findChild(attr, a, KtIXmlTreeNode::kAttribute, "x");
  EXPECT_STREQ(attr.getValue(), "2");
  a.next();
  EXPECT_FALSE(a.isValid());
  EXPECT_TRUE(copy.isValid());
  KtXmlNodeHandle none;
  // Searching from an invalid handle gives another invalid handle, whose getters answer kNotFound,
  // so a chain of lookups can be checked at its end.
  KtXmlNodeHandle::findChild(none, a, KtIXmlTreeNode::kAnyType, nullptr);
  EXPECT_FALSE(none.isValid());
  float f = 0;
  EXPECT_EQ(none.getFloat(f), KtErr::kNotFound);
}

TEST(XmlDocumentTest, HandleBools) {
  // Case does not matter, and 0 is read as false. An unknown word is kFailed here, while the
  // node's own bool getter answers kMalformed.
  Loaded d("<r a='TRUE' b='0' c='maybe'/>");
  KtXmlNodeHandle root, h;
  d.document.getFirstNode(root);
  bool flag = false;
  KtXmlNodeHandle::findChild(h, root, KtIXmlTreeNode::kAttribute, "a");
  EXPECT_EQ(h.getBool(flag), 0);
  EXPECT_TRUE(flag);
  KtXmlNodeHandle::findChild(h, root, KtIXmlTreeNode::kAttribute, "b");
  EXPECT_EQ(h.getBool(flag), 0);
  EXPECT_FALSE(flag);
  KtXmlNodeHandle::findChild(h, root, KtIXmlTreeNode::kAttribute, "c");
  EXPECT_EQ(h.getBool(flag), KtErr::kFailed);
}

TEST(XmlDocumentTest, LoadFaults) {
  EXPECT_EQ(Loaded("<r><a></b></r>").result, KtErr::kMalformed);
  // Running out of input between two nodes is a missing end tag and kMalformed; running out in the
  // middle of the text, as in the next case, is kIoError.
  EXPECT_EQ(Loaded("<r><a>").result, KtErr::kMalformed) << "the document ends where a's end tag should be";
  EXPECT_EQ(Loaded("<r><a>text").result, KtErr::kIoError) << "input ends inside a node";
  EXPECT_EQ(Loaded("").result, KtErr::kMalformed);
  // With their zeros, #document, r and name-one take 21 bytes, so the 9 bytes of name-two cannot
  // fit into 24.
  Loaded full("<r><name-one/><name-two/></r>", KtMemorySystem::getDefault(), 24);
  EXPECT_EQ(full.result, 0) << "a full string pool does not stop the load";
  KtIXmlTreeNode* root = full.document.getRootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->getFirstChild()->getNextSibling()->getName(), "") << "shown empty, never null";
}

// Loaded is a temporary here, so the document and reader are destroyed before the lambda returns
// and a failed load has had its chance to free what it took.
TEST(XmlDocumentTest, EachAllocationFailureAnswers12AndFreesEverything) {
  const std::string text = "<r a='1'><b>t</b><c/></r>";
  int64_t runs = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode { return Loaded(text, pool).result; },
      [] { return ::testing::AssertionSuccess(); });
  // A lower bound, since the exact number of allocations in a load is not what is tested.
  EXPECT_GT(runs, 6);
}

TEST(XmlDocumentTest, ReloadReplacesTheTree) {
  // The pool stands outside the inner block, so the document and both readers are gone when its
  // live blocks are counted.
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    Loaded d("<r><a/></r>", pool);
    std::string second = "<s/>";
    KtMemoryReadStream stream(second.data(), 4);
    KtXmlReader reader(&stream, &pool, 1024);
    // A four-byte stream is too short for the reader's header check; the old tree is gone anyway.
    EXPECT_EQ(d.document.load(reader), KtErr::kMalformed);
    EXPECT_EQ(d.document.getRootElement(), nullptr);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

// One destination for each entry makeBinding sets up. The initial values are what an entry without
// a matching attribute leaves behind.
struct Bound {
  int32_t i = 0;
  uint32_t size = 0;
  uint64_t hex = 0;
  float f = 0;
  bool flag = false;
  const char* pointer = nullptr;
  // Room for three characters and the closing zero, which is why abcdef is stored as abc.
  char buffer[4] = {};
  int32_t second = 0;
};

// The entries point into b, so b must outlive the binding. An entry's index is its bit in the
// required and seen masks: size is entry 1 and therefore bit 1. The last field gives the
// destination's size and is set just for the text buffer.
KtXmlAttributeBinding<8> makeBinding(Bound& b) {
  KtXmlAttributeBinding<8> binding;
  binding.entries[0] = {KtXmlAttributeBindingEntry::kInt32, "i", &b.i, 0, 0};
  binding.entries[1] = {KtXmlAttributeBindingEntry::kUInt32, "size", &b.size, 0, 0};
  binding.entries[2] = {KtXmlAttributeBindingEntry::kUInt64Hex, "hex", &b.hex, 0, 0};
  binding.entries[3] = {KtXmlAttributeBindingEntry::kFloat, "f", &b.f, 0, 0};
  binding.entries[4] = {KtXmlAttributeBindingEntry::kBool, "flag", &b.flag, 0, 0};
  binding.entries[5] = {KtXmlAttributeBindingEntry::kTextPointer, "p", &b.pointer, 0, 0};
  binding.entries[6] = {KtXmlAttributeBindingEntry::kTextBuffer, "buf", b.buffer, 0, sizeof(b.buffer)};
  // The same name as entry 0 on purpose: a repeated attribute goes to the next entry with that
  // name that is still free.
  binding.entries[7] = {KtXmlAttributeBindingEntry::kInt32, "i", &b.second, 0, 0};
  binding.count = 8;
  return binding;
}

KtErrorCode bind(const std::string& text, Bound& b, uint32_t required, uint32_t* seen) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  KtXmlReaderNode node;
  // -1 tells a document that failed before the binding was tried from a code that the binding
  // gave.
  if (reader.begin() || reader.nextNode(node)) return -1;
  KtXmlAttributeBinding<8> binding = makeBinding(b);
  binding.requiredMask = required;
  KtErrorCode code = binding.read(reader, seen);
  // The replacement is a string literal, which is still there when the reader is destroyed on
  // return.
  if (b.pointer) b.pointer = b.pointer[0] == 'z' ? "z" : "?";  // the reader's text dies with it
  return code;
}

TEST(XmlAttributeBindingTest, FillsTypedDestinations) {
  Bound b;
  uint32_t seen = 0;
  // 64K is 64 times 1024, hex needs no prefix, and 1x counts as true. No entry asks for extra, and
  // it is skipped without a fault.
  ASSERT_EQ(bind("<e i='-7' size='64K' hex='ff' f='2.5' flag='1x' p='z' buf='abcdef' i='9' extra='q'/>", b, 0xff, &seen), 0);
  EXPECT_EQ(seen, 0xffu);
  EXPECT_EQ(b.i, -7);
  EXPECT_EQ(b.second, 9) << "the second i fills the second entry";
  EXPECT_EQ(b.size, 65536u);
  EXPECT_EQ(b.hex, 255u);
  EXPECT_EQ(b.f, 2.5f);
  EXPECT_TRUE(b.flag);
  EXPECT_STREQ(b.pointer, "z");
  EXPECT_STREQ(b.buffer, "abc");
}

TEST(XmlAttributeBindingTest, Faults) {
  Bound b;
  uint32_t seen = 0;
  EXPECT_EQ(bind("<e f='2'/>", b, 1u << 1, &seen), KtErr::kBadNumber) << "size is required";
  // The mask is stored even though size is missing: f is entry 3, so its value is 8.
  EXPECT_EQ(seen, 1u << 3);
  EXPECT_EQ(b.f, 2.0f) << "the others are filled first";
  seen = 77;
  EXPECT_EQ(bind("<e i='x'/>", b, 0, &seen), KtErr::kIoError);
  EXPECT_EQ(seen, 77u) << "not stored after a failed conversion";
  EXPECT_EQ(bind("<e size='12Q'/>", b, 0, nullptr), KtErr::kIoError);
}

// One binding over one element: the code, the seen mask and the text of what the destination holds.
struct BindingCase {
  const char* element;
  uint32_t type;
  uint32_t entries;  // 1, or 2 entries of the same name and type
  uint32_t required;
  KtErrorCode code;
  uint32_t seen;
  const char* value;  // the first destination afterwards, printed
};

// Reads the destination through the type the entry wrote, so type must match what is stored there;
// another type would read the wrong bytes.
std::string printed(uint32_t type, const void* d) {
  char text[64];
  switch (type) {
    case KtXmlAttributeBindingEntry::kInt32: snprintf(text, sizeof(text), "%d", *static_cast<const int32_t*>(d)); break;
    case KtXmlAttributeBindingEntry::kInt64: snprintf(text, sizeof(text), "%lld", static_cast<long long>(*static_cast<const int64_t*>(d))); break;
    case KtXmlAttributeBindingEntry::kUInt64Hex:
      snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(*static_cast<const uint64_t*>(d)));
      break;
    case KtXmlAttributeBindingEntry::kFloat: snprintf(text, sizeof(text), "%g", static_cast<double>(*static_cast<const float*>(d))); break;
    case KtXmlAttributeBindingEntry::kDouble: snprintf(text, sizeof(text), "%g", *static_cast<const double*>(d)); break;
    case KtXmlAttributeBindingEntry::kBool: snprintf(text, sizeof(text), "%s", *static_cast<const bool*>(d) ? "true" : "false"); break;
    default: snprintf(text, sizeof(text), "?");
  }
  return text;
}

TEST(XmlAttributeBindingTest, CasesByType) {
  using E = KtXmlAttributeBindingEntry;
  // The binding is stricter about range than the getters above: 2147483648 is a fault here instead
  // of a clamp. It is looser about what follows a float, so 2.5m gives 2.5. Where -1 or all f is
  // expected after a fault, that is the value set beforehand, shown to be untouched.
  const BindingCase cases[] = {
      {"<e></e>", E::kInt32, 1, 0, 0, 0, "-1"},
      {"<e></e>", E::kInt32, 1, 1, KtErr::kBadNumber, 0, "-1"},
      {"<e v='TRUE'/>", E::kBool, 1, 0, 0, 1, "true"},
      {"<e v='1'/>", E::kBool, 1, 0, 0, 1, "true"},
      {"<e v='10'/>", E::kBool, 1, 0, 0, 1, "true"},
      {"<e v='yes'/>", E::kBool, 1, 0, 0, 1, "false"},
      {"<e v='abc'/>", E::kFloat, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='2.5m'/>", E::kFloat, 1, 0, 0, 1, "2.5"},  // converts as far as a number goes
      {"<e v='4' v='9'/>", E::kInt32, 1, 0, 0, 1, "4"},  // the repeat finds no free entry
      {"<e v='4' v='9'/>", E::kInt32, 2, 3, 0, 3, "4"},
      {"<e v='2147483647'/>", E::kInt32, 1, 0, 0, 1, "2147483647"},
      {"<e v='2147483648'/>", E::kInt32, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='-2147483649'/>", E::kInt32, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='9223372036854775808'/>", E::kInt64, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='-12'/>", E::kInt64, 1, 0, 0, 1, "-12"},
      {"<e v='ffffffffffffffff'/>", E::kUInt64Hex, 1, 0, 0, 1, "ffffffffffffffff"},
      {"<e v='1ffffffffffffffff'/>", E::kUInt64Hex, 1, 0, KtErr::kIoError, 0, "ffffffffffffffff"},
      {"<e v='1e39'/>", E::kFloat, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='-1e39'/>", E::kFloat, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='1e-50'/>", E::kFloat, 1, 0, 0, 1, "0"},  // an underflow is a small number, not a fault
      {"<e v='1e400'/>", E::kDouble, 1, 0, KtErr::kIoError, 0, "-1"},
      {"<e v='0.125'/>", E::kDouble, 1, 0, 0, 1, "0.125"},
  };
  for (const BindingCase& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " type " + std::to_string(c.type));
    // One slot serves every type. There are two, so that in the two-entry case the second v is
    // stored beside the first instead of over it.
    union {
      int32_t i32;
      int64_t i64;
      uint64_t u64;
      float f;
      double d;
      bool b;
    } first[2];
    // Clears all eight bytes first, because the smaller types below set just part of them. For
    // bool this is the whole preset, false.
    for (auto& v : first) v.u64 = 0;
    const bool hex = c.type == E::kUInt64Hex;
    for (auto& v : first) {
      if (c.type == E::kInt32) v.i32 = -1;
      else if (c.type == E::kFloat) v.f = -1;
      else if (c.type == E::kDouble) v.d = -1;
      else if (c.type == E::kInt64) v.i64 = -1;
      else if (hex) v.u64 = ~0ull;
    }
    KtMemoryReadStream stream(c.element, static_cast<uint32_t>(strlen(c.element)));
    KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
    KtXmlReaderNode node;
    ASSERT_EQ(reader.begin(), 0);
    ASSERT_EQ(reader.nextNode(node), 0);
    KtXmlAttributeBinding<2> binding;
    // Both entries are filled in, but count decides how many the binding uses.
    for (uint32_t i = 0; i < 2; ++i) binding.entries[i] = {c.type, "v", &first[i], 0, 0};
    binding.count = c.entries;
    binding.requiredMask = c.required;
    uint32_t seen = 77;
    KtErrorScope scope;
    EXPECT_EQ(binding.read(reader, &seen), c.code);
    if (c.code != 0) {
      EXPECT_EQ(scope.code, c.code) << "reported";
    }
    // A missing required attribute, kBadNumber, still stores the mask; a failed conversion,
    // kIoError, leaves the 77.
    EXPECT_EQ(seen, c.code == KtErr::kIoError ? 77u : c.seen) << "the mask is not written after a bad number";
    EXPECT_EQ(printed(c.type, &first[0]), c.value);
  }
}

} // namespace
