// The handles of geometries, rigid bodies and fixed objects.
#include "physics/kt_physics_object.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_box.h"
#include "physics/shapes/kt_collision_capsule.h"
#include "physics/shapes/kt_collision_cone.h"
#include "physics/shapes/kt_collision_convex_hull.h"
#include "physics/shapes/kt_collision_cylinder.h"
#include "physics/shapes/kt_collision_mesh.h"
#include "physics/shapes/kt_collision_sphere.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "physics/shapes/kt_physics_triangle_list.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

namespace Flag = KtCollisionGeometryFlags;

// Gives callers handle objects for geometries, rigid bodies and fixed objects, and forwards their
// calls to the internal records. Handle and record point at each other: a handle's constructor
// writes itself into record->handle, and the list walkers follow links between records and hand
// back the neighbour's handle. Ending a handle ends its record too, and an owner first ends the
// geometries on its list. A fixed object's transform can be changed without the broadphase hearing
// of it; updateBroadphase is the separate step that passes it on.
KtPhysicsGeometry::KtPhysicsGeometry(KtCollisionGeometry* record, uint32_t objectTag)
    : KtPhysicsObject(objectTag), geometry(record) {
  record->handle = this;
}

// The record is ended by a direct destructor call; its memory is not freed here.
KtPhysicsGeometry::~KtPhysicsGeometry() {
  if (geometry != nullptr) geometry->~KtCollisionGeometry();
}

// A neighbour made without a handle also gives null, so null does not prove that the list has
// ended.
KtPhysicsGeometry* KtPhysicsGeometry::getNext() const {
  return geometry->nextInOwner != nullptr ? geometry->nextInOwner->handle : nullptr;
}

// Null for a free geometry and for one on a fixed object; getFixedObject is the mirror of this.
KtPhysicsRigidBody* KtPhysicsGeometry::getBody() const {
  return geometry->body != nullptr ? geometry->body->handle : nullptr;
}

KtPhysicsFixedObject* KtPhysicsGeometry::getFixedObject() const {
  return geometry->fixedObject != nullptr ? geometry->fixedObject->handle : nullptr;
}

bool KtPhysicsGeometry::isSmall() const { return geometry->hasFlag(Flag::small); }
bool KtPhysicsGeometry::isSensor() const { return geometry->hasFlag(Flag::sensor); }
bool KtPhysicsGeometry::isRayQueryable() const { return geometry->hasFlag(Flag::rayQueryable); }
bool KtPhysicsGeometry::isExemptRoleB() const { return geometry->hasFlag(Flag::exemptRoleB); }

void KtPhysicsGeometry::setRayQueryable(uint32_t flag) { geometry->setFlag(Flag::rayQueryable, flag != 0); }

void KtPhysicsGeometry::setCollisionDisabled(uint32_t flag) { geometry->setFlag(Flag::collisionDisabled, flag != 0); }

// Stores an untyped pointer and leaves contactFunction as it was. The user word is shared by both
// overloads, so the later call wins.
void KtPhysicsGeometry::setContactCallback(void* callback, uintptr_t user) {
  contactCallback = callback;
  contactUser = user;
}

// Setting the typed callback clears the untyped one, so getContactCallback returns null
// afterwards.
void KtPhysicsGeometry::setContactCallback(KtPhysicsContactCallback callback, uintptr_t user) {
  contactFunction = callback;
  contactCallback = nullptr;
  contactUser = user;
}

void* KtPhysicsGeometry::getContactCallback(uintptr_t* outUser) const {
  if (outUser != nullptr) *outUser = contactUser;
  return contactCallback;
}

// Asks for the box the geometry would have under the given matrix, which need not be its present
// one.
void KtPhysicsGeometry::computeBounds(const KtMatrix4& transform, KtVector4& outMin, KtVector4& outMax) const {
  const KtMatrix4 copy = transform;
  KtCollisionBounds bounds;
  KtCollisionGeometry::computeBounds(geometry, copy, nullptr, bounds);
  outMin = bounds.min;
  outMax = bounds.max;
}

