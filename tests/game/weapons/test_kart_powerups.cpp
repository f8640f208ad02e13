// The kart's power-up holder (roulette, ready, shots, cool-down, queue, display and perk events),
// its incoming-weapon warning, and the effects on the user's kart: the bottle rocket's launch,
// Tailwind's time, multipliers and hits, and the position advance's phases.
#include "game/perk_test_flags.h"
#include "kart_test_access.h"
#include "kart_test_world.h"
#include "support/kt_capture_log.h"
#include "support/kt_test_step.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/gamevalues/game_value.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "framework/network/network_messaging.h"
#include "kart/kart_hits.h"
#include "kart/placed_world_objects.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
using kt_test::kDt;

// Most tests here hand a power-up to the kart through the manager, step one module with chosen
// times, and read the result from the recorded sounds, perk events and network sends.
class KartPowerupTest : public KartTestWorld {
protected:
  // The order matters: values are set, then published, and only then is the kart spawned. The
  // sound calls are cleared last, so noise from the spawn does not count in a test.
  void SetUp() override {
    KartTestWorld::SetUp();
    setValue("pickups.powerup.minimumCycleTime", "0.5");
    setValue("pickups.powerup.minimumRerollCycleTime", "0.8");
    setValue("pickups.powerup.maximumCycleTime", "3.0");
    setValue("pickups.powerup.useCooldownTime", "0.4");
    setValue("powerups.tailwind.lifetime", "4.0");
    setValue("powerups.tailwind.modifier", "1.3");
    setValue("powerups.tailwind.turnSpeedMult", "1.1");
    setValue("powerups.tailwind.acceleration", "1.5");
    setValue("powerups.position_advance.dematerialseTime", "1.0");
    setValue("powerups.position_advance.rematerialseTime", "0.5");
    setValue("powerups.position_advance.fullThrottleCompleteStateTime", "0.5");
    setValue("powerups.position_advance.maximumSpeedMultiplier", "30.0");
    setValue("kart.powerupWarning.halfAngle", "45.0");
    setValue("kart.powerupWarning.minimumDetectRadius", "1.0");
    setValue("kart.powerupWarning.maximumDetectRadius", "400.0");
    setValue("kart.powerupWarning.forwardAdjust", "0.0");
    setValue("kart.powerupWarning.angleBias", "1.0");
    setValue("kart.powerupWarning.distanceBias", "1.0");
    // The hook runs after the defaults and before they are published, so a derived fixture can
    // replace a value and have it in force before the kart exists.
    extraValues();
    publishValues();
    race.raceFlowState = 4;
    system->raceManager = &race;
    WeaponSpawner::get().clear();
    // The send log is shared by the whole process, so its count is remembered here and messages()
    // reports only what came later.
    sendsBefore = NetSendLog::get().count;
    ASSERT_EQ(handlers.registerHandlers(), 0);
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    player.clearCalls();
  }
  // The handlers, spawned weapons and placed objects outlive a single test unless they are
  // cleared. They go first, while the world below them still stands.
  void TearDown() override {
    handlers.unregisterHandlers();
    WeaponSpawner::get().clear();
    PlacedWorldObjects::setCount(0);
    KartTestWorld::TearDown();
  }
  virtual void extraValues() {}
  // The game sound events posted without a sound object since the last clear.
  std::vector<int32_t> gameSounds() const {
    std::vector<int32_t> out;
    // Only posts without a sound object are taken, and only the first event of each, so sounds
    // tied to a kart do not get into the lists the tests compare.
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (const AudioEventPlayer::Record* r = player.getCall(i); r->call == AudioEventPlayer::Call::Post && r->object == nullptr)
        out.push_back(r->events[0]);
    return out;
  }
  // Passing an earlier event count as from gives just the events posted since then. An index for
  // which the machine returns no event is skipped.
  std::vector<int32_t> perkEvents(const Entrant& e, uint32_t from = 0) const {
    std::vector<int32_t> out;
    for (uint32_t i = from; i < e.perkMachine.eventCount; ++i)
      if (const PerkEvent* p = e.perkMachine.getEvent(i)) out.push_back(p->id);
    return out;
  }
  std::vector<int32_t> messages() const { return netSendsSince(sendsBefore); }

  // Declared before the reference below, which binds to its player: members are initialised in
  // order of declaration.
  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
  PowerupManager manager;
  // The power-up messages delivered here, as the race system registers them.
  PowerupMessageHandlers handlers{NetworkMessaging::get()};
  uint32_t sendsBefore = 0;
  Kart* kart = nullptr;
};

// The holder.

