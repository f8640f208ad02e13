// The convex hull: block building and checks, outward normals, the support climb, bounds,
// rays, line clips and the face feature.
#include "physics/shapes/kt_collision_convex_hull.h"

#include "base/core/memory/kt_ialloc_pool.h"
#include "base/sync/kt_mutex.h"
#include "physics/shapes/kt_local_support_shape.h"
#include "physics/collision/kt_contact_feature.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace KtPhysicsMath;

namespace {
// Header value meaning the face normals already point outwards. build zeroes the header, so a
// fresh block starts without it.
constexpr uint32_t kOrientedMark = 0x4f52544eu;

// Takes 64 bits so that neither the products passed in nor the added 15 wrap before rounding. 20
// becomes 32, and 32 stays 32.
uint32_t round16(uint64_t x) { return static_cast<uint32_t>((x + 15) & ~uint64_t{15}); }

// Byte offsets from the start of the block; end is the whole size needed.
struct Layout {
  uint32_t vertex, adjacency, face, neighbour, faceList, end;
};

// Single source of the block's layout: build places the arrays by it and checkBlock demands the
// same offsets. The 32-bit products are not checked here, so counts must be capped first, as both
// of those do at 1 << 20. With 4 vertices and 4 faces the vertices start at 112, adjacency at 240,
// faces at 304 and neighbours at 432.
Layout layoutOf(uint32_t v, uint32_t f) {
  Layout l;
  l.vertex = 112;
  l.adjacency = l.vertex + 32 * v;
  l.face = l.adjacency + 16 * v;
  l.neighbour = l.face + 32 * f;
  l.faceList = l.neighbour + round16(uint64_t{4} * kConvexHullNeighbourRoom * v);
  // Three 4-byte entries a face are enough, since a face enters the list of each of its corners
  // once.
  l.end = l.faceList + round16(uint64_t{12} * f);
  return l;
}

// Blocks shared by several geometries are oriented by the first, under this lock.
KtMutex& orientLock() {
  // Created on the first call, so a hull constructed during static initialisation elsewhere still
  // finds a working lock.
  static KtMutex lock;
  return lock;
}

const KtCollisionConvexHull& asHull(const KtCollisionGeometry* g) {
  return *static_cast<const KtCollisionConvexHull*>(g);
}

using HullShape = KtLocalSupportShape<KtCollisionConvexHull::getLocalSupport>;
} // namespace

uint32_t KtConvexHullData::getBuildSize(uint32_t v, uint32_t f) { return layoutOf(v, f).end; }

void* KtPhysics::buildConvexHullData(KtIAllocPool* allocator, const KtVector4* vertices, uint32_t vertexCount,
                                     const uint32_t* triangles, uint32_t triangleCount, uint32_t* outSize) {
  // Cleared first, so each failure below leaves a size of zero beside the null result.
  if (outSize != nullptr) *outSize = 0;
  if (allocator == nullptr || vertexCount > (1u << 20) || triangleCount > (1u << 20)) {
    (void)KT_FAIL(KtErr::kInvalid, "hull of %u vertices and %u faces not cooked", vertexCount, triangleCount);
    return nullptr;
  }
  const uint32_t size = KtConvexHullData::getBuildSize(vertexCount, triangleCount);
  // On success the block passes to the caller, who has to return it to the same allocator.
  void* block = allocator->allocateAligned(size, 16);
  if (block == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "no room for a hull block of %u bytes", size);
    return nullptr;
  }
  if (KtConvexHullData::build(block, size, vertices, vertexCount, triangles, triangleCount) != KtErr::kOk) {
    (void)allocator->deallocate(block);  // build reported why
    return nullptr;
  }
  if (outSize != nullptr) *outSize = size;
  return block;
}

