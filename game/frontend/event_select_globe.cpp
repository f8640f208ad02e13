// The globe's drag, spin and turn arithmetic.
#include "frontend/event_select_globe.h"

#include <algorithm>
#include <cmath>

namespace {
// The limit must not be negative, since std::clamp needs its lower bound no higher than its upper
// one.
float limited(float value, float limit) { return std::clamp(value, -limit, limit); }

// The peak time m of a turn over k with overshoot y; T when the curve has no usable peak.
float peakTime(float duration, float k, float y) {
  // For positive k, m is solved so that the parabola in eased is back on the target exactly at
  // duration. With k = 3 and y = 1, v is 4 and m is 2/3 of the duration; at the end s is 0.5, so v
  // * s * s is 1 and cancels y.
  const float v = y + k;
  float m = 0.0f;
  if (k > 0.0f) {
    m = duration / k * (v - std::sqrt(std::max(0.0f, y * v)));
  } else {
    // an overshoot larger than the angle left would take the root of a negative number
    const float denominator = 2.0f * y + k;
    m = denominator != 0.0f ? duration / denominator * (v + std::sqrt(std::max(0.0f, -(y * v)))) : duration;
  }
  return std::isfinite(m) && m > 0.0f ? m : duration;
}

// One angle along its turn: starts at target - k, peaks past the target by y at m, ends there.
float eased(float target, float k, float y, float duration, float t) {
  // A zero angle has nothing to ease, and returning here keeps an absolute overshoot from moving
  // an angle that is already in place.
  if (k == 0.0f) return target;
  const float v = y + k;
  const float m = peakTime(duration, k, y);
  const float s = (t - m) / m;
  return k > 0.0f ? target + y - v * s * s : target - y - v * s * s;
}
} // namespace

// Brings an angle into 0 up to, but not including, a full turn. The last test is needed because
// adding kTwoPi to a tiny negative remainder can round to kTwoPi itself.
float EventSelectGlobe::wrapAzimuth(float azimuth) {
  if (!std::isfinite(azimuth)) return 0.0f;
  float wrapped = std::fmod(azimuth, kTwoPi);
  if (wrapped < 0.0f) wrapped += kTwoPi;
  return wrapped >= kTwoPi ? 0.0f : wrapped;
}

// Gives a point on the +z axis azimuth 0 and inclination 0, and one at the top (+y) inclination
// -kPi / 2. If the offset cancels the base, the base alone gives the direction. The clamp keeps
// rounding from pushing acos out of its domain. The azimuth is not wrapped here.
void EventSelectGlobe::anglesOf(const KtVector4& base, const KtVector4& offset, float& azimuth, float& inclination) {
  KtVector4 p{base.x + offset.x, base.y + offset.y, base.z + offset.z, 0.0f};
  float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  if (!(length > 0.0f)) p = base, length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  azimuth = -std::atan2(p.x, p.z);
  inclination = length > 0.0f ? std::acos(std::clamp(p.y / length, -1.0f, 1.0f)) - kPi / 2.0f : 0.0f;
}

// The share of an outward drag that still gets through past the limit: about 0.63 for a constant
// of 1 and 0.39 for 4, so a stiffer spring yields less. A constant of zero or below turns
// softening off.
float EventSelectGlobe::dragSoftening(float springConstant) {
  return springConstant > 0.0f ? 1.0f - std::exp(-1.0f / std::sqrt(springConstant)) : 1.0f;
}

// dx and dy are distances along the surface, so dividing by the radius gives radians. Azimuth
// wraps freely, while inclination stops at absMaxIncline and the vertical spin is replaced by one
// pointing back inwards.
void EventSelectGlobe::rotate(float dx, float dy, float radius, const GlobeTuning& tuning) {
  if (!(radius > 0.0f)) return;
  if (dx != 0.0f) azimuth = wrapAzimuth(azimuth + dx / radius);
  if (dy == 0.0f) return;
  inclination += dy / radius;
  if (inclination > tuning.absMaxIncline) inclination = tuning.absMaxIncline, spinY = -tuning.clampSpeed;
  if (inclination < -tuning.absMaxIncline) inclination = -tuning.absMaxIncline, spinY = tuning.clampSpeed;
}

