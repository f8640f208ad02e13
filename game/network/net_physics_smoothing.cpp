// Physics smoothing of remote objects: the history of received states, its summary per reset
// count, the predicted target and the velocity (or snap) correction toward it.
#include "network/net_physics_smoothing.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "world/camera/kt_camera_component.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Turns received states into velocity corrections for a local body. addState keeps a time-ordered
// history, and summarise reduces it to one run per reset count: where and when it began, its
// latest velocity and orientation. Each frame update extrapolates the run matching the owner's
// reset count into a target, and correct works out velocities toward it or chooses a snap.
// getCorrection hands out the stored result, so it belongs after update. The settings sit in one
// block shared by the instances, filled by initialise, with built-in defaults until then.
constexpr float kMinTime = 0.0001f;
constexpr float kDegrees = 0.0174532924f;
// Indexed by Kind, so the order must follow that enum.
const char* const kPhysicsPrefixes[NetPhysicsSmoothing::kKinds] = {"network.smoothing.kart_physics", "network.smoothing.tyre_physics",
                                                             "network.smoothing.safety_car_physics", "network.smoothing.bottle",
                                                             "network.smoothing.cork"};
// Indexed by Setting, as is kDefaults below; the three must change together.
const char* const kSuffixes[NetPhysicsSmoothing::kSettings] = {
    ".max_recorded_state", ".maxVelImpulse", ".velocityTimeToActOver", ".angularVelocityTimeToActOver",
    ".maxPosDistanceTolerance", ".maxAngleTolerance", ".velocityTween", ".angularVelocityTween"};
// Already in final units: the angle is in radians here, while a loaded one is in degrees and goes
// through adjustedSetting.
constexpr float kDefaults[NetPhysicsSmoothing::kSettings] = {1.0f, 1000.0f, 0.2f, 0.2f, 100.0f, 1.5707964f, 0.8f, 0.8f};

// One block for every instance. The handles belong to the database they were looked up in: a
// block from another database reads the defaults until an initialise looks them up again.
struct Settings {
  uint32_t loadedFrom = 0;  // the database's serial: a new database may reuse a freed one's address
  const GameValueEntry* maxPrediction = nullptr;
  const GameValueEntry* values[NetPhysicsSmoothing::kKinds][NetPhysicsSmoothing::kSettings] = {};
};
Settings s_settings;

bool loaded() {
  const GameValueDatabase* database = GameValueDatabase::instance();
  return database != nullptr && s_settings.loadedFrom == database->getSerial();
}

// A name the database lacks leaves a null entry, passed on as a null value; kDefaults does not
// stand in for single missing values.
float readFloat(const GameValueEntry* entry) { return GameValueFloat::readNumber(entry != nullptr ? entry->value : nullptr); }

void loadSmoothingValues() {
  s_settings.maxPrediction = GameValueDatabase::findValue("network.smoothing.max_prediction_time");
  for (uint32_t k = 0; k < NetPhysicsSmoothing::kKinds; ++k)
    for (uint32_t s = 0; s < NetPhysicsSmoothing::kSettings; ++s) {
      char name[512];
      std::snprintf(name, sizeof(name), "%s%s", kPhysicsPrefixes[k], kSuffixes[s]);
      s_settings.values[k][s] = GameValueDatabase::findValue(name);
    }
  const GameValueDatabase* database = GameValueDatabase::instance();
  s_settings.loadedFrom = database != nullptr ? database->getSerial() : 0;  // last: a half-loaded block reads its defaults
}

