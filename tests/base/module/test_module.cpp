// Module factories, context sets, update lists with sub-steps and context switches.
#include "base/module/kt_module.h"

#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/module/kt_module_context_set.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_update_list.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its hooks and the deltas it was stepped with.
struct CountingModule : KtModule {
  int activations = 0, deactivations = 0, steps = 0, updates = 0;
  std::vector<double> realDeltas, gameDeltas;
  // The comma expression counts the call and answers 0, so the hook reports success.
  KtErrorCode activate() override { return ++activations, 0; }
  KtErrorCode deactivate() override { return ++deactivations, 0; }
  KtErrorCode updateStep(const KtFrameTime& t) override {
    ++steps;
    realDeltas.push_back(t.realDelta);
    gameDeltas.push_back(t.gameDelta);
    return 0;
  }
};

// Overrides update without forwarding: one call a frame.
struct WholeFrameModule : CountingModule {
  // Answers 7 so a test can see a module's error come back from the list. It never calls
  // updateStep, so steps grows only when the list calls updateStep itself.
  KtErrorCode update(const KtFrameTime& t) override {
    ++updates;
    realDeltas.push_back(t.realDelta);
    return 7;
  }
};

// Both factories carry one name. Globals of one source file are constructed in the order they are
// defined, so g_first registers before g_second; swapping the two lines would change which one
// find answers.
KtModuleFactoryOf<CountingModule> g_first("TestCountingModule");
KtModuleFactoryOf<WholeFrameModule> g_second("TestCountingModule");  // registered later: wins

KtFrameTime frame(double delta) {
  KtFrameTime t;
  t.realDelta = t.gameDelta = delta;
  return t;
}

KtIAllocPool* pool() { return &KtMemorySystem::getDefault(); }

} // namespace

TEST(ModuleFactory, FindIsExactAndTheLaterRegistrationWins) {
  EXPECT_EQ(KtModuleFactory::find("TestCountingModule"), &g_second);
  EXPECT_EQ(KtModuleFactory::find("testcountingmodule"), nullptr);
  EXPECT_EQ(KtModuleFactory::find("TestCounting"), nullptr);
  EXPECT_EQ(KtModuleFactory::find(nullptr), nullptr);
  KtModule* module = g_first.create(pool());
  ASSERT_NE(module, nullptr);
  // CountingModule declares no type of its own, so the type it reports is the one inherited from
  // the base class.
  EXPECT_STREQ(module->getType()->shortName, "Module");
  // The module lives in pool memory, so its destructor is called by hand and the memory then goes
  // back to the same pool.
  module->~KtModule();
  (void)pool()->deallocate(module);
  KtFailingPool exhausted(KtMemorySystem::getDefault(), 0);
  EXPECT_EQ(g_first.create(&exhausted), nullptr);
}

TEST(ModuleBase, DefaultUpdateCallsUpdateStepOnceWithTheSameRecord) {
  CountingModule module;
  KtFrameTime t = frame(0.25);
  // The two deltas differ, so the checks below would notice one being copied over the other.
  t.gameDelta = 0;
  EXPECT_EQ(module.update(t), 0);
  ASSERT_EQ(module.steps, 1);
  EXPECT_EQ(module.realDeltas[0], 0.25);
  EXPECT_EQ(module.gameDeltas[0], 0.0);
}

TEST(ModuleContextSet, SetOperations) {
  KtModuleContextSet empty, always(KtModuleContextSet::kAlways), a(pool(), 5), b(pool(), 9), a2(pool(), 5);
  // The empty set meets nothing, not even ALWAYS, which is why a module with an empty mask is
  // never activated.
  EXPECT_FALSE(KtModuleContextSet::intersects(empty, always));
  EXPECT_TRUE(KtModuleContextSet::intersects(always, a));
  EXPECT_FALSE(KtModuleContextSet::intersects(a, b));
  EXPECT_TRUE(a == a2);
  KtModuleContextSet ab = b;
  ASSERT_EQ(ab.unite(a), 0);
  ASSERT_EQ(ab.unite(a), 0);  // no duplicates
  ASSERT_EQ(ab.getCount(), 2u);
  // Ids are read back in ascending order, not in the order of joining: the set held 9 before 5 was
  // added.
  EXPECT_EQ(ab.getId(0), 5);
  EXPECT_EQ(ab.getId(1), 9);
  KtModuleContextSet out;
  ASSERT_EQ(KtModuleContextSet::intersection(ab, b, out), 0);
  EXPECT_TRUE(out == b);
  // The result set still holds 9 from the call above, so this also shows that intersection
  // replaces the old content.
  ASSERT_EQ(KtModuleContextSet::intersection(a, b, out), 0);
  EXPECT_TRUE(out.isEmpty());
  ASSERT_EQ(KtModuleContextSet::intersection(always, ab, out), 0);
  EXPECT_TRUE(out == ab);
  KtModuleContextSet u = empty;
  ASSERT_EQ(u.unite(always), 0);
  EXPECT_EQ(u.getKind(), KtModuleContextSet::kAlways);
  EXPECT_FALSE(always == ab);
}

