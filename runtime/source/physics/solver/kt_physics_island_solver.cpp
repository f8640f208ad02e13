// The island solver: force stage, sleep and freeze decisions, the projected Gauss-Seidel
// velocity solve over contact rows, and the post-solve steps of each body.
#include "physics/solver/kt_physics_island_solver.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/constraints/kt_physics_solver_row.h"
#include "physics/solver/kt_physics_island.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

// Four rows of one wave and kind: the rows, their bodies' slots (a missing body A as the slot
// after the last body) and the values that stay fixed over the iterations, lane by lane.
struct alignas(16) KtPhysicsRowBatch {
  float rhs[4];
  float softness[4];
  float lo[4];
  float hi[4];
  KtPhysicsSolverRow* rows[4];
  int32_t a[4];
  int32_t b[4];
  uint8_t twoBody;
  uint8_t bounded;  // a lane is a friction row
};

namespace {
namespace State = KtPhysicsBodyStateFlags;
namespace Kind = KtPhysicsBodyKindFlags;

float asFloat(uint32_t word) {
  float f;
  memcpy(&f, &word, 4);
  return f;
}

template <typename T> T* take(KtIAllocPool* heap, uint32_t count) {
  return static_cast<T*>(heap->allocateAligned(static_cast<uint32_t>(sizeof(T)) * (count > 0 ? count : 1), 16));
}

KtVector4 mul3(const KtMatrix4& m, const KtVector4& v) {
  return add(add(scale(m.col[0], v.x), scale(m.col[1], v.y)), scale(m.col[2], v.z));
}


float rowDot(const KtPhysicsSolverRow& r, const KtVector4* lin, const KtVector4* ang) {
  float v = 0.0f;
  if (r.indexA >= 0) v += dot3(r.linearA, lin[r.indexA]) + dot3(r.angularA, ang[r.indexA]);
  if (r.indexB >= 0) v += dot3(r.linearB, lin[r.indexB]) + dot3(r.angularB, ang[r.indexB]);
  return v;
}

// One Gauss-Seidel step of a row: its new impulse, clamped to [lo, hi], and the accelerations
// of its bodies (b only when twoBody: a one-body row's B parts are zero and add nothing).
// J x acceleration multiplies and adds the parts lane by lane, then adds lanes x, y and z (w is
// zero throughout); the clamp is next < lo ? lo : (next > hi ? hi : next), without the branch,
// which mispredicts often here. The portable form does the same operations in the same order,
// so both give the same bits.
template <bool twoBody>
inline void stepRow(KtPhysicsSolverRow& row, float lo, float hi, KtVector4* linAcc, KtVector4* angAcc, int32_t a,
                    int32_t b) {
#if defined(__SSE2__)
  __m128 t = _mm_mul_ps(_mm_load_ps(&row.linearA.x), _mm_load_ps(&linAcc[a].x));
  t = _mm_add_ps(t, _mm_mul_ps(_mm_load_ps(&row.angularA.x), _mm_load_ps(&angAcc[a].x)));
  if (twoBody) {
    t = _mm_add_ps(t, _mm_mul_ps(_mm_load_ps(&row.linearB.x), _mm_load_ps(&linAcc[b].x)));
    t = _mm_add_ps(t, _mm_mul_ps(_mm_load_ps(&row.angularB.x), _mm_load_ps(&angAcc[b].x)));
  }
  const __m128 jv = _mm_add_ss(_mm_add_ss(t, _mm_shuffle_ps(t, t, 0x55)), _mm_movehl_ps(t, t));
  const __m128 impulse = _mm_load_ss(&row.impulse);
  const __m128 base =
      _mm_sub_ss(_mm_add_ss(impulse, _mm_load_ss(&row.rhs)), _mm_mul_ss(_mm_load_ss(&row.positionTarget), impulse));
  const __m128 next = _mm_sub_ss(base, jv);
  const __m128 l = _mm_set1_ps(lo);
  const __m128 below = _mm_cmplt_ss(next, l);
  const __m128 clamped = _mm_or_ps(_mm_and_ps(below, l), _mm_andnot_ps(below, _mm_min_ss(_mm_set1_ps(hi), next)));
  _mm_store_ss(&row.impulse, clamped);
  const __m128 step = _mm_sub_ss(clamped, impulse);
  const __m128 delta = _mm_shuffle_ps(step, step, 0);
  auto add = [&](KtVector4& acc, const KtVector4& w) {
    _mm_store_ps(&acc.x, _mm_add_ps(_mm_load_ps(&acc.x), _mm_mul_ps(_mm_load_ps(&w.x), delta)));
  };
#else
  auto mul = [](const KtVector4& p, const KtVector4& q) { return KtVector4{p.x * q.x, p.y * q.y, p.z * q.z, p.w * q.w}; };
  KtVector4 t = add(mul(row.linearA, linAcc[a]), mul(row.angularA, angAcc[a]));
  if (twoBody) t = add(add(t, mul(row.linearB, linAcc[b])), mul(row.angularB, angAcc[b]));
  const float jv = (t.x + t.y) + t.z;
  float next = row.impulse + row.rhs - row.positionTarget * row.impulse - jv;
  next = next < lo ? lo : (next > hi ? hi : next);
  const float delta = next - row.impulse;
  row.impulse = next;
  auto add = [&](KtVector4& acc, const KtVector4& w) { acc = KtPhysicsMath::add(acc, scale(w, delta)); };
#endif
  // A clamped row changes nothing, but testing for it costs more than adding zero.
  add(linAcc[a], row.weightedLinearA);
  add(angAcc[a], row.weightedAngularA);
  if (twoBody) {
    add(linAcc[b], row.weightedLinearB);
    add(angAcc[b], row.weightedAngularB);
  }
}

// Four rows of the same wave and kind take their steps together: no two of them share a body,
// so reading all four rows' bodies before any of them moves changes nothing. Each lane does a
// row's operations of stepRow in the same order, so every impulse keeps its bits.
template <bool twoBody>
inline void stepBatch(const KtPhysicsRowBatch& batch, const float* lo, const float* hi, KtVector4* linAcc,
                      KtVector4* angAcc) {
  KtPhysicsSolverRow* const* rows = batch.rows;
#if defined(__SSE2__)
  __m128 t[4];
  for (int k = 0; k < 4; ++k) {
    const KtPhysicsSolverRow& row = *rows[k];
    const int32_t a = batch.a[k];
    __m128 v = _mm_mul_ps(_mm_load_ps(&row.linearA.x), _mm_load_ps(&linAcc[a].x));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_load_ps(&row.angularA.x), _mm_load_ps(&angAcc[a].x)));
    if (twoBody) {
      const int32_t b = batch.b[k];
      v = _mm_add_ps(v, _mm_mul_ps(_mm_load_ps(&row.linearB.x), _mm_load_ps(&linAcc[b].x)));
      v = _mm_add_ps(v, _mm_mul_ps(_mm_load_ps(&row.angularB.x), _mm_load_ps(&angAcc[b].x)));
    }
    t[k] = v;
  }
  _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);  // lanes x, y, z of the four rows
  const __m128 jv = _mm_add_ps(_mm_add_ps(t[0], t[1]), t[2]);
  const __m128 impulse = _mm_setr_ps(rows[0]->impulse, rows[1]->impulse, rows[2]->impulse, rows[3]->impulse);
  const __m128 base = _mm_sub_ps(_mm_add_ps(impulse, _mm_load_ps(batch.rhs)),
                                 _mm_mul_ps(_mm_load_ps(batch.softness), impulse));
  const __m128 next = _mm_sub_ps(base, jv);
  const __m128 l = _mm_load_ps(lo);
  const __m128 below = _mm_cmplt_ps(next, l);
  const __m128 clamped = _mm_or_ps(_mm_and_ps(below, l), _mm_andnot_ps(below, _mm_min_ps(_mm_load_ps(hi), next)));
  alignas(16) float out[4];
  _mm_store_ps(out, clamped);
  const __m128 step = _mm_sub_ps(clamped, impulse);
  auto add = [](KtVector4& acc, const KtVector4& w, __m128 delta) {
    _mm_store_ps(&acc.x, _mm_add_ps(_mm_load_ps(&acc.x), _mm_mul_ps(_mm_load_ps(&w.x), delta)));
  };
  auto lane = [&](int k, __m128 delta) {
    KtPhysicsSolverRow& row = *rows[k];
    row.impulse = out[k];
    add(linAcc[batch.a[k]], row.weightedLinearA, delta);
    add(angAcc[batch.a[k]], row.weightedAngularA, delta);
    if (twoBody) {
      add(linAcc[batch.b[k]], row.weightedLinearB, delta);
      add(angAcc[batch.b[k]], row.weightedAngularB, delta);
    }
  };
  lane(0, _mm_shuffle_ps(step, step, 0x00));
  lane(1, _mm_shuffle_ps(step, step, 0x55));
  lane(2, _mm_shuffle_ps(step, step, 0xaa));
  lane(3, _mm_shuffle_ps(step, step, 0xff));
