// Joints: a child body tied to a parent body, a fixed object or the world, either as a
// configurable joint (linear limits, swing, twist, friction drive) or as a rope. Each step
// the joint evaluates its coordinates, writes its solver rows, gathers its impulses (and
// breaks under load) and takes part in the position pass.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/solver/kt_physics_joint_base.h"

#include <cstdint>

class KtIPhysicsDebugDrawer;
class KtPhysicsRigidBody;
class KtPhysicsObject;
struct KtPhysicsRowContext;
struct KtPhysicsSolverRow;

// One coordinate's limits and spring, and its state after the last evaluation.
struct KtPhysicsJointLimit {
  uint8_t state = 0;  // bit 0 at or above upper, 1 spring on the upper side, 2 limit row, 3 spring row,
                      // 4 limit impulse not negative, 6 not positive
  float limitError = 0.0f;
  float springError = 0.0f;
  float upper = 0.0f;
  float upperSpringStart = 0.0f;
  float lower = 0.0f;
  float lowerSpringStart = 0.0f;
  float springK = 0.0f;
  float springS = 0.0f;
  float springOffset = 0.0f;

  // State and errors for coordinate x; adds one row to the joint's counts per row needed.
  static void update(class KtPhysicsJoint* joint, KtPhysicsJointLimit& limit, float x);
};

namespace KtPhysicsJointLimitState {
inline constexpr uint8_t atUpper = 1u << 0;
inline constexpr uint8_t springUpper = 1u << 1;
inline constexpr uint8_t limitRow = 1u << 2;
inline constexpr uint8_t springRow = 1u << 3;
inline constexpr uint8_t limitNotNegative = 1u << 4;
inline constexpr uint8_t springNotNegative = 1u << 5;
inline constexpr uint8_t limitNotPositive = 1u << 6;
inline constexpr uint8_t springNotPositive = 1u << 7;
} // namespace KtPhysicsJointLimitState

// What the joint is built from; frames are world matrices.
struct KtPhysicsJointDesc {
  KtPhysicsSimulation* simulation = nullptr;
  KtPhysicsSimBody* bodyA = nullptr;
  void* bodyB = nullptr;  // a KtPhysicsSimBody, a fixed-object record when bStatic, or null
  uint8_t bStatic = 0;
  uint8_t debugDrawable = 0;
  KtMatrix4 linearFrame;
  KtMatrix4 childFrame;
  KtMatrix4 parentFrame;
  KtVector4 linearLower;  // distance mode: anchor A in body A's space
  KtVector4 linearUpper;  // distance mode: anchor B in the second body's space (world without one)
  KtVector4 linearLowerSpringStart;
  KtVector4 linearUpperSpringStart;
  float linearSpringK[3] = {};
  float linearSpringS[3] = {};
  int32_t swingMode = 0;  // 0 free, 1 hinge, 2 cone
  float swingLimitAngle = 0.0f;
  float swingSpringStart = 0.0f;
  float swingSpringK = 0.0f;
  float swingSpringS = 0.0f;
  float swingSpringOffset = 0.0f;
  float tangentDamping = 0.0f;
  int32_t twistMode = 0;  // 1 limited and sprung
  float twistLimitAngle = 0.0f;
  float twistSpringStart = 0.0f;
  float twistSpringK = 0.0f;
  float twistSpringS = 0.0f;
  float twistSpringOffset = 0.0f;
  float breakLinearImpulse = 3.4028235e38f;
  float breakAngularImpulse = 3.4028235e38f;
  float frictionStrength = 0.0f;
  float perpendicularDamping = 0.0001f;
  float axialDamping = 0.0001f;
  float spare = 0.0f;
  uint8_t distanceMode = 0;
  uint8_t framesOnA = 1;
};

// What a report or break callback receives.
struct KtPhysicsConstraintReport {
  KtPhysicsRigidBody* handleA = nullptr;
  KtPhysicsObject* handleB = nullptr;  // a rigid body, a fixed object, or null
  uint8_t bStatic = 0;
  uint8_t atUpper[3] = {};
  uint8_t atLower[3] = {};
  uint8_t swingAtUpper = 0;
  uint8_t swingAtLower = 0;
  uint8_t twistAtUpper = 0;
  uint8_t twistAtLower = 0;
  float linearImpulseA = 0.0f;
  float angularImpulseA = 0.0f;
  float linearImpulseB = 0.0f;
  float angularImpulseB = 0.0f;
};

