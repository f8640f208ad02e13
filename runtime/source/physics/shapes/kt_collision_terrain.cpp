// The terrain mesh: block checks, dequantizing, the quadtree walks of rays, gathering and
// height probes, and the line clip.
#include "physics/shapes/kt_collision_terrain.h"

#include "physics/collision/kt_collision_workspace.h"
#include "physics/collision/kt_convex_solver.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"
#include "physics/kt_physics.h"
#include "physics/solver/kt_physics_simulation.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace KtPhysicsMath;

namespace {
// The top bit is set, so this word also looks like a leaf and must be told apart before its low
// bits are taken as a list offset.
constexpr uint16_t kEmptyLeaf = 0xffff;

using QuadEntry = KtCollisionTerrain::QuadEntry;

// Queries come in runs from one place (a kart's wheel rays and probes, its boxes), so each
// thread keeps the last start node it found; a node strictly holds a query with this much room
// around it, so that the rest of the run fits it too.
constexpr float kStartRoom = 2.0f;
struct StartCache {
  uint64_t serial = 0;  // of the terrain the entry belongs to; 0 none
  const uint8_t* data = nullptr;
  QuadEntry entry{};
};
// One entry per thread, so queries on several threads need no lock.
thread_local StartCache t_start;
// Counting starts at 1 because 0 stands for an empty cache entry. The serial tells terrains apart
// even when a new one reuses the block address of an old one.
std::atomic<uint64_t> s_nextSerial{1};

// Strict on all four sides: a rectangle touching the edge also touches the neighbouring node, so
// this node alone would not cover it. A NaN does not fit either.
bool holds(const QuadEntry& e, float minX, float minZ, float maxX, float maxZ) {
  return e.x0 < minX && maxX < e.x1 && e.z0 < minZ && maxZ < e.z1;
}

// Child i: bit 0 the upper x half, bit 1 the lower z half.
QuadEntry childEntry(const QuadEntry& e, uint32_t first, uint32_t i) {
  // The four children are consecutive nodes starting at first. A parent covering 0 to 8 on both
  // axes gives child 0 x 0 to 4 and z 4 to 8, and child 3 x 4 to 8 and z 0 to 4. probeHeight
  // builds its child number from the same two bits.
  const float mx = (e.x0 + e.x1) * 0.5f;
  const float mz = (e.z0 + e.z1) * 0.5f;
  QuadEntry c{first + i, e.depth + 1, e.x0, mz, mx, e.z1};
  if (i & 1u) {
    c.x0 = mx;
    c.x1 = e.x1;
  }
  if (i & 2u) {
    c.z0 = e.z0;
    c.z1 = mz;
  }
  return c;
}

// Reading byte by byte works at odd addresses and on hosts of either byte order.
uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Segments and triangles whose boxes lie this far apart on an axis cannot meet, far beyond
// the tolerances of the segment-triangle tests, so skipping them changes no answer.
constexpr float kSegmentMargin = 0.01f;

// The bounds of the segment from + [0, 1] x delta, widened by kSegmentMargin.
struct SegmentBox {
  KtVector4 lo, hi;
  SegmentBox(const KtVector4& from, const KtVector4& delta) {
    // The delta may point either way along an axis, so both ends are compared for the lower and
    // the upper corner.
    const KtVector4 to = add(from, delta);
    lo = {minOf(from.x, to.x) - kSegmentMargin, minOf(from.y, to.y) - kSegmentMargin,
          minOf(from.z, to.z) - kSegmentMargin, 0.0f};
    hi = {maxOf(from.x, to.x) + kSegmentMargin, maxOf(from.y, to.y) + kSegmentMargin,
          maxOf(from.z, to.z) + kSegmentMargin, 0.0f};
  }
  // True only when all three corners lie beyond one face (a NaN anywhere keeps the triangle).
  bool misses(const KtVector4* p) const {
    for (int k = 0; k < 3; ++k) {
      const float a = (&p[0].x)[k], b = (&p[1].x)[k], c = (&p[2].x)[k];
      const float l = (&lo.x)[k], h = (&hi.x)[k];
      if ((a < l && b < l && c < l) || (a > h && b > h && c > h)) return true;
    }
    return false;
  }
};

// Runs the list through the decoder that the queries use, so what is checked is what they will
// read. The offset counts from the start of the list area.
KtErrorCode checkList(const uint8_t* lists, size_t bytes, uint32_t offset, uint32_t triangleCount) {
  KtTerrainListCursor cursor;
  cursor.position = offset;
  uint32_t out[kTerrainListChunk];
  while (cursor.done == 0) {
    const uint32_t before = cursor.position;
    const uint32_t n = KtCollisionTerrain::decodeList(lists, bytes, cursor, out);
    for (uint32_t i = 0; i < n; ++i)
      KT_FAIL_IF(out[i] >= triangleCount, KtErr::kInvalid, "terrain list at %u names triangle %u of %u", offset, out[i],
                 triangleCount);
    // A pass that neither finishes nor moves the position would repeat for ever.
    KT_FAIL_IF(cursor.done == 0 && cursor.position == before, KtErr::kInvalid, "terrain list at %u runs off the block",
               offset);
  }
  KT_FAIL_IF(cursor.done == 2, KtErr::kInvalid, "terrain list at %u runs off the block", offset);
  return KtErr::kOk;
}

// Checks every node reachable from the root, each once, and the lists of the leaves.
KtErrorCode checkTree(const uint8_t* nodes, size_t nodeBytes, const uint8_t* lists, size_t listBytes,
                      uint32_t triangleCount) {
  // nodeBytes reaches to the end of the block, so this is the number of nodes that could fit
  // rather than the number in the tree.
  const size_t nodeCount = nodeBytes / 2;
  KT_FAIL_IF(nodeCount == 0, KtErr::kInvalid, "terrain without a root node");
  QuadEntry stack[kTerrainStackSize];
  uint32_t top = 0;
  size_t visits = 0;
  // The rectangles stay zero because this walk looks at links and depths alone.
  stack[top++] = {0, 0, 0, 0, 0, 0};
  while (top > 0) {
    const QuadEntry e = stack[--top];
    KT_FAIL_IF(++visits > nodeCount, KtErr::kInvalid, "terrain tree visits more than its %zu nodes", nodeCount);
    const uint32_t word = be16(nodes + 2 * size_t{e.node});
    // A node is one 16-bit word. With the top bit set the other 15 bits are the offset of a
    // triangle list; without it the word is the index of the first of four children.
    if ((word & 0x8000u) != 0) {
      if (word == kEmptyLeaf) continue;
      const KtErrorCode code = checkList(lists, listBytes, word & 0x7fffu, triangleCount);
      if (code != KtErr::kOk) return code;
      continue;
    }
    // Children must come after their parent, which rules out loops, and all four must fit: among 9
    // nodes a word of 5 names nodes 5 to 8 and passes, while 6 does not.
    KT_FAIL_IF(word <= e.node || word + size_t{4} > nodeCount, KtErr::kInvalid, "terrain node %u points at node %u",
               e.node, word);
    // Each level takes one entry off the stack and adds four, a gain of three, so limiting the
    // depth limits the stack.
    KT_FAIL_IF(e.depth + 1 > kTerrainMaxDepth, KtErr::kInvalid, "terrain tree deeper than %u", kTerrainMaxDepth);
    for (uint32_t i = 0; i < 4; ++i) stack[top++] = {word + i, e.depth + 1, 0, 0, 0, 0};
  }
  return KtErr::kOk;
}
} // namespace

