// The simulated rigid body behind every rigid-body handle: its state, integration, force
// stage, mass properties and membership of the simulation's lists.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/solver/kt_physics_island.h"

#include <cstdint>

class KtCollisionGeometry;
class KtPhysicsRigidBody;
class KtPhysicsSimulation;
class KtPhysicsJointBase;
class KtPhysicsContactConstraint;
class KtPhysicsSimBody;

// Soft-body hooks: the game adjusts the contacts of a compliant body. The per-contact hook
// answers a force limit for the contact (FLT_MAX none); the batch hook writes one value per
// contact into values and answers 1 when it did.
using KtPhysicsSoftContactHook = float (*)(KtPhysicsSimBody* body, KtPhysicsContactConstraint* contact, float dt,
                                           void* user);
using KtPhysicsSoftBatchHook = int32_t (*)(KtPhysicsSimBody* body, KtPhysicsContactConstraint* const* contacts,
                                           uint32_t count, float dt, int32_t reserved, float* values, void* user);

// Kind of a body as the creation description gives it.
enum KtPhysicsBodyKind : int32_t {
  kPhysicsBodyDynamic = 0,
  kPhysicsBodyKinematic = 1,  // infinite mass, only the carried bit
  kPhysicsBodyStatic = 2,     // infinite mass, nothing moves it
  kPhysicsBodyNoRotation = 3, // dynamic but never rotates
};

namespace KtPhysicsBodyKindFlags {
inline constexpr uint32_t dynamic = 1u << 0;
inline constexpr uint32_t rotates = 1u << 1;
inline constexpr uint32_t worldForces = 1u << 2;
inline constexpr uint32_t carried = 1u << 3;
inline constexpr uint32_t positionCorrection = 1u << 4;
inline constexpr uint32_t all = 0xffffffffu;
} // namespace KtPhysicsBodyKindFlags

namespace KtPhysicsBodyStateFlags {
inline constexpr uint16_t contactForce = 1u << 0;
inline constexpr uint16_t torqueApplied = (1u << 1) | (1u << 4);
inline constexpr uint16_t forceApplied = (1u << 2) | (1u << 3);
inline constexpr uint16_t creationFlag5 = 1u << 5;
inline constexpr uint16_t creationFlag6 = 1u << 6;
inline constexpr uint16_t massGiven = 1u << 7;
inline constexpr uint16_t marked = 1u << 8;
inline constexpr uint16_t parked = 1u << 9;
inline constexpr uint16_t leftOut = 1u << 10;
inline constexpr uint16_t syncAfterSolve = 1u << 11;
inline constexpr uint16_t created = 1u << 12;
// Out of the simulation and moved by transform, its shapes still make contacts: reported to
// their callbacks and material rules, never solved, never waking it.
inline constexpr uint16_t reportsContacts = 1u << 13;
} // namespace KtPhysicsBodyStateFlags

inline constexpr int32_t kPhysicsMaxBodyGeometries = 10;
inline constexpr float kPhysicsCentreOverrideMarker = -999.0f;

// The internal creation record: the public description with handles turned into records.
struct KtPhysicsSimBodyDesc {
  float mass = 1.0f;
  KtMatrix4 inertia;
  KtVector4 centreOfMass;
  uint8_t hasMassProperties = 0;
  KtCollisionGeometry* geometries[kPhysicsMaxBodyGeometries] = {};
  uint32_t geometryCount = 0;
  float sleepSpeeds[4] = {};  // linear speed, angular speed, force, torque (not squared)
  float timeToSleep = 3.4028235e38f;
  float maxAngularSpeed[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float maxLinearSpeed = 3.4028235e38f;
  float angularDeceleration[3] = {};
  float linearDeceleration = 0.0f;
  float drag[6] = {};  // +x, +y, +z, -x, -y, -z
  float linearDrag = 0.0f;
  float angularDrag = 0.0f;
  float gravityScale = 1.0f;
  float sphereBlend = 0.0f;
  float sphereRadius = 0.0f;
  float sphereMass = 0.0f;
  float freezeDistance = 3.4028235e38f;
  KtMatrix4 transform;
  uint8_t hasTransform = 0;
  uint8_t simulated = 0;
  uint8_t flag5 = 0;
  uint8_t flag6 = 0;
  KtVector4 angularVelocity;
  KtVector4 linearVelocity;
  int32_t kind = kPhysicsBodyDynamic;
  KtPhysicsSimulation* simulation = nullptr;
};

// A plain record in the world's body pool; the island record comes first so that a body
// that starts an island is that island. All vectors are world axes unless named local.
class alignas(16) KtPhysicsSimBody {
public:
  // Builds the record in place from desc, attaches the geometries, computes the mass
  // properties, enters the broadphase and the simulation's lists.
  static void initialise(KtPhysicsSimBody* body, const KtPhysicsSimBodyDesc& desc);
  // Unmarks, destroys what is still attached, and leaves every list of the simulation.
  static void destroy(KtPhysicsSimBody* body);

