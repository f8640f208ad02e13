// Contact constraints: set-up with force limits, persistence, and the rows they give the
// island solver.
#include "physics/constraints/kt_physics_contact_constraint.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_solver_row.h"
#include "physics/kt_physics_contact.h"
#include "physics/shapes/kt_collision_triangle.h"
#include "physics/solver/kt_physics_sim_body.h"

#include <cfloat>
#include <cmath>

using namespace KtPhysicsMath;

namespace {
namespace Flags = KtCollisionGeometryFlags;

// Stands in for a missing material, so that the pair lookup is never handed a null one.
const KtPhysicsMaterial kFallbackMaterial;

const KtPhysicsMaterial* materialOf(const KtCollisionGeometry* g) {
  return g != nullptr && g->material != nullptr ? g->material : &kFallbackMaterial;
}

// A scratch triangle stands for the triangle source it was taken from.
KtCollisionGeometry* sourceOf(KtCollisionGeometry* g) {
  // Other geometries, and a triangle without a parent, come back unchanged.
  if (g == nullptr || g->type != kPhysicsGeometryTriangle) return g;
  const auto* parent = static_cast<const KtCollisionTriangle*>(g)->parent;
  return const_cast<KtCollisionGeometry*>(parent != nullptr ? parent : g);
}

// Lowers the force limit by how level the contact is. It applies only when the first geometry has
// role A and the second role B, so callers try both orders. With a slope limit of 100, a normal
// with y = 0.6 allows 40, a vertical wall (y = 0) the full 100 and a level floor (y = 1) nothing.
// FLT_MAX means that no slope limit is set.
[[gnu::always_inline]] inline float slopeLimit(const KtCollisionGeometry* wall, const KtCollisionGeometry* other, const KtVector4& n, float limit) {
  if (!wall->hasFlag(Flags::exemptRoleA) || !other->hasFlag(Flags::exemptRoleB)) return limit;
  if (other->slopeContactLimit == FLT_MAX) return limit;
  return std::fmin(limit, std::fmax(0.0f, other->slopeContactLimit * (1.0f - std::fabs(n.y))));
}

// Velocity of the body at a point offset by r from its centre of mass: the linear part plus the
// part due to spin.
KtVector4 velocityAt(const KtPhysicsSimBody* body, const KtVector4& r) {
  return add(body->linearVelocity, cross(body->angularVelocity, r));
}

// True for a flagged body against a flagged geometry when the normal is nearly horizontal. The
// rows then use half the angular term, so such a contact turns the body less.
bool halvesAngular(const KtPhysicsSimBody* body, const KtCollisionGeometry* other, const KtVector4& n) {
  return body->hasState(KtPhysicsBodyStateFlags::creationFlag6) && other != nullptr &&
         other->hasFlag(Flags::bit11) && std::fabs(n.y) < 0.2f;
}

// Closes the open group of rows with one body pair when this row starts a new one.
void groupRow(KtPhysicsSolverRow* row, KtPhysicsSolverRow*& head, int32_t& groupRows) {
  // For rows with body pairs (1,2), (1,2), (1,3), the third closes the first group with a count of
  // 2 and opens its own. The last group stays open, so its count still has to be written by
  // whoever ends the sequence.
  if (head != nullptr && head->indexA == row->indexA && head->indexB == row->indexB) {
    ++groupRows;
    return;
  }
  if (head != nullptr) head->groupCount = groupRows;
  head = row;
  groupRows = 1;
}

// Hard contacts take the default erp and the material's cfm. Soft ones blend stiffness and damping
// by speed: with minSoftK 100, maxSoftK 300 and full softness at speed 2, a speed of 0.5 gives
// 150. From that speed upwards the maximum values are used, and since a speed is never negative, a
// threshold of 0 skips the division.
void springParameters(const KtPhysicsContactConstraint* c, const KtPhysicsMaterial* m, const KtPhysicsRowContext& ctx,
                      float relativeSpeed, float& erp, float& cfm) {
  if (c->hardMode != 0) {
    erp = ctx.defaultErp;
    cfm = m->cfm;
    return;
  }
  float k = m->maxSoftK;
  float d = m->maxSoftS;
  if (relativeSpeed < m->speedForMaxSoftness) {
    const float f = relativeSpeed / m->speedForMaxSoftness;
    k = m->minSoftK + f * (m->maxSoftK - m->minSoftK);
    d = m->minSoftS + f * (m->maxSoftS - m->minSoftS);
  }
  KtPhysicsSolver::softCoefficients(erp, cfm, k * ctx.stiffnessScale, d * ctx.stiffnessScale, ctx.defaultErp,
                                    ctx.defaultCfm, ctx.inverseStep);
}

// What the row writers need to know about the pair: the offsets from each centre of mass to the
// contact, and the factors applied to the angular terms.
struct RowBodies {
  const KtPhysicsSimBody* a;
  const KtPhysicsSimBody* b;  // null in the one-body form
  KtVector4 rA;
  KtVector4 rB;
  float scaleA;
  float scaleB;
};

// The normal row; answers the relative normal velocity for restitution.
void writeNormalRow(KtPhysicsContactConstraint* c, KtPhysicsSolverRow* row, const RowBodies& rb,
                    KtPhysicsRowContext& ctx) {
  const KtVector4& n = c->normal;
  row->linearA = n;
  row->angularA = scale(cross(rb.rA, n), rb.scaleA);
  row->linearB = rb.b != nullptr ? scale(n, -1.0f) : KtVector4{};
  row->angularB = rb.b != nullptr ? scale(cross(rb.rB, n), -rb.scaleB) : KtVector4{};
  row->indexA = c->solverIndexA;
  row->indexB = rb.b != nullptr ? c->solverIndexB : -1;
  row->impulse = 0.0f;
  row->boundRow = nullptr;
  row->boundCount = 0;

  const KtPhysicsMaterial* m = KtPhysicsMaterialPair::combine(materialOf(c->geometryA), materialOf(c->geometryB),
                                                               ctx.materials);
  KtVector4 vRel = velocityAt(rb.a, rb.rA);
  if (rb.b != nullptr) vRel = sub(vRel, velocityAt(rb.b, rb.rB));
  // Softness depends on the linear velocities alone, so spin does not change the spring. Bounce
  // below uses the velocity at the contact point, spin included.
  const KtVector4 vLin = rb.b != nullptr ? sub(rb.a->linearVelocity, rb.b->linearVelocity) : rb.a->linearVelocity;
  float erp = 0.0f;
  float cfm = 0.0f;
  springParameters(c, m, ctx, length3(vLin), erp, cfm);
  // Only depth beyond the slop is corrected. Depth 0.05, slop 0.01, erp 0.2 and 60 steps per
  // second give 0.04 * 0.2 * 60 = 0.48.
  float bias = std::fmax(0.0f, c->depth - ctx.slop) * erp * ctx.inverseStep;
  // The speed cap applies to hard contacts only; soft ones are governed by their spring.
  if (c->hardMode != 0) bias = std::fmin(bias, m->correctionVel);
  // A cfm of zero leaves the value already in the row.
  if (cfm > 0.0f) row->cfm = cfm;
  const float vn = dot3(vRel, n);
  // A negative vn means the bodies are approaching. With restitution 0.5 and vn = -4 the bounce
  // asks for 2, and the larger of bounce and depth correction is used, not their sum. A negative
  // minBounceVel turns bouncing off.
  if (m->minBounceVel >= 0.0f && m->restitution > 0.0f && -vn > m->minBounceVel)
    bias = std::fmax(bias, -m->restitution * vn);
  row->rhs = bias;
  // A contact may push but not pull.
  row->lo = 0.0f;
  // A soft body's hook may have lowered the limit below the geometries' own.
  const float limit = std::fmin(c->force, c->softLimit);
  // FLT_MAX stands for no limit and skips the scaling, which could overflow. Any other limit is
  // converted into the row's unit; applyResult() does the opposite conversion.
  row->hi = limit == FLT_MAX ? FLT_MAX : limit * ctx.inverseStep / ctx.impulseScale;

  // Collects the run's friction, points and normals; writeFrictionRows() averages them and sets
  // them back to zero.
  ctx.frictionSum += m->friction;
  ctx.pointSum = add(ctx.pointSum, c->point);
  ctx.normalSum = add(ctx.normalSum, n);
  ++ctx.runCount;
}

void frictionRow(KtPhysicsSolverRow* row, const KtVector4& lin, const KtVector4& angA, const KtVector4& angB,
                 const RowBodies& rb, const KtPhysicsContactConstraint* c, const KtPhysicsSolverRow* run,
                 int32_t runCount, float mu) {
  row->linearA = lin;
  row->angularA = angA;
  row->linearB = rb.b != nullptr ? scale(lin, -1.0f) : KtVector4{};
  row->angularB = rb.b != nullptr ? angB : KtVector4{};
  row->indexA = c->solverIndexA;
  row->indexB = rb.b != nullptr ? c->solverIndexB : -1;
  // These bounds hold the bare friction coefficient. The row also names the run's normal rows,
  // which the bounds belong to.
  row->lo = -mu;
  row->hi = mu;
  row->impulse = 0.0f;
  row->rhs = 0.0f;
  row->boundRow = run;
  row->boundCount = runCount;
}

// The run's twist and two tangent rows, from its averaged point, normal and friction.
void writeFrictionRows(KtPhysicsContactConstraint* c, const KtPhysicsSolverRow* run, RowBodies rb,
                       KtPhysicsRowContext& ctx, KtPhysicsSolverRow*& cursor, KtPhysicsSolverRow*& head,
                       int32_t& groupRows) {
  // At least 1 here, because the normal row of the calling contact has just been counted.
  const int32_t runCount = ctx.runCount;
  const float inv = 1.0f / static_cast<float>(runCount);
  const float mu = ctx.frictionSum * inv;
  KtVector4 p = scale(ctx.pointSum, inv);
  p.w = 0.0f;
  KtVector4 n = ctx.normalSum;
  n.w = 0.0f;
  const float len = length3(n);
  // Normals that cancel each other out have no usable direction, so straight up is taken instead.
  n = len > 1e-4f ? scale(n, 1.0f / len) : direction(0.0f, 1.0f, 0.0f);
  // The seed axis must not be close to n, or the cross product would shrink towards zero and the
  // division below would fail. Switching at 0.707 keeps its length at about 0.7 or more.
  const KtVector4 seed = std::fabs(n.y) <= 0.707f ? direction(0.0f, 1.0f, 0.0f) : direction(1.0f, 0.0f, 0.0f);
  KtVector4 t1 = cross(n, seed);
  t1 = scale(t1, 1.0f / length3(t1));
  const KtVector4 t2 = cross(n, t1);
  // The offsets are measured again from the averaged point. The struct came in by value, so the
  // caller's offsets do not change.
  rb.rA = sub(p, KtPhysicsSimBody::getCentreOfMass(rb.a));
  if (rb.b != nullptr) rb.rB = sub(p, KtPhysicsSimBody::getCentreOfMass(rb.b));

  KtPhysicsSolverRow* twist = cursor++;
  // The twist row resists spinning about the normal, so it has angular terms only.
  frictionRow(twist, KtVector4{}, n, scale(n, -1.0f), rb, c, run, runCount, mu);
  twist->linearB = KtVector4{};
  const KtVector4 tangents[2] = {t1, t2};
  for (const KtVector4& t : tangents) {
    KtPhysicsSolverRow* row = cursor++;
    frictionRow(row, t, scale(cross(rb.rA, t), rb.scaleA), scale(cross(rb.rB, t), -rb.scaleB), rb, c, run, runCount,
                mu);
  }
  // A one-sided wall never lets friction push the body up along the steep tangent.
  if (rb.b == nullptr && rb.a->hasState(KtPhysicsBodyStateFlags::creationFlag5) && std::fabs(n.y) <= 0.707f) {
    // The last row written is the one along t2. For the normal (1, 0, 0), t1 is (0, 0, 1) and t2
    // is (0, -1, 0), so the range from 0 to 2 mu can only push downwards. The width of the range
    // stays 2 mu.
    KtPhysicsSolverRow* row = cursor - 1;
    if (t2.y < 0.0f) {
      row->lo = 0.0f;
      row->hi = 2.0f * mu;
    } else {
      row->lo = -2.0f * mu;
      row->hi = 0.0f;
    }
  }
  // The three rows share one body pair and so end up in a single group.
  for (KtPhysicsSolverRow* row = cursor - 3; row != cursor; ++row) groupRow(row, head, groupRows);
  ctx.rowsWritten += 3;
  ctx.frictionSum = 0.0f;
  ctx.pointSum = KtVector4{};
  ctx.normalSum = KtVector4{};
  ctx.runCount = 0;
}

// Writes the normal row of a contact and, at the end of a run, the three friction rows of the
// whole run. The cursors and group state are references into the context, so they carry over to
// the next contact. Expects lastOfRun from the counting pass. Two contacts in one run give 2
// normal rows and 3 friction rows, matching the counts 1 and 4 made there.
void buildForm(KtPhysicsContactConstraint* c, KtPhysicsRowContext& ctx, bool twoBody) {
  KtPhysicsSolverRow*& cursor = twoBody ? ctx.nextTwoBodyRow : ctx.nextOneBodyRow;
  KtPhysicsSolverRow*& head = twoBody ? ctx.twoBodyGroupHead : ctx.oneBodyGroupHead;
  int32_t& groupRows = twoBody ? ctx.twoBodyGroupRows : ctx.oneBodyGroupRows;
  RowBodies rb{};
  rb.a = KtPhysicsSimBody::fromHandle(c->bodyA);
  rb.b = twoBody ? KtPhysicsSimBody::fromHandle(c->bodyB) : nullptr;
  rb.rA = sub(c->point, KtPhysicsSimBody::getCentreOfMass(rb.a));
  rb.rA.w = 0.0f;
  rb.scaleA = halvesAngular(rb.a, c->geometryB, c->normal) ? 0.5f : 1.0f;
  if (rb.b != nullptr) {
    rb.rB = sub(c->point, KtPhysicsSimBody::getCentreOfMass(rb.b));
    rb.rB.w = 0.0f;
    rb.scaleB = halvesAngular(rb.b, c->geometryA, c->normal) ? 0.5f : 1.0f;
  }
  KtPhysicsSolverRow* row = cursor++;
  writeNormalRow(c, row, rb, ctx);
  groupRow(row, head, groupRows);
  ++ctx.rowsWritten;
  if (c->lastOfRun == 0) return;
  KtPhysicsSolverRow*& friction = twoBody ? ctx.nextTwoBodyFriction : ctx.nextOneBodyFriction;
  // The friction group is local, since friction rows have their own cursor and each run closes its
  // group right here. The group of normal rows stays open in the context.
  KtPhysicsSolverRow* frictionHead = nullptr;
  int32_t frictionGroup = 0;
  // The run's normal rows are consecutive and end with this one.
  writeFrictionRows(c, row - (ctx.runCount - 1), rb, ctx, friction, frictionHead, frictionGroup);
  frictionHead->groupCount = frictionGroup;
}
} // namespace