// Decodes up to kTerrainListChunk triangle indices and keeps its place in the cursor, so callers
// repeat the call until done is non-zero. A list is a 16-bit first index followed by byte-sized
// steps: 1, 0, 5, 254, 3, 255 yields 256, 261 and 518. done becomes 1 at the end mark and 2 when
// the stream runs out.
uint32_t KtCollisionTerrain::decodeList(const uint8_t* stream, size_t size, KtTerrainListCursor& c, uint32_t* out) {
  uint32_t n = 0;
  if (c.done != 0) return 0;
  if (c.started == 0) {
    if (c.position + size_t{2} > size) {
      c.done = 2;  // cut short
      return 0;
    }
    c.running = be16(stream + c.position);
    c.position += 2;
    c.started = 1;
    // The first index is a result itself, not just the base for the steps.
    out[n++] = c.running;
  }
  while (n < kTerrainListChunk) {
    if (c.position >= size) {
      c.done = 2;
      return n;
    }
    const uint8_t b = stream[c.position++];
    // 255 is the end mark, so it is tested before the byte is added.
    if (b == 255) {
      c.done = 1;
      return n;
    }
    c.running += b;
    // 254 moves the index on without yielding one, which is how gaps of 254 or more are spelled: a
    // gap of exactly 254 is the bytes 254 and 0.
    if (b != 254) out[n++] = c.running;
  }
  // The chunk is full with done still 0. If the end mark comes next, the following call returns no
  // indices and sets done to 1, so callers must accept an empty chunk.
  return n;
}

// Checks the block once so that vertex, triangle and tree reads need no tests during queries. The
// header is copied out before its fields are read, so the block may lie at an odd address.
KtErrorCode KtCollisionTerrain::checkBlock(const void* block, size_t size) {
  KT_FAIL_IF(block == nullptr, KtErr::kInvalid, "no terrain block");
  KT_FAIL_IF(size < sizeof(KtTerrainMeshData), KtErr::kInvalid, "terrain block of %zu bytes", size);
  const auto* base = static_cast<const uint8_t*>(block);
  KtTerrainMeshData h;
  memcpy(&h, base, sizeof(h));
  // The 64-bit factor keeps a huge material count from wrapping to a small size; the array tests
  // below do the same.
  KT_FAIL_IF(sizeof(h) + 4ull * h.materialCount > size, KtErr::kInvalid, "terrain with %u materials in %zu bytes",
             h.materialCount, size);
  for (int k = 0; k < 3; ++k)
    KT_FAIL_IF(!std::isfinite(h.boundsMin[k]) || !std::isfinite(h.boundsMax[k]) || h.boundsMin[k] > h.boundsMax[k],
               KtErr::kInvalid, "terrain bounds not a box");
  KT_FAIL_IF(h.vertices + 8ull * h.vertexCount > size || h.triangles + 4ull * h.triangleCount > size ||
                 h.nodes >= size || h.lists > size,
             KtErr::kInvalid, "terrain arrays outside its %zu bytes", size);
  // Only the first kTerrainMaterialSlots materials get a place in the constructor's table, so
  // triangles may not name a slot beyond that.
  const uint32_t slots = std::min(h.materialCount, kTerrainMaterialSlots);
  for (uint32_t i = 0; i < h.triangleCount; ++i) {
    // Four bytes per triangle: a 10-bit first vertex, a 3-bit material slot, and two distances
    // from the first vertex. The bytes 5, 16, 1, 2 mean first vertex 272, slot 1 and corners 272,
    // 273 and 274.
    const uint8_t* t = base + h.triangles + 4 * size_t{i};
    const uint32_t first = ((t[0] & 3u) << 8) | t[1];
    const uint32_t slot = (t[0] >> 2) & 7u;
    KT_FAIL_IF(first + t[2] >= h.vertexCount || first + t[3] >= h.vertexCount, KtErr::kInvalid,
               "terrain triangle %u names a vertex beyond %u", i, h.vertexCount);
    KT_FAIL_IF(slot >= slots, KtErr::kInvalid, "terrain triangle %u uses material slot %u of %u", i, slot, slots);
  }
  // Nodes and lists carry no counts of their own, so both are bounded by the end of the block.
  return checkTree(base + h.nodes, size - h.nodes, base + h.lists, size - h.lists, h.triangleCount);
}