TEST_F(KartPowerupTest, UseDuringTheRouletteReadiesOnlyAfterTheShortestTime) {
  // With 0 as the third argument the power-up starts in the roulette; tests that pass 1 get it
  // ready at once.
  ASSERT_EQ(manager.givePowerup(*kart, kHomingProjectile, 0, 0), 1);
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kRolling);
  EXPECT_EQ(gameSounds(), (std::vector<int32_t>{11, 12}));
  // 0.2 s is below the shortest roulette time of 0.5 s, so the press is dropped and not remembered
  // for later.
  kart->getPowerupModule().update(0.2f);
  kart->getPowerupModule().useHeldPowerup();
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kRolling);
  // The total is now 0.6 s. The press stops the roulette and nothing more, which is why the use
  // count is still 0; firing takes a second press.
  kart->getPowerupModule().update(0.4f);
  kart->getPowerupModule().useHeldPowerup();  // past 0.5 s: ready, not fired
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kReady);
  EXPECT_EQ(manager.useCount, 0u);
  EXPECT_EQ(entrants[0].powerupDisplay.state, 2);
  kart->getPowerupModule().useHeldPowerup();
  EXPECT_EQ(manager.useCount, 1u);
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kEmpty);
  EXPECT_TRUE(kart->getPowerupModule().used);
  EXPECT_EQ(players[0].sessionCounters[0], 1);
  EXPECT_EQ(players[0].sessionCounters[1], 1);
}

TEST_F(KartPowerupTest, APowerUpHeldThirtySecondsCountsEveryUpdateFromThen) {
  ASSERT_EQ(manager.givePowerup(*kart, kStatic, 1, 0), 1);
  // One step below the limit: 29.9 s counts nothing. The next two updates end at 30.1 and 30.2 s
  // and add one each, so the counter grows with the number of updates and not once per power-up.
  kart->getPowerupModule().update(29.9f);
  EXPECT_EQ(players[0].sessionCounters[9], 0);
  kart->getPowerupModule().update(0.2f);
  kart->getPowerupModule().update(0.1f);
  EXPECT_EQ(players[0].sessionCounters[9], 2);
}

TEST_F(KartPowerupTest, TheRouletteEndsByItselfAtTheLongestTime) {
  ASSERT_EQ(manager.givePowerup(*kart, kEnergyProjectile, 0, 0), 1);
  // 2.9 s is still under the longest time of 3.0 s; the next step brings it to 3.1 s and ends the
  // roulette without a press.
  kart->getPowerupModule().update(2.9f);
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kRolling);
  // The starting sounds are dropped here, so the list below holds only those of the ending. Event
  // 12 is in both: it comes at the start of the roulette and again when it ends.
  player.clearCalls();
  kart->getPowerupModule().update(0.2f);
  EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kReady);
  EXPECT_EQ(gameSounds(), (std::vector<int32_t>{12, 14}));
}

