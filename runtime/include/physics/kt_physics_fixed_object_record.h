// The internal record of a fixed object: a world transform and the geometries that collide
// with it but are never moved by the solver.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"

#include <cstdint>

class KtCollisionGeometry;
class KtPhysicsFixedObject;
class KtPhysicsJointBase;
class KtPhysicsSimulation;
struct KtPhysicsAttachment;

inline constexpr uint32_t kPhysicsMaxFixedObjectGeometries = 32;

// Filled by the world's createFixedObject.
struct KtPhysicsFixedObjectCreation {
  KtPhysicsSimulation* simulation = nullptr;
  KtCollisionGeometry* geometries[kPhysicsMaxFixedObjectGeometries] = {};
  KtMatrix4 transform;
  uint32_t geometryCount = 0;
  uint8_t hasTransform = 0;
};

class KtPhysicsFixedObjectRecord {
public:
  // Lists the geometries in reverse order, gives them their world matrices, enters them into
  // the broadphase and pushes the record on the simulation's list. The creation record must
  // have passed validate.
  explicit KtPhysicsFixedObjectRecord(const KtPhysicsFixedObjectCreation& creation);
  // Destroys the geometries still listed, detaches the attachments and leaves the list.
  ~KtPhysicsFixedObjectRecord();
  KtPhysicsFixedObjectRecord(const KtPhysicsFixedObjectRecord&) = delete;
  KtPhysicsFixedObjectRecord& operator=(const KtPhysicsFixedObjectRecord&) = delete;

  static uint32_t getSize(uint32_t alignment);
  // 22 (reported) for a geometry that cannot join a fixed object with or without a transform:
  // null, already owned, listed twice, or without a local transform on a fixed object without
  // one (it would have no world matrix; only the terrain mesh accepts that).
  [[nodiscard]] static KtErrorCode validate(const KtPhysicsFixedObjectCreation& creation);
  [[nodiscard]] KtErrorCode addGeometry(KtCollisionGeometry* geometry);
  // Null when found and unlinked; the record itself when the geometry is not listed.
  KtPhysicsFixedObjectRecord* removeGeometry(KtCollisionGeometry* geometry);
  // Moves the geometries' world matrices; the broadphase keeps the old bounds until the
  // owner refreshes it.
  void setTransform(const KtMatrix4& matrix);

  KtPhysicsSimulation* simulation = nullptr;
  KtPhysicsFixedObjectRecord* prev = nullptr;
  KtPhysicsFixedObjectRecord* next = nullptr;
  KtCollisionGeometry* firstGeometry = nullptr;
  KtMatrix4 transform;
  void* listHead = nullptr;
  KtPhysicsJointBase* constraints = nullptr;
  KtPhysicsAttachment* attachments = nullptr;
  uint8_t hasTransform = 0;
  KtPhysicsFixedObject* handle = nullptr;

private:
  [[nodiscard]] static KtErrorCode checkJoin(const KtCollisionGeometry* geometry, bool hasTransform);
  void placeGeometry(KtCollisionGeometry* geometry);
};
