// Wet weather: who is slowed and who is protected, covered routes, a restart while it rains,
// finished karts, the end of its life and the results screen.
#include "powerup_test_world.h"

#include "framework/game_services.h"
#include "kart/presentation/kart_skinning_test.h"
#include "track/track_space_volume.h"

namespace {
// Runs the rain weapon through the weapon manager in a world of four karts and checks who is
// slowed, who is spared and when the weather stops. SetUp fixes the tuning at a life of 4 seconds,
// a slowdown of 0.5 and an attacker factor of 1.25, so the tests can compare exact numbers. A
// delegate on the bus counts end messages in ends and is unsubscribed before the base world is
// torn down. Tests start the rain with rain(), move time on with manager->update() and read the
// factor that lands in each kart's handling.
class WetWeatherTest : public PowerupTestWorld {
protected:
  void SetUp() override {
    PowerupTestWorld::SetUp();
    setValue("powerups.wet_weather.LifeTime", "4.0");
    setValue("powerups.wet_weather.slowdown", "0.5");
    setValue("powerups.wet_weather.attackerSpeedMult", "1.25");
    publishValues();
    ASSERT_EQ(bus->subscribe("WETWEATHEREND", &m_ends), 0);
  }
  void TearDown() override {
    bus->unsubscribe(m_ends.hash, &m_ends);
    m_ends.hash = 0;
    PowerupTestWorld::TearDown();
  }
  void rain(int user = 0) { manager->activateUse(WeaponLaunchRecord::build(*karts[user], kWetWeather, 0.0f)); }
  WetWeatherController& wet() { return manager->wetWeather; }
  // The speed factor the kart's handling takes this frame (reset to 1 first).
  float slowedTo(Kart* kart) const { return kart->getHandling().multipliers[1]; }
  void resetFactors() {
    for (Kart* kart : karts) kart->getHandling().multipliers[0] = kart->getHandling().multipliers[1] = 1.0f;
  }
  int ends = 0;

private:
  void onEnd(MessageRecord*) { ++ends; }
  MessageDelegate m_ends{MessageDelegate::Callback::fromMember(this, &WetWeatherTest::onEnd)};
};

TEST_F(WetWeatherTest, TeammatesAreProtectedAndNeverSlowed) {
  entrants[0].team = entrants[2].team = 4;
  rain();
  EXPECT_EQ(wet().slowedCount, 2u);
  EXPECT_EQ(wet().teammateCount, 1u);
  EXPECT_TRUE(karts[2]->isWeatherProtected());
  EXPECT_EQ(entrants[1].powerupStatus.wetMarked, 1);
  EXPECT_EQ(entrants[2].powerupStatus.wetMarked, 0);
  EXPECT_EQ(karts[1]->getCues().gesture, int32_t(KartGestureKind::kWetWeather)) << "a slowed driver looks up at the rain";
  EXPECT_EQ(karts[2]->getCues().gesture, -1);
  EXPECT_EQ(karts[0]->getCues().gesture, -1);
  // The checks below compare absolute factors, so the multipliers go back to 1 just before the one
  // update they measure.
  resetFactors();
  manager->update(0.1f);
  EXPECT_FLOAT_EQ(slowedTo(karts[1]), 0.5f);
  EXPECT_FLOAT_EQ(slowedTo(karts[3]), 0.5f);
  EXPECT_FLOAT_EQ(slowedTo(karts[2]), 1.0f) << "the teammate";
  EXPECT_FLOAT_EQ(slowedTo(karts[0]), 1.25f) << "the user's own factor";
  EXPECT_TRUE(karts[1]->isRoadWet());
  EXPECT_FALSE(karts[0]->isRoadWet());
  EXPECT_FALSE(karts[2]->isRoadWet());
  // With the 0.1 already spent this makes 4.1 seconds, past the life of 4.0, so the end runs
  // inside this update.
  manager->update(4.0f);  // its life is over
  EXPECT_EQ(wet().active, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(karts[2]->isWeatherProtected());
  EXPECT_EQ(entrants[1].powerupStatus.wetMarked, 0);
  EXPECT_FALSE(karts[1]->isRoadWet()) << "dry again";
}

TEST_F(WetWeatherTest, ACoveredRouteClearsTheWetFlagAndIsNotSlowed) {
  TrackSpaceGameplayVolume volume(&KtMemorySystem::getDefault(), nullptr);
  karts[1]->getProgress().currentVolume = &volume;
  rain();
  // The first update makes the road wet in the open, so the later check proves that the flag is
  // cleared and not merely never set.
  manager->update(0.1f);
  EXPECT_TRUE(karts[1]->isRoadWet());
  volume.setFlag(2, 1);  // under cover
  resetFactors();
  manager->update(0.1f);
  EXPECT_FALSE(karts[1]->isRoadWet());
  EXPECT_FLOAT_EQ(slowedTo(karts[1]), 1.0f);
  EXPECT_FLOAT_EQ(slowedTo(karts[3]), 0.5f) << "out in the rain";
  // The volume is a local, so the kart must let go of it before the test returns and the world is
  // torn down.
  karts[1]->getProgress().currentVolume = nullptr;
}

TEST_F(WetWeatherTest, ARestartWhileItRainsRenewsLifeAndLists) {
  rain(0);
  // Leaves 4.0 - 3.0 = 1.0 second of life, so a renewed life of 4.0 can be told from the old one.
  manager->update(3.0f);
  EXPECT_FLOAT_EQ(wet().life, 1.0f);
  rain(1);
  EXPECT_EQ(ends, 1) << "the old weather ends first";
  EXPECT_FLOAT_EQ(wet().life, 4.0f);
  EXPECT_EQ(wet().user, karts[1]);
  EXPECT_EQ(wet().slowedCount, 3u);
  EXPECT_EQ(entrants[0].powerupStatus.wetMarked, 1) << "the old user is an opponent now";
  EXPECT_EQ(entrants[1].powerupStatus.wetMarked, 0);
}

TEST_F(WetWeatherTest, FinishedKartsAreSparedAndTheResultsEndIt) {
  karts[3]->setFinished(true);
  rain();
  // Three karts oppose the user, and the finished one drops out when the lists are built, which
  // leaves two.
  EXPECT_EQ(wet().slowedCount, 2u);
  EXPECT_EQ(entrants[3].powerupStatus.wetMarked, 0);
  EXPECT_GE(UiEvents::send("ResultsClosed"), 1u);
  EXPECT_EQ(wet().active, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(UiEvents::send("ResultsClosed"), 1u);
  EXPECT_EQ(ends, 1) << "nothing more while dry";
}
} // namespace
