// The remote kinematic object's smoothing: history, summary, prediction and blend.
#include "network/net_kinematic_smoothing.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>
#include <cstdio>

namespace {
// Keeps a short, time-ordered history of received states, reduces it to a mean position, time and
// velocity, and blends the object toward the place predicted from them. addState refreshes the
// summary, an update then predicts and blends, and the getters hand out the last result.
// initialise loads the settings for the object's kind and clears the history, so it comes first.
// The prefixes are indexed by kind and must keep the order of its enumeration.
const char* const kPrefixes[kNetSmoothKindCount] = {"network.smoothing.kart",        "network.smoothing.tyre",
                                                    "network.smoothing.oil_splat",   "network.smoothing.safety_car",
                                                    "network.smoothing.trophy",      "network.smoothing.balloon"};

// A key that is not in the database leaves value alone, so the defaults of Settings stand.
void readValue(const char* prefix, const char* name, float& value) {
  char key[512];
  std::snprintf(key, sizeof(key), "%s%s", prefix, name);
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  if (entry != nullptr && entry->value != nullptr) value = GameValueFloat::readNumber(entry->value);
}

// Adds b scaled by s to a; it does not interpolate between them. With s = -1 it is the difference
// a - b, and w is always 0.
KtVector4 mix(const KtVector4& a, const KtVector4& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 0.0f}; }
bool finite(const KtVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

KtErrorCode NetKinematicSmoothing::initialise() {
  Settings s;
  readValue("network.smoothing", ".max_prediction_time", s.maxPredictionTime);
  // A kind outside the table reads the oil splat's settings.
  const char* prefix = kPrefixes[m_kind < kNetSmoothKindCount ? m_kind : kNetSmoothOilSplat];
  readValue(prefix, ".max_recorded_state", s.maxRecordedState);
  readValue(prefix, ".position_interpolation_factor", s.positionFactor);
  readValue(prefix, ".orientation_interpolation_factor", s.orientationFactor);
  readValue(prefix, ".max_blend_dist", s.maxBlendDistance);
  m_settings = s;
  reset();
  return 0;
}

KtErrorCode NetKinematicSmoothing::addState(const NetKinematicState& state) {
  const KtQuaternion& q = state.orientation;
  // One test of the sum covers all four components, as a NaN or an infinity in any of them leaves
  // the sum non-finite.
  KT_FAIL_IF(!std::isfinite(state.time) || !finite(state.position) || !finite(state.velocity) || !std::isfinite(q.x + q.y + q.z + q.w), KtErr::kInvalid,
             "NetKinematicSmoothing: a non-finite state is refused");
  // stable insertion: a late state lands in time order, after those of its time
  uint32_t at = m_count;
  // With the history full, the new state makes it kMaxStates + 1 long until the trimming below, so
  // m_states needs room for that one more.
  while (at > 0 && NetKinematicState::before(state, m_states[at - 1])) {
    m_states[at] = m_states[at - 1];
    --at;
  }
  m_states[at] = state;
  ++m_count;
  // keep at least two; drop the oldest past the count or the time span
  while (m_count >= 3 && (m_count > kMaxStates || m_states[m_count - 1].time - m_states[0].time > m_settings.maxRecordedState)) {
    // With a span of 1.0 and times 0, 0.4 and 1.2, the state at 0 goes and the other two stay.
    for (uint32_t i = 1; i < m_count; ++i) m_states[i - 1] = m_states[i];
    --m_count;
  }
  summarise();
  return 0;
}

void NetKinematicSmoothing::summarise() {
  m_meanPosition = m_meanVelocity = KtVector4();
  m_meanTime = 0.0f;
  if (m_count == 0) return;
  const NetKinematicState& newest = m_states[m_count - 1];
  // The mean velocity stays zero here, so the older states do not drag the object away from where
  // it snapped to.
  if (newest.flag) {  // a snap starts the motion afresh
    m_meanPosition = {newest.position.x, newest.position.y, newest.position.z, 0.0f};
    m_meanTime = newest.time;
    return;
  }
  KtVector4 positions, velocities;
  float times = 0.0f;
  uint32_t velocityCount = 0;
  const NetKinematicState* previous = &m_states[0];
  for (uint32_t i = 0; i < m_count; ++i) {
    const NetKinematicState& s = m_states[i];
    positions = mix(positions, s.position, 1.0f);
    times += s.time;
    const float dt = s.time - previous->time;
    // States almost equal in time give no usable velocity. previous stays put for them, so the
    // next state is measured from the last one that counted: x = 0, 0, 2 at times 0, 0, 0.1 gives
    // the single velocity 20.
    if (i > 0 && std::fabs(dt) > 0.0001f) {
      velocities = mix(velocities, mix(s.position, previous->position, -1.0f), 1.0f / dt);
      ++velocityCount;
      previous = &s;
    }
  }
  const float n = static_cast<float>(m_count);
  m_meanPosition = {positions.x / n, positions.y / n, positions.z / n, 0.0f};
  // Under steady motion the mean position belongs to the mean time: x = 0, 1, 2 at times 0, 1, 2
  // gives 1 at time 1 with velocity 1, and so 3 at time 3 if the prediction limit allows an age of
  // 2.
  m_meanTime = times / n;
  if (velocityCount > 0) m_meanVelocity = mix(KtVector4(), velocities, 1.0f / static_cast<float>(velocityCount));
}

void NetKinematicSmoothing::predict(const KtVector4& current, float angleError, float dt, float now, float& pf, float& rf) {
  // Capped so that an object whose states stop arriving does not run on forever. A now before the
  // mean time gives a negative age and steps back along the velocity.
  const float age = std::fmin(now - m_meanTime, m_settings.maxPredictionTime);
  const NetKinematicState* newest = m_count > 0 ? &m_states[m_count - 1] : nullptr;
  KtVector4 v;
  if (m_useMeanVelocity != 0) v = m_meanVelocity;
  else if (newest != nullptr && !newest->flag) v = newest->velocity;
  m_predicted = mix(m_meanPosition, v, age);
  const KtVector4 error = mix(m_predicted, current, -1.0f);
  const float distSq = error.x * error.x + error.y * error.y + error.z * error.z;
  pf = m_settings.positionFactor * dt;
  rf = m_settings.orientationFactor * dt;
  const float maxBlend = m_settings.maxBlendDistance;
  // Too far off to blend, the object goes straight to the prediction. Distances are compared
  // squared, which saves the root.
  const bool jump = distSq > maxBlend * maxBlend;
  // Close enough in both place and angle, the rest is closed in one step; a partial blend would
  // only keep approaching the target.
  const bool settle = distSq <= kSettleDistanceSq && angleError <= kSettleAngle;
  if (jump || settle) {
    pf = rf = 1.0f;
  } else {
    // A long frame must not overshoot: a factor of 10 with dt 0.2 gives 2 and is limited to 1.
    pf = std::fmin(std::fmax(pf, 0.0f), 1.0f);
    rf = std::fmin(std::fmax(rf, 0.0f), 1.0f);
  }
  m_output = mix({current.x, current.y, current.z, 0.0f}, error, pf);
}

// Position only: the angle error of 0 leaves settling to the distance alone, and the output
// orientation is not touched.
void NetKinematicSmoothing::update(const KtVector4& current, float dt, float now) {
  float pf = 0.0f, rf = 0.0f;
  predict(current, 0.0f, dt, now, pf, rf);
}

// Returns the largest angle, in radians, between matching axes of the two rotations. A quarter
// turn about z leaves z at 0 and moves x and y by pi/2, so the result is pi/2.
float NetKinematicSmoothing::axisAngleError(const KtQuaternion& a, const KtQuaternion& b) {
  const KtMatrix4 ma = KtCameraMath::matrixOf(a, KtVector4{});
  const KtMatrix4 mb = KtCameraMath::matrixOf(b, KtVector4{});
  float largest = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const KtVector4& u = ma.col[axis];
    const KtVector4& w = mb.col[axis];
    // rounding may carry the dot product of unit axes past 1
    const float d = std::fmin(std::fmax(u.x * w.x + u.y * w.y + u.z * w.z, -1.0f), 1.0f);
    largest = std::fmax(largest, std::acos(d));
  }
  return largest;
}

