// The handle the game holds for a joint, the description the world builds one from, and the
// callbacks that hear of its load and of its breaking after each step.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/kt_physics_object.h"

#include <cstdint>

class KtPhysicsJoint;
struct KtPhysicsConstraintReport;

// Called after a step with the joint's report, the step length and the user word.
using KtPhysicsConstraintCallback = void (*)(const KtPhysicsConstraintReport& report, float stepLength,
                                             uintptr_t user);

// What the game fills to tie bodyA to other (a rigid body, a fixed object when otherIsFixed,
// or null for the world). Frames are world matrices; angles radians.
struct KtPhysicsConstraintDesc {
  KtPhysicsRigidBody* bodyA = nullptr;
  KtPhysicsObject* other = nullptr;
  int32_t otherIsFixed = 0;
  int32_t debugDraw = 0;
  KtVector4 linearLower;  // rope: anchor A in body A's space
  KtVector4 linearUpper;  // rope: anchor B in the other body's space, or a world point
  KtVector4 linearLowerSpringStart;
  KtVector4 linearUpperSpringStart;
  float linearSpringK[3] = {};
  float linearSpringS[3] = {};
  KtMatrix4 linearFrame;
  KtMatrix4 childFrame;
  KtMatrix4 parentFrame;
  int32_t zAxisRotationType = 0;  // 0 free, 1 hinge, any other cone
  float zAxisRotationLimitAngle = 0.0f;
  float swingSpringStart = 0.0f;
  float zAxisRotationSpringK = 0.0f;
  float zAxisRotationSpringS = 0.0f;
  float swingSpringOffset = 0.0f;
  float zAxisTangentSpringS = 0.0f;
  int32_t zAxisTwistType = 0;  // non-zero: twist limited and sprung
  float zAxisTwistLimitAngle = 0.0f;
  float twistSpringStart = 0.0f;
  float zAxisTwistSpringK = 0.0f;
  float zAxisTwistSpringS = 0.0f;
  float twistSpringOffset = 0.0f;
  float breakLinearImpulse = 3.4028235e38f;  // FLT_MAX: unbreakable, unbounded
  float breakAngularImpulse = 3.4028235e38f;
  float frictionStrength = 0.0f;
  float perpendicularDamping = 0.0001f;
  float axialDamping = 0.0001f;
  float spare = 0.0f;
  uint32_t tag = 0;
  uint8_t distanceMode = 0;
  uint8_t framesOnA = 1;
};

class KtPhysicsConstraint : public KtPhysicsObject {
public:
  KtPhysicsConstraint(KtPhysicsJoint* record, uint32_t tag);
  ~KtPhysicsConstraint() override;

  virtual void setFrictionStrength(float strength);
  // The callback, and its user word through user when that is not null.
  KtPhysicsConstraintCallback getReportCallback(uintptr_t* user) const;
  KtPhysicsConstraintCallback getBreakCallback(uintptr_t* user) const;
  void setReportCallback(KtPhysicsConstraintCallback callback, uintptr_t user);
  void setBreakCallback(KtPhysicsConstraintCallback callback, uintptr_t user);
  // Moves the fixed side of a joint on a fixed object.
  void setFixedFrame(const KtMatrix4& transform);
  // Carries the fixed side of a joint on a fixed object by delta (side x delta).
  void moveBy(const KtMatrix4& delta);
  KtPhysicsJoint* getRecord() const { return joint; }

  KtPhysicsJoint* joint;
  KtPhysicsConstraintCallback reportCallback = nullptr;
  KtPhysicsConstraintCallback breakCallback = nullptr;
  uintptr_t reportUser = 0;
  uintptr_t breakUser = 0;
};
