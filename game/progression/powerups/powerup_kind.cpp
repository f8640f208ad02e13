// The kinds' names and the base/triple pairs.
#include "progression/powerups/powerup_kind.h"

#include <cstring>

namespace {
// Translates kinds to names and back through one table, and base kinds to their triples through
// two switches that mirror each other. The table is indexed by the kind's number, so its order
// must follow the enum.
const char* const kNames[PowerupKinds::kCount] = {
    "RicochetProjectile", "HomingProjectile", "EnergyProjectile", "SafetyCar", "BubbleTrap", "Overdrive", "WetWeather",
    "TripleRicochetProjectile", "TripleHomingProjectile", "TripleOverdrive", "TripleBubbleTrap", "Balloon", "Bounce",
    "Tailwind", "Static", "Teleport", "RainCloud", "BottleRocket", "Repair"};
} // namespace

// kPowerupNone is 19 and so has no name: the result is null, which callers must expect.
const char* PowerupKinds::getName(int32_t kind) { return kind >= 0 && kind < kCount ? kNames[kind] : nullptr; }

// Spelled out because the distance varies: 4 goes to 10 but 5 goes to 9, so no fixed offset would
// do.
int32_t PowerupKinds::toTriple(int32_t kind) {
  switch (kind) {
  case kRicochetProjectile: return kTripleRicochetProjectile;
  case kHomingProjectile: return kTripleHomingProjectile;
  case kBubbleTrap: return kTripleBubbleTrap;
  case kOverdrive: return kTripleOverdrive;
  default: return kind;
  }
}

int32_t PowerupKinds::toSingle(int32_t kind) {
  switch (kind) {
  case kTripleRicochetProjectile: return kRicochetProjectile;
  case kTripleHomingProjectile: return kHomingProjectile;
  case kTripleBubbleTrap: return kBubbleTrap;
  case kTripleOverdrive: return kOverdrive;
  default: return kind;
  }
}

// A null name skips the loop and gives kPowerupNone, the same as an unknown one.
int32_t PowerupKinds::fromName(const char* name) {
  for (int32_t kind = 0; name != nullptr && kind < kCount; ++kind)
    if (std::strcmp(kNames[kind], name) == 0) return kind;
  return kPowerupNone;
}
