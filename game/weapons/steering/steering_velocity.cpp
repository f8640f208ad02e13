// The steering velocity law and its tuning handles.
#include "weapons/steering/steering_velocity.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

#include <cmath>

namespace {
// Turns position and velocity errors into a new velocity, with limits read from game values.
// SteeringLawValues::load() must find the handles first; its getters then re-read the values and
// their results are meant as the last arguments of SteeringVelocity::solve(), which keeps no state
// of its own.
constexpr float kTinyChange = 1.4210855e-14f;  // 2^-46

float readEntry(const GameValueEntry* entry) { return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f; }
} // namespace

void SteeringVelocity::solve(const KtVector4& position, const KtVector4& velocity, const KtVector4& targetPoint,
                             const KtVector4& targetVelocity, float timeToAct, float maximum, float minimum, float blend,
                             KtVector4& out) {
  // Needs a non-zero time, which SteeringLawValues::timeToAct() guarantees. Example on x: 10 away
  // in 0.5 s, velocity 4 against a target's 6, gives 10 * 2 + 2 = 22.
  const float inverseTime = 1.0f / timeToAct;
  float x = (targetPoint.x - position.x) * inverseTime + (targetVelocity.x - velocity.x);
  float y = (targetPoint.y - position.y) * inverseTime + (targetVelocity.y - velocity.y);
  float z = (targetPoint.z - position.z) * inverseTime + (targetVelocity.z - velocity.z);
  const float squared = x * x + y * y + z * z;
  if (squared < kTinyChange) {
    x = y = z = 0.0f;  // no change to speak of: the limits leave it alone
  } else {
    float s = 1.0f;
    if (squared > maximum * maximum) s = maximum / std::sqrt(squared);
    // Tests the uncut length, so this factor replaces the one for the maximum instead of
    // multiplying it.
    if (squared < minimum * minimum) s = minimum / std::sqrt(squared);  // the minimum wins
    x *= s, y *= s, z *= s;
  }
  const float keep = 1.0f - blend;
  // With the 22 cut to 11, blend 0.5 and old velocity 4 give 7.5.
  out = KtVector4{blend * x + keep * velocity.x, blend * y + keep * velocity.y, blend * z + keep * velocity.z, 0.0f};
}

void SteeringLawValues::load(GameValueCollection& instance, const char* what) {
  static const char* const kFields[4] = {"timetoact", "smoothingblend", "limitmin", "limitmax"};
  // The order of kFields fixes the indexes the getters below use.
  for (int i = 0; i < 4; ++i) entries[i] = instance.getField(kFields[i]);
  // Written as a negation so that NaN is reported too.
  if (!(readEntry(entries[0]) > 0.0f))
    KtLog::warning("GAME", "Steering %s: timetoact %g is not positive; one frame is used\n", what,
                   static_cast<double>(readEntry(entries[0])));
}

void SteeringLawValues::clear() {
  for (const GameValueEntry*& entry : entries) entry = nullptr;
}

float SteeringLawValues::timeToAct() const {
  const float t = readEntry(entries[0]);
  return t > 0.0f ? t : kMinimumTimeToAct;
}
float SteeringLawValues::blend() const { return readEntry(entries[1]); }
float SteeringLawValues::limitMin() const { return readEntry(entries[2]); }
float SteeringLawValues::limitMax() const { return readEntry(entries[3]); }