#else
  for (int k = 0; k < 4; ++k) stepRow<twoBody>(*rows[k], lo[k], hi[k], linAcc, angAcc, batch.a[k], batch.b[k]);
#endif
}
} // namespace

KtPhysicsSolverSettings KtPhysicsSolverSettings::fromWords(const uint32_t* w) {
  KtPhysicsSolverSettings s;
  s.maxBodies = w[0];
  s.maxConstraints = w[1];
  s.maxRows = w[2];
  s.defaultCfm = asFloat(w[3]);
  s.erp = asFloat(w[4]);
  s.slop = asFloat(w[5]);
  s.velocityIterations = w[6];
  s.overRelaxation = asFloat(w[7]);
  for (int i = 0; i < 4; ++i) s.positionParameters[i] = asFloat(w[8 + i]);
  s.correctionFactor = asFloat(w[12]);
  s.positionIterations = w[13];
  return s;
}

KtPhysicsIslandSolver::KtPhysicsIslandSolver(const KtPhysicsSolverSettings& settings, KtPhysicsSimulation* simulation)
    : m_settings(settings), m_simulation(simulation), m_gravity(simulation->gravity),
      m_soft(simulation->allocator, settings.softBodySet) {
  KtIAllocPool* heap = simulation->allocator;
  const uint32_t bodies = settings.maxBodies;
  m_bodies = take<KtPhysicsSimBody*>(heap, bodies);
  m_inverseMass = take<float>(heap, bodies);
  m_inverseInertia = take<KtMatrix4>(heap, bodies);
  m_linearAcceleration = take<KtVector4>(heap, bodies + 1);  // and the slot of "no body"
  m_angularAcceleration = take<KtVector4>(heap, bodies + 1);
  m_constraints = take<KtPhysicsContactConstraint*>(heap, settings.maxConstraints);
  m_joints = take<KtPhysicsJoint*>(heap, settings.maxConstraints);
  m_rows = take<KtPhysicsSolverRow>(heap, settings.maxRows);
  m_order = take<uint32_t>(heap, settings.maxRows);
  m_primaryOrder = take<uint32_t>(heap, settings.maxRows);
  m_rowKey = take<uint32_t>(heap, settings.maxRows);
  m_bodyWave = take<uint32_t>(heap, bodies + 1);
  m_keyStart = take<uint32_t>(heap, 2 * settings.maxRows + 4);
  m_items = take<uint32_t>(heap, settings.maxRows);
  m_batches = take<KtPhysicsRowBatch>(heap, settings.maxRows / 4);
  m_ready = m_bodies != nullptr && m_inverseMass != nullptr && m_inverseInertia != nullptr &&
            m_linearAcceleration != nullptr && m_angularAcceleration != nullptr && m_constraints != nullptr &&
            m_joints != nullptr && m_rows != nullptr && m_order != nullptr && m_primaryOrder != nullptr &&
            m_rowKey != nullptr && m_bodyWave != nullptr && m_keyStart != nullptr && m_items != nullptr &&
            m_batches != nullptr && m_soft.isReady();
  if (!m_ready) (void)KT_FAIL(KtErr::kNoMemory, "no room for an island solver");  // isReady answers it
  reset();
}

