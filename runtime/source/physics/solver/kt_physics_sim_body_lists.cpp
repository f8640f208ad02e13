// Bodies from creation records: mass properties from the geometries, teleporting, attaching
// and detaching geometries, the simulation's lists, sweep hits and destruction.
#include "physics/solver/kt_physics_sim_body.h"

#include "base/core/kt_log.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace {
using namespace KtPhysicsMath;
namespace Kind = KtPhysicsBodyKindFlags;
namespace State = KtPhysicsBodyStateFlags;
namespace GeomFlag = KtCollisionGeometryFlags;

// Forces the last row to 0, 0, 0, 1, so stray w values in a caller's matrix do not spread into the
// frames derived from it.
void sanitise(KtMatrix4& m) {
  m.col[0].w = 0.0f;
  m.col[1].w = 0.0f;
  m.col[2].w = 0.0f;
  m.col[3].w = 1.0f;
}

// FLT_MAX is kept because its square overflows to infinity, and a negative value because squaring
// loses the sign: 3 becomes 9, -1 stays -1.
float squaredOrKept(float value) { return (value == FLT_MAX || value < 0.0f) ? value : value * value; }

// 29 is 31 with the bit of value 2 cleared; a static body has no bit set and an unknown kind takes
// Kind::all.
uint32_t kindFlagsOf(int32_t kind) {
  switch (kind) {
  case kPhysicsBodyDynamic: return 31u;
  case kPhysicsBodyKinematic: return Kind::carried;
  case kPhysicsBodyStatic: return 0u;
  case kPhysicsBodyNoRotation: return 29u;
  default: return Kind::all;
  }
}

bool hasInfiniteMass(const KtPhysicsSimBody* body) { return !body->hasKind(Kind::dynamic); }

// Geometries hang on the reference frame, not on the centre-of-mass frame, so a new mass or centre
// leaves them where they are.
void placeGeometry(const KtPhysicsSimBody* body, KtCollisionGeometry* g) {
  if (g->hasFlag(GeomFlag::hasLocalTransform))
    KtMatrix4::multiply(g->worldTransform, body->referenceFrame, g->localTransform);
  else
    g->worldTransform = body->referenceFrame;
}

// Centre-of-mass frame from the reference frame and the centre in body coordinates.
void placeCentre(const KtMatrix4& reference, const KtVector4& centre, KtMatrix4& out) {
  // Turns the centre into world axes: with col[0] = (0, 1, 0) a centre of (2, 0, 0) gives the
  // offset (0, 2, 0).
  const KtVector4 offset = add(add(scale(reference.col[0], centre.x), scale(reference.col[1], centre.y)),
                               scale(reference.col[2], centre.z));
  out = reference;
  out.col[3] = add(reference.col[3], {offset.x, offset.y, offset.z, 0.0f});
}

// L I L^T with L the rotation of the local transform.
void rotateTensor(KtMatrix4& inertia, const KtMatrix4& local) {
  KtMatrix4 l = local;
  l.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  KtMatrix4 lt;
  for (int c = 0; c < 3; ++c) lt.col[c] = {(&l.col[0].x)[c], (&l.col[1].x)[c], (&l.col[2].x)[c], 0.0f};
  // Both products write into one of their own operands, so multiply has to cope with an output
  // that is also an input.
  KtMatrix4::multiply(inertia, l, inertia);
  KtMatrix4::multiply(inertia, inertia, lt);
}

// The fourth column is left out, as adding it would pile up the 1 that shiftInertia leaves in the
// corner.
void addTensor(KtMatrix4& sum, const KtMatrix4& add3) {
  for (int c = 0; c < 3; ++c) {
    sum.col[c].x += add3.col[c].x;
    sum.col[c].y += add3.col[c].y;
    sum.col[c].z += add3.col[c].z;
  }
}

bool isFiniteMatrix(const KtMatrix4& m) {
  for (const KtVector4& c : m.col)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) return false;
  return true;
}

