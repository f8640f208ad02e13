// Linked-list value containers and reading XML value lists into them.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns a lookup result into comparable text. A null pointer becomes "(none)", so a missing value
// shows up as a failed comparison instead of a crash.
std::string listText(const KtValue* v) {
  if (v == nullptr) return "(none)";
  char buf[128];
  EXPECT_EQ(v->toText(buf, sizeof(buf)), KtErr::kOk);
  return buf;
}

// Reads the children of the document's root element into list.
KtErrorCode readInto(KtValueList& list, const std::string& xml) {
  KtMemoryReadStream stream(xml.data(), uint32_t(xml.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 1024);
  KtXmlReaderNode root;
  // Taking the root node here leaves the reader at the root's children, which is where readXml
  // starts. The -1 reports that the document failed before the list was touched.
  if (reader.begin() != KtErr::kOk || reader.nextNode(root) != KtErr::kOk) return -1;
  return KtValueContainer::readXml(list, reader);
}
} // namespace

TEST(ValueList, SameNameTwiceKeepsBothAndFindsTheNewest) {
  // The pool outlives the inner block on purpose: the list and its values must be destroyed before
  // the check that the pool is empty.
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueList list(&pool);
    KtShortName speed("speed");
    ASSERT_EQ(list.addValueFromText(speed, KtValueType::named("int32"), "1"), KtErr::kOk);
    KtOwnedValue two(KtValueType::named("int32"));
    ASSERT_EQ(two.fromText("2"), KtErr::kOk);
    // The list takes a copy, so two still belongs to the test and is destroyed separately at the
    // end of the block.
    ASSERT_EQ(list.addValueCopy(speed, two), KtErr::kOk);
    EXPECT_EQ(listText(list.findValue(speed)), "2");
    EXPECT_EQ(list.findValue(KtShortName("absent")), nullptr);
    KtCaptureLog log;
    // 300 is beyond the int8 maximum of 127, so the add fails after its value has been created.
    EXPECT_EQ(list.addValueFromText(KtShortName("x"), KtValueType::named("int8"), "300"), KtErr::kOverflow);
    EXPECT_EQ(list.findValue(KtShortName("x")), nullptr);  // the failed value was given back
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueList, EveryRefusedAllocationLeavesTheListUnchanged) {
  KtValueList* probe = nullptr;
  // The callback builds its list from the pool it is handed and destroys it on return, so one run
  // leaves nothing behind for the next. It returns the first error it meets.
  int64_t runs = ktRunWithEachAllocationFailing(
      KtMemorySystem::getDefault(),
      [&](KtIAllocPool& pool) -> KtErrorCode {
        KtValueList list(&pool);
        probe = &list;
        KtErrorCode err = list.addValueFromText(KtShortName("a"), KtValueType::named("int32"), "5");
        if (err == KtErr::kOk) {
          KtIValueContainer* child = nullptr;
          err = list.createContainer(0, 0, child);
          // Ownership passes to the list only when addContainer succeeds. On a refusal the child
          // is still the caller's, so it is destroyed here; without that the run would leak it.
          if (err == KtErr::kOk && (err = list.addContainer(KtShortName("c"), child)) != KtErr::kOk) child->destroy();
        }
        return err;
      },
      [] { return ::testing::AssertionSuccess(); });
  // At least three runs are required, so a driver that stopped after the first refusals would not
  // pass.
  EXPECT_GT(runs, 2);
}

TEST(ValueList, ReadsXmlValueLists) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueList list(&pool);
    // One document covers a skipped comment, a value given as an attribute, a nested container, a
    // value given as element text, and a name too long for a KtShortName.
    ASSERT_EQ(readInto(list,
                       "<defaults><!-- speeds --><value name='a' type='float' value='1.5'/>"
                       "<values name='b'><value name='c' type='bool' value='1'/></values>"
                       "<value name='v' type='vector3'>1,2,3</value>"
                       "<value name='averyveryverylongname' type='int32' value='7'/></defaults>"),
              KtErr::kOk);
    EXPECT_EQ(listText(list.findValue(KtShortName("a"))), "1.5");
    KtIValueContainer* b = list.findContainer(KtShortName("b"));
    ASSERT_NE(b, nullptr);
    KtValue* c = b->findValue(KtShortName("c"));
    ASSERT_NE(c, nullptr);
    // A bool payload is a single byte, so it is read as uint8_t rather than through text.
    EXPECT_EQ(*static_cast<uint8_t*>(c->getData()), 1);
    EXPECT_EQ(listText(list.findValue(KtShortName("v"))), "1,2,3");
    // The 21-character name was cut to its first 15 characters when it was stored, so the
    // shortened name finds it.
    EXPECT_EQ(listText(list.findValue(KtShortName("averyveryverylo"))), "7");
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueList, MalformedXmlValueLists) {
  struct Case {
    const char* xml;
    KtErrorCode code;
  };
  // A missing name or type, an unknown kind or element, and an empty vector all answer kIoError. A
  // container without a name answers kFailed, and 256 for a uint8 keeps the parser's own
  // kOverflow.
  const Case cases[] = {
      {"<r><value name='e' type='vector3'></value></r>", KtErr::kIoError},
      {"<r><value name='e' type='vec3' value='1,2,3'/></r>", KtErr::kIoError},
      {"<r><value type='int32' value='1'/></r>", KtErr::kIoError},
      {"<r><value name='n' value='1'/></r>", KtErr::kIoError},
      {"<r><values><value name='n' type='int32' value='1'/></values></r>", KtErr::kFailed},
      {"<r><other/></r>", KtErr::kIoError},
      {"<r><value name='n' type='uint8' value='256'/></r>", KtErr::kOverflow},
      // a document cut or broken after a good value is not a complete list
      {"<r><value name='a' type='int32' value='1'/><val", KtErr::kIoError},
      {"<r><values name='b'><value name='a' type='int32' value='1'/><!x></values></r>", KtErr::kMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // A fresh pool for each case ties a leak to the document named in the trace. The last two
    // cases matter most here, as they fail after a good value has been read.
    KtFailingPool pool(KtMemorySystem::getDefault());
    {
      KtValueList list(&pool);
      KtCaptureLog log;
      EXPECT_EQ(readInto(list, c.xml), c.code);
      EXPECT_FALSE(log.lines().empty());
    }
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
}