KtPhysicsIslandSolver::~KtPhysicsIslandSolver() {
  KtIAllocPool* heap = m_simulation->allocator;
  void* blocks[] = {m_bodies, m_inverseMass, m_inverseInertia, m_linearAcceleration, m_angularAcceleration,
                    m_constraints, m_joints, m_rows, m_order, m_primaryOrder, m_rowKey, m_bodyWave,
                    m_keyStart, m_items, m_batches};
  for (void* b : blocks)
    if (b != nullptr) (void)heap->deallocate(b);  // came from this heap
}

void KtPhysicsIslandSolver::reset() {
  islands = nullptr;
  islandCount = 0;
  load = 0;
  m_bodyCount = 0;
  m_pairContacts = 0;
  m_worldContacts = 0;
  m_pairJoints = 0;
  m_worldJoints = 0;
  m_pairJointRows = 0;
  m_rowCount = 0;
  m_primaryRows = 0;
  m_observerCount = 0;
}

void KtPhysicsIslandSolver::setObservers(uint32_t count, const float* scales, const KtVector4* positions) {
  if (count > kPhysicsMaxObservers)
    KtLog::outputArgs("ENGINE", "island solver: %u observers, the freeze test reads the first %u\n", count,
                      kPhysicsMaxObservers);
  m_observerCount = count < kPhysicsMaxObservers ? count : kPhysicsMaxObservers;
  for (uint32_t i = 0; i < m_observerCount; ++i) {
    m_observerScales[i] = scales[i];
    m_observerPositions[i] = positions[i];
  }
}

void KtPhysicsIslandSolver::classify(KtPhysicsIsland* island, bool withContacts) {
  // Pair items first, then world items, each in island order; contacts and joints apart.
  m_pairContacts = 0;
  m_worldContacts = 0;
  m_pairJoints = 0;
  m_worldJoints = 0;
  for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext) {
    if ((c->flags & kPhysicsConstraintDisabled) != 0) continue;
    const bool contact = (c->flags & kPhysicsConstraintContact) != 0;
    if (contact && !withContacts) continue;
    const bool world = c->bodyB == nullptr || c->bStatic != 0;
    if (!world) ++(contact ? m_pairContacts : m_pairJoints);
  }
  uint32_t pair = 0;
  uint32_t world = m_pairContacts;
  uint32_t pairJoint = 0;
  uint32_t worldJoint = m_pairJoints;
  for (KtPhysicsConstraintRecord* c = island->firstConstraint; c != nullptr; c = c->islandNext) {
    if ((c->flags & kPhysicsConstraintDisabled) != 0) continue;
    const bool isWorld = c->bodyB == nullptr || c->bStatic != 0;
    if ((c->flags & kPhysicsConstraintContact) == 0) {
      // Every joint a world makes is a KtPhysicsJoint.
      c->updateSolverIndices();
      m_joints[isWorld ? worldJoint++ : pairJoint++] = static_cast<KtPhysicsJoint*>(c);
      continue;
    }
    if (!withContacts) continue;
    auto* contact = static_cast<KtPhysicsContactConstraint*>(c);
    contact->updateSolverIndices();
    m_constraints[isWorld ? world++ : pair++] = contact;
  }
  m_worldContacts = world - m_pairContacts;
  m_worldJoints = worldJoint - m_pairJoints;
}

