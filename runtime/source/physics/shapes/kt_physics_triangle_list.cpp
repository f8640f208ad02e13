// Triangle-list geometry: validation, edge subdivision within fixed buffers, the sphere
// tree, and its bounds and ray test.
#include "physics/shapes/kt_physics_triangle_list.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "physics/collision/kt_physics_contact_set.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace KtPhysicsMath;

namespace {
// Vertices take 16 bytes each, so this leaves room for 8192 / 16 = 512 of them before the indices
// start; a higher vertex limit needs this offset moved too.
constexpr uint32_t kStagingIndexOffset = 8192;  // vertices first, indices from here on

// Looks at x, y and z only; build sets w itself when it copies a vertex.
bool finite(const KtVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float edgeLength(const KtVector4* v, uint32_t a, uint32_t b) { return length3(sub(v[a], v[b])); }

// Staging in one scratch block: vertices, then triangles of three indices.
struct Staging {
  // Both pointers lead into the scratch block, which build allocates and frees; the two counts
  // grow as edges are split.
  KtVector4* vertices;
  uint32_t* indices;
  uint32_t vertexCount;
  uint32_t triangleCount;

  // Splits edge (a, b) at m in every triangle using it; false when a half would not fit.
  bool splitEdge(uint32_t a, uint32_t b, uint32_t m) {
    // Halves added below go past this mark, so the scan covers only the triangles that were there
    // when it began.
    const uint32_t before = triangleCount;
    for (uint32_t t = 0; t < before; ++t) {
      uint32_t* tri = &indices[t * 3];
      for (int k = 0; k < 3; ++k) {
        const uint32_t p = tri[k];
        const uint32_t q = tri[(k + 1) % 3];
        // The edge matches in either direction, since neighbours with the same winding run along a
        // shared edge in opposite ways. Splitting it in both at the same vertex leaves no crack
        // between them.
        if (!((p == a && q == b) || (p == b && q == a))) continue;
        if (triangleCount >= kTriangleListMaxTriangles) return false;
        // Read before tri is overwritten. Both halves keep the winding: splitting edge (7, 9) of
        // (5, 7, 9) at 12 gives p = 7, q = 9, r = 5, so the triangle becomes (7, 12, 5) and (12,
        // 9, 5) is added.
        const uint32_t r = tri[(k + 2) % 3];
        tri[0] = p;
        tri[1] = m;
        tri[2] = r;
        uint32_t* added = &indices[triangleCount * 3];
        added[0] = m;
        added[1] = q;
        added[2] = r;
        ++triangleCount;
        break;
      }
    }
    return true;
  }

  // Splits long edges until none is left; false when the buffers would overflow.
  bool subdivide(float maxEdge) {
    // Triangles before t have no long edge left, and a later split cannot touch them because it
    // cuts only an edge that is too long. Added halves go to the end, where the growing
    // triangleCount brings them into the loop.
    uint32_t t = 0;
    while (t < triangleCount) {
      const uint32_t* tri = &indices[t * 3];
      int longEdge = -1;
      for (int k = 0; k < 3 && longEdge < 0; ++k)
        if (edgeLength(vertices, tri[k], tri[(k + 1) % 3]) > maxEdge) longEdge = k;
      // The index moves on only when no edge is too long. After a split the same slot holds one of
      // the halves, which is measured again.
      if (longEdge < 0) {
        ++t;
        continue;
      }
      // Each split uses up one vertex, so this limit also bounds the number of passes through the
      // loop.
      if (vertexCount >= kTriangleListMaxVertices) return false;
      const uint32_t a = tri[longEdge];
      const uint32_t b = tri[(longEdge + 1) % 3];
      // Taken before the split is known to fit; on failure the counts and triangles are left half
      // changed, and build throws the whole staging block away.
      const uint32_t m = vertexCount++;
      vertices[m] = scale(add(vertices[a], vertices[b]), 0.5f);
      if (!splitEdge(a, b, m)) return false;
    }
    return true;
  }
};

// Signed distances of a triangle's corners to a plane: 0 when all lie on one side or all on
// the plane (coplanar triangles make no segment).
bool straddles(const KtVector4* tri, const KtVector4& origin, const KtVector4& normal, float* d) {
  bool above = false;
  bool below = false;
  // The loop does not stop early, because lineInterval needs all three distances. They are
  // positive on the side the normal points to.
  for (int i = 0; i < 3; ++i) {
    d[i] = dot3(normal, sub(tri[i], origin));
    above = above || d[i] > 0.0f;
    below = below || d[i] < 0.0f;
  }
  return above != below || (above && below);
}

// Where the triangle meets the other plane, as parameters along the line P + t D.
void lineInterval(const KtVector4* tri, const float* d, const KtVector4& p, const KtVector4& dir, float& lo,
                  float& hi) {
  // An empty interval has lo above hi. It stays that way when no corner is on the plane and no
  // edge crosses it, and intersectTriangles then finds no overlap.
  lo = FLT_MAX;
  hi = -FLT_MAX;
  auto take = [&](const KtVector4& at) {
    const float t = dot3(sub(at, p), dir);
    lo = std::fmin(lo, t);
    hi = std::fmax(hi, t);
  };
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    // A corner exactly on the plane is taken here and not by the crossing test, whose strict
    // comparisons keep d[i] - d[j] away from zero. Distances 3 and -1 give 3 / 4, so the crossing
    // is three quarters of the way from corner i to corner j.
    if (d[i] == 0.0f) take(tri[i]);
    if ((d[i] > 0.0f && d[j] < 0.0f) || (d[i] < 0.0f && d[j] > 0.0f))
      take(add(tri[i], scale(sub(tri[j], tri[i]), d[i] / (d[i] - d[j]))));
  }
}

// The direction follows the winding. A triangle with almost no area gives the zero vector instead
// of a division by a tiny length, and intersectTriangles then reports no contact for it.
KtVector4 unitNormal(const KtVector4* tri) {
  const KtVector4 n = cross(sub(tri[1], tri[0]), sub(tri[2], tri[0]));
  const float l = length3(n);
  return l > 1e-12f ? scale(n, 1.0f / l) : direction(0, 0, 0);
}

// Enters every node whose sphere overlaps the query sphere (touching is not overlapping),
// hands its triangle to visit and answers the number of nodes entered.
template <typename Visit>
int32_t walkTree(const KtPhysicsTriangleList* list, int32_t index, const KtVector4& centre, float radius,
                 const Visit& visit) {
  // A missing child is stored as -1 and ends the descent here.
  if (index < 0) return 0;
  const KtTriangleListNode& node = list->nodes[index];
  const KtVector4 gap = sub(node.centre, centre);
  const float reach = node.radius + radius;
  // Squared distances avoid a root. Radii 2 and 1 with centres 3 apart give 9 < 9, which is false,
  // so the node is skipped. Skipping its children as well is right because buildTree makes each
  // sphere hold all vertices of the triangles below it.
  if (!(dot3(gap, gap) < reach * reach)) return 0;
  // Inner nodes carry a triangle of their own as well as children, so visit is not limited to
  // leaves.
  if (node.triangle >= 0) visit(node.triangle);
  return 1 + walkTree(list, node.left, centre, radius, visit) + walkTree(list, node.right, centre, radius, visit);
}

KtVector4 centroid(const KtVector4* v, const uint32_t* tri) {
  return scale(add(add(v[tri[0]], v[tri[1]]), v[tri[2]]), 1.0f / 3.0f);
}
} // namespace

