// Twenty seconds of a race in which the computer karts leave balloon clusters and ride bottle
// rockets along the circuit's route line: the rockets carry their karts and let them go, the
// balloons expand, pop and hit, and one golden hash of the karts, the balloons and the rockets
// holds with no physics workers and with three; at the end every pool is empty again.
#include "race_test_world.h"

#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "game/race/race_object_recorder.h"
#include "kart/kart_hits.h"
#include "physics/kt_test_world.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/balloon_powerup_component.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"

#include <memory>

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track, the race
// start, the computer drivers, the balloons or the rockets moved.
constexpr uint64_t kBalloonRocketGoldenHash = 0xcdb6881f7f8d2f85ull;
// One component is made for each pool place; nine balloons are enough for three clusters at the
// countPerGroup of 3 set in armWeapons.
constexpr int kBalloons = 9;
constexpr int kRockets = 2;

// h is both the start and the result, so calls chain into one hash that depends on their order; n
// = 0 gives h back.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class RaceBalloonsRockets : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  // gtest constructs the fixture before SetUp, and the base part with desc exists before this body
  // runs, so the worker sets can be filled in here. With a parameter of 0 desc keeps its own;
  // otherwise one set serves collision and both simulation entries.
  RaceBalloonsRockets() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  void armWeapons() {
    const char* const tuning[] = {"weapon.balloon.countPerGroup", "3",
                                  "weapon.balloon.groupExpandDuration", "1.0",
                                  "weapon.balloon.bubbleHitEffectRadius", "6.0",
                                  "weapon.balloon.physRadius", "1.2",
                                  "weapon.balloon.groupAttachedOffset", "4.0",
                                  "weapon.balloon.groupAttachedTimer", "2.0",
                                  "weapon.balloon.groupRadius", "8.0",
                                  "weapon.balloon.ScreenspaceOverrides.particleLifetime", "2.0",
                                  "weapon.balloon.ScreenspaceOverrides.particleLifetimeVariance", "0.5",
                                  "weapon.bottlerocket.topSpeed", "30.0",
                                  "weapon.bottlerocket.duration", "3.0",
                                  "weapon.bottlerocket.boostStreamRadius", "12.0",
                                  "weapon.bottlerocket.boostStreamMaxAngle", "40.0",
                                  "weapon.bottlerocket.otherKartBoostFactor", "1.25",
                                  "weapon_cleanup.Lifetimes.Active.Balloon", "8.0",
                                  nullptr};
    // Names and values alternate, so the walk goes by two and needs whole pairs before the closing
    // nullptr.
    for (const char* const* v = tuning; *v != nullptr; v += 2) setValue(v[0], v[1]);
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    spawns = std::make_unique<WorldObjectSpawnSystem>(&pool);
    // The spawn system gets its object control and coordinator, and the weapons get the spawn
    // system, before initialise runs.
    spawns->setObjectControl(&objects);
    spawns->setCoordinator(&coordinator);
    weapons->setSpawnSystem(spawns.get());
    ASSERT_EQ(weapons->initialise(), 0);
    handlers = std::make_unique<PowerupMessageHandlers>(NetworkMessaging::get());
    ASSERT_EQ(handlers->registerHandlers(), 0);
  }
  // Runs after armWeapons, which makes weapons and spawns. The components are queued in the order
  // the types are requested, nine balloons and then two rockets, and all are queued before
  // buildPools; activation waits until the pools are built.
  void fillPools() {
    weapons->activate();
    spawns->setTypeSettings(kWOSSBalloon, {kBalloons});
    spawns->requestType(kWOSSBalloon);
    for (auto& balloon : balloons) {
      balloon = std::make_unique<BalloonPowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({balloon.get()});
    }
    spawns->setTypeSettings(kWOSSBottleRocket, {kRockets});
    spawns->requestType(kWOSSBottleRocket);
    for (auto& rocket : rockets) {
      rocket = std::make_unique<BottleRocketPowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({rocket.get()});
    }
    spawns->buildPools();
    for (auto& balloon : balloons) ASSERT_EQ(balloon->activate(), 0);
    for (auto& rocket : rockets) ASSERT_EQ(rocket->activate(), 0);
  }
  // Every 1.5 seconds a computer kart uses a power-up: balloons, then a rocket, in turn.
  void useWeapons(int frame) {
    // Acts on frames 30, 120, 210 and so on; the 1200 frames of the test hold 13 turns, 7 for
    // balloons and 6 for rockets, which leaves slack over the 5 clusters and 3 rides asked for.
    if (frame % 90 != 30) return;
    const int turn = frame / 90;
    // Kart 0 is left out because the test drives it itself. With eight karts, turn 6 picks kart 7
    // and turn 7 starts again at kart 1.
    Kart* owner = raceKarts[1 + turn % (kRaceKarts - 1)];
    // A kart still on a rocket loses its turn; nothing is put off to a later frame.
    if (owner->getActiveBottleRocket() != nullptr) return;
    if (turn % 2 == 0) {
      clusters += weapons->balloonState.startCluster(WeaponLaunchRecord::build(*owner, kBalloon, 0.0f)) != 0 ? 1 : 0;
    } else {
      WeaponPowerupComponent* rocket = weapons->spawnWeapon(kWeaponBottleRocket, WeaponLaunchRecord::build(*owner, kBottleRocket, 0.0f));
      rides += rocket != nullptr && rocket->isLive() ? 1 : 0;
    }
  }
  uint32_t live() const {
    uint32_t n = 0;
    for (const auto& b : balloons) n += b->isLive() ? 1u : 0u;
    for (const auto& r : rockets) n += r->isLive() ? 1u : 0u;
    return n;
  }
  // The components were built with pointers to weapons and world, so they go before both. The
  // handlers are unregistered first, with a null check for a test that stopped before they were
  // made. The tuning is shared through get(), so it goes back to its defaults for the next test.
  void TearDown() override {
    if (handlers != nullptr) handlers->unregisterHandlers();
    handlers.reset();
    spawns.reset();
    for (auto& balloon : balloons) balloon.reset();
    for (auto& rocket : rockets) rocket.reset();
    weapons.reset();
    BalloonTuning::get() = BalloonTuning();
    BottleRocketTuning::get() = BottleRocketTuning();
    RaceTestWorld::TearDown();
  }

  KtTestWorkers workers;
  NetRaceCoordinator coordinator;
  RaceObjectRecorder objects;
  std::unique_ptr<RaceSystemWeapons> weapons;
  std::unique_ptr<BalloonPowerupComponent> balloons[kBalloons];
  std::unique_ptr<BottleRocketPowerupComponent> rockets[kRockets];
  std::unique_ptr<WorldObjectSpawnSystem> spawns;
  std::unique_ptr<PowerupMessageHandlers> handlers;
  int clusters = 0;
  int rides = 0;
};

