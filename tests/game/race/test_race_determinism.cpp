// A minute of a race under the race flow, started on the lights, its computer karts driven by the
// AI along its line, gives one golden hash of the karts' transforms, velocities, laps (counted on
// the circuit's route), the flow's state, viewport 0's camera, the trap bubbles the karts drop
// and lob, the karts' power-ups and the pick-ups' states, and the pit stop of the player's damaged
// kart (its damage and stars), and the track's moving objects (the slabs the karts drive over, the
// one its clip slides across the road, and the walkway that carries them), with no physics
// workers and with three.
#include "game/perk_test_flags.h"
#include "race_test_world.h"

#include "ai/ai_driver.h"
#include "camera_audio/world_animation/animation_mover_component.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/travellator_zone_component.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "game/race/race_object_recorder.h"
#include "physics/kt_test_world.h"
#include "race/pickups/pickup_component.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "support/kt_capture_log.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/homing_projectile_powerup_component.h"
#include "weapons/powerups/repair_powerup_component.h"
#include "weapons/weapons/oil_splat_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/ricochet_projectile_powerup_component.h"

#include <cmath>
#include <memory>
#include <string>

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track or the race
// flow, the start, the cameras, the weapons, the pick-ups, the pit, the track's movers or the
// computer drivers moved.
constexpr uint64_t kRaceGoldenHash = 0x3d67098466cecd21ull;
// The same for the race the computer drivers decide for themselves, firing what they pick up.
constexpr uint64_t kAiRaceGoldenHash = 0x3f7afd9312992d22ull;
constexpr int kBubbles = 8;
constexpr int kProjectiles = 4;  // of each of the homing and ricochet bubbles

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class RaceDeterminism : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  RaceDeterminism() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  // The weapons system over a pool of trap bubbles that probe the track, the hits' messages
  // delivered here; the bubbles' tuning waits for useDrivingTuning to publish it.
  void armWeapons() {
    const char* const tuning[] = {"weapon.oilsplat.onSpawn.attachTime", "0.4", "weapon.oilsplat.onSpawn.ownerCooldown", "0.6",
                                  "weapon.oilsplat.onCreation.phantomGeometryRadius", "0.6",
                                  "weapon.oilsplat.onSpawn.surfacedistance", "1.5", "weapon.oilsplat.onSpawn.behindDistance", "2.0",
                                  "weapon.oilsplat.onSpawn.launchangle", "30.0", "weapon.oilsplat.onSpawn.launchRange", "25.0",
                                  "weapon.oilsplat.onSpawn.gravityScale", "1.0", "weapon.oilsplat.onSpawn.forwardsspeed", "6.0",
                                  "weapon.oilsplat.onSpawn.scaleDuration", "0.3", "weapon_cleanup.Lifetimes.Active.BubbleTrap", "12.0",
                                  "weapon_cleanup.Lifetimes.Passive.BubbleTrap", "3.0",
                                  // the homing and ricochet bubbles
                                  "weapon_debug.ricochetprojectile.startcooldown", "0.5",
                                  "weapon_debug.ricochetprojectile.offsety", "0.6", "weapon_debug.ricochetprojectile.offsetzfront", "2.5",
                                  "weapon_debug.ricochetprojectile.offsetzrear", "-2.5",
                                  "weapon_debug.ricochetprojectile.collisionradiusterrain", "0.5",
                                  "weapon_debug.ricochetprojectile.collisionradiuskart", "0.8",
                                  "weapon_debug.ricochetprojectile.contactreardistance", "0.4",
                                  "weapon_debug.ricochetprojectile.contactfrontdistance", "4.0",
                                  "weapon_debug.ricochetprojectile.contactreardepth", "2.0",
                                  "weapon_debug.ricochetprojectile.stickytargetheight", "0.6",
                                  "weapon_debug.ricochetprojectile.stickypower", "10.0",
                                  "weapon_debug.homingprojectile.stickypower", "10.0",
                                  "weapon_debug.ricochetprojectile.gravitypower", "30.0",
                                  "weapon_debug.ricochetprojectile.speedreduction", "0.9",
                                  "weapon_debug.ricochetprojectile.minspeedlimit", "20.0",
                                  "weapon_debug.ricochetprojectile.maxspeedlimit", "60.0",
                                  "weapon_debug.homingprojectile.speedstarting", "40.0",
                                  "weapon_debug.homingprojectile.minspeedlimit", "20.0",
                                  "weapon_debug.homingprojectile.maxspeedlimit", "45.0",
                                  "weapon_debug.homingprojectile.targettingSpeedMult", "1.2",
                                  "team_modifiers.TripleBubble.threeSpreadAngle", "12.0",
                                  "team_modifiers.TripleBubble.bubbleImmuneTime", "0.3",
                                  "weapon_cleanup.Lifetimes.Active.RicochetProjectile", "6.0",
                                  "weapon_cleanup.Lifetimes.Active.HomingProjectile", "6.0", nullptr};
    for (const char* const* v = tuning; *v != nullptr; v += 2) setValue(v[0], v[1]);
    for (const char* list : {"leftOffset", "rightOffset", "middleOffset"})
      setTyped((std::string("team_modifiers.TripleBubble.") + list).c_str(), GameValueCode::kFloatList,
               list[0] == 'l' ? "-0.8,0.6,2.5" : list[0] == 'r' ? "0.8,0.6,2.5" : "0.0,0.6,3.0");
    // a pit stop of three stars that repairs everything within a second and a half
    const char* const pit[] = {"powerups.repair.repairCost", "3", "powerups.repair.spawn_time", "0.25",
                               "powerups.repair.vfx_active_time", "1.0", "powerups.repair.kill_time", "0.25",
                               "powerups.repair.speed_modifier", "0.5", "kart.damage.pitRepairAmount", "100.0", nullptr};
    for (const char* const* v = pit; *v != nullptr; v += 2) setValue(v[0], v[1]);
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    spawns = std::make_unique<WorldObjectSpawnSystem>(&pool);
    spawns->setObjectControl(&objects);
    spawns->setCoordinator(&coordinator);
    weapons->setSpawnSystem(spawns.get());
    ASSERT_EQ(weapons->initialise(), 0);
    handlers = std::make_unique<PowerupMessageHandlers>(NetworkMessaging::get());
    ASSERT_EQ(handlers->registerHandlers(), 0);
  }
  void fillPool() {
    weapons->activate();
    // the repair objects' pool is built first (its type comes first)
    spawns->setTypeSettings(kWOSSRepairPowerup, {2});
    spawns->requestType(kWOSSRepairPowerup);
    for (auto& repair : repairs) {
      repair = std::make_unique<RepairPowerupComponent>();
      objects.nextComponents.push_back({repair.get()});
    }
    spawns->setTypeSettings(kWOSSRicochetProjectile, {kProjectiles});
    spawns->requestType(kWOSSRicochetProjectile);
    for (auto& bubble : ricochets) {
      bubble = std::make_unique<RicochetProjectilePowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({bubble.get()});
    }
    spawns->setTypeSettings(kWOSSHomingProjectile, {kProjectiles});
    spawns->requestType(kWOSSHomingProjectile);
    for (auto& bubble : homings) {
      bubble = std::make_unique<HomingProjectilePowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({bubble.get()});
    }
    // the pools take their components in type order: the repair objects', the bubbles', the trap bubbles'
    spawns->setTypeSettings(kWOSSOilSlick, {kBubbles});
    spawns->requestType(kWOSSOilSlick);
    for (auto& bubble : bubbles) {
      bubble = std::make_unique<OilSplatPowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({bubble.get()});
    }
    spawns->buildPools();
  }
  // Every five seconds, between the bubble drops, a computer kart fires a volley of three
  // ricochet bubbles or a homing bubble at the karts ahead.
  void fireProjectiles(int frame) {
    if (frame % 300 != 0) return;
    Kart* owner = raceKarts[1 + (frame / 300 + 2) % (kRaceKarts - 1)];
    if ((frame / 300) % 2 == 0) {
      for (uint32_t position : {3u, 4u, 5u}) {
        WeaponLaunchRecord record = WeaponLaunchRecord::build(*owner, kTripleRicochetProjectile, 0.0f);
        record.extra = position;
        fired += weapons->spawnWeapon(kWeaponRicochetProjectile, record) != nullptr ? 1 : 0;
      }
      return;
    }
    fired += weapons->spawnWeapon(kWeaponHomingProjectile, WeaponLaunchRecord::build(*owner, kHomingProjectile, 0.0f)) != nullptr ? 1 : 0;
  }
  // Every five seconds a computer kart drops a bubble behind it; kart 3 lobs its own ahead.
  void useWeapons(int frame) {
    if (frame % 300 != 150) return;
    Kart* owner = raceKarts[1 + (frame / 300) % (kRaceKarts - 1)];
    WeaponLaunchRecord record = WeaponLaunchRecord::build(*owner, kBubbleTrap, 0.0f);
    record.ownerMode = owner == raceKarts[3] ? 1 : 0;
    ++dropped;
    lobbed += weapons->spawnWeapon(kWeaponOilSlick, record) != nullptr && owner == raceKarts[3] ? 1 : 0;
  }
  void TearDown() override {
    if (handlers != nullptr) handlers->unregisterHandlers();
    handlers.reset();
    spawns.reset();
    for (auto& bubble : bubbles) bubble.reset();
    for (auto& bubble : ricochets) bubble.reset();
    for (auto& bubble : homings) bubble.reset();
    for (auto& repair : repairs) repair.reset();
    weapons.reset();
    OilSplatTuning::get() = OilSplatTuning();
    RicochetTuning::get() = RicochetTuning();
    HomingTuning::get() = HomingTuning();
    RaceTestWorld::TearDown();
  }

  // The karts (pose, velocities, laps, power-ups), the pick-ups, the flow, the camera, the bubbles
  // and the counts of hits and settled bubbles; collected: pick-ups taken at the end.
  uint64_t hashRace(size_t hitCount, size_t fixCount, uint32_t& collected) {
    uint64_t hash = 1469598103934665603ull;
    for (const Kart* kart : raceKarts) {
      const KtMatrix4 body = kart->getPhysics().getTransform();
      const KtVector4 velocities[] = {kart->getPhysics().getLinearVelocity(), kart->getPhysics().getAngularVelocity()};
      const int32_t laps[] = {kart->getProgress().lap, kart->getRacePosition().lap};
      hash = fnv(hash, &body, sizeof(body));
      hash = fnv(hash, velocities, sizeof(velocities));
      hash = fnv(hash, laps, sizeof(laps));
      const int32_t held[] = {kart->getPowerupModule().heldKind, kart->getPowerupModule().count};
      hash = fnv(hash, held, sizeof(held));
      hash = fnv(hash, &kart->getDamage().amount, sizeof(kart->getDamage().amount));
    }
    const uint32_t stars = raceEntrants[0].currencies.getRecord(RaceCurrencyWallet::kStars);
    hash = fnv(hash, &stars, sizeof(stars));
    collected = 0;
    for (uint32_t i = 0; i < pickups->getPickupCount(); ++i) {
      const PickupComponentBase* pickup = pickups->getPickup(i);
      const float timers[] = {pickup->respawnTimer, pickup->emission};
      hash = fnv(hash, &pickup->state, sizeof(pickup->state));
      hash = fnv(hash, timers, sizeof(timers));
      collected += pickup->collector != nullptr ? 1u : 0u;
    }
    const uint32_t state = flow.getState();
    hash = fnv(hash, &state, sizeof(state));
    const KtMatrix4 view = chaseCamera.getCameraTransform();
    hash = fnv(hash, &view, sizeof(view));
    const float fov = chaseCamera.getFieldOfView();
    hash = fnv(hash, &fov, sizeof(fov));
    for (const auto& bubble : bubbles) {
      const KtVector4 at = bubble->getPosition();
      const uint8_t flags[] = {static_cast<uint8_t>(bubble->isLive()), bubble->fixed, bubble->thrownForwards};
      hash = fnv(hash, &at, sizeof(at));
      hash = fnv(hash, flags, sizeof(flags));
    }
    for (const auto& bubble : ricochets) {
      const KtVector4 at = bubble->getPosition();
      const int32_t words[] = {bubble->isLive() ? 1 : 0, bubble->ricochetCount};
      hash = fnv(hash, &at, sizeof(at));
      hash = fnv(hash, words, sizeof(words));
      hash = fnv(hash, &bubble->travelDistance, sizeof(float));
    }
    for (const auto& bubble : homings) {
      const KtVector4 at = bubble->getPosition();
      const int32_t words[] = {bubble->isLive() ? 1 : 0, bubble->lockState,
                               bubble->homingTarget != nullptr ? bubble->homingTarget->getIndex() : -1};
      hash = fnv(hash, &at, sizeof(at));
      hash = fnv(hash, words, sizeof(words));
    }
    for (KtGameComponentHierarchy* mover : moverRoots) {  // the slabs, the turntable, the pad and the walkway
      const KtMatrix4& at = static_cast<KtWorldObjectComponent*>(mover)->transform;
      hash = fnv(hash, &at, sizeof(at));
      // the clip slab stays put as an object: its body is where the clip puts it
      if (auto* clip = static_cast<AnimationMoverComponent*>(KtGameObjectInstance::findComponent(mover, &AnimationMoverComponent::s_typeInfo))) {
        KtMatrix4 body;
        clip->staticPhysics->getFixedObject()->getTransform(body);
        hash = fnv(hash, &body, sizeof(body));
      }
    }
    const size_t events[] = {hitCount, fixCount};
    return fnv(hash, events, sizeof(events));
  }

  KtTestWorkers workers;
  NetRaceCoordinator coordinator;
  RaceObjectRecorder objects;
  std::unique_ptr<RaceSystemWeapons> weapons;
  std::unique_ptr<OilSplatPowerupComponent> bubbles[kBubbles];
  std::unique_ptr<RicochetProjectilePowerupComponent> ricochets[kProjectiles];
  std::unique_ptr<HomingProjectilePowerupComponent> homings[kProjectiles];
  std::unique_ptr<RepairPowerupComponent> repairs[2];
  std::unique_ptr<WorldObjectSpawnSystem> spawns;
  std::unique_ptr<PowerupMessageHandlers> handlers;
  int dropped = 0, lobbed = 0, fired = 0;
};

