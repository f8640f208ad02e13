// The weapons: the pooled base's life cycle, the weapons race system (spawning, lists, clean-up,
// console) and the trap bubble (riding, release, surface probe, hits), over the power-up fixture's
// four grid karts with spawn pools of recorded objects.
#include "game/perk_test_flags.h"
#include "powerup_test_world.h"

#include "base/debug/kt_debug_console.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "game/race/race_object_recorder.h"
#include "kart/kart_hits.h"
#include "physics/kt_physics_contact.h"
#include "physics/kt_physics_world.h"
#include "track/effects/distance_effect_component.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "support/kt_capture_log.h"
#include "weapons/weapons/oil_splat_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
// A weapon of any type that counts what the base asks of it.
class TestWeapon : public BareWeapon {
public:
  explicit TestWeapon(int32_t type, KtPhysicsWorld* world = nullptr) : BareWeapon(type, world) {}
  void applySpawnContext(const WOSSSpawnContext& context) override {
    // The id is noted before the base handles the context, so a test can tell an attached spawn
    // from a detached one by contextId.
    contextId = context.header.id;
    WeaponPowerupComponent::applySpawnContext(context);
  }
  void launchWeapon() override { ++launches; }
  // The base sets parentDelta back to identity once the update is over, so the value a class gets
  // to see has to be copied here.
  void updateState(float) override { deltaSeen = parentDelta; }
  void onContact(const KtPhysicsContact&, uint32_t, bool) override { ++contacts; }
  uint32_t contextId = 0;
  int launches = 0, contacts = 0;
  KtMatrix4 deltaSeen;
};

// The scripted ground under the bubble: of each four short probe rays the first `hits` meet a
// surface halfway down; a long ray (the fall's look for ground) always meets a driveable one.
struct ScriptedGround {
  uint32_t hits = 4;
  bool driveable = true;
  uint32_t calls = 0;
  static bool probe(void* context, const KtVector4& from, const KtVector4& to, OilSplatPowerupComponent::SurfaceHit& out) {
    auto* ground = static_cast<ScriptedGround*>(context);
    // The length is taken from the heights alone, which holds for rays that go straight down. Rays
    // over 100 return before the counter, so a long one does not shift the groups of four.
    const float length = std::fabs(from.y - to.y);
    out.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    if (length > 100.0f) {
      out.position = {from.x, from.y - 50.0f, from.z, 1.0f};
      out.driveable = true;
      return true;
    }
    // The calls are counted modulo 4, misses included. With hits at 2 the calls 0 and 1 hit, 2 and
    // 3 miss, and call 4 hits again; with 4 none misses. A caller that did not probe in fours
    // would shift the pattern.
    if (ground->calls++ % 4 >= ground->hits) return false;
    out.position = {(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f, (from.z + to.z) * 0.5f, 1.0f};
    out.driveable = ground->driveable;
    return true;
  }
};

// The captured posts are read through this layout, so its fields have to match the order and sizes
// of the message posted as ATTACKDEFENDED. Party A and party B each have a kart and a kind.
struct AttackDefended {
  MessageRecord header;
  Kart* kartA;
  Kart* kartB;
  float distance;
  uint32_t kindA, kindB;
};

// The power-up fixture with the weapons system over spawn pools of recorded objects.
class WeaponsTest : public PowerupTestWorld {
public:
  WeaponsTest() { kartBodies = true; }
  void SetUp() override {
    PowerupTestWorld::SetUp();
    if (HasFatalFailure()) return;
    // The two systems are joined before initialise runs: tests ask RaceSystemWeapons for a weapon,
    // it takes one from the pools of the WorldObjectSpawnSystem, and those get their objects from
    // the recorder.
    weapons = std::make_unique<RaceSystemWeapons>(&pool);
    spawns = std::make_unique<WorldObjectSpawnSystem>(&pool);
    spawns->setObjectControl(&objects);
    spawns->setCoordinator(&coordinator);
    weapons->setSpawnSystem(spawns.get());
    weapons->setDebugCameraSlots(debugSlots);
    ASSERT_EQ(weapons->initialise(), 0);
  }
  void TearDown() override {
    spawns.reset();  // the pools go first: their components are told
    bubbles.clear();
    others.clear();
    weapons.reset();
    // The tuning is shared by all bubbles and outlives the fixture, so it is put back to its
    // defaults, or the next test would start with this one's values.
    OilSplatTuning::get() = OilSplatTuning();
    PowerupTestWorld::TearDown();
  }
  // Pools of the given weapons; built as the world would at its load's end.
  void buildPool(uint32_t spawnType, std::vector<KtGameComponent*> components) {
    // The pool's size is the number of components, and the recorder gets one queue entry for each.
    // The types share that queue, so request and entries are made together, type by type, before
    // buildPools makes the objects.
    spawns->setTypeSettings(spawnType, {static_cast<int32_t>(components.size())});
    spawns->requestType(spawnType);
    for (KtGameComponent* c : components) objects.nextComponents.push_back({c});
  }
  // n trap bubbles pooled, read from the given tuning, probing the scripted ground.
  // (build false: pools of later types follow before the pools are built)
  void bubblePool(uint32_t n, bool build = true) {
    std::vector<KtGameComponent*> made;
    for (uint32_t i = 0; i < n; ++i) {
      // The fixture owns the bubbles and the pools work with bare pointers to them, which is why
      // TearDown drops the pools first. The probe is set before the pool is built, so a bubble has
      // the scripted ground from its first frame.
      bubbles.push_back(std::make_unique<OilSplatPowerupComponent>(nullptr, world.get()));
      bubbles.back()->setSurfaceProbe(&ScriptedGround::probe, &ground);
      made.push_back(bubbles.back().get());
    }
    buildPool(kWOSSOilSlick, made);
    if (build) spawns->buildPools();
  }
  void tune(const char* key, const char* value) { setValue(key, value); }
  // A set value does not reach the weapons by itself: the values are published first and taken
  // over on activation. A test therefore tunes, applies, and drops afterwards.
  void applyTuning() {
    publishValues();
    weapons->activate();
  }
  // The record names kBubbleTrap as its kind whatever weapon it is used for; a test that looks at
  // another kind sets it afterwards.
  WeaponLaunchRecord use(Kart* owner, uint32_t extra = 0, uint32_t mode = 0) {
    WeaponLaunchRecord record = WeaponLaunchRecord::build(*owner, kBubbleTrap, 0.0f);
    record.extra = extra;
    record.ownerMode = mode;
    return record;
  }
  // The cast relies on the oil slick pool holding the fixture's bubbles. Modes 1 and 2 give a lob
  // when the owner has the lob perk flag and the tuning allows one.
  OilSplatPowerupComponent* drop(Kart* owner, uint32_t extra = 0, uint32_t mode = 0) {
    return static_cast<OilSplatPowerupComponent*>(weapons->spawnWeapon(kWeaponOilSlick, use(owner, extra, mode)));
  }
  // The spawn system goes first, so a weapon despawned in one frame is taken back by its pool in
  // the next, before the weapons are updated. A failed ASSERT leaves just this helper, so a caller
  // that loops has to ask HasFatalFailure.
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(spawns->update(dt), 0);
      ASSERT_EQ(weapons->update(dt), 0);
    }
  }
  static float distance(const KtVector4& a, const KtVector4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }

  const void* debugSlots[4] = {};
  KtConsoleArgs noArgs{&KtMemorySystem::getDefault()};
  // Karts that no bubble can hit.
  void ghostKarts() {
    for (Kart* kart : karts) kart->getGhostFlags().flags |= 1u;
  }

  NetRaceCoordinator coordinator;
  RaceObjectRecorder objects;
  ScriptedGround ground;
  std::unique_ptr<RaceSystemWeapons> weapons;
  std::vector<std::unique_ptr<OilSplatPowerupComponent>> bubbles;
  std::vector<std::unique_ptr<TestWeapon>> others;
  std::unique_ptr<WorldObjectSpawnSystem> spawns;
};

