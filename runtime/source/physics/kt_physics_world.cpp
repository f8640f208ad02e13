// The physics world: settings, pools, the simulation, object creation and teardown.
#include "physics/kt_physics_world.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/collision/kt_physics_collision_system.h"
#include "physics/constraints/kt_physics_joint.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_constraint.h"
#include "physics/kt_physics_fixed_object_record.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_pool.h"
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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {
// Every pool block, handle offset and heap request in this world uses this one alignment. The
// block sizes and the offsets at which handles are built must be computed with the same value, or
// a handle would land outside its share of the block.
constexpr uint32_t kAlignment = 16;
// Rounding a record's size up keeps the handle built right behind it aligned: a 40-byte object
// takes 48 bytes, so the next one starts on a multiple of 16.
constexpr uint32_t padded(size_t size) { return KtPhysics::roundUpSize(static_cast<uint32_t>(size), kAlignment); }
// Descriptor counts are signed. A plain cast would turn -1 into 4294967295, so zero and negative
// counts both become 0 here.
uint32_t countOf(int32_t value) { return value > 0 ? static_cast<uint32_t>(value) : 0u; }

// The argument's type picks the overload and so the member written: word(15) stores an integer,
// word(1.0f) a float. The suffix matters, since a double such as word(1.0) would be ambiguous
// between the two and not compile.
KtPhysicsWord word(float f) {
  KtPhysicsWord w;
  w.f = f;
  return w;
}
KtPhysicsWord word(int32_t i) {
  KtPhysicsWord w;
  w.i = i;
  return w;
}

// Returns null when the heap has no room, without running a constructor. The arguments reach T's
// constructor as lvalues, not forwarded, so nothing can be moved into the new object.
template <class T>
T* newIn(KtIAllocPool* heap, auto&&... args) {
  void* memory = heap->allocateAligned(sizeof(T), kAlignment);
  return memory != nullptr ? new (memory) T(args...) : nullptr;
}

// Counterpart of newIn. The pointer is taken by reference and cleared, so a second teardown finds
// null and returns before touching the heap. That also makes it harmless for pools that were never
// built.
template <class T>
void deleteFrom(KtIAllocPool* heap, T*& object) {
  if (object == nullptr) return;
  object->~T();
  (void)heap->deallocate(object);  // the heap reports its own faults
  object = nullptr;
}

// Translates the public descriptor into the one the collision records take. Integer flags become
// bools, so any nonzero value counts as set. The simulation stored here is what later leads
// endGeometry back to the owning world.
KtCollisionGeometryDesc toRecordDesc(const KtPhysicsGeometryDesc& d, KtPhysicsSimulation* simulation) {
  KtCollisionGeometryDesc r;
  r.localTransform = d.localTransform;
  r.hasLocalTransform = d.hasLocalTransform != 0;
  r.sensor = d.sensor != 0;
  r.limitRoleA = d.limitRoleA != 0;
  r.limitRoleB = d.limitRoleB != 0;
  r.bit6 = d.bit6 != 0;
  r.hasDebugColour = d.hasDebugColour != 0;
  r.debugColour = d.debugColour;
  r.simulation = simulation;
  r.massOrDensity = d.massOrDensity;
  r.isDensity = d.isDensity != 0;
  r.shellRadius = d.shellRadius;
  r.contactLimit = d.contactLimit;
  r.limitAlways = d.limitAlways != 0;
  r.exemptRoleA = d.exemptRoleA != 0;
  r.slopeContactLimit = d.slopeContactLimit;
  r.exemptRoleB = d.exemptRoleB != 0;
  r.rayQueryable = d.rayQueryable != 0;
  r.bit11 = d.bit11 != 0;
  r.materialId = d.materialId;
  // Only the low byte names a group, so 0x105 means group 5. takeGeometryBlock range-checks the
  // same masked value, and the group calls further down mask their arguments alike.
  r.collisionGroup = static_cast<uint8_t>(d.collisionGroup & 0xffu);
  r.collisionMask = d.collisionMask;
  r.excludeMask = d.excludeMask;
  return r;
}
} // namespace

// The settings are positional words that mix floats and integers, so both the order and the
// literal type of each entry matter. init copies them bit for bit into the simulation descriptor
// and converts nothing.
KtPhysicsWorldDesc::KtPhysicsWorldDesc()
    : solverSettings{word(0.00001f), word(0.2f), word(0.001f), word(15), word(1.3f), word(0), word(1.0f), word(0.05f),
                     word(0.02f), word(1.0f), word(5), word(0)},
      simulationSettings{word(50), word(100), word(10), word(10), word(5), word(10), word(0), word(0)} {}

// A block holds the record first and its handle directly behind it. createFixedObject places the
// handle at the record's size, so the two must change together.
uint32_t KtPhysicsWorld::getFixedObjectBlockSize() {
  return KtPhysicsFixedObjectRecord::getSize(kAlignment) + padded(sizeof(KtPhysicsFixedObject));
}

// The sim body comes first, padded, then the handle. createRigidBody uses the same padded size as
// its offset.
uint32_t KtPhysicsWorld::getBodyBlockSize() {
  return padded(sizeof(KtPhysicsSimBody)) + padded(sizeof(KtPhysicsRigidBody));
}

// All small shapes share one block size, so it is the largest record plus the largest handle, even
// if these belong to different shapes. With records of 160 and 224 bytes and handles of 48 and 32,
// a block takes 224 + 48 = 272. A new small shape must be added to both lists, or it could overrun
// its block.
uint32_t KtPhysicsWorld::getSmallGeometryBlockSize() {
  const uint32_t record = std::max({KtCollisionBox::getSize(kAlignment), KtCollisionSphere::getSize(kAlignment),
                                    KtCollisionCapsule::getStorageSize(kAlignment),
                                    KtCollisionCylinder::getStorageSize(kAlignment),
                                    KtCollisionCone::getStorageSize(kAlignment),
                                    KtCollisionConvexHull::getStorageSize(kAlignment)});
  const uint32_t handle = std::max({padded(sizeof(KtPhysicsBoxGeometry)), padded(sizeof(KtPhysicsSphereGeometry)),
                                    padded(sizeof(KtPhysicsCapsuleGeometry)), padded(sizeof(KtPhysicsCylinderGeometry)),
                                    padded(sizeof(KtPhysicsConeGeometry)), padded(sizeof(KtPhysicsConvexHullGeometry))});
  return record + handle;
}

