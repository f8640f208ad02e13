// Cooked static triangle sets: block checks, the quadtree's walks and the grid's cell walk.
#include "physics/shapes/kt_collision_triangle_tree.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace KtPhysicsMath;

namespace {
// Marks both a table entry without a block and a block cell without a list, so neither a block
// index nor a list offset can take this value.
constexpr uint16_t kEmpty = 0xffff;
// A block record is a 4-byte list base followed by sixteen 2-byte cell offsets: 4 + 32 = 36.
constexpr size_t kBlockBytes = 36;

KtVector4 vertexAt(const float* vertices, uint32_t i) {
  return point(vertices[3 * size_t{i}], vertices[3 * size_t{i} + 1], vertices[3 * size_t{i} + 2]);
}

// Shared by both block formats. Of each 16-byte record only the vertex indices are checked,
// because getTriangle later reads through them without a test.
KtErrorCode checkTriangles(const uint8_t* at, uint32_t count, uint32_t vertexCount) {
  for (uint32_t i = 0; i < count; ++i) {
    KtCookedSetTriangle t;
    memcpy(&t, at + 16 * size_t{i}, sizeof(t));
    KT_FAIL_IF(t.vertex[0] >= vertexCount || t.vertex[1] >= vertexCount || t.vertex[2] >= vertexCount,
               KtErr::kInvalid, "triangle set triangle %u names a vertex beyond %u", i, vertexCount);
  }
  return KtErr::kOk;
}

// World bounds of a local box carried through a rigid transform.
void boxThrough(const KtMatrix4& m, const KtVector4& lo, const KtVector4& hi, float r, KtCollisionBounds& out) {
  const KtVector4 c = transform(m, scale(add(lo, hi), 0.5f));
  const KtVector4 h = scale(sub(hi, lo), 0.5f);
  KtVector4 e;
  // Each world extent sums the half sizes weighted by the absolute matrix terms, which encloses
  // the turned box. A cube of half size 1 turned 45 degrees about y gets 0.707 + 0.707 = 1.414 on
  // x and z, and 1 on y, before r is added.
  e.x = std::fabs(m.col[0].x) * h.x + std::fabs(m.col[1].x) * h.y + std::fabs(m.col[2].x) * h.z + r;
  e.y = std::fabs(m.col[0].y) * h.x + std::fabs(m.col[1].y) * h.y + std::fabs(m.col[2].y) * h.z + r;
  e.z = std::fabs(m.col[0].z) * h.x + std::fabs(m.col[1].z) * h.y + std::fabs(m.col[2].z) * h.z + r;
  e.w = 0.0f;
  out.min = sub(c, e);
  out.max = add(c, e);
}
} // namespace

