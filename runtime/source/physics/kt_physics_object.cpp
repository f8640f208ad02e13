// The handles of geometries and fixed objects.
#include "physics/kt_physics_object.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_physics_triangle_list.h"
#include "physics/solver/kt_physics_simulation.h"

namespace Flag = KtCollisionGeometryFlags;

KtPhysicsGeometry::KtPhysicsGeometry(KtCollisionGeometry* record, uint32_t objectTag)
    : KtPhysicsObject(objectTag), geometry(record) {
  record->handle = this;
}

KtPhysicsGeometry::~KtPhysicsGeometry() {
  if (geometry != nullptr) geometry->~KtCollisionGeometry();
}

KtPhysicsGeometry* KtPhysicsGeometry::getNext() const {
  return geometry->nextInOwner != nullptr ? geometry->nextInOwner->handle : nullptr;
}

bool KtPhysicsGeometry::isSmall() const { return geometry->hasFlag(Flag::small); }
bool KtPhysicsGeometry::isSensor() const { return geometry->hasFlag(Flag::sensor); }
bool KtPhysicsGeometry::isRayQueryable() const { return geometry->hasFlag(Flag::rayQueryable); }

KtErrorCode KtPhysicsGeometry::setCollisionGroup(uint32_t group) {
  const uint32_t masked = group & 0xffu;
  KT_FAIL_IF(masked >= kPhysicsGroupCount, KtErr::kInvalid, "collision group %u (from %u): the filter has 64", masked,
             group);
  KtCollisionGeometry::setCollisionGroup(geometry, static_cast<uint8_t>(masked));
  return KtErr::kOk;
}

KtPhysicsSphereGeometry::KtPhysicsSphereGeometry(KtCollisionSphere* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), sphere(record) {}

int32_t KtPhysicsSphereGeometry::getType() const { return kPhysicsGeometrySphere; }

KtPhysicsBoxGeometry::KtPhysicsBoxGeometry(KtCollisionBox* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), box(record) {}

int32_t KtPhysicsBoxGeometry::getType() const { return kPhysicsGeometryBox; }

KtPhysicsCapsuleGeometry::KtPhysicsCapsuleGeometry(KtCollisionCapsule* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), capsule(record) {}

int32_t KtPhysicsCapsuleGeometry::getType() const { return kPhysicsGeometryCapsule; }

KtPhysicsIndexedTrianglesGeometry::KtPhysicsIndexedTrianglesGeometry(KtPhysicsTriangleList* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), triangles(record) {}

int32_t KtPhysicsIndexedTrianglesGeometry::getType() const { return kPhysicsGeometryTriangleList; }

KtPhysicsFixedObject::KtPhysicsFixedObject(KtPhysicsFixedObjectRecord* record, uint32_t objectTag)
    : KtPhysicsObject(objectTag), fixedObject(record) {
  record->handle = this;
}

KtPhysicsFixedObject::~KtPhysicsFixedObject() {
  // Geometries with handles go back to their pools; the record ends the rest.
  for (KtCollisionGeometry* g = fixedObject->firstGeometry; g != nullptr;) {
    KtCollisionGeometry* following = g->nextInOwner;  // read before the geometry goes
    if (g->handle != nullptr) KtPhysicsWorld::endGeometry(g->handle);
    g = following;
  }
  fixedObject->~KtPhysicsFixedObjectRecord();
}

void KtPhysicsFixedObject::getTransform(KtMatrix4& out) const { out = fixedObject->transform; }

void KtPhysicsFixedObject::setTransform(const KtMatrix4& matrix) { fixedObject->setTransform(matrix); }

KtErrorCode KtPhysicsFixedObject::addGeometry(KtPhysicsGeometry* handle) {
  KT_FAIL_IF(handle == nullptr, KtErr::kInvalid, "null geometry handle for a fixed object");
  return fixedObject->addGeometry(handle->geometry);
}

void KtPhysicsFixedObject::updateBroadphase() { fixedObject->simulation->getCollisionSystem()->updateFixedObject(fixedObject); }

KtPhysicsGeometry* KtPhysicsFixedObject::getFirstGeometry() const {
  return fixedObject->firstGeometry != nullptr ? fixedObject->firstGeometry->handle : nullptr;
}