// Takes no geometry from desc; build does that later, with the allocator kept here.
KtPhysicsTriangleList::KtPhysicsTriangleList(const KtTriangleListDesc& desc)
    : KtCollisionGeometry(&desc.geometry, kPhysicsGeometryTriangleList), mode(desc.mode), allocator(desc.allocator) {}

KtPhysicsTriangleList::~KtPhysicsTriangleList() { release(); }

// The vertices, indices and nodes all lie inside storage, so one deallocate frees them. Clearing
// the pointers and counts makes a second call harmless and leaves later loops over the list with
// nothing to do.
void KtPhysicsTriangleList::release() {
  if (storage != nullptr && allocator != nullptr) (void)allocator->deallocate(storage);  // its own faults are reported
  storage = nullptr;
  vertices = nullptr;
  indices = nullptr;
  nodes = nullptr;
  vertexCount = 0;
  triangleCount = 0;
}

// Covers the object alone; the geometry sits in a block of its own that build takes from the
// allocator.
uint32_t KtPhysicsTriangleList::getSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtPhysicsTriangleList)), alignment);
}

// Arguments are checked before anything is released, so a bad description leaves the present
// contents alone. A failure after that point leaves the list empty.
KtErrorCode KtPhysicsTriangleList::build(const KtTriangleListDesc& d) {
  KT_FAIL_IF(allocator == nullptr, KtErr::kInvalid, "triangle list without an allocator");
  KT_FAIL_IF(d.vertices == nullptr || d.indices == nullptr, KtErr::kInvalid, "triangle list without data");
  KT_FAIL_IF(d.vertexCount == 0 || d.vertexCount > kTriangleListMaxVertices, KtErr::kInvalid,
             "triangle list of %u vertices (1 to %u)", d.vertexCount, kTriangleListMaxVertices);
  KT_FAIL_IF(d.triangleCount == 0 || d.triangleCount > kTriangleListMaxTriangles, KtErr::kInvalid,
             "triangle list of %u triangles (1 to %u)", d.triangleCount, kTriangleListMaxTriangles);
  // Zero, negative or non-finite limits would split edges without end.
  KT_FAIL_IF(!std::isfinite(d.maxEdgeLength) || d.maxEdgeLength <= 0.0f, KtErr::kInvalid,
             "triangle list edge limit %g", d.maxEdgeLength);
  for (uint32_t i = 0; i < d.vertexCount; ++i)
    KT_FAIL_IF(!finite(d.vertices[i]), KtErr::kInvalid, "triangle list vertex %u is not finite", i);
  // Later code indexes the vertices without checking, so a bad index has to be stopped here. The
  // count was limited above, before it is multiplied by 3.
  for (uint32_t i = 0; i < d.triangleCount * 3; ++i)
    KT_FAIL_IF(d.indices[i] >= d.vertexCount, KtErr::kInvalid, "triangle list index %u of %u vertices",
               d.indices[i], d.vertexCount);
  // The old block goes before d is copied, so d.vertices and d.indices must not point into this
  // list's own storage.
  release();

  uint8_t* scratch = static_cast<uint8_t*>(allocator->allocateAligned(kTriangleListStagingBytes, 16));
  KT_FAIL_IF(scratch == nullptr, KtErr::kNoMemory, "no staging for a triangle list");
  Staging s = {reinterpret_cast<KtVector4*>(scratch), reinterpret_cast<uint32_t*>(scratch + kStagingIndexOffset),
               d.vertexCount, d.triangleCount};
  // The box is taken from the given vertices alone. Subdivision adds only midpoints, which lie
  // between existing vertices and cannot widen it.
  localMin = localMax = point(d.vertices[0].x, d.vertices[0].y, d.vertices[0].z);
  for (uint32_t i = 0; i < d.vertexCount; ++i) {
    s.vertices[i] = point(d.vertices[i].x, d.vertices[i].y, d.vertices[i].z);
    localMin = {std::fmin(localMin.x, s.vertices[i].x), std::fmin(localMin.y, s.vertices[i].y),
                std::fmin(localMin.z, s.vertices[i].z), 1.0f};
    localMax = {std::fmax(localMax.x, s.vertices[i].x), std::fmax(localMax.y, s.vertices[i].y),
                std::fmax(localMax.z, s.vertices[i].z), 1.0f};
  }
  memcpy(s.indices, d.indices, d.triangleCount * 3 * sizeof(uint32_t));
  const bool fits = s.subdivide(d.maxEdgeLength);
  // The final block holds vertices, then indices, then nodes. Index bytes are rounded up to 16 to
  // keep the nodes aligned: 5 triangles take 60 bytes and are given 64.
  const uint32_t vertexBytes = s.vertexCount * 16;
  const uint32_t indexBytes = KtPhysics::roundUpSize(s.triangleCount * 12, 16);
  // One node per triangle is enough, because buildTree puts exactly one triangle in each node.
  const uint32_t used = vertexBytes + indexBytes + s.triangleCount * static_cast<uint32_t>(sizeof(KtTriangleListNode));
  if (!fits || used > kTriangleListBlockBytes) {
    (void)allocator->deallocate(scratch);  // just taken from this allocator
    return KT_FAIL(KtErr::kInvalid, "triangle list outgrows its buffers when edges above %g are split",
                   d.maxEdgeLength);
  }
  // Taken at full size while the scratch block is still in use, then cut down to used at the end.
  // The three pointers are not set again after that, so the block has to stay at its address.
  uint8_t* block = static_cast<uint8_t*>(allocator->allocateAligned(kTriangleListBlockBytes, 16));
  if (block == nullptr) {
    (void)allocator->deallocate(scratch);  // just taken from this allocator
    return KT_FAIL(KtErr::kNoMemory, "no block for a triangle list");
  }
  storage = block;
  vertices = reinterpret_cast<KtVector4*>(block);
  indices = reinterpret_cast<uint32_t*>(block + vertexBytes);
  nodes = reinterpret_cast<KtTriangleListNode*>(block + vertexBytes + indexBytes);
  vertexCount = s.vertexCount;
  triangleCount = s.triangleCount;
  memcpy(vertices, s.vertices, vertexBytes);
  memcpy(indices, s.indices, triangleCount * 12);
  // The staging block is free again: it holds the triangle numbers for the tree.
  uint32_t* subset = reinterpret_cast<uint32_t*>(scratch);
  // Must come after both copies above, since these numbers overwrite the staged vertices.
  for (uint32_t i = 0; i < triangleCount; ++i) subset[i] = i;
  int32_t nextNode = 0;
  (void)buildTree(subset, triangleCount, nextNode);  // the root is node 0
  (void)allocator->deallocate(scratch);  // just taken from this allocator
  (void)allocator->reallocDown(storage, used);  // kinds that cannot shrink keep the block as it is
  return KtErr::kOk;
}