// Returns 1 on a hit and 0 otherwise. The normal and surface id are written on a hit alone,
// whereas outFraction goes straight to the shape's test and may be changed by a miss too. A hit
// without a material reports surface id 0.
int32_t KtPhysicsGeometry::castRay(const KtVector4& from, const KtVector4& to, KtVector4& outNormal,
                                   float& outFraction, uint32_t& outSurfaceId) const {
  // The type indexes a function table below, so a value outside it must be turned away first.
  if (geometry->type < 0 || geometry->type >= kPhysicsGeometryTableSize) return 0;
  KtVector4 normal;
  float depth = 0.0f;
  const KtPhysicsMaterial* material = nullptr;
  if (kPhysicsGeometryRayTests[geometry->type](geometry, from, to, normal, outFraction, depth, &material) == 0)
    return 0;
  outNormal = normal;
  outSurfaceId = material != nullptr ? material->name : 0;
  return 1;
}

void KtPhysicsGeometry::getTransform(KtMatrix4& out) const {
  // A bound matrix takes precedence over the geometry's own copy.
  out = geometry->transformRef != nullptr ? *geometry->transformRef : geometry->worldTransform;
}

KtErrorCode KtPhysicsGeometry::setCollisionGroup(uint32_t group) {
  // The mask comes before the range check: 261 becomes 5 and is accepted, while 320 becomes 64 and
  // is refused.
  const uint32_t masked = group & 0xffu;
  KT_FAIL_IF(masked >= kPhysicsGroupCount, KtErr::kInvalid, "collision group %u (from %u): the filter has 64", masked,
             group);
  KtCollisionGeometry::setCollisionGroup(geometry, static_cast<uint8_t>(masked));
  return KtErr::kOk;
}

void KtPhysicsGeometry::forgetContacts() { KtCollisionGeometry::forgetContacts(geometry); }

// The base class and sphere hold the same record, once as a plain geometry and once with its own
// type, which spares later casts. The other shape handles are built the same way, and their
// getType answers from a constant without reading the record.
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

KtPhysicsCylinderGeometry::KtPhysicsCylinderGeometry(KtCollisionCylinder* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), cylinder(record) {}

int32_t KtPhysicsCylinderGeometry::getType() const { return kPhysicsGeometryCylinder; }

KtPhysicsConeGeometry::KtPhysicsConeGeometry(KtCollisionCone* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), cone(record) {}

int32_t KtPhysicsConeGeometry::getType() const { return kPhysicsGeometryCone; }

KtPhysicsConvexHullGeometry::KtPhysicsConvexHullGeometry(KtCollisionConvexHull* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), hull(record) {}

int32_t KtPhysicsConvexHullGeometry::getType() const { return kPhysicsGeometryConvexHull; }

KtPhysicsMeshGeometry::KtPhysicsMeshGeometry(KtCollisionMesh* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), mesh(record) {}

int32_t KtPhysicsMeshGeometry::getType() const { return kPhysicsGeometryMesh; }

KtPhysicsTerrainGeometry::KtPhysicsTerrainGeometry(KtCollisionTerrain* record, uint32_t objectTag)
    : KtPhysicsGeometry(record, objectTag), terrain(record) {}

int32_t KtPhysicsTerrainGeometry::getType() const { return kPhysicsGeometryTerrain; }

void KtPhysicsTerrainGeometry::setGridRectangle(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t scale) {
  terrain->setCellRect(x0, z0, x1, z1, scale);
}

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
  // Comes last because the loop above still reads the record's list; this call also takes the
  // record off the simulation's list.
  fixedObject->~KtPhysicsFixedObjectRecord();
}

void KtPhysicsFixedObject::getTransform(KtMatrix4& out) const { out = fixedObject->transform; }

