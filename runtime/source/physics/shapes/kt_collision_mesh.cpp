// The cooked mesh: block checks, bounds, kd-tree ray walk and the candidate walk of the
// narrow phase.
#include "physics/shapes/kt_collision_mesh.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"
#include "physics/solver/kt_physics_simulation.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
// Whether value is among the first n words; four at a time where SSE2 is there.
bool containsWord(const uint32_t* words, uint32_t n, uint32_t value) {
  // Both loops share k, so the scalar loop picks up where the vector loop stopped. With n = 10 the
  // vector loop compares words 0 to 7 and the scalar loop words 8 and 9.
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (; k + 4 <= n; k += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + k));
    // One equal lane sets four bits of the byte mask, so a non-zero mask means a match somewhere
    // in the group.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(w, v)) != 0) return true;
  }
#endif
  for (; k < n; ++k)
    if (words[k] == value) return true;
  return false;
}

// Triangle indices met by one box query: neighbouring leaves share many triangles, and a
// hashed look-up spares the scans of the taken list and the rejected ring. Past its load it
// gives up and the scans answer instead.
class MetSet {
public:
  // Zero marks a free slot, which is why indices are stored plus one: triangle 0 would otherwise
  // look like an empty slot.
  MetSet() { memset(m_slots, 0, sizeof(m_slots)); }
  bool full() const { return m_full; }
  // Linear probing that ends at the index or at a free slot. It terminates because add stops at
  // 160 of the 256 slots, so a free one remains. The answer counts only while full() is false,
  // since indices offered after that point are not stored.
  bool contains(uint32_t index) const {
    for (uint32_t k = slotOf(index);; k = (k + 1) & (kSlots - 1)) {
      if (m_slots[k] == index + 1) return true;
      if (m_slots[k] == 0) return false;
    }
  }
  void add(uint32_t index) {
    if (m_full) return;
    // The load is tested before the probe, so with 160 entries held the next add marks the set
    // full even if its index is already there.
    if (m_used == kLoad) {
      m_full = true;
      return;
    }
    uint32_t k = slotOf(index);
    while (m_slots[k] != 0) {
      if (m_slots[k] == index + 1) return;
      k = (k + 1) & (kSlots - 1);
    }
    m_slots[k] = index + 1;
    ++m_used;
  }

private:
  static constexpr uint32_t kSlots = 256;
  static constexpr uint32_t kLoad = 160;
  // The top eight bits of the wrapped 32-bit product give a slot from 0 to 255; index 1 lands in
  // slot 158 and index 2 in slot 60. The shift by 24 belongs to kSlots = 256, so the two must
  // change together.
  static uint32_t slotOf(uint32_t index) { return (index * 2654435761u) >> 24; }
  uint32_t m_slots[kSlots];
  uint32_t m_used = 0;
  bool m_full = false;
};

// Bit 2 of a node's flags marks a leaf. In an inner node the two bits below it hold the split
// axis.
constexpr uint32_t kLeafBit = 4u;

// The offset counts bytes from the node itself, not from the node array. The two children lie side
// by side, so callers reach the second as childOf(node) + 1.
const KtCookedMeshNode* childOf(const KtCookedMeshNode* node) {
  return reinterpret_cast<const KtCookedMeshNode*>(reinterpret_cast<const uint8_t*>(node) + node->offset);
}

// In a leaf the same offset field leads to its run of triangle indices, node->count words long,
// again measured from the node.
const uint32_t* leafListOf(const KtCookedMeshNode* node) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(node) + node->offset);
}