// Same rule as for small blocks, for the triangle list, mesh and terrain. Which of the two sizes
// applies on release is decided by isSmallGeometryType, so a type must be classed there the same
// way as in its create method.
uint32_t KtPhysicsWorld::getLargeGeometryBlockSize() {
  const uint32_t record = std::max({KtPhysicsTriangleList::getSize(kAlignment), KtCollisionMesh::getStorageSize(kAlignment),
                                    KtCollisionTerrain::getStorageSize(kAlignment)});
  const uint32_t handle = std::max({padded(sizeof(KtPhysicsIndexedTrianglesGeometry)),
                                    padded(sizeof(KtPhysicsMeshGeometry)), padded(sizeof(KtPhysicsTerrainGeometry))});
  return record + handle;
}

// Only the two heaps are kept here. All work that can fail is left to init, which can return a
// code; until it succeeds there is no simulation and there are no pools.
KtPhysicsWorld::KtPhysicsWorld(const KtPhysicsWorldDesc& desc) : m_heap(desc.heap), m_objectHeap(desc.objectHeap) {}

// Also runs after a failed init or none at all, so teardown has to cope with members that are
// still null.
KtPhysicsWorld::~KtPhysicsWorld() { teardown(); }

// Builds in dependency order: user slots, simulation, pools, then the default fixed object, which
// needs both of the previous two. From the simulation on, each failure calls teardown, which
// leaves m_simulation null again, so the "built twice" test does not block another attempt.
KtErrorCode KtPhysicsWorld::init(const KtPhysicsWorldDesc& desc) {
  KT_FAIL_IF(m_heap == nullptr || m_objectHeap == nullptr, KtErr::kInvalid, "physics world without allocators");
  KT_FAIL_IF(m_simulation != nullptr, KtErr::kAlreadyStarted, "physics world built twice");
  // buildPools divides by this value, so zero must be refused before it gets there.
  KT_FAIL_IF(desc.smallGeomBlockSize <= 0, KtErr::kInvalid, "small-geometry block size %d", desc.smallGeomBlockSize);
  if (desc.userSlotCount > 0) {
    // The cap keeps the 32-bit byte count below from wrapping: 2^24 slots of 8 bytes are 2^27
    // bytes, well inside uint32_t.
    KT_FAIL_IF(desc.userSlotCount > (1 << 24), KtErr::kNoMemory, "%d physics user slots", desc.userSlotCount);
    const uint32_t bytes = static_cast<uint32_t>(desc.userSlotCount) * static_cast<uint32_t>(sizeof(uintptr_t));
    m_userSlots = static_cast<uintptr_t*>(m_heap->allocateAligned(bytes, kAlignment));
    KT_FAIL_IF(m_userSlots == nullptr, KtErr::kNoMemory, "no room for %d physics user slots", desc.userSlotCount);
    // Slots start at zero, so an unset slot reads as 0 rather than as leftover heap contents.
    memset(m_userSlots, 0, bytes);
    m_userSlotCount = desc.userSlotCount;
  }
  m_maxStepRate = desc.maxStepRate;
  m_minStepRate = desc.minStepRate;
  m_maxSubSteps = desc.maxSubSteps;

  KtPhysicsSimulationDesc sim;
  // The solver settings are one run of words: these three limits fill indices 0 to 2 and the
  // descriptor's own block follows from index 3, so its first default, 0.00001f, ends up at
  // solverSettings[3].
  const KtPhysicsWord head[3] = {word(desc.maxBodiesInIsland), word(desc.maxConstraintsInIsland),
                                 word(desc.solverCount3)};
  for (int i = 0; i < 3; ++i) memcpy(&sim.solverSettings[i], &head[i], 4);
  memcpy(&sim.solverSettings[3], desc.solverSettings, sizeof(desc.solverSettings));
  memcpy(sim.simulationSettings, desc.simulationSettings, sizeof(desc.simulationSettings));
  sim.gravity = desc.gravity;
  sim.solveSet = desc.simulationWorkerSets[0];
  sim.integrateSet = desc.simulationWorkerSets[1];
  sim.softBodySet = desc.softBodyWorkerSet;
  sim.collisionSet = desc.collisionWorkerSet;
  sim.allocator = m_heap;
  KtPhysicsCollisionSettings& c = sim.collision;
  // The limits pass through countOf, so a negative value in the descriptor asks for none instead
  // of billions.
  c.maxBroadPhaseCollisions = countOf(desc.maxBroadPhaseCollisions);
  c.maxContactPoints = countOf(desc.maxContactPoints);
  for (int i = 0; i < 4; ++i) c.contextSettings[i] = countOf(desc.contextSettings[i]);
  c.maxContacts = countOf(desc.maxContacts);
  c.maxNewContacts = countOf(desc.maxNewContacts);
  c.numTriangleCollisionCaches = countOf(desc.numTriangleCollisionCaches);
  c.gridMinX = desc.gridMinX;
  c.gridMinZ = desc.gridMinZ;
  c.gridMaxX = desc.gridMaxX;
  c.gridMaxZ = desc.gridMaxZ;
  c.cellSizeX = desc.gridCellSizeX;
  c.cellSizeZ = desc.gridCellSizeZ;
  m_simulation = KtPhysicsSimulation::create(sim);
  if (m_simulation == nullptr) {
    teardown();
    return KtErr::kNoMemory;  // reported by create
  }
  // Needed before any geometry is destroyed: endGeometry reaches the pools through
  // record->simulation->world, and without this link a block would not go back to its pool.
  m_simulation->world = this;
  // A failure here can leave some pools built and others null. teardown deletes whichever exist.
  if (buildPools(desc) != KtErr::kOk) {
    teardown();
    return KtErr::kNoMemory;
  }
  // The world owns one fixed object of its own, made through the public path so that it has a
  // record, a handle and a pool block like any other. It therefore takes one block out of
  // maxFixedObjects.
  KtPhysicsFixedObjectDesc fixed;
  fixed.hasTransform = 1;
  m_defaultFixedObject = createFixedObject(fixed);
  if (m_defaultFixedObject == nullptr) {
    teardown();
    return KtErr::kNoMemory;  // the pool's failure is already reported
  }
  return KtErr::kOk;
}

