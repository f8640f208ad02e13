// The fuel race system: the karts' tanks.
#include "race/race_system_fuel.h"

#include "base/core/memory/kt_pool_new.h"
#include "kart/kart.h"
#include "kart/kart_system.h"

KT_DEFINE_TYPE(RaceSystemFuel, "FuelSystem", &RaceGameSubsystem::s_typeInfo);

namespace {
RaceSystemFuel* g_fuelRace = nullptr;
} // namespace

RaceSystemFuel::RaceSystemFuel() { g_fuelRace = this; }

RaceSystemFuel::~RaceSystemFuel() {
  if (g_fuelRace == this) g_fuelRace = nullptr;
}

RaceSystemFuel* RaceSystemFuel::get() { return g_fuelRace; }

GameSubsystem* RaceSystemFuel::make(KtIAllocPool* heap) { return ktPoolNew<RaceSystemFuel>(heap); }

void RaceSystemFuel::enableKarts() {
  active = 1;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->getFuelModule().enabled = true;
    it.current->getFuelModule().reset();
  }
}

void RaceSystemFuel::pickUp(Kart* kart, float amount) {
  if (kart != nullptr) kart->getFuelModule().addFuel(amount);
}

void RaceSystemFuel::drop(Kart* kart) {
  if (kart != nullptr) kart->getFuelModule().dropFuel();
}