// Must pass before a tree is built over the same bytes: the constructor and the walks follow
// counts and indices without testing them again. Sizes are checked before contents, so no table is
// read until it is known to fit.
KtErrorCode KtCollisionTriangleTree::checkBlock(const void* block, size_t size) {
  KT_FAIL_IF(block == nullptr || reinterpret_cast<uintptr_t>(block) % 4 != 0, KtErr::kInvalid,
             "triangle tree block missing or unaligned");
  KT_FAIL_IF(size < sizeof(KtTriangleTreeHeader), KtErr::kInvalid, "triangle tree block of %zu bytes", size);
  const auto* base = static_cast<const uint8_t*>(block);
  KtTriangleTreeHeader h;
  memcpy(&h, base, sizeof(h));
  // The tables lie back to back: header, vertices of 12 bytes, triangles of 16, nodes of 32,
  // references of 4. The 64-bit factors keep large counts from wrapping round to a small total
  // that would seem to fit.
  const uint64_t triangleAt = sizeof(h) + 12ull * h.vertexCount;
  const uint64_t nodeAt = triangleAt + 16ull * h.triangleCount;
  const uint64_t referenceAt = nodeAt + 32ull * h.nodeCount;
  KT_FAIL_IF(referenceAt + 4ull * h.referenceCount > size || h.nodeCount == 0, KtErr::kInvalid,
             "triangle tree of %u nodes and %u triangles does not fit %zu bytes", h.nodeCount, h.triangleCount, size);
  for (int k = 0; k < 3; ++k)
    KT_FAIL_IF(!std::isfinite(h.boundsMin[k]) || !std::isfinite(h.boundsMax[k]) || h.boundsMin[k] > h.boundsMax[k],
               KtErr::kInvalid, "triangle tree bounds not a box");
  const KtErrorCode code = checkTriangles(base + triangleAt, h.triangleCount, h.vertexCount);
  if (code != KtErr::kOk) return code;
  for (uint32_t i = 0; i < h.referenceCount; ++i) {
    uint32_t t;
    memcpy(&t, base + referenceAt + 4 * size_t{i}, 4);
    KT_FAIL_IF(t >= h.triangleCount, KtErr::kInvalid, "triangle tree reference %u names triangle %u", i, t);
  }
  struct Entry {
    uint32_t node, depth;
  };
  // Replacing a popped node by its four children adds three entries, and at most
  // kTriangleTreeMaxDepth levels expand on one path, so no more than 3 * kTriangleTreeMaxDepth + 1
  // entries are in use. castRay and collectBox size their stacks the same way and rely on the
  // depth limit enforced here.
  Entry stack[3 * kTriangleTreeMaxDepth + 4];
  uint32_t top = 0;
  uint32_t visits = 0;
  stack[top++] = {0, 0};
  while (top > 0) {
    const Entry e = stack[--top];
    // A proper tree reaches a node once, so more pops than nodes means that parents share
    // children, and the walk stops rather than repeat subtrees.
    KT_FAIL_IF(++visits > h.nodeCount, KtErr::kInvalid, "triangle tree visits more than its %u nodes", h.nodeCount);
    KtTriangleTreeNode n;
    memcpy(&n, base + nodeAt + 32 * size_t{e.node}, sizeof(n));
    KT_FAIL_IF(!std::isfinite(n.minX) || !std::isfinite(n.minZ) || !std::isfinite(n.sizeX) || !std::isfinite(n.sizeZ),
               KtErr::kInvalid, "triangle tree node %u rectangle not finite", e.node);
    if (n.triangleCount > 0) {
      KT_FAIL_IF(uint64_t{n.firstReference} + n.triangleCount > h.referenceCount, KtErr::kInvalid,
                 "triangle tree leaf %u lists past the references", e.node);
      continue;
    }
    // Node 0 is the root and cannot be a child, so 0 stands for a leaf with no triangles.
    if (n.firstChild == 0) continue;
    // Children must have higher indices than their parent, which rules out cycles. The four are
    // consecutive, so firstChild + 3 must still be a node.
    KT_FAIL_IF(n.firstChild <= e.node || uint64_t{n.firstChild} + 4 > h.nodeCount, KtErr::kInvalid,
               "triangle tree node %u points at node %u", e.node, n.firstChild);
    KT_FAIL_IF(e.depth + 1 > kTriangleTreeMaxDepth, KtErr::kInvalid, "triangle tree deeper than %u",
               kTriangleTreeMaxDepth);
    for (uint32_t i = 0; i < 4; ++i) stack[top++] = {n.firstChild + i, e.depth + 1};
  }
  return KtErr::kOk;
}

// Keeps pointers into block and copies nothing, so the block must outlive this object. With a null
// block the bounds, ray and collect functions return early on header.
KtCollisionTriangleTree::KtCollisionTriangleTree(const KtCollisionGeometryDesc* desc, const void* block)
    : KtCollisionGeometry(desc, kPhysicsGeometryTriangleSet), header(static_cast<const KtTriangleTreeHeader*>(block)) {
  if (header == nullptr) return;
  const auto* base = static_cast<const uint8_t*>(block);
  vertices = reinterpret_cast<const float*>(base + sizeof(KtTriangleTreeHeader));
  triangles = reinterpret_cast<const KtCookedSetTriangle*>(vertices + 3 * size_t{header->vertexCount});
  nodes = reinterpret_cast<const KtTriangleTreeNode*>(triangles + header->triangleCount);
  references = reinterpret_cast<const uint32_t*>(nodes + header->nodeCount);
}

int32_t KtCollisionTriangleTree::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  return 0;
}

void KtCollisionTriangleTree::getTriangle(const KtCookedSetTriangle* t, KtVector4* out) const {
  for (int i = 0; i < 3; ++i) out[i] = vertexAt(vertices, t->vertex[i]);
}

// The triangle's own surface is looked up in the simulation's table; outside a simulation the
// geometry's one material serves every triangle.
const KtPhysicsMaterial* KtCollisionTriangleTree::getMaterial(const KtCookedSetTriangle* t) const {
  return simulation != nullptr ? simulation->getMaterialTable().find(t->surface) : material;
}