// Builds the subtree over subset[0..n) and returns its node index, or -1 for none. It reorders
// subset in place. Nodes are numbered before their children, so the array is in the order walkTree
// enters them.
int32_t KtPhysicsTriangleList::buildTree(uint32_t* subset, uint32_t n, int32_t& nextNode) {
  if (n == 0) return -1;
  const int32_t self = nextNode++;
  KtTriangleListNode& node = nodes[self];
  // The sphere about the middle of the subset's box, out to its farthest vertex.
  KtVector4 lo = vertices[indices[subset[0] * 3]];
  KtVector4 hi = lo;
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const KtVector4& v = vertices[indices[subset[i] * 3 + k]];
      lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z), 1.0f};
      hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z), 1.0f};
    }
  node.centre = scale(add(lo, hi), 0.5f);
  float radius2 = 0.0f;
  // Starts at the centre, so if all vertices coincide the axis below is zero and every triangle
  // compares equal, which is still a valid ordering for nth_element.
  KtVector4 far = node.centre;
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const KtVector4& v = vertices[indices[subset[i] * 3 + k]];
      const KtVector4 gap = sub(v, node.centre);
      if (dot3(gap, gap) > radius2) {
        radius2 = dot3(gap, gap);
        far = v;
      }
    }
  // A hair above the farthest distance, so rounding never leaves a vertex outside.
  node.radius = std::sqrt(radius2) * 1.000001f + 1e-6f;
  // The node keeps the first triangle and the last one fills its slot: from {4, 7, 2} the node
  // takes 4 and {2, 7} goes on to the children. Its sphere was computed before this, so it covers
  // all three.
  node.triangle = static_cast<int32_t>(subset[0]);
  subset[0] = subset[n - 1];
  --n;
  node.left = -1;
  node.right = -1;
  if (n == 1) {
    node.left = buildTree(subset, 1, nextNode);
  } else if (n > 1) {
    const KtVector4 axis = sub(far, node.centre);
    // The halves differ by at most one triangle, which keeps the recursion shallow: 8 triangles
    // leave 7 after this node, split 3 and 4.
    const uint32_t half = n / 2;
    // Only the division into a lower and an upper half along the axis matters, not the order
    // within them. The axis points to the farthest vertex, and its length has no effect on the
    // comparison.
    std::nth_element(subset, subset + half, subset + n, [&](uint32_t a, uint32_t b) {
      return dot3(centroid(vertices, &indices[a * 3]), axis) < dot3(centroid(vertices, &indices[b * 3]), axis);
    });
    const int32_t left = buildTree(subset, half, nextNode);
    const int32_t right = buildTree(subset + half, n - half, nextNode);
    nodes[self].left = left;
    nodes[self].right = right;
  }
  return self;
}

