// Joint solver rows: writing them, gathering the impulses they applied (and breaking under
// load), and their targets in the position pass.
#include "physics/constraints/kt_physics_joint.h"

#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_solver_row.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

using namespace KtPhysicsMath;

namespace {
namespace JF = KtPhysicsJointFlags;
namespace LS = KtPhysicsJointLimitState;

// Takes rows at the joint's cursor and fills their Jacobians.
struct RowWriter {
  KtPhysicsJoint* joint;
  KtPhysicsRowContext& ctx;
  // Selects the two-body row array and its counters; when false the B half of a row is left
  // unwritten.
  bool two;

  // One-body and two-body rows come from separate arrays, each with its own cursor in the context.
  // Every call uses up one row, so the calls made for a joint have to add up to the rowCount from
  // countRows.
  KtPhysicsSolverRow* next() {
    ++ctx.rowsWritten;
    ++(two ? ctx.twoBodyGroupRows : ctx.oneBodyGroupRows);
    return (two ? ctx.nextTwoBodyRow : ctx.nextOneBodyRow)++;
  }
  void set(KtPhysicsSolverRow* row, const KtVector4& linA, const KtVector4& angA, const KtVector4& linB,
           const KtVector4& angB) const {
    row->linearA = linA;
    row->angularA = angA;
    row->indexA = joint->solverIndexA;
    // The solver starts from zero for this row; no impulse is carried over from the previous step.
    row->impulse = 0.0f;
    if (!two) return;
    row->linearB = linB;
    row->angularB = angB;
    row->indexB = joint->solverIndexB;
  }
  // A row that turns the two bodies against each other about axis.
  KtPhysicsSolverRow* angular(const KtVector4& axis) {
    KtPhysicsSolverRow* row = next();
    set(row, KtVector4{}, axis, KtVector4{}, scale(axis, -1.0f));
    return row;
  }
  // The break bound in solver units: the impulse the row may apply over the step.
  void bound(KtPhysicsSolverRow* row, float b) const {
    // FLT_MAX means the joint cannot break, and the row keeps the bounds it already has.
    if (b == FLT_MAX) return;
    // With an inverse step of 60 and both scales at 1, a threshold of 10 becomes bounds of -600
    // and 600. breakOn makes the reverse conversion.
    const float s = ctx.inverseStep * ctx.stiffnessScale / ctx.impulseScale;
    row->lo = -b * s;
    row->hi = b * s;
  }
  void damping(KtPhysicsSolverRow* row, float s) const {
    float erp = 0.0f;
    float cfm = row->cfm;
    // The stiffness is zero, so only the softness in cfm is kept and the erp result is dropped.
    KtPhysicsSolver::softCoefficients(erp, cfm, 0.0f, s * ctx.stiffnessScale, ctx.defaultErp, row->cfm,
                                      ctx.inverseStep);
    row->cfm = cfm;
  }
};

void addLimitRows(RowWriter& w, const KtPhysicsJointLimit& l, const KtVector4& linA, const KtVector4& linB,
                  const KtVector4& angA, const KtVector4& angB, float bound) {
  // The limit row goes first and the spring row second. accumulateLimit and prepareCorrection step
  // through the rows in this order, so changing it would match impulses and targets to the wrong
  // rows.
  for (int spring = 0; spring < 2; ++spring) {
    if ((l.state & (spring != 0 ? LS::springRow : LS::limitRow)) == 0) continue;
    KtPhysicsSolverRow* row = w.next();
    float erp = w.ctx.defaultErp;
    if (spring != 0) {
      float cfm = row->cfm;
      // A spring row gets its own erp and cfm from its stiffness and damping, while a limit row
      // uses the default erp.
      KtPhysicsSolver::softCoefficients(erp, cfm, l.springK * w.ctx.stiffnessScale, l.springS * w.ctx.stiffnessScale,
                                        w.ctx.defaultErp, row->cfm, w.ctx.inverseStep);
      row->cfm = cfm;
    }
    // Turns the error into a correction speed: an error of 0.1 with an erp of 0.2 and an inverse
    // step of 60 gives 1.2.
    row->rhs = w.ctx.inverseStep * erp * (spring != 0 ? l.springError : l.limitError);
    w.bound(row, bound);
    // Has to come after bound(), which would overwrite the zero and let a one-sided stop act in
    // both directions.
    if ((l.state & (spring != 0 ? LS::springNotNegative : LS::limitNotNegative)) != 0) row->lo = 0.0f;
    if ((l.state & (spring != 0 ? LS::springNotPositive : LS::limitNotPositive)) != 0) row->hi = 0.0f;
    w.set(row, linA, angA, linB, angB);
  }
}

void ropeRows(KtPhysicsJoint* j, RowWriter& w) {
  const KtPhysicsSimBody* a = KtPhysicsSimBody::fromHandle(j->bodyA);
  const KtPhysicsSimBody* b = j->isTwoBody() ? KtPhysicsSimBody::fromHandle(j->bodyB) : nullptr;
  const KtVector4 anchorA = j->linearFrame.col[3];
  KtVector4 along = sub(j->anchor, anchorA);
  along.w = 0.0f;
  const float d = length3(along);
  // Coinciding anchors have no direction: the rope then pulls along +y.
  const KtVector4 n = d >= 0.00001f ? scale(along, 1.0f / d) : direction(0.0f, 1.0f, 0.0f);
  // countRows chose four rows because the anchors are near or beyond the rest length. The extra
  // row must come first, as prepareCorrection expects it at index 0.
  if (j->rowCount == 4) {
    KtPhysicsSolverRow* row = w.next();
    KtVector4 rA = sub(anchorA, KtPhysicsSimBody::getCentreOfMass(a));
    rA.w = 0.0f;
    KtVector4 rB = b != nullptr ? sub(j->anchor, KtPhysicsSimBody::getCentreOfMass(b)) : KtVector4{};
    rB.w = 0.0f;
    w.set(row, n, cross(rA, n), scale(n, -1.0f), cross(n, rB));
    // Below the rest length the target is zero, so the row does not draw the anchors together. At
    // rest length 2 and distance 2.1, an erp of 0.2 and an inverse step of 60 give 1.2.
    row->rhs = std::fmax(0.0f, (j->distance() - j->restLength()) * w.ctx.defaultErp * w.ctx.inverseStep);
    // A lower bound of zero lets the rope act in one direction only.
    row->lo = 0.0f;
    row->hi = FLT_MAX;
  }
  const KtVector4 g = n.x <= 0.707f ? direction(1.0f, 0.0f, 0.0f) : direction(0.0f, 1.0f, 0.0f);
  const KtVector4 u = normalisedDirection(cross(n, g));
  const KtVector4 v = normalisedDirection(cross(u, n));
  // The line between the anchors sits in the middle, which is why k == 1 below takes the axial
  // damping and the other two the perpendicular one.
  const KtVector4 axes[3] = {u, n, v};
  for (int k = 0; k < 3; ++k) {
    KtPhysicsSolverRow* row = w.angular(axes[k]);
    row->rhs = 0.0f;
    w.damping(row, k == 1 ? j->axialDamping() : j->perpendicularDamping());
  }
}

// Friction is a set of angular rows that pull the child back to a remembered reference with a
// limited impulse. When a row comes close to that limit, gatherImpulses asks for a re-base and
// countRows moves the reference to the current pose, which lets the joint slip.
void frictionRows(KtPhysicsJoint* j, RowWriter& w, const KtMatrix4& c) {
  const KtPhysicsSimBody* b = j->isTwoBody() ? KtPhysicsSimBody::fromHandle(j->bodyB) : nullptr;
  // The reference is stored relative to the second body, so it turns along with it; with one body
  // it is already in world space.
  const KtMatrix4 f = b != nullptr ? product(b->comFrame, j->frictionReference) : j->frictionReference;
  const float scaleRhs = w.ctx.defaultErp * w.ctx.inverseStep;
  const float limit = j->frictionLimit * w.ctx.stiffnessScale;
  auto row = [&](const KtVector4& axis, float rhs) {
    KtPhysicsSolverRow* r = w.angular(axis);
    r->rhs = rhs;
    // The bound is the same both ways, since friction resists either direction of turn.
    r->lo = -limit;
    r->hi = limit;
  };
  // Twist of the child frame against F about its z axis, as the evaluation measures it.
  KtVector4 mx = toLocalDirection(f, c.col[0]);
  KtVector4 my = toLocalDirection(f, c.col[1]);
  KtVector4 mz = toLocalDirection(f, c.col[2]);
  KtVector4 v;
  KtPhysicsJoint::arcFromZAxis(mz, v);
  const float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot3(my, v))));
  const float twist = dot3(mx, v) < 0.0f ? a : -a;
  const KtVector4& zc = c.col[2];
  const KtVector4& zf = f.col[2];
  if (j->swingMode == 1) {
    // The hinge decomposition against F: the swing axis near F's x axis.
    KtVector4 t = cross(zc, f.col[0]);
    // A child z axis along F's x axis gives no usable cross product, so F's y axis is taken.
    t = length3(t) < 0.0001f ? f.col[1] : normalisedDirection(t);
    KtVector4 s = normalisedDirection(cross(t, zc));
    if (dot3(s, f.col[0]) < 0.0f) s = scale(s, -1.0f);
    const float lean = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot3(s, f.col[0]))));
    const float cs = std::cos(lean);
    const float sn = std::sin(lean);
    KtVector4 zIn = add(add(scale(zc, cs), scale(cross(t, zc), sn)), scale(t, dot3(t, zc) * (1.0f - cs)));
    const float phi = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot3(zIn, zf))));
    row(s, (dot3(zIn, f.col[1]) > 0.0f ? phi : -phi) * scaleRhs);
    row(zc, twist * scaleRhs);
    return;
  }
  KtVector4 axis = cross(zf, zc);
  if (std::fabs(dot3(zc, zf)) >= 0.999f) {
    // The scaling by 10 and the 0.001 test together reject lengths under 0.0001, the same
    // threshold evaluateSwing uses for its axis.
    axis = scale(axis, 10.0f);
    axis = length3(axis) >= 0.001f ? normalisedDirection(axis) : f.col[0];
  } else {
    axis = normalisedDirection(axis);
  }
  // The angle is negated, as in evaluateSwing, because the axis points from the reference towards
  // the child.
  row(axis, -std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot3(zc, zf)))) * scaleRhs);
  // There is no error to correct across the swing direction, so this row just resists motion
  // there.
  row(normalisedDirection(cross(zc, axis)), 0.0f);
  row(zc, twist * scaleRhs);
}

