// Convex hull blocks as assets hand them over: the block check, then for a block that passes,
// orientation, support climbs, bounds, rays, line clips and the face feature.
#include "physics/collision/kt_contact_feature.h"
#include "physics/shapes/kt_collision_convex_hull.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  memcpy(block.get(), data, size);
  if (KtConvexHullData::checkBlock(block.get(), size) != KtErr::kOk) return 0;
  KtCollisionConvexHull hull(nullptr, block.get(), static_cast<uint32_t>(size));
  const KtVector4 dirs[4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0.3f, 0.4f, -0.8f, 0}, {0, 0, 0, 0}};
  for (const KtVector4& d : dirs) {
    KtVector4 s;
    KtCollisionConvexHull::getLocalSupport(&hull, d, s);  // no crash is the point
    KtContactFeature f;
    (void)KtCollisionConvexHull::getSupportFeature(&hull, d, f, nullptr);
  }
  KtCollisionBounds b;
  KtCollisionConvexHull::computeBoundsOf(&hull, nullptr, b);
  KtVector4 normal;
  float fraction = 0.0f;
  float depth = 0.0f;
  (void)KtCollisionConvexHull::castRay(&hull, b.min, b.max, normal, fraction, depth, nullptr);
  (void)KtCollisionConvexHull::castRay(&hull, {0, 0, 0, 1}, {0, 10, 0, 1}, normal, fraction, depth, nullptr);
  float params[8];
  (void)hull.clipLine({b.min.x - 1, 0, 0, 1}, {1, 0.01f, 0.02f, 0}, params, 8);
  return 0;
}