uint32_t KtPhysicsIslandSolver::countJointRows() {
  m_pairJointRows = 0;
  uint32_t rows = 0;
  for (uint32_t k = 0; k < m_pairJoints + m_worldJoints; ++k) {
    KtPhysicsJoint::countRows(m_joints[k]);
    rows += static_cast<uint32_t>(m_joints[k]->rowCount);
    if (k + 1 == m_pairJoints) m_pairJointRows = rows;
  }
  return rows;
}

void KtPhysicsIslandSolver::buildJointRows(KtPhysicsRowContext& ctx) {
  for (uint32_t k = 0; k < m_pairJoints + m_worldJoints; ++k) KtPhysicsJoint::buildRows(m_joints[k], ctx);
}

void KtPhysicsIslandSolver::gatherJoints(const KtPhysicsRowContext& ctx) {
  const KtPhysicsSolverRow* pairRow = m_rows + m_pairContacts;
  const KtPhysicsSolverRow* worldRow = m_rows + m_pairContacts + m_pairJointRows + m_worldContacts;
  for (uint32_t k = 0; k < m_pairJoints + m_worldJoints; ++k) {
    const KtPhysicsSolverRow*& row = k < m_pairJoints ? pairRow : worldRow;
    KtPhysicsJoint::gatherImpulses(m_joints[k], row, ctx);
    row += m_joints[k]->rowCount;
  }
}

void KtPhysicsIslandSolver::storeInertia(uint32_t i, const KtPhysicsSimBody* b) {
  if (b->hasKind(Kind::rotates)) {
    m_inverseInertia[i] = b->worldInverseInertia;
  } else {
    for (KtVector4& c : m_inverseInertia[i].col) c = KtVector4{};
  }
}

void KtPhysicsIslandSolver::scaleMasses(float massScale) {
  for (uint32_t i = 0; i < m_bodyCount; ++i) {
    m_inverseMass[i] *= massScale;
    for (KtVector4& c : m_inverseInertia[i].col) c = scale(c, massScale);
  }
}

uint32_t KtPhysicsIslandSolver::solveIsland(KtPhysicsIsland* island, float dt) {
  if (m_settings.velocityIterations == 0) return kPhysicsIslandSolved;
  if (!isReady() || !(dt > 0.0f)) return kPhysicsIslandSleeps;
  uint32_t bodies = 0;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland)
    if (!b->hasState(State::leftOut)) ++bodies;
  if (bodies > m_settings.maxBodies || island->constraintCount > m_settings.maxConstraints) return kPhysicsIslandSleeps;
  // Bodies are numbered first: the constraints read their solver indices.
  uint32_t numbered = 0;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland)
    b->solverIndex = b->hasState(State::leftOut) ? -1 : static_cast<int32_t>(numbered++);
  classify(island, true);
  const bool worldConstraints = m_worldContacts + m_worldJoints > 0;
  const float observerFactor = island->bodyCount > 2 ? 1.0f : 0.5f;
  float scales[kPhysicsMaxObservers];
  for (uint32_t i = 0; i < m_observerCount; ++i) scales[i] = m_observerScales[i] * observerFactor;
  uint32_t maySleep = 0;
  uint32_t withFreeze = 0;
  uint32_t beyond = 0;
  float minInverseMass = FLT_MAX;
  m_bodyCount = 0;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland) {
    if (b->hasState(State::leftOut)) continue;
    const uint32_t i = m_bodyCount++;
    m_bodies[i] = b;
    b->solverIndex = static_cast<int32_t>(i);
    maySleep += KtPhysicsSimBody::updateSleepTimer(b, dt) != 0 ? 1u : 0u;
    if (m_observerCount > 0 && worldConstraints && KtPhysicsSimBody::hasFreezeDistance(b) != 0) {
      ++withFreeze;
      if (KtPhysicsSimBody::isBeyondFreezeDistance(b, m_observerCount, m_observerPositions, scales) != 0) ++beyond;
    }
    KtPhysicsSimBody::applyWorldForces(b, dt, m_gravity);
    KtPhysicsSimBody::clearContactForce(b);
    storeInertia(i, b);
    m_inverseMass[i] = b->hasKind(Kind::dynamic) ? b->inverseMass : 0.0f;
    if (m_inverseMass[i] > 0.0f && m_inverseMass[i] < minInverseMass) minInverseMass = m_inverseMass[i];
  }
  if (maySleep == m_bodyCount) return kPhysicsIslandSleeps;
  if (withFreeze > 0 && beyond == withFreeze) return kPhysicsIslandFrozen;
  const float massScale = minInverseMass == FLT_MAX ? 1.0f : 1.0f / minInverseMass;
  scaleMasses(massScale);
  m_soft.setContacts(m_constraints, m_pairContacts, m_worldContacts);
  if (m_soft.gatherSoftBodies() > 0) m_soft.initialise(dt);
  if (!velocitySolve(dt, massScale)) return kPhysicsIslandSleeps;
  m_soft.batch(dt);
  positionPass();
  finishBodies(dt, true);
  return kPhysicsIslandSolved;
}

