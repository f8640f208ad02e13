// The handles the game holds for physics objects: each lives in the same pool block as the
// internal record it stands for, right behind it, and the record points back at it.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "physics/kt_physics_contact.h"

#include <cstdint>

class KtCollisionBox;
class KtCollisionCapsule;
class KtCollisionGeometry;
class KtCollisionSphere;
class KtCollisionMesh;
class KtCollisionCone;
class KtCollisionConvexHull;
class KtCollisionCylinder;
class KtCollisionTerrain;
class KtPhysicsTriangleList;
class KtPhysicsFixedObjectRecord;
class KtPhysicsFixedObject;
class KtPhysicsRigidBody;
class KtPhysicsSimBody;
struct KtCollisionBounds;

class KtPhysicsObject {
public:
  explicit KtPhysicsObject(uint32_t objectTag) : tag(objectTag) {}
  // Handles are ended by the world (destroyObject or an owner's teardown), never deleted.
  virtual ~KtPhysicsObject() = default;
  KtPhysicsObject(const KtPhysicsObject&) = delete;
  KtPhysicsObject& operator=(const KtPhysicsObject&) = delete;

  uintptr_t getUserData() const { return userData; }

  uint32_t tag;
  uintptr_t userData = 0;  // the game's owner word
};

// Type parameters of a geometry description: per type, floats, words or pointers.
union KtPhysicsGeometryParams {
  KtVector4 vec[2];
  float f[8];
  uint32_t u[8];
  const void* p[4];
};

// What the game fills to create any geometry; booleans are any non-zero value.
struct KtPhysicsGeometryDesc {
  KtPhysicsGeometryParams typeParams = {};
  float massOrDensity = 0.0f;
  uint8_t limitRoleA = 0;
  uint8_t limitRoleB = 0;
  uint8_t bit11 = 0;
  int32_t isDensity = 0;
  KtMatrix4 localTransform;
  int32_t hasLocalTransform = 0;
  int32_t sensor = 0;
  float shellRadius = 0.02f;
  float contactLimit = 3.4028235e38f;  // FLT_MAX switches the limit off
  int32_t limitAlways = 0;
  int32_t exemptRoleA = 0;
  float slopeContactLimit = 3.4028235e38f;
  int32_t exemptRoleB = 0;
  uint32_t materialId = 0;
  int32_t bit6 = 0;
  uint32_t collisionGroup = 0;  // masked to 8 bits, then 0-63
  uint64_t collisionMask = 0;
  uint64_t excludeMask = 0;
  int32_t hasDebugColour = 0;
  int32_t rayQueryable = 0;
  uint32_t debugColour = 0;
  uint32_t tag = 0;
  uintptr_t typeParam2 = 0;
};

class KtPhysicsGeometry : public KtPhysicsObject {
public:
  KtPhysicsGeometry(KtCollisionGeometry* record, uint32_t objectTag);
  // Tears the record down (broadphase, owner, caches); the world gives the block back.
  ~KtPhysicsGeometry() override;
  virtual int32_t getType() const = 0;

  KtCollisionGeometry* getRecord() const { return geometry; }
  // The handle of the next geometry of the same owner, null at the end.
  KtPhysicsGeometry* getNext() const;
  // The owning body's or fixed object's handle, null when none.
  KtPhysicsRigidBody* getBody() const;
  KtPhysicsFixedObject* getFixedObject() const;
  bool isSmall() const;
  bool isSensor() const;
  bool isRayQueryable() const;
  bool isExemptRoleB() const;
  // Sets or clears only the query bit.
  void setRayQueryable(uint32_t flag);
  void setCollisionDisabled(uint32_t flag);
  // Masked to 8 bits (300 gives 44); a group still at 64 or above is refused with 22.
  [[nodiscard]] KtErrorCode setCollisionGroup(uint32_t group);
  // Its pairs and contact caches go; the next step finds its contacts afresh.
  void forgetContacts();
  void setContactCallback(void* callback, uintptr_t user);
  // The typed form the step's dispatch calls; null removes it.
  void setContactCallback(KtPhysicsContactCallback callback, uintptr_t user);
  // The callback; the user word goes to outUser when asked.
  void* getContactCallback(uintptr_t* outUser) const;
  // The type's bounds at a copy of transform.
  void computeBounds(const KtMatrix4& transform, KtVector4& outMin, KtVector4& outMax) const;
  // 1 on a hit (normal and surface id written), else 0.
  int32_t castRay(const KtVector4& from, const KtVector4& to, KtVector4& outNormal, float& outFraction,
                  uint32_t& outSurfaceId) const;
  // The world matrix the geometry follows.
  void getTransform(KtMatrix4& out) const;

