// The shared collision geometry record: construction from a creation record, teardown and
// the non-virtual helpers every type uses.
#include "physics/collision/kt_collision_geometry.h"

#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/solver/kt_physics_sim_body.h"
#include "physics/solver/kt_physics_simulation.h"

namespace {
namespace Flag = KtCollisionGeometryFlags;

// Any nonzero value counts as on, so a description byte of 2 sets the bit just as 1 does. The bit
// is cleared when the value is zero, which is what lets a description switch off a flag that the
// constructor set beforehand.
void setBit(uint32_t& flags, uint32_t bit, uint8_t on) { flags = on != 0 ? (flags | bit) : (flags & ~bit); }

// Forces the bottom row to 0, 0, 0, 1 so that the matrix can be used as a rotation part plus a
// translation in col[3].
void normaliseAffine(KtMatrix4& m) {
  m.col[0].w = 0.0f;
  m.col[1].w = 0.0f;
  m.col[2].w = 0.0f;
  m.col[3].w = 1.0f;
}

// Copies the description into a geometry whose default flags are already set. The
// hasLocalTransform flag and the matrix are left to the constructor.
void fillFromDesc(KtCollisionGeometry& g, const KtCollisionGeometryDesc& d) {
  setBit(g.flags, Flag::exemptRoleA, d.exemptRoleA);
  g.slopeContactLimit = d.slopeContactLimit;
  setBit(g.flags, Flag::exemptRoleB, d.exemptRoleB);
  setBit(g.flags, Flag::bit11, d.bit11);
  setBit(g.flags, Flag::limitRoleA, d.limitRoleA);
  setBit(g.flags, Flag::limitRoleB, d.limitRoleB);
  setBit(g.flags, Flag::bit6, d.bit6);
  g.debugColour = d.debugColour;
  setBit(g.flags, Flag::hasDebugColour, d.hasDebugColour);
  g.contactLimit = d.contactLimit;
  setBit(g.flags, Flag::limitAlways, d.limitAlways);
  g.shellRadius = d.shellRadius;
  g.simulation = d.simulation;
  setBit(g.flags, Flag::rayQueryable, d.rayQueryable);
  // Without a simulation there is no material table and no id counter, so material and id keep
  // their initial values.
  if (g.simulation != nullptr) {
    g.material = g.simulation->getMaterialTable().find(d.materialId);
    g.id = g.simulation->nextGeometryId();
  }
  g.massOrDensity = d.massOrDensity;
  setBit(g.flags, Flag::isDensity, d.isDensity);
  g.collisionGroup = d.collisionGroup;
  // The excluded bits are taken out of the mask here and also kept inverted in groupRowMask. With
  // collisionMask 0x0F and excludeMask 0x03, the stored mask is 0x0C and groupRowMask is
  // 0xFFFFFFFC.
  g.collisionMask = d.collisionMask & ~d.excludeMask;
  g.groupRowMask = ~d.excludeMask;
  setBit(g.flags, Flag::sensor, d.sensor);
}
} // namespace

// Sets up the parts that hold for any geometry first, then lets the description override them. A
// null description is valid and leaves a usable geometry with no simulation attached by this
// constructor.
KtCollisionGeometry::KtCollisionGeometry(const KtCollisionGeometryDesc* desc, int32_t typeCode) : type(typeCode) {
  // Bits 1 and 14 set is the state of a scratch geometry built without a description.
  flags |= Flag::rayQueryable | Flag::limitAlways;
  // Endpoints alternate lower and upper: indices 0, 2 and 4 are lower, 1, 3 and 5 are not. Each
  // one points back to this object, so the object's address has to stay fixed while they are in
  // use.
  for (int i = 0; i < 6; ++i) {
    endpoints[i].geometry = this;
    endpoints[i].isLower = (i % 2 == 0) ? 1 : 0;
  }
  // The transform pointers aim at this object's own matrix until bindOwnerTransform is called with
  // another one.
  bindOwnerTransform(this, &worldTransform);
  if (desc == nullptr) return;
  const KtCollisionGeometryDesc& d = *desc;
  fillFromDesc(*this, d);
  if (d.hasLocalTransform != 0) {
    // Kept affine whatever the caller left in the w lanes.
    localTransform = d.localTransform;
    normaliseAffine(localTransform);
    worldTransform = KtMatrix4();
    flags |= Flag::hasLocalTransform;
  } else {
    flags &= ~Flag::hasLocalTransform;
  }
}

KtCollisionGeometry::~KtCollisionGeometry() { unhook(this); }

