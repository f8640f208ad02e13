// What the race systems' stand-ins do to the karts: fuel tanks and slipstreams.
#include "framework/game_stand_in_systems.h"

#include "kart/kart.h"
#include "kart/kart_system.h"

#include <cmath>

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

void RaceSystemSlipstream::setInSlipstream(Kart* kart, bool on) {
  if (kart != nullptr && (kart->slipstreaming != 0) != on) kart->setSlipstreaming(on);
}

namespace {
// The draught behind a kart: up to 12 m behind it, within 1.5 m of its line, both at 10 m/s or more.
bool inDraughtOf(const Kart& kart, const Kart& leader) {
  constexpr float kLength = 12.0f, kHalfWidth = 1.5f, kMinSpeed = 10.0f;
  const KtMatrix4 a = kart.physics.getTransform(), b = leader.physics.getTransform();
  const KtVector4 va = kart.physics.getLinearVelocity(), vb = leader.physics.getLinearVelocity();
  if (va.x * va.x + va.z * va.z < kMinSpeed * kMinSpeed || vb.x * vb.x + vb.z * vb.z < kMinSpeed * kMinSpeed) return false;
  const float dx = a.col[3].x - b.col[3].x, dz = a.col[3].z - b.col[3].z;
  const float behind = -(dx * b.col[2].x + dz * b.col[2].z), side = dx * b.col[0].x + dz * b.col[0].z;
  return behind > 0.0f && behind <= kLength && std::fabs(side) <= kHalfWidth;
}
} // namespace

void RaceSystemSlipstream::updateKarts() {
  if (active == 0) return;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    bool on = false;
    for (KartIterator other = KartIterator::first(); other.current != nullptr && !on; other.next())
      on = other.current != it.current && inDraughtOf(*it.current, *other.current);
    setInSlipstream(it.current, on);
  }
}