// Without a block, out is left as it was. The shell radius widens the box whether it is placed or
// local.
void KtCollisionTriangleTree::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* placed,
                                              KtCollisionBounds& out) {
  const auto* tree = static_cast<const KtCollisionTriangleTree*>(g);
  if (tree->header == nullptr) return;
  const KtTriangleTreeHeader& h = *tree->header;
  const KtVector4 lo = point(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
  const KtVector4 hi = point(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  const float r = g->shellRadius;
  if (placed == nullptr) {
    out.min = sub(lo, direction(r, r, r));
    out.max = add(hi, direction(r, r, r));
  } else {
    boxThrough(*placed, lo, hi, r, out);
  }
  out.min.y = -FLT_MAX;  // static sets reach down without limit
}

// The ray is moved into local space and walked through the quadtree, and fraction shrinks as hits
// are found, so later nodes and triangles face a shorter segment. outDepth, and outSurface if
// given, are set even on a miss; outNormal and outFraction only on a hit.
int32_t KtCollisionTriangleTree::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                         KtVector4& outNormal, float& outFraction, float& outDepth,
                                         const KtPhysicsMaterial** outSurface) {
  const auto* tree = static_cast<const KtCollisionTriangleTree*>(g);
  if (outSurface != nullptr) *outSurface = g->material;
  outDepth = 0.0f;
  if (tree->header == nullptr) return 0;
  KtVector4 a = point(from.x, from.y, from.z);
  KtVector4 b = point(to.x, to.y, to.z);
  if (g->transformRef != nullptr) {
    a = toLocalPoint(*g->transformRef, from);
    b = toLocalPoint(*g->transformRef, to);
  }
  KtVector4 full = sub(b, a);
  full.w = 0.0f;
  float fraction = 1.0f;
  const KtCookedSetTriangle* hit = nullptr;
  uint32_t stack[3 * kTriangleTreeMaxDepth + 4];
  uint32_t top = 0;
  stack[top++] = 0;
  bool done = false;
  while (top > 0 && !done) {
    const KtTriangleTreeNode& n = tree->nodes[stack[--top]];
    const KtVector4 seg = scale(full, fraction);
    const float hx = n.sizeX * 0.5f;
    const float hz = n.sizeZ * 0.5f;
    const float cx = n.minX + hx;
    const float cz = n.minZ + hz;
    // Cheap interval tests in x and z come before the test of the segment against the rectangle.
    // Height plays no part in choosing nodes.
    if (std::fmax(a.x, a.x + seg.x) < n.minX || std::fmin(a.x, a.x + seg.x) > n.minX + n.sizeX ||
        std::fmax(a.z, a.z + seg.z) < n.minZ || std::fmin(a.z, a.z + seg.z) > n.minZ + n.sizeZ ||
        KtPhysics::segmentOverlapsRect(&a.x, &a.z, &seg.x, &seg.z, &cx, &cz, &hx, &hz) == 0)
      continue;
    if (n.triangleCount == 0) {
      // Children in order: pushed last to first.
      if (n.firstChild != 0)
        for (uint32_t i = 4; i-- > 0;) stack[top++] = n.firstChild + i;
      continue;
    }
    for (uint32_t i = 0; i < n.triangleCount && !done; ++i) {
      const KtCookedSetTriangle* t = tree->triangles + tree->references[n.firstReference + i];
      KtVector4 p[3];
      tree->getTriangle(t, p);
      float f;
      if (!KtPhysics::intersectSegmentTriangleByValue(a, scale(full, fraction), p[0], p[1], p[2], f)) continue;
      hit = t;
      // f is relative to the already shortened segment, hence the product: a hit at 0.5 followed
      // by one at 0.8 of the remainder gives 0.4 of the full segment. At 0 nothing can be nearer,
      // so the walk ends.
      fraction *= f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
      done = fraction == 0.0f;
    }
  }
  if (hit == nullptr) return 0;
  KtVector4 p[3];
  tree->getTriangle(hit, p);
  // The normal follows the vertex winding and is not turned toward the ray. The length test below
  // avoids a division by zero for a triangle without area.
  KtVector4 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
  const float l = length3(n);
  if (l > 0.0f) n = scale(n, 1.0f / l);
  if (g->transformRef != nullptr) n = transform(*g->transformRef, n);
  n.w = 0.0f;
  outNormal = n;
  outFraction = fraction;
  if (outSurface != nullptr) *outSurface = tree->getMaterial(hit);
  return 1;
}

// Candidates are triangles listed by the leaves that the box touches in x and z; hits are those
// that also pass the exact box test. Each array is bounded by set.capacity.
void KtCollisionTriangleTree::collectBox(const KtVector4& lo, const KtVector4& hi, KtTriangleSet& set) const {
  set.hitCount = 0;
  set.candidateCount = 0;
  if (header == nullptr) return;
  const KtVector4 centre = scale(add(lo, hi), 0.5f);
  KtVector4 half = scale(sub(hi, lo), 0.5f);
  half.w = 0.0f;
  uint32_t stack[3 * kTriangleTreeMaxDepth + 4];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const KtTriangleTreeNode& n = nodes[stack[--top]];
    if (n.minX > hi.x || n.minX + n.sizeX < lo.x || n.minZ > hi.z || n.minZ + n.sizeZ < lo.z) continue;
    if (n.triangleCount == 0) {
      if (n.firstChild != 0)
        for (uint32_t i = 4; i-- > 0;) stack[top++] = n.firstChild + i;
      continue;
    }
    for (uint32_t i = 0; i < n.triangleCount; ++i) {
      const KtCookedSetTriangle* t = triangles + references[n.firstReference + i];
      bool known = false;
      // Several leaves may list one triangle; one already among the candidates is passed over, so
      // it is not tested or added again.
      for (uint32_t k = 0; k < set.candidateCount && !known; ++k) known = set.candidates[k] == t;
      if (known) continue;
      if (set.candidateCount < set.capacity) set.candidates[set.candidateCount++] = t;
      KtVector4 p[3];
      getTriangle(t, p);
      if (KtPhysics::triangleOverlapsBox(&centre, &half, &p[0], &p[1], &p[2]) != 0 && set.hitCount < set.capacity)
        set.hits[set.hitCount++] = t;
    }
  }
}

