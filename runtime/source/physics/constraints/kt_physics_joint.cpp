// Joint set-up, setters and report, and the per-step evaluation that counts the rows.
#include "physics/constraints/kt_physics_joint.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/debug/kt_physics_debug_view.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_object.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

using namespace KtPhysicsMath;

namespace {
namespace JF = KtPhysicsJointFlags;
namespace LS = KtPhysicsJointLimitState;

// An index other than 0, 1 or 2 reads w, so callers loop over 0 to 2 to stay on the three axes.
float lane(const KtVector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }

// The inverse of a rigid matrix: transposed rotation, negated and rotated translation.
KtMatrix4 rigidInverse(const KtMatrix4& m) {
  KtMatrix4 r;
  for (int i = 0; i < 3; ++i) r.col[i] = {lane(m.col[0], i), lane(m.col[1], i), lane(m.col[2], i), 0.0f};
  // Holds for orthonormal axes only, because the transpose is taken as the inverse rotation. A
  // pure translation by (1, 2, 3) inverts to (-1, -2, -3).
  const KtVector4 t = toLocalDirection(m, m.col[3]);
  r.col[3] = {-t.x, -t.y, -t.z, 1.0f};
  return r;
}

// Brings the axes to unit length after matrix products and leaves the translation alone. An axis
// of zero length stays zero instead of being divided by zero. Clearing w marks the columns as
// directions.
void normaliseAxes(KtMatrix4& m) {
  for (int i = 0; i < 3; ++i) {
    const float l = length3(m.col[i]);
    m.col[i] = l > 0.0f ? scale(m.col[i], 1.0f / l) : m.col[i];
    m.col[i].w = 0.0f;
  }
  m.col[3].w = 1.0f;
}

// Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN, so
// cosines pass through here first.
float clampUnit(float c) { return std::fmax(-1.0f, std::fmin(1.0f, c)); }

// Rodrigues: v turned about the unit axis k by angle.
KtVector4 turn(const KtVector4& v, const KtVector4& k, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  KtVector4 r = add(add(scale(v, c), scale(cross(k, v), s)), scale(k, dot3(k, v) * (1.0f - c)));
  r.w = v.w;
  return r;
}

// Turns the three axes about k and leaves col[3] alone, so the frame rotates in place.
void turnAxes(KtMatrix4& m, const KtVector4& k, float angle) {
  for (int i = 0; i < 3; ++i) m.col[i] = turn(m.col[i], k, angle);
}

void setLimit(KtPhysicsJointLimit& l, float upper, float lower, float upperSpring, float lowerSpring, float k, float s,
              float offset) {
  // Resetting the whole limit first also clears its state and errors, so nothing from an earlier
  // setting stays behind.
  l = KtPhysicsJointLimit();
  l.upper = upper;
  l.lower = lower;
  l.upperSpringStart = upperSpring;
  l.lowerSpringStart = lowerSpring;
  l.springK = k;
  l.springS = s;
  l.springOffset = offset;
}

// The 80 % re-base turn of an angle beyond 0.8 of a limit; 0 inside.
float rebaseTurn(const KtPhysicsJointLimit& l, float angle) {
  // The result is signed and is what must be taken off the angle to land on 80 % of the limit.
  // With limits of +1 and -1, an angle of 0.9 gives 0.1 and an angle of -0.9 gives -0.1.
  if (angle > 0.8f * l.upper) return angle - 0.8f * l.upper;
  if (angle < 0.8f * l.lower) return angle - 0.8f * l.lower;
  return 0.0f;
}

// A joint with friction runs without angular springs and tangent damping. The values are
// overwritten, so setting the strength back to 0 later does not restore them. The three linear
// limits keep their springs.
void dropSprings(KtPhysicsJoint* j) {
  j->swingLimit.springK = j->swingLimit.springS = 0.0f;
  j->twistLimit.springK = j->twistLimit.springS = 0.0f;
  j->tangentDamping = 0.0f;
}

const KtMatrix4& comFrameOf(const KtPhysicsSimBody* b) { return b->comFrame; }
} // namespace