namespace KtPhysicsJointFlags {
inline constexpr uint8_t swingLocked = 1u << 0;
inline constexpr uint8_t rebase = 1u << 1;
inline constexpr uint8_t distance = 1u << 2;
inline constexpr uint8_t framesOnA = 1u << 3;
} // namespace KtPhysicsJointFlags

class alignas(16) KtPhysicsJoint : public KtPhysicsJointBase {
public:
  // The description must name a second body when framesOnA is clear (the world call checks).
  explicit KtPhysicsJoint(const KtPhysicsJointDesc& desc);

  static uint32_t getPoolSize(uint32_t alignment);
  // Only a general joint on a fixed object: its fixed side moves by transform.
  void setFixedFrame(const KtMatrix4& transform);
  // Only a general joint on a fixed object: its fixed side becomes side x delta, so moves compose.
  void moveBy(const KtMatrix4& delta);
  // A positive strength switches the swing and twist springs off for good.
  void setFrictionStrength(float strength);
  // Writes nothing for a rope.
  void getReport(KtPhysicsConstraintReport& out) const;
  // Nothing unless the description asked for drawing. A rope is one line between its anchors;
  // a general joint within maxDistance of viewPoint shows its linear frame's axes, anchors
  // and swing and twist limits, in colour and its inverse, greyed while body A is in no
  // simulation list. Changes nothing.
  void debugDraw(KtIPhysicsDebugDrawer& drawer, uint32_t colour, const KtVector4& viewPoint, float maxDistance) const;
  // The image of +y under the shortest turn of +z onto the unit vector d.
  static void arcFromZAxis(const KtVector4& d, KtVector4& out);

  bool isDistance() const { return (jointFlags & KtPhysicsJointFlags::distance) != 0; }
  bool isTwoBody() const { return bStatic == 0 && bodyB != nullptr; }

  // The step's evaluation: sets rowCount (= normalRowCount) and angularRows.
  static void countRows(KtPhysicsJoint* joint);
  // Rows at the context's cursor (two-body or one-body form by the joint's kind).
  static void buildRows(KtPhysicsJoint* joint, KtPhysicsRowContext& context);
  // The solved impulses of rows (the joint's first row) into the accumulators; may break it.
  static void gatherImpulses(KtPhysicsJoint* joint, const KtPhysicsSolverRow* rows, const KtPhysicsRowContext& context);
  // Position pass: targets of the linear limit rows, the other rows switched off.
  static void prepareCorrection(KtPhysicsJoint* joint, KtPhysicsSolverRow* rows, KtPhysicsRowContext& context);

  KtVector4 clampedOffset = {0, 0, 0, 1};
  KtMatrix4 linearFrameLocal;
  KtMatrix4 linearFrame;
  KtVector4 anchorLocal;
  KtVector4 anchor;
  KtVector4 swingAxis;
  KtVector4 tangentAxis;
  KtVector4 twistAxis;
  KtVector4 impulseLinearA;
  KtVector4 impulseAngularA;
  KtVector4 impulseLinearB;
  KtVector4 impulseAngularB;
  KtMatrix4 childFrame;
  KtMatrix4 parentFrame;
  KtMatrix4 twistReference;
  KtMatrix4 frictionReference;
  float planeAngle = 0.0f;  // rope: its length
  float tangentDamping = 0.0f;  // rope: the anchors' distance
  float breakLinearImpulse = 3.4028235e38f;   // rope: damping across it
  float breakAngularImpulse = 3.4028235e38f;  // rope: damping along it
  float frictionStrength = 0.0f;
  float frictionLimit = 0.0f;
  int32_t swingMode = 0;
  int32_t twistMode = 0;
  KtPhysicsJointLimit limits[3];
  KtPhysicsJointLimit swingLimit;
  KtPhysicsJointLimit twistLimit;
  uint8_t jointFlags = 0;
  int32_t angularRows = 0;

  // The rope's names for the shared fields.
  float& restLength() { return planeAngle; }
  float& distance() { return tangentDamping; }
  float& perpendicularDamping() { return breakLinearImpulse; }
  float& axialDamping() { return breakAngularImpulse; }
};