// Returns 0 if there is no block or the workspace hands out no set. Otherwise the set is tied to
// this tree and filled from the bounds that boundsInFrameOf computes, whose result is passed on;
// the number of hits is in the set.
int32_t KtCollisionTriangleTree::collectTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                                                  KtMatrix4* relativeBuffer, const KtVector4* motion,
                                                  KtCollisionWorkspace* workspace) const {
  if (header == nullptr) return 0;
  KtTriangleSet* set = workspace->takeTriangleSet();
  if (set == nullptr) return 0;
  set->scratchTriangle.shellRadius = shellRadius;
  set->owner = this;
  KtCollisionBounds b;
  const int32_t result = boundsInFrameOf(this, other, otherTransform, relativeBuffer, motion, b);
  set->boundsMin = b.min;
  set->boundsMax = b.max;
  collectBox(set->boundsMin, set->boundsMax, *set);
  return result;
}

// Has to pass before a grid is built, since findCellTriangles follows table entries, list bases
// and triangle indices untested.
KtErrorCode KtCollisionTriangleGrid::checkBlock(const void* block, size_t size) {
  KT_FAIL_IF(block == nullptr || reinterpret_cast<uintptr_t>(block) % 4 != 0, KtErr::kInvalid,
             "triangle grid block missing or unaligned");
  KT_FAIL_IF(size < sizeof(KtTriangleGridHeader), KtErr::kInvalid, "triangle grid block of %zu bytes", size);
  const auto* base = static_cast<const uint8_t*>(block);
  KtTriangleGridHeader h;
  memcpy(&h, base, sizeof(h));
  // One block covers 4 x 4 cells, so 10 columns need (10 + 3) / 4 = 3 blocks a row; a smaller
  // stride would let columns run into the next row of blocks.
  KT_FAIL_IF(h.columns <= 0 || h.rows <= 0 || h.columns > 65536 || h.rows > 65536 || h.blockStride < (h.columns + 3) / 4,
             KtErr::kInvalid, "triangle grid of %d x %d cells, %d blocks a row", h.columns, h.rows, h.blockStride);
  // x and z need a real extent because findCellTriangles divides by it; a grid flat in y is
  // accepted.
  for (int k = 0; k < 3; ++k)
    KT_FAIL_IF(!std::isfinite(h.boundsMin[k]) || !std::isfinite(h.boundsMax[k]) || !(h.boundsMin[k] <= h.boundsMax[k]) ||
                   (k != 1 && !(h.boundsMin[k] < h.boundsMax[k])),
               KtErr::kInvalid, "triangle grid bounds not a box");
  const uint64_t triangleAt = sizeof(h) + 12ull * h.vertexCount;
  const uint64_t tableAt = triangleAt + 16ull * h.triangleCount;
  const uint64_t tableEntries = static_cast<uint64_t>(h.blockStride) * static_cast<uint64_t>((h.rows + 3) / 4);
  // Block records start at the next multiple of 4 after the 2-byte table: an end at 1030 moves to
  // 1032. The constructor repeats this rounding, and the two must agree.
  const uint64_t blockAt = (tableAt + 2 * tableEntries + 3) & ~3ull;
  const uint64_t listAt = blockAt + kBlockBytes * h.blockCount;
  KT_FAIL_IF(listAt + h.listBytes > size, KtErr::kInvalid, "triangle grid tables do not fit %zu bytes", size);
  const KtErrorCode code = checkTriangles(base + triangleAt, h.triangleCount, h.vertexCount);
  if (code != KtErr::kOk) return code;
  for (uint64_t i = 0; i < tableEntries; ++i) {
    uint16_t entry;
    memcpy(&entry, base + tableAt + 2 * i, 2);
    KT_FAIL_IF(entry != kEmpty && entry >= h.blockCount, KtErr::kInvalid, "triangle grid table names block %u of %u",
               entry, h.blockCount);
  }
  const uint8_t* lists = base + listAt;
  for (uint32_t b = 0; b < h.blockCount; ++b) {
    uint32_t listBase;
    uint16_t cells[16];
    memcpy(&listBase, base + blockAt + kBlockBytes * b, 4);
    memcpy(cells, base + blockAt + kBlockBytes * b + 4, sizeof(cells));
    for (uint16_t cell : cells) {
      if (cell == kEmpty) continue;
      // A cell's list is a count byte followed by three bytes per triangle, so a count of 2 takes
      // 7 bytes. The start is tested first because the count itself is read from the stream.
      const uint64_t at = uint64_t{listBase} + cell;
      KT_FAIL_IF(at >= h.listBytes || at + 1 + 3ull * lists[at] > h.listBytes, KtErr::kInvalid,
                 "triangle grid block %u lists past the stream", b);
      for (uint32_t k = 0; k < lists[at]; ++k) {
        const uint8_t* r = lists + at + 1 + 3 * k;
        // High byte first: bytes 0, 1, 2 give 256 + 2 = 258.
        const uint32_t t = (uint32_t{r[0]} << 16) | (uint32_t{r[1]} << 8) | r[2];
        KT_FAIL_IF(t >= h.triangleCount, KtErr::kInvalid, "triangle grid block %u names triangle %u", b, t);
      }
    }
  }
  return KtErr::kOk;
}

