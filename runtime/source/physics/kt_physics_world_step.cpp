// The world's step: clamped sub-steps with the last one staged, the contact and constraint
// dispatch after each sub-step, game-made contacts, and gathering the geometries that
// overlap a geometry.
#include "physics/kt_physics_world.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_contact_constraint.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_object.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>

// A world without a simulation counts as idle, so callers that pass this gate with true may use
// m_simulation without their own null test.
bool KtPhysicsWorld::isStepInProgress() const { return m_simulation != nullptr && m_simulation->phase != 0; }

// Works in rates rather than lengths. With m_minStepRate 60, m_maxStepRate 240 and dt 0.0625 the
// rate is 16, the quotient 3.75 and n becomes 4, so r is 64: three whole sub-steps of 1/64 run
// here and the fourth is begun, to be completed through advanceStep and finishStep.
void KtPhysicsWorld::step(float dt) {
  // The negated comparison also turns away a NaN dt, which a plain dt <= limit test would let
  // through.
  if (m_simulation == nullptr || !(dt > 0.000001f)) return;
  // While a staged step runs, its jobs may still write the contacts: no sub-step, no dispatch.
  if (isStepInProgress()) return;
  const float rate = 1.0f / dt;
  // A dt shorter than the shortest allowed step is stretched to it, so the simulation then
  // advances by more time than was passed in.
  if (rate > m_maxStepRate) {
    (void)m_simulation->beginStep(1.0f / m_maxStepRate);  // idle: the step begins
    return;
  }
  if (rate >= m_minStepRate) {
    (void)m_simulation->beginStep(dt);  // idle: the step begins
    return;
  }
  const float quotient = m_minStepRate / rate;
  int32_t n = static_cast<int32_t>(quotient);
  if (static_cast<float>(n) < quotient) ++n;
  // With the cap at 2 in the example above, r would be 32 and is raised to 60 below: 2/60 of a
  // second is simulated and the rest of dt is dropped.
  if (n > m_maxSubSteps) n = m_maxSubSteps;
  // The quotient is at least 1 here, so this leaves early only when m_maxSubSteps is below 1.
  if (n < 1) return;
  float r = rate * static_cast<float>(n);
  // The upper limit matters when rounding n up overshoots a narrow range: limits 60 and 70 with a
  // rate of 50 give n 2 and r 100, cut to 70.
  r = r > m_maxStepRate ? m_maxStepRate : (r < m_minStepRate ? m_minStepRate : r);
  for (int32_t i = 0; i + 1 < n; ++i) {
    (void)m_simulation->runStep(1.0f / r);  // idle here: it runs
    // Callbacks for this sub-step run before the next one starts, while the simulation still holds
    // its dt and its new contacts.
    dispatch();
  }
  (void)m_simulation->beginStep(1.0f / r);  // idle: the step begins
}

void KtPhysicsWorld::advanceStep() {
  if (isStepInProgress()) m_simulation->advancePhase();
}

// Dispatch has to follow the simulation's own finish, and the idle test keeps a call without a
// running step from reporting contacts again.
void KtPhysicsWorld::finishStep() {
  if (!isStepInProgress()) return;
  m_simulation->finishStep();
  dispatch();
}

// Needs a simulation, which step and finishStep have established. New contacts go out first with
// isNew 1 and their list is emptied, then the contacts of the collected pairs with isNew 0, then
// the joints.
void KtPhysicsWorld::dispatch() {
  KtPhysicsCollisionSystem& c = *m_simulation->getCollisionSystem();
  const float length = m_simulation->dt;
  KtPhysicsContactConstraint* fresh = c.getNewContacts();
  for (uint32_t i = 0; i < c.getNewContactCount(); ++i) dispatchContact(fresh[i], 1, length);
  c.clearNewContacts();
  for (const KtPhysicsBroadphasePair* p = c.getCollectedPairs(); p != nullptr; p = p->collectedNext)
    for (uint16_t k = 0; k < p->contactCount; ++k) dispatchContact(p->contacts[k], 0, length);
  dispatchConstraintReports();
}

