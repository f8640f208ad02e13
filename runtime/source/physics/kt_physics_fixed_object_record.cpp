// The internal record of a fixed object: its geometry list, world matrices and teardown.
#include "physics/kt_physics_fixed_object_record.h"

#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/kt_physics.h"
#include "physics/solver/kt_physics_attachment.h"
#include "physics/solver/kt_physics_simulation.h"

namespace Flag = KtCollisionGeometryFlags;

// Holds a set of geometries under one shared matrix, works out their world matrices and enters
// them in the collision system. Geometries hang on a singly linked list through nextInOwner, and
// the record itself sits in the simulation's doubly linked fixedObjects list. The constructor
// checks nothing, so validate must have accepted the same creation data first; addGeometry runs
// checkJoin itself. Moving the object rewrites the matrices, while telling the broadphase is a
// separate call on the handle.
uint32_t KtPhysicsFixedObjectRecord::getSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtPhysicsFixedObjectRecord)), alignment);
}

// A geometry has a single nextInOwner link and so can hang on one owner's list; joining a second
// would cut the first list.
KtErrorCode KtPhysicsFixedObjectRecord::checkJoin(const KtCollisionGeometry* g, bool withTransform) {
  KT_FAIL_IF(g == nullptr, KtErr::kInvalid, "null geometry for a fixed object");
  KT_FAIL_IF(g->body != nullptr || g->fixedObject != nullptr, KtErr::kInvalid,
             "geometry %u already belongs to another owner", g->id);
  // Such a geometry would have no world matrix; only the terrain mesh reads none.
  KT_FAIL_IF(!withTransform && !g->hasFlag(Flag::hasLocalTransform) && g->type != kPhysicsGeometryTerrain,
             KtErr::kInvalid, "geometry %u of type %d has no transform on a fixed object without one", g->id, g->type);
  return KtErr::kOk;
}

KtErrorCode KtPhysicsFixedObjectRecord::validate(const KtPhysicsFixedObjectCreation& c) {
  KT_FAIL_IF(c.geometryCount > kPhysicsMaxFixedObjectGeometries, KtErr::kInvalid, "%u geometries on a fixed object",
             c.geometryCount);
  for (uint32_t i = 0; i < c.geometryCount; ++i) {
    const KtErrorCode code = checkJoin(c.geometries[i], c.hasTransform != 0);
    if (code != KtErr::kOk) return code;
    // checkJoin cannot see a repeat, since fixedObject is set later, on construction. Listing A
    // twice in a row would make A its own successor, and the constructor's insert loop would not
    // end.
    for (uint32_t j = 0; j < i; ++j)
      KT_FAIL_IF(c.geometries[j] == c.geometries[i], KtErr::kInvalid, "geometry %u listed twice on a fixed object",
                 c.geometries[i]->id);
  }
  return KtErr::kOk;
}

void KtPhysicsFixedObjectRecord::placeGeometry(KtCollisionGeometry* g) {
  if (g->hasFlag(Flag::hasLocalTransform)) {
    KtMatrix4::multiply(g->worldTransform, transform, g->localTransform);
    return;
  }
  g->worldTransform = transform;
  // Reached by a geometry that has no local matrix either, which checkJoin allows for terrain
  // alone.
  if (hasTransform == 0) KtCollisionGeometry::bindOwnerTransform(g, nullptr);
}

KtPhysicsFixedObjectRecord::KtPhysicsFixedObjectRecord(const KtPhysicsFixedObjectCreation& c)
    : simulation(c.simulation), hasTransform(c.hasTransform != 0 ? 1 : 0) {
  if (hasTransform != 0) transform = c.transform;
  for (uint32_t i = 0; i < c.geometryCount; ++i) {
    KtCollisionGeometry* g = c.geometries[i];
    // New geometries go to the head, so input 0, 1, 2 ends up as 2, 1, 0.
    g->nextInOwner = firstGeometry;
    firstGeometry = g;
    g->fixedObject = this;
    placeGeometry(g);
  }
  KtPhysicsCollisionSystem* collision = simulation->getCollisionSystem();
  // Insertion waits until the whole list is linked and placed.
  for (KtCollisionGeometry* g = firstGeometry; g != nullptr; g = g->nextInOwner) collision->insertGeometry(g);
  next = simulation->fixedObjects;
  if (next != nullptr) next->prev = this;
  simulation->fixedObjects = this;
}

KtPhysicsFixedObjectRecord::~KtPhysicsFixedObjectRecord() {
  while (firstGeometry != nullptr) firstGeometry->~KtCollisionGeometry();  // unlinks itself from this list
  while (attachments != nullptr) {
    KtPhysicsAttachment* a = attachments;
    attachments = a->next;
    if (attachments != nullptr) attachments->previous = nullptr;
    a->next = nullptr;
    a->previous = nullptr;
    // The attachment is not ended here, so it must lose its pointer to this record.
    a->owner = nullptr;
    a->state = kPhysicsAttachmentDetached;
  }
  if (prev != nullptr)
    prev->next = next;
  else if (simulation != nullptr && simulation->fixedObjects == this)
    simulation->fixedObjects = next;
  if (next != nullptr) next->prev = prev;
  prev = nullptr;
  next = nullptr;
}

KtErrorCode KtPhysicsFixedObjectRecord::addGeometry(KtCollisionGeometry* g) {
  const KtErrorCode code = checkJoin(g, hasTransform != 0);
  if (code != KtErr::kOk) return code;
  g->nextInOwner = firstGeometry;
  firstGeometry = g;
  g->fixedObject = this;
  placeGeometry(g);
  simulation->getCollisionSystem()->insertGeometry(g);
  return KtErr::kOk;
}

// Returns null when g was unlinked and this when it was not on the list. The geometry's
// fixedObject and its place in the collision system are left as they were.
KtPhysicsFixedObjectRecord* KtPhysicsFixedObjectRecord::removeGeometry(KtCollisionGeometry* g) {
  // Walking the links instead of the nodes lets the head be removed like the others.
  for (KtCollisionGeometry** link = &firstGeometry; *link != nullptr; link = &(*link)->nextInOwner) {
    if (*link != g) continue;
    *link = g->nextInOwner;
    g->nextInOwner = nullptr;
    return nullptr;
  }
  return this;
}

void KtPhysicsFixedObjectRecord::setTransform(const KtMatrix4& matrix) {
  transform = matrix;
  for (KtCollisionGeometry* g = firstGeometry; g != nullptr; g = g->nextInOwner) {
    if (g->hasFlag(Flag::hasLocalTransform))
      KtMatrix4::multiply(g->worldTransform, transform, g->localTransform);
    else
      g->worldTransform = transform;
  }
}