KtCollisionTriangleGrid::KtCollisionTriangleGrid(const KtCollisionGeometryDesc* desc, const void* block)
    : KtCollisionGeometry(desc, kPhysicsGeometryGridTriangleSet), header(static_cast<const KtTriangleGridHeader*>(block)) {
  if (header == nullptr) return;
  const auto* base = static_cast<const uint8_t*>(block);
  vertices = reinterpret_cast<const float*>(base + sizeof(KtTriangleGridHeader));
  triangles = reinterpret_cast<const KtCookedSetTriangle*>(vertices + 3 * size_t{header->vertexCount});
  blockTable = reinterpret_cast<const uint16_t*>(triangles + header->triangleCount);
  const size_t tableBytes = 2 * static_cast<size_t>(header->blockStride) * static_cast<size_t>((header->rows + 3) / 4);
  const size_t blockAt = (static_cast<size_t>(reinterpret_cast<const uint8_t*>(blockTable) - base) + tableBytes + 3) &
                         ~size_t{3};
  blocks = base + blockAt;
  lists = blocks + kBlockBytes * header->blockCount;
}

int32_t KtCollisionTriangleGrid::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  return 0;
}

void KtCollisionTriangleGrid::getTriangle(const KtCookedSetTriangle* t, KtVector4* out) const {
  for (int i = 0; i < 3; ++i) out[i] = vertexAt(vertices, t->vertex[i]);
}