TEST_F(KartPowerupTest, ShotsFollowTheCountTheCoolDownAndThePerkFlags) {
  // A row gives the number of shots each press should fire and the index handed on with each shot.
  // With the matching flag one press fires all three, numbered 3 to 5; without it each press fires
  // one with index 0.
  struct Case {
    const char* name;
    int32_t kind;
    int bit;  // writable perk flag set, -1 none
    std::vector<int32_t> shotsPerPress;  // dispatches seen after each press (0.5 s apart)
    std::vector<int32_t> shotIndices;
  };
  const Case cases[] = {
      {"triple ricochet with flag 16: three at once", kTripleRicochetProjectile, 16, {3}, {3, 4, 5}},
      {"triple ricochet without it: one a press", kTripleRicochetProjectile, -1, {1, 1, 1}, {0, 0, 0}},
      {"triple bubble with flag 17", kTripleBubbleTrap, 17, {3}, {3, 4, 5}},
      {"triple homing ignores flag 16", kTripleHomingProjectile, 16, {1, 1, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The holder, the flags and the use count are all reset for each row. The count must restart
    // at 0 because the index loop below reads the recent uses from the beginning.
    kart->getPowerupModule().reset();
    // The one is widened to 64 bits before the shift, to match the width of the flag set; -1 in
    // the table leaves every flag clear.
    setWritablePerkFlags(entrants[0], c.bit >= 0 ? uint64_t{1} << c.bit : 0);
    manager.useCount = 0;
    ASSERT_EQ(manager.givePowerup(*kart, c.kind, 1, 0), 1);
    EXPECT_EQ(kart->getPowerupModule().count, 3);
    std::vector<int32_t> seen;
    for (size_t press = 0; press < c.shotsPerPress.size(); ++press) {
      const uint32_t before = manager.useCount;
      kart->getPowerupModule().useHeldPowerup();
      // No time passes between the two presses, so the 0.4 s cool-down swallows this one. Were it
      // to fire, the row would count two shots for the press.
      kart->getPowerupModule().useHeldPowerup();  // within the cool-down: nothing
      seen.push_back(static_cast<int32_t>(manager.useCount - before));
      // 0.5 s is longer than the cool-down, so the next press can fire again.
      kart->getPowerupModule().update(0.5f);
    }
    EXPECT_EQ(seen, c.shotsPerPress);
    std::vector<int32_t> indices;
    // The recent uses are kept in a ring, so the running number is reduced to a slot by the
    // remainder.
    for (uint32_t i = 0; i < manager.useCount; ++i) indices.push_back(static_cast<int32_t>(manager.recentUses[i % PowerupManager::kRecentUses].extra));
    EXPECT_EQ(indices, c.shotIndices);
    // After the last shot the holder is empty and the perk machine has been told so as well; both
    // must agree, since each keeps its own record of the held kind.
    EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kEmpty);
    EXPECT_EQ(kart->getPowerupModule().heldKind, KartPowerupModule::kNone);
    EXPECT_EQ(entrants[0].perkMachine.heldPowerup, PerkProcessMachine::kNoPowerup);
  }
}

TEST_F(KartPowerupTest, ChallengeAndInstantPowerUpsAreReadyWithoutRouletteSounds) {
  // One switch is on at a time, the race mode first and the instant setting second, which shows
  // that either alone skips the roulette even though the power-up is given with 0 as the third
  // argument.
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode);
    kart->getPowerupModule().reset();
    race.raceMode = mode == 0 ? "Challenge" : nullptr;
    race.instantPowerups = mode == 1 ? 1 : 0;
    player.clearCalls();
    ASSERT_EQ(manager.givePowerup(*kart, kBalloon, 0, 0), 1);
    EXPECT_EQ(kart->getPowerupModule().state, KartPowerupModule::kReady);
    const std::vector<int32_t> sounds = gameSounds();
    // Events 11 and 12 are the ones a normal roulette posts at its start. Other sounds are allowed
    // here.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 11), 0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 12), 0);
  }
  race.raceMode = nullptr;
  race.instantPowerups = 0;
}

TEST_F(KartPowerupTest, ClearingAnEmptyHolderPostsNothing) {
  const uint32_t perks = entrants[0].perkMachine.eventCount;
  // Clearing a holder with nothing in it must be silent, since a sound or perk event would report
  // a loss that did not happen.
  kart->getPowerupModule().clearHeldPowerup();
  EXPECT_EQ(player.getCallCount(), 0u);
  EXPECT_EQ(entrants[0].perkMachine.eventCount, perks);
  ASSERT_EQ(manager.givePowerup(*kart, kStatic, 0, 0), 1);  // rolling: clearing stops the roulette
  player.clearCalls();
  // Clearing in the middle of the roulette has to stop its sound, and perk event 40 is the last
  // one posted. The display goes back to 0 with it.
  kart->getPowerupModule().clearHeldPowerup();
  EXPECT_EQ(gameSounds(), (std::vector<int32_t>{12}));
  EXPECT_EQ(perkEvents(entrants[0], perks).back(), 40);
  EXPECT_EQ(entrants[0].powerupDisplay.state, 0);
}

TEST_F(KartPowerupTest, AKindGivenWhileBusyWaitsUntilTheHolderEmpties) {
  ASSERT_EQ(manager.givePowerup(*kart, kBounce, 1, 0), 1);
  // The call reports success although the holder is busy: the new kind goes into the queue and the
  // held one is untouched.
  EXPECT_EQ(manager.givePowerup(*kart, kRainCloud, 0, 1), 1);
  EXPECT_EQ(kart->getPowerupModule().queuedKind, kRainCloud);
  kart->getPowerupModule().update(kDt);
  EXPECT_EQ(kart->getPowerupModule().heldKind, kBounce);  // still busy
  // The use empties the holder, but the queued kind is taken up by the next update and not by the
  // use itself.
  kart->getPowerupModule().useHeldPowerup();
  kart->getPowerupModule().update(kDt);
  EXPECT_EQ(kart->getPowerupModule().heldKind, kRainCloud);
  EXPECT_EQ(kart->getPowerupModule().queuedKind, KartPowerupModule::kNone);
}