// Ignores its float argument and gives a zero matrix with a result of 0, whatever the list holds.
int32_t KtPhysicsTriangleList::computeInertia(float, KtMatrix4& out) const {
  for (KtVector4& c : out.col) c = {0, 0, 0, 0};
  return 0;
}

int32_t KtPhysicsTriangleList::clipLine(const KtVector4& origin, const KtVector4& direction, float* out,
                                        int32_t maximum) const {
  int32_t count = 0;
  // Hits are gathered in triangle order and sorted only afterwards. When there are more than
  // maximum, the result is the first ones found, not the nearest.
  for (uint32_t t = 0; t < triangleCount && count < maximum; ++t) {
    const uint32_t* tri = &indices[t * 3];
    float f;
    float u;
    float v;
    if (KtPhysics::intersectSegmentTriangle(origin, direction, vertices[tri[0]], vertices[tri[1]], vertices[tri[2]], f,
                                            u, v))
      out[count++] = f;
  }
  std::sort(out, out + count);
  return count;
}

// out needs room for vertexCount entries, which can be more than build was given, because split
// edges add vertices.
int32_t KtPhysicsTriangleList::writeVertices(KtVector4* out, float s) const {
  for (uint32_t i = 0; i < vertexCount; ++i) out[i] = scale(vertices[i], s);
  return static_cast<int32_t>(vertexCount);
}