// Cuts the links from other objects to g before it goes away. The simulation pointer itself is
// kept, because the later steps still read it.
void KtCollisionGeometry::unhook(KtCollisionGeometry* g) {
  KtPhysicsCollisionSystem* collision = g->simulation != nullptr ? g->simulation->getCollisionSystem() : nullptr;
  if (collision != nullptr) collision->removeGeometry(g);
  if (g->body != nullptr) KtPhysicsSimBody::detachGeometry(g->body, g, 0);  // the body's mass follows
  g->body = nullptr;
  if (g->fixedObject != nullptr) (void)g->fixedObject->removeGeometry(g);  // null or itself: both fine here
  g->fixedObject = nullptr;
  // The loop ends because releaseTriangleCache is expected to take the head off g's list; a
  // release that left the head in place would spin here.
  while (g->triangleCaches != nullptr) {
    if (collision == nullptr) {
      g->triangleCaches = nullptr;  // no system to hand them back to
      break;
    }
    collision->releaseTriangleCache(g, g->triangleCaches);
  }
  if (g->simulation != nullptr && g->simulation->lastQueryGeometry[0] == g) {
    g->simulation->lastQueryGeometry[0] = nullptr;
    g->simulation->lastQueryGeometry[1] = nullptr;
  }
}

void KtCollisionGeometry::fillTriangleCache(KtPhysicsTriangleCache*, void*, void*) {}

// Base version for geometry without cache features: the count is written as zero, and a null
// outCount is accepted.
int32_t KtCollisionGeometry::collectCacheFeatures(void*, int32_t* outCount, int32_t) {
  if (outCount != nullptr) *outCount = 0;
  return 0;
}

int32_t KtCollisionGeometry::clipLine(const KtVector4&, const KtVector4&, float*, int32_t) const { return 0; }

int32_t KtCollisionGeometry::writeVertices(KtVector4*, float) const { return 0; }

// Clears the caller's pointer as well as returning 0, so a stale array cannot be read by mistake.
int32_t KtCollisionGeometry::getVertexArray(const KtVector4** out) const {
  if (out != nullptr) *out = nullptr;
  return 0;
}

void KtCollisionGeometry::buildDebugMesh(KtVector4*, uint32_t*, int32_t* outVertexCount, int32_t* outTriangleCount,
                                         float, bool) const {
  if (outVertexCount != nullptr) *outVertexCount = 0;
  if (outTriangleCount != nullptr) *outTriangleCount = 0;
}

// Bounds come from the table entry for the type, then are stretched along the motion on the side
// it points to. An x range of 1 to 3 with motion.x = -2 becomes -1 to 3. A type outside the table
// leaves out as the caller passed it, before any stretching.
void KtCollisionGeometry::computeBounds(const KtCollisionGeometry* g, const KtMatrix4& transform,
                                        const KtVector4* motion, KtCollisionBounds& out) {
  if (g->type >= 0 && g->type < kPhysicsGeometryTableSize) kPhysicsGeometryBounds[g->type](g, &transform, out);
  if (motion == nullptr) return;
  (motion->x > 0.0f ? out.max.x : out.min.x) += motion->x;
  (motion->y > 0.0f ? out.max.y : out.min.y) += motion->y;
  (motion->z > 0.0f ? out.max.z : out.min.z) += motion->z;
}

// Moves g between per-cell doubly linked lists whose first elements are in heads. A negative cell
// means "in no list", so passing -1 just unlinks. Both links are nulled on removal because
// insertion at the head relies on gridPrev already being null.
void KtCollisionGeometry::setGridCell(KtCollisionGeometry* g, int32_t cell, KtCollisionGeometry** heads) {
  if (cell == g->gridCell) return;
  if (g->gridCell >= 0) {
    // With no predecessor g is the head of its cell, so the head entry has to move on to the next
    // geometry.
    if (g->gridPrev != nullptr)
      g->gridPrev->gridNext = g->gridNext;
    else
      heads[g->gridCell] = g->gridNext;
    if (g->gridNext != nullptr) g->gridNext->gridPrev = g->gridPrev;
    g->gridNext = nullptr;
    g->gridPrev = nullptr;
  }
  g->gridCell = cell;
  if (cell < 0) return;
  g->gridNext = heads[cell];
  if (heads[cell] != nullptr) heads[cell]->gridPrev = g;
  heads[cell] = g;
}

