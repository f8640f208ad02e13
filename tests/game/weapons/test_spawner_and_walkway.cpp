// Scenery weapon spawners and walkways: the spawner's type from data and the race flow it fires
// in; the walkway's switch, speed and setting faults (its riders are moved in the kart tests).
#include "camera_audio/world_animation/travellator_zone_component.h"
#include "camera_audio/world_animation/weapon_spawner_component.h"
#include "../camera_audio/mover_fixture.h"
#include "physics/components/kt_static_physics_component.h"
#include "support/kt_capture_log.h"
#include "weapons/weapons/race_system_weapons.h"

namespace {
// All four settings are given because a missing InstanceName is reported as kBadNumber below;
// values from this helper differ in their type alone.
std::string spawnerValues(const char* type) {
  return ktValue("WeaponType", "dstring", type) + ktValue("Template", "dstring", "") + ktValue("InstancePath", "dstring", "") +
         ktValue("InstanceName", "dstring", "");
}
} // namespace

using ScenerySpawner = MoverTest;

// States 1 to 4 fire and 0, 5 and 6 do not, yet the dispatch returns 0 either way. The balloon's
// type is read as 4, but that spawner does not fire in any state.
TEST_F(ScenerySpawner, OnlyTheShockwaveIsSpawnedAndOnlyWhileTheRaceStartsOrRuns) {
  RaceSystemWeapons weapons;
  MoverTestObject balloonObject, shockObject;
  auto* balloon = add<WeaponSpawnerComponent>(balloonObject, "WeaponSpawner", spawnerValues("Balloon"));
  EXPECT_EQ(lastCode, 0);
  EXPECT_EQ(balloon->weaponType, 4u);
  auto* shock = add<WeaponSpawnerComponent>(shockObject, "WeaponSpawner", spawnerValues("Shockwave"));
  EXPECT_EQ(shock->weaponType, WeaponSpawnerComponent::kShockwave);
  const struct {
    int32_t state;
    uint32_t shots;
  } flow[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}};
  for (const auto& f : flow) {
    race.raceFlowState = f.state;
    // The count runs on across the states, so the shots are a difference. State 1 starts at 0 and
    // its shot must be logged; state 2 starts at 1, still fires, and must not log the shot.
    const uint32_t before = shock->spawned;
    KtCaptureLog log;
    EXPECT_EQ(shockObject.events.dispatch(WeaponSpawnerComponent::kSpawnWeapon, nullptr), 0);
    EXPECT_EQ(balloonObject.events.dispatch(WeaponSpawnerComponent::kSpawnWeapon, nullptr), 0);
    EXPECT_EQ(shock->spawned - before, f.shots) << "race flow state " << f.state;
    // it fires all race: its first shot is in the plain log, the later ones with the frame traces
    EXPECT_EQ(log.contains("fires a Shockwave"), f.shots != 0 && before == 0) << f.state;
  }
  // The loop ended in state 6, where nothing fires. Four shots have gone before, so this one needs
  // the frame traces to be logged. They are switched off again below because the setting belongs
  // to KtLog and would outlast this test.
  race.raceFlowState = 4;
  KtLog::setFrameTraces(true);
  {
    KtCaptureLog log;
    EXPECT_EQ(shockObject.events.dispatch(WeaponSpawnerComponent::kSpawnWeapon, nullptr), 0);
    EXPECT_TRUE(log.contains("fires a Shockwave")) << "a later shot with the frame traces";
  }
  KtLog::setFrameTraces(false);
  EXPECT_EQ(balloon->spawned, 0u) << "a balloon spawner ignores SpawnWeapon";
}