void KtPhysicsIslandSolver::finishBodies(float dt, bool pendingShift) {
  for (uint32_t i = 0; i < m_bodyCount; ++i) {
    KtPhysicsSimBody* b = m_bodies[i];
    KtPhysicsSimBody::clearForce(b);
    KtPhysicsSimBody::clearTorque(b);
    KtPhysicsSimBody::applyDeceleration(b, dt);
    KtPhysicsSimBody::clampVelocities(b);
    if (pendingShift) KtPhysicsSimBody::applyPendingShift(b);
  }
}

uint32_t KtPhysicsIslandSolver::solveIslandSubStepped(KtPhysicsIsland* island, float dt, uint32_t subSteps,
                                                      const KtVector4& gravity) {
  if (!isReady() || !(dt > 0.0f) || subSteps == 0) return kPhysicsIslandSleeps;
  if (island->bodyCount > m_settings.maxBodies || island->constraintCount > m_settings.maxConstraints)
    return kPhysicsIslandSleeps;
  m_bodyCount = 0;
  float minInverseMass = FLT_MAX;
  for (KtPhysicsSimBody* b = island->firstBody; b != nullptr; b = b->nextInIsland) {
    const uint32_t i = m_bodyCount++;
    m_bodies[i] = b;
    b->solverIndex = static_cast<int32_t>(i);
    m_inverseMass[i] = b->hasKind(Kind::dynamic) ? b->inverseMass : 0.0f;
    if (m_inverseMass[i] > 0.0f && m_inverseMass[i] < minInverseMass) minInverseMass = m_inverseMass[i];
  }
  classify(island, false);
  const float massScale = minInverseMass == FLT_MAX ? 1.0f : 1.0f / minInverseMass;
  for (uint32_t i = 0; i < m_bodyCount; ++i) m_inverseMass[i] *= massScale;
  const float h = dt / static_cast<float>(subSteps);
  for (uint32_t step = 0; step < subSteps; ++step) {
    for (uint32_t i = 0; i < m_bodyCount; ++i) {
      KtPhysicsSimBody* b = m_bodies[i];
      KtPhysicsSimBody::integrate(b, h, b, 0);
      KtPhysicsSimBody::applyWorldForces(b, h, gravity);
      storeInertia(i, b);
      for (KtVector4& c : m_inverseInertia[i].col) c = scale(c, massScale);
    }
    if (!velocitySolve(h, massScale)) return kPhysicsIslandSleeps;
    positionPass();
    finishBodies(h, false);
  }
  return kPhysicsIslandSolved;
}

// Gauss-Seidel takes the rows one after another, and a row reads what the rows before it left
// in its bodies' accelerations (a friction row also its normal rows' impulses). Rows that share
// no body are independent: the iterations may take them in either order as long as every body
// sees its own rows in the built order. A row's wave is one more than the last wave of its
// bodies and of its normal rows, so no two rows of a wave share a body; taking the rows wave by
// wave gives every row the same inputs, bit for bit, as the built order, but a row no longer
// waits for the one just before it, and the processor overlaps their arithmetic. Within a wave
// the two-body rows come first, so the row kind changes rarely.
void KtPhysicsIslandSolver::scheduleRows() {
  const uint32_t count = m_rowCount;
  const uint32_t none = m_bodyCount;
  for (uint32_t i = 0; i <= none; ++i) m_bodyWave[i] = 0;
  uint32_t waves = 0;
  for (uint32_t r = 0; r < count; ++r) {
    const KtPhysicsSolverRow& row = m_rows[r];
    const uint32_t a = row.indexA >= 0 ? static_cast<uint32_t>(row.indexA) : none;
    uint32_t wave = m_bodyWave[a];
    if (row.indexB >= 0 && m_bodyWave[row.indexB] > wave) wave = m_bodyWave[row.indexB];
    if (row.boundRow != nullptr) {
      const uint32_t* normal = m_rowKey + (row.boundRow - m_rows);
      for (int32_t k = 0; k < row.boundCount; ++k)
        if ((normal[k] >> 1) > wave) wave = normal[k] >> 1;
    }
    ++wave;
    m_rowKey[r] = 2 * wave + (row.indexB >= 0 ? 0u : 1u);
    m_bodyWave[a] = wave;
    if (row.indexB >= 0) m_bodyWave[row.indexB] = wave;
    if (wave > waves) waves = wave;
  }
  // A counting sort by key; equal keys keep the built order.
  const uint32_t keys = 2 * waves + 2;
  for (uint32_t k = 0; k <= keys; ++k) m_keyStart[k] = 0;
  for (uint32_t r = 0; r < count; ++r) ++m_keyStart[m_rowKey[r] + 1];
  for (uint32_t k = 1; k <= keys; ++k) m_keyStart[k] += m_keyStart[k - 1];
  for (uint32_t r = 0; r < count; ++r) m_order[m_keyStart[m_rowKey[r]]++] = r;
  // The primary rows come before every dependent row in the built order, so their waves are
  // the same without the dependent rows.
  uint32_t primary = 0;
  for (uint32_t i = 0; i < count; ++i) {
    m_primaryOrder[primary] = m_order[i];  // kept only when primary, without a branch
    primary += m_order[i] < m_primaryRows ? 1u : 0u;
  }
}