  static void computeMassProperties(KtPhysicsSimBody* body);
  // Moves a mass's centre by offset and corrects inertia (about the old centre) so that it
  // is about the new one relative to the same reference point; centre becomes centre + offset.
  static void shiftInertia(float mass, KtVector4& centre, KtMatrix4& inertia, const KtVector4& offset);
  // Teleport: frames and geometries follow matrix; velocities and previous frames stay.
  static void setTransform(KtPhysicsSimBody* body, const KtMatrix4& matrix, int32_t wake);
  static void attachGeometry(KtPhysicsSimBody* body, KtCollisionGeometry* geometry, int32_t keepAsleep);
  static void detachGeometry(KtPhysicsSimBody* body, KtCollisionGeometry* geometry, int32_t keepAsleep);
  static void setGeometriesFlag6(KtPhysicsSimBody* body, uint32_t value);
  // 0 or 1 a simulation list, -1 none, -2 parked; anything else is ignored.
  static void moveToList(KtPhysicsSimBody* body, int32_t index);
  static void mark(KtPhysicsSimBody* body);
  static void unmark(KtPhysicsSimBody* body);
  static void recordSweepHit(KtPhysicsSimBody* body, KtPhysicsSimBody** listHead, const KtVector4& point);
  // body must be the head of the list; pops it.
  static void resolveSweepHit(KtPhysicsSimBody* body, KtPhysicsSimBody** listHead);
  static const KtMatrix4& getReferenceFrame(const KtPhysicsSimBody* body) { return body->referenceFrame; }
  // The body behind a constraint's or contact's untyped body pointer.
  static KtPhysicsSimBody* fromHandle(void* body) { return static_cast<KtPhysicsSimBody*>(body); }
  // The world centre of mass as a direction (w = 0).
  static KtVector4 getCentreOfMass(const KtPhysicsSimBody* body) {
    KtVector4 p = body->comFrame.col[3];
    p.w = 0.0f;
    return p;
  }
  // In one of the simulation's lists (not parked, not outside).
  static bool isSimulated(const KtPhysicsSimBody* body) { return body != nullptr && body->listIndex >= 0; }
  // 22 (logged, nothing changed) for a mass that is not positive and finite or an inertia
  // without a finite inverse.
  [[nodiscard]] static KtErrorCode setMassProperties(KtPhysicsSimBody* body, float mass, const KtMatrix4& inertia);
  // Wakes the body's island into the simulation's current list.
  static void wakeIsland(KtPhysicsSimBody* body);

  static void integrate(KtPhysicsSimBody* body, float dt, const KtPhysicsSimBody* nominee, int32_t updateGeometries);
  static void orthonormalise(KtPhysicsSimBody* body);
  static void updateWorldInertia(KtPhysicsSimBody* body);
  static void syncTransforms(KtPhysicsSimBody* body, int32_t mode);
  static void applyWorldForces(KtPhysicsSimBody* body, float dt, const KtVector4& gravity);
  static void applyDeceleration(KtPhysicsSimBody* body, float dt);
  static void clampVelocities(KtPhysicsSimBody* body);
  // 1 when the body has been quiet for its time to sleep.
  static int32_t updateSleepTimer(KtPhysicsSimBody* body, float dt);
  static int32_t hasFreezeDistance(const KtPhysicsSimBody* body);
  static int32_t isBeyondFreezeDistance(const KtPhysicsSimBody* body, uint32_t count, const KtVector4* positions,
                                        const float* scales);
  static void clearForce(KtPhysicsSimBody* body);
  static void clearTorque(KtPhysicsSimBody* body);
  static void clearContactForce(KtPhysicsSimBody* body);
  static void addContactForce(KtPhysicsSimBody* body, const KtVector4& force);
  static void applyLinearImpulse(KtPhysicsSimBody* body, const KtVector4* impulse);
  static void getPointVelocity(const KtPhysicsSimBody* body, KtVector4& out, const KtVector4& point);
  static void applyPositionCorrection(KtPhysicsSimBody* body, const KtVector4& displacement,
                                      const KtVector4& rotation, int32_t mode);
  static void applyPendingShift(KtPhysicsSimBody* body);