// Fills a block in one pass over the vertices, one over the faces, and a vertex-by-face search
// that derives both lists. Zero counts are accepted here, though checkBlock refuses them. A
// failure in the last stage leaves the block partly written.
KtErrorCode KtConvexHullData::build(void* block, size_t size, const KtVector4* src, uint32_t v, const uint32_t* tris,
                                    uint32_t f) {
  KT_FAIL_IF(v > (1u << 20) || f > (1u << 20), KtErr::kInvalid, "hull of %u vertices and %u faces", v, f);
  const Layout l = layoutOf(v, f);
  KT_FAIL_IF(block == nullptr || size < l.end, KtErr::kInvalid, "hull block of %zu bytes needs %u", size, l.end);
  // Checked before anything is written, because the corner indices are used below to read src
  // directly.
  for (uint32_t i = 0; i < 3 * f; ++i)
    KT_FAIL_IF(tris[i] >= v, KtErr::kInvalid, "hull face %u names vertex %u of %u", i / 3, tris[i], v);
  auto* base = static_cast<uint8_t*>(block);
  // The loops below count up faceCount and neighbourCount from zero, and the oriented mark must
  // start unset.
  memset(base, 0, l.end);
  auto* h = reinterpret_cast<KtConvexHullHeader*>(base);
  h->vertexCount = v;
  h->faceCount = f;
  h->levelCount = 1;
  h->secondCount = 1;
  for (int i = 0; i < 4; ++i) h->inertia[i][i] = 1.0f;
  h->volume = 1.0f;
  h->vertexOffset = l.vertex;
  h->adjacencyOffset = l.adjacency;
  h->faceOffset = l.face;
  h->neighbourOffset = l.neighbour;
  h->faceListOffset = l.faceList;
  auto* verts = reinterpret_cast<KtConvexHullVertex*>(base + l.vertex);
  auto* adj = reinterpret_cast<KtConvexHullAdjacency*>(base + l.adjacency);
  auto* faces = reinterpret_cast<KtConvexHullFace*>(base + l.face);
  auto* neighbours = reinterpret_cast<uint32_t*>(base + l.neighbour);
  auto* faceList = reinterpret_cast<uint32_t*>(base + l.faceList);
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (uint32_t i = 0; i < v; ++i) {
    // Copies w along with the position; getVertex ignores it and rebuilds the point from three
    // floats.
    memcpy(verts[i].position, &src[i].x, 16);
    verts[i].index = i;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::fmin(lo[k], verts[i].position[k]);
      hi[k] = std::fmax(hi[k], verts[i].position[k]);
    }
  }
  float smallest = FLT_MAX;
  // The least distance from the local origin to a plane of the bounding box, not half the box's
  // width. A hull spanning -1 to 0.5 on one axis and -3 to 3 on the others gives 0.5.
  for (int k = 0; k < 3 && v > 0; ++k) smallest = std::fmin(smallest, std::fmin(std::fabs(lo[k]), std::fabs(hi[k])));
  h->smallestExtent = v > 0 ? smallest : 0.0f;
  for (uint32_t i = 0; i < f; ++i) {
    KtConvexHullFace& face = faces[i];
    memcpy(face.vertex, tris + 3 * i, 12);
    const KtVector4 p0 = src[face.vertex[0]];
    KtVector4 n = cross(sub(src[face.vertex[1]], p0), sub(src[face.vertex[2]], p0));
    const float len = length3(n);
    // A face without area keeps its zero normal instead of dividing by zero. The direction follows
    // the winding for now; the geometry's constructor turns it outwards.
    if (len > 0.0f) n = scale(n, 1.0f / len);
    memcpy(face.normal, &n.x, 12);
  }
  uint32_t neighbourTotal = 0;
  uint32_t faceTotal = 0;
  for (uint32_t i = 0; i < v; ++i) {
    // Lists are packed end to end: each vertex begins where the previous one's entries stopped,
    // and the totals advance only after its faces have been scanned.
    verts[i].faceListStart = faceTotal;
    adj[i].neighbourListStart = neighbourTotal;
    for (uint32_t j = 0; j < f; ++j) {
      const uint32_t* c = faces[j].vertex;
      if (c[0] != i && c[1] != i && c[2] != i) continue;
      faceList[faceTotal + verts[i].faceCount++] = j;
      for (int k = 0; k < 3; ++k) {
        if (c[k] == i) continue;
        // Two faces sharing an edge both name the vertex at its other end, so without this search
        // it would be listed twice. In a tetrahedron each vertex meets six such corners and keeps
        // three neighbours.
        bool known = false;
        for (uint32_t n = 0; n < adj[i].neighbourCount && !known; ++n)
          known = neighbours[neighbourTotal + n] == c[k];
        if (known) continue;
        // The room is a total for the whole hull, so one vertex may take more than the average if
        // others take less. The test comes before the write it protects.
        KT_FAIL_IF(neighbourTotal + adj[i].neighbourCount >= kConvexHullNeighbourRoom * v, KtErr::kInvalid,
                   "hull needs more than %u neighbours a vertex", kConvexHullNeighbourRoom);
        neighbours[neighbourTotal + adj[i].neighbourCount++] = c[k];
      }
    }
    faceTotal += verts[i].faceCount;
    neighbourTotal += adj[i].neighbourCount;
  }
  return KtErr::kOk;
}