// These helpers force w to 0, so a position's w never leaks into a velocity or a sum.
KtVector4 sub(const KtVector4& a, const KtVector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
KtVector4 scaled(const KtVector4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
KtVector4 plus(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
float dot3(const KtVector4& a, const KtVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KtVector4 cross3(const KtVector4& a, const KtVector4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// v turned by the unit quaternion q, without building its matrix: v + 2w(u x v) + 2u x (u x v).
KtVector4 rotatedBy(const KtQuaternion& q, const KtVector4& v) {
  const KtVector4 u{q.x, q.y, q.z, 0.0f};
  const KtVector4 uv = cross3(u, v);
  return plus(v, plus(scaled(uv, 2.0f * q.w), scaled(cross3(u, uv), 2.0f)));
}

} // namespace

// A kind out of range becomes kart physics, because m_kind later indexes the settings table
// unchecked.
NetPhysicsSmoothing::NetPhysicsSmoothing(Kind kind, bool deriveVelocity, KtIAllocPool* allocator)
    : m_history(allocator), m_kind(kind < kKinds ? kind : kKartPhysics), m_deriveVelocity(deriveVelocity ? 1 : 0) {
  // 33: an insertion before the trim never grows the list
  if (m_history.setCapacity(kMaxHistory + 1, KtPooledList<NetKinematicState>::kUnbounded) != 0)
    KtLog::warning("GAME", "NetPhysicsSmoothing: no room for its history; states are dropped\n");
  reset();
}

KtErrorCode NetPhysicsSmoothing::initialise() {
  // looked up again every time: the same handles from the same database, fresh ones from a new one
  if (GameValueDatabase::instance() != nullptr) loadSmoothingValues();
  reset();
  return 0;
}

void NetPhysicsSmoothing::reset() {
  m_history.clear();
  // kNoSlot equals kSlots, so a plain "< kSlots" test rejects it before any array is indexed.
  m_lastResetCount = m_newestSlot = kNoSlot;
  for (uint32_t s = 0; s < kSlots; ++s) {
    m_firstPosition[s] = m_latestVelocity[s] = KtVector4{};
    m_latestOrientation[s] = KtQuaternion{};
    m_firstTime[s] = 0.0f;
  }
  m_targetPosition = m_correctedLinear = m_correctedAngular = KtVector4{};
  m_targetOrientation = KtQuaternion{};
  m_hasTarget = 0;
  m_mode = kNoCorrection;
}

float NetPhysicsSmoothing::maxPredictionTime() { return loaded() ? readFloat(s_settings.maxPrediction) : 5.0f; }

namespace {
// Both times are divisors, so they are held at 0.0001 s or more; an angle of 90 degrees becomes
// about 1.571 radians.
float adjustedSetting(uint32_t s, float value) {
  if (s == NetPhysicsSmoothing::kVelocityTime || s == NetPhysicsSmoothing::kAngularVelocityTime) return std::fmax(value, kMinTime);
  return s == NetPhysicsSmoothing::kMaxAngle ? value * kDegrees : value;
}
} // namespace

float NetPhysicsSmoothing::setting(Setting s) const {
  if (!loaded()) return kDefaults[s];
  return adjustedSetting(s, readFloat(s_settings.values[m_kind][s]));
}

void NetPhysicsSmoothing::readSettings(float (&out)[kSettings]) const {
  if (!loaded()) {
    for (uint32_t s = 0; s < kSettings; ++s) out[s] = kDefaults[s];
    return;
  }
  for (uint32_t s = 0; s < kSettings; ++s) out[s] = adjustedSetting(s, readFloat(s_settings.values[m_kind][s]));
}

KtErrorCode NetPhysicsSmoothing::addState(const NetKinematicState& state) {
  // The reset count indexes the per-slot arrays in summarise without another check, so a larger
  // one must not enter the history.
  KT_FAIL_IF(state.resetCounter >= kSlots, KtErr::kInvalid, "NetPhysicsSmoothing: a state with reset count %u dropped",
             state.resetCounter);
  // stable: after every entry that does not come after it
  KtPooledList<NetKinematicState>::Node* at = m_history.first();
  while (at != nullptr && !NetKinematicState::before(state, at->element())) at = m_history.nextOf(at);
  KtErrorCode code = 0;
  if (at != nullptr) code = m_history.insert(at, state);
  else code = m_history.append(state);
  if (code != 0) (void)KT_FAIL(KtErr::kNoMemory, "NetPhysicsSmoothing: no room for a state at %.3f s; dropped", state.time);
  // Drops the oldest states while there are too many or they span too long, but keeps two whatever
  // their span, since a derived velocity needs a pair. With 1 s kept, states at 10.0, 10.4 and
  // 11.2 span 1.2 s, so 10.0 goes and the loop ends at two.
  while (m_history.count() >= 3) {
    const float span = m_history.last()->element().time - m_history.first()->element().time;
    if (m_history.count() <= kMaxHistory && span <= setting(kMaxRecordedState)) break;
    m_history.remove(m_history.first());
  }
  summarise();
  return code != 0 ? KtErr::kNoMemory : 0;
}

// Rebuilt from the whole history each time, because a late state may land in the middle and a trim
// may remove a run's beginning. A slot without states stays zeroed, and update reads its first
// time of 0 as no target.
void NetPhysicsSmoothing::summarise() {
  for (uint32_t s = 0; s < kSlots; ++s) {
    m_firstPosition[s] = m_latestVelocity[s] = KtVector4{};
    m_latestOrientation[s] = KtQuaternion{};
    m_firstTime[s] = 0.0f;
  }
  uint32_t previousSlot = kNoSlot;
  KtVector4 previousPosition;
  float previousTime = 0.0f;
  for (auto* node = m_history.first(); node != nullptr; node = m_history.nextOf(node)) {
    const NetKinematicState& e = node->element();
    const uint32_t s = e.resetCounter;
    if (s != previousSlot || e.flag) {
      // a new run: where and when it began; a snap or a derived velocity starts from rest
      m_firstPosition[s] = KtVector4{e.position.x, e.position.y, e.position.z, 0.0f};
      m_firstTime[s] = e.time;
      m_latestVelocity[s] = !e.flag && m_deriveVelocity == 0 ? KtVector4{e.velocity.x, e.velocity.y, e.velocity.z, 0.0f} : KtVector4{};
      previousPosition = e.position;
      previousTime = e.time;
    }
    // Taken from every state, even one too close in time to the last to give a velocity.
    m_latestOrientation[s] = e.orientation;
    const float dt = e.time - previousTime;
    // Skips the first state of a run, where dt is 0, and near-simultaneous ones that would divide
    // by almost nothing. Derived example: x 0 at 10.0 s and x 2 at 10.1 s give 20 units a second.
    if (std::fabs(dt) > kMinTime) {
      m_latestVelocity[s] = m_deriveVelocity != 0 ? scaled(sub(e.position, previousPosition), 1.0f / dt)
                                                  : KtVector4{e.velocity.x, e.velocity.y, e.velocity.z, 0.0f};
      previousPosition = e.position;
      previousTime = e.time;
    }
    previousSlot = s;
  }
  m_newestSlot = previousSlot;
}

void NetPhysicsSmoothing::update(const KtMatrix4& current, const KtVector4& linearVelocity, const KtVector4& angularVelocity,
                                 uint32_t resetCount) {
  const float now = GameClock::getRaceTime();
  const KtQuaternion q = KtCameraMath::quaternionOf(current);
  const KtVector4 p{current.col[3].x, current.col[3].y, current.col[3].z, 0.0f};
  const KtVector4 v{linearVelocity.x, linearVelocity.y, linearVelocity.z, 0.0f};
  m_hasTarget = resetCount < kSlots && m_firstTime[resetCount] > 0.0f ? 1 : 0;
  if (m_hasTarget != 0) {
    float t[kSettings];
    readSettings(t);
    // A frame longer than the times to act over would carry the body past its target, further each
    // frame (a loaded machine's long frames): the correction acts over the frame's step at least.
    const GameClock* clock = GameClock::current();
    const float step = clock != nullptr ? clock->dt : 0.0f;
    t[kVelocityTime] = std::fmax(t[kVelocityTime], step);
    t[kAngularVelocityTime] = std::fmax(t[kAngularVelocityTime], step);
    // Aims at where the object will be when the correction has acted, hence the added time. A run
    // begun at 10.0 s, seen at 10.5 s with 0.2 s to act over, has age 0.7 s; at 20 units a second
    // the target lies 14 units past the run's first position.
    const float age = std::fmin(now - m_firstTime[resetCount] + t[kVelocityTime], maxPredictionTime());
    m_targetPosition = plus(m_firstPosition[resetCount], scaled(m_latestVelocity[resetCount], age));
    m_targetOrientation = m_latestOrientation[resetCount];
    correct(q, p, v, angularVelocity, resetCount, t);
  }
  // Stored after correct, which compares against the previous frame's count; set earlier, a
  // changed count would never cause a snap. After a reset it is kNoSlot, so a target found on the
  // first update snaps.
  m_lastResetCount = resetCount < kSlots ? resetCount : kNoSlot;
}

void NetPhysicsSmoothing::correct(const KtQuaternion& q, const KtVector4& p, const KtVector4& v, const KtVector4& angular,
                                  uint32_t resetCount, const float (&t)[kSettings]) {
  const KtVector4 e = sub(m_targetPosition, p);
  const float distSq = dot3(e, e);
  // The velocity that closes the gap in the given time: 10 units over 0.2 s is 50 units a second.
  // The cap below shortens it without turning it.
  KtVector4 desired = scaled(e, 1.0f / std::fmax(t[kVelocityTime], kMinTime));
  const float cap = t[kMaxVelImpulse];
  if (dot3(desired, desired) > cap * cap) desired = scaled(desired, cap / std::sqrt(dot3(desired, desired)));
  // the short way round: the target on q's side of the sphere
  KtQuaternion target = m_targetOrientation;
  // q and -q are the same orientation; without the flip the error could describe the long way
  // round.
  if (q.x * target.x + q.y * target.y + q.z * target.z + q.w * target.w < 0.0f) target = {-target.x, -target.y, -target.z, -target.w};
  // the error rotation conj(q) * target, written out: it runs for every remote kart every frame
  KtQuaternion r{q.w * target.x - q.x * target.w - q.y * target.z + q.z * target.y,
                 q.w * target.y + q.x * target.z - q.y * target.w - q.z * target.x,
                 q.w * target.z - q.x * target.y + q.y * target.x - q.z * target.w,
                 q.w * target.w + q.x * target.x + q.y * target.y + q.z * target.z};
  const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  if (n > 0.0f) {
    const float inverse = 1.0f / n;
    r = {r.x * inverse, r.y * inverse, r.z * inverse, r.w * inverse};
  }
  // The clamp keeps rounding from pushing w above 1, where acos gives NaN.
  const float angle = 2.0f * std::acos(std::fmin(std::fabs(r.w), 1.0f));
  const float axisLength = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The vector part has length sin(angle / 2), so this factor rescales it to axis times angle. A
  // quarter turn has length 0.707 and angle 1.571, a factor of 2.22; close to no rotation the axis
  // is undefined and the result is zero.
  const float perAxis = axisLength > kMinTime ? angle / axisLength : 0.0f;
  const KtVector4 rotation{r.x * perAxis, r.y * perAxis, r.z * perAxis, 0.0f};
  // The error is expressed in the body's own axes, so q turns it into the frame that current is
  // given in.
  const KtVector4 desiredAngular = rotatedBy(q, scaled(rotation, 1.0f / std::fmax(t[kAngularVelocityTime], kMinTime)));
  const float tween = t[kVelocityTween], angularTween = t[kAngularVelocityTween];
  m_mode = kBlend;
  // A tween of 1 takes the desired velocity whole, 0 keeps the present one. At 0.8, desired 50 and
  // present 40 give 48.
  m_correctedLinear = plus(scaled(desired, tween), scaled(v, 1.0f - tween));
  m_correctedAngular = plus(scaled(desiredAngular, angularTween), scaled(angular, 1.0f - angularTween));
  const float maxDistance = t[kMaxPosDistance];
  // Too far, too much turned or a new reset count: the snap replaces the blend, and getCorrection
  // then ignores the velocities just computed.
  if (distSq > maxDistance * maxDistance || angle > t[kMaxAngle] || resetCount != m_lastResetCount) m_mode = kSnap;
}

int32_t NetPhysicsSmoothing::getCorrection(KtMatrix4& transform, uint8_t& snap, KtVector4& linearVelocity,
                                           KtVector4& angularVelocity) const {
  snap = 0;
  if (m_hasTarget == 0) return 0;
  if (m_mode == kSnap) {
    // The stored target has w 0; a matrix's translation needs w 1.
    transform = KtCameraMath::matrixOf(m_targetOrientation, KtVector4{m_targetPosition.x, m_targetPosition.y, m_targetPosition.z, 1.0f});
    snap = 1;
    // By now m_lastResetCount holds the count given to the latest update, so this is the velocity
    // of the run the target came from. The body goes on at that speed without spin.
    linearVelocity = m_lastResetCount < kSlots ? m_latestVelocity[m_lastResetCount] : KtVector4{};
    angularVelocity = KtVector4{};
    return 1;
  }
  linearVelocity = m_correctedLinear;
  angularVelocity = m_correctedAngular;
  return 1;
}

// Follows the newest state in the history, whose reset count may differ from the one last passed
// to update.
KtVector4 NetPhysicsSmoothing::getNewestVelocity() const { return m_newestSlot < kSlots ? m_latestVelocity[m_newestSlot] : KtVector4{}; }
