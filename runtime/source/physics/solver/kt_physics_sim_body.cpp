// Per-body work of a world step: integration, orthonormalisation, world inertia, the force
// stage, deceleration, velocity limits, the sleep timer and the freeze-distance tests.
#include "physics/solver/kt_physics_sim_body.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/solver/kt_physics_joint_base.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>

namespace {
using namespace KtPhysicsMath;
namespace Kind = KtPhysicsBodyKindFlags;
namespace State = KtPhysicsBodyStateFlags;
namespace GeomFlag = KtCollisionGeometryFlags;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kQuietSpin = 1e-17f;
constexpr float kDragFloor = 0.01f;

// v / |v| over x, y, z; a zero or infinite length passes v through unchanged.
float safeLength(const KtVector4& v) { return std::sqrt(dot3(v, v)); }
KtVector4 normalisedOrSelf(const KtVector4& v) {
  const float l = safeLength(v);
  if (!(l > 0.0f) || std::isinf(l)) return v;
  return scale(v, 1.0f / l);
}

KtVector4 rotate(const KtPhysicsSimBody* body, const KtVector4& v) {
  const KtMatrix4& r = body->comFrame;
  return add(add(scale(r.col[0], v.x), scale(r.col[1], v.y)), scale(r.col[2], v.z));
}

KtMatrix4 rotationOf(const KtMatrix4& frame) {
  KtMatrix4 r = frame;
  r.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  return r;
}

KtMatrix4 transposed(const KtMatrix4& m) {
  KtMatrix4 t;
  const float* src = &m.col[0].x;
  float* dst = &t.col[0].x;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) dst[c * 4 + r] = src[r * 4 + c];
  return t;
}

// R' x R for the rotation of angle about a unit axis; columns keep w 0.
void turnRotation(KtMatrix4& frame, const KtVector4& axis, float angle) {
  angle -= kTwoPi * std::nearbyint(angle / kTwoPi);
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float t = 1.0f - c;
  KtMatrix4 turn;
  turn.col[0] = {c + t * axis.x * axis.x, t * axis.x * axis.y + s * axis.z, t * axis.x * axis.z - s * axis.y, 0.0f};
  turn.col[1] = {t * axis.x * axis.y - s * axis.z, c + t * axis.y * axis.y, t * axis.y * axis.z + s * axis.x, 0.0f};
  turn.col[2] = {t * axis.x * axis.z + s * axis.y, t * axis.y * axis.z - s * axis.x, c + t * axis.z * axis.z, 0.0f};
  const KtVector4 position = frame.col[3];
  KtMatrix4 rotation = rotationOf(frame);
  KtMatrix4::multiply(rotation, turn, rotation);
  frame = rotation;
  frame.col[3] = position;
}

// Reference frame from the centre-of-mass frame, then the geometries' world matrices.
void rebuildFrames(KtPhysicsSimBody* body, bool geometries) {
  body->referenceFrame = body->comFrame;
  const KtVector4 offset = rotate(body, body->centreOfMass);
  body->referenceFrame.col[3] = sub(body->comFrame.col[3], {offset.x, offset.y, offset.z, 0.0f});
  if (!geometries) return;
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) {
    if (g->hasFlag(GeomFlag::hasLocalTransform))
      KtMatrix4::multiply(g->worldTransform, body->referenceFrame, g->localTransform);
    else
      g->worldTransform = body->referenceFrame;
  }
}

// The wake rule: bodies in a list always take the contribution; others only when it is at
// least the threshold, and then their island wakes.
bool admits(KtPhysicsSimBody* body, const KtVector4& v, float threshold) {
  if (body->listIndex != -1) return true;
  if (dot3(v, v) < threshold) return false;
  KtPhysicsSimBody::wakeIsland(body);
  return true;
}

void addForce(KtPhysicsSimBody* body, const KtVector4& f) {
  if (!admits(body, f, body->sleepThresholds[2])) return;
  body->force = add(body->force, {f.x, f.y, f.z, 0.0f});
  body->stateFlags |= State::forceApplied;
}