// Verifies a block before the geometry follows its offsets and indices without further checks. The
// size may exceed what the layout needs, but not fall short of it.
KtErrorCode KtConvexHullData::checkBlock(const void* block, size_t size) {
  // The constructor reads the structures in place, so the block must be aligned for their 4-byte
  // members.
  KT_FAIL_IF(block == nullptr || reinterpret_cast<uintptr_t>(block) % 4 != 0, KtErr::kInvalid,
             "hull block missing or unaligned");
  KT_FAIL_IF(size < sizeof(KtConvexHullHeader), KtErr::kInvalid, "hull block of %zu bytes", size);
  const auto* base = static_cast<const uint8_t*>(block);
  KtConvexHullHeader h;
  memcpy(&h, base, sizeof(h));
  // Empty hulls are refused because the constructor divides by the vertex count and the climb
  // starts at vertex 0. The upper limits keep layoutOf's products in range.
  KT_FAIL_IF(h.vertexCount == 0 || h.faceCount == 0 || h.vertexCount > (1u << 20) || h.faceCount > (1u << 20),
             KtErr::kInvalid, "hull of %u vertices and %u faces", h.vertexCount, h.faceCount);
  KT_FAIL_IF(h.levelCount != 1, KtErr::kInvalid, "hull level count %u, only 1 is walked", h.levelCount);
  const Layout l = layoutOf(h.vertexCount, h.faceCount);
  // Offsets must equal the computed ones rather than merely lie inside the block, so the counts
  // alone settle where each array ends.
  KT_FAIL_IF(h.vertexOffset != l.vertex || h.adjacencyOffset != l.adjacency || h.faceOffset != l.face ||
                 h.neighbourOffset != l.neighbour || h.faceListOffset != l.faceList || l.end > size,
             KtErr::kInvalid, "hull arrays outside its %zu bytes", size);
  KT_FAIL_IF(!std::isfinite(h.volume) || !std::isfinite(h.smallestExtent), KtErr::kInvalid, "hull volume not finite");
  for (const auto& row : h.inertia)
    for (float x : row) KT_FAIL_IF(!std::isfinite(x), KtErr::kInvalid, "hull inertia not finite");
  uint64_t neighbourTotal = 0;
  for (uint32_t i = 0; i < h.vertexCount; ++i) {
    KtConvexHullVertex vert;
    KtConvexHullAdjacency adj;
    memcpy(&vert, base + l.vertex + 32 * size_t{i}, sizeof(vert));
    memcpy(&adj, base + l.adjacency + 16 * size_t{i}, sizeof(adj));
    for (int k = 0; k < 3; ++k)
      KT_FAIL_IF(!std::isfinite(vert.position[k]), KtErr::kInvalid, "hull vertex %u not finite", i);
    // Added in 64 bits: a start of 4294967295 with a count of 2 would wrap to 1 in 32 bits and
    // pass.
    KT_FAIL_IF(uint64_t{vert.faceListStart} + vert.faceCount > 3ull * h.faceCount, KtErr::kInvalid,
               "hull vertex %u face list past the end", i);
    neighbourTotal += adj.neighbourCount;
    KT_FAIL_IF(uint64_t{adj.neighbourListStart} + adj.neighbourCount > uint64_t{kConvexHullNeighbourRoom} * h.vertexCount,
               KtErr::kInvalid, "hull neighbour total above %u a vertex", kConvexHullNeighbourRoom);
    for (uint32_t n = 0; n < adj.neighbourCount; ++n) {
      uint32_t x;
      memcpy(&x, base + l.neighbour + 4 * (size_t{adj.neighbourListStart} + n), 4);
      // The climb uses these entries as vertex indices with no test of its own.
      KT_FAIL_IF(x >= h.vertexCount, KtErr::kInvalid, "hull vertex %u lists neighbour %u", i, x);
    }
    for (uint32_t n = 0; n < vert.faceCount; ++n) {
      uint32_t x;
      memcpy(&x, base + l.faceList + 4 * (size_t{vert.faceListStart} + n), 4);
      KT_FAIL_IF(x >= h.faceCount, KtErr::kInvalid, "hull vertex %u lists face %u", i, x);
    }
  }
  // Each list can fit its range and still overlap others, so the sum is limited as well.
  KT_FAIL_IF(neighbourTotal > uint64_t{kConvexHullNeighbourRoom} * h.vertexCount, KtErr::kInvalid,
             "hull neighbour total above %u a vertex", kConvexHullNeighbourRoom);
  for (uint32_t i = 0; i < h.faceCount; ++i) {
    KtConvexHullFace face;
    memcpy(&face, base + l.face + 32 * size_t{i}, sizeof(face));
    for (uint32_t c : face.vertex) KT_FAIL_IF(c >= h.vertexCount, KtErr::kInvalid, "hull face %u names vertex %u", i, c);
  }
  return KtErr::kOk;
}

