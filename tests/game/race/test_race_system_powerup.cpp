// The power-up race system: the manager's life, the start-of-race power-ups of the play
// modifiers, restarts and a system whose manager is missing.
#include "game/perk_test_flags.h"
#include "powerup_test_world.h"

#include "race/race_system_powerup.h"
#include "support/kt_capture_log.h"

namespace {
// Checks the power-up race system through what its messages do to karts and to its manager. The
// fixture first removes the world's own handlers, then initialises the system, which has its
// manager from then on, and activates it for the race. Tests post race flow events or send
// power-up messages and read the result at once. The last test uses a bare system that was never
// initialised.
class RaceSystemPowerupTest : public PowerupTestWorld {
protected:
  void SetUp() override {
    PowerupTestWorld::SetUp();
    handlers->unregisterHandlers();  // the system registers its own
    ASSERT_EQ(powerups.initialise(), 0);
    ASSERT_NE(powerups.getPowerupManager(), nullptr);
    powerups.onRaceActivate();
  }
  // Undoes SetUp in reverse, while the world that the system works on still stands.
  void TearDown() override {
    powerups.onRaceDeactivate();
    EXPECT_EQ(powerups.shutdown(), 0);
    PowerupTestWorld::TearDown();
  }
  // The record lives only for this call, and the tests look at the outcome straight after it, with
  // no update between.
  void post(const char* event) {
    MessageRecord record;
    bus->post(&record, event, sizeof(record));
  }
  RaceSystemPowerup powerups;
};

// Flag 17 gives three overdrives, 18 wet weather and 19 a bottle rocket. The first entrant has
// both 17 and 19 and gets only the overdrives; the fourth has 17 with perk bit 26 set, which
// brings its count from 3 down to 1.
TEST_F(RaceSystemPowerupTest, PlayModifiersGiveTheFirstOfTheirPowerupsAtTheStart) {
  entrants[0].playModifierData.setFlag(17, true);
  entrants[0].playModifierData.setFlag(19, true);
  entrants[1].playModifierData.setFlag(19, true);
  entrants[2].playModifierData.setFlag(18, true);
  entrants[3].playModifierData.setFlag(17, true);
  setWritablePerkFlags(entrants[3], uint64_t{1} << 26);
  post("RACE_FLOW_START");
  const struct {
    int32_t held, count;
  } kExpected[] = {{kOverdrive, 3}, {kBottleRocket, 1}, {kWetWeather, 1}, {kOverdrive, 1}};
  for (int i = 0; i < kGridKarts; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(karts[i]->getPowerupModule().heldKind, kExpected[i].held) << "computer drivers simulated here get theirs too";
    EXPECT_EQ(karts[i]->getPowerupModule().count, kExpected[i].count);
    EXPECT_EQ(karts[i]->getPowerupModule().state, KartPowerupModule::kReady);
  }
}

TEST_F(RaceSystemPowerupTest, AKartSimulatedElsewhereGetsNothingHere) {
  entrants[1].playModifierData.setFlag(17, true);
  // The same flag gave a local kart its overdrives in the test above, so being simulated elsewhere
  // is the only reason for the empty slot.
  karts[1]->setLocal(false);
  post("RACE_FLOW_START");
  EXPECT_EQ(karts[1]->getPowerupModule().heldKind, KartPowerupModule::kNone);
  karts[1]->setLocal(true);
}

TEST_F(RaceSystemPowerupTest, ARestartEndsTheEffectsAndKeepsTheCooldowns) {
  setValue("powerup_limits.cooldowns.RainCloud", "30.0");
  publishValues();
  // Activated again after publishing, so that the cooldown started below runs from the new 30
  // seconds.
  powerups.activate();
  PowerupManager& manager = *powerups.getPowerupManager();
  manager.startCooldown(kRainCloud);
  manager.activateUse(WeaponLaunchRecord::build(*karts[0], kWetWeather, 0.0f));
  manager.activateUse(WeaponLaunchRecord::build(*karts[0], kStatic, 0.0f));
  setValue("powerups.wet_weather.LifeTime", "10.0");
  ASSERT_EQ(powerups.update(0.5f), 0);
  post("RACE_FLOW_RESTART");
  EXPECT_EQ(manager.wetWeather.active, 0);
  EXPECT_EQ(manager.staticEffect.active, 0);
  EXPECT_EQ(manager.weightingTable.cooldownActive[kRainCloud], 1);
  // 30 less the half second of the update: a restart that began the cooldown again would show 30,
  // and one that cleared it 0.
  EXPECT_FLOAT_EQ(manager.cooldownTimer[kRainCloud], 29.5f);
}

TEST_F(RaceSystemPowerupTest, TheSystemsMessagesReachItsManager) {
  PowerupMessageHandlers::sendGivePowerup(karts[2], kBalloon, 1);
  EXPECT_EQ(karts[2]->getPowerupModule().heldKind, kBalloon);
  PowerupMessageHandlers::sendTeleportVanish(*karts[2]);
  EXPECT_TRUE(karts[2]->isDematerialised()) << "delivered here through the system's handlers";
  PowerupMessageHandlers::sendTeleportReappear(*karts[2]);
  EXPECT_FALSE(karts[2]->isDematerialised());
}

TEST(RaceSystemPowerupWithoutManager, UpdateResetAndStartAreSkippedWithALogLine) {
  RaceSystemPowerup powerups;
  KtCaptureLog log;
  powerups.activate();
  EXPECT_TRUE(log.contains("activated without a power-up manager")) << log.text();
  EXPECT_EQ(powerups.update(0.1f), 0);
  powerups.resetPowerups();
  powerups.giveStartPowerups();
  EXPECT_TRUE(log.contains("starts without a power-up manager")) << log.text();
  // Shutting down has to succeed without an initialise before it, and again when repeated.
  EXPECT_EQ(powerups.shutdown(), 0);
  EXPECT_EQ(powerups.shutdown(), 0);
}
} // namespace
