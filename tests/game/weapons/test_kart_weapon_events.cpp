// What a kart's presentation events ask of the weapons: the launch event launching the winding-up
// rocket, and the event a weapon holding the kart hears.
#include "kart_presentation_events_fixture.h"
#include "kart_test_access.h"

#include "weapons/powerups/powerup_manager.h"
#include "weapons/weapons/weapon_powerup_component.h"

namespace {
// Event numbers go in through the fixture's send, and what follows is read from the process-wide
// WeaponSpawner and WeaponActionLog, which each test clears before and after use so that counts do
// not leak. A rocket must be started before event 157 can launch it.
TEST_F(KartPresentationEvents, TheLaunchEventLaunchesTheWindingUpRocketOnce) {
  WeaponSpawner::get().clear();
  WeaponLaunchRecord record;
  record.owner = kart;
  kart->getBottleRocketEffect().initialise(*kart);
  send(157);
  EXPECT_EQ(WeaponSpawner::get().spawnCount, 0u) << "no rocket winding up: nothing to launch";
  kart->getBottleRocketEffect().start(record);
  kart->getBottleRocketEffect().update(0.1f);
  send(157);
  EXPECT_EQ(WeaponSpawner::get().spawnCount, 1u) << "before the 0.6 s wind-up ends";
  EXPECT_EQ(WeaponSpawner::get().lastSpawnType, 8);
  EXPECT_TRUE(kart->getBottleRocketEffect().launched);
  // 0.1 s and 1.0 s make 1.1 s, past the wind-up, so neither the timer nor a repeated event may
  // launch the rocket again.
  kart->getBottleRocketEffect().update(1.0f);
  send(157);
  EXPECT_EQ(WeaponSpawner::get().spawnCount, 1u) << "once per start";
  WeaponSpawner::get().clear();
}

TEST_F(KartPresentationEvents, AWeaponHoldingTheKartHearsEvent194) {
  WeaponActionLog& log = WeaponActionLog::get();
  WeaponPowerupComponent weapon;
  struct Case {
    void* holder;
    uint32_t event;
    uint32_t told;
  };
  // Only the second row expects a call; a null holder, another event or the kart as its own holder
  // leaves the log empty.
  const Case cases[] = {{nullptr, 194, 0}, {&weapon, 194, 1}, {&weapon, 157, 0}, {kart, 194, 0}};
  for (const Case& c : cases) {
    log.clear();
    KartTestAccess::heldBy(*kart) = c.holder;
    send(c.event);
    ASSERT_EQ(log.count, c.told) << "event " << c.event;
    if (c.told != 0) {
      EXPECT_EQ(log.actions[0].kind, 'E');
      EXPECT_EQ(log.actions[0].a, &weapon);
      EXPECT_EQ(log.actions[0].eventId, 194u);
    }
  }
  // The weapon is a local variable, so the kart must let go of it before the test returns.
  KartTestAccess::heldBy(*kart) = nullptr;
  log.clear();
}
} // namespace