void NetKinematicSmoothing::updateTransform(const KtMatrix4& current, float dt, float now) {
  const KtQuaternion from = KtCameraMath::quaternionOf(current);
  KtQuaternion to = from;
  if (m_count > 0) {
    const KtQuaternion& q = m_states[m_count - 1].orientation;
    // addState checks only that the components are finite, so the quaternion is brought to unit
    // length before it is used.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // a state without a rotation keeps the current one
    if (n > 1e-3f && std::isfinite(n)) to = {q.x / n, q.y / n, q.z / n, q.w / n};
  }
  float pf = 0.0f, rf = 0.0f;
  // Must run before the slerp, which needs the rf it works out.
  predict(current.col[3], axisAngleError(from, to), dt, now, pf, rf);
  KtQuaternion::slerp(m_outputOrientation, rf, from, to);
}

// The states' times have to be on the race clock as well, because the prediction subtracts them
// from this time.
void NetKinematicSmoothing::update(const KtMatrix4& current, float dt) { updateTransform(current, dt, GameClock::getRaceTime()); }

int NetKinematicSmoothing::getTransform(KtMatrix4& out) const {
  // Without a state there is nothing to show: out stays as it was and the caller gets 0.
  if (m_count == 0) return 0;
  out = KtCameraMath::matrixOf(m_outputOrientation, KtVector4{m_output.x, m_output.y, m_output.z, 1.0f});
  return 1;
}

int NetKinematicSmoothing::getPosition(KtVector4& out) const {
  if (m_count == 0) return 0;
  // m_output carries w = 0 from mix, so the 1 of a point is set here.
  out = {m_output.x, m_output.y, m_output.z, 1.0f};
  return 1;
}
