// The system-event registry: started once with its pool, owning what it adopts until its
// shutdown, and refusing with a code and a log line when its pool has no room.
#include "platform/host/kt_system_event_registry.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions, so a test sees what the shutdown destroyed.
struct Counted : KtSystemEventRegistry::Object {
  explicit Counted(int& destroyed) : destroyed(destroyed) {}
  ~Counted() override { ++destroyed; }
  int& destroyed;
};

TEST(SystemEventRegistry, AStartedRegistryOwnsWhatItAdoptsUntilItsShutdown) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  KtFailingPool other(KtMemorySystem::getDefault());
  KtSystemEventRegistry registry;
  EXPECT_FALSE(registry.isInitialised());
  ASSERT_EQ(registry.initialise(&pool), 0);
  EXPECT_EQ(registry.initialise(&other), 0) << "started once";
  EXPECT_EQ(registry.getAllocator(), &pool);
  EXPECT_DOUBLE_EQ(registry.getTimeStep(), 0.001);
  int destroyed = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(registry.adopt(ktPoolNew<Counted>(&pool, destroyed)), 0);
  EXPECT_EQ(registry.getOwnedCount(), 3u);
  registry.shutdown();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(pool.liveBlocks(), 0u) << "the objects and the list are freed";
  EXPECT_EQ(other.liveBlocks(), 0u);
  EXPECT_FALSE(registry.isInitialised());
  EXPECT_EQ(registry.getAllocator(), nullptr);
  registry.shutdown();  // twice: nothing more
  ASSERT_EQ(registry.initialise(&other), 0) << "a shut-down registry starts again";
  EXPECT_EQ(registry.getAllocator(), &other);
}

TEST(SystemEventRegistry, RefusalsAreCodesWithALogLineAndChangeNothing) {
  KtCaptureLog log;
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtSystemEventRegistry registry;
  int destroyed = 0;
  Counted kept(destroyed);
  EXPECT_EQ(registry.adopt(&kept), KtErr::kNotFound) << "not started";
  EXPECT_EQ(registry.initialise(nullptr), KtErr::kInvalid);
  EXPECT_EQ(registry.initialise(&pool), KtErr::kNoMemory) << "no room for the list";
  EXPECT_FALSE(registry.isInitialised());
  pool.failAt(1);  // the list, then not its first block
  ASSERT_EQ(registry.initialise(&pool), 0);
  EXPECT_EQ(registry.adopt(&kept), KtErr::kNoMemory) << "the list cannot grow";
  EXPECT_EQ(registry.getOwnedCount(), 0u);
  EXPECT_EQ(registry.adopt(nullptr), KtErr::kInvalid);
  EXPECT_EQ(log.lines().size(), 5u) << "one line each";
  registry.shutdown();
  EXPECT_EQ(destroyed, 0) << "the caller kept the refused object";
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

} // namespace