// Expects smallGeomBlockSize to be positive, which init has checked. It frees nothing on failure
// and leaves that to the caller's teardown.
KtErrorCode KtPhysicsWorld::buildPools(const KtPhysicsWorldDesc& desc) {
  const uint32_t smallGeoms = countOf(desc.maxSmallGeoms);
  // Splits the small geometries over several pools, none larger than smallGeomBlockSize. For 1000
  // geometries and a block size of 256 this gives 1000 / 256 + 1 = 4 pools of 1000 / 4 + 1 = 251,
  // or 1004 places. The added ones make up for both truncating divisions, so the total always
  // exceeds the request, and 0 geometries still give one pool with one place.
  const uint32_t poolCount = smallGeoms / static_cast<uint32_t>(desc.smallGeomBlockSize) + 1;
  const uint32_t poolCapacity = smallGeoms / poolCount + 1;
  m_fixedObjectPool = newIn<KtPhysicsPool>(m_objectHeap, m_objectHeap, countOf(desc.maxFixedObjects),
                                           getFixedObjectBlockSize(), kAlignment);
  m_bodyPool = newIn<KtPhysicsPool>(m_objectHeap, m_objectHeap, countOf(desc.maxRigidBodies), getBodyBlockSize(),
                                    kAlignment);
  m_largeGeometryPool = newIn<KtPhysicsPool>(m_objectHeap, m_objectHeap, countOf(desc.maxLargeGeoms),
                                             getLargeGeometryBlockSize(), kAlignment);
  m_smallGeometryPool = newIn<KtPhysicsMultiPool>(m_objectHeap, m_objectHeap, poolCount, poolCapacity,
                                                  getSmallGeometryBlockSize(), kAlignment);
  m_constraintPool = newIn<KtPhysicsPool>(m_objectHeap, m_objectHeap, countOf(desc.maxConstraints),
                                          getConstraintBlockSize(), kAlignment);
  // Two separate failures are possible: the heap had no room for a pool object, or a pool object
  // exists but could not set itself up. The pointers must be tested first, because the second test
  // dereferences all five.
  const bool built = m_fixedObjectPool != nullptr && m_bodyPool != nullptr && m_largeGeometryPool != nullptr &&
                     m_smallGeometryPool != nullptr && m_constraintPool != nullptr;
  KT_FAIL_IF(!built, KtErr::kNoMemory, "no room for the physics pools");
  const bool stored = m_fixedObjectPool->getInitResult() == KtErr::kOk && m_bodyPool->getInitResult() == KtErr::kOk &&
                      m_largeGeometryPool->getInitResult() == KtErr::kOk &&
                      m_smallGeometryPool->getInitResult() == KtErr::kOk &&
                      m_constraintPool->getInitResult() == KtErr::kOk;
  return stored ? KtErr::kOk : KtErr::kNoMemory;  // each pool reported its own failure
}

// Takes the world apart from the most dependent part to the least: joints, which refer to bodies
// and fixed objects, then those, then the simulation whose lists hold them, and the pools last,
// because the records live in pool memory. It may run on a partly built world and may run twice.
void KtPhysicsWorld::teardown() {
  // The list head is read afresh on each pass. The loop ends only because both branches take the
  // head off the list, so a branch that left it linked would spin forever.
  while (m_simulation != nullptr && m_simulation->constraints != nullptr) {
    KtMutexLock guard(m_mutex);
    KtPhysicsJointBase* joint = m_simulation->constraints;
    if (joint->handle != nullptr)
      destroyConstraintLocked(joint->handle);
    else
      joint->unlink();  // not the world's: its owner ends it
  }
  // destroyFixedObjectLocked clears m_defaultFixedObject itself, so a later teardown skips this
  // step.
  if (m_defaultFixedObject != nullptr) {
    KtMutexLock guard(m_mutex);
    destroyFixedObjectLocked(m_defaultFixedObject);
  }
  // Works like the joint loop: destroying a body has to remove it from allBodies for the loop to
  // advance. Bodies with a handle take the ordinary path, which also ends joints attached to them.
  while (m_simulation != nullptr && m_simulation->allBodies != nullptr) {
    KtMutexLock guard(m_mutex);
    KtPhysicsSimBody* record = m_simulation->allBodies;
    if (record->handle != nullptr) {
      destroyBodyLocked(record->handle);
    } else {
      // A record without a handle has no handle destructor to run, so the record is ended directly
      // before its block goes back.
      KtPhysicsSimBody::destroy(record);
      (void)m_bodyPool->release(record, true);  // false only for a record of no pool
    }
  }
  if (m_userSlots != nullptr) (void)m_heap->deallocate(m_userSlots);  // the heap reports its own faults
  m_userSlots = nullptr;
  m_userSlotCount = 0;
  // Picks up the fixed objects that callers left behind; the world's own one is already gone by
  // now.
  while (m_simulation != nullptr && m_simulation->fixedObjects != nullptr) {
    KtPhysicsFixedObjectRecord* record = m_simulation->fixedObjects;
    if (record->handle != nullptr) {
      destroyFixedObjectLocked(record->handle);
    } else {
      record->~KtPhysicsFixedObjectRecord();
      (void)m_fixedObjectPool->release(record, true);  // false only for a record of no pool
    }
  }
  // Must follow the loops above, which read their list heads from the simulation. Clearing the
  // pointer afterwards makes those loops end at once if teardown runs again.
  KtPhysicsSimulation::destroy(m_simulation);
  m_simulation = nullptr;
  // No record may outlive this point, since bodies, fixed objects, geometries and joints are all
  // built inside these pools' blocks.
  deleteFrom(m_objectHeap, m_fixedObjectPool);
  deleteFrom(m_objectHeap, m_bodyPool);
  deleteFrom(m_objectHeap, m_largeGeometryPool);
  deleteFrom(m_objectHeap, m_smallGeometryPool);
  deleteFrom(m_objectHeap, m_constraintPool);
}