// An unknown type is no error: the code stays 0, a line is logged and the type becomes kNoWeapon.
// The match is exact, so Shockwaves and shockwave both fail. The other two faults give a code but
// keep the type, and such a spawner still fires.
TEST_F(ScenerySpawner, SettingFaultsAreReportedAndAnUnknownTypeSpawnsNothing) {
  RaceSystemWeapons weapons;
  const struct {
    const char* what;
    std::string values;
    bool events;
    KtErrorCode code;
    uint32_t type;
  } cases[] = {
      {"an unknown type", spawnerValues("Shockwaves"), true, 0, WeaponSpawnerComponent::kNoWeapon},
      {"a name in other case", spawnerValues("shockwave"), true, 0, WeaponSpawnerComponent::kNoWeapon},
      {"no InstanceName", ktValue("WeaponType", "dstring", "Shockwave") + ktValue("Template", "dstring", "") +
                              ktValue("InstancePath", "dstring", ""),
       true, KtErr::kBadNumber, WeaponSpawnerComponent::kShockwave},
      {"no event component", spawnerValues("Shockwave"), false, KtErr::kNotFound, WeaponSpawnerComponent::kShockwave},
  };
  for (const auto& c : cases) {
    MoverTestObject o;
    // Pointer and count are cleared along with the list, so the root does not keep pointing into
    // emptied storage and has no event component to offer.
    if (!c.events) {
      o.kids.clear();
      o.root.children = nullptr;
      o.root.childCount = 0;
    }
    KtCaptureLog log;
    auto* spawner = add<WeaponSpawnerComponent>(o, "WeaponSpawner", c.values);
    EXPECT_EQ(lastCode, c.code) << c.what;
    EXPECT_EQ(spawner->weaponType, c.type) << c.what;
    EXPECT_FALSE(log.text().empty()) << c.what << ": a log line";
    // State 4 allows the shot. The handler is called directly because one case has no event
    // component to dispatch through.
    race.raceFlowState = 4;
    (void)spawner->onSpawnWeapon(WeaponSpawnerComponent::kSpawnWeapon, nullptr);
    EXPECT_EQ(spawner->spawned, c.type == WeaponSpawnerComponent::kShockwave ? 1u : 0u) << c.what;
  }
}

using Walkway = MoverTest;

TEST_F(Walkway, SettingsEventsAndFaults) {
  MoverTestObject o;
  KtStaticPhysicsComponent shape(nullptr);
  // The shape is adopted before the component is added, since a missing one is reported by the add
  // itself, as the bare object further down shows.
  o.adopt(&shape);
  auto* waits = add<TravellatorZoneComponent>(o, "Travellator", ktValue("EventActivated", "bool", "1") + ktValue("Speed", "float", "6"));
  EXPECT_EQ(lastCode, 0);
  EXPECT_EQ(manager.getTravellators().count(), 1u) << "made: listed with the manager";
  EXPECT_EQ(waits->active, 0) << "EventActivated waits for ActivateTravellator";
  EXPECT_FLOAT_EQ(waits->Speed, 6.0f);
  ASSERT_EQ(waits->activate(), 0);
  EXPECT_EQ(o.events.dispatch(TravellatorZoneComponent::kActivate, nullptr), 0);
  EXPECT_EQ(waits->active, 1);
  EXPECT_EQ(o.events.dispatch(TravellatorZoneComponent::kDeactivate, nullptr), 0);
  EXPECT_EQ(waits->active, 0);
  EXPECT_EQ(o.events.dispatch(TravellatorZoneComponent::kChangeSpeed, nullptr), 0);
  EXPECT_FLOAT_EQ(waits->Speed, 6.0f) << "no Speed data: the speed stays";
  waits->update(1.0 / 30.0);
  EXPECT_EQ(waits->moved, 0u);

  MoverTestObject bare;
  KtCaptureLog log;
  auto* nothing = add<TravellatorZoneComponent>(bare, "Travellator", ktValue("Speed", "float", "6"));
  EXPECT_EQ(lastCode, KtErr::kBadNumber) << "no static physics";
  nothing->update(1.0);
  EXPECT_EQ(nothing->moved, 0u);
  MoverTestObject noSpeed;
  KtStaticPhysicsComponent shape2(nullptr);
  noSpeed.adopt(&shape2);
  // No settings at all: the missing Speed is reported, and without EventActivated the walkway runs
  // from the start.
  auto* slow = add<TravellatorZoneComponent>(noSpeed, "Travellator");
  EXPECT_EQ(lastCode, KtErr::kBadNumber) << "no Speed";
  EXPECT_EQ(slow->active, 1);
  // The components are deactivated here, newest first, while the objects and shapes they were
  // added to still exist; those are locals of this test.
  for (auto it = made.rbegin(); it != made.rend(); ++it) (void)(*it)->deactivate();
}