// ---- the base

TEST_F(WeaponsTest, APlatformMoveGivesATranslationOnlyDeltaThatEachUpdateSpends) {
  TestWeapon weapon(kWeaponBalloon);
  ParentTransformBroadcaster platform;
  weapon.setPlatformProbe([](void* p, const KtVector4&, const KtVector4&) { return static_cast<ParentTransformBroadcaster*>(p); }, &platform);
  weapon.setParentTracking(true);
  weapon.update(0.1f);
  ASSERT_EQ(weapon.parentPlatform, &platform);
  ASSERT_EQ(platform.getCount(), 1u);
  KtMatrix4 moved;
  // The platform turns by 0.5 rad and moves by (3, 1, -2), and the move alone may reach the
  // weapon: the axes of the delta stay exactly identity. parentMoved is set by the platform's own
  // call, before the weapon's next update.
  KtMatrix4::makeRotationFromEuler(moved, {0.0f, 0.5f, 0.0f, 0.0f});  // turned and moved
  moved.col[3] = {3.0f, 1.0f, -2.0f, 1.0f};
  platform.setTransform(moved);
  EXPECT_EQ(weapon.parentMoved, 1);
  EXPECT_EQ(weapon.parentDelta.col[0].x, 1.0f) << "the turn is not carried";
  EXPECT_EQ(weapon.parentDelta.col[2].z, 1.0f);
  EXPECT_EQ(weapon.parentDelta.col[3].x, 3.0f);
  EXPECT_EQ(weapon.parentDelta.col[3].y, 1.0f);
  EXPECT_EQ(weapon.parentDelta.col[3].z, -2.0f);
  weapon.update(0.1f);
  EXPECT_EQ(weapon.deltaSeen.col[3].x, 3.0f) << "the class reads the delta in its update";
  EXPECT_EQ(weapon.parentDelta.col[3].x, 0.0f) << "identity again after the update";
  // The platform is declared after the weapon and is destroyed first, so tracking is ended while
  // both exist.
  weapon.setParentTracking(false);
  EXPECT_EQ(platform.getCount(), 0u);
}

// The reporter is the second party, kartB, unless it is strictly older. Ages 1 against 2 put it
// second, 2 against 1 first, and 1.5 against 1.5 second again. Against a bottle rocket it stays
// second even when older, and a clash with a safety car posts nothing.
TEST_F(WeaponsTest, TheClashReporterIsTheSecondPartyUnlessItIsOlder) {
  KartPostCapture<AttackDefended> clashes(*bus, "ATTACKDEFENDED");
  struct Case {
    const char* name;
    float selfAge, otherAge;
    int32_t otherType;
    bool sent, selfSecond;
  } cases[] = {
      {"younger", 1.0f, 2.0f, kWeaponBalloon, true, true},
      {"older", 2.0f, 1.0f, kWeaponBalloon, true, false},
      {"equal ages", 1.5f, 1.5f, kWeaponBalloon, true, true},
      {"older against a bottle rocket", 3.0f, 1.0f, kWeaponBottleRocket, true, true},
      {"against a safety car", 1.0f, 2.0f, kWeaponSafetyCar, false, false},
  };
  for (const Case& c : cases) {
    clashes.posts.clear();
    TestWeapon self(kWeaponRicochetProjectile), other(c.otherType);
    self.launch = use(karts[0]), self.launch.kind = kRicochetProjectile;
    other.launch = use(karts[1]), other.launch.kind = kHomingProjectile;
    self.age = c.selfAge, other.age = c.otherAge;
    self.reportWeaponClash(other);
    ASSERT_EQ(clashes.posts.size(), c.sent ? 1u : 0u) << c.name;
    if (!c.sent) continue;
    EXPECT_EQ(clashes.posts[0].kartA, c.selfSecond ? karts[1] : karts[0]) << c.name;
    EXPECT_EQ(clashes.posts[0].kartB, c.selfSecond ? karts[0] : karts[1]) << c.name;
    EXPECT_EQ(clashes.posts[0].kindB, static_cast<uint32_t>(c.selfSecond ? kRicochetProjectile : kHomingProjectile)) << c.name;
  }
  TestWeapon lone(kWeaponBalloon), other(kWeaponBalloon);
  other.launch = use(karts[1]);
  lone.reportWeaponClash(other);  // this owner is the reference kart, and there is none
  EXPECT_TRUE(clashes.posts.empty());
}

TEST_F(WeaponsTest, OfflineEveryWeaponIsSimulatedHereAndInASessionOnlyTheLaunchersAre) {
  TestWeapon weapon(kWeaponBalloon);
  // Without messaging installed the peer id plays no part. Once a device is installed the weapon's
  // peer has to equal its own: 3 matches, 4 does not.
  for (uint32_t peer : {0u, 3u, 9u}) {
    weapon.ownerPeerId = peer;
    EXPECT_TRUE(weapon.isOwnerLocal()) << peer;
  }
  LoopbackNetworkHub hub(3);
  NetworkMessaging device(&hub, 3);
  NetworkMessaging::install(&device);
  weapon.ownerPeerId = 3;
  EXPECT_TRUE(weapon.isOwnerLocal());
  weapon.ownerPeerId = 4;
  EXPECT_FALSE(weapon.isOwnerLocal());
  // The installed device is a local, so it has to be taken out before it is destroyed; the tests
  // below do the same.
  NetworkMessaging::install(nullptr);
}