// The visiting order as items: a batch of four rows of one wave and kind (2 x batch + 1), or a
// row alone (2 x row), for the rest of a run of fewer than four.
uint32_t KtPhysicsIslandSolver::packBatches(const uint32_t* order, uint32_t count) {
  const int32_t none = static_cast<int32_t>(m_bodyCount);
  uint32_t items = 0;
  uint32_t batches = 0;
  for (uint32_t i = 0; i < count;) {
    // The run of rows of one wave and kind starting at i.
    const uint32_t key = m_rowKey[order[i]];
    uint32_t end = i + 1;
    while (end < count && m_rowKey[order[end]] == key) ++end;
    for (; end - i >= 4; ++batches) {
      KtPhysicsRowBatch& batch = m_batches[batches];
      batch.twoBody = (key & 1u) == 0 ? 1 : 0;
      batch.bounded = 0;
      for (uint32_t k = 0; k < 4; ++k, ++i) {
        KtPhysicsSolverRow& row = m_rows[order[i]];
        batch.rows[k] = &row;
        batch.rhs[k] = row.rhs;
        batch.softness[k] = row.positionTarget;
        batch.lo[k] = row.lo;
        batch.hi[k] = row.hi;
        batch.a[k] = row.indexA >= 0 ? row.indexA : none;
        batch.b[k] = row.indexB;
        if (row.boundRow != nullptr) batch.bounded = 1;
      }
      m_items[items++] = 2 * batches + 1;
    }
    for (; i < end; ++i) m_items[items++] = 2 * order[i];
  }
  return items;
}

void KtPhysicsIslandSolver::iterateRows(const uint32_t* order, uint32_t count, uint32_t iterations) {
  KtVector4* linAcc = m_linearAcceleration;
  KtVector4* angAcc = m_angularAcceleration;
  // Slot m_bodyCount stands for a missing body A: its Jacobian parts are zero, so it stays zero.
  for (uint32_t i = 0; i <= m_bodyCount; ++i) {
    linAcc[i] = KtVector4{};
    angAcc[i] = KtVector4{};
  }
  const int32_t none = static_cast<int32_t>(m_bodyCount);
  const uint32_t items = packBatches(order, count);
  for (uint32_t it = 0; it < iterations; ++it) {
    // A friction row's bounds scale the summed normal impulse of its run, final for this
    // iteration once the row's turn comes; rows of one run often follow each other, so the
    // sum is kept until another run's row comes.
    const KtPhysicsSolverRow* summed = nullptr;
    float normal = 0.0f;
    auto bounds = [&](const KtPhysicsSolverRow& row, float& lo, float& hi) {
      lo = row.lo;
      hi = row.hi;
      if (row.boundRow == nullptr) return;
      if (row.boundRow != summed) {
        summed = row.boundRow;
        normal = 0.0f;
        for (int32_t k = 0; k < row.boundCount; ++k) normal += row.boundRow[k].impulse;
      }
      lo = row.lo * normal;
      hi = row.hi * normal;
    };
    for (uint32_t n = 0; n < items; ++n) {
      const uint32_t item = m_items[n];
      if ((item & 1u) == 0) {
        KtPhysicsSolverRow& row = m_rows[item >> 1];
        float lo;
        float hi;
        bounds(row, lo, hi);
        const int32_t a = row.indexA >= 0 ? row.indexA : none;
        if (row.indexB >= 0)
          stepRow<true>(row, lo, hi, linAcc, angAcc, a, row.indexB);
        else
          stepRow<false>(row, lo, hi, linAcc, angAcc, a, none);
        continue;
      }
      const KtPhysicsRowBatch& batch = m_batches[item >> 1];
      const float* lo = batch.lo;
      const float* hi = batch.hi;
      alignas(16) float boundLo[4];
      alignas(16) float boundHi[4];
      if (batch.bounded != 0) {
        for (uint32_t k = 0; k < 4; ++k) bounds(*batch.rows[k], boundLo[k], boundHi[k]);
        lo = boundLo;
        hi = boundHi;
      }
      if (batch.twoBody != 0)
        stepBatch<true>(batch, lo, hi, linAcc, angAcc);
      else
        stepBatch<false>(batch, lo, hi, linAcc, angAcc);
    }
  }
}