int32_t KtPhysicsTriangleList::getVertexArray(const KtVector4** out) const {
  // The pointer leads into the list's own block and holds until release or the next build.
  if (out != nullptr) *out = vertices;
  return static_cast<int32_t>(vertexCount);
}

void KtPhysicsTriangleList::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* transform,
                                            KtCollisionBounds& out) {
  const KtPhysicsTriangleList& list = *static_cast<const KtPhysicsTriangleList*>(g);
  // An inverted box, so the first vertex sets both ends. An empty list returns it unchanged.
  out.min = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  out.max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  for (uint32_t i = 0; i < list.vertexCount; ++i) {
    // Each vertex is moved, rather than the local box, so the bounds stay tight under rotation.
    // Without a transform they are in local space. The function is named in full because the
    // parameter hides it.
    const KtVector4 v = transform != nullptr ? KtPhysicsMath::transform(*transform, list.vertices[i]) : list.vertices[i];
    out.min = {std::fmin(out.min.x, v.x), std::fmin(out.min.y, v.y), std::fmin(out.min.z, v.z), 1.0f};
    out.max = {std::fmax(out.max.x, v.x), std::fmax(out.max.y, v.y), std::fmax(out.max.z, v.z), 1.0f};
  }
}

int32_t KtPhysicsTriangleList::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                       KtVector4& outNormal, float& outFraction, float& outDepth,
                                       const KtPhysicsMaterial** outMaterial) {
  const KtPhysicsTriangleList& list = *static_cast<const KtPhysicsTriangleList*>(g);
  // Material and depth are written even on a miss; outNormal and outFraction only on a hit.
  if (outMaterial != nullptr) *outMaterial = g->material;
  outDepth = 0.0f;
  if (g->transformRef == nullptr) return 0;
  const KtMatrix4& m = *g->transformRef;
  const KtVector4 a = toLocalPoint(m, from);
  // Left at full length, so the fraction found in local space is also the fraction of the way from
  // from to to.
  const KtVector4 delta = sub(toLocalPoint(m, to), a);
  float best = FLT_MAX;
  KtVector4 normal;
  for (uint32_t t = 0; t < list.triangleCount; ++t) {
    const uint32_t* tri = &list.indices[t * 3];
    float f;
    float u;
    float v;
    const KtVector4& p0 = list.vertices[tri[0]];
    // Keeps the nearest hit; at equal fractions the triangle with the lower number stays.
    if (!KtPhysics::intersectSegmentTriangle(a, delta, p0, list.vertices[tri[1]], list.vertices[tri[2]], f, u, v) ||
        f >= best)
      continue;
    best = f;
    normal = cross(sub(list.vertices[tri[1]], p0), sub(list.vertices[tri[2]], p0));
  }
  if (best == FLT_MAX) return 0;
  // Facing the ray's start, in world space.
  if (dot3(normal, delta) > 0.0f) normal = scale(normal, -1.0f);
  // Only the three axis columns are applied, since a direction must not pick up the translation.
  // The normal still has the length of the cross product and is brought to unit length below.
  KtVector4 world = add(add(scale(m.col[0], normal.x), scale(m.col[1], normal.y)), scale(m.col[2], normal.z));
  const float len = length3(world);
  // A normal of zero length falls back to the y axis instead of dividing by zero.
  outNormal = len > 0.0f ? direction(world.x / len, world.y / len, world.z / len) : direction(0, 1, 0);
  outFraction = best < 0.0f ? 0.0f : best;
  return 1;
}