// Writes friction, swing, tangent, twist and linear rows in that order. gatherImpulses walks the
// same sequence under the same conditions, and prepareCorrection needs the angular rows ahead of
// the linear ones, so a change here must be made in all three and in countRows.
void generalRows(KtPhysicsJoint* j, RowWriter& w) {
  const KtPhysicsSimBody* a = KtPhysicsSimBody::fromHandle(j->bodyA);
  const KtPhysicsSimBody* b = j->isTwoBody() ? KtPhysicsSimBody::fromHandle(j->bodyB) : nullptr;
  const KtMatrix4 c = product(a->comFrame, j->childFrame);
  if (j->frictionStrength > 0.0f) frictionRows(j, w, c);
  const KtVector4 zero{};
  const float angularBound = j->breakAngularImpulse;
  if (j->swingMode == 1 || j->swingMode == 2) {
    addLimitRows(w, j->swingLimit, zero, zero, j->swingAxis, scale(j->swingAxis, -1.0f), angularBound);
    const bool locked = (j->jointFlags & JF::swingLocked) != 0;
    // Repeats the test countRows used when it counted this row.
    if (j->swingMode == 1 || j->tangentDamping != 0.0f || locked) {
      KtPhysicsSolverRow* row = w.angular(j->tangentAxis);
      // The hinge corrects its measured lean, while the cone only holds back motion across its
      // swing.
      row->rhs = j->swingMode == 1 ? j->planeAngle * w.ctx.defaultErp * w.ctx.inverseStep : 0.0f;
      // A locked cone keeps this row stiff; damping would soften it.
      if (j->swingMode == 2 && !locked) w.damping(row, j->tangentDamping);
      w.bound(row, angularBound);
    }
  }
  if (j->twistMode == 1)
    addLimitRows(w, j->twistLimit, zero, zero, j->twistAxis, scale(j->twistAxis, -1.0f), angularBound);
  const bool linear = ((j->limits[0].state | j->limits[1].state | j->limits[2].state) &
                       (LS::limitRow | LS::springRow)) != 0;
  if (!linear) return;
  const bool onA = (j->jointFlags & JF::framesOnA) != 0;
  KtVector4 o = j->linearFrame.col[3];
  o.w = 0.0f;
  KtVector4 anchor = j->anchor;
  anchor.w = 0.0f;
  KtVector4 offset = j->clampedOffset;
  offset.w = 0.0f;
  const KtVector4 comA = KtPhysicsSimBody::getCentreOfMass(a);
  const KtVector4 comB = b != nullptr ? KtPhysicsSimBody::getCentreOfMass(b) : KtVector4{};
  for (int k = 0; k < 3; ++k) {
    KtVector4 axis = j->linearFrame.col[k];
    axis.w = 0.0f;
    // The body carrying the frame gets its lever arm to the clamped point, and the other body gets
    // its arm to the anchor. When the carrier is the second body the signs swap, so a limit error
    // keeps the same meaning.
    if (onA)
      addLimitRows(w, j->limits[k], axis, scale(axis, -1.0f), cross(add(sub(o, comA), offset), axis),
                   cross(axis, sub(anchor, comB)), j->breakLinearImpulse);
    else
      addLimitRows(w, j->limits[k], scale(axis, -1.0f), axis, cross(axis, sub(anchor, comA)),
                   cross(add(sub(o, comB), offset), axis), j->breakLinearImpulse);
  }
}