KtPhysicsContactConstraint::KtPhysicsContactConstraint() {
  flags = kPhysicsConstraintContact | kPhysicsConstraintDebugDraw;
  reset(1);
}

// Mode 1 also forgets the bodies and solver indices; other modes keep them and clear only the
// contact data.
void KtPhysicsContactConstraint::reset(int32_t mode) {
  if (mode == 1) {
    bodyA = nullptr;
    bodyB = nullptr;
    solverIndexA = -1;
    solverIndexB = -1;
  }
  reserved = 0;
  rowCount = 0;
  normalRowCount = 0;
  geometryA = nullptr;
  geometryB = nullptr;
  materialA = nullptr;
  materialB = nullptr;
  depth = 0.0f;
  force = 0.0f;
  point = KtVector4{};
  normal = KtVector4{};
  lastOfRun = 0;
  swapped = 0;
  tag = 0;
  hardMode = 0;
  ruleWord = 0;
  softLimit = FLT_MAX;
  adjustment = 0.0f;
}

// Sets up a contact so that side A has a body whenever either geometry has one. Until the solver's
// result arrives, the force field holds the limit for this contact.
void KtPhysicsContactConstraint::init(KtPhysicsContactConstraint* c, KtCollisionGeometry* g1, KtCollisionGeometry* g2,
                                      const KtVector4& point, const KtVector4& normal, float depth, uint8_t tag,
                                      uint8_t hardMode) {
  c->flags &= static_cast<uint8_t>(~kPhysicsConstraintDisabled);
  c->ruleWord = 0;
  // The geometries' own limits count only if one of them always limits or if their roles match in
  // either order; the lower one then applies. The slope limits can reduce it further.
  float limit = FLT_MAX;
  if (g1->hasFlag(Flags::limitAlways) || g2->hasFlag(Flags::limitAlways) ||
      (g1->hasFlag(Flags::limitRoleA) && g2->hasFlag(Flags::limitRoleB)) ||
      (g2->hasFlag(Flags::limitRoleA) && g1->hasFlag(Flags::limitRoleB)))
    limit = std::fmin(g1->contactLimit, g2->contactLimit);
  limit = slopeLimit(g1, g2, normal, limit);
  limit = slopeLimit(g2, g1, normal, limit);
  c->force = limit;
  c->lastOfRun = 0;
  c->bStatic = 0;
  if (g1->body != nullptr) {
    c->geometryA = g1;
    c->geometryB = g2;
    c->normal = normal;
    c->swapped = 0;
  } else {
    // The sides are exchanged and the normal is turned round, so that it keeps its meaning
    // relative to side A. The swapped mark lets tryMerge() compare normals given in the original
    // order.
    c->geometryA = g2;
    c->geometryB = g1;
    c->normal = scale(normal, -1.0f);
    c->swapped = 1;
  }
  c->normal.w = 0.0f;
  // Body and material are taken before sourceOf() replaces the geometries below, because a scratch
  // triangle's own values are the ones wanted here.
  c->bodyA = c->geometryA->body;
  c->bodyB = c->geometryB->body;
  c->materialA = c->geometryA->material;
  c->materialB = c->geometryB->material;
  c->point = point;
  c->depth = depth;
  c->tag = tag;
  c->hardMode = hardMode;
  c->geometryA = sourceOf(c->geometryA);
  c->geometryB = sourceOf(c->geometryB);
  c->softLimit = FLT_MAX;
  c->adjustment = 0.0f;
}