TEST_F(KartPowerupTest, ReadyAndUsedPerkEventsPerKind) {
  // The kinds are given by number. A used event is the ready event plus 15, such as 12 and 27, and
  // kinds 7 to 10 repeat the pairs of 0, 1, 5 and 4. Kind 18 has no event of its own.
  struct Row {
    int32_t kind;
    int32_t ready, used;  // 0: none
  };
  const Row rows[] = {{0, 12, 27},  {1, 11, 26},  {2, 13, 28},  {3, 19, 34},  {4, 15, 30},  {5, 14, 29},  {6, 18, 33},
                      {7, 12, 27},  {8, 11, 26},  {9, 14, 29},  {10, 15, 30}, {11, 16, 31}, {12, 17, 32}, {13, 21, 36},
                      {14, 22, 37}, {15, 24, 39}, {16, 23, 38}, {17, 20, 35}, {18, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    kart->getPowerupModule().reset();
    // The uses of earlier rows may have started effects on this same kart. They are stopped before
    // the count is taken, so events posted by stopping them do not fall into this row.
    kart->getTailwindEffect().stop();
    kart->getPositionAdvanceEffect().stop();
    kart->getBottleRocketEffect().stop();
    setWritablePerkFlags(entrants[0], 0);
    const uint32_t from = entrants[0].perkMachine.eventCount;
    ASSERT_EQ(manager.givePowerup(*kart, r.kind, 1, 0), 1);
    // Event 10 comes first for every kind, followed by the kind's own event if it has one.
    std::vector<int32_t> expected = {10};
    if (r.ready != 0) expected.push_back(r.ready);
    EXPECT_EQ(perkEvents(entrants[0], from), expected);
    EXPECT_EQ(entrants[0].perkMachine.heldPowerup, PowerupKinds::toSingle(r.kind)) << "a triple is held as its base kind";
    const uint32_t mid = entrants[0].perkMachine.eventCount;
    kart->getPowerupModule().useHeldPowerup();
    // The effects a use starts post their own events first; the use's come last.
    const std::vector<int32_t> used = perkEvents(entrants[0], mid);
    // Only the end of the list is compared: event 25 and then the kind's own. The size is checked
    // first, because stepping back further than the list is long would be undefined.
    std::vector<int32_t> tail = {25};
    if (r.used != 0) tail.push_back(r.used);
    ASSERT_GE(used.size(), tail.size());
    EXPECT_EQ(std::vector<int32_t>(used.end() - static_cast<long>(tail.size()), used.end()), tail);
    EXPECT_EQ(entrants[0].perkMachine.usedPowerup, PowerupKinds::toSingle(r.kind));
  }
}

// The warning.

class KartWarningTest : public KartPowerupTest {
protected:
  // The kart has to know where it is on the route before any warning can be worked out, so its
  // progress is tied to the ring and its current volume set by hand to the first one.
  void SetUp() override {
    KartPowerupTest::SetUp();
    space = buildRing(24, 480.0f);
    kart->getProgress().initialise(kart, space);
    kart->getProgress().currentVolume = space->findVolume(0, 0, 0);
    ASSERT_NE(kart->getProgress().currentVolume, nullptr);
  }
  // The middle of ring volume n.
  KtVector4 middle(uint32_t n) const {
    // The remainder wraps the number round the 24 volumes of the ring, so counting past the last
    // one continues at the start.
    const TrackSpaceVolume* v = space->findVolume(0, 0, n % 24);
    const KtVector4 a = v->getStartTransform().col[3], b = v->getEndTransform().col[3];
    // Halfway between the volume's two end planes and raised by 1, so the point lies above the
    // track surface and not on a border between volumes.
    return KtVector4{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f + 1.0f, (a.z + b.z) / 2.0f, 1.0f};
  }
  // The spawner is handed plain pointers while the fixture owns the weapons. Each is allocated on
  // its own, so growing the vector does not move it, and TearDown clears the spawner before these
  // members are destroyed.
  WeaponPowerupComponent* weapon(Kart* owner) {
    weapons.push_back(std::make_unique<WeaponPowerupComponent>());
    weapons.back()->ownerKart = owner;
    return weapons.back().get();
  }
  TrackSpace* space = nullptr;
  std::vector<std::unique_ptr<WeaponPowerupComponent>> weapons;
};

TEST_F(KartWarningTest, AtMostEightNearestFirstNeitherOwnNorTeammatesNorOffTheRoute) {
  Kart* rival = spawn(1, &entrants[1]);
  Kart* mate = spawn(2, &entrants[2]);
  ASSERT_NE(rival, nullptr);
  ASSERT_NE(mate, nullptr);
  // The kart and its mate share team 1 and the rival has team 2, so the rival's weapons are the
  // ones that may be listed.
  entrants[0].team = entrants[2].team = 1;
  entrants[1].team = 2;
  WeaponSpawner& spawner = WeaponSpawner::get();
  // Ten rival weapons along the route ahead, farthest first, then the kart's own and a mate's.
  for (uint32_t n = 10; n >= 1; --n) ASSERT_EQ(spawner.addLive(1, weapon(rival), middle(n)), 0);
  // The kart's own weapon and the mate's are placed closer than most of the rival's. If either
  // were let through it would come near the front of the list, where the owner check finds it.
  ASSERT_EQ(spawner.addLive(1, weapon(kart), middle(1)), 0);
  ASSERT_EQ(spawner.addLive(1, weapon(mate), middle(2)), 0);
  kart->getPowerupWarningModule().update(kDt);
  const KartPowerupWarningModule& w = kart->getPowerupWarningModule();
  // Ten weapons qualify for eight places, so the list must be full and two are left out.
  ASSERT_EQ(w.warningCount, KartPowerupWarningModule::kMaxWarnings);
  for (uint32_t i = 0; i < w.warningCount; ++i) {
    EXPECT_EQ(w.order[i]->weapon->ownerKart, rival);
    // A lower score stands earlier. The weapons were added farthest first, so an ascending order
    // cannot simply be the order of adding.
    if (i > 0) {
      EXPECT_LE(w.order[i - 1]->score, w.order[i]->score);
    }
  }
  // A weapon in no volume of the route (high above the ring) is not listed.
  spawner.clear();
  // Same x and z as the middle of volume 1 but at height 300, so only the test for being inside a
  // volume can leave it out.
  ASSERT_EQ(spawner.addLive(1, weapon(rival), KtVector4{middle(1).x, 300.0f, middle(1).z, 1.0f}), 0);
  kart->getPowerupWarningModule().update(kDt);
  EXPECT_EQ(w.warningCount, 0u);
}

// The override replaces the fixture's radius of 1.0 before the values are published.
class KartWarningOffTest : public KartWarningTest {
  void extraValues() override { setValue("kart.powerupWarning.minimumDetectRadius", "0.0"); }
};

TEST_F(KartWarningOffTest, AMinimumRadiusOfZeroSwitchesTheWarningOff) {
  Kart* rival = spawn(1, &entrants[1]);
  // A rival's weapon two volumes ahead is the kind of threat the test above expects to see listed,
  // so the empty list comes from the zero radius.
  ASSERT_EQ(WeaponSpawner::get().addLive(1, weapon(rival), middle(2)), 0);
  kart->getPowerupWarningModule().update(kDt);
  EXPECT_EQ(kart->getPowerupWarningModule().warningCount, 0u);
}

// The effects.

TEST_F(KartPowerupTest, TheBottleRocketLaunchesOnceOnTheFirstUpdateAfterItsWindUp) {
  kart->getBottleRocketEffect().start(WeaponLaunchRecord::build(*kart, kBottleRocket, 0.0f));
  EXPECT_TRUE(kart->getBottleRocketEffect().active);
  std::vector<uint32_t> spawns;
  // Quarter-second steps: nothing at 0.25 and 0.5 s, one spawn in the step to 0.75 s, and no more
  // after that. The count is a running total, so repeated ones mean that no second rocket left.
  for (int i = 0; i < 5; ++i) {
    kart->getBottleRocketEffect().update(0.25f);
    spawns.push_back(WeaponSpawner::get().spawnCount);
  }
  EXPECT_EQ(spawns, (std::vector<uint32_t>{0, 0, 1, 1, 1}));
  EXPECT_EQ(WeaponSpawner::get().lastSpawnType, 8);
  EXPECT_TRUE(kart->getBottleRocketEffect().launched);
  EXPECT_FALSE(kart->getBottleRocketEffect().active);
}

TEST_F(KartPowerupTest, TwoTailwindStartsRestartTheTimeAndClearTheHits) {
  Kart* other = spawn(1, &entrants[1]);
  const WeaponLaunchRecord record = WeaponLaunchRecord::build(*kart, kTailwind, 0.0f);
  kart->getTailwindEffect().start(record);
  // The published modifier of 1.3 times a perk multiplier of 1.
  EXPECT_FLOAT_EQ(kart->getTailwindEffect().speedMultiplier, 1.3f);  // no perk value: multiplier 1
  EXPECT_FLOAT_EQ(kart->getTailwindEffect().accelerationMultiplier, 1.5f);
  // One second of the four is used up, so a restart can be told from an unchanged timer.
  kart->getTailwindEffect().update(1.0f);
  // The message is a header followed by its payload in one block. The header must be the first
  // member, because its address is posted as that of the whole, and the size covers both.
  struct {
    MessageRecord header;
    Kart* a;
    Kart* b;
  } touch{{}, kart, other};
  bus->post(&touch.header, "KARTTOKARTCOLLISION", sizeof(touch));
  EXPECT_EQ(kart->getTailwindEffect().hitCount, 1u);
  // The second start sets the time back to 4.0 instead of adding to the 3.0 left, and it forgets
  // whom it has hit. The score entry stays at 1, since an effect already running is not counted
  // twice.
  kart->getTailwindEffect().start(record);
  EXPECT_FLOAT_EQ(kart->getTailwindEffect().timeLeft, 4.0f);
  EXPECT_EQ(kart->getTailwindEffect().hitCount, 0u);
  EXPECT_EQ(entrants[0].score.tailwind, 1);
  // 4.1 s passes the end of the 4.0 s. The ending must undo what the start set outside the effect,
  // the score entry and perk flag 35, or the kart would keep them.
  kart->getTailwindEffect().update(4.1f);  // the end of its time
  EXPECT_FALSE(kart->getTailwindEffect().active);
  EXPECT_EQ(entrants[0].score.tailwind, 0);
  EXPECT_FALSE(entrants[0].readablePerkFlag(35));
}

TEST_F(KartPowerupTest, TailwindHitsAnotherKartOncePerHalfSecondAndNeverATeammate) {
  Kart* other = spawn(1, &entrants[1]);
  Kart* mate = spawn(2, &entrants[2]);
  // The kart and its mate get the same team; the other kart keeps its own and can be hit.
  entrants[0].team = entrants[2].team = 3;
  kart->getTailwindEffect().start(WeaponLaunchRecord::build(*kart, kTailwind, 0.0f));
  KartPostCapture<WeaponHitMessage> weaponHits(*bus, "WEAPONHIT");
  // A reference to the capture's live list, so it also sees hits posted after this line.
  const std::vector<WeaponHitMessage>& hits = weaponHits.posts;
  const auto touch = [&](Kart* b) {
    struct {
      MessageRecord header;
      Kart* a;
      Kart* b;
    } message{{}, kart, b};
    bus->post(&message.header, "KARTTOKARTCOLLISION", sizeof(message));
  };
  // Hits on the other kart over time: one at 0 s, the repeat at once refused, another refused at
  // 0.3 s, and one more at 0.6 s, past the half second. With the mate's touch ignored, two hits
  // remain.
  touch(other);
  touch(other);
  touch(mate);
  kart->getTailwindEffect().update(0.3f);
  touch(other);
  kart->getTailwindEffect().update(0.3f);
  touch(other);
  // Each hit is sent once as network message 22 and also posted on the local bus, so both lists
  // must hold two.
  EXPECT_EQ(messages(), (std::vector<int32_t>{22, 22}));
  ASSERT_EQ(hits.size(), 2u) << "each hit delivered here too";
  for (const WeaponHitMessage& hit : hits) {
    EXPECT_EQ(hit.victim, other);
    EXPECT_EQ(hit.attacker, kart);
    EXPECT_EQ(hit.kind, static_cast<uint32_t>(kTailwind));
  }
}

TEST_F(KartPowerupTest, TailwindReadsAnAbsentPerkMultiplierAsOneAndAZeroAsAFloorOfZero) {
  kart->getTailwindEffect().start(WeaponLaunchRecord::build(*kart, kTailwind, 0.0f));
  // The slot starts at a known 1.0, so the 1.3 read after the update is the effect's own
  // contribution.
  kart->getHandling().multipliers[1] = 1.0f;
  kart->getTailwindEffect().update(kDt);
  EXPECT_FLOAT_EQ(kart->getHandling().speedMultiplier(), 1.3f);
  kart->getTailwindEffect().stop();
  // The perk value is read when the effect starts, so it has to be published and the effect
  // started again. A value that is present and zero is taken as it is, 1.3 x 0 = 0, and not
  // replaced by the default of 1.
  setValue("perks_property_base.powerups.multiplier_tailwind", "0.0");
  publishValues();
  kart->getTailwindEffect().start(WeaponLaunchRecord::build(*kart, kTailwind, 0.0f));
  EXPECT_FLOAT_EQ(kart->getTailwindEffect().speedMultiplier, 0.0f);
  kart->getTailwindEffect().stop();
}

class KartPositionAdvanceTest : public KartPowerupTest {
protected:
  // Listens for screen fades and keeps the goal and duration of each. Its delegate holds the
  // address of this object, so a Fade must stay where it was built.
  struct Fade {
    void onPost(MessageRecord* record) {
      // This layout has to match the posted fade message field by field, since the record is
      // simply reinterpreted as this struct.
      struct Payload {
        MessageRecord header;
        const Entrant* entrant;
        float from, to, time;
        uint32_t colour;
      };
      const auto* p = reinterpret_cast<const Payload*>(record);
      fades.push_back(p->to);
      times.push_back(p->time);
    }
    MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &Fade::onPost)};
    std::vector<float> fades, times;
  };
  void SetUp() override {
    KartPowerupTest::SetUp();
    ASSERT_EQ(bus->subscribe("SCREENFADE", &fade.delegate), 0);
    // Two placed objects serve as destinations: number 0 has an exit at x = 100, number 1 has
    // none.
    PlacedWorldObjects::setCount(2);
    PlacedWorldObjects::getObjectByIndex(0)->hasTeleportExit = true;
    PlacedWorldObjects::getObjectByIndex(0)->teleportExit.col[3] = KtVector4{100.0f, 0.0f, 0.0f, 1.0f};
    PlacedWorldObjects::getObjectByIndex(1)->hasTeleportExit = false;
  }
  void TearDown() override {
    // The bus holds a pointer to a delegate inside this fixture, so it is removed before the world
    // is taken down and the fixture destroyed.
    bus->unsubscribe(fade.delegate.hash, &fade.delegate);
    KartPowerupTest::TearDown();
  }
  WeaponLaunchRecord toward(int32_t target) {
    WeaponLaunchRecord record = WeaponLaunchRecord::build(*kart, kTeleport, 0.0f);
    // For a teleport the net tag carries the index of the destination object.
    record.netTag = static_cast<uint32_t>(target);
    return record;
  }
  Fade fade;
};

