// Kart fuel: what burns and what does not, refills and drops clamped to the tank, the dry-tank
// message once, the tenth crossings, the gauge's twelfth ticks and a kart simulated elsewhere.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value.h"
#include "game/race/race_object_recorder.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "race/race_system_fuel.h"

#include <vector>

namespace {
// The race's effect spawner with a pool of two refill effects over the recorder.
void refillEffects(RaceSystemVFXSpawner& spawner, RaceObjectRecorder& objects) {
  spawner.setObjectControl(&objects);
  RaceSystemVFXSpawner::KindSettings settings;
  settings.poolSize = 2;
  spawner.setKindSettings(KartFuelModule::kRefillEffect, settings);
  spawner.enableKind(KartFuelModule::kRefillEffect);
  spawner.onRaceActivate();
}
} // namespace

namespace {
struct FuelChange {
  void onPost(MessageRecord* record) {
    struct Payload {
      MessageRecord header;
      Kart* kart;
      float level;
      uint8_t rising;
    };
    rising.push_back(reinterpret_cast<const Payload*>(record)->rising);
  }
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &FuelChange::onPost)};
  std::vector<int> rising;
};

class KartFuelTest : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    setMask("_kart._Common_instancebitmask0_", 0x1);
    setMask("_kart._Interpolated_instancebitmask0_", 0x1);
    const char* common[][2] = {{"fuel.FUEL_tankSize", "100.0"},        {"fuel.FUEL_startingFuel", "100.0"},
                               {"fuel.FUEL_dropAMount", "30.0"},       {"fuel.FUEL_pickupVfxTime", "2.0"},
                               {"fuel.FUEL_speedModifierMultiplier", "1.0"}, {"fuel.FUEL_turnSpeedModifierMultiplier", "1.0"},
                               {"fuel.FUEL_wheelTurnSpeedModifierMultiplier", "1.0"}, {"fuel.FUEL_turnSpeedAtMinimumFuel", "0.5"},
                               {"fuel.FUEL_wheelTurnSpeedSpeedAtMinimumFuel", "0.5"}};
    for (const auto& v : common) setValue((std::string("_kart.Common_0.") + v[0]).c_str(), v[1]);
    setValue("_kart.Interpolated_0.fuel.FUEL_burnRateMultiplier", "1.0");
    setValue("_kart.Interpolated_0.fuel.FUEL_speedAtMinimumFuel", "0.3");
    for (const char* curve : {"fuel.FUEL_burnRate", "fuel.FUEL_burnRateFuelAmount", "fuel.FUEL_speedModifier", "fuel.FUEL_turnSpeedModifier",
                              "fuel.FUEL_wheelTurnSpeedModifier"})
      setTyped((std::string("_kart.Common_0.") + curve).c_str(), GameValueCode::kXYCurve,
               std::string(curve) == "fuel.FUEL_burnRate" ? "0,10,1,10" : "0,1,1,1");
    publishValues();
    KartParameterTable::unload();
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    fuel().enabled = true;
    fuel().reset();
    ASSERT_EQ(bus->subscribe("FUELCHANGE", &changes.delegate), 0);
    player.clearCalls();
  }
  void TearDown() override {
    bus->unsubscribe(changes.delegate.hash, &changes.delegate);
    KartTestWorld::TearDown();
  }
  KartFuelModule& fuel() { return kart->getFuelModule(); }
  std::vector<int32_t> sounds() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < player.getCallCount(); ++i)
      if (player.getCall(i)->call == AudioEventPlayer::Call::Post) out.push_back(player.getCall(i)->events[0]);
    return out;
  }

  ActiveAudioPlayer playerKit;

  AudioEventPlayer& player = playerKit.player;
  FuelChange changes;
  Kart* kart = nullptr;
};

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

TEST_F(KartFuelTest, AKartSimulatedElsewhereOnlyShowsTheRefillEffect) {
  RaceObjectRecorder objects;
  RaceSystemVFXSpawner spawner;
  refillEffects(spawner, objects);
  kart->setLocal(false);
  fuel().fuel = 0.5f;
  kart->getHandling().pedalSum = 1.0f;
  fuel().update(1.0f);
  fuel().addFuel(0.3f);
  fuel().dropFuel();
  EXPECT_EQ(fuel().fuel, 0.5f);
  EXPECT_TRUE(changes.rising.empty());
  EXPECT_EQ(fuel().refillEffects, 1u);
  EXPECT_EQ(objects.made.size(), 1u);
  EXPECT_GT(fuel().pickupEffectTime, 0.0f);
}

// The fuel race switches on every kart's tank (full) and hands pick-ups and drops to the karts.
TEST_F(KartFuelTest, TheFuelRaceFillsEveryTankAndHandsOnPickUpsAndDrops) {
  RaceSystemFuel race;
  Kart* other = spawn(1, &entrants[1]);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->getFuelModule().enabled);
  fuel().fuel = 0.2f;
  race.enableKarts();
  EXPECT_EQ(race.active, 1);
  EXPECT_TRUE(other->getFuelModule().enabled);
  EXPECT_EQ(other->getFuelModule().fuel, 1.0f);
  EXPECT_EQ(fuel().fuel, 1.0f);
  struct Case {
    const char* name;
    float from;
    bool pickUp;
    float amount;
    float to;
  };
  const Case cases[] = {
      {"pick-up", 0.5f, true, 0.3f, 0.8f},
      {"pick-up past the top", 0.9f, true, 0.3f, 1.0f},
      {"drop of 30 from a 100 tank", 0.5f, false, 0.0f, 0.2f},
      {"drop past empty", 0.1f, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other->getFuelModule().fuel = c.from;
    if (c.pickUp) RaceSystemFuel::pickUp(other, c.amount);
    else RaceSystemFuel::drop(other);
    EXPECT_FLOAT_EQ(other->getFuelModule().fuel, c.to);
  }
  RaceSystemFuel::pickUp(nullptr, 1.0f);  // no kart: nothing
  RaceSystemFuel::drop(nullptr);
}

// The refill effect (kind 10) comes from the race's effect spawner, follows the kart while its
// time runs and is stopped when it runs out; a second refill replaces a showing one.
TEST_F(KartFuelTest, TheRefillEffectFollowsTheKartUntilItsTimeRunsOut) {
  RaceObjectRecorder objects;
  RaceSystemVFXSpawner spawner;
  refillEffects(spawner, objects);
  fuel().fuel = 0.5f;
  fuel().addFuel(0.1f);
  ASSERT_EQ(objects.made.size(), 1u);
  VFXEntry* first = fuel().pickupEffect;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner, reinterpret_cast<uintptr_t>(kart));
  EXPECT_EQ(objects.made[0].transform.col[3].x, kart->getWorldTransform()->col[3].x);
  EXPECT_EQ(objects.made[0].autoStart, 1);
  fuel().update(1.0f);  // 2 s of effect: 1 s left
  EXPECT_EQ(objects.moves, 1u);
  fuel().addFuel(0.1f);
  EXPECT_EQ(fuel().pickupEffect, first) << "the showing effect is stopped and played again";
  EXPECT_EQ(objects.made.size(), 1u);
  const uint32_t moves = objects.moves;
  fuel().update(1.0f);
  fuel().update(1.0f);
  EXPECT_EQ(objects.moves, moves + 2);
  EXPECT_EQ(fuel().pickupEffect, nullptr);
  EXPECT_EQ(spawner.getPool(KartFuelModule::kRefillEffect)->freeCount, 1u) << "stopped";
  fuel().update(1.0f);
  EXPECT_EQ(objects.moves, moves + 2) << "a stopped effect is not moved";
}
} // namespace