// Classifies the coordinate x against one limit and adds the rows it needs to the joint's counts.
// One limit yields no row, a limit row, a spring row or both. The state stored here is what
// addLimitRows, accumulateLimit and prepareCorrection later use to find the same rows, so it must
// not change between counting and gathering.
void KtPhysicsJointLimit::update(KtPhysicsJoint* joint, KtPhysicsJointLimit& l, float x) {
  l.state = 0;
  l.limitError = 0.0f;
  l.springError = 0.0f;
  bool limitRow = false;
  // With upper equal to lower one of the two branches is taken for any x, so a locked coordinate
  // has a row even at zero error. Its state differs from that of an open range, and addLimitRows
  // reads the state to decide which side of the impulse to cut off.
  if (l.upper <= x) {
    l.state = l.upper != l.lower ? 0x15 : 5;
    // The error is positive beyond the upper limit and negative beyond the lower one: with limits
    // of +1 and -1, x = 1.2 gives 0.2 and x = -1.2 gives -0.2.
    l.limitError = x - l.upper;
    limitRow = true;
  } else if (x <= l.lower) {
    l.state = l.upper != l.lower ? 0x44 : 4;
    l.limitError = x - l.lower;
    limitRow = true;
  }
  if (limitRow) {
    ++joint->rowCount;
    ++joint->normalRowCount;
  }
  if (l.springK == 0.0f && l.springS == 0.0f) return;
  // The offset shifts both starting points the same way. Starts of 0.5 and -0.5 with an offset of
  // 0.1 become 0.4 and -0.6, so x = 0.5 gives a spring error of 0.1.
  const float hi = l.upperSpringStart - l.springOffset;
  const float lo = l.lowerSpringStart - l.springOffset;
  const bool above = x > hi;
  if (!above && !(x < lo)) return;
  if (limitRow && l.springK == 0.0f) return;  // a pure damper adds nothing at a limit
  if (above) {
    l.springError = x - hi;
    l.state |= LS::springUpper | LS::springRow;
  } else {
    l.springError = x - lo;
    l.state = static_cast<uint8_t>((l.state | LS::springRow) & ~LS::springUpper);
  }
  // This row comes on top of a limit row counted above.
  ++joint->rowCount;
  ++joint->normalRowCount;
}