  KtCollisionGeometry* geometry;
  void* contactCallback = nullptr;
  uintptr_t contactUser = 0;
  KtPhysicsContactCallback contactFunction = nullptr;
};

class KtPhysicsSphereGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsSphereGeometry(KtCollisionSphere* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionSphere* sphere;
};

class KtPhysicsBoxGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsBoxGeometry(KtCollisionBox* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionBox* box;
};

class KtPhysicsCapsuleGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsCapsuleGeometry(KtCollisionCapsule* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionCapsule* capsule;
};

class KtPhysicsIndexedTrianglesGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsIndexedTrianglesGeometry(KtPhysicsTriangleList* record, uint32_t objectTag);
  int32_t getType() const override;

  KtPhysicsTriangleList* triangles;
};

class KtPhysicsCylinderGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsCylinderGeometry(KtCollisionCylinder* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionCylinder* cylinder;
};

class KtPhysicsConeGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsConeGeometry(KtCollisionCone* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionCone* cone;
};

class KtPhysicsConvexHullGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsConvexHullGeometry(KtCollisionConvexHull* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionConvexHull* hull;
};

class KtPhysicsMeshGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsMeshGeometry(KtCollisionMesh* record, uint32_t objectTag);
  int32_t getType() const override;

  KtCollisionMesh* mesh;
};

class KtPhysicsTerrainGeometry : public KtPhysicsGeometry {
public:
  KtPhysicsTerrainGeometry(KtCollisionTerrain* record, uint32_t objectTag);
  int32_t getType() const override;
  // The world x/z rectangle of the codes x0..x1, z0..z1 out of scale across the mesh data's
  // bounds: the grid cell the piece covers.
  void setGridRectangle(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t scale);
  // The same rectangle as grid cells i0..i1, j0..j1 of divisions.
  void setRegion(int32_t i0, int32_t j0, int32_t i1, int32_t j1, int32_t divisions) {
    setGridRectangle(i0, j0, i1, j1, divisions);
  }

  KtCollisionTerrain* terrain;
};

class KtPhysicsFixedObject : public KtPhysicsObject {
public:
  KtPhysicsFixedObject(KtPhysicsFixedObjectRecord* record, uint32_t objectTag);
  // Destroys its geometries (their blocks go back to their pools), then the record.
  ~KtPhysicsFixedObject() override;

  void getTransform(KtMatrix4& out) const;
  // The broadphase keeps the old bounds until updateBroadphase.
  void setTransform(const KtMatrix4& matrix);
  // 22 (reported) when the geometry cannot join (see KtPhysicsFixedObjectRecord::validate).
  [[nodiscard]] KtErrorCode addGeometry(KtPhysicsGeometry* geometry);
  void updateBroadphase();
  KtPhysicsGeometry* getFirstGeometry() const;
  KtPhysicsFixedObjectRecord* getRecord() const { return fixedObject; }

  KtPhysicsFixedObjectRecord* fixedObject;
};

// Told after each world step about a body that moved (the owner installs it).
class KtIPhysicsBodyStepListener {
public:
  virtual ~KtIPhysicsBodyStepListener() = default;
  virtual void onBodyStepped(KtPhysicsRigidBody* body) = 0;
};

inline constexpr int32_t kPhysicsBodyGeometryLimit = 10;