// Folds a new point into this contact if it lies within 0.01 on each axis and its normal is within
// about 2.6 degrees. The deeper depth is kept, while the old point and normal stay. Returns 1 when
// merged and 0 when the caller still has a separate contact.
int32_t KtPhysicsContactConstraint::tryMerge(KtPhysicsContactConstraint* c, const KtVector4& p, const KtVector4& n,
                                             float depth) {
  if (std::fabs(p.x - c->point.x) >= 0.01f || std::fabs(p.y - c->point.y) >= 0.01f ||
      std::fabs(p.z - c->point.z) >= 0.01f)
    return 0;
  // For a swapped contact made from the normal (0, 1, 0), the stored one is (0, -1, 0). The sign
  // turns the product of -1 with the same incoming normal back into 1.
  const float sign = c->swapped != 0 ? -1.0f : 1.0f;
  if (dot3(n, c->normal) * sign <= 0.999f) return 0;
  c->depth = std::fmax(c->depth, depth);
  return 1;
}

// Marks contacts that finishRows() must leave out of position correction: soft ones, those with a
// flagged geometry, and pairs whose exempt roles match in either order. Both geometries must be
// set.
void KtPhysicsContactConstraint::updateResponse(KtPhysicsContactConstraint* c) {
  const KtCollisionGeometry* a = c->geometryA;
  const KtCollisionGeometry* b = c->geometryB;
  c->noResponse = 0;
  if (c->hardMode == 0 || a->hasFlag(Flags::noResponse) || b->hasFlag(Flags::noResponse) ||
      (a->hasFlag(Flags::exemptRoleA) && b->hasFlag(Flags::exemptRoleB)) ||
      (b->hasFlag(Flags::exemptRoleA) && a->hasFlag(Flags::exemptRoleB)))
    c->noResponse = 1;
}