// A value of 3 would read as z here; checkNode turns away inner nodes with that axis.
float axisOf(const KtVector4& v, uint32_t a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// A node still to be checked, with its depth below the root so that checkNode can enforce the
// depth limit.
struct WalkEntry {
  uint32_t node;
  uint32_t depth;
};

// Checks one node of the tree walk; pushes an inner node's children.
KtErrorCode checkNode(const KtCookedMeshHeader& h, const uint8_t* base, size_t nodeAt, size_t leafAt, WalkEntry e,
                      WalkEntry* stack, uint32_t& top) {
  KtCookedMeshNode node;
  memcpy(&node, base + nodeAt + 48 * size_t{e.node}, sizeof(node));
  if ((node.flags & kLeafBit) != 0) {
    // Turns the node-relative offset into a byte position within the leaf array. It is signed
    // because the offset may be negative: with the leaf array at byte 1000, a leaf node at 904 and
    // offset 104 give start 8, which is entry 2.
    const int64_t start = static_cast<int64_t>(nodeAt + 48 * size_t{e.node}) + node.offset - static_cast<int64_t>(leafAt);
    KT_FAIL_IF(start < 0 || start % 4 != 0 || static_cast<uint64_t>(start / 4) + node.count > h.leafIndexCount,
               KtErr::kInvalid, "mesh leaf %u lists %u entries at %lld, outside the leaf array", e.node, node.count,
               static_cast<long long>(start));
    return KtErr::kOk;
  }
  KT_FAIL_IF((node.flags & 3u) > 2u || !std::isfinite(node.split), KtErr::kInvalid, "mesh node %u: axis %u split %g",
             e.node, node.flags & 3u, static_cast<double>(node.split));
  // Children must lie behind their parent, a whole number of 48-byte nodes on. Following child
  // links therefore moves forward through the array and cannot come back to a node on the same
  // path.
  KT_FAIL_IF(node.offset <= 0 || node.offset % 48 != 0, KtErr::kInvalid, "mesh node %u child offset %d", e.node,
             node.offset);
  // Node 2 with offset 144 has children 5 and 6. Both must exist, so the test below uses child +
  // 1: in a tree of 7 nodes this pair just fits.
  const uint64_t child = e.node + static_cast<uint64_t>(node.offset / 48);
  KT_FAIL_IF(child + 1 >= h.nodeCount, KtErr::kInvalid, "mesh node %u points past the %u nodes", e.node, h.nodeCount);
  // The depth limit is what the fixed stacks here and in collectBox are sized for, and it also
  // bounds the recursion of walkRay.
  KT_FAIL_IF(e.depth + 1 >= kMeshMaxDepth, KtErr::kInvalid, "mesh tree deeper than %u", kMeshMaxDepth);
  stack[top++] = {static_cast<uint32_t>(child), e.depth + 1};
  stack[top++] = {static_cast<uint32_t>(child + 1), e.depth + 1};
  return KtErr::kOk;
}
} // namespace

// State shared by the whole recursion of walkRay. The direction has unit length, so lengths in the
// walk are distances; triangle and point are meaningful only after walkRay returned true.
struct KtCollisionMesh::RayQuery {
  KtVector4 direction;
  KtVector4 point;
  uint32_t triangle = 0;
  uint32_t leafVisits = 0;
};

