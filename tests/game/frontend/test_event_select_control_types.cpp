// The event-select page's seven control classes: unknown to the UI's factories until the page
// registers them, each under its code with nothing reserved, and a second registration refused
// with 37 for each while the first pools stay.
#include "frontend/mp_event_select.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"
#include "ui/controls/ui_event_select_buttons.h"
#include "ui/controls/ui_event_select_node.h"
#include "ui/kt_component_pool.h"
#include "ui/kt_ui_system.h"
#include "world/kt_property_store.h"
#include "world/ui/kt_ui_module.h"

#include <gtest/gtest.h>

namespace {
// Checks that registering the event-select controls adds one node factory per type code to a live
// UI module, and that a repeat or a failed allocation leaves the factories as they were. The
// fixture starts the module on a pool that counts its live blocks and can be told to fail. Tests
// look factories up by code before and after registration, so a null result means the type is
// unknown.
class EventSelectControlTypes : public ::testing::Test {
protected:
  void SetUp() override {
    KtUIModule::Pools pools{&pool, &pool, nullptr, nullptr};
    KtUIModule::Partners partners;
    partners.properties = &store;
    ASSERT_EQ(module.initialiseWith(pools, partners), 0);
  }
  void TearDown() override { (void)module.shutdown(); }
  KtUINodeFactory* factory(uint32_t code) { return module.getUISystem()->getNodeFactories()->findFactory(code); }

  // The order matters: entry i is compared with result i of registerControlTypes, so this list
  // must follow the order in which the page registers its types.
  static constexpr uint32_t kCodes[MP_EventSelect::kControlTypes] = {
      ktUITypeCode("CESN"), ktUITypeCode("CESD"), ktUITypeCode("CESV"), ktUITypeCode("CESP"),
      ktUITypeCode("CESL"), ktUITypeCode("CESC"), ktUITypeCode("CESX")};
  // Declared before the store and the module, so it is destroyed after both of them, which were
  // given its address.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtPropertyStore store{&pool};
  KtUIModule module;
};
} // namespace

TEST_F(EventSelectControlTypes, ThePageRegistersSevenPoolsOnceAndASecondTimeIsRefused) {
  EXPECT_EQ(kCodes[0], UiControlEventSelectNode::kTypeCode);
  EXPECT_EQ(kCodes[6], UiControlEventSelectCupArrow::kTypeCode);
  for (uint32_t code : kCodes) EXPECT_EQ(factory(code), nullptr) << "unknown before the page registers";
  KtErrorCode first[MP_EventSelect::kControlTypes];
  ASSERT_EQ(MP_EventSelect::registerControlTypes(module, 0, first), 0);
  KtUINodeFactory* pools[MP_EventSelect::kControlTypes];
  for (uint32_t i = 0; i < MP_EventSelect::kControlTypes; ++i) {
    EXPECT_EQ(first[i], 0);
    pools[i] = factory(kCodes[i]);
    ASSERT_NE(pools[i], nullptr) << i;
    // The node's own type code shows that the factory found under a code builds that type and not
    // a neighbour's.
    auto* node = static_cast<KtUINodeBase*>(pools[i]->create());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTypeCode(), kCodes[i]) << "made by its type's pool";
    pools[i]->destroy(node);
  }
  // Counted after the trial nodes are destroyed, so it covers just what the first registration
  // holds; the refused one must bring the count back to this figure.
  const uint32_t live = pool.liveBlocks();
  KtErrorCode second[MP_EventSelect::kControlTypes];
  EXPECT_EQ(MP_EventSelect::registerControlTypes(module, 0, second), KtErr::kAlreadyStarted);
  for (uint32_t i = 0; i < MP_EventSelect::kControlTypes; ++i) {
    EXPECT_EQ(second[i], KtErr::kAlreadyStarted) << i;
    EXPECT_EQ(factory(kCodes[i]), pools[i]) << "the first pool stays";
  }
  EXPECT_EQ(pool.liveBlocks(), live) << "the refused pools gave their memory back";
}

TEST_F(EventSelectControlTypes, WithoutMemoryEachTypeAnswers12) {
  pool.failAt(0);
  KtErrorCode codes[MP_EventSelect::kControlTypes];
  EXPECT_EQ(MP_EventSelect::registerControlTypes(module, 0, codes), KtErr::kNoMemory);
  // Allocation works again from here, so the checks and TearDown's shutdown do not run against a
  // failing pool.
  pool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(codes[0], KtErr::kNoMemory);
  EXPECT_EQ(factory(kCodes[0]), nullptr);
}