TEST_F(WeaponsTest, ResetClearsOnlyTheDebugCameraSlotsOnItAndAContactAfterTheReturnIsDropped) {
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  buildPool(kWOSSBalloon, {others[0].get(), others[1].get()});
  spawns->buildPools();
  ASSERT_EQ(weapons->onDebugCameraCommand(noArgs, "balloon 1"), 0);
  WeaponPowerupComponent* first = weapons->spawnWeapon(kWeaponBalloon, use(karts[0]));  // kart 0 has a player
  ASSERT_NE(first, nullptr);
  for (const void* slot : debugSlots) EXPECT_EQ(slot, first);
  // Tracking was on at the spawn, so all four slots point at the first weapon. Two are now aimed
  // at the other one, and the reset may clear slots 0 and 2 but not these.
  debugSlots[1] = debugSlots[3] = others[1].get();
  const KtPhysicsContact contact{};
  WeaponPowerupComponent::onGeometryContact(first, contact, 1, true);
  EXPECT_EQ(static_cast<TestWeapon*>(first)->contacts, 1);
  first->despawn();
  // One contact arrives between the despawn and the pool's reset, and another after it. The
  // counter stays at 1, so neither is passed on.
  WeaponPowerupComponent::onGeometryContact(first, contact, 2, true);
  frames(1);  // the pool takes it back and resets it
  EXPECT_EQ(debugSlots[0], nullptr);
  EXPECT_EQ(debugSlots[2], nullptr);
  EXPECT_EQ(debugSlots[1], others[1].get());
  EXPECT_EQ(debugSlots[3], others[1].get());
  WeaponPowerupComponent::onGeometryContact(first, contact, 3, true);
  EXPECT_EQ(static_cast<TestWeapon*>(first)->contacts, 1) << "contacts of a weapon back in its pool are dropped";
}

TEST_F(WeaponsTest, AFailedRibbonIsNotKeptAndDeactivationDestroysOnlyMadeOnes) {
  TestWeapon weapon(kWeaponBalloon);
  weapons->setObjectControl(&objects);
  const KtWorldObjectHandle ribbon = weapon.spawnRibbonEffect("trail_ribbon");
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(objects.made.back().templateName, "RibbonEffect");
  // From here on the recorder fails, starting with the next object. The failed ribbon must not
  // take a place in the weapon's list, since deactivation destroys what is listed.
  objects.failFrom = static_cast<uint32_t>(objects.made.size());
  EXPECT_EQ(weapon.spawnRibbonEffect("trail_ribbon"), nullptr);
  EXPECT_EQ(weapon.ribbonCount, 1u) << "no empty handle is kept for deactivation";
  ASSERT_EQ(weapon.deactivate(), 0);
  EXPECT_EQ(objects.liveCount(), 0u);
  EXPECT_EQ(weapon.ribbonCount, 0u);
}

TEST_F(WeaponsTest, AWeaponKeepsItsObjectsDistanceLookWhileActive) {
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  DistanceEffectComponent look;
  spawns->setTypeSettings(kWOSSBalloon, {2});
  spawns->requestType(kWOSSBalloon);
  // One object has the look beside its weapon and the other has the weapon alone. Which weapon is
  // spawned first is left open, so the check below compares with others[0]. The look is a local,
  // and deactivation drops the pointer to it before it goes.
  objects.nextComponents.push_back({others[0].get(), &look});
  objects.nextComponents.push_back({others[1].get()});
  spawns->buildPools();
  for (int i = 0; i < 2; ++i) {
    auto* weapon = static_cast<TestWeapon*>(weapons->spawnWeapon(kWeaponBalloon, use(karts[1])));
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->activate(), 0);
    EXPECT_EQ(weapon->distanceEffect, weapon == others[0].get() ? &look : nullptr) << "an object without one has none";
    weapon->update(0.1f);  // refreshes the look (none set without a model)
    ASSERT_EQ(weapon->deactivate(), 0);
    EXPECT_EQ(weapon->distanceEffect, nullptr);
  }
}

TEST_F(WeaponsTest, ArbitrationInfluencesComeFromTheNamedInstanceOrStayEmpty) {
  // Bit 0 of the mask says that instance 0 exists, and its metadata carries the name that is
  // searched for. When a name is not found the entry pointer is still set and its value is null,
  // so a caller has to test the value.
  setMask("weapon_projectile_arbitration.homing._state_arbitration_instancebitmask0_", 1u);
  setValue("weapon_projectile_arbitration.homing.state_arbitration_0._metadata_", "Chase");
  setValue("weapon_projectile_arbitration.homing.state_arbitration_0.sticky.firstInfluence", "0.25");
  publishValues();
  WeaponArbitrationInfluences found;
  WeaponPowerupComponent::loadArbitrationInfluences(found, "Chase", "homing");
  ASSERT_NE(found.stickyFirst, nullptr);
  EXPECT_NE(found.stickyFirst->value, nullptr);
  WeaponArbitrationInfluences missing;
  WeaponPowerupComponent::loadArbitrationInfluences(missing, "Nobody", "homing");
  ASSERT_NE(missing.stickyFirst, nullptr) << "entries are never null";
  EXPECT_EQ(missing.stickyFirst->value, nullptr);
}

// ---- the weapons system

TEST_F(WeaponsTest, ASpawnTakesTheTypesPoolAndASpawnTransformTheDetachedContext) {
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  others.push_back(std::make_unique<TestWeapon>(kWeaponBalloon));
  buildPool(kWOSSBalloon, {others[0].get(), others[1].get()});
  spawns->buildPools();
  ASSERT_EQ(RaceSystemWeapons::spawnTypeOf(kWeaponBalloon), 6u);
  auto* attached = static_cast<TestWeapon*>(weapons->spawnWeapon(kWeaponBalloon, use(karts[1])));
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->instance->pool->type, 6u);
  EXPECT_EQ(attached->contextId, WOSSSpawnContext::kWeapon);
  EXPECT_EQ(attached->launches, 1);
  EXPECT_EQ(attached->launch.owner, karts[1]);
  WeaponLaunchRecord placed = use(karts[2]);
  placed.hasSpawnTransform = 1;
  placed.spawnTransform.col[3] = {5.0f, 0.0f, 5.0f, 1.0f};
  auto* detached = static_cast<TestWeapon*>(weapons->spawnWeapon(kWeaponBalloon, placed));
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->contextId, WOSSSpawnContext::kWeaponDetached);
  EXPECT_EQ(weapons->spawnWeapon(kWeaponRainCloud, use(karts[3])), nullptr) << "no pool of that type";
  // Both weapons have the same type, so the owner's peer and sequence have to pick out the right
  // one.
  EXPECT_EQ(weapons->findWeapon(kWeaponBalloon, detached->ownerPeerId, detached->ownerSequence), detached);
}

