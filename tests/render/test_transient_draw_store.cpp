// The transient draw store: its block's size and alignment, refusal, and the release that
// clears the words its slots point to and gives everything back.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_transient_draw_store.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(TransientDrawStore, InitTakesTheSizeRoundedDownToSixteenBytesAligned) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtTransientDrawStore store;
  ASSERT_EQ(store.init(&pool, 1000), KtErr::kOk);
  EXPECT_EQ(store.getUnitCount(), 62u);
  EXPECT_EQ(store.getBlockSize(), 992u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(store.getBlock()) % 16u, 0u);
  EXPECT_EQ(store.getWritePosition(), store.getBlock());
  EXPECT_EQ(pool.liveBlocks(), 1u);
  store.release();
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(store.getBlock(), nullptr);
  store.release();  // twice is harmless
}

TEST(TransientDrawStore, ReleaseClearsTheWordsItsSlotsPointTo) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  uint32_t holder = 77;
  {
    KtTransientDrawStore store;
    ASSERT_EQ(store.init(&pool, 64), KtErr::kOk);
    store.getSlots()[5].word = &holder;
  }
  EXPECT_EQ(holder, 0u);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(TransientDrawStore, RefusedBlockAnswersNoMemory) {
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtCaptureLog log;
  KtTransientDrawStore store;
  EXPECT_EQ(store.init(&pool, 256), KtErr::kNoMemory);
  EXPECT_EQ(store.getBlock(), nullptr);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}