void KtPhysicsWorld::dispatchContact(const KtPhysicsContactConstraint& record, int32_t isNew, float length) {
  KtPhysicsGeometry* a = record.geometryA != nullptr ? record.geometryA->handle : nullptr;
  KtPhysicsGeometry* b = record.geometryB != nullptr ? record.geometryB->handle : nullptr;
  const KtPhysicsContactCallback cbA = a != nullptr ? a->contactFunction : nullptr;
  const KtPhysicsContactCallback cbB = b != nullptr ? b->contactFunction : nullptr;
  if (cbA == nullptr && cbB == nullptr) return;
  KtPhysicsContact contact;
  KtPhysicsContactConstraint::fillContact(&record, contact);
  const uintptr_t userA = a != nullptr ? a->contactUser : 0;
  const uintptr_t userB = b != nullptr ? b->contactUser : 0;
  // Two geometries sharing both function and user value get one call for the contact; the same
  // function with user values 7 and 9 is called twice.
  if (cbA != nullptr && cbA == cbB && userA == userB) {
    cbA(contact, length, isNew, userA);
    return;
  }
  if (cbA != nullptr) cbA(contact, length, isNew, userA);
  if (cbB != nullptr) cbB(contact, length, isNew, userB);
}

void KtPhysicsWorld::dispatchConstraintReports() {
  const float length = m_simulation->dt;
  // A break callback may destroy its joint: the next one is taken first.
  for (KtPhysicsJointBase *j = m_simulation->constraints, *next = nullptr; j != nullptr; j = next) {
    next = j->nextInSimulation;
    const KtPhysicsConstraint* handle = j->handle;
    if (handle == nullptr) continue;
    const auto* joint = static_cast<const KtPhysicsJoint*>(j);  // the world makes only these
    // Everything is read before the first call: a callback may destroy the joint.
    const KtPhysicsConstraintCallback onReport = handle->reportCallback;
    // A broken joint with both callbacks gets the ordinary report first and the break second, from
    // the same report.
    const KtPhysicsConstraintCallback onBreak = joint->broken != 0 ? handle->breakCallback : nullptr;
    const uintptr_t reportUser = handle->reportUser;
    const uintptr_t breakUser = handle->breakUser;
    if (onReport == nullptr && onBreak == nullptr) continue;
    KtPhysicsConstraintReport report;
    joint->getReport(report);
    if (onReport != nullptr) onReport(report, length, reportUser);
    if (onBreak != nullptr) onBreak(report, length, breakUser);
  }
}

void KtPhysicsWorld::addContact(KtPhysicsGeometry* a, KtPhysicsGeometry* b, const KtVector4& point,
                                const KtVector4& normal, float separation, uint8_t tag, uint8_t hardMode) {
  if (a == nullptr || b == nullptr) return;
  m_simulation->getCollisionSystem()->addContact(a->geometry, b->geometry, point, normal, separation, tag, hardMode);
}

// The result stays in the workspace of this slot, so the two getters below must be given the same
// slot. Each of the low four flag bits becomes one switch: flags 5 passes true, false, true,
// false.
void KtPhysicsWorld::gatherContacts(KtPhysicsGeometry* geometry, uint32_t slot, uint32_t flags) {
  KtPhysicsCollisionSystem& c = *m_simulation->getCollisionSystem();
  KtCollisionWorkspace* w = c.getWorkspace(slot);
  if (w == nullptr || geometry == nullptr) return;
  w->gatherOverlaps(geometry->geometry, c, (flags & 1u) != 0, (flags & 2u) != 0, (flags & 4u) != 0, (flags & 8u) != 0);
}

uint32_t KtPhysicsWorld::getGatheredContactCount(uint32_t slot) const {
  const KtCollisionWorkspace* w = m_simulation->getCollisionSystem()->getWorkspace(slot);
  return w != nullptr ? w->overlapCount : 0;
}

KtPhysicsGeometry* KtPhysicsWorld::getGatheredContact(uint32_t slot, uint32_t index) const {
  const KtCollisionWorkspace* w = m_simulation->getCollisionSystem()->getWorkspace(slot);
  if (w == nullptr || index >= w->overlapCount) return nullptr;
  return w->overlapList[index]->handle;
}