// The list count is one byte, so out needs room for 255 entries, as testCell provides. outCount is
// 0 for a point outside the grid, an empty block or an empty cell.
void KtCollisionTriangleGrid::findCellTriangles(float x, float z, const KtCookedSetTriangle** out,
                                                uint32_t& outCount) const {
  outCount = 0;
  if (header == nullptr) return;
  const KtTriangleGridHeader& h = *header;
  const float fc = static_cast<float>(h.columns) * (x - h.boundsMin[0]) / (h.boundsMax[0] - h.boundsMin[0]);
  const float fr = static_cast<float>(h.rows) * (z - h.boundsMin[2]) / (h.boundsMax[2] - h.boundsMin[2]);
  // Truncation toward zero: a point less than a cell below the minimum lands in cell 0.
  if (!(fc > -1.0f && fc < static_cast<float>(h.columns)) || !(fr > -1.0f && fr < static_cast<float>(h.rows))) return;
  const int32_t column = static_cast<int32_t>(fc);
  const int32_t row = static_cast<int32_t>(fr);
  // Column 6, row 5 falls in block column 1 of block row 1, so the index is 1 + blockStride;
  // inside that block its cell is (5 % 4) * 4 + 6 % 4 = 6.
  const uint16_t block = blockTable[column / 4 + h.blockStride * (row / 4)];
  if (block == kEmpty) return;
  uint32_t listBase;
  uint16_t cell;
  memcpy(&listBase, blocks + kBlockBytes * block, 4);
  memcpy(&cell, blocks + kBlockBytes * block + 4 + 2 * static_cast<size_t>((row % 4) * 4 + column % 4), 2);
  if (cell == kEmpty) return;
  const uint8_t* list = lists + listBase + cell;
  for (uint32_t k = 0; k < list[0]; ++k) {
    const uint8_t* r = list + 1 + 3 * k;
    out[outCount++] = triangles + ((uint32_t{r[0]} << 16) | (uint32_t{r[1]} << 8) | r[2]);
  }
}

