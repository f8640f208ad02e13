// The race's factories for the objects the karts' test track places.
#include "race_kart_test_world.h"

#include "race/flow/kart_spawn_component.h"
#include "race/modes/points_gate_component.h"
#include "race/pickups/pickup_component.h"

bool RaceKartTestWorld::registerRaceObjects() {
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  EXPECT_EQ(PickupFactories::registerAll(defs, heap, nullptr), 0);
  EXPECT_EQ(PointsGateFactory::registerFactory(defs, heap, nullptr), 0);
  EXPECT_EQ(KartSpawnFactory::registerFactory(defs, heap, nullptr), 0);
  return true;
}

void RaceKartTestWorld::unregisterRaceObjects() {
  // the spawn points' factory goes with the definitions
  PickupFactories::unregisterAll(defs);
  PointsGateFactory::unregisterFactory(defs);
}
