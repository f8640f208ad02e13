// Cooked quadtree triangle-set blocks: the block check, then for a block that passes, rays and
// the collection walk.
#include "physics/collision/kt_collision_workspace.h"
#include "physics/shapes/kt_collision_triangle_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Copies the input to the heap, checks it and only then lays a tree over it, since the tree is
// given no size of its own. The two rays and the box query take their coordinates from the
// header's bounds, so they span the extent the block claims.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At least one byte is allocated, so an empty input still has a block to check.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  memcpy(block.get(), data, size);
  if (KtCollisionTriangleTree::checkBlock(block.get(), size) != KtErr::kOk) return 0;
  KtCollisionTriangleTree tree(nullptr, block.get());
  const KtTriangleTreeHeader& h = *tree.header;
  const KtVector4 lo = {h.boundsMin[0], h.boundsMin[1], h.boundsMin[2], 1};
  const KtVector4 hi = {h.boundsMax[0], h.boundsMax[1], h.boundsMax[2], 1};
  KtVector4 normal;
  float fraction = 0.0f;
  float depth = 0.0f;
  (void)KtCollisionTriangleTree::castRay(&tree, lo, hi, normal, fraction, depth, nullptr);  // no crash is the point
  (void)KtCollisionTriangleTree::castRay(&tree, {lo.x, hi.y + 1, hi.z, 1}, {hi.x, lo.y - 1, lo.z, 1}, normal, fraction,
                                         depth, nullptr);
  auto set = std::make_unique<KtTriangleSet>();
  std::vector<const void*> hits(64);
  std::vector<const void*> seen(64);
  // The set borrows both vectors, so its capacity must not exceed their 64 entries.
  set->hits = hits.data();
  set->candidates = seen.data();
  set->capacity = 64;
  tree.collectBox(lo, hi, *set);
  return 0;
}