TEST_F(KartPositionAdvanceTest, PhasesTwoToFiveMoveTheKartToTheExitAndRestoreIt) {
  KartEventCount ends(*bus, "ENDTELEPORT");
  // Set beforehand, so that its return to true at the end shows a restored state.
  kart->getDamage().canTakeDamage = true;
  kart->getPositionAdvanceEffect().start(toward(0));
  // The controls are already off when start() returns, before the first update.
  EXPECT_EQ(KartTestAccess::controlsEnabled(*kart), 0);
  std::vector<int32_t> phases;
  float fadeAt = -1.0f, time = 0.0f;
  bool frozenInTravel = true, hiddenInTravel = true;
  // The cap of 40 steps, 4 s in all, keeps a stuck effect from hanging the test.
  for (int i = 0; i < 40 && kart->getPositionAdvanceEffect().active; ++i) {
    const size_t fadesBefore = fade.fades.size();
    kart->getPositionAdvanceEffect().update(0.1f);
    const int32_t phase = kart->getPositionAdvanceEffect().phase;
    // Only changes are noted, and the phase is read after the update. A phase entered and left
    // within one update therefore does not appear in the list.
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    // The time is that of the beginning of the step in which the fade came, so it can be up to one
    // step early. That is why the check below allows 0.11 around 0.7.
    if (fade.fades.size() > fadesBefore && fadeAt < 0.0f) fadeAt = time;
    if (phase == KartPositionAdvanceEffect::kTravel) {
      // The results are gathered over every travel step: a single step in which the kart was
      // visible, vulnerable or still making progress turns the flag false for good.
      frozenInTravel = frozenInTravel && kart->getProgress().frozen != 0;
      hiddenInTravel = hiddenInTravel && kart->isDematerialised() && !kart->getDamage().canTakeDamage;
    }
    time += 0.1f;
  }
  EXPECT_EQ(phases, (std::vector<int32_t>{2, 3, 4, 1}));
  // Dematerialising runs 1.0 s: the white fade starts once, 0.3 s before its end.
  ASSERT_FALSE(fade.fades.empty());
  EXPECT_NEAR(fadeAt, 0.7f, 0.11f);
  // A fade to 1.0 is the one towards white. Exactly one shows that the start is not repeated in
  // each of the remaining steps.
  EXPECT_EQ(std::count(fade.fades.begin(), fade.fades.end(), 1.0f), 1);
  EXPECT_TRUE(frozenInTravel);
  EXPECT_TRUE(hiddenInTravel);
  EXPECT_EQ(kart->getProgress().frozen, 0);
  EXPECT_EQ(ends.count, 1);
  EXPECT_FLOAT_EQ(kart->getWorldTransform()->col[3].x, 100.0f);
  const std::vector<int32_t> sent = messages();
  ASSERT_GE(sent.size(), 3u);
  // Only the first three messages and their order are fixed; more may follow.
  EXPECT_EQ(std::vector<int32_t>(sent.begin(), sent.begin() + 3), (std::vector<int32_t>{29, 31, 32}));
  EXPECT_FALSE(kart->isDematerialised());
  EXPECT_TRUE(kart->getDamage().canTakeDamage);
  // Both bits of the mask must be back: comparing with 5 fails if just one of them is set.
  EXPECT_EQ(kart->getCues().visibilityFlags & 5u, 5u);
  EXPECT_EQ(KartTestAccess::controlsEnabled(*kart), 1);
  // After arriving, the kart cannot use a power-up for another 2 s.
  EXPECT_FLOAT_EQ(kart->getPowerupUseLockTime(), 2.0f);
  const std::vector<int32_t> perks = perkEvents(entrants[0]);
  EXPECT_NE(std::find(perks.begin(), perks.end(), 146), perks.end());
  EXPECT_NE(std::find(perks.begin(), perks.end(), 147), perks.end());
}