// Sums the geometries that have mass; false when none contributes.
bool sumGeometries(const KtPhysicsSimBody* body, float& totalMass, KtVector4& centre, KtMatrix4& inertia) {
  // Becomes true at the first geometry that is not a sensor, even one of mass 0, so the caller has
  // to test the total as well.
  bool any = false;
  centre = {};
  for (const KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) {
    if (g->hasFlag(GeomFlag::sensor)) continue;
    const float m = g->hasFlag(GeomFlag::isDensity) ? g->computeMass(g->massOrDensity) : g->massOrDensity;
    KtMatrix4 tensor;
    (void)g->computeInertia(m, tensor);  // always answers 0
    // The geometry's centre is taken at its own origin. A local transform then turns the tensor
    // and moves it to the body's origin, so tensors of differently placed geometries can simply be
    // added.
    KtVector4 c = point(0.0f, 0.0f, 0.0f);
    if (g->hasFlag(GeomFlag::hasLocalTransform)) {
      rotateTensor(tensor, g->localTransform);
      const KtVector4& t = g->localTransform.col[3];
      KtPhysicsSimBody::shiftInertia(m, c, tensor, {t.x, t.y, t.z, 0.0f});
    }
    // The first contributor assigns the outputs instead of adding to them. When nothing
    // contributes, totalMass and inertia keep what the caller had in them.
    if (!any) {
      totalMass = m;
      centre = c;
      inertia = tensor;
      any = true;
      continue;
    }
    addTensor(inertia, tensor);
    const float sum = totalMass + m;
    // Mass-weighted mean: mass 2 at x = 0 and mass 6 at x = 4 give 24 / 8 = 3. The test avoids a
    // division by zero.
    if (sum != 0.0f) centre = scale(add(scale(centre, totalMass), scale(c, m)), 1.0f / sum);
    totalMass = sum;
  }
  return any;
}
} // namespace

// Parallel axis theorem as a difference: the term for the old centre c is taken off and the one
// for c + d added. With m = 2, c = 0 and d = (3, 0, 0), yy and zz grow by 18 and xx by 0; from c =
// (3, 0, 0) with d = (-3, 0, 0) the same 18 goes again. c is updated too, so a caller that still
// needs the old centre passes a copy.
void KtPhysicsSimBody::shiftInertia(float m, KtVector4& c, KtMatrix4& inertia, const KtVector4& d) {
  const KtVector4 moved = {c.x + d.x, c.y + d.y, c.z + d.z, 1.0f};
  const float a[3] = {c.x, c.y, c.z};
  const float b[3] = {moved.x, moved.y, moved.z};
  const float a2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const float b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  for (int col = 0; col < 3; ++col) {
    float* column = &inertia.col[col].x;
    for (int row = 0; row < 3; ++row) {
      const float e = row == col ? 1.0f : 0.0f;
      column[row] += m * ((b2 * e - b[row] * b[col]) - (a2 * e - a[row] * a[col]));
    }
  }
  // Averages mirrored entries, so rounding cannot leave the tensor asymmetric.
  for (int col = 0; col < 3; ++col)
    for (int row = col + 1; row < 3; ++row) {
      const float mean = 0.5f * ((&inertia.col[col].x)[row] + (&inertia.col[row].x)[col]);
      (&inertia.col[col].x)[row] = mean;
      (&inertia.col[row].x)[col] = mean;
    }
  // A zero fourth column would make the tensor singular as a 4x4 matrix, and it is inverted as
  // one.
  inertia.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  c = moved;
}

