// The race's side of the karts' fuel: the fuel race's tanks, pick-ups and drops, and the refill
// effect from the race's effect spawner, on a kart simulated here or elsewhere.
#include "kart_fuel_fixture.h"

#include "game/race/race_object_recorder.h"
#include "race/systems/race_system_vfx_spawner.h"
#include "race/race_system_fuel.h"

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
    if (c.pickUp) RaceSystemFuel::addFuel(other, c.amount);
    else RaceSystemFuel::drop(other);
    EXPECT_FLOAT_EQ(other->getFuelModule().fuel, c.to);
  }
  RaceSystemFuel::addFuel(nullptr, 1.0f);  // no kart: nothing
  RaceSystemFuel::drop(nullptr);
}

// While the fuel race is active a damaged kart loses a fuel drop's worth and the fuel effects are
// on; once it ends the tanks are off, the effects too, and damage costs no fuel.
TEST_F(KartFuelTest, TheActiveFuelRaceTakesFuelFromADamagedKart) {
  RaceSystemVFXSpawner spawner;
  RaceSystemFuel race;
  auto damaged = [&](Kart* victim) {
    struct {
      MessageRecord header;
      Kart* kart;
    } message{{}, victim};
    MessageSystem::get()->post(&message.header, "KARTDAMAGED", sizeof(message));
  };
  race.onRaceActivate();
  EXPECT_EQ(race.active, 1);
  EXPECT_TRUE(fuel().enabled);
  for (uint32_t kind : {RaceSystemFuel::kFuelSpawnEffect, RaceSystemFuel::kFuelDespawnEffect, RaceSystemFuel::kFuelPickupEffect})
    EXPECT_EQ(spawner.kindEnabled[kind], 1) << kind;
  fuel().fuel = 0.5f;
  damaged(kart);
  EXPECT_FLOAT_EQ(fuel().fuel, 0.2f) << "a drop of 30 from a 100 tank";
  damaged(nullptr);  // no kart: nothing
  EXPECT_FLOAT_EQ(fuel().fuel, 0.2f);
  race.onRaceDeactivate();
  EXPECT_EQ(race.active, 0);
  EXPECT_FALSE(fuel().enabled);
  EXPECT_EQ(spawner.kindEnabled[RaceSystemFuel::kFuelPickupEffect], 0);
  damaged(kart);
  EXPECT_FLOAT_EQ(fuel().fuel, 0.2f) << "no longer heard";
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
