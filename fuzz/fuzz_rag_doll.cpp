// A ragdoll document loaded into a small world, which must unload to empty pools.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/kt_physics_pool.h"
#include "physics/kt_physics_rag_doll.h"
#include "physics/kt_physics_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtPhysicsWorldDesc desc;
  desc.heap = &pool;
  desc.objectHeap = &pool;
  desc.maxFixedObjects = 1;
  desc.maxRigidBodies = 16;
  desc.maxLargeGeoms = 16;
  desc.maxSmallGeoms = 64;
  desc.maxConstraints = 16;
  // Small stores keep a run cheap: the document, not the stepping, is under test.
  desc.maxBroadPhaseCollisions = 64;
  desc.maxContacts = 256;
  desc.maxNewContacts = 16;
  desc.maxContactPoints = 64;
  KtPhysicsWorld world(desc);
  if (world.init(desc) != 0) return 0;
  KtMemoryReadStream stream(data, static_cast<uint32_t>(size));
  KtXmlReader reader(&stream, &pool, 2048);
  KtPhysicsRagDoll doll(&pool, &world, 0);
  if (doll.load(reader, {0, 0, 0, 0}) == 0) (void)doll.setSimulated(0);
  (void)doll.unload();
  // Whatever the document did, nothing of it may stay in the world.
  if (world.getBodyPool()->getUsed() != 0 || world.getConstraintPool()->getUsed() != 0 ||
      world.getSmallGeometryPool()->getUsed() != 0 || world.getLargeGeometryPool()->getUsed() != 0)
    abort();
  return 0;
}