// The type name is matched without regard to case, and 1, enable and disable are accepted as
// switch words. A bad word and an unknown type both return 88, but the bad word leaves the log
// empty.
TEST_F(WeaponsTest, TheDebugCameraCommandTakesATypeByNameAndAnEnableWord) {
  struct Case {
    const char* line;
    int code;
    int32_t tracked;  // the type switched on, -1 none
    const char* message;
  } cases[] = {
      {"BALLOON 1", 0, kWeaponBalloon, "Enabling tracking of weapon type \"Balloon\" by debug camera"},
      {"balloon yes", 88, -1, nullptr},
      {"rocket 1", 88, -1, "Invalid weapon type \"rocket\""},
      {"OilSlick enable", 0, kWeaponOilSlick, "Enabling tracking of weapon type \"OilSlick\" by debug camera"},
  };
  for (const Case& c : cases) {
    // The flags outlast a command, so they are cleared for each case, and nine types are checked
    // so that a second one switched on by the same line would show.
    for (uint8_t& on : weapons->debugCameraTracking) on = 0;
    KtCaptureLog log;
    EXPECT_EQ(weapons->onDebugCameraCommand(noArgs, c.line), c.code) << c.line;
    for (int32_t t = 0; t < 9; ++t) EXPECT_EQ(weapons->isTracked(t), t == c.tracked) << c.line << " type " << t;
    if (c.message != nullptr) EXPECT_TRUE(log.contains(c.message)) << c.line << ": " << log.text();
    else EXPECT_TRUE(log.text().empty()) << c.line << ": " << log.text();
  }
  weapons->debugCameraTracking[kWeaponBalloon] = 1;
  KtCaptureLog log;
  EXPECT_EQ(weapons->onDebugCameraCommand(noArgs, "balloon disable"), 0);
  EXPECT_FALSE(weapons->isTracked(kWeaponBalloon));
  EXPECT_TRUE(log.contains("Disabling tracking of weapon type \"Balloon\" by debug camera"));
}

TEST_F(WeaponsTest, AWeaponRegisteredTwiceIsListedTwiceAndUnregisteringTakesTheFirst) {
  TestWeapon a(kWeaponShockwave), b(kWeaponShockwave);
  weapons->registerWeapon(&a);
  weapons->registerWeapon(&b);
  weapons->registerWeapon(&a);
  // After a, b, a the first removal leaves b, a: the earliest entry goes and the order of the rest
  // is kept. The second removal takes the other a, the third finds none and returns kNotFound, and
  // removing b empties the list.
  const KtVector<WeaponPowerupComponent*>& list = *weapons->getRegistered(kWeaponShockwave);
  ASSERT_EQ(list.count(), 3u);
  EXPECT_EQ(weapons->unregisterWeapon(&a), 0);
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(weapons->countWeapons(kWeaponShockwave), 0u) << "live weapons are never counted in use";
  EXPECT_EQ(weapons->unregisterWeapon(&a), 0);
  EXPECT_EQ(weapons->unregisterWeapon(&a), KtErr::kNotFound);
  EXPECT_EQ(weapons->unregisterWeapon(&b), 0);
  EXPECT_EQ(list.capacity(), 0u) << "an emptied list lets its storage go";
}

// The clean-up used to have no records: trap bubbles lived all race.
TEST_F(WeaponsTest, SpawnedWeaponsAreCleanedUpAfterTheirLifetimes) {
  // The bubble lives 1 s in phase 0 and then 0.5 s in phase 1 before it is ended, 1.5 s in all.
  // The 68 and 36 frames below add up to 1.73 s, which leaves room for the type's turn to come
  // round.
  tune("weapon_cleanup.Lifetimes.Active.BubbleTrap", "1.0");
  tune("weapon_cleanup.Lifetimes.Passive.BubbleTrap", "0.5");
  applyTuning();
  bubblePool(3);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);
  ASSERT_NE(bubble, nullptr);
  const WeaponCleanupRecord* record = weapons->cleanup.find(bubble);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->phase, 0u);
  frames(68);  // 1.13 s: the type's turn (every ninth frame) came round past its second
  record = weapons->cleanup.find(bubble);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->phase, 1u);
  EXPECT_TRUE(bubble->isLive());
  frames(36);
  EXPECT_FALSE(bubble->isLive()) << "ended after both phases";
  EXPECT_EQ(weapons->cleanup.count(kWeaponOilSlick), 0u);

  OilSplatPowerupComponent* second = drop(karts[2]);
  ASSERT_NE(second, nullptr);
  // The lifetime is replaced on a running record: 0.1 s is six frames, within the nine that run
  // here, while the tuned active time of 1 s would not have run out.
  weapons->cleanup.setLifetime(second, 0.1f);
  frames(9);
  EXPECT_EQ(weapons->cleanup.find(second)->phase, 1u) << "the new lifetime ran out";
  OilSplatPowerupComponent* third = drop(karts[3]);
  ASSERT_NE(third, nullptr);
  // The command ends weapons whatever their phase: the second is in phase 1 and the third has just
  // been dropped.
  EXPECT_EQ(weapons->onCleanCommand(noArgs, ""), 0);  // "wep_clean"
  EXPECT_FALSE(second->isLive());
  EXPECT_FALSE(third->isLive());
  EXPECT_EQ(weapons->cleanup.count(kWeaponOilSlick), 0u);
}

// ---- the trap bubble

TEST_F(WeaponsTest, TheOwnerPassesThroughItsBubbleWhileItRidesAndCoolsDownThenIsHit) {
  // At 60 frames a second the ride ends around frame 30: after 29 frames the bubble is attached,
  // after 31 released. The cooldown counts from the release, not the drop: at frame 57, 0.95 s in,
  // the owner is still spared, and by frame 63 it is hit.
  tune("weapon.oilsplat.onSpawn.attachTime", "0.5");
  tune("weapon.oilsplat.onSpawn.ownerCooldown", "0.5");
  tune("weapon.oilsplat.onCreation.phantomGeometryRadius", "0.5");
  tune("weapon.oilsplat.onSpawn.surfacedistance", "0.4");
  applyTuning();
  bubblePool(1);
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  KartPostCapture<TrapBubbleFixedMessage> fixes(*bus, "TRAPBUBBLEFIXED");
  OilSplatPowerupComponent* bubble = drop(karts[0]);
  ASSERT_NE(bubble, nullptr);
  // The karts are not ghosted here, so the others must be shown to stand outside the bubble's
  // reach, or one of them could be hit in the owner's place.
  for (int i = 1; i < kGridKarts; ++i)
    ASSERT_GT(distance(OilSplatPowerupComponent::kartFrame(*karts[i]).col[3], bubble->getPosition()), bubble->hitRadius()) << "kart " << i;
  frames(29);
  EXPECT_EQ(bubble->attached, 1);
  frames(2);
  EXPECT_EQ(bubble->attached, 0);
  EXPECT_EQ(bubble->fixed, 1) << "released onto the ground";
  EXPECT_EQ(fixes.posts.size(), 1u);
  EXPECT_EQ(bubble->followParent, 1) << "a released bubble follows moving ground";
  frames(26);
  EXPECT_TRUE(hits.posts.empty()) << "the owner's cooldown still runs; hit kart " << (hits.posts.empty() ? -1 : hits.posts[0].victim->getIndex());
  frames(6);
  ASSERT_EQ(hits.posts.size(), 1u);
  EXPECT_EQ(hits.posts[0].victim, karts[0]);
  EXPECT_EQ(hits.posts[0].attacker, karts[0]);
  EXPECT_EQ(hits.posts[0].kind, static_cast<uint32_t>(kBubbleTrap));
  EXPECT_EQ(hits.posts[0].words[0], 1u) << "it was fixed";
  frames(1);
  EXPECT_FALSE(bubble->isLive()) << "burst after the hit";
}