TEST(ModuleUpdateList, StepCountTable) {
  struct Case {
    double delta, maxStep;
    // A maxCount of 0 means no cap. 0.05 / 0.02 is 2.5 and rounds up to 3 steps, or 2 under a cap
    // of 2. A zero or negative maxStep gives 0, and so does 1e300 / 1e-300, whose quotient
    // overflows a double.
    uint32_t maxCount, expected;
  } cases[] = {
      {0.05, 0.02, 0, 3}, {0.05, 0.02, 2, 2}, {0.02, 0.02, 0, 1}, {0.01, 0.02, 0, 1},
      {0.05, 0.0, 0, 0},  {0.05, -1.0, 0, 0}, {1e300, 1e-300, 0, 0}, {0.04, 0.02, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KtModuleUpdateList::stepCount(c.delta, c.maxStep, c.maxCount), c.expected) << c.delta << " " << c.maxStep;
}

TEST(ModuleUpdateList, SubStepsDivideTheDeltas) {
  CountingModule capped, uncapped, exact;
  WholeFrameModule whole;
  KtModuleUpdateList list(pool());
  KtModuleContextSet always(KtModuleContextSet::kAlways);
  ASSERT_EQ(list.add(2, "capped", always, 0.02, 2, &capped), 0);
  ASSERT_EQ(list.add(1, "uncapped", always, 0.02, 0, &uncapped), 0);
  ASSERT_EQ(list.add(3, "whole", always, 0.02, 0, &whole), 0);
  ASSERT_EQ(list.add(1, "exact", always, 0.05, 0, &exact), 0);
  EXPECT_STREQ(list.getEntry(1).name.c_str(), "exact");  // equal orders keep insertion order
  // The orders 2, 1, 3, 1 sort to uncapped, exact, capped, whole. The 7 comes from whole, the only
  // module here that answers an error.
  EXPECT_EQ(list.update(frame(0.05)), 7);
  ASSERT_EQ(uncapped.steps, 3);
  for (double d : uncapped.realDeltas) EXPECT_DOUBLE_EQ(d, 0.05 / 3);
  // The cap wins over the step limit: two steps of 0.025 cover the frame although each is longer
  // than 0.02.
  ASSERT_EQ(capped.steps, 2);
  for (double d : capped.gameDeltas) EXPECT_DOUBLE_EQ(d, 0.025);
  EXPECT_EQ(exact.steps, 1);
  EXPECT_EQ(whole.updates, 1);  // sees only the last call, with the divided delta
  // Three sub-steps are two updateStep calls and a final update. This module's update does not
  // forward, so steps stays at 2, while uncapped reaches 3 through the default update.
  EXPECT_EQ(whole.steps, 2);
  EXPECT_DOUBLE_EQ(whole.realDeltas.back(), 0.05 / 3);
}

TEST(ModuleUpdateList, ContextsActivateDeactivateAndGateUpdates) {
  const int32_t inGame = 1, paused = 2;
  CountingModule game, menu, never;
  KtModuleContextSet both(pool(), inGame);
  ASSERT_EQ(both.unite(KtModuleContextSet(pool(), paused)), 0);
  KtModuleUpdateList list(pool());
  // With a step limit of 1.0, a frame of 0.1 is a single step, so steps counts the frames in which
  // a module was active.
  ASSERT_EQ(list.add(1, "game", KtModuleContextSet(pool(), inGame), 1.0, 0, &game), 0);
  ASSERT_EQ(list.add(2, "menu", both, 1.0, 0, &menu), 0);
  ASSERT_EQ(list.add(3, "never", KtModuleContextSet(), 1.0, 0, &never), 0);
  ASSERT_EQ(list.update(frame(0.1)), 0);  // pending starts as ALWAYS
  EXPECT_EQ(game.activations, 1);
  EXPECT_EQ(menu.activations, 1);
  EXPECT_EQ(never.activations, 0);
  list.setPendingContexts(KtModuleContextSet(pool(), paused));
  ASSERT_EQ(list.update(frame(0.1)), 0);
  EXPECT_EQ(game.deactivations, 1);
  EXPECT_EQ(menu.activations, 1);  // kept, not activated twice
  EXPECT_EQ(menu.deactivations, 0);
  // The switch comes before the stepping, so game gets no step in the frame that deactivates it.
  EXPECT_EQ(game.steps, 1);
  EXPECT_EQ(menu.steps, 2);
  EXPECT_EQ(never.steps, 0);
  // PAUSED therefore stays active and menu is stepped a third time.
  list.setPendingContexts(KtModuleContextSet());  // empty: no request
  ASSERT_EQ(list.update(frame(0.1)), 0);
  EXPECT_EQ(menu.steps, 3);
}