  bool hasKind(uint32_t bit) const { return (kindFlags & bit) != 0; }
  bool hasState(uint16_t bit) const { return (stateFlags & bit) != 0; }
  bool isParked() const { return hasState(KtPhysicsBodyStateFlags::parked); }
  bool hasJoints() const { return jointsAsA != nullptr || jointsAsB != nullptr; }

  KtPhysicsIsland island;
  KtMatrix4 localInertia;
  KtMatrix4 worldInertia;
  KtMatrix4 worldInverseInertia;
  KtMatrix4 localInverseInertia;
  KtMatrix4 comFrame;        // rotation R and the world centre of mass: the integrated state
  KtMatrix4 referenceFrame;  // the body's world transform
  KtVector4 angularVelocity;
  KtVector4 linearVelocity;
  KtVector4 startLinearVelocity;
  KtVector4 centreOfMass;  // body coordinates, w = 0
  KtVector4 contactForce;
  KtVector4 torque;
  KtVector4 force;
  KtMatrix4 previousComFrame;
  KtMatrix4 previousReferenceFrame;
  KtPhysicsSimBody* previousMarked = nullptr;
  KtPhysicsSimBody* nextMarked = nullptr;
  KtPhysicsSimBody* nextInIsland = nullptr;
  KtPhysicsSimBody* nextInList = nullptr;
  KtPhysicsSimBody* previousInList = nullptr;
  KtPhysicsSimBody* nextParked = nullptr;
  KtPhysicsSimBody* previousParked = nullptr;
  KtPhysicsSimBody* nextInAll = nullptr;
  KtPhysicsSimBody* previousInAll = nullptr;
  KtPhysicsSimBody* nextToIntegrate = nullptr;
  KtPhysicsSimBody* nextSweepHit = nullptr;
  KtPhysicsJointBase* jointsAsA = nullptr;
  KtPhysicsJointBase* jointsAsB = nullptr;
  KtCollisionGeometry* firstGeometry = nullptr;
  KtPhysicsSimulation* simulation = nullptr;
  KtVector4* referenceOrigin = nullptr;
  KtVector4* comPosition = nullptr;
  KtVector4* rotationX = nullptr;
  KtVector4* rotationY = nullptr;
  KtVector4* rotationZ = nullptr;
  KtVector4 sweepCorrection;
  KtVector4 sweepHit;
  KtVector4 centreOverride;  // xyz replace the computed centre of mass when w is -999
  KtVector4 pendingShift;
  uint8_t hasPendingShift = 0;
  float sphereBlend = 0.0f;
  float sphereMass = 0.0f;
  float sphereRadius = 0.0f;
  float sleepTimer = 0.0f;
  float sleepThresholds[4] = {};  // squared: linear speed, angular speed, force, torque
  float timeToSleep = 3.4028235e38f;
  float maxAngularSpeed[3] = {};
  float maxLinearSpeed = 3.4028235e38f;
  float angularDeceleration[3] = {};
  float linearDeceleration = 0.0f;
  float drag[6] = {};
  float linearDrag = 0.0f;
  float angularDrag = 0.0f;
  float mass = 1.0f;
  float inverseMass = 1.0f;
  float gravityScale = 1.0f;
  float freezeDistance = 3.4028235e38f;  // squared; negative disables
  int32_t listIndex = -1;
  int32_t solverIndex = 0;
  uint32_t sweepHitFlag = 0;
  KtPhysicsRigidBody* handle = nullptr;
  void* contacts = nullptr;
  uint32_t contactCount = 0;
  KtPhysicsSoftContactHook softContactHook = nullptr;  // set: the body is a soft body
  KtPhysicsSoftBatchHook softBatchHook = nullptr;
  void* softBodyUser = nullptr;
  uint32_t idleCount = 0;
  uint32_t kindFlags = KtPhysicsBodyKindFlags::all;
  uint16_t stateFlags = 0;
};