// Keeps pointers into the block, which must outlive the terrain, and derives the tables that
// queries use. A null block gives an empty terrain. The block must satisfy checkBlock beforehand,
// because the offsets are used here untested.
KtCollisionTerrain::KtCollisionTerrain(const KtCollisionGeometryDesc* desc, const void* block, size_t size,
                                       uint32_t word)
    : KtCollisionGeometry(desc, kPhysicsGeometryTerrain), creationWord(word),
      data(static_cast<const uint8_t*>(block)), m_size(size), m_serial(s_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  // With the lower limits at FLT_MAX, containsXZ refuses ordinary points until setCellRect has
  // supplied a rectangle.
  for (float& v : cellRect) v = FLT_MAX;
  localBoundsMin = point(0, 0, 0);
  localBoundsMax = point(0, 0, 0);
  scale = point(0, 0, 0);
  origin = point(0, 0, 0);
  if (data == nullptr) return;
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  m_triangleCount = h.triangleCount;
  m_vertices = data + h.vertices;
  m_nodes = data + h.nodes;
  m_triangles = data + h.triangles;
  m_lists = data + h.lists;
  // The limit decodeList works against.
  m_listBytes = size - h.lists;
  const uint32_t slots = std::min(h.materialCount, kTerrainMaterialSlots);
  for (uint32_t i = 0; i < slots; ++i) {
    uint32_t id;
    memcpy(&id, data + sizeof(h) + 4 * i, 4);
    // Materials are looked up once, here, so queries index a small table instead of searching.
    // Without a simulation the slots stay null.
    m_materials[i] = simulation != nullptr ? simulation->getMaterialTable().find(id) : nullptr;
    // One bit per slot whose material has its sheet field set.
    if (m_materials[i] != nullptr && m_materials[i]->sheet != 0) sheetMaterialMask |= 1u << i;
  }
  // Size of one quantizing step: x and z have 24 bits and y has 16. An extent of 256 in y gives
  // steps of about 0.004. Scale and origin must be set before the loops below, which decode
  // vertices through them.
  scale = point((h.boundsMax[0] - h.boundsMin[0]) * 0x1p-24f, (h.boundsMax[1] - h.boundsMin[1]) * 0x1p-16f,
                (h.boundsMax[2] - h.boundsMin[2]) * 0x1p-24f);
  origin = point(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
  // The inverted box is there for the first vertex to replace. Without vertices the bounds stay at
  // zero instead of becoming an inside-out box.
  if (h.vertexCount > 0) {
    localBoundsMin = point(FLT_MAX, FLT_MAX, FLT_MAX);
    localBoundsMax = point(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  }
  for (uint32_t i = 0; i < h.vertexCount; ++i) {
    const KtVector4 v = getVertex(i);
    localBoundsMin = {minOf(localBoundsMin.x, v.x), minOf(localBoundsMin.y, v.y),
                      minOf(localBoundsMin.z, v.z), 1.0f};
    localBoundsMax = {maxOf(localBoundsMax.x, v.x), maxOf(localBoundsMax.y, v.y),
                      maxOf(localBoundsMax.z, v.z), 1.0f};
  }
  // The marker stays only while no triangle is both steep and tall.
  setFlag(KtCollisionGeometryFlags::terrainMarker, true);
  // Steep means the normal's y part is under one half, a slope of more than 60 degrees; tall means
  // a height span of at least 0.3. Triangles without area have no usable normal and are passed
  // over. One match decides, so the loop stops there.
  for (uint32_t i = 0; i < m_triangleCount; ++i) {
    KtVector4 p[3];
    getTriangle(i, p);
    const KtVector4 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
    const float l = length3(n);
    const float span = maxOf(p[0].y, maxOf(p[1].y, p[2].y)) - minOf(p[0].y, minOf(p[1].y, p[2].y));
    if (l > 0.0f && std::fabs(n.y / l) < 0.49999997f && span >= 0.3f) {
      setFlag(KtCollisionGeometryFlags::terrainMarker, false);
      break;
    }
  }
}

// The object alone; the block it refers to is not included.
uint32_t KtCollisionTerrain::getStorageSize(uint32_t alignment) {
  return KtPhysics::roundUpSize(static_cast<uint32_t>(sizeof(KtCollisionTerrain)), alignment);
}

// The mass plays no part, and the columns are cleared explicitly, so the result is zero whatever a
// default matrix holds.
int32_t KtCollisionTerrain::computeInertia(float, KtMatrix4& out) const {
  out = KtMatrix4();
  for (KtVector4& c : out.col) c = {0, 0, 0, 0};
  return 0;
}

namespace {
// Vertex i of a terrain: x (24 bits), y (16) and z (24), big-endian, in one 8-byte word, times
// scale plus origin. The lanes do what three scalar multiplies and adds do (the integers
// convert exactly); w is a point's 1.
inline KtVector4 decodeVertex(const uint8_t* vertices, uint32_t i, const KtVector4& scale, const KtVector4& origin) {
  // Copied out because the block need not be aligned to 8 bytes.
  uint64_t word;
  memcpy(&word, vertices + 8 * size_t{i}, 8);
  // The swap assumes a little-endian host. Afterwards x is in the top 24 bits, y in the next 16
  // and z in the lowest 24.
  word = __builtin_bswap64(word);
  const int32_t qx = static_cast<int32_t>(word >> 40);
  const int32_t qy = static_cast<int32_t>((word >> 24) & 0xffffu);
  const int32_t qz = static_cast<int32_t>(word & 0xffffffu);
#if defined(__SSE2__)
  KtVector4 out;
  const __m128 q = _mm_cvtepi32_ps(_mm_setr_epi32(qx, qy, qz, 0));
  // These are aligned loads and an aligned store, so they depend on KtVector4 being 16-byte
  // aligned.
  _mm_store_ps(&out.x, _mm_add_ps(_mm_mul_ps(q, _mm_load_ps(&scale.x)), _mm_load_ps(&origin.x)));
  // The fourth lane holds whatever origin.w contributed, so it is overwritten.
  out.w = 1.0f;
  return out;
#else
  return point(static_cast<float>(qx) * scale.x + origin.x, static_cast<float>(qy) * scale.y + origin.y,
               static_cast<float>(qz) * scale.z + origin.z);
#endif
}
} // namespace

KtVector4 KtCollisionTerrain::getVertex(uint32_t i) const { return decodeVertex(m_vertices, i, scale, origin); }

// Corner 0 comes from the 10-bit index and the other two add their byte distances to it, in the
// packing that checkBlock verifies. The corner order sets the direction of the normal in castRay.
void KtCollisionTerrain::getTriangle(uint32_t i, KtVector4* out) const {
  const uint8_t* t = m_triangles + 4 * size_t{i};
  const uint32_t first = ((t[0] & 3u) << 8) | t[1];
  out[0] = decodeVertex(m_vertices, first, scale, origin);
  out[1] = decodeVertex(m_vertices, first + t[2], scale, origin);
  out[2] = decodeVertex(m_vertices, first + t[3], scale, origin);
}

// A cheap pre-test for gatherBox that decodes only the corner heights. The arithmetic for y must
// stay the same as in decodeVertex, or this test and the full overlap test could disagree about a
// triangle at the box's edge.
bool KtCollisionTerrain::outsideHeights(uint32_t i, float centreY, float halfY) const {
  const uint8_t* t = m_triangles + 4 * size_t{i};
  const uint32_t first = ((t[0] & 3u) << 8) | t[1];
  const uint32_t corners[3] = {first, first + t[2], first + t[3]};
  float d[3];
  for (int k = 0; k < 3; ++k) {
    // Bytes 3 and 4 of the big-endian vertex word hold y.
    const uint8_t* v = m_vertices + 8 * size_t{corners[k]};
    const float qy = static_cast<float>((uint32_t{v[3]} << 8) | v[4]);
    d[k] = (qy * scale.y + origin.y) - centreY;
  }
  return KtPhysics::outsideSlab(d[0], d[1], d[2], halfY);
}

// Finds a node deep in the tree from which a query can start, so walks skip the upper levels. The
// result is the root or a node that strictly holds the query; callers still test its children
// against the rectangle.
QuadEntry KtCollisionTerrain::startNode(float minX, float minZ, float maxX, float maxZ) const {
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  const QuadEntry root{0, 0, h.boundsMin[0], h.boundsMin[2], h.boundsMax[0], h.boundsMax[2]};
  StartCache& cache = t_start;
  // Both serial and block must match, since the thread may last have queried another terrain. The
  // cached node has to hold just the query itself, without the extra room.
  const bool near = cache.serial == m_serial && cache.data == data && holds(cache.entry, minX, minZ, maxX, maxZ);
  // From there, the deepest node that holds the query with room around it (at most one child
  // can), so that the next queries of the run find it.
  const float x0 = minX - kStartRoom, z0 = minZ - kStartRoom, x1 = maxX + kStartRoom, z1 = maxZ + kStartRoom;
  // Close to the terrain's edge the widened query does not fit the root, so the walk begins at the
  // top and the cache is left alone.
  if (!near && !holds(root, x0, z0, x1, z1)) return root;
  QuadEntry e = near ? cache.entry : root;
  for (uint16_t word = nodeWord(e.node); (word & 0x8000u) == 0; word = nodeWord(e.node)) {
    // With a query from 10 to 12 on x, the widened range is 8 to 14. A node from 0 to 16 holds it,
    // but its child from 8 to 16 does not, since the comparison is strict, so the descent stops
    // there.
    uint32_t i = 0;
    while (i < 4 && !holds(childEntry(e, word, i), x0, z0, x1, z1)) ++i;
    if (i == 4) break;
    e = childEntry(e, word, i);
  }
  // Stored even when the search began at the cached node, so the entry can move deeper as a run
  // goes on.
  cache = {m_serial, data, e};
  return e;
}

uint16_t KtCollisionTerrain::nodeWord(uint32_t i) const { return static_cast<uint16_t>(be16(m_nodes + 2 * size_t{i})); }

// Converts a range of cells, out of divisions per side, to a rectangle in the terrain's frame.
// With bounds from 0 to 100 and 10 divisions, cells 2 to 3 cover 20 to 30.
void KtCollisionTerrain::setCellRect(int32_t i0, int32_t j0, int32_t i1, int32_t j1, int32_t divisions) {
  if (data == nullptr || divisions == 0) return;
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  const float d = static_cast<float>(divisions);
  const float w = h.boundsMax[0] - h.boundsMin[0];
  const float l = h.boundsMax[2] - h.boundsMin[2];
  cellRect[0] = h.boundsMin[0] + static_cast<float>(i0) * w / d;
  cellRect[1] = h.boundsMin[0] + static_cast<float>(i1) * w / d;
  cellRect[2] = h.boundsMin[2] + static_cast<float>(j0) * l / d;
  cellRect[3] = h.boundsMin[2] + static_cast<float>(j1) * l / d;
}

// Edges belong to the rectangle, so a point on a border shared by two terrains lies in both. The
// point is compared as it comes, in the terrain's own frame.
bool KtCollisionTerrain::containsXZ(const KtVector4& p) const {
  return cellRect[0] <= p.x && p.x <= cellRect[1] && cellRect[2] <= p.z && p.z <= cellRect[3];
}

// Calls visit with the list offset of each non-empty leaf touching the rectangle. A triangle can
// be listed in several leaves, so visitors that must not see it twice have to remember what they
// met. The data pointer must not be null.
template <typename Visit>
void KtCollisionTerrain::walkLeaves(float minX, float minZ, float maxX, float maxZ, Visit&& visit) const {
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  // A rectangle wholly off the terrain is dismissed before the start cache is consulted.
  if (maxX < h.boundsMin[0] || minX > h.boundsMax[0] || maxZ < h.boundsMin[2] || minZ > h.boundsMax[2]) return;
  QuadEntry stack[kTerrainStackSize];
  uint32_t top = 0;
  stack[top++] = startNode(minX, minZ, maxX, maxZ);
  while (top > 0) {
    const QuadEntry e = stack[--top];
    const uint16_t word = nodeWord(e.node);
    if ((word & 0x8000u) != 0) {
      if (word != kEmptyLeaf) visit(word & 0x7fffu);
      continue;
    }
    for (uint32_t i = 0; i < 4; ++i) {
      const QuadEntry c = childEntry(e, word, i);
      // Touching counts as overlap, so a query lying exactly on a dividing line visits both sides.
      if (c.x0 > maxX || c.x1 < minX || c.z0 > maxZ || c.z1 < minZ) continue;
      stack[top++] = c;
    }
  }
}

// Collects the triangles overlapping a box into set.hits, as pointers to their packed records. The
// set's stamp is not changed here: running twice under one stamp would skip the triangles met the
// first time.
void KtCollisionTerrain::gatherBox(const KtVector4& lo, const KtVector4& hi, KtTriangleSet& set) const {
  set.hitCount = 0;
  set.candidateCount = 0;
  if (data == nullptr) return;
  const KtVector4 centre = KtPhysicsMath::scale(add(lo, hi), 0.5f);
  KtVector4 half = KtPhysicsMath::scale(sub(hi, lo), 0.5f);
  half.w = 0.0f;
  walkLeaves(lo.x, lo.z, hi.x, hi.z, [&](uint32_t offset) {
    KtTerrainListCursor cursor;
    cursor.position = offset;
    uint32_t indices[kTerrainListChunk];
    while (cursor.done == 0) {
      const uint32_t n = decodeList(m_lists, m_listBytes, cursor, indices);
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t t = indices[k];
        if (t < kTriangleSetStampCount) {
          // Equal stamps mean the triangle was already met under this stamp. Comparing numbers
          // spares clearing the table between queries.
          if (set.stamps[t] == set.stamp) continue;
          set.stamps[t] = set.stamp;
        } else {
          bool seen = false;
          // Indices beyond the stamp table are looked for in the candidate list instead, by the
          // address of their record.
          for (uint32_t s = 0; s < set.candidateCount && !seen; ++s) seen = set.candidates[s] == m_triangles + 4 * t;
          if (seen) continue;
          if (set.candidateCount < set.capacity) set.candidates[set.candidateCount++] = m_triangles + 4 * t;
        }
        // Most candidates lie wholly above or below a body's box: their heights settle it.
        if (outsideHeights(t, centre.y, half.y)) continue;
        KtVector4 p[3];
        getTriangle(t, p);
        if (KtPhysics::triangleOverlapsBox(&centre, &half, &p[0], &p[1], &p[2]) == 0) continue;
        // Hits beyond the capacity are left out, and hitCount stays at the capacity.
        if (set.hitCount < set.capacity) set.hits[set.hitCount++] = m_triangles + 4 * t;
      }
    }
  });
}

// Fills a triangle set from the workspace with what lies near the other shape. The result is that
// of boundsInFrameOf, not a count. It is 0 without data or when the workspace has no set to give.
int32_t KtCollisionTerrain::gatherTriangles(const KtCollisionGeometry* other, const KtMatrix4* otherTransform,
                                            KtMatrix4* relativeBuffer, const KtVector4* motion,
                                            KtCollisionWorkspace* workspace) const {
  if (data == nullptr) return 0;
  KtTriangleSet* set = workspace->takeTriangleSet();
  if (set == nullptr) return 0;
  // The set's scratch triangle takes over the terrain's shell.
  set->scratchTriangle.shellRadius = shellRadius;
  set->owner = this;
  KtCollisionBounds b;
  const int32_t result = boundsInFrameOf(this, other, otherTransform, relativeBuffer, motion, b);
  set->boundsMin = b.min;
  set->boundsMax = b.max;
  gatherBox(set->boundsMin, set->boundsMax, *set);
  return result;
}

// Gathers the triangles of a world box with their corners, materials and straddle marks. Returns 1
// when the cache holds the complete answer, including an empty one, and 0 when too many triangles
// overlap; count is then 0.
int32_t KtCollisionTerrain::fillCache(const KtVector4& boxMin, const KtVector4& boxMax,
                                      KtTerrainTriangleCache& cache) const {
  cache.count = 0;
  cache.anyStraddle = 0;
  if (data == nullptr) return 1;
  // Only the position is taken out of the box: the cache serves unrotated terrain.
  KtVector4 at = transformRef != nullptr ? transformRef->col[3] : point(0, 0, 0);
  at.w = 0.0f;
  const KtVector4 lo = sub(boxMin, at);
  const KtVector4 hi = sub(boxMax, at);
  uint32_t found[kTerrainCacheLimit];
  uint32_t count = 0;
  const KtVector4 centre = KtPhysicsMath::scale(add(lo, hi), 0.5f);
  KtVector4 half = KtPhysicsMath::scale(sub(hi, lo), 0.5f);
  half.w = 0.0f;
  bool full = false;
  walkLeaves(lo.x, lo.z, hi.x, hi.z, [&](uint32_t offset) {
    KtTerrainListCursor cursor;
    cursor.position = offset;
    uint32_t indices[kTerrainListChunk];
    // walkLeaves cannot be stopped from inside, so once full is set the remaining leaves are
    // visited without decoding anything.
    while (cursor.done == 0 && !full) {
      const uint32_t n = decodeList(m_lists, m_listBytes, cursor, indices);
      for (uint32_t k = 0; k < n && !full; ++k) {
        bool seen = false;
        // A plain scan is enough, as the list holds at most kTerrainCacheLimit entries.
        for (uint32_t s = 0; s < count && !seen; ++s) seen = found[s] == indices[k];
        KtVector4 p[3];
        getTriangle(indices[k], p);
        if (seen || KtPhysics::triangleOverlapsBox(&centre, &half, &p[0], &p[1], &p[2]) == 0) continue;
        // Tested after the overlap, so exactly kTerrainCacheLimit triangles still fit and only a
        // further overlapping one makes the result incomplete.
        if (count == kTerrainCacheLimit) {
          full = true;
          break;
        }
        found[count++] = indices[k];
      }
    }
  });
  if (full) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtVector4 p[3];
    getTriangle(found[i], p);
    // below and above stay true only if all three corners lie on that side of the box.
    bool below = true;
    bool above = true;
    for (KtVector4& v : p) {
      below = below && v.y < lo.y;
      above = above && v.y > hi.y;
      // The height comparisons come first because lo and hi are in the terrain's frame, and this
      // line replaces the corner with its world position.
      if (transformRef != nullptr) v = transform(*transformRef, v);
      // The address difference is the corner's number, 0 to 2.
      cache.vertices[i][&v - p] = v;
    }
    cache.materials[i] = getMaterial(found[i]);
    cache.straddles[i] = below || above ? 0 : 1;
    if (cache.straddles[i] != 0) cache.anyStraddle = 1;
  }
  cache.count = count;
  return 1;
}