bool KtPhysicsIslandSolver::velocitySolve(float dt, float massScale) {
  const uint32_t contacts = m_pairContacts + m_worldContacts;
  // Row counts: contacts of one body pair are consecutive, the last of a run adds friction.
  uint32_t primary = contacts;
  uint32_t dependent = 0;
  for (uint32_t k = 0; k < contacts; ++k) {
    KtPhysicsContactConstraint* c = m_constraints[k];
    const bool world = k >= m_pairContacts;
    const bool last = world ? k + 1 == contacts : k + 1 == m_pairContacts;
    if (world)
      KtPhysicsContactConstraint::countRowsOneBody(c, last ? -1 : m_constraints[k + 1]->solverIndexA);
    else
      KtPhysicsContactConstraint::countRows(c, last ? -1 : m_constraints[k + 1]->solverIndexA,
                                            last ? -1 : m_constraints[k + 1]->solverIndexB);
    dependent += static_cast<uint32_t>(c->rowCount - c->normalRowCount);
  }
  primary += countJointRows();
  const uint32_t rowCount = primary + dependent;
  m_rowCount = 0;
  m_primaryRows = 0;
  if (rowCount > m_settings.maxRows) return false;
  m_rowCount = rowCount;
  m_primaryRows = primary;
  const float inverseStep = 1.0f / dt;
  KtVector4* linAcc = m_linearAcceleration;
  KtVector4* angAcc = m_angularAcceleration;
  if (rowCount > 0) {
    // Cleared in one go, which stores whole cache lines without reading them first, then the
    // fields whose start is not zero.
    memset(static_cast<void*>(m_rows), 0, sizeof(KtPhysicsSolverRow) * rowCount);
    const KtPhysicsSolverRow blank;
    for (uint32_t r = 0; r < rowCount; ++r) {
      KtPhysicsSolverRow& row = m_rows[r];
      row.cfm = m_settings.defaultCfm;
      row.lo = blank.lo;
      row.hi = blank.hi;
      row.indexA = blank.indexA;
      row.indexB = blank.indexB;
      row.normaliser = blank.normaliser;
      row.velocityScale = blank.velocityScale;
    }
    KtPhysicsRowContext ctx;
    ctx.inverseStep = inverseStep;
    ctx.defaultErp = m_settings.erp;
    ctx.slop = m_settings.slop;
    ctx.defaultCfm = m_settings.defaultCfm;
    ctx.impulseScale = massScale * inverseStep;  // force = impulse x mass scale
    ctx.nextTwoBodyRow = m_rows;
    ctx.nextOneBodyRow = m_rows + m_pairContacts + m_pairJointRows;
    uint32_t pairDependent = 0;
    for (uint32_t k = 0; k < m_pairContacts; ++k)
      pairDependent += static_cast<uint32_t>(m_constraints[k]->rowCount - m_constraints[k]->normalRowCount);
    ctx.nextTwoBodyFriction = m_rows + primary;
    ctx.nextOneBodyFriction = m_rows + primary + pairDependent;
    for (uint32_t k = 0; k < contacts; ++k) {
      if (k < m_pairContacts)
        KtPhysicsContactConstraint::buildRows(m_constraints[k], ctx);
      else
        KtPhysicsContactConstraint::buildRowsOneBody(m_constraints[k], ctx);
    }
    // Joints measure impulses over the step: impulse x mass scale.
    KtPhysicsRowContext jointCtx = ctx;
    jointCtx.impulseScale = massScale;
    jointCtx.nextTwoBodyRow = m_rows + m_pairContacts;
    jointCtx.nextOneBodyRow = m_rows + m_pairContacts + m_pairJointRows + m_worldContacts;
    buildJointRows(jointCtx);
    // Free accelerations, then each row's right-hand side, weights and scale.
    for (uint32_t i = 0; i < m_bodyCount; ++i) {
      const KtPhysicsSimBody* b = m_bodies[i];
      linAcc[i] = scale(b->linearVelocity, inverseStep);
      angAcc[i] = scale(b->angularVelocity, inverseStep);
      if (b->hasKind(Kind::dynamic)) {
        linAcc[i] = add(linAcc[i], scale(b->force, b->inverseMass));
        angAcc[i] = add(angAcc[i], mul3(b->worldInverseInertia, b->torque));
      }
    }
    for (uint32_t r = 0; r < rowCount; ++r) {
      KtPhysicsSolverRow& row = m_rows[r];
      row.rhs = row.rhs * inverseStep - rowDot(row, linAcc, angAcc);
      const float softness = row.cfm * inverseStep;
      if (row.indexA >= 0) {
        row.weightedLinearA = scale(row.linearA, m_inverseMass[row.indexA]);
        row.weightedAngularA = mul3(m_inverseInertia[row.indexA], row.angularA);
      }
      if (row.indexB >= 0) {
        row.weightedLinearB = scale(row.linearB, m_inverseMass[row.indexB]);
        row.weightedAngularB = mul3(m_inverseInertia[row.indexB], row.angularB);
      }
      row.diagonal = dot3(row.linearA, row.weightedLinearA) + dot3(row.angularA, row.weightedAngularA) +
                     dot3(row.linearB, row.weightedLinearB) + dot3(row.angularB, row.weightedAngularB);
      const float denominator = row.diagonal + softness;
      const float g = denominator > 0.0f ? m_settings.overRelaxation / denominator : 0.0f;
      row.velocityScale = g;
      row.normaliser = g;
      row.linearA = scale(row.linearA, g);
      row.angularA = scale(row.angularA, g);
      row.linearB = scale(row.linearB, g);
      row.angularB = scale(row.angularB, g);
      row.rhs *= g;
      row.positionTarget = g * softness;  // the softness term of the iteration
      row.impulse = 0.0f;
    }
    scheduleRows();
    iterateRows(m_order, rowCount, m_settings.velocityIterations);
    KtPhysicsRowContext report;
    report.inverseStep = inverseStep;
    report.impulseScale = massScale * inverseStep;
    for (uint32_t k = 0; k < contacts; ++k)
      KtPhysicsContactConstraint::applyResult(m_constraints[k], &m_rows[contactRow(k)], report);
    report.impulseScale = massScale;
    report.stiffnessScale = jointCtx.stiffnessScale;
    gatherJoints(report);
  } else {
    for (uint32_t i = 0; i < m_bodyCount; ++i) {
      linAcc[i] = KtVector4{};
      angAcc[i] = KtVector4{};
    }
  }
  for (uint32_t i = 0; i < m_bodyCount; ++i) {
    KtPhysicsSimBody* b = m_bodies[i];
    b->linearVelocity = add(b->linearVelocity, scale(linAcc[i], dt));
    b->angularVelocity = add(b->angularVelocity, scale(angAcc[i], dt));
    if (b->hasKind(Kind::dynamic)) {
      b->linearVelocity = add(b->linearVelocity, scale(b->force, b->inverseMass * dt));
      b->angularVelocity = add(b->angularVelocity, scale(mul3(b->worldInverseInertia, b->torque), dt));
    }
    b->linearVelocity.w = 0.0f;
    b->angularVelocity.w = 0.0f;
  }
  return true;
}