TEST_P(RaceBalloonsRockets, TwentySecondsOfBalloonsAndRocketsGiveTheGoldenHash) {
  armWeapons();
  useDrivingTuning();
  buildCircuitRoute();
  buildCircuitLine();
  // Seeded before the karts spawn, so that both worker counts draw from the same random sequence.
  Utils::seedRandom(20261214u);
  spawnRace(20261214u);
  fillPools();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  uint32_t mostLive = 0, carried = 0;
  for (int frame = 0; frame < 60 * 20; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    useWeapons(frame);
    step();
    ASSERT_EQ(spawns->update(kStep), 0);
    ASSERT_EQ(weapons->update(kStep), 0);
    mostLive = live() > mostLive ? live() : mostLive;
    // Counts kart-frames, not rides: one kart carried for the full duration of 3.0 seconds adds
    // 180, which is the least the test accepts.
    for (const Kart* kart : raceKarts) carried += kart->getActiveBottleRocket() != nullptr ? 1u : 0u;
  }
  uint64_t hash = 1469598103934665603ull;
  for (const Kart* kart : raceKarts) {
    const KtMatrix4 body = kart->getPhysics().getTransform();
    const KtVector4 v = kart->getPhysics().getLinearVelocity();
    hash = fnv(hash, &body, sizeof(body));
    hash = fnv(hash, &v, sizeof(v));
  }
  for (const auto& balloon : balloons) {
    const KtVector4 at = balloon->getPosition();
    const uint8_t flags[] = {static_cast<uint8_t>(balloon->isLive()), balloon->placed, balloon->attached};
    hash = fnv(hash, &at, sizeof(at));
    hash = fnv(hash, flags, sizeof(flags));
  }
  for (const auto& rocket : rockets) {
    const KtVector4 at = rocket->getPosition();
    hash = fnv(hash, &at, sizeof(at));
    hash = fnv(hash, &rocket->hitKartCount, sizeof(rocket->hitKartCount));
  }
  // The number of hits goes in too, so a hit gained or lost shows even if the bodies end in the
  // same place.
  const size_t events = hits.posts.size();
  hash = fnv(hash, &events, sizeof(events));
  EXPECT_GE(clusters, 5);
  EXPECT_GE(rides, 3);
  EXPECT_GE(mostLive, 4u) << "balloons and rockets are out together";
  EXPECT_GE(carried, 60u * 3u) << "the rockets carry their karts for seconds";
  EXPECT_GE(hits.posts.size(), 1u) << "balloons or rockets hit karts";
  // Both worker counts are compared with the same constant, so a result that changes with the
  // workers cannot pass both runs.
  EXPECT_EQ(hash, kBalloonRocketGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
  // the clean-up and the pools take every weapon back
  weapons->cleanup.despawnAll();
  // One more update runs after despawnAll, so the counts below see the spawn system's state after
  // the clean-up.
  ASSERT_EQ(spawns->update(kStep), 0);
  EXPECT_EQ(live(), 0u);
  for (const Kart* kart : raceKarts) EXPECT_EQ(kart->getActiveBottleRocket(), nullptr);
  EXPECT_EQ(weapons->balloonState.balloons.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Workers, RaceBalloonsRockets, ::testing::Values(0, 3));
} // namespace