// Encloses the vertices themselves rather than the header's bounds, plus the shell. Without data
// out is left untouched, so the caller's earlier contents remain.
void KtCollisionTerrain::computeBoundsOf(const KtCollisionGeometry* g, const KtMatrix4* placed,
                                         KtCollisionBounds& out) {
  const auto* t = static_cast<const KtCollisionTerrain*>(g);
  if (t->data == nullptr) return;
  const float r = g->shellRadius;
  const KtVector4 shell = direction(r, r, r);
  if (placed == nullptr) {
    out.min = sub(t->localBoundsMin, shell);
    out.max = add(t->localBoundsMax, shell);
    return;
  }
  const KtMatrix4& m = *placed;
  const KtVector4 c = transform(m, KtPhysicsMath::scale(add(t->localBoundsMin, t->localBoundsMax), 0.5f));
  const KtVector4 h = KtPhysicsMath::scale(sub(t->localBoundsMax, t->localBoundsMin), 0.5f);
  KtVector4 e;
  // Absolute matrix entries re-enclose the turned box: half extents (4, 1, 2) after a quarter turn
  // about y become (2, 1, 4), plus r.
  e.x = std::fabs(m.col[0].x) * h.x + std::fabs(m.col[1].x) * h.y + std::fabs(m.col[2].x) * h.z + r;
  e.y = std::fabs(m.col[0].y) * h.x + std::fabs(m.col[1].y) * h.y + std::fabs(m.col[2].y) * h.z + r;
  e.z = std::fabs(m.col[0].z) * h.x + std::fabs(m.col[1].z) * h.y + std::fabs(m.col[2].z) * h.z + r;
  e.w = 0.0f;
  out.min = sub(c, e);
  out.max = add(c, e);
}