// Keeps pointers into the block, which therefore has to outlive the geometry. Nothing is
// validated: the block must be a non-empty one that build wrote or checkBlock accepted.
KtCollisionConvexHull::KtCollisionConvexHull(const KtCollisionGeometryDesc* desc, void* block, uint32_t size)
    : KtCollisionGeometry(desc, kPhysicsGeometryConvexHull), header(static_cast<KtConvexHullHeader*>(block)),
      dataSize(round16(size)) {
  auto* base = static_cast<uint8_t*>(block);
  vertices = reinterpret_cast<const KtConvexHullVertex*>(base + header->vertexOffset);
  adjacency = reinterpret_cast<const KtConvexHullAdjacency*>(base + header->adjacencyOffset);
  faces = reinterpret_cast<KtConvexHullFace*>(base + header->faceOffset);
  neighbours = reinterpret_cast<const uint32_t*>(base + header->neighbourOffset);
  faceList = reinterpret_cast<const uint32_t*>(base + header->faceListOffset);
  // Outward normals, written once: geometries sharing the block read it afterwards.
  KtMutexLock guard(orientLock());
  // Tested under the lock, so a second geometry on the same block either waits for the normals or
  // finds them done.
  if (header->oriented == kOrientedMark) return;
  KtVector4 c = point(0, 0, 0);
  for (uint32_t i = 0; i < header->vertexCount; ++i) c = add(c, direction(vertices[i].position[0],
                                                                         vertices[i].position[1],
                                                                         vertices[i].position[2]));
  c = scale(c, 1.0f / static_cast<float>(header->vertexCount));
  // Summing and scaling also changed w, so it is set back to that of a point.
  c.w = 1.0f;
  for (uint32_t i = 0; i < header->faceCount; ++i) {
    KtConvexHullFace& f = faces[i];
    const KtVector4 p0 = getVertex(f.vertex[0]);
    KtVector4 n = cross(sub(getVertex(f.vertex[1]), p0), sub(getVertex(f.vertex[2]), p0));
    const float l = length3(n);
    if (l > 0.0f) n = scale(n, 1.0f / l);
    // The mean of the vertices lies inside a convex hull, so an outward normal cannot point from a
    // face towards it. For a face at x = 1, a mean at 0 and a normal of (-1, 0, 0), the dot
    // product is -1 and the normal is flipped. castRay and getSupportFeature depend on this.
    if (dot3(sub(p0, c), n) < 0.0f) n = scale(n, -1.0f);
    const float out[4] = {n.x, n.y, n.z, 0.0f};
    memcpy(f.normal, out, sizeof(out));
  }
  // Set last, once all the normals are in place. castRay and getSupportFeature read them without
  // the lock, which works because the geometry's own constructor passed through it first.
  header->oriented = kOrientedMark;
}