void EventSelectGlobe::drag(float dx, float dy, float radius, const GlobeTuning& tuning) {
  if (!(radius > 0.0f)) return;
  // The unsoftened deltas are stored because release turns the last ones into spin.
  dragDeltaX = dx, dragDeltaY = dy;
  const float limit = tuning.maxIncline;
  const float step = dy / radius;
  const float to = inclination + step;
  float moved = step;
  // only the part of an outward step that lies past the limit is softened
  if (step > 0.0f && to > limit) {
    // With a limit of 1, an inclination of 0.9 and a step of 0.3, inside is 0.1 and the other 0.2
    // is softened; a constant of 1 makes the move about 0.23. Once past the limit, inside is 0 and
    // the whole outward step is softened.
    const float inside = std::clamp(limit - inclination, 0.0f, step);
    moved = inside + (step - inside) * dragSoftening(tuning.springConstant);
  } else if (step < 0.0f && to < -limit) {
    const float inside = std::clamp(-limit - inclination, step, 0.0f);
    moved = inside + (step - inside) * dragSoftening(tuning.springConstant);
  }
  rotate(dx, moved * radius, radius, tuning);
}

// Overwrites both spins, including any that rotate set at the hard stop during the drag. A slow
// release beyond maxIncline still gets a vertical spin towards the limit, because updateSpin
// returns early when both spins are 0 and would leave the globe tilted.
void EventSelectGlobe::release(const GlobeTuning& tuning) {
  spinX = std::fabs(dragDeltaX) > tuning.thresholdSpeed ? dragDeltaX : 0.0f;
  if (std::fabs(dragDeltaY) > tuning.thresholdSpeed) spinY = dragDeltaY;
  else if (std::fabs(inclination) > tuning.maxIncline) spinY = -(inclination * std::sqrt(std::max(0.0f, tuning.springConstant)));
  else spinY = 0.0f;
}

void EventSelectGlobe::updateSpin(float dt, float radius, const GlobeTuning& tuning) {
  if (spinX == 0.0f && spinY == 0.0f) return;
  spinX -= tuning.friction * spinX * dt;
  const float limit = tuning.maxIncline;
  if (std::fabs(inclination) > limit) {
    // the spring acts once a frame, whatever its length
    spinY -= radius * inclination * std::sqrt(std::max(0.0f, tuning.springConstant));
    // Caps only the speed of the way back; an outward spin is left for the spring to turn round.
    if (inclination > limit && spinY < -tuning.clampSpeed) spinY = -tuning.clampSpeed;
    if (inclination < -limit && spinY > tuning.clampSpeed) spinY = tuning.clampSpeed;
  } else {
    spinY -= tuning.friction * spinY * dt;
  }
  rotate(spinX * dt, spinY * dt, radius, tuning);
  if (std::fabs(spinX) < tuning.thresholdSpeed) spinX = 0.0f;
  // A slow vertical spin is cleared only within the limit. Beyond it the spin passes through zero
  // as it reverses, and stopping there would strand the globe outside.
  if (std::fabs(spinY) < tuning.thresholdSpeed && std::fabs(inclination) <= limit) spinY = 0.0f;
}

void EventSelectGlobe::setUpTurnInPlace(const GlobeTurn& turn, const GlobeTuning& tuning) {
  targetInclination = inclination;
  turnRemainingInclination = 0.0f;
  float target = azimuth;
  if (turn.addAzimuthAdjustment == 1) target += tuning.azimuthAdjustment;
  else if (turn.subtractAzimuthAdjustment == 1) target -= tuning.azimuthAdjustment;
  targetAzimuth = wrapAzimuth(target);
  const float spins = kTwoPi * static_cast<float>(turn.spins);
  // The remainder is signed and may span several turns. From azimuth 1 with 0.5 added and two
  // spins it is 0.5 + 2 * kTwoPi, about 13.07.
  turnRemaining = turn.backwards == 1 ? (targetAzimuth - azimuth) - spins : (targetAzimuth - azimuth) + spins;
}

