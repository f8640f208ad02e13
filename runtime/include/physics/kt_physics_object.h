// The handles the game holds for physics objects: each lives in the same pool block as the
// internal record it stands for, right behind it, and the record points back at it.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtCollisionBox;
class KtCollisionCapsule;
class KtCollisionGeometry;
class KtCollisionSphere;
class KtPhysicsTriangleList;
class KtPhysicsFixedObjectRecord;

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
  bool isSmall() const;
  bool isSensor() const;
  bool isRayQueryable() const;
  // Masked to 8 bits (300 gives 44); a group still at 64 or above is refused with 22.
  [[nodiscard]] KtErrorCode setCollisionGroup(uint32_t group);

  KtCollisionGeometry* geometry;
  void* contactCallback = nullptr;
  uintptr_t contactUser = 0;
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