TEST_F(WeaponsTest, TripleTrapSlotsSitAtTheirShareOfTheSpacing) {
  tune("team_modifiers.TripleBubbleTrap.trapSeparation", "2.0");
  applyTuning();
  bubblePool(6);
  // With a separation of 2, slot 1 sits at 2 x 1.1 x 0.5 = 1.1 and slot 2 at -1.1; slots 4 and 5
  // take the full 2.2 to either side, and slots 3 and 6 the middle. The six bubbles stay out
  // together, hence a pool of six.
  const float k = 1.1f;  // 1.1 x the owner's trap-size modifier (1)
  const struct {
    uint32_t slot;
    float share;
  } cases[] = {{1, 0.5f}, {2, -0.5f}, {3, 0.0f}, {4, 1.0f}, {5, -1.0f}, {6, 0.0f}};
  for (const auto& c : cases) {
    OilSplatPowerupComponent* bubble = drop(karts[1], c.slot);
    ASSERT_NE(bubble, nullptr) << c.slot;
    EXPECT_FLOAT_EQ(bubble->ownerOffset.x, 2.0f * k * c.share) << "slot " << c.slot;
  }
}

TEST_F(WeaponsTest, ABubbleOverAGapFallsUntilThreeProbesHit) {
  tune("weapon.oilsplat.onSpawn.surfacedistance", "0.4");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  applyTuning();
  bubblePool(1);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);  // no riding: attach time 0
  ASSERT_NE(bubble, nullptr);
  // Two of four probes is one short of the three needed, so the bubble starts to fall. Raising
  // hits to 3 below must bring it to rest within one frame.
  ground.hits = 2;
  const float startY = bubble->getPosition().y;
  // the game's frame: the weapons, then the physics step
  auto framesAndSteps = [&](int n) {
    // A failure inside frames would not stop this loop by itself. The physics step is needed
    // because a falling bubble is moved as a body.
    for (int i = 0; i < n && !HasFatalFailure(); ++i) {
      frames(1);
      stepPhysics(1.0f / 60.0f);
    }
  };
  framesAndSteps(12);
  EXPECT_EQ(bubble->fixed, 0);
  EXPECT_EQ(bubble->falling, 1);
  EXPECT_TRUE(bubble->body.isSimulated()) << "it falls as a body";
  EXPECT_LT(bubble->getPosition().y, startY - 0.1f) << "it falls";
  ground.hits = 3;
  framesAndSteps(1);
  EXPECT_EQ(bubble->fixed, 1);
  EXPECT_EQ(bubble->falling, 0);
  EXPECT_FALSE(bubble->body.isSimulated());
  const float restY = bubble->getPosition().y;
  framesAndSteps(10);
  EXPECT_EQ(bubble->getPosition().y, restY) << "a fixed bubble stays";
}

// The contact cylinder's contacts come from the physics step: a falling bubble that meets the
// road takes the road's normal as its up axis and stops its trail; a wall it meets changes nothing.
TEST_F(WeaponsTest, AFallingBubblesContactCylinderLandsOnTheRoadInTheStepButNotOnAWall) {
  tune("weapon.oilsplat.onCreation.phantomGeometryRadius", "0.6");
  tune("weapon.oilsplat.onCreation.phantomGeometryHalfLength", "0.6");
  tune("weapon.oilsplat.onSpawn.surfacedistance", "0.4");
  applyTuning();
  bubblePool(1);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);  // no riding: attach time 0
  ASSERT_NE(bubble, nullptr);
  ground.hits = 2;  // over a gap: it falls, and no probe fixes it
  frames(1);
  ASSERT_EQ(bubble->fixed, 0);
  // The cylinder's bottom is 0.6 under this point, so a slab centred at -0.6 + 0.2 - 0.5 = -0.9
  // from it has its top at -0.4, which is 0.2 inside. The wall is tried first because the road
  // changes the bubble's axes. Both cases use the same bubble, so landings are compared with the
  // count before the step.
  const KtVector4 p = bubble->getPosition();
  const float tilt = 0.3f;
  const struct Case {
    const char* tag;
    bool lands;
  } kCases[] = {{"WALL", false}, {"ROAD", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    // a slab whose top, turned by tilt, stands 0.2 into the cylinder's bottom under its axis
    KtPhysicsFixedObject* slab = fixedBox({3.0f, 0.5f, 3.0f, 0.0f}, {p.x, p.y - 0.6f + 0.2f - 0.5f, p.z, 1.0f}, c.tag, tilt);
    ASSERT_NE(slab, nullptr);
    const uint32_t before = bubble->landings;
    stepPhysics(1.0f / 60.0f);
    EXPECT_EQ(bubble->landings > before, c.lands);
    if (c.lands) {
      // A turn of 0.3 rad takes the up axis from (0, 1) to (-sin 0.3, cos 0.3), about (-0.296,
      // 0.955).
      EXPECT_NEAR(bubble->transform.col[1].x, -std::sin(tilt), 1e-3f) << "up along the road's normal";
      EXPECT_NEAR(bubble->transform.col[1].y, std::cos(tilt), 1e-3f);
      EXPECT_EQ(bubble->trailing, 0);
    }
    KartTestWorld::world->destroyObject(slab);
  }
  EXPECT_EQ(bubble->fixed, 0) << "the next probe fixes it, not the contact";
}

TEST_F(WeaponsTest, ABubbleOnASurfaceThatCannotBeDrivenIsRemovedUnannounced) {
  tune("weapon.oilsplat.onSpawn.surfacedistance", "0.4");
  applyTuning();
  bubblePool(1);
  KartPostCapture<TrapBubbleFixedMessage> fixes(*bus, "TRAPBUBBLEFIXED");
  // All four probes still hit; the kind of surface is what rules the bubble out. No
  // TRAPBUBBLEFIXED may be posted, since the bubble did not come to rest.
  ground.driveable = false;
  OilSplatPowerupComponent* bubble = drop(karts[1]);
  ASSERT_NE(bubble, nullptr);
  frames(1);
  EXPECT_FALSE(bubble->isLive());
  EXPECT_TRUE(fixes.posts.empty());
}