KtPhysicsJoint::KtPhysicsJoint(const KtPhysicsJointDesc& d)
    : KtPhysicsJointBase(KtPhysicsJointCreation{d.simulation, d.bodyA, d.bodyB, d.bStatic, d.debugDrawable}) {
  flags &= static_cast<uint8_t>(~kPhysicsConstraintContact);
  KtPhysicsSimBody* a = d.bodyA;
  KtPhysicsSimBody* b = isTwoBody() ? KtPhysicsSimBody::fromHandle(bodyB) : nullptr;
  // A distance joint reuses linearLower and linearUpper as its two anchor points. Each has its
  // body's centreOfMass subtracted so that comFrame can carry it into the world. Without a second
  // simulated body, linearUpper is taken as a world point.
  if (d.distanceMode != 0) {
    jointFlags = JF::distance | JF::framesOnA;
    linearFrameLocal.col[3] = sub(d.linearLower, a->centreOfMass);
    linearFrameLocal.col[3].w = 1.0f;
    anchorLocal = b != nullptr ? sub(d.linearUpper, b->centreOfMass) : d.linearUpper;
    anchorLocal.w = 1.0f;
    linearFrame.col[3] = transform(comFrameOf(a), linearFrameLocal.col[3]);
    anchor = b != nullptr ? transform(comFrameOf(b), anchorLocal) : anchorLocal;
    // The rest length is the distance between the anchors in the pose the bodies have at creation.
    restLength() = length3(sub(anchor, linearFrame.col[3]));
    perpendicularDamping() = d.perpendicularDamping;
    axialDamping() = d.axialDamping;
    // Limits, frames and friction keep their defaults here, which is why the setters and the
    // report test isDistance() first.
    return;
  }
  KtMatrix4 lf = d.linearFrame;
  KtMatrix4 cf = d.childFrame;
  KtMatrix4 pf = d.parentFrame;
  for (KtMatrix4* m : {&lf, &cf, &pf}) {
    for (int i = 0; i < 3; ++i) m->col[i].w = 0.0f;
    m->col[3].w = 1.0f;
  }
  if (d.framesOnA != 0) jointFlags |= JF::framesOnA;
  // The world call refuses a clear framesOnA without a second body.
  const KtPhysicsSimBody* frameBody = d.framesOnA != 0 ? a : b;
  const KtPhysicsSimBody* otherBody = d.framesOnA != 0 ? b : a;
  linearFrameLocal = frameBody != nullptr ? product(rigidInverse(comFrameOf(frameBody)), lf) : lf;
  anchorLocal = otherBody != nullptr ? transform(rigidInverse(comFrameOf(otherBody)), lf.col[3]) : lf.col[3];
  anchor = lf.col[3];  // a one-body joint's anchor stays this world point
  childFrame = product(rigidInverse(comFrameOf(a)), cf);
  parentFrame = b != nullptr ? product(rigidInverse(comFrameOf(b)), pf) : pf;
  // This is the child frame as the second body sees it at creation, not the parent frame. Twist is
  // therefore measured from the starting pose and begins at zero.
  twistReference = b != nullptr ? product(rigidInverse(comFrameOf(b)), cf) : cf;
  for (KtMatrix4* m : {&linearFrameLocal, &childFrame, &parentFrame, &twistReference}) normaliseAxes(*m);
  frictionReference = parentFrame;
  for (int k = 0; k < 3; ++k)
    setLimit(limits[k], lane(d.linearUpper, k), lane(d.linearLower, k), lane(d.linearUpperSpringStart, k),
             lane(d.linearLowerSpringStart, k), d.linearSpringK[k], d.linearSpringS[k], 0.0f);
  // Swing and twist take a single angle and build a symmetric range: 0.5 becomes -0.5 to 0.5.
  setLimit(swingLimit, d.swingLimitAngle, -d.swingLimitAngle, d.swingSpringStart, -d.swingSpringStart, d.swingSpringK,
           d.swingSpringS, d.swingSpringOffset);
  setLimit(twistLimit, d.twistLimitAngle, -d.twistLimitAngle, d.twistSpringStart, -d.twistSpringStart, d.twistSpringK,
           d.twistSpringS, d.twistSpringOffset);
  swingMode = d.swingMode;
  twistMode = d.twistMode;
  tangentDamping = d.tangentDamping;
  breakLinearImpulse = d.breakLinearImpulse;
  breakAngularImpulse = d.breakAngularImpulse;
  frictionStrength = d.frictionStrength;
  // Has to follow the limit set-up and the tangentDamping assignment, which would otherwise write
  // the spring and damping values back.
  if (frictionStrength > 0.0f) dropSprings(this);
}

// Rounds the object size up to a multiple of alignment, which need not be a power of two. A size
// of 100 with alignment 16 gives 115 / 16 * 16 = 112. An alignment of 0 returns the plain size
// before any division.
uint32_t KtPhysicsJoint::getPoolSize(uint32_t alignment) {
  const uint32_t size = sizeof(KtPhysicsJoint);
  if (alignment == 0 || size % alignment == 0) return size;
  return (size + alignment - 1) / alignment * alignment;
}

void KtPhysicsJoint::setFrictionStrength(float strength) {
  if (isDistance()) return;
  frictionStrength = strength;
  if (strength > 0.0f) dropSprings(this);
}

