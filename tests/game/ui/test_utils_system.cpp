// The utils system: its place in the game's systems, its pool, and a memory map without it.
#include "ui/utils/utils_system.h"

#include "framework/game_area_systems.h"
#include "framework/game_module_systems.h"
#include "game/framework/game_test_world.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// These worlds get one area system from the table, and its name here is the same key the tests
// pass to gameSystemPosition.
const GameAreaSystemMaker kMakers[] = {{"UtilsSystem", &UtilsSystem::make}};

// The installed table is shared state, so it is put in for one test and cleared on scope exit,
// even when an ASSERT returns early. Declare it before the GameTestWorld: boot then finds the
// maker, and the world is destroyed while the table still stands.
struct InstalledMakers {
  InstalledMakers() { GameAreaSystems::install(kMakers, 1); }
  ~InstalledMakers() { GameAreaSystems::install(nullptr, 0); }
};

TEST(UtilsSystem, IsTheSixtySecondSystemAndTakesTheUtilsPool) {
  InstalledMakers makers;
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  // Positions count from zero, so the sixty-second system has index 61.
  const uint32_t index = gameSystemPosition("UtilsSystem");
  EXPECT_EQ(index + 1, 62u);
  auto* utils = dynamic_cast<UtilsSystem*>(world.game->getSystem(index));
  ASSERT_NE(utils, nullptr);
  EXPECT_EQ(UtilsSystem::get(), utils);
  EXPECT_STREQ(utils->getType()->fullName, "UtilsSystem");
  EXPECT_EQ(utils->runWhenPaused, 1) << "it runs while the game is paused";
  EXPECT_EQ(utils->getAllocator(), world.maps.findPool("UPDATE", "UTILS"));
  world.frame(0.016, true);
  EXPECT_EQ(world.game->shutdown(), 0);
}

TEST(UtilsSystem, WithoutTheUtilsPoolInitialisationFailsWith12) {
  KtCaptureLog log;
  std::string map = readSourceFile("data/system/memory_map_update.xml");
  const std::string pool = R"(<HEAP name="UTILS" size="64K"/>)";
  // The text must match the map file character for character. Without this check a miss would pass
  // npos to erase, which throws.
  ASSERT_NE(map.find(pool), std::string::npos);
  map.erase(map.find(pool), pool.size());
  InstalledMakers makers;
  GameTestWorld world(map);
  ASSERT_EQ(world.boot(), 0) << "the game module reports a system's failure and goes on";
  EXPECT_TRUE(log.contains("no UTILS pool"));
  EXPECT_TRUE(log.contains("system 62 UtilsSystem initialised with a failure"));
  auto* utils = dynamic_cast<UtilsSystem*>(world.game->getSystem(gameSystemPosition("UtilsSystem")));
  // The failed system keeps its slot and can still be looked up, but its allocator stays null.
  ASSERT_NE(utils, nullptr);
  EXPECT_EQ(utils->getAllocator(), nullptr);
  (void)world.game->shutdown();
  UtilsSystem alone;
  EXPECT_EQ(alone.initialise(), KtErr::kNoMemory) << "no game module, no maps";
}

} // namespace
