// The race systems' base: every race system is built disabled, is found by its registered short
// name (the first 15 characters), and is not updated by GameModule while disabled; GameModule
// makes the race flow and its race time is the game's.
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_area_systems.h"
#include "framework/game_clock.h"
#include "framework/game_stand_in_systems.h"
#include "game/framework/game_test_world.h"
#include "support/kt_capture_log.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "progression/entrants/entrant.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_start_sequences.h"
#include "race/pickups/race_system_pickup.h"
#include "race/modes/race_system_catch_the_trophy.h"
#include "race/modes/race_system_elimination.h"
#include "race/modes/race_system_points_gate.h"
#include "race/modes/race_system_pole_position.h"
#include "race/modes/race_system_timetrial.h"
#include "race/race_system_damage.h"
#include "race/race_system_powerup.h"
#include "race/race_system_race_modifier.h"
#include "weapons/weapons/race_system_weapons.h"
#include "race/race_system_fuel.h"
#include "race/race_system_slipstream.h"
#include "race/race_stand_in_systems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// The ghost race system's object list: appends, removes keeping the order, 2 for an object not
// listed, 12 when the list is full, and nothing for an owner without a list.
TEST(RaceSystems, TheGhostSystemsListKeepsItsOrderAndAnswersItsCodes) {
  int a = 1, b = 2, c = 3;
  KtVector<int*> list(&KtMemorySystem::getDefault());
  ASSERT_EQ(list.setCapacity(3, 3), 0);
  for (int* object : {&a, &b, &c}) ASSERT_EQ(RaceSystemGhost::addObject(&list, object), 0);
  EXPECT_EQ(RaceSystemGhost::addObject(&list, &a), KtErr::kNoMemory) << "a full list cannot grow";
  EXPECT_EQ(RaceSystemGhost::removeObject(&list, &b), 0);
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[1], &c);
  EXPECT_EQ(RaceSystemGhost::removeObject(&list, &b), KtErr::kNotFound);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(RaceSystemGhost::addObject<int>(nullptr, &a), 0);
  EXPECT_EQ(RaceSystemGhost::removeObject<int>(nullptr, &a), KtErr::kNotFound);
}

TEST(RaceSystems, EachIsFoundByItsShortNameAndDerivesFromTheBase) {
  const struct Case {
    const char* shortName;  // as the registry keeps it
    const char* fullName;
  } kCases[] = {
      {"DamageSystem", "RaceSystemDamage"},           {"PickupSystem", "RaceSystemPickup"},
      {"PowerupsSystem", "RaceSystemPowerup"},        {"RaceModifierSys", "RaceSystemRaceModifier"},
      {"SlipstreamSyste", "RaceSystemSlipstream"},    {"RaceSystemVFXSp", "RaceSystemVFXSpawner"},
      {"WeaponSystem", "RaceSystemWeapons"},          {"EliminateSystem", "RaceSystemElimination"},
      {"EliminateClassi", "RaceSystemEliminationClassic"}, {"FuelSystem", "RaceSystemFuel"},
      {"PointsGates", "RaceSystemPointsGate"},        {"PolePositionSys", "RaceSystemPolePosition"},
      {"RaceSystemGhost", "RaceSystemGhost"},         {"TimetrialSystem", "RaceSystemTimetrial"},
      {"RaceSystemTotal", "RaceSystemTotalRacing"},   {"RaceSystemCatch", "RaceSystemCatchTheTrophy"},
      {"RaceStartSequen", "RaceStartSequenceGameSubsystem"}, {"RaceStartGridSe", "RaceStartGridSequence"},
      {"RaceStartRollin", "RaceStartRollingSequence"}, {"WorldObjectPlac", "WorldObjectPlacementSystem"},
      {"WorldObjectSpaw", "WorldObjectSpawnSystem"},  {"PostEventCamSys", "PostEventCameraSystem"},
      {"AudioObjectMana", "AudioObjectManager"},      {"PlayModifierSys", "PlayModifierSystem"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fullName);
    const KtObjectTypeInfo* type = KtObjectTypeInfo::findByShortName(c.shortName);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->fullName, c.fullName);
    EXPECT_TRUE(KtObjectTypeInfo::isA(type, &RaceGameSubsystem::s_typeInfo));
  }
  EXPECT_TRUE(KtObjectTypeInfo::isA(&RaceStartGridSequence::s_typeInfo, &RaceStartSequenceGameSubsystem::s_typeInfo));
  const KtObjectTypeInfo* flow = KtObjectTypeInfo::findByShortName("RaceFlowSystem");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->parent, &GameSubsystem::s_typeInfo) << "the race flow is a plain game system";
}

