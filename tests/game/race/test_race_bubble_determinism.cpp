// Twenty seconds of a race in which the computer karts fire energy bubbles (one of them a
// triple-pulse bubble set off by its owner) and use Bounce: the bubbles fly over the real track,
// pulse and end, while the track's scenery sets off a shockwave every five seconds, its movers run
// and kart 6's safety car escorts it, vanishes and paces the field, and one golden hash of the karts, the bubbles and the shockwaves holds with no physics
// workers and with three.
#include "kart_test_access.h"
#include "race_test_world.h"

#include "camera_audio/world_animation/weapon_spawner_component.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "game/race/race_object_recorder.h"
#include "kart/kart_hits.h"
#include "physics/kt_test_world.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/projectiles/energy_projectile_powerup_component.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/safety_car_powerup_component.h"
#include "framework/gamevalues/game_value.h"

#include <memory>

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track, the race
// start, the computer drivers, the track's movers and spawner, the safety car or the bubbles and
// shockwaves moved.
constexpr uint64_t kBubbleGoldenHash = 0x4e4e2ccd748312f8ull;
// The size of the bubble pool and also the number of components built for it, so both change
// together. The final hash reads every pooled bubble, live or not, which makes this count part of
// the golden value.
constexpr int kBubbles = 6;
constexpr int kWaves = 12;