// Applies only to a joint whose second side is a fixed object. The product's translation moves
// into the anchor and parentFrame keeps just its axes, so a further call starts from a frame at
// the origin and puts the anchor at m's own translation.
void KtPhysicsJoint::setFixedFrame(const KtMatrix4& m) {
  if (isDistance() || bStatic == 0 || bodyB == nullptr) return;
  parentFrame = product(m, parentFrame);
  anchorLocal = parentFrame.col[3];
  // countRows refreshes the anchor only when there is a second simulated body, so the world copy
  // has to be written here as well.
  anchor = anchorLocal;
  parentFrame.col[3] = {0, 0, 0, 1};
}

void KtPhysicsJoint::moveBy(const KtMatrix4& delta) {
  if (isDistance() || bStatic == 0 || bodyB == nullptr) return;
  // The axes and the anchor are stored apart, so they are joined into one frame before the move
  // and split again after it.
  KtMatrix4 side = parentFrame;
  side.col[3] = anchorLocal;
  side.col[3].w = 1.0f;
  // delta is applied in the side's own space, unlike the matrix in setFixedFrame. If the side's x
  // axis points along world y, a delta of one unit along x moves an anchor at (5, 0, 0) to (5, 1,
  // 0).
  side = product(side, delta);
  anchorLocal = side.col[3];
  anchor = anchorLocal;
  side.col[3] = {0, 0, 0, 1};
  parentFrame = side;
}

void KtPhysicsJoint::getReport(KtPhysicsConstraintReport& out) const {
  // A distance joint leaves out untouched, so the caller has to give it sensible contents
  // beforehand.
  if (isDistance()) return;
  const KtPhysicsSimBody* a = KtPhysicsSimBody::fromHandle(bodyA);
  out.handleA = a->handle;
  out.bStatic = bStatic;
  if (bStatic != 0)
    out.handleB = static_cast<KtPhysicsFixedObjectRecord*>(bodyB)->handle;
  else
    out.handleB = bodyB != nullptr ? KtPhysicsSimBody::fromHandle(bodyB)->handle : nullptr;
  // The atUpper bit counts only while a limit row is active, so at most one of the two flags is
  // set, and a spring row alone sets neither.
  auto edge = [](const KtPhysicsJointLimit& l, uint8_t& up, uint8_t& low) {
    const bool active = (l.state & LS::limitRow) != 0;
    up = active && (l.state & LS::atUpper) != 0 ? 1 : 0;
    low = active && (l.state & LS::atUpper) == 0 ? 1 : 0;
  };
  for (int k = 0; k < 3; ++k) edge(limits[k], out.atUpper[k], out.atLower[k]);
  edge(swingLimit, out.swingAtUpper, out.swingAtLower);
  edge(twistLimit, out.twistAtUpper, out.twistAtLower);
  out.linearImpulseA = length3(impulseLinearA);
  out.angularImpulseA = length3(impulseAngularA);
  if (bodyB == nullptr) return;
  out.linearImpulseB = length3(impulseLinearB);
  out.angularImpulseB = length3(impulseAngularB);
}

// Writes where the y axis ends up when the shortest rotation from +z to the unit vector d is
// applied. For d = (0, 1, 0) that is (0, 0, -1).
void KtPhysicsJoint::arcFromZAxis(const KtVector4& d, KtVector4& out) {
  // Close to -z the shortest rotation is no longer unique and 1 + d.z goes to zero below, so a
  // fixed direction is returned instead.
  if (d.z < -0.9995f) {
    out = {0.0f, -1.0f, 0.0f, 0.0f};
    return;
  }
  const float s = 1.0f / std::sqrt(2.0f * (1.0f + d.z));
  const float qx = -d.y * s;
  const float qy = d.x * s;
  const float qw = (1.0f + d.z) * s;
  out = {2.0f * qx * qy, 1.0f - 2.0f * qx * qx, 2.0f * qw * qx, 0.0f};
}

