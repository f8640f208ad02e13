// The race objects' effect pools: acquiring and recycling entries, owners, the kinds that get a
// pool, and filling a pool as the race begins.
#include "race/systems/race_system_vfx_spawner.h"

#include "game/race/race_object_recorder.h"

#include <gtest/gtest.h>

namespace {
struct VFXSpawner : ::testing::Test {
  void SetUp() override { spawner.setObjectControl(&objects); }
  void kind(uint32_t k, int32_t poolSize, bool always = false) {
    RaceSystemVFXSpawner::KindSettings settings;
    std::snprintf(settings.vfxName, sizeof(settings.vfxName), "fx%u", k);
    settings.poolSize = poolSize;
    settings.alwaysEnabled = always;
    spawner.setKindSettings(k, settings);
  }
  static KtMatrix4 at(float x) {
    KtMatrix4 m;
    m.col[3].x = x;
    return m;
  }
  RaceObjectRecorder objects;
  RaceSystemVFXSpawner spawner;
};

// Pool size 2, three plays without a stop: the third recycles the first, whose owner can then
// neither move nor stop it.
TEST_F(VFXSpawner, AFullPoolRecyclesItsOldestEntry) {
  kind(2, 2);
  spawner.enableKind(2);
  spawner.onRaceActivate();
  VFXEntry* first = spawner.play(2, 100, 1, at(1.0f));
  VFXEntry* second = spawner.play(2, 200, 1, at(2.0f));
  ASSERT_TRUE(first != nullptr && second != nullptr && first != second);
  EXPECT_EQ(objects.made.size(), 2u);
  EXPECT_EQ(objects.made[0].templateName, "ParticleEffect");
  EXPECT_EQ(objects.made[0].autoStart, 1);
  EXPECT_EQ(objects.made[1].transform.col[3].x, 2.0f);
  VFXEntry* third = spawner.play(2, 300, 1, at(3.0f));
  EXPECT_EQ(third, first);
  EXPECT_EQ(objects.made.size(), 2u) << "nothing spawned once full";
  EXPECT_EQ(objects.find(first->object)->transform.col[3].x, 3.0f);
  spawner.moveEffect(first, 100, at(9.0f));
  EXPECT_EQ(objects.find(first->object)->transform.col[3].x, 3.0f);
  EXPECT_EQ(spawner.stopEffect(2, first, 100), 0);
  EXPECT_EQ(spawner.getPool(2)->inUseCount, 2u);
  EXPECT_EQ(spawner.stopEffect(2, third, 300), 1);
  EXPECT_EQ(spawner.getPool(2)->freeCount, 1u);
  EXPECT_EQ(spawner.stopEffect(2, third, 0), 0) << "stopped: no owner any more";
  EXPECT_EQ(spawner.play(2, 400, 1, at(4.0f)), first) << "a stopped entry is played again";
  spawner.onRaceDeactivate();
  EXPECT_EQ(objects.liveCount(), 0u);
  EXPECT_EQ(spawner.getPool(2), nullptr);
  EXPECT_EQ(spawner.kindEnabled[2], 0);
}

TEST_F(VFXSpawner, FillingThePoolsOnRaceEnterMakesTheFirstPlaysSpawnNothing) {
  kind(7, 3, true);
  spawner.setAllocateAllOnRaceEnter(true);
  spawner.onRaceActivate();
  ASSERT_EQ(objects.made.size(), 3u);
  EXPECT_EQ(objects.made[0].autoStart, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NE(spawner.play(7, 1 + i, 1, at(0.0f)), nullptr);
  EXPECT_EQ(objects.made.size(), 3u);
}

// Which kinds get a pool: enabled or "always_enabled" ones; size 0 plays nothing.
TEST_F(VFXSpawner, OnlyEnabledKindsWithRoomPlay) {
  kind(0, 2);                // neither enabled nor always
  kind(1, 2, true);          // always
  kind(3, 0);                // enabled, size 0
  kind(4, 100000);           // enabled, a size past the bound
  spawner.enableKind(3);
  spawner.enableKind(4);
  spawner.onRaceActivate();
  EXPECT_EQ(spawner.play(0, 1, 1, at(0.0f)), nullptr);
  EXPECT_NE(spawner.play(1, 1, 1, at(0.0f)), nullptr);
  EXPECT_EQ(spawner.play(3, 1, 1, at(0.0f)), nullptr);
  EXPECT_EQ(spawner.play(3, 1, 1, at(0.0f)), nullptr);
  EXPECT_EQ(spawner.getPool(4)->capacity, static_cast<uint32_t>(RaceSystemVFXSpawner::kMaxPoolSize));
  EXPECT_EQ(spawner.play(16, 1, 1, at(0.0f)), nullptr);
  EXPECT_EQ(spawner.stopEffect(0, nullptr, 1), 0);
  spawner.moveEffect(nullptr, 1, at(0.0f));
}

// A failed spawn still gives an entry, which the other operations accept and skip.
TEST_F(VFXSpawner, AFailedSpawnGivesAnEmptyEntry) {
  kind(5, 2);
  spawner.enableKind(5);
  spawner.onRaceActivate();
  objects.failFrom = 0;
  VFXEntry* entry = spawner.play(5, 1, 1, at(0.0f));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->object, nullptr);
  spawner.moveEffect(entry, 1, at(1.0f));
  EXPECT_EQ(spawner.stopEffect(5, entry, 1), 1);
}
} // namespace
