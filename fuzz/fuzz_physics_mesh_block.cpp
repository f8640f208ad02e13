// Cooked triangle-mesh blocks as assets hand them over: the block check, then for a block that
// passes, rays and box walks over its kd-tree.
#include "base/core/memory/kt_memory_system.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "physics/shapes/kt_collision_mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
KtPhysicsWorld* world() {
  static KtPhysicsWorld* instance = [] {
    KtPhysicsWorldDesc desc;
    desc.heap = &KtMemorySystem::getDefault();
    desc.objectHeap = desc.heap;
    desc.maxLargeGeoms = 4;
    desc.maxSmallGeoms = 0;
    desc.maxRigidBodies = 0;
    desc.maxConstraints = 0;
    desc.maxFixedObjects = 1;
    auto* w = new KtPhysicsWorld(desc);
    if (w->init(desc) != 0) __builtin_trap();
    return w;
  }();
  return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Assets keep blocks aligned; the copy is exactly as long as the input, so a read past it
  // is caught.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  memcpy(block.get(), data, size);
  KtPhysicsGeometryDesc d;
  d.typeParams.p[0] = block.get();
  d.typeParams.u[2] = static_cast<uint32_t>(size);
  KtPhysicsMeshGeometry* h = world()->createMeshGeometry(d);
  if (h == nullptr) return 0;
  KtVector4 lo;
  KtVector4 hi;
  h->mesh->getRootBounds(lo, hi);
  const KtVector4 rays[3][2] = {{lo, hi}, {{lo.x, hi.y, lo.z, 1}, {hi.x, lo.y, hi.z, 1}}, {{0, 100, 0, 1}, {0, -100, 0, 1}}};
  for (const auto& r : rays) {
    KtMeshRayHit hit;
    (void)h->mesh->raycastLocal(r[0], r[1], hit);  // any answer is fine; no crash is the point
  }
  auto candidates = std::make_unique<KtMeshTriangleCandidates>();
  h->mesh->collectBox(lo, hi, *candidates);
  h->mesh->collectBox({-1, -1, -1, 1}, {1, 1, 1, 1}, *candidates);
  world()->destroyObject(h);
  return 0;
}