// Finds the nearest triangle along a segment in the terrain's frame. Leaves are not visited in
// order of distance, so the walk goes on after a hit and relies on the shrinking fraction to
// discard what lies farther off. Needs data to be non-null; outTriangle is written only on a hit.
bool KtCollisionTerrain::rayLocal(const KtVector4& from, const KtVector4& to, float& outFraction,
                                  uint32_t& outTriangle) const {
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  KtVector4 full = sub(to, from);
  full.w = 0.0f;
  float fraction = 1.0f;
  bool hit = false;
  const SegmentBox bounds(from, full);  // fraction only shrinks: the whole segment bounds every part
  QuadEntry stack[kTerrainStackSize];
  uint32_t top = 0;
  {
    // The segment's rectangle as the walk below first takes it (fraction is 1 until a leaf).
    const KtVector4 seg = KtPhysicsMath::scale(full, fraction);
    stack[top++] = startNode(minOf(from.x, from.x + seg.x), minOf(from.z, from.z + seg.z),
                             maxOf(from.x, from.x + seg.x), maxOf(from.z, from.z + seg.z));
  }
  while (top > 0) {
    const QuadEntry e = stack[--top];
    const uint16_t word = nodeWord(e.node);
    // Taken anew for each node, so a hit found since the node was pushed already narrows the
    // choice of children.
    const KtVector4 seg = KtPhysicsMath::scale(full, fraction);
    if ((word & 0x8000u) == 0) {
      const float minX = minOf(from.x, from.x + seg.x);
      const float maxX = maxOf(from.x, from.x + seg.x);
      const float minZ = minOf(from.z, from.z + seg.z);
      const float maxZ = maxOf(from.z, from.z + seg.z);
      QuadEntry kept[4];
      uint32_t n = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        const QuadEntry c = childEntry(e, word, i);
        if (!(c.x0 > maxX || c.x1 < minX || c.z0 > maxZ || c.z1 < minZ)) kept[n++] = c;
      }
      for (uint32_t i = 0; i < n; ++i) {
        const float cx = (kept[i].x0 + kept[i].x1) * 0.5f;
        const float cz = (kept[i].z0 + kept[i].z1) * 0.5f;
        const float hx = (kept[i].x1 - kept[i].x0) * 0.5f;
        const float hz = (kept[i].z1 - kept[i].z0) * 0.5f;
        // The rectangle around a diagonal segment can cover all four quarters although the line
        // crosses fewer, so the children are tested against the segment itself. A single remaining
        // child is taken without that test.
        if (n == 1 || KtPhysics::segmentOverlapsRect(&from.x, &from.z, &seg.x, &seg.z, &cx, &cz, &hx, &hz) != 0)
          stack[top++] = kept[i];
      }
      continue;
    }
    if (word == kEmptyLeaf) continue;
    KtTerrainListCursor cursor;
    cursor.position = word & 0x7fffu;
    uint32_t indices[kTerrainListChunk];
    while (cursor.done == 0) {
      const uint32_t n = decodeList(m_lists, m_listBytes, cursor, indices);
      for (uint32_t k = 0; k < n; ++k) {
        KtVector4 p[3];
        getTriangle(indices[k], p);
        if (bounds.misses(p)) continue;
        float t;
        // The segment passed in is already cut at the best hit so far, so farther triangles fail
        // the test without a comparison of distances.
        if (!KtPhysics::intersectSegmentTriangleByValue(from, KtPhysicsMath::scale(full, fraction), p[0], p[1], p[2], t))
          continue;
        hit = true;
        outTriangle = indices[k];
        // t is relative to the shortened segment, hence the product: a hit at 0.8 followed by one
        // at 0.5 of the rest gives 0.4 of the original. The clamp keeps the fraction from growing
        // or turning negative.
        fraction *= t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        // The segment starts on a triangle, so nothing can be nearer and the walk ends.
        if (fraction == 0.0f) {
          outFraction = 0.0f;
          return true;
        }
      }
    }
  }
  outFraction = fraction;
  return hit;
}