void KtPhysicsContactConstraint::fillReport(const KtPhysicsContactConstraint* c, KtPhysicsContactReport& out) {
  out.position = c->point;
  out.normal = c->normal;
  out.reserved = KtVector4{};
  // A disabled contact that still holds the unlimited marker was given no solved force, so it
  // reports 0 and not FLT_MAX.
  out.force = (c->force == FLT_MAX && (c->flags & kPhysicsConstraintDisabled) != 0) ? 0.0f : c->force;
  out.word0 = c->ruleWord;
  out.word1 = 0;
  out.depth = c->depth;
  out.materialA = c->materialA;
  out.materialB = c->materialB;
}

void KtPhysicsContactConstraint::fillContact(const KtPhysicsContactConstraint* c, KtPhysicsContact& out) {
  // The outside gets the handles, not the internal collision geometries.
  out.geometryA = c->geometryA != nullptr ? c->geometryA->handle : nullptr;
  out.geometryB = c->geometryB != nullptr ? c->geometryB->handle : nullptr;
  out.materialA = c->materialA;
  out.materialB = c->materialB;
  out.position = c->point;
  out.normal = c->normal;
  out.contactLimit = (c->force == FLT_MAX && (c->flags & kPhysicsConstraintDisabled) != 0) ? 0.0f : c->force;
  out.separation = c->depth;
  out.words[0] = c->ruleWord;
}

