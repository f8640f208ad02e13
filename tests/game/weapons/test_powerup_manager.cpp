// The power-up manager: giving by the perks' triple rule, busy holders, each kind's use, the use
// on the owner's peer and its announcement to the others, cooldowns, reset and purchases.
#include "game/perk_test_flags.h"
#include "powerup_test_world.h"

#include "base/core/kt_error.h"
#include "kart/kart_hits.h"

namespace {
// Gives, uses and times power-ups through one PowerupManager, then reads the outcome from the
// karts' holders, the shared WeaponSpawner and the messages posted on the bus. A use travels as a
// WeaponLaunchRecord: activateUse runs its effect directly, while dispatchHit goes by the owner's
// peer and also has the use posted. The session tests put two peers on a loopback hub, where a
// message waits until pump delivers it. Spawner records and running effects carry over from one
// table row to the next unless they are cleared or stopped.
class PowerupManagerTest : public PowerupTestWorld {
protected:
  WeaponLaunchRecord use(int32_t kind, int kart = 0) { return WeaponLaunchRecord::build(*karts[kart], kind, 1.5f); }
  // A give to a busy holder is refused unless it may queue, so rows that reuse a kart need its
  // holder emptied first.
  void emptyHolders() {
    for (Kart* kart : karts) kart->getPowerupModule().reset();
  }
};

TEST_F(PowerupManagerTest, GivingFollowsThePerkFlagsTripleRule) {
  // A triple kind is held as its single kind with a count of 3, so a triple Overdrive and an
  // Overdrive with F22 end up alike. F26 undoes the tripling: Ricochet with F23 gives 3, and with
  // F23 and F26 it gives 1.
  const struct Case {
    const char* name;
    int32_t kind;
    std::vector<int> flags;
    int32_t held, count;
  } kCases[] = {
      {"triple Overdrive without perks", kTripleOverdrive, {}, kOverdrive, 3},
      {"triple Overdrive with F26", kTripleOverdrive, {26}, kOverdrive, 1},
      {"Ricochet with F23", kRicochetProjectile, {23}, kRicochetProjectile, 3},
      {"Ricochet with F23 and F26", kRicochetProjectile, {23, 26}, kRicochetProjectile, 1},
      {"Overdrive with F22", kOverdrive, {22}, kOverdrive, 3},
      {"Energy with F22: no triple kind", kEnergyProjectile, {22}, kEnergyProjectile, 1},
      {"triple Homing with F28", kTripleHomingProjectile, {28}, kHomingProjectile, 1},
      {"BubbleTrap with F25", kBubbleTrap, {25}, kBubbleTrap, 3},
      {"triple BubbleTrap", kTripleBubbleTrap, {}, kBubbleTrap, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    emptyHolders();
    // Flags stay on the entrant between rows. F26 left over from the second row would turn the 3
    // expected for Ricochet with F23 into 1.
    setWritablePerkFlags(entrants[0], 0);
    for (int flag : c.flags) setWritablePerkFlag(entrants[0], static_cast<uint32_t>(flag), true);
    ASSERT_EQ(manager->givePowerup(*karts[0], c.kind, 1, 0), 1);
    EXPECT_EQ(karts[0]->getPowerupModule().heldKind, c.held);
    EXPECT_EQ(karts[0]->getPowerupModule().count, c.count);
    EXPECT_EQ(karts[0]->getPowerupModule().state, KartPowerupModule::kReady) << "instant";
  }
}

TEST_F(PowerupManagerTest, ABusyOrLockedHolderQueuesOnlyWhenAsked) {
  // With 0 as the third argument the holder starts rolling instead of being ready at once, and a
  // rolling holder already counts as busy.
  ASSERT_EQ(manager->givePowerup(*karts[0], kBounce, 0, 0), 1);
  EXPECT_EQ(karts[0]->getPowerupModule().state, KartPowerupModule::kRolling);
  EXPECT_EQ(manager->givePowerup(*karts[0], kRainCloud, 1, 0), 0);
  EXPECT_EQ(karts[0]->getPowerupModule().queuedKind, KartPowerupModule::kNone) << "refused: nothing changes";
  // Only the last argument differs from the refused call above: 1 lets the kind wait in the queue
  // slot.
  EXPECT_EQ(manager->givePowerup(*karts[0], kRainCloud, 1, 1), 1);
  EXPECT_EQ(karts[0]->getPowerupModule().queuedKind, kRainCloud);
  EXPECT_EQ(karts[0]->getPowerupModule().heldKind, kBounce) << "the held kind stays";
  // Kart 1 holds nothing, so the refusal below can come only from the lock.
  entrants[1].powerupStatus.locked = 1;
  EXPECT_EQ(manager->givePowerup(*karts[1], kStatic, 1, 0), 0) << "a weapon of the kart forbids a new power-up";
  EXPECT_EQ(karts[1]->getPowerupModule().heldKind, KartPowerupModule::kNone);
}

TEST_F(PowerupManagerTest, AKartWithoutEntrantIsGivenNothingWithCodeTwo) {
  Entrant* entrant = karts[2]->getEntrant();
  karts[2]->setEntrant(nullptr, false, false);
  // A refused give and a missing entrant both return 0; the code caught by this scope is what
  // tells them apart. Queueing is allowed in the call below, so a busy holder is not the reason
  // either.
  KtErrorScope scope;
  EXPECT_EQ(manager->givePowerup(*karts[2], kOverdrive, 1, 1), 0);
  EXPECT_EQ(scope.code, KtErr::kNotFound);
  EXPECT_EQ(karts[2]->getPowerupModule().heldKind, KartPowerupModule::kNone);
  karts[2]->setEntrant(entrant, false, false);
}

TEST_F(PowerupManagerTest, EachKindsUseRunsItsHandler) {
  KartEventCount boosts(*bus, "BOOSTAPPLIED");
  // A weaponType of 0 or more means the use must spawn that weapon. With -1 just the named effect
  // may start, and "none" matches no effect, so the triple kinds and kPowerupNone must do nothing:
  // they are turned into single kinds when given, not when used.
  const struct Case {
    int32_t kind;
    int32_t weaponType;  // -1: no weapon
    const char* effect;
  } kCases[] = {
      {kRicochetProjectile, 0, ""}, {kHomingProjectile, 1, ""}, {kEnergyProjectile, 2, ""}, {kSafetyCar, 5, ""},
      {kBubbleTrap, 3, ""},         {kBounce, 6, ""},           {kRainCloud, 7, ""},        {kOverdrive, -1, "boost"},
      {kWetWeather, -1, "wet"},     {kStatic, -1, "static"},    {kTailwind, -1, "tailwind"}, {kTeleport, -1, "teleport"},
      {kBottleRocket, -1, "rocket"}, {kBalloon, -1, "balloon"}, {kRepair, -1, "repair"},   {kTripleOverdrive, -1, "none"},
      {kTripleRicochetProjectile, -1, "none"}, {kPowerupNone, -1, "none"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    WeaponSpawner::get().clear();
    // The boost counter runs on through the whole table, so each row looks at the difference.
    const int boostsBefore = boosts.count;
    WeaponLaunchRecord record = use(c.kind);
    record.extra = 4;
    manager->activateUse(record);
    const WeaponSpawner& spawner = WeaponSpawner::get();
    if (c.weaponType >= 0) {
      ASSERT_EQ(spawner.spawnCount, 1u);
      EXPECT_EQ(spawner.lastSpawnType, c.weaponType);
      EXPECT_EQ(spawner.lastSpawn.kind, c.kind);
      EXPECT_EQ(spawner.lastSpawn.extra, 4u) << "the record passes unchanged";
      // The checks below are for kinds without a weapon; they expect a spawn count of 0 and would
      // fail here.
      continue;
    }
    EXPECT_EQ(spawner.spawnCount, 0u);
    const std::string effect = c.effect;
    EXPECT_EQ(boosts.count - boostsBefore, effect == "boost" ? 1 : 0);
    EXPECT_EQ(manager->wetWeather.active, effect == "wet" ? 1 : 0);
    EXPECT_EQ(manager->staticEffect.active, effect == "static" ? 1 : 0);
    EXPECT_EQ(karts[0]->getTailwindEffect().active, effect == "tailwind");
    EXPECT_EQ(karts[0]->getPositionAdvanceEffect().active, effect == "teleport");
    EXPECT_EQ(karts[0]->getBottleRocketEffect().active, effect == "rocket");
    EXPECT_EQ(spawner.balloonClusters, effect == "balloon" ? 1u : 0u);
    EXPECT_EQ(spawner.lastWorldObjectType, effect == "repair" ? 1 : -1) << "repair: pool spawn type 1";
    // Each row expects the other effects to be off, so whatever this one started has to end here.
    // Wet weather and static belong to the manager, while the other three sit on the kart and are
    // stopped there.
    manager->reset();
    karts[0]->getTailwindEffect().stop();
    karts[0]->getPositionAdvanceEffect().stop();
    karts[0]->getBottleRocketEffect().stop();
  }
}

TEST_F(PowerupManagerTest, AManagerInstallsTheSpawnerTheBottleRocketLaunchesThrough) {
  // The old manager goes first and the launcher is cleared after it, so the rocket below can
  // launch only through what is installed from the new manager onwards.
  manager.reset();
  WeaponLauncher::install(nullptr);  // nothing installed, as before anything asked for the spawner
  manager = std::make_unique<PowerupManager>(&pool);
  manager->activateUse(use(kBottleRocket));
  karts[0]->getBottleRocketEffect().update(0.7f);  // past the 0.6 s wind-up
  const WeaponSpawner& spawner = WeaponSpawner::get();
  ASSERT_EQ(spawner.spawnCount, 1u);
  EXPECT_EQ(spawner.lastSpawnType, 8);
  EXPECT_EQ(spawner.lastSpawn.owner, karts[0]);
  karts[0]->getBottleRocketEffect().stop();
}

TEST_F(PowerupManagerTest, OfflineAUseRunsAtOnceAndIsPostedOnce) {
  KartEventCount boosts(*bus, "BOOSTAPPLIED");
  // Offline there is no peer to ask, so the boost and the post are both there when the call
  // returns, without a pump.
  manager->dispatchHit(use(kOverdrive));
  EXPECT_EQ(boosts.count, 1);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0].kind, static_cast<uint32_t>(kOverdrive));
  EXPECT_EQ(used[0].kart, karts[0]);
  manager->dispatchHit(WeaponLaunchRecord{});  // no owner: nothing
  EXPECT_EQ(used.size(), 1u);
}

// Two devices of one session: a (peer 1, installed as this process's) and b (peer 2), each with
// the power-up messages registered.
class PowerupSessionTest : public PowerupManagerTest {
protected:
  // Handlers are registered after the base world is set up and a is installed. A failed ASSERT
  // here keeps the test body from running with only one side listening.
  void SetUp() override {
    PowerupManagerTest::SetUp();
    NetworkMessaging::install(&a);
    ASSERT_EQ(onA.registerHandlers(), 0);
    ASSERT_EQ(onB.registerHandlers(), 0);
  }
  // Undoes SetUp in reverse order. The installed pointer must be cleared because a is a member of
  // this fixture and is destroyed with it.
  void TearDown() override {
    onA.unregisterHandlers();
    onB.unregisterHandlers();
    NetworkMessaging::install(nullptr);
    PowerupManagerTest::TearDown();
  }
  // The order of these members matters: a and b take the hub's address and the handlers are built
  // from a and b, so the hub must be constructed first and destroyed last.
  LoopbackNetworkHub hub{1};
  NetworkMessaging a{&hub, 1};
  NetworkMessaging b{&hub, 2};
  PowerupMessageHandlers onA{a};
  PowerupMessageHandlers onB{b};
};

TEST_F(PowerupSessionTest, TheOwnersPeerUsesItAndTellsOnlyTheOthers) {
  KartEventCount boosts(*bus, "BOOSTAPPLIED");
  entrants[0].peerId = 2;  // b simulates kart 0
  manager->dispatchHit(use(kOverdrive));
  EXPECT_TRUE(used.empty()) << "nothing happens before the owner's peer hears of it";
  // One pump carries the whole exchange: the request reaches b, b applies the use and posts it,
  // and its announcement makes a post as well. Both devices share this process's bus, which is why
  // one boost comes with two posts.
  hub.pump();
  EXPECT_EQ(boosts.count, 1) << "only the owner's peer applies the use";
  ASSERT_EQ(used.size(), 2u) << "b posts as it uses it, a as message 18 arrives";
  EXPECT_EQ(used[1].kind, static_cast<uint32_t>(kOverdrive));
  EXPECT_EQ(used[1].kart, karts[0]);
}

TEST_F(PowerupSessionTest, ARequestReachingAPeerThatDoesNotSimulateTheOwnerDoesNothing) {
  entrants[0].peerId = 2;
  // Both devices see the same kart objects, so clearing the local flag makes b refuse the request
  // even though the entrant names peer 2.
  karts[0]->setLocal(false);
  manager->dispatchHit(use(kOverdrive));
  hub.pump();
  EXPECT_TRUE(used.empty());
  karts[0]->setLocal(true);
}

TEST_F(PowerupSessionTest, AnAnnouncementRunsWetWeatherTailwindAndStaticOnEveryPeer) {
  for (int32_t kind : {kTailwind, kWetWeather, kStatic, kBalloon}) {
    SCOPED_TRACE(kind);
    PowerupNetMessage announce(18);
    // Sending message 18 by hand skips the request, so what follows comes from the announcement
    // alone.
    announce.use = use(kind).toNetRecord();
    a.sendToAll(18, NetFieldSchema::toBytes(&announce, PowerupNetMessage::schema(18)), 0, false);
    used.clear();
    hub.pump();  // b hears it
    // The balloon is the counterexample: its announcement is posted once and spawns no cluster
    // here, while the other three start their effect and post nothing.
    const bool everyPeer = kind != kBalloon;
    EXPECT_EQ(karts[0]->getTailwindEffect().active, kind == kTailwind);
    EXPECT_EQ(manager->wetWeather.active, kind == kWetWeather ? 1 : 0);
    EXPECT_EQ(manager->staticEffect.active, kind == kStatic ? 1 : 0);
    EXPECT_EQ(used.size(), everyPeer ? 0u : 1u) << "the others' kinds are only posted";
    EXPECT_EQ(WeaponSpawner::get().balloonClusters, 0u);
    karts[0]->getTailwindEffect().stop();
    manager->reset();
  }
}

TEST_F(PowerupManagerTest, GiveMessageFillsOnlyAnEmptyHolder) {
  ASSERT_EQ(manager->givePowerup(*karts[1], kBounce, 1, 0), 1);
  // No session is installed, so the give has taken effect, or been turned down, by the time the
  // call returns.
  PowerupMessageHandlers::sendGivePowerup(karts[1], kRainCloud, 2);
  EXPECT_EQ(karts[1]->getPowerupModule().heldKind, kBounce) << "a kart already holding keeps what it holds";
  EXPECT_EQ(karts[1]->getPowerupModule().count, 1);
  PowerupMessageHandlers::sendGivePowerup(karts[2], kRainCloud, 2);
  EXPECT_EQ(karts[2]->getPowerupModule().heldKind, kRainCloud);
  EXPECT_EQ(karts[2]->getPowerupModule().count, 2);
  EXPECT_EQ(karts[2]->getPowerupModule().state, KartPowerupModule::kReady);
}

TEST_F(PowerupManagerTest, AHitWithoutAWeaponPostsWeaponHit) {
  KartPostCapture<WeaponHitMessage> weaponHits(*bus, "WEAPONHIT");
  const std::vector<WeaponHitMessage>& hits = weaponHits.posts;
  const float at[3] = {1.0f, 2.0f, 3.0f};
  // Without a weapon the message is filled from the launch record: its kind, and its owner, kart
  // 1, as the attacker.
  PowerupMessageHandlers::sendWeaponHit(nullptr, *karts[2], use(kHomingProjectile, 1), at);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, static_cast<uint32_t>(kHomingProjectile));
  EXPECT_EQ(hits[0].attacker, karts[1]);
  EXPECT_EQ(hits[0].victim, karts[2]);
}