// Moves the bodies out of what the velocity solve left of the penetration: the primary rows
// again, each asking for a displacement instead of a velocity. Dependent rows take no part.
void KtPhysicsIslandSolver::positionPass() {
  const float factor = m_settings.correctionFactor;
  if (m_settings.positionIterations == 0 || !(factor > 0.0f) || m_primaryRows == 0) return;
  const float* p = m_settings.positionParameters;  // softness, error reduction, largest move, slop
  KtPhysicsRowContext ctx;
  ctx.defaultErp = p[1] * factor;
  ctx.slop = p[3];
  ctx.jointSlop = p[3];
  ctx.correctionNeeded = 0;
  for (uint32_t r = 0; r < m_primaryRows; ++r) {
    KtPhysicsSolverRow& row = m_rows[r];
    row.rhs = 0.0f;
    row.positionTarget = 0.0f;
    row.cfm = p[0];
    // Only the sign of a bound carries over: the pass moves, it does not limit force.
    row.lo = row.lo == 0.0f ? 0.0f : -FLT_MAX;
    row.hi = row.hi == 0.0f ? 0.0f : FLT_MAX;
  }
  const uint32_t contacts = m_pairContacts + m_worldContacts;
  for (uint32_t k = 0; k < contacts; ++k)
    KtPhysicsContactConstraint::finishRows(m_constraints[k], &m_rows[contactRow(k)], ctx);
  KtPhysicsSolverRow* pairRow = m_rows + m_pairContacts;
  KtPhysicsSolverRow* worldRow = m_rows + m_pairContacts + m_pairJointRows + m_worldContacts;
  for (uint32_t k = 0; k < m_pairJoints + m_worldJoints; ++k) {
    KtPhysicsSolverRow*& row = k < m_pairJoints ? pairRow : worldRow;
    KtPhysicsJoint::prepareCorrection(m_joints[k], row, ctx);
    row += m_joints[k]->rowCount;
  }
  if (ctx.correctionNeeded == 0) return;
  for (uint32_t r = 0; r < m_primaryRows; ++r) {
    KtPhysicsSolverRow& row = m_rows[r];
    const float target = std::fmax(-p[2], std::fmin(row.positionTarget, p[2]));
    const float denominator = row.cfm + row.diagonal;
    const float s = denominator > 0.0f ? factor / denominator : 0.0f;
    const float j = row.velocityScale > 0.0f ? s / row.velocityScale : 0.0f;
    row.linearA = scale(row.linearA, j);
    row.angularA = scale(row.angularA, j);
    row.linearB = scale(row.linearB, j);
    row.angularB = scale(row.angularB, j);
    row.rhs = target * s;
    row.positionTarget = row.cfm * s;  // the softness term again
    row.impulse = 0.0f;
  }
  iterateRows(m_primaryOrder, m_primaryRows, m_settings.positionIterations);
  for (uint32_t i = 0; i < m_bodyCount; ++i)
    KtPhysicsSimBody::applyPositionCorrection(m_bodies[i], m_linearAcceleration[i], m_angularAcceleration[i], 1);
}