namespace {
// Twist of frame C against reference T about C's z axis.
float twistAngle(const KtMatrix4& c, const KtMatrix4& t) {
  // The child axes are expressed in the reference frame. Its y axis is then carried along the
  // shortest arc to the child's z axis, and the angle left between that and the child's y axis is
  // twist with the swing removed.
  const KtVector4 mx = toLocalDirection(t, c.col[0]);
  const KtVector4 my = toLocalDirection(t, c.col[1]);
  const KtVector4 mz = toLocalDirection(t, c.col[2]);
  KtVector4 v;
  KtPhysicsJoint::arcFromZAxis(mz, v);
  const float a = std::acos(clampUnit(dot3(my, v)));
  // The sign runs against the right-hand rule: a child turned by +0.5 about z has mx.y = sin 0.5
  // above zero and yields -0.5.
  return dot3(mx, v) < 0.0f ? a : -a;
}

struct Hinge {
  KtVector4 tangent;
  KtVector4 swing;
  float planeAngle;
  float hingeAngle;
};

// zc against the frame P: the swing axis near P's x axis, the lean out of its plane and the
// hinge angle inside it. A child z axis along P's x axis falls back to P's y axis as tangent.
Hinge hingeOf(const KtVector4& zc, const KtMatrix4& p) {
  const KtVector4& xp = p.col[0];
  Hinge h{};
  const KtVector4 t = cross(zc, xp);
  h.tangent = length3(t) < 0.0001f ? p.col[1] : normalisedDirection(t);
  // This is the part of P's x axis perpendicular to zc, so the swing axis stays as close to the
  // parent's hinge axis as the child allows.
  h.swing = normalisedDirection(cross(h.tangent, zc));
  if (dot3(h.swing, xp) < 0.0f) {
    // Both axes flip together, which keeps the handedness of the triad.
    h.swing = scale(h.swing, -1.0f);
    h.tangent = scale(h.tangent, -1.0f);
  }
  const float c = std::fmin(1.0f, dot3(h.swing, xp));
  float theta = std::acos(clampUnit(c));
  // acos loses the sign. If the trial turn takes the swing axis further from P's x axis, the other
  // direction is the right one.
  if (dot3(turn(h.swing, h.tangent, theta), xp) < c) theta = -theta;
  h.planeAngle = theta;
  // The same turn brings zc into P's y-z plane, where the hinge angle can be read without the
  // lean. It is positive towards P's y axis: a zc of (0, 0.6, 0.8) in P gives about 0.64.
  const KtVector4 zIn = turn(zc, h.tangent, theta);
  const float phi = std::acos(clampUnit(dot3(zIn, p.col[2])));
  h.hingeAngle = dot3(zIn, p.col[1]) > 0.0f ? phi : -phi;
  return h;
}

// The swing of the child z axis zc against the parent frame p: axes, angles, limit rows and,
// with a re-base request, the turn of the new friction reference n.
void evaluateSwing(KtPhysicsJoint* j, const KtVector4& zc, const KtMatrix4& p, bool rebase, KtMatrix4& n) {
  if (j->swingMode == 1) {
    const Hinge h = hingeOf(zc, p);
    j->tangentAxis = h.tangent;
    j->swingAxis = h.swing;
    j->planeAngle = h.planeAngle;
    KtPhysicsJointLimit::update(j, j->swingLimit, h.hingeAngle);
    // The hinge has this row whatever its angle; generalRows uses it to take the lean out of the
    // plane.
    ++j->rowCount;
    ++j->normalRowCount;
    if (rebase) {
      const float delta = rebaseTurn(j->swingLimit, h.hingeAngle);
      if (delta != 0.0f) turnAxes(n, turn(h.swing, h.tangent, h.planeAngle), delta);
    }
  } else if (j->swingMode == 2) {
    const KtVector4& zp = p.col[2];
    const float cosine = clampUnit(dot3(zc, zp));
    const float theta = std::acos(cosine);
    const KtVector4 axis = cross(zp, zc);
    // Nearly parallel or opposed z axes give a cross product too short to normalise, so P's x axis
    // stands in.
    j->swingAxis = (std::fabs(cosine) >= 0.999f && length3(axis) < 0.0001f) ? p.col[0] : normalisedDirection(axis);
    j->tangentAxis = normalisedDirection(cross(zc, j->swingAxis));
    // The cone angle goes in negated, so an open cone is stopped by its lower limit. With a swing
    // angle of 0.5, a lean of 0.6 enters as -0.6 and gives an error of -0.1.
    KtPhysicsJointLimit::update(j, j->swingLimit, -theta);
    const bool locked = j->swingLimit.upper - j->swingLimit.lower <= 0.0f;
    // The decision is stored because generalRows and gatherImpulses repeat the test below and must
    // arrive at the same number of rows.
    j->jointFlags = static_cast<uint8_t>(locked ? j->jointFlags | JF::swingLocked : j->jointFlags & ~JF::swingLocked);
    if (j->tangentDamping != 0.0f || locked) {
      ++j->rowCount;
      ++j->normalRowCount;
    }
    if (rebase) {
      const float delta = rebaseTurn(j->swingLimit, -theta);
      // delta is negative here and turns the reference back towards the parent: at a limit of 0.5
      // a lean of 0.45 gives -0.05, leaving it at 0.4.
      if (delta != 0.0f) turnAxes(n, j->swingAxis, delta);
    }
  }
}

} // namespace