// The impulse of one row: its Jacobian as built, times the solved impulse.
void accumulate(KtPhysicsJoint* j, const KtPhysicsSolverRow* row, bool two) {
  // A row with a zero normaliser contributes nothing instead of dividing by zero.
  const float f = row->normaliser != 0.0f ? row->impulse / row->normaliser : 0.0f;
  j->impulseLinearA = add(j->impulseLinearA, scale(row->linearA, f));
  j->impulseAngularA = add(j->impulseAngularA, scale(row->angularA, f));
  if (!two) return;
  j->impulseLinearB = add(j->impulseLinearB, scale(row->linearB, f));
  j->impulseAngularB = add(j->impulseAngularB, scale(row->angularB, f));
}

void breakOn(KtPhysicsJoint* j, const KtPhysicsSolverRow* row, const KtPhysicsRowContext& ctx, float threshold) {
  if (threshold == FLT_MAX) return;
  // The factor 1.01 lets a row that has reached its bound count as over the threshold. With a
  // threshold of 10, an inverse step of 60 and scales of 1, a row held at 600 reads 10.1 and
  // breaks the joint.
  if (std::fabs(row->impulse * ctx.impulseScale / ctx.inverseStep * 1.01f) > threshold) j->broken = 1;
}

// Uses up one row for each set bit, limit before spring, and returns the position of the next row
// so that the caller can chain the limits.
const KtPhysicsSolverRow* accumulateLimit(KtPhysicsJoint* j, const KtPhysicsJointLimit& l, const KtPhysicsSolverRow* row,
                                          const KtPhysicsRowContext& ctx, float threshold, bool two) {
  for (uint8_t bit : {LS::limitRow, LS::springRow}) {
    if ((l.state & bit) == 0) continue;
    accumulate(j, row, two);
    breakOn(j, row, ctx, threshold);
    ++row;
  }
  return row;
}