TEST_P(RaceDeterminism, AMinuteOfAScriptedRaceGivesTheGoldenHash) {
  armWeapons();
  useDrivingTuning();
  buildCircuitRoute();
  Utils::seedRandom(20261213u);  // the pick-ups' rolls
  spawnTrackMovers();
  spawnRace(20261213u);
  setWritablePerkFlags(raceEntrants[3], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  fillPool();
  spawnPit();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  KartPostCapture<TrapBubbleFixedMessage> fixes(*bus, "TRAPBUBBLEFIXED");
  // the walkway and the sliding slab on the first straight
  TravellatorZoneComponent* walkway = nullptr;
  KtWorldObjectComponent* slab = nullptr;
  for (KtGameComponentHierarchy* root : moverRoots) {
    if (auto* zone = KtGameObjectInstance::findComponent(root, &TravellatorZoneComponent::s_typeInfo))
      walkway = static_cast<TravellatorZoneComponent*>(zone);
    if (slab == nullptr && KtGameObjectInstance::findComponent(root, &MoverBaseComponent::s_typeInfo) != nullptr)
      slab = static_cast<KtWorldObjectComponent*>(root);
  }
  ASSERT_NE(walkway, nullptr);
  ASSERT_NE(slab, nullptr);
  const KtVector4 slabStart = slab->transform.col[3];
  uint32_t carried = 0;
  KtCaptureLog log;
  // every kart a player's would probe all four wheels a frame; the computer drivers' parity
  // rota follows a process-wide count, so the seven start from the same frame parity each run
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10)) << "five lights and the go delay";
  // the real drivers drive the computer karts
  EXPECT_TRUE(ai.isUpdating());
  for (int i = 0; i < kRaceKarts; ++i) EXPECT_EQ(ai.getDriver(i)->isActive(), i != 0) << "driver " << i;
  // the player's kart, half wrecked and holding five stars, steers into the pit on the back straight
  Kart* player = raceKarts[0];
  player->getDamage().amount = 50.0f;
  raceEntrants[0].currencies.setValue(RaceCurrencyWallet::kStars, 5);
  bool warned = false;
  for (int frame = 0; frame < 60 * 60; ++frame) {
    const float along = player->getProgress().lapDistance;
    pedals(player, 0.9f, 0.0f, steerToLane(*player, along > 430.0f && along < 505.0f ? 11.0f : 0.0f));
    warned = warned || player->hasPitWarning();
    useWeapons(frame);
    fireProjectiles(frame);
    step();
    ASSERT_EQ(spawns->update(kStep), 0);
    ASSERT_EQ(weapons->update(kStep), 0);
    carried += walkway->moved;
  }
  uint32_t collected = 0;
  const uint64_t hash = hashRace(hits.posts.size(), fixes.posts.size(), collected);
  const uint32_t stars = raceEntrants[0].currencies.getRecord(RaceCurrencyWallet::kStars);
  auto count = [&log](const char* a, const char* b) {  // the log lines that name both
    int n = 0;
    for (const KtLogLine& line : log.lines())
      n += line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos ? 1 : 0;
    return n;
  };
  EXPECT_EQ(dropped, 12);
  EXPECT_EQ(fired, 12 * 3 / 2 + 12 / 2) << "six volleys of three and six homing bubbles";
  EXPECT_GE(count("homing bubble", "locks on kart"), 3);
  EXPECT_GE(count("homing bubble", "hits kart"), 2);
  EXPECT_GE(count("ricochet bubble", "hits kart"), 6);
  EXPECT_GE(lobbed, 1) << "kart 3 lobs";
  EXPECT_GE(fixes.posts.size(), 6u) << "bubbles settle on the road";
  EXPECT_GE(hits.posts.size(), 1u) << "karts run into bubbles";
  float moved = 0.0f;
  for (const Kart* kart : raceKarts) {
    const KtVector4 v = kart->getPhysics().getLinearVelocity();
    moved += v.x * v.x + v.z * v.z > 25.0f ? 1.0f : 0.0f;
  }
  EXPECT_GE(moved, 6.0f) << "the field races on at speed";
  EXPECT_GE(carried, 8u) << "the field drove over the walkway, carried along it";
  EXPECT_GE(count("Mover MoverClip_1: kart", "touches it"), 1) << "the field met the slab the clip slides across the road";
  const KtVector4 slabEnd = slab->transform.col[3];
  EXPECT_NEAR(std::fabs(slabEnd.z - slabStart.z) + std::fabs(slabEnd.x - slabStart.x), 4.0f, 0.05f)
      << "the slab under the road slid its 4 m by race time";
  EXPECT_GE(raceKarts[0]->getProgress().lap, 1) << "a lap counted";
  EXPECT_GE(collected, 3u) << "the field drove through the pick-ups";
  EXPECT_TRUE(warned) << "the warning trigger before the pit warned the player";
  EXPECT_EQ(stars, 2u) << "the pit stop cost three stars, once";
  EXPECT_FLOAT_EQ(player->getDamage().amount, 0.0f) << "and repaired the kart";
  EXPECT_FALSE(player->hasPitWarning()) << "the finished repair cleared the warning";
  EXPECT_EQ(hash, kRaceGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

TEST_P(RaceDeterminism, AMinuteAndAHalfOfARaceTheDriversDecideGivesTheGoldenHash) {
  armWeapons();
  useDrivingTuning();
  buildCircuitRoute();
  Utils::seedRandom(20261214u);
  spawnPickups();
  // the track's pick-ups roll trap bubbles as often as Overdrive
  for (uint32_t set = 0; set < PowerupWeightingTable::kSets; ++set)
    for (uint32_t phase = 0; phase < PowerupWeightingTable::kPhases; ++phase)
      for (uint32_t place = 0; place < PowerupWeightingTable::kPositions; ++place)
        PowerupWeightingTable::setEntryWeight(powerups->getWeightingTable().getEntry(set, kBubbleTrap), phase, place, 1.0f);
  forcedAction = -1;
  spawnRace(20261214u);
  fillPool();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  KartPostCapture<TrapBubbleFixedMessage> fixes(*bus, "TRAPBUBBLEFIXED");
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  const uint32_t usesBefore = powerups->useCount;
  uint32_t bubbleUses = 0, boostUses = 0;
  for (int frame = 0; frame < 60 * 90; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    const uint32_t before = powerups->useCount;
    step();
    ASSERT_EQ(spawns->update(kStep), 0);
    ASSERT_EQ(weapons->update(kStep), 0);
    for (uint32_t u = before; u < powerups->useCount; ++u) {
      const int32_t kind = powerups->recentUses[u % PowerupManager::kRecentUses].kind;
      bubbleUses += kind == kBubbleTrap ? 1u : 0u;
      boostUses += kind == kOverdrive ? 1u : 0u;
    }
  }
  uint32_t collected = 0;
  const uint64_t hash = hashRace(hits.posts.size(), fixes.posts.size(), collected);
  EXPECT_GE(powerups->useCount - usesBefore, 6u) << "the drivers use what they pick up";
  EXPECT_GE(bubbleUses, 2u) << "trap bubbles laid";
  EXPECT_GE(boostUses, 2u) << "Overdrive fired on the straights";
  EXPECT_GE(fixes.posts.size(), 2u) << "the drivers' bubbles settle on the road";
  EXPECT_GE(hits.posts.size(), 1u) << "and karts run into them";
  // from the grid a lap back, a lap and a half at about 20 m/s
  for (int i = 1; i < kRaceKarts; ++i) EXPECT_GT(raceKarts[i]->getProgress().raceDistance, 1500.0f) << "kart " << i << " races on its own";
  EXPECT_EQ(hash, kAiRaceGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

INSTANTIATE_TEST_SUITE_P(Workers, RaceDeterminism, ::testing::Values(0, 3));
} // namespace