// Covers the object alone; the hull block is stored separately.
uint32_t KtCollisionConvexHull::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionConvexHull)), alignment);
}

KtVector4 KtCollisionConvexHull::getVertex(uint32_t i) const {
  const float* p = vertices[i].position;
  return point(p[0], p[1], p[2]);
}

// The header holds inertia for unit mass, so multiplying by the mass is enough. The fourth column
// stays that of the identity.
int32_t KtCollisionConvexHull::computeInertia(float mass, KtMatrix4& out) const {
  out = KtMatrix4();
  for (int i = 0; i < 3; ++i)
    out.col[i] = {header->inertia[i][0] * mass, header->inertia[i][1] * mass, header->inertia[i][2] * mass,
                  header->inertia[i][3] * mass};
  return 0;
}

// Walks along edges to a vertex farther in direction d until no neighbour improves. On a convex
// hull a vertex that beats its neighbours beats the rest, so the start changes the cost and not,
// beyond the tolerance, the distance reached. The tolerance is absolute, so the length of d
// counts: a very short d stops the walk sooner.
uint32_t KtCollisionConvexHull::climb(const KtVector4& d, uint32_t at) const {
  float best = dot3(getVertex(at), d);
  bool moved = true;
  // Every move gains at least 1e-6, so the climb ends.
  while (moved) {
    moved = false;
    const KtConvexHullAdjacency& a = adjacency[at];
    for (uint32_t n = 0; n < a.neighbourCount; ++n) {
      const uint32_t next = neighbours[a.neighbourListStart + n];
      const float value = dot3(getVertex(next), d);
      if (value > best + 1e-6f) {
        at = next;
        best = value;
        moved = true;
        // The list being read belongs to the vertex just left, so the scan restarts with the new
        // one's neighbours. The first improvement is taken, not the best.
        break;
      }
    }
  }
  return at;
}

// Leaves the cache untouched for a null or non-hull geometry. Vertex 0 is a valid start for a
// non-empty hull.
void KtConvexHullSupportCache::init(KtConvexHullSupportCache* cache, const KtCollisionGeometry* g) {
  if (g == nullptr || g->type != kPhysicsGeometryConvexHull) return;
  cache->geometry = g;
  for (uint32_t& v : cache->startVertex) v = 0;
  cache->lastSupport = 0;
}

// Gives the cache back only if it was set up for this very geometry, since its vertex numbers mean
// nothing, and may be out of range, for another hull.
KtConvexHullSupportCache* KtConvexHullSupportCache::of(void* cache, const KtCollisionGeometry* g) {
  auto* c = static_cast<KtConvexHullSupportCache*>(cache);
  return c != nullptr && c->geometry == g && g->type == kPhysicsGeometryConvexHull ? c : nullptr;
}

// Starts from whichever of six remembered vertices lies farthest along d, so similar directions
// need few steps. The cache is written on each call and must not be shared between threads at the
// same time.
uint32_t KtCollisionConvexHull::climb(const KtVector4& d, KtConvexHullSupportCache& cache) const {
  int slot = 0;
  float best = dot3(getVertex(cache.startVertex[0]), d);
  for (int i = 1; i < 6; ++i) {
    const float value = dot3(getVertex(cache.startVertex[i]), d);
    // Ties keep the lower slot. After init all six hold vertex 0, so slot 0 moves first; slot 1
    // comes into use once vertex 0 beats the vertex in slot 0.
    if (value > best) {
      best = value;
      slot = i;
    }
  }
  const uint32_t end = climb(d, cache.startVertex[slot]);
  // Only the slot that supplied the start is replaced, which leaves the others spread over earlier
  // directions.
  cache.startVertex[slot] = end;
  cache.lastSupport = end;
  return end;
}

// The cache must belong to g; KtConvexHullSupportCache::of makes that test.
void KtCollisionConvexHull::getLocalSupportCached(const KtCollisionGeometry* g, const KtVector4& d,
                                                  KtConvexHullSupportCache& cache, KtVector4& out) {
  const KtCollisionConvexHull& h = asHull(g);
  out = h.getVertex(h.climb(d, cache));
}

