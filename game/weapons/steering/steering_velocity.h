// The velocity law every guided projectile's steering ends in: pull towards a point in a given
// time while matching a velocity, hold the change between two lengths, blend with the old one.
#pragma once

#include "base/math/kt_vector4.h"

struct GameValueEntry;
class GameValueCollection;

class SteeringVelocity {
public:
  // out = blend * v + (1 - blend) * velocity with v = (targetPoint - position) / timeToAct +
  // (targetVelocity - velocity): a change of squared length below 2^-46 stays zero, else it is
  // cut to maximum and raised to minimum (minimum wins). Directions out: w = 0.
  static void solve(const KtVector4& position, const KtVector4& velocity, const KtVector4& targetPoint,
                    const KtVector4& targetVelocity, float timeToAct, float maximum, float minimum, float blend,
                    KtVector4& out);
};

// The four tuning handles of one law ("timetoact", "smoothingblend", "limitmin", "limitmax"),
// sampled at every use so overrides apply without reloading.
struct SteeringLawValues {
  // The smallest time a law acts in: one frame.
  static constexpr float kMinimumTimeToAct = 1.0f / 60.0f;

  // The handles of the instance; a non-positive "timetoact" is logged once here, named by what.
  void load(GameValueCollection& instance, const char* what);
  void clear();
  // A non-positive or missing time would make the pull infinite: one frame instead.
  float timeToAct() const;
  float blend() const;
  float limitMin() const;
  float limitMax() const;

  const GameValueEntry* entries[4] = {};
};