// Establishes what the constructor and the walks rely on without testing again. The order matters:
// the size test comes before the arrays are read, and the leaf entries are proved to name existing
// triangles before the tree is walked.
KtErrorCode KtCollisionMesh::checkBlock(const void* block, size_t size) {
  KT_FAIL_IF(block == nullptr, KtErr::kInvalid, "no mesh block");
  // The arrays are later used in place through typed pointers, so the block itself has to be
  // aligned for 32-bit words.
  KT_FAIL_IF(reinterpret_cast<uintptr_t>(block) % 4 != 0, KtErr::kInvalid, "mesh block not 4-byte aligned");
  KT_FAIL_IF(size < sizeof(KtCookedMeshHeader), KtErr::kInvalid, "mesh block of %zu bytes", size);
  const auto* base = static_cast<const uint8_t*>(block);
  KtCookedMeshHeader h;
  memcpy(&h, base, sizeof(h));
  const size_t vertexAt = sizeof(h);
  // The positions are summed in 64 bits, so large 32-bit counts cannot wrap round to a small total
  // that would pass the size test.
  const uint64_t triangleAt = vertexAt + 16ull * h.vertexCount;
  const uint64_t nodeAt = triangleAt + 16ull * h.triangleCount;
  const uint64_t leafAt = nodeAt + 48ull * h.nodeCount;
  // Blocks above version 6 end with one more word per triangle, the surface ids.
  const uint64_t end = leafAt + 4ull * h.leafIndexCount + (h.version > 6 ? 4ull * h.triangleCount : 0);
  KT_FAIL_IF(end > size, KtErr::kInvalid, "mesh block of %zu bytes needs %llu (%u nodes, %u triangles, %u vertices)",
             size, static_cast<unsigned long long>(end), h.nodeCount, h.triangleCount, h.vertexCount);
  // Walks start at the first node without looking at the count.
  KT_FAIL_IF(h.nodeCount == 0, KtErr::kInvalid, "mesh block without a root node");
  for (uint32_t i = 0; i < h.triangleCount; ++i) {
    KtCookedMeshTriangle t;
    memcpy(&t, base + triangleAt + 16 * size_t{i}, sizeof(t));
    KT_FAIL_IF(t.vertex[0] >= h.vertexCount || t.vertex[1] >= h.vertexCount || t.vertex[2] >= h.vertexCount,
               KtErr::kInvalid, "mesh triangle %u names a vertex beyond %u", i, h.vertexCount);
  }
  // Covers the whole leaf array, so checkNode has only to show that a leaf's run lies inside it.
  for (uint32_t i = 0; i < h.leafIndexCount; ++i) {
    uint32_t t;
    memcpy(&t, base + leafAt + 4 * size_t{i}, 4);
    KT_FAIL_IF(t >= h.triangleCount, KtErr::kInvalid, "mesh leaf entry %u names triangle %u of %u", i, t,
               h.triangleCount);
  }
  KtCookedMeshNode root;
  memcpy(&root, base + nodeAt, sizeof(root));
  // Equal minimum and maximum pass, so a flat mesh is accepted.
  for (int k = 0; k < 3; ++k)
    KT_FAIL_IF(!std::isfinite(root.boundsMin[k]) || !std::isfinite(root.boundsMax[k]) ||
                   root.boundsMin[k] > root.boundsMax[k],
               KtErr::kInvalid, "mesh root bounds not a box");
  // A tree visits each node once; more visits mean shared or looping nodes.
  WalkEntry stack[2 * kMeshMaxDepth + 2];
  uint32_t top = 0;
  uint32_t visits = 0;
  stack[top++] = {0, 0};
  while (top > 0) {
    // Each step takes one entry off and puts back at most two, so the stack grows by at most one
    // entry per level of depth.
    const WalkEntry e = stack[--top];
    KT_FAIL_IF(++visits > h.nodeCount, KtErr::kInvalid, "mesh tree visits more nodes than its %u", h.nodeCount);
    const KtErrorCode code = checkNode(h, base, nodeAt, leafAt, e, stack, top);
    if (code != KtErr::kOk) return code;
  }
  return KtErr::kOk;
}

// Sets pointers into the block and copies nothing, so the block must outlive the geometry. Nothing
// is checked here; the block has to satisfy checkBlock beforehand.
KtCollisionMesh::KtCollisionMesh(const KtCollisionGeometryDesc* desc, const void* block)
    : KtCollisionGeometry(desc, kPhysicsGeometryMesh), header(static_cast<const KtCookedMeshHeader*>(block)) {
  const auto* base = static_cast<const uint8_t*>(block);
  vertices = base + sizeof(KtCookedMeshHeader);
  // Each array starts where the one before it ends, in the order checkBlock sums them: header,
  // vertices, triangles, nodes, leaf indices, surface ids. A change of layout has to be made in
  // both places.
  triangles = reinterpret_cast<const KtCookedMeshTriangle*>(vertices + 16 * size_t{header->vertexCount});
  nodes = reinterpret_cast<const KtCookedMeshNode*>(triangles + header->triangleCount);
  leafIndices = reinterpret_cast<const uint32_t*>(nodes + header->nodeCount);
  if (header->version > 6) surfaceIds = leafIndices + header->leafIndexCount;
  // Triangles carry their own materials; the geometry keeps the default one.
  refreshMaterial(this, 0);
}

// Covers the object alone; the cooked block it points into is not counted.
uint32_t KtCollisionMesh::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionMesh)), alignment);
}

// The mass is ignored, and the result is 0 with a default-constructed matrix.
int32_t KtCollisionMesh::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  return 0;
}

// Vertices are 16 bytes apart but only the first three floats are read, so the fourth word has no
// effect.
KtVector4 KtCollisionMesh::getVertex(uint32_t i) const {
  float p[3];
  memcpy(p, vertices + 16 * size_t{i}, sizeof(p));
  return point(p[0], p[1], p[2]);
}

// The root node's box stands for the whole mesh, so no vertices are scanned.
void KtCollisionMesh::getRootBounds(KtVector4& outMin, KtVector4& outMax) const {
  outMin = point(nodes->boundsMin[0], nodes->boundsMin[1], nodes->boundsMin[2]);
  outMax = point(nodes->boundsMax[0], nodes->boundsMax[1], nodes->boundsMax[2]);
}