void KtPhysicsTriangleList::corners(int32_t triangle, KtVector4* out) const {
  const uint32_t* tri = &indices[triangle * 3];
  for (int k = 0; k < 3; ++k) out[k] = vertices[tri[k]];
}

int32_t KtPhysicsTriangleList::intersectTriangles(const KtVector4* a, const KtVector4* b, KtTriangleContact& out) {
  const KtVector4 na = unitNormal(a);
  const KtVector4 nb = unitNormal(b);
  float da[3];
  float db[3];
  // db holds b's corners against a's plane and da holds a's corners against b's; lineInterval
  // needs each set with its own triangle.
  if (!straddles(b, a[0], na, db) || !straddles(a, b[0], nb, da)) return 0;
  const KtVector4 line = cross(na, nb);
  // Both normals have unit length, so this is the squared sine of the angle between the planes.
  const float sin2 = dot3(line, line);
  if (!(sin2 > 1e-12f)) return 0;  // parallel planes, or a degenerate triangle
  // The point of both planes nearest a's first corner, and the unit direction of the line.
  const KtVector4 p = add(a[0], scale(cross(line, na), dot3(nb, sub(b[0], a[0])) / sin2));
  // Unit length makes the interval ends true distances, so weight below is the length of the
  // shared segment.
  const KtVector4 dir = scale(line, 1.0f / std::sqrt(sin2));
  float aLo;
  float aHi;
  float bLo;
  float bHi;
  lineInterval(a, da, p, dir, aLo, aHi);
  lineInterval(b, db, p, dir, bLo, bHi);
  // The triangles meet where their intervals overlap: [0, 3] and [1, 5] give 1 to 3 and a weight
  // of 2. Meeting in a single point makes t1 equal t0 and counts as no contact.
  const float t0 = std::fmax(aLo, bLo);
  const float t1 = std::fmin(aHi, bHi);
  if (!(t1 > t0)) return 0;
  out.pointA = add(p, scale(dir, t0));
  out.pointB = add(p, scale(dir, t1));
  out.pointA.w = 1.0f;
  out.pointB.w = 1.0f;
  out.weight = t1 - t0;
  return 1;
}