// The geometries get new matrices, but the collision system is not told until updateBroadphase is
// called.
void KtPhysicsFixedObject::setTransform(const KtMatrix4& matrix) { fixedObject->setTransform(matrix); }

KtErrorCode KtPhysicsFixedObject::addGeometry(KtPhysicsGeometry* handle) {
  // The record checks the geometry but not the handle, which is read on the next line.
  KT_FAIL_IF(handle == nullptr, KtErr::kInvalid, "null geometry handle for a fixed object");
  return fixedObject->addGeometry(handle->geometry);
}

void KtPhysicsFixedObject::updateBroadphase() { fixedObject->simulation->getCollisionSystem()->updateFixedObject(fixedObject); }

// New geometries go to the head, so this is the latest added of those present, or null if that one
// has no handle.
KtPhysicsGeometry* KtPhysicsFixedObject::getFirstGeometry() const {
  return fixedObject->firstGeometry != nullptr ? fixedObject->firstGeometry->handle : nullptr;
}

KtPhysicsRigidBody::KtPhysicsRigidBody(KtPhysicsSimBody* record, uint32_t objectTag)
    : KtPhysicsObject(objectTag), body(record) {
  record->handle = this;
}

KtPhysicsRigidBody::~KtPhysicsRigidBody() {
  // Geometries leave the body before they end, so the mass is not recomputed for each.
  while (body->firstGeometry != nullptr) {
    KtCollisionGeometry* g = body->firstGeometry;
    // The head moves on before the geometry ends, so the loop advances whatever the ending does,
    // and the cleared body pointer leaves the geometry no owner to reach back to.
    body->firstGeometry = g->nextInOwner;
    g->nextInOwner = nullptr;
    g->body = nullptr;
    if (g->handle != nullptr)
      KtPhysicsWorld::endGeometry(g->handle);
    else
      g->~KtCollisionGeometry();
  }
  KtPhysicsSimBody::destroy(body);
  body->handle = nullptr;
}

void KtPhysicsRigidBody::getTransform(KtMatrix4& out) const { out = body->referenceFrame; }

void KtPhysicsRigidBody::setTransform(const KtMatrix4& matrix, int32_t flag) {
  // A caller may pass the body's own matrix by reference; the copy keeps the input steady while
  // the body is being written.
  const KtMatrix4 copy = matrix;
  KtPhysicsSimBody::setTransform(body, copy, flag);
}

void KtPhysicsRigidBody::setSecondaryTransform(const KtMatrix4& matrix) {
  body->previousReferenceFrame = matrix;
  // The input's w components are replaced by 0, 0, 0 and 1, so the stored frame stays affine
  // whatever was passed.
  body->previousReferenceFrame.col[0].w = 0.0f;
  body->previousReferenceFrame.col[1].w = 0.0f;
  body->previousReferenceFrame.col[2].w = 0.0f;
  body->previousReferenceFrame.col[3].w = 1.0f;
}

void KtPhysicsRigidBody::getPreviousTransform(KtMatrix4& out) const { out = body->previousReferenceFrame; }
void KtPhysicsRigidBody::getInertiaMatrix2(KtMatrix4& out) const { out = body->worldInertia; }
void KtPhysicsRigidBody::getLinearVelocity(KtVector4& out) const { out = body->linearVelocity; }
void KtPhysicsRigidBody::setLinearVelocity(const KtVector4& v) { body->linearVelocity = v; }
void KtPhysicsRigidBody::getAngularVelocity(KtVector4& out) const { out = body->angularVelocity; }
void KtPhysicsRigidBody::setAngularVelocity(const KtVector4& v) { body->angularVelocity = v; }
void KtPhysicsRigidBody::applyImpulse(const KtVector4* impulse) { KtPhysicsSimBody::applyLinearImpulse(body, impulse); }

KtErrorCode KtPhysicsRigidBody::setMassProperties(float mass, const KtMatrix4& inertia) {
  return KtPhysicsSimBody::setMassProperties(body, mass, inertia);
}