TEST_F(WeaponsTest, TheOwnersTrapSizeScalesTheBubbleAndItsCarry) {
  bubblePool(3);
  // A modifier of exactly 1 leaves the bubble its own size of 1.5 and carry of 1.9. The other
  // values replace the size rather than scale it, 1.2 giving 1.2 and not 1.8, and the carry is
  // then 1.1 times the size: 1.32, or 0.88 for 0.8.
  const struct {
    float perk, size, carry;
  } cases[] = {{1.0f, 1.5f, 1.9f}, {1.2f, 1.2f, 1.32f}, {0.8f, 0.8f, 0.88f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(entrants[1].setPerkValue(OilSplatPowerupComponent::kTrapSizePerk, c.perk));
    OilSplatPowerupComponent* bubble = drop(karts[1]);
    ASSERT_NE(bubble, nullptr);
    EXPECT_FLOAT_EQ(bubble->sizeMultiplier, c.size) << c.perk;
    EXPECT_FLOAT_EQ(bubble->carryFactor, c.carry) << c.perk;
    bubble->despawn();
  }
  // The size is put back when the pool takes the bubbles in, so a frame has to run before it is
  // checked.
  frames(1);
  for (const auto& b : bubbles) EXPECT_FLOAT_EQ(b->sizeMultiplier, 1.5f) << "back to its size in the pool";
}

// An angle of 0 or 90 degrees used to give an infinite lob speed.
TEST_F(WeaponsTest, ALobNeedsAnAngleStrictlyBetweenFlatAndUpright) {
  tune("weapon.oilsplat.onSpawn.launchRange", "20.0");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  tune("weapon.oilsplat.onSpawn.forwardsspeed", "4.0");
  setWritablePerkFlags(entrants[1], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  // Over level ground a throw's range is v squared times sin(2a) over g, and sin(2a) is 0 at both
  // 0 and 90 degrees, so no finite speed reaches 20. At 45 degrees it is 1. A refused angle must
  // still leave a finite velocity, and it is logged.
  const struct {
    const char* angle;
    bool lobbed;
  } cases[] = {{"0.0", false}, {"90.0", false}, {"45.0", true}};
  bubblePool(3);
  for (const auto& c : cases) {
    tune("weapon.oilsplat.onSpawn.launchangle", c.angle);
    applyTuning();
    KtCaptureLog log;
    OilSplatPowerupComponent* bubble = drop(karts[1], 0, 1);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->thrownForwards, c.lobbed ? 1 : 0) << c.angle;
    EXPECT_TRUE(std::isfinite(bubble->velocity.x) && std::isfinite(bubble->velocity.y) && std::isfinite(bubble->velocity.z)) << c.angle;
    EXPECT_EQ(log.contains("gives no lob"), !c.lobbed) << c.angle;
  }
}

TEST_F(WeaponsTest, OnlyTheVictimsDeviceTakesADroppedBubblesHitAndALobbedOneIsLeftToItsOwner) {
  tune("weapon.oilsplat.onSpawn.launchangle", "45.0");
  tune("weapon.oilsplat.onSpawn.launchRange", "20.0");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  applyTuning();
  bubblePool(2);
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");
  OilSplatPowerupComponent* dropped = drop(karts[1]);
  ASSERT_NE(dropped, nullptr);
  karts[2]->setLocal(false);
  // A dropped bubble goes by the victim's device: while the kart is not local hitKart returns 0
  // and posts nothing, and once it is local the call returns 1 and posts once.
  EXPECT_EQ(dropped->hitKart(*karts[2]), 0) << "another device simulates that kart";
  EXPECT_TRUE(hits.posts.empty());
  karts[2]->setLocal(true);
  EXPECT_EQ(dropped->hitKart(*karts[2]), 1);
  ASSERT_EQ(hits.posts.size(), 1u) << "message 22 came back here and the bubble posted once";
  EXPECT_EQ(hits.posts[0].victim, karts[2]);

  setWritablePerkFlags(entrants[1], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  OilSplatPowerupComponent* lobbed = drop(karts[1], 0, 2);
  ASSERT_NE(lobbed, nullptr);
  ASSERT_EQ(lobbed->thrownForwards, 1);
  LoopbackNetworkHub hub(5);
  NetworkMessaging device(&hub, 5);
  NetworkMessaging::install(&device);
  lobbed->ownerPeerId = 6;  // launched by another device
  const uint32_t sent = NetSendLog::get().count;
  // The return value of 1 says that the bubble reached the kart, not that a hit was made: nothing
  // is sent and hit stays 0, because the launching device decides for a lobbed bubble.
  EXPECT_EQ(lobbed->hitKart(*karts[3]), 1);
  EXPECT_EQ(NetSendLog::get().count, sent) << "no message 22 from here";
  EXPECT_EQ(lobbed->hit, 0);
  NetworkMessaging::install(nullptr);
}
} // namespace

namespace {
// A bubble launched on another device moves toward the states it sends over the frames after
// each: part of the way a frame (1 a second by default), all of it when hundreds of metres off.
TEST_F(WeaponsTest, ARemoteBubbleIsSmoothedTowardItsReceivedStates) {
  bubblePool(1);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);
  ASSERT_NE(bubble, nullptr);
  LoopbackNetworkHub hub(2);
  NetworkMessaging device(&hub, 2);
  NetworkMessaging::install(&device);
  bubble->ownerPeerId = 1;
  // The bubble has to be off its owner, or the ride would set its place instead of the received
  // states. Peer 1 against this device's 2 makes it a copy.
  bubble->attached = 0;
  const KtVector4 start = bubble->transform.col[3];
  WeaponNetState state;
  state.transform = bubble->transform;
  state.transform.col[3].x = start.x + 2.0f;
  bubble->applyNetworkState(state);
  EXPECT_EQ(bubble->transform.col[3].x, start.x) << "not set at once";
  frames(1);
  // At 1 a second a 60 Hz frame covers 1/60 of the gap: 2.0 / 60, about 0.033. The state 500 off
  // is too far to glide to, and the copy jumps to (2 + 500) / 2 = 251.
  EXPECT_NEAR(bubble->transform.col[3].x, start.x + 2.0f / 60.0f, 1e-4f);
  EXPECT_EQ(bubble->transform.col[3].y, start.y);
  state.transform.col[3].x = start.x + 500.0f;
  bubble->applyNetworkState(state);
  frames(1);
  EXPECT_NEAR(bubble->transform.col[3].x, start.x + 251.0f, 1e-3f) << "the mean of both states, jumped to";
  NetworkMessaging::install(nullptr);
}
} // namespace

namespace {
// Two devices of one session share this process's bubble and bus: peer 1 launched the bubble,
// peer 2 simulates the victim.
TEST_F(WeaponsTest, EveryPeerPostsTheHitOnceThroughMessageTwentyTwo) {
  bubblePool(1);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);
  ASSERT_NE(bubble, nullptr);
  LoopbackNetworkHub hub(1);
  NetworkMessaging launcher(&hub, 1), victimsDevice(&hub, 2);
  // Each device has its own router and handlers, while install decides which of them the shared
  // bubble's code takes for its own.
  PowerupMessageHandlers launcherHandlers(launcher), victimHandlers(victimsDevice);
  ASSERT_EQ(launcherHandlers.registerHandlers(), 0);
  ASSERT_EQ(victimHandlers.registerHandlers(), 0);
  bubble->ownerPeerId = 1;
  KartPostCapture<WeaponHitMessage> hits(*bus, "WEAPONHIT");

  NetworkMessaging::install(&launcher);  // the launcher does not simulate the victim
  karts[2]->setLocal(false);
  EXPECT_EQ(bubble->hitKart(*karts[2]), 0);
  hub.pump();
  EXPECT_TRUE(hits.posts.empty());