// Refreshes the world frames, limit states and row counts from the current body poses. It has to
// run before buildRows, gatherImpulses and prepareCorrection, which all rely on these results.
void KtPhysicsJoint::countRows(KtPhysicsJoint* j) {
  const KtPhysicsSimBody* a = KtPhysicsSimBody::fromHandle(j->bodyA);
  const KtPhysicsSimBody* b = j->isTwoBody() ? KtPhysicsSimBody::fromHandle(j->bodyB) : nullptr;
  // The limit updates only add to the counts, so they must start at zero in each evaluation.
  j->rowCount = 0;
  j->normalRowCount = 0;
  j->angularRows = 0;
  if (j->isDistance()) {
    j->linearFrame.col[3] = transform(comFrameOf(a), j->linearFrameLocal.col[3]);
    j->anchor = b != nullptr ? transform(comFrameOf(b), j->anchorLocal) : j->anchorLocal;
    j->distance() = length3(sub(j->anchor, j->linearFrame.col[3]));
    // Three rows damp relative rotation, and a fourth acts along the line between the anchors once
    // it is nearly taut. With a rest length of 2 the fourth appears from 1.8.
    const int32_t rows = j->distance() >= 0.9f * j->restLength() ? 4 : 3;
    j->rowCount = j->normalRowCount = rows;
    return;
  }
  const bool onA = (j->jointFlags & JF::framesOnA) != 0;
  const KtPhysicsSimBody* frameBody = onA ? a : b;
  j->linearFrame = frameBody != nullptr ? product(comFrameOf(frameBody), j->linearFrameLocal) : j->linearFrameLocal;
  const KtMatrix4 c = product(comFrameOf(a), j->childFrame);
  // Without a second simulated body these frames and the anchor are already in world space and are
  // used as they are.
  KtMatrix4 p = j->parentFrame;
  KtMatrix4 t = j->twistReference;
  if (b != nullptr) {
    j->anchor = transform(onA ? comFrameOf(b) : comFrameOf(a), j->anchorLocal);
    p = product(comFrameOf(b), j->parentFrame);
    t = product(comFrameOf(b), j->twistReference);
  }
  if (j->frictionStrength > 0.0f) {
    const float arms = length3(j->linearFrameLocal.col[3]) + (b != nullptr ? length3(j->anchorLocal) : 0.0f);
    // The bound grows with the mass and the distance of the anchors from the centres of mass.
    // Strength 2, masses 10 and 5 and arms of 0.3 and 0.2 give 2 * 15 * 0.5 = 15.
    j->frictionLimit = j->frictionStrength * (a->mass + (b != nullptr ? b->mass : 0.0f)) * arms;
  }
  const bool rebase = (j->jointFlags & JF::rebase) != 0;
  // gatherImpulses raises this request when friction saturates. Clearing it makes each request
  // move the reference once.
  j->jointFlags &= static_cast<uint8_t>(~JF::rebase);
  KtMatrix4 n = c;
  n.col[3] = {0, 0, 0, 1};
  j->twistAxis = c.col[2];
  const KtVector4 d = sub(j->anchor, j->linearFrame.col[3]);
  float coord[3];
  for (int k = 0; k < 3; ++k) {
    coord[k] = dot3(d, j->linearFrame.col[k]);
    KtPhysicsJointLimit::update(j, j->limits[k], coord[k]);
  }
  // Taking off the limit error puts each coordinate back on its limit, so 1.2 against an upper
  // limit of 1 becomes 1. generalRows uses the result for the lever arm of the body carrying the
  // frame.
  const KtVector4 clamped = {coord[0] - j->limits[0].limitError, coord[1] - j->limits[1].limitError,
                             coord[2] - j->limits[2].limitError, 0.0f};
  j->clampedOffset = transform(j->linearFrame, clamped);
  // Taken between the linear and the angular evaluation, so that the difference at the end is the
  // number of angular rows.
  const int32_t linearRows = j->rowCount;
  evaluateSwing(j, c.col[2], p, rebase, n);
  if (j->twistMode == 1) {
    const float phi = twistAngle(c, t);
    KtPhysicsJointLimit::update(j, j->twistLimit, phi);
    if (rebase) {
      const float delta = rebaseTurn(j->twistLimit, phi);
      // Turns about the z axis of n as the swing re-base left it. As twist counts against the
      // right-hand rule, a positive turn lowers it: 0.9 at a limit of 1 goes back to 0.8.
      if (delta != 0.0f) turnAxes(n, n.col[2], delta);
    }
  }
  if (rebase) {
    // N in the second body's centre-of-mass space: through P's coordinates and out of parentFrame.
    j->frictionReference = b != nullptr ? product(j->parentFrame, product(rigidInverse(p), n)) : n;
    j->frictionReference.col[3] = {0, 0, 0, 1};
  }
  if (j->frictionStrength > 0.0f) {
    // Has to match the number of rows frictionRows writes and gatherImpulses steps over.
    const int32_t rows = j->swingMode == 1 ? 2 : 3;
    j->rowCount += rows;
    j->normalRowCount += rows;
  }
  j->angularRows = j->rowCount - linearRows;
}

