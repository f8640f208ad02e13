// What the fuel race system's stand-in does to the karts: their tanks.
#include "framework/game_stand_in_systems.h"

#include "kart/kart.h"
#include "kart/kart_system.h"

void RaceSystemFuel::enableKarts() {
  active = 1;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->fuelModule.enabled = true;
    it.current->fuelModule.reset();
  }
}

void RaceSystemFuel::pickUp(Kart* kart, float amount) {
  if (kart != nullptr) kart->fuelModule.addFuel(amount);
}

void RaceSystemFuel::drop(Kart* kart) {
  if (kart != nullptr) kart->fuelModule.dropFuel();
}