// The parameter is the number of physics workers. A test calls armWeapons first, because the
// components made in fillPools keep a raw pointer to the weapons system, and fillPools after it.
// The race then runs with useWeapons called once a frame.
class RaceBubbles : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  // The worker sets go into desc here because gtest calls SetUp only after construction. With a
  // parameter of 0, desc keeps its own values and no worker set is handed over.
  RaceBubbles() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  void armWeapons() {
    // A flat list of name and value pairs closed by a single nullptr. The loop below steps by two
    // and tests only the name, so each name needs its value or the end mark is stepped over.
    const char* const tuning[] = {"weapon_debug.ricochetprojectile.collisionradiusterrain", "0.5",
                                  "weapon_debug.ricochetprojectile.collisionradiuskart", "0.6",
                                  "weapon_debug.ricochetprojectile.contactfrontdistance", "4.0",
                                  "weapon_debug.ricochetprojectile.contactfrontdepth", "2.0",
                                  "weapon_debug.ricochetprojectile.contactreardistance", "0.5",
                                  "weapon_debug.ricochetprojectile.contactreardepth", "1.5",
                                  "weapon_debug.ricochetprojectile.stickytargetheight", "0.6",
                                  "weapon_debug.homingprojectile.stickypower", "4.0",
                                  "weapon_debug.ricochetprojectile.gravitypower", "20.0",
                                  "weapon_debug.ricochetprojectile.rotationspeed", "0.1",
                                  "weapon_debug.ricochetprojectile.startcooldown", "0.5",
                                  "weapon_debug.ricochetprojectile.maxspeedlimit", "40.0",
                                  "weapon_debug.ricochetprojectile.offsety", "0.8",
                                  "weapon_debug.ricochetprojectile.offsetzfront", "3.0",
                                  "weapon.shockwave.maxlow", "3.0",
                                  "weapon.shockwave.duration", "0.8",
                                  "weapon.shockwave.lowforce", "8.0",
                                  "weapon.shockwave.forceDuration", "1.0",
                                  "weapon.shockwave.yOffset", "0.5",
                                  "weapon.shockwave.ownPowerupImmunityTime", "0.5",
                                  "weapon_cleanup.Lifetimes.Active.EnergyProjectile", "4.0",
                                  // the safety car
                                  "weapon.safetycar.leaddist", "12.0", "weapon.safetycar.teleportTimer", "3.0",
                                  "weapon.safetycar.acceleration", "2.0", "weapon.safetycar.velocityBlend", "8.0",
                                  "weapon.safetycar.effectRange", "25.0", "weapon.safetycar.collisionForce", "30.0",
                                  "weapon.safetycar.minimumCatchupTime", "2.0", "weapon.safetycar.groundDistance", "0.5",
                                  nullptr};
    for (const char* const* v = tuning; *v != nullptr; v += 2) setValue(v[0], v[1]);
    setTyped("weapon.safetycar.speedramp", GameValueCode::kCurve, "1,1,0.6,0.6");  // 0.6 of the speed at the car
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    spawns = std::make_unique<WorldObjectSpawnSystem>(&pool);
    spawns->setObjectControl(&objects);
    spawns->setCoordinator(&coordinator);
    // The weapons system gets its spawn system before initialise, and the message handlers are
    // registered only after both exist.
    weapons->setSpawnSystem(spawns.get());
    ASSERT_EQ(weapons->initialise(), 0);
    handlers = std::make_unique<PowerupMessageHandlers>(NetworkMessaging::get());
    ASSERT_EQ(handlers->registerHandlers(), 0);
  }
  // Each type gets its pool size, is requested, and has its components queued in
  // objects.nextComponents. The queue follows the order of the requests: 6 bubbles, 1 safety car,
  // 12 shockwaves, 19 entries in all. A type added here needs its settings, its request and its
  // entries at the same place in that order.
  void fillPools() {
    weapons->activate();
    spawns->setTypeSettings(kWOSSEnergyProjectile, {kBubbles});
    spawns->requestType(kWOSSEnergyProjectile);
    for (auto& bubble : bubbles) {
      bubble = std::make_unique<EnergyProjectilePowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({bubble.get()});
    }
    spawns->setTypeSettings(kWOSSSafetyCar, {1});
    spawns->requestType(kWOSSSafetyCar);
    car = std::make_unique<SafetyCarPowerupComponent>(weapons.get(), world.get());
    objects.nextComponents.push_back({car.get()});
    spawns->setTypeSettings(kWOSSShockwave, {kWaves});
    spawns->requestType(kWOSSShockwave);
    for (auto& wave : waves) {
      wave = std::make_unique<ShockwavePowerupComponent>(weapons.get(), world.get());
      objects.nextComponents.push_back({wave.get()});
    }
    // Built only once every entry is queued, and before any component is activated.
    spawns->buildPools();
    // the world activates its objects' components: the weapons register with the system
    for (auto& bubble : bubbles) ASSERT_EQ(bubble->activate(), 0);
    for (auto& wave : waves) ASSERT_EQ(wave->activate(), 0);
    ASSERT_EQ(car->activate(), 0);
  }
  // Every two seconds a computer kart fires a bubble (kart 2's pulse three times, and it sets
  // them off a second later), every third time kart 4 uses Bounce.
  void useWeapons(int frame) {
    // Frame 60 of each 120 is one second after a shot at 60 frames a second. Kart 2 triggers its
    // bubble only while its powerup status is locked, so nothing is used when its last launch has
    // ended or never took place.
    if (frame % 120 == 60 && raceKarts[2]->getEntrant()->powerupStatus.locked != 0) raceKarts[2]->onUse();
    if (frame % 120 != 0) return;
    // The turn goes round the karts but skips kart 0, which the test drives itself. Frame 0 gives
    // kart 1, frame 120 kart 2, and frame 360 gives 1 + 3 = kart 4, the Bounce user.
    Kart* owner = raceKarts[1 + (frame / 120) % (kRaceKarts - 1)];
    // A kart whose powerup is still locked loses its turn. The turn is worked out from the frame
    // number, so it is not made up later.
    if (owner->getEntrant()->powerupStatus.locked != 0) return;
    const bool bounce = owner == raceKarts[4];
    // Bounce is launched as a shockwave weapon, while the record still names the powerup kBounce.
    WeaponLaunchRecord record = WeaponLaunchRecord::build(*owner, bounce ? kBounce : kEnergyProjectile, 0.0f);
    fired += weapons->spawnWeapon(bounce ? kWeaponShockwave : kWeaponEnergyProjectile, record) != nullptr ? 1 : 0;
  }
  // The handlers are unregistered before anything they may reach goes away. The components go
  // before the weapons system, whose raw pointer they were built with. The null check covers an
  // armWeapons that stopped before it made the handlers.
  void TearDown() override {
    if (handlers != nullptr) handlers->unregisterHandlers();
    handlers.reset();
    spawns.reset();
    for (auto& bubble : bubbles) bubble.reset();
    for (auto& wave : waves) wave.reset();
    car.reset();
    weapons.reset();
    // These tunings are shared objects that outlive the fixture. They are put back to their
    // defaults so that the values set by armWeapons don't carry over into the next test.
    SafetyCarTuning::get() = SafetyCarTuning();
    ProjectileTuning::get() = ProjectileTuning();
    EnergyProjectileTuning::get() = EnergyProjectileTuning();
    ShockwaveTuning::get() = ShockwaveTuning();
    RaceTestWorld::TearDown();
  }

  KtTestWorkers workers;
  NetRaceCoordinator coordinator;
  RaceObjectRecorder objects;
  std::unique_ptr<RaceSystemWeapons> weapons;
  std::unique_ptr<EnergyProjectilePowerupComponent> bubbles[kBubbles];
  std::unique_ptr<ShockwavePowerupComponent> waves[kWaves];
  std::unique_ptr<SafetyCarPowerupComponent> car;
  std::unique_ptr<WorldObjectSpawnSystem> spawns;
  std::unique_ptr<PowerupMessageHandlers> handlers;
  int fired = 0;
};