void addTorque(KtPhysicsSimBody* body, const KtVector4& t) {
  if (!admits(body, t, body->sleepThresholds[3])) return;
  body->torque = add(body->torque, {t.x, t.y, t.z, 0.0f});
  body->stateFlags |= State::torqueApplied;
}

void applyDirectionalDrag(KtPhysicsSimBody* body, float dt) {
  const KtVector4 local = toLocalDirection(body->comFrame, body->linearVelocity);
  const float u[3] = {local.x, local.y, local.z};
  float f[3] = {};
  for (int i = 0; i < 3; ++i) {
    const float k = u[i] < 0.0f ? body->drag[i + 3] : body->drag[i];
    if (!(k > 0.0f)) continue;
    float magnitude = k * u[i] * u[i];
    if (magnitude * body->inverseMass * dt > std::fabs(u[i])) magnitude = std::fabs(u[i]) / (body->inverseMass * dt);
    f[i] = u[i] >= 0.0f ? -magnitude : magnitude;
  }
  addForce(body, rotate(body, {f[0], f[1], f[2], 0.0f}));
}
} // namespace

void KtPhysicsSimBody::orthonormalise(KtPhysicsSimBody* body) {
  KtVector4& x = body->comFrame.col[0];
  KtVector4& y = body->comFrame.col[1];
  KtVector4& z = body->comFrame.col[2];
  x = normalisedOrSelf(x);
  y = normalisedOrSelf(sub(y, scale(x, dot3(x, y))));
  KtVector4 zNew = normalisedOrSelf(cross(x, y));
  if (dot3(zNew, z) < 0.0f) zNew = scale(zNew, -1.0f);  // keeps a mirrored matrix mirrored
  z = {zNew.x, zNew.y, zNew.z, 0.0f};
  x.w = 0.0f;
  y.w = 0.0f;
}

void KtPhysicsSimBody::updateWorldInertia(KtPhysicsSimBody* body) {
  const KtMatrix4 r = rotationOf(body->comFrame);
  const KtMatrix4 rt = transposed(r);
  KtMatrix4::multiply(body->worldInertia, r, body->localInertia);
  KtMatrix4::multiply(body->worldInertia, body->worldInertia, rt);
  KtMatrix4::multiply(body->worldInverseInertia, r, body->localInverseInertia);
  KtMatrix4::multiply(body->worldInverseInertia, body->worldInverseInertia, rt);
}

void KtPhysicsSimBody::integrate(KtPhysicsSimBody* body, float dt, const KtPhysicsSimBody* nominee,
                                 int32_t updateGeometries) {
  body->sweepCorrection = {};
  body->previousComFrame = body->comFrame;
  body->previousReferenceFrame = body->referenceFrame;
  body->startLinearVelocity = body->linearVelocity;
  KtVector4& position = body->comFrame.col[3];
  position = add(position, scale({body->linearVelocity.x, body->linearVelocity.y, body->linearVelocity.z, 0.0f}, dt));
  const KtVector4& w = body->angularVelocity;
  const float speed = std::sqrt(dot(w, w));
  if (speed > kQuietSpin) {  // NaN fails the test too and leaves the rotation alone
    turnRotation(body->comFrame, scale(w, 1.0f / speed), speed * dt);
    if (body == nominee || (body->simulation != nullptr && body->simulation->orthonormaliseAll != 0)) orthonormalise(body);
  }
  rebuildFrames(body, updateGeometries == 1);
  updateWorldInertia(body);
  if (updateGeometries != 1) return;
  const KtVector4 sweep = sub(body->previousComFrame.col[3], position);
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) g->sweep = sweep;
}

void KtPhysicsSimBody::syncTransforms(KtPhysicsSimBody* body, int32_t mode) {
  const bool nominated = body->simulation != nullptr &&
                         (body->simulation->nominee == body || body->simulation->orthonormaliseAll != 0);
  if (mode != 1 || nominated) orthonormalise(body);
  rebuildFrames(body, mode == 1);
  updateWorldInertia(body);
}