void KtCollisionConvexHull::getLocalSupport(const KtCollisionGeometry* g, const KtVector4& d, KtVector4& out) {
  const KtCollisionConvexHull& h = asHull(g);
  out = h.getVertex(h.climb(d, 0));
}

void KtCollisionConvexHull::getMarginSupport(const KtCollisionGeometry* g, KtVector4& out, const KtVector4& d,
                                             const KtMatrix4& t) {
  HullShape::margin(g, out, d, t);
}

// Transforms each vertex rather than a local box, so the result stays tight under rotation. A null
// matrix means identity, not the geometry's own transform.
void KtCollisionConvexHull::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* t, KtCollisionBounds& out) {
  const KtCollisionConvexHull& h = asHull(g);
  const KtMatrix4& m = t != nullptr ? *t : KtMatrix4::kIdentity;
  out.min = point(FLT_MAX, FLT_MAX, FLT_MAX);
  out.max = point(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (uint32_t i = 0; i < h.header->vertexCount; ++i) {
    const KtVector4 p = transform(m, h.getVertex(i));
    out.min = {std::fmin(out.min.x, p.x), std::fmin(out.min.y, p.y), std::fmin(out.min.z, p.z), 1.0f};
    out.max = {std::fmax(out.max.x, p.x), std::fmax(out.max.y, p.y), std::fmax(out.max.z, p.z), 1.0f};
  }
  const float r = g->shellRadius;
  // The shell reaches equally far in all directions, so it is added after the transform.
  out.min = sub(out.min, direction(r, r, r));
  out.max = add(out.max, direction(r, r, r));
}

// Tests the faces in stored order and stops at maximum, so a limit below the number of crossings
// keeps the first ones found, not the nearest.
int32_t KtCollisionConvexHull::clipLine(const KtVector4& o, const KtVector4& d, float* out, int32_t maximum) const {
  int32_t n = 0;
  for (uint32_t i = 0; i < header->faceCount && n < maximum; ++i) {
    const KtConvexHullFace& f = faces[i];
    float t, u, v;
    uint8_t back = 0;
    if (KtPhysics::intersectRayTriangle(o, d, getVertex(f.vertex[0]), getVertex(f.vertex[1]), getVertex(f.vertex[2]), t,
                                        u, v, back) != 0)
      out[n++] = t;
  }
  // Insertion sort into ascending order: 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3. A line crosses
  // a convex hull at few places, so the list is short.
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i; j > 0 && out[j - 1] > out[j]; --j) {
      const float x = out[j];
      out[j] = out[j - 1];
      out[j - 1] = x;
    }
  return n;
}

// Writes the bare hull without the shell radius; out needs room for vertexCount points.
int32_t KtCollisionConvexHull::writeVertices(KtVector4* out, float s) const {
  for (uint32_t i = 0; i < header->vertexCount; ++i) out[i] = scale(getVertex(i), s);
  return static_cast<int32_t>(header->vertexCount);
}

void KtCollisionConvexHull::buildDebugMesh(KtVector4* vertices_, uint32_t* indices, int32_t* vertexCount,
                                           int32_t* triangleCount, float s, bool) const {
  const int32_t n = writeVertices(vertices_, s);
  // The winding is the one given to build. The constructor turns normals and not corner order, so
  // the two may disagree.
  for (uint32_t i = 0; i < header->faceCount; ++i)
    for (int k = 0; k < 3; ++k) indices[3 * i + k] = faces[i].vertex[k];
  if (vertexCount != nullptr) *vertexCount = n;
  if (triangleCount != nullptr) *triangleCount = static_cast<int32_t>(header->faceCount);
}