// The same small flag must be passed again on release, because it alone selects the pool. Null
// means that the pool had no block to give.
void* KtPhysicsWorld::acquireGeometryBlock(bool small) {
  return small ? m_smallGeometryPool->acquire() : m_largeGeometryPool->acquire(true);
}

// The record's address doubles as the block's address. This holds because each create method
// builds the record at the very start of its block and the handle behind it.
void KtPhysicsWorld::releaseGeometryBlock(KtCollisionGeometry* record, bool small) {
  // False only for a block of no pool of this world, which is then left alone.
  if (small)
    (void)m_smallGeometryPool->release(record);
  else
    (void)m_largeGeometryPool->release(record, true);
}

// Common gate for new geometries: it checks the group and the sizes before it takes a block, so a
// refused request has nothing to give back. Sizes must be finite and not negative; zero passes,
// NaN and infinity do not. Shapes described by a data block pass no sizes and get only the group
// check.
void* KtPhysicsWorld::takeGeometryBlock(const KtPhysicsGeometryDesc& desc, bool small, const float* sizes,
                                        int sizeCount) {
  bool sane = (desc.collisionGroup & 0xffu) < kPhysicsGroupCount;
  for (int i = 0; i < sizeCount; ++i) sane = sane && std::isfinite(sizes[i]) && sizes[i] >= 0.0f;
  if (!sane) {
    // records the cause; the null result tells the caller it failed
    (void)KT_FAIL(KtErr::kInvalid, "geometry of group %u with sizes %g %g %g refused", desc.collisionGroup & 0xffu,
                  sizeCount > 0 ? sizes[0] : 0.0, sizeCount > 1 ? sizes[1] : 0.0, sizeCount > 2 ? sizes[2] : 0.0);
    return nullptr;  // the code is recorded for the caller
  }
  void* block = acquireGeometryBlock(small);
  if (block == nullptr) KtError::setLast(KtErr::kNoMemory);
  return block;
}

// Shows the pattern that the other shapes follow: take a block, build the record at its start,
// then build the handle at the record's size and return it. The offset must be that shape's own
// record size, which never exceeds the record share of the block.
KtPhysicsSphereGeometry* KtPhysicsWorld::createSphereGeometry(const KtPhysicsGeometryDesc& desc) {
  const float radius = desc.typeParams.f[0];
  void* block = takeGeometryBlock(desc, true, &radius, 1);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionSphere* record = new (block) KtCollisionSphere(&recordDesc, radius);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionSphere::getSize(kAlignment);
  return new (handleAt) KtPhysicsSphereGeometry(record, desc.tag);
}

// With an existing box, its record is reinitialised in place and the same handle comes back, so
// pointers to it stay valid and no block is used. The tag in the descriptor is read only when a
// new box is made.
KtPhysicsBoxGeometry* KtPhysicsWorld::createBoxGeometry(const KtPhysicsGeometryDesc& desc,
                                                        KtPhysicsBoxGeometry* existing) {
  const KtVector4& h = desc.typeParams.vec[0];
  const float sizes[3] = {h.x, h.y, h.z};
  if (existing != nullptr) {
    // Repeats the test of takeGeometryBlock, because that method would also acquire a block, which
    // this path does not want. It runs before reinitialise, so a refused call leaves the existing
    // box as it was.
    bool sane = (desc.collisionGroup & 0xffu) < kPhysicsGroupCount;
    for (float size : sizes) sane = sane && std::isfinite(size) && size >= 0.0f;
    if (!sane) {
      // records the cause; the null result tells the caller it failed
      (void)KT_FAIL(KtErr::kInvalid, "box of half extents %g %g %g in group %u refused", h.x, h.y, h.z,
                    desc.collisionGroup & 0xffu);  // null answers it
      return nullptr;
    }
    const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
    KtCollisionBox::reinitialise(existing->box, recordDesc, h);
    return existing;
  }
  void* block = takeGeometryBlock(desc, true, sizes, 3);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionBox* record = new (block) KtCollisionBox(&recordDesc, h);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionBox::getSize(kAlignment);
  return new (handleAt) KtPhysicsBoxGeometry(record, desc.tag);
}

