// The program's scripted race scenarios: which kart uses which power-up, when on the race's clock
// from the green light (nothing on the grid), and only once.
#include "kart_test_world.h"

#include "kart/weapon_launch_record.h"
#include "progression/powerups/powerup_kind.h"
#include "race/flow/kart_race_scenario.h"
#include "weapons/powerups/powerup_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
class KartRaceScenarioTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    spawnGrid();
  }
  void TearDown() override {
    KartRaceScenario::reset();
    KartTestWorld::TearDown();
  }
  // Frames of the race from the green light, a tenth of a second each, up to time on its clock:
  // the (kart, kind) of each use the manager was handed, in order.
  std::vector<std::pair<int32_t, int32_t>> raceUntil(float time) {
    std::vector<std::pair<int32_t, int32_t>> uses;
    for (; static_cast<float>(m_frame) * kFrame <= time + 1e-4f; ++m_frame) step(true, static_cast<float>(m_frame) * kFrame, uses);
    return uses;
  }
  // Frames on the grid before the lights, seconds of them: the uses, as above.
  std::vector<std::pair<int32_t, int32_t>> grid(float seconds) {
    std::vector<std::pair<int32_t, int32_t>> uses;
    for (float t = 0.0f; t < seconds; t += kFrame) step(false, 0.0f, uses);
    return uses;
  }
  void step(bool green, float time, std::vector<std::pair<int32_t, int32_t>>& uses) {
    const uint32_t before = manager.useCount;
    scenario.update(*system, manager, green, time, kFrame);
    for (uint32_t i = before; i < manager.useCount; ++i) {
      const WeaponLaunchRecord& use = manager.recentUses[i % PowerupManager::kRecentUses];
      uses.emplace_back(use.owner->getIndex(), use.kind);
    }
  }
  static constexpr float kFrame = 0.1f;
  PowerupManager manager;
  KartRaceScenario scenario;
  int32_t m_frame = 0;
};

using Uses = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(KartRaceScenarioTest, NoScenarioUsesNothing) { EXPECT_EQ(raceUntil(5.0f), Uses{}); }

// A second in the trap bubble (kart 1), the balloons (kart 1), the rain cloud (kart 3) and kart
// 0's fired kind; the bottle rocket (kart 2) half a second later, the safety car (kart 3) a
// second later; nothing again after.
TEST_F(KartRaceScenarioTest, EachScriptedUseComesOnceAtItsTimeFromItsKart) {
  KartRaceScenario::enableTrapBubble();
  KartRaceScenario::enableBalloonRocket();
  KartRaceScenario::enableRainCloud();
  ASSERT_TRUE(KartRaceScenario::setFiredKind("Tailwind"));
  EXPECT_FALSE(KartRaceScenario::setFiredKind("Sprint")) << "no kind has that name";
  EXPECT_EQ(raceUntil(0.9f), Uses{});
  EXPECT_EQ(raceUntil(1.0f), (Uses{{1, kBubbleTrap}, {0, kTailwind}, {1, kBalloon}, {3, kRainCloud}}));
  EXPECT_EQ(raceUntil(1.4f), Uses{});
  EXPECT_EQ(raceUntil(1.5f), (Uses{{2, kBottleRocket}}));
  EXPECT_EQ(raceUntil(2.0f), (Uses{{3, kSafetyCar}}));
  EXPECT_EQ(raceUntil(10.0f), Uses{});
}

// Half a second apart from a second in: kart 3's homing bubble, kart 2's ricochet bubble, kart
// 1's energy bubble, kart 0's Bounce; kart 1's second press sets its bubble off only while its
// power-up is locked by the bubble out, and is no launch of a power-up.
TEST_F(KartRaceScenarioTest, TheBubblesFollowEachOtherHalfASecondApart) {
  KartRaceScenario::enableBubbles();
  EXPECT_EQ(raceUntil(0.9f), Uses{});
  EXPECT_EQ(raceUntil(1.0f), (Uses{{3, kHomingProjectile}}));
  EXPECT_EQ(raceUntil(1.5f), (Uses{{2, kRicochetProjectile}}));
  EXPECT_EQ(raceUntil(2.0f), (Uses{{1, kEnergyProjectile}}));
  EXPECT_EQ(raceUntil(2.5f), (Uses{{0, kBounce}}));
  EXPECT_EQ(raceUntil(10.0f), Uses{});
}

// Kart 0's wet weather comes at the green light only, however long the grid waited.
TEST_F(KartRaceScenarioTest, TheWetWeatherComesFromKartZeroAtTheGreenLight) {
  KartRaceScenario::enableWetWeather();
  EXPECT_EQ(grid(4.0f), Uses{});
  EXPECT_EQ(raceUntil(0.0f), (Uses{{0, kWetWeather}}));
  EXPECT_EQ(raceUntil(10.0f), Uses{});
}

// The countdown on the grid is no part of the race: a use's second counts from the green light.
TEST_F(KartRaceScenarioTest, NothingIsUsedOnTheGridHoweverLongTheLightsTake) {
  KartRaceScenario::enableTrapBubble();
  KartRaceScenario::enableBubbles();
  ASSERT_TRUE(KartRaceScenario::setFiredKind("Teleport"));
  EXPECT_EQ(grid(5.0f), Uses{});
  EXPECT_EQ(raceUntil(0.9f), Uses{});
  EXPECT_EQ(raceUntil(1.0f), (Uses{{1, kBubbleTrap}, {0, kTeleport}, {3, kHomingProjectile}}));
}
} // namespace