// Without a placement this is the local box widened by the shell. With one, the box is turned and
// re-enclosed along the axes, so it may be larger than the mesh needs.
void KtCollisionMesh::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* placed, KtCollisionBounds& out) {
  const auto* mesh = static_cast<const KtCollisionMesh*>(g);
  KtVector4 lo;
  KtVector4 hi;
  mesh->getRootBounds(lo, hi);
  const float r = g->shellRadius;
  const KtVector4 shell = direction(r, r, r);
  if (placed == nullptr) {
    out.min = sub(lo, shell);
    out.max = add(hi, shell);
    return;
  }
  const KtMatrix4& m = *placed;
  const KtVector4 c = transform(m, scale(add(lo, hi), 0.5f));
  const KtVector4 h = scale(sub(hi, lo), 0.5f);
  KtVector4 e;
  // Absolute matrix entries give the half extents of the turned box. For half extents (1, 2, 3)
  // and a quarter turn about y, x takes over the z extent and becomes 3 + r; an eighth of a turn
  // gives about 2.83 + r.
  e.x = std::fabs(m.col[0].x) * h.x + std::fabs(m.col[1].x) * h.y + std::fabs(m.col[2].x) * h.z + r;
  e.y = std::fabs(m.col[0].y) * h.x + std::fabs(m.col[1].y) * h.y + std::fabs(m.col[2].y) * h.z + r;
  e.z = std::fabs(m.col[0].z) * h.x + std::fabs(m.col[1].z) * h.y + std::fabs(m.col[2].z) * h.z + r;
  e.w = 0.0f;
  out.min = sub(c, e);
  out.max = add(c, e);
  out.min.y = -FLT_MAX;  // a moved mesh reaches down without limit
}

// Walks the nearer side of each split first, so the first leaf that reports a hit ends the search.
// The origin and length describe just the piece of the ray inside this node: crossing a split
// moves the origin onto the plane and shortens the length by the distance covered.
bool KtCollisionMesh::walkRay(const KtCookedMeshNode* node, const KtVector4& origin, float length, RayQuery& q) const {
  if ((node->flags & kLeafBit) != 0) {
    ++q.leafVisits;
    const uint32_t* list = leafListOf(node);
    // Each hit shortens the segment for the triangles after it, so a later one must be as near or
    // nearer to replace it. From length 10, a hit at t = 0.5 leaves 5, and a further hit at t =
    // 0.6 leaves 3.
    float current = length;
    bool found = false;
    for (uint32_t i = 0; i < node->count; ++i) {
      const KtCookedMeshTriangle& tri = triangles[list[i]];
      float t, u, v;
      if (!KtPhysics::intersectSegmentTriangle(origin, scale(q.direction, current), getVertex(tri.vertex[0]),
                                               getVertex(tri.vertex[1]), getVertex(tri.vertex[2]), t, u, v))
        continue;
      q.triangle = list[i];
      // A hit at the very start cannot be beaten, so the rest of the list is skipped.
      if (t <= 0.0f) {
        q.point = origin;
        return true;
      }
      // The clamp keeps a t slightly above 1 from lengthening the segment again.
      current *= t < 1.0f ? t : 1.0f;
      found = true;
    }
    if (found) q.point = add(origin, scale(q.direction, current));
    return found;
  }
  const uint32_t a = node->flags & 3u;
  const float s = node->split;
  const float o = axisOf(origin, a);
  const float d = axisOf(q.direction, a);
  const KtCookedMeshNode* first = childOf(node);
  // An origin exactly on the plane counts as being on the first child's side here; the t == 0 case
  // further down corrects that by direction.
  const KtCookedMeshNode* near = o > s ? first + 1 : first;
  const KtCookedMeshNode* far = o > s ? first : first + 1;
  // Parallel to the plane the ray stays on its side, and the division below would have no crossing
  // to find.
  if (d == 0.0f) return walkRay(near, origin, length, q);
  const float end = o + d * length;
  // Distance along the ray to the split. With o = 1, s = 4, d = 0.5 and length 10, end is 6 and t
  // = 3 * 10 / 5 = 6, and indeed 1 + 0.5 * 6 = 4.
  const float t = (s - o) * length / (end - o);
  if (t > 0.0f && t < length) {
    // The near side gets length t only, so a triangle reaching across the split cannot report a
    // point beyond it before the far side has been walked.
    if (walkRay(near, origin, t, q)) return true;
    return walkRay(far, add(origin, scale(q.direction, t)), length - t, q);
  }
  // The ray starts on the plane, so its direction decides which child it enters.
  if (t == 0.0f) return walkRay(d > 0.0f ? first + 1 : first, origin, length, q);
  // The plane lies behind the ray or at or past its end, so one child suffices. A t that is not a
  // number also ends up here, because the comparisons above fail for it.
  return walkRay(near, origin, length, q);
}