// The row stays in the array, so the positions of the rows after it do not shift.
void switchOff(KtPhysicsSolverRow* row) {
  row->weightedLinearA = KtVector4{};
  row->weightedAngularA = KtVector4{};
  row->weightedLinearB = KtVector4{};
  row->weightedAngularB = KtVector4{};
}
} // namespace

void KtPhysicsJoint::buildRows(KtPhysicsJoint* j, KtPhysicsRowContext& ctx) {
  if (j->rowCount == 0) return;
  RowWriter w{j, ctx, j->isTwoBody()};
  if (j->isDistance())
    ropeRows(j, w);
  else
    generalRows(j, w);
}

// Expects row to point at the joint's first row, with limit states and flags as they were when the
// rows were built.
void KtPhysicsJoint::gatherImpulses(KtPhysicsJoint* j, const KtPhysicsSolverRow* row, const KtPhysicsRowContext& ctx) {
  if (j->isDistance() || j->rowCount == 0) return;
  const bool two = j->isTwoBody();
  j->impulseLinearA = KtVector4{};
  j->impulseAngularA = KtVector4{};
  if (two) {
    j->impulseLinearB = KtVector4{};
    j->impulseAngularB = KtVector4{};
  }
  if (j->frictionStrength > 0.0f) {
    const int rows = j->swingMode == 1 ? 2 : 3;
    for (int k = 0; k < rows; ++k, ++row)
      if (std::fabs(row->impulse) >= j->frictionLimit * ctx.stiffnessScale * 0.95f) j->jointFlags |= JF::rebase;
  }
  if (j->swingMode == 1 || j->swingMode == 2) {
    row = accumulateLimit(j, j->swingLimit, row, ctx, j->breakAngularImpulse, two);
    if (j->swingMode == 1 || j->tangentDamping != 0.0f || (j->jointFlags & JF::swingLocked) != 0) {
      accumulate(j, row, two);
      breakOn(j, row, ctx, j->breakAngularImpulse);
      ++row;
    }
  }
  if (j->twistMode == 1) row = accumulateLimit(j, j->twistLimit, row, ctx, j->breakAngularImpulse, two);
  for (int k = 0; k < 3; ++k) row = accumulateLimit(j, j->limits[k], row, ctx, j->breakLinearImpulse, two);
  // Converts the finished sums from solver units to impulses over the step, so it has to run
  // before the thresholds are compared.
  const float s = ctx.impulseScale / ctx.inverseStep;
  KtVector4* accumulators[4] = {&j->impulseLinearA, &j->impulseAngularA, &j->impulseLinearB, &j->impulseAngularB};
  for (int k = 0; k < (two ? 4 : 2); ++k) *accumulators[k] = scale(*accumulators[k], s);
  // Compares squares to avoid a root, and leaves out FLT_MAX, whose square would overflow.
  auto beyond = [](const KtVector4& v, float t) { return t != FLT_MAX && dot3(v, v) > t * t; };
  // Several rows can each stay under the threshold while their sum does not: 8 along each of two
  // perpendicular axes make about 11.3, which breaks a joint rated at 10.
  if (beyond(j->impulseLinearA, j->breakLinearImpulse) || (two && beyond(j->impulseLinearB, j->breakLinearImpulse)))
    j->broken = 1;
  if (beyond(j->impulseAngularA, j->breakAngularImpulse) ||
      (two && beyond(j->impulseAngularB, j->breakAngularImpulse)))
    j->broken = 1;
}

