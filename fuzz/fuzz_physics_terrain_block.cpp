// Cooked terrain blocks as assets hand them over: the block check, then for a block that
// passes, rays, gathering, height probes, the line clip and the triangle cache over its
// quadtree and lists.
#include "kt_fuzz_block_world.h"
#include "physics/collision/kt_collision_workspace.h"
#include "physics/shapes/kt_collision_terrain.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KtPhysicsGeometryDesc d;
  const std::unique_ptr<uint8_t[]> block = ktFuzzBlockCopy(data, size, d);
  KtPhysicsTerrainGeometry* h = ktFuzzBlockWorld()->createTerrainGeometry(d);
  if (h == nullptr) return 0;
  KtCollisionTerrain& t = *h->terrain;
  const KtVector4 lo = t.localBoundsMin;
  const KtVector4 hi = t.localBoundsMax;
  KtVector4 normal;
  float fraction = 0.0f;
  float depth = 0.0f;
  (void)KtCollisionTerrain::castRay(&t, lo, hi, normal, fraction, depth, nullptr);  // no crash is the point
  (void)KtCollisionTerrain::castRay(&t, {lo.x, hi.y + 1, lo.z, 1}, {hi.x, lo.y - 1, hi.z, 1}, normal, fraction, depth,
                                    nullptr);
  auto set = std::make_unique<KtTriangleSet>();
  std::vector<const void*> hits(64);
  std::vector<const void*> seen(64);
  set->hits = hits.data();
  set->candidates = seen.data();
  set->capacity = 64;
  set->stamp = 1;
  t.gatherBox(lo, hi, *set);
  (void)t.probeHeight({(lo.x + hi.x) * 0.5f, hi.y + 1, (lo.z + hi.z) * 0.5f, 1}, nullptr, nullptr);
  float params[8];
  (void)t.clipLine({(lo.x + hi.x) * 0.5f, lo.y - 1, (lo.z + hi.z) * 0.5f, 1}, {0, 1, 0, 0}, params, 8);
  auto cache = std::make_unique<KtTerrainTriangleCache>();
  (void)t.fillCache(lo, hi, *cache);
  ktFuzzBlockWorld()->destroyObject(h);
  return 0;
}