// Casts in the terrain's frame through rayLocal and turns the normal back to world space. The
// fraction is valid for the world ray as it stands. On a miss the normal, fraction and material
// are left alone.
int32_t KtCollisionTerrain::castRay(const KtCollisionGeometry* g, const KtVector4& from, const KtVector4& to,
                                    KtVector4& outNormal, float& outFraction, float& outDepth,
                                    const KtPhysicsMaterial** outMaterial) {
  const auto* t = static_cast<const KtCollisionTerrain*>(g);
  outDepth = 0.0f;
  if (t->data == nullptr) return 0;
  KtVector4 a = from;
  KtVector4 b = to;
  a.w = 1.0f;
  b.w = 1.0f;
  if (g->transformRef != nullptr) {
    a = toLocalPoint(*g->transformRef, from);
    b = toLocalPoint(*g->transformRef, to);
  }
  float fraction = 1.0f;
  uint32_t triangle = 0;
  if (!t->rayLocal(a, b, fraction, triangle)) return 0;
  KtVector4 p[3];
  t->getTriangle(triangle, p);
  // The direction follows the corner order and is not turned towards the ray. A triangle without
  // area keeps its unnormalised normal.
  KtVector4 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
  const float l = length3(n);
  if (l > 0.0f) n = KtPhysicsMath::scale(n, 1.0f / l);
  if (g->transformRef != nullptr) n = transform(*g->transformRef, n);
  n.w = 0.0f;
  outNormal = n;
  outFraction = fraction;
  if (outMaterial != nullptr) *outMaterial = t->getMaterial(triangle);
  return 1;
}