// At the exit the kart's camera jumps there instead of flying after it across the track.
TEST_F(KartPositionAdvanceTest, TheKartsCameraJumpsToTheExit) {
  CameraSystem cameras;
  ASSERT_EQ(cameras.initialiseWith(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr), 0);
  CameraChaseComponent chase;
  chase.setUp(nullptr, 2);
  // The teleport reaches the camera through the system, so the chase component must be registered
  // and follow this kart.
  ASSERT_EQ(cameras.addChaseComponent(&chase), 0);
  chase.setTarget(kart);
  kart->getPositionAdvanceEffect().start(toward(0));
  bool jumped = false;
  for (int i = 0; i < 40 && kart->getPositionAdvanceEffect().active; ++i) {
    // Cleared before each update, so a 1 seen afterwards was set by that very update and not by an
    // earlier one.
    chase.chase().snap = 0;
    const float before = kart->getWorldTransform()->col[3].x;
    kart->getPositionAdvanceEffect().update(0.1f);
    // Looks only at the step in which the kart moves to x = 100. A snap one step later would leave
    // a frame with the camera still far behind, and the test would fail.
    if (before != 100.0f && kart->getWorldTransform()->col[3].x == 100.0f) jumped = chase.chase().snap == 1;
  }
  EXPECT_TRUE(jumped);
  // Both objects are local, so the component is taken out of the system before either is shut down
  // or destroyed.
  EXPECT_EQ(cameras.removeChaseComponent(&chase), 0);
  (void)cameras.shutdown();
}