void KtPhysicsSimBody::computeMassProperties(KtPhysicsSimBody* body) {
  // Mass, centre and inertia from the creation record survive; the inverses, centre frames and
  // world inertia below are derived in either case.
  if (!body->hasState(State::massGiven)) {
    float total = 0.0f;
    KtVector4 centre;
    KtMatrix4 inertia;
    const bool summed = sumGeometries(body, total, centre, inertia);
    // Geometries that carry no mass (no density, no template) would give an infinite inverse
    // mass and a NaN step: such a body weighs what a body without geometries does.
    if (summed && !(total > 0.0f && std::isfinite(total)))
      KtLog::output("physics: body of geometries without mass (%g) takes mass 1\n", static_cast<double>(total));
    if (summed && total > 0.0f && std::isfinite(total)) {
      // The w of the override works as a marker, so an override of (0, 0, 0) can be told from
      // none.
      if (body->centreOverride.w == kPhysicsCentreOverrideMarker) centre = body->centreOverride;
      // The summed tensor refers to the body's origin, so it is shifted by minus the centre. For a
      // centre at the origin the shift terms are all 0.
      if (centre.x != 0.0f || centre.y != 0.0f || centre.z != 0.0f) {
        KtVector4 from = {centre.x, centre.y, centre.z, 1.0f};  // shifted on a copy: centre stays
        shiftInertia(total, from, inertia, {-centre.x, -centre.y, -centre.z, 0.0f});
      }
      body->centreOfMass = {centre.x, centre.y, centre.z, 0.0f};
      body->localInertia = inertia;
      body->mass = total;
    } else {
      body->centreOfMass = {};
      body->localInertia = KtMatrix4();
      body->mass = 1.0f;
    }
    const float t = body->sphereBlend;
    if (t > 0.0f) {
      // Solid sphere, 2/5 m r^2: mass 10 and radius 0.5 give 0.4 * 10 * 0.25 = 1.
      const float s = 0.4f * body->sphereMass * body->sphereRadius * body->sphereRadius;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // Linear blend towards the sphere's diagonal tensor: with t = 0.5 and s = 1 a diagonal 3
          // becomes 2 and an off-diagonal 0.4 becomes 0.2.
          float& v = (&body->localInertia.col[i].x)[j];
          v += t * ((i == j ? s : 0.0f) - v);
        }
      body->mass += t * (body->sphereMass - body->mass);
    }
  }
  body->inverseMass = 1.0f / body->mass;
  // Infinite-mass kinds keep their infinite mass when geometries come and go.
  if (body->kindFlags != Kind::all && hasInfiniteMass(body)) {
    // Set as a pair, because 1 / FLT_MAX would leave a tiny inverse instead of 0.
    body->mass = FLT_MAX;
    body->inverseMass = 0.0f;
  }
  (void)KtMatrix4::invert(body->localInverseInertia, body->localInertia);
  placeCentre(body->referenceFrame, body->centreOfMass, body->comFrame);
  // The previous position is rebuilt with the new centre of mass, so a centre that jumps when
  // geometries change does not look like motion since the last frame. The rotation columns of
  // previousComFrame stay.
  KtMatrix4 previous;
  placeCentre(body->previousReferenceFrame, body->centreOfMass, previous);
  body->previousComFrame.col[3] = previous.col[3];
  updateWorldInertia(body);
}

// Everything is checked before the first write, so a refused call leaves the body unchanged.
// Writing the test as !(newMass > 0) makes NaN fail as well. massGiven is not set here: without
// it, the next computeMassProperties replaces these values from the geometries.
KtErrorCode KtPhysicsSimBody::setMassProperties(KtPhysicsSimBody* body, float newMass, const KtMatrix4& inertia) {
  KT_FAIL_IF(!(newMass > 0.0f) || !std::isfinite(newMass), KtErr::kInvalid, "body mass %g refused",
             static_cast<double>(newMass));
  KtMatrix4 inverse;
  const KtErrorCode inverted = KtMatrix4::invert(inverse, inertia);
  KT_FAIL_IF(!isFiniteMatrix(inertia) || inverted != 0 || !isFiniteMatrix(inverse), KtErr::kInvalid,
             "body inertia without an inverse refused");
  body->mass = newMass;
  body->inverseMass = 1.0f / newMass;
  body->localInertia = inertia;
  body->localInverseInertia = inverse;
  updateWorldInertia(body);
  return KtErr::kOk;
}