// Normalises the segment, runs walkRay from the root and converts the hit point back to a fraction
// of the segment. Both points are in the mesh's own frame. leafVisits is filled in on a miss too.
bool KtCollisionMesh::raycastLocal(const KtVector4& from, const KtVector4& to, KtMeshRayHit& out) const {
  out = KtMeshRayHit();
  KtVector4 d = sub(to, from);
  d.w = 0.0f;
  const float l2 = dot3(d, d);
  // Written as a negated comparison so that a NaN length is refused along with a zero one.
  if (!(l2 > 0.0f)) return false;
  const float length = std::sqrt(l2);
  RayQuery q;
  q.direction = scale(d, 1.0f / length);
  KtVector4 start = from;
  start.w = 1.0f;
  const bool hit = walkRay(nodes, start, length, q);
  out.leafVisits = q.leafVisits;
  if (!hit) return false;
  out.triangle = q.triangle;
  out.surfaceId = surfaceIds != nullptr ? surfaceIds[q.triangle] : 0;
  // walkRay moves its origin at splits, so the fraction is measured from the original start to the
  // hit point rather than taken from a t inside the walk.
  out.fraction = length3(sub(q.point, start)) / length;
  return true;
}

// Moves the ray into the mesh's frame, casts it there and turns the normal back. The fraction
// needs no conversion, since both ends go through the same transform. A zero-length ray leaves the
// outputs untouched, while a miss has already set the default material.
int32_t KtCollisionMesh::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                 KtVector4& outNormal, float& outFraction, float& outApproach,
                                 const KtPhysicsMaterial** outMaterial) {
  const auto* mesh = static_cast<const KtCollisionMesh*>(g);
  const KtVector4 d = sub(to, from);
  if (!(dot3(d, d) > 0.0f)) return 0;
  if (outMaterial != nullptr) *outMaterial = g->material;
  KtVector4 a = from;
  KtVector4 b = to;
  if (g->transformRef != nullptr) {
    a = toLocalPoint(*g->transformRef, from);
    b = toLocalPoint(*g->transformRef, to);
  }
  KtMeshRayHit hit;
  if (!mesh->raycastLocal(a, b, hit)) return 0;
  const KtCookedMeshTriangle& tri = mesh->triangles[hit.triangle];
  const KtVector4 p0 = mesh->getVertex(tri.vertex[0]);
  // The normal follows the vertex order and is not flipped towards the ray, so hits from behind
  // keep the face's own direction.
  KtVector4 n = cross(sub(mesh->getVertex(tri.vertex[1]), p0), sub(mesh->getVertex(tri.vertex[2]), p0));
  const float nl = length3(n);
  if (nl > 0.0f) n = scale(n, 1.0f / nl);
  // The whole local ray is projected on the normal, before the normal is turned into world space.
  // The sign tells the side: a ray of length 10 straight against the face gives -10. A degenerate
  // triangle keeps its unnormalised normal.
  outApproach = dot3(sub(b, a), n);
  if (g->transformRef != nullptr) n = transform(*g->transformRef, n);
  n.w = 0.0f;
  outNormal = n;
  outFraction = hit.fraction;
  // The triangle's own material replaces the default, which needs the simulation's table.
  if (outMaterial != nullptr && g->simulation != nullptr)
    *outMaterial = g->simulation->getMaterialTable().find(tri.materialId);
  return 1;
}