// The triangle must be in the list's local space. Contacts are appended from count onwards, while
// the return value is the number of tree nodes entered.
int32_t KtPhysicsTriangleList::collideTriangle(const KtPhysicsTriangleList* list, const KtVector4* triangle,
                                               KtTriangleContact* contacts, int32_t& count, int32_t capacity) {
  if (list->triangleCount == 0) return 0;
  const float* lo = &list->localMin.x;
  const float* hi = &list->localMax.x;
  for (int k = 0; k < 3; ++k) {
    const float a = (&triangle[0].x)[k];
    const float b = (&triangle[1].x)[k];
    const float c = (&triangle[2].x)[k];
    // Cheap rejection against the whole list's box, one axis at a time; a triangle that just
    // touches the box goes on to the tree.
    if (std::fmax(a, std::fmax(b, c)) < lo[k] || std::fmin(a, std::fmin(b, c)) > hi[k]) return 0;
  }
  KtVector4 centre = scale(add(add(triangle[0], triangle[1]), triangle[2]), 1.0f / 3.0f);
  centre.w = 1.0f;
  float radius2 = 0.0f;
  // The sphere around the centroid reaches the farthest corner: corners (0, 0), (3, 0) and (0, 3)
  // have their centroid at (1, 1), giving a squared radius of 5.
  for (int k = 0; k < 3; ++k) {
    const KtVector4 d = sub(triangle[k], centre);
    radius2 = std::fmax(radius2, dot3(d, d));
  }
  return collideTree(0, list, triangle, centre, std::sqrt(radius2), contacts, count, capacity);
}

int32_t KtPhysicsTriangleList::collideTree(int32_t index, const KtPhysicsTriangleList* list, const KtVector4* triangle,
                                           const KtVector4& centre, float radius, KtTriangleContact* contacts,
                                           int32_t& count, int32_t capacity) {
  return walkTree(list, index, centre, radius, [&](int32_t t) {
    // A full buffer stops new contacts but not the walk, so the returned node count does not
    // depend on capacity.
    if (count >= capacity) return;
    KtVector4 own[3];
    list->corners(t, own);
    // intersectTriangles returns 0 or 1 and writes the slot only for 1, so a miss leaves count and
    // the slot as they were.
    count += intersectTriangles(own, triangle, contacts[count]);
  });
}

int32_t KtPhysicsTriangleList::collideList(const KtPhysicsTriangleList* list, const KtPhysicsTriangleList* other,
                                           const KtMatrix4& relative, KtTriangleContact* contacts, int32_t& count,
                                           int32_t capacity) {
  // Each vertex is moved into list's space once, though several triangles may share it. The array
  // is large enough because build and subdivide keep vertexCount within this limit.
  KtVector4 moved[kTriangleListMaxVertices];
  for (uint32_t i = 0; i < other->vertexCount; ++i) moved[i] = transform(relative, other->vertices[i]);
  int32_t walked = 0;
  for (uint32_t t = 0; t < other->triangleCount; ++t) {
    const uint32_t* tri = &other->indices[t * 3];
    const KtVector4 corners[3] = {moved[tri[0]], moved[tri[1]], moved[tri[2]]};
    // count carries over from one triangle to the next, so they all share the same capacity.
    walked += collideTriangle(list, corners, contacts, count, capacity);
  }
  return walked;
}

// The centre is in the list's local space. Unlike a triangle contact, where the two points end a
// shared segment, here pointA is on the triangle, pointB on the sphere and weight is the depth.
int32_t KtPhysicsTriangleList::collideSphere(const KtPhysicsTriangleList* list, const KtVector4& centre, float radius,
                                             KtTriangleContact* contacts, int32_t& count, int32_t capacity) {
  if (list->triangleCount == 0 || !(radius > 0.0f)) return 0;
  return walkTree(list, 0, centre, radius, [&](int32_t t) {
    if (count >= capacity) return;
    KtVector4 own[3];
    list->corners(t, own);
    KtVector4 nearest;
    const float d2 = KtPhysics::closestPointOnTriangle(centre, nearest, own);
    // Overlapping a node's sphere does not mean reaching its triangle, so the exact distance
    // decides. Mere touching gives no contact.
    if (!(d2 < radius * radius)) return;
    const float d = std::sqrt(d2);
    // A centre on the triangle pushes along the face normal.
    const KtVector4 away = d > 1e-6f ? scale(sub(nearest, centre), 1.0f / d) : scale(unitNormal(own), -1.0f);
    KtTriangleContact& r = contacts[count++];
    r.pointA = nearest;
    r.pointA.w = 1.0f;
    // The sphere's deepest point past the triangle. With radius 2 and the nearest point 1.5 away,
    // it lies 0.5 beyond that point, which is also the weight.
    r.pointB = add(centre, scale(away, radius));
    r.pointB.w = 1.0f;
    r.weight = radius - d;
  });
}
