// Cooked triangle-mesh blocks as assets hand them over: the block check, then for a block that
// passes, rays and box walks over its kd-tree.
#include "kt_fuzz_block_world.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/shapes/kt_collision_mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtPhysicsGeometryDesc d;
  const std::unique_ptr<uint8_t[]> block = ktFuzzBlockCopy(data, size, d);
  KtPhysicsMeshGeometry* h = ktFuzzBlockWorld()->createMeshGeometry(d);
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
  ktFuzzBlockWorld()->destroyObject(h);
  return 0;
}