void KtPhysicsSimBody::applyWorldForces(KtPhysicsSimBody* body, float dt, const KtVector4& gravity) {
  if (!body->hasKind(Kind::worldForces)) return;
  const bool dynamic = body->hasKind(Kind::dynamic);
  if (body->gravityScale != 0.0f && dynamic) addForce(body, scale(gravity, body->gravityScale * body->mass));
  const float v = safeLength(body->linearVelocity);
  if (body->linearDrag > 0.0f && v > kDragFloor && dynamic) {
    const float dv = std::fmin(body->linearDrag * v * v * dt, v);
    addForce(body, scale(body->linearVelocity, -body->mass * dv / (dt * v)));
  }
  const float w = safeLength(body->angularVelocity);
  if (body->angularDrag > 0.0f && w > kDragFloor && body->hasKind(Kind::rotates)) {
    const float dw = std::fmin(body->angularDrag * w * w * dt, w);
    KtVector4 change = scale(body->angularVelocity, -dw / (dt * w));
    change.w = 0.0f;
    KtVector4 t;
    KtMatrix4::transformVector4(t, body->worldInertia, change);
    addTorque(body, t);
  }
  bool anyDrag = false;
  for (float k : body->drag) anyDrag = anyDrag || k > 0.0f;
  if (anyDrag && dynamic) applyDirectionalDrag(body, dt);
}

void KtPhysicsSimBody::applyDeceleration(KtPhysicsSimBody* body, float dt) {
  if (!body->hasKind(Kind::worldForces)) return;
  if (body->linearDeceleration > 0.0f) {
    const float d = body->linearDeceleration * dt;
    const float v2 = dot3(body->linearVelocity, body->linearVelocity);
    if (v2 > d * d)
      body->linearVelocity = sub(body->linearVelocity, scale(body->linearVelocity, d / std::sqrt(v2)));
    else
      body->linearVelocity = {};
  }
  const float* a = body->angularDeceleration;
  if (!(a[0] > 0.0f || a[1] > 0.0f || a[2] > 0.0f)) return;
  const KtVector4 local = toLocalDirection(body->comFrame, body->angularVelocity);
  float u[3] = {local.x, local.y, local.z};
  for (int i = 0; i < 3; ++i) {
    if (!(a[i] > 0.0f)) continue;
    const float d = a[i] * dt;
    u[i] = std::fabs(u[i]) > d ? u[i] - std::copysign(d, u[i]) : 0.0f;
  }
  body->angularVelocity = rotate(body, {u[0], u[1], u[2], 0.0f});
}

void KtPhysicsSimBody::clampVelocities(KtPhysicsSimBody* body) {
  const float limit = body->maxLinearSpeed;
  const float v2 = dot3(body->linearVelocity, body->linearVelocity);
  if (limit < FLT_MAX && v2 > limit * limit) body->linearVelocity = scale(body->linearVelocity, limit / std::sqrt(v2));
  const float* m = body->maxAngularSpeed;
  if (!(m[0] < FLT_MAX || m[1] < FLT_MAX || m[2] < FLT_MAX)) return;
  const KtVector4 local = toLocalDirection(body->comFrame, body->angularVelocity);
  float u[3] = {local.x, local.y, local.z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(u[i]) > m[i]) u[i] = std::copysign(m[i], u[i]);
  body->angularVelocity = rotate(body, {u[0], u[1], u[2], 0.0f});
}

int32_t KtPhysicsSimBody::updateSleepTimer(KtPhysicsSimBody* body, float dt) {
  const float* t = body->sleepThresholds;
  const bool moving = body->timeToSleep == FLT_MAX || dot3(body->angularVelocity, body->angularVelocity) >= t[1] ||
                      dot3(body->linearVelocity, body->linearVelocity) >= t[0];
  const bool pushed =
      ((body->stateFlags & State::forceApplied) == State::forceApplied && dot3(body->force, body->force) > t[2]) ||
      ((body->stateFlags & State::torqueApplied) == State::torqueApplied && dot3(body->torque, body->torque) > t[3]);
  if (moving || pushed) {
    body->sleepTimer = 0.0f;
    return 0;
  }
  body->sleepTimer += dt;
  if (body->sleepTimer < body->timeToSleep) return 0;
  body->sleepTimer = body->timeToSleep;
  return 1;
}