// What the game fills to create a rigid body; booleans are any non-zero value. Thresholds
// and speeds are given plain and stored squared.
struct KtPhysicsRigidBodyDesc {
  float mass = 1.0f;  // with hasMassProperties
  KtMatrix4 inertia;
  KtVector4 massVector;  // the centre of mass, w cleared
  int32_t hasMassProperties = 0;
  KtPhysicsGeometry* geometries[kPhysicsBodyGeometryLimit] = {};
  float linearSleepSpeed = 0.0f;
  float angularSleepSpeed = 0.0f;
  float sleepForce = 0.0f;
  float sleepTorque = 0.0f;
  float timeToSleep = 3.4028235e38f;  // FLT_MAX never sleeps
  float maxAngularSpeed[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float maxLinearSpeed = 3.4028235e38f;
  float angularDeceleration[3] = {};
  float dragPositive[3] = {};
  float dragNegative[3] = {};
  float linearDrag = 0.0f;
  float angularDrag = 0.0f;
  float linearDeceleration = 0.0f;
  float gravityScale = 1.0f;
  float sphereBlend = 0.0f;
  float sphereRadius = 0.0f;
  float sphereMass = 0.0f;
  float freezeDistance = 3.4028235e38f;  // FLT_MAX and negative values are kept, others squared
  KtMatrix4 transform;
  int32_t hasTransform = 0;
  int32_t startSimulated = 0;
  int32_t bodyFlag5 = 0;
  int32_t bodyFlag6 = 0;
  int32_t geometryCount = 0;  // 0 to 10
  KtVector4 angularVelocity;
  KtVector4 linearVelocity;
  int32_t motionType = 0;  // KtPhysicsBodyKind
  uint32_t tag = 0;
};

class KtPhysicsRigidBody : public KtPhysicsObject {
public:
  KtPhysicsRigidBody(KtPhysicsSimBody* record, uint32_t objectTag);
  // Destroys the body's geometries (their blocks go back to their pools), then the record.
  ~KtPhysicsRigidBody() override;

  void getTransform(KtMatrix4& out) const;
  // Teleports the body; flag 1 wakes a sleeping body.
  void setTransform(const KtMatrix4& matrix, int32_t flag);
  // The transform before the last step; callers set it to the teleport's matrix first.
  void setSecondaryTransform(const KtMatrix4& matrix);
  void getPreviousTransform(KtMatrix4& out) const;
  void getInertiaMatrix2(KtMatrix4& out) const;
  void getLinearVelocity(KtVector4& out) const;
  void setLinearVelocity(const KtVector4& v);
  void getAngularVelocity(KtVector4& out) const;
  void setAngularVelocity(const KtVector4& v);
  // Only dynamic bodies move.
  void applyImpulse(const KtVector4* impulse);
  // 22 (logged, body unchanged) for a mass not above 0 or an inertia without an inverse.
  [[nodiscard]] KtErrorCode setMassProperties(float mass, const KtMatrix4& inertia);
  float getMass() const;
  void setGravityScale(float scale);
  // The directional drag for positive and for negative local velocity.
  void setParamVectorA(const KtVector4& v);
  void setParamVectorB(const KtVector4& v);
  void getPosition(KtVector4& out) const;
  void getPreviousPosition(KtVector4& out) const;
  // 1 into the simulation's current list; any other value out of every list.
  void setSimulated(int32_t flag);
  bool isSimulated() const;
  // 1: while out of the simulation, the body's contacts with fixed geometry, simulated bodies and
  // other such bodies still reach callbacks and material rules, but none is solved or wakes it
  // (a weapon moved by transform meeting the track and the other weapons).
  void setReportsContacts(int32_t flag);
  void clearAccumulators();
  // 22 (reported) for a null geometry or one that already has an owner.
  [[nodiscard]] KtErrorCode addGeometry(KtPhysicsGeometry* geometry, int32_t keepAsleep, int32_t unused);
  // 22 (reported) when the geometry is not this body's.
  [[nodiscard]] KtErrorCode removeGeometry(KtPhysicsGeometry* geometry, int32_t keepAsleep);
  void setGeometriesBit6(uint32_t flag);
  void updateBroadphase();
  KtPhysicsGeometry* getFirstGeometry() const;
  // The next body of the same simulation list, null at the end.
  KtPhysicsRigidBody* getNextBody() const;
  KtPhysicsSimBody* getRecord() const { return body; }

  KtPhysicsSimBody* body;
  KtIPhysicsBodyStepListener* motionListener = nullptr;
};