// Walks the leaves a box touches and keeps the triangles that pass the exact overlap test, up to
// kMeshCandidateCapacity. Further ones are dropped without a signal to the caller.
void KtCollisionMesh::collectBox(const KtVector4& lo, const KtVector4& hi, KtMeshTriangleCandidates& c) const {
  c.count = 0;
  c.words[0] = 0;
  c.words[1] = 0;
  // A triangle apart from a box is apart from every box inside it; any other query starts a
  // fresh ring, or a moving shape would never meet the triangles it was once apart from.
  const bool inside = c.rejectedMesh == this && lo.x >= c.rejectedMin.x && lo.y >= c.rejectedMin.y &&
                      lo.z >= c.rejectedMin.z && hi.x <= c.rejectedMax.x && hi.y <= c.rejectedMax.y &&
                      hi.z <= c.rejectedMax.z;
  MetSet met;
  if (!inside) {
    c.rejectedCount = 0;
    c.rejectedNext = 0;
    c.rejectedMesh = this;
    c.rejectedMin = lo;
    c.rejectedMax = hi;
  } else {
    for (uint32_t i = 0; i < c.rejectedCount; ++i) met.add(c.rejected[i]);
  }
  const KtVector4 centre = scale(add(lo, hi), 0.5f);
  // The overlap test works with a centre and half extents rather than with corners.
  KtVector4 half = scale(sub(hi, lo), 0.5f);
  half.w = 0.0f;
  // The candidates' triangle indices, for the look-up of triangles already met.
  uint32_t taken[kMeshCandidateCapacity];
  const KtCookedMeshNode* stack[2 * kMeshMaxDepth + 2];
  uint32_t top = 0;
  stack[top++] = nodes;
  while (top > 0) {
    const KtCookedMeshNode* node = stack[--top];
    if ((node->flags & kLeafBit) == 0) {
      const uint32_t a = node->flags & 3u;
      const KtCookedMeshNode* first = childOf(node);
      // The second child is pushed first so that the first is walked first.
      if (axisOf(hi, a) <= node->split) {
        // A box ending at or below the split needs the first child alone; one starting at or above
        // it needs the second. With a split at 5, a box from 2 to 4 takes the first, 5 to 8 the
        // second, and 3 to 7 both.
        stack[top++] = first;
        continue;
      }
      stack[top++] = first + 1;
      if (axisOf(lo, a) < node->split) stack[top++] = first;
      continue;
    }
    // Once the candidates are full the entire walk stops, not just this leaf.
    if (c.count >= kMeshCandidateCapacity) return;
    const uint32_t* list = leafListOf(node);
    for (uint32_t i = 0; i < node->count; ++i) {
      const uint32_t index = list[i];
      const KtCookedMeshTriangle* tri = &triangles[index];
      // After the set has given up, its contents are incomplete and the two lists are searched
      // instead. An index that the ring has overwritten is then tested again, which costs time but
      // gives the same result.
      if (met.full() ? containsWord(taken, c.count, index) || containsWord(c.rejected, c.rejectedCount, index)
                     : met.contains(index))
        continue;
      // Entered before the overlap test, so accepted and rejected triangles alike are skipped in
      // later leaves.
      met.add(index);
      const KtVector4 p0 = getVertex(tri->vertex[0]);
      const KtVector4 p1 = getVertex(tri->vertex[1]);
      const KtVector4 p2 = getVertex(tri->vertex[2]);
      if (KtPhysics::triangleOverlapsBox(&centre, &half, &p0, &p1, &p2) != 0) {
        // Tested again here because one leaf can fill the list part-way through.
        if (c.count < kMeshCandidateCapacity) {
          taken[c.count] = index;
          c.triangles[c.count++] = tri;
        }
        // The candidates point at triangle records holding vertex numbers, so the vertex array
        // they index goes with them.
        c.vertexBase = vertices;
        continue;
      }
      // The oldest entry is overwritten once the ring has gone round, while the count stays at the
      // capacity.
      c.rejected[c.rejectedNext] = index;
      c.rejectedNext = (c.rejectedNext + 1) % kMeshCandidateCapacity;
      if (c.rejectedCount < kMeshCandidateCapacity) ++c.rejectedCount;
    }
  }
}

// Bounds the other shape together with its motion and hands the box to collectBox. The outcome is
// read from the workspace's candidates; the return value says nothing about how many were found.
int32_t KtCollisionMesh::collectTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                                          KtMatrix4* relativeBuffer, const KtVector4* motion,
                                          KtCollisionWorkspace* workspace) const {
  workspace->meshCandidates.count = 0;
  // The other shape is bounded in the mesh's frame, so rotated meshes get tight boxes.
  KtCollisionBounds b;
  (void)boundsInFrameOf(this, other, otherTransform, relativeBuffer, motion, b);  // meshes answer 0 regardless
  collectBox(b.min, b.max, workspace->meshCandidates);
  return 0;
}
