// Hash-map value containers.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_map.h"
#include "base/value/kt_value_type.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Gives -1 for a missing value. The numbers stored in these tests are zero or more, so -1 cannot
// be mistaken for a stored one.
int32_t intOf(KtValue* v) { return v ? *static_cast<int32_t*>(v->getData()) : -1; }
} // namespace

TEST(ValueMap, SameNameTwiceIsRefusedAndKeepsTheFirst) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueMap map(&pool);
    KtShortName speed("speed");
    ASSERT_EQ(map.addValueFromText(speed, KtValueType::named("int32"), "1"), KtErr::kOk);
    KtOwnedValue two(KtValueType::named("int32"));
    ASSERT_EQ(two.fromText("2"), KtErr::kOk);
    // A duplicate is an error here, where the list container accepts it and finds the newer value.
    EXPECT_EQ(map.addValueCopy(speed, two), KtErr::kAlreadyExists);
    EXPECT_EQ(intOf(map.findValue(speed)), 1);
    EXPECT_EQ(map.findValue(KtShortName("Speed")), nullptr);  // all 16 bytes compared

    KtIValueContainer* child = nullptr;
    ASSERT_EQ(map.createContainer(0, 0, child), KtErr::kOk);
    ASSERT_EQ(map.addContainer(KtShortName("kart"), child), KtErr::kOk);
    // The child is filled after it was handed to the map: the map now owns it, but the pointer
    // still reaches the same container, as the lookup below shows.
    ASSERT_EQ(child->addValueFromText(KtShortName("n"), KtValueType::named("int32"), "9"), KtErr::kOk);
    EXPECT_EQ(intOf(map.findContainer(KtShortName("kart"))->findValue(KtShortName("n"))), 9);
    KtIValueContainer* again = nullptr;
    ASSERT_EQ(map.createContainer(0, 0, again), KtErr::kOk);
    EXPECT_EQ(map.addContainer(KtShortName("kart"), again), KtErr::kAlreadyExists);
    again->destroy();  // still the caller's after a refused add
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueMap, ManyNamesAcrossRehashes) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtValueMap map(&pool);
    for (int i = 0; i < 300; ++i) {
      std::string n = "value" + std::to_string(i);
      ASSERT_EQ(map.addValueFromText(KtShortName(n.c_str()), KtValueType::named("int32"), std::to_string(i).c_str()), KtErr::kOk);
    }
    // Lookups start after the last insert, so a name lost or misplaced while the tables grew is
    // found here.
    for (int i = 0; i < 300; ++i) {
      std::string n = "value" + std::to_string(i);
      EXPECT_EQ(intOf(map.findValue(KtShortName(n.c_str()))), i);
    }
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(ValueMap, RefusedValueOrNodeAnswers12AndLeavesTheMapUnchanged) {
  // Allocations 0 and 1 are the two tables, 2 the new value, 3 the map node.
  for (int64_t failAt : {2, 3}) {
    SCOPED_TRACE(failAt);
    KtFailingPool pool(KtMemorySystem::getDefault(), failAt);
    {
      KtValueMap map(&pool);
      EXPECT_EQ(map.addValueFromText(KtShortName("a"), KtValueType::named("int32"), "5"), KtErr::kNoMemory);
      EXPECT_EQ(map.findValue(KtShortName("a")), nullptr);
      EXPECT_EQ(map.values.count(), 0u);
    }
    // Confirms that the planned refusal took place. If the number of earlier allocations changes,
    // the indexes in the loop must change with it.
    EXPECT_TRUE(pool.injected());
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
}