// Compares with the solver indices of the next contact to find where a run of the same pair ends.
// Only the last contact of a run counts 4 rows, its normal row plus three for friction; the others
// count 1. This has to run before the rows are built, which relies on lastOfRun.
void KtPhysicsContactConstraint::countRows(KtPhysicsContactConstraint* c, int32_t nextA, int32_t nextB) {
  c->normalRowCount = 1;
  c->lastOfRun = (nextA == c->solverIndexA && nextB == c->solverIndexB) ? 0 : 1;
  c->rowCount = c->lastOfRun != 0 ? 4 : 1;
}

void KtPhysicsContactConstraint::countRowsOneBody(KtPhysicsContactConstraint* c, int32_t nextA) {
  c->normalRowCount = 1;
  c->lastOfRun = nextA == c->solverIndexA ? 0 : 1;
  c->rowCount = c->lastOfRun != 0 ? 4 : 1;
}

void KtPhysicsContactConstraint::buildRows(KtPhysicsContactConstraint* c, KtPhysicsRowContext& ctx) {
  buildForm(c, ctx, true);
}

void KtPhysicsContactConstraint::buildRowsOneBody(KtPhysicsContactConstraint* c, KtPhysicsRowContext& ctx) {
  buildForm(c, ctx, false);
}

void KtPhysicsContactConstraint::finishRows(KtPhysicsContactConstraint* c, KtPhysicsSolverRow* row,
                                            KtPhysicsRowContext& ctx) {
  if (c->noResponse != 0) {
    // With the weighted terms at zero, the row cannot move either body.
    row->weightedLinearA = KtVector4{};
    row->weightedAngularA = KtVector4{};
    row->weightedLinearB = KtVector4{};
    row->weightedAngularB = KtVector4{};
    return;
  }
  // Batch hooks of soft bodies move the depth this pass corrects.
  const float target = ctx.defaultErp * (std::fmax(0.0f, c->depth + c->adjustment) - ctx.slop);
  row->positionTarget = std::fmax(0.0f, target);
  if (target >= 0.0f) ctx.correctionNeeded = 1;
  // Replaces the force limit set by writeNormalRow(), so the correction is not held back by it.
  row->lo = 0.0f;
  row->hi = FLT_MAX;
}

void KtPhysicsContactConstraint::applyResult(KtPhysicsContactConstraint* c, const KtPhysicsSolverRow* row,
                                             const KtPhysicsRowContext& ctx) {
  // From here on the field holds the solved force and no longer the limit. An impulse of 36000
  // with scale 1 and 60 steps per second gives 600.
  c->force = row->impulse * ctx.impulseScale / ctx.inverseStep;
  const KtVector4 f = scale(c->normal, c->force);
  if (c->bodyA != nullptr) KtPhysicsSimBody::addContactForce(KtPhysicsSimBody::fromHandle(c->bodyA), f);
  // Body B receives the opposite force, unless it is absent or marked static for this contact.
  if (c->bodyB != nullptr && c->bStatic == 0) KtPhysicsSimBody::addContactForce(KtPhysicsSimBody::fromHandle(c->bodyB), scale(f, -1.0f));
}