void EventSelectGlobe::setUpTurnTo(float eventAzimuth, float eventInclination, const GlobeTurn& turn,
                                   const GlobeTuning& tuning) {
  // Negated because writeMatrix brings a point to the front by tilting against its own
  // inclination. The limit applies after the adjustment, so the target never lies in the spring's
  // zone.
  targetInclination = -limited(eventInclination + tuning.inclinationAdjustment, tuning.maxIncline);
  turnRemainingInclination = targetInclination - inclination;
  float target = eventAzimuth;
  if (turn.addAzimuthAdjustment == 1) target += tuning.azimuthAdjustment;
  else if (turn.subtractAzimuthAdjustment == 1) target -= tuning.azimuthAdjustment;
  targetAzimuth = wrapAzimuth(target);
  const float d = targetAzimuth - azimuth;
  if (turn.shortest == 1) {
    // Goes the other way round when the direct way is over half a turn: d = 5 becomes about -1.28,
    // and d = -5 about 1.28.
    turnRemaining = std::fabs(d) <= kPi ? d : d >= 0.0f ? -(kTwoPi - d) : kTwoPi - std::fabs(d);
  } else if (turn.backwards == 1) {
    const int32_t n = targetAzimuth < azimuth || turn.noExtraTurn == 1 ? turn.spins : turn.spins + 1;
    turnRemaining = d - kTwoPi * static_cast<float>(n);
  } else {
    // A target behind the current azimuth needs one more turn to be reached going forwards: from 2
    // to 1 with no spins, d is -1 and the remainder about 5.28.
    const int32_t n = targetAzimuth < azimuth ? turn.spins + 1 : turn.spins;
    turnRemaining = d + kTwoPi * static_cast<float>(n);
  }
}

// Uses the same inclination as setUpTurnTo but applies it at once, leaving the spins and any
// prepared turn untouched.
void EventSelectGlobe::placeFacing(float eventInclination, const GlobeTuning& tuning) {
  azimuth = 0.0f;
  inclination = -limited(eventInclination + tuning.inclinationAdjustment, tuning.maxIncline);
}

// Needs one of the setUpTurn methods first. Each call works from t and the stored turn, not from
// the previous frame's angles.
void EventSelectGlobe::animate(float duration, float t, float overshoot, bool proportional) {
  // Lands exactly on the targets, and also keeps a duration of 0 away from the division by the
  // peak time in eased.
  if (t >= duration) {
    azimuth = targetAzimuth, inclination = targetInclination;
    return;
  }
  const float k = turnRemaining;
  const float y = proportional ? std::fabs(k * overshoot) : overshoot;
  azimuth = wrapAzimuth(eased(targetAzimuth, k, y, duration, t));
  const float ki = turnRemainingInclination;
  // A fixed overshoot larger than the tilt itself is dropped, so a small tilt does not swing far
  // past its target. A proportional one scales with the angle: 0.1 of a tilt of 2 is 0.2.
  const float yi = proportional ? std::fabs(ki * overshoot) : std::fabs(ki) >= overshoot ? overshoot : 0.0f;
  if (ki != 0.0f) inclination = eased(targetInclination, ki, yi, duration, t);
}

// The time at which the azimuth peaks, ignoring inclination. Pass the same duration, overshoot and
// mode as to animate, or the time will not match the motion shown.
float EventSelectGlobe::approach(float duration, float overshoot, bool proportional) const {
  const float k = turnRemaining;
  if (k == 0.0f) return 0.0f;
  const float y = proportional ? std::fabs(k * overshoot) : overshoot;
  return peakTime(duration, k, y);
}

void EventSelectGlobe::writeMatrix(KtMatrix4& out) const {
  // Ry(azimuth) then Rx(inclination): dragging right turns the front face right, down tips it down
  const float sa = std::sin(azimuth), ca = std::cos(azimuth);
  const float si = std::sin(inclination), ci = std::cos(inclination);
  out = KtMatrix4();
  // Each column is where one axis ends up. The y axis has no x part, so the globe's pole tips
  // towards or away from the front but never sideways; with both angles 0 the matrix is the
  // identity.
  out.col[0] = {ca, si * sa, -ci * sa, 0.0f};
  out.col[1] = {0.0f, ci, si, 0.0f};
  out.col[2] = {sa, -si * ca, ci * ca, 0.0f};
  out.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
}