int32_t KtCollisionConvexHull::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                       KtVector4& outNormal, float& outFraction, float& outDepth,
                                       const KtPhysicsMaterial** outMaterial) {
  const KtCollisionConvexHull& h = asHull(g);
  if (outMaterial != nullptr) *outMaterial = g->material;
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  // Both ends go to local space, where the faces are stored. The fraction along the segment is the
  // same there, so it needs no conversion back.
  const KtVector4 a = toLocalPoint(m, from);
  const KtVector4 b = toLocalPoint(m, to);
  bool inside = true;
  int32_t nearest = -1;
  float nearestGap = FLT_MAX;
  for (uint32_t i = 0; i < h.header->faceCount; ++i) {
    const KtConvexHullFace& f = h.faces[i];
    const KtVector4 n = direction(f.normal[0], f.normal[1], f.normal[2]);
    const KtVector4 p0 = h.getVertex(f.vertex[0]);
    // Signed distance of the start from the face plane; positive is outside, given the outward
    // unit normals.
    const float da = dot3(n, sub(a, p0));
    if (da > 0.0f) {
      inside = false;
      // A segment that ends on or outside the same plane cannot enter through this face.
      if (dot3(n, sub(b, p0)) >= 0.0f) continue;
      float t, u, v;
      KtVector4 delta = sub(b, a);
      delta.w = 0.0f;
      if (!KtPhysics::intersectSegmentTriangle(a, delta, p0, h.getVertex(f.vertex[1]), h.getVertex(f.vertex[2]), t, u,
                                               v))
        continue;
      // A convex surface is crossed inwards at one place, so the first such hit is the entry and
      // the remaining faces need no test.
      outFraction = t;
      outDepth = 0.0f;
      outNormal = transform(m, n);
      outNormal.w = 0.0f;
      return 1;
    }
    // Tracks the closest plane while no face has yet shown the start to be outside. In a cube of
    // half width 1 a start at (0.75, 0, 0) ends with the +x face and a depth of 0.25.
    if (inside && -da < nearestGap) {
      nearestGap = -da;
      nearest = static_cast<int32_t>(i);
    }
  }
  if (!inside || nearest < 0) return 0;
  const KtConvexHullFace& f = h.faces[nearest];
  outFraction = 0.0f;
  outDepth = nearestGap;
  outNormal = transform(m, direction(f.normal[0], f.normal[1], f.normal[2]));
  outNormal.w = 0.0f;
  return 1;
}

int32_t KtCollisionConvexHull::getSupportFeature(const KtCollisionGeometry* g, const KtVector4& a, KtContactFeature& out,
                                                 void* cache) {
  const KtCollisionConvexHull& h = asHull(g);
  const KtMatrix4& m = g->transformRef != nullptr ? *g->transformRef : KtMatrix4::kIdentity;
  // Vertices and normals are local, so the query direction is turned once instead of turning all
  // of them.
  const KtVector4 l = toLocalDirection(m, a);
  // Without a support cache the climb starts at vertex 0.
  KtConvexHullSupportCache* warm = KtConvexHullSupportCache::of(cache, g);
  const KtConvexHullVertex& v = h.vertices[warm != nullptr ? h.climb(l, *warm) : h.climb(l, 0)];
  if (v.faceCount == 0) return 0;
  uint32_t best = h.faceList[v.faceListStart];
  float bestDot = -FLT_MAX;
  for (uint32_t i = 0; i < v.faceCount; ++i) {
    const KtConvexHullFace& f = h.faces[h.faceList[v.faceListStart + i]];
    const float d = dot3(direction(f.normal[0], f.normal[1], f.normal[2]), l);
    // The support vertex belongs to several faces; the one whose normal agrees best with the
    // direction becomes the contact face.
    if (d > bestDot) {
      bestDot = d;
      best = h.faceList[v.faceListStart + i];
    }
  }
  const KtConvexHullFace& f = h.faces[best];
  out.kind = kContactFeaturePoints;
  out.count = 3;
  out.normal = transform(m, direction(f.normal[0], f.normal[1], f.normal[2]));
  out.normal.w = 0.0f;
  out.lineAxis = direction(0, 0, 0);
  for (int k = 0; k < 3; ++k) out.points[k] = transform(m, h.getVertex(f.vertex[k]));
  out.lineRadius = 0.0f;
  out.lineLength = 0.0f;
  out.pointRadius = g->shellRadius;
  // Marks near face-on contact, within about 8 degrees for a unit direction.
  out.faceFlag = std::fabs(bestDot) > 0.99f ? 1 : 0;
  out.sidePlanesReady = 0;
  return 1;
}