void KtPhysicsJoint::prepareCorrection(KtPhysicsJoint* j, KtPhysicsSolverRow* rows, KtPhysicsRowContext& ctx) {
  const int32_t count = j->rowCount;
  // A broken joint, or one set to give no response, takes no part in the position pass.
  if (j->noResponse != 0 || j->broken != 0) {
    for (int32_t k = 0; k < count; ++k) switchOff(&rows[k]);
    return;
  }
  const float f = ctx.defaultErp;  // the pass's correction factor
  if (j->isDistance()) {
    int32_t k = 0;
    if (count == 4) {
      // The rope may overshoot its rest length by 0.1 before positions are corrected. With a rest
      // length of 2, a distance of 2.3 and a factor of 0.2, the target is 0.04.
      const float target = f * (j->distance() - (j->restLength() + 0.1f));
      rows[0].positionTarget = std::fmax(0.0f, target);
      if (target >= 0.0f) ctx.correctionNeeded = 1;
      k = 1;
    }
    for (; k < count; ++k) switchOff(&rows[k]);
    return;
  }
  // Only linear limits are corrected in position. The angular rows were written first, so
  // angularRows is also the index of the first linear row.
  for (int32_t k = 0; k < j->angularRows && k < count; ++k) switchOff(&rows[k]);
  KtPhysicsSolverRow* row = rows + j->angularRows;
  for (int k = 0; k < 3; ++k) {
    const KtPhysicsJointLimit& l = j->limits[k];
    if ((l.state & LS::limitRow) != 0) {
      const float e = l.limitError;
      // The slop shrinks the error towards zero from either side: an error of -0.05 with a slop of
      // 0.01 and a factor of 0.2 gives -0.008. An error smaller than the slop would change sign,
      // so it is set to zero below and requests no correction.
      float target = e < 0.0f ? f * (e + ctx.jointSlop) : f * (e - ctx.jointSlop);
      if ((e < 0.0f && target > 0.0f) || (e >= 0.0f && target < 0.0f))
        target = 0.0f;
      else
        ctx.correctionNeeded = 1;
      row->positionTarget = target;
      // Moves on even when the target is zero, or the following limits would write into the wrong
      // rows.
      ++row;
    }
    if ((l.state & LS::springRow) != 0) ++row;  // springs keep target 0
  }
}
