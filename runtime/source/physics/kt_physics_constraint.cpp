// The joint handle: callbacks and the setters it forwards to its joint.
#include "physics/kt_physics_constraint.h"

#include "physics/constraints/kt_physics_joint.h"

// Ties a handle to its joint in both directions, stores the report and break callbacks and
// forwards the remaining setters to the joint. Those setters use joint unchecked, so it must be
// present when they are called.
KtPhysicsConstraint::KtPhysicsConstraint(KtPhysicsJoint* record, uint32_t objectTag)
    : KtPhysicsObject(objectTag), joint(record) {
  record->handle = this;
}

// Clears the joint's pointer back to this handle, which would otherwise dangle. A handle that no
// longer has a joint skips this.
KtPhysicsConstraint::~KtPhysicsConstraint() {
  if (joint != nullptr) joint->handle = nullptr;
}

void KtPhysicsConstraint::setFrictionStrength(float strength) { joint->setFrictionStrength(strength); }

// The user value is optional output; pass null to get just the callback.
KtPhysicsConstraintCallback KtPhysicsConstraint::getReportCallback(uintptr_t* user) const {
  if (user != nullptr) *user = reportUser;
  return reportCallback;
}

KtPhysicsConstraintCallback KtPhysicsConstraint::getBreakCallback(uintptr_t* user) const {
  if (user != nullptr) *user = breakUser;
  return breakCallback;
}

void KtPhysicsConstraint::setReportCallback(KtPhysicsConstraintCallback callback, uintptr_t user) {
  reportCallback = callback;
  reportUser = user;
}

void KtPhysicsConstraint::setBreakCallback(KtPhysicsConstraintCallback callback, uintptr_t user) {
  breakCallback = callback;
  breakUser = user;
}

void KtPhysicsConstraint::setFixedFrame(const KtMatrix4& transform) { joint->setFixedFrame(transform); }

void KtPhysicsConstraint::moveBy(const KtMatrix4& delta) { joint->moveBy(delta); }