TEST_F(PowerupManagerTest, ACooldownWithoutItsValueMarksNothing) {
  // Only RainCloud gets a time. It must be published and then loaded by the manager before a
  // cooldown is started.
  setValue("powerup_limits.cooldowns.RainCloud", "2.0");
  publishValues();
  manager->loadTweakables();
  manager->startCooldown(kSafetyCar);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kSafetyCar], 0) << "no time: it would stay marked for good";
  manager->startCooldown(kRainCloud);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kRainCloud], 1);
  // 1.5 s of the 2.0 s leaves the mark in place; 0.6 s more makes 2.1 s, which clears it and
  // leaves the timer at exactly 0, not at -0.1.
  manager->update(1.5f);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kRainCloud], 1);
  manager->update(0.6f);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kRainCloud], 0);
  EXPECT_EQ(manager->cooldownTimer[kRainCloud], 0.0f);
}

TEST_F(PowerupManagerTest, ResetEndsTheEffectsAndKeepsTheCooldowns) {
  setValue("powerup_limits.cooldowns.SafetyCar", "9.0");
  publishValues();
  manager->loadTweakables();
  manager->startCooldown(kSafetyCar);
  manager->activateUse(use(kWetWeather));
  manager->activateUse(use(kStatic));
  // The kart's address serves merely as a non-null value for reset to clear; it is not a weapon.
  manager->activeSafetyCar = reinterpret_cast<WeaponPowerupComponent*>(karts[0]);
  manager->reset();
  EXPECT_EQ(manager->wetWeather.active, 0);
  EXPECT_EQ(manager->staticEffect.active, 0);
  EXPECT_EQ(manager->activeSafetyCar, nullptr);
  EXPECT_EQ(manager->weightingTable.cooldownActive[kSafetyCar], 1);
  EXPECT_FLOAT_EQ(manager->cooldownTimer[kSafetyCar], 9.0f);
}

TEST_F(PowerupManagerTest, PurchasesDrawOnlyAmongTheAllowedEnabledKinds) {
  // Each argument admits one kind, the second wet weather and the fourth teleport. With none
  // admitted the result is kPowerupNone.
  EXPECT_EQ(manager->rollPurchasablePowerup(0, 0, 0, 0), kPowerupNone);
  EXPECT_EQ(manager->rollPurchasablePowerup(0, 1, 0, 0), kWetWeather);
  EXPECT_EQ(manager->rollPurchasablePowerup(0, 0, 0, 1), kTeleport);
  // The match rules override the arguments. This stays off for the loop below, where three kinds
  // are asked for and two can come up.
  settings.rules.enabledPowerups[kWetWeather] = 0;
  EXPECT_EQ(manager->rollPurchasablePowerup(0, 1, 0, 0), kPowerupNone);
  // The draw is random, so it is repeated to give a wrongly admitted kind the chance to show.
  for (int i = 0; i < 50; ++i) {
    const int32_t kind = manager->rollPurchasablePowerup(1, 1, 1, 0);
    EXPECT_TRUE(kind == kBottleRocket || kind == kTailwind) << kind;
  }
}
} // namespace