// The two sizes go to the record in descriptor order, f[0] then f[1], and both must pass the
// finite and non-negative test.
KtPhysicsCapsuleGeometry* KtPhysicsWorld::createCapsuleGeometry(const KtPhysicsGeometryDesc& desc) {
  const float sizes[2] = {desc.typeParams.f[0], desc.typeParams.f[1]};
  void* block = takeGeometryBlock(desc, true, sizes, 2);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionCapsule* record = new (block) KtCollisionCapsule(&recordDesc, sizes[0], sizes[1]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionCapsule::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsCapsuleGeometry(record, desc.tag);
}

KtPhysicsCylinderGeometry* KtPhysicsWorld::createCylinderGeometry(const KtPhysicsGeometryDesc& desc) {
  const float sizes[2] = {desc.typeParams.f[0], desc.typeParams.f[1]};
  void* block = takeGeometryBlock(desc, true, sizes, 2);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionCylinder* record = new (block) KtCollisionCylinder(&recordDesc, sizes[0], sizes[1]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionCylinder::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsCylinderGeometry(record, desc.tag);
}

KtPhysicsConeGeometry* KtPhysicsWorld::createConeGeometry(const KtPhysicsGeometryDesc& desc) {
  const float sizes[2] = {desc.typeParams.f[0], desc.typeParams.f[1]};
  // Stricter than the shared size check, which would let a height of 0 through. Written as a
  // negated comparison so that NaN is refused too; infinity is left to takeGeometryBlock.
  if (!(sizes[1] > 0.0f)) {
    (void)KT_FAIL(KtErr::kInvalid, "cone of height %g refused", static_cast<double>(sizes[1]));  // null answers it
    return nullptr;
  }
  void* block = takeGeometryBlock(desc, true, sizes, 2);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionCone* record = new (block) KtCollisionCone(&recordDesc, sizes[0], sizes[1]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionCone::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsConeGeometry(record, desc.tag);
}

// The vertex data is checked before a pool block is taken, so a bad hull costs nothing to refuse.
// As the normals are changed in place, the caller's data must be in writable memory even though
// the descriptor holds a const pointer.
KtPhysicsConvexHullGeometry* KtPhysicsWorld::createConvexHullGeometry(const KtPhysicsGeometryDesc& desc) {
  void* data = const_cast<void*>(desc.typeParams.p[0]);  // the normals are oriented once, in place
  if (KtConvexHullData::checkBlock(data, desc.typeParams.u[2]) != KtErr::kOk) return nullptr;  // reported
  void* block = takeGeometryBlock(desc, true, nullptr, 0);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionConvexHull* record = new (block) KtCollisionConvexHull(&recordDesc, data, desc.typeParams.u[2]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionConvexHull::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsConvexHullGeometry(record, desc.tag);
}

// The one geometry built in two stages: the constructor cannot report failure, so build returns a
// code and a failure has to be undone here. Two pointers come first in typeParams, with the
// counts, edge length and mode in words 4 to 7.
KtPhysicsIndexedTrianglesGeometry* KtPhysicsWorld::createIndexedTrianglesGeometry(const KtPhysicsGeometryDesc& desc) {
  KtTriangleListDesc list;
  list.vertices = static_cast<const KtVector4*>(desc.typeParams.p[0]);
  list.indices = static_cast<const uint32_t*>(desc.typeParams.p[1]);
  list.vertexCount = desc.typeParams.u[4];
  list.triangleCount = desc.typeParams.u[5];
  list.maxEdgeLength = desc.typeParams.f[6];
  list.mode = static_cast<uint8_t>(desc.typeParams.u[7]);
  list.geometry = toRecordDesc(desc, m_simulation);
  list.allocator = m_objectHeap;
  void* block = takeGeometryBlock(desc, false, nullptr, 0);
  if (block == nullptr) return nullptr;
  KtPhysicsTriangleList* record = new (block) KtPhysicsTriangleList(list);
  const KtErrorCode code = record->build(list);
  if (code != KtErr::kOk) {
    // No handle exists yet, so only the record is destroyed. The destructor has to run before the
    // release, since afterwards the block may be handed out again.
    record->~KtPhysicsTriangleList();
    releaseGeometryBlock(record, false);
    KtError::setLast(code);  // build reported it; the caller sees it last
    return nullptr;
  }
  void* handleAt = static_cast<uint8_t*>(block) + KtPhysicsTriangleList::getSize(kAlignment);
  return new (handleAt) KtPhysicsIndexedTrianglesGeometry(record, desc.tag);
}

// The mesh data is checked first, so failure returns before a large block is taken. No sizes are
// passed on, which leaves the group as the only thing takeGeometryBlock can refuse.
KtPhysicsMeshGeometry* KtPhysicsWorld::createMeshGeometry(const KtPhysicsGeometryDesc& desc) {
  if (KtCollisionMesh::checkBlock(desc.typeParams.p[0], desc.typeParams.u[2]) != KtErr::kOk) return nullptr;  // reported
  void* block = takeGeometryBlock(desc, false, nullptr, 0);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionMesh* record = new (block) KtCollisionMesh(&recordDesc, desc.typeParams.p[0]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionMesh::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsMeshGeometry(record, desc.tag);
}

// Follows the mesh path, but the record also receives words 2 and 3 of typeParams; only word 2
// takes part in the check.
KtPhysicsTerrainGeometry* KtPhysicsWorld::createTerrainGeometry(const KtPhysicsGeometryDesc& desc) {
  const void* data = desc.typeParams.p[0];
  if (KtCollisionTerrain::checkBlock(data, desc.typeParams.u[2]) != KtErr::kOk) return nullptr;  // reported
  void* block = takeGeometryBlock(desc, false, nullptr, 0);
  if (block == nullptr) return nullptr;
  const KtCollisionGeometryDesc recordDesc = toRecordDesc(desc, m_simulation);
  KtCollisionTerrain* record =
      new (block) KtCollisionTerrain(&recordDesc, data, desc.typeParams.u[2], desc.typeParams.u[3]);
  void* handleAt = static_cast<uint8_t*>(block) + KtCollisionTerrain::getStorageSize(kAlignment);
  return new (handleAt) KtPhysicsTerrainGeometry(record, desc.tag);
}

// A count over the limit gives null without a report from here, while a negative one is reported.
// The limit is cast to a signed type so that -1 passes the first test and reaches the second,
// instead of comparing as a huge unsigned number.
KtPhysicsFixedObject* KtPhysicsWorld::createFixedObject(const KtPhysicsFixedObjectDesc& desc) {
  if (desc.geometryCount > static_cast<int32_t>(kPhysicsMaxFixedObjectGeometries)) return nullptr;
  if (desc.geometryCount < 0) {
    (void)KT_FAIL(KtErr::kInvalid, "fixed object with %d geometries", desc.geometryCount);  // null answers it
    return nullptr;
  }
  KtPhysicsFixedObjectCreation creation;
  creation.simulation = m_simulation;
  creation.transform = desc.transform;
  creation.geometryCount = static_cast<uint32_t>(desc.geometryCount);
  creation.hasTransform = desc.hasTransform != 0 ? 1 : 0;
  for (uint32_t i = 0; i < creation.geometryCount; ++i)
    creation.geometries[i] = desc.geometries[i] != nullptr ? desc.geometries[i]->geometry : nullptr;
  // Validation comes before the pool is touched, so this exit needs no cleanup.
  if (KtPhysicsFixedObjectRecord::validate(creation) != KtErr::kOk) return nullptr;  // reported
  void* block = m_fixedObjectPool->acquire(true);
  if (block == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  KtPhysicsFixedObjectRecord* record = new (block) KtPhysicsFixedObjectRecord(creation);
  void* handleAt = static_cast<uint8_t*>(block) + KtPhysicsFixedObjectRecord::getSize(kAlignment);
  return new (handleAt) KtPhysicsFixedObject(record, desc.tag);
}

namespace {
// 22 (reported) for a geometry list a body cannot take.
[[nodiscard]] KtErrorCode checkBodyGeometries(const KtPhysicsRigidBodyDesc& desc) {
  // createRigidBody has already refused counts above the limit, so the pairwise search for
  // duplicates below stays short.
  KT_FAIL_IF(desc.geometryCount < 0, KtErr::kInvalid, "rigid body with %d geometries", desc.geometryCount);
  for (int32_t i = 0; i < desc.geometryCount; ++i) {
    const KtPhysicsGeometry* g = desc.geometries[i];
    KT_FAIL_IF(g == nullptr, KtErr::kInvalid, "rigid body geometry %d is null", i);
    // A geometry has at most one owner, either a body or a fixed object. The null test above must
    // come first, as this line already dereferences the handle.
    KT_FAIL_IF(g->geometry->body != nullptr || g->geometry->fixedObject != nullptr, KtErr::kInvalid,
               "geometry %u already belongs to another owner", g->geometry->id);
    // The owner test cannot catch a repeat inside one list, because none of the listed geometries
    // belongs to the new body yet. Each entry is therefore compared with those before it.
    for (int32_t j = 0; j < i; ++j)
      KT_FAIL_IF(desc.geometries[j] == g, KtErr::kInvalid, "geometry %u listed twice on a rigid body",
                 g->geometry->id);
  }
  return KtErr::kOk;
}

// Call only after checkBodyGeometries has passed: the count is cast to unsigned and the handles
// are dereferenced without further tests.
KtPhysicsSimBodyDesc toBodyDesc(const KtPhysicsRigidBodyDesc& d, KtPhysicsSimulation* simulation) {
  KtPhysicsSimBodyDesc r;
  r.mass = d.mass;
  r.inertia = d.inertia;
  r.centreOfMass = d.massVector;
  r.hasMassProperties = d.hasMassProperties != 0 ? 1 : 0;
  r.geometryCount = static_cast<uint32_t>(d.geometryCount);
  for (uint32_t i = 0; i < r.geometryCount; ++i) r.geometries[i] = d.geometries[i]->geometry;
  const float sleep[4] = {d.linearSleepSpeed, d.angularSleepSpeed, d.sleepForce, d.sleepTorque};
  for (int i = 0; i < 4; ++i) r.sleepSpeeds[i] = sleep[i];
  r.timeToSleep = d.timeToSleep;
  for (int i = 0; i < 3; ++i) {
    r.maxAngularSpeed[i] = d.maxAngularSpeed[i];
    r.angularDeceleration[i] = d.angularDeceleration[i];
    // Six drag values in one array: the positive directions at 0 to 2 and the negative ones at 3
    // to 5, so dragNegative[1] becomes drag[4].
    r.drag[i] = d.dragPositive[i];
    r.drag[i + 3] = d.dragNegative[i];
  }
  r.maxLinearSpeed = d.maxLinearSpeed;
  r.linearDrag = d.linearDrag;
  r.angularDrag = d.angularDrag;
  r.linearDeceleration = d.linearDeceleration;
  r.gravityScale = d.gravityScale;
  r.sphereBlend = d.sphereBlend;
  r.sphereRadius = d.sphereRadius;
  r.sphereMass = d.sphereMass;
  r.freezeDistance = d.freezeDistance;
  r.transform = d.transform;
  r.hasTransform = d.hasTransform != 0 ? 1 : 0;
  r.simulated = d.startSimulated != 0 ? 1 : 0;
  r.flag5 = d.bodyFlag5 != 0 ? 1 : 0;
  r.flag6 = d.bodyFlag6 != 0 ? 1 : 0;
  r.angularVelocity = d.angularVelocity;
  r.linearVelocity = d.linearVelocity;
  r.kind = d.motionType;
  r.simulation = simulation;
  return r;
}
} // namespace

// All checks on the geometry list come before the pool block is taken, so the only failure after
// them is an empty pool, and no exit leaves a block behind.
KtPhysicsRigidBody* KtPhysicsWorld::createRigidBody(const KtPhysicsRigidBodyDesc& desc) {
  if (desc.geometryCount > kPhysicsBodyGeometryLimit) return nullptr;
  if (checkBodyGeometries(desc) != KtErr::kOk) return nullptr;  // reported
  void* block = m_bodyPool->acquire(true);
  if (block == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  KtPhysicsSimBody* record = static_cast<KtPhysicsSimBody*>(block);
  KtPhysicsSimBody::initialise(record, toBodyDesc(desc, m_simulation));
  // Must equal the first term of getBodyBlockSize, which reserved the space behind the record for
  // this handle.
  void* handleAt = static_cast<uint8_t*>(block) + padded(sizeof(KtPhysicsSimBody));
  return new (handleAt) KtPhysicsRigidBody(record, desc.tag);
}

// The public destroy calls accept null and take the mutex; the Locked variants do the work and
// expect it to be held. teardown and the joint cleanup call the Locked ones directly.
void KtPhysicsWorld::destroyObject(KtPhysicsRigidBody* handle) {
  if (handle == nullptr) return;
  KtMutexLock guard(m_mutex);
  destroyBodyLocked(handle);
}

void KtPhysicsWorld::destroyBodyLocked(KtPhysicsRigidBody* handle) {
  // Read before the handle's destructor runs, because the record pointer is still needed to
  // release the block.
  KtPhysicsSimBody* record = handle->body;
  // Joints go first, while the body they are linked to still exists. jointsAsB is read only after
  // the first call has returned, so it no longer contains joints which that call destroyed.
  destroyJointsLocked(record->jointsAsA, true);
  destroyJointsLocked(record->jointsAsB, false);
  handle->~KtPhysicsRigidBody();
  (void)m_bodyPool->release(record, true);  // false only for a record of no pool
}

// Walks the simulation's current list, of which there are two, so any index above 1 means nothing
// to report. The next link is read after the listener returns, so a listener must not destroy the
// body it was called for or move it to another list.
void KtPhysicsWorld::notifyBodyListeners() {
  const uint32_t list = m_simulation->currentList;
  if (list > 1) return;
  for (KtPhysicsSimBody* b = m_simulation->simulationHeads[list]; b != nullptr; b = b->nextInList)
    if (b->handle != nullptr && b->handle->motionListener != nullptr) b->handle->motionListener->onBodyStepped(b->handle);
}

void KtPhysicsWorld::clearMarkedBodies() { m_simulation->clearMarks(); }

// Before init succeeds there is no simulation to hold the setting, so the call is then ignored and
// not remembered.
void KtPhysicsWorld::setOrthonormaliseEveryStep(bool on) {
  if (m_simulation != nullptr) m_simulation->orthonormaliseAll = on ? 1 : 0;
}

// The type and the world are read first, as neither can be asked for once the handle is destroyed.
// The world comes from the record, not from this object; a record without a simulation leads to no
// world, and no pool then receives its block. The callers hold the mutex.
void KtPhysicsWorld::endGeometry(KtPhysicsGeometry* handle) {
  KtCollisionGeometry* record = handle->geometry;
  const bool small = KtPhysics::isSmallGeometryType(handle->getType());
  KtPhysicsWorld* world = record->simulation != nullptr ? record->simulation->world : nullptr;
  handle->~KtPhysicsGeometry();
  // The block goes back only once record and handle are gone, so a creation on another
  // thread never builds into a block still being torn down.
  if (world != nullptr) world->releaseGeometryBlock(record, small);
}

void KtPhysicsWorld::destroyObject(KtPhysicsGeometry* handle) {
  if (handle == nullptr) return;
  KtMutexLock guard(m_mutex);
  endGeometry(handle);
}

void KtPhysicsWorld::destroyObject(KtPhysicsFixedObject* handle) {
  if (handle == nullptr) return;
  KtMutexLock guard(m_mutex);
  destroyFixedObjectLocked(handle);
}

void KtPhysicsWorld::destroyFixedObjectLocked(KtPhysicsFixedObject* handle) {
  // Keeps the member from dangling when the default object itself is destroyed, and keeps teardown
  // from destroying it twice.
  if (handle == m_defaultFixedObject) m_defaultFixedObject = nullptr;
  KtPhysicsFixedObjectRecord* record = handle->fixedObject;
  // A fixed object can only be the second side of a joint, as toJointDesc puts it in bodyB, so its
  // list is followed through the B links.
  destroyJointsLocked(record->constraints, false);
  handle->~KtPhysicsFixedObject();
  (void)m_fixedObjectPool->release(record, true);  // false only for a record of no pool
}

// Like the calls below, this goes straight to the simulation, so init must have succeeded first.
void KtPhysicsWorld::getGravity(KtVector4& out) const { out = m_simulation->gravity; }

KtErrorCode KtPhysicsWorld::setGroupsCollide(uint32_t a, uint32_t b, uint32_t flag) {
  return m_simulation->getCollisionSystem()->setGroupsCollide(a & 0xffu, b & 0xffu, flag);
}

KtErrorCode KtPhysicsWorld::setGroupRow(uint32_t g, uint32_t bits) {
  return m_simulation->getCollisionSystem()->setGroupRow(g & 0xffu, bits);
}

// Returns null on a miss, and also when the record that was hit has no handle, so null alone does
// not prove that the ray met nothing.
KtPhysicsGeometry* KtPhysicsWorld::castRay(const KtVector4& start, const KtVector4& end, uint32_t group,
                                           float& outFraction, KtVector4& outNormal, uint32_t& outSurfaceId) {
  KtCollisionGeometry* hit =
      m_simulation->getCollisionSystem()->castRay(start, end, group & 0xffu, outFraction, outNormal, outSurfaceId);
  return hit != nullptr ? hit->handle : nullptr;
}

uint32_t KtPhysicsWorld::groupsCollide(uint32_t a, uint32_t b) const {
  return m_simulation->getCollisionSystem()->groupsCollide(a & 0xffu, b & 0xffu);
}

// The material table belongs to the simulation, so it exists only between a successful init and
// teardown.
KtErrorCode KtPhysicsWorld::initMaterialTable(uint32_t count, uint32_t extraSize, uint32_t alignment) {
  return m_simulation->getMaterialTable().init(count, extraSize, alignment);
}

uint32_t KtPhysicsWorld::getMaterialEntrySize(uint32_t alignment) const {
  return KtPhysicsMaterialTable::getEntrySize(alignment);
}

KtPhysicsMaterial* KtPhysicsWorld::getMaterial(uint32_t index) const {
  return m_simulation->getMaterialTable().get(index);
}

// Joint first, handle behind it, as for the other pools; createConstraint uses the same
// getPoolSize value as the handle's offset.
uint32_t KtPhysicsWorld::getConstraintBlockSize() {
  return KtPhysicsJoint::getPoolSize(kAlignment) + padded(sizeof(KtPhysicsConstraint));
}

namespace {
// bodyA must not be null, which createConstraint has checked. otherIsFixed decides how other is
// cast, and nothing verifies the cast, so the flag has to match the real object. With other null,
// bodyB and bStatic keep their defaults and the joint has no second object.
KtPhysicsJointDesc toJointDesc(const KtPhysicsConstraintDesc& d, KtPhysicsSimulation* simulation) {
  KtPhysicsJointDesc r;
  r.simulation = simulation;
  r.bodyA = d.bodyA->getRecord();
  if (d.other != nullptr && d.otherIsFixed != 0) {
    r.bodyB = static_cast<KtPhysicsFixedObject*>(d.other)->getRecord();
    r.bStatic = 1;
  } else if (d.other != nullptr) {
    r.bodyB = static_cast<KtPhysicsRigidBody*>(d.other)->getRecord();
  }
  r.debugDrawable = d.debugDraw != 0 ? 1 : 0;
  r.linearFrame = d.linearFrame;
  r.childFrame = d.childFrame;
  r.parentFrame = d.parentFrame;
  r.linearLower = d.linearLower;
  r.linearUpper = d.linearUpper;
  r.linearLowerSpringStart = d.linearLowerSpringStart;
  r.linearUpperSpringStart = d.linearUpperSpringStart;
  for (int k = 0; k < 3; ++k) {
    r.linearSpringK[k] = d.linearSpringK[k];
    r.linearSpringS[k] = d.linearSpringS[k];
  }
  // 0 and 1 map to themselves and any other value becomes 2, so a type of 7 gives mode 2. The
  // twist mode below has two states: whatever is not 0 becomes 1.
  r.swingMode = d.zAxisRotationType == 0 ? 0 : (d.zAxisRotationType == 1 ? 1 : 2);
  r.swingLimitAngle = d.zAxisRotationLimitAngle;
  r.swingSpringStart = d.swingSpringStart;
  r.swingSpringK = d.zAxisRotationSpringK;
  r.swingSpringS = d.zAxisRotationSpringS;
  r.swingSpringOffset = d.swingSpringOffset;
  r.tangentDamping = d.zAxisTangentSpringS;
  r.twistMode = d.zAxisTwistType != 0 ? 1 : 0;
  r.twistLimitAngle = d.zAxisTwistLimitAngle;
  r.twistSpringStart = d.twistSpringStart;
  r.twistSpringK = d.zAxisTwistSpringK;
  r.twistSpringS = d.zAxisTwistSpringS;
  r.twistSpringOffset = d.twistSpringOffset;
  r.breakLinearImpulse = d.breakLinearImpulse;
  r.breakAngularImpulse = d.breakAngularImpulse;
  r.frictionStrength = d.frictionStrength;
  r.perpendicularDamping = d.perpendicularDamping;
  r.axialDamping = d.axialDamping;
  r.spare = d.spare;
  r.distanceMode = d.distanceMode != 0 ? 1 : 0;
  r.framesOnA = d.framesOnA != 0 ? 1 : 0;
  return r;
}
} // namespace

// Both refusals come before the lock and the pool, so they leave nothing to undo. The mutex is
// then held until the handle is built, which keeps joint creation apart from the destroy calls
// that walk and change the joint lists.
KtPhysicsConstraint* KtPhysicsWorld::createConstraint(const KtPhysicsConstraintDesc& desc) {
  if (desc.bodyA == nullptr) {
    (void)KT_FAIL(KtErr::kInvalid, "joint without a body");  // null answers it
    return nullptr;
  }
  // A frame on the second side needs a body there: a fixed object or the world has no
  // centre-of-mass transform to carry it.
  if (desc.distanceMode == 0 && desc.framesOnA == 0 && (desc.other == nullptr || desc.otherIsFixed != 0)) {
    (void)KT_FAIL(KtErr::kInvalid, "joint frames on a second side that is not a body");  // null answers it
    return nullptr;
  }
  KtMutexLock guard(m_mutex);
  void* block = m_constraintPool->acquire(true);
  if (block == nullptr) {
    KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  KtPhysicsJoint* joint = new (block) KtPhysicsJoint(toJointDesc(desc, m_simulation));
  void* handleAt = static_cast<uint8_t*>(block) + KtPhysicsJoint::getPoolSize(kAlignment);
  return new (handleAt) KtPhysicsConstraint(joint, desc.tag);
}

void KtPhysicsWorld::destroyObject(KtPhysicsConstraint* handle) {
  if (handle == nullptr) return;
  KtMutexLock guard(m_mutex);
  destroyConstraintLocked(handle);
}

void KtPhysicsWorld::destroyConstraintLocked(KtPhysicsConstraint* handle) {
  // Fetched first because the handle is destroyed before the joint. The joint sits at the start of
  // the block, so the same pointer serves for the release.
  KtPhysicsJoint* joint = handle->joint;
  handle->~KtPhysicsConstraint();
  joint->~KtPhysicsJoint();  // unlinks it from the simulation and its two sides
  (void)m_constraintPool->release(joint, true);  // false only for a record of no pool
}

// Ends the joints on one side of a body or fixed object. A joint has separate links for its A and
// B sides, so asA must match the list passed in, or the walk would wander into another object's
// list. Joints without a handle are passed over and stay linked.
void KtPhysicsWorld::destroyJointsLocked(KtPhysicsJointBase* list, bool asA) {
  for (KtPhysicsJointBase* j = list; j != nullptr;) {
    // Saved before the destroy call, which ends the joint and returns its block to the pool, so
    // its links cannot be read afterwards.
    KtPhysicsJointBase* next = asA ? j->nextInA : j->nextInB;
    if (j->handle != nullptr) destroyConstraintLocked(j->handle);
    j = next;
  }
}