// Returns how far the ground lies below a point, measured along the terrain's own vertical, or -1
// when there is none to report: no data, off the terrain, an empty leaf, or a first surface at or
// above the point.
float KtCollisionTerrain::probeHeight(const KtVector4& at, KtVector4* outUp, const KtPhysicsMaterial** outMaterial) const {
  if (data == nullptr) return -1.0f;
  KtVector4 p = at;
  p.w = 1.0f;
  if (transformRef != nullptr) p = toLocalPoint(*transformRef, at);
  KtTerrainMeshData h;
  memcpy(&h, data, sizeof(h));
  if (p.x < h.boundsMin[0] || p.x > h.boundsMax[0] || p.z < h.boundsMin[2] || p.z > h.boundsMax[2]) return -1.0f;
  // One leaf is enough here because a vertical line stays within a single column of the quadtree.
  QuadEntry e = startNode(p.x, p.z, p.x, p.z);
  uint16_t word = nodeWord(e.node);
  while ((word & 0x8000u) == 0) {
    // A point exactly on a dividing line goes to the lower x half and the lower z half, so one
    // child is chosen in every case.
    const bool upperX = p.x > (e.x0 + e.x1) * 0.5f;
    const bool lowerZ = p.z <= (e.z0 + e.z1) * 0.5f;
    e = childEntry(e, word, (upperX ? 1u : 0u) | (lowerZ ? 2u : 0u));
    word = nodeWord(e.node);
  }
  if (word == kEmptyLeaf) return -1.0f;
  // The probe runs from 1000 above the point to 1000 below it, which puts the point itself at t =
  // 0.5.
  const KtVector4 top = add(p, direction(0, 1000.0f, 0));
  const KtVector4 down = direction(0, -2000.0f, 0);
  const SegmentBox bounds(top, down);
  float best = FLT_MAX;
  uint32_t bestTriangle = 0;
  KtTerrainListCursor cursor;
  cursor.position = word & 0x7fffu;
  uint32_t indices[kTerrainListChunk];
  while (cursor.done == 0) {
    const uint32_t n = decodeList(m_lists, m_listBytes, cursor, indices);
    for (uint32_t k = 0; k < n; ++k) {
      KtVector4 v[3];
      getTriangle(indices[k], v);
      if (bounds.misses(v)) continue;
      float t, u, w;
      // The full segment is used for each triangle, so the smallest t, the highest surface on the
      // line, has to be picked by comparison.
      if (KtPhysics::intersectSegmentTriangle(top, down, v[0], v[1], v[2], t, u, w) && t < best) {
        best = t;
        bestTriangle = indices[k];
      }
    }
  }
  // The highest surface must lie strictly below the point. If it is at or above the point the
  // answer is -1, even where another surface lies underneath.
  if (best == FLT_MAX || !(best > 0.5f)) return -1.0f;
  // This is the terrain's up axis, not the normal of the triangle found.
  if (outUp != nullptr) *outUp = transformRef != nullptr ? transformRef->col[1] : direction(0, 1, 0);
  if (outMaterial != nullptr) *outMaterial = getMaterial(bestTriangle);
  // t = 0.501 means 1002 below the top of the probe, so 0.001 * 2000 gives a height of 2.
  return (best - 0.5f) * 2000.0f;
}