// The stand-ins of the race systems are do-nothing race systems, built disabled.
TEST(RaceSystems, AreBuiltDisabledAndTheirHooksDoNothing) {
  const std::unique_ptr<RaceGameSubsystem> systems[] = {
      std::make_unique<RaceSystemPickup>(),      std::make_unique<RaceSystemWeapons>(),
      std::make_unique<RaceSystemPowerup>(),     std::make_unique<RaceSystemRaceModifier>(),
      std::make_unique<RaceSystemPointsGate>(),  std::make_unique<RaceSystemPolePosition>(),
      std::make_unique<RaceSystemElimination>(), std::make_unique<RaceSystemTimetrial>(),
      std::make_unique<RaceStartGridSequence>(), std::make_unique<WorldObjectSpawnSystem>(),
      std::make_unique<RaceSystemDamage>()};
  for (const auto& system : systems) {
    SCOPED_TRACE(system->getType()->fullName);
    EXPECT_EQ(system->enabled, 0);
    system->requestSpawnables();
    system->onRaceActivate();
    system->onRaceDeactivate();
  }
}

// A pick-up system that counts its updates.
class CountingPickup : public RaceSystemPickup {
public:
  [[nodiscard]] KtErrorCode update(float dt) override {
    (void)dt;
    ++s_updates;
    return 0;
  }
  static GameSubsystem* make(KtIAllocPool* heap) { return ktPoolNew<CountingPickup>(heap); }
  static inline int s_updates = 0;
};

class RaceSystemsInTheGame : public ::testing::Test {
protected:
  void SetUp() override {
    static const GameAreaSystemMaker kSystems[] = {{"RaceManagerSystem", &RaceManager::make},
                                                   {"RaceFlowSystem", &RaceFlowSystem::make},
                                                   {"RaceSystemPickup", &CountingPickup::make},
                                                   {"KartSpawnSystem", &KartSpawnSystem::make}};
    GameAreaSystems::install(kSystems, 4);
    CountingPickup::s_updates = 0;
    world = std::make_unique<GameTestWorld>();
    ASSERT_EQ(world->boot(), 0);
  }
  void TearDown() override {
    world.reset();
    GameAreaSystems::install(nullptr, 0);
  }
  std::unique_ptr<GameTestWorld> world;
};

TEST_F(RaceSystemsInTheGame, ADisabledRaceSystemIsNeverUpdated) {
  GameSubsystem* pickup = world->game->getRaceSystemPickup();
  ASSERT_NE(pickup, nullptr);
  for (int i = 0; i < 10; ++i) world->frame(1.0 / 60.0);
  EXPECT_EQ(CountingPickup::s_updates, 0);
  pickup->enabled = 1;  // as the race manager switches it on for a race that lists it
  world->frame(1.0 / 60.0);
  EXPECT_EQ(CountingPickup::s_updates, 1);
}

