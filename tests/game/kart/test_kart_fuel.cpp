// Kart fuel: what burns and what does not, refills and drops clamped to the tank, the dry-tank
// message once, the tenth crossings and the gauge's twelfth ticks.
#include "kart_fuel_fixture.h"
#include "kart_test_access.h"

#include "kart/kart_parameter_table.h"

#include <vector>

namespace {
TEST_F(KartFuelTest, FuelBurnsOnlyWithPedalNoBoostAndNoStopFlag) {
  EXPECT_FLOAT_EQ(fuel().fuel, 1.0f);
  struct Case {
    const char* name;
    float pedal;
    uint32_t boost;
    uint8_t stop;
    bool burns;
  };
  const Case cases[] = {{"driven", 1.0f, 0, 0, true},
                        {"boosting", 1.0f, 0x8000002, 0, false},
                        {"no pedal", 0.0f, 0, 0, false},
                        {"score stopped", 1.0f, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fuel().fuel = 0.8f;
    kart->getHandling().pedalSum = c.pedal;
    KartTestAccess::boostType(*kart) = c.boost;
    entrants[0].score.stop = c.stop;
    fuel().update(0.5f);  // 10 a second of a tank of 100
    EXPECT_FLOAT_EQ(fuel().fuel, c.burns ? 0.75f : 0.8f);
  }
  KartTestAccess::boostType(*kart) = 0;
  entrants[0].score.stop = 0;
}

TEST_F(KartFuelTest, RefillsAndDropsClampAndTheTankRunsDryOnce) {
  fuel().fuel = 0.95f;
  fuel().addFuel(0.5f);
  EXPECT_EQ(fuel().fuel, 1.0f);
  EXPECT_EQ(changes.rising, (std::vector<int>{1}));
  EXPECT_FLOAT_EQ(fuel().pickupEffectTime, 2.0f);
  fuel().fuel = 0.2f;
  fuel().updateModifiers();
  fuel().dropFuel();  // 30 of 100
  EXPECT_EQ(fuel().fuel, 0.0f);
  EXPECT_EQ(fuel().dryMessages, 1u);
  EXPECT_FLOAT_EQ(fuel().speedMultiplier, 0.3f);
  fuel().dropFuel();
  EXPECT_EQ(fuel().fuel, 0.0f);
  EXPECT_EQ(fuel().dryMessages, 1u);
}

// Tuning that would leave a dry kart standing (none given reads 0) leaves it a crawl instead, so
// the race still ends; tuning above the crawl is kept.
TEST_F(KartFuelTest, ADryTankLeavesAtLeastACrawl) {
  const struct {
    const char* tuned;
    float speed;
  } cases[] = {{"0.0", 0.3f}, {"0.1", 0.3f}, {"0.6", 0.6f}};
  for (const auto& c : cases) {
    setValue("_kart.Interpolated_0.fuel.FUEL_speedAtMinimumFuel", c.tuned);
    publishValues();
    KartParameterTable::unload();  // the table's handles pointed into the database just replaced
    KartParameterTable::load(kart->getParameters(), kart->getEntrant());
    fuel().fuel = 0.0f;
    fuel().updateModifiers();
    EXPECT_FLOAT_EQ(fuel().speedMultiplier, c.speed) << c.tuned;
    EXPECT_FLOAT_EQ(fuel().turnSpeedMultiplier, 0.5f) << "above the crawl: as tuned";
  }
}

TEST_F(KartFuelTest, OnlyACrossedTenthPostsAFuelChange) {
  struct Case {
    float from;
    float burnTime;  // seconds of burning at 0.1 of the tank a second
    bool posted;
  };
  const Case cases[] = {{0.55f, 0.01f, false}, {0.501f, 0.1f, true}, {0.59f, 0.05f, false}};
  kart->getHandling().pedalSum = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    changes.rising.clear();
    fuel().fuel = c.from;
    fuel().update(c.burnTime);
    EXPECT_EQ(changes.rising, c.posted ? std::vector<int>{0} : std::vector<int>{});
  }
}

TEST_F(KartFuelTest, TheGaugeTicksOnceForEachChangeThatLeavesATwelfth) {
  struct Case {
    float from, to;
    int32_t tick;  // 0: none
  };
  const Case cases[] = {{1.0f, 0.9f, 112}, {0.5f, 0.45f, 118}, {0.49f, 0.45f, 0}, {0.09f, 0.05f, 123}, {0.95f, 0.2f, 113}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    fuel().fuel = c.from;
    fuel().updateModifiers();
    player.clearCalls();
    fuel().fuel = c.to;
    fuel().updateModifiers();
    EXPECT_EQ(sounds(), c.tick != 0 ? std::vector<int32_t>{c.tick} : std::vector<int32_t>{});
  }
}
} // namespace
