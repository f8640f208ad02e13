// The debug-draw group registry that "ddenable" switches, and the handle arena.
#include "gfx/kt_debug_draw_groups.h"
#include "gfx/kt_gfx_system.h"
#include "gfx/kt_handle_arena.h"
#include "base/app/kt_engine_areas.h"
#include "base/core/memory/kt_memory_system.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>

// Checks the list of switched-off debug-draw groups, on a registry of its own and through the
// graphics area, and then the handle arena's block layout and tear-down. The registry stores
// disabled names only, so a name it has never seen counts as enabled. Enabling answers not found
// even when it did remove a name, so callers must ask isDisabled for the outcome.
TEST(DebugDrawGroups, DisabledNamesAreKeptOnceAndEnablingAnswersTwo) {
  KtDebugDrawGroups groups(&KtMemorySystem::getDefault());
  EXPECT_EQ(groups.enableGroup("ai"), KtErr::kNotFound);
  ASSERT_EQ(groups.disableGroup("ai"), 0);
  ASSERT_EQ(groups.disableGroup("physics"), 0);
  // A name already in the list is accepted but not stored twice, so the count stays at 2.
  ASSERT_EQ(groups.disableGroup("ai"), 0);
  EXPECT_EQ(groups.disabledCount(), 2u);
  EXPECT_TRUE(groups.isDisabled("ai"));
  KtErrorScope scope;
  EXPECT_EQ(groups.enableGroup("ai"), KtErr::kNotFound) << "the scan ends on not found, also after a removal";
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_FALSE(groups.isDisabled("ai"));
  EXPECT_TRUE(groups.isDisabled("physics"));
  // Names keep 31 characters, as the console's fixed strings do.
  ASSERT_EQ(groups.disableGroup("a-very-long-debug-draw-group-name-indeed"), 0);
  EXPECT_TRUE(groups.isDisabled("a-very-long-debug-draw-group-na"));
}

TEST(DebugDrawGroups, TheGraphicsAreaForwardsTheConsoleSwitch) {
  KtIGfxArea& area = KtGfxSystem::area();
  ASSERT_EQ(area.switchDebugDrawGroup("ddtest", false), 0);
  // The area works on the shared instance, which outlives this test, so the test uses a name of
  // its own and leaves it enabled.
  EXPECT_TRUE(KtDebugDrawGroups::instance().isDisabled("ddtest"));
  EXPECT_EQ(area.switchDebugDrawGroup("ddtest", true), KtErr::kNotFound);
  EXPECT_FALSE(KtDebugDrawGroups::instance().isDisabled("ddtest"));
  EXPECT_EQ(area.switchDebugDrawGroup("ddtest", true), KtErr::kNotFound);
}

TEST(HandleArena, TearDownEmptiesEveryRecordedOwnerAndReturnsTheBlock) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  uint32_t handles[3] = {7, 8, 9};
  {
    auto arena = std::make_unique<KtHandleArena>(&pool, 100);
    // 100 bytes hold six whole blocks of 16, so 96 are usable and the last 4 are not.
    EXPECT_EQ(arena->blockCount(), 6u);
    EXPECT_EQ(arena->end() - arena->start(), 96);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena->start()) % 16, 0u);
    EXPECT_EQ(arena->current(), arena->start());
    EXPECT_EQ(arena->usedCount(), 0u);
    // The first and last entries are recorded to show that tear-down walks the full table; the
    // middle handle has no entry and keeps its 8.
    arena->entry(0).ownerReference = &handles[0];
    arena->entry(KtHandleArena::kEntries - 1).ownerReference = &handles[2];
  }
  EXPECT_EQ(handles[0], 0u);
  EXPECT_EQ(handles[1], 8u);
  EXPECT_EQ(handles[2], 0u);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(HandleArena, ARefusedBlockLeavesAnEmptyArena) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  pool.failAt(0);
  KtHandleArena arena(&pool, 64);
  EXPECT_EQ(arena.start(), nullptr);
  EXPECT_EQ(arena.blockCount(), 0u);
}