int32_t KtPhysicsSimBody::hasFreezeDistance(const KtPhysicsSimBody* body) { return body->freezeDistance >= 0.0f; }

int32_t KtPhysicsSimBody::isBeyondFreezeDistance(const KtPhysicsSimBody* body, uint32_t count,
                                                 const KtVector4* positions, const float* scales) {
  if (body->freezeDistance < 0.0f) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const KtVector4 d = sub(positions[i], body->comFrame.col[3]);
    if (scales[i] * scales[i] * dot3(d, d) < body->freezeDistance) return 0;
  }
  return 1;
}

void KtPhysicsSimBody::clearForce(KtPhysicsSimBody* body) {
  body->force = {};
  body->stateFlags &= static_cast<uint16_t>(~State::forceApplied);
}

void KtPhysicsSimBody::clearTorque(KtPhysicsSimBody* body) {
  body->torque = {};
  body->stateFlags &= static_cast<uint16_t>(~State::torqueApplied);
}

void KtPhysicsSimBody::clearContactForce(KtPhysicsSimBody* body) {
  body->contactForce = {};
  body->stateFlags &= static_cast<uint16_t>(~State::contactForce);
}

void KtPhysicsSimBody::addContactForce(KtPhysicsSimBody* body, const KtVector4& f) {
  if (!body->hasKind(Kind::dynamic)) return;
  body->contactForce = add(body->contactForce, f);
  body->stateFlags |= State::contactForce;
}

void KtPhysicsSimBody::applyLinearImpulse(KtPhysicsSimBody* body, const KtVector4* impulse) {
  if (impulse == nullptr || !body->hasKind(Kind::dynamic)) return;
  body->linearVelocity = add(body->linearVelocity, scale(*impulse, body->inverseMass));
}

void KtPhysicsSimBody::getPointVelocity(const KtPhysicsSimBody* body, KtVector4& out, const KtVector4& point) {
  out = add(body->linearVelocity, cross(body->angularVelocity, sub(point, body->comFrame.col[3])));
}

void KtPhysicsSimBody::applyPositionCorrection(KtPhysicsSimBody* body, const KtVector4& d, const KtVector4& r,
                                               int32_t mode) {
  if (!body->hasKind(Kind::positionCorrection)) return;
  body->comFrame.col[3] = add(body->comFrame.col[3], {d.x, d.y, d.z, 0.0f});
  const float angle = safeLength(r);
  if (angle > kQuietSpin) turnRotation(body->comFrame, scale(r, 1.0f / angle), angle);
  syncTransforms(body, mode);
}

namespace {
void shiftOnce(KtPhysicsSimBody* body, const KtVector4& shift) {
  body->comFrame.col[3] = add(body->comFrame.col[3], {shift.x, shift.y, shift.z, 0.0f});
  rebuildFrames(body, true);
  KtPhysicsSimBody::updateWorldInertia(body);
}
} // namespace

void KtPhysicsSimBody::applyPendingShift(KtPhysicsSimBody* body) {
  if (!body->hasKind(Kind::positionCorrection) || body->hasPendingShift == 0) return;
  const KtVector4 shift = body->pendingShift;
  shiftOnce(body, shift);
  // Direct neighbours through enabled joints move with it; their neighbours do not.
  for (KtPhysicsJointBase* j = body->jointsAsA; j != nullptr; j = j->nextInA)
    if ((j->flags & kPhysicsConstraintDisabled) == 0 && j->bStatic == 0 && j->bodyB != nullptr) shiftOnce(static_cast<KtPhysicsSimBody*>(j->bodyB), shift);
  for (KtPhysicsJointBase* j = body->jointsAsB; j != nullptr; j = j->nextInB)
    if ((j->flags & kPhysicsConstraintDisabled) == 0 && j->bodyA != nullptr) shiftOnce(static_cast<KtPhysicsSimBody*>(j->bodyA), shift);
  body->hasPendingShift = 0;
  body->pendingShift = {};
}