// Geometries are linked and placed before the mass is computed from them, and go into the
// collision system after their world transforms are set. The storage comes from the caller.
void KtPhysicsSimBody::initialise(KtPhysicsSimBody* body, const KtPhysicsSimBodyDesc& d) {
  new (body) KtPhysicsSimBody();
  body->stateFlags = State::created;
  body->sphereBlend = d.sphereBlend;
  body->sphereMass = d.sphereMass;
  body->sphereRadius = d.sphereRadius;
  KtPhysicsIsland::init(&body->island, body);
  body->simulation = d.simulation;
  if (d.flag5 != 0) body->stateFlags |= State::creationFlag5;
  if (d.flag6 != 0) body->stateFlags |= State::creationFlag6;
  if (d.hasMassProperties != 0) {
    body->stateFlags |= State::massGiven;
    body->mass = d.mass;
    body->centreOfMass = {d.centreOfMass.x, d.centreOfMass.y, d.centreOfMass.z, 0.0f};
    body->localInertia = d.inertia;
  }
  body->gravityScale = d.gravityScale;
  for (int i = 0; i < 4; ++i) body->sleepThresholds[i] = d.sleepSpeeds[i] * d.sleepSpeeds[i];
  body->timeToSleep = d.timeToSleep;
  for (int i = 0; i < 3; ++i) {
    body->maxAngularSpeed[i] = d.maxAngularSpeed[i];
    body->angularDeceleration[i] = d.angularDeceleration[i];
  }
  body->maxLinearSpeed = d.maxLinearSpeed;
  body->linearDeceleration = d.linearDeceleration;
  for (int i = 0; i < 6; ++i) body->drag[i] = d.drag[i];
  body->linearDrag = d.linearDrag;
  body->angularDrag = d.angularDrag;
  // These pointers lead into the body's own frames, so a body must not be copied as a block: the
  // copy would still point at the first one's matrices.
  body->referenceOrigin = &body->referenceFrame.col[3];
  body->comPosition = &body->comFrame.col[3];
  body->rotationX = &body->comFrame.col[0];
  body->rotationY = &body->comFrame.col[1];
  body->rotationZ = &body->comFrame.col[2];
  body->freezeDistance = squaredOrKept(d.freezeDistance);
  for (uint32_t i = 0; i < d.geometryCount; ++i) {
    KtCollisionGeometry* g = d.geometries[i];
    // Pushing at the head reverses the record's order: A, B, C are walked as C, B, A. A geometry
    // given twice in a row would become its own successor and the walks would not end.
    g->nextInOwner = body->firstGeometry;
    body->firstGeometry = g;
    g->body = body;
  }
  if (d.hasTransform != 0) {
    body->referenceFrame = d.transform;
    sanitise(body->referenceFrame);
  }
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) placeGeometry(body, g);
  body->comFrame = body->referenceFrame;
  body->previousReferenceFrame = body->referenceFrame;
  computeMassProperties(body);
  // Copied whole and only now, since computeMassProperties moves comFrame to the centre of mass
  // but updates just the position of previousComFrame.
  body->previousComFrame = body->comFrame;
  KtPhysicsCollisionSystem* collision = body->simulation->getCollisionSystem();
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) collision->insertGeometry(g);
  body->angularVelocity = d.angularVelocity;
  body->linearVelocity = d.linearVelocity;
  body->startLinearVelocity = d.linearVelocity;
  if (d.simulated != 0) moveToList(body, static_cast<int32_t>(body->simulation->currentList));
  KtPhysicsSimulation* sim = body->simulation;
  body->nextInAll = sim->allBodies;
  if (sim->allBodies != nullptr) sim->allBodies->previousInAll = body;
  sim->allBodies = body;
  // computeMassProperties ran before the kind was known, so the infinite mass of kinematic and
  // static bodies is written by hand below.
  body->kindFlags = kindFlagsOf(d.kind);
  if (d.kind == kPhysicsBodyKinematic || d.kind == kPhysicsBodyStatic) {
    body->gravityScale = 0.0f;
    body->mass = FLT_MAX;
    body->inverseMass = 0.0f;
  }
}

void KtPhysicsSimBody::setTransform(KtPhysicsSimBody* body, const KtMatrix4& matrix, int32_t wake) {
  body->referenceFrame = matrix;
  sanitise(body->referenceFrame);
  placeCentre(body->referenceFrame, body->centreOfMass, body->comFrame);
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner) placeGeometry(body, g);
  updateWorldInertia(body);
  // -1 covers sleeping and parked bodies alike. A wake value other than 1 moves the body without
  // waking it.
  if (wake == 1 && body->listIndex == -1) wakeIsland(body);
}

// The geometry must not be on another body: nextInOwner is overwritten, which would tangle the two
// lists.
void KtPhysicsSimBody::attachGeometry(KtPhysicsSimBody* body, KtCollisionGeometry* g, int32_t keepAsleep) {
  g->nextInOwner = body->firstGeometry;
  body->firstGeometry = g;
  g->body = body;
  placeGeometry(body, g);
  body->simulation->getCollisionSystem()->insertGeometry(g);
  computeMassProperties(body);
  if (keepAsleep == 0 && body->listIndex == -1) wakeIsland(body);
}