namespace {
constexpr float kDrawnAxisLength = 0.25f;
constexpr float kDrawnArcRadius = 0.2f;
constexpr int kArcSegments = 12;

// An arc of radius r about origin, from angle lo to hi, in the plane of the unit vectors u (at
// angle 0) and v (at a quarter turn).
void drawArc(KtIPhysicsDebugDrawer& drawer, const KtVector4& origin, const KtVector4& u, const KtVector4& v, float lo,
             float hi, uint32_t colour) {
  auto at = [&](float angle) {
    KtVector4 p = add(origin, add(scale(u, kDrawnArcRadius * std::cos(angle)), scale(v, kDrawnArcRadius * std::sin(angle))));
    p.w = 1.0f;
    return p;
  };
  KtVector4 previous = at(lo);
  // The two radial lines close the arc into a slice, so the limits show as its straight edges.
  drawer.drawLine(origin, previous, colour);
  for (int i = 1; i <= kArcSegments; ++i) {
    const KtVector4 next = at(lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(kArcSegments));
    drawer.drawLine(previous, next, colour);
    previous = next;
  }
  drawer.drawLine(previous, origin, colour);
}
} // namespace

void KtPhysicsJoint::debugDraw(KtIPhysicsDebugDrawer& drawer, uint32_t colour, const KtVector4& viewPoint,
                               float maxDistance) const {
  if ((flags & kPhysicsConstraintDebugDraw) == 0) return;
  const KtPhysicsSimBody* a = KtPhysicsSimBody::fromHandle(bodyA);
  const KtPhysicsSimBody* b = isTwoBody() ? KtPhysicsSimBody::fromHandle(bodyB) : nullptr;
  if (isDistance()) {
    const KtVector4 from = transform(comFrameOf(a), linearFrameLocal.col[3]);
    // A distance joint is just one line between its anchors, drawn before the view distance is
    // tested.
    drawer.drawLine(from, b != nullptr ? transform(comFrameOf(b), anchorLocal) : anchorLocal, 0xff000000u);
    return;
  }
  const KtPhysicsSimBody* frameBody = (jointFlags & JF::framesOnA) != 0 ? a : b;
  const KtMatrix4 frame = frameBody != nullptr ? product(comFrameOf(frameBody), linearFrameLocal) : linearFrameLocal;
  const KtVector4 toView = sub(frame.col[3], viewPoint);
  // Comparing squares spares the square root.
  if (dot3(toView, toView) > maxDistance * maxDistance) return;
  const uint32_t axisColours[3] = {0xff00ff00u, 0xffff0000u, 0xffffff00u};
  for (int k = 0; k < 3; ++k) {
    KtVector4 tip = add(frame.col[3], scale(frame.col[k], kDrawnAxisLength));
    tip.w = 1.0f;
    drawer.drawLine(frame.col[3], tip, axisColours[k]);
  }
  // A body outside the simulation's lists is drawn greyed.
  const bool idle = a->listIndex < 0;
  const uint32_t limitColour = idle ? 0x64000000u : colour;
  // An active joint draws twist in the complement of its colour with a low alpha: 0xffff0000
  // becomes 0x3200ffff.
  const uint32_t twistColour = idle ? 0x32000000u : ((~colour & 0x00ffffffu) | 0x32000000u);
  const uint32_t anchorColour = idle ? 0x64ffffffu : colour;
  drawer.drawPoint(frame.col[3], anchorColour);
  // The anchor belongs to the body that does not carry the linear frame.
  if (b != nullptr) drawer.drawPoint(transform((jointFlags & JF::framesOnA) != 0 ? comFrameOf(b) : comFrameOf(a), anchorLocal), anchorColour);
  const KtMatrix4 c = product(comFrameOf(a), childFrame);
  const KtMatrix4 p = b != nullptr ? product(comFrameOf(b), parentFrame) : parentFrame;
  if (swingMode == 1) {
    // The hinge turns the child's z axis in the parent's y-z plane.
    drawArc(drawer, c.col[3], p.col[2], p.col[1], swingLimit.lower, swingLimit.upper, limitColour);
  } else if (swingMode == 2) {
    // The cone's rim: the child's z axis may lean this far from the parent's.
    const float lean = std::fmax(std::fabs(swingLimit.lower), std::fabs(swingLimit.upper));
    // Four slices a quarter turn apart outline the cone.
    for (int i = 0; i < 4; ++i) {
      const float around = 1.5707963f * static_cast<float>(i);
      KtVector4 side = add(scale(p.col[0], std::cos(around)), scale(p.col[1], std::sin(around)));
      drawArc(drawer, c.col[3], p.col[2], side, 0.0f, lean, limitColour);
    }
  }
  // Running from the y axis towards the x axis matches the sign that twistAngle gives.
  if (twistMode == 1) drawArc(drawer, c.col[3], c.col[1], c.col[0], twistLimit.lower, twistLimit.upper, twistColour);
}