// Cuts a line into the stretches below the surface, written as pairs of entry and exit parameters.
// The count returned is even, and 0 without a hit or with room for less than one pair. The tree is
// not used; triangles are tested in index order until the room is filled.
int32_t KtCollisionTerrain::clipLine(const KtVector4& o, const KtVector4& d, float* out, int32_t maximum) const {
  if (data == nullptr || maximum < 2) return 0;
  struct Hit {
    float t;
    uint8_t leaving;
  };
  Hit hits[64];
  int32_t n = 0;
  const int32_t room = maximum < 64 ? maximum : 64;
  for (uint32_t i = 0; i < m_triangleCount && n < room; ++i) {
    KtVector4 p[3];
    getTriangle(i, p);
    float t, u, v;
    uint8_t back = 0;
    if (KtPhysics::intersectRayTriangle(o, d, p[0], p[1], p[2], t, u, v, back) != 0) hits[n++] = {t, back};
  }
  if (n == 0) return 0;
  // A stable sort keeps hits with equal t in triangle order, so the same input gives the same
  // pairs.
  std::stable_sort(hits, hits + n, [](const Hit& a, const Hit& b) { return a.t < b.t; });
  // Entering and leaving hits alternate: first of an entering run, last of a leaving run.
  Hit merged[66];
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Entries at 1 and 2 followed by exits at 3 and 4 merge to one stretch from 1 to 4: the first
    // entry stays, and later exits replace earlier ones.
    if (m > 0 && merged[m - 1].leaving == hits[i].leaving) {
      if (hits[i].leaving != 0) merged[m - 1] = hits[i];
      continue;
    }
    merged[m++] = hits[i];
  }
  int32_t k = 0;
  // An exit without an entry before it gets one 1000 earlier, so a lone exit at 5 becomes the pair
  // -995 and 5.
  if (merged[0].leaving != 0) out[k++] = merged[0].t - 1000.0f;  // the origin lies below the surface
  for (int32_t i = 0; i < m && k < maximum; ++i) out[k++] = merged[i].t;
  // An odd count means the last stretch has no exit. It gets one 1000 further on, so a lone entry
  // at 2 becomes 2 and 1002; when the array has no room left, the entry is dropped instead.
  if (k % 2 != 0) {
    const float last = out[k - 1];
    if (k < maximum)
      out[k++] = last + 1000.0f;
    else
      --k;
  }
  return k;
}
