// Cooked grid triangle-set blocks: the block check, then for a block that passes, cell look-ups
// and rays walked across the cells.
#include "physics/shapes/kt_collision_triangle_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
  memcpy(block.get(), data, size);
  if (KtCollisionTriangleGrid::checkBlock(block.get(), size) != KtErr::kOk) return 0;
  KtCollisionTriangleGrid grid(nullptr, block.get());
  const KtTriangleGridHeader& h = *grid.header;
  const KtVector4 lo = {h.boundsMin[0], h.boundsMin[1], h.boundsMin[2], 1};
  const KtVector4 hi = {h.boundsMax[0], h.boundsMax[1], h.boundsMax[2], 1};
  const KtCookedSetTriangle* cell[255];
  uint32_t count = 0;
  grid.findCellTriangles(lo.x, lo.z, cell, count);
  grid.findCellTriangles(hi.x, hi.z, cell, count);
  grid.findCellTriangles((lo.x + hi.x) * 0.5f, (lo.z + hi.z) * 0.5f, cell, count);
  KtVector4 normal;
  float fraction = 0.0f;
  float depth = 0.0f;
  (void)KtCollisionTriangleGrid::castRay(&grid, lo, hi, normal, fraction, depth, nullptr);  // no crash is the point
  (void)KtCollisionTriangleGrid::castRay(&grid, {hi.x + 1, hi.y, lo.z - 1, 1}, {lo.x - 1, lo.y, hi.z + 1, 1}, normal,
                                         fraction, depth, nullptr);
  return 0;
}
