// Configuration store: file format, overlays, getters' conversions and failure handling.
#include "base/config/kt_config_store.h"
#include "base/core/kt_string.h"
#include "base/core/kt_string_ref.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Stream and reader live for this one call, so the store alone carries anything from one load to
// the next.
KtErrorCode loadText(KtConfigStore& store, const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  return store.load(reader);
}

// Every getter failure reads as "<absent>", not just a missing key; a value too long for the
// 256-character buffer would look the same.
std::string value(KtConfigStore& store, const char* key) {
  KtFixedString<256> out;
  return store.getString(key, out, "<absent>") == 0 ? out.c_str() : "<absent>";
}

// The pool is declared before the store and so destroyed after it, because the store's table is
// created on that pool.
struct ConfigFixture : ::testing::Test {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtConfigStore store;
  void SetUp() override { ASSERT_EQ(store.create(&pool), 0); }
};
} // namespace

// Element names match in any case. A nested property extends its parent's key, a configset without
// a name adds nothing to it, and an inner config keeps the prefix. An unknown element is skipped
// with all it contains.
TEST_F(ConfigFixture, FileFormatBuildsDottedKeys) {
  ASSERT_EQ(loadText(store, R"(<?xml version="1.0"?>
<config>
  <configset name="Renderer"><CONFIGSET name="Global">
    <property name="messageQueueSize" value="64"/>
  </CONFIGSET></configset>
  <ConfigSet name="TimeManager"><Property name="mode" value="fixed">
    <property name="step" value="16"/></Property></ConfigSet>
  <property name="noValue"/>
  <property value="nameless"/>
  <other name="skipped"><property name="hidden" value="1"/></other>
  <configset><property name="flat" value="f"/></configset>
  <configset name="A"><config><property name="inner" value="i"/></config></configset>
</config>)"), 0);
  const std::pair<const char*, const char*> expected[] = {
      {"Renderer.Global.messageQueueSize", "64"},
      {"TimeManager.mode", "fixed"},
      {"TimeManager.mode.step", "16"},
      {"noValue", ""},
      {"hidden", "<absent>"},
      {"skipped.hidden", "<absent>"},
      {"flat", "f"},
      {"A.inner", "i"},
  };
  for (const auto& [key, text] : expected) EXPECT_EQ(value(store, key), text) << key;
  // Eight rows less the two absent ones; the property without a name makes no pair either.
  EXPECT_EQ(store.getCount(), 6u);
}

// A dotted property name and a property inside a configset give the same key, so the second file
// replaces "Game.laps" and leaves "Game.ai" alone.
TEST_F(ConfigFixture, LaterFilesOverrideEarlierOnes) {
  ASSERT_EQ(loadText(store, "<config><property name='Game.laps' value='3'/><property name='Game.ai' value='8'/></config>"), 0);
  ASSERT_EQ(loadText(store, "<config><configset name='Game'><property name='laps' value='5'/></configset></config>"), 0);
  EXPECT_EQ(value(store, "Game.laps"), "5");
  EXPECT_EQ(value(store, "Game.ai"), "8");
  EXPECT_EQ(store.getCount(), 2u);
}

TEST_F(ConfigFixture, GetterConversions) {
  const std::pair<const char*, const char*> values[] = {
      {"k16", "16K"}, {"m15", "1.5M"}, {"hex", "0x20"}, {"k2", "2k"}, {"oct", "010"},
      {"abc", "abc"}, {"yes", "yes"}, {"true", "true"}, {"f", "2.5"}, {"sixteen", "0123456789abcdef"}};
  for (const auto& [key, text] : values) ASSERT_EQ(store.setValue(key, text), 0);

  struct UnsignedCase { const char* key; KtErrorCode code; uint32_t out; };
  // K and M are powers of 1024 and may follow a fraction: 1.5M is 1.5 * 1048576 = 1572864. The
  // lower-case k is refused, and then the output takes the default 7, not the 2 already read.
  for (const UnsignedCase& c : {UnsignedCase{"k16", 0, 16384}, {"m15", 0, 1572864}, {"hex", 0, 32}, {"k2", KtErr::kOutOfDomain, 7}}) {
    KtErrorScope scope;
    uint32_t out = 0;
    EXPECT_EQ(store.getUnsigned(c.key, out, 7), c.code) << c.key;
    EXPECT_EQ(out, c.out) << c.key;
    EXPECT_EQ(scope.code, c.code) << c.key;
  }
  int32_t i = 0;
  EXPECT_EQ(store.getInt("oct", i, -1), 0);
  // A leading zero means octal, so "010" is 8.
  EXPECT_EQ(i, 8);
  EXPECT_EQ(store.getInt("abc", i, -1), KtErr::kOutOfDomain);
  EXPECT_EQ(i, -1);
  // Values out of range stick at the nearest limit and still answer kOk. 4294967296 is the telling
  // case: cut to 32 bits it would be 0.
  for (const auto& [text, saturated] : {std::pair<const char*, int32_t>{"99999999999", INT32_MAX},
                                        {"-99999999999", INT32_MIN}, {"4294967296", INT32_MAX}}) {
    ASSERT_EQ(store.setValue("wide", text), 0);
    EXPECT_EQ(store.getInt("wide", i, -1), KtErr::kOk) << text;
    EXPECT_EQ(i, saturated) << text;
  }
  bool b = true;
  // "yes" is not an accepted word: the call answers a code and the output takes the default.
  EXPECT_EQ(store.getBool("yes", b, true), KtErr::kNoItemLeft);
  EXPECT_TRUE(b);
  EXPECT_EQ(store.getBool("true", b, false), 0);
  EXPECT_TRUE(b);
  float f = 0;
  EXPECT_EQ(store.getFloat("f", f, 1.0f), 0);
  EXPECT_EQ(f, 2.5f);
  // Unlike getInt, getFloat does not refuse text without a number: it answers 0 and gives 0.0, not
  // the default 1.0.
  EXPECT_EQ(store.getFloat("abc", f, 1.0f), 0);
  EXPECT_EQ(f, 0.0f);
  KtFixedString<16> s;
  // The buffer holds 15 characters and the terminator, so the 16-character value does not fit. The
  // default is used instead and is itself cut to 15.
  EXPECT_EQ(store.getString("sixteen", s, "default text too long"), KtErr::kOverflow);
  EXPECT_STREQ(s.c_str(), "default text to");
}

// The caller learns of the missing key from the return code, but the error scope stays at 0, so
// optional keys leave no error behind.
TEST_F(ConfigFixture, AbsentKeyIsNotAnError) {
  KtErrorScope scope;
  int32_t i = 0;
  EXPECT_EQ(store.getInt("nope", i, 42), KtErr::kNotFound);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(scope.code, 0);
}

// The return code is the same as for an absent key, but here the scope records it too: a store
// without a table is an error, a missing key is not.
TEST(ConfigStore, WithoutTable) {
  KtConfigStore store;
  KtErrorScope scope;
  uint32_t u = 0;
  EXPECT_EQ(store.getUnsigned("x", u, 9), KtErr::kNotFound);
  EXPECT_EQ(u, 9u);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(loadText(store, "<config/>"), KtErr::kNotFound);
  ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
  EXPECT_EQ(store.create(&KtMemorySystem::getDefault()), KtErr::kAlreadyStarted);
}

// After a failed create the store behaves as if create had never been called, and the pool has
// nothing outstanding.
TEST(ConfigStore, CreateWithoutMemory) {
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtConfigStore store;
  EXPECT_EQ(store.create(&pool), KtErr::kNoMemory);
  EXPECT_EQ(store.setValue("a", "b"), KtErr::kNotFound);
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST_F(ConfigFixture, ErrorInsideConfigIsAnsweredAndReadingGoesOn) {
  const std::string longName(1100, 'x');
  KtCaptureLog log;
  KtErrorScope scope;
  // The failure ends the enclosing "config", so "after" is never stored, while "before" from the
  // same element is kept. The code is still answered at the end of the load.
  EXPECT_EQ(loadText(store, "<config><property name='before' value='1'/><configset name='S'><property name='" +
                                longName + "' value='2'/></configset><property name='after' value='3'/></config>"),
            KtErr::kOverflow);
  EXPECT_EQ(scope.code, KtErr::kOverflow);
  EXPECT_TRUE(log.contains("key too long"));
  EXPECT_EQ(value(store, "before"), "1");
  EXPECT_EQ(store.getCount(), 1u);  // the "config" element ended at the failure
  // outside a "config" element the failure ends the load at once
  EXPECT_EQ(loadText(store, "<configset name='T'><property name='" + longName + "'/></configset><property name='z' value='1'/>"),
            KtErr::kOverflow);
  EXPECT_EQ(value(store, "z"), "<absent>");
  // and the element around a failed "config" goes on with the right key
  EXPECT_EQ(loadText(store, "<configset name='U'><config><property name='" + longName +
                                "'/></config><property name='ok' value='1'/></configset>"),
            KtErr::kOverflow);
  // The key is "U.ok", so the prefix was restored to what it was before the failed inner element.
  EXPECT_EQ(value(store, "U.ok"), "1");
}

TEST_F(ConfigFixture, MalformedDocumentsFail) {
  const char* cases[] = {"<config><property name='a' value='1'></config>", "<config", "", "<config><a></b></config>"};
  for (const char* text : cases) {
    KtCaptureLog log;
    EXPECT_NE(loadText(store, text), 0) << text;
  }
}

// Replacing a value must get the new copy before the old one goes, or a refused allocation would
// lose both.
TEST_F(ConfigFixture, ReplacingKeepsTheOldValueWhenMemoryRunsOut) {
  ASSERT_EQ(store.setValue("Audio.volume", "7"), 0);
  pool.failAt(0);
  EXPECT_EQ(store.setValue("Audio.volume", "8"), KtErr::kNoMemory);
  EXPECT_EQ(value(store, "Audio.volume"), "7");
  pool.failAt(1);  // the value copy is had, the key copy is not
  EXPECT_EQ(store.setValue("Audio.other", "1"), KtErr::kNoMemory);
  EXPECT_EQ(value(store, "Audio.other"), "<absent>");
  // Turns the injected failure off again, so the last replacement shows that the store still works
  // after both refusals.
  pool.failAt(KtFailingPool::kNever);
  ASSERT_EQ(store.setValue("Audio.volume", "9"), 0);
  EXPECT_EQ(value(store, "Audio.volume"), "9");
}

TEST(ConfigStore, EveryAllocationFailureLeavesTheStoreAsItWas) {
  KtFailingPool base(KtMemorySystem::getDefault());
  KtConfigStore store;
  ASSERT_EQ(store.create(&base), 0);
  ASSERT_EQ(store.setValue("keep", "1"), 0);
  int n = 0;
  // Each round fails one allocation later than the last. Once a call finishes without reaching the
  // chosen allocation, every failure point has been tried and the loop ends; 200 merely keeps it
  // from running on.
  for (; n < 200; ++n) {
    base.failAt(n);
    const KtErrorCode code = store.setValue(("k" + std::to_string(n)).c_str(), "v");
    if (!base.injected()) break;
    EXPECT_EQ(code, KtErr::kNoMemory);
    EXPECT_EQ(value(store, "keep"), "1");
  }
  EXPECT_LT(n, 200);
}

TEST(ConfigStore, TableFullAnswers28) {
  KtConfigStore store;
  ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
  char key[16];
  // Fills the table with 65535 different keys, "k0" to "k65534". The next new key is refused with
  // kNoRoom although memory is still to be had.
  for (int i = 0; i < 0xFFFF; ++i) {
    KtString::format(key, sizeof key, "k%d", i);
    ASSERT_EQ(store.setValue(key, "v"), 0);
  }
  KtErrorScope scope;
  EXPECT_EQ(store.setValue("one more", "v"), KtErr::kNoRoom);
  EXPECT_EQ(scope.code, KtErr::kNoRoom);
  EXPECT_EQ(store.setValue("k5", "replaced"), 0);  // replacing needs no new pair
}