void KtPhysicsSimBody::detachGeometry(KtPhysicsSimBody* body, KtCollisionGeometry* g, int32_t keepAsleep) {
  // the step's mark cursor must not outlive a geometry taken off a live body
  if (body->simulation != nullptr && body->simulation->markCursorGeometry == g) body->simulation->markCursorGeometry = nullptr;
  // Walks the links instead of the geometries, so the head and a middle entry are unlinked by the
  // same store.
  for (KtCollisionGeometry** link = &body->firstGeometry; *link != nullptr; link = &(*link)->nextInOwner) {
    if (*link != g) continue;
    *link = g->nextInOwner;
    g->nextInOwner = nullptr;
    g->body = nullptr;
    if (keepAsleep == 0 && body->listIndex == -1) wakeIsland(body);
    break;
  }
  // Runs even when g was not found. A body of finite, computed mass that loses its last
  // contributing geometry falls back to mass 1 here.
  computeMassProperties(body);
}

void KtPhysicsSimBody::setGeometriesFlag6(KtPhysicsSimBody* body, uint32_t value) {
  for (KtCollisionGeometry* g = body->firstGeometry; g != nullptr; g = g->nextInOwner)
    g->setFlag(GeomFlag::bit6, value != 0);
}

void KtPhysicsSimBody::wakeIsland(KtPhysicsSimBody* body) {
  KtPhysicsIsland::wake(KtPhysicsIsland::find(body), static_cast<int32_t>(body->simulation->currentList));
}

namespace {
// listIndex picks the head and tail to repair, so it must still name the old list when this is
// called. A lone body leaves both of them null.
void leaveSimulationList(KtPhysicsSimBody* body) {
  if (body->listIndex != 0 && body->listIndex != 1) return;
  KtPhysicsSimulation* sim = body->simulation;
  const int32_t i = body->listIndex;
  if (body->previousInList != nullptr)
    body->previousInList->nextInList = body->nextInList;
  else
    sim->simulationHeads[i] = body->nextInList;
  if (body->nextInList != nullptr)
    body->nextInList->previousInList = body->previousInList;
  else
    sim->simulationTails[i] = body->previousInList;
  body->nextInList = nullptr;
  body->previousInList = nullptr;
  body->listIndex = -1;
}

void leaveParkedList(KtPhysicsSimBody* body) {
  if (!body->isParked()) return;
  if (body->previousParked != nullptr)
    body->previousParked->nextParked = body->nextParked;
  else
    body->simulation->parkedBodies = body->nextParked;
  if (body->nextParked != nullptr) body->nextParked->previousParked = body->previousParked;
  body->nextParked = nullptr;
  body->previousParked = nullptr;
  body->stateFlags &= static_cast<uint16_t>(~State::parked);
}
} // namespace

// 0 and 1 are the simulation lists, -1 takes the body out and -2 parks it as well. A body that is
// on neither list ignores -1 and -2, so parking works only from a simulation list.
void KtPhysicsSimBody::moveToList(KtPhysicsSimBody* body, int32_t index) {
  KtPhysicsSimulation* sim = body->simulation;
  if (index == -1 || index == -2) {
    if (body->listIndex == -1 || body->isParked()) return;
    leaveSimulationList(body);
    KtPhysicsIsland::init(&body->island, body);
    if (index == -2) {
      body->stateFlags |= State::parked;
      body->nextParked = sim->parkedBodies;
      body->previousParked = nullptr;
      if (sim->parkedBodies != nullptr) sim->parkedBodies->previousParked = body;
      sim->parkedBodies = body;
    }
    // Contact pairs of the geometries are released here once the collision pass keeps them.
    return;
  }
  if (index != 0 && index != 1) return;
  if (body->listIndex == index) return;
  // Both calls do nothing for a body that is not on their list, so sleeping, parked and moving
  // bodies share this path. They come before listIndex is overwritten.
  leaveSimulationList(body);
  leaveParkedList(body);
  body->listIndex = index;
  body->previousInList = nullptr;
  body->nextInList = sim->simulationHeads[index];
  if (sim->simulationHeads[index] != nullptr)
    sim->simulationHeads[index]->previousInList = body;
  else
    sim->simulationTails[index] = body;
  sim->simulationHeads[index] = body;
}

// The flag guards the links: pushing a body twice would break the list.
void KtPhysicsSimBody::mark(KtPhysicsSimBody* body) {
  if (body->hasState(State::marked)) return;
  KtPhysicsSimulation* sim = body->simulation;
  body->previousMarked = nullptr;
  body->nextMarked = sim->markedBodies;
  if (sim->markedBodies != nullptr) sim->markedBodies->previousMarked = body;
  sim->markedBodies = body;
  body->stateFlags |= State::marked;
}

