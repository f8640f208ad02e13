// The remote kinematic object's smoothing: history, summary, prediction and blend.
#include "network/net_kinematic_smoothing.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "world/camera/kt_camera_component.h"

#include <cmath>
#include <cstdio>

namespace {
const char* const kPrefixes[kNetSmoothKindCount] = {"network.smoothing.kart",        "network.smoothing.tyre",
                                                    "network.smoothing.oil_splat",   "network.smoothing.safety_car",
                                                    "network.smoothing.trophy",      "network.smoothing.balloon"};

void readValue(const char* prefix, const char* name, float& value) {
  char key[512];
  std::snprintf(key, sizeof(key), "%s%s", prefix, name);
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  if (entry != nullptr && entry->value != nullptr) value = GameValueFloat::readNumber(entry->value);
}

KtVector4 mix(const KtVector4& a, const KtVector4& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 0.0f}; }
bool finite(const KtVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

KtErrorCode NetKinematicSmoothing::initialise() {
  Settings s;
  readValue("network.smoothing", ".max_prediction_time", s.maxPredictionTime);
  const char* prefix = kPrefixes[m_kind < kNetSmoothKindCount ? m_kind : kNetSmoothOilSplat];
  readValue(prefix, ".max_recorded_state", s.maxRecordedState);
  readValue(prefix, ".position_interpolation_factor", s.positionFactor);
  readValue(prefix, ".max_blend_dist", s.maxBlendDistance);
  m_settings = s;
  reset();
  return 0;
}

KtErrorCode NetKinematicSmoothing::addState(const NetKinematicState& state) {
  const KtQuaternion& q = state.orientation;
  KT_FAIL_IF(!std::isfinite(state.time) || !finite(state.position) || !finite(state.velocity) || !std::isfinite(q.x + q.y + q.z + q.w), KtErr::kInvalid,
             "NetKinematicSmoothing: a non-finite state is refused");
  // stable insertion: a late state lands in time order, after those of its time
  uint32_t at = m_count;
  while (at > 0 && NetKinematicState::before(state, m_states[at - 1])) {
    m_states[at] = m_states[at - 1];
    --at;
  }
  m_states[at] = state;
  ++m_count;
  // keep at least two; drop the oldest past the count or the time span
  while (m_count >= 3 && (m_count > kMaxStates || m_states[m_count - 1].time - m_states[0].time > m_settings.maxRecordedState)) {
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
    if (i > 0 && std::fabs(dt) > 0.0001f) {
      velocities = mix(velocities, mix(s.position, previous->position, -1.0f), 1.0f / dt);
      ++velocityCount;
      previous = &s;
    }
  }
  const float n = static_cast<float>(m_count);
  m_meanPosition = {positions.x / n, positions.y / n, positions.z / n, 0.0f};
  m_meanTime = times / n;
  if (velocityCount > 0) m_meanVelocity = mix(KtVector4(), velocities, 1.0f / static_cast<float>(velocityCount));
}

void NetKinematicSmoothing::update(const KtVector4& current, float dt, float now) {
  const float age = std::fmin(now - m_meanTime, m_settings.maxPredictionTime);
  const NetKinematicState* newest = m_count > 0 ? &m_states[m_count - 1] : nullptr;
  const KtVector4 v = newest != nullptr && !newest->flag ? newest->velocity : KtVector4();
  m_predicted = mix(m_meanPosition, v, age);
  const KtVector4 error = mix(m_predicted, current, -1.0f);
  const float distSq = error.x * error.x + error.y * error.y + error.z * error.z;
  float pf = m_settings.positionFactor * dt;
  if (distSq > m_settings.maxBlendDistance * m_settings.maxBlendDistance || distSq <= 0.01f) pf = 1.0f;  // jump, or settle
  pf = std::fmin(std::fmax(pf, 0.0f), 1.0f);
  m_share = pf;
  m_output = mix({current.x, current.y, current.z, 0.0f}, error, pf);
}

void NetKinematicSmoothing::updateTransform(const KtMatrix4& current, float dt, float now) {
  update(current.col[3], dt, now);
  const KtQuaternion from = KtCameraMath::quaternionOf(current);
  if (m_count == 0) {
    m_outputOrientation = from;
    return;
  }
  KtQuaternion to = m_states[m_count - 1].orientation;
  const float n = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z + to.w * to.w);
  if (!(n > 1e-3f) || !std::isfinite(n)) {  // a state without a rotation keeps the current one
    m_outputOrientation = from;
    return;
  }
  to = {to.x / n, to.y / n, to.z / n, to.w / n};
  KtQuaternion::slerp(m_outputOrientation, m_share, from, to);
}

int NetKinematicSmoothing::getTransform(KtMatrix4& out) const {
  if (m_count == 0) return 0;
  out = KtCameraMath::matrixOf(m_outputOrientation, KtVector4{m_output.x, m_output.y, m_output.z, 1.0f});
  return 1;
}

int NetKinematicSmoothing::getPosition(KtVector4& out) const {
  if (m_count == 0) return 0;
  out = {m_output.x, m_output.y, m_output.z, 1.0f};
  return 1;
}
