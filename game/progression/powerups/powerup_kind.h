// The nineteen power-up kinds, their names (the keys of game values and screen effects) and the
// pairing of the four base kinds with their triples.
#pragma once

#include <cstdint>

enum PowerupKind : int32_t {
  kRicochetProjectile = 0,
  kHomingProjectile = 1,
  kEnergyProjectile = 2,
  kSafetyCar = 3,
  kBubbleTrap = 4,
  kOverdrive = 5,
  kWetWeather = 6,
  kTripleRicochetProjectile = 7,
  kTripleHomingProjectile = 8,
  kTripleOverdrive = 9,
  kTripleBubbleTrap = 10,
  kBalloon = 11,
  kBounce = 12,
  kTailwind = 13,
  kStatic = 14,
  kTeleport = 15,
  kRainCloud = 16,
  kBottleRocket = 17,
  kRepair = 18,
  kPowerupNone = 19,
};

namespace PowerupKinds {
constexpr int32_t kCount = 19;
// The kind's name, null above 18 (and below 0).
const char* getName(int32_t kind);
// 0->7, 1->8, 4->10, 5->9; any other kind unchanged.
int32_t toTriple(int32_t kind);
// 7->0, 8->1, 9->5, 10->4; any other kind unchanged.
int32_t toSingle(int32_t kind);
inline bool isTriple(int32_t kind) { return kind >= kTripleRicochetProjectile && kind <= kTripleBubbleTrap; }
// The kind of a name (exact case), kPowerupNone when none.
int32_t fromName(const char* name);
} // namespace PowerupKinds