void KtPhysicsSimBody::unmark(KtPhysicsSimBody* body) {
  if (!body->hasState(State::marked)) return;
  if (body->previousMarked != nullptr)
    body->previousMarked->nextMarked = body->nextMarked;
  else
    body->simulation->markedBodies = body->nextMarked;
  if (body->nextMarked != nullptr) body->nextMarked->previousMarked = body->previousMarked;
  body->nextMarked = nullptr;
  body->previousMarked = nullptr;
  body->stateFlags &= static_cast<uint16_t>(~State::marked);
}

void KtPhysicsSimBody::recordSweepHit(KtPhysicsSimBody* body, KtPhysicsSimBody** head, const KtVector4& p) {
  // The flag also says that the body is already on the caller's list, so later hits change the
  // point and never the links.
  if (body->sweepHitFlag == 0) {
    body->nextSweepHit = *head;
    *head = body;
    body->sweepHit = p;
    body->sweepHitFlag = 1;
    return;
  }
  const KtVector4& start = body->previousComFrame.col[3];
  const KtVector4 toNew = sub(p, start);
  const KtVector4 toOld = sub(body->sweepHit, start);
  // Keeps the hit nearest to where the step began: from x = 0, a new hit at 3 replaces one at 5 (9
  // < 25), while one at 7 is dropped.
  if (dot3(toNew, toNew) < dot3(toOld, toOld)) body->sweepHit = p;
}

// The body must be the first entry of the list, because the head is overwritten with this body's
// successor.
void KtPhysicsSimBody::resolveSweepHit(KtPhysicsSimBody* body, KtPhysicsSimBody** head) {
  if (body->hasKind(Kind::positionCorrection) && body->sweepHitFlag != 0) {
    if (body->listIndex == -1) wakeIsland(body);
    const KtVector4 target = scale(body->sweepHit, 1.0f / static_cast<float>(body->sweepHitFlag));
    KtVector4& position = body->comFrame.col[3];
    // Computed before position, a reference into comFrame, is overwritten: target 3 and centre 5
    // give -2.
    body->sweepCorrection = sub({target.x, target.y, target.z, 1.0f}, position);
    position = {target.x, target.y, target.z, 1.0f};
    syncTransforms(body, 1);
  } else {
    body->sweepCorrection = {};
  }
  body->sweepHitFlag = 0;
  body->sweepHit = {};
  *head = body->nextSweepHit;
  body->nextSweepHit = nullptr;
}

// Takes the body out of the simulation's lists, islands and cursors; its own destructor and
// storage are left to the caller.
void KtPhysicsSimBody::destroy(KtPhysicsSimBody* body) {
  unmark(body);
  while (body->firstGeometry != nullptr) {
    KtCollisionGeometry* g = body->firstGeometry;
    body->firstGeometry = g->nextInOwner;
    g->nextInOwner = nullptr;
    g->body = nullptr;
    g->~KtCollisionGeometry();  // a geometry without a handle: its block goes with the world's pools
  }
  // Bodies resting on this one wake with it before it leaves.
  if (body->listIndex == -1) wakeIsland(body);
  // No island record may lead to this one once it is gone.
  for (KtPhysicsSimBody* b = body->island.firstBody; b != nullptr;) {
    // Read first, as init may reset the links of b.
    KtPhysicsSimBody* following = b->nextInIsland;
    if (b != body && b->island.representative == &body->island) KtPhysicsIsland::init(&b->island, b);
    b = following;
  }
  KtPhysicsSimulation* sim = body->simulation;
  if (body->previousInAll != nullptr)
    body->previousInAll->nextInAll = body->nextInAll;
  else if (sim->allBodies == body)
    sim->allBodies = body->nextInAll;
  if (body->nextInAll != nullptr) body->nextInAll->previousInAll = body->previousInAll;
  body->nextInAll = nullptr;
  body->previousInAll = nullptr;
  // Taken out of the list it is really in (its index says which), never through stale links.
  leaveSimulationList(body);
  leaveParkedList(body);
  // advancePhase steps on from the nominee and the mark cursor through nextInAll, so neither may
  // keep pointing at a destroyed body.
  if (sim->nominee == body) sim->nominee = nullptr;
  if (sim->markCursorBody == body) {
    sim->markCursorBody = nullptr;
    sim->markCursorGeometry = nullptr;
  }
}