// GameModule makes the race flow; the race manager reads its state and the game's race time is
// the time since the race was entered, on the synchronised clock that the frames move.
TEST_F(RaceSystemsInTheGame, TheGameRunsTheRaceFlow) {
  auto* flow = dynamic_cast<RaceFlowSystem*>(world->game->getRaceFlowSystem());
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->enabled, 1);
  EXPECT_EQ(flow->raceManager, world->game->getRaceManagerSystem());
  flow->requestRestartAsHost();
  EXPECT_EQ(world->game->getRaceManagerSystem()->getRaceFlowState(), static_cast<int32_t>(eRaceLoaded));
  for (int i = 0; i < 60; ++i) world->frame(1.0 / 60.0);
  EXPECT_EQ(flow->getState(), static_cast<uint32_t>(eRaceStarting)) << "the intro played at once";
  EXPECT_NEAR(GameClock::getRaceTime(), 1.0f, 1e-3f);
}

// The race manager spawns through the game's kart spawner, which makes its objects through the
// world-object control (which has no driver templates here); a track without spawn points keeps
// its placed karts: nothing is spawned.
TEST_F(RaceSystemsInTheGame, TheRaceManagerSpawnsThroughTheGamesKartSpawner) {
  auto* spawner = dynamic_cast<KartSpawnSystem*>(world->game->getKartSpawnSystem());
  auto* manager = dynamic_cast<RaceManager*>(world->game->getRaceManagerSystem());
  ASSERT_NE(spawner, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->kartSpawner, spawner);
  EXPECT_TRUE(spawner->hasObjectMaker());
  Entrant entrant;
  EntrantIterator::add(&entrant);
  MessageRecord record;
  MessageSystem* bus = world->game->getMessageSystem();
  bus->post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
  EXPECT_EQ(spawner->getSpawnedCount(), 0u);
  bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));

  KartSpawnSystem::SpawnPoint slot0;
  slot0.gridIndex = 0;
  ASSERT_EQ(spawner->addSpawnPoint(&slot0), 0);
  KtCaptureLog log;
  bus->post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
  EXPECT_EQ(spawner->getSpawnedCount(), 1u) << "the entrant's slot has a spawn point";
  bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));
  EXPECT_EQ(spawner->getSpawnedCount(), 0u);
  EXPECT_EQ(spawner->removeSpawnPoint(&slot0), 0);
  EntrantIterator::remove(&entrant);
}

// A race that needs its karts before it initialises (the program's sample race) asks for its grid
// first: the grid is assigned and spawned then, and the race initialising spawns nothing more.
TEST_F(RaceSystemsInTheGame, AGridSpawnedBeforeTheRaceInitialisesIsSpawnedOnce) {
  auto* spawner = dynamic_cast<KartSpawnSystem*>(world->game->getKartSpawnSystem());
  auto* manager = dynamic_cast<RaceManager*>(world->game->getRaceManagerSystem());
  ASSERT_NE(spawner, nullptr);
  ASSERT_NE(manager, nullptr);
  Entrant entrants[2];
  KartSpawnSystem::SpawnPoint slots[2];
  for (uint32_t i = 0; i < 2; ++i) {
    entrants[i].score.gridPosition = -1;
    EntrantIterator::add(&entrants[i]);
    slots[i].gridIndex = i;
    ASSERT_EQ(spawner->addSpawnPoint(&slots[i]), 0);
  }
  KtCaptureLog log;
  manager->spawnGrid();
  EXPECT_EQ(manager->settings.gridSet, 1);
  EXPECT_EQ(entrants[0].score.gridPosition + entrants[1].score.gridPosition, 1) << "slots 0 and 1";
  EXPECT_EQ(spawner->getSpawnedCount(), 2u);
  MessageRecord record;
  MessageSystem* bus = world->game->getMessageSystem();
  bus->post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
  EXPECT_EQ(spawner->getSpawnedCount(), 2u) << "no second grid";
  bus->post(&record, "RACE_FLOW_UNINITIALISE", sizeof(record));
  EXPECT_EQ(spawner->getSpawnedCount(), 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(spawner->removeSpawnPoint(&slots[i]), 0);
    EntrantIterator::remove(&entrants[i]);
  }
}
} // namespace