TEST_F(KartPositionAdvanceTest, ATargetWithoutAnExitKeepsThePreviousOneAndARunningAdvanceIgnoresAStart) {
  kart->getPositionAdvanceEffect().start(toward(0));
  // The record still names object 0 afterwards, so a second start cannot change the destination
  // halfway.
  kart->getPositionAdvanceEffect().start(toward(1));  // running: ignored
  EXPECT_EQ(kart->getPositionAdvanceEffect().record.netTag, 0u);
  kart->getPositionAdvanceEffect().stop();
  // Object 1 offers no exit, and the effect falls back on the one stored by the first start, even
  // though that teleport was stopped before it arrived.
  kart->getPositionAdvanceEffect().start(toward(1));
  EXPECT_FLOAT_EQ(kart->getPositionAdvanceEffect().exitTransform.col[3].x, 100.0f);
  kart->getPositionAdvanceEffect().stop();
}

// A teleport with no exit found, now or before (a fire without a gate), brings the kart back where
// it vanished: never at the world's origin, off the track, for a frame.
TEST_F(KartPositionAdvanceTest, ATeleportThatNeverHadAnExitReappearsWhereItVanished) {
  const KtVector4 at = kart->getWorldTransform()->col[3];
  // If the kart stood at the origin, staying in place and being thrown there would look the same.
  ASSERT_GT(at.x * at.x + at.z * at.z, 1.0f) << "the grid is away from the origin";
  KtCaptureLog log;
  // Two ways to have no exit: object 1 exists but has none, and 0xFFFF is far beyond the two
  // objects placed. No earlier start in this test supplied one either.
  for (const uint32_t target : {1u, 0xFFFFu}) {
    SCOPED_TRACE(target);
    kart->getPositionAdvanceEffect().start(toward(static_cast<int32_t>(target)));
    float nearest = 1e30f;
    for (int i = 0; i < 40 && kart->getPositionAdvanceEffect().active; ++i) {
      kart->getPositionAdvanceEffect().update(0.1f);
      const KtVector4 p = kart->getWorldTransform()->col[3];
      // The smallest squared distance from the origin over all steps, so even a single frame there
      // shows up. The start value is larger than any position on the grid could give.
      nearest = std::fmin(nearest, p.x * p.x + p.z * p.z);
    }
    EXPECT_GT(nearest, 1.0f) << "never at the origin";
    // Back where it vanished, with a millimetre-sized tolerance for rounding; the height is not
    // compared.
    EXPECT_NEAR(kart->getWorldTransform()->col[3].x, at.x, 1e-3f);
    EXPECT_NEAR(kart->getWorldTransform()->col[3].z, at.z, 1e-3f);
  }
  EXPECT_TRUE(log.contains("Kart 0: a teleport without an exit reappears where it vanished")) << log.text();
}
} // namespace