// Unlike the tree's bounds, these get neither the shell radius nor an open bottom.
void KtCollisionTriangleGrid::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* placed,
                                              KtCollisionBounds& out) {
  const auto* grid = static_cast<const KtCollisionTriangleGrid*>(g);
  if (grid->header == nullptr) return;
  const KtTriangleGridHeader& h = *grid->header;
  const KtVector4 lo = point(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
  const KtVector4 hi = point(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  if (placed == nullptr) {
    out.min = lo;
    out.max = hi;
    return;
  }
  boxThrough(*placed, lo, hi, 0.0f, out);
}

// Looks the cell up by its centre, to stay clear of rounding at the edges. best and hit carry over
// from cell to cell, and only a strictly nearer hit replaces them, so a triangle met again in a
// later cell changes nothing.
void KtCollisionTriangleGrid::testCell(int32_t column, int32_t row, const KtVector4& from, const KtVector4& delta,
                                       float& best, const KtCookedSetTriangle*& hit) const {
  const KtTriangleGridHeader& h = *header;
  const float x = h.boundsMin[0] + (static_cast<float>(column) + 0.5f) * (h.boundsMax[0] - h.boundsMin[0]) /
                                       static_cast<float>(h.columns);
  const float z = h.boundsMin[2] + (static_cast<float>(row) + 0.5f) * (h.boundsMax[2] - h.boundsMin[2]) /
                                       static_cast<float>(h.rows);
  const KtCookedSetTriangle* cell[255];
  uint32_t count = 0;
  findCellTriangles(x, z, cell, count);
  for (uint32_t i = 0; i < count; ++i) {
    KtVector4 p[3];
    getTriangle(cell[i], p);
    float t, u, v;
    if (KtPhysics::intersectSegmentTriangle(from, delta, p[0], p[1], p[2], t, u, v) && t < best) {
      best = t;
      hit = cell[i];
    }
  }
}

int32_t KtCollisionTriangleGrid::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                         KtVector4& outNormal, float& outFraction, float&,
                                         const KtPhysicsMaterial** outSurface) {
  const auto* grid = static_cast<const KtCollisionTriangleGrid*>(g);
  if (grid->header == nullptr) return 0;
  const KtTriangleGridHeader& h = *grid->header;
  KtVector4 a = point(from.x, from.y, from.z);
  KtVector4 b = point(to.x, to.y, to.z);
  if (g->transformRef != nullptr) {
    a = toLocalPoint(*g->transformRef, from);
    b = toLocalPoint(*g->transformRef, to);
  }
  KtVector4 d = sub(b, a);
  d.w = 0.0f;
  // The segment's part over the grid's rectangle.
  float t0 = 0.0f;
  float t1 = 1.0f;
  const float o[2] = {a.x, a.z};
  const float dd[2] = {d.x, d.z};
  const float lo[2] = {h.boundsMin[0], h.boundsMin[2]};
  const float hi[2] = {h.boundsMax[0], h.boundsMax[2]};
  for (int k = 0; k < 2; ++k) {
    // Without movement along this axis the segment is inside the range for its whole length or
    // misses it, and the divisions below would give infinity or NaN.
    if (dd[k] == 0.0f) {
      if (o[k] < lo[k] || o[k] > hi[k]) return 0;
      continue;
    }
    // Entry and exit parameters: a start of -10 and delta of 40 over 0 to 100 give 0.25 and 2.75,
    // so t0 becomes 0.25 and t1 stays 1. A negative delta reverses them, hence the swap.
    float e0 = (lo[k] - o[k]) / dd[k];
    float e1 = (hi[k] - o[k]) / dd[k];
    if (e0 > e1) std::swap(e0, e1);
    t0 = std::fmax(t0, e0);
    t1 = std::fmin(t1, e1);
  }
  if (t0 > t1) return 0;
  // Walk the cells along the segment, nearest first; a hit before the next cell ends it.
  const float cw = (hi[0] - lo[0]) / static_cast<float>(h.columns);
  const float ch = (hi[1] - lo[1]) / static_cast<float>(h.rows);
  const float startX = a.x + d.x * t0;
  const float startZ = a.z + d.z * t0;
  // Clamped into the grid before the conversion: bounds near the float range give an infinite
  // cell size, and an infinite offset over it is NaN (the first cell then).
  auto cellOf = [](float offset, float size, int32_t count) {
    const float f = offset / size;
    if (!(f > 0.0f)) return int32_t(0);
    return f >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(f);
  };
  int32_t column = cellOf(startX - lo[0], cw, h.columns);
  int32_t row = cellOf(startZ - lo[1], ch, h.rows);
  const int32_t stepX = d.x > 0.0f ? 1 : -1;
  const int32_t stepZ = d.z > 0.0f ? 1 : -1;
  // Gives the parameter at which the segment leaves the cell along one axis: from origin 5 with
  // delta 50, cell 2 of size 10 ends at 30, so 0.5. It is measured from the segment's start, not
  // the entry point, so it compares directly with best and t1. FLT_MAX for a still axis leaves the
  // stepping to the other.
  auto nextCross = [&](int32_t cellIndex, int32_t step, float origin, float delta, float start, float size) {
    if (delta == 0.0f) return FLT_MAX;
    const float edge = start + size * static_cast<float>(step > 0 ? cellIndex + 1 : cellIndex);
    return (edge - origin) / delta;
  };
  float best = 2.0f;
  const KtCookedSetTriangle* hit = nullptr;
  // Steps never turn back on an axis, so a 10 x 10 grid is crossed in at most 19 cells; the guard
  // of 22 only bounds the loop.
  for (int32_t guard = h.columns + h.rows + 2; guard > 0; --guard) {
    grid->testCell(column, row, a, d, best, hit);
    const float tx = nextCross(column, stepX, a.x, d.x, lo[0], cw);
    const float tz = nextCross(row, stepZ, a.z, d.z, lo[1], ch);
    const float leave = std::fmin(tx, tz);
    // A triangle can reach past its cell, so a hit beyond leave is kept but does not end the walk:
    // the next cell may hold a nearer one. Past t1 the clipped segment has ended.
    if (best <= leave || leave > t1) break;
    if (tx <= tz)
      column += stepX;
    else
      row += stepZ;
    if (column < 0 || column >= h.columns || row < 0 || row >= h.rows) break;
  }
  if (hit == nullptr || !(best < 1.1f)) return 0;
  KtVector4 p[3];
  grid->getTriangle(hit, p);
  KtVector4 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
  const float l = length3(n);
  if (l > 0.0f) n = scale(n, 1.0f / l);
  if (g->transformRef != nullptr) n = transform(*g->transformRef, n);
  n.w = 0.0f;
  outNormal = n;
  // A negative parameter is reported as the segment's start.
  outFraction = best < 0.0f ? 0.0f : best;
  if (outSurface != nullptr)
    *outSurface = g->simulation != nullptr ? g->simulation->getMaterialTable().find(hit->surface) : g->material;
  return 1;
}