  NetworkMessaging::install(&victimsDevice);  // the victim's device takes the hit
  karts[2]->setLocal(true);
  // The message reaches the sender's own handler without a pump, giving the first post; the pump
  // carries it to the launcher for the second. A third would mean that the bubble had posted on
  // its own as well.
  EXPECT_EQ(bubble->hitKart(*karts[2]), 1);
  EXPECT_EQ(hits.posts.size(), 1u) << "delivered on the victim's device at once";
  hub.pump();
  ASSERT_EQ(hits.posts.size(), 2u) << "and once on the launcher's";
  for (const WeaponHitMessage& hit : hits.posts) EXPECT_EQ(hit.victim, karts[2]);
  launcherHandlers.unregisterHandlers();
  victimHandlers.unregisterHandlers();
  NetworkMessaging::install(nullptr);
}
} // namespace

namespace {

// A dropped bubble plays its drop cue; a lobbed one its lob cue and its trail until it rests; a
// hit shows the transition on the kart with the hit cue, and the end the burst with the end cue.
TEST_F(WeaponsTest, TheBubblesCuesAndEffectsFollowItsDropLobRestHitAndEnd) {
  ActiveAudioPlayer audio;  // before the pool: every bubble makes its sound object
  tune("weapon.oilsplat.onSpawn.launchangle", "45.0");
  tune("weapon.oilsplat.onSpawn.launchRange", "20.0");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  for (const char* effect : {"Burst", "Trail", "Transition"})
    setTyped((std::string("weapon.VFX.bubbletrap.") + effect + ".effectName").c_str(), GameValueCode::kString, "sparks_light");
  applyTuning();
  EXPECT_STREQ(OilSplatTuning::get().effects[OilSplatPowerupComponent::kTrail].name, "sparks_light");
  bubblePool(2);
  ghostKarts();
  ASSERT_NE(bubbles[0]->soundObject, nullptr);
  EXPECT_STREQ(bubbles[0]->soundObject->name, "BubbleTrap");

  // The count is taken anew before each action, so the one-element vectors compare just the cues
  // that action caused.
  uint32_t calls = audio.player.getCallCount();
  OilSplatPowerupComponent* dropped = drop(karts[1]);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(audio.cuesSince(calls), std::vector<int32_t>{OilSplatPowerupComponent::kCueDrop});
  EXPECT_EQ(dropped->trailing, 0) << "a dropped bubble leaves no trail";

  setWritablePerkFlags(entrants[2], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  calls = audio.player.getCallCount();
  OilSplatPowerupComponent* lobbed = drop(karts[2], 0, 1);
  ASSERT_NE(lobbed, nullptr);
  ASSERT_EQ(lobbed->thrownForwards, 1);
  EXPECT_EQ(audio.cuesSince(calls), std::vector<int32_t>{OilSplatPowerupComponent::kCueLob});
  EXPECT_EQ(lobbed->trailing, 1);
  EXPECT_EQ(lobbed->effectPlays[OilSplatPowerupComponent::kTrail], 1u);
  ground.hits = 4;
  frames(1);
  EXPECT_EQ(lobbed->fixed, 1);
  EXPECT_EQ(lobbed->trailing, 0) << "the trail stops once it rests";

  calls = audio.player.getCallCount();
  // The hit is applied directly, without a message. It shows the transition and plays the hit cue
  // at once; the bubble itself is ended in the next update, where the burst and the end cue
  // follow.
  dropped->applyRemoteHit(*karts[3], dropped->launch, KtVector4{}, 0);
  EXPECT_EQ(dropped->effectPlays[OilSplatPowerupComponent::kTransition], 1u);
  EXPECT_EQ(audio.cuesSince(calls), std::vector<int32_t>{OilSplatPowerupComponent::kCueHit});
  calls = audio.player.getCallCount();
  frames(1);
  EXPECT_FALSE(dropped->isLive());
  EXPECT_EQ(dropped->effectPlays[OilSplatPowerupComponent::kBurst], 1u);
  EXPECT_EQ(audio.cuesSince(calls), std::vector<int32_t>{OilSplatPowerupComponent::kCueEnd});
}

// The scale-in follows the dropped curve or the lobbed one over its duration; without a curve it
// grows evenly.
TEST_F(WeaponsTest, TheScaleInFollowsTheDroppedOrTheLobbedCurve) {
  tune("weapon.oilsplat.onSpawn.launchangle", "45.0");
  tune("weapon.oilsplat.onSpawn.launchRange", "20.0");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  tune("weapon.oilsplat.onSpawn.scaleDuration", "0.5");
  setTyped("weapon.oilsplat.onSpawn.scaleGraph", GameValueCode::kCurve, "-0.5,0,0.5,1,1.5");  // even: t itself
  // A flat curve of 2 gives a scale the dropped curve does not reach here, so the value shows
  // which curve was read.
  setTyped("weapon.oilsplat.onSpawn.forwardsScaleGraph", GameValueCode::kCurve, "2,2,2,2,2");
  applyTuning();
  bubblePool(3);
  ghostKarts();
  OilSplatPowerupComponent* dropped = drop(karts[1]);
  setWritablePerkFlags(entrants[2], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  OilSplatPowerupComponent* lobbed = drop(karts[2], 0, 1);
  ASSERT_NE(dropped, nullptr);
  ASSERT_NE(lobbed, nullptr);
  frames(1, 0.125f);  // a quarter of the way
  EXPECT_NEAR(dropped->scale, 0.25f, 1e-5f);
  EXPECT_NEAR(lobbed->scale, 2.0f, 1e-5f);
  // Together with the first frame this makes 6 x 0.125 = 0.75 s, past the duration of 0.5 s, so
  // the scale has to stop at 1.
  frames(5, 0.125f);
  EXPECT_NEAR(dropped->scale, 1.0f, 1e-5f) << "held at the curve's end";
  OilSplatTuning::get().scaleGraph = nullptr;
  OilSplatPowerupComponent* even = drop(karts[3]);
  ASSERT_NE(even, nullptr);
  frames(1, 0.125f);
  EXPECT_NEAR(even->scale, 0.25f, 1e-5f);
}

// The owner's device sends a moving bubble's motion on its ticket ten times a second (message
// 20), its rest once (message 21), then nothing; the ticket is given back when it rests.
TEST_F(WeaponsTest, AMovingBubbleSendsOnItsTicketTenTimesASecondAndItsRestOnce) {
  tune("weapon.oilsplat.onSpawn.launchangle", "45.0");
  tune("weapon.oilsplat.onSpawn.launchRange", "20.0");
  tune("weapon.oilsplat.onSpawn.gravityScale", "1.0");
  applyTuning();
  bubblePool(1);
  ghostKarts();
  LoopbackNetworkHub hub(1);
  NetworkMessaging owner(&hub, 1), peer(&hub, 2);
  std::vector<NetworkMessage> received;
  struct Recorder {
    std::vector<NetworkMessage>* into;
    void on(const NetworkMessage& m) { into->push_back(m); }
  } recorder{&received};
  // Both ids are recorded on the peer, which is not installed here: its router is reached when the
  // hub is pumped.
  for (uint32_t id : {20u, 21u}) ASSERT_EQ(peer.router().registerHandler(id, NetworkMessageRouter::Handler::fromMember(&recorder, &Recorder::on)), 0);
  NetworkMessaging::install(&owner);
  setWritablePerkFlags(entrants[1], 1ull << OilSplatPowerupComponent::kLobPerkFlag);
  OilSplatPowerupComponent* bubble = drop(karts[1], 0, 1);
  ASSERT_NE(bubble, nullptr);
  bubble->ownerPeerId = 1;
  EXPECT_EQ(bubble->ticket.kind, OilSplatPowerupComponent::kTicketKind);
  ground.hits = 0;  // over a gap: it keeps falling
  // Ten frames of 0.05 s send in every second one, the first included, which makes 5.
  frames(10, 0.05f);
  hub.pump();
  EXPECT_EQ(received.size(), 5u) << "one send each 0.1 s of the half second, the first at once";
  for (const NetworkMessage& m : received) EXPECT_EQ(m.id, 20u);
  // With ground under it the bubble comes to rest within these four frames. One message 21 follows
  // and no further message 20, so the total is 6.
  ground.hits = 4;
  frames(4, 0.05f);
  hub.pump();
  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received.back().id, 21u);
  EXPECT_EQ(bubble->ticket.registered, 0);
  NetworkMessaging::install(nullptr);
}

// Messages 20 and 21 carry the orientation: a copy turns to the sender's axes (to the packing's
// precision) at its turn rate, here fast enough to take it within the frame.
TEST_F(WeaponsTest, AReceivedMotionStateTurnsTheCopyToTheSendersAxes) {
  bubblePool(1);
  ghostKarts();
  OilSplatPowerupComponent* bubble = drop(karts[1]);
  ASSERT_NE(bubble, nullptr);
  LoopbackNetworkHub hub(1);
  NetworkMessaging sender(&hub, 1), copy(&hub, 2);
  PowerupMessageHandlers copyHandlers(copy);
  ASSERT_EQ(copyHandlers.registerHandlers(), 0);
  bubble->attached = 0;  // its own identity (found by the copy's handler) stays as spawned
  // a turn rate that takes the whole turn within a frame: the copy's axes are the state's
  NetKinematicSmoothing::Settings quickTurn = bubble->smoothing.settings();
  quickTurn.orientationFactor = 1000.0f;
  bubble->smoothing.setSettings(quickTurn);
  struct Case {
    const char* name;
    float speed;
    bool fixed;
  } const cases[] = {{"moving: message 20", 5.0f, false}, {"at rest: message 21", 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponNetState state;
    const float s = std::sin(0.6f), co = std::cos(0.6f);
    state.transform.col[0] = {co, 0.0f, -s, 0.0f};  // turned 0.6 rad about up
    state.transform.col[2] = {s, 0.0f, co, 0.0f};
    state.transform.col[3] = bubble->transform.col[3];
    state.velocity = {0.0f, 0.0f, c.speed, 0.0f};
    state.fixed = c.fixed;
    state.time = GameClock::getRaceTime();  // nothing to predict on: the copy settles on it
    // One bubble plays both ends. The state is sent with the sender installed, and the copy is
    // installed before the pump so that the handler acts as the receiving device. The smoothing is
    // emptied in between, so a count of 1 is the new state.
    NetworkMessaging::install(&sender);
    PowerupMessageHandlers::sendWeaponState(*bubble, state, c.fixed);
    NetworkMessaging::install(&copy);
    bubble->smoothing.reset();
    hub.pump();
    ASSERT_EQ(bubble->smoothing.count(), 1u);
    // The axes go back to identity, so the second case cannot pass on the turn the first one made.
    bubble->transform.col[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    bubble->transform.col[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    frames(1);
    for (int axis : {0, 2}) {
      EXPECT_NEAR(bubble->transform.col[axis].x, state.transform.col[axis].x, 0.01f) << axis;
      EXPECT_NEAR(bubble->transform.col[axis].z, state.transform.col[axis].z, 0.01f) << axis;
    }
  }
  copyHandlers.unregisterHandlers();
  NetworkMessaging::install(nullptr);
}
} // namespace

namespace {
// A safety car, a bottle rocket or a shockwave simulated on this device bursts a bubble it
// reaches, reporting the clash; one far off, one simulated elsewhere or another kind does not.
TEST_F(WeaponsTest, ACarRocketOrWaveSimulatedHereBurstsTheBubbleItReaches) {
  // Building waits until the pools of the four other types are queued too.
  bubblePool(1, false);
  const int32_t types[] = {kWeaponBalloon, kWeaponSafetyCar, kWeaponShockwave, kWeaponBottleRocket};
  for (int32_t type : types) {
    others.push_back(std::make_unique<TestWeapon>(type, world.get()));
    buildPool(RaceSystemWeapons::spawnTypeOf(type), {others.back().get()});
  }
  spawns->buildPools();
  ghostKarts();
  KartPostCapture<AttackDefended> clashes(*bus, "ATTACKDEFENDED");
  LoopbackNetworkHub hub(1);
  NetworkMessaging device(&hub, 1);
  struct Case {
    const char* name;
    int32_t type;
    float away;
    uint32_t ownerPeer;  // 0: this device (offline)
    bool bursts;
    uint32_t clashes;
  } const cases[] = {
      {"a safety car (no clash message against one)", kWeaponSafetyCar, 0.5f, 0, true, 0},
      {"a bottle rocket", kWeaponBottleRocket, 0.5f, 0, true, 1},
      {"a shockwave", kWeaponShockwave, 0.5f, 0, true, 1},
      {"a balloon: its own contact rules decide", kWeaponBalloon, 0.5f, 0, false, 0},
      {"a bottle rocket far off", kWeaponBottleRocket, 30.0f, 0, false, 0},
      {"a bottle rocket simulated elsewhere", kWeaponBottleRocket, 0.5f, 7, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clashes.posts.clear();
    OilSplatPowerupComponent* bubble = drop(karts[1]);
    ASSERT_NE(bubble, nullptr);
    auto* other = static_cast<TestWeapon*>(weapons->spawnWeapon(c.type, use(karts[2])));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->activate(), 0);  // as its world object would: listed with the weapons system
    KtVector4 at = bubble->getPosition();
    at.x += c.away;
    other->standAt(at);
    // Peer 0 leaves messaging uninstalled, where a weapon counts as local. Peer 7 is set against
    // device 1, so that rocket is within reach but another device's to simulate.
    if (c.ownerPeer != 0) {
      NetworkMessaging::install(&device);
      other->ownerPeerId = c.ownerPeer;
    }
    frames(1);
    NetworkMessaging::install(nullptr);
    EXPECT_EQ(!bubble->isLive(), c.bursts);
    EXPECT_EQ(clashes.posts.size(), c.clashes);
    // The pools hold one weapon each, so whatever survived has to be given back, and a frame run,
    // before the next case can spawn. The other weapon is deactivated first, undoing the
    // activation above.
    if (bubble->isLive()) bubble->despawn();
    ASSERT_EQ(other->deactivate(), 0);
    other->despawn();
    frames(1);
  }
}
} // namespace