TEST_P(RaceBubbles, TwentySecondsOfBubblesAndBounceGiveTheGoldenHash) {
  armWeapons();
  useDrivingTuning();
  buildCircuitRoute();
  // The shared random generator and the race get the same fixed seed, because a golden hash needs
  // every run to draw the same numbers.
  Utils::seedRandom(20261214u);
  spawnTrackMovers();  // after the weapons system, which the track's shockwave spawner fires through
  spawnRace(20261214u);
  // Set with an or, so that the other bits of kart 2's state word stay as they are. It is in place
  // before the first shot.
  KartTestAccess::stateFlagWord(*raceKarts[2]) |= EnergyProjectilePowerupComponent::kTriplePulseFlag;
  fillPools();
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  // The search goes through all the mover roots, and the last spawner found is the one kept.
  WeaponSpawnerComponent* spawner = nullptr;
  for (KtGameComponentHierarchy* root : moverRoots)
    if (auto* found = KtGameObjectInstance::findComponent(root, &WeaponSpawnerComponent::s_typeInfo))
      spawner = static_cast<WeaponSpawnerComponent*>(found);
  ASSERT_NE(spawner, nullptr) << "the track's shockwave spawner";
  // Created only now, so the log lines checked below come from the twenty seconds and not from the
  // race start.
  KtCaptureLog log;
  uint32_t mostWaves = 0;
  bool carOut = false;
  std::vector<int32_t> carStates;
  uint32_t mostSlowed = 0;
  for (int frame = 0; frame < 60 * 20; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    // Weapons are fired before the step, so a new bubble is already there for this frame's
    // physics.
    useWeapons(frame);
    // kart 6 puts a safety car out after four seconds
    if (frame == 240) carOut = weapons->spawnWeapon(kWeaponSafetyCar, WeaponLaunchRecord::build(*raceKarts[6], kSafetyCar, 0.0f)) != nullptr;
    // the scenery's event every five seconds, as its graph would raise it
    if (frame % 300 == 200) {
      ASSERT_EQ(spawner->events->dispatch(WeaponSpawnerComponent::kSpawnWeapon, nullptr), 0);
    }
    step();
    // The spawn system and the weapons are updated by hand after the world's step. Their order is
    // part of what the golden hash fixes.
    ASSERT_EQ(spawns->update(kStep), 0);
    ASSERT_EQ(weapons->update(kStep), 0);
    const KtVector<WeaponPowerupComponent*>* live = weapons->getRegistered(kWeaponShockwave);
    uint32_t n = 0;
    // The registered list also holds pooled shockwaves that are idle, so only live ones count. The
    // list itself may be null.
    for (uint32_t i = 0; live != nullptr && i < live->count(); ++i) n += (*live)[i]->isLive() ? 1u : 0u;
    mostWaves = n > mostWaves ? n : mostWaves;
    // Only a change of state is recorded, so a state that lasts many frames gives one entry.
    // Nothing is recorded until the car is out.
    if (carOut && (carStates.empty() || carStates.back() != car->currentState)) {
      carStates.push_back(car->currentState);
    }
    mostSlowed = car->slowedKarts > mostSlowed ? car->slowedKarts : mostSlowed;
  }
  // Each fnv call continues from the hash before it, so the order of karts, bubbles, waves, car
  // and event count matters as much as their values.
  uint64_t hash = 1469598103934665603ull;
  for (const Kart* kart : raceKarts) {
    // The raw bytes are hashed without any tolerance, so a difference in the last bit of one float
    // changes the result.
    const KtMatrix4 body = kart->getPhysics().getTransform();
    const KtVector4 v = kart->getPhysics().getLinearVelocity();
    hash = kt_test::fnv(hash, &body, sizeof(body));
    hash = kt_test::fnv(hash, &v, sizeof(v));
  }
  for (const auto& bubble : bubbles) {
    const KtVector4 at = bubble->getPosition();
    // Packed into a byte array so that no padding bytes get into the hash.
    const uint8_t flags[] = {static_cast<uint8_t>(bubble->isLive()), bubble->flight.onGround};
    hash = kt_test::fnv(hash, &at, sizeof(at));
    hash = kt_test::fnv(hash, flags, sizeof(flags));
  }
  for (const auto& wave : waves) {
    const KtVector4 at = wave->getPosition();
    hash = kt_test::fnv(hash, &at, sizeof(at));
    hash = kt_test::fnv(hash, &wave->hitCount, sizeof(wave->hitCount));
  }
  const KtVector4 carAt = car->getPosition();
  // The state is turned into a float so that the three values form one array without gaps.
  const float carWords[] = {car->cumulativeDistance, car->currentSpeed, static_cast<float>(car->currentState)};
  hash = kt_test::fnv(hash, &carAt, sizeof(carAt));
  hash = kt_test::fnv(hash, carWords, sizeof(carWords));
  const size_t events = hits.posts.size();
  hash = kt_test::fnv(hash, &events, sizeof(events));
  // Turns come at frames 0, 120 and so on up to 1080, ten in all, so two may be lost to a locked
  // kart or a failed spawn.
  EXPECT_GE(fired, 8);
  // Of the 1200 frames, 200, 500, 800 and 1100 leave 200 when divided by 300, hence four shots.
  EXPECT_EQ(spawner->spawned, 4u) << "the spawner's four shots";
  ASSERT_TRUE(carOut);
  ASSERT_FALSE(carStates.empty());
  EXPECT_EQ(carStates.front(), kSafetyCarEscort);
  EXPECT_NE(log.text().find("SafetyCar of kart 6: Escort at"), std::string::npos);
  // escort, vanish, teleport ahead of the leader, reappear and pace
  const std::vector<int32_t> cycle(carStates.begin(), carStates.begin() + (carStates.size() < 5 ? carStates.size() : 5));
  // Only the first five states are compared, as the car may go on changing state after them. A
  // shorter history is compared whole and fails here without reading past its end.
  EXPECT_EQ(cycle, (std::vector<int32_t>{kSafetyCarEscort, kSafetyCarVanish, kSafetyCarTeleport, kSafetyCarReappear, kSafetyCarPace}));
  EXPECT_NE(log.text().find("SafetyCar of kart 6: reappears ahead of kart"), std::string::npos);
  EXPECT_GE(mostSlowed, 2u) << "pacing, the car slows the karts behind it";
  EXPECT_NE(log.text().find("SafetyCar of kart 6: slows kart"), std::string::npos);
  EXPECT_NE(log.text().find("WeaponSpawner ShockwaveSpawner_1: fires a Shockwave"), std::string::npos);
  EXPECT_GE(mostWaves, 2u) << "bubbles pulse and Bounce spreads";
  EXPECT_GE(hits.posts.size(), 5u) << "the shockwaves and bubbles hit karts";
  // Both parameters are held to the same constant, which is what shows that the workers don't
  // alter the race. A failure prints the new hash in hex.
  EXPECT_EQ(hash, kBubbleGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

// 0 runs without worker sets and 3 with them; each value gets a fresh fixture.
INSTANTIATE_TEST_SUITE_P(Workers, RaceBubbles, ::testing::Values(0, 3));
} // namespace