float KtPhysicsRigidBody::getMass() const { return body->mass; }
void KtPhysicsRigidBody::setGravityScale(float scale) { body->gravityScale = scale; }

// Fills drag values 0 to 2; setParamVectorB fills 3 to 5. The w component is ignored in both.
void KtPhysicsRigidBody::setParamVectorA(const KtVector4& v) {
  body->drag[0] = v.x;
  body->drag[1] = v.y;
  body->drag[2] = v.z;
}

void KtPhysicsRigidBody::setParamVectorB(const KtVector4& v) {
  body->drag[3] = v.x;
  body->drag[4] = v.y;
  body->drag[5] = v.z;
}

void KtPhysicsRigidBody::getPosition(KtVector4& out) const { out = body->referenceFrame.col[3]; }
void KtPhysicsRigidBody::getPreviousPosition(KtVector4& out) const { out = body->previousReferenceFrame.col[3]; }

void KtPhysicsRigidBody::setSimulated(int32_t flag) {
  // Exactly 1 puts the body on the simulation's current list; other values, 2 included, take it
  // off with -1, the index isSimulated tests for.
  KtPhysicsSimBody::moveToList(body, flag == 1 ? static_cast<int32_t>(body->simulation->currentList) : -1);
}

bool KtPhysicsRigidBody::isSimulated() const { return body->listIndex != -1; }

// As in setSimulated, 1 sets and other values clear. The cast narrows the complement back to 16
// bits.
void KtPhysicsRigidBody::setReportsContacts(int32_t flag) {
  if (flag == 1)
    body->stateFlags |= KtPhysicsBodyStateFlags::reportsContacts;
  else
    body->stateFlags &= static_cast<uint16_t>(~KtPhysicsBodyStateFlags::reportsContacts);
}

void KtPhysicsRigidBody::clearAccumulators() {
  KtPhysicsSimBody::clearForce(body);
  KtPhysicsSimBody::clearTorque(body);
  KtPhysicsSimBody::clearContactForce(body);
}

// Holds to the same rule as a fixed object's checkJoin: one owner at a time. The last parameter is
// ignored.
KtErrorCode KtPhysicsRigidBody::addGeometry(KtPhysicsGeometry* handle, int32_t keepAsleep, int32_t) {
  KT_FAIL_IF(handle == nullptr, KtErr::kInvalid, "null geometry handle for a rigid body");
  const KtCollisionGeometry* g = handle->geometry;
  KT_FAIL_IF(g->body != nullptr || g->fixedObject != nullptr, KtErr::kInvalid,
             "geometry %u already belongs to another owner", g->id);
  KtPhysicsSimBody::attachGeometry(body, handle->geometry, keepAsleep);
  return KtErr::kOk;
}

KtErrorCode KtPhysicsRigidBody::removeGeometry(KtPhysicsGeometry* handle, int32_t keepAsleep) {
  // Checked first because detachGeometry is handed the geometry as one of this body's.
  KT_FAIL_IF(handle == nullptr || handle->geometry->body != body, KtErr::kInvalid,
             "geometry is not on this rigid body");
  KtPhysicsSimBody::detachGeometry(body, handle->geometry, keepAsleep);
  return KtErr::kOk;
}

void KtPhysicsRigidBody::setGeometriesBit6(uint32_t flag) { KtPhysicsSimBody::setGeometriesFlag6(body, flag); }

void KtPhysicsRigidBody::updateBroadphase() { body->simulation->getCollisionSystem()->updateBody(body); }

KtPhysicsGeometry* KtPhysicsRigidBody::getFirstGeometry() const {
  return body->firstGeometry != nullptr ? body->firstGeometry->handle : nullptr;
}

// Follows the links of the simulation list the body is on. Null at the end, and also when the next
// body has no handle.
KtPhysicsRigidBody* KtPhysicsRigidBody::getNextBody() const {
  return body->nextInList != nullptr ? body->nextInList->handle : nullptr;
}