// The geometry is taken out while it still has the old group and put back with the new one, so the
// collision system sees the matching group in both calls. Setting the same group again does
// nothing.
void KtCollisionGeometry::setCollisionGroup(KtCollisionGeometry* g, uint8_t group) {
  if (group == g->collisionGroup) return;
  KtPhysicsCollisionSystem* collision = g->simulation != nullptr ? g->simulation->getCollisionSystem() : nullptr;
  if (collision != nullptr) collision->removeGeometry(g);
  g->collisionGroup = group;
  if (collision != nullptr) collision->insertGeometry(g);
}

// Removing and reinserting g makes the collision system start afresh with it; its triangle caches
// are handed back in between. Without a collision system nothing changes.
void KtCollisionGeometry::forgetContacts(KtCollisionGeometry* g) {
  KtPhysicsCollisionSystem* collision = g->simulation != nullptr ? g->simulation->getCollisionSystem() : nullptr;
  if (collision == nullptr) return;
  collision->removeGeometry(g);
  while (g->triangleCaches != nullptr) collision->releaseTriangleCache(g, g->triangleCaches);
  collision->insertGeometry(g);
}

// The geometry's own colour wins over the material's, and a fixed default is used when there is
// neither.
uint32_t KtCollisionGeometry::getDebugColour(const KtCollisionGeometry* g) {
  if (g->hasFlag(Flag::hasDebugColour)) return g->debugColour;
  return g->material != nullptr ? g->material->colour : 0x80ffffffu;
}

// A cache that exists but holds no triangles is reported as null, the same as no cache at all.
KtPhysicsTriangleCache* KtCollisionGeometry::findTriangleCache(const KtCollisionGeometry* g,
                                                               const KtCollisionGeometry* other) {
  for (KtPhysicsTriangleCache* cache = g->triangleCaches; cache != nullptr; cache = cache->next)
    if (cache->key == other) return cache->triangleCount != 0 ? cache : nullptr;
  return nullptr;
}

// The row pointers refer into the given matrix, so they follow later changes to it, and it must
// outlive the binding. Null clears all five pointers together.
void KtCollisionGeometry::bindOwnerTransform(KtCollisionGeometry* g, const KtMatrix4* matrix) {
  g->transformRef = matrix;
  g->rowX = matrix != nullptr ? &matrix->col[0] : nullptr;
  g->rowY = matrix != nullptr ? &matrix->col[1] : nullptr;
  g->rowZ = matrix != nullptr ? &matrix->col[2] : nullptr;
  g->rowPos = matrix != nullptr ? &matrix->col[3] : nullptr;
}

void KtCollisionGeometry::refreshMaterial(KtCollisionGeometry* g, uint32_t materialId) {
  if (g->simulation != nullptr) g->material = g->simulation->getMaterialTable().find(materialId);
}

// Gives the bounds of other as seen from source's frame, grown by source's shell radius. The
// return value is 1 when relativeBuffer was filled, which needs both a buffer and a source
// transform.
int32_t KtCollisionGeometry::boundsInFrameOf(const KtCollisionGeometry* source, const KtCollisionGeometry* other,
                                             const KtMatrix4* otherTransform, KtMatrix4* relativeBuffer,
                                             const KtVector4* motion, KtCollisionBounds& out) {
  const KtMatrix4 identity;
  const KtMatrix4& placed = otherTransform != nullptr ? *otherTransform : identity;
  int32_t written = 0;
  if (source->transformRef != nullptr) {
    KtMatrix4 relative;
    KtPhysics::toLocalFrame(relative, &placed, *source->transformRef);
    if (relativeBuffer != nullptr) {
      *relativeBuffer = relative;
      written = 1;
    }
    if (motion != nullptr) {
      // The motion is turned into source's frame too, since the bounds it stretches are expressed
      // there.
      const KtVector4 m = KtPhysicsMath::toLocalDirection(*source->transformRef, *motion);
      computeBounds(other, relative, &m, out);
    } else {
      kPhysicsGeometryBounds[other->type](other, &relative, out);
    }
  } else if (motion != nullptr) {
    computeBounds(other, placed, motion, out);
  } else {
    out.min = other->boundsMin;
    out.max = other->boundsMax;
  }
  // The radius widens each side: an x range of 0 to 2 with a radius of 0.5 becomes -0.5 to 2.5.
  const float r = source->shellRadius;
  out.min = KtPhysicsMath::sub(out.min, KtPhysicsMath::direction(r, r, r));
  out.max = KtPhysicsMath::add(out.max, KtPhysicsMath::direction(r, r, r));
  return written;
}
